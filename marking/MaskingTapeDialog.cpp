// The masking-tape dialogs (see MaskingTapeDialog.h). The modeless dialog's
// state (its window, the page view it started on, the status label) is
// process-wide and touched only on the host's main thread.
#include "marking/MaskingTapeDialog.h"

#include <cstring>
#include <string>
#include <vector>

#include "commands/CmdParamsCheck.h"
#include "commands/ExecuteCommand.h"
#include "commands/PalettePlace.h"
#include "commands/CmdListReplay.h"
#include "core/cabinet/ZvCab.h"
#include "core/cabinet/ZvCabHelpers.h"
#include "core/cabinet/ZvCabValues.h"
#include "core/glue/Holders.h"
#include "core/messages/MessageOutput.h"
#include "core/messages/MessageTable.h"
#include "core/text/Utf8.h"
#include "dialogs/DialogTrace.h"
#include "dialogs/DocHelpers.h"
#include "dialogs/ZvCtlActions.h"
#include "dialogs/ZvCtlBuild.h"
#include "dialogs/ZvCtlDescription.h"
#include "dialogs/ZvCtlExport.h"
#include "dialogs/ZvCtlFilter.h"
#include "dialogs/ZvCtlPageScope.h"
#include "dialogs/ZvCtlPlatform.h"
#include "dialogs/ZvCtlStockInputs.h"
#include "dialogs/ZvCtlStockRadios.h"
#include "engine/Alignment.h"
#include "host/api/HostException.h"
#include "imposition/DialogValues.h"
#include "marking/AddNumbersDialog.h"
#include "marking/MaskingTapeCommand.h"
#include "marking/MaskingTapeEngine.h"
#include "marking/MaskingTapeParams.h"
#include "marking/MaskingTapeTool.h"
#include "marking/PageToolsDialogParts.h"
#include "pdf/colour/ImpCol.h"
#include "pdf/colour/ImpColDialog.h"
#include "shell/ControlPanel.h"
#include "shell/GeneralPrefs.h"
#include "shell/ImpCommands.h"

