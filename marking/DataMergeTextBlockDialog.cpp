// The data merge's text-block dialog (see DataMergeTextBlockDialog.h).
#include "marking/DataMergeTextBlockDialog.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "core/cabinet/ZvCab.h"
#include "core/cabinet/ZvCabArray.h"
#include "core/cabinet/ZvCabStoredInput.h"
#include "core/cabinet/ZvCabItemList.h"
#include "core/messages/MessageOutput.h"
#include "core/messages/MessageTable.h"
#include "core/text/Utf8.h"
#include "dialogs/ZvCtlActions.h"
#include "dialogs/ZvCtlBuild.h"
#include "dialogs/ZvCtlDescription.h"
#include "dialogs/ZvCtlExport.h"
#include "dialogs/ZvCtlPlatform.h"
#include "dialogs/ZvCtlStockInputs.h"
#include "dialogs/ZvCtlStockTabs.h"
#include "core/cabinet/ZvCabParams.h"
#include "imposition/DialogValues.h"
#include "marking/DataMergeParams.h"
#include "marking/DataMergeSource.h"
#include "marking/DataMergeTextBlock.h"
#include "marking/DataMergeTextBlockPreview.h"
#include "marking/DataMergeWizard.h"
#include "marking/PageToolsDialogParts.h"
#include "marking/StickOnText.h"
#include "pdf/fonts/FontEmbed.h"
#include "pdf/memfile/PdfPreview.h"
#include "pdf/memfile/PdfPreviewElem.h"

using namespace prep;

