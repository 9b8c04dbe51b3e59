// The repeat command and the next-or-new-sheet action (see
// ManualImpositionRepeat.h). The repeat replays the pattern's Add records as
// commands of their own (unlogged, caller "Velm:RepeatManual"); when the
// source is another document, its pages are first copied in front of the
// target, so that source and target are one document while the placements
// are made, and removed again afterwards.
#include "imposition/ManualImpositionRepeat.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "commands/CmdColl.h"
#include "commands/CmdTypes.h"
#include "commands/ExecuteCommand.h"
#include "commands/ProcMan.h"
#include "core/cabinet/ZvCab.h"
#include "core/cabinet/ZvCabArray.h"
#include "core/cabinet/ZvCabStoredInput.h"
#include "core/cabinet/ZvCabValues.h"
#include "core/messages/MessageOutput.h"
#include "core/messages/MessageTable.h"
#include "core/glue/Holders.h"
#include "core/glue/ViewGlue.h"
#include "core/platform/ZvUuid.h"
#include "dialogs/status/StatusBox.h"
#include "engine/ImposePrefs.h"
#include "host/api/HostException.h"
#include "imposition/ManualImpositionCommands.h"
#include "imposition/ManualImpositionParams.h"
#include "imposition/ManualImpositionPlan.h"
#include "imposition/ManualImpositionUndo.h"
#include "pdf/PageBoxes.h"
#include "pdf/docutil/DocUtilities.h"
#include "pdf/pageinsert/PageInsertion.h"
#include "pdf/pagesizes/PageSizeCab.h"
#include "pdf/stamps/PageStamps.h"
#include "shell/ExportedPageSize.h"
#include "shell/Templates.h"

short gManualRepeatInProgress = 0;

namespace {

constexpr char kRequiresLabel[] = "vf4alphabase[VF 4.0/VBF 4.0 alpha]";

// The pages the source offers: the held pages in the batch form, else its page count.
ASInt32 SourcePageCount(PDDoc source) {
  ASInt32 held = 0;
  if (ManualImpositionInSourceInTarget(&held)) return held;
  return source != nullptr ? PDDocGetNumPages(source) : 0;
}

// The held source pages in front of the document's sheets (batch form only).
ASInt32 HeldPagesOf(PDDoc doc) {
  ASInt32 held = 0;
  if (ManualImpositionInSourceInTarget(&held) && doc == ManualImpositionGetTargetPDDoc()) return held;
  return 0;
}

// The progress of the status box over the whole repeat.
class RepeatProgress {
 public:
  RepeatProgress() {
    SetStatusBoxTextUtf8(GetSystemMessage("uiimp.6.status.repeat"));
    monitor_ = StatusBoxGetProgressMonitor(&data_, false);
    if (monitor_ != nullptr && monitor_->beginOperation != nullptr) monitor_->beginOperation(data_);
  }
  ~RepeatProgress() {
    if (monitor_ != nullptr && monitor_->endOperation != nullptr) monitor_->endOperation(data_);
    CloseStatusBox();
  }
  void SetDuration(ASInt32 duration) {
    if (monitor_ != nullptr && monitor_->setDuration != nullptr) monitor_->setDuration(duration, data_);
  }
  void Advance(ASInt32 by) {
    value_ += by;
    if (monitor_ != nullptr && monitor_->setCurrValue != nullptr) monitor_->setCurrValue(value_, data_);
  }
  ASProgressMonitor monitor() const { return monitor_; }
  void* data() const { return data_; }

