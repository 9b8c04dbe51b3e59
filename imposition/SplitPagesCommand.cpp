// The split pages command (see SplitPagesCommand.h).
#include "imposition/SplitPagesCommand.h"

#include <algorithm>
#include <cstring>
#include <sstream>
#include <string>

#include "commands/CmdColl.h"
#include "commands/CmdParamsCheck.h"
#include "commands/CmdTypes.h"
#include "commands/CommandSeams.h"
#include "commands/ProcMan.h"
#include "core/cabinet/ZvCab.h"
#include "core/cabinet/ZvCabItemList.h"
#include "core/glue/Holders.h"
#include "core/messages/MessageOutput.h"
#include "core/messages/MessageTable.h"
#include "dialogs/ZvCtlBuild.h"
#include "dialogs/ZvCtlPlatform.h"
#include "dialogs/ZvCtlActions.h"
#include "dialogs/ZvCtlDescription.h"
#include "dialogs/ZvCtlExport.h"
#include "dialogs/ZvCtlPageScope.h"
#include "dialogs/ZvCtlStockInputs.h"
#include "engine/NewDocCopier.h"
#include "engine/ResourceMerge.h"
#include "host/api/HostCalls.h"
#include "imposition/DialogValues.h"
#include "imposition/SplitPages.h"
#include "pdf/PageAccess.h"
#include "pdf/PageBoxes.h"
#include "pdf/pdfx/PdfX.h"
#include "shell/DescriberPhrases.h"

