// Walks over the numbered keys of a list and checks for cabinets read from
// stored input (see ZvCabStoredInput.h).
#include "core/cabinet/ZvCabStoredInput.h"

#include <cstring>

#include "core/cabinet/ZvCabArray.h"
#include "core/cabinet/ZvCabArrayIndex.h"
#include "core/cabinet/ZvCabInternal.h"
#include "core/cabinet/ZvCabKeyForm.h"
#include "host/api/HostCalls.h"

namespace {

// The highest index a key can hold: nine digits.
constexpr ASInt32 kHighestIndex = 999999999;

// "prefix:key", or the key alone for a list at the top (no prefix).
std::string KeyPath(const char* prefix, const std::string& key) {
  // An empty prefix counts as none, so key 7 gives "7" rather than ":7".
  return prefix != nullptr && *prefix != '\0' ? std::string(prefix) + ":" + key : key;
}

// Every numbered entry in key order, each visited by fn(entry).
template <typename F>
void ForEachNumbered(SZvCab* arr, F&& fn) {
  // The next entry is looked up from e after fn has returned, so fn may read e or remember it but
  // must not unlink or destroy it.
  if (!ZvCabIsLive(arr)) return;
  for (SZvCabEntry* e = ZvCabFirstOrNextNumericEntry(arr, nullptr); e; e = ZvCabFirstOrNextNumericEntry(arr, e)) fn(e);
}

}  // namespace

std::vector<SZvCabArrayCab> ZvCabArrayCabs(SZvCab* arr) {
  std::vector<SZvCabArrayCab> items;
  ForEachNumbered(arr, [&](SZvCabEntry* e) {
    // The index handed out is the entry's own key, not its position: cabinets under 1 and 5 come
    // back with indexes 1 and 5. A cabinet entry without a cabinet is left out, so callers need no
    // null test.
    if (e->valueType == zvCabTypeCab && e->value.cab != nullptr) items.push_back({e->numericKey, e->value.cab});
  });
  return items;
}

std::vector<SZvCabArrayString> ZvCabArrayStrings(SZvCab* arr) {
  std::vector<SZvCabArrayString> items;
  ForEachNumbered(arr, [&](SZvCabEntry* e) {
    if (e->valueType == zvCabTypeString && e->value.string != nullptr)
      items.push_back({e->numericKey, e->value.string});
  });
  return items;
}

std::vector<SZvCabArrayAtom> ZvCabArrayAtoms(SZvCab* arr) {
  std::vector<SZvCabArrayAtom> items;
  ForEachNumbered(arr, [&](SZvCabEntry* e) {
    if (e->valueType == zvCabTypeAtom) items.push_back({e->numericKey, e->value.atomValue});
  });
  return items;
}

std::vector<SZvCabArrayPointer> ZvCabArrayPointers(SZvCab* arr, const char* typeName) {
  std::vector<SZvCabArrayPointer> items;
  // A type name that is no atom yet cannot match a stored record, and asking first keeps the
  // lookup from adding a new atom.
  if (typeName == nullptr || !ASAtomExistsForString(typeName)) return items;
  const ASAtom type = ASAtomFromString(typeName);
  ForEachNumbered(arr, [&](SZvCabEntry* e) {
    if (e->valueType == zvCabTypeNamedPointer && e->value.namedPointer != nullptr &&
        e->value.namedPointer->typeName == type)
      items.push_back({e->numericKey, e->value.namedPointer->pointer});
  });
  return items;
}

namespace {

// Counts entries of any type, so a place means the same item whatever the caller wants to read.
// With keys 3 and 8 and place 1, entry 3 is tested with 1 and passed over, and entry 8 is tested
// with 0 and returned.
SZvCabEntry* EntryAtPlace(SZvCab* arr, ASInt32 place) {
  if (!ZvCabIsLive(arr) || place < 0) return nullptr;
  for (SZvCabEntry* e = ZvCabFirstOrNextNumericEntry(arr, nullptr); e; e = ZvCabFirstOrNextNumericEntry(arr, e))
    if (place-- == 0) return e;
  return nullptr;
}

SZvCab* CabOf(const SZvCabEntry* e) { return e && e->valueType == zvCabTypeCab ? e->value.cab : nullptr; }

}  // namespace

SZvCab* ZvCabArrayCabAtPlace(SZvCab* arr, ASInt32 place) { return CabOf(EntryAtPlace(arr, place)); }

const char* ZvCabArrayStringAtPlace(SZvCab* arr, ASInt32 place) {
  const SZvCabEntry* e = EntryAtPlace(arr, place);
  return e && e->valueType == zvCabTypeString ? e->value.string : nullptr;
}

