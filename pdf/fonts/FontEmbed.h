// System fonts for text added to pages: finding a host system font by name,
// testing whether a font has glyphs for a text, and the embedded-font record
// that turns a system font into a simple single-byte font or a two-byte CID
// font, maps text to its codes, measures it and finally subsets and embeds
// the font into the document.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <string>

#include "core/fonts/PlatFont.h"
#include "host/api/HostTypes.h"

// An embedded font for one document (see NewFontEmbedInfo).
struct SFontEmbedInfo {
  char* fontName = nullptr;  // copy of the name asked for (ASmalloc'd)
  PDDoc doc = nullptr;
  CosDoc cosDoc = nullptr;
  PDEFont font = nullptr;
  ASBool deferred = false;  // text not known yet; no font dictionary made
  CosObj fontResource;      // the font dictionary for a page's resources; null while deferred
  ASBool finalised = false;
  ASInt32 kind = 0;  // 0 WinAnsi simple font, 1 MacRoman simple font, 2 CID font by glyph number
  SPlatFontDesc* platFont = nullptr;
  // Glyphs set in the font (kind 2), each with the characters it was first
  // set for (UTF-16; empty for a laid-out glyph that shares its characters
  // with the one before): the font's ToUnicode map gives these, so that text
  // reads back as typed, joined forms and ligatures of right-to-left lines,
  // and characters whose glyph other characters reach too (an ideograph and
  // the radical that looks the same). Once the font is embedded, a laid-out
  // glyph not listed here cannot be set.
  std::map<unsigned, std::u16string> shapedGlyphs;
};

// The system font of a name, or of the first name of a ";" list that
// exists (see the module comment); the matching name is copied to outName
// (cut to outSize - 1). Null when none.
PDSysFont FindPDSysFontByName(const char* name, char* outName, size_t outSize);
// The other names of the same font as "matched;name;psName"; false when the
// font is not found or has no other name.
bool ExpandedFontName(const char* name, char* out, size_t outSize);

// Whether the font shows every character of the text (platform font unless
// none or control flag 2); first missing unit and missing count optional.
bool FontCanDisplayUtf8String(const SPlatFontDesc* platFont, const char* fontName, const char* text,
                              ASUns16* firstMissing, ASInt32* missingCount);
// The glyph numbers of the text's characters; false when one is missing or
// they do not fit (noTable set when the font has no glyph table).
bool FontGetGlyphIndexes(const SPlatFontDesc* platFont, const char* fontName, const char* text, ASUns16* glyphs,
                         ASInt32 maxGlyphs, ASInt32* noTable, ASInt32* count);

// The same two tests on the font's own glyph information (built on first
// need from the whole font's ToUnicode map; a font without a table answers
// false with the count -4, or the noTable flag set).
bool FontGlyphInfoCanDisplayUtf8String(const char* fontName, const char* text, ASUns16* firstMissing,
                                       ASInt32* missingCount);
bool FontGlyphInfoGetGlyphIndexes(const char* fontName, const char* text, ASUns16* glyphs, ASInt32 maxGlyphs,
                                  ASInt32* noTable, ASInt32* count);
struct SFontGlyphInfo;
SFontGlyphInfo* FindFontGlpyhInfoForFontName(const char* name);
SFontGlyphInfo* AddFontGlpyhInfoForFontName(const char* name);
// The highest glyph number of a Type0 font's width array (W or W2); -1 when absent.
ASInt32 Type0FontGetHighestGIDFromWidthTable(CosObj font, ASAtom arrayKey);
// The font's dictionary from a one-run content of the codes in the document
// (embedding the whole font first with embedNow); true when it is a dictionary.
bool GenerateFontResourceFromPDEFont(CosDoc cosDoc, PDEFont font, bool embedNow, const unsigned char* codes,
                                     long length, CosObj* out);

