// The trim, shift and creep engine and its commands: the edge mapping
// through /Rotate, the creep amounts of a signature and of a whole document,
// runs on fixture documents (variable shift, trimming past an edge, keeping
// the bleed boxes with the crop box, normalising, the refusals at start), the
// creep assistant's translations and the describer.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ImposeTestSupport.h"
#include "MarkingTestSupport.h"
#include "PdfTestSupport.h"
#include "ShuffleTestSupport.h"
#include "core/cabinet/ZvCabValues.h"
#include "core/messages/MessageTable.h"
#include "marking/TrimShiftCommands.h"
#include "marking/TrimShiftEngine.h"
#include "pdf/Matrices.h"

namespace {

// Tests work at two levels. Some call engine functions, translators or value checks directly with
// a table of cases. Others fill a parameter cab with Params, add the trim or creep settings they
// need, run the command over an opened fixture PDF and read the page boxes back from that same
// document. Where the written contents matter, the document is also saved to a second file, which
// must pass QpdfCheck before its page text is compared. Refusals are observed through
// AlertAnswers, which supplies the button pressed and collects the texts shown.
class TrimShift : public ::testing::Test {
 protected:
  // Expected texts are looked up in the same message table as the shown ones, so the language has
  // to be set before each test.
  void SetUp() override { UseEnglishMessages(); }
};

// NewDoc is false because the callers look for the result in the document they passed in. Trim is
// not set here: a test that wants trimming adds "Trim" and its companions itself, usually with the
// shift "None" so that only the trim moves the boxes. A fixed shift takes its amount from
// ShiftFrom alone.
ZvCabPtr Params(const char* shift, double from, double to, const char* direction = "Left") {
  ZvCabPtr params(ZvCabNewInner());
  ZvCabPutBool(params.get(), "NewDoc", false);
  ZvCabPutAtom(params.get(), "Shift", ASAtomFromString(shift));
  ZvCabPutAtom(params.get(), "ShiftDir", ASAtomFromString(direction));
  ZvCabPutDouble(params.get(), "ShiftFrom", from);
  ZvCabPutDouble(params.get(), "ShiftTo", to);
  return params;
}

TEST_F(TrimShift, EdgeAfterRotation) {
  // Each row names the unrotated page edge that is displayed at the top, bottom, left and right. A
  // quarter turn maps top to left, left to bottom, bottom to right and right to top; applying it
  // twice gives the row for 180 and three times the row for 270. An angle that is no quarter turn,
  // such as 45, maps as 0 does.
  struct Case {
    int rotate;
    ASInt32 top, bottom, left, right;
  } const cases[] = {
      {0, kEdgeTop, kEdgeBottom, kEdgeLeft, kEdgeRight},   {90, kEdgeLeft, kEdgeRight, kEdgeBottom, kEdgeTop},
      {180, kEdgeBottom, kEdgeTop, kEdgeRight, kEdgeLeft}, {270, kEdgeRight, kEdgeLeft, kEdgeTop, kEdgeBottom},
      {45, kEdgeTop, kEdgeBottom, kEdgeLeft, kEdgeRight},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rotate);
    EXPECT_EQ(EdgeAfterRotation(kEdgeTop, c.rotate), c.top);
    EXPECT_EQ(EdgeAfterRotation(kEdgeBottom, c.rotate), c.bottom);
    EXPECT_EQ(EdgeAfterRotation(kEdgeLeft, c.rotate), c.left);
    EXPECT_EQ(EdgeAfterRotation(kEdgeRight, c.rotate), c.right);
    // "All edges" has no direction, so no rotation may change it.
    EXPECT_EQ(EdgeAfterRotation(kEdgeAll, c.rotate), kEdgeAll);
  }
}

// Draws the next amounts from the running counter in info, which is why info is taken by
// reference: a second call on the same info goes on where the first stopped. The 16.16 values are
// turned into points and rounded to three decimals, so that two thirds of a point, which has no
// exact fixed value, can be compared with 0.667 by plain equality.
std::vector<double> CreepAmounts(STrimShiftInfo& info, int pages) {
  std::vector<double> amounts;
  for (int i = 0; i < pages; ++i)
    amounts.push_back(std::round(TrimShiftNextCreepAmount(&info) / 65536.0 * 1000) / 1000);
  return amounts;
}

