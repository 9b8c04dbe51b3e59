// The sequences manager's frame and its manage, report, backup and restore
// pages: see SequencesManager.h.
#include "sequences/SequencesManager.h"

#include <ctime>
#include <string>
#include <vector>

#include "commands/VFPersist.h"
#include "core/cabinet/ZvCabArray.h"
#include "core/cabinet/ZvCabHelpers.h"
#include "core/cabinet/ZvCabItemList.h"
#include "core/files/ZvFilePrompts.h"
#include "core/files/ZvFiles.h"
#include "core/messages/MessageOutput.h"
#include "core/messages/MessageTable.h"
#include "core/persist/ZvCabPersist.h"
#include "core/platform/ZvLaunch.h"
#include "core/platform/ZvProcess.h"
#include "core/text/Utf8.h"
#include "core/xml/ZvCabXML.h"
#include "dialogs/DialogTrace.h"
#include "dialogs/ZvCtlActions.h"
#include "dialogs/ZvCtlBuild.h"
#include "dialogs/ZvCtlDescription.h"
#include "dialogs/ZvCtlExport.h"
#include "dialogs/ZvCtlPlatform.h"
#include "dialogs/ZvCtlStockTabs.h"
#include "host/api/HostException.h"
#include "pdf/fonts/FontLists.h"
#include "sequences/SequencesBackup.h"
#include "sequences/SequencesBackupRestore.h"
#include "sequences/SequencesElements.h"
#include "sequences/SequencesReport.h"

namespace {

// Runs the sequences manager as a chain of modal pages that share one cabinet of values.
// RunSequencesManager takes the page code from "Next", resets that key to "X" and lets RunPage
// build and run a fresh dialog; a tab click stores another code there, and the loop goes round
// again until it finds "X". The button callbacks first call SequencesManagerStoreValues, then read
// their page's choices from the cabinet under keys such as "Report:Mode". The report, backup and
// restore work itself is done by other modules; the code here asks for files, calls them and
// reports failures.
constexpr int kCloseId = 1;
constexpr int kRestoreFileId = 61;
constexpr int kRestoreInfoId = 62;
// The offered backup file name is cut to this many bytes before ".xml".
constexpr std::size_t kOfferedNameBytes = 99;

// The expanded format must fit 64 bytes with its terminator; the one used here, "%Y-%m-%d-%H%M",
// gives 15 characters, such as 2031-04-09-0730. localtime_r fills the local struct instead of a
// static one shared with other callers.
std::string LocalTime(const char* format) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[64] = "";
  std::strftime(text, sizeof text, format, &local);
  return text;
}

// ---- Frame

struct STab {
  const char* code;
  const char* caption;
};
// The row order is the order of the tabs. PageOf accepts only codes listed here, so a new page
// needs a row in this table and a branch in RunPage; with the row alone, its tab would open the
// manage page.
constexpr STab kTabs[] = {{kManagerTabManage, "uivf.seq.tab.manage"},   {kManagerTabFiles, "uivf.seq.tab.files"},
                          {kManagerTabCollect, "uivf.seq.tab.collect"}, {kManagerTabReport, "uivf.seq.tab.report"},
                          {kManagerTabBackup, "uivf.seq.tab.backup"},   {kManagerTabRestore, "uivf.seq.tab.restore"}};

// A tab click (not the marking of the page's own tab while it opens):
// stores the values, so that "Next" holds the tab, and ends the page.
int TabClick(SMacDialogInfo* window, int, int, void*) {
  SZvCtlData* data = ZvCtlDataForDialog(window);
  if (data == nullptr || !data->ready || data->loadingDepth > 0) return zvCtlCbStop;
  ZvCtlStoreElementsToCab(window, data, false);
  // Values must be stored before this call, because the loop in RunSequencesManager looks at
  // "Next" once the page has ended. The id only differs from that of Close; RunSequencesManager
  // ignores what RunPage returns.
  ZvCtlTerminateDialog(window, data, kCloseId + 1);
  return zvCtlCbStop;
}

