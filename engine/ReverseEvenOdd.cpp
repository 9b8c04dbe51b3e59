// Reversing page runs, odd pages first, splitting into odd and even
// documents and merging them back.
#include "engine/ReverseEvenOdd.h"

#include <algorithm>
#include <string>

#include "commands/CmdTypes.h"
#include "commands/ProcMan.h"
#include "core/cabinet/ZvCab.h"
#include "core/cabinet/ZvCabValues.h"
#include "core/glue/Holders.h"
#include "core/messages/MessageOutput.h"
#include "core/messages/MessageTable.h"
#include "dialogs/status/StatusBox.h"
#include "engine/ImposePrefs.h"
#include "engine/ImposeRun.h"
#include "engine/ImposeSettings.h"
#include "engine/PageOrderParams.h"
#include "core/cabinet/ZvCabParams.h"
#include "engine/PageOrderPages.h"
#include "pdf/PageAccess.h"
#include "pdf/pageinsert/PageDestinations.h"
#include "pdf/pageinsert/PageInsertion.h"
#include "pdf/stamps/PageStamps.h"

// Rearranges pages in place or in a copy: reverses runs, gathers even pages behind odd ones, turns
// or reverses the even pages, and splits or interleaves documents. A request arrives through the
// process callback or a filled info record, and its action leads to Split, Merge or NoOrOddsFirst,
// which build on the page-run functions further down. Indexes count from 0, so the even pages sit
// at 1, 3, 5. The reordering functions take a snapshot first and put it back on cancel or error.
// New documents stay with a holder until a window has opened on them; the three counters number
// those windows' titles.
ASInt32 shuffledDocumentNumber = 1, joinedDocumentNumber = 1, reversedDocumentNumber = 1;

namespace {

// Puts the document back from the snapshot when the scope ends without
// Keep(): after a cancel (false) and while an error passes.
class RestoreUnlessKept {
 public:
  // Guards may nest: when PDDocEvenPagesToEnd fails inside NoOrOddsFirst, its own guard restores
  // first and the outer one restores after it. With a null snapshot the destructor does nothing
  // and the changes stay.
  explicit RestoreUnlessKept(PDDoc doc) : snapshot_(NewPageOrderSnapshot(doc)) {}
  ~RestoreUnlessKept() {
    if (!snapshot_) return;
    // The destructor may run while another error is passing, and an exception leaving it would end
    // the program, so a failed restore is only reported.
    try {
      if (!PageOrderSnapshotRestore(snapshot_.get())) ErrMessageUTF8(GetSystemMessage("pagemg.6.err.restore"));
    } catch (...) {
      ErrMessageUTF8(GetSystemMessage("pagemg.6.err.restore"));
    }
  }
  void Keep() { snapshot_.reset(); }

