// Manual imposition's undo (see ManualImpositionUndo.h). A placement is
// removed only when the sheet still records it with the time of the Add
// record, so a sheet edited by other means is left alone.
#include "imposition/ManualImpositionUndo.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "commands/CmdListDoc.h"
#include "commands/CommandSeams.h"
#include "core/cabinet/ZvCab.h"
#include "core/cabinet/ZvCabArray.h"
#include "core/cabinet/ZvCabStoredInput.h"
#include "core/cabinet/ZvCabValues.h"
#include "core/glue/Holders.h"
#include "core/messages/MessageOutput.h"
#include "core/messages/MessageTable.h"
#include "engine/CropMarks.h"
#include "engine/ImposedRead.h"
#include "host/api/HostException.h"
#include "imposition/ManualImpositionCommands.h"
#include "imposition/ManualImpositionOverlay.h"
#include "imposition/ManualImpositionParams.h"
#include "imposition/ManualImpositionPlan.h"
#include "pdf/PageAccess.h"
#include "pdf/docutil/DocUtilities.h"
#include "pdf/pageinsert/PageInsertion.h"

namespace {

// The sheet's imposition dictionary records the placement with that time.
bool SheetRecordsPlacement(PDPage sheet, ASAtom id, const char* time) {
  // Each level is checked for its type before it is read: the sheet's dictionary, the entry under
  // the id, then the time string. A sheet that was never imposed, or that lacks this id, therefore
  // answers false.
  const CosObj imposed = CosDictGet(PDPageGetCosObj(sheet), ASAtomFromString("VELM_imposed_1"));
  if (CosObjGetType(imposed) != CosDict) return false;
  const CosObj entry = CosDictGet(imposed, id);
  if (CosObjGetType(entry) != CosDict) return false;
  const CosObj stamp = CosDictGet(entry, ASAtomFromString("VELM_imposetime"));
  if (CosObjGetType(stamp) != CosString) return false;
  ASTArraySize length = 0;
  const char* text = CosStringValue(stamp, &length);
  // The stamp comes with its own length, so the lengths are compared before the bytes; a mere
  // prefix of the time does not match. Stamps over 31 bytes never match.
  return length <= 31 && std::strlen(time) == length && std::memcmp(text, time, length) == 0;
}

// Both indices are 0-based and inclusive: taking the last 2 of 10 pages off means 8 to 9.
void DeletePages(PDDoc doc, ASInt32 first, ASInt32 last) {
  void* data = nullptr;
  PDDocDeletePagesWithBadStructRecovery(doc, first, last, GetNullProgressMonitor(&data), data);
}

// The last Add record in front of the list's last record: whether its
// placements carried smart crop marks.
bool PatternUsedSmartCrop(SZvCab* list) {
  // Over the keys the list holds: a history read from a document may number
  // its last record 999999999.
  const std::vector<SZvCabArrayCab> records = ZvCabArrayCabs(list);
  // The nearest Add going backwards decides alone; older Adds are not looked at, even if their
  // crop settings differ.
  for (auto i = records.rbegin(); i != records.rend(); ++i) {
    if (i == records.rbegin()) continue;  // the last record itself
    SZvCab* record = i->cab;
    if (!ManualRecordIs(record, "ManualImpositionAdd")) continue;
    const SManualAddParams params = SManualAddParams::FromCab(ZvCabGetCab(record, "Params"));
    return params.crop && params.smartCrop.Or(true);
  }
  // Without an Add in front, the sheets' crop marks are not redone.
  return false;
}

// Takes the repeat back after the user agreed; false when the user said no.
bool UndoRepeat(PDDoc target, SZvCab* list, SZvCab* result, SManualUndoOutcome* outcome) {
  // The repeat's sheets are taken as one run from firstSheet: first the overlaid ones that existed
  // before, then the appended ones. The appended sheets are deleted whole, while the overlaid ones
  // lose only the placements of this group. The list must still hold the repeat as its last
  // record, because the crop settings are looked up in front of it.
  const SManualRepeatResult done = SManualRepeatResult::FromCab(result);
  const ASInt32 pages = done.pages;
  const ASInt32 first = done.firstSheet;
  const ASInt32 added = done.addSheets;
  const ASInt32 overlaid = done.overlaid;
  // Points into the string held by done, so done must outlive the scans below.
  const char* group = done.groupId.value.c_str();
  const char* pageWord = GetSystemMessage(pages == 1 ? "common.page" : "common.pages");
  const char* addedWord = GetSystemMessage(added == 1 ? "common.sheet" : "common.sheets");
  const std::string question =
      overlaid > 0
          ? FormatSystemMessage("uiimp.6.undo.4",
                                {pages, pageWord, overlaid,
                                 GetSystemMessage(overlaid == 1 ? "common.sheet" : "common.sheets"), added, addedWord})
          : FormatSystemMessage("uiimp.6.undo.3", {pages, pageWord, added, addedWord});
  // The question comes before any change, so a no leaves document and history as they are.
  if (ConfirmMessageUTF8(question.c_str(), 1) != 1) return false;
  if (target != nullptr) {
    // Older records may name pages that no longer exist: only existing ones are touched.
    const ASInt32 count = PDDocGetNumPages(target);
    // The sums are made in 64 bits and then cut to the page count, since the numbers come from a
    // stored record. With first 2, overlaid 3 and added 4, pages 5 to 8 go; if the document has
    // only 7 pages, from stays 5 and to becomes 6.
    const ASInt32 from = static_cast<ASInt32>(std::min<ASInt64>(static_cast<ASInt64>(first) + overlaid, count));
    const ASInt32 to = static_cast<ASInt32>(std::min<ASInt64>(static_cast<ASInt64>(from) + added, count)) - 1;
    if (added > 0 && from < count && to >= from) DeletePages(target, from, to);
    SCropMarkDesc desc;
    CmdListLastButOneManualAddCropDesc(list, &desc);
    const bool smartCrop = PatternUsedSmartCrop(list);
    // The page count is read again because pages may just have been deleted. In the example above
    // the loop visits 4, 3 and 2.
    for (ASInt32 index = std::min(from, PDDocGetNumPages(target)) - 1; index >= first; --index) {
      PDPagePtr sheet(ZvPDDocAcquirePage(target, index));
      // The group id selects the placements, so no single id is given. A sheet where the scan does
      // not return 1 gets neither new marks nor a change notice.
      if (ScanContentsForImposedPages(sheet.get(), kScanDeleteGroup, CosNewNull(), ASAtomNull, group, nullptr) != 1)
        continue;
      if (smartCrop) StripAndAddSmartCropMarks(sheet.get(), &desc);
      PDPageNotifyContentsDidChange(sheet.get());
    }
    // The source page goes back by the pages the repeat placed, but not below 1: from 9 with 4
    // pages it returns to 5.
    outcome->fromPage = static_cast<ASInt32>(std::max<ASInt64>(1, static_cast<ASInt64>(outcome->fromPage) - pages));
    // A 0-based index used as a 1-based page number names the sheet before the repeat's first:
    // index 2 gives page 2. It is 0 when the repeat began on the first sheet.
    outcome->toPage = first;
  }
  return true;
}

}  // namespace

