// Walks over the numbered keys of a list and checks for cabinets read from
// stored input (see ZvCabStoredInput.h).
#include "core/cabinet/ZvCabStoredInput.h"

#include <cstring>

#include "core/cabinet/ZvCabArray.h"
#include "core/cabinet/ZvCabInternal.h"
#include "host/api/HostCalls.h"

namespace {

// The highest index a key can hold: nine digits.
constexpr ASInt32 kHighestIndex = 999999999;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string KeyPath(const char* prefix, const std::string& key) {
  return std::string(prefix != nullptr ? prefix : "") + ":" + key;
}

}  // namespace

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
  if (ZvCabArrayMaxKey(arr) >= kHighestIndex) ZvCabArrayNormalize(arr);
  return ZvCabArrayMaxKey(arr) + 1;
}

ASBool ZvCabKeyIsDamagedIndex(const char* key) {
  if (key == nullptr || ZvCabGetNumericKeyFromString(key) >= 0) return false;
  const char* s = key;
  while (*s == ' ' || *s == '\t') ++s;
  if (*s == '+' || *s == '-') ++s;
  return IsDigit(*s);
}

std::string ZvCabArrayDamagedKey(SZvCab* arr, const char* prefix) {
  if (!ZvCabIsLive(arr)) return {};
  for (SZvCabEntry* e = ZvCabFirstOrNextNonNumericEntry(arr, nullptr); e; e = ZvCabFirstOrNextNonNumericEntry(arr, e)) {
    const char* key = ASAtomGetString(e->key);
    if (ZvCabKeyIsDamagedIndex(key)) return KeyPath(prefix, key);
  }
  return {};
}

std::string ZvCabArrayKeyAbove(SZvCab* arr, ASInt32 limit, const char* prefix) {
  std::string damaged = ZvCabArrayDamagedKey(arr, prefix);
  if (!damaged.empty()) return damaged;
  const ASInt32 highest = ZvCabArrayMaxKey(arr);
  if (highest <= limit) return {};
  return KeyPath(prefix, std::to_string(highest));
}

ASBool ZvCabKeyPathFits(const char* key) {
  for (const char* part = key; part != nullptr;) {
    const char* colon = std::strchr(part, ':');
    if (colon == nullptr) return true;
    if (static_cast<ASSize_t>(colon - part) > kZvCabMaxPathPart) return false;
    part = colon + 1;
  }
  return true;
}
