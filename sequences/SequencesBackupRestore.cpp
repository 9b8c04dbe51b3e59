// Restoring the sequences library: see SequencesBackupRestore.h.
#include "sequences/SequencesBackupRestore.h"

#include <string>

#include "commands/CmdListDoc.h"
#include "commands/CmdTypes.h"
#include "commands/VFMemory.h"
#include "commands/VFPersist.h"
#include "core/cabinet/ZvCabArray.h"
#include "core/cabinet/ZvCabStoredInput.h"
#include "core/cabinet/ZvCabHelpers.h"
#include "core/messages/MessageOutput.h"
#include "core/messages/MessageTable.h"
#include "core/persist/ZvCabPersist.h"
#include "core/text/Utf8.h"
#include "core/xml/ZvCabXML.h"
#include "pdf/DateStamps.h"
#include "pdf/pagesizes/PageSizeCab.h"
#include "pdf/pagesizes/PageSizeStore.h"
#include "sequences/SequencesBackup.h"
#include "sequences/SequencesFiles.h"
#include "sequences/SequencesImport.h"
#include "shell/CustomPanelStore.h"

namespace {

// Notes and information lines are cut to this many bytes.
constexpr std::size_t kNoteBytes = 199;

// The limit counts bytes, not characters, so text with accents or Asian scripts holds fewer than
// 199 characters.
std::string Cut(const std::string& text) {
  return text.substr(0, UTF8CutLength(text.c_str(), text.size(), kNoteBytes));
}

void Note(const std::string& text) { NoteMessageUTF8(Cut(text).c_str()); }

// A sentence followed by ". " (only " " when it ends with its own full stop).
std::string Sentence(const std::string& text) { return text + (!text.empty() && text.back() == '.' ? " " : ". "); }

// Must accept the same three categories as the check in SequencesBackup.cpp. A category known only
// here would pass this test, but the getters there would still answer null for its parts.
bool IsBackupCategory(ECmdItemCategory category) {
  return category == kCmdCatVFBackup || category == kCmdCatBrisantBackup || category == kCmdCatBrisantBackupRelease;
}

// The export cabinet of the merging restores, kept for the run.
SZvCab* MergeValues() {
  // Created on the first merge and never freed, so what the import leaves in it is there again at
  // the next merge.
  static SZvCab* values = ZvCabNewInner();
  return values;
}

// Counts the stored library through a fresh copy, so it has to be called after the write to report
// the new number.
int SequencesInLibrary() {
  ZvCabPtr library(VFMemoryGetCategoryCollectionCopy());
  return CatCollNumItems(library.get());
}

// System sizes are left out of the count. With 30 sizes of which 25 are system ones, the result is
// 5. The callback returns true to go on to the next size.
int UserPageSizes() {
  int count = 0;
  ForEachSubCab(GetSystemDefaultPageSizeCollection(), [&](const char*, SZvCab* size) {
    if (!PageSizeCabIsSystem(size)) ++count;
    return true;
  });
  return count;
}

// Panels now stored: the numbered panels the collection holds.
int StoredPanels() {
  ZvCabPtr panels(ZvCabPersistGetCabRead(ZvCabPersistUpdateIfOutOfDate(VFPanelsPersist()), "Panels:Panels"));
  return ZvCabArrayCount(panels.get());
}

// Reads the file as a cabinet; null (with "uivf.seq.2.8") when it cannot be
// read or parsed.
SZvCab* ReadRestoreFile(const char* path) {
  std::string text;
  bool damaged = false;
  SZvCab* cab = nullptr;
  if (path != nullptr && Utf8FileNameGetCommandListAsXML(path, &text, nullptr))
    cab = ZvCabReadFromBuffer(text.data(), text.size(), &damaged);
  // The parser can return a cabinet and still flag damage. Such a partial cabinet is destroyed,
  // because restoring from it could replace a full library with part of one.
  if (cab == nullptr || damaged) {
    ZvCabDestroy(cab);
    ErrMessageUTF8(GetSystemMessage("uivf.seq.2.8"));
    return nullptr;
  }
  return cab;
}

// With 12 sequences and done set, the note is the "done" sentence followed by the count sentence
// for 12. When done is false, only the count sentence remains.
std::string ImportedNote(bool done, int count) {
  std::string text;
  if (done) text = Sentence(GetSystemMessage("uivf.seq.restore.done"));
  return text + Sentence(FormatSystemMessage("dlg.seqimpexp.33", {count}));
}

// The result says whether the user agreed, not whether anything was added: an import that ends
// early still returns true, and the note shows its count. No internal backup is taken on this
// path.
bool MergeLibrary(SMacDialogInfo* window, SZvCab* library) {
  if (ConfirmMessageUTF8(GetSystemMessage("uivf.seq.restore.confirm.2"), 1) != 1) return false;
  int count = 0;
  const bool done = SequenceImportAddCatColl(window, library, MergeValues(), nullptr, &count);
  Note(ImportedNote(done, count));
  return true;
}

bool RestoreBackup(SMacDialogInfo* window, SZvCab* cab, const SSequencesRestoreChoice& choice) {
  // Merging uses the library alone; the page-size and panel choices have no effect without
  // overwrite.
  if (!choice.overwrite) {
    SZvCab* library = VFRestoreGetSequences(cab, false);
    if (library == nullptr) {
      ErrMessageUTF8(GetSystemMessage("uivf.seq.2.4"));
      return false;
    }
    return MergeLibrary(window, library);
  }
  // Checked before the question and the internal backup, so a backup file without a library
  // neither asks the user nor writes anything.
  if (VFRestoreGetSequences(cab, false) == nullptr) {
    ErrMessageUTF8(GetSystemMessage("uivf.seq.2.4"));
    return false;
  }
  // The wording depends on whether the page sizes are to be replaced too.
  const char* question = choice.pageSizes ? "uivf.seq.restore.confirm.1" : "uivf.seq.restore.confirm.4";
  if (ConfirmMessageUTF8(GetSystemMessage(question), 1) != 1) return false;
  // Has to run after the confirmation and before the first change, as it records the running
  // system as it is at this moment.
  SequencesPerformInternalBackupNow(GetSystemMessage("uivf.seq.backup.reason.restore.2"));
  // The note should name only parts that were both asked for and present in the file, so both
  // facts are settled before the restore.
  const bool sizes = choice.pageSizes && VFRestoreGetPageSizes(cab) != nullptr;
  const bool panels = choice.panels && VFRestoreGetPanels(cab) != nullptr;
  if (!CompleteSequenceRestoreFromCab(cab, choice.pageSizes, choice.panels)) return false;
  // The counts are read back from the stores after the restore. They show what is stored now, not
  // what the file claimed.
  std::string text = Sentence(GetSystemMessage("uivf.seq.restore.done")) +
                     Sentence(FormatSystemMessage("dlg.seqimpexp.33", {SequencesInLibrary()}));
  if (sizes) text += "Imported " + std::to_string(UserPageSizes()) + " page sizes(s). ";
  if (panels) text += "Imported " + std::to_string(StoredPanels()) + " panel(s). ";
  Note(text);
  return true;
}

bool RestorePageSizeFile(SZvCab* cab) {
  if (ConfirmMessageUTF8(GetSystemMessage("uivf.seq.dlog.collect.40"), 2) != 1) return false;
  // Replacing the page sizes is kept undoable by a backup, as every replacing restore.
  SequencesPerformInternalBackupNow(GetSystemMessage("uivf.seq.backup.reason.restore.2"));
  RestoreSystemDefaultPageSizeCollectionFromCab(cab);
  Note(GetSystemMessage("uivf.seq.restore.done"));
  return true;
}

// Re-points the references of a restored collected folder to where it is now.
void RepointCollected(SZvCab* cab, const char* folder) {
  // "Info" comes from the restored file: it records the folder the files were collected into,
  // which is the prefix to replace.
  SZvCab* info = ZvCabGetCab(cab, "Info");
  const char* oldFolder = info ? ZvCabGetString(info, "Collected:ToDir") : nullptr;
  const int total = info ? ZvCabGetInt(info, "Collected:TotalFiles", 0) : 0;
  ZvCabPtr library(VFMemoryGetCategoryCollectionCopy());
  // Without an old folder, collected files or a category in the library there is nothing to
  // re-point. The user gets a different note and the library isn't written.
  if (oldFolder == nullptr || total == 0 || CatCollNumCat(library.get()) == 0) {
    Note(GetSystemMessage("uivf.seq.collect.2"));
    return;
  }
  {
    VFMemoryWrite write;
    // The library is changed inside the open write. For example, with an old folder /a/job and the
    // folder now at /b/job, references are moved from the first to the second. Nothing is kept
    // until Store.
    UpdateSequencesForSingleNewFile(write.cab(), GetSystemDefaultPageSizeCollection(), oldFolder, folder,
                                    kFindAllFilesReplaceFolder, write.cab());
    write.Store();
  }
  Note(FormatSystemMessage("uivf.seq.collect.1", {folder}));
}

}  // namespace

