// The n-up ("Nup") and step-and-repeat ("StepAndRepeat") commands: their
// command managers, the shared start procedure and run (DoNupFromCab), the
// describer and the alignment and flow phrases shared with the wizard.
#pragma once

#include <cstddef>

#include "commands/CmdParamsCheck.h"
#include "host/api/HostCalls.h"

struct SZvCab;

// The command managers (the caller owns each until the registry adopts it).
SZvCab* NewCmdMgrForNup();
SZvCab* NewCmdMgrForStepAndRepeat();

// "Control:Start": run the imposition on the process's source; a failed
// run cancels the process, a successful one stores the "Result" cabinet.
EProcManOutcome NupCallBackStart(SZvCab* process, SZvCab* argument);
EProcManOutcome StepAndRepeatCallBackStart(SZvCab* process, SZvCab* argument);

// The commands' check of their parameters (the wizard's too): the grid and
// scale ranges and, when the layout uses them, margins and gutters of 0 or
// more and the crop-mark sizes.
void NupCheckParams(SZvCab* params, PDDoc doc, CmdParamRefusals* refusals);

// "UI": the wizard; true to run with the edited parameters.
ASBool CmdMgrNupUI(SZvCab* manager, SZvCab* params);
ASBool CmdMgrStepAndRepeatUI(SZvCab* manager, SZvCab* params);

// "Describer": a new cabinet of description lines (the caller owns it).
SZvCab* CmdMgrNupDescriber(SZvCab* manager, SZvCab* params);
SZvCab* CmdMgrStepAndRepeatDescriber(SZvCab* manager, SZvCab* params);
SZvCab* NupOrStepDescriber(SZvCab* params);

// Runs the command on a document (view and result may be null); false when
// no layout was made (the reason has been reported) or the run stopped
// before its sheets were made (Escape, a background the PDF/X check
// refuses). Errors of the imposition itself are raised.
bool DoNupFromCab(AVDoc view, PDDoc document, SZvCab* params, SZvCab* result, bool stepAndRepeat);

// The alignment and flow phrases (at most size - 1 bytes, always terminated).
void FormatNupAlignFeedback(SZvCab* params, char* buffer, std::size_t size);
void FormatNupFlowFeedback(SZvCab* params, char* buffer, std::size_t size);
