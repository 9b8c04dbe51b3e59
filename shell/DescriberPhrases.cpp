// Describer phrases and the page-merge work slot.
#include "shell/DescriberPhrases.h"

#include <cstring>
#include <string>

#include "core/cabinet/ZvCab.h"
#include "core/cabinet/ZvCabValues.h"
#include "core/messages/MessageTable.h"
#include "core/text/TextFormat.h"
#include "core/text/Utf8.h"
#include "engine/PageMerge.h"
#include "host/api/HostCalls.h"

namespace {

// Turns parameter values into phrases from the message table and keeps one page-merge record in
// the process cabinet. The range describers choose a message by range type, build a partial range
// from four separately formatted parts, and put the joined line into the description cabinet. The
// word functions share one bounds-checked table lookup, and the functions that fill a caller's
// buffer and return it share one copy helper. The sign functions at the end use the same numbering
// as the alignment and corner tables, so the two must change together.
constexpr const char* kSlot = "Work:PageMergeInfo";
// The getter casts what it finds under this type name without a further check, so the name must go
// only with SPageMergeInfo pointers.
constexpr const char* kSlotType = "PPageMergeInfo";

// The count must equal the length of the table, because the pointer does not carry it. With five
// keys, 4 is the last valid value; 5 and -1 both give the unknown phrase instead of a read outside
// the table.
const char* Word(const char* const* keys, int count, ASInt32 value) {
  return GetSystemMessage(value >= 0 && value < count ? keys[value] : "common.unknownorbad");
}

// Copies text into out (size - 1 bytes at most, no cut character, terminated).
const char* CopyOut(char* out, std::size_t size, const std::string& text) {
  if (out == nullptr || size == 0) return out;
  // The text is passed as an argument and not as the format, so a percent sign in it is plain
  // text. The temporary list lives until the end of the statement, long enough for the call.
  FormatChecked(out, size, "%s", std::initializer_list<SFormatArg>{text.c_str()}.begin(), 1);
  return out;
}

std::string Cut(std::string text, std::size_t max) {
  if (text.size() <= max) return text;
  std::size_t n = max;
  while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  // Here n is at the start of a character, since the loop stepped back over UTF-8 continuation
  // bytes. For the three bytes 61 C3 A9 with max 2, byte 2 is a continuation, so n becomes 1 and
  // only the first letter stays.
  text.resize(n);
  return text;
}

bool Is(ASAtom atom, const char* name) { return atom == ASAtomFromString(name); }

}  // namespace

void ProcWorkSetPageMergeInfo(SZvCab* process, SPageMergeInfo* record) {
  if (record == nullptr) {
    ZvCabRemove(process, kSlot);
    return;
  }
  // The callback captures nothing, so it can be kept as a plain function for later. It turns the
  // untyped pointer back into the record type, which is needed for the right destroy function to
  // run.
  ZvCabPutPointerNamedType(process, kSlot, kSlotType, record,
                           [](void* p) { DestroyPageMergeInfo(static_cast<SPageMergeInfo*>(p)); });
}

SPageMergeInfo* ProcWorkGetPageMergeInfo(SZvCab* process) {
  return static_cast<SPageMergeInfo*>(ZvCabGetPointerNamedType(process, kSlot, kSlotType));
}

// The type stored under the key picks the path: a text is printed as it stands, otherwise an int
// is printed, with defaultValue as its fallback. One message written with %d therefore serves
// both.
void SPrintfUnboundedIntOrStringDecimalFormat(SZvCab* cab, const char* key, ASInt32 defaultValue, char* out,
                                              std::size_t size, const char* format) {
  const char* text = ZvCabGetString(cab, key);
  if (text == nullptr) {
    const SFormatArg arg(static_cast<int>(ZvCabGetInt(cab, key, defaultValue)));
    FormatChecked(out, size, format, &arg, 1);
    return;
  }
  // The first conversion, written for an int, takes the text instead.
  std::string changed = Cut(format ? format : "", 999);
  const std::size_t percent = changed.find('%');
  if (percent != std::string::npos) {
    // For example "page %d" becomes "page %s". Without this change a text argument would meet an
    // int conversion. The compare stops at the end of the string, so a lone percent sign in last
    // place does not match.
    if (changed.compare(percent, 2, "%d") == 0) changed.replace(percent, 2, "%s");
    else if (changed.compare(percent, 3, "%ld") == 0) changed.replace(percent, 3, "%s");
  }
  const SFormatArg arg(text);
  FormatChecked(out, size, changed.c_str(), &arg, 1);
}

