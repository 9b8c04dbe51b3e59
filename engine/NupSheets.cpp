// N-up and step-and-repeat sheet production (see the header): the runs into a
// new document or in place, the sheet walk, the cells' bleed limits, frames
// and neighbour-aware crop marks.
#include "engine/NupSheets.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "core/cabinet/ZvCab.h"
#include "core/cabinet/ZvCabValues.h"
#include "core/glue/Holders.h"
#include "core/glue/HostGlue.h"
#include "core/messages/MessageTable.h"
#include "engine/CropMarks.h"
#include "engine/ImposePrefs.h"
#include "engine/NupKeys.h"
#include "engine/ImposeRun.h"
#include "engine/ImposeSettings.h"
#include "engine/SheetCellIndex.h"
#include "engine/SheetWriting.h"
#include "pdf/Matrices.h"
#include "pdf/PageAccess.h"
#include "pdf/PageBoxes.h"
#include "pdf/PageContents.h"
#include "pdf/PageSizeLimits.h"
#include "pdf/PdfAtoms.h"
#include "pdf/docutil/DocUtilities.h"
#include "pdf/pageinsert/PageInsertion.h"
#include "pdf/pagesizes/PageSizeTemplateSeam.h"
#include "pdf/stamps/PageStamps.h"

// Lays pages out in cells on new sheets appended to a document, then removes the pages that fed
// them. Control starts in NupDoLayout, which reads sizes, computes the layout in two passes,
// refuses impossible sheets and hands a plan to the new-document run or the in-place run. Both go
// through NupSpacingPerform, which gathers cells until the sheet number changes and then writes
// that sheet with its bleed limits, frames and crop marks. A cancel or an error there removes the
// sheets already written, so the feeding pages may be deleted only after it returns true.
ASInt16 nupChokeBleeds = 1;
// The two counters number the titles of opened documents, one for n-up and one for step and
// repeat, and last as long as the process.
ASInt32 imposedDocNumber = 1;
ASInt32 repeatDocNumber = 1;

namespace {

constexpr ASFixed kNoLimit = -65536;
// Borrowed, not owned, and null until set; HasBackground tests it, so without services a sheet
// template is ignored.
const SNupBackgroundServices* gBackgroundServices = nullptr;

// Positions are summed in 64 bits and narrowed only here, so an oversized sum sticks at the
// nearest 32-bit limit instead of wrapping round to the opposite side of the sheet.
ASFixed Sat(std::int64_t value) {
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<ASFixed>(value);
}

// Adds the first n gaps and starts the list again when it runs out: gaps 10 and 20 with n = 3 give
// 10 + 20 + 10 = 40. The count must be above zero once n is; with n = 0 the list is never touched.
std::int64_t GapSum(const ASInt32* gaps, ASInt32 count, ASInt32 n) {
  std::int64_t sum = 0;
  for (ASInt32 i = 0; i < n; ++i) sum += gaps[i % count];
  return sum;
}

bool HasBackground(const SNupSpacing* spacing) {
  return spacing->sheetTemplate != nullptr && !spacing->sheetTemplate->blank && gBackgroundServices != nullptr &&
         gBackgroundServices->insertPages != nullptr;
}

// Null parameters count as not interactive.
bool Interactive(SZvCab* params) { return params != nullptr && ZvCabGetBool(params, NupKey::kInteractive, false) != 0; }

}  // namespace

// Keeps the pointer alone, so the structure must stay alive until another one, or null, is set.
void SetNupBackgroundServices(const SNupBackgroundServices* services) { gBackgroundServices = services; }

// ---- Cells and marks

// The single questions build the grid of the list for themselves; the sheet
// runs below build it once a sheet.

bool RectInList(const ASFixedRect& rect, const SSheetLayoutItem* items, ASInt32 count) {
  return SheetCellIndexAnyOverlap(SheetCellIndexBuild(items, count), rect);
}

// The limits come back in sheet units; NupSpacingPerformFromLayout divides them by the scale
// before a merge uses them.
ASFixedRect NupCellBleedChoke(const SSheetLayoutItem* items, ASInt32 count, ASInt32 index) {
  return SheetCellIndexBleedChoke(SheetCellIndexBuild(items, count), index);
}

ASInt32 NupCropMarkNeighbourBits(const ASFixedRect& cell, const SSheetLayoutItem* items, ASInt32 count, ASFixed zone) {
  return SheetCellIndexNeighbourBits(SheetCellIndexBuild(items, count), cell, zone);
}

// A negative result means there is no such neighbour, as for the cell below; test it before using
// it as an index.
ASInt32 NupRightNeighbour(const SSheetLayoutItem* items, ASInt32 count, ASInt32 index) {
  return SheetCellIndexRightNeighbour(SheetCellIndexBuild(items, count), index);
}

