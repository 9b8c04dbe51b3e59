// Page units, page-size texts and page-dimension rounding.
#include "pdf/Units.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "host/api/HostCalls.h"
#include "pdf/Matrices.h"
#include "core/glue/HostGlue.h"
#include "core/messages/MessageTable.h"
#include "core/mfutil/MFUtil.h"
#include "pdf/UtilText.h"

namespace {

// Turns page dimensions held as 16.16 points into text in the user's unit, and rounds them to
// whole points for hosts before major version 4. The layout of a size text comes from a message
// format picked by unit: FormatPageSize2 lets the message formatter fill in the numbers, while
// HiPrecisionFormatPageSize2 scans the format itself and puts longer numbers in place of its
// conversions. The rounding functions without a version argument ask for the host's version and
// pass it to their For twins, which hold the arithmetic.
constexpr ASFixed kFixedMin = static_cast<ASFixed>(-0x7FFFFFFF - 1);
// Just below 32768 points, so the largest whole number of points that fits is 32767.
constexpr ASFixed kFixedMax = 0x7FFFFFFF;

// The message key of a unit's short size format.
const char* ShortFormatKey(ASInt32 unit) {
  switch (unit) {
    case kUnitInches: return ZV_MSGKEY("util1.shortin");
    // Millimetres use this format whatever the host's version, whereas FormatPageSize2 chooses
    // between two formats by version.
    case kUnitMillimetres: return ZV_MSGKEY("util1.acrobat4.shortmm");
    case kUnitCentimetres: return ZV_MSGKEY("util1.shortcm");
    case kUnitPicas: return ZV_MSGKEY("util1.shortpica");
    default: return ZV_MSGKEY("util1.shortpts");
  }
}

// A number with its trailing zeros and point trimmed.
std::string TrimDecimals(std::string text) {
  HPFTrim(text.data());
  // HPFTrim works on the bytes in place and cannot change the string's own length, so the result
  // is rebuilt up to the terminator.
  return text.c_str();
}

// Length of a printf conversion at text (which starts with '%'): digits, an
// optional point, digits, an optional 'l' and the conversion character; 0
// when the text is no such conversion.
std::size_t ConversionLength(const std::string& text, std::size_t at) {
  // For "%.2lf" the scan passes the point, the 2 and the l, stops at f and returns 5. A '%'
  // followed by a space or a bracket returns 0, and the caller then keeps it as plain text.
  std::size_t j = at + 1;
  while (j < text.size() && text[j] >= '0' && text[j] <= '9') ++j;
  if (j < text.size() && text[j] == '.') ++j;
  while (j < text.size() && text[j] >= '0' && text[j] <= '9') ++j;
  if (j < text.size() && text[j] == 'l') ++j;
  if (j >= text.size() || !((text[j] >= 'a' && text[j] <= 'z') || (text[j] >= 'A' && text[j] <= 'Z'))) return 0;
  return j + 1 - at;
}

}  // namespace

double ConvertFixedPointsToPageDim2(ASFixed fixedPoints, ASInt32 unit) {
  return ConvertPointsToPageDim2(FixedToFloat(fixedPoints), unit);
}

char* FormatPageSize2(char* buffer, std::size_t size, ASFixed width, ASFixed height, ASInt32 unit) {
  const double w = FixedToFloat(width), h = FixedToFloat(height);
  std::string text;
  switch (unit) {
    case kUnitInches: text = FormatSystemMessage(ZV_MSGKEY("util1.shortin"), {w / 72, h / 72}); break;
    case kUnitMillimetres:
      // Old hosts get whole millimetres with the fraction cut off, not rounded: 612 points are
      // 215.9 mm and show as 215.
      if (UtilHostMajorVersion() < 4) {
        text = FormatSystemMessage(ZV_MSGKEY("util1.shortmm"), {static_cast<double>(static_cast<long>(w * 25.4 / 72)),
                                                                static_cast<double>(static_cast<long>(h * 25.4 / 72))});
      } else {
        text = FormatSystemMessage(ZV_MSGKEY("util1.acrobat4.shortmm"), {w * 25.4 / 72, h * 25.4 / 72});
      }
      break;
    case kUnitCentimetres:
      text = FormatSystemMessage(ZV_MSGKEY("util1.shortcm"), {w * 2.54 / 72, h * 2.54 / 72});
      break;
    case kUnitPicas: text = FormatSystemMessage(ZV_MSGKEY("util1.shortpica"), {w * 6 / 72, h * 6 / 72}); break;
    default:
      // Whole points, the nearest: A4 (595.28 x 841.89) reads 595 x 842.
      text = FormatSystemMessage(ZV_MSGKEY("util1.shortpts"),
                                 {static_cast<int>(std::lround(w)), static_cast<int>(std::lround(h))});
      break;
  }
  return UtilCopyToBuffer(buffer, size, text);
}