namespace {

// Builds the command that cuts pages into tiles, from its dialog to the run itself. The manager
// ties the parts together: the UI fills a parameter cab, the check and the describer read it, and
// the start callback turns it into settings and splits the source document. SSplitParams is the
// shared view of that cab, so the parts agree on the keys and on the choice between grid and
// lists. The start callback walks the range twice, first to refuse and then to cut, and the finish
// callback titles a new document.
constexpr short kOkId = 1, kModeId = 100, kRowsColsPaneId = 101, kListsPaneId = 102, kBleedId = 110, kWidthsId = 111,
                kHeightsId = 112;

// Numbers the new documents the command makes, from 1 each time the plug-in loads.
int gSplitDocumentNumber = 1;

void Line(SZvCab* lines, const std::string& text) { ZvCabPutStringCopy(lines, "", text.c_str()); }

// ---- The dialog

// Shows the pane of the chosen mode.
int SplitterModeChangeCallback(SMacDialogInfo* window, int, int, void*) {
  // The mode comes from the dialog's current values, not from stored parameters, so the pane
  // follows the pull-down before OK is pressed.
  ZvCabPtr values = DialogCurrentValues(window);
  ZvCtlShowOrHideElemById(window, ZvCtlDataForDialog(window),
                          SSplitParams::FromCab(values.get()).ListsMode() ? kListsPaneId : kRowsColsPaneId, true);
  return zvCtlCbGoOn;
}

// Bleed from the overlap needs an overlap.
int SplitterDialogOverlapChanged(SMacDialogInfo* window, int, int, void*) {
  ZvCabPtr values = DialogCurrentValues(window);
  // An absent overlap counts as 0 and disables the checkbox; a nonzero one enables it.
  ZvCtlEnableOrDisableElemById(window, ZvCtlDataForDialog(window), kBleedId,
                               SSplitParams::FromCab(values.get()).overlap.value_or(0) != 0);
  return zvCtlCbGoOn;
}

// Runs both change callbacks once on the loaded values, so that the visible pane and the bleed
// checkbox match them before the user has changed anything.
int SplitterDialogAfterLoad(SMacDialogInfo* window, int controlId, int trigger, void* userData) {
  SplitterModeChangeCallback(window, controlId, trigger, userData);
  return SplitterDialogOverlapChanged(window, controlId, trigger, userData);
}

// Checks in two stages: the raw text of the list fields here, then the exported values in
// SplitterValuesOk. The dialog stores and closes only when both pass; otherwise it stays open with
// the user's input.
int SplitterDialogClickOk(SMacDialogInfo* window, int, int, void*) {
  ZvCabPtr values = DialogCurrentValues(window);
  // A list field holding more numbers than it takes would only beep: say it.
  if (SSplitParams::FromCab(values.get()).ListsMode()) {
    for (short id : {kWidthsId, kHeightsId}) {
      // The text is read from the control itself, because the exported value need not show how
      // many numbers were typed.
      std::istringstream numbers(MacCocoaDialogGetItemTextString(window, id));
      std::size_t count = 0;
      // Counts words separated by white space without parsing them: "10 20 x" counts as 3. Whether
      // each one is a length is left to SplitListReads in the parameter check.
      for (std::string number; numbers >> number;) ++count;
      if (count > static_cast<std::size_t>(kSplitMaxListValues)) {
        ErrMessageUTF8(FormatSystemMessage("splitpages.error.toomanyvalues", {kSplitMaxListValues}).c_str());
        return zvCtlCbStop;
      }
    }
  }
  // The page scope control supplies the number of selected pages, and the front document supplies
  // the total it is compared with.
  return SplitterValuesOk(values.get(), DialogInteractive(window), ZvCtlStock_PageScope2_GetNumPagesToProcess(window),
                          FrontDocumentPageCount())
             ? zvCtlCbVerifyStoreEnd
             : zvCtlCbStop;
}

// [label] [list of lengths] [unit]
SZvCtlElem* ListRow(SZvCtlDialog* d, SZvCtlElem* parent, const char* label, const char* key, short id) {
  SZvCtlElem* row = ZvCtlAddNewElement(d, zvCtlLayoutGroup, 0, -1, "", parent);
  ZvCtlBuildMessageText(d, row, label, zvCtlFlag_SameRow);
  // The field gets its control id here, after creation, because SplitterDialogClickOk reads its
  // text back by that id. The 1 and kSplitMaxListValues bound how many lengths it takes.
  ZvCtlStock_PageUnitListInput(d, zvCtlFlag_SameRow, row, 1, kSplitMaxListValues, 260, key)->controlId = id;
  ZvCtlStock_CurrentPageUnitText(d, 0, row);
  return row;
}

// Builds the elements in display order: new-document checkbox, mode, the two alternative panes,
// page scope, buttons. Export keys link the fields to the cab that SSplitParams reads, so a field
// without its key would not reach the command.
SZvCtlDialog* BuildSplitterDialog() {
  SZvCtlDialog* d = ZvCtlNewDialog(GetSystemMessage("dlg.splitpages.title"), 0);
  ZvCtlBuildMessageText(d, nullptr, "dlg.splitpages.1");
  ZvCtlSetExportKey(split_key::kNewDoc,
                    ZvCtlAddNewElement(d, zvCtlCheckBox, 0, -1, GetSystemMessage("dlg.trim1.3"), nullptr));
  // Each entry pairs a translated label with the atom of a mode name. The atom is what gets
  // exported, so stored parameters do not depend on the language of the interface.
  SZvCab* modes = ZvCabNewInner();
  ZvCtlAddListItemToCab(modes, GetSystemMessage("fixpagesize.mode.1"),
                        ASAtomFromString(kSplitModeNames[kSplitRowsAndCols]));
  ZvCtlAddListItemToCab(modes, GetSystemMessage("fixpagesize.mode.2"),
                        ASAtomFromString(kSplitModeNames[kSplitWidthsAndHeights]));
  // With zvCtlFlag_OwnsItemList the pull-down owns the list given to it below, so the list must
  // not be freed here.
  SZvCtlElem* mode = ZvCtlAddNewElement(d, zvCtlPullDown, zvCtlFlag_OwnsItemList, kModeId, "", nullptr);
  ZvCtlElemSetItemList(modes, mode);
  ZvCtlSetExportKeyListAtom(split_key::kMode, mode);
  ZvCtlSetActionCallback(mode, zvCtlTrigSelChanged, SplitterModeChangeCallback, nullptr);

  // This pane is the initial one, matching the default mode of NewSplitterDefaultParams;
  // SplitterDialogAfterLoad switches panes when the loaded mode differs.
  SZvCtlElem* grid = ZvCtlAddNewElement(d, zvCtlAlternativePage, zvCtlFlag_Initially, kRowsColsPaneId, "", nullptr);
  ZvCtlStock_PromptCount(d, 0, grid, GetSystemMessage("dlg.splitpages.2"), GetSystemMessage("dlg.splitpages.3"),
                         split_key::kCols, 1, kSplitMaxRowsOrCols, nullptr);
  ZvCtlStock_PromptCount(d, 0, grid, GetSystemMessage("dlg.splitpages.4"), GetSystemMessage("dlg.splitpages.5"),
                         split_key::kRows, 1, kSplitMaxRowsOrCols, nullptr);
  // Filled by the prompt call below with the input field itself, which is needed to forbid
  // negative lengths and to attach the callback.
  SZvCtlElem* overlap = nullptr;
  ZvCtlStock_PromptPageUnits(d, 0, grid, -1, GetSystemMessage("dlg.splitpages.6"), split_key::kOverlap, &overlap);
  ZvCtlStockNonNegativeLength(overlap);
  ZvCtlSetActionCallback(overlap, zvCtlTrigTextChanged, SplitterDialogOverlapChanged, nullptr);
  SZvCtlElem* options = ZvCtlAddNewElement(d, zvCtlGroupBox, 0, -1, GetSystemMessage("dlg.splitpages.7"), grid);
  // Needs kBleedId because SplitterDialogOverlapChanged enables and disables it by id; the
  // checkbox after it is not addressed and takes -1.
  ZvCtlSetExportKey(split_key::kBleedFromOverlap,
                    ZvCtlAddNewElement(d, zvCtlCheckBox, 0, kBleedId, GetSystemMessage("dlg.splitpages.8"), options));
  ZvCtlSetExportKey(split_key::kOnlyWide,
                    ZvCtlAddNewElement(d, zvCtlCheckBox, 0, -1, GetSystemMessage("dlg.splitpages.9"), options));

  SZvCtlElem* lists = ZvCtlAddNewElement(d, zvCtlAlternativePage, 0, kListsPaneId, "", nullptr);
  ZvCtlBuildMessageText(d, lists, "dlg.splitpages.29");
  ZvCtlBuildMessageText(d, lists, "dlg.splitpages.30");
  // Both rows are built first and then aligned together, so that the two list fields start at the
  // same position whatever the label lengths.
  LineUpRowLabels({ListRow(d, lists, "dlg.splitpages.32", split_key::kWidths, kWidthsId),
                   ListRow(d, lists, "dlg.splitpages.33", split_key::kHeights, kHeightsId)});
  ZvCtlBuildMessageText(d, lists, "dlg.advancedmargins.11");

  ZvCtlStock_PageScope2(d, 0, nullptr, AVAppGetActiveDoc(), 33, nullptr, nullptr);
  SZvCtlElem* ok = ZvCtlAddNewElement(d, zvCtlPushButton, zvCtlFlag_BottomAnchor | zvCtlFlag_VerifyStoreClose, kOkId,
                                      GetSystemMessage("common.button.ok"), nullptr);
  ZvCtlSetActionCallback(ok, zvCtlTrigClick, SplitterDialogClickOk, nullptr);
  // The after-load work hangs on the OK button but concerns the whole dialog: it sets the pane and
  // the bleed checkbox.
  ZvCtlSetActionCallback(ok, zvCtlTrigAfterLoad, SplitterDialogAfterLoad, nullptr);
  ZvCtlStock_CancelButton(d);
  // The name must be the one NewCmdMgrForSplitter registers, since it links the dialog to this
  // command's parameter check.
  CmdDialogCheckParams(d, ASAtomFromString("Splitter"), true);
  return d;
}

}  // namespace

