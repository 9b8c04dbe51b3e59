// Booklet arithmetic and the alignment arithmetic: the source page of every
// half-sheet slot in each pagination, padding, placement matrices, the bleed
// limits at the spine and the positions of aligned blocks.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

#include "EngineTestSupport.h"
#include "engine/Alignment.h"
#include "engine/Booklet.h"
#include "pdf/Matrices.h"

namespace {

using Sheets = std::vector<std::pair<int, int>>;

// The 1-based (left, right) pages of each sheet of a booklet of n pages.
Sheets BookletSheets(int n, ASInt32 pagination, ASInt32 backs, ASInt32 perSig, bool singleSided) {
  // Rounds the count up to whole blocks before any slot is mapped, because the mapping depends on
  // the padded total. Six saddle-stitched pages become 8, so 7 and 8 in the expected sheets stand
  // for blanks.
  const ASInt32 padded = BookletPaddedCount(n, BookletBlockSize(pagination, backs, perSig, singleSided));
  Sheets out;
  // Slots come in pairs, left then right, and one pair is one side of a sheet. MapPageNumber
  // counts from 0 and answers -1 outside the booklet, so after the + 1 a bad slot would show up as
  // page 0.
  for (ASInt32 s = 0; s + 1 < padded; s += 2)
    out.emplace_back(MapPageNumber(s, pagination, backs, perSig, singleSided, padded) + 1,
                     MapPageNumber(s + 1, pagination, backs, perSig, singleSided, padded) + 1);
  return out;
}

// One row of the table below. The sheets are listed in output order with 1-based page numbers,
// blanks included.
struct PaginationCase {
  const char* name;
  int pages;
  ASInt32 pagination, backs, perSig;
  // Has two roles, by pagination: for cut stacks it selects the single-sided order, while for
  // kBookletMultiple it makes BookletBlockSize pad to whole signatures. That is why the 12-page
  // case passes false and ends in a signature of 4.
  bool singleSided;
  Sheets sheets;
};

TEST(BookletLayout, SheetsHoldTheRightPagesForEachPagination) {
  const PaginationCase cases[] = {
      {"saddle 8", 8, kBookletSingle, kBacksInline, 16, false, {{8, 1}, {2, 7}, {6, 3}, {4, 5}}},
      {"saddle 6 padded to 8", 6, kBookletSingle, kBacksInline, 16, false, {{8, 1}, {2, 7}, {6, 3}, {4, 5}}},
      {"cut stacks double-sided", 8, kBookletCutStacks, kBacksInline, 16, false, {{1, 5}, {6, 2}, {3, 7}, {8, 4}}},
      {"cut stacks single-sided", 8, kBookletCutStacks, kBacksInline, 16, true, {{1, 5}, {2, 6}, {3, 7}, {4, 8}}},
      {"consecutive 3 padded to 4", 3, kBookletConsec, kBacksInline, 16, false, {{1, 2}, {3, 4}}},
      {"consecutive, backs after", 8, kBookletConsec, kBacksAfter, 16, false, {{1, 2}, {5, 6}, {3, 4}, {7, 8}}},
      {"saddle, backs after", 8, kBookletSingle, kBacksAfter, 16, false, {{8, 1}, {6, 3}, {2, 7}, {4, 5}}},
      // Two signatures of 8 pages: each is a saddle-stitched booklet of its own.
      {"signatures of 8",
       16,
       kBookletMultiple,
       kBacksInline,
       8,
       true,
       {{8, 1}, {2, 7}, {6, 3}, {4, 5}, {16, 9}, {10, 15}, {14, 11}, {12, 13}}},
      // Without blank padding to whole signatures the last one is smaller (4 pages).
      {"last signature smaller",
       12,
       kBookletMultiple,
       kBacksInline,
       8,
       false,
       {{8, 1}, {2, 7}, {6, 3}, {4, 5}, {12, 9}, {10, 11}}},
      // Signature sizes that are not whole folded sheets count as the next multiple of 4.
      {"signature of 6 counts as 8", 8, kBookletMultiple, kBacksInline, 6, true, {{8, 1}, {2, 7}, {6, 3}, {4, 5}}},
  };
  // Comparing whole vectors also checks the number of sheets, so wrong padding fails here even
  // when the pages themselves are in order.
  for (const PaginationCase& c : cases)
    EXPECT_EQ(BookletSheets(c.pages, c.pagination, c.backs, c.perSig, c.singleSided), c.sheets) << c.name;
}

// Sweeps the modes as plain integers, with signature sizes that are negative, zero or not a
// multiple of 4, to show that odd settings still give each slot a page of its own.
TEST(BookletLayout, EverySlotMapsToADistinctPage) {
  for (ASInt32 pagination = 0; pagination < 4; ++pagination)
    for (ASInt32 backs = 0; backs < 6; ++backs)
      for (ASInt32 perSig : {-4, 0, 1, 4, 8, 16, 20})
        for (bool single : {false, true})
          for (int n = 1; n <= 40; ++n) {
            const ASInt32 padded = BookletPaddedCount(n, BookletBlockSize(pagination, backs, perSig, single));
            ASSERT_GE(padded, n);
            std::set<ASInt32> seen;
            for (ASInt32 s = 0; s < padded; ++s) {
              const ASInt32 p = MapPageNumber(s, pagination, backs, perSig, single, padded);
              // -1 means "no such slot", which must not happen below the padded count. The ASSERT
              // ends the test at the first bad combination instead of repeating the failure for
              // thousands of others.
              ASSERT_GE(p, 0) << pagination << " " << backs << " " << perSig << " " << n << " slot " << s;
              seen.insert(p);
            }
            // The set drops duplicates, so a size below the padded count means two slots were
            // given the same page.
            EXPECT_EQ(static_cast<ASInt32>(seen.size()), padded)
                << "pagination " << pagination << " backs " << backs << " sig " << perSig << " n " << n;
          }
}

TEST(BookletLayout, BlockSizesAndPadding) {
  struct Case {
    ASInt32 pagination, backs, perSig;
    // Fills the same argument that the sheet tests call singleSided. With signatures of 16 it
    // decides between padding to 16 and padding to 4.
    bool blanks;
    ASInt32 block;
  } const cases[] = {
      {kBookletConsec, kBacksInline, 16, false, 2},    {kBookletConsec, kBacksAfter, 16, false, 4},
      {kBookletSingle, kBacksInline, 16, false, 4},    {kBookletMultiple, kBacksInline, 16, true, 16},
      {kBookletMultiple, kBacksInline, 16, false, 4},  {kBookletCutStacks, kBacksInline, 16, true, 2},
      {kBookletCutStacks, kBacksInline, 16, false, 4}, {kBookletCutStacks, kBacksSeparate, 16, true, 4},
      {kBookletMultiple, kBacksInline, 0, true, 4},
  };
  for (const Case& c : cases) EXPECT_EQ(BookletBlockSize(c.pagination, c.backs, c.perSig, c.blanks), c.block);
  // Rounding up to a multiple of the block: 3 in twos gives 4, while 8 in fours is already whole.
  // No pages need no blanks, and a block of 0 leaves the count unchanged.
  EXPECT_EQ(BookletPaddedCount(3, 2), 4);
  EXPECT_EQ(BookletPaddedCount(8, 4), 8);
  EXPECT_EQ(BookletPaddedCount(0, 4), 0);
  EXPECT_EQ(BookletPaddedCount(5, 0), 5);
  // Slots of an 8-page booklet run from 0 to 7, so the first one past the end and a negative one
  // both give -1.
  EXPECT_EQ(MapPageNumber(8, kBookletSingle, kBacksInline, 16, false, 8), -1);
  EXPECT_EQ(MapPageNumber(-1, kBookletSingle, kBacksInline, 16, false, 8), -1);
}

TEST(BookletLayout, SheetMatricesPlaceThePagesBesideTheSpine) {
  // A 2 x (400 x 500) sheet, margin 10, pages 300 x 400 (left) and 280 x 380 (right), largest 300 x 400.
  const SBookletSheetGeometry g{800, 500, 10, 1.0, 300, 400, 280, 380, 300, 400};
  // Upright, centred pages share the 390 points between margin and spine: left 10 + (390 - 300) /
  // 2 = 55, right 400 + (390 - 280) / 2 = 455. Centring on the spine puts the left page at 400 -
  // 300 = 100 and the right one at 400.
  struct Case {
    ASInt32 align;
    // Inverting turns the centred layouts about the middle of the sheet, so 55 becomes 800 - 55 =
    // 745. The bottom-left layout turns within its own 600 x 400 block instead and keeps its
    // margin: 10 becomes 620 - 10 = 610.
    bool invert;
    SZvDoubleMatrix left, right;
  } const cases[] = {
      {kBookletCentrePages, false, {1, 0, 0, 1, 55, 50}, {1, 0, 0, 1, 455, 60}},
      {kBookletCentreSpine, false, {1, 0, 0, 1, 100, 50}, {1, 0, 0, 1, 400, 60}},
      {kBookletBottomLeft, false, {1, 0, 0, 1, 10, 10}, {1, 0, 0, 1, 310, 10}},
      {kBookletCentrePages, true, {-1, 0, 0, -1, 745, 450}, {-1, 0, 0, -1, 345, 440}},
      {kBookletCentreSpine, true, {-1, 0, 0, -1, 700, 450}, {-1, 0, 0, -1, 400, 440}},
      {kBookletBottomLeft, true, {-1, 0, 0, -1, 610, 410}, {-1, 0, 0, -1, 310, 410}},
  };
  for (const Case& c : cases) {
    SZvDoubleMatrix l{}, r{};
    BookletSheetMatrices(g, c.align, c.invert, &l, &r);
    for (auto [got, want] : {std::pair{l, c.left}, std::pair{r, c.right}}) {
      EXPECT_DOUBLE_EQ(got.a, want.a) << c.align << c.invert;
      EXPECT_DOUBLE_EQ(got.d, want.d) << c.align << c.invert;
      EXPECT_DOUBLE_EQ(got.h, want.h) << c.align << c.invert;
      EXPECT_DOUBLE_EQ(got.v, want.v) << c.align << c.invert;
    }
  }
}

TEST(BookletLayout, SpineChokesAndSheetSizes) {
  // Half sheet 400 wide, margin 10: a 300-point page leaves (390 - 300) / 2 = 45 points at the spine.
  EXPECT_EQ(BookletSpineChoke(kBookletCentrePages, Fx(800), Fx(10), Fx(300)), Fx(45));
  // A page wider than its half would give (390 - 500) / 2 = -55, which is held at 0. The other two
  // alignments leave no gap between page and spine.
  EXPECT_EQ(BookletSpineChoke(kBookletCentrePages, Fx(800), Fx(10), Fx(500)), 0);
  EXPECT_EQ(BookletSpineChoke(kBookletCentreSpine, Fx(800), Fx(10), Fx(300)), 0);
  EXPECT_EQ(BookletSpineChoke(kBookletBottomLeft, Fx(800), Fx(10), Fx(300)), 0);
  const ASFixedPoint largest{Fx(300), Fx(400)};
  // The sufficient size is two of the largest pages side by side plus a margin on each edge: 2 x
  // 300 + 2 x 10 = 620 wide and 400 + 2 x 10 = 420 high.
  ASFixedPoint got = BookletSheetSize(kBookletSizeSufficient, largest, Fx(10), nullptr);
  EXPECT_EQ(got.h, Fx(620));
  EXPECT_EQ(got.v, Fx(420));
  got = BookletSheetSize(kBookletSizeLetterWide, largest, 0, nullptr);
  EXPECT_EQ(got.h, Fx(792));
  EXPECT_EQ(got.v, Fx(612));
  got = BookletSheetSize(kBookletSizeA4Wide, largest, 0, nullptr);
  // 297 mm is about 841.8898 points, or 55174087.56 in 16.16 fixed point. The expected width has
  // the fraction cut off, not rounded.
  EXPECT_EQ(got.h, 55174087);
  const ASFixedPoint custom{Fx(1000), Fx(700)};
  got = BookletSheetSize(kBookletSizeCustom, largest, 0, &custom);
  EXPECT_EQ(got.h, Fx(1000));
}

// ---- Alignment

TEST(Alignment, CornerTranslationPositionsABlock) {
  // Offsets push the block inwards from the edge it is aligned to: right gives 600 - 100 - 10 =
  // 490, top 800 - 50 - 20 = 730. On a centred axis they are added, so x is 250 + 10 = 260. The
  // unknown alignment 9 acts as bottom left.
  const ASFixedPoint page{Fx(600), Fx(800)};
  struct Case {
    ASInt32 align;
    double x, y;
  } const cases[] = {
      {kAlignBL, 10, 20},   {kAlignBC, 260, 20}, {kAlignBR, 490, 20}, {kAlignTL, 10, 730}, {kAlignTC, 260, 730},
      {kAlignTR, 490, 730}, {kAlignL, 10, 395},  {kAlignR, 490, 395}, {kAlignC, 260, 395}, {9, 10, 20},
  };
  for (const Case& c : cases) {
    // The offsets go in and the position comes out through the same variables, so they must be set
    // afresh for each case.
    ASFixed x = Fx(10), y = Fx(20);
    CornerTranslation(&x, &y, Fx(100), Fx(50), c.align, page, kRotate0, nullptr);
    EXPECT_EQ(x, Fx(c.x)) << c.align;
    EXPECT_EQ(y, Fx(c.y)) << c.align;
    double fx = 10, fy = 20;
    CornerTranslationFloat(&fx, &fy, 100, 50, c.align, 600, 800);
    EXPECT_DOUBLE_EQ(fx, c.x) << c.align;
    EXPECT_DOUBLE_EQ(fy, c.y) << c.align;
  }
}

// Here y is the distance down from the top of the page, so bottom left gives 800 - 50 - 20 = 730.
// The centred case subtracts the offset, 375 - 20 = 355, since moving up makes y smaller.
// Alignment 12 falls back to bottom left.
TEST(Alignment, CornerTranslation2MeasuresFromTheTop) {
  const ASFixedPoint page{Fx(600), Fx(800)};
  struct Case {
    ASInt32 align;
    double y;
  } const cases[] = {{kAlignBL, 730}, {kAlignTR, 20}, {kAlignC, 355}, {12, 730}};
  for (const Case& c : cases) {
    ASFixed x = Fx(10), y = Fx(20);
    CornerTranslation2(&x, &y, Fx(100), Fx(50), c.align, page, kRotate0, nullptr);
    EXPECT_EQ(y, Fx(c.y)) << c.align;
  }
}

TEST(Alignment, TurnedBlocksLandOnTheirPosition) {
  // A 100 x 50 block drawn at the position under the matrix covers exactly
  // the turned block's area, for every quarter turn.
  const ASFixedPoint page{Fx(600), Fx(800)};
  for (ASInt32 rotate : {kRotate0, kRotate90, kRotate180, kRotate270}) {
    ASFixed x = Fx(30), y = Fx(40);
    ASFixedMatrix m{};
    CornerTranslation(&x, &y, Fx(100), Fx(50), kAlignBL, page, rotate, &m);
    // A quarter turn swaps the sides of the area covered: the block then spans 30 to 80 across and
    // 40 to 140 up.
    const bool quarter = rotate == kRotate90 || rotate == kRotate270;
    const ASFixed w = quarter ? Fx(50) : Fx(100), h = quarter ? Fx(100) : Fx(50);
    ASFixedRect drawn{Fx(30), Fx(90), Fx(130), Fx(40)};
    ASFixedRect landed = TransformRectByMatrix(drawn, m);
    // Turning can exchange left with right and top with bottom, so the edges are compared by min
    // and max.
    EXPECT_EQ(std::min(landed.left, landed.right), Fx(30)) << rotate;
    EXPECT_EQ(std::max(landed.left, landed.right), Fx(30) + w) << rotate;
    EXPECT_EQ(std::min(landed.top, landed.bottom), Fx(40)) << rotate;
    EXPECT_EQ(std::max(landed.top, landed.bottom), Fx(40) + h) << rotate;
  }
}

}  // namespace
