// What the buttons of the sequences element group do: see SequencesActions.h.
#include "sequences/SequencesActions.h"

#include <string>

#include "commands/CmdTypes.h"
#include "commands/CmdListReplay.h"
#include "core/cabinet/ZvCabHelpers.h"
#include "core/cabinet/ZvCabItemList.h"
#include "core/cabinet/ZvCabStoredInput.h"
#include "core/messages/MessageOutput.h"
#include "core/messages/MessageTable.h"
#include "core/text/Utf8.h"
#include "dialogs/DialogTrace.h"
#include "dialogs/ZvCtlActions.h"
#include "dialogs/ZvCtlBuild.h"
#include "dialogs/ZvCtlDescription.h"
#include "dialogs/ZvCtlExport.h"
#include "dialogs/ZvCtlPlatform.h"
#include "dialogs/ZvCtlStockInputs.h"
#include "dialogs/ZvCtlStockPrompts.h"
#include "sequences/SequenceEditor.h"
#include "shell/CustomPanelSettings.h"
#include "shell/GeneralPrefs.h"
#include "sequences/SequencesBackup.h"
#include "sequences/SequencesElements.h"

namespace {

// Carries out the buttons of the sequences element group: playing, creating, editing, renaming,
// copying, moving and deleting sequences, and the work on their categories. The button callbacks
// get the group's state from userData and mostly hand over to a worker, which often serves two
// buttons by a flag. A worker reads the selected category and name from the dialog, asks its
// questions, changes the library through the VFMemory functions and then refills the lists.
// Creating and editing go through RunSequencesAddEditDialogs, which changes a list held by the
// caller; the library gets that list after it answers true. A category key of kVFNoCategory means
// none or one of the extra library, and keeps the library functions from being used on it.
constexpr int kOkId = 1;
constexpr int kCancelId = 2;
// An ending of its own, so that RunSequencesAddEditDialogs can tell going back to the editor from
// a cancel.
constexpr int kBackId = 10;
// The two fields have fixed ids because the Finish callback looks them up by id to put a refusal
// beside them.
constexpr int kNameFieldId = 101;
constexpr int kPromptFieldId = 102;
// Names offered with the copy suffix are cut to this many bytes.
constexpr std::size_t kLongestOfferedName = 999;
constexpr int kSequencesPicture = 141;

// The limit counts bytes, not characters. UTF8CutLength picks the cut so that a character of
// several bytes isn't split.
std::string CutName(const std::string& text, std::size_t limit) {
  return text.substr(0, UTF8CutLength(text.c_str(), text.size(), limit));
}

SSequencesElementInfo* StateOf(void* userData) { return static_cast<SSequencesElementInfo*>(userData); }

// Any answer but 1 counts as no. The default answer is passed on, so a caller can make either
// button the preset one.
bool Yes(const std::string& question, int defaultAnswer) {
  return ConfirmMessageUTF8(question.c_str(), defaultAnswer) == 1;
}

std::string SelectedCategoryName(SMacDialogInfo* window, SSequencesElementInfo* state) {
  char name[1000] = "";
  VFMemoryCategoryGetName(SequencesElementsGetSelectedCategoryByKey(window, state), name, sizeof name);
  return name;
}

// Asks for a name with the string prompt titled "dlg.sequences.title";
// false when cancelled or empty.
bool AskName(const std::string& prompt, const std::string& initial, std::string* answer) {
  // Holds 999 bytes and the terminator, which is why offered names are cut to kLongestOfferedName.
  char buffer[1000] = "";
  if (!ZvCtlStock_RunStringPrompt(buffer, sizeof buffer, initial.c_str(), prompt.c_str(),
                                  GetSystemMessage("dlg.sequences.title"), nullptr, nullptr))
    return false;
  *answer = buffer;
  // An empty answer ends the action just as Cancel does, so the loops of the callers never have to
  // deal with an empty name.
  return !answer->empty();
}

// The cabinet is borrowed from the dialog and must not be freed. Null is a valid answer:
// RunSequencesAddEditDialogs then uses a cabinet of its own.
SZvCab* ExportCabOf(SMacDialogInfo* window) {
  SZvCtlData* data = ZvCtlDataForDialog(window);
  return data ? data->valueCab : nullptr;
}

// ---- The details dialog of a sequence

struct SAddInfo {
  // The category in which the Finish callback looks for an existing item of the typed name;
  // kVFNoCategory while a sequence of the extra library is shown.
  ASAtom category = kVFNoCategory;
  std::string originalName;
};

int SequencesAddInfoOKCallback(SMacDialogInfo* window, int, int, void* userData) {
  auto* info = static_cast<SAddInfo*>(userData);
  // The fields are exported into a temporary cabinet for checking, so a refusal leaves the cabinet
  // of the dialog as it was.
  ZvCabPtr values(ZvCabNewInner());
  ZvCtlAdvanceExport(window, values.get(), 0x1);
  const char* name = ZvCabGetString(values.get(), ".Name");
  // An empty name or question is said beside its field, which takes the focus.
  SZvCtlData* data = ZvCtlDataForDialog(window);
  if (name == nullptr || *name == '\0') {
    ZvCtlRefuseElem(window, data, ZvCtlPlatformGetElemFromControlId(data, kNameFieldId),
                    GetSystemMessage("uiimp.mem.entername"));
    return zvCtlCbStop;
  }
  const char* prompt = ZvCabGetString(values.get(), "PromptText");
  // The question text is required while its checkbox is on; with the box off an empty text passes.
  if (ZvCabGetBool(values.get(), "DoPrompt", false) && (prompt == nullptr || *prompt == '\0')) {
    ZvCtlRefuseElem(window, data, ZvCtlPlatformGetElemFromControlId(data, kPromptFieldId),
                    GetSystemMessage("common.err.noprompt"));
    return zvCtlCbStop;
  }
  if (VFMemoryItemExists(info->category, name) && !Yes(FormatSystemMessage("dlg.addsequence.overwrite", {name}), 1)) {
    MacCocoaDialogSelectEditItem(window, kNameFieldId);
    return zvCtlCbStop;
  }
  // The one answer here that lets the values be stored and the dialog end; the refusals above all
  // answer zvCtlCbStop.
  return zvCtlCbVerifyStoreEnd;
}

// Runs the details dialog on values; answers the id that ended it.
int RunDetailsDialog(SZvCab* values, SAddInfo* info) {
  // Each field is tied to a key of values: it is loaded from there and written back by Finish and
  // Back. The caller must therefore fill ".Name", "DoPrompt", "PromptText" and "UIMode" before the
  // call and read them afterwards.
  ZvCtlDialogPtr dialog(ZvCtlNewDialog(GetSystemMessage("dlg.addsequence.title"), 0));
  SZvCtlDialog* d = dialog.get();
  ZvCtlDialogSuggestSize(d, 584, 0);
  ZvCtlAddNewElementWithResourceRef(d, zvCtlIcon, zvCtlFlag_SameRow, -1, kSequencesPicture, nullptr);
  ZvCtlAddNewElement(d, zvCtlStaticText, 0, -1, GetSystemMessage("dlg.addsequence.1"), nullptr);
  SZvCtlElem* nameRow = ZvCtlAddNewElement(d, zvCtlStaticText, 0, -1, GetSystemMessage("dlg.addsequence.2"), nullptr);
  SZvCtlElem* nameField = ZvCtlAddNewElement(d, zvCtlEditText, 0, kNameFieldId, "", nameRow);
  ZvCtlForceElementSize(300, 0, nameField);
  ZvCtlSetExportKeyEditString(".Name", 0, nameField);
  if (!gNoCustomPanels && !gVFClassic4)
    ZvCtlSetExportKeyBoolean(
        "AddToControlPanel", true,
        ZvCtlAddNewElement(d, zvCtlCheckBox, 0, -1, GetSystemMessage("dlg.addsequence.10"), nullptr));
  SZvCtlElem* modes = ZvCtlAddNewElement(d, zvCtlGroupBox, 0, -1, GetSystemMessage("dlg.addsequence.3"), nullptr);
  // The three radios share the key "UIMode". The atom ends up in the sequence itself, where
  // "Batch" makes SequencesPlaybackProcessor collect messages.
  ZvCtlBuildMessageAtomRadio(d, modes, "UIMode", "Full", "dlg.addsequence.4", zvCtlFlag_Initially);
  ZvCtlBuildMessageAtomRadio(d, modes, "UIMode", "None", "dlg.addsequence.5");
  ZvCtlBuildMessageAtomRadio(d, modes, "UIMode", "Batch", "dlg.addsequence.6");
  SZvCtlElem* prompt = ZvCtlAddNewElement(d, zvCtlGroupBox, 0, -1, GetSystemMessage("dlg.addsequence.7"), nullptr);
  SZvCtlElem* doPrompt = ZvCtlAddNewElement(d, zvCtlCheckBox, 0, -1, GetSystemMessage("uivf.seq.promptswitch"), prompt);
  ZvCtlSetExportKeyBoolean("DoPrompt", true, doPrompt);
  // Label and field sit in one group so that a single action can enable or disable both with the
  // checkbox.
  SZvCtlElem* promptRow = ZvCtlAddNewElement(d, zvCtlLayoutGroup, 0, -1, "", doPrompt);
  ZvCtlAddNewElement(d, zvCtlStaticText, zvCtlFlag_SameRow, -1, GetSystemMessage("uivf.seq.prompttext"), promptRow);
  SZvCtlElem* text = ZvCtlAddNewElement(d, zvCtlEditText, 0, kPromptFieldId, "", promptRow);
  ZvCtlForceElementSize(300, 0, text);
  ZvCtlSetExportKeyEditString("PromptText", 0, text);
  ZvCtlSetActionEnabledIfCheckedElem(doPrompt, promptRow);
  SZvCtlElem* finish = ZvCtlAddNewElement(d, zvCtlPushButton, zvCtlFlag_SameRow | zvCtlFlag_BottomAnchor, kOkId,
                                          GetSystemMessage("common.button.finish"), nullptr);
  // Finish has no store or end action of its own: the callback decides, and its last answer does
  // both.
  ZvCtlSetActionCallback(finish, zvCtlTrigClick, SequencesAddInfoOKCallback, info);
  SZvCtlElem* back = ZvCtlAddNewElement(d, zvCtlPushButton, zvCtlFlag_SameRow | zvCtlFlag_BottomAnchor, kBackId,
                                        GetSystemMessage("common.button.back"), nullptr);
  // Store must come before end, or the typed values would be lost on the way back to the editor.
  // Back doesn't run the Finish checks, so an empty name or question can be stored here; the
  // caller copes with both.
  ZvCtlSetActionId(back, zvCtlTrigClick, zvCtlActStore, kBackId);
  ZvCtlSetActionId(back, zvCtlTrigClick, zvCtlActEnd, kBackId);
  ZvCtlStock_CancelButton(d);
  ZvCtlDataPtr data(ZvCtlCreateData(d));
  ZvCtlDataSetExportCab(data.get(), values, nullptr);
  return ZvCtlPlatformTestModal(data.get(), nullptr);
}

// The category list of the category prompt: library categories only (a
// copy or move into the extra library or a notice would store nothing).
SZvCab* LibraryCategoryList() {
  ZvCabPtr all(ItemListForCategoriesGivenFilter(nullptr, nullptr));
  SZvCab* list = ZvCabNewInner();
  for (const SZvCabArrayCab& row : ZvCabArrayCabs(all.get())) {
    SZvCab* item = row.cab;
    const ASAtom key = ZvCabGetAtom(item, "E", kVFNoCategory);
    // Rows without a category key and those of the extra library are dropped, so a target chosen
    // from this list is one the library can store into.
    if (key == kVFNoCategory || VFCategoryListKeyIsOem(key)) continue;
    ZvCtlAddListItemToCab(list, ZvCabGetString(item, "S"), key);
  }
  return list;
}

int CategoryPromptCallback(SMacDialogInfo* window, int controlId, int trigger, void*) {
  SZvCtlData* data = ZvCtlDataForDialog(window);
  if (data == nullptr) return zvCtlCbGoOn;
  SZvCtlElem* pull = ZvCtlElemFromId(data, controlId);
  // The pull-down is filled by this callback and not when it is built, so the list is current each
  // time the dialog asks for its items.
  if (trigger == zvCtlTrigItemsFilled) {
    ZvCtlFillPulldownFromZvCab(window, data, pull, LibraryCategoryList(), true, true);
    return zvCtlCbGoOn;
  }
  // Selection changes made while the dialog loads its values are ignored; without this test a
  // stored choice could open the new-category dialog by itself.
  if (trigger != zvCtlTrigSelChanged || data->loadingDepth > 0) return zvCtlCbGoOn;
  if (ZvCtlGetSelectedPulldownItemKey(window, controlId) != ASAtomFromString(kVFAddNewCategoryKey)) return zvCtlCbGoOn;
  ASAtom added = kVFNoCategory;
  char name[300];
  const bool made = DoAddSequenceCategoryDialog(&added, name, sizeof name, data->positionCab);
  // Refilled whether or not a category was made, and before selecting, since a new key can't be
  // found in the old rows.
  ZvCtlFillPulldownFromZvCab(window, data, pull, LibraryCategoryList(), true, true);
  // When nothing was made, or the new key isn't among the rows, the first row is chosen instead.
  if (!made || !PulldownSelectFromKey(window, data, pull, added)) PulldownSelectFirst(window, pull);
  return zvCtlCbGoOn;
}

void ShowAllAndSelect(SMacDialogInfo* window, SSequencesElementInfo* state, const std::string& name) {
  // The first try keeps the current search. Reading the selection back shows whether the name is
  // among the visible rows, and if it is, the user's search is left alone.
  SequencesElementsFillNames(window, state, name.c_str(), false);
  if (SequencesElementsSelectedItemName(window, state) == name) return;
  // The filter hides it: clear the search and select it again.
  SZvCtlData* data = ZvCtlDataForDialog(window);
  if (data && state->searchText)
    MacCocoaDialogSetItemText(window, ZvCtlPlatformGetElemControlId(data, state->searchText), "");
  // The search is held twice, in the text field and in the state. Both have to be emptied before
  // the refresh, or the rows would be filtered by the old text again.
  state->filter.filter.clear();
  SequencesElementsDeepRefresh(window, true, state);
  SequencesElementsSelectItemByName(window, name.c_str(), state);
}

int RenameOrDuplicate(SMacDialogInfo* window, SSequencesElementInfo* state, bool duplicate) {
  const ASAtom category = SequencesElementsGetSelectedCategoryByKey(window, state);
  const std::string name = SequencesElementsSelectedItemName(window, state);
  // An empty category also stands for the extra library, so its sequences can't be renamed or
  // duplicated here.
  if (category == kVFNoCategory || name.empty()) {
    DebugBeep();
    return zvCtlCbStop;
  }
  // For a duplicate the offered name is the old one with the copy suffix, cut to 999 bytes; for a
  // rename it is the old name, which the user must change to get past the loop.
  const std::string offered =
      duplicate ? CutName(name + GetSystemMessage("common.addtoname.copy"), kLongestOfferedName) : name;
  std::string answer;
  for (;;) {
    if (!AskName(FormatSystemMessage("uivf.seq.rename.1", {name.c_str()}), offered, &answer)) return zvCtlCbStop;
    // This test has to come before the one for existing items. The old name does exist, so the
    // overwrite branch would otherwise delete the very sequence that is to be renamed or
    // duplicated.
    if (answer == name) {
      ErrMessageUTF8(GetSystemMessage("uivf.seq.rename.2"));
      continue;
    }
    if (VFMemoryItemExists(category, answer.c_str())) {
      if (!Yes(FormatSystemMessage("uivf.seq.rename.3", {answer.c_str()}), 1)) continue;
      // The item in the way is deleted here, so the backup has to be made before this point and
      // not just before the rename.
      SequencesPerformAutobackupOncePerRun();
      VFMemoryDeleteItem(category, answer.c_str());
    }
    break;
  }
  // Reached with and without an overwrite, so a plain rename or duplicate also has the backup call
  // before its change.
  SequencesPerformAutobackupOncePerRun();
  if (duplicate) VFMemoryDuplicateItem(category, name.c_str(), answer.c_str());
  else VFMemoryRenameItem(category, name.c_str(), answer.c_str());
  // The names are filled anew with the answer as the one to select, so the dialog ends on the
  // renamed sequence or on the duplicate.
  SequencesElementsFillNames(window, state, answer.c_str(), false);
  return zvCtlCbStop;
}

int CopyOrMove(SMacDialogInfo* window, SSequencesElementInfo* state, bool move) {
  const ASAtom source = SequencesElementsGetSelectedCategoryByKey(window, state);
  const std::string name = SequencesElementsSelectedItemName(window, state);
  if (source == kVFNoCategory || name.empty()) {
    DebugBeep();
    return zvCtlCbStop;
  }
  const std::string categoryName = SelectedCategoryName(window, state);
  ASAtom target = kVFNoCategory;
  for (;;) {
    // The source category is preselected, so the user has to pick another one; pressing OK at once
    // leads to the message below and a new round.
    target = PromptForNonsystemCategoryKey(
        source,
        FormatSystemMessage(move ? "uivf.seq.move.1" : "uivf.seq.copy.1", {name.c_str(), categoryName.c_str()}).c_str(),
        GetSystemMessage("dlg.sequences.title"));
    if (target == kVFNoCategory) return zvCtlCbStop;
    // Must be caught before the overwrite test: in its own category the sequence is always found,
    // and a Yes there would delete the source before it is copied or moved.
    if (target == source) {
      ErrMessageUTF8(GetSystemMessage("uivf.seq.rename.5"));
      continue;
    }
    if (VFMemoryItemExists(target, name.c_str())) {
      if (!Yes(FormatSystemMessage("uivf.seq.rename.3", {name.c_str()}), 1)) continue;
      VFMemoryDeleteItem(target, name.c_str());
    }
    break;
  }
  if (move) VFMemoryMoveToCategory(source, name.c_str(), target, name.c_str());
  else VFMemoryCopyToCategory(source, name.c_str(), target, name.c_str());
  SequencesPerformAutobackupOncePerRun();
  // The order counts: new category rows first, then the selection in them, then the names of the
  // selected category and last the buttons, which depend on both. The source category stays
  // selected, so the user doesn't follow the sequence to its target.
  SequencesElementsFillCategories(window, state);
  SequencesElementsSelectCategoryByKey(window, source, state);
  SequencesElementsFillNames(window, state, name.c_str(), false);
  SequencesEnableDisableButtons(window, state);
  return zvCtlCbStop;
}

int DuplicateOrRenameCategory(SMacDialogInfo* window, SSequencesElementInfo* state, bool duplicate) {
  // A category of the extra library (or none) changes nothing.
  const ASAtom category = SequencesElementsGetSelectedCategoryByKey(window, state);
  if (category == kVFNoCategory) {
    DebugBeep();
    return zvCtlCbStop;
  }
  const std::string current = SelectedCategoryName(window, state);
  const std::string offered =
      duplicate ? CutName(current + GetSystemMessage("common.addtoname.copy"), kLongestOfferedName) : current;
  std::string answer;
  for (;;) {
    if (!AskName(FormatSystemMessage(duplicate ? "uivf.seq.renamecat.1" : "uivf.seq.renamecat.0", {current.c_str()}),
                 offered, &answer))
      return zvCtlCbStop;
    // The current name is also an existing one, so it is tested first to get its own message.
    if (answer == current) {
      ErrMessageUTF8(GetSystemMessage("uivf.seq.rename.2"));
      continue;
    }
    // Unlike a sequence, an existing category is never overwritten: the user has to give another
    // name or cancel.
    if (VFMemoryCategoryExistsByName(answer.c_str())) {
      ErrMessageUTF8(FormatSystemMessage("uivf.seq.renamecat.3", {answer.c_str()}).c_str());
      continue;
    }
    break;
  }
  SequencesPerformAutobackupOncePerRun();
  // A rename keeps the key, so the old key selects the category again after the refill; a
  // duplicate is selected by the new key it gets.
  ASAtom made = category;
  if (duplicate) made = VFMemoryDuplicateCategory(category, answer.c_str());
  else VFMemoryRenameCategory(category, answer.c_str());
  SequencesElementsFillCategories(window, state);
  SequencesElementsSelectCategoryByKey(window, made, state);
  SequencesElementsFillNames(window, state, nullptr, false);
  SequencesEnableDisableButtons(window, state);
  return zvCtlCbStop;
}

}  // namespace

