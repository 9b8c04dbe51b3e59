// The stick-on text engine (see StickOnText.h).
//
// Defaults of the text parameters: "Before" and "After" empty, "NoNum" 0,
// "FirstNum" "1", "AdvanceNumber" 1, "RepeatNumber" 1, "EveryNPages" 1,
// "Font" "TR", "Size" 12, "Align" "BL", "XOff" and "YOff" 18, "Rotate" "R0",
// "TextColour" none (black), "RegInk" 0.
#include "marking/StickOnText.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "core/cabinet/ZvCab.h"
#include "core/glue/Holders.h"
#include "core/glue/HostGlue.h"
#include "core/messages/MessageOutput.h"
#include "core/messages/MessageTable.h"
#include "core/text/SingleByte.h"
#include "core/text/Utf16.h"
#include "core/text/Utf8.h"
#include "engine/Alignment.h"
#include "engine/PageMerge.h"
#include "engine/ResourceMerge.h"
#include "engine/SheetWriting.h"
#include "imposition/NupParams.h"
#include "pdf/PageAccess.h"
#include "pdf/PageBoxes.h"
#include "pdf/fonts/FontEmbed.h"
#include "pdf/fonts/FontLists.h"
#include "pdf/fonts/TextShaping.h"
#include "pdf/textsub/TxtSub.h"

namespace {

constexpr char kDefaultTag[] = "/VELM_pageno";
// The composing buffer with placeholders: long enough for any expansion.
constexpr size_t kSubstitutionBufferSize = 20000;
// Bytes each composed piece leaves free at the end of the buffer.
constexpr size_t kPieceReserve = 20;
constexpr ASInt32 kMaxTemplateDigits = 9;

// Points to 16.16: truncated toward zero, clamped to the 32-bit range, NaN 0.
ASFixed PointsToFixed(double points) { return NupClampToInt(points * 65536.0); }
double FixedToPoints(ASFixed value) { return value / 65536.0; }

// Appends text cut (at a character boundary) so that the buffer keeps its
// reserve free.
void AppendPiece(std::string* text, const std::string& piece, size_t bufferSize) {
  const size_t used = text->size() + kPieceReserve;
  if (used >= bufferSize) return;
  text->append(piece, 0, UTF8CutLength(piece.c_str(), piece.size(), bufferSize - used));
}

// Before or After, expanded when there is a substitution context. The
// expansion's buffer is kept for the next piece (two pieces a page on every
// page of a run): it is cleared only in front of what is written into it.
std::string ExpandPiece(const char* text, STxtSubInfo* substitution, size_t bufferSize) {
  if (substitution == nullptr || *text == '\0') return text;
  static thread_local std::string out;
  if (out.size() < bufferSize) out.resize(bufferSize);
  out[0] = '\0';
  TxtSubString(text, out.data(), bufferSize, substitution);
  return out.data();  // terminated within bufferSize
}

// The width (16.16) of the text as it is written or measured.
ASFixed TextWidth(const SAddTextPlacement& place, const std::string& bytes, EEncodingCode encoding) {
  const ASFixed size = PointsToFixed(place.size);
  if (place.fontCode == kDefaultJapanese) return PointsToFixed(static_cast<double>(bytes.size() / 2) * place.size);
  return BaseFontStringWidth(place.fontCode, size, bytes.c_str(), static_cast<long>(bytes.size()), encoding);
}

const char* ColourOrNull(const SAddTextPlacement& place) {
  return place.colour.empty() ? nullptr : place.colour.c_str();
}

// The length of the UTF-8 bidirectional control at the start of s (the
// marks U+200E, U+200F and U+061C, the embeddings and overrides U+202A to
// U+202E, the isolates U+2066 to U+2069), 0 when none starts there.
size_t BidiControlLength(std::string_view s) {
  const auto byte = [&s](size_t i) { return i < s.size() ? static_cast<unsigned char>(s[i]) : 0u; };
  if (byte(0) == 0xD8 && byte(1) == 0x9C) return 2;
  if (byte(0) != 0xE2) return 0;
  if (byte(1) == 0x80 && (byte(2) == 0x8E || byte(2) == 0x8F || (byte(2) >= 0xAA && byte(2) <= 0xAE))) return 3;
  if (byte(1) == 0x81 && byte(2) >= 0xA6 && byte(2) <= 0xA9) return 3;
  return 0;
}

// The text without its bidirectional controls. A line is set as written,
// left to right, never reordered, so the controls would change nothing but
// stand for characters no font draws: they go, whatever the font, rather
// than refuse the text or print a substitute for something invisible.
std::string WithoutBidiControls(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    if (const size_t n = BidiControlLength(text.substr(i)); n > 0) {
      i += n;
      continue;
    }
    out.push_back(text[i++]);
  }
  return out;
}

