// Crop marks, frames and mask boxes written into a sheet, and the crop-mark
// descriptions they are drawn from. Coordinates are 16.16 values added in
// 64 bits (so that a mark far off the sheet cannot overflow) and printed in
// points; every number goes through PageMergeFormat (printf; a negative zero prints as "-0.00").
#include "engine/CropMarks.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/cabinet/ZvCabValues.h"
#include "core/messages/MessageTable.h"
#include "engine/Alignment.h"
#include "pdf/PageBoxes.h"
#include "pdf/colour/ImpCol.h"

namespace {

constexpr const char* kRegMarkTag = "VELM_regmark";
// The index is the ECropMarkStyle value, and CropMarkStyleName and CropMarkStyleFromAtom both rely
// on that order. A new style needs its name here at its own number, and the limits 4 and 5 in the
// functions below raised with it.
constexpr const char* kStyleNames[] = {"Corners", "Japanese", "CornersMid", "JapaneseMid", "KoreanMid"};

constexpr SCropMarkDesc kCornersDesc{kCropMarkDescSize, kRegUsePrefs, 0, 1, 655360, 1310720, 19659, kCropCorners};
constexpr SCropMarkDesc kJapaneseDesc{kCropMarkDescSize, kRegUsePrefs, 0, 1, 557314, 1857713, 18577, kCropJapanese};

// The message is read again at each call, so the default description follows the language in force
// at that moment. A missing message counts as not Japanese.
bool LanguageIsJapanese() {
  const char* language = GetSystemMessage("common.language");
  return language != nullptr && std::strcmp(language, "JP") == 0;
}

// A 16.16 value (held in 64 bits) in points.
double Pt(std::int64_t fixed) { return static_cast<double>(fixed) / 65536.0; }

// One stroked line "x1 y1 m x2 y2 l S" from 16.16 coordinates.
void Line(SPageMergeInfo* merge, std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2) {
  PageMergeWrite(merge, PageMergeFormat("%.2f %.2f m %.2f %.2f l S\n", Pt(x1), Pt(y1), Pt(x2), Pt(y2)));
}

// A circle of radius r about (cx, cy) as four quarter curves, starting and
// ending at its right-hand point.
void Circle(SPageMergeInfo* merge, std::int64_t cx, std::int64_t cy, std::int64_t r) {
  // k is the distance of a curve's control points from its end points, measured along the
  // tangents; about 0.552 of the radius makes a cubic curve follow a quarter circle closely. A
  // radius of 5 points gives k = 2.76.
  const double x = Pt(cx), y = Pt(cy), rr = Pt(r), k = 0.552 * rr;
  std::string text = PageMergeFormat("%.2f %.2f m ", x + rr, y);
  text += PageMergeFormat("%.2f %.2f %.2f %.2f %.2f %.2f c ", x + rr, y + k, x + k, y + rr, x, y + rr);
  text += PageMergeFormat("%.2f %.2f %.2f %.2f %.2f %.2f c ", x - k, y + rr, x - rr, y + k, x - rr, y);
  text += PageMergeFormat("%.2f %.2f %.2f %.2f %.2f %.2f c ", x - rr, y - k, x - k, y - rr, x, y - rr);
  text += PageMergeFormat("%.2f %.2f %.2f %.2f %.2f %.2f c S\n", x + k, y - rr, x + rr, y - k, x + rr, y);
  PageMergeWrite(merge, text);
}

// CornersMid is left out on purpose of this test: it has centre marks on the sheet's sides but
// none between cells.
bool HasInterPageMarks(ASInt32 style) {
  return style == kCropJapanese || style == kCropJapaneseMid || style == kCropKoreanMid;
}

// Points to 16.16 by truncation, saturating; a value that is no number gives fallback.
ASInt32 PointsToFixed(double points, ASInt32 fallback) {
  // This test must come first: comparisons with NaN are false, so it would pass both limits below
  // and reach a cast whose result is undefined.
  if (std::isnan(points)) return fallback;
  const double scaled = points * 65536.0;
  // The limits are tested on the double, before the cast, because converting a double outside the
  // 32-bit range is undefined. In range, 1.5 points become 98304.
  if (scaled >= 2147483648.0) return 0x7FFFFFFF;
  if (scaled <= -2147483648.0) return -0x7FFFFFFF - 1;
  return static_cast<ASInt32>(scaled);
}

// The opening of a mask box: with the record's extra text a property list.
void OpenMaskBox(SPageMergeInfo* merge) {
  // BDC takes a property list and BMC takes none, so the operator changes with the text. Both are
  // closed by the EMC that the callers write after their Q.
  const char* extra = PageMergeGetBDCExtra(merge);
  if (extra != nullptr) {
    PageMergeWrite(merge, std::string("\n/VELM_maskingtape<<") + extra + ">>BDC\n");
  } else {
    PageMergeWrite(merge, "\n/VELM_maskingtape BMC\n");
  }
}

void MaskFill(SPageMergeInfo* merge, const char* colour) {
  std::string operators;
  // The order matters: the string is checked first, then converted, and the operators are written
  // only when the conversion succeeded and gave some. Any other outcome falls through to white, so
  // the box never inherits a fill colour left by earlier content.
  if (colour != nullptr && ImpColStringIsValidAndNotDefault(colour) &&
      ImpColStringToOperators(colour, nullptr, true, merge, &operators) && !operators.empty()) {
    PageMergeWrite(merge, operators);
  } else {
    PageMergeWrite(merge, "1 g\n");
  }
}

}  // namespace

