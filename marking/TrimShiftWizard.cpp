// The trim-and-shift wizard (three pages in one dialog group), the creep
// assistant and the trim options dialog, with the two commands' dialog
// procedures (see TrimShiftCommands.h).
#include <cstdlib>
#include <string>

#include "commands/CmdParamsCheck.h"
#include "core/cabinet/ZvCab.h"
#include "core/cabinet/ZvCabValues.h"
#include "core/messages/MessageOutput.h"
#include "core/messages/MessageTable.h"
#include "dialogs/ZvCtlActions.h"
#include "dialogs/ZvCtlBuild.h"
#include "dialogs/ZvCtlDescription.h"
#include "dialogs/DialogTrace.h"
#include "dialogs/ZvCtlExport.h"
#include "dialogs/ZvCtlLayout.h"
#include "dialogs/ZvCtlPageScope.h"
#include "dialogs/ZvCtlPlatform.h"
#include "dialogs/ZvCtlStockInputs.h"
#include "dialogs/ZvCtlStockRadios.h"
#include "imposition/DialogValues.h"
#include "marking/PageToolsDialogParts.h"
#include "marking/TrimShiftCommands.h"
#include "marking/TrimShiftEngine.h"
#include "marking/TrimShiftParams.h"
#include "shell/ExportedPageSize.h"
#include "shell/GeneralPrefs.h"
#include "shell/PageSizePicker.h"

using namespace prep;

