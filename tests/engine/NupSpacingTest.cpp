// The n-up and step-and-repeat layout calculation: shelf filling, limits,
// gaps, pairs, tolerance, trimmed sheets, faulty sizes and gaps that must
// neither hang nor lose a page, the alignment pass and the parameter readers.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "EngineTestSupport.h"
#include "ImposeFixtures.h"
#include "core/cabinet/ZvCab.h"
#include "core/cabinet/ZvCabValues.h"
#include "engine/ImposePrefs.h"
#include "engine/NupSpacing.h"
#include "pdf/Matrices.h"

namespace {

struct Layout {
  SNupSpacing s;
  std::vector<ASFixedPoint> sheets, positions;
  std::vector<ASInt32> sheetNumbers;
  std::vector<SInt16Dim> grids;
};

// Runs the two-call protocol on pages of the given sizes (points).
Layout Calculate(SNupSpacing s, const std::vector<std::pair<double, double>>& sizes) {
  std::vector<ASFixedPoint> pages;
  for (auto [w, h] : sizes) pages.push_back({Fx(w), Fx(h)});
  s.pageCount = static_cast<ASInt32>(pages.size());
  SNupLayoutArrays arrays;
  arrays.pageSizes = pages.data();
  arrays.allSameSize = true;
  NupSpacingCalculate(&s, arrays, ImpositionPrefsCurrent());
  Layout out;
  out.sheets.resize(std::max(s.sheetCount, 1));
  out.positions.resize(pages.size() + 1);
  out.sheetNumbers.resize(pages.size() + 1);
  out.grids.resize(pages.size() + 1);
  const ASInt32 count = s.sheetCount;
  arrays.sheetSizes = out.sheets.data();
  arrays.positions = out.positions.data();
  arrays.sheetNumbers = out.sheetNumbers.data();
  arrays.grids = out.grids.data();
  NupSpacingCalculate(&s, arrays, ImpositionPrefsCurrent());
  EXPECT_EQ(s.sheetCount, count) << "the two calls agree";
  out.s = s;
  return out;
}

SNupSpacing Sheet(double w, double h) {
  SNupSpacing s;
  s.sheetWidth = Fx(w);
  s.sheetHeight = Fx(h);
  return s;
}

class NupSpacingTest : public ::testing::Test {
 protected:
  void SetUp() override { gNupSheetTolerance = 0.01; }
  void TearDown() override { gNupSheetTolerance = 0.01; }
};

TEST_F(NupSpacingTest, PagesFlowIntoRowsAndSheets) {
  // Five 100 x 100 pages on 250 x 250 sheets: two across, two down, then a new sheet.
  const Layout l = Calculate(Sheet(250, 250), std::vector<std::pair<double, double>>(5, {100, 100}));
  EXPECT_EQ(l.s.sheetCount, 2);
  const std::vector<ASInt32> sheets{0, 0, 0, 0, 1};
  EXPECT_EQ(std::vector<ASInt32>(l.sheetNumbers.begin(), l.sheetNumbers.begin() + 5), sheets);
  const std::pair<double, double> pos[] = {{0, 0}, {100, 0}, {0, 100}, {100, 100}, {0, 0}};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(l.positions[i].h, Fx(pos[i].first)) << i;
    EXPECT_EQ(l.positions[i].v, Fx(pos[i].second)) << i;
  }
  EXPECT_EQ(l.s.lastSheetCells, 1);
  EXPECT_EQ(l.s.maxColumns, 2);
  EXPECT_EQ(l.s.minRows, 2);
  EXPECT_EQ(l.s.didNotFit, 0);
  EXPECT_EQ(l.s.minCellsPerSheet, -1);
  // Sheets are never smaller than the template without trim.
  EXPECT_EQ(l.sheets[0].h, Fx(250));
  EXPECT_EQ(l.sheets[1].v, Fx(250));
}

TEST_F(NupSpacingTest, LimitsGapsAndMargins) {
  SNupSpacing s = Sheet(1000, 300);
  s.maxAcross = 3;
  const Layout limited = Calculate(s, std::vector<std::pair<double, double>>(5, {100, 100}));
  EXPECT_EQ(limited.positions[3].h, 0) << "a fourth page starts a new row";
  EXPECT_EQ(limited.positions[3].v, Fx(100));

  s = Sheet(1000, 300);
  s.hGapCount = 2;
  s.hGaps[0] = Fx(10);
  s.hGaps[1] = Fx(20);
  s.leftMargin = Fx(5);
  const Layout gaps = Calculate(s, std::vector<std::pair<double, double>>(4, {100, 100}));
  const double lefts[] = {5, 115, 235, 345};  // gaps 10, 20, 10 between the columns
  for (int i = 0; i < 4; ++i) EXPECT_EQ(gaps.positions[i].h, Fx(lefts[i])) << i;

  s = Sheet(250, 1000);
  s.maxDown = 1;
  const Layout oneRow = Calculate(s, std::vector<std::pair<double, double>>(3, {100, 100}));
  EXPECT_EQ(oneRow.sheetNumbers[2], 1) << "one row per sheet";
}

