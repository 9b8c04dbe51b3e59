// The data merge's field dialog: one field of the merge, a simple text from a
// column with the stick-on text elements (font, size, colour, position) and a
// sample, a text block (its size, its layout in the text-block dialog, the
// text elements again), or a page of another PDF chosen by a page-number
// column, plus the target page of the record (see DataMergeWizard.h).
#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

#include "commands/ExecuteCommand.h"
#include "core/cabinet/ZvCab.h"
#include "core/cabinet/ZvCabArray.h"
#include "core/cabinet/ZvCabStoredInput.h"
#include "core/cabinet/ZvCabItemList.h"
#include "core/messages/MessageOutput.h"
#include "core/messages/MessageTable.h"
#include "core/text/Utf8.h"
#include "dialogs/DialogTrace.h"
#include "dialogs/ZvCtlActions.h"
#include "dialogs/ZvCtlBuild.h"
#include "dialogs/ZvCtlDescription.h"
#include "dialogs/ZvCtlExport.h"
#include "dialogs/ZvCtlLayout.h"
#include "dialogs/ZvCtlPlatform.h"
#include "dialogs/ZvCtlStockInfo.h"
#include "dialogs/ZvCtlStockInputs.h"
#include "dialogs/ZvCtlStockTabs.h"
#include "imposition/DialogValues.h"
#include "marking/AddNumbersCommand.h"
#include "marking/AddNumbersDialog.h"
#include "marking/AddNumbersParams.h"
#include "marking/DataMergeEngine.h"
#include "marking/DataMergeParams.h"
#include "marking/DataMergeWizard.h"
#include "marking/PageToolsDialogParts.h"
#include "marking/DataMergeTextBlockDialog.h"
#include "marking/StickOnArtElements.h"
#include "shell/fileinfo/FileInfo.h"
#include "marking/TextLocationPreview.h"
#include "shell/GeneralPrefs.h"

using namespace prep;

