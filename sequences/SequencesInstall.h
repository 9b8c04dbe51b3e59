// Installs the menu procedures of the sequences dialogs (Sequences, Remember,
// Playback) into the shell's command table, and the command-list display
// that the imported-sequence dialog uses. The plug-in's entry calls it
// before start-up builds the menus.
#pragma once

void InstallSequencesProcs();
