// The stick on art dialogs and their preview (see StickOnArtDialog.h). One
// preview exists at a time; everything runs on the host's main thread, so
// the module state needs no lock.
#include "marking/StickOnArtDialog.h"

#include <cstring>
#include <memory>
#include <vector>

#include "commands/CmdListReplay.h"
#include "commands/CmdParamsCheck.h"
#include "commands/CmdTypes.h"
#include "commands/ExecuteCommand.h"
#include "commands/PalettePlace.h"
#include "commands/ProcMan.h"
#include "core/cabinet/ZvCab.h"
#include "core/files/ZvPathConv.h"
#include "core/glue/Holders.h"
#include "core/glue/TextGlue.h"
#include "core/messages/MessageOutput.h"
#include "core/messages/MessageTable.h"
#include "dialogs/DialogTrace.h"
#include "dialogs/PageViewOutlines.h"
#include "dialogs/StringMru.h"
#include "dialogs/ZvCtlActions.h"
#include "dialogs/ZvCtlBuild.h"
#include "dialogs/ZvCtlDescription.h"
#include "dialogs/ZvCtlExport.h"
#include "dialogs/ZvCtlFilter.h"
#include "dialogs/ZvCtlPageScope.h"
#include "dialogs/ZvCtlPlatform.h"
#include "dialogs/ZvCtlStockInfo.h"
#include "dialogs/ZvCtlStockInputs.h"
#include "dialogs/ZvCtlStockPrompts.h"
#include "dialogs/ZvCtlStockRadios.h"
#include "dialogs/ZvCtlStockTabs.h"
#include "shell/fileinfo/FileInfo.h"
#include "host/api/HostException.h"
#include "host/api/Notifications.h"
#include "imposition/DialogValues.h"
#include "marking/AddNumbersDialog.h"
#include "marking/PageToolsDialogParts.h"
#include "marking/StickOnArt.h"
#include "marking/StickOnArtElements.h"
#include "marking/StickOnArtParams.h"
#include "pdf/Matrices.h"
#include "pdf/docinfo/DocProtection.h"
#include "shell/ControlPanel.h"
#include "shell/ImpCommands.h"
#include "shell/InsertPages.h"

using namespace prep;

// Builds the art placement dialog as a modal dialog or a modeless palette, and outlines on the
// front document's visible pages where the art would land. Choosing a file reopens the art
// document, which the dialog's run cabinet holds; changing a value refreshes the feedback texts;
// both then regenerate the preview from a copy of the current values. The preview lives in three
// module globals, which the page-drawn and document-closed notifications use as well. The modal
// form returns its parameters to the caller, while the palette runs the command itself on Apply.
const char* const StickOnArtUIParamKeys[] = {"E3", "E4", "E5", "E11", "E12", nullptr};