// The line is one line: a line end in a cell or a placeholder's value (CR
// LF, CR or LF) and a tab become one space each, so their text is set in
// the line instead of as control codes that no font draws; bidirectional
// controls go (WithoutBidiControls).
void LineBreaksAsSpaces(std::string* text) {
  *text = WithoutBidiControls(*text);
  std::string out;
  out.reserve(text->size());
  for (size_t i = 0; i < text->size(); ++i) {
    const char c = (*text)[i];
    if (c == '\r' && i + 1 < text->size() && (*text)[i + 1] == '\n') continue;
    out.push_back(c == '\r' || c == '\n' || c == '\t' ? ' ' : c);
  }
  *text = std::move(out);
}

// Raises the refusal when the embedded font cannot set the text: a mark is
// never written empty in silence.
[[noreturn]] void RaiseUnsettable(SFontEmbedInfo* font, const char* text) {
  std::string message = FontEmbedInfoRefusalMessage(font, text);
  if (message.empty()) message = std::string(GetSystemMessage("font.error.mapfail")) + font->fontName;
  ASRaise(ASRegisterErrorStringForText(message.c_str()));
}

// A text handed in (a previewed sample, a merged field) as the line it
// becomes: whole, or with a substitution context cut to the size of its
// buffer; line ends and tabs as spaces.
std::string ExplicitLine(const SAddNumbersParams& params, const char* explicitText, bool substituting) {
  const size_t length = std::strlen(explicitText);
  size_t bufferSize = kSubstitutionBufferSize;
  if (!substituting) {
    const char* before = params.before ? params.before->c_str() : "";
    const char* after = params.after ? params.after->c_str() : "";
    bufferSize = 2 * (std::strlen(before) + std::strlen(after)) + 40 + length;
  }
  std::string text(explicitText, UTF8CutLength(explicitText, length, bufferSize - 1));
  LineBreaksAsSpaces(&text);
  return text;
}

// The width (16.16) of a composed line as it is measured: in the embedded
// font when there is one, else in the placement's standard font.
ASFixed LineWidth(const SAddTextPlacement& place, SFontEmbedInfo* font, const std::string& text) {
  if (font != nullptr) return PointsToFixed(FontEmbedInfoGetTextAdvance(font, text.c_str(), place.size));
  if (place.fontCode == kDefaultJapanese)
    return PointsToFixed(CountCharactersInUTF8StringTerm(text.c_str()) * place.size);
  // Encoded first: the measuring table is the encoding the text is written in.
  EEncodingCode encoding = 1;
  const std::string bytes = AddTextEncode(place.fontCode, text.c_str(), &encoding);
  return TextWidth(place, bytes, encoding);
}

}  // namespace

// ---- Number templates

bool PageNumberTemplateIsValid(const char* text) {
  if (text == nullptr || *text == '\0') return false;
  const size_t length = std::strlen(text);
  if (length > static_cast<size_t>(kMaxTemplateDigits)) return false;
  return std::all_of(text, text + length, [](char c) { return c >= '0' && c <= '9'; });
}

ASInt32 PageNumberTemplateGetNumber(const char* text) {
  if (!PageNumberTemplateIsValid(text)) return -1;
  return static_cast<ASInt32>(std::strtol(text, nullptr, 10));
}

std::string FormatNumberByPageNumberTemplate(const char* text, long long n) {
  if (!PageNumberTemplateIsValid(text)) return "";
  const long long value = n + PageNumberTemplateGetNumber(text);
  // As many digits as the template has at least, zeros in front; a minus
  // sign goes before them.
  const bool negative = value < 0;
  const unsigned long long magnitude =
      negative ? 0ULL - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
  char digits[24];
  const auto r = std::to_chars(digits, digits + sizeof digits, magnitude);
  const size_t count = static_cast<size_t>(r.ptr - digits), width = std::strlen(text);
  std::string out = negative ? "-" : "";
  if (count < width) out.append(width - count, '0');
  out.append(digits, count);
  return out;
}

