// The Message command ("Message"): a step of a command list that shows a text
// when the list is replayed and, as an "Error" (the default), stops the
// replay there; as a "Note" (or "Warning") the replay goes on. Parameters:
// "Message" (string), "Type" (atom), "Requires" (set by the dialog).
#pragma once

#include "commands/CmdTypes.h"

struct SMacDialogInfo;

// The command manager (the caller owns it until the collection adopts it).
SZvCab* NewCmdMgrForMessageCommand();
// "Control:Start": shows the text as an error message; cancels the run for "Error".
EProcManOutcome MessageCommandCallBackStart(SZvCab* process, SZvCab* argument);
// The dialog: text (edit, control id 3) and kind (radio buttons "Error" 4,
// "Note" 5); OK is control id 1, Cancel 2. True when OK was pressed.
ASBool CmdMgrMessageCommandUI(SZvCab* manager, SZvCab* params);
// Two lines: the prompt label with the message (at most 999 bytes), the kind.
SZvCab* CmdMgrMessageCommandDescriber(SZvCab* manager, SZvCab* params);
// The edit element's callback: OK is enabled exactly while the text is not empty.
int MessageCommandMessageChanged(SMacDialogInfo* window, int controlId, int trigger, void* element);
