// The imposition commands' constructors for the command registry.
#include "imposition/ImpositionCommands.h"

#include "commands/CmdColl.h"
#include "imposition/BookletCommand.h"
#include "imposition/CreateSample.h"
#include "imposition/InsertPagesCommand.h"
#include "imposition/ManualImpositionCommands.h"
#include "imposition/ManualImpositionPalette.h"
#include "imposition/NupCommand.h"
#include "imposition/PageOrderCommands.h"
#include "imposition/ShuffleCommand.h"
#include "imposition/SplitPagesCommand.h"

// Ties each imposition command's name to the function that makes its command manager. Only the
// addresses are handed over, so no manager is built here. The names are the keys under which the
// registry gets the constructors, and a new command of this kind needs its own line.
void InstallImpositionCommands() {
  SetVFCommandConstructor("CreateSample", &NewCmdMgrForCreateTestFile);
  SetVFCommandConstructor("SimpleBooklet", &NewCmdMgrForBooklet);
  SetVFCommandConstructor("Nup", &NewCmdMgrForNup);
  SetVFCommandConstructor("StepAndRepeat", &NewCmdMgrForStepAndRepeat);
  SetVFCommandConstructor("Shuffle", &NewCmdMgrForShuffle);
  SetVFCommandConstructor("InsertBlanks", &NewCmdMgrForInsertBlanks);
  SetVFCommandConstructor("EvenOddShuffle", &NewCmdMgrForEvenOddShuffle);
  SetVFCommandConstructor("ReversePageOrder", &NewCmdMgrForReverseDocument);
  SetVFCommandConstructor("Join2Pages", &NewCmdMgrForJoin2Pages);
  SetVFCommandConstructor("Splitter", &NewCmdMgrForSplitter);
  // The manual imposition commands and their palette do their own registration, so changes to them
  // belong in those functions.
  InstallManualImpositionCommands();
  InstallManualImpositionPalette();
}
