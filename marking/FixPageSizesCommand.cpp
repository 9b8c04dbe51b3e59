// The fix-page-sizes command and dialog (see FixPageSizesCommand.h).
#include "marking/FixPageSizesCommand.h"

#include <string>

#include "commands/CmdColl.h"
#include "commands/CmdParamsCheck.h"
#include "core/cabinet/ZvCab.h"
#include "core/cabinet/ZvCabValues.h"
#include "core/messages/MessageOutput.h"
#include "core/messages/MessageTable.h"
#include "core/text/Utf8Cut.h"
#include "dialogs/ZvCtlActions.h"
#include "dialogs/ZvCtlBuild.h"
#include "dialogs/ZvCtlDescription.h"
#include "dialogs/ZvCtlExport.h"
#include "dialogs/ZvCtlPageScope.h"
#include "dialogs/ZvCtlPlatform.h"
#include "dialogs/ZvCtlStockInputs.h"
#include "shell/fileinfo/FileInfo.h"
#include "imposition/DialogValues.h"
#include "marking/FixPageSizesEngine.h"
#include "marking/FixPageSizesParams.h"
#include "marking/PageToolsDialogParts.h"
#include "marking/TrimShiftCommands.h"
#include "shell/DescriberPhrases.h"
#include "shell/ExportedPageSize.h"
#include "shell/GeneralPrefs.h"
#include "shell/PageSizeMonitor.h"
#include "shell/PageSizePicker.h"

using namespace prep;

