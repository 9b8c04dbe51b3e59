// Page transforms.
#include "pdf/PageTransforms.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "core/glue/Holders.h"
#include "core/messages/MessageOutput.h"
#include "core/messages/MessageTable.h"
#include "pdf/AnnotGeometry.h"
#include "pdf/Destinations.h"
#include "pdf/Matrices.h"
#include "pdf/PageAccess.h"
#include "pdf/PageBoxes.h"
#include "pdf/PageContents.h"
#include "pdf/PageSizeLimits.h"
#include "pdf/PdfAtoms.h"
#include "pdf/Units.h"
#include "pdf/UtilText.h"

namespace {

// Changes a page in place by writing cm operators in front of its contents and, where its size
// changes, recomputing its boxes. The operations build the prefix as text and pass it to
// PutPrefix; TransformPageContent then reads the same text back as a matrix to move annotations
// and destinations. Where bleed is removed, that comes before the boxes are read, because it
// changes the page's box entries. The host is notified last, once contents and boxes are both
// written.
std::string F(double v, int precision) { return UtilFormatFixed(v, precision); }

// Every operation ends with this: wrap a pattern page, then put the prefix.
void PutPrefix(PDPage page, const std::string& prefix) {
  FixedPagePositionSensitiveInfo(page);
  TransformPageContent(page, prefix);
}

// Edges are multiplied as absolute coordinates, so the rectangle scales about the origin just as a
// cm without offsets does: left 10 and right 110 at factor 2 become 20 and 220.
ASFixedRect ScaleRect(const ASFixedRect& r, double h, double v) {
  return {FloatToFixed(FixedToFloat(r.left) * h), FloatToFixed(FixedToFloat(r.top) * v),
          FloatToFixed(FixedToFloat(r.right) * h), FloatToFixed(FixedToFloat(r.bottom) * v)};
}

// Applies f to "ArtBox", "TrimBox" and "BleedBox" where the page dictionary
// itself holds them and they can be read.
template <class Fn>
void ForOwnBoxes(PDPage page, std::initializer_list<ASAtom> keys, Fn f) {
  const CosObj dict = PDPageGetCosObj(page);
  for (ASAtom key : keys) {
    ASFixedRect r{};
    // A box the page does not hold itself is skipped, not created.
    if (!CosDictKnown(dict, key) || !LoadRect(CosDictGet(dict, key), &r)) continue;
    const ASFixedRect n = f(r);
    CosDictPut(dict, key, MakeRectObject(CosObjGetDoc(dict), n));
    if (key == atom.ArtBox) ZvPDPageSetBox(page, key, n);
  }
}

void RemovePageBleed(PDPage page) {
  const ASInt32 n = PDPageGetNumber(page);
  RemoveAnyBleed(PDPageGetDoc(page), n, n, false, nullptr);
}

void ScaleBoxes(PDPage page, double h, double v) {
  ASFixedRect media{}, crop{};
  PDPageGetMediaBox(page, &media);
  PDPageGetCropBox(page, &crop);
  media = ScaleRect(media, h, v);
  crop = ScaleRect(crop, h, v);
  // Both boxes are scaled before this call because an oversized media box falls back to the crop
  // box. With a 14,400 point limit, an 8,000 point side doubled to 16,000 takes the scaled crop's
  // side, and is clamped only if that is still out of range.
  ConstrainMediaAndCropBox(&media, &crop);
  CheckedPDPageSetMediaBox(page, media);
  ForOwnBoxes(page, {atom.ArtBox, atom.TrimBox, atom.BleedBox},
              [&](const ASFixedRect& r) { return ScaleRect(r, h, v); });
  PDPageSetBox(page, atom.CropBox, crop);
}

// The sine and cosine of an angle in degrees, and the page's normalised crop box in points.
struct Turn {
  double s, c;
  double left, bottom, right, top;
};

Turn TurnFor(PDPage page, double degrees) {
  // The factor is pi / 180, since std::sin and std::cos take radians.
  const double radians = degrees * 0.017453292519943295;
  ASFixedRect crop{};
  PDPageGetCropBox(page, &crop);
  NormaliseRect(&crop);
  return {std::sin(radians),         std::cos(radians),        FixedToFloat(crop.left),
          FixedToFloat(crop.bottom), FixedToFloat(crop.right), FixedToFloat(crop.top)};
}

// The clip of the old crop box, drawn after the matrices so that it turns with the contents.
std::string ClipLine(const Turn& t) {
  // The leading n drops any open path. W only marks the rectangle as the clip, and the n after it
  // ends the path without painting. With no q or Q around it, the clip stays in force for the
  // contents that follow.
  return "n " + F(t.left, 2) + " " + F(t.bottom, 2) + " " + F(t.right - t.left, 2) + " " + F(t.top - t.bottom, 2) +
         " re\nW n\n";
}

void WrapForFormMode(PDPage page, ASInt32 formMode) {
  if (formMode == 2 || (formMode == 0 && PageHasPatterns(page)))
    ReplacePageWithXObjectReference(page, PrepareFormXObjectFromPage(page, 1));
}

}  // namespace

