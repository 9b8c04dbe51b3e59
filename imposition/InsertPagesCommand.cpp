// The insert pages command (see InsertPagesCommand.h).
#include "imposition/InsertPagesCommand.h"
#include "dialogs/ZvCtlBuild.h"
#include "pdf/PageBoxes.h"

#include <cstring>
#include <string>
#include <vector>

#include "commands/CmdColl.h"
#include "commands/CmdParamsCheck.h"
#include "commands/CmdTypes.h"
#include "commands/ProcMan.h"
#include "core/cabinet/ZvCab.h"
#include "core/cabinet/ZvCabItemList.h"
#include "core/glue/Holders.h"
#include "core/messages/MessageOutput.h"
#include "core/messages/MessageTable.h"
#include "core/mfutil/PageUnits.h"
#include "dialogs/ZvCtlActions.h"
#include "dialogs/ZvCtlDescription.h"
#include "dialogs/ZvCtlExport.h"
#include "dialogs/StringMru.h"
#include "dialogs/ZvCtlPlatform.h"
#include "dialogs/ZvCtlStockInfo.h"
#include "dialogs/ZvCtlStockInputs.h"
#include "dialogs/ZvCtlStockRadios.h"
#include "dialogs/ZvCtlStockTabs.h"
#include "host/api/HostCalls.h"
#include "core/cabinet/ZvCabParams.h"
#include "core/text/Utf8Cut.h"
#include "imposition/DialogValues.h"
#include "imposition/InsertPagesParams.h"
#include "pdf/Units.h"
#include "pdf/docutil/DocUtilities.h"
#include "pdf/pageinsert/PageInsertion.h"
#include "shell/DescriberPhrases.h"
#include "shell/ExportedPageSize.h"
#include "shell/GeneralPrefs.h"
#include "shell/InsertPages.h"
#include "shell/PageSizePicker.h"
#include "shell/fileinfo/FileInfo.h"