// Each entry carries its caption under "S", its page code as an atom under "E", and under "D"
// whether it is the page being built. The code of the clicked tab reaches the cabinet under
// "Next", the key given to the strip.
void AddTabStrip(SZvCtlDialog* d, const std::string& page) {
  SZvCab* entries = ZvCabNewInner();
  ASInt32 n = 0;
  for (const STab& tab : kTabs) {
    SZvCab* entry = ZvCabNewInner();
    ZvCabPutStringCopy(entry, "S", GetSystemMessage(tab.caption));
    ZvCabPutAtom(entry, "E", ASAtomFromString(tab.code));
    ZvCabPutBool(entry, "D", page == tab.code);
    ZvCabArrayPutCab(entries, n++, entry);
  }
  ZvCtlStockTabCreate(d, nullptr, entries, &TabClick, "Next", nullptr);
}

// The page a tab code shows ("M" for any code of no page).
std::string PageOf(const std::string& code) {
  for (const STab& tab : kTabs)
    if (code == tab.code) return code;
  return kManagerTabManage;
}

// clang-format off
int RunPage(const std::string& page, SZvCab* values) {
  // Expects a page code that went through PageOf; the last branch builds the manage page for
  // whatever the earlier tests don't match. All elements are added before the dialog's data is
  // created from them.
  ZvCtlDialogPtr dialog(ZvCtlNewDialog(GetSystemMessage("uivf.seq.dlog.title"), 0));
  SZvCtlDialog* d = dialog.get();
  ZvCtlDialogSuggestSize(d, 500, 400);
  AddTabStrip(d, page);
  if (page == kManagerTabReport) SequencesManagerAddReportPage(d);
  else if (page == kManagerTabFiles) SequencesManagerAddFilesPage(d);
  else if (page == kManagerTabBackup) SequencesManagerAddBackupPage(d);
  else if (page == kManagerTabRestore) SequencesManagerAddRestorePage(d);
  else if (page == kManagerTabCollect) SequencesManagerAddCollectPage(d);
  else SequencesManagerAddManagePage(d);
  ZvCtlAddNewElement(d, zvCtlPushButton, zvCtlFlag_CloseWithId | zvCtlFlag_BottomAnchor, kCloseId,
                     GetSystemMessage("common.button.close"), nullptr);
  // Declared after the dialog holder and therefore released before it, while the dialog it was
  // created from still exists.
  ZvCtlDataPtr data(ZvCtlCreateData(d));
  // Every page gets the same cabinet, so a choice stored on one page is still there when the user
  // comes back to it.
  ZvCtlDataSetExportCab(data.get(), values, nullptr);
  return ZvCtlPlatformTestModal(data.get(), nullptr);
}
// clang-format on

// A button whose file could not be written (the cause shown already) marks
// its press refused, so that a script that pressed it fails instead of
// passing for done.
int WriteRefused(SMacDialogInfo* window, void* button, const std::string& path) {
  // An empty path means the internal backup failed, which has no file name to show; otherwise the
  // reason names the file. The button argument must be the pressed element itself, which is why
  // the report and backup pages register each button as its own callback data.
  const std::string reason = path.empty() ? GetSystemMessage("uivf.seq.manager.nobackup")
                                          : FormatSystemMessage("uivf.seq.manager.notwritten", {path});
  ZvCtlElemRefused(window, ZvCtlDataForDialog(window), static_cast<SZvCtlElem*>(button), reason.c_str());
  return zvCtlCbStop;
}

// ---- Report page