namespace {

// DialogSetText, the pane switch and the trimming of long texts find their elements by these
// numbers, so each must stay unique within the dialog and match the id its element is built with.
constexpr short kModeId = 401, kModeGroupId = 402, kSimplePaneId = 403, kColumnId = 404, kFirstCellsId = 405,
                kSampleId = 406, kTargetId = 407, kPagePaneId = 408, kPathId = 409, kPageColumnId = 410,
                kPageFirstCellsId = 411, kPathInfoId = 412, kBlockPaneId = 413, kSummaryId = 414;
// Handed to the add-numbers elements of both the simple-text pane and the text-block pane as their
// first edit field's id. Keep the ids above clear of the numbers from here on.
constexpr short kFirstTextEditId = 451;
constexpr size_t kSummarySize = 2000;
// Upper bounds on the rows read for a sample and for the line of first cells, so that choosing a
// column in a very long data file does not read the whole file.
constexpr size_t kSampleRows = 100, kFirstCellsRows = 50;

// The remembered open states of the field dialog's groups, kept for the
// command rather than in each field.
const char* const kDataMerge3UIParamKeys[] = {"E1", "E2", "E6", "E7", "E11", "E12", nullptr};

// Shared by all callbacks of one dialog run and passed to them as userData. The dialog's private
// cabinet owns it and deletes it. The element pointers are filled in while the panes are built and
// belong to the dialog, so they must not be used after it is gone.
struct SFieldDialogState {
  // Borrowed from the wizard and never freed here. It may be null, which is why SourceOf and the
  // layout button test it before use.
  SMergeDialogInfo* wizard = nullptr;
  SZvCtlElem* sampleFeedback = nullptr;
  // The art groups' summaries and signs of the PDF page pane.
  SZvCtlElem* whereFeedback = nullptr;
  SZvCtlElem* horizontalSign = nullptr;
  SZvCtlElem* verticalSign = nullptr;
  SZvCtlElem* scaleFeedback = nullptr;
  SZvCtlElem* pathChooser = nullptr;
  SZvCtlElem* pathInfo = nullptr;
  // The text block pane's size fields and summary.
  SZvCtlElem* blockWidth = nullptr;
  SZvCtlElem* blockHeight = nullptr;
  SZvCtlElem* summary = nullptr;
  // The text elements exist in the simple-text and the text-block pane. The
  // add-numbers elements refresh the feedback of the record the dialog
  // holds; it is pointed at the shown pane's elements on each mode switch.
  SAddNumbersV4Info* shownText = nullptr;
  SAddNumbersV4Info simpleText;
  SAddNumbersV4Info blockText;
};

// Points the dialog's add-numbers record at the elements of one pane.
void ShowTextElementsOf(SAddNumbersV4Info* shown, const SAddNumbersV4Info& pane) {
  // Copies the element pointers one by one rather than assigning the whole record, so that
  // anything else the dialog's own record holds stays as it is. An element added to the text panes
  // and needed for feedback has to be added here too.
  shown->fontGroup = pane.fontGroup;
  shown->positionGroup = pane.positionGroup;
  shown->rotationGroup = pane.rotationGroup;
  shown->colourText = pane.colourText;
  shown->horizontalSign = pane.horizontalSign;
  shown->verticalSign = pane.verticalSign;
  shown->fontList = pane.fontList;
}

// Asks the wizard for its source on each call instead of keeping the pointer in the state, so a
// callback sees the source the wizard holds at that moment. Null without a state, a wizard or a
// source, and the callers pass that null on to helpers that accept it.
SZvDataSource* SourceOf(void* userData) {
  auto* state = static_cast<SFieldDialogState*>(userData);
  return state != nullptr && state->wizard != nullptr ? state->wizard->source.get() : nullptr;
}

// Gives the longest cell of the column among the first 100 data rows, so that the preview shows
// about the widest text the field will print. Length is counted in bytes, so accented letters
// weigh more than plain ones. On a tie the earlier row wins: "Anna", "Robert", "Sophie" gives
// "Robert". Empty when there is no source, no column or no readable text.
std::string LongestCell(SZvDataSource* source, const char* column) {
  std::string longest;
  if (source == nullptr || column == nullptr) return longest;
  // Data rows count from 1 here, and the last offset is itself a valid row, hence the inclusive
  // loop below. A file of 30 data rows reads rows 1 to 30, one of 5000 reads rows 1 to 100.
  const ASInt32 last = std::min<ASInt32>(ZvDataSourceGetLastDataRowOffset(source), kSampleRows);
  char cell[1000];
  for (ASInt32 row = 1; row <= last; ++row)
    if (ZvDataSourceGetCell(source, row, column, cell, sizeof cell) && std::strlen(cell) > longest.size())
      longest = cell;
  return longest;
}

// "dlg.datamergefield.35" and the first cells of the column.
void ShowFirstCells(SMacDialogInfo* window, const char* column, short elementId, SZvDataSource* source) {
  // Without a column or a source the element keeps the text it had.
  if (column == nullptr || *column == '\0' || source == nullptr) return;
  std::string text = GetSystemMessage("dlg.datamergefield.35");
  const ASInt32 last = std::min<ASInt32>(ZvDataSourceGetLastDataRowOffset(source), kFirstCellsRows);
  char cell[1000];
  for (ASInt32 row = 1; row <= last; ++row) {
    if (row > 1) text += GetSystemMessage("dlg.datamerge2.21");
    // A cell that cannot be read shows as "?" so that the cells after it keep their place in the
    // row order.
    text += ZvDataSourceGetCell(source, row, column, cell, sizeof cell) ? cell : "?";
  }
  // Cuts to at most 399 bytes on a character boundary. A plain resize could leave half a UTF-8
  // character at the end.
  text.resize(UTF8CutLength(text.data(), text.size(), 399));
  SZvCtlData* data = ZvCtlDataForDialog(window);
  // Trimming needs the element itself, to fit the text to its width, so it happens before the text
  // is set. If the element is not found, the text is set untrimmed.
  if (SZvCtlElem* elem = data != nullptr ? ZvCtlElemFromId(data, elementId) : nullptr)
    ZvCtlTrimTextForElement(window, elem, text);
  DialogSetText(window, elementId, text);
}

// Puts the sample into the heading line of its disclosure group, where it can be read while the
// group is closed. A null sample clears the line, and a long one is cut to 99 bytes on a character
// boundary.
void ShowSample(SMacDialogInfo* window, SFieldDialogState* state, const char* sample) {
  std::string text = sample != nullptr ? sample : "";
  text.resize(UTF8CutLength(text.data(), text.size(), 99));
  SetTriangleGroupFeedbackText(window, state->sampleFeedback, text.c_str());
}

// A newly chosen column replaces the sample text, even one typed by hand, then refreshes the page
// preview and the line of first cells. It does nothing while the dialog loads, since AfterLoad
// does the first fill and would otherwise lose a stored sample.
int ColumnChosen(SMacDialogInfo* window, int, int, void* userData) {
  if (DialogIsLoading(window)) return zvCtlCbGoOn;
  auto* state = static_cast<SFieldDialogState*>(userData);
  ZvCabPtr values = DialogCurrentValues(window);
  // The old sample has to go first, because PerhapsFillSampleStringForField leaves a field alone
  // that already has one. The removal acts on this callback's own set of values, so the new sample
  // must be written to the edit field separately.
  ZvCabRemove(values.get(), DataMergeFieldKey::kPreviewText);
  PerhapsFillSampleStringForField(SourceOf(userData), values.get());
  if (const char* sample = ZvCabGetString(values.get(), DataMergeFieldKey::kPreviewText)) {
    DialogSetText(window, kSampleId, sample);
    ShowSample(window, state, sample);
    AddNumbersV4RegeneratePreview(window);
  }
  ShowFirstCells(window, ZvCabGetString(values.get(), DataMergeFieldKey::kFieldName), kFirstCellsId,
                 SourceOf(userData));
  return zvCtlCbGoOn;
}

// Typing in the sample field updates the group heading at once. The page preview is redrawn only
// after loading is over.
int SampleEdited(SMacDialogInfo* window, int, int, void* userData) {
  ZvCabPtr values = DialogCurrentValues(window);
  ShowSample(window, static_cast<SFieldDialogState*>(userData),
             ZvCabGetString(values.get(), DataMergeFieldKey::kPreviewText));
  if (!DialogIsLoading(window)) AddNumbersV4RegeneratePreview(window);
  return zvCtlCbGoOn;
}

// The panes share keys ("XOff", "YOff", ".Font" and the others of the text
// elements). The contents of a closed disclosure group keep storing while
// hidden, so that its values are not lost; in a pane that is not shown they
// must not, or they would store over the shown pane's values.
void KeepOnlyShownPaneStoring(SMacDialogInfo* window, short shown) {
  for (const short pane : {kSimplePaneId, kBlockPaneId, kPagePaneId})
    if (pane != shown) ZvCtlFixupstillexportifhiddenindirectly(window, pane, false);
  ZvCtlFixupstillexportifhiddenindirectly(window, shown, true);
}

// Brings the dialog in line with the chosen field mode: the visible pane, which pane stores its
// values, which text elements receive feedback, the group's title and whether the page preview
// runs. It is called after loading and on every mode choice, so it must work from any earlier
// mode.
void HandleModeSelection(SMacDialogInfo* window, SFieldDialogState* state) {
  ZvCabPtr values = DialogCurrentValues(window);
  const EZvDataMergeFieldMode mode = DataMergeFieldMode(values.get());
  const char* title = mode == kDataMergeSimpleText        ? GetSystemMessage("merge.mergemode.simpletext")
                      : mode == kDataMergePDFByPageNumber ? GetSystemMessage("merge.mergemode.pdfpageno")
                      : mode == kDataMergeTextBlock       ? GetSystemMessage("merge.mergemode.textblock")
                                                          : "";
  // A mode that is neither a PDF page nor a text block falls back to the simple-text pane. An
  // unknown mode therefore shows that pane under an empty title.
  const short pane = mode == kDataMergePDFByPageNumber ? kPagePaneId
                     : mode == kDataMergeTextBlock     ? kBlockPaneId
                                                       : kSimplePaneId;
  // This must come before the change in storing below, so that the pane made visible is the same
  // one that goes on to store the shared keys.
  ZvCtlShowOrHideElemById(window, ZvCtlDataForDialog(window), pane, true);
  KeepOnlyShownPaneStoring(window, pane);
  if (state != nullptr && state->shownText != nullptr)
    ShowTextElementsOf(state->shownText, mode == kDataMergeTextBlock ? state->blockText : state->simpleText);
  DialogSetText(window, kModeGroupId, title);
  // The preview switch is written into the dialog's export cabinet, not into the values read
  // above, which are released when this function ends. A field that places a PDF page has no text
  // to preview, so noPreview is set for it and cleared for the other modes.
  SZvCab* exported = ZvCtlExportCabForDialog(window);
  SDataMergeFieldParams shown = SDataMergeFieldParams::FromCab(exported);
  shown.noPreview = mode == kDataMergePDFByPageNumber;
  shown.ToCab(exported);
}

// A change inside the PDF page pane: both art groups' summaries.
int ArtInputChanged(SMacDialogInfo* window, int, int, void* userData) {
  // Both summaries are rebuilt from the current values on any change in the pane, so it does not
  // matter which input caused the call. AfterLoad relies on this and calls it with zeros for the
  // unused arguments.
  auto* state = static_cast<SFieldDialogState*>(userData);
  ZvCabPtr values = DialogCurrentValues(window);
  StickOnArtInputChangedForWhereElements(window, values.get(), state->whereFeedback, state->horizontalSign,
                                         state->verticalSign);
  StickOnArtInputChangedForScaleAndRotateElements(window, values.get(), state->scaleFeedback);
  return zvCtlCbGoOn;
}

int PathChanged(SMacDialogInfo* window, int, int trigger, void* userData) {
  // Refreshes the file information beside the path when another file is chosen and once after the
  // chooser has loaded. Other triggers are ignored.
  auto* state = static_cast<SFieldDialogState*>(userData);
  if (trigger == zvCtlTrigSelChanged || trigger == zvCtlTrigAfterElemLoad)
    FileListMruElemInfoChanged(window, DataMergeFieldKey::kPath, state->pathChooser, state->pathInfo);
  return zvCtlCbGoOn;
}

int PathInfoClicked(SMacDialogInfo* window, int, int, void*) {
  FileListMruElemInfoClick(window, DataMergeFieldKey::kPath);
  return zvCtlCbGoOn;
}

// The counterpart of ColumnChosen for the page-number column. It refreshes the first cells but no
// sample, because this pane prints no text.
int PageColumnChosen(SMacDialogInfo* window, int, int, void* userData) {
  if (DialogIsLoading(window)) return zvCtlCbGoOn;
  ZvCabPtr values = DialogCurrentValues(window);
  ShowFirstCells(window, ZvCabGetString(values.get(), DataMergeFieldKey::kPageFieldName), kPageFirstCellsId,
                 SourceOf(userData));
  return zvCtlCbGoOn;
}

int ModeChosen(SMacDialogInfo* window, int, int, void* userData) {
  HandleModeSelection(window, static_cast<SFieldDialogState*>(userData));
  return zvCtlCbGoOn;
}

// ---- The text block pane

void UpdateTextBlockSummary(SMacDialogInfo* window, SFieldDialogState* state, SZvCab* field) {
  // The summary is also set as the element's tooltip, so a list of columns too long for the pane
  // can still be read there. The describer receives the buffer's size and cuts the list to fit.
  char summary[kSummarySize] = "";
  DataMergeParamsTextBlockColumnSummary(nullptr, field, summary, sizeof summary);
  SZvCtlData* data = ZvCtlDataForDialog(window);
  DialogSetText(window, kSummaryId, summary);
  if (state->summary != nullptr) ZvCtlSetTooltipForElem(window, data, state->summary, summary);
}

// The block must be 10 points wide and hold the margin and one line; the
// error names it and the failing size field gets the focus.
bool TextBlockSizeOk(SMacDialogInfo* window, SFieldDialogState* state, SZvCab* values) {
  // The checks use the params' own defaults, so a missing width, height, margin or line spacing is
  // judged by the value that stands in for it. For example, with a margin of 4 and a line spacing
  // of 14 a height of 17 fails and 18 passes.
  const SDataMergeFieldParams f = SDataMergeFieldParams::FromCab(values);
  const double size = ZvCabGetDouble(values, kAddNumbersSizeKey, 12);
  const bool narrow = f.BlockWidthOrDefault() < 10;
  const bool low = f.BlockHeightOrDefault() < f.BlockMarginOrDefault() + f.LineSpacingOrDefault(size);
  if (!narrow && !low) return true;
  ErrMessageUTF8(GetSystemMessage("dlg.datamergefield.err.13"));
  // When both sizes fail, the width gets the focus, and the height is reported on the next
  // attempt.
  SZvCtlElem* field = narrow ? state->blockWidth : state->blockHeight;
  if (field != nullptr)
    MacCocoaDialogSelectEditItem(window, ZvCtlPlatformGetElemControlId(ZvCtlDataForDialog(window), field));
  return false;
}

// Checks the block's size, makes sure the field has a text block, runs the layout dialog on it and
// then refreshes the summary. It always answers zvCtlCbStop, so the click ends with the button and
// the field dialog stays open.
int TextBlockLayoutClicked(SMacDialogInfo* window, int, int, void* userData) {
  auto* state = static_cast<SFieldDialogState*>(userData);
  ZvCabPtr values = DialogCurrentValues(window);
  if (!TextBlockSizeOk(window, state, values.get())) return zvCtlCbStop;
  SZvCtlData* data = ZvCtlDataForDialog(window);
  // From here on the work is on the dialog's own cabinet. The values read above serve for the size
  // check alone; a text block put into them would be lost at the end of this function, and ClickOk
  // would not find it.
  SZvCab* field = ZvCtlStoreElementsToCab(window, data, false);
  if (field == nullptr || state->wizard == nullptr) return zvCtlCbStop;
  SZvDataSource* source = SourceOf(userData);
  if (ZvCabGetCab(field, DataMergeFieldKey::kTextBlock) == nullptr) {
    // A new block starts with the first named column.
    SZvCab* items = ZvCabNewInner();
    // The item is added even when there is no source or the first column has no name. It is then
    // empty, but the layout dialog still starts with one item to edit.
    SZvCab* item = ZvCabNewInner();
    const char* first = source != nullptr ? ZvDataSourceGetNthColumnName(source, 0) : nullptr;
    if (first != nullptr && *first != '\0') STextBlockItemParams{.fieldName = first}.ToCab(item);
    ZvCabArrayPutCab(items, 0, item);
    ZvCabPutCab(field, DataMergeFieldKey::kTextBlock, items);
  }
  RunDataMergeV5TextBlockDialog(source, state->wizard, field);
  UpdateTextBlockSummary(window, state, field);
  return zvCtlCbStop;
}

// Left, centre or right lines, and shrinking of lines that are too wide:
// offered when the preferences ask for more data merge options.
void DataMergeFieldV6DialogJustify(SZvCtlDialog* d, SZvCtlElem* parent) {
  ZvCtlBuildMessageText(d, parent, "common.justify.label", zvCtlFlag_SameRow);
  using namespace DataMergeFieldKey;
  ZvCtlBuildMessageAtomRadio(d, parent, kBlockJustify, kTextBlockJustifyNames[kTextBlockLeft],
                             "common.justify.leftdefault", zvCtlFlag_SameRow | zvCtlFlag_Initially);
  ZvCtlBuildMessageAtomRadio(d, parent, kBlockJustify, kTextBlockJustifyNames[kTextBlockCentre],
                             "common.justify.centre", zvCtlFlag_SameRow);
  ZvCtlBuildMessageAtomRadio(d, parent, kBlockJustify, kTextBlockJustifyNames[kTextBlockRight], "common.justify.right");
  ZvCtlBuildMessageCheckBox(d, parent, kBlockShrinkToFit, "dlg.datamergefield.23");
}

// Builds the pane for text blocks: size fields, the layout button, the column summary and a second
// set of text elements. These write to blockText, not simpleText, so the two sets never overwrite
// each other's element pointers.
void TextBlockPane(SZvCtlDialog* d, SZvCtlElem* group, SFieldDialogState* state, SZvCab* params) {
  SZvCtlElem* pane = ZvCtlAddNewElement(d, zvCtlAlternativePage, zvCtlFlag_StoreHidden, kBlockPaneId, "", group);
  ZvCtlStock_Prompt2PageUnits(d, 0, pane, GetSystemMessage("common.label.width"),
                              GetSystemMessage("common.label.height"), DataMergeFieldKey::kBlockWidth,
                              DataMergeFieldKey::kBlockHeight, &state->blockWidth, &state->blockHeight);
  ZvCtlStockNonNegativeLength(state->blockWidth);
  ZvCtlStockNonNegativeLength(state->blockHeight);
  SZvCtlElem* layout = ZvCtlAddNewElement(d, zvCtlPushButton, zvCtlFlag_SameRow | zvCtlFlag_LoneButton, -1,
                                          GetSystemMessage("dlg.datamergefield.25"), pane);
  ZvCtlSetActionCallback(layout, zvCtlTrigClick, TextBlockLayoutClicked, state);
  state->summary = ZvCtlForceElementSize(380, 0, ZvCtlBuildText(d, pane, "", 0, kSummaryId));
  // This preference bit adds the alignment and shrinking choices. Without it the controls are not
  // built.
  if ((gUIOptions & 2) != 0) DataMergeFieldV6DialogJustify(d, pane);
  // The last value names a radio group key for this pane alone; the simple-text pane, which builds
  // the same elements, leaves it at its default.
  AddNumbersV4DialogElements(d, pane, &state->blockText,
                             {true, false, false, kFirstTextEditId, "RadioGroupKeyTextBlockWhere"}, params);
  AddNumbersV4DialogSetGlobalCallbacks(d, pane, &state->blockText);
}

// Brings the typed target page into view in the front document, so the user sees the page the
// field will land on. A number outside the document or a missing document view is ignored without
// a message.
int TargetTyped(SMacDialogInfo* window, int, int, void*) {
  if (!DialogInteractive(window)) return zvCtlCbGoOn;
  AVDoc front = AVAppGetActiveDoc();
  AVPageView view = front != nullptr ? AVDocGetPageView(front) : nullptr;
  if (view == nullptr) return zvCtlCbGoOn;
  ZvCabPtr values = DialogCurrentValues(window);
  const ASInt32 target = SDataMergeFieldParams::FromCab(values.get()).TargetPageOrDefault();
  if (target < 1 || target > PDDocGetNumPages(AVDocGetPDDoc(front))) return zvCtlCbGoOn;
  const ASInt32 shown = AVPageViewGetFirstVisiblePageNum(view);
  // The field counts pages from 1 and the view from 0, so target 5 goes to page index 4. The view
  // moves only when that page is not already visible, which avoids a jump on each keystroke.
  if (target - 1 < shown || target - 1 > AVPageViewGetLastVisiblePageNum(view)) AVPageViewGoTo(view, target - 1);
  return zvCtlCbGoOn;
}

// Does the work that the column callbacks skip during loading. The mode comes first, so that the
// right pane is shown and its text elements are in place before the texts, art summaries and
// sample are filled in.
int AfterLoad(SMacDialogInfo* window, int, int, void* userData) {
  HandleModeSelection(window, static_cast<SFieldDialogState*>(userData));
  ZvCabPtr values = DialogCurrentValues(window);
  ShowFirstCells(window, ZvCabGetString(values.get(), DataMergeFieldKey::kFieldName), kFirstCellsId,
                 SourceOf(userData));
  ShowFirstCells(window, ZvCabGetString(values.get(), DataMergeFieldKey::kPageFieldName), kPageFirstCellsId,
                 SourceOf(userData));
  ArtInputChanged(window, 0, 0, userData);
  const char* sample = ZvCabGetString(values.get(), DataMergeFieldKey::kPreviewText);
  // Unlike ColumnChosen, this keeps a sample that is already stored and fills in one only when it
  // is missing or empty. It can remain null when no column is chosen, which ShowSample accepts.
  if (sample == nullptr || *sample == '\0') {
    PerhapsFillSampleStringForField(SourceOf(userData), values.get());
    sample = ZvCabGetString(values.get(), DataMergeFieldKey::kPreviewText);
    if (sample != nullptr) DialogSetText(window, kSampleId, sample);
  }
  ShowSample(window, static_cast<SFieldDialogState*>(userData), sample);
  UpdateTextBlockSummary(window, static_cast<SFieldDialogState*>(userData), values.get());
  return zvCtlCbGoOn;
}

// Checks what the chosen mode needs before the dialog may close: a valid size and at least one
// item for a text block, a column and a file for a PDF page, a column for simple text. Inputs of
// the other modes are not checked, so leftovers in a hidden pane cannot block OK.
int ClickOk(SMacDialogInfo* window, int, int, void* userData) {
  ZvCabPtr values = DialogCurrentValues(window);
  const SDataMergeFieldParams f = SDataMergeFieldParams::FromCab(values.get());
  const auto empty = [](const std::optional<std::string>& text) { return !text || text->empty(); };
  if (f.Mode() == kDataMergeTextBlock) {
    if (!TextBlockSizeOk(window, static_cast<SFieldDialogState*>(userData), values.get())) return zvCtlCbStop;
    SZvCab* block = ZvCabGetCab(values.get(), DataMergeFieldKey::kTextBlock);
    if (ZvCabArrayCount(block) == 0) {
      ErrMessageUTF8(GetSystemMessage("dlg.datamergefield.err.14"));
      return zvCtlCbStop;
    }
  }
  if (f.Mode() == kDataMergePDFByPageNumber) {
    // Both conditions are tested before stopping, so a field lacking the column and the file
    // reports both in one click.
    const bool noColumn = empty(f.pageFieldName), noPath = empty(f.path);
    if (noColumn) ErrMessageUTF8(GetSystemMessage("dlg.datamergefield.err.11"));
    if (noPath) ErrMessageUTF8(GetSystemMessage("common.err.nofile"));
    if (noColumn || noPath) return zvCtlCbStop;
  }
  if (f.Mode() == kDataMergeSimpleText) {
    if (empty(f.fieldName)) {
      ErrMessageUTF8(GetSystemMessage("dlg.datamergefield.err.10"));
      return zvCtlCbStop;
    }
  }
  return zvCtlCbVerifyStoreEnd;
}

// The target page of the record, as the wizard's mode asks.
void TargetPageElements(SZvCtlDialog* d, SZvCab* params) {
  const SDataMergeParams p = SDataMergeParams::FromCab(params);
  // There are three cases. A master of several pages takes any page number from 1 to 999999.
  // Existing pages with more than one page per record take 1 up to that count. Otherwise a record
  // has a single page, so there is nothing to choose and no element is built.
  const bool master = p.IsMaster();
  const ASInt32 perRecord = p.PagesPerRecordOrDefault();
  if (master && !p.SinglePageMasterOrDefault()) {
    ZvCtlBuildMessageText(d, nullptr, "dlg.datamergefield.10", zvCtlFlag_SameRow);
    SZvCtlElem* field = ZvCtlAddNewElement(d, zvCtlEditText, zvCtlFlag_SameRow, kTargetId, "999999", nullptr);
    ZvCtlSetExportKeyEditInt(DataMergeFieldKey::kTargetPage, 1, 999999, field);
    ZvCtlSetActionCallback(field, zvCtlTrigTyped, TargetTyped, nullptr);
    ZvCtlBuildMessageText(d, nullptr, "dlg.datamergefield.11");
  } else if (!master && perRecord > 1) {
    ZvCtlBuildMessageText(d, nullptr, "dlg.datamergefield.12", zvCtlFlag_SameRow);
    ZvCtlSetExportKeyEditInt(DataMergeFieldKey::kTargetPage, 1, perRecord,
                             ZvCtlAddNewElement(d, zvCtlEditText, zvCtlFlag_SameRow, kTargetId, "999999", nullptr));
    // Shows by example which document pages a target of 1 means for the first four records. With 3
    // pages per record these are pages 1, 4, 7 and 10.
    ZvCtlBuildText(d, nullptr,
                   FormatSystemMessage("dlg.datamergefield.13",
                                       {1, static_cast<int>(perRecord + 1), static_cast<int>(2 * perRecord + 1),
                                        static_cast<int>(3 * perRecord + 1)})
                       .c_str());
  }
}

// A column row: its label, its pull-down's id and key, the id of the text of
// the chosen column's first cells and what a choice calls.
struct SColumnRow {
  const char* labelKey;
  short id;
  const char* key;
  short cellsId;
  ZvCtlActionCallback chosen;
};

// A label, a pull-down of the named columns bound to key, and below it the
// text that shows the chosen column's first cells.
void ColumnRow(SZvCtlDialog* d, SZvCtlElem* parent, const SColumnRow& row, SFieldDialogState* state,
               SZvDataSource* source) {
  const auto [labelKey, id, key, cellsId, chosen] = row;
  ZvCtlBuildMessageText(d, parent, labelKey, zvCtlFlag_SameRow);
  SZvCtlElem* columns =
      ZvCtlForceElementSize(200, 0, ZvCtlAddNewElement(d, zvCtlPullDown, zvCtlFlag_OwnsItemList, id, "", parent));
  // The list is made fresh for this pull-down, and the zvCtlFlag_OwnsItemList flag above makes the
  // element its owner, so it must not be shared with another element or freed here.
  ZvCtlElemSetItemList(ItemListFromMergeFieldList(source), columns);
  ZvCtlSetExportKeyListString(key, columns);
  ZvCtlSetActionCallback(columns, zvCtlTrigSelChanged, chosen, state);
  // One line, cut with "..." at its end: the first cells of a long column would wrap onto the rows around it.
  ZvCtlForceElementSize(540, 0, ZvCtlBuildText(d, parent, "", 0, cellsId))->flags2 |= zvCtlFlag2_TrimEnd;
}

// The pane of a field that places a page of another PDF file.
void PagePane(SZvCtlDialog* d, SZvCtlElem* group, SFieldDialogState* state, SZvDataSource* source) {
  SZvCtlElem* pane = ZvCtlAddNewElement(d, zvCtlAlternativePage, zvCtlFlag_StoreHidden, kPagePaneId, "", group);
  ZvCtlBuildMessageText(d, pane, "dlg.datamergefield.33");
  state->pathChooser = ZvCtlNewFileListMruElem(d, pane, zvCtlFlag_SameRow, DataMergeFieldKey::kPath, 550, "MRU:File",
                                               PathChanged, state);
  // The chooser and the icon are made by helpers that take no id, so their ids are set afterwards.
  state->pathChooser->controlId = kPathId;
  state->pathInfo = InfoIconElem(d, pane, 0);
  state->pathInfo->controlId = kPathInfoId;
  ZvCtlSetActionCallback(state->pathInfo, zvCtlTrigClick, PathInfoClicked, state);
  ColumnRow(
      d, pane,
      {"dlg.datamergefield.32", kPageColumnId, DataMergeFieldKey::kPageFieldName, kPageFirstCellsId, PageColumnChosen},
      state, source);
  StickOnArtDialogV4WhereElements(d, pane, &state->whereFeedback, &state->horizontalSign, &state->verticalSign);
  StickOnArtDialogV4ScaleAndRotateElements(d, pane, &state->scaleFeedback);
  // One callback for the whole pane, so every change refreshes both art summaries without a
  // callback on each single element.
  ZvCtlDialogSetGeneralChangeCallback(d, pane, ArtInputChanged, state);
}

}  // namespace

