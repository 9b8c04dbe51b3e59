// Installs the menu procedures of the sequences dialogs: see SequencesInstall.h.
#include "sequences/SequencesInstall.h"

#include "commands/ImportedSequence.h"
#include "sequences/CmdListDisplay.h"
#include "sequences/PlayRemember.h"
#include "sequences/SequencesDialog.h"
#include "shell/ImpCommands.h"

namespace {

// The imported-sequence dialog shows its copy of the commands here.
void ShowImportedCommands(SZvCab* list, const char* title) {
  DisplayCommandListFromCab(list, false, false, false, kDisplayCommandListDetailed, nullptr, title);
}

}  // namespace

void InstallSequencesProcs() {
  SetImportedSequenceShowListProc(ShowImportedCommands);
  // Keep what other subsystems installed in the same record.
  SImpCommandProcs procs = GetImpCommandProcs();
  procs.sequences = &StartSequencesDialog;
  procs.rememberLast = &DoRememberLast;
  procs.startPlay = &StartPlay;
  SetImpCommandProcs(procs);
}
