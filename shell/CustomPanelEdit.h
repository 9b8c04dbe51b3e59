// Custom panels edited where they are shown: the right-click menus of panel
// windows, their elements and the control panel, the live edits they carry
// out (each saved at once, the window rebuilt), and the small modal dialogs
// around panels (new panel, group title, select panel, reset, the choice
// offered when a panel is picked in the control panel).
#pragma once

#include <cstddef>

#include "dialogs/ZvCtlTypes.h"
#include "shell/CustomPanelModel.h"

// Menu item tags.
enum EFlexibuttonMenuTag : int {
  kFlexMenuDelete = 2001,
  kFlexMenuMoveUp = 2002,
  kFlexMenuMoveDown = 2003,
  kFlexMenuLabel = 2004,
  kFlexMenuAutomatic = 2005,
  kFlexMenuAddSequence = 2010,
  kFlexMenuAddCategory = 2011,
  kFlexMenuAddGroup = 2012,
  kFlexMenuAddCommand = 2013,
  kFlexMenuAddPanelButton = 2015,
  kFlexMenuResetControlPanel = 2020,
  kFlexMenuNewPanel = 2021,
  kFlexMenuDeletePanel = 2022,
  kFlexMenuRenamePanel = 2023,
  kFlexMenuDuplicatePanel = 2024,
  kFlexMenuCustomiseStandard = 2025,
  kFlexMenuCustomPanelsOff = 2026,
};

// ---- Menus ----
// Shows the panel menu (with the element's items when an element was
// right-clicked); nothing without a record.
void FlexibuttonShowRightClickMenu(SMacDialogInfo* window, int controlId, SFlexibuttonElem* elem,
                                   SFlexibuttonInfo* info);
// The chosen tag ("MenuId" of the run cabinet) over an element / over the window.
void FlexibuttonMenuItemClicked(SMacDialogInfo* window, SFlexibuttonElem* elem);
void FlexibuttonMenuItemClickedOnDialog(SMacDialogInfo* window, SFlexibuttonInfo* info);
// Carries out a tag; the element is optional. Touches neither after a change
// that ended the record's window.
void FlexibuttonElemMenuItem(SMacDialogInfo* window, SFlexibuttonElem* elem, int tag);
void FlexibuttonGlobalMenuItems(SMacDialogInfo* window, SFlexibuttonInfo* info, SFlexibuttonElem* elem, int tag);
// The standard control panel's right-click support.
void StandardControlAddRightClickSupport(SZvCtlDialog* dialog, SZvCtlElem* elem);

// ---- Live edits ----
bool PanelLiveEditManageDeleteElem(SFlexibuttonElem* elem, bool confirm);
// Saves a changed record under its name and shows it again (the record, and
// its window, are gone afterwards when it had one).
void PanelLiveEditFinish(SFlexibuttonInfo* info, bool changed);

// ---- Dialogs ----
// The position cabinet of a panel dialog by its name, kept for the run, so
// that each dialog opens where it was last closed. Lent.
SZvCab* CustomPanelDialogPositions(const char* dialog);
// Asks for a group title; true on OK with it in the buffer.
bool PromptForNewGroupName(char* buffer, std::size_t size, const SFlexibuttonInfo* info);
// The new-panel dialog on the settings; true on OK.
bool CreatePanelRequestOk(SZvCab* settings);
// The new-panel dialog's checks of its values, in order: a name (not empty,
// not a single blank), a yes to replacing a saved panel of that name, the
// choice its contents mode needs. Shows the first refusal; true when all pass.
bool CreatePanelRequestAcceptable(SZvCab* values);
// A new unnamed record with what the settings ask for (the caller owns it).
SFlexibuttonInfo* NewFlexibuttonInfoFromCreateRequest(SZvCab* settings);
void UserRequestCreatePanel(bool editAfter);
// The new-panel dialog for the editor: the named record, or null after Cancel.
SFlexibuttonInfo* CreatePanelRequestedFromEditor();
bool RunSelectPanelDialog(char* buffer, std::size_t size, bool* replaceOut);
bool RunResetControlPanelDialog(bool* deleteCustomOut, bool* deleteAllOut);
bool ControlPanelSelectedCustomName(const char* name);
bool DoDeletePanel(const char* name, bool* customDeletedOut);
bool SimpleCustomizeStandardControlPanel();
void CustomizeStandardControlPanel();
