// The sequences element group: see SequencesElements.h. The button
// callbacks live in SequencesActions.cpp.
#include "sequences/SequencesElements.h"

#include <string>

#include "core/cabinet/ZvCabHelpers.h"
#include "core/cabinet/ZvCabItemList.h"
#include "core/glue/HostGlue.h"
#include "core/messages/MessageTable.h"
#include "core/text/Utf8.h"
#include "dialogs/ZvCtlActions.h"
#include "dialogs/ZvCtlBuild.h"
#include "dialogs/ZvCtlDescription.h"
#include "dialogs/ZvCtlExport.h"
#include "dialogs/ZvCtlPlatform.h"
#include "pdf/DateStamps.h"
#include "sequences/SequencesActions.h"
#include "sequences/SequencesImport.h"
#include "sequences/SequencesManager.h"

namespace {

// Builds a group of dialog elements for picking a sequence and keeps the group in step while its
// window is open. NewSequencesElementInfo makes the shared state, and SequencesDialogElements then
// adds the requested elements and hands that state to their callbacks as user data. A category
// change refills the sequence names, and each completed name refill ends in SequencesCtlShowStats,
// which writes the statistics, enables the buttons that need a chosen sequence and calls the
// owner's refresh procedure. Search stores the typed text in the state's filter, which both list
// fills read. Selections are lost by a category refill, so the refresh functions read them first
// and restore them afterwards.
constexpr char kPointerType[] = "PSequencesElementInfo";
// The resource number of the sequences picture.
constexpr int kSequencesPicture = 141;

// An element that was not built has a null pointer and gives id 0, so callers can pass optional
// elements without testing them first.
int IdOf(SZvCtlData* data, SZvCtlElem* elem) { return elem ? ZvCtlPlatformGetElemControlId(data, elem) : 0; }

// The category pull-down also holds entries that are not categories: the add-new item and the
// no-match notice. Their keys, and the key for no category, must be ruled out before a key is used
// for a library lookup.
bool IsCategoryKey(ASAtom key) {
  return key != kVFNoCategory && key != ASAtomFromString(kVFAddNewCategoryKey) &&
         key != ASAtomFromString(kVFNoMatchKey);
}

// The category (of either library) behind a list key exists.
bool ListKeyExists(ASAtom listKey) {
  // Special entries are refused here, so the lookup below sees just keys that can stand for a
  // category.
  if (!IsCategoryKey(listKey)) return false;
  return VFWithCategoryListKey(listKey, [](ASAtom key) { return VFMemoryCategoryExistsByKey(key); });
}

// Turns a stored time stamp into display text. A missing stamp is passed on as an empty string
// rather than a null pointer, and the buffer starts out empty so that it is a valid string
// whatever the formatter writes.
std::string DisplayStamp(SZvCab* list, const char* key) {
  const char* stamp = ZvCabGetString(list, key);
  char text[200] = "";
  FormatAcrobatTimeStampString(stamp ? stamp : "", -1, text, sizeof text);
  return text;
}

// A row label sized like the other row label of the group, so that the
// category and sequence pull-downs line up.
SZvCtlElem* RowLabel(SZvCtlDialog* dialog, SZvCtlElem* parent, const char* textKey) {
  SZvCtlElem* label = ZvCtlAddNewElement(dialog, zvCtlStaticText, zvCtlFlag_SameRow | zvCtlFlag_OwnsItemList, -1,
                                         GetSystemMessage(textKey), parent);
  // Both labels get the same two captions as their item list, whichever text they show, so
  // measuring either one gives the same width. A further row label in this column would need its
  // caption added here too. The label is made with the flag for owning its list, so the list is
  // not freed here.
  SZvCab* captions = ZvCabNewInner();
  for (const char* key : {"common.desc.category", "dlg.play.3"})
    ZvCtlAddListItemToCab(captions, GetSystemMessage(key), ASAtomNull);
  ZvCtlElemSetItemList(captions, label);
  return label;
}

// ---- Callbacks of the elements

int WindowSlotCallback(SMacDialogInfo* window, int, int trigger, void* userData) {
  auto* state = static_cast<SSequencesElementInfo*>(userData);
  // The window pointer is valid from the init trigger until the closing trigger; clearing it then
  // keeps the state from pointing at a window that is gone.
  if (trigger == zvCtlTrigInit) state->window = window;
  else if (trigger == zvCtlTrigClosing) state->window = nullptr;
  return zvCtlCbGoOn;
}

// Handles the whole life of the category list: filling it, repairing the stored category before it
// is loaded, setting the buttons after the load, and reacting to the user's choice.
int SequencesCategoryListCallback(SMacDialogInfo* window, int, int trigger, void* userData) {
  auto* state = static_cast<SSequencesElementInfo*>(userData);
  SZvCtlData* data = ZvCtlDataForDialog(window);
  if (data == nullptr) return zvCtlCbGoOn;
  switch (trigger) {
    case zvCtlTrigItemsFilled: SequencesElementsFillCategories(window, state); break;
    case zvCtlTrigBeforeElemLoad: {
      SZvCab* values = data->valueCab;
      // Without a default category there is nothing to fall back on, so the stored value is left
      // as it is.
      if (state->defaultCategory.empty() || values == nullptr) break;
      // A stored category that still exists is kept; the steps below replace just one that was
      // deleted or never set.
      if (ListKeyExists(ZvCabGetAtom(values, state->categoryKey.c_str(), kVFNoCategory))) break;
      // The order matters: finding the default may add it to the library, so the list is refilled
      // afterwards to include it, and its key is stored last for the load that follows to select.
      const ASAtom key = SequencesDefaultCategoryKey(state);
      SequencesElementsFillCategories(window, state);
      ZvCabPutAtom(values, state->categoryKey.c_str(), key);
      break;
    }
    case zvCtlTrigAfterLoad: SequencesEnableDisableButtons(window, state); break;
    case zvCtlTrigSelChanged: {
      // Selection changes raised while values are being loaded are ignored; the after-load trigger
      // sets the buttons once loading is done.
      if (data->loadingDepth > 0) break;
      const ASAtom key = SequencesElementsSelectedListKey(window, state);
      if (key == ASAtomFromString(kVFAddNewCategoryKey)) {
        // The window position is stored first because the add-category dialog receives the same
        // position cabinet.
        ZvCtlStorePos(window, data);
        ASAtom added = kVFNoCategory;
        char name[300];
        const bool made = DoAddSequenceCategoryDialog(&added, name, sizeof name, data->positionCab);
        // Refilled whether or not a category was made. The selection must then leave the add-new
        // item: it goes to the new category, or to the default one when the dialog made none.
        SequencesElementsFillCategories(window, state);
        if (made) SequencesElementsSelectCategoryByKey(window, added, state);
        else SequencesElementsSelectDefaultCategory(window, state);
      }
      SequencesEnableDisableButtons(window, state);
      // With no name to select and no index to keep, the new category starts at the remembered
      // name if it has it, otherwise at its last sequence. This also updates the statistics.
      SequencesElementsFillNames(window, state, nullptr, false);
      break;
    }
    default: break;
  }
  return zvCtlCbGoOn;
}

int SequencesNameCallback(SMacDialogInfo* window, int, int trigger, void* userData) {
  auto* state = static_cast<SSequencesElementInfo*>(userData);
  SZvCtlData* data = ZvCtlDataForDialog(window);
  if (data == nullptr) return zvCtlCbGoOn;
  // The names depend on the selected category, so the list is filled just before the stored
  // sequence is loaded into it. Once loaded, or when the user picks another, only the statistics
  // need updating.
  if (trigger == zvCtlTrigBeforeElemLoad) SequencesElementsFillNames(window, state, nullptr, false);
  else if (trigger == zvCtlTrigAfterLoad || trigger == zvCtlTrigSelChanged) SequencesCtlShowStats(window, state);
  return zvCtlCbGoOn;
}

// Keeps Go and Show all enabled just while the search field holds text. The trigger argument is
// not used, so SearchShowAllCallback can call this directly.
int SearchTypedCallback(SMacDialogInfo* window, int, int, void* userData) {
  auto* state = static_cast<SSequencesElementInfo*>(userData);
  SZvCtlData* data = ZvCtlDataForDialog(window);
  if (data == nullptr) return zvCtlCbGoOn;
  const bool typed = !MacCocoaDialogGetItemTextString(window, IdOf(data, state->searchText)).empty();
  ZvCtlEnableOrDisableElem(window, data, state->goButton, typed);
  ZvCtlEnableOrDisableElem(window, data, state->showAllButton, typed);
  return zvCtlCbGoOn;
}

// Applies the typed text as the filter. Typing alone changes no list: the fills read
// state->filter, which is set here.
int SearchGoCallback(SMacDialogInfo* window, int, int, void* userData) {
  auto* state = static_cast<SSequencesElementInfo*>(userData);
  SZvCtlData* data = ZvCtlDataForDialog(window);
  if (data == nullptr) return zvCtlCbGoOn;
  state->filter.filter = MacCocoaDialogGetItemTextString(window, IdOf(data, state->searchText));
  // Go is disabled because its text is now applied; the next edit that leaves text in the field
  // enables it again through SearchTypedCallback. Show all stays as it was, so the filter can be
  // removed.
  ZvCtlEnableOrDisableElem(window, data, state->goButton, false);
  SequencesElementsDeepRefresh(window, true, state);
  return zvCtlCbStop;
}

int SearchShowAllCallback(SMacDialogInfo* window, int, int, void* userData) {
  auto* state = static_cast<SSequencesElementInfo*>(userData);
  SZvCtlData* data = ZvCtlDataForDialog(window);
  if (data == nullptr) return zvCtlCbGoOn;
  // Show all is a search for nothing: the field is emptied, the buttons are updated from the empty
  // field, and the Go step then stores an empty filter and refreshes both lists. The field must be
  // cleared first because both calls read it.
  MacCocoaDialogSetItemText(window, IdOf(data, state->searchText), "");
  SearchTypedCallback(window, 0, zvCtlTrigTextChanged, state);
  return SearchGoCallback(window, 0, zvCtlTrigClick, state);
}

void DestroyState(void* pointer) { delete static_cast<SSequencesElementInfo*>(pointer); }

}  // namespace