// ---- Playing and deleting

bool SequencesPlaybackProcessor(SMacDialogInfo* window, SSequencesElementInfo* state, bool showResults) {
  const std::string name = SequencesElementsSelectedItemName(window, state);
  const ASAtom library = SequencesElementsGetSelectedCategoryByKey(window, state);
  // The extra library is addressed by a list key of its own. It is used when the library key is
  // kVFNoCategory, so the two sources never mix.
  ASAtom listKey = kVFNoCategory;
  const bool oem = OemCategoryIsSelected(window, &listKey, nullptr, 0, state);
  ZvCabPtr list;
  if (!name.empty() && library != kVFNoCategory) list.reset(VFMemoryGetItemCopy(library, name.c_str()));
  else if (!name.empty() && oem)
    list.reset(VFWithCategoryListKey(listKey, [&](ASAtom key) { return VFMemoryGetItemCopy(key, name.c_str()); }));
  // Covers no selection and a name that is no longer stored; nothing is played or marked in either
  // case.
  if (list == nullptr) {
    DebugBeep();
    return false;
  }
  ZvCabPtr messages;
  // Messages are gathered for batch mode alone. In the other modes the pointer stays null, and
  // null is what the players and the result display receive.
  if (CmdUIModeOf(ZvCabGetAtom(list.get(), "UIMode", ASAtomNull)) == kCmdUIBatch) messages.reset(ZvCabNewInner());
  bool ok = false;
  if (library != kVFNoCategory) {
    // A library sequence is played by its key and name; the copy loaded above has served as the
    // check that it exists and as the source of its mode. One of the extra library is played from
    // the copy.
    ok = VFMemoryPlaybackItem(library, name.c_str(), messages.get(), "Velm:PlaybackSequence");
    // The mark is set whether or not the playback succeeded, and before the statistics are shown,
    // so that they include this run. The extra library gets neither.
    VFMemoryMarkItemPlayed(library, name.c_str());
    SequencesCtlShowStats(window, state);
  } else {
    ok = VFMemoryPlaybackItemFromCmdList(list.get(), messages.get(), "Velm:PlaybackSequence");
  }
  if (showResults) {
    // An empty cabinet is turned into null, so a batch run without messages is shown in the same
    // way as a run that gathered none. The display then takes the cabinet over.
    if (messages && ZvCabNumEntries(messages.get()) == 0) messages.reset();
    SequencesDialogShowPlayResults(window, messages.release());
  }
  return ok;
}

