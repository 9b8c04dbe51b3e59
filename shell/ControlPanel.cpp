// The control panel: see ControlPanel.h.
#include "shell/ControlPanel.h"

#include <cstring>
#include <string>
#include <vector>

#include "commands/CmdColl.h"
#include "commands/CmdListReplay.h"
#include "core/cabinet/ZvCab.h"
#include "core/messages/MessageTable.h"
#include "core/text/Utf8Cut.h"
#include "dialogs/DialogTrace.h"
#include "dialogs/ZvCtlActions.h"
#include "dialogs/ZvCtlDescription.h"
#include "dialogs/ZvCtlFilter.h"
#include "dialogs/ZvCtlPlatform.h"
#include "host/api/AVNotifications.h"
#include "shell/CustomPanelEdit.h"
#include "shell/CustomPanelSettings.h"
#include "shell/CustomPanelStore.h"
#include "shell/CustomPanelWindows.h"
#include "shell/GeneralPrefs.h"
#include "shell/ImpCommands.h"
#include "shell/PanelRequests.h"
#include "shell/PlugInMain.h"
#include "shell/TabbedDialogs.h"

namespace {

// The panel refresh that custom panel windows listen for.
// The longest tooltip of a disabled button, in bytes.
constexpr std::size_t kLongestTooltip = 999;
// The longest label of the Undo button, in bytes: a longer command name is
// cut on a whole character and ends in "...".
constexpr std::size_t kLongestUndoLabel = 60;
constexpr int kButtonsInRow = 3;

struct SPanelState {
  SMacDialogInfo* window = nullptr;
  AVDoc lastFront = nullptr;
  bool pageViewChanged = false;
  bool moduleStarted = false;
};

SPanelState& State() {
  static SPanelState state;
  return state;
}

void* CommandData(EImpositionCommand c) { return reinterpret_cast<void*>(static_cast<intptr_t>(c)); }
EImpositionCommand CommandOf(void* data) { return static_cast<EImpositionCommand>(reinterpret_cast<intptr_t>(data)); }

// The registered name of the command with that key, or null.
const char* RegisteredName(ASAtom key) {
  if (key == ASAtomNull) return nullptr;
  SZvCab* manager = CmdCollFindCommand(GetDefaultCmdColl(), key);
  return manager ? ZvCabGetString(manager, "Name") : nullptr;
}

int ControlPanelGeneralButtonClick(SMacDialogInfo*, int, int, void* userData) {
  const EImpositionCommand command = CommandOf(userData);
  // Shift held runs the command with its stored parameters, without its dialog.
  if (MenuItemEnabledForCommand(command))
    ExecuteImpositionCommand(command, "Velm:DirectUI", static_cast<ASInt16>(AVSysGetModifiers() & 1));
  return zvCtlCbGoOn;
}

int FollowUndo(SMacDialogInfo* window, int controlId, int, void* commandKey) {
  AVDoc front = AVAppGetActiveDoc();
  ASAtom last = ASAtomNull;
  const bool undoable = front != nullptr && PDDocHasUndoableCommand(AVDocGetPDDoc(front), &last) &&
                        last == ASAtomFromString(static_cast<const char*>(commandKey));
  ZvCtlEnableOrDisableElemById(window, ZvCtlDataForDialog(window), controlId, undoable);
  return zvCtlCbGoOn;
}

void RefreshUndoButton(SMacDialogInfo* window, SZvCtlData* data, SZvCtlElem* elem) {
  const bool enabled = MenuItemEnabledForCommand(kImpUndo) != 0;
  const ASAtom key = LastCommandTestedForUndo();
  std::string label, tip;
  if (enabled) {
    const char* name = RegisteredName(key);
    label = name ? std::string("Undo ") + name : std::string("Unknown command");
    const char* undoTip = ToolTipForCommand(kImpUndo);
    tip = undoTip ? undoTip : "";
  } else {
    // One label whatever the reason, in every panel; the tooltip says why.
    label = GetSystemMessage("dlg.controlpanel.tip.3");
    if (key == ASAtomFromString("X") || key == ASAtomFromString("Z")) {
      tip = GetSystemMessage(key == ASAtomFromString("X") ? "dlg.controlpanel.tip.5" : "dlg.controlpanel.tip.6");
    } else {
      const char* name = RegisteredName(key);
      tip = FormatSystemMessage("dlg.controlpanel.tip.4",
                                {name ? name : (key != ASAtomNull ? ASAtomGetString(key) : "")});
    }
  }
  if (label.size() > kLongestUndoLabel) label = UTF8Cut(std::move(label), kLongestUndoLabel - 3) + "...";
  ZvCtlPlatformSetControlText(window, data, elem, label.c_str());
  ZvCtlSetTooltipForElem(window, data, elem, tip.c_str());
  // Hidden while its state changes, so the new label is laid out once.
  ZvCtlShowOrHideElem(window, data, elem, false);
  ZvCtlEnableOrDisableElem(window, data, elem, enabled);
  ZvCtlShowOrHideElem(window, data, elem, true);
  // The button was laid out for its description's text (the control panel's
  // reserves the width, a custom panel's is the label its user gave): a label
  // wider than that widens it, and the window is laid out again, rather than
  // being clipped at both ends.
  ZvCtlPlatform& platform = ZvCtlGetPlatform();
  int wanted = 0, laidOut = 0, h = 0;
  platform.MeasureText(window, elem, label.c_str(), 0, &wanted, &h);
  platform.MeasureText(window, elem, elem->text ? elem->text : "", 0, &laidOut, &h);
  if (wanted > laidOut) ZvCtlElemResizeToFitText(window, elem, true);
}

}  // namespace

