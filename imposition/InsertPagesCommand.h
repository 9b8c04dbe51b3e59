// The insert pages command ("InsertBlanks"): blank pages of a chosen size, or
// the pages of another PDF file, at a chosen place, under a condition on the
// page count or repeatedly at intervals; the shell's page insertion
// (InsertPages.h) does the work. This module holds the command manager, its
// Initialise, Start and Undo callbacks, the dialog (normal and interval
// variants; the interval switch reopens the other one) and the describer.
#pragma once

#include "commands/CmdParamsCheck.h"
#include "host/api/ASTypes.h"

struct SZvCab;
struct SMacDialogInfo;

SZvCab* NewCmdMgrForInsertBlanks();
// The command's check of its parameters (its dialogs' too): the counts, the
// page the insertion follows and the page or size the blank pages take.
void InsertBlanksCheckParams(SZvCab* params, PDDoc doc, CmdParamRefusals* refusals);
// "Source:SourceType" "None", "Count" 1, "Where" "BeforeCur", "WhatSize"
// "SameAsPage", "RepeatInterval" 1 (the caller owns it).
SZvCab* NewInsertBlanksDefaultParams();

// Refuses "Repeat" without a document to insert into (cancelled), and moves
// an interval insertion's "Where" to "AfterNum" unless it is "AtStart".
EProcManOutcome InsertBlanksCallBackInitialise(SZvCab* process, SZvCab* arguments);
// Inserts; writes "Result:FirstPage" and "Result:PagesProcessed".
EProcManOutcome InsertBlanksCallBackStart(SZvCab* process, SZvCab* arguments);
// Deletes the pages the run inserted; refused for a new document, an
// interval insertion or results below 0.
EProcManOutcome InsertBlanksCallBackUndo(SZvCab* process, SZvCab* arguments);
ASBool InsertBlanksPropertyIgnoreCommand(SZvCab* control, SZvCab* params);
ASBool InsertBlanksPropertyCanHandleAToA(SZvCab* control, SZvCab* params);
ASBool InsertBlanksCanUndoCallback(SZvCab* process, SZvCab* params);

ASBool CmdMgrInsertBlanksUI(SZvCab* manager, SZvCab* params);
SZvCab* CmdMgrInsertBlanksDescriber(SZvCab* manager, SZvCab* params);
// True when "Action" is "File" or "WhatSize" is "SameAsPage".
bool InsertBlanksParamsForceV3UI(SZvCab* params);
// True when the advanced part is in use: without "Repeat" a condition other
// than "Always"; with it, anything but "AfterNum" at "RepeatInterval" with
// "RepeatFile".
bool AnyInsertAdvancedParams(SZvCab* params);
// The OK check: a file insertion needs "Path", a custom size needs "Page".
bool InsertBlanksValuesOk(SZvCab* values);