namespace {

constexpr short kOkId = 1, kCloseId = 2, kApplyId = 10, kUndoId = 11, kLastId = 12, kScopeId = 20, kStatusId = 30,
                kColourTextId = 40, kColourButtonId = 41;
constexpr size_t kLabelMax = 149;
constexpr ASInt32 kMaxListValues = 10000;
constexpr char kWhite[] = "DeviceRGB 1 1 1";

struct SMaskDialogState {
  SMacDialogInfo* dialog = nullptr;
  AVPageView startView = nullptr;
  std::string label;
  bool scopeDisabled = false;
  bool opening = false;  // the tool's activation while the dialog opens finds it on its way
};

SMaskDialogState& State() {
  static SMaskDialogState state;
  return state;
}

ASAtom CommandKey() { return ASAtomFromString(kMaskCommandKey); }

AVPageView FrontPageView() {
  AVDoc front = AVAppGetActiveDoc();
  return front != nullptr ? AVDocGetPageView(front) : nullptr;
}

// Cut to the label's size on a whole character.
void SetLabel(std::string text) {
  text.resize(UTF8CutLength(text.data(), text.size(), kLabelMax));
  State().label = std::move(text);
}

void SetStartLabel() { SetLabel(GetSystemMessage(SomeRedoableMask() ? "uimask.startorlast" : "uimask.dragmouse")); }

bool ModifierHeld() { return (AVSysGetModifiers() & 1) != 0; }

void MaskDialogSetStatus(SMacDialogInfo* window);

// The palette acts on the document its masks are drawn on, and then on the
// one it taped last (for Undo), never on whatever document is in front: it
// keeps that document (PaletteSetDocument), which the framework forgets when
// it closes.
void PaletteDocumentClosed(SMacDialogInfo* window, AVDoc closing) {
  // The areas drawn there go with it, whichever hears of the close first
  // (the tool drops them too).
  if (PendingMasksDocument() == closing) RemoveAllPendingMasks();
  MaskDialogSetStatus(window);
}

void KeepDocument(SMacDialogInfo* window, AVDoc doc) { PaletteSetDocument(window, doc, PaletteDocumentClosed); }

// The last run of the command in the palette's document, when it can be undone.
bool TapedRunToUndo(SMacDialogInfo* window) {
  AVDoc doc = PaletteDocument(window);
  ASAtom key = ASAtomNull;
  return doc != nullptr && PDDocHasUndoableCommand(AVDocGetPDDoc(doc), &key) && key == CommandKey();
}

// Buttons and status after every change.
void MaskDialogSetStatus(SMacDialogInfo* window) {
  SZvCtlData* data = ZvCtlDataForDialog(window);
  if (data == nullptr) return;
  if (AVDoc drawnOn = PendingMasksDocument()) KeepDocument(window, drawnOn);
  ZvCtlEnableOrDisableElemById(window, data, kApplyId, IsSomePendingMasks());
  // Undo takes back the last mask drawn, else the last run in the palette's
  // document: with neither there is nothing to undo.
  ZvCtlEnableOrDisableElemById(window, data, kUndoId, IsSomePendingMasks() || TapedRunToUndo(window));
  ZvCtlEnableOrDisableElemById(window, data, kLastId, SomeRedoableMask());
  // Masks drawn on another view: the page choice would not say where they go.
  if (!State().scopeDisabled && !AreAllPendingMasksThisPageView(State().startView)) {
    State().scopeDisabled = true;
    ZvCtlEnableOrDisableElemChildrenById(window, data, kScopeId, false);
    ZvCtlEnableOrDisableElemById(window, data, kScopeId, false);
  }
  // Without a document there is nothing to tape: the pages and the colour
  // wait for one, and the status says so.
  const bool document = AVAppGetActiveDoc() != nullptr || PaletteDocument(window) != nullptr;
  if (!State().scopeDisabled) {
    ZvCtlEnableOrDisableElemChildrenById(window, data, kScopeId, document);
    ZvCtlEnableOrDisableElemById(window, data, kScopeId, document);
  }
  ZvCtlEnableOrDisableElemById(window, data, kColourButtonId, document);
  std::string status = GetSystemMessage(document ? "uimask.dragmouse" : "uimask.nodocument");
  if (IsSomePendingMasks()) status = GetSystemMessage("uimask.clickundo");
  else if (SomeRedoableMask() && document) status = State().label;
  DialogSetText(window, kStatusId, status);
}

// ---- Colour elements (both dialogs)

std::string ColourInWords(SZvCab* values) {
  char text[1000] = "";
  ImpColFormat(SMaskParams::FromCab(values).ColourText(), text, sizeof text,
               GetSystemMessage("common.mask.default.white"));
  return text;
}

int MaskDialogV4InitialiseColour(SMacDialogInfo* window, int, int, void*) {
  DialogSetText(window, kColourTextId, ColourInWords(DialogCurrentValues(window).get()));
  return zvCtlCbGoOn;
}

int MaskDialogV4TextColour(SMacDialogInfo* window, int, int, void*) {
  SZvCab* exportCab = ZvCtlExportCabForDialog(window);
  if (exportCab == nullptr) return zvCtlCbStop;
  if (ImpColSelect(SMaskParams::FromCab(exportCab).ColourText(), MaskKey::kMaskColour,
                   GetSystemMessage("common.mask.default.white"), kWhite, exportCab)) {
    DialogSetText(window, kColourTextId, ColourInWords(exportCab));
    ZvCtlDoUserActionForDialog(window, zvCtlTrigRefresh);
  }
  return zvCtlCbStop;
}

void MaskDialogColourElements(SZvCtlDialog* d) {
  if (gVFClassic3) return;
  // One row: the button (on its own, not in a run of buttons), a spacer,
  // the preview and the colour in words.
  ZvCtlBuildMessageButton(d, nullptr, "uimask.mask.color", zvCtlFlag_SameRow | zvCtlFlag_LoneButton, kColourButtonId,
                          MaskDialogV4TextColour);
  ZvCtlAddNewElement(d, zvCtlSpacer, zvCtlFlag_SameRow, -1, "", nullptr);
  ImpColPDFCtlPreview(d, nullptr, zvCtlFlag_SameRow, MaskKey::kMaskColour, kWhite, 22, 22);
  SZvCtlElem* words = ZvCtlAddNewElement(d, zvCtlStaticText, 0, kColourTextId, "Text here MMMMMMMMMMMM", nullptr);
  ZvCtlSetActionCallback(words, zvCtlTrigAfterLoad, MaskDialogV4InitialiseColour, nullptr);
}

// ---- The modeless dialog's actions

void LoadAndAttach(SZvCab* values) {
  if (ZvCabGetPendingMasksAsXYWH(values, MaskKey::kXYWHList)) RedoPendingMask(FrontPageView(), true);
}

int MaskDialogInitialise(SMacDialogInfo* window, int, int, void*) {
  State().dialog = window;
  State().scopeDisabled = false;
  if (State().startView != nullptr) KeepDocument(window, AVPageViewGetAVDoc(State().startView));
  SetStartLabel();
  SZvCab* imported = ZvCtlExportCabForDialog(window);
  if (imported != nullptr && SMaskParams::FromCab(imported).ReloadOrDefault()) LoadAndAttach(imported);
  MaskDialogSetStatus(window);
  DialogTraceRequestInitialfocus(window, kCloseId);
  return zvCtlCbGoOn;
}

int MaskDialogDestroy(SMacDialogInfo* window, int, int, void*) {
  VFCommandPaletteKeepPlace(CommandKey(), window);
  CancelPendingMask(true);
  NotifyMaskDialogBoxClosed();
  if (State().dialog == window) State().dialog = nullptr;
  return zvCtlCbGoOn;
}

// One run of the command without its dialog on the document the masks were
// drawn on.
ASInt32 RunTape(AVDoc doc, SZvCab* values, SZvCab** result) {
  ZvCabPtr run(ZvCabDup(values));
  return ExecuteVFCommandWithSource(doc, nullptr, CommandKey(), run.get(), false, true, result, nullptr,
                                    "Velm:ModelessClick");
}

int MaskApplyButton(SMacDialogInfo* window, int controlId, int, void*) {
  const bool closeAfter = ModifierHeld();
  SZvCtlData* data = ZvCtlDataForDialog(window);
  // Areas drawn on a page deleted since have nowhere to go: they are dropped,
  // and the user is told, before anything runs.
  if (const int gone = RemovePendingMasksOnDeletedPages(); gone > 0) {
    ErrMessageUTF8(FormatSystemMessage("uimask.err.pagedeleted", {gone}).c_str());
    MaskDialogSetStatus(window);
    return zvCtlCbStop;
  }
  AVDoc doc = PendingMasksDocument();
  if (doc == nullptr) {
    MaskDialogSetStatus(window);
    return zvCtlCbStop;
  }
  ZvCabPtr values(ZvCabDup(DialogCurrentValues(window).get()));
  ZvCabRemove(values.get(), MaskKey::kReload);
  ZvCabPutPendingMasksAsXYWH(values.get(), MaskKey::kXYWHList);
  SMaskParams run = SMaskParams::FromCab(values.get());
  run.origin = kAlignBL;
  run.newDoc = false;
  run.ToCab(values.get());
  AddMaskSetRequires(values.get());
  // Only a run that taped its areas is remembered and counted as done; a
  // stopped run (it said why) keeps the areas for another try.
  bool taped = true;
  try {
    if (IsAllPendingMasksSamePage()) {
      SZvCab* result = nullptr;
      taped = RunTape(doc, values.get(), &result) == 1;
      const ASInt32 pages = ZvCabGetInt(result, "PagesProcessed", 0);
      ZvCabDestroy(result);
      if (taped) {
        ZvCtlStorePosToAltCab(window, data, values.get());
        MergeAndStoreVFCommandParams(CommandKey(), values.get());
        SetLabel(FormatSystemMessage(
            "uimask.applied",
            {static_cast<int>(pages), GetSystemMessage(pages == 1 ? "common.page" : "common.pages")}));
      }
    } else {
      // Each area on its own page only, in the chosen colour; the stored
      // parameters stay as they were.
      const SMaskParams shared = SMaskParams::FromCab(values.get());
      while (taped && IsSomePendingMasks()) {
        ZvCabPtr one(ZvCabNewInner());
        SMaskParams{.maskColour = shared.maskColour, .requiredVersion = shared.requiredVersion, .newDoc = false}.ToCab(
            one.get());
        ZvCabPutLastPendingMaskOnly(one.get(), MaskKey::kPositions);
        ZvCabPutAtom(one.get(), "Source:Range:RangeType", ASAtomFromString("SubDoc"));
        const ASInt32 page = LastPendingMaskPageNumber() + 1;
        ZvCabPutInt(one.get(), "Source:Range:From", page);
        ZvCabPutInt(one.get(), "Source:Range:To", page);
        taped = RunTape(PendingMasksDocument(), one.get(), nullptr) == 1;
        if (!taped) break;
        SetLabel(GetSystemMessage("uimask.appliedspecific"));
        RemoveLastPendingMask();
      }
    }
    if (taped) {
      SetLabel(State().label + GetSystemMessage("uimask.appliedcanundo"));
      ZvCtlStock_ChangeCancelButtonToClose(window, nullptr);
      CancelPendingMask(true);
      KeepDocument(window, doc);
      RegisterSuccessfulModelessCommand(kImpStickOnTape);
    }
  } catch (...) {
    taped = false;
    AutoExceptionMessageCurrent(GetSystemMessage("uimask.task.applytape"));
  }
  MaskDialogSetStatus(window);
  // With the modifier key held the palette closes after its run, as the
  // Apply request (its id) ends it; a run that did not tape stays open.
  if (closeAfter && taped) {
    CancelPendingMask(true);
    ZvCtlTerminateDialog(window, data, controlId);
  }
  return zvCtlCbStop;
}

int MaskUndoButton(SMacDialogInfo* window, int, int, void*) {
  if (IsSomePendingMasks()) {
    UndoOnePendingMask(true);
  } else if (TapedRunToUndo(window)) {
    if (PerformUndoOnPDDoc(AVDocGetPDDoc(PaletteDocument(window)), ModifierHeld())) ControlPanelEnableDisableButtons();
    ZvCtlStock_ChangeCancelButtonToClose(window, nullptr);
    SetLabel(GetSystemMessage("uimask.doneundo"));
  } else {
    ErrMessageUTF8(GetSystemMessage("uimask.no.undo"));
  }
  MaskDialogSetStatus(window);
  return zvCtlCbStop;
}

int MaskLastButton(SMacDialogInfo* window, int, int, void*) {
  if (SomeRedoableMask() && AVAppGetActiveDoc() != nullptr) {
    RedoPendingMask(FrontPageView(), true);
    MaskDialogSetStatus(window);
  }
  return zvCtlCbStop;
}

int MaskCloseButton(SMacDialogInfo* window, int, int, void*) {
  if (IsSomePendingMasks() && !ModifierHeld() && ConfirmMessageUTF8(GetSystemMessage("uimask.confirm.close"), 1) == 0)
    return zvCtlCbStop;
  CancelPendingMask(true);
  // The values go into the dialog's own cabinet only: the command's last
  // parameters are what an Apply ran with.
  SZvCtlData* data = ZvCtlDataForDialog(window);
  ZvCtlStoreElementsToCab(window, data, false);
  ZvCtlTerminateDialog(window, data, kCloseId);
  return zvCtlCbStop;
}

// A document opened or closed: the palette follows (see MaskDialogSetStatus).
int FrontDocChanged(SMacDialogInfo* window, int, int, void*) {
  MaskDialogSetStatus(window);
  return zvCtlCbGoOn;
}

SZvCtlDialog* ModelessDialog() {
  SZvCtlDialog* d = ZvCtlNewDialog(GetSystemMessage("dlg.addmaskingtape.title"),
                                   zvCtlDialogFlag_DestroyDataOnClose | zvCtlDialogFlag_DestroyDialogOnClose |
                                       zvCtlDialogFlag_DestroyExportCabOnClose);
  d->modelessClassName = kAddMaskModelessClass;
  SZvCtlElem* intro = ZvCtlBuildMessageText(d, nullptr, "dlg.addmaskingtape.1");
  ZvCtlSetActionCallback(intro, zvCtlTrigAfterLoad, MaskDialogInitialise, nullptr);
  ZvCtlSetActionCallback(intro, zvCtlTrigClosing, MaskDialogDestroy, nullptr);
  ZvCtlSetActionCallback(intro, zvCtlTrigFrontDocChanged, FrontDocChanged, nullptr);
  SZvCtlElem* scope = ZvCtlBuildMessageGroupBox(d, nullptr, "dlg.addmaskingtape.2", 0, kScopeId);
  ZvCtlStock_PageScope2(d, 0, scope, nullptr, kPageScopePlainGroup, nullptr, nullptr);
  MaskDialogColourElements(d);
  // Sized for the longest status text; the real one is set when it opens.
  ZvCtlBuildMessageText(d, nullptr, "uimask.startorlast", 0, kStatusId);
  // Apply acts without closing; it is the default button (Return presses it, and it stands at the
  // right of the row), as in the other stick-on windows.
  ZvCtlBuildMessageButtonWithTip(
      d, nullptr, "common.button.apply", "uimask.tip.apply",
      zvCtlFlag_BottomAnchor | zvCtlFlag_SameRow | zvCtlFlag_VerifyStoreClose | zvCtlFlag_NoAutoClose, kApplyId,
      MaskApplyButton);
  ZvCtlBuildMessageButtonWithTip(d, nullptr, "common.button.undomodeless.undo", "uimask.tip.undo",
                                 zvCtlFlag_BottomAnchor | zvCtlFlag_SameRow, kUndoId, MaskUndoButton);
  ZvCtlBuildMessageButtonWithTip(d, nullptr, "dlg.addmaskingtape.14", "uimask.tip.last",
                                 zvCtlFlag_BottomAnchor | zvCtlFlag_SameRow, kLastId, MaskLastButton);
  ZvCtlBuildMessageButtonWithTip(d, nullptr, "common.button.undomodeless.cancel", nullptr,
                                 zvCtlFlag_BottomAnchor | zvCtlFlag_CloseWithId, kCloseId, MaskCloseButton);
  return d;
}

// ---- The modal dialog

int ModalOkClick(SMacDialogInfo* window, int, int, void*) {
  return ModalAddMaskModelessDialogOk(DialogCurrentValues(window).get()) ? zvCtlCbVerifyStoreEnd : zvCtlCbStop;
}

SZvCtlDialog* ModalDialog() {
  SZvCtlDialog* d = ZvCtlNewDialog(GetSystemMessage("dlg.addmaskingtape.title"), 0);
  ZvCtlBuildMessageText(d, nullptr, "dlg.addmaskingtape.modal.30");
  ZvCtlBuildMessageText(d, nullptr, "dlg.addmaskingtape.modal.31");
  SZvCtlElem* boxes = ZvCtlBuildMessageGroupBox(d, nullptr, "dlg.addmaskingtape.modal.32");
  ZvCtlBuildMessageText(d, boxes, "dlg.addmaskingtape.modal.34");
  ZvCtlStock_PageUnitListInput(d, zvCtlFlag_SameRow, boxes, 0, kMaxListValues, 300, MaskKey::kXYWHList);
  ZvCtlStock_CurrentPageUnitText(d, 0, boxes);
  SZvCtlElem* origin = ZvCtlBuildMessageGroupBox(d, nullptr, "dlg.addmaskingtape.modal.33");
  ZvCtlStock_Align6Or9RadioOnly(d, origin, MaskKey::kOrigin, "MaskingTapeOrigin", false, false, nullptr, nullptr);
  SZvCtlElem* scope = ZvCtlBuildMessageGroupBox(d, nullptr, "dlg.addmaskingtape.2");
  ZvCtlStock_PageScope2(d, 0, scope, nullptr, kPageScopePlainGroup | 1, nullptr, nullptr);
  MaskDialogColourElements(d);
  SZvCtlElem* ok =
      ZvCtlAddNewElement(d, zvCtlPushButton, zvCtlFlag_BottomAnchor | zvCtlFlag_SameRow | zvCtlFlag_VerifyStoreClose,
                         kOkId, GetSystemMessage("common.button.ok"), nullptr);
  ZvCtlSetActionCallback(ok, zvCtlTrigClick, ModalOkClick, nullptr);
  ZvCtlStock_CancelButton(d);
  CmdDialogCheckParams(d, ASAtomFromString(kMaskCommandKey), true);
  return d;
}

}  // namespace

