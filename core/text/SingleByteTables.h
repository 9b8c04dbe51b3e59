// The code tables of the single-byte encodings (byte to Unicode code point).
#pragma once

#include "host/api/ASTypes.h"

// 0xFFFF marks an undefined byte.
extern const ASUns16 kWinAnsiToUnicode[256];
extern const ASUns16 kMacRomanToUnicode[256];
// U+FFFD marks an undefined byte.
extern const ASUns16 kPDFDocToUnicode[256];
