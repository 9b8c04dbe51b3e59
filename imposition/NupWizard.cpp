// The n-up and step-and-repeat wizard: see NupWizard.h.
#include "imposition/NupWizard.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "commands/CmdParamsCheck.h"
#include "dialogs/ZvCtlBuild.h"
#include "engine/Alignment.h"
#include "engine/ImposeParamRanges.h"
#include "core/cabinet/ZvCab.h"
#include "core/cabinet/ZvCabHelpers.h"
#include "core/cabinet/ZvCabItemList.h"
#include "core/messages/MessageOutput.h"
#include "core/mfutil/MFUtil.h"
#include "core/messages/MessageTable.h"
#include "core/text/Utf8Cut.h"
#include "dialogs/DialogTrace.h"
#include "dialogs/ZvCtlActions.h"
#include "dialogs/ZvCtlDescription.h"
#include "dialogs/ZvCtlExport.h"
#include "dialogs/ZvCtlLayout.h"
#include "dialogs/ZvCtlPlatform.h"
#include "imposition/CropMarkSetup.h"
#include "imposition/DialogValues.h"
#include "imposition/ImpositionServices.h"
#include "imposition/NupCommand.h"
#include "imposition/NupLayout.h"
#include "pdf/Units.h"
#include "shell/GeneralPrefs.h"

