// The fix-page-sizes engine and command: the resize decision table, the rule
// for the advanced form, the OK size checks, runs on fixture documents
// (verification with its tolerance, every page to Letter, close-to-size,
// turning, scaling by a factor with the bleed kept) and the describer, which
// never changes the parameters it describes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ImposeTestSupport.h"
#include "MarkingTestSupport.h"
#include "PdfTestSupport.h"
#include "ShuffleTestSupport.h"
#include "core/cabinet/ZvCabValues.h"
#include "core/messages/MessageTable.h"
#include "host/api/HostException.h"
#include "marking/FixPageSizesCommand.h"
#include "marking/FixPageSizesEngine.h"

namespace {

class FixPageSizes : public ::testing::Test {
 protected:
  // Several tests look for English words in messages, such as "(page 3)", so the language has to
  // be set before each.
  void SetUp() override { UseEnglishMessages(); }
};

// The common ground of most tests: change the open document in place to a fixed 612 by 792,
// without turning. Tests overwrite single keys afterwards, such as Rotate or FixedSize, so the
// order of calls matters.
ZvCabPtr LetterParams(const char* action, const char* scale) {
  ZvCabPtr params(ZvCabNewInner());
  ZvCabPutBool(params.get(), "NewDoc", false);
  PutBlankSize(params.get(), "FixedSize", 612, 792);
  ZvCabPutAtom(params.get(), "Action", ASAtomFromString(action));
  ZvCabPutAtom(params.get(), "Scale", ASAtomFromString(scale));
  ZvCabPutAtom(params.get(), "Rotate", ASAtomFromString("None"));
  return params;
}

// Makes one page for each dictionary, with a small filled square as content. The name picks the
// folder, so documents open at the same time in one test need different names to keep their files
// apart.
std::string PagesPdf(const std::string& name, const std::vector<std::string>& dicts) {
  std::vector<FixturePage> pages;
  for (const std::string& d : dicts) pages.push_back({d, {"0 0 1 rg 10 10 50 50 re f"}});
  return MakeFixturePdf(TestFolder(name) + "/in.pdf", pages);
}

TEST_F(FixPageSizes, ResizeDecisionTable) {
  // "Enlarge" never shrinks a side and "Reduce" never grows one: the
  // differences that would are dropped, whatever the other side does.
  constexpr ASInt64 u = 1, two = 2;
  // A positive difference means the page must grow. A difference of 1 counts as no change and 2 as
  // a resize, and the kept values are what the function leaves behind: Enlarge with (2, -2)
  // resizes by (2, 0), while (0, 1) is left as given although nothing is resized.
  struct Case {
    ASInt32 action;
    ASInt64 dw, dh;
    EFixResize expected;
    ASInt64 keptW, keptH;
  } const cases[] = {
      {kFixActionAllSame, u, -u, kFixNoChange, u, -u},     {kFixActionAllSame, -two, -two, kFixResize, -two, -two},
      {kFixActionAllSame, two, two, kFixResize, two, two}, {kFixActionAllSame, two, -two, kFixResize, two, -two},
      {kFixActionAllSame, two, 0, kFixResize, two, 0},     {kFixActionIfClose, 0, two, kFixResize, 0, two},
      {kFixActionEnlarge, 0, u, kFixNoChange, 0, u},       {kFixActionEnlarge, -two, -two, kFixNoChange, 0, 0},
      {kFixActionEnlarge, two, two, kFixResize, two, two}, {kFixActionEnlarge, two, -two, kFixResize, two, 0},
      {kFixActionEnlarge, -two, two, kFixResize, 0, two},  {kFixActionEnlarge, two, 0, kFixResize, two, 0},
      {kFixActionReduce, -u, 0, kFixNoChange, -u, 0},      {kFixActionReduce, -two, -two, kFixResize, -two, -two},
      {kFixActionReduce, two, two, kFixNoChange, 0, 0},    {kFixActionReduce, -two, two, kFixResize, -two, 0},
      {kFixActionReduce, 0, -two, kFixResize, 0, -two},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.action) + ": " + std::to_string(c.dw) + ", " + std::to_string(c.dh));
    // The function rewrites the differences through its pointers, so it gets copies and the table
    // keeps its input.
    ASInt64 dw = c.dw, dh = c.dh;
    EXPECT_EQ(FixPageSizeResizeDecision(c.action, &dw, &dh), c.expected);
    EXPECT_EQ(dw, c.keptW);
    EXPECT_EQ(dh, c.keptH);
  }
}

