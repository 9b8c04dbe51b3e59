// The sequences manager's files and collect pages: the tree of referenced
// files with Edit, Change directory, Change file and Open file, and the
// collect form. See SequencesManager.h and SequencesFiles.h.
#include <string>

#include "commands/VFMemory.h"
#include "core/cabinet/ZvCabHelpers.h"
#include "core/files/ZvFilePrompts.h"
#include "core/files/ZvFiles.h"
#include "core/messages/MessageOutput.h"
#include "core/messages/MessageTable.h"
#include "core/mfutil/MfDocPaths.h"
#include "core/text/Utf8.h"
#include "dialogs/DialogTrace.h"
#include "dialogs/ZvCtlActions.h"
#include "dialogs/ZvCtlBuild.h"
#include "dialogs/ZvCtlDescription.h"
#include "dialogs/ZvCtlExport.h"
#include "dialogs/ZvCtlPlatform.h"
#include "dialogs/ZvCtlStockRadios.h"
#include "host/api/HostCalls.h"
#include "pdf/fonts/FontLists.h"
#include "pdf/pagesizes/PageSizeStore.h"
#include "sequences/SequencesActions.h"
#include "sequences/SequencesElements.h"
#include "sequences/SequencesFiles.h"
#include "sequences/SequencesManager.h"

