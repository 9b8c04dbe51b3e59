// The shuffle on generated documents whose pages show their number: page
// orders, turns, blanks and duplicates of every kind of list, by both
// executions (copying and moving); a shuffle into a new document; and
// refusals, cancels and failures, which leave the document as it was.
#include <gtest/gtest.h>

#include "PageOrderTestSupport.h"
#include "core/cabinet/ZvCab.h"
#include "core/cabinet/ZvCabValues.h"
#include "core/messages/MessageTable.h"
#include "engine/ImposePrefs.h"
#include "engine/Shuffle.h"
#include "host/HostControl.h"
#include "host/api/HostException.h"

namespace {

ZvCabPtr Params(const char* order, ASInt32 groupSize, const char* type = nullptr) {
  ZvCabPtr params(ZvCabNewInner());
  ZvCabPutStringCopy(params.get(), "Order", order);
  ZvCabPutInt(params.get(), "GroupSize", groupSize);
  if (type) ZvCabPutAtom(params.get(), "Type", ASAtomFromString(type));
  return params;
}

class ShuffleTest : public BothExecutionsTest {
 protected:
  ShuffleTest() : BothExecutionsTest("shuffle") {}
};

TEST_P(ShuffleTest, ListsReorderEveryGroup) {
  struct Case {
    const char* list;
    ASInt32 groupSize;
    const char* type;
    int pages;
    std::vector<int> order, rotations;
  } cases[] = {
      {"1 2 3 4", 4, nullptr, 8, Iota(8), {}},
      {"4..1", 4, nullptr, 8, {4, 3, 2, 1, 8, 7, 6, 5}, {}},
      {"2>, 1*", 2, nullptr, 4, {2, 1, 4, 3}, {90, 180, 90, 180}},
      {"3<", 3, nullptr, 3, {3}, {270}},
      {"1..4>", 4, nullptr, 4, {1, 2, 3, 4}, {90, 90, 90, 90}},
      {"1,x,2", 2, nullptr, 4, {1, 0, 2, 3, 0, 4}, {}},
      {"1 2 3 4", 4, nullptr, 10, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0, 0}, {}},
      {"2", 2, nullptr, 5, {2, 4, 0}, {}},
      {"4..1", 0, nullptr, 4, {4, 3, 2, 1}, {}},
      {"1 1> 2", 2, nullptr, 4, {1, 1, 2, 3, 3, 4}, {0, 90, 0, 0, 90, 0}},
      {"2 1 1*", 2, nullptr, 2, {2, 1, 1}, {0, 0, 180}},
      {"1 2 3 4", 4, "SaddleStitch", 16, {1, 2, 15, 16, 3, 4, 13, 14, 5, 6, 11, 12, 7, 8, 9, 10}, {}},
      {"1 2", 2, "CutStacksSingle", 6, {1, 4, 2, 5, 3, 6}, {}},
      {"1 2 3 4", 4, "CutStacksDouble", 8, {1, 2, 5, 6, 3, 4, 7, 8}, {}},
      {"4..1", 1, "SaddleStitch", 3, {1, 2, 3}, {}},
  };
  for (const Case& c : cases) {
    if (c.groupSize == 1) continue;  // group size 1 is checked separately below
    DocPtr doc = Numbered(c.pages);
    RecordMessages messages;
    ASSERT_TRUE(OrderListExecuteFromCab(nullptr, doc.get(), Params(c.list, c.groupSize, c.type).get())) << c.list;
    EXPECT_EQ(PageNumbersOf(doc.get()), c.order) << c.list << " " << (c.type ? c.type : "");
    std::vector<int> rotations = c.rotations;
    if (rotations.empty()) rotations.assign(c.order.size(), 0);
    EXPECT_EQ(RotationsOf(doc.get()), rotations) << c.list;
  }
}

// Destinations still name the same pages after a shuffle; a page used twice
// is named by its first copy. Pages keep their labels (i, ii, 1, 2 before);
// a second use of a page continues the label before it.
TEST_P(ShuffleTest, DestinationsFollowTheirPages) {
  const struct {
    const char* list;
    const char* labels;
  } cases[] = {{"4..1", "2 1 ii i"}, {"2 2 1 4 3", "ii iii i 2 1"}};
  for (const auto& c : cases) {
    DocPtr doc = Numbered(4);
    AddDestinations(doc.get(), 0, 3, 1, 2, 0);
    AddChapterLabels(doc.get());
    RecordMessages messages;
    ASSERT_TRUE(OrderListExecuteFromCab(nullptr, doc.get(), Params(c.list, 4).get())) << c.list;
    EXPECT_EQ(DestinationNumbers(doc.get()), (std::vector<int>{4, 2, 3, 1})) << c.list;
    EXPECT_EQ(PageLabelsAfterSave(doc.get(), folder_ + "/labels.pdf"), c.labels) << c.list;
  }
}

