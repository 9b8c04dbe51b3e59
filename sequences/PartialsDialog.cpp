// The split-and-merge command's three-step dialog and its describer. The
// steps are modal dialogs of one dialog group that use the params as their
// value cabinet: how to cut the document (1), which list each piece runs (2,
// rebuilt from the params every time it is shown) and what becomes of the
// processed pieces (3).
#include <algorithm>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "commands/CmdParamsCheck.h"
#include "core/cabinet/ZvCabArray.h"
#include "core/cabinet/ZvCabStoredInput.h"
#include "core/cabinet/ZvCabEnumNames.h"
#include "core/cabinet/ZvCabHelpers.h"
#include "core/cabinet/ZvCabItemList.h"
#include "core/messages/MessageOutput.h"
#include "core/messages/MessageTable.h"
#include "dialogs/DialogTrace.h"
#include "dialogs/ZvCtlActions.h"
#include "dialogs/ZvCtlBuild.h"
#include "dialogs/ZvCtlDescription.h"
#include "dialogs/ZvCtlExport.h"
#include "dialogs/ZvCtlLayout.h"
#include "dialogs/ZvCtlPlatform.h"
#include "dialogs/ZvCtlStockTabs.h"
#include "sequences/CmdlistEmbedPicker.h"
#include "sequences/ConditionCommand.h"
#include "sequences/NestedLists.h"
#include "sequences/PartialsCommand.h"
#include "sequences/PartialsDialog.h"
#include "shell/GeneralPrefs.h"
#include "shell/PageRanges.h"