namespace {

// The ids double as DialogRunModal results: CmdMgrInsertBlanksUI takes kOkId as acceptance and the
// two repeat ids as a request to open the other variant. The repeat box exists once on each tab,
// so it needs two ids, and both must stay different from kOkId.
constexpr short kOkId = 1, kRepeatBlankId = 4, kRepeatFileId = 5;
// These ids are fixed because the callbacks find radio buttons and panes by number after the
// dialog is built. Elements that no callback looks up are created with -1. A given id need not
// exist in each dialog, so a callback must know which variant is open before using one.
constexpr short kBeforeCurId = 101, kAfterCurId = 102, kAtStartId = 103, kAtEndId = 104, kNewDocId = 105,
                kAfterNumId = 106;
constexpr short kSameAsCurId = 110, kCustomId = 111, kSameAsPageId = 112, kAdvancedId = 113, kConditionPaneId = 114,
                kNoConditionPaneId = 115, kConditionId = 116, kRelationId = 117, kConditionTextId = 118,
                kConditionNumberId = 119, kPickerId = 120, kCountFeedbackId = 121, kWholeFileId = 122,
                kRestartFileId = 123, kStopFileId = 124, kIntervalPlainPaneId = 125, kIntervalHowPaneId = 126;
// The longest text of a description line; buffers are declared one byte larger for the terminating
// zero, so 999 gives a buffer of 1000 bytes.
constexpr std::size_t kLineBytes = 999;

void Line(SZvCab* lines, const std::string& text) { ZvCabPutStringCopy(lines, "", text.c_str()); }

// Indexed by Condition(), so the order must follow kInsertConditionNames. The describer skips the
// line for condition 0, which means slot 0 is a placeholder that is not looked up.
constexpr const char* kConditionKeys[] = {"", "insert.condition.2.if", "insert.condition.2.unless",
                                          "insert.condition.2.until"};
// Used twice: as the labels of the relation pull-down and, indexed by Relation(), in the
// description. The order must follow kInsertRelationNames. It also carries a rule used elsewhere
// as "relation >= 2": entries 0 and 1 (odd, even) stand alone, while entries 2 to 4 need a number
// after them.
constexpr const char* kRelationKeys[] = {"insert.condition.4.odd", "insert.condition.4.even",
                                         "insert.condition.4.lessthan", "insert.condition.4.atleast",
                                         "insert.condition.4.multipleof"};

bool NewDocument(SZvCab* params) { return InsertWhereFromCab(params) == kInsertNewDoc; }
bool Repeat(SZvCab* params) { return SInsertPagesParams::FromCab(params).Repeat(); }

// An interval insertion goes after a page number unless it starts at the start.
void IntervalWhere(SZvCab* params) {
  // The two places an interval insertion can start from pass unchanged. Any other place, such as
  // before the current page, is rewritten to "after page number", and the stored page number is
  // left as it is. Without Repeat nothing is written, so the call is harmless for ordinary
  // insertions and can be repeated.
  const EInsertWhere where = InsertWhereFromCab(params);
  if (Repeat(params) && where != kInsertAtStart && where != kInsertAfterNum)
    UpdateParamRecord<SInsertPagesParams>(params, [](SInsertPagesParams& p) { p.where = kInsertAfterNum; });
}

// The page after which the intervals start, as a number.
void SetPageNum(SInsertPagesParams& p, ASInt32 page) {
  p.pageNum = page;
  // The page can be held as a number or as text. Dropping the text leaves the record with a single
  // statement of the page, so an older typed value cannot contradict the number just set.
  p.pageNumText.reset();
}

// The atom of a name.
ASAtom Atom(const char* name) { return ASAtomFromString(name); }

// Builds a line from a parameter that may be stored as a number or as text, such as a page number
// or a page label, by putting it into the message named by formatKey. The text is written to a
// local buffer and returned as a std::string, so nothing points into the buffer afterwards.
std::string IntOrText(SZvCab* params, const char* key, const char* formatKey) {
  char out[kLineBytes + 1];
  SPrintfUnboundedIntOrStringDecimalFormat(params, key, 1, out, sizeof out, GetSystemMessage(formatKey));
  return out;
}

// ---- The dialog

template <std::size_t N>
SZvCtlElem* PullDown(SZvCtlDialog* d, SZvCtlElem* parent, const char* key, std::uint32_t flags, short id,
                     const char* const (&atoms)[N], const char* const (&labels)[N]) {
  // Item i pairs atoms[i], the value stored in the parameters, with labels[i], the text shown. The
  // template takes one N for both arrays, so a missing label fails to compile, but a changed order
  // in one array does not: it would silently give a label the meaning of its neighbour.
  SZvCab* items = ZvCabNewInner();
  for (std::size_t i = 0; i < N; ++i) ZvCtlAddListItemToCab(items, GetSystemMessage(labels[i]), Atom(atoms[i]));
  // The element is created with zvCtlFlag_OwnsItemList, which is why the item list is a bare
  // pointer here and not a ZvCabPtr: a second owner would free it again.
  SZvCtlElem* pull = ZvCtlAddNewElement(d, zvCtlPullDown, flags | zvCtlFlag_OwnsItemList, id, "", parent);
  ZvCtlElemSetItemList(items, pull);
  return ZvCtlSetExportKeyListAtom(key, pull);
}

// The interval switch: once the dialog is open, checking it starts the
// intervals after "RepeatInterval" pages; either way the dialog closes with
// the box's id, keeping its values, so the other variant opens.
int InsertRepeatSwitched(SMacDialogInfo* window, int controlId, int trigger, void*) {
  // Filling the box from the stored values can fire the same trigger as a click. Acting on it then
  // would close the dialog while it is still opening, and the loop in CmdMgrInsertBlanksUI would
  // open it again.
  if (DialogIsLoading(window)) return zvCtlCbGoOn;
  if (trigger == zvCtlTrigChecked) {
    ZvCabPtr values = DialogCurrentValues(window);
    const ASInt32 interval = SInsertPagesParams::FromCab(values.get()).RepeatInterval();
    // This cab holds just the place and the page, so loading it into the window leaves the user's
    // other entries alone. With an interval of 3 it says "after page 3", which means the first
    // insertion comes after as many pages as separate the later ones.
    ZvCabPtr moved(ZvCabNewInner());
    SInsertPagesParams{.where = kInsertAfterNum, .pageNum = interval}.ToCab(moved.get());
    // The export cab is changed as well as the window, because a page stored there as text would
    // otherwise stay beside the new number. SetPageNum clears that text.
    UpdateParamRecord<SInsertPagesParams>(ZvCtlExportCabForDialog(window),
                                          [&](SInsertPagesParams& p) { SetPageNum(p, interval); });
    ZvCtlLoadElementsFromSpecificCab(window, moved.get());
  }
  (void)controlId;
  // Checking and unchecking end alike: the values are stored and the dialog closes.
  // CmdMgrInsertBlanksUI then reads Repeat again from the stored values and builds the variant
  // that fits.
  return zvCtlCbStoreEnd;
}

// The relation and its text only with a condition, the number only for a
// relation that takes one; the line below the count says what the condition does.
int InsertPagesDialogConditionChange(SMacDialogInfo* window, int, int, void*) {
  // The work is done in two passes. The first shows or hides the relation according to the
  // condition; the values are then read again, since the relation may have been hidden in the
  // first reading, and the second pass decides about the number.
  ZvCabPtr values = DialogCurrentValues(window);
  SZvCtlData* data = ZvCtlDataForDialog(window);
  const int condition = SInsertPagesParams::FromCab(values.get()).Condition();
  ZvCtlShowOrHideElemById(window, data, kConditionTextId, condition != 0);
  ZvCtlShowOrHideElemById(window, data, kRelationId, condition != 0);
  // A hidden element gives no value: the relation is read once it shows.
  values = DialogCurrentValues(window);
  const int relation = SInsertPagesParams::FromCab(values.get()).Relation();
  // Relations 0 and 1 are odd and even and take no number; 2 and above do. With the condition "if"
  // and the relation "at least" (3) the number shows; with "even" (1) it is hidden; with the
  // condition "always" (0) it is hidden whatever the relation.
  ZvCtlShowOrHideElemById(window, data, kConditionNumberId, condition != 0 && relation >= 2);
  static const char* const kFeedbackKeys[] = {nullptr, "condition.7.pagefeedback.if", "condition.7.pagefeedback.unless",
                                              "condition.7.pagefeedback.until"};
  // The test on the condition also protects the lookup: entry 0 of kFeedbackKeys is null and must
  // not reach GetSystemMessage.
  DialogSetText(window, kCountFeedbackId, condition != 0 ? GetSystemMessage(kFeedbackKeys[condition]) : "");
  // Without a condition the line takes no room.
  ZvCtlShowOrHideElemById(window, data, kCountFeedbackId, condition != 0);
  return zvCtlCbGoOn;
}

// A condition pull-down whose stored value names none of its items (none is
// stored before the first run) would show nothing: it shows the value the
// command reads then, "Always" and "Even".
void ShowConditionDefaults(SMacDialogInfo* window) {
  ZvCabPtr values = DialogCurrentValues(window, true);
  const SInsertPagesParams shown = SInsertPagesParams::FromCab(values.get());
  // Both fallbacks are -1, so a missing name and an unknown one each give a negative index. The
  // usual readers, Condition() and Relation(), would return a usable default instead and hide the
  // fact that the pull-down shows nothing.
  constexpr SInsertChoice kNone{-1, -1};
  SInsertPagesParams defaults;
  if (InsertNameIndex(shown.conditionText, shown.condition, kInsertConditionNames, kNone) < 0)
    defaults.condition = Atom(kInsertConditionNames[0]);
  if (InsertNameIndex(shown.relationText, shown.relation, kInsertRelationNames, kNone) < 0)
    defaults.relation = Atom(kInsertRelationNames[1]);
  // Just the fields found empty are filled in and loaded, so a valid stored choice is not
  // overwritten. With "unless" stored and no relation, for example, the cab carries "Even" alone.
  // When both names are known, nothing is loaded.
  if (defaults.condition || defaults.relation) {
    ZvCabPtr cab(ZvCabNewInner());
    defaults.ToCab(cab.get());
    ZvCtlLoadElementsFromSpecificCab(window, cab.get());
  }
}

// The interval variant is the one opened on "Repeat" (switching it closes the
// dialog). Asking for an element by a fixed id of the other variant would
// find an automatically numbered element instead.
bool IntervalVariant(SMacDialogInfo* window) {
  // This asks the cab the dialog was opened on, not the values now in the window: the user may
  // have just clicked the repeat box, while the window still contains the elements of the variant
  // that was built. Without an export cab the answer is the normal variant.
  SZvCab* values = ZvCtlExportCabForDialog(window);
  return values != nullptr && Repeat(values);
}

// The advanced part: the condition in the normal variant; in the interval
// variant the pane of how the file goes in (which the File tab shows too),
// brought back by a reset only.
int InsertConditionChanged(SMacDialogInfo* window, int, int, void*) {
  ZvCabPtr values = DialogCurrentValues(window);
  const bool advanced = SInsertPagesParams::FromCab(values.get()).advanced.value_or(false);
  SZvCtlData* data = ZvCtlDataForDialog(window);
  if (IntervalVariant(window)) {
    // There is no else branch because switching the advanced box off does not by itself hide this
    // pane. InsertAdvancedSwitched shows the plain pane in its place, after the user has accepted
    // the reset.
    if (advanced) ZvCtlShowOrHideElemById(window, data, kIntervalHowPaneId, true);
    return zvCtlCbGoOn;
  }
  // Asks for one of the two alternative panes that ConditionGroup makes: the condition, or an
  // empty one that lets the dialog close the gap.
  ZvCtlShowOrHideElemById(window, data, advanced ? kConditionPaneId : kNoConditionPaneId, true);
  // Run even when the advanced part is off, so that the relation, the number and the feedback line
  // agree with the condition now in the window. That callback ignores its ids and trigger, so
  // zeros are enough.
  return InsertPagesDialogConditionChange(window, 0, 0, nullptr);
}

// Unchecking the advanced box discards hidden settings, so it asks first when there are any. A
// refusal ticks the box again and leaves everything as it was; agreement loads plain values into
// the window. Checking the box, or a trigger during loading, goes straight to the update of the
// panes at the end.
int InsertAdvancedSwitched(SMacDialogInfo* window, int, int trigger, void*) {
  if (trigger == zvCtlTrigUnchecked && !DialogIsLoading(window)) {
    ZvCabPtr values = DialogCurrentValues(window);
    // Values that already are plain need no question, so ticking and unticking the box without a
    // change in between stays silent.
    if (AnyInsertAdvancedParams(values.get())) {
      if (ConfirmMessageUTF8(GetSystemMessage("dlg.bookletprepare.confirmreset"), 1) != 1) {
        ZvCtlSetOrClearCheckBoxById(window, ZvCtlDataForDialog(window), kAdvancedId, true);
        return zvCtlCbGoOn;
      }
      const SInsertPagesParams shown = SInsertPagesParams::FromCab(values.get());
      // The reset values are those AnyInsertAdvancedParams accepts as plain. With an interval of 4
      // they are "after page 4" with the file starting again when it runs out; in the normal
      // variant they are the condition at index 0. If the two functions drift apart, the question
      // comes back after each reset.
      ZvCabPtr reset(ZvCabNewInner());
      if (shown.Repeat())
        SInsertPagesParams{.where = kInsertAfterNum, .pageNum = shown.RepeatInterval(), .repeatFile = true}.ToCab(
            reset.get());
      else SInsertPagesParams{.condition = Atom(kInsertConditionNames[0])}.ToCab(reset.get());
      ZvCtlLoadElementsFromSpecificCab(window, reset.get());
    }
    // Reached on unchecking, whether or not a reset was needed. It must come before
    // InsertConditionChanged, which in the interval variant shows the other pane when the advanced
    // value is on but does nothing when it is off.
    if (IntervalVariant(window))
      ZvCtlShowOrHideElemById(window, ZvCtlDataForDialog(window), kIntervalPlainPaneId, true);
  }
  return InsertConditionChanged(window, 0, 0, nullptr);
}

// After load: the current page's size beside "SameAsCur"; without a document
// only a new document of a custom size can be made; without a user nothing
// that needs the current page or a new window.
// The interval choices name what goes in each time: the file, or the chosen
// range of it. Nothing in the normal variant, which has no such choices.
int InsertBlanksV4RangeChanged(SMacDialogInfo* window, int, int, void*) {
  // The three labels set below exist in the interval dialog alone, and InsertBlanksInitialise
  // calls this for the normal one too. Looking up their ids there could hit an automatically
  // numbered element.
  if (!IntervalVariant(window)) return zvCtlCbGoOn;
  ZvCabPtr values = DialogCurrentValues(window);
  const SInsertPagesParams shown = SInsertPagesParams::FromCab(values.get());
  const char* range = shown.RangeText();
  // A missing range is read as the whole file, as the describer does. The labels are set in this
  // case too, because the user may be coming back from a page range whose phrase is still shown.
  if (range == nullptr || std::strcmp(range, "AllDoc") == 0) {
    DialogSetText(window, kWholeFileId, GetSystemMessage("dlg.insertblank1.repeat.entire"));
    DialogSetText(window, kRestartFileId, GetSystemMessage("dlg.insertblank1.repeat.restart"));
    DialogSetText(window, kStopFileId, GetSystemMessage("dlg.insertblank1.repeat.stop"));
    return zvCtlCbGoOn;
  }
  // The phrase comes from DescribeRangeWithCustomData, which the describer also uses, so the
  // dialog and the later description word a range alike. It writes into a scratch cab, from which
  // the text is read back; a missing entry becomes empty text.
  ZvCabPtr described(ZvCabNewInner());
  DescribeRangeWithCustomData(described.get(), values.get(), "", ASAtomFromString("Both"), ASAtomFromString(range),
                              InsertKey::kFromPage, InsertKey::kToPage, InsertKey::kNeverStored,
                              InsertKey::kNeverStored);
  const char* phrase = ZvCabGetStringR(described.get(), "0");
  std::string text = phrase ? phrase : "";
  // A typed page list has no fixed length, so the phrase is shortened before it becomes part of a
  // radio button's label.
  text = UTF8Cut(std::move(text), 899);
  DialogSetText(window, kWholeFileId, FormatSystemMessage("insert.desc.range.11", {text}));
  DialogSetText(window, kRestartFileId, GetSystemMessage("insert.desc.range.12"));
  DialogSetText(window, kStopFileId, GetSystemMessage("insert.desc.range.13"));
  return zvCtlCbGoOn;
}

// The classic dialog (user data non-null) starts from the current page's size
// when a user is there, else from a custom size; the new dialogs keep the
// stored size.
int InsertBlanksInitialise(SMacDialogInfo* window, int, int, void* classicDialog) {
  // Runs once the elements are loaded and treats three situations: a user with an open document, a
  // user without one, and a run without a user. It then brings the dependent panes and labels into
  // line. The order matters, because the later steps read what the earlier ones have put into the
  // window.
  SZvCtlData* data = ZvCtlDataForDialog(window);
  const bool interactive = DialogInteractive(window);
  AVDoc front = AVAppGetActiveDoc();
  auto disable = [&](short id) { ZvCtlEnableOrDisableElemById(window, data, id, false); };
  if (interactive && front != nullptr) {
    if (AVPageView view = AVDocGetPageView(front)) {
      // PDDocAcquirePage hands over a reference that has to be released; PDPagePtr does so at the
      // end of this block. The page is taken from the view, so it is the page the user is looking
      // at.
      const PDPagePtr page(PDDocAcquirePage(AVDocGetPDDoc(front), AVPageViewGetPageNum(view)));
      ASFixedRect crop{};
      PDPageGetCropBox(page.get(), &crop);
      char size[200];
      // The size shown is that of the crop box, in the user's current units. A box from 10 to 605
      // across, for example, is shown as 595 points wide, converted to those units.
      FormatPageSize2(size, sizeof size, FixedSpan(crop.left, crop.right), FixedSpan(crop.bottom, crop.top),
                      CurrentUnits());
      DialogSetText(window, kSameAsCurId, std::string(GetSystemMessage("dlg.insertblank1.10")) + " (" + size + ")");
    }
    if (classicDialog != nullptr) ZvCtlSetOneRadioButtonInGroupById(window, data, kSameAsCurId);
  } else if (interactive) {
    for (short id : {kBeforeCurId, kAfterCurId, kAtStartId, kAtEndId, kAfterNumId, kSameAsCurId, kSameAsPageId})
      disable(id);
    // In the interval variant the repeat boxes stay usable without a document, since unticking one
    // is the way back to the normal variant.
    if (!Repeat(ZvCtlExportCabForDialog(window)))
      for (short id : {kRepeatBlankId, kRepeatFileId}) disable(id);
    ZvCtlSetOneRadioButtonInGroupById(window, data, kNewDocId);
    ZvCtlSetOneRadioButtonInGroupById(window, data, kCustomId);
  } else {
    for (short id : {kBeforeCurId, kAfterCurId, kNewDocId, kSameAsCurId}) disable(id);
    ZvCabPtr values = DialogCurrentValues(window);
    const EInsertWhere where = InsertWhereFromCab(values.get());
    if (where == kInsertAfterCur || where == kInsertAtStart || where == kInsertNewDoc)
      ZvCtlSetOneRadioButtonInGroupById(window, data, kAtStartId);
    if (classicDialog != nullptr) ZvCtlSetOneRadioButtonInGroupById(window, data, kCustomId);
  }
  // The defaults go in before InsertConditionChanged, which reads the pull-downs to decide what is
  // visible. The classic dialog and the interval variant are left out because they have no
  // condition pull-downs.
  if (classicDialog == nullptr && !IntervalVariant(window)) ShowConditionDefaults(window);
  InsertConditionChanged(window, 0, 0, nullptr);
  if (classicDialog == nullptr) InsertBlanksV4RangeChanged(window, 0, 0, nullptr);
  return zvCtlCbGoOn;
}

// The OK button of all three dialogs. Values that fail the check stop the close, after
// InsertBlanksValuesOk has told the user why, so the entries remain for correction.
int InsertBlanksV4Ok(SMacDialogInfo* window, int, int, void*) {
  ZvCabPtr values = DialogCurrentValues(window);
  if (!InsertBlanksValuesOk(values.get())) return zvCtlCbStop;
  // The inserted file heads the recent files next time.
  const SInsertPagesParams chosen = SInsertPagesParams::FromCab(values.get());
  // The path is known to be non-empty here, because InsertBlanksValuesOk has just refused a file
  // action without one. Recording it after the check keeps a refused entry out of the recent
  // files.
  if (chosen.FileAction()) StringMruAddString(FileListMru(), chosen.PathText());
  return zvCtlCbVerifyStoreEnd;
}

// A new file: the tooltips of the file list and its information icon (user
// data) name it.
int InsertBlanksV4FileSelectionChanged(SMacDialogInfo* window, int controlId, int, void* userData) {
  // A dialog without data gives a null list element, which is passed on as it is. The control id
  // belongs to the file list because this callback is attached to that element for both a new
  // selection and its loading.
  SZvCtlData* data = ZvCtlDataForDialog(window);
  SZvCtlElem* list = data ? ZvCtlPlatformGetElemFromControlId(data, controlId) : nullptr;
  FileListMruElemInfoChanged(window, InsertKey::kPath, list, static_cast<SZvCtlElem*>(userData));
  return zvCtlCbGoOn;
}

int InsertBlanksV4FileInfoClick(SMacDialogInfo* window, int, int, void*) {
  FileListMruElemInfoClick(window, InsertKey::kPath);
  return zvCtlCbGoOn;
}

// The blank and file pages shown by the "Action" tabs.
int InsertBlanksDialogV4WhatElement(SZvCtlDialog* d, SZvCtlElem** blankPage, SZvCtlElem** filePage) {
  // Builds the part that the normal and interval dialogs share. The two pages are handed back so
  // that the caller can add its own groups, such as the page size or the copies, and the returned
  // tab number lets it attach further show and hide actions to the same tabs.
  SZvCab* entries = ZvCabNewInner();
  const ASAtom blanks = Atom(kInsertActionNames[kInsertBlanks]), file = Atom(kInsertActionNames[kInsertFile]);
  ZvCabPutBool(ZvCtlAddListItemToCab(entries, GetSystemMessage("dlg.insertblank1.mode.blank"), blanks), "D", true);
  ZvCtlAddListItemToCab(entries, GetSystemMessage("dlg.insertblank1.mode.file"), file);
  const int tabs = ZvCtlStockTabCreate(d, nullptr, entries, nullptr, InsertKey::kAction, nullptr);
  // Each page takes the room it needs, not the taller one's: the groups
  // below follow the page shown without a gap.
  *blankPage = ZvCtlAddNewElement(d, zvCtlAlternativePage, zvCtlFlag_Initially, -1, "", nullptr);
  ZvCtlOrFlags2(*blankPage, zvCtlFlag2_Dynamic);
  SZvCtlElem* group =
      ZvCtlAddNewElement(d, zvCtlGroupBox, 0, -1, GetSystemMessage("dlg.insertblank1.insert.what"), *blankPage);
  ZvCtlStock_PromptCount(d, 0, group, GetSystemMessage("dlg.insertblank1.1"), nullptr, InsertKey::kCount, 1,
                         kInsertMaxPages, nullptr);
  // The text starts as a hidden blank, but 420 wide, because the elements are laid out before the
  // condition is known and InsertPagesDialogConditionChange later puts a whole sentence in it.
  ZvCtlOrFlags2(ZvCtlForceElementSize(420, 0, ZvCtlBuildText(d, group, " ", zvCtlFlag_Hidden, kCountFeedbackId)),
                zvCtlFlag2_Dynamic);
  SZvCtlElem* repeat = ZvCtlAddNewElement(d, zvCtlCheckBox, 0, kRepeatBlankId,
                                          GetSystemMessage("dlg.insertblank1.intervals.switch"), group);
  // The blank page and the file page each have a repeat box, and both store under the same key.
  // The choice therefore belongs to the insertion as a whole, not to one tab, and both boxes use
  // the same callback.
  ZvCtlSetExportKey(InsertKey::kRepeat, repeat);
  ZvCtlSetActionCallback(repeat, zvCtlTrigChecked, InsertRepeatSwitched, nullptr);
  ZvCtlSetActionCallback(repeat, zvCtlTrigUnchecked, InsertRepeatSwitched, nullptr);
  *filePage = ZvCtlAddNewElement(d, zvCtlAlternativePage, 0, -1, "", nullptr);
  ZvCtlOrFlags2(*filePage, zvCtlFlag2_Dynamic);
  group = ZvCtlAddNewElement(d, zvCtlGroupBox, 0, -1, GetSystemMessage("dlg.insertblank1.insert.what"), *filePage);
  ZvCtlBuildMessageText(d, group, "dlg.insertblank1.path");
  // The file: recent files with Browse, and the information icon beside them.
  SZvCtlElem* path =
      ZvCtlNewFileListMruElem(d, group, zvCtlFlag_SameRow, InsertKey::kPath, 550, "MRU:File", nullptr, nullptr);
  SZvCtlElem* info = InfoIconElem(d, group, 0);
  ZvCtlSetActionCallback(path, zvCtlTrigSelChanged, InsertBlanksV4FileSelectionChanged, info);
  // The callback is attached to loading as well as to a new selection, so that a file already
  // stored gets its tooltips when the dialog opens, without the user touching the list.
  ZvCtlSetActionCallback(path, zvCtlTrigAfterElemLoad, InsertBlanksV4FileSelectionChanged, info);
  ZvCtlSetActionCallback(info, zvCtlTrigClick, InsertBlanksV4FileInfoClick, nullptr);
  // Which pages of the file: a file has no current page, and no even/odd choice here.
  ZvCtlStock_PageScope1(d, 0, group, 0, 0, 0, 1u | kPageScopeNoCurrentPage | kPageScopeNoEvenOdd, InsertKey::kRange,
                        InsertKey::kFromPage, InsertKey::kToPage, nullptr, nullptr, nullptr, InsertBlanksV4RangeChanged,
                        nullptr);
  repeat = ZvCtlAddNewElement(d, zvCtlCheckBox, 0, kRepeatFileId, GetSystemMessage("dlg.insertblank1.intervals.switch"),
                              group);
  ZvCtlSetExportKey(InsertKey::kRepeat, repeat);
  ZvCtlSetActionCallback(repeat, zvCtlTrigChecked, InsertRepeatSwitched, nullptr);
  ZvCtlSetActionCallback(repeat, zvCtlTrigUnchecked, InsertRepeatSwitched, nullptr);
  // Each tab is tied to its page through the atom that is also stored as the action, so the tab
  // atoms here must be the same ones that were put into the entries above.
  ZvCtlStockTabSetActionElem(d, tabs, blanks, zvCtlActShow, *blankPage);
  ZvCtlStockTabSetActionElem(d, tabs, file, zvCtlActShow, *filePage);
  return tabs;
}

// The page size choices for blank pages, placed on the blank page of the tabs by the normal and
// interval dialogs. The classic dialog makes its own group, since it does not offer the size of a
// numbered page.
void SizeGroup(SZvCtlDialog* d, SZvCtlElem* parent) {
  SZvCtlElem* group = ZvCtlAddNewElement(d, zvCtlGroupBox, 0, -1, GetSystemMessage("dlg.insertblank1.9"), parent);
  // zvCtlFlag_SameRow puts the next element on the same row.
  SZvCtlElem* same =
      ZvCtlBuildMessageAtomRadio(d, group, InsertKey::kWhatSize, kInsertWhatSizeNames[kInsertSameAsPage],
                                 "dlg.insertblank1.sameaspage", zvCtlFlag_Initially | zvCtlFlag_SameRow, kSameAsPageId);
  // Typing a page selects the radio button beside it, so a typed page cannot be left unused
  // because another size is still checked.
  ZvCtlSetActionCheckRadioIfTyped(ZvCtlStock_PageRangeIntOrStringInput(d, 0, group, -1, InsertKey::kSizeAsPage), same);
  // Wide enough for the current page's size that is added after load.
  ZvCtlForceElementSize(
      360, 0,
      ZvCtlBuildMessageAtomRadio(d, group, InsertKey::kWhatSize, kInsertWhatSizeNames[kInsertSameAsCur],
                                 "dlg.insertblank1.10", 0, kSameAsCurId));
  SZvCtlElem* custom = ZvCtlBuildMessageAtomRadio(d, group, InsertKey::kWhatSize, kInsertWhatSizeNames[kInsertCustom],
                                                  "dlg.insertblank1.11", zvCtlFlag_SameRow, kCustomId);
  SZvCtlElem* picker = ZvCtlElemFromPageSizeCollection(d, 0, group, kPickerBlank | kPickerOrientation, kPickerId,
                                                       InsertKey::kPage, nullptr, nullptr);
  ZvCtlSetActionEnabledIfCheckedElem(custom, picker);
}

// Makes two alternative pages: one with the condition, and an empty one that is shown first.
// InsertConditionChanged swaps them with the advanced setting, and
// InsertPagesDialogConditionChange decides what is visible inside the first.
void ConditionGroup(SZvCtlDialog* d) {
  // Without the advanced settings the condition takes no room at all.
  SZvCtlElem* pane = ZvCtlAddNewElement(d, zvCtlAlternativePage, 0, kConditionPaneId, "", nullptr);
  ZvCtlOrFlags2(pane, zvCtlFlag2_Dynamic);
  SZvCtlElem* group = ZvCtlAddNewElement(d, zvCtlGroupBox, 0, -1, GetSystemMessage("insert.condition.title"), pane);
  ZvCtlBuildMessageText(d, group, "insert.condition.0");
  ZvCtlBuildMessageText(d, group, "insert.condition.1");
  static const char* const kConditionLabels[] = {"insert.condition.2.always", "insert.condition.2.if",
                                                 "insert.condition.2.unless", "insert.condition.2.until"};
  SZvCtlElem* condition = PullDown(d, group, InsertKey::kCondition, zvCtlFlag_SameRow, kConditionId,
                                   kInsertConditionNames, kConditionLabels);
  ZvCtlSetActionCallback(condition, zvCtlTrigSelChanged, InsertPagesDialogConditionChange, nullptr);
  ZvCtlBuildMessageText(d, group, "insert.condition.3", zvCtlFlag_SameRow, kConditionTextId);
  SZvCtlElem* relation = PullDown(d, group, InsertKey::kConditionRelation, zvCtlFlag_SameRow, kRelationId,
                                  kInsertRelationNames, kRelationKeys);
  ZvCtlSetActionCallback(relation, zvCtlTrigSelChanged, InsertPagesDialogConditionChange, nullptr);
  // The limits 1 to 999999 are the ones InsertBlanksCheckParams applies to the stored value;
  // change both together, or a number could be typed here that is refused later.
  ZvCtlSetExportKeyEditInt(InsertKey::kConditionNumber, 1, 999999,
                           ZvCtlAddNewElement(d, zvCtlEditText, zvCtlFlag_SameRow, kConditionNumberId, "99999", group));
  ZvCtlOrFlags2(ZvCtlAddNewElement(d, zvCtlAlternativePage, zvCtlFlag_Initially, kNoConditionPaneId, "", nullptr),
                zvCtlFlag2_Dynamic);
}

// Added last by both newer dialogs, outside the tab pages, so the advanced box, OK and Cancel stay
// visible whichever tab is chosen.
void Buttons(SZvCtlDialog* d) {
  SZvCtlElem* advanced =
      ZvCtlAddNewElement(d, zvCtlCheckBox, 0, kAdvancedId, GetSystemMessage("dlg.bookletprepare.11"), nullptr);
  ZvCtlSetExportKey(InsertKey::kAdvanced, advanced);
  ZvCtlSetActionCallback(advanced, zvCtlTrigChecked, InsertAdvancedSwitched, nullptr);
  ZvCtlSetActionCallback(advanced, zvCtlTrigUnchecked, InsertAdvancedSwitched, nullptr);
  SZvCtlElem* ok = ZvCtlAddNewElement(d, zvCtlPushButton, zvCtlFlag_BottomAnchor | zvCtlFlag_VerifyStoreClose, kOkId,
                                      GetSystemMessage("common.button.ok"), nullptr);
  ZvCtlSetActionCallback(ok, zvCtlTrigClick, InsertBlanksV4Ok, nullptr);
  SZvCtlElem* cancel = ZvCtlStock_CancelButton(d);
  // The Cancel button serves as the carrier of the after-load trigger; the set-up has nothing to
  // do with cancelling. The null user data tells InsertBlanksInitialise that this is not the
  // classic dialog, so it keeps the stored size and prepares the condition and range parts.
  ZvCtlSetActionCallback(cancel, zvCtlTrigAfterLoad, InsertBlanksInitialise, nullptr);
}

// The variant for a single insertion. The place group has no parent and so serves both tabs, while
// the size group goes on the blank page and the copies on the file page, where they apply.
SZvCtlDialog* BuildNormalDialog() {
  SZvCtlDialog* d = ZvCtlNewDialog(GetSystemMessage("dlg.insertblank1.alttitle"), 0);
  SZvCtlElem *blankPage = nullptr, *filePage = nullptr;
  InsertBlanksDialogV4WhatElement(d, &blankPage, &filePage);
  SZvCtlElem* where = ZvCtlAddNewElement(d, zvCtlGroupBox, 0, -1, GetSystemMessage("dlg.insertblank1.3"), nullptr);
  ZvCtlBuildMessageAtomRadio(d, where, InsertKey::kWhere, kInsertWhereNames[kInsertBeforeCur], "dlg.insertblank1.4",
                             zvCtlFlag_Initially | zvCtlFlag_SameRow, kBeforeCurId);
  ZvCtlBuildMessageAtomRadio(d, where, InsertKey::kWhere, kInsertWhereNames[kInsertAfterCur], "dlg.insertblank1.5", 0,
                             kAfterCurId);
  ZvCtlBuildMessageAtomRadio(d, where, InsertKey::kWhere, kInsertWhereNames[kInsertAtStart], "dlg.insertblank1.6",
                             zvCtlFlag_SameRow, kAtStartId);
  ZvCtlBuildMessageAtomRadio(d, where, InsertKey::kWhere, kInsertWhereNames[kInsertAtEnd], "dlg.insertblank1.7", 0,
                             kAtEndId);
  ZvCtlBuildMessageAtomRadio(d, where, InsertKey::kWhere, kInsertWhereNames[kInsertNewDoc], "dlg.insertblank1.8", 0,
                             kNewDocId);
  SZvCtlElem* afterNum = ZvCtlBuildMessageAtomRadio(d, where, InsertKey::kWhere, kInsertWhereNames[kInsertAfterNum],
                                                    "dlg.insertblank1.20", zvCtlFlag_SameRow, kAfterNumId);
  // This input takes text as well as numbers, which is why the page is handled in two forms by
  // SetPageNum and IntOrText. Typing in it selects "after page number".
  ZvCtlSetActionCheckRadioIfTyped(
      ZvCtlStock_PageRangeIntOrStringInput(d, zvCtlFlag_SameRow, where, -1, InsertKey::kPageNum), afterNum);
  ZvCtlBuildMessageText(d, where, "dlg.insertblank1.22", zvCtlFlag_SameRow);
  SizeGroup(d, blankPage);
  SZvCtlElem* copies = ZvCtlAddNewElement(d, zvCtlGroupBox, 0, -1, GetSystemMessage("dlg.insertblank1.box"), filePage);
  ZvCtlStock_PromptCount(d, 0, copies, GetSystemMessage("dlg.insertblank1.filecopies"), nullptr, InsertKey::kCopies, 1,
                         999999, nullptr);
  ZvCtlBuildMessageText(d, copies, "dlg.insertblank1.collate.label");
  // Two radio buttons store opposite values under one key. Collating is the one selected at first,
  // which agrees with the describer's reading of a missing value as true.
  ZvCtlSetExportKeyBoolean(InsertKey::kCollate, true,
                           ZvCtlAddNewElement(d, zvCtlRadioButton, zvCtlFlag_Initially, -1,
                                              GetSystemMessage("dlg.insertblank1.collate.on"), copies));
  ZvCtlSetExportKeyBoolean(InsertKey::kCollate, false,
                           ZvCtlAddNewElement(d, zvCtlRadioButton, zvCtlFlag_SameRow, -1,
                                              GetSystemMessage("dlg.insertblank1.collate.off"), copies));
  ConditionGroup(d);
  Buttons(d);
  ZvCtlDialogSuggestSize(d, 600, 300);
  // The name is the one under which NewCmdMgrForInsertBlanks makes the command and attaches
  // InsertBlanksCheckParams, so it has to change in both places.
  CmdDialogCheckParams(d, ASAtomFromString("InsertBlanks"), true);
  return d;
}

// The classic dialog: a count, the places without a page number in the
// classic interface, and only the current page's or a custom size.
SZvCtlDialog* BuildClassicDialog() {
  SZvCtlDialog* d = ZvCtlNewDialog(GetSystemMessage("dlg.insertblank1.title"), 0);
  SZvCtlElem* count = nullptr;
  ZvCtlStock_PromptCount(d, 0, nullptr, GetSystemMessage("dlg.insertblank1.1"), nullptr, InsertKey::kCount, 1,
                         kInsertMaxPages, &count);
  // The address, not the value, is the message: InsertBlanksInitialise tests its user data for
  // null. The variable is static so that the pointer stays valid after this function returns, when
  // the trigger fires.
  static int classicMark = 1;
  ZvCtlSetActionCallback(count, zvCtlTrigAfterLoad, InsertBlanksInitialise, &classicMark);
  SZvCtlElem* where = ZvCtlAddNewElement(d, zvCtlGroupBox, 0, -1, GetSystemMessage("dlg.insertblank1.3"), nullptr);
  ZvCtlBuildMessageAtomRadio(d, where, InsertKey::kWhere, kInsertWhereNames[kInsertBeforeCur], "dlg.insertblank1.4",
                             zvCtlFlag_Initially | zvCtlFlag_SameRow, kBeforeCurId);
  ZvCtlBuildMessageAtomRadio(d, where, InsertKey::kWhere, kInsertWhereNames[kInsertAfterCur], "dlg.insertblank1.5", 0,
                             kAfterCurId);
  ZvCtlBuildMessageAtomRadio(d, where, InsertKey::kWhere, kInsertWhereNames[kInsertAtStart], "dlg.insertblank1.6",
                             zvCtlFlag_SameRow, kAtStartId);
  ZvCtlBuildMessageAtomRadio(d, where, InsertKey::kWhere, kInsertWhereNames[kInsertAtEnd], "dlg.insertblank1.7", 0,
                             kAtEndId);
  ZvCtlBuildMessageAtomRadio(d, where, InsertKey::kWhere, kInsertWhereNames[kInsertNewDoc], "dlg.insertblank1.8",
                             gVFClassic ? 0 : zvCtlFlag_SameRow, kNewDocId);
  // With gVFClassic set, a blank text takes the place of the page number choice. Otherwise the
  // page is a plain number from 1 to 999999, without the text form that the newer dialogs accept.
  if (gVFClassic) {
    ZvCtlBuildText(d, where, " ");
  } else {
    ZvCtlBuildMessageAtomRadio(d, where, InsertKey::kWhere, kInsertWhereNames[kInsertAfterNum], "dlg.insertblank1.20",
                               zvCtlFlag_SameRow, kAfterNumId);
    ZvCtlSetExportKeyEditInt(InsertKey::kPageNum, 1, 999999,
                             ZvCtlAddNewElement(d, zvCtlEditText, 0, -1, "999999", where));
  }
  SZvCtlElem* size = ZvCtlAddNewElement(d, zvCtlGroupBox, 0, -1, GetSystemMessage("dlg.insertblank1.9"), nullptr);
  ZvCtlForceElementSize(
      360, 0,
      ZvCtlBuildMessageAtomRadio(d, size, InsertKey::kWhatSize, kInsertWhatSizeNames[kInsertSameAsCur],
                                 "dlg.insertblank1.10", zvCtlFlag_Initially, kSameAsCurId));
  SZvCtlElem* custom = ZvCtlBuildMessageAtomRadio(d, size, InsertKey::kWhatSize, kInsertWhatSizeNames[kInsertCustom],
                                                  "dlg.insertblank1.11", zvCtlFlag_SameRow, kCustomId);
  SZvCtlElem* picker = ZvCtlElemFromPageSizeCollection(d, 0, size, kPickerBlank | kPickerOrientation, kPickerId,
                                                       InsertKey::kPage, nullptr, nullptr);
  ZvCtlSetActionEnabledIfCheckedElem(custom, picker);
  SZvCtlElem* ok = ZvCtlAddNewElement(d, zvCtlPushButton, zvCtlFlag_BottomAnchor | zvCtlFlag_VerifyStoreClose, kOkId,
                                      GetSystemMessage("common.button.ok"), nullptr);
  ZvCtlSetActionCallback(ok, zvCtlTrigClick, InsertBlanksV4Ok, nullptr);
  ZvCtlStock_CancelButton(d);
  ZvCtlDialogSuggestSize(d, 450, 300);
  CmdDialogCheckParams(d, ASAtomFromString("InsertBlanks"), true);
  return d;
}

// The variant for insertions at regular intervals. It offers just two starting places, at the
// start and after a page number, which are the two that IntervalWhere lets through; a place added
// here must be allowed there too. The condition group and the copies are left out, as they do not
// apply to intervals.
SZvCtlDialog* BuildIntervalDialog() {
  SZvCtlDialog* d = ZvCtlNewDialog(GetSystemMessage("dlg.insertblank1.alttitle"), 0);
  SZvCtlElem *blankPage = nullptr, *filePage = nullptr;
  const int tabs = InsertBlanksDialogV4WhatElement(d, &blankPage, &filePage);
  SZvCtlElem* group =
      ZvCtlAddNewElement(d, zvCtlGroupBox, 0, -1, GetSystemMessage("dlg.insertblank1.intervals.switch"), nullptr);
  ZvCtlBuildMessageText(d, group, "dlg.insertblank1.intervals.start");
  ZvCtlBuildMessageAtomRadio(d, group, InsertKey::kWhere, kInsertWhereNames[kInsertAtStart], "dlg.insertblank1.6", 0,
                             kAtStartId);
  SZvCtlElem* afterNum =
      ZvCtlBuildMessageAtomRadio(d, group, InsertKey::kWhere, kInsertWhereNames[kInsertAfterNum], "dlg.insertblank1.20",
                                 zvCtlFlag_Initially | zvCtlFlag_SameRow, kAfterNumId);
  ZvCtlSetActionCheckRadioIfTyped(ZvCtlStock_PageRangeIntOrStringInput(d, 0, group, -1, InsertKey::kPageNum), afterNum);
  ZvCtlStock_PromptCount(d, 0, group, GetSystemMessage("dlg.insertblank1.intervals.skip.1"),
                         GetSystemMessage("dlg.insertblank1.intervals.skip.2"), InsertKey::kRepeatInterval, 1, 9999999,
                         nullptr);
  // Two panes in one place: nothing, or how the file goes in each time (the
  // File tab and the advanced switch show it, the Blanks tab hides it).
  ZvCtlAddNewElement(d, zvCtlAlternativePage, zvCtlFlag_Initially, kIntervalPlainPaneId, "", group);
  SZvCtlElem* howPane = ZvCtlAddNewElement(d, zvCtlAlternativePage, 0, kIntervalHowPaneId, "", group);
  // The file tab shows this pane and the blanks tab hides it, because the choices inside concern
  // how a file is divided among the insertions. InsertConditionChanged shows the same pane when
  // the advanced box is on.
  ZvCtlStockTabSetActionElem(d, tabs, Atom(kInsertActionNames[kInsertFile]), zvCtlActShow, howPane);
  ZvCtlStockTabSetActionElem(d, tabs, Atom(kInsertActionNames[kInsertBlanks]), zvCtlActHide, howPane);
  SZvCtlElem* how =
      ZvCtlAddNewElement(d, zvCtlGroupBox, 0, -1, GetSystemMessage("dlg.insertblank1.repeat.how"), howPane);
  // Radio buttons are grouped by the atom of their key, so the choice of whole file or part and
  // the choice of what happens when the file runs out remain two separate groups, although they
  // sit in the same box.
  auto boolRadio = [&](SZvCtlElem* parent, const char* key, bool value, const char* label, std::uint32_t flags,
                       short id) {
    SZvCtlElem* radio = ZvCtlAddNewElement(d, zvCtlRadioButton, flags, id, GetSystemMessage(label), parent);
    ZvCtlRadioButtonSetGroup2(ASAtomFromString(key), d, radio);
    return ZvCtlSetExportKeyBoolean(key, value, radio);
  };
  // Wide enough for the range phrase that replaces its text.
  ZvCtlForceElementSize(420, 0,
                        boolRadio(how, InsertKey::kInsertEntireFile, true, "dlg.insertblank1.repeat.1",
                                  zvCtlFlag_Initially, kWholeFileId));
  SZvCtlElem* part =
      boolRadio(how, InsertKey::kInsertEntireFile, false, "dlg.insertblank1.repeat.2", zvCtlFlag_SameRow, -1);
  SZvCtlElem* perInsertion = ZvCtlAddNewElement(d, zvCtlEditText, zvCtlFlag_SameRow, -1, "99999", how);
  ZvCtlSetExportKeyEditInt(InsertKey::kPagesPerFileInsertion, 1, 9999999, perInsertion);
  // Entering a number of pages per insertion selects the "part of the file" button, which in turn
  // enables the choices for when the file runs out.
  ZvCtlSetActionCheckRadioIfTyped(perInsertion, part);
  ZvCtlBuildMessageText(d, how, "dlg.insertblank1.repeat.3");
  // What happens when the file runs out matters only when part of it goes in each time.
  SZvCtlElem* runsOut = ZvCtlAddNewElement(d, zvCtlLayoutGroup, 0, -1, "", how);
  ZvCtlForceElementSize(420, 0,
                        boolRadio(runsOut, InsertKey::kRepeatFile, true, "dlg.insertblank1.repeat.5",
                                  zvCtlFlag_Initially, kRestartFileId));
  ZvCtlForceElementSize(420, 0,
                        boolRadio(runsOut, InsertKey::kRepeatFile, false, "dlg.insertblank1.repeat.7", 0, kStopFileId));
  ZvCtlSetActionEnabledIfCheckedElem(part, runsOut);
  SizeGroup(d, blankPage);
  Buttons(d);
  ZvCtlDialogSuggestSize(d, 450, 300);
  CmdDialogCheckParams(d, ASAtomFromString("InsertBlanks"), true);
  return d;
}

}  // namespace