// Lists the named columns for the pull-downs and gives an empty list, never null, without a
// source. Unnamed columns are left out, so a list position is not a column index: from "Name", ""
// and "City", the last is entry 1 but column 2. The choice is therefore stored by name.
SZvCab* ItemListFromMergeFieldList(SZvDataSource* source) {
  SZvCab* list = ZvCabNewInner();
  if (source == nullptr) return list;
  for (ASInt32 i = 0; i < ZvDataSourceGetNumColumns(source); ++i) {
    const char* name = ZvDataSourceGetNthColumnName(source, i);
    if (name != nullptr && *name != '\0') ZvCtlAddListItemToCab(list, name, ASAtomNull);
  }
  return list;
}

SZvCtlDialog* NewDataMergeFieldDialog(SZvCab*, SZvCab* params, SMergeDialogInfo* wizard) {
  SZvCtlDialog* d = ZvCtlNewDialog(GetSystemMessage("dlg.datamergefield.title"), 0);
  ZvCtlDialogSuggestSize(d, 600, 300);
  auto* state = new SFieldDialogState;
  state->wizard = wizard;
  // From here the dialog owns the state, and the deleter frees it together with the private
  // cabinet. The state must exist before any element is built, since callbacks and panes keep
  // pointers to it.
  ZvCabPutPointerNamedType(d->privateCab, "SFieldDialogState", "SFieldDialogState", state,
                           [](void* p) { delete static_cast<SFieldDialogState*>(p); });
  SZvDataSource* source = wizard != nullptr ? wizard->source.get() : nullptr;
  ZvCtlBuildMessageText(d, nullptr, "dlg.datamergefield.0", zvCtlFlag_SameRow);
  SZvCtlElem* mode = AtomPullDown(d, nullptr, DataMergeFieldKey::kFieldMode,
                                  {{"merge.mergemode.simpletext", kDataMergeFieldModeNames[kDataMergeSimpleText]},
                                   {"merge.mergemode.pdfpageno", kDataMergeFieldModeNames[kDataMergePDFByPageNumber]},
                                   {"merge.mergemode.textblock", kDataMergeFieldModeNames[kDataMergeTextBlock]}},
                                  0, kModeId);
  ZvCtlSetActionCallback(mode, zvCtlTrigSelChanged, ModeChosen, state);
  TargetPageElements(d, params);
  SZvCtlElem* group =
      ZvCtlAddNewElement(d, zvCtlGroupBox, 0, kModeGroupId, GetSystemMessage("merge.mergemode.simpletext"), nullptr);
  // The two panes are alternatives: one place, the chosen mode's pane shown;
  // the hidden one keeps storing its values.
  SZvCtlElem* simple = ZvCtlAddNewElement(d, zvCtlAlternativePage, zvCtlFlag_Initially | zvCtlFlag_StoreHidden,
                                          kSimplePaneId, "", group);
  ColumnRow(d, simple, {"dlg.datamergefield.1", kColumnId, DataMergeFieldKey::kFieldName, kFirstCellsId, ColumnChosen},
            state, source);
  state->shownText = NewAddNumbersV4Info(true, d);
  AddNumbersV4DialogElements(d, simple, &state->simpleText, {true, false, false, kFirstTextEditId}, params);
  // Each text pane's colour description, summaries and signs are set after
  // loading; closing takes the text-location outlines off the page.
  AddNumbersV4DialogSetGlobalCallbacks(d, simple, &state->simpleText);
  SZvCtlElem* sample = ZvCtlStockTriangleGroup(d, simple, 0, GetSystemMessage("dlg.datamergefield.20"), "E7", nullptr,
                                               &state->sampleFeedback);
  ZvCtlBuildMessageText(d, sample, "dlg.datamergefield.21");
  ZvCtlBuildMessageText(d, sample, "dlg.datamergefield.22", zvCtlFlag_SameRow);
  SZvCtlElem* field = ZvCtlAddNewElement(d, zvCtlEditText, 0, kSampleId, "", sample);
  ZvCtlForceElementSize(300, 0, field);
  // The limit of 999 matches the 1000-byte cell buffer of LongestCell with its closing zero.
  ZvCtlSetExportKeyEditString(DataMergeFieldKey::kPreviewText, 999, field);
  ZvCtlSetActionCallback(field, zvCtlTrigTyped, SampleEdited, state);
  TextBlockPane(d, group, state, params);
  PagePane(d, group, state, source);
  // Must follow the building of the simple-text pane, because it copies pointers that are null
  // until then. AfterLoad points the record at the other text pane if the field is a text block.
  ShowTextElementsOf(state->shownText, state->simpleText);
  SZvCtlElem* ok = ZvCtlStock_OkButton(d);
  ZvCtlSetActionCallback(ok, zvCtlTrigClick, ClickOk, state);
  ZvCtlSetActionCallback(ok, zvCtlTrigAfterLoad, AfterLoad, state);
  ZvCtlStock_CancelButton(d);
  return d;
}

