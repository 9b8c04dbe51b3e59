// Manual imposition's undo: takes back the last step of a manual imposition
// from the target's stored history: the last Add (one placement, or both of
// a FrontAndBack Add), the blank pages the last next-or-new-sheet action
// appended, or the last repeat (its placements on sheets that existed and
// the sheets it appended). The record is removed from the history and the
// page numbers go back to where the step started. The menu's Undo is not
// used for these commands: their undo callbacks only say so.
#pragma once

#include <string>

#include "commands/CmdTypes.h"
#include "host/api/HostCalls.h"

struct SZvCab;
struct SCropMarkDesc;

// Removes the placement with the id from the sheet at the page index when
// the sheet's imposition dictionary records it with that time; with
// smartCrop the sheet's crop marks are redone with the description. False
// when the index is out of range or the placement is not found with that
// time. Host errors pass on (the sheet is released).
bool UndoManualAddV4(PDDoc doc, ASAtom id, const char* time, ASInt32 pageIndex, bool smartCrop, SCropMarkDesc* desc);
// The crop-mark description of the second Add record from the end of the
// list (the defaults when there is none).
void CmdListLastButOneManualAddCropDesc(SZvCab* list, SCropMarkDesc* desc);

// What one undo did, for the palette to follow.
struct SManualUndoOutcome {
  bool removed = false;              // a record was removed from the history
  ASInt32 fromPage = 0, toPage = 0;  // the page numbers to go back to
  SZvCab* paramsToLoad = nullptr;    // owned: the removed record's parameters, to load into the palette
  ~SManualUndoOutcome();
};
// Undoes the last step on the state's target (the palette's Undo without
// the palette): messages as the palette shows them. The outcome starts from
// the state's "FromPage" and "ToPage". False when there is no target.
bool ManualImpositionUndoLastStep(SManualUndoOutcome* outcome);
// The palette's Undo: a beep without a target window; otherwise the undo
// above, then the palette follows (the removed Add's settings loaded, the
// source page set, the target shown at the page where the step started).
void ManualImpositionUndoClickV4();
// Whether the palette's Undo has something to take back: source and target
// windows exist and the target's stored history ends with an undoable Add, a
// repeat or an undoable insertion.
bool ManualImpositionCanUndo();

// "Control:Props:CanUndo" and "Control:Undo" of the Add and Repeat commands.
ASBool ManualAddV4CanUndoCallback(SZvCab* record, SZvCab* params);
ASBool ManualRepeatV4CanUndoCallback(SZvCab* record, SZvCab* params);
EProcManOutcome ManualAddV4CallbackUndo(SZvCab* process, SZvCab* argument);
EProcManOutcome ManualRepeatV4CallbackUndo(SZvCab* process, SZvCab* argument);
