/*
 * Places pages of a source document one by one on the sheets of a target document, through the
 * commands ManualImpositionStart and ManualImpositionAdd. Start settles source, target and the
 * target's history; Add then reads its record and goes through PlaceOne, which writes the next
 * source page back into the parameters. Source and target live in one state cabinet, stored as a
 * window or as a plain document under the same key, and have to be set before an Add. In the batch
 * form one document is both: its first pages are the source and the sheets follow them, so sheet
 * numbers are shifted by the held page count. The hooks at the end of the first unnamed namespace
 * end that form when other work comes in between.
 */
#include "imposition/ManualImpositionCommands.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "commands/CmdColl.h"
#include "commands/CmdListDoc.h"
#include "commands/CmdParamsCheck.h"
#include "commands/CmdTypes.h"
#include "commands/CommandSeams.h"
#include "commands/ExecuteCommand.h"
#include "commands/ProcMan.h"
#include "engine/ImposeParamRanges.h"
#include "core/cabinet/ZvCab.h"
#include "core/cabinet/ZvCabArray.h"
#include "core/cabinet/ZvCabStoredInput.h"
#include "core/cabinet/ZvCabValues.h"
#include "core/glue/Holders.h"
#include "core/messages/MessageOutput.h"
#include "core/messages/MessageTable.h"
#include "core/text/Utf8Cut.h"
#include "engine/CropMarks.h"
#include "host/api/HostException.h"
#include "engine/ImposeSettings.h"
#include "engine/ImposedRead.h"
#include "engine/JoinPlace.h"
#include "dialogs/DocHelpers.h"
#include "engine/NupSheets.h"
#include "engine/PageMerge.h"
#include "host/api/AVNotifications.h"
#include "imposition/CropMarkSetup.h"
#include "imposition/ManualImpositionPalette.h"
#include "imposition/ManualImpositionParams.h"
#include "imposition/ManualImpositionPlan.h"
#include "imposition/ManualImpositionRepeat.h"
#include "imposition/ManualImpositionUndo.h"
#include "pdf/PageAccess.h"
#include "pdf/PageBoxes.h"
#include "shell/DescriberPhrases.h"
#include "shell/GeneralPrefs.h"
#include "pdf/pageinsert/PageInsertion.h"
#include "pdf/stamps/PageStamps.h"
#include "shell/ExportedPageSize.h"
#include "shell/InsertPages.h"
#include "shell/Templates.h"

