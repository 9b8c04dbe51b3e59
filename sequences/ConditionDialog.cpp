// The Condition command's dialog: one row per sub-condition (a disclosure
// group with the test of the common class and the row's nested list), an
// add button, the otherwise list, OK and Cancel. Adding, deleting a row and
// changing the class end the dialog with 521 and it is built again from the
// params, which are its value cabinet.
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "commands/CmdParamsCheck.h"
#include "core/cabinet/ZvCabArray.h"
#include "core/cabinet/ZvCabHelpers.h"
#include "core/cabinet/ZvCabItemList.h"
#include "core/messages/MessageOutput.h"
#include "core/messages/MessageTable.h"
#include "dialogs/DialogTrace.h"
#include "dialogs/ZvCtlActions.h"
#include "dialogs/ZvCtlDescription.h"
#include "dialogs/ZvCtlExport.h"
#include "dialogs/ZvCtlPlatform.h"
#include "dialogs/ZvCtlStockTabs.h"
#include "pdf/textsub/TxtSub.h"
#include "sequences/CmdlistEmbedPicker.h"
#include "sequences/ConditionCommand.h"
#include "sequences/ConditionDialog.h"
#include "sequences/FieldCodeElem.h"
#include "sequences/NestedLists.h"
#include "shell/ExportedPageSize.h"
#include "shell/PageRanges.h"
#include "shell/PageSizePicker.h"

namespace {

// Runs the modal editor of a Condition command's parameters. CmdMgrConditionUI builds an element
// tree from the params cabinet, shows it, and repeats this as long as the dialog ends with the
// rebuild id, so an action that changes the set of rows edits the params and ends the dialog
// instead of altering live elements. Between rebuilds, the callbacks work on a copy of the params
// overlaid with the dialog's current values; from it they decide what each row shows and whether
// OK may go ahead. The elements hold raw pointers to the row and dialog records, which therefore
// have to outlive them.
constexpr short kOkId = 1;
constexpr short kCancelId = 2;
constexpr short kRebuildId = 521;
constexpr short kClassId = 10;
constexpr short kAddId = 11;

// One pull-down item: the message key of its caption, and the name that becomes the atom stored in
// the record. The name is part of the saved format, so it has to match what the ConditionRecord
// readers expect; the caption can change freely.
struct SItem {
  const char* captionKey;
  const char* name;
};

// The new cabinet is not freed here: the caller hands it to an element whose flag
// zvCtlFlag_OwnsItemList makes that element responsible for it.
SZvCab* ItemList(std::initializer_list<SItem> items) {
  SZvCab* list = ZvCabNewInner();
  for (const SItem& i : items) ZvCtlAddListItemToCab(list, GetSystemMessage(i.captionKey), ASAtomFromString(i.name));
  return list;
}

// Creates the element with id -1, as no callback looks these pull-downs up by a fixed id. The key
// pointer goes to the element as it is, so callers pass literals.
SZvCtlElem* PullDown(SZvCtlDialog* d, SZvCtlElem* parent, const char* key, SZvCab* items, std::uint32_t flags) {
  SZvCtlElem* e = ZvCtlAddNewElement(d, zvCtlPullDown, flags | zvCtlFlag_OwnsItemList, -1, "", parent);
  ZvCtlElemSetItemList(items, e);
  ZvCtlSetExportKeyListAtom(key, e);
  return e;
}

// Limits the entry to 1 through 999,999, the same range ConditionCheckParams applies to stored
// numbers. The two have to change together, or the dialog could confirm a number the command then
// refuses.
SZvCtlElem* IntEdit(SZvCtlDialog* d, SZvCtlElem* parent, const char* key) {
  SZvCtlElem* e = ZvCtlAddNewElement(d, zvCtlEditText, zvCtlFlag_SameRow, -1, "", parent);
  ZvCtlSetExportKeyEditInt(key, 1, 999999, e);
  ZvCtlForceElementSize(70, 0, e);
  return e;
}

}  // namespace

// The elements of one row.
struct SConditionSelectionInfo {
  // Back pointer to the owning record, which gives the row's callbacks access to the params and
  // the add button.
  SConditionDialogInfo* dialog = nullptr;
  // The sub-condition's number, counted from 1, while its place in the rows vector is k - 1. It
  // never changes, because adding or deleting a row rebuilds all records.
  int k = 0;
  SZvCtlElem* pages[3] = {};  // by EConditionClass
  SZvCtlElem* value1 = nullptr;
  SZvCtlElem* value2Label = nullptr;
  SZvCtlElem* value2 = nullptr;
  // The text field for the page list of the InList test; unlike value1 and value2 it is exported
  // as a string.
  SZvCtlElem* value3 = nullptr;
  SZvCtlElem* sizePicker = nullptr;
  SZvCtlElem* sizePickerBox = nullptr;
  SZvCtlElem* fieldsMatch = nullptr;
  // The text element of the row's disclosure group. AddRow gets it from the group's constructor,
  // and RefreshRow writes the row's wording into it.
  SZvCtlElem* feedback = nullptr;
  SCmdlistEmbedPickerInfo* picker = nullptr;
};