namespace {

// Shows the files that sequences and page sizes refer to as a tree, and lets the user act on the
// selected item. Refresh scans the library and fills the tree; TreeCallback then enables the
// buttons that suit the selected level, and each button's callback reads the selection again
// before it acts. A change goes into the library first and the tree is rebuilt from a new scan, so
// the page is not patched in place. Opening a file takes two stages: its callback queues the
// document and closes the manager, and the idle procedure opens it later. The collect page keeps
// no record and works from the dialog's stored values.
constexpr int kTreeId = 42;
// The path shown in the open question is cut to this many bytes.
constexpr std::size_t kQuestionPathBytes = 499;
// Fixed, because two of the buttons change their label between change and locate after the dialog
// has been laid out.
constexpr int kButtonWidth = 170;

// The files page's record, freed with the dialog.
struct SSequencesFilesDialogInfo {
  SSequencesElementInfo* sequences = nullptr;
  SZvCtlElem* tree = nullptr;
  SZvCtlElem* editButton = nullptr;
  SZvCtlElem* changeDirectoryButton = nullptr;
  SZvCtlElem* changeFileButton = nullptr;
  SZvCtlElem* openFileButton = nullptr;
  ZvCabPtr result;  // the scan the tree's file items point into
};

// The cabinet holds the record as an untyped pointer. The cast back makes delete run the
// destructor, which also releases the scan in result.
void DestroyInfo(void* p) { delete static_cast<SSequencesFilesDialogInfo*>(p); }

// The document queued for the idle procedure.
struct SOpenQueue {
  // Owned by the queue until the idle procedure takes it; null means that nothing is waiting.
  PDDoc queued = nullptr;
  // Stays true after the first document, so that later ones do not register the idle procedure
  // again.
  bool registered = false;
};
// One queue for the whole process, because the idle procedure gets no user data and runs after the
// dialog's record may be gone.
SOpenQueue& Queue() {
  static SOpenQueue queue;
  return queue;
}

std::string Cut(const std::string& text, std::size_t bytes) {
  return text.substr(0, UTF8CutLength(text.c_str(), text.size(), bytes));
}

// The selected item (level 2 folder, 3 file, 4 reference); null for none.
SZvCab* Selected(SMacDialogInfo* window, int* level) {
  SZvCab* item = ZvCtlGetSelectedTreeItem(window, kTreeId);
  // No selection, or an item without "I", gives level 0, which enables no button. The sign is
  // dropped, so -3 counts as a file just as 3 does.
  const int l = item ? ZvCabGetInt(item, "I", 0) : 0;
  *level = l < 0 ? -l : l;
  return item;
}

// Returns a copy, so the text does not depend on the item while later dialogs run. A null item or
// a missing key gives an empty string.
std::string TextOf(SZvCab* item, const char* key) {
  const char* text = item ? ZvCabGetString(item, key) : nullptr;
  return text ? text : "";
}

void Refresh(SMacDialogInfo* window, SSequencesFilesDialogInfo* info) {
  SZvCtlData* data = ZvCtlDataForDialog(window);
  if (data == nullptr) return;
  SZvCab* result = nullptr;
  SZvCab* list = nullptr;
  {
    FontBusyCursor busy;
    // This copy is freed at the end of the block, so neither the list nor the result may point
    // into it.
    ZvCabPtr library(VFMemoryGetCategoryCollectionCopy());
    list = SequencesFilesMakeItemList(library.get(), GetSystemDefaultPageSizeCollection(), &result);
  }
  // The tree is filled before the old result is released, since the file items shown until then
  // point into that old scan.
  ZvCtlFillTreeFromZvCab(window, data, info->tree, list, true, true);
  // The tree's items are copies of the list's; the file items point into the new result.
  info->result.reset(result);
  // The rebuilt tree starts with no usable selection; the next selection change enables the
  // fitting buttons again.
  for (SZvCtlElem* button :
       {info->editButton, info->changeDirectoryButton, info->changeFileButton, info->openFileButton})
    ZvCtlEnableOrDisableElem(window, data, button, false);
}

// Serves both triggers: after load it makes the first fill, and on a selection change it sets the
// buttons. For an existing file (level 3, "E" true) Change file and Open file are enabled; for a
// missing one Open file is off and the other button reads as locate.
int TreeCallback(SMacDialogInfo* window, int, int trigger, void* userData) {
  auto* info = static_cast<SSequencesFilesDialogInfo*>(userData);
  if (trigger == zvCtlTrigAfterLoad) {
    Refresh(window, info);
    return zvCtlCbGoOn;
  }
  if (trigger != zvCtlTrigSelChanged) return zvCtlCbGoOn;
  SZvCtlData* data = ZvCtlDataForDialog(window);
  if (data == nullptr) return zvCtlCbGoOn;
  int level = 0;
  SZvCab* item = Selected(window, &level);
  const bool exists = item && ZvCabGetBool(item, "E", false);
  ZvCtlEnableOrDisableElem(window, data, info->editButton, level == 4);
  ZvCtlEnableOrDisableElem(window, data, info->changeDirectoryButton, level == 2);
  ZvCtlEnableOrDisableElem(window, data, info->changeFileButton, level == 3);
  ZvCtlEnableOrDisableElem(window, data, info->openFileButton, level == 3 && exists);
  // Only the button in use gets a new label; the other keeps its last one while it is disabled.
  if (level == 2)
    ZvCtlPlatformSetControlText(
        window, data, info->changeDirectoryButton,
        GetSystemMessage(exists ? "uivfset.dlg.change.directory" : "uivfset.dlg.locate.directory"));
  if (level == 3)
    ZvCtlPlatformSetControlText(window, data, info->changeFileButton,
                                GetSystemMessage(exists ? "uivfset.dlg.change.file" : "uivfset.dlg.locate.file"));
  return zvCtlCbGoOn;
}

// Re-points every reference (a file, or a folder's) in one write of the library.
void Repoint(const std::string& oldPath, const std::string& newPath, int mode) {
  FontBusyCursor busy;
  VFMemoryWrite write;
  // The mode must match the paths: a folder pair goes with kFindAllFilesReplaceFolder, a file pair
  // with kFindAllFilesReplaceFile.
  UpdateSequencesForSingleNewFile(write.cab(), GetSystemDefaultPageSizeCollection(), oldPath.c_str(), newPath.c_str(),
                                  mode, write.cab());
  write.Store();
}

int EditCallback(SMacDialogInfo* window, int, int, void* userData) {
  auto* info = static_cast<SSequencesFilesDialogInfo*>(userData);
  int level = 0;
  SZvCab* item = Selected(window, &level);
  if (level != 4) {
    DebugBeep();
    return zvCtlCbStop;
  }
  const std::string name = TextOf(item, "Q");
  // The reference names its category by caption (numbered where names repeat).
  const ASAtom category = GetAdvanceCategoryKey(TextOf(item, "C").c_str());
  if (category == kVFNoCategory) {
    DebugBeep();
    return zvCtlCbStop;
  }
  // Filled by the editor but not used here, since Refresh reads any new name from the library.
  char newName[1000] = "";
  if (SequenceEdit(window, info->sequences, category, name.c_str(), newName, sizeof newName)) Refresh(window, info);
  return zvCtlCbStop;
}

int ChangeDirectoryCallback(SMacDialogInfo* window, int, int, void* userData) {
  auto* info = static_cast<SSequencesFilesDialogInfo*>(userData);
  int level = 0;
  SZvCab* item = Selected(window, &level);
  if (level != 2) {
    DebugBeep();
    return zvCtlCbStop;
  }
  const std::string folder = TextOf(item, "D");
  // Level 2 has been checked above, which also means that item is not null.
  const bool exists = ZvCabGetBool(item, "E", false);
  // Only a folder that exists needs the question; a missing one goes straight to the browser.
  if (exists && ConfirmMessageUTF8(GetSystemMessage("uivf.seq.confirm.nocopy"), 1) != 1) return zvCtlCbStop;
  // The prompt names just the last part: "/jobs/forms" gives "forms", and a path without a slash
  // is shown whole.
  const std::size_t slash = folder.rfind('/');
  const std::string last = slash == std::string::npos ? folder : folder.substr(slash + 1);
  std::string chosen;
  if (!BrowseToDirectory(window, &chosen, FormatSystemMessage("uivf.seq.choose.replace.dir", {last}).c_str(),
                         exists ? folder.c_str() : nullptr, 0))
    return zvCtlCbStop;
  Repoint(folder, chosen.c_str(), kFindAllFilesReplaceFolder);
  Refresh(window, info);
  return zvCtlCbStop;
}

int ChangeFileCallback(SMacDialogInfo* window, int, int, void* userData) {
  auto* info = static_cast<SSequencesFilesDialogInfo*>(userData);
  int level = 0;
  SZvCab* item = Selected(window, &level);
  if (level != 3) {
    DebugBeep();
    return zvCtlCbStop;
  }
  const std::string path = TextOf(item, "P");
  const std::size_t slash = path.rfind('/');
  // The panel starts in the file's folder when it is there, however long its path.
  std::string start;
  // For "/jobs/forms/a.pdf" the start is "/jobs/forms"; if that folder is gone, start stays empty.
  if (slash != std::string::npos && FolderExistsUtf8(path.substr(0, slash).c_str())) start = path.substr(0, slash);
  ZvFileNamePtr chosen(
      PromptForZvFileName(1, &start, GetSystemMessage("uivf.seq.choose.replace.pdf"), nullptr, "pdf", 0));
  if (!chosen) return zvCtlCbStop;
  Repoint(path, chosen->path.c_str(), kFindAllFilesReplaceFile);
  Refresh(window, info);
  return zvCtlCbStop;
}

int OpenFileCallback(SMacDialogInfo* window, int, int, void*) {
  int level = 0;
  SZvCab* item = Selected(window, &level);
  const std::string path = TextOf(item, "P");
  // The level is tested first, so "E" is read only from a real item. "E" dates from the last scan,
  // so the file may have vanished since.
  if (level != 3 || !ZvCabGetBool(item, "E", false) || path.empty()) {
    DebugBeep();
    return zvCtlCbStop;
  }
  if (ConfirmMessageUTF8(FormatSystemMessage("uivf.seq.confirm.close", {Cut(path, kQuestionPathBytes)}).c_str(), 1) !=
      1)
    return zvCtlCbStop;
  // Opened before the manager closes, so a failure leaves the manager on screen with the queue
  // unchanged.
  PDDoc doc = OpenExistingPDDocFromPlatformPath(path.c_str(), true);
  if (doc == nullptr) return zvCtlCbStop;
  SOpenQueue& queue = Queue();
  // A document still waiting is replaced, and must be closed here because nothing else would
  // release it.
  if (queue.queued != nullptr) PDDocClose(queue.queued);
  queue.queued = doc;
  if (!queue.registered) {
    queue.registered = true;
    AVAppRegisterIdleProc(&UIZvSeq4_IdleProc, nullptr, 10);
  }
  // The manager is modal: the document opens once it has closed.
  SequencesManagerClosePage(window);
  return zvCtlCbStop;
}

// Stores the form first, so that the folder and name passed on are those now in the fields.
int CollectCallback(SMacDialogInfo* window, int, int, void*) {
  SZvCab* values = SequencesManagerStoreValues(window);
  if (values == nullptr) return zvCtlCbStop;
  SequencesCollectInto(ZvCabGetString(values, "Collect:Dir"), ZvCabGetString(values, "Collect:Name"));
  return zvCtlCbStop;
}

// Buttons start disabled, since nothing is selected until the tree is filled; info reaches the
// callback as its user data.
SZvCtlElem* PageButton(SZvCtlDialog* d, SZvCtlElem* row, const char* label, ZvCtlActionCallback callback,
                       SSequencesFilesDialogInfo* info) {
  SZvCtlElem* button =
      ZvCtlBuildMessageButton(d, row, label, zvCtlFlag_SameRow | zvCtlFlag_Disabled, -1, callback, info);
  return ZvCtlForceElementSize(kButtonWidth, 0, button);
}

}  // namespace

