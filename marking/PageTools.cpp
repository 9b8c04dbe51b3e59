// The page tools command (see PageTools.h).
#include "marking/PageTools.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "commands/CmdColl.h"
#include "commands/CmdParamsCheck.h"
#include "commands/CmdTypes.h"
#include "commands/ProcMan.h"
#include "core/cabinet/ZvCab.h"
#include "core/cabinet/ZvCabEnumNames.h"
#include "core/cabinet/ZvCabItemList.h"
#include "core/glue/Holders.h"
#include "core/cabinet/ZvCabValues.h"
#include "core/glue/HostGlue.h"
#include "core/messages/MessageOutput.h"
#include "core/messages/MessageTable.h"
#include "dialogs/ZvCtlActions.h"
#include "dialogs/ZvCtlBuild.h"
#include "dialogs/ZvCtlDescription.h"
#include "dialogs/ZvCtlExport.h"
#include "dialogs/ZvCtlPageScope.h"
#include "dialogs/ZvCtlStockInputs.h"
#include "dialogs/ZvCtlStockRadios.h"
#include "dialogs/ZvCtlStockTabs.h"
#include "engine/NewDocCopier.h"
#include "host/api/HostException.h"
#include "imposition/DialogValues.h"
#include "marking/PageToolsDialogParts.h"
#include "marking/PageToolsParams.h"
#include "pdf/PageBoxes.h"
#include "pdf/PageTransforms.h"
#include "pdf/docutil/DocUtilities.h"
#include "pdf/pageinsert/PageInsertion.h"
#include "shell/DescriberPhrases.h"
#include "shell/InsertProgress.h"

using namespace prep;