void FormatNumberByPageNumberTemplate(const char* text, long long n, char* buffer, size_t size) {
  if (buffer == nullptr || size == 0) return;
  UTF8CopyTerm(buffer, size, FormatNumberByPageNumberTemplate(text, n).c_str());
}

// ---- Composing

bool AddNumberComposeText(PDPage page, SZvCab* params, const char* explicitText, STxtSubInfo* substitution,
                          ASInt32 firstPageOffset, std::string* text) {
  return AddNumberComposeText(page, SAddNumbersParams::FromCab(params), explicitText, substitution, firstPageOffset,
                              text);
}

bool AddNumberComposeText(PDPage page, const SAddNumbersParams& params, const char* explicitText,
                          STxtSubInfo* substitution, ASInt32 firstPageOffset, std::string* text) {
  text->clear();
  const ASInt32 every = params.everyNPages.value_or(1);
  // A text handed in needs the page's number only to skip pages.
  long long n = 0;
  if (explicitText == nullptr || every >= 2) n = static_cast<long long>(PDPageGetNumber(page)) - firstPageOffset;
  if (every >= 2) {
    if (n % every != 0) return false;
    n /= every;
  }
  const ASInt32 advance = params.advanceNumber.value_or(1);
  const ASInt32 repeat = params.repeatNumber.value_or(1);
  if (advance != 1 || repeat >= 2) n = advance * (n / std::max<ASInt32>(repeat, 1));

  if (explicitText != nullptr) {
    *text = ExplicitLine(params, explicitText, substitution != nullptr);
    return true;
  }
  const char* before = params.before ? params.before->c_str() : "";
  const char* after = params.after ? params.after->c_str() : "";
  size_t bufferSize = 2 * (std::strlen(before) + std::strlen(after)) + 40;
  if (substitution != nullptr) {
    bufferSize = kSubstitutionBufferSize;
    TxtSubInfoSetPage(substitution, page);
  }
  AppendPiece(text, ExpandPiece(before, substitution, bufferSize), bufferSize);
  if (!params.noNum.value_or(false)) {
    const char* first = ParamText(params.firstNum);
    AppendPiece(text, FormatNumberByPageNumberTemplate(PageNumberTemplateIsValid(first) ? first : "1", n), bufferSize);
  }
  AppendPiece(text, ExpandPiece(after, substitution, bufferSize), bufferSize);
  LineBreaksAsSpaces(text);
  return true;
}

// ---- Placement

SAddTextPlacement AddTextPlacementFromParams(SZvCab* params) {
  return AddTextPlacementFromParams(SAddNumbersParams::FromCab(params));
}

SAddTextPlacement AddTextPlacementFromParams(const SAddNumbersParams& params) {
  SAddTextPlacement place;
  place.fontCode = AddNumbersFontCode(params.font);
  place.size = params.size.value_or(12.0);
  place.align = ParamIndex(params.align, kWhatPageAlignNames, 9, kAlignBL);
  place.xOff = params.xOff.value_or(18.0);
  place.yOff = params.yOff.value_or(18.0);
  place.rotate = ParamIndex(params.rotate, kWhatRotateNames, 5, kRotate0);
  place.colour = params.textColour.value_or("");
  place.regInk = params.regInk.value_or(false);
  return place;
}