namespace {

// A run builds one of two dialog forms from the parameter cabinet, runs it modally and repeats
// while the result is kSwitchFormsResult. The cabinet carries the user's choices from one form to
// the next, and the engine reads the same keys afterwards. The check box kAdvancedId and
// kSwitchFormsResult share the number 4: the box's callbacks end the dialog, and the loop in
// RunFixPageSizesDialog takes a result of 4 as a switch of forms, so the two change together.
constexpr short kOkId = 1, kAdvancedId = 4, kSwitchFormsResult = 4;
// Not every form has all of these elements: the choice and rotate groups belong to the simple
// form, the what-to-do group and the scaling block to the advanced one, and the close-to-size row
// to the advanced form without gVFClassic3. Callbacks shared by the forms look an element up
// before they show or hide it.
constexpr short kWhatToDoId = 501, kScaleBlockId = 502, kCloseRowId = 503, kChoiceGroupId = 504, kRotateGroupId = 505,
                kBleedId = 506, kNormaliseId = 507, kPickerId = 510, kScaleFactorRadioId = 511;
// Written to the parameters of a confirmed run that uses more than a plain custom size, in place
// of the lower requirement set in NewCmdMgrForFixPageSize.
constexpr char kVersion4Requires[] = "vf4alphabase[VF 4.0/VBF 4.0 alpha]";

// withIfClose is false for the gVFClassic3 layout, which has no row for the two tolerances that
// "IfClose" needs.
void ActionPullDown(SZvCtlDialog* d, SZvCtlElem* parent, bool withIfClose, ZvCtlActionCallback feedback) {
  SZvCtlElem* pull = withIfClose ? AtomPullDown(d, parent, kFixPageSizesActionKey,
                                                {{"fixpagesize.action.allsame", "AllSame"},
                                                 {"fixpagesize.action.enlarge", "Enlarge"},
                                                 {"fixpagesize.action.reduce", "Reduce"},
                                                 {"fixpagesize.action.similar", "IfClose"},
                                                 {"fixpagesize.action.verify", "Verify"}})
                                 : AtomPullDown(d, parent, kFixPageSizesActionKey,
                                                {{"fixpagesize.action.allsame", "AllSame"},
                                                 {"fixpagesize.action.enlarge", "Enlarge"},
                                                 {"fixpagesize.action.reduce", "Reduce"},
                                                 {"fixpagesize.action.verify", "Verify"}});
  // The callback runs once after loading, so that the rows shown match the stored action from the
  // start, and again on each change of the selection.
  ZvCtlSetActionCallback(pull, zvCtlTrigAfterLoad, feedback, nullptr);
  ZvCtlSetActionCallback(pull, zvCtlTrigSelChanged, feedback, nullptr);
}

void RotatePullDown(SZvCtlDialog* d, SZvCtlElem* parent) {
  AtomPullDown(
      d, parent, kFixPageSizesRotateKey,
      {{"fixpagesize.rotate.none", "None"}, {"fixpagesize.rotate.cw", "CW"}, {"fixpagesize.rotate.ccw", "CCW"}});
}

void Show(SMacDialogInfo* window, short id, bool show) {
  ZvCtlShowOrHideElemById(window, ZvCtlDataForDialog(window), id, show);
}

// The close-to-size row, the scaling block and which of the bleed and
// normalise options apply. The choices are read whether shown or not: the
// scaling block is hidden while only checking, and the action pull-down
// while scaling by a factor, and they still hold what the user chose.
int BleedChoiceChanged(SMacDialogInfo* window, int, int, void*) {
  const SFixPageSizesParams values = SFixPageSizesParams::FromCab(DialogCurrentValues(window, true).get());
  SZvCtlData* data = ZvCtlDataForDialog(window);
  const ASInt32 action = FixActionFromParams(values);
  // The gVFClassic3 layout is built without this row, so its absence is a normal case here.
  if (ZvCtlElemFromId(data, kCloseRowId)) Show(window, kCloseRowId, action == kFixActionIfClose);
  Show(window, kScaleBlockId, action != kFixActionVerify);
  // With "Verify" the block holding both options has just been hidden, so their enabling does not
  // matter until another action is chosen, which runs this callback again.
  if (action == kFixActionVerify) return zvCtlCbGoOn;
  const bool separate = FixScaleFromParams(values) == kFixScaleSeparate;
  // The same split as in ConstrainFixPageSizeParams: "Separate" leaves the bleed option open and
  // the normalise option greyed, while "Uniform" and "None" do the reverse.
  ZvCtlEnableOrDisableElemById(window, data, kBleedId, separate);
  ZvCtlEnableOrDisableElemById(window, data, kNormaliseId, !separate);
  return zvCtlCbGoOn;
}

// Serves both triggers of the scale factor radio button, and AfterLoad calls it directly with
// zvCtlTrigChecked. It hides the groups whose choices a factor does not use
// (FixPageSizesConfirmedParams later drops their keys) and greys the advanced check box, so the
// forms cannot be switched while a factor is chosen.
int PercentChanged(SMacDialogInfo* window, int, int trigger, void*) {
  SZvCtlData* data = ZvCtlDataForDialog(window);
  const bool percent = trigger == zvCtlTrigChecked;
  for (short id : {kChoiceGroupId, kRotateGroupId, kWhatToDoId})
    if (ZvCtlElemFromId(data, id)) Show(window, id, !percent);
  ZvCtlEnableOrDisableElemById(window, data, kAdvancedId, !percent);
  return zvCtlCbGoOn;
}

// While the dialog loads, the box is only taking its stored value, and ending the dialog then
// would switch forms without a click. After a click the values are stored without the checks of
// FixPageSizesOk, so a half-filled form can still be switched.
int AdvancedChecked(SMacDialogInfo* window, int, int, void*) {
  return DialogIsLoading(window) ? zvCtlCbGoOn : zvCtlCbStoreEnd;
}

int AdvancedUnchecked(SMacDialogInfo* window, int, int, void*) {
  if (DialogIsLoading(window)) return zvCtlCbGoOn;
  ZvCabPtr values = DialogCurrentValues(window);
  // The option that does not apply to the chosen scaling is removed before the test, so it cannot
  // hold the user in the advanced form. An action such as "Enlarge" does: the simple form has no
  // control for it, so the message appears and the box is checked again.
  if (FixPageSizesNeedsAdvancedDialog(ConstrainFixPageSizeParams(values.get()))) {
    ErrMessageUTF8(GetSystemMessage("common.err.needadvanced"));
    ZvCtlSetOrClearCheckBoxById(window, ZvCtlDataForDialog(window), kAdvancedId, true);
    return zvCtlCbGoOn;
  }
  return zvCtlCbStoreEnd;
}

int FixPageSizesOk(SMacDialogInfo* window, int, int, void*) {
  ZvCabPtr values = DialogCurrentValues(window);
  // The range checks are those of the trim wizard's first page; the size
  // checks run also when one of them failed.
  const bool rangeOk =
      TrimShiftPage1ValuesOk(values.get(), DialogInteractive(window),
                             ZvCtlStock_PageScope2_GetNumPagesToProcess(window), FrontDocumentPageCount());
  // Computed in its own statement: written inside the && below, it would be skipped whenever
  // rangeOk is false.
  const bool sizeOk = FixPageSizesSizeValuesOk(values.get());
  return rangeOk && sizeOk ? zvCtlCbVerifyStoreEnd : zvCtlCbStop;
}

// The size group: "SameAsPage" (when asked for), "Custom", "ScaleFactor".
void SizeGroup(SZvCtlDialog* d, bool withSameAsPage) {
  SZvCtlElem* group = ZvCtlBuildMessageGroupBox(d, nullptr, "fixpagesize.sizeorscale.group");
  // Only the advanced form asks for this choice, which is why FixPageSizesNeedsAdvancedDialog
  // answers true for "SameAsPage" before it looks at anything else.
  if (withSameAsPage) {
    SZvCtlElem* same = ZvCtlBuildMessageAtomRadio(d, group, kFixPageSizesWhatSizeKey, "SameAsPage",
                                                  "fixpagesize.sizeorscale.sameaspage", zvCtlFlag_SameRow);
    ZvCtlSetActionEnabledIfCheckedElem(
        same, ZvCtlStock_PageRangeIntOrStringInput(d, 0, group, -1, kFixPageSizesSizeAsPageKey));
  }
  // The initial choice agrees with FixWhatSizeFromParams, which reads a missing key as "Custom".
  SZvCtlElem* custom =
      ZvCtlBuildMessageAtomRadio(d, group, kFixPageSizesWhatSizeKey, "Custom", "fixpagesize.sizeorscale.size",
                                 zvCtlFlag_Initially | zvCtlFlag_SameRow);
  ZvCtlSetActionEnabledIfCheckedElem(
      custom, ZvCtlElemFromPageSizeCollection(d, 0, group, kPickerBlankWithOrientation, kPickerId,
                                              kFixPageSizesFixedSizeKey, nullptr, nullptr));
  SZvCtlElem* scale =
      ZvCtlBuildMessageAtomRadio(d, group, kFixPageSizesWhatSizeKey, "ScaleFactor", "fixpagesize.sizeorscale.scale",
                                 zvCtlFlag_SameRow, kScaleFactorRadioId);
  // The field shows a percentage while the cabinet holds a factor: 50 percent is 0.5, and 100
  // percent is the factor 1 that CheckSize refuses.
  ZvCtlSetActionEnabledIfCheckedElem(
      scale, ZvCtlStock_PercentageAsScaleInput(d, zvCtlFlag_SameRow, group, -1, kFixPageSizesScaleFactorKey));
  ZvCtlBuildMessageText(d, group, "common.special.percent.1");
  ZvCtlSetActionCallback(scale, zvCtlTrigChecked, PercentChanged, nullptr);
  ZvCtlSetActionCallback(scale, zvCtlTrigUnchecked, PercentChanged, nullptr);
}

// The field takes no negative lengths, in line with the lower limit of 0 that
// FixPageSizeCheckParams sets for both tolerances.
void LengthField(SZvCtlDialog* d, SZvCtlElem* parent, const char* labelKey, const char* key) {
  ZvCtlBuildMessageText(d, parent, labelKey, zvCtlFlag_SameRow);
  ZvCtlStock_NonNegativePageUnitInput(d, zvCtlFlag_SameRow, parent, -1, key);
  ZvCtlStock_CurrentPageUnitText(d, zvCtlFlag_SameRow, parent);
}

// Both layouts end with whatToDo pointing at the group that takes the scaling block, so the code
// after the branch is common to them. The gVFClassic3 layout puts the size picker straight into
// that group and has no size radio buttons, hence no scale factor and no "SameAsPage".
void AdvancedForm(SZvCtlDialog* d) {
  SZvCtlElem* whatToDo = nullptr;
  if (gVFClassic3) {
    whatToDo = ZvCtlBuildMessageGroupBox(d, nullptr, "fixpagesize.whattodo.group", 0, kWhatToDoId);
    ZvCtlBuildMessageText(d, whatToDo, "fixpagesize.size.title", zvCtlFlag_SameRow);
    ZvCtlElemFromPageSizeCollection(d, 0, whatToDo, kPickerBlankWithOrientation, kPickerId, kFixPageSizesFixedSizeKey,
                                    nullptr, nullptr);
    ZvCtlBuildMessageText(d, whatToDo, "fixpagesize.action.title", zvCtlFlag_SameRow);
    ActionPullDown(d, whatToDo, false, BleedChoiceChanged);
  } else {
    SizeGroup(d, true);
    whatToDo = ZvCtlBuildMessageGroupBox(d, nullptr, "fixpagesize.whattodo.group", 0, kWhatToDoId);
    ZvCtlBuildMessageText(d, whatToDo, "fixpagesize.action.title", zvCtlFlag_SameRow);
    ActionPullDown(d, whatToDo, true, BleedChoiceChanged);
    // Starts hidden; BleedChoiceChanged shows it once the loaded or chosen action is "IfClose".
    SZvCtlElem* close = ZvCtlAddNewElement(d, zvCtlLayoutGroup, zvCtlFlag_Hidden, kCloseRowId, "", whatToDo);
    ZvCtlBuildMessageText(d, close, "fixpagesize.similar.label");
    LengthField(d, close, "fixpagesize.similar.smaller", kFixPageSizesCloseMinusKey);
    LengthField(d, close, "fixpagesize.similar.larger", kFixPageSizesClosePlusKey);
  }
  ZvCtlAddNewElement(d, zvCtlSpacer, zvCtlFlag_Hidden, -1, "", whatToDo);
  // The scaling, rotation and option controls sit in one group so that a single id hides them all
  // for "Verify".
  SZvCtlElem* block = ZvCtlAddNewElement(d, zvCtlLayoutGroup, 0, kScaleBlockId, "", whatToDo);
  ZvCtlBuildMessageText(d, block, "fixpagesize.scale.title", zvCtlFlag_SameRow);
  SZvCtlElem* scale = AtomPullDown(d, block, kFixPageSizesScaleKey,
                                   {{"fixpagesize.scale.none", "None"},
                                    {"fixpagesize.scale.uniform", "Uniform"},
                                    {"fixpagesize.scale.separate", "Separate"}});
  // The scale pull-down shares its callback with the action pull-down, because the bleed and
  // normalise options depend on both choices.
  ZvCtlSetActionCallback(scale, zvCtlTrigAfterLoad, BleedChoiceChanged, nullptr);
  ZvCtlSetActionCallback(scale, zvCtlTrigSelChanged, BleedChoiceChanged, nullptr);
  ZvCtlBuildMessageText(d, block, "fixpagesize.rotate.title", zvCtlFlag_SameRow);
  RotatePullDown(d, block);
  SZvCtlElem* options = ZvCtlBuildMessageGroupBox(d, block, "fixpagesize.options.group");
  ZvCtlBuildMessageCheckBox(d, options, kFixPageSizesBleedKey, "fixpagesize.option.bleed", 0, kBleedId);
  ZvCtlBuildMessageCheckBox(d, options, kFixPageSizesNormaliseKey, "fixpagesize.option.normalise", 0, kNormaliseId);
}

// Has no control for the action, the tolerances, or the bleed and normalise options. Parameters
// that need one of those are therefore kept out of this form by FixPageSizesNeedsAdvancedDialog,
// or have the option removed in RunFixPageSizesDialog.
void SimpleForm(SZvCtlDialog* d) {
  SZvCtlElem* choice = nullptr;
  if (gVFClassic3) {
    choice = ZvCtlBuildMessageGroupBox(d, nullptr, "fixpagesize.choice.group", 0, kChoiceGroupId);
    ZvCtlBuildMessageText(d, choice, "fixpagesize.size.title", zvCtlFlag_SameRow);
    ZvCtlElemFromPageSizeCollection(d, 0, choice, kPickerBlankWithOrientation, kPickerId, kFixPageSizesFixedSizeKey,
                                    nullptr, nullptr);
  } else {
    SizeGroup(d, false);
    choice = ZvCtlBuildMessageGroupBox(d, nullptr, "fixpagesize.choice.group", 0, kChoiceGroupId);
  }
  ZvCtlBuildMessageText(d, choice, "fixpagesize.choice.title");
  // These radio buttons write the same key as the scale pull-down of the advanced form, so the
  // choice survives a switch. "Separate" is the form's initial choice, whereas FixScaleFromParams
  // reads a missing key as "None".
  ZvCtlBuildMessageAtomRadio(d, choice, kFixPageSizesScaleKey, "Separate", "fixpagesize.choice.1", zvCtlFlag_Initially);
  ZvCtlBuildMessageAtomRadio(d, choice, kFixPageSizesScaleKey, "Uniform", "fixpagesize.choice.2");
  ZvCtlBuildMessageAtomRadio(d, choice, kFixPageSizesScaleKey, "None", "fixpagesize.choice.3");
  SZvCtlElem* rotate = ZvCtlBuildMessageGroupBox(d, nullptr, "fixpagesize.rotate.group", 0, kRotateGroupId);
  ZvCtlBuildMessageText(d, rotate, "fixpagesize.rotate.comment");
  ZvCtlBuildMessageText(d, rotate, "fixpagesize.rotate.title", zvCtlFlag_SameRow);
  RotatePullDown(d, rotate);
}

int AfterLoad(SMacDialogInfo* window, int, int, void*) {
  const SFixPageSizesParams values = SFixPageSizesParams::FromCab(DialogCurrentValues(window).get());
  // A dialog opened on a stored scale factor must look as it does just after a click on that radio
  // button, so the handler is run by hand.
  if (FixWhatSizeFromParams(values) == kFixSizeScaleFactor) PercentChanged(window, 0, zvCtlTrigChecked, nullptr);
  // A monitor open before the dialog stays in sight above it: it shows the
  // sizes the user picks from.
  PageSizeMonitorServe(window);
  return zvCtlCbGoOn;
}

// The file information dialog on the front document.
int FileInfoClicked(SMacDialogInfo* window, int, int, void*) {
  RunModalFileInfoDialogOnPathnameUtf8(nullptr, nullptr, window);
  return zvCtlCbGoOn;
}

int MonitorClicked(SMacDialogInfo*, int, int, void*) {
  StartPageSizeMonitor();
  return zvCtlCbGoOn;
}

// The form is chosen from params at the time of the call, so each switch of forms needs a new
// dialog. The caller owns the result; RunFixPageSizesDialog holds it in a ZvCtlDialogPtr.
SZvCtlDialog* BuildDialog(SZvCab* params, bool hideNewDoc, bool interactive) {
  SZvCtlDialog* d = ZvCtlNewDialog(GetSystemMessage("dlg.fixpage1.title"), 0);
  // The monitor shows the sizes of the document's pages while the user picks one.
  if (interactive && !gVFClassic4) {
    SZvCtlElem* monitor = ZvCtlBuildMessageButton(d, nullptr, "common.button.pagesizemonitor.show",
                                                  zvCtlFlag_SameRow | zvCtlFlag_LoneButton, -1, MonitorClicked);
    ZvCtlElemSetInitialToolTip(GetSystemMessage("common.tooltip.pagesizemonitor"), monitor);
    ZvCtlBuildMessageText(d, nullptr, "common.pagesizemonitor.comment.1");
  }
  if (!hideNewDoc) ZvCtlBuildMessageCheckBox(d, nullptr, kFixPageSizesNewDocKey, "dlg.trim1.3");
  if (FixPageSizesNeedsAdvancedDialog(params)) AdvancedForm(d);
  else SimpleForm(d);
  ZvCtlStock_PageScope2(d, 0, nullptr, nullptr, 0x1, nullptr, nullptr);
  SZvCtlElem* advanced =
      ZvCtlBuildMessageCheckBox(d, nullptr, kFixPageSizesAdvancedUIKey, "dlg.bookletprepare.11", 0, kAdvancedId);
  ZvCtlSetActionCallback(advanced, zvCtlTrigChecked, AdvancedChecked, nullptr);
  ZvCtlSetActionCallback(advanced, zvCtlTrigUnchecked, AdvancedUnchecked, nullptr);
  // This button acts on the front document, so it is left out when none is open. It and the
  // monitor button exclude each other through gVFClassic4.
  if (gVFClassic4 && !gVFClassic3 && interactive && AVAppGetActiveDoc() != nullptr) {
    SZvCtlElem* info = ZvCtlBuildMessageButton(d, nullptr, "common.button.docinfo", 0, -1, FileInfoClicked);
    ZvCtlElemSetInitialToolTip(GetSystemMessage("common.clickforfileinfo"), info);
  }
  SZvCtlElem* ok =
      ZvCtlAddNewElement(d, zvCtlPushButton, zvCtlFlag_BottomAnchor | zvCtlFlag_VerifyStoreClose | zvCtlFlag_SameRow,
                         kOkId, GetSystemMessage("common.button.ok"), nullptr);
  ZvCtlSetActionCallback(ok, zvCtlTrigClick, FixPageSizesOk, nullptr);
  // The OK button is built for both forms, so hanging AfterLoad on it runs the handler whichever
  // form is shown.
  ZvCtlSetActionCallback(ok, zvCtlTrigAfterLoad, AfterLoad, nullptr);
  ZvCtlStock_CancelButton(d);
  ZvCtlDialogSuggestSize(d, 400, 0);
  // The atom is the command name given to NewCmdMgr below; the two have to stay the same for the
  // dialog to use the command's own parameter check.
  CmdDialogCheckParams(d, ASAtomFromString("PageSizes"), true);
  return d;
}

// "title" followed by the text of the item the atom names.
std::string ChoiceLine(const char* titleKey, const char* itemKey) {
  // Cut at 999 bytes, which with a terminator is the 1000 bytes of the text buffer in
  // CmdMgrFixPageSizeDescriber.
  return UTF8Cut(std::string(GetSystemMessage(titleKey)) + GetSystemMessage(itemKey), 999);
}

}  // namespace

