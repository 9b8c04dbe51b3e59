// The stick on art command (see StickOnArt.h).
#include "marking/StickOnArt.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "commands/CmdColl.h"
#include "commands/CmdParamsCheck.h"
#include "commands/CmdTypes.h"
#include "commands/ProcMan.h"
#include "core/cabinet/ZvCab.h"
#include "core/cabinet/ZvCabValues.h"
#include "core/glue/HostGlue.h"
#include "core/glue/Holders.h"
#include "core/messages/MessageOutput.h"
#include "core/messages/MessageTable.h"
#include "core/platform/ZvUuid.h"
#include "dialogs/status/StatusBox.h"
#include "engine/ImposeRun.h"
#include "engine/ImposeSettings.h"
#include "engine/PageMerge.h"
#include "host/api/HostException.h"
#include "marking/StickOnArtDialog.h"
#include "marking/StickOnArtParams.h"
#include "marking/StickOnArtPlacement.h"
#include "marking/StripOff.h"
#include "pdf/PageAccess.h"
#include "pdf/PageBoxes.h"
#include "pdf/pageinsert/PageInsertion.h"
#include "shell/DescriberPhrases.h"
#include "shell/InsertPages.h"

namespace {

// Range checks of the run: parameter errors are reported, the page counts are not checked.
constexpr ASInt32 kReportRangeErrors = 4;

bool UsableScale(double value) { return std::isfinite(value) && value > 0; }

// Opens the art file and settles which of its pages take part and how their
// bleed is treated. False (nothing to insert) when the file cannot be opened,
// its range lies beyond it, or the bleed prompt was cancelled.
bool PrepareArt(SZvCab* params, ASInt32* from, ASInt32* to) {
  PDDocPtr art(OpenForInsertFile(params, kStickOnArtDIPathKey, kStickOnArtPathKey, true, nullptr));
  if (!art) return false;
  if (!StickOnArtArtRange(art.get(), params, true, from, to)) {
    ErrMessageUTF8(GetSystemMessage("imutil1.error.firstpage.outofrange"));
    return false;
  }
  if (ImpositionBleedModeOf(params) != kBleedModePrompt) return true;
  // The first page with a bleed asks; the answer goes into "BleedMode", so
  // that the pages after it pass without asking.
  for (ASInt32 i = *from; i <= *to; ++i) {
    PDPagePtr page(ZvPDDocAcquirePage(art.get(), i));
    if (ImpositionBleedModeCheck(art.get(), page.get(), params) == 0) return false;
  }
  return true;
}

// The appended art pages (indices artFirst .. artFirst + artCount - 1 of
// doc) and the target range first .. last they go on.
struct SArtRun {
  PDDoc doc = nullptr;
  ASInt32 first = 0, last = 0;
  ASInt32 artFirst = 0, artCount = 0;
};

// Places the appended art pages on the target range in turn. True when the
// user cancelled.
bool PlaceArt(SZvCab* process, SZvCab* params, SPageMergeInfo* merge, const SArtRun& run) {
  const auto [doc, first, last, artFirst, artCount] = run;
  StatusBoxOperation status("pagemg.2.status.imposingpages", last - first + 1);
  ZvCancelClearFlag();
  PerImpositionPrefsRestorer prefs{PerImpositionPrefsStart(params)};
  ASInt32 art = artFirst;
  for (ASInt32 i = first; i <= last; ++i) {
    if (ProcManPagePassesEvenOdd(process, i)) {
      StickOnOneArt(merge, doc, params, i, art);
      art = art + 1 < artFirst + artCount ? art + 1 : artFirst;
    }
    status.Set(i - first + 1);
    CheckStatusBoxZvCancel(nullptr);
    if (ZvCancelTestFlag()) return true;
  }
  return false;
}

void DeletePages(PDDoc doc, ASInt32 first, ASInt32 count) {
  PDDocDeletePagesWithBadStructRecovery(doc, first, first + count - 1, nullptr, nullptr);
}

void Line(SZvCab* description, const std::string& text) { ZvCabPutStringCopy(description, "", text.c_str()); }

// The art pages appended at pageCount are measured before any is placed: one
// larger in points than the 16.16 numbers span is refused as the page of the
// art file it is (the page-size refusal would name its place behind the
// document's own pages, a page the user's document does not have).
void RefuseArtTooLarge(SZvCab* params, PDDoc doc, ASInt32 pageCount, ASInt32 inserted, ASInt32 from) {
  for (ASInt32 k = 0; k < inserted; ++k) {
    const PDPagePtr art(ZvPDDocAcquirePage(doc, pageCount + k));
    ASFixedPoint size{};
    try {
      GetPhysicalPageSize(art.get(), &size, kSizeCropBox);
      GetPhysicalPageSize(art.get(), &size, kSizeTrimBox);
    } catch (const HostException&) {
      std::string path;
      StickOnArtGetPathNameFromParams(params, &path);
      const std::string text =
          FormatSystemMessage("uivf.stickpages.err.arttoolarge", {static_cast<int>(from + k + 1), path.c_str(), 32767});
      ASRaise(ASRegisterErrorStringForText(text.c_str()));
    }
  }
}

}  // namespace