TEST_P(ShuffleTest, GroupSizeOneIsAlwaysNormal) {
  DocPtr doc = Numbered(3);
  RecordMessages messages;
  ASSERT_TRUE(OrderListExecuteFromCab(nullptr, doc.get(), Params("1 1*", 1, "SaddleStitch").get()));
  EXPECT_EQ(PageNumbersOf(doc.get()), (std::vector<int>{1, 1, 2, 2, 3, 3}));
  EXPECT_EQ(RotationsOf(doc.get()), (std::vector<int>{0, 180, 0, 180, 0, 180}));
}

TEST_P(ShuffleTest, BlanksTakeTheShapeOfTheirNeighbour) {
  // A last page with a trim box: the padding blanks copy its boxes and turn.
  std::vector<FixturePage> pages(3);
  pages[0].dict = "<< /MediaBox [0 0 300 400] >>";
  pages[1].dict = "<< /MediaBox [0 0 300 400] >>";
  pages[2].dict = "<< /MediaBox [0 0 500 600] /TrimBox [10 10 490 590] /Rotate 90 >>";
  for (int i = 0; i < 3; ++i) pages[i].contents = {"BT /F1 24 Tf 60 200 Td (Page " + std::to_string(i + 1) + ") Tj ET"};
  DocPtr doc = OpenPdf(MakeFixturePdf(folder_ + "/boxes.pdf", pages));
  RecordMessages messages;
  ASSERT_TRUE(OrderListExecuteFromCab(nullptr, doc.get(), Params("2 1", 2).get()));
  EXPECT_EQ(PageNumbersOf(doc.get()), (std::vector<int>{2, 1, 0, 3}));
  PagePtr blank(PDDocAcquirePage(doc.get(), 2));
  ASFixedRect media{};
  PDPageGetMediaBox(blank.get(), &media);
  EXPECT_EQ(media.right, Fx(500));
  EXPECT_EQ(media.top, Fx(600));
  EXPECT_EQ(PDPageGetRotate(blank.get()), 90);
  const std::string saved = folder_ + "/boxes-out.pdf";
  SavePdf(doc.get(), saved);
  EXPECT_TRUE(QpdfCheck(saved));
  EXPECT_EQ(PageNumbersInFile(saved), (std::vector<int>{2, 1, 0, 3}));
}

TEST_P(ShuffleTest, SavedResultPassesOutsideChecks) {
  DocPtr doc = Numbered(12);
  RecordMessages messages;
  ASSERT_TRUE(OrderListExecuteFromCab(nullptr, doc.get(), Params("4 1 x 3> 2", 4, "SaddleStitch").get()));
  const std::string saved = folder_ + "/out.pdf";
  SavePdf(doc.get(), saved);
  EXPECT_TRUE(QpdfCheck(saved));
  EXPECT_EQ(PageNumbersInFile(saved), (std::vector<int>{12, 1, 0, 11, 2, 10, 3, 0, 9, 4, 8, 5, 0, 7, 6}));
}

TEST_P(ShuffleTest, NewDocumentLeavesTheSourceAlone) {
  DocPtr doc = Numbered(4);
  ZvCabPtr params = Params("2 1", 2);
  ZvCabPutBool(params.get(), "NewDoc", true);
  RecordMessages messages;
  const ASInt32 number = shuffledDocNumber;
  ASSERT_TRUE(OrderListExecuteFromCab(nullptr, doc.get(), params.get()));
  EXPECT_EQ(PageNumbersOf(doc.get()), Iota(4));
  AVDoc view = AVAppGetActiveDoc();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(PageNumbersOf(AVDocGetPDDoc(view)), (std::vector<int>{2, 1, 4, 3}));
  EXPECT_EQ(shuffledDocNumber, number + 1);
}