namespace {

// Runs the modal dialog that edits a text block's items on a duplicate of the field, which is
// written back only when the dialog ends with 1. The number of rows is fixed when the dialog is
// built, so a change to the list stores the values, ends the dialog with kTextBlockRebuild and
// lets the loop build another. Row callbacks reach one shared dialog state through their row
// record. The wizard record outlives the single dialogs and carries the preview and the pending
// row action from one to the next. Each pass normalises the items, applies the pending action,
// shows the dialog and cleans up, in that order.
constexpr short kPreviewId = 601, kMessageGroupId = 602, kMessageTextId = 603;
// Choose, add text, add all: the column pull-down's first items.
constexpr ASInt32 kSpecialChoices = static_cast<ASInt32>(std::size(kTextBlockItemChoiceNames));
constexpr size_t kNameSize = 500;

// Indexed by the choice mark, which is also the pull-down position and the index into
// kTextBlockItemChoiceNames, so the orders must agree: mark 1 gives kTextBlockChoiceAddText, and
// ClickOk tests for that same 1.
const ETextBlockChoice kChoiceOfAtom[] = {kTextBlockChoiceNone, kTextBlockChoiceAddText, kTextBlockChoiceAddAll};

// The path of an item's key in the field, "TextBlock:<index>:<key>".
std::string ItemKey(ASInt32 index, const char* key) {
  return std::string(DataMergeFieldKey::kTextBlock) + ":" + std::to_string(index) + ":" + key;
}
// The same with the index left as "%d".
std::string ItemKeyFormat(const char* key) { return std::string(DataMergeFieldKey::kTextBlock) + ":%d:" + key; }

bool HasText(const char* text) { return text != nullptr && *text != '\0'; }

// The description keeps its own copy of the key bound next (row keys are
// made on the fly).
SZvCtlElem* OwnsKey(SZvCtlElem* elem) {
  // ItemKey returns a temporary that dies at the end of the binding statement, so a bare pointer
  // to it would dangle. As an argument of the binding call, this function has set the flag before
  // the key is bound.
  elem->flags |= zvCtlFlag_OwnsExportKey;
  return elem;
}

// The working copy's own mark of an item's pull-down choice, or -1.
ASInt32 ChoiceMark(SZvCab* item) { return ParamChoiceOr(STextBlockItemParams::FromCab(item).choice, -1); }

SZvCab* BlockOf(SZvCab* field, bool make) {
  using DataMergeFieldKey::kTextBlock;
  SZvCab* block = ZvCabGetCab(field, kTextBlock);
  if (block == nullptr && make) {
    // The new block is handed to the field and then fetched from it again, so the caller gets the
    // block the field holds and does not own it.
    ZvCabPutCab(field, kTextBlock, ZvCabNewInner());
    block = ZvCabGetCab(field, kTextBlock);
  }
  return block;
}

// The dialog's rows are the items 0 to count-1 of its working copy, which
// TextBlockNormaliseItems numbers so.
ASInt32 ItemCount(SZvCab* field) { return ZvCabArrayCount(BlockOf(field, false)); }

// The item at index is about to be deleted: the pending action follows the
// items it points at.
void TextBlockDialogActionAboutToDeleteItem(STextBlockPendingAction* pending, ASInt32 index) {
  if (pending == nullptr || pending->action == 0) return;
  // With an action on item 3 and items 4 and 1 deleted, the first deletion changes nothing and the
  // second moves the action to 2, where its item now is.
  if (index < pending->index) {
    --pending->index;
  } else if (index == pending->index) {
    // An insertion can outlive its item: 'R' on a deleted item 2 becomes 'R' on item 1, so the new
    // item still goes to place 2. At 0 the index stays. The other actions are dropped along with
    // the item.
    if (pending->action == 'F' || pending->action == 'R') {
      if (pending->index > 0) --pending->index;
    } else {
      *pending = STextBlockPendingAction{};
    }
  }
}

// ---- The dialog's records

struct STextBlockDialogState;

// One row of the dialog: the item it edits and its elements.
struct SMergeDialogTextBlockPartInfo {
  // Number of the item in the working copy, and part of each export key of the row. In the last
  // row it equals the item count, so there is no item under it until something is stored.
  ASInt32 index = 0;
  // Borrowed: the dialog state owns this row through its parts.
  STextBlockDialogState* dialog = nullptr;
  SZvCtlElem* column = nullptr;
  SZvCtlElem* group = nullptr;
  // Filled by the triangle group and updated by RefreshRowFeedback with the row's column name or
  // text.
  SZvCtlElem* feedback = nullptr;
  SZvCtlElem* text = nullptr;
  SZvCtlElem* sameLine = nullptr;
  SZvCtlElem* noSpace = nullptr;
  SZvCtlElem* closeGap = nullptr;
  SZvCtlElem* action = nullptr;
};

// Owned by the dialog's private cabinet, whose deleter frees it. A rebuilt dialog therefore starts
// with a new state, and what must survive a rebuild belongs in the wizard record or the working
// copy.
struct STextBlockDialogState {
  SMergeDialogInfo* wizard = nullptr;
  SZvDataSource* source = nullptr;
  // The items plus one empty row at the end, in which the user adds the next item.
  ASInt32 rows = 0;
  // False for a block too small to be drawn. TextBlockPreview then returns before it touches the
  // preview elements, which were not built.
  bool hasPreview = false;
  // Held by pointer because the callbacks keep raw addresses of the rows: growing the vector moves
  // the pointers but not the rows themselves.
  std::vector<std::unique_ptr<SMergeDialogTextBlockPartInfo>> parts;
};

// For callbacks that know only the window. The name and type given here must match those under
// which DataMergeV5TextBlockDialog stored the state. The result is null for a window without
// control data.
STextBlockDialogState* DialogStateOf(SMacDialogInfo* window) {
  SZvCtlData* data = ZvCtlDataForDialog(window);
  if (data == nullptr) return nullptr;
  return static_cast<STextBlockDialogState*>(
      ZvCabGetPointerNamedType(data->dialog->privateCab, "STextBlockDialogState", "STextBlockDialogState"));
}

int IdOf(SMacDialogInfo* window, SZvCtlElem* elem) {
  return ZvCtlPlatformGetElemControlId(ZvCtlDataForDialog(window), elem);
}

// The dialog's current values with the unset items cleaned up (not final).
ZvCabPtr CurrentBlock(SMacDialogInfo* window) {
  // Deletions here can renumber the items, so a row's index need not fit the result. Callers that
  // look up their own row take DialogCurrentValues instead. The pending action is passed as null
  // because its index refers to the working copy, not to this temporary one.
  ZvCabPtr values = DialogCurrentValues(window);
  DataMergeV5TextBlockSetupDeleteUnsetItemsAndCleanup(values.get(), false, nullptr);
  return values;
}

// ---- The column pull-down: its own choices by their atoms, columns by name

SZvCab* ColumnChoiceList(SZvDataSource* source) {
  // The three special choices are inserted in front of the columns, at 0, 1 and 2, so that a
  // position below kSpecialChoices is a choice mark and a higher one is a column. The caller's
  // pull-down takes ownership of the list.
  SZvCab* list = ItemListFromMergeFieldList(source);
  const char* captions[] = {"dlg.datamerge.block.choose", "dlg.datamerge.block.addtext", "dlg.datamerge.block.addall"};
  for (ASInt32 i = 0; i < kSpecialChoices; ++i)
    ZvCtlInsertListItemToCab(list, GetSystemMessage(captions[i]), ASAtomFromString(kTextBlockItemChoiceNames[i]), i);
  return list;
}

// The pull-down item of a column: the first of the exact name, else of the
// name without regard to case (as the data source finds columns).
int ColumnItemIndex(SMacDialogInfo* window, int id, const char* name) {
  const int count = MacCocoaMenuEtcCountItems(window, id);
  // The exact pass covers the whole list before the caseless one begins: with columns "name" and
  // "Name", a stored "Name" selects the second. Both passes start behind the special choices, so a
  // column named like one of their captions is not mistaken for it.
  for (int caseless = 0; caseless < 2; ++caseless)
    for (int i = kSpecialChoices; i < count; ++i) {
      const char* caption = ZvCabGetString(MacCocoaMenuEtcGetAttachedCab(window, id, i), "S");
      if (caption != nullptr && (caseless ? ZvDataSourceSameColumnName(caption, name) : std::string(caption) == name))
        return i;
    }
  return -1;
}

// Moves one pull-down between two keys: a special choice is kept as an atom under the choice key
// and a column as a string under the name key. The key handed in is ignored, since which one
// applies depends on the selection.
int ColumnExport(SMacDialogInfo* window, int controlId, int callType, SZvCab* cab, const char*, void* userData) {
  auto* part = static_cast<SMergeDialogTextBlockPartInfo*>(userData);
  const std::string nameKey = ItemKey(part->index, TextBlockItemKey::kFieldName),
                    choiceKey = ItemKey(part->index, TextBlockItemKey::kChoice);
  if (callType == zvCtlExportLoad) {
    SZvCab* item = ZvCabArrayCabUnderKey(BlockOf(cab, false), part->index);
    const ASInt32 mark = item != nullptr ? ChoiceMark(item) : -1;
    const char* name = item != nullptr ? ZvCabGetString(item, TextBlockItemKey::kFieldName) : nullptr;
    // A mark takes precedence over a name. A name that the source does not have gives -1 and
    // leaves the selection alone; ColumnLoaded then falls back to the first choice.
    const int index = mark >= 0 ? mark : HasText(name) ? ColumnItemIndex(window, controlId, name) : -1;
    if (index >= 0) MacCocoaMenuEtcSetCurSel(window, controlId, index);
    return 0;
  }
  if (callType != zvCtlExportStore) return 0;
  const int selected = MacCocoaMenuEtcGetCurSel(window, controlId);
  SZvCab* chosen = selected >= 0 ? MacCocoaMenuEtcGetAttachedCab(window, controlId, selected) : nullptr;
  if (chosen == nullptr) return 0;
  if (selected < kSpecialChoices) {
    ZvCabPutAtom(cab, choiceKey.c_str(), ASAtomFromString(kTextBlockItemChoiceNames[selected]));
    // Storing one key removes the other, because a leftover choice mark would hide the column name
    // from TextBlockItemChoice, and a leftover name would come back once the mark was gone.
    ZvCabRemove(cab, nameKey.c_str());
  } else if (const char* caption = ZvCabGetString(chosen, "S")) {
    ZvCabPutStringCopy(cab, nameKey.c_str(), caption);
    ZvCabRemove(cab, choiceKey.c_str());
  }
  return 0;
}

// ---- Row actions

void RefreshRowFeedback(SMacDialogInfo* window, SMergeDialogTextBlockPartInfo* part, SZvCab* values) {
  // The values must still have the dialog's own numbering, as DialogCurrentValues gives them. A
  // missing item shows as an empty line.
  SZvCab* item = ZvCabArrayCabUnderKey(BlockOf(values, false), part->index);
  std::string line;
  if (item != nullptr) {
    const ETextBlockChoice choice = TextBlockItemChoice(item);
    const char* shown = choice == kTextBlockChoiceColumn    ? ZvCabGetString(item, TextBlockItemKey::kFieldName)
                        : choice == kTextBlockChoiceAddText ? ZvCabGetString(item, TextBlockItemKey::kText)
                                                            : nullptr;
    if (shown != nullptr) line = shown;
  }
  // The limit of 99 counts bytes, and a plain cut there could fall inside a multi-byte character,
  // so the length comes from UTF8CutLength.
  line.resize(UTF8CutLength(line.data(), line.size(), 99));
  SetTriangleGroupFeedbackText(window, part->feedback, line.c_str());
}

void ShowTextFieldForChoice(SMacDialogInfo* window, SMergeDialogTextBlockPartInfo* part, ETextBlockChoice choice) {
  ZvCtlShowOrHideElem(window, ZvCtlDataForDialog(window), part->text, choice == kTextBlockChoiceAddText);
}

// Stores the values and ends the dialog so that the loop rebuilds it.
int StoreAndRebuild(SMacDialogInfo* window) {
  ZvCtlCommitTerminateDialog(window, ZvCtlDataForDialog(window), kTextBlockRebuild);
  return zvCtlCbStop;
}

// "Add all": the row's item becomes one column item per named column.
int AddAllColumns(SMacDialogInfo* window, SMergeDialogTextBlockPartInfo* part) {
  SZvCtlData* data = ZvCtlDataForDialog(window);
  // The other rows' edits are stored first, as the new items are put straight into the value
  // cabinet and the dialog is then ended without another commit. A second store would write the
  // old rows over the new items.
  ZvCtlStoreElementsToCab(window, data, false);
  SZvCab* block = BlockOf(data->valueCab, true);
  ZvCabArrayDelete(block, part->index);
  SZvDataSource* source = part->dialog->source;
  const ASInt32 columns = source != nullptr ? ZvDataSourceGetNumColumns(source) : 0;
  // The first column takes the deleted item's place. On row 1 with columns "Name", an unnamed one
  // and "City", Name goes to 1, City to 2, and the former item 2 ends up at 3. Without a source
  // the row's item is simply removed.
  ASInt32 at = part->index;
  for (ASInt32 c = 0; c < columns; ++c) {
    const char* name = ZvDataSourceGetNthColumnName(source, c);
    if (!HasText(name)) continue;
    SZvCab* item = ZvCabNewInner();
    ZvCabPutStringCopy(item, TextBlockItemKey::kFieldName, name);
    ZvCabArrayInsertCab(block, at++, item);
  }
  ZvCtlTerminateDialog(window, data, kTextBlockRebuild);
  return zvCtlCbStop;
}

// Serves both a user's choice and, through ColumnLoaded, the loading of the row. While loading, it
// only brings the text field and the feedback line into line with the choice.
int ColumnChosen(SMacDialogInfo* window, int, int, void* userData) {
  auto* part = static_cast<SMergeDialogTextBlockPartInfo*>(userData);
  const bool loading = DialogIsLoading(window);
  ZvCabPtr values = DialogCurrentValues(window);
  SZvCab* item = ZvCabArrayCabUnderKey(BlockOf(values.get(), false), part->index);
  const ETextBlockChoice choice = item != nullptr ? TextBlockItemChoice(item) : kTextBlockChoiceNone;
  // The loading test keeps a stored "add all" from ending the dialog while its rows are still
  // being filled.
  if (choice == kTextBlockChoiceAddAll && !loading) return AddAllColumns(window, part);
  ShowTextFieldForChoice(window, part, choice);
  RefreshRowFeedback(window, part, values.get());
  if (loading) return zvCtlCbGoOn;
  // This comes before the drawing, so that a preview made for other characters is dropped first
  // and TextBlockPreview works with the current ones.
  CleanupTextBlockPreviewIfAllCharsChangeNeeded(part->dialog->wizard, CurrentBlock(window).get());
  TextBlockPreview(window, part->dialog->wizard);
  // A choice on the empty last row makes it an item: the rebuilt dialog
  // gives it a row of its own and a new empty row below.
  if (part->index == part->dialog->rows - 1) return StoreAndRebuild(window);
  return zvCtlCbGoOn;
}

int ColumnLoaded(SMacDialogInfo* window, int controlId, int trigger, void* userData) {
  // A selection is needed before ColumnChosen runs, since that reads the row's choice back from
  // the elements.
  if (MacCocoaMenuEtcGetCurSel(window, controlId) < 0) MacCocoaMenuEtcSetCurSel(window, controlId, 0);
  return ColumnChosen(window, controlId, trigger, userData);
}

int TextEdited(SMacDialogInfo* window, int, int, void* userData) {
  auto* part = static_cast<SMergeDialogTextBlockPartInfo*>(userData);
  // A typed character may be new to the preview, so the character set is compared at each edit.
  // Nothing is drawn here; RowChanged is the callback that draws for the row.
  if (!DialogIsLoading(window))
    CleanupTextBlockPreviewIfAllCharsChangeNeeded(part->dialog->wizard, CurrentBlock(window).get());
  RefreshRowFeedback(window, part, DialogCurrentValues(window).get());
  return zvCtlCbGoOn;
}

int ActionLoaded(SMacDialogInfo* window, int controlId, int, void*) {
  MacCocoaMenuEtcSetCurSel(window, controlId, 0);
  return zvCtlCbGoOn;
}

int ActionChosen(SMacDialogInfo* window, int controlId, int, void* userData) {
  if (DialogIsLoading(window)) return zvCtlCbGoOn;
  auto* part = static_cast<SMergeDialogTextBlockPartInfo*>(userData);
  const int selected = MacCocoaMenuEtcGetCurSel(window, controlId);
  // Item 0 is the menu's caption and has no action, hence the test for more than 0 and the null
  // atom below it.
  SZvCab* chosen = selected > 0 ? MacCocoaMenuEtcGetAttachedCab(window, controlId, selected) : nullptr;
  const ASAtom atom = chosen != nullptr ? ZvCabGetAtom(chosen, "E", ASAtomNull) : ASAtomNull;
  if (atom == ASAtomNull) return zvCtlCbGoOn;
  // The action is the first letter of the item's atom, the code TextBlockApplyPendingAction
  // switches on.
  const char action = ASAtomGetString(atom)[0];
  ZvCabPtr values = DialogCurrentValues(window);
  SZvCab* item = ZvCabArrayCabUnderKey(BlockOf(values.get(), false), part->index);
  const char* name = item == nullptr ? nullptr
                     : TextBlockItemChoice(item) == kTextBlockChoiceColumn
                         ? ZvCabGetString(item, TextBlockItemKey::kFieldName)
                         : ZvCabGetString(item, TextBlockItemKey::kText);
  std::string shown = name != nullptr ? name : "";
  shown.resize(UTF8CutLength(shown.data(), shown.size(), kNameSize - 1));
  // Only deleting, deleting all and duplicating ask first. Inserting and moving have no question
  // and go straight on.
  const char* question = action == 'D'   ? "common.confirm.deletenamed"
                         : action == 'A' ? "dlg.datamerge.block.confirm.1"
                         : action == '2' ? "common.confirm.duplicatenamed"
                                         : nullptr;
  if (question != nullptr && ConfirmMessageUTF8(FormatSystemMessage(question, {shown.c_str()}).c_str(), 1) != 1) {
    // Back to the caption, so that the menu does not go on showing an action that was refused.
    MacCocoaMenuEtcSetCurSel(window, controlId, 0);
    return zvCtlCbStop;
  }
  // The action is only noted here. It is applied after the dialog has stored its values and unset
  // items are gone, and the cleanup adjusts the index to match.
  part->dialog->wizard->blockAction = STextBlockPendingAction{action, part->index};
  return StoreAndRebuild(window);
}

int RowChanged(SMacDialogInfo* window, int, int, void* userData) {
  if (DialogIsLoading(window)) return zvCtlCbGoOn;
  TextBlockPreview(window, static_cast<SMergeDialogTextBlockPartInfo*>(userData)->dialog->wizard);
  return zvCtlCbGoOn;
}

int AfterLoad(SMacDialogInfo* window, int, int, void*) {
  // RowChanged and ColumnChosen draw nothing while loading, so the first picture comes from here,
  // once the elements have their values.
  if (STextBlockDialogState* state = DialogStateOf(window)) TextBlockPreview(window, state->wizard);
  return zvCtlCbGoOn;
}

// A text row must have its text.
int ClickOk(SMacDialogInfo* window, int, int, void*) {
  STextBlockDialogState* state = DialogStateOf(window);
  ZvCabPtr values = DialogCurrentValues(window);
  SZvCab* block = BlockOf(values.get(), false);
  // Stops at the first text row without text, in row order. The empty last row has no text mark
  // unless the user chose one, so it does not block the OK button.
  for (size_t i = 0; state != nullptr && block != nullptr && i < state->parts.size(); ++i) {
    SMergeDialogTextBlockPartInfo* part = state->parts[i].get();
    SZvCab* item = ZvCabArrayCabUnderKey(block, part->index);
    if (item == nullptr || ChoiceMark(item) != 1 || HasText(ZvCabGetString(item, TextBlockItemKey::kText))) continue;
    ErrMessageUTF8((FormatSystemMessage("dlg.datamerge.block.19", {static_cast<int>(part->index + 1)}) + "\n" +
                    GetSystemMessage("dlg.datamerge.block.err.10"))
                       .c_str());
    // The row may be folded, so it is opened before its text field is selected.
    ShowHideTriangleGroupByKey(window, ItemKey(part->index, TextBlockItemKey::kOpen).c_str(), true);
    MacCocoaDialogSelectEditItem(window, IdOf(window, part->text));
    return zvCtlCbStop;
  }
  return zvCtlCbVerifyStoreEnd;
}

// ---- Building

void BuildRow(SZvCtlDialog* d, STextBlockDialogState* state, SMergeDialogTextBlockPartInfo* part) {
  const ASInt32 i = part->index;
  SZvCtlElem* triangle = nullptr;
  SZvCtlElem* group = ZvCtlStockTriangleGroup(
      d, nullptr, zvCtlFlag_Initially, FormatSystemMessage("dlg.datamerge.block.19", {static_cast<int>(i + 1)}).c_str(),
      ItemKey(i, TextBlockItemKey::kOpen).c_str(), &triangle, &part->feedback);
  ZvCtlSetExportKeyWithIntFormat(ItemKeyFormat(TextBlockItemKey::kOpen).c_str(), static_cast<int>(i), triangle);
  part->group = group;
  part->column = ZvCtlForceElementSize(
      200, 0, ZvCtlAddNewElement(d, zvCtlPullDown, zvCtlFlag_OwnsItemList | zvCtlFlag_SameRow, -1, "", group));
  // Each row gets a list of its own, because zvCtlFlag_OwnsItemList makes the pull-down its owner;
  // a shared list would have several.
  ZvCtlElemSetItemList(ColumnChoiceList(state->source), part->column);
  ZvCtlSetExportKeyProc(ItemKey(i, TextBlockItemKey::kFieldName).c_str(), ColumnExport, part, OwnsKey(part->column));
  ZvCtlSetActionCallback(part->column, zvCtlTrigSelChanged, ColumnChosen, part);
  ZvCtlSetActionCallback(part->column, zvCtlTrigAfterElemLoad, ColumnLoaded, part);
  part->text = ZvCtlForceElementSize(250, 0, ZvCtlAddNewElement(d, zvCtlEditText, 0, -1, "", group));
  ZvCtlSetExportKeyEditString(ItemKey(i, TextBlockItemKey::kText).c_str(), 999, OwnsKey(part->text));
  ZvCtlElemSetInitialToolTip(GetSystemMessage("dlg.datamerge.block.tip.10"), part->text);
  ZvCtlSetActionCallback(part->text, zvCtlTrigTyped, TextEdited, part);
  SZvCtlElem* boxes = ZvCtlAddNewElement(d, zvCtlLayoutGroup, 0, -1, "", group);
  // The first item has no line before it to continue, so its box is disabled.
  part->sameLine = ZvCtlAddNewElement(d, zvCtlCheckBox, zvCtlFlag_SameRow | (i == 0 ? zvCtlFlag_Disabled : 0), -1,
                                      GetSystemMessage("dlg.datamerge.block.20"), boxes);
  ZvCtlSetExportKeyBoolean(ItemKey(i, TextBlockItemKey::kSameLine).c_str(), true, OwnsKey(part->sameLine));
  // Starts hidden and shows only while "same line" is checked: the layout looks at NoSpace only
  // for an item that continues a line.
  part->noSpace = ZvCtlAddNewElement(d, zvCtlCheckBox, zvCtlFlag_SameRow | zvCtlFlag_Hidden, -1,
                                     GetSystemMessage("dlg.datamerge.block.21"), boxes);
  ZvCtlSetExportKeyBoolean(ItemKey(i, TextBlockItemKey::kNoSpace).c_str(), true, OwnsKey(part->noSpace));
  ZvCtlSetActionVisibleIfCheckedElem(part->sameLine, part->noSpace);
  part->closeGap =
      ZvCtlAddNewElement(d, zvCtlCheckBox, zvCtlFlag_SameRow, -1, GetSystemMessage("dlg.datamerge.block.22"), boxes);
  ZvCtlSetExportKeyBoolean(ItemKey(i, TextBlockItemKey::kCloseGap).c_str(), true, OwnsKey(part->closeGap));
  SZvCab* actions = ZvCabNewInner();
  const std::pair<const char*, const char*> actionItems[] = {
      {"common.linemenu.selectaction", nullptr}, {"common.linemenu.deletedot", "D"},
      {"common.linemenu.insertbefore", "F"},     {"common.linemenu.insertafter", "R"},
      {"common.linemenu.moveup", "U"},           {"common.linemenu.movedown", "N"},
      {"common.linemenu.duplicatedot", "2"},     {"common.linemenu.deletealldot", "A"}};
  for (const auto& [caption, atom] : actionItems)
    ZvCtlAddListItemToCab(actions, GetSystemMessage(caption), atom != nullptr ? ASAtomFromString(atom) : ASAtomNull);
  part->action = ZvCtlAddNewElement(d, zvCtlPullDown, zvCtlFlag_OwnsItemList, -1, "", boxes);
  ZvCtlElemSetItemList(actions, part->action);
  ZvCtlSetActionCallback(part->action, zvCtlTrigSelChanged, ActionChosen, part);
  ZvCtlSetActionCallback(part->action, zvCtlTrigAfterElemLoad, ActionLoaded, part);
  ZvCtlDialogSetGeneralChangeCallback(d, group, RowChanged, part);
}

}  // namespace