namespace {

// Source and target may be stored as a window or as a document under one key; these type names
// tell the two apart when the pointer is read back.
constexpr char kAVDocType[] = "ZvAVDoc";
constexpr char kPDDocType[] = "ZvPDDoc";

// What lasts from one command, palette event or replayed record to the
// next: the state cabinet (the palette's settings, the source and target),
// the log of the target's manual steps, and the batch form.
SZvCab* gState = nullptr;

// Copies of the Start and Add records of one target, made as they are logged.
struct SFamilyLog {
  // Made at the first logged record and then kept; EmptyCommandLog empties it without freeing it.
  // The records belong to doc and are dropped when another document is logged.
  SZvCab* records = nullptr;
  PDDoc doc = nullptr;
} gLog;

// The batch form: the source's pages stand in front of the sheets of one
// document until the batch ends.
struct SBatchForm {
  bool active = false;
  ASInt32 heldPages = 0;
} gBatch;

// The held source pages in front of the sheets (0 outside the batch form).
ASInt32 HeldPages() { return gBatch.active ? gBatch.heldPages : 0; }

// Set once an Add has tried a placement and cleared when the target is set or closed. It decides
// whether a Start recorded from the palette may still call its target new.
bool gSomeImposedInThisTarget = false;
// Null until the palette registers itself; its functions may be null one by one too, so each is
// tested before its call.
const SManualImpositionPaletteHooks* gPalette = nullptr;

struct SFindWindow {
  AVDoc wanted;
  bool found;
};

// A stored window is used only while it is still open.
bool WindowIsOpen(AVDoc doc) {
  // The stored pointer may be stale, so it is compared with the open windows and not used for
  // anything else. The callback returns false at the match, which ends the enumeration.
  if (doc == nullptr) return false;
  SFindWindow find{doc, false};
  AVAppEnumDocs(
      [](AVDoc open, void* data) -> ASBool {
        auto* f = static_cast<SFindWindow*>(data);
        if (open == f->wanted) f->found = true;
        return !f->found;
      },
      &find);
  return find.found;
}

// Clears the key when its window is no longer open, so a later call does not meet the stale
// pointer again. A key holding a plain document gives null here.
AVDoc StoredWindow(const char* key) {
  if (gState == nullptr) return nullptr;
  auto* doc = static_cast<AVDoc>(ZvCabGetPointerNamedType(gState, key, kAVDocType));
  if (doc != nullptr && !WindowIsOpen(doc)) {
    ZvCabRemove(gState, key);
    return nullptr;
  }
  return doc;
}

// The window form is tried first; the document form, used by the batch, comes after it. A stale
// window has been removed by StoredWindow by then, so the second lookup does not find it.
PDDoc StoredDocument(const char* key) {
  if (AVDoc window = StoredWindow(key)) return AVDocGetPDDoc(window);
  if (gState == nullptr) return nullptr;
  return static_cast<PDDoc>(ZvCabGetPointerNamedType(gState, key, kPDDocType));
}

void EmptyCommandLog() {
  if (gLog.records != nullptr) ZvCabMakeEmpty(gLog.records);
  gLog.doc = nullptr;
}

// The state's page number of the source or of the target.
void PutStatePage(const char* key, ASInt32 page) {
  // Compares the addresses of the keys and not their text: callers must pass ManualKey::kFromDoc
  // or ManualKey::kToDoc themselves, since an equal string from elsewhere would count as the
  // target.
  if (key == ManualKey::kFromDoc) ManualSetFromPage(gState, page);
  else ManualSetToPage(gState, page);
}

// The key is removed first because it may hold the document form. A null window leaves the page
// number as it was; otherwise the page shown in the window becomes the current one, counted from 1
// (view page 0 is stored as 1). The log is emptied on a change of source too, as it belongs to the
// former pair.
void SetWindow(const char* key, AVDoc doc, bool updatePalette) {
  if (gState == nullptr) return;
  ZvCabRemove(gState, key);
  if (doc != nullptr) {
    ZvCabPutPointerNamedType(gState, key, kAVDocType, doc, nullptr);
    PutStatePage(key, AVPageViewGetPageNum(AVDocGetPageView(doc)) + 1);
  }
  if (updatePalette && gPalette != nullptr) {
    void (*changed)() = key == ManualKey::kFromDoc ? gPalette->sourceChanged : gPalette->targetChanged;
    if (changed != nullptr) changed();
  }
  EmptyCommandLog();
}

// The counterpart of SetWindow for a document without a window: there is no view to ask, so the
// page starts at 1, also when the document is cleared, and the palette is not told.
void SetDocument(const char* key, PDDoc doc) {
  if (gState == nullptr) return;
  ZvCabRemove(gState, key);
  if (doc != nullptr) ZvCabPutPointerNamedType(gState, key, kPDDocType, doc, nullptr);
  PutStatePage(key, 1);
  EmptyCommandLog();
}

// A window closes: a source or target stored as that window, or as its
// document (the batch form stores documents), is cleared, so that no
// pointer to a closed document stays in the state. Registered when the
// state cabinet is made, so it works also while the palette was never open.
void DocumentClosed(AVDoc window, void*) {
  if (gState == nullptr || window == nullptr) return;
  PDDoc doc = AVDocGetPDDoc(window);
  bool windowCleared = false;
  // Both keys are checked because one document can be source and target at once, as in the batch
  // form.
  for (const char* key : {ManualKey::kFromDoc, ManualKey::kToDoc}) {
    const bool isSource = key == ManualKey::kFromDoc;
    if (ZvCabGetPointerNamedType(gState, key, kAVDocType) == window) {
      // Asked for once and before the first key is cleared, while the state still names the
      // closing window; clearing calls back into the palette.
      if (!windowCleared && gPalette != nullptr && gPalette->storeElements != nullptr) gPalette->storeElements();
      if (isSource) ManualImpositionSetSourceAVDoc(nullptr, true);
      else ManualImpositionSetTargetAVDoc(nullptr, true);
      windowCleared = true;
    } else if (doc != nullptr && ZvCabGetPointerNamedType(gState, key, kPDDocType) == doc) {
      SetDocument(key, nullptr);
      if (!isSource) {
        // SetDocument does not touch this flag, unlike ManualImpositionSetTargetPDDoc, so it is
        // reset here.
        gSomeImposedInThisTarget = false;
        // The batch form's document is gone with its source pages.
        gBatch.active = false;
        gBatch.heldPages = 0;
      }
    }
  }
  // Covers a document that was logged but is neither source nor target now. Without this a new
  // document at the same address could be taken for the logged one.
  if (doc != nullptr && doc == gLog.doc) EmptyCommandLog();
  // Told last, when both keys have been dealt with, so that the palette does not find the closed
  // window in either.
  if (windowCleared && gPalette != nullptr && gPalette->windowClosed != nullptr) gPalette->windowClosed();
}

// Shows the message and returns false, so that a caller can report and leave in one statement.
bool Fail(const char* key) {
  ErrMessageUTF8(GetSystemMessage(key));
  return false;
}

bool FailRange(const char* key, ASInt32 page, ASInt32 count) {
  ErrMessageUTF8(FormatSystemMessage(key, {page, count}).c_str());
  return false;
}

// A copy of the state without what only the palette and this process know
// (windows, screens, group states), as the parameters of a recorded command.
SZvCab* StateParamsCopy() {
  // The state must exist; the caller has found a target window in it before. The caller owns the
  // copy.
  SZvCab* copy = ZvCabDup(gState);
  ManualRemoveProcessEntries(copy);
  return copy;
}

// One placement (FrontAndBack is two of these).
bool PlaceOne(SZvCab* params, SZvCab* result) {
  // Source and target come from the state and not from params, which carry page numbers and
  // settings alone.
  PDDoc target = ManualImpositionGetTargetPDDoc();
  PDDoc source = ManualImpositionGetSourcePDDoc();
  const SManualAddParams p = SManualAddParams::FromCab(params);
  const EManualAddMode mode = p.addMode;
  const EManualMirrorMode mirror = p.mirror;
  // A repeat that works on copies of the source pages in front of the target
  // (".OPC" of them) counts sheet sides from behind the copies.
  const ASInt32 copies = p.sourceIsTarget ? std::clamp(p.sourceCopies.value, 0, kManualMaxPageNumber) : 0;
  // Page numbers may come from stored histories: kept where the arithmetic
  // below cannot overflow (an out-of-range page is refused further down).
  const ASInt32 askedPage = std::clamp(p.toPage.value, 0, kManualMaxPageNumber + 1);
  // The copies are taken off before the add mode maps the page and put back after it. With 4
  // copies and page 7 asked for, the mode sees 3 and the result moves up by 4 again; with page 2
  // asked for, behind is 2 and the mode sees 0.
  const ASInt32 behind = std::min(copies, askedPage);
  ASInt32 toPage = ManualAddModeTargetPage(mode, askedPage - behind) + behind;
  const ASInt32 fromPage = p.fromPage;
  SCropMarkDesc desc;
  // Gives the descriptor its defaults; the command's own crop mark settings replace them further
  // down when crop marks are on.
  ResolveCropMarkRequest(&desc, nullptr);

  std::string extra;
  if (p.groupId.present) extra = ManualGroupIdMark(p.groupId.value.c_str());
  if (target == nullptr) return Fail("uiimp.6.notarget");
  if (source == nullptr) return Fail("uiimp.6.mustselectsource");
  // One document as both is accepted in two cases: the batch form, where the held pages keep
  // source and sheets apart, and a repeat working on source copies in the target.
  if (source == target && !gBatch.active && !p.sourceIsTarget) return Fail("uiimp.6.sourceandtargetsame");

  EWhichCorner corner = p.corner;
  EWhatRotate rotate = p.rotate;
  // The back of a FrontAndBack placement is mirrored here as well, because it comes back through
  // this method as kAddBackOnly.
  if (mode == kAddBackOnly) {
    corner = ManualImpositionMirrorCorner(corner, mirror);
    rotate = ManualImpositionMirrorRotate(rotate, mirror);
  }

  // Both halves run on copies of params with their own add mode, so that the source page each half
  // advances does not reach the caller's cabinet. A refused front ends the placement before the
  // back is tried.
  if (mode == kAddFrontAndBack) {
    ZvCabPtr front(ZvCabDup(params));
    SManualAddParams frontParams = p;
    frontParams.addMode = kAddFrontOnly;
    frontParams.toPage = toPage;
    frontParams.ToCab(front.get());
    if (!PlaceOne(front.get(), result)) return false;
    const ASInt32 sources = gBatch.active ? gBatch.heldPages : PDDocGetNumPages(source);
    // The last source page may have no partner for the back: with 5 source pages and page 5 in
    // front, the front alone is a complete placement.
    if (fromPage >= sources) return true;
    ZvCabPtr back(ZvCabDup(params));
    SManualAddParams backParams = p;
    backParams.addMode = kAddBackOnly;
    backParams.fromPage = fromPage + 1;
    backParams.toPage = toPage;
    backParams.ToCab(back.get());
    // The back reports into a cabinet of its own, since it would write the same entries as the
    // front. Its page id and time then join the front's result as pageId2 and time2, so that one
    // result names both placements.
    ZvCabPtr backResult(ZvCabNewInner());
    const bool ok = PlaceOne(back.get(), backResult.get());
    if (result != nullptr) {
      const SManualAddResult placedBack = SManualAddResult::FromCab(backResult.get());
      SManualAddResult both = SManualAddResult::FromCab(result);
      if (placedBack.pageId.present) both.pageId2 = placedBack.pageId.value;
      if (placedBack.time.present) both.time2 = placedBack.time.value;
      both.ToCab(result);
    }
    // Two source pages were used: from page 3 the next placement starts at 5. A failed back leaves
    // the caller's page number where it was.
    if (ok) ManualSetFromPage(params, fromPage + 2);
    return ok;
  }

  // In the batch form both counts come from one document: with 11 pages of which 8 are held there
  // are 8 sources and 3 sheets. Outside it held is 0 and each document gives its own count.
  const ASInt32 held = HeldPages();
  const ASInt32 sheets = gBatch.active ? PDDocGetNumPages(target) - held : PDDocGetNumPages(target);
  const ASInt32 sources = gBatch.active ? held : PDDocGetNumPages(source);
  // Page numbers count from 1 and are checked here, before they become page indexes counted from
  // 0. With 8 held pages, sheet 2 is page index 2 - 1 + 8 = 9.
  if (toPage < 1 || toPage > sheets) return FailRange("uiimp.6.range.target", toPage, sheets);
  if (fromPage < 1 || fromPage > sources) return FailRange("uiimp.6.range.source", fromPage, sources);
  // The bleed check is left out for placements inside a repeat; outside one, a result of 0 stops
  // the placement before the sheet is touched.
  if (!p.inRepeat && ImpositionBleedModeCheck(source, nullptr, params) == 0) return false;
  const bool crop = p.crop;
  if (crop) FillCropMarkDescFromCab(&desc, params);
  {
    // The preferences of this one imposition hold to the end of this block, which takes in the
    // smart crop marks; a refused placement leaves the block early and passes through the restorer
    // too.
    PerImpositionPrefsRestorer restore{PerImpositionPrefsStart(params)};
    // A placement the PDF/X check refused (it said why) did not happen: the
    // next source page stays this one and nothing is recorded.
    if (!AddPageToImposition(source, fromPage - 1, target, toPage - 1 + held, corner, rotate,
                             ManualPointsToFixed(p.xOff), ManualPointsToFixed(p.yOff), p.scale, p.scale, crop, &desc,
                             extra.empty() ? nullptr : extra.c_str(), result))
      return false;
    // Smart marks depend on all the rectangles on the sheet, so after each placement they are
    // stripped and drawn again for the whole sheet. This has to follow the placement, or the new
    // page would be missing among the rectangles.
    if (crop && p.smartCrop) {
      PDPagePtr sheet(ZvPDDocAcquirePage(target, toPage - 1 + held));
      StripAndAddSmartCropMarks(sheet.get(), &desc);
    }
  }
  // Written into the caller's cabinet: passing the same cabinet again places the following source
  // page.
  ManualSetFromPage(params, fromPage + 1);
  return true;
}

// Replayed as Batch, an Add needs the state a Batch Start leaves: a source stored as a document,
// without a window, and the same one the process works on. Otherwise it stops before anything is
// placed.
EProcManOutcome ManualImpositionAddCallbackStart(SZvCab* process, SZvCab*) {
  SZvCab* params = ZvCabGetCab(process, "Params");
  if (SManualAddParams::FromCab(params).uiMode.value == "Batch" &&
      (ManualImpositionGetSourceAVDoc() != nullptr ||
       ProcManGetSourcePDDoc(process) != ManualImpositionGetSourcePDDoc())) {
    ErrMessageUTF8(GetSystemMessage("uiimp.6.notarget"));
    return kProcManStopped;
  }
  // Set before the placement, so that the process knows the target as its document also when the
  // placement stops.
  ProcManSetTargetPDDocKludge(process, ManualImpositionGetTargetPDDoc());
  ManualImpositionSetActiveFlag(true);
  ZvCabPtr result(ZvCabNewInner());
  const bool ok = DoManualImpositionFromCab(params, result.get());
  // Set for a failed placement too: when the back of a FrontAndBack fails, its front is already on
  // the sheet.
  gSomeImposedInThisTarget = true;
  if (!ok) return kProcManStopped;
  // The process cabinet takes the result over, hence release; a stopped Add leaves no "Result" and
  // the holder frees the cabinet.
  ZvCabPutCab(process, "Result", result.release());
  return kProcManDone;
}

EProcManOutcome CancelWith(const char* key) {
  ErrMessageUTF8(GetSystemMessage(key));
  return kProcManStopped;
}

// A Start replayed as Batch: the sheets go at the end of the source document
// itself, whose first N pages stay the source pages until the batch ends.
EProcManOutcome BatchStart(SZvCab* process, SZvCab* params) {
  PDDoc doc = ProcManGetSourcePDDoc(process);
  if (doc == nullptr) return CancelWith("common.err.noopendocument");
  // A recorded Start does not carry its windows, so one that used an existing target has nothing
  // to go on in a replay. This and the page size are checked before the state or the batch form
  // changes.
  if (!SManualStartParams::FromCab(params).newTarget) return CancelWith("uiimp.6.err.cantautomate");
  STemplateInfo info{};
  if (!ExportedPageSizeFillTemplateInfo(params, ManualKey::kSize, &info, true))
    return CancelWith("common.err.nopagesize");
  const ASInt32 sheets = ManualImpositionNewTargetSheets(params);
  // Windows left from palette work are cleared through the window setters, which tell the palette;
  // the document setters below would replace them silently.
  if (ManualImpositionGetSourceAVDoc() != nullptr) ManualImpositionSetSourceAVDoc(nullptr, true);
  if (ManualImpositionGetTargetAVDoc() != nullptr) ManualImpositionSetTargetAVDoc(nullptr, true);
  // Counted before the sheets are added, as from then on the document's page count includes them.
  // An 8 page source with 3 sheets has 11 pages, and heldPages stays 8.
  gBatch.heldPages = PDDocGetNumPages(doc);
  gBatch.active = true;
  ManualImpositionSetSourcePDDoc(doc);
  ManualImpositionSetTargetPDDoc(doc);
  StampPageRange(doc, 0, gBatch.heldPages, nullptr, nullptr, nullptr, nullptr, nullptr, 0, false, false);
  ASInt32 first = 0;
  // The sheets must go to the end: PlaceOne and the size methods find a sheet by adding heldPages
  // to its index, which holds only while the source pages stand first.
  InsertTemplatePages(nullptr, doc, &info, 0, kInsertAtEnd, sheets, 0, false, false, &first, 0);
  return kProcManDone;
}

// A Start replayed with a user present (".UIMode" None or Full): the window
// in front becomes the source and a new document of blank sheets the target,
// whose history starts from the source's; the process's history record goes
// into the new document ("NewDoc").
EProcManOutcome SemiBatchStartManualImposition(SZvCab* process, SZvCab* params) {
  // Taken before the new target is made, because the new document's window then becomes the active
  // one.
  AVDoc front = AVAppGetActiveDoc();
  if (front == nullptr) return CancelWith("common.err.noopendocument");
  if (!SManualStartParams::FromCab(params).newTarget) return CancelWith("uiimp.6.err.cantautomate");
  STemplateInfo info{};
  if (!ExportedPageSizeFillTemplateInfo(params, ManualKey::kSize, &info, true))
    return CancelWith("common.err.nopagesize");
  ManualImpositionSetSourceAVDoc(front, true);
  AVDoc target = ManualImpositionMakeNewTarget(&info, ManualImpositionNewTargetSheets(params));
  if (target == nullptr) return kProcManStopped;
  ManualImpositionSetTargetAVDoc(target, true);
  PDDoc targetDoc = AVDocGetPDDoc(target);
  // The new document's own list is removed first, so that the source's list is not appended behind
  // it.
  PDDocRemoveCommandList(targetDoc);
  PDDocAppendCommandList(AVDocGetPDDoc(front), targetDoc, CommandListStoreWithoutAttachment());
  SManualStartParams made = SManualStartParams::FromCab(params);
  made.newDoc = true;
  made.ToCab(params);
  return kProcManDone;
}

// The mode in the record chooses the way: "Batch" works inside the source document, "None" and
// "Full" make a new target window, and another value means that the palette has already set source
// and target. The active flag is set first because that also creates the state, without which the
// setters do nothing.
EProcManOutcome ManualImpositionStartCallbackStart(SZvCab* process, SZvCab*) {
  ManualImpositionSetActiveFlag(true);
  SZvCab* params = ZvCabGetCab(process, "Params");
  const std::string ui = SManualStartParams::FromCab(params).uiMode;
  if (ui == "Batch") return BatchStart(process, params);
  if (ui == "None" || ui == "Full") return SemiBatchStartManualImposition(process, params);
  // From the palette: the target's own history gives way to the source's (an
  // empty history when the source has none), stored as XML inside the
  // document while PDF/X is preserved. A source that is the target itself
  // keeps its history.
  PDDoc target = ManualImpositionGetTargetPDDoc();
  PDDoc source = ManualImpositionGetSourcePDDoc();
  if (target != nullptr) {
    if (source != nullptr && source != target) {
      std::string description;
      ZvCabPtr list(PDDocGetCommandListAsZvCab(source, &description));
      if (!list) {
        // An empty list that reads back as one, for the Start's record to join.
        list.reset(ZvCabNewInner());
        CmdItemSetCategory(list.get(), kCmdCatHistoryList);
        description = GetSystemMessage("cmd.list.1.a.1");
      }
      PDDocStoreCommandListFromZvCab(target, list.get(), description.c_str(), gPDFXMode == 1);
    }
    // Reached also when the source is missing or is the target itself; the history is then left
    // alone, but the process still has to know its document.
    ProcManSetTargetPDDocKludge(process, target);
  }
  return kProcManDone;
}

void HookLog(PDDoc doc, SZvCab* record) { ManualImpositionFamilyLog(doc, record); }

// Whether the command replayed last is of the manual family.
bool gReplayedFamily = false;

// Decides when the batch form ends. Stages outside 1 to 6 do nothing, and 2 and 3 do nothing when
// the play control holds "DontEndManual"; what gets past the tests closes the form.
void HookProc(SZvCab* processOrRecord, SZvCab* playControl, ASInt32 stage) {
  if (stage < 1 || stage > 6) return;
  if ((stage == 2 || stage == 3) && ZvCabGetBool(playControl, "DontEndManual", false)) return;
  if (stage == 6) {
    // The family property is set on the Add command's manager but not on the Start's. A Start is
    // therefore remembered as family, yet goes on to close a batch form still open from before;
    // the stage 4 that follows then leaves its own form open.
    const bool family =
        processOrRecord != nullptr && ProcManBoolProperty(processOrRecord, "Control:Props:ManualImpositionFamily",
                                                          ZvCabGetCab(processOrRecord, "Params"));
    gReplayedFamily = family || (processOrRecord != nullptr && ZvCabGetAtom(processOrRecord, "Key", ASAtomNull) ==
                                                                   ASAtomFromString("ManualImpositionStart"));
    if (family) return;
  }
  // The replay also reports the end of every replayed command (4): after a
  // Start or a command of the family the batch form goes on with the next record.
  if (stage == 4 && gReplayedFamily) return;
  CloseManualImpositionWithSourceInTarget();
}

// ManualImpositionRepeat is not among these keys, so HookActive clears the active flag for it as
// for any other command.
bool IsManualKey(ASAtom key) {
  return key == ASAtomFromString("ManualImpositionAdd") || key == ASAtomFromString("ManualImpositionStart");
}

void HookActive(ASAtom key) {
  if (!IsManualKey(key)) ManualImpositionSetActiveFlag(false);
}

// Filled by position, so the order must follow the members of SManualImpositionHooks.
const SManualImpositionHooks kHooks = {ManualImpositionInSourceInTarget, HookLog, HookProc, HookActive};

}  // namespace