namespace {

// The wizard's pages and callbacks find their shared record through the parameter cabinet:
// NupOrStepAndRepeatUI puts a SNupInfoDuringDialog pointer there under this key and type name, and
// DialogInfo reads it back. Putting and getting must use the same pair of strings. The pointer is
// valid only while the wizard runs.
constexpr char kDialogInfoKey[] = "Private:DialogInfo";
constexpr char kDialogInfoType[] = "PNupInfoDuringDialog";
constexpr int kNupIcon = 118;
constexpr int kStepIcon = 127;
// In the order of the double-side modes None, Horizontal, Vertical: NewNupFlowDialog pairs picture
// i with radio button i, so the two lists must be reordered together.
constexpr int kFlowPictures[] = {10021, 10022, 10023};

void Icon(SZvCtlDialog* d, bool stepAndRepeat) {
  ZvCtlAddNewElementWithResourceRef(d, zvCtlIcon, 0, -1, stepAndRepeat ? kStepIcon : kNupIcon, nullptr);
}

// Next (or Finish), Back and Cancel in one row.
void WizardButtons(SZvCtlDialog* d, const char* nextKey, bool backEnabled, ZvCtlActionCallback nextCallback) {
  // Without a callback, Next checks and stores the page and ends it with kNupNextId. Page 3 passes
  // NupDialog3ClickOk instead, which can refuse to close. Its Finish button keeps the id
  // kNupNextId, so the loop in NupOrStepAndRepeatUI sees both as the same answer and tells them
  // apart by the page number.
  SZvCtlElem* next = ZvCtlBuildMessageButton(
      d, nullptr, nextKey, zvCtlFlag_BottomAnchor | zvCtlFlag_SameRow | zvCtlFlag_VerifyStoreClose, kNupNextId);
  if (nextCallback != nullptr) ZvCtlSetActionCallback(next, zvCtlTrigClick, nextCallback, nullptr);
  else ZvCtlSetActionId(next, zvCtlTrigClick, zvCtlActVerifyStoreEnd, kNupNextId);
  SZvCtlElem* back = ZvCtlBuildMessageButton(d, nullptr, "common.button.back",
                                             zvCtlFlag_SameRow | (backEnabled ? 0 : zvCtlFlag_Disabled), kNupBackId);
  // Back verifies and stores like Next, so what was typed on a page is still there on returning to
  // it; for the same reason an invalid entry has to be corrected before going back. Cancel below
  // ends the page with neither step.
  ZvCtlSetActionId(back, zvCtlTrigClick, zvCtlActVerifyStoreEnd, kNupBackId);
  SZvCtlElem* cancel = ZvCtlBuildMessageButton(d, nullptr, "common.button.cancel", zvCtlFlag_CloseWithId, kNupCancelId);
  ZvCtlSetActionId(cancel, zvCtlTrigClick, zvCtlActEnd, kNupCancelId);
}

// Null when the cabinet holds no such record, so callers test the result. They then act as for
// n-up without an open document. The record belongs to NupOrStepAndRepeatUI and must not be freed
// here.
SNupInfoDuringDialog* DialogInfo(SMacDialogInfo* window) {
  return static_cast<SNupInfoDuringDialog*>(
      ZvCabGetPointerNamedType(ZvCtlExportCabForDialog(window), kDialogInfoKey, kDialogInfoType));
}

bool StepAndRepeatOf(SMacDialogInfo* window) {
  const SNupInfoDuringDialog* info = DialogInfo(window);
  return info != nullptr && info->stepAndRepeat != 0;
}

// ---- Page 1

SZvCtlDialog* BuildPage1(bool stepAndRepeat) {
  // The pages are built once and reused by EnsurePages, so only what stays fixed for the command
  // is decided here. Anything that depends on the document or on the current parameters is set
  // when a page loads, as Nup3Initialise does for page 3.
  SZvCtlDialog* d = ZvCtlNewDialog(GetSystemMessage(stepAndRepeat ? "dlg.step1.title" : "dlg.nup1.title"), 0);
  Icon(d, stepAndRepeat);
  if (stepAndRepeat) {
    ZvCtlBuildMessageText(d, nullptr, "dlg.step1.1");
    ZvCtlBuildMessageText(d, nullptr, "dlg.step1.2");
    ZvCtlBuildMessageText(d, nullptr, "dlg.step1.3");
  } else {
    ZvCtlBuildMessageText(d, nullptr, "dlg.nup1.1");
    ZvCtlBuildMessageText(d, nullptr, "dlg.nup1.2");
  }
  if (!gVFClassic) ZvCtlBuildMessageCheckBox(d, nullptr, NupKey::kNewDoc, "dlg.shuffle1.2");
  ZvCtlAddNewElement(d, zvCtlSpacer, 0, -1, "", nullptr);
  ZvCtlBuildMessageText(d, nullptr, "dlg.nup1.3");
  // Both radio buttons of a pair write the same Boolean key, one false and one true; the false one
  // is marked as the initial choice, which agrees with what an absent key reads as in SNupParams.
  ZvCtlBuildMessageBoolRadio(d, nullptr, NupKey::kTrim, false, "dlg.nup1.4", zvCtlFlag_Initially);
  ZvCtlBuildMessageBoolRadio(d, nullptr, NupKey::kTrim, true, "dlg.nup1.5");
  ZvCtlAddNewElement(d, zvCtlSpacer, 0, -1, "", nullptr);
  ZvCtlBuildMessageText(d, nullptr, "dlg.nup1.6");
  ZvCtlBuildMessageBoolRadio(d, nullptr, NupKey::kUseScale, false, "dlg.nup1.7", zvCtlFlag_Initially);
  ZvCtlBuildMessageBoolRadio(d, nullptr, NupKey::kUseScale, true, "dlg.nup1.8");
  ZvCtlAddNewElement(d, zvCtlSpacer, 0, -1, "", nullptr);
  ZvCtlBuildMessageText(d, nullptr, "dlg.nup1.9");
  WizardButtons(d, "common.button.next", false, nullptr);
  ZvCtlDialogSuggestSize(d, 250, 0);
  return d;
}

// ---- Page 2: margins, gutters and marks

bool gAdvancedLock = false;  // set while the wizard itself changes 203

// Held while Nup2ImportSimpleMarginAndSpacing sets the advanced check box, so that
// Nup2AdvancedMarginCallback ignores the resulting checked or unchecked trigger and does not copy
// margins back and forth. The end of a guard clears the flag instead of restoring it, so guards
// must not be nested.
struct LockGuard {
  LockGuard() { gAdvancedLock = true; }
  ~LockGuard() { gAdvancedLock = false; }
};

// Gives a length as text in the user's current page unit. The text is cut back from the right:
// "12.5000" becomes "12.5", "10.0000" becomes "10." and then "10". The zeros of the whole part
// survive because the loop stops at the point.
std::string UnitText(double points) {
  char text[64];
  std::snprintf(text, sizeof text, "%.4f", ConvertPointsToPageDim2(points, CurrentUnits()));
  // Four decimals without trailing zeros.
  std::string s = text;
  while (!s.empty() && s.back() == '0') s.pop_back();
  if (!s.empty() && s.back() == '.') s.pop_back();
  return s;
}

// Reads a field in the current page unit and gives points. When the text is no number, the result
// is false and *points keeps its old value, so the caller must test the result before it uses the
// length.
bool ReadUnitField(SMacDialogInfo* window, short id, double* points) {
  const std::string text = MacCocoaDialogGetItemTextString(window, id);
  double value = 0;
  if (!StringToFloat(text.c_str(), &value)) return false;
  *points = ConvertPageDimToPoints2(value, CurrentUnits());
  return true;
}

// Applies the rules between the three check states of page 2. The simple fields need margins on
// and advanced off; the advanced button needs both on; the crop mark button needs margins and crop
// marks on. With margins and advanced on and crop marks off, only the advanced button is enabled.
// Each caller runs it after its own changes to the controls.
void Nup2EnableDisabling(SMacDialogInfo* window) {
  SZvCtlData* data = ZvCtlDataForDialog(window);
  const bool margins = MacCocoaDialogItemIsChecked(window, kNupAllowMarginsId) != 0;
  const bool advanced = MacCocoaDialogItemIsChecked(window, kNupAdvancedId) != 0;
  const bool crops = MacCocoaDialogItemIsChecked(window, kNupCropMarksId) != 0;
  ZvCtlEnableOrDisableElemById(window, data, kNupMarginId, margins && !advanced);
  ZvCtlEnableOrDisableElemById(window, data, kNupGutterId, margins && !advanced);
  ZvCtlEnableOrDisableElemById(window, data, kNupAdvancedSetupId, margins && advanced);
  ZvCtlEnableOrDisableElemById(window, data, kNupCropSetupId, margins && crops);
}

// Decides from the stored margins which form page 2 shows. If one margin and one gutter describe
// them, both fields are filled and advanced is cleared; otherwise advanced is checked and the
// fields are left alone, since they could not show differing values.
void Nup2ImportSimpleMarginAndSpacing(SMacDialogInfo* window) {
  double margin = 0, gutter = 0;
  const bool simple = NupSimpleMarginAndSpacing(ZvCtlExportCabForDialog(window), &margin, &gutter);
  LockGuard lock;
  SZvCtlData* data = ZvCtlDataForDialog(window);
  if (simple) {
    MacCocoaDialogSetItemText(window, kNupMarginId, UnitText(margin).c_str());
    MacCocoaDialogSetItemText(window, kNupGutterId, UnitText(gutter).c_str());
    ZvCtlSetOrClearCheckBoxById(window, data, kNupAdvancedId, false);
  } else {
    ZvCtlSetOrClearCheckBoxById(window, data, kNupAdvancedId, true);
  }
}

// The reverse of Nup2ImportSimpleMarginAndSpacing: one margin goes to all four sides and one
// gutter to both directions. A field that cannot be read leaves its parameters unset in p, and
// ToCab writes set fields only, so the cabinet keeps its former values for them.
void Nup2ExportSimpleMarginAndSpacing(SMacDialogInfo* window, SZvCab* values) {
  double margin = 0, gutter = 0;
  SNupParams p;
  if (ReadUnitField(window, kNupMarginId, &margin))
    p.leftMargin = p.rightMargin = p.topMargin = p.bottomMargin = margin;
  if (ReadUnitField(window, kNupGutterId, &gutter)) {
    p.SetHGaps({gutter});
    p.SetVGaps({gutter});
  }
  p.ToCab(values);
}

// 205 checked or unchecked: only the enabling rules.
int Nup2CropMarksChanged(SMacDialogInfo* window, int, int, void*) {
  // While the page loads, some controls do not hold their values yet, and the rules would be
  // worked out from a half-filled page. The after-load trigger of the advanced check box applies
  // them once at the end.
  if (!DialogIsLoading(window)) Nup2EnableDisabling(window);
  return zvCtlCbGoOn;
}

// The simple margin and gutter fields: the wizard moves their values into
// the margins and gutters itself, so they are bound to no key; their
// procedure only verifies that each holds a length of 0 or more (letters
// would read as nothing, and a negative margin would enlarge the cells).
int SimpleLengthExport(SMacDialogInfo* window, int controlId, int callType, SZvCab* cab, const char* key, void* user) {
  // For every other call type, such as moving a value to or from a key, the answer is 0 and
  // nothing is done. The transfer is left to Nup2ImportSimpleMarginAndSpacing and
  // Nup2ExportSimpleMarginAndSpacing.
  if (callType != zvCtlExportVerify && callType != zvCtlExportVerifyOwnFeedback && callType != zvCtlExportRefusal)
    return 0;
  return ZvCtlNonNegativePageUnitsExportCallback(window, controlId, callType, cab, key, user);
}

SZvCtlElem* UnitRow(SZvCtlDialog* d, SZvCtlElem* parent, const char* label, short id) {
  SZvCtlElem* row = ZvCtlAddNewElement(d, zvCtlLayoutGroup, 0, -1, "", parent);
  ZvCtlBuildMessageText(d, row, label, zvCtlFlag_SameRow);
  SZvCtlElem* edit = ZvCtlAddNewElement(d, zvCtlEditText, zvCtlFlag_SameRow, id, "0", row);
  ZvCtlSetExportKeyProc(nullptr, SimpleLengthExport, nullptr, edit);
  ZvCtlForceElementSize(70, 0, edit);
  ZvCtlStock_CurrentPageUnitText(d, 0, row);
  return row;
}

void NupDialog2MarginsMarksGroup(bool stepAndRepeat, SZvCtlDialog* d, SZvCtlElem* parent) {
  ZvCtlBuildMessageBoolRadio(d, parent, NupKey::kUseMgn, false, "dlg.nup2.2", zvCtlFlag_Initially);
  // Built by hand because it needs the id kNupAllowMarginsId, by which Nup2EnableDisabling asks
  // for its state. It joins the button above through the atom of the shared key, so the two
  // exclude each other, and it exports true where the other exports false.
  SZvCtlElem* allow =
      ZvCtlAddNewElement(d, zvCtlRadioButton, 0, kNupAllowMarginsId, GetSystemMessage("dlg.nup2.3"), parent);
  ZvCtlRadioButtonSetGroup2(ASAtomFromString(NupKey::kUseMgn), d, allow);
  ZvCtlSetExportKeyBoolean(NupKey::kUseMgn, true, allow);
  ZvCtlSetActionCallback(allow, zvCtlTrigChecked, Nup2AllowMarginChecked, nullptr);
  ZvCtlSetActionCallback(allow, zvCtlTrigUnchecked, Nup2AllowMarginChecked, nullptr);
  SZvCtlElem* under = ZvCtlAddNewElement(d, zvCtlLayoutGroup, 0, -1, "", parent);
  LineUpRowLabels({UnitRow(d, under, "dlg.nup2.4", kNupMarginId), UnitRow(d, under, "dlg.nup2.6", kNupGutterId)});
  // Bound to no key: whether the margins are advanced is not stored but worked out again from the
  // margins and gutters each time the page loads. Margins that were set up as advanced but are all
  // equal, with one equal gutter each way, therefore come back as simple.
  SZvCtlElem* advanced = ZvCtlBuildMessageCheckBox(d, under, nullptr, "dlg.nup2.9", zvCtlFlag_SameRow, kNupAdvancedId);
  // One callback serves the whole life of the check box: loading fills the simple fields, a click
  // moves values between the two forms, and storing writes the simple fields out. Leaving out the
  // store trigger would lose a margin typed just before Next, since those fields have no key.
  for (int trigger :
       {zvCtlTrigChecked, zvCtlTrigUnchecked, zvCtlTrigAfterElemLoad, zvCtlTrigAfterElemStore, zvCtlTrigAfterLoad})
    ZvCtlSetActionCallback(advanced, trigger, Nup2AdvancedMarginCallback, nullptr);
  SZvCtlElem* setup = ZvCtlBuildMessageButton(d, under, "common.button.setup", zvCtlFlag_Disabled, kNupAdvancedSetupId);
  ZvCtlSetActionCallback(setup, zvCtlTrigClick, Nup2AdvancedSetupCallback, nullptr);
  SZvCtlElem* crops =
      ZvCtlBuildMessageCheckBox(d, under, NupKey::kCropMarks, "dlg.nup2.11", zvCtlFlag_SameRow, kNupCropMarksId);
  ZvCtlSetActionCallback(crops, zvCtlTrigChecked, Nup2CropMarksChanged, nullptr);
  ZvCtlSetActionCallback(crops, zvCtlTrigUnchecked, Nup2CropMarksChanged, nullptr);
  SZvCtlElem* cropSetup = ZvCtlBuildMessageButton(d, under, "dlg.nup2.10", 0, kNupCropSetupId);
  ZvCtlSetActionCallback(cropSetup, zvCtlTrigClick, Nup2CropMarkSetupCallback, nullptr);
  ZvCtlBuildMessageCheckBox(d, under, NupKey::kFrames, "dlg.nup2.12");
  ZvCtlSetActionEnabledIfCheckedElem(allow, under);
  (void)stepAndRepeat;
}

SZvCtlDialog* BuildPage2(bool stepAndRepeat) {
  SZvCtlDialog* d = ZvCtlNewDialog(GetSystemMessage(stepAndRepeat ? "dlg.step2.title" : "dlg.nup2.title"), 0);
  Icon(d, stepAndRepeat);
  ZvCtlBuildMessageText(d, nullptr, "dlg.nup2.1");
  NupDialog2MarginsMarksGroup(stepAndRepeat, d, nullptr);
  if (!gVFClassic) {
    // Receives the element that shows whether overrides are in force. Nup2OverridePreferencesInit
    // later gets such an element as its user argument and refreshes the text there.
    SZvCtlElem* feedback = nullptr;
    PerImpositionPrefsControls(d, nullptr, 0, Nup2OverridePreferences, nullptr, Nup2OverridePreferencesInit, nullptr,
                               &feedback);
  }
  ZvCtlBuildMessageText(d, nullptr, "dlg.nup2.13");
  WizardButtons(d, "common.button.next", true, nullptr);
  return d;
}

// ---- Page 3: sheet, grid or scale, alignment and flow, page count

void NupDialog3Align(SZvCtlDialog* d, SZvCtlElem* parent, short paneId, short trimNoteId, short feedbackId,
                     bool stepAndRepeat) {
  // Under gVFClassic the controls are left out altogether, and NupOrStepAndRepeatUI writes fixed
  // alignment values into the parameters in their place.
  if (gVFClassic) return;
  // The label, the button that sets the alignment, and the alignment in
  // force beside them on the label's row.
  SZvCtlElem* pane = ZvCtlAddNewElement(d, zvCtlAlternativePage, zvCtlFlag_Initially, paneId, "", parent);
  ZvCtlBuildMessageText(d, pane, "dlg.nup3fixed.30", zvCtlFlag_SameRow);
  SZvCtlElem* set = ZvCtlBuildMessageButton(d, pane, "common.button.set", zvCtlFlag_SameRow | zvCtlFlag_LoneButton);
  ZvCtlSetActionCallback(set, zvCtlTrigClick, NupDialog3ClickAlign, nullptr);
  ZvCtlForceElementSize(220, 0, ZvCtlAddNewElement(d, zvCtlStaticText, zvCtlFlag_SameRow, feedbackId, " ", pane));
  // Shown in place of the alignment controls when the sheets are trimmed: a trimmed sheet has no
  // free space in which the grid could be moved. Nup3Initialise chooses between the two pages from
  // "Trim".
  SZvCtlElem* note = ZvCtlAddNewElement(d, zvCtlAlternativePage, 0, trimNoteId, "", parent);
  ZvCtlBuildMessageText(d, note, "dlg.nup3fixed.31");
  (void)stepAndRepeat;
}

void NupDialog3Flow(SZvCtlDialog* d, SZvCtlElem* parent, short feedbackId, bool stepAndRepeat) {
  // Double-sided flow is offered for n-up only, so a step-and-repeat page has no element with the
  // feedback id.
  if (stepAndRepeat || gVFClassic4) return;
  SZvCtlElem* row = ZvCtlAddNewElement(d, zvCtlLayoutGroup, 0, -1, "", parent);
  ZvCtlBuildMessageText(d, row, "dlg.nup3flow.2", zvCtlFlag_SameRow);
  SZvCtlElem* set = ZvCtlBuildMessageButton(d, row, "common.button.set", zvCtlFlag_SameRow | zvCtlFlag_LoneButton);
  ZvCtlSetActionCallback(set, zvCtlTrigClick, NupDialog3ClickFlow, nullptr);
  ZvCtlForceElementSize(220, 0, ZvCtlAddNewElement(d, zvCtlStaticText, zvCtlFlag_SameRow, feedbackId, " ", row));
}

SZvCtlElem* CountPrompt(SZvCtlDialog* d, SZvCtlElem* parent, const char* label, const char* suffix, const char* key) {
  SZvCtlElem* edit = nullptr;
  // The limits come from the shared parameter ranges, so that the dialog accepts the same counts
  // as other users of that table. The key must have an entry there, because the result is used
  // without a test.
  const SImposeParamRange* range = ImposeParamRange(key);
  ZvCtlStock_PromptCount(d, 0, parent, GetSystemMessage(label), suffix ? GetSystemMessage(suffix) : nullptr, key,
                         static_cast<ASInt32>(range->minimum), static_cast<ASInt32>(range->maximum), &edit);
  // Every change of the number runs the page count again, which updates the result texts and
  // enables or disables Finish.
  if (edit) ZvCtlSetActionCallback(edit, zvCtlTrigTextChanged, Nup3LayoutChange, nullptr);
  return edit;
}

// Holds two alternative panes, one for a fixed grid with pages scaled to fit and one for scaled
// pages. Both are always built, and both bind "FitAcross" and "FitDown"; Nup3Initialise shows the
// one that "UseScale" asks for. Each pane has its own alignment and flow feedback under its own
// ids.
SZvCtlDialog* BuildPage3(bool stepAndRepeat) {
  SZvCtlDialog* d = ZvCtlNewDialog(GetSystemMessage(stepAndRepeat ? "dlg.step3fixed.title" : "dlg.nup3fixed.title"), 0);
  Icon(d, stepAndRepeat);
  SZvCtlElem* intro = ZvCtlBuildMessageText(d, nullptr, "dlg.nup3fixed.1");
  // The after-load trigger needs an element to hang on, and the introductory text is on the page
  // in every case. Nup3Initialise then runs when the page has its values, not when it is built.
  ZvCtlSetActionCallback(intro, zvCtlTrigAfterLoad, Nup3Initialise, nullptr);

  SZvCtlElem* sheet = ZvCtlAddNewElement(d, zvCtlGroupBox, 0, -1, GetSystemMessage("dlg.nup3fixed.2"), nullptr);
  // The list's items come when the page opens: room for the longest size names.
  ZvCtlForceElementSize(
      320, 0,
      ZvCtlElemFromPageSizeCollection(d, 0, sheet, kPickerAllWithOrientation | kPickerBest | kPickerFixedIds,
                                      kNupSheetSizeId, NupKey::kPage, Nup3LayoutChange, nullptr));

  SZvCtlElem* fixed = ZvCtlAddNewElement(d, zvCtlAlternativePage, zvCtlFlag_Initially, kNupFixedPaneId, "", nullptr);
  SZvCtlElem* fixedBox = ZvCtlAddNewElement(d, zvCtlGroupBox, 0, -1, GetSystemMessage("dlg.nup3fixed.7"), fixed);
  ZvCtlBuildMessageText(d, fixedBox, "dlg.nup3fixed.8");
  CountPrompt(d, fixedBox, "dlg.nup3fixed.10", "dlg.nup3fixed.11", NupKey::kFitAcross);
  CountPrompt(d, fixedBox, "dlg.nup3fixed.13", "dlg.nup3fixed.14", NupKey::kFitDown);
  NupDialog3Align(d, fixedBox, kNupAlignPaneFixedId, kNupTrimNoteFixedId, kNupAlignFeedbackFixedId, stepAndRepeat);
  NupDialog3Flow(d, fixedBox, kNupFlowFeedbackFixedId, stepAndRepeat);

  SZvCtlElem* scaled = ZvCtlAddNewElement(d, zvCtlAlternativePage, 0, kNupScaledPaneId, "", nullptr);
  SZvCtlElem* scaledBox = ZvCtlAddNewElement(d, zvCtlGroupBox, 0, -1, GetSystemMessage("dlg.nup3scaled.7"), scaled);
  SZvCtlElem* fixedRadio =
      ZvCtlBuildMessageAtomRadio(d, scaledBox, NupKey::kDoScaling, "Fixed", "dlg.nup3scaled.8", zvCtlFlag_SameRow);
  // Only the checked trigger is wired on the two scaling buttons. Choosing one clears the other,
  // so one switch gives one recount instead of two.
  ZvCtlSetActionCallback(fixedRadio, zvCtlTrigChecked, Nup3LayoutChange, nullptr);
  SZvCtlElem* percent = ZvCtlStock_PercentageAsScaleInput(d, zvCtlFlag_SameRow, scaledBox, -1, NupKey::kFixedScale);
  ZvCtlSetActionCallback(percent, zvCtlTrigTextChanged, Nup3LayoutChange, nullptr);
  ZvCtlSetActionEnabledIfCheckedElem(fixedRadio, percent);
  ZvCtlBuildMessageText(d, scaledBox, "dlg.nup3scaled.9");
  SZvCtlElem* fitRadio =
      ZvCtlBuildMessageAtomRadio(d, scaledBox, NupKey::kDoScaling, "ToFit", "dlg.nup3scaled.12", zvCtlFlag_Initially);
  ZvCtlSetActionCallback(fitRadio, zvCtlTrigChecked, Nup3LayoutChange, nullptr);
  SZvCtlElem* fitGroup = ZvCtlAddNewElement(d, zvCtlLayoutGroup, 0, -1, "", scaledBox);
  CountPrompt(d, fitGroup, "dlg.nup3scaled.13", nullptr, NupKey::kFitAcross);
  CountPrompt(d, fitGroup, "dlg.nup3scaled.14", nullptr, NupKey::kFitDown);
  // Made with the longer of its two texts, so that its frame has room for either.
  ZvCtlForceElementSize(360, 0,
                        ZvCtlAddNewElement(d, zvCtlStaticText, 0, kNupSizeNoteId,
                                           GetSystemMessage("uiimp.3.layoutmixedpagesizes"), fitGroup));
  ZvCtlSetActionEnabledIfCheckedElem(fitRadio, fitGroup);
  NupDialog3Align(d, scaledBox, kNupAlignPaneScaledId, kNupTrimNoteScaledId, kNupAlignFeedbackScaledId, stepAndRepeat);
  NupDialog3Flow(d, scaledBox, kNupFlowFeedbackScaledId, stepAndRepeat);

  SZvCtlElem* count =
      ZvCtlAddNewElement(d, zvCtlGroupBox, 0, kNupPageCountGroupId, GetSystemMessage("dlg.nup3fixed.15"), nullptr);
  // Made with the longest reason why no layout is found, so that its frame has room for every reason.
  ZvCtlForceElementSize(380, 0,
                        ZvCtlAddNewElement(d, zvCtlStaticText, 0, kNupLayoutTextId,
                                           GetSystemMessage(NupLayoutFailureMessage(kNupLayoutGutterTooWide)), count));
  // The ids differ by command: step-and-repeat shows copies per sheet and total copies, n-up shows
  // source pages and sheets. NupDialog3DoPageCount makes the same distinction when it fills them,
  // so both places must change together.
  if (stepAndRepeat) {
    ZvCtlBuildMessageText(d, count, "dlg.step3fixed.17", zvCtlFlag_SameRow);
    ZvCtlForceElementSize(120, 0, ZvCtlAddNewElement(d, zvCtlStaticText, 0, kNupCopiesPerSheetId, " ", count));
    ZvCtlBuildMessageText(d, count, "dlg.step3fixed.19", zvCtlFlag_SameRow);
    ZvCtlForceElementSize(250, 0, ZvCtlAddNewElement(d, zvCtlStaticText, 0, kNupTotalCopiesId, " ", count));
  } else {
    ZvCtlBuildMessageText(d, count, "dlg.nup3fixed.17", zvCtlFlag_SameRow);
    ZvCtlForceElementSize(120, 0, ZvCtlAddNewElement(d, zvCtlStaticText, 0, kNupSourcePagesId, " ", count));
    ZvCtlBuildMessageText(d, count, "dlg.nup3fixed.19", zvCtlFlag_SameRow);
    ZvCtlForceElementSize(250, 0, ZvCtlAddNewElement(d, zvCtlStaticText, 0, kNupSheetsId, " ", count));
  }
  WizardButtons(d, "common.button.finish", true, NupDialog3ClickOk);
  return d;
}

void NupDialog3UpdateAlignFeedback(SMacDialogInfo* window) {
  ZvCabPtr values = DialogCurrentValues(window);
  char text[1000];
  FormatNupAlignFeedback(values.get(), text, sizeof text);
  // Both panes get the text, whichever is in view, so no code here needs to know which one
  // Nup3Initialise has shown.
  DialogSetText(window, kNupAlignFeedbackFixedId, text);
  DialogSetText(window, kNupAlignFeedbackScaledId, text);
}

void NupDialog3UpdateFlowFeedback(SMacDialogInfo* window) {
  ZvCabPtr values = DialogCurrentValues(window);
  char text[1000];
  FormatNupFlowFeedback(values.get(), text, sizeof text);
  DialogSetText(window, kNupFlowFeedbackFixedId, text);
  DialogSetText(window, kNupFlowFeedbackScaledId, text);
}

// Runs the page count on the dialog's values and shows its results.
SNupPageCount NupDialog3DoPageCount(SMacDialogInfo* window) {
  // Counts on a cabinet of what the controls hold at this moment, so the result follows typing
  // before anything is stored. The cabinet is a temporary one, freed on return.
  ZvCabPtr values = DialogCurrentValues(window);
  const SNupInfoDuringDialog* info = DialogInfo(window);
  const bool stepAndRepeat = info != nullptr && info->stepAndRepeat;
  // Outside an interactive run there are no source pages to count, so null is passed and
  // NupComputePageCount only judges whether a layout can be found. The sheet and copy texts below
  // are then left as they are.
  SNupPageCount count = NupComputePageCount(values.get(), info != nullptr && info->interactive ? info : nullptr);
  if (count.backgroundMixedSizes) ErrMessageUTF8(GetSystemMessage("uiimp.3.backgroundmixedsizes"));
  DialogSetText(window, kNupLayoutTextId, count.layoutText.empty() ? " " : count.layoutText);
  if (info != nullptr && info->interactive) {
    DialogSetText(window, stepAndRepeat ? kNupTotalCopiesId : kNupSheetsId,
                  count.sheetsText.empty() ? " " : count.sheetsText);
    if (stepAndRepeat)
      DialogSetText(window, kNupCopiesPerSheetId, count.perSheetText.empty() ? " " : count.perSheetText);
    // The label of the best-orientation choice names the winner, tall or wide, and so changes with
    // each count. The two texts differ in length, hence the resize; it is skipped when the picker
    // has made no such element.
    DialogSetText(window, kNupBestRadioId,
                  GetSystemMessage(count.bestFitTall ? "uiimp.3.bestfittall" : "uiimp.3.bestfitwide"));
    if (SZvCtlElem* best = ZvCtlPlatformGetElemFromControlId(ZvCtlDataForDialog(window), kNupBestRadioId))
      ZvCtlElemResizeToFitText(window, best, true);
  }
  return count;
}

}  // namespace