// -1 when the text can be set; otherwise the first code point that no font
// can set (a noncharacter or a lone surrogate). Whether a font has the
// characters is the font's own test (FontCanDisplayUtf8String).
ASInt32 ValidateCodeRange(const char* text);

// Every text below is taken in its composed form (TextComposed), so that a
// letter typed with a combining accent is set as the accented letter.

// -1 when the standard font of the code sets every character of the text
// in one of its single-byte encodings (the default Japanese font: in its
// character collection); otherwise the first code point it cannot set.
ASInt32 BaseFontFirstUnsettable(ASInt32 code, const char* text);
// Empty when the standard font sets every character of the text; otherwise
// the message that it cannot, naming the character and offering fonts.
std::string BaseFontRefusalMessage(ASInt32 code, const char* text);
// The first code point of the text the font cannot show; -1 when none.
ASInt32 FontFirstMissingCharacter(const SPlatFontDesc* platFont, const char* fontName, const char* text);
// The sentence that offers the machine's fonts having the character (those
// that can be embedded, at most a few), or says that none has it. Fonts
// that have every character of the text come first (the text may be null).
std::string FontsHavingCharacterText(ASUns32 codePoint, const char* text);

// A record for the font in the document (doc may be null for a deferred
// probe); with deferred the text is not known yet. Null with the error text
// (cut to errorSize - 1) on failure. The caller owns the record.
SFontEmbedInfo* NewFontEmbedInfo(PDDoc doc, const char* fontName, const char* text, int ignored, bool deferred,
                                 char* error, size_t errorSize);
// Maps the text to the font's codes in out; the code byte count, or -1. A
// text with right-to-left characters in a two-byte font is laid out in
// visual order with its joined forms (TextShapeLine); a simple font cannot
// lay it out.
long FontEmbedInfoMapText(SFontEmbedInfo* info, const char* text, unsigned char* out, long outSize);
// Empty when the record's font sets every character of the text; otherwise
// the message naming the first character it cannot set (the message the
// standard fonts give; for a right-to-left character also its script), so
// that a text is refused by name, never dropped.
std::string FontEmbedInfoRefusalMessage(SFontEmbedInfo* info, const char* text);
// The text with every character the record's font cannot set replaced by
// the replacement (for callers that ask for a stand-in, such as captions).
std::string FontEmbedInfoReplaceUnsettable(SFontEmbedInfo* info, const char* text, char replacement);
// Width in points of a UTF-8 text, or of codes already mapped, at a size.
double FontEmbedInfoGetTextAdvance(SFontEmbedInfo* info, const char* text, double size);
double FontEmbedInfoGetTextAdvanceForMappedText(SFontEmbedInfo* info, const unsigned char* codes, long length,
                                                double size);
CosObj FontEmbedInfoGetFontResource(const SFontEmbedInfo* info);
bool FontEmbedInfoIsMultibyte(const SFontEmbedInfo* info);
bool FontEmbedInfoIsForFontName(const SFontEmbedInfo* info, const char* name);
// Embeds (the used glyphs of) the font now; false for a deferred, fontless
// or already finalised record.
bool FontEmbedInfoFinaliseFont(SFontEmbedInfo* info);
// Finalises (unless doNotFinalise or deferred), releases and frees the
// record. Never raises: an embedding that fails is reported as a warning.
void DestroyFontEmbedInfo(SFontEmbedInfo* info, bool doNotFinalise);
struct FontEmbedInfoDeleter {
  void operator()(SFontEmbedInfo* i) const { DestroyFontEmbedInfo(i, false); }
};
using FontEmbedInfoPtr = std::unique_ptr<SFontEmbedInfo, FontEmbedInfoDeleter>;

// Text is never reordered in place: always false / nothing. Right-to-left
// lines are laid out as their codes are mapped (FontEmbedInfoMapText).
enum ERTLMode : int { kRTLModeNone = 0 };
bool RTLShufflingNeeded(const char* text);
void RTLShuffle(const char* text, char* out, ERTLMode mode);
