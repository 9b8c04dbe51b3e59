// The fast page mover on generated documents whose pages show their number:
// splitting into pieces (descending ranges, requests of one piece spread
// over the array, turns, empty pieces), joining slots with and without
// requests, the request array's growth, annotations by flag, and the
// internal errors for bad slot, piece and page numbers.
#include <gtest/gtest.h>

#include "PageOrderTestSupport.h"
#include "engine/FastPageMover.h"
#include "host/api/HostException.h"

namespace {

// Runs the mover in both directions and judges the outcome by the numbers printed on the pages. A
// split first appends copies of the requested pages to the working document, grouped by piece, and
// then hands out one piece at a time. A join first adds each incoming document to a numbered slot
// and then puts the pages in the requested order. Both use the same request record: slot or piece,
// first and last page counted from 0, quarter turns, and a link to the next request.
class FastPageMoverTest : public ::testing::Test {
 protected:
  void SetUp() override { folder_ = TestFolder("mover"); }
  // The counter gives each document its own file, since a test holds several open at once.
  // Numbered(3, 101) prints 101, 102 and 103, so pages from different sources can be told apart.
  DocPtr Numbered(int pages, int first = 1) {
    return OpenPdf(
        MakeNumberedPdf(folder_ + "/in" + std::to_string(++made_) + ".pdf", pages, std::vector<int>{}, first));
  }
  std::string folder_;
  int made_ = 0;
};

TEST_F(FastPageMoverTest, SplitPiecesInRequestOrder) {
  DocPtr work = Numbered(8);
  FastPageMoverPageRefArrayPtr refs(NewPFastPageMoverPageRefArray(0));
  // Piece 1 is asked for before piece 0 to show that the copies are grouped by piece number, while
  // requests of one piece keep their order.
  PFastPageMoverPageRefArrayAddItem(refs.get(), 1, 0, 0, 0);
  PFastPageMoverPageRefArrayAddItem(refs.get(), 0, 5, 2, 0);  // descending: pages 6, 5, 4, 3
  PFastPageMoverPageRefArrayAddItem(refs.get(), 1, 7, 6, 1);
  PFastPageMoverPageRefArrayAddItem(refs.get(), 1, 3, 3, 2);
  FastPageMoverPtr mover(NewFastPageMover(work.get(), 0, 0, nullptr, 0, nullptr, nullptr));
  // Three pieces are announced but the requests name only 0 and 1, which leaves piece 2 empty.
  FastPageMoverDoPreCopySplitWork(mover.get(), 3, refs->refs.data(), refs->count);

  // The working document: its pages, then piece 0, then piece 1.
  EXPECT_EQ(PageNumbersOf(work.get()), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 6, 5, 4, 3, 1, 8, 7, 4}));
  // Piece ranges count from 0: the eight original pages take 0 to 7, so piece 0 starts at 8 and,
  // with four pages, piece 1 starts at 12.
  EXPECT_EQ(mover->pieceInfo[0].firstPage, 8);
  EXPECT_EQ(mover->pieceInfo[0].pageCount, 4);
  EXPECT_EQ(mover->pieceInfo[1].firstPage, 12);
  EXPECT_EQ(mover->pieceInfo[1].pageCount, 4);
  EXPECT_EQ(mover->pieceInfo[2].pageCount, 0);
  // Requests of one piece are chained by their index in the array. Piece 1 runs 0, 2, 3 and ends
  // at -1, passing over request 1, which belongs to piece 0.
  EXPECT_EQ(mover->pieceInfo[1].chainHead, 0);
  EXPECT_EQ(refs->refs[0].next, 2);
  EXPECT_EQ(refs->refs[2].next, 3);
  EXPECT_EQ(refs->refs[3].next, -1);

  DocPtr piece1(FastPageMoverHandleOneOutDocSplit(mover.get(), nullptr, 1));
  EXPECT_EQ(PageNumbersOf(piece1.get()), (std::vector<int>{1, 8, 7, 4}));
  // Turns 0, 1, 1 and 2 become 0, 90, 90 and 180 degrees; the range 7 to 6 gives its one turn to
  // both of its pages.
  EXPECT_EQ(RotationsOf(piece1.get()), (std::vector<int>{0, 90, 90, 180}));
  DocPtr target = Numbered(1, 100);
  // A given document receives the piece after its own pages and is itself returned, so target
  // stays its owner. With a null document, as for piece1, a new one is returned for the caller to
  // close.
  EXPECT_EQ(FastPageMoverHandleOneOutDocSplit(mover.get(), target.get(), 0), target.get());
  EXPECT_EQ(PageNumbersOf(target.get()), (std::vector<int>{100, 6, 5, 4, 3}));
  // A piece without requests gives the document it was given.
  EXPECT_EQ(FastPageMoverHandleOneOutDocSplit(mover.get(), nullptr, 2), nullptr);
  EXPECT_EQ(FastPageMoverHandleOneOutDocSplit(mover.get(), target.get(), 2), target.get());
  const std::string saved = folder_ + "/piece1.pdf";
  SavePdf(piece1.get(), saved);
  EXPECT_TRUE(QpdfCheck(saved));
  EXPECT_EQ(PageNumbersInFile(saved), (std::vector<int>{1, 8, 7, 4}));
}

