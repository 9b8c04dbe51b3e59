// The page-marking commands' constructors for the command registry.
#include "marking/MarkingCommands.h"

#include "commands/CmdColl.h"
#include "marking/PeelOffInstall.h"

void InstallMarkingCommands() {
  InstallPeelOffProcesses();
}