// Creates the state on first use, from the last saved settings or else from defaults, and hands
// out the same cabinet afterwards; it stays owned here. SetWindow and SetDocument do nothing
// before this has run. The early return also keeps the close notification from being registered
// twice.
SZvCab* ManualImpositionPrepareExportCab() {
  if (gState != nullptr) return gState;
  gState = LoadVFParameters(kManualLastSettingsName);
  if (gState == nullptr) {
    gState = ZvCabNewInner();
    SManualAddParams defaults;
    defaults.xOff = 0.0;
    defaults.yOff = 0.0;
    defaults.scale = 1.0;
    defaults.smartCrop = true;
    defaults.ToCab(gState);
  }
  // Set on loaded settings as well as on defaults.
  ZvCabPutBool(gState, ManualKey::kInteractive, true);
  AVAppRegisterNotification(AVDocDidCloseNSEL, ASAtomFromString("VELM_VelmarFolidorPlus5"),
                            reinterpret_cast<void*>(&DocumentClosed), nullptr);
  return gState;
}

// Null until ManualImpositionPrepareExportCab has run; this does not create the state.
SZvCab* ManualImpositionState() { return gState; }

void SetManualImpositionPaletteHooks(const SManualImpositionPaletteHooks* hooks) { gPalette = hooks; }