ASInt32 NupBelowNeighbour(const SSheetLayoutItem* items, ASInt32 count, ASInt32 index) {
  return SheetCellIndexBelowNeighbour(SheetCellIndexBuild(items, count), index);
}

// Draws the marks of each cell, then the marks shared with its right and lower neighbours. Looking
// only right and down visits a pair of neighbours from one side, so their shared marks are not
// drawn twice. The caller's descriptor is used directly and its flags are overwritten for every
// cell, so they hold the last cell's bits afterwards.
void NupAddCropMarks(SPageMergeInfo* merge, const SSheetLayoutItem* items, ASInt32 count, SCropMarkDesc* desc) {
  SCropMarkDesc own{};
  own.size = kCropMarkDescSize;
  own.regColour = gRegistrationColour;
  SCropMarkDesc* use = desc != nullptr ? desc : &own;
  const SSheetCellIndex cells = SheetCellIndexBuild(items, count);
  for (ASInt32 i = 0; i < count; ++i) {
    SCropMarkDesc resolved{};
    // Resolved into a scratch record just to learn the effective style; the drawing calls below
    // still get the unresolved request.
    ResolveCropMarkRequest(&resolved, use);
    const bool wideZone =
        resolved.style == kCropJapanese || resolved.style == kCropJapaneseMid || resolved.style == kCropKoreanMid;
    // Both distances are 16.16 fixed numbers: 9288566 / 65536 is about 141.7, against 40 for the
    // other styles. A neighbour further away than this does not affect the marks.
    const ASFixed zone = wideZone ? 9288566 : 40 * 65536;
    const ASFixedRect& c = items[i].cellRect;
    const ASInt32 bits = SheetCellIndexNeighbourBits(cells, c, zone);
    // Must be set before AddCropMarks, which receives the neighbour bits through the descriptor.
    use->flags = static_cast<ASUns16>(bits);
    AddCropMarks(merge, c.left, c.bottom, c.right, c.top, use);
    // Bits 1 and 16 ask for marks towards the right neighbour, and bits 2 and 32 each suppress one
    // of the two. With bits = 19 (1 + 2 + 16) the first flag is false because 2 is set, the second
    // is true, and the test for the cell below fails since 19 & 160 is 0.
    if (bits & (1 | 16)) {
      const ASInt32 j = SheetCellIndexRightNeighbour(cells, i);
      if (j >= 0)
        AddInterPageCropMarks(merge, c, items[j].cellRect, true, (bits & 1) && !(bits & 2), (bits & 16) && !(bits & 32),
                              use);
    }
    if (bits & (32 | 128)) {
      const ASInt32 j = SheetCellIndexBelowNeighbour(cells, i);
      if (j >= 0)
        AddInterPageCropMarks(merge, c, items[j].cellRect, false, (bits & 128) && !(bits & 64),
                              (bits & 32) && !(bits & 16), use);
    }
  }
}

// Wraps bare rectangles as layout items so that the same neighbour logic serves them; page number
// and matrix are fillers, as the marks read only the cell rectangles. A negative count gives an
// empty list.
void AddSmartCropMarks(SPageMergeInfo* merge, const ASFixedRect* rects, ASInt32 count, SCropMarkDesc* desc) {
  std::vector<SSheetLayoutItem> items(static_cast<std::size_t>(std::max<ASInt32>(count, 0)));
  for (ASInt32 i = 0; i < count; ++i) items[i] = {rects[i], {}, 0, kRotate0};
  NupAddCropMarks(merge, items.data(), count, desc);
}