namespace {

constexpr char kTypeImpDocWorkInfo[] = "PImpDocWorkInfo";
constexpr short kOkId = 1, kOrientationPaneId = 60, kFreePaneId = 61, kAfterNumId = 62;

struct SImpDocWorkInfo {
  ASInt16 askBeforeRemovingBleed = 1;
  bool bleedQuestionAsked = false;
};

void DestroyWorkInfo(void* pointer) { delete static_cast<SImpDocWorkInfo*>(pointer); }

// Titles of the new documents this command opens count from 1 per load.
ASInt32 gImpDocDocCounter = 1;

ASInt32 RotateFromParams(const SPageToolsParams& params) {
  return ZvCabEkAtomToEnum(params.rotate.value_or(ASAtomNull), 0, "R0", 1, "R90", 2, "R180", 3, "R270", 4, "Other", 4,
                           nullptr);
}
ASInt32 OrientationFromParams(const SPageToolsParams& params) {
  return ZvCabEkAtomToEnum(params.orientation.value_or(ASAtomNull), 0, "All", 1, "Wide", 2, "Tall", 0, nullptr);
}
enum { kMoveAtStart = 0, kMoveAtEnd, kMoveAfterNum };
ASInt32 MoveWhereFromParams(const SPageToolsParams& params) {
  return ZvCabEkAtomToEnum(params.moveWhere.value_or(ASAtomNull), kMoveAtStart, "AtStart", kMoveAtEnd, "AtEnd",
                           kMoveAfterNum, "AfterNum", kMoveAtStart, nullptr);
}

ASErrorCode DeleteAllError() {
  static ASErrorCode code = 0;
  if (code == 0) {
    code = ASRegisterErrorStringUTF8(2, "<MREF:impdoc.err.deleteall>");
    ASRegisterErrorStringUTF8(2, "<MREF:common.err.nofile>");
    ASRegisterErrorStringUTF8(2, "<MREF:cmd.list.3.a.6>");
  }
  return code;
}

// The move of pageToMove after moveAfter undone: where the page went and
// where it came from, in the document as the move left it.
void TakeBackMove(PDDoc doc, ASInt32 moveAfter, ASInt32 pageToMove) {
  if (moveAfter < pageToMove) PDDocMovePage(doc, pageToMove, moveAfter + 1);
  else PDDocMovePage(doc, pageToMove - 1, moveAfter);
}

// Each page tool below takes the range as resolved (first to last) and the
// pages of it that the run works on (selected, in ascending order).

// Moves the selected pages to the target of "MoveWhere".
void MovePages(SZvCab* process, SZvCab* params, PDDoc doc, ASInt32 first, ASInt32 last,
               const std::vector<ASInt32>& selected) {
  const ASInt32 n = PDDocGetNumPages(doc);
  const ASInt32 where = MoveWhereFromParams(SPageToolsParams::FromCab(params));
  ASInt32 target = -1;
  if (where == kMoveAtEnd) target = n - 1;
  if (where == kMoveAfterNum) {
    target = GetSinglePageRangeElem(params, kPageToolsMoveAfterPageKey, doc, true);
    if (!ProcManPageIndexExists(target, doc)) {
      ProcManMarkCancelProcess(process, nullptr);
      return;
    }
  }
  if (selected.empty()) return;
  // The run's range is resolved by now: the same check as the dialog's, on it.
  if (where == kMoveAfterNum && first <= target && target < last) {
    ErrMessageUTF8(GetSystemMessage("impdoc.err.moveoverlap"));
    ProcManMarkCancelProcess(process, nullptr);
    return;
  }
  // A move that fails part way puts the pages moved so far back, last first,
  // so that the document is as it was; when that fails too, the user is told
  // that the order changed.
  std::vector<std::pair<ASInt32, ASInt32>> done;
  const auto move = [&](ASInt32 moveAfter, ASInt32 page) {
    PDDocMovePage(doc, moveAfter, page);
    done.emplace_back(moveAfter, page);
  };
  const OnFailure takeBack([&] {
    try {
      for (auto it = done.rbegin(); it != done.rend(); ++it) TakeBackMove(doc, it->first, it->second);
    } catch (const HostException&) {
      ErrMessageUTF8(FormatSystemMessage("impdoc.err.movenotundone", {static_cast<int>(done.size())}).c_str());
    }
  });
  // The selected pages come together after the target in their order; the
  // pages left out of the selection keep theirs.
  const auto k = static_cast<ASInt32>(selected.size());
  if (target < first) {
    // Each page goes after the one moved before it; the pages still to move lie behind.
    for (ASInt32 i = 0; i < k; ++i) move(target + i, selected[i]);
  } else {
    // Each page goes after the page now at the target, the one moved before
    // it; every page still to move has come one nearer the start per page moved.
    for (ASInt32 i = 0; i < k; ++i) move(target, selected[i] - i);
  }
}

// Adds "Copies" - 1 copies of each selected page, in blocks or each after its page.
void DuplicatePages(SZvCab* process, SZvCab* params, PDDoc doc, ASInt32 last, const std::vector<ASInt32>& selected) {
  const SPageToolsParams tools = SPageToolsParams::FromCab(params);
  const ASInt32 copies = tools.copies.value_or(2);
  if (selected.empty() || copies < 2) return;
  const auto k = static_cast<ASInt64>(selected.size());
  const ASInt64 total = std::min<ASInt64>(k * copies, 0x7FFFFFFF);
  ASInt32 added = 0;
  bool cancelled = false;
  const auto reportStop = [&] {
    ErrMessageUTF8(FormatSystemMessage("impdoc.err.cancelled", {static_cast<int>(added)}).c_str());
  };
  {
    // An error stops the copying as a cancel does: the user learns how many were made.
    auto stopped = OnFailure(reportStop);
    SInsertProgress progress(true, FormatSystemMessage("impdoc.status.duplicating", {static_cast<int>(total)}),
                             static_cast<ASInt32>(total));
    const auto copied = [&]() {
      progress.Set(++added);
      cancelled = progress.Cancelled();
      return !cancelled;
    };
    if (tools.collate.value_or(true)) {
      // Blocks of the selected pages in their order, the first after the
      // range's last page, each later one after the block before it; the
      // copies all lie behind the pages they copy.
      ASInt32 end = last;  // the block's current end
      for (ASInt32 c = 1; c < copies && !cancelled; ++c)
        for (auto p = selected.begin(); p != selected.end() && !cancelled; ++p) {
          PDDocDuplicatePage(doc, *p, end++, kPageCopyOwnAnnots);
          copied();
        }
    } else {
      // Each selected page followed by its copies; the copies made so far
      // lie in front of the next selected page and move it on.
      ASInt32 shift = 0;
      for (auto p = selected.begin(); p != selected.end() && !cancelled; ++p) {
        const ASInt32 page = *p + shift;
        for (ASInt32 c = 1; c < copies && !cancelled; ++c) {
          PDDocDuplicatePage(doc, page, page + c - 1, kPageCopyOwnAnnots);
          copied();
        }
        shift += copies - 1;
      }
    }
  }
  if (cancelled) {
    reportStop();
    ProcManMarkCancelProcess(process, nullptr);
  }
}

// Deletes the selected pages; never every page of the document.
void DeletePages(PDDoc doc, const std::vector<ASInt32>& selected) {
  const ASInt32 n = PDDocGetNumPages(doc);
  if (selected.empty()) return;
  if (static_cast<ASInt64>(selected.size()) >= n) ASRaise(DeleteAllError());
  // Deleted pages cannot be put back: a deletion that fails part way says
  // how many pages are gone.
  const OnFailure tell([&] {
    if (const ASInt32 gone = n - PDDocGetNumPages(doc); gone > 0)
      ErrMessageUTF8(FormatSystemMessage("impdoc.err.deletestopped", {static_cast<int>(gone)}).c_str());
  });
  // Each run of neighbouring pages goes in one call, the last run first, so
  // that the pages still to go keep their numbers.
  void* monitorData = nullptr;
  ASProgressMonitor monitor = GetNullProgressMonitor(&monitorData);
  for (auto end = selected.rbegin(); end != selected.rend();) {
    auto begin = end;
    while (std::next(begin) != selected.rend() && *std::next(begin) == *begin - 1) ++begin;
    PDDocDeletePagesWithBadStructRecovery(doc, *begin, *end, monitor, monitorData);
    end = std::next(begin);
  }
}

ASInt32 ImpDocAction(const SPageToolsParams& params) {
  return ZvCabEkAtomToEnum(params.action.value_or(ASAtomNull), kImpDocNone, "None", kImpDocDelete, "DeletePages",
                           kImpDocRotate, "RotatePages", kImpDocDuplicate, "DuplicatePages", kImpDocMove, "MovePages",
                           kImpDocDuplicate, nullptr);
}

}  // namespace