// The type is tested after the walk has ended, so a string under the last key gives null and not
// the cabinet before it.
SZvCab* ZvCabArrayLastCab(SZvCab* arr) {
  SZvCabEntry* last = nullptr;
  ForEachNumbered(arr, [&](SZvCabEntry* e) { last = e; });
  return CabOf(last);
}

SZvCab* ZvCabArrayCabUnderKey(SZvCab* arr, ASInt32 key) { return ZvCabArrayGetCab(arr, key); }

const char* ZvCabArrayStringUnderKey(SZvCab* arr, ASInt32 key) { return ZvCabArrayGetString(arr, key); }

// The keys are copied out before the caller acts on them, so the caller can replace or remove
// entries while going through the result.
std::vector<ASInt32> ZvCabArrayKeys(SZvCab* arr) {
  std::vector<ASInt32> keys;
  if (!ZvCabIsLive(arr)) return keys;
  // Numeric entries come first in the list, ascending.
  for (SZvCabEntry* e = ZvCabFirstOrNextNumericEntry(arr, nullptr); e; e = ZvCabFirstOrNextNumericEntry(arr, e))
    keys.push_back(e->numericKey);
  return keys;
}

ASInt32 ZvCabArrayCount(SZvCab* arr) {
  ASInt32 count = 0;
  if (!ZvCabIsLive(arr)) return count;
  for (SZvCabEntry* e = ZvCabFirstOrNextNumericEntry(arr, nullptr); e; e = ZvCabFirstOrNextNumericEntry(arr, e))
    ++count;
  return count;
}

ASInt32 ZvCabArrayLastKey(SZvCab* arr) { return ZvCabArrayMaxKey(arr); }

ASInt32 ZvCabArrayAppendIndex(SZvCab* arr) {
  if (!ZvCabIsLive(arr)) return 0;
  // Renumbering changes the keys of existing items, so keys read before this call may no longer
  // fit. Items under 5 and 999999999 move to 0 and 1, and the answer is then 2. An empty list has
  // a last key of -1 and gives 0.
  if (ZvCabArrayMaxKey(arr) >= kHighestIndex) ZvCabArrayNormalize(arr);
  return ZvCabArrayMaxKey(arr) + 1;
}

ASBool ZvCabKeyIsDamagedIndex(const char* key) {
  // A proper index such as "7" also begins like a number, so it has to be ruled out before the
  // second test; "007" passes this line and is reported.
  if (key == nullptr || ZvCabKeyIsIndexText(key)) return false;
  return ZvCabKeyReadsAsNumber(key);
}

std::string ZvCabArrayDamagedKey(SZvCab* arr, const char* prefix) {
  if (!ZvCabIsLive(arr)) return {};
  // A numbered entry under a text the writer does not write ("007" alone, or
  // beside "7"), then a named one that reads as a number.
  for (SZvCabEntry* e = ZvCabFirstOrNextNumericEntry(arr, nullptr); e; e = ZvCabFirstOrNextNumericEntry(arr, e)) {
    const char* key = ASAtomGetString(e->key);
    if (!ZvCabKeyIsIndexText(key)) return KeyPath(prefix, ZvCabKeyShown(key));
  }
  // This second walk runs when the numbered entries are all sound, so a bad numbered key is named
  // in preference to a bad named one.
  for (SZvCabEntry* e = ZvCabFirstOrNextNonNumericEntry(arr, nullptr); e; e = ZvCabFirstOrNextNonNumericEntry(arr, e)) {
    const char* key = ASAtomGetString(e->key);
    if (ZvCabKeyIsDamagedIndex(key)) return KeyPath(prefix, ZvCabKeyShown(key));
  }
  return {};
}

// The limit itself is allowed: with limit 99 a highest key of 99 gives an empty answer and 100
// gives "prefix:100". Damage is looked for first, so a damaged key is named even when another key
// is above the limit.
std::string ZvCabArrayKeyAbove(SZvCab* arr, ASInt32 limit, const char* prefix) {
  std::string damaged = ZvCabArrayDamagedKey(arr, prefix);
  if (!damaged.empty()) return damaged;
  const ASInt32 highest = ZvCabArrayMaxKey(arr);
  if (highest <= limit) return {};
  return KeyPath(prefix, std::to_string(highest));
}

ASBool ZvCabKeyPathFits(const char* key) {
  ASSize_t parts = 1;
  for (const char* part = key; part != nullptr; ++parts) {
    const char* colon = std::strchr(part, ':');
    if (colon == nullptr) return true;
    // A colon means that one more part follows, so the path is refused when parts has already
    // reached the maximum. If that were 3, "a:b:c" would pass with colons met at 1 and 2, and
    // "a:b:c:d" would fail at its third colon. The text after the last colon is not measured, and
    // a null key passes.
    if (static_cast<ASSize_t>(colon - part) > kZvCabMaxPathPart || parts >= kZvCabMaxPathParts) return false;
    part = colon + 1;
  }
  return true;
}
