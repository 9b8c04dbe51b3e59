// The play and remember dialogs of the menus. Remember stores the last
// command that succeeded (with its last parameters) as a named item of that
// command, or the front document's command history as a named sequence;
// play (modeless, one window) plays such items or library sequences on the
// front document. Their values persist under "Last:Record" and "Last:Play".
#pragma once

#include "core/cabinet/ZvCab.h"
#include "dialogs/ZvCtlTypes.h"

// Menu procedure: opens the play dialog or brings the open one to the front; 1.
ASBool StartPlay(ASInt16 skipDialog);
// Menu procedure: the remember dialog; true when something was stored.
// Before any command succeeded: "uiimp.mem.nothingtorecord", no dialog.
ASBool DoRememberLast(ASInt16 skipDialog);
// When the play dialog is open: selects the command and (when given) its item.
void PlayDialogSelectCommand(ASAtom commandKey, const char* name);
// The open play dialog's window (null when closed).
SMacDialogInfo* PlayDialogWindow();

// Every command of the default collection (caption "Name", key the command
// key; the identity and feature entries skipped), sorted by caption; with
// completedOnly, only those that succeeded since start-up. The caller owns it.
SZvCab* ItemListOfAllVFCommands(bool completedOnly);
// The items remembered for a command (caption "Name", key its key in the
// command's library category). The caller owns it.
SZvCab* ItemListOfAllNames(ASAtom commandKey);
