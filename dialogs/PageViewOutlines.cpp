// Page-view outlines: a few fixed looks drawn with the host's page-view calls,
// removed by invalidating what they covered, and the scrolling and redrawing
// that commands placing boxes on pages need.
#include "dialogs/PageViewOutlines.h"

#include <algorithm>
#include <cstring>

#include "core/glue/Holders.h"
#include "host/api/HostCalls.h"

namespace {

constexpr AVColorRec kWhite{1, {fixedOne, fixedOne, fixedOne, 0}};
constexpr AVColorRec kRed{1, {fixedOne, 0, 0, 0}};
// How far inside the aperture a rectangle made visible lies.
constexpr ASInt32 kVisibleMargin = 18;

void SetColor(AVPageView view, const AVColorRec& color) { AVPageViewSetColor(view, &color); }

AVDevRect Grown(const AVDevRect& r, ASInt32 by) {
  return AVDevRect{r.left - by, r.top - by, r.right + by, r.bottom + by};
}

AVDevRect ToDevice(AVPageView view, const ASFixedRect* pageRect) {
  AVDevRect r{};
  AVPageViewRectToDevice(view, pageRect, &r);
  return r;
}

// Makes another page the view's current one for the life of the guard (the
// page that drawing and conversions refer to) and sets the kept one back,
// also when a host call raises.
class PageSwitch {
 public:
  PageSwitch(AVPageView view, ASInt32 pageNum) : view_(view), kept_(AVPageViewGetPageNum(view)) {
    if (pageNum >= 0 && pageNum != kept_) {
      AVPageViewSetPageNum(view, pageNum);
      switched_ = true;
    }
  }
  ~PageSwitch() {
    if (!switched_) return;
    try {
      AVPageViewSetPageNum(view_, kept_);
    } catch (...) {
      // The kept page went away (pages deleted meanwhile): nothing to restore.
    }
  }
  PageSwitch(const PageSwitch&) = delete;
  PageSwitch& operator=(const PageSwitch&) = delete;

 private:
  AVPageView view_;
  ASInt32 kept_;
  bool switched_ = false;
};

// The diagonal of look 0x50 across the marked corner, one pixel inside the
// rectangle, drawn three times to make it thicker.
void DrawCornerMark(AVPageView view, const AVDevRect& r, ASUns32 corner) {
  const ASInt32 g = std::min(r.right - r.left, r.bottom - r.top) / 4;
  // From the point g pixels along the vertical edge to the point g pixels
  // along the horizontal edge.
  ASInt32 x[2], y[2];
  switch (corner) {
    case kOutlineCornerBottomLeft:
      x[0] = r.left + 1;
      y[0] = r.bottom - g;
      x[1] = r.left + g;
      y[1] = r.bottom - 1;
      break;
    case kOutlineCornerBottomRight:
      x[0] = r.right - 1;
      y[0] = r.bottom - g;
      x[1] = r.right - g;
      y[1] = r.bottom - 1;
      break;
    case kOutlineCornerTopRight:
      x[0] = r.right - 1;
      y[0] = r.top + g;
      x[1] = r.right - g;
      y[1] = r.top + 1;
      break;
    default:
      x[0] = r.left + 1;
      y[0] = r.top + g;
      x[1] = r.left + g;
      y[1] = r.top + 1;
      break;
  }
  SetColor(view, kRed);
  static constexpr ASInt32 kShifts[3][2] = {{0, 0}, {1, 0}, {1, -1}};
  for (const auto& shift : kShifts) {
    const ASInt32 xs[2] = {x[0] + shift[0], x[1] + shift[0]};
    const ASInt32 ys[2] = {y[0] + shift[1], y[1] + shift[1]};
    AVPageViewDrawPolyLine(view, xs, ys, 2, false);
  }
}

void DrawLook(AVPageView view, const AVDevRect& r, ASUns32 look, ASUns32 corner) {
  switch (look) {
    case kOutlineLookFramed: AVPageViewDrawWhiteFramedRedOutline(view, &r); break;
    case kOutlineLookThin:
      SetColor(view, kRed);
      AVPageViewDrawRectOutline(view, &r, 1, nullptr, 0);
      break;
    case kOutlineLookFramedFilled: AVPageViewDrawWhiteFramedWhiteFilledRedOutline(view, &r); break;
    case kOutlineLookCorner:
      AVPageViewDrawWhiteFramedRedOutline(view, &r);
      DrawCornerMark(view, r, corner);
      break;
    default: break;  // the look "none" and unknown looks draw nothing
  }
}

ASBool RedrawDocView(AVDoc doc, void*) {
  try {
    if (AVPageView view = AVDocGetPageView(doc)) AVPageViewRedrawAllVisiblePages(view);
  } catch (...) {
    // A view that cannot be redrawn (a closing window) must not keep the
    // other documents from being redrawn.
  }
  return true;
}

}  // namespace

