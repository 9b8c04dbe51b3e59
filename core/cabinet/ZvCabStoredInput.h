// The numbered keys of a list, and cabinets read from stored input.
//
// Every walk over the numbered keys of a list (an array, the records of a
// command list, the fields of a record) goes through these functions: they
// go over the items that exist, in key order, and count them, so a list
// holding two items under 1 and 999999999 costs two steps and a list that
// starts at 1 or has gaps is read whole. Outside core/cabinet this is the only
// way to read a list: no header offered there reads an item by its index
// (ZvCabArrayIndex.h is the store's own and the tests'), so a count from 0 that
// stops at the first missing key cannot be written. A single item is reached
// by its place in the walk (a row of a list built from it), as the last one,
// or under a key the walk gave or that pairs two lists.
//
// Stored lists (settings files, imported sequences, the command histories
// inside documents others send) hold whatever the file says: no table is
// sized by the highest key, a caller that cannot use an index above its limit
// refuses the parameter as damaged naming the key, and so does it for a key
// that looks like an index but is none ("007", "1000000000", "-1", "1e300",
// "12a", " 1", a digit of another script): the store keeps such a key as it
// is, and the stored form keeps it too.
#pragma once

#include <string>
#include <vector>

#include "core/cabinet/ZvCab.h"

// ---- Walking and counting

// One item of a list as the walk hands it out: its index and its value (lent).
struct SZvCabArrayCab {
  ASInt32 index;
  SZvCab* cab;
};
struct SZvCabArrayString {
  ASInt32 index;
  const char* text;
};
struct SZvCabArrayAtom {
  ASInt32 index;
  ASAtom atom;
};
struct SZvCabArrayPointer {
  ASInt32 index;
  void* pointer;
};

// The sub-cabinet items in key order (numbered entries holding another type
// are left out); empty for a null or dead cabinet. Every numbered entry is an
// item: two keys naming one index ("7" and "007", which the XML reader
// refuses and ZvCabArrayDamagedKey names) are both handed out, never one twice.
std::vector<SZvCabArrayCab> ZvCabArrayCabs(SZvCab* arr);
// The string items and the atom items in key order, the same way.
std::vector<SZvCabArrayString> ZvCabArrayStrings(SZvCab* arr);
std::vector<SZvCabArrayAtom> ZvCabArrayAtoms(SZvCab* arr);
// The named pointers of that type name in key order, the same way.
std::vector<SZvCabArrayPointer> ZvCabArrayPointers(SZvCab* arr, const char* typeName);
// The item at a place of the walk: 0 is the first item whatever its key, 1 the
// next, and so on; null past the end or when that item holds another type.
SZvCab* ZvCabArrayCabAtPlace(SZvCab* arr, ASInt32 place);
const char* ZvCabArrayStringAtPlace(SZvCab* arr, ASInt32 place);
// The item under the last key; null when there is none or it holds another type.
SZvCab* ZvCabArrayLastCab(SZvCab* arr);
// The item under one key: a key the walk handed out, or the key that pairs an
// item with one of another list (a piece's page list and its commands); null
// when missing or of another type. Never a count from 0, which would end at
// the first gap (scripts/lint.sh refuses a loop counter passed to it).
SZvCab* ZvCabArrayCabUnderKey(SZvCab* arr, ASInt32 key);
const char* ZvCabArrayStringUnderKey(SZvCab* arr, ASInt32 key);

// The numeric keys present, ascending, one per item (empty for a null or dead
// cabinet): the keys to write to (replace, swap, remove), never to read by.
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

// True when the key looks like an index but is none (ZvCabKeyForm.h): it is
// not the one text of an index (one to nine digits, no leading zero), yet it
// begins like a number: after white space, line breaks, invisible characters
// and signs of any width, a digit of any script ("007", "1000000000", "-1",
// "+1", "1e300", "12a", " 1", "\n1", "1 ", Arabic-Indic or full-width digits).
// A word stays a named key.
ASBool ZvCabKeyIsDamagedIndex(const char* key);

// The key path "prefix:KEY" (the key alone without a prefix) of the first key
// of arr that spoils it as a list, empty when there is none (or arr is null):
// a numbered entry whose key is not the one text of its index ("007", alone
// or beside "7"), else a named key that looks like an index but is none. A
// read by index would never reach such an entry, so every reader of a
// numbered list refuses the list naming it, and the stored form keeps it as
// it was. The key is named as the stored form writes it: a character that
// shows nothing (a line break, a tab, a zero-width space) as "&#10;".
std::string ZvCabArrayDamagedKey(SZvCab* arr, const char* prefix);

// The key path "prefix:KEY" that a caller refuses the list for: the key that
// ZvCabArrayDamagedKey names, else the highest index when it is above limit;
// empty when the list is sound (or arr is null).
std::string ZvCabArrayKeyAbove(SZvCab* arr, ASInt32 limit, const char* prefix);

// True when every part of the key path in front of a colon fits
// kZvCabMaxPathPart and the path has at most kZvCabMaxPathParts parts;
// reports nothing. Readers of stored forms check keys
// with it first, so that a damaged file gives one report of its own instead
// of the store's report for each entry.
ASBool ZvCabKeyPathFits(const char* key);