void SequencesDeleteProcessor(SMacDialogInfo* window, SSequencesElementInfo* state) {
  const ASAtom category = SequencesElementsGetSelectedCategoryByKey(window, state);
  // Nothing of the extra library can be deleted: its categories give no key here.
  if (category == kVFNoCategory) return;
  const std::string name = SequencesElementsSelectedItemName(window, state);
  if (!name.empty()) {
    // A No ends the whole action, so the question about an empty category isn't asked after it.
    if (!Yes(GetSystemMessage("uiimp.mem.confirm.deleteselectedaction"), 1)) return;
    SequencesPerformAutobackupOncePerRun();
    VFMemoryDeleteItem(category, name.c_str());
    SequencesElementsFillNames(window, state, nullptr, false);
  }
  // Also reached without a selected sequence, which is how an empty category can be removed. With
  // two sequences, deleting one stops here; deleting the second leaves the category empty and
  // brings up the question. The default category is never offered, and the question comes last so
  // that it is asked when the other conditions hold.
  if (category != SequencesDefaultCategoryKey(state) && VFMemoryCategoryExistsByKey(category) &&
      VFMemoryCategoryIsEmpty(category) && Yes(GetSystemMessage("uivf.seq.delempty"), 1)) {
    SequencesPerformAutobackupOncePerRun();
    VFMemoryDeleteCategory(category);
    SequencesElementsFillCategories(window, state);
    // The deleted category can't stay selected, so the default one takes its place before the
    // names are filled.
    SequencesElementsSelectDefaultCategory(window, state);
    SequencesElementsFillNames(window, state, nullptr, false);
    SequencesEnableDisableButtons(window, state);
  }
}

