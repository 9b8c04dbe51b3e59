// Message output: every note, warning, error and yes/no question of the
// system goes through here.
//
// One global output mode decides where a message goes: nowhere (0, 3), the
// standard error stream (1), the host's alert (2, the mode at load), the
// system's own alert (4, and any other value), or a filter procedure (5; 6
// also passes questions to it and answers them by their default) that the
// command-list player uses to collect messages into a cabinet during
// automated runs. Windows are not drawn here: the alerts and questions go
// through replaceable hooks (SetMessageAlertHooks) whose defaults write to
// the standard error stream, so every mode works without a display; the
// dialog framework installs hooks that show real windows.
#pragma once

#include "host/api/ASTypes.h"

struct SZvCab;

// The type of a message.
enum EAutoMessageType : ASInt32 {
  kAutoMessageNote = 0,
  kAutoMessageWarning = 1,
  kAutoMessageError = 2,
  kAutoMessageConfirm = 3,
};

// Receives each message in modes 5 and 6, with the destination of the state.
using AutoMessageFilterProc = void (*)(const char* text, EAutoMessageType type, void* destination);

// The saved output state.
struct SAutoMessageState {
  ASInt32 mode;
  AutoMessageFilterProc filter;
  void* destination;
};

// The output mode (2 at load).
extern ASInt32 gAutoMessageMode;
// When set, messages are dropped and questions take their default. Never set by the system.
extern ASInt16 gInternalSilentFlag;
// Set while the message tables report on themselves, so that an alert does not
// look its button text up in the table that is reporting.
extern ASInt16 gAuto1NoStringLookup;

// Outputs a note, a warning or an error (UTF-8 text); nothing when silent.
void NoteMessageUTF8(const char* text);
void WarnMessageUTF8(const char* text);
void ErrMessageUTF8(const char* text);
// As ErrMessageUTF8 for a text in the platform's native encoding.
void ErrMessagePlatform(const char* text);
// Outputs text as a message of the given type (a confirmation type is output as an error).
void OutputMessageUTF8(const char* text, EAutoMessageType type);

// Asks a yes/no question: 1 for yes, 0 for no. Where no user can be asked
// (mode 6, silent) the default answers: 1 yes, 2 no; any other default raises
// "Internal error, unexpected request for a prompt during automation".
int ConfirmMessageUTF8(const char* text, int defaultAnswer);

// Mode 4 with a copy of title (null: the empty title).
void SetAlertZvCtlMode(const char* title);

// Mode 6 (confirmations set) or 5 collecting into cab (lent, not owned): each
// message becomes an entry {"T" type, "S" text} under the next anonymous key.
void AutoMessageSetZvCabListDest(SZvCab* cab, int confirmations);
// The destination cabinet while messages are collected (modes 5 and 6 with the
// cabinet filter), else null; *confirmations tells 1 for mode 6.
SZvCab* AutoMessageGetZvCabListDest(int* confirmations);

// Copy the mode, filter and destination out and back.
void SaveAutoMessageState(SAutoMessageState* state);
void RestoreAutoMessageState(const SAutoMessageState* state);

// The own alert: title (null: "Alert"), text, one OK button. Returns the run result.
int ZvCtlAlert(const char* title, const char* text);
// An alert with one to three buttons; returns 1, 2 or 3, the button chosen.
int ZvCtlAlertCustomButtons(const char* title, const char* text, const char* first, const char* second,
                            const char* third);

// Outputs the failure report of a task that raised code, as an error.
void AutoExceptionMessageUTF8(const char* taskName, ASErrorCode code);
// Outputs the failure report of a task for the error being handled: call it
// only inside a catch block, where every caught error reaches the user this
// one way. A host error is reported as AutoExceptionMessageUTF8 does, an
// allocation that failed as the host's out-of-memory error, any other
// standard error by its own text. Raises nothing: an error while reporting
// is dropped, as there is no one left to tell.
void AutoExceptionMessageCurrent(const char* taskName) noexcept;

// Does nothing (kept for callers that trace).
void TraceLog(const char* text);

// The code of "Internal error, unexpected request for a prompt during
// automation", registered on first need.
ASErrorCode AutoMessagePromptErrorCode();

// The windows behind the output, replaceable by the dialog framework and by
// hosts that answer from a script.
struct SMessageAlertHooks {
  // Shows an alert with buttonCount (1-3) buttons; buttons[0] is the default,
  // and with two or more the last one is the cancel button. Returns the run
  // result: the button number (1-3), or 7 when the window was closed otherwise.
  int (*alert)(const char* title, const char* text, const char* const* buttons, int buttonCount);
  // Asks a question with an OK and a Cancel button; 1 for OK, 0 otherwise.
  int (*confirm)(const char* question, const char* informative, const char* okText, const char* cancelText);
  // The host's alert (mode 2), given the text in the native encoding; its
  // icon is that of MessageAlertKind(), the kind being output.
  void (*hostAlert)(const char* nativeText);
};

// Installs hooks; a null member (or a null argument) restores that default.
void SetMessageAlertHooks(const SMessageAlertHooks* hooks);
// The kind of the alert the alert hook (or, in mode 2, the host alert hook)
// is asked to show, for its icon: the type of the note, warning or error
// being output, kAutoMessageConfirm for an alert with a choice of buttons (a
// question), kAutoMessageNote for any other.
EAutoMessageType MessageAlertKind();

// Headless runs have no user to answer a question: with this on, a
// confirmation that would be asked in a window goes to the host's alert
// (where the host offers one), which takes an answer a script queued for it
// ("OK" yes, "Cancel" no) and otherwise answers by the question's default as
// during automation (1 yes, 2 no; a question with any other default is not
// offered to the host, it is written on the standard error stream and raises
// the prompt error); and an error that would be shown to a user goes to the
// host's stop alert (where the host offers one), so that the host learns that
// the work failed. Off at load.
void SetMessageNoUserToAsk(bool on);
bool MessageNoUserToAsk();
