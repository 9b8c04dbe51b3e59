// The n-up and step-and-repeat layout calculation, the sheet alignment pass
// and the readers of the mirroring and alignment parameters.
#include "engine/NupSpacing.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "core/cabinet/ZvCab.h"
#include "core/cabinet/ZvCabValues.h"
#include "engine/ImposePrefs.h"
#include "engine/NupKeys.h"
#include "pdf/Matrices.h"

namespace {

// The most columns or rows of a step-and-repeat grid: a grid must fit the
// 16-bit fields, and a tiny page on a large sheet must not ask for millions of cells.
constexpr std::int64_t kMaxGridCount = 1000;

// Layout sums are built in 64 bits because 16.16 lengths reach only about 32767 points; a long row
// or tall sheet pins to the 32-bit limit here instead of wrapping to a negative length.
ASInt32 Sat(std::int64_t value) {
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<ASInt32>(value);
}

// A count of at least 1 keeps the modulo and division in Gap and GapSum from dividing by zero.
ASInt32 ClampGapCount(ASInt32 count) { return std::clamp<ASInt32>(count, 1, kNupMaxGaps); }

// The gap after column (row) k, used cyclically.
std::int64_t Gap(const ASInt32* gaps, ASInt32 count, std::int64_t k) { return gaps[k % count]; }

// The sum of the first n gaps, taken cyclically.
std::int64_t GapSum(const ASInt32* gaps, ASInt32 count, std::int64_t n) {
  // A single column or row asks for the sum of 0 gaps, so it adds nothing.
  if (n <= 0) return 0;
  std::int64_t cycle = 0;
  for (ASInt32 i = 0; i < count; ++i) cycle += gaps[i];
  // Whole cycles are multiplied and only the remainder is walked: with gaps 10 and 20 and n = 5,
  // two cycles give 60 and the fifth gap adds 10, making 70.
  std::int64_t sum = (n / count) * cycle;
  for (std::int64_t i = 0; i < n % count; ++i) sum += gaps[i];
  return sum;
}

// How many cells of size `cell` fit across `usable` with the gaps.
std::int64_t CountCells(std::int64_t usable, std::int64_t cell, const ASInt32* gaps, ASInt32 gapCount) {
  // With one gap the count has a closed form: n cells need n * c + (n - 1) * g, which is at most u
  // when n is at most (u + g) / (c + g). For u = 320, c = 100 and g = 10 this is 330 / 110, so 3
  // cells, an exact fit included.
  if (gapCount == 1) {
    const float u = static_cast<float>(usable) * (1.0f / 65536.0f);
    const float c = static_cast<float>(cell) * (1.0f / 65536.0f);
    const float g = static_cast<float>(gaps[0]) * (1.0f / 65536.0f);
    const float step = c + g;
    // A zero or negative step (zero-width page, gaps eating the page) would
    // divide by zero or give any count: nothing fits.
    if (!(step > 0.0f)) return 0;
    const float n = std::floor((u + g) / step);
    if (!(n > 0.0f)) return 0;
    // The limit is tested while n is still a float, since converting a float too large for the
    // integer type is undefined.
    return n >= static_cast<float>(kMaxGridCount) ? kMaxGridCount : static_cast<std::int64_t>(n);
  }
  // This path is strict: a cell that takes up exactly the usable length counts as not fitting. The
  // callers pass a length already widened by the fit tolerance.
  if (cell >= usable) return 0;
  // A cycle of gaps that does not use up any room would never end the count.
  std::int64_t cycle = 0;
  for (ASInt32 i = 0; i < gapCount; ++i) cycle += gaps[i] + cell;
  if (cycle <= 0) return 0;
  // m is the room left beyond the cells counted so far plus the next one's predecessor: for 320
  // usable, cells of 100 and gaps 10 and 20, it starts at 220, falls to 110 (n = 1), then to -10
  // (n = 2), so two cells fit.
  std::int64_t m = usable - cell, n = 0;
  while (m > 0 && n < kMaxGridCount) {
    m -= Gap(gaps, gapCount, n) + cell;
    ++n;
  }
  return n;
}

// How much larger than the room inside the margins cells may be and still
// fit (16.16): the "NupSheetTolerance" preference, but never less than the
// rounding allowance, so that pages whose sizes were written rounded fit.
std::int64_t FitTolerance(const SImpositionPrefs& prefs) {
  return FloatToFixed(std::max(prefs.nupSheetTolerance, kPageRoundingAllowance));
}

// A sheet length that is not trimmed: the chosen one, unless the cells need
// more than the fit tolerance beyond it (a page that does not fit gets a
// sheet as large as itself). Cells that overrun the chosen sheet by a
// rounding leave it as chosen.
std::int64_t UntrimmedLength(std::int64_t cells, std::int64_t chosen, std::int64_t fitTolerance) {
  // With 600 chosen and a tolerance of 1, cells needing 600.5 leave the sheet at 600, while cells
  // needing 620 make it 620.
  return cells > chosen + fitTolerance ? cells : chosen;
}

// The minima start at INT32_MAX so that the first real value replaces them; a reader must expect
// that value where nothing was recorded.
void ResetResults(SNupSpacing* s) {
  s->sheetCount = 0;
  s->didNotFit = 0;
  s->spareResult1 = s->spareResult2 = -1.0;
  s->spareResult3 = 0;
  s->minRows = s->minColumns = INT32_MAX;
  s->maxRows = s->maxColumns = 0;
  s->maxSheetWidth = s->maxSheetHeight = 0;
  s->minSheetWidth = s->minSheetHeight = 0;
  s->lastSheetCells = 0;
  s->totalCells = 0;
}

// The usable area of a calculation and the fit tolerance it was widened by (16.16).
struct SNupRoom {
  std::int64_t width, height, fitTolerance;
};

// Gives page k a sheet of its own, also numbered k, and fills it with copies of that page. Apart
// from pageSizes, the layout arrays may be null and are then skipped. The largest and smallest
// sheet sizes keep their reset value of 0 in this mode.
void StepAndRepeat(SNupSpacing* s, const SNupLayoutArrays& layout, const SNupRoom& room) {
  const ASFixedPoint* pageSizes = layout.pageSizes;
  const std::int64_t usableW = room.width, usableH = room.height;
  s->minCellsPerSheet = INT32_MAX;
  s->maxCellsPerSheet = -1;
  s->sheetCount = s->pageCount;
  for (ASInt32 k = 0; k < s->pageCount; ++k) {
    const std::int64_t w = NupScaledLength(pageSizes[k].h, s->scale);
    const std::int64_t h = NupScaledLength(pageSizes[k].v, s->scale);
    std::int64_t across = CountCells(usableW, w, s->hGaps, s->hGapCount);
    std::int64_t down = CountCells(usableH, h, s->vGaps, s->vGapCount);
    // A limit of 0 or less means no limit; a positive one can only lower the count that fits.
    if (s->maxAcross > 0 && s->maxAcross < across) across = s->maxAcross;
    if (s->maxDown > 0 && s->maxDown < down) down = s->maxDown;
    // Every page keeps at least one cell, even when it does not fit.
    if (across <= 0 || down <= 0) {
      s->didNotFit = 1;
      if (across <= 0) across = 1;
      if (down <= 0) down = 1;
    }
    // The counts lie between 1 and kMaxGridCount by now, so the narrowing to 16 bits loses
    // nothing.
    if (layout.grids != nullptr) layout.grids[k] = {static_cast<ASInt16>(across), static_cast<ASInt16>(down)};
    s->minRows = std::min<ASInt32>(s->minRows, down);
    s->maxRows = std::max<ASInt32>(s->maxRows, down);
    s->minColumns = std::min<ASInt32>(s->minColumns, across);
    s->maxColumns = std::max<ASInt32>(s->maxColumns, across);
    if (layout.sheetSizes != nullptr) {
      // There is one gap fewer than there are cells: 5 cells of 100 with gaps of 10 and margins of
      // 20 give 500 + 40 + 40 = 580. A trimmed sheet takes this length as it is.
      std::int64_t width = across * w + s->leftMargin + s->rightMargin + GapSum(s->hGaps, s->hGapCount, across - 1);
      std::int64_t height = down * h + s->topMargin + s->bottomMargin + GapSum(s->vGaps, s->vGapCount, down - 1);
      if (!s->trim) {
        width = UntrimmedLength(width, s->sheetWidth, room.fitTolerance);
        height = UntrimmedLength(height, s->sheetHeight, room.fitTolerance);
      }
      layout.sheetSizes[k] = {Sat(width), Sat(height)};
    }
    // The horizontal position counts from the sheet's left edge and so includes the margin, while
    // the vertical one counts downwards from the top margin. NupAlignmentShift relies on this
    // difference.
    if (layout.positions != nullptr) layout.positions[k] = {s->leftMargin, 0};
    if (layout.sheetNumbers != nullptr) layout.sheetNumbers[k] = k;
    const ASInt32 cells = static_cast<ASInt32>(across * down);
    s->minCellsPerSheet = std::min(s->minCellsPerSheet, cells);
    s->maxCellsPerSheet = std::max(s->maxCellsPerSheet, cells);
    s->totalCells = Sat(std::int64_t{s->totalCells} + cells);
  }
}

// The shelf fill of n-up layouts.
class ShelfFill {
 public:
  // Fills rows from left to right and sheets from top to bottom, in page order and without
  // returning to an earlier row. Call Add for the pages in order, then Finish once to close the
  // last sheet. free_ is the height from the top of the current row down to the bottom of the
  // usable area; the row's own height comes off only when the next row starts.
  ShelfFill(SNupSpacing* s, const SNupLayoutArrays& layout, const SNupRoom& room, std::int64_t tol)
      : s_(s),
        sheetSizes_(layout.sheetSizes),
        positions_(layout.positions),
        sheetNumbers_(layout.sheetNumbers),
        uw_(room.width),
        uh_(room.height),
        tol_(tol),
        fitTolerance_(room.fitTolerance) {
    x_ = s->leftMargin;
    free_ = uh_;
    rowWidthLeft_ = uw_;
    rightEdge_ = s->leftMargin;
    pairs_ = s->mirroredPairs != 0;
    // In pair mode sheet_ is the back sheet and sheet_ - 1 its front, so the first pair is sheets
    // 0 and 1, and later steps are by 2.
    sheet_ = pairs_ ? 1 : 0;
  }

