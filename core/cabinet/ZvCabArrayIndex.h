// Reads of one list item by its index, and the lowest and highest index:
// the store's own (core/cabinet) and the tests', which check exact keys.
//
// Product code elsewhere reads a list by walking the items that exist
// (ZvCabStoredInput.h): a count 0, 1, 2 ... through these reads stops at the
// first missing key, so a list that starts at 1 or has a gap would read as
// empty or cut, and a walk up to the highest index could take a billion
// steps. scripts/lint.sh refuses this header outside core/cabinet and tests/.
#pragma once

#include "core/cabinet/ZvCab.h"

// Sub-cabinet at index n (lent); null when missing or not a cabinet.
SZvCab* ZvCabArrayGetCab(SZvCab* arr, ASInt32 n);
// String at index n (lent); null otherwise.
const char* ZvCabArrayGetString(SZvCab* arr, ASInt32 n);
// Named pointer at index n under the type name; null otherwise.
void* ZvCabArrayGetPointerNamedType(SZvCab* arr, ASInt32 n, const char* typeName);
// True when index n exists with any type.
ASBool ZvCabArrayKnown(SZvCab* arr, ASInt32 n);
// Lowest / highest numeric key; -1 when the cabinet has none.
ASInt32 ZvCabArrayMinKey(SZvCab* arr);
ASInt32 ZvCabArrayMaxKey(SZvCab* arr);

// The same reads with n formatted with "%d" (any cabinet).
SZvCab* ZvCabGetCabNumKey(SZvCab* cab, ASInt32 n);
const char* ZvCabGetStringNumKey(SZvCab* cab, ASInt32 n);  // lent; null when missing or not a string
ASBool ZvCabKnownNumKey(SZvCab* cab, ASInt32 n);

// Formats n with a format holding one int conversion into a static key
// buffer, overwritten by the next call; answers it. Any other format (no
// conversion, two, or one of another type) gives "".
const char* ZvCabKeyFromIntFormat(const char* format, ASInt32 n);