namespace {

constexpr char kRecordType[] = "PStickOnArtDialogV4Info";
constexpr char kCommandKey[] = "StickOnPages";
constexpr char kArtDocKey[] = "ArtPDDoc";
constexpr short kOkId = 1, kCloseId = 2;
// Both count characters, not bytes. Keep the limit at twice the kept part or more, so that the
// head and tail of a shortened name cannot overlap.
constexpr std::size_t kShortNameLimit = 20, kShortNameKeep = 10;
// The host's notification after a page view was drawn (procedure: view, client data).
constexpr NSelector kPageViewDidDrawNSEL = 13;

// The preview: the document outlined, the art document it was computed
// with (borrowed from the dialog) and a copy of the values.
AVDoc gPreviewDoc = nullptr;
// Can be null while gPreviewDoc is set, when no art file is open or the art document has closed;
// drawing then does nothing.
PDDoc gPreviewArt = nullptr;
// Owned here, unlike the two handles above: StickOnArtRegeneratePreview hands its duplicate over
// and StickOnArtFlushPreviewCache destroys it.
SZvCab* gPreviewParams = nullptr;

// Null when the window has no dialog data. The record belongs to the dialog's private cabinet, so
// callers borrow it and must not keep it beyond the dialog.
SStickOnArtDialogV4Info* RecordOf(SMacDialogInfo* window) {
  SZvCtlData* data = ZvCtlDataForDialog(window);
  if (data == nullptr) return nullptr;
  return static_cast<SStickOnArtDialogV4Info*>(
      ZvCabGetPointerNamedType(data->dialog->privateCab, kRecordType, kRecordType));
}

// Reads what FileChanged stored; null also when no file is chosen or the chosen one could not be
// opened. The run cabinet keeps ownership.
PDDoc ArtDocOf(SMacDialogInfo* window) {
  SZvCtlData* data = ZvCtlDataForDialog(window);
  if (data == nullptr || data->runCab == nullptr) return nullptr;
  return static_cast<PDDoc>(ZvCabGetPointerNamedType(data->runCab, kArtDocKey, kTypeZvPDDoc));
}

std::string CurrentPath(SMacDialogInfo* window) {
  ZvCabPtr values = DialogCurrentValues(window);
  // Starts empty because StickOnArtGetPathNameFromParams leaves its output alone when "Path" is
  // missing; a missing and an empty path thus look the same to callers.
  std::string path;
  StickOnArtGetPathNameFromParams(values.get(), &path);
  return path;
}

// The byte offsets where the UTF-8 characters of text begin.
std::vector<std::size_t> CharacterStarts(const std::string& text) {
  std::vector<std::size_t> starts;
  // UTF-8 continuation bytes have the form 10xxxxxx, so masking with 0xC0 gives 0x80 and they are
  // skipped. For the two bytes C3 A9, C3 masks to C0 and is recorded, while A9 masks to 80 and is
  // not.
  for (std::size_t i = 0; i < text.size(); ++i)
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) starts.push_back(i);
  return starts;
}

// A "DIPath" without a "Path" becomes the path the dialog shows.
void PathFromDIPath(SZvCab* cab) {
  SStickOnArtParams params = SStickOnArtParams::FromCab(cab);
  // A "Path" with text wins over "DIPath"; a missing value and an empty one count alike on both
  // sides.
  if (!params.path.value_or("").empty() || params.diPath.value_or("").empty()) return;
  std::string converted;
  PathConv_Utf8DIPath_To_Utf8Path(params.diPath->c_str(), &converted, kPathConvFailMarked);
  if (converted.empty()) return;
  params.path = converted;
  params.ToCab(cab);
}

// ---- Dialog actions

// Opens the art file at a UTF-8 path; raises the reason it cannot be opened
// (missing, damaged, locked with a password), which the user is told.
PDDoc OpenArtFile(const std::string& path) {
  ASFileSys fs = ASGetDefaultFileSys();
  ASPathNamePtr name(ASFileSysCreatePathNameUtf8(fs, path.c_str()));
  if (name == nullptr) ASRaise(InsertNoFileError());
  // The caller owns the document: FileChanged passes it on to the run cabinet, ArtFileUsable
  // closes it straight away.
  return PDDocOpen(name.get(), fs, nullptr, true);
}

// Opens the chosen art file for the preview (a protected or unreadable one
// is reported and leaves none), then redraws the preview.
void FileChanged(SMacDialogInfo* window) {
  SZvCtlData* data = ZvCtlDataForDialog(window);
  if (data == nullptr) return;
  const std::string path = CurrentPath(window);
  // Has to come before the removal below: taking the outlines away recomputes their boxes from the
  // art document, which must still be open. The comparison spares a preview made with another art
  // document.
  if (gPreviewArt != nullptr && gPreviewArt == ArtDocOf(window)) StickOnArtFlushPreviewCache(true);
  // Dropping the old entry first means that an empty path or a failed opening leaves no art,
  // rather than the previous file's.
  ZvCabRemove(data->runCab, kArtDocKey);
  if (!path.empty()) {
    try {
      // The holder closes the document if the protection check raises; release() gives it to the
      // cabinet only after the check has passed.
      PDDocPtr art(OpenArtFile(path));
      ExceptionIfPDDocProtected(art.get());
      ZvCabPutPDDocCloseOnFree(data->runCab, kArtDocKey, art.release());
    } catch (const HostException& e) {
      AutoExceptionMessageUTF8(GetSystemMessage("uivf.stickpages.task.openart"), e.code());
    }
  }
  // Reached after a failure too. ArtDocOf then answers null, so the new preview state has no art
  // and no outline is drawn.
  StickOnArtRegeneratePreview(window, RecordOf(window));
}

