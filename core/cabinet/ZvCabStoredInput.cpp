// Walks and checks for cabinets read from stored input (see
// ZvCabStoredInput.h).
#include "core/cabinet/ZvCabStoredInput.h"

#include <cstring>

#include "core/cabinet/ZvCabArray.h"
#include "core/cabinet/ZvCabInternal.h"

std::vector<ASInt32> ZvCabArrayKeys(SZvCab* arr) {
  std::vector<ASInt32> keys;
  if (!ZvCabIsLive(arr)) return keys;
  // Numeric entries come first in the list, ascending.
  for (SZvCabEntry* e = ZvCabFirstOrNextNumericEntry(arr, nullptr); e; e = ZvCabFirstOrNextNumericEntry(arr, e))
    keys.push_back(e->numericKey);
  return keys;
}

std::string ZvCabArrayKeyAbove(SZvCab* arr, ASInt32 limit, const char* prefix) {
  const ASInt32 highest = ZvCabArrayMaxKey(arr);
  if (highest <= limit) return {};
  return std::string(prefix != nullptr ? prefix : "") + ":" + std::to_string(highest);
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
