// The create-sample command ("CreateSample"): a new document of numbered test
// pages of a chosen size, so that an imposition can be tried without a real
// document. It needs no source document.
//
// Parameters: "Count" (int, 1 to 2147483647; 1 when absent), "UseSize"
// (atom: "Letter", "HalfLetter", "A4", "A5", "Custom", "WideLetter",
// "WideA4"; "Letter" when absent), "Page" (the exported page size used with
// "Custom") and "Source:SourceType" = "None".
#pragma once

#include "commands/CmdParamsCheck.h"
#include "commands/CmdTypes.h"
#include "host/api/HostCalls.h"

struct SZvCtlDialog;
struct SMacDialogInfo;

// The command manager (the caller owns it until the collection adopts it).
SZvCab* NewCmdMgrForCreateTestFile();
// The command's check of its parameters (its dialog's too): a page count of
// at least 1, and a custom size that exists.
void CreateTestCheckParams(SZvCab* params, PDDoc doc, CmdParamRefusals* refusals);
// "Control:Initialise": puts "Source:SourceType" = "None" into the process,
// so that no source document is resolved.
EProcManOutcome CreateTestCallBackInitialise(SZvCab* process, SZvCab* argument);
// "Control:Start": makes the document from the process's "Params".
EProcManOutcome CreateTestCallBackStart(SZvCab* process, SZvCab* argument);
// Makes the sample document of the parameters, with rulers, opened in a
// window; *doc (may be null) gets it. False for a count below 1. Host
// errors while writing pages are raised.
bool CreateTestFileFromCab(PDDoc* doc, SZvCab* params);
// The page size of the parameters in points: the table's size, or for
// "Custom" the exported blank size in its forced orientation (Letter when
// "Page" holds no blank size).
void CreateTestPageSize(SZvCab* params, double* width, double* height);

// The dialog on the parameters (they are its values); true on OK.
ASBool CmdMgrCreateTestUI(SZvCab* manager, SZvCab* params);
// Two lines: the page count and the page size.
SZvCab* CmdMgrCreateTestDescriber(SZvCab* manager, SZvCab* params);
// A new dialog description (the caller owns it).
SZvCtlDialog* CreateTestDialog();
// The OK button's callback: "Custom" without a page size shows
// "common.err.nopagesize" and keeps the dialog open; else verify, store and end.
int CreateTestOk(SMacDialogInfo* window, int controlId, int trigger, void* userData);