namespace {

// An element that only carries a page's after-load callback: hidden, and
// taking no room (after the buttons it would leave a gap below them).
constexpr std::uint32_t kCallbackOnly = zvCtlFlag_Hidden | zvCtlFlag_NoAdvance;

// Results of a page's run. kNextId has the same value as the stock OK button, so callers of
// dialogs with stock buttons compare with it too; kBackId is what makes the wizard loop step back.
constexpr short kNextId = 1, kCancelId = 2, kBackId = 3;
constexpr int kInfoIcon = 117;
// Page 2.
constexpr short kEdgePaneId = 201, kSizePaneId = 202, kNoTrimPaneId = 203, kTrimByLabelId = 204, kPickerId = 205;
// Page 3.
constexpr short kDirectionPaneId = 301, kAssistantPaneId = 302, kSignaturePaneId = 303, kWholeDocPaneId = 304,
                kNoSignaturePaneId = 305, kFromRowId = 306, kToRowId = 307, kFromLabelId = 308, kToLabelId = 309,
                kCreepEveryId = 310, kCreepFromRowId = 311, kCreepToRowId = 312;
// Creep assistant.
constexpr short kWholeDocRadioId = 401, kSigRadioId = 402, kSigRowId = 403, kPTRadioId = 404, kWSRadioId = 405,
                kPTFieldId = 406, kWSFieldId = 407, kClassGroupId = 408;

SZvCtlDialog* NewPage(const char* titleKey) {
  SZvCtlDialog* d = ZvCtlNewDialog(GetSystemMessage(titleKey), 0);
  ZvCtlAddNewElementWithResourceRef(d, zvCtlIcon, zvCtlFlag_SameRow, -1, kInfoIcon, nullptr);
  return d;
}

// Next (or Finish) with its check, Back and Cancel.
void Buttons(SZvCtlDialog* d, const char* nextKey, bool backEnabled, ZvCtlActionCallback next) {
  // The button verifies and stores by flag, but its callback decides first: zvCtlCbStop keeps the
  // page open with the typed values still in the fields.
  SZvCtlElem* ok =
      ZvCtlAddNewElement(d, zvCtlPushButton, zvCtlFlag_BottomAnchor | zvCtlFlag_SameRow | zvCtlFlag_VerifyStoreClose,
                         kNextId, GetSystemMessage(nextKey), nullptr);
  ZvCtlSetActionCallback(ok, zvCtlTrigClick, next, nullptr);
  SZvCtlElem* back = ZvCtlAddNewElement(d, zvCtlPushButton, zvCtlFlag_SameRow | (backEnabled ? 0 : zvCtlFlag_Disabled),
                                        kBackId, GetSystemMessage("common.button.back"), nullptr);
  // Back stores the page as well, without running the page's own value check, so that half-made
  // choices are there again when the user returns.
  ZvCtlSetActionId(back, zvCtlTrigClick, zvCtlActVerifyStoreEnd, kBackId);
  SZvCtlElem* cancel = ZvCtlAddNewElement(d, zvCtlPushButton, zvCtlFlag_CloseWithId, kCancelId,
                                          GetSystemMessage("common.button.cancel"), nullptr);
  ZvCtlSetActionId(cancel, zvCtlTrigClick, zvCtlActEnd, kCancelId);
}

void Show(SMacDialogInfo* window, short id, bool show) {
  ZvCtlShowOrHideElemById(window, ZvCtlDataForDialog(window), id, show);
}

// ---- Page 1

int Page1Next(SMacDialogInfo* window, int, int, void*) {
  // Reads what the controls show now, since the page has not been stored yet when its check runs.
  ZvCabPtr values = DialogCurrentValues(window);
  return TrimShiftPage1ValuesOk(values.get(), DialogInteractive(window),
                                ZvCtlStock_PageScope2_GetNumPagesToProcess(window), FrontDocumentPageCount())
             ? zvCtlCbVerifyStoreEnd
             : zvCtlCbStop;
}

SZvCtlDialog* BuildPage1() {
  SZvCtlDialog* d = NewPage("dlg.trim1.title");
  ZvCtlBuildMessageText(d, nullptr, "dlg.trim1.1");
  ZvCtlBuildMessageText(d, nullptr, "dlg.trim1.2");
  ZvCtlBuildMessageCheckBox(d, nullptr, kTrimShiftNewDocKey, "dlg.trim1.3");
  ZvCtlBuildMessageButton(d, nullptr, "dlg.trim1.4", 0, -1, TrimShiftAdvanced);
  ZvCtlStock_PageScope2(d, 0, nullptr, nullptr, 0x1, nullptr, nullptr);
  Buttons(d, "common.button.next", false, Page1Next);
  ZvCtlDialogSuggestSize(d, 250, 0);
  return d;
}

// ---- Page 2

int Page2TrimChanged(SMacDialogInfo* window, int, int, void*) {
  const ASInt32 trim = TrimModeFromParams(STrimShiftParams::FromCab(DialogCurrentValues(window).get()));
  // Only the wanted pane is named. The other two are never hidden here, so this relies on the
  // panes being alternative pages, of which showing one replaces the one before.
  Show(window, trim == kTrimUniform ? kSizePaneId : trim == kTrimNone ? kNoTrimPaneId : kEdgePaneId, true);
  // One label serves both modes of the edge pane, so its text has to follow the radio; the other
  // two modes show panes without it.
  if (trim == kTrimSmaller || trim == kTrimBigger)
    DialogSetText(window, kTrimByLabelId,
                  GetSystemMessage(trim == kTrimSmaller ? "uiimp.5.trimby" : "uiimp.5.expandby"));
  return zvCtlCbGoOn;
}

int Page2Next(SMacDialogInfo* window, int, int, void*) {
  ZvCabPtr values = DialogCurrentValues(window);
  return TrimShiftPage2ValuesOk(values.get()) ? zvCtlCbVerifyStoreEnd : zvCtlCbStop;
}

SZvCtlDialog* BuildPage2() {
  SZvCtlDialog* d = NewPage("dlg.trim2.title");
  ZvCtlBuildMessageText(d, nullptr, "dlg.trim2.1");
  const char* const kTrims[][2] = {
      {"None", "dlg.trim2.2"}, {"Smaller", "dlg.trim2.3"}, {"Bigger", "dlg.trim2.4"}, {"Uniform", "dlg.trim2.5"}};
  for (const auto& t : kTrims) {
    // The first entry is recognised by its address, which works only while the loop variable is a
    // reference; a copy would never match and no radio would start selected.
    SZvCtlElem* radio = ZvCtlBuildMessageAtomRadio(d, nullptr, kTrimShiftTrimKey, t[0], t[1],
                                                   &t == &kTrims[0] ? zvCtlFlag_Initially : 0);
    ZvCtlSetActionCallback(radio, zvCtlTrigChecked, Page2TrimChanged, nullptr);
  }
  SZvCtlElem* edgePane = ZvCtlAddNewElement(d, zvCtlAlternativePage, 0, kEdgePaneId, "", nullptr);
  SZvCtlElem* edges = ZvCtlBuildMessageGroupBox(d, edgePane, "dlg.trim2.6");
  // The All edge is offered only when gVFClassic4 is off. The cast gives both branches of the
  // conditional the same unsigned type.
  const unsigned which = kZvCtlEdgeTop | kZvCtlEdgeBottom | kZvCtlEdgeLeft | kZvCtlEdgeRight |
                         (gVFClassic4 ? 0u : static_cast<unsigned>(kZvCtlEdgeAll));
  ZvCtlStock_EdgeRadioOnly(d, edges, kTrimShiftTrimEdgeKey, which);
  // Wide enough for either label.
  ZvCtlForceElementSize(110, 0,
                        ZvCtlBuildMessageText(d, edgePane, "uiimp.5.expandby", zvCtlFlag_SameRow, kTrimByLabelId));
  ZvCtlStock_PageUnitInput(d, zvCtlFlag_SameRow, edgePane, -1, kTrimShiftTrimByKey);
  ZvCtlStock_CurrentPageUnitText(d, 0, edgePane);
  SZvCtlElem* sizePane = ZvCtlAddNewElement(d, zvCtlAlternativePage, 0, kSizePaneId, "", nullptr);
  // Bound to the key that TrimShiftPage2ValuesOk looks for, so a uniform trim passes the check
  // only once a size has been picked under it.
  ZvCtlElemFromPageSizeCollection(d, 0, sizePane, kPickerBlankWithOrientation, kPickerId, kTrimShiftFixedSizeKey,
                                  nullptr, nullptr);
  // Starts as the visible pane because "None" is the radio that starts selected; the two have to
  // agree.
  ZvCtlAddNewElement(d, zvCtlAlternativePage, zvCtlFlag_Initially, kNoTrimPaneId, "", nullptr);
  Buttons(d, "common.button.next", true, Page2Next);
  // Runs the radio handler once after loading, so that the pane and label match a trim mode that
  // came from the parameters rather than from a click.
  ZvCtlSetActionCallback(ZvCtlAddNewElement(d, zvCtlSpacer, kCallbackOnly, -1, "", nullptr), zvCtlTrigAfterLoad,
                         Page2TrimChanged, nullptr);
  return d;
}

// ---- Page 3

int Page3CreepFeedback(SMacDialogInfo* window, int, int, void*) {
  const STrimShiftParams values = STrimShiftParams::FromCab(DialogCurrentValues(window).get());
  // A missing signature size counts as 32 here, in Page3Finish and in TrimShiftPage3ValuesOk, and
  // the three must agree. So -4 shows the whole-document note, while 16 or no value shows the
  // signature row. Outside creep the second place is left as the caller set it.
  if (ShiftModeFromParams(values) == kShiftCreep)
    Show(window, values.creepEvery.value_or(32) == -4 ? kWholeDocPaneId : kSignaturePaneId, true);
  return zvCtlCbGoOn;
}

int Page3ShiftChanged(SMacDialogInfo* window, int, int, void*) {
  const ASInt32 shift = ShiftModeFromParams(STrimShiftParams::FromCab(DialogCurrentValues(window).get()));
  const bool moves = shift == kShiftFixed || shift == kShiftVariable;
  // "None" shares the assistant pane with creep; just the two modes with a direction show the
  // direction radios.
  Show(window, moves ? kDirectionPaneId : kAssistantPaneId, true);
  // The empty pane goes first and Page3CreepFeedback, called last, replaces it for a creep. In the
  // opposite order the signature row would be blanked again.
  Show(window, kNoSignaturePaneId, true);
  Show(window, kFromRowId, shift == kShiftFixed || shift == kShiftVariable);
  Show(window, kToRowId, shift == kShiftVariable);
  // The creep rows are bound to the same two keys as the plain rows but show the opposite sign, so
  // the conditions keep the two sets from being visible together.
  Show(window, kCreepFromRowId, shift == kShiftCreep);
  Show(window, kCreepToRowId, shift == kShiftCreep);
  if (shift == kShiftFixed) DialogSetText(window, kFromLabelId, GetSystemMessage("uiimp.5.shiftby"));
  if (shift == kShiftVariable) {
    DialogSetText(window, kFromLabelId, GetSystemMessage("uiimp.5.shiftfirstby"));
    DialogSetText(window, kToLabelId, GetSystemMessage("uiimp.5.shiftlastby"));
  }
  return Page3CreepFeedback(window, 0, 0, nullptr);
}

// A creep amount shown as the distance the pages move towards the spine:
// the stored amount negated (the engine moves a page's content away from its
// spine by a positive amount; the creep assistant stores the inside pages'
// move towards it as a negative "ShiftTo").
int CreepAmountExport(SMacDialogInfo* window, int controlId, int callType, SZvCab* cab, const char* key, void*) {
  // Zero is handled apart because negating 0.0 gives a negative zero, which could be displayed
  // with a minus sign. A stored -3 becomes 3, and the same function turns a typed 3 back into -3.
  auto negated = [](double v) { return v == 0.0 ? 0.0 : -v; };
  switch (callType) {
    case zvCtlExportLoad: {
      // An absent key leaves the field alone instead of loading a zero that was never stored.
      if (!ZvCabKnown(cab, key)) return 0;
      // The negated amount goes into a scratch cabinet, so that loading the field does not change
      // the sign of the stored value. The stock callback then does the unit conversion on the
      // copy.
      ZvCabPtr shown(ZvCabNewInner());
      ZvCabPutDouble(shown.get(), key, negated(ZvCabGetDouble(cab, key, 0.0)));
      return ZvCtlPageUnitsExportCallback(window, controlId, callType, shown.get(), key, nullptr);
    }
    case zvCtlExportStore: {
      ZvCabPtr shown(ZvCabNewInner());
      ZvCtlPageUnitsExportCallback(window, controlId, callType, shown.get(), key, nullptr);
      // Copied back only if the stock callback stored something; otherwise the cabinet keeps its
      // earlier amount.
      if (ZvCabKnown(shown.get(), key)) ZvCabPutDouble(cab, key, negated(ZvCabGetDouble(shown.get(), key, 0.0)));
      return 0;
    }
    default: return ZvCtlPageUnitsExportCallback(window, controlId, callType, cab, key, nullptr);
  }
}

int Page3Finish(SMacDialogInfo* window, int, int, void*) {
  ZvCabPtr values = DialogCurrentValues(window);
  // The trim mode was chosen on page 2 and is not among this page's controls, so it comes from the
  // export cabinet, where that page's Next stored it. A missing value counts as "None".
  const ASAtom storedTrim =
      STrimShiftParams::FromCab(ZvCtlExportCabForDialog(window)).trim.value_or(ASAtomFromString("None"));
  if (TrimShiftPage3ValuesOk(values.get(), storedTrim)) return zvCtlCbVerifyStoreEnd;
  const STrimShiftParams shown = STrimShiftParams::FromCab(values.get());
  // Repeats the range that TrimShiftPage3ValuesOk refuses, to put the cursor in the field at
  // fault. Sizes 2, 0 and -3 select it; -4 does not, as it stands for the whole document. The two
  // ranges have to be changed together.
  const ASInt32 every = shown.creepEvery.value_or(32);
  if (ShiftModeFromParams(shown) == kShiftCreep && every >= -3 && every <= 2)
    MacCocoaDialogSelectEditItem(window, kCreepEveryId);
  return zvCtlCbStop;
}

int Page3CreepAssistant(SMacDialogInfo* window, int, int, void*) {
  ZvCabPtr values = DialogCurrentValues(window);
  ZvCabPtr assistant(ZvCabNewInner());
  // The assistant works on its own record in a scratch cabinet, prefilled from the controls, so
  // cancelling it leaves page 3 as it was.
  TranslateTrimShiftParamsToCreepAssistantParams(values.get(), assistant.get());
  ZvCtlDialogPtr dialog(CreepAssistantDialog(false, false, nullptr, false));
  if (DialogRunModal(dialog.get(), assistant.get(), DialogInteractive(window)) != kNextId) return zvCtlCbGoOn;
  TranslateCreepAssistantParamsToTrimShiftParams(assistant.get(), values.get());
  // The answer goes into the controls, not into the export cabinet; it is kept only if the page is
  // later stored by Back or Finish.
  ZvCtlLoadElementsFromSpecificCab(window, values.get());
  // Loading replaces the values behind the panes, so the visible rows and labels are worked out
  // again, including the switch between the signature row and the whole-document note.
  return Page3ShiftChanged(window, 0, 0, nullptr);
}

SZvCtlDialog* BuildPage3() {
  SZvCtlDialog* d = NewPage("dlg.trim3.title");
  ZvCtlBuildMessageText(d, nullptr, "dlg.trim3.1");
  const char* const kShifts[][2] = {
      {"None", "dlg.trim3.2"}, {"Fixed", "dlg.trim3.3"}, {"Variable", "dlg.trim3.4"}, {"Creep", "dlg.trim3.5"}};
  for (const auto& s : kShifts) {
    // As on page 2, the address comparison needs the loop variable to be a reference.
    SZvCtlElem* radio = ZvCtlBuildMessageAtomRadio(d, nullptr, kTrimShiftShiftKey, s[0], s[1],
                                                   &s == &kShifts[0] ? zvCtlFlag_Initially : 0);
    ZvCtlSetActionCallback(radio, zvCtlTrigChecked, Page3ShiftChanged, nullptr);
  }
  // Two places, each its own set of alternatives: the direction or the
  // assistant button, then the signature row or the whole-document note.
  SZvCtlElem* firstPlace = ZvCtlAddNewElement(d, zvCtlLayoutGroup, 0, -1, "", nullptr);
  SZvCtlElem* directionPane = ZvCtlAddNewElement(d, zvCtlAlternativePage, 0, kDirectionPaneId, "", firstPlace);
  ZvCtlStock_DirectionRadioOnly(d, ZvCtlBuildMessageGroupBox(d, directionPane, "dlg.trim3.6"), kTrimShiftShiftDirKey);
  // Visible at first to match the initially selected "None", for which Page3ShiftChanged shows
  // this same pane.
  SZvCtlElem* assistantPane =
      ZvCtlAddNewElement(d, zvCtlAlternativePage, zvCtlFlag_Initially, kAssistantPaneId, "", firstPlace);
  // With gVFClassic2 set the pane stays, but empty, so Page3ShiftChanged can show it without a
  // special case.
  if (!gVFClassic2) ZvCtlBuildMessageButton(d, assistantPane, "dlg.trim3.71", 0, -1, Page3CreepAssistant);
  SZvCtlElem* secondPlace = ZvCtlAddNewElement(d, zvCtlLayoutGroup, 0, -1, "", nullptr);
  SZvCtlElem* signature = ZvCtlAddNewElement(d, zvCtlAlternativePage, 0, kSignaturePaneId, "", secondPlace);
  ZvCtlBuildMessageText(d, signature, "dlg.trim3.11", zvCtlFlag_SameRow);
  // The signature size is kept while the row is hidden: the creep assistant's
  // whole-document answer (-4) is held there behind the note that replaces the row.
  ZvCtlSetExportKeyEditInt(kTrimShiftCreepEveryKey, -9999999, 99999999,
                           ZvCtlAddNewElement(d, zvCtlEditText, zvCtlFlag_SameRow | zvCtlFlag_StoreHidden,
                                              kCreepEveryId, "9999999", signature));
  ZvCtlBuildMessageText(d, signature, "dlg.trim3.12");
  SZvCtlElem* wholeDoc = ZvCtlAddNewElement(d, zvCtlAlternativePage, 0, kWholeDocPaneId, "", secondPlace);
  ZvCtlBuildMessageText(d, wholeDoc, "dlg.trim3.72");
  ZvCtlAddNewElement(d, zvCtlAlternativePage, zvCtlFlag_Initially, kNoSignaturePaneId, "", secondPlace);
  for (const auto& row : {std::pair<short, short>{kFromRowId, kFromLabelId}, {kToRowId, kToLabelId}}) {
    // Both rows start hidden and are brought up by Page3ShiftChanged: a fixed shift shows the
    // first, a variable shift shows both. The label text given here is replaced at that moment.
    SZvCtlElem* group = ZvCtlAddNewElement(d, zvCtlLayoutGroup, zvCtlFlag_Hidden, row.first, "", nullptr);
    ZvCtlForceElementSize(150, 0,
                          ZvCtlBuildMessageText(d, group, "uiimp.5.shiftfirstby", zvCtlFlag_SameRow, row.second));
    ZvCtlStock_PageUnitInput(d, zvCtlFlag_SameRow, group, -1,
                             row.first == kFromRowId ? kTrimShiftShiftFromKey : kTrimShiftShiftToKey);
    ZvCtlStock_CurrentPageUnitText(d, 0, group);
  }
  // The creep amounts have rows of their own, which show how far the pages
  // move towards the spine (the creep assistant's sense).
  for (const auto& row : {std::pair<short, const char*>{kCreepFromRowId, kTrimShiftShiftFromKey},
                          {kCreepToRowId, kTrimShiftShiftToKey}}) {
    SZvCtlElem* group = ZvCtlAddNewElement(d, zvCtlLayoutGroup, zvCtlFlag_Hidden, row.first, "", nullptr);
    const char* label = row.first == kCreepFromRowId ? "uiimp.5.shiftoutsideby" : "uiimp.5.shiftinsideby";
    ZvCtlBuildMessageText(d, group, label, zvCtlFlag_SameRow);
    SZvCtlElem* amount = ZvCtlStock_PageUnitInput(d, zvCtlFlag_SameRow, group, -1, row.second);
    // Takes the place of the plain unit conversion for this field. CreepAmountExport still calls
    // the stock callback, so units behave as in the other rows and only the sign differs.
    ZvCtlSetExportKeyProc(row.second, CreepAmountExport, nullptr, amount);
    ZvCtlStock_CurrentPageUnitText(d, 0, group);
  }
  Buttons(d, "common.button.finish", true, Page3Finish);
  // Sets up panes, rows and labels for the loaded values; without it the amount rows would stay
  // hidden until a radio was clicked.
  ZvCtlSetActionCallback(ZvCtlAddNewElement(d, zvCtlSpacer, kCallbackOnly, -1, "", nullptr), zvCtlTrigAfterLoad,
                         Page3ShiftChanged, nullptr);
  return d;
}

// ---- The page cache

struct STrimPages {
  // The dialogs are held as raw pointers and kept between runs of the command; EnsurePages is the
  // place that destroys and replaces them.
  SZvCtlDialog* pages[3] = {};
  SZvCtlDialogGroup* group = nullptr;
  bool built = false;
};

STrimPages& Pages() {
  static STrimPages pages;
  return pages;
}

void EnsurePages() {
  STrimPages& p = Pages();
  // The texts were looked up when the pages were built, so pages made from messages that are no
  // longer valid have to be rebuilt. On the first call the built flag alone sends control on to
  // the building.
  if (p.built && MessageCacheValid("uivftrim")) return;
  for (SZvCtlDialog*& page : p.pages) {
    if (page) ZvCtlDestroyDialog(page);
    page = nullptr;
  }
  if (p.group) DestroyZvCtlDialogGroup(p.group);
  p.group = NewZvCtlDialogGroup("TrimShift");
  p.pages[0] = BuildPage1();
  p.pages[1] = BuildPage2();
  p.pages[2] = BuildPage3();
  for (SZvCtlDialog* page : p.pages) {
    // The pages must be in the group before the wizard runs, since every page's data is attached
    // to this group.
    ZvCtlDialogGroupAddDialog(p.group, page);
    CmdDialogCheckParams(page, ASAtomFromString("TrimAndShift"), page == p.pages[2]);
  }
  p.built = true;
}

// ---- Creep assistant

int AssistantWholeDocChanged(SMacDialogInfo* window, int, int trigger, void*) {
  SZvCtlData* data = ZvCtlDataForDialog(window);
  const bool whole = MacCocoaDialogItemIsChecked(window, kWholeDocRadioId) != 0;
  ZvCtlShowOrHideElemById(window, data, kSigRowId, !whole);
  // Applies only when the user picks the radio, not after loading, so opening the dialog does not
  // alter a stored choice. The switch to paper thickness is needed because the other choice, the
  // shift of one signature, is disabled on the next line.
  if (whole && trigger == zvCtlTrigChecked) ZvCtlSetOneRadioButtonInGroupById(window, data, kPTRadioId);
  ZvCtlEnableOrDisableElemById(window, data, kWSRadioId, !whole);
  return zvCtlCbGoOn;
}

int AssistantThicknessChanged(SMacDialogInfo* window, int, int, void*) {
  SZvCtlData* data = ZvCtlDataForDialog(window);
  const bool thickness = MacCocoaDialogItemIsChecked(window, kPTRadioId) != 0;
  // These rows are plain layout groups, not alternative pages, so one has to be hidden explicitly
  // when the other is shown.
  ZvCtlShowOrHideElemById(window, data, kPTFieldId, thickness);
  ZvCtlShowOrHideElemById(window, data, kWSFieldId, !thickness);
  return zvCtlCbGoOn;
}

int AssistantAfterLoad(SMacDialogInfo* window, int, int, void*) {
  // Passes the after-load trigger on, which keeps AssistantWholeDocChanged from changing the
  // radio. The thickness handler follows, so the visible amount field reflects the radio as it
  // finally stands.
  AssistantWholeDocChanged(window, 0, zvCtlTrigAfterLoad, nullptr);
  return AssistantThicknessChanged(window, 0, 0, nullptr);
}

// ---- Trim options

SZvCtlDialog* BuildTrimOptions() {
  SZvCtlDialog* d = ZvCtlNewDialog(GetSystemMessage("dlg.trimoptions.title"), 0);
  ZvCtlAddNewElementWithResourceRef(d, zvCtlIcon, zvCtlFlag_SameRow, -1, kInfoIcon, nullptr);
  ZvCtlBuildMessageText(d, nullptr, "dlg.trimoptions.1");
  // The keys are written out in this dialog. They must stay equal to kTrimShiftNormaliseKey and
  // kTrimShiftKeepBleedMarginKey, through which the record reads the same values.
  ZvCtlBuildMessageAtomRadio(d, nullptr, "Normalise", "No", "dlg.trimoptions.2", zvCtlFlag_Initially);
  ZvCtlBuildMessageAtomRadio(d, nullptr, "Normalise", "Full", "dlg.trimoptions.3");
  ZvCtlAddNewElement(d, zvCtlSpacer, 0, -1, "", nullptr);
  ZvCtlBuildMessageText(d, nullptr, "dlg.trimoptions.5");
  ZvCtlBuildMessageCheckBox(d, nullptr, "KeepBleedMargin", "dlg.trimoptions.6");
  ZvCtlStock_OkButton(d);
  ZvCtlStock_CancelButton(d);
  ZvCtlDialogSuggestSize(d, 520, 0);
  return d;
}

}  // namespace

