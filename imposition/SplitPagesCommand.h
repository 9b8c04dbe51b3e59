// The split pages command ("Splitter"): cuts every page of a range into a
// grid of tiles (SplitPages.h does the cutting), in place or in a new
// document. This module holds the command manager, its dialog (a pane for
// rows and columns, one for widths and heights), the dialog's OK check, the
// describer and the start and finish callbacks.
#pragma once

#include "commands/CmdParamsCheck.h"
#include "host/api/ASTypes.h"

struct SZvCab;
struct SMacDialogInfo;

SZvCab* NewCmdMgrForSplitter();
// "Overlap" 0 and "Mode" "RowsAndCols" (the caller owns it).
SZvCab* NewSplitterDefaultParams();

// The command's check of its parameters (its dialog's too): the page range,
// a new document of the current page, the grid's counts and overlap (0 or
// more) or the lists of tile sizes.
void SplitterCheckParams(SZvCab* params, PDDoc doc, CmdParamRefusals* refusals);

// The dialog; 1 when the user pressed OK (the values are then stored).
ASBool CmdMgrSplitterUI(SZvCab* manager, SZvCab* params);
SZvCab* CmdMgrSplitterDescriber(SZvCab* manager, SZvCab* params);

// The OK check on the exported values: selected is the number of pages the
// range selects in the front document (0: none, or no front document) and
// frontPages its page count (-1: none). An error, or a refused question,
// keeps the dialog open (false).
bool SplitterValuesOk(SZvCab* values, bool interactive, ASInt32 selected, ASInt32 frontPages);

// Splits the pages of the resolved range, one after another; a settings
// error stops the run (pages already split stay split), as does a range
// beyond the document.
EProcManOutcome SplitterCallBackStart(SZvCab* process, SZvCab* arguments);
// Opens a new-document copy titled with the command's running number.
EProcManOutcome SplitterCallBackFinish(SZvCab* process, SZvCab* arguments);
