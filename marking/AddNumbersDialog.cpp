// The add page numbers and text dialog (see AddNumbersDialog.h).
#include "marking/AddNumbersDialog.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "commands/CmdListReplay.h"
#include "commands/CmdParamsCheck.h"
#include "commands/CmdTypes.h"
#include "commands/ExecuteCommand.h"
#include "commands/PalettePlace.h"
#include "core/cabinet/ZvCab.h"
#include "core/cabinet/ZvCabItemList.h"
#include "core/fonts/PlatFont.h"
#include "core/messages/MessageOutput.h"
#include "core/messages/MessageTable.h"
#include "core/mfutil/PageUnits.h"
#include "core/platform/ZvSystemInfo.h"
#include "dialogs/DialogTrace.h"
#include "dialogs/DocHelpers.h"
#include "dialogs/StringMru.h"
#include "dialogs/ZvCtlActions.h"
#include "dialogs/ZvCtlBuild.h"
#include "dialogs/ZvCtlDescription.h"
#include "dialogs/ZvCtlExport.h"
#include "dialogs/ZvCtlFilter.h"
#include "dialogs/ZvCtlPageScope.h"
#include "dialogs/ZvCtlPlatform.h"
#include "dialogs/ZvCtlStockInputs.h"
#include "dialogs/ZvCtlStockRadios.h"
#include "dialogs/ZvCtlStockTabs.h"
#include "engine/Alignment.h"
#include "imposition/DialogValues.h"
#include "marking/AddNumbersCommand.h"
#include "marking/AddNumbersParams.h"
#include "marking/FontSamples.h"
#include "marking/StickOnText.h"
#include "marking/TextLocationPreview.h"
#include "pdf/colour/ImpCol.h"
#include "pdf/colour/ImpColDialog.h"
#include "pdf/fonts/FontChooser.h"
#include "pdf/fonts/FontLists.h"
#include "sequences/FieldCodeElem.h"
#include "shell/DescriberPhrases.h"
#include "shell/GeneralPrefs.h"
#include "shell/ControlPanel.h"
#include "shell/ImpCommands.h"

// The keys of the open or closed states of the disclosure groups. AddNumbersPrepareDialogData
// merges their remembered values into the parameters before a dialog opens, and they are merged
// out again when it ends or is closed with its values stored. The nullptr ends the list, so a new
// group's key goes before it.
const char* const AddNumbersV4UIParamKeys[] = {kAddNumbersPositionOpenKey, kAddNumbersFontOpenKey,
                                               kAddNumbersScopeOpenKey, kAddNumbersRotationOpenKey, nullptr};