int TrimShiftAdvanced(SMacDialogInfo* window, int, int, void* exportCab) {
  // A cabinet given as callback data wins. The creep assistant needs this because its own export
  // cabinet holds the assistant's record, while these options belong to the command's parameters.
  SZvCab* target = exportCab ? static_cast<SZvCab*>(exportCab) : ZvCtlExportCabForDialog(window);
  if (target == nullptr) return zvCtlCbGoOn;
  // On a copy of the values: its Cancel leaves them as they were.
  ZvCtlDialogPtr dialog(BuildTrimOptions());
  // Declared after the dialog it was created from, so it is destroyed before it.
  ZvCtlDataPtr data(ZvCtlCreateData(dialog.get()));
  // Without a window to ask, the dialog is treated as interactive.
  ZvCabPutBool(data->runCab, "Interactive", window ? DialogInteractive(window) : true);
  ZvCtlRunSubDialogOnCopy(data.get(), target, kNextId, nullptr);  // the stock OK (1)
  return zvCtlCbGoOn;
}

// The caller owns the result. Page 3 of the wizard asks for it without the new-document box and
// the options button, which page 1 already offers, and with the method group disabled; the creep
// command turns everything on.
SZvCtlDialog* CreepAssistantDialog(bool withNewDoc, bool withOptions, SZvCab* optionsExportCab, bool classEnabled) {
  SZvCtlDialog* d = ZvCtlNewDialog(GetSystemMessage("dlg.creepassistant.title"), 0);
  ZvCtlAddNewElementWithResourceRef(d, zvCtlIcon, zvCtlFlag_SameRow, -1, kInfoIcon, nullptr);
  ZvCtlBuildMessageText(d, nullptr, "dlg.creepassistant.1");
  if (withNewDoc) ZvCtlBuildMessageCheckBox(d, nullptr, kTrimShiftNewDocKey, "dlg.trim1.3");
  SZvCtlElem* which = ZvCtlBuildMessageGroupBox(d, nullptr, "dlg.creepassistant.2");
  SZvCtlElem* whole = ZvCtlBuildMessageBoolRadio(d, which, kCreepAssistantUseWholeDocKey, true, "dlg.creepassistant.3",
                                                 zvCtlFlag_Initially, kWholeDocRadioId);
  SZvCtlElem* sig = ZvCtlBuildMessageBoolRadio(d, which, kCreepAssistantUseWholeDocKey, false, "dlg.creepassistant.4",
                                               0, kSigRadioId);
  // Both radios need the handler, as it is the newly checked one that triggers it, and the
  // signature row must react in either direction.
  for (SZvCtlElem* radio : {whole, sig}) {
    ZvCtlSetActionCallback(radio, zvCtlTrigChecked, AssistantWholeDocChanged, nullptr);
  }
  SZvCtlElem* row = ZvCtlAddNewElement(d, zvCtlLayoutGroup, 0, kSigRowId, "", which);
  ZvCtlStock_PromptPageCount(d, 0, row, GetSystemMessage("dlg.creepassistant.5"), kCreepAssistantSigSizeKey, 1, 99999,
                             nullptr);
  SZvCtlElem* amount = ZvCtlBuildMessageGroupBox(d, nullptr, "dlg.creepassistant.6");
  SZvCtlElem* pt = ZvCtlBuildMessageBoolRadio(d, amount, kCreepAssistantUsePTKey, true, "dlg.creepassistant.7",
                                              zvCtlFlag_Initially | zvCtlFlag_SameRow, kPTRadioId);
  SZvCtlElem* ptRow = ZvCtlAddNewElement(d, zvCtlLayoutGroup, 0, kPTFieldId, "", amount);
  // Neither amount field accepts a negative number; which way the pages move is chosen by the
  // radios bound to kCreepAssistantMIMKey further down.
  ZvCtlStock_NonNegativePageUnitInput(d, zvCtlFlag_SameRow, ptRow, -1, kCreepAssistantPTKey);
  ZvCtlStock_CurrentPageUnitText(d, 0, ptRow);
  SZvCtlElem* ws = ZvCtlBuildMessageBoolRadio(d, amount, kCreepAssistantUsePTKey, false, "dlg.creepassistant.8",
                                              zvCtlFlag_SameRow, kWSRadioId);
  SZvCtlElem* wsRow = ZvCtlAddNewElement(d, zvCtlLayoutGroup, 0, kWSFieldId, "", amount);
  ZvCtlStock_NonNegativePageUnitInput(d, zvCtlFlag_SameRow, wsRow, -1, kCreepAssistantWSKey);
  ZvCtlStock_CurrentPageUnitText(d, 0, wsRow);
  for (SZvCtlElem* radio : {pt, ws})
    ZvCtlSetActionCallback(radio, zvCtlTrigChecked, AssistantThicknessChanged, nullptr);
  SZvCtlElem* mim = ZvCtlBuildMessageGroupBox(d, nullptr, "dlg.creepassistant.10");
  ZvCtlBuildMessageBoolRadio(d, mim, kCreepAssistantMIMKey, true, "dlg.creepassistant.11", zvCtlFlag_Initially);
  ZvCtlBuildMessageBoolRadio(d, mim, kCreepAssistantMIMKey, false, "dlg.creepassistant.12");
  if (!classEnabled)
    ZvCtlBuildText(d, nullptr, "Following options not available in Trim And Shift. Use Creep command.");
  SZvCtlElem* method = ZvCtlBuildMessageGroupBox(d, nullptr, "dlg.creepassistant.13",
                                                 classEnabled ? 0 : zvCtlFlag_Disabled, kClassGroupId);
  // The radios are disabled one by one as well as through their group box. "Shift" is still the
  // initial choice when the group is disabled.
  ZvCtlBuildMessageAtomRadio(d, method, kCreepAssistantClassKey, "Shift", "dlg.creepassistant.14",
                             zvCtlFlag_Initially | (classEnabled ? 0 : zvCtlFlag_Disabled));
  ZvCtlBuildMessageAtomRadio(d, method, kCreepAssistantClassKey, "HScale", "dlg.creepassistant.15",
                             classEnabled ? 0 : zvCtlFlag_Disabled);
  if (withOptions) {
    SZvCtlElem* options = ZvCtlAddNewElement(d, zvCtlPushButton, 0, -1, GetSystemMessage("dlg.trim1.4"), nullptr);
    // The pointer is kept by the element and used at the click, so the cabinet has to outlive the
    // dialog. Options confirmed there go straight into it, separately from the assistant's own OK.
    ZvCtlSetActionCallback(options, zvCtlTrigClick, TrimShiftAdvanced, optionsExportCab);
  }
  SZvCtlElem* ok = ZvCtlStock_OkButton(d);
  // The after-load handler hangs on the OK button, so no extra hidden element is needed as on the
  // wizard's pages.
  ZvCtlSetActionCallback(ok, zvCtlTrigAfterLoad, AssistantAfterLoad, nullptr);
  ZvCtlStock_CancelButton(d);
  ZvCtlDialogSuggestSize(d, 600, 0);
  return d;
}