int ReportGenerateCallback(SMacDialogInfo* window, int, int, void* button) {
  SZvCab* values = SequencesManagerStoreValues(window);
  if (values == nullptr) return zvCtlCbStop;
  const int mode = ZvCabGetInt(values, "Report:Mode", kSequencesReportNames);
  std::string offered = GetSystemMessage("uivf.seq.report.filename");
  ZvFileNamePtr name(
      PromptForZvFileName(0, &offered, GetSystemMessage("uivf.seq.choose.report.loc"), nullptr, "txt", 0));
  // A cancelled prompt is no failure, so the press is not marked refused.
  if (!name) return zvCtlCbStop;
  char error[1024] = "";
  ZvOpenFilePtr file(OpenZvFileToWrite(name.get(), error, sizeof error));
  if (!file) {
    // The cause is shown here because WriteRefused only marks the press and expects the user to
    // have been told already.
    ErrMessageUTF8(error);
    return WriteRefused(window, button, name->path);
  }
  {
    // The inner block ends the busy cursor before the question about opening the report appears.
    FontBusyCursor busy;
    // A report that stops part way replaces nothing (the holder discards it).
    if (!SequencesWriteReport(file.get(), mode)) return WriteRefused(window, button, name->path);
  }
  // Opening the report starts another program: not offered where none may start.
  const bool open =
      !ZvProgramStartsRefused() && ConfirmMessageUTF8(GetSystemMessage("uivf.seq.prompt.open.report"), 1) == 1;
  std::string why;
  // The holder gives up the file here, so from now on closing it decides whether the report was
  // written. A failure at this point still counts as a failed write and is reported with its
  // cause.
  if (!CloseAndDestroyZvFile(file.release(), &why)) {
    ErrMessageUTF8(FormatSystemMessage("common.err.notwritten", {name->path, why}).c_str());
    return WriteRefused(window, button, name->path);
  }
  // The answer was taken earlier, but the report is opened only after a successful close, so the
  // other program finds the complete file. If it can't be opened, a message appears and the press
  // still counts as done, since the report exists.
  if (open) {
    if (ZvOpenWithSystem(name->path.c_str()) != 1) ErrMessageUTF8(GetSystemMessage("hf.err.openpdf2"));
  }
  return zvCtlCbStop;
}

// ---- Backup page

int DoBackupCallback(SMacDialogInfo* window, int, int, void* button) {
  SZvCab* values = SequencesManagerStoreValues(window);
  if (values == nullptr) return zvCtlCbStop;
  // Mode 1, also the default when nothing is stored, writes the internal backup without asking for
  // a name; the other mode writes a file the user names.
  if (ZvCabGetInt(values, "Backup:Mode", 1) == 1) {
    if (!SequencesPerformInternalBackupNow(GetSystemMessage("uivf.seq.backup.reason.internal")))
      return WriteRefused(window, button, std::string());
    NoteMessageUTF8(GetSystemMessage("uivf.seq.backup.auto.done"));
    return zvCtlCbStop;
  }
  // The backup cabinet is made before the file prompt; the holder releases it when the user
  // cancels.
  ZvCabPtr backup(NewBackupCabForVFBackup(nullptr, nullptr, nullptr, nullptr, nullptr,
                                          GetSystemMessage("unvf.seq.backup.reason.file")));
  std::string name =
      std::string("vfplus5") + GetSystemMessage("uivf.seq.export.suggestion") + LocalTime("%Y-%m-%d-%H%M");
  // The cut comes before ".xml" is added, so the extension always survives. With a suggestion text
  // of 90 bytes the name has 7 + 90 + 15 = 112 bytes; it is cut to 99, which keeps only the "20"
  // of the year, and ends at 103 with the extension. The cut length comes from the UTF-8 helper
  // because the translated text may hold characters of several bytes.
  name.resize(UTF8CutLength(name.c_str(), name.size(), kOfferedNameBytes));
  name += ".xml";
  ZvFileNamePtr file(PromptForZvFileName(0, &name, GetSystemMessage("uivf.seq.backup.prompt"), nullptr, "xml", 0));
  if (!file) return zvCtlCbStop;  // cancelled
  if (!WriteZvCabToXMLPZvFileName(backup.get(), file.get(), kZvfopenDefault, true))
    return WriteRefused(window, button, file->path);
  NoteMessageUTF8(GetSystemMessage("uivf.seq.backup.done"));
  return zvCtlCbStop;
}

// ---- Restore page

std::string AtomText(SZvCab* values, const char* key) {
  // A missing key and a null atom both give an empty string, which the callers take as "nothing
  // chosen".
  const ASAtom atom = ZvCabGetAtom(values, key, ASAtomNull);
  return atom != ASAtomNull ? ASAtomGetString(atom) : std::string();
}

