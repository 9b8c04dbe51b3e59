// Custom panels on screen: see CustomPanelWindows.h.
#include "shell/CustomPanelWindows.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "commands/VFMemory.h"
#include "core/cabinet/ZvCabArray.h"
#include "core/cabinet/ZvCabItemList.h"
#include "core/cabinet/ZvCabStoredInput.h"
#include "core/cabinet/ZvCabValues.h"
#include "core/messages/MessageOutput.h"
#include "core/messages/MessageTable.h"
#include "core/text/Utf8.h"
#include "dialogs/DialogTrace.h"
#include "dialogs/ZvCtlActions.h"
#include "dialogs/ZvCtlDescription.h"
#include "dialogs/ZvCtlExport.h"
#include "dialogs/ZvCtlFilter.h"
#include "dialogs/ZvCtlPlatform.h"
#include "dialogs/ZvCtlStockPrompts.h"
#include "shell/ControlPanel.h"
#include "shell/CustomPanelEdit.h"
#include "shell/CustomPanelSettings.h"
#include "shell/CustomPanelStore.h"
#include "shell/PanelRequests.h"
#include "shell/TabbedDialogs.h"

// Builds dialogs from panel records and runs the actions of their buttons. A record is read from a
// saved panel, NewDraggableEditPanelDialog turns its elements into a dialog description, and the
// callbacks attached there carry clicks, resizes and closing back to the record. A panel shown
// inside the control panel goes through EmbedFlexibuttonsForNamedPanel instead, which adds its
// controls to a dialog it is handed and keeps the record in State(). Closing panel windows by
// name, and rebuilding one after its record changed, are queued as idle requests, because such
// calls can come from a callback of the window concerned.
bool gFlexibuttonReopenControlPanelAfterEditing = false;

