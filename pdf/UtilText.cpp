// Text helpers of the PDF services. Numbers in content streams and in
// displayed sizes are written with std::to_chars, which never looks at the C
// locale, so a German LC_NUMERIC cannot put a comma into a content stream.
#include "pdf/UtilText.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "host/api/HostCalls.h"

namespace {

UtilMessageLookup gMessageLookup = nullptr;

}  // namespace

void UtilSetMessageLookup(UtilMessageLookup lookup) { gMessageLookup = lookup; }

std::string UtilMessage(const char* key) {
  // Without a message table every lookup answers the key, which is what the
  // table gives for a key it does not hold.
  return gMessageLookup != nullptr ? gMessageLookup(key) : std::string(key);
}

std::string UtilFormatFixed(double value, int precision) {
  if (!std::isfinite(value)) value = 0;
  char text[400];
  const auto r = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, precision);
  if (r.ec != std::errc()) return "0";
  return std::string(text, r.ptr);
}

std::string UtilFormatInt(long long value) { return std::to_string(value); }

std::string UtilFormatNumbers(const std::string& format, const std::vector<double>& args) {
  std::string out;
  std::size_t next = 0;
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%') {
      out.push_back(format[i]);
      continue;
    }
    if (i + 1 < format.size() && format[i + 1] == '%') {
      out.push_back('%');
      ++i;
      continue;
    }
    std::size_t j = i + 1;
    while (j < format.size() && std::strchr("-+ 0#", format[j])) ++j;
    while (j < format.size() && format[j] >= '0' && format[j] <= '9') ++j;
    int precision = -1;
    if (j < format.size() && format[j] == '.') {
      precision = 0;
      ++j;
      while (j < format.size() && format[j] >= '0' && format[j] <= '9') precision = precision * 10 + (format[j++] - '0');
    }
    while (j < format.size() && (format[j] == 'l' || format[j] == 'h')) ++j;
    if (j >= format.size()) {
      out.append(format, i, std::string::npos);
      break;
    }
    const double arg = next < args.size() ? args[next] : 0.0;
    switch (format[j]) {
      case 'd': case 'i': case 'u':
        out += UtilFormatInt(static_cast<long long>(arg));
        ++next;
        break;
      case 'f': case 'F':
        out += UtilFormatFixed(arg, precision < 0 ? 6 : precision);
        ++next;
        break;
      case 'g': case 'G': {
        char text[64];
        const auto r = std::to_chars(text, text + sizeof text, arg, std::chars_format::general,
                                     precision < 0 ? 6 : (precision == 0 ? 1 : precision));
        out.append(text, r.ec == std::errc() ? r.ptr : text);
        ++next;
        break;
      }
      default:  // not a number conversion: written as it stands
        out.append(format, i, j - i + 1);
        break;
    }
    i = j;
  }
  return out;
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
    HFT view = HostClientFindTable("AcroView", kHostTableVersion);
    return view ? static_cast<ASInt32>(view->version >> 16) : 0;
  }();
  return major;
}