int ControlPanelGeneralButtonEnableDisable(SMacDialogInfo* window, int controlId, int, void* userData) {
  SZvCtlData* data = ZvCtlDataForDialog(window);
  SZvCtlElem* elem = data ? ZvCtlElemFromId(data, controlId) : nullptr;
  if (elem == nullptr) return zvCtlCbGoOn;
  const EImpositionCommand command = CommandOf(userData);
  if (command == kImpUndo) {
    RefreshUndoButton(window, data, elem);
    return zvCtlCbGoOn;
  }
  SetReasonLastCommandDisabled(nullptr);
  if (MenuItemEnabledForCommand(command)) {
    ZvCtlEnableOrDisableElem(window, data, elem, true);
    const char* tip = ToolTipForCommand(command);
    ZvCtlSetTooltipForElem(window, data, elem, tip ? tip : "");
  } else {
    ZvCtlEnableOrDisableElem(window, data, elem, false);
    const char* reason = ReasonLastCommandDisabled();
    if (reason && *reason) {
      const std::string tip =
          UTF8Cut(std::string(GetSystemMessage("dlg.controlpanel.tip.1")) + reason, kLongestTooltip);
      ZvCtlSetTooltipForElem(window, data, elem, tip.c_str());
    }
  }
  return zvCtlCbGoOn;
}