// The caller receives a new cab; NewCmdMgrForInsertBlanks hands it to the command manager. The
// size is "same as page" but no page is named here: CmdMgrInsertBlanksUI fills in page 1 before
// the dialog opens.
SZvCab* NewInsertBlanksDefaultParams() {
  SZvCab* params = ZvCabNewInner();
  SInsertPagesParams{.count = 1,
                     .where = kInsertBeforeCur,
                     .whatSize = Atom(kInsertWhatSizeNames[kInsertSameAsPage]),
                     .repeatInterval = 1,
                     .sourceType = Atom("None")}
      .ToCab(params);
  return params;
}

// Ties the functions below to the command. For a run, the manager calls the initialise step, then
// the start step, and undo works from what start recorded. The dialog, the description and the
// parameter check all read the same parameter record.
SZvCab* NewCmdMgrForInsertBlanks() {
  SZvCab* manager = NewCmdMgr("impmenu1.cmd.insertblanksalt", "InsertBlanks");
  ZvCabPutCab(manager, "DefaultParams", NewInsertBlanksDefaultParams());
  CmdPutCallback(manager, "Control:Initialise", InsertBlanksCallBackInitialise);
  CmdPutCallback(manager, "Control:Start", InsertBlanksCallBackStart);
  CmdPutCallback(manager, "Control:Undo", InsertBlanksCallBackUndo);
  CmdMgrSetUI(manager, CmdMgrInsertBlanksUI);
  CmdMgrSetDescriber(manager, CmdMgrInsertBlanksDescriber);
  CmdMgrSetParamsCheck(manager, InsertBlanksCheckParams);
  CmdPutPropertyProc(manager, "Control:Props:IgnoreInList", InsertBlanksPropertyIgnoreCommand);
  // The dialog may open without a document because making a new document does not need one.
  // InsertBlanksInitialise then limits the choices to suit.
  ZvCabPutBool(manager, "Control:Props:UIDoesntNeedAVDoc", true);
  CmdPutPropertyProc(manager, "Control:Props:CanUndo", InsertBlanksCanUndoCallback);
  CmdPutPropertyProc(manager, "Control:Props:CanHandleAToA", InsertBlanksPropertyCanHandleAToA);
  ZvCabPutBool(manager, "Control:Props:CloseThumbs", true);
  // Shares its test with CanHandleAToA on purpose or not, both properties have the same answer:
  // true unless the pages go into a new document. A change to that function changes both.
  CmdPutPropertyProc(manager, "Control:Props:ManualImpositionFamily", InsertBlanksPropertyCanHandleAToA);
  return manager;
}