// ---- Small dialogs

SZvCtlDialog* NewNupAdvancedMarginsDialog(bool stepAndRepeat, SZvCab* values) {
  // Edits the four margins and both gutter lists separately. The parameters are needed at build
  // time because the mirror options depend on "DoubleSideMode": with a double-side mode set, a
  // text takes the place of the two check boxes. The dialog is therefore built anew for each use
  // instead of being kept.
  SZvCtlDialog* d = ZvCtlNewDialog(GetSystemMessage("dlg.advancedmargins.title"), 0);
  Icon(d, stepAndRepeat);
  ZvCtlBuildMessageText(d, nullptr, "dlg.advancedmargins.1");
  SZvCtlElem* margins = ZvCtlAddNewElement(d, zvCtlGroupBox, 0, -1, GetSystemMessage("dlg.advancedmargins.2"), nullptr);
  std::vector<SZvCtlElem*> rows;
  for (const auto& [label, key] :
       {std::pair{"common.edge.left", NupKey::kLMgn}, std::pair{"common.edge.top", NupKey::kTMgn},
        std::pair{"common.edge.right", NupKey::kRMgn}, std::pair{"common.edge.bottom", NupKey::kBMgn}}) {
    SZvCtlElem* input = nullptr;
    rows.push_back(ZvCtlStock_PromptPageUnits(d, 0, margins, -1, GetSystemMessage(label), key, &input));
    ZvCtlStockNonNegativeLength(input);
  }
  LineUpRowLabels(rows);
  if (!gVFClassic2) {
    if (NupDoubleSideMode(values) != kNupSidesNone) {
      ZvCtlBuildMessageText(d, margins, "dlg.advancedmargins.12");
    } else {
      ZvCtlBuildMessageText(d, margins, "dlg.advancedmargins.31");
      ZvCtlBuildMessageCheckBox(d, margins, NupKey::kEvenMirrorHorizontal, "dlg.nupalign.73");
      ZvCtlBuildMessageCheckBox(d, margins, NupKey::kEvenMirrorVertical, "dlg.nupalign.74");
    }
  }
  SZvCtlElem* gutters = ZvCtlAddNewElement(d, zvCtlGroupBox, 0, -1, GetSystemMessage("dlg.advancedmargins.7"), nullptr);
  ZvCtlBuildMessageText(d, gutters, "dlg.advancedmargins.8");
  // Each of the two labels owns the item list it is given, as its flag says, so each gets a
  // duplicate. The original stays with this function and is freed at its end.
  ZvCabPtr items(ZvCabNewInner());
  ZvCtlAddListItemToCab(items.get(), GetSystemMessage("dlg.advancedmargins.9"), ASAtomFromString("E1"));
  ZvCtlAddListItemToCab(items.get(), GetSystemMessage("dlg.advancedmargins.10"), ASAtomFromString("E2"));
  for (const auto& [label, key] :
       {std::pair{"dlg.advancedmargins.9", NupKey::kHSpace}, std::pair{"dlg.advancedmargins.10", NupKey::kVSpace}}) {
    ZvCtlElemSetItemList(ZvCabDup(items.get()),
                         ZvCtlBuildMessageText(d, gutters, label, zvCtlFlag_SameRow | zvCtlFlag_OwnsItemList));
    // Takes from 1 to 30 gutters, the same upper limit that SNupParams keeps when it reads or sets
    // a gutter list.
    ZvCtlStockNonNegativeLengthList(ZvCtlStock_PageUnitListInput(d, zvCtlFlag_SameRow, gutters, 1, 30, 300, key));
    ZvCtlStock_CurrentPageUnitText(d, 0, gutters);
  }
  ZvCtlBuildMessageText(d, gutters, "dlg.advancedmargins.11");
  SZvCtlElem* ok = ZvCtlBuildMessageButton(d, nullptr, "common.button.ok",
                                           zvCtlFlag_BottomAnchor | zvCtlFlag_SameRow | zvCtlFlag_VerifyStoreClose, 1);
  ZvCtlSetActionId(ok, zvCtlTrigClick, zvCtlActVerifyStoreEnd, 1);
  SZvCtlElem* cancel = ZvCtlBuildMessageButton(d, nullptr, "common.button.cancel", zvCtlFlag_CloseWithId, 2);
  ZvCtlSetActionId(cancel, zvCtlTrigClick, zvCtlActEnd, 2);
  return d;
}