TEST_P(ShuffleTest, RefusalsChangeNothing) {
  UseEnglishMessages();
  struct Case {
    const char* list;
    ASInt32 groupSize;
    std::string message;
  } cases[] = {
      {"", 4, "E:" + std::string(GetSystemMessage("uiimp.5.noshufflelist"))},
      {"1 2 3 4 5", 4, "E:" + FormatSystemMessage("pagemg.7.pageoutsidegroup", {5, 4})},
      {"1 &", 4, "E:" + std::string(GetSystemMessage("pagemg.7.badlist")) + " \"&\""},
      {"x x", 4, "E:" + std::string(GetSystemMessage("pagemg.7.onlyx"))},
      {"1..2000000000", 4, "E:" + FormatSystemMessage("pagemg.7.numbertoobig", {100000}) + " \"1..200000...\""},
  };
  for (const Case& c : cases) {
    DocPtr doc = Numbered(8);
    RecordMessages messages;
    EXPECT_FALSE(OrderListExecuteFromCab(nullptr, doc.get(), Params(c.list, c.groupSize).get())) << c.list;
    EXPECT_EQ(messages.Texts(), std::vector<std::string>{c.message}) << c.list;
    EXPECT_EQ(PageNumbersOf(doc.get()), Iota(8)) << c.list;
  }
  // A list that would make too many pages is refused before anything is done.
  DocPtr doc = Numbered(20);
  RecordMessages messages;
  std::string many;
  for (int i = 0; i < 60000; ++i) many += "1..10 ";  // 600,000 pages for each of two groups
  EXPECT_FALSE(OrderListExecuteFromCab(nullptr, doc.get(), Params(many.c_str(), 10).get()));
  EXPECT_EQ(messages.Texts().back(), "E:" + FormatSystemMessage("pagemg.7.toomanypages", {1000000}));
  EXPECT_EQ(PageNumbersOf(doc.get()), Iota(20));
}

// Lost and duplicated pages are asked about once, when the command checks
// its rule: the run itself asks nothing more (an answer "no" would otherwise
// stop a shuffle the user had already confirmed), in place or into a new
// document.
TEST_P(ShuffleTest, TheRunAsksNoSecondQuestion) {
  struct Case {
    const char* list;
    bool newDoc;
    std::vector<int> order;
  } cases[] = {{"1", false, {1, 3}}, {"1", true, {1, 3}}, {"1 1", true, {1, 1, 3, 3}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.list) + (c.newDoc ? ", new document" : ", in place"));
    DocPtr doc = Numbered(4);
    ZvCabPtr params = Params(c.list, 2);
    ZvCabPutBool(params.get(), "NewDoc", c.newDoc);
    RecordMessages messages(false);  // a question would be declined
    ASSERT_TRUE(OrderListExecuteFromCab(nullptr, doc.get(), params.get()));
    EXPECT_TRUE(messages.Texts().empty()) << messages.Texts()[0];
    PDDoc result = c.newDoc ? AVDocGetPDDoc(AVAppGetActiveDoc()) : doc.get();
    EXPECT_EQ(PageNumbersOf(result), c.order);
    if (c.newDoc) {
      EXPECT_EQ(PageNumbersOf(doc.get()), Iota(4));
    }
  }
}

TEST_P(ShuffleTest, StoppingAfterEscapePutsTheDocumentBack) {
  DocPtr doc = Numbered(9, {0, 90, 0, 0, 0, 0, 0, 0, 0});
  RecordMessages messages(false);  // "no": do not continue
  {
    PressEscape escape(1);
    EXPECT_FALSE(OrderListExecuteFromCab(nullptr, doc.get(), Params("3 2> x 1", 3).get()));
    EXPECT_GE(escape.Looks(), 1);
  }
  EXPECT_EQ(messages.Texts(),
            std::vector<std::string>{"Q:" + std::string(GetSystemMessage("pagemg.7.confirm.cancelshuffle"))});
  EXPECT_EQ(PageNumbersOf(doc.get()), Iota(9));
  EXPECT_EQ(RotationsOf(doc.get()), (std::vector<int>{0, 90, 0, 0, 0, 0, 0, 0, 0}));
}

TEST_P(ShuffleTest, ContinuingAfterEscapeFinishesTheShuffle) {
  DocPtr doc = Numbered(6);
  RecordMessages messages(true);
  {
    PressEscape escape(1);
    EXPECT_TRUE(OrderListExecuteFromCab(nullptr, doc.get(), Params("2 1", 2).get()));
  }
  EXPECT_EQ(PageNumbersOf(doc.get()), (std::vector<int>{2, 1, 4, 3, 6, 5}));
}