// Checks stored parameters without showing a dialog and adds each problem to refusals, so one call
// can report several. The ranges in the table apply to both actions; the page count and the size
// are checked for blank pages alone, since a file brings its own pages.
void InsertBlanksCheckParams(SZvCab* params, PDDoc doc, CmdParamRefusals* refusals) {
  static constexpr SCmdParamRange kRanges[] = {
      {InsertKey::kCopies, ECmdParamKind::kWhole, 1, 999999},
      {InsertKey::kRepeatInterval, ECmdParamKind::kWhole, 1, 9999999},
      {InsertKey::kPagesPerFileInsertion, ECmdParamKind::kWhole, 1, 9999999},
      {InsertKey::kConditionNumber, ECmdParamKind::kWhole, 1, 999999},
  };
  CmdCheckParamRanges(params, kRanges, refusals);
  const SInsertPagesParams p = SInsertPagesParams::FromCab(params);
  if (!p.FileAction()) {
    CmdCheckParamRange(params, InsertKey::kCount, ECmdParamKind::kWhole, 1, kInsertMaxPages, refusals);
    // The size the blank pages take: a page of the document, or a size that exists.
    const ASInt32 size = p.WhatSize({kInsertCustom, kInsertCustom});
    if (size == kInsertSameAsPage) CmdCheckPageElem(params, InsertKey::kSizeAsPage, doc, refusals);
    if (size == kInsertCustom && !ExportedPageSizeExists(params, InsertKey::kPage))
      CmdRefuseParam(params, InsertKey::kPage, GetSystemMessage("common.err.nopagesize"), refusals);
  }
  // The page the insertion follows (at intervals the number counts pages, not one page).
  if (!p.Repeat() && InsertWhereFromCab(params) == kInsertAfterNum)
    CmdCheckPageElem(params, InsertKey::kPageNum, doc, refusals);
}