// Makes the state that the other functions here need. Null arguments get defaults: "Type" and
// ".Name" as export keys, and an empty default category, which means none.
SSequencesElementInfo* NewSequencesElementInfo(SZvCtlDialog* dialog, SequencesRefreshProc refresh, void* refreshData,
                                               const char* categoryKey, const char* sequenceKey, bool namesAreTexts,
                                               const char* defaultCategory) {
  auto* state = new SSequencesElementInfo;
  state->refresh = refresh;
  state->refreshData = refreshData;
  state->categoryKey = categoryKey ? categoryKey : "Type";
  state->sequenceKey = sequenceKey ? sequenceKey : ".Name";
  state->namesAreTexts = namesAreTexts;
  state->defaultCategory = defaultCategory ? defaultCategory : "";
  // The dialog's private cabinet takes ownership and frees the state through DestroyState, so
  // callers must not delete it or use it after the dialog description is gone.
  ZvCabPutPointerNamedType(ZvCtlGetDialogAnonPrivateCabinet(dialog), "", kPointerType, state, &DestroyState);
  return state;
}

// Adds elements in a fixed order, whatever the order of the bits. Element pointers for bits that
// are not set stay null, and the rest of the code has to allow for that.
SSequencesElementInfo* SequencesDialogElements(SZvCtlDialog* d, SZvCtlElem* parent, std::uint32_t bits,
                                               SSequencesElementInfo* state) {
  // Bits are accumulated, so a group may be built in several calls. Later code reads the union,
  // for example SequencesElementsFillNames when it looks for the empty-choice bit.
  state->bits |= bits;
  const std::uint32_t style = (bits & kSeqElemCompactButtons) ? zvCtlFlag_Compact : 0;
  // Follows the most recently added element, which gets the window callbacks at the end.
  SZvCtlElem* last = nullptr;
  if (bits & kSeqElemPicture) {
    ZvCtlAddNewElementWithResourceRef(d, zvCtlIcon, zvCtlFlag_SameRow, -1, kSequencesPicture, parent);
    last = ZvCtlAddNewElement(d, zvCtlStaticText, 0, -1, GetSystemMessage("dlg.sequences.1"), parent);
  }
  if (bits & kSeqElemCategory) {
    RowLabel(d, parent, "common.desc.category");
    SZvCtlElem* pull = ZvCtlAddNewElement(d, zvCtlPullDown, zvCtlFlag_OwnsItemList, -1, "", parent);
    ZvCtlForceElementSize(250, 0, pull);
    ZvCtlSetExportKeyListAtom(state->categoryKey.c_str(), pull);
    for (int trigger : {zvCtlTrigItemsFilled, zvCtlTrigBeforeElemLoad, zvCtlTrigAfterLoad, zvCtlTrigSelChanged})
      ZvCtlSetActionCallback(pull, trigger, SequencesCategoryListCallback, state);
    state->categoryPulldown = last = pull;
  }
  if (bits & kSeqElemSequence) {
    RowLabel(d, parent, "dlg.play.3");
    SZvCtlElem* pull = ZvCtlAddNewElement(d, zvCtlPullDown, zvCtlFlag_OwnsItemList, -1, "", parent);
    ZvCtlForceElementSize(250, 0, pull);
    // This choice decides what is exported under the sequence key: the caption as text, or the
    // item's atom. GetSequencesItemSelection tests the same flag and must read the value in the
    // matching form.
    if (state->namesAreTexts) ZvCtlSetExportKeyListString(state->sequenceKey.c_str(), pull);
    else ZvCtlSetExportKeyListAtom(state->sequenceKey.c_str(), pull);
    for (int trigger : {zvCtlTrigBeforeElemLoad, zvCtlTrigAfterLoad, zvCtlTrigSelChanged})
      ZvCtlSetActionCallback(pull, trigger, SequencesNameCallback, state);
    state->sequencePulldown = last = pull;
  }
  if (bits & kSeqElemSearch) {
    ZvCtlAddNewElement(d, zvCtlStaticText, zvCtlFlag_SameRow, -1, GetSystemMessage("common.desc.search"), parent);
    state->searchText = ZvCtlAddNewElement(d, zvCtlEditText, zvCtlFlag_SameRow, -1, "", parent);
    ZvCtlSetExportKeyEditString(".MatchString", 0, state->searchText);
    ZvCtlElemSetInitialToolTip(GetSystemMessage("dlg.sequences.tip.1"), state->searchText);
    ZvCtlSetActionCallback(state->searchText, zvCtlTrigTextChanged, SearchTypedCallback, state);
    SZvCtlElem* row = ZvCtlAddNewElement(d, zvCtlLayoutGroup, 0, -1, "", parent);
    // Both search buttons start disabled because the field starts empty; SearchTypedCallback
    // enables them.
    state->goButton = ZvCtlBuildMessageButton(
        d, row, "common.button.go", zvCtlFlag_SameRow | zvCtlFlag_Disabled | style, -1, SearchGoCallback, state);
    state->showAllButton = last = ZvCtlBuildMessageButton(d, row, "common.button.showall", zvCtlFlag_Disabled | style,
                                                          -1, SearchShowAllCallback, state);
  }
  if (bits & kSeqElemStats) {
    SZvCtlElem* page = ZvCtlAddNewElement(d, zvCtlAlternativePage, zvCtlFlag_Initially, 105, "", parent);
    // The line breaks are a placeholder until SequencesCtlShowStats writes the real text.
    state->statsText = ZvCtlAddNewElement(d, zvCtlStaticText, 0, -1, "\n\n\n", page);
    ZvCtlForceElementSize(400, 0, state->statsText);
    last = state->statsText;
    // The note belongs to the statistics page, so its bit has no effect unless the statistics bit
    // is set in the same call.
    if (bits & kSeqElemStatsNote)
      last = ZvCtlAddNewElement(d, zvCtlStaticText, 0, -1, GetSystemMessage("dlg.sequences.2"), page);
  }
  if (bits & kSeqElemCreate) {
    ZvCtlAddNewElement(d, zvCtlStaticText, zvCtlFlag_SameRow, -1, GetSystemMessage("dlg.sequences.10"), parent);
    state->createButton = last =
        ZvCtlBuildMessageButton(d, parent, "dlg.sequences.11", style, -1, SequencesCtlCreateCallback, state);
    ZvCtlAddNewElement(d, zvCtlStaticText, zvCtlFlag_SameRow, -1, GetSystemMessage("dlg.sequences.12"), parent);
    state->importExportButton = last =
        ZvCtlBuildMessageButton(d, parent, "dlg.sequences.13", style, -1, SequencesCtlImportExportCallback, state);
  }
  // The action buttons share one row.
  const std::uint32_t actionBits = kSeqElemEdit | kSeqElemPlay | kSeqElemManage | kSeqElemRename | kSeqElemDuplicate |
                                   kSeqElemDelete | kSeqElemCopyTo | kSeqElemMove | kSeqElemDeleteCategory |
                                   kSeqElemDuplicateCategory | kSeqElemRenameCategory;
  // The row exists only when an action bit is set. A new action button must have its bit added to
  // the mask above; otherwise, when it is the sole action requested, its parent would be null.
  SZvCtlElem* row = (bits & actionBits) ? ZvCtlAddNewElement(d, zvCtlLayoutGroup, 0, -1, "", parent) : nullptr;
  const std::uint32_t inRow = zvCtlFlag_SameRow | style;
  if (bits & kSeqElemEdit) {
    state->editButton = last =
        ZvCtlBuildMessageButton(d, row, "common.button.edit", inRow, -1, SequencesCtlEditCallback, state);
    // Being in this list is what ties a button to the chosen sequence: SequencesCtlShowStats goes
    // through the list and enables or disables each entry.
    state->chosenSequenceButtons.push_back(last);
  }
  if (bits & kSeqElemPlay) {
    state->playButton = last =
        ZvCtlBuildMessageButton(d, row, "dlg.play.5", inRow, -1, SequencesCtlPlayCallback, state);
    state->chosenSequenceButtons.push_back(last);
  }
  // Manage is left out of chosenSequenceButtons, so it does not wait for a sequence to be chosen.
  if (bits & kSeqElemManage)
    state->playButton = last =
        ZvCtlBuildMessageButton(d, row, "common.button.manage", inRow, -1, SequencesCtlManageCallback, state);
  // Rename, like Delete below, is not in chosenSequenceButtons; SequencesEnableDisableButtons sets
  // it by the kind of category selected.
  if (bits & kSeqElemRename)
    state->renameButton = last =
        ZvCtlBuildMessageButton(d, row, "common.button.rename", inRow, -1, SequencesCtlRenameCallback, state);
  if (bits & kSeqElemDuplicate) {
    state->duplicateOrMoveButton = last =
        ZvCtlBuildMessageButton(d, row, "common.button.duplicate", inRow, -1, SequencesCtlDuplicateCallback, state);
    // The list keeps each button made, even though Duplicate, Copy to and Move share one pointer
    // in the state. With Duplicate and Move both built, the pointer names Move but both buttons
    // are still enabled and disabled.
    state->chosenSequenceButtons.push_back(last);
  }
  if (bits & kSeqElemDelete)
    state->deleteButton = last =
        ZvCtlBuildMessageButton(d, row, "dlg.play.6", inRow, -1, SequencesCtlDeleteCallback, state);
  if (bits & kSeqElemCopyTo) {
    state->duplicateOrMoveButton = last =
        ZvCtlBuildMessageButton(d, row, "common.button.copyto", inRow, -1, SequencesCtlCopyCallback, state);
    state->chosenSequenceButtons.push_back(last);
  }
  if (bits & kSeqElemMove) {
    state->duplicateOrMoveButton = last =
        ZvCtlBuildMessageButton(d, row, "common.button.move", inRow, -1, SequencesCtlMoveCallback, state);
    state->chosenSequenceButtons.push_back(last);
  }
  // The three category buttons are in neither enabling scheme: SequencesCtlShowStats and
  // SequencesEnableDisableButtons do not touch them.
  if (bits & kSeqElemDeleteCategory)
    state->deleteCategoryButton = last =
        ZvCtlBuildMessageButton(d, row, "common.button.deletecategory", inRow, -1, SequencesCatDeleteCallback, state);
  if (bits & kSeqElemDuplicateCategory)
    state->duplicateCategoryButton = last = ZvCtlBuildMessageButton(d, row, "common.button.duplicatecategory", inRow,
                                                                    -1, SequencesCtlDuplicateCategoryCallback, state);
  if (bits & kSeqElemRenameCategory)
    state->renameCategoryButton = last = ZvCtlBuildMessageButton(d, row, "common.button.renamecategory", inRow, -1,
                                                                 SequencesCtlRenameCategoryCallback, state);
  // One element is enough to track the window, so the last one made carries both callbacks. When
  // the call added nothing, none are set.
  if (last) {
    ZvCtlSetActionCallback(last, zvCtlTrigInit, WindowSlotCallback, state);
    ZvCtlSetActionCallback(last, zvCtlTrigClosing, WindowSlotCallback, state);
  }
  return state;
}

