// The sequences element group: the category and sequence pull-downs over the
// sequences library, its statistics text, search row and action buttons,
// which the sequences dialog, the play and remember dialogs and the choosers
// build with the bits they need. One state per group, bound to the dialog
// description (freed with it).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "commands/VFMemory.h"
#include "dialogs/ZvCtlTypes.h"

struct SSequencesElementInfo;

// Called after every statistics update.
using SequencesRefreshProc = void (*)(SMacDialogInfo* window, void* data, SSequencesElementInfo* state);

// Group bits: which elements SequencesDialogElements adds.
enum : std::uint32_t {
  kSeqElemPicture = 0x1,
  kSeqElemCategory = 0x2,
  kSeqElemSequence = 0x4,
  kSeqElemStats = 0x8,
  kSeqElemStatsNote = 0x10,
  kSeqElemCreate = 0x20,
  kSeqElemEdit = 0x40,
  kSeqElemManage = 0x80,
  kSeqElemMove = 0x200,
  kSeqElemCopyTo = 0x400,
  kSeqElemDuplicate = 0x800,
  kSeqElemRename = 0x1000,
  kSeqElemDelete = 0x2000,
  kSeqElemPlay = 0x4000,
  kSeqElemSearch = 0x8000,
  kSeqElemDeleteCategory = 0x10000,
  kSeqElemDuplicateCategory = 0x20000,
  kSeqElemRenameCategory = 0x40000,
  kSeqElemCompactButtons = 0x200000,
  kSeqElemEmptyChoice = 0x400000,
};

struct SSequencesElementInfo {
  SZvCtlElem* categoryPulldown = nullptr;
  SZvCtlElem* sequencePulldown = nullptr;
  SZvCtlElem* statsText = nullptr;
  SZvCtlElem* createButton = nullptr;
  SZvCtlElem* editButton = nullptr;
  SZvCtlElem* deleteButton = nullptr;
  SZvCtlElem* renameButton = nullptr;
  SZvCtlElem* duplicateOrMoveButton = nullptr;  // the last made of Duplicate, Copy to and Move
  SZvCtlElem* playButton = nullptr;             // or Manage when both are made
  SZvCtlElem* importExportButton = nullptr;
  SZvCtlElem* deleteCategoryButton = nullptr;
  SZvCtlElem* renameCategoryButton = nullptr;
  SZvCtlElem* duplicateCategoryButton = nullptr;
  SZvCtlElem* searchText = nullptr;
  SZvCtlElem* goButton = nullptr;
  SZvCtlElem* showAllButton = nullptr;
  // Edit, Play, Duplicate, Copy to and Move: enabled only while a sequence is chosen.
  std::vector<SZvCtlElem*> chosenSequenceButtons;
  std::uint32_t bits = 0;
  SequencesRefreshProc refresh = nullptr;
  void* refreshData = nullptr;
  std::string categoryKey;  // export keys of the two pull-downs
  std::string sequenceKey;
  bool namesAreTexts = false;   // the sequence pull-down exports its caption
  std::string defaultCategory;  // empty: none
  SItemListForCategoriesNameMatchInfo filter;
  SMacDialogInfo* window = nullptr;  // while the group is shown
};

// A new state bound to the dialog description (freed with it).
SSequencesElementInfo* NewSequencesElementInfo(SZvCtlDialog* dialog, SequencesRefreshProc refresh, void* refreshData,
                                               const char* categoryKey, const char* sequenceKey, bool namesAreTexts,
                                               const char* defaultCategory);
// Adds the elements of every bit set; answers the state.
SSequencesElementInfo* SequencesDialogElements(SZvCtlDialog* dialog, SZvCtlElem* parent, std::uint32_t bits,
                                               SSequencesElementInfo* state);

// ---- Reading the window

// The selected category-list key (kVFNoCategory for none).
ASAtom SequencesElementsSelectedListKey(SMacDialogInfo* window, SSequencesElementInfo* state);
// The selected library category: kVFNoCategory for none, the add-new item,
// the notice or an extra-library category.
ASAtom SequencesElementsGetSelectedCategoryByKey(SMacDialogInfo* window, SSequencesElementInfo* state);
// The caption of the selected sequence ("" for none).
std::string SequencesElementsSelectedItemName(SMacDialogInfo* window, SSequencesElementInfo* state);
bool SequencesElementsGetSelectedItemName(SMacDialogInfo* window, char* buffer, std::size_t size,
                                          SSequencesElementInfo* state);
// True when an extra-library category is selected; *listKey gets its list key
// and the name (when asked) is read from the extra library.
bool OemCategoryIsSelected(SMacDialogInfo* window, ASAtom* listKey, char* name, std::size_t size,
                           SSequencesElementInfo* state);
// The current values: category list key and sequence name (see the design of
// the group: names as texts need both; as atoms an empty name is allowed).
bool GetSequencesItemSelection(SMacDialogInfo* window, ASAtom* category, char* name, std::size_t size,
                               SSequencesElementInfo* state);

// ---- Refreshing

// Refills the sequence list of the selected category; selects `select` (or
// else the export cabinet's "Name"; once that name is found and selected,
// "Name" is removed), else keeps the index when asked, else the last item;
// then shows the statistics.
void SequencesElementsFillNames(SMacDialogInfo* window, SSequencesElementInfo* state, const char* select,
                                bool keepIndex);
void SequencesElementsQuickRefresh(SMacDialogInfo* window, bool refillCategories, SSequencesElementInfo* state);
void SequencesElementsDeepRefresh(SMacDialogInfo* window, bool refillCategories, SSequencesElementInfo* state);
// Refills the category list (with filter and notices) keeping nothing selected.
void SequencesElementsFillCategories(SMacDialogInfo* window, SSequencesElementInfo* state);
bool SequencesElementsSelectCategoryByKey(SMacDialogInfo* window, ASAtom listKey, SSequencesElementInfo* state);
bool SequencesElementsSelectItemByName(SMacDialogInfo* window, const char* name, SSequencesElementInfo* state);
// Selects the default category (found or added).
void SequencesElementsSelectDefaultCategory(SMacDialogInfo* window, SSequencesElementInfo* state);
void SequencesCtlShowStats(SMacDialogInfo* window, SSequencesElementInfo* state);
void SequencesEnableDisableButtons(SMacDialogInfo* window, SSequencesElementInfo* state);
// The key of the default category, found or added.
ASAtom SequencesDefaultCategoryKey(SSequencesElementInfo* state);
