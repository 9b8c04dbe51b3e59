// The bucket grid of a sheet's cells (see SheetCellIndex.h).
//
// Every cell goes into each bucket its rectangle touches (its sides taken in
// either order). A question about one side of a cell walks the buckets
// outwards from that side, through the band of rows (or columns) the cell
// covers, and stops at the first bucket boundary that no unvisited cell can
// beat: a cell first met beyond that boundary lies wholly beyond it. So the
// answer is the one a walk over every cell gives, ties included.
#include "engine/SheetCellIndex.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "engine/NupSheets.h"

namespace {

constexpr ASFixed kNoLimit = -65536;

struct Span {
  std::int64_t low, high;
};
Span XSpan(const ASFixedRect& r) {
  return {std::min<std::int64_t>(r.left, r.right), std::max<std::int64_t>(r.left, r.right)};
}
Span YSpan(const ASFixedRect& r) {
  return {std::min<std::int64_t>(r.bottom, r.top), std::max<std::int64_t>(r.bottom, r.top)};
}

ASFixed Sat(std::int64_t value) {
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<ASFixed>(value);
}

std::int64_t Column(const SSheetCellIndex& x, std::int64_t at) {
  if (at <= x.left) return 0;
  return std::min<std::int64_t>((at - x.left) / x.bucketWidth, x.columns - 1);
}
std::int64_t Row(const SSheetCellIndex& x, std::int64_t at) {
  if (at <= x.bottom) return 0;
  return std::min<std::int64_t>((at - x.bottom) / x.bucketHeight, x.rows - 1);
}
std::int64_t ColumnStart(const SSheetCellIndex& x, std::int64_t c) { return x.left + c * x.bucketWidth; }
std::int64_t RowStart(const SSheetCellIndex& x, std::int64_t r) { return x.bottom + r * x.bucketHeight; }

template <class Visit>
void VisitBucket(const SSheetCellIndex& x, std::int64_t column, std::int64_t row, Visit&& visit) {
  const auto b = static_cast<std::size_t>(row * x.columns + column);
  for (ASInt32 k = x.starts[b]; k < x.starts[b + 1]; ++k) visit(x.entries[static_cast<std::size_t>(k)]);
}

// Visits the buckets of the columns from `from` on in the direction step
// (+1 or -1), each through the rows low to high, until done(column) says
// that nothing further out can change the answer.
template <class Visit, class Done>
void WalkColumns(const SSheetCellIndex& x, std::int64_t from, int step, Span rows, Visit&& visit, Done&& done) {
  for (std::int64_t c = from; c >= 0 && c < x.columns; c += step) {
    for (std::int64_t r = rows.low; r <= rows.high; ++r) VisitBucket(x, c, r, visit);
    if (done(c)) return;
  }
}
template <class Visit, class Done>
void WalkRows(const SSheetCellIndex& x, std::int64_t from, int step, Span columns, Visit&& visit, Done&& done) {
  for (std::int64_t r = from; r >= 0 && r < x.rows; r += step) {
    for (std::int64_t c = columns.low; c <= columns.high; ++c) VisitBucket(x, c, r, visit);
    if (done(r)) return;
  }
}

Span RowsOf(const SSheetCellIndex& x, const ASFixedRect& r) {
  const Span s = YSpan(r);
  return {Row(x, s.low), Row(x, s.high)};
}
Span ColumnsOf(const SSheetCellIndex& x, const ASFixedRect& r) {
  const Span s = XSpan(r);
  return {Column(x, s.low), Column(x, s.high)};
}

// The buckets the cells of a grid of these bucket sizes would fill in all.
std::int64_t EntriesFor(const SSheetCellIndex& x) {
  std::int64_t total = 0;
  for (ASInt32 i = 0; i < x.count; ++i) {
    const Span c = ColumnsOf(x, x.items[i].cellRect), r = RowsOf(x, x.items[i].cellRect);
    total += (c.high - c.low + 1) * (r.high - r.low + 1);
  }
  return total;
}

// Half the distance, never below 0; the limit of a side with no candidate.
std::int64_t HalfGap(std::int64_t gap) { return std::max<std::int64_t>(gap / 2, 0); }

}  // namespace