// Merges the cells of one sheet into the open merge record. False means cancelled with some cells
// already merged, so the caller has to drop the record rather than finish the sheet. A null
// progress turns off both the cancel checks and the counting.
bool NupSpacingPerformFromLayout(PDDoc /*doc*/, const SNupSpacing* spacing, SPageMergeInfo* merge,
                                 const SSheetLayoutItem* items, ASInt32 count, SNupCellProgress* progress) {
  // The index is built once for the sheet and left empty when choking is off, in which case the
  // loop does not read it.
  const SSheetCellIndex cells = nupChokeBleeds ? SheetCellIndexBuild(items, count) : SSheetCellIndex{};
  for (ASInt32 i = 0; i < count; ++i) {
    // The first cell is not preceded by a check, because the sheet walk has asked already while
    // collecting the sheet's pages.
    if (progress != nullptr && i > 0 && progress->cancel != nullptr && progress->cancel(progress->cancelData))
      return false;
    if (nupChokeBleeds) {
      const ASFixedRect k = SheetCellIndexBleedChoke(cells, i);
      // The limit is measured on the sheet but applied to the unscaled page, so it is divided by
      // the scale: at scale 0.5 a limit of 6 on the sheet becomes 12 on the page. A scale that is
      // not positive leaves it alone, and clamping comes before the cast because converting an
      // out-of-range double to an integer is undefined.
      auto unscale = [&](ASFixed v) {
        if (!(spacing->scale > 0.0)) return v;
        const double d = static_cast<double>(v) / spacing->scale;
        return Sat(static_cast<std::int64_t>(std::clamp(d, -2147483648.0, 2147483647.0)));
      };
      SetMergePageBleedChoke(merge, {unscale(k.left), unscale(k.top), unscale(k.right), unscale(k.bottom)});
    }
    MergePage(merge, items[i].pageNumber, items[i].cellMatrix, nullptr);
    // Drawn after the page is merged, so the frame lies on top of the page's content.
    if (spacing->frames) {
      const ASFixedRect& c = items[i].cellRect;
      AddFrame(merge, c.left / 65536.0, c.bottom / 65536.0, c.right / 65536.0, c.top / 65536.0, gRegistrationColour);
    }
    if (progress != nullptr) {
      // The count belongs to the caller and runs on from sheet to sheet, so the progress bar does
      // not jump back when a new sheet starts.
      ++progress->placed;
      if (progress->monitor != nullptr && progress->monitor->setCurrValue != nullptr)
        progress->monitor->setCurrValue(Sat(progress->placed), progress->monitorData);
    }
  }
  return true;
}

// ---- Documents

void NupPerhapsFormify(PDDoc doc) {
  // Has to come before the first use of atom.Contents and atom.Length below.
  InitGlobalAtomTable();
  const ASInt32 count = PDDocGetNumPages(doc);
  for (ASInt32 i = 0; i < count; ++i) {
    const PDPagePtr page(ZvPDDocAcquirePage(doc, i));
    const CosObj contents = CosDictGet(PDPageGetCosObj(page.get()), atom.Contents);
    // An array of content streams counts as heavy whatever its size. A single stream counts only
    // above 1000 bytes, and Length gives its encoded size, so a compressed stream is judged by its
    // compressed bytes. A page without contents is left alone.
    bool heavy = CosObjGetType(contents) == CosArray;
    if (CosObjGetType(contents) == CosStream) {
      const CosObj length = CosDictGet(CosStreamDict(contents), atom.Length);
      heavy = CosObjGetType(length) == CosInteger && CosIntegerValue(length) > 1000;
    }
    if (heavy) ReplacePageWithXObjectReference(page.get(), PrepareFormXObjectFromPage(page.get(), 0));
  }
}

// Without a usable background, or without a check in the services, the answer is yes.
bool NupSpacingBackgroundOk(PDDoc doc, const SNupSpacing* spacing) {
  if (!HasBackground(spacing) || gBackgroundServices->backgroundAcceptable == nullptr) return true;
  return gBackgroundServices->backgroundAcceptable(doc, spacing->sheetTemplate);
}

// ---- The sheet walk

