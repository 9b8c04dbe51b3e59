// Colour strings: parsing, PDF operators, one-line descriptions and the
// colour dialog's display keys (see ImpCol.h).
#include "pdf/colour/ImpCol.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/cabinet/ZvCab.h"
#include "core/messages/MessageTable.h"
#include "core/text/Utf8.h"
#include "core/text/Utf8Cut.h"
#include "host/api/HostCalls.h"
#include "pdf/ContentTokens.h"
#include "pdf/UtilText.h"
#include "pdf/colour/PageMergeSeam.h"

namespace {

// Reads colour strings such as "DeviceRGB 1 0 0" and turns them into PDF colour operators,
// one-line descriptions or the fields of a colour dialog. ImpColStringFillDesc does the parsing
// for all of these, giving a type and up to four numbers, and the callers switch on the type. The
// dialog's state lives in a cabinet under keys that begin with a dot: ImpColPrepareDialogValues
// sets starting values and spreads the stored colour over the fields, and
// ImpColConvertParamsFromDisplay later builds the colour string again from them. Numbers are
// written with three decimals, enough for channel and percent values to survive that round trip.
struct SColourForm {
  const char* word;
  ASInt32 numbers;
  ASInt32 type;
};

// Compared in this order; the whole first word must match.
constexpr SColourForm kForms[] = {
    {"WebDeviceRGB", 3, kImpColWebDeviceRGB}, {"Registration", 1, kImpColRegistration},
    {"DeviceGray", 1, kImpColDeviceGray},     {"DeviceRGB", 3, kImpColDeviceRGB},
    {"DeviceCMYK", 4, kImpColDeviceCMYK},     {"Default", 0, kImpColDefault},
};

// Only the first 19 characters of the first word take part in the
// comparison, so a longer word matches no form.
constexpr std::size_t kMaxWord = 19;

// The integer part of a double, saturating instead of overflowing.
ASInt32 SaturatingInt(double value) {
  // NaN fails both comparisons below and would reach the cast, which is undefined for it, so it is
  // caught first.
  if (std::isnan(value)) return 0;
  if (value >= static_cast<double>(INT_MAX)) return INT_MAX;
  if (value <= static_cast<double>(INT_MIN)) return INT_MIN;
  return static_cast<ASInt32>(value);
}

std::string F3(double value) { return UtilFormatFixed(value, 3); }

// A null atom becomes an empty text, which matches no colour mode.
const char* AtomText(ASAtom a) { return a == ASAtomNull ? "" : ASAtomGetString(a); }

}  // namespace

// The description is reset at the start and again on each later failure, so a bad string leaves no
// half-read numbers behind. The type is set last: a caller that sees one of the colour types can
// rely on all its numbers having been read. The numbers are not held to the range 0 to 1 here.
void ImpColStringFillDesc(const char* text, SImpColDesc* desc) {
  *desc = SImpColDesc{};
  // Null and "" count as empty, which callers treat like "Default"; a string of spaces has no
  // first word and is bad.
  if (text == nullptr || *text == '\0') {
    desc->type = kImpColEmpty;
    return;
  }
  const char* p = text;
  while (*p == ' ') ++p;
  const char* wordStart = p;
  while (*p != '\0' && *p != ' ') ++p;
  const std::size_t wordLength = static_cast<std::size_t>(p - wordStart);
  const SColourForm* form = nullptr;
  if (wordLength > 0 && wordLength <= kMaxWord) {
    for (const SColourForm& f : kForms) {
      // Comparing the length as well keeps a word that merely begins with a known form from
      // matching. Case matters.
      if (std::strlen(f.word) == wordLength && std::memcmp(f.word, wordStart, wordLength) == 0) {
        form = &f;
        break;
      }
    }
  }
  if (form == nullptr) return;  // bad
  const char* end = text + std::strlen(text);
  bool bad = false;
  // Each call moves p past the number it read, and the loop ends at the first one that cannot be
  // read.
  for (ASInt32 i = 0; i < form->numbers && !bad; ++i) desc->c[i] = ParseGetDoubleNoException(&p, end, &bad);
  if (bad) {
    *desc = SImpColDesc{};
    return;
  }
  while (*p == ' ') ++p;
  // Only spaces may follow the last number, so "DeviceGray 0.5 1" and "Default 1" are bad.
  if (*p != '\0') {
    *desc = SImpColDesc{};
    return;
  }
  desc->type = form->type;
}