// The cabinet has one owner, so pass an outcome by address and do not copy it.
SManualUndoOutcome::~SManualUndoOutcome() { ZvCabDestroy(paramsToLoad); }

// Works in two passes: the first scan only looks for the placement, and the second deletes once
// both the page contents and the sheet's dictionary have confirmed id and time.
bool UndoManualAddV4(PDDoc doc, ASAtom id, const char* time, ASInt32 pageIndex, bool smartCrop, SCropMarkDesc* desc) {
  if (doc == nullptr || time == nullptr || pageIndex < 0 || pageIndex >= PDDocGetNumPages(doc)) return false;
  PDPagePtr sheet(ZvPDDocAcquirePage(doc, pageIndex));
  const CosDoc cos = PDDocGetCosDoc(doc);
  const CosObj wanted = CosNewDict(cos, false, 1);
  const CosObj entry = CosNewDict(cos, false, 1);
  // Builds the same shape that SheetRecordsPlacement reads, id to entry to time, as the list of
  // known placements for the scan.
  CosDictPut(entry, ASAtomFromString("VELM_imposetime"),
             CosNewString(cos, false, time, static_cast<ASTArraySize>(std::strlen(time))));
  CosDictPut(wanted, id, entry);
  const ASInt32 found =
      ScanContentsForImposedPages(sheet.get(), kScanRecord | kScanKnownOnly, wanted, id, time, nullptr);
  // Released before the result is tested, so both ways out are covered.
  CosObjDestroy(wanted);
  if (found <= 0 || !SheetRecordsPlacement(sheet.get(), id, time)) return false;
  // The registration marks with this id go together with the placement.
  const bool removed = ScanContentsForImposedPages(sheet.get(), kScanDeleteID | kScanDeleteRegmarkID, CosNewNull(), id,
                                                   time, nullptr) == 1;
  // The marks are redone only after the placement is gone, and the change notice comes last so
  // that it covers both edits.
  if (removed && smartCrop) StripAndAddSmartCropMarks(sheet.get(), desc);
  if (removed) PDPageNotifyContentsDidChange(sheet.get());
  return removed;
}

