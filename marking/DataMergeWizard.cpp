// The data merge wizard: the mode page, the source page with its live
// feedback on the chosen file, and the fields page with its list of fields
// (see DataMergeWizard.h). The pages are built for each run of the wizard
// around its state and destroyed at its end.
#include "marking/DataMergeWizard.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "commands/CmdParamsCheck.h"
#include "core/cabinet/ZvCab.h"
#include "core/cabinet/ZvCabArray.h"
#include "core/cabinet/ZvCabStoredInput.h"
#include "core/cabinet/ZvCabItemList.h"
#include "core/messages/MessageOutput.h"
#include "core/messages/MessageTable.h"
#include "core/text/Utf8.h"
#include "dialogs/DialogTrace.h"
#include "dialogs/StringMru.h"
#include "dialogs/ZvCtlActions.h"
#include "dialogs/ZvCtlBuild.h"
#include "dialogs/ZvCtlDescription.h"
#include "dialogs/ZvCtlExport.h"
#include "dialogs/ZvCtlLayout.h"
#include "dialogs/ZvCtlPlatform.h"
#include "dialogs/ZvCtlStockInputs.h"
#include "dialogs/ZvCtlStockPrompts.h"
#include "shell/fileinfo/FileInfo.h"
#include "imposition/DialogValues.h"
#include "marking/AddNumbersCommand.h"
#include "marking/DataMergeEngine.h"
#include "marking/DataMergeParams.h"
#include "marking/PageToolsDialogParts.h"

using namespace prep;

