// Installs the menu procedures of the sequences dialogs: see SequencesInstall.h.
#include "sequences/SequencesInstall.h"

#include "commands/ImportedSequence.h"
#include "commands/VFMemory.h"
#include "sequences/SequencesBackup.h"
#include "sequences/CmdListDisplay.h"
#include "sequences/PlayRemember.h"
#include "sequences/SequencesDialog.h"
#include "shell/ImpCommands.h"
#include "shell/ImpositionInfoDialog.h"
#include "shell/TabbedDialogs.h"

namespace {

// The imported-sequence dialog shows its copy of the commands here.
void ShowImportedCommands(SZvCab* list, const char* title) {
  DisplayCommandListFromCab(list, false, false, false, kDisplayCommandListDetailed, nullptr, title);
}

// The info dialog's command page: the front document's whole history in the
// detailed outline (skipped records, who recorded them and their settings).
void* AddInfoCommandList(SZvCtlDialog* dialog, SZvCtlElem* parent, const char* label) {
  CommandListItemDescPtr state(
      NewCommandListItemDesc(nullptr, false, false, false, false, kDisplayCommandListDetailed));
  CommandListDialogElements(dialog, parent, state.get(), label, 380, 220);
  return state.release();
}

void ChangeInfoCommandList(void* state, SZvCab* list) {
  CommandListItemDescChangeCommandList(static_cast<SCommandListItemDesc*>(state), list);
}

void DestroyInfoCommandList(void* state) { DestroyCommandListItemDesc(static_cast<SCommandListItemDesc*>(state)); }

constexpr SInfoCommandListDisplay kInfoCommandList = {&AddInfoCommandList, &ChangeInfoCommandList,
                                                      &DestroyInfoCommandList};

}  // namespace

void InstallSequencesProcs() {
  SetImportedSequenceShowListProc(ShowImportedCommands);
  // The day's automatic backup comes before the first change of the library.
  VFMemorySetBeforeChangeProc([] { SequencesPerformAutobackupOncePerRun(); });
  // Keep what other subsystems installed in the same record.
  SImpCommandProcs procs = GetImpCommandProcs();
  procs.sequences = &StartSequencesDialog;
  procs.rememberLast = &DoRememberLast;
  procs.startPlay = &StartPlay;
  SetImpCommandProcs(procs);
  // Opening another tabbed main dialog closes the sequences dialog.
  SetTabbedVFDialogCloser(kSwitchedSequences, &CloseSequencesDialog);
  SetImpositionInfoCommandListDisplay(&kInfoCommandList);
}