 private:
  PageOrderSnapshotPtr snapshot_;
};

// Formats the title with the current number and raises the counter only when asked, so two windows
// can share one number. The number is used up before the window opens, even if opening then fails.
std::string Title(const char* key, ASInt32* counter, bool raise) {
  std::string title = FormatSystemMessage(key, {*counter});
  if (raise) ++*counter;
  return title;
}

// Inserts pages [start, start + count) of source after the last page of
// target with the status text, progress and Escape; false when cancelled.
bool InsertWithStatus(PDDoc target, PDDoc source, ASInt32 start, ASInt32 count, const char* statusKey) {
  if (count <= 0) return true;
  // The count taken here serves twice: before - 1 is the last page to insert after (-1, before the
  // first page, when the target is empty), and the growth from it shows at the end whether all
  // pages arrived.
  const ASInt32 before = PDDocGetNumPages(target);
  SetStatusBoxTextUtf8(GetSystemMessage(statusKey));
  void* monitorData = nullptr;
  ASProgressMonitor monitor = StatusBoxGetProgressMonitor(&monitorData, false);
  void* cancelData = nullptr;
  ASCancelProc cancel = StatusBoxGetCancelProc(&cancelData);
  PDDocInsertAndStampPages(target, before - 1, source, start, count, PDInsertAll, monitor, monitorData, cancel,
                           cancelData, nullptr, false, false, gRemoveStructureInNewDoc != 0);
  // The host stops an insertion the user cancelled without an error.
  return PDDocGetNumPages(target) == before + count;
}

struct Options {
  ASInt32 action = kEvenOddNo;
  bool newDocument = false, flipEven = false, reverseEven = false;
};

// No and OddsFirst on the document; askToJustCopy asks (instead of
// refusing) when a copy is all that would happen.
bool NoOrOddsFirst(PDDoc doc, AVDoc view, const Options& o, bool askToJustCopy, AVDoc* result) {
  // Refusals come before the status box and any copy, so they leave nothing to undo. The result is
  // written only on success.
  if (doc == nullptr) return false;
  const ASInt32 count = PDDocGetNumPages(doc);
  // One or two pages already stand in odds-first order, so there is nothing to move.
  if (o.action == kEvenOddOddsFirst && count <= 2) {
    ErrMessageUTF8(GetSystemMessage("pagemg.6.lessthanthree"));
    return false;
  }
  if (o.action == kEvenOddNo) {
    if (!o.flipEven && !o.reverseEven) {
      if (!o.newDocument) {
        ErrMessageUTF8(GetSystemMessage("pagemg.6.willdonothing"));
        return false;
      }
      if (askToJustCopy && ConfirmMessageUTF8(GetSystemMessage("pagemg.6.willjustcopy"), 1) == 0) return false;
    }
    // A single page has no even page to turn or reverse; a plain copy of it is refused here as
    // well.
    if (count <= 1) {
      ErrMessageUTF8(GetSystemMessage("pagemg.6.justonepage"));
      return false;
    }
  }
  // The status box closes however the run ends, an error in the copy included.
  StatusBoxCloser closeBox;
  ImposeDocPtr copy;
  if (o.newDocument) {
    const SImposeProgress statusBox(true);
    statusBox.Status("pagemg.6.status.copyingpages");
    copy = NewImposeDocWithCopies(doc, gRemoveStructureInNewDoc != 0, statusBox);
    statusBox.Close();
    if (copy.get() == nullptr) return false;
  }
  PDDoc work = o.newDocument ? copy.get() : doc;
  // Declared after the copy, so it is destroyed before it: a restore still finds the document
  // held.
  RestoreUnlessKept restore(work);
  bool ok = true;
  const char* turning = GetSystemMessage("pagemg.6.status.turningpages");
  if (o.action == kEvenOddNo) {
    if (o.flipEven) ok = ForEachPage(work, 1, count - 1, 2, turning, InvertOnePage, nullptr, nullptr) != 0;
    // The index of the last even page: 3 for 4 pages and also 3 for 5. It lies a whole number of
    // steps of 2 from index 1, which the exchange in PDDocReversePageRun needs.
    const ASInt32 lastEven = count % 2 == 0 ? count - 1 : count - 2;
    if (ok && o.reverseEven) ok = PDDocReversePageRun(work, 1, lastEven, 2);
  } else {
    ok = PDDocEvenPagesToEnd(work);
    // The odd pages take the rounded-up half, so the even ones start here: with 5 pages half is 3
    // and the even pages stand at 3 and 4. They are now adjacent, hence the step of 1 below.
    const ASInt32 half = (count + 1) / 2;
    if (ok && o.flipEven) ok = ForEachPage(work, half, count - 1, 1, turning, InvertOnePage, nullptr, nullptr) != 0;
    if (ok && o.reverseEven) ok = PDDocReversePageRun(work, half, count - 1, 1);
  }
  CloseStatusBox();
  if (!ok) return false;
  restore.Keep();
  if (o.newDocument) {
    *result =
        AVDocOpenFromPDDocUTF8(copy.get(), Title("pagemg.6.title.shuffled", &shuffledDocumentNumber, true).c_str());
    // The holder lets go only after the window has opened; an error while opening leaves the copy
    // with the holder.
    copy.release();
  } else {
    *result = view;
  }
  return true;
}

// Copies the whole document, moves the even pages to the end of the copy, copies that tail into a
// second document and deletes it from the first. The source is only read. With 5 pages, 3 stay in
// the odd document and 2 go to the even one.
bool Split(SEvenOddShuffleInfo* info) {
  PDDoc doc = AVDocGetPDDoc(info->document);
  const ASInt32 count = PDDocGetNumPages(doc);
  if (count < 2) {
    ErrMessageUTF8(GetSystemMessage("pagemg.6.cantsplitonepage"));
    return false;
  }
  StatusBoxCloser closeBox;
  const SImposeProgress statusBox(true);
  statusBox.Status("pagemg.6.status.copyingpages");
  ImposeDocPtr odds = NewImposeDocWithCopies(doc, gRemoveStructureInNewDoc != 0, statusBox), evens;
  if (odds.get() == nullptr || !PDDocEvenPagesToEnd(odds.get())) return false;
  const ASInt32 half = (count + 1) / 2;
  evens.reset(PDDocCreatePerhapsClonePDFX(doc));
  if (evens.get() == nullptr) return false;
  if (!InsertWithStatus(evens.get(), odds.get(), half, count - half, "pagemg.6.status.copyingevenpages")) return false;
  SetStatusBoxTextUtf8(GetSystemMessage("pagemg.6.status.tidying"));
  // The tail may go only once the even document holds its pages, as they were inserted from here.
  PDDocDeletePagesWithBadStructRecovery(odds.get(), half, count - 1, nullptr, nullptr);
  CloseStatusBox();
  // The counter is not raised yet, so the even pages' window below gets the same number; that
  // second title raises it.
  info->resultView =
      AVDocOpenFromPDDocUTF8(odds.get(), Title("pagemg.6.title.shuffledodds", &shuffledDocumentNumber, false).c_str());
  odds.release();
  // The odd pages' window closes again when the even pages' cannot open (the first error is the one to report).
  auto closeOdds = ScopeGuard([info] {
    // This can run while the error from the second window is passing, so a failure to close is
    // swallowed. The view is then cleared so that the caller is not left with a closed window.
    try {
      AVDocClose(info->resultView, true);
    } catch (...) {
    }
    info->resultView = nullptr;
  });
  info->secondResultView =
      AVDocOpenFromPDDocUTF8(evens.get(), Title("pagemg.6.title.shuffledevens", &shuffledDocumentNumber, true).c_str());
  evens.release();
  closeOdds.Dismiss();
  return true;
}

// Appends all odd pages, then all even pages, to a new document and interleaves them there. The
// two sources are only read, so a cancel just drops the new document and needs no snapshot.
bool Merge(SEvenOddShuffleInfo* info) {
  PDDoc odd = AVDocGetPDDoc(info->document);
  PDDoc even = AVDocGetPDDoc(info->evenDocument);
  const ASInt32 o = PDDocGetNumPages(odd), m = PDDocGetNumPages(even);
  if (o < 1) {
    ErrMessageUTF8(GetSystemMessage("pagemg.6.err.emptyodd"));
    return false;
  }
  ASInt32 padOdd = 0, padEven = 0;
  // The counts fit when there are as many even pages as odd ones, or one fewer. Otherwise blanks
  // fill the gap if the user agrees: 5 odd and 2 even pages need 2 blank even pages, 3 odd and 5
  // even need 2 blank odd ones.
  if (m < o - 1) {
    const ASInt32 n = o - m - 1;
    if (ConfirmMessageUTF8(
            FormatSystemMessage(n == 1 ? "pagemg.6.confirm.padeven" : "pagemg.6.confirm.padevens", {n}).c_str(), 1) ==
        0)
      return false;
    padEven = o - m - 1;
  } else if (m > o) {
    const ASInt32 n = m - o;
    if (ConfirmMessageUTF8(
            FormatSystemMessage(n == 1 ? "pagemg.6.confirm.padodd" : "pagemg.6.confirm.padodds", {n}).c_str(), 1) == 0)
      return false;
    padOdd = m - o;
  }
  StatusBoxCloser closeBox;
  ImposeDocPtr joined;
  joined.reset(PDDocCreatePerhapsClonePDFX(odd));
  if (joined.get() == nullptr) return false;
  PDDoc doc = joined.get();
  if (!InsertWithStatus(doc, odd, 0, o, "pagemg.6.status.copyingoddpages")) return false;
  // Odd blanks must go in before the even pages are appended, so that each half stays in one
  // piece. Each goes after the one before it, modelled on the last odd page.
  for (ASInt32 i = 0; i < padOdd; ++i) InsertBlankPageLike(doc, o - 1 + i, o - 1, false);
  if (!InsertWithStatus(doc, even, 0, m, "pagemg.6.status.copyingevenpages")) return false;
  // Taken before the padding, so that the blanks are modelled on a real page. Without even pages
  // this is the last odd page.
  const ASInt32 lastEven = PDDocGetNumPages(doc) - 1;
  for (ASInt32 i = 0; i < padEven; ++i) InsertBlankPageLike(doc, lastEven + i, m > 0 ? lastEven : o - 1, false);

  const ASInt32 h = PDDocGetNumPages(doc);
  if (h >= 2) {
    StatusBoxOperation op("pagemg.6.status.rearrangingevenodd", h / 2);
    for (ASInt32 k = 0;; ++k) {
      // The even half starts at h - h / 2, and its page k belongs right after index 2 * k. Moving
      // a page forward leaves those behind it in place, so the next even page is at g + 1. For A C
      // E B D, k = 0 moves index 3 after 0, giving A B C E D; k = 1 moves index 4 after 2, giving
      // A B C D E.
      const ASInt32 g = h + k - h / 2;
      if (g >= h) break;
      PDDocMovePage(doc, 2 * k, g);
      op.Set(k + 1);
      // After the last move the order is complete, so a late cancel is no longer asked about.
      if (g == h - 1) break;
      if (op.Cancelled()) return false;
    }
  }
  CloseStatusBox();
  info->resultView =
      AVDocOpenFromPDDocUTF8(doc, Title("pagemg.6.title.joineddoc", &joinedDocumentNumber, true).c_str());
  joined.release();
  return true;
}

}  // namespace