TEST_F(TrimShift, CreepAmountsPerSignatureAndDocumentWide) {
  STrimShiftInfo info;
  // The start amount is left at its default, and the amounts expected below begin at 0.
  info.creepEvery = 8;
  info.shiftTo = FloatToFixed(-2);
  ASSERT_TRUE(TrimShiftPrepareCreep(&info, 20));
  // Eight pages give four positions from the outside to the middle, so the step is 2 / (8 / 2 - 1)
  // = 0.667. The size grows to 2 at the fourth page, is repeated on the fifth and falls back to 0
  // on the last. The sign alternates from page to page, because the front and back of a leaf have
  // to move in opposite directions.
  const std::vector<double> one = {0, -0.667, 1.333, -2, 2, -1.333, 0.667, 0};
  std::vector<double> two = one;
  two.insert(two.end(), one.begin(), one.end());
  EXPECT_EQ(CreepAmounts(info, 16), two);  // the counter starts again with the next signature

  // -4 on 10 pages: one signature of 12 pages, the amounts per sheet times 2.
  STrimShiftInfo whole;
  whole.creepEvery = -4;
  whole.shiftTo = FloatToFixed(-1);
  ASSERT_TRUE(TrimShiftPrepareCreep(&whole, 10));
  // Preparing rewrites the structure: the negative value is replaced by the real signature length,
  // 10 pages rounded up to the next multiple of 4. Twelve pages are three sheets with two steps
  // between the outermost and the innermost, hence -1 per sheet becomes -2 in total.
  EXPECT_EQ(whole.creepEvery, 12);
  EXPECT_EQ(whole.shiftTo, FloatToFixed(-2));
  const std::vector<double> amounts = CreepAmounts(whole, 12);
  // Pages 6 and 7 are the middle of the 12 and carry the full amount with opposite signs; the last
  // page is outermost again and stays put.
  EXPECT_EQ(amounts[5], -2);
  EXPECT_EQ(amounts[6], 2);
  EXPECT_EQ(amounts[11], 0);

  // The largest stored signature: its counter's halfway mark is computed
  // without overflow (the sanitizer stops the test on one), and the first
  // pages creep from the outside in.
  STrimShiftInfo largest;
  largest.creepEvery = 2147483647;
  largest.shiftTo = FloatToFixed(-2);
  ASSERT_TRUE(TrimShiftPrepareCreep(&largest, 10));
  const std::vector<double> start = CreepAmounts(largest, 2);
  EXPECT_EQ(start[0], 0);
  // One step is about 2 / 2^30 points here, far below what a 16.16 number can hold. As
  // CreepAmounts rounds to thousandths, the two bounds together admit only a rounded zero.
  EXPECT_LE(start[1], 0);
  EXPECT_GT(start[1], -0.001);

  // Zero and both signs are covered: a signature needs at least one sheet of 4 pages, whether
  // given as a length or as the negative whole-document form. A fresh structure is used each time
  // since preparing may rewrite it.
  for (int every = -3; every <= 2; ++every) {
    STrimShiftInfo few;
    few.creepEvery = every;
    EXPECT_FALSE(TrimShiftPrepareCreep(&few, 10)) << every;
  }
}

TEST_F(TrimShift, VariableShiftMovesTheCropBoxesLinearly) {
  DocPtr doc = OpenPdf(MakeNumberedPdf(TestFolder("variable") + "/in.pdf", 5, 300, 400));
  // Five pages have four steps between them, so each page moves 8 / 4 = 2 points further than the
  // one before: 0, 2, 4, 6, 8.
  ZvCabPtr params = Params("Variable", 0, 8, "Left");
  ASSERT_TRUE(RunOnDoc(NewCmdMgrForTrimAndShift(), params.get(), doc.get()));
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    // Moving the content left moves the visible area right.
    EXPECT_NEAR(BoxOf(doc.get(), i, "CropBox")[0], 2.0 * i, 0.01);
    // The right edge moves by the same amount, so the width stays 300. On the last page it lies at
    // 308, past the original page width, and must not be cut back to it.
    EXPECT_NEAR(BoxOf(doc.get(), i, "CropBox")[2], 300 + 2.0 * i, 0.01);
  }
}

