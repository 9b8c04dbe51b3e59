// The imported-sequence command ("ImportedSequence"): one step of a command
// list that stands for a whole other list, copied from an XML file (or the
// command history of a PDF) or from a sequence of the library. It keeps its
// copy of the commands with where and when they were copied, replays them in
// order, tells whether its origin changed since, takes a fresh copy on
// request and can be dissolved into its commands in the sequence editor.
//
// Parameters: "Subcommands" (an array of command records, keys from 0),
// "Time" (when copied, "D:%Y%m%d%H%M%S"), and the origin: "File" (a UTF-8
// path; decides when not empty) or "Category" and "Sequence" (the library's
// whole names) with "CategoryKey" (the category's key in the category list;
// copies made before it was stored have none). The origin is found as
// VFMemoryFindSequenceRef finds a stored reference.
// The dialog sets ".Expand" when the user chose to make the step editable.
#pragma once

#include <cstddef>

#include "commands/CmdTypes.h"

// The command manager (the caller owns it until the collection adopts it).
// The command is not offered in the sequence editor's list of commands.
SZvCab* NewCmdMgrForImportedSequence();

// "Control:Start": replays each command of "Subcommands" on the source
// document as a nested list ("IS%d"), on a copy of the caller's play control
// that is not interactive and does not follow the front document (the
// caller's own play control is left as it is). The first failure reports
// "importedsequence.err.1" (its number from 1 and the brief summary),
// cancels the run and leaves the remaining commands unrun.
EProcManOutcome ImportedSequenceCallBackStart(SZvCab* process, SZvCab* argument);
// The dialog: origin, time and comparison with the origin, the Details,
// Update and Make editable buttons. 1 when confirmed (with ".Expand" true
// when made editable), 0 when cancelled.
ASBool CmdMgrImportedSequenceUI(SZvCab* manager, SZvCab* params);
// Description lines: the full summary, the time, then the short outline of
// the commands (indented by spaces). The caller owns the result.
SZvCab* CmdMgrImportedSequenceDescriber(SZvCab* manager, SZvCab* params);

// ---- Origin
// A new cabinet with the origin's command list, or null when it cannot be
// read (no origin, a missing file or sequence, a text that does not parse).
SZvCab* ImportedSequenceReadFromParams(SZvCab* params);
SZvCab* ImportedSequenceReadFromXMLParams(SZvCab* params);
SZvCab* ImportedSequenceReadFromSequenceParams(SZvCab* params);
// Puts copies of the list's records (keys 0 to the highest, gaps closed up)
// into a new "Subcommands" and the current time into "Time".
void ImportedSequenceIntoParamsFromCmdlist(SZvCab* params, SZvCab* list);
// Reads the origin into the parameters; false (parameters unchanged) when it
// cannot be read.
bool UpdateSequenceFromOriginal(SZvCab* params);
// Results of the comparison with the origin.
enum : int { kImportedSequenceSame = 0, kImportedSequenceDiffers = 1, kImportedSequenceUnreadable = 2 };
// Compares the copy with the origin by their XML digests; the parameters
// stay unchanged.
int ImportedSequenceCompareToOriginal(SZvCab* params);

// ---- The list it sits in
// Replaces the imported sequence at the list index by copies of its commands
// (in order, from that index on; later items move down). False, with the list
// unchanged, when that item is not an imported sequence with "Subcommands".
bool ExpandImportedSequenceInCmdList(SZvCab* list, ASInt32 index);
// One line saying where the commands come from: brief (the file or sequence
// name) or full (with the folder or the category). At most size - 1 bytes,
// whole characters, terminated.
void ImportedSequenceSummary(SZvCab* params, char* buffer, std::size_t size, bool brief);
// Bytes that hold a brief summary.
inline constexpr std::size_t kImportedSequenceBriefBytes = 501;
// Highest key of "Subcommands", -1 without one.
ASInt32 ImportedSequenceHighestSequenceOffset(SZvCab* params);

// The command-list display the Details button uses (the list adopted, the
// window title); installed by the sequences library. Without one the button
// only beeps.
using ImportedSequenceShowListProc = void (*)(SZvCab* list, const char* title);
void SetImportedSequenceShowListProc(ImportedSequenceShowListProc proc);
