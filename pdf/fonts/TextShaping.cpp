// Composed text and right-to-left lines (see TextShaping.h).
//
// A line is split by ICU's bidi algorithm into runs of one direction, in
// visual order. Right-to-left runs are shaped by HarfBuzz, which reverses
// them into visual order and picks the joined forms and ligatures the font's
// layout tables give; left-to-right runs keep the font's own glyph for each
// character, as a line without right-to-left text is set.
#include "pdf/fonts/TextShaping.h"

#include <unicode/normalizer2.h>
#include <unicode/ubidi.h>
#include <unicode/uchar.h>
#include <unicode/uscript.h>
#include <unicode/unistr.h>
#include <unicode/utf16.h>

#include <hb.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <utility>

namespace {

constexpr char16_t kZeroWidthJoiner = 0x200D;

// True for a letter that joins its neighbours (Arabic and the scripts
// written like it): only such letters take contextual forms and ligatures.
bool IsJoining(UChar32 c) {
  switch (u_getIntPropertyValue(c, UCHAR_JOINING_TYPE)) {
    case U_JT_DUAL_JOINING:
    case U_JT_LEFT_JOINING:
    case U_JT_RIGHT_JOINING:
    case U_JT_JOIN_CAUSING: return true;
    default: return false;
  }
}

bool IsRightToLeft(UChar32 c) {
  switch (u_charDirection(c)) {
    case U_RIGHT_TO_LEFT:
    case U_RIGHT_TO_LEFT_ARABIC:
    case U_RIGHT_TO_LEFT_EMBEDDING:
    case U_RIGHT_TO_LEFT_OVERRIDE:
    case U_RIGHT_TO_LEFT_ISOLATE: return true;
    default: return false;
  }
}

// The text as UTF-16; false when it is not valid UTF-8.
bool Utf16Of(const char* text, icu::UnicodeString* out) {
  const std::string bytes = text != nullptr ? text : "";
  *out = icu::UnicodeString::fromUTF8(bytes);
  std::string back;
  out->toUTF8String(back);
  return back == bytes;
}

// The units without the invisible format characters that shaping drops
// (they stand in the group of the character before them); unchanged when
// nothing else is left.
std::u16string WithoutIgnorables(const std::u16string& text) {
  std::u16string kept;
  for (size_t i = 0; i < text.size();) {
    const size_t first = i;
    UChar32 c = 0;
    U16_NEXT(text.data(), i, text.size(), c);
    if (!u_hasBinaryProperty(c, UCHAR_DEFAULT_IGNORABLE_CODE_POINT)) kept += text.substr(first, i - first);
  }
  return kept.empty() ? text : kept;
}

// The characters in the opposite order (whole characters, never split).
std::u16string Reversed(const std::u16string& text) {
  std::u16string out;
  for (size_t i = 0; i < text.size();) {
    const size_t first = i;
    UChar32 c = 0;
    U16_NEXT(text.data(), i, text.size(), c);
    out.insert(0, text.substr(first, i - first));
  }
  return out;
}

struct BufferDestroyer {
  void operator()(hb_buffer_t* b) const { hb_buffer_destroy(b); }
};
using HbBufferPtr = std::unique_ptr<hb_buffer_t, BufferDestroyer>;

// Shapes units [start, start + length) of the line, the rest of it as
// context, in the direction given; appends the glyphs left to right. False
// when a character has no glyph.
bool ShapeRun(hb_font_t* font, const std::u16string& line, size_t start, size_t length, bool rightToLeft,
              std::vector<SShapedGlyph>* out) {
  HbBufferPtr buffer(hb_buffer_create());
  hb_buffer_add_utf16(buffer.get(), reinterpret_cast<const uint16_t*>(line.data()), static_cast<int>(line.size()),
                      static_cast<unsigned>(start), static_cast<int>(length));
  hb_buffer_set_direction(buffer.get(), rightToLeft ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
  // Each character its own group, so that a mark keeps its own text.
  hb_buffer_set_cluster_level(buffer.get(), HB_BUFFER_CLUSTER_LEVEL_MONOTONE_CHARACTERS);
  hb_buffer_set_flags(buffer.get(), HB_BUFFER_FLAG_REMOVE_DEFAULT_IGNORABLES);
  hb_buffer_guess_segment_properties(buffer.get());
  hb_shape(font, buffer.get(), nullptr, 0);
  unsigned count = 0;
  const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer.get(), &count);
  std::set<unsigned> starts;
  for (unsigned i = 0; i < count; ++i) starts.insert(infos[i].cluster);
  std::set<unsigned> given;
  bool all = true;
  for (unsigned i = 0; i < count; ++i) {
    SShapedGlyph glyph;
    glyph.glyph = infos[i].codepoint;
    if (glyph.glyph == 0) all = false;
    const unsigned first = infos[i].cluster;
    if (given.insert(first).second) {
      const auto next = starts.upper_bound(first);
      const size_t end = next != starts.end() ? *next : start + length;
      glyph.text = WithoutIgnorables(line.substr(first, end - first));
      if (rightToLeft) glyph.text = Reversed(glyph.text);
    }
    out->push_back(std::move(glyph));
  }
  return all;
}

// The glyph of each character of a left-to-right run (the font's own
// character map, as unshaped text is set).
bool NominalRun(hb_font_t* font, const std::u16string& line, size_t start, size_t length,
                std::vector<SShapedGlyph>* out) {
  bool all = true;
  for (size_t i = start; i < start + length;) {
    const size_t first = i;
    UChar32 c = 0;
    U16_NEXT(line.data(), i, start + length, c);
    if (u_hasBinaryProperty(c, UCHAR_DEFAULT_IGNORABLE_CODE_POINT)) continue;
    hb_codepoint_t glyph = 0;
    if (!hb_font_get_nominal_glyph(font, static_cast<hb_codepoint_t>(c), &glyph)) glyph = 0;
    if (glyph == 0) all = false;
    out->push_back({glyph, line.substr(first, i - first)});
  }
  return all;
}

// Splits units [start, start + length) into pieces of one script each (in
// typing order): HarfBuzz shapes a piece by one script's rules, so Hebrew
// and Arabic in one run are shaped apart. Characters of no script of their
// own (spaces, digits, marks) go with the piece before them.
std::vector<std::pair<size_t, size_t>> ScriptPieces(const std::u16string& line, size_t start, size_t length) {
  std::vector<std::pair<size_t, size_t>> pieces;
  UScriptCode current = USCRIPT_COMMON;
  for (size_t i = start; i < start + length;) {
    const size_t first = i;
    UChar32 c = 0;
    U16_NEXT(line.data(), i, start + length, c);
    UErrorCode status = U_ZERO_ERROR;
    UScriptCode script = uscript_getScript(c, &status);
    if (U_FAILURE(status) || script == USCRIPT_COMMON || script == USCRIPT_INHERITED) script = current;
    if (pieces.empty() || (script != current && current != USCRIPT_COMMON)) pieces.emplace_back(first, 0);
    current = script;
    pieces.back().second = i - pieces.back().first;
  }
  return pieces;
}

struct BidiCloser {
  void operator()(UBiDi* b) const { ubidi_close(b); }
};

}  // namespace