namespace {

constexpr int kFirstGroupBoxId = 200;
constexpr std::size_t kLongestTooltip = 199;
// The framework flags of every panel push button, and of the panel pull-down.
constexpr std::uint32_t kPanelButtonFlags = zvCtlFlag_Compact | zvCtlFlag_StoreHidden | zvCtlFlag_SameRow;
// This bit is also part of kPanelButtonFlags; NewFlexibuttonMakePushButton takes it out again
// under control panel style 0.
constexpr std::uint32_t kBorderlessLook = zvCtlFlag_StoreHidden;
constexpr int kButtonsInRow = 3;
constexpr std::uint32_t kPulldownFlags = zvCtlFlag_AddUnknown | zvCtlFlag_OwnsItemList | zvCtlFlag_FillRight;

// Owns the embedded record. The record of a separate panel window is not held here: PreTerminate
// frees it when that window closes.
struct SWindowsState {
  // AddToReopenPanelList keeps the names unique, but FlexibuttonReopenList hands out the vector
  // itself, so a caller can change it directly.
  std::vector<std::string> reopen;
  // While this is null, UserRequestEditPanel can only show its message.
  FlexibuttonEditorProc editor = nullptr;
  // The record of the custom control panel shown inside the control panel.
  FlexibuttonInfoPtr embedded;
};

// The state is built on the first call, so it is ready even if another source file's static
// initialisation gets here first.
SWindowsState& State() {
  static SWindowsState state;
  return state;
}

// The command number travels in the pointer value itself. The result points at no memory and must
// be neither dereferenced nor freed.
void* CommandData(EImpositionCommand c) { return reinterpret_cast<void*>(static_cast<intptr_t>(c)); }
SFlexibuttonInfo* InfoOf(void* p) { return static_cast<SFlexibuttonInfo*>(p); }
SFlexibuttonElem* ElemOf(void* p) { return static_cast<SFlexibuttonElem*>(p); }

// A record need not have a name yet; the stock message then stands in, so panelName is not
// dereferenced while null.
const char* DisplayName(const SFlexibuttonInfo* info) {
  return info->panelName ? PanelTranslateInternalToDisplay(info->panelName->c_str()) : GetSystemMessage("uivfctl2a.49");
}

// Tells whether an element already lets the user choose or edit a panel, either through its action
// verb or through the select-panel command. One such stored element is enough for
// CreateZvCtlElementsFromFlexInfo to leave out the automatic one.
bool IsAutomaticCandidate(const SFlexibuttonElem* e) {
  if (e->execProc != ExecStringFlexibuttonProc || e->isGroup) return false;
  auto verb = FlexibuttonActionGetNthElement(e->execData.c_str(), 0);
  if (verb && (*verb == "EditPanel" || *verb == "ChoosePanel")) return true;
  return FlexElemGetImpositionCommand(e) == kImpEmbedSelectPanel;
}

// Adds the empty hidden element that closes a run of buttons.
void CloseRun(SZvCtlDialog* d, SZvCtlElem* container) {
  ZvCtlAddNewElement(d, zvCtlLayoutGroup, zvCtlFlag_Hidden, -1, "", container);
}

// ---- button callbacks ----

int ButtonClick(SMacDialogInfo*, int, int, void* userData) {
  SFlexibuttonElem* elem = ElemOf(userData);
  // Do not touch elem after this call: a PlaySequence action whose sequence is gone can hand the
  // clicked element to PanelLiveEditManageDeleteElem.
  if (elem && elem->execProc) elem->execProc(elem->execData.c_str(), elem, ASAtomFromString("Click"), nullptr);
  return zvCtlCbGoOn;
}

int ButtonRightClick(SMacDialogInfo* window, int controlId, int, void* userData) {
  SFlexibuttonElem* elem = ElemOf(userData);
  FlexibuttonShowRightClickMenu(window, controlId, elem, elem ? elem->panel : nullptr);
  return zvCtlCbStop;
}

int ButtonMenuItem(SMacDialogInfo* window, int, int, void* userData) {
  FlexibuttonMenuItemClicked(window, ElemOf(userData));
  return zvCtlCbStop;
}

int DialogRightClick(SMacDialogInfo* window, int, int, void* userData) {
  // Control id -1 and a null element mark a click on the dialog itself, as opposed to the call in
  // ButtonRightClick.
  FlexibuttonShowRightClickMenu(window, -1, nullptr, InfoOf(userData));
  return zvCtlCbStop;
}

int DialogMenuItem(SMacDialogInfo* window, int, int, void* userData) {
  FlexibuttonMenuItemClickedOnDialog(window, InfoOf(userData));
  return zvCtlCbStop;
}

// ---- select-panel pull-down ----

// The pull-down's element: its choose-panel element, through the element's
// user data (null in the control panel).
int PulldownInitialise(SMacDialogInfo* window, int controlId, int, void* userData) {
  SFlexibuttonElem* elem = ElemOf(userData);
  SZvCtlData* data = ZvCtlDataForDialog(window);
  SZvCtlElem* pulldown = data ? ZvCtlElemFromId(data, controlId) : nullptr;
  if (!elem || !elem->panel || !pulldown || !pulldown->itemList) return zvCtlCbGoOn;
  // SelectPanelPulldownElem filled the list with display names, so the search uses the display
  // name too. A negative index means the panel is not listed, and the selection is then left
  // alone.
  const ASInt32 index = ZvCtlSearchItemListForStringGetIndex(pulldown->itemList, DisplayName(elem->panel), false);
  if (index >= 0) MacCocoaMenuEtcSetCurSel(window, controlId, index);
  return zvCtlCbGoOn;
}

// Acts on a new choice in the select-panel pull-down. In a panel window the chosen panel opens in
// its own window and this one ends. In the other display modes the choice switches between the
// standard and the custom control panel, and the control panel is opened afresh to show it.
int PulldownSelChange(SMacDialogInfo* window, int controlId, int, void* userData) {
  SZvCtlData* data = ZvCtlDataForDialog(window);
  SFlexibuttonElem* elem = ElemOf(userData);
  // A change reported before the dialog is ready, or while it is still loading, is ignored;
  // otherwise setting up the pull-down could count as a choice and switch panels.
  if (!data || !data->ready || data->loadingDepth > 0 || !elem || !elem->panel || !elem->panel->panelName)
    return zvCtlCbGoOn;
  SZvCtlElem* pulldown = ZvCtlElemFromId(data, controlId);
  const std::string chosen = pulldown ? ChosenPanelPulldownText(window, pulldown) : std::string();
  SFlexibuttonInfo* info = elem->panel;
  // The caption may equal either form of the current panel's name. Both count as no change, so
  // picking the shown panel again does not close and reopen anything.
  if (chosen.empty() || chosen == *info->panelName || chosen == DisplayName(info)) return zvCtlCbGoOn;
  if (info->displayMode == kFlexDisplayPanelWindow) {
    OpenNamedFlexibuttonPanel(chosen.c_str(), kFlexDisplayPanelWindow, nullptr, true);
    // The framework closes the window that held the pull-down.
    return zvCtlCbEndWithRequestId;
  }
  if (chosen == StandardControlPanelLabelText()) {
    SetUseCustomControlPanel(false);
  } else if (chosen == CustomControlPanelLabelText()) {
    // Returns before the commit and the reopening below, so this entry leaves the control panel as
    // it is.
    return zvCtlCbGoOn;
  } else if (ControlPanelSelectedCustomName(chosen.c_str())) {
    CreateAndSaveCustomControlPanelIfNeeded();
    SetUseCustomControlPanel(true);
  }
  // The setting is committed before the dialogs close. Opening the control panel again is left to
  // an idle request, since this code is still running inside a dialog's callback.
  CommitFlexibuttonsExportCab();
  CloseAllTabbedVFDialogs();
  NewUIVFCtl2IdleRequest_OpenControlPanel();
  return zvCtlCbGoOn;
}

// ---- window callbacks ----

int PostInitialise(SMacDialogInfo* window, int, int, void* userData) {
  SFlexibuttonInfo* info = InfoOf(userData);
  // From here until PreTerminate the record knows its window. RequestCloseRecord and
  // NotifyFlexibuttonFlexInfoChanged use this pointer to decide whether there is a window to close
  // or rebuild.
  info->window = window;
  // Counterpart of the 41 that PreTerminate broadcasts; both are sent for a preview only.
  if (info->displayMode == kFlexDisplayEditorPreview) ZvCtlBroadcastUserAction(42, info);
  return zvCtlCbGoOn;
}

// Sizes compare equal when both are missing (0 or the no-value mark).
bool SameSize(ASInt32 a, ASInt32 b) {
  const bool noA = a <= 0 || a == kFlexNoLoadedValue;
  const bool noB = b <= 0 || b == kFlexNoLoadedValue;
  // For 0 against kFlexNoLoadedValue both flags are true, so the sizes are the same. For 0 against
  // 300 only one is true, so they differ. For 300 against 320 neither is, and the plain comparison
  // finds them different.
  return noA || noB ? noA == noB : a == b;
}

// The window's size in its position cabinet: the record's kept size, or
// none (the window is then sized by its content).
void SetPosCabSize(SFlexibuttonInfo* info) {
  SZvCab* cab = info->posCab.get();
  // The old entries go first, so that a size left by an earlier window cannot survive when the
  // record has none.
  ZvCabRemove(cab, ".Width");
  ZvCabRemove(cab, ".Height");
  // A size counts only as a pair: width 300 with height 0 writes neither entry.
  if (info->width > 0 && info->height > 0) {
    ZvCabPutInt(cab, ".Width", info->width);
    ZvCabPutInt(cab, ".Height", info->height);
  }
}

// Runs while the window is about to close: it saves changed geometry, clears the record's link to
// the window and, for a panel window, may free the record. The order matters, because the saving
// and the broadcast still need the record, and nothing may use info once DestroyFlexibuttonInfo
// has run.
int PreTerminate(SMacDialogInfo* window, int, int, void* userData) {
  SFlexibuttonInfo* info = InfoOf(userData);
  // A panel deleted meanwhile is not written back.
  if (info->savePosOnClose && info->panelName && DoesSavedPanelExistWithName(info->panelName->c_str())) {
    // The record's size is the one the user gave the window (kept by each
    // resize) or the one read; the window's size as its buttons made it is
    // not a size to keep, else the panel could no longer grow with them.
    const ASInt32 keptWidth = info->width, keptHeight = info->height;
    // This overwrites all four geometry fields; only the position is wanted, so the kept size is
    // put back right after it.
    StoreDialogPositionSizeToFlexInfo(window, info, true);
    info->width = keptWidth;
    info->height = keptHeight;
    // A window closed with its geometry unchanged causes no write. The sizes go through SameSize
    // because a missing size has two forms, while positions are compared exactly.
    if (!SameSize(info->width, info->loadedWidth) || !SameSize(info->height, info->loadedHeight) ||
        info->posX != info->loadedPosX || info->posY != info->loadedPosY) {
      // Only the geometry goes into the saved panel: a later edit, shown in
      // another window, may have changed its elements meanwhile.
      FlexibuttonInfoPtr saved(NewFlexibuttonInfoFromSavedPanel(info->panelName->c_str()));
      saved->posX = info->posX;
      saved->posY = info->posY;
      saved->width = info->width;
      saved->height = info->height;
      // The lines are made from the freshly read copy, so the stored elements are written back as
      // they now stand, with only the new geometry added.
      const std::string lines = FlexElemGenerateQuadLinesFromInfo(saved.get(), false);
      SavePanelGivenQuadLines(info->panelName->c_str(), lines.c_str());
    }
  }
  if (info->displayMode == kFlexDisplayEditorPreview) ZvCtlBroadcastUserAction(41, info);
  // A record that already points at another window keeps that pointer.
  if (info->window == window) info->window = nullptr;
  // RequestCloseRecord queues its requests by window pointer. Dropping them here keeps a later
  // idle request from acting on a window that no longer exists.
  CancelPanelCloseRequestsForWindow(window);
  // A panel window's record goes with it, unless the record itself is
  // closing the window to show it again.
  if (info->displayMode == kFlexDisplayPanelWindow && !info->closing) DestroyFlexibuttonInfo(info);
  return zvCtlCbGoOn;
}

int UserDidResize(SMacDialogInfo* window, int, int, void* userData) {
  // Only width and height are taken over, which makes them the size PreTerminate keeps. The
  // position is read once, at closing.
  StoreDialogPositionSizeToFlexInfo(window, InfoOf(userData), false);
  return zvCtlCbGoOn;
}

// Updates the command buttons by calling their enable handler directly with the refresh trigger.
// Elements without a command, and those without a control in this dialog, are skipped.
int PanelRefresh(SMacDialogInfo* window, int, int, void* userData) {
  SFlexibuttonInfo* info = InfoOf(userData);
  SZvCtlData* data = ZvCtlDataForDialog(window);
  if (!data) return zvCtlCbGoOn;
  for (SFlexibuttonElem* e = info->first; e; e = e->next) {
    const EImpositionCommand command = FlexElemGetImpositionCommand(e);
    if (command == kImpNone || !e->ctlElem) continue;
    ControlPanelGeneralButtonEnableDisable(window,
                                           ZvCtlPlatformGetElemControlId(data, static_cast<SZvCtlElem*>(e->ctlElem)),
                                           zvCtlTrigRefresh, CommandData(command));
  }
  return zvCtlCbGoOn;
}

// Serves the request queued by NotifyFlexibuttonFlexInfoChanged. The export cabinet in such a
// request is the record's own, a case OpenFlexibuttonsFromFlexInfo has to treat specially.
void OpenRecordRequest(SUIVFCtl2IdleRequestInfo* request) {
  auto* info = InfoOf(request->panelRecord);
  OpenFlexibuttonsFromFlexInfo(info, nullptr, request->exportCab,
                               static_cast<EFlexibuttonInfoDisplayMode>(request->displayMode));
}

// Asks for the window that shows a record to be closed. For the embedded record that means the
// whole control panel, which closes at once; reopenAfter is then not consulted, and the global
// flag is set instead. For a panel window the close is queued and its name remembered if wanted. A
// record that is not on screen is left alone.
void RequestCloseRecord(SFlexibuttonInfo* info, bool reopenAfter) {
  if (info == State().embedded.get()) {
    // Do not use info after this call, as the embedded record goes away with the control panel.
    CloseImpositionControlPanel();
    gFlexibuttonReopenControlPanelAfterEditing = true;
  } else if (info->window) {
    if (reopenAfter && info->panelName) AddToReopenPanelList(info->panelName->c_str());
    NewUIVFCtl2IdleRequest_CloseModelessDialog(static_cast<SMacDialogInfo*>(info->window));
  }
}

// This and the next two functions are installed as command procedures by InstallCustomPanels. They
// ignore their argument and return true whatever the request leads to.
ASBool StartNewPanel(ASInt16) {
  UserRequestCreatePanel(true);
  return true;
}

ASBool StartEditPanels(ASInt16) {
  // A null name asks for editing without naming a panel to start with.
  UserRequestEditPanel(nullptr);
  return true;
}

ASBool StartEditStandardPanel(ASInt16) {
  CustomizeStandardControlPanel();
  return true;
}

}  // namespace