// ---- Descriptions

const SCropMarkDesc* DefaultCropMarkDesc() { return LanguageIsJapanese() ? &kJapaneseDesc : &kCornersDesc; }

SCropMarkDesc DefaultCropMarkDescForStyle(ASInt32 style) {
  if (style < 1 || style > 4) return kCornersDesc;
  // Only CornersMid shares the Corners sizes; styles 1, 3 and 4 take the Japanese ones whatever
  // the language is. Style 4 thus gives a 3 mm gap and 10 mm marks, with the style field changed
  // to 4.
  SCropMarkDesc desc = style == kCropCornersMid ? kCornersDesc : kJapaneseDesc;
  desc.style = style;
  return desc;
}

const char* CropMarkStyleName(ASInt32 style) { return style >= 0 && style <= 4 ? kStyleNames[style] : kStyleNames[0]; }

ECropMarkStyle CropMarkStyleFromAtom(ASAtom name) {
  if (name == ASAtomNull) return kCropCorners;
  const char* text = ASAtomGetString(name);
  for (ASInt32 i = 0; i < 5; ++i) {
    // The comparison is exact, including case, so "corners" is an unknown name and ends at the
    // fallback below.
    if (text != nullptr && std::strcmp(text, kStyleNames[i]) == 0) return static_cast<ECropMarkStyle>(i);
  }
  return kCropCorners;
}

void ResolveCropMarkRequest(SCropMarkDesc* result, const SCropMarkDesc* desc) {
  // The fallback follows the language and not the style asked for, so a Japanese-style record
  // without sizes gets 10, 20 and 0.3 points when the language is not "JP".
  const SCropMarkDesc* fallback = DefaultCropMarkDesc();
  if (desc == nullptr) {
    *result = *fallback;
    return;
  }
  // Only the bytes the caller's record says it has, and never more than ours.
  SCropMarkDesc copy{};
  // A shorter record leaves the remaining fields zero. With size 8 only size and regColour arrive:
  // flags 0 draws all arms, sizesGiven 0 brings in the default sizes, and style 0 means Corners
  // even when the default is Japanese.
  const ASInt32 bytes = desc->size < 0 ? 0 : (desc->size > kCropMarkDescSize ? kCropMarkDescSize : desc->size);
  std::memcpy(&copy, desc, static_cast<std::size_t>(bytes));
  copy.size = kCropMarkDescSize;
  if (copy.sizesGiven == 0) {
    copy.sizesGiven = 1;
    copy.distance = fallback->distance;
    copy.length = fallback->length;
    copy.lineWidth = fallback->lineWidth;
  }
  *result = copy;
}

void FillCropMarkDescFromCab(SCropMarkDesc* desc, SZvCab* params) {
  SCropMarkDesc chosen = *DefaultCropMarkDesc();
  // The style comes first because it replaces the whole record, sizes included; the three size
  // keys then override single values. In the other order the style would wipe out the sizes just
  // read.
  if (ZvCabKnown(params, "CropStyle")) {
    const char* name = ZvCabGetStringR(params, "CropStyle");
    chosen = DefaultCropMarkDescForStyle(name != nullptr ? CropMarkStyleFromAtom(ASAtomFromString(name)) : 0);
  }
  // The size so far is handed over in points as the fallback. Dividing a 32-bit value by 65536 is
  // exact in a double, so it converts back to the same 16.16 number, and a NaN keeps it too.
  chosen.distance = PointsToFixed(ZvCabGetDouble(params, "CropDist", Pt(chosen.distance)), chosen.distance);
  chosen.length = PointsToFixed(ZvCabGetDouble(params, "CropLength", Pt(chosen.length)), chosen.length);
  chosen.lineWidth = PointsToFixed(ZvCabGetDouble(params, "CropWidth", Pt(chosen.lineWidth)), chosen.lineWidth);
  *desc = chosen;
}

