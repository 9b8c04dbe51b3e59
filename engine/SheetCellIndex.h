// A bucket grid over the cells of one sheet, for the neighbour questions that
// bleed limits and crop marks ask of every cell: which cell lies nearest on
// each side, and whether any cell overlaps a zone beside a corner. Step and
// repeat puts up to a million cells on one sheet, so asking every other cell
// for each would cost the square of the cells; through the grid a question
// looks only at the buckets around its cell. Every answer is exactly the one
// a walk over all cells gives (the definitions are with the functions in
// NupSheets.h), whatever the cells: overlapping, degenerate or far apart.
#pragma once
#include <cstdint>
#include <vector>

#include "host/api/HostCalls.h"

struct SSheetLayoutItem;

struct SSheetCellIndex {
  const SSheetLayoutItem* items = nullptr;  // not owned; must outlive the index
  ASInt32 count = 0;
  std::int64_t left = 0, bottom = 0;  // the grid's lower left corner (16.16)
  std::int64_t bucketWidth = 1, bucketHeight = 1;
  std::int64_t columns = 0, rows = 0;
  std::vector<ASInt32> starts;   // bucket b holds entries[starts[b]] to entries[starts[b + 1] - 1]
  std::vector<ASInt32> entries;  // item numbers, each in every bucket its cell touches
};

// The index of the cells of items (count of them).
SSheetCellIndex SheetCellIndexBuild(const SSheetLayoutItem* items, ASInt32 count);
// True when a cell overlaps rect with positive area (strict on all four sides).
bool SheetCellIndexAnyOverlap(const SSheetCellIndex& index, const ASFixedRect& rect);
// The bleed limits of cell `item` against the others: left, top, right,
// bottom, half the gap to the nearest cell on that side (0 when they touch or
// overlap), -65536 when no cell lies on that side.
ASFixedRect SheetCellIndexBleedChoke(const SSheetCellIndex& index, ASInt32 item);
// The crop-mark neighbour bits of a cell for the zone size (16.16).
ASInt32 SheetCellIndexNeighbourBits(const SSheetCellIndex& index, const ASFixedRect& cell, ASFixed zone);
// The cell whose inter-page marks the item shares on its right (below it); -1 when none.
ASInt32 SheetCellIndexRightNeighbour(const SSheetCellIndex& index, ASInt32 item);
ASInt32 SheetCellIndexBelowNeighbour(const SSheetCellIndex& index, ASInt32 item);