void DescribeRangeWithCustomData(SZvCab* description, SZvCab* params, const char* prefix, ASAtom evenOdd,
                                 ASAtom rangeType, const char* firstKey, const char* lastKey, const char* countKey,
                                 const char* stepKey) {
  std::string line = prefix ? prefix : "";
  // Any other atom, such as "Both", leaves both flags false and picks the third message in the
  // choices below.
  const bool odd = Is(evenOdd, "Odd"), even = Is(evenOdd, "Even");
  if (Is(rangeType, "AllDoc")) {
    line += GetSystemMessage(odd ? "imputil.3.a.1" : even ? "imputil.3.a.2" : "imputil.3.a.3");
  } else if (Is(rangeType, "CurrentPage")) {
    line += GetSystemMessage(odd ? "imputil.3.a.4" : even ? "imputil.3.a.5" : "imputil.3.a.6");
  } else if (Is(rangeType, "SubDoc")) {
    // The buffers start zeroed, so a part that is not filled joins as an empty text.
    char part[4][112] = {};
    // The type is tested first because the formatter would otherwise print its default for a
    // missing key, and an open start or end would read as page 1.
    auto intOrText = [&](const char* key) {
      const EZvCabValueType t = ZvCabGetType(params, key);
      return t == zvCabTypeInt || t == zvCabTypeString;
    };
    if (intOrText(firstKey))
      SPrintfUnboundedIntOrStringDecimalFormat(params, firstKey, 1, part[0], sizeof part[0],
                                               GetSystemMessage("imputil.3.a.8"));
    else CopyOut(part[0], sizeof part[0], GetSystemMessage("imputil.3.a.7"));
    // A last page given as number or text wins over a count. The count is used only when it is an
    // int, and with neither the fixed phrase is taken.
    if (intOrText(lastKey))
      SPrintfUnboundedIntOrStringDecimalFormat(params, lastKey, 1, part[1], sizeof part[1],
                                               GetSystemMessage("imputil.3.a.11"));
    else if (ZvCabGetType(params, countKey) == zvCabTypeInt)
      CopyOut(part[1], sizeof part[1],
              FormatSystemMessage("imputil.3.a.10", {static_cast<int>(ZvCabGetInt(params, countKey, 0))}));
    else CopyOut(part[1], sizeof part[1], GetSystemMessage("imputil.3.a.9"));
    // A step of 1 adds no words; a step of 2 fills the third part.
    if (ZvCabGetType(params, stepKey) == zvCabTypeInt && ZvCabGetInt(params, stepKey, 1) != 1)
      CopyOut(part[2], sizeof part[2],
              FormatSystemMessage("imputil.3.a.12", {static_cast<int>(ZvCabGetInt(params, stepKey, 1))}));
    if (odd || even) CopyOut(part[3], sizeof part[3], GetSystemMessage(odd ? "imputil.3.a.13" : "imputil.3.a.14"));
    line += FormatSystemMessage("imputil.3.a.15", {part[0], part[1], part[2], part[3]});
  } else {
    // An unknown range type still yields a line, made of the prefix and this message.
    line += GetSystemMessage("imputil.3.a.16");
  }
  ZvCabPutStringCopy(description, "", Cut(line, 1000).c_str());
}

void DescribeRange(SZvCab* description, SZvCab* params) {
  // Parameters without range keys are described as the whole document, odd and even pages alike.
  const ASAtom evenOdd = ZvCabGetAtom(params, "Source:Range:EvenOdd", ASAtomFromString("Both"));
  const ASAtom type = ZvCabGetAtom(params, "Source:Range:RangeType", ASAtomFromString("AllDoc"));
  DescribeRangeWithCustomData(description, params, "", evenOdd, type, "Source:Range:From", "Source:Range:To",
                              "Source:Range:For", "Source:Range:Step");
}