namespace {

// A command button, or nothing when the command cannot start yet.
SZvCtlElem* ControlPanelButton2(SZvCtlDialog* d, SZvCtlElem* parent, EImpositionCommand command, const char* label,
                                std::uint32_t flags) {
  if (!ImpCommandIsBuilt(command)) return nullptr;
  SZvCtlElem* b = ZvCtlAddNewElement(d, zvCtlPushButton, flags, -1, label, parent);
  ZvCtlSetActionCallback(b, zvCtlTrigClick, &ControlPanelGeneralButtonClick, CommandData(command));
  ZvCtlSetActionCallback(b, zvCtlTrigRefresh, &ControlPanelGeneralButtonEnableDisable, CommandData(command));
  if (const char* tip = ToolTipForCommand(command); tip && *tip) ZvCtlElemSetInitialToolTip(tip, b);
  return b;
}

// A button of a group: the command and its label key; command 0 is a break
// (a new row, made only for the Japanese texts, which are wider).
struct SButton {
  EImpositionCommand command;
  const char* labelKey;
};
constexpr SButton kBreak{kImpNone, nullptr};

struct SGroup {
  const char* titleKey;  // null: an untitled layout group
  std::vector<SButton> buttons;
};

bool JapaneseTexts() { return std::strcmp(GetSystemMessage("common.language"), "JP") == 0; }

// Adds a group with its buttons, three to a row; nothing when none of its
// commands can start. Answers the group's element or null.
SZvCtlElem* AddGroup(SZvCtlDialog* d, SZvCtlElem* parent, const SGroup& group) {
  bool any = false;
  for (const SButton& b : group.buttons) any = any || (b.command != kImpNone && ImpCommandIsBuilt(b.command));
  if (!any) return nullptr;
  SZvCtlElem* box = nullptr;
  if (group.titleKey) {
    box = ZvCtlAddNewElement(d, zvCtlGroupBox, 0, -1, GetSystemMessage(group.titleKey), parent);
    ControlPanelGroupBoxSetFlags(d, box);
  } else {
    // An untitled group starts with a spacer, so its buttons stand apart
    // from the titled group above.
    box = ZvCtlAddNewElement(d, zvCtlLayoutGroup, 0, -1, "", parent);
    ZvCtlAddNewElement(d, zvCtlSpacer, 0, -1, " ", box);
  }
  int inRow = 0;
  const bool breaks = JapaneseTexts();
  for (const SButton& b : group.buttons) {
    if (b.command == kImpNone) {
      if (breaks) {
        ZvCtlAddNewElement(d, zvCtlLayoutGroup, 0, -1, "", box);
        inRow = 0;
      }
      continue;
    }
    const char* label = b.command == kImpUndo ? "Undo <command name here space needed>" : GetSystemMessage(b.labelKey);
    if (ControlPanelButton2(d, box, b.command, label, inRow > 0 && inRow < kButtonsInRow ? zvCtlFlag_SameRow : 0))
      inRow = inRow >= kButtonsInRow ? 1 : inRow + 1;
  }
  return box;
}

const std::vector<SGroup>& StandardGroups() {
  // clang-format off
  static const std::vector<SGroup> groups = {
      {"dlg.controlpanel.2",
       {{kImpBooklet, "dlg.controlpanel.8"}, {kImpNup, "dlg.controlpanel.9"}, {kImpStepAndRepeat, "dlg.controlpanel.15"},
        {kImpJoinTwoPages, "dlg.controlpanel.16"}}},
      {"dlg.controlpanel.20",
       {{kImpShuffle, "dlg.controlpanel.17"}, {kImpReverse, "dlg.controlpanel.25"},
        {kImpTrimAndShift, "dlg.controlpanel.21"}, {kImpBleeds, "dlg.controlpanel.27"}, kBreak,
        {kImpShuffleEvenOdd, "dlg.controlpanel.29"}, {kImpInsertBlanks, "dlg.controlpanel.insertpages"},
        {kImpCreateSample, "dlg.controlpanel.23"}, kBreak, {kImpFixPages, "dlg.controlpanel.fixpages"},
        {kImpImpDoc, "dlg.controlpanel.impdoc"}, {kImpSplitPages, "dlg.controlpanel.splitpages"},
        {kImpCreep, "dlg.controlpanel.creep"}, {kImpPageMonitorShow, "dlg.controlpanel.pagemonitor"}}},
      {"dlg.controlpanel.50", {{kImpVariableData, "dlg.controlpanel.datamerge"}, {kImpPartials, "dlg.controlpanel.partials"}}},
      {"dlg.controlpanel.37",
       {{kImpStickOnNumbers, "dlg.controlpanel.textandnumbers"}, {kImpStickOnArt, "dlg.controlpanel.52"},
        {kImpStickOnTape, "dlg.controlpanel.42"}, {kImpGenericPeel, "dlg.controlpanel.53"}}},
      {"common.button.undo", {{kImpUndo, nullptr}}},
      {"dlg.controlpanel.44", {{kImpRemember, "dlg.controlpanel.45"}, {kImpPlayback, "dlg.controlpanel.46"}}},
      {"dlg.controlpanel.59",
       {{kImpPrefs, "dlg.controlpanel.47"}, {kImpGuide, "dlg.controlpanel.60"}, {kImpAbout, "dlg.controlpanel.49"}}},
  };
  // clang-format on
  return groups;
}

// The second classic layout: the standard groups without the advanced
// group ("dlg.controlpanel.50") and the page-size monitor's button.
const std::vector<SGroup>& SecondClassicGroups() {
  static const std::vector<SGroup> groups = [] {
    std::vector<SGroup> kept;
    for (SGroup g : StandardGroups()) {
      if (g.titleKey && std::strcmp(g.titleKey, "dlg.controlpanel.50") == 0) continue;
      std::erase_if(g.buttons, [](const SButton& b) { return b.command == kImpPageMonitorShow; });
      kept.push_back(std::move(g));
    }
    return kept;
  }();
  return groups;
}

const std::vector<SGroup>& FirstClassicGroups() {
  // clang-format off
  static const std::vector<SGroup> groups = {
      {"dlg.controlpanel.2",
       {{kImpBooklet, "dlg.controlpanel.8"}, {kImpNup, "dlg.controlpanel.9"}, {kImpStepAndRepeat, "dlg.controlpanel.15"},
        {kImpJoinTwoPages, "dlg.controlpanel.16"}}},
      {"dlg.controlpanel.20",
       {{kImpShuffle, "dlg.controlpanel.17"}, {kImpReverse, "dlg.controlpanel.25"},
        {kImpTrimAndShift, "dlg.controlpanel.21"}, {kImpBleeds, "dlg.controlpanel.27"}, kBreak,
        {kImpShuffleEvenOdd, "dlg.controlpanel.29"}, {kImpInsertBlanks, "dlg.controlpanel.insertpages"},
        {kImpCreateSample, "dlg.controlpanel.23"}, kBreak, {kImpFixPages, "dlg.controlpanel.fixpages"},
        {kImpImpDoc, "dlg.controlpanel.impdoc"}, {kImpSplitPages, "dlg.controlpanel.splitpages"}}},
      {"dlg.controlpanel.37", {{kImpStickOnNumbers, "dlg.controlpanel.textandnumbers"}, {kImpStickOnTape, "dlg.controlpanel.42"}}},
      {"dlg.controlpanel.38",
       {{kImpPeelOffNumbers, "dlg.controlpanel.textandnumbers"}, {kImpPeelOffMarks, "dlg.controlpanel.40"},
        {kImpPeelOffTape, "dlg.controlpanel.42"}}},
      {"dlg.controlpanel.44", {{kImpRemember, "dlg.controlpanel.45"}, {kImpPlayback, "dlg.controlpanel.46"}}},
      {nullptr, {{kImpPrefs, "dlg.controlpanel.47"}, {kImpGuide, "dlg.controlpanel.60"}, {kImpAbout, "dlg.controlpanel.49"}}},
  };
  // clang-format on
  return groups;
}

// After load: the panel is open; its buttons come up to date and it counts
// as the tabbed dialog used last.
int ControlPanelInitialiseNotification(SMacDialogInfo* window, int, int, void*) {
  State().window = window;
  ControlPanelEnableDisableButtons();
  TabbedVFDialogOpening(window, kSwitchedControlPanel);
  return zvCtlCbGoOn;
}

int ControlPanelDestroyNotification(SMacDialogInfo* window, int, int, void*) {
  TabbedVFDialogClosing(window);
  if (State().window != window) return zvCtlCbGoOn;
  State().window = nullptr;
  ForgetEmbeddedFlexibuttonInfo();
  return zvCtlCbGoOn;
}

// The panel pull-down of the customise row.
int PulldownInitialise(SMacDialogInfo* window, int controlId, int, void*) {
  MacCocoaMenuEtcSetCurSel(window, controlId, 0);
  return zvCtlCbGoOn;
}

int ControlSelectPanelPulldownSelChange(SMacDialogInfo* window, int controlId, int, void*) {
  SZvCtlData* data = ZvCtlDataForDialog(window);
  if (!data || !data->ready || data->loadingDepth > 0) return zvCtlCbGoOn;
  SZvCtlElem* pulldown = ZvCtlElemFromId(data, controlId);
  const std::string chosen = pulldown ? ChosenPanelPulldownText(window, pulldown) : std::string();
  if (chosen.empty() || chosen == StandardControlPanelLabelText()) return zvCtlCbGoOn;
  if (chosen == CustomControlPanelLabelText() || ControlPanelSelectedCustomName(chosen.c_str())) {
    SetUseCustomControlPanel(true);
    CommitFlexibuttonsExportCab();
    RefreshImpositionControlPanelLater();
  } else {
    MacCocoaMenuEtcSetCurSel(window, controlId, 0);
  }
  return zvCtlCbGoOn;
}

int CustomiseClick(SMacDialogInfo*, int, int, void*) {
  if (MenuItemEnabledForCommand(kImpEditStandardPanel))
    ExecuteImpositionCommand(kImpEditStandardPanel, "Velm:DirectUI", static_cast<ASInt16>(AVSysGetModifiers() & 1));
  return zvCtlCbGoOn;
}

// The customise row: the customise button and the panel pull-down.
void CustomiseRow(SZvCtlDialog* d, SZvCtlElem* parent) {
  SZvCtlElem* row = ZvCtlAddNewElement(d, zvCtlLayoutGroup, 0, -1, "", parent);
  SZvCtlElem* button = ZvCtlAddNewElement(d, zvCtlPushButton, zvCtlFlag_LoneButton | zvCtlFlag_SameRow, -1,
                                          CustomizePanelButtonText(), row);
  ZvCtlSetActionCallback(button, zvCtlTrigClick, &CustomiseClick, nullptr);
  ZvCtlElemSetInitialToolTip(GetSystemMessage("dlg.controlpanel.tip.customise"), button);
  SZvCtlElem* pulldown = SelectPanelPulldownElem(d, row, true);
  ZvCtlElemSetInitialToolTip(GetSystemMessage("dlg.controlpanel.tip.panels"), pulldown);
  ZvCtlSetActionCallback(pulldown, zvCtlTrigAfterLoad, &PulldownInitialise, nullptr);
  ZvCtlSetActionCallback(pulldown, zvCtlTrigSelChanged, &ControlSelectPanelPulldownSelChange, nullptr);
}

void RefreshIfOpen() {
  if (State().window) ZvCtlDoUserActionForDialog(State().window, zvCtlTrigRefresh);
}

void UIVFCtl_PageViewDidChange(AVPageView, ASInt32, void*) { State().pageViewChanged = true; }

// The panel's buttons and those of the custom panel windows (through the
// broadcast) follow the front document, also while the panel is closed.
void UIVFCtl_FrontDocDidChange(AVDoc, void*) {
  State().lastFront = AVAppGetActiveDoc();
  ControlPanelEnableDisableButtons();
}

void UIVFCtl_AVDocClosed(AVDoc, void*) {
  State().lastFront = AVAppGetActiveDoc();
  ControlPanelEnableDisableButtons();
}

void UIVFCtl_IdleProc(void*) {
  AVDoc front = AVAppGetActiveDoc();
  if (front == State().lastFront && !State().pageViewChanged) return;
  State().pageViewChanged = false;
  State().lastFront = front;
  ControlPanelEnableDisableButtons();
}

}  // namespace

