// The four tabbed main dialogs (manual imposition, imposition information,
// control panel, sequences): the tab strip on top of each that switches
// between them, the memory of the one used last (the toolbar's main button
// opens it again), and the window position they share. One of them is open
// at a time: opening one closes the others.
#pragma once

#include "core/cabinet/ZvCab.h"
#include "dialogs/ZvCtlTypes.h"
#include "shell/ImpCommands.h"

enum ESwitchedDialogClass : int {
  kSwitchedManualImposition = 1,
  kSwitchedImpositionInfo = 2,
  kSwitchedControlPanel = 3,
  kSwitchedSequences = 4,
  kSwitchedNothing = 5,  // opens nothing
};

// Adds the tab strip to a tabbed dialog, marking the tab of the command
// given (kImpManual, kImpInfo, kImpControlPanel or kImpSequences; kImpAllInOne
// and any other command mark no tab). A tab is there only when its dialog
// can open (its command is built). Answers the strip's element.
SZvCtlElem* TabbedVFDialogControl(SZvCtlDialog* dialog, SZvCtlElem* parent, EImpositionCommand command);

// Remembers the class as the last one used and opens its dialog (after
// closing the others). A host error is reported with its task text.
void StartTabbedVFDialog(int dialogClass);
// Opens the tabbed dialog used last (the control panel before any); true.
ASBool RestartLastTabbedVFDialog(ASInt16 flag);
// The class used last (kSwitchedControlPanel at start).
int LastTabbedVFDialogClass();
// Closes every open tabbed dialog.
void CloseAllTabbedVFDialogs();
// A tabbed dialog opened by another road: remembers its class.
void TabbedVFDialogOpening(SMacDialogInfo* window, int dialogClass);
// A tabbed dialog closes: keeps its window's position for the next one.
void TabbedVFDialogClosing(SMacDialogInfo* window);
// Does nothing (the run data needs nothing of the tabbed dialogs).
void TabbedVFDialogInitZvCtlData(SZvCtlData* data);
// The position cabinet the tabbed dialogs share, made on first use and kept
// for the process.
SZvCab* ImposingTabbedVFDialogPosCabinet();

// How each tabbed dialog closes, for the dialogs built above the shell
// (sequences, imposition information, manual imposition); null: none yet.
void SetTabbedVFDialogCloser(int dialogClass, void (*close)());