TEST_F(NupSpacingTest, TrimmedSheetsAreAsLargeAsTheirContent) {
  SNupSpacing s = Sheet(500, 500);
  s.trim = 1;
  s.leftMargin = s.rightMargin = s.topMargin = s.bottomMargin = Fx(10);
  const Layout l = Calculate(s, {{100, 100}});
  EXPECT_EQ(l.sheets[0].h, Fx(120));
  EXPECT_EQ(l.sheets[0].v, Fx(120) - FloatToFixed(0.01));
}

TEST_F(NupSpacingTest, OversizedPagesStillGetACell) {
  const Layout l = Calculate(Sheet(200, 200), {{100, 100}, {300, 100}, {100, 100}});
  // The wide page starts a sheet of its own at its top left; the next page
  // goes into a new row below it.
  EXPECT_EQ(l.s.didNotFit, 1);
  EXPECT_EQ(l.s.sheetCount, 2);
  EXPECT_EQ(l.sheetNumbers[1], 1);
  EXPECT_EQ(l.positions[1].h, 0);
  EXPECT_EQ(l.positions[1].v, 0);
  EXPECT_EQ(l.sheetNumbers[2], 1);
  EXPECT_EQ(l.positions[2].v, Fx(100));

  SNupSpacing r = Sheet(200, 200);
  r.stepAndRepeat = 1;
  const Layout big = Calculate(r, {{300, 100}});
  EXPECT_EQ(big.s.didNotFit, 1);
  EXPECT_EQ(big.grids[0].across, 1);
  EXPECT_EQ(big.grids[0].down, 2);
}

TEST_F(NupSpacingTest, ToleranceLetsASlightlyLargerPageFit) {
  const Layout l = Calculate(Sheet(200, 200), {{200.005, 100}});
  EXPECT_EQ(l.s.didNotFit, 0);
}

// Pages whose sizes were written rounded fit as the booklet's do: up to half
// a point over the room, whatever smaller tolerance the preference gives, and
// the sheet keeps its size; a larger preference still widens the room, and a
// page beyond both gets a sheet as large as itself. One maker's A4 (595.304
// wide) two across on A3 wide went one to a sheet.
TEST_F(NupSpacingTest, PagesOverTheRoomByARoundingFitAndTheSheetKeepsItsSize) {
  struct Case {
    const char* name;
    double preference, sheetWidth, pageWidth;
    int pages;
    bool stepAndRepeat;
    int perSheet;  // cells on the first sheet (step and repeat: across)
    double firstSheetWidth;
  } cases[] = {
      {"A4 2-up on A3 wide", 0.01, 1190.55, 595.304, 2, false, 2, 1190.55},
      {"A4 repeated on A3 wide", 0.01, 1190.55, 595.304, 1, true, 2, 1190.55},
      {"half a point over", 0.01, 200, 100.25, 2, false, 2, 200},
      {"beyond the allowance", 0.01, 200, 100.3, 2, false, 1, 200},
      {"a page beyond it alone", 0.01, 200, 200.6, 1, false, 1, 200.6},
      {"a larger preference", 2.0, 200, 101, 2, false, 2, 200},
      {"the classic preference", 1.0 / 8092.0, 1190.55, 595.304, 2, false, 2, 1190.55},
  };
  for (const Case& c : cases) {
    gNupSheetTolerance = c.preference;
    SNupSpacing s = Sheet(c.sheetWidth, 841.89);
    s.stepAndRepeat = c.stepAndRepeat ? 1 : 0;
    const Layout l = Calculate(s, std::vector<std::pair<double, double>>(c.pages, {c.pageWidth, 841.89}));
    if (c.stepAndRepeat) {
      EXPECT_EQ(l.grids[0].across, c.perSheet) << c.name;
    } else {
      EXPECT_EQ(std::count(l.sheetNumbers.begin(), l.sheetNumbers.begin() + c.pages, 0), c.perSheet) << c.name;
    }
    EXPECT_EQ(l.s.didNotFit, c.pageWidth > c.sheetWidth + 0.5 ? 1 : 0) << c.name;
    EXPECT_EQ(l.sheets[0].h, Fx(c.firstSheetWidth)) << c.name;
    EXPECT_EQ(l.sheets[0].v, Fx(841.89)) << c.name;
  }
}

