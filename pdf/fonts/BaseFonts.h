// The standard fonts (the fourteen standard PDF fonts and a default Japanese
// font): their names, font dictionaries and string widths from built-in
// metric tables, and the names of the encodings used with them.
#pragma once

#include "host/api/HostTypes.h"

// clang-format off
enum EBaseFontCode : ASInt32 {
  kTimesRoman = 0, kTimesBold, kTimesItalic, kTimesBoldItalic,
  kHelvetica, kHelveticaBold, kHelveticaOblique, kHelveticaBoldOblique,
  kCourier, kCourierBold, kCourierOblique, kCourierBoldOblique,
  kSymbol, kZapfDingbats, kDefaultJapanese,
  kBaseFontCount
};
// clang-format on

// 0 and 1 WinAnsiEncoding, 2 and 3 MacRomanEncoding, 4 UniJIS-UCS2-H.
using EEncodingCode = ASInt32;

// The font's PDF name ("Times-Roman", ...); null for a code out of range.
const char* BaseFontName(ASInt32 code);
// The short stored form ("TR", "HB", ... "Jap"); null for a code out of range.
const char* BaseFontExportName(ASInt32 code);
// The code of an export name; -1 when it is none.
ASInt32 BaseFontCodeFromExportName(const char* name);

// A new indirect font dictionary of the standard font (codes 0 to 14); the
// null object for another code.
CosObj BaseFontDict(CosDoc cosDoc, ASInt32 code);
// The same dictionary with "Encoding" set to /MacRomanEncoding (the fonts of
// preview documents).
CosObj BaseFontDictEncoded(CosDoc cosDoc, ASInt32 code);
// The width (16.16) of a byte text (length -1: up to the terminator) at a
// 16.16 size, from the table of the encoding; saturates at the largest value.
// The default Japanese font gives half the size for each character.
ASFixed BaseFontStringWidth(ASInt32 code, ASFixed size, const char* text, long length, EEncodingCode encoding);
// True when every byte is in 32 to 127.
bool StringIsLowASCII(const char* text, int ignored);
// The PDF encoding name of an encoding code.
const char* EncodingNameFromCode(EEncodingCode code);
// Width of one byte in thousandths (for tests and callers that measure by code).
ASInt32 BaseFontCharWidth(ASInt32 code, unsigned char byte, EEncodingCode encoding);

// One bit per UTF-16 unit, most significant bit first: set when the
// Adobe-Japan1 collection has a glyph for it.
bool AdobeJapan1HasUnit(ASUns16 unit);