TEST_F(TrimShift, TrimmingPastTheOppositeEdgeLeavesAnEmptyCropBox) {
  const std::string path =
      MakeFixturePdf(TestFolder("trim") + "/in.pdf",
                     {{"<< /MediaBox [0 0 200 300] >>", {}}, {"<< /MediaBox [0 0 200 300] /Rotate 90 >>", {}}});
  DocPtr doc = OpenPdf(path);
  ZvCabPtr params = Params("None", 0, 0);
  ZvCabPutAtom(params.get(), "Trim", ASAtomFromString("Smaller"));
  ZvCabPutAtom(params.get(), "TrimEdge", ASAtomFromString("Top"));
  ZvCabPutDouble(params.get(), "TrimBy", 250);
  ASSERT_TRUE(RunOnDoc(NewCmdMgrForTrimAndShift(), params.get(), doc.get()));
  // The first page is 300 high, so cutting 250 from the top leaves 50.
  EXPECT_EQ(BoxOf(doc.get(), 0, "CropBox"), (std::array<double, 4>{0, 0, 200, 50}));
  // Turned a quarter, the displayed top is the page's left side: 250 > 200.
  EXPECT_EQ(BoxOf(doc.get(), 1, "CropBox"), (std::array<double, 4>{200, 0, 200, 300}));
  // A crop box of no width must still be written as a file that qpdf accepts.
  const std::string out = TestFolder("trim-out") + "/out.pdf";
  SavePdf(doc.get(), out);
  EXPECT_TRUE(QpdfCheck(out));
}

TEST_F(TrimShift, KeepBleedMarginMovesTheOtherBoxesWithTheCropBox) {
  const std::string path = MakeFixturePdf(
      TestFolder("keepbleed") + "/in.pdf",
      {{"<< /MediaBox [0 0 200 300] /TrimBox [10 10 190 290] /BleedBox [5 5 195 295] /ArtBox [20 20 180 280] >>", {}}});
  DocPtr doc = OpenPdf(path);
  // No TrimEdge is given; the expected boxes show that the top is then the edge that is cut.
  ZvCabPtr params = Params("None", 0, 0);
  ZvCabPutAtom(params.get(), "Trim", ASAtomFromString("Smaller"));
  ZvCabPutDouble(params.get(), "TrimBy", 10);
  ZvCabPutBool(params.get(), "KeepBleedMargin", true);
  ASSERT_TRUE(RunOnDoc(NewCmdMgrForTrimAndShift(), params.get(), doc.get()));
  EXPECT_EQ(BoxOf(doc.get(), 0, "CropBox"), (std::array<double, 4>{0, 0, 200, 290}));
  // Only the top of each inner box drops, by the same 10 points as the crop box: 290 to 280, 295
  // to 285 and 280 to 270. The other three sides keep their places, so every margin to the crop
  // box is unchanged.
  EXPECT_EQ(BoxOf(doc.get(), 0, "TrimBox"), (std::array<double, 4>{10, 10, 190, 280}));
  EXPECT_EQ(BoxOf(doc.get(), 0, "BleedBox"), (std::array<double, 4>{5, 5, 195, 285}));
  EXPECT_EQ(BoxOf(doc.get(), 0, "ArtBox"), (std::array<double, 4>{20, 20, 180, 270}));
}

TEST_F(TrimShift, NormaliseMovesThePageToTheOrigin) {
  const std::string path =
      MakeFixturePdf(TestFolder("normalise") + "/in.pdf",
                     {{"<< /MediaBox [0 0 200 300] /TrimBox [60 10 190 290] >>", {"0 0 1 rg 60 10 130 280 re f"}}});
  DocPtr doc = OpenPdf(path);
  ZvCabPtr params = Params("None", 0, 0);
  ZvCabPutAtom(params.get(), "Trim", ASAtomFromString("Smaller"));
  ZvCabPutAtom(params.get(), "TrimEdge", ASAtomFromString("Left"));
  ZvCabPutDouble(params.get(), "TrimBy", 50);
  ZvCabPutBool(params.get(), "KeepBleedMargin", true);
  ZvCabPutAtom(params.get(), "Normalise", ASAtomFromString("Full"));
  ASSERT_TRUE(RunOnDoc(NewCmdMgrForTrimAndShift(), params.get(), doc.get()));
  // Cutting 50 from the left gives a crop box of 50 to 200; moving its corner to the origin makes
  // it 0 to 150, and the media box takes the same size.
  EXPECT_EQ(BoxOf(doc.get(), 0, "MediaBox"), (std::array<double, 4>{0, 0, 150, 300}));
  EXPECT_EQ(BoxOf(doc.get(), 0, "CropBox"), (std::array<double, 4>{0, 0, 150, 300}));
  // The trim box kept its distance from the crop box, then moved along.
  EXPECT_EQ(BoxOf(doc.get(), 0, "TrimBox"), (std::array<double, 4>{60, 10, 140, 290}));
  const std::string out = TestFolder("normalise-out") + "/out.pdf";
  SavePdf(doc.get(), out);
  ASSERT_TRUE(QpdfCheck(out));
  // The clip rectangle follows the cm operator, so its numbers are in the page's old coordinates
  // and describe the crop box before the trim.
  EXPECT_NE(PageContentText(out, 1).find("1 0 0 1 -50.00 0.00 cm 0.00 0.00 200.00 300.00 re W n"), std::string::npos);
}

