// Joining two pages onto one sheet and placing a page on an existing page at
// a corner: positions read back with pdftotext, the question before bleeds
// are lost, and the placement matrices for every corner and turn.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EngineTestSupport.h"
#include "ImposeFixtures.h"
#include "core/cabinet/ZvCab.h"
#include "core/cabinet/ZvCabValues.h"
#include "core/messages/MessageOutput.h"
#include "dialogs/status/StatusBox.h"
#include "engine/ImposePrefs.h"
#include "engine/JoinPlace.h"
#include "pdf/PdfAtoms.h"

namespace {

class JoinPlaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitGlobalAtomTable();
    UseEnglishMessages();
    UseFixedClock();
    folder_ = TestFolder("joinplace");
    gImpositionFieldsOption = 3;
    SaveAutoMessageState(&messages_);
  }
  void TearDown() override {
    SetMessageAlertHooks(nullptr);
    RestoreAutoMessageState(&messages_);
  }
  const PlacedWord* Find(const WordsPage& page, const std::string& text) {
    for (const PlacedWord& w : page.words)
      if (w.text == text) return &w;
    return nullptr;
  }
  std::string folder_;
  SAutoMessageState messages_{};
};

TEST_F(JoinPlaceTest, JoinPutsTwoPagesSideBySideBeforeThem) {
  for (bool deleteSources : {false, true}) {
    DocPtr doc = OpenPdf(MakeNumberedPdf(folder_ + "/in.pdf", 4, 200, 300));
    EXPECT_EQ(JoinTwoPages(nullptr, doc.get(), 1, false, deleteSources), 1);
    ASSERT_EQ(PDDocGetNumPages(doc.get()), deleteSources ? 3 : 5);
    const std::string out = folder_ + "/joined.pdf";
    SavePdf(doc.get(), out);
    EXPECT_TRUE(QpdfCheck(out));
    const std::vector<WordsPage> pages = PdfWords(out);
    ASSERT_GE(pages.size(), 2u);
    EXPECT_DOUBLE_EQ(pages[1].width, 400);
    const PlacedWord* two = Find(pages[1], "2");
    const PlacedWord* three = Find(pages[1], "3");
    ASSERT_NE(two, nullptr);
    ASSERT_NE(three, nullptr);
    EXPECT_LT(two->CentreX(), 200);
    EXPECT_GT(three->CentreX(), 200);
    EXPECT_NE(Find(pages[deleteSources ? 2 : 4], "4"), nullptr) << "the pages after keep their order";
  }
}

// The join's merge reports its progress in the status box, over seven
// steps, and the box is closed when the join returns.
TEST_F(JoinPlaceTest, JoinShowsItsProgressInTheStatusBox) {
  DocPtr doc = OpenPdf(MakeNumberedPdf(folder_ + "/progress.pdf", 2, 200, 300));
  StatusBoxSetStderrReport(true);
  testing::internal::CaptureStderr();
  EXPECT_EQ(JoinTwoPages(nullptr, doc.get(), 0, false, true), 1);
  const std::string report = testing::internal::GetCapturedStderr();
  StatusBoxSetStderrReport(false);
  EXPECT_NE(report.find(" of 7\n"), std::string::npos) << report;
  EXPECT_FALSE(StatusBoxIsOpen());
  EXPECT_EQ(PDDocGetNumPages(doc.get()), 1);
}

int AnswerNo(const char*, const char*, const char*, const char*) { return 0; }

TEST_F(JoinPlaceTest, JoinAsksBeforeLosingBleedsAndStopsOnNo) {
  std::vector<FixturePage> pages(2);
  pages[0].dict = "<< /MediaBox [0 0 220 320] /TrimBox [10 10 210 310] >>";
  pages[0].contents = {"0 0 1 rg 0 0 220 320 re f"};
  pages[1].contents = {"0 1 0 rg 0 0 100 100 re f"};
  DocPtr doc = OpenPdf(MakeFixturePdf(folder_ + "/bleed.pdf", pages));
  const SMessageAlertHooks hooks{nullptr, AnswerNo, nullptr};
  SetMessageAlertHooks(&hooks);
  SetAlertZvCtlMode(nullptr);
  EXPECT_EQ(JoinTwoPages(nullptr, doc.get(), 0, false, false), 0);
  EXPECT_EQ(PDDocGetNumPages(doc.get()), 2) << "nothing changed";
}

TEST_F(JoinPlaceTest, PlacementMatricesForCornersAndTurns) {
  // A 100 x 50 page on a 600 x 800 target, offsets 10 and 20.
  struct Case {
    ASInt32 corner, rotate;
    SZvDoubleMatrix m;
  } const cases[] = {
      {kCornerBL, kRotate0, {1, 0, 0, 1, 10, 20}},      {kCornerTR, kRotate0, {1, 0, 0, 1, 490, 730}},
      {kCornerBR, kRotate0, {1, 0, 0, 1, 490, 20}},     {kCornerTL, kRotate0, {1, 0, 0, 1, 10, 730}},
      {kCornerBL, kRotate90, {0, 1, -1, 0, 60, 20}},    {kCornerTR, kRotate90, {0, 1, -1, 0, 590, 680}},
      {kCornerBL, kRotate180, {-1, 0, 0, -1, 110, 70}}, {kCornerBL, kRotate270, {0, -1, 1, 0, 10, 120}},
  };
  for (const Case& c : cases) {
    const SZvDoubleMatrix m = PlacementForCorner(c.corner, c.rotate, 10, 20, 1, 1, 100, 50, 600, 800);
    EXPECT_DOUBLE_EQ(m.a, c.m.a) << c.corner << " " << c.rotate;
    EXPECT_DOUBLE_EQ(m.b, c.m.b) << c.corner << " " << c.rotate;
    EXPECT_DOUBLE_EQ(m.h, c.m.h) << c.corner << " " << c.rotate;
    EXPECT_DOUBLE_EQ(m.v, c.m.v) << c.corner << " " << c.rotate;
  }
}