 private:
  ASProgressMonitor monitor_ = nullptr;
  void* data_ = nullptr;
  ASInt32 value_ = 0;
};

// Clears the in-progress flag however the repeat ends.
struct RepeatInProgress {
  RepeatInProgress() { gManualRepeatInProgress = 1; }
  ~RepeatInProgress() { gManualRepeatInProgress = 0; }
};

// One step's replay inside its own status-box level, with ".InRepeat" set
// for its duration. Answers the placements made (0 when the step placed
// nothing), or -1 when the Add failed.
ASInt32 ReplayStep(SZvCab* stepParams, SZvCab* startParams, EManualAddMode mode, ASInt32 sourceIndex,
                   ASInt32 targetIndex, ASInt32 available) {
  PushStatusBox();
  SManualAddParams step = SManualAddParams::FromCab(stepParams);
  step.inRepeat = true;
  step.ToCab(stepParams);
  auto restore = ScopeGuard([stepParams] {
    SManualAddParams done = SManualAddParams::FromCab(stepParams);
    done.inRepeat.Clear(false);
    done.ToCab(stepParams);
    PopStatusBox();
  });
  if (sourceIndex >= available) return 0;
  if (mode == kAddFrontAndBack && sourceIndex + 1 >= available) {
    ZvCabPtr front(ZvCabDup(stepParams));
    SManualAddParams frontOnly = SManualAddParams::FromCab(front.get());
    frontOnly.addMode = kAddFrontOnly;
    frontOnly.ToCab(front.get());
    return ManualDoReplayOneCommand(front.get(), startParams, sourceIndex, targetIndex) ? 1 : -1;
  }
  if (!ManualDoReplayOneCommand(stepParams, startParams, sourceIndex, targetIndex)) return -1;
  return mode == kAddFrontAndBack ? 2 : 1;
}

}  // namespace

bool DoManualRepeatCalculations(SZvCab* list, ASInt32* pages, ASInt32* minReached, ASInt32* maxReached,
                                ASInt32* newSheets, short* repeatDone, SZvCab** repeatRecord) {
  SManualRun run;
  ManualReadRun(list, &run);
  SManualRepeatPlan plan;
  if (!ManualRepeatPlan(list, SourcePageCount(ManualImpositionGetSourcePDDoc()),
                        ManualImpositionGetTargetPDDocEffectivePageCount(), &plan))
    return false;
  if (pages != nullptr) *pages = plan.pages;
  if (minReached != nullptr) *minReached = plan.minReached;
  if (maxReached != nullptr) *maxReached = plan.maxReached;
  if (newSheets != nullptr) *newSheets = plan.newSheets;
  if (repeatDone != nullptr) *repeatDone = plan.repeatDone ? 1 : 0;
  if (repeatRecord != nullptr) *repeatRecord = run.repeatRecord;
  return true;
}

bool ManualNextOrNewSheetActionV4(AVDoc window, PDDoc doc, SZvCab* params, SZvCab* altParams, bool suppressLog) {
  if (window != nullptr) doc = AVDocGetPDDoc(window);
  if (doc == nullptr) return false;
  const SManualAddParams placement = SManualAddParams::FromCab(params);
  const ASInt32 a = placement.toPage;
  ASInt32 next = 0, needed = 0;
  ManualNextSheet(a, placement.mirror != kMirrorNone, &next, &needed);
  const ASInt32 held = HeldPagesOf(doc);
  const ASInt32 pages = PDDocGetNumPages(doc) - held;
  if (pages < needed) {
    SZvCab* sizeFrom = altParams != nullptr ? altParams : params;
    ZvCabPtr insert(ZvCabNewInner());
    ZvCabPutAtom(insert.get(), "Where", ASAtomFromString("AtEnd"));
    // The size is always given as a page-size cabinet under "Page".
    ZvCabPutAtom(insert.get(), "WhatSize", ASAtomFromString("Custom"));
    ZvCabPutInt(insert.get(), "Count", needed - pages);
    ZvCabPutInt(insert.get(), "Offset", pages + held);
    ZvCabPutBool(insert.get(), ".E1", true);
    if (suppressLog) ZvCabPutBool(insert.get(), "Params:SuppressLog", true);
    const SManualStartParams start = SManualStartParams::FromCab(sizeFrom);
    if (start.newTarget) {
      SZvCab* size = ZvCabGetCab(sizeFrom, ManualKey::kSize);
      STemplateInfo info{};
      if (size == nullptr || !ExportedPageSizeFillTemplateInfo(sizeFrom, ManualKey::kSize, &info, true)) {
        ErrMessageUTF8(GetSystemMessage("common.err.nopagesize"));
        return false;
      }
      ZvCabPutCab(insert.get(), "Page", ZvCabDup(size));
      const ASAtom orientation = start.sizeOrientation;
      if (orientation != ASAtomNull) ZvCabPutAtom(insert.get(), "PageOrientation", orientation);
    } else {
      const ASInt32 index = std::clamp(a, 1, std::max(1, pages)) - 1 + held;
      ASFixedPoint size{};
      GetTranslatedPageSizeByPageNum(doc, index, &size, kSizeCropBox);
      ZvCabPutCab(insert.get(), "Page", NewPageSizeCabBlankPoints(nullptr, true, size.h / 65536.0, size.v / 65536.0));
    }
    // The pages go into this document, whatever window is in front.
    if (ExecuteVFCommandWithSource(nullptr, doc, ASAtomFromString("InsertBlanks"), insert.get(), false, false, nullptr,
                                   nullptr, "Velm:ModelessClick") != 1 ||
        PDDocGetNumPages(doc) - held < needed)
      return false;
  }
  ManualSetToPage(params, next);
  if (window != nullptr) AVPageViewGoTo(AVDocGetPageView(window), next - 1 + held);
  return true;
}

