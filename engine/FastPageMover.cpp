// The fast page mover: joins and splits by whole-page host operations.
#include "engine/FastPageMover.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <string>

#include "core/glue/Holders.h"
#include "core/glue/HostGlue.h"
#include "core/messages/MessageOutput.h"
#include "engine/OrderList.h"
#include "pdf/pageinsert/PageInsertion.h"

namespace {

// Makes the working document when the mover has none.
PDDoc Work(SFastPageMover* mover) {
  if (mover->work == nullptr) mover->work = PDDocCreate();
  return mover->work;
}

// Duplicates pages first..last (either direction) of the working document to
// its end, turning each copy.
void DuplicateRun(SFastPageMover* mover, ASInt32 offset, ASInt32 first, ASInt32 last, ASInt32 rotate) {
  // Callers check the range first; this loop trusts first and last. The working document must
  // already exist, as it is used here directly and not through Work.
  const bool annots = (mover->flags & kFastPageMoverKeepAnnots) != 0;
  const ASInt32 step = last < first ? -1 : 1;
  for (ASInt32 page = first;; page += step) {
    // The end is read anew for each copy because the document grows by one page each time.
    // Appending leaves the page numbers of the originals unchanged, so offset + page stays right
    // throughout.
    const ASInt32 end = PDDocGetNumPages(mover->work) - 1;
    // The first copy of a page takes its annotations (the originals go once
    // copied); a page copied again gets annotations of its own.
    const bool again = !mover->duplicated.insert(offset + page).second;
    PDDocDuplicatePage(mover->work, offset + page, end,
                       !annots ? kPageCopyNoAnnots
                       : again ? kPageCopyOwnAnnots
                               : kPageCopyMovedAnnots);
    // Only the first copy is noted, which gives links to a page a single target. The new page has
    // index end + 1, since end was the last index before the copy.
    if (!again) NotePageCopy(&mover->copies, mover->work, offset + page, end + 1);
    if (rotate != 0) OrderListRotatePage(mover->work, end + 1, rotate);
    // The test comes after the copy and before the step, so both ends are included: 4 to 2 copies
    // 4, 3, 2, and equal ends copy one page.
    if (page == last) break;
  }
}

bool InRange(ASInt32 value, ASInt32 count) { return value >= 0 && value < count; }

}  // namespace

FastPageMoverPtr NewFastPageMover(PDDoc work, ASInt32 flags, ASInt32 joinSlots,
                                  const SFastPageMoverPageRef* joinRequests, ASInt32 joinRequestCount,
                                  ASProgressMonitor monitor, void* monitorData) {
  FastPageMoverPtr mover(new SFastPageMover());
  mover->flags = flags;
  mover->monitor = monitor;
  mover->monitorData = monitorData;
  mover->work = work;
  // Taken before anything is joined, this count later separates the starting pages from the joined
  // ones.
  mover->startPages = work ? PDDocGetNumPages(work) : 0;
  mover->joinSlots = joinSlots > 0 ? joinSlots : 0;
  // Only the pointer is kept, so the request array must live until the join is finished.
  mover->joinRequests = joinRequests;
  mover->joinRequestCount = joinRequests ? joinRequestCount : 0;
  // A page count of 0 makes any request for a slot not yet joined fail the range check.
  mover->subdocs.assign(static_cast<std::size_t>(mover->joinSlots), SFastPageMoverSubdocInfo{0, 0, 0});
  return mover;
}

void DestroyFastPageMover(SFastPageMover* mover) { delete mover; }

void FastPageMoverHandleOneInDocJoin(SFastPageMover* mover, PDDoc doc, ASInt32 slot, ASInt32 first, ASInt32 last) {
  if (!InRange(slot, mover->joinSlots))
    FastPageMoverError(mover, "FastPageMoverHandleOneInDocJoin inDocNum out of range");
  if (doc == nullptr) return;
  PDDoc work = Work(mover);
  // The old page count is also the index the first inserted page will get. With 3 pages present,
  // joining pages 0 to 4 gives firstPage 3 and pageCount 5. In an empty document d - 1 is -1, the
  // host's position before the first page.
  const ASInt32 d = PDDocGetNumPages(work);
  if (last < 0) last = PDDocGetNumPages(doc) - 1;
  PDDocInsertPagesWithBadStructRecovery(work, d - 1, doc, first, last - first + 1, PDInsertAll, nullptr, nullptr,
                                        nullptr, nullptr);
  RemoveDocStructure(work, 0);
  mover->subdocs[slot].firstPage = d;
  mover->subdocs[slot].pageCount = last - first + 1;
  // This total covers all joined blocks together; the final deletion depends on it to find where
  // the copies begin.
  mover->joinedPages += last - first + 1;
}