// Lives for one showing of the dialog; only params carries over to the next one. The rows are held
// by unique_ptr so that their addresses, which the callbacks use as user data, stay the same while
// the vector grows.
struct SConditionDialogInfo {
  SZvCab* params = nullptr;
  SZvCtlElem* classPullDown = nullptr;
  SZvCtlElem* addButton = nullptr;
  SCmdlistEmbedPickerInfo* otherwise = nullptr;
  std::vector<std::unique_ptr<SConditionSelectionInfo>> rows;
  std::deque<std::string> keys;  // keys and prefixes the elements point at
};

namespace {

// Returns a pointer that stays valid as more keys are added, since a deque does not move its
// elements on emplace_back. With a vector, growth would move short strings and leave elements
// pointing at dead keys.
const char* Keep(SConditionDialogInfo* info, std::string text) {
  return info->keys.emplace_back(std::move(text)).c_str();
}

// The dialog's current values over a copy of the params; the caller owns it.
SZvCab* CurrentValues(SMacDialogInfo* window, SZvCab* params) {
  // Exporting into a duplicate keeps the params untouched while the user is still editing.
  // Starting from the params also keeps the keys that no element exports.
  SZvCab* values = ZvCabDup(params);
  ZvCtlAdvanceExport(window, values, 0);
  return values;
}

// Works on the merged record, so a row above 1 gets its class from record 1 and shows the same
// page as the first row. The values passed in have to be the current ones, not the params, or the
// row would show its state before the edit.
void RefreshRow(SMacDialogInfo* window, SZvCtlData* data, SConditionSelectionInfo* row, SZvCab* values) {
  ZvCabPtr record(ConditionCopySubConditionParams(values, row->k));
  const EConditionClass cls = ConditionRecordClass(record.get());
  for (int c = 0; c < 3; ++c) ZvCtlShowOrHideElem(window, data, row->pages[c], c == cls);
  const EConditionNumPagesTest pages = ConditionRecordNumPagesTest(record.get());
  // The first number serves the tests that compare or divide. Unknown, Odd and Even need no
  // number, and InList takes its numbers from the value3 text.
  ZvCtlShowOrHideElem(
      window, data, row->value1,
      pages != kNumPagesUnknown && pages != kNumPagesOdd && pages != kNumPagesEven && pages != kNumPagesInList);
  ZvCtlShowOrHideElem(window, data, row->value2Label, pages == kNumPagesRemainderLessOrEqual);
  ZvCtlShowOrHideElem(window, data, row->value2, pages == kNumPagesRemainderLessOrEqual);
  ZvCtlShowOrHideElem(window, data, row->value3, pages == kNumPagesInList);
  const EConditionPageSizesTest sizes = ConditionRecordPageSizesTest(record.get());
  // Relies on the order of the enumeration: values 0 to 3 (Exactly, NotExactly, Larger, NotLarger)
  // compare with a reference size, while Tall, Wide and Bleed, 4 to 6, do not. A new test has to
  // be placed on the right side of kPageSizesNotLarger; RecordError uses the same split.
  ZvCtlShowOrHideElem(window, data, row->sizePickerBox, sizes <= kPageSizesNotLarger);
  const EConditionFieldsTest fields = ConditionRecordFieldsTest(record.get());
  ZvCtlShowOrHideElem(window, data, row->fieldsMatch, fields != kFieldsBlank && fields != kFieldsNotBlank);
  SetTriangleGroupFeedbackText(window, row->feedback, ConditionFormatForSubcondition(values, row->k).c_str());
  ZvCtlEnableOrDisableElem(window, data, row->dialog->addButton,
                           cls != kConditionNumPages || pages != kNumPagesUnknown);
}

// Takes one snapshot of the values and uses it for all rows, which saves an export per row and is
// needed when a change in record 1 affects the rows that inherit from it.
void RefreshAllRows(SMacDialogInfo* window, SConditionDialogInfo* info) {
  SZvCtlData* data = ZvCtlDataForDialog(window);
  if (data == nullptr) return;
  ZvCabPtr values(CurrentValues(window, info->params));
  for (auto& row : info->rows) RefreshRow(window, data, row.get(), values.get());
}

// Ignores changes made while the dialog is loading, when later elements still lack their values;
// AfterLoad does one full refresh instead. The user pointer has to be the row's record.
int RowChanged(SMacDialogInfo* window, int, int, void* user) {
  auto* row = static_cast<SConditionSelectionInfo*>(user);
  SZvCtlData* data = ZvCtlDataForDialog(window);
  if (data == nullptr || data->loadingDepth > 0) return zvCtlCbGoOn;
  ZvCabPtr values(CurrentValues(window, row->dialog->params));
  RefreshRow(window, data, row, values.get());
  return zvCtlCbGoOn;
}

// A picker passes itself as user data, so the row is fetched from its context, which AddRow sets.
// The control id -1 is harmless because RowChanged ignores that argument.
int PickerChanged(SMacDialogInfo* window, int, int trigger, void* user) {
  auto* picker = static_cast<SCmdlistEmbedPickerInfo*>(user);
  return RowChanged(window, -1, trigger, picker->context);
}

int AfterLoad(SMacDialogInfo* window, int, int, void* user) {
  RefreshAllRows(window, static_cast<SConditionDialogInfo*>(user));
  return zvCtlCbGoOn;
}

// Decides whether a change of class needs a confirmation. It looks at the params and also at the
// lists the pickers hold, because a list made in this showing may not be in the params yet.
bool SomethingToLose(SConditionDialogInfo* info) {
  if (ConditionMaxSubconditionIndex(info->params) > 1 || info->rows.size() > 1) return true;
  if (ZvCabKnown(info->params, "Subcommands:1") || ZvCabKnown(info->params, "Subcommands:0")) return true;
  for (auto& row : info->rows)
    if (row->picker->list) return true;
  return info->otherwise && info->otherwise->list;
}

int ClassChanged(SMacDialogInfo* window, int, int, void* user) {
  auto* info = static_cast<SConditionDialogInfo*>(user);
  SZvCtlData* data = ZvCtlDataForDialog(window);
  if (data == nullptr || data->loadingDepth > 0) return zvCtlCbGoOn;
  const ASAtom shown = ZvCtlGetSelectedPulldownItemKey(window, kClassId);
  // Both classes go through ConditionRecordClass by way of small one-key records, so a params
  // cabinet with no class compares as the default class. Choosing that default again is then no
  // change and throws nothing away.
  ZvCabPtr stored(ZvCabNewInner());
  ZvCabPutAtom(stored.get(), "Class", ZvCabGetAtom(info->params, "Condition:1:Class", ASAtomNull));
  ZvCabPtr chosen(ZvCabNewInner());
  ZvCabPutAtom(chosen.get(), "Class", shown);
  if (ConditionRecordClass(stored.get()) == ConditionRecordClass(chosen.get())) {
    RefreshAllRows(window, info);
    return zvCtlCbGoOn;
  }
  // Any answer other than 1 puts the stored class back into the pull-down, which would otherwise
  // show a class the rows do not have.
  if (SomethingToLose(info) && ConfirmMessageUTF8(GetSystemMessage("dlg.condition.21"), 1) != 1) {
    ZvCtlSetElementFromListItemKeyById(window, data, kClassId,
                                       ASAtomFromString(ConditionClassName(ConditionRecordClass(stored.get()))));
    RefreshAllRows(window, info);
    return zvCtlCbStop;
  }
  // The fields of one class mean nothing to another, so all records and lists go, the otherwise
  // list under key 0 included. The defaults have to be filled in before the chosen class is
  // written, or they could overwrite it.
  ZvCabRemove(info->params, "Condition");
  ZvCabRemove(info->params, "Subcommands");
  ConditionFillDefaultParams(info->params);
  ZvCabPutAtom(info->params, "Condition:1:Class", shown);
  ZvCabPutBool(info->params, ".EE1", true);
  ZvCtlTerminateDialog(window, data, kRebuildId);
  return zvCtlCbStop;
}

// Joins prefix and number, so Key("Subcommands:", 2) gives "Subcommands:2"; despite its name,
// format is not a printf pattern.
std::string Key(const char* format, ASInt32 k) { return format + std::to_string(k); }

}  // namespace