void CmdListLastButOneManualAddCropDesc(SZvCab* list, SCropMarkDesc* desc) {
  // Sets the defaults first, so the description is usable even when no second Add turns up.
  ResolveCropMarkRequest(desc, nullptr);
  ASInt32 met = 0;
  // From the last record back to the second one (the first is never looked at).
  const std::vector<SZvCabArrayCab> records = ZvCabArrayCabs(list);
  for (auto i = records.rbegin(); i != records.rend() && i + 1 != records.rend(); ++i) {
    SZvCab* record = i->cab;
    // Only Add records raise the count. For Add, Add, insertion, Add, the last one counts 1, the
    // insertion is skipped and the second record supplies the description.
    if (!ManualRecordIs(record, "ManualImpositionAdd") || ++met < 2) continue;
    FillCropMarkDescFromCab(desc, ZvCabGetCab(record, "Params"));
    return;
  }
}

// Tries three endings of the history in turn: an Add, appended blank pages, a repeat. True means
// only that there was a target; whether a step was taken back is in outcome->removed.
bool ManualImpositionUndoLastStep(SManualUndoOutcome* outcome) {
  SZvCab* state = ManualImpositionPrepareExportCab();
  // An outcome may be used again, so the cabinet of an earlier undo is freed first.
  ZvCabDestroy(outcome->paramsToLoad);
  outcome->paramsToLoad = nullptr;
  outcome->removed = false;
  const SManualAddParams before = SManualAddParams::FromCab(state);
  outcome->fromPage = before.fromPage;
  outcome->toPage = before.toPage;
  PDDoc target = ManualImpositionGetTargetPDDoc();
  if (target == nullptr) return false;
  const EManualMirrorMode mirror = before.mirror;
  std::string description;
  // The description is read along with the list and handed back unchanged when the list is stored.
  ZvCabPtr list(PDDocGetCommandListAsZvCab(target, &description));
  const ASInt32 last = ZvCabArrayLastKey(list.get());
  SZvCab* record = ZvCabArrayLastCab(list.get());
  // remove drops the record from the history, load hands its parameters to the caller, and
  // answered means the user has already had a message or question, which suppresses the closing
  // "no command" message.
  bool remove = false, load = false, answered = false;
  SManualAddRecord add;
  SZvCab* repeatResult = nullptr;
  if (record != nullptr && CmdItemIsUndoableManualAdd(record, &add)) {
    SCropMarkDesc desc;
    CmdListLastButOneManualAddCropDesc(list.get(), &desc);
    if (UndoManualAddV4(target, add.id, add.time.c_str(), add.targetIndex, add.smartCrop, &desc)) {
      // Only an Add that filled two sheets has a second index and id.
      if (add.secondTarget >= 0 && add.id2 != ASAtomNull)
        UndoManualAddV4(target, add.id2, add.time2.c_str(), add.secondTarget, add.smartCrop, &desc);
      // Indices are 0-based and page numbers 1-based: source index 4 becomes page 5.
      outcome->fromPage = add.sourceIndex + 1;
      outcome->toPage = add.targetIndex + 1;
      remove = load = true;
    } else {
      ErrMessageUTF8(GetSystemMessage("uiimp.6.undo.insert.failed"));
      answered = true;
    }
  } else if (const ASInt32 n = CmdListEndsWithUndoableAddBlankPageAtEnd(list.get()); n > 0) {
    const ASInt32 count = PDDocGetNumPages(target);
    // At least one page must remain, as a PDF cannot be empty.
    if (n < count) {
      DeletePages(target, count - n, count - 1);
      const ASInt32 left = count - n;
      // With a mirror mode and more than one page removed, an even remainder steps back to the
      // front of the last sheet: 10 pages less 2 leave 8, so page 7. Without mirroring it is page
      // 8.
      outcome->toPage = left - (mirror != kMirrorNone && n > 1 && left % 2 == 0 ? 1 : 0);
      WarnMessageUTF8(GetSystemMessage("uiimp.6.undo.insert.ok"));
      remove = load = answered = true;
    }
  } else if (CmdListEndsWithUndoableManualRepeat(list.get(), &repeatResult)) {
    // Set before the question, so a user who says no is not told afterwards that there was nothing
    // to undo.
    answered = true;
    if (!SManualRepeatResult::IsComplete(repeatResult)) ErrMessageUTF8(GetSystemMessage("common.err.cannotundo"));
    else remove = UndoRepeat(target, list.get(), repeatResult, outcome);
  }
  if (remove) {
    // The record belongs to the list, so it is copied and forgotten in the log before the delete
    // below ends its life. A repeat does not set load, so the palette keeps its settings.
    if (load) outcome->paramsToLoad = ZvCabDup(ZvCabGetCab(record, "Params"));
    ManualImpositionFamilyLogForget(target, record);
    ZvCabArrayDelete(list.get(), last);
    // As XML inside the document while PDF/X is preserved, as the palette's pairing stores it.
    PDDocStoreCommandListFromZvCab(target, list.get(), description.c_str(), gPDFXMode == 1);
    outcome->removed = true;
  } else if (!answered) {
    ErrMessageUTF8(GetSystemMessage("uiimp.6.undo.no.command"));
  }
  ManualSetFromPage(state, outcome->fromPage);
  ManualSetToPage(state, outcome->toPage);
  return true;
}