int InputChanged(SMacDialogInfo* window, int, int, void*) {
  SStickOnArtDialogV4Info* record = RecordOf(window);
  if (record == nullptr) return zvCtlCbGoOn;
  ZvCabPtr values = DialogCurrentValues(window);
  SetTriangleGroupFeedbackText(window, record->fileFeedback, StickOnArtFileFeedback(values.get()).c_str());
  StickOnArtInputChangedForWhereElements(window, values.get(), record->whereFeedback, record->horizontalSign,
                                         record->verticalSign);
  StickOnArtInputChangedForScaleAndRotateElements(window, values.get(), record->scaleFeedback);
  // Changes reported while the dialog loads update the texts only; Initialise draws the preview
  // through FileChanged, which does not test for loading.
  if (!DialogIsLoading(window)) StickOnArtRegeneratePreview(window, record);
  return zvCtlCbGoOn;
}

// The outline of where the art goes follows the front document: another one
// in front (the one it was drawn on closed, or the user turned to another)
// shows it at once.
int FrontDocChanged(SMacDialogInfo* window, int, int, void*) {
  StickOnArtRegeneratePreview(window, RecordOf(window));
  return zvCtlCbGoOn;
}

int Initialise(SMacDialogInfo* window, int controlId, int trigger, void* userData) {
  // With no art file yet, the file group is opened whatever fold state was merged in for it, since
  // the file has to be chosen there.
  if (CurrentPath(window).empty()) ShowHideTriangleGroupByKey(window, "E3", true);
  // Opens the art of the loaded parameters. InputChanged must still follow, as FileChanged leaves
  // the feedback texts alone.
  FileChanged(window);
  return InputChanged(window, controlId, trigger, userData);
}

int Terminate(SMacDialogInfo* window, int, int, void*) {
  VFCommandPaletteKeepPlace(ASAtomFromString(kCommandKey), window);
  // The outlines go while the dialog data, and with it the borrowed art document, still exists;
  // later their boxes could not be computed.
  StickOnArtFlushPreviewCache(true);
  return zvCtlCbGoOn;
}

int FileSelectionChanged(SMacDialogInfo* window, int, int trigger, void*) {
  // A selection made by loading is skipped because Initialise opens that file itself; without the
  // test it would be opened twice.
  if (trigger != zvCtlTrigSelChanged || DialogIsLoading(window)) return zvCtlCbGoOn;
  if (SStickOnArtDialogV4Info* record = RecordOf(window))
    FileListMruElemInfoChanged(window, kStickOnArtPathKey, record->fileList, record->fileInfo);
  FileChanged(window);
  return zvCtlCbGoOn;
}

int FileInfoClick(SMacDialogInfo* window, int, int, void*) {
  FileListMruElemInfoClick(window, kStickOnArtPathKey);
  return zvCtlCbStop;
}

// True when the dialog's "Path" opens as a PDF (it is remembered in the
// recent files); otherwise tells the user.
bool ArtFileUsable(SMacDialogInfo* window) {
  const std::string path = CurrentPath(window);
  if (path.empty()) {
    ErrMessageUTF8(GetSystemMessage("common.err.nofile"));
    return false;
  }
  // Opened only as a test and closed at once, apart from the preview's own document. The file may
  // have been moved or replaced since it was chosen, so Ok and Apply each try it afresh.
  try {
    PDDocClose(OpenArtFile(path));
  } catch (const HostException& e) {
    // The task that failed with the host's reason, then that no usable file is chosen.
    AutoExceptionMessageUTF8(GetSystemMessage("imputil2.task.getpagecount"), e.code());
    ErrMessageUTF8(GetSystemMessage("common.err.nofile"));
    return false;
  }
  // Comes after the test, so a path that fails to open is not added to the recent files here.
  StringMruAddString(FileListMru(), path.c_str());
  return true;
}

