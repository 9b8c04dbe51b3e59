// Alignment arithmetic: where a block goes on a page for an alignment
// position, offsets and a quarter turn, and the text-block placement.
#include "engine/Alignment.h"

#include <cstdint>
#include <cstdlib>
#include <cmath>
#include <cstring>
#include <utility>

#include "core/cabinet/ZvCab.h"
#include "core/cabinet/ZvCabValues.h"
#include "core/glue/Holders.h"
#include "pdf/Matrices.h"
#include "pdf/PageAccess.h"
#include "pdf/PageBoxes.h"

namespace {

constexpr ASFixed kOne = 65536;

ASFixed Sat(std::int64_t value) {
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<ASFixed>(value);
}
std::int64_t Abs64(ASFixed v) { return std::llabs(static_cast<long long>(v)); }

bool AlignRight(ASInt32 a) { return a == kAlignBR || a == kAlignTR || a == kAlignR; }
bool AlignCentreH(ASInt32 a) { return a == kAlignBC || a == kAlignTC || a == kAlignC; }
bool AlignTop(ASInt32 a) { return a == kAlignTL || a == kAlignTC || a == kAlignTR; }
bool AlignMiddleV(ASInt32 a) { return a == kAlignL || a == kAlignR || a == kAlignC; }

// The horizontal step shared by both forms, and the quarter-turn swap.
void SwapForTurn(ASFixed* width, ASFixed* height, ASInt32 rotate) {
  if (rotate == kRotate90 || rotate == kRotate270) std::swap(*width, *height);
}
void HorizontalStep(ASFixed* x, ASFixed width, ASInt32 align, ASFixed pageWidth) {
  if (AlignRight(align)) *x = Sat(std::int64_t{pageWidth} - width - Abs64(*x));
  else if (AlignCentreH(align)) *x = Sat((std::int64_t{pageWidth} - width) / 2 + *x);
}

// The turn about the block's position (values in 16.16 points).
void TurnMatrix(ASFixedMatrix* m, ASFixed x, ASFixed y, ASFixed width, ASFixed height, ASInt32 rotate) {
  if (m == nullptr) return;
  *m = {kOne, 0, 0, kOne, 0, 0};
  const std::int64_t X = x, Y = y;
  switch (rotate) {
    case kRotate90: *m = {0, kOne, -kOne, 0, Sat(width + X + Y), Sat(Y - X)}; break;
    case kRotate270:
      // The block lands on [x, x + width] x [y, y + height] as with the other
      // turns (a translation of width further right would move it off its place).
      *m = {0, -kOne, kOne, 0, Sat(X - Y), Sat(height + X + Y)};
      break;
    case kRotate180: *m = {-kOne, 0, 0, -kOne, Sat(width + 2 * X), Sat(height + 2 * Y)}; break;
    default: break;
  }
}

}  // namespace

ASInt32 EngineParamIndex(SZvCab* params, const char* key, const char* const* names, ASInt32 count, ASInt32 fallback) {
  if (params == nullptr || ZvCabGetType(params, key) != zvCabTypeAtom) return fallback;
  const ASAtom value = ZvCabGetAtom(params, key, ASAtomNull);
  if (value == ASAtomNull) return fallback;
  const char* name = ASAtomGetString(value);
  for (ASInt32 i = 0; i < count; ++i)
    if (std::strcmp(name, names[i]) == 0) return i;
  return fallback;
}

void CornerTranslation(ASFixed* x, ASFixed* y, ASFixed width, ASFixed height, ASInt32 align,
                       const ASFixedPoint& pageSize, ASInt32 rotate, ASFixedMatrix* matrix) {
  SwapForTurn(&width, &height, rotate);
  if (align >= 0 && align <= 8) {
    HorizontalStep(x, width, align, pageSize.h);
    if (AlignTop(align)) *y = Sat(std::int64_t{pageSize.v} - height - Abs64(*y));
    else if (AlignMiddleV(align)) *y = Sat(std::int64_t{*y} + (std::int64_t{pageSize.v} - height) / 2);
  }
  TurnMatrix(matrix, *x, *y, width, height, rotate);
  if (rotate == kRotate180) *y = Sat(std::int64_t{*y} - height);
}

void CornerTranslation2(ASFixed* x, ASFixed* y, ASFixed width, ASFixed height, ASInt32 align,
                        const ASFixedPoint& pageSize, ASInt32 rotate, ASFixedMatrix* matrix) {
  SwapForTurn(&width, &height, rotate);
  if (align >= 1 && align <= 8) HorizontalStep(x, width, align, pageSize.h);
  if (AlignTop(align)) *y = Sat(Abs64(*y));
  else if (AlignMiddleV(align)) *y = Sat((std::int64_t{pageSize.v} - height) / 2 - *y);
  else *y = Sat(std::int64_t{pageSize.v} - height - *y);  // bottom row and anything outside 1..8
  TurnMatrix(matrix, *x, *y, width, height, rotate);
  if (rotate == kRotate180) *y = Sat(std::int64_t{*y} - height);
}

void CornerTranslationFloat(double* x, double* y, double width, double height, ASInt32 align, double pageWidth,
                            double pageHeight) {
  if (align < 0 || align > 8) return;
  if (AlignRight(align)) *x = pageWidth - width - std::abs(*x);
  else if (AlignCentreH(align)) *x = (pageWidth - width) / 2 + *x;
  if (AlignTop(align)) *y = pageHeight - height - std::abs(*y);
  else if (AlignMiddleV(align)) *y = *y + (pageHeight - height) / 2;
}

void TextBlockGetSizeAndLocation(PDDoc doc, ASInt32 page, SZvCab* params, bool fromTop, double* x, double* y,
                                 double* width, double* height) {
  *width = ZvCabGetDouble(params, "BlockWidth", 0.0);
  *height = ZvCabGetDouble(params, "BlockHeight", 0.0);
  const ASInt32 align = EngineParamIndex(params, "Align", kWhatPageAlignNames, 9, kAlignBL);
  const ASInt32 rotate = EngineParamIndex(params, "Rotate", kWhatRotateNames, 5, kRotate0);
  // The page as shown, in points: the offsets, the block and the text
  // written into it are all points, whatever the page's user unit.
  ASFixedPoint size{};
  {
    const PDPagePtr held(ZvPDDocAcquirePage(doc, page));
    GetPhysicalPageSize(held.get(), &size, kSizeCropBox);
  }
  ASFixed fx = FloatToFixed(ZvCabGetDouble(params, "XOff", 18.0));
  ASFixed fy = FloatToFixed(ZvCabGetDouble(params, "YOff", 18.0));
  const ASFixed w = FloatToFixed(*width), h = FloatToFixed(*height);
  if (fromTop) CornerTranslation2(&fx, &fy, w, h, align, size, rotate, nullptr);
  else CornerTranslation(&fx, &fy, w, h, align, size, rotate, nullptr);
  *x = fx / 65536.0;
  *y = fy / 65536.0;
}