// Asks the same three questions as ManualImpositionUndoLastStep without changing anything; a new
// kind of undoable step must be added in both places.
bool ManualImpositionCanUndo() {
  if (ManualImpositionGetSourceAVDoc() == nullptr || ManualImpositionGetTargetAVDoc() == nullptr) return false;
  std::string description;
  ZvCabPtr list(PDDocGetCommandListAsZvCab(ManualImpositionGetTargetPDDoc(), &description));
  if (!list) return false;
  SZvCab* record = ZvCabArrayLastCab(list.get());
  return CmdItemIsUndoableManualAdd(record, nullptr) || CmdListEndsWithUndoableManualRepeat(list.get(), nullptr) ||
         CmdListEndsWithUndoableAddBlankPageAtEnd(list.get()) > 0;
}

void ManualImpositionUndoClickV4() {
  AVDoc window = ManualImpositionGetTargetAVDoc();
  if (window == nullptr) {
    AVSysBeep(0);
    return;
  }
  SZvCab* state = ManualImpositionPrepareExportCab();
  const SManualAddParams before = SManualAddParams::FromCab(state);
  // Taken before the undo, which writes the new page numbers into the state.
  const ASInt32 fromBefore = before.fromPage;
  const ASInt32 toBefore = before.toPage;
  SManualUndoOutcome outcome;
  ManualImpositionUndoLastStep(&outcome);
  const SManualPaletteLink* palette = ManualImpositionPaletteLink();
  const bool open = palette != nullptr && palette->isOpen != nullptr && palette->isOpen();
  if (outcome.paramsToLoad != nullptr && open) {
    // The page numbers are set again after the copy, since the loaded settings can bring their
    // own.
    ZvCabCopy(outcome.paramsToLoad, state);
    ManualSetFromPage(state, outcome.fromPage);
    ManualSetToPage(state, outcome.toPage);
    if (palette->reloadFromState != nullptr) palette->reloadFromState();
  }
  if (outcome.fromPage != fromBefore && open && palette->setSourcePage != nullptr)
    palette->setSourcePage(outcome.fromPage, true);
  if (outcome.toPage != toBefore) {
    try {
      if (open && palette->refreshScreen != nullptr) palette->refreshScreen(nullptr);
      AVDocBringToFront(window);
      // Raises a page number of 0, left by a repeat from the first sheet, to 1 before turning it
      // into an index.
      AVPageViewGoTo(AVDocGetPageView(window), std::max(1, outcome.toPage) - 1);
    } catch (const HostException& e) {
      // The undo is already stored by now, so a failure to show the page is only reported and the
      // Undo button is still updated below.
      AutoExceptionMessageUTF8(GetSystemMessage("common.button.undo"), e.code());
    }
  }
  if (open && palette->enableUndo != nullptr) palette->enableUndo();
}

ASBool ManualAddV4CanUndoCallback(SZvCab* record, SZvCab*) { return CmdItemIsUndoableManualAdd(record, nullptr); }

ASBool ManualRepeatV4CanUndoCallback(SZvCab* record, SZvCab*) {
  SZvCab* result = record != nullptr ? ZvCabGetCab(record, "Result") : nullptr;
  // The group id must be there as a string, because the repeat's placements are found by it.
  return result != nullptr && ZvCabGetType(result, ManualKey::kRepeatGroupID) == zvCabTypeString;
}

// The menu's Undo leaves manual steps alone: the palette's Undo takes them back.
EProcManOutcome ManualAddV4CallbackUndo(SZvCab*, SZvCab*) {
  ErrMessageUTF8(GetSystemMessage("uiimp.6.undo.1"));
  return kProcManStopped;
}
EProcManOutcome ManualRepeatV4CallbackUndo(SZvCab*, SZvCab*) {
  ErrMessageUTF8(GetSystemMessage("uiimp.6.undo.1"));
  return kProcManStopped;
}