// ---- building ----

SZvCtlDialog* NewDraggableEditPanelDialog(SFlexibuttonInfo* info, SMacDialogInfo** windowOut,
                                          EFlexibuttonInfoDisplayMode displayMode, const char* name) {
  // The mode has to be set before elements are built, because the builders below read it to choose
  // messages, right-click flags and the entries of the pull-down. The dialog's callbacks consult
  // it again later.
  info->displayMode = displayMode;
  // Without this mark PreTerminate skips the saving of geometry; the other display modes leave the
  // field as it was.
  if (displayMode == kFlexDisplayPanelWindow) info->savePosOnClose = 1;
  std::string title = name ? PanelTranslateInternalToDisplay(name) : DisplayName(info);
  if (!name && !info->panelName) title = GetSystemMessage("uivfctl2a.49");
  if (displayMode == kFlexDisplayEditorPreview) title += GetSystemMessage("uivfctl2a.11");
  // Panel windows and the preview can be resized; the size the user gives
  // them is kept with the panel.
  const std::uint32_t resizable = displayMode == kFlexDisplayInControlPanel ? 0 : zvCtlDialogFlag_Resizable;
  SZvCtlDialog* d =
      ZvCtlNewDialog("", zvCtlDialogFlag_DestroyDialogOnClose | zvCtlDialogFlag_DestroyDataOnClose | resizable);
  // The title is set after parsing so that a name beginning with "![" stays text.
  std::free(d->title);
  // The dialog holds its title on the C heap, so the old text is freed before the pointer is
  // replaced. It needs a copy of its own, because the local string ends with this function.
  d->title = ZvCtlCopyString(title.c_str());
  // A hidden, empty group carries the callbacks that concern the whole window and belong to no
  // visible control. They hold info as a plain pointer, so the record must outlive the window's
  // use of them.
  SZvCtlElem* carrier = ZvCtlAddNewElement(d, zvCtlLayoutGroup, zvCtlFlag_Hidden, -1, "", nullptr);
  // The callback keeps the address windowOut, so the caller's variable must stay valid as long as
  // the dialog can trigger it.
  if (windowOut) ZvCtlSetActionCallback(carrier, zvCtlTrigAny, &ZvCtlCallbackAutoActiveDialogPtr, windowOut);
  ZvCtlSetActionCallback(carrier, zvCtlTrigAboutToClose, &PreTerminate, info);
  ZvCtlSetActionCallback(carrier, zvCtlTrigAfterLoad, &PostInitialise, info);
  ZvCtlSetActionCallback(carrier, zvCtlTrigDialogResized, &UserDidResize, info);
  ZvCtlSetActionCallback(carrier, kPanelRefreshBroadcast, &PanelRefresh, info);
  ZvCtlSetActionCallback(carrier, zvCtlTrigWindowRightClick, &DialogRightClick, info);
  ZvCtlSetActionCallback(carrier, zvCtlTrigDialogMenuItem, &DialogMenuItem, info);
  CreateZvCtlElementsFromFlexInfo(d, info, true);
  if (info->width != kFlexNoLoadedValue || info->height != kFlexNoLoadedValue)
    ZvCtlDialogSuggestSize(d, std::max(0, info->width), std::max(0, info->height));
  return d;
}