// ---- The command manager

SZvCab* NewCmdMgrForStickOnArt() {
  SZvCab* manager = NewCmdMgr("impmenu1.cmd.stickonpages", "StickOnPages");
  SStickOnArtParams defaults;
  defaults.align = ASAtomFromString("TL");
  defaults.xOff = defaults.yOff = 0.0;
  defaults.preserveAspectRatio = true;
  defaults.ToCab(ZvCabGetCab(manager, "DefaultParams"));
  CmdPutCallback(manager, "Control:Start", StickOnArtCallBackStart);
  CmdPutCallback(manager, "Control:Undo", StickOnArtCallbackUndo);
  CmdMgrSetUI(manager, CmdMgrStickOnArtUI);
  CmdMgrSetDescriber(manager, CmdMgrStickOnArtDescriber);
  CmdMgrSetParamsCheck(manager, StickOnArtCheckParams);
  ZvCabPutBool(manager, "Control:Props:CanHandleAToA", true);
  ZvCabPutBool(manager, "Control:Props:WorksOnPages", true);
  CmdPutPropertyProc(manager, "Control:Props:CanUndo", StickOnArtCanUndoCallback);
  return manager;
}

void StickOnArtCheckParams(SZvCab* params, PDDoc doc, CmdParamRefusals* refusals) {
  CmdCheckSourceRange(params, doc, refusals);
  const ASAtom mode = SStickOnArtParams::FromCab(params).scaleMode.value_or(ASAtomNull);
  // A scale as the other imposition commands take one; a size of 0 or more.
  if (mode == ASAtomFromString("Fixed"))
    CmdCheckParamRange(params, kStickOnArtScaleByKey, ECmdParamKind::kNumber, 0.01, 100, refusals);
  if (mode == ASAtomFromString("ToSize")) {
    CmdCheckParamRange(params, kStickOnArtScaleToWidthKey, ECmdParamKind::kLength, 0, kCmdMaxLength, refusals);
    CmdCheckParamRange(params, kStickOnArtScaleToHeightKey, ECmdParamKind::kLength, 0, kCmdMaxLength, refusals);
  }
}

// ---- Process callbacks

bool StickOnArtScaleIsUnusable(SZvCab* cab) {
  const SStickOnArtParams params = SStickOnArtParams::FromCab(cab);
  // A scale of another type than a number counts as 0.
  const auto unusable = [cab](const char* key, const std::optional<double>& scale) {
    return ZvCabKnown(cab, key) && !UsableScale(scale.value_or(0.0));
  };
  if (params.scaleMode.value_or(ASAtomNull) == ASAtomFromString("ToSize"))
    return unusable(kStickOnArtScaleToWidthKey, params.scaleToWidth) ||
           unusable(kStickOnArtScaleToHeightKey, params.scaleToHeight);
  return unusable(kStickOnArtScaleByKey, params.scaleBy);
}