// ---- Button callbacks

int SequencesCtlPlayCallback(SMacDialogInfo* window, int, int, void* userData) {
  SequencesPlaybackProcessor(window, StateOf(userData), true);
  return zvCtlCbStop;
}

int SequencesCtlCreateCallback(SMacDialogInfo* window, int, int, void* userData) {
  SSequencesElementInfo* state = StateOf(userData);
  const ASAtom category = SequencesElementsGetSelectedCategoryByKey(window, state);
  if (category == kVFNoCategory) {
    DebugBeep();
    return zvCtlCbStop;
  }
  ZvCabPtr list(ZvCabNewInner());
  // The new list needs its category before the editor sees it, as it is stored later just as it
  // comes out of the dialogs.
  CmdItemSetCategory(list.get(), kCmdCatCommandList);
  char name[1000] = "";
  // A cancel returns before anything has been added, and the new list is freed with its pointer.
  if (!RunSequencesAddEditDialogs(window, category, list.get(), name, sizeof name, ExportCabOf(window)))
    return zvCtlCbStop;
  VFMemoryAddItem2(category, name, list.release(), nullptr);
  // The new name may not match the current search, so the search is given up if needed to show it.
  ShowAllAndSelect(window, state, name);
  return zvCtlCbStop;
}

int SequencesCtlEditCallback(SMacDialogInfo* window, int, int, void* userData) {
  SSequencesElementInfo* state = StateOf(userData);
  // SequenceEdit reports the final name here, but it also updates the dialog itself, so the
  // callback has no use for it.
  char newName[1000];
  SequenceEdit(window, state, SequencesElementsGetSelectedCategoryByKey(window, state),
               SequencesElementsSelectedItemName(window, state).c_str(), newName, sizeof newName);
  return zvCtlCbStop;
}