TEST_F(JoinPlaceTest, PlacedPageLandsInTheCornerOfTheDisplayedTarget) {
  struct Case {
    ASInt32 corner;
    double x0, y0;  // top-left of the placed page, y down from the target's top
    const char* targetRotate;
  } const cases[] = {
      {kCornerTR, 400, 0, "0"},
      {kCornerBL, 0, 500, "0"},
      // On a target shown turned a quarter, the corners are those of the page as displayed (800 x 600).
      {kCornerTR, 600, 0, "90"},
  };
  for (const Case& c : cases) {
    DocPtr source = OpenPdf(MakeNumberedPdf(folder_ + "/source.pdf", 3, 200, 300));
    std::vector<FixturePage> pages(1);
    pages[0].dict = std::string("<< /MediaBox [0 0 600 800] /Rotate ") + c.targetRotate + " >>";
    pages[0].contents = {"0.9 g 0 0 600 800 re f"};
    DocPtr target = OpenPdf(MakeFixturePdf(folder_ + "/target.pdf", pages));
    SZvCab* record = ZvCabNewInner();
    EXPECT_TRUE(AddPageToImposition(source.get(), 2, target.get(), 0, c.corner, kRotate0, 0, 0, 1.0, 1.0, true, nullptr,
                                    nullptr, record));
    EXPECT_NE(ZvCabGetAtom(record, "PageID", ASAtomNull), ASAtomNull);
    ZvCabDestroy(record);
    ASSERT_EQ(PDDocGetNumPages(target.get()), 1) << "the copy of the source page is gone";
    const std::string out = folder_ + "/placed.pdf";
    SavePdf(target.get(), out);
    EXPECT_TRUE(QpdfCheck(out));
    const std::vector<WordsPage> words = PdfWords(out);
    ASSERT_EQ(words.size(), 1u);
    const PlacedWord* three = Find(words[0], "3");
    ASSERT_NE(three, nullptr) << c.corner;
    EXPECT_GT(three->CentreX(), c.x0) << c.corner << " rotate " << c.targetRotate;
    EXPECT_LT(three->CentreX(), c.x0 + 200) << c.corner << " rotate " << c.targetRotate;
    EXPECT_GT(three->CentreY(), c.y0) << c.corner << " rotate " << c.targetRotate;
    EXPECT_LT(three->CentreY(), c.y0 + 300) << c.corner << " rotate " << c.targetRotate;
  }
}

// With the bleed mode Ignore a page is placed by its crop box: the corner
// arithmetic measures that box too, so a page whose trim box is smaller
// still ends exactly in the target's top-right corner.
TEST_F(JoinPlaceTest, IgnoredBleedPlacesTheCropBoxInTheCorner) {
  const ASInt32 saved = gBleedImposingMode;
  struct Restore {
    ASInt32 value;
    ~Restore() { gBleedImposingMode = value; }
  } restore{saved};
  struct Case {
    ASInt32 mode;
    const char* box;  // the placed box's mark, "x0 y0 x1 y1"
  } const cases[] = {{2, "360.00 460.00 600.00 800.00"}, {1, "400.00 500.00 600.00 800.00"}};
  for (const Case& c : cases) {
    gBleedImposingMode = c.mode;
    std::vector<FixturePage> sourcePages(1);
    sourcePages[0].dict = "<< /MediaBox [0 0 240 340] /TrimBox [20 20 220 320] /BleedBox [10 10 230 330] >>";
    sourcePages[0].contents = {"0 0 1 rg 0 0 240 340 re f"};
    DocPtr source = OpenPdf(MakeFixturePdf(folder_ + "/cropsource.pdf", sourcePages));
    std::vector<FixturePage> pages(1);
    pages[0].dict = "<< /MediaBox [0 0 600 800] >>";
    pages[0].contents = {"0.9 g 0 0 600 800 re f"};
    DocPtr target = OpenPdf(MakeFixturePdf(folder_ + "/target.pdf", pages));
    EXPECT_TRUE(AddPageToImposition(source.get(), 0, target.get(), 0, kCornerTR, kRotate0, 0, 0, 1.0, 1.0, false,
                                    nullptr, nullptr, nullptr));
    const std::string content = PageContents(target.get(), 0);
    EXPECT_NE(content.find(std::string("/BBox [ ") + c.box + " ]"), std::string::npos) << c.mode << "\n" << content;
  }
}

}  // namespace
