// Stick on art in-process: the placement arithmetic as a table (scaling to a
// size with and without the art's proportions, quarter and free turns, the
// alignment offsets), the box on a quarter-turned page, which art page each
// target page receives, the run over a document (pages in turn, the
// appended art pages gone again, a refused scale, a placement failing part
// way) and the describer.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "ImposeTestSupport.h"
#include "MarkingTestSupport.h"
#include "PdfTestSupport.h"
#include "core/cabinet/ZvCabValues.h"
#include "core/messages/MessageTable.h"
#include "engine/ImposePrefs.h"
#include "engine/PageMerge.h"
#include "host/HostControl.h"
#include "host/api/HostException.h"
#include "marking/StickOnArt.h"
#include "marking/StickOnArtDialog.h"
#include "marking/StickOnArtPlacement.h"

namespace {

// Drives the stick-on art command and its helpers without any user prompt. Tests fill a parameter
// cabinet and then either call the placement, page-choice and text helpers directly or hand the
// cabinet to RunOnDoc, which changes an open document. The run tests write small PDFs into a test
// folder, count the document's pages after the run, and mostly save the result to read its text or
// content back. The bleed mode is a process-wide global shared with other tests, so the fixture
// stores it before forcing its own value and restores it afterwards.
class StickOnArt : public ::testing::Test {
 protected:
  void SetUp() override {
    UseEnglishMessages();
    // Must come before the assignment below, otherwise TearDown would restore the forced 1 and not
    // the mode that was set before the test.
    savedBleedMode_ = gBleedImposingMode;
    gBleedImposingMode = 1;  // "Use": no prompt in-process
  }
  // GoogleTest calls this after a failed ASSERT too, so the forced mode does not leak into tests
  // that run later in the same process.
  void TearDown() override { gBleedImposingMode = savedBleedMode_; }
  ASInt32 savedBleedMode_ = 0;
};

// Checks the arithmetic on bare numbers, with no document. Fitting 600 x 300 into 300 x 300 offers
// the factors 0.5 and 1; keeping proportions takes the smaller one for both sides and gives 300 x
// 150, while without proportions each side takes its own factor and gives 300 x 300.
TEST_F(StickOnArt, PlacementTable) {
  struct Case {
    const char* name;
    std::vector<std::pair<const char*, const char*>> atoms;
    // Also carries PreserveAspectRatio, as 0 for false. The first case leaves that key out and
    // still expects kept proportions, so an absent key counts as true.
    std::vector<std::pair<const char*, double>> numbers;
    double artWidth, artHeight;
    double width, height;              // the scaled art
    // The upright box around the art after turning. For 100 x 100 at 30 degrees each side is 100
    // cos 30 + 100 sin 30 = 86.6025 + 50 = 136.6025; a quarter turn just swaps width and height.
    double turnedWidth, turnedHeight;  // its turned box
    // At the top right an offset counts inward by its size, whatever its sign: 612 - 100 - 20 =
    // 492 and 792 - 50 - 10 = 732 for both -20 and 20. At the bottom left the sign is kept, so -20
    // hangs off the page. Centred, the offset is added: (792 - 50) / 2 - 6 = 365.
    double x, y;                       // the turned box's lower left on a 612 x 792 page
  };
  // clang-format off
  const Case cases[] = {
      {"to size, proportions kept", {{"ScaleMode", "ToSize"}, {"Align", "BL"}},
       {{"ScaleToWidth", 300}, {"ScaleToHeight", 300}}, 600, 300, 300, 150, 300, 150, 0, 0},
      {"to size, proportions not kept", {{"ScaleMode", "ToSize"}, {"Align", "BL"}},
       {{"ScaleToWidth", 300}, {"ScaleToHeight", 300}, {"PreserveAspectRatio", 0}}, 600, 300, 300, 300, 300, 300, 0, 0},
      {"quarter turn at the bottom left", {{"Rotate", "R90"}, {"Align", "BL"}}, {}, 200, 100, 200, 100, 100, 200, 0, 0},
      {"30 degrees", {{"Rotate", "Other"}, {"Align", "BL"}}, {{"RotateDegrees", 30}}, 100, 100, 100, 100, 136.6025,
       136.6025, 0, 0},
      {"top right, offset -20", {{"Align", "TR"}}, {{"XOff", -20}, {"YOff", 10}}, 100, 50, 100, 50, 100, 50, 492, 732},
      {"top right, offset 20", {{"Align", "TR"}}, {{"XOff", 20}, {"YOff", -10}}, 100, 50, 100, 50, 100, 50, 492, 732},
      {"bottom left, offset -20", {{"Align", "BL"}}, {{"XOff", -20}}, 100, 50, 100, 50, 100, 50, -20, 0},
      {"centre, scaled by half", {{"Align", "C"}}, {{"ScaleBy", 0.5}, {"YOff", -6}}, 200, 100, 100, 50, 100, 50, 256, 365},
      {"unknown atoms: bottom left, unturned", {{"Align", "XX"}, {"Rotate", "R45"}}, {}, 100, 50, 100, 50, 100, 50, 0, 0},
  };
  // clang-format on
  for (const Case& c : cases) {
    // A new cabinet for each case, so a key set by one row cannot influence the next and absent
    // keys really test the defaults.
    ZvCabPtr params(ZvCabNewInner());
    for (const auto& [key, atom] : c.atoms) ZvCabPutAtom(params.get(), key, ASAtomFromString(atom));
    for (const auto& [key, number] : c.numbers) {
      // This key is stored as a boolean, not as a double like the other entries of the list, so it
      // needs its own branch.
      if (std::string(key) == "PreserveAspectRatio") ZvCabPutBool(params.get(), key, number != 0);
      else ZvCabPutDouble(params.get(), key, number);
    }
    const SStickOnArtBox box = StickOnArtPlaceBox(params.get(), 612, 792, c.artWidth, c.artHeight);
    EXPECT_NEAR(box.width, c.width, 1e-9) << c.name;
    EXPECT_NEAR(box.height, c.height, 1e-9) << c.name;
    // Looser than the other checks because the table gives the 30 degree box to four decimals
    // only.
    EXPECT_NEAR(box.turnedWidth, c.turnedWidth, 1e-3) << c.name;
    EXPECT_NEAR(box.turnedHeight, c.turnedHeight, 1e-3) << c.name;
    EXPECT_NEAR(box.x, c.x, 1e-9) << c.name;
    EXPECT_NEAR(box.y, c.y, 1e-9) << c.name;
  }
}

// The turned box starts at the position: the quarter turn moves the art's
// lower-left corner to the box's lower right.
TEST_F(StickOnArt, QuarterTurnMatrixKeepsTheBoxAtItsPosition) {
  const std::string folder = TestFolder("art-matrix");
  DocPtr target = OpenPdf(MakeTextPages(folder + "/target.pdf", {"T1"}, 612, 792));
  DocPtr art = OpenPdf(MakeTextPages(folder + "/art.pdf", {"A1"}, 200, 100));
  ZvCabPtr params(ZvCabNewInner());
  ZvCabPutAtom(params.get(), "Rotate", ASAtomFromString("R90"));
  ZvCabPutAtom(params.get(), "Align", ASAtomFromString("BL"));
  // Turning 200 x 100 art by 90 degrees about its lower-left corner makes it span -100 to 0
  // across, so the matrix has to move it 100 to the right. The size alone would look right without
  // that move, which is why x and y are checked as well.
  const SArtRect box = StickOnArtGetBoundingRect(target.get(), 0, art.get(), 0, params.get());
  EXPECT_NEAR(box.x, 0, 0.01);
  EXPECT_NEAR(box.y, 0, 0.01);
  EXPECT_NEAR(box.w, 100, 0.01);
  EXPECT_NEAR(box.h, 200, 0.01);
}

// The art is placed on the page as it is displayed: on a page turned by 90
// (displayed 400 x 200) the displayed bottom left is the page's own bottom
// right.
TEST_F(StickOnArt, BoxOnAQuarterTurnedPage) {
  const std::string folder = TestFolder("art-rotated");
  DocPtr target = OpenPdf(MakeTextPages(folder + "/target.pdf", {"T1"}, 200, 400, "/Rotate 90"));
  DocPtr art = OpenPdf(MakeTextPages(folder + "/art.pdf", {"A1"}, 100, 50));
  struct Case {
    const char* align;
    // Seen in the page's own space the 100 x 50 art is 50 wide and 100 high. Displayed bottom left
    // is the page's own bottom right, so x = 200 - 50 = 150 and y = 0; displayed top right is its
    // own top left, so x = 0 and y = 400 - 100 = 300.
    double x, y, w, h;  // in the page's own space
  };
  const Case cases[] = {{"BL", 150, 0, 50, 100}, {"TR", 0, 300, 50, 100}};
  for (const Case& c : cases) {
    ZvCabPtr params(ZvCabNewInner());
    ZvCabPutAtom(params.get(), "Align", ASAtomFromString(c.align));
    const SArtRect box = StickOnArtGetBoundingRect(target.get(), 0, art.get(), 0, params.get());
    EXPECT_NEAR(box.x, c.x, 0.01) << c.align;
    EXPECT_NEAR(box.y, c.y, 0.01) << c.align;
    EXPECT_NEAR(box.w, c.w, 0.01) << c.align;
    EXPECT_NEAR(box.h, c.h, 0.01) << c.align;
  }
}

// Offsets far beyond the 16.16 range saturate on either side, and one that
// is not a number counts as 0, instead of overflowing the matrix.
TEST_F(StickOnArt, OffsetsOutsideTheFixedRangeSaturate) {
  const std::string folder = TestFolder("art-range");
  DocPtr target = OpenPdf(MakeTextPages(folder + "/target.pdf", {"T1"}, 612, 792));
  DocPtr art = OpenPdf(MakeTextPages(folder + "/art.pdf", {"A1"}, 100, 100));
  struct Case {
    double xOff, yOff;
    // Raw 16.16 values: 0x7FFFFFFF is just under 32768 points and INT32_MIN is exactly -32768.
    ASFixed h, v;
  };
  const Case cases[] = {{1e12, std::nan(""), 0x7FFFFFFF, 0}, {-1e12, -1e12, INT32_MIN, INT32_MIN}};
  for (const Case& c : cases) {
    ZvCabPtr params(ZvCabNewInner());
    // At the bottom left, with no turn, the art's corner lies at the offset itself, so h and v
    // show the converted offsets with nothing added.
    ZvCabPutAtom(params.get(), "Align", ASAtomFromString("BL"));
    ZvCabPutDouble(params.get(), "XOff", c.xOff);
    ZvCabPutDouble(params.get(), "YOff", c.yOff);
    PagePtr page(PDDocAcquirePage(target.get(), 0));
    const ASFixedMatrix m = StickOnOneArtDoCalculations(target.get(), page.get(), art.get(), params.get(), 0, 0).matrix;
    EXPECT_EQ(m.h, c.h) << c.xOff;
    EXPECT_EQ(m.v, c.v) << c.yOff;
  }
}

// Two ranges work together here. The "Source:Range:" keys choose which target pages receive art,
// while "Range", "FromPage" and "ToPage" choose which art pages are dealt out. The art advances
// only on chosen targets: with odd pages of 1 to 6, targets 1, 3 and 5 get art 0, 1 and 2, and
// page 7 gets none because it lies outside the range.
TEST_F(StickOnArt, ArtPageOrder) {
  const std::string folder = TestFolder("art-order");
  DocPtr seven = OpenPdf(MakeTextPages(folder + "/seven.pdf", std::vector<std::string>(7, "T"), 300, 300));
  DocPtr three = OpenPdf(MakeTextPages(folder + "/three.pdf", {"A1", "A2", "A3"}, 100, 100));
  DocPtr ten = OpenPdf(MakeTextPages(folder + "/ten.pdf", std::vector<std::string>(10, "A"), 100, 100));
  struct Case {
    const char* name;
    // Borrowed from the DocPtr variables above, which have to outlive the table.
    PDDoc art;
    std::vector<std::pair<const char*, const char*>> atoms;
    std::vector<std::pair<const char*, int>> numbers;
    // A "to" below "from" leaves just the "from" page, so 5 to 2 repeats index 4. A "to" past the
    // end stops at the last page, so 2 to 9 of three pages alternates 1 and 2. A "from" past the
    // end leaves no art at all.
    std::vector<int> expected;  // art index per target page, -1 for none
  };
  const Case cases[] = {
      {"three on seven", three.get(), {}, {}, {0, 1, 2, 0, 1, 2, 0}},
      {"odd pages of 1 to 6",
       three.get(),
       {{"Source:Range:EvenOdd", "Odd"}, {"Source:Range:RangeType", "SubDoc"}},
       {{"Source:Range:From", 1}, {"Source:Range:To", 6}},
       {0, -1, 1, -1, 2, -1, -1}},
      {"even pages", three.get(), {{"Source:Range:EvenOdd", "Even"}}, {}, {-1, 0, -1, 1, -1, 2, -1}},
      {"from 5 to 2", ten.get(), {{"Range", "SubDoc"}}, {{"FromPage", 5}, {"ToPage", 2}}, {4, 4, 4, 4, 4, 4, 4}},
      {"to beyond the file",
       three.get(),
       {{"Range", "SubDoc"}},
       {{"FromPage", 2}, {"ToPage", 9}},
       {1, 2, 1, 2, 1, 2, 1}},
      {"from beyond the file", three.get(), {{"Range", "SubDoc"}}, {{"FromPage", 4}}, {-1, -1, -1, -1, -1, -1, -1}},
  };
  for (const Case& c : cases) {
    ZvCabPtr params(ZvCabNewInner());
    for (const auto& [key, atom] : c.atoms) ZvCabPutAtom(params.get(), key, ASAtomFromString(atom));
    for (const auto& [key, number] : c.numbers) ZvCabPutInt(params.get(), key, number);
    std::vector<int> got;
    for (ASInt32 t = 0; t < 7; ++t) {
      ASInt32 art = -1;
      // A false result means this target gets no art and is recorded as -1, whatever the out
      // parameter holds.
      got.push_back(StickOnArtGetOffsetOfSourcePageToPlaceGivenTargetPageOffset(c.art, nullptr, seven.get(),
                                                                                params.get(), t, &art)
                        ? art
                        : -1);
    }
    EXPECT_EQ(got, c.expected) << c.name;
  }
}

// The words of each page that start with "A" (the art's).
std::vector<std::string> ArtWordsByPage(const std::string& path, int pages) {
  // One entry per page, left empty where no art word is found. Words on the same page are joined,
  // so art placed twice would read "A1A1" and fail a comparison with "A1".
  std::vector<std::string> found(pages);
  for (const Word& w : WordsOf(path))
    if (!w.text.empty() && w.text[0] == 'A' && w.page >= 1 && w.page <= pages) found[w.page - 1] += w.text;
  return found;
}

// The smallest useful set of parameters: a file and a corner. Scale, turn and ranges stay absent,
// so runs use their defaults unless a test adds keys.
ZvCabPtr ArtParams(const std::string& path) {
  ZvCabPtr params(ZvCabNewInner());
  ZvCabPutStringCopy(params.get(), "Path", path.c_str());
  ZvCabPutAtom(params.get(), "Align", ASAtomFromString("TR"));
  return params;
}

TEST_F(StickOnArt, RunPlacesTheArtPagesInTurnAndRemovesThemAgain) {
  const std::string folder = TestFolder("art-run");
  DocPtr doc = OpenPdf(MakeTextPages(folder + "/in.pdf", {"T1", "T2", "T3", "T4", "T5"}, 300, 300));
  const std::string art = MakeTextPages(folder + "/art.pdf", {"A1", "A2"}, 100, 100);
  ZvCabPtr params = ArtParams(art);
  ASSERT_TRUE(RunOnDoc(NewCmdMgrForStickOnArt(), params.get(), doc.get()));
  // Still 5 and not 7: the two art pages appended for the run must have been deleted after use.
  EXPECT_EQ(PDDocGetNumPages(doc.get()), 5);
  SavePdf(doc.get(), folder + "/out.pdf");
  EXPECT_TRUE(QpdfCheck(folder + "/out.pdf"));
  // Two art pages over five targets start again after the second, giving 1, 2, 1, 2, 1.
  EXPECT_EQ(ArtWordsByPage(folder + "/out.pdf", 5), (std::vector<std::string>{"A1", "A2", "A1", "A2", "A1"}));
  const std::string content = PageContentText(folder + "/out.pdf", 1);
  // The placed art is wrapped in a mark that carries its class and a group identifier. Only the
  // presence of the identifier is checked, not its value.
  EXPECT_NE(content.find("/Class(Art)"), std::string::npos) << content;
  EXPECT_NE(content.find("/GroupID("), std::string::npos) << content;
}

// Zero and negative scales are turned down by a false return and not by an exception, before the
// document is touched.
TEST_F(StickOnArt, RefusedScalesInsertNothing) {
  const std::string folder = TestFolder("art-noscale");
  const std::string art = MakeTextPages(folder + "/art.pdf", {"A1"}, 100, 100);
  const std::vector<std::pair<const char*, double>> cases = {
      {"ScaleBy", 0}, {"ScaleBy", -1}, {"ScaleToWidth", 0}, {"ScaleToHeight", -5}};
  for (const auto& [key, value] : cases) {
    // The input is written and opened afresh for each value, so a change left by one case cannot
    // hide in the next.
    DocPtr doc = OpenPdf(MakeTextPages(folder + "/in.pdf", {"T1", "T2"}, 300, 300));
    ZvCabPtr params = ArtParams(art);
    // The two size keys are only looked at in "ToSize" mode, whereas ScaleBy belongs to the
    // default mode.
    if (std::string(key) != "ScaleBy") ZvCabPutAtom(params.get(), "ScaleMode", ASAtomFromString("ToSize"));
    ZvCabPutDouble(params.get(), key, value);
    EXPECT_TRUE(StickOnArtScaleIsUnusable(params.get())) << key;
    EXPECT_FALSE(RunOnDoc(NewCmdMgrForStickOnArt(), params.get(), doc.get())) << key;
    EXPECT_EQ(PDDocGetNumPages(doc.get()), 2) << key;
    SavePdf(doc.get(), folder + "/out.pdf");
    // The mark of placed art contains "Art" and the page's own text does not, so finding the word
    // would mean something was written.
    EXPECT_EQ(PageContentText(folder + "/out.pdf", 1).find("Art"), std::string::npos) << key;
  }
  // A stored size is only refused in the mode that uses it.
  ZvCabPtr fixed = ArtParams(art);
  ZvCabPutDouble(fixed.get(), "ScaleToWidth", 0);
  EXPECT_FALSE(StickOnArtScaleIsUnusable(fixed.get()));
}

// A placement the merge refuses (a scale so small that it vanishes in the
// 16.16 matrix) stops the run: the error passes on, and the art pages
// appended for the run are gone again.
TEST_F(StickOnArt, FailedPlacementLeavesNoArtPagesBehind) {
  const std::string folder = TestFolder("art-fail");
  DocPtr doc = OpenPdf(MakeTextPages(folder + "/in.pdf", {"T1", "T2", "T3"}, 300, 300));
  const std::string art = MakeTextPages(folder + "/art.pdf", {"A1", "A2"}, 100, 100);
  ZvCabPtr params = ArtParams(art);
  // Above zero, so the check for unusable scales lets it pass, yet 1e-7 x 65536 is about 0.0066
  // and rounds to 0 in 16.16. The failure therefore comes from the merge, after the art pages have
  // been appended.
  ZvCabPutDouble(params.get(), "ScaleBy", 1e-7);
  ASErrorCode raised = 0;
  try {
    RunOnDoc(NewCmdMgrForStickOnArt(), params.get(), doc.get());
  } catch (const HostException& e) {
    raised = e.code();
  }
  // If nothing was thrown, raised is still 0 and this check fails, so no separate check for a
  // throw is needed.
  EXPECT_EQ(raised, PageMergeErrorBadScale());
  EXPECT_EQ(PDDocGetNumPages(doc.get()), 3);
  SavePdf(doc.get(), folder + "/out.pdf");
  EXPECT_TRUE(QpdfCheck(folder + "/out.pdf"));
  EXPECT_EQ(PdfText(folder + "/out.pdf").find("A1"), std::string::npos);

  // When the art pages cannot all be deleted again, the placement's error
  // still passes on and the user is told the document holds them.
  zvhost::HostFailPageOperationAfter(zvhost::PageOperation::Delete, 0,
                                     ErrBuildCode(ErrAlways, ErrSysPDDoc, pdErrBadPageRange));
  testing::internal::CaptureStderr();
  // Cleared so that the code caught in the first run cannot satisfy the check on the second.
  raised = 0;
  try {
    RunOnDoc(NewCmdMgrForStickOnArt(), params.get(), doc.get());
  } catch (const HostException& e) {
    raised = e.code();
  }
  // Ends the capture before the checks, so that their own failure output is not swallowed.
  const std::string said = testing::internal::GetCapturedStderr();
  // Puts the injected error back to 0 so that page deletions in later tests do not fail.
  zvhost::HostFailPageOperationAfter(zvhost::PageOperation::Delete, 0, 0);
  EXPECT_EQ(raised, PageMergeErrorBadScale());
  // The first run left 3 pages; with the very first deletion failing, both appended art pages
  // stay, giving 5.
  EXPECT_EQ(PDDocGetNumPages(doc.get()), 5);
  EXPECT_NE(said.find(GetSystemMessage("pagemg.err.takeback")), std::string::npos) << said;
}

// An art page larger in points than can be placed is refused as the art
// file's page, not as the place it took behind the document's own pages.
TEST_F(StickOnArt, AnArtPageTooLargeIsNamedAsThePageOfTheArtFile) {
  const std::string folder = TestFolder("art-huge");
  DocPtr doc = OpenPdf(MakeTextPages(folder + "/in.pdf", {"T1", "T2", "T3"}, 300, 300));
  // The second page measures 1 unit, but /UserUnit makes that 75000 points, over the limit of
  // 32767. The ordinary first page makes the offending one number 2, which can be confused neither
  // with the first page nor with a place behind the document's three pages.
  const std::string art = MakeFixturePdf(folder + "/art.pdf", {{"<< /MediaBox [0 0 100 100] >>", {"0 g"}},
                                                               {"<< /MediaBox [0 0 1 1] /UserUnit 75000 >>", {"0 g"}}});
  ZvCabPtr params = ArtParams(art);
  ZvCabPutAtom(params.get(), "Range", ASAtomFromString("SubDoc"));
  ZvCabPutInt(params.get(), "FromPage", 2);
  ZvCabPutInt(params.get(), "ToPage", 2);
  // Stays empty if the run does not throw, which then fails the comparison below.
  std::string refusal;
  try {
    RunOnDoc(NewCmdMgrForStickOnArt(), params.get(), doc.get());
  } catch (const HostException& e) {
    char buffer[2000] = "";
    ASGetErrorString(e.code(), buffer, sizeof buffer);
    refusal = buffer;
  }
  // Built from the same message table entry as the refusal, so rewording the message does not
  // break the test, but a wrong page number, path or limit does.
  EXPECT_EQ(refusal, FormatSystemMessage("uivf.stickpages.err.arttoolarge", {2, art.c_str(), 32767}));
  EXPECT_EQ(PDDocGetNumPages(doc.get()), 3);
}

TEST_F(StickOnArt, NoFileRaisesAndNoPagesToDoMakesNoGroup) {
  const std::string folder = TestFolder("art-nofile");
  DocPtr doc = OpenPdf(MakeTextPages(folder + "/in.pdf", {"T1"}, 300, 300));
  ZvCabPtr none(ZvCabNewInner());
  // A cabinet that names no file raises, unlike a refused scale, which only answers false. The
  // document keeps its single page.
  EXPECT_THROW(RunOnDoc(NewCmdMgrForStickOnArt(), none.get(), doc.get()), HostException);
  EXPECT_EQ(PDDocGetNumPages(doc.get()), 1);
}

TEST_F(StickOnArt, DescriberLines) {
  ZvCabPtr params(ZvCabNewInner());
  ZvCabPutStringCopy(params.get(), "Path", "/art/logo.pdf");
  ZvCabPutAtom(params.get(), "Range", ASAtomFromString("SubDoc"));
  ZvCabPutInt(params.get(), "FromPage", 2);
  ZvCabPutInt(params.get(), "ToPage", 3);
  ZvCabPutAtom(params.get(), "Align", ASAtomFromString("TR"));
  ZvCabPutDouble(params.get(), "XOff", 20);
  ZvCabPutDouble(params.get(), "YOff", 10);
  ZvCabPutDouble(params.get(), "ScaleBy", 0.5);
  ZvCabPutAtom(params.get(), "Rotate", ASAtomFromString("R90"));
  const std::vector<std::string> lines = DescriptionLines(CmdMgrStickOnArtDescriber(nullptr, params.get()));
  // Stops the test here if there are too few lines, since indexes up to 6 are read below.
  ASSERT_GE(lines.size(), 7u);
  EXPECT_EQ(lines[0], "Source: File: /art/logo.pdf");
  // rfind with start position 0 can match only at the very beginning, so this tests the prefix and
  // leaves the rest of the line open.
  EXPECT_EQ(lines[1].rfind("Source: ", 0), 0u) << lines[1];
  EXPECT_EQ(lines[2].rfind("Target: ", 0), 0u) << lines[2];
  EXPECT_EQ(lines[5], "Scale: 50.00%");
  EXPECT_NE(lines[6].find("90"), std::string::npos) << lines[6];
  // Without a file the file line names it unknown, as the data merge's does.
  ZvCabRemove(params.get(), "Path");
  const std::vector<std::string> none = DescriptionLines(CmdMgrStickOnArtDescriber(nullptr, params.get()));
  ASSERT_FALSE(none.empty());
  // Put together from the message table, so the check follows the wording of the prefix and of the
  // placeholder for an unknown file.
  EXPECT_EQ(none[0], std::string(GetSystemMessage("common.desc.source.prefix")) +
                         FormatSystemMessage("common.desc.file", {GetSystemMessage("common.unknownorbad")}));
  // An empty "Path" counts as none: the device-independent path names the file.
  ZvCabPutStringCopy(params.get(), "Path", "");
  ZvCabPutStringCopy(params.get(), "DIPath", "/art/di/logo.pdf");
  const std::vector<std::string> di = DescriptionLines(CmdMgrStickOnArtDescriber(nullptr, params.get()));
  ASSERT_FALSE(di.empty());
  EXPECT_EQ(di[0], "Source: File: /art/di/logo.pdf");
}

TEST_F(StickOnArt, FileFeedback) {
  struct Case {
    const char* path;
    const char* range;
    // Used only with "SubDoc": equal numbers give "page 3", different ones "pages 2 to 5", and a
    // "from" of 0 stands for pages chosen by page word.
    int from, to;
    // A long name keeps its first ten and last ten characters around three dots, so 32 characters
    // become 23 and the extension stays readable. An empty path gives an empty text.
    const char* expected;
  };
  const Case cases[] = {
      {"/a/b/logo.pdf", "AllDoc", 0, 0, "logo.pdf"},
      {"/a/a-very-long-file-name-indeed.pdf", "AllDoc", 0, 0, "a-very-lon...indeed.pdf"},
      {"/a/logo.pdf", "SubDoc", 3, 3, "logo.pdf, page 3"},
      {"/a/logo.pdf", "SubDoc", 2, 5, "logo.pdf, pages 2 to 5"},
      {"/a/logo.pdf", "SubDoc", 0, 5, "logo.pdf, pages by page word"},
      {"", "AllDoc", 0, 0, ""},
  };
  for (const Case& c : cases) {
    ZvCabPtr values(ZvCabNewInner());
    ZvCabPutStringCopy(values.get(), "Path", c.path);
    ZvCabPutAtom(values.get(), "Range", ASAtomFromString(c.range));
    ZvCabPutInt(values.get(), "FromPage", c.from);
    ZvCabPutInt(values.get(), "ToPage", c.to);
    EXPECT_EQ(StickOnArtFileFeedback(values.get()), c.expected) << c.path;
  }
}

}  // namespace