char* FormatFloatPageDim2(char* buffer, std::size_t size, double points, ASInt32 unit) {
  std::string text;
  switch (unit) {
    case kUnitInches: text = UtilFormatFixed(points / 72, 2); break;
    case kUnitMillimetres: text = UtilFormatFixed(points * 25.4 / 72, 1); break;
    case kUnitCentimetres: text = UtilFormatFixed(points * 2.54 / 72, 2); break;
    case kUnitPicas: text = UtilFormatFixed(points * 6 / 72, 3); break;
    // The fraction is dropped here, so 595.9 points read 595, while FormatPageSize2 rounds to the
    // nearest and would show 596.
    default: text = UtilFormatInt(static_cast<long long>(points)); break;
  }
  return UtilCopyToBuffer(buffer, size, text);
}

char* HiPrecisionFormatPageSize2(char* buffer, std::size_t size, ASFixed width, ASFixed height, ASInt32 unit) {
  int precision = 3;
  switch (unit) {
    case kUnitInches: precision = 5; break;
    case kUnitMillimetres: precision = 3; break;
    case kUnitCentimetres: precision = 4; break;
    case kUnitPicas: precision = 4; break;
    default:
      // An unknown code becomes points before it is used, so the conversion and the choice of
      // format below agree on the unit.
      unit = kUnitPoints;
      precision = 3;
      break;
  }
  const std::string w = TrimDecimals(UtilFormatFixed(ConvertFixedPointsToPageDim2(width, unit), precision));
  const std::string h = TrimDecimals(UtilFormatFixed(ConvertFixedPointsToPageDim2(height, unit), precision));
  // The format is fetched unformatted because its own conversions carry a precision that would cut
  // off the extra decimals.
  const std::string format = GetSystemMessage(ShortFormatKey(unit));
  std::string text;
  bool first = true;
  for (std::size_t i = 0; i < format.size(); ++i) {
    const std::size_t n = format[i] == '%' ? ConversionLength(format, i) : 0;
    if (n == 0) {
      text.push_back(format[i]);
      continue;
    }
    // The first conversion receives the width and any later one the height, so the format has to
    // name the width first.
    text += first ? w : h;
    first = false;
    // The loop's own increment steps over the conversion's last character.
    i += n - 1;
  }
  return UtilCopyToBuffer(buffer, size, text);
}

bool SupportsAcrobat4PageSizes() { return UtilHostMajorVersion() >= 4; }

ASFixed AcroRoundPageDimFor(ASFixed value, ASInt32 hostMajor) {
  if (hostMajor >= 4) return value;
  // Anything below -32767.5 goes to the lowest value, -32768.
  if (value < -32767 * fixedOne - fixedOne / 2) return kFixedMin;
  // Adding a half and clearing the fraction bits rounds to the nearest point, with ties going up:
  // 1.5 gives 2 and -1.5 gives -1. The sum is made in 64 bits because it can pass the 32-bit limit
  // near the top of the range.
  const ASInt64 r = (static_cast<ASInt64>(value) + fixedOne / 2) & ~static_cast<ASInt64>(0xFFFF);
  // From 32767.5 upwards the rounded value would be 32768, which does not fit, so it is held at
  // 32767.
  return r > kFixedMax ? static_cast<ASFixed>(kFixedMax & ~0xFFFF) : static_cast<ASFixed>(r);
}

ASFixed AcroTruncPageDimFor(ASFixed value, ASInt32 hostMajor) {
  if (hostMajor >= 4) return value;
  if (value < -32767 * fixedOne) return kFixedMin;
  // Clearing the low 16 bits of a two's complement number moves it down, not towards zero: 1.5
  // gives 1, but -1.5 gives -2.
  return static_cast<ASFixed>(static_cast<ASInt64>(value) & ~static_cast<ASInt64>(0xFFFF));
}

ASFixed AcroCeilPageDimFor(ASFixed value, ASInt32 hostMajor) {
  if (hostMajor >= 4 || value == kFixedMin) return value;
  // Adding one unit less than a whole point leaves whole values as they are and lifts all others
  // to the next point: 1.25 gives 2 and -1.5 gives -1.
  const ASInt64 r = (static_cast<ASInt64>(value) + 0xFFFF) & ~static_cast<ASInt64>(0xFFFF);
  return r > kFixedMax ? static_cast<ASFixed>(kFixedMax & ~0xFFFF) : static_cast<ASFixed>(r);
}

ASFixed AcroRoundPageDim(ASFixed value) { return AcroRoundPageDimFor(value, UtilHostMajorVersion()); }
ASFixed AcroTruncPageDim(ASFixed value) { return AcroTruncPageDimFor(value, UtilHostMajorVersion()); }
ASFixed AcroCeilPageDim(ASFixed value) { return AcroCeilPageDimFor(value, UtilHostMajorVersion()); }

const char* NoMacAmp(const char* text) {
  if (text == nullptr) return text;
  const std::size_t length = std::strlen(text);
  // A text without '&' is still copied when it is longer than 199 bytes, because it has to be
  // shortened. The caller learns whether it owns the result by comparing the returned pointer with
  // the one it passed.
  if (std::strchr(text, '&') == nullptr && length <= 199) return text;
  std::string kept;
  // The limit counts the bytes kept, so removed '&' characters do not use it up.
  for (const char* p = text; *p != '\0' && kept.size() < 199; ++p)
    if (*p != '&') kept.push_back(*p);
  char* copy = static_cast<char*>(ASmallocWithException(kept.size() + 1));
  std::memcpy(copy, kept.c_str(), kept.size() + 1);
  return copy;
}