namespace {

// The shifts of the mirrored-pairs alignment: the front alignment for every
// sheet, the extent over a front sheet and its back (or over all pages).
void AlignMirroredPairs(SNupSpacing* s, SZvCab* params, const SNupLayoutArrays& layout) {
  NupParamsAdjust(params);
  const EWhatPageAlign front = NupGetFrontAlignment(params);
  // With trimming, or with top left on both sides, the positions stay as calculated.
  if (s->trim || (front == kAlignTL && NupGetBackAlignment(params) == kAlignTL)) return;
  // Sheets of different sizes cannot share one shift, so a single size that differs from the first
  // forces separate shifts even when the parameter is off.
  bool perSheet = ZvCabGetBool(params, NupKey::kSheetAlignIndependent, false) != 0;
  if (layout.sheetSizes != nullptr)
    for (ASInt32 i = 1; i < s->sheetCount; ++i)
      if (layout.sheetSizes[i].h != layout.sheetSizes[0].h || layout.sheetSizes[i].v != layout.sheetSizes[0].v)
        perSheet = true;
  const ASInt32 n = s->pageCount;
  // Sheets 0 and 1 form pair 0, sheets 2 and 3 pair 1, and so on. Five sheets give 5 / 2 + 1 = 3
  // pairs, the last holding a front alone; an even count leaves one spare entry that the shift
  // loop does not reach.
  const std::size_t pairCount = static_cast<std::size_t>(std::max<ASInt32>(s->sheetCount, 0) / 2 + 1);
  // The content extent of every front/back pair of sheets and of all pages, in one pass.
  std::vector<std::int64_t> right(pairCount, INT64_MIN), bottom(pairCount, INT64_MIN);
  std::int64_t allRight = INT64_MIN, allBottom = INT64_MIN;
  for (ASInt32 p = 0; p < n; ++p) {
    const std::size_t pair = static_cast<std::size_t>(std::max<ASInt32>(layout.sheetNumbers[p], 0) / 2);
    if (pair >= pairCount) continue;
    const std::int64_t r = std::int64_t{layout.positions[p].h} + NupPageXExtent(p, s, layout.pageSizes, layout.grids);
    const std::int64_t b = std::int64_t{layout.positions[p].v} + NupPageYExtent(p, s, layout.pageSizes, layout.grids);
    right[pair] = std::max(right[pair], r);
    bottom[pair] = std::max(bottom[pair], b);
    allRight = std::max(allRight, r);
    allBottom = std::max(allBottom, b);
  }
  std::vector<ASFixedPoint> shifts(pairCount);
  for (std::size_t pair = 0; 2 * pair < static_cast<std::size_t>(std::max<ASInt32>(s->sheetCount, 0)); ++pair) {
    // A front and its back get the same shift, taken from their joint extent. Separate shifts
    // would put their cells out of register once the walk mirrors the back.
    const std::int64_t r = perSheet ? right[pair] : allRight, b = perSheet ? bottom[pair] : allBottom;
    std::int64_t width = s->sheetWidth, height = s->sheetHeight;
    if (layout.sheetSizes != nullptr) {
      // The front sheet's size stands for the pair.
      width = layout.sheetSizes[2 * pair].h;
      height = layout.sheetSizes[2 * pair].v;
    }
    const SNupWideLengths shift = NupAlignmentShift(s, front, {width, height}, {r, b});
    shifts[pair] = {Sat(shift.h), Sat(shift.v)};
  }
  for (ASInt32 p = 0; p < n; ++p) {
    const std::size_t pair = static_cast<std::size_t>(std::max<ASInt32>(layout.sheetNumbers[p], 0) / 2);
    if (pair >= pairCount) continue;
    const ASFixedPoint& d = shifts[pair];
    ASFixedPoint& at = layout.positions[p];
    at = {Sat(std::int64_t{at.h} + d.h), Sat(std::int64_t{at.v} + d.v)};
  }
}

}  // namespace