// ---- Reading the window

ASAtom SequencesElementsSelectedListKey(SMacDialogInfo* window, SSequencesElementInfo* state) {
  // The result can also be the key of the add-new item or the no-match notice. Callers that need a
  // real category must filter it, as SequencesElementsGetSelectedCategoryByKey does.
  SZvCtlData* data = ZvCtlDataForDialog(window);
  if (data == nullptr || state->categoryPulldown == nullptr) return kVFNoCategory;
  SZvCab* item = ZvCtlGetSelectedPulldownItem(window, IdOf(data, state->categoryPulldown));
  return item ? ZvCabGetAtom(item, "E", kVFNoCategory) : kVFNoCategory;
}

ASAtom SequencesElementsGetSelectedCategoryByKey(SMacDialogInfo* window, SSequencesElementInfo* state) {
  const ASAtom key = SequencesElementsSelectedListKey(window, state);
  return IsCategoryKey(key) && !VFCategoryListKeyIsOem(key) ? key : kVFNoCategory;
}

std::string SequencesElementsSelectedItemName(SMacDialogInfo* window, SSequencesElementInfo* state) {
  SZvCtlData* data = ZvCtlDataForDialog(window);
  if (data == nullptr || state->sequencePulldown == nullptr) return "";
  SZvCab* item = ZvCtlGetSelectedPulldownItem(window, IdOf(data, state->sequencePulldown));
  // The item's atom under "E" must be set for its caption to count. The blank choice is added with
  // a null atom, so it reads as no sequence rather than as one named " ".
  const char* caption = item && ZvCabGetAtom(item, "E", ASAtomNull) != ASAtomNull ? ZvCabGetString(item, "S") : nullptr;
  return caption ? caption : "";
}