// Creates the state when there is none yet, which the Start and Add commands rely on.
void ManualImpositionSetActiveFlag(bool active) {
  ZvCabPutBool(ManualImpositionPrepareExportCab(), ManualKey::kActive, active);
}

AVDoc ManualImpositionGetSourceAVDoc() { return StoredWindow(ManualKey::kFromDoc); }
AVDoc ManualImpositionGetTargetAVDoc() { return StoredWindow(ManualKey::kToDoc); }
PDDoc ManualImpositionGetSourcePDDoc() { return StoredDocument(ManualKey::kFromDoc); }
PDDoc ManualImpositionGetTargetPDDoc() { return StoredDocument(ManualKey::kToDoc); }

void ManualImpositionSetSourceAVDoc(AVDoc doc, bool updatePalette) {
  SetWindow(ManualKey::kFromDoc, doc, updatePalette);
}
// A new target has had nothing placed on it, so the flag is cleared here; changing the source
// leaves it.
void ManualImpositionSetTargetAVDoc(AVDoc doc, bool updatePalette) {
  SetWindow(ManualKey::kToDoc, doc, updatePalette);
  gSomeImposedInThisTarget = false;
}
void ManualImpositionSetSourcePDDoc(PDDoc doc) { SetDocument(ManualKey::kFromDoc, doc); }
void ManualImpositionSetTargetPDDoc(PDDoc doc) {
  SetDocument(ManualKey::kToDoc, doc);
  gSomeImposedInThisTarget = false;
}

