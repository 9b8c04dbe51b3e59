// The split-and-merge command's three-step dialog (the UI procedure and the
// describer are declared with the command in PartialsCommand.h).
#pragma once

#include "commands/CmdTypes.h"

// Told before each step is shown (1, 2 or 3); lets tests act inside the steps.
struct SPartialsStepHook {
  void (*beforeStep)(int step, void* data) = nullptr;
  void* data = nullptr;
};

// Runs the three steps on the params; true when the user finished them. Step 2
// is rebuilt from the params each time it is shown; a missing or empty
// "WriteFileName" becomes "<F>-<2N>" (with "WriteDirectory") before step 3.
bool RunPartialsDialogSequence(SZvCab* params, const SPartialsStepHook* hook);
// The highest "PageList" key whose text is not empty or all blanks, -1 when none.
ASInt32 PartialsV5Dialog2GetHighestListOffset(SZvCab* params);
