// The page-size scan: which page sizes a document has, as runs of pages that
// share the same visible, trim and bleed sizes (after rotation) and user
// unit, each with the page ranges where it occurs. The scan is incremental so
// that thousand-page documents never block the host: a record collects runs
// page by page, and the page-size monitor's idle procedure extends it a slice
// at a time under a time limit.
//
// Time is measured with a monotonic clock of sub-second resolution (steady
// clock), so each slice stays near its budget; tests may install their own
// clock.
#pragma once

#include <memory>

#include "host/api/HostCalls.h"

// States of a scan record.
enum : ASInt32 {
  kPageSizesScanning = 0,   // pages can be scanned
  kPageSizesXFA = 1,        // an XFA form document: not scanned
  kPageSizesProtected = 2,  // a protected document: not scanned
  kPageSizesFailed = 3,     // a scan failed: no further scanning
};

struct SPageSizeRange {
  ASInt32 first;
  ASInt32 last;
  SPageSizeRange* next;
};

// One distinct size: visible, trim and bleed sizes (h width, v height, in
// 16.16 fixed points), the user unit, and the page ranges in scan order.
struct SPageSizeRun {
  ASFixedPoint sizes[3];
  double userUnit;
  SPageSizeRange* firstRange;
  SPageSizeRange* lastRange;
  SPageSizeRun* next;
};

// Other modules read these fields directly.
struct SPageSizesInfo {
  ASInt32 state;
  SPageSizeRun* firstRun;  // runs in order of first appearance
  SPageSizeRun* lastRun;
  ASBool hasAnnotations;  // some scanned page has "Annots"
  ASBool readUserUnit;    // when clear every page counts with user unit 1
  ASBool hasUserUnit;     // some scanned page has a "UserUnit" other than 1
  PDDoc doc;
  ASInt32 pageCount;         // when created or last invalidated
  ASInt32 firstScannedPage;  // pageCount + 1 while none
  ASInt32 lastScannedPage;   // -1 while none
  ASBool monitorFlag;        // kept for the page-size monitor; zero at creation
};

// A new record for the document (state XFA, protected or scanning). The
// caller destroys it.
SPageSizesInfo* NewPageSizesInfo(PDDoc doc, bool readUserUnit);
// Frees the runs and the record; null is allowed.
void DestroyPageSizesInfo(SPageSizesInfo* info);
struct PageSizesInfoDeleter {
  void operator()(SPageSizesInfo* info) const { DestroyPageSizesInfo(info); }
};
using PageSizesInfoPtr = std::unique_ptr<SPageSizesInfo, PageSizesInfoDeleter>;
// Frees all runs and ranges and empties the run list.
void DestroyPageSizesInfoRange(SPageSizesInfo* info);

// Scans pages first to last (clamped to the document) into the runs and
// widens the scanned span. A host error stops the scan and sets the state to
// failed; it is not passed on.
void PageSizesInfoScanMorePages(SPageSizesInfo* info, ASInt32 first, ASInt32 last);

// Scans a first batch of pages from first, measures the rate, and scans on
// for what is left of the time limit (seconds), possibly beyond last but not
// beyond the document. Answers pages per second, 0 when nothing was scanned
// or the scan failed.
double PageSizesInfoScanMorePagesWithTimeLimit(SPageSizesInfo* info, ASInt32 first, ASInt32 last, ASInt32 batch,
                                               double seconds);

// True without a record or document, or when every current page was scanned.
bool PageSizesInfoIsComplete(const SPageSizesInfo* info);

// Forgets every run and reads the page count again (pages changed); the
// state is kept.
void InvalidatePageSizesInfo(SPageSizesInfo* info);

// The clock of the time-limited scan: seconds on a monotonic scale. Null
// restores the steady clock.
using PageSizeScanClock = double (*)();
void SetPageSizeScanClock(PageSizeScanClock clock);
