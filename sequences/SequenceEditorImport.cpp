// Importing commands into the sequence editor: see SequenceEditorImport.h.
#include "sequences/SequenceEditorImport.h"

#include <string>

#include "commands/CmdHistory.h"
#include "commands/CmdListDescribe.h"
#include "commands/CmdListDoc.h"
#include "commands/CmdListWalk.h"
#include "commands/CmdTypes.h"
#include "commands/ImportedSequence.h"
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
#include "shell/fileinfo/FileInfo.h"
#include "sequences/CmdListDisplay.h"
#include "sequences/SequencesElements.h"
#include "sequences/SequencesImport.h"

namespace {

// Lets the user pick a command-list file or a library sequence in a dialog and turns the choice
// into a command list the caller owns. CmdlistToImportToSequenceEditor runs the dialog over the
// export cabinet, and after OK ImportToSequenceEditorCmdlistFromParams reads the choice from that
// same cabinet. While the dialog is open, its callbacks work on temporary snapshots of the values
// and write a summary into the text of each page. Those previews are thrown away, so the commands
// handed over are loaded afresh after OK. The callbacks share one SEditorImportInfo, which must
// live as long as the dialog runs.
constexpr int kOkId = 1;
constexpr int kSequencesPicture = 141;
// The summary line of the chosen commands.
constexpr std::size_t kSummaryBytes = 200;
// A null cabinet and a missing key both give an empty string, so callers need to test for empty()
// and nothing else.
std::string StringOf(SZvCab* values, const char* key) {
  const char* text = values != nullptr ? ZvCabGetString(values, key) : nullptr;
  return text != nullptr ? text : "";
}

// The dialog's current values (the export cabinet's entries, then the elements').
SZvCab* CurrentValues(SMacDialogInfo* window) {
  // The new cabinet belongs to the caller. Exporting into it, and not into the dialog's own export
  // cabinet, lets a callback look at the choices before OK.
  SZvCab* values = ZvCabNewInner();
  ZvCtlAdvanceExport(window, values, 0x1);
  return values;
}

// A null list gives the "common.unknownorbad" text. Otherwise the line is written into a fixed
// buffer of 200 bytes, terminator included, so a long list can't be shown whole.
std::string SummaryOf(SZvCab* list) {
  if (list == nullptr) return GetSystemMessage("common.unknownorbad");
  char text[kSummaryBytes];
  CommandList_DisplayCommands(list, text, sizeof text);
  return text;
}

// The two summary texts, one per page.
struct SEditorImportInfo {
  // Both pointers stay null until NewEditorImportDialog has made the texts, which is after the
  // first callbacks have been given this struct's address.
  SZvCtlElem* sequenceSummary = nullptr;
  SZvCtlElem* fileSummary = nullptr;
};

void SetText(SMacDialogInfo* window, SZvCtlElem* elem, const std::string& text) {
  // Does nothing when the window has no dialog data or the summary text hasn't been made yet, so a
  // refresh that comes early is harmless.
  SZvCtlData* data = ZvCtlDataForDialog(window);
  if (data != nullptr && elem != nullptr) ZvCtlPlatformSetControlText(window, data, elem, text.c_str());
}

void RefreshSequenceSummary(SMacDialogInfo* window, SEditorImportInfo* info) {
  ZvCabPtr values(CurrentValues(window));
  ZvCabPtr list(SequenceImportChosenSequence(values.get(), nullptr, nullptr));
  // No chosen sequence leaves the line blank; the "unknown or bad" text of SummaryOf is not used
  // here.
  SetText(window, info->sequenceSummary, list ? SummaryOf(list.get()) : std::string());
}

void RefreshFileSummary(SMacDialogInfo* window, SEditorImportInfo* info) {
  ZvCabPtr values(CurrentValues(window));
  const std::string path = StringOf(values.get(), "ImportXMLFile");
  ZvCabPtr list(path.empty() ? nullptr : Utf8FileNameGetCommandListAsZvCab(path.c_str()));
  // An empty path blanks the line, but a path whose file gives no list reaches SummaryOf as null
  // and shows "common.unknownorbad". The user can thus tell "nothing chosen" from "not readable".
  SetText(window, info->fileSummary, path.empty() ? std::string() : SummaryOf(list.get()));
}

// Adapter for the element group: data is the info pointer given to NewSequencesElementInfo, and
// the group's own state isn't needed.
void SequencesRefresh(SMacDialogInfo* window, void* data, SSequencesElementInfo*) {
  RefreshSequenceSummary(window, static_cast<SEditorImportInfo*>(data));
}

int FileListCallback(SMacDialogInfo* window, int, int trigger, void* userData) {
  // The load trigger matters as well as the selection change: it fills the summary for a file that
  // is already chosen when the element is loaded.
  if (trigger == zvCtlTrigSelChanged || trigger == zvCtlTrigAfterElemLoad)
    RefreshFileSummary(window, static_cast<SEditorImportInfo*>(userData));
  return zvCtlCbGoOn;
}

// Runs for either radio and refreshes both pages, so the one that becomes visible never shows an
// outdated summary.
int TypeCallback(SMacDialogInfo* window, int, int, void* userData) {
  auto* info = static_cast<SEditorImportInfo*>(userData);
  RefreshSequenceSummary(window, info);
  RefreshFileSummary(window, info);
  return zvCtlCbGoOn;
}

// The list is given away here: both callers pass a pointer they no longer own or free afterwards.
void ShowCommands(SZvCab* list) {
  DisplayCommandListFromCab(list, false, false, false, kDisplayCommandListDetailed, nullptr,
                            GetSystemMessage("dlg.hfsetup2.cmdlist.title"));
}

int SequenceDetailsCallback(SMacDialogInfo* window, int, int, void*) {
  ZvCabPtr values(CurrentValues(window));
  // Held as a raw pointer because ShowCommands takes it over; the null case leaves nothing to
  // free.
  SZvCab* list = SequenceImportChosenSequence(values.get(), nullptr, nullptr);
  if (list == nullptr) {
    ErrMessageUTF8(GetSystemMessage("uivf.seq.2.6"));
    return zvCtlCbStop;
  }
  ShowCommands(list);
  return zvCtlCbStop;
}

int FileDetailsCallback(SMacDialogInfo* window, int, int, void*) {
  ZvCabPtr values(CurrentValues(window));
  const std::string path = StringOf(values.get(), "ImportXMLFile");
  if (path.empty()) {
    ErrMessageUTF8(GetSystemMessage("hf.err.choosecontrolfirst"));
    return zvCtlCbStop;
  }
  std::string text, cause;
  // The file is first read as XML because this call can tell the cause of a failure. An empty text
  // counts as a failure too, and a cause, when there is one, is shown in place of the general
  // message.
  if (!Utf8FileNameGetCommandListAsXML(path.c_str(), &text, nullptr, &cause) || text.empty()) {
    ErrMessageUTF8(cause.empty() ? GetSystemMessage("hf.err.cantusefile") : cause.c_str());
    return zvCtlCbStop;
  }
  ZvCabPtr play(ZvCabNewInner());
  // The play cabinet serves this check alone and is dropped afterwards. A refusal ends the
  // callback without a further message from here.
  if (!VerifyCommandListUsableFromXML(nullptr, text.data(), text.size(), play.get(), nullptr)) return zvCtlCbStop;
  // The checked text isn't reused: the commands are loaded from the path a second time, now as a
  // cabinet, so this load has its own failure branch.
  ZvCabPtr list = Utf8FileNameGetCommandListAsZvCab(path.c_str());
  if (list == nullptr) {
    ErrMessageUTF8("Internal error: Problem loading commands");
    return zvCtlCbStop;
  }
  ShowCommands(list.release());
  return zvCtlCbStop;
}

SZvCtlElem* SummaryText(SZvCtlDialog* d, SZvCtlElem* parent) {
  // Starts as a single space and is filled later through SetText; the forced width of 500 gives
  // the line its room before there is any text.
  SZvCtlElem* text = ZvCtlAddNewElement(d, zvCtlStaticText, zvCtlFlag_Feedback, -1, " ", parent);
  ZvCtlForceElementSize(500, 0, text);
  return text;
}

SZvCtlDialog* NewEditorImportDialog(SEditorImportInfo* info) {
  ZvCtlDialogPtr dialog(ZvCtlNewDialog(GetSystemMessage("dlg.seqimpexp.title"), 0));
  SZvCtlDialog* d = dialog.get();
  ZvCtlAddNewElementWithResourceRef(d, zvCtlIcon, zvCtlFlag_SameRow, -1, kSequencesPicture, nullptr);
  ZvCtlAddNewElement(d, zvCtlStaticText, 0, -1, GetSystemMessage("dlg.seqimpexp.25"), nullptr);
  SZvCtlElem* kind = ZvCtlAddNewElement(d, zvCtlGroupBox, 0, -1, GetSystemMessage("dlg.seqimpexp.10"), nullptr);
  ZvCtlAddNewElement(d, zvCtlStaticText, 0, -1, GetSystemMessage("dlg.seqimpexp.11"), kind);
  // Both radios write their atom under "ImportType". The file radio is the initial one, which
  // agrees with the "E3" default used when the values are read.
  SZvCtlElem* fromFile =
      ZvCtlBuildMessageAtomRadio(d, kind, "ImportType", "E3", "dlg.seqimpexp.14", zvCtlFlag_Initially);
  SZvCtlElem* fromSequence = ZvCtlBuildMessageAtomRadio(d, kind, "ImportType", "E6", "dlg.seqimpexp.26");
  for (SZvCtlElem* radio : {fromFile, fromSequence})
    ZvCtlSetActionCallback(radio, zvCtlTrigChecked, TypeCallback, info);

  // The two pages share one place.
  SZvCtlElem* sequencePage = ZvCtlAddNewElement(d, zvCtlAlternativePage, 0, 103, "", nullptr);
  ZvCtlSetActionVisibleIfCheckedElem(fromSequence, sequencePage);
  // The variable now means the group box inside the page, so that the following elements nest in
  // the box. The visibility rule stays on the outer page and hides the box with it.
  sequencePage = ZvCtlAddNewElement(d, zvCtlGroupBox, 0, -1, GetSystemMessage("dlg.seqimpexp.27"), sequencePage);
  // The group stores its choice under "ImportCategory" and "ImportName" and reports changes
  // through SequencesRefresh. The same keys are read again after OK, so they must not be changed
  // in one place alone.
  SSequencesElementInfo* group = NewSequencesElementInfo(d, SequencesRefresh, info, "ImportCategory", "ImportName",
                                                         false, GetSystemMessage("uivf.seq.defaultcategory"));
  SequencesDialogElements(d, sequencePage, kSeqElemCategory | kSeqElemSequence | kSeqElemSearch, group);
  SZvCtlElem* details = ZvCtlAddNewElement(d, zvCtlPushButton, zvCtlFlag_LoneButton | zvCtlFlag_SameRow, -1,
                                           GetSystemMessage("dlg.hfsetup2.button.details"), sequencePage);
  ZvCtlSetActionCallback(details, zvCtlTrigClick, SequenceDetailsCallback, info);
  info->sequenceSummary = SummaryText(d, sequencePage);

  // Carries the initial flag like its radio, so the page and the radio agree when the dialog
  // opens.
  SZvCtlElem* filePage = ZvCtlAddNewElement(d, zvCtlAlternativePage, zvCtlFlag_Initially, 104, "", nullptr);
  ZvCtlSetActionVisibleIfCheckedElem(fromFile, filePage);
  filePage = ZvCtlAddNewElement(d, zvCtlGroupBox, 0, -1, GetSystemMessage("dlg.seqimpexp.28"), filePage);
  ZvCtlAddNewElement(d, zvCtlStaticText, 0, -1, GetSystemMessage("dlg.seqimpexp.29"), filePage);
  ZvCtlNewXMLFileListMruElem(d, filePage, zvCtlFlag_SameRow, "ImportXMLFile", 0, FileListCallback, info);
  SZvCtlElem* fileDetails = ZvCtlAddNewElement(d, zvCtlPushButton, zvCtlFlag_LoneButton, -1,
                                               GetSystemMessage("dlg.hfsetup2.button.details"), filePage);
  ZvCtlSetActionCallback(fileDetails, zvCtlTrigClick, FileDetailsCallback, info);
  info->fileSummary = SummaryText(d, filePage);

  SZvCtlElem* how = ZvCtlAddNewElement(d, zvCtlGroupBox, 0, -1, GetSystemMessage("dlg.seqimpexp.30"), nullptr);
  ZvCtlBuildMessageBoolRadio(d, how, "ImportEditable", true, "dlg.seqimpexp.31");
  ZvCtlBuildMessageBoolRadio(d, how, "ImportEditable", false, "dlg.seqimpexp.32", zvCtlFlag_Initially);
  ZvCtlStock_OkButton(d);
  ZvCtlStock_CancelButton(d);
  ZvCtlDialogSuggestSize(d, 600, 300);
  return dialog.release();
}

}  // namespace