bool SequencesElementsGetSelectedItemName(SMacDialogInfo* window, char* buffer, std::size_t size,
                                          SSequencesElementInfo* state) {
  const std::string name = SequencesElementsSelectedItemName(window, state);
  // The buffer is optional; without it the call simply tells whether a sequence is chosen.
  if (buffer && size) UTF8CopyTerm(buffer, size, name.c_str());
  return !name.empty();
}

bool OemCategoryIsSelected(SMacDialogInfo* window, ASAtom* listKey, char* name, std::size_t size,
                           SSequencesElementInfo* state) {
  const ASAtom key = SequencesElementsSelectedListKey(window, state);
  // The key is handed out before the test, so the caller gets the selected key even when the
  // answer is false.
  if (listKey) *listKey = key;
  if (!VFCategoryListKeyIsOem(key)) return false;
  if (name && size) VFWithCategoryListKey(key, [&](ASAtom k) { return VFMemoryCategoryGetName(k, name, size); });
  return true;
}

bool GetSequencesItemSelection(SMacDialogInfo* window, ASAtom* category, char* name, std::size_t size,
                               SSequencesElementInfo* state) {
  // Emptied first, so that an early return leaves a valid empty name.
  if (name && size) *name = '\0';
  ZvCabPtr values(ZvCabNewInner());
  // The values are exported into a temporary cabinet that is released on return, so the dialog's
  // own value cabinet is not the target.
  ZvCtlAdvanceExport(window, values.get(), 0x1);
  const ASAtom key = ZvCabGetAtom(values.get(), state->categoryKey.c_str(), kVFNoCategory);
  // Set even when the answer is false, so a caller can tell a missing category from a missing
  // name.
  if (category) *category = key;
  if (key == kVFNoCategory) return false;
  if (state->namesAreTexts) {
    const char* text = ZvCabGetString(values.get(), state->sequenceKey.c_str());
    if (text == nullptr) return false;
    if (name && size) UTF8CopyTerm(name, size, text);
    return true;
  }
  const ASAtom itemKey = ZvCabGetAtom(values.get(), state->sequenceKey.c_str(), ASAtomNull);
  // No sequence is a valid answer in this mode: the category alone is enough and the name stays
  // empty.
  if (itemKey == ASAtomNull) return true;
  return VFWithCategoryListKey(key, [&](ASAtom k) { return VFMemoryItemNameFromKey(k, itemKey, name, size); });
}