ASInt32 ImpDocActionFromParams(SZvCab* params) { return ImpDocAction(SPageToolsParams::FromCab(params)); }

SZvCab* NewCmdMgrForImpDoc() {
  SZvCab* manager = NewCmdMgr("impmenu1.cmd.impdoc", "PageTools");
  SPageToolsParams defaults;
  defaults.copies = 2;
  defaults.requiredVersion = "vf3alphabase[VF 3.0/VBF 3.0 alpha]";
  defaults.ToCab(ZvCabGetCab(manager, "DefaultParams"));
  ImpDocFillProcessControlCab(manager);
  CmdMgrSetUI(manager, CmdMgrImpDocUI);
  CmdMgrSetDescriber(manager, CmdMgrImpDocDescriber);
  CmdMgrSetParamsCheck(manager, ImpDocCheckParams);
  ZvCabPutBool(manager, "Control:Props:CanHandleAToA", true);
  return manager;
}

void ImpDocFillProcessControlCab(SZvCab* manager) {
  CmdPutCallback(manager, "Control:PerPage", ImpDocCallBackPerPage);
  CmdPutCallback(manager, "Control:Start", ImpDocCallBackStart);
  CmdPutCallback(manager, "Control:CheckSource", ProcessControlNewdocCopierCheckSource);
  CmdPutCallback(manager, "Control:Cancelled", ProcessControlNewdocCopierCancelled);
  CmdPutCallback(manager, "Control:Finish", ImpDocCallBackFinish);
}

EProcManOutcome ImpDocCallBackStart(SZvCab* process, SZvCab*) {
  ZvCabPutPointerNamedType(process, "Work:Area", kTypeImpDocWorkInfo, new SImpDocWorkInfo(), DestroyWorkInfo);
  return kProcManDone;
}

