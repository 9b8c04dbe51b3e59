// The n-up and step-and-repeat wizard: see NupWizard.h.
#include "imposition/NupWizard.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/Alignment.h"
#include "engine/ImposeParamRanges.h"
#include "core/cabinet/ZvCab.h"
#include "core/cabinet/ZvCabHelpers.h"
#include "core/cabinet/ZvCabItemList.h"
#include "core/messages/MessageOutput.h"
#include "core/mfutil/MFUtil.h"
#include "core/messages/MessageTable.h"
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

constexpr char kDialogInfoKey[] = "Private:DialogInfo";
constexpr char kDialogInfoType[] = "PNupInfoDuringDialog";
constexpr int kNupIcon = 118;
constexpr int kStepIcon = 127;
constexpr int kFlowPictures[] = {10021, 10022, 10023};

const char* Msg(const char* key) { return GetSystemMessage(key); }

SZvCtlElem* Text(SZvCtlDialog* d, const char* key, SZvCtlElem* parent = nullptr, std::uint32_t flags = 0,
                 short id = -1) {
  return ZvCtlAddNewElement(d, zvCtlStaticText, flags, id, Msg(key), parent);
}

SZvCtlElem* Spacer(SZvCtlDialog* d, SZvCtlElem* parent = nullptr) {
  return ZvCtlAddNewElement(d, zvCtlSpacer, 0, -1, "", parent);
}

void Icon(SZvCtlDialog* d, bool stepAndRepeat) {
  ZvCtlAddNewElementWithResourceRef(d, zvCtlIcon, 0, -1, stepAndRepeat ? kStepIcon : kNupIcon, nullptr);
}

SZvCtlElem* Button(SZvCtlDialog* d, const char* key, short id, std::uint32_t flags = 0, SZvCtlElem* parent = nullptr) {
  return ZvCtlAddNewElement(d, zvCtlPushButton, flags, id, Msg(key), parent);
}

// Next (or Finish), Back and Cancel in one row.
void WizardButtons(SZvCtlDialog* d, const char* nextKey, bool backEnabled, ZvCtlActionCallback nextCallback) {
  SZvCtlElem* next = Button(d, nextKey, kNupNextId, zvCtlFlag_SameRow | zvCtlFlag_VerifyStoreClose);
  if (nextCallback != nullptr)
    ZvCtlSetActionCallback(next, zvCtlTrigClick, nextCallback, nullptr);
  else
    ZvCtlSetActionId(next, zvCtlTrigClick, zvCtlActVerifyStoreEnd, kNupNextId);
  SZvCtlElem* back =
      Button(d, "common.button.back", kNupBackId, zvCtlFlag_SameRow | (backEnabled ? 0 : zvCtlFlag_Disabled));
  ZvCtlSetActionId(back, zvCtlTrigClick, zvCtlActVerifyStoreEnd, kNupBackId);
  SZvCtlElem* cancel = Button(d, "common.button.cancel", kNupCancelId, zvCtlFlag_CloseWithId);
  ZvCtlSetActionId(cancel, zvCtlTrigClick, zvCtlActEnd, kNupCancelId);
}

SZvCtlElem* Radio(SZvCtlDialog* d, const char* key, const char* exportKey, std::uint32_t flags,
                  SZvCtlElem* parent = nullptr) {
  SZvCtlElem* radio = ZvCtlAddNewElement(d, zvCtlRadioButton, flags, -1, Msg(key), parent);
  ZvCtlRadioButtonSetGroup2(ASAtomFromString(exportKey), d, radio);
  return radio;
}

SZvCtlElem* BoolRadio(SZvCtlDialog* d, const char* key, const char* exportKey, bool value, std::uint32_t flags,
                      SZvCtlElem* parent = nullptr) {
  return ZvCtlSetExportKeyBoolean(exportKey, value, Radio(d, key, exportKey, flags, parent));
}

SZvCtlElem* AtomRadio(SZvCtlDialog* d, const char* key, const char* exportKey, const char* atom, std::uint32_t flags,
                      SZvCtlElem* parent = nullptr, short id = -1) {
  SZvCtlElem* radio = ZvCtlAddNewElement(d, zvCtlRadioButton, flags, id, Msg(key), parent);
  ZvCtlRadioButtonSetGroup2(ASAtomFromString(exportKey), d, radio);
  return ZvCtlSetExportKeyAtom(exportKey, ASAtomFromString(atom), radio);
}

SZvCtlElem* CheckBox(SZvCtlDialog* d, const char* key, const char* exportKey, std::uint32_t flags = 0,
                     SZvCtlElem* parent = nullptr, short id = -1) {
  SZvCtlElem* box = ZvCtlAddNewElement(d, zvCtlCheckBox, flags, id, Msg(key), parent);
  return exportKey ? ZvCtlSetExportKey(exportKey, box) : box;
}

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
  SZvCtlDialog* d = ZvCtlNewDialog(Msg(stepAndRepeat ? "dlg.step1.title" : "dlg.nup1.title"), 0);
  Icon(d, stepAndRepeat);
  if (stepAndRepeat) {
    Text(d, "dlg.step1.1");
    Text(d, "dlg.step1.2");
    Text(d, "dlg.step1.3");
  } else {
    Text(d, "dlg.nup1.1");
    Text(d, "dlg.nup1.2");
  }
  if (!gVFClassic) CheckBox(d, "dlg.shuffle1.2", "NewDoc");
  Spacer(d);
  Text(d, "dlg.nup1.3");
  BoolRadio(d, "dlg.nup1.4", "Trim", false, zvCtlFlag_Initially);
  BoolRadio(d, "dlg.nup1.5", "Trim", true, 0);
  Spacer(d);
  Text(d, "dlg.nup1.6");
  BoolRadio(d, "dlg.nup1.7", "UseScale", false, zvCtlFlag_Initially);
  BoolRadio(d, "dlg.nup1.8", "UseScale", true, 0);
  Spacer(d);
  Text(d, "dlg.nup1.9");
  WizardButtons(d, "common.button.next", false, nullptr);
  ZvCtlDialogSuggestSize(d, 250, 0);
  return d;
}

