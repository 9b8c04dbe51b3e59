// The page-size scan: runs and ranges, user units, annotations, XFA and
// protected documents, failures, invalidation, and the time-limited scan's
// slices (their logic with a scripted clock; the real clock's figures on a
// 5,000-page document are measured and printed, not asserted).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "host/HostControl.h"
#include "pdf/pagesizes/PageSizeScan.h"
#include "tests/pdf/PdfTestSupport.h"

namespace {

using Ranges = std::vector<std::pair<int, int>>;

// Flattens the linked lists for comparison: one outer element for each run of equal page size,
// holding its ranges as first and last page, both counted from 0 and both included.
std::vector<Ranges> RunRanges(const SPageSizesInfo* info) {
  std::vector<Ranges> runs;
  for (SPageSizeRun* run = info->firstRun; run; run = run->next) {
    Ranges ranges;
    for (SPageSizeRange* r = run->firstRange; r; r = r->next) ranges.emplace_back(r->first, r->last);
    runs.push_back(ranges);
  }
  return runs;
}

// The dictionary text sets boxes and extras; the content is a small filled square and has no
// bearing on the scan results.
FixturePage Page(const std::string& dict) {
  FixturePage p;
  p.dict = dict;
  p.contents = {"0 g 0 0 10 10 re f"};
  return p;
}

const char* kA4 = "<< /MediaBox [0 0 595.276 841.89] >>";
const char* kLetter = "<< /MediaBox [0 0 612 792] >>";

TEST(PageSizeScan, AlternatingSizesGiveTwoRunsWithOneRangePerPage) {
  const std::string folder = TestFolder("scan_alternate");
  std::vector<FixturePage> pages;
  // Even pages are A4 and odd ones Letter, so no two neighbours share a size and no range can grow
  // beyond one page.
  for (int i = 0; i < 6; ++i) pages.push_back(Page(i % 2 ? kLetter : kA4));
  DocPtr doc = OpenPdf(MakeFixturePdf(folder + "/alt.pdf", pages));
  PageSizesInfoPtr info(NewPageSizesInfo(doc.get(), true));
  ASSERT_EQ(info->state, kPageSizesScanning);
  // An empty span is stored inside out: the first page is the page count plus 1, here 6 + 1, and
  // the last is -1. Whatever page is scanned first then lowers the one and raises the other.
  EXPECT_EQ(info->firstScannedPage, 7);
  EXPECT_EQ(info->lastScannedPage, -1);
  EXPECT_FALSE(PageSizesInfoIsComplete(info.get()));
  PageSizesInfoScanMorePages(info.get(), -5, 100);  // clamped to the document
  EXPECT_EQ(RunRanges(info.get()), (std::vector<Ranges>{{{0, 0}, {2, 2}, {4, 4}}, {{1, 1}, {3, 3}, {5, 5}}}));
  EXPECT_EQ(info->firstRun->sizes[0].h, info->firstRun->sizes[1].h);  // no trim box: the crop box stands in
  // Runs follow the order in which their sizes are first met, so Letter, first seen on page 1, is
  // the last run.
  EXPECT_EQ(info->lastRun->sizes[0].v, 792 * fixedOne);
  EXPECT_TRUE(PageSizesInfoIsComplete(info.get()));
  EXPECT_FALSE(info->hasAnnotations);
}

TEST(PageSizeScan, RangesKeepScanOrderAndInsertionsNeedInvalidation) {
  const std::string folder = TestFolder("scan_order");
  DocPtr doc = OpenPdf(MakeFixturePdf(folder + "/uniform.pdf", std::vector<FixturePage>(10, Page(kA4))));
  PageSizesInfoPtr info(NewPageSizesInfo(doc.get(), false));
  // The second half is scanned first. Page 4 adjoins page 5, yet the two ranges are neither joined
  // nor sorted, so readers of a run must not expect rising page numbers.
  PageSizesInfoScanMorePages(info.get(), 5, 9);
  PageSizesInfoScanMorePages(info.get(), 0, 4);
  EXPECT_EQ(RunRanges(info.get()), (std::vector<Ranges>{{{5, 9}, {0, 4}}}));
  // The span covers both calls, and completeness depends on what has been scanned, not on the
  // order.
  EXPECT_EQ(info->firstScannedPage, 0);
  EXPECT_EQ(info->lastScannedPage, 9);
  EXPECT_TRUE(PageSizesInfoIsComplete(info.get()));

  DocPtr more = OpenPdf(MakeFixturePdf(folder + "/more.pdf", std::vector<FixturePage>(2, Page(kA4))));
  // Two pages go in after page 9, the last one. The info still describes ten pages, so it stops
  // counting as complete when the document has twelve.
  PDDocInsertPages(doc.get(), 9, more.get(), 0, 2, 0, nullptr, nullptr, nullptr, nullptr);
  ASSERT_EQ(PDDocGetNumPages(doc.get()), 12);
  EXPECT_FALSE(PageSizesInfoIsComplete(info.get()));
  // Invalidation drops the runs, takes the new page count and makes the span empty again: 12 + 1 =
  // 13 and -1. It does not scan, so the caller has to do that next.
  InvalidatePageSizesInfo(info.get());
  EXPECT_EQ(info->firstRun, nullptr);
  EXPECT_EQ(info->pageCount, 12);
  EXPECT_EQ(info->firstScannedPage, 13);
  EXPECT_EQ(info->lastScannedPage, -1);
  PageSizesInfoScanMorePages(info.get(), 0, 11);
  EXPECT_TRUE(PageSizesInfoIsComplete(info.get()));
  EXPECT_EQ(RunRanges(info.get()), (std::vector<Ranges>{{{0, 11}}}));
}

TEST(PageSizeScan, UserUnitsAndAnnotations) {
  const std::string folder = TestFolder("scan_userunit");
  DocPtr doc = OpenPdf(
      MakeFixturePdf(folder + "/uu.pdf", {Page(kLetter), Page("<< /MediaBox [0 0 612 792] /UserUnit 2 /Annots [] >>"),
                                          Page("<< /MediaBox [0 0 612 792] /UserUnit 1 >>")}));
  PageSizesInfoPtr reading(NewPageSizesInfo(doc.get(), true));
  PageSizesInfoScanMorePages(reading.get(), 0, 2);
  // A UserUnit of 1 is the default, so page 2 joins page 0. Page 1 has the same box but a unit of
  // 2, and so gets a run of its own.
  EXPECT_EQ(RunRanges(reading.get()), (std::vector<Ranges>{{{0, 0}, {2, 2}}, {{1, 1}}}));
  EXPECT_TRUE(reading->hasUserUnit);
  EXPECT_DOUBLE_EQ(reading->lastRun->userUnit, 2.0);
  // An empty /Annots array is enough to set the flag.
  EXPECT_TRUE(reading->hasAnnotations);

  // With false the unit is not read, and the three equal boxes fall into one run.
  PageSizesInfoPtr ignoring(NewPageSizesInfo(doc.get(), false));
  PageSizesInfoScanMorePages(ignoring.get(), 0, 2);
  EXPECT_EQ(RunRanges(ignoring.get()), (std::vector<Ranges>{{{0, 2}}}));
  EXPECT_FALSE(ignoring->hasUserUnit);
}

TEST(PageSizeScan, XfaAndProtectedDocumentsAreNotScanned) {
  const std::string folder = TestFolder("scan_states");
  const std::string xfa = MakeFixturePdf(folder + "/xfa.pdf", {Page(kA4)});
  {
    DocPtr doc = OpenPdf(xfa);
    CosDoc cos = PDDocGetCosDoc(doc.get());
    CosObj form = CosNewDict(cos, true, 2);
    // The entry's presence is what counts, so an empty array will do. It has to be in the document
    // before the info is made, since the state is set at that point.
    CosDictPut(form, ASAtomFromString("XFA"), CosNewArray(cos, false, 0));
    CosDictPut(CosDocGetRoot(cos), ASAtomFromString("AcroForm"), form);
    PageSizesInfoPtr info(NewPageSizesInfo(doc.get(), true));
    EXPECT_EQ(info->state, kPageSizesXFA);
    PageSizesInfoScanMorePages(info.get(), 0, 0);
    EXPECT_EQ(info->firstRun, nullptr);
    // A rate of 0 pages per second tells the caller that nothing was scanned.
    EXPECT_EQ(PageSizesInfoScanMorePagesWithTimeLimit(info.get(), 0, 0, 100, 0.06), 0.0);
  }
  const std::string plain = MakeFixturePdf(folder + "/plain.pdf", {Page(kA4)});
  const std::string locked = folder + "/locked.pdf";
  // The copy opens without a password but forbids changes, and that restriction leads to the
  // protected state.
  ASSERT_EQ(RunCommand("qpdf --encrypt '' owner 256 --modify=none --annotate=n -- '" + plain + "' '" + locked + "'"),
            0);
  DocPtr doc = OpenPdf(locked);
  PageSizesInfoPtr info(NewPageSizesInfo(doc.get(), true));
  EXPECT_EQ(info->state, kPageSizesProtected);
  PageSizesInfoScanMorePages(info.get(), 0, 0);
  EXPECT_EQ(info->firstRun, nullptr);
  InvalidatePageSizesInfo(info.get());
  EXPECT_EQ(info->state, kPageSizesProtected);  // invalidation keeps the state
}

TEST(PageSizeScan, AHostErrorStopsEveryLaterScan) {
  const std::string folder = TestFolder("scan_fail");
  DocPtr doc = OpenPdf(MakeFixturePdf(folder + "/f.pdf", std::vector<FixturePage>(4, Page(kA4))));
  PageSizesInfoPtr info(NewPageSizesInfo(doc.get(), true));
  // One good page first, so that the check below can tell an unchanged span ending at 0 from an
  // empty one ending at -1.
  PageSizesInfoScanMorePages(info.get(), 0, 0);
  zvhost::HostMisreportPageNumbers(1, 1);  // the next page comes back with a wrong number
  PageSizesInfoScanMorePages(info.get(), 1, 3);
  // The host setting is global, so it is switched off before the checks. It also shows that the
  // next scan is refused because of the stored state, not because of a new error.
  zvhost::HostMisreportPageNumbers(0, 0);
  EXPECT_EQ(info->state, kPageSizesFailed);
  EXPECT_EQ(info->lastScannedPage, 0);  // the failed step did not widen the span
  PageSizesInfoScanMorePages(info.get(), 1, 3);
  EXPECT_EQ(info->lastScannedPage, 0);
  EXPECT_EQ(PageSizesInfoScanMorePagesWithTimeLimit(info.get(), 1, 3, 100, 0.06), 0.0);
}

// A clock that answers a scripted list of times, one per call.
std::vector<double> gTimes;
std::size_t gTimeIndex = 0;
// Once the list is used up, the last time is repeated. The list must hold at least one time,
// because there is no last element to return otherwise.
double ScriptedClock() { return gTimeIndex < gTimes.size() ? gTimes[gTimeIndex++] : gTimes.back(); }

// Starts the list from its beginning and installs the clock. The clock stays in place until
// SetPageSizeScanClock(nullptr) is called.
void Script(std::vector<double> times) {
  gTimes = std::move(times);
  gTimeIndex = 0;
  SetPageSizeScanClock(ScriptedClock);
}

TEST(PageSizeScan, TimeLimitedSlicesAreSizedFromTheFirstBatchsRate) {
  const std::string folder = TestFolder("scan_slices");
  DocPtr doc = OpenPdf(MakeFixturePdf(folder + "/n.pdf", std::vector<FixturePage>(1000, Page(kA4))));
  PageSizesInfoPtr info(NewPageSizesInfo(doc.get(), true));

  // Times are binary fractions so that the arithmetic is exact. 100 pages in
  // 1/64 s: 6,400 pages/s, so the 3/64 s left of 1/16 s buys 300 more pages.
  Script({8.0, 8.015625, 8.0625});
  // The three times are read at the start, after the first batch and after the second part. The
  // result is the rate over both parts: 400 pages in 0.0625 s, or 6,400 pages/s.
  EXPECT_DOUBLE_EQ(PageSizesInfoScanMorePagesWithTimeLimit(info.get(), 0, 999, 100, 0.0625), 400 / 0.0625);
  EXPECT_EQ(info->lastScannedPage, 399);

  // The first batch already used the time: no second part.
  Script({20.0, 20.125});
  // The first batch takes 0.125 s, twice the limit. Two clock readings are enough, and the rate is
  // 100 / 0.125 = 800 pages/s.
  EXPECT_DOUBLE_EQ(PageSizesInfoScanMorePagesWithTimeLimit(info.get(), 400, 999, 100, 0.0625), 100 / 0.125);
  EXPECT_EQ(info->lastScannedPage, 499);

  // A clock that measures nothing counts as 0.01 s; the second part stops at
  // the document's end.
  Script({30.0, 30.0, 30.0});
  // 100 pages in 0.01 s is 10,000 pages/s, which would buy more than the 400 pages that remain.
  // All 500 are counted against 0.01 s.
  EXPECT_DOUBLE_EQ(PageSizesInfoScanMorePagesWithTimeLimit(info.get(), 500, 999, 100, 0.0625), 500 / 0.01);
  EXPECT_EQ(info->lastScannedPage, 999);
  EXPECT_TRUE(PageSizesInfoIsComplete(info.get()));

  // The requested range ends within the first batch: the rate of that batch.
  InvalidatePageSizesInfo(info.get());
  Script({40.0, 40.5});
  // A batch of 100 from page 950 would run to 1049 but is cut at 999, which leaves 50 pages in 0.5
  // s.
  EXPECT_DOUBLE_EQ(PageSizesInfoScanMorePagesWithTimeLimit(info.get(), 950, 980, 100, 0.06), 50 / 0.5);
  EXPECT_EQ(info->lastScannedPage, 999);  // the batch may go beyond the requested last page
  EXPECT_EQ(PageSizesInfoScanMorePagesWithTimeLimit(info.get(), 990, 980, 100, 0.06), 0.0);  // empty range
  // The real clock has to come back, since the next test measures with it.
  SetPageSizeScanClock(nullptr);
}

TEST(PageSizeScan, FiveThousandPagesInSlicesNearTheirBudget) {
  const std::string folder = TestFolder("scan_5000");
  std::vector<FixturePage> pages;
  // Pages 499, 999 and so on up to 4999 are Letter: ten single pages, which give the second run
  // its ten ranges.
  for (int i = 0; i < 5000; ++i) pages.push_back(Page(i % 500 == 499 ? kLetter : kA4));
  DocPtr doc = OpenPdf(MakeFixturePdf(folder + "/big.pdf", pages));
  PageSizesInfoPtr info(NewPageSizesInfo(doc.get(), true));
  // One entry per slice. The loop also ends at 10,000 slices, so a scan that makes no progress
  // fails the check after it instead of running forever.
  std::vector<double> slices;
  // As the page-size monitor's idle procedure calls it.
  while (!PageSizesInfoIsComplete(info.get()) && slices.size() < 10000) {
    const auto start = std::chrono::steady_clock::now();
    // Each slice goes on after the last scanned page. The first starts at -1 + 1 = 0.
    PageSizesInfoScanMorePagesWithTimeLimit(info.get(), info->lastScannedPage + 1, info->pageCount - 1, 100, 0.06);
    slices.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  ASSERT_TRUE(PageSizesInfoIsComplete(info.get()));
  EXPECT_EQ(RunRanges(info.get()).size(), 2u);
  EXPECT_EQ(RunRanges(info.get())[1].size(), 10u);
  double total = 0, longest = 0;
  for (double s : slices) {
    total += s;
    longest = std::max(longest, s);
  }
  // The division is sound because a new info is not complete, so the loop has run at least once by
  // now.
  std::printf("5000-page scan: %zu slices, mean %.4f s, longest %.4f s, total %.3f s (budget 0.06 s)\n", slices.size(),
              total / slices.size(), longest, total);
  RecordProperty("slices", static_cast<int>(slices.size()));
  RecordProperty("longest_slice_ms", static_cast<int>(longest * 1000));
}

}  // namespace