// Builds the manager: default parameters, the engine's page callbacks, and the dialog, describer
// and check defined here. The defaults leave out size, action and scale, which then read as
// "Custom", "AllSame" and "None"; with no size stored, CheckSize refuses a run until one is given.
SZvCab* NewCmdMgrForFixPageSize() {
  SZvCab* manager = NewCmdMgr("impmenu1.cmd.fixpagesize", "PageSizes");
  SFixPageSizesParams defaults;
  defaults.newDoc = true;
  defaults.requiredVersion = "vf3alphabase[VF 3.0/VBF 3.0 alpha]";
  defaults.rotate = ASAtomFromString("CCW");
  defaults.ToCab(ZvCabGetCab(manager, "DefaultParams"));
  FixPageSizeFillProcessControlCab(manager);
  CmdMgrSetUI(manager, CmdMgrFixPageSizeUI);
  CmdMgrSetDescriber(manager, CmdMgrFixPageSizeDescriber);
  CmdMgrSetParamsCheck(manager, FixPageSizeCheckParams);
  ZvCabPutBool(manager, "Control:Props:CanHandleAToA", true);
  ZvCabPutStringCopy(manager, "Control:Props:StatusTitle", GetSystemMessage("pagemg.6.status.fixpagesize"));
  return manager;
}

