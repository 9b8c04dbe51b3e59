// Custom panels: right-click menus and live edits; see CustomPanelEdit.h.
#include "shell/CustomPanelEdit.h"

#include <cstring>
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
#include "dialogs/ZvCtlHost.h"
#include "dialogs/ZvCtlPlatform.h"
#include "dialogs/ZvCtlStockInputs.h"
#include "dialogs/ZvCtlStockPrompts.h"
#include "dialogs/cocoa/ZvMenu.h"
#include "shell/ControlPanel.h"
#include "shell/CustomPanelSettings.h"
#include "shell/CustomPanelStore.h"
#include "shell/CustomPanelWindows.h"
#include "shell/GeneralPrefs.h"
#include "shell/PanelRequests.h"

namespace {

constexpr std::size_t kLabelBytes = 50;   // prompts take at most 49 bytes
constexpr std::size_t kNameBytes = 1000;  // panel names copied before a window ends
// As large as the answer buffer in PromptForNewGroupName, so copying a title out of it loses
// nothing.
constexpr std::size_t kGroupTitleBytes = 100;

// Adds one entry with the caption of a message key. The tag identifies the choice: it comes back
// as MenuId and is what the switches below compare.
void AddItem(void* menu, int tag, const char* key, bool enabled = true) {
  MenuAddItem(menu, enabled ? 0u : static_cast<unsigned>(kZvMenuItemDisabled), tag, GetSystemMessage(key));
}

void AddSeparator(void* menu) { MenuAddItem(menu, kZvMenuItemSeparator, 0, ""); }

// The host's busy cursor while a live edit saves and rebuilds.
struct SBusyCursor {
  // The cursor is set back in the destructor, so every way out of the edit restores it. Copying is
  // ruled out because a copy's destructor would switch the cursor back too early.
  SBusyCursor() { ZvCtlGetHost().SetBusyCursor(true); }
  ~SBusyCursor() { ZvCtlGetHost().SetBusyCursor(false); }
  SBusyCursor(const SBusyCursor&) = delete;
  SBusyCursor& operator=(const SBusyCursor&) = delete;
};

// The panel's window is ended outside the callback that runs now: the
// framework is still walking the window's elements when the callback
// returns, so the window closes at the next idle moment and the record with it.
void EndRecordWindow(SFlexibuttonInfo* info) {
  // A record without a window, such as one shown within the control panel, needs nothing here.
  if (auto* window = static_cast<SMacDialogInfo*>(info->window)) NewUIVFCtl2IdleRequest_CloseModelessDialog(window);
}

// The element after which a new group or member goes: behind the element and
// the members that follow it.
SFlexibuttonElem* BehindGroupOf(SFlexibuttonElem* elem) {
  // For a header G with members a and b, followed by a header H, the walk ends at b whether it
  // starts at G, a or b. A null element stays null, so the caller then adds without a place.
  SFlexibuttonElem* after = elem;
  while (after && after->next && !after->next->isGroup && after->next->inGroup) after = after->next;
  return after;
}

// The number of the chosen menu entry, read from the window's run cabinet; 0 when the window has
// no data, no run cabinet or no such entry.
int MenuIdOf(SMacDialogInfo* window) {
  SZvCtlData* data = ZvCtlDataForDialog(window);
  return data && data->runCab ? ZvCabGetInt(data->runCab, "MenuId", 0) : 0;
}

// The name prompt's OK: refuses an empty name, the current one and the name
// of a saved panel, keeping the prompt open for another.
int PanelNameOkClick(SMacDialogInfo* window, int, int, void* current) {
  ZvCabPtr values(ZvCabNewInner());
  ZvCtlAdvanceExport(window, values.get(), 0);
  std::string name = ZvCabGetString(values.get(), "S") ? ZvCabGetString(values.get(), "S") : "";
  FlexibuttonBlankOutLineBreaks(name.data());
  // The first problem found is the one reported. The current name has to be tested before the
  // saved panels: it is normally a saved name itself and would otherwise get the message for a
  // name already taken. The caption of the custom control panel is refused as well.
  const char* problem = nullptr;
  if (name.empty()) problem = "common.err.blank";
  else if (current && name == static_cast<const char*>(current)) problem = "uivfctl2b.54";
  else if (DoesSavedPanelExistWithName(name.c_str()) || name == CustomControlPanelLabelText()) problem = "uivfctl2a.13";
  if (!problem) return zvCtlCbVerifyStoreEnd;
  // An empty name is said beside the field, which takes the focus.
  if (!name.empty() || !ZvCtlRefuseKey(window, ZvCtlDataForDialog(window), "S", GetSystemMessage(problem)))
    ErrMessageUTF8(GetSystemMessage(problem));
  return zvCtlCbStop;
}

// Asks for a usable new panel name; empty after Cancel.
std::string AskNewPanelName(const char* promptKey, const char* initial, const char* current) {
  // The current name travels as the callback's user data, which is why the const is cast away;
  // PanelNameOkClick only reads it. It may be null, and then that comparison is skipped.
  char buffer[kPanelNameMaxBytes + 1] = "";
  if (!ZvCtlStock_RunStringPrompt(buffer, sizeof buffer, initial, GetSystemMessage(promptKey),
                                  GetSystemMessage("uivfctl2a.28"), &PanelNameOkClick, const_cast<char*>(current)))
    return {};
  // The callback cleaned only its own copy of the name, so the answer is cleaned here once more to
  // be the same text that was checked.
  FlexibuttonBlankOutLineBreaks(buffer);
  return buffer;
}

// After a rename or duplicate the record carries the new name and the
// window shows that panel. The control panel's record stays the custom
// control panel's: renamed, its next live edit would be saved into the copy.
void ShowRenamedPanel(SFlexibuttonInfo* info, const std::string& name) {
  // Tells the open dialogs that the saved panels have changed; DoDeletePanel sends the same action
  // after a deletion.
  ZvCtlBroadcastUserAction(39, nullptr);
  if (info->displayMode != kFlexDisplayInControlPanel) FlexibuttonInfoSetPanelName(info, name.c_str());
  EndRecordWindow(info);
  OpenNamedFlexibuttonPanel(name.c_str(), kFlexDisplayPanelWindow, nullptr, true);
}

// Builds and shows the menu of the standard panel. With custom panels switched off there is a
// single entry with the usual customise caption, but its tag only leads to a message.
int StandardControlPanelRightClickedOnDialog(SMacDialogInfo* window, int, int, void*) {
  void* menu = MenuCreateParent();
  if (gNoCustomPanels) {
    AddItem(menu, kFlexMenuCustomPanelsOff, "uivfctl2a.52");
  } else {
    AddItem(menu, kFlexMenuCustomiseStandard, "uivfctl2a.52");
    AddItem(menu, kFlexMenuNewPanel, "uivfctl2a.93");
    AddItem(menu, kFlexMenuResetControlPanel, "impmenu.menu.reset.panels");
  }
  SZvCtlData* data = ZvCtlDataForDialog(window);
  // The place of the click comes from the run cabinet; without one the menu is shown at 0, 0.
  const int x = data && data->runCab ? ZvCabGetInt(data->runCab, "RClickX", 0) : 0;
  const int y = data && data->runCab ? ZvCabGetInt(data->runCab, "RClickY", 0) : 0;
  // The choice is not taken from this call. It arrives through the dialog's menu item trigger, at
  // StandardControlPanelMenuItem, which StandardControlAddRightClickSupport registers along with
  // this callback.
  ZvCtlPlatformShowPopupMenu(window, nullptr, menu, x, y);
  DestroyMenuParent(menu);
  return zvCtlCbStop;
}

// The standard panel has no record, so null is passed and only the commands that work without one
// can take effect.
int StandardControlPanelMenuItem(SMacDialogInfo* window, int, int, void*) {
  FlexibuttonMenuItemClickedOnDialog(window, nullptr);
  return zvCtlCbStop;
}

// The command buttons of the standard panel, for the add-command dialog.
SZvCab* StandardCommandItemList() {
  // The table ends at the entry whose code is null. Of the rest only the CB entries with a first
  // argument are taken; that argument, the command's name, becomes the key and the label becomes
  // the caption.
  SZvCab* list = ZvCabNewInner();
  for (const SFlexiQuad* q = FlexibuttonStandardControlPanelQuads(); q->code; ++q)
    if (std::strcmp(q->code, "CB") == 0 && q->arg1) ZvCtlAddListItemToCab(list, q->label, ASAtomFromString(q->arg1));
  return list;
}

// The add-command dialog; the chosen command's name and label, or false.
bool RunAddStandardButtonDialog(std::string* command, std::string* label) {
  static ZvCabPtr positions(ZvCabNewInner());
  ZvCtlDialogPtr dialog(ZvCtlNewDialog(GetSystemMessage("uivfctl2a.35"), 0));
  SZvCtlDialog* d = dialog.get();
  ZvCtlAddNewElement(d, zvCtlStaticText, 0, -1, GetSystemMessage("uivfctl2b.69"), nullptr);
  SZvCtlElem* pulldown = ZvCtlAddNewElement(d, zvCtlPullDown, zvCtlFlag_OwnsItemList, -1, "", nullptr);
  SZvCab* list = StandardCommandItemList();
  // The pull-down owns the list from here on. The pointer is used again for the caption below,
  // which works because the dialog lives until the function returns.
  ZvCtlElemSetItemList(list, pulldown);
  ZvCtlForceElementSize(220, 0, pulldown);
  ZvCtlSetExportKeyListAtom(".E1", pulldown);
  ZvCtlStock_OkButton(d);
  ZvCtlStock_CancelButton(d);
  ZvCabPtr values(ZvCabNewInner());
  // The dialog opens on the first command, not on an empty choice.
  if (SZvCab* first = ZvCabArrayCabAtPlace(list, 0))
    ZvCabPutAtom(values.get(), ".E1", ZvCabGetAtom(first, "E", ASAtomNull));
  ZvCtlDataPtr data(ZvCtlCreateData(d));
  ZvCtlDataSetExportCab(data.get(), values.get(), positions.get());
  if (ZvCtlPlatformTestModal(data.get(), nullptr) != 1) return false;
  // The pull-down exports only the key, so the caption is looked up in the list again. Without a
  // choice or a caption the result is false and neither output is written.
  const ASAtom key = ZvCabGetAtom(values.get(), ".E1", ASAtomNull);
  const char* caption = key != ASAtomNull ? ZvCtlSearchItemListForKeyGetString(list, key) : nullptr;
  if (!caption) return false;
  *command = ASAtomGetString(key);
  *label = caption;
  return true;
}

}  // namespace