namespace {

constexpr short kNextId = 1;
constexpr short kCancelId = 2;
constexpr short kBackId = 33;
constexpr short kAddPieceId = 521;
constexpr short kSplitTypeId = 10;
constexpr short kPageCountTypeId = 11;
constexpr short kLeaveSplitId = 40;
constexpr short kRejoinId = 41;
constexpr short kFileNameId = 42;
constexpr short kWriteDirectoryId = 43;

// The most pieces step 2 shows, a row or a picker each: a stored setting that
// asks for more is refused before anything is built.
constexpr ASInt32 kMaxShownPieces = 1000;

// Most elements are created with id -1, so code that talks to the window must ask for the control
// id of the built element instead of relying on a constant.
int IdOf(SZvCtlData* data, SZvCtlElem* elem) { return ZvCtlPlatformGetElemControlId(data, elem); }

// An empty string is blank too, since the search then finds nothing. Step 2 goes by the same
// notion of an unused page list as PartialsHighestPageListOffset, so a row of spaces does not
// count as a piece.
bool Blank(const std::string& text) { return text.find_first_not_of(" \t\r\n\f") == std::string::npos; }

// One row of step 2 in page-list mode.
struct SPieceRow;

// The dialog record of one run of the three steps.
struct SPartialsDialogInfo {
  // Borrowed from the caller. It is the export cabinet of every step, so what one step stores is
  // what the next one is built from.
  SZvCab* params = nullptr;
  SZvCtlElem* pageCountPage = nullptr;
  SZvCtlElem* pageSizePage = nullptr;
  // The split types run from 1 to 4, so slot 0 stays null and loops over the array must skip null
  // entries. While step 1 is being built the slots hold group boxes; at the end of the build they
  // are replaced by the boxes' parent pages, which are what gets shown and hidden.
  SZvCtlElem* typePages[5] = {};  // by EPartialsPageCountSplitType
  // Each row lives in its own allocation because control callbacks and pickers keep its raw
  // address. Growing the vector moves only the owning pointers, so those addresses stay valid
  // until the rows are cleared for the next build of step 2.
  std::vector<std::unique_ptr<SPieceRow>> rows;
  SZvCtlElem* addPiece = nullptr;
  SZvCtlElem* rejoinPage = nullptr;
  SZvCtlElem* leaveSplitPage = nullptr;
  // A deque keeps its existing strings in place when one is appended, so the c_str() pointers
  // handed out by Key stay valid; a vector could move short strings and leave them dangling. Keys
  // of earlier builds of step 2 are kept until the whole record goes.
  std::deque<std::string> keys;  // export keys the elements point at
};

struct SPieceRow {
  // Back pointer to the record, through which a row finds out whether it is the last one and
  // reaches the add-piece button.
  SPartialsDialogInfo* info = nullptr;
  SZvCtlElem* edit = nullptr;
  SZvCtlElem* feedback = nullptr;
  SCmdlistEmbedPickerInfo* picker = nullptr;
};

// Stores a key built at run time, such as "PageList:3", in the record and returns a pointer that
// lives as long as the record does. A temporary string would be gone before the dialog loads or
// stores its values.
const char* Key(SPartialsDialogInfo* info, std::string key) { return info->keys.emplace_back(std::move(key)).c_str(); }

// Runs one step on the params; answers the id that ended it.
int RunStep(SZvCtlDialog* dialog, SZvCab* params, SZvCtlDialogGroup* group) {
  // The run data is made afresh for each showing and freed on return, while the dialog description
  // itself can be shown again. A missing "Interactive" setting counts as true here, and the value
  // is copied to the run cabinet for the dialog's own use.
  ZvCtlDataPtr data(ZvCtlCreateData(dialog));
  ZvCtlDataSetExportCab(data.get(), params, nullptr);
  if (group) ZvCtlDataSetGroup(data.get(), group, true);
  ZvCabPutBool(data->runCab, "Interactive", ZvCabGetBool(params, "Interactive", true));
  return ZvCtlPlatformTestModal(data.get(), nullptr);
}

// ---- Item lists

SZvCab* ItemListFromPartialsSplitType() {
  // The caller owns the returned list. Step 1 passes it to a pull-down flagged
  // zvCtlFlag_OwnsItemList, while the describer keeps it in a ZvCabPtr.
  SZvCab* list = ZvCabNewInner();
  ZvCtlAddListItemToCab(list, GetSystemMessage("partials.splittype.pagecount"), ASAtomFromString("PageCount"));
  return list;
}

SZvCab* ItemListFromPartialsPageCountSplitType(SZvCab* params) {
  // The caller owns this list as well. The atoms are the values stored under "PageCountSplitType",
  // so they must match the names the parameter reader knows.
  SZvCab* list = ZvCabNewInner();
  ZvCtlAddListItemToCab(list, GetSystemMessage("partials.pagecountsplittype.oddeven"), ASAtomFromString("OddEven"));
  ZvCtlAddListItemToCab(list, GetSystemMessage("partials.pagecountsplittype.listpages"), ASAtomFromString("List"));
  ZvCtlAddListItemToCab(list, GetSystemMessage("partials.pagecountsplittype.equalgroups"),
                        ASAtomFromString("EqualGroups"));
  // Duplicates is offered when the option bit is set, but also when the params already use it.
  // Otherwise a stored Duplicates setting would have no item to select in step 1 and no caption in
  // the describer. PartialsFillInDefaultParamsIfMissing uses the same condition.
  if ((gUIOptions & 4) != 0 || PartialsParamsUseSplitMergeExtensions(params))
    ZvCtlAddListItemToCab(list, GetSystemMessage("partials.pagecountsplittype.duplicates"),
                          ASAtomFromString("Duplicates"));
  return list;
}

// The caption of the atom under key in the list, else the text of "common.unknownoebad".
std::string CaptionOf(SZvCab* list, SZvCab* params, const char* key) {
  // The raw atom is looked up, not the enum with its defaults, so a missing or unlisted atom shows
  // as unknown instead of passing for the default type.
  SZvCab* item = ZvCtlSearchItemListForKey(list, ZvCabGetAtom(params, key, ASAtomNull));
  const char* caption = item ? ZvCabGetString(item, "S") : nullptr;
  return caption ? caption : GetSystemMessage("common.unknownoebad");
}

// ---- Step 1

EPartialsPageCountSplitType ShownPageCountType(SMacDialogInfo* window) {
  // The selection is not in the params until the step is stored, so it is read from the control.
  // Passing it through a scratch cabinet lets PartialsPageCountSplitType do the mapping, with the
  // same default for an unlisted atom as everywhere else.
  const ASAtom key = ZvCtlGetSelectedPulldownItemKey(window, kPageCountTypeId);
  ZvCabPtr cab(ZvCabNewInner());
  ZvCabPutAtom(cab.get(), "PageCountSplitType", key);
  return PartialsPageCountSplitType(cab.get());
}

int Step1PageCountTypeChanged(SMacDialogInfo* window, int, int, void* user) {
  auto* info = static_cast<SPartialsDialogInfo*>(user);
  SZvCtlData* data = ZvCtlDataForDialog(window);
  const EPartialsPageCountSplitType shown = ShownPageCountType(window);
  // The shown type is compared with each slot in turn, so exactly one type page stays visible and
  // the others are hidden.
  for (int t = kPageCountList; t <= kPageCountDuplicates; ++t)
    if (info->typePages[t]) ZvCtlShowOrHideElem(window, data, info->typePages[t], t == shown);
  return zvCtlCbGoOn;
}

int Step1SplitTypeChanged(SMacDialogInfo* window, int, int, void* user) {
  auto* info = static_cast<SPartialsDialogInfo*>(user);
  SZvCtlData* data = ZvCtlDataForDialog(window);
  // Anything but PageSize counts as a page-count split, including a pull-down without a selection.
  const bool pageCount = ZvCtlGetSelectedPulldownItemKey(window, kSplitTypeId) != ASAtomFromString("PageSize");
  ZvCtlShowOrHideElem(window, data, info->pageCountPage, pageCount);
  ZvCtlShowOrHideElem(window, data, info->pageSizePage, !pageCount);
  // The nested type pages are brought in line as well. This callback also runs after loading, so
  // the one call sets up both levels of pages from the stored values.
  return Step1PageCountTypeChanged(window, -1, 0, user);
}

int Step1Next(SMacDialogInfo* window, int, int, void* user) {
  auto* info = static_cast<SPartialsDialogInfo*>(user);
  const ASAtom split = ZvCtlGetSelectedPulldownItemKey(window, kSplitTypeId);
  const ASAtom type = ZvCtlGetSelectedPulldownItemKey(window, kPageCountTypeId);
  // This runs before the step's values are stored, so the params still hold the previous choice
  // and can be compared with the controls. Going back to step 1 and on again without a change
  // keeps the lists; switching from OddEven to List empties "Subcommands" and removes "PageList",
  // so that lists made for the odd and even pieces do not land on unrelated ones.
  if (split != ZvCabGetAtom(info->params, "SplitType", ASAtomNull) ||
      type != ZvCabGetAtom(info->params, "PageCountSplitType", ASAtomNull)) {
    // The old lists belong to other pieces.
    ZvCabPutCab(info->params, "Subcommands", ZvCabNewInner());
    ZvCabRemove(info->params, "PageList");
  }
  return zvCtlCbVerifyStoreEnd;
}

// Builds a page holding a group box and returns the box, not the page, because callers add further
// controls to it. The page to show or hide is the box's parent.
SZvCtlElem* TypePage(SZvCtlDialog* d, SZvCtlElem* parent, const char* caption, const char* text) {
  SZvCtlElem* page = ZvCtlAddNewElement(d, zvCtlAlternativePage, 0, -1, "", parent);
  SZvCtlElem* box = ZvCtlAddNewElement(d, zvCtlGroupBox, 0, -1, GetSystemMessage(caption), page);
  ZvCtlBuildMessageText(d, box, text);
  return box;
}

// Adds a label, an integer field bound to the key and optionally a trailing text on the same row.
// The minimum and maximum go to the field's export setting, so they limit what this field accepts,
// not what a stored list may already hold.
void CountEdit(SZvCtlDialog* d, SZvCtlElem* box, const char* label, const char* key, int minimum, int maximum,
               const char* after) {
  ZvCtlBuildMessageText(d, box, label);
  SZvCtlElem* edit = ZvCtlAddNewElement(d, zvCtlEditText, zvCtlFlag_SameRow, -1, "", box);
  ZvCtlSetExportKeyEditInt(key, minimum, maximum, edit);
  ZvCtlForceElementSize(80, 0, edit);
  if (after) ZvCtlBuildMessageText(d, box, after, zvCtlFlag_SameRow);
}

SZvCtlDialog* NewPartialsV5Dialog1(SPartialsDialogInfo* info) {
  SZvCtlDialog* d = ZvCtlNewDialog(GetSystemMessage("dlg.partials1.title"), 0);
  ZvCtlBuildMessageText(d, nullptr, "dlg.partials1.1");
  ZvCtlBuildMessageText(d, nullptr, "dlg.partials1.2");
  ZvCtlBuildMessageText(d, nullptr, "dlg.partials1.5");
  SZvCtlElem* split =
      ZvCtlAddNewElement(d, zvCtlPullDown, zvCtlFlag_SameRow | zvCtlFlag_OwnsItemList, kSplitTypeId, "", nullptr);
  ZvCtlElemSetItemList(ItemListFromPartialsSplitType(), split);
  ZvCtlSetExportKeyListAtom("SplitType", split);
  // The same handler serves a changed selection and the end of loading. Without the second hook
  // the visible pages would not follow the stored split type until the user touched the pull-down.
  ZvCtlSetActionCallback(split, zvCtlTrigSelChanged, Step1SplitTypeChanged, info);
  ZvCtlSetActionCallback(split, zvCtlTrigAfterLoad, Step1SplitTypeChanged, info);

  info->pageCountPage = ZvCtlAddNewElement(d, zvCtlAlternativePage, zvCtlFlag_Initially, -1, "", nullptr);
  ZvCtlBuildMessageText(d, info->pageCountPage, "dlg.partials2.10");
  SZvCtlElem* type = ZvCtlAddNewElement(d, zvCtlPullDown, zvCtlFlag_SameRow | zvCtlFlag_OwnsItemList, kPageCountTypeId,
                                        "", info->pageCountPage);
  // The list is built from the params as they are when step 1 is created. Step 1 is created once
  // per run, so whether Duplicates is offered does not change while the user moves between steps.
  ZvCtlElemSetItemList(ItemListFromPartialsPageCountSplitType(info->params), type);
  ZvCtlSetExportKeyListAtom("PageCountSplitType", type);
  ZvCtlSetActionCallback(type, zvCtlTrigSelChanged, Step1PageCountTypeChanged, info);
  SZvCtlElem* p = info->pageCountPage;
  // TypePage returns the group box, and that is what goes into the slot for now. The loop at the
  // end of this block swaps each box for its parent page, and it must run after the count fields
  // have been added to the boxes.
  info->typePages[kPageCountOddEven] = TypePage(d, p, "partials.pagecountsplittype.oddeven", "dlg.partials1.22");
  SZvCtlElem* list = TypePage(d, p, "partials.pagecountsplittype.listpages", "dlg.partials1.24");
  CountEdit(d, list, "dlg.partials1.25", "PageListMaxPage", 1, kPartialsMaxCount, "common.pages");
  info->typePages[kPageCountList] = list;
  SZvCtlElem* groups = TypePage(d, p, "partials.pagecountsplittype.equalgroups", "dlg.partials1.27");
  CountEdit(d, groups, "dlg.partials1.28", "EqualGroupSize", 1, kPartialsMaxCount, nullptr);
  info->typePages[kPageCountEqualGroups] = groups;
  SZvCtlElem* duplicates = TypePage(d, p, "partials.pagecountsplittype.duplicates", "dlg.partials1.30");
  // Each copy is a piece with a picker of its own in step 2.
  CountEdit(d, duplicates, "dlg.partials1.31", "DuplicateCount", 2, kMaxShownPieces, nullptr);
  info->typePages[kPageCountDuplicates] = duplicates;
  // The pages shown are the group boxes' alternative pages.
  for (SZvCtlElem*& page : info->typePages)
    if (page) page = ZvCtlElemGetParent(d, page);
  // Stays empty, because a PageSize split defines no pieces. It takes the place of the page-count
  // page when that type is selected.
  info->pageSizePage = ZvCtlAddNewElement(d, zvCtlAlternativePage, 0, -1, "", nullptr);

  ZvCtlSetActionCallback(ZvCtlBuildMessageButton(d, nullptr, "common.button.next",
                                                 zvCtlFlag_BottomAnchor | zvCtlFlag_VerifyStoreClose, kNextId),
                         zvCtlTrigClick, Step1Next, info);
  // Back is present but disabled, as there is no earlier step; the buttons keep the same order in
  // all three steps.
  ZvCtlBuildMessageButton(d, nullptr, "common.button.back", zvCtlFlag_SameRow | zvCtlFlag_Disabled, kBackId);
  ZvCtlSetActionId(
      ZvCtlBuildMessageButton(d, nullptr, "common.button.cancel", zvCtlFlag_SameRow | zvCtlFlag_CloseWithId, kCancelId),
      zvCtlTrigClick, zvCtlActEnd, kCancelId);
  CmdDialogCheckParams(d, ASAtomFromString("SplitAndMerge"), false);
  ZvCtlDialogSuggestSize(d, 620, 0);
  return d;
}

// ---- Step 2

// The pieces step 2 shows a row for in page-list mode: every key the page
// lists or the command lists hold up to the highest listed piece, in order,
// then the empty row after it. A stored list names its pieces by its keys:
// a list whose one piece is numbered 4,000 makes two rows, not 4,001.
std::vector<ASInt32> ShownPieceRows(SZvCab* params) {
  // The highest key is taken from page lists with text, so command lists or blank entries above it
  // get no row of their own. With texts under 0 and 3 and command lists under 0, 1 and 5, the
  // highest is 3 and the rows are 0, 1, 3 and the empty row 4. With no text at all the highest is
  // -1 and the only row is 0.
  const ASInt32 highest = PartialsHighestPageListOffset(params);
  std::vector<ASInt32> rows;
  for (const char* list : {"PageList", "Subcommands"})
    for (const ASInt32 key : ZvCabArrayKeys(ZvCabGetCab(params, list)))
      if (key <= highest) rows.push_back(key);
  std::sort(rows.begin(), rows.end());
  // A piece usually has a key in both lists, so duplicates are expected; unique only drops
  // neighbours, which is why the sort comes first.
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  rows.push_back(highest + 1);
  return rows;
}

// The stored setting whose pieces step 2 cannot show, with their number in
// *pieces; empty when it can show them all.
std::string UnshownPieces(SZvCab* params, ASInt32* pieces) {
  // The empty row at the end is no piece and is taken off the count. 1000 listed pieces give 1001
  // rows and still pass; 1001 pieces are refused under the name "PageList".
  if (PartialsIsPageList(params)) {
    *pieces = static_cast<ASInt32>(ShownPieceRows(params).size()) - 1;
    return *pieces > kMaxShownPieces ? "PageList" : "";
  }
  // Duplicates makes one picker per copy, so the stored count is itself the number of pieces; a
  // missing count reads as 2. The other types pass without a count.
  if (PartialsSplitType(params) == kSplitPageCount && PartialsPageCountSplitType(params) == kPageCountDuplicates) {
    *pieces = ZvCabGetInt(params, "DuplicateCount", 2);
    return *pieces > kMaxShownPieces ? "DuplicateCount" : "";
  }
  return "";
}

// Brings one row in line with its text: the picker is usable only when the row names pages, and
// the add button follows the last row. It reads the control, not the params, so it reflects text
// that has not been stored yet.
void RefreshRow(SMacDialogInfo* window, SPieceRow* row) {
  SZvCtlData* data = ZvCtlDataForDialog(window);
  if (data == nullptr) return;
  const std::string text = MacCocoaDialogGetItemTextString(window, IdOf(data, row->edit));
  const bool some = !Blank(text);
  ZvCtlEnableOrDisableElem(window, data, row->picker->outer, some);
  // The last row is the new piece: with text it may be followed by another,
  // up to the most pieces the step shows.
  const auto& rows = row->info->rows;
  if (!rows.empty() && rows.back().get() == row && row->info->addPiece)
    ZvCtlEnableOrDisableElem(window, data, row->info->addPiece,
                             some && static_cast<ASInt32>(rows.size()) < kMaxShownPieces);
  std::string feedback = text;
  // The group's feedback shows the page list followed by the summary of its commands, if there are
  // any. A row without text shows no summary even when a command list is still stored for it.
  if (some && !CmdlistEmbedPickerSequenceEmpty(row->picker)) feedback += " " + CmdlistEmbedPickerSummary(row->picker);
  SetTriangleGroupFeedbackText(window, row->feedback, feedback.c_str());
}

int RowTextChanged(SMacDialogInfo* window, int, int, void* user) {
  RefreshRow(window, static_cast<SPieceRow*>(user));
  return zvCtlCbGoOn;
}

int RowPickerChanged(SMacDialogInfo* window, int, int, void* user) {
  auto* picker = static_cast<SCmdlistEmbedPickerInfo*>(user);
  // The picker's context is the row it was created for, set when step 2 was built.
  RefreshRow(window, static_cast<SPieceRow*>(picker->context));
  return zvCtlCbGoOn;
}

int Step2AfterLoad(SMacDialogInfo* window, int, int, void* user) {
  auto* info = static_cast<SPartialsDialogInfo*>(user);
  // Pickers and the add button are created disabled, so the rows must be refreshed once the stored
  // texts are in the controls. Outside page-list mode there are no rows and nothing happens.
  for (auto& row : info->rows) RefreshRow(window, row.get());
  return zvCtlCbGoOn;
}

// Step 2's lists are checked by the command's check of its parameters, which
// the dialog runs as it verifies (beside the list it refuses).
int Step2Next(SMacDialogInfo*, int, int, void*) { return zvCtlCbVerifyStoreEnd; }

// Storing the texts and ending the step is all that is needed. The button's id is neither Next,
// Back nor Cancel, so the step loop builds step 2 again. If the rows were 0, 1 and the empty 2,
// and 2 now has text, the highest key becomes 2 and an empty row 3 appears.
int Step2AddPiece(SMacDialogInfo*, int, int, void*) { return zvCtlCbVerifyStoreEnd; }

void PickerTemplate(SCmdlistEmbedPickerInfo* t, SPartialsDialogInfo* info, int i) {
  // The key addresses entry i, counted from 0, of the nested "Subcommands" cabinet, while captions
  // count from 1.
  t->exportKey = "Subcommands:" + std::to_string(i);
  t->params = info->params;
  t->emptyLabel = GetSystemMessage("dlg.partials2.sequence.create.empty");
  t->createTitle = GetSystemMessage("dlg.partials2.sequence.create.title");
  t->editTitle = GetSystemMessage("dlg.partials2.sequence.edit.title");
}

// Step 2 for the current params (rows and pickers made afresh).
SZvCtlDialog* NewPartialsV5Dialog2(SPartialsDialogInfo* info, SZvCab* params) {
  // Rows of an earlier build are freed here. That is possible only because the dialog whose
  // callbacks pointed at them has been destroyed at the end of the previous pass of the step loop.
  info->rows.clear();
  info->addPiece = nullptr;
  SZvCtlDialog* d = ZvCtlNewDialog(GetSystemMessage("dlg.partials2.title"), 0);
  if (PartialsIsPageList(params)) {
    ZvCtlBuildMessageText(d, nullptr, "dlg.partials2.11");
    ZvCtlBuildMessageText(d, nullptr, "dlg.partials2.12");
    for (const ASInt32 i : ShownPieceRows(params)) {
      // Rows are open until the user closes them.
      const std::string open = ".EE" + std::to_string(i);
      // The state is written only when none is stored, so a row the user closed stays closed when
      // Add or Back leads to a rebuild.
      if (!ZvCabKnown(params, open.c_str())) ZvCabPutBool(params, open.c_str(), true);
      // The row is allocated before its controls because the callbacks below take its address.
      // Moving the unique_ptr into the vector at the end of the loop does not change that address.
      auto row = std::make_unique<SPieceRow>();
      row->info = info;
      const std::string title = "Piece " + std::to_string(i + 1);
      SZvCtlElem* content = ZvCtlStockTriangleGroup(d, nullptr, 0, title.c_str(), Key(info, ".EE" + std::to_string(i)),
                                                    nullptr, &row->feedback);
      ZvCtlBuildMessageText(d, content, "dlg.partials2.13");
      row->edit = ZvCtlAddNewElement(d, zvCtlEditText, zvCtlFlag_SameRow, -1, "", content);
      ZvCtlSetExportKeyEditString(Key(info, "PageList:" + std::to_string(i)), 0, row->edit);
      ZvCtlForceElementSize(340, 0, row->edit);
      ZvCtlElemSetInitialToolTip(GetSystemMessage("partials.tip.1"), row->edit);
      ZvCtlSetActionCallback(row->edit, zvCtlTrigTextChanged, RowTextChanged, row.get());
      SCmdlistEmbedPickerInfo t;
      PickerTemplate(&t, info, i);
      t.changeCallback = RowPickerChanged;
      t.context = row.get();
      // Starts disabled; RefreshRow enables it once the row has text. The change callback and the
      // context must be in the template before this call.
      row->picker = CreateCmdlistEmbedPicker(d, content, zvCtlFlag_Disabled, t);
      info->rows.push_back(std::move(row));
    }
    // Under the rows it adds to, apart from the buttons that end the step.
    info->addPiece = ZvCtlAddNewElement(d, zvCtlPushButton, zvCtlFlag_Disabled | zvCtlFlag_LoneButton, kAddPieceId,
                                        GetSystemMessage("dlg.partials2.15"), nullptr);
    ZvCtlSetActionCallback(info->addPiece, zvCtlTrigClick, Step2AddPiece, info);
  } else {
    ZvCtlBuildMessageText(d, nullptr, "dlg.partials2.2");
    // Counted without a document, since the lists belong to the parameters and not to the file
    // that happens to be open. RunPartialsDialogSequence has already refused a stored duplicate
    // count too large for one picker per piece.
    const ASInt32 pieces = PartialGetSubDocCount(params, nullptr);
    for (ASInt32 i = 0; i < pieces; ++i) {
      SCmdlistEmbedPickerInfo t;
      PickerTemplate(&t, info, i);
      t.boxed = true;
      t.title = FormatSystemMessage("dlg.partials2.3", {static_cast<int>(i + 1)});
      const std::string piece = PartialGetSubDocDescription(params, i);
      if (!piece.empty()) t.title += " (" + piece + ")";
      CreateCmdlistEmbedPicker(d, nullptr, 0, t);
    }
  }
  SZvCtlElem* next = ZvCtlBuildMessageButton(d, nullptr, "common.button.next",
                                             zvCtlFlag_BottomAnchor | zvCtlFlag_VerifyStoreClose, kNextId);
  ZvCtlSetActionCallback(next, zvCtlTrigClick, Step2Next, info);
  // Back stores the step without verifying it, so half-finished page lists are kept and do not
  // hold the user in this step. Next and the add button do verify.
  ZvCtlSetActionCallback(
      ZvCtlBuildMessageButton(d, nullptr, "common.button.back", zvCtlFlag_SameRow, kBackId), zvCtlTrigClick,
      [](SMacDialogInfo*, int, int, void*) { return static_cast<int>(zvCtlCbStoreEnd); }, nullptr);
  ZvCtlSetActionId(
      ZvCtlBuildMessageButton(d, nullptr, "common.button.cancel", zvCtlFlag_SameRow | zvCtlFlag_CloseWithId, kCancelId),
      zvCtlTrigClick, zvCtlActEnd, kCancelId);
  // One after-load hook on a single control is enough, because Step2AfterLoad goes through all the
  // rows itself.
  ZvCtlSetActionCallback(next, zvCtlTrigAfterLoad, Step2AfterLoad, info);
  CmdDialogCheckParams(d, ASAtomFromString("SplitAndMerge"), false);
  ZvCtlDialogSuggestSize(d, 620, 0);
  return d;
}

// ---- Step 3

int Step3MergeChanged(SMacDialogInfo* window, int, int, void* user) {
  auto* info = static_cast<SPartialsDialogInfo*>(user);
  SZvCtlData* data = ZvCtlDataForDialog(window);
  // Both radio buttons call this handler, so it asks for the state of one of them instead of
  // relying on which one fired. It also runs after loading, which makes the visible page match the
  // stored "MergeType".
  const bool leave = MacCocoaDialogItemIsChecked(window, kLeaveSplitId) != 0;
  ZvCtlShowOrHideElem(window, data, info->rejoinPage, !leave);
  ZvCtlShowOrHideElem(window, data, info->leaveSplitPage, leave);
  return zvCtlCbGoOn;
}

int Step3DefaultName(SMacDialogInfo* window, int, int, void*) {
  // Changes only the controls; the params get the values when the step is stored.
  MacCocoaDialogItemCheckIf(window, kWriteDirectoryId, true);
  MacCocoaDialogSetItemText(window, kFileNameId, kPartialsDefaultTitlePattern);
  return zvCtlCbGoOn;
}

int Step3Finish(SMacDialogInfo* window, int, int, void*) {
  if (MacCocoaDialogItemIsChecked(window, kLeaveSplitId)) {
    const std::string name = MacCocoaDialogGetItemTextString(window, kFileNameId);
    // An empty name is filled with the default pattern and accepted. A name without a piece-number
    // placeholder, even one of blanks only, is refused, since all the pieces would get the same
    // title. With the rejoin option selected the name plays no part and is not looked at.
    if (name.empty()) {
      MacCocoaDialogSetItemText(window, kFileNameId, kPartialsDefaultTitlePattern);
    } else if (!PartialsPatternHasPieceNumber(name.c_str())) {
      // Said beside the pattern, which takes the focus.
      SZvCtlData* data = ZvCtlDataForDialog(window);
      ZvCtlRefuseElem(window, data, ZvCtlPlatformGetElemFromControlId(data, kFileNameId),
                      GetSystemMessage("dlg.partials3.24"));
      return zvCtlCbStop;
    }
  }
  return zvCtlCbVerifyStoreEnd;
}

SZvCtlDialog* NewPartialsV5Dialog3(SPartialsDialogInfo* info) {
  SZvCtlDialog* d = ZvCtlNewDialog(GetSystemMessage("dlg.partials3.title"), 0);
  ZvCtlBuildMessageText(d, nullptr, "dlg.partials3.1");
  const ASAtom group = ASAtomFromString("MergeType");
  SZvCtlElem* rejoin = ZvCtlAddNewElement(d, zvCtlRadioButton, zvCtlFlag_Initially, kRejoinId,
                                          GetSystemMessage("dlg.partials3.11"), nullptr);
  // Both buttons share the group "MergeType" and export to the key of the same name, each with its
  // own atom, so the checked one decides the stored value.
  ZvCtlRadioButtonSetGroup2(group, d, ZvCtlSetExportKeyAtom("MergeType", ASAtomFromString("RejoinInOrder"), rejoin));
  SZvCtlElem* leave =
      ZvCtlAddNewElement(d, zvCtlRadioButton, 0, kLeaveSplitId, GetSystemMessage("dlg.partials3.12"), nullptr);
  ZvCtlRadioButtonSetGroup2(group, d, ZvCtlSetExportKeyAtom("MergeType", ASAtomFromString("LeaveSplit"), leave));
  for (SZvCtlElem* radio : {rejoin, leave}) {
    ZvCtlSetActionCallback(radio, zvCtlTrigChecked, Step3MergeChanged, info);
    ZvCtlSetActionCallback(radio, zvCtlTrigAfterLoad, Step3MergeChanged, info);
  }
  info->rejoinPage = ZvCtlAddNewElement(d, zvCtlAlternativePage, zvCtlFlag_Initially, -1, "", nullptr);
  SZvCtlElem* rejoinBox =
      ZvCtlAddNewElement(d, zvCtlGroupBox, 0, -1, GetSystemMessage("dlg.partials3.11"), info->rejoinPage);
  ZvCtlSetExportKeyBoolean(
      "NewDoc", true,
      ZvCtlAddNewElement(d, zvCtlCheckBox, zvCtlFlag_Initially, -1, GetSystemMessage("dlg.trim1.3"), rejoinBox));
  info->leaveSplitPage = ZvCtlAddNewElement(d, zvCtlAlternativePage, 0, -1, "", nullptr);
  SZvCtlElem* leaveBox =
      ZvCtlAddNewElement(d, zvCtlGroupBox, 0, -1, GetSystemMessage("dlg.partials3.12"), info->leaveSplitPage);
  ZvCtlBuildMessageText(d, leaveBox, "dlg.partials3.20");
  ZvCtlSetExportKeyBoolean("WriteDirectory", true,
                           ZvCtlAddNewElement(d, zvCtlCheckBox, zvCtlFlag_Initially, kWriteDirectoryId,
                                              GetSystemMessage("dlg.partials3.22"), leaveBox));
  ZvCtlBuildMessageText(d, leaveBox, "dlg.partials3.23");
  SZvCtlElem* name = ZvCtlAddNewElement(d, zvCtlEditText, zvCtlFlag_SameRow, kFileNameId, "", leaveBox);
  ZvCtlSetExportKeyEditString("WriteFileName", 0, name);
  ZvCtlForceElementSize(240, 0, name);
  ZvCtlBuildMessageText(d, leaveBox, "dlg.partials3.25");
  SZvCtlElem* reset = ZvCtlAddNewElement(d, zvCtlPushButton, 0, -1, GetSystemMessage("dlg.partials2.26"), leaveBox);
  ZvCtlSetActionCallback(reset, zvCtlTrigClick, Step3DefaultName, info);

  ZvCtlSetActionCallback(ZvCtlBuildMessageButton(d, nullptr, "common.button.finish",
                                                 zvCtlFlag_BottomAnchor | zvCtlFlag_VerifyStoreClose, kNextId),
                         zvCtlTrigClick, Step3Finish, info);
  // Unlike Back in step 2, this one verifies before it stores.
  ZvCtlSetActionCallback(
      ZvCtlBuildMessageButton(d, nullptr, "common.button.back", zvCtlFlag_SameRow, kBackId), zvCtlTrigClick,
      [](SMacDialogInfo*, int, int, void*) { return static_cast<int>(zvCtlCbVerifyStoreEnd); }, nullptr);
  ZvCtlSetActionId(
      ZvCtlBuildMessageButton(d, nullptr, "common.button.cancel", zvCtlFlag_SameRow | zvCtlFlag_CloseWithId, kCancelId),
      zvCtlTrigClick, zvCtlActEnd, kCancelId);
  CmdDialogCheckParams(d, ASAtomFromString("SplitAndMerge"), true);
  ZvCtlDialogSuggestSize(d, 620, 0);
  return d;
}

}  // namespace

