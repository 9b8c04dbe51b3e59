// Moving sequences in and out of the library: the import and export dialog
// of the sequences dialog, importing a command list (from the front
// document, a PDF or XML file, or another sequence) as a new sequence after
// the user has seen it in the editor, importing a whole library file with
// its name clashes, and exporting the library, a category or a sequence as an
// XML file.
//
// Imports store into categories of the library only (never the read-only
// extra library); a library import writes an internal backup first and
// stores each category's sequences in one write. Files come from others:
// the command-list readers' size limit and the list checks apply.
#pragma once

#include <string>

#include "core/cabinet/ZvCab.h"
#include "core/files/ZvFiles.h"
#include "dialogs/ZvCtlTypes.h"

struct SSequencesElementInfo;

// Control id of the Skip button of the clash dialogs.
inline constexpr int kSequenceImportSkipId = 10;

// The import and export dialog over the sequences dialog's export cabinet and
// element group; true when something was imported or exported.
bool RunSequencesImportExportDialog(SMacDialogInfo* window, SZvCab* exportCab, SSequencesElementInfo* state);
// The sequences dialog's Import and export button (user data: the group):
// stores the dialog's values, then runs the dialog above; a host error ends
// it with the failed-task message "uivf.seq.task.importexport".
int SequencesCtlImportExportCallback(SMacDialogInfo* window, int controlId, int trigger, void* userData);

// Imports the command list of a PDF file or the cabinet of an XML file: a
// command list becomes one sequence of the category (named like the file
// when the category has no sequence of that name), a library file is
// imported category by category; other records are refused with
// "uivf.seq.2.9". True when something was stored.
bool SequenceImportFromZvFileName(const SZvFileName* file, ASAtom category, SZvCab* exportCab,
                                  SSequencesElementInfo* state, SMacDialogInfo* window);
// Shows the list in the editor and the details dialog and stores it as a new
// sequence of the library category (the list adopted). No library category
// (none, the add-new item or one of the extra library) is refused with
// "hf.err.choose.category". True when stored; the calling dialog's lists
// then select it.
bool SequenceImportAddCab(ASAtom category, SZvCab* list, const char* offeredName, SZvCab* exportCab,
                          SSequencesElementInfo* state, SMacDialogInfo* window);
// Refuses a library (a category collection) that, imported into the library
// with every sequence stored as new, or replacing it, would make the library
// file larger or deeper than the next start reads ("uivf.seq.import.toolarge")
// or give it more key names than one file may hold, counted as the next start
// counts them ("uivf.seq.import.toomanykeys"); true when refused. Every limit
// is checked before anything is asked, backed up or stored.
bool SequencesRefuseOverLimits(SZvCab* library, bool replacing);
// Imports every category of a library cabinet that holds sequences, asking
// per category where it goes (Skip, Cancel) and per clashing sequence for a
// new name unless "OverwriteOnImport" is set in the export cabinet. Adds the
// number of sequences imported to *count. False when the cabinet holds no
// sequence ("uivf.seq.2.4", no backup written) or the user cancelled (what
// was imported before stays).
bool SequenceImportAddCatColl(SMacDialogInfo* window, SZvCab* library, SZvCab* exportCab, SSequencesElementInfo* state,
                              int* count);
// Writes the cabinet as an XML file the user names in the save panel
// (default name + ".xml"); no cabinet gives "uivf.seq.2.12". True when written.
bool SequenceExportCab(SZvCab* cab, const char* prompt, const char* defaultName);
// A copy of the sequence a dialog chose under "ImportCategory" (category-list
// key) and "ImportName" (sequence key), with its name and its category's name
// when asked; null when nothing is chosen or the sequence is gone.
SZvCab* SequenceImportChosenSequence(SZvCab* values, std::string* name, std::string* category);
