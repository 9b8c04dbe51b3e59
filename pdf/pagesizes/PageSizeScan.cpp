// The page-size scan (see PageSizeScan.h).
#include "pdf/pagesizes/PageSizeScan.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

#include "core/glue/Holders.h"
#include "host/api/HostException.h"
#include "pdf/PageAccess.h"
#include "pdf/PageBoxes.h"
#include "pdf/PdfAtoms.h"

namespace {

// Both bits must be granted for a document to be scanned (the protected-document test).
constexpr ASInt32 kScanPermissions = pdPermEdit | pdPermEditNotes;
// The elapsed time that a clock measuring zero stands for.
constexpr double kMinimumElapsed = 0.01;

// A steady clock never runs backwards, so changes to the system time cannot disturb the measured
// rates.
double SteadySeconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

PageSizeScanClock gClock = SteadySeconds;

double Elapsed(double start) {
  // The result is always above zero, because callers divide by it: 4 pages in a measured time of 0
  // count as 400 pages per second.
  const double elapsed = gClock() - start;
  return elapsed > 0 ? elapsed : kMinimumElapsed;
}

// Pages share a run only when all three sizes and the user unit match exactly, with no tolerance.
// New runs go to the end, so the list keeps the order in which the sizes first appeared.
SPageSizeRun* FindOrAddRun(SPageSizesInfo* info, const ASFixedPoint sizes[3], double userUnit) {
  for (SPageSizeRun* run = info->firstRun; run != nullptr; run = run->next) {
    if (std::memcmp(run->sizes, sizes, sizeof run->sizes) == 0 && run->userUnit == userUnit) return run;
  }
  auto* run = new SPageSizeRun{};
  std::copy(sizes, sizes + 3, run->sizes);
  run->userUnit = userUnit;
  if (info->lastRun) {
    info->lastRun->next = run;
  } else {
    info->firstRun = run;
  }
  info->lastRun = run;
  return run;
}

void AddPageToRun(SPageSizeRun* run, ASInt32 page) {
  // Only the last range is tried, so pages need to arrive in ascending order to merge: 0, 1, 2, 5
  // become 0..2 and 5..5. A page scanned a second time is not recognised and is recorded again.
  if (run->lastRange != nullptr && run->lastRange->last == page - 1) {
    run->lastRange->last = page;
    return;
  }
  auto* range = new SPageSizeRange{page, page, nullptr};
  if (run->lastRange) {
    run->lastRange->next = range;
  } else {
    run->firstRange = range;
  }
  run->lastRange = range;
}

// The page's user unit when the record reads them, else 1; a unit other than
// 1 marks the record.
double ScannedUserUnit(SPageSizesInfo* info, CosObj pageDict) {
  // With units not read, pages that differ only in their unit fall into the same run.
  if (!info->readUserUnit) return 1.0;
  const double value = PageDictUserUnit(pageDict);
  if (value != 1.0) info->hasUserUnit = true;
  return value;
}

void ScanPage(SPageSizesInfo* info, ASInt32 index) {
  const PDPagePtr page(ZvPDDocAcquirePage(info->doc, index));
  CosObj pageDict = PDPageGetCosObj(page.get());
  const double userUnit = ScannedUserUnit(info, pageDict);
  ASFixedPoint sizes[3];
  Get3TranslatedPageSize(page.get(), sizes);
  SPageSizeRun* run = FindOrAddRun(info, sizes, userUnit);
  // One page with annotations settles the flag for the whole record, so later pages skip the
  // lookup.
  if (!info->hasAnnotations && CosDictKnown(pageDict, atom.Annots)) info->hasAnnotations = true;
  AddPageToRun(run, index);
}

}  // namespace

void SetPageSizeScanClock(PageSizeScanClock clock) { gClock = clock ? clock : SteadySeconds; }

SPageSizesInfo* NewPageSizesInfo(PDDoc doc, bool readUserUnit) {
  // Has to run before the first use of the atom table below.
  InitGlobalAtomTable();
  // The holder frees the record if a host call throws; release at the end hands it to the caller,
  // who frees it with DestroyPageSizesInfo.
  auto info = std::make_unique<SPageSizesInfo>();
  *info = SPageSizesInfo{};
  info->doc = doc;
  info->pageCount = PDDocGetNumPages(doc);
  info->readUserUnit = readUserUnit;
  CosObj root = CosDocGetRoot(PDDocGetCosDoc(doc));
  CosObj acroForm = CosDictGet(root, atom.AcroForm);
  // Tested before the permissions, so an XFA form is reported as such even when it is also
  // protected. Only the scanning state lets the scan functions work.
  if (CosObjGetType(acroForm) == CosDict && CosDictKnown(acroForm, ASAtomFromString("XFA"))) {
    info->state = kPageSizesXFA;
  } else if ((static_cast<ASInt32>(PDDocGetPermissions(doc)) & kScanPermissions) == kScanPermissions) {
    info->state = kPageSizesScanning;
    // Start values that any scan replaces through min and max: with 10 pages they are 11 and -1,
    // and scanning 0..3 makes them 0 and 3.
    info->firstScannedPage = info->pageCount + 1;
    info->lastScannedPage = -1;
  } else {
    info->state = kPageSizesProtected;
  }
  return info.release();
}

