// Where source pages go on the sheets of an n-up or step-and-repeat layout:
// the layout record, the calculation of sheet sizes, cell positions, sheet
// numbers and grids, the alignment pass that moves each sheet's block of
// cells, and the readers of the mirroring and alignment parameters. Nothing
// here writes to a document.
//
// Lengths are 16.16 fixed-point points in 32-bit integers; a double becomes
// one by truncation, saturating (FloatToFixed of pdf/Matrices.h).
#pragma once
#include <cstdint>
#include <memory>

#include "engine/Alignment.h"
#include "engine/ImposeSettings.h"
#include "host/api/HostCalls.h"

struct SZvCab;
struct SCropMarkDesc;
struct STemplateInfo;

inline constexpr int kNupMaxGaps = 30;

struct SNupSpacing {
  ASInt32 pageCount = 0;
  ASInt16 allSameSize = 0;
  ASInt32 leftMargin = 0, rightMargin = 0, topMargin = 0, bottomMargin = 0;
  ASInt32 hGaps[kNupMaxGaps] = {};
  ASInt32 vGaps[kNupMaxGaps] = {};
  ASInt32 hGapCount = 1, vGapCount = 1;  // valid entries; counts outside 1..30 are brought into it
  double scale = 1.0;
  double secondScale = 1.0;            // not read
  ASInt32 maxAcross = 0, maxDown = 0;  // 0 or less: no limit
  ASInt32 sheetWidth = 0, sheetHeight = 0;
  STemplateInfo* sheetTemplate = nullptr;  // blank size or background file; may be null
  ASInt16 stepAndRepeat = 0;
  ASInt16 trim = 0;
  ASInt16 cropMarks = 0;
  ASInt16 frames = 0;
  SCropMarkDesc* cropMarkDesc = nullptr;
  // Results
  ASInt32 sheetCount = 0;
  ASInt16 didNotFit = 0;
  double spareResult1 = -1.0, spareResult2 = -1.0;
  ASInt64 spareResult3 = 0;
  ASInt32 minRows = 0, maxRows = 0, minColumns = 0, maxColumns = 0;
  ASInt32 maxSheetWidth = 0, maxSheetHeight = 0, minSheetWidth = 0, minSheetHeight = 0;
  ASInt32 lastSheetCells = 0;
  ASInt32 minCellsPerSheet = -1, maxCellsPerSheet = -1, totalCells = 0;
  ASInt32 viewRotation = 0;    // degrees, set by the sheet production
  ASInt16 mirroredPairs = 0;   // "DoubleSideMode" Horizontal or Vertical
  ASInt16 mirrorVertical = 0;  // "DoubleSideMode" Vertical
};

// {across, down} of a step-and-repeat page.
struct SInt16Dim {
  ASInt16 across, down;
};
// One page and its sheet.
struct SPageSheetPair {
  ASInt32 page, sheet;
};

// "DoubleSideMode" values.
enum EManualMirrorMode : ASInt32 { kMirrorNone = 0, kMirrorHorizontal = 1, kMirrorVertical = 2 };

// The source page sizes a layout places and the arrays it fills: each output
// array may be null (not wanted); sheetSizes holds sheetCount entries, the
// others pageCount.
struct SNupLayoutArrays {
  const ASFixedPoint* pageSizes = nullptr;
  bool allSameSize = false;
  ASFixedPoint* sheetSizes = nullptr;
  ASFixedPoint* positions = nullptr;
  EWhatRotate* rotations = nullptr;  // not read
  ASInt32* sheetNumbers = nullptr;
  SInt16Dim* grids = nullptr;  // step and repeat: each page's grid
};

// ---- Conversions
// A 16.16 page length times scale, in single then double precision as the layout does it.
ASInt32 NupScaledLength(ASInt32 length, double scale);

// ---- Calculation
// The room for cells inside the margins (16.16): the sheet less its
// margins, widened by the "NupSheetTolerance" preference, or by the rounding
// allowance (kPageRoundingAllowance) when the preference is smaller.
void NupUsableArea(const SNupSpacing* spacing, const SImpositionPrefs& prefs, std::int64_t* width,
                   std::int64_t* height);
// Whether the margins and gutters leave room for cells: margins that meet or
// cross leave none, and a gutter at least as wide (high) as that room could
// never stand between two cells. Such a layout is refused, as a booklet's
// margin too large for its sheet is.
enum ENupRoom : ASInt32 { kNupRoomOk = 0, kNupNoRoomInsideMargins, kNupGutterWiderThanRoom };
ENupRoom NupRoomCheck(const SNupSpacing* spacing, const SImpositionPrefs& prefs);
// Fills the results of spacing (and the output arrays given) from its inputs
// and the page sizes; every call starts afresh. Gap counts outside 1 .. 30
// are clamped; a zero or negative cell size never divides by zero nor loops:
// it counts as not fitting.
void NupSpacingCalculate(SNupSpacing* spacing, const SNupLayoutArrays& layout, const SImpositionPrefs& prefs);

// ---- Parameter readers
bool NupParamsOverrideMirroring(SZvCab* params);
bool NupGetEffectiveHMirror(SZvCab* params);
bool NupGetEffectiveVMirror(SZvCab* params);
bool NupGetVisualHMirror(SZvCab* params);
bool NupGetVisualVMirror(SZvCab* params);
// Converts an old "Align" key ("CentreAll" becomes "SheetAlign" "C") and removes it.
void NupParamsAdjust(SZvCab* params);
// "SheetAlign" (TL when absent or unknown).
EWhatPageAlign NupGetFrontAlignment(SZvCab* params);
// The alignment of back sheets: the front alignment mirrored as the mirroring readers say.
EWhatPageAlign NupGetBackAlignment(SZvCab* params);
EWhatPageAlign NupGetVisualBackAlignment(SZvCab* params);
// An alignment mirrored left to right and/or top to bottom.
EWhatPageAlign MirrorWhatPageAlign(EWhatPageAlign align, bool horizontal, bool vertical);

// ---- Layout helpers
// The width (height) a page's cell occupies: size times scale; in
// step-and-repeat times the grid's count plus the gaps between.
ASInt32 NupPageXExtent(ASInt32 page, const SNupSpacing* spacing, const ASFixedPoint* pageSizes, const SInt16Dim* grids);
ASInt32 NupPageYExtent(ASInt32 page, const SNupSpacing* spacing, const ASFixedPoint* pageSizes, const SInt16Dim* grids);
// A new array of {page, sheet} pairs sorted by sheet, then page; never null for count > 0.
std::unique_ptr<SPageSheetPair[]> NewPageSheetArrayFromSheetArray(const ASInt32* sheetNumbers, ASInt32 count);
// A horizontal and a vertical length (16.16) beyond the 32-bit range.
struct SNupWideLengths {
  std::int64_t h = 0, v = 0;
};
// The shift that moves a block of cells whose content reaches reach.h to the
// right and reach.v down (positions plus extents) to the alignment on a sheet
// of the given size.
SNupWideLengths NupAlignmentShift(const SNupSpacing* spacing, ASInt32 align, SNupWideLengths sheet,
                                  SNupWideLengths reach);
// Moves each sheet's cells to the front or back alignment (changes positions).
// layout's positions change; its page sizes, sheet sizes (may be null),
// sheet numbers and grids (may be null) are read.
void NupAdjustLayoutForAlignSingleSided(SNupSpacing* spacing, SZvCab* params, const SNupLayoutArrays& layout);
