// The status box: the small modeless window long operations show (a line of
// text, a row of ten progress marks, a hint that Escape cancels).
//
// It is driven by plain functions, by one progress monitor handed to host
// operations and by cancel procedures the operations poll. Two process-wide
// cancel flags record that the user pressed Escape: the status flag (cleared
// whenever a box opens or its text is set) and the general flag (cleared only
// by ZvCancelClearFlag or by popping a saved state). Nested operations save
// and restore the state with PushStatusBox / PopStatusBox.
//
// Where the keyboard comes from is a seam: the windowed host installs a key
// source that takes pending key events from its queue; a headless run
// installs one fed by its script. Headless runs may also switch on a report of
// the text and progress on standard error (at most one progress line a second).
#pragma once

#include "host/api/ASFileTypes.h"

// Opens the box (or brings the open one to the front); clears the status cancel flag.
void OpenStatusBox();
// Ends the open box with result 0.
void CloseStatusBox();
// Clears the status cancel flag, opens the box if needed, sets its text and redraws it.
void SetStatusBoxTextUtf8(const char* text);
// Keeps at most 99 bytes of the title (never cut inside a character) for the
// next box; empty means the product's short name.
void SetStatusBoxTitleUtf8(const char* title);

// The status and general cancel flags; clearing clears both.
ASBool TestStatusCancelFlag();
ASBool ZvCancelTestFlag();
void ZvCancelClearFlag();

// Polls for Escape (at most once per three-second slot while the marks do not
// change) and answers the status cancel flag; 0 while the display is off.
ASBool CheckStatusBoxCancel(void* clientData);
// 1 at once when the general flag is set, else polls and answers the general flag.
ASBool CheckStatusBoxZvCancel(void* clientData);
// The two cancel procedures for host operations (client data null).
ASCancelProc StatusBoxGetCancelProc(void** clientData);
ASCancelProc StatusBoxGetZvCancelProc(void** clientData);
// The process's one progress monitor (client data null); sets its auto-close switch.
ASProgressMonitor StatusBoxGetProgressMonitor(void** clientData, ASBool autoClose);

// Saves the cancel flags and the progress duration and value.
void PushStatusBox();
// Drops the top saved state, closes the box and restores the two cancel
// flags; nothing when no state is saved.
void PopStatusBox();

// ---- Seams and switches ----
// The display switch (on from the start): while off no box is shown and polls answer 0.
void StatusBoxSetDisplay(bool on);
// Answers true when a release of the Escape key was among the pending key
// events (taken from the queue); null restores "no keyboard".
using StatusBoxKeySource = bool (*)(void* userData);
void StatusBoxSetKeySource(StatusBoxKeySource source, void* userData);
// The clock in whole seconds; null restores the system's monotonic clock.
using StatusBoxClock = long long (*)();
void StatusBoxSetClock(StatusBoxClock clock);
// Reports texts and progress on standard error (headless runs).
void StatusBoxSetStderrReport(bool on);
// The marks shown now (0..10) and whether a box is open (for tests and the host).
int StatusBoxMarksShown();
bool StatusBoxIsOpen();