EProcManOutcome ImpDocCallBackPerPage(SZvCab* process, SZvCab* argument) {
  const SPageToolsParams params = SPageToolsParams::FromCab(ZvCabGetCab(process, "Params"));
  if (ImpDocAction(params) != kImpDocRotate) return kProcManDone;
  PDPage page = static_cast<PDPage>(ZvCabGetPointerNamedType(argument, "PDPage", kTypePDPage));
  auto* info = static_cast<SImpDocWorkInfo*>(ZvCabGetPointerNamedType(process, "Work:Area", kTypeImpDocWorkInfo));
  if (page == nullptr || info == nullptr) return kProcManStopped;
  const ASInt32 rotate = RotateFromParams(params);
  if (rotate == 0) return kProcManDone;
  if (rotate == 4) {
    const double degrees = params.rotateDegrees.value_or(0.0);
    if (degrees == 0) return kProcManDone;
    const bool crop = params.cropToOriginalCropBox.value_or(true);
    if (params.keepPageSize.value_or(false)) {
      FreeRotatePagePreserveSize(page, degrees, crop, false, true);
      return kProcManDone;
    }
    const ASInt32 number = PDPageGetNumber(page);
    // The bleed question answered No stops the run.
    if (!RemoveAnyBleed(PDPageGetDoc(page), number, number, info->askBeforeRemovingBleed != 0,
                        &info->bleedQuestionAsked))
      return kProcManStopped;
    FreeRotatePage(page, degrees, crop, true);
    return kProcManDone;
  }
  const ASInt32 orientation = OrientationFromParams(params);
  if (orientation != 0) {
    ASFixedPoint size{};
    GetTranslatedPageSize(page, &size, kSizeTrimBox);
    // Sides within the page-size precision make a square page, neither wide nor tall.
    if (orientation == 1 && !PageDimLarger(size.h, size.v)) return kProcManDone;
    if (orientation == 2 && !PageDimLarger(size.v, size.h)) return kProcManDone;
  }
  static const ASInt32 kAdded[] = {0, 270, 180, 90};
  const ASInt32 now = ((PDPageGetRotate(page) % 360) + 360) % 360;
  PDPageSetRotate(page, static_cast<PDRotate>((now / 90 * 90 + kAdded[rotate]) % 360));
  return kProcManDone;
}

EProcManOutcome ImpDocCallBackFinish(SZvCab* process, SZvCab* argument) {
  SZvCab* params = ZvCabGetCab(process, "Params");
  const ASInt32 action = ImpDocActionFromParams(params);
  if (action == kImpDocMove || action == kImpDocDuplicate || action == kImpDocDelete) {
    PDDoc doc = ProcManGetSourcePDDoc(process);
    if (doc == nullptr) return kProcManStopped;
    ASInt32 first = 0, last = -1, step = 1;
    ProcManResolveRange(process, &first, &last, &step, 0);
    if (ProcManIsCancelled(process)) return kProcManStopped;
    // Every page tool takes the pages as the page loop walks the range (its
    // step and its odd or even pages; a range that runs past the end stops
    // at the last page), before any page moves, is copied or goes.
    last = std::min(last, PDDocGetNumPages(doc) - 1);
    std::vector<ASInt32> selected;
    ProcManForEachPageOfRange(process, first, last, step, PDDocGetNumPages(doc), [&](ASInt32 index) {
      selected.push_back(index);
      return true;
    });
    if (action == kImpDocMove) MovePages(process, params, doc, first, last, selected);
    if (action == kImpDocDuplicate) DuplicatePages(process, params, doc, last, selected);
    if (action == kImpDocDelete) DeletePages(doc, selected);
    if (ProcManIsCancelled(process)) return kProcManStopped;
  }
  if (!ProcessControlNewdocCopierIsNewDoc(process, argument)) return kProcManDone;
  const std::string title = FormatSystemMessage("pagemg.6.title.ImpDoc", {static_cast<int>(gImpDocDocCounter++)});
  return ProcessControlNewdocCopierFinish(process, argument, title.c_str());
}

void ImpDocCheckParams(SZvCab* params, PDDoc doc, CmdParamRefusals* refusals) {
  CmdCheckSourceRange(params, doc, refusals);
  const SPageToolsParams tools = SPageToolsParams::FromCab(params);
  const ASInt32 action = ImpDocAction(tools);
  if (action == kImpDocDuplicate && tools.copies && (*tools.copies < 2 || *tools.copies > 999999))
    CmdRefuseParam(params, kPageToolsCopiesKey, GetSystemMessage("impdoc.err.nocopies"), refusals);
  if (action != kImpDocMove || MoveWhereFromParams(tools) != kMoveAfterNum) return;
  const std::size_t before = refusals->size();
  CmdCheckPageElem(params, kPageToolsMoveAfterPageKey, doc, refusals);
  if (refusals->size() == before && ImpDocMoveOverlapCheck(params, false, doc))
    CmdRefuseParam(params, kPageToolsMoveAfterPageKey, GetSystemMessage("impdoc.err.moveoverlap"), refusals);
}