// Rows and columns are left unset here. CmdMgrSplitterUI and the describer each fill the gap with
// 2 columns and 1 row, so those two places must stay in step.
SZvCab* NewSplitterDefaultParams() {
  SZvCab* params = ZvCabNewInner();
  SSplitParams{.mode = kSplitRowsAndCols, .overlap = 0.0}.ToCab(params);
  return params;
}

// Registers the parts under the keys the process runner looks up. CheckSource and Cancelled go
// straight to the new-document copier, while Finish passes through SplitterCallBackFinish, which
// adds the title before handing over to the same copier.
SZvCab* NewCmdMgrForSplitter() {
  SZvCab* manager = NewCmdMgr("impmenu1.cmd.splitpages", "Splitter");
  ZvCabPutCab(manager, "DefaultParams", NewSplitterDefaultParams());
  CmdMgrSetUI(manager, CmdMgrSplitterUI);
  CmdMgrSetDescriber(manager, CmdMgrSplitterDescriber);
  CmdMgrSetParamsCheck(manager, SplitterCheckParams);
  CmdPutCallback(manager, "Control:Start", SplitterCallBackStart);
  CmdPutCallback(manager, "Control:CheckSource", ProcessControlNewdocCopierCheckSource);
  CmdPutCallback(manager, "Control:Cancelled", ProcessControlNewdocCopierCancelled);
  CmdPutCallback(manager, "Control:Finish", SplitterCallBackFinish);
  ZvCabPutBool(manager, "Control:Props:CanHandleAToA", true);
  ZvCabPutBool(manager, "Control:Props:WorksOnPages", true);
  ZvCabPutBool(manager, "Control:Props:CloseThumbs", true);
  return manager;
}