// ---- Page 2: margins, gutters and marks

bool gAdvancedLock = false;  // set while the wizard itself changes 203

struct LockGuard {
  LockGuard() { gAdvancedLock = true; }
  ~LockGuard() { gAdvancedLock = false; }
};

std::string UnitText(double points) {
  char text[64];
  std::snprintf(text, sizeof text, "%.4f", ConvertPointsToPageDim2(points, CurrentUnits()));
  // Four decimals without trailing zeros.
  std::string s = text;
  while (!s.empty() && s.back() == '0') s.pop_back();
  if (!s.empty() && s.back() == '.') s.pop_back();
  return s;
}

bool ReadUnitField(SMacDialogInfo* window, short id, double* points) {
  const std::string text = MacCocoaDialogGetItemTextString(window, id);
  double value = 0;
  if (!StringToFloat(text.c_str(), &value)) return false;
  *points = ConvertPageDimToPoints2(value, CurrentUnits());
  return true;
}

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
  if (!DialogIsLoading(window)) Nup2EnableDisabling(window);
  return zvCtlCbGoOn;
}

SZvCtlElem* UnitRow(SZvCtlDialog* d, SZvCtlElem* parent, const char* label, short id) {
  SZvCtlElem* row = ZvCtlAddNewElement(d, zvCtlLayoutGroup, 0, -1, "", parent);
  Text(d, label, row, zvCtlFlag_SameRow);
  ZvCtlForceElementSize(70, 0, ZvCtlAddNewElement(d, zvCtlEditText, zvCtlFlag_SameRow, id, "0", row));
  ZvCtlStock_CurrentPageUnitText(d, 0, row);
  return row;
}

void NupDialog2MarginsMarksGroup(bool stepAndRepeat, SZvCtlDialog* d, SZvCtlElem* parent) {
  BoolRadio(d, "dlg.nup2.2", "UseMgn", false, zvCtlFlag_Initially, parent);
  SZvCtlElem* allow = ZvCtlAddNewElement(d, zvCtlRadioButton, 0, kNupAllowMarginsId, Msg("dlg.nup2.3"), parent);
  ZvCtlRadioButtonSetGroup2(ASAtomFromString("UseMgn"), d, allow);
  ZvCtlSetExportKeyBoolean("UseMgn", true, allow);
  ZvCtlSetActionCallback(allow, zvCtlTrigChecked, Nup2AllowMarginChecked, nullptr);
  ZvCtlSetActionCallback(allow, zvCtlTrigUnchecked, Nup2AllowMarginChecked, nullptr);
  SZvCtlElem* under = ZvCtlAddNewElement(d, zvCtlLayoutGroup, 0, -1, "", parent);
  LineUpRowLabels({UnitRow(d, under, "dlg.nup2.4", kNupMarginId), UnitRow(d, under, "dlg.nup2.6", kNupGutterId)});
  SZvCtlElem* advanced = CheckBox(d, "dlg.nup2.9", nullptr, zvCtlFlag_SameRow, under, kNupAdvancedId);
  for (int trigger : {zvCtlTrigChecked, zvCtlTrigUnchecked, zvCtlTrigAfterElemLoad, zvCtlTrigAfterElemStore,
                      zvCtlTrigAfterLoad})
    ZvCtlSetActionCallback(advanced, trigger, Nup2AdvancedMarginCallback, nullptr);
  SZvCtlElem* setup = Button(d, "common.button.setup", kNupAdvancedSetupId, zvCtlFlag_Disabled, under);
  ZvCtlSetActionCallback(setup, zvCtlTrigClick, Nup2AdvancedSetupCallback, nullptr);
  SZvCtlElem* crops = CheckBox(d, "dlg.nup2.11", "CropMarks", zvCtlFlag_SameRow, under, kNupCropMarksId);
  ZvCtlSetActionCallback(crops, zvCtlTrigChecked, Nup2CropMarksChanged, nullptr);
  ZvCtlSetActionCallback(crops, zvCtlTrigUnchecked, Nup2CropMarksChanged, nullptr);
  SZvCtlElem* cropSetup = Button(d, "dlg.nup2.10", kNupCropSetupId, 0, under);
  ZvCtlSetActionCallback(cropSetup, zvCtlTrigClick, Nup2CropMarkSetupCallback, nullptr);
  CheckBox(d, "dlg.nup2.12", "Frames", 0, under);
  ZvCtlSetActionEnabledIfCheckedElem(allow, under);
  (void)stepAndRepeat;
}

SZvCtlDialog* BuildPage2(bool stepAndRepeat) {
  SZvCtlDialog* d = ZvCtlNewDialog(Msg(stepAndRepeat ? "dlg.step2.title" : "dlg.nup2.title"), 0);
  Icon(d, stepAndRepeat);
  Text(d, "dlg.nup2.1");
  NupDialog2MarginsMarksGroup(stepAndRepeat, d, nullptr);
  if (!gVFClassic) {
    SZvCtlElem* feedback = nullptr;
    PerImpositionPrefsControls(d, nullptr, 0, Nup2OverridePreferences, nullptr, Nup2OverridePreferencesInit, nullptr,
                               &feedback);
  }
  Text(d, "dlg.nup2.13");
  WizardButtons(d, "common.button.next", true, nullptr);
  return d;
}

// ---- Page 3: sheet, grid or scale, alignment and flow, page count