ETextBlockChoice TextBlockItemChoice(SZvCab* item) {
  // The mark decides before the name does. An item that has a text but neither mark nor name
  // counts as unset, which is why TextBlockNormaliseItems must mark stored texts before any
  // cleanup sees them.
  const ASInt32 mark = ChoiceMark(item);
  if (mark >= 0) return kChoiceOfAtom[mark];
  return HasText(ZvCabGetString(item, TextBlockItemKey::kFieldName)) ? kTextBlockChoiceColumn : kTextBlockChoiceNone;
}

// Turns stored items into the form the dialog works with: numbered without gaps, and with a mark
// on each fixed text, which the final cleanup had removed. A second run changes nothing, so it can
// be called on every pass of the loop.
void TextBlockNormaliseItems(SZvCab* field) {
  SZvCab* block = ZvCabArrayNormalize(BlockOf(field, false));
  for (const SZvCabArrayCab& row : ZvCabArrayCabs(block)) {
    SZvCab* item = row.cab;
    // Mark 0 means nothing chosen. Removing it first lets the item's name or text decide in the
    // tests below.
    if (ChoiceMark(item) == 0) ZvCabRemove(item, TextBlockItemKey::kChoice);
    const bool text = HasText(ZvCabGetString(item, TextBlockItemKey::kText));
    if (TextBlockItemChoice(item) == kTextBlockChoiceColumn && ChoiceMark(item) < 0) {
      // When an item has both a name and a text, the name wins here and the text goes.
      if (text) ZvCabRemove(item, TextBlockItemKey::kText);
    } else if (ChoiceMark(item) < 0 && text) {
      ZvCabPutAtom(item, TextBlockItemKey::kChoice, ASAtomFromString(kTextBlockItemChoiceNames[1]));
    }
  }
}