ASBool CmdMgrFixPageSizeUI(SZvCab*, SZvCab* params) {
  // A missing "Interactive" key counts as true. The confirmation step runs only after OK, since it
  // drops keys that a cancelled dialog should not lose.
  if (!RunFixPageSizesDialog(params, false, ZvCabGetBool(params, "Interactive", true))) return false;
  FixPageSizesConfirmedParams(params);
  return true;
}

void FixPageSizesConfirmedParams(SZvCab* cab) {
  SFixPageSizesParams params = SFixPageSizesParams::FromCab(cab);
  const ASInt32 whatSize = FixWhatSizeFromParams(params);
  // A scale factor goes without the choices that do not apply to it (the
  // keys go whatever their type).
  if (whatSize == kFixSizeScaleFactor) {
    for (const char* key :
         {kFixPageSizesActionKey, kFixPageSizesRotateKey, kFixPageSizesScaleKey, kFixPageSizesNormaliseKey})
      ZvCabRemove(cab, key);
    // Read again because the record still holds the values just removed, and ToCab below would put
    // them back.
    params = SFixPageSizesParams::FromCab(cab);
  }
  // A custom size with "AllSame" leaves the cabinet as it is, with the requirement it already had.
  // "SameAsPage", "ScaleFactor" or a custom size with "IfClose" raises it.
  if (whatSize != kFixSizeCustom || FixActionFromParams(params) == kFixActionIfClose) {
    params.requiredVersion = kVersion4Requires;
    params.ToCab(cab);
  }
}