// ---- Refreshing

ASAtom SequencesDefaultCategoryKey(SSequencesElementInfo* state) {
  // Not a plain lookup: a named default that is missing gets added to the library. A category list
  // filled before this call may therefore lack the returned key.
  if (state->defaultCategory.empty()) return kVFNoCategory;
  return VFMemoryGetOrAddCategoryByName(state->defaultCategory.c_str(), false);
}

void SequencesElementsFillCategories(SMacDialogInfo* window, SSequencesElementInfo* state) {
  SZvCtlData* data = ZvCtlDataForDialog(window);
  if (data == nullptr || state->categoryPulldown == nullptr) return;
  // The filter from the last search narrows the list. The selection is not restored here, so
  // callers select an entry afterwards.
  SZvCab* list = ItemListForCategories(nullptr, &state->filter, 0);
  ZvCtlFillPulldownFromZvCab(window, data, state->categoryPulldown, list, true, true);
}

// Answers false for the no-category key as well as for a key that is not in the list, which lets
// SequencesElementsDeepRefresh chain its fallbacks.
bool SequencesElementsSelectCategoryByKey(SMacDialogInfo* window, ASAtom listKey, SSequencesElementInfo* state) {
  SZvCtlData* data = ZvCtlDataForDialog(window);
  if (data == nullptr || state->categoryPulldown == nullptr || listKey == kVFNoCategory) return false;
  return PulldownSelectFromKey(window, data, state->categoryPulldown, listKey) != 0;
}