namespace {

// Serves both as the entry's key and as its type name in the dialog's private cabinet.
// NewAddNumbersV4Info and each lookup of the record must use the same string, or the callbacks
// find no record.
constexpr char kRecordType[] = "PAddNumbersV4Info";
// The order is shared with the labels and the switch in SimpleTabs, which go through the modes by
// index: entry 0 is the page with the template alone, entry 3 the field page. The longest name,
// "NumbersAndText", takes 15 bytes with its end mark, so it just fits the 16 given to each.
constexpr char kModes[][16] = {"Numbers", "Text", "NumbersAndText", "Field"};
// kApplyId is the id of OK in the modal V4 dialog and of Apply in the palette. kAdvancedId lets
// AdvancedUnchecked find the box again to tick it after a refusal.
constexpr short kApplyId = 1, kAdvancedId = 4;
constexpr int kNumberIcon = 124;

// One row of the field table: the message key of the menu caption and the placeholder that goes
// into the text when the field is chosen.
struct SField {
  const char* caption;
  const char* placeholder;
  bool classic;  // also in the V3 and V2 lists
};
// The single source for both field menus and for recognising a text that is just one field. A row
// added here appears in the V4 list and also makes a number-less text equal to its placeholder
// open on the Field tab; with classic true it is in the older lists too.
constexpr SField kFields[] = {
    {"dlg.addnumbers.field.date.mmddyy", "[Date:%m/%d/%y]", true},
    {"dlg.addnumbers.field.date.ddmmyy", "[Date:%d/%m/%y]", true},
    {"dlg.addnumbers.field.date.yyyymmdd", "[Date:%Y/%m/%d]", true},
    {"dlg.addnumbers.field.time.mmddyy", "[Date:%m/%d/%y %H:%M:%S]", true},
    {"dlg.addnumbers.field.time.ddmmyy", "[Date:%d/%m/%y %H:%M:%S]", true},
    {"dlg.addnumbers.field.time.yyyymmdd", "[Date:%Y/%m/%d %H:%M:%S]", true},
    {"dlg.addnumbers.field.pagecount", "[Doc:NumPages]", true},
    {"dlg.addnumbers.field.filename.long", "[Doc:FullName]", true},
    {"dlg.addnumbers.field.filename.short.1", "[Doc:FileName]", true},
    {"dlg.addnumbers.field.filename.short.noprefix", "[Doc:FileNameNoPrefix]", false},
    {"dlg.addnumbers.field.directory", "[Doc:ParentDir]", true},
    {"dlg.addnumbers.field.doctitle", "[Info:Title|]", true},
    {"dlg.addnumbers.field.userfield1", "[User:1]", false},
    {"dlg.addnumbers.field.userfield2", "[User:2]", false},
    {"dlg.addnumbers.field.userfield3", "[User:3]", false},
    {"dlg.addnumbers.field.computername", "[Sys:ComputerName]", true},
};

// The open interactive V4 dialog and its font list (read by the preview).
SMacDialogInfo* gCurrentDialog = nullptr;
// Set together with gCurrentDialog in AfterLoad and cleared with it in Closing. It is the fallback
// when the dialog's own record names no font list.
SZvCtlElem* gCurrentFontList = nullptr;

// Gets the record through the window's control data and the dialog's private cabinet. The result
// is null when the window has no data, and also for the V2 design, which registers no record, so
// callers test it before use.
SAddNumbersV4Info* RecordOf(SMacDialogInfo* window) {
  SZvCtlData* data = ZvCtlDataForDialog(window);
  if (data == nullptr) return nullptr;
  return static_cast<SAddNumbersV4Info*>(ZvCabGetPointerNamedType(data->dialog->privateCab, kRecordType, kRecordType));
}

// An absent mode counts as the null atom and matches no name. AddNumbersV4ForceCabEntriesFromMode
// relies on this: a cabinet without a mode ends in its last branch, the one for plain numbers.
bool ModeIs(const SAddNumbersParams& params, const char* mode) {
  return params.mode.value_or(ASAtomNull) == ASAtomFromString(mode);
}

// Either of the two preferences selects the V2 dialog. This test comes before the V3 one in
// AddNumbersPrepareDialogData, so V2 wins when both are set.
bool ClassicV2Design() { return gVFClassic2 != 0 || gVFClassic != 0; }

// The simple layouts' tabs decide Before, After and NoNum; the V2 design has
// no tabs, and its fields are taken as the user left them.
bool DesignHasModeTabs() { return !ClassicV2Design(); }

// A label and an edit on one row.
SZvCtlElem* LabelledEdit(SZvCtlDialog* d, SZvCtlElem* parent, const char* label, short id, const char* sample) {
  // The label is added first and flagged to share its row, so the edit that follows lands beside
  // it. The sample text is handed over as the edit's text when the element is made; callers pass a
  // string as wide as the entries they expect.
  ZvCtlBuildMessageText(d, parent, label, zvCtlFlag_SameRow);
  return ZvCtlAddNewElement(d, zvCtlEditText, 0, id, sample, parent);
}

// A row of elements, so that rows can line up their labels.
SZvCtlElem* Row(SZvCtlDialog* d, SZvCtlElem* parent) {
  return ZvCtlAddNewElement(d, zvCtlLayoutGroup, 0, -1, "", parent);
}

// ---- Number-template edits

// The "FirstNum" edit: shows "1" when the key is absent and refuses anything
// but a number template (the verify call answers 1 for a refusal).
int TemplateExport(SMacDialogInfo* window, int controlId, int callType, SZvCab* cab, const char* key, void*) {
  // One procedure answers all four kinds of call, told apart by callType: load fills the edit,
  // verify judges the text, refusal supplies the message and store writes the text back. Other
  // call types fall through to 0.
  if (callType == zvCtlExportLoad) {
    const char* value = ZvCabGetString(cab, key);
    MacCocoaDialogSetItemText(window, controlId, value != nullptr ? value : "1");
    return 0;
  }
  // Room for 100 characters and the end mark. It starts empty, so an edit that yields nothing is
  // judged and stored as an empty string.
  char text[101] = "";
  if (callType == zvCtlExportVerify) {
    MacCocoaDialogGetItemText(window, controlId, text, sizeof text);
    return PageNumberTemplateIsValid(text) ? 0 : 1;
  }
  if (callType == zvCtlExportRefusal) {
    // The explanation goes into the cabinet and key that came with the call, not into the FirstNum
    // parameter by name.
    ZvCabPutStringCopy(cab, key, GetSystemMessage("common.field.refused.template"));
    return 0;
  }
  if (callType == zvCtlExportStore) {
    MacCocoaDialogGetItemText(window, controlId, text, sizeof text);
    ZvCabPutStringCopy(cab, key, text);
  }
  return 0;
}

// A V4 dialog holds three of these edits, all on the same key: on the numbers tab, on the numbers
// and text tab and in the advanced layout. A change to the check or the default in TemplateExport
// therefore reaches all three.
SZvCtlElem* TemplateEdit(SZvCtlDialog* d, SZvCtlElem* parent, const char* label) {
  SZvCtlElem* edit = LabelledEdit(d, parent, label, -1, "999999999");
  ZvCtlSetExportKeyProc(kAddNumbersFirstNumKey, TemplateExport, nullptr, edit);
  return edit;
}

// The Before and After texts are edited through this on several tabs and in the advanced layout,
// with one key shared by the edits of the same text. An id of -1 is passed where no fixed id is
// wanted.
SZvCtlElem* StringEdit(SZvCtlDialog* d, SZvCtlElem* parent, const char* label, short id, const char* key) {
  SZvCtlElem* edit = LabelledEdit(d, parent, label, id, "MMMMMMMMMMMMMMMMMMMMMMMM");
  ZvCtlSetExportKeyEditString(key, 0, edit);
  return edit;
}

// The font size in points (a double).
void SizeRow(SZvCtlDialog* d, SZvCtlElem* parent) {
  // The prompt, the edit and the unit text share a row of their own. The limits passed for the
  // size are 1 and 999 points.
  SZvCtlElem* row = Row(d, parent);
  ZvCtlBuildMessageText(d, row, "dlg.addnumbers.12", zvCtlFlag_SameRow);
  ZvCtlSetExportKeyEditDouble(kAddNumbersSizeKey, 1, 999,
                              ZvCtlAddNewElement(d, zvCtlEditText, zvCtlFlag_SameRow, -1, "9999999", row));
  ZvCtlBuildMessageText(d, row, "dlg.addnumbers.13");
}

// The field menu: a pull-down of the sorted field list.
// The V4 design offers the fields through the recent-fields element (with
// a code of the user's own), unless the "ClassicV4" preference asks for the
// plain pull-down; the older designs always have the pull-down.
bool RecentFieldsMenu(bool classicList) { return !classicList && gVFClassic4 == 0; }

// The chosen field as the field menu reads it: a code string for the
// recent-fields element, an atom for the pull-down.
void FieldSelForMenu(SAddNumbersParams& values, bool classicList) {
  if (const char* field = ParamText(values.fieldSel))
    values.fieldSel = SAtomOrString{field, !RecentFieldsMenu(classicList)};
}

// Builds the list for the design, sorts it and then gives it to one of two kinds of element. Who
// frees the list depends on the kind, so both paths have to be kept in step with RecentFieldsMenu,
// which FieldSelForMenu asks as well.
SZvCtlElem* FieldMenu(SZvCtlDialog* d, SZvCtlElem* parent, bool classicList) {
  ZvCtlBuildMessageText(d, parent, "dlg.addnumbers.33", zvCtlFlag_SameRow);
  SZvCab* list = classicList ? AddNumbersFieldElemList() : AddNumbersV4FieldElemList();
  ZvCtlSortItemList(list);
  if (RecentFieldsMenu(classicList)) {
    // On this path the list stays owned here and is freed on return, after the element has been
    // made from it.
    ZvCabPtr sorted(list);
    return ZvCtlNewFieldListMruElem(d, parent, 0, kAddNumbersFieldSelKey, sorted.get(), nullptr, nullptr);
  }
  // Here the list passes to the pull-down, which the flag makes its owner, so it must not be freed
  // in this function as well.
  SZvCtlElem* menu = ZvCtlAddNewElement(d, zvCtlPullDown, zvCtlFlag_OwnsItemList, -1, "", parent);
  ZvCtlElemSetItemList(list, menu);
  ZvCtlSetExportKeyListAtom(kAddNumbersFieldSelKey, menu);
  return menu;
}

// ---- Callbacks

// Inserts the chosen field's placeholder at the end of the Before (user data
// 0) or After (1) edit.
int AddField(SMacDialogInfo* window, int, int, void* which) {
  // Both texts are read from the live dialog, so typing that has not been stored yet is kept. With
  // Before "Page " and the field "[Doc:NumPages]" chosen, the edit then holds "Page
  // [Doc:NumPages]".
  const SAddNumbersParams values = SAddNumbersParams::FromCab(DialogCurrentValues(window).get());
  // A code (the recent-fields element) or an atom (the pull-down).
  const char* field = ParamText(values.fieldSel);
  // Nothing chosen means nothing to insert, and the click has no effect.
  if (field == nullptr || *field == '\0') return zvCtlCbGoOn;
  SAddNumbersParams change;
  // Only the text of the button pressed is set in the change record. That record is then loaded
  // into the elements, which is what makes the new text appear in the edit.
  if (which == nullptr) change.before = values.before.value_or("") + field;
  else change.after = values.after.value_or("") + field;
  ZvCabPtr changeCab(ZvCabNewInner());
  change.ToCab(changeCab.get());
  ZvCtlLoadElementsFromSpecificCab(window, changeCab.get());
  return zvCtlCbGoOn;
}

// A group may be missing, as the rotation group is in a layout built without rotation; its summary
// is then skipped.
void SetFeedback(SMacDialogInfo* window, SZvCtlElem* feedback, const std::string& text) {
  if (feedback != nullptr) SetTriangleGroupFeedbackText(window, feedback, text.c_str());
}

// The group summaries and sign labels of one set of text elements.
void RefreshTextElements(SMacDialogInfo* window, SAddNumbersV4Info* record) {
  if (record != nullptr) {
    const SAddNumbersParams v = SAddNumbersParams::FromCab(DialogCurrentValues(window).get());
    SZvCtlData* data = ZvCtlDataForDialog(window);
    const ASInt32 align = ParamIndex(v.align, kWhatPageAlignNames, 9, kAlignBL);
    const char* h = AlignGetHorizontalDirectionPlusMinus(align);
    const char* vSign = AlignGetVerticalDirectionPlusMinus(align);
    // The offsets in the unit the dialog's length fields show.
    const ASInt32 unit = PageUnitsForDialog(window);
    // A unit without a positive size falls back to 1, which avoids a division by zero and shows
    // plain points. With a unit of 72 points, an offset of 36 is shown as 0.50.
    const double perUnit = PointsPerUnit(unit) > 0 ? PointsPerUnit(unit) : 1.0;
    char position[400];
    std::snprintf(position, sizeof position, "%s %s%.2f,%s%.2f %s", PageAlignDescription(align), h,
                  v.xOff.value_or(18) / perUnit, vSign, v.yOff.value_or(18) / perUnit, PageSizeUnitLongString2(unit));
    SetFeedback(window, record->positionGroup, v.positionOpen.value_or(false) ? "" : position);
    char fontLine[400];
    std::snprintf(fontLine, sizeof fontLine, "%s %.0f", AddNumbersFontUIString(v.shownFont, true).c_str(),
                  v.size.value_or(12));
    SetFeedback(window, record->fontGroup, v.fontOpen.value_or(false) ? "" : fontLine);
    const ASInt32 rotate = ParamIndex(v.rotate, kWhatRotateNames, 5, kRotate0);
    // The index counts quarter turns, so index 1 is shown as 90 and index 3 as 270 degrees. No
    // rotation and the "other" entry both show the word for none, as neither has a figure to give.
    const std::string turn = rotate == kRotate0 || rotate == kRotateOther
                                 ? GetSystemMessage("common.feedback.none")
                                 : FormatSystemMessage("common.feedback.degrees", {90 * rotate});
    SetFeedback(window, record->rotationGroup, v.rotationOpen.value_or(false) ? "" : turn);
    // The signs stand in front of the offset fields and follow the alignment, so that the user
    // sees which way a positive offset moves the text. Both elements are optional.
    if (record->horizontalSign) ZvCtlPlatformSetControlText(window, data, record->horizontalSign, h);
    if (record->verticalSign) ZvCtlPlatformSetControlText(window, data, record->verticalSign, vSign);
  }
}

// Runs on every change of an element. The summaries are refreshed during loading too, but the
// preview waits: AfterLoad draws it once when all the values are in place.
int InputChanged(SMacDialogInfo* window, int, int, void*) {
  RefreshTextElements(window, RecordOf(window));
  if (!DialogIsLoading(window)) AddNumbersV4RegeneratePreview(window);
  return zvCtlCbGoOn;
}

// Shows the layout the advanced box asks for in the open window: the window,
// its place and the other elements stay, and the values typed so far go
// across to the fields of the other layout. Into the advanced layout the
// chosen tab's entries are applied first (the fields of the other tabs are
// not in use); back into the simple one the tab is the one the values imply.
void ShowLayout(SMacDialogInfo* window, SAddNumbersV4Info* record, bool advanced) {
  SZvCtlData* data = ZvCtlDataForDialog(window);
  // The box set back after a refused untick reports a check: nothing changes.
  if (ZvCtlElemIsVisible(data, record->advancedLayout) == advanced) return;
  ZvCabPtr values = DialogCurrentValues(window);
  if (advanced) {
    // Source and target are the same cabinet here, which the function allows. The mode is dropped
    // afterwards because the advanced layout has no tabs and shows the resulting Before, After and
    // NoNum entries directly.
    AddNumbersV4ForceCabEntriesFromMode(values.get(), values.get());
    ZvCabRemove(values.get(), kAddNumbersModeKey);
  } else {
    // AddNumbersV4SetModeFromContents leaves a cabinet that already has a mode alone, so the old
    // one has to go first for the tab to be worked out anew.
    ZvCabRemove(values.get(), kAddNumbersModeKey);
    AddNumbersV4SetModeFromContents(values.get());
    // The step before may have stored the field as an atom. It is turned into the form the field
    // menu of this design reads before the elements are loaded.
    SAddNumbersParams field = SAddNumbersParams::FromCab(values.get());
    FieldSelForMenu(field, false);
    field.ToCab(values.get());
  }
  // Resizing is held back while both panes change and the values are loaded, so that the window is
  // fitted to the finished layout and not to a state with both panes or neither.
  ZvCtlDialogDeferResize(window, data);
  ZvCtlShowOrHideElem(window, data, record->simpleLayout, !advanced);
  ZvCtlShowOrHideElem(window, data, record->advancedLayout, advanced);
  ZvCtlLoadElementsFromSpecificCab(window, values.get());
  ZvCtlDialogResumeResize(window, data);
  RefreshTextElements(window, record);
  AddNumbersV4RegeneratePreview(window);
}

// The V4 dialog switches its layout in place; the V3 design (always modal)
// ends with the switch result, and the dialog procedure builds it again.
int SwitchLayout(SMacDialogInfo* window, bool advanced) {
  SZvCab* exportCab = ZvCtlExportCabForDialog(window);
  // A tab remembered in the export cabinet would otherwise outlive the layout it was chosen in.
  if (exportCab != nullptr) ZvCabRemove(exportCab, kAddNumbersModeKey);
  SAddNumbersV4Info* record = RecordOf(window);
  // The V3 dialog has a record without layout panes, which is how the two designs are told apart
  // here.
  if (record == nullptr || record->advancedLayout == nullptr) return zvCtlCbStoreEnd;
  ShowLayout(window, record, advanced);
  return zvCtlCbGoOn;
}

int AdvancedChecked(SMacDialogInfo* window, int, int, void*) {
  // Loading the elements sets the box as well. Without this test, opening a dialog with the box
  // ticked would start a switch of layout.
  if (DialogIsLoading(window)) return zvCtlCbGoOn;
  return SwitchLayout(window, true);
}

int AdvancedUnchecked(SMacDialogInfo* window, int, int, void*) {
  if (DialogIsLoading(window)) return zvCtlCbGoOn;
  ZvCabPtr values = DialogCurrentValues(window);
  SAddNumbersParams simple = SAddNumbersParams::FromCab(values.get());
  // The flag is cleared before the question is put, because AddNumbersV4NeedsAdvancedDialog
  // answers yes to a set flag alone. What remains is whether the other values fit the tabs: a text
  // on every second page does not, so the box is ticked again and the layout stays.
  simple.advancedUI = false;
  simple.ToCab(values.get());
  if (AddNumbersV4NeedsAdvancedDialog(values.get())) {
    ErrMessageUTF8(GetSystemMessage("common.err.needadvanced"));
    ZvCtlSetOrClearCheckBoxById(window, ZvCtlDataForDialog(window), kAdvancedId, true);
    return zvCtlCbStop;
  }
  return SwitchLayout(window, false);
}

// In the simple layout the chosen tab decides Before, After and NoNum.
void ForceModeIntoExport(SMacDialogInfo* window) {
  // The flag and the tab are read from the live elements, while the result goes to the export
  // cabinet. In the advanced layout nothing is forced, since the user sets Before, After and NoNum
  // directly there.
  ZvCabPtr values = DialogCurrentValues(window);
  SZvCab* exportCab = ZvCtlExportCabForDialog(window);
  if (exportCab != nullptr && !SAddNumbersParams::FromCab(values.get()).advancedUI.value_or(false))
    AddNumbersV4ForceCabEntriesFromMode(values.get(), exportCab);
}

// What OK and Apply both do before the values are used: the tab's entries
// into the export cabinet and the chosen font into the recent fonts.
void TakeValuesAsConfirmed(SMacDialogInfo* window) {
  // The tab's entries go in first. The font is added to the recent fonts by the name the interface
  // shows, and only when one is chosen.
  ForceModeIntoExport(window);
  const SAddNumbersParams values = SAddNumbersParams::FromCab(DialogCurrentValues(window).get());
  if (ParamText(values.shownFont) != nullptr)
    StringMruAddString(FontListMru(), AddNumbersFontUIString(values.shownFont, true).c_str());
}

int ClickOk(SMacDialogInfo* window, int, int, void*) {
  // The store that follows puts the elements' values on top: the tab's
  // entries go in after it (see the dialog procedure), and here for callers
  // that read the export cabinet at once.
  TakeValuesAsConfirmed(window);
  return zvCtlCbVerifyStoreEnd;
}

// Close: the values go to the export cabinet and the disclosure states into
// the command's dialog memory.
int CloseStoringGroups(SMacDialogInfo* window) {
  // The values and group states have to be taken before the window is ended: the palette is built
  // with flags that destroy its data, dialog and export cabinet on closing. The result tells the
  // caller to do nothing more with the click.
  SZvCtlData* data = ZvCtlDataForDialog(window);
  SZvCab* values = ZvCtlStoreElementsToCab(window, data, false);
  if (values != nullptr) VFUIParamsMergeOut(values, "AddNumbers", AddNumbersV4UIParamKeys);
  ZvCtlTerminateDialog(window, data, kAddNumbersCancel);
  return zvCtlCbStop;
}

// The values of the dialog as the command runs them.
ZvCabPtr ValuesForRun(SMacDialogInfo* window) {
  // Everything is done on a duplicate, so the open dialog keeps its own entries. The tab is
  // applied first, then the shown font is turned back into the font parameter, and "NewDoc" is set
  // to false for the run.
  ZvCabPtr values(ZvCabDup(DialogCurrentValues(window).get()));
  if (!SAddNumbersParams::FromCab(values.get()).advancedUI.value_or(false))
    AddNumbersV4ForceCabEntriesFromMode(values.get(), values.get());
  AddNumbersV4TransformParamsPostUI(values.get());
  ZvCabPutBool(values.get(), "NewDoc", false);
  return values;
}

int ClickApply(SMacDialogInfo* window, int, int, void*) {
  // The keys are read at the moment of the click, before the check and the run, which can take
  // long enough for them to be released. The lowest bit asks for the palette to close after a
  // successful run.
  const ASUns32 modifiers = AVSysGetModifiers();
  // The elements are checked first; a refused entry ends here, before anything is stored, run or
  // added to the recent fonts.
  if (ZvCtlVerifyElements(window, ZvCtlDataForDialog(window)) == 0) return zvCtlCbStop;
  TakeValuesAsConfirmed(window);
  try {
    ZvCabPtr values = ValuesForRun(window);
    SZvCab* result = nullptr;
    // The command gets a copy of its own, so that whatever it does to its parameters does not end
    // up in the values remembered below.
    ZvCabPtr run(ZvCabDup(values.get()));
    const bool ran = ExecuteVFCommand(ASAtomFromString("AddNumbers"), false, false, true, run.get(), false, true, false,
                                      &result, nullptr, "Velm:ModelessClick") == 1;
    // Given back before the outcome is looked at, so that a stopped run frees it as well.
    ZvCabDestroy(result);
    // A stopped run (it said why) is neither remembered nor counted as done;
    // the palette stays open.
    if (!ran) return zvCtlCbStop;
    // The window's place is written into the values before they are merged into the command's
    // stored parameters, so both are remembered together. The record, the Close button and the
    // list of successful commands are updated only after that.
    ZvCtlStorePosToAltCab(window, ZvCtlDataForDialog(window), values.get());
    MergeAndStoreVFCommandParams(ASAtomFromString("AddNumbers"), values.get());
    if (SAddNumbersV4Info* record = RecordOf(window)) record->applied = 1;
    ZvCtlStock_ChangeCancelButtonToClose(window, nullptr);
    RegisterSuccessfulModelessCommand(kImpStickOnNumbers);
  } catch (const HostException& e) {
    // A host exception from the run or from remembering the values is reported here under the
    // Apply task, and the palette stays open.
    AutoExceptionMessageUTF8(GetSystemMessage("uivfanum.task.apply"), e.code());
    return zvCtlCbStop;
  }
  if ((modifiers & 1) != 0) return CloseStoringGroups(window);
  return zvCtlCbStop;
}

int ClickUndo(SMacDialogInfo* window, int, int, void*) {
  AVDoc front = AVAppGetActiveDoc();
  ASAtom key = ASAtomNull;
  // The undo is offered only when the last undoable command of the front document is this one. A
  // later command of another kind, or no open document, leads to the message instead, so Undo here
  // never reverses someone else's change.
  if (front != nullptr && PDDocHasUndoableCommand(AVDocGetPDDoc(front), &key) &&
      key == ASAtomFromString("AddNumbers")) {
    if (SAddNumbersV4Info* record = RecordOf(window)) record->undone = 1;
    PerformUndo(1);
    ZvCtlStock_ChangeCancelButtonToClose(window, nullptr);
  } else {
    ErrMessageUTF8(GetSystemMessage("uivfanum.err.no.undo"));
  }
  return zvCtlCbStop;
}

int ClickClose(SMacDialogInfo* window, int, int, void*) { return CloseStoringGroups(window); }

int ClickSample(SMacDialogInfo* window, int, int, void*) {
  AVDoc front = AVAppGetActiveDoc();
  if (front == nullptr) return zvCtlCbStop;
  PDDoc doc = AVDocGetPDDoc(front);
  // Both of the two lowest modifier bits must be down for the samples of all fonts; one alone
  // gives the ordinary sample of the selected font.
  if ((AVSysGetModifiers() & 3) == 3) {
    SamplePagesForAllFonts(doc);
    return zvCtlCbStop;
  }
  const SAddNumbersParams values = SAddNumbersParams::FromCab(DialogCurrentValues(window).get());
  const char* font = ParamText(values.shownFont);
  if (font == nullptr) ErrMessageUTF8("No selected font");
  else if (AddFontSamplePageToDoc(doc, font, -1)) ErrMessageUTF8("Font sample page added to current document");
  else ErrMessageUTF8("Failed to create font sample page");
  return zvCtlCbStop;
}

int ChooseColour(SMacDialogInfo* window, int, int, void*) {
  SZvCab* exportCab = ZvCtlExportCabForDialog(window);
  if (exportCab == nullptr) return zvCtlCbStop;
  // The chooser starts from the colour in the export cabinet and writes its answer back there,
  // which is why the value is read again from that cabinet for the label. When it returns false,
  // the label and the preview stay as they were.
  if (ImpColSelect(ParamText(SAddNumbersParams::FromCab(exportCab).textColour), kAddNumbersTextColourKey,
                   GetSystemMessage("common.mask.default.black"), "DeviceRGB 0 0 0", exportCab)) {
    char text[1000] = "";
    ImpColFormat(ParamText(SAddNumbersParams::FromCab(exportCab).textColour), text, sizeof text,
                 GetSystemMessage("common.mask.default.black"));
    if (SAddNumbersV4Info* record = RecordOf(window))
      ZvCtlPlatformSetControlText(window, ZvCtlDataForDialog(window), record->colourText, text);
    // The colour is changed in the cabinet and not through an element, so the elements that
    // display it need this trigger, and the page preview has to be asked for separately.
    ZvCtlDoUserActionForDialog(window, zvCtlTrigRefresh);
    AddNumbersV4RegeneratePreview(window);
  }
  return zvCtlCbStop;
}

// The record of the text elements a callback serves: its own when given (a
// dialog with two sets of text elements), else the dialog's.
SAddNumbersV4Info* RecordFor(SMacDialogInfo* window, void* userData) {
  return userData != nullptr ? static_cast<SAddNumbersV4Info*>(userData) : RecordOf(window);
}

// Puts the description of the current colour beside the button. A set of elements built without
// the colour part has no such text, and nothing is shown then.
int InitialiseColour(SMacDialogInfo* window, int, int, void* userData) {
  SAddNumbersV4Info* record = RecordFor(window, userData);
  const SAddNumbersParams values = SAddNumbersParams::FromCab(DialogCurrentValues(window).get());
  char text[1000] = "";
  ImpColFormat(ParamText(values.textColour), text, sizeof text, GetSystemMessage("common.mask.default.black"));
  if (record != nullptr && record->colourText != nullptr)
    ZvCtlPlatformSetControlText(window, ZvCtlDataForDialog(window), record->colourText, text);
  return zvCtlCbGoOn;
}

int AfterLoad(SMacDialogInfo* window, int controlId, int trigger, void* userData) {
  const SAddNumbersParams values = SAddNumbersParams::FromCab(DialogCurrentValues(window).get());
  // Only a dialog run for a user becomes the current one. A dialog that edits a command list shows
  // its values, but does not take over the page preview.
  const bool interactive = DialogInteractive(window);
  // With bottom left and 18 by 18 points, or with those values absent, the position group is
  // opened whatever its remembered state. An across offset of 20 is enough to leave the group as
  // it was.
  if (ParamIndex(values.align, kWhatPageAlignNames, 9, kAlignBL) == kAlignBL && values.xOff.value_or(18) == 18 &&
      values.yOff.value_or(18) == 18)
    ShowHideTriangleGroupByKey(window, kAddNumbersPositionOpenKey, true);
  InitialiseColour(window, controlId, trigger, userData);
  RefreshTextElements(window, RecordFor(window, userData));
  if (interactive) {
    gCurrentDialog = window;
    // The list comes from the record this callback serves, which may be another one than the
    // dialog's own.
    if (SAddNumbersV4Info* record = RecordFor(window, userData)) gCurrentFontList = record->fontList;
    if (AVAppGetActiveDoc() != nullptr) AddNumbersV4RegeneratePreview(window);
  }
  return zvCtlCbGoOn;
}

int Closing(SMacDialogInfo* window, int, int, void*) {
  // Only the window that is the current one clears the pointers, so the closing of another does
  // not cut off a dialog opened since. Its place is kept before the pointer goes, and the preview
  // cache is emptied in either case.
  if (gCurrentDialog == window) {
    VFCommandPaletteKeepPlace(ASAtomFromString("AddNumbers"), window);
    gCurrentDialog = nullptr;
    gCurrentFontList = nullptr;
  }
  FlushTextLocationPreviewCache(true);
  return zvCtlCbGoOn;
}

// ---- Building the V4 elements

SZvCtlElem* LayoutPane(SZvCtlDialog* d, SZvCtlElem* parent, bool shown) {
  // Both panes of a dialog exist from the start and only their visibility changes. This is what
  // lets ShowLayout carry typed values across without building the window again.
  SZvCtlElem* pane = ZvCtlAddNewElement(d, zvCtlLayoutGroup, shown ? 0 : zvCtlFlag_Hidden, -1, "", parent);
  return ZvCtlOrFlags2(pane, zvCtlFlag2_Dynamic);
}

// classicList: the V3 design's tabs, whose field menu is a plain pull-down
// and whose pages each show the numbering icon.
void SimpleTabs(SZvCtlDialog* d, SZvCtlElem* parent, bool classicList) {
  SZvCab* entries = ZvCabNewInner();
  const char* labels[] = {"dlg.addnumbers.40", "dlg.addnumbers.41", "dlg.addnumbers.42", "dlg.addnumbers.43"};
  // Each tab is identified by the atom of its mode and not by its position, so the stored
  // parameter keeps its meaning when the labels are translated.
  for (int i = 0; i < 4; ++i) ZvCtlAddListItemToCab(entries, GetSystemMessage(labels[i]), ASAtomFromString(kModes[i]));
  const int tabs = ZvCtlStockTabCreate(d, parent, entries, nullptr, kAddNumbersModeKey, nullptr);
  for (int i = 0; i < 4; ++i) {
    // One page per tab, the first shown at the start. The tab's action then shows the page that
    // belongs to the chosen mode.
    SZvCtlElem* page = ZvCtlAddNewElement(d, zvCtlAlternativePage, i == 0 ? zvCtlFlag_Initially : 0, -1, "", parent);
    ZvCtlStockTabSetActionElem(d, tabs, ASAtomFromString(kModes[i]), zvCtlActShow, page);
    if (classicList) ZvCtlAddNewElementWithResourceRef(d, zvCtlIcon, zvCtlFlag_SameRow, -1, kNumberIcon, page);
    switch (i) {
      case 0:
        ZvCtlBuildMessageText(d, page, "dlg.addnumbers.50");
        TemplateEdit(d, page, "dlg.addnumbers.7");
        ZvCtlBuildMessageText(d, page, "dlg.addnumbers.30");
        break;
      case 1:
        ZvCtlBuildMessageText(d, page, "dlg.addnumbers.51");
        StringEdit(d, page, "dlg.addnumbers.38", -1, kAddNumbersBeforeKey);
        break;
      case 2: {
        ZvCtlBuildMessageText(d, page, "dlg.addnumbers.52");
        // The rows are made before their contents, so that their labels can be brought to one
        // width after all three are filled.
        const std::vector<SZvCtlElem*> rows{Row(d, page), Row(d, page), Row(d, page)};
        TemplateEdit(d, rows[0], "dlg.addnumbers.7");
        StringEdit(d, rows[1], "dlg.addnumbers.8", -1, kAddNumbersBeforeKey);
        StringEdit(d, rows[2], "dlg.addnumbers.9", -1, kAddNumbersAfterKey);
        LineUpRowLabels(rows);
        break;
      }
      default:
        ZvCtlBuildMessageText(d, page, "dlg.addnumbers.53");
        FieldMenu(d, page, classicList);
        break;
    }
  }
}

void AdvancedNumberRows(SZvCtlDialog* d, SZvCtlElem* parent, short firstEditId, bool classicList) {
  // The labelled fields take one label width, so that the fields line up.
  std::vector<SZvCtlElem*> rows{Row(d, parent)};
  // Kept in a variable because the box below hides it: with no number wanted, the template, the
  // repeat count and the step all disappear, as they have no use then.
  SZvCtlElem* templateEdit = TemplateEdit(d, rows.back(), "dlg.addnumbers.7");
  SZvCtlElem* noNum = ZvCtlAddNewElement(d, zvCtlCheckBox, 0, -1, GetSystemMessage("dlg.addnumbers.6"), parent);
  ZvCtlSetExportKey(kAddNumbersNoNumKey, noNum);
  SZvCtlElem* numbers = Row(d, parent);
  ZvCtlBuildMessageText(d, numbers, "dlg.addnumbers.30");
  rows.push_back(ZvCtlStock_PromptCount(d, 0, numbers, GetSystemMessage("dlg.addnumbers.31"), nullptr,
                                        kAddNumbersRepeatNumberKey, 1, 99999999, nullptr));
  // The step may be negative, unlike the repeat count, which starts at 1.
  rows.push_back(ZvCtlStock_PromptCount(d, 0, numbers, GetSystemMessage("dlg.addnumbers.32"), nullptr,
                                        kAddNumbersAdvanceNumberKey, -999999999, 999999999, nullptr));
  ZvCtlSetActionInvisibleIfCheckedElem(noNum, templateEdit);
  ZvCtlSetActionInvisibleIfCheckedElem(noNum, numbers);
  rows.push_back(Row(d, parent));
  StringEdit(d, rows.back(), "dlg.addnumbers.8", firstEditId, kAddNumbersBeforeKey);
  rows.push_back(Row(d, parent));
  // After takes the id that follows the one for Before. With the V3 design's 101 the two are 101
  // and 102.
  StringEdit(d, rows.back(), "dlg.addnumbers.9", static_cast<short>(firstEditId + 1), kAddNumbersAfterKey);
  SZvCtlElem* fields = Row(d, parent);
  rows.push_back(fields);
  FieldMenu(d, fields, classicList);
  SZvCtlElem* toBefore =
      ZvCtlAddNewElement(d, zvCtlPushButton, zvCtlFlag_SameRow, -1, GetSystemMessage("dlg.addnumbers.34"), fields);
  ZvCtlSetActionCallback(toBefore, zvCtlTrigClick, AddField, nullptr);
  SZvCtlElem* toAfter = ZvCtlAddNewElement(d, zvCtlPushButton, 0, -1, GetSystemMessage("dlg.addnumbers.35"), fields);
  // The user data is only a marker for AddField and is not used as an address: null means Before,
  // anything else After.
  ZvCtlSetActionCallback(toAfter, zvCtlTrigClick, AddField, reinterpret_cast<void*>(1));
  LineUpRowLabels(rows);
  ZvCtlStock_PromptCount(d, 0, parent, GetSystemMessage("dlg.addnumbers.36"), GetSystemMessage("dlg.addnumbers.37"),
                         kAddNumbersEveryNPagesKey, 0, 99999999, nullptr);
}

void FontGroup(SZvCtlDialog* d, SZvCtlElem* parent, SAddNumbersV4Info* record, bool advanced, SZvCab* params) {
  SZvCtlElem* group = ZvCtlStockTriangleGroup(d, parent, 0, GetSystemMessage("dlg.addnumbers.10"),
                                              kAddNumbersFontOpenKey, nullptr, &record->fontGroup);
  AddNumbersV6JustFontElements(d, group, record, false);
  // In the advanced layout the registration ink box appears only for parameters that have it
  // switched on, which gives the user a way to switch it off. The condition is tested once while
  // the dialog is built, so the box does not come or go later.
  if (gVFClassic2 || (advanced && SAddNumbersParams::FromCab(params).regInk.value_or(false)))
    ZvCtlSetExportKey(kAddNumbersRegInkKey,
                      ZvCtlAddNewElement(d, zvCtlCheckBox, 0, -1, GetSystemMessage("dlg.addnumbers.14"), group));
}

void PositionGroup(SZvCtlDialog* d, SZvCtlElem* parent, SAddNumbersV4Info* record, const char* alignMemoryKey) {
  SZvCtlElem* group = ZvCtlStockTriangleGroup(d, parent, 0, GetSystemMessage("dlg.addnumbers.15a"),
                                              kAddNumbersPositionOpenKey, nullptr, &record->positionGroup);
  // Room for the closed group's summary ("bottom centre -18.00,+18.00
  // millimetres"), which is otherwise cut at the dialog's narrow edge.
  ZvCtlForceElementSize(270, 0, record->positionGroup);
  // A caller's own memory key keeps its last alignment apart from this command's; without one the
  // common key is used.
  ZvCtlStock_Align6Or9RadioOnly(d, group, kAddNumbersAlignKey, alignMemoryKey ? alignMemoryKey : "AddNumbersAlign",
                                false, gVFClassic != 0, nullptr, nullptr);
  SZvCtlElem* row = Row(d, group);
  // A centred alignment keeps the across offset too (it moves the text from
  // the centre): the label's tip says so, as the 18 pt default surprises. (A
  // field's own tip would be its hint inside it, too long for its width.)
  ZvCtlElemSetInitialToolTip(GetSystemMessage("dlg.addnumbers.tip.across"),
                             ZvCtlBuildMessageText(d, row, "dlg.addnumbers.22", zvCtlFlag_SameRow));
  // The plus is only the first text. RefreshTextElements replaces both signs as soon as the values
  // are loaded, and again whenever the alignment changes.
  record->horizontalSign = ZvCtlAddNewElement(d, zvCtlStaticText, zvCtlFlag_SameRow, -1, "+", row);
  ZvCtlStock_PageUnitInput(d, zvCtlFlag_SameRow, row, -1, kAddNumbersXOffKey);
  ZvCtlBuildMessageText(d, row, "dlg.addnumbers.23", zvCtlFlag_SameRow);
  record->verticalSign = ZvCtlAddNewElement(d, zvCtlStaticText, zvCtlFlag_SameRow, -1, "+", row);
  ZvCtlStock_PageUnitInput(d, zvCtlFlag_SameRow, row, -1, kAddNumbersYOffKey);
  ZvCtlStock_CurrentPageUnitText(d, 0, row);
}

}  // namespace

