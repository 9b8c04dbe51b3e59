// Placing one page of art onto another page (see StickOnArtPlacement.h).
#include "marking/StickOnArtPlacement.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <memory>
#include <string>

#include "core/cabinet/ZvCab.h"
#include "core/glue/Holders.h"
#include "core/messages/MessageTable.h"
#include "core/mfutil/PageUnits.h"
#include "core/text/Utf8Cut.h"
#include "engine/Alignment.h"
#include "engine/ImposePrefs.h"
#include "engine/ImposeSettings.h"
#include "engine/PageMerge.h"
#include "pdf/Matrices.h"
#include "pdf/PageAccess.h"
#include "pdf/PageBoxes.h"
#include "pdf/Units.h"
#include "shell/DescriberPhrases.h"
#include "shell/GeneralPrefs.h"

namespace {

// Works out where a page of art lands on a target page and merges it there. StickOnArtPlaceBox
// does the geometry in points: it scales, turns and aligns the art's box.
// StickOnOneArtDoCalculations feeds it the two page sizes and makes a matrix into the target's
// user space. StickOnOneArt merges with that matrix and StickOnArtGetBoundingRect measures with
// it, so the outline and the merged art agree. The describer puts the same parameters into words.
constexpr double kDegreesToRadians = 0.017453292519943295;
// The order matters: StickOnArtPlaceBox tests for index 1 to recognise "ToSize".
constexpr const char* kScaleModeNames[] = {"Fixed", "ToSize"};
constexpr std::size_t kLineLimit = 999;

// The host gives sizes in 16.16; they are read through single precision.
double Points(ASFixed value) { return static_cast<double>(FixedToFloat(value)); }

// A ratio whose divisor is 0 counts as 1.
double RatioOr1(double numerator, double denominator) { return denominator == 0 ? 1.0 : numerator / denominator; }

// The angle of the parameters in degrees, in [0, 360).
double AngleOf(const SStickOnArtParams& params) {
  const ASInt32 rotate = ParamIndex(params.rotate, kWhatRotateNames, 5, kRotate0);
  double degrees = rotate == kRotateOther ? params.rotateDegrees.value_or(0.0) : 90.0 * rotate;
  // An infinite or NaN angle would turn into NaN in fmod and spread through the whole matrix, so
  // it counts as no turn.
  if (!std::isfinite(degrees)) return 0.0;
  degrees = std::fmod(degrees, 360.0);
  // fmod keeps the sign: -450 leaves -90, which becomes 270 here and then matches the exact
  // quarter-turn case in StickOnArtPlaceBox.
  return degrees < 0 ? degrees + 360.0 : degrees;
}

// A fixed value plus points, saturating at the 16.16 range.
ASFixed AddPoints(ASFixed fixed, double points) {
  // Added in 64 bits, because two large 16.16 values could overflow 32 bits before the clamp sees
  // them.
  const std::int64_t sum = static_cast<std::int64_t>(fixed) + FloatToFixed(points);
  return static_cast<ASFixed>(std::clamp<std::int64_t>(sum, INT32_MIN, INT32_MAX));
}

// The art page's upright size: its trim box when bleeds are used, else its crop box.
ASFixedPoint ArtSize(PDDoc artDoc, ASInt32 artIndex, SZvCab* params) {
  ASFixedPoint size{};
  const PDPagePtr art(ZvPDDocAcquirePage(artDoc, artIndex));
  GetPhysicalPageSize(art.get(), &size, StickOnArtUseBleed(params) ? kSizeTrimBox : kSizeCropBox);
  return size;
}

void Line(SZvCab* description, std::string text) {
  text = UTF8Cut(std::move(text), kLineLimit);
  ZvCabPutStringCopy(description, "", text.c_str());
}

}  // namespace

// Any bleed mode other than kBleedModeIgnore counts as using bleeds, which makes ArtSize measure
// the trim box.
bool StickOnArtUseBleed(SZvCab* params) { return ImpositionBleedModeOf(params) != kBleedModeIgnore; }

