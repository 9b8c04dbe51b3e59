// Custom panels: the panel settings dialog (the look of panel buttons) and
// saving a panel record under a name chosen in the save dialog. Both are
// modal; the panel editor's Settings, Save as and unsaved-changes Save run
// them.
#pragma once

#include "shell/CustomPanelModel.h"

// The panel settings dialog on the shared panel settings. On OK the settings
// are committed and the record's window (when it has one) is rebuilt; true.
// Cancel changes nothing; false.
bool FlexibuttonsRunSettingsDialog(SFlexibuttonInfo* record);

// The save dialog, proposing name (the stored form; the custom control
// panel's internal name selects "save as the custom control panel"). The
// chosen name (the internal custom name, or the typed name with TAB, CR and
// LF made blanks) as an atom string valid for the run; null on Cancel. An
// empty typed name is refused ("uivfctl2b.14") with the dialog kept open.
const char* RunSaveFlexibuttonDialog(const char* name);

// Saves the record's lines (loaded position) under a name chosen in the save
// dialog: the record's own, or a free "Panel" name when it has none. The
// shown names of the standard and the custom control panel are refused
// ("uivfctl2b.51"); replacing a saved panel needs a yes ("uivfctl2b.61");
// both show the dialog again. After saving, broadcasts that panels changed
// (user action 39). The saved name as an atom string; null on Cancel. The
// record itself is not renamed.
const char* DoSaveFlexibutton(const SFlexibuttonInfo* record);