namespace {

// A sub-dialog of the wizard on a copy of its values: OK (1) gives them back,
// Cancel leaves the wizard's values as they were.
int RunOnCabinet(SZvCtlDialog* dialog, SZvCab* values) {
  // The holder takes over the dialog, so callers hand in a new one and never free it. The data
  // made from the dialog is declared second and is thus destroyed first, while the dialog still
  // exists.
  ZvCtlDialogPtr holder(dialog);
  ZvCtlDataPtr data(ZvCtlCreateData(dialog));
  return ZvCtlRunSubDialogOnCopy(data.get(), values, 1, nullptr);
}

std::string NupAlignFormatFeedbackForAlignDialog(SZvCab* values) {
  const std::string text = FormatSystemMessage(
      "dlg.nupalign.75",
      {PageAlignDescription(NupGetFrontAlignment(values)), PageAlignDescription(NupGetVisualBackAlignment(values))});
  return UTF8Cut(text, 999);
}

constexpr short kAlignFeedbackId = 300;

// ---- The page cache

struct SNupPages {
  // The built pages, the group that lets them share a width, and the conditions they were built
  // for. EnsurePages compares those conditions to decide whether the pages can be used again.
  SZvCtlDialog* pages[3] = {};
  SZvCtlDialogGroup* group = nullptr;
  bool built = false;
  bool stepAndRepeat = false;
  ASInt16 classic = 0;
};

SNupPages& Pages() {
  static SNupPages pages;
  return pages;
}

void EnsurePages(bool stepAndRepeat) {
  SNupPages& p = Pages();
  // The texts, controls and titles are fixed when a page is built. Pages are therefore reused only
  // while the message cache is valid and both the command and gVFClassic are the same; running
  // step-and-repeat after n-up, for example, rebuilds all three.
  if (p.built && MessageCacheValid("uivfnup") && p.stepAndRepeat == stepAndRepeat && p.classic == gVFClassic) return;
  for (SZvCtlDialog*& page : p.pages) {
    if (page) ZvCtlDestroyDialog(page);
    // Cleared at once, so that the array holds no pointer to a destroyed page while the new ones
    // are being made.
    page = nullptr;
  }
  if (p.group) DestroyZvCtlDialogGroup(p.group);
  p.group = NewZvCtlDialogGroup(stepAndRepeat ? "StepAndRepeat" : "Nup");
  for (int i = 0; i < 3; ++i) {
    p.pages[i] = NewNupWizardPage(i, stepAndRepeat);
    CmdDialogCheckParams(p.pages[i], ASAtomFromString(stepAndRepeat ? "StepAndRepeat" : "Nup"), i == 2);
  }
  for (SZvCtlDialog* page : p.pages) ZvCtlDialogGroupAddDialog(p.group, page);
  p.built = true;
  p.stepAndRepeat = stepAndRepeat;
  p.classic = gVFClassic;
}

// Frees the page sizes with ASfree because they come from the host's allocator, and the record
// itself with delete because it was made with new. Null is accepted, and so is a record without
// page sizes.
void FreeDuringDialog(SNupInfoDuringDialog* info) {
  if (info == nullptr) return;
  if (info->pageSizes) ASfree(info->pageSizes);
  delete info;
}

}  // namespace

