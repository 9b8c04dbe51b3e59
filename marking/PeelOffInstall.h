// Hands the peel-off process callbacks of this library (StripOff.h) to the
// peel-off commands, whose managers, dialogs and chooser live with the
// imposition commands (imposition/PeelOffCommands.h), and so registers them.
#pragma once

// Called from InstallMarkingCommands, before start-up builds the registry.
void InstallPeelOffProcesses();