// params is the working cabinet of the whole loop: the default action is written to it before the
// first dialog, and a switch of forms stores into it. It can therefore differ from what was passed
// in even when the result is false.
bool RunFixPageSizesDialog(SZvCab* params, bool hideNewDoc, bool interactive) {
  // The action pull-down shows the action a missing key stands for.
  if (!ZvCabKnown(params, kFixPageSizesActionKey)) {
    SFixPageSizesParams shown = SFixPageSizesParams::FromCab(params);
    // "AllSame" is also what FixActionFromParams makes of a missing key, so writing it changes the
    // display and not the meaning.
    shown.action = ASAtomFromString("AllSame");
    shown.ToCab(params);
  }
  for (;;) {
    // Taken before the dialog runs, because storing its values can change the answer.
    const bool simple = !FixPageSizesNeedsAdvancedDialog(params);
    ZvCtlDialogPtr dialog(BuildDialog(params, hideNewDoc, interactive));
    const int result = DialogRunModal(dialog.get(), params, interactive);
    // The simple form shows no bleed or normalise option: what the advanced
    // form held for them must not stay in force unseen behind it (a choice
    // of scaling there would bring it back), nor make the dialog open
    // advanced again. Both go when the simple form is taken or switched to.
    const bool simpleNow =
        result == kSwitchFormsResult ? !FixPageSizesNeedsAdvancedDialog(params) : simple && result == kOkId;
    // Two cases lead here: a switch after which the parameters fit the simple form, and OK in a
    // form that was simple from the start. On Cancel, or OK in the advanced form, both keys stay.
    if (simpleNow)
      for (const char* key : {kFixPageSizesBleedKey, kFixPageSizesNormaliseKey}) ZvCabRemove(params, key);
    if (result != kSwitchFormsResult) return result == kOkId;
  }
}