int ConditionDialogAddButton(SMacDialogInfo* window, SConditionDialogInfo* info) {
  SZvCtlData* data = ZvCtlDataForDialog(window);
  // Edits still in the elements have to reach the params first, since the new row copies the last
  // one from there and the rebuild reads nothing else.
  ZvCtlStoreElementsToCab(window, data, false);
  SZvCab* params = info->params;
  // The new row takes number n + 1. With two rows, record 2 and list 2 are copied to key 3, ".EE2"
  // is set to closed, and the rebuild opens row 3 unless ".EE3" already has a value.
  const ASInt32 n = ConditionMaxSubconditionIndex(params);
  if (n >= kConditionMaxSubconditions) {
    ErrMessageUTF8(
        FormatSystemMessage("dlg.condition.err.toomany", {static_cast<int>(kConditionMaxSubconditions)}).c_str());
    return zvCtlCbStop;
  }
  SZvCab* lastList = ZvCabGetCab(params, Key("Subcommands:", n).c_str());
  ZvCabPtr list;
  if (lastList) {
    list.reset(ZvCabDup(lastList));
  } else {
    // The last row has no commands to copy, so the user is asked first. On a yes an empty command
    // list is made, because the number of sub-conditions is taken from the keys of "Subcommands"
    // and the new row needs one there.
    if (ConfirmMessageUTF8(GetSystemMessage("dlg.condition.20"), 1) != 1) return zvCtlCbStop;
    list.reset(ZvCabNewInner());
    CmdItemSetCategory(list.get(), kCmdCatCommandList);
  }
  SZvCab* lastRecord = ZvCabGetCab(params, Key("Condition:", n).c_str());
  ZvCabPtr record(lastRecord ? ZvCabDup(lastRecord) : ZvCabNewInner());
  if (SZvCab* conditions = ZvCabGetCab(params, "Condition"))
    ZvCabPutCab(conditions, std::to_string(n + 1).c_str(), record.release());
  if (SZvCab* lists = ZvCabGetCab(params, "Subcommands"))
    ZvCabPutCab(lists, std::to_string(n + 1).c_str(), list.release());
  ZvCabPutBool(params, Key(".EE", n).c_str(), false);
  ZvCtlTerminateDialog(window, data, kRebuildId);
  return zvCtlCbStop;
}

