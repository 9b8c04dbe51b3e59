// The backup cabinet and the automatic backup: see SequencesBackup.h.
#include "sequences/SequencesBackup.h"

#include <string>

#include "commands/CmdColl.h"
#include "commands/CmdTypes.h"
#include "commands/VFMemory.h"
#include "commands/VFPersist.h"
#include "core/cabinet/ZvCabHelpers.h"
#include "core/messages/MessageTable.h"
#include "core/persist/ZvCabPersist.h"
#include "core/platform/ZvSystemInfo.h"
#include "core/text/Utf8.h"
#include "core/xml/ZvCabXML.h"
#include "engine/ImposePrefs.h"
#include "pdf/pagesizes/PageSizeStore.h"

namespace {

// Host and user names are kept to this many bytes.
constexpr std::size_t kLongestIdentity = 255;

// Hands back a cabinet the caller owns in either case, so the backup never shares a part with a
// live store. A null source becomes an empty cabinet, which keeps the key present in the backup.
SZvCab* CopyOrNew(SZvCab* cab) { return cab ? ZvCabDup(cab) : ZvCabNewInner(); }

// The cut length comes from the UTF-8 helper, because a plain cut at 255 bytes could split a
// multi-byte character and spoil the XML text.
std::string Cut(const std::string& text) {
  return text.substr(0, UTF8CutLength(text.c_str(), text.size(), kLongestIdentity));
}

// A null cabinet counts as the invalid category, so the restore getters below can be called
// without a check of their own.
bool IsBackup(SZvCab* cab) {
  const ECmdItemCategory category = cab ? CmdItemCategoryOf(cab) : kCmdCatInvalid;
  return category == kCmdCatVFBackup || category == kCmdCatBrisantBackup || category == kCmdCatBrisantBackupRelease;
}

}  // namespace

ZvCabPtr NewBackupCabForVFBackup(SZvCab* library, SZvCab* pageSizes, SZvCab* mainSettings, SZvCab* panels,
                                 SZvCab* extraInfo, const char* reason) {
  ZvCabPtr backup(ZvCabNewInner());
  CmdItemSetCategory(backup.get(), kCmdCatVFBackup);

  SZvCab* sequences = nullptr;
  // Two shapes are accepted: a store root that already has "Memory", and a bare category
  // collection, which is wrapped here. Either way "Sequences:Memory" finds the library later.
  if (library && ZvCabKnown(library, "Memory")) {
    sequences = ZvCabDup(library);
  } else {
    sequences = ZvCabNewInner();
    ZvCabPutCab(sequences, "Memory", library ? ZvCabDup(library) : VFMemoryGetCategoryCollectionCopy().release());
  }
  ZvCabPutCab(backup.get(), "Sequences", sequences);
  ZvCabPutCab(backup.get(), "PageSize", CopyOrNew(pageSizes ? pageSizes : GetSystemDefaultPageSizeCollection()));
  ZvCabPutCab(backup.get(), "Main", CopyOrNew(mainSettings ? mainSettings : ZvCabPersistGetRoot(VFMainPersist())));
  SZvCab* panelRoot = panels;
  if (panelRoot == nullptr) {
    // A missing store leaves the root null, and the backup then has no "Panels" entry.
    SZvCabPersist* store = ZvCabPersistUpdateIfOutOfDate(VFPanelsPersist());
    panelRoot = store ? ZvCabPersistGetRoot(store) : nullptr;
  }
  // Unlike the page sizes and main settings, an empty panel set gets no key. VFRestoreGetPanels
  // then answers null and a restore leaves the stored panels alone.
  if (panelRoot && ZvCabNumEntries(panelRoot) > 0) ZvCabPutCab(backup.get(), "Panels", ZvCabDup(panelRoot));

  SZvCab* info = ZvCabNewInner();
  ZvCabPutCab(backup.get(), "Info", info);
  ZvCabPutStringCopy(info, "Time", VFMemoryTimeStamp().c_str());
  if (reason) ZvCabPutStringCopy(info, "Reason", reason);
  ZvCabPutCab(info, "Provider", NewCopyDefaultCmdCollIdentity().release());
  if (gStoreIdentityInCommandLists) {
    ZvCabPutStringCopy(info, "Host", Cut(ZvMachineName()).c_str());
    ZvCabPutStringCopy(info, "User", Cut(ZvUserName()).c_str());
  }
  // Copied after the standard entries, straight into "Info" and not into a cabinet of its own.
  if (extraInfo) ZvCabCopy(extraInfo, info);
  return backup;
}

bool VFBackupProcessor(SZvCab* library, SZvCab* pageSizes, SZvCab* mainSettings, SZvCab* panels, SZvCab* extraInfo,
                       const char* reason, const SZvFileName* file, bool report) {
  if (file == nullptr) return false;
  ZvCabPtr backup(NewBackupCabForVFBackup(library, pageSizes, mainSettings, panels, extraInfo, reason));
  return WriteZvCabToXMLPZvFileName(backup.get(), file, kZvfopenDefault, report);
}

bool SequencesPerformInternalBackupNow(const char* reason) {
  // Five nulls make every part come from the running system.
  ZvCabPtr backup(NewBackupCabForVFBackup(nullptr, nullptr, nullptr, nullptr, nullptr, reason));
  return ZvCabPersistWriteAutoBackup(VFMemPersist(), backup.get(), true);
}

bool SequencesPerformAutobackupOncePerRun() {
  // True here means that today's backup is already taken, not that one was just written. Callers
  // can't tell the two apart.
  if (ZvCabPersistOncePerRunDateIsToday(VFMemPersist())) return true;
  return SequencesPerformInternalBackupNow(GetSystemMessage("uivf.seq.backup.reason.auto"));
}

// The result points into the backup cabinet, so it must not be destroyed and is valid only as long
// as the backup lives.
SZvCab* VFRestoreGetSequences(SZvCab* backup, bool whole) {
  if (!IsBackup(backup)) return nullptr;
  return ZvCabGetCab(backup, whole ? "Sequences" : "Sequences:Memory");
}

SZvCab* VFRestoreGetPageSizes(SZvCab* backup) { return IsBackup(backup) ? ZvCabGetCab(backup, "PageSize") : nullptr; }

SZvCab* VFRestoreGetPanels(SZvCab* backup) { return IsBackup(backup) ? ZvCabGetCab(backup, "Panels") : nullptr; }