// An option counts only under the scaling it applies to: "Bleed" with "Uniform" does not force the
// advanced form, but "Normalise" with "None" does. An empty cabinet reads as "Custom", "AllSame"
// and "None" and gives false.
bool FixPageSizesNeedsAdvancedDialog(SZvCab* cab) {
  const SFixPageSizesParams params = SFixPageSizesParams::FromCab(cab);
  if (FixWhatSizeFromParams(params) == kFixSizeSameAsPage) return true;
  if (FixActionFromParams(params) != kFixActionAllSame) return true;
  if (params.advancedUI.value_or(false)) return true;
  const bool separate = FixScaleFromParams(params) == kFixScaleSeparate;
  if (separate && params.bleed.value_or(false)) return true;
  return !separate && params.normalise.value_or(false);
}

namespace {

// The size the pages get: a size that exists, or a scale that changes them.
void CheckSize(SZvCab* values, CmdParamRefusals* refusals) {
  // "SameAsPage" passes through unchecked, because judging its page takes a document;
  // FixPageSizeCheckParams does that.
  const SFixPageSizesParams params = SFixPageSizesParams::FromCab(values);
  const ASInt32 whatSize = FixWhatSizeFromParams(params);
  if (whatSize == kFixSizeCustom && !ExportedPageSizeExists(values, kFixPageSizesFixedSizeKey))
    CmdRefuseParam(values, kFixPageSizesFixedSizeKey, GetSystemMessage("common.err.nopagesize"), refusals);
  if (whatSize == kFixSizeScaleFactor) {
    // A missing factor becomes 0 and is refused as no scale, and the negated comparison refuses a
    // NaN as well. So 0 and -2 get the first message, 1 gets the second, and 0.5 passes.
    const double factor = params.scaleFactor.value_or(0.0);
    if (!(factor > 0))
      CmdRefuseParam(values, kFixPageSizesScaleFactorKey, GetSystemMessage("common.err.noscale"), refusals);
    else if (factor == 1)
      CmdRefuseParam(values, kFixPageSizesScaleFactorKey, GetSystemMessage("common.err.hundredpercent"), refusals);
  }
}

}  // namespace

