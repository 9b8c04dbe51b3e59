// Page boxes and bleed settings.
#include "pdf/PageBoxes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/glue/Holders.h"
#include "core/messages/MessageTable.h"
#include "pdf/Matrices.h"
#include "pdf/PdfAtoms.h"

namespace {

// Reads page boxes, turns them into displayed or physical sizes, and writes trim, bleed and margin
// settings. LoadRect parses a box array, LoadBoxWithinMedia cuts it to the media box, and
// GetPageRect and Get3PageRect fall back to the crop box. DisplayedSize then refuses boxes that
// 16.16 numbers cannot hold before it applies the page's rotation, and GetPhysicalPageSize
// multiplies the result by the user unit. SetPageBleedRect goes the other way, from a rectangle to
// the page dictionary and its private record. Functions that use the shared atom table initialise
// it first.
bool SameRect(const ASFixedRect& a, const ASFixedRect& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// The ends of the 16.16 range as 64-bit numbers, so that spans too wide for 32 bits can be
// compared with them. The upper end is just under 32,768 points.
constexpr ASInt64 kFixedMax = 0x7FFFFFFFLL;
constexpr ASInt64 kFixedMin = -0x7FFFFFFFLL - 1;

// A side the host had to hold at the edge of the 16.16 range stood beyond it.
bool AtFixedEdge(ASFixed v) { return v == kFixedMax || v == kFixedMin; }

// A span of 2,621,440,000 divided by 65,536 gives "40000". When a side was held at the edge the
// true span is unknown, so the text says more than 32,767 instead.
std::string PointsText(ASInt64 span, bool beyond) {
  if (beyond) return FormatSystemMessage("util.3.exception.morethan", {32767});
  char text[32];
  std::snprintf(text, sizeof text, "%.0f", static_cast<double>(span) / 65536.0);
  return text;
}

// Refuses a page whose box the 16.16 numbers cannot hold, naming the page;
// a side marked beyond is named as beyond the limit.
[[noreturn]] void RaisePageTooLarge(PDPage page, ASInt64 width, bool wideBeyond, ASInt64 height, bool tallBeyond) {
  // The host counts pages from 0 and the message from 1. The two PointsText results are
  // temporaries that last until the whole call has finished, so their c_str pointers hold long
  // enough.
  const std::string text =
      FormatSystemMessage("util.3.exception.pagetoolarge",
                          {static_cast<int>(PDPageGetNumber(page) + 1), PointsText(width, wideBeyond).c_str(),
                           PointsText(height, tallBeyond).c_str(), 32767});
  ASRaise(ASRegisterErrorString(ErrAlways, text.c_str()));
}

ASFixedPoint DisplayedSize(PDPage page, const ASFixedRect& r) {
  // Must come before the subtractions below, which are done in 32 bits and would wrap for a box
  // that is too large.
  CheckPageRectPlaceable(page, r);
  ASFixedMatrix m{};
  PDPageGetDefaultMatrix(page, &m);
  // A size is a distance, so the matrix's shift is removed and its turn and flip remain. A 612 by
  // 792 page turned by a quarter comes out as 792 by 612, with signs that magnitude takes off.
  m.h = 0;
  m.v = 0;
  const ASFixedPoint p = TransformPointByMatrix({r.right - r.left, r.top - r.bottom}, m);
  // The smallest 32-bit number has no positive counterpart and std::abs would overflow on it, so
  // it becomes the largest one.
  const auto magnitude = [](ASFixed v) { return v == static_cast<ASFixed>(0x80000000) ? 0x7FFFFFFF : std::abs(v); };
  return {magnitude(p.h), magnitude(p.v)};
}

ASFixed Clamp(ASInt64 v) { return static_cast<ASFixed>(std::clamp<ASInt64>(v, -0x7FFFFFFFLL - 1, 0x7FFFFFFFLL)); }

// The page's own trim or bleed box cut to its media box; false when it is
// missing, unreadable or lies wholly outside the media box.
bool LoadBoxWithinMedia(PDPage page, ASAtom key, ASFixedRect* rect) {
  ASFixedRect box{};
  if (!LoadRect(CosDictGet(PDPageGetCosObj(page), key), &box)) return false;
  ASFixedRect media{};
  PDPageGetMediaBox(page, &media);
  // The cuts below take media.left and media.bottom as the lower sides, so the media box is put in
  // order first.
  NormaliseRect(&media);
  box.left = std::max(box.left, media.left);
  box.bottom = std::max(box.bottom, media.bottom);
  box.right = std::min(box.right, media.right);
  box.top = std::min(box.top, media.top);
  // Covers a box that merely touches the media box's edge as well as one beyond it. A trim box [0
  // 0 700 800] in a media box [0 0 612 792] passes as [0 0 612 792]. On false rect is untouched,
  // which GetPageRect relies on.
  if (box.left >= box.right || box.bottom >= box.top) return false;
  *rect = box;
  return true;
}

}  // namespace

void CheckPageRectPlaceable(PDPage page, const ASFixedRect& r) {
  // Widened before subtracting: sides at -20,000 and 20,000 points each fit in 16.16, but their
  // span of 40,000 does not.
  const ASInt64 width = static_cast<ASInt64>(r.right) - r.left;
  const ASInt64 height = static_cast<ASInt64>(r.top) - r.bottom;
  const bool wideBeyond = AtFixedEdge(r.left) || AtFixedEdge(r.right);
  const bool tallBeyond = AtFixedEdge(r.top) || AtFixedEdge(r.bottom);
  if (width <= kFixedMax && height <= kFixedMax && !wideBeyond && !tallBeyond) return;
  RaisePageTooLarge(page, width, wideBeyond, height, tallBeyond);
}

double PageDictUserUnit(CosObj pageDict) {
  InitGlobalAtomTable();
  try {
    if (CosObjGetType(pageDict) != CosDict) return 1.0;
    const CosObj unit = CosDictGet(pageDict, atom.UserUnit);
    const CosType type = CosObjGetType(unit);
    if (type != CosInteger && type != CosFixed && type != CosReal) return 1.0;
    // A number is read only after the type test above. Zero, negative and non-finite values give
    // 1, so callers can multiply by the result without a test of their own.
    const double value = CosFloatValue(unit);
    return std::isfinite(value) && value > 0 ? value : 1.0;
  } catch (const HostException&) {
    return 1.0;
  }
}

double PageUserUnit(PDPage page) { return PageDictUserUnit(PDPageGetCosObj(page)); }

void GetPhysicalPageSize(PDPage page, ASFixedPoint* size, ASInt32 which) {
  ASFixedRect r{};
  GetPageRect(page, &r, which);
  const ASFixedPoint shown = DisplayedSize(page, r);
  const double unit = PageUserUnit(page);
  if (unit == 1.0) {
    *size = shown;
    return;
  }
  // Works in 16.16 units: 612 points with a user unit of 2 become 1,224 points. For the error text
  // the values are capped at 1e15 before the cast, because converting a double beyond the 64-bit
  // range is undefined.
  const double width = std::round(shown.h * unit), height = std::round(shown.v * unit);
  // The size in points must fit the 16.16 numbers as the stored one does.
  if (width > kFixedMax || height > kFixedMax)
    RaisePageTooLarge(page, static_cast<ASInt64>(std::min(width, 1e15)), width > kFixedMax,
                      static_cast<ASInt64>(std::min(height, 1e15)), height > kFixedMax);
  *size = {static_cast<ASFixed>(width), static_cast<ASFixed>(height)};
}

// The difference is taken in 64 bits so that sides far apart do not wrap. A difference of exactly
// 655 still counts as equal; 656 is larger.
bool PageDimLarger(ASFixed a, ASFixed b) { return static_cast<ASInt64>(a) - b > kPageSideTolerance; }

bool PageDimLargerPoints(double a, double b) { return (a - b) * 65536.0 > kPageSideTolerance; }

// The lower limit is -0x7FFFFFFF, one above the smallest 32-bit number, so the result can be
// negated without overflow.
ASFixed FixedSpan(ASFixed from, ASFixed to) {
  return static_cast<ASFixed>(std::clamp<ASInt64>(static_cast<ASInt64>(to) - from, -kFixedMax, kFixedMax));
}

void NormaliseRect(ASFixedRect* r) {
  if (r->left > r->right) std::swap(r->left, r->right);
  if (r->bottom > r->top) std::swap(r->bottom, r->top);
}

bool LoadRect(CosObj object, ASFixedRect* rect) {
  try {
    // A longer array is accepted and its first four elements are used.
    if (CosObjGetType(object) != CosArray || CosArrayLength(object) < 4) return false;
    ASFixed v[4];
    for (ASTArraySize i = 0; i < 4; ++i) {
      const CosObj e = CosArrayGet(object, i);
      const CosType t = CosObjGetType(e);
      if (t != CosInteger && t != CosFixed && t != CosReal) return false;
      v[i] = CosFixedValue(e);
    }
    // The array runs left, bottom, right, top but the structure left, top, right, bottom, hence
    // v[3] in second place. rect is assigned after this, so a failure part way leaves it as it
    // was.
    ASFixedRect r{v[0], v[3], v[2], v[1]};
    NormaliseRect(&r);
    *rect = r;
    return true;
  } catch (const HostException&) {
    return false;
  }
}

CosObj MakeRectObject(CosDoc cosDoc, const ASFixedRect& rect) {
  const CosObj array = CosNewArray(cosDoc, false, 4);
  const ASFixed values[4] = {rect.left, rect.bottom, rect.right, rect.top};
  for (ASTArraySize i = 0; i < 4; ++i) CosArrayPut(array, i, CosNewFixed(cosDoc, false, values[i]));
  return array;
}

// A trim or bleed box that cannot be used leaves the crop box already in rect, so the answer of
// LoadBoxWithinMedia is not needed. Any other value of which gives the crop box.
void GetPageRect(PDPage page, ASFixedRect* rect, ASInt32 which) {
  InitGlobalAtomTable();
  PDPageGetCropBox(page, rect);
  NormaliseRect(rect);
  if (which == kSizeTrimBox || which == kSizeBleedBox)
    LoadBoxWithinMedia(page, which == kSizeTrimBox ? atom.TrimBox : atom.BleedBox, rect);
}

void Get3PageRect(PDPage page, ASFixedRect rects[3]) {
  InitGlobalAtomTable();
  PDPageGetCropBox(page, &rects[0]);
  if (!LoadBoxWithinMedia(page, atom.TrimBox, &rects[1])) rects[1] = rects[0];
  if (!LoadBoxWithinMedia(page, atom.BleedBox, &rects[2])) rects[2] = rects[0];
}

void GetTranslatedPageSize(PDPage page, ASFixedPoint* size, ASInt32 which) {
  ASFixedRect r{};
  GetPageRect(page, &r, which);
  *size = DisplayedSize(page, r);
}

void Get3TranslatedPageSize(PDPage page, ASFixedPoint sizes[3]) {
  ASFixedRect rects[3];
  Get3PageRect(page, rects);
  for (int i = 0; i < 3; ++i) sizes[i] = DisplayedSize(page, rects[i]);
}

void GetTranslatedPageSizeByPageNum(PDDoc doc, ASInt32 pageNumber, ASFixedPoint* size, ASInt32 which) {
  const PDPagePtr page(PDDocAcquirePage(doc, pageNumber));
  GetTranslatedPageSize(page.get(), size, which);
}

bool PageHasBleedBox(PDPage page) {
  InitGlobalAtomTable();
  return CosObjGetType(CosDictGet(PDPageGetCosObj(page), atom.BleedBox)) == CosArray;
}

bool PageHasTrimBox(PDPage page) {
  InitGlobalAtomTable();
  return CosObjGetType(CosDictGet(PDPageGetCosObj(page), atom.TrimBox)) == CosArray;
}

bool PageHasBleeds(PDPage page) {
  // Without an array of its own the page would compare its crop box with itself. A box that is
  // present but unusable also falls back to the crop box below and so counts as no bleed.
  if (!PageHasTrimBox(page) && !PageHasBleedBox(page)) return false;
  ASFixedRect crop{}, trim{}, bleed{};
  GetPageRect(page, &crop, kSizeCropBox);
  GetPageRect(page, &trim, kSizeTrimBox);
  GetPageRect(page, &bleed, kSizeBleedBox);
  return !(SameRect(trim, crop) && SameRect(bleed, crop));
}

void SetPageBleedRect(PDPage page, ASInt32 which, const ASFixedRect* rect) {
  InitGlobalAtomTable();
  const CosObj pageDict = PDPageGetCosObj(page);
  const CosDoc doc = CosObjGetDoc(pageDict);
  const ASAtom privateKey = ASAtomFromString("VELM_Bleed_1");
  if (which == kBleedRemoveAll && rect == nullptr) {
    CosDictRemove(pageDict, privateKey);
    CosDictRemove(pageDict, atom.BleedBox);
    CosDictRemove(pageDict, atom.TrimBox);
    return;
  }
  CosObj record = CosDictGet(pageDict, privateKey);
  if (CosObjGetType(record) != CosDict) {
    // A removal with nothing recorded ends here and leaves the page's own boxes in place.
    if (rect == nullptr) return;
    record = CosNewDict(doc, false, 3);
    CosDictPut(pageDict, privateKey, record);
  }
  ASAtom entry;
  switch (which) {
    case kBleedMargins: entry = ASAtomFromString("BleedMargin"); break;
    case kBleedBleedBox: entry = atom.BleedBox; break;
    case kBleedTrimBox: entry = atom.TrimBox; break;
    default: return;
  }
  if (rect == nullptr) {
    CosDictRemove(record, entry);
    // Removing margins clears the record alone; a trim or bleed box worked out from them earlier
    // stays on the page.
    if (which != kBleedMargins) CosDictRemove(pageDict, entry);
    return;
  }
  if (which != kBleedMargins) {
    CosDictPut(record, entry, MakeRectObject(doc, *rect));
    // Each dictionary gets an array of its own, since a direct object can belong to one container
    // only.
    CosDictPut(pageDict, entry, MakeRectObject(doc, *rect));
    return;
  }
  // Margins: left, top, right, bottom in the rectangle's members, stored in
  // the order left, bottom, right, top like a box.
  CosDictPut(record, entry, MakeRectObject(doc, *rect));
  // Margins fill in one missing box. Without a trim box, it is made by moving the bleed box, or
  // else the crop box, inwards; with a trim box but no bleed box, the bleed box is made by moving
  // the trim outwards. When both exist neither changes.
  ASFixedRect trim{}, bleed{};
  const bool hasTrim = LoadRect(CosDictGet(pageDict, atom.TrimBox), &trim);
  const bool hasBleed = LoadRect(CosDictGet(pageDict, atom.BleedBox), &bleed);
  if (!hasTrim) {
    ASFixedRect base = bleed;
    if (!hasBleed) {
      PDPageGetCropBox(page, &base);
      NormaliseRect(&base);
    }
    // Margins of 9 points on a crop box [0 0 612 792] give the trim box [9 9 603 783]. The sums
    // are done in 64 bits and held at the ends of the 16.16 range.
    const ASFixedRect inner{
        Clamp(static_cast<ASInt64>(base.left) + rect->left), Clamp(static_cast<ASInt64>(base.top) - rect->top),
        Clamp(static_cast<ASInt64>(base.right) - rect->right), Clamp(static_cast<ASInt64>(base.bottom) + rect->bottom)};
    CosDictPut(pageDict, atom.TrimBox, MakeRectObject(doc, inner));
  } else if (!hasBleed) {
    // The reverse step: a trim box [9 9 603 783] with margins of 9 points gives the bleed box [0 0
    // 612 792].
    const ASFixedRect outer{
        Clamp(static_cast<ASInt64>(trim.left) - rect->left), Clamp(static_cast<ASInt64>(trim.top) + rect->top),
        Clamp(static_cast<ASInt64>(trim.right) + rect->right), Clamp(static_cast<ASInt64>(trim.bottom) - rect->bottom)};
    CosDictPut(pageDict, atom.BleedBox, MakeRectObject(doc, outer));
  }
}
