// The fast page mover: rearranges whole pages between documents through one
// working document, without touching page contents. Join: input documents
// are appended to the working document as slots, then page-range requests
// pick pages out of the slots (in request order, optionally turned) and only
// the picked pages remain. Split: requests assign pages of the working
// document to numbered pieces, which are duplicated to its end piece after
// piece and can each be taken out as a document of its own.
//
// Every movement is a host page insertion, deletion or duplication, so the
// cost does not grow with page complexity. Bad slot, piece or page numbers
// are internal errors (FastPageMoverError), found before any page of the
// request is copied.
#pragma once

#include <memory>
#include <set>
#include <vector>

#include "host/api/HostCalls.h"
#include "pdf/pageinsert/PageDestinations.h"

// One page-range request.
struct SFastPageMoverPageRef {
  ASInt32 subdoc;  // piece or slot number, from 0
  ASInt32 first;   // first page (join: within the slot; split: within the working document), from 0
  ASInt32 last;    // last page; below first takes the pages in descending order
  ASInt32 rotate;  // quarter turns given to every copy made for the request
  ASInt32 next;    // split side: the index of the next request of the same piece, -1 at the end (set by the mover)
};

// A growing array of requests: count used of capacity.
struct SFastPageMoverPageRefArray {
  std::vector<SFastPageMoverPageRef> refs;  // capacity entries
  ASInt32 capacity = 0;
  ASInt32 count = 0;
};

// A slot or piece: where its pages are in the working document.
struct SFastPageMoverSubdocInfo {
  ASInt32 firstPage = 0;
  ASInt32 pageCount = 0;
  ASInt32 chainHead = -1;  // split side: its first request, -1 for none
};

// Flag bits of a mover.
inline constexpr ASInt32 kFastPageMoverDeleteStartPages = 1;  // a finished join drops the starting pages
inline constexpr ASInt32 kFastPageMoverKeepAnnots = 8;        // duplicated pages keep their annotations

struct SFastPageMover {
  ASInt32 flags = 0;
  ASProgressMonitor monitor = nullptr;  // kept for the caller; not used by the mover
  void* monitorData = nullptr;
  PDDoc work = nullptr;     // the working document (not owned)
  ASInt32 startPages = 0;   // its page count when the mover was made
  ASInt32 joinedPages = 0;  // pages joined in so far
  ASInt32 joinSlots = 0;
  const SFastPageMoverPageRef* joinRequests = nullptr;  // not owned
  ASInt32 joinRequestCount = 0;
  std::vector<SFastPageMoverSubdocInfo> subdocs;  // the joined slots
  ASInt32 pieces = 0;
  SFastPageMoverPageRef* splitRequests = nullptr;  // not owned; their chain links are written
  ASInt32 splitRequestCount = 0;
  std::vector<SFastPageMoverSubdocInfo> pieceInfo;
  std::set<ASInt32> duplicated;  // the working document's pages copied so far
  // The first copy of each page copied: what leads to a page copied leads to
  // that copy before the originals go or the pieces are taken out.
  SPageDestinationMap copies;
};

void DestroyFastPageMover(SFastPageMover* mover);
struct FastPageMoverDeleter {
  void operator()(SFastPageMover* mover) const { DestroyFastPageMover(mover); }
};
using FastPageMoverPtr = std::unique_ptr<SFastPageMover, FastPageMoverDeleter>;
// A mover over the working document (null: one is made when needed) with
// joinSlots zeroed slots and the join requests to remember (may be null).
// The caller closes every document.
FastPageMoverPtr NewFastPageMover(PDDoc work, ASInt32 flags, ASInt32 joinSlots,
                                  const SFastPageMoverPageRef* joinRequests, ASInt32 joinRequestCount,
                                  ASProgressMonitor monitor, void* monitorData);

// ---- Join
// Appends pages first..last of doc (last below 0: its last page) to the
// working document as the slot; nothing without a document.
void FastPageMoverHandleOneInDocJoin(SFastPageMover* mover, PDDoc doc, ASInt32 slot, ASInt32 first, ASInt32 last);
// Finishes the join: with requests (given, else the remembered ones) only the
// pages they pick remain after the starting pages; without any the joined
// blocks stay. The starting pages go when flag bit 0 is set.
void FastPageMoverDoPostCopyJoinWork(SFastPageMover* mover, const SFastPageMoverPageRef* requests, ASInt32 count);
// Duplicates the pages of one join request to the end of the working document.
void FastPageMoverApplyRequestToSubdoc(SFastPageMover* mover, const SFastPageMoverPageRef& request);

// ---- Split
// Assigns the requests to the pieces and duplicates every piece's pages, piece
// after piece, to the end of the working document. Every request names pages
// the working document had before (a page beyond them is an internal error,
// found before anything is copied).
void FastPageMoverDoPreCopySplitWork(SFastPageMover* mover, ASInt32 pieces, SFastPageMoverPageRef* requests,
                                     ASInt32 count);
// The document holding the piece's pages: doc (a new one when null) with the
// pages appended; a piece without pages gives doc unchanged (possibly null).
// The caller owns a document made here.
PDDoc FastPageMoverHandleOneOutDocSplit(SFastPageMover* mover, PDDoc doc, ASInt32 piece);

// ---- Request arrays
// An empty array of that capacity (120 when 0 or less). The caller destroys it.
SFastPageMoverPageRefArray* NewPFastPageMoverPageRefArray(ASInt32 capacity);
// Appends a request, growing a full array fourfold.
void PFastPageMoverPageRefArrayAddItem(SFastPageMoverPageRefArray* array, ASInt32 subdoc, ASInt32 first, ASInt32 last,
                                       ASInt32 rotate);
void DestroyFastPageMoverPageRefArray(SFastPageMoverPageRefArray* array);
struct FastPageMoverPageRefArrayDeleter {
  void operator()(SFastPageMoverPageRefArray* a) const { DestroyFastPageMoverPageRefArray(a); }
};
using FastPageMoverPageRefArrayPtr = std::unique_ptr<SFastPageMoverPageRefArray, FastPageMoverPageRefArrayDeleter>;

// Reports an internal error (two error messages) and raises it as a host error.
[[noreturn]] void FastPageMoverError(SFastPageMover* mover, const char* text);