// ---- Parameters

void PartialsFillInDefaultParamsIfMissing(SZvCab* params) {
  // Adds a duplicate count of 2 when none is stored and leaves an existing one as it is. Params
  // that neither use Duplicates nor could be switched to it in the dialog are not given the key.
  if ((gUIOptions & 4) != 0 || PartialsParamsUseSplitMergeExtensions(params))
    ZvCabPutInt(params, "DuplicateCount", ZvCabGetInt(params, "DuplicateCount", 2));
}

bool PartialsParamsUseSplitMergeExtensions(SZvCab* params) {
  // Null params count as using the extensions. Otherwise the atom itself must be Duplicates;
  // reading the enum alone would not tell a stored value from a default.
  return params == nullptr ||
         (ZvCabKnown(params, "PageCountSplitType") && PartialsPageCountSplitType(params) == kPageCountDuplicates &&
          ZvCabGetAtom(params, "PageCountSplitType", ASAtomNull) == ASAtomFromString("Duplicates"));
}

bool PartialsIsPageList(SZvCab* params) {
  // The atom must be stored explicitly. A missing or unlisted type is not page-list mode here,
  // whatever default PartialsPageCountSplitType gives for it.
  return PartialsSplitType(params) == kSplitPageCount &&
         ZvCabGetAtom(params, "PageCountSplitType", ASAtomNull) == ASAtomFromString("List");
}