int ConditionDialogDeleteButton(SMacDialogInfo* window, SConditionDialogInfo* info, ASInt32 k) {
  SZvCtlData* data = ZvCtlDataForDialog(window);
  ZvCtlStoreElementsToCab(window, data, false);
  SZvCab* params = info->params;
  // The dialog offers the delete button only with two or more rows, but this function can also be
  // called directly, so the rule that one condition has to remain is checked here too.
  if (ConditionMaxSubconditionIndex(params) <= 1) {
    ErrMessageUTF8("You cannot delete the only condition");
    return zvCtlCbStop;
  }
  // List and record are deleted under the same k; removing just one would pair later conditions
  // with the wrong commands.
  if (SZvCab* lists = ZvCabGetCab(params, "Subcommands")) ZvCabArrayDelete(lists, k);
  if (SZvCab* conditions = ZvCabGetCab(params, "Condition")) ZvCabArrayDelete(conditions, k);
  if (k == 1) ZvCabPutBool(params, ".EE1", true);
  else ZvCabPutBool(params, Key(".EE", k - 1).c_str(), false);
  ZvCtlTerminateDialog(window, data, kRebuildId);
  return zvCtlCbStop;
}

namespace {

int AddClicked(SMacDialogInfo* window, int, int, void* user) {
  return ConditionDialogAddButton(window, static_cast<SConditionDialogInfo*>(user));
}

int DeleteClicked(SMacDialogInfo* window, int, int, void* user) {
  auto* row = static_cast<SConditionSelectionInfo*>(user);
  return ConditionDialogDeleteButton(window, row->dialog, row->k);
}

int OkClicked(SMacDialogInfo* window, int, int, void* user) {
  auto* info = static_cast<SConditionDialogInfo*>(user);
  // The check runs on a copy, so a refused OK leaves the params as they were and the dialog open.
  // Only an empty message lets the dialog go on to store and end.
  ZvCabPtr values(CurrentValues(window, info->params));
  const std::string error = ConditionDialogCheck(values.get());
  if (error.empty()) return zvCtlCbVerifyStoreEnd;
  ErrMessageUTF8(error.c_str());
  return zvCtlCbStop;
}

void AddRow(SZvCtlDialog* d, SConditionDialogInfo* info, ASInt32 k, ASInt32 rows) {
  auto row = std::make_unique<SConditionSelectionInfo>();
  row->dialog = info;
  row->k = k;
  const std::string title = "Condition " + std::to_string(k);
  // A group of its own, so that the row starts below the elements before it.
  SZvCtlElem* rowGroup = ZvCtlAddNewElement(d, zvCtlLayoutGroup, 0, -1, "", nullptr);
  SZvCtlElem* content =
      ZvCtlStockTriangleGroup(d, rowGroup, 0, title.c_str(), Keep(info, Key(".EE", k)), nullptr, &row->feedback);
  // The prefix turns a plain key such as "NumPagesTest" into "Condition:2:NumPagesTest" for row 2.
  // It has to be set after the group with its ".EE" key is made and before the first test element.
  ZvCtlDialogSetExportKeyPrefix(d, Keep(info, Key("Condition:", k) + ":"));

  // The three pages share one place and RefreshRow shows the one for the class. Their index in
  // pages is the EConditionClass value, so the array's size and RefreshRow's loop depend on that
  // enumeration.
  SZvCtlElem* count = row->pages[kConditionNumPages] =
      ZvCtlAddNewElement(d, zvCtlAlternativePage, zvCtlFlag_Initially, -1, "", content);
  ZvCtlAddNewElement(d, zvCtlStaticText, 0, -1, GetSystemMessage("condition.class.numpages"), count);
  PullDown(d, count, "NumPagesTest",
           ItemList({{"condition.numpagestype.unknown", "Unknown"},
                     {"insert.condition.4.odd", "Odd"},
                     {"insert.condition.4.even", "Even"},
                     {"condition.numpagestype.exactly", "Equal"},
                     {"condition.numpagestype.notexactly", "NotEqual"},
                     {"condition.numpagestype.inlist", "InList"},
                     {"insert.condition.4.lessthan", "LessThan"},
                     {"insert.condition.4.atleast", "AtLeast"},
                     {"insert.condition.4.multipleof", "DivisibleBy"},
                     {"condition.numpagestype.notmultiple", "NotDivisibleBy"},
                     {"condition.numpagestype.remainderle", "RemainderLessOrEqual"}}),
           zvCtlFlag_SameRow);
  row->value1 = IntEdit(d, count, "NumPagesValue1");
  row->value2Label =
      ZvCtlAddNewElement(d, zvCtlStaticText, zvCtlFlag_SameRow, -1, GetSystemMessage("condition.condition.2"), count);
  row->value2 = IntEdit(d, count, "NumPagesValue2");
  row->value3 = ZvCtlAddNewElement(d, zvCtlEditText, zvCtlFlag_SameRow, -1, "", count);
  ZvCtlSetExportKeyEditString("NumPagesValue3", 0, row->value3);
  ZvCtlForceElementSize(160, 0, row->value3);
  ZvCtlElemSetInitialToolTip(GetSystemMessage("dlg.condition.19"), row->value3);

  SZvCtlElem* sizes = row->pages[kConditionPageSizes] = ZvCtlAddNewElement(d, zvCtlAlternativePage, 0, -1, "", content);
  ZvCtlAddNewElement(d, zvCtlStaticText, 0, -1, GetSystemMessage("condition.class.pagesizes"), sizes);
  PullDown(d, sizes, "PageSizesWhich",
           ItemList({{"condition.numpageswhich.allpages", "All"}, {"condition.numpageswhich.anypages", "Any"}}),
           zvCtlFlag_SameRow);
  PullDown(d, sizes, "PageSizesTest",
           ItemList({{"condition.pagesizestype.exactly", "Exactly"},
                     {"condition.pagesizestype.notexactly", "NotExactly"},
                     {"condition.pagesizestype.larger", "Larger"},
                     {"condition.pagesizestype.notlarger", "NotLarger"},
                     {"condition.pagesizestype.tall", "Tall"},
                     {"condition.pagesizestype.wide", "Wide"},
                     {"condition.pagesizestype.havebleed", "Bleed"}}),
           zvCtlFlag_SameRow);
  // The picker sits in a group of its own so that hiding the box hides all of it, whatever
  // elements it is made of.
  row->sizePickerBox = ZvCtlAddNewElement(d, zvCtlLayoutGroup, 0, -1, "", sizes);
  row->sizePicker = ZvCtlElemFromPageSizeCollection(d, 0, row->sizePickerBox, kPickerBlankWithOrientation, -1,
                                                    "PageSize", RowChanged, row.get());

  SZvCtlElem* fields = row->pages[kConditionFields] = ZvCtlAddNewElement(d, zvCtlAlternativePage, 0, -1, "", content);
  ZvCtlAddNewElement(d, zvCtlStaticText, 0, -1, GetSystemMessage("condition.class.fields"), fields);
  // This list can be freed at the end of the function, because the field element duplicates what
  // it is given.
  ZvCabPtr fieldList(ConditionFieldElemList());
  // RowChanged is passed in explicitly because the element calls it only after its own prompt for
  // a custom code has finished, when the selection is a real code again.
  ZvCtlNewFieldListMruElem(d, fields, zvCtlFlag_SameRow, "FieldsCode", fieldList.get(), RowChanged, row.get());
  PullDown(d, fields, "FieldsTest",
           ItemList({{"condition.fieldstype.exactly", "Exactly"},
                     {"condition.fieldstype.notexactly", "NotExactly"},
                     {"condition.fieldstype.starts", "Starts"},
                     {"condition.fieldstype.contains", "Contains"},
                     {"condition.fieldstype.blank", "Blank"},
                     {"condition.fieldstype.notblank", "NotBlank"}}),
           zvCtlFlag_SameRow);
  row->fieldsMatch = ZvCtlAddNewElement(d, zvCtlEditText, zvCtlFlag_SameRow, -1, "", fields);
  ZvCtlSetExportKeyEditString("FieldsMatch", 0, row->fieldsMatch);
  ZvCtlForceElementSize(160, 0, row->fieldsMatch);
  // The prefix has to be cleared before the picker is made: its key "Subcommands:k" is a full path
  // from the top of the params, as are the keys of the elements added after the rows.
  ZvCtlDialogSetExportKeyPrefix(d, nullptr);
  ZvCtlDialogSetGeneralChangeCallback(d, content, RowChanged, row.get());

  SCmdlistEmbedPickerInfo t;
  t.exportKey = Key("Subcommands:", k);
  t.title = GetSystemMessage("uivf.con.true.title");
  t.params = info->params;
  t.emptyLabel = GetSystemMessage("uivf.con.true.label.nocommands");
  t.createTitle = GetSystemMessage("uivf.con.true.create.title");
  t.editTitle = GetSystemMessage("uivf.con.true.edit.title");
  t.changeCallback = PickerChanged;
  t.context = row.get();
  // Tests the final number of rows, passed in by the caller. The size of info->rows would be wrong
  // here, as it is still 0 while the first of several rows is built.
  if (rows >= 2) {
    t.extraLabel = GetSystemMessage("uivf.con.delete");
    t.extraCallback = DeleteClicked;
    t.extraUserData = row.get();
  }
  row->picker = CreateCmdlistEmbedPicker(d, content, 0, t);
  // Moving the unique_ptr does not move the record, so the pointers given to the callbacks above
  // stay good.
  info->rows.push_back(std::move(row));
}

// Builds the dialog for the params' current sub-conditions.
SZvCtlDialog* NewConditionDialog(SConditionDialogInfo* info) {
  SZvCtlDialog* d = ZvCtlNewDialog(GetSystemMessage("dlg.condition.title"), 0);
  ZvCtlAddNewElement(d, zvCtlStaticText, 0, -1, GetSystemMessage("dlg.condition.1"), nullptr);
  SZvCtlElem* classRow = ZvCtlAddNewElement(d, zvCtlLayoutGroup, 0, -1, "", nullptr);
  ZvCtlAddNewElement(d, zvCtlStaticText, 0, -1, GetSystemMessage("condition.condition.1"), classRow);
  // The class pull-down has a fixed id because ClassChanged reads and resets its selection by id.
  info->classPullDown =
      ZvCtlAddNewElement(d, zvCtlPullDown, zvCtlFlag_SameRow | zvCtlFlag_OwnsItemList, kClassId, "", classRow);
  ZvCtlElemSetItemList(ItemList({{"condition.class.numpages", "NumPages"},
                                 {"condition.class.pagesizes", "PageSizes"},
                                 {"condition.class.fields", "Fields"}}),
                       info->classPullDown);
  // The class is stored in record 1 alone; the other records take it over by inheritance, which
  // keeps all rows on one class.
  ZvCtlSetExportKeyListAtom("Condition:1:Class", info->classPullDown);
  ZvCtlSetActionCallback(info->classPullDown, zvCtlTrigSelChanged, ClassChanged, info);
  ZvCtlSetActionCallback(info->classPullDown, zvCtlTrigAfterLoad, AfterLoad, info);

  // The count can be 0 when "Subcommands" has no numeric key, as in a new command, yet the dialog
  // needs a first row to edit.
  const ASInt32 n = std::max<ASInt32>(1, ConditionMaxSubconditionIndex(info->params));
  for (ASInt32 k = 1; k <= n; ++k) {
    // Rows are open until the user closes them.
    if (!ZvCabKnown(info->params, Key(".EE", k).c_str())) ZvCabPutBool(info->params, Key(".EE", k).c_str(), true);
    AddRow(d, info, k, n);
  }

  info->addButton = ZvCtlAddNewElement(d, zvCtlPushButton, 0, kAddId, GetSystemMessage("dlg.condition.15"), nullptr);
  ZvCtlSetActionCallback(info->addButton, zvCtlTrigClick, AddClicked, info);
  ZvCtlAddNewElement(d, zvCtlStaticText, 0, -1, GetSystemMessage("dlg.condition.3"), nullptr);
  // This picker gets no change callback, context or delete action: no row's wording or visibility
  // depends on the otherwise list, and it cannot be removed.
  SCmdlistEmbedPickerInfo t;
  t.exportKey = "Subcommands:0";
  t.boxed = true;
  t.title = GetSystemMessage("uivf.con.false.title");
  t.params = info->params;
  t.emptyLabel = GetSystemMessage("uivf.con.false.label.nocommands");
  t.createTitle = GetSystemMessage("uivf.con.false.create.title");
  t.editTitle = GetSystemMessage("uivf.con.false.edit.title");
  info->otherwise = CreateCmdlistEmbedPicker(d, nullptr, 0, t);

  SZvCtlElem* ok = ZvCtlAddNewElement(d, zvCtlPushButton, 0, kOkId, GetSystemMessage("common.button.ok"), nullptr);
  ZvCtlSetActionCallback(ok, zvCtlTrigClick, OkClicked, info);
  SZvCtlElem* cancel = ZvCtlAddNewElement(d, zvCtlPushButton, zvCtlFlag_SameRow, kCancelId,
                                          GetSystemMessage("common.button.cancel"), nullptr);
  // Cancel skips the check and ends with an id other than OK or rebuild, which CmdMgrConditionUI
  // reports as not confirmed.
  ZvCtlSetActionId(cancel, zvCtlTrigClick, zvCtlActEnd, kCancelId);
  ZvCtlDialogSuggestSize(d, 720, 0);
  CmdDialogCheckParams(d, ASAtomFromString("Condition"), true);
  return d;
}

// The message of the first failing check of sub-condition record r, or "".
std::string RecordError(SZvCab* r) {
  // This comes first because a page-count record still at Unknown has no test whose values could
  // be checked. Records of the other classes pass this step.
  if (!SubConditionChangedFromDefault(r)) return GetSystemMessage("dlg.condition.err.9");
  switch (ConditionRecordClass(r)) {
    case kConditionFields: {
      const EConditionFieldsTest test = ConditionRecordFieldsTest(r);
      const char* match = ZvCabGetString(r, "FieldsMatch");
      const bool hasMatch = match && *match;
      // A field naming the file is never blank.
      const bool fileName = TxtSubHasNonblankReference(ZvCabGetString(r, "FieldsCode"));
      // With a code that is never blank, the two blank tests are refused and every other test
      // needs a text. With other codes only Starts and Contains need one: Exactly with an empty
      // text passes, as the field itself may be empty.
      const bool bad = fileName ? (test == kFieldsBlank || test == kFieldsNotBlank || !hasMatch)
                                : ((test == kFieldsStarts || test == kFieldsContains) && !hasMatch);
      return bad ? GetSystemMessage("dlg.condition.err.3") : "";
    }
    case kConditionPageSizes:
      if (ConditionRecordPageSizesTest(r) <= kPageSizesNotLarger && !ExportedPageSizeExists(r, "PageSize"))
        return GetSystemMessage("common.err.nopagesize");
      return "";
    case kConditionNumPages: {
      const ASInt32 v1 = ZvCabGetInt(r, "NumPagesValue1", 4), v2 = ZvCabGetInt(r, "NumPagesValue2", 8);
      switch (ConditionRecordNumPagesTest(r)) {
        // These need at least 2, because 1 would settle the answer beforehand: every count is a
        // multiple of 1, and no document has fewer than 1 page.
        case kNumPagesDivisibleBy:
        case kNumPagesNotDivisibleBy:
        case kNumPagesLessThan: return v1 >= 2 ? "" : GetSystemMessage("dlg.condition.err.2");
        case kNumPagesAtLeast:
        case kNumPagesEqual:
        case kNumPagesNotEqual: return v1 >= 1 ? "" : GetSystemMessage("dlg.condition.err.2");
        // The first number has to be positive and below the second: 4 with 8 passes, while 8 with
        // 8 and 0 with 8 fail. For whole numbers this already makes the second at least 2.
        case kNumPagesRemainderLessOrEqual:
          return 0 < v1 && v1 < v2 && v2 > 1 ? "" : GetSystemMessage("dlg.condition.err.4");
        case kNumPagesInList: {
          const char* list = ZvCabGetString(r, "NumPagesValue3");
          if (list == nullptr || *list == '\0') return GetSystemMessage("dlg.condition.err.6");
          // The validator writes its reason into this buffer, and the reason becomes part of the
          // message shown.
          char error[200] = "";
          if (!PageRangeStringValidate(list, kPageRangeDotDot, error, sizeof error))
            return FormatSystemMessage("dlg.condition.err.5", {error});
          return "";
        }
        default: return "";
      }
    }
  }
  return "";
}

}  // namespace