TEST_F(NupSpacingTest, StepAndRepeatGrids) {
  SNupSpacing s = Sheet(330, 220);
  s.stepAndRepeat = 1;
  const Layout l = Calculate(s, {{110, 110}, {100, 50}});
  EXPECT_EQ(l.s.sheetCount, 2);
  EXPECT_EQ(l.grids[0].across, 3);
  EXPECT_EQ(l.grids[0].down, 2);
  EXPECT_EQ(l.grids[1].across, 3);
  EXPECT_EQ(l.grids[1].down, 4);
  EXPECT_EQ(l.s.minCellsPerSheet, 6);
  EXPECT_EQ(l.s.maxCellsPerSheet, 12);
  EXPECT_EQ(l.s.totalCells, 18);
  EXPECT_EQ(l.sheetNumbers[1], 1);

  // Exactly as wide as the usable width: one column with one gap, none (then
  // one, not fitting) with several gaps.
  SNupSpacing one = Sheet(100, 100);
  one.stepAndRepeat = 1;
  EXPECT_EQ(Calculate(one, {{100, 50}}).grids[0].across, 1);
  EXPECT_EQ(Calculate(one, {{100, 50}}).s.didNotFit, 0);
  SNupSpacing several = one;
  several.hGapCount = 2;
  const Layout l2 = Calculate(several, {{100.6, 50}});
  EXPECT_EQ(l2.grids[0].across, 1);
  EXPECT_EQ(l2.s.didNotFit, 1);

  SNupSpacing limited = Sheet(330, 220);
  limited.stepAndRepeat = 1;
  limited.maxAcross = 2;
  EXPECT_EQ(Calculate(limited, {{110, 110}}).grids[0].across, 2);
}

TEST_F(NupSpacingTest, DegenerateSizesAndGapsNeitherHangNorDropPages) {
  struct Case {
    const char* name;
    double w, h;
    std::vector<double> hGaps;
  } const cases[] = {
      {"zero-width page, no gap", 0, 50, {0}}, {"zero-width page, several zero gaps", 0, 50, {0, 0}},
      {"gap eats the page", 50, 50, {-50}},    {"negative gaps in a cycle", 50, 50, {-60, -70}},
      {"tiny page", 0.0001, 0.0001, {0}},      {"negative page", -20, 50, {0}},
  };
  for (const Case& c : cases) {
    for (ASInt16 repeat : {0, 1}) {
      SNupSpacing s = Sheet(500, 500);
      s.stepAndRepeat = repeat;
      s.hGapCount = static_cast<ASInt32>(c.hGaps.size());
      for (size_t i = 0; i < c.hGaps.size(); ++i) s.hGaps[i] = Fx(c.hGaps[i]);
      const Layout l = Calculate(s, {{c.w, c.h}, {c.w, c.h}});
      EXPECT_GE(l.s.sheetCount, 1) << c.name;
      for (int p = 0; p < 2; ++p) {
        EXPECT_GE(l.sheetNumbers[p], 0) << c.name;
        EXPECT_LT(l.sheetNumbers[p], l.s.sheetCount) << c.name;
        if (repeat) {
          EXPECT_GE(l.grids[p].across, 1) << c.name;
          EXPECT_GE(l.grids[p].down, 1) << c.name;
        }
      }
    }
  }
  // Out-of-range gap counts are brought into range rather than read past the arrays.
  SNupSpacing s = Sheet(500, 500);
  s.hGapCount = 1000;
  s.vGapCount = -3;
  const Layout l = Calculate(s, {{100, 100}, {100, 100}});
  EXPECT_EQ(l.s.hGapCount, kNupMaxGaps);
  EXPECT_EQ(l.s.vGapCount, 1);
}