SZvCtlElem* NewFlexibuttonBox(SZvCtlDialog* d, SZvCtlElem* parent, SFlexibuttonElem* elem) {
  // Ids count from 200 in each dialog, so that they stay in the 16-bit range.
  short id = kFirstGroupBoxId;
  // Takes one more than the highest group box id found: with boxes 200 and 201 in the dialog the
  // new one gets 202, and the first box gets 200. Other element types do not count.
  for (SZvCtlElem* e = d->firstCreated; e; e = e->nextCreated)
    if (e->type == zvCtlGroupBox && e->controlId >= id) id = static_cast<short>(e->controlId + 1);
  SZvCtlElem* box = ZvCtlAddNewElement(d, zvCtlGroupBox, 0, id, elem->label.c_str(), parent);
  ControlPanelGroupBoxSetFlags(d, box);
  // The preview leaves the flag off, although the callbacks below are attached in each mode.
  if (elem->panel && elem->panel->displayMode != kFlexDisplayEditorPreview) ZvCtlOrFlags2(box, zvCtlFlag2_RightClick);
  ZvCtlSetActionCallback(box, zvCtlTrigControlRightClick, &ButtonRightClick, elem);
  ZvCtlSetActionCallback(box, zvCtlTrigControlMenuItem, &ButtonMenuItem, elem);
  return box;
}

static SZvCtlElem* NewFlexibuttonMakePushButton(SZvCtlDialog* d, SZvCtlElem* parent, SFlexibuttonInfo* info,
                                                SFlexibuttonElem* elem, EImpositionCommand command, const char* label,
                                                std::uint32_t extraFlags) {
  std::uint32_t flags = kPanelButtonFlags | extraFlags;
  // Without the flag the compact button keeps its border.
  if (CurrentControlPanelStyle() == 0) flags &= ~kBorderlessLook;
  // Buttons flow three to a row, as in the control panel.
  int inRow = 0;
  // Walks the siblings already there to learn how full the current row is. A button or text with
  // the same-row flag adds one, one without it starts a row at 1, and another kind of element
  // resets the count to 0. After two buttons the count is 2 and the new one joins them; after
  // three it is 3, so the new one loses the flag and starts a row.
  for (SZvCtlElem* c = parent ? parent->firstChild : d->firstElem; c; c = c->nextSibling)
    inRow = (c->type == zvCtlPushButton || c->type == zvCtlStaticText) && (c->flags & zvCtlFlag_SameRow) ? inRow + 1
            : (c->type == zvCtlPushButton || c->type == zvCtlStaticText)                                 ? 1
                                                                                                         : 0;
  if (inRow == 0 || inRow >= kButtonsInRow) flags &= ~zvCtlFlag_SameRow;
  SZvCtlElem* button = ZvCtlAddNewElement(d, zvCtlPushButton, flags, -1, label, parent);
  ZvCtlSetActionCallback(button, zvCtlTrigClick, &ButtonClick, elem);
  if (info->displayMode != kFlexDisplayEditorPreview) ZvCtlOrFlags2(button, zvCtlFlag2_RightClick);
  // Buttons with a command have their enabled state tested on refresh. The others get a tooltip
  // made from their action, if there is one.
  if (command != kImpNone) {
    ZvCtlSetActionCallback(button, zvCtlTrigRefresh, &ControlPanelGeneralButtonEnableDisable, CommandData(command));
  } else {
    const std::string tip = FlexElemMakeTooltip(elem);
    if (!tip.empty()) ZvCtlElemSetInitialToolTip(tip.c_str(), button);
  }
  ZvCtlSetActionCallback(button, zvCtlTrigControlRightClick, &ButtonRightClick, elem);
  ZvCtlSetActionCallback(button, zvCtlTrigControlMenuItem, &ButtonMenuItem, elem);
  return button;
}