std::string ConditionDialogCheck(SZvCab* values) {
  // Damaged keys have to be ruled out first, since the loops below run up to the highest stored
  // index and could otherwise take very long.
  const std::string damaged = ConditionDamagedKey(values);
  if (!damaged.empty()) return FormatSystemMessage("common.err.damagedparam", {damaged});
  // One list with commands is enough, be it the otherwise list or that of any condition. With
  // three conditions and commands only in list 2, the scan stops at 2 and the check passes. The
  // result is reported last, so errors in the conditions themselves come first.
  const bool otherwiseEmpty = NestedListEmpty(ZvCabGetCab(values, "Subcommands:0"));
  const ASInt32 n = ConditionMaxSubconditionIndex(values);
  bool conditionsEmpty = true;
  for (ASInt32 k = 1; k <= n && conditionsEmpty; ++k)
    conditionsEmpty = NestedListEmpty(ZvCabGetCab(values, Key("Subcommands:", k).c_str()));
  for (ASInt32 k = 1; k <= n; ++k) {
    ZvCabPtr record(ConditionCopySubConditionParams(values, k));
    const std::string error = RecordError(record.get());
    // Names the condition by its row number and cuts the inner message to 900, which bounds the
    // text put into the outer one.
    if (!error.empty()) return FormatSystemMessage("dlg.condition.err.10", {static_cast<int>(k), CutUtf8(error, 900)});
  }
  if (otherwiseEmpty && conditionsEmpty) return GetSystemMessage("dlg.condition.err.1");
  return "";
}