namespace {

// An element that only carries a page's after-load callback: hidden, and
// taking no room (after the buttons it would leave a gap below them).
constexpr std::uint32_t kCallbackOnly = zvCtlFlag_Hidden | zvCtlFlag_NoAdvance;

// A page's run ends with one of these ids as its result: RunDataMergeDialogSequence goes on for
// kNextId, goes back for kBackId and takes anything else as Cancel. Finish on the last page shares
// kNextId, so the loop tells the two apart by the page number.
constexpr short kNextId = 1, kCancelId = 2, kBackId = 33;
// The callbacks find their controls again through these ids, so each must stay unique within its
// page. Controls that are never looked up are built with -1.
constexpr short kFileId = 201, kTypeId = 202, kEncodingId = 203, kFeedbackId = 204;
constexpr short kListId = 301, kAddId = 302, kEditId = 303, kDeleteId = 304, kSkipId = 305, kBlankTextId = 306,
                kAddBlockId = 307;

// Every callback is registered with the wizard's one SMergeDialogInfo as its user data, so this
// cast holds only while that stays so.
SMergeDialogInfo* State(void* userData) { return static_cast<SMergeDialogInfo*>(userData); }

void SayInto(char* buffer, size_t size, const std::string& text) { UTF8CopyTerm(buffer, size, text.c_str()); }

SZvCtlDialog* NewPage(const char* titleKey) {
  SZvCtlDialog* d = ZvCtlNewDialog(GetSystemMessage(titleKey), 0);
  ZvCtlDialogSuggestSize(d, 600, 300);
  return d;
}

// An empty line between parts of a page. Unlike the kCallbackOnly element, it lacks
// zvCtlFlag_NoAdvance, so it is hidden but still takes up its room.
void Spacer(SZvCtlDialog* d) { ZvCtlAddNewElement(d, zvCtlStaticText, zvCtlFlag_Hidden, -1, " ", nullptr); }

// Next (or Finish) with its check, Back and Cancel.
void Buttons(SZvCtlDialog* d, const char* nextKey, bool backEnabled, ZvCtlActionCallback next,
             SMergeDialogInfo* state) {
  // The page's check decides whether the click ends the page: next answers zvCtlCbStop to keep the
  // page open after a message, or zvCtlCbVerifyStoreEnd to store the values and end.
  SZvCtlElem* ok =
      ZvCtlAddNewElement(d, zvCtlPushButton, zvCtlFlag_SameRow | zvCtlFlag_BottomAnchor | zvCtlFlag_VerifyStoreClose,
                         kNextId, GetSystemMessage(nextKey), nullptr);
  ZvCtlSetActionCallback(ok, zvCtlTrigClick, next, state);
  SZvCtlElem* back = ZvCtlAddNewElement(
      d, zvCtlPushButton, zvCtlFlag_SameRow | zvCtlFlag_BottomAnchor | (backEnabled ? 0 : zvCtlFlag_Disabled), kBackId,
      GetSystemMessage("common.button.back"), nullptr);
  // Back stores the page's values as Next does, so they are there when the user comes forward
  // again, but it runs none of the page's own checks. Cancel ends without storing.
  ZvCtlSetActionId(back, zvCtlTrigClick, zvCtlActVerifyStoreEnd, kBackId);
  SZvCtlElem* cancel = ZvCtlAddNewElement(d, zvCtlPushButton, zvCtlFlag_BottomAnchor | zvCtlFlag_CloseWithId, kCancelId,
                                          GetSystemMessage("common.button.cancel"), nullptr);
  ZvCtlSetActionId(cancel, zvCtlTrigClick, zvCtlActEnd, kCancelId);
}

bool Interactive(SZvCab* params) { return SDataMergeParams::FromCab(params).InteractiveOrDefault(); }

// The page-count check against the front document, when a user is there and
// a document is open; the failure is shown.
bool FrontDocumentCountOk(SMergeDialogInfo* state, SZvCab* values, bool withSource, bool check) {
  // A run without a user, or a negative count (no open document), passes without a check. Page 1
  // passes withSource as false because the data file is only chosen on page 2, and only Finish
  // passes check as true.
  const ASInt32 pages = FrontDocumentPageCount();
  if (!Interactive(state->params) || pages < 0) return true;
  char message[1000] = "";
  if (DataMergeCheckDocumentPageCount(withSource ? state->source.get() : nullptr, values, nullptr, pages, check,
                                      message, sizeof message))
    return true;
  ErrMessageUTF8(message);
  return false;
}

// ---- Page 1: how the records' pages are found

int Page1Next(SMacDialogInfo* window, int, int, void* userData) {
  SMergeDialogInfo* state = State(userData);
  // The values are read from the window because the page has not been stored yet; state->params
  // still holds what was there before the page was shown.
  ZvCabPtr values = DialogCurrentValues(window);
  if (!FrontDocumentCountOk(state, values.get(), false, false)) return zvCtlCbStop;
  const SDataMergeParams p = SDataMergeParams::FromCab(values.get());
  // Master mode without a new document needs the user's consent. Any answer but 1 keeps the page
  // open, so the mode can still be changed.
  if (!p.NewDocOrDefault() && p.IsMaster() && ConfirmMessageUTF8(GetSystemMessage("dlg.datamerge1.31"), 1) != 1)
    return zvCtlCbStop;
  return zvCtlCbVerifyStoreEnd;
}

// Builds the mode page as two radio buttons of one key, each followed by a layout group with that
// mode's options. The empty same-row text in each group stands to the left of the nested group,
// and it is the nested group that is enabled or disabled with its radio button.
SZvCtlDialog* BuildPage1(SMergeDialogInfo* state) {
  SZvCtlDialog* d = NewPage("dlg.datamerge1.title");
  ZvCtlBuildMessageText(d, nullptr, "dlg.datamerge1.1");
  ZvCtlBuildMessageText(d, nullptr, "dlg.datamerge1.2");
  Spacer(d);
  ZvCtlBuildMessageText(d, nullptr, "dlg.datamerge1.3");
  using namespace DataMergeKey;
  ZvCtlStock_SetElemDisabledUnlessPlugin(
      d, ZvCtlBuildMessageCheckBox(d, nullptr, kNewDoc, "dlg.trim1.3", zvCtlFlag_Initially));
  SZvCtlElem* group = ZvCtlBuildMessageGroupBox(d, nullptr, "dlg.datamerge1.20");
  // Each mode's own options are enabled only while that mode is chosen.
  SZvCtlElem* masterMode = ZvCtlBuildMessageAtomRadio(d, group, kMasterMode,
                                                      kDataMergeMasterModeNames[kDataMergeMaster], "dlg.datamerge1.21");
  SZvCtlElem* master = ZvCtlAddNewElement(d, zvCtlLayoutGroup, 0, -1, "", group);
  ZvCtlBuildText(d, master, "", zvCtlFlag_SameRow);
  SZvCtlElem* single = ZvCtlAddNewElement(d, zvCtlLayoutGroup, 0, -1, "", master);
  // Both buttons write the same key, one as true and the other as false, so together they edit a
  // single boolean.
  ZvCtlBuildMessageBoolRadio(d, single, kSinglePageMaster, true, "dlg.datamerge1.22", zvCtlFlag_Initially);
  ZvCtlBuildMessageBoolRadio(d, single, kSinglePageMaster, false, "dlg.datamerge1.23");
  ZvCtlSetActionEnabledIfCheckedElem(masterMode, single);
  SZvCtlElem* existingMode = ZvCtlBuildMessageAtomRadio(
      d, group, kMasterMode, kDataMergeMasterModeNames[kDataMergeExisting], "dlg.datamerge1.24", zvCtlFlag_Initially);
  SZvCtlElem* existing = ZvCtlAddNewElement(d, zvCtlLayoutGroup, 0, -1, "", group);
  ZvCtlBuildText(d, existing, "", zvCtlFlag_SameRow);
  SZvCtlElem* rows = ZvCtlAddNewElement(d, zvCtlLayoutGroup, 0, -1, "", existing);
  ZvCtlBuildMessageText(d, rows, "dlg.datamerge1.25", zvCtlFlag_SameRow);
  // The range starts at 1, so a record of 0 pages is not a valid entry.
  ZvCtlSetExportKeyEditInt(kPagesPerRecord, 1, 999999,
                           ZvCtlAddNewElement(d, zvCtlEditText, zvCtlFlag_SameRow, -1, "999999", rows));
  ZvCtlBuildMessageText(d, rows, "common.pages");
  ZvCtlBuildMessageCheckBox(d, rows, kCheckPageCount, "dlg.datamerge1.26", zvCtlFlag_Initially);
  ZvCtlSetActionEnabledIfCheckedElem(existingMode, rows);
  Buttons(d, "common.button.next", false, Page1Next, state);
  return d;
}

// ---- Page 2: the data file

void ShowFeedback(SMacDialogInfo* window, const char* text) { DialogSetText(window, kFeedbackId, text); }

// Makes the state's source the file, type and encoding of the values (read
// again only when one of them changed, and never again for the same file
// that could not be read). Answers the text to show: the file's summary, or
// why it cannot be used.
const char* LoadSource(SMergeDialogInfo* state, SZvCab* values) {
  // The text answered lies in state->message or state->feedback, so it lasts only until the next
  // call changes them. Success also answers a text: callers must test state->source, not the text,
  // to learn whether the file can be used.
  const SDataMergeParams p = SDataMergeParams::FromCab(values);
  const std::string path = p.file.value_or("");
  const EZvDataSourceType type = p.SourceTypeOrDefault();
  const EZvDataSourceEncoding encoding = p.EncodingOrDefault();
  // A path of one character counts as no file, just as an empty one does. The held source is
  // dropped too, so the state never keeps a source the page no longer names.
  if (path.size() <= 1) {
    state->source.reset();
    state->message = GetSystemMessage("common.err.nofile");
    return state->message.c_str();
  }
  // The feedback was stored together with this source, so it still describes it and nothing needs
  // to be read. All three of path, type and encoding must match, as the same file split or decoded
  // differently gives other columns.
  if (state->source) {
    if (path == ZvDataSourceGetPathName(state->source.get()) &&
        type == ZvDataSourceGetSourceType(state->source.get()) &&
        encoding == ZvDataSourceGetEncoding(state->source.get()))
      return state->feedback.c_str();
    // The old source goes before the new file is tried. Should a later step fail, state->source
    // stays null, which is how Page2Next and CanFinishNow see the failure.
    state->source.reset();
    state->message = GetSystemMessage("common.err.nofile");
  }
  // The same three values failed last time, so the stored message is given again without opening
  // the file. Changing just the encoding, for example, makes a new attempt.
  if (state->hasLastBad && state->lastBadPath == path && state->lastBadEncoding == encoding &&
      state->lastBadType == type) {
    state->message = state->lastBadMessage;
    return state->message.c_str();
  }
  // The new source stays in this local holder until every step has passed, so each early return
  // below frees it and the state never holds a half-read source.
  ZvDataSourcePtr source(NewZvDataSource());
  if (!ZvDataSourceDefineFromFileName(source.get(), type, encoding, path.c_str(), &state->message)) {
    state->hasLastBad = true;
    state->lastBadPath = path;
    state->lastBadEncoding = encoding;
    state->lastBadType = type;
    state->lastBadMessage = state->message;
    return state->message.c_str();
  }
  // Only a failure to define the source is remembered in the lastBad fields. A parse failure or a
  // refused column list is worked out afresh on the next call.
  if (!ZvDataSourceParse(source.get(), &state->message)) return state->message.c_str();
  // The dialogs that list the columns are built from this source only.
  if (state->message = ZvDataSourceColumnListRefusal(source.get()); !state->message.empty())
    return state->message.c_str();
  state->hasLastBad = false;
  const ASInt32 columns = ZvDataSourceGetNumColumns(source.get());
  // Rows cut to the column names are said first, where a long list of
  // names cannot push the words out of the feedback.
  std::string text;
  if (const ASInt32 cut = ZvDataSourceGetNumCutRows(source.get()); cut > 0)
    text = FormatSystemMessage("dlg.datamerge2.cutrows", {static_cast<int>(cut)});
  text += FormatSystemMessage(
      "dlg.datamerge2.20",
      {static_cast<int>(ZvDataSourceGetNumDataRowsExcludingHeader(source.get())), static_cast<int>(columns)});
  // The separator goes before each name but the first: three columns give name, separator, name,
  // separator, name.
  for (ASInt32 i = 0; i < columns; ++i)
    text +=
        std::string(i > 0 ? GetSystemMessage("dlg.datamerge2.21") : "") + ZvDataSourceGetNthColumnName(source.get(), i);
  // Feedback and source are set together, and only here, because the early return for an unchanged
  // file relies on the text belonging to the held source.
  state->feedback = text;
  state->source = std::move(source);
  return state->feedback.c_str();
}

// Besides showing the text, this replaces or drops state->source through LoadSource, so the state
// follows the page's controls even before Next is clicked.
void RefreshSourceFeedback(SMacDialogInfo* window, SMergeDialogInfo* state) {
  ZvCabPtr values = DialogCurrentValues(window);
  ShowFeedback(window, LoadSource(state, values.get()));
}

// A change of file, type or encoding; none while the page loads its values.
int SourceFeedback(SMacDialogInfo* window, int, int, void* userData) {
  if (DialogIsLoading(window)) return zvCtlCbGoOn;
  RefreshSourceFeedback(window, State(userData));
  return zvCtlCbGoOn;
}

// The page has loaded its values (it still counts as loading): the feedback
// of the file it opens with, its summary or why it cannot be used.
int SourceLoaded(SMacDialogInfo* window, int, int, void* userData) {
  // Calls the refresh directly, since SourceFeedback returns at once while the page counts as
  // loading and the opening file would get no feedback.
  RefreshSourceFeedback(window, State(userData));
  return zvCtlCbGoOn;
}

// For a new choice in the list, the recent-files helper runs first and the feedback second, so the
// values are read from the window as the helper left it. Other triggers go straight to the
// feedback.
int FileChanged(SMacDialogInfo* window, int controlId, int trigger, void* userData) {
  if (trigger == zvCtlTrigSelChanged) {
    SZvCtlData* data = ZvCtlDataForDialog(window);
    FileListMruElemInfoChanged(window, DataMergeKey::kFile, data ? ZvCtlElemFromId(data, kFileId) : nullptr, nullptr);
  }
  return SourceFeedback(window, controlId, trigger, userData);
}

// Checks in order of dependence: a file is named, it loads, its records suit the open document,
// and it has the columns the existing fields use. Each step needs the one before it, and the first
// that fails keeps the page open.
int Page2Next(SMacDialogInfo* window, int, int, void* userData) {
  SMergeDialogInfo* state = State(userData);
  ZvCabPtr values = DialogCurrentValues(window);
  const SDataMergeParams p = SDataMergeParams::FromCab(values.get());
  const char* file = p.FileText();
  if (file == nullptr || *file == '\0') {
    ErrMessageUTF8(GetSystemMessage("common.err.nofile"));
    return zvCtlCbStop;
  }
  // Added before the file is loaded, so a file that turns out to be unreadable is in the recent
  // list as well.
  StringMruAddString(DataSourceListMru(), file);
  // The alert says why, as the feedback on the page does.
  const std::string reason = LoadSource(state, values.get());
  if (!state->source) {
    ErrMessageUTF8(reason.empty() ? GetSystemMessage("dlg.datamerge2.err.10")
                                  : FormatSystemMessage("dlg.datamerge2.err.reason", {reason.c_str()}).c_str());
    return zvCtlCbStop;
  }
  if (!FrontDocumentCountOk(state, values.get(), true, false)) return zvCtlCbStop;
  char missing[100] = "";
  // The fields are taken from state->params, as this page has no control for them. If a column is
  // missing the user is asked, and any answer but 1 stays on the page.
  if (!DataMergeCheckFieldNamesAgainstSource(state->source.get(), state->params, missing, sizeof missing)) {
    if (ConfirmMessageUTF8(FormatSystemMessage("dlg.datamerge2.confirm.10", {missing}).c_str(), 1) != 1)
      return zvCtlCbStop;
    // Consent empties the whole field list, including fields whose columns the new file does have.
    // The fields page then opens with its two hint lines.
    ZvCabPutCab(state->params, DataMergeKey::kFields, ZvCabNewInner());
  }
  return zvCtlCbVerifyStoreEnd;
}

// Builds the file page. The chooser, type and encoding controls all lead to SourceFeedback, so a
// change to any of them reads the file again and rewrites the feedback text.
SZvCtlDialog* BuildPage2(SMergeDialogInfo* state) {
  SZvCtlDialog* d = NewPage("dlg.datamerge2.title");
  ZvCtlBuildMessageText(d, nullptr, "dlg.datamerge2.2");
  Spacer(d);
  ZvCtlBuildMessageText(d, nullptr, "dlg.datamerge2.4");
  SZvCtlElem* chooser =
      ZvCtlNewFileListMruElem(d, nullptr, 0, DataMergeKey::kFile, 500, "MRU:DataSource", FileChanged, state);
  // The chooser's constructor is given no id, so it is set here; FileChanged needs it to find the
  // element again.
  chooser->controlId = kFileId;
  ZvCtlBuildMessageText(d, nullptr, "dlg.datamerge2.5", zvCtlFlag_SameRow);
  SZvCtlElem* type = AtomPullDown(d, nullptr, DataMergeKey::kSourceType,
                                  {{"merge.filetype.csv", kZvDataSourceTypeNames[kZvDataSourceCSV]},
                                   {"merge.filetype.tabbed", kZvDataSourceTypeNames[kZvDataSourceTabbed]},
                                   {"merge.filetype.semicolon", kZvDataSourceTypeNames[kZvDataSourceSemiColon]}},
                                  0, kTypeId);
  ZvCtlSetActionCallback(type, zvCtlTrigSelChanged, SourceFeedback, state);
  ZvCtlBuildMessageText(d, nullptr, "dlg.datamerge2.6", zvCtlFlag_SameRow);
  SZvCtlElem* encoding = AtomPullDown(d, nullptr, DataMergeKey::kEncoding,
                                      {{"merge.encoding.csv", kZvDataSourceEncodingNames[kZvDataSourceUnicode]},
                                       {"merge.encoding.mac", kZvDataSourceEncodingNames[kZvDataSourceMacRoman]},
                                       {"merge.encoding.windows", kZvDataSourceEncodingNames[kZvDataSourceWinAnsi]}},
                                      0, kEncodingId);
  ZvCtlSetActionCallback(encoding, zvCtlTrigSelChanged, SourceFeedback, state);
  Spacer(d);
  SZvCtlElem* group = ZvCtlBuildMessageGroupBox(d, nullptr, "dlg.datamerge2.7");
  ZvCtlForceElementSize(560, 0, ZvCtlBuildText(d, group, "\n\n", 0, kFeedbackId));
  Buttons(d, "common.button.next", true, Page2Next, state);
  ZvCtlSetActionCallback(ZvCtlAddNewElement(d, zvCtlSpacer, kCallbackOnly, -1, "", nullptr), zvCtlTrigAfterLoad,
                         SourceLoaded, state);
  return d;
}

// ---- Page 3: the fields

// The list has one row per field the parameters hold, in key order, made
// from the keys that exist (a gap in the keys makes no row), and no name is
// made per key: a row's field is found by its place.
SZvCab* ItemListFromFieldsArray(SZvCab* params) {
  SZvCab* list = ZvCabNewInner();
  SZvCab* fields = ZvCabGetCab(params, DataMergeKey::kFields);
  const std::vector<SZvCabArrayCab> rows = ZvCabArrayCabs(fields);
  // Without fields the list shows two hint lines and no "add" row. FieldKeyOfRow answers -1 for
  // both, so they can never be edited or deleted.
  if (rows.empty()) {
    ZvCtlAddListItemToCab(list, GetSystemMessage("dlg.datamergefield.15"), ASAtomNull);
    ZvCtlAddListItemToCab(list, GetSystemMessage("dlg.datamergefield.16"), ASAtomNull);
    return list;
  }
  for (const SZvCabArrayCab& row : rows) {
    char line[1000] = "";
    // A field that cannot be described still gets a row. Leaving it out would shift the rows after
    // it, and Edit and Delete would then act on the wrong field.
    if (!DataMergeParamsFormatFieldCab(row.cab, params, line, sizeof line))
      SayInto(line, sizeof line, "Unknown or missing field");
    ZvCtlAddListItemToCab(list, line, ASAtomNull);
  }
  ZvCtlAddListItemToCab(list, GetSystemMessage("dlg.datamergefield.17"), ASAtomFromString("AA"));
  return list;
}

ASInt32 SelectedRow(SMacDialogInfo* window) { return MacCocoaMenuEtcGetCurSel(window, kListId); }

// The key of the field shown in the row; -1 for the "add" row and no row.
ASInt32 FieldKeyOfRow(SZvCab* params, ASInt32 row) {
  // Rows and keys differ once the keys have gaps. With fields under keys 0, 2 and 5, row 1 gives
  // key 2, and row 3, the "add" row, gives -1.
  const std::vector<SZvCabArrayCab> rows = ZvCabArrayCabs(ZvCabGetCab(params, DataMergeKey::kFields));
  return row >= 0 && static_cast<std::size_t>(row) < rows.size() ? rows[static_cast<std::size_t>(row)].index : -1;
}

void RefreshEditDelete(SMacDialogInfo* window, SMergeDialogInfo* state) {
  const bool field = FieldKeyOfRow(state->params, SelectedRow(window)) >= 0;
  SZvCtlData* data = ZvCtlDataForDialog(window);
  ZvCtlEnableOrDisableElemById(window, data, kEditId, field);
  ZvCtlEnableOrDisableElemById(window, data, kDeleteId, field);
}

// Tells how many records are blank for the present fields and what becomes of them. It must run
// again whenever the fields or the skip box change, which RegenerateFieldList and SkipChanged see
// to.
void GiveBlankRecordInfo(SMacDialogInfo* window, SMergeDialogInfo* state) {
  if (DataMergeParamsGetNumFields(state->params) == 0 || !state->source) {
    DialogSetText(window, kBlankTextId, "");
    return;
  }
  const int rows = ZvDataSourceGetNumDataRowsExcludingHeader(state->source.get());
  const int blank = ZvDataSourceCountRowsBlankForParams(state->source.get(), state->params);
  // Read from the check box itself, as the parameters do not get its new state until the page is
  // stored.
  const bool skip = MacCocoaDialogItemIsChecked(window, kSkipId) != 0;
  std::string text;
  // Of 10 rows with 3 blank, skipping passes 3 and 7 to the message, and not skipping passes 3 and
  // 10. Zero is tested first, so a file with no data rows takes the first message and not the one
  // for all rows blank.
  if (blank == 0) text = FormatSystemMessage("dlg.datamerge3.21", {rows});
  else if (blank == rows) text = FormatSystemMessage(skip ? "dlg.datamerge3.22" : "dlg.datamerge3.24", {rows});
  else if (skip) text = FormatSystemMessage("dlg.datamerge3.23", {blank, rows - blank});
  else text = FormatSystemMessage("dlg.datamerge3.25", {blank, rows});
  DialogSetText(window, kBlankTextId, text);
}

// To be called after every change to the fields. A row of -1, or one past the end, sets no
// selection.
void RegenerateFieldList(SMacDialogInfo* window, SMergeDialogInfo* state, ASInt32 row) {
  SZvCtlData* data = ZvCtlDataForDialog(window);
  SZvCab* list = ItemListFromFieldsArray(state->params);
  const ASInt32 items = ZvCabArrayCount(list);
  ZvCtlFillListBoxFromZvCab(window, data, ZvCtlElemFromId(data, kListId), list, true, true);
  // The selection is set before RefreshEditDelete runs, because that reads the selected row to
  // enable or disable the two buttons.
  if (row >= 0 && row < items) MacCocoaMenuEtcSetCurSel(window, kListId, row);
  RefreshEditDelete(window, state);
  GiveBlankRecordInfo(window, state);
}

SZvCab* FieldsOf(SZvCab* params) {
  using DataMergeKey::kFields;
  SZvCab* fields = ZvCabGetCab(params, kFields);
  if (fields == nullptr) {
    ZvCabPutCab(params, kFields, ZvCabNewInner());
    // Fetched again after the put, so the answer is the array that params holds and what callers
    // add to it ends up in the parameters.
    fields = ZvCabGetCab(params, kFields);
  }
  return fields;
}

// True means the field is to be kept. Both callers pass a cab that is not yet part of the
// parameters and put it there only on true, so a cancelled dialog leaves the list as it was.
bool RunFieldDialog(SMergeDialogInfo* state, SZvCab* field) {
  ZvCtlDialogPtr dialog(NewDataMergeFieldDialog(field, state->params, state));
  return ExecuteDataMergeFieldDialog(dialog.get(), field, state->params, state->source.get());
}

void AddField(SMacDialogInfo* window, SMergeDialogInfo* state, EZvDataMergeFieldMode mode) {
  ZvCabPtr field(ZvCabNewInner());
  // The defaults go in first; the mode is then written over them through the parsed record.
  AddNumbersV4FillCoreDefaultParams(field.get());
  SDataMergeFieldParams f = SDataMergeFieldParams::FromCab(field.get());
  f.fieldMode = ASAtomFromString(kDataMergeFieldModeNames[mode]);
  f.ToCab(field.get());
  SZvCab* fields = FieldsOf(state->params);
  const ASInt32 index = ZvCabArrayAppendIndex(fields);
  // Tested before the dialog opens, so the user does not fill in a field that has no room. The
  // limit is held against the key the field would get, not against the number of fields.
  if (index >= kDataMergeMaxFields) {
    ErrMessageUTF8(FormatSystemMessage("dlg.datamerge3.toomany", {static_cast<int>(kDataMergeMaxFields)}).c_str());
    return;
  }
  if (!RunFieldDialog(state, field.get())) return;
  // release() hands the field over to the array; on the early returns above, the holder frees it.
  ZvCabArrayPutCab(fields, index, field.release());
  // The new field is shown last, so its row is the count less one: with three fields now present,
  // row 2 is selected and the "add" row is row 3.
  RegenerateFieldList(window, state, ZvCabArrayCount(fields) - 1);
}

void EditField(SMacDialogInfo* window, SMergeDialogInfo* state) {
  const ASInt32 row = SelectedRow(window);
  const ASInt32 key = FieldKeyOfRow(state->params, row);
  if (key < 0) return;
  SZvCab* fields = FieldsOf(state->params);
  SZvCab* current = ZvCabArrayCabUnderKey(fields, key);
  // The dialog edits a copy, which replaces the field under the same key only on OK. The field
  // therefore keeps its place, and the same row can be selected again.
  ZvCabPtr copy(current != nullptr ? ZvCabDup(current) : ZvCabNewInner());
  if (!RunFieldDialog(state, copy.get())) return;
  ZvCabArrayPutCab(fields, key, copy.release());
  RegenerateFieldList(window, state, row);
}

int ClickAdd(SMacDialogInfo* window, int, int, void* userData) {
  AddField(window, State(userData), kDataMergeSimpleText);
  return zvCtlCbGoOn;
}

int ClickAddBlock(SMacDialogInfo* window, int, int, void* userData) {
  AddField(window, State(userData), kDataMergeTextBlock);
  return zvCtlCbGoOn;
}

int ClickEdit(SMacDialogInfo* window, int, int, void* userData) {
  EditField(window, State(userData));
  return zvCtlCbGoOn;
}

int ClickDelete(SMacDialogInfo* window, int, int, void* userData) {
  SMergeDialogInfo* state = State(userData);
  const ASInt32 row = SelectedRow(window);
  const ASInt32 key = FieldKeyOfRow(state->params, row);
  if (key < 0) return zvCtlCbGoOn;
  ZvCabArrayDelete(FieldsOf(state->params), key);
  // Selecting the same row again lands on the field that followed the deleted one, or on the "add"
  // row if it was the last. With no fields left, it can only be a hint line, and Edit and Delete
  // go grey.
  RegenerateFieldList(window, state, row);
  return zvCtlCbGoOn;
}

// Serves both selection changes and double clicks. A double click on a field edits it; on any
// other row it adds a simple text field, so a text block can only be added with its own button.
int ListChanged(SMacDialogInfo* window, int, int trigger, void* userData) {
  SMergeDialogInfo* state = State(userData);
  if (trigger == zvCtlTrigDoubleClick) {
    if (FieldKeyOfRow(state->params, SelectedRow(window)) >= 0) EditField(window, state);
    else AddField(window, state, kDataMergeSimpleText);
    return zvCtlCbGoOn;
  }
  RefreshEditDelete(window, state);
  return zvCtlCbGoOn;
}

int SkipChanged(SMacDialogInfo* window, int, int, void* userData) {
  GiveBlankRecordInfo(window, State(userData));
  return zvCtlCbGoOn;
}

// The list element is built empty, so this first fill supplies its rows, the state of the buttons
// and the blank-record text.
int Page3AfterLoad(SMacDialogInfo* window, int, int, void* userData) {
  RegenerateFieldList(window, State(userData), -1);
  return zvCtlCbGoOn;
}

int Page3Finish(SMacDialogInfo* window, int, int, void* userData) {
  SMergeDialogInfo* state = State(userData);
  if (DataMergeParamsGetNumFields(state->params) == 0) {
    ErrMessageUTF8(GetSystemMessage("dlg.datamerge3.20"));
    return zvCtlCbStop;
  }
  ZvCabPtr values = DialogCurrentValues(window);
  // Unlike the earlier pages, Finish passes check as true; CanFinishNow does the same, so both
  // ways of ending the wizard apply one rule.
  if (!FrontDocumentCountOk(state, values.get(), true, true)) return zvCtlCbStop;
  return zvCtlCbVerifyStoreEnd;
}

// Builds the fields page. Edit and Delete start disabled and the texts start empty; Page3AfterLoad
// fills them in from the state once the page is up.
SZvCtlDialog* BuildPage3(SMergeDialogInfo* state) {
  SZvCtlDialog* d = NewPage("dlg.datamerge3.title");
  ZvCtlBuildMessageText(d, nullptr, "dlg.datamerge3.1");
  Spacer(d);
  SZvCtlElem* list =
      ZvCtlForceElementSize(580, 200, ZvCtlAddNewElement(d, zvCtlList, zvCtlFlag_OwnsItemList, kListId, "", nullptr));
  ZvCtlSetActionCallback(list, zvCtlTrigSelChanged, ListChanged, state);
  ZvCtlSetActionCallback(list, zvCtlTrigDoubleClick, ListChanged, state);
  SZvCtlElem* add =
      ZvCtlAddNewElement(d, zvCtlPushButton, zvCtlFlag_SameRow, kAddId, GetSystemMessage("dlg.datamerge3.5"), nullptr);
  ZvCtlSetActionCallback(add, zvCtlTrigClick, ClickAdd, state);
  SZvCtlElem* addBlock = ZvCtlAddNewElement(d, zvCtlPushButton, zvCtlFlag_SameRow, kAddBlockId,
                                            GetSystemMessage("dlg.datamerge3.6"), nullptr);
  ZvCtlSetActionCallback(addBlock, zvCtlTrigClick, ClickAddBlock, state);
  SZvCtlElem* edit = ZvCtlAddNewElement(d, zvCtlPushButton, zvCtlFlag_SameRow | zvCtlFlag_Disabled, kEditId,
                                        GetSystemMessage("common.button.edit"), nullptr);
  ZvCtlSetActionCallback(edit, zvCtlTrigClick, ClickEdit, state);
  SZvCtlElem* remove = ZvCtlAddNewElement(d, zvCtlPushButton, zvCtlFlag_Disabled, kDeleteId,
                                          GetSystemMessage("common.button.delete"), nullptr);
  ZvCtlSetActionCallback(remove, zvCtlTrigClick, ClickDelete, state);
  SZvCtlElem* skip = ZvCtlBuildMessageCheckBox(d, nullptr, DataMergeKey::kSkipBlankRecords, "dlg.datamerge3.7",
                                               zvCtlFlag_Initially, kSkipId);
  ZvCtlSetActionCallback(skip, zvCtlTrigChecked, SkipChanged, state);
  ZvCtlSetActionCallback(skip, zvCtlTrigUnchecked, SkipChanged, state);
  ZvCtlForceElementSize(560, 0, ZvCtlBuildText(d, nullptr, "", 0, kBlankTextId));
  Spacer(d);
  Buttons(d, "common.button.finish", true, Page3Finish, state);
  ZvCtlSetActionCallback(ZvCtlAddNewElement(d, zvCtlSpacer, kCallbackOnly, -1, "", nullptr), zvCtlTrigAfterLoad,
                         Page3AfterLoad, state);
  return d;
}

// Next with the modifier key held finishes the wizard at once when the
// parameters already make a whole merge: a data file that reads, fields
// whose columns it has, and a page count that Finish would accept.
// Otherwise the wizard goes on to the next page as usual.
bool CanFinishNow(SMergeDialogInfo* state) {
  SZvCab* params = state->params;
  // Called for its effect on state->source; the text is not needed. On page 1 this may be the
  // first time the file is read. A failure shows no message here, as the wizard simply goes on to
  // the page where it can be put right.
  LoadSource(state, params);
  if (!state->source || DataMergeParamsGetNumFields(params) == 0) return false;
  char message[1000] = "";
  if (!DataMergeCheckFieldNamesAgainstSource(state->source.get(), params, message, sizeof message)) return false;
  const ASInt32 pages = FrontDocumentPageCount();
  return !Interactive(params) || pages < 0 ||
         DataMergeCheckDocumentPageCount(state->source.get(), params, nullptr, pages, true, message, sizeof message);
}

struct DialogGroupDeleter {
  void operator()(SZvCtlDialogGroup* group) const { DestroyZvCtlDialogGroup(group); }
};

}  // namespace

