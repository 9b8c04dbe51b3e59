// Reversing runs of pages and the odd/even operations on generated
// documents whose pages show their number, by both executions (copying and
// moving); refusals, new documents, splitting and merging; and cancels,
// which leave the document as it was.
#include <gtest/gtest.h>

#include "PageOrderTestSupport.h"
#include "core/cabinet/ZvCab.h"
#include "core/cabinet/ZvCabValues.h"
#include "core/messages/MessageTable.h"
#include "dialogs/status/StatusBox.h"
#include "engine/ImposePrefs.h"
#include "engine/ReverseEvenOdd.h"
#include "host/HostControl.h"
#include "host/api/HostException.h"

namespace {

// Every test here runs twice, with the parameter true and then false, so one set of expected
// orders holds for both executions. The helpers build numbered documents, put them in windows,
// list the open windows and fill the cabinet of parameters that the shuffle reads.
class ReverseEvenOddTest : public BothExecutionsTest {
 protected:
  ReverseEvenOddTest() : BothExecutionsTest("evenodd") {}
  // A document in a window (the window owns it).
  AVDoc Window(int pages, int first = 1) { return AVDocOpenFromPDDoc(Numbered(pages, {}, first).release(), nullptr); }
  std::vector<PDDoc> Windows() {
    std::vector<PDDoc> docs;
    // The callback captures nothing, because it has to convert to a plain function pointer. The
    // vector therefore travels through the data pointer, and returning true keeps the enumeration
    // going.
    AVAppEnumDocs(
        [](AVDoc view, void* data) -> ASBool {
          static_cast<std::vector<PDDoc>*>(data)->push_back(AVDocGetPDDoc(view));
          return true;
        },
        &docs);
    return docs;
  }
  // Makes a fresh cabinet on each call. A temporary passed as Params(...).get() lives until the
  // end of the full expression, so it outlasts the call that reads it.
  ZvCabPtr Params(const char* action, bool newDoc, bool reverseEven, bool flipEven) {
    ZvCabPtr params(ZvCabNewInner());
    ZvCabPutAtom(params.get(), "Action", ASAtomFromString(action));
    ZvCabPutBool(params.get(), "NewDoc", newDoc);
    ZvCabPutBool(params.get(), "ReverseEven", reverseEven);
    ZvCabPutBool(params.get(), "FlipEven", flipEven);
    return params;
  }
};

// The bounds and the step are zero-based page indexes, while the expected orders hold the numbers
// shown on the pages, counted from 1. With 8 pages, first 1, last 7 and step 2, the run is indexes
// 1, 3, 5, 7. Their pages 2, 4, 6, 8 become 8, 6, 4, 2, and the pages between them stay put.
TEST_P(ReverseEvenOddTest, ReversingRuns) {
  struct Case {
    int pages, first, last, step;
    std::vector<int> order;
  } cases[] = {
      {5, 0, 4, 1, {5, 4, 3, 2, 1}},
      {8, 1, 7, 2, {1, 8, 3, 6, 5, 4, 7, 2}},
      {6, 2, 5, 1, {1, 2, 6, 5, 4, 3}},
      {6, 1, 3, 1, {1, 4, 3, 2, 5, 6}},
      {4, 0, 99, 0, {4, 3, 2, 1}},  // clamped to the document, step 0 counts as 1
      {4, 2, 2, 1, {1, 2, 3, 4}},
      {4, 3, 1, 1, {1, 2, 3, 4}},
      {4, 2, 1, 1, {1, 2, 3, 4}},  // a run ending just before it starts swaps nothing
      {1, 0, 0, 1, {1}},
  };
  for (const Case& c : cases) {
    DocPtr doc = Numbered(c.pages);
    // A run with nothing to swap, such as 3..1, still counts as success; the result is true and
    // the order is unchanged.
    EXPECT_TRUE(PDDocReversePageRun(doc.get(), c.first, c.last, c.step)) << c.first << ".." << c.last;
    EXPECT_EQ(PageNumbersOf(doc.get()), c.order) << c.first << ".." << c.last << " step " << c.step;
  }
  // A rotation belongs to its page and moves with it: the 90 of page 1 ends up last and the 180 of
  // page 5 first.
  DocPtr doc = Numbered(5, {90, 0, 0, 0, 180});
  EXPECT_TRUE(ReverseEntireDocument(doc.get()));
  EXPECT_EQ(PageNumbersOf(doc.get()), (std::vector<int>{5, 4, 3, 2, 1}));
  EXPECT_EQ(RotationsOf(doc.get()), (std::vector<int>{180, 0, 0, 0, 90}));
  // Saving and reading the file back checks the written page tree as well as the document in
  // memory.
  const std::string saved = folder_ + "/reversed.pdf";
  SavePdf(doc.get(), saved);
  EXPECT_TRUE(QpdfCheck(saved));
  EXPECT_EQ(PageNumbersInFile(saved), (std::vector<int>{5, 4, 3, 2, 1}));
}

// Links, go-to actions, outline items and named destinations still name the
// same pages after the pages changed places (the copying execution replaces
// every page by a copy).
TEST_P(ReverseEvenOddTest, DestinationsFollowTheirPages) {
  // Page labels too: each page keeps its own (i, ii, 1, 2, 3 before).
  struct Case {
    const char* name;
    bool (*reorder)(PDDoc);
    // Labels in page order after the reordering. Moving the even pages to the end gives pages 1,
    // 3, 5, 2, 4, whose own labels are i, 1, 3, ii, 2.
    const char* labels;
  } const cases[] = {{"reverse", ReverseEntireDocument, "3 2 1 ii i"},
                     {"even pages to the end", PDDocEvenPagesToEnd, "i 1 3 ii 2"}};
  for (const Case& c : cases) {
    DocPtr doc = Numbered(5);
    AddDestinations(doc.get(), 0, 4, 1, 2, 3);
    AddChapterLabels(doc.get());
    ASSERT_TRUE(c.reorder(doc.get())) << c.name;
    // Both reorderings expect the same numbers, since these are the numbers shown on the target
    // pages and not their new positions. Indexes 4, 1, 2, 3 were pages 5, 2, 3, 4 when the
    // destinations were added.
    EXPECT_EQ(DestinationNumbers(doc.get()), (std::vector<int>{5, 2, 3, 4})) << c.name;
    EXPECT_EQ(PageLabelsAfterSave(doc.get(), folder_ + "/labels.pdf"), c.labels) << c.name;
  }
}

// Odd and even go by position in the source. "No" leaves the even pages in the even places, so
// reversing them in 6 pages swaps 2 and 6 and gives 1, 6, 3, 4, 5, 2. "OddsFirst" collects them
// behind the odd ones, where reversing gives 6, 4, 2.
TEST_P(ReverseEvenOddTest, OddPagesFirstAndTheEvenPages) {
  struct Case {
    const char* action;
    int pages;
    bool reverseEven, flipEven;
    std::vector<int> order, rotations;
  } cases[] = {
      {"OddsFirst", 6, false, false, {1, 3, 5, 2, 4, 6}, {0, 0, 0, 0, 0, 0}},
      {"OddsFirst", 6, true, false, {1, 3, 5, 6, 4, 2}, {0, 0, 0, 0, 0, 0}},
      {"OddsFirst", 5, true, true, {1, 3, 5, 4, 2}, {0, 0, 0, 180, 180}},
      {"No", 6, true, false, {1, 6, 3, 4, 5, 2}, {0, 0, 0, 0, 0, 0}},
      {"No", 5, false, true, {1, 2, 3, 4, 5}, {0, 180, 0, 180, 0}},
  };
  for (const Case& c : cases) {
    DocPtr doc = Numbered(c.pages);
    EXPECT_TRUE(
        PerformEvenOddShuffleFromCab(nullptr, doc.get(), Params(c.action, false, c.reverseEven, c.flipEven).get()));
    EXPECT_EQ(PageNumbersOf(doc.get()), c.order) << c.action << c.pages;
    EXPECT_EQ(RotationsOf(doc.get()), c.rotations) << c.action << c.pages;
  }
  // The direct call keeps the even pages in rising order, as the shuffle does without reverseEven.
  DocPtr doc = Numbered(4);
  EXPECT_TRUE(PDDocEvenPagesToEnd(doc.get()));
  EXPECT_EQ(PageNumbersOf(doc.get()), (std::vector<int>{1, 3, 2, 4}));
}

TEST_P(ReverseEvenOddTest, TurningTheEvenPagesInvertsTheirRotation) {
  // Turning adds 180 to the rotation a page already has, modulo 360: 90 becomes 270, 270 becomes
  // 90 (450 - 360), 180 becomes 0 and 0 becomes 180. Odd pages stay at 0.
  DocPtr doc = Numbered(8, {0, 90, 0, 270, 0, 180, 0, 0});
  EXPECT_TRUE(PerformEvenOddShuffleFromCab(nullptr, doc.get(), Params("No", false, false, true).get()));
  EXPECT_EQ(RotationsOf(doc.get()), (std::vector<int>{0, 270, 0, 90, 0, 0, 0, 180}));
}

TEST_P(ReverseEvenOddTest, RefusalsChangeNothing) {
  UseEnglishMessages();
  struct Case {
    const char* action;
    int pages;
    bool newDoc, reverseEven, flipEven;
    const char* key;
  } cases[] = {
      {"OddsFirst", 2, false, false, false, "pagemg.6.lessthanthree"},
      {"No", 4, false, false, false, "pagemg.6.willdonothing"},
      {"No", 1, false, true, false, "pagemg.6.justonepage"},
      {"Split", 4, false, false, false, "pagemg.6.err.1"},
      {"Merge", 4, false, false, false, "pagemg.6.err.2"},
  };
  for (const Case& c : cases) {
    DocPtr doc = Numbered(c.pages);
    RecordMessages messages;
    EXPECT_FALSE(
        PerformEvenOddShuffleFromCab(nullptr, doc.get(), Params(c.action, c.newDoc, c.reverseEven, c.flipEven).get()));
    // Comparing the whole list also proves that a refusal shows exactly one message, an error, and
    // asks no question.
    EXPECT_EQ(messages.Texts(), std::vector<std::string>{"E:" + std::string(GetSystemMessage(c.key))}) << c.key;
    EXPECT_EQ(PageNumbersOf(doc.get()), Iota(c.pages));
  }
}

TEST_P(ReverseEvenOddTest, NewDocumentsLeaveTheSourceAlone) {
  DocPtr doc = Numbered(6);
  ASSERT_TRUE(PerformEvenOddShuffleFromCab(nullptr, doc.get(), Params("OddsFirst", true, true, false).get()));
  EXPECT_EQ(PageNumbersOf(doc.get()), Iota(6));
  // The source was never put in a window, so the window count covers just the new documents.
  ASSERT_EQ(Windows().size(), 1u);
  EXPECT_EQ(PageNumbersOf(Windows()[0]), (std::vector<int>{1, 3, 5, 6, 4, 2}));
  // Only copying: allowed from parameters, asked about from the dialog.
  ASSERT_TRUE(PerformEvenOddShuffleFromCab(nullptr, doc.get(), Params("No", true, false, false).get()));
  EXPECT_EQ(Windows().size(), 2u);
  AVDoc view = Window(3);
  SEvenOddShuffleInfo info;
  info.document = view;
  info.newDocument = 1;
  // Questions are answered with no here, so the dialog path must return false and open nothing.
  // The count of 3 below is the two copies made above plus the window opened for this call.
  RecordMessages messages(false);
  EXPECT_FALSE(PerformEvenOddShuffle(&info));
  EXPECT_EQ(messages.Texts(), std::vector<std::string>{"Q:" + std::string(GetSystemMessage("pagemg.6.willjustcopy"))});
  EXPECT_EQ(Windows().size(), 3u);

  // The counter is shared and may already have been raised by earlier tests, so the check is on
  // its increase and not on a fixed value.
  const ASInt32 reversed = reversedDocumentNumber;
  EXPECT_TRUE(CopyAndReverseEntireDocument(doc.get()));
  EXPECT_EQ(reversedDocumentNumber, reversed + 1);
  EXPECT_EQ(PageNumbersOf(doc.get()), Iota(6));
  EXPECT_EQ(PageNumbersOf(AVDocGetPDDoc(AVAppGetActiveDoc())), (std::vector<int>{6, 5, 4, 3, 2, 1}));
}

TEST_P(ReverseEvenOddTest, SplitIntoOddAndEvenDocuments) {
  AVDoc view = Window(5);
  ZvCabPtr params = Params("Split", false, false, false);
  ASSERT_TRUE(PerformEvenOddShuffleFromCab(view, nullptr, params.get()));
  EXPECT_EQ(PageNumbersOf(AVDocGetPDDoc(view)), Iota(5));
  const std::vector<PDDoc> docs = Windows();
  // The source window stays open beside the two new ones. The halves are searched for in the list,
  // so the test doesn't depend on the order in which windows are enumerated.
  ASSERT_EQ(docs.size(), 3u);
  std::vector<std::vector<int>> pages;
  for (PDDoc d : docs) pages.push_back(PageNumbersOf(d));
  EXPECT_NE(std::find(pages.begin(), pages.end(), std::vector<int>{1, 3, 5}), pages.end());
  EXPECT_NE(std::find(pages.begin(), pages.end(), std::vector<int>{2, 4}), pages.end());
  RecordMessages messages;
  // A single page has no even half, so the split is refused with an error.
  EXPECT_FALSE(PerformEvenOddShuffleFromCab(Window(1), nullptr, params.get()));
  EXPECT_EQ(messages.Texts(),
            std::vector<std::string>{"E:" + std::string(GetSystemMessage("pagemg.6.cantsplitonepage"))});
}

// Pages alternate, odd first, and blanks fill the shorter side. Merging 3 and 1 gives 1, 101, 2,
// blank, 3, with no blank after the last odd page. For the same reason 3 and 2 need no padding and
// raise no question. An empty order marks the case where the question is answered no and the merge
// must fail.
TEST_P(ReverseEvenOddTest, MergeInterleavesAndPads) {
  struct Case {
    int odd, even;
    bool answer;
    std::vector<int> order;  // evens are numbered from 101; 0 is a blank
    size_t questions;
  } cases[] = {
      {3, 1, true, {1, 101, 2, 0, 3}, 1},   {3, 3, true, {1, 101, 2, 102, 3, 103}, 0},
      {3, 2, true, {1, 101, 2, 102, 3}, 0}, {1, 3, true, {1, 101, 0, 102, 0, 103}, 1},
      {2, 0, true, {1, 0, 2}, 1},           {3, 1, false, {}, 1},
  };
  for (const Case& c : cases) {
    ZvCabPtr params = Params("Merge", false, false, false);
    AVDoc odd = Window(c.odd), even = Window(c.even, 101);
    // Both document arguments of the call are null, so the two sources come from these cabinet
    // entries.
    ZvCabPutPointerNamedType(params.get(), "OddAVDoc", "ZvAVDoc", odd, nullptr);
    ZvCabPutPointerNamedType(params.get(), "EvenAVDoc", "ZvAVDoc", even, nullptr);
    RecordMessages messages(c.answer);
    EXPECT_EQ(PerformEvenOddShuffleFromCab(nullptr, nullptr, params.get()), !c.order.empty());
    EXPECT_EQ(messages.Texts().size(), c.questions);
    const std::vector<PDDoc> docs = Windows();
    ASSERT_EQ(docs.size(), c.order.empty() ? 2u : 3u);
    if (!c.order.empty()) {
      PDDoc joined = AVDocGetPDDoc(AVAppGetActiveDoc());
      EXPECT_EQ(PageNumbersOf(joined), c.order) << c.odd << "+" << c.even;
    }
    EXPECT_EQ(PageNumbersOf(AVDocGetPDDoc(odd)), Iota(c.odd));
    // Closing the windows brings the count back to zero, which the next case's totals of 2 or 3
    // rely on.
    CloseAllWindows();
  }
}

TEST_P(ReverseEvenOddTest, EscapePutsTheDocumentBack) {
  struct Case {
    const char* what;
    int look;
  } cases[] = {{"reverse", 1}, {"run", 1}, {"evens", 2}, {"oddsfirst", 3}, {"copyreverse", 2}};
  for (const Case& c : cases) {
    // The uneven rotations on pages 2 and 5 show up a page that was moved or turned and not put
    // back.
    DocPtr doc = Numbered(9, {0, 90, 0, 0, 180, 0, 0, 0, 0});
    // Starting from true makes the case fail if no branch below matches its name.
    bool result = true;
    {
      // The inner block ends the Escape press before the document is checked.
      PressEscape escape(c.look);
      const std::string what = c.what;
      if (what == "reverse") result = ReverseEntireDocument(doc.get());
      if (what == "run") result = PDDocReversePageRun(doc.get(), 0, 7, 1);
      if (what == "evens") result = PDDocEvenPagesToEnd(doc.get());
      if (what == "oddsfirst")
        result = PerformEvenOddShuffleFromCab(nullptr, doc.get(), Params("OddsFirst", false, true, true).get());
      if (what == "copyreverse") result = CopyAndReverseEntireDocument(doc.get());
    }
    EXPECT_FALSE(result) << c.what;
    EXPECT_EQ(PageNumbersOf(doc.get()), Iota(9)) << c.what;
    EXPECT_EQ(RotationsOf(doc.get()), (std::vector<int>{0, 90, 0, 0, 180, 0, 0, 0, 0})) << c.what;
    EXPECT_TRUE(Windows().empty()) << c.what;
  }
}

// A copy into a new document that the host fails part way passes the error
// on with the status box closed, no window left and the source as it was.
TEST_P(ReverseEvenOddTest, AFailedCopyClosesTheStatusBox) {
  const ASErrorCode error = ErrBuildCode(ErrAlways, ErrSysPDDoc, pdErrBadPageRange);
  const char* const cases[] = {"no", "oddsfirst", "split", "copyreverse"};
  for (const char* what : cases) {
    DocPtr doc = Numbered(6);
    // Split takes its source from a window, so that case starts with one window open; the others
    // start with none.
    AVDoc view = std::string(what) == "split" ? Window(6) : nullptr;
    const size_t windowsBefore = Windows().size();
    zvhost::HostFailPageOperationAfter(zvhost::PageOperation::Insert, 2, error);
    const std::string action = what;
    EXPECT_THROW(
        {
          if (action == "no") PerformEvenOddShuffleFromCab(nullptr, doc.get(), Params("No", true, false, true).get());
          if (action == "oddsfirst")
            PerformEvenOddShuffleFromCab(nullptr, doc.get(), Params("OddsFirst", true, false, false).get());
          if (action == "split")
            PerformEvenOddShuffleFromCab(view, nullptr, Params("Split", false, false, false).get());
          if (action == "copyreverse") CopyAndReverseEntireDocument(doc.get());
        },
        HostException)
        << what;
    // Disarms the failure before the checks, so that it can't hit a later case.
    zvhost::HostFailPageOperationAfter(zvhost::PageOperation::Insert, 0, 0);
    EXPECT_FALSE(StatusBoxIsOpen()) << what;
    EXPECT_EQ(Windows().size(), windowsBefore) << what;
    EXPECT_EQ(PageNumbersOf(view != nullptr ? AVDocGetPDDoc(view) : doc.get()), Iota(6)) << what;
    CloseAllWindows();
  }
}

// The generated names become the test suffix, so a failure report tells which execution broke.
INSTANTIATE_TEST_SUITE_P(Executions, ReverseEvenOddTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Copying" : "Moving"; });

}  // namespace
