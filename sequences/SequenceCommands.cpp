// The composite commands' constructors for the command registry.
#include "sequences/SequenceCommands.h"

#include "commands/CmdColl.h"
#include "sequences/ConditionCommand.h"
#include "sequences/PartialsCommand.h"

void InstallSequenceCommands() {
  SetVFCommandConstructor("Condition", &NewCmdMgrForCondition);
  SetVFCommandConstructor("SplitAndMerge", &NewCmdMgrForPartials);
}
