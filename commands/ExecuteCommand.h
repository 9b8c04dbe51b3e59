// Running a command by key, the parameters remembered in the persistent
// stores ("Last:" + key in the main store, "UI:" + name for values a dialog
// keeps out of the parameters), the one-command record, and two helpers
// shared by "PerPage" and "CheckSource" callbacks.
#pragma once

#include "commands/CmdTypes.h"
#include "host/api/HostCalls.h"

// Runs a command by key: finds its manager, takes the remembered parameters
// (or the caller's), shows its dialog (runUI) on a copy, runs the process
// (runProcess) with the run logged, and stores the parameters back under the
// command's Last key (only when the caller gave none). 1 when the command ran
// and was not cancelled, 0 otherwise. A cancelled dialog leaves the Last key
// as it was; an error raised by the process passes on after the Last write
// has been ended without storing.
ASInt32 ExecuteVFCommand(ASAtom key, bool reset, bool runUI, bool runProcess, SZvCab* params, bool allowNewDoc,
                         bool interactive, bool sourceGiven, SZvCab** result, SZvCab* oldResult, const char* caller);
// Puts the view (or else the document) into the parameters as the source and
// runs the process without dialog.
ASInt32 ExecuteVFCommandWithSource(AVDoc view, PDDoc doc, ASAtom key, SZvCab* params, bool allowNewDoc,
                                   bool interactive, SZvCab** result, SZvCab* oldResult, const char* caller);

// ---- Remembered parameters
// A new cabinet: the stored Last key, else the manager's "DefaultParams",
// else empty. An unknown key reports "Internal error: command not found".
SZvCab* LoadVFCommandParams(ASAtom key);
// Merges the parameters into the Last key (starting from "DefaultParams" when
// it was not stored yet) and stores it.
void MergeAndStoreVFCommandParams(ASAtom key, SZvCab* params);
// A copy of the cabinet under the key in its store (SelectVFPersist); null
// when missing; a new empty cabinet when the store does not exist.
SZvCab* LoadVFParameters(const char* key);
SZvCab* LoadVFParametersNoNull(const char* key);
// Merges the cabinet into the stored one / makes the stored one exactly the cabinet.
void MergeAndStoreVFParameters(const char* key, SZvCab* cab);
void DestroyAndRestoreVFParameters(const char* key, SZvCab* cab);
// Moves the listed keys (null-ended list) from "UI:" + name into the
// parameters, or out of the parameters into "UI:" + name.
void VFUIParamsMergeIn(SZvCab* params, const char* name, const char* const* keys);
void VFUIParamsMergeOut(SZvCab* params, const char* name, const char* const* keys);
// A new "OneCommand_V1" record of the command's remembered parameters.
SZvCab* VFSingleCommandFromLast(ASAtom key, ASInt32 uiMode);

// ---- Helpers of callbacks
// Bookkeeping of "PerPage" callbacks: "Result:FirstPage", "Result:DocPages",
// "Result:CurrentPage", "Result:PagesProcessed".
void VFCommandProcessingPage(SZvCab* process, SZvCab* argument);
// "CheckSource" of commands on the current page, replayed on a document without a view.
EProcManOutcome VFCommandCheckSource(SZvCab* process, SZvCab* argument);