bool ManualDoReplayOneCommand(SZvCab* stepParams, SZvCab* startParams, ASInt32 sourceIndex, ASInt32 targetIndex) {
  PDDoc target = ManualImpositionGetTargetPDDoc();
  AVDoc window = ManualImpositionGetTargetAVDoc();
  if (target == nullptr) {
    ErrMessageUTF8(GetSystemMessage("uiimp.6.notarget"));
    return false;
  }
  const SManualAddParams step = SManualAddParams::FromCab(stepParams);
  const ASInt32 copies = step.sourceIsTarget ? std::max(0, step.sourceCopies.value) : 0;
  const ASInt32 d = ManualStepTargetIndex(step.addMode, targetIndex - copies) + copies;
  for (ASInt32 e = ManualImpositionGetTargetPDDocEffectivePageCount(); d >= e;) {
    ZvCabPtr sheet(ZvCabDup(ManualImpositionPrepareExportCab()));
    SManualAddParams single = SManualAddParams::FromCab(sheet.get());
    single.mirror.Clear(kMirrorNone);
    single.toPage = e;
    single.ToCab(sheet.get());
    if (!ManualNextOrNewSheetActionV4(window, window != nullptr ? nullptr : target, sheet.get(), startParams, true))
      return false;
    const ASInt32 grown = ManualImpositionGetTargetPDDocEffectivePageCount();
    if (grown <= e) return false;
    e = grown;
  }
  ZvCabPtr run(ZvCabDup(stepParams));
  ZvCabPutBool(run.get(), "Params:SuppressLog", true);
  SManualAddParams placed = SManualAddParams::FromCab(run.get());
  placed.fromPage = sourceIndex + 1;
  placed.toPage = targetIndex + 1;
  placed.ToCab(run.get());
  return ExecuteVFCommandWithSource(window, window != nullptr ? nullptr : target,
                                    ASAtomFromString("ManualImpositionAdd"), run.get(), false, false, nullptr, nullptr,
                                    "Velm:RepeatManual") == 1;
}