TEST_F(NupSpacingTest, MirroredPairsShareCells) {
  SNupSpacing s = Sheet(350, 120);
  s.mirroredPairs = 1;
  const Layout l = Calculate(s, std::vector<std::pair<double, double>>(5, {100, 100}));
  EXPECT_EQ(l.s.sheetCount, 2);
  const std::vector<ASInt32> sheets{0, 1, 0, 1, 0};
  EXPECT_EQ(std::vector<ASInt32>(l.sheetNumbers.begin(), l.sheetNumbers.begin() + 5), sheets);
  EXPECT_EQ(l.positions[0].h, l.positions[1].h);
  EXPECT_EQ(l.positions[2].h, l.positions[3].h);
  EXPECT_EQ(l.positions[4].h, Fx(200));
  EXPECT_EQ(l.sheets[0].h, l.sheets[1].h);
}

// ---- Alignment pass and readers

TEST_F(NupSpacingTest, AlignmentPassMovesEachSheetsBlock) {
  struct Case {
    const char* align;
    bool independent;
    double x0, y0, x2, y2;  // page 0 (sheet 0) and page 2 (sheet 1)
  } const cases[] = {
      {nullptr, false, 0, 0, 0, 0},
      {"C", false, 50, 100, 50, 100},
      {"BR", false, 100, 200, 100, 200},
      // Per sheet: the second sheet holds one cell, so its block is centred on its own.
      {"C", true, 50, 100, 100, 100},
  };
  for (const Case& c : cases) {
    // Two cells per sheet (maxAcross 2, maxDown 1): sheet 1 holds page 2 alone.
    SNupSpacing s = Sheet(300, 300);
    s.maxAcross = 2;
    s.maxDown = 1;
    Layout l = Calculate(s, std::vector<std::pair<double, double>>(3, {100, 100}));
    ASSERT_EQ(l.sheetNumbers[2], 1);
    CabPtr params(ZvCabNewInner());
    if (c.align != nullptr) ZvCabPutAtom(params.get(), "SheetAlign", ASAtomFromString(c.align));
    ZvCabPutBool(params.get(), "SheetAlignIndependent", c.independent);
    std::vector<ASFixedPoint> pages(3, {Fx(100), Fx(100)});
    SNupLayoutArrays arrays;
    arrays.pageSizes = pages.data();
    arrays.positions = l.positions.data();
    arrays.sheetNumbers = l.sheetNumbers.data();
    NupAdjustLayoutForAlignSingleSided(&l.s, params.get(), arrays);
    EXPECT_EQ(l.positions[0].h, Fx(c.x0)) << (c.align ? c.align : "none");
    EXPECT_EQ(l.positions[0].v, Fx(c.y0)) << (c.align ? c.align : "none");
    EXPECT_EQ(l.positions[2].h, Fx(c.x2)) << (c.align ? c.align : "none");
    EXPECT_EQ(l.positions[2].v, Fx(c.y2)) << (c.align ? c.align : "none");
  }
}

TEST_F(NupSpacingTest, ParameterReaders) {
  CabPtr params(ZvCabNewInner());
  ZvCabPutAtom(params.get(), "Align", ASAtomFromString("CentreAll"));
  NupParamsAdjust(params.get());
  EXPECT_FALSE(ZvCabKnown(params.get(), "Align"));
  EXPECT_EQ(NupGetFrontAlignment(params.get()), kAlignC);
  ZvCabPutAtom(params.get(), "Align", ASAtomFromString("Left"));
  ZvCabPutAtom(params.get(), "SheetAlign", ASAtomFromString("TR"));
  NupParamsAdjust(params.get());
  EXPECT_EQ(NupGetFrontAlignment(params.get()), kAlignTR);

  struct Case {
    const char* mode;
    bool evenH, evenV;
    bool h, v;
    EWhatPageAlign back;  // of "TR"
  } const cases[] = {
      {"None", false, false, false, false, kAlignTR},   {"Horizontal", false, true, true, false, kAlignTL},
      {"Vertical", false, false, true, true, kAlignBL}, {"None", true, false, true, false, kAlignTL},
      {"None", false, true, false, true, kAlignBR},     {"Sideways", true, true, true, true, kAlignBL},
  };
  for (const Case& c : cases) {
    ZvCabPutAtom(params.get(), "DoubleSideMode", ASAtomFromString(c.mode));
    ZvCabPutBool(params.get(), "EvenMirrorHorizontal", c.evenH);
    ZvCabPutBool(params.get(), "EvenMirrorVertical", c.evenV);
    EXPECT_EQ(NupGetEffectiveHMirror(params.get()), c.h) << c.mode;
    EXPECT_EQ(NupGetEffectiveVMirror(params.get()), c.v) << c.mode;
    EXPECT_EQ(NupGetBackAlignment(params.get()), c.back) << c.mode;
  }
}

}  // namespace
