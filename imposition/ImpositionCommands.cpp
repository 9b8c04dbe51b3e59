// The imposition commands' constructors for the command registry.
#include "imposition/ImpositionCommands.h"

#include "commands/CmdColl.h"
#include "imposition/CreateSample.h"

void InstallImpositionCommands() {
  SetVFCommandConstructor("CreateSample", &NewCmdMgrForCreateTestFile);
}