// ---- Rules

bool AddNumbersV4NeedsAdvancedDialog(SZvCab* cab) {
  // True when the tabs of the simple layout cannot express the values. A step of 2 needs the
  // advanced layout, but not when numbers are off, as the step then has no effect. Numbers off
  // with text in After needs it too, because the text tab has only a Before edit. Absent counts
  // are taken as 1.
  const SAddNumbersParams params = SAddNumbersParams::FromCab(cab);
  if (params.advancedUI.value_or(false) || params.everyNPages.value_or(1) != 1 || params.regInk.value_or(false))
    return true;
  const bool noNum = params.noNum.value_or(false);
  if (!noNum && (params.advanceNumber.value_or(1) != 1 || params.repeatNumber.value_or(1) != 1)) return true;
  return noNum && !params.after.value_or("").empty();
}

bool StringIsExactlyOneKnownFieldV4(const char* text) {
  // The whole text has to equal a placeholder. "[Doc:NumPages]" passes, while "Page
  // [Doc:NumPages]" fails at its first character.
  if (text == nullptr || *text != '[') return false;
  for (const SField& f : kFields)
    if (std::strcmp(text, f.placeholder) == 0) return true;
  return false;
}

void AddNumbersV4SetModeFromContents(SZvCab* cab) {
  // A mode already present is respected, so a caller that wants a fresh choice removes the key
  // first.
  if (ZvCabKnown(cab, kAddNumbersModeKey)) return;
  SAddNumbersParams params = SAddNumbersParams::FromCab(cab);
  const char* before = ParamText(params.before);
  const char* mode = "Numbers";
  // Without numbers the text decides: a lone placeholder gives the field tab with that field
  // selected, anything else the text tab. With numbers, text on either side gives the combined
  // tab, and none gives the plain numbers tab.
  if (params.noNum.value_or(false)) {
    mode = "Text";
    if (StringIsExactlyOneKnownFieldV4(before)) {
      mode = "Field";
      params.fieldSel = SAtomOrString{before, true};
    }
  } else if (!params.before.value_or("").empty() || !params.after.value_or("").empty()) {
    mode = "NumbersAndText";
  }
  params.mode = ASAtomFromString(mode);
  params.ToCab(cab);
}