  // Places the cell of page `first` (and `second` in pair mode; -1: none).
  void Add(ASInt32 first, ASInt32 second, std::int64_t w, std::int64_t h) {
    // Kept because the attempt to start a row below lowers free_ before it is known whether the
    // row fits; closing the old sheet needs the value that belongs to its last real row.
    const std::int64_t freeBefore = free_;
    // An oversized cell is still placed, at the top left of a new sheet, and only flagged. Later
    // cells may share that sheet if room remains.
    if (w > uw_ || h > uh_) {
      s_->didNotFit = 1;
      NewSheet(first, freeBefore, w, h);
    } else if (h > free_) {
      // The cell is taller than what lies below the top of the current row, so neither this row
      // nor a lower one can take it.
      NewSheet(first, freeBefore, w, h);
    } else if (w <= rowWidthLeft_ && (s_->maxAcross <= 0 || cellsInRow_ < s_->maxAcross)) {
      rowHeight_ = std::max(rowHeight_, h);
      // The gap after the cell is taken off as well, so the remainder may turn negative after the
      // last column. With 320 usable, cells of 100 and gaps of 10 it runs 210, 100, -10: the third
      // cell still fits exactly.
      rowWidthLeft_ -= w + Gap(s_->hGaps, s_->hGapCount, cellsInRow_);
    } else {
      // row_ counts from 1, so the gap below the current row has index row_ - 1.
      free_ -= rowHeight_ + Gap(s_->vGaps, s_->vGapCount, row_ - 1);
      rowWidthLeft_ = uw_ - w - s_->hGaps[0];
      if (h <= free_ && (s_->maxDown <= 0 || row_ < s_->maxDown)) {
        // The finished row is recorded before its cell count is cleared.
        EndRow();
        cellsInRow_ = 0;
        x_ = s_->leftMargin;
        row_ += 1;
        rowHeight_ = h;
      } else {
        NewSheet(first, freeBefore, w, h);
      }
    }
    Place(first, second, w);
    placedAny_ = true;
  }