void TextBlockApplyPendingAction(SZvCab* field, STextBlockPendingAction* pending) {
  // The action is taken and cleared before any test, so it runs at most once, even when it turns
  // out not to apply, and the next rebuild does not repeat it.
  const STextBlockPendingAction action = *pending;
  *pending = STextBlockPendingAction{};
  if (action.action == 0 || action.index < 0) return;
  SZvCab* block = BlockOf(field, true);
  // The block is numbered anew before counting, so that keys and places agree for the insertions
  // and swaps below.
  const ASInt32 count = ZvCabArrayCount(ZvCabArrayNormalize(block)), i = action.index;
  switch (action.action) {
    case 'D':
      if (i < count) ZvCabArrayDelete(block, i);
      break;
    case 'A': ZvCabMakeEmpty(block); break;
    // Limited to the count, so an index past the end appends: with 3 items, 5 becomes 3. 'R' on
    // item 1 inserts at 2, and on the last item it appends.
    case 'F': ZvCabArrayInsertCab(block, std::min(i, count), ZvCabNewInner()); break;
    case 'R': ZvCabArrayInsertCab(block, std::min(i + 1, count), ZvCabNewInner()); break;
    case 'U':
      // Moving the first item up, or below the last item down, does nothing.
      if (i > 0 && i < count) ZvCabArraySwap(block, i - 1, i);
      break;
    case 'N':
      if (i + 1 < count) ZvCabArraySwap(block, i, i + 1);
      break;
    case '2':
      // The duplicate goes in at the item's own place and pushes the original one down. Past the
      // last item there is nothing to duplicate.
      if (SZvCab* item = i < count ? ZvCabArrayCabAtPlace(block, i) : nullptr)
        ZvCabArrayInsertCab(block, i, ZvCabDup(item));
      break;
    default: break;
  }
}

