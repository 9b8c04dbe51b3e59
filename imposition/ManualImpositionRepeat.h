// Manual imposition's repeat: after a first group of source pages was placed
// by hand (the pattern), the repeat command places the following source
// pages in the same pattern, shifted by whole groups of source pages and
// sheets, appending sheets as needed, until the source pages are used up.
// Every placement carries the repeat's group id, and the repeat's result
// holds a summary ("ManPages", "ManFirstSheet", "ManAddSheets",
// "ManOverlayedSheets", "GroupID") that the palette reports and its Undo
// takes back. Only the Add records of the run at the end of the target's
// history are replayed: records in front of the last Start belong to other
// sheets.
//
// Also here: the next-or-new-sheet action, which moves "ToPage" to the next
// sheet and appends blank sheets through the insert-pages command.
#pragma once

#include "commands/CmdTypes.h"
#include "host/api/HostCalls.h"

struct SZvCab;

// 1 while the repeat runs (the palette then neither refreshes nor follows
// source page changes).
extern short gManualRepeatInProgress;

// The preview of a repeat over a history list for the state's source and
// target: placements, the lowest and highest page index reached (-1 when
// none) and the pages to append; whether the run already holds a repeat and
// that record (lent from the list). False when the run holds no Add; every
// output is optional.
bool DoManualRepeatCalculations(SZvCab* list, ASInt32* pages, ASInt32* minReached, ASInt32* maxReached,
                                ASInt32* newSheets, short* repeatDone, SZvCab** repeatRecord);

// The command's "Control:Start".
EProcManOutcome ManualImpositionRepeatCallbackStart(SZvCab* process, SZvCab* argument);
// One replayed Add: appends single sheets until the step's page exists, then
// runs "ManualImpositionAdd" by key, unlogged, with the shifted page numbers
// (0-based indices here). True when the Add ran.
bool ManualDoReplayOneCommand(SZvCab* stepParams, SZvCab* startParams, ASInt32 sourceIndex, ASInt32 targetIndex);
// The confirmation before a repeat (answered no when messages are
// automated); on yes sets the "Requires" label.
ASBool CmdMgrManualImpositionRepeatUI(SZvCab* command, SZvCab* params);
// An empty description.
SZvCab* CmdMgrManualImpositionRepeatDescriber(SZvCab* command, SZvCab* params);
SZvCab* NewCmdMgrForManualImpositionRepeat();

// Next or new sheet: "ToPage" of params moves to the next page (the front of
// the next sheet when "DoubleSideMode" is not None) and blank pages are
// appended when the document lacks it, by running "InsertBlanks" at the end
// (logged unless suppressLog). The new pages take the "Size" of altParams
// (else of params) when its "NewTarget" is true (the default), else the
// crop-box size of page "ToPage". With a window its view follows. False
// without a document or when the pages could not be added.
bool ManualNextOrNewSheetActionV4(AVDoc window, PDDoc doc, SZvCab* params, SZvCab* altParams, bool suppressLog);