void AddNumbersV4ForceCabEntriesFromMode(SZvCab* sourceCab, SZvCab* targetCab) {
  // Both read first: source and target may be one cabinet.
  const SAddNumbersParams source = SAddNumbersParams::FromCab(sourceCab);
  SAddNumbersParams target = SAddNumbersParams::FromCab(targetCab);
  // The values a tab does not show are set to what that tab means, so nothing left over from
  // another tab is printed. The combined tab only switches numbers on and keeps both texts, as it
  // shows them both.
  if (ModeIs(source, "Text")) {
    target.noNum = true;
    target.after = "";
  } else if (ModeIs(source, "NumbersAndText")) {
    target.noNum = false;
  } else if (ModeIs(source, "Field")) {
    target.noNum = true;
    target.after = "";
    // Without a chosen field the Before text of the target is left as it is.
    if (const char* field = ParamText(source.fieldSel)) target.before = field;
  } else {
    target.noNum = false;
    // The branch for plain numbers, and also for a cabinet with no known mode: both texts are
    // cleared.
    target.before = target.after = "";
  }
  target.ToCab(targetCab);
}

bool AddNumbersV4ForceJapanese(SZvCab* params) {
  return AddNumbersFontIsDefaultJapanese(SAddNumbersParams::FromCab(params).shownFont);
}