bool RemoveAnyBleed(PDDoc doc, ASInt32 first, ASInt32 last, bool ask, bool* answered) {
  InitGlobalAtomTable();
  if (last < 0) last = PDDocGetNumPages(doc) - 1;
  if (first < 0) first = 0;
  // The user is asked at most once per call, and not at all when the
  // caller's flag says an earlier call asked already.
  bool askedHere = false;
  for (ASInt32 i = first; i <= last; ++i) {
    const PDPagePtr page(ZvPDDocAcquirePage(doc, i));
    if (PageHasBleeds(page.get())) {
      // The flag records that the question was put, not what the reply was. A later call given the
      // same flag therefore removes bleeds without asking, so a caller must stop after a false
      // result.
      if (ask && !askedHere && (answered == nullptr || !*answered)) {
        askedHere = true;
        const bool yes = ConfirmMessageUTF8(GetSystemMessage("pagemg.2.confirm.losebleed"), 1) == 1;
        if (answered != nullptr) *answered = true;
        // Pages before this one have already lost their TrimBox and BleedBox entries; a refusal
        // does not restore them.
        if (!yes) return false;
      }
      SetPageBleedRect(page.get(), kBleedRemoveAll, nullptr);
    } else {
      const CosObj dict = PDPageGetCosObj(page.get());
      CosDictRemove(dict, atom.TrimBox);
      CosDictRemove(dict, atom.BleedBox);
    }
  }
  return true;
}

void ScalePage(PDPage page, double factor) {
  InitGlobalAtomTable();
  FixedPagePositionSensitiveInfo(page);
  RemovePageBleed(page);
  ScaleBoxes(page, factor, factor);
  PutPrefix(page, F(factor, 4) + " 0 0 " + F(factor, 4) + " 0 0 cm\n");
  PDPageNotifyContentsDidChange(page);
}

void ScalePageSeparately(PDPage page, double horizontal, double vertical, bool keepBleed) {
  ScalePageSeparatelyWithOffset(page, horizontal, vertical, 0, 0, keepBleed, false);
}

void ScalePageSeparatelyWithOffset(PDPage page, double horizontal, double vertical, double offsetX, double offsetY,
                                   bool keepBleed, bool contentsOnly) {
  InitGlobalAtomTable();
  FixedPagePositionSensitiveInfo(page);
  const PDRotate rotate = PDPageGetRotate(page);
  // The factors are meant for the page as displayed, while cm and the boxes work in unrotated
  // space. The offsets are not exchanged, so they always count along the unrotated axes.
  if (rotate == 90 || rotate == 270) std::swap(horizontal, vertical);
  // With contentsOnly the bleed stays too, whatever keepBleed says.
  if (!contentsOnly) {
    if (!keepBleed) RemovePageBleed(page);
    ScaleBoxes(page, horizontal, vertical);
  }
  // The offsets sit in the last two operands, so they add after scaling and are not scaled
  // themselves: x becomes horizontal * x + offsetX.
  PutPrefix(page, F(horizontal, 4) + " 0 0 " + F(vertical, 4) + " " + F(offsetX, 4) + " " + F(offsetY, 4) + " cm\n");
  PDPageNotifyContentsDidChange(page);
}