  // Without any cell the sheet count stays 0. In pair mode sheet_ is the back's index, so the
  // count is even: a lone last page still gets a front and a back sheet.
  void Finish() {
    if (!placedAny_) return;
    CloseSheet(free_, true);
    s_->sheetCount = sheet_ + 1;
  }

 private:
  // Finish does not call this, so the last row of the run, which may be only partly filled, does
  // not lower minColumns. A run of a single row leaves it at INT32_MAX.
  void EndRow() {
    if (cellsInRow_ > 0) s_->minColumns = std::min<ASInt32>(s_->minColumns, static_cast<ASInt32>(cellsInRow_));
  }
  // free must be the value for the sheet's last row: uh_ - free is then that row's top, and adding
  // rowHeight_ reaches its bottom. With rows starting at 0 and 110 and a last row 100 high, the
  // cells end at 210 before the margins are added.
  void CloseSheet(std::int64_t free, bool last) {
    if (sheetSizes_ != nullptr) {
      std::int64_t width = rightEdge_ + s_->rightMargin;
      std::int64_t height = s_->topMargin + (uh_ - free) + rowHeight_ + s_->bottomMargin - tol_;
      if (!s_->trim) {
        width = UntrimmedLength(width, s_->sheetWidth, fitTolerance_);
        height = UntrimmedLength(height, s_->sheetHeight, fitTolerance_);
      }
      const ASFixedPoint size{Sat(width), Sat(height)};
      sheetSizes_[sheet_] = size;
      // Front and back are two sides of one leaf and get the same size.
      if (pairs_) sheetSizes_[sheet_ - 1] = size;
      // The reset left these at 0, which would win as a minimum; the first sheet closed therefore
      // sets both ends of the range.
      if (!anySize_) {
        s_->maxSheetWidth = s_->minSheetWidth = size.h;
        s_->maxSheetHeight = s_->minSheetHeight = size.v;
        anySize_ = true;
      }
      s_->maxSheetWidth = std::max(s_->maxSheetWidth, size.h);
      s_->minSheetWidth = std::min(s_->minSheetWidth, size.h);
      s_->maxSheetHeight = std::max(s_->maxSheetHeight, size.v);
      s_->minSheetHeight = std::min(s_->minSheetHeight, size.v);
      if (last) s_->maxRows = std::max<ASInt32>(s_->maxRows, static_cast<ASInt32>(row_));
    }
    // The last sheet may be only partly filled, so it does not count towards minRows; a run with a
    // single sheet leaves that at INT32_MAX.
    if (!last) {
      s_->minRows = std::min<ASInt32>(s_->minRows, static_cast<ASInt32>(row_));
      s_->maxRows = std::max<ASInt32>(s_->maxRows, static_cast<ASInt32>(row_));
    }
  }
  // Closes the current sheet, if it has cells, and prepares an empty one whose first row starts
  // with a cell of w by h. Closing comes first because it reads the old row_, rowHeight_,
  // rightEdge_ and cellsInRow_, which are overwritten below. The cell itself is entered by Place
  // afterwards.
  void NewSheet(ASInt32 page, std::int64_t freeBefore, std::int64_t w, std::int64_t h) {
    if (placedAny_) {
      CloseSheet(freeBefore, false);
      EndRow();
      sheet_ += pairs_ ? 2 : 1;
    }
    (void)page;
    x_ = s_->leftMargin;
    free_ = uh_;
    rowWidthLeft_ = uw_ - w - s_->hGaps[0];
    cellsInRow_ = 0;
    row_ = 1;
    rightEdge_ = s_->leftMargin;
    s_->lastSheetCells = 0;
    rowHeight_ = h;
  }
  // Records the cell at the current pen position and advances the pen. Add has already settled the
  // row and sheet and taken the cell's width off rowWidthLeft_, so this must follow it exactly
  // once.
  void Place(ASInt32 first, ASInt32 second, std::int64_t w) {
    const ASFixedPoint position{Sat(x_), Sat(uh_ - free_)};
    const ASInt32 front = pairs_ ? sheet_ - 1 : sheet_;
    if (positions_ != nullptr) {
      positions_[first] = position;
      if (second >= 0) positions_[second] = position;
    }
    if (sheetNumbers_ != nullptr) {
      // Both pages of a pair share one position on opposite sides. With two cells a side, pages 0,
      // 1, 2, 3 get sheets 0, 1, 0, 1, so sheet numbers need not rise with the page number.
      sheetNumbers_[first] = front;
      if (second >= 0) sheetNumbers_[second] = sheet_;
    }
    rightEdge_ = std::max(rightEdge_, x_ + w);
    // The gap is looked up before cellsInRow_ grows, so it is the same gap Add or NewSheet took
    // off the row's remaining width.
    x_ += w + Gap(s_->hGaps, s_->hGapCount, cellsInRow_);
    cellsInRow_ += 1;
    s_->maxColumns = std::max<ASInt32>(s_->maxColumns, static_cast<ASInt32>(cellsInRow_));
    // Pair mode counts a pair once here, so the result is the number of cells on one side.
    s_->lastSheetCells += 1;
  }

