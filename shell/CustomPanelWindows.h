// Custom panels on screen: the dialogs that show a panel record (a panel
// window, the control panel's embedded panel, the editor's preview), their
// buttons and what a click runs, opening and closing panel windows, and the
// deferred requests that rebuild and close them outside their own callbacks.
//
// Building a panel's dialog is separate from showing it, so that any window
// that shows a record (the editor's preview too) builds it the same way.
#pragma once

#include "core/cabinet/ZvCab.h"
#include "dialogs/ZvCtlTypes.h"
#include "shell/CustomPanelModel.h"

#include <string>
#include <vector>

// ---- Building ----
// The description of a panel window for the record (the caller owns it):
// title, the hidden element carrying the window callbacks, then the
// elements. Sets the record's display mode (mode 1 also keeps the position
// on close). windowOut, when given, follows the open window.
SZvCtlDialog* NewDraggableEditPanelDialog(SFlexibuttonInfo* info, SMacDialogInfo** windowOut,
                                          EFlexibuttonInfoDisplayMode displayMode, const char* name);
// Adds the record's elements at the top level: group boxes with their
// members, hidden closers after each run, the automatic choose-panel element
// last when allowed and the panel has none.
void CreateZvCtlElementsFromFlexInfo(SZvCtlDialog* dialog, SFlexibuttonInfo* info, bool allowAutomatic);
// A group box for a header; ids count from 200 in each dialog.
SZvCtlElem* NewFlexibuttonBox(SZvCtlDialog* dialog, SZvCtlElem* parent, SFlexibuttonElem* elem);
SZvCtlElem* NewFlexibuttonButton(SZvCtlDialog* dialog, SZvCtlElem* parent, SFlexibuttonInfo* info,
                                 SFlexibuttonElem* elem);
// The tooltip of a button; empty when it has none.
std::string FlexElemMakeTooltip(const SFlexibuttonElem* elem);
// The pull-down of saved panels (custom first, the standard panel on top when
// offered); used by panel windows and the control panel.
SZvCtlElem* SelectPanelPulldownElem(SZvCtlDialog* dialog, SZvCtlElem* parent, bool offerStandard);
// The saved panel's elements inside the control panel (display mode 0), or a
// notice with a reset button when it is not saved.
void EmbedFlexibuttonsForNamedPanel(SZvCtlDialog* dialog, SZvCtlElem* parent, const char* name,
                                    SZvCtlElem* rightClickElem);
// The record shown inside the control panel now, or null; forgotten (and
// freed) when the control panel closes.
SFlexibuttonInfo* EmbeddedFlexibuttonInfo();
void ForgetEmbeddedFlexibuttonInfo();
// The caption chosen in a panel pull-down (empty when none).
std::string ChosenPanelPulldownText(SMacDialogInfo* window, SZvCtlElem* pulldown);

// ---- Running ----
// Carries out an action string for the element that holds it.
void FlexibuttonRunActionString(const char* action, SFlexibuttonElem* elem);

// ---- Opening and closing ----
bool OpenNamedFlexibuttonPanel(const char* name, EFlexibuttonInfoDisplayMode displayMode, SMacDialogInfo* replaceWindow,
                               bool refreshControlPanel);
bool OpenFlexibuttonsFromFlexInfo(SFlexibuttonInfo* info, SMacDialogInfo** windowOut, SZvCab* exportCab,
                                  EFlexibuttonInfoDisplayMode displayMode);
void FlexibuttonInfoCloseEditOrPreviewPanel(SFlexibuttonInfo* info, bool keepExportCab);
// Tells the editor and rebuilds the record's window at idle time.
void NotifyFlexibuttonFlexInfoChanged(SFlexibuttonInfo* info);
bool RequestCloseFlexibuttonDialogsForPanelName(const char* name, bool reopenAfter);
bool RequestCloseAllFlexibuttonDialogs(bool reopenAfter);
bool ReopenPanelListContainsName(const char* name);
void AddToReopenPanelList(const char* name);
// The names waiting to be opened again (in order); emptied by the caller.
std::vector<std::string>& FlexibuttonReopenList();
extern bool gFlexibuttonReopenControlPanelAfterEditing;

// ---- Geometry ----
void FlexibuttonSetPosCabForDisplay(SFlexibuttonInfo* info);
void StoreDialogPositionSizeToFlexInfo(SMacDialogInfo* window, SFlexibuttonInfo* info, bool withPosition);

// ---- Entries of menus and commands ----
// The panels submenu's item of a saved panel (client data: the name's text).
void GenericPanelExecuteMenuItem(void* name);
// Edit-panel and choose-panel buttons, command EditPanels: the two-tree
// editor with both modifier bits held when one is installed, else the note
// "uivfctl2b.43".
void UserRequestEditPanel(const char* name);
// The editor's entry, installed by whoever builds it (null: none).
using FlexibuttonEditorProc = bool (*)(SFlexibuttonInfo* info, const char* name, SMacDialogInfo** windowOut);
void SetFlexibuttonEditorProc(FlexibuttonEditorProc proc);
FlexibuttonEditorProc GetFlexibuttonEditorProc();
// True when the host reports both modifier bits 0 and 1.
bool FlexibuttonEditorModifiersHeld();

// Installs the request handler and the command procedures of the panels
// (38 NewPanel, 39 EditPanels, 40 EditStandardPanel); once, at start-up.
void InstallCustomPanels();

// ---- The panels submenu of the Imposition menu ----
// Empties and fills the submenu.
void PanelsSubMenuFill(AVMenu menu);