SSheetCellIndex SheetCellIndexBuild(const SSheetLayoutItem* items, ASInt32 count) {
  SSheetCellIndex x;
  x.items = items;
  x.count = std::max<ASInt32>(count, 0);
  if (x.count == 0) return x;
  std::int64_t minX = INT64_MAX, maxX = INT64_MIN, minY = INT64_MAX, maxY = INT64_MIN;
  double widths = 0, heights = 0;
  for (ASInt32 i = 0; i < x.count; ++i) {
    const Span h = XSpan(items[i].cellRect), v = YSpan(items[i].cellRect);
    minX = std::min(minX, h.low);
    maxX = std::max(maxX, h.high);
    minY = std::min(minY, v.low);
    maxY = std::max(maxY, v.high);
    widths += static_cast<double>(h.high - h.low);
    heights += static_cast<double>(v.high - v.low);
  }
  x.left = minX;
  x.bottom = minY;
  // Buckets about a cell in size, at least a point; coarser while the grid
  // would hold more than a few buckets or entries a cell (cells of very
  // different sizes), where a finer grid would cost more than it saves.
  x.bucketWidth = std::max<std::int64_t>(65536, static_cast<std::int64_t>(widths / x.count));
  x.bucketHeight = std::max<std::int64_t>(65536, static_cast<std::int64_t>(heights / x.count));
  const std::int64_t maxBuckets = 4 * std::int64_t{x.count} + 16, maxEntries = 16 * std::int64_t{x.count} + 1024;
  for (;;) {
    x.columns = (maxX - minX) / x.bucketWidth + 1;
    x.rows = (maxY - minY) / x.bucketHeight + 1;
    const bool coarser = x.columns * x.rows > maxBuckets || (x.columns * x.rows > 1 && EntriesFor(x) > maxEntries);
    if (!coarser) break;
    if (x.columns >= x.rows) x.bucketWidth *= 2;
    else x.bucketHeight *= 2;
  }
  x.starts.assign(static_cast<std::size_t>(x.columns * x.rows + 1), 0);
  auto eachBucket = [&](ASInt32 i, auto&& use) {
    const Span c = ColumnsOf(x, items[i].cellRect), r = RowsOf(x, items[i].cellRect);
    for (std::int64_t row = r.low; row <= r.high; ++row)
      for (std::int64_t column = c.low; column <= c.high; ++column)
        use(static_cast<std::size_t>(row * x.columns + column));
  };
  for (ASInt32 i = 0; i < x.count; ++i) eachBucket(i, [&](std::size_t b) { ++x.starts[b + 1]; });
  for (std::size_t b = 1; b < x.starts.size(); ++b) x.starts[b] += x.starts[b - 1];
  x.entries.resize(static_cast<std::size_t>(x.starts.back()));
  std::vector<ASInt32> fill(x.starts.begin(), x.starts.end() - 1);
  for (ASInt32 i = 0; i < x.count; ++i)
    eachBucket(i, [&](std::size_t b) { x.entries[static_cast<std::size_t>(fill[b]++)] = i; });
  return x;
}

bool SheetCellIndexAnyOverlap(const SSheetCellIndex& x, const ASFixedRect& rect) {
  if (x.count == 0) return false;
  const Span c = ColumnsOf(x, rect), r = RowsOf(x, rect);
  for (std::int64_t row = r.low; row <= r.high; ++row) {
    for (std::int64_t column = c.low; column <= c.high; ++column) {
      bool hit = false;
      VisitBucket(x, column, row, [&](ASInt32 j) {
        const ASFixedRect& o = x.items[j].cellRect;
        hit = hit || (o.left < rect.right && rect.left < o.right && o.bottom < rect.top && rect.bottom < o.top);
      });
      if (hit) return true;
    }
  }
  return false;
}

ASFixedRect SheetCellIndexBleedChoke(const SSheetCellIndex& x, ASInt32 item) {
  const ASFixedRect& me = x.items[item].cellRect;
  auto beside = [&](const ASFixedRect& o) { return o.bottom < me.top && me.bottom < o.top; };  // overlap in height
  auto above = [&](const ASFixedRect& o) { return o.left < me.right && me.left < o.right; };   // overlap in width
  // Left: the largest right edge of the cells left of it.
  std::int64_t nearest = INT64_MIN;
  WalkColumns(
      x, Column(x, me.left), -1, RowsOf(x, me),
      [&](ASInt32 j) {
        const ASFixedRect& o = x.items[j].cellRect;
        if (j != item && beside(o) && o.left < me.left) nearest = std::max<std::int64_t>(nearest, o.right);
      },
      [&](std::int64_t c) { return nearest >= ColumnStart(x, c); });
  const std::int64_t left = nearest == INT64_MIN ? kNoLimit : Sat(HalfGap(std::int64_t{me.left} - nearest));
  // Right: the smallest left edge of the cells reaching further right.
  nearest = INT64_MAX;
  WalkColumns(
      x, Column(x, me.right), 1, RowsOf(x, me),
      [&](ASInt32 j) {
        const ASFixedRect& o = x.items[j].cellRect;
        if (j != item && beside(o) && me.right < o.right) nearest = std::min<std::int64_t>(nearest, o.left);
      },
      [&](std::int64_t c) { return nearest <= ColumnStart(x, c + 1); });
  const std::int64_t right = nearest == INT64_MAX ? kNoLimit : Sat(HalfGap(nearest - me.right));
  // Below: the largest top of the cells reaching lower.
  nearest = INT64_MIN;
  WalkRows(
      x, Row(x, me.bottom), -1, ColumnsOf(x, me),
      [&](ASInt32 j) {
        const ASFixedRect& o = x.items[j].cellRect;
        if (j != item && above(o) && o.bottom < me.bottom) nearest = std::max<std::int64_t>(nearest, o.top);
      },
      [&](std::int64_t r) { return nearest >= RowStart(x, r); });
  const std::int64_t bottom = nearest == INT64_MIN ? kNoLimit : Sat(HalfGap(std::int64_t{me.bottom} - nearest));
  // Above: the smallest bottom of the cells reaching higher.
  nearest = INT64_MAX;
  WalkRows(
      x, Row(x, me.top), 1, ColumnsOf(x, me),
      [&](ASInt32 j) {
        const ASFixedRect& o = x.items[j].cellRect;
        if (j != item && above(o) && me.top < o.top) nearest = std::min<std::int64_t>(nearest, o.bottom);
      },
      [&](std::int64_t r) { return nearest <= RowStart(x, r + 1); });
  const std::int64_t top = nearest == INT64_MAX ? kNoLimit : Sat(HalfGap(nearest - me.top));
  return {static_cast<ASFixed>(left), static_cast<ASFixed>(top), static_cast<ASFixed>(right),
          static_cast<ASFixed>(bottom)};
}