void UIZvSeq4_IdleProc(void*) {
  PDDoc doc = Queue().queued;
  if (doc == nullptr) return;
  // Cleared before opening, so that an idle call made during the opening cannot take the same
  // document twice. If no window results, the document is closed here.
  Queue().queued = nullptr;
  if (AVDocOpenFromPDDoc(doc, nullptr) == nullptr) PDDocClose(doc);
}

void SequencesManagerAddFilesPage(SZvCtlDialog* d) {
  auto* info = new SSequencesFilesDialogInfo;
  // Handed to the dialog's private cabinet at once, so the record lives as long as the elements
  // whose callbacks keep a plain pointer to it.
  ZvCabPutPointerNamedType(ZvCtlGetDialogAnonPrivateCabinet(d), "", "PSequencesFilesDialogInfo", info, &DestroyInfo);
  info->sequences = NewSequencesElementInfo(d, nullptr, nullptr, "Type", ".Name", false, nullptr);
  info->tree = ZvCtlAddNewElement(d, zvCtlTree, zvCtlFlag_OwnsItemList, kTreeId, "", nullptr);
  ZvCtlForceElementSize(460, 220, info->tree);
  ZvCtlSetActionCallback(info->tree, zvCtlTrigSelChanged, TreeCallback, info);
  // The tree is created empty, so this trigger is what fills it for the first time.
  ZvCtlSetActionCallback(info->tree, zvCtlTrigAfterLoad, TreeCallback, info);
  SZvCtlElem* row = ZvCtlAddNewElement(d, zvCtlLayoutGroup, 0, -1, "", nullptr);
  info->editButton = PageButton(d, row, "uivfset.dlg.edit", EditCallback, info);
  info->changeDirectoryButton = PageButton(d, row, "uivfset.dlg.change.directory", ChangeDirectoryCallback, info);
  SZvCtlElem* second = ZvCtlAddNewElement(d, zvCtlLayoutGroup, 0, -1, "", nullptr);
  info->openFileButton = PageButton(d, second, "uivfset.dlg.open.file", OpenFileCallback, info);
  info->changeFileButton = PageButton(d, second, "uivfset.dlg.change.file", ChangeFileCallback, info);
}

