// The bucket grid of a sheet's cells answers every neighbour question as a
// walk over all cells does (checked against such a walk on random sheets:
// grids with gaps, overlapping and degenerate cells, cells far apart), and
// its cost per cell stays the same as the cells grow in number.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

#include "EngineTestSupport.h"
#include "engine/NupSheets.h"
#include "engine/SheetCellIndex.h"
#include "tests/support/CpuTime.h"

namespace {

// ---- The walk over all cells, as the definitions read.

bool Overlaps(const ASFixedRect& c, const ASFixedRect& r) {
  return c.left < r.right && r.left < c.right && c.bottom < r.top && r.bottom < c.top;
}

ASFixedRect WalkChoke(const std::vector<SSheetLayoutItem>& items, int index) {
  const ASFixedRect& me = items[index].cellRect;
  std::int64_t left = INT64_MAX, top = INT64_MAX, right = INT64_MAX, bottom = INT64_MAX;
  auto take = [](std::int64_t* side, std::int64_t v) { *side = std::min(*side, std::max<std::int64_t>(v, 0)); };
  for (int j = 0; j < static_cast<int>(items.size()); ++j) {
    if (j == index) continue;
    const ASFixedRect& o = items[j].cellRect;
    if (o.bottom < me.top && me.bottom < o.top) {
      if (o.left < me.left) take(&left, (std::int64_t{me.left} - o.right) / 2);
      if (me.right < o.right) take(&right, (std::int64_t{o.left} - me.right) / 2);
    }
    if (o.left < me.right && me.left < o.right) {
      if (o.bottom < me.bottom) take(&bottom, (std::int64_t{me.bottom} - o.top) / 2);
      if (me.top < o.top) take(&top, (std::int64_t{o.bottom} - me.top) / 2);
    }
  }
  auto out = [](std::int64_t v) {
    return v == INT64_MAX ? ASFixed{-65536} : static_cast<ASFixed>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
  };
  return {out(left), out(top), out(right), out(bottom)};
}

int WalkRight(const std::vector<SSheetLayoutItem>& items, int index) {
  const ASFixedRect& me = items[index].cellRect;
  int best = -1;
  for (int j = 0; j < static_cast<int>(items.size()); ++j) {
    const ASFixedRect& o = items[j].cellRect;
    if (j == index || o.left < me.right || !(o.top > me.bottom && o.bottom < me.top)) continue;
    if (best < 0) {
      best = j;
      continue;
    }
    const ASFixedRect& b = items[best].cellRect;
    if (o.left < b.left ||
        (o.left == b.left && std::llabs(std::int64_t{o.top} - me.top) < std::llabs(std::int64_t{b.top} - me.top)))
      best = j;
  }
  return best;
}

int WalkBelow(const std::vector<SSheetLayoutItem>& items, int index) {
  const ASFixedRect& me = items[index].cellRect;
  int best = -1;
  for (int j = 0; j < static_cast<int>(items.size()); ++j) {
    const ASFixedRect& o = items[j].cellRect;
    if (j == index || !(o.left < me.right && o.top <= me.bottom && o.right > me.left)) continue;
    if (best < 0) {
      best = j;
      continue;
    }
    const ASFixedRect& b = items[best].cellRect;
    if (o.top > b.top ||
        (o.top == b.top && std::llabs(std::int64_t{o.left} - me.left) < std::llabs(std::int64_t{b.left} - me.left)))
      best = j;
  }
  return best;
}

SSheetLayoutItem Cell(std::int64_t l, std::int64_t b, std::int64_t r, std::int64_t t) {
  return SSheetLayoutItem{
      {static_cast<ASFixed>(l), static_cast<ASFixed>(t), static_cast<ASFixed>(r), static_cast<ASFixed>(b)},
      {},
      0,
      kRotate0};
}

// A sheet of one of several kinds, from the seed.
std::vector<SSheetLayoutItem> RandomSheet(unsigned seed) {
  std::mt19937 random(seed);
  auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  std::vector<SSheetLayoutItem> items;
  switch (seed % 4) {
    case 0: {  // a grid with gaps, some cells left out
      const int across = pick(1, 12), down = pick(1, 12), w = pick(5, 90), h = pick(5, 90), gx = pick(0, 20),
                gy = pick(0, 20);
      for (int c = 0; c < across; ++c)
        for (int r = 0; r < down; ++r)
          if (pick(0, 9) > 0)
            items.push_back(Cell(Fx(c * (w + gx)), Fx(r * (h + gy)), Fx(c * (w + gx) + w), Fx(r * (h + gy) + h)));
      break;
    }
    case 1: {  // cells anywhere, overlapping, of very different sizes
      const int n = pick(1, 80);
      for (int i = 0; i < n; ++i) {
        const int l = pick(-200, 600), b = pick(-200, 600), w = pick(0, pick(0, 1) ? 30 : 700), h = pick(0, 300);
        items.push_back(Cell(Fx(l), Fx(b), Fx(l + w), Fx(b + h)));
      }
      break;
    }
    case 2: {  // sides in either order, equal edges, cells on the same place
      const int n = pick(1, 60);
      for (int i = 0; i < n; ++i) {
        const int a = pick(0, 20) * 10, b = pick(0, 20) * 10, c = pick(0, 20) * 10, d = pick(0, 20) * 10;
        items.push_back(Cell(Fx(a), Fx(b), Fx(c), Fx(d)));
      }
      break;
    }
    default: {  // two clusters far apart, fractions of a point
      const int n = pick(2, 60);
      for (int i = 0; i < n; ++i) {
        const std::int64_t base = (i % 2) ? std::int64_t{Fx(9000)} : 0;
        const std::int64_t l = base + pick(0, 200 * 65536), b = pick(0, 200 * 65536);
        items.push_back(Cell(l, b, l + pick(1, 40 * 65536), b + pick(1, 40 * 65536)));
      }
      break;
    }
  }
  return items;
}

TEST(SheetCellIndex, AnswersAsTheWalkOverAllCellsOnRandomSheets) {
  for (unsigned seed = 1; seed <= 400; ++seed) {
    const std::vector<SSheetLayoutItem> items = RandomSheet(seed);
    const ASInt32 n = static_cast<ASInt32>(items.size());
    const SSheetCellIndex index = SheetCellIndexBuild(items.data(), n);
    std::mt19937 random(seed * 7919);
    for (int i = 0; i < n; ++i) {
      const ASFixedRect walk = WalkChoke(items, i), grid = SheetCellIndexBleedChoke(index, i);
      ASSERT_EQ(grid.left, walk.left) << "seed " << seed << " cell " << i;
      ASSERT_EQ(grid.top, walk.top) << "seed " << seed << " cell " << i;
      ASSERT_EQ(grid.right, walk.right) << "seed " << seed << " cell " << i;
      ASSERT_EQ(grid.bottom, walk.bottom) << "seed " << seed << " cell " << i;
      ASSERT_EQ(SheetCellIndexRightNeighbour(index, i), WalkRight(items, i)) << "seed " << seed << " cell " << i;
      ASSERT_EQ(SheetCellIndexBelowNeighbour(index, i), WalkBelow(items, i)) << "seed " << seed << " cell " << i;
      // Zones beside the cell's corners and rectangles anywhere.
      for (int k = 0; k < 4; ++k) {
        const ASFixedRect& c = items[i].cellRect;
        const std::int64_t x = (k % 2 ? c.right : c.left) + std::uniform_int_distribution<int>(-40, 40)(random) * 65536;
        const std::int64_t y = (k / 2 ? c.top : c.bottom) + std::uniform_int_distribution<int>(-40, 40)(random) * 65536;
        const ASFixedRect zone{static_cast<ASFixed>(x), static_cast<ASFixed>(y + 10 * 65536),
                               static_cast<ASFixed>(x + 20 * 65536), static_cast<ASFixed>(y)};
        bool walk = false;
        for (const SSheetLayoutItem& o : items) walk = walk || Overlaps(o.cellRect, zone);
        ASSERT_EQ(SheetCellIndexAnyOverlap(index, zone), walk) << "seed " << seed << " cell " << i;
      }
    }
  }
}

// Bleed limits and crop-mark neighbours of every cell of a grid: the time per
// cell at 40,000 cells is about that at 2,500 (a walk over all cells for each
// would take 16 times as long per cell).
TEST(SheetCellIndex, CostPerCellStaysTheSameAsTheCellsGrow) {
  auto perCell = [](int side) {
    std::vector<SSheetLayoutItem> items;
    for (int c = 0; c < side; ++c)
      for (int r = 0; r < side; ++r) items.push_back(Cell(Fx(c * 12), Fx(r * 8), Fx(c * 12 + 10), Fx(r * 8 + 6)));
    const double start = ThreadCpuSeconds();
    const ASInt32 n = static_cast<ASInt32>(items.size());
    const SSheetCellIndex index = SheetCellIndexBuild(items.data(), n);
    std::int64_t sum = 0;
    for (ASInt32 i = 0; i < n; ++i) {
      sum += SheetCellIndexBleedChoke(index, i).left + SheetCellIndexNeighbourBits(index, items[i].cellRect, Fx(40));
      sum += SheetCellIndexRightNeighbour(index, i) + SheetCellIndexBelowNeighbour(index, i);
    }
    EXPECT_NE(sum, 0);
    return (ThreadCpuSeconds() - start) / n;
  };
  perCell(50);  // warm up
  const double small = perCell(50), large = perCell(200);
  EXPECT_LT(large, 4 * small) << small * 1e6 << " us a cell at 2,500 cells, " << large * 1e6 << " at 40,000";
}

}  // namespace