EProcManOutcome StickOnArtCallBackStart(SZvCab* process, SZvCab*) {
  SZvCab* params = ZvCabGetCab(process, "Params");
  PDDoc doc = ProcManGetSourcePDDoc(process);
  if (params == nullptr || doc == nullptr) return kProcManStopped;
  const ASInt32 pageCount = PDDocGetNumPages(doc);
  const ASInt32 toDo = ProcManGetNumPagesToDo(process);
  if (!ZvCabKnown(params, kStickOnArtDIPathKey) && !ZvCabKnown(params, kStickOnArtPathKey))
    ASRaise(InsertNoFileError());
  // A scale of 0 or below would be refused by the merge part way through;
  // refused here, before anything is inserted.
  if (StickOnArtScaleIsUnusable(params)) {
    ParamError(process, GetSystemMessage("common.err.noscale"));
    return kProcManStopped;
  }
  ASInt32 first = 0, last = 0, step = 1;
  ProcManResolveRange(process, &first, &last, &step, kReportRangeErrors);
  if (ProcManIsCancelled(process)) return kProcManStopped;
  // A range without a page of the document places nothing: said, not recorded.
  if (toDo <= 0) {
    ProcManRefuseEmptyRange(process);
    return kProcManStopped;
  }
  // The art pages are appended after the document's own: only those are targets.
  last = std::min(last, pageCount - 1);

  PageMergeInfoPtr merge(NewPageMergeInfo());
  char group[100] = "";
  PlatformMakeUUidString(group, sizeof group);
  PageMergeSetBDCExtra(merge.get(), ("/Class(Art)/GroupID(" + std::string(group) + ")").c_str());
  ZvCabPutStringCopy(process, "Result:GroupID", group);

  ASInt32 from = 0, to = 0, inserted = 0;
  if (PrepareArt(params, &from, &to)) {
    ZvCabPtr insert(ZvCabNewInner());
    for (const char* key : {kStickOnArtDIPathKey, kStickOnArtPathKey})
      if (const char* path = ZvCabGetString(params, key)) ZvCabPutStringCopy(insert.get(), key, path);
    // The insertion's own parameters: the art file's page range to append.
    ZvCabPutAtom(insert.get(), "Range", ASAtomFromString("SubDoc"));
    ZvCabPutInt(insert.get(), "FromPage", from + 1);
    ZvCabPutInt(insert.get(), "ToPage", to + 1);
    // An insertion the user cancelled (or that failed part way, with its
    // message shown) places nothing: its pages go again.
    if (!InsertFilePages(doc, pageCount - 1, insert.get(), true, &inserted) && inserted > 0) {
      DeletePages(doc, pageCount, inserted);
      inserted = 0;
    }
  }
  bool cancelled = false;
  if (inserted > 0) {
    // The appended pages never stay in the user's document: they go again
    // when a placement fails, before the error passes on.
    ScopeGuard dropAppended([&] { ImposeTakeBackPagesFrom(doc, pageCount); });
    RefuseArtTooLarge(params, doc, pageCount, inserted, from);
    cancelled = PlaceArt(process, params, merge.get(), {doc, first, last, pageCount, inserted});
    dropAppended.Dismiss();
    DeletePages(doc, pageCount, inserted);
  }
  return ProcManOutcome(inserted > 0 && !cancelled);
}

EProcManOutcome StickOnArtCallbackUndo(SZvCab* process, SZvCab*) {
  PDDoc doc = ProcManGetSourcePDDoc(process);
  const char* group = ZvCabGetString(process, "Result:GroupID");
  if (doc != nullptr && group != nullptr && UndoStickOnArt(doc, group)) {
    ZvCabPutBool(process, "ProcMan:Undone", true);
    return kProcManDone;
  }
  ErrMessageUTF8(GetSystemMessage("common.err.undofailed"));
  return kProcManStopped;
}

ASBool StickOnArtCanUndoCallback(SZvCab* cab, SZvCab*) { return ZvCabGetString(cab, "Result:GroupID") != nullptr; }

// ---- Describer