// Fills in missing values, writes them back and runs the dialog on the same cab. A cancelled
// dialog returns false, but the starting values written before it remain in params.
ASBool CmdMgrSplitterUI(SZvCab*, SZvCab* params) {
  const bool interactive = ZvCabGetBool(params, "Interactive", true);
  // The dialog starts from one row of two columns without overlap where nothing is stored.
  SSplitParams start = SSplitParams::FromCab(params);
  // Tests whether the key exists rather than its value, so a stored count that is out of range is
  // shown to the user as it is and not replaced.
  if (!ZvCabKnown(params, split_key::kRows)) start.rows = 1;
  if (!ZvCabKnown(params, split_key::kCols)) start.cols = 2;
  if (!ZvCabKnown(params, split_key::kOverlap)) start.overlap = 0.0;
  // Must come before the dialog runs, as the fields load from params.
  start.ToCab(params);
  ZvCtlDialogPtr dialog(BuildSplitterDialog());
  if (DialogRunModal(dialog.get(), params, interactive) != kOkId) return false;
  // Set only after OK, so a cancelled dialog adds no requirement to the parameters.
  ZvCabPutStringCopy(params, "Requires", "vf3alphabase[VF 3.0/VBF 3.0 alpha]");
  return true;
}

// Collects refusals instead of stopping at the first, so that a bad range, a bad list and a
// forbidden combination can be reported together. SplitterValuesOk repeats some of these rules
// with messages for the dialog.
void SplitterCheckParams(SZvCab* params, PDDoc doc, CmdParamRefusals* refusals) {
  CmdCheckSourceRange(params, doc, refusals);
  const SSplitParams p = SSplitParams::FromCab(params);
  if (p.newDoc.value_or(false)) {
    const char* range = ZvCabGetStringR(params, "Source:Range:RangeType");
    // A missing range type is let through; only an explicit "CurrentPage" conflicts with a new
    // document.
    if (range != nullptr && std::strcmp(range, "CurrentPage") == 0)
      CmdRefuseParam(params, "Source:Range:RangeType", GetSystemMessage("uiimp.5.1"), refusals);
  }
  if (p.ListsMode()) {
    for (const char* key : {split_key::kWidths, split_key::kHeights}) {
      const char* error = nullptr;
      // Both lists are tested even when the first fails, and each refusal is tied to its own key.
      // The reader supplies the message key in error.
      if (!SplitListReads(params, key, &error)) CmdRefuseParam(params, key, GetSystemMessage(error), refusals);
    }
    // In lists mode the counts and the overlap play no part, so leftover values of the other mode
    // must not cause a refusal.
    return;
  }
  static constexpr SCmdParamRange kRanges[] = {
      {split_key::kCols, ECmdParamKind::kWhole, 1, kSplitMaxRowsOrCols},
      {split_key::kRows, ECmdParamKind::kWhole, 1, kSplitMaxRowsOrCols},
      {split_key::kOverlap, ECmdParamKind::kLength, 0, kCmdMaxLength},
  };
  CmdCheckParamRanges(params, kRanges, refusals);
}