SZvCtlDialog* NewNupWizardPage(int page, bool stepAndRepeat) {
  switch (page) {
    case 0: return BuildPage1(stepAndRepeat);
    case 1: return BuildPage2(stepAndRepeat);
    case 2: return BuildPage3(stepAndRepeat);
    default: return nullptr;
  }
}

// True when one margin and one gutter say everything: four equal margins and a single, equal
// gutter in each direction. Margins of 18 with gutters (12) and (12) are simple; gutters (12) and
// (6) are not, nor is the list (12, 12), although its values agree. The left margin and the first
// horizontal gutter are given back even when the answer is false.
bool NupSimpleMarginAndSpacing(SZvCab* values, double* margin, double* gutter) {
  const SNupParams p = SNupParams::FromCab(values);
  const double l = p.LeftMargin(), r = p.RightMargin(), t = p.TopMargin(), b = p.BottomMargin();
  std::vector<double> h = p.HGaps(), v = p.VGaps();
  if (h.empty()) h = {0.0};  // absent: one gutter of 0
  if (v.empty()) v = {0.0};
  *margin = l;
  *gutter = h[0];
  return h.size() == 1 && v.size() == 1 && l == r && l == t && l == b && h[0] == v[0];
}

namespace {

// The least room (points) between the outer cells of the fullest sheet and
// the sheet's edges: the margins, plus on each side its share of the sheet
// the grid leaves free, as the alignment places the grid (a trimmed sheet
// leaves none). For pages of one size, whose cells are all alike.
double NupOuterRoom(SZvCab* values, const SNupSpacing& chosen, ASFixedPoint pageSize) {
  const double w = NupScaledLength(pageSize.h, chosen.scale) / 65536.0;
  const double h = NupScaledLength(pageSize.v, chosen.scale) / 65536.0;
  const ASInt32 cols = std::max<ASInt32>(chosen.maxColumns, 1), rows = std::max<ASInt32>(chosen.maxRows, 1);
  double gridWidth = cols * w, gridHeight = rows * h;
  // A grid has one gutter fewer than it has columns, and a short list is used again from its
  // start: four columns with gutters 12 and 6 add 12 + 6 + 12 = 30 points. A gutter count of 0 is
  // taken as 1, which keeps the remainder defined and uses the first entry. Rows work the same
  // way.
  for (ASInt32 k = 0; k + 1 < cols; ++k)
    gridWidth += chosen.hGaps[k % std::max<ASInt32>(chosen.hGapCount, 1)] / 65536.0;
  for (ASInt32 k = 0; k + 1 < rows; ++k)
    gridHeight += chosen.vGaps[k % std::max<ASInt32>(chosen.vGapCount, 1)] / 65536.0;
  const double left = chosen.leftMargin / 65536.0, right = chosen.rightMargin / 65536.0;
  const double top = chosen.topMargin / 65536.0, bottom = chosen.bottomMargin / 65536.0;
  double freeX = 0, freeY = 0;
  if (!chosen.trim) {
    // Never below zero: a grid larger than the space between the margins has no free space to
    // share out, and a negative amount would wrongly reduce the room at the edges.
    freeX = std::max(0.0, chosen.sheetWidth / 65536.0 - left - right - gridWidth);
    freeY = std::max(0.0, chosen.sheetHeight / 65536.0 - top - bottom - gridHeight);
  }
  // Share of the free space on the left and at the top: 0, a half or all of it.
  static const double kLeftShare[] = {0, 0.5, 1, 0, 0.5, 1, 0, 1, 0.5};  // BL BC BR TL TC TR L R C
  static const double kTopShare[] = {1, 1, 1, 0, 0, 0, 0.5, 0.5, 0.5};
  // The alignment indexes both tables, so it must lie in 0 to 8 and follow the order noted beside
  // them. Example across: sheet 612, margins 18, grid 540 leaves 36 free. Bottom centre gives 18 +
  // 18 = 36 on each side; bottom left gives 18 on the left and 54 on the right, so the least is
  // 18.
  const ASInt32 align = NupGetFrontAlignment(values);
  const double roomLeft = left + freeX * kLeftShare[align], roomRight = right + freeX * (1 - kLeftShare[align]);
  const double roomTop = top + freeY * kTopShare[align], roomBottom = bottom + freeY * (1 - kTopShare[align]);
  return std::min({roomLeft, roomRight, roomTop, roomBottom});
}

}  // namespace