// Uses the same CheckSize as the command's check, so OK and a run without the dialog refuse the
// same sizes. The size kinds exclude each other, so there is at most one refusal and front() is
// all of it.
bool FixPageSizesSizeValuesOk(SZvCab* values) {
  CmdParamRefusals refusals;
  CheckSize(values, &refusals);
  if (refusals.empty()) return true;
  ErrMessageUTF8(refusals.front().reason.c_str());
  return false;
}

// Goes through every check and collects the refusals instead of stopping at the first. The
// reference page is looked at only for "SameAsPage", so a page number left over from an earlier
// choice refuses nothing. The tolerances are checked whatever the action.
void FixPageSizeCheckParams(SZvCab* params, PDDoc doc, CmdParamRefusals* refusals) {
  CmdCheckSourceRange(params, doc, refusals);
  CheckSize(params, refusals);
  if (FixWhatSizeFromParams(SFixPageSizesParams::FromCab(params)) == kFixSizeSameAsPage)
    CmdCheckPageElem(params, kFixPageSizesSizeAsPageKey, doc, refusals);
  static constexpr SCmdParamRange kRanges[] = {
      {kFixPageSizesCloseMinusKey, ECmdParamKind::kLength, 0, kCmdMaxLength},
      {kFixPageSizesClosePlusKey, ECmdParamKind::kLength, 0, kCmdMaxLength},
  };
  CmdCheckParamRanges(params, kRanges, refusals);
}