SStickOnArtBox StickOnArtPlaceBox(SZvCab* cab, double targetWidth, double targetHeight, double artWidth,
                                  double artHeight) {
  const SStickOnArtParams params = SStickOnArtParams::FromCab(cab);
  SStickOnArtBox box;
  double w = artWidth, h = artHeight;
  if (ParamIndex(params.scaleMode, kScaleModeNames, 2, 0) == 1) {
    // A missing width or height falls back to the art's own, so that side keeps its size when the
    // aspect ratio is not preserved.
    const double sw = params.scaleToWidth.value_or(artWidth);
    const double sh = params.scaleToHeight.value_or(artHeight);
    if (params.preserveAspectRatio.value_or(true)) {
      const double artRatio = artWidth == 0 || artHeight == 0 ? 1.0 : artWidth / artHeight;
      const double boxRatio = sw == 0 || sh == 0 ? 1.0 : sw / sh;
      // The tighter side decides, so the art fits inside the box. Art of 200 x 100 in a box of 100
      // x 100 has ratio 2 against 1, so the factor is 100 / 200 = 0.5 and the result 100 x 50.
      const double factor = artRatio > boxRatio ? RatioOr1(sw, artWidth) : RatioOr1(sh, artHeight);
      w = factor * artWidth;
      h = factor * artHeight;
    } else {
      w = sw;
      h = sh;
    }
  } else {
    const double factor = params.scaleBy.value_or(1.0);
    w = factor * artWidth;
    h = factor * artHeight;
  }
  // The scales are derived from the final size, whichever branch set it. Art with a zero side gets
  // scale 1 there instead of a division by zero.
  box.scaleX = RatioOr1(w, artWidth);
  box.scaleY = RatioOr1(h, artHeight);
  box.width = box.scaleX * artWidth;
  box.height = box.scaleY * artHeight;

  // Quarter turns are exact, so that a turned box lines up with the page's edges.
  const double degrees = AngleOf(params);
  if (degrees == 0) box.cosine = 1, box.sine = 0;
  else if (degrees == 90) box.cosine = 0, box.sine = 1;
  else if (degrees == 180) box.cosine = -1, box.sine = 0;
  else if (degrees == 270) box.cosine = 0, box.sine = -1;
  else box.cosine = std::cos(degrees * kDegreesToRadians), box.sine = std::sin(degrees * kDegreesToRadians);
  const double c = box.cosine, s = box.sine, W = box.width, H = box.height;
  // The four corners of the scaled box, turned about its lower left corner. For 100 x 50 at 90
  // degrees, x runs from -50 to 0 and y from 0 to 100, so minX is -50 and the turned box is 50 x
  // 100.
  const double xs[4] = {0, W * c, -H * s, W * c - H * s};
  const double ys[4] = {0, W * s, H * c, W * s + H * c};
  box.minX = *std::min_element(xs, xs + 4);
  box.minY = *std::min_element(ys, ys + 4);
  box.turnedWidth = *std::max_element(xs, xs + 4) - box.minX;
  box.turnedHeight = *std::max_element(ys, ys + 4) - box.minY;

  box.x = params.xOff.value_or(0.0);
  box.y = params.yOff.value_or(0.0);
  const ASInt32 align = ParamIndex(params.align, kWhatPageAlignNames, 9, kAlignBL);
  // Replaces the offsets in box.x and box.y with the box's position on the target. It takes the
  // turned size, so turned art aligns by its outer edges.
  CornerTranslationFloat(&box.x, &box.y, box.turnedWidth, box.turnedHeight, align, targetWidth, targetHeight);
  return box;
}

SArtPlacement StickOnOneArtDoCalculations(PDDoc, PDPage targetPage, PDDoc artDoc, SZvCab* params, ASInt32,
                                          ASInt32 artIndex) {
  ASFixedPoint target{};
  // The target is measured by its crop box whatever the bleed mode; only the art's box depends on
  // that setting.
  GetPhysicalPageSize(targetPage, &target, kSizeCropBox);
  const ASFixedPoint art = ArtSize(artDoc, artIndex, params);
  const SStickOnArtBox box =
      StickOnArtPlaceBox(params, Points(target.h), Points(target.v), Points(art.h), Points(art.v));
  const ASFixedMatrix scale = MatrixFromFloat(box.scaleX, 0, 0, box.scaleY, 0, 0);
  // The shift by -minX and -minY brings the turned box's lower left corner back to the origin,
  // which is the point that box.x and box.y place.
  const ASFixedMatrix turn = MatrixFromFloat(box.cosine, box.sine, -box.sine, box.cosine, -box.minX, -box.minY);
  // Scaling must come before turning, since scaleX and scaleY belong to the art's own sides. The
  // position is added last so that it is neither scaled nor turned.
  ASFixedMatrix placed = MatrixMultiply(scale, turn);
  placed.h = AddPoints(placed.h, box.x);
  placed.v = AddPoints(placed.v, box.y);
  // From the target's upright view into its user space.
  return {MatrixMultiply(placed, MatrixInvert(PageMatrixYUpInPoints(targetPage))), box.x, box.y};
}