int SequencesCtlRenameCallback(SMacDialogInfo* window, int, int, void* userData) {
  return RenameOrDuplicate(window, StateOf(userData), false);
}

int SequencesCtlDuplicateCallback(SMacDialogInfo* window, int, int, void* userData) {
  return RenameOrDuplicate(window, StateOf(userData), true);
}

int SequencesCtlDeleteCallback(SMacDialogInfo* window, int, int, void* userData) {
  SequencesDeleteProcessor(window, StateOf(userData));
  return zvCtlCbStop;
}

int SequencesCtlCopyCallback(SMacDialogInfo* window, int, int, void* userData) {
  return CopyOrMove(window, StateOf(userData), false);
}

int SequencesCtlMoveCallback(SMacDialogInfo* window, int, int, void* userData) {
  return CopyOrMove(window, StateOf(userData), true);
}

int SequencesCatDeleteCallback(SMacDialogInfo* window, int, int, void* userData) {
  SSequencesElementInfo* state = StateOf(userData);
  // A category of the extra library changes nothing.
  const ASAtom category = SequencesElementsGetSelectedCategoryByKey(window, state);
  if (category != kVFNoCategory &&
      Yes(FormatSystemMessage("uivf.seq.delcat.1", {SelectedCategoryName(window, state).c_str()}), 2)) {
    SequencesPerformAutobackupOncePerRun();
    VFMemoryDeleteCategory(category);
  }
  SequencesElementsFillCategories(window, state);
  SequencesElementsSelectDefaultCategory(window, state);
  SequencesElementsFillNames(window, state, nullptr, false);
  SequencesEnableDisableButtons(window, state);
  return zvCtlCbStop;
}