void UIVFCtl_SetupModule() {
  if (State().moduleStarted) return;
  State().moduleStarted = true;
  const ASAtom owner = ASAtomFromString(kExtensionName);
  AVAppRegisterNotification(AVPageViewDidChangeNSEL, owner, reinterpret_cast<void*>(&UIVFCtl_PageViewDidChange),
                            nullptr);
  AVAppRegisterNotification(AVAppFrontDocDidChangeNSEL, owner, reinterpret_cast<void*>(&UIVFCtl_FrontDocDidChange),
                            nullptr);
  AVAppRegisterNotification(AVDocDidCloseNSEL, owner, reinterpret_cast<void*>(&UIVFCtl_AVDocClosed), nullptr);
  AVAppRegisterIdleProc(&UIVFCtl_IdleProc, nullptr, 60);
}

void ControlPanelGroupBoxSetFlags(SZvCtlDialog*, SZvCtlElem* element) {
  if (element) element->flags |= zvCtlFlag_Compact | zvCtlFlag_NoGapAfter;
}

ASBool CreateImpositionControlPanel() {
  if (SMacDialogInfo* open = ZvCtlModelessDialogByClass(kControlPanelClass)) {
    // A panel that closes once the callback in progress returns is built
    // anew at the next idle moment: brought to the front, it would vanish.
    if (open->closePending) NewUIVFCtl2IdleRequest_OpenControlPanel();
    else ZvCtlGetPlatform().WindowToFront(open);
    return true;
  }
  UIVFCtl_SetupModule();
  CloseAllTabbedVFDialogs();
  // The switch goes off (in memory) when the custom panel is gone; with
  // custom panels switched off in the preferences the standard one shows.
  const bool custom = UseCustomControlPanel() && CustomControlPanelExists() && !gNoCustomPanels;
  if (UseCustomControlPanel() && !custom) SetUseCustomControlPanel(false);
  SZvCtlDialog* d = ZvCtlNewDialog(GetSystemMessage("dlg.controlpanel.1"),
                                   zvCtlDialogFlag_DestroyDialogOnClose | zvCtlDialogFlag_DestroyDataOnClose);
  d->modelessClassName = kControlPanelClass;
  TabbedVFDialogControl(d, nullptr, kImpControlPanel);
  const bool firstClassic = gVFClassic3 != 0;
  SZvCtlElem* first = nullptr;
  if (firstClassic) {
    for (const SGroup& g : FirstClassicGroups())
      if (SZvCtlElem* e = AddGroup(d, nullptr, g); e && first == nullptr) first = e;
  } else {
    // The standard layout sits in one outer group; the second classic one
    // has the same groups at the top level.
    SZvCtlElem* outer = gVFClassic4 ? nullptr : ZvCtlAddNewElement(d, zvCtlLayoutGroup, 0, -1, "", nullptr);
    if (outer && custom) {
      EmbedFlexibuttonsForNamedPanel(d, outer, kCustomControlPanelInternalName, outer);
    } else {
      for (const SGroup& g : outer ? StandardGroups() : SecondClassicGroups())
        if (SZvCtlElem* e = AddGroup(d, outer, g); e && first == nullptr) first = e;
      if (outer) {
        StandardControlAddRightClickSupport(d, outer);
        if (!gNoCustomPanels) CustomiseRow(d, outer);
      }
    }
    if (outer) first = outer;
  }
  if (first == nullptr) first = ZvCtlAddNewElement(d, zvCtlLayoutGroup, 0, -1, "", nullptr);
  ZvCtlSetActionCallback(first, zvCtlTrigAfterLoad, &ControlPanelInitialiseNotification, nullptr);
  ZvCtlSetActionCallback(first, zvCtlTrigClosing, &ControlPanelDestroyNotification, nullptr);
  ZvCtlDialogSuggestSize(d, 350, 0);
  SZvCtlData* data = ZvCtlCreateData(d);
  ZvCtlDataSetExportCab(data, nullptr, ImposingTabbedVFDialogPosCabinet());
  ZvCtlPlatformTestModeless(data, nullptr);
  return true;
}