bool TrimShiftPage1ValuesOk(SZvCab* values, bool interactive, ASInt32 pagesToDo, ASInt32 frontPages) {
  // An empty range is refused only in an interactive run; otherwise it passes on to the remaining
  // checks.
  if (pagesToDo == 0 && interactive) {
    ErrMessageUTF8(GetSystemMessage("uiimp.5.willtrimnopages"));
    return false;
  }
  const bool newDoc = STrimShiftParams::FromCab(values).newDoc.value_or(false);
  // Unlike the checks before and after it, this one applies to non-interactive runs too.
  if (newDoc && AtomIs(values, "Source:Range:RangeType", "CurrentPage", "AllDoc")) {
    ErrMessageUTF8(GetSystemMessage("uiimp.5.1"));
    return false;
  }
  // Asks before a new document is made from a part of the front one: 4 pages out of 10 bring up
  // the question, 10 out of 10 do not. A negative frontPages skips it. Any answer but 1 keeps the
  // page open.
  if (interactive && newDoc && frontPages >= 0 && pagesToDo != frontPages &&
      ConfirmMessageUTF8(GetSystemMessage("uiimp.5.confirm.copyprocesssubset"), 1) != 1)
    return false;
  return true;
}

bool TrimShiftPage2ValuesOk(SZvCab* values) {
  const STrimShiftParams params = STrimShiftParams::FromCab(values);
  const ASInt32 trim = TrimModeFromParams(params);
  // A missing amount counts as zero and is refused like one. The comparison is exact, so a
  // negative amount passes.
  if ((trim == kTrimSmaller || trim == kTrimBigger) && params.trimBy.value_or(0.0) == 0) {
    ErrMessageUTF8(GetSystemMessage("uiimp.5.trimzero"));
    return false;
  }
  if (trim == kTrimUniform && !ExportedPageSizeExists(values, kTrimShiftFixedSizeKey)) {
    ErrMessageUTF8(GetSystemMessage("pagesizes.err.mustselect"));
    return false;
  }
  return true;
}