ASBool InsertBlanksPropertyIgnoreCommand(SZvCab*, SZvCab* params) { return NewDocument(params); }
ASBool InsertBlanksPropertyCanHandleAToA(SZvCab*, SZvCab* params) { return !NewDocument(params); }

// A missing result reads as -1 and cannot be undone. A count of 0 can: the step ran and inserted
// nothing. This is a first test; InsertBlanksCallBackUndo still refuses new documents and
// intervals, which are not looked at here.
ASBool InsertBlanksCanUndoCallback(SZvCab* process, SZvCab*) {
  const SInsertPagesResult result = SInsertPagesResult::FromCab(process);
  return result.firstPage.value_or(-1) >= 0 && result.pagesProcessed.value_or(-1) >= 0;
}

EProcManOutcome InsertBlanksCallBackInitialise(SZvCab* process, SZvCab*) {
  SZvCab* params = ZvCabGetCab(process, "Params");
  // The source type is the process's, read as text or as an atom.
  const char* source = ZvCabGetStringR(process, InsertKey::kSourceType);
  bool refused = false;
  // A new document, or a process without a source document, has no pages to count intervals in, so
  // Repeat is refused there. A missing source type counts as "Default", which is not refused.
  if (NewDocument(params) || std::strcmp(source ? source : "Default", "None") == 0) {
    if (Repeat(params)) {
      ErrMessageUTF8(GetSystemMessage("insert.err.new.repeat"));
      refused = true;
    }
    ZvCabPutAtom(process, InsertKey::kSourceType, Atom("None"));
  }
  // This must follow the test above. For an interval insertion into a new document it replaces the
  // place with "after page number", and the combination could then no longer be recognised. It is
  // needed here because stored parameters can be run without passing through the dialog.
  IntervalWhere(params);
  return ProcManOutcome(!refused);
}