void AddTextPlace(const SAddTextPlacement& place, ASFixed width, const ASFixedPoint& pageSize, ASFixed* x, ASFixed* y,
                  SZvDoubleMatrix* matrix) {
  const bool upright = place.rotate == kRotate90 || place.rotate == kRotate270;
  const ASFixed w = upright ? 0 : width, h = upright ? width : 0;
  *x = PointsToFixed(place.xOff);
  *y = PointsToFixed(place.yOff);
  // The alignment alone: the turn is written as a matrix of its own below.
  CornerTranslation(x, y, w, h, place.align, pageSize, kRotate0, nullptr);
  if (matrix == nullptr) return;
  const double X = FixedToPoints(*x), Y = FixedToPoints(*y), W = FixedToPoints(w), H = FixedToPoints(h);
  switch (place.rotate) {
    case kRotate90: *matrix = {0, 1, -1, 0, W + X + Y, Y - X}; break;       // baseline upward from (x, y)
    case kRotate180: *matrix = {-1, 0, 0, -1, W + 2 * X, 2 * Y}; break;     // leftward from (x + w, y)
    case kRotate270: *matrix = {0, -1, 1, 0, W + X - Y, X + H + Y}; break;  // downward from (x, y + h)
    default: *matrix = {1, 0, 0, 1, 0, 0}; break;                           // "R0" and "Other": unturned
  }
}

// ---- Writing

std::string AddTextEncode(ASInt32 fontCode, const char* typed, EEncodingCode* encoding) {
  // Printable ASCII (most merged cells) is composed already and the same bytes
  // in MacRomanEncoding.
  if (fontCode != kDefaultJapanese) {
    const char* p = typed;
    while (*p >= 0x20 && *p <= 0x7E) ++p;
    if (*p == '\0') {
      *encoding = 2;
      return std::string(typed, static_cast<size_t>(p - typed));
    }
  }
  // Composed first: the encodings hold accented letters, not combining accents.
  const std::string composed = TextComposed(typed);
  const char* text = composed.c_str();
  if (fontCode == kDefaultJapanese) {
    *encoding = 4;
    std::vector<unsigned char> out(static_cast<size_t>(UTF8ToUCS2BytesNeededTerm(text)));
    const long written = UTF8ToUCS2(text, -1, out.data(), static_cast<long>(out.size()), '?');
    return std::string(reinterpret_cast<const char*>(out.data()), static_cast<size_t>(std::max(0L, written)));
  }
  const bool macRoman = IsLosslessUTF8ToMacRomanTerm(text) != 0;
  *encoding = macRoman ? 2 : 1;
  std::vector<char> out(static_cast<size_t>(UTF8ToWinANSIBytesNeededTerm(text)));
  if (macRoman) UTF8ToMacRomanTerm(text, out.data(), static_cast<long>(out.size()));
  else UTF8ToWinANSITerm(text, out.data(), static_cast<long>(out.size()));
  return out.data();
}

namespace {

// The open mark of a text: "\n<tag> BMC\n", or "\n<tag><<extra>>BDC\n"
// with the page merge's extra text; with room for as many more bytes.
std::string OpenMarkText(SPageMergeInfo* merge, const char* tag, size_t room = 0) {
  const char* extra = PageMergeGetBDCExtra(merge);
  if (tag == nullptr) tag = kDefaultTag;
  std::string open;
  open.reserve(std::strlen(tag) + (extra != nullptr ? std::strlen(extra) : 0) + 9 + room);
  open.append("\n").append(tag);
  if (extra != nullptr && *extra != '\0') open.append("<<").append(extra).append(">>BDC\n");
  else open.append(" BMC\n");
  return open;
}

// The open mark and the prefix in front of a text, as one write.
void WriteOpening(SPageMergeInfo* merge, const char* tag, const char* prefix) {
  std::string opening = OpenMarkText(merge, tag, prefix != nullptr ? std::strlen(prefix) : 0);
  if (prefix != nullptr) opening.append(prefix);
  WriteStringToMergedPage(merge, opening.c_str());
}

// The suffix and the end of the mark after a text, as one write.
void WriteClosing(SPageMergeInfo* merge, const char* suffix) {
  std::string closing = suffix != nullptr ? suffix : "";
  closing.append("EMC\n");
  WriteStringToMergedPage(merge, closing.c_str());
}

}  // namespace

void PageNumberTextWriteOpenMark(SPageMergeInfo* merge, const char* tag) {
  WriteStringToMergedPage(merge, OpenMarkText(merge, tag).c_str());
}