bool ImpDocMoveOverlapCheck(SZvCab* params, bool report, PDDoc doc) {
  if (MoveWhereFromParams(SPageToolsParams::FromCab(params)) != kMoveAfterNum) return false;
  const ASInt32 from = GetSinglePageRangeElem(params, "Source:Range:From", doc, false);
  const ASInt32 to = GetSinglePageRangeElem(params, "Source:Range:To", doc, false);
  const ASInt32 after = GetSinglePageRangeElem(params, kPageToolsMoveAfterPageKey, doc, false);
  if (!(from <= after && after < to)) return false;
  if (report) ErrMessageUTF8(GetSystemMessage("impdoc.err.moveoverlap"));
  return true;
}

// ---- Dialog

namespace {

// Shows the pane that belongs to the chosen turn: the free rotation options for
// "Other", the choice of wide or tall pages otherwise. After loading, the
// rotate tab is usually hidden behind another one, so the turn is read from
// the radios whether shown or not (the key may be missing from the values).
int ImpDocRotationChanged(SMacDialogInfo* window, int, int, void*) {
  ZvCabPtr values = DialogCurrentValues(window, true);
  const bool other = RotateFromParams(SPageToolsParams::FromCab(values.get())) == 4;
  ZvCtlShowOrHideElemById(window, ZvCtlDataForDialog(window), other ? kFreePaneId : kOrientationPaneId, true);
  return zvCtlCbGoOn;
}

int ImpDocActionOk(SMacDialogInfo* window, int, int, void*) {
  ZvCabPtr values = DialogCurrentValues(window);
  if (!ImpDocValuesOk(values.get())) return zvCtlCbStop;
  // The move tab shows a range of pages, from and to, and nothing else: it is
  // what the run moves and what its history says, whatever another tab chose.
  if (ImpDocActionFromParams(values.get()) == kImpDocMove) {
    SZvCab* exported = ZvCtlExportCabForDialog(window);
    ZvCabPutAtom(exported, "Source:Range:RangeType", ASAtomFromString("SubDoc"));
    ZvCabPutAtom(exported, "Source:Range:EvenOdd", ASAtomFromString("Both"));
  }
  return zvCtlCbVerifyStoreEnd;
}

SZvCtlDialog* BuildImpDocDialog(bool interactive) {
  SZvCtlDialog* d = ZvCtlNewDialog(GetSystemMessage("dlg.impdoc1.title"), 0);
  SZvCab* entries = ZvCabNewInner();
  ZvCtlAddListItemToCab(entries, GetSystemMessage("impdoc.action.duplicatepages"), ASAtomFromString("DuplicatePages"));
  ZvCtlAddListItemToCab(entries, GetSystemMessage("impdoc.action.movepages"), ASAtomFromString("MovePages"));
  ZvCtlAddListItemToCab(entries, GetSystemMessage("impdoc.action.deletepages"), ASAtomFromString("DeletePages"));
  ZvCtlAddListItemToCab(entries, GetSystemMessage("impdoc.action.rotate"), ASAtomFromString("RotatePages"));
  const int tabs = ZvCtlStockTabCreate(d, nullptr, entries, nullptr, kPageToolsActionKey, nullptr);
  const std::uint32_t scope = interactive ? 0x1 : 0x1 | kPageScopeNoCurrentPage;

  SZvCtlElem* duplicate = ZvCtlAddNewElement(d, zvCtlAlternativePage, zvCtlFlag_Initially, -1, "", nullptr);
  SZvCtlElem* which = ZvCtlBuildMessageGroupBox(d, duplicate, "impdoc.box.duplicatewhich");
  ZvCtlStock_PageScope2(d, 0, which, nullptr, scope, nullptr, nullptr);
  SZvCtlElem* copies = ZvCtlBuildMessageGroupBox(d, duplicate, "dlg.insertblank1.box");
  ZvCtlStock_PromptCount(d, 0, copies, GetSystemMessage("dlg.insertblank1.filecopies"), nullptr, kPageToolsCopiesKey, 1,
                         999999, nullptr);
  ZvCtlBuildMessageText(d, copies, "dlg.insertblank1.collate.label");
  ZvCtlBuildMessageBoolRadio(d, copies, kPageToolsCollateKey, true, "dlg.insertblank1.collate.on",
                             zvCtlFlag_Initially | zvCtlFlag_SameRow);
  ZvCtlBuildMessageBoolRadio(d, copies, kPageToolsCollateKey, false, "dlg.insertblank1.collate.off");

  SZvCtlElem* move = ZvCtlAddNewElement(d, zvCtlAlternativePage, 0, -1, "", nullptr);
  SZvCtlElem* from = ZvCtlBuildMessageGroupBox(d, move, "impdoc.box.movefrom");
  ZvCtlBuildMessageText(d, from, "impdoc.move.from", zvCtlFlag_SameRow);
  ZvCtlStock_PageRangeIntOrStringInput(d, zvCtlFlag_SameRow, from, -1, "Source:Range:From");
  ZvCtlBuildMessageText(d, from, "impdoc.move.to", zvCtlFlag_SameRow);
  ZvCtlStock_PageRangeIntOrStringInput(d, 0, from, -1, "Source:Range:To");
  SZvCtlElem* where = ZvCtlBuildMessageGroupBox(d, move, "impdoc.box.movewhere");
  ZvCtlBuildMessageAtomRadio(d, where, kPageToolsMoveWhereKey, "AtStart", "dlg.insertblank1.6", zvCtlFlag_Initially);
  ZvCtlBuildMessageAtomRadio(d, where, kPageToolsMoveWhereKey, "AtEnd", "dlg.insertblank1.7");
  SZvCtlElem* afterNum = ZvCtlBuildMessageAtomRadio(d, where, kPageToolsMoveWhereKey, "AfterNum", "dlg.insertblank1.20",
                                                    zvCtlFlag_SameRow);
  SZvCtlElem* afterPage = ZvCtlStock_PageRangeIntOrStringInput(d, 0, where, kAfterNumId, kPageToolsMoveAfterPageKey);
  ZvCtlSetActionVisibleIfCheckedElem(afterNum, afterPage);

  SZvCtlElem* deletion = ZvCtlAddNewElement(d, zvCtlAlternativePage, 0, -1, "", nullptr);
  ZvCtlStock_PageScope2(d, 0, deletion, nullptr, scope, nullptr, nullptr);

  SZvCtlElem* rotate = ZvCtlAddNewElement(d, zvCtlAlternativePage, 0, -1, "", nullptr);
  SZvCtlElem* turns = ZvCtlBuildMessageGroupBox(d, rotate, "dlg.addpage1.26");
  ZvCtlStock_RotateRadioOnly(d, 0, turns, kPageToolsRotateKey, kPageToolsRotateDegreesKey, nullptr, false,
                             ImpDocRotationChanged, nullptr);
  SZvCtlElem* orientation =
      ZvCtlAddNewElement(d, zvCtlAlternativePage, zvCtlFlag_Initially, kOrientationPaneId, "", rotate);
  SZvCtlElem* selective = ZvCtlBuildMessageGroupBox(d, orientation, "impdoc.box.selectiverotate");
  ZvCtlBuildMessageAtomRadio(d, selective, kPageToolsOrientationKey, "All", "impdoc.rotate.all",
                             zvCtlFlag_Initially | zvCtlFlag_SameRow);
  ZvCtlBuildMessageAtomRadio(d, selective, kPageToolsOrientationKey, "Wide", "impdoc.rotate.wide", zvCtlFlag_SameRow);
  ZvCtlBuildMessageAtomRadio(d, selective, kPageToolsOrientationKey, "Tall", "impdoc.rotate.tall");
  SZvCtlElem* freePane = ZvCtlAddNewElement(d, zvCtlAlternativePage, 0, kFreePaneId, "", rotate);
  SZvCtlElem* free = ZvCtlBuildMessageGroupBox(d, freePane, "impdoc.box.freerotate");
  ZvCtlBuildMessageCheckBox(d, free, kPageToolsCropToOriginalCropBoxKey, "impdoc.rotate.croptooriginal");
  ZvCtlBuildMessageCheckBox(d, free, kPageToolsKeepPageSizeKey, "impdoc.rotate.keeporiginal");
  ZvCtlStock_PageScope2(d, 0, rotate, nullptr, scope, nullptr, nullptr);

  ZvCtlStockTabSetActionElem(d, tabs, ASAtomFromString("DuplicatePages"), zvCtlActShow, duplicate);
  ZvCtlStockTabSetActionElem(d, tabs, ASAtomFromString("MovePages"), zvCtlActShow, move);
  ZvCtlStockTabSetActionElem(d, tabs, ASAtomFromString("DeletePages"), zvCtlActShow, deletion);
  ZvCtlStockTabSetActionElem(d, tabs, ASAtomFromString("RotatePages"), zvCtlActShow, rotate);

  SZvCtlElem* ok =
      ZvCtlAddNewElement(d, zvCtlPushButton, zvCtlFlag_BottomAnchor | zvCtlFlag_VerifyStoreClose | zvCtlFlag_SameRow,
                         kOkId, GetSystemMessage("common.button.ok"), nullptr);
  ZvCtlSetActionCallback(ok, zvCtlTrigClick, ImpDocActionOk, nullptr);
  ZvCtlSetActionCallback(ok, zvCtlTrigAfterLoad, ImpDocRotationChanged, nullptr);
  ZvCtlStock_CancelButton(d);
  ZvCtlDialogSuggestSize(d, 400, 0);
  CmdDialogCheckParams(d, ASAtomFromString("PageTools"), true);
  return d;
}

}  // namespace