ASBool StartControlPanelCommand(ASInt16) { return CreateImpositionControlPanel(); }

void CloseImpositionControlPanel() {
  if (SMacDialogInfo* window = State().window) {
    if (SZvCtlData* data = ZvCtlDataForDialog(window)) ZvCtlTerminateDialog(window, data, 2);
  }
}

bool ImpositionControlPanelExists() { return State().window != nullptr; }

SMacDialogInfo* ImpositionControlPanelWindow() { return State().window; }

void ControlPanelFollowUndoOf(SZvCtlElem* undoButton, const char* commandKey) {
  void* key = const_cast<char*>(commandKey);
  ZvCtlSetActionCallback(undoButton, zvCtlTrigAfterLoad, &FollowUndo, key);
  ZvCtlSetActionCallback(undoButton, kPanelRefreshBroadcast, &FollowUndo, key);
}

void ControlPanelEnableDisableButtons() {
  RefreshIfOpen();
  ZvCtlBroadcastUserAction(kPanelRefreshBroadcast, nullptr);
}

void RefreshImpositionControlPanel() {
  if (State().window == nullptr) return;
  CloseAllTabbedVFDialogs();
  NewUIVFCtl2IdleRequest_OpenControlPanel();
}

void OpenStandardControlPanel() {
  TurnOffCustomControlPanel();
  CloseAllTabbedVFDialogs();
  NewUIVFCtl2IdleRequest_OpenControlPanel();
}