void AddPageNumberText(SPageMergeInfo* merge, const SAddTextPlacement& place, const std::string& bytes,
                       EEncodingCode encoding, const char* tag, const char* prefix, const char* suffix) {
  const char* font = BaseFontResourceName(merge, place.fontCode, EncodingNameFromCode(encoding), true);
  const ASFixedPoint pageSize = PageMergeTargetCropSize(merge);
  WriteOpening(merge, tag, prefix);
  ASFixed x = 0, y = 0;
  SZvDoubleMatrix matrix{};
  AddTextPlace(place, TextWidth(place, bytes, encoding), pageSize, &x, &y, &matrix);
  const ASFixed size = PointsToFixed(place.size);
  if (place.fontCode == kDefaultJapanese) {
    AddImpositionTextBytes(merge, font, size, x, y, reinterpret_cast<const unsigned char*>(bytes.data()),
                           static_cast<ASInt32>(bytes.size()), ColourOrNull(place), &matrix, place.regInk);
  } else {
    AddImpositionTextGenEscapes(merge, font, size, x, y, bytes.c_str(), ColourOrNull(place), &matrix, place.regInk);
  }
  WriteClosing(merge, suffix);
}

void AddPageNumberTextWithEmbeddedFont(SPageMergeInfo* merge, SFontEmbedInfo* font, const SAddTextPlacement& place,
                                       const char* text, const char* tag, const char* prefix, const char* suffix) {
  const long capacity = 3 * static_cast<long>(std::strlen(text)) + 4;
  std::vector<unsigned char> codes(static_cast<size_t>(capacity) + 1, 0);
  const long count = FontEmbedInfoMapText(font, text, codes.data(), capacity);
  if (count < 0) RaiseUnsettable(font, text);
  if (!FontEmbedInfoIsMultibyte(font)) {
    // A one-byte font maps what its encoding lacks to "?".
    const auto marks = [](const unsigned char* b, const unsigned char* e) { return std::count(b, e, '?'); };
    const unsigned char* t = reinterpret_cast<const unsigned char*>(text);
    if (marks(codes.data(), codes.data() + count) != marks(t, t + std::strlen(text))) RaiseUnsettable(font, text);
  }
  const char* resource =
      MergeSingleResource(PageMergeGetMergeResourceInfo(merge), "Font", "AddText", FontEmbedInfoGetFontResource(font));
  const ASFixedPoint pageSize = PageMergeTargetCropSize(merge);
  WriteOpening(merge, tag, prefix);
  const double width = FontEmbedInfoGetTextAdvanceForMappedText(font, codes.data(), count, place.size);
  ASFixed x = 0, y = 0;
  SZvDoubleMatrix matrix{};
  AddTextPlace(place, PointsToFixed(width), pageSize, &x, &y, &matrix);
  const ASFixed size = PointsToFixed(place.size);
  if (FontEmbedInfoIsMultibyte(font)) {
    AddImpositionTextBytes(merge, resource, size, x, y, codes.data(), static_cast<ASInt32>(count), ColourOrNull(place),
                           &matrix, place.regInk);
  } else {
    const std::string bytes(reinterpret_cast<const char*>(codes.data()), static_cast<size_t>(count));
    AddImpositionTextGenEscapes(merge, resource, size, x, y, bytes.c_str(), ColourOrNull(place), &matrix, place.regInk);
  }
  WriteClosing(merge, suffix);
}

