// The installer's screens and alerts: the message and question alerts, the
// pieces every installer dialog is built from (title, heading, bottom
// buttons, the modal run), the mode dialog and the success dialog.
//
// Texts come from the system message table by key; the dialogs are the
// dialog framework's, shown by its Qt layer.
#pragma once

#include <string>

#include "core/messages/MessageOutput.h"
#include "dialogs/ZvCtlDescription.h"
#include "dialogs/ZvCtlTypes.h"

// Bottom buttons of InstallerDialogButtons.
enum : int {
  kInstallerButtonInstall = 1,       // "installbutton", default, result 1
  kInstallerButtonUninstall = 2,     // "uninstallbutton", default, result 1
  kInstallerButtonBack = 4,          // "backbutton", result 16
  kInstallerButtonQuit = 8,          // "quitbutton", result 2
  kInstallerButtonQuitDefault = 16,  // "quitbutton", default, result 2
  kInstallerButtonContinue = 32,     // "continuebutton", default, result 1
};
inline constexpr int kInstallerResultMain = 1;
inline constexpr int kInstallerResultQuit = 2;
inline constexpr int kInstallerResultBack = 16;

// Modifier flags held while a button is pressed.
inline constexpr unsigned kInstallerControlKey = 0x40000;
inline constexpr unsigned kInstallerShiftKey = 0x20000;

// Headless runs: every alert's text is also written to standard error.
void InstallerSetAlertsToStandardError(bool on);

// An alert with one button ("common.button.ok", else "OK") and the icon of
// the message's kind (a note, a warning or an error); 1 when pressed.
int Message(const char* text, EAutoMessageType kind);
// A question: an alert with OK and Cancel ("common.button.cancel", else
// "Cancel") and the question's icon; 1 for OK, else 0.
int Confirm(const char* text);

// A new description titled text (or "Installer"), suggested size 500 by 300.
// The caller owns it.
ZvCtlDialogPtr InstallerDialogCreateDialog(const char* title);
// A heading: image resource 10010 at 32 by 32 and a static text; answers the text.
SZvCtlElem* InstallerDialogHeading(SZvCtlDialog* dialog, SZvCtlElem* parent, const char* text);
// The bottom buttons chosen by bits, in the order quit, back, install,
// uninstall, quit (default), continue.
void InstallerDialogButtons(SZvCtlDialog* dialog, SZvCtlElem* parent, int bits);
// Runs the description modally with cabinet as its values; every installer
// dialog shares one position cabinet, so each opens where the last was left.
// Answers the id of the button that closed it.
int InstallerDialogRun(SZvCtlDialog* dialog, SZvCab* cabinet);

// The mode dialog: 0 when the user quit, else 1 with *mode set (0 install,
// 1 uninstall, 2 open the plug-in folder; 3 when the value went missing).
bool ModeDialog(int* mode);
// The success dialog: the text, a check box ("successcheckbox", exported as
// "StartAcrobat") starting from *start, and a quit button. *start receives
// the stored value (false when absent), which is also answered.
bool SuccessDialog(const char* text, bool* start);

// The modifier flags held now (Control 0x40000, Shift 0x20000).
unsigned InstallerModifierFlags();
// Tests: answer these flags instead of the keyboard's (a negative value
// restores the keyboard).
void InstallerSetModifierFlagsForTesting(long flags);

// Frees the shared position cabinet (at the end of the program).
void InstallerDialogsEnd();