SZvCtlElem* NewFlexibuttonButton(SZvCtlDialog* d, SZvCtlElem* parent, SFlexibuttonInfo* info, SFlexibuttonElem* elem) {
  const EImpositionCommand command = FlexElemGetImpositionCommand(elem);
  // This command produces two controls in a row group of their own: the button, and beside it the
  // pull-down that lists the panels.
  if (command == kImpEmbedSelectPanel) {
    SZvCtlElem* row = ZvCtlAddNewElement(d, zvCtlLayoutGroup, 0, -1, "", parent);
    // A lone button, with the pull-down beside it in its row.
    SZvCtlElem* button = NewFlexibuttonMakePushButton(d, row, info, elem, command, elem->label.c_str(), 0);
    // The row was still empty when the button was made, so the count in
    // NewFlexibuttonMakePushButton was 0 and it dropped the same-row flag. It is set again here.
    button->flags |= zvCtlFlag_LoneButton | zvCtlFlag_SameRow;
    // The standard panel is offered only inside the control panel; a panel window leaves
    // PulldownSelChange before the branch that would handle that entry.
    SZvCtlElem* pulldown = SelectPanelPulldownElem(d, row, info->displayMode == kFlexDisplayInControlPanel);
    ZvCtlSetActionCallback(pulldown, zvCtlTrigAfterLoad, &PulldownInitialise, elem);
    ZvCtlSetActionCallback(pulldown, zvCtlTrigSelChanged, &PulldownSelChange, elem);
    // The caller stores the result as the element's ctlElem, so later refreshes address the
    // pull-down and not the button.
    return pulldown;
  }
  // A leading exclamation mark makes the element plain text. The label is passed on with its mark,
  // and no callbacks are attached.
  if (!elem->label.empty() && elem->label[0] == '!')
    return ZvCtlAddNewElement(d, zvCtlStaticText, 0, -1, elem->label.c_str(), parent);
  return NewFlexibuttonMakePushButton(d, parent, info, elem, command, elem->label.c_str(), 0);
}

// Fills the dialog in two passes. The first clears links to an earlier dialog's controls and looks
// for a stored element that already gives access to panels. The second creates boxes and buttons
// and closes each run of them. If allowed and still needed, the automatic element follows at the
// end. A record without elements gets only a message, and no automatic element.
void CreateZvCtlElementsFromFlexInfo(SZvCtlDialog* d, SFlexibuttonInfo* info, bool allowAutomatic) {
  if (!info->first) {
    ZvCtlAddNewElement(
        d, zvCtlStaticText, 0, -1,
        GetSystemMessage(info->displayMode == kFlexDisplayEditorPreview ? "uivfctl2b.36" : "uivfctl2a.12"), nullptr);
    return;
  }
  bool hasAutomaticKind = false;
  for (SFlexibuttonElem* e = info->first; e; e = e->next) {
    // After a rebuild this would still point into the closed dialog's description, and
    // PanelRefresh would follow it.
    e->ctlElem = nullptr;
    e->highlighted = 0;
    if (!e->isAutomatic && IsAutomaticCandidate(e)) hasAutomaticKind = true;
  }
  SZvCtlElem* container = nullptr;
  // At most one of the two is true. Each marks a run that still needs its closing element, inside
  // a box or at the top level.
  bool insideGroup = false, topLevelPending = false;
  // Take button A, group G, button B in the group and button C outside it. A opens a top-level
  // run; G closes that run and starts a box; B goes into the box; C closes the box's run and
  // returns to the top level; the call after the loop closes the run with C.
  for (SFlexibuttonElem* e = info->first; e; e = e->next) {
    // The automatic element is placed after the loop, behind all stored ones.
    if (e->isAutomatic) continue;
    if (e->isGroup) {
      if (insideGroup || topLevelPending) CloseRun(d, container);
      container = NewFlexibuttonBox(d, nullptr, e);
      e->ctlElem = container;
      insideGroup = true;
      topLevelPending = false;
      continue;
    }
    // Only the first element outside the group ends it. An element marked inGroup with no box open
    // is simply placed at the top level.
    if (insideGroup && !e->inGroup) {
      CloseRun(d, container);
      container = nullptr;
      insideGroup = false;
    }
    e->ctlElem = NewFlexibuttonButton(d, container, info, e);
    topLevelPending = !insideGroup;
  }
  if (insideGroup || topLevelPending) CloseRun(d, container);
  if (!allowAutomatic || hasAutomaticKind) return;
  // The automatic element stays in the record for later rebuilds; it is never written.
  SFlexibuttonElem* automatic = nullptr;
  for (SFlexibuttonElem* e = info->first; e; e = e->next)
    if (e->isAutomatic) automatic = e;
  if (!automatic) {
    // The stock text is parsed into a temporary record. Its first element has to belong to info
    // before that record is freed at the end of this block.
    FlexibuttonInfoPtr scratch(NewFlexibuttonInfo());
    FlexibuttonGenerateElemsFromFlexiQuadLines(scratch.get(), GetSystemMessage("uivfctl2b.33"), nullptr, nullptr);
    automatic = scratch->first;
    if (!automatic) return;
    AddFlexibuttonElem(info, automatic, info->last);
    // The element stands outside any group, and isAutomatic makes both passes above treat it apart
    // from the stored elements at the next rebuild.
    automatic->inGroup = 0;
    automatic->isAutomatic = 1;
  } else if (automatic != info->last) {
    // Elements added since the last build may stand behind the automatic one, so it is moved to
    // the end again.
    AddFlexibuttonElem(info, automatic, info->last);
  }
  // The last run is already closed, so this button does not share a row with those before it.
  automatic->ctlElem = NewFlexibuttonButton(d, nullptr, info, automatic);
}

std::string FlexElemMakeTooltip(const SFlexibuttonElem* elem) {
  // Only elements that run an action string can be described from it; groups and elements with
  // another procedure get no tooltip.
  if (!elem || elem->execProc != ExecStringFlexibuttonProc || elem->isGroup) return {};
  const char* action = elem->execData.c_str();
  auto verb = FlexibuttonActionGetNthElement(action, 0);
  auto e2 = FlexibuttonActionGetNthElement(action, 2);
  auto e3 = FlexibuttonActionGetNthElement(action, 3);
  std::string tip;
  if (!verb) return {};
  if (*verb == "PlaySequence")
    tip = FormatSystemMessage("uivfctl2b.10", {e3 ? e3->c_str() : "", e2 ? e2->c_str() : ""});
  else if (*verb == "OpenPanel") tip = FormatSystemMessage("uivfctl2a.96", {e2 ? e2->c_str() : ""});
  else if (*verb == "ReplacePanel") tip = FormatSystemMessage("uivfctl2a.97", {e2 ? e2->c_str() : ""});
  else if (*verb == "EditPanel") tip = GetSystemMessage("uivfctl2a.72");
  // Cutting UTF-8 at an arbitrary byte could split a character, so the 199 limit goes through
  // UTF8CutLength instead of a bare resize. Verbs not listed above arrive here with an empty tip,
  // and the button then gets none.
  tip.resize(UTF8CutLength(tip.c_str(), tip.size(), kLongestTooltip));
  return tip;
}