ASInt32 StickOnOneArt(SPageMergeInfo* merge, PDDoc doc, SZvCab* params, ASInt32 targetIndex, ASInt32 artIndex) {
  PDPagePtr page(ZvPDDocAcquirePage(doc, targetIndex));
  // doc is passed as target and as art document, so artIndex must name a page already in doc. The
  // matrix is worked out before the merge starts changing the target page.
  const SArtPlacement placement = StickOnOneArtDoCalculations(doc, page.get(), doc, params, targetIndex, artIndex);
  PrepareForMergeToExistingPage(merge, doc, page.get(), SStickOnArtParams::FromCab(params).sendToBack.value_or(false));
  // These settings go in after the merge is prepared and before MergePage uses it.
  PageMergeSetAnnotMerge(merge, static_cast<EFieldsWhich>(gImpositionFieldsOption));
  PageMergeSet2TrFixMode(merge, gApplyTr2Fix != 0);
  SetDefaultPageMergeCompression(merge);
  MergePage(merge, artIndex, placement.matrix, nullptr);
  FinishMergeToExistingPage(merge);
  // Sent after the merge is finished, so whoever reacts to it finds the completed contents.
  PDPageNotifyContentsDidChange(page.get());
  return 1;
}

SArtRect StickOnArtGetBoundingRect(PDDoc targetDoc, ASInt32 targetIndex, PDDoc artDoc, ASInt32 artIndex,
                                   SZvCab* params) {
  ASFixedMatrix matrix{};
  {
    // The inner block releases the target page as soon as the matrix is known.
    PDPagePtr page(ZvPDDocAcquirePage(targetDoc, targetIndex));
    matrix = StickOnOneArtDoCalculations(targetDoc, page.get(), artDoc, params, targetIndex, artIndex).matrix;
  }
  const ASFixedPoint art = ArtSize(artDoc, artIndex, params);
  const SZvDoubleMatrix m = DoubleMatrixFromAcroFixedMatrix(matrix);
  const double wa = Points(art.h), ha = Points(art.v);
  double xs[4] = {0, wa, 0, wa}, ys[4] = {0, 0, ha, ha};
  // Transforming all four corners covers any turn; the extremes then give an upright box in the
  // target's user space.
  for (int i = 0; i < 4; ++i) TransformDoublePointAsXYByMatrix(&xs[i], &ys[i], m);
  SArtRect box;
  box.x = *std::min_element(xs, xs + 4);
  box.y = *std::min_element(ys, ys + 4);
  box.w = *std::max_element(xs, xs + 4) - box.x;
  box.h = *std::max_element(ys, ys + 4) - box.y;
  return box;
}

void StickOnArtCommonParamsDescriber(SZvCab* description, SZvCab* cab) {
  const SStickOnArtParams params = SStickOnArtParams::FromCab(cab);
  const ASInt32 align = ParamIndex(params.align, kWhatPageAlignNames, 9, kAlignBL);
  Line(description, FormatSystemMessage("common.desc.origin", {PageAlignDescription(align)}));
  Line(description,
       FormatSystemMessage("uivfanum.desc.offset", {params.xOff.value_or(0.0), params.yOff.value_or(0.0)}));
  std::string scale = GetSystemMessage("uivf.stickpages.dlg.desc.20");
  // An absent mode is described as "Fixed", as it is placed; an atom that is neither mode gets the
  // unknown text below.
  const ASAtom mode = params.scaleMode.value_or(ASAtomFromString("Fixed"));
  if (mode == ASAtomFromString("ToSize")) {
    char size[200] = "";
    FormatPageSize2(size, sizeof size, FloatToFixed(params.scaleToWidth.value_or(0.0)),
                    FloatToFixed(params.scaleToHeight.value_or(0.0)), CurrentUnits());
    scale += size;
    if (params.preserveAspectRatio.value_or(true)) scale += GetSystemMessage("uivf.stickpages.dlg.desc.21");
  } else if (mode == ASAtomFromString("Fixed")) {
    char percent[64] = "";
    // ScaleBy is a factor, so 0.5 prints as "50.00%".
    std::snprintf(percent, sizeof percent, "%.2f%%", params.scaleBy.value_or(1.0) * 100.0);
    scale += percent;
  } else {
    scale += GetSystemMessage("common.unknownorbad");
  }
  Line(description, scale);
  char turn[100] = "";
  Line(description,
       FormatSystemMessage("uiimp.6.desc.3", {RotateDescriptionFromDegrees(turn, sizeof turn, AngleOf(params))}));
  PerImpositionOverridesDescriber(description, cab);
}
