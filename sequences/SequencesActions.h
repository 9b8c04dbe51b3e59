// What the buttons of the sequences element group do: play, create, edit,
// rename, duplicate, copy, move and delete sequences; delete, rename and
// duplicate categories; and the small dialogs they use (the add and edit
// dialogs of a sequence, the new-category dialog, the category prompt).
// Every change of the library takes the automatic backup first (after the
// change for copy and move).
#pragma once

#include <cstddef>

#include "commands/VFMemory.h"
#include "dialogs/ZvCtlTypes.h"

struct SSequencesElementInfo;

// Button callbacks (user data: the group's state).
int SequencesCtlPlayCallback(SMacDialogInfo* window, int controlId, int trigger, void* userData);
int SequencesCtlCreateCallback(SMacDialogInfo* window, int controlId, int trigger, void* userData);
int SequencesCtlEditCallback(SMacDialogInfo* window, int controlId, int trigger, void* userData);
int SequencesCtlRenameCallback(SMacDialogInfo* window, int controlId, int trigger, void* userData);
int SequencesCtlDuplicateCallback(SMacDialogInfo* window, int controlId, int trigger, void* userData);
int SequencesCtlDeleteCallback(SMacDialogInfo* window, int controlId, int trigger, void* userData);
int SequencesCtlCopyCallback(SMacDialogInfo* window, int controlId, int trigger, void* userData);
int SequencesCtlMoveCallback(SMacDialogInfo* window, int controlId, int trigger, void* userData);
int SequencesCatDeleteCallback(SMacDialogInfo* window, int controlId, int trigger, void* userData);
int SequencesCtlDuplicateCategoryCallback(SMacDialogInfo* window, int controlId, int trigger, void* userData);
int SequencesCtlRenameCategoryCallback(SMacDialogInfo* window, int controlId, int trigger, void* userData);

// Plays the selected sequence on the front document ("Velm:PlaybackSequence"):
// a library sequence is counted, one of the extra library is not; a batch
// sequence collects its messages. With showResults the sequences dialog shows
// them. Beeps and answers false without a sequence.
bool SequencesPlaybackProcessor(SMacDialogInfo* window, SSequencesElementInfo* state, bool showResults);
// Deletes the selected library sequence after asking, then offers to delete
// its category when it is empty now and not the default one.
void SequencesDeleteProcessor(SMacDialogInfo* window, SSequencesElementInfo* state);

// Edits a stored sequence; true when something was stored (newName gets the name).
bool SequenceEdit(SMacDialogInfo* window, SSequencesElementInfo* state, ASAtom category, const char* name,
                  char* newName, std::size_t size);
// The editor and the details dialog in a loop (Back returns to the editor);
// true on Finish. The details live in the export cabinet; name in and out.
bool RunSequencesAddEditDialogs(SMacDialogInfo* window, ASAtom category, SZvCab* list, char* name, std::size_t size,
                                SZvCab* exportCab);
// Asks for a new category name and adds the category; true when added.
bool DoAddSequenceCategoryDialog(ASAtom* key, char* name, std::size_t size, SZvCab* positions);
// Asks for a library category (list of the library's categories only, with
// the add-new item); its key or kVFNoCategory.
ASAtom PromptForNonsystemCategoryKey(ASAtom preselected, const char* prompt, const char* title);

// Implemented by the sequences dialog: shows the messages of a batch play
// (page 106) or the statistics page when there are none (messages adopted).
void SequencesDialogShowPlayResults(SMacDialogInfo* window, SZvCab* messages);
