// The bleed prompt: when pages with a bleed are placed onto other pages in
// the "Prompt" bleed mode, the user is asked once whether to use or ignore
// the bleed. The answer can become the prompt's default and, with "do not
// show again", the bleed mode itself (general preferences).
#pragma once

#include "host/api/HostCalls.h"

struct SZvCab;

// Shows the question on values (import and export); true when confirmed
// with OK, the choice left under "BleedMode" (atom "Use" or "Ignore").
bool ImpositionBleedPrompt(SZvCab* values);
// After a confirmed prompt: updates and stores the preferences the answer
// changes; true when "DontShowAgain" was set (the caller then tells the user).
bool ImpositionBleedPromptStore(SZvCab* values);
// Registers the prompt as the imposition engine's bleed-prompt hook, keeping
// the other hooks already installed.
void InstallImpositionBleedPrompt();