// A bleed kept outside the crop box stays inside the new media box, and the
// clip shows it, when the page moves to the origin.
TEST_F(TrimShift, NormaliseKeepsAKeptBleedInsideTheMediaBox) {
  const std::string path = MakeFixturePdf(
      TestFolder("normalise-bleed") + "/in.pdf",
      {{"<< /MediaBox [0 0 220 320] /CropBox [10 10 210 310] /TrimBox [10 10 210 310] /BleedBox [0 0 220 320] >>",
        {"0 0 1 rg 0 0 220 320 re f"}}});
  DocPtr doc = OpenPdf(path);
  ZvCabPtr params = Params("None", 0, 0);
  ZvCabPutAtom(params.get(), "Trim", ASAtomFromString("Smaller"));
  ZvCabPutAtom(params.get(), "TrimEdge", ASAtomFromString("Left"));
  ZvCabPutDouble(params.get(), "TrimBy", 10);
  ZvCabPutBool(params.get(), "KeepBleedMargin", true);
  ZvCabPutAtom(params.get(), "Normalise", ASAtomFromString("Full"));
  ASSERT_TRUE(RunOnDoc(NewCmdMgrForTrimAndShift(), params.get(), doc.get()));
  // The trim moves the crop box's left side to 20 and the bleed box's to 10. The area to keep is
  // the union of both, 10 0 220 320, and its corner rather than the crop box's goes to the origin.
  // That leaves a media box of 210 by 320 with the crop box starting at 10 10.
  EXPECT_EQ(BoxOf(doc.get(), 0, "MediaBox"), (std::array<double, 4>{0, 0, 210, 320}));
  EXPECT_EQ(BoxOf(doc.get(), 0, "CropBox"), (std::array<double, 4>{10, 10, 200, 310}));
  EXPECT_EQ(BoxOf(doc.get(), 0, "TrimBox"), (std::array<double, 4>{10, 10, 200, 310}));
  EXPECT_EQ(BoxOf(doc.get(), 0, "BleedBox"), (std::array<double, 4>{0, 0, 210, 320}));
  const std::string out = TestFolder("normalise-bleed-out") + "/out.pdf";
  SavePdf(doc.get(), out);
  ASSERT_TRUE(QpdfCheck(out));
  // Moved by the kept area's corner, clipped to the old crop box and the bleed.
  EXPECT_NE(PageContentText(out, 1).find("1 0 0 1 -10.00 0.00 cm 10.00 0.00 210.00 320.00 re W n"), std::string::npos)
      << PageContentText(out, 1);
}

// Amounts are points: on a page with /UserUnit 2 a trim of 20 and a shift of
// 10 move the crop box by 10 and 5 of the page's units.
TEST_F(TrimShift, AmountsAreInPointsOnAPageWithAUserUnit) {
  const std::string path = MakeFixturePdf(
      TestFolder("units") + "/in.pdf", {{"<< /MediaBox [0 0 200 300] /UserUnit 2 >>", {"0 0 1 rg 0 0 200 300 re f"}}});
  DocPtr doc = OpenPdf(path);
  // The fixed shift of 10 is the "from" value; the "to" value of 0 plays no part.
  ZvCabPtr params = Params("Fixed", 10, 0, "Left");
  ZvCabPutAtom(params.get(), "Trim", ASAtomFromString("Smaller"));
  ZvCabPutAtom(params.get(), "TrimEdge", ASAtomFromString("Top"));
  ZvCabPutDouble(params.get(), "TrimBy", 20);
  ASSERT_TRUE(RunOnDoc(NewCmdMgrForTrimAndShift(), params.get(), doc.get()));
  const auto crop = BoxOf(doc.get(), 0, "CropBox");
  EXPECT_NEAR(crop[3] - crop[1], 290, 0.01);  // 20 points off the top
  EXPECT_NEAR(crop[2] - crop[0], 200, 0.01);
  // Only the distance is checked here; the direction of a left shift is covered by the variable
  // shift test.
  EXPECT_NEAR(std::abs(crop[0]), 5, 0.01);  // shifted by 10 points
}