void FastPageMoverApplyRequestToSubdoc(SFastPageMover* mover, const SFastPageMoverPageRef& request) {
  if (!InRange(request.subdoc, mover->joinSlots)) FastPageMoverError(mover, "Reference to subdoc out of range");
  const SFastPageMoverSubdocInfo& slot = mover->subdocs[request.subdoc];
  if (!InRange(request.first, slot.pageCount) || !InRange(request.last, slot.pageCount))
    FastPageMoverError(mover, "Reference to subdoc page out of range");
  // Request pages count from the start of the slot, so the slot's first page is passed as the
  // offset. With firstPage 3, page 1 of the slot is page 4 of the working document.
  DuplicateRun(mover, slot.firstPage, request.first, request.last, request.rotate);
}

void FastPageMoverDoPostCopyJoinWork(SFastPageMover* mover, const SFastPageMoverPageRef* requests, ASInt32 count) {
  PDDoc work = Work(mover);
  if (requests != nullptr) {
    mover->joinRequests = requests;
    mover->joinRequestCount = count;
  }
  const ASInt32 s = mover->startPages;
  const bool dropStart = (mover->flags & kFastPageMoverDeleteStartPages) != 0;
  if (mover->joinRequests == nullptr || mover->joinRequestCount <= 0) {
    // Without requests nothing was duplicated, so the joined blocks are the result and only the
    // starting pages may go.
    if (dropStart && s > 0) PDDocDeletePagesWithBadStructRecovery(work, 0, s - 1, nullptr, nullptr);
    return;
  }
  for (ASInt32 i = 0; i < mover->joinRequestCount; ++i)
    FastPageMoverApplyRequestToSubdoc(mover, mover->joinRequests[i]);
  // This must come before the deletion: links to the originals are moved to the copies while both
  // still exist.
  RetargetPageDestinations(work, mover->copies);
  // The document now holds starting pages, joined pages, then copies. With s = 2 and 5 joined
  // pages, to is 6 and the copies start at 7; deleting 2 to 6, or 0 to 6 with the flag, leaves
  // them at the end.
  const ASInt32 from = dropStart ? 0 : s, to = s + mover->joinedPages - 1;
  if (to >= from) PDDocDeletePagesWithBadStructRecovery(work, from, to, nullptr, nullptr);
}

void FastPageMoverDoPreCopySplitWork(SFastPageMover* mover, ASInt32 pieces, SFastPageMoverPageRef* requests,
                                     ASInt32 count) {
  PDDoc work = Work(mover);
  // Read before any copy is made, b is both the limit for request pages and the index of the first
  // copy.
  const ASInt32 b = PDDocGetNumPages(work);
  mover->pieces = pieces > 0 ? pieces : 0;
  mover->splitRequests = requests;
  mover->splitRequestCount = requests ? count : 0;
  mover->pieceInfo.assign(static_cast<std::size_t>(mover->pieces), SFastPageMoverSubdocInfo{0, 0, -1});

  std::vector<ASInt64> pages(static_cast<std::size_t>(mover->pieces), 0);
  for (ASInt32 i = 0; i < mover->splitRequestCount; ++i) {
    const SFastPageMoverPageRef& r = requests[i];
    if (!InRange(r.subdoc, mover->pieces))
      FastPageMoverError(mover, "FastPageMoverFillInSplitSubdocInfoFromPageRef subdocNum out of range");
    // A request names pages the working document had before the split: a
    // page beyond them would be a copy made for an earlier piece.
    if (!InRange(r.first, b) || !InRange(r.last, b)) FastPageMoverError(mover, "Reference to subdoc page out of range");
    // Both ends count and the direction does not matter: 5 down to 2 gives 4 pages. The sum is 64
    // bits wide so that many requests for one piece cannot overflow before the test below.
    pages[r.subdoc] += std::llabs(static_cast<ASInt64>(r.last) - r.first) + 1;
    // No piece can hold more pages than a document can.
    if (pages[r.subdoc] > INT_MAX) FastPageMoverError(mover, "Reference to subdoc page out of range");
  }
  ASInt64 start = b;
  for (ASInt32 p = 0; p < mover->pieces; ++p) {
    // The positions are worked out in advance from the counts: b = 10 with pieces of 3, 0 and 2
    // pages gives 10, 13 and 13. They hold only because the copying below goes through the pieces
    // in this same order. The cap is for the running total, which can pass INT_MAX although no
    // single piece does.
    mover->pieceInfo[p].firstPage = static_cast<ASInt32>(std::min<ASInt64>(start, INT_MAX));
    mover->pieceInfo[p].pageCount = static_cast<ASInt32>(pages[p]);
    start += pages[p];
  }
  // Each piece's requests in array order: pushed in front, walking from the end.
  for (ASInt32 i = mover->splitRequestCount - 1; i >= 0; --i) {
    SFastPageMoverPageRef& r = requests[i];
    // For requests naming pieces 0, 1, 0, walking back from index 2 links piece 0 as 0, 2 and
    // piece 1 as 1, each chain ending in -1.
    r.next = mover->pieceInfo[r.subdoc].chainHead;
    mover->pieceInfo[r.subdoc].chainHead = i;
  }
  for (ASInt32 p = 0; p < mover->pieces; ++p) {
    for (ASInt32 i = mover->pieceInfo[p].chainHead; i >= 0; i = requests[i].next) {
      const SFastPageMoverPageRef& r = requests[i];
      DuplicateRun(mover, 0, r.first, r.last, r.rotate);
    }
  }
  // The pieces are taken from the copies: their links lead among the copies.
  RetargetPageDestinations(work, mover->copies);
}

