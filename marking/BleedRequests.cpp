// Bleed requests on single pages (see BleedRequests.h).
#include "marking/BleedRequests.h"

#include <algorithm>
#include <climits>

#include "core/cabinet/ZvCab.h"
#include "core/cabinet/ZvCabEnumNames.h"
#include "core/cabinet/ZvCabValues.h"
#include "pdf/Matrices.h"
#include "pdf/PageAccess.h"
#include "pdf/PageBoxes.h"
#include "pdf/PageSizeLimits.h"

namespace {

bool SameRect(const ASFixedRect& a, const ASFixedRect& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Quarter turns of the page's /Rotate (0 to 3; values that are not a
// multiple of 90 count down to one).
int QuarterTurns(PDPage page) {
  const ASInt32 rotate = ((PDPageGetRotate(page) % 360) + 360) % 360;
  return rotate / 90;
}

double Margin(SZvCab* cab, const char* key) { return ZvCabGetDouble(cab, key, 0.0); }

// rect widened by the margins (left, top, right, bottom; 16.16), as the
// page-box operation widens a trim box into its bleed box.
ASFixedRect WidenedRect(const ASFixedRect& rect, const ASFixedRect& m) {
  const auto clamp = [](ASInt64 v) { return static_cast<ASFixed>(std::clamp<ASInt64>(v, INT32_MIN, INT32_MAX)); };
  return {clamp(static_cast<ASInt64>(rect.left) - m.left), clamp(static_cast<ASInt64>(rect.top) + m.top),
          clamp(static_cast<ASInt64>(rect.right) + m.right), clamp(static_cast<ASInt64>(rect.bottom) - m.bottom)};
}

// The request's margins (left, top, right, bottom) for the page's sides as displayed.
void DisplayedMargins(PDPage page, SZvCab* params, EBleedRequest request, double* l, double* t, double* r, double* b) {
  if (request == kBleedRequestMargin) {
    *l = Margin(params, "LMgn");
    *t = Margin(params, "TMgn");
    *r = Margin(params, "RMgn");
    *b = Margin(params, "BMgn");
    return;
  }
  // A missing margin reads as the stored default, 0 (a negative marker
  // value would turn the bleed inside out).
  const double margin = ZvCabGetDouble(params, "Margin", 0.0);
  *l = *t = *r = *b = margin;
  if (request == kBleedRequestFixedNotFold) {
    // The fold: the right side of pages 2, 4, ... and the left of 1, 3, ...
    if (PDPageGetNumber(page) % 2 == 1) *r = 0;
    else *l = 0;
  }
}

}  // namespace

std::string BleedMarginsLeaveNoPage(PDPage page, SZvCab* params, double* side, double* sum) {
  const EBleedRequest request = BleedRequestFromParams(params);
  if ((request != kBleedRequestFixed && request != kBleedRequestFixedNotFold && request != kBleedRequestMargin) ||
      ZvCabGetBool(params, "Outside", false))
    return {};
  double l = 0, t = 0, r = 0, b = 0;
  DisplayedMargins(page, params, request, &l, &t, &r, &b);
  ASFixedRect crop{};
  PDPageGetCropBox(page, &crop);
  NormaliseRect(&crop);
  double width = (static_cast<double>(crop.right) - crop.left) / 65536.0;
  double height = (static_cast<double>(crop.top) - crop.bottom) / 65536.0;
  if (QuarterTurns(page) % 2 == 1) std::swap(width, height);
  const bool one = request != kBleedRequestMargin;
  if (l + r >= width) {
    *side = width;
    *sum = l + r;
    return one ? "Margin" : l >= r ? "LMgn" : "RMgn";
  }
  if (t + b >= height) {
    *side = height;
    *sum = t + b;
    return one ? "Margin" : t >= b ? "TMgn" : "BMgn";
  }
  return {};
}

EBleedRequest BleedRequestFromParams(SZvCab* params) {
  return static_cast<EBleedRequest>(ZvCabEkAtomToEnum(
      ZvCabGetAtom(params, "Request", ASAtomNull), kBleedRequestFixed, "Fixed", kBleedRequestFixedNotFold,
      "FixedNotFold", kBleedRequestMargin, "Margin", kBleedRequestCropAndMedia, "CropAndMedia", kBleedRequestRemove,
      "Remove", kBleedRequestCropToTrim, "CropToTrim", kBleedRequestCropToBleed, "CropToBleed", kBleedRequestFixed,
      nullptr));
}

bool ApplyBleedRequestToPDPage(PDPage page, SZvCab* params, bool notify) {
  const EBleedRequest request = BleedRequestFromParams(params);
  if (request == kBleedRequestRemove) {
    SetPageBleedRect(page, kBleedRemoveAll, nullptr);
    PDPageNotifyContentsDidChangeEx(page, notify);
    return true;
  }
  ASFixedRect media{}, crop{};
  PDPageGetMediaBox(page, &media);
  PDPageGetCropBox(page, &crop);
  NormaliseRect(&media);
  NormaliseRect(&crop);
  switch (request) {
    case kBleedRequestCropAndMedia:
      SetPageBleedRect(page, kBleedMargins, nullptr);
      SetPageBleedRect(page, kBleedTrimBox, &crop);
      SetPageBleedRect(page, kBleedBleedBox, &media);
      PDPageNotifyContentsDidChangeEx(page, notify);
      return true;
    case kBleedRequestCropToTrim:
    case kBleedRequestCropToBleed: {
      ASFixedRect box{};
      GetPageRect(page, &box, request == kBleedRequestCropToTrim ? kSizeTrimBox : kSizeBleedBox);
      if (SameRect(box, crop)) return false;
      ZvPDPageSetBox(page, ASAtomFromString("CropBox"), box);
      PDPageNotifyContentsDidChangeEx(page, notify);
      return true;
    }
    default: break;
  }
  // Margins (left, top, right, bottom) for the sides as displayed.
  double l = 0, t = 0, r = 0, b = 0;
  DisplayedMargins(page, params, request, &l, &t, &r, &b);
  // Onto the page's own sides: one step per quarter of its rotation.
  for (int i = QuarterTurns(page); i > 0; --i) {
    const double ol = l, ot = t, orr = r, ob = b;
    l = ot;
    t = orr;
    r = ob;
    b = ol;
  }
  const ASFixedRect margins{FloatToFixed(l), FloatToFixed(t), FloatToFixed(r), FloatToFixed(b)};
  const bool outside = ZvCabGetBool(params, "Outside", false);
  // A bleed outside the page area must lie on the medium: every reader clips
  // the boxes to the media box. The media box grows to hold it, and the crop
  // box is written out so that the page still shows what it showed.
  ASFixedRect grownMedia = media;
  if (outside) {
    const ASFixedRect bleed = WidenedRect(crop, margins);
    grownMedia = {std::min(media.left, bleed.left), std::max(media.top, bleed.top), std::max(media.right, bleed.right),
                  std::min(media.bottom, bleed.bottom)};
    SSizeSubject subject;
    subject.page = PDPageGetNumber(page);
    if (!SameRect(grownMedia, media)) VerifySizeOf(grownMedia, subject);
  }
  if (!SameRect(grownMedia, media)) {
    ZvPDPageSetBox(page, ASAtomFromString("CropBox"), crop);
    PDPageSetMediaBox(page, grownMedia);
  }
  if (outside) {
    SetPageBleedRect(page, kBleedTrimBox, &crop);
    SetPageBleedRect(page, kBleedBleedBox, nullptr);
  } else {
    SetPageBleedRect(page, kBleedBleedBox, &crop);
    SetPageBleedRect(page, kBleedTrimBox, nullptr);
  }
  SetPageBleedRect(page, kBleedMargins, &margins);
  PDPageNotifyContentsDidChangeEx(page, notify);
  return true;
}

SZvCab* GetBleedMargins(PDPage page, SZvCab* cabinet, bool asDisplayed) {
  ASFixedRect trim{}, bleed{};
  GetPageRect(page, &trim, kSizeTrimBox);
  GetPageRect(page, &bleed, kSizeBleedBox);
  const auto points = [](ASInt64 fixed) {
    return static_cast<double>(static_cast<float>(std::max<ASInt64>(fixed, 0) / 65536.0));
  };
  double l = points(static_cast<ASInt64>(trim.left) - bleed.left);
  double r = points(static_cast<ASInt64>(bleed.right) - trim.right);
  double t = points(static_cast<ASInt64>(bleed.top) - trim.top);
  double b = points(static_cast<ASInt64>(trim.bottom) - bleed.bottom);
  if (asDisplayed) {
    for (int i = QuarterTurns(page); i > 0; --i) {
      const double ol = l, ot = t, orr = r, ob = b;
      l = ob;
      t = ol;
      r = ot;
      b = orr;
    }
  }
  ZvCabPutDouble(cabinet, "LMgn", l);
  ZvCabPutDouble(cabinet, "RMgn", r);
  ZvCabPutDouble(cabinet, "TMgn", t);
  ZvCabPutDouble(cabinet, "BMgn", b);
  return cabinet;
}

void RotateBleedMargins90CCW(SZvCab* cabinet) {
  const double l = Margin(cabinet, "LMgn"), r = Margin(cabinet, "RMgn"), t = Margin(cabinet, "TMgn"),
               b = Margin(cabinet, "BMgn");
  ZvCabPutDouble(cabinet, "LMgn", t);
  ZvCabPutDouble(cabinet, "RMgn", b);
  ZvCabPutDouble(cabinet, "BMgn", l);
  ZvCabPutDouble(cabinet, "TMgn", r);
}