TEST_P(ShuffleTest, EscapeIntoANewDocumentClosesIt) {
  DocPtr doc = Numbered(6);
  ZvCabPtr params = Params("2 1", 2);
  ZvCabPutBool(params.get(), "NewDoc", true);
  RecordMessages messages;
  {
    PressEscape escape(2);  // the first look belongs to the copying
    EXPECT_FALSE(OrderListExecuteFromCab(nullptr, doc.get(), params.get()));
  }
  EXPECT_EQ(AVAppGetActiveDoc(), nullptr);
  EXPECT_EQ(PageNumbersOf(doc.get()), Iota(6));
  ASSERT_FALSE(messages.Texts().empty());
  EXPECT_EQ(messages.Texts().back(), "E:" + std::string(GetSystemMessage("pagemg.7.cancelled")));
}

TEST_P(ShuffleTest, AFailingPageOperationPutsTheDocumentBack) {
  UseEnglishMessages();
  const ASErrorCode error = ErrBuildCode(ErrAlways, ErrSysPDDoc, pdErrBadPageRange);
  DocPtr doc = Numbered(8, {0, 0, 180, 0, 0, 0, 0, 0});
  {
    RecordMessages messages;
    // The final deletion fails before it deleted anything.
    zvhost::HostFailPageOperationAfter(zvhost::PageOperation::Delete, 0, error);
    EXPECT_THROW(OrderListExecuteFromCab(nullptr, doc.get(), Params("4..2> x", 4).get()), HostException);
    zvhost::HostFailPageOperationAfter(zvhost::PageOperation::Delete, 0, 0);
    EXPECT_EQ(PageNumbersOf(doc.get()), Iota(8));
    EXPECT_EQ(RotationsOf(doc.get()), (std::vector<int>{0, 0, 180, 0, 0, 0, 0, 0}));
    // The failure alone: the run asks nothing about the lost page.
    EXPECT_EQ(messages.Texts(), std::vector<std::string>{"E:" + FormatSystemMessage("pagemg.7.errorprogress", {8})});
  }
  {
    // Pages the host deleted before failing cannot come back: the user is told.
    RecordMessages messages;
    zvhost::HostFailPageOperationAfter(zvhost::PageOperation::Delete, 1, error);
    EXPECT_THROW(OrderListExecuteFromCab(nullptr, doc.get(), Params("4..2> x", 4).get()), HostException);
    zvhost::HostFailPageOperationAfter(zvhost::PageOperation::Delete, 0, 0);
    EXPECT_EQ(messages.Texts(),
              std::vector<std::string>{"E:" + std::string(GetSystemMessage("pagemg.7.errorrestore"))});
    EXPECT_EQ(PageNumbersOf(doc.get()).size(), 7u);
  }
}

// The moving execution cannot place the stacks of "CutStacksAdvanced": it
// refuses with its internal error before it pads or moves anything; the
// copying execution shuffles.
TEST_P(ShuffleTest, AdvancedStacksInTheMovingExecutionChangeNothing) {
  DocPtr doc = Numbered(6);
  ZvCabPtr params = Params("1 2", 2, "CutStacksAdvanced");
  if (GetParam()) {
    EXPECT_TRUE(OrderListExecuteFromCab(nullptr, doc.get(), params.get()));
    EXPECT_EQ(PageNumbersOf(doc.get()), (std::vector<int>{1, 4, 2, 5, 3, 6}));
    return;
  }
  EXPECT_THROW(OrderListExecuteFromCab(nullptr, doc.get(), params.get()), HostException);
  EXPECT_EQ(PageNumbersOf(doc.get()), Iota(6));
}

INSTANTIATE_TEST_SUITE_P(Executions, ShuffleTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Copying" : "Moving"; });

TEST(ShuffleMoving, AdvancedCutStacksNeedTheCopyingExecution) {
  const ASInt16 saved = gAllowPageDuplication;
  gAllowPageDuplication = 0;
  DocPtr doc = OpenPdf(MakeNumberedPdf(TestFolder("advanced") + "/in.pdf", 4));
  RecordMessages messages;
  EXPECT_THROW(OrderListExecuteFromCab(nullptr, doc.get(), Params("1 2", 2, "CutStacksAdvanced").get()), HostException);
  EXPECT_EQ(PageNumbersOf(doc.get()), Iota(4));
  gAllowPageDuplication = 1;
  EXPECT_TRUE(OrderListExecuteFromCab(nullptr, doc.get(), Params("1 2", 2, "CutStacksAdvanced").get()));
  EXPECT_EQ(PageNumbersOf(doc.get()), (std::vector<int>{1, 3, 2, 4}));
  gAllowPageDuplication = saved;
}

}  // namespace