// Appends the sheets after the existing pages and leaves those pages for the caller to delete.
// Returns false on a cancel, with the appended pages gone again. Pages of one sheet must follow
// one another in the walk, since a change of sheet number is what closes a sheet.
bool NupSpacingPerform(const SNupSheetsPlan& plan, SNupCellProgress progress, bool newDocument) {
  PDDoc doc = plan.doc;
  SNupSpacing* s = plan.spacing;
  const ASFixedPoint* pageSizes = plan.layout.pageSizes;
  const ASFixedPoint* sheetSizes = plan.layout.sheetSizes;
  const ASFixedPoint* positions = plan.layout.positions;
  const ASInt32* sheetNumbers = plan.layout.sheetNumbers;
  const SInt16Dim* grids = plan.layout.grids;
  const SImpositionPrefs& prefs = plan.prefs;
  const ASProgressMonitor monitor = progress.monitor;
  void* const monitorData = progress.monitorData;
  const ASCancelProc cancelProc = progress.cancel;
  void* const cancelData = progress.cancelData;
  // Everything from this index on belongs to this call, which is how both the cancel path and the
  // error path know what to remove.
  const ASInt32 startCount = PDDocGetNumPages(doc);
  const ASInt32 n = s->pageCount;
  ASInt32 backgroundCount = 0;
  bool progressBegun = false;
  auto endProgress = [&] {
    if (progressBegun && monitor != nullptr && monitor->endOperation != nullptr) monitor->endOperation(monitorData);
    progressBegun = false;
  };
  // An error takes back the sheets of this call (the open sheet goes with the merge record first).
  auto onError = ScopeGuard([&] {
    endProgress();
    ImposeTakeBackPagesFrom(doc, startCount);
  });
  // Has to run before any page is merged, so that the repeated cells are made from the converted
  // page.
  if (s->stepAndRepeat && prefs.useFormXObjects == 3) NupPerhapsFormify(doc);
  if (HasBackground(s)) {
    const STemplateInfo* t = s->sheetTemplate;
    // No more background pages are brought in than there are sheets: a template range of 2 to 4
    // with 10 sheets gives 3, with 2 sheets 2. The subtraction is done in 64 bits so that extreme
    // ranges cannot overflow. The pages land between the source pages and the sheets.
    const ASInt32 wanted =
        std::max<ASInt32>(0, std::min<std::int64_t>(std::int64_t{t->to} - t->from + 1, s->sheetCount));
    if (wanted > 0) backgroundCount = gBackgroundServices->insertPages(doc, s->sheetTemplate, startCount - 1, wanted);
  }
  PageMergeInfoPtr merge(NewPageMergeInfo());
  // A cancel leaves the document as it was: the open sheet is dropped with
  // the record and the sheets written are deleted.
  auto stopped = [&] {
    // The guard is dismissed last, so it still covers an error raised while the pages are being
    // deleted.
    merge.reset();
    endProgress();
    ImposeDeletePagesFrom(doc, startCount);
    onError.Dismiss();
    return false;
  };
  PageMergeSetExtraRotation(merge.get(), s->viewRotation);
  PageMergeSetAnnotMerge(merge.get(), static_cast<EFieldsWhich>(prefs.fieldsOption));
  PageMergeSet2TrFixMode(merge.get(), prefs.applyTr2Fix);
  const std::unique_ptr<SPageSheetPair[]> pairs = NewPageSheetArrayFromSheetArray(sheetNumbers, n);
  // Step and repeat counts its progress in copies, which can be many on one
  // sheet; n-up in pages.
  const bool perCell = s->stepAndRepeat && grids != nullptr;
  std::int64_t duration = n;
  if (perCell) {
    duration = 0;
    // A page with a grid of 3 by 4 and one of 2 by 2 give 12 + 4 = 16 steps. Grid sides below 1
    // count as 1, as they do in the walk, so the total matches the cells placed.
    for (ASInt32 p = 0; p < n; ++p)
      duration += std::int64_t{std::max<ASInt32>(grids[p].across, 1)} * std::max<ASInt32>(grids[p].down, 1);
  }
  progress.placed = 0;
  if (monitor != nullptr) {
    if (monitor->beginOperation != nullptr) monitor->beginOperation(monitorData);
    if (monitor->setDuration != nullptr) monitor->setDuration(Sat(duration), monitorData);
    progressBegun = true;
  }
  // Either call shifts the positions in place, so it must come before the walk turns them into
  // cells.
  if (!s->mirroredPairs) NupAdjustLayoutForAlignSingleSided(s, plan.params, plan.layout);
  else AlignMirroredPairs(s, plan.params, plan.layout);

  // A new document's pages before its sheets are work copies: each goes once its sheet is written.
  // Step and repeat places a page once per cell of its grid.
  std::unique_ptr<ImposeWorkReleaser> releaser;
  if (newDocument) {
    releaser = std::make_unique<ImposeWorkReleaser>(doc, n);
    for (ASInt32 p = 0; p < n; ++p) {
      const ASInt32 cells = s->stepAndRepeat && grids != nullptr
                                ? std::max<ASInt32>(grids[p].across, 1) * std::max<ASInt32>(grids[p].down, 1)
                                : 1;
      // The number of expected placements must equal the Placed calls made after the sheet is
      // written: a grid of 3 by 2 announces 6 and later reports 6. The cell count here therefore
      // has to follow the same rule as across and down below.
      for (ASInt32 c = 0; c < cells; ++c) releaser->Expect(p);
    }
  }
  std::vector<SSheetLayoutItem> items;
  items.reserve(20);
  bool sheetOpen = false;
  ASInt32 sheetsDone = 0;
  ASFixedPoint sheet{};
  const ASFixed matrixScale = FloatToFixed(s->scale);
  for (ASInt32 k = 0; k < n; ++k) {
    // Mirrored pairs take their page order from the pair array; otherwise pages go in document
    // order.
    const ASInt32 page = s->mirroredPairs ? pairs[k].page : k;
    const ASInt32 sheetNumber = sheetNumbers[page];
    if (monitor != nullptr && monitor->setCurrValue != nullptr)
      monitor->setCurrValue(perCell ? Sat(progress.placed) : k, monitorData);
    if (cancelProc != nullptr && cancelProc(cancelData)) return stopped();
    if (!sheetOpen) {
      PrepareForMergeToNewPage(merge.get(), doc);
      SetDefaultPageMergeCompression(merge.get());
      sheetOpen = true;
      // The background is merged first, unscaled, so that the cells lie on top of it. An offset
      // outside the inserted pages leaves the sheet without one.
      if (backgroundCount > 0 && gBackgroundServices->pageOffset != nullptr) {
        const ASInt32 offset = gBackgroundServices->pageOffset(s->sheetTemplate, sheetsDone);
        if (offset >= 0 && offset < backgroundCount)
          MergePage(merge.get(), offset + startCount, {fixedOne, 0, 0, fixedOne, 0, 0}, nullptr);
      }
      // Sizes are looked up by the number of sheets finished, which relies on the layout numbering
      // its sheets from 0 without gaps.
      sheet = (sheetSizes != nullptr && sheetsDone < s->sheetCount) ? sheetSizes[sheetsDone]
                                                                    : ASFixedPoint{s->sheetWidth, s->sheetHeight};
    }
    const std::int64_t w = NupScaledLength(pageSizes[page].h, s->scale);
    const std::int64_t h = NupScaledLength(pageSizes[page].v, s->scale);
    ASInt32 across = 1, down = 1;
    if (s->stepAndRepeat && grids != nullptr) {
      across = std::max<ASInt32>(grids[page].across, 1);
      down = std::max<ASInt32>(grids[page].down, 1);
    }
    const bool back = s->mirroredPairs && (sheetNumber & 1) != 0;
    for (ASInt32 c = 0; c < across; ++c) {
      for (ASInt32 r = 0; r < down; ++r) {
        std::int64_t left = std::int64_t{positions[page].h} + c * w + GapSum(s->hGaps, s->hGapCount, c);
        // Layout positions run down from the top while PDF coordinates run up, hence the
        // subtraction from the sheet height. With a sheet of 800, cells 200 high, a gap of 10, a
        // top margin of 20 and position 0, row 0 has its bottom at 580 and row 1 at 370, whose top
        // of 570 leaves the gap of 10.
        std::int64_t bottom =
            std::int64_t{sheet.v} - h - r * h - GapSum(s->vGaps, s->vGapCount, r) - positions[page].v - s->topMargin;
        // Odd sheets are backs and are reflected across the sheet so that cells meet their fronts.
        // On a sheet 600 wide, a cell 200 wide at left 50 moves to 600 - 200 - 50 = 350, ending 50
        // from the right edge.
        if (back) {
          if (s->mirrorVertical) bottom = std::int64_t{sheet.v} - h - bottom;
          else left = std::int64_t{sheet.h} - w - left;
        }
        SSheetLayoutItem item{};
        // The order is left, top, right, bottom.
        item.cellRect = {Sat(left), Sat(bottom + h), Sat(left + w), Sat(bottom)};
        item.cellMatrix = {matrixScale, 0, 0, matrixScale, Sat(left), Sat(bottom)};
        item.pageNumber = page;
        item.rotate = kRotate0;
        items.push_back(item);
      }
    }
    const bool last = k + 1 == n;
    // The last page needs no real successor, so -1 is just a filler and the test below closes the
    // sheet through last.
    const ASInt32 nextSheet = last ? -1 : sheetNumbers[s->mirroredPairs ? pairs[k + 1].page : k + 1];
    if (last || nextSheet != sheetNumber) {
      // Without per-cell progress, a cancel is noticed at the next page rather than inside the
      // sheet.
      if (!NupSpacingPerformFromLayout(doc, s, merge.get(), items.data(), static_cast<ASInt32>(items.size()),
                                       perCell ? &progress : nullptr))
        return stopped();
      if (s->cropMarks) NupAddCropMarks(merge.get(), items.data(), static_cast<ASInt32>(items.size()), s->cropMarkDesc);
      FinishMergeToNewPage(merge.get(), PDDocGetNumPages(doc) - 1, {0, sheet.v, sheet.h, 0});
      // Reported only after the sheet is finished, because until then the merge may still need the
      // work copies.
      if (releaser != nullptr)
        for (const SSheetLayoutItem& placed : items) releaser->Placed(placed.pageNumber);
      items.clear();
      sheetOpen = false;
      ++sheetsDone;
      // Half a turn is added after each sheet, so fronts and backs alternate between the starting
      // rotation and its opposite.
      if (s->mirroredPairs && s->mirrorVertical) PageMergeAddExtraRotation(merge.get(), 180);
    }
  }
  merge.reset();
  // The sheets now carry the background themselves, so the inserted pages go and the first sheet
  // moves down to index startCount. The error guard is still armed during this deletion.
  if (backgroundCount > 0) {
    void* data = nullptr;
    ASProgressMonitor none = GetNullProgressMonitor(&data);
    PDDocDeletePagesWithErrorChecksAndRecovery(doc, startCount, startCount + backgroundCount - 1, none, data,
                                               NewDocToDeleteFlags(newDocument));
  }
  endProgress();
  onError.Dismiss();
  return true;
}