int SequencesCtlDuplicateCategoryCallback(SMacDialogInfo* window, int, int, void* userData) {
  return DuplicateOrRenameCategory(window, StateOf(userData), true);
}

int SequencesCtlRenameCategoryCallback(SMacDialogInfo* window, int, int, void* userData) {
  return DuplicateOrRenameCategory(window, StateOf(userData), false);
}

// ---- Editing

bool RunSequencesAddEditDialogs(SMacDialogInfo*, ASAtom category, SZvCab* list, char* name, std::size_t size,
                                SZvCab* exportCab) {
  // With no cabinet from the caller, this one carries the values from round to round and is freed
  // at the end.
  ZvCabPtr ownValues(exportCab ? nullptr : ZvCabNewInner());
  SZvCab* shared = exportCab ? exportCab : ownValues.get();
  SAddInfo info;
  info.category = category;
  info.originalName = name ? name : "";
  // One round is the editor followed by the details; Back starts another with the edited list. The
  // list is changed in place, so after a false answer it may hold half-finished edits, and callers
  // must pass a copy and drop it then.
  for (;;) {
    SDisplayCommandEditorParams options;
    options.stepMode = true;
    options.oneCommandRecords = false;
    if (!DisplayCommandEditorFromCab(list, shared, options)) return false;
    // The details keep their values in the caller's export cabinet, but on a
    // copy: the name field's ".Name" must not overwrite the sequence
    // pull-down's ".Name" there.
    ZvCabPtr values(ZvCabDup(shared));
    // The name comes from the caller's buffer in each round. That buffer is updated below, so
    // after Back the details show the name typed last and not the first one.
    ZvCabPutStringCopy(values.get(), ".Name", name ? name : "");
    // Question, text and mode are taken from the sequence, since the shared cabinet may still hold
    // those of another one. For the same reason a missing text is removed and not just left alone.
    ZvCabPutBool(values.get(), "DoPrompt", ZvCabGetBool(list, "DoPrompt", false));
    if (const char* prompt = ZvCabGetString(list, "PromptText")) ZvCabPutStringCopy(values.get(), "PromptText", prompt);
    else ZvCabRemove(values.get(), "PromptText");
    // The stored atom goes through CmdUIModeOf and back to a name, so that the radios get a mode
    // name they can match even when the list has none.
    ZvCabPutAtom(values.get(), "UIMode",
                 ASAtomFromString(CmdUIModeName(CmdUIModeOf(ZvCabGetAtom(list, "UIMode", ASAtomNull)))));
    const int result = RunDetailsDialog(values.get(), &info);
    // Back counts as a valid ending. Any other one gives up the edits of all rounds, not just of
    // the last.
    if (result != kOkId && result != kBackId) return false;
    // The backup is called here because callers store into the library right after a true answer.
    SequencesPerformAutobackupOncePerRun();
    const char* chosen = ZvCabGetString(values.get(), ".Name");
    if (name && size) UTF8CopyTerm(name, size, chosen ? chosen : "");
    const char* prompt = ZvCabGetString(values.get(), "PromptText");
    // The question counts when its box is on and its text isn't empty. Back can bring a checked
    // box with an empty text, and this turns "DoPrompt" off for it; the Finish callback refuses
    // that pair beforehand.
    const bool doPrompt = ZvCabGetBool(values.get(), "DoPrompt", false) && prompt && *prompt;
    ZvCabPutBool(list, "DoPrompt", doPrompt);
    if (doPrompt) ZvCabPutStringCopy(list, "PromptText", prompt);
    ZvCabPutAtom(list, "UIMode", ZvCabGetAtom(values.get(), "UIMode", ASAtomFromString("Full")));
    // The name has been handed out above and has to go before the values are copied back, or it
    // would replace the selection of the sequence pull-down.
    ZvCabRemove(values.get(), ".Name");
    ZvCabCopy(values.get(), shared);
    // After Back this block is skipped and the loop opens the editor again.
    if (result == kOkId) {
      // A play button on the custom control panel, for a sequence of the
      // library: it names the category by its key.
      if (ZvCabGetBool(values.get(), "AddToControlPanel", false) && category != kVFNoCategory && name && *name &&
          VFMemoryCategoryExistsByKey(category))
        AddSequenceToControlPanel(category, name, true);
      return true;
    }
  }
}