TEST_F(FixPageSizes, AdvancedFormRule) {
  // The first row is the plain case that needs no advanced form, and the rows after it vary its
  // choices. Bleed calls for the form with Separate scaling but not with Uniform; Normalise does
  // so with None but not with Separate. A scale factor doesn't need it.
  struct Case {
    const char *whatSize, *action, *scale;
    bool advancedUI, bleed, normalise, expected;
  } const cases[] = {
      {"Custom", "AllSame", "Separate", false, false, false, false},
      {"SameAsPage", "AllSame", "Separate", false, false, false, true},
      {"Custom", "Verify", "Separate", false, false, false, true},
      {"Custom", "AllSame", "Separate", true, false, false, true},
      {"Custom", "AllSame", "Separate", false, true, false, true},
      {"Custom", "AllSame", "Separate", false, false, true, false},
      {"Custom", "AllSame", "None", false, false, true, true},
      {"Custom", "AllSame", "Uniform", false, true, false, false},
      {"ScaleFactor", "AllSame", "Separate", false, false, false, false},
  };
  for (const Case& c : cases) {
    ZvCabPtr params(ZvCabNewInner());
    ZvCabPutAtom(params.get(), "WhatSize", ASAtomFromString(c.whatSize));
    ZvCabPutAtom(params.get(), "Action", ASAtomFromString(c.action));
    ZvCabPutAtom(params.get(), "Scale", ASAtomFromString(c.scale));
    ZvCabPutBool(params.get(), "AdvancedUI", c.advancedUI);
    ZvCabPutBool(params.get(), "Bleed", c.bleed);
    ZvCabPutBool(params.get(), "Normalise", c.normalise);
    EXPECT_EQ(FixPageSizesNeedsAdvancedDialog(params.get()), c.expected)
        << c.whatSize << " " << c.action << " " << c.scale;
  }
}

TEST_F(FixPageSizes, SizeChecksAndConfirmedParams) {
  // A null error means the values pass. A fixed size ignores the factor, so 0 does no harm there;
  // with ScaleFactor, 0 and -1 count as no scale, and 1 has a message of its own.
  struct Case {
    const char* whatSize;
    double factor;
    bool withSize;
    const char* error;
  } const cases[] = {
      {"Custom", 0, false, "common.err.nopagesize"},          {"Custom", 0, true, nullptr},
      {"ScaleFactor", 0, false, "common.err.noscale"},        {"ScaleFactor", -1, false, "common.err.noscale"},
      {"ScaleFactor", 1, false, "common.err.hundredpercent"}, {"ScaleFactor", 0.5, false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.whatSize) + " " + std::to_string(c.factor));
    // Made anew for each case, so the texts collected are those of this case alone.
    AlertAnswers answers(1);
    ZvCabPtr values(ZvCabNewInner());
    ZvCabPutAtom(values.get(), "WhatSize", ASAtomFromString(c.whatSize));
    ZvCabPutDouble(values.get(), "ScaleFactor", c.factor);
    if (c.withSize) PutBlankSize(values.get(), "FixedSize", 612, 792);
    EXPECT_EQ(FixPageSizesSizeValuesOk(values.get()), c.error == nullptr);
    // Compares the whole list, so a second message, or one shown for values that pass, fails too.
    EXPECT_EQ(answers.Texts(), c.error ? std::vector<std::string>{Msg(c.error)} : std::vector<std::string>{});
  }
  // All four keys checked below are set before the call: three by LetterParams and Normalise here.
  // Their absence afterwards therefore shows that confirming a scale factor removes what belongs
  // to a fixed size.
  ZvCabPtr params = LetterParams("Enlarge", "Uniform");
  ZvCabPutAtom(params.get(), "WhatSize", ASAtomFromString("ScaleFactor"));
  ZvCabPutBool(params.get(), "Normalise", true);
  FixPageSizesConfirmedParams(params.get());
  for (const char* key : {"Action", "Rotate", "Scale", "Normalise"}) EXPECT_FALSE(ZvCabKnown(params.get(), key)) << key;
  EXPECT_STREQ(ZvCabGetStringR(params.get(), "Requires"), "vf4alphabase[VF 4.0/VBF 4.0 alpha]");
}

