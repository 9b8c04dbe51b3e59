// Installs the menu procedures of the sequences dialogs: see SequencesInstall.h.
#include "sequences/SequencesInstall.h"

#include "sequences/PlayRemember.h"
#include "sequences/SequencesDialog.h"
#include "shell/ImpCommands.h"

void InstallSequencesProcs() {
  // Keep what other subsystems installed in the same record.
  SImpCommandProcs procs = GetImpCommandProcs();
  procs.sequences = &StartSequencesDialog;
  procs.rememberLast = &DoRememberLast;
  procs.startPlay = &StartPlay;
  SetImpCommandProcs(procs);
}