void NupDialog3Align(SZvCtlDialog* d, SZvCtlElem* parent, short paneId, short trimNoteId, short feedbackId,
                     bool stepAndRepeat) {
  if (gVFClassic) return;
  SZvCtlElem* pane = ZvCtlAddNewElement(d, zvCtlAlternativePage, zvCtlFlag_Initially, paneId, "", parent);
  Text(d, "dlg.nup3fixed.30", pane, zvCtlFlag_SameRow);
  SZvCtlElem* set = Button(d, "common.button.set", -1, zvCtlFlag_SameRow, pane);
  ZvCtlSetActionCallback(set, zvCtlTrigClick, NupDialog3ClickAlign, nullptr);
  ZvCtlForceElementSize(220, 0, ZvCtlAddNewElement(d, zvCtlStaticText, 0, feedbackId, " ", pane));
  SZvCtlElem* note = ZvCtlAddNewElement(d, zvCtlAlternativePage, 0, trimNoteId, "", parent);
  Text(d, "dlg.nup3fixed.31", note);
  (void)stepAndRepeat;
}

void NupDialog3Flow(SZvCtlDialog* d, SZvCtlElem* parent, short feedbackId, bool stepAndRepeat) {
  if (stepAndRepeat || gVFClassic4) return;
  SZvCtlElem* row = ZvCtlAddNewElement(d, zvCtlLayoutGroup, 0, -1, "", parent);
  Text(d, "dlg.nup3flow.2", row, zvCtlFlag_SameRow);
  SZvCtlElem* set = Button(d, "common.button.set", -1, zvCtlFlag_SameRow, row);
  ZvCtlSetActionCallback(set, zvCtlTrigClick, NupDialog3ClickFlow, nullptr);
  ZvCtlForceElementSize(220, 0, ZvCtlAddNewElement(d, zvCtlStaticText, 0, feedbackId, " ", row));
}

SZvCtlElem* CountPrompt(SZvCtlDialog* d, SZvCtlElem* parent, const char* label, const char* suffix, const char* key) {
  SZvCtlElem* edit = nullptr;
  const SImposeParamRange* range = ImposeParamRange(key);
  ZvCtlStock_PromptCount(d, 0, parent, Msg(label), suffix ? Msg(suffix) : nullptr, key,
                         static_cast<ASInt32>(range->minimum), static_cast<ASInt32>(range->maximum), &edit);
  if (edit) ZvCtlSetActionCallback(edit, zvCtlTrigTextChanged, Nup3LayoutChange, nullptr);
  return edit;
}

SZvCtlDialog* BuildPage3(bool stepAndRepeat) {
  SZvCtlDialog* d = ZvCtlNewDialog(Msg(stepAndRepeat ? "dlg.step3fixed.title" : "dlg.nup3fixed.title"), 0);
  Icon(d, stepAndRepeat);
  SZvCtlElem* intro = Text(d, "dlg.nup3fixed.1");
  ZvCtlSetActionCallback(intro, zvCtlTrigAfterLoad, Nup3Initialise, nullptr);

  SZvCtlElem* sheet = ZvCtlAddNewElement(d, zvCtlGroupBox, 0, -1, Msg("dlg.nup3fixed.2"), nullptr);
  // The list's items come when the page opens: room for the longest size names.
  ZvCtlForceElementSize(320, 0,
                        ZvCtlElemFromPageSizeCollection(d, 0, sheet, kPickerAllWithOrientation | kPickerBest |
                                                                         kPickerFixedIds,
                                                        kNupSheetSizeId, "Page", Nup3LayoutChange, nullptr));

  SZvCtlElem* fixed = ZvCtlAddNewElement(d, zvCtlAlternativePage, zvCtlFlag_Initially, kNupFixedPaneId, "", nullptr);
  SZvCtlElem* fixedBox = ZvCtlAddNewElement(d, zvCtlGroupBox, 0, -1, Msg("dlg.nup3fixed.7"), fixed);
  Text(d, "dlg.nup3fixed.8", fixedBox);
  CountPrompt(d, fixedBox, "dlg.nup3fixed.10", "dlg.nup3fixed.11", "FitAcross");
  CountPrompt(d, fixedBox, "dlg.nup3fixed.13", "dlg.nup3fixed.14", "FitDown");
  NupDialog3Align(d, fixedBox, kNupAlignPaneFixedId, kNupTrimNoteFixedId, kNupAlignFeedbackFixedId, stepAndRepeat);
  NupDialog3Flow(d, fixedBox, kNupFlowFeedbackFixedId, stepAndRepeat);

  SZvCtlElem* scaled = ZvCtlAddNewElement(d, zvCtlAlternativePage, 0, kNupScaledPaneId, "", nullptr);
  SZvCtlElem* scaledBox = ZvCtlAddNewElement(d, zvCtlGroupBox, 0, -1, Msg("dlg.nup3scaled.7"), scaled);
  SZvCtlElem* fixedRadio = AtomRadio(d, "dlg.nup3scaled.8", "DoScaling", "Fixed", zvCtlFlag_SameRow, scaledBox);
  ZvCtlSetActionCallback(fixedRadio, zvCtlTrigChecked, Nup3LayoutChange, nullptr);
  SZvCtlElem* percent = ZvCtlStock_PercentageAsScaleInput(d, zvCtlFlag_SameRow, scaledBox, -1, "FixedScale");
  ZvCtlSetActionCallback(percent, zvCtlTrigTextChanged, Nup3LayoutChange, nullptr);
  ZvCtlSetActionEnabledIfCheckedElem(fixedRadio, percent);
  Text(d, "dlg.nup3scaled.9", scaledBox);
  SZvCtlElem* fitRadio = AtomRadio(d, "dlg.nup3scaled.12", "DoScaling", "ToFit", zvCtlFlag_Initially, scaledBox);
  ZvCtlSetActionCallback(fitRadio, zvCtlTrigChecked, Nup3LayoutChange, nullptr);
  SZvCtlElem* fitGroup = ZvCtlAddNewElement(d, zvCtlLayoutGroup, 0, -1, "", scaledBox);
  CountPrompt(d, fitGroup, "dlg.nup3scaled.13", nullptr, "FitAcross");
  CountPrompt(d, fitGroup, "dlg.nup3scaled.14", nullptr, "FitDown");
  // Made with the longer of its two texts, so that its frame has room for either.
  ZvCtlForceElementSize(360, 0, ZvCtlAddNewElement(d, zvCtlStaticText, 0, kNupSizeNoteId,
                                                   Msg("uiimp.3.layoutmixedpagesizes"), fitGroup));
  ZvCtlSetActionEnabledIfCheckedElem(fitRadio, fitGroup);
  NupDialog3Align(d, scaledBox, kNupAlignPaneScaledId, kNupTrimNoteScaledId, kNupAlignFeedbackScaledId,
                  stepAndRepeat);
  NupDialog3Flow(d, scaledBox, kNupFlowFeedbackScaledId, stepAndRepeat);

  SZvCtlElem* count = ZvCtlAddNewElement(d, zvCtlGroupBox, 0, kNupPageCountGroupId, Msg("dlg.nup3fixed.15"), nullptr);
  ZvCtlForceElementSize(380, 0, ZvCtlAddNewElement(d, zvCtlStaticText, 0, kNupLayoutTextId, " ", count));
  if (stepAndRepeat) {
    Text(d, "dlg.step3fixed.17", count, zvCtlFlag_SameRow);
    ZvCtlForceElementSize(120, 0, ZvCtlAddNewElement(d, zvCtlStaticText, 0, kNupCopiesPerSheetId, " ", count));
    Text(d, "dlg.step3fixed.19", count, zvCtlFlag_SameRow);
    ZvCtlForceElementSize(250, 0, ZvCtlAddNewElement(d, zvCtlStaticText, 0, kNupTotalCopiesId, " ", count));
  } else {
    Text(d, "dlg.nup3fixed.17", count, zvCtlFlag_SameRow);
    ZvCtlForceElementSize(120, 0, ZvCtlAddNewElement(d, zvCtlStaticText, 0, kNupSourcePagesId, " ", count));
    Text(d, "dlg.nup3fixed.19", count, zvCtlFlag_SameRow);
    ZvCtlForceElementSize(250, 0, ZvCtlAddNewElement(d, zvCtlStaticText, 0, kNupSheetsId, " ", count));
  }
  WizardButtons(d, "common.button.finish", true, NupDialog3ClickOk);
  return d;
}