ASBool ImpColStringIsValidAndNotDefault(const char* text) {
  SImpColDesc desc;
  ImpColStringFillDesc(text, &desc);
  // This is a range test on the type codes, so a new type has to be numbered inside or outside the
  // range according to whether it stands for an actual colour.
  return desc.type >= kImpColDeviceGray && desc.type <= kImpColRegistration;
}

ASInt32 HexPair(const char* text) {
  if (text == nullptr) return -1;
  auto digit = [](char c) -> ASInt32 {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  // The first digit is checked before the second is read, so an empty string is never read past
  // its terminator. "1A" gives 1 * 16 + 10 = 26.
  const ASInt32 high = digit(text[0]);
  if (high < 0) return -1;
  const ASInt32 low = digit(text[1]);
  if (low < 0) return -1;
  return high * 16 + low;
}

ASBool ImpColStringToOperators(const char* text, const char* fallback, bool fill, SPageMergeInfo* merge,
                               std::string* operators) {
  // Cleared first, so a bad colour returns false with no operators left from an earlier use of the
  // string.
  operators->clear();
  SImpColDesc desc;
  ImpColStringFillDesc(text, &desc);
  const double* c = desc.c;
  // Lower-case operators set the fill colour and upper-case ones the stroke colour. "DeviceRGB 1 0
  // 0" as a fill gives "1.000 0.000 0.000 rg"; a web colour gives the same operators and differs
  // only in how it is displayed.
  switch (desc.type) {
    case kImpColDeviceGray: *operators = F3(c[0]) + (fill ? " g\n" : " G\n"); return true;
    case kImpColDeviceRGB:
    case kImpColWebDeviceRGB:
      *operators = F3(c[0]) + " " + F3(c[1]) + " " + F3(c[2]) + (fill ? " rg\n" : " RG\n");
      return true;
    case kImpColDeviceCMYK:
      *operators = F3(c[0]) + " " + F3(c[1]) + " " + F3(c[2]) + " " + F3(c[3]) + (fill ? " k\n" : " K\n");
      return true;
    case kImpColRegistration:
      if (merge != nullptr) {
        // The colour space has to be selected before scn or SCN, because the tint is read in the
        // current space.
        const std::string name = PageMergeGetAllSepsResourceName(merge);
        *operators = "/" + name + (fill ? " cs " : " CS ") + F3(c[0]) + (fill ? " scn\n" : " SCN\n");
      } else {
        // A preview has no separations: full registration tint shows black.
        *operators = F3(1.0 - c[0]) + (fill ? " g\n" : " G\n");
      }
      return true;
    case kImpColEmpty:
    case kImpColDefault:
      // The fallback is tried with no fallback of its own, so the recursion goes one level deep at
      // the most. Without a usable colour the result is true with no operators, which leaves the
      // current colour in force; a bad fallback gives false.
      if (fallback != nullptr && *fallback != '\0')
        return ImpColStringToOperators(fallback, nullptr, fill, merge, operators);
      return true;
    default: return false;
  }
}

ASBool ConvertImpColStringToPDFReference(const char* text, const char* fallback, char* out, std::size_t outSize,
                                         ASBool fill, SPageMergeInfo* merge) {
  std::string operators;
  const ASBool ok = ImpColStringToOperators(text, fallback, fill != 0, merge, &operators);
  // A text too long for the buffer is cut while the result stays true, so the caller has to supply
  // enough room.
  if (out != nullptr && outSize > 0) UtilCopyToBuffer(out, outSize, operators);
  return ok;
}

// The added 1/510 is half a channel step, so cutting off the fraction rounds to the nearest.
// Channel 128 is stored as 0.502, and 0.502 * 255 + 0.5 = 128.51 gives 128 again.
ASInt32 ImpColChannel255(double value) { return SaturatingInt((value + 1.0 / 510.0) * 255.0); }

// Half a percent is added for the same reason: 0.29 becomes 29.5 and is cut to 29.
ASInt32 ImpColPercent(double value) { return SaturatingInt((value + 0.005) * 100.0); }

ASBool ImpColFormat(const char* text, char* out, std::size_t outSize, const char* defaultText) {
  SImpColDesc desc;
  ImpColStringFillDesc(text, &desc);
  const double* c = desc.c;
  std::string line;
  ASBool ok = true;
  switch (desc.type) {
    case kImpColDeviceGray: line = FormatSystemMessage("impcol.fmt.gray", {ImpColChannel255(c[0])}); break;
    case kImpColDeviceRGB:
      line = FormatSystemMessage("impcol.fmt.rgb",
                                 {ImpColChannel255(c[0]), ImpColChannel255(c[1]), ImpColChannel255(c[2])});
      break;
    case kImpColWebDeviceRGB:
      line = FormatSystemMessage("impcol.fmt.hex",
                                 {ImpColChannel255(c[0]), ImpColChannel255(c[1]), ImpColChannel255(c[2])});
      break;
    case kImpColDeviceCMYK:
      line = FormatSystemMessage("impcol.fmt.cmyk",
                                 {ImpColPercent(c[0]), ImpColPercent(c[1]), ImpColPercent(c[2]), ImpColPercent(c[3])});
      break;
    case kImpColRegistration: line = FormatSystemMessage("impcol.fmt.reg", {ImpColPercent(c[0])}); break;
    case kImpColEmpty:
    case kImpColDefault: line = defaultText != nullptr ? defaultText : GetSystemMessage("impcol.fmt.default"); break;
    default:
      // A bad colour still gets a text to show; only the result tells it from a good one.
      line = GetSystemMessage("common.unknownorbad");
      ok = false;
      break;
  }
  // The description is at most 999 bytes; both cuts keep whole characters.
  line.resize(UTF8CutLength(line.c_str(), line.size(), 999));
  if (out != nullptr && outSize > 0) UTF8CopyTerm(out, outSize, line.c_str());
  return ok;
}

void ImpColConvertParamsToDisplay(SZvCab* cab, const char* key) {
  SImpColDesc desc;
  ImpColStringFillDesc(ZvCabGetString(cab, key), &desc);
  const double* c = desc.c;
  // Empty, bad and default colours all keep this mode. Only the fields of the colour's own mode
  // are written below, and those of the other modes stay as they were.
  const char* mode = "Default";
  switch (desc.type) {
    case kImpColDeviceGray:
      mode = "DeviceGray";
      ZvCabPutInt(cab, ".Gray", ImpColChannel255(c[0]));
      break;
    case kImpColDeviceRGB:
      mode = "DeviceRGB";
      ZvCabPutInt(cab, ".R", ImpColChannel255(c[0]));
      ZvCabPutInt(cab, ".G", ImpColChannel255(c[1]));
      ZvCabPutInt(cab, ".B", ImpColChannel255(c[2]));
      break;
    case kImpColWebDeviceRGB: {
      mode = "WebDeviceRGB";
      char web[40];
      // The masks hold each channel to two digits, so the text has the six characters that
      // ImpColConvertParamsFromDisplay asks for.
      std::snprintf(web, sizeof web, "%02X%02X%02X", ImpColChannel255(c[0]) & 0xFF, ImpColChannel255(c[1]) & 0xFF,
                    ImpColChannel255(c[2]) & 0xFF);
      ZvCabPutStringCopy(cab, ".Web", web);
      break;
    }
    case kImpColDeviceCMYK:
      mode = "DeviceCMYK";
      ZvCabPutInt(cab, ".C", ImpColPercent(c[0]));
      ZvCabPutInt(cab, ".M", ImpColPercent(c[1]));
      ZvCabPutInt(cab, ".Y", ImpColPercent(c[2]));
      ZvCabPutInt(cab, ".K", ImpColPercent(c[3]));
      break;
    case kImpColRegistration:
      mode = "Registration";
      ZvCabPutInt(cab, ".Reg", ImpColPercent(c[0]));
      break;
    default: break;
  }
  ZvCabPutAtom(cab, ".ColMode", ASAtomFromString(mode));
}

void ImpColPrepareDialogValues(SZvCab* cab, const char* key, const char* current) {
  // A colour already in the cabinet wins over the current one.
  if (!ZvCabKnown(cab, key)) ZvCabPutStringCopy(cab, key, current != nullptr ? current : "Default");
  // These starting values must come before the conversion at the end, which overwrites the fields
  // of the colour's own mode. The others then hold something sensible if the user switches mode:
  // white for web and gray, full tint for registration.
  ZvCabPutStringCopy(cab, ".Web", "ffffff");
  ZvCabPutInt(cab, ".Gray", 255);
  ZvCabPutInt(cab, ".Reg", 100);
  // A CMYK field left alone then gives black, the usual start for a new
  // CMYK colour.
  ZvCabPutInt(cab, ".K", 100);
  ImpColConvertParamsToDisplay(cab, key);
}

std::string ImpColTrimWebText(const char* text) {
  if (text == nullptr) return {};
  std::string t(text, strnlen(text, 100));  // the field gives at most 100 bytes
  std::size_t start = t.find_first_not_of(' ');
  if (start == std::string::npos) return {};
  // One '#' is dropped along with the spaces around it, so " # 12ab34 " gives "12ab34". A second
  // '#' would stay and make the text invalid.
  if (t[start] == '#') {
    start = t.find_first_not_of(' ', start + 1);
    if (start == std::string::npos) return {};
  }
  // A character other than a space was found above, so this search cannot fail.
  const std::size_t last = t.find_last_not_of(' ');
  return t.substr(start, last - start + 1);
}

bool ImpColWebTextIsValid(const char* text) {
  const std::string t = ImpColTrimWebText(text);
  // The length is tested first, which keeps the offsets 2 and 4 inside the text.
  return t.size() == 6 && HexPair(t.c_str()) >= 0 && HexPair(t.c_str() + 2) >= 0 && HexPair(t.c_str() + 4) >= 0;
}

void ImpColConvertParamsFromDisplay(SZvCab* cab, const char* key) {
  const std::string mode = AtomText(ZvCabGetAtom(cab, ".ColMode", ASAtomNull));
  // The value is made a double so that the divisions by 255 below keep their fraction. A missing
  // field counts as 0.
  auto n = [cab](const char* k) { return static_cast<double>(ZvCabGetInt(cab, k, 0)); };
  // An unknown mode or an unusable web text keeps this value, which then replaces whatever colour
  // was stored under the key.
  std::string colour = "Default";
  if (mode == "DeviceRGB") {
    colour = "DeviceRGB " + F3(n(".R") / 255) + " " + F3(n(".G") / 255) + " " + F3(n(".B") / 255);
  } else if (mode == "DeviceGray") {
    colour = "DeviceGray " + F3(n(".Gray") / 255);
  } else if (mode == "Registration") {
    colour = "Registration " + F3(n(".Reg") * 0.01);
  } else if (mode == "DeviceCMYK") {
    colour = "DeviceCMYK " + F3(n(".C") * 0.01) + " " + F3(n(".M") * 0.01) + " " + F3(n(".Y") * 0.01) + " " +
             F3(n(".K") * 0.01);
  } else if (mode == "WebDeviceRGB") {
    const char* web = ZvCabGetString(cab, ".Web");
    // The validity test trims its own copy, but the pairs below are read from the untrimmed text.
    // Asking for exactly six characters here as well means there was nothing to trim, so "#12ab34"
    // is not accepted in this form and gives "Default".
    if (web != nullptr && std::strlen(web) == 6 && ImpColWebTextIsValid(web)) {
      colour = "WebDeviceRGB " + F3(HexPair(web) / 255.0) + " " + F3(HexPair(web + 2) / 255.0) + " " +
               F3(HexPair(web + 4) / 255.0);
    }
  }
  ZvCabPutStringCopy(cab, key, colour.c_str());
}

std::string ImpColPreviewStream(const char* colour, const char* fallback, ASInt32 width, ASInt32 height) {
  std::string operators;
  // With no merge information a registration colour is drawn as a gray. A colour that cannot be
  // read gives a stream of one space, which paints nothing.
  if (!ImpColStringToOperators(colour, fallback, true, nullptr, &operators)) return " ";
  operators = UTF8Cut(std::move(operators), 499);
  // Fills the whole preview area from the origin: "DeviceGray 1" at 40 by 20 gives "1.000 g", a
  // line break and "0 0 40 20 re f".
  return operators + "0 0 " + UtilFormatInt(width) + " " + UtilFormatInt(height) + " re f";
}