int ClickOk(SMacDialogInfo* window, int, int, void*) {
  // CmdMgrStickOnArtUI accepts this code as a confirmation, beside the button's id.
  return ArtFileUsable(window) ? zvCtlCbVerifyStoreEnd : zvCtlCbStop;
}

int ClickApply(SMacDialogInfo* window, int, int, void*) {
  // Sampled at the click, because the user may have let go of the keys by the time the run ends.
  const ASUns32 modifiers = AVSysGetModifiers();
  SZvCtlData* data = ZvCtlDataForDialog(window);
  // The file is tested first, so a file problem is reported before the elements are verified.
  if (!ArtFileUsable(window) || ZvCtlVerifyElements(window, data) == 0) return zvCtlCbStop;
  try {
    ZvCabPtr values(ZvCabDup(DialogCurrentValues(window).get()));
    SStickOnArtParams inPlace = SStickOnArtParams::FromCab(values.get());
    // Apply works on the open document. The value is set before the duplicate below is made, so it
    // holds for the run and for the remembered parameters.
    inPlace.newDoc = false;
    inPlace.ToCab(values.get());
    // The command gets its own duplicate, so that anything it writes into its parameters stays out
    // of the values remembered below.
    ZvCabPtr run(ZvCabDup(values.get()));
    SZvCab* result = nullptr;
    const bool ran = ExecuteVFCommand(ASAtomFromString(kCommandKey), false, false, true, run.get(), false, true, false,
                                      &result, nullptr, "Velm:ModelessClick") == 1;
    // Destroyed ahead of the early return, so a stopped run frees its result as a finished one
    // does.
    ZvCabDestroy(result);
    // A stopped run (it said why) is neither remembered nor counted as done;
    // the palette stays open.
    if (!ran) return zvCtlCbStop;
    ZvCtlStorePosToAltCab(window, data, values.get());
    VFUIParamsMergeOut(values.get(), kCommandKey, StickOnArtUIParamKeys);
    MergeAndStoreVFCommandParams(ASAtomFromString(kCommandKey), values.get());
    // The document has been changed by now, so the button can only close the palette, no longer
    // cancel the work.
    ZvCtlStock_ChangeCancelButtonToClose(window, nullptr);
    RegisterSuccessfulModelessCommand(kImpStickOnArt);
  } catch (const HostException& e) {
    AutoExceptionMessageUTF8(GetSystemMessage("uivf.stickpages.task.apply"), e.code());
    return zvCtlCbStop;
  }
  // Only a successful run gets here; after a stopped or failed one the palette stays open whatever
  // keys were held.
  if ((modifiers & 1) != 0) ZvCtlTerminateDialog(window, data, kCloseId);
  return zvCtlCbStop;
}

int ClickUndo(SMacDialogInfo* window, int, int, void*) {
  AVDoc front = AVAppGetActiveDoc();
  ASAtom key = ASAtomNull;
  // The command that would be undone must be this one; without the key test the button could take
  // back another command's work.
  if (front != nullptr && PDDocHasUndoableCommand(AVDocGetPDDoc(front), &key) && key == ASAtomFromString(kCommandKey)) {
    PerformUndo((AVSysGetModifiers() & 1) != 0 ? 1 : 0);
    ZvCtlStock_ChangeCancelButtonToClose(window, nullptr);
  } else {
    ErrMessageUTF8(GetSystemMessage("uivf.stickpages.err.no.undo"));
  }
  return zvCtlCbStop;
}

// Close: the open states of the groups are remembered for the next time.
int ClickClose(SMacDialogInfo* window, int, int, void*) {
  SZvCtlData* data = ZvCtlDataForDialog(window);
  // Without values there is nothing to remember, but the palette closes all the same.
  if (SZvCab* values = ZvCtlStoreElementsToCab(window, data, false))
    VFUIParamsMergeOut(values, kCommandKey, StickOnArtUIParamKeys);
  ZvCtlTerminateDialog(window, data, kCloseId);
  return zvCtlCbStop;
}