// Inserts the pages and records where they went. The result is written to the process, not to the
// parameters, so the parameters can be run again, while InsertBlanksCanUndoCallback and
// InsertBlanksCallBackUndo find what this run did.
EProcManOutcome InsertBlanksCallBackStart(SZvCab* process, SZvCab*) {
  SZvCab* params = ZvCabGetCab(process, "Params");
  PDDoc document = ProcManGetSourcePDDoc(process);
  const bool interactive = ZvCabGetBool(params, "Interactive", false);
  // The view stays null without a user or an active document, and is passed on like that; the
  // document itself comes from the process in either case.
  AVPageView view = nullptr;
  if (interactive) {
    if (AVDoc front = AVAppGetActiveDoc()) view = AVDocGetPageView(front);
  }
  ASInt32 first = -1, count = 0;
  bool done;
  if (SInsertPagesParams::FromCab(params).FileAction())
    done = InsertFilePagesFromCab(view, document, params, interactive, &count, &first);
  else done = InsertBlankPagesFromCab(view, document, params, interactive, &count, &first);
  if (!done) return kProcManStopped;
  if (count <= 0) {
    // Nothing went in because the command's own condition was not met (a
    // count of 0, an unmet condition): that is what was asked, and it is
    // recorded with the place and no pages, so that an undo deletes nothing.
    count = 0;
    // A place of -1 would make the step look as if it had no result. With count 0 and place -1,
    // the record becomes place 0 and count 0: InsertBlanksCanUndoCallback accepts it, and the undo
    // skips the deletion.
    if (first < 0) first = 0;
  }
  SInsertPagesResult{.firstPage = first, .pagesProcessed = count}.ToCab(process);
  return kProcManDone;
}