// Tries the layout for the given values and turns the outcome into texts and flags. It works on a
// local record, so the active one is untouched. The info argument may be null: then no texts about
// pages or sheets are made, only a failure text or ok. The ok flag is set true only when a layout
// was found.
SNupPageCount NupComputePageCount(SZvCab* values, const SNupInfoDuringDialog* info) {
  // Kept between calls because page 3 counts again on every change of a field; the sheet sizes of
  // an unchanged template need not be read each time.
  static SNupSheetSizeCache cache{};
  SNupPageCount count;
  SNupInfo local{};
  NupInfoSetDefault(&local);
  // Asks for no message and does not insist on a sheet size, since a count runs while the user is
  // still typing; a missing size becomes a text a few lines on. Margins, gutters and marks count
  // as off while "UseMgn" is false, so values hidden on page 2 do not affect the layout.
  ZvCabToNupSpacing(values, &local, false, false, false);
  const bool stepAndRepeat = info != nullptr && info->stepAndRepeat;
  local.spacing.stepAndRepeat = stepAndRepeat ? 1 : 0;
  STemplateInfo tmpl{};
  if (!NupFillTemplateFromParams(values, &tmpl)) {
    count.layoutText = GetSystemMessage("common.err.nopagesize");
    return count;
  }
  // A blank sheet has no background pages to compare. For a background document the check is
  // skipped while the cache still holds the same template, so the message does not come up again
  // at each recount.
  if (!tmpl.blank && (!cache.valid || !TemplatesAreIdentical(&cache.info, &tmpl)) && !TemplateAllSameSize(&tmpl, true))
    count.backgroundMixedSizes = true;
  if (info != nullptr) {
    local.pageSizes = info->pageSizes;  // lent for the count
    local.pageSizesUniform = info->pageSizesUniform;
    local.spacing.pageCount = info->document ? PDDocGetNumPages(info->document) : 0;
  }
  SNupSpacing chosen{};
  const ENupLayoutFailure failure = NupDecideLayout(values, {&local, &cache}, &chosen);
  // Ends the loan: the array still belongs to the dialog's record, which frees it when the wizard
  // closes.
  local.pageSizes = nullptr;
  count.noMargins = local.spacing.leftMargin == 0 && local.spacing.rightMargin == 0 && local.spacing.topMargin == 0 &&
                    local.spacing.bottomMargin == 0;
  switch (failure) {
    case kNupLayoutNoPageSize: count.layoutText = GetSystemMessage("common.err.nopagesize"); return count;
    case kNupLayoutNoSheetWidth: count.layoutText = GetSystemMessage("uiimp.3.cantreadbackground"); return count;
    case kNupLayoutNoCounts: count.layoutText = GetSystemMessage("uiimp.3.rowsandcolszero"); return count;
    case kNupLayoutNoRoom:
    case kNupLayoutGutterTooWide: count.layoutText = GetSystemMessage(NupLayoutFailureMessage(failure)); return count;
    // The remaining outcomes, success and too many sheets, both have a layout that can be
    // described. Too many sheets goes on to fill the texts and is refused only at the end.
    default: break;
  }
  if (info == nullptr) {
    count.ok = failure == kNupLayoutOk;
    return count;
  }
  count.bestFitTall = local.bestFitTall != 0;
  count.pagesDontFit = chosen.didNotFit != 0;
  // The room for crop marks is measured only when one page size stands for all, because
  // NupOuterRoom takes the first size for every cell. Pages that do not fit are left out too;
  // NupDialog3ClickOk asks about those separately.
  if (local.spacing.cropMarks && !count.pagesDontFit && info->pageSizes != nullptr && info->pageSizesUniform &&
      local.spacing.pageCount > 0) {
    // Distance and length are 16.16 fixed numbers. The first is made a double before the sum, so
    // that two large values cannot overflow an integer. A distance of 6 points (393216) and a
    // length of 18 (1179648) give 1572864 / 65536 = 24.
    count.markReach = (static_cast<double>(local.cropMarkDesc.distance) + local.cropMarkDesc.length) / 65536.0;
    count.markRoom = NupOuterRoom(values, chosen, info->pageSizes[0]);
  }
  if (stepAndRepeat) {
    count.sheetsText = std::to_string(chosen.totalCells);
    count.perSheetText = chosen.minCellsPerSheet == chosen.maxCellsPerSheet
                             ? std::to_string(chosen.maxCellsPerSheet)
                             : FormatSystemMessage("uiimp.3.rangepages", {static_cast<int>(chosen.minCellsPerSheet),
                                                                          static_cast<int>(chosen.maxCellsPerSheet)});
  } else {
    count.sheetsText = std::to_string(chosen.sheetCount);
  }
  ASInt32 minRows = chosen.minRows, maxRows = chosen.maxRows, minCols = chosen.minColumns, maxCols = chosen.maxColumns;
  // Keeps a range from reading backwards, and lets the fixed wording be chosen below when the
  // minimum was the larger number.
  if (minRows > maxRows) minRows = maxRows;
  if (minCols > maxCols) minCols = maxCols;
  std::string layout;
  if (!stepAndRepeat && chosen.sheetCount == 1) {
    layout = GetSystemMessage("uiimp.3.layoutsinglesheet");
  } else if (maxRows <= 1 && maxCols <= 1) {
    layout = GetSystemMessage("uiimp.3.layoutonepagepersheet");
  } else {
    // Columns and rows each choose their wording alone: two columns on every sheet with one to
    // three rows give the fixed text for 2 followed by the range text for 1 and 3. The fixed texts
    // also take a singular or plural word.
    layout = minCols == maxCols
                 ? FormatSystemMessage(
                       "uiimp.3.layoutfixedcols",
                       {static_cast<int>(maxCols), GetSystemMessage(maxCols == 1 ? "uiimp.3.layoutfixedcolssingle"
                                                                                 : "uiimp.3.layoutfixedcolsplural")})
                 : FormatSystemMessage("uiimp.3.layoutvarcols", {static_cast<int>(minCols), static_cast<int>(maxCols)});
    layout +=
        minRows == maxRows
            ? FormatSystemMessage(
                  "uiimp.3.layoutfixedrows",
                  {static_cast<int>(maxRows),
                   GetSystemMessage(maxRows == 1 ? "uiimp.3.layoutfixedrowssingle" : "uiimp.3.layoutfixedrowsplural")})
            : FormatSystemMessage("uiimp.3.layoutvarrows", {static_cast<int>(minRows), static_cast<int>(maxRows)});
  }
  const bool fitMode = local.scaling == kNupToFit;
  // The scale is worth telling only when it was worked out to fit the grid; with a fixed scale the
  // user typed it. The text takes a percentage, so 0.7 is shown as 70.
  if (local.useScale && fitMode) layout += FormatSystemMessage("uiimp.3.layoutscale", {100.0 * chosen.scale});
  count.layoutText = UTF8Cut(layout, 270);
  if (failure == kNupLayoutTooManySheets) {
    // The sheet count stays visible with a remark after it, and ok is left unset, so Finish is
    // disabled although the layout itself could be worked out.
    count.sheetsText = UTF8Cut(count.sheetsText + GetSystemMessage("uiimp.3.layouttoomany"), 300);
    return count;
  }
  count.ok = true;
  return count;
}

int Nup2AllowMarginChecked(SMacDialogInfo* window, int, int trigger, void*) {
  if (DialogIsLoading(window)) return zvCtlCbGoOn;
  // Allowing margins fills the simple fields from the stored values again. The enabling rules run
  // afterwards in both cases, since the import may have changed the advanced check box they depend
  // on.
  if (trigger == zvCtlTrigChecked) Nup2ImportSimpleMarginAndSpacing(window);
  Nup2EnableDisabling(window);
  return zvCtlCbGoOn;
}

int Nup2AdvancedMarginCallback(SMacDialogInfo* window, int, int trigger, void*) {
  SZvCtlData* data = ZvCtlDataForDialog(window);
  switch (trigger) {
    case zvCtlTrigChecked:
      if (gAdvancedLock) break;
      // The simple values become the starting point of the advanced ones: they are written to the
      // cabinet that the advanced dialog opens on, so that it shows what the two fields last held.
      Nup2ExportSimpleMarginAndSpacing(window, ZvCtlExportCabForDialog(window));
      Nup2EnableDisabling(window);
      break;
    case zvCtlTrigUnchecked: {
      if (gAdvancedLock) break;
      ZvCtlEnableOrDisableElemById(window, data, kNupMarginId, true);
      ZvCtlEnableOrDisableElemById(window, data, kNupGutterId, true);
      // Going back to simple can keep only one margin and one gutter, so the left margin and the
      // first horizontal gutter are taken. The cabinet still holds the separate values here; they
      // are replaced when the page is stored. A missing margin key leaves the text of its field as
      // it is.
      const SNupParams p = SNupParams::FromCab(ZvCtlExportCabForDialog(window));
      if (p.leftMargin) MacCocoaDialogSetItemText(window, kNupMarginId, UnitText(*p.leftMargin).c_str());
      const std::vector<double> gaps = p.HGaps();
      if (!gaps.empty()) MacCocoaDialogSetItemText(window, kNupGutterId, UnitText(gaps[0]).c_str());
      Nup2EnableDisabling(window);
      break;
    }
    case zvCtlTrigAfterElemLoad:
      Nup2ImportSimpleMarginAndSpacing(window);
      // With simple margins the values are written straight back, so all four margins and both
      // gutters are present in the cabinet even where some keys were absent. With advanced margins
      // nothing is written, which would otherwise flatten them to one value.
      if (!MacCocoaDialogItemIsChecked(window, kNupAdvancedId))
        Nup2ExportSimpleMarginAndSpacing(window, ZvCtlExportCabForDialog(window));
      Nup2EnableDisabling(window);
      break;
    case zvCtlTrigAfterLoad:  // every element holds its value now
      Nup2EnableDisabling(window);
      break;
    case zvCtlTrigAfterElemStore:
      if (!MacCocoaDialogItemIsChecked(window, kNupAdvancedId))
        Nup2ExportSimpleMarginAndSpacing(window, data->valueCab);
      break;
    default: break;
  }
  return zvCtlCbGoOn;
}

int Nup2AdvancedSetupCallback(SMacDialogInfo* window, int, int, void*) {
  SZvCab* values = ZvCtlExportCabForDialog(window);
  // The result is not needed: OK has copied the values into the cabinet, Cancel has changed
  // nothing, and page 2 shows none of the advanced values itself.
  RunOnCabinet(NewNupAdvancedMarginsDialog(StepAndRepeatOf(window), values), values);
  return zvCtlCbGoOn;
}

int Nup2CropMarkSetupCallback(SMacDialogInfo* window, int, int, void*) {
  CropMarkSetup(ZvCtlExportCabForDialog(window));
  return zvCtlCbGoOn;
}

int Nup2OverridePreferences(SMacDialogInfo* window, int controlId, int trigger, void* user) {
  PerImpositionPrefsDialog(ZvCtlExportCabForDialog(window));
  // Refreshes the feedback whether or not the dialog changed anything, passing on the user
  // argument, which is the feedback element. Without one the refresh does nothing.
  return Nup2OverridePreferencesInit(window, controlId, trigger, user);
}

int Nup2OverridePreferencesInit(SMacDialogInfo* window, int, int, void* user) {
  if (user != nullptr)
    AnyPerImpositionOverridesFeedbackElem(ZvCtlExportCabForDialog(window), window, static_cast<SZvCtlElem*>(user));
  return zvCtlCbGoOn;
}