EProcManOutcome ManualImpositionRepeatCallbackStart(SZvCab* process, SZvCab*) {
  PDDoc target = ManualImpositionGetTargetPDDoc();
  std::string damaged;
  ZvCabPtr history(target != nullptr ? ManualImpositionPDDocGetCommandListAsZvCab(target, &damaged) : nullptr);
  if (!damaged.empty()) {
    ErrMessageUTF8(FormatSystemMessage("cmdlist.err.damagedkey", {damaged}).c_str());
    return kProcManStopped;
  }
  if (target != nullptr) ProcManSetTargetPDDocKludge(process, target);
  SManualRun run;
  ZvCabPtr list(history ? GetRepeatableManualCommandList(history.get(), &run) : nullptr);
  if (!list || !run.anyAdd || run.startParams == nullptr) {
    ErrMessageUTF8(GetSystemMessage("uiimp.6.no.commands"));
    return kProcManStopped;
  }
  if (run.repeatFound) {
    // A run is repeated once. The refused attempt placed nothing, so it
    // records nothing either.
    ErrMessageUTF8("Already used repeat on this file");
    return kProcManStopped;
  }

  RepeatInProgress inProgress;
  // The target is not drawn page after page while the repeat works on it.
  ZvHiddenDocWindow hidden(ManualImpositionGetTargetAVDoc());
  const ASInt32 sheetsBefore = ManualImpositionGetTargetPDDocEffectivePageCount();
  PDDoc source = ManualImpositionGetSourcePDDoc();
  const ASInt32 sources = SourcePageCount(source);
  ASInt32 sourceStep = 0, targetStep = 0;
  ManualRunSteps(run, &sourceStep, &targetStep);
  SManualRepeatPlan plan;
  ManualRepeatPlan(list.get(), sources, sheetsBefore, &plan);
  const std::string group = ZvNewUuidText();

  ASInt32 placed = 0, highest = -1, copies = 0;
  ASInt32 copiesIn = 0;  // copies of the source standing in front of the target's own pages
  bool failed = false;
  {
    RepeatProgress progress;
    progress.SetDuration(plan.pages);
    try {
      if (source != nullptr && source != target) {
        copies = PDDocGetNumPages(source);
        const ASInt32 own = PDDocGetNumPages(target);
        {
          // Only the copies that went in are taken out again, never a sheet
          // (also when the insertion stops part way).
          auto countCopies = ScopeGuard([&] { copiesIn = std::clamp(PDDocGetNumPages(target) - own, 0, copies); });
          PDDocInsertAndStampPages(target, -1, source, 0, copies, 0, nullptr, nullptr, nullptr, nullptr, nullptr, false,
                                   false, gRemoveStructureInNewDoc != 0);
          countCopies.Dismiss();
        }
        copiesIn = copies;
        progress.SetDuration(plan.pages + copies);
        progress.Advance(copies);
        ManualImpositionSetSourcePDDoc(target);
      }
      const std::vector<ASInt32> keys = ZvCabArrayKeys(list.get());
      for (ASInt32 k = 1;
           !failed && static_cast<ASInt64>(run.minSource) + static_cast<ASInt64>(k) * sourceStep < sources; ++k) {
        if (CheckStatusBoxCancel(nullptr)) {
          failed = true;
          break;
        }
        for (auto key = keys.begin(); key != keys.end() && !failed; ++key) {
          const ASInt32 i = *key;
          ASInt32 sourceIndex = 0;
          EManualAddMode mode = kAddSingleSided;
          if (!CmdListItemIsManualAdd(list.get(), i, &sourceIndex, nullptr, nullptr, &mode)) continue;
          SZvCab* stepParams = ZvCabGetCab(ZvCabArrayCabUnderKey(list.get(), i), "Params");
          SManualAddParams step = SManualAddParams::FromCab(stepParams);
          step.groupId = group;
          if (copies > 0) {
            step.sourceIsTarget = true;
            step.sourceCopies = copies;
          }
          step.ToCab(stepParams);
          const ASInt32 t = std::clamp(step.toPage.value, 0, kManualMaxPageNumber) - 1;
          sourceIndex = ManualShiftedIndex(sourceIndex, k, sourceStep);
          const ASInt32 shifted = ManualShiftedIndex(t, k, targetStep);
          if (shifted > kManualMaxPageNumber) {
            failed = true;  // a pattern that would reach beyond any document
            break;
          }
          const ASInt32 targetIndex = shifted + copies;
          // Counted as the plan counts it, so that the progress ends at its total.
          progress.Advance(ManualStepPages(mode, sourceIndex, sources));
          const ASInt32 available = copies > 0 ? copies : SourcePageCount(ManualImpositionGetSourcePDDoc());
          const ASInt32 made = ReplayStep(stepParams, run.startParams, mode, sourceIndex, targetIndex, available);
          if (made < 0) {
            failed = true;
          } else if (made > 0) {
            placed += made;
            const EManualAddMode used = mode == kAddFrontAndBack && made == 1 ? kAddFrontOnly : mode;
            highest = std::max(highest, ManualShiftedIndex(ManualStepTargetIndex(used, t), k, targetStep));
          }
        }
      }
    } catch (const HostException& e) {
      // Shown here and ended as a failed repeat: what was placed stays, the
      // copies are removed below, and the record without a result keeps the
      // run from being repeated over the placements.
      AutoExceptionMessageUTF8(GetSystemMessage("uiimp.6.task.repeat"), e.code());
      failed = true;
    }
    if (copiesIn > 0 && PDDocGetNumPages(target) > copiesIn) {
      void* data = nullptr;
      PDDocDeletePagesWithBadStructRecovery(target, 0, copiesIn - 1, GetNullProgressMonitor(&data), data);
    }
  }

  // A repeat that stopped part way keeps what it placed, but its record has
  // no result: it cannot be undone, and the run cannot be repeated again.
  // The log of Adds would not show that record: the history is read instead.
  if (failed) {
    ManualImpositionFamilyLogClear();
    // Nothing placed: nothing happened to record.
    return ProcManOutcome(placed > 0);
  }
  if (placed == 0) {
    // No source page was left for the pattern: nothing happened to record.
    ErrMessageUTF8(GetSystemMessage("uiimp.6.repeat.inf.6"));
    return kProcManStopped;
  }
  SManualRepeatResult done;
  done.pages = placed;
  done.firstSheet = run.maxTarget + 1;
  done.addSheets = std::max(0, ManualImpositionGetTargetPDDocEffectivePageCount() - sheetsBefore);
  done.overlaid = ManualOverlaidSheets(highest, sheetsBefore, run.maxTarget);
  done.groupId = group;
  ZvCabPtr result(ZvCabNewInner());
  done.ToCab(result.get());
  ZvCabPutCab(process, "Result", result.release());
  return kProcManDone;
}