// The caller receives a new list in table order and has to free it or pass it to an element.
// FieldMenu sorts it by caption afterwards.
SZvCab* AddNumbersV4FieldElemList() {
  SZvCab* list = ZvCabNewInner();
  for (const SField& f : kFields)
    ZvCtlAddListItemToCab(list, GetSystemMessage(f.caption), ASAtomFromString(f.placeholder));
  return list;
}

SZvCab* AddNumbersFieldElemList() {
  SZvCab* list = ZvCabNewInner();
  for (const SField& f : kFields)
    if (f.classic) ZvCtlAddListItemToCab(list, GetSystemMessage(f.caption), ASAtomFromString(f.placeholder));
  return list;
}

// ---- Building

SAddNumbersV4Info* NewAddNumbersV4Info(bool modal, SZvCtlDialog* dialog) {
  auto* record = new SAddNumbersV4Info();
  record->modal = modal ? 1 : 0;
  if (dialog != nullptr)
    ZvCabPutPointerNamedType(dialog->privateCab, kRecordType, kRecordType, record,
                             [](void* p) { delete static_cast<SAddNumbersV4Info*>(p); });
  return record;
}

void AddNumbersV6JustFontElements(SZvCtlDialog* d, SZvCtlElem* parent, SAddNumbersV4Info* record, bool noColour) {
  record->fontList = ZvCtlNewFontListMruElem(d, parent, 0, kAddNumbersShownFontKey, "AddNumbersFont", nullptr, nullptr);
  SizeRow(d, parent);
  // Leaving early keeps colourText unset, which the colour callbacks test for.
  if (noColour) return;
  SZvCtlElem* colour =
      ZvCtlAddNewElement(d, zvCtlPushButton, zvCtlFlag_SameRow, -1, GetSystemMessage("dlg.addnumbers.24"), parent);
  ZvCtlSetActionCallback(colour, zvCtlTrigClick, ChooseColour, nullptr);
  ImpColPDFCtlPreview(d, parent, zvCtlFlag_SameRow, kAddNumbersTextColourKey, "DeviceRGB 0 0 0", 22, 22);
  record->colourText = ZvCtlAddNewElement(d, zvCtlStaticText, 0, -1, "MMMMMMMMMMMMMMMMMMMMMMMM", parent);
}