// ---- The modeless dialog

SMacDialogInfo* AddMaskModelessDialog() { return State().dialog; }

void StartAddMaskModelessDialog(SZvCab* params, bool reload) {
  ZvCabPtr owned(params);
  SMaskDialogState& s = State();
  if (s.opening) return;
  if (s.dialog != nullptr) {
    ZvCtlGetPlatform().WindowToFront(s.dialog);
    if (!reload) return;
    CancelPendingMask(false);
    s.startView = FrontPageView();
    if (owned) LoadAndAttach(owned.get());
    MaskDialogSetStatus(s.dialog);
    return;
  }
  s.startView = FrontPageView();
  SetStartLabel();
  SZvCtlData* data = ZvCtlCreateData(ModelessDialog());
  SZvCab* values = owned ? owned.release() : ZvCabNewInner();
  ZvCabRemove(values, ".PlayControl");
  SMaskParams loaded = SMaskParams::FromCab(values);
  loaded.reload = reload;
  loaded.ToCab(values);
  ZvCabPutBool(data->runCab, "Interactive", true);
  VFCommandPaletteSetExportCab(data, values);
  ZvCtlCloseModelessDialogByClass(kStickOnArtModelessClass);
  ZvCtlCloseModelessDialogByClass(kStickOnTextModelessClass);
  s.opening = true;
  ScopeGuard opened([&s] { s.opening = false; });
  ZvCtlPlatformTestModeless(data, nullptr);
  EnableMaskTool();
}