TEST_F(FixPageSizes, VerifyStopsAtTheFirstPageOffByMoreThanTheTolerance) {
  // Against a width of 612 and a tolerance of 5, page 2 is off by 4.9 and passes, page 3 by 5.1
  // and fails. Page 4 is further off still, but the run has stopped by then, so there is one
  // message and it names page 3.
  DocPtr doc = OpenPdf(PagesPdf("verify", {"<< /MediaBox [0 0 612 792] >>", "<< /MediaBox [0 0 607.1 792] >>",
                                           "<< /MediaBox [0 0 606.9 792] >>", "<< /MediaBox [0 0 500 500] >>"}));
  AlertAnswers answers(1);
  ZvCabPtr params = LetterParams("Verify", "None");
  ZvCabPutDouble(params.get(), "Tolerance", 5);
  EXPECT_FALSE(RunOnDoc(NewCmdMgrForFixPageSize(), params.get(), doc.get()));
  ASSERT_EQ(answers.Texts().size(), 1u);
  EXPECT_NE(answers.Texts()[0].find("(page 3)"), std::string::npos) << answers.Texts()[0];
  // Index 2 is page 3. The comparison is a near one because 606.9 has no exact 16.16 form.
  EXPECT_NEAR(BoxOf(doc.get(), 2, "CropBox")[2], 606.9, 0.001);  // unchanged
}

TEST_F(FixPageSizes, AllSameIfCloseAndTurning) {
  DocPtr doc = OpenPdf(PagesPdf("allsame", {"<< /MediaBox [0 0 500 700] >>", "<< /MediaBox [0 0 612 792] >>"}));
  ZvCabPtr params = LetterParams("AllSame", "None");
  ASSERT_TRUE(RunOnDoc(NewCmdMgrForFixPageSize(), params.get(), doc.get()));
  // Without scaling the box grows about its centre: 112 points of width give 56 on each side and
  // 92 of height give 46. These numbers are exact in 16.16, so the boxes can be compared with EQ.
  EXPECT_EQ(BoxOf(doc.get(), 0, "CropBox"), (std::array<double, 4>{-56, -46, 556, 746}));
  EXPECT_EQ(BoxOf(doc.get(), 1, "CropBox"), (std::array<double, 4>{0, 0, 612, 792}));

  // The first page lies right on both limits, 2 below in width and 3 above in height, and still
  // counts as close: it gains 1 point at each side and loses 1.5 at top and bottom. The second has
  // the right height but is 12 too narrow, so it is left alone.
  DocPtr close = OpenPdf(PagesPdf("ifclose", {"<< /MediaBox [0 0 610 795] >>", "<< /MediaBox [0 0 600 792] >>"}));
  params = LetterParams("IfClose", "None");
  ZvCabPutDouble(params.get(), "CloseMinus", 2);
  ZvCabPutDouble(params.get(), "ClosePlus", 3);
  ASSERT_TRUE(RunOnDoc(NewCmdMgrForFixPageSize(), params.get(), close.get()));
  EXPECT_EQ(BoxOf(close.get(), 0, "CropBox"), (std::array<double, 4>{-1, 1.5, 611, 793.5}));
  EXPECT_EQ(BoxOf(close.get(), 1, "CropBox"), (std::array<double, 4>{0, 0, 600, 792}));

  // The landscape page matches the portrait target once turned. The turn is stored as the page's
  // rotation, so its box keeps the unturned sides, 792 by 612.
  DocPtr turn = OpenPdf(PagesPdf("turn", {"<< /MediaBox [0 0 792 612] >>", "<< /MediaBox [0 0 600 600] >>"}));
  params = LetterParams("AllSame", "Separate");
  ZvCabPutAtom(params.get(), "Rotate", ASAtomFromString("CW"));
  ASSERT_TRUE(RunOnDoc(NewCmdMgrForFixPageSize(), params.get(), turn.get()));
  EXPECT_EQ(RotateOf(turn.get(), 0), 90);
  EXPECT_EQ(BoxOf(turn.get(), 0, "CropBox"), (std::array<double, 4>{0, 0, 792, 612}));
  EXPECT_EQ(RotateOf(turn.get(), 1), 0);  // a square page is never turned
  const std::string out = TestFolder("turn-out") + "/out.pdf";
  SavePdf(turn.get(), out);
  EXPECT_TRUE(QpdfCheck(out));
}