void SequencesElementsSelectDefaultCategory(SMacDialogInfo* window, SSequencesElementInfo* state) {
  SequencesElementsSelectCategoryByKey(window, SequencesDefaultCategoryKey(state), state);
}

bool SequencesElementsSelectItemByName(SMacDialogInfo* window, const char* name, SSequencesElementInfo* state) {
  SZvCtlData* data = ZvCtlDataForDialog(window);
  if (data == nullptr || state->sequencePulldown == nullptr || name == nullptr || *name == '\0') return false;
  const bool found = PulldownSelectFromString(window, data, state->sequencePulldown, name, false) != 0;
  // The statistics are updated here after a successful selection; when the name is not found they
  // are left alone.
  if (found) SequencesCtlShowStats(window, state);
  return found;
}

void SequencesElementsFillNames(SMacDialogInfo* window, SSequencesElementInfo* state, const char* select,
                                bool keepIndex) {
  SZvCtlData* data = ZvCtlDataForDialog(window);
  if (data == nullptr || state->sequencePulldown == nullptr) return;
  const int id = IdOf(data, state->sequencePulldown);
  const ASAtom listKey = SequencesElementsSelectedListKey(window, state);
  // A copy, because it may be cleared for this one fill while the stored filter must last. With
  // the filter "page" and the selected category "page tools", the caption contains the filter, so
  // the copy is cleared and all names are listed; under "stamps" just the matching names remain.
  std::string filter = state->filter.filter;
  const char* caption = state->categoryPulldown
                            ? ZvCtlGetSelectedPulldownItemString(window, IdOf(data, state->categoryPulldown))
                            : nullptr;
  // A category found by its own name shows all its sequences.
  if (!filter.empty() && caption && StrIStr(caption, filter.c_str())) filter.clear();
  SZvCab* list = nullptr;
  // The special entries have no sequences, so they get an empty list.
  if (IsCategoryKey(listKey)) {
    list = VFWithCategoryListKey(listKey, [&](ASAtom key) { return ItemListOfNonBuiltinNames(key, filter.c_str()); });
    ZvCtlSortItemList(list);
  } else {
    list = ZvCabNewInner();
  }
  // Added after sorting so that the sort cannot move it among the names.
  if (state->bits & kSeqElemEmptyChoice) ZvCtlAddListItemToCab(list, " ", ASAtomNull);
  // Must be read before the refill replaces the items.
  const int previous = MacCocoaMenuEtcGetCurSel(window, id);
  ZvCtlFillPulldownFromZvCab(window, data, state->sequencePulldown, list, true, true);
  const int count = MacCocoaMenuEtcCountItems(window, id);
  SZvCab* values = data->valueCab;
  // The blank choice's caption " " counts as no request, so the remembered name gets its turn.
  const char* wanted = select && std::string(select) != " " ? select : nullptr;
  const char* remembered = values ? ZvCabGetString(values, "Name") : nullptr;
  if (wanted == nullptr) wanted = remembered;
  if (wanted && PulldownSelectFromString(window, data, state->sequencePulldown, wanted, false)) {
    // Selected once: a later refill (another category) falls back to the last item.
    if (values) ZvCabRemove(values, "Name");
  } else if (keepIndex && previous >= 0) {
    // Keeps the position, limited to the new list. If item 4 of five was selected and one was
    // deleted, count is 4, 4 < 4 fails and item 3 is selected. An empty list gives -1.
    MacCocoaMenuEtcSetCurSel(window, id, previous < count ? previous : count - 1);
  } else {
    MacCocoaMenuEtcSetCurSel(window, id, count - 1);
  }
  SequencesCtlShowStats(window, state);
}