void InitialiseCropMarkParams(SZvCab* params, ASBool on) {
  // The sizes are written in points under the keys FillCropMarkDescFromCab reads, so reading them
  // back gives the same 16.16 values.
  const SCropMarkDesc* desc = DefaultCropMarkDesc();
  ZvCabPutBool(params, "CropMarks", on);
  ZvCabPutDouble(params, "CropDist", Pt(desc->distance));
  ZvCabPutDouble(params, "CropWidth", Pt(desc->lineWidth));
  ZvCabPutDouble(params, "CropLength", Pt(desc->length));
  ZvCabPutAtom(params, "CropStyle", ASAtomFromString(CropMarkStyleName(desc->style)));
}

// ---- Marks

void AddCropMarks(SPageMergeInfo* merge, ASFixed left, ASFixed bottom, ASFixed right, ASFixed top,
                  const SCropMarkDesc* desc) {
  AddCropMarksWithMatrix(merge, left, bottom, right, top, nullptr, desc, nullptr);
}

void AddCropMarksWithMatrix(SPageMergeInfo* merge, ASFixed left, ASFixed bottom, ASFixed right, ASFixed top,
                            const ASFixedMatrix* matrix, const SCropMarkDesc* desc, const char* extra) {
  PageMergeCheckState(merge, kPageMergeMerging);
  SCropMarkDesc cm{};
  ResolveCropMarkRequest(&cm, desc);
  // Leaving here means that not even an empty marked-content section reaches the sheet. It also
  // comes before the check of the extra text, which is therefore not looked at when nothing is
  // drawn.
  if (cm.flags == kCropArmsNone) return;
  // The extra text goes inside a property dictionary: only key/value pairs.
  if (extra != nullptr && !PageMergeIsPropertyPairs(extra)) ASRaise(PageMergeErrorBadExtra());

  if (extra != nullptr) {
    PageMergeWrite(merge, PageMergeFormat("\n/%s<<", kRegMarkTag) + extra + ">>BDC\n");
  } else {
    PageMergeWrite(merge, PageMergeFormat("\n/%s BMC\n", kRegMarkTag));
  }
  // The q keeps the matrix, line width and colour set below from reaching later content. The
  // closing Q and EMC at the end undo the two openings in reverse order.
  PageMergeWrite(merge, "q\n");
  if (matrix != nullptr) {
    const ASFixedMatrix& m = *matrix;
    // The four factors get five decimals because they multiply coordinates, while the shifts are
    // plain points. The matrix also scales the line width set after it: a factor of 2 turns 0.3
    // points into 0.6.
    PageMergeWrite(merge, PageMergeFormat("%.5f %.5f %.5f %.5f %.2f %.2f cm\n", Pt(m.a), Pt(m.b), Pt(m.c), Pt(m.d),
                                          Pt(m.h), Pt(m.v)));
  }
  // Four decimals keep thin widths apart; with two, the Japanese 0.2835 would become 0.28.
  PageMergeWrite(merge, PageMergeFormat("%.4f w\n", Pt(cm.lineWidth)));
  AddRegColour(merge, static_cast<ERegColour>(cm.regColour), true);

  const std::int64_t L = left, B = bottom, R = right, T = top, d = cm.distance, n = cm.length;
  const unsigned f = cm.flags;
  // With several bits the answer is true only if none of them is set, so leaving out one arm also
  // drops the additional marks that depend on it.
  auto drawn = [f](unsigned bits) { return (f & bits) == 0; };
  // The eight arms start d away from the trim corner and run outwards for n. With L = 100, d = 10
  // and n = 20 points, this one goes from x = 70 to x = 90 at the height of the bottom edge.
  if (drawn(64)) Line(merge, L - d - n, B, L - d, B);
  if (drawn(4)) Line(merge, L - d - n, T, L - d, T);
  if (drawn(16)) Line(merge, R + d, B, R + d + n, B);
  if (drawn(1)) Line(merge, R + d, T, R + d + n, T);
  if (drawn(128)) Line(merge, L, B - d - n, L, B - d);
  if (drawn(32)) Line(merge, R, B - d - n, R, B - d);
  if (drawn(8)) Line(merge, L, T + d, L, T + d + n);
  if (drawn(2)) Line(merge, R, T + d, R, T + d + n);

  const ASInt32 style = cm.style;
  if (style == kCropJapanese || style == kCropJapaneseMid) {
    // The two lines cross at (L - d, T + d), the bleed corner lying d outside the trim corner.
    // Each runs from the level of the trim edge through that point and n beyond it. The other
    // three corners mirror this.
    if (drawn(4 | 8)) {
      Line(merge, L - d - n, T + d, L, T + d);
      Line(merge, L - d, T, L - d, T + d + n);
    }
    if (drawn(1 | 2)) {
      Line(merge, R, T + d, R + d + n, T + d);
      Line(merge, R + d, T, R + d, T + d + n);
    }
    if (drawn(64 | 128)) {
      Line(merge, L - n - d, B - d, L, B - d);
      Line(merge, L - d, B, L - d, B - n - d);
    }
    if (drawn(16 | 32)) {
      Line(merge, R, B - d, R + d + n, B - d);
      Line(merge, R + d, B, R + d, B - n - d);
    }
  }

  if (style == kCropCornersMid || style == kCropJapaneseMid || style == kCropKoreanMid) {
    // The cross bar sits halfway along the centre mark and reaches n to both sides, so it is twice
    // as long as the mark. With n = 20 points it lies 10 points along the mark, is 40 long, and
    // the circle has radius 5.
    const std::int64_t mx = (L + R) / 2, my = (B + T) / 2, half = n / 2, r = n / 4;
    // A side's centre mark needs both corner arms that point to that side: bits 2 and 8 are the
    // two upward arms, so setting either removes the top mark.
    const bool top = drawn(2 | 8), bottomMark = drawn(32 | 128), leftMark = drawn(4 | 64), rightMark = drawn(1 | 16);
    if (top) Line(merge, mx, T + d, mx, T + d + n);
    if (bottomMark) Line(merge, mx, B - d - n, mx, B - d);
    if (leftMark) Line(merge, L - d - n, my, L - d, my);
    if (rightMark) Line(merge, R + d, my, R + d + n, my);
    if (style != kCropCornersMid) {
      const bool circles = style == kCropKoreanMid;
      if (top) {
        Line(merge, mx - n, T + d + half, mx + n, T + d + half);
        if (circles) Circle(merge, mx, T + d + half, r);
      }
      if (bottomMark) {
        Line(merge, mx - n, B - d - half, mx + n, B - d - half);
        if (circles) Circle(merge, mx, B - d - half, r);
      }
      if (leftMark) {
        Line(merge, L - d - half, my - n, L - d - half, my + n);
        if (circles) Circle(merge, L - d - half, my, r);
      }
      if (rightMark) {
        Line(merge, R + d + half, my - n, R + d + half, my + n);
        if (circles) Circle(merge, R + d + half, my, r);
      }
    }
  }
  PageMergeWrite(merge, "Q\nEMC\n");
}

