// The n-up layout decision: tall and wide candidates computed by the engine,
// the tie rules between them, the fit rule, the fixed-grid scale, and the
// failures (no counts to fit, a background that cannot supply the sheets).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "core/cabinet/ZvCab.h"
#include "core/mfutil/MFUtil.h"
#include "imposition/NupLayout.h"
#include "imposition/NupParams.h"
#include "pdf/pagesizes/PageSizeCab.h"
#include "PdfTestSupport.h"

namespace {

constexpr ASFixed Pt(double points) { return static_cast<ASFixed>(points * 65536.0); }

// A record holding n pages of one size, read from the parameters.
struct Layout {
  SNupInfo info{};
  SNupSheetSizeCache cache{};
  ZvCabPtr params;

  Layout(SZvCab* p, int pages, double width, double height, bool stepAndRepeat = false) : params(p) {
    NupInfoSetDefault(&info);
    EXPECT_TRUE(ZvCabToNupSpacing(params.get(), &info, false, true, false));
    info.spacing.pageCount = pages;
    info.spacing.stepAndRepeat = stepAndRepeat ? 1 : 0;
    info.pageSizes = static_cast<ASFixedPoint*>(ASmallocWithException(sizeof(ASFixedPoint) * (pages + 1)));
    for (int i = 0; i < pages; ++i) info.pageSizes[i] = {Pt(width), Pt(height)};
    info.pageSizesUniform = 1;
  }
  ~Layout() { NupInfoFreePageSizes(&info); }
  ENupLayoutFailure Decide(SNupSpacing* chosen = nullptr) {
    return NupDecideLayout(params.get(), {&info, &cache}, chosen);
  }
};

SZvCab* BlankSheetParams(double width, double height, const char* orientation, int across, int down) {
  SZvCab* params = NupDefaultParams();
  ZvCabPutCab(params, "Page", NewPageSizeCabBlankPoints(nullptr, true, width, height));
  ZvCabPutAtom(params, "PageOrientation", ASAtomFromString(orientation));
  ZvCabPutInt(params, "FitAcross", across);
  ZvCabPutInt(params, "FitDown", down);
  return params;
}

class NupLayout : public ::testing::Test {
 protected:
  void SetUp() override { UseEnglishMessages(); }
};

struct DecisionCase {
  const char* name;
  double sheetWidth, sheetHeight;
  const char* orientation;
  int across, down;
  int pages;
  double pageWidth, pageHeight;
  // Expected:
  double chosenWidth, chosenHeight;
  int bestFitTall, tallCount, wideCount;
};

TEST_F(NupLayout, ChoosesBetweenTheTallAndTheWideCandidate) {
  const DecisionCase cases[] = {
      // Tall takes 4 pages a sheet, wide 2, yet "Wide" always takes the wide sheet.
      {"wide is always wide", 612, 792, "Wide", 2, 2, 4, 300, 390, 792, 612, 1, 1, 2},
      // 4 per tall sheet against 6 per wide sheet: 2 sheets against 1.
      {"fewer sheets win", 600, 800, "Best", 0, 0, 6, 250, 280, 800, 600, 0, 2, 1},
      // Both need 2 sheets; the wide one's last sheet holds 1 page against 3.
      {"fewer pages on the last sheet win", 600, 800, "Best", 0, 0, 7, 250, 280, 800, 600, 0, 2, 2},
      // One sheet each with one page: the wide sheet repeats 6 cells against 4.
      {"more repeated cells win on one sheet", 600, 800, "Best", 0, 0, 1, 250, 280, 800, 600, 0, 1, 1},
      // A square sheet: both candidates are the same, the tie goes to tall.
      {"a full tie goes to tall", 600, 600, "Best", 0, 0, 3, 250, 280, 600, 600, 1, 1, 1},
      // "Tall" keeps the tall sheet although the wide one needs fewer sheets.
      {"tall is always tall", 600, 800, "Tall", 0, 0, 6, 250, 280, 600, 800, 0, 2, 1},
      // A page only the tall sheet can hold: the wide sheet would repeat more
      // cells, but the fit rule gives it to tall.
      {"the fit rule decides", 600, 800, "Best", 0, 0, 1, 100, 700, 600, 800, 1, 1, 1},
  };
  for (const DecisionCase& c : cases) {
    SCOPED_TRACE(c.name);
    Layout layout(BlankSheetParams(c.sheetWidth, c.sheetHeight, c.orientation, c.across, c.down), c.pages, c.pageWidth,
                  c.pageHeight);
    SNupSpacing chosen{};
    ASSERT_EQ(layout.Decide(&chosen), kNupLayoutOk);
    EXPECT_EQ(layout.info.spacing.sheetWidth, Pt(c.chosenWidth));
    EXPECT_EQ(layout.info.spacing.sheetHeight, Pt(c.chosenHeight));
    EXPECT_EQ(layout.info.bestFitTall, c.bestFitTall);
    EXPECT_EQ(layout.info.tallCount, c.tallCount);
    EXPECT_EQ(layout.info.wideCount, c.wideCount);
    EXPECT_EQ(layout.info.pagesDontFit, chosen.didNotFit);
  }
}

TEST_F(NupLayout, StepAndRepeatCountsCellsAndTiesGoToTheLargerScale) {
  // 250 x 280 pages: the tall sheet repeats 4 cells, the wide one 6.
  Layout more(BlankSheetParams(600, 800, "Best", 0, 0), 2, 250, 280, true);
  ASSERT_EQ(more.Decide(), kNupLayoutOk);
  EXPECT_EQ(more.info.tallCount, 8);
  EXPECT_EQ(more.info.wideCount, 12);
  EXPECT_EQ(more.info.bestFitTall, 0);
  EXPECT_EQ(more.info.spacing.sheetWidth, Pt(800));
  // Equal totals on a square sheet: tall.
  Layout tie(BlankSheetParams(600, 600, "Best", 0, 0), 2, 250, 280, true);
  ASSERT_EQ(tie.Decide(), kNupLayoutOk);
  EXPECT_EQ(tie.info.bestFitTall, 1);
}

TEST_F(NupLayout, CandidateComparisonTieRules) {
  SNupInfo info{};
  ZvCabPtr params(ZvCabNewInner());
  struct Case {
    const char* name;
    ASInt32 tallSheets, wideSheets, tallLast, wideLast;
    double tallScale, wideScale;
    ASInt16 tallMisfit, wideMisfit;
    int tallWins;
  } cases[] = {
      {"fewer sheets", 2, 3, 4, 1, 1.0, 1.0, 0, 0, 1},
      {"more sheets", 3, 2, 1, 4, 1.0, 1.0, 0, 0, 0},
      {"fewer on the last sheet", 2, 2, 1, 3, 1.0, 1.0, 0, 0, 1},
      {"more on the last sheet", 2, 2, 3, 1, 1.0, 1.0, 0, 0, 0},
      {"several sheets, larger scale", 2, 2, 2, 2, 0.8, 0.7, 0, 0, 1},
      {"several sheets, smaller scale", 2, 2, 2, 2, 0.6, 0.7, 0, 0, 0},
      {"several sheets, equal scale", 2, 2, 2, 2, 0.7, 0.7, 0, 0, 1},
      {"fit rule against fewer sheets", 1, 2, 1, 1, 1.0, 1.0, 1, 0, 0},
      {"fit rule for more sheets", 3, 1, 1, 1, 1.0, 1.0, 0, 1, 1},
      {"both misfit: counts decide", 3, 1, 1, 1, 1.0, 1.0, 1, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SNupSpacing tall{}, wide{};
    tall.sheetCount = c.tallSheets;
    wide.sheetCount = c.wideSheets;
    tall.lastSheetCells = c.tallLast;
    wide.lastSheetCells = c.wideLast;
    tall.scale = c.tallScale;
    wide.scale = c.wideScale;
    tall.didNotFit = c.tallMisfit;
    wide.didNotFit = c.wideMisfit;
    NupPageCountEvalBestFit(params.get(), {&info, nullptr}, &tall, &wide);
    EXPECT_EQ(info.bestFitTall, c.tallWins);
    EXPECT_EQ(info.tallCount, c.tallSheets);
    EXPECT_EQ(info.wideCount, c.wideSheets);
  }
}

TEST_F(NupLayout, ScaleForAFixedGrid) {
  struct Case {
    const char* name;
    ASInt32 across, down;
    double margin, gap, sheetWidth, sheetHeight, pageWidth, pageHeight;
    double expected;
  } cases[] = {
      // Two Letter pages across and down a Letter sheet: half size.
      {"2 x 2 of the sheet's size", 2, 2, 0, 0, 612, 792, 612, 792, 0.5},
      // Limits of 0 count as 1.
      {"no limits count as one cell", 0, 0, 0, 0, 612, 792, 306, 792, 1.0},
      // Margins of 10 and a gap of 12 between 3 columns: (612 - 20 - 24) / 600.
      {"margins and gaps", 3, 1, 10, 12, 612, 1000, 200, 100, (612.0 - 20 - 24) / 600.0},
      // Margins wider than the sheet leave 1 point of usable width.
      {"negative usable width counts as 1 point", 1, 1, 400, 0, 612, 792, 100, 100, 1.0 / 100.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SNupSpacing layout{};
    layout.maxAcross = c.across;
    layout.maxDown = c.down;
    layout.leftMargin = layout.rightMargin = layout.topMargin = layout.bottomMargin = Pt(c.margin);
    layout.hGaps[0] = layout.vGaps[0] = Pt(c.gap);
    const double scale =
        ScaleForFixedLayout(&layout, Pt(c.sheetWidth), Pt(c.sheetHeight), {Pt(c.pageWidth), Pt(c.pageHeight)});
    EXPECT_NEAR(scale, c.expected, 1e-4);
  }
}

TEST_F(NupLayout, ScaledLayoutsFitTheGridOrIgnoreTheLimits) {
  // Scaled to fit 2 x 2 Letter pages on a Letter sheet: half size, one sheet.
  SZvCab* fit = BlankSheetParams(612, 792, "Best", 2, 2);
  ZvCabPutBool(fit, "UseScale", true);
  ZvCabPutAtom(fit, "DoScaling", ASAtomFromString("ToFit"));
  Layout fitLayout(fit, 4, 612, 792);
  SNupSpacing chosen{};
  ASSERT_EQ(fitLayout.Decide(&chosen), kNupLayoutOk);
  EXPECT_NEAR(fitLayout.info.spacing.scale, 0.5, 1e-4);
  EXPECT_EQ(chosen.sheetCount, 1);

  // Fixed 0.5: "FitAcross" and "FitDown" of 1 are not limits.
  SZvCab* fixed = BlankSheetParams(612, 792, "Tall", 1, 1);
  ZvCabPutBool(fixed, "UseScale", true);
  ZvCabPutAtom(fixed, "DoScaling", ASAtomFromString("Fixed"));
  ZvCabPutDouble(fixed, "FixedScale", 0.5);
  Layout fixedLayout(fixed, 4, 612, 792);
  ASSERT_EQ(fixedLayout.Decide(&chosen), kNupLayoutOk);
  EXPECT_EQ(fixedLayout.info.spacing.maxAcross, 0);
  EXPECT_EQ(fixedLayout.info.spacing.maxDown, 0);
  EXPECT_DOUBLE_EQ(fixedLayout.info.spacing.scale, 0.5);
  EXPECT_EQ(chosen.sheetCount, 1);

  // Scaled to fit with no counts: no layout.
  SZvCab* none = BlankSheetParams(612, 792, "Best", 0, 0);
  ZvCabPutBool(none, "UseScale", true);
  Layout noneLayout(none, 4, 612, 792);
  EXPECT_EQ(noneLayout.Decide(), kNupLayoutNoCounts);
}

TEST_F(NupLayout, BackgroundSheetsFollowTheirPagesAndLimitTheSheetCount) {
  // A background file of three Letter pages, used without repeating.
  const std::string background =
      MakeFixturePdf(TestFolder("background") + "/background.pdf", std::vector<FixturePage>(3));
  const auto params = [&background]() {
    SZvCab* p = NupDefaultParams();
    ZvCabPutCab(p, "Page", NewPageSizeBackgroundFromUtf8Path(nullptr, background.c_str(), 0, 2, 0, true));
    ZvCabPutAtom(p, "PageOrientation", ASAtomFromString("Wide"));  // a background keeps its own orientation
    ZvCabPutInt(p, "FitAcross", 0);
    ZvCabPutInt(p, "FitDown", 0);
    return p;
  };
  // 3 background pages hold 3 sheets of one Letter page each; a tall sheet.
  Layout fits(params(), 3, 612, 792);
  ASSERT_EQ(fits.Decide(), kNupLayoutOk);
  EXPECT_EQ(fits.info.spacing.sheetWidth, Pt(612));
  EXPECT_EQ(fits.info.spacing.sheetHeight, Pt(792));
  // 4 sheets needed, 3 supplied.
  Layout tooMany(params(), 4, 612, 792);
  EXPECT_EQ(tooMany.Decide(), kNupLayoutTooManySheets);
}

TEST_F(NupLayout, MissingOrUnreadableSheetSizes) {
  ZvCabPtr none(NupDefaultParams());
  SNupInfo info{};
  NupInfoSetDefault(&info);
  ZvCabToNupSpacing(none.get(), &info, false, false, false);
  SNupSheetSizeCache cache{};
  EXPECT_EQ(NupDecideLayout(none.get(), {&info, &cache}, nullptr), kNupLayoutNoPageSize);
  // A background file that does not exist: its size reads as 0.
  SZvCab* background = NupDefaultParams();
  ZvCabPutCab(background, "Page", NewPageSizeBackgroundFromUtf8Path(nullptr, "/nowhere/b.pdf", 0, 0, 1, true));
  Layout unreadable(background, 1, 612, 792);
  EXPECT_EQ(unreadable.Decide(), kNupLayoutNoSheetWidth);
}

}  // namespace