void AddNumbersV4DialogElements(SZvCtlDialog* d, SZvCtlElem* parent, SAddNumbersV4Info* record,
                                const SAddNumbersV4Layout& layout, SZvCab* params) {
  // The names are bound by position, so they have to follow the order of the members in
  // SAddNumbersV4Layout.
  const auto [noScope, noRotation, advanced, firstEditId, alignMemoryKey] = layout;
  // A caller that brings its own scope gets neither the number and text panes nor the page range
  // and the advanced box further down. The record then has no layout panes.
  if (!noScope) {
    // Both layouts, the one not in use hidden: each pane takes room only
    // while shown, and the window fits itself to the one shown.
    record->simpleLayout = LayoutPane(d, parent, !advanced);
    SimpleTabs(d, record->simpleLayout, false);
    record->advancedLayout = LayoutPane(d, parent, advanced);
    AdvancedNumberRows(d, record->advancedLayout, firstEditId, false);
  }
  FontGroup(d, parent, record, advanced, params);
  PositionGroup(d, parent, record, alignMemoryKey);
  if (!noRotation) {
    SZvCtlElem* group = ZvCtlStockTriangleGroup(d, parent, 0, GetSystemMessage("dlg.addnumbers.26"),
                                                kAddNumbersRotationOpenKey, nullptr, &record->rotationGroup);
    ZvCtlStock_RotateRadioOnly(d, 0, group, kAddNumbersRotateKey, nullptr, "AddNumbersRotate", true, nullptr, nullptr);
  }
  if (!noScope) {
    ZvCtlStock_PageScope2Triangle(d, 0, parent, nullptr, 201, kAddNumbersScopeOpenKey, nullptr, nullptr);
    SZvCtlElem* box =
        ZvCtlAddNewElement(d, zvCtlCheckBox, 0, kAdvancedId, GetSystemMessage("dlg.bookletprepare.11"), parent);
    ZvCtlSetExportKey(kAddNumbersAdvancedUIKey, box);
    ZvCtlSetActionCallback(box, zvCtlTrigChecked, AdvancedChecked, nullptr);
    ZvCtlSetActionCallback(box, zvCtlTrigUnchecked, AdvancedUnchecked, nullptr);
  }
  // Attached once for the whole parent, so a new element needs no callback of its own to refresh
  // the summaries and the preview.
  ZvCtlDialogSetGeneralChangeCallback(d, parent, InputChanged, nullptr);
}

namespace {

SZvCtlDialog* BuildV4(SZvCab* params, bool modal, bool advanced) {
  // The palette outlives the call that opens it, so its flags let it destroy itself on closing. A
  // modal dialog has none of them, and CmdMgrAddNumbersV4UI frees it after the run.
  SZvCtlDialog* d = ZvCtlNewDialog(GetSystemMessage("dlg.addnumbers.title2"),
                                   modal ? 0
                                         : zvCtlDialogFlag_DestroyDataOnClose | zvCtlDialogFlag_DestroyDialogOnClose |
                                               zvCtlDialogFlag_DestroyExportCabOnClose);
  SAddNumbersV4Info* record = NewAddNumbersV4Info(modal, d);
  SAddNumbersV4Layout layout;
  layout.advanced = advanced;
  AddNumbersV4DialogElements(d, nullptr, record, layout, params);
  // The button added last carries the callbacks for the end of loading and for closing, whichever
  // of the two kinds of window is built.
  SZvCtlElem* last = nullptr;
  if (modal) {
    SZvCtlElem* ok =
        ZvCtlAddNewElement(d, zvCtlPushButton, zvCtlFlag_BottomAnchor | zvCtlFlag_SameRow | zvCtlFlag_VerifyStoreClose,
                           kApplyId, GetSystemMessage("common.button.ok"), nullptr);
    ZvCtlSetActionCallback(ok, zvCtlTrigClick, ClickOk, nullptr);
    last = ZvCtlStock_CancelButton(d);
  } else {
    // The class name lets the window be found and closed by class, as
    // AddNumbersV4RestartModelessNow does with the other stick-on windows.
    d->modelessClassName = kStickOnTextModelessClass;
    // Apply verifies and stores without closing: the default button, at the right after Close, as
    // in the other stick-on windows.
    SZvCtlElem* apply = ZvCtlAddNewElement(
        d, zvCtlPushButton,
        zvCtlFlag_BottomAnchor | zvCtlFlag_SameRow | zvCtlFlag_VerifyStoreClose | zvCtlFlag_NoAutoClose, kApplyId,
        GetSystemMessage("common.button.apply"), nullptr);
    ZvCtlElemSetInitialToolTip(GetSystemMessage("dlg.addnumbers.tip.apply"), apply);
    ZvCtlSetActionCallback(apply, zvCtlTrigClick, ClickApply, nullptr);
    if ((PlatFontGetControlFlags() & 0x20000) != 0) {
      SZvCtlElem* sample = ZvCtlAddNewElement(d, zvCtlPushButton, zvCtlFlag_BottomAnchor | zvCtlFlag_SameRow, -1,
                                              "Create sample", nullptr);
      ZvCtlSetActionCallback(sample, zvCtlTrigClick, ClickSample, nullptr);
    }
    record->undoButton = ZvCtlAddNewElement(d, zvCtlPushButton, zvCtlFlag_BottomAnchor | zvCtlFlag_SameRow, -1,
                                            GetSystemMessage("common.button.undomodeless.undo"), nullptr);
    ZvCtlElemSetInitialToolTip(GetSystemMessage("dlg.addnumbers.tip.undo"), record->undoButton);
    ZvCtlSetActionCallback(record->undoButton, zvCtlTrigClick, ClickUndo, nullptr);
    ControlPanelFollowUndoOf(record->undoButton, "AddNumbers");
    last = ZvCtlAddNewElement(d, zvCtlPushButton, zvCtlFlag_BottomAnchor | zvCtlFlag_CloseWithId, kAddNumbersCancel,
                              GetSystemMessage("common.button.undomodeless.cancel"), nullptr);
    ZvCtlSetActionCallback(last, zvCtlTrigClick, ClickClose, nullptr);
  }
  AddNumbersV4DialogSetGlobalCallbacks(d, last, record);
  // Connects the dialog to the command's own parameter check, so that the dialog and a run refuse
  // the same values.
  CmdDialogCheckParams(d, ASAtomFromString("AddNumbers"), true);
  return d;
}

}  // namespace