bool TrimShiftPage3ValuesOk(SZvCab* values, ASAtom storedTrim) {
  const STrimShiftParams params = STrimShiftParams::FromCab(values);
  const double from = params.shiftFrom.value_or(0.0), to = params.shiftTo.value_or(0.0);
  switch (ShiftModeFromParams(params)) {
    // No shift is acceptable as long as page 2 asked for a trim; with neither there would be
    // nothing to do.
    case kShiftNone:
      if (storedTrim == ASAtomFromString("None")) {
        ErrMessageUTF8(GetSystemMessage("uiimp.5.noshiftortrim"));
        return false;
      }
      return true;
    case kShiftFixed:
      // A fixed shift uses the first amount alone, so a leftover second amount does not make up
      // for a zero here.
      if (from == 0) {
        ErrMessageUTF8(GetSystemMessage("uiimp.5.shiftfixedzero"));
        return false;
      }
      return true;
    // Checks the size first, then the direction. Stored amounts of 0 and -3 pass without a
    // question; 0 and 3 bring it up, showing -3 and 0. Adding 0.0 after the negation turns a
    // negative zero into a plain one for the text.
    case kShiftCreep: {
      const ASInt32 every = params.creepEvery.value_or(32);
      if (every >= -3 && every <= 2) {
        ErrMessageUTF8(GetSystemMessage("uiimp.5.creeptoofewpages"));
        return false;
      }
      // Towards the spine, as the fields show them: the stored amounts negated.
      if (to > from)
        return ConfirmMessageUTF8(
                   FormatSystemMessage("uiimp.5.confirm.creepbackwards", {-to + 0.0, -from + 0.0}).c_str(), 1) == 1;
      // Amounts that do not rise still need the both-zero check below. The early return above
      // skips nothing, because when one amount exceeds the other they cannot both be zero.
      [[fallthrough]];
    }
    // Variable shifts land here, and one zero is fine: a shift growing from 0 to 5 is valid.
    default:
      if (from == 0 && to == 0) {
        ErrMessageUTF8(GetSystemMessage("uiimp.5.shiftbothzero"));
        return false;
      }
      return true;
  }
}