// ---- menus ----

void FlexibuttonShowRightClickMenu(SMacDialogInfo* window, int controlId, SFlexibuttonElem* elem,
                                   SFlexibuttonInfo* info) {
  // Shows the menu for an element, or for the panel alone when elem is null. The first block
  // belongs to the element; the adding commands and the submenu follow in both cases. The choice
  // comes back later through the menu item functions below.
  SZvCtlData* data = ZvCtlDataForDialog(window);
  if (!info || !data) return;
  void* menu = MenuCreateParent();
  if (elem) {
    // An automatic element offers no editing of its own: one disabled entry takes the place of
    // delete, move and label.
    if (elem->isAutomatic) {
      AddItem(menu, kFlexMenuAutomatic, "uivfctl2a.21", false);
    } else {
      AddItem(menu, kFlexMenuDelete, elem->isGroup ? "uivfctl2a.60" : "uivfctl2a.59");
      // The first element has nothing before it, so moving it up is disabled.
      AddItem(menu, kFlexMenuMoveUp, "uivfctl2a.87", elem->prev != nullptr);
      AddItem(menu, kFlexMenuMoveDown, "uivfctl2a.86");
      AddItem(menu, kFlexMenuLabel, "uivfctl2a.29");
    }
    AddSeparator(menu);
  }
  AddItem(menu, kFlexMenuAddSequence, "uivfctl2a.14");
  AddItem(menu, kFlexMenuAddCategory, "uivfctl2a.15");
  AddItem(menu, kFlexMenuAddCommand, "uivfctl2a.18");
  AddItem(menu, kFlexMenuAddGroup, "uivfctl2a.17");
  AddSeparator(menu);
  void* panelMenu = MenuCreateParent();
  AddItem(panelMenu, kFlexMenuDuplicatePanel, "uivfctl2a.70");
  AddItem(panelMenu, kFlexMenuRenamePanel, "uivfctl2b.17");
  AddItem(panelMenu, kFlexMenuDeletePanel, "uivfctl2a.61");
  AddItem(panelMenu, kFlexMenuNewPanel, "uivfctl2a.93");
  AddSeparator(panelMenu);
  AddItem(panelMenu, kFlexMenuAddPanelButton, "uivfctl2a.16");
  AddSeparator(panelMenu);
  AddItem(panelMenu, kFlexMenuResetControlPanel, "impmenu.menu.reset.panels");
  // The submenu is attached before the menu is shown, and afterwards only the parent is destroyed
  // here.
  MenuAddSubItem(menu, panelMenu, GetSystemMessage("uivfctl2b.66"));
  const int x = data->runCab ? ZvCabGetInt(data->runCab, "RClickX", 0) : 0;
  const int y = data->runCab ? ZvCabGetInt(data->runCab, "RClickY", 0) : 0;
  // The menu is tied to a control only when there is an element and a positive control number;
  // otherwise the anchor is null, as for the standard panel's menu.
  SZvCtlElem* anchor = elem && controlId > 0 ? ZvCtlElemFromId(data, controlId) : nullptr;
  ZvCtlPlatformShowPopupMenu(window, anchor, menu, x, y);
  DestroyMenuParent(menu);
}