// Works from the file pull-down's current selection, so it has to run after the selection has been
// set. With no file selected, or no information about it, the line becomes a single space, the
// same text the element is created with.
void ShowInfo(SMacDialogInfo* window, SZvCtlData* data) {
  SZvCab* item = ZvCtlGetSelectedPulldownItem(window, kRestoreFileId);
  const ASAtom key = item ? ZvCabGetAtom(item, "E", ASAtomNull) : ASAtomNull;
  const std::string line = key != ASAtomNull ? SequencesBackupInfoLine(ASAtomGetString(key)) : std::string();
  SZvCtlElem* info = ZvCtlElemFromId(data, kRestoreInfoId);
  ZvCtlPlatformSetControlText(window, data, info, line.empty() ? " " : line.c_str());
  // The line was laid out for an empty text; a long reason wraps.
  ZvCtlElemResizeToFitText(window, info, true);
}

// The year pull-down after loading and on a change: fills the files of the
// year (the stored choice selected again when it is there).
int RestoreYearCallback(SMacDialogInfo* window, int controlId, int trigger, void*) {
  // Runs for two triggers: after loading it may have to choose a year itself, on a change the user
  // has just chosen one. With no backup years at all, the year stays null even after the attempt
  // to select the first, and the file list is requested with a null folder.
  SZvCtlData* data = ZvCtlDataForDialog(window);
  if (data == nullptr) return zvCtlCbGoOn;
  SZvCab* year = ZvCtlGetSelectedPulldownItem(window, controlId);
  if (year == nullptr && trigger == zvCtlTrigAfterLoad) {
    // Nothing chosen yet: the newest year.
    PulldownSelectFirstById(window, controlId);
    year = ZvCtlGetSelectedPulldownItem(window, controlId);
  }
  const ASAtom folder = year ? ZvCabGetAtom(year, "E", ASAtomNull) : ASAtomNull;
  SZvCab* files = ZvCabPersistBackupFileListForYear(folder != ASAtomNull ? ASAtomGetString(folder) : nullptr);
  SZvCtlElem* pull = ZvCtlElemFromId(data, kRestoreFileId);
  ZvCtlFillPulldownFromZvCab(window, data, pull, files, true, true);
  // The stored file is looked up only after loading. On a change of year it would belong to the
  // year just left, so the first file of the new list is selected instead; the same happens when
  // the stored file is no longer in the list.
  const ASAtom chosen = trigger == zvCtlTrigAfterLoad && data->valueCab
                            ? ZvCabGetAtom(data->valueCab, "Restore:File", ASAtomNull)
                            : ASAtomNull;
  if (chosen == ASAtomNull || !PulldownSelectFromKey(window, data, pull, chosen)) PulldownSelectFirst(window, pull);
  // Comes last because it describes the selection made just above.
  ShowInfo(window, data);
  return zvCtlCbGoOn;
}

int RestoreFileCallback(SMacDialogInfo* window, int, int, void*) {
  if (SZvCtlData* data = ZvCtlDataForDialog(window)) ShowInfo(window, data);
  return zvCtlCbGoOn;
}

// The chosen file of the restore mode; empty when none (reported) or cancelled.
std::string RestorePath(SZvCab* values, int mode, std::string* collectedFolder) {
  // Mode 1 takes the file stored from the pull-down, mode 2 asks for an XML file, and any other
  // value asks for a folder that must hold collect.xml. Only this last case sets *collectedFolder,
  // and only on success. The caller just stops on an empty result, so errors have to be shown in
  // here.
  std::string chosen;
  if (mode == 1) {
    const std::string path = AtomText(values, "Restore:File");
    if (path.empty()) ErrMessageUTF8(GetSystemMessage("uivf.seq.export.error.1"));
    return path;
  }
  if (mode == 2) {
    ZvFileNamePtr name(PromptForZvFileName(1, &chosen, GetSystemMessage("uivf.seq.restore.60"), nullptr, "xml", 0));
    return name ? name->path : std::string();
  }
  if (!BrowseToDirectory(nullptr, &chosen, GetSystemMessage("uivf.seq.restore.61"), nullptr, 0)) return {};
  // Trailing slashes are removed so that the joined path has a single one: "/jobs/set//" becomes
  // "/jobs/set" and gives "/jobs/set/collect.xml". The root keeps its slash as the folder but
  // counts as empty in the join, giving "/collect.xml".
  std::string folder = chosen;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  const std::string path = (folder == "/" ? std::string() : folder) + "/collect.xml";
  if (!FileExistsUtf8(path.c_str())) {
    ErrMessageUTF8(FormatSystemMessage("uivf.seq.restore.62", {path}).c_str());
    return {};
  }
  *collectedFolder = folder;
  return path;
}