void AddInterPageCropMarks(SPageMergeInfo* merge, const ASFixedRect& first, const ASFixedRect& second,
                           ASBool sideBySide, ASBool wantFirst, ASBool wantSecond, const SCropMarkDesc* desc) {
  PageMergeCheckState(merge, kPageMergeMerging);
  SCropMarkDesc cm{};
  ResolveCropMarkRequest(&cm, desc);
  // Corners and CornersMid return before the first write, so they leave no empty section in the
  // sheet.
  if (!HasInterPageMarks(cm.style)) return;
  PageMergeWrite(merge, PageMergeFormat("\n/%s BMC\n", kRegMarkTag));
  PageMergeWrite(merge, "q n\n");
  PageMergeWrite(merge, PageMergeFormat("%.4f w\n", Pt(cm.lineWidth)));
  AddRegColour(merge, static_cast<ERegColour>(cm.regColour), true);

  const std::int64_t L1 = first.left, T1 = first.top, R1 = first.right, B1 = first.bottom;
  const std::int64_t L2 = second.left, T2 = second.top, R2 = second.right, B2 = second.bottom;
  const std::int64_t d = cm.distance, n = cm.length, half = n / 2;
  if (sideBySide) {
    // The mark is drawn only when the two top edges differ by less than half the gap: with d = 10
    // points, less than 5. The comparison is strict, so a zero gap draws nothing even between
    // aligned cells.
    if (wantFirst && 2 * std::llabs(T2 - T1) < d) {
      const std::int64_t x = (L2 + R1) / 2, y = (T1 + T2) / 2 + d;
      Line(merge, x, y, x, y + n);
      // The cross bar spans the space between the cells and n over each of them. With R1 = 100, L2
      // = 110 and n = 20 points it runs from 80 to 130.
      Line(merge, R1 - n, T1 + d + half, L2 + n, T1 + d + half);
    }
    if (wantSecond && 2 * std::llabs(B2 - B1) < d) {
      const std::int64_t x = (R1 + L2) / 2, y = (B1 + B2) / 2 - d;
      Line(merge, x, y, x, y - n);
      Line(merge, R1 - n, B1 - d - half, L2 + n, B1 - d - half);
    }
  } else {
    // Stacked cells swap the axes: the space lies between the first cell's bottom B1 and the
    // second's top T2, and the left edges must line up for the left mark, the right edges for the
    // right one.
    if (wantFirst && 2 * std::llabs(L2 - L1) < d) {
      const std::int64_t y = (T2 + B1) / 2, x = (L1 + L2) / 2 - d;
      Line(merge, x, y, x - n, y);
      Line(merge, L1 - d - half, T2 - n, L1 - d - half, B1 + n);
    }
    if (wantSecond && 2 * std::llabs(R2 - R1) < d) {
      const std::int64_t y = (B1 + T2) / 2, x = (R1 + R2) / 2 + d;
      Line(merge, x, y, x + n, y);
      Line(merge, R1 + d + half, T2 - n, R1 + d + half, B1 + n);
    }
  }
  PageMergeWrite(merge, "Q\nEMC\n");
}