void FlexibuttonMenuItemClicked(SMacDialogInfo* window, SFlexibuttonElem* elem) {
  FlexibuttonElemMenuItem(window, elem, MenuIdOf(window));
}

// There is no element to place things by, so new groups and buttons are added with a null
// position.
void FlexibuttonMenuItemClickedOnDialog(SMacDialogInfo* window, SFlexibuttonInfo* info) {
  FlexibuttonGlobalMenuItems(window, info, nullptr, MenuIdOf(window));
}

// Handles the commands that concern the element itself and passes every other tag on with elem as
// the place for additions. Each case only reports whether something changed; saving and rebuilding
// happen once, in PanelLiveEditFinish.
void FlexibuttonElemMenuItem(SMacDialogInfo* window, SFlexibuttonElem* elem, int tag) {
  if (!elem) return;
  // Taken before the switch because a delete may leave elem unusable, while the panel is still
  // needed for the finish.
  SFlexibuttonInfo* panel = elem->panel;
  bool changed = false;
  switch (tag) {
    case kFlexMenuDelete: changed = PanelLiveEditManageDeleteElem(elem, true); break;
    case kFlexMenuMoveUp: changed = FlexElemMoveUp(elem); break;
    case kFlexMenuMoveDown: changed = FlexElemMoveDown(elem); break;
    case kFlexMenuLabel: {
      char buffer[kLabelBytes] = "";
      if (ZvCtlStock_RunStringPrompt(buffer, sizeof buffer, elem->label.c_str(), GetSystemMessage("uivfctl2a.74"),
                                     GetSystemMessage("uivfctl2a.28"), &ZvCtlStock_RunStringPrompt_Callback_NotEmpty,
                                     nullptr)) {
        FlexibuttonBlankOutLineBreaks(buffer);
        // An empty or unchanged label doesn't count as a change, so the panel is not saved and
        // rebuilt for nothing.
        if (*buffer && elem->label != buffer) {
          elem->label = buffer;
          changed = true;
        }
      }
      break;
    }
    // Returns directly, since the called function finishes its own edits; going on to the finish
    // here would only repeat the step.
    default: FlexibuttonGlobalMenuItems(window, panel, elem, tag); return;
  }
  PanelLiveEditFinish(panel, changed);
}