bool DoManualImpositionFromCab(SZvCab* params, SZvCab* result) { return PlaceOne(params, result); }

bool ManualImpositionSomeImposedInThisTarget() { return gSomeImposedInThisTarget; }

// Work with a back needs two sheet sides, so 1 sheet with mirroring becomes 2. Larger numbers are
// taken as they are, and 0 or less becomes 1: 5 gives 5, and 0 without mirroring gives 1.
ASInt32 ManualImpositionNewTargetSheets(SZvCab* params) {
  const SManualStartParams start = SManualStartParams::FromCab(params);
  if (start.sheets == 1 && start.mirror != kMirrorNone) return 2;
  return std::max<ASInt32>(start.sheets, 1);
}

// The insertion makes the document itself and does not return it, so the window active afterwards
// is taken as the new one. A caller that needs the window in front before has to fetch it first.
// Null means that nothing was made or no window came up.
AVDoc ManualImpositionMakeNewTarget(STemplateInfo* info, ASInt32 sheets) {
  ASInt32 first = 0;
  if (!InsertTemplatePages(nullptr, nullptr, info, 0, kInsertNewDoc, sheets, 0, false, false, &first, 0))
    return nullptr;
  AVDoc made = AVAppGetActiveDoc();
  if (made == nullptr) return nullptr;
  PreservePDFXFromTemplateUsedToCreateDocument(info, AVDocGetPDDoc(made));
  AVPageViewZoomTo(AVDocGetPageView(made), kAVZoomFitPage, 0);
  return made;
}

ASInt32 ManualImpositionGetTargetPDDocEffectivePageCount() {
  PDDoc target = ManualImpositionGetTargetPDDoc();
  if (target == nullptr) return 0;
  // The sheets alone: 11 pages with 8 held give 3.
  return PDDocGetNumPages(target) - HeldPages();
}

