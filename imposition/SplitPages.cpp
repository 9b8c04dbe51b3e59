// Page splitting (see SplitPages.h). The arithmetic runs in points (doubles)
// and each edge becomes a 16.16 number only at the end, truncated towards
// zero and saturating at both ends, so that a huge page or overlap cannot
// overflow.
#include "imposition/SplitPages.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "core/cabinet/ZvCab.h"
#include "core/cabinet/ZvCabHelpers.h"
#include "core/glue/Holders.h"
#include "engine/AnnotFlatten.h"
#include "core/cabinet/ZvCabParams.h"
#include "pdf/Matrices.h"
#include "pdf/PageAccess.h"
#include "pdf/PageBoxes.h"
#include "pdf/PageSizeLimits.h"
#include "pdf/PageTransforms.h"
#include "pdf/pageinsert/PageInsertion.h"
#include "pdf/pdfx/PdfX.h"

namespace {

constexpr char kBadLists[] = "splitpages.error.badwidthsorheights";
constexpr char kNoLists[] = "splitpages.error.nowidthsorheights";

double FixedToDouble(ASFixed value) { return static_cast<double>(value) / 65536.0; }

// Reads the list under key (a text of numbers): at most kSplitMaxListValues numbers, each finite and above 0.
bool ReadList(SZvCab* params, const char* key, std::vector<double>* values, const char** errorKey) {
  // One more than allowed, so that a longer list is seen as too long.
  std::vector<double> read(kSplitMaxListValues + 1);
  ASInt32 count = 0;
  if (ZvCabGetDoubleArray(params, key, read.data(), kSplitMaxListValues + 1, &count) == nullptr ||
      count > kSplitMaxListValues) {
    *errorKey = kBadLists;
    return false;
  }
  read.resize(static_cast<std::size_t>(count));
  for (double v : read) {
    if (!std::isfinite(v) || v <= 0) {
      *errorKey = kBadLists;
      return false;
    }
  }
  if (read.empty()) {
    *errorKey = kNoLists;
    return false;
  }
  *values = std::move(read);
  return true;
}

// The sizes of the tiles along one side of length span taken from the list
// in turn until they cover it, and the overlap that spreads their excess
// evenly. One tile of the whole span when the first size covers it (or the
// span is not positive). False when more than kSplitMaxTilesPerSide are needed.
bool SideFromList(const std::vector<double>& list, double span, std::vector<double>* sizes, double* overlap) {
  sizes->clear();
  *overlap = 0;
  double sum = 0;
  while (span > 0 && sum < span) {
    if (static_cast<ASInt32>(sizes->size()) >= kSplitMaxTilesPerSide) return false;
    const double size = list[sizes->size() % list.size()];
    sizes->push_back(size);
    sum += size;
  }
  if (sizes->size() <= 1) {
    sizes->assign(1, span);
    return true;
  }
  *overlap = (sum - span) / static_cast<double>(sizes->size() - 1);
  return true;
}

// Edges in points to a fixed rectangle (left, top, right, bottom).
ASFixedRect FixedRect(double left, double top, double right, double bottom) {
  return ASFixedRect{FloatToFixed(left), FloatToFixed(top), FloatToFixed(right), FloatToFixed(bottom)};
}

bool SameRect(const ASFixedRect& a, const ASFixedRect& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// The page's trim box as it is seen, from its lower left corner (a quarter
// turn exchanges width and height).
ASFixedRect SeenTrimBox(PDPage page) {
  ASFixedRect trim{};
  GetPageRect(page, &trim, kSizeTrimBox);
  if (PDPageGetRotate(page) % 180 == 0) return trim;
  const double w = FixedToDouble(trim.right) - FixedToDouble(trim.left);
  const double h = FixedToDouble(trim.top) - FixedToDouble(trim.bottom);
  return FixedRect(0, w, h, 0);
}

// True when the settings leave a page of that trim box (as seen) whole:
// "OnlyWide" and taller than wide.
bool LeftWhole(const SSplitSettings& settings, const ASFixedRect& seenTrim) {
  return settings.onlyWide && !settings.widthsAndHeights &&
         seenTrim.top - seenTrim.bottom > seenTrim.right - seenTrim.left;
}

// Saturating fixed addition, so that a box at the edge of the fixed range
// cannot wrap around.
ASFixed AddFixed(ASFixed a, ASFixed b) {
  const long long sum = static_cast<long long>(a) + b;
  if (sum > 0x7FFFFFFF) return 0x7FFFFFFF;
  if (sum < -0x7FFFFFFFLL - 1) return static_cast<ASFixed>(-0x7FFFFFFF - 1);
  return static_cast<ASFixed>(sum);
}

// The annotation's rectangle, normalised; false when it has none to read.
bool AnnotRect(CosObj annot, ASFixedRect* rect) {
  if (CosObjGetType(annot) != CosDict || !LoadRect(CosDictGet(annot, ASAtomFromString("Rect")), rect)) return false;
  NormaliseRect(rect);
  return true;
}

// True when the annotation lies on the tile: its rectangle and the tile's
// crop box share some area (a rectangle without area: a point of it). One
// without a rectangle lies on the first tile only; a pop-up goes where its
// parent goes.
bool LiesOnTile(CosObj annot, const ASFixedRect& crop, bool firstTile, int depth = 0) {
  if (CosObjGetType(annot) != CosDict) return firstTile;
  if (CosNameValue(CosDictGet(annot, ASAtomFromString("Subtype"))) == ASAtomFromString("Popup") && depth < 8) {
    const CosObj parent = CosDictGet(annot, ASAtomFromString("Parent"));
    if (CosObjGetType(parent) == CosDict) return LiesOnTile(parent, crop, firstTile, depth + 1);
  }
  ASFixedRect r{};
  if (!AnnotRect(annot, &r)) return firstTile;
  const ASFixed left = std::max(r.left, crop.left), right = std::min(r.right, crop.right);
  const ASFixed bottom = std::max(r.bottom, crop.bottom), top = std::min(r.top, crop.top);
  if (r.left == r.right || r.bottom == r.top) return left <= right && bottom <= top;
  return left < right && bottom < top;
}

// Puts the annotations of the split page (the first tile, at pageNumber) on
// every tile they lie on: the first keeps its own, the others get copies
// (links with their destinations; pop-ups and replies linked among them).
void AnnotationsOntoTiles(PDDoc doc, ASInt32 pageNumber, const std::vector<SSplitTile>& tiles) {
  if (tiles.empty()) return;
  PDPagePtr first(ZvPDDocAcquirePage(doc, pageNumber));
  const CosObj firstDict = PDPageGetCosObj(first.get());
  const CosObj annots = CosDictGet(firstDict, ASAtomFromString("Annots"));
  if (CosObjGetType(annots) != CosArray) return;
  for (std::size_t t = 1; t < tiles.size(); ++t) {
    PDPagePtr tile(ZvPDDocAcquirePage(doc, pageNumber + static_cast<ASInt32>(t)));
    const ASFixedRect crop = tiles[t].crop;
    CopyPageAnnots(firstDict, PDPageGetCosObj(tile.get()),
                   [&crop](CosObj annot) { return LiesOnTile(annot, crop, false); });
  }
  // The first tile keeps those on it, in a new array: the old one may be
  // another page's too.
  const CosObj kept = CosNewArray(CosObjGetDoc(firstDict), false, CosArrayLength(annots));
  ASTArraySize n = 0;
  for (ASTArraySize i = 0; i < CosArrayLength(annots); ++i) {
    const CosObj annot = CosArrayGet(annots, i);
    if (LiesOnTile(annot, tiles[0].crop, true)) CosArrayPut(kept, n++, annot);
  }
  CosDictPut(firstDict, ASAtomFromString("Annots"), kept);
}

}  // namespace

template <class Self, class Visit>
void SSplitParams::ForEachField(Self& p, Visit&& visit) {
  using namespace split_key;
  visit(kMode, p.mode, kSplitModeNames);
  visit(kRows, p.rows);
  visit(kCols, p.cols);
  visit(kOverlap, p.overlap);
  visit(kBleedFromOverlap, p.bleedFromOverlap);
  visit(kOnlyWide, p.onlyWide);
  visit(kWidths, p.widths);
  visit(kHeights, p.heights);
  visit(kNewDoc, p.newDoc);
}

SSplitParams SSplitParams::FromCab(SZvCab* params) { return ReadParamRecord<SSplitParams>(params); }

void SSplitParams::ToCab(SZvCab* params) const { WriteParamRecord(*this, params); }

bool SSplitParams::ListsMode() const { return mode == kSplitWidthsAndHeights; }

bool SplitSettingsFromParams(SZvCab* params, SSplitSettings* settings, const char** errorKey) {
  const SSplitParams p = SSplitParams::FromCab(params);
  SSplitSettings s;
  s.widthsAndHeights = p.ListsMode();
  auto clamp = [](ASInt32 v) { return v < 1 ? 1 : v > kSplitMaxRowsOrCols ? kSplitMaxRowsOrCols : v; };
  s.rows = clamp(p.rows.value_or(1));
  s.cols = clamp(p.cols.value_or(2));
  if (s.widthsAndHeights) {
    if (!ReadList(params, split_key::kWidths, &s.widths, errorKey) ||
        !ReadList(params, split_key::kHeights, &s.heights, errorKey))
      return false;
  } else {
    s.overlap = p.overlap.value_or(0);
    if (!std::isfinite(s.overlap)) s.overlap = 0;
    s.bleedFromOverlap = p.bleedFromOverlap.value_or(false);
    s.onlyWide = p.onlyWide.value_or(false);
  }
  *settings = std::move(s);
  return true;
}

bool SplitListReads(SZvCab* params, const char* key, const char** errorKey) {
  std::vector<double> values;
  return ReadList(params, key, &values, errorKey);
}

bool SplitTilesForPage(const SSplitSettings& s, const ASFixedRect& trim, const ASFixedRect& bleed,
                       std::vector<SSplitTile>* tiles, const char** errorKey) {
  tiles->clear();
  const double width = FixedToDouble(trim.right) - FixedToDouble(trim.left);
  const double height = FixedToDouble(trim.top) - FixedToDouble(trim.bottom);
  std::vector<double> colWidths, rowHeights;
  double oh = 0, ov = 0;
  if (s.widthsAndHeights) {
    if (!SideFromList(s.widths, width, &colWidths, &oh) || !SideFromList(s.heights, height, &rowHeights, &ov)) {
      *errorKey = kBadLists;
      return false;
    }
  } else {
    const ASInt32 rows = std::max<ASInt32>(1, s.rows), cols = std::max<ASInt32>(1, s.cols);
    oh = ov = s.overlap;
    double tileWidth, tileHeight;
    if (s.bleedFromOverlap) {
      tileWidth = cols == 1 ? width : width / cols + s.overlap;
      tileHeight = rows == 1 ? height : height / rows + s.overlap;
    } else {
      tileWidth = (width + (cols - 1) * s.overlap) / cols;
      tileHeight = (height + (rows - 1) * s.overlap) / rows;
    }
    colWidths.assign(static_cast<std::size_t>(cols), tileWidth);
    rowHeights.assign(static_cast<std::size_t>(rows), tileHeight);
  }
  const std::size_t rows = rowHeights.size(), cols = colWidths.size();
  const bool bleedMode = !s.widthsAndHeights && s.bleedFromOverlap;
  // Half the overlap, as the fixed number the boxes use.
  const ASFixed halfFixed = bleedMode ? FloatToFixed(s.overlap * 0.5) : 0;
  const double half = FixedToDouble(halfFixed);
  const bool pageBleed = bleedMode && !SameRect(trim, bleed);
  double top = FixedToDouble(trim.top);
  for (std::size_t i = 0; i < rows; ++i) {
    const bool outerRow = bleedMode && rows > 1 && (i == 0 || i == rows - 1);
    double left = FixedToDouble(trim.left);
    double bottom = top - rowHeights[i] + (outerRow ? half : 0);
    for (std::size_t j = 0; j < cols; ++j) {
      const bool outerCol = bleedMode && cols > 1 && (j == 0 || j == cols - 1);
      const double right = left + colWidths[j] - (outerCol ? half : 0);
      SSplitTile tile;
      tile.crop = FixedRect(left, top, right, bottom);
      tile.trim = tile.crop;
      if (bleedMode && s.overlap > 0) {
        if (j != 0) tile.trim.left = AddFixed(tile.trim.left, halfFixed);
        if (j != cols - 1) tile.trim.right = AddFixed(tile.trim.right, -halfFixed);
        if (i != 0) tile.trim.top = AddFixed(tile.trim.top, -halfFixed);
        if (i != rows - 1) tile.trim.bottom = AddFixed(tile.trim.bottom, halfFixed);
      }
      if (pageBleed) {
        if (j == 0) tile.crop.left = AddFixed(tile.crop.left, bleed.left - trim.left);
        if (j == cols - 1) tile.crop.right = AddFixed(tile.crop.right, bleed.right - trim.right);
        if (i == 0) tile.crop.top = AddFixed(tile.crop.top, bleed.top - trim.top);
        if (i == rows - 1) tile.crop.bottom = AddFixed(tile.crop.bottom, bleed.bottom - trim.bottom);
      }
      tiles->push_back(tile);
      left += colWidths[j] - oh - (outerCol ? half : 0);
    }
    top -= rowHeights[i] - ov - (outerRow ? half : 0);
  }
  return true;
}

bool SplitCheckPage(PDDoc doc, ASInt32 pageNumber, const SSplitSettings& settings, const char** errorKey) {
  // On the page's size as seen.
  PDPagePtr page(ZvPDDocAcquirePage(doc, pageNumber));
  const ASFixedRect trim = SeenTrimBox(page.get());
  std::vector<SSplitTile> tiles;
  if (!SplitTilesForPage(settings, trim, trim, &tiles, errorKey)) return false;
  if (LeftWhole(settings, trim)) return true;
  // Pieces outside the page-size range are refused as every command refuses such pages.
  SSizeSubject subject;
  subject.page = pageNumber;
  subject.pageSize = {trim.right - trim.left, trim.top - trim.bottom};
  subject.madeFor = ESizeMadeFor::kPiece;
  for (const SSplitTile& tile : tiles) VerifySizeOf(tile.crop, subject);
  return true;
}

bool SplitPage(PDDoc doc, ASInt32 pageNumber, const SSplitSettings& settings, bool pdfx, ASInt32* added,
               const char** errorKey, SMergeOPIAnswers* opiAnswers) {
  *added = 0;
  std::vector<SSplitTile> tiles;
  if (!SplitCheckPage(doc, pageNumber, settings, errorKey)) return false;
  PDPagePtr page(ZvPDDocAcquirePage(doc, pageNumber));
  // A page left whole stays as it was: its fields, annotations, turn and boxes.
  if (LeftWhole(settings, SeenTrimBox(page.get()))) return true;
  // A field cut into pieces is no field: what the page's fields print is
  // drawn into its content and the fields go, so every tile still shows the
  // values filled in. The other annotations stay, each on the pieces it lies on.
  FlattenPrintableAnnotsIntoPage(page.get(), kFieldsOnlyForms, opiAnswers);
  RemovedFieldsFromPage(page.get(), kFieldsOnlyForms);
  FlattenRotate(page.get(), 0, true);
  ASFixedRect trim{}, bleed{};
  GetPageRect(page.get(), &trim, kSizeTrimBox);
  GetPageRect(page.get(), &bleed, kSizeBleedBox);
  if (!SplitTilesForPage(settings, trim, bleed, &tiles, errorKey)) return false;
  page.reset();
  const auto extra = static_cast<ASInt32>(tiles.size()) - 1;
  for (ASInt32 k = 0; k < extra; ++k) PDDocDuplicatePage(doc, pageNumber, pageNumber + k, kPageCopyNoAnnots);
  *added = extra;
  for (std::size_t t = 0; t < tiles.size(); ++t) {
    const SSplitTile& tile = tiles[t];
    PDPagePtr tilePage(ZvPDDocAcquirePage(doc, pageNumber + static_cast<ASInt32>(t)));
    SetPageBleedRect(tilePage.get(), kBleedRemoveAll, nullptr);
    ASFixedRect media{};
    PDPageGetMediaBox(tilePage.get(), &media);
    NormaliseRect(&media);
    if (tile.crop.left < media.left || tile.crop.right > media.right || tile.crop.top > media.top ||
        tile.crop.bottom < media.bottom) {
      media = ASFixedRect{std::min(media.left, tile.crop.left), std::max(media.top, tile.crop.top),
                          std::max(media.right, tile.crop.right), std::min(media.bottom, tile.crop.bottom)};
      PDPageSetMediaBox(tilePage.get(), media);
    }
    PDPageSetCropBox(tilePage.get(), tile.crop);
    if (!SameRect(tile.crop, tile.trim)) {
      SetPageBleedRect(tilePage.get(), kBleedTrimBox, &tile.trim);
      SetPageBleedRect(tilePage.get(), kBleedBleedBox, &tile.crop);
    }
    if (pdfx) PDFXImpositionPageSetting(tilePage.get());
  }
  AnnotationsOntoTiles(doc, pageNumber, tiles);
  return true;
}