void ScalePageForCreepRight(PDPage page, ASFixed creep, ASInt32 flags) {
  if (creep == 0) return;
  // With the rotation turned into geometry, horizontal means the same on screen and in the
  // contents, and the scaling below exchanges no factors. It stays silent because that call
  // notifies the host.
  FlattenRotate(page, 0, false);
  ASFixedRect box{};
  GetPageRect(page, &box, (flags & 1) != 0 ? kSizeTrimBox : kSizeCropBox);
  const double w = FixedToFloat(box.right) - static_cast<double>(FixedToFloat(box.left));
  const double c = std::fabs(static_cast<double>(FixedToFloat(creep)));
  if (w == 0) return;
  double f = (w - c) / w;
  if (f < 0.01) f = 0.01;  // never zero, never mirrored
  const double left = FixedToFloat(box.left);
  // The term left - f * left holds the left edge still, and adding c moves the slack there. For a
  // box from 100 to 700 and a creep of 12, f is 0.98 and the offset 14, so the edges land on 112
  // and 700. A creep of -12 gives offset 2 and edges 100 and 688.
  ScalePageSeparatelyWithOffset(page, f, 1, left - f * left + (creep > 0 ? c : 0), 0, true, true);
}

bool FlattenRotate(PDPage page, ASInt32 formMode, bool notify) {
  const PDRotate rotate = PDPageGetRotate(page);
  if (rotate == 0) return false;
  ASFixedRect m{};
  PDPageGetMediaBox(page, &m);
  const ASFixed one = fixedOne;
  ASFixedMatrix matrix{};
  if (rotate == 90) {
    // x becomes y - bottom and y becomes right - x. On a 612 by 792 page at the origin, (0, 0)
    // goes to (0, 612) and (612, 792) to (792, 0).
    matrix = {0, -one, one, 0, -m.bottom, m.right};
  } else if (rotate == 180) {
    matrix = {-one, 0, 0, -one, -m.top, -m.right};
  } else {
    matrix = {0, one, -one, 0, m.top, -m.left};
  }
  // Cleared before the matrix is applied, so a notification sent from there finds the page already
  // unrotated.
  PDPageSetRotate(page, 0);
  ApplyMatrixToPage(page, formMode, notify, matrix);
  return true;
}

void ApplyMatrixToPage(PDPage page, ASInt32 formMode, bool notify, const ASFixedMatrix& matrix) {
  InitGlobalAtomTable();
  WrapForFormMode(page, formMode);
  PutPrefix(page, F(FixedToFloat(matrix.a), 6) + " " + F(FixedToFloat(matrix.b), 6) + " " +
                      F(FixedToFloat(matrix.c), 6) + " " + F(FixedToFloat(matrix.d), 6) + " " +
                      F(FixedToFloat(matrix.h), 6) + " " + F(FixedToFloat(matrix.v), 6) + " cm\n");
  ASFixedRect media{}, crop{};
  PDPageGetMediaBox(page, &media);
  PDPageGetCropBox(page, &crop);
  media = TransformRectByMatrix(media, matrix);
  crop = TransformRectByMatrix(crop, matrix);
  ConstrainMediaAndCropBox(&media, &crop);
  CheckedPDPageSetMediaBox(page, media);
  PDPageSetBox(page, atom.CropBox, crop);
  ForOwnBoxes(page, {atom.ArtBox, atom.BleedBox, atom.TrimBox},
              [&](const ASFixedRect& r) { return TransformRectByMatrix(r, matrix); });
  if (notify) PDPageNotifyContentsDidChange(page);
}

void FreeRotatePagePreserveSize(PDPage page, double degrees, bool clip, bool removeBleed, bool notify) {
  InitGlobalAtomTable();
  if (removeBleed) RemovePageBleed(page);
  const Turn t = TurnFor(page, degrees);
  const double x = (t.left + t.right) / 2, y = (t.bottom + t.top) / 2;
  // The last cm acts first: the centre moves to the origin, the contents turn there, then move
  // back. For a 612 by 792 crop at the origin the centre is (306, 396).
  std::string prefix = "1 0 0 1 " + F(x, 3) + " " + F(y, 3) + " cm\n" + F(t.c, 6) + " " + F(t.s, 6) + " " + F(-t.s, 6) +
                       " " + F(t.c, 6) + " 0 0 cm\n" + "1 0 0 1 " + F(-x, 3) + " " + F(-y, 3) + " cm\n";
  if (clip) prefix += ClipLine(t);
  PutPrefix(page, prefix);
  if (notify) PDPageNotifyContentsDidChange(page);
}