void DestroyPageSizesInfoRange(SPageSizesInfo* info) {
  SPageSizeRun* run = info->firstRun;
  while (run != nullptr) {
    SPageSizeRange* range = run->firstRange;
    while (range != nullptr) {
      SPageSizeRange* next = range->next;
      delete range;
      range = next;
    }
    SPageSizeRun* next = run->next;
    delete run;
    run = next;
  }
  // Cleared so that the record can be scanned afresh or destroyed later without touching freed
  // runs.
  info->firstRun = info->lastRun = nullptr;
}

void DestroyPageSizesInfo(SPageSizesInfo* info) {
  if (info == nullptr) return;
  DestroyPageSizesInfoRange(info);
  delete info;
}

void PageSizesInfoScanMorePages(SPageSizesInfo* info, ASInt32 first, ASInt32 last) {
  if (info == nullptr || info->state != kPageSizesScanning || info->doc == nullptr) return;
  first = std::max(first, 0);
  last = std::min(last, info->pageCount - 1);
  try {
    for (ASInt32 i = first; i <= last; ++i) ScanPage(info, i);
  } catch (const HostException&) {
    // Pages recorded before the failure stay in the runs, but the scanned bounds are not moved,
    // and the state makes later scan calls return at once.
    info->state = kPageSizesFailed;
    return;
  }
  // Also for an empty range: asking beyond the end marks the scan complete.
  info->firstScannedPage = std::min(info->firstScannedPage, first);
  // With 10 pages, a request for 10..12 scans nothing, yet last is clamped to 9 and
  // PageSizesInfoIsComplete then answers true.
  info->lastScannedPage = std::max(info->lastScannedPage, last);
}

double PageSizesInfoScanMorePagesWithTimeLimit(SPageSizesInfo* info, ASInt32 first, ASInt32 last, ASInt32 batch,
                                               double seconds) {
  if (info == nullptr || info->state != kPageSizesScanning || info->doc == nullptr) return 0;
  last = std::min(last, info->pageCount - 1);
  first = std::max(first, 0);
  if (last < first) return 0;
  batch = std::max(batch, 1);

  const double start = gClock();
  // The first batch is scanned whatever it costs, since it supplies the rate. It is bounded by the
  // document and not by last: a request for 0..2 with a batch of 10 scans 0..9. The 64-bit sum
  // keeps first + batch from overflowing.
  const ASInt64 batchEnd = std::min<ASInt64>(info->pageCount, static_cast<ASInt64>(first) + batch) - 1;
  PageSizesInfoScanMorePages(info, first, static_cast<ASInt32>(batchEnd));
  if (info->state != kPageSizesScanning) return 0;
  const double firstElapsed = Elapsed(start);
  const ASInt64 firstPages = batchEnd - first + 1;
  const double rate = firstPages / firstElapsed;
  if (last < static_cast<ASInt64>(first) + batch || firstElapsed >= seconds) return rate;

  // Size the second part from the rate of the first, within the document.
  const double affordable = std::floor(rate * (seconds - firstElapsed));
  const ASInt64 from = batchEnd + 1;
  const ASInt64 room = static_cast<ASInt64>(info->pageCount) - from;
  // Compared as doubles first, because converting a huge value to an integer would be undefined.
  const ASInt64 more = affordable >= static_cast<double>(room) ? room : static_cast<ASInt64>(affordable);
  if (more > 0) PageSizesInfoScanMorePages(info, static_cast<ASInt32>(from), static_cast<ASInt32>(from + more - 1));
  if (info->state != kPageSizesScanning) return 0;
  // The rate over both parts, measured again from the start.
  return (firstPages + std::max<ASInt64>(more, 0)) / Elapsed(start);
}

bool PageSizesInfoIsComplete(const SPageSizesInfo* info) {
  if (info == nullptr || info->doc == nullptr) return true;
  // Asks the document for its current page count, so pages added after a full scan make the record
  // incomplete again.
  return static_cast<ASInt64>(info->lastScannedPage) + 1 >= PDDocGetNumPages(info->doc);
}

void InvalidatePageSizesInfo(SPageSizesInfo* info) {
  if (info == nullptr) return;
  DestroyPageSizesInfoRange(info);
  if (info->doc != nullptr) {
    // The ranges hold page indexes, which no longer fit once pages change; count and bounds
    // therefore restart together with the runs.
    info->pageCount = PDDocGetNumPages(info->doc);
    info->firstScannedPage = info->pageCount + 1;
    info->lastScannedPage = -1;
  }
}