// Works in two stages: it first picks the parts out of the cabinet, then stores them. Up to the
// library write, every false return leaves all stores as they were. It asks nothing and takes no
// backup, so callers must do both first.
bool CompleteSequenceRestoreFromCab(SZvCab* cab, bool pageSizes, bool panels) {
  const ECmdItemCategory category = cab ? CmdItemCategoryOf(cab) : kCmdCatInvalid;
  SZvCab* library = nullptr;
  SZvCab* sizes = nullptr;
  SZvCab* panelStore = nullptr;
  if (IsBackupCategory(category)) {
    library = VFRestoreGetSequences(cab, false);
    if (pageSizes) sizes = VFRestoreGetPageSizes(cab);
    if (panels) panelStore = VFRestoreGetPanels(cab);
  } else if (category == kCmdCatVFCatCollection) {
    // A library cabinet carries no page sizes or panels here, so those two flags are ignored for
    // it.
    library = cab;
  }
  if (library == nullptr) return false;
  // A library the next start could not read is not stored.
  if (SequencesRefuseOverLimits(library, true)) return false;
  // The library first, in one write: when it fails (shown) nothing else is replaced.
  {
    VFMemoryWrite write;
    // Emptied first because the copy only adds the entries of the source. Without this, a category
    // present only in the old library could survive the replacement.
    ZvCabPersistMakeWritableEmpty(write.cab());
    ZvCabCopy(library, write.cab());
    if (!write.Store()) return false;
  }
  if (sizes != nullptr) {
    // The page-size restore is given a cabinet with the collection under "Sizes", the same shape
    // as a page-size file, whereas the backup holds the collection bare. Hence the wrapper around
    // a copy.
    ZvCabPtr stored(ZvCabNewInner());
    ZvCabPutCab(stored.get(), "Sizes", ZvCabDup(sizes));
    RestoreSystemDefaultPageSizeCollectionFromCab(stored.get());
  }
  if (panelStore != nullptr) {
    // Normalizing changes the array, so it's done on a copy and the caller's cabinet stays as
    // read.
    ZvCabPtr copy(ZvCabDup(panelStore));
    if (SZvCab* collection = ZvCabGetCab(copy.get(), "Panels:Panels")) ZvCabArrayNormalize(collection);
    RestorePanelsCollectionFromCab(copy.get());
  }
  return true;
}