TEST_F(FastPageMoverTest, JoinSlotsWithAndWithoutRequests) {
  struct Case {
    ASInt32 flags;
    bool requests;
    std::vector<int> result;
  } cases[] = {
      {0, false, {1, 2, 101, 102, 103, 201, 202}},
      {1, false, {101, 102, 103, 201, 202}},
      {0, true, {1, 2, 202, 201, 103}},
      {1, true, {202, 201, 103}},
  };
  for (const Case& c : cases) {
    DocPtr target = Numbered(2), a = Numbered(3, 101), b = Numbered(2, 201);
    // The first request takes slot 1 backwards with two quarter turns (202, 201), the second takes
    // the last page of slot 0 (103).
    SFastPageMoverPageRef refs[] = {{1, 1, 0, 2, 0}, {0, 2, 2, 0, 0}};
    FastPageMoverPtr mover(NewFastPageMover(target.get(), c.flags, 2, nullptr, 0, nullptr, nullptr));
    // A last page of -1 takes the document through to its end, here all three pages.
    FastPageMoverHandleOneInDocJoin(mover.get(), a.get(), 0, 0, -1);
    FastPageMoverHandleOneInDocJoin(mover.get(), b.get(), 1, 0, 1);
    FastPageMoverHandleOneInDocJoin(mover.get(), nullptr, 1, 0, 1);  // no document: nothing
    // Only joined pages are counted, 3 + 2, but slot positions count the target's own two pages
    // too, so slot 1 starts at 2 + 3 = 5.
    EXPECT_EQ(mover->joinedPages, 5);
    EXPECT_EQ(mover->subdocs[1].firstPage, 5);
    FastPageMoverDoPostCopyJoinWork(mover.get(), c.requests ? refs : nullptr, c.requests ? 2 : 0);
    EXPECT_EQ(PageNumbersOf(target.get()), c.result) << c.flags << c.requests;
    if (c.requests) {
      // The first requested page follows the target's two pages, or comes first when flag 1 leaves
      // those out.
      EXPECT_EQ(RotationsOf(target.get())[c.flags ? 0 : 2], 180);
    }
  }
  // Without a working document one is made; the remembered requests apply.
  DocPtr a = Numbered(3, 101);
  // Request pages count within the slot, not within the source. The slot receives source pages 1
  // to 2 (102, 103), so the request 1 to 0 gives 103, 102.
  SFastPageMoverPageRef refs[] = {{0, 1, 0, 0, 0}};
  FastPageMoverPtr mover(NewFastPageMover(nullptr, 0, 1, refs, 1, nullptr, nullptr));
  FastPageMoverHandleOneInDocJoin(mover.get(), a.get(), 0, 1, 2);
  FastPageMoverDoPostCopyJoinWork(mover.get(), nullptr, 0);
  ASSERT_NE(mover->work, nullptr);
  // The document the mover made is closed through this pointer.
  DocPtr made(mover->work);
  EXPECT_EQ(PageNumbersOf(made.get()), (std::vector<int>{103, 102}));
}