  SNupSpacing* s_;
  ASFixedPoint* sheetSizes_;
  ASFixedPoint* positions_;
  ASInt32* sheetNumbers_;
  std::int64_t uw_, uh_, tol_, fitTolerance_;
  std::int64_t x_ = 0, free_ = 0, rowWidthLeft_ = 0, rowHeight_ = 0, cellsInRow_ = 0, row_ = 1, rightEdge_ = 0;
  ASInt32 sheet_ = 0;
  bool pairs_ = false, placedAny_ = false, anySize_ = false;
};

}  // namespace

// The length passes through a float of 24 significant bits, so from 256 points up its last bits
// may be lost. Layout and alignment both take cell sizes from here, which keeps their roundings
// equal.
ASInt32 NupScaledLength(ASInt32 length, double scale) {
  const float points = static_cast<float>(length) * (1.0f / 65536.0f);
  return FloatToFixed(static_cast<double>(points) * scale);
}

// The result may be zero or negative when the margins use up the sheet; NupRoomCheck tests for
// that. A sheet of 612 with margins of 36 on both sides gives 540 plus the tolerance.
void NupUsableArea(const SNupSpacing* s, const SImpositionPrefs& prefs, std::int64_t* width, std::int64_t* height) {
  const std::int64_t tol = FitTolerance(prefs);
  *width = std::int64_t{s->sheetWidth} + tol - s->leftMargin - s->rightMargin;
  *height = std::int64_t{s->sheetHeight} + tol - s->topMargin - s->bottomMargin;
}