bool SequenceEdit(SMacDialogInfo* window, SSequencesElementInfo* state, ASAtom category, const char* name,
                  char* newName, std::size_t size) {
  // Preset to the old name, so that every early return leaves a usable name in the buffer.
  if (newName && size) UTF8CopyTerm(newName, size, name ? name : "");
  ASAtom listKey = kVFNoCategory;
  if (OemCategoryIsSelected(window, &listKey, nullptr, 0, state)) {
    // Shown, never stored: the extra library is read-only.
    ErrMessageUTF8(GetSystemMessage("uivf.seq.oem.cannotedit"));
    ZvCabPtr copy(VFWithCategoryListKey(listKey, [&](ASAtom key) { return VFMemoryGetItemCopy(key, name); }));
    if (copy == nullptr) return false;
    char scratch[1000];
    UTF8CopyTerm(scratch, sizeof scratch, name ? name : "");
    // A separate cabinet keeps what is typed while looking at a read-only sequence out of the
    // caller's values.
    ZvCabPtr values(ZvCabNewInner());
    // The answer is ignored and the copy is dropped, so changes made in the dialogs go nowhere.
    // Passing kVFNoCategory also rules out a button on the control panel.
    RunSequencesAddEditDialogs(window, kVFNoCategory, copy.get(), scratch, sizeof scratch, values.get());
    return false;
  }
  // The edits are made on a copy, so the stored sequence stays as it is until the end. A null or
  // empty name gives no list and ends in the beep.
  ZvCabPtr list(name && *name ? VFMemoryGetItemCopy(category, name) : nullptr);
  if (list == nullptr) {
    DebugBeep();
    return false;
  }
  // Such an item is a single command and not a list, so the list editor is not opened for it.
  if (CmdItemCategoryOf(list.get()) == kCmdCatOneCommand) {
    ErrMessageUTF8(GetSystemMessage("uivf.seq.10"));
    return false;
  }
  char chosen[1000];
  UTF8CopyTerm(chosen, sizeof chosen, name);
  if (!RunSequencesAddEditDialogs(window, category, list.get(), chosen, sizeof chosen, ExportCabOf(window)))
    return false;
  // Stamped once the dialogs were confirmed, and on the copy; if the next question is cancelled,
  // the stamp is lost with it.
  ZvCabPutStringCopy(list.get(), "Stats:Edited", VFMemoryTimeStamp().c_str());
  const std::string oldName = name;
  const std::string newOne = chosen;
  if (newOne != oldName) {
    const std::string title = FormatSystemMessage("uivf.seq.newname.5", {oldName.c_str(), newOne.c_str()});
    const std::string above = FormatSystemMessage("uivf.seq.newname.1", {oldName.c_str(), newOne.c_str()});
    const std::string keep = FormatSystemMessage("uivf.seq.newname.2", {oldName.c_str(), newOne.c_str()});
    const std::string replace = FormatSystemMessage("uivf.seq.newname.3", {oldName.c_str(), newOne.c_str()});
    const std::string below = FormatSystemMessage("uivf.seq.newname.4", {oldName.c_str(), newOne.c_str()});
    // The null ends the labels, and their order fixes the answers: 0 keeps the old sequence, 1
    // replaces it, and a negative answer is a cancel.
    const char* labels[] = {keep.c_str(), replace.c_str(), nullptr};
    const int choice = ZvCtlStock_RunRadioPrompt(above.c_str(), below.c_str(), labels, 0, title.c_str());
    // Nothing has been stored or deleted yet, so cancelling here gives up the whole edit.
    if (choice < 0) return false;
    // Going from "A" to "B", keeping leaves the old "A" beside the edited "B", while replacing
    // leaves just "B". With an unchanged name this part is skipped and the list is stored under
    // the old name.
    if (choice == 1) VFMemoryDeleteItem(category, oldName.c_str());
  }
  // The library takes the list over here, so it must not be used after this line.
  VFMemoryAddItem2(category, newOne.c_str(), list.release(), nullptr);
  if (newName && size) UTF8CopyTerm(newName, size, newOne.c_str());
  // The rows change when there is a new name, so they are refilled just then; the statistics have
  // a new edit time in both cases.
  if (newOne != oldName) SequencesElementsFillNames(window, state, newOne.c_str(), false);
  SequencesCtlShowStats(window, state);
  return true;
}

