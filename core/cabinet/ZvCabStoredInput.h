// Cabinets read from stored input: settings files, imported sequences and
// the command histories inside documents others send. Their numbered keys
// and key paths are whatever the file says, so an array holding two items
// may have 999999999 as its highest key: walks go over the keys that exist,
// no table is sized by the highest key, and a caller that cannot use an
// index above its limit refuses the parameter as damaged, naming the key.
#pragma once

#include <string>
#include <vector>

#include "core/cabinet/ZvCab.h"

// The numeric keys present, ascending (empty for a null or dead cabinet).
std::vector<ASInt32> ZvCabArrayKeys(SZvCab* arr);

// The key path "prefix:N" of the highest index when it is above limit, empty
// when every index is within it (or arr is null or has no numeric key).
std::string ZvCabArrayKeyAbove(SZvCab* arr, ASInt32 limit, const char* prefix);

// True when every part of the key path in front of a colon fits
// kZvCabMaxPathPart; reports nothing. Readers of stored forms check keys
// with it first, so that a damaged file gives one report of its own instead
// of the store's report for each entry.
ASBool ZvCabKeyPathFits(const char* key);