SZvCab* ImportToSequenceEditorCmdlistFromParams(SZvCab* values, bool forceEditable, bool* editable) {
  if (editable != nullptr) *editable = false;
  // A missing "ImportType" counts as "E3". A type that is neither "E3" nor "E6" loads nothing and
  // ends in the null return below.
  const ASAtom type = ZvCabGetAtom(values, "ImportType", ASAtomFromString("E3"));
  const bool fromFile = type == ASAtomFromString("E3");
  const std::string path = StringOf(values, "ImportXMLFile");
  std::string sequence, category;
  ZvCabPtr list;
  if (fromFile) {
    if (!path.empty()) list = Utf8FileNameGetCommandListAsZvCab(path.c_str());
  } else if (type == ASAtomFromString("E6")) {
    list.reset(SequenceImportChosenSequence(values, &sequence, &category));
  }
  // Covers an empty path, an unreadable file and a missing sequence alike; *editable is still
  // false then.
  if (!list) return nullptr;
  if (forceEditable || ZvCabGetBool(values, "ImportEditable", false)) {
    if (editable != nullptr) *editable = true;
    return list.release();
  }
  ZvCabPtr params(ZvCabNewInner());
  // From here on the commands travel inside the parameters of one step. A file with five commands
  // gives a list with the single entry "0", whose parameters hold the five and the "File" path;
  // the editable way above would have returned the five themselves.
  ImportedSequenceIntoParamsFromCmdlist(params.get(), list.get());
  if (fromFile) {
    ZvCabPutStringCopy(params.get(), "File", path.c_str());
  } else {
    // The origin as a stored reference: the category's key in the category
    // list with the whole names, so that a cut or a second category of the
    // same name never leads the copy to another sequence.
    const char* key = ASAtomGetString(ZvCabGetAtom(values, "ImportCategory", kVFNoCategory));
    ZvCabPutStringCopy(params.get(), "Sequence", sequence.c_str());
    ZvCabPutStringCopy(params.get(), "Category", category.c_str());
    ZvCabPutStringCopy(params.get(), "CategoryKey", key != nullptr ? key : "");
  }
  SZvCab* wrapped = ZvCabNewInner();
  CmdItemSetCategory(wrapped, kCmdCatCommandList);
  ZvCabPutCab(wrapped, "0",
              CommandListBuildCommandRecord(nullptr, kCmdCatOneCommand, "ImportedSequence", params.get()));
  return wrapped;
}

SZvCab* CmdlistToImportToSequenceEditor(SZvCab* exportCab, bool* editable) {
  if (editable != nullptr) *editable = false;
  SEditorImportInfo info;
  ZvCtlDialogPtr dialog(NewEditorImportDialog(&info));
  ZvCtlDataPtr data(ZvCtlCreateData(dialog.get()));
  ZvCtlDataSetExportCab(data.get(), exportCab, nullptr);
  // Any other ending answers null without a message, so to the caller a cancel looks the same as a
  // failed read, which is reported below.
  if (ZvCtlPlatformTestModal(data.get(), nullptr) != kOkId) return nullptr;
  SZvCab* list = ImportToSequenceEditorCmdlistFromParams(exportCab, false, editable);
  if (list == nullptr) ErrMessageUTF8(GetSystemMessage("uivf.seq.2.6"));
  return list;
}