std::string TextComposed(const char* text) {
  std::string original = text != nullptr ? text : "";
  // Text of ASCII characters alone is composed as it stands.
  if (std::all_of(original.begin(), original.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
    return original;
  icu::UnicodeString units;
  if (!Utf16Of(text, &units)) return original;
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
  if (U_FAILURE(status)) return original;
  if (nfc->isNormalized(units, status) && U_SUCCESS(status)) return original;
  status = U_ZERO_ERROR;
  const icu::UnicodeString composed = nfc->normalize(units, status);
  if (U_FAILURE(status)) return original;
  std::string out;
  composed.toUTF8String(out);
  return out;
}

bool TextHasRightToLeft(const char* text) { return !TextRightToLeftScriptName(text).empty(); }

std::string TextRightToLeftScriptName(const char* text) {
  icu::UnicodeString units;
  Utf16Of(text, &units);
  for (int32_t i = 0; i < units.length(); i = units.moveIndex32(i, 1)) {
    const UChar32 c = units.char32At(i);
    if (!IsRightToLeft(c)) continue;
    UErrorCode status = U_ZERO_ERROR;
    const UScriptCode script = uscript_getScript(c, &status);
    const char* name = U_SUCCESS(status) ? uscript_getName(script) : nullptr;
    // A direction control has no script of its own.
    if (name == nullptr || script == USCRIPT_COMMON || script == USCRIPT_INHERITED) continue;
    return name;
  }
  return {};
}

bool TextShapeLine(hb_font_t* font, const char* text, std::vector<SShapedGlyph>* out) {
  out->clear();
  icu::UnicodeString units;
  if (font == nullptr || !Utf16Of(text, &units)) return false;
  const std::u16string line(units.getBuffer(), static_cast<size_t>(units.length()));
  if (line.empty()) return true;
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<UBiDi, BidiCloser> bidi(ubidi_openSized(static_cast<int32_t>(line.size()), 0, &status));
  if (U_FAILURE(status)) return false;
  ubidi_setPara(bidi.get(), reinterpret_cast<const UChar*>(line.data()), static_cast<int32_t>(line.size()),
                UBIDI_DEFAULT_LTR, nullptr, &status);
  const int32_t runs = ubidi_countRuns(bidi.get(), &status);
  if (U_FAILURE(status)) return false;
  bool all = true;
  for (int32_t r = 0; r < runs; ++r) {
    int32_t start = 0, length = 0;
    const bool rightToLeft = ubidi_getVisualRun(bidi.get(), r, &start, &length) == UBIDI_RTL;
    const size_t s = static_cast<size_t>(start), n = static_cast<size_t>(length);
    if (!rightToLeft) {
      all = NominalRun(font, line, s, n, out) && all;
      continue;
    }
    // The pieces of a right-to-left run stand right to left too.
    const auto pieces = ScriptPieces(line, s, n);
    for (auto piece = pieces.rbegin(); piece != pieces.rend(); ++piece)
      all = ShapeRun(font, line, piece->first, piece->second, true, out) && all;
  }
  return all;
}

std::vector<SShapedGlyph> TextShapedFormsOfCharacters(hb_font_t* font, const char* characters) {
  std::vector<SShapedGlyph> forms;
  icu::UnicodeString units;
  if (font == nullptr || !Utf16Of(characters, &units)) return forms;
  std::vector<std::u16string> all, joining;
  for (int32_t i = 0; i < units.length(); i = units.moveIndex32(i, 1)) {
    const UChar32 c = units.char32At(i);
    icu::UnicodeString one(c);
    const std::u16string text(one.getBuffer(), static_cast<size_t>(one.length()));
    if (std::find(all.begin(), all.end(), text) != all.end()) continue;
    all.push_back(text);
    if (IsRightToLeft(c) && IsJoining(c)) joining.push_back(text);
  }
  std::map<unsigned, std::u16string> seen;
  auto shape = [&](const std::u16string& before, const std::u16string& item, const std::u16string& after) {
    std::vector<SShapedGlyph> glyphs;
    ShapeRun(font, before + item + after, before.size(), item.size(), true, &glyphs);
    for (SShapedGlyph& g : glyphs)
      if (g.glyph != 0 && !g.text.empty() && seen.emplace(g.glyph, g.text).second) forms.push_back(std::move(g));
  };
  const std::u16string none, joiner(1, kZeroWidthJoiner);
  // Any character may stand in a right-to-left run (mirrored brackets).
  for (const std::u16string& c : all) shape(none, c, none);
  for (const std::u16string& c : joining) {
    shape(joiner, c, none);
    shape(none, c, joiner);
    shape(joiner, c, joiner);
    for (const std::u16string& d : joining)
      for (const std::u16string* before : {&none, &joiner})
        for (const std::u16string* after : {&none, &joiner}) shape(*before, c + d, *after);
  }
  return forms;
}
