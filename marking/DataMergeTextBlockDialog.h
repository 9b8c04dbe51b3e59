// The data merge's text-block dialog: edits the items of a text-block field
// line by line (a column, a fixed text, all columns at once), each with its
// SameLine, NoSpace and CloseGap boxes and a pull-down of row actions, with a
// live preview of the block for the first record. The field dialog opens it
// (see DataMergeWizard.h).
//
// The dialog works on a copy of the field and is rebuilt after every change
// of structure (a row added, deleted, moved or duplicated): the row's choice
// is stored, the dialog ends with kTextBlockRebuild, and the loop applies the
// pending action and shows the dialog again.
//
// The column pull-down starts with three choices of its own ("choose", "add
// text", "add all"). The dialog keeps such a choice under the item's
// dialog-only key ".Choice" (an atom), never in "FieldName", so a column whose
// name reads like one of them stays a column. Stored fields hold only
// "FieldName" (a column item) or "Text" (a text item).
#pragma once

#include "host/api/HostCalls.h"

struct SZvCab;
struct SZvDataSource;
struct SZvCtlDialog;
struct SMacDialogInfo;
struct SMergeDialogInfo;

// The result that asks the loop to rebuild the dialog.
inline constexpr int kTextBlockRebuild = 521;

// A row action waiting for the rebuild: 'D' delete, 'A' delete all, 'F'
// insert an empty item before, 'R' after, 'U' move up, 'N' move down, '2'
// insert a copy before; 0 none.
struct STextBlockPendingAction {
  char action = 0;
  ASInt32 index = -1;
};

// The choice of an item's column pull-down.
enum ETextBlockChoice : ASInt32 {
  kTextBlockChoiceNone = 0,  // nothing chosen, or "choose"
  kTextBlockChoiceColumn,    // a column ("FieldName")
  kTextBlockChoiceAddText,   // a fixed text ("Text")
  kTextBlockChoiceAddAll     // one item per named column, made at once
};
ETextBlockChoice TextBlockItemChoice(SZvCab* item);

// ---- Running the dialog
// Edits the field's text block; on OK the field's contents are replaced by
// the edited copy and the answer is true; on Cancel the field stays.
bool RunDataMergeV5TextBlockDialog(SZvDataSource* source, SMergeDialogInfo* state, SZvCab* field);
// The description for the field's current items (one row more for a new
// item); the caller owns it.
SZvCtlDialog* DataMergeV5TextBlockDialog(SZvDataSource* source, SMergeDialogInfo* state, SZvCab* field);
// Lays the block of the dialog's current values out for the first record and
// shows it, or shows why it cannot.
void TextBlockPreview(SMacDialogInfo* window, SMergeDialogInfo* state);
// Frees the preview when the block needs a character its font lacks (the
// font is made from the characters it was given); nothing for a block
// without characters.
void CleanupTextBlockPreviewIfAllCharsChangeNeeded(SMergeDialogInfo* state, SZvCab* field);

// ---- The working copy's items
// Before a build: a "choose" choice goes; a column item loses any "Text"; an
// item with only a non-empty "Text" is marked as a text item.
void TextBlockNormaliseItems(SZvCab* field);
// Carries out the pending action on the items and clears it.
void TextBlockApplyPendingAction(SZvCab* field, STextBlockPendingAction* pending);
// After a run: column items lose their "Text", text items keep it (and, in
// the final clean-up, lose their choice mark); every other item is deleted,
// the pending action following the items it points at.
void DataMergeV5TextBlockSetupDeleteUnsetItemsAndCleanup(SZvCab* field, bool final, STextBlockPendingAction* pending);