bool SequenceRestoreCategoryListCollection(SMacDialogInfo* window, SZvCab* library, bool replace, bool pageSizes,
                                           bool panels) {
  // A merge returns before the replace question and the backup, and the two flags play no part in
  // it.
  if (!replace) return MergeLibrary(window, library);
  if (ConfirmMessageUTF8(GetSystemMessage("uivf.seq.restore.confirm.3"), 1) != 1) return false;
  // A replacing restore can be undone from this backup.
  SequencesPerformInternalBackupNow(GetSystemMessage("uivf.seq.backup.reason.restore.2"));
  if (!CompleteSequenceRestoreFromCab(library, pageSizes, panels)) return false;
  Note("Completed restore of " + std::to_string(SequencesInLibrary()) + " sequences");
  return true;
}

// Chooses by the category stored in the file, not by its name or extension. The tests run from
// specific to loose: known categories first, then a raw store recognized by its "Memory" entry,
// then a page-size file by its first size. The cabinet owns all parts passed on, so it must live
// until the end.
bool SequencesRestoreFromFile(SMacDialogInfo* window, const char* path, const SSequencesRestoreChoice& choice) {
  ZvCabPtr cab(ReadRestoreFile(path));
  if (!cab) return false;
  const ECmdItemCategory category = CmdItemCategoryOf(cab.get());
  bool restored = false;
  if (IsBackupCategory(category)) {
    restored = RestoreBackup(window, cab.get(), choice);
  } else if (category == kCmdCatHistoryList || category == kCmdCatCommandList) {
    ErrMessageUTF8(GetSystemMessage("uivf.seq.restore.single"));
    return false;
  } else if (category == kCmdCatVFCatCollection) {
    // Removed before the restore, since a replace copies every entry of this cabinet into the
    // library.
    ZvCabRemove(cab.get(), "Luggage");
    restored =
        SequenceRestoreCategoryListCollection(window, cab.get(), choice.overwrite, choice.pageSizes, choice.panels);
  } else if (SZvCab* memory = ZvCabGetCab(cab.get(), "Memory");
             memory != nullptr && CmdItemCategoryOf(memory) == kCmdCatVFCatCollection) {
    ZvCabRemove(memory, "Luggage");
    // The raw store is unwrapped to its library. Both flags are passed as false, since only backup
    // cabinets supply page sizes and panels.
    restored = SequenceRestoreCategoryListCollection(window, memory, choice.overwrite, false, false);
  } else if (ZvCabKnown(cab.get(), "Sizes:0:Created")) {
    // Reached only when the record matched no library kind. A "Created" entry in the first size is
    // what marks the file.
    restored = RestorePageSizeFile(cab.get());
  } else {
    // The message names the category found in the file, or "?" when there is none.
    const ASAtom named = ZvCabGetAtom(cab.get(), "Category", ASAtomNull);
    const char* text = named != ASAtomNull ? ASAtomGetString(named) : nullptr;
    ErrMessageUTF8(FormatSystemMessage("uivf.seq.2.9", {text ? text : "?"}).c_str());
    return false;
  }
  // Runs only after a successful restore, because it edits the library now stored and not the
  // cabinet that was read.
  if (restored && choice.collectedFolder != nullptr) RepointCollected(cab.get(), choice.collectedFolder);
  return restored;
}

// Shows no message on failure: a missing, damaged or foreign file just gives an empty line.
std::string SequencesBackupInfoLine(const char* path) {
  std::string text;
  bool damaged = false;
  if (path == nullptr || !Utf8FileNameGetCommandListAsXML(path, &text, nullptr)) return {};
  ZvCabPtr cab(ZvCabReadFromBuffer(text.data(), text.size(), &damaged));
  if (!cab || !IsBackupCategory(CmdItemCategoryOf(cab.get()))) return {};
  SZvCab* info = ZvCabGetCab(cab.get(), "Info");
  const char* reason = info ? ZvCabGetString(info, "Reason") : nullptr;
  const char* provider = info ? ZvCabGetString(info, "Provider:FullName") : nullptr;
  const char* time = info ? ZvCabGetString(info, "Time") : nullptr;
  char when[200] = "";
  FormatAcrobatTimeStampString(time ? time : "", -1, when, sizeof when);
  // Missing parts become empty text but their spaces stay, so a backup without a reason gives a
  // line that starts with a space.
  return Cut(std::string(reason ? reason : "") + " " + (provider ? provider : "") + " " + when);
}