void NupDialog3UpdateAlignFeedback(SMacDialogInfo* window) {
  ZvCabPtr values = DialogCurrentValues(window);
  char text[1000];
  FormatNupAlignFeedback(values.get(), text, sizeof text);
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
  ZvCabPtr values = DialogCurrentValues(window);
  const SNupInfoDuringDialog* info = DialogInfo(window);
  const bool stepAndRepeat = info != nullptr && info->stepAndRepeat;
  SNupPageCount count = NupComputePageCount(values.get(), info != nullptr && info->interactive ? info : nullptr);
  if (count.backgroundMixedSizes) ErrMessageUTF8(Msg("uiimp.3.backgroundmixedsizes"));
  DialogSetText(window, kNupLayoutTextId, count.layoutText.empty() ? " " : count.layoutText);
  if (info != nullptr && info->interactive) {
    DialogSetText(window, stepAndRepeat ? kNupTotalCopiesId : kNupSheetsId, count.sheetsText.empty() ? " " : count.sheetsText);
    if (stepAndRepeat) DialogSetText(window, kNupCopiesPerSheetId, count.perSheetText.empty() ? " " : count.perSheetText);
    DialogSetText(window, kNupBestRadioId, Msg(count.bestFitTall ? "uiimp.3.bestfittall" : "uiimp.3.bestfitwide"));
    if (SZvCtlElem* best = ZvCtlPlatformGetElemFromControlId(ZvCtlDataForDialog(window), kNupBestRadioId))
      ZvCtlElemResizeToFitText(window, best, true);
  }
  return count;
}

// ---- Small dialogs