// Reverses the pages first, first + step, up to last by exchanging them from both ends inwards;
// pages between the steps stay put. The range is clamped to the document, and a run of fewer than
// two pages succeeds untouched. Last must lie a whole number of steps after first, or the exchange
// would touch pages outside the run.
bool PDDocReversePageRun(PDDoc document, ASInt32 first, ASInt32 last, ASInt32 step) {
  const ASInt32 count = PDDocGetNumPages(document);
  if (step < 1) step = 1;
  first = std::max<ASInt32>(first, 0);
  last = std::min<ASInt32>(last, count - 1);
  if (last <= first) return true;
  // A run reaching the document's end can be rebuilt by appending copies. This returns before the
  // guard below is made, as PDDocFastReverse takes its own snapshot.
  if (gAllowPageDuplication != 0 && step == 1 && last == count - 1) return PDDocFastReverse(document, first);
  RestoreUnlessKept restore(document);
  {
    StatusBoxOperation op("pagemg.6.status.reversingpages", (last - first) / 2 + 1);
    ASInt32 done = 0;
    for (ASInt32 u = first, t = last; u <= first + (last - first) / 2; u += step, t -= step) {
      // In a run with an odd number of pages the two ends meet on the middle page, which stays.
      // With A B C D E F, first 1, last 5 and step 2, B and F change places, giving A F C D E B,
      // and D at index 3 is left alone.
      if (u < t) {
        // The lower page goes after the higher; the page now just before
        // the higher position goes where the lower was.
        PDDocMovePage(document, t, u);
        PDDocMovePage(document, u - 1, t - 1);
      }
      op.Set(done += step);
      if (op.Cancelled()) return false;
    }
  }
  restore.Keep();
  return true;
}