ASUns32 PreviewOutlineLookForName(const char* name) {
  if (name != nullptr) {
    if (std::strcmp(name, "MaskingTape") == 0 || std::strcmp(name, "StickOnMask") == 0) return kOutlineLookFramedFilled;
    if (std::strcmp(name, "ManualBox") == 0 || std::strcmp(name, "ImpositionInfo") == 0) return kOutlineLookCorner;
  }
  return kOutlineLookFramed;
}

void AVPageViewDrawWhiteFramedRedOutline(AVPageView pageView, const AVDevRect* rect) {
  SetColor(pageView, kWhite);
  const AVDevRect frame = Grown(*rect, 1);
  AVPageViewDrawRectOutline(pageView, &frame, 3, nullptr, 0);
  SetColor(pageView, kRed);
  AVPageViewDrawRectOutline(pageView, rect, 1, nullptr, 0);
}

void AVPageViewDrawWhiteFramedWhiteFilledRedOutline(AVPageView pageView, const AVDevRect* rect) {
  SetColor(pageView, kWhite);
  AVPageViewDrawRect(pageView, rect);
  AVPageViewDrawWhiteFramedRedOutline(pageView, rect);
}

void AVPageViewDrawPreviewOutline(AVPageView pageView, const ASFixedRect* pageRect) {
  const AVDevRect r = ToDevice(pageView, pageRect);
  SetColor(pageView, kRed);
  AVPageViewDrawRectOutline(pageView, &r, 1, nullptr, 0);
}

void AVPageViewRemovePreviewOutline(AVPageView pageView, const ASFixedRect* pageRect) {
  const AVDevRect r = ToDevice(pageView, pageRect);
  AVPageViewInvalidateRect(pageView, &r);
}

void AVPageViewDrawOrRemovePreviewOutlineForOffset(AVPageView pageView, ASInt32 pageNum, const ASFixedRect* pageRect,
                                                   ASBool draw) {
  PageSwitch onPage(pageView, pageNum);
  if (draw) {
    AVPageViewDrawPreviewOutline(pageView, pageRect);
  } else {
    AVPageViewRemovePreviewOutline(pageView, pageRect);
  }
}

void AVPageViewRedrawRectForStyledPreview(AVPageView pageView, const ASFixedRect* pageRect, const AVDevRect* devRect,
                                          ASUns32 look, ASBool redrawNow) {
  const AVDevRect r = devRect ? *devRect : ToDevice(pageView, pageRect);
  // The white frame reaches two pixels beyond the rectangle.
  const bool framed = look == kOutlineLookFramed || look == kOutlineLookFramedFilled;
  const AVDevRect area = Grown(r, framed ? 2 : 1);
  AVPageViewInvalidateRect(pageView, &area);
  if (redrawNow) AVPageViewDrawNow(pageView);
}