ASBool CmdMgrManualImpositionRepeatUI(SZvCab*, SZvCab* params) {
  if (ConfirmMessageUTF8("Repeat to use up all remaining pages?", 2) != 1) return false;
  // Removed and written again, so that the label stays the last entry.
  SManualAddParams p = SManualAddParams::FromCab(params);
  p.requiredVersion.Clear("");
  p.ToCab(params);
  p.requiredVersion = kRequiresLabel;
  p.ToCab(params);
  return true;
}

SZvCab* CmdMgrManualImpositionRepeatDescriber(SZvCab*, SZvCab*) { return ZvCabNewInner(); }

SZvCab* NewCmdMgrForManualImpositionRepeat() {
  SZvCab* manager = NewCmdMgr("impmenu1.cmd.repeatmanual", "ManualImpositionRepeat");
  ZvCabPutCab(manager, "DefaultParams", ZvCabNewInner());
  CmdPutCallback(manager, "Control:Start", ManualImpositionRepeatCallbackStart);
  CmdPutCallback(manager, "Control:Undo", ManualRepeatV4CallbackUndo);
  CmdPutPropertyProc(manager, "Control:Props:CanUndo", ManualRepeatV4CanUndoCallback);
  ZvCabPutBool(manager, "Control:Props:CanHandleAToA", true);
  ZvCabPutBool(manager, "Control:Props:PerhapsHideDoc", true);
  ZvCabPutBool(manager, "Control:Props:ManualImpositionFamily", true);
  CmdMgrSetUI(manager, CmdMgrManualImpositionRepeatUI);
  CmdMgrSetDescriber(manager, CmdMgrManualImpositionRepeatDescriber);
  return manager;
}