int DoRestoreCallback(SMacDialogInfo* window, int, int, void*) {
  // Storing comes first, since the mode and the options below are read from the cabinet and not
  // from the controls.
  SZvCab* values = SequencesManagerStoreValues(window);
  if (values == nullptr) return zvCtlCbStop;
  const int mode = ZvCabGetInt(values, "Restore:Mode", 1);
  std::string collectedFolder;
  const std::string path = RestorePath(values, mode, &collectedFolder);
  if (path.empty()) return zvCtlCbStop;
  SSequencesRestoreChoice choice;
  choice.overwrite = ZvCabGetBool(values, "Restore:Overwrite", false);
  // Page sizes and panels count only together with overwriting. Their check boxes are merely
  // disabled when overwriting is off and may still hold a stored true, so the condition is applied
  // again here.
  choice.pageSizes = choice.overwrite && ZvCabGetBool(values, "Restore:PageSizes", false);
  choice.panels = choice.overwrite && ZvCabGetBool(values, "Restore:Panels", false);
  // Points into the local string, which has to stay alive and unchanged until the restore call
  // returns.
  choice.collectedFolder = mode == 3 ? collectedFolder.c_str() : nullptr;
  SequencesRestoreFromFile(window, path.c_str(), choice);
  return zvCtlCbStop;
}

// Year folders, newest first.
SZvCab* YearList() {
  // Sorting and then reversing puts the latest year first, for example 2031, 2030, 2029.
  // RestoreYearCallback relies on this when it selects the first entry as the newest year.
  SZvCab* years = ZvCabPersistBackupYearList(VFMemPersist());
  ZvCtlSortItemList(years);
  ZvCabArrayReverse(years);
  return years;
}

}  // namespace

// ---- Pages

void SequencesManagerAddManagePage(SZvCtlDialog* d) {
  // One state object serves all three calls below, which ties the edit, move, copy and delete
  // buttons to the category and sequence selected in the lists of the first call.
  SSequencesElementInfo* state = NewSequencesElementInfo(d, nullptr, nullptr, "Type", ".Name", false,
                                                         GetSystemMessage("uivf.seq.defaultcategory"));
  SequencesDialogElements(d, nullptr, kSeqElemCategory | kSeqElemSequence | kSeqElemStats | kSeqElemSearch, state);
  SequencesDialogElements(
      d, nullptr, kSeqElemEdit | kSeqElemMove | kSeqElemCopyTo | kSeqElemDuplicate | kSeqElemRename | kSeqElemDelete,
      state);
  SequencesDialogElements(d, nullptr, kSeqElemDeleteCategory | kSeqElemDuplicateCategory | kSeqElemRenameCategory,
                          state);
}

void SequencesManagerAddReportPage(SZvCtlDialog* d) {
  ZvCtlBuildMessageText(d, nullptr, "uivf.seq.dlog.rpt.10");
  // The three radio buttons share one key and differ in the number they store. The initially
  // chosen one matches the default that ReportGenerateCallback uses when the key is missing.
  ZvCtlBuildMessageIntRadio(d, nullptr, "Report:Mode", kSequencesReportNames, "uivf.seq.dlog.rpt.11",
                            zvCtlFlag_Initially);
  ZvCtlBuildMessageIntRadio(d, nullptr, "Report:Mode", kSequencesReportCommands, "uivf.seq.dlog.rpt.12");
  ZvCtlBuildMessageIntRadio(d, nullptr, "Report:Mode", kSequencesReportFiles, "uivf.seq.dlog.rpt.13");
  // The button is its callback's data, so that a failed write can mark its press.
  SZvCtlElem* write = ZvCtlAddNewElement(d, zvCtlPushButton, 0, -1, GetSystemMessage("uivf.seq.dlog.rpt.30"), nullptr);
  ZvCtlSetActionCallback(write, zvCtlTrigClick, ReportGenerateCallback, write);
}