// Two steps: the first switch holds the commands that need no record and so also serve the
// standard panel; the second holds those that work on info. The adding commands end in
// PanelLiveEditFinish, while delete, rename and duplicate return before it because they deal with
// the stored panel and its windows themselves.
void FlexibuttonGlobalMenuItems(SMacDialogInfo*, SFlexibuttonInfo* info, SFlexibuttonElem* elem, int tag) {
  switch (tag) {
    case kFlexMenuResetControlPanel: ResetControlPanel(1); return;
    case kFlexMenuNewPanel: UserRequestCreatePanel(false); return;
    case kFlexMenuCustomiseStandard: SimpleCustomizeStandardControlPanel(); return;
    case kFlexMenuCustomPanelsOff: ErrMessageUTF8(GetSystemMessage("uivfctl2a.50")); return;
    default: break;
  }
  if (!info) return;
  bool changed = false;
  switch (tag) {
    case kFlexMenuAddSequence: {
      ASAtom category = ASAtomNull;
      std::string sequence;
      const SCustomPanelSequenceChoosers& choose = GetCustomPanelSequenceChoosers();
      // The choosers are optional: when none is registered, or the user cancels, changed stays
      // false and the command has no effect.
      if (choose.categoryAndSequence &&
          choose.categoryAndSequence(GetSystemMessage("uivfctl2a.31"), GetSystemMessage("uivfctl2a.34"), &category,
                                     &sequence))
        changed = AddSequenceToFlexElems(info, category, sequence.c_str());
      break;
    }
    case kFlexMenuAddCategory: {
      ASAtom category = ASAtomNull;
      const SCustomPanelSequenceChoosers& choose = GetCustomPanelSequenceChoosers();
      if (choose.category &&
          choose.category(GetSystemMessage("uivfctl2a.30"), GetSystemMessage("uivfctl2a.34"), &category)) {
        int count = 0;
        changed = AddSequenceCategoryToFlexElems(info, category, &count);
        // The count is reported whether or not the panel changed.
        if (count > 0) WarnMessageUTF8(FormatSystemMessage("uivfctl2a.19", {count}).c_str());
      }
      break;
    }
    case kFlexMenuAddGroup: {
      char title[kGroupTitleBytes] = "";
      if (PromptForNewGroupName(title, sizeof title, info)) {
        SFlexibuttonElem* header = NewFlexibuttonElem(title, ExecStringFlexibuttonProc, "", 0, 1);
        // The header goes behind the whole group of elem. Placed between the members, it would
        // part the later ones from their own header.
        AddFlexibuttonElem(info, header, BehindGroupOf(elem));
        changed = true;
      }
      break;
    }
    case kFlexMenuAddCommand: {
      std::string command, label;
      if (RunAddStandardButtonDialog(&command, &label)) {
        // The button stores its command by name: for a command X the action text is Command::X.
        const std::string action = "Command::" + command;
        SFlexibuttonElem* button = NewFlexibuttonElem(label.c_str(), ExecStringFlexibuttonProc, action.c_str(), 1, 0);
        AddFlexibuttonElem_AfterAsChild(info, button, BehindGroupOf(elem));
        changed = true;
      }
      break;
    }
    case kFlexMenuAddPanelButton: {
      char name[kPanelNameMaxBytes + 1] = "";
      bool replace = false;
      if (RunSelectPanelDialog(name, sizeof name, &replace)) {
        std::string action = replace ? "ReplacePanel::" : "OpenPanel::";
        // The name becomes part of an action text, so it is appended through the escaping function
        // and not joined on directly as the command name is above.
        StrAppendEscapeOneChar(action, name);
        SFlexibuttonElem* button = NewFlexibuttonElem(name, ExecStringFlexibuttonProc, action.c_str(), 1, 0);
        // Unlike a new command button, this one goes directly after elem and not behind the last
        // member of its group.
        AddFlexibuttonElem_AfterAsChild(info, button, elem);
        changed = true;
      }
      break;
    }
    case kFlexMenuDeletePanel: {
      if (!info->panelName) return;
      // Copied because the name is still needed after the record's window has been asked to close.
      const std::string name = *info->panelName;
      bool customDeleted = false;
      if (!DoDeletePanel(name.c_str(), &customDeleted)) return;
      if (info->displayMode == kFlexDisplayInControlPanel) {
        if (ImpositionControlPanelExists()) RefreshImpositionControlPanelLater();
      } else {
        EndRecordWindow(info);
      }
      RequestCloseFlexibuttonDialogsForPanelName(name.c_str(), false);
      // Leaves without PanelLiveEditFinish, which would save the record and so bring the deleted
      // panel back.
      return;
    }
    case kFlexMenuRenamePanel: {
      if (!info->panelName) return;
      // The custom control panel is found by its reserved name, so it can't be renamed;
      // duplicating it is allowed.
      if (*info->panelName == kCustomControlPanelInternalName) {
        ErrMessageUTF8(GetSystemMessage("uivfctl2b.52"));
        return;
      }
      const std::string old = *info->panelName;
      const std::string name = AskNewPanelName("uivfctl2a.75", old.c_str(), old.c_str());
      if (name.empty() || !RenameSavedPanel(old.c_str(), name.c_str())) return;
      ShowRenamedPanel(info, name);
      return;
    }
    case kFlexMenuDuplicatePanel: {
      if (!info->panelName) return;
      const std::string old = *info->panelName;
      const bool custom = old == kCustomControlPanelInternalName;
      // As for a rename, the panel's own name is refused as unchanged.
      const std::string name = AskNewPanelName("uivfctl2a.73", custom ? "" : old.c_str(), old.c_str());
      if (name.empty() || !DuplicateSavedPanel(old.c_str(), name.c_str())) return;
      ShowRenamedPanel(info, name);
      return;
    }
    default: return;
  }
  // Common end of the adding commands. After a cancelled dialog changed is false and nothing is
  // saved.
  PanelLiveEditFinish(info, changed);
}

