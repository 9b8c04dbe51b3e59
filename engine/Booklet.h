// The two-up layouts: the simple booklet (pairs of source pages side by side
// on sheets twice as wide, in four paginations and six ways of placing the
// backs), its process callback, and the arithmetic behind it (the source
// page of each half-sheet slot, the padding, the placement matrices and the
// bleed limits at the spine). Joining two pages and placing one page on an
// existing page are in JoinPlace.h.
#pragma once
#include <optional>

#include "commands/CmdTypes.h"
#include "engine/Alignment.h"
#include "engine/ImposePrefs.h"
#include "engine/PageMerge.h"
#include "host/api/HostCalls.h"
#include "pdf/Matrices.h"

struct SZvCab;
struct SCropMarkDesc;

// "Sizing": 0 "Sufficient", 1 "LetterWide", 2 "A4Wide", 3 "Custom".
enum ESimpleBookletPageSize : ASInt32 {
  kBookletSizeSufficient = 0,
  kBookletSizeLetterWide = 1,
  kBookletSizeA4Wide = 2,
  kBookletSizeCustom = 3
};
// "Paginate": 0 "Consec", 1 "Single", 2 "Multiple", 3 "CutStacks".
enum ESimpleBookletPagination : ASInt32 {
  kBookletConsec = 0,
  kBookletSingle = 1,
  kBookletMultiple = 2,
  kBookletCutStacks = 3
};
// "Backs": 0 "Inline", 1 "InlineInvert", 2 "After", 3 "AfterReverse", 4 "Separate", 5 "SeparateReverse".
enum ESimpleBookletBacks : ASInt32 {
  kBacksInline = 0,
  kBacksInlineInvert = 1,
  kBacksAfter = 2,
  kBacksAfterReverse = 3,
  kBacksSeparate = 4,
  kBacksSeparateReverse = 5
};
// "Align": 0 "CentrePages", 1 "CentreSpine", 2 "BottomLeft".
enum ESimpleBookletAlign : ASInt32 { kBookletCentrePages = 0, kBookletCentreSpine = 1, kBookletBottomLeft = 2 };

inline constexpr const char* kBookletSizeNames[] = {"Sufficient", "LetterWide", "A4Wide", "Custom"};
inline constexpr const char* kBookletPaginateNames[] = {"Consec", "Single", "Multiple", "CutStacks"};
inline constexpr const char* kBookletBacksNames[] = {"Inline",       "InlineInvert", "After",
                                                     "AfterReverse", "Separate",     "SeparateReverse"};
inline constexpr const char* kBookletAlignNames[] = {"CentrePages", "CentreSpine", "BottomLeft"};

// The wide sheet sizes (16.16): 792 x 612 points and about 841.89 x 595.28 points.
inline constexpr ASFixedPoint kBookletLetterWide{792 * 65536, 612 * 65536};
inline constexpr ASFixedPoint kBookletA4Wide{55174087, 39011981};

// The number in the titles of new booklet documents (starts at 1, raised per new booklet).
extern ASInt32 newBookletNumber;

// ---- Process callbacks
// Stores BookletCallBackStart as "Control:Start" of the command's control cabinet.
void BookletFillProcessControlCab(SZvCab* control);
// The start callback: SimpleBookletFromCab on the process's source with its
// "Params"; stopped when no booklet was made.
EProcManOutcome BookletCallBackStart(SZvCab* process, SZvCab* arguments);

// ---- Runs
// Reads the booklet parameters and runs SimpleBooklet2 (per-imposition
// overrides applied around the run). 1 when a new booklet document was
// opened; 0 otherwise (in place, refused, cancelled). *wasCancelled (when
// given) tells whether the run ended without a booklet: cancelled, a
// question answered Cancel (the bleed question), or refused after a message.
// Errors pass on.
ASInt32 SimpleBookletFromCab(PDDoc doc, SZvCab* params, bool interactive, bool* wasCancelled = nullptr);

