// The data merge command ("VariableData"): its command manager, the
// dialog procedure that runs the three-page wizard, and its describer. The
// process callbacks are the engine's (DataMergeEngine.h); the wizard and the
// field dialog are DataMergeWizard.h.
#pragma once

#include "commands/CmdParamsCheck.h"
#include "host/api/HostCalls.h"

struct SZvCab;

SZvCab* NewCmdMgrForDataMerge();
// The command's check of its parameters (the wizard's too): damaged keys,
// the pages of a record (1 to 999,999), and each field's text settings,
// target page and text-block lengths.
void DataMergeCheckParams(SZvCab* params, PDDoc doc, CmdParamRefusals* refusals);
// Runs the wizard; 1 when it finished (the parameters then carry
// "Requires"), 0 when cancelled.
ASBool CmdMgrDataMergeUI(SZvCab* manager, SZvCab* params);
// A new cabinet of description lines; the caller owns it.
SZvCab* CmdMgrDataMergeDescriber(SZvCab* manager, SZvCab* params);