// Deletes the run of pages recorded by the start step. The checks come first and each refusal
// leaves the document untouched. "ProcMan:Undone" is set at the end, so the process is marked just
// when the undo has gone through.
EProcManOutcome InsertBlanksCallBackUndo(SZvCab* process, SZvCab*) {
  SZvCab* params = ZvCabGetCab(process, "Params");
  const SInsertPagesResult result = SInsertPagesResult::FromCab(process);
  const ASInt32 first = result.firstPage.value_or(-1), count = result.pagesProcessed.value_or(-1);
  if (NewDocument(params)) {
    ErrMessageUTF8(GetSystemMessage("insert.err.undo.new"));
    return kProcManStopped;
  }
  if (first < 0 || count < 0) {
    ErrMessageUTF8(GetSystemMessage("insert.err.undo.bad"));
    return kProcManStopped;
  }
  // The result holds one first page and one count, which describes a single run of pages.
  // Insertions at intervals are scattered, and deleting such a run would take original pages with
  // them.
  if (Repeat(params)) {
    ErrMessageUTF8(GetSystemMessage("insert.err.undo.intervals"));
    return kProcManStopped;
  }
  PDDoc document = ProcManGetSourcePDDoc(process);
  if (document == nullptr) return kProcManStopped;
  if (count > 0) {
    // The document may have lost pages since the insertion. With first 3 and count 2, a document
    // of 5 pages passes and pages 3 to 4, counted from 0, are deleted; with 4 pages the range
    // would run past the end and is refused.
    if (first + count > PDDocGetNumPages(document)) {
      ErrMessageUTF8(GetSystemMessage("insert.err.undo.bad"));
      return kProcManStopped;
    }
    void* data = nullptr;
    ASProgressMonitor monitor = GetNullProgressMonitor(&data);
    PDDocDeletePagesWithBadStructRecovery(document, first, first + count - 1, monitor, data);
  }
  ZvCabPutBool(process, "ProcMan:Undone", true);
  return kProcManDone;
}

// True for what the classic dialog cannot show: inserting a file, or taking the size from a
// numbered page. CmdMgrInsertBlanksUI uses it before the dialog to choose the variant and after it
// to decide whether the step needs a newer version.
bool InsertBlanksParamsForceV3UI(SZvCab* params) {
  // An absent size counts as the same as a page.
  const SInsertPagesParams p = SInsertPagesParams::FromCab(params);
  // The fallbacks separate two cases: a missing size counts as "same as page", while an unknown
  // one does not and leaves the answer to the action.
  return p.FileAction() || p.WhatSize({kInsertSameAsPage, kParamUnknownChoice}) == kInsertSameAsPage;
}

// Tells whether the record holds anything the plain dialog would hide. The dialog uses it to tick
// the advanced box on opening and to ask before a reset, so a new advanced setting has to be added
// here.
bool AnyInsertAdvancedParams(SZvCab* params) {
  const SInsertPagesParams p = SInsertPagesParams::FromCab(params);
  if (!p.Repeat()) return p.Condition() != 0;
  // Intervals are plain when they start after as many pages as lie between them and the file
  // starts again when it runs out. Every 5 pages after page 5 is plain; every 5 pages after page
  // 1, or from the start, is advanced. A missing page number counts as 1.
  const bool plain = InsertWhereFromCab(params) == kInsertAfterNum && p.RepeatInterval() == p.pageNum.value_or(1) &&
                     p.repeatFile.value_or(true);
  return !plain;
}