void UpdateAddMaskModelessDialog() {
  if (State().dialog != nullptr) MaskDialogSetStatus(State().dialog);
}

void CloseAddMaskModelessDialog() {
  if (State().dialog != nullptr) ZvCtlCloseModelessDialogByClass(kAddMaskModelessClass);
}

// ---- The modal dialog

void AddMaskPositionsToXYWH(SZvCab* params) {
  using namespace MaskKey;
  if (ZvCabKnown(params, kXYWHList) || !ZvCabKnown(params, kPositions)) return;
  std::vector<double> values(kMaxListValues, 0.0);
  ASInt32 count = 0;
  ZvCabGetDoubleArray(params, kPositions, values.data(), kMaxListValues, &count);
  values.resize(static_cast<size_t>(count));
  for (size_t i = 0; i + 4 <= values.size(); i += 4) {
    values[i + 2] -= values[i];
    values[i + 3] -= values[i + 1];
  }
  ZvCabPutDoubleArray(params, kXYWHList, values.data(), static_cast<ASInt32>(values.size()));
  ZvCabRemove(params, kPositions);
}

bool ModalAddMaskModelessDialogOk(SZvCab* values) {
  std::vector<double> list(kMaxListValues, 0.0);
  ASInt32 count = 0;
  ZvCabGetDoubleArray(values, MaskKey::kXYWHList, list.data(), kMaxListValues, &count);
  if (count == 0) {
    ErrMessageUTF8(GetSystemMessage("uimask.err.1"));
    return false;
  }
  if (count % 4 != 0) {
    ErrMessageUTF8(GetSystemMessage("uimask.err.2"));
    return false;
  }
  return true;
}

bool RunAddMaskModalDialog(SZvCab* params) {
  AddMaskPositionsToXYWH(params);
  SMaskParams p = SMaskParams::FromCab(params);
  if (!ZvCabKnown(params, MaskKey::kOrigin)) {
    p.origin = kAlignBL;
    p.ToCab(params);
  }
  ZvCtlDialogPtr dialog(ModalDialog());
  return DialogRunModal(dialog.get(), params, p.InteractiveOrDefault()) == kOkId;
}