bool PDDocFastReverse(PDDoc document, ASInt32 first) {
  const ASInt32 count = PDDocGetNumPages(document);
  first = std::max<ASInt32>(first, 0);
  if (first >= count - 1) return true;
  RestoreUnlessKept restore(document);
  {
    StatusBoxOperation op("pagemg.6.status.reversingpages", count - first);
    SPageDestinationMap copies;
    // Appending leaves the originals' indexes unchanged, so the loop can count down through them.
    // A B C D with first 1 becomes A B C D D C B, and deleting indexes 1 to 3 leaves A D C B.
    for (ASInt32 page = count - 1; page >= first; --page) {
      PDDocDuplicatePage(document, page, PDDocGetNumPages(document) - 1, kPageCopyMovedAnnots);
      NotePageCopy(&copies, document, page, PDDocGetNumPages(document) - 1);
      op.Set(count - page);
      if (op.Cancelled()) return false;
    }
    // Destinations must move to the copies while the originals still exist; the deletion follows.
    RetargetPageDestinations(document, copies);
    PDDocDeletePagesWithBadStructRecovery(document, first, count - 1, nullptr, nullptr);
  }
  restore.Keep();
  return true;
}

bool ReverseEntireDocument(PDDoc document) {
  return PDDocReversePageRun(document, 0, PDDocGetNumPages(document) - 1, 1);
}