// Drops items without a usable choice, an unexpanded "add all" among them. With final false the
// text marks stay for the next dialog; with final true they go, leaving a fixed text stored as its
// text alone. Pending may be null when no action has to follow the deletions.
void DataMergeV5TextBlockSetupDeleteUnsetItemsAndCleanup(SZvCab* field, bool final, STextBlockPendingAction* pending) {
  SZvCab* block = BlockOf(field, false);
  // From the last item down, so that a deletion moves only items already seen.
  const std::vector<ASInt32> keys = ZvCabArrayKeys(block);
  const std::vector<SZvCabArrayCab> rows = ZvCabArrayCabs(block);
  auto row = rows.rbegin();
  for (auto k = keys.rbegin(); k != keys.rend(); ++k) {
    const ASInt32 i = *k;
    // The item under the key (both lists ascend), null for an entry of another type.
    while (row != rows.rend() && row->index > i) ++row;
    // A null item counts as unset, so an array entry that is no item is deleted as well.
    SZvCab* item = row != rows.rend() && row->index == i ? row->cab : nullptr;
    const ETextBlockChoice choice = item != nullptr ? TextBlockItemChoice(item) : kTextBlockChoiceNone;
    if (choice == kTextBlockChoiceColumn) {
      ZvCabRemove(item, TextBlockItemKey::kText);
    } else if (choice == kTextBlockChoiceAddText) {
      if (final) ZvCabRemove(item, TextBlockItemKey::kChoice);
    } else {
      TextBlockDialogActionAboutToDeleteItem(pending, i);
      ZvCabArrayDelete(block, i);
    }
  }
}