// ---- Small dialogs

bool DoAddSequenceCategoryDialog(ASAtom* key, char* name, std::size_t size, SZvCab* positions) {
  // Set before anything can fail, so that the key is kVFNoCategory on every false answer.
  if (key) *key = kVFNoCategory;
  ZvCtlDialogPtr dialog(ZvCtlNewDialog(GetSystemMessage("dlg.addseqcategory.title"), 0));
  SZvCtlDialog* d = dialog.get();
  ZvCtlAddNewElement(d, zvCtlStaticText, zvCtlFlag_SameRow, -1, GetSystemMessage("common.desc.category"), nullptr);
  SZvCtlElem* field = ZvCtlAddNewElement(d, zvCtlEditText, 0, -1, "", nullptr);
  ZvCtlSetExportKeyEditString("Type", 0, field);
  ZvCtlForceElementSize(38 * 7, 0, field);
  ZvCtlStock_OkButton(d);
  ZvCtlStock_CancelButton(d);
  ZvCabPtr values(ZvCabNewInner());
  ZvCtlDataPtr data(ZvCtlCreateData(d));
  // The values are local to this call, while positions is the caller's; CategoryPromptCallback
  // hands in the one of its own dialog.
  ZvCtlDataSetExportCab(data.get(), values.get(), positions);
  if (ZvCtlPlatformTestModal(data.get(), nullptr) != kOkId) return false;
  const char* typed = ZvCabGetString(values.get(), "Type");
  // OK with an empty field is treated like Cancel, without a message.
  if (typed == nullptr || *typed == '\0') return false;
  // An existing name is refused: adding by name would empty that category.
  if (VFMemoryCategoryExistsByName(typed)) {
    ErrMessageUTF8(FormatSystemMessage("uivf.seq.2.5", {typed}).c_str());
    return false;
  }
  const ASAtom made = VFMemoryAddCategory(kVFNoCategory, typed, false);
  if (key) *key = made;
  if (name && size) UTF8CopyTerm(name, size, typed);
  return true;
}

ASAtom PromptForNonsystemCategoryKey(ASAtom preselected, const char* prompt, const char* title) {
  // The last choice stays chosen for the run.
  static SZvCab* values = ZvCabNewInner();
  // The preselection replaces the remembered choice; with kVFNoCategory the last one stays in
  // place.
  if (preselected != kVFNoCategory) ZvCabPutAtom(values, "K", preselected);
  ZvCtlDialogPtr dialog(ZvCtlNewDialog(title ? title : "", 0));
  SZvCtlDialog* d = dialog.get();
  ZvCtlAddNewElement(d, zvCtlStaticText, 0, -1, prompt ? prompt : "", nullptr);
  SZvCtlElem* pull = ZvCtlAddNewElement(d, zvCtlPullDown, zvCtlFlag_OwnsItemList, -1, "", nullptr);
  ZvCtlForceElementSize(300, 0, pull);
  ZvCtlSetExportKeyListAtom("K", pull);
  // One callback serves both triggers: filling the rows, and opening the new-category dialog when
  // that entry is chosen.
  ZvCtlSetActionCallback(pull, zvCtlTrigItemsFilled, CategoryPromptCallback, nullptr);
  ZvCtlSetActionCallback(pull, zvCtlTrigSelChanged, CategoryPromptCallback, nullptr);
  ZvCtlStock_OkButton(d);
  ZvCtlStock_CancelButton(d);
  ZvCtlDataPtr data(ZvCtlCreateData(d));
  ZvCtlDataSetExportCab(data.get(), values, nullptr);
  if (ZvCtlPlatformTestModal(data.get(), nullptr) != kOkId) return kVFNoCategory;
  const ASAtom key = ZvCabGetAtom(values, "K", kVFNoCategory);
  // The stored key needn't name a real category: the entry for adding one may still be selected.
  // Such a key is answered as kVFNoCategory, which CopyOrMove treats as a cancel.
  return VFMemoryCategoryExistsByKey(key) ? key : kVFNoCategory;
}