SZvCtlElem* SelectPanelPulldownElem(SZvCtlDialog* d, SZvCtlElem* parent, bool offerStandard) {
  SZvCab* list = ZvCabNewInner();
  std::vector<std::string> names;
  for (const std::string& name : SavedPanelNames()) names.push_back(PanelTranslateInternalToDisplay(name.c_str()));
  // The order is by bytes of the display names, so "Beta" comes before "alpha".
  std::sort(names.begin(), names.end());
  const std::string custom = CustomControlPanelLabelText();
  auto at = std::find(names.begin(), names.end(), custom);
  // Moves the custom control panel to the front and keeps the others in order: A, B, custom, D
  // becomes custom, A, B, D. The standard entry is put in after this, so it ends up before all of
  // them.
  if (at != names.end()) std::rotate(names.begin(), at, at + 1);
  if (offerStandard) names.insert(names.begin(), StandardControlPanelLabelText());
  for (const std::string& name : names) ZvCtlAddListItemToCab(list, name.c_str(), ASAtomFromString(name.c_str()));
  SZvCtlElem* pulldown = ZvCtlAddNewElement(d, zvCtlPullDown, kPulldownFlags, -1, "", parent);
  // The pull-down was created with the owns-item-list flag, so the list is not freed here.
  ZvCtlElemSetItemList(list, pulldown);
  return pulldown;
}

std::string ChosenPanelPulldownText(SMacDialogInfo* window, SZvCtlElem* pulldown) {
  SZvCtlData* data = ZvCtlDataForDialog(window);
  // Returns empty text when there is no list or no selection, which PulldownSelChange takes as no
  // choice. The pulldown itself must not be null.
  if (!data || !pulldown->itemList) return {};
  const int index = MacCocoaMenuEtcGetCurSel(window, ZvCtlPlatformGetElemControlId(data, pulldown));
  SZvCab* item = index >= 0 ? ZvCabArrayCabAtPlace(pulldown->itemList, index) : nullptr;
  const char* caption = item ? ZvCabGetString(item, "S") : nullptr;
  return caption ? caption : "";
}

static int ResetClick(SMacDialogInfo*, int, int, void*) {
  ResetControlPanel(1);
  return zvCtlCbGoOn;
}

// Looks the record up at the moment of the click instead of holding a pointer, because
// State().embedded can be replaced or dropped in the meantime.
static int EmbeddedRightClick(SMacDialogInfo* window, int, int, void*) {
  FlexibuttonShowRightClickMenu(window, -1, nullptr, EmbeddedFlexibuttonInfo());
  return zvCtlCbStop;
}

static int EmbeddedMenuItem(SMacDialogInfo* window, int, int, void*) {
  FlexibuttonMenuItemClickedOnDialog(window, EmbeddedFlexibuttonInfo());
  return zvCtlCbStop;
}

void EmbedFlexibuttonsForNamedPanel(SZvCtlDialog* d, SZvCtlElem* parent, const char* name, SZvCtlElem* rightClickElem) {
  FlexibuttonInfoPtr info(NewFlexibuttonInfoFromSavedPanel(name));
  // If the panel cannot be read, the control panel shows a message and a reset button instead, and
  // the embedded record stays what it was.
  if (!info) {
    ZvCtlAddNewElement(d, zvCtlStaticText, 0, -1,
                       FormatSystemMessage("uivfctl2b.44", {PanelTranslateInternalToDisplay(name)}).c_str(), parent);
    SZvCtlElem* reset = ZvCtlAddNewElement(d, zvCtlPushButton, 0, -1, GetSystemMessage("uivfctl2b.20"), parent);
    ZvCtlSetActionCallback(reset, zvCtlTrigClick, &ResetClick, nullptr);
    return;
  }
  // Must precede the building of elements, which offers the standard panel in the pull-down only
  // in this mode.
  info->displayMode = kFlexDisplayInControlPanel;
  // The new controls keep plain pointers to this record's elements, so the record must live as
  // long as they do; State() takes it over at the end.
  CreateZvCtlElementsFromFlexInfo(d, info.get(), true);
  if (rightClickElem) {
    ZvCtlSetActionCallback(rightClickElem, zvCtlTrigWindowRightClick, &EmbeddedRightClick, nullptr);
    ZvCtlSetActionCallback(rightClickElem, zvCtlTrigDialogMenuItem, &EmbeddedMenuItem, nullptr);
  }
  // The control panel shows one custom panel at a time.
  State().embedded = std::move(info);
}

SFlexibuttonInfo* EmbeddedFlexibuttonInfo() { return State().embedded.get(); }

// Frees the record, so its controls must no longer be in use: their callbacks still point at its
// elements.
void ForgetEmbeddedFlexibuttonInfo() { State().embedded.reset(); }

// ---- running ----

void ExecStringFlexibuttonProc(const char* execData, SFlexibuttonElem* elem, ASAtom, void*) {
  // The address of this function also serves as a mark: IsAutomaticCandidate and
  // FlexElemMakeTooltip read execData as an action string only for elements whose execProc is this
  // one.
  FlexibuttonRunActionString(execData, elem);
}