TEST_F(TrimShift, StartRefusesAUniformTrimWithoutASizeAndTooSmallSignatures) {
  DocPtr doc = OpenPdf(MakeNumberedPdf(TestFolder("refusals") + "/in.pdf", 2, 200, 200));
  {
    // Each refusal has its own block, so the first collector is gone before the next one starts
    // and Texts()[0] belongs to the run just made.
    AlertAnswers answers(1);
    ZvCabPtr params = Params("None", 0, 0);
    ZvCabPutAtom(params.get(), "Trim", ASAtomFromString("Uniform"));
    EXPECT_FALSE(RunOnDoc(NewCmdMgrForTrimAndShift(), params.get(), doc.get()));
    ASSERT_FALSE(answers.Texts().empty());
    EXPECT_EQ(answers.Texts()[0], Msg("common.err.nopagesize"));
  }
  {
    AlertAnswers answers(1);
    ZvCabPtr params = Params("Creep", 0, -2);
    ZvCabPutInt(params.get(), "CreepEvery", 2);
    EXPECT_FALSE(RunOnDoc(NewCmdMgrForTrimAndShift(), params.get(), doc.get()));
    ASSERT_FALSE(answers.Texts().empty());
    // Refused by the command's check before the run starts, naming the setting.
    EXPECT_NE(answers.Texts()[0].find(std::string("\"CreepEvery\" holds 2. ") + Msg("uiimp.5.creeptoofewpages")),
              std::string::npos)
        << answers.Texts()[0];
  }
  // Neither refused run may have touched the pages.
  EXPECT_EQ(BoxOf(doc.get(), 0, "CropBox"), (std::array<double, 4>{0, 0, 200, 200}));
}

TEST_F(TrimShift, CreepAssistantTranslations) {
  struct ToParams {
    bool wholeDoc, usePT, mim;
    double pt, ws;
    int sigSize;
    int every;
    double from, to;
  } const toParams[] = {
      {false, true, true, 0.1, 0, 16, 16, 0, -0.4},
      {true, true, true, 0.1, 0, 16, -4, 0, -0.1},
      {false, false, false, 0, 3, 8, 8, 3, 0},
  };
  for (const ToParams& c : toParams) {
    SCOPED_TRACE(c.every);
    ZvCabPtr assistant(ZvCabNewInner()), params(ZvCabNewInner());
    ZvCabPutBool(assistant.get(), "UseWholeDoc", c.wholeDoc);
    ZvCabPutBool(assistant.get(), "UsePT", c.usePT);
    ZvCabPutBool(assistant.get(), "MIM", c.mim);
    ZvCabPutDouble(assistant.get(), "PT", c.pt);
    ZvCabPutDouble(assistant.get(), "WS", c.ws);
    ZvCabPutInt(assistant.get(), "SigSize", c.sigSize);
    TranslateCreepAssistantParamsToTrimShiftParams(assistant.get(), params.get());
    // Comes after the translation, because the requirement expected below depends on the
    // CreepEvery it has written.
    TrimShiftSetIncompatibleFeatures(params.get());
    EXPECT_EQ(ZvCabGetInt(params.get(), "CreepEvery", 0), c.every);
    // The fallback of 99 matches no expected amount, so a key that was not written fails the test
    // instead of passing as 0.
    EXPECT_NEAR(ZvCabGetDouble(params.get(), "ShiftFrom", 99), c.from, 1e-9);
    EXPECT_NEAR(ZvCabGetDouble(params.get(), "ShiftTo", 99), c.to, 1e-9);
    EXPECT_EQ(ZvCabGetAtom(params.get(), "Shift", ASAtomNull), ASAtomFromString("Creep"));
    const char* needs = ZvCabGetStringR(params.get(), "Requires");
    // Only the negative, whole-document form carries a requirement. A missing string is compared
    // as empty, since a std::string can't be built from null.
    EXPECT_EQ(needs ? std::string(needs) : "", c.every < 0 ? "VF2.9[VF 2.9/VBF 1.1]" : "");
  }
  // And back: signatures of 8 with 0 and -2.
  ZvCabPtr params = Params("Creep", 0, -2);
  ZvCabPutInt(params.get(), "CreepEvery", 8);
  ZvCabPtr assistant(ZvCabNewInner());
  TranslateTrimShiftParamsToCreepAssistantParams(params.get(), assistant.get());
  // The fallbacks of the boolean reads are the opposite of what is expected, so an absent key is
  // caught here too.
  EXPECT_FALSE(ZvCabGetBool(assistant.get(), "UseWholeDoc", true));
  EXPECT_FALSE(ZvCabGetBool(assistant.get(), "UsePT", true));
  EXPECT_EQ(ZvCabGetInt(assistant.get(), "SigSize", 0), 8);
  EXPECT_DOUBLE_EQ(ZvCabGetDouble(assistant.get(), "WS", 0), 2);
  // Eight pages are 2 sheets, so a total of 2 gives 1 per sheet, the reverse of the multiplication
  // above.
  EXPECT_DOUBLE_EQ(ZvCabGetDouble(assistant.get(), "PT", 0), 1);
  EXPECT_TRUE(ZvCabGetBool(assistant.get(), "MIM", false));
  EXPECT_FALSE(ZvCabGetBool(assistant.get(), "NewDoc", true));
}