ASInt32 PartialsV5Dialog2GetHighestListOffset(SZvCab* params) { return PartialsHighestPageListOffset(params); }

// In "<F>-<2N>" the first "<" is followed by F and fails; at the second the digit 2 is skipped and
// "N>" matches. The digits are optional, so "<N>" counts as well, while "<2>" does not. A null
// pattern is treated as empty.
bool PartialsPatternHasPieceNumber(const char* pattern) {
  for (const char* p = pattern ? pattern : ""; *p; ++p) {
    if (*p != '<') continue;
    const char* q = p + 1;
    while (*q >= '0' && *q <= '9') ++q;
    // The next character is read only after a letter has matched, so at worst it is the
    // terminating zero.
    if ((*q == 'N' || *q == 'n') && q[1] == '>') return true;
  }
  return false;
}

// ---- The steps

bool RunPartialsDialogSequence(SZvCab* params, const SPartialsStepHook* hook) {
  // A stored setting whose pieces step 2 could not show is refused before
  // any step is built.
  ASInt32 pieces = 0;
  const std::string unshown = UnshownPieces(params, &pieces);
  if (!unshown.empty()) {
    ErrMessageUTF8(FormatSystemMessage("partials.err.toomanypieces", {unshown, pieces, kMaxShownPieces}).c_str());
    return false;
  }
  // Declared before the dialogs so that it is destroyed after them; their elements and callbacks
  // point at its keys, its rows and the record itself.
  SPartialsDialogInfo info;
  info.params = params;
  // Steps 1 and 3 do not depend on the number of pieces and are built once, so they are reused
  // when the user goes back and forth. Step 2 is built anew on each pass of the loop that shows
  // it.
  ZvCtlDialogPtr step1(NewPartialsV5Dialog1(&info));
  ZvCtlDialogPtr step3(NewPartialsV5Dialog3(&info));
  int step = 1;
  for (;;) {
    ZvCtlDialogPtr step2;
    if (step == 2) step2.reset(NewPartialsV5Dialog2(&info, params));
    if (step == 3) {
      const char* name = ZvCabGetString(params, "WriteFileName");
      // Done before the step is loaded, so the field never opens empty. A missing name also
      // switches "WriteDirectory" on, even if it was stored as off.
      if (name == nullptr || *name == '\0') {
        ZvCabPutStringCopy(params, "WriteFileName", kPartialsDefaultTitlePattern);
        ZvCabPutBool(params, "WriteDirectory", true);
      }
    }
    // The group is made per pass because step 2 comes and goes with it. Being declared after step
    // 2, it is destroyed first and does not outlive a dialog it refers to.
    std::unique_ptr<SZvCtlDialogGroup, void (*)(SZvCtlDialogGroup*)> group(NewZvCtlDialogGroup("SplitAndMerge"),
                                                                           DestroyZvCtlDialogGroup);
    ZvCtlDialogGroupAddDialog(group.get(), step1.get());
    if (step2) ZvCtlDialogGroupAddDialog(group.get(), step2.get());
    ZvCtlDialogGroupAddDialog(group.get(), step3.get());
    SZvCtlDialog* shown = step == 1 ? step1.get() : step == 2 ? step2.get() : step3.get();
    // The hook gets the number of the step just before it is shown, and again each time the same
    // step is repeated.
    if (hook && hook->beforeStep) hook->beforeStep(step, hook->data);
    const int id = RunStep(shown, params, group.get());
    // Cancel ends the run, but steps left earlier through Next or Back have already stored their
    // values in the params. A false result therefore does not mean that the params are unchanged.
    if (id == kCancelId) return false;
    if (id == kNextId) {
      if (step == 3) return true;
      ++step;
    } else if (id == kBackId) {
      if (step > 1) --step;
    }
    // Any other id (the add-piece button's) shows the step again, rebuilt.
  }
}