ASInt32 SheetCellIndexNeighbourBits(const SSheetCellIndex& x, const ASFixedRect& cell, ASFixed zone) {
  const std::int64_t L = cell.left, T = cell.top, R = cell.right, B = cell.bottom, g = zone;
  constexpr std::int64_t ten = 10 * 65536, half = 32768;
  struct Zone {
    std::int64_t x0, x1, y0, y1;
    ASInt32 bit;
  };
  const Zone zones[] = {
      {L - g, L - half, B - ten, B + ten, 64},       {R + half, R + g, B - ten, B + ten, 16},
      {R + half, R + g, T - ten, T + ten, 1},        {L - g, L - half, T - ten, T + ten, 4},
      {L - ten, L + ten, B - g, B - half, 128},      {R - ten, R + ten, B - g, B - half, 32},
      {R - ten, R + ten, T + half, T + g - half, 2}, {L - ten, L + ten, T + half, T + g - half, 8},
  };
  ASInt32 bits = 0;
  for (const Zone& z : zones)
    if (SheetCellIndexAnyOverlap(x, {Sat(z.x0), Sat(z.y1), Sat(z.x1), Sat(z.y0)})) bits |= z.bit;
  return bits;
}

ASInt32 SheetCellIndexRightNeighbour(const SSheetCellIndex& x, ASInt32 item) {
  const ASFixedRect& me = x.items[item].cellRect;
  // The smallest left edge, then the top nearest to the item's, then the first in the list.
  ASInt32 best = -1;
  auto better = [&](ASInt32 j) {
    if (best < 0) return true;
    const ASFixedRect &o = x.items[j].cellRect, &b = x.items[best].cellRect;
    if (o.left != b.left) return o.left < b.left;
    const std::int64_t nearNew = std::llabs(std::int64_t{o.top} - me.top),
                       nearOld = std::llabs(std::int64_t{b.top} - me.top);
    return nearNew != nearOld ? nearNew < nearOld : j < best;
  };
  WalkColumns(
      x, Column(x, me.right), 1, RowsOf(x, me),
      [&](ASInt32 j) {
        const ASFixedRect& o = x.items[j].cellRect;
        if (j != item && o.left >= me.right && o.top > me.bottom && o.bottom < me.top && better(j)) best = j;
      },
      [&](std::int64_t c) { return best >= 0 && x.items[best].cellRect.left < ColumnStart(x, c + 1); });
  return best;
}

ASInt32 SheetCellIndexBelowNeighbour(const SSheetCellIndex& x, ASInt32 item) {
  const ASFixedRect& me = x.items[item].cellRect;
  // The largest top, then the left edge nearest to the item's, then the first in the list.
  ASInt32 best = -1;
  auto better = [&](ASInt32 j) {
    if (best < 0) return true;
    const ASFixedRect &o = x.items[j].cellRect, &b = x.items[best].cellRect;
    if (o.top != b.top) return o.top > b.top;
    const std::int64_t nearNew = std::llabs(std::int64_t{o.left} - me.left),
                       nearOld = std::llabs(std::int64_t{b.left} - me.left);
    return nearNew != nearOld ? nearNew < nearOld : j < best;
  };
  WalkRows(
      x, Row(x, me.bottom), -1, ColumnsOf(x, me),
      [&](ASInt32 j) {
        const ASFixedRect& o = x.items[j].cellRect;
        if (j != item && o.left < me.right && o.top <= me.bottom && o.right > me.left && better(j)) best = j;
      },
      [&](std::int64_t r) { return best >= 0 && x.items[best].cellRect.top >= RowStart(x, r); });
  return best;
}