PDDoc FastPageMoverHandleOneOutDocSplit(SFastPageMover* mover, PDDoc doc, ASInt32 piece) {
  if (!InRange(piece, mover->pieces)) FastPageMoverError(mover, "FastPageMoverHandleOneOutDocSplit doc out of range");
  const SFastPageMoverSubdocInfo& info = mover->pieceInfo[piece];
  if (info.pageCount == 0) return doc;
  PDDocPtr made(doc == nullptr ? PDDocCreate() : nullptr);  // closed again if the copy fails
  if (made) doc = made.get();
  // The pages are copied out and the working document keeps its own, so the stored positions stay
  // valid and the pieces can be taken in any order.
  PDDocInsertPagesWithBadStructRecovery(doc, PDDocGetNumPages(doc) - 1, mover->work, info.firstPage, info.pageCount,
                                        PDInsertAll, nullptr, nullptr, nullptr, nullptr);
  RemoveDocStructure(doc, 0);
  // Ownership passes to the caller only now that nothing more can fail. When the caller supplied
  // the document, the holder is empty and this does nothing.
  made.release();
  return doc;
}

SFastPageMoverPageRefArray* NewPFastPageMoverPageRefArray(ASInt32 capacity) {
  auto array = std::make_unique<SFastPageMoverPageRefArray>();
  array->capacity = capacity > 0 ? capacity : 120;
  array->refs.resize(static_cast<std::size_t>(array->capacity));
  return array.release();
}

void PFastPageMoverPageRefArrayAddItem(SFastPageMoverPageRefArray* array, ASInt32 subdoc, ASInt32 first, ASInt32 last,
                                       ASInt32 rotate) {
  if (array->count >= array->capacity) {
    // The check comes before the multiplication, which would overflow a 32-bit count; raising here
    // leaves the array as it was. Starting from 120, the capacity goes to 480, then 1920.
    if (array->capacity > INT_MAX / 4) ASRaise(ErrBuildCode(ErrAlways, ErrSysNone, genErrNoMemory));
    array->capacity *= 4;
    array->refs.resize(static_cast<std::size_t>(array->capacity));
  }
  // The reference is taken after any resize, since growing the vector moves its entries. The next
  // field is not set here; the split work links it.
  SFastPageMoverPageRef& r = array->refs[static_cast<std::size_t>(array->count++)];
  r.subdoc = subdoc;
  r.first = first;
  r.last = last;
  r.rotate = rotate;
}

void DestroyFastPageMoverPageRefArray(SFastPageMoverPageRefArray* array) { delete array; }

void FastPageMoverError(SFastPageMover* /*mover*/, const char* text) {
  ErrMessageUTF8("Internal error in Velmar 'FastPageMover', please report");
  ErrMessageUTF8(text);
  // The raise does not return, which is why callers go on after their range checks without a
  // return of their own.
  ASRaise(ASRegisterErrorStringForText(text));
}