// The tests run from plain errors to the one question, so the user is asked to confirm only values
// that have passed everything else. The counts and the new-document rule apply to a run without a
// user too; the empty selection and the question do not.
bool SplitterValuesOk(SZvCab* values, bool interactive, ASInt32 selected, ASInt32 frontPages) {
  // The count fields would only beep at a number beyond their limit: say it.
  const SSplitParams p = SSplitParams::FromCab(values);
  if (!p.ListsMode()) {
    for (const std::optional<ASInt32>& stored : {p.cols, p.rows}) {
      // An absent count passes as 1. A stored 0 is refused, and so is kSplitMaxRowsOrCols + 1.
      const ASInt32 count = stored.value_or(1);
      if (count < 1 || count > kSplitMaxRowsOrCols) {
        ErrMessageUTF8(
            FormatSystemMessage("splitpages.error.rowscols", {kSplitMaxRowsOrCols, kSplitMaxRowsOrCols}).c_str());
        return false;
      }
    }
  }
  if (selected == 0 && interactive) {
    ErrMessageUTF8(GetSystemMessage("uiimp.5.willtrimnopages"));
    return false;
  }
  const bool newDoc = p.newDoc.value_or(false);
  const char* range = ZvCabGetStringR(values, "Source:Range:RangeType");
  if (newDoc && range != nullptr && std::strcmp(range, "CurrentPage") == 0) {
    ErrMessageUTF8(GetSystemMessage("uiimp.5.1"));
    return false;
  }
  // Asks when the new document would be made from part of the front one: 3 selected pages of 10
  // ask, 10 of 10 do not. With frontPages -1 there is nothing to compare, so no question is put.
  // Any answer but 1 keeps the dialog open.
  if (interactive && newDoc && frontPages >= 0 && selected != frontPages &&
      ConfirmMessageUTF8(GetSystemMessage("uiimp.5.confirm.copyprocesssubset"), 1) != 1)
    return false;
  return true;
}

SZvCab* CmdMgrSplitterDescriber(SZvCab*, SZvCab* params) {
  const SSplitParams p = SSplitParams::FromCab(params);
  SZvCab* lines = ZvCabNewInner();
  // An absent "NewDoc" splits in place, so only a set one says "new document".
  if (p.newDoc.value_or(false)) Line(lines, GetSystemMessage("common.desc.newdoc"));
  // Lists mode ends here, since the grid's values would describe something the run does not use.
  if (p.ListsMode()) {
    Line(lines, FormatSystemMessage("splitpages.desc.widths", {p.widths.value_or("")}));
    Line(lines, FormatSystemMessage("splitpages.desc.heights", {p.heights.value_or("")}));
    return lines;
  }
  // The fallbacks of 2 columns and 1 row are those the dialog starts from.
  Line(lines, FormatSystemMessage("splitpages.desc.cols", {static_cast<int>(p.cols.value_or(2))}));
  Line(lines, FormatSystemMessage("splitpages.desc.rows", {static_cast<int>(p.rows.value_or(1))}));
  Line(lines, FormatSystemMessage("splitpages.desc.overlap", {p.overlap.value_or(0)}));
  Line(lines, FormatSystemMessage("splitpages.desc.bleed", {YesNoDescription(p.bleedFromOverlap.value_or(false))}));
  Line(lines, FormatSystemMessage("splitpages.desc.onlywide", {YesNoDescription(p.onlyWide.value_or(false))}));
  return lines;
}