// ---- The two runs

namespace {

// Closes the status box of a run when the run ends; an error on its way out
// ends the progress first.
class RunProgressCloser {
 public:
  explicit RunProgressCloser(const SImposeProgress& progress)
      : progress_(progress), uncaught_(std::uncaught_exceptions()) {}
  RunProgressCloser(const RunProgressCloser&) = delete;
  RunProgressCloser& operator=(const RunProgressCloser&) = delete;
  ~RunProgressCloser() {
    if (std::uncaught_exceptions() > uncaught_) progress_.End();
    progress_.Close();
  }

 private:
  const SImposeProgress& progress_;
  int uncaught_;
};

SNupCellProgress CellProgressOf(const SImposeProgress& progress) {
  return {progress.monitor, progress.monitorData, progress.cancel, progress.cancelData, 0};
}

}  // namespace

// Imposes work copies in a new document and opens the result in a window. Until that window exists
// the holder owns the document, so each early return or error closes it. False means that the
// background was refused or the run was cancelled.
bool NupSpacingSimple(const SNupSheetsPlan& plan) {
  PDDoc doc = plan.doc;
  SNupSpacing* spacing = plan.spacing;
  const SImposeProgress progress(Interactive(plan.params));
  if (!NupSpacingBackgroundOk(doc, spacing)) return false;
  const RunProgressCloser closer(progress);
  progress.Status("pagemg.4.status.copying");
  ImposeDocPtr target = NewImposeDocWithWorkCopies(doc, plan.prefs.removeStructureInNewDoc,
                                                   plan.prefs.fieldsOption != kFieldsNone, progress);
  // Escape pressed as the last page arrived is seen by asking once more.
  if (progress.Cancelled()) target.reset();
  if (target == nullptr) return false;
  // Read from the source document, not from the target.
  spacing->viewRotation = GetDocumentViewRotate(doc);
  progress.Status("pagemg.4.status.imposing");
  SNupSheetsPlan onTarget = plan;
  onTarget.doc = target.get();
  if (!NupSpacingPerform(onTarget, CellProgressOf(progress), true)) return false;
  progress.Status("pagemg.4.status.tidying");
  ImposeDeleteWorkCopies(target.get(), spacing->pageCount, progress, NewDocToDeleteFlags(true));
  PreservePDFXIntoImposedDoc(doc, target.get());
  const bool repeat = spacing->stepAndRepeat != 0;
  const std::string title = repeat ? FormatSystemMessage("pagemg.4.title.stepandrepeatdoc", {repeatDocNumber})
                                   : FormatSystemMessage("pagemg.4.title.nupdoc", {imposedDocNumber});
  // The holder lets go only after the window has been opened, so an error while opening still
  // closes the document.
  OpenImposedDocWindow(target.get(), title);
  (void)target.release();
  // Advanced only on success, so a cancelled run uses up no number.
  ++(repeat ? repeatDocNumber : imposedDocNumber);
  return true;
}