SZvCtlDialog* DataMergeV5TextBlockDialog(SZvDataSource* source, SMergeDialogInfo* wizard, SZvCab* field) {
  SZvCtlDialog* d = ZvCtlNewDialog(GetSystemMessage("dlg.datamerge.block.title"), 0);
  auto* state = new STextBlockDialogState;
  state->wizard = wizard;
  state->source = source;
  // The state is handed over before the rows are built, so destroying the dialog frees it together
  // with its rows.
  ZvCabPutPointerNamedType(d->privateCab, "STextBlockDialogState", "STextBlockDialogState", state,
                           [](void* p) { delete static_cast<STextBlockDialogState*>(p); });
  // One row more than there are items; a field without a block gets just the empty one.
  state->rows = BlockOf(field, false) != nullptr ? ItemCount(field) + 1 : 1;
  SZvCtlElem* previewGroup =
      ZvCtlStockTriangleGroup(d, nullptr, zvCtlFlag_Initially, GetSystemMessage("dlg.datamerge.block.10"),
                              DataMergeFieldKey::kShowPreview, nullptr, nullptr);
  const SDataMergeFieldParams own = SDataMergeFieldParams::FromCab(field);
  const double width = own.BlockWidthOrDefault(), height = own.BlockHeightOrDefault();
  // Smaller blocks get no preview, which also keeps a zero width or height out of the divisions
  // below.
  if (width > 10 && height > 10) {
    // The view fits the block into 500 by 200 points: a large block is
    // reduced and a small one enlarged, so that its text can be read.
    const double f = std::min(200 / height, 500 / width);
    if (wizard != nullptr) wizard->blockPreview.scale = f;
    auto* info = new SZvCtlPDFCtlInfo;
    info->page = 1;
    // A block of 1000 by 100 gets the factor 0.5 and a view of 500 by 50; one of 100 by 100 gets 2
    // and 200 by 200. The limits keep both products well within a short.
    info->width = static_cast<ASInt16>(width * f);
    info->height = static_cast<ASInt16>(height * f);
    ZvCtlPDFCtlInfoCreateElement(d, 0, kPreviewId, previewGroup, info->width, info->height, info);
    // The message takes room only while it shows.
    SZvCtlElem* messageGroup =
        ZvCtlOrFlags2(ZvCtlAddNewElement(d, zvCtlLayoutGroup, zvCtlFlag_Hidden, kMessageGroupId, "", previewGroup),
                      zvCtlFlag2_Dynamic);
    ZvCtlForceElementSize(500, 0, ZvCtlBuildText(d, messageGroup, "\n", 0, kMessageTextId));
    state->hasPreview = true;
  }
  for (ASInt32 i = 0; i < state->rows; ++i) {
    auto part = std::make_unique<SMergeDialogTextBlockPartInfo>();
    part->index = i;
    part->dialog = state;
    // The callbacks receive the row's address here. Moving the pointer into the list afterwards
    // leaves that address valid.
    BuildRow(d, state, part.get());
    state->parts.push_back(std::move(part));
  }
  ZvCtlAddNewElement(d, zvCtlStaticText, zvCtlFlag_Hidden, -1, " ", nullptr);
  SZvCtlElem* ok = ZvCtlStock_OkButton(d);
  ZvCtlSetActionCallback(ok, zvCtlTrigClick, ClickOk, state);
  ZvCtlSetActionCallback(ok, zvCtlTrigAfterLoad, AfterLoad, state);
  ZvCtlStock_CancelButton(d);
  return d;
}