// Both callbacks are needed: the first shows the menu, the second carries out what was chosen in
// it.
void StandardControlAddRightClickSupport(SZvCtlDialog*, SZvCtlElem* elem) {
  ZvCtlSetActionCallback(elem, zvCtlTrigWindowRightClick, &StandardControlPanelRightClickedOnDialog, nullptr);
  ZvCtlSetActionCallback(elem, zvCtlTrigDialogMenuItem, &StandardControlPanelMenuItem, nullptr);
}

// ---- live edits ----

bool PanelLiveEditManageDeleteElem(SFlexibuttonElem* elem, bool confirm) {
  // The result says whether there is something to save; the caller hands it on to
  // PanelLiveEditFinish as changed.
  return DropRequestOnBin(elem, confirm, confirm);
}

// Ends a live edit: saves the record, then has the panel shown again with the new contents.
// Nothing happens without a change or a record, nor for a record without a name, under which it
// would be saved. The save comes first because the panel is opened again by name.
void PanelLiveEditFinish(SFlexibuttonInfo* info, bool changed) {
  if (!changed || !info || !info->panelName) return;
  SBusyCursor busy;
  SaveFlexibuttonInfo(info);
  if (info->window) {
    // The name is copied first: the record goes with its window.
    std::string name = *info->panelName;
    // Cut to at most 999 bytes, one less than kNameBytes.
    name.resize(UTF8CutLength(name.c_str(), name.size(), kNameBytes - 1));
    EndRecordWindow(info);
    OpenNamedFlexibuttonPanel(name.c_str(), kFlexDisplayPanelWindow, nullptr, true);
  } else if (info->displayMode == kFlexDisplayInControlPanel && ImpositionControlPanelExists()) {
    // The record has no window of its own and is shown within the control panel, so that panel is
    // rebuilt instead, at the next idle moment.
    RefreshImpositionControlPanelLater();
  }
}
