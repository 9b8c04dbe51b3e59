// The commands' persistent stores: see VFPersist.h.
#include "commands/VFPersist.h"

#include <cstring>

bool gVFPersistOemMem = false;

namespace {

SZvCabPersist* MakeStore(const char* name, const char* const* oldNames, const EZvCabPersist_DirectoryClass* classes,
                         bool autoCommit, bool sync) {
  SZvCabPersist* store = NewZvCabPersist(name);
  // Old names first: setting the folder loads the store. The store tries the
  // name registered last first, so the list (newest first) is registered
  // from its end: an upgrade finds the newest older file.
  int count = 0;
  while (oldNames && oldNames[count]) ++count;
  for (int i = count - 1; i >= 0; --i) ZvCabPersistSetOldName(store, oldNames[i], classes[i]);
  ZvCabPersistSetAutoCommitMode(store, autoCommit);
  ZvCabPersistSetSyncMode(store, sync);
  ZvCabPersistSetWriteableDirectory(store);
  return store;
}

// An installation upgraded from an older version starts without the
// classic-interface preference of that version.
void DropClassicAfterUpgrade(SZvCabPersist* store) {
  const char* oldName = ZvCabPersistOldNameUsed(store);
  if (oldName == nullptr || !ZvCabPersistExists(store, "Last:General")) return;
  SZvCab* write = ZvCabPersistStartCabWrite(store, "Last:General");
  ZvCabRemove(write, "Classic");
  // The store commits automatically; a failure is shown there.
  ZvCabPersistEndStoreCabWrite(store, "Last:General", write);
}

}  // namespace

SZvCabPersist* VFMainPersist() {
  static SZvCabPersist* store = nullptr;
  if (store == nullptr) {
    static const char* const kOld[] = {"vfplus4", "vfplus3", "vfplus", nullptr};
    static const EZvCabPersist_DirectoryClass kClasses[] = {
        kZvCabPersistOldNameInFolder, kZvCabPersistOldNameInOldFolder, kZvCabPersistOldNameInOldFolder};
    store = MakeStore("vfplus5", kOld, kClasses, true, false);
    DropClassicAfterUpgrade(store);
  }
  return store;
}

SZvCabPersist* VFMemPersist() {
  static SZvCabPersist* store = nullptr;
  if (store == nullptr) {
    static const char* const kOld[] = {"vfplusmemory4", "vfplusmemory3", "vfplusmemory", nullptr};
    static const EZvCabPersist_DirectoryClass kClasses[] = {
        kZvCabPersistOldNameInFolder, kZvCabPersistOldNameInOldFolder, kZvCabPersistOldNameInOldFolder};
    store = MakeStore("vfplusmemory5", kOld, kClasses, true, true);
  }
  return store;
}

SZvCabPersist* VFOemMemPersist() {
  static bool made = false;
  static SZvCabPersist* store = nullptr;
  if (!made) {
    made = true;
    store = NewZvCabPersist("vfplusmemory.xtra");
    if (!ZvCabPersistSetWriteableDirectory(store) && !ZvCabPersistSetInstallDirectory(store)) {
      DestroyZvCabPersist(store, false);
      store = nullptr;
    }
  }
  return store;
}

SZvCabPersist* VFPanelsPersist() {
  static SZvCabPersist* store = nullptr;
  if (store == nullptr) store = MakeStore("vfpanels5", nullptr, nullptr, true, true);
  return store;
}

SZvCabPersist* SelectVFPersist(const char* key) {
  if (key && std::strlen(key) >= 6 && std::strncmp(key, "Memory", 6) == 0)
    return gVFPersistOemMem ? VFOemMemPersist() : VFMemPersist();
  if (key && std::strncmp(key, "Panels", 6) == 0) return VFPanelsPersist();
  return VFMainPersist();
}
