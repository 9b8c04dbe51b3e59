// Installs the menu procedures of the sequences dialogs (Sequences, Remember,
// Playback) into the shell's command table, the sequences dialog's closer
// among the tabbed main dialogs, and the command-list displays that the
// imported-sequence dialog and the imposition info dialog's command page
// use. The plug-in's entry calls it before start-up builds the menus.
#pragma once

void InstallSequencesProcs();