// What one booklet run makes.
struct SBookletPlan {
  ASInt32 sizing = kBookletSizeSufficient;  // ESimpleBookletPageSize
  // The largest page (16.16); empty: measured from the trim boxes.
  std::optional<ASFixedPoint> largestPage = std::nullopt;
  std::optional<ASFixedPoint> customSheet = std::nullopt;  // the sheet of "Custom" (read for it only)
  ASInt32 pagination = kBookletConsec;                     // ESimpleBookletPagination
  ASInt32 backs = kBacksInline;                            // ESimpleBookletBacks
  ASInt32 align = kBookletCentrePages;                     // ESimpleBookletAlign
  ASInt32 pagesPerSig = 16;
  // Signatures padded to their full size; for cut stacks: printed on one side.
  bool addBlanks = false;
  double scale = 0.0;  // 0: computed
  ASFixed margin = 0;
  ASInt32 fields = kFieldsNone;        // EFieldsWhich
  SCropMarkDesc* cropMarks = nullptr;  // null: no marks
  bool interactive = false;
  bool newDocument = false;
};
// The booklet run. A cancelled or failed run leaves the document as it was
// (no blank pages, copies or sheets remain; a new document is closed
// unopened). 1 when a new booklet document was opened, else 0;
// *wasCancelled (when given) tells whether the run was cancelled.
ASInt32 SimpleBooklet2(PDDoc doc, const SBookletPlan& plan, bool* wasCancelled = nullptr);

// ---- Arithmetic (pure)
// The pages of one block the page count is padded to a multiple of.
ASInt32 BookletBlockSize(ASInt32 pagination, ASInt32 backs, ASInt32 pagesPerSig, bool addBlanks);
// pageCount raised to a multiple of block (block below 1 counts as 1).
ASInt32 BookletPaddedCount(ASInt32 pageCount, ASInt32 block);
// The source page (0-based) for a half-sheet slot of a booklet of pageCount
// (padded) pages; -1 when the slot is outside 0 .. pageCount - 1.
ASInt32 MapPageNumber(ASInt32 slot, ASInt32 pagination, ASInt32 backs, ASInt32 pagesPerSig, bool singleSided,
                      ASInt32 pageCount);

// Sizes of one booklet sheet in points: sheet W x H, margin m, the two pages
// scaled (left and right), and the largest page scaled (for BottomLeft).
struct SBookletSheetGeometry {
  double sheetWidth, sheetHeight, margin, scale;
  double leftWidth, leftHeight, rightWidth, rightHeight;
  double maxWidth, maxHeight;
};
// The placement matrices of the left and right page of a sheet (a back sheet
// with InlineInvert is turned by 180 degrees).
void BookletSheetMatrices(const SBookletSheetGeometry& g, ASInt32 align, bool invertBack, SZvDoubleMatrix* left,
                          SZvDoubleMatrix* right);
// Pages up to the rounding allowance larger than the room a sheet leaves them
// count as fitting it at full size.
inline constexpr double kBookletFitTolerance = kPageRoundingAllowance;
// True when two pages of the largest size (points) fit side by side at full
// size inside the margin, allowing kBookletFitTolerance each way.
bool BookletPagesFitAtFullSize(double sheetWidth, double sheetHeight, double margin, double maxWidth, double maxHeight);
// The scale that fits the largest page (points) into its half sheet inside
// the margin: 1 when the pages fit at full size within the tolerance (never
// a hair below), and when there is no page size or no room.
double BookletFitScale(double sheetWidth, double sheetHeight, double margin, double maxWidth, double maxHeight);
// The room (points) between the trim edges of the largest page, placed as
// the run places it, and the nearest edge of the sheet: crop marks that
// reach further (distance plus length) run off the sheet. scale 0: computed.
double BookletCropMarkRoom(double sheetWidth, double sheetHeight, double margin, double scale, double maxWidth,
                           double maxHeight, ASInt32 align);
// The rectangle (on the sheet, 16.16) a page of the given scaled size covers
// under its placement matrix from BookletSheetMatrices: where its trim edges lie.
ASFixedRect BookletPlacedRect(const SZvDoubleMatrix& m, double width, double height);
// The bleed limit at the spine (16.16, at least 0) for a page of the given
// scaled width: with CentrePages half the spare width of its half sheet, else 0.
ASFixed BookletSpineChoke(ASInt32 align, ASFixed sheetWidth, ASFixed margin, ASFixed pageWidth);
// The sheet size in points for a sizing mode ("Sufficient" from the largest
// page and the margin; "Custom" the given size).
ASFixedPoint BookletSheetSize(ASInt32 sizing, const ASFixedPoint& maxPage, ASFixed margin, const ASFixedPoint* custom);
