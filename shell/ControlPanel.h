// The control panel: a modeless window of command buttons grouped by kind,
// one of the tabbed main dialogs. Each button runs its command through the
// main dispatch and is enabled, disabled and given its tooltip by the same
// enable procedures as the menu items; the buttons are brought up to date
// after every successful command, when the front document changes and (at
// most once a second, from an idle procedure) after a page view changed.
//
// Three layouts: the standard one and two older ones ("ClassicV4", and
// "ClassicV3" which wins over it). A button is there only when its command
// can start; a group without buttons is left out.
#pragma once

#include "dialogs/ZvCtlTypes.h"
#include "host/api/HostCalls.h"

// The class name that keeps the panel single (scripts name it by it too).
inline constexpr const char* kControlPanelClass = "VFControlPanelModelessClass";

// Opens the panel, or brings it to the front when it is open; true.
ASBool CreateImpositionControlPanel();
// The command table's start procedure of the control panel.
ASBool StartControlPanelCommand(ASInt16 skipDialog);
// Ends the panel's dialog when it is open.
void CloseImpositionControlPanel();
bool ImpositionControlPanelExists();
// The panel's window, or null.
SMacDialogInfo* ImpositionControlPanelWindow();

// Brings the buttons up to date (user action 33 on the panel's elements when
// it is open), then sends the panel refresh (kPanelRefreshBroadcast) to every
// open dialog of the plug-in. Called after every successful command and undo
// and when the front document changes.
void ControlPanelEnableDisableButtons();
inline constexpr int kPanelRefreshBroadcast = 38;
// Makes a palette's Undo button, which undoes the last run of the palette's
// command (the key, a literal) in the front document, enabled only while
// there is one to undo: the front document's last command is one and can be
// undone. It follows from the palette's opening on, through every command,
// undo and change of the front document.
void ControlPanelFollowUndoOf(SZvCtlElem* undoButton, const char* commandKey);
// Rebuilds the panel with the current settings: when it is open, closes the
// tabbed dialogs and asks for the panel to open again at the next idle moment.
void RefreshImpositionControlPanel();
// Shows the standard panel: switches the custom panel off, closes the tabbed
// dialogs and opens the panel again at the next idle moment.
void OpenStandardControlPanel();

// The panel's compact style for a titled group box (also for the custom
// panels' group boxes).
void ControlPanelGroupBoxSetFlags(SZvCtlDialog* dialog, SZvCtlElem* element);

// Registers, once, the notifications and the idle procedure (60 ticks) that
// keep the buttons current.
void UIVFCtl_SetupModule();
void SetupControlPanelCallbacks();

// User action 33 of a command button (also of custom panels' buttons): enables
// it and sets its tooltip from the command (user data: the command number).
int ControlPanelGeneralButtonEnableDisable(SMacDialogInfo* window, int controlId, int trigger, void* userData);

// ---- Custom panels in the control panel ----
// Switches the custom control panel off (committed) when it is on.
void TurnOffCustomControlPanel();
// The reset dialog; confirmed: closes the tabbed dialogs, switches the custom
// panel off, deletes the definitions asked for and opens the panel again.
void ResetControlPanel(ASInt16 flag);
// Switches to the custom control panel (made when missing) and opens the
// panel again.
void OpenCustomControlPanel();
// Closes the panel and opens it again at the next idle moment, without
// closing it inside the callback that asks (its record is in use there).
void RefreshImpositionControlPanelLater();