// Prepares the field, runs the dialog and finishes the field, true only on OK. Defaults and sample
// go in before the dialog reads the field. After a cancel the field keeps those defaults and the
// changes made for the dialog, so a caller that needs the former state must hold a copy.
bool ExecuteDataMergeFieldDialog(SZvCtlDialog* dialog, SZvCab* field, SZvCab* params, SZvDataSource* source) {
  FieldCabFillDefaultParams(field, params);
  PerhapsFillSampleStringForField(source, field);
  VFUIParamsMergeIn(field, kDataMergeCommandKey, kDataMerge3UIParamKeys);
  AddNumbersV4TransformParamsPreUI(field);
  const int result = DialogRunModal(dialog, field, SDataMergeFieldParams::FromCab(field).InteractiveOrDefault());
  // Runs before the result is tested, so the open states of the groups are remembered after a
  // cancel as well.
  VFUIParamsMergeOut(field, kDataMergeCommandKey, kDataMerge3UIParamKeys);
  if (result != 1) return false;
  AddNumbersV4TransformParamsPostUI(field);
  AddNumbersV4SetRequires(field);
  return true;
}

// Returns the font of the last simple-text field in the list that has its own, with that same
// field's size, or 12 if it has none. With fields of font A at 10, a text block, and font B at 14,
// the answer is B and 14. Without a match it returns null and leaves size untouched. The string
// belongs to the field's cabinet, so copy it before changing the fields.
const char* FieldCabFindLatestFieldFont(SZvCab* params, double* size) {
  const char* font = nullptr;
  SZvCab* fields = ZvCabGetCab(params, DataMergeKey::kFields);
  for (const SZvCabArrayCab& item : ZvCabArrayCabs(fields)) {
    SZvCab* field = item.cab;
    if (DataMergeFieldMode(field) != kDataMergeSimpleText) continue;
    if (const char* own = ZvCabGetStringR(field, kAddNumbersFontKey)) {
      font = own;
      if (size != nullptr) *size = ZvCabGetDouble(field, kAddNumbersSizeKey, 12.0);
    }
  }
  return font;
}