SZvCtlDialog* BuildAdvancedMargins(bool stepAndRepeat, SZvCab* values) {
  SZvCtlDialog* d = ZvCtlNewDialog(Msg("dlg.advancedmargins.title"), 0);
  Icon(d, stepAndRepeat);
  Text(d, "dlg.advancedmargins.1");
  SZvCtlElem* margins = ZvCtlAddNewElement(d, zvCtlGroupBox, 0, -1, Msg("dlg.advancedmargins.2"), nullptr);
  std::vector<SZvCtlElem*> rows;
  for (const auto& [label, key] : {std::pair{"common.edge.left", "LMgn"}, std::pair{"common.edge.top", "TMgn"},
                                   std::pair{"common.edge.right", "RMgn"}, std::pair{"common.edge.bottom", "BMgn"}}) {
    SZvCtlElem* input = nullptr;
    rows.push_back(ZvCtlStock_PromptPageUnits(d, 0, margins, -1, Msg(label), key, &input));
  }
  LineUpRowLabels(rows);
  if (!gVFClassic2) {
    if (NupDoubleSideMode(values) != kNupSidesNone) {
      Text(d, "dlg.advancedmargins.12", margins);
    } else {
      Text(d, "dlg.advancedmargins.31", margins);
      CheckBox(d, "dlg.nupalign.73", "EvenMirrorHorizontal", 0, margins);
      CheckBox(d, "dlg.nupalign.74", "EvenMirrorVertical", 0, margins);
    }
  }
  SZvCtlElem* gutters = ZvCtlAddNewElement(d, zvCtlGroupBox, 0, -1, Msg("dlg.advancedmargins.7"), nullptr);
  Text(d, "dlg.advancedmargins.8", gutters);
  ZvCabPtr items(ZvCabNewInner());
  ZvCtlAddListItemToCab(items.get(), Msg("dlg.advancedmargins.9"), ASAtomFromString("E1"));
  ZvCtlAddListItemToCab(items.get(), Msg("dlg.advancedmargins.10"), ASAtomFromString("E2"));
  for (const auto& [label, key] : {std::pair{"dlg.advancedmargins.9", "HSpace"},
                                   std::pair{"dlg.advancedmargins.10", "VSpace"}}) {
    ZvCtlElemSetItemList(ZvCabDup(items.get()), Text(d, label, gutters, zvCtlFlag_SameRow | zvCtlFlag_OwnsItemList));
    ZvCtlStock_PageUnitListInput(d, zvCtlFlag_SameRow, gutters, 1, 30, 300, key);
    ZvCtlStock_CurrentPageUnitText(d, 0, gutters);
  }
  Text(d, "dlg.advancedmargins.11", gutters);
  SZvCtlElem* ok = Button(d, "common.button.ok", 1, zvCtlFlag_SameRow | zvCtlFlag_VerifyStoreClose);
  ZvCtlSetActionId(ok, zvCtlTrigClick, zvCtlActVerifyStoreEnd, 1);
  SZvCtlElem* cancel = Button(d, "common.button.cancel", 2, zvCtlFlag_CloseWithId);
  ZvCtlSetActionId(cancel, zvCtlTrigClick, zvCtlActEnd, 2);
  return d;
}

int RunOnCabinet(SZvCtlDialog* dialog, SZvCab* values) {
  ZvCtlDialogPtr holder(dialog);
  ZvCtlDataPtr data(ZvCtlCreateData(dialog));
  ZvCtlDataSetExportCab(data.get(), values, nullptr);
  return ZvCtlPlatformTestModal(data.get(), nullptr);
}

std::string NupAlignFormatFeedbackForAlignDialog(SZvCab* values) {
  const std::string text = FormatSystemMessage(
      "dlg.nupalign.75", {PageAlignDescription(NupGetFrontAlignment(values)),
                          PageAlignDescription(NupGetVisualBackAlignment(values))});
  return text.substr(0, 999);
}

constexpr short kAlignFeedbackId = 300;

// ---- The page cache

struct SNupPages {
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
  if (p.built && MessageCacheValid("uivfnup") && p.stepAndRepeat == stepAndRepeat && p.classic == gVFClassic) return;
  for (SZvCtlDialog*& page : p.pages) {
    if (page) ZvCtlDestroyDialog(page);
    page = nullptr;
  }
  if (p.group) DestroyZvCtlDialogGroup(p.group);
  p.group = NewZvCtlDialogGroup();
  p.pages[0] = BuildPage1(stepAndRepeat);
  p.pages[1] = BuildPage2(stepAndRepeat);
  p.pages[2] = BuildPage3(stepAndRepeat);
  for (SZvCtlDialog* page : p.pages) ZvCtlDialogGroupAddDialog(p.group, page);
  p.built = true;
  p.stepAndRepeat = stepAndRepeat;
  p.classic = gVFClassic;
}

void FreeDuringDialog(SNupInfoDuringDialog* info) {
  if (info == nullptr) return;
  if (info->pageSizes) ASfree(info->pageSizes);
  delete info;
}

}  // namespace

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
  for (ASInt32 k = 0; k + 1 < cols; ++k) gridWidth += chosen.hGaps[k % std::max<ASInt32>(chosen.hGapCount, 1)] / 65536.0;
  for (ASInt32 k = 0; k + 1 < rows; ++k) gridHeight += chosen.vGaps[k % std::max<ASInt32>(chosen.vGapCount, 1)] / 65536.0;
  const double left = chosen.leftMargin / 65536.0, right = chosen.rightMargin / 65536.0;
  const double top = chosen.topMargin / 65536.0, bottom = chosen.bottomMargin / 65536.0;
  double freeX = 0, freeY = 0;
  if (!chosen.trim) {
    freeX = std::max(0.0, chosen.sheetWidth / 65536.0 - left - right - gridWidth);
    freeY = std::max(0.0, chosen.sheetHeight / 65536.0 - top - bottom - gridHeight);
  }
  // Share of the free space on the left and at the top: 0, a half or all of it.
  static const double kLeftShare[] = {0, 0.5, 1, 0, 0.5, 1, 0, 1, 0.5};  // BL BC BR TL TC TR L R C
  static const double kTopShare[] = {1, 1, 1, 0, 0, 0, 0.5, 0.5, 0.5};
  const ASInt32 align = EngineParamIndex(values, "SheetAlign", kWhatPageAlignNames, 9, kAlignTL);
  const double roomLeft = left + freeX * kLeftShare[align], roomRight = right + freeX * (1 - kLeftShare[align]);
  const double roomTop = top + freeY * kTopShare[align], roomBottom = bottom + freeY * (1 - kTopShare[align]);
  return std::min({roomLeft, roomRight, roomTop, roomBottom});
}

}  // namespace

