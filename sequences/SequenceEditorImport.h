// Importing commands into the sequence editor: a dialog that picks a
// command-list file (from the recent XML-file list "ImportXMLFile") or
// another sequence of the library, shows a one-line summary and the details
// of its commands, and hands them over either as they are (editable) or
// wrapped into one imported-sequence step that keeps a copy of them with
// their origin.
#pragma once

#include "core/cabinet/ZvCab.h"

// Runs the dialog over the export cabinet (its choices are kept there); the
// command list to insert (the caller owns it), or null when cancelled or
// nothing could be read ("uivf.seq.2.6"). *editable tells whether the
// commands come one by one.
SZvCab* CmdlistToImportToSequenceEditor(SZvCab* exportCab, bool* editable);
// The command list for the dialog's values: "ImportType" "E3" the file under
// "ImportXMLFile", "E6" the sequence chosen under "ImportCategory" and
// "ImportName". As it is when editable is forced or "ImportEditable" is
// true; otherwise a new list of one "ImportedSequence" record holding copies
// of its commands, the time and the origin. Null when nothing can be read.
SZvCab* ImportToSequenceEditorCmdlistFromParams(SZvCab* values, bool forceEditable, bool* editable);
