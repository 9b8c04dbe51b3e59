// Saved custom panels in the panels store.
#include "shell/CustomPanelStore.h"

#include "commands/VFPersist.h"
#include "core/cabinet/ZvCabArray.h"
#include "core/cabinet/ZvCabHelpers.h"
#include "core/cabinet/ZvCabValues.h"
#include "core/messages/MessageTable.h"
#include "core/persist/ZvCabPersist.h"
#include "core/text/Utf8Cut.h"
#include "shell/CustomPanelModel.h"
#include "shell/ImpMenus.h"

#include <algorithm>
#include <cstring>

namespace {

// Keeps saved custom panels as named sub-cabinets of one persisted collection. Save, delete,
// rename and duplicate each pass an edit to WritePanels, which frames it with the backup, the open
// write, the commit and the menu refresh. Look-ups read through ReadPanels and copy out what they
// return. Emptying and restoring work on the whole store instead and refresh the menu themselves.
// Stored names are internal ones; the sorted list and the search for a free name translate them to
// captions first.
constexpr const char* kPanelsKey = "Panels:Panels";

// Both pointers are null until SetCustomPanelBackupProcs runs, so callers test each one, and an
// edit then goes ahead without a backup.
SCustomPanelBackupProcs& BackupProcs() {
  static SCustomPanelBackupProcs procs;
  return procs;
}

// Runs an edit of the collection through an open write: backup first,
// store and commit (the store commits automatically and shows a commit that
// failed), then the panels submenu is marked stale. False when the edit
// changed nothing or its commit failed.
template <typename F>
bool WritePanels(F&& edit) {
  // This comes before the write is opened, so the backup is taken ahead of the edit. Its result is
  // ignored: a backup that fails does not stop the edit.
  if (BackupProcs().autobackupOncePerRun) BackupProcs().autobackupOncePerRun();
  SZvCabPersist* store = ZvCabPersistUpdateIfOutOfDate(VFPanelsPersist());
  SZvCab* coll = ZvCabPersistStartCabWrite(store, kPanelsKey);
  const bool changed = edit(coll);
  // The write is ended even when the edit returned false, so that each start has its end.
  const bool committed = ZvCabPersistEndStoreCabWrite(store, kPanelsKey, coll);
  RegeneratePanelsAVMenu(0);
  return changed && committed;
}

ZvCabPtr ReadPanels() {
  return ZvCabPtr(ZvCabPersistGetCabRead(ZvCabPersistUpdateIfOutOfDate(VFPanelsPersist()), kPanelsKey));
}

}  // namespace

void SetCustomPanelBackupProcs(const SCustomPanelBackupProcs& procs) { BackupProcs() = procs; }

void SavePanelGivenQuadLines(const char* name, const char* lines) {
  WritePanels([&](SZvCab* coll) {
    SZvCab* member = ZvCabNewInner();
    ZvCabPutStringCopy(member, "Lines", lines ? lines : "");
    ZvCabCollAddCab(coll, "Name", name, member);
    return true;
  });
}

void DeleteSavedPanel(const char* name) {
  WritePanels([&](SZvCab* coll) {
    // The detached member no longer belongs to the collection; the ZvCabPtr frees it when the edit
    // returns.
    ZvCabPtr removed(ZvCabCollDetachCab(coll, "Name", name));
    ZvCabArrayNormalize(coll);
    return true;
  });
}

bool RenameSavedPanel(const char* oldName, const char* newName) {
  return WritePanels([&](SZvCab* coll) {
    SZvCab* member = ZvCabCollDetachCab(coll, "Name", oldName);
    // Tested before anything is changed, so an unknown old name leaves the collection as it was.
    // Otherwise the same member goes back under the new name with its lines untouched.
    if (!member) return false;
    ZvCabArrayNormalize(coll);
    ZvCabCollAddCab(coll, "Name", newName, member);
    return true;
  });
}

bool DuplicateSavedPanel(const char* name, const char* newName) {
  return WritePanels([&](SZvCab* coll) {
    SZvCab* member = ZvCabCollGetCab(coll, "Name", name, nullptr);
    if (!member) return false;
    // The member found still belongs to the collection, so the second entry needs its own copy.
    ZvCabCollAddCab(coll, "Name", newName, ZvCabDup(member));
    return true;
  });
}

void DeleteAllSavedPanels() {
  if (BackupProcs().internalBackupNow)
    BackupProcs().internalBackupNow(GetSystemMessage("uivf.seq.backup.reason.resetpanels"));
  SZvCabPersist* store = ZvCabPersistUpdateIfOutOfDate(VFPanelsPersist());
  // The key is the outer "Panels", not kPanelsKey, which is why this does not go through
  // WritePanels.
  SZvCab* all = ZvCabPersistStartCabWrite(store, "Panels");
  ZvCabPersistMakeWritableEmpty(all);
  ZvCabPersistEndStoreCabWrite(store, "Panels", all);
  RegeneratePanelsAVMenu(0);
}

std::unique_ptr<std::string> GetSavedPanelLines(const char* name) {
  ZvCabPtr coll = ReadPanels();
  SZvCab* member = coll && name ? ZvCabCollGetCab(coll.get(), "Name", name, nullptr) : nullptr;
  const char* lines = member ? ZvCabGetString(member, "Lines") : nullptr;
  // The text lies inside coll, which is freed on return, hence the copy.
  return lines ? std::make_unique<std::string>(lines) : nullptr;
}

bool DoesSavedPanelExistWithName(const char* name) { return GetSavedPanelLines(name) != nullptr; }

std::vector<std::string> SavedPanelNames() {
  std::vector<std::string> names;
  ZvCabPtr coll = ReadPanels();
  ForEachSubCab(coll.get(), [&](const char*, SZvCab* member) {
    if (const char* name = ZvCabGetString(member, "Name")) names.emplace_back(name);
    return true;
  });
  return names;
}

std::vector<std::string> SavedPanelDisplayNamesSorted() {
  std::vector<std::string> names = SavedPanelNames();
  for (std::string& name : names) name = PanelTranslateInternalToDisplay(name.c_str());
  std::sort(names.begin(), names.end());
  return names;
}

std::string GetUniquePanelNameNotAlreadySaved(const char* base) {
  std::vector<std::string> captions = SavedPanelNames();
  for (std::string& caption : captions) caption = PanelTranslateInternalToDisplay(caption.c_str());
  auto used = [&](const std::string& name) {
    return std::find(captions.begin(), captions.end(), name) != captions.end();
  };
  std::string name = UTF8Cut(base ? base : "", kPanelNameMaxBytes);
  if (!used(name)) return name;
  // Cutting the stem to 169 bytes (199 - 30) leaves room for the blank and the number. With
  // "Tools" and "Tools 2" taken, the answer is "Tools 3".
  const std::string stem = UTF8Cut(base ? base : "", kPanelNameMaxBytes - 30);
  for (int n = 2;; ++n) {
    name = stem + " " + std::to_string(n);
    if (!used(name)) return name;
  }
}

bool CustomControlPanelExists() { return DoesSavedPanelExistWithName(kCustomControlPanelInternalName); }

void DeleteCustomControlPanelDefinition() { DeleteSavedPanel(kCustomControlPanelInternalName); }

// ---- Restoring from a sequences backup

bool RestorePanelsCollectionFromCab(SZvCab* cab) {
  if (cab == nullptr) return false;
  const bool written = ZvCabPersistRestoreFromCab(ZvCabPersistUpdateIfOutOfDate(VFPanelsPersist()), cab);
  RegeneratePanelsAVMenu(0);
  return written;
}
