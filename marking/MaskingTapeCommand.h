// The masking-tape command (key "AddMaskingTape"): its command manager, the
// choice between the modeless and the modal dialog, its describer and the
// "Requires" label of a coloured run. The boxes are written by the process
// callbacks of MaskingTapeEngine.h; the dialogs are MaskingTapeDialog.h.
#pragma once

#include "commands/CmdParamsCheck.h"
#include "host/api/HostCalls.h"

struct SZvCab;

SZvCab* NewCmdMgrForAddMaskingTape();
// The command's check of its parameters (its modal dialog's too): the page
// range, and boxes whose width and height are 0 or more.
void AddMaskCheckParams(SZvCab* params, PDDoc doc, CmdParamRefusals* refusals);
// Opens the modeless dialog (answers false: each Apply runs the command) when
// "Interactive" is set and the caller is "Velm:DirectUI", "Velm:ModelessClick"
// or "Velm:PlaybackItem" (the last two with the recorded boxes attached to
// the page shown); otherwise runs the modal dialog (true when confirmed).
ASBool CmdMgrAddMaskUI(SZvCab* manager, SZvCab* params);
// The target pages, one line per box, the origin and the colour.
SZvCab* CmdMgrAddMaskDescriber(SZvCab* manager, SZvCab* params);
// "Requires" the 4.0 feature when a colour other than the default is chosen.
void AddMaskSetRequires(SZvCab* params);