SNupPageCount NupComputePageCount(SZvCab* values, const SNupInfoDuringDialog* info) {
  static SNupSheetSizeCache cache{};
  SNupPageCount count;
  SNupInfo local{};
  NupInfoSetDefault(&local);
  ZvCabToNupSpacing(values, &local, false, false, false);
  const bool stepAndRepeat = info != nullptr && info->stepAndRepeat;
  local.spacing.stepAndRepeat = stepAndRepeat ? 1 : 0;
  STemplateInfo tmpl{};
  if (!NupFillTemplateFromParams(values, &tmpl)) {
    count.layoutText = Msg("common.err.nopagesize");
    return count;
  }
  if (!tmpl.blank && (!cache.valid || !TemplatesAreIdentical(&cache.info, &tmpl)) && !TemplateAllSameSize(&tmpl, true))
    count.backgroundMixedSizes = true;
  if (info != nullptr) {
    local.pageSizes = info->pageSizes;  // lent for the count
    local.pageSizesUniform = info->pageSizesUniform;
    local.spacing.pageCount = info->document ? PDDocGetNumPages(info->document) : 0;
  }
  SNupSpacing chosen{};
  const ENupLayoutFailure failure = NupDecideLayout(values, {&local, &cache}, &chosen);
  local.pageSizes = nullptr;
  count.noMargins = local.spacing.leftMargin == 0 && local.spacing.rightMargin == 0 &&
                    local.spacing.topMargin == 0 && local.spacing.bottomMargin == 0;
  switch (failure) {
    case kNupLayoutNoPageSize:
      count.layoutText = Msg("common.err.nopagesize");
      return count;
    case kNupLayoutNoSheetWidth:
      count.layoutText = Msg("uiimp.3.cantreadbackground");
      return count;
    case kNupLayoutNoCounts:
      count.layoutText = Msg("uiimp.3.rowsandcolszero");
      return count;
    case kNupLayoutNoRoom:
    case kNupLayoutGutterTooWide:
      count.layoutText = Msg(NupLayoutFailureMessage(failure));
      return count;
    default:
      break;
  }
  if (info == nullptr) {
    count.ok = failure == kNupLayoutOk;
    return count;
  }
  count.bestFitTall = local.bestFitTall != 0;
  count.pagesDontFit = chosen.didNotFit != 0;
  if (local.spacing.cropMarks && !count.pagesDontFit && info->pageSizes != nullptr && info->pageSizesUniform &&
      local.spacing.pageCount > 0) {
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
  if (minRows > maxRows) minRows = maxRows;
  if (minCols > maxCols) minCols = maxCols;
  std::string layout;
  if (!stepAndRepeat && chosen.sheetCount == 1) {
    layout = Msg("uiimp.3.layoutsinglesheet");
  } else if (maxRows <= 1 && maxCols <= 1) {
    layout = Msg("uiimp.3.layoutonepagepersheet");
  } else {
    layout = minCols == maxCols
                 ? FormatSystemMessage("uiimp.3.layoutfixedcols",
                                       {static_cast<int>(maxCols), Msg(maxCols == 1 ? "uiimp.3.layoutfixedcolssingle"
                                                                                    : "uiimp.3.layoutfixedcolsplural")})
                 : FormatSystemMessage("uiimp.3.layoutvarcols", {static_cast<int>(minCols), static_cast<int>(maxCols)});
    layout += minRows == maxRows
                  ? FormatSystemMessage("uiimp.3.layoutfixedrows",
                                        {static_cast<int>(maxRows), Msg(maxRows == 1 ? "uiimp.3.layoutfixedrowssingle"
                                                                                     : "uiimp.3.layoutfixedrowsplural")})
                  : FormatSystemMessage("uiimp.3.layoutvarrows", {static_cast<int>(minRows), static_cast<int>(maxRows)});
  }
  const bool fitMode = local.scaling == kNupToFit;
  if (local.useScale && fitMode) layout += FormatSystemMessage("uiimp.3.layoutscale", {100.0 * chosen.scale});
  count.layoutText = layout.substr(0, 270);
  if (failure == kNupLayoutTooManySheets) {
    count.sheetsText = (count.sheetsText + Msg("uiimp.3.layouttoomany")).substr(0, 300);
    return count;
  }
  count.ok = true;
  return count;
}

int Nup2AllowMarginChecked(SMacDialogInfo* window, int, int trigger, void*) {
  if (DialogIsLoading(window)) return zvCtlCbGoOn;
  if (trigger == zvCtlTrigChecked) Nup2ImportSimpleMarginAndSpacing(window);
  Nup2EnableDisabling(window);
  return zvCtlCbGoOn;
}

int Nup2AdvancedMarginCallback(SMacDialogInfo* window, int, int trigger, void*) {
  SZvCtlData* data = ZvCtlDataForDialog(window);
  switch (trigger) {
    case zvCtlTrigChecked:
      if (gAdvancedLock) break;
      Nup2ExportSimpleMarginAndSpacing(window, ZvCtlExportCabForDialog(window));
      Nup2EnableDisabling(window);
      break;
    case zvCtlTrigUnchecked: {
      if (gAdvancedLock) break;
      ZvCtlEnableOrDisableElemById(window, data, kNupMarginId, true);
      ZvCtlEnableOrDisableElemById(window, data, kNupGutterId, true);
      const SNupParams p = SNupParams::FromCab(ZvCtlExportCabForDialog(window));
      if (p.leftMargin) MacCocoaDialogSetItemText(window, kNupMarginId, UnitText(*p.leftMargin).c_str());
      const std::vector<double> gaps = p.HGaps();
      if (!gaps.empty()) MacCocoaDialogSetItemText(window, kNupGutterId, UnitText(gaps[0]).c_str());
      Nup2EnableDisabling(window);
      break;
    }
    case zvCtlTrigAfterElemLoad:
      Nup2ImportSimpleMarginAndSpacing(window);
      if (!MacCocoaDialogItemIsChecked(window, kNupAdvancedId))
        Nup2ExportSimpleMarginAndSpacing(window, ZvCtlExportCabForDialog(window));
      Nup2EnableDisabling(window);
      break;
    case zvCtlTrigAfterLoad:  // every element holds its value now
      Nup2EnableDisabling(window);
      break;
    case zvCtlTrigAfterElemStore:
      if (!MacCocoaDialogItemIsChecked(window, kNupAdvancedId)) Nup2ExportSimpleMarginAndSpacing(window, data->valueCab);
      break;
    default:
      break;
  }
  return zvCtlCbGoOn;
}

int Nup2AdvancedSetupCallback(SMacDialogInfo* window, int, int, void*) {
  SZvCab* values = ZvCtlExportCabForDialog(window);
  RunOnCabinet(BuildAdvancedMargins(StepAndRepeatOf(window), values), values);
  return zvCtlCbGoOn;
}

int Nup2CropMarkSetupCallback(SMacDialogInfo* window, int, int, void*) {
  CropMarkSetup(ZvCtlExportCabForDialog(window));
  return zvCtlCbGoOn;
}

int Nup2OverridePreferences(SMacDialogInfo* window, int controlId, int trigger, void* user) {
  PerImpositionPrefsDialog(ZvCtlExportCabForDialog(window));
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
  ZvCtlShowOrHideElemById(window, data, useScale ? kNupScaledPaneId : kNupFixedPaneId, true);
  if (info != nullptr && info->interactive && info->document != nullptr)
    DialogSetText(window, kNupSourcePagesId, std::to_string(PDDocGetNumPages(info->document)));
  else
    ZvCtlShowOrHideElemById(window, data, kNupPageCountGroupId, false);
  const bool uniform = info == nullptr || !info->interactive || info->pageSizesUniform;
  DialogSetText(window, kNupSizeNoteId, Msg(uniform ? "uiimp.3.layoutnote" : "uiimp.3.layoutmixedpagesizes"));
  if (!gVFClassic) {
    const bool trim = p.Trim();
    ZvCtlShowOrHideElemById(window, data, trim ? kNupTrimNoteFixedId : kNupAlignPaneFixedId, true);
    ZvCtlShowOrHideElemById(window, data, trim ? kNupTrimNoteScaledId : kNupAlignPaneScaledId, true);
    NupDialog3UpdateAlignFeedback(window);
    NupDialog3UpdateFlowFeedback(window);
  }
  const SNupPageCount count = NupDialog3DoPageCount(window);
  ZvCtlEnableOrDisableElemById(window, data, kNupNextId, count.ok);
  return zvCtlCbGoOn;
}

int Nup3LayoutChange(SMacDialogInfo* window, int, int, void*) {
  if (DialogIsLoading(window)) return zvCtlCbGoOn;
  const SNupPageCount count = NupDialog3DoPageCount(window);
  ZvCtlEnableOrDisableElemById(window, ZvCtlDataForDialog(window), kNupNextId, count.ok);
  return zvCtlCbGoOn;
}

int NupDialog3ClickOk(SMacDialogInfo* window, int, int, void*) {
  const SNupPageCount count = NupDialog3DoPageCount(window);
  if (!count.ok) return zvCtlCbStop;
  const SNupInfoDuringDialog* info = DialogInfo(window);
  if (info != nullptr && info->interactive && count.pagesDontFit) {
    const char* key = count.noMargins ? "uiimp.3.confirm.enlargesheets" : "uiimp.3.confirm.enlargesheets2";
    if (!ConfirmMessageUTF8(Msg(key), 1)) return zvCtlCbStop;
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
  NupDialog3UpdateAlignFeedback(window);
  return zvCtlCbGoOn;
}

int NupAlignDialogUpdateFeedback(SMacDialogInfo* window, int, int, void*) {
  ZvCabPtr values = DialogCurrentValues(window);
  DialogSetText(window, kAlignFeedbackId, NupAlignFormatFeedbackForAlignDialog(values.get()));
  return zvCtlCbGoOn;
}

bool RunNupAlignDialog(bool stepAndRepeat, bool showIndependent, SZvCab* params) {
  SZvCtlDialog* d = ZvCtlNewDialog(Msg("dlg.nupalign.title"), 0);
  Icon(d, stepAndRepeat);
  SZvCtlElem* intro = Text(d, "dlg.nupalign.1");
  SZvCtlElem* group = ZvCtlAddNewElement(d, zvCtlGroupBox, 0, -1, Msg("dlg.nupalign.2"), nullptr);
  if (gVFClassic2) Text(d, "dlg.nupalign.3", group);
  ZvCtlStock_Align6Or9RadioOnly(d, group, "SheetAlign", nullptr, false, false, NupAlignDialogUpdateFeedback, nullptr);
  if (!gVFClassic2) {
    SZvCtlElem* mirror = ZvCtlAddNewElement(d, zvCtlGroupBox, 0, -1, Msg("dlg.nupalign.71"), nullptr);
    if (NupDoubleSideMode(params) != kNupSidesNone) {
      Text(d, "dlg.advancedmargins.12", mirror);
    } else {
      Text(d, "dlg.nupalign.72", mirror);
      for (const auto& [label, key] : {std::pair{"dlg.nupalign.73", "EvenMirrorHorizontal"},
                                       std::pair{"dlg.nupalign.74", "EvenMirrorVertical"}}) {
        SZvCtlElem* box = CheckBox(d, label, key, 0, mirror);
        ZvCtlSetActionCallback(box, zvCtlTrigChecked, NupAlignDialogUpdateFeedback, nullptr);
        ZvCtlSetActionCallback(box, zvCtlTrigUnchecked, NupAlignDialogUpdateFeedback, nullptr);
      }
      ZvCtlForceElementSize(360, 0, ZvCtlAddNewElement(d, zvCtlStaticText, 0, kAlignFeedbackId, " ", mirror));
      ZvCtlSetActionCallback(intro, zvCtlTrigAfterLoad, NupAlignDialogUpdateFeedback, nullptr);
    }
  }
  if (showIndependent) {
    SZvCtlElem* independent = ZvCtlAddNewElement(d, zvCtlGroupBox, 0, -1, Msg("dlg.nupalign.4"), nullptr);
    Text(d, "dlg.nupalign.5", independent);
    CheckBox(d, "dlg.nupalign.6", "SheetAlignIndependent", 0, independent);
  }
  SZvCtlElem* ok = Button(d, "common.button.ok", 1, zvCtlFlag_SameRow | zvCtlFlag_VerifyStoreClose);
  ZvCtlSetActionId(ok, zvCtlTrigClick, zvCtlActVerifyStoreEnd, 1);
  SZvCtlElem* cancel = Button(d, "common.button.cancel", 2, zvCtlFlag_CloseWithId);
  ZvCtlSetActionId(cancel, zvCtlTrigClick, zvCtlActEnd, 2);
  ZvCtlDialogSuggestSize(d, 400, 0);
  return RunOnCabinet(d, params) == 1;
}

bool RunNupFlowDialog(bool stepAndRepeat, SZvCab* params) {
  SZvCtlDialog* d = ZvCtlNewDialog(Msg("dlg.nup3flow.title"), 0);
  Icon(d, stepAndRepeat);
  Text(d, "dlg.nup3flow.3");
  SZvCtlElem* group = ZvCtlAddNewElement(d, zvCtlGroupBox, 0, -1, Msg("dlg.nup3flow.4"), nullptr);
  SZvCtlElem* column = ZvCtlForceElementSize(260, 0, ZvCtlAddNewElement(d, zvCtlLayoutGroup, zvCtlFlag_SameRow, -1, "", group));
  Text(d, "uiimp.6.mirror.20", column);
  const struct {
    const char* label;
    const char* atom;
  } modes[] = {{"dlg.nup3flow.5", "None"}, {"dlg.nup3flow.6", "Horizontal"}, {"dlg.nup3flow.7", "Vertical"}};
  SZvCtlElem* radios[3] = {};
  for (int i = 0; i < 3; ++i)
    radios[i] = AtomRadio(d, modes[i].label, "DoubleSideMode", modes[i].atom, i == 0 ? zvCtlFlag_Initially : 0, column);
  for (int i = 0; i < 3; ++i) {
    SZvCtlElem* pane = ZvCtlAddNewElement(d, zvCtlAlternativePage, i == 0 ? zvCtlFlag_Initially : 0, -1, "", group);
    ZvCtlForceElementSize(100, 100, ZvCtlAddNewElementWithResourceRef(d, zvCtlImage, 0, -1, kFlowPictures[i], pane));
    ZvCtlSetActionElem(radios[i], zvCtlTrigChecked, zvCtlActShow, pane);
  }
  SZvCtlElem* ok = Button(d, "common.button.ok", 1, zvCtlFlag_SameRow | zvCtlFlag_VerifyStoreClose);
  ZvCtlSetActionId(ok, zvCtlTrigClick, zvCtlActVerifyStoreEnd, 1);
  SZvCtlElem* cancel = Button(d, "common.button.cancel", 2, zvCtlFlag_CloseWithId);
  ZvCtlSetActionId(cancel, zvCtlTrigClick, zvCtlActEnd, 2);
  ZvCtlDialogSuggestSize(d, 400, 0);
  return RunOnCabinet(d, params) == 1;
}

bool NupOrStepAndRepeatUI(SZvCab* params, bool stepAndRepeat) {
  SNupInfo* active = NupActiveInfo();
  ZvCabPtr own;
  if (params == nullptr) {
    own.reset(ZvCabNewInner());
    params = own.get();
  }
  NupParamsAdjust(params);
  if (!ZvCabToNupSpacing(params, active, true, false, true)) return false;
  ZvCabFromNupSpacing(params, active);
  const SNupParams stored = SNupParams::FromCab(params);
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
      ErrMessageUTF8(Msg("common.err.noopendocument"));
      return false;
    }
    document = AVDocGetPDDoc(front);
    if (!ImpositionCompatibleDocument(document, true)) return false;
  }
  active->spacing.stepAndRepeat = stepAndRepeat ? 1 : 0;
  if (interactive) {
    NupInfoReadPageSizes(active, document);
    active->mixedPageSizes = active->pageSizesUniform ? 0 : 1;
    active->spacing.pageCount = PDDocGetNumPages(document);
  }

  auto* info = new SNupInfoDuringDialog{};
  info->stepAndRepeat = stepAndRepeat ? 1 : 0;
  info->interactive = interactive ? 1 : 0;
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
      info->pageSizes = static_cast<ASFixedPoint*>(ASmallocWithException(sizeof(ASFixedPoint) * pages));
      std::memcpy(info->pageSizes, active->pageSizes, sizeof(ASFixedPoint) * pages);
    }
    info->pageSizesUniform = active->pageSizesUniform;
  }
  ZvCabPutPointerNamedType(params, kDialogInfoKey, kDialogInfoType, info, nullptr);
  ZvCabPutBool(params, "Private:VELMNoExport", true);

  if (gVFClassic) {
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
      if (page > 0) --page;
      continue;
    }
    if (result != kNupNextId) break;
    if (AVSysGetModifiers() & AV_SHIFT) {
      STemplateInfo tmpl{};
      if (NupFillTemplateFromParams(params, &tmpl)) {
        finished = true;
        break;
      }
      ErrMessageUTF8(Msg("common.err.nopagesize"));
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
  ZvCabToNupSpacing(params, active, false, true, false);
  NupInfoFreePageSizes(active);
  ZvCabFromNupSpacing(params, active);
  SNupParams version;
  version.uiVersion = 2;
  version.ToCab(params);
  NupSetRequires(params);
  return true;
}
