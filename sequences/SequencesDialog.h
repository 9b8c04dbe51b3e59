// The sequences dialog: the modeless window over the sequences library
// (choose, search, play, create, edit, rename, duplicate, copy, move and
// delete sequences; delete, rename and duplicate categories). Its values
// live for the run and are written to "Last:Sequences" when it closes.
#pragma once

#include "host/api/ASTypes.h"

struct SMacDialogInfo;
struct SSequencesElementInfo;

// Menu procedure: opens the dialog or brings the open one to the front; true.
ASBool StartSequencesDialog(ASInt16 skipDialog);
// Ends the dialog when it is open.
void CloseSequencesDialog();
// The open dialog's window (null when closed).
SMacDialogInfo* SequencesDialogWindow();
// The open dialog's element state (null when closed).
SSequencesElementInfo* SequencesDialogState();