TEST_F(FastPageMoverTest, RequestArraysGrowFourfold) {
  struct Case {
    // An asked size of zero or less starts with room for 120. A full array grows by four when one
    // more item arrives: 121 items need 480 and 481 need 1920, while exactly 120 cause no growth.
    ASInt32 asked, adds, capacity;
  } cases[] = {{0, 120, 120}, {0, 121, 480}, {-5, 481, 1920}, {5, 5, 5}, {5, 6, 20}};
  for (const Case& c : cases) {
    FastPageMoverPageRefArrayPtr array(NewPFastPageMoverPageRefArray(c.asked));
    for (ASInt32 i = 0; i < c.adds; ++i) PFastPageMoverPageRefArrayAddItem(array.get(), i, i + 1, i + 2, i % 4);
    EXPECT_EQ(array->capacity, c.capacity) << c.asked << " " << c.adds;
    EXPECT_EQ(array->count, c.adds);
    // The vector is as long as the capacity, so count, not its size, tells how many entries are in
    // use.
    EXPECT_EQ(static_cast<ASInt32>(array->refs.size()), c.capacity);
    const SFastPageMoverPageRef& last = array->refs[static_cast<std::size_t>(c.adds - 1)];
    EXPECT_EQ(last.subdoc, c.adds - 1);
    EXPECT_EQ(last.last, c.adds + 1);
  }
}

TEST_F(FastPageMoverTest, AnnotationsAreKeptOnlyWhenAsked) {
  std::vector<FixturePage> pages(1);
  pages[0].dict = "<< /MediaBox [0 0 300 400] /Annots [@0] >>";
  pages[0].contents = {"BT /F1 24 Tf 60 200 Td (Page 1) Tj ET"};
  const std::string path =
      MakeFixturePdf(folder_ + "/annots.pdf", pages, {"<< /Type /Annot /Subtype /Square /Rect [10 10 50 50] >>"});
  for (ASInt32 flags : {0, 8}) {
    DocPtr work = OpenPdf(path);
    SFastPageMoverPageRef refs[] = {{0, 0, 0, 0, 0}};
    FastPageMoverPtr mover(NewFastPageMover(work.get(), flags, 0, nullptr, 0, nullptr, nullptr));
    FastPageMoverDoPreCopySplitWork(mover.get(), 1, refs, 1);
    // The document has one page, so its copy is page 1 counted from 0.
    PagePtr copy(PDDocAcquirePage(work.get(), 1));
    EXPECT_EQ(PDPageGetNumAnnots(copy.get()), flags == 8 ? 1 : 0) << flags;
  }
}

// A piece of a LaTeX file keeps its links among its pages: the copies the
// pieces are taken from lead to one another, not to the pages they copy.
TEST_F(FastPageMoverTest, PiecesKeepTheirLinksAmongTheirPages) {
  DocPtr work = OpenPdf(LatexFixture("alpha.pdf"));
  SFastPageMoverPageRef refs[] = {{0, 0, 2, 0, 0}};
  FastPageMoverPtr mover(NewFastPageMover(work.get(), kFastPageMoverKeepAnnots, 0, nullptr, 0, nullptr, nullptr));
  FastPageMoverDoPreCopySplitWork(mover.get(), 1, refs, 1);
  DocPtr piece(FastPageMoverHandleOneOutDocSplit(mover.get(), nullptr, 0));
  const std::string saved = folder_ + "/piece.pdf";
  SavePdf(piece.get(), saved);
  EXPECT_TRUE(QpdfCheck(saved));
  // The links lead to pages 1 and 2, both within the three-page piece.
  EXPECT_EQ(LinkTargetsOf(saved), "p0:1,2 p2:1 ");
}