void CleanupTextBlockPreviewIfAllCharsChangeNeeded(SMergeDialogInfo* state, SZvCab* field) {
  const std::string chars = DataMergeInfoAllCharsForTextBlock(state->source.get(), field);
  // Without any characters there is nothing to compare, and the preview is left as it is.
  if (!chars.empty()) CleanupTextBlockPreviewComparingAllChars(&state->blockPreview, chars.c_str());
}

void TextBlockPreview(SMacDialogInfo* window, SMergeDialogInfo* state) {
  STextBlockDialogState* dialog = DialogStateOf(window);
  if (dialog == nullptr || !dialog->hasPreview) return;
  SMergeDialogTextBlockPreviewInfo* preview = &state->blockPreview;
  // An embedded font written out for an earlier picture cannot take more
  // glyphs: such a preview is made anew.
  if (preview->fontFinalised) CleanupTextBlockPreview(preview);
  ZvCabPtr values = CurrentBlock(window);
  char message[500] = "";
  SZvCtlData* data = ZvCtlDataForDialog(window);
  // On failure the message takes the place of a new picture and the view is not updated. A later
  // success hides it again.
  if (!GenerateTextBlockPreview(preview, state->source.get(), state->params, values.get(), 1, message,
                                sizeof message)) {
    DialogSetText(window, kMessageTextId, message);
    ZvCtlShowOrHideElemById(window, data, kMessageGroupId, true);
    return;
  }
  ZvCtlShowOrHideElemById(window, data, kMessageGroupId, false);
  // Remembers that the font is closed to new glyphs; the next call reads this flag and starts a
  // fresh preview.
  if (preview->text->embedded != nullptr) preview->fontFinalised = FontEmbedInfoFinaliseFont(preview->text->embedded);
  const SDataMergeFieldParams f = SDataMergeFieldParams::FromCab(values.get());
  PDFCtlSetDrawMode(window, kPreviewId, 2, static_cast<ASInt32>(f.BlockWidthOrDefault()),
                    static_cast<ASInt32>(f.BlockHeightOrDefault()));
  PDFCtlSetPDPageWithRect(window, kPreviewId, preview->doc, preview->page, nullptr, 0, 0);
  PDFCtlChanged(window, kPreviewId);
  // The picture is in the view; the record lets go of the page at once, so
  // the preview document can be remade or closed whenever it must.
  RemovePDFCtl(window, kPreviewId);
}