// Answers the first problem found, margins before gutters, and changes nothing in s.
ENupRoom NupRoomCheck(const SNupSpacing* s, const SImpositionPrefs& prefs) {
  std::int64_t width = 0, height = 0;
  NupUsableArea(s, prefs, &width, &height);
  // The usable area carries the fit tolerance: margins that meet within it
  // leave no room for a page.
  const std::int64_t tol = FitTolerance(prefs);
  if (width <= tol || height <= tol) return kNupNoRoomInsideMargins;
  // The counts are clamped into local copies because this check may run before NupSpacingCalculate
  // has put the record's own counts in range.
  const ASInt32 hCount = ClampGapCount(s->hGapCount), vCount = ClampGapCount(s->vGapCount);
  for (ASInt32 i = 0; i < hCount; ++i)
    if (s->hGaps[i] >= width) return kNupGutterWiderThanRoom;
  for (ASInt32 i = 0; i < vCount; ++i)
    if (s->vGaps[i] >= height) return kNupGutterWiderThanRoom;
  return kNupRoomOk;
}

// Clears the old results, brings the gap and page counts in s into range, then fills either one
// grid per page or shelves of pages. In pair mode an odd page count still produces a back sheet: 3
// pages on sheets of their own use 4 entries of sheetSizes, so that array needs room for the page
// count rounded up to even.
void NupSpacingCalculate(SNupSpacing* s, const SNupLayoutArrays& layout, const SImpositionPrefs& prefs) {
  const ASFixedPoint* pageSizes = layout.pageSizes;
  ResetResults(s);
  s->allSameSize = layout.allSameSize ? 1 : 0;
  s->hGapCount = ClampGapCount(s->hGapCount);
  s->vGapCount = ClampGapCount(s->vGapCount);
  if (s->pageCount < 0) s->pageCount = 0;
  // A trimmed sheet's height takes off the preference's tolerance alone.
  const std::int64_t tol = FloatToFixed(prefs.nupSheetTolerance);
  SNupRoom room{0, 0, FitTolerance(prefs)};
  NupUsableArea(s, prefs, &room.width, &room.height);
  if (s->stepAndRepeat) {
    StepAndRepeat(s, layout, room);
    return;
  }
  // N-up does not work out cells per sheet, and -1 marks that; it reports lastSheetCells instead,
  // and totalCells stays 0.
  s->minCellsPerSheet = s->maxCellsPerSheet = -1;
  ShelfFill fill(s, layout, room, tol);
  const ASInt32 step = s->mirroredPairs ? 2 : 1;
  for (ASInt32 k = 0; k < s->pageCount; k += step) {
    // With an odd page count the last page has no partner and goes on a front alone.
    const bool pair = s->mirroredPairs && k + 1 < s->pageCount;
    std::int64_t w = NupScaledLength(pageSizes[k].h, s->scale);
    std::int64_t h = NupScaledLength(pageSizes[k].v, s->scale);
    if (pair) {
      // The cell takes the larger width and the larger height of the two pages, so that both fit
      // at the same position: 200 by 300 and 210 by 290 share a cell of 210 by 300.
      w = std::max<std::int64_t>(w, NupScaledLength(pageSizes[k + 1].h, s->scale));
      h = std::max<std::int64_t>(h, NupScaledLength(pageSizes[k + 1].v, s->scale));
    }
    fill.Add(k, pair ? k + 1 : -1, w, h);
  }
  fill.Finish();
}

