// The Condition command's dialog (the UI procedure itself is declared with
// the command in ConditionCommand.h): its records and the row actions, with
// seams that let tests act inside the shown dialog.
#pragma once

#include "core/cabinet/ZvCab.h"
#include "dialogs/ZvCtlTypes.h"

struct SConditionDialogInfo;
struct SCmdlistEmbedPickerInfo;

// Add a sub-condition (a copy of the last row and its list) and delete row k;
// both store the values and end the dialog with 521 to rebuild it.
int ConditionDialogAddButton(SMacDialogInfo* window, SConditionDialogInfo* info);
int ConditionDialogDeleteButton(SMacDialogInfo* window, SConditionDialogInfo* info, ASInt32 k);

// Called with the dialog record each time the dialog is about to be shown.
using ConditionDialogHook = void (*)(SConditionDialogInfo* info);
void SetConditionDialogShownHook(ConditionDialogHook hook);
ConditionDialogHook ConditionDialogShownHook();
// The picker of row k (0: the otherwise list); null when there is none.
SCmdlistEmbedPickerInfo* ConditionDialogRowPicker(SConditionDialogInfo* info, int k);
int ConditionDialogRowCount(SConditionDialogInfo* info);
