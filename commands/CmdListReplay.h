// Replaying command lists on documents, running a record's dialog, and undo
// of the last logged command.
//
// A replay is steered by a play control cabinet ("Caller", "Interactive",
// "OverrideUI", "UseActiveAVDoc", "CurrentPDDoc", "MessageCab",
// "NestingLevel", "DontEndManual") that each replayed command sees in its
// parameters as ".PlayControl". Nested replays (commands that run their own
// lists) go at most kReplayMaxNesting levels deep.
#pragma once

#include "commands/CmdTypes.h"
#include "host/api/HostCalls.h"

inline constexpr ASInt32 kReplayMaxNesting = 16;

// UI modes of records and lists.
enum ECmdUIMode : ASInt32 { kCmdUINone = 0, kCmdUIFull = 1, kCmdUIBatch = 2 };
const char* CmdUIModeName(ASInt32 mode);
// The mode of an atom; a missing or unknown one is "None".
ECmdUIMode CmdUIModeOf(ASAtom atom);

// The play control in ".PlayControl", made (owned by that entry) when missing.
SZvCab* ParamsGetOrCreatePlayControl(SZvCab* params);

// Replays the list on the document; true when every record ran and none was
// cancelled. Errors are reported as the failed task "cmdlist.task.replay".
bool ReplayCommandListOnPDDocInplace(SZvCab* list, PDDoc doc, SZvCab* playControl);
// The same for a list nested in a running command (a copy of the play control
// one level deeper, "DontEndManual" set).
bool ReplayNestedCommandList(SZvCab* list, PDDoc doc, SZvCab* playControl, const char* context);
// Asks for a PDF file ("cmd.list.3.a.8") and replays the list on it.
bool ReplayCommandListOnFilePrompt(SZvCab* list, PDDoc* doc, SZvCab* playControl);
// Opens the file and replays the list on it. On success the document goes to
// *doc when asked (the caller closes it), else it is opened in a window. On
// failure "cmd.list.3.a.7" is reported and the document closed unsaved.
bool ReplayCommandListOnASPathName(SZvCab* list, ASPathName path, ASFileSys fileSys, PDDoc* doc, SZvCab* playControl);

// Runs the record's command dialog on the parameters; true when accepted
// (the parameters then hold the result).
bool CmdRecRunUIFromCmdRec(SZvCab* record, SZvCab* params, const char* caller);
bool CmdRecRunUIFromCmdRecOwnParams(SZvCab* record, const char* caller);

// ---- Undo
// True when the document's last logged command can be undone; *key gets its
// key, or the atom "X" when there is no list or no record.
bool PDDocHasUndoableCommand(PDDoc doc, ASAtom* key);
// Replaces the record's "Control" by a copy of the registered command's; false when not registered.
bool PrepareCabForUndoProcessing(SZvCab* record);
// Asks "confirm.undo" with the command's name and the time since the record ran.
bool UndoConfirm(PDDoc doc, SZvCab* record);
// Undoes the last logged command and removes its record; true when done. The
// document must allow changes, as for a forward run.
bool PerformUndoOnPDDoc(PDDoc doc, bool withoutAsking);