void OpenModeless(SZvCab* params) {
  ZvCtlCloseModelessDialogByClass(kAddMaskModelessClass);
  ZvCtlCloseModelessDialogByClass(kStickOnTextModelessClass);
  // The duplicate outlives this call, as the palette does. It is not freed here: the flags set in
  // StickOnArtDialog(false) destroy data, dialog and export cabinet on closing.
  SZvCab* values = ZvCabDup(params);
  // The play control holds a pointer meant for the current call; the palette stays open beyond it,
  // so its copy must not carry the pointer along.
  ZvCabRemove(values, ".PlayControl");
  VFUIParamsMergeIn(values, kCommandKey, StickOnArtUIParamKeys);
  // Has to run before the values are loaded, since the file list is bound to "Path".
  PathFromDIPath(values);
  SZvCtlData* data = ZvCtlCreateData(StickOnArtDialog(false));
  ZvCabPutBool(data->runCab, "Interactive", true);
  VFCommandPaletteSetExportCab(data, values);
  ZvCtlPlatformTestModeless(data, nullptr);
}

void RegisterPreviewNotificationsOnce() {
  // Nothing here unregisters, so the flag keeps a later preview from registering the callbacks
  // again and having them called twice per event.
  static bool registered = false;
  if (registered) return;
  registered = true;
  const ASAtom owner = ASAtomFromString("VELM_VelmarFolidorPlus5");
  AVAppRegisterNotification(AVDocDidCloseNSEL, owner, reinterpret_cast<void*>(&StickOnArtPreview_AVDocClosed), nullptr);
  AVAppRegisterNotification(kPageViewDidDrawNSEL, owner, reinterpret_cast<void*>(&StickOnArtPreview_AVPageViewDidDraw),
                            nullptr);
  AVAppRegisterNotification(PDDocDidCloseNSEL, owner, reinterpret_cast<void*>(&StickOnArtPreview_PDDocDidClose),
                            nullptr);
}

ASFixedRect PageRect(double x, double y, double w, double h) {
  // The rectangle's order is left, top, right, bottom, and page space grows upwards, so the top is
  // y + h. For x 10, y 20, w 100, h 50 the result is 10, 70, 110, 20.
  return {FloatToFixed(x), FloatToFixed(y + h), FloatToFixed(x + w), FloatToFixed(y)};
}

}  // namespace

// ---- Description

std::string StickOnArtFileFeedback(SZvCab* values) {
  std::string path;
  if (!StickOnArtGetPathNameFromParams(values, &path)) return {};
  // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, so the whole path serves as
  // the name.
  std::string name = path.substr(path.find_last_of('/') + 1);
  const std::vector<std::size_t> starts = CharacterStarts(name);
  // A name of 20 characters stays whole; one of 24 keeps characters 0 to 9 and 14 to 23 with dots
  // between. Cutting at the recorded starts never splits a multi-byte character.
  if (starts.size() > kShortNameLimit)
    name = name.substr(0, starts[kShortNameKeep]) + "..." + name.substr(starts[starts.size() - kShortNameKeep]);
  const SStickOnArtParams art = SStickOnArtParams::FromCab(values);
  if (art.range.value_or(ASAtomFromString("AllDoc")) == ASAtomFromString("AllDoc")) return name;
  // A missing bound reads as -1, and any bound below 1 leads to the text without numbers. Pages 3
  // and 3 give the single-page text, 3 and 7 the one naming both. The from >= 1 test keeps two
  // missing bounds from passing as one page.
  const int from = art.fromPage.value_or(-1), to = art.toPage.value_or(-1);
  if (from >= 1 && from == to) return name + FormatSystemMessage("uivf.stickpages.dlg.insrange.7", {from});
  if (from < 1 || to < 1) return name + GetSystemMessage("uivf.stickpages.dlg.insrange.9");
  return name + FormatSystemMessage("uivf.stickpages.dlg.insrange8", {from, to});
}

