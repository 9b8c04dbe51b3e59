// Persistent cabinets: reading named sub-cabinets and editing them through
// shared open writes.
//
// An open write is a copy of the stored sub-cabinet, shared by every caller
// that starts a write on the same key and counted in its maintenance
// sub-cabinet ("Velm_GlobalCabMaint", marked "VELMNoExport" so that it never
// reaches the file). While registered it belongs to the persist; once
// withdrawn (a discard while others hold it, or a reload of a changed file)
// it belongs to its holders, and the last one to end it frees it.
//
// In sync mode the file's lock is held while any write is registered: the
// first start takes it before reading the file again, so the write begins
// from the newest content and no other process commits until the last write
// ended (and committed). Every key stored is remembered until the commit, which
// puts it into the content of other processes written meanwhile.
#include "core/persist/ZvCabPersist.h"

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "core/messages/MessageOutput.h"
#include "core/messages/MessageTable.h"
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
  if (ZvCabGetCab(writeCab, kMaintenanceKey) == nullptr)
    PutCabOrDestroy(writeCab, kMaintenanceKey, NewMaintenanceCab());
  const ASInt32 count = ZvCabGetInt(writeCab, kUseCountKey, 0) + delta;
  ZvCabPutInt(writeCab, kUseCountKey, count);
  return count;
}

// Gives back the lock that the open writes held once none is registered.
void ReleaseWritesLockWhenIdle(SZvCabPersist* persist) {
  if (persist->writesHoldLock && persist->writes.empty()) {
    persist->writesHoldLock = false;
    ZvCabPersistUnlock(persist);
  }
}

void RememberChangedKey(SZvCabPersist* persist, const std::string& key) {
  auto& keys = persist->changedKeys;
  if (std::find(keys.begin(), keys.end(), key) == keys.end()) keys.push_back(key);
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
    // Locked first (sync mode), so that the file read now stays the newest
    // until this write has been committed. A lock that cannot be had leaves
    // the write to the commit's merge by key.
    if (persist->syncMode && !persist->writesHoldLock && !persist->folder.empty())
      persist->writesHoldLock = ZvCabPersistLock(persist);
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

bool ZvCabPersistEndStoreCabWrite(SZvCabPersist* persist, const char* key, SZvCab* writeCab) {
  if (writeCab == nullptr) return true;
  const std::string name = key ? key : "";
  const ASInt32 count = AddToUseCount(writeCab, -1);
  bool committed = true;
  if (RegisteredWrite(persist, name.c_str()) == writeCab) {
    // The copy keeps the maintenance sub-cabinet; the XML form leaves it out.
    PutCabOrDestroy(persist->root, name.c_str(), ZvCabDup(writeCab));
    RememberChangedKey(persist, name);
    if (persist->syncMode && !persist->writesHoldLock) persist->unlockedChange = true;
    committed = ZvCabPersistCommitOrReport(persist, true);
    if (count < 1) {
      persist->writes.erase(name);
      ZvCabDestroy(writeCab);
    }
  } else if (count < 1) {
    ZvCabDestroy(writeCab);
  }
  ReleaseWritesLockWhenIdle(persist);
  return committed;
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
  ReleaseWritesLockWhenIdle(persist);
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

bool ZvCabPersistReplaceCab(SZvCabPersist* persist, const char* key, SZvCab* cab, bool commitNow) {
  SZvCab* writeCab = ZvCabPersistStartCabWrite(persist, key);
  ZvCabPersistMakeWritableEmpty(writeCab);
  if (cab) ZvCabCopy(cab, writeCab);
  bool ok = ZvCabPersistEndStoreCabWrite(persist, key, writeCab);
  // Not again after an automatic commit that failed (shown once).
  if (commitNow && ok) ok = ZvCabPersistCommitOrReport(persist, false);
  return ok;
}

bool ZvCabPersistRestoreFromCab(SZvCabPersist* persist, SZvCab* cab) {
  SZvCab* copy = cab ? ZvCabDup(cab) : ZvCabNewInner();
  ZvCabDestroy(persist->root);
  persist->root = copy;
  persist->loaded = true;
  persist->damagedInRun = false;
  // The whole content is the user's choice: nothing of the file is merged in.
  persist->rootReplaced = true;
  return ZvCabPersistCommitOrReport(persist, false);
}

bool ZvCabPersistCommitOrReport(SZvCabPersist* persist, bool onlyWhenAutomatic) {
  if (ZvCabPersistCommit(persist, onlyWhenAutomatic)) return true;
  // Every refused commit is shown, a store that could not be loaded again
  // too: its callers (the Remember dialog, panels, page sizes) rely on it.
  if (persist != nullptr && !persist->mainFile.empty()) {
    const std::string why = persist->lastError.empty() ? SafeFileErrorText(EIO) : persist->lastError;
    ErrMessageUTF8(FormatSystemMessage("zvcab.persist.notsaved", {persist->mainFile, why}).c_str());
  }
  return false;
}

bool ZvCabPersistSaveACopy(SZvCabPersist* persist, SZvCab* cab, const char* path, bool report) {
  if (persist == nullptr || !persist->loaded) return false;
  if (path == nullptr) return false;
  const SZvFileName fileName{path};
  return WriteZvCabToXMLPZvFileName(cab ? cab : persist->root, &fileName, kZvfopenDefault, report);
}

ZvCabPtr ReadZvCabFromXMLDirectorySearch(const char* name, const char* key) {
  ZvCabPersistPtr persist(NewZvCabPersist(name));
  if (ZvCabPersistSetWriteableDirectory(persist.get()))
    if (SZvCab* cab = ZvCabPersistGetCabRead(persist.get(), key)) return ZvCabPtr(cab);
  if (ZvCabPersistSetInstallDirectory(persist.get())) return ZvCabPtr(ZvCabPersistGetCabRead(persist.get(), key));
  return nullptr;
}
