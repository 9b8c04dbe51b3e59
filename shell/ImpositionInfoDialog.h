// The imposition info dialog: the modeless window that goes with the
// imposition-info tool (ImpositionInfoTool.h). It lists the placed pages of
// the sheet the front page view shows, describes the one the user picks (in
// the list or on the sheet) and offers Extract and Delete on it. Outside the
// classic interface its Commands mode shows the front document's command
// history instead, following the front document. It is tabbed dialog class
// 2: opening it closes the other tabbed dialogs.
//
// Every function but CreateImpositionInfoDialog does nothing while the
// dialog is closed.
#pragma once

#include "host/api/HostCalls.h"

struct SMacDialogInfo;
struct SZvCab;
struct SZvCtlDialog;
struct SZvCtlElem;

// The command page's display of a command list (an outline), offered by the
// sequences subsystem, which installs it at start-up. Without it the dialog
// has no Commands mode.
struct SInfoCommandListDisplay {
  // Adds the display with its label under parent; answers its state, which
  // destroy frees.
  void* (*add)(SZvCtlDialog* dialog, SZvCtlElem* parent, const char* label);
  // The display takes the list (adopted; null shows none). The window is
  // sent the refresh trigger afterwards.
  void (*changeList)(void* state, SZvCab* list);
  void (*destroy)(void* state);
};
// Installs the display (null: none). The record must outlive its use.
void SetImpositionInfoCommandListDisplay(const SInfoCommandListDisplay* display);

// Opens the dialog (nothing when it is open); true.
bool CreateImpositionInfoDialog();
bool ImpositionInfoDialogExists();
// The open dialog's window, or null.
SMacDialogInfo* ImpositionInfoDialogWindow();
// Closes the open dialog (another tabbed dialog opens).
void CloseImpositionInfoDialog();
// The tool became active (the dialog opens and shows its list) or stopped
// being active (the dialog closes when "CloseOnToolChange" is checked, else
// invites the user to pick the tool again).
void ImpositionInfoDialogToolChange(bool active);
// Lists the placed pages of the sheet.
void FillImpositionInfoDialogFromPDPage(AVPageView pageView, PDPage page);
// Relists the sheet and selects row `index` as a click in the list would.
void SimulateSelectFromInfoDialogList(AVPageView pageView, PDPage page, ASInt32 index);
// Shows the text as the description; null: the prompt that fits the list.
void SetImpositionInfoDesc(const char* text);
// On: the list shows; off: it hides and the description says no document is open.
void EnableImpositionInfoControls(bool on);
// Enables or disables Extract and Delete together.
void EnableImpositionInfoButtons(bool on);
// The Extract question and its run; true when pages were extracted.
bool ImpositionExtractUIAndExecute(AVPageView pageView, PDPage sheet, ASInt32 index);