SZvCtlDialog* StickOnArtDialog(bool modal) {
  // The palette has to free itself on closing, hence the three flags. The modal dialog gets none,
  // because CmdMgrStickOnArtUI holds it in owning pointers and it would be freed twice.
  SZvCtlDialog* d = ZvCtlNewDialog(GetSystemMessage("uivf.stickpages.dlg.title"),
                                   modal ? 0
                                         : zvCtlDialogFlag_DestroyDataOnClose | zvCtlDialogFlag_DestroyDialogOnClose |
                                               zvCtlDialogFlag_DestroyExportCabOnClose);
  if (!modal) d->modelessClassName = kStickOnArtDialogClass;
  auto* record = new SStickOnArtDialogV4Info();
  // The callbacks look the record up here long after this function has returned; the deleter frees
  // it together with the private cabinet.
  ZvCabPutPointerNamedType(d->privateCab, kRecordType, kRecordType, record,
                           [](void* p) { delete static_cast<SStickOnArtDialogV4Info*>(p); });

  SZvCtlElem* file = ZvCtlStockTriangleGroup(d, nullptr, 0, GetSystemMessage("uivf.stickpages.dlg.dlg.10"), "E3",
                                             &record->fileTriangle, &record->fileFeedback);
  // The summary takes the row's width, so that a folded group shows it as
  // soon as the dialog opens (the groups below line up with it).
  if (record->fileFeedback != nullptr) ZvCtlOrFlags2(record->fileFeedback, zvCtlFlag2_FillAvailable);
  // The file group carries the load and closing hooks for the whole dialog, so they must move
  // along if the group is ever replaced.
  ZvCtlSetActionCallback(file, zvCtlTrigAfterLoad, Initialise, nullptr);
  ZvCtlSetActionCallback(file, zvCtlTrigClosing, Terminate, nullptr);
  SZvCtlElem* fileRow = ZvCtlAddNewElement(d, zvCtlLayoutGroup, 0, -1, "", file);
  record->fileList = ZvCtlNewFileListMruElem(d, fileRow, zvCtlFlag_SameRow, kStickOnArtPathKey, 550, "MRU:File",
                                             FileSelectionChanged, nullptr);
  record->fileInfo = InfoIconElem(d, fileRow, 0);
  ZvCtlSetActionCallback(record->fileInfo, zvCtlTrigClick, FileInfoClick, nullptr);
  // These are pages of the art file, so the current-page and odd/even choices are switched off;
  // StickOnArtArtRange reads just these three keys.
  ZvCtlStock_PageScope1(d, 0, file, 0, 0, 0, 1u | kPageScopeNoCurrentPage | kPageScopeNoEvenOdd, kStickOnArtRangeKey,
                        kStickOnArtFromPageKey, kStickOnArtToPageKey, nullptr, nullptr, nullptr, nullptr, nullptr);

  // The builders write their feedback elements into the record, from which InputChanged passes
  // them to the matching update calls.
  StickOnArtDialogV4WhereElements(d, nullptr, &record->whereFeedback, &record->horizontalSign, &record->verticalSign);
  ZvCtlStock_PageScope2Triangle(d, 0, nullptr, nullptr, 193, "E5", nullptr, nullptr);
  StickOnArtDialogV4ScaleAndRotateElements(d, nullptr, &record->scaleFeedback);

  if (modal) {
    ZvCtlBuildMessageButtonWithTip(d, nullptr, "common.button.ok", nullptr,
                                   zvCtlFlag_BottomAnchor | zvCtlFlag_SameRow | zvCtlFlag_VerifyStoreClose, kOkId,
                                   ClickOk);
    ZvCtlStock_CancelButton(d);
  } else {
    // Apply verifies and stores without closing, so Return presses it.
    ZvCtlBuildMessageButtonWithTip(
        d, nullptr, "common.button.apply", "uivf.stickpages.tip.apply",
        zvCtlFlag_BottomAnchor | zvCtlFlag_SameRow | zvCtlFlag_VerifyStoreClose | zvCtlFlag_NoAutoClose, kOkId,
        ClickApply);
    ControlPanelFollowUndoOf(
        ZvCtlBuildMessageButtonWithTip(d, nullptr, "common.button.undomodeless.undo", "uivf.stickpages.tip.undo",
                                       zvCtlFlag_BottomAnchor | zvCtlFlag_SameRow, -1, ClickUndo),
        kCommandKey);
    ZvCtlBuildMessageButtonWithTip(d, nullptr, "common.button.undomodeless.cancel", nullptr,
                                   zvCtlFlag_BottomAnchor | zvCtlFlag_CloseWithId, kCloseId, ClickClose);
  }
  ZvCtlDialogSetGeneralChangeCallback(d, nullptr, InputChanged, nullptr);
  // Left out for the modal dialog, which keeps the user from bringing another document to the
  // front.
  if (!modal) ZvCtlSetActionCallback(d->firstElem, zvCtlTrigFrontDocChanged, FrontDocChanged, nullptr);
  ZvCtlDialogSuggestSize(d, 600, 300);
  CmdDialogCheckParams(d, ASAtomFromString("StickOnPages"), true);
  return d;
}

