// Early preferences in the persistent cabinet "general" (see ZvEarlyPrefs.h).
#include "core/platform/ZvEarlyPrefs.h"

#include <memory>

#include "core/cabinet/ZvCab.h"
#include "core/cabinet/ZvCabValues.h"
#include "core/persist/ZvCabPersist.h"

namespace {

constexpr const char* kPersistName = "general";
constexpr const char* kEarlyPrefsKey = "EarlyPrefs";

// The persist "general" in the writable settings folder, freed (without a
// commit) when it goes out of scope.
struct GeneralPersist {
  GeneralPersist() : persist(NewZvCabPersist(kPersistName)) {}
  ~GeneralPersist() { DestroyZvCabPersist(persist, false); }
  GeneralPersist(const GeneralPersist&) = delete;
  GeneralPersist& operator=(const GeneralPersist&) = delete;
  SZvCabPersist* persist;
};

}  // namespace

int ReadEarlyPrefInt32(const char* key, std::int32_t* value) {
  if (key == nullptr || value == nullptr) return 0;
  GeneralPersist general;
  if (!ZvCabPersistSetWriteableDirectory(general.persist)) return 0;
  ZvCabPtr prefs(ZvCabPersistGetCabRead(general.persist, kEarlyPrefsKey));
  if (!prefs || ZvCabGetType(prefs.get(), key) != zvCabTypeInt) return 0;
  *value = ZvCabGetInt(prefs.get(), key, 0);
  return 1;
}

int WriteEarlyPrefInt32(const char* key, std::int32_t value) {
  if (key == nullptr) return 0;
  GeneralPersist general;
  if (!ZvCabPersistSetWriteableDirectory(general.persist)) return 0;
  SZvCab* prefs = ZvCabPersistStartCabWrite(general.persist, kEarlyPrefsKey);
  ZvCabPutInt(prefs, key, value);
  // Ending the write stores it; the commit writes the file now.
  ZvCabPersistEndStoreCabWrite(general.persist, kEarlyPrefsKey, prefs);
  return ZvCabPersistCommit(general.persist, false) ? 1 : 0;
}