ASBool CmdMgrPartialsUI(SZvCab*, SZvCab* params) {
  // A damaged list is refused before the dialog would make a row per index.
  const std::string damaged = PartialsDamagedKey(params);
  if (!damaged.empty()) {
    ErrMessageUTF8(FormatSystemMessage("common.err.damagedparam", {damaged}).c_str());
    return false;
  }
  PartialsFillInDefaultParamsIfMissing(params);
  // The page lists are made for a certain page count, so an interactive run takes it from the
  // front document. Without an open document the stored count stays. A missing "Interactive"
  // counts as false here.
  if (PartialsIsPageList(params) && ZvCabGetBool(params, "Interactive", false))
    if (AVDoc front = AVAppGetActiveDoc())
      ZvCabPutInt(params, "PageListMaxPage", PDDocGetNumPages(AVDocGetPDDoc(front)));
  if (!RunPartialsDialogSequence(params, nullptr)) return false;
  // Written only after the last step has been finished; a cancelled or refused dialog does not add
  // the key.
  ZvCabPutStringCopy(params, "Requires", kSequenceCommandsFeature);
  return true;
}

// ---- The describer

SZvCab* CmdMgrPartialsDescriber(SZvCab*, SZvCab* params) {
  // The caller receives ownership of the lines. Each text is cut to 1000 before it is appended, so
  // a long stored page list cannot make an endless line.
  SZvCab* lines = ZvCabNewInner();
  auto line = [&](const std::string& text) { DescriberAppendLine(lines, CutUtf8(text, 1000).c_str(), 0); };
  const std::string damaged = PartialsDamagedKey(params);
  // Checked first, because the lines below are made per stored key; damaged params give this
  // single line and nothing else.
  if (!damaged.empty()) {
    line(FormatSystemMessage("common.desc.damagedparam", {damaged}));
    return lines;
  }
  ZvCabPtr splitItems(ItemListFromPartialsSplitType());
  line(std::string(GetSystemMessage("dlg.partials1.5")) + CaptionOf(splitItems.get(), params, "SplitType"));
  const bool pageCount = PartialsSplitType(params) == kSplitPageCount;
  const EPartialsPageCountSplitType type = PartialsPageCountSplitType(params);
  if (pageCount) {
    ZvCabPtr typeItems(ItemListFromPartialsPageCountSplitType(params));
    line(std::string(GetSystemMessage("dlg.partials2.10")) + CaptionOf(typeItems.get(), params, "PageCountSplitType"));
    if (type == kPageCountList)
      line(GetSystemMessage("dlg.partials1.25") + std::to_string(ZvCabGetInt(params, "PageListMaxPage", 0)));
    else if (type == kPageCountEqualGroups)
      line(GetSystemMessage("dlg.partials1.28") + std::to_string(ZvCabGetInt(params, "EqualGroupSize", 16)));
    else if (type == kPageCountDuplicates)
      line(GetSystemMessage("dlg.partials1.31") + std::to_string(ZvCabGetInt(params, "DuplicateCount", 2)));
  }
  // The pieces a list names are the keys it holds; the others are counted.
  std::vector<ASInt32> pieces;
  // A split that is not by page count has no pieces to describe, so the stored command lists
  // themselves supply the numbers.
  if (!pageCount) {
    pieces = ZvCabArrayKeys(ZvCabGetCab(params, "Subcommands"));
  } else if (type == kPageCountList) {
    pieces = ZvCabArrayKeys(ZvCabGetCab(params, "PageList"));
  } else {
    // No document is at hand, so the number of equal groups is unknown and one entry stands for
    // them. OddEven has two pieces, and a stored duplicate count is capped so that the loop stays
    // bounded.
    const ASInt32 count = type == kPageCountEqualGroups ? 1
                          : type == kPageCountOddEven
                              ? 2
                              : std::min(ZvCabGetInt(params, "DuplicateCount", 2), kPartialsMaxCount);
    for (ASInt32 i = 0; i < count; ++i) pieces.push_back(i);
  }
  const bool pageList = PartialsIsPageList(params) && ZvCabKnown(params, "PageList");
  for (const ASInt32 i : pieces) {
    std::string head = "Piece " + std::to_string(i + 1) + ": ";
    if (pageList) {
      const char* text = ZvCabArrayStringUnderKey(ZvCabGetCab(params, "PageList"), i);
      // A piece without a page list is left out altogether, together with any command list stored
      // under its key.
      if (text == nullptr || *text == '\0') continue;
      head += text;
    } else {
      head += PartialGetSubDocDescription(params, i);
    }
    line(head);
    DescriberAppendShortList(lines, ZvCabArrayCabUnderKey(ZvCabGetCab(params, "Subcommands"), i));
  }
  // The atom is mapped here directly instead of through PartialsMergeType, which would turn an
  // unlisted value into the default and hide it. The numbers must match EPartialsMergeType. A
  // missing "MergeType" is described as rejoining; a present but unlisted one ends in the unknown
  // text.
  const int merge = ZvCabEkAtomToEnum(static_cast<ASUns32>(ZvCabGetAtom(params, "MergeType", ASAtomNull)), 1,
                                      "LeaveSplit", 2, "RejoinInOrder", 0, static_cast<const char*>(nullptr));
  const std::string how = GetSystemMessage("dlg.partials3.13");
  if (merge == kMergeRejoinInOrder || !ZvCabKnown(params, "MergeType")) {
    line(how + GetSystemMessage("dlg.partials3.11"));
    if (ZvCabGetBool(params, "NewDoc", false)) line(GetSystemMessage("common.desc.newdoc"));
  } else if (merge == kMergeLeaveSplit) {
    line(how + GetSystemMessage("dlg.partials3.12"));
    if (ZvCabGetBool(params, "WriteDirectory", true)) line(GetSystemMessage("dlg.partials3.22"));
    const char* name = ZvCabGetString(params, "WriteFileName");
    // Shows the pattern that takes effect, so a missing or empty name appears as the default
    // "<F>-<2N>".
    line(std::string(GetSystemMessage("dlg.partials3.23")) + (name && *name ? name : kPartialsDefaultTitlePattern));
  } else {
    line(how + GetSystemMessage("common.unknownoebad"));
  }
  return lines;
}
