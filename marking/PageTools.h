// The "PageTools" command: duplicate, move, delete or rotate the pages of a
// range of the document (or of a copy in a new document). Rotation is done
// page by page; duplication, moving and deletion change the page numbering,
// so they are done in one pass by the finish callback. One tabbed dialog
// chooses the operation.
#pragma once

#include "commands/CmdParamsCheck.h"
#include "host/api/HostCalls.h"

struct SZvCab;

enum EImpDocAction : ASInt32 {
  kImpDocNone = 0,
  kImpDocDelete,
  kImpDocRotate,
  kImpDocDuplicate,
  kImpDocMove,
};
ASInt32 ImpDocActionFromParams(SZvCab* params);

SZvCab* NewCmdMgrForImpDoc();
// The command's check of its parameters (its dialog's too): the page range,
// the copies a duplication makes, and the page a move goes after (a page of
// the document, outside the pages moved).
void ImpDocCheckParams(SZvCab* params, PDDoc doc, CmdParamRefusals* refusals);
void ImpDocFillProcessControlCab(SZvCab* manager);
EProcManOutcome ImpDocCallBackStart(SZvCab* process, SZvCab* argument);
// Quarter turns (optionally only wide or tall pages) or a free rotation.
EProcManOutcome ImpDocCallBackPerPage(SZvCab* process, SZvCab* argument);
// Moves, duplicates or deletes the range. Deleting every page raises the
// registered error "impdoc.err.deleteall" (nothing is deleted).
EProcManOutcome ImpDocCallBackFinish(SZvCab* process, SZvCab* argument);

// The tabbed dialog; true when closed with OK.
ASBool CmdMgrImpDocUI(SZvCab* manager, SZvCab* params);
SZvCab* CmdMgrImpDocDescriber(SZvCab* manager, SZvCab* params);

// True when "MoveWhere" is "AfterNum" and "MoveAfterPage" lies inside the
// moved range (From <= after < To); with report the error
// "impdoc.err.moveoverlap" is shown. doc resolves page words (may be null).
bool ImpDocMoveOverlapCheck(SZvCab* params, bool report, PDDoc doc);
// The OK check on the dialog's values (may set "Source:Range:RangeType");
// false keeps the dialog open.
bool ImpDocValuesOk(SZvCab* values);