// Gives the size in points from 16.16 fixed numbers: 40108032 / 65536 is 612. On false, for a
// missing source, a page out of range or a host exception, w and h keep what they held.
bool ManualImpositionGetSourceSize(double* w, double* h, SZvCab* params) {
  PDDoc source = ManualImpositionGetSourcePDDoc();
  const SManualAddParams p = SManualAddParams::FromCab(params);
  const ASInt32 from = p.fromPage;
  if (source == nullptr) return false;
  const ASInt32 sources = gBatch.active ? gBatch.heldPages : PDDocGetNumPages(source);
  if (from < 1 || from > sources) return false;
  // With bleeds ignored the crop box is measured, otherwise the trim box.
  const bool ignore = p.bleedMode.value == "Ignore";
  try {
    ASFixedPoint size{};
    GetTranslatedPageSizeByPageNumX(source, from - 1, &size, ignore ? kSizeCropBox : kSizeTrimBox);
    *w = size.h / 65536.0;
    *h = size.v / 65536.0;
  } catch (const HostException&) {
    return false;
  }
  return true;
}

bool ManualImpositionGetTargetSheetSize(double* w, double* h, SZvCab* params) {
  PDDoc target = ManualImpositionGetTargetPDDoc();
  const ASInt32 to = SManualAddParams::FromCab(params).toPage;
  // The sheet number is checked against the sheets without the held pages, and these are added
  // back for the page index below.
  if (target == nullptr || to < 1 || to > ManualImpositionGetTargetPDDocEffectivePageCount()) return false;
  try {
    ASFixedPoint size{};
    GetTranslatedPageSizeByPageNum(target, to - 1 + HeldPages(), &size, kSizeCropBox);
    *w = size.h / 65536.0;
    *h = size.v / 65536.0;
  } catch (const HostException&) {
    return false;
  }
  return true;
}

// Works out where the page would land without placing it; rect is left untouched when either size
// cannot be had.
bool ManualImpositionGetTargetRectFromCab(ASFixedRect* rect, SZvCab* params) {
  double w = 0, h = 0, sheetW = 0, sheetH = 0;
  if (!ManualImpositionGetSourceSize(&w, &h, params) || !ManualImpositionGetTargetSheetSize(&sheetW, &sheetH, params))
    return false;
  const SManualAddParams p = SManualAddParams::FromCab(params);
  *rect = ManualPlacementRect({w, h, sheetW, sheetH, p.corner, p.rotate, p.xOff, p.yOff, p.scale});
  return true;
}

namespace {
constexpr char kRequiresLabel[] = "vf4alphabase[VF 4.0/VBF 4.0 alpha]";
}

void ManualImpositionAddSetRequires(SZvCab* params) {
  // Removed and written again, so that the label stays the last entry.
  SManualAddParams p = SManualAddParams::FromCab(params);
  // Clearing and writing the record takes the old label out of the cabinet, so a step changed back
  // to plain settings does not keep it.
  p.requiredVersion.Clear("");
  p.ToCab(params);
  // Plain one-sided placement gets no label. Smart marks count together with crop alone: smartCrop
  // set while crop is off adds nothing.
  if (p.addMode != kAddSingleSided || p.mirror != kMirrorNone || (p.smartCrop && p.crop)) {
    p.requiredVersion = kRequiresLabel;
    p.ToCab(params);
  }
}

void ManualImpositionStartSetRequires(SZvCab* params) {
  SManualStartParams p = SManualStartParams::FromCab(params);
  p.requiredVersion = kRequiresLabel;
  p.ToCab(params);
  // Runs after the label has been written, so that the page size's own requirement is applied on
  // top of it.
  SetRequiresFromExportedPageSize(params, ManualKey::kSize);
}

void ManualImpositionUIUserChangedSourceOrTarget() {
  AVDoc target = ManualImpositionGetTargetAVDoc();
  // Both have to be windows: the documents of the batch form do not count, and nothing is recorded
  // until the pair is complete.
  if (target == nullptr || ManualImpositionGetSourceAVDoc() == nullptr) return;
  ZvCabPtr copy(StateParamsCopy());
  ManualRemovePlacementSettings(copy.get());
  // Pages are already on this target, so the Start is recorded as using an existing one. Both
  // replay forms refuse such a Start.
  if (gSomeImposedInThisTarget) {
    SManualStartParams start = SManualStartParams::FromCab(copy.get());
    start.newTarget = false;
    start.ToCab(copy.get());
  }
  // The Start is run only with the target's window in front; when it cannot be brought there, the
  // user sees the message and nothing is recorded.
  if (AVDocToFrontIfPossible(target, kDocToFrontShowError, GetSystemMessage("common.notfront.target.1")) != 1) return;
  ExecuteVFCommand(ASAtomFromString("ManualImpositionStart"), false, false, true, copy.get(), false, true, false,
                   nullptr, nullptr, "Velm:ModelessClick");
}

// Replaces the crop marks of a sheet by marks worked out from the rectangles of all pages placed
// on it. True means that new marks were drawn.
bool StripAndAddSmartCropMarks(PDPage page, SCropMarkDesc* desc) {
  ASFixedRect* rects = nullptr;
  ASInt32 count = 0;
  bool drawn = false;
  // Holds the address of the pointer, because the array is allocated after this point; it is freed
  // on an exception from the merge calls too.
  struct FreeRects {
    ASFixedRect** rects;
    ~FreeRects() { ASfree(*rects); }
  } freeRects{&rects};
  const ASInt32 found = StripCropMarksAndReturnImposedRects(page, &rects, &count, true);
  if ((found == 2 || found == 4) && count > 0) {
    PageMergeInfoPtr merge(NewPageMergeInfo());
    PrepareForMergeToExistingPage(merge.get(), PDPageGetDoc(page), page, false);
    AddSmartCropMarks(merge.get(), rects, count, desc);
    FinishMergeToExistingPage(merge.get());
    drawn = true;
  }
  // Sent also when no marks were drawn, as the stripping before may have changed the page.
  PDPageNotifyContentsDidChange(page);
  return drawn;
}