void AddNumbersV4DialogSetGlobalCallbacks(SZvCtlDialog* dialog, SZvCtlElem* element, SAddNumbersV4Info* record) {
  // The dialog's own record needs no passing; another set of elements (the
  // data merge's second text pane) names its record.
  SAddNumbersV4Info* own =
      dialog != nullptr
          ? static_cast<SAddNumbersV4Info*>(ZvCabGetPointerNamedType(dialog->privateCab, kRecordType, kRecordType))
          : nullptr;
  // Null tells the callbacks to look the record up in the window when they run, so they follow the
  // dialog's record of that moment.
  void* userData = record == own ? nullptr : record;
  ZvCtlSetActionCallback(element, zvCtlTrigAfterLoad, AfterLoad, userData);
  ZvCtlSetActionCallback(element, zvCtlTrigClosing, Closing, nullptr);
}

SZvCtlData* AddNumbersPrepareDialogData(SZvCab* params, bool modal) {
  // Decided before "advancedUI" is written below, since that flag is itself part of the question.
  const bool advanced = AddNumbersV4NeedsAdvancedDialog(params);
  const bool interactive = ZvCabGetBool(params, "Interactive", true);
  SZvCtlDialog* dialog = nullptr;
  if (ClassicV2Design()) dialog = AddNumbersDialogV2(interactive);
  else if (gVFClassic3) dialog = AddNumbersDialogV3(interactive, advanced, AddNumbersV4ForceJapanese(params));
  else dialog = BuildV4(params, modal, advanced);
  SZvCtlData* data = ZvCtlCreateData(dialog);
  VFUIParamsMergeIn(params, "AddNumbers", AddNumbersV4UIParamKeys);
  ZvCabPutBool(data->runCab, "Interactive", interactive);
  // The tab is settled before the parameters are read into values, as this step can also write the
  // selected field. Without tabs, a mode left in the cabinet would have no element to change it,
  // so it is removed.
  if (advanced || !DesignHasModeTabs()) ZvCabRemove(params, kAddNumbersModeKey);
  else AddNumbersV4SetModeFromContents(params);
  SAddNumbersParams values = SAddNumbersParams::FromCab(params);
  FieldSelForMenu(values, ClassicV2Design() || gVFClassic3 != 0);
  values.advancedUI = advanced;
  values.ToCab(params);
  // The "for N pages" count belongs to the V2 design alone. Left in place in the others, it would
  // be a second end of the range with no field to show it.
  if (!ClassicV2Design()) ZvCabRemove(params, "Source:Range:For");
  // In the modal case the caller's own cabinet receives the values, so the caller reads the result
  // from params after the dialog ends. The palette's cabinet is handed to the palette code
  // instead.
  if (modal) ZvCtlDataSetExportCab(data, params, nullptr);
  else VFCommandPaletteSetExportCab(data, params);
  return data;
}

void AddNumbersV4RestartModelessNow(SZvCab* params) {
  // The mask and stick-on art palettes are closed before this one is prepared, so the three are
  // not open side by side.
  ZvCtlCloseModelessDialogByClass(kAddMaskModelessClass);
  ZvCtlCloseModelessDialogByClass(kStickOnArtModelessClass);
  SZvCtlData* data = AddNumbersPrepareDialogData(params, false);
  ZvCtlPlatformTestModeless(data, nullptr);
}

ASBool CmdMgrAddNumbersV4UI(SZvCab*, SZvCab* params) {
  const char* caller =
      ZvCabGetString(static_cast<SZvCab*>(ZvCabGetPointerNamedType(params, ".PlayControl", kTypeZvCab)), "Caller");
  // The palette is meant for a direct user request, either from the interface or from another
  // palette's click. Any other caller needs an answer at once and gets the modal dialog.
  const bool userCaller = caller != nullptr &&
                          (std::strcmp(caller, "Velm:DirectUI") == 0 || std::strcmp(caller, "Velm:ModelessClick") == 0);
  // The classic designs have no Apply: they always run modal, so that OK runs the command.
  const bool modeless = ZvCabGetBool(params, "Interactive", true) && userCaller && !ClassicV2Design() && !gVFClassic3;
  // The counts the cabinet lacks start at 1.
  SAddNumbersParams counts = SAddNumbersParams::FromCab(params);
  for (auto [key, count] : {std::pair{kAddNumbersAdvanceNumberKey, &counts.advanceNumber},
                            std::pair{kAddNumbersRepeatNumberKey, &counts.repeatNumber},
                            std::pair{kAddNumbersEveryNPagesKey, &counts.everyNPages}})
    if (!ZvCabKnown(params, key)) *count = 1;
  counts.ToCab(params);
  AddNumbersV4TransformParamsPreUI(params);
  if (modeless) {
    // The palette needs parameters that live longer than this call, so it gets a duplicate,
    // without the pointer to the control cabinet of the present run. The false returned means that
    // nothing is run now: Apply starts the command later.
    SZvCab* copy = ZvCabDup(params);
    ZvCabRemove(copy, ".PlayControl");
    AddNumbersV4RestartModelessNow(copy);
    return false;
  }
  int result = 0;
  for (;;) {
    const bool neededAdvanced = AddNumbersV4NeedsAdvancedDialog(params);
    SZvCtlData* data = AddNumbersPrepareDialogData(params, true);
    // Taken out first, because the data that leads to the dialog is destroyed before the dialog
    // itself.
    SZvCtlDialog* dialog = data->dialog;
    result = ZvCtlPlatformTestModal(data, nullptr);
    ZvCtlDestroyData(data);
    ZvCtlDestroyDialog(dialog);
    // The group states are remembered after a cancelled dialog too, as this comes before the
    // result is looked at.
    VFUIParamsMergeOut(params, "AddNumbers", AddNumbersV4UIParamKeys);
    if (result != kAddNumbersAdvancedSwitched || neededAdvanced) break;
    AddNumbersV4ForceCabEntriesFromMode(params, params);
  }
  if (result != kAddNumbersOk && result != 3) return false;
  // The dialog's store has put the raw values of the elements into the cabinet by now, so the
  // chosen tab is applied on top of them. The font transform follows, and the required version is
  // worked out last, from the final values.
  if (DesignHasModeTabs() && !SAddNumbersParams::FromCab(params).advancedUI.value_or(false))
    AddNumbersV4ForceCabEntriesFromMode(params, params);
  AddNumbersV4TransformParamsPostUI(params);
  AddNumbersV4SetRequires(params);
  return true;
}

// ---- The open interactive dialog

SMacDialogInfo* AddNumbersV4CurrentDialog() { return gCurrentDialog; }

SFontEmbedInfo* AddNumbersV4CurrentFontEmbedInfo() {
  // Null is also the answer while no dialog is open or when neither source names a font list, so
  // the caller has to be ready for it.
  if (gCurrentDialog == nullptr) return nullptr;
  // The dialog's record follows the text elements shown (the data merge's
  // field dialog switches it between its panes).
  SAddNumbersV4Info* record = RecordOf(gCurrentDialog);
  SZvCtlElem* list = record != nullptr && record->fontList != nullptr ? record->fontList : gCurrentFontList;
  if (list == nullptr) return nullptr;
  return FontListElemGetSelectedFontEmbedInfo(gCurrentDialog, list);
}

// ---- The classic designs

