// Platform fonts: whether a host system font is present on the machine as a
// font that can be embedded, a descriptor of it, whether a text can be
// shown in it and its glyph numbers, and debug texts for the font report.
// The platform's fonts are those fontconfig knows, read with HarfBuzz.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "host/api/HostTypes.h"

struct hb_font_t;

// A platform font descriptor: the host's font reference (0 when the font was
// found by PostScript name) and the font (owned).
struct SPlatFontDesc {
  ASUns32 fontRef = 0;
  hb_font_t* font = nullptr;
};

// Font control flags (bits: 1 match by PostScript name, 2 use the embedded
// font's glyph information, 0x10 accept an unlisted font found by exact
// PostScript name, 0x20 the answer for a font found by neither way, 0x2000
// Japanese mode, 0x10000 no code-range test).
ASInt32 PlatFontGetControlFlags();
// Stores a value of the "FontFlags" preference (-1: the default 5); returns
// the previous stored value. With any of the bits 0x1F00 set only the low byte counts.
ASInt32 PlatFontSetControlFlagHints(ASInt32 value);

// 1 when the system font could be embedded from a font of the machine.
int PDSysFontCouldBeEmbeddableOnPlatform(PDSysFont font);

// A descriptor for the system font; null with the error text in error
// (cut to size - 1, terminated) when there is none. The caller owns it.
SPlatFontDesc* NewPlatFontDescFromSysFont(PDSysFont font, char* error, size_t size);
void DestroyPlatFontDesc(SPlatFontDesc* desc);
struct PlatFontDescDeleter {
  void operator()(SPlatFontDesc* d) const { DestroyPlatFontDesc(d); }
};
using PlatFontDescPtr = std::unique_ptr<SPlatFontDesc, PlatFontDescDeleter>;

// 1 when the font has a glyph for every character of the UTF-8 text; else
// 0 with the first unit lacking one and the number of such characters (each
// out optional; count -1 without a descriptor or font).
int PlatFontCanDisplayUtf8String(const SPlatFontDesc* desc, const char* text, ASUns16* firstMissing,
                                 ASInt32* missingCount);
// Writes the glyph of each character into glyphs (capacity units): 1 with
// the count when all were found and fitted; else 0. Without a font, 0 and
// *noFont 1. A character outside the Basic Multilingual Plane (two UTF-16
// units) gives one glyph.
int PlatfontGetGlyphIndexes(const SPlatFontDesc* desc, const char* text, ASUns16* glyphs, ASInt32 capacity,
                            ASInt32* noFont, ASInt32* count);

// The PostScript names of the machine's fonts that have a glyph for every
// one of the code points, sorted by byte order (fontconfig's coverage of
// each font).
std::vector<std::string> PlatFontNamesHavingCharacters(const std::vector<ASUns32>& codePoints);

// The four debug texts of a system font (each buffer of size bytes).
void ZvCtlPlatformGetDebugInfo(PDSysFont font, PDSysFontPlatData data, const PDSysFontAttrs* attrs, char* text1,
                               char* text2, char* text3, char* text4, size_t size);

// The PostScript names of the machine's fonts, sorted by byte order, ended
// by a null entry; built on first use and kept for the process.
const char* const* MacFontList();
