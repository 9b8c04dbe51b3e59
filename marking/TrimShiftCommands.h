// The "TrimAndShift" and "Creep" commands: their command managers, default
// parameters, describer, the creep assistant's translations to and from the
// parameters, and their dialogs (the three-page trim-and-shift wizard, the
// creep assistant and the trim options dialog). The engine is TrimShiftEngine.
#pragma once

#include "commands/CmdParamsCheck.h"
#include "dialogs/ZvCtlTypes.h"
#include "host/api/HostCalls.h"

struct SZvCab;

SZvCab* NewCmdMgrForTrimAndShift();
// The commands' check of their parameters (the wizard's too): the page
// range and the creep's signature size.
void TrimShiftCheckParams(SZvCab* params, PDDoc doc, CmdParamRefusals* refusals);
SZvCab* NewCmdMgrForCreep();
// Empties the cabinet and puts the trim-and-shift defaults.
void TrimAndShiftFillDefaultParams(SZvCab* params);

ASBool CmdMgrTrimAndShiftUI(SZvCab* manager, SZvCab* params);
ASBool CmdMgrCreepUI(SZvCab* manager, SZvCab* params);
SZvCab* CmdMgrTrimAndShiftDescriber(SZvCab* manager, SZvCab* params);

// "Requires" = "VF2.9[VF 2.9/VBF 1.1]" for a document-wide creep.
void TrimShiftSetIncompatibleFeatures(SZvCab* params);

// The creep assistant's cabinet ("UseWholeDoc", "SigSize", "UsePT", "PT",
// "WS", "MIM", "NewDoc", "CreepClass") from the parameters, and back.
void TranslateTrimShiftParamsToCreepAssistantParams(SZvCab* params, SZvCab* assistant);
void TranslateCreepAssistantParamsToTrimShiftParams(SZvCab* assistant, SZvCab* params);

// A new creep assistant description (the caller owns it). optionsExportCab
// is where its options button stores (null: the assistant's own values).
SZvCtlDialog* CreepAssistantDialog(bool withNewDoc, bool withOptions, SZvCab* optionsExportCab, bool classEnabled);
// Runs the trim options dialog on exportCab (null: the calling dialog's
// export cabinet); answers "go on".
int TrimShiftAdvanced(SMacDialogInfo* window, int controlId, int trigger, void* exportCab);

// The checks of the wizard's pages on their values (false keeps the page
// open; questions are asked where the check has one). pagesToDo is the
// page scope's count, frontPages the front document's page count (-1: none).
bool TrimShiftPage1ValuesOk(SZvCab* values, bool interactive, ASInt32 pagesToDo, ASInt32 frontPages);
bool TrimShiftPage2ValuesOk(SZvCab* values);
// storedTrim is "Trim" as the earlier pages stored it.
bool TrimShiftPage3ValuesOk(SZvCab* values, ASAtom storedTrim);
