// Installs the menu procedures of the sequences dialogs (Sequences, Remember,
// Playback) into the shell's command table. The plug-in's entry calls it
// before start-up builds the menus.
#pragma once

void InstallSequencesProcs();