// Runs the three pages as one group and answers the loaded data source, which the caller then
// owns, or null on Cancel. The fields page changes params as the user works, so params may hold
// edited fields even after a null answer.
SZvDataSource* RunDataMergeDialogSequence(SZvCab* params) {
  // Declared before the pages so that it is destroyed after them: their callbacks hold a plain
  // pointer to it.
  auto state = std::make_unique<SMergeDialogInfo>();
  state->params = params;
  ZvCtlDialogPtr pages[3] = {ZvCtlDialogPtr(BuildPage1(state.get())), ZvCtlDialogPtr(BuildPage2(state.get())),
                             ZvCtlDialogPtr(BuildPage3(state.get()))};
  std::unique_ptr<SZvCtlDialogGroup, DialogGroupDeleter> group(NewZvCtlDialogGroup("DataMerge"));
  for (ZvCtlDialogPtr& page : pages) {
    ZvCtlDialogGroupAddDialog(group.get(), page.get());
    CmdDialogCheckParams(page.get(), ASAtomFromString(kDataMergeCommandKey), &page == &pages[2]);
  }
  // Read once before the loop and then put into each page's run cab, so the wizard keeps the
  // setting it was started with.
  const bool interactive = Interactive(params);
  int page = 0;
  for (;;) {
    // Each showing of a page gets fresh run data around the same description, freed before the
    // result is acted on. The pages themselves are kept, so going back shows the same description
    // again.
    ZvCtlDataPtr data(ZvCtlCreateData(pages[page].get()));
    ZvCtlDataSetGroup(data.get(), group.get(), false);
    ZvCtlDataSetExportCab(data.get(), params, nullptr);
    ZvCabPutBool(data->runCab, "Interactive", interactive);
    const int result = ZvCtlPlatformTestModal(data.get(), nullptr);
    data.reset();
    if (result == kBackId) {
      if (page > 0) --page;
      continue;
    }
    if (result != kNextId) return nullptr;
    // The last page ends the loop without asking CanFinishNow, since Page3Finish has already made
    // its checks. On the earlier pages, Next has stored the values by now, so CanFinishNow can
    // judge params alone.
    if (page == 2 || ((AVSysGetModifiers() & AV_SHIFT) != 0 && CanFinishNow(state.get()))) break;
    ++page;
  }
  // release() takes the source out of the state, which would otherwise free it on return.
  return state->source.release();
}