bool AddNumberProcessor(PDPage page, const SAddNumberPlan& plan) {
  if (page == nullptr) return false;
  std::string text;
  if (!AddNumberComposeText(page, plan.params, plan.explicitText, plan.substitution, plan.firstPageOffset, &text))
    return false;
  SAddTextPlacement place = AddTextPlacementFromParams(plan.params);
  SFontEmbedInfo* font = plan.font;
  SPageMergeInfo* merge = plan.merge;
  const char *tag = plan.tag, *prefix = plan.prefix, *suffix = plan.suffix;
  if (merge != nullptr) {
    // A merge of its own, or while the record gathers, the one open on the page.
    PageMergeOpenExistingPage(merge, PDPageGetDoc(page), page);
    // A text that fails part way is taken out again and the page closed, so
    // the record takes the next text (which then reports its own error, not
    // one of merging out of order).
    const OnFailure abandon([merge, mark = PageMergeMarkText(merge)] { PageMergeAbandonText(merge, mark); });
    if (font != nullptr) {
      AddPageNumberTextWithEmbeddedFont(merge, font, place, text.c_str(), tag, prefix, suffix);
    } else {
      EEncodingCode encoding = 1;
      const std::string bytes = AddTextEncode(place.fontCode, text.c_str(), &encoding);
      AddPageNumberText(merge, place, bytes, encoding, tag, prefix, suffix);
    }
    PageMergeCloseExistingPage(merge);
    return true;
  }
  SAddTextRect* rect = plan.rect;
  if (rect == nullptr) return false;
  const ASFixed width = LineWidth(place, font, text);
  // "Other" is written unturned, so it is measured unturned too.
  if (place.rotate == kRotateOther) place.rotate = kRotate0;
  rect->pageSize = plan.pageSize != nullptr ? *plan.pageSize : AddTextPageSize(page);
  ASFixed x = 0, y = 0;
  AddTextPlace(place, width, rect->pageSize, &x, &y, nullptr);
  const double X = FixedToPoints(x), Y = FixedToPoints(y), T = FixedToPoints(width), S = place.size;
  switch (place.rotate) {
    case kRotate90: *rect = {X - S, Y, S, T, rect->pageSize}; break;
    case kRotate180: *rect = {X, Y - S, T, S, rect->pageSize}; break;
    case kRotate270: *rect = {X, Y, S, T, rect->pageSize}; break;
    default: *rect = {X, Y, T, S, rect->pageSize}; break;
  }
  return true;
}

// ---- Add-text records

SAddTextInfo* NewAddTextInfo(const SAddTextInfoPlan& plan, char* error, size_t errorSize) {
  auto info = std::make_unique<SAddTextInfo>();
  PDDoc doc = plan.doc;
  const ASInt32 flags = plan.flags;
  info->doc = doc;
  info->font = plan.font != nullptr ? plan.font : "TR";
  info->baseFont = FontNameStringIsBaseFont(info->font.c_str());
  info->hasCharSet = plan.charSet != nullptr;
  info->charSet = plan.charSet != nullptr ? plan.charSet : "";
  info->substitutionChar = plan.substitutionChar;
  info->flags = flags;
  info->firstPageOffset = plan.firstPageOffset;
  info->tag = plan.tag;
  info->merge = plan.merge;
  if (info->baseFont) {
    // A character the standard font has no code for is refused, never set as "?".
    ASInt32 code = kTimesRoman;
    BaseFontCodeFromExportString(info->font.c_str(), &code);
    const std::string refusal = BaseFontRefusalMessage(code, info->charSet.c_str());
    if (!refusal.empty()) {
      if (error != nullptr && errorSize > 0) UTF8CopyTerm(error, errorSize, refusal.c_str());
      return nullptr;
    }
  } else {
    info->embedded = NewFontEmbedInfo(doc, info->font.c_str(), info->charSet.c_str(), flags, false, error, errorSize);
    if (info->embedded == nullptr) return nullptr;
  }
  info->substitution = NewTxtSubInfo(doc);
  return info.release();
}

void DestroyAddTextInfo(SAddTextInfo* info, bool discardFont) {
  if (info == nullptr) return;
  if (info->embedded != nullptr) DestroyFontEmbedInfo(info->embedded, discardFont);
  DestroyTxtSubInfo(info->substitution);
  delete info;
}

namespace {

// The plan of a text set with an add-text record's font records.
SAddNumberPlan PlanOfRecord(const SAddTextInfo* info, const SAddNumbersParams& params, const char* text) {
  SAddNumberPlan plan{params};
  plan.explicitText = text;
  plan.font = info->embedded;
  plan.substitution = info->substitution;
  plan.firstPageOffset = info->firstPageOffset;
  plan.tag = info->tag;
  return plan;
}

}  // namespace

bool AddTexttoPage(SAddTextInfo* info, PDPage page, SZvCab* params, const char* text, const char* prefix,
                   const char* suffix) {
  if (info == nullptr || page == nullptr || info->merge == nullptr) return false;
  if (text == nullptr || *text == '\0') return true;
  return AddTexttoPage(info, page, SAddNumbersParams::FromCab(params), text, prefix, suffix);
}