void SetupControlPanelCallbacks() { UIVFCtl_SetupModule(); }

void TurnOffCustomControlPanel() {
  if (!UseCustomControlPanel()) return;
  SetUseCustomControlPanel(false);
  CommitFlexibuttonsExportCab();
}

void ResetControlPanel(ASInt16) {
  bool deleteCustom = false, deleteAll = false;
  if (!RunResetControlPanelDialog(&deleteCustom, &deleteAll)) return;
  CloseAllTabbedVFDialogs();
  TurnOffCustomControlPanel();
  if (deleteAll) DeleteAllPanelDefinitions();
  if (deleteCustom) DeleteCustomControlPanelDefinition();
  NewUIVFCtl2IdleRequest_OpenControlPanel();
}

void OpenCustomControlPanel() {
  if (!UseCustomControlPanel()) {
    CreateAndSaveCustomControlPanelIfNeeded();
    SetUseCustomControlPanel(true);
    CommitFlexibuttonsExportCab();
  }
  CloseAllTabbedVFDialogs();
  NewUIVFCtl2IdleRequest_OpenControlPanel();
}

void RefreshImpositionControlPanelLater() {
  if (State().window == nullptr) {
    NewUIVFCtl2IdleRequest_OpenControlPanel();
    return;
  }
  NewUIVFCtl2IdleRequest_CloseModelessDialog(State().window);
  NewUIVFCtl2IdleRequest_OpenControlPanel();
}