// Outside the batch form count is left untouched, so the caller must go by the return value; count
// may be null.
bool ManualImpositionInSourceInTarget(ASInt32* count) {
  if (gBatch.active && count != nullptr) *count = gBatch.heldPages;
  return gBatch.active;
}

// Ends the batch form by deleting the source pages in front, which leaves the sheets as the
// document. Called again, or without a batch form, it does nothing and returns false, so the hook
// can call it freely.
bool CloseManualImpositionWithSourceInTarget() {
  if (!gBatch.active) return false;
  gBatch.active = false;
  PDDoc doc = ManualImpositionGetTargetPDDoc();
  // A document must keep at least one page, so the held pages are deleted only when sheets follow
  // them. With 8 held of 11, indexes 0 to 7 go and 3 sheets stay; with 8 of 8 nothing is deleted.
  if (doc != nullptr && gBatch.heldPages > 0 && gBatch.heldPages < PDDocGetNumPages(doc))
    PDDocDeletePagesWithBadStructRecovery(doc, 0, gBatch.heldPages - 1, nullptr, nullptr);
  gBatch.heldPages = 0;
  ManualImpositionSetTargetPDDoc(nullptr);
  ManualImpositionSetSourcePDDoc(nullptr);
  return true;
}

// Keeps copies of Start and Add records, told by their "Command" text; other records are passed
// over without disturbing the log. A record for another document first drops those of the former
// one.
void ManualImpositionFamilyLog(PDDoc doc, SZvCab* record) {
  const char* command = record != nullptr ? ZvCabGetStringR(record, "Command") : nullptr;
  if (command == nullptr ||
      (std::strcmp(command, "ManualImpositionStart") != 0 && std::strcmp(command, "ManualImpositionAdd") != 0))
    return;
  if (gLog.records == nullptr) gLog.records = ZvCabNewInner();
  if (doc != gLog.doc) {
    ZvCabMakeEmpty(gLog.records);
    gLog.doc = doc;
  }
  ZvCabArrayPutCab(gLog.records, ZvCabArrayAppendIndex(gLog.records), ZvCabDup(record));
}

void ManualImpositionFamilyLogClear() { EmptyCommandLog(); }

// The log is preferred while it holds records of this document; otherwise the history stored in
// the document is read. The caller owns the list in both cases. A history with a damaged key gives
// null and names that key in damaged, which may itself be null.
SZvCab* ManualImpositionPDDocGetCommandListAsZvCab(PDDoc doc, std::string* damaged) {
  if (damaged) damaged->clear();
  if (gLog.records != nullptr && doc == gLog.doc && ZvCabArrayCount(gLog.records) > 0) return ZvCabDup(gLog.records);
  std::string error;
  ZvCabPtr list(PDDocGetCommandListAsZvCab(doc, &error));
  // The records are read over the keys that are record numbers: a history
  // with another key is not read in part.
  const std::string key = ZvCabArrayDamagedKey(list.get(), nullptr);
  if (key.empty()) return list.release();
  if (damaged) *damaged = key;
  return nullptr;
}

namespace {

void PutLine(SZvCab* lines, const std::string& text) { ZvCabPutStringCopy(lines, "", text.c_str()); }

const char* MirrorWord(const SManualParam<EManualMirrorMode>& mirror) {
  if (!mirror.known) return GetSystemMessage("common.unknownorbad");
  // Indexed by the enum's value, so the order must match EManualMirrorMode, and a new mode needs
  // its entry here. An unrecognised stored name has been answered above and does not reach the
  // array.
  const char* const keys[] = {"common.noword", "uiimp.6.desc.14", "uiimp.6.desc.15"};
  return GetSystemMessage(keys[mirror.value]);
}

const char* AddModeWord(const SManualParam<EManualAddMode>& mode) {
  if (!mode.known) return GetSystemMessage("common.unknownorbad");
  // As in MirrorWord, the order follows the enum's values, here those of EManualAddMode.
  const char* const keys[] = {"uiimp.6.desc.24", "uiimp.6.desc.21", "uiimp.6.desc.22", "uiimp.6.desc.23"};
  return GetSystemMessage(keys[mode.value]);
}

}  // namespace

SZvCab* CmdMgrManualImpositionStartDescriber(SZvCab*, SZvCab* params) {
  SZvCab* lines = ZvCabNewInner();
  const SManualStartParams start = SManualStartParams::FromCab(params);
  // An existing target has its own sheets, so their number and size are not described.
  if (!start.newTarget) {
    PutLine(lines, GetSystemMessage("uiimp.6.desc.11"));
    return lines;
  }
  PutLine(lines, GetSystemMessage("uiimp.6.desc.10"));
  PutLine(lines, FormatSystemMessage("common.desc.numsheets", {start.sheets.value}));
  std::string size = GetSystemMessage("common.desc.sheetsize");
  char text[1000] = "";
  ExportedPageSizeFormat(params, ManualKey::kSize, true, text, sizeof text);
  size += text;
  // The buffer bounds the formatted size alone; with the label in front the line can grow past it,
  // so the whole is cut once more.
  size = UTF8Cut(std::move(size), 999);
  PutLine(lines, size);
  return lines;
}