bool ImpDocValuesOk(SZvCab* values) {
  const SPageToolsParams params = SPageToolsParams::FromCab(values);
  const ASInt32 action = ImpDocAction(params);
  if (action == kImpDocDuplicate && params.copies.value_or(2) <= 1) {
    ErrMessageUTF8(GetSystemMessage("impdoc.err.nocopies"));
    return false;
  }
  if (action == kImpDocMove) {
    AVDoc front = AVAppGetActiveDoc();
    if (ImpDocMoveOverlapCheck(values, true, front ? AVDocGetPDDoc(front) : nullptr)) return false;
  }
  return true;
}

ASBool CmdMgrImpDocUI(SZvCab*, SZvCab* params) {
  const bool interactive = ZvCabGetBool(params, "Interactive", true);
  ZvCtlDialogPtr dialog(BuildImpDocDialog(interactive));
  return DialogRunModal(dialog.get(), params, interactive) == kOkId;
}

SZvCab* CmdMgrImpDocDescriber(SZvCab*, SZvCab* params) {
  SZvCab* lines = ZvCabNewInner();
  const SPageToolsParams tools = SPageToolsParams::FromCab(params);
  char text[1000];
  switch (ImpDocAction(tools)) {
    case kImpDocDelete:
      Line(lines, GetSystemMessage("impdoc.describe.delete"));
      DescribeRange(lines, params);
      break;
    case kImpDocRotate: {
      Line(lines, GetSystemMessage("impdoc.describe.rotate"));
      DescribeRange(lines, params);
      const ASInt32 rotate = ZvCabKnown(params, kPageToolsRotateKey) ? RotateFromParams(tools) : 0;
      const double degrees = rotate == 4 ? tools.rotateDegrees.value_or(0.0) : 90.0 * rotate;
      Line(lines, FormatSystemMessage("uiimp.6.desc.3", {RotateDescriptionFromDegrees(text, sizeof text, degrees)}));
      if (rotate == 4) {
        Line(lines, FormatSystemMessage("impdoc.describe.crop.rotate",
                                        {YesNoDescription(tools.cropToOriginalCropBox.value_or(true))}));
        Line(lines, FormatSystemMessage("impdoc.describe.crop.keepsize",
                                        {YesNoDescription(tools.keepPageSize.value_or(false))}));
      } else {
        Line(lines, OrientationDescription(OrientationFromParams(tools)));
      }
      break;
    }
    case kImpDocDuplicate:
      Line(lines, GetSystemMessage("impdoc.describe.duplicate"));
      DescribeRange(lines, params);
      Line(lines, FormatSystemMessage("common.desc.copies", {static_cast<int>(tools.copies.value_or(2))}));
      Line(lines, FormatSystemMessage("common.desc.collate", {YesNoDescription(tools.collate.value_or(true))}));
      break;
    case kImpDocMove:
      Line(lines, GetSystemMessage("impdoc.describe.move"));
      DescribeRange(lines, params);
      switch (MoveWhereFromParams(tools)) {
        case kMoveAfterNum:
          SPrintfUnboundedIntOrStringDecimalFormat(params, kPageToolsMoveAfterPageKey, 1, text, sizeof text,
                                                   GetSystemMessage("uivf.iblk.desc.6"));
          Line(lines, text);
          break;
        case kMoveAtEnd: Line(lines, GetSystemMessage("uivf.iblk.desc.4")); break;
        default:
          Line(lines,
               GetSystemMessage(tools.moveWhere.value_or(ASAtomFromString("BeforeCur")) == ASAtomFromString("AtStart")
                                    ? "uivf.iblk.desc.3"
                                    : "uivf.iblk.desc.7"));
          break;
      }
      break;
    default: break;
  }
  return lines;
}