// Element 0 of the string names the verb, and an empty or unknown one does nothing. elem may be
// null: the action then runs without a panel to replace, edit or remove a button from.
void FlexibuttonRunActionString(const char* action, SFlexibuttonElem* elem) {
  auto verb = FlexibuttonActionGetNthElement(action, 0);
  if (!verb) return;
  auto e2 = FlexibuttonActionGetNthElement(action, 2);
  if (*verb == "Command") {
    const EImpositionCommand command = ImpCommandNameToEnum(e2 ? e2->c_str() : nullptr);
    // The command is tested again at the click, since the button's look may be older than the
    // current state.
    if (command != kImpNone && MenuItemEnabledForCommand(command))
      ExecuteImpositionCommand(command, "Velm:DirectUI", static_cast<ASInt16>(AVSysGetModifiers() & 1));
  } else if (*verb == "PlaySequence") {
    // The button names its category by the key it is stored under (element
    // 1), with its name; a button stored before keys were, by the name alone.
    auto e1 = FlexibuttonActionGetNthElement(action, 1);
    auto e3 = FlexibuttonActionGetNthElement(action, 3);
    const std::string category = e2 ? *e2 : "", sequence = e3 ? *e3 : "";
    // An absent or empty key becomes the null atom, which leaves the lookup with the two names.
    const ASAtom stored = e1 && !e1->empty() ? ASAtomFromString(e1->c_str()) : ASAtomNull;
    ASAtom key = ASAtomNull;
    const EVFSequenceRef found = VFMemoryFindSequenceRef(stored, category.c_str(), sequence.c_str(), &key);
    // Several matches end in a message and a return, so the question about removing the button is
    // not asked for a sequence that does exist.
    if (found == kVFSequenceRefAmbiguous) {
      ErrMessageUTF8(FormatSystemMessage("uivfctl2b.seqambiguous", {sequence.c_str(), category.c_str()}).c_str());
      return;
    }
    ZvCabPtr list;
    if (found == kVFSequenceRefFound)
      list.reset(VFWithCategoryListKey(key, [&](ASAtom k) { return VFMemoryGetItemCopy(k, sequence.c_str()); }));
    // The list is also null if the sequence was found but no copy of it came back; that case goes
    // on to the question like a missing sequence.
    if (list) {
      VFMemoryPlaybackItemFromCmdList(list.get(), nullptr, GetSystemMessage("uivfctl2b.66"));
      return;
    }
    const std::string question = FormatSystemMessage("uivfctl2b.25", {sequence.c_str(), category.c_str()});
    // Without an element there is no button to remove, so nothing is asked.
    if (elem && ConfirmMessageUTF8(question.c_str(), 2) == 1) {
      // The panel is fetched beforehand because C++ does not fix the order in which call arguments
      // are evaluated; reading elem->panel inside the call could come after the element is
      // deleted.
      SFlexibuttonInfo* panel = elem->panel;
      PanelLiveEditFinish(panel, PanelLiveEditManageDeleteElem(elem, false));
    }
  } else if (*verb == "OpenPanel") {
    if (e2) OpenNamedFlexibuttonPanel(e2->c_str(), kFlexDisplayPanelWindow, nullptr, true);
  } else if (*verb == "ReplacePanel") {
    // If the button's panel has no window, the null passed on makes this act like OpenPanel.
    SMacDialogInfo* window = elem && elem->panel ? static_cast<SMacDialogInfo*>(elem->panel->window) : nullptr;
    if (e2) OpenNamedFlexibuttonPanel(e2->c_str(), kFlexDisplayPanelWindow, window, true);
  } else if (*verb == "EditPanel" || *verb == "ChoosePanel") {
    const SFlexibuttonInfo* info = elem ? elem->panel : nullptr;
    UserRequestEditPanel(info && info->panelName ? info->panelName->c_str() : nullptr);
  }
}

// ---- opening and closing ----

bool OpenNamedFlexibuttonPanel(const char* name, EFlexibuttonInfoDisplayMode displayMode, SMacDialogInfo* replaceWindow,
                               bool refreshControlPanel) {
  if (!name) return false;
  SetupControlPanelCallbacks();
  // The custom control panel is not opened as a window of its own, under either of its names. The
  // control panel is switched to it and opened again, so false here means that no panel window was
  // made, not that something failed.
  if (std::strcmp(name, kCustomControlPanelInternalName) == 0 ||
      std::strcmp(name, CustomControlPanelLabelText()) == 0) {
    SetUseCustomControlPanel(true);
    CommitFlexibuttonsExportCab();
    CloseAllTabbedVFDialogs();
    NewUIVFCtl2IdleRequest_OpenControlPanel();
    return false;
  }
  // The record is held by a plain pointer; for a panel window PreTerminate frees it at closing.
  SFlexibuttonInfo* info = NewFlexibuttonInfoFromSavedPanel(name);
  if (!info) {
    ErrMessageUTF8(FormatSystemMessage("uivfctl2b.62", {PanelTranslateInternalToDisplay(name)}).c_str());
    return false;
  }
  SZvCtlDialog* d = NewDraggableEditPanelDialog(info, nullptr, displayMode, nullptr);
  // Position and size must be in the cabinet before the window is created below.
  FlexibuttonSetPosCabForDisplay(info);
  info->exportCab.reset(ZvCabNewInner());
  SZvCtlData* data = ZvCtlCreateData(d);
  ZvCtlDataSetExportCab(data, info->exportCab.get(), info->posCab.get());
  info->window = ZvCtlPlatformTestModeless(data, nullptr);
  // The old window goes only after the new one has been made. A panel that could not be read has
  // already returned above, so the old window then stays.
  if (replaceWindow) {
    if (SZvCtlData* old = ZvCtlDataForDialog(replaceWindow)) ZvCtlCommitTerminateDialog(replaceWindow, old, 2);
  }
  if (refreshControlPanel) ControlPanelEnableDisableButtons();
  return true;
}

bool OpenFlexibuttonsFromFlexInfo(SFlexibuttonInfo* info, SMacDialogInfo** windowOut, SZvCab* exportCab,
                                  EFlexibuttonInfoDisplayMode displayMode) {
  // The export cabinet may be the record's own: keep it across the close.
  ZvCabPtr keep;
  if (exportCab && exportCab == info->exportCab.get()) keep = std::move(info->exportCab);
  // Ends the window but not the record, which is used again for the new dialog.
  FlexibuttonInfoCloseEditOrPreviewPanel(info, true);
  if (keep) info->exportCab = std::move(keep);
  SZvCtlDialog* d = NewDraggableEditPanelDialog(info, windowOut, displayMode, nullptr);
  // The closed window left its size in the position cabinet; the rebuilt one
  // takes the kept size, or fits its (perhaps changed) content.
  SetPosCabSize(info);
  // A cabinet passed in becomes the record's property, and null gives a new empty one. If the
  // record already holds this very cabinet the reset is skipped, as it would free the cabinet
  // still in use.
  if (!info->exportCab || info->exportCab.get() != exportCab)
    info->exportCab.reset(exportCab ? exportCab : ZvCabNewInner());
  SZvCtlData* data = ZvCtlCreateData(d);
  ZvCtlDataSetExportCab(data, info->exportCab.get(), info->posCab.get());
  info->window = ZvCtlPlatformTestModeless(data, nullptr);
  return true;
}