TEST_F(TrimShift, DescriberOfTheDefaultCreep) {
  ZvCabPtr manager(NewCmdMgrForCreep());
  SZvCab* defaults = ZvCabGetCab(manager.get(), "DefaultParams");
  const std::vector<std::string> lines = DescriptionLines(CmdMgrTrimAndShiftDescriber(nullptr, defaults));
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], Msg("common.desc.newdoc"));
  EXPECT_EQ(lines[1], FormatSystemMessage("uiimp.5.9c", {32, 0.0}));
  EXPECT_EQ(lines[2], Msg("uiimp.5.10"));
  EXPECT_EQ(lines[3], FormatSystemMessage("uiimp.5.12", {Msg("common.noword").c_str()}));
  // A trim makes it more than a plain creep: the range and trim lines come first.
  ZvCabPutAtom(defaults, "Trim", ASAtomFromString("Smaller"));
  ZvCabPutDouble(defaults, "TrimBy", 3);
  const std::vector<std::string> trimmed = DescriptionLines(CmdMgrTrimAndShiftDescriber(nullptr, defaults));
  ASSERT_EQ(trimmed.size(), 6u);
  EXPECT_EQ(trimmed[2], FormatSystemMessage("uiimp.5.3", {Msg("common.edge.topword").c_str(), 3.0}));
}