// The check behind OK, with a message for the first problem found. For a file it asks just that a
// path is given, not that the file can be opened. For blanks it wants an existing size when the
// size is custom, with the same fallbacks as InsertBlanksCheckParams.
bool InsertBlanksValuesOk(SZvCab* values) {
  const SInsertPagesParams p = SInsertPagesParams::FromCab(values);
  if (p.FileAction()) {
    const char* path = p.PathText();
    if (path == nullptr || *path == '\0') {
      ErrMessageUTF8(GetSystemMessage("common.err.nofile"));
      return false;
    }
    return true;
  }
  if (p.WhatSize({kInsertCustom, kInsertCustom}) == kInsertCustom &&
      !ExportedPageSizeExists(values, InsertKey::kPage)) {
    ErrMessageUTF8(GetSystemMessage("common.err.nopagesize"));
    return false;
  }
  return true;
}

// Prepares the parameters, shows the fitting dialog and stores the outcome in the same record. The
// result is true on OK and false when the dialog is left in another way. Without a stored setting
// the run counts as interactive, unlike in InsertBlanksCallBackStart, where the default is false.
ASBool CmdMgrInsertBlanksUI(SZvCab*, SZvCab* params) {
  const bool interactive = ZvCabGetBool(params, "Interactive", true);
  // A stored step may name its file only by its device-independent path:
  // the dialog shows, and OK checks, the path it stands for.
  const SInsertPagesParams stored = SInsertPagesParams::FromCab(params);
  if (const char* path = stored.PathText(); path == nullptr || *path == '\0') {
    std::string converted;
    if (GetUtf8PathNameFromDIPathPathPair(params, InsertKey::kDIPath, nullptr, &converted))
      UpdateParamRecord<SInsertPagesParams>(params, [&](SInsertPagesParams& p) {
        p.path = converted;
        // The path can also be held as an atom. It is cleared so that the converted path is the
        // one form left in the record.
        p.pathAtom.reset();
      });
  }
  // Each pass builds a new dialog from the stored parameters. The loop goes round when the user
  // clicks the repeat box or accepts intervals without an open document; OK and leaving the dialog
  // end it.
  for (;;) {
    const bool repeat = Repeat(params);
    IntervalWhere(params);
    // Worked out after IntervalWhere, because for intervals the answer depends on the place. The
    // stored advanced flag is replaced, so hidden settings from an older record appear with the
    // box ticked.
    const bool advanced = AnyInsertAdvancedParams(params);
    UpdateParamRecord<SInsertPagesParams>(params, [&](SInsertPagesParams& p) {
      // A size page that is not text and not a number of 0 or more becomes page 1.
      if (!p.sizeAsPageText && p.sizeAsPage.value_or(-1) < 0) p.sizeAsPage = 1;
      p.advanced = advanced;
    });
    // The classic interface keeps its own dialog for what it can show.
    const bool classic = gVFClassic2 && !repeat && !InsertBlanksParamsForceV3UI(params);
    ZvCtlDialogPtr dialog(classic ? BuildClassicDialog() : repeat ? BuildIntervalDialog() : BuildNormalDialog());
    const int result = DialogRunModal(dialog.get(), params, interactive);
    // The check comes after the dialog because the user can choose intervals with no document
    // open. The message is followed by the same dialog again, with the entries kept.
    if (interactive && repeat && result == kOkId && AVAppGetActiveDoc() == nullptr) {
      ErrMessageUTF8(GetSystemMessage("insert.err.nodoc.repeat"));
      continue;
    }
    // InsertRepeatSwitched has already stored the changed box, so the next pass reads the new
    // Repeat value and opens the other variant. This must come before the test for OK, or
    // switching would count as leaving.
    if (result == kRepeatBlankId || result == kRepeatFileId) continue;
    if (result != kOkId) return false;
    if (InsertBlanksParamsForceV3UI(params)) {
      // The presence of a path entry decides between the two version marks: a record with one asks
      // for the later version, and a size taken from a page on its own asks for the earlier.
      const bool withPath = ZvCabKnown(params, InsertKey::kPath);
      UpdateParamRecord<SInsertPagesParams>(params, [&](SInsertPagesParams& p) {
        p.requiredVersion = withPath ? "vf4alphabase[VF 4.0/VBF 4.0 alpha]" : "vf3alphabase[VF 3.0/VBF 3.0 alpha]";
      });
    }
    SetRequiresFromExportedPageSize(params, InsertKey::kPage);
    return true;
  }
}

// Puts the parameters into readable lines: the place, then the file with its range or the blank
// pages with their size, then the condition or the intervals. The fallbacks must match how the
// command reads the same fields, or the text would describe something else than what runs.
SZvCab* CmdMgrInsertBlanksDescriber(SZvCab*, SZvCab* params) {
  const SInsertPagesParams p = SInsertPagesParams::FromCab(params);
  SZvCab* lines = ZvCabNewInner();
  static const char* const kWhereKeys[] = {"uivf.iblk.desc.1", "uivf.iblk.desc.2", "uivf.iblk.desc.3",
                                           "uivf.iblk.desc.4", "uivf.iblk.desc.5"};
  const EInsertWhere where = InsertWhereFromCab(params);
  // "After page number" is taken out first because it needs its page in the text, and because
  // kWhereKeys, which is indexed by the place, has no entry for it.
  if (where == kInsertAfterNum) Line(lines, IntOrText(params, InsertKey::kPageNum, "uivf.iblk.desc.6"));
  else Line(lines, GetSystemMessage(kWhereKeys[where]));
  const bool file = p.FileAction();
  const bool repeat = p.Repeat();
  if (file) {
    const char* path = p.PathText();
    // A stored step may name its file by the device-independent path alone. That path is shown as
    // it is, without converting it as the dialog does; with neither path the line says that the
    // file is unknown.
    if (path == nullptr || *path == '\0') path = p.DIPathText();
    Line(lines,
         FormatSystemMessage("common.desc.file", {path && *path ? path : GetSystemMessage("common.unknownorbad")}));
    const char* range = p.RangeText();
    DescribeRangeWithCustomData(lines, params, "", ASAtomFromString("Both"), ASAtomFromString(range ? range : "AllDoc"),
                                InsertKey::kFromPage, InsertKey::kToPage, InsertKey::kNeverStored,
                                InsertKey::kNeverStored);
    // Copies and collating are mentioned for a single insertion only; the interval dialog does not
    // offer them.
    if (!repeat) {
      Line(lines, FormatSystemMessage("common.desc.numcopies", {static_cast<int>(p.copies.value_or(1))}));
      Line(lines, FormatSystemMessage("common.desc.collate", {YesNoDescription(p.collate.value_or(true))}));
    }
  } else {
    // A stored step without a count is described as the eight pages it
    // stood for when it was written.
    Line(lines, FormatSystemMessage("common.desc.numpages", {static_cast<int>(p.count.value_or(8))}));
    std::string size = GetSystemMessage("common.desc.pagesize");
    switch (p.WhatSize({kInsertCustom, kInsertCustom})) {
      case kInsertSameAsCur: size += GetSystemMessage("common.desc.sameascurrent"); break;
      case kInsertSameAsPage: size += IntOrText(params, InsertKey::kSizeAsPage, "common.desc.sameaspage"); break;
      default: {
        std::vector<char> text(kLineBytes + 1);
        // When the stored size cannot be put into words, the line says so instead of ending after
        // its heading.
        if (ExportedPageSizeFormat(params, InsertKey::kPage, true, text.data(), text.size())) size += text.data();
        else size += GetSystemMessage("common.unknownorbad");
        break;
      }
    }
    Line(lines, size);
  }
  const int condition = p.Condition();
  // A condition left over in a record that now repeats is not described, in line with the interval
  // dialog, which has no condition group.
  if (!repeat && condition != 0) {
    const int relation = p.Relation();
    std::string line = std::string(GetSystemMessage("insert.desc.condition.1")) +
                       GetSystemMessage(kConditionKeys[condition]) + GetSystemMessage("insert.condition.3") +
                       GetSystemMessage(kRelationKeys[relation]);
    // Odd and even end the sentence by themselves. For "multiple of" (4) with the number 3, the 3
    // is added directly after the phrase, so any space between them has to come from the message
    // text.
    if (relation >= 2) line += std::to_string(p.conditionNumber.value_or(0));
    Line(lines, line);
  }
  if (repeat) {
    Line(lines, FormatSystemMessage("insert.desc.range.50", {static_cast<int>(p.RepeatInterval())}));
    if (file) {
      const int perInsertion = static_cast<int>(p.pagesPerFileInsertion.value_or(1));
      // A missing value means that the whole file goes in each time. Otherwise the line gives the
      // pages per insertion, 1 if none is stored, and the message depends on whether the file
      // starts again when it runs out.
      if (p.insertEntireFile.value_or(true)) Line(lines, GetSystemMessage("insert.desc.range.51"));
      else
        Line(lines, FormatSystemMessage(p.repeatFile.value_or(true) ? "insert.desc.range.52" : "insert.desc.range.53",
                                        {perInsertion}));
    }
  }
  return lines;
}