void AVPageViewDrawOrRemoveStyledPreviewOutline(AVPageView pageView, ASInt32 pageNum, const ASFixedRect* pageRect,
                                                const AVDevRect* devRect, ASUns32 style, const char* name) {
  ASUns32 look = style & kOutlineLookMask;
  if (look == 0) look = PreviewOutlineLookForName(name);
  PageSwitch onPage(pageView, pageNum);
  bool draw = false;
  switch (style & kOutlineOpMask) {
    case kOutlineOpDraw: draw = true; break;
    case kOutlineOpEraseAndDraw:
      AVPageViewRedrawRectForStyledPreview(pageView, pageRect, devRect, look, true);
      draw = true;
      break;
    case kOutlineOpEraseNow:
      if (look != kOutlineLookNone) AVPageViewRedrawRectForStyledPreview(pageView, pageRect, devRect, look, true);
      break;
    case kOutlineOpEraseAlways: AVPageViewRedrawRectForStyledPreview(pageView, pageRect, devRect, look, true); break;
    case kOutlineOpEraseLater: AVPageViewRedrawRectForStyledPreview(pageView, pageRect, devRect, look, false); break;
    default: return;
  }
  if (!draw || look == kOutlineLookNone) return;
  const AVDevRect r = devRect ? *devRect : ToDevice(pageView, pageRect);
  DrawLook(pageView, r, look, style & kOutlineCornerMask);
}

void AVPageViewMakeRectVisible(AVPageView pageView, const ASFixedRect* pageRect, bool mayZoom) {
  const AVDevRect r = ToDevice(pageView, pageRect);
  AVDevRect a{};
  AVPageViewGetAperture(pageView, &a);
  const ASInt32 m = kVisibleMargin;
  if (r.left >= a.left + m && r.top >= a.top + m && r.right <= a.right - m && r.bottom <= a.bottom - m) return;

  const ASInt32 apertureWidth = a.right - a.left, apertureHeight = a.bottom - a.top;
  AVPageViewBeginOperation(pageView);
  auto end = ScopeGuard([pageView] { AVPageViewEndOperation(pageView); });
  const bool fits = r.right - r.left + 2 * m < apertureWidth && r.bottom - r.top + 2 * m < apertureHeight;
  if (fits || !mayZoom) {
    // The page's crop box in device space: scrolling never shows more than
    // the aperture's width (height) beyond the rectangle's corner when the
    // page ends sooner.
    AVDevRect p{};
    if (PDPage page = AVPageViewGetPage(pageView)) {
      ASFixedRect crop{};
      PDPageGetCropBox(page, &crop);
      AVPageViewRectToDevice(pageView, &crop, &p);
    }
    const ASInt32 x = r.left + apertureWidth - m <= p.right ? r.left - m : std::max(p.right - apertureWidth, p.left);
    const ASInt32 y = r.top + apertureHeight - m <= p.bottom ? r.top - m : std::max(p.bottom - apertureHeight, p.top);
    AVPageViewScrollTo(pageView, x, y);
  } else {
    AVPageViewZoomTo(pageView, kAVZoomFitPage, fixedOne);
  }
}

void AVPageViewRedrawAllVisiblePages(AVPageView pageView) {
  PDDoc pdDoc = AVDocGetPDDoc(AVPageViewGetAVDoc(pageView));
  const ASInt32 count = PDDocGetNumPages(pdDoc);
  const ASInt32 kept = AVPageViewGetPageNum(pageView);
  // The last visible page is asked again after each page: invalidating may
  // change what the view shows.
  for (ASInt32 page = AVPageViewGetFirstVisiblePageNum(pageView);
       page >= 0 && page < count && page <= AVPageViewGetLastVisiblePageNum(pageView); ++page) {
    AVPageViewSetPageNum(pageView, page);
    AVPageViewInvalidateRect(pageView, nullptr);
  }
  if (kept >= 0 && kept < count) AVPageViewSetPageNum(pageView, kept);
}

void RedrawAllVisiblePagesInAllDocs() { AVAppEnumDocs(&RedrawDocView, nullptr); }

ASBool MustRedrawToRemoveInvert() { return true; }