bool CopyAndReverseEntireDocument(PDDoc document) {
  ImposeDocPtr copy;
  {
    StatusBoxCloser closeBox;
    const SImposeProgress statusBox(true);
    statusBox.Status("pagemg.6.status.copyingpages");
    copy = NewImposeDocWithCopies(document, gRemoveStructureInNewDoc != 0, statusBox);
    // On failure or cancel the holder drops the copy. The inner block also closes the status box
    // before the window opens.
    if (copy.get() == nullptr || !ReverseEntireDocument(copy.get())) return false;
  }
  AVDocOpenFromPDDocUTF8(copy.get(), Title("pagemg.6.title.reverseddoc", &reversedDocumentNumber, true).c_str());
  copy.release();
  return true;
}

// Turns A B C D E into A C E B D, keeping the order within each half. Callers rely on the even
// pages then starting at (count + 1) / 2.
bool PDDocEvenPagesToEnd(PDDoc document) {
  const ASInt32 count = PDDocGetNumPages(document);
  if (count < 2) return true;
  RestoreUnlessKept restore(document);
  if (gAllowPageDuplication != 0) {
    StatusBoxOperation op("pagemg.6.status.movingeventoend", count);
    ASInt32 done = 0;
    SPageDestinationMap copies;
    // The first pass appends copies of the odd pages, the second those of the even ones; the
    // originals at 0 to count - 1 keep their indexes until they are deleted together.
    for (ASInt32 parity = 0; parity < 2; ++parity)
      for (ASInt32 page = parity; page < count; page += 2) {
        PDDocDuplicatePage(document, page, PDDocGetNumPages(document) - 1, kPageCopyMovedAnnots);
        NotePageCopy(&copies, document, page, PDDocGetNumPages(document) - 1);
        op.Set(++done);
        if (op.Cancelled()) return false;
      }
    RetargetPageDestinations(document, copies);
    PDDocDeletePagesWithBadStructRecovery(document, 0, count - 1, nullptr, nullptr);
  } else {
    StatusBoxOperation op("pagemg.6.status.movingeventoend", count / 2);
    // Each move to the end shifts the rest down by one, so the next even page is at k, not 2 * k -
    // 1: B leaves index 1, giving A C D E B, and D is then at index 2.
    for (ASInt32 k = 1; k <= count / 2; ++k) {
      PDDocMovePage(document, count - 1, k);
      op.Set(k);
      if (op.Cancelled()) return false;
    }
  }
  restore.Keep();
  return true;
}