bool RunDataMergeV5TextBlockDialog(SZvDataSource* source, SMergeDialogInfo* state, SZvCab* field) {
  // All edits go to this duplicate, so cancelling leaves the caller's field as it was.
  ZvCabPtr copy(ZvCabDup(field));
  // The wizard record may still hold a preview or an action from an earlier run, and neither
  // belongs to this field.
  CleanupTextBlockPreview(&state->blockPreview);
  state->blockAction = STextBlockPendingAction{};
  const bool interactive = SDataMergeFieldParams::FromCab(field).InteractiveOrDefault();
  int result = 0;
  // Drops the preview on every way out, whether the dialog was cancelled or accepted.
  struct FreePreview {
    SMergeDialogInfo* state;
    ~FreePreview() { CleanupTextBlockPreview(&state->blockPreview); }
  } freePreview{state};
  do {
    TextBlockNormaliseItems(copy.get());
    TextBlockApplyPendingAction(copy.get(), &state->blockAction);
    ZvCtlDialogPtr dialog(DataMergeV5TextBlockDialog(source, state, copy.get()));
    result = DialogRunModal(dialog.get(), copy.get(), interactive, PDFCtlDialogFilter);
    // A rebuild keeps the marks and lets the pending action follow the deletions, so its index is
    // right when the next pass applies it.
    DataMergeV5TextBlockSetupDeleteUnsetItemsAndCleanup(copy.get(), result != kTextBlockRebuild, &state->blockAction);
  } while (result == kTextBlockRebuild);
  if (result != 1) return false;
  // Emptied first, because keys removed from the duplicate, such as a deleted item's, could
  // otherwise survive in the field.
  ZvCabMakeEmpty(field);
  ZvCabCopy(copy.get(), field);
  return true;
}