void AddFrame(SPageMergeInfo* merge, double x1, double y1, double x2, double y2, ERegColour regColour) {
  PageMergeCheckState(merge, kPageMergeMerging);
  PageMergeWrite(merge, PageMergeFormat("\n/%s BMC\n", kRegMarkTag));
  PageMergeWrite(merge, "q n\n0.3 w\n");
  AddRegColour(merge, regColour, true);
  // The re operator takes a width and height, not a second corner. Corners given in the other
  // order yield negative sizes, which describe the same rectangle. The stroke is centred on the
  // edge, 0.15 points to either side.
  PageMergeWrite(merge, PageMergeFormat("%.2f %.2f %.2f %.2f re S\n", x1, y1, x2 - x1, y2 - y1));
  PageMergeWrite(merge, "Q\nEMC\n");
}

void AddWhiteMaskBox(SPageMergeInfo* merge, double x1, double y1, double x2, double y2, const char* colour) {
  PageMergeCheckState(merge, kPageMergeMerging);
  OpenMaskBox(merge);
  // MaskFill changes the fill colour, so it has to stay between this q and the closing Q.
  PageMergeWrite(merge, "q n\n");
  MaskFill(merge, colour);
  PageMergeWrite(merge, PageMergeFormat("%.2f %.2f %.2f %.2f re f\n", x1, y1, x2 - x1, y2 - y1));
  PageMergeWrite(merge, "Q\nEMC\n");
}

void AddWhiteMaskBox2(SPageMergeInfo* merge, double x, double y, double width, double height, ASInt32 align,
                      const char* colour) {
  PageMergeCheckState(merge, kPageMergeMerging);
  // The offsets are measured on the target page as displayed (its crop box
  // after rotation); a new sheet has no size yet, so its offsets stand.
  PDPage page = PageMergeGetTargetPDPage(merge);
  // The offsets become 16.16 because CornerTranslation adjusts them in place; NaN counts as no
  // offset. The box's width and height are still printed from the original doubles.
  ASFixed fx = PointsToFixed(x, 0), fy = PointsToFixed(y, 0);
  if (page != nullptr) {
    // In points, as the matrix below writes them into the page's own units.
    const ASFixedPoint size = PageMergeTargetCropSize(merge);
    CornerTranslation(&fx, &fy, PointsToFixed(width, 0), PointsToFixed(height, 0), align, size, kRotate0, nullptr);
  }
  OpenMaskBox(merge);
  PageMergeWrite(merge, "q n\n");
  // The matrix must be written after q and before the rectangle: it then applies to the box alone
  // and ends with Q.
  WriteNormMatrixToMergedPage(merge);
  MaskFill(merge, colour);
  PageMergeWrite(merge, PageMergeFormat("%.2f %.2f %.2f %.2f re f\n", Pt(fx), Pt(fy), width, height));
  PageMergeWrite(merge, "Q\nEMC\n");
}