SZvCab* CmdMgrManualImpositionAddDescriber(SZvCab*, SZvCab* params) {
  SZvCab* lines = ZvCabNewInner();
  const SManualAddParams p = SManualAddParams::FromCab(params);
  PutLine(lines, FormatSystemMessage("uiimp.6.desc.8", {p.fromPage.value}));
  PutLine(lines, FormatSystemMessage("uiimp.6.desc.9", {p.toPage.value}));
  PutLine(lines, FormatSystemMessage("uiimp.6.desc.1", {p.xOff.value, p.yOff.value}));
  PutLine(lines, std::string(GetSystemMessage("common.desc.align")) + CornerDescription(p.corner));
  // The scale is stored as a factor and shown in percent: 0.5 reads 50.
  PutLine(lines, FormatSystemMessage("uiimp.6.desc.2", {p.scale * 100.0}));
  PutLine(lines, FormatSystemMessage("uiimp.6.desc.3", {RotateDescription(p.rotate)}));
  std::string marks = FormatSystemMessage("uiimp.6.desc.4", {YesNoDescription(p.crop)});
  if (p.crop) marks += FormatSystemMessage("uiimp.6.desc.12", {YesNoDescription(p.smartCrop)});
  PutLine(lines, marks);
  if (p.crop) CropMarkDescriber(lines, params);
  PutLine(lines, FormatSystemMessage("uiimp.6.desc.13.2", {MirrorWord(p.mirror)}));
  // The add mode is told only with mirroring on.
  if (p.mirror != kMirrorNone) PutLine(lines, FormatSystemMessage("uiimp.6.desc.20", {AddModeWord(p.addMode)}));
  PerImpositionOverridesDescriber(lines, params);
  return lines;
}

// Takes an undone step back out of the log. Only the last record can go, and only when its command
// and time both match; a record lacking either text matches nothing, so in doubt the log stays as
// it is.
void ManualImpositionFamilyLogForget(PDDoc doc, SZvCab* record) {
  if (gLog.records == nullptr || doc != gLog.doc || record == nullptr) return;
  const ASInt32 last = ZvCabArrayLastKey(gLog.records);
  SZvCab* logged = ZvCabArrayLastCab(gLog.records);
  auto same = [&](const char* key) {
    const char* a = ZvCabGetStringR(logged, key);
    const char* b = ZvCabGetStringR(record, key);
    return a != nullptr && b != nullptr && std::strcmp(a, b) == 0;
  };
  // The test for null comes before the comparisons because an empty log has no last record to
  // read.
  if (logged != nullptr && same("Command") && same("Instance:Time")) ZvCabArrayDelete(gLog.records, last);
}

SZvCab* NewCmdMgrForManualImpositionAdd() {
  SZvCab* manager = NewCmdMgr("impmenu1.cmd.v4.addtomanual", "ManualImpositionAdd");
  SManualAddParams defaults;
  defaults.xOff = 0.0;
  defaults.yOff = 0.0;
  defaults.corner = kCornerTL;
  defaults.rotate = kRotate0;
  defaults.crop = false;
  defaults.scale = 1.0;
  SZvCab* cab = ZvCabNewInner();
  defaults.ToCab(cab);
  // The manager takes the cabinet over, so it is not freed here.
  ZvCabPutCab(manager, "DefaultParams", cab);
  CmdPutCallback(manager, "Control:Start", ManualImpositionAddCallbackStart);
  CmdPutCallback(manager, "Control:Undo", ManualAddV4CallbackUndo);
  CmdPutPropertyProc(manager, "Control:Props:CanUndo", ManualAddV4CanUndoCallback);
  ZvCabPutBool(manager, "Control:Props:CanHandleAToA", true);
  // HookProc asks for this property to keep the batch form open across an Add.
  ZvCabPutBool(manager, "Control:Props:ManualImpositionFamily", true);
  CmdMgrSetUI(manager, CmdMgrManualImpositionAddUI);
  CmdMgrSetDescriber(manager, CmdMgrManualImpositionAddDescriber);
  CmdMgrSetParamsCheck(manager, ManualImpositionAddCheckParams);
  return manager;
}

void ManualImpositionAddCheckParams(SZvCab* params, PDDoc, CmdParamRefusals* refusals) {
  // Coarse limits that need no document. Page 0 as the source passes here and is refused in
  // PlaceOne, which knows the real page counts. The scale is a factor, so 0.01 to 100 means 1 to
  // 10000 percent.
  static constexpr SCmdParamRange kRanges[] = {
      {ManualKey::kFromPage, ECmdParamKind::kWhole, 0, 999999},
      {ManualKey::kToPage, ECmdParamKind::kWhole, 0, 999999},
      {ManualKey::kScale, ECmdParamKind::kNumber, 0.01, 100},
  };
  CmdCheckParamRanges(params, kRanges, refusals);
  CropMarkCheckParams(params, refusals);
}

void ManualImpositionStartCheckParams(SZvCab* params, PDDoc, CmdParamRefusals* refusals) {
  // Refuses 0 sheets, while ManualImpositionNewTargetSheets still raises it to 1 for parameters
  // that reach it unchecked.
  CmdCheckParamRange(params, ManualKey::kSheets, ECmdParamKind::kWhole, 1, 999999, refusals);
}

// No undo callback and no family property are set here, unlike for the Add; HookProc therefore
// recognises a Start by its key.
SZvCab* NewCmdMgrForManualImpositionStart() {
  SZvCab* manager = NewCmdMgr("impmenu1.cmd.v4.startmanual", "ManualImpositionStart");
  SManualStartParams defaults;
  defaults.newTarget = true;
  defaults.sheets = 1;
  SZvCab* cab = ZvCabNewInner();
  defaults.ToCab(cab);
  ZvCabPutCab(manager, "DefaultParams", cab);
  CmdPutCallback(manager, "Control:Start", ManualImpositionStartCallbackStart);
  ZvCabPutBool(manager, "Control:Props:CanHandleAToA", true);
  CmdMgrSetUI(manager, CmdMgrManualImpositionStartUI);
  CmdMgrSetDescriber(manager, CmdMgrManualImpositionStartDescriber);
  CmdMgrSetParamsCheck(manager, ManualImpositionStartCheckParams);
  return manager;
}

// The names must stay equal to those compared in IsManualKey, HookProc and
// ManualImpositionFamilyLog. The hooks are handed over by address, which is sound because kHooks
// lives as long as the program.
void InstallManualImpositionCommands() {
  SetVFCommandConstructor("ManualImpositionAdd", &NewCmdMgrForManualImpositionAdd);
  SetVFCommandConstructor("ManualImpositionStart", &NewCmdMgrForManualImpositionStart);
  SetVFCommandConstructor("ManualImpositionRepeat", &NewCmdMgrForManualImpositionRepeat);
  SetManualImpositionHooks(&kHooks);
}
