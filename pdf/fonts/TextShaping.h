// Text as a font sets it: the composed form of a text (a letter typed with
// a combining accent becomes the accented letter the fonts hold), and one
// line laid out for a font in its visual order with its joined forms, so
// that right-to-left scripts (Hebrew, Arabic) read as typed. The bidi
// levels and the composed form come from ICU, the shaping from HarfBuzz.
#pragma once

#include <string>
#include <vector>

struct hb_font_t;

// The text in Unicode's composed form (NFC); the text unchanged when it is
// not valid UTF-8 or ICU fails.
std::string TextComposed(const char* text);

// True when the text holds a character written right to left.
bool TextHasRightToLeft(const char* text);
// The English name of the script of the first right-to-left character
// ("Hebrew", "Arabic"); empty when there is none.
std::string TextRightToLeftScriptName(const char* text);

// One glyph of a laid-out line: its glyph number and the characters it
// stands for (UTF-16), in the order they are drawn: a right-to-left
// ligature (lam-alef) lists its letters right to left like the glyphs of its
// line, so that a reader that turns right-to-left runs around, as text
// extraction does, reads them as typed. A character group set with more
// than one glyph gives its characters to the first glyph drawn and none to
// the others.
struct SShapedGlyph {
  unsigned glyph = 0;
  std::u16string text;
};

// Lays the line out in the font: the paragraph's direction from its first
// strong character, its runs in visual order, each shaped in its own
// direction with the whole line as context (so letters join across runs).
// Glyphs are listed left to right. Invisible format characters (joiners,
// direction marks) set no glyph. False when the font has no glyph for a
// character (out then holds what was laid out) or the text is not UTF-8.
bool TextShapeLine(hb_font_t* font, const char* text, std::vector<SShapedGlyph>* out);

// Every glyph (with the characters it stands for) that laying out a text of
// the given characters in any order can set: each character alone in a
// right-to-left run (mirrored brackets), and each right-to-left letter that
// joins its neighbours joined on either side and in each pair with another
// (ligatures such as lam-alef).
std::vector<SShapedGlyph> TextShapedFormsOfCharacters(hb_font_t* font, const char* characters);