// Keeps the category by key and the sequence by position, so after a deletion the selection moves
// to a neighbour. The key is read before the refill, which would lose it.
void SequencesElementsQuickRefresh(SMacDialogInfo* window, bool refillCategories, SSequencesElementInfo* state) {
  if (refillCategories) {
    const ASAtom key = SequencesElementsSelectedListKey(window, state);
    SequencesElementsFillCategories(window, state);
    SequencesElementsSelectCategoryByKey(window, key, state);
  }
  SequencesElementsFillNames(window, state, nullptr, true);
  SequencesEnableDisableButtons(window, state);
}

// Keeps the category and the sequence by caption, so they are found again even when filtering has
// moved them to other positions.
void SequencesElementsDeepRefresh(SMacDialogInfo* window, bool refillCategories, SSequencesElementInfo* state) {
  SZvCtlData* data = ZvCtlDataForDialog(window);
  if (data == nullptr) return;
  const char* caption = state->categoryPulldown
                            ? ZvCtlGetSelectedPulldownItemString(window, IdOf(data, state->categoryPulldown))
                            : nullptr;
  // Copied before the refill, which replaces the item the caption was read from.
  const std::string category = caption ? caption : "";
  const std::string sequence = SequencesElementsSelectedItemName(window, state);
  if (refillCategories && state->categoryPulldown) {
    SequencesElementsFillCategories(window, state);
    SZvCtlElem* pull = state->categoryPulldown;
    // Each step runs only if the one before it failed: the earlier caption, the default category,
    // the no-match notice and finally the first entry. If a search hides the earlier category and
    // there is no default, the notice is selected when it is in the list.
    if (!(category.size() && PulldownSelectFromString(window, data, pull, category.c_str(), false)) &&
        !SequencesElementsSelectCategoryByKey(window, SequencesDefaultCategoryKey(state), state) &&
        !PulldownSelectFromKey(window, data, pull, ASAtomFromString(kVFNoMatchKey)))
      PulldownSelectFirst(window, pull);
  }
  // Filling first selects by position; selecting by name then overrides that if the sequence is
  // still listed. When it is, the statistics and the refresh procedure run twice.
  SequencesElementsFillNames(window, state, nullptr, true);
  SequencesElementsSelectItemByName(window, sequence.c_str(), state);
  SequencesEnableDisableButtons(window, state);
}

