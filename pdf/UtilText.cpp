// Small helpers of the PDF services. Numbers in content streams are written
// with std::to_chars, which never looks at the C locale, so a German
// LC_NUMERIC cannot put a comma into a content stream.
#include "pdf/UtilText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "core/glue/HostGlue.h"
#include "host/api/HostCalls.h"

std::string UtilFormatFixed(double value, int precision) {
  if (!std::isfinite(value)) value = 0;
  char text[400];
  const auto r = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, precision);
  if (r.ec != std::errc()) return "0";
  return std::string(text, r.ptr);
}

std::string UtilFormatInt(long long value) { return std::to_string(value); }

void UtilAppendFixed(std::string* text, double value, int precision) {
  // std::to_chars with a precision formats exactly as printf does in the "C"
  // locale; the largest double takes 309 digits before the point.
  char digits[360];
  const int clamped = std::clamp(precision, 0, 17);
  const auto r = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, clamped);
  if (r.ec == std::errc()) text->append(digits, r.ptr);
}

void UtilAppendInt(std::string* text, long long value) {
  char digits[24];
  const auto r = std::to_chars(digits, digits + sizeof digits, value);
  text->append(digits, r.ptr);
}

char* UtilCopyToBuffer(char* buffer, std::size_t size, const std::string& text) {
  if (buffer == nullptr || size == 0) return buffer;
  const std::size_t n = std::min(text.size(), size - 1);
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
  return buffer;
}

ASInt32 UtilHostMajorVersion() {
  static const ASInt32 major = [] {
    ASUns32 m = 0;
    if (ZvGlueAVAppGetVersionEx(&m, nullptr, nullptr, nullptr)) return static_cast<ASInt32>(m);
    HFT view = HostClientFindTable("AcroView", kHostTableVersion);
    return view ? static_cast<ASInt32>(view->version >> 16) : 0;
  }();
  return major;
}
