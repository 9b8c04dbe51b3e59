// Reversing runs of pages and rearranging documents by odd and even pages
// (for double-sided printing on single-sided printers): odd pages first,
// turning and reversing the even pages, splitting a document into an odd and
// an even document and merging the two back. Pages are copied and the
// originals deleted when the "AllowPageDuplication" preference allows it,
// else moved one by one. Page numbers are 0-based.
//
// A cancel or a failure leaves the document as it was: the operations work
// from a snapshot of the page order (PageOrderPages.h) and put it back, and
// documents they create are closed.
#pragma once

#include "commands/CmdTypes.h"
#include "host/api/HostCalls.h"

struct SZvCab;

// Counters in the titles of new documents (each starts at 1, raised after use).
extern ASInt32 shuffledDocumentNumber, joinedDocumentNumber, reversedDocumentNumber;

enum EEvenOddAction : ASInt32 { kEvenOddNo = 0, kEvenOddOddsFirst = 1, kEvenOddSplit = 2, kEvenOddMerge = 3 };
inline constexpr const char* kEvenOddActionNames[] = {"No", "OddsFirst", "Split", "Merge"};

struct SEvenOddShuffleInfo {
  ASInt32 action = kEvenOddNo;       // "Action"
  ASInt16 newDocument = 0;           // work on a copy ("NewDoc")
  ASInt16 flipEven = 0;              // turn the even pages by 180 degrees ("FlipEven")
  ASInt16 reverseEven = 0;           // reverse the order of the even pages ("ReverseEven")
  AVDoc document = nullptr;          // the document (Split), or the odd document (Merge)
  AVDoc evenDocument = nullptr;      // the even document (Merge)
  AVDoc resultView = nullptr;        // the window of the result (the odd document after Split)
  AVDoc secondResultView = nullptr;  // the window of the even document after Split
};

// Reverses the pages first, first + step, ... up to last (the pairs from
// both ends change places). A step below 1 counts as 1; the run is clamped
// to the document. False, with the document as it was, when cancelled.
bool PDDocReversePageRun(PDDoc document, ASInt32 first, ASInt32 last, ASInt32 step);
// Reverses the pages from first to the last by copying them to the end in
// reverse order and deleting the originals. False, with the document as it
// was, when cancelled.
bool PDDocFastReverse(PDDoc document, ASInt32 first);
// Reverses the whole document.
bool ReverseEntireDocument(PDDoc document);
// Reverses a copy of the document and opens it in a window; false (the copy
// closed) when cancelled. Host errors close the copy and pass on.
bool CopyAndReverseEntireDocument(PDDoc document);
// Moves the pages with odd index (the even pages counted from 1) behind the
// others, keeping their order. False, with the document as it was, when cancelled.
bool PDDocEvenPagesToEnd(PDDoc document);
// Adds 180 to the page's rotation (0 and 180, 90 and 270 swap); a page loop
// procedure: always true.
ASBool InvertOnePage(PDPage page, void* data);

// Runs the action of info (all four; No and OddsFirst on info->document).
// True on success; refusals are shown, cancels are silent.
bool PerformEvenOddShuffle(SEvenOddShuffleInfo* info);
// The action of params' "Action" (EEvenOddAction); an absent or unknown one is kEvenOddNo.
ASInt32 EvenOddActionFromParams(SZvCab* params);
// Reads "Action", "NewDoc", "ReverseEven", "FlipEven", "OddAVDoc" and
// "EvenAVDoc" and runs the action on the view's document (when a view is
// given) or the document. True on success.
bool PerformEvenOddShuffleFromCab(AVDoc view, PDDoc document, SZvCab* params);

// Stores EvenOddShuffleCallBackStart as the command's "Control:Start".
void EvenOddShuffleFillProcessControlCab(SZvCab* control);
// Runs PerformEvenOddShuffleFromCab on the process's source and "Params";
// stopped when it does not succeed.
EProcManOutcome EvenOddShuffleCallBackStart(SZvCab* process, SZvCab* arguments);