// The common end of a selection change. Groups without a statistics text still get their buttons
// updated and their refresh procedure called.
void SequencesCtlShowStats(SMacDialogInfo* window, SSequencesElementInfo* state) {
  SZvCtlData* data = ZvCtlDataForDialog(window);
  if (data == nullptr) return;
  if (state->statsText) {
    std::string text;
    const ASAtom library = SequencesElementsGetSelectedCategoryByKey(window, state);
    const std::string name = SequencesElementsSelectedItemName(window, state);
    if (library != kVFNoCategory && !name.empty()) {
      // The item is a copy owned by the smart pointer. If there is none, the text stays empty and
      // the statistics of the previous sequence are cleared.
      ZvCabPtr list(VFMemoryGetItemCopy(library, name.c_str()));
      if (list) {
        const std::string created = DisplayStamp(list.get(), "Stats:Created");
        const std::string edited = DisplayStamp(list.get(), "Stats:Edited");
        const std::string updated = DisplayStamp(list.get(), "Stats:Updated");
        text = FormatSystemMessage("uivf.seq.stats", {created.c_str(), edited.c_str(), updated.c_str(),
                                                      ZvCabGetInt(list.get(), "Stats:Count", 0)});
      }
    } else if (OemCategoryIsSelected(window, nullptr, nullptr, 0, state)) {
      text = GetSystemMessage("uivf.seq.oem.stats");
    }
    ZvCtlPlatformSetControlText(window, data, state->statsText, text.c_str());
  }
  // The buttons that act on the chosen sequence wait for one to be chosen.
  const bool chosen = !SequencesElementsSelectedItemName(window, state).empty();
  // A sequence from an extra library counts as chosen too, since only the name is tested.
  for (SZvCtlElem* button : state->chosenSequenceButtons) ZvCtlEnableOrDisableElem(window, data, button, chosen);
  // Called last, so the owner sees the updated text and buttons and can adjust them. It must not
  // refill the names or call this function unconditionally, because that would lead straight back
  // here.
  if (state->refresh) state->refresh(window, state->refreshData, state);
}

void SequencesEnableDisableButtons(SMacDialogInfo* window, SSequencesElementInfo* state) {
  SZvCtlData* data = ZvCtlDataForDialog(window);
  if (data == nullptr) return;
  // True for everything but an extra-library category, so these buttons are also enabled when no
  // category or the add-new item is selected.
  const bool library = !OemCategoryIsSelected(window, nullptr, nullptr, 0, state);
  for (SZvCtlElem* elem : {state->createButton, state->importExportButton, state->deleteButton, state->renameButton})
    if (elem) ZvCtlEnableOrDisableElem(window, data, elem, library);
}