void FlexibuttonInfoCloseEditOrPreviewPanel(SFlexibuttonInfo* info, bool keepExportCab) {
  if (auto* window = static_cast<SMacDialogInfo*>(info->window)) {
    // Tells PreTerminate that the record will be used again. Without it, closing a panel window
    // would free info, and the lines below would write to freed memory.
    info->closing = 1;
    if (SZvCtlData* data = ZvCtlDataForDialog(window)) ZvCtlTerminateDialog(window, data, 0);
    info->closing = 0;
    info->window = nullptr;
  }
  if (!keepExportCab) info->exportCab.reset();
}

void NotifyFlexibuttonFlexInfoChanged(SFlexibuttonInfo* info) {
  ZvCtlBroadcastUserAction(40, info);
  // The rebuild is queued because the change may come from one of this window's own buttons. A
  // record without a window, such as the embedded one, gets only the broadcast.
  if (info->window) NewUIVFCtl2IdleRequest_OpenPanelRecord(info, info->exportCab.get(), info->displayMode);
}

namespace {

// Closing the control panel frees its record: the records are collected
// first, and each is looked up again before it is asked.
bool RequestCloseRecords(const char* name, bool reopenAfter) {
  std::vector<SFlexibuttonInfo*> records;
  // A null name selects each record in the chain.
  for (SFlexibuttonInfo* info = gFlexibuttonInfoChain; info; info = info->next)
    if (!name || (info->panelName && *info->panelName == name)) records.push_back(info);
  bool queued = false;
  for (SFlexibuttonInfo* record : records) {
    bool live = false;
    // Compares addresses only, so a record freed by an earlier round is never dereferenced.
    for (SFlexibuttonInfo* info = gFlexibuttonInfoChain; info && !live; info = info->next) live = info == record;
    if (!live) continue;
    // Must be worked out before the request, which can free the record.
    queued = queued || record->window || record == State().embedded.get();
    RequestCloseRecord(record, reopenAfter);
  }
  return queued;
}

}  // namespace

bool RequestCloseFlexibuttonDialogsForPanelName(const char* name, bool reopenAfter) {
  // The test for null is needed, because RequestCloseRecords would take a null name to mean all
  // panels.
  return name && RequestCloseRecords(name, reopenAfter);
}

bool RequestCloseAllFlexibuttonDialogs(bool reopenAfter) { return RequestCloseRecords(nullptr, reopenAfter); }

bool ReopenPanelListContainsName(const char* name) {
  const auto& list = State().reopen;
  return name && std::find(list.begin(), list.end(), name) != list.end();
}

void AddToReopenPanelList(const char* name) {
  if (name && !ReopenPanelListContainsName(name)) State().reopen.emplace_back(name);
}

std::vector<std::string>& FlexibuttonReopenList() { return State().reopen; }

// ---- geometry ----

void FlexibuttonSetPosCabForDisplay(SFlexibuttonInfo* info) {
  SZvCab* cab = info->posCab.get();
  // The position is treated as a pair, with posX deciding for both. Without one, no position is
  // written to the cabinet.
  if (info->posX != kFlexNoLoadedValue) {
    ZvCabPutInt(cab, "PosX", info->posX);
    ZvCabPutInt(cab, "PosY", info->posY);
  }
  // A panel without a size of its own is sized by its content.
  SetPosCabSize(info);
}

// Reads the window's geometry into the record. If the dialog has no data the record stays
// unchanged; if there is data but no source for the geometry, the values read become
// kFlexNoLoadedValue rather than keeping their old numbers.
void StoreDialogPositionSizeToFlexInfo(SMacDialogInfo* window, SFlexibuttonInfo* info, bool withPosition) {
  SZvCtlData* data = ZvCtlDataForDialog(window);
  if (!data) return;
  ZvCabPtr scratch(ZvCabNewInner());
  // A live window is asked directly, and the result goes to a temporary cabinet, so that reading
  // does not alter the record's own position cabinet.
  if (data->platformWindow) {
    ZvCtlStorePosToAltCab(window, data, scratch.get());
  } else if (data->positionCab) {
    // Closing: the framework kept the window's last place in its position cabinet.
    ZvCabCopy(data->positionCab, scratch.get());
  }
  if (withPosition) {
    info->posX = ZvCabGetInt(scratch.get(), "PosX", kFlexNoLoadedValue);
    info->posY = ZvCabGetInt(scratch.get(), "PosY", kFlexNoLoadedValue);
  }
  info->width = ZvCabGetInt(scratch.get(), ".Width", kFlexNoLoadedValue);
  info->height = ZvCabGetInt(scratch.get(), ".Height", kFlexNoLoadedValue);
}

// ---- entries ----

void GenericPanelExecuteMenuItem(void* name) {
  // The item's user data is the name itself, so that string must stay valid as long as the item
  // can be chosen.
  OpenNamedFlexibuttonPanel(static_cast<const char*>(name), kFlexDisplayPanelWindow, nullptr, true);
}

// Both of the two lowest bits must be set: 1 or 2 alone gives false, while 3 gives true, and so
// does 7, since other bits are masked out.
bool FlexibuttonEditorModifiersHeld() { return (AVSysGetModifiers() & 3) == 3; }

void SetFlexibuttonEditorProc(FlexibuttonEditorProc proc) { State().editor = proc; }
FlexibuttonEditorProc GetFlexibuttonEditorProc() { return State().editor; }

void UserRequestEditPanel(const char* name) {
  // The editor opens only if both modifiers are held and a procedure has been set; in all other
  // cases the user sees the message below. The name may be null and is passed on as it is.
  if (FlexibuttonEditorModifiersHeld() && State().editor) {
    State().editor(nullptr, name, nullptr);
    return;
  }
  NoteMessageUTF8(GetSystemMessage("uivfctl2b.43"));
}

// Connects this code to idle requests and commands. Each table is read, changed in the fields set
// here and written back whole, so entries installed by others are kept. Until this has run, queued
// rebuilds do not reach OpenRecordRequest.
void InstallCustomPanels() {
  SPanelRequestHandlers handlers = GetPanelRequestHandlers();
  handlers.openPanelRecord = &OpenRecordRequest;
  SetPanelRequestHandlers(handlers);
  SImpCommandProcs procs = GetImpCommandProcs();
  procs.newPanel = &StartNewPanel;
  procs.editPanels = &StartEditPanels;
  procs.customizeStandardPanel = &StartEditStandardPanel;
  SetImpCommandProcs(procs);
}