void FieldCabFillDefaultParams(SZvCab* field, SZvCab* params) {
  if (!ZvCabKnown(field, DataMergeFieldKey::kFieldMode))
    ZvCabPutAtom(field, kAddNumbersAlignKey, ASAtomFromString("BL"));
  // The remaining defaults are for simple text alone. A missing mode counts as simple text, so
  // such a field receives them too.
  if (DataMergeFieldMode(field) != kDataMergeSimpleText) return;
  if (!ZvCabKnown(field, kAddNumbersAlignKey)) ZvCabPutAtom(field, kAddNumbersAlignKey, ASAtomFromString("TL"));
  double size = 12.0;
  if (const char* latest = FieldCabFindLatestFieldFont(params, &size)) {
    const std::string font = latest;  // the field list may change under the put
    // Font and size are tested separately. A field with its own font but no size keeps the font
    // and takes the size of the latest field.
    if (!ZvCabKnown(field, kAddNumbersFontKey)) ZvCabPutStringCopy(field, kAddNumbersFontKey, font.c_str());
    if (!ZvCabKnown(field, kAddNumbersSizeKey)) ZvCabPutDouble(field, kAddNumbersSizeKey, size);
  } else {
    if (!ZvCabKnown(field, kAddNumbersFontKey)) ZvCabPutAtom(field, kAddNumbersFontKey, ASAtomFromString("TR"));
    if (!ZvCabKnown(field, kAddNumbersSizeKey)) ZvCabPutDouble(field, kAddNumbersSizeKey, 12.0);
  }
  if (!ZvCabKnown(field, kAddNumbersRegInkKey)) ZvCabPutBool(field, kAddNumbersRegInkKey, false);
  if (!ZvCabKnown(field, kAddNumbersXOffKey)) ZvCabPutDouble(field, kAddNumbersXOffKey, 18.0);
  if (!ZvCabKnown(field, kAddNumbersYOffKey)) ZvCabPutDouble(field, kAddNumbersYOffKey, 18.0);
}

// Gives the field a sample text if it has a column but no sample yet. An existing sample is never
// replaced, so a caller that wants a new one must remove the old one first. Without a column
// nothing is stored, and the caller may still find no sample afterwards.
void PerhapsFillSampleStringForField(SZvDataSource* source, SZvCab* field) {
  SDataMergeFieldParams f = SDataMergeFieldParams::FromCab(field);
  if (f.previewText && !f.previewText->empty()) return;
  if (!f.fieldName) return;
  std::string sample = LongestCell(source, f.fieldName->c_str());
  // A column with only empty or unreadable cells, or a missing source, gets a stock text, so the
  // preview still has something to show.
  if (sample.empty()) sample = GetSystemMessage("dlg.datamergefield.31");
  f.previewText = std::move(sample);
  f.ToCab(field);
}