TEST_F(FastPageMoverTest, BadNumbersAreInternalErrorsBeforeAnyCopy) {
  RecordMessages messages;
  struct Case {
    const char* what;
    const char* text;
  } cases[] = {
      {"join slot", "FastPageMoverHandleOneInDocJoin inDocNum out of range"},
      {"request slot", "Reference to subdoc out of range"},
      {"request page", "Reference to subdoc page out of range"},
      {"split piece", "FastPageMoverFillInSplitSubdocInfoFromPageRef subdocNum out of range"},
      {"split page", "Reference to subdoc page out of range"},
      {"split huge", "Reference to subdoc page out of range"},
      // Pages 6 and 7 exist only as the copies made for piece 0.
      {"split copy", "Reference to subdoc page out of range"},
      {"out piece", "FastPageMoverHandleOneOutDocSplit doc out of range"},
  };
  for (const Case& c : cases) {
    DocPtr work = Numbered(3), slot = Numbered(2, 101);
    // Held as a string so that the comparisons below compare text and not pointers.
    const std::string what = c.what;
    FastPageMoverPtr mover(NewFastPageMover(work.get(), 0, 1, nullptr, 0, nullptr, nullptr));
    // The first request is valid in each case and the second is spoiled, which shows how much work
    // is done before the error is found.
    SFastPageMoverPageRef refs[] = {{0, 0, 1, 0, 0}, {0, 0, 1, 0, 0}};
    // The mover has one slot, so 1 is the first slot number out of range; likewise page 2 is the
    // first one past the two-page slot.
    if (what == "request slot") refs[1].subdoc = 1;
    if (what == "request page") refs[1].last = 2;
    if (what == "split piece") refs[1].subdoc = 2;
    if (what == "split page") refs[1] = {1, 9, 0, 0, 0};
    // The length of this range, 4000000001, does not fit in 32 bits, so the bounds must be refused
    // without relying on a page count.
    if (what == "split huge") refs[1] = {1, -2000000000, 2000000000, 0, 0};
    // The work holds 3 + 2 joined pages, numbered 0 to 4. Pages 5 and 6 would appear only once
    // piece 0 had been copied, so the check must use the count from before the copying.
    if (what == "split copy") refs[1] = {1, 5, 6, 0, 0};
    if (what != "join slot") FastPageMoverHandleOneInDocJoin(mover.get(), slot.get(), 0, 0, -1);
    const std::vector<int> before = PageNumbersOf(work.get());
    // Messages pile up over the cases, so each case looks only at those added after this point.
    const std::size_t shown = messages.Texts().size();
    try {
      if (what == "join slot") FastPageMoverHandleOneInDocJoin(mover.get(), slot.get(), 1, 0, -1);
      if (what == "request slot" || what == "request page") FastPageMoverDoPostCopyJoinWork(mover.get(), refs, 2);
      if (what.rfind("split", 0) == 0) FastPageMoverDoPreCopySplitWork(mover.get(), 2, refs, 2);
      // No split has run here, so there are no pieces and even number 0 is out of range.
      if (what == "out piece") FastPageMoverHandleOneOutDocSplit(mover.get(), nullptr, 0);
      ADD_FAILURE() << c.what << " did not raise";
    } catch (const HostException&) {
    }
    ASSERT_EQ(messages.Texts().size(), shown + 2) << c.what;
    EXPECT_EQ(messages.Texts()[shown], "E:Internal error in Velmar 'FastPageMover', please report");
    EXPECT_EQ(messages.Texts()[shown + 1], std::string("E:") + c.text);
    // The bad request was found before its own pages were copied.
    const std::vector<int> after = PageNumbersOf(work.get());
    // A join copies request by request, so the two pages of the valid first request are already
    // there when the second fails. A split checks the whole list before copying and leaves the
    // document unchanged.
    if (what == "request slot" || what == "request page") {
      EXPECT_EQ(after.size(), before.size() + 2) << c.what;  // only the first request's pages
    } else {
      EXPECT_EQ(after, before) << c.what;
    }
  }
}

}  // namespace