void SequencesManagerAddBackupPage(SZvCtlDialog* d) {
  ZvCtlBuildMessageText(d, nullptr, "uivf.seq.dlog.backup.10");
  // The numbers 1 and 2 are those DoBackupCallback tests, so both places must change together.
  ZvCtlBuildMessageIntRadio(d, nullptr, "Backup:Mode", 1, "uivf.seq.dlog.backup.11", zvCtlFlag_Initially);
  ZvCtlBuildMessageIntRadio(d, nullptr, "Backup:Mode", 2, "uivf.seq.dlog.backup.12");
  SZvCtlElem* now = ZvCtlAddNewElement(d, zvCtlPushButton, 0, -1, GetSystemMessage("uivf.seq.dlog.backup.30"), nullptr);
  ZvCtlSetActionCallback(now, zvCtlTrigClick, DoBackupCallback, now);
}

// The mode numbers must agree with RestorePath and DoRestoreCallback. Modes 1 and 3 each show a
// group of their own while checked; mode 2 has none, because its file is asked for only when the
// button is pressed.
void SequencesManagerAddRestorePage(SZvCtlDialog* d) {
  ZvCtlBuildMessageText(d, nullptr, "uivf.seq.dlog.restore.10");
  SZvCtlElem* automatic =
      ZvCtlBuildMessageIntRadio(d, nullptr, "Restore:Mode", 1, "uivf.seq.dlog.restore.11", zvCtlFlag_Initially);
  ZvCtlBuildMessageIntRadio(d, nullptr, "Restore:Mode", 2, "uivf.seq.dlog.restore.12");
  SZvCtlElem* collected = ZvCtlBuildMessageIntRadio(d, nullptr, "Restore:Mode", 3, "uivf.seq.dlog.restore.13");

  SZvCtlElem* group =
      ZvCtlAddNewElement(d, zvCtlGroupBox, 0, -1, GetSystemMessage("uivf.seq.dialog.restore.30"), nullptr);
  ZvCtlSetActionVisibleIfCheckedElem(automatic, group);
  ZvCtlAddNewElement(d, zvCtlStaticText, zvCtlFlag_SameRow, -1, GetSystemMessage("uivf.seq.dlog.restore.31"), group);
  SZvCtlElem* year = ZvCtlAddNewElement(d, zvCtlPullDown, zvCtlFlag_OwnsItemList, -1, "", group);
  ZvCtlElemSetItemList(YearList(), year);
  ZvCtlSetExportKeyListAtom("Restore:Year", year);
  // The file pull-down is created without items, so this trigger is what fills it when the page
  // opens; the next one refills it whenever another year is chosen.
  ZvCtlSetActionCallback(year, zvCtlTrigAfterLoad, RestoreYearCallback, nullptr);
  ZvCtlSetActionCallback(year, zvCtlTrigSelChanged, RestoreYearCallback, nullptr);
  ZvCtlAddNewElement(d, zvCtlStaticText, zvCtlFlag_SameRow, -1, GetSystemMessage("uivf.seq.dlog.restore.32"), group);
  SZvCtlElem* file = ZvCtlAddNewElement(d, zvCtlPullDown, zvCtlFlag_OwnsItemList, kRestoreFileId, "", group);
  ZvCtlForceElementSize(380, 0, file);
  ZvCtlSetExportKeyListAtom("Restore:File", file);
  ZvCtlSetActionCallback(file, zvCtlTrigSelChanged, RestoreFileCallback, nullptr);
  ZvCtlForceElementSize(420, 0, ZvCtlAddNewElement(d, zvCtlStaticText, 0, kRestoreInfoId, " ", group));

  SZvCtlElem* collectGroup = ZvCtlAddNewElement(d, zvCtlLayoutGroup, 0, -1, "", nullptr);
  ZvCtlSetActionVisibleIfCheckedElem(collected, collectGroup);
  ZvCtlBuildMessageText(d, collectGroup, "uivf.seq.dialog.restore.60");
  ZvCtlAddNewElement(d, zvCtlSpacer, 0, -1, "", nullptr);

  SZvCtlElem* overwrite =
      ZvCtlAddNewElement(d, zvCtlCheckBox, 0, -1, GetSystemMessage("uivf.seq.dlog.restore.21"), nullptr);
  ZvCtlSetExportKeyBoolean("Restore:Overwrite", true, overwrite);
  SZvCtlElem* options = ZvCtlAddNewElement(d, zvCtlLayoutGroup, 0, -1, "", nullptr);
  ZvCtlSetActionEnabledIfCheckedElem(overwrite, options);
  ZvCtlSetExportKeyBoolean("Restore:PageSizes", true,
                           ZvCtlAddNewElement(d, zvCtlCheckBox, zvCtlFlag_SameRow, -1,
                                              GetSystemMessage("uivf.seq.dlog.restore.22"), options));
  ZvCtlSetExportKeyBoolean(
      "Restore:Panels", true,
      ZvCtlAddNewElement(d, zvCtlCheckBox, 0, -1, GetSystemMessage("uivf.seq.dlog.restore.23"), options));
  ZvCtlBuildMessageButton(d, nullptr, "uivf.seq.dlog.restore.30", 0, -1, DoRestoreCallback);
}