SZvCab* CmdMgrStickOnArtDescriber(SZvCab*, SZvCab* params) {
  SZvCab* description = ZvCabNewInner();
  const SStickOnArtParams art = SStickOnArtParams::FromCab(params);
  // "Path", else (missing or empty) "DIPath".
  const auto text = [](const std::optional<std::string>& value) {
    return value && !value->empty() ? value->c_str() : nullptr;
  };
  const char* path = text(art.path) != nullptr ? text(art.path) : text(art.diPath);
  Line(description,
       std::string(GetSystemMessage("common.desc.source.prefix")) +
           FormatSystemMessage("common.desc.file", {path != nullptr ? path : GetSystemMessage("common.unknownorbad")}));
  const bool wholeFile = art.range.value_or(ASAtomFromString("AllDoc")) == ASAtomFromString("AllDoc");
  DescribeRangeWithCustomData(description, params, GetSystemMessage("common.desc.source.prefix"),
                              ASAtomFromString("Both"), ASAtomFromString(wholeFile ? "AllDoc" : "SubDoc"),
                              kStickOnArtFromPageKey, kStickOnArtToPageKey, "WillNotOccur", "WillNotOccur");
  DescribeRangeWithCustomData(description, params, GetSystemMessage("common.desc.target.prefix"),
                              ZvCabGetAtom(params, "Source:Range:EvenOdd", ASAtomFromString("Both")),
                              ZvCabGetAtom(params, "Source:Range:RangeType", ASAtomFromString("AllDoc")),
                              "Source:Range:From", "Source:Range:To", "WillNotOccur", "WillNotOccur");
  StickOnArtCommonParamsDescriber(description, params);
  return description;
}

// ---- Parameters

bool StickOnArtGetPathNameFromParams(SZvCab* params, std::string* path) {
  const SStickOnArtParams art = SStickOnArtParams::FromCab(params);
  if (!art.path) return false;
  *path = *art.path;
  return !path->empty();
}

// ---- Which art page goes where

bool StickOnArtArtRange(PDDoc artDoc, SZvCab* params, bool raise, ASInt32* first, ASInt32* last) {
  const ASInt32 count = PDDocGetNumPages(artDoc);
  *first = 0;
  *last = count - 1;
  if (SStickOnArtParams::FromCab(params).range.value_or(ASAtomFromString("AllDoc")) != ASAtomFromString("AllDoc")) {
    *first = std::max(0, GetSinglePageRangeElemWithDefault(params, kStickOnArtFromPageKey, artDoc, 1, raise));
    *last = std::max(*first, std::min(count - 1, GetSinglePageRangeElemWithDefault(params, kStickOnArtToPageKey, artDoc,
                                                                                   count, raise)));
  }
  return *first < count;
}

ASInt32 StickOnArtGetOffsetOfNthSourcePageToPlace(PDDoc artDoc, SZvCab* params, ASInt32 n) {
  ASInt32 first = 0, last = 0;
  if (!StickOnArtArtRange(artDoc, params, false, &first, &last) || n < 0) return -1;
  return first + n % (last - first + 1);
}

bool StickOnArtGetOffsetOfSourcePageToPlaceGivenTargetPageOffset(PDDoc artDoc, AVDoc avDoc, PDDoc pdDoc, SZvCab* params,
                                                                 ASInt32 targetIndex, ASInt32* artIndex) {
  if (artDoc == nullptr || pdDoc == nullptr) return false;
  ProcManCheckSourceChangeDoc(params, avDoc, pdDoc);
  ASInt32 first = 0, last = 0, step = 1;
  ProcManResolveRange(params, &first, &last, &step, 0);
  if (!ProcManPagePassesEvenOdd(params, targetIndex) || targetIndex < first || targetIndex > last) return false;
  const ASAtom evenOdd = ZvCabGetAtom(params, "Source:Range:EvenOdd", ASAtomNull);
  ASInt32 n = targetIndex - first;
  if (evenOdd == ASAtomFromString("Odd") || evenOdd == ASAtomFromString("Even")) n /= 2;
  *artIndex = StickOnArtGetOffsetOfNthSourcePageToPlace(artDoc, params, n);
  return *artIndex >= 0;
}

bool StickOnArtGetBoundingRect2(AVDoc avDoc, PDDoc pdDoc, ASInt32 targetIndex, PDDoc artDoc, SZvCab* params,
                                SArtRect* box) {
  ASInt32 art = -1;
  if (!StickOnArtGetOffsetOfSourcePageToPlaceGivenTargetPageOffset(artDoc, avDoc, pdDoc, params, targetIndex, &art))
    return false;
  *box = StickOnArtGetBoundingRect(pdDoc, targetIndex, artDoc, art, params);
  return true;
}