// True means a confirmed modal dialog whose params are ready to run. The palette path returns
// false although nothing was cancelled, because ClickApply starts the command later.
ASBool CmdMgrStickOnArtUI(SZvCab*, SZvCab* params) {
  const bool interactive = ZvCabGetBool(params, "Interactive", true);
  const char* caller =
      ZvCabGetString(static_cast<SZvCab*>(ZvCabGetPointerNamedType(params, ".PlayControl", kTypeZvCab)), "Caller");
  // Just these two callers get the palette; a call with another caller or none, or one that is not
  // interactive, goes through the modal path.
  if (interactive && caller != nullptr &&
      (std::strcmp(caller, "Velm:DirectUI") == 0 || std::strcmp(caller, "Velm:ModelessClick") == 0)) {
    OpenModeless(params);
    return false;
  }
  VFUIParamsMergeIn(params, kCommandKey, StickOnArtUIParamKeys);
  PathFromDIPath(params);
  int result = 0;
  {
    // Declared before the data so that it is destroyed after it: the data refers to the dialog.
    ZvCtlDialogPtr dialog(StickOnArtDialog(true));
    ZvCtlDataPtr data(ZvCtlCreateData(dialog.get()));
    ZvCtlDataSetExportCab(data.get(), params, nullptr);
    ZvCabPutBool(data->runCab, "Interactive", interactive);
    result = ZvCtlPlatformTestModal(data.get(), nullptr);
  }
  // Done before the result is tested, so the fold states are kept after a cancel too.
  VFUIParamsMergeOut(params, kCommandKey, StickOnArtUIParamKeys);
  if (result != kOkId && result != zvCtlCbVerifyStoreEnd) return false;
  SStickOnArtParams confirmed = SStickOnArtParams::FromCab(params);
  confirmed.requiredVersion = "vf4alphabase[VF 4.0/VBF 4.0 alpha]";
  confirmed.ToCab(params);
  return true;
}

// ---- Preview

void StickOnArtRegeneratePreview(SMacDialogInfo* window, SStickOnArtDialogV4Info*) {
  AVDoc front = AVAppGetActiveDoc();
  // Leaves an existing preview as it is; when its document closes, StickOnArtPreview_AVDocClosed
  // drops it.
  if (front == nullptr || window == nullptr) return;
  SZvCab* values = ZvCabDup(DialogCurrentValues(window).get());
  PDDoc pdDoc = AVDocGetPDDoc(front);
  ProcManCheckSourceChangeDoc(values, front, pdDoc);
  PDDoc art = ArtDocOf(window);
  AVPageView view = AVDocGetPageView(front);
  if (art != nullptr && view != nullptr) {
    SArtRect placed;
    try {
      // Tries only the page now in view; if that page receives no art, the view is not moved.
      if (StickOnArtGetBoundingRect2(front, pdDoc, AVPageViewGetPageNum(view), art, values, &placed)) {
        const ASFixedRect box = PageRect(placed.x, placed.y, placed.w, placed.h);
        // The view follows the art the user picks without changing its zoom.
        AVPageViewMakeRectVisible(view, &box, false);
      }
    } catch (const HostException&) {
      // A page whose placement cannot be computed is not scrolled to.
    }
  }
  RegisterPreviewNotificationsOnce();
  // Must precede the assignments below: the old outlines can be found again only from the old
  // document, art and values.
  StickOnArtFlushPreviewCache(true);
  gPreviewDoc = front;
  gPreviewArt = art;
  gPreviewParams = values;
  StickOnArtShowOrRemovePreview(front, art, true);
}