// Imposes in the document itself: the sheets are appended behind the original pages, which are
// deleted afterwards. With 8 pages on 2 sheets the document grows to 10 pages before pages 0 to 7
// go.
bool NupSpacingSimpleInplace(const SNupSheetsPlan& plan) {
  const SImposeProgress progress(Interactive(plan.params));
  if (!NupSpacingBackgroundOk(plan.doc, plan.spacing)) return false;
  const RunProgressCloser closer(progress);
  // One identity record for all pages: making one per page reads the whole document each time.
  const StampPageDocInfoPtr identity(CreateStampPageDocInfo(plan.doc));
  const ASInt32 pages = plan.spacing->pageCount;
  StampPageRange(plan.doc, 0, pages, nullptr, nullptr, nullptr, nullptr, identity.get(), 0, false, false);
  plan.spacing->viewRotation = GetDocumentViewRotate(plan.doc);
  progress.Status("pagemg.4.status.imposing");
  if (!NupSpacingPerform(plan, CellProgressOf(progress), false)) return false;
  progress.Status("pagemg.4.status.tidying");
  // Must not move ahead of the sheet production: the originals feed the cells, and a cancelled
  // production returns above with them still in place.
  PDDocDeletePagesWithErrorChecksAndRecovery(plan.doc, 0, pages - 1, progress.monitor, progress.monitorData,
                                             NewDocToDeleteFlags(false));
  PreservePDFXIntoImposedDoc(plan.doc, plan.doc);
  return true;
}

// Raises at the first page with either side below the limit, naming it by its 1-based number;
// pages after it are not examined.
void NupRefusePagesWithoutArea(const ASFixedPoint* pageSizes, ASInt32 count) {
  for (ASInt32 k = 0; k < count; ++k) {
    if (pageSizes[k].h >= kNupSmallestPageSide && pageSizes[k].v >= kNupSmallestPageSide) continue;
    // Scaled to fit, such a page would grow by thousands and still show nothing.
    const std::string text = FormatSystemMessage("pagemg.4.pagewithoutarea", {k + 1});
    ASRaise(ASRegisterErrorStringForText(text.c_str()));
  }
}

void NupRefuseCrowdedSheets(const SNupSpacing& spacing) {
  // A sheet with exactly the permitted number of copies still passes.
  if (!spacing.stepAndRepeat || spacing.maxCellsPerSheet <= kNupMostCopiesOnASheet) return;
  // Found before any sheet is made: past the limit the run would stop part way, out of names.
  const std::string text =
      FormatSystemMessage("pagemg.4.toomanycopies", {kNupMostCopiesOnASheet, spacing.maxCellsPerSheet});
  ASRaise(ASRegisterErrorStringForText(text.c_str()));
}