// ---- Parameter readers

namespace {
// The position in this list is compared with the kMirror constants, so the order must match their
// values.
constexpr const char* kDoubleSideNames[] = {"None", "Horizontal", "Vertical"};
ASInt32 DoubleSideMode(SZvCab* params) {
  return EngineParamIndex(params, NupKey::kDoubleSideMode, kDoubleSideNames, 3, 0);
}
}  // namespace

bool NupParamsOverrideMirroring(SZvCab* params) { return DoubleSideMode(params) != kMirrorNone; }

// Either double-sided mode turns this on, the vertical one included; the even-page setting counts
// only when the mode is "None".
bool NupGetEffectiveHMirror(SZvCab* params) {
  if (DoubleSideMode(params) != kMirrorNone) return true;
  return ZvCabGetBool(params, NupKey::kEvenMirrorHorizontal, false) != 0;
}

// The vertical mode is the one that mirrors both ways, as the horizontal answer is true for it
// too. An explicit horizontal mode overrides the even-page vertical setting.
bool NupGetEffectiveVMirror(SZvCab* params) {
  switch (DoubleSideMode(params)) {
    case kMirrorHorizontal: return false;
    case kMirrorVertical: return true;
    default: return ZvCabGetBool(params, NupKey::kEvenMirrorVertical, false) != 0;
  }
}

bool NupGetVisualHMirror(SZvCab* params) { return NupGetEffectiveHMirror(params); }
bool NupGetVisualVMirror(SZvCab* params) { return NupGetEffectiveVMirror(params); }

// Carries a superseded alignment key over to the current one: only the atom "CentreAll" is
// translated, to "C", replacing what the current key held. Other values are dropped. The old key
// is removed afterwards, so repeated calls change nothing more.
void NupParamsAdjust(SZvCab* params) {
  if (params == nullptr || !ZvCabKnown(params, NupKey::kOldAlign)) return;
  if (ZvCabGetType(params, NupKey::kOldAlign) == zvCabTypeAtom) {
    const ASAtom value = ZvCabGetAtom(params, NupKey::kOldAlign, ASAtomNull);
    if (value != ASAtomNull && std::strcmp(ASAtomGetString(value), "CentreAll") == 0)
      ZvCabPutAtom(params, NupKey::kSheetAlign, ASAtomFromString("C"));
  }
  ZvCabRemove(params, NupKey::kOldAlign);
}

EWhatPageAlign NupGetFrontAlignment(SZvCab* params) {
  return static_cast<EWhatPageAlign>(EngineParamIndex(params, NupKey::kSheetAlign, kWhatPageAlignNames, 9, kAlignTL));
}

// The horizontal mirror swaps left with right and the vertical one top with bottom; with both set
// the second table is applied to the first one's result. The tables are indexed by the enum's
// value, so reordering the enum means reordering them. A value outside 0 to 8 comes back
// unchanged.
EWhatPageAlign MirrorWhatPageAlign(EWhatPageAlign align, bool horizontal, bool vertical) {
  static constexpr EWhatPageAlign kH[] = {kAlignBR, kAlignBC, kAlignBL, kAlignTR, kAlignTC,
                                          kAlignTL, kAlignR,  kAlignL,  kAlignC};
  static constexpr EWhatPageAlign kV[] = {kAlignTL, kAlignTC, kAlignTR, kAlignBL, kAlignBC,
                                          kAlignBR, kAlignL,  kAlignR,  kAlignC};
  if (align < 0 || align > 8) return align;
  if (horizontal) align = kH[align];
  if (vertical) align = kV[align];
  return align;
}