ASBool CmdMgrTrimAndShiftUI(SZvCab*, SZvCab* params) {
  // Must come before the first use of Pages(), whose pointers are null until then and may be
  // replaced by this call.
  EnsurePages();
  const bool interactive = ZvCabGetBool(params, "Interactive", true);
  int page = 0;
  for (;;) {
    // Each showing gets fresh data for a cached page. The pages pass values to each other only
    // through params, which a page loads from and stores into.
    ZvCtlDataPtr data(ZvCtlCreateData(Pages().pages[page]));
    ZvCtlDataSetGroup(data.get(), Pages().group, false);
    ZvCtlDataSetExportCab(data.get(), params, nullptr);
    ZvCabPutBool(data->runCab, "Interactive", interactive);
    const int result = ZvCtlPlatformTestModal(data.get(), nullptr);
    data.reset();
    if (result == kBackId) {
      if (page > 0) --page;
      continue;
    }
    // Anything other than Next or Back ends the command without running the final step after the
    // loop.
    if (result != kNextId) return false;
    if (page < 2 && (AVSysGetModifiers() & AV_SHIFT)) {
      // The modifier finishes the wizard at once when there is something to do.
      const STrimShiftParams chosen = STrimShiftParams::FromCab(params);
      // Looks at params after the page has been stored, so a choice from the page just left
      // counts, as does one already in the parameters. If both are "None", the message appears and
      // the wizard simply moves on to the next page.
      if (TrimModeFromParams(chosen) != kTrimNone || ShiftModeFromParams(chosen) != kShiftNone) break;
      ErrMessageUTF8(GetSystemMessage("uiimp.5.noshiftortrim"));
    }
    if (page == 2) break;
    ++page;
  }
  // Reached only when the wizard is finished, by the last page or by the modifier, so params holds
  // the final choices.
  TrimShiftSetIncompatibleFeatures(params);
  return true;
}

ASBool CmdMgrCreepUI(SZvCab*, SZvCab* params) {
  ZvCabPtr assistant(ZvCabNewInner());
  TranslateTrimShiftParamsToCreepAssistantParams(params, assistant.get());
  // The options button writes to params directly, while the dialog's other values stay in the
  // assistant's cabinet until OK.
  ZvCtlDialogPtr dialog(CreepAssistantDialog(true, true, params, true));
  if (DialogRunModal(dialog.get(), assistant.get(), ZvCabGetBool(params, "Interactive", true)) != kNextId) return false;
  // Done only after OK, so a cancelled dialog brings none of the assistant's values into params.
  // The step after it needs the translated values in place.
  TranslateCreepAssistantParamsToTrimShiftParams(assistant.get(), params);
  TrimShiftSetIncompatibleFeatures(params);
  return true;
}
