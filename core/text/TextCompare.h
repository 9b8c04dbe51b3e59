// Comparing texts: byte order, caseless order and the "smart digits" order
// that compares runs of digits by their value (name9 before name10, version
// 2.9 before 2.10).
#pragma once

#include "host/api/ASTypes.h"

// Byte-wise order of two UTF-8 texts: negative, 0 or positive.
int CompareUTF8Strings(const char* a, const char* b);

// Smart-digit order of two UTF-8 texts (bad bytes read as "?"): -1, 0 or 1.
int Utf8SmartDigitsCompare(const char* a, const char* b);

// Smart-digit order of two machine-order UTF-16 texts; lengths in units.
int PlatformUnicodeSmartDigitsCompare(const ASUns16* a, const ASUns16* b, long lengthA, long lengthB);

// Order of two machine-order UTF-16 texts without regard to case (Unicode
// simple case folding); lengths in units. -1, 0 or 1.
int PlatformUnicodeCaselessComparePlatformDependentMethod(const ASUns16* a, const ASUns16* b, long lengthA,
                                                          long lengthB);