EWhatPageAlign NupGetBackAlignment(SZvCab* params) {
  return MirrorWhatPageAlign(NupGetFrontAlignment(params), NupGetEffectiveHMirror(params),
                             NupGetEffectiveVMirror(params));
}

EWhatPageAlign NupGetVisualBackAlignment(SZvCab* params) { return NupGetBackAlignment(params); }

// ---- Layout helpers

namespace {
// The cells are scaled and converted as one length, so a rounding is not repeated for each copy;
// the count - 1 gaps between them are added after. Five cells of 100 with gaps of 10 give 540.
ASInt32 Extent(ASInt32 length, double scale, ASInt32 count, const ASInt32* gaps, ASInt32 gapCount) {
  const float points = static_cast<float>(length) * (1.0f / 65536.0f);
  const std::int64_t cells = FloatToFixed(static_cast<double>(points) * scale * count);
  return Sat(cells + GapSum(gaps, ClampGapCount(gapCount), std::int64_t{count} - 1));
}
}  // namespace

// A step-and-repeat page occupies its whole grid, not one cell. Without grids the width of a
// single cell is answered.
ASInt32 NupPageXExtent(ASInt32 page, const SNupSpacing* s, const ASFixedPoint* pageSizes, const SInt16Dim* grids) {
  if (!s->stepAndRepeat || grids == nullptr) return NupScaledLength(pageSizes[page].h, s->scale);
  return Extent(pageSizes[page].h, s->scale, grids[page].across, s->hGaps, s->hGapCount);
}

ASInt32 NupPageYExtent(ASInt32 page, const SNupSpacing* s, const ASFixedPoint* pageSizes, const SInt16Dim* grids) {
  if (!s->stepAndRepeat || grids == nullptr) return NupScaledLength(pageSizes[page].v, s->scale);
  return Extent(pageSizes[page].v, s->scale, grids[page].down, s->vGaps, s->vGapCount);
}

// Groups the pages by sheet, in page order within a sheet: sheets 0, 1, 0, 1 for pages 0 to 3 give
// pages 0, 2, 1, 3. At least one element is allocated, so the result is not null even for a count
// of zero or less.
std::unique_ptr<SPageSheetPair[]> NewPageSheetArrayFromSheetArray(const ASInt32* sheetNumbers, ASInt32 count) {
  const ASInt32 n = std::max<ASInt32>(count, 0);
  std::unique_ptr<SPageSheetPair[]> pairs(new SPageSheetPair[n > 0 ? n : 1]);
  for (ASInt32 i = 0; i < n; ++i) pairs[i] = {i, sheetNumbers[i]};
  std::sort(pairs.get(), pairs.get() + n, [](const SPageSheetPair& a, const SPageSheetPair& b) {
    return a.sheet != b.sheet ? a.sheet < b.sheet : a.page < b.page;
  });
  return pairs;
}

SNupWideLengths NupAlignmentShift(const SNupSpacing* s, ASInt32 align, SNupWideLengths sheet, SNupWideLengths reach) {
  SNupWideLengths shift;
  // reach.h includes the left margin, so it is taken off to get the width used. A sheet of 600
  // with margins of 20 and cells reaching 520 has 560 - 500 = 60 spare: right alignment moves by
  // 60, centring by 30.
  const std::int64_t spareX = (sheet.h - s->rightMargin - s->leftMargin) - (reach.h - s->leftMargin);
  if (align == kAlignBR || align == kAlignTR || align == kAlignR) shift.h = spareX;
  else if (align == kAlignBC || align == kAlignTC || align == kAlignC) shift.h = spareX / 2;
  // reach.v already starts at the top margin, so nothing is taken off it. Positions grow
  // downwards, so a positive shift moves the cells towards the bottom.
  const std::int64_t spareY = (sheet.v - s->topMargin - s->bottomMargin) - reach.v;
  if (align == kAlignBL || align == kAlignBC || align == kAlignBR) shift.v = spareY;
  else if (align == kAlignL || align == kAlignR || align == kAlignC) shift.v = spareY / 2;
  return shift;
}

