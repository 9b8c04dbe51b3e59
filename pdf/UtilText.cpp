// Small helpers of the PDF services. Numbers in content streams are written
// with std::to_chars, which never looks at the C locale, so a German
// LC_NUMERIC cannot put a comma into a content stream.
#include "pdf/UtilText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "core/glue/HostGlue.h"
#include "host/api/HostCalls.h"

std::string UtilFormatFixed(double value, int precision) {
  std::string text;
  UtilAppendFixed(&text, std::isfinite(value) ? value : 0, precision);
  return text;
}

std::string UtilFormatInt(long long value) { return std::to_string(value); }

namespace {

// The value's "%.Nf" text when the value is a whole number of 1/65536 below
// 2^31 in size (every 16.16 number, most numbers written into content) and N
// is at most 5: value x 10^N is then an exact fraction n / 65536 in 64 bits,
// rounded to the nearest integer, a tie to the even one, as printf rounds.
bool AppendSixteenths(std::string* text, double value, int precision) {
  static constexpr std::uint64_t kPowers[] = {1, 10, 100, 1000, 10000, 100000};
  if (precision < 0 || precision > 5) return false;
  const double scaled = std::fabs(value) * 65536.0;                                 // exact: a power of two
  if (!(scaled < 140737488355328.0) || scaled != std::trunc(scaled)) return false;  // 2^47
  const std::uint64_t power = kPowers[precision];
  const std::uint64_t sixteenths = static_cast<std::uint64_t>(scaled) * power;  // below 2^64
  std::uint64_t rounded = sixteenths >> 16;
  const std::uint64_t rest = sixteenths & 0xFFFF;
  if (rest > 0x8000 || (rest == 0x8000 && (rounded & 1) != 0)) ++rounded;
  if (std::signbit(value)) text->push_back('-');  // printf keeps the sign of -0.0 and of what rounds to 0
  char digits[24];
  const auto whole = std::to_chars(digits, digits + sizeof digits, rounded / power);
  text->append(digits, whole.ptr);
  if (precision == 0) return true;
  text->push_back('.');
  std::uint64_t fraction = rounded % power;
  const std::size_t start = text->size();
  text->append(static_cast<std::size_t>(precision), '0');
  for (std::size_t i = text->size(); i > start && fraction != 0; fraction /= 10)
    (*text)[--i] = static_cast<char>('0' + fraction % 10);
  return true;
}

}  // namespace

void UtilAppendFixed(std::string* text, double value, int precision) {
  if (AppendSixteenths(text, value, precision)) return;
  // std::to_chars with a precision formats exactly as printf does in the "C"
  // locale; the largest double takes 309 digits before the point.
  char digits[400];
  const int clamped = std::clamp(precision, 0, kUtilMostFixedPrecision);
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