// Returns the dialog's own cabinet, not a copy, so the caller must not release it. Null means that
// the window has no dialog data or no cabinet, and the callbacks then do nothing.
SZvCab* SequencesManagerStoreValues(SMacDialogInfo* window) {
  SZvCtlData* data = ZvCtlDataForDialog(window);
  if (data == nullptr || data->valueCab == nullptr) return nullptr;
  ZvCtlStoreElementsToCab(window, data, false);
  // Storing took the page's own tab as "Next": Close must still end the manager.
  ZvCabPutAtom(data->valueCab, "Next", ASAtomFromString("X"));
  return data->valueCab;
}

// Ends the page with the id of the Close button and leaves "Next" alone. The manager therefore
// ends too if "Next" holds "X", as it does after SequencesManagerStoreValues.
void SequencesManagerClosePage(SMacDialogInfo* window) {
  if (SZvCtlData* data = ZvCtlDataForDialog(window)) ZvCtlTerminateDialog(window, data, kCloseId);
}

void RunSequencesManager(ASAtom category, const char* sequenceName, const char* tabCode) {
  // The export cabinet lives for the run of the host: the pages' choices
  // (report, backup and restore modes, the collect folder) are offered again
  // the next time the manager opens.
  static SZvCab* const values = ZvCabNewInner();
  const std::string code = tabCode ? tabCode : kManagerTabNone;
  // Without a tab code the manager opens on its manage page.
  ZvCabPutAtom(values, "Next", ASAtomFromString(code != kManagerTabNone ? code.c_str() : kManagerTabManage));
  for (;;) {
    const std::string page = PageOf(AtomText(values, "Next"));
    // Repeated on each round, so a category passed by the caller is preselected again on every
    // page, replacing what the previous page stored. Without a category the sequence name is
    // ignored and the values of the last run stay.
    if (category != kVFNoCategory) {
      ZvCabPutAtom(values, "Type", category);
      if (sequenceName != nullptr) ZvCabPutStringCopy(values, "Name", sequenceName);
    }
    // Must come after the page code was read and before the page runs. Opened without a tab code,
    // the manager reads the manage code, sets "X" and shows that page; a click on the backup tab
    // stores its code, so the loop continues, while closing the backup page with "X" still in
    // place ends it.
    ZvCabPutAtom(values, "Next", ASAtomFromString("X"));
    RunPage(page, values);
    if (AtomText(values, "Next") == "X") break;
  }
}

int SequencesCtlManageCallback(SMacDialogInfo* window, int, int, void* userData) {
  auto* state = static_cast<SSequencesElementInfo*>(userData);
  // The selection is read before the manager opens, and the name is kept as a copy of its own
  // while the pages run. An empty name is passed as null, which leaves the stored "Name"
  // untouched.
  const ASAtom category = SequencesElementsGetSelectedCategoryByKey(window, state);
  const std::string name = SequencesElementsSelectedItemName(window, state);
  RunSequencesManager(category, name.empty() ? nullptr : name.c_str(), kManagerTabNone);
  // The manager can rename, move or delete what the calling dialog shows, so its category key and
  // lists are brought up to date afterwards. The buttons come last because they depend on the
  // selection left by the refresh.
  SequencesDefaultCategoryKey(state);
  SequencesElementsDeepRefresh(window, true, state);
  SequencesEnableDisableButtons(window, state);
  return zvCtlCbStop;
}