ASBool CmdMgrConditionUI(SZvCab*, SZvCab* params) {
  // A damaged list is refused before the dialog would make a row per index.
  const std::string damaged = ConditionDamagedKey(params);
  if (!damaged.empty()) {
    ErrMessageUTF8(FormatSystemMessage("common.err.damagedparam", {damaged}).c_str());
    return false;
  }
  // Makes the first record's numbers present before any element loads them, so the fields start
  // with 4 and 8 rather than empty.
  ConditionFillInDefaultParamsIfMissing(params);
  for (;;) {
    // Each round starts with a fresh record. It is declared before the dialog and its data, so it
    // is destroyed after them, as their elements point at its rows and keys.
    SConditionDialogInfo info;
    info.params = params;
    ZvCtlDialogPtr dialog(NewConditionDialog(&info));
    ZvCtlDataPtr data(ZvCtlCreateData(dialog.get()));
    ZvCtlDataSetExportCab(data.get(), params, nullptr);
    ZvCabPutBool(data->runCab, "Interactive", ZvCabGetBool(params, "Interactive", true));
    if (ConditionDialogShownHook()) ConditionDialogShownHook()(&info);
    const int id = ZvCtlPlatformTestModal(data.get(), nullptr);
    // The callback that asked for the rebuild has already changed the params, so going round again
    // is enough to show the new rows.
    if (id == kRebuildId) continue;
    if (id != kOkId) return false;
    // The required feature is written only on OK; a cancelled dialog does not mark the command.
    ZvCabPutStringCopy(params, "Requires", kSequenceCommandsFeature);
    return true;
  }
}

// ---- For tests
namespace {
ConditionDialogHook gShownHook = nullptr;
}
void SetConditionDialogShownHook(ConditionDialogHook hook) { gShownHook = hook; }
ConditionDialogHook ConditionDialogShownHook() { return gShownHook; }
SCmdlistEmbedPickerInfo* ConditionDialogRowPicker(SConditionDialogInfo* info, int k) {
  // Number 0 stands for the otherwise list; rows count from 1, hence k - 1. Numbers outside the
  // rows give null.
  if (k == 0) return info->otherwise;
  return k >= 1 && static_cast<std::size_t>(k) <= info->rows.size() ? info->rows[k - 1]->picker : nullptr;
}
int ConditionDialogRowCount(SConditionDialogInfo* info) { return static_cast<int>(info->rows.size()); }