const char* EdgeDescription(ASInt32 v) {
  // The position in the table is the value itself, so a new key belongs at the end, with the count
  // raised to match.
  static const char* const k[] = {"common.edge.topword", "common.edge.bottomword", "common.edge.leftword",
                                  "common.edge.rightword", "common.edge.allword"};
  return Word(k, 5, v);
}
const char* DirectionDescription(ASInt32 v) {
  static const char* const k[] = {"common.direction.upword", "common.direction.downword", "common.direction.leftword",
                                  "common.direction.rightword"};
  return Word(k, 4, v);
}
const char* CornerDescription(ASInt32 v) {
  static const char* const k[] = {"common.corner.topleftwords", "common.corner.toprightwords",
                                  "common.corner.bottomleftwords", "common.corner.bottomrightwords"};
  return Word(k, 4, v);
}
const char* PageAlignDescription(ASInt32 v) {
  // Values 0 to 2 are the bottom row, 3 to 5 the top row, 6 and 7 the left and right centres and 8
  // the centre. The alignment sign functions below depend on this order.
  static const char* const k[] = {
      "common.align.bottomleftwords", "common.align.bottomcentrewords", "common.align.bottomrightwords",
      "common.align.topleftwords",    "common.align.topcentre",         "common.align.toprightwords",
      "common.align.leftcentreword",  "common.align.rightcentrewords",  "common.align.centrewords"};
  return Word(k, 9, v);
}
const char* RotateDescription(ASInt32 v) {
  static const char* const k[] = {"common.rotate.by0degreeswords", "common.rotate.by90degreesccwwords",
                                  "common.rotate.by180degreesccwwords", "common.rotate.by270degreesccwwords"};
  return Word(k, 4, v);
}
const char* OrientationDescription(ASInt32 v) {
  static const char* const k[] = {"impdoc.rotate.all", "impdoc.rotate.wide", "impdoc.rotate.tall"};
  return Word(k, 3, v);
}
const char* YesNoDescription(bool flag) { return GetSystemMessage(flag ? "common.yesword" : "common.noword"); }

const char* RotateDescriptionFromDegrees(char* out, std::size_t size, double degrees) {
  // The comparison is exact, so only 0, 90, 180 and 270 get a fixed phrase. Values such as 360,
  // -90 or 90.5 are printed as numbers.
  for (int i = 0; i < 4; ++i)
    if (degrees == 90.0 * i) return CopyOut(out, size, RotateDescription(i));
  return CopyOut(out, size, FormatSystemMessage("common.rotate.free", {degrees}));
}
const char* PointsDescription(char* out, std::size_t size, double length) {
  return CopyOut(out, size, FormatSystemMessage("imputil.3.a.19", {length}));
}
const char* RectDescription(char* out, std::size_t size, double a, double b, double c, double d) {
  return CopyOut(out, size, FormatSystemMessage("imputil.3.a.17", {a, b, c, d}));
}
const char* XYWHDescription(char* out, std::size_t size, double x, double y, double width, double height) {
  return CopyOut(out, size, FormatSystemMessage("imputil.3.a.18", {x, y, width, height}));
}

// Minus goes to the right-hand alignments 2, 5 and 7. Value 7, right centre, gives minus here and
// plus in the vertical function.
const char* AlignGetHorizontalDirectionPlusMinus(ASInt32 a) { return a == 2 || a == 5 || a == 7 ? "-" : "+"; }
// The lower bound keeps a negative value out of the bottom row, so it gets plus like other values
// outside the table.
const char* AlignGetVerticalDirectionPlusMinus(ASInt32 a) { return a >= 0 && a <= 2 ? "-" : "+"; }
// Corners 1 and 3 are the right-hand ones in CornerDescription, and 2 and 3 the bottom ones, so
// corner 3 gives minus in both functions.
const char* CornerGetHorizontalDirectionPlusMinus(ASInt32 c) { return c == 1 || c == 3 ? "-" : "+"; }
const char* CornerGetVerticalDirectionPlusMinus(ASInt32 c) { return c == 2 || c == 3 ? "-" : "+"; }