void SequencesManagerAddCollectPage(SZvCtlDialog* d) {
  for (const char* key : {"uivf.seq.dlog.collect.10", "uivf.seq.dlog.collect.11"})
    ZvCtlAddNewElement(d, zvCtlStaticText, 0, -1, GetSystemMessage(key), nullptr);
  ZvCtlAddNewElement(d, zvCtlSpacer, 0, -1, "", nullptr);
  for (const char* key : {"uivf.seq.dlog.collect.12", "uivf.seq.dlog.collect.13"})
    ZvCtlAddNewElement(d, zvCtlStaticText, 0, -1, GetSystemMessage(key), nullptr);
  ZvCtlStock_Directory(d, 0, nullptr, GetSystemMessage("uivf.seq.dlog.collect.14"),
                       GetSystemMessage("uivf.seq.dlog.collect.14"), "Collect:Dir", -1);
  ZvCtlAddNewElement(d, zvCtlStaticText, 0, -1, GetSystemMessage("uivf.seq.dlog.collect.15"), nullptr);
  SZvCtlElem* name = ZvCtlAddNewElement(d, zvCtlEditText, 0, -1, " ", nullptr);
  // This key and "Collect:Dir" must match the ones CollectCallback reads.
  ZvCtlSetExportKeyEditString("Collect:Name", 255, name);
  ZvCtlForceElementSize(31 * 7, 0, name);
  ZvCtlAddNewElement(d, zvCtlStaticText, 0, -1, GetSystemMessage("uivf.seq.dlog.collect.16"), nullptr);
  ZvCtlAddNewElement(d, zvCtlSpacer, 0, -1, "", nullptr);
  SZvCtlElem* collect =
      ZvCtlAddNewElement(d, zvCtlPushButton, 0, -1, GetSystemMessage("uivf.seq.dlog.collect.30"), nullptr);
  // No user data is needed, as the callback finds its values through the window.
  ZvCtlSetActionCallback(collect, zvCtlTrigClick, CollectCallback, nullptr);
}