// Turns the page by a further 180 degrees, so a second call undoes the first. A rotation other
// than the four listed is set back as it was.
ASBool InvertOnePage(PDPage page, void* /*data*/) {
  const PDRotate rotate = PDPageGetRotate(page);
  PDRotate inverted = rotate;
  if (rotate == 0) inverted = 180;
  else if (rotate == 180) inverted = 0;
  else if (rotate == 90) inverted = 270;
  else if (rotate == 270) inverted = 90;
  PDPageSetRotate(page, inverted);
  return true;
}

bool PerformEvenOddShuffle(SEvenOddShuffleInfo* info) {
  switch (info->action) {
    case kEvenOddSplit:
      if (info->document == nullptr) {
        ErrMessageUTF8(GetSystemMessage("pagemg.6.err.1"));
        return false;
      }
      return Split(info);
    case kEvenOddMerge:
      if (info->document == nullptr || info->evenDocument == nullptr) {
        ErrMessageUTF8(GetSystemMessage("pagemg.6.err.2"));
        return false;
      }
      return Merge(info);
    // Each action other than split and merge lands here, and NoOrOddsFirst treats whatever is not
    // kEvenOddNo as odds first.
    default: {
      if (info->document == nullptr) return false;
      Options o{info->action, info->newDocument != 0, info->flipEven != 0, info->reverseEven != 0};
      return NoOrOddsFirst(AVDocGetPDDoc(info->document), info->document, o, true, &info->resultView);
    }
  }
}

ASInt32 EvenOddActionFromParams(SZvCab* params) {
  return ParamChoiceOr(SEvenOddParams::FromCab(params).action, kEvenOddNo);
}

// Runs the shuffle from stored parameters; absent flags count as false. A view takes precedence
// over the document passed in. Split needs the view, merge takes both its views from the
// parameters, and the remaining actions also work on a document without a window.
bool PerformEvenOddShuffleFromCab(AVDoc view, PDDoc document, SZvCab* params) {
  if (view != nullptr) document = AVDocGetPDDoc(view);
  const SEvenOddParams p = SEvenOddParams::FromCab(params);
  SEvenOddShuffleInfo info;
  info.action = ParamChoiceOr(p.action, kEvenOddNo);
  info.newDocument = p.newDoc.value_or(false) ? 1 : 0;
  info.reverseEven = p.reverseEven.value_or(false) ? 1 : 0;
  info.flipEven = p.flipEven.value_or(false) ? 1 : 0;
  if (info.action == kEvenOddSplit) {
    info.document = view;
    return PerformEvenOddShuffle(&info);
  }
  if (info.action == kEvenOddMerge) {
    info.document = static_cast<AVDoc>(ZvCabGetPointerNamedType(params, evenodd_key::kOddAVDoc, kTypeZvAVDoc));
    info.evenDocument = static_cast<AVDoc>(ZvCabGetPointerNamedType(params, evenodd_key::kEvenAVDoc, kTypeZvAVDoc));
    return PerformEvenOddShuffle(&info);
  }
  Options o{info.action, info.newDocument != 0, info.flipEven != 0, info.reverseEven != 0};
  // Passes false so that a plain copy is made without asking, unlike the route through
  // PerformEvenOddShuffle.
  return NoOrOddsFirst(document, view, o, false, &info.resultView);
}

void EvenOddShuffleFillProcessControlCab(SZvCab* control) {
  CmdPutCallback(control, "Control:Start", EvenOddShuffleCallBackStart);
}

EProcManOutcome EvenOddShuffleCallBackStart(SZvCab* process, SZvCab* /*arguments*/) {
  return ProcManOutcome(PerformEvenOddShuffleFromCab(ProcManGetSourceAVDoc(process), ProcManGetSourcePDDoc(process),
                                                     ZvCabGetCab(process, "Params")));
}