EProcManOutcome SplitterCallBackStart(SZvCab* process, SZvCab*) {
  PDDoc document = ProcManGetSourcePDDoc(process);
  SZvCab* params = ZvCabGetCab(process, "Params");
  // Tested before the range is resolved, because everything after this needs an open document.
  if (document == nullptr || ProcManIsCancelled(process)) return kProcManStopped;
  // These starting values form an empty range, 0 to -1, so a range left unset ends in the refusal
  // below and splits no page.
  ASInt32 first = 0, last = -1, step = 1;
  ProcManResolveRange(process, &first, &last, &step, 0);
  // Asked again because resolving the range may itself have ended the run.
  if (ProcManIsCancelled(process)) return kProcManStopped;
  // A range past the last page stops at it, as the page loop of every
  // command takes a range (a first page beyond it was refused by the check);
  // one that holds no page splits nothing: said, not recorded as done.
  last = std::min(last, PDDocGetNumPages(document) - 1);
  if (first > last) {
    ProcManRefuseEmptyRange(process);
    return kProcManStopped;
  }
  // A page larger than the 16.16 numbers span, in points, or one whose
  // pieces would lie outside the page-size range, is refused naming it, as
  // every other command refuses it, before any page is split (the numbers
  // still those of the source).
  // The settings are the run's, read once for every page.
  SSplitSettings settings;
  const char* settingsError = nullptr;
  // A settings error is held back until the size loop has run, so an oversized page is reported
  // ahead of bad settings.
  const bool settingsOk = SplitSettingsFromParams(params, &settings, &settingsError);
  for (ASInt32 n = first; n <= last; n += step) {
    {
      // The inner block ends the hold on the page before SplitCheckPage looks at it by number.
      PDPagePtr page(ZvPDDocAcquirePage(document, n));
      ASFixedPoint size{};
      // The measured size is not used; the call is made for its refusal, once for each box.
      for (const ASInt32 which : {kSizeCropBox, kSizeTrimBox, kSizeBleedBox})
        GetPhysicalPageSize(page.get(), &size, which);
    }
    // A page the settings refuse is said when the split reaches it.
    const char* pageError = nullptr;
    // Ends only this checking loop. The split loop still starts at first, so the pages before n
    // are cut, and SplitPage then reports the error at n.
    if (settingsOk && !SplitCheckPage(document, n, settings, &pageError)) break;
  }
  // Pairs the message with the stopped outcome, so that no error path can return without telling
  // the user.
  const auto refuse = [](const char* errorKey) {
    ErrMessageUTF8(GetSystemMessage(errorKey));
    return kProcManStopped;
  };
  if (!settingsOk) return refuse(settingsError);
  // Determined once, before the first cut changes the document, so that all pages are handled
  // alike.
  const bool pdfx = gPDFXMode == 1 && GetFilePDFXClassification(document) != kPDFXNone;
  ASInt32 added = 0;
  SMergeOPIAnswers opiAnswers;  // the run's, for every page it flattens
  for (ASInt32 n = first; n <= last; n += step) {
    const char* errorKey = nullptr;
    ASInt32 more = 0;
    // n counts in the source's numbering and added shifts it past the pages already inserted. With
    // pages 0 to 2 each cut in two, the calls get 0, 2 and 4, as each cut adds one page. This is
    // also why last needs no adjusting.
    if (!SplitPage(document, n + added, settings, pdfx, &more, &errorKey, &opiAnswers)) return refuse(errorKey);
    added += more;
  }
  return kProcManDone;
}

EProcManOutcome SplitterCallBackFinish(SZvCab* process, SZvCab* arguments) {
  // A split in place has nothing left to do and must not use up a document number.
  if (!ProcessControlNewdocCopierIsNewDoc(process, arguments)) return kProcManDone;
  // The number is taken before the copier finishes, so it is spent even if that step fails, and no
  // two titles of one session share it.
  const std::string title = FormatSystemMessage("splitpages.title.doc", {gSplitDocumentNumber++});
  return ProcessControlNewdocCopierFinish(process, arguments, title.c_str());
}
