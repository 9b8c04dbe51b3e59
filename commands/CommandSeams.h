// What the command system needs of neighbours that are not built yet, as
// small replaceable seams with the defaults the command system's design
// gives when the neighbour is absent:
// - the embedding switches, which the shell's general preferences set;
// - the status box with its progress monitor and cancel test, which the
//   dialog framework provides (without it no progress is shown and the user
//   cannot cancel from a status box);
// - manual imposition's hooks (without manual imposition there is no
//   source-in-target mode: the hooks do nothing and the page offset is 0).
#pragma once

#include "host/api/HostCalls.h"

struct SZvCab;

// "EmbedXML" of the general preferences (0 when not set): bit 0 lists are
// stored without the attachment, bit 1 the attachment is stored also under
// PDF/X PreserveAll, bit 2 nothing is stored, bit 3 runs inside nested
// replays are logged.
extern ASInt32 gXMLEmbedMode;
// 1 when PDF/X PreserveAll is chosen, else 0.
extern ASInt32 gPDFXMode;

// True when lists are stored without the file attachment, by the switches above.
bool CommandListStoreWithoutAttachment();

// ---- Status box
struct SCmdStatusBox {
  // The shared progress monitor (auto-close as given) and its client data.
  ASProgressMonitor (*getProgressMonitor)(void** clientData, bool autoClose);
  // Shows the text (opening the box); opens the box without text; closes it.
  void (*setText)(const char* utf8);
  void (*open)();
  void (*close)();
  // True when the user has cancelled in the shown box.
  bool (*checkCancel)(void* clientData);
};
// Installs the status box (null: none). The record must outlive its use.
void SetCmdStatusBox(const SCmdStatusBox* box);
const SCmdStatusBox* CmdStatusBox();

// ---- Manual imposition
struct SManualImpositionHooks {
  // True while its source pages are held at the front of the target; *count gets their number.
  bool (*inSourceInTarget)(ASInt32* count);
  // Sees each logged record of a document.
  void (*familyLogCommand)(PDDoc doc, SZvCab* record);
  // Stage 1 to 6 of a run or replay (see the process manager and replay).
  void (*familyProcHook)(SZvCab* processOrRecord, SZvCab* playControl, ASInt32 stage);
  // Told which command runs by key.
  void (*setActiveFlagBasedOnCommand)(ASAtom key);
};
void SetManualImpositionHooks(const SManualImpositionHooks* hooks);

// The calls the command system makes; each does nothing (or answers false)
// while no hooks are installed.
bool InManualImpositionWithSourceInTarget(ASInt32* count);
void ManualImpositionFamilyLogCommand(PDDoc doc, SZvCab* record);
void ManualImpositionFamilyProcHook(SZvCab* processOrRecord, SZvCab* playControl, ASInt32 stage);
void ManualImpositionSetActiveFlagBasedOnCommand(ASAtom key);