// "Enlarge" never cuts: a landscape page fixed to a portrait size grows to
// the target's height and keeps its width, however the page is stored turned.
// A page square within the page-size precision is not turned.
TEST_F(FixPageSizes, EnlargeOnlyGrowsWhateverTheStoredTurn) {
  // The sides are those of the stored box, before its rotation. The landscape page needs 247 less
  // width, which is dropped, and 247 more height, which gives 842 by 842. Stored as 595 by 842 and
  // turned by 90 or 270, the same page must grow in its stored width instead. The sides of the
  // last page differ by 0.000014, less than one 16.16 step of about 0.000015.
  struct Case {
    const char* name;
    const char* dict;
    const char* rotate;
    double width, height;  // the crop box's sides afterwards
    ASInt32 rotation;
  } const cases[] = {
      {"landscape", "<< /MediaBox [0 0 842 595] >>", "None", 842, 842, 0},
      {"stored-turned-270", "<< /MediaBox [0 0 595 842] /Rotate 270 >>", "None", 842, 842, 270},
      {"stored-turned-90", "<< /MediaBox [0 0 595 842] /Rotate 90 >>", "None", 842, 842, 90},
      {"portrait-narrow", "<< /MediaBox [0 0 500 900] >>", "None", 595, 900, 0},
      {"square-within-precision", "<< /MediaBox [0 0 283.464573 283.464559] >>", "CW", 595, 842, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DocPtr doc = OpenPdf(PagesPdf(std::string("enlarge-") + c.name, {c.dict}));
    ZvCabPtr params = LetterParams("Enlarge", "None");
    // Replaces the Letter size that LetterParams put in, so this must come after it.
    PutBlankSize(params.get(), "FixedSize", 595, 842);
    ZvCabPutAtom(params.get(), "Rotate", ASAtomFromString(c.rotate));
    ASSERT_TRUE(RunOnDoc(NewCmdMgrForFixPageSize(), params.get(), doc.get()));
    const auto crop = BoxOf(doc.get(), 0, "CropBox");
    // Measures sides and not edges, because a box that grows about its centre no longer starts at
    // 0.
    EXPECT_NEAR(crop[2] - crop[0], c.width, 0.01);
    EXPECT_NEAR(crop[3] - crop[1], c.height, 0.01);
    EXPECT_EQ(RotateOf(doc.get(), 0), c.rotation);
  }
}

TEST_F(FixPageSizes, ScaleFactorHalvesEveryPageKeepingItsBleed) {
  DocPtr doc =
      OpenPdf(PagesPdf("half", {"<< /MediaBox [0 0 600 800] /TrimBox [10 10 590 790] /BleedBox [0 0 600 800] >>"}));
  // Built without LetterParams, so no fixed size or action is there to take part: the factor alone
  // has to be enough.
  ZvCabPtr params(ZvCabNewInner());
  ZvCabPutBool(params.get(), "NewDoc", false);
  ZvCabPutAtom(params.get(), "WhatSize", ASAtomFromString("ScaleFactor"));
  ZvCabPutDouble(params.get(), "ScaleFactor", 0.5);
  ZvCabPutBool(params.get(), "Normalise", true);  // ignored with a factor
  ASSERT_TRUE(RunOnDoc(NewCmdMgrForFixPageSize(), params.get(), doc.get()));
  EXPECT_EQ(BoxOf(doc.get(), 0, "CropBox"), (std::array<double, 4>{0, 0, 300, 400}));
  // All edges scale about the origin, so the 10-point margin around the trimmed page becomes 5:
  // 590 goes to 295 and 790 to 395.
  EXPECT_EQ(BoxOf(doc.get(), 0, "TrimBox"), (std::array<double, 4>{5, 5, 295, 395}));
  EXPECT_EQ(BoxOf(doc.get(), 0, "BleedBox"), (std::array<double, 4>{0, 0, 300, 400}));
}

// A factor that takes a page past the page-size range keeps the new box at
// the origin (the media box the scale held at the range's end read the crop
// box cut, and the box was widened about its centre, off the origin); one
// that would take a page past what a page can measure is refused naming the
// page and the size, before any page changes.
TEST_F(FixPageSizes, ScaleFactorsPastTheRangeStayAtTheOriginAndPastThePageLimitAreRefused) {
  // Factor 20 takes page 2 to 12240 by 15840, which is accepted. Factor 50 would take it to 30600
  // by 39600, more than a 16.16 number can hold.
  struct Case {
    double factor;
    bool refused;
  } const cases[] = {{20, false}, {50, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.factor);
    DocPtr doc = OpenPdf(PagesPdf("factor", {"<< /MediaBox [0 0 200 100] >>", "<< /MediaBox [0 0 612 792] >>"}));
    AlertAnswers answers(1);
    ZvCabPtr params(ZvCabNewInner());
    ZvCabPutBool(params.get(), "NewDoc", false);
    ZvCabPutAtom(params.get(), "WhatSize", ASAtomFromString("ScaleFactor"));
    ZvCabPutDouble(params.get(), "ScaleFactor", c.factor);
    EXPECT_EQ(RunOnDoc(NewCmdMgrForFixPageSize(), params.get(), doc.get()), !c.refused);
    if (c.refused) {
      ASSERT_EQ(answers.Texts().size(), 1u);
      EXPECT_NE(answers.Texts()[0].find("Page 2 measures 612 x 792 points"), std::string::npos) << answers.Texts()[0];
      EXPECT_NE(answers.Texts()[0].find("30600 x 39600 points"), std::string::npos) << answers.Texts()[0];
      // Page 1 alone would reach 10000 by 5000 at this factor, smaller than a size accepted at
      // factor 20. That it is unchanged shows that the check covers the pages before the first one
      // is scaled.
      EXPECT_EQ(BoxOf(doc.get(), 0, "MediaBox"), (std::array<double, 4>{0, 0, 200, 100})) << "nothing changed";
      continue;
    }
    EXPECT_TRUE(answers.Texts().empty());
    EXPECT_EQ(BoxOf(doc.get(), 1, "CropBox"), (std::array<double, 4>{0, 0, 12240, 15840}));
    EXPECT_EQ(BoxOf(doc.get(), 1, "MediaBox"), (std::array<double, 4>{0, 0, 12240, 15840}));
    EXPECT_EQ(BoxOf(doc.get(), 0, "CropBox"), (std::array<double, 4>{0, 0, 4000, 2000}));
  }
}

TEST_F(FixPageSizes, SeparateScalingKeepsTheBleedOutsideTheNewSize) {
  // No bleed box is given, so the bleed reaches to the page's edge, 10 points outside the trim box
  // on each side. The trimmed page of 580 by 780 is what gets scaled to 612 by 792, and the whole
  // then measures 632 by 812.
  DocPtr doc = OpenPdf(PagesPdf("keep-bleed", {"<< /MediaBox [0 0 600 800] /TrimBox [10 10 590 790] >>"}));
  ZvCabPtr params = LetterParams("AllSame", "Separate");
  ZvCabPutBool(params.get(), "Bleed", true);
  ASSERT_TRUE(RunOnDoc(NewCmdMgrForFixPageSize(), params.get(), doc.get()));
  const auto trim = BoxOf(doc.get(), 0, "TrimBox"), bleed = BoxOf(doc.get(), 0, "BleedBox");
  // The trimmed page becomes Letter; the 10-point bleed goes back around it.
  EXPECT_NEAR(trim[2] - trim[0], 612, 0.01);
  EXPECT_NEAR(trim[3] - trim[1], 792, 0.01);
  EXPECT_NEAR(trim[0] - bleed[0], 10, 0.01);
  EXPECT_NEAR(bleed[3] - trim[3], 10, 0.01);
  // The visible page has to include the bleed; a crop box at the new trimmed size would hide it.
  EXPECT_EQ(BoxOf(doc.get(), 0, "CropBox"), bleed);
}

// Keeping the bleed, a page that the run does not resize (it does not qualify
// for the action, or the action resizes nothing) keeps its trim and bleed
// boxes: the bleed is not folded into the trimmed page, also when the page is
// turned or lies off the origin.
TEST_F(FixPageSizes, KeptBleedOfPagesLeftAloneStaysAsItWas) {
  // The Reduce pages are smaller than Letter in both directions and the Enlarge page is larger, so
  // no difference is left to apply. The margins between trim and bleed are uneven, 6, 12, 10 and
  // 10 in the first case, so a swapped or recentred side would show.
  struct Case {
    const char* name;
    const char* action;
    std::string dict;
  } const cases[] = {
      {"reduce-small", "Reduce", "<< /MediaBox [0 0 400 500] /TrimBox [10 20 370 480] /BleedBox [4 8 380 490] >>"},
      {"reduce-turned", "Reduce",
       "<< /MediaBox [0 0 400 500] /TrimBox [10 20 370 480] /BleedBox [4 8 380 490] /Rotate 90 >>"},
      {"reduce-off-origin", "Reduce",
       "<< /MediaBox [50 60 450 560] /CropBox [55 65 445 555] /TrimBox [60 80 420 540] /BleedBox [56 70 430 550] >>"},
      {"enlarge-large", "Enlarge", "<< /MediaBox [0 0 900 1000] /TrimBox [10 20 870 980] /BleedBox [4 8 880 990] >>"},
      {"no-resizing", "Scale", "<< /MediaBox [0 0 400 500] /TrimBox [10 20 370 480] /BleedBox [4 8 380 490] >>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = PagesPdf(std::string("keep-bleed-alone-") + c.name, {c.dict});
    // A second copy of the same file that is never run. Reading the expected boxes from it gives
    // them the same fixed-point rounding, so they can be compared exactly.
    DocPtr before = OpenPdf(path);
    DocPtr doc = OpenPdf(path);
    ZvCabPtr params = LetterParams(c.action, "Separate");
    ZvCabPutBool(params.get(), "Bleed", true);
    ASSERT_TRUE(RunOnDoc(NewCmdMgrForFixPageSize(), params.get(), doc.get()));
    EXPECT_EQ(BoxOf(doc.get(), 0, "TrimBox"), BoxOf(before.get(), 0, "TrimBox"));
    EXPECT_EQ(BoxOf(doc.get(), 0, "BleedBox"), BoxOf(before.get(), 0, "BleedBox"));
    // The crop box does change: it is set to the old bleed box even when nothing is resized, as
    // from 0 0 400 500 to 4 8 380 490 in the first case.
    EXPECT_EQ(BoxOf(doc.get(), 0, "CropBox"), BoxOf(before.get(), 0, "BleedBox"));
  }
}
// Sizes are points whatever the page's /UserUnit: the target, the page's own
// size and the reference page are all measured in points, and the boxes are
// written in the page's units. A page larger in points than the 16.16
// numbers hold is refused naming it.
TEST_F(FixPageSizes, SizesAreInPointsOnPagesWithAUserUnit) {
  // A page of 300 by 400 units of 2 points measures 600 by 800 points, and its new box must be
  // 297.5 by 421 units to give 595 by 842. The Enlarge page is 800 by 1000 points and stays; taken
  // as 400 by 500 it would grow. A reference page of 100 by 200 with unit 3 stands for 300 by 600.
  struct Case {
    const char* name;
    std::vector<std::string> dicts;
    const char* whatSize;
    const char* action;
    const char* scale;
    double unit;           // of the page checked, the last
    double width, height;  // its crop box afterwards, in points
    double tolerance;
    // clang-format off
  } const cases[] = {
      {"a4-unit-2", {"<< /MediaBox [0 0 300 400] /UserUnit 2 >>"}, "Custom", "AllSame", "None", 2, 595, 842, 0.01},
      // A step of the page's 16.16 numbers is 1.14 points here.
      {"a4-unit-75000", {"<< /MediaBox [0 0 0.01 0.01] /UserUnit 75000 >>"}, "Custom", "AllSame", "None", 75000, 595, 842, 5},
      {"uniform-unit-2", {"<< /MediaBox [0 0 150 200] /UserUnit 2 >>"}, "Custom", "AllSame", "Uniform", 2, 595, 842, 0.01},
      {"enlarge-unit-2-already-larger", {"<< /MediaBox [0 0 400 500] /UserUnit 2 >>"}, "Custom", "Enlarge", "None", 2, 800, 1000, 0.01},
      {"as-page-1", {"<< /MediaBox [0 0 100 200] /UserUnit 3 >>", "<< /MediaBox [0 0 300 600] >>"}, "SameAsPage", "AllSame", "None", 1, 300, 600, 0.01},
      {"as-page-1-into-units", {"<< /MediaBox [0 0 300 600] >>", "<< /MediaBox [0 0 100 100] /UserUnit 2 >>"}, "SameAsPage", "AllSame", "None", 2, 300, 600, 0.01},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DocPtr doc = OpenPdf(PagesPdf(std::string("units-") + c.name, c.dicts));
    ZvCabPtr params = LetterParams(c.action, c.scale);
    PutBlankSize(params.get(), "FixedSize", 595, 842);
    ZvCabPutAtom(params.get(), "WhatSize", ASAtomFromString(c.whatSize));
    // Set in every case, though it matters just for those with SameAsPage.
    ZvCabPutInt(params.get(), "SizeAsPage", 1);
    ASSERT_TRUE(RunOnDoc(NewCmdMgrForFixPageSize(), params.get(), doc.get()));
    // Where there is a reference page it comes first, so the page to check is the last.
    const int last = static_cast<int>(c.dicts.size()) - 1;
    const auto crop = BoxOf(doc.get(), last, "CropBox");
    EXPECT_NEAR((crop[2] - crop[0]) * c.unit, c.width, c.tolerance);
    EXPECT_NEAR((crop[3] - crop[1]) * c.unit, c.height, c.tolerance);
  }
  // Verification compares points too; a page of 75,000 points is refused naming it.
  DocPtr letter = OpenPdf(PagesPdf("units-verify", {"<< /MediaBox [0 0 306 396] /UserUnit 2 >>"}));
  // 306 by 396 units of 2 points are exactly Letter. The temporary parameters live until the end
  // of the whole expression, so the raw pointer is valid during the run.
  EXPECT_TRUE(RunOnDoc(NewCmdMgrForFixPageSize(), LetterParams("Verify", "None").get(), letter.get()));
  DocPtr huge =
      OpenPdf(PagesPdf("units-huge", {"<< /MediaBox [0 0 612 792] >>", "<< /MediaBox [0 0 1 1] /UserUnit 75000 >>"}));
  // This refusal arrives as an exception and not as a cancelled run. If nothing is thrown the text
  // stays empty, and the search for "Page 2" below fails, so a missing refusal is noticed.
  std::string refusal;
  try {
    RunOnDoc(NewCmdMgrForFixPageSize(), LetterParams("AllSame", "None").get(), huge.get());
  } catch (const HostException& e) {
    char buffer[1000] = "";
    ASGetErrorString(e.code(), buffer, sizeof buffer);
    refusal = buffer;
  }
  EXPECT_NE(refusal.find("Page 2"), std::string::npos) << refusal;
  // The refused page keeps its box of 1 by 1 unit.
  EXPECT_EQ(BoxOf(huge.get(), 1, "CropBox"), (std::array<double, 4>{0, 0, 1, 1}));
}

TEST_F(FixPageSizes, DescriberDescribesACopy) {
  ZvCabPtr params = LetterParams("AllSame", "Separate");
  ZvCabPutBool(params.get(), "Normalise", true);
  ZvCabPutBool(params.get(), "Bleed", true);
  const std::vector<std::string> lines = DescriptionLines(CmdMgrFixPageSizeDescriber(nullptr, params.get()));
  // The caller's own parameters must still hold Normalise, since the dialog or a later run may go
  // on using them.
  EXPECT_TRUE(ZvCabKnown(params.get(), "Normalise"));
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[2], Msg("fixpagesize.action.title") + Msg("fixpagesize.action.allsame"));
  EXPECT_EQ(lines[3], Msg("fixpagesize.scale.title") + Msg("fixpagesize.scale.separate"));
  EXPECT_EQ(lines[4], Msg("fixpagesize.rotate.title") + Msg("fixpagesize.rotate.none"));

  // Action, Scale and Rotate are still set from above, so a result of two lines shows that the
  // describer leaves them out once a factor is chosen. The factor 0.5 is shown as 50.
  ZvCabPutAtom(params.get(), "WhatSize", ASAtomFromString("ScaleFactor"));
  ZvCabPutDouble(params.get(), "ScaleFactor", 0.5);
  const std::vector<std::string> scaled = DescriptionLines(CmdMgrFixPageSizeDescriber(nullptr, params.get()));
  ASSERT_EQ(scaled.size(), 2u);
  EXPECT_EQ(scaled[1], FormatSystemMessage("uiimp.3.12", {50.0}));
}

}  // namespace
