// Persistent cabinets: reading named sub-cabinets and editing them through
// shared open writes.
//
// An open write is a copy of the stored sub-cabinet, shared by every caller
// that starts a write on the same key and counted in its maintenance
// sub-cabinet ("Velm_GlobalCabMaint", marked "VELMNoExport" so that it never
// reaches the file). While registered it belongs to the persist; once
// withdrawn (a discard while others hold it, or a reload of a changed file)
// it belongs to its holders, and the last one to end it frees it.
#include "core/persist/ZvCabPersist.h"

#include <string>
#include <vector>

#include "core/xml/ZvCabXML.h"
#include "host/api/HostCalls.h"

namespace {

constexpr char kMaintenanceKey[] = "Velm_GlobalCabMaint";
constexpr char kUseCountKey[] = "Velm_GlobalCabMaint:UseCount";

// Stores sub under key; a put the store refuses leaves sub with us, so free it.
void PutCabOrDestroy(SZvCab* cab, const char* key, SZvCab* sub) {
  ZvCabPutCab(cab, key, sub);
  if (sub->owner == nullptr) ZvCabDestroy(sub);
}

SZvCab* NewMaintenanceCab() {
  SZvCab* maintenance = ZvCabNewInner();
  ZvCabPutInt(maintenance, "UseCount", 0);
  ZvCabPutBool(maintenance, "VELMNoExport", 1);
  return maintenance;
}

// Changes the use count by delta and answers the new count.
ASInt32 AddToUseCount(SZvCab* writeCab, ASInt32 delta) {
  if (ZvCabGetCab(writeCab, kMaintenanceKey) == nullptr) PutCabOrDestroy(writeCab, kMaintenanceKey, NewMaintenanceCab());
  const ASInt32 count = ZvCabGetInt(writeCab, kUseCountKey, 0) + delta;
  ZvCabPutInt(writeCab, kUseCountKey, count);
  return count;
}

// The registered write of the key, or null.
SZvCab* RegisteredWrite(SZvCabPersist* persist, const char* key) {
  const auto it = persist->writes.find(key ? key : "");
  return it == persist->writes.end() ? nullptr : it->second;
}

}  // namespace

SZvCab* ZvCabPersistGetCabRead(SZvCabPersist* persist, const char* key) {
  if (persist == nullptr) return nullptr;
  ZvCabPersistUpdateIfOutOfDate(persist);
  if (!persist->loaded) return nullptr;
  SZvCab* stored = ZvCabGetCab(persist->root, key);
  return stored ? ZvCabDup(stored) : nullptr;
}

bool ZvCabPersistExists(SZvCabPersist* persist, const char* key) {
  return persist && persist->loaded && ZvCabGetType(persist->root, key) == zvCabTypeCab;
}

SZvCab* ZvCabPersistStartCabWrite(SZvCabPersist* persist, const char* key) {
  const std::string name = key ? key : "";
  SZvCab* writeCab = RegisteredWrite(persist, name.c_str());
  if (writeCab == nullptr) {
    ZvCabPersistUpdateIfOutOfDate(persist);
    SZvCab* stored = ZvCabGetCab(persist->root, name.c_str());
    writeCab = stored ? ZvCabDup(stored) : ZvCabNewInner();
    ZvCabRemove(writeCab, kMaintenanceKey);
    PutCabOrDestroy(writeCab, kMaintenanceKey, NewMaintenanceCab());
    persist->writes[name] = writeCab;
  }
  AddToUseCount(writeCab, 1);
  return writeCab;
}

void ZvCabPersistEndStoreCabWrite(SZvCabPersist* persist, const char* key, SZvCab* writeCab) {
  if (writeCab == nullptr) return;
  const std::string name = key ? key : "";
  const ASInt32 count = AddToUseCount(writeCab, -1);
  if (RegisteredWrite(persist, name.c_str()) == writeCab) {
    // The copy keeps the maintenance sub-cabinet; the XML form leaves it out.
    PutCabOrDestroy(persist->root, name.c_str(), ZvCabDup(writeCab));
    ZvCabPersistCommit(persist, true);
    if (count < 1) {
      persist->writes.erase(name);
      ZvCabDestroy(writeCab);
    }
  } else if (count < 1) {
    ZvCabDestroy(writeCab);
  }
}

void ZvCabPersistEndDiscardCabWrite(SZvCabPersist* persist, const char* key, SZvCab* writeCab) {
  if (writeCab == nullptr) return;
  const std::string name = key ? key : "";
  const ASInt32 count = AddToUseCount(writeCab, -1);
  if (RegisteredWrite(persist, name.c_str()) == writeCab) {
    persist->writes.erase(name);
    // Still used by others: withdrawn, their cabinet now; the next start on
    // the key opens a fresh write from the stored content.
    if (count < 1) ZvCabDestroy(writeCab);
  } else if (count < 1) {
    ZvCabDestroy(writeCab);
  }
}

void ZvCabPersistMakeWritableEmpty(SZvCab* writeCab) {
  if (writeCab == nullptr) return;
  std::vector<std::string> keys;
  for (SZvCabEntry* entry = writeCab->first; entry; entry = entry->next) {
    const char* key = ASAtomGetString(entry->key);
    if (key && std::string(key) != kMaintenanceKey) keys.emplace_back(key);
  }
  for (const std::string& key : keys) ZvCabRemove(writeCab, key.c_str());
}

void ZvCabPersistReplaceCab(SZvCabPersist* persist, const char* key, SZvCab* cab, bool commitNow) {
  SZvCab* writeCab = ZvCabPersistStartCabWrite(persist, key);
  ZvCabPersistMakeWritableEmpty(writeCab);
  if (cab) ZvCabCopy(cab, writeCab);
  ZvCabPersistEndStoreCabWrite(persist, key, writeCab);
  if (commitNow) ZvCabPersistCommit(persist, false);
}

bool ZvCabPersistRestoreFromCab(SZvCabPersist* persist, SZvCab* cab) {
  SZvCab* copy = cab ? ZvCabDup(cab) : ZvCabNewInner();
  ZvCabDestroy(persist->root);
  persist->root = copy;
  persist->loaded = true;
  return ZvCabPersistCommit(persist, false);
}

bool ZvCabPersistSaveACopy(SZvCabPersist* persist, SZvCab* cab, const char* path, bool report) {
  if (persist == nullptr || !persist->loaded) return false;
  if (path == nullptr) return false;
  const SZvFileName fileName{path};
  return WriteZvCabToXMLPZvFileName(cab ? cab : persist->root, &fileName, kZvfopenDefault, report);
}

SZvCab* ReadZvCabFromXMLDirectorySearch(const char* name, const char* key) {
  ZvCabPersistPtr persist(NewZvCabPersist(name));
  if (ZvCabPersistSetWriteableDirectory(persist.get()))
    if (SZvCab* cab = ZvCabPersistGetCabRead(persist.get(), key)) return cab;
  if (ZvCabPersistSetInstallDirectory(persist.get())) return ZvCabPersistGetCabRead(persist.get(), key);
  return nullptr;
}
