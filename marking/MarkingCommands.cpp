// The page-marking commands' constructors for the command registry.
#include "marking/MarkingCommands.h"

#include "commands/CmdColl.h"
#include "marking/AddNumbersCommand.h"
#include "marking/BleedPrompt.h"
#include "marking/DataMergeCommand.h"
#include "marking/DefineBleeds.h"
#include "marking/FixPageSizesCommand.h"
#include "marking/MaskingTapeCommand.h"
#include "marking/MaskingTapeEngine.h"
#include "marking/MaskingTapeTool.h"
#include "marking/PageTools.h"
#include "marking/PeelOffInstall.h"
#include "marking/StickOnArt.h"
#include "marking/TrimShiftCommands.h"
#include "shell/ShellStart.h"

// Hands the registry a constructor pointer for each command name, so registering builds no manager
// here. The other calls put in place the peel-off processes, the imposition bleed prompt, the mask
// tool's start-up function and the hook that imposition uses to cancel pending masks.
void InstallMarkingCommands() {
  InstallPeelOffProcesses();
  SetVFCommandConstructor("AddNumbers", &NewCmdMgrForAddNumbers);
  SetVFCommandConstructor("TrimAndShift", &NewCmdMgrForTrimAndShift);
  SetVFCommandConstructor("Creep", &NewCmdMgrForCreep);
  SetVFCommandConstructor("PageSizes", &NewCmdMgrForFixPageSize);
  SetVFCommandConstructor("PageTools", &NewCmdMgrForImpDoc);
  SetVFCommandConstructor("DefineBleed", &NewCmdMgrForDefineBleed);
  SetVFCommandConstructor("StickOnPages", &NewCmdMgrForStickOnArt);
  SetVFCommandConstructor("VariableData", &NewCmdMgrForDataMerge);
  InstallImpositionBleedPrompt();
  SetVFCommandConstructor("AddMaskingTape", &NewCmdMgrForAddMaskingTape);
  // Takes the current set, changes one member and stores the whole set again. Starting from an
  // empty struct would wipe members that other code had already set.
  SShellStartSeams seams = ShellStartSeams();
  seams.initMaskTool = &InitMaskTool;
  SetShellStartSeams(seams);
  InstallPendingMaskImpositionHook();
}