namespace {

SZvCtlElem* BaseFontPullDown(SZvCtlDialog* d, SZvCtlElem* parent, bool japanese) {
  ZvCtlBuildMessageText(d, parent, "dlg.addnumbers.11", zvCtlFlag_SameRow);
  SZvCab* list = ZvCabNewInner();
  FillBaseFontCab(list, true, japanese);
  SZvCtlElem* menu = ZvCtlAddNewElement(d, zvCtlPullDown, zvCtlFlag_OwnsItemList, -1, "", parent);
  ZvCtlElemSetItemList(list, menu);
  // The classic menu exports the font parameter itself as an atom, where the V4 list works on the
  // shown font and needs the transforms before and after the dialog.
  ZvCtlSetExportKeyListAtom(kAddNumbersFontKey, menu);
  return menu;
}

void ClassicPosition(SZvCtlDialog* d, SZvCtlElem* parent, bool withScope) {
  SZvCtlElem* group = ZvCtlAddNewElement(d, zvCtlGroupBox, 0, -1, GetSystemMessage("dlg.addnumbers.15"), parent);
  ZvCtlStock_Align6Or9RadioOnly(d, group, kAddNumbersAlignKey, "AddNumbersAlign", true, gVFClassic != 0, nullptr,
                                nullptr);
  ZvCtlStock_Prompt2PageUnits(d, 0, group, GetSystemMessage("dlg.addnumbers.22"), GetSystemMessage("dlg.addnumbers.23"),
                              kAddNumbersXOffKey, kAddNumbersYOffKey, nullptr, nullptr);
  // The V2 design asks for this part only when it edits a command list, because a user gives the
  // number of pages there instead.
  if (withScope) ZvCtlStock_PageScope2(d, 0, group, nullptr, 45, nullptr, nullptr);
  ZvCtlStock_EvenOdd(d, 0, group, "Source:Range:EvenOdd", nullptr, nullptr);
}

int ClassicClickOk(SMacDialogInfo* window, int, int, void*) {
  ForceModeIntoExport(window);
  return zvCtlCbVerifyStoreEnd;
}

// The front document's page view, when the dialog runs for a user.
AVPageView InteractivePageView(SMacDialogInfo* window) {
  // Null without a user or without an open document. InitV2 and ClickOkV2 then leave the range as
  // it came.
  if (!DialogInteractive(window)) return nullptr;
  AVDoc front = AVAppGetActiveDoc();
  return front != nullptr ? AVDocGetPageView(front) : nullptr;
}

// The V2 design numbers "for N pages" from the page shown: the range starts
// there and runs to the end, and the first number is that page's number,
// padded to the old first number's width when that began with "0".
int InitV2(SMacDialogInfo* window, int, int, void*) {
  AVPageView view = InteractivePageView(window);
  SZvCab* exportCab = ZvCtlExportCabForDialog(window);
  if (view == nullptr || exportCab == nullptr) return zvCtlCbGoOn;
  // The host counts pages from 0 and the parameters from 1. On the fourth of ten pages this is 3,
  // so "From" becomes 4, "For" becomes 7 and the first number is "4".
  const ASInt32 page = AVPageViewGetPageNum(view);
  const ASInt32 count = PDDocGetNumPages(AVDocGetPDDoc(AVPageViewGetAVDoc(view)));
  const SAddNumbersParams values = SAddNumbersParams::FromCab(DialogCurrentValues(window).get());
  const char* old = ParamText(values.firstNum);
  std::string first = std::to_string(page + 1);
  if (old != nullptr && old[0] == '0' && first.size() < std::strlen(old))
    first.insert(0, std::strlen(old) - first.size(), '0');
  ZvCabPutAtom(exportCab, "Source:Range:RangeType", ASAtomFromString("SubDoc"));
  ZvCabPutInt(exportCab, "Source:Range:From", page + 1);
  ZvCabRemove(exportCab, "Source:Range:To");  // "For" gives the end
  // The count and the first number have elements in the dialog and are loaded into them. The range
  // type and start have none here, so they were written to the export cabinet directly.
  ZvCabPtr change(ZvCabNewInner());
  ZvCabPutInt(change.get(), "Source:Range:For", count - page);
  SAddNumbersParams numbering;
  numbering.firstNum = first;
  numbering.ToCab(change.get());
  ZvCtlLoadElementsFromSpecificCab(window, change.get());
  return zvCtlCbGoOn;
}

// From the first page to the last is the whole document.
int ClickOkV2(SMacDialogInfo* window, int, int, void*) {
  AVPageView view = InteractivePageView(window);
  SZvCab* exportCab = ZvCtlExportCabForDialog(window);
  if (view != nullptr && exportCab != nullptr) {
    ZvCabPtr values = DialogCurrentValues(window);
    const ASInt32 count = PDDocGetNumPages(AVDocGetPDDoc(AVPageViewGetAVDoc(view)));
    // "From" is looked for among the dialog's values, then in the export cabinet where InitV2 put
    // it, and is 1 failing both. In a five-page document, 1 for 5 pages is stored as the whole
    // document, while 2 for 4 pages stays a part.
    if (ZvCabGetInt(values.get(), "Source:Range:From", ZvCabGetInt(exportCab, "Source:Range:From", 1)) == 1 &&
        ZvCabGetInt(values.get(), "Source:Range:For", 0) == count)
      ZvCabPutAtom(exportCab, "Source:Range:RangeType", ASAtomFromString("AllDoc"));
  }
  return zvCtlCbVerifyStoreEnd;
}

}  // namespace

// The V3 design shows the page scope to a user and to a command list alike.
SZvCtlDialog* AddNumbersDialogV3(bool /*interactive*/, bool advanced, bool japanese) {
  SZvCtlDialog* d = ZvCtlNewDialog(GetSystemMessage("dlg.addnumbers.title2"), 0);
  if (advanced) {
    AdvancedNumberRows(d, nullptr, 101, true);
  } else {
    SimpleTabs(d, nullptr, true);
  }
  SZvCtlElem* fonts = ZvCtlAddNewElement(d, zvCtlGroupBox, 0, -1, GetSystemMessage("dlg.addnumbers.10"), nullptr);
  const char* language = GetSystemMessage("common.language");
  // The Japanese font for a Japanese interface or system, or a text that has it already.
  const bool japaneseSystem = ZvPreferredLanguages().front().rfind("ja", 0) == 0;
  BaseFontPullDown(d, fonts, japanese || japaneseSystem || (language != nullptr && std::strcmp(language, "JP") == 0));
  SizeRow(d, fonts);
  if (advanced || gVFClassic2)
    ZvCtlSetExportKey(kAddNumbersRegInkKey,
                      ZvCtlAddNewElement(d, zvCtlCheckBox, 0, -1, GetSystemMessage("dlg.addnumbers.14"), fonts));
  // The page scope whether a user runs it or a command list edits it.
  ClassicPosition(d, nullptr, true);
  SZvCtlElem* box =
      ZvCtlAddNewElement(d, zvCtlCheckBox, 0, kAdvancedId, GetSystemMessage("dlg.bookletprepare.11"), nullptr);
  ZvCtlSetExportKey(kAddNumbersAdvancedUIKey, box);
  // The record gets no layout panes. That makes SwitchLayout end the dialog instead of changing it
  // in place.
  NewAddNumbersV4Info(true, d);
  ZvCtlSetActionCallback(box, zvCtlTrigChecked, AdvancedChecked, nullptr);
  ZvCtlSetActionCallback(box, zvCtlTrigUnchecked, AdvancedUnchecked, nullptr);
  SZvCtlElem* ok =
      ZvCtlAddNewElement(d, zvCtlPushButton, zvCtlFlag_BottomAnchor | zvCtlFlag_SameRow | zvCtlFlag_VerifyStoreClose,
                         kAddNumbersOk, GetSystemMessage("common.button.ok"), nullptr);
  ZvCtlSetActionCallback(ok, zvCtlTrigClick, ClassicClickOk, nullptr);
  ZvCtlStock_CancelButton(d);
  CmdDialogCheckParams(d, ASAtomFromString("AddNumbers"), true);
  return d;
}

SZvCtlDialog* AddNumbersDialogV2(bool interactive) {
  SZvCtlDialog* d = ZvCtlNewDialog(GetSystemMessage("dlg.addnumbers.title"), 0);
  ZvCtlAddNewElementWithResourceRef(d, zvCtlIcon, zvCtlFlag_SameRow, -1, kNumberIcon, nullptr);
  // The setup is attached to the introductory text simply to have an element that reports the end
  // of loading.
  ZvCtlSetActionCallback(ZvCtlBuildMessageText(d, nullptr, "dlg.addnumbers.1"), zvCtlTrigAfterLoad, InitV2, nullptr);
  // The page count is asked only of a user, since it starts from the page on view. A command list
  // gets the page scope in the position group further down instead.
  if (interactive)
    ZvCtlStock_PromptCount(d, 0, nullptr, GetSystemMessage("dlg.addnumbers.3"), GetSystemMessage("dlg.addnumbers.4"),
                           "Source:Range:For", 1, 2147483647, nullptr);
  SZvCtlElem* templateEdit = TemplateEdit(d, nullptr, "dlg.addnumbers.7");
  SZvCtlElem* noNum = ZvCtlAddNewElement(d, zvCtlCheckBox, 0, -1, GetSystemMessage("dlg.addnumbers.6"), nullptr);
  ZvCtlSetExportKey(kAddNumbersNoNumKey, noNum);
  ZvCtlSetActionInvisibleIfCheckedElem(noNum, templateEdit);
  if (!gVFClassic) ZvCtlBuildMessageText(d, nullptr, "dlg.addnumbers.30");
  StringEdit(d, nullptr, "dlg.addnumbers.8", 101, kAddNumbersBeforeKey);
  StringEdit(d, nullptr, "dlg.addnumbers.9", 102, kAddNumbersAfterKey);
  SZvCtlElem* fonts = ZvCtlAddNewElement(d, zvCtlGroupBox, 0, -1, GetSystemMessage("dlg.addnumbers.10"), nullptr);
  const char* language = GetSystemMessage("common.language");
  BaseFontPullDown(d, fonts, language != nullptr && std::strcmp(language, "JP") == 0);
  SizeRow(d, fonts);
  ZvCtlSetExportKey(kAddNumbersRegInkKey,
                    ZvCtlAddNewElement(d, zvCtlCheckBox, 0, -1, GetSystemMessage("dlg.addnumbers.14"), fonts));
  ClassicPosition(d, nullptr, !interactive);
  SZvCtlElem* ok =
      ZvCtlAddNewElement(d, zvCtlPushButton, zvCtlFlag_BottomAnchor | zvCtlFlag_SameRow | zvCtlFlag_VerifyStoreClose,
                         kAddNumbersOk, GetSystemMessage("common.button.ok"), nullptr);
  ZvCtlSetActionCallback(ok, zvCtlTrigClick, ClickOkV2, nullptr);
  ZvCtlStock_CancelButton(d);
  CmdDialogCheckParams(d, ASAtomFromString("AddNumbers"), true);
  return d;
}