void FreeRotatePage(PDPage page, double degrees, bool clip, bool notify) {
  InitGlobalAtomTable();
  FixedPagePositionSensitiveInfo(page);
  RemovePageBleed(page);
  // Must precede the box writes below, since both the new extents and the clip come from the old
  // crop box.
  const Turn t = TurnFor(page, degrees);
  double minX = 0, minY = 0, maxX = 0, maxY = 0;
  bool firstCorner = true;
  for (const auto& [px, py] : {std::pair{t.left, t.bottom}, std::pair{t.right, t.bottom}, std::pair{t.left, t.top},
                               std::pair{t.right, t.top}}) {
    const double nx = t.c * px - t.s * py, ny = t.s * px + t.c * py;
    // The first corner sets all four extents, because the starting zeros are not corners. A crop
    // from 100 to 200 both ways turned by 90 degrees spans x from -200 to -100, and maxX would
    // otherwise stay 0.
    if (firstCorner || nx < minX) minX = nx;
    if (firstCorner || nx > maxX) maxX = nx;
    if (firstCorner || ny < minY) minY = ny;
    if (firstCorner || ny > maxY) maxY = ny;
    firstCorner = false;
  }
  const ASFixedRect box{AcroTruncPageDim(FloatToFixed(minX)), AcroCeilPageDim(FloatToFixed(maxY)),
                        AcroCeilPageDim(FloatToFixed(maxX)), AcroTruncPageDim(FloatToFixed(minY))};
  // Nothing is clamped here: a turned page outside the size range raises before its contents are
  // touched, though its bleed is already gone.
  CheckedPDPageSetMediaBox(page, box);
  PDPageSetBox(page, atom.CropBox, box);
  std::string prefix = F(t.c, 6) + " " + F(t.s, 6) + " " + F(-t.s, 6) + " " + F(t.c, 6) + " 0 0 cm\n";
  if (clip) prefix += ClipLine(t);
  PutPrefix(page, prefix);
  if (notify) PDPageNotifyContentsDidChange(page);
}

SZvDoubleMatrix ContentPrefixMatrix(const std::string& prefix) {
  SZvDoubleMatrix total = MakeIdentityDoubleMatrix();
  std::vector<double> operands;
  std::size_t at = 0;
  while (at < prefix.size()) {
    const std::size_t start = prefix.find_first_not_of(" \t\r\n\f", at);
    if (start == std::string::npos) break;
    const std::size_t end = std::min(prefix.find_first_of(" \t\r\n\f", start), prefix.size());
    at = end;
    double value = 0;
    const char* first = prefix.data() + start;
    const char* last = prefix.data() + end;
    // std::from_chars does not accept a leading plus sign.
    if (*first == '+') ++first;
    if (const auto [ptr, ec] = std::from_chars(first, last, value); ec == std::errc() && ptr == last) {
      operands.push_back(value);
      continue;
    }
    // A later "cm" acts first on what the page draws: it goes before the ones read so far.
    if (std::string_view(prefix.data() + start, end - start) == "cm" && operands.size() >= 6) {
      const double* m = operands.data() + operands.size() - 6;
      // For "2 0 0 2 0 0 cm 1 0 0 1 10 0 cm", x first becomes x + 10 and then 2x + 20, so the
      // total is [2 0 0 2 20 0].
      total = DoubleMatrixMultiply(DoubleMatrixFromFloat(m[0], m[1], m[2], m[3], m[4], m[5]), total);
    }
    // Any word that is not a number uses up its operands, so the four numbers of a clip's re
    // cannot leak into a later cm.
    operands.clear();
  }
  return total;
}

void TransformPageContent(PDPage page, const std::string& prefix) {
  PrefixPageContents(page, prefix);
  // Parsing the written text makes annotations and destinations follow the rounded numbers in the
  // contents, not the caller's unrounded ones.
  const SZvDoubleMatrix matrix = ContentPrefixMatrix(prefix);
  PageOwnership own(page);
  TransformPageAnnots(own, matrix);
  DestinationsFollowPage(page, matrix);
}