// Gathers preferences and trim-box sizes once, so that layout and production work from the same
// values. An empty document returns the record in its default state.
SNupRun NupRunRead(PDDoc doc) {
  SNupRun run;
  run.prefs = ImpositionPrefsCurrent();
  const ASInt32 n = PDDocGetNumPages(doc);
  if (n <= 0) return run;
  ASFixedPoint* sizes = nullptr;
  ASBool same = true;
  run.complete = GetAllPageSizesWithStatusX(doc, &sizes, &same, kSizeTrimBox) != 0;
  // The sizes arrive in a buffer that this function has to free, so they are copied into the
  // vector first.
  run.pageSizes.assign(sizes, sizes + n);
  ASfree(sizes);
  run.allSameSize = same != 0;
  return run;
}

// An empty document counts as success and is answered before any sizes are read.
bool NupDoLayout(PDDoc doc, bool newDocument, SNupSpacing* spacing, SZvCab* params, bool wantGrids) {
  if (PDDocGetNumPages(doc) <= 0) {
    spacing->pageCount = 0;
    return true;
  }
  return NupDoLayout(NupRunRead(doc), doc, newDocument, spacing, params, wantGrids);
}

namespace {

// Refuses a sheet outside the host's size range, naming the largest page
// placed on it (by the side that does not fit) and its size.
void NupVerifySheetSizes(const SNupLayoutArrays& layout, ASInt32 pages, ASInt32 sheets) {
  for (ASInt32 s = 0; s < sheets; ++s) {
    const ASFixedPoint sheet = layout.sheetSizes[s];
    SSizeSubject subject;
    subject.madeFor = ESizeMadeFor::kSheet;
    if (PageSideInRange(sheet.h) && PageSideInRange(sheet.v)) continue;
    // When both sides are out of range, the width decides which page is named. On a sheet that is
    // too wide, holding pages 300 and 500 wide, the 500 one is reported; of equal pages the first
    // is kept.
    const bool byWidth = !PageSideInRange(sheet.h);
    for (ASInt32 i = 0; i < pages; ++i) {
      if (layout.sheetNumbers[i] != s) continue;
      const ASFixedPoint size = layout.pageSizes[i];
      const ASFixedPoint& best = subject.pageSize;
      if (subject.page < 0 || (byWidth ? size.h > best.h : size.v > best.v)) {
        subject.page = i;
        subject.pageSize = size;
      }
    }
    if (subject.page < 0) subject = SSizeSubject{};  // a sheet of no page (never made so)
    VerifySizeOf({0, sheet.v, sheet.h, 0}, subject);
  }
}

}  // namespace

// The run must have been read from this same document with its current page count, because n sizes
// are taken from it without a further check.
bool NupDoLayout(const SNupRun& run, PDDoc doc, bool newDocument, SNupSpacing* spacing, SZvCab* params,
                 bool wantGrids) {
  const ASInt32 n = PDDocGetNumPages(doc);
  spacing->pageCount = n;
  if (n <= 0) return true;
  if (!run.complete) return false;  // cancelled while reading the sizes: nothing changed
  NupRefusePagesWithoutArea(run.pageSizes.data(), n);
  SNupLayoutArrays layout;
  layout.pageSizes = run.pageSizes.data();
  layout.allSameSize = run.allSameSize;
  // The first pass has no output arrays and serves to find the sheet count, which sizes the array
  // of sheet sizes. The second pass, with the arrays attached, fills in positions, sheet numbers
  // and sizes.
  NupSpacingCalculate(spacing, layout, run.prefs);
  std::vector<ASFixedPoint> sheetSizes(static_cast<std::size_t>(std::max<ASInt32>(spacing->sheetCount, 1)));
  std::vector<ASFixedPoint> positions(static_cast<std::size_t>(n));
  std::vector<ASInt32> sheetNumbers(static_cast<std::size_t>(n));
  std::vector<SInt16Dim> grids(wantGrids ? static_cast<std::size_t>(n) : 0);
  layout.sheetSizes = sheetSizes.data();
  layout.positions = positions.data();
  layout.sheetNumbers = sheetNumbers.data();
  // A null grid array makes the walk treat each page as a single cell.
  layout.grids = wantGrids ? grids.data() : nullptr;
  NupSpacingCalculate(spacing, layout, run.prefs);
  NupRefuseCrowdedSheets(*spacing);
  // Pages or grids near or beyond the host's size range make sheets outside it: refused before any work.
  if (spacing->sheetCount > 0) NupVerifySheetSizes(layout, n, spacing->sheetCount);
  // The plan's layout points into the local vectors above, so it must not be kept beyond this
  // call.
  const SNupSheetsPlan plan{doc, spacing, params, layout, run.prefs};
  return newDocument ? NupSpacingSimple(plan) : NupSpacingSimpleInplace(plan);
}