bool AddTexttoPage(SAddTextInfo* info, PDPage page, const SAddNumbersParams& params, const char* text,
                   const char* prefix, const char* suffix) {
  if (info == nullptr || page == nullptr || info->merge == nullptr) return false;
  if (text == nullptr || *text == '\0') return true;
  // A record made with a substitution character sets it for what its font
  // lacks; one made without refuses such a text by name.
  const std::string line = WithoutBidiControls(text);
  if (line.empty()) return true;
  const std::string replaced =
      info->embedded != nullptr && info->substitutionChar != '\0'
          ? FontEmbedInfoReplaceUnsettable(info->embedded, line.c_str(), info->substitutionChar)
          : line;
  SAddNumberPlan plan = PlanOfRecord(info, params, replaced.c_str());
  plan.merge = info->merge;
  plan.prefix = prefix;
  plan.suffix = suffix;
  AddNumberProcessor(page, plan);
  return true;
}

bool AddTextGetMeasurement(SAddTextInfo* info, ASInt32 pageIndex, SZvCab* params, const char* text,
                           SAddTextRect* rect) {
  if (info == nullptr || info->doc == nullptr) return false;
  return AddTextGetMeasurement(info, pageIndex, SAddNumbersParams::FromCab(params), text, rect);
}

bool AddTextGetMeasurement(SAddTextInfo* info, ASInt32 pageIndex, const SAddNumbersParams& params, const char* text,
                           SAddTextRect* rect, const ASFixedPoint* pageSize) {
  if (info == nullptr || info->doc == nullptr) return false;
  PDPagePtr page(ZvPDDocAcquirePage(info->doc, pageIndex));
  SAddNumberPlan plan = PlanOfRecord(info, params, text);
  plan.rect = rect;
  plan.pageSize = pageSize;
  AddNumberProcessor(page.get(), plan);
  return true;
}

double AddTextGetWidth(SAddTextInfo* info, const SAddNumbersParams& params, const char* text) {
  if (info == nullptr || text == nullptr) return 0;
  const SAddTextPlacement place = AddTextPlacementFromParams(params);
  return FixedToPoints(LineWidth(place, info->embedded, ExplicitLine(params, text, info->substitution != nullptr)));
}

const char* AddTextInfoGetAllChars(SAddTextInfo* info) {
  return info != nullptr && info->hasCharSet ? info->charSet.c_str() : nullptr;
}

bool AddNumberGetPositions(PDDoc doc, ASInt32 pageIndex, SZvCab* params, SFontEmbedInfo* font,
                           STxtSubInfo* substitution, ASInt32 firstPageOffset, SAddTextRect* rect) {
  PDPagePtr page(ZvPDDocAcquirePage(doc, pageIndex));
  SAddNumberPlan plan{SAddNumbersParams::FromCab(params)};
  plan.explicitText = ParamText(plan.params.previewText);
  plan.font = font;
  plan.substitution = substitution;
  plan.firstPageOffset = firstPageOffset;
  plan.rect = rect;
  return AddNumberProcessor(page.get(), plan);
}

STxtSubInfo* NewTxtSubInfoForAddNumberParams(PDDoc doc, SZvCab* params) {
  if (doc == nullptr) return nullptr;
  const SAddNumbersParams record = SAddNumbersParams::FromCab(params);
  if (!StringMayHaveTxtSub(ParamText(record.before)) && !StringMayHaveTxtSub(ParamText(record.after))) return nullptr;
  return NewTxtSubInfo(doc);
}

ASFixedPoint AddTextPageSize(PDPage page) {
  ASFixedPoint size{};
  GetPhysicalPageSize(page, &size, kSizeCropBox);
  return size;
}

bool AddTextRunsOffThePage(const SAddNumbersParams& params, const SAddTextRect& rect) {
  constexpr double kSlack = 0.01;
  const SAddTextPlacement place = AddTextPlacementFromParams(params);
  const bool upright = place.rotate == kRotate90 || place.rotate == kRotate270;
  const ASFixedPoint size = rect.pageSize;
  const double start = upright ? rect.bottom : rect.left, length = upright ? rect.height : rect.width;
  const double extent = (upright ? size.v : size.h) / 65536.0;
  return start < -kSlack || start + length > extent + kSlack;
}

bool ConfirmTextOffThePage(ASInt32 number) {
  return ConfirmMessageUTF8(FormatSystemMessage("dlg.addnumbers.confirm.offpage", {static_cast<int>(number)}).c_str(),
                            1) == 1;
}
