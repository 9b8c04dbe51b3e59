// The numbered keys of a list, and cabinets read from stored input.
//
// Every walk over the numbered keys of a list (an array, the records of a
// command list, the fields of a record) goes through these functions: they
// go over the keys that exist, in key order, and count them, so a list
// holding two items under 0 and 999999999 costs two steps. The highest key is
// never a count or a loop end (scripts/lint.sh refuses ZvCabArrayMaxKey and
// ZvCabArrayMinKey outside core/cabinet).
//
// Stored lists (settings files, imported sequences, the command histories
// inside documents others send) hold whatever the file says: no table is
// sized by the highest key, a caller that cannot use an index above its limit
// refuses the parameter as damaged naming the key, and so does it for a key
// that looks like an index but is none ("1000000000", "-1", "1e300", "12a",
// " 1"): the store keeps such a key as a named key, which no walk over the
// indexes would ever see.
#pragma once

#include <string>
#include <vector>

#include "core/cabinet/ZvCab.h"

// ---- Walking and counting

// The numeric keys present, ascending (empty for a null or dead cabinet).
std::vector<ASInt32> ZvCabArrayKeys(SZvCab* arr);
// How many numeric keys the cabinet holds (0 for a null or dead cabinet).
ASInt32 ZvCabArrayCount(SZvCab* arr);
// The key of the last item (the highest numeric key), -1 when there is none:
// to read, replace or remove that item, never as a count or a loop end.
ASInt32 ZvCabArrayLastKey(SZvCab* arr);
// The index an appended item takes: one past the last key (0 for an empty
// or null cabinet). When the last key is already the highest index a key can
// hold (999999999), the items are first renumbered 0, 1, 2, ...
// (ZvCabArrayNormalize), so that the appended key stays an index.
ASInt32 ZvCabArrayAppendIndex(SZvCab* arr);

// ---- Damaged keys of stored lists

// True when the key looks like an index but is none: after blanks and a
// sign it starts with a digit, yet it is not one to nine digits and nothing
// else ("1000000000", "-1", "+1", "1e300", "12a", "0x10", " 1", "1 "). Such a
// key is a named key of the store; "007" is the index 7 and a word stays a
// named key.
ASBool ZvCabKeyIsDamagedIndex(const char* key);

// The key path "prefix:KEY" of the first key of arr that looks like an index
// but is none, empty when there is none (or arr is null).
std::string ZvCabArrayDamagedKey(SZvCab* arr, const char* prefix);

// The key path "prefix:KEY" that a caller refuses the list for: the first key
// that looks like an index but is none, else the highest index when it is
// above limit; empty when the list is sound (or arr is null).
std::string ZvCabArrayKeyAbove(SZvCab* arr, ASInt32 limit, const char* prefix);

// True when every part of the key path in front of a colon fits
// kZvCabMaxPathPart; reports nothing. Readers of stored forms check keys
// with it first, so that a damaged file gives one report of its own instead
// of the store's report for each entry.
ASBool ZvCabKeyPathFits(const char* key);