TEST_F(TrimShift, WizardPageChecks) {
  struct Page1 {
    bool newDoc, interactive;
    const char* rangeType;
    int pagesToDo, frontPages, button;
    bool ok;
    const char* message;
  } const page1[] = {
      {false, true, "AllDoc", 0, 5, 1, false, "uiimp.5.willtrimnopages"},
      {false, false, "AllDoc", 0, -1, 1, true, nullptr},  // no front document, not interactive
      {true, true, "CurrentPage", 1, 5, 1, false, "uiimp.5.1"},
      {true, true, "SubDoc", 2, 5, 1, true, "uiimp.5.confirm.copyprocesssubset"},
      {true, true, "SubDoc", 2, 5, 2, false, "uiimp.5.confirm.copyprocesssubset"},
      {true, true, "AllDoc", 5, 5, 1, true, nullptr},
  };
  for (const Page1& c : page1) {
    SCOPED_TRACE(std::string(c.rangeType) + " " + std::to_string(c.pagesToDo));
    AlertAnswers answers(c.button);
    ZvCabPtr values(ZvCabNewInner());
    ZvCabPutBool(values.get(), "NewDoc", c.newDoc);
    ZvCabPutAtom(values.get(), "Source:Range:RangeType", ASAtomFromString(c.rangeType));
    EXPECT_EQ(TrimShiftPage1ValuesOk(values.get(), c.interactive, c.pagesToDo, c.frontPages), c.ok);
    // Comparing the whole list also proves that the rows without a message showed no alert.
    EXPECT_EQ(answers.Texts(), c.message ? std::vector<std::string>{Msg(c.message)} : std::vector<std::string>{});
  }
  struct Page3 {
    const char* shift;
    double from, to;
    int every;
    const char* storedTrim;
    int button;
    bool ok;
    const char* message;
  } const page3[] = {
      {"None", 0, 0, 32, "None", 1, false, "uiimp.5.noshiftortrim"},
      {"None", 0, 0, 32, "Smaller", 1, true, nullptr},
      {"Fixed", 0, 5, 32, "None", 1, false, "uiimp.5.shiftfixedzero"},
      {"Variable", 0, 0, 32, "None", 1, false, "uiimp.5.shiftbothzero"},
      {"Variable", 0, 8, 32, "None", 1, true, nullptr},
      {"Creep", 0, -2, 2, "None", 1, false, "uiimp.5.creeptoofewpages"},
      {"Creep", 0, -2, -3, "None", 1, false, "uiimp.5.creeptoofewpages"},
      {"Creep", 0, -2, -4, "None", 1, true, nullptr},
      {"Creep", 0, 2, 8, "None", 2, false, "uiimp.5.confirm.creepbackwards"},
      {"Creep", 0, 0, 8, "None", 1, false, "uiimp.5.shiftbothzero"},
  };
  for (const Page3& c : page3) {
    SCOPED_TRACE(std::string(c.shift) + " " + std::to_string(c.every));
    AlertAnswers answers(c.button);
    ZvCabPtr values = Params(c.shift, c.from, c.to);
    ZvCabPutInt(values.get(), "CreepEvery", c.every);
    EXPECT_EQ(TrimShiftPage3ValuesOk(values.get(), ASAtomFromString(c.storedTrim)), c.ok);
    // Texts with numbers are compared up to their first number.
    const std::vector<std::string> texts = answers.Texts();
    ASSERT_EQ(texts.size(), c.message ? 1u : 0u);
    if (c.message) {
      const std::string expected = Msg(c.message);
      // A message without a placeholder makes find return npos, and substr then keeps the whole
      // text.
      const std::string head = expected.substr(0, expected.find('%'));
      EXPECT_EQ(texts[0].substr(0, head.size()), head);
    }
  }
  // One collector spans the three calls below, so the final list checks the order of the two
  // refusals and that the accepted call added no text.
  AlertAnswers answers(1);
  // TrimBy is never set, and a missing amount counts as zero.
  ZvCabPtr zero = Params("None", 0, 0);
  ZvCabPutAtom(zero.get(), "Trim", ASAtomFromString("Bigger"));
  EXPECT_FALSE(TrimShiftPage2ValuesOk(zero.get()));
  ZvCabPutAtom(zero.get(), "Trim", ASAtomFromString("Uniform"));
  EXPECT_FALSE(TrimShiftPage2ValuesOk(zero.get()));
  PutBlankSize(zero.get(), "FixedSize", 100, 100);
  EXPECT_TRUE(TrimShiftPage2ValuesOk(zero.get()));
  EXPECT_EQ(answers.Texts(), (std::vector<std::string>{Msg("uiimp.5.trimzero"), Msg("pagesizes.err.mustselect")}));
}

TEST_F(TrimShift, HorizontalScaleCreepSqueezesTheContentsInsteadOfMovingTheCropBox) {
  const std::string path = MakeNumberedPdf(TestFolder("hscale") + "/in.pdf", 4, 300, 400);
  DocPtr doc = OpenPdf(path);
  ZvCabPtr params = Params("Creep", 0, -4);
  // With 4 pages the step is 4 / (4 / 2 - 1) = 4, so the amounts run 0, -4, 4, 0.
  ZvCabPutInt(params.get(), "CreepEvery", 4);
  ZvCabPutAtom(params.get(), "Creep", ASAtomFromString("HScale"));
  ASSERT_TRUE(RunOnDoc(NewCmdMgrForTrimAndShift(), params.get(), doc.get()));
  const std::string out = TestFolder("hscale-out") + "/out.pdf";
  SavePdf(doc.get(), out);
  ASSERT_TRUE(QpdfCheck(out));
  for (int i = 0; i < 4; ++i) EXPECT_EQ(BoxOf(doc.get(), i, "CropBox"), (std::array<double, 4>{0, 0, 300, 400})) << i;
  // The first page of the signature stays; the second is squeezed.
  EXPECT_EQ(PageContentText(out, 1), PageContentText(path, 1));
  EXPECT_NE(PageContentText(out, 2), PageContentText(path, 2));
}

}  // namespace