// Returns a new cabinet of text lines, which passes to the caller. The early returns follow the
// engine: lines for settings that have no effect on the run are left out.
SZvCab* CmdMgrFixPageSizeDescriber(SZvCab*, SZvCab* cab) {
  SZvCab* lines = ZvCabNewInner();
  DescribeRange(lines, cab);
  const SFixPageSizesParams params = SFixPageSizesParams::FromCab(cab);
  char text[1000];
  switch (FixWhatSizeFromParams(params)) {
    case kFixSizeScaleFactor:
      // The factor is shown as a percentage, 0.5 as 50. Action, scaling and rotation lines are
      // left out, as a confirmed factor run has had those keys removed.
      Line(lines, FormatSystemMessage("uiimp.3.12", {params.scaleFactor.value_or(0.0) * 100}));
      return lines;
    case kFixSizeSameAsPage:
      SPrintfUnboundedIntOrStringDecimalFormat(cab, kFixPageSizesSizeAsPageKey, 1, text, sizeof text,
                                               GetSystemMessage("fixpagesize.size.sameaspage"));
      Line(lines, text);
      break;
    default:
      ExportedPageSizeFormat(cab, kFixPageSizesFixedSizeKey, true, text, sizeof text);
      Line(lines, UTF8Cut(std::string(GetSystemMessage("fixpagesize.size.title")) + text, 999));
      break;
  }
  // Indexed by the action's enum value, so the order has to follow the enum and a new action needs
  // an entry here.
  static const char* const kActions[] = {"fixpagesize.action.allsame", "fixpagesize.action.enlarge",
                                         "fixpagesize.action.reduce",  "fixpagesize.action.scale",
                                         "fixpagesize.action.verify",  "fixpagesize.action.similar"};
  const ASInt32 action = FixActionFromParams(params);
  Line(lines, ChoiceLine("fixpagesize.action.title", kActions[action]));
  // A verifying run changes no page, so it has no scaling or rotation to describe.
  if (action == kFixActionVerify) return lines;
  if (action == kFixActionIfClose) {
    // Two buffers, because both descriptions are used in one expression and a shared buffer could
    // be overwritten before the first text is copied out of it.
    char minus[100], plus[100];
    Line(lines, std::string(GetSystemMessage("fixpagesize.similar.smaller")) +
                    PointsDescription(minus, sizeof minus, params.closeMinus.value_or(0.0)) + "  " +
                    GetSystemMessage("fixpagesize.similar.larger") +
                    PointsDescription(plus, sizeof plus, params.closePlus.value_or(0.0)));
  }
  FixPageSizeScaleAndBleedDescriber(lines, cab);
  return lines;
}

void FixPageSizeScaleAndBleedDescriber(SZvCab* lines, SZvCab* params) {
  // Describing never changes the parameters (a history record among them):
  // the inapplicable key is removed from a copy.
  ZvCabPtr copy(ZvCabNewInner());
  ZvCabCopy(params, copy.get());
  ConstrainFixPageSizeParams(copy.get());
  // Both tables are indexed by enum value like kActions. A missing scale is described as "None"
  // and a missing rotation as "CCW", which is how the engine reads them.
  static const char* const kScales[] = {"fixpagesize.scale.none", "fixpagesize.scale.uniform",
                                        "fixpagesize.scale.separate"};
  static const char* const kRotates[] = {"fixpagesize.rotate.none", "fixpagesize.rotate.cw", "fixpagesize.rotate.ccw"};
  const SFixPageSizesParams constrained = SFixPageSizesParams::FromCab(copy.get());
  Line(lines, ChoiceLine("fixpagesize.scale.title", kScales[FixScaleFromParams(constrained)]));
  Line(lines, ChoiceLine("fixpagesize.rotate.title", kRotates[FixRotateFromParams(constrained)]));
}