// Moves the top-left positions of the calculation to the chosen alignment, in place. It belongs
// once after NupSpacingCalculate: a second call would shift centred cells and mirrored backs
// again. Unless it returns early it reads positions, sheetNumbers and pageSizes, which must then
// be present.
void NupAdjustLayoutForAlignSingleSided(SNupSpacing* s, SZvCab* params, const SNupLayoutArrays& layout) {
  NupParamsAdjust(params);
  const EWhatPageAlign front = NupGetFrontAlignment(params);
  const EWhatPageAlign back = NupGetBackAlignment(params);
  bool perSheet = ZvCabGetBool(params, NupKey::kSheetAlignIndependent, false) != 0;
  // On backs with mirrored margins the cells must start at the opposite margin. With 30 left and
  // 10 right, dx is -20 and a cell at 30 moves to 10.
  const std::int64_t dx =
      ZvCabGetBool(params, NupKey::kEvenMirrorHorizontal, false) ? std::int64_t{s->rightMargin} - s->leftMargin : 0;
  const std::int64_t dy =
      ZvCabGetBool(params, NupKey::kEvenMirrorVertical, false) ? std::int64_t{s->bottomMargin} - s->topMargin : 0;
  // Trimmed sheets have no spare room to share out, and top-left cells are in place already; only
  // a margin swap would still move them.
  if (dx == 0 && dy == 0 && (s->trim || (front == kAlignTL && back == kAlignTL))) return;
  const ASInt32 n = s->pageCount;
  if (n <= 0) return;
  // One common extent makes sense only on sheets of equal size, so a single differing sheet
  // switches to separate extents.
  if (layout.sheetSizes != nullptr)
    for (ASInt32 i = 1; i < s->sheetCount; ++i)
      if (layout.sheetSizes[i].h != layout.sheetSizes[0].h || layout.sheetSizes[i].v != layout.sheetSizes[0].v)
        perSheet = true;

  auto extentOf = [&](ASInt32 from, ASInt32 to, std::int64_t* right, std::int64_t* bottom) {
    *right = INT64_MIN;
    *bottom = INT64_MIN;
    for (ASInt32 p = from; p < to; ++p) {
      const ASFixedPoint& at = layout.positions[p];
      *right =
          std::max<std::int64_t>(*right, std::int64_t{at.h} + NupPageXExtent(p, s, layout.pageSizes, layout.grids));
      *bottom =
          std::max<std::int64_t>(*bottom, std::int64_t{at.v} + NupPageYExtent(p, s, layout.pageSizes, layout.grids));
    }
  };
  std::int64_t allRight = 0, allBottom = 0;
  // The shared extent gives sheets with the same alignment the same shift, so a partly filled last
  // sheet stays in line with the full ones.
  if (!perSheet) extentOf(0, n, &allRight, &allBottom);

  // Works through runs of consecutive pages that carry the same sheet number.
  for (ASInt32 first = 0; first < n;) {
    ASInt32 end = first + 1;
    while (end < n && layout.sheetNumbers[end] == layout.sheetNumbers[first]) ++end;
    const ASInt32 sheet = layout.sheetNumbers[first];
    std::int64_t right = allRight, bottom = allBottom;
    if (perSheet) extentOf(first, end, &right, &bottom);
    // Odd sheet numbers are backs, the same numbering ShelfFill uses for pairs.
    const bool isBack = (sheet & 1) != 0;
    const EWhatPageAlign align = isBack ? back : front;
    std::int64_t width = s->sheetWidth, height = s->sheetHeight;
    // Without a computed size for this sheet, the chosen sheet size stands in.
    if (layout.sheetSizes != nullptr && sheet >= 0 && sheet < s->sheetCount) {
      width = layout.sheetSizes[sheet].h;
      height = layout.sheetSizes[sheet].v;
    }
    const SNupWideLengths shift = NupAlignmentShift(s, align, {width, height}, {right, bottom});
    std::int64_t shiftX = shift.h, shiftY = shift.v;
    if (isBack) {
      shiftX += dx;
      shiftY += dy;
    }
    for (ASInt32 p = first; p < end; ++p)
      layout.positions[p] = {Sat(layout.positions[p].h + shiftX), Sat(layout.positions[p].v + shiftY)};
    first = end;
  }
}