// Drawing and removing share one path and both recompute the boxes from gPreviewParams, so a
// removal matches the earlier drawing only while values and art are unchanged.
void StickOnArtShowOrRemovePreview(AVDoc avDoc, PDDoc artDoc, bool show) {
  AVPageView view = avDoc != nullptr ? AVDocGetPageView(avDoc) : nullptr;
  if (view == nullptr || artDoc == nullptr || gPreviewParams == nullptr) return;
  PDDoc pdDoc = AVDocGetPDDoc(avDoc);
  const ASInt32 lastVisible = AVPageViewGetLastVisiblePageNum(view);
  // Pages that scroll into view later get their outline from StickOnArtPreview_AVPageViewDidDraw.
  // A negative first page number ends the loop at once.
  for (ASInt32 i = AVPageViewGetFirstVisiblePageNum(view); i >= 0 && i <= lastVisible; ++i) {
    SArtRect placed;
    try {
      // False marks a page outside the target range or its odd/even filter.
      if (!StickOnArtGetBoundingRect2(avDoc, pdDoc, i, artDoc, gPreviewParams, &placed)) continue;
    } catch (const HostException&) {
      continue;  // a page whose placement cannot be computed gets no outline
    }
    const ASFixedRect box = PageRect(placed.x, placed.y, placed.w, placed.h);
    AVPageViewDrawOrRemovePreviewOutlineForOffset(view, i, &box, show);
  }
}

// Pass false when the document is closing and its view should no longer be drawn on; the stored
// state is dropped either way. The removal comes first because it still reads that state.
void StickOnArtFlushPreviewCache(bool remove) {
  if (gPreviewDoc != nullptr && remove) StickOnArtShowOrRemovePreview(gPreviewDoc, gPreviewArt, false);
  gPreviewDoc = nullptr;
  gPreviewArt = nullptr;
  ZvCabDestroy(gPreviewParams);
  gPreviewParams = nullptr;
}

void StickOnArtPreview_AVDocClosed(AVDoc doc, void*) {
  // With no preview stored gPreviewDoc is null, and a null doc would compare equal to it; the
  // second test catches that.
  if (doc != gPreviewDoc || doc == nullptr) return;
  StickOnArtFlushPreviewCache(false);
}

void StickOnArtPreview_AVPageViewDidDraw(AVPageView view, void*) {
  // The host reports views of other documents too, so these are filtered out. The redraw takes the
  // stored values, not the dialog's present ones, so that a later removal computes the same boxes.
  if (gPreviewDoc == nullptr || gPreviewArt == nullptr || gPreviewParams == nullptr ||
      AVPageViewGetAVDoc(view) != gPreviewDoc)
    return;
  StickOnArtShowOrRemovePreview(gPreviewDoc, gPreviewArt, true);
}

void StickOnArtPreview_PDDocDidClose(PDDoc doc, void*) {
  // Forgets a handle that would otherwise dangle; with it null, StickOnArtShowOrRemovePreview
  // returns early until a regeneration supplies another art document.
  if (doc != nullptr && doc == gPreviewArt) gPreviewArt = nullptr;
}

// Null when no preview is stored. A document here does not prove that outlines are showing, as it
// is recorded even when no art is open.
AVDoc StickOnArtPreviewDocument() { return gPreviewDoc; }
