// Seams to neighbours of the command system: see CommandSeams.h.
#include "commands/CommandSeams.h"

// Holds the embedding switches and the pointers to the installed seams, and forwards the command
// system's calls through them. Each forwarder tests the hooks record and then the one hook it
// needs, so a record may leave single hooks null. Installing keeps the pointer and copies nothing.
ASInt32 gXMLEmbedMode = 0;
ASInt32 gPDFXMode = 0;

namespace {
const SCmdStatusBox* gStatusBox = nullptr;
const SManualImpositionHooks* gManualHooks = nullptr;
}  // namespace

// Mode 0 gives false without PDF/X and true with it; mode 2 with PDF/X gives false; bit 0 gives
// true whatever the rest.
bool CommandListStoreWithoutAttachment() {
  return (gXMLEmbedMode & 1) != 0 || (gPDFXMode == 1 && (gXMLEmbedMode & 2) == 0);
}

void SetCmdStatusBox(const SCmdStatusBox* box) { gStatusBox = box; }
const SCmdStatusBox* CmdStatusBox() { return gStatusBox; }

void SetManualImpositionHooks(const SManualImpositionHooks* hooks) { gManualHooks = hooks; }

bool InManualImpositionWithSourceInTarget(ASInt32* count) {
  return gManualHooks && gManualHooks->inSourceInTarget && gManualHooks->inSourceInTarget(count);
}

void ManualImpositionFamilyLogCommand(PDDoc doc, SZvCab* record) {
  if (gManualHooks && gManualHooks->familyLogCommand) gManualHooks->familyLogCommand(doc, record);
}

void ManualImpositionFamilyProcHook(SZvCab* processOrRecord, SZvCab* playControl, ASInt32 stage) {
  if (stage < 1 || stage > 6) return;
  if (gManualHooks && gManualHooks->familyProcHook) gManualHooks->familyProcHook(processOrRecord, playControl, stage);
}

void ManualImpositionSetActiveFlagBasedOnCommand(ASAtom key) {
  if (gManualHooks && gManualHooks->setActiveFlagBasedOnCommand) gManualHooks->setActiveFlagBasedOnCommand(key);
}
