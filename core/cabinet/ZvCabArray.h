// Cabinet arrays: the numeric keys of a cabinet used as the indexes of an
// array (index n is the key "%d" of n).
//
// Entries under named keys may stand beside the items and are ignored by
// most operations. Lists are read by walking their items in key order
// (ZvCabStoredInput.h); this header changes them. A normal array has the keys 0 to count-1 without gaps;
// operations that may leave gaps say so, and ZvCabArrayNormalize closes them.
// Reading an array from 0 upwards and building one by appending are linear
// (the store's lookup cache and append fast path); inserting, deleting and
// moving exchange values between neighbouring entries, never re-key the tail.
// Missing indexes give null, false or -1; structural operations on missing
// indexes do nothing.
#pragma once

#include "core/cabinet/ZvCab.h"

// ---- Writes at an index (lists are read through ZvCabStoredInput.h, which
// walks the items that exist; reads by index are in ZvCabArrayIndex.h, the
// store's own)

// Stores (adopts) a sub-cabinet at index n, replacing.
void ZvCabArrayPutCab(SZvCab* arr, ASInt32 n, SZvCab* sub);
// Stores a named pointer at index n, replacing.
void ZvCabArrayPutPointerNamedType(SZvCab* arr, ASInt32 n, const char* typeName, void* pointer,
                                   ZvCabDestroyProc destroyProc);
// Exchanges the values at a and b; false when either is missing.
ASBool ZvCabArraySwap(SZvCab* arr, ASInt32 a, ASInt32 b);

// ---- Structure changes

// Stores the sub-cabinet at index n (negative counts as 0); the items from n
// up to the first gap move up by one.
void ZvCabArrayInsertCab(SZvCab* arr, ASInt32 n, SZvCab* sub);
// The same for a copied string.
void ZvCabArrayInsertStringCopy(SZvCab* arr, ASInt32 n, const char* text);
// Destroys the value at n; the items behind n up to the first gap move down by one.
void ZvCabArrayDelete(SZvCab* arr, ASInt32 n);
// Removes index n and leaves a gap.
void ZvCabArrayDeleteNoNormalize(SZvCab* arr, ASInt32 n);
// Removes the indexes b down to a (nothing when b is below a).
void ZvCabArrayDeleteRangeNoNormalize(SZvCab* arr, ASInt32 a, ASInt32 b);
// Renumbers the items 0 to count-1 in order and sets the anonymous-key
// counter to the count (nothing changes when already normal); answers arr.
SZvCab* ZvCabArrayNormalize(SZvCab* arr);
// Normalises and reverses the order of the items; answers arr.
SZvCab* ZvCabArrayReverse(SZvCab* arr);
// Normalises, then moves the item at from to index to (negative counts as 0;
// past the end means to the end); the items in between shift by one.
void ZvCabArrayMove(SZvCab* arr, ASInt32 from, ASInt32 to);
// A new cabinet (the caller owns it) with copies of the items a to b
// renumbered from 0; entries whose keys are not all digits are kept only with
// keepNamed.
ZvCabPtr ZvCabArrayDupSlice(SZvCab* arr, ASInt32 a, ASInt32 b, ASBool keepNamed);
// Appends copies of every entry of the source whose key begins with a digit
// to the target under new anonymous keys (free numbers below the highest key
// first), in order; the source is unchanged. Answers target.
SZvCab* ZvCabArrayAppendArray(SZvCab* source, SZvCab* target);
// Sorts the sub-cabinets by the string field in smart-digit order (item2
// before item10; equal texts keep their order) into a new cabinet, which it
// answers. The other items (values of other types, sub-cabinets without the
// field) follow in their order under the next numbers; named keys keep their
// keys. The given cabinet is destroyed (it must be free-standing).
SZvCab* ZvCabArraySortSmartDigitsCompare(SZvCab* arr, const char* field);
// Sorts the sub-cabinets in place with the system's quick sort; the
// comparator receives pointers to two SZvCab pointers. Equal items end in no
// defined order. Answers arr.
using ZvCabArrayCompareProc = int (*)(const void* a, const void* b);
SZvCab* SortZvCabArrayUsingQSort(SZvCab* arr, ZvCabArrayCompareProc compare);