int Nup3Initialise(SMacDialogInfo* window, int, int, void*) {
  SZvCtlData* data = ZvCtlDataForDialog(window);
  SZvCab* values = ZvCtlExportCabForDialog(window);
  const SNupInfoDuringDialog* info = DialogInfo(window);
  const SNupParams p = SNupParams::FromCab(values);
  const bool useScale = p.UseScale();
  // Only the pane that is wanted is shown explicitly; the two are alternative pages, so one stands
  // in for the other. The alignment controls and the trim note further down are handled in the
  // same way.
  ZvCtlShowOrHideElemById(window, data, useScale ? kNupScaledPaneId : kNupFixedPaneId, true);
  if (info != nullptr && info->interactive && info->document != nullptr)
    DialogSetText(window, kNupSourcePagesId, std::to_string(PDDocGetNumPages(info->document)));
  else ZvCtlShowOrHideElemById(window, data, kNupPageCountGroupId, false);
  // Without a document there are no sizes to differ, and the flag in the record is then just zero,
  // so the pages count as uniform and the note about mixed sizes stays away.
  const bool uniform = info == nullptr || !info->interactive || info->pageSizesUniform;
  DialogSetText(window, kNupSizeNoteId,
                GetSystemMessage(uniform ? "uiimp.3.layoutnote" : "uiimp.3.layoutmixedpagesizes"));
  if (!gVFClassic) {
    const bool trim = p.Trim();
    ZvCtlShowOrHideElemById(window, data, trim ? kNupTrimNoteFixedId : kNupAlignPaneFixedId, true);
    ZvCtlShowOrHideElemById(window, data, trim ? kNupTrimNoteScaledId : kNupAlignPaneScaledId, true);
    NupDialog3UpdateAlignFeedback(window);
    NupDialog3UpdateFlowFeedback(window);
  }
  // Runs last, when the right pane is in view, and sets the first state of Finish. From then on
  // Nup3LayoutChange keeps that state up to date.
  const SNupPageCount count = NupDialog3DoPageCount(window);
  ZvCtlEnableOrDisableElemById(window, data, kNupNextId, count.ok);
  return zvCtlCbGoOn;
}

int Nup3LayoutChange(SMacDialogInfo* window, int, int, void*) {
  // Filling the fields would otherwise start a count for each one on values that are only partly
  // loaded; Nup3Initialise makes one count when loading is done.
  if (DialogIsLoading(window)) return zvCtlCbGoOn;
  const SNupPageCount count = NupDialog3DoPageCount(window);
  ZvCtlEnableOrDisableElemById(window, ZvCtlDataForDialog(window), kNupNextId, count.ok);
  return zvCtlCbGoOn;
}

int NupDialog3ClickOk(SMacDialogInfo* window, int, int, void*) {
  // Counts once more instead of relying on the state of the button, then asks about pages that do
  // not fit and about marks that leave the sheet. A failed count or a refused question keeps the
  // page open. Otherwise the return value has the page verified, stored and closed.
  const SNupPageCount count = NupDialog3DoPageCount(window);
  if (!count.ok) return zvCtlCbStop;
  const SNupInfoDuringDialog* info = DialogInfo(window);
  if (info != nullptr && info->interactive && count.pagesDontFit) {
    // The wording depends on whether there are margins at all; a switched-off "UseMgn" counts as
    // none, since the page count reads such margins as zero.
    const char* key = count.noMargins ? "uiimp.3.confirm.enlargesheets" : "uiimp.3.confirm.enlargesheets2";
    if (!ConfirmMessageUTF8(GetSystemMessage(key), 1)) return zvCtlCbStop;
  }
  // Hundredths of a point are below what a mark's position is written with.
  if (info != nullptr && info->interactive && count.markRoom + 0.005 < count.markReach) {
    const std::string text = FormatSystemMessage("uiimp.3.confirm.marksoffsheet", {count.markReach, count.markRoom});
    if (!ConfirmMessageUTF8(text.c_str(), 1)) return zvCtlCbStop;
  }
  return zvCtlCbVerifyStoreEnd;
}

int NupDialog3ClickAlign(SMacDialogInfo* window, int, int, void*) {
  SZvCab* values = ZvCtlExportCabForDialog(window);
  // The sub-dialog works on the wizard's cabinet, so the page's current choices are put there
  // first; without this it would open on the values from before the page was shown.
  // NupDialog3ClickFlow does the same.
  ZvCtlAdvanceExport(window, values, 0);
  RunNupAlignDialog(StepAndRepeatOf(window), true, values);
  NupDialog3UpdateAlignFeedback(window);
  return zvCtlCbGoOn;
}

int NupDialog3ClickFlow(SMacDialogInfo* window, int, int, void*) {
  SZvCab* values = ZvCtlExportCabForDialog(window);
  ZvCtlAdvanceExport(window, values, 0);
  RunNupFlowDialog(StepAndRepeatOf(window), values);
  NupDialog3UpdateFlowFeedback(window);
  // The back side's alignment is bound up with the double-side mode, as the alignment dialog shows
  // by dropping its mirror options when one is set, so a new flow needs the alignment text
  // refreshed as well.
  NupDialog3UpdateAlignFeedback(window);
  return zvCtlCbGoOn;
}

int NupAlignDialogUpdateFeedback(SMacDialogInfo* window, int, int, void*) {
  ZvCabPtr values = DialogCurrentValues(window);
  DialogSetText(window, kAlignFeedbackId, NupAlignFormatFeedbackForAlignDialog(values.get()));
  return zvCtlCbGoOn;
}

// The parameters decide the layout when the dialog is built: mirroring the even sides by check box
// is offered only while "DoubleSideMode" is none. The feedback text exists only in that form, and
// the introductory text then carries the after-load trigger that fills it.
SZvCtlDialog* NewNupAlignDialog(bool stepAndRepeat, bool showIndependent, SZvCab* params) {
  SZvCtlDialog* d = ZvCtlNewDialog(GetSystemMessage("dlg.nupalign.title"), 0);
  Icon(d, stepAndRepeat);
  SZvCtlElem* intro = ZvCtlBuildMessageText(d, nullptr, "dlg.nupalign.1");
  SZvCtlElem* group = ZvCtlAddNewElement(d, zvCtlGroupBox, 0, -1, GetSystemMessage("dlg.nupalign.2"), nullptr);
  if (gVFClassic2) ZvCtlBuildMessageText(d, group, "dlg.nupalign.3");
  ZvCtlStock_Align6Or9RadioOnly(d, group, NupKey::kSheetAlign, nullptr, false, false, NupAlignDialogUpdateFeedback,
                                nullptr);
  if (!gVFClassic2) {
    SZvCtlElem* mirror = ZvCtlAddNewElement(d, zvCtlGroupBox, 0, -1, GetSystemMessage("dlg.nupalign.71"), nullptr);
    if (NupDoubleSideMode(params) != kNupSidesNone) {
      ZvCtlBuildMessageText(d, mirror, "dlg.advancedmargins.12");
    } else {
      ZvCtlBuildMessageText(d, mirror, "dlg.nupalign.72");
      for (const auto& [label, key] : {std::pair{"dlg.nupalign.73", NupKey::kEvenMirrorHorizontal},
                                       std::pair{"dlg.nupalign.74", NupKey::kEvenMirrorVertical}}) {
        SZvCtlElem* box = ZvCtlBuildMessageCheckBox(d, mirror, key, label);
        ZvCtlSetActionCallback(box, zvCtlTrigChecked, NupAlignDialogUpdateFeedback, nullptr);
        ZvCtlSetActionCallback(box, zvCtlTrigUnchecked, NupAlignDialogUpdateFeedback, nullptr);
      }
      ZvCtlForceElementSize(360, 0, ZvCtlAddNewElement(d, zvCtlStaticText, 0, kAlignFeedbackId, " ", mirror));
      ZvCtlSetActionCallback(intro, zvCtlTrigAfterLoad, NupAlignDialogUpdateFeedback, nullptr);
    }
  }
  if (showIndependent) {
    SZvCtlElem* independent = ZvCtlAddNewElement(d, zvCtlGroupBox, 0, -1, GetSystemMessage("dlg.nupalign.4"), nullptr);
    ZvCtlBuildMessageText(d, independent, "dlg.nupalign.5");
    ZvCtlBuildMessageCheckBox(d, independent, NupKey::kSheetAlignIndependent, "dlg.nupalign.6");
  }
  SZvCtlElem* ok = ZvCtlBuildMessageButton(d, nullptr, "common.button.ok",
                                           zvCtlFlag_BottomAnchor | zvCtlFlag_SameRow | zvCtlFlag_VerifyStoreClose, 1);
  ZvCtlSetActionId(ok, zvCtlTrigClick, zvCtlActVerifyStoreEnd, 1);
  SZvCtlElem* cancel = ZvCtlBuildMessageButton(d, nullptr, "common.button.cancel", zvCtlFlag_CloseWithId, 2);
  ZvCtlSetActionId(cancel, zvCtlTrigClick, zvCtlActEnd, 2);
  ZvCtlDialogSuggestSize(d, 400, 0);
  return d;
}

bool RunNupAlignDialog(bool stepAndRepeat, bool showIndependent, SZvCab* params) {
  // True only for OK, whose button has the id 1; the parameters are changed in that case alone.
  return RunOnCabinet(NewNupAlignDialog(stepAndRepeat, showIndependent, params), params) == 1;
}

SZvCtlDialog* NewNupFlowDialog(bool stepAndRepeat) {
  SZvCtlDialog* d = ZvCtlNewDialog(GetSystemMessage("dlg.nup3flow.title"), 0);
  Icon(d, stepAndRepeat);
  ZvCtlBuildMessageText(d, nullptr, "dlg.nup3flow.3");
  SZvCtlElem* group = ZvCtlAddNewElement(d, zvCtlGroupBox, 0, -1, GetSystemMessage("dlg.nup3flow.4"), nullptr);
  SZvCtlElem* column =
      ZvCtlForceElementSize(260, 0, ZvCtlAddNewElement(d, zvCtlLayoutGroup, zvCtlFlag_SameRow, -1, "", group));
  ZvCtlBuildMessageText(d, column, "uiimp.6.mirror.20");
  const struct {
    const char* label;
    const char* atom;
  } modes[] = {{"dlg.nup3flow.5", "None"}, {"dlg.nup3flow.6", "Horizontal"}, {"dlg.nup3flow.7", "Vertical"}};
  SZvCtlElem* radios[3] = {};
  for (int i = 0; i < 3; ++i)
    radios[i] = ZvCtlBuildMessageAtomRadio(d, column, NupKey::kDoubleSideMode, modes[i].atom, modes[i].label,
                                           i == 0 ? zvCtlFlag_Initially : 0);
  for (int i = 0; i < 3; ++i) {
    // One picture per mode, stacked as alternative pages. Checking a radio button shows its
    // picture; the first button and the first picture are both marked as initial, so they agree
    // when no mode is stored.
    SZvCtlElem* pane = ZvCtlAddNewElement(d, zvCtlAlternativePage, i == 0 ? zvCtlFlag_Initially : 0, -1, "", group);
    ZvCtlForceElementSize(100, 100, ZvCtlAddNewElementWithResourceRef(d, zvCtlImage, 0, -1, kFlowPictures[i], pane));
    ZvCtlSetActionElem(radios[i], zvCtlTrigChecked, zvCtlActShow, pane);
  }
  SZvCtlElem* ok = ZvCtlBuildMessageButton(d, nullptr, "common.button.ok",
                                           zvCtlFlag_BottomAnchor | zvCtlFlag_SameRow | zvCtlFlag_VerifyStoreClose, 1);
  ZvCtlSetActionId(ok, zvCtlTrigClick, zvCtlActVerifyStoreEnd, 1);
  SZvCtlElem* cancel = ZvCtlBuildMessageButton(d, nullptr, "common.button.cancel", zvCtlFlag_CloseWithId, 2);
  ZvCtlSetActionId(cancel, zvCtlTrigClick, zvCtlActEnd, 2);
  ZvCtlDialogSuggestSize(d, 400, 0);
  return d;
}

bool RunNupFlowDialog(bool stepAndRepeat, SZvCab* params) {
  return RunOnCabinet(NewNupFlowDialog(stepAndRepeat), params) == 1;
}

// Runs the wizard on the parameters and returns true only when it was finished. The cabinet is
// filled out before the first page and written to by each page that is stored, so a false result
// does not mean that it is unchanged. The active record is overwritten too. A caller that needs
// the old values after Cancel must pass a copy.
bool NupOrStepAndRepeatUI(SZvCab* params, bool stepAndRepeat) {
  SNupInfo* active = NupActiveInfo();
  ZvCabPtr own;
  // Without a cabinet the wizard works on one of its own, which goes at the end; the outcome then
  // remains only in the active record.
  if (params == nullptr) {
    own.reset(ZvCabNewInner());
    params = own.get();
  }
  NupParamsAdjust(params);
  // Margins are kept here even while "UseMgn" is false, so that page 2 can offer them again if
  // margins are switched on. No sheet size is demanded yet, because it is chosen on page 3.
  // Writing the record back then gives the pages a filled-out cabinet to load from.
  if (!ZvCabToNupSpacing(params, active, true, false, true)) return false;
  ZvCabFromNupSpacing(params, active);
  const SNupParams stored = SNupParams::FromCab(params);
  // Parameters with no "NewDoc" key, or with a version of 1 or less, start with a new document. An
  // absent version reads as 0 and so counts as old. A finished run stores version 2, after which
  // the user's own choice is respected.
  if (!stored.newDoc || stored.UIVersion() <= 1) {
    SNupParams newDoc;
    newDoc.newDoc = true;
    newDoc.ToCab(params);
  }

  const bool interactive = stored.Interactive();
  PDDoc document = nullptr;
  if (interactive) {
    AVDoc front = AVAppGetActiveDoc();
    if (front == nullptr) {
      ErrMessageUTF8(GetSystemMessage("common.err.noopendocument"));
      return false;
    }
    document = AVDocGetPDDoc(front);
    if (!ImpositionCompatibleDocument(document, true)) return false;
  }
  active->spacing.stepAndRepeat = stepAndRepeat ? 1 : 0;
  if (interactive) {
    NupInfoReadPageSizes(active, document);
    // The two flags say opposite things about the same fact and are set together, so that they
    // cannot disagree.
    active->mixedPageSizes = active->pageSizesUniform ? 0 : 1;
    active->spacing.pageCount = PDDocGetNumPages(document);
  }

  auto* info = new SNupInfoDuringDialog{};
  info->stepAndRepeat = stepAndRepeat ? 1 : 0;
  info->interactive = interactive ? 1 : 0;
  // Runs on every return from here on. The pointer leaves the cabinet before the record is freed,
  // so the cabinet never refers to freed memory. It is declared after the wizard's own cabinet and
  // is therefore destroyed before it, while params can still be used.
  struct Cleanup {
    SZvCab* params;
    SNupInfoDuringDialog* info;
    ~Cleanup() {
      ZvCabRemove(params, kDialogInfoKey);
      FreeDuringDialog(info);
    }
  } cleanup{params, info};
  if (interactive) {
    info->document = document;
    const ASInt32 pages = PDDocGetNumPages(document);
    if (pages > 0 && active->pageSizes != nullptr) {
      // A copy, not a shared pointer: the active record frees its own array at the end of a
      // finished run, and FreeDuringDialog frees this one. Sharing would free the same memory
      // twice. A document without pages gets no array.
      info->pageSizes = static_cast<ASFixedPoint*>(ASmallocWithException(sizeof(ASFixedPoint) * pages));
      std::memcpy(info->pageSizes, active->pageSizes, sizeof(ASFixedPoint) * pages);
    }
    info->pageSizesUniform = active->pageSizesUniform;
  }
  ZvCabPutPointerNamedType(params, kDialogInfoKey, kDialogInfoType, info, nullptr);
  ZvCabPutBool(params, "Private:VELMNoExport", true);

  if (gVFClassic) {
    // Under gVFClassic page 1 has no check box for a new document and page 3 no alignment button,
    // so values left from another run could be neither seen nor changed. They are set to fixed
    // ones here, after the cabinet has been filled out and before a page loads.
    SNupParams classic;
    classic.sheetAlign = "TL";
    classic.evenMirrorHorizontal = classic.evenMirrorVertical = classic.sheetAlignIndependent = false;
    classic.doubleSideMode = "None";
    classic.newDoc = true;
    classic.ToCab(params);
  }
  EnsurePages(stepAndRepeat);

  bool finished = false;
  int page = 0;
  for (;;) {
    // Each showing of a page gets fresh dialog data on the cached page. What carries over from
    // page to page is the parameter cabinet alone, which every page loads from and stores into.
    ZvCtlDataPtr data(ZvCtlCreateData(Pages().pages[page]));
    // The pages share the widest page's width; each keeps its own height, so a
    // short page shows no empty band above its buttons.
    ZvCtlDataSetGroup(data.get(), Pages().group, false);
    ZvCtlDataSetExportCab(data.get(), params, nullptr);
    SNupParams run;
    run.interactive = interactive;
    run.ToCab(data->runCab);
    const int result = ZvCtlPlatformTestModal(data.get(), nullptr);
    data.reset();
    if (result == kNupBackId) {
      // Back is disabled on the first page; the test also keeps the index from going below 0
      // should the id arrive anyway.
      if (page > 0) --page;
      continue;
    }
    if (result != kNupNextId) break;
    // Shift with Next finishes from any page and takes the remaining pages as they are stored. The
    // one thing checked is a usable sheet size; if there is none, a message is shown and the
    // wizard goes to page 3 (index 2), where the size is chosen.
    if (AVSysGetModifiers() & AV_SHIFT) {
      STemplateInfo tmpl{};
      if (NupFillTemplateFromParams(params, &tmpl)) {
        finished = true;
        break;
      }
      ErrMessageUTF8(GetSystemMessage("common.err.nopagesize"));
      page = 2;
      continue;
    }
    if (page == 2) {
      finished = true;
      break;
    }
    ++page;
  }
  if (!finished) return false;
  // Read again, now without keeping unused margins: if "UseMgn" is false, margins, gutters, marks
  // and frames become zero or off, and writing the record back stores them so. This must wait
  // until the last page is done, or switching margins off and on again would lose the values.
  ZvCabToNupSpacing(params, active, false, true, false);
  NupInfoFreePageSizes(active);
  ZvCabFromNupSpacing(params, active);
  SNupParams version;
  version.uiVersion = 2;
  version.ToCab(params);
  // Comes last because the label depends on the parameters, which have their final values only
  // now.
  NupSetRequires(params);
  return true;
}
