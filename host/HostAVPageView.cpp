// Page views of the view table: which page a document window shows, at what
// zoom and scroll position, conversions between page and device space, and
// the drawing that clients do on top of the page (outlines, filled and
// inverted rectangles, registered drawing procedures).
//
// A view shows a page (shownPage) and, in the two-page and continuous
// layouts, the pages laid out with it (HostPageViewLayout); the page number
// that drawing and conversions use (pageNum) may be set to another page for
// a while, as callers do to work on a page they are not showing. Drawing on
// a page that is not shown draws nothing. Changes made between
// AVPageViewBeginOperation and the matching End are reported once, at the
// End.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>

#include "HostDocument.h"
#include "HostImpl.h"
#include "HostView.h"
#include "HostViewUi.h"

namespace zvhost {

namespace {

[[noreturn]] void BadParm() { ASRaise(ErrBuildCode(ErrAlways, ErrSysAcroView, genErrBadParm)); }

constexpr double kMinZoom = 1.0 / 12.0;
constexpr double kMaxZoom = 64.0;

struct DrawProc {
  AVPageViewDrawProc proc;
  void* data;
};

std::vector<DrawProc>& DrawProcs() {
  static std::vector<DrawProc> procs;
  return procs;
}

AVPageView Check(AVPageView view) {
  if (view == nullptr || view->doc == nullptr) BadParm();
  return view;
}

ASInt32 PageCount(AVPageView view) { return PDDocGetNumPages(view->doc->pdDoc); }

// Device pixels between the pages a view shows side by side or one above the other.
constexpr ASInt32 kPageGap = 8;
// Rows a continuous layout shows at most below the shown page's row.
constexpr int kMaxContinuousRows = 8;

// The page's geometry at the top left of the view (no place among others).
PageGeometry PlainGeometryOf(AVPageView view, ASInt32 pageNum) {
  PageGeometry g;
  g.zoom = view->zoom;
  g.scrollX = view->scrollX;
  g.scrollY = view->scrollY;
  g.rotation = view->viewRotation;
  if (pageNum < 0 || pageNum >= PageCount(view)) return g;
  const std::unique_ptr<_t_PDPage, decltype(&PDPageRelease)> page(PDDocAcquirePage(view->doc->pdDoc, pageNum),
                                                                  &PDPageRelease);
  ASFixedRect crop{};
  PDPageGetCropBox(page.get(), &crop);
  g.rotation = NormaliseRotation(PDPageGetRotate(page.get()) + view->viewRotation);
  g.cropBox = ASDoubleRect{FixedToDouble(crop.left), FixedToDouble(crop.top), FixedToDouble(crop.right),
                           FixedToDouble(crop.bottom)};
  return g;
}

bool TwoAcross(ASInt32 mode) { return mode >= kPDLayoutTwoColumnLeft && mode <= kPDLayoutTwoPageRight; }
bool Continuous(ASInt32 mode) {
  return mode == kPDLayoutOneColumn || mode == kPDLayoutTwoColumnLeft || mode == kPDLayoutTwoColumnRight;
}
bool FirstAlone(ASInt32 mode) { return mode == kPDLayoutTwoColumnRight || mode == kPDLayoutTwoPageRight; }

// The first page of the row that holds the page.
ASInt32 RowStart(ASInt32 mode, ASInt32 page) {
  if (!TwoAcross(mode)) return page;
  if (FirstAlone(mode)) return page == 0 ? 0 : page - ((page - 1) % 2);
  return page - page % 2;
}

std::vector<LaidOutPage> Layout(AVPageView view) {
  std::vector<LaidOutPage> pages;
  const ASInt32 count = PageCount(view);
  if (count == 0) return pages;
  const ASInt32 mode = view->layoutMode;
  ASInt32 first = RowStart(mode, std::clamp(view->shownPage, 0, count - 1));
  ASInt32 y = 0;
  for (int row = 0; first < count && row <= kMaxContinuousRows; ++row) {
    const ASInt32 across = TwoAcross(mode) && !(FirstAlone(mode) && first == 0) ? 2 : 1;
    ASInt32 x = 0, height = 0;
    for (ASInt32 page = first; page < first + across && page < count; ++page) {
      ASInt32 w = 0, h = 0;
      PageDeviceSize(PlainGeometryOf(view, page), &w, &h);
      pages.push_back(LaidOutPage{page, x, y, w, h});
      x += w + kPageGap;
      height = std::max(height, h);
    }
    first += across;
    y += height + kPageGap;
    // Continuous layouts go on below while the aperture has room.
    if (!Continuous(mode) || y >= view->apertureHeight) break;
  }
  return pages;
}

PageGeometry GeometryOf(AVPageView view, ASInt32 pageNum) {
  PageGeometry g = PlainGeometryOf(view, pageNum);
  if (view->layoutMode == kPDLayoutSinglePage || view->layoutMode == kPDLayoutDontCare) return g;
  for (const LaidOutPage& p : Layout(view)) {
    if (p.page != pageNum) continue;
    g.originX = p.x;
    g.originY = p.y;
  }
  return g;
}

void LayoutSize(AVPageView view, ASInt32* width, ASInt32* height) {
  *width = *height = 0;
  const std::vector<LaidOutPage> pages = Layout(view);
  // A document without pages is shown as a blank sheet of the default size.
  if (pages.empty()) return PageDeviceSize(PlainGeometryOf(view, view->shownPage), width, height);
  for (const LaidOutPage& p : pages) {
    *width = std::max(*width, p.x + p.width);
    *height = std::max(*height, p.y + p.height);
  }
}

void Changed(AVPageView view, ASInt32 flags) {
  if (flags == 0) return;
  if (view->operationDepth > 0) {
    view->changeFlags |= flags;
    return;
  }
  HostPageViewChanged(view, flags);
}

// Keeps the scroll position inside the page (or at 0 when the page fits).
void ClampScroll(AVPageView view) {
  ASInt32 w, h;
  LayoutSize(view, &w, &h);
  view->scrollX = std::clamp(view->scrollX, 0, std::max(0, w - view->apertureWidth));
  view->scrollY = std::clamp(view->scrollY, 0, std::max(0, h - view->apertureHeight));
}

bool Drawable(AVPageView view) {
  if (view->pageNum == view->shownPage) return true;
  const std::vector<LaidOutPage> pages = Layout(view);
  return std::any_of(pages.begin(), pages.end(), [view](const LaidOutPage& p) { return p.page == view->pageNum; });
}

// The end point of the next drag, set by a run without a mouse.
struct DragEnd {
  bool set = false;
  ASInt32 x = 0, y = 0;
};
DragEnd& ScriptedDragEnd() {
  static DragEnd end;
  return end;
}

}  // namespace

void HostSetDragEnd(ASInt32 x, ASInt32 y) { ScriptedDragEnd() = DragEnd{true, x, y}; }
void HostClearDragEnd() { ScriptedDragEnd() = DragEnd{}; }

PageGeometry HostPageViewGeometry(AVPageView view) { return GeometryOf(Check(view), view->pageNum); }

std::vector<LaidOutPage> HostPageViewLayout(AVPageView view) { return Layout(Check(view)); }

void HostPageViewLayoutSize(AVPageView view, ASInt32* width, ASInt32* height) {
  LayoutSize(Check(view), width, height);
}

ASInt32 HostPageViewPageAt(AVPageView view, ASInt32 x, ASInt32 y) {
  Check(view);
  const ASInt32 px = x + view->scrollX, py = y + view->scrollY;
  for (const LaidOutPage& p : Layout(view))
    if (px >= p.x && px < p.x + p.width && py >= p.y && py < p.y + p.height) return p.page;
  return -1;
}

void HostPageViewChanged(AVPageView view, ASInt32 flags) {
  HostUi().PageViewChanged(view, flags);
  NotifyPageViewDidChange(view, flags);
}

void HostPageViewSetAperture(AVPageView view, ASInt32 width, ASInt32 height) {
  Check(view);
  view->apertureWidth = std::max(1, width);
  view->apertureHeight = std::max(1, height);
}

void HostPageViewRunDrawProcs(AVPageView view, const AVDevRect& update) {
  const std::vector<DrawProc> procs = DrawProcs();  // a procedure may unregister
  for (const DrawProc& p : procs) {
    AVDevRect r = update;
    try {
      p.proc(view, &r, p.data);
    } catch (...) {
      // A failing drawing procedure must not stop the window from painting.
      HostReportProcedureFailure("a page view's drawing procedure");
    }
  }
  NotifyPageViewDidDraw(view);
}

// Pages --------------------------------------------------------------------------------------

AVDoc AVPageViewGetAVDoc(AVPageView view) { return Check(view)->doc; }

PDPage AVPageViewGetPage(AVPageView view) {
  Check(view);
  // The page stays valid until the next call or until the window closes.
  if (view->page) {
    PDPageRelease(view->page);
    view->page = nullptr;
  }
  if (view->pageNum < 0 || view->pageNum >= PageCount(view)) return nullptr;
  view->page = PDDocAcquirePage(view->doc->pdDoc, view->pageNum);
  return view->page;
}

ASInt32 AVPageViewGetPageNum(AVPageView view) { return Check(view)->pageNum; }

void AVPageViewSetPageNum(AVPageView view, ASInt32 pageNum) {
  Check(view);
  if (pageNum < 0 || pageNum >= PageCount(view)) BadParm();
  view->pageNum = pageNum;
}

ASInt32 AVPageViewGetFirstVisiblePageNum(AVPageView view) {
  const std::vector<LaidOutPage> pages = Layout(Check(view));
  return pages.empty() ? view->shownPage : pages.front().page;
}

ASInt32 AVPageViewGetLastVisiblePageNum(AVPageView view) {
  const std::vector<LaidOutPage> pages = Layout(Check(view));
  return pages.empty() ? view->shownPage : pages.back().page;
}

ASBool AVPageViewPageNumIsVisible(AVPageView view, ASInt32 pageNum) {
  const std::vector<LaidOutPage> pages = Layout(Check(view));
  return std::any_of(pages.begin(), pages.end(), [pageNum](const LaidOutPage& p) { return p.page == pageNum; });
}

void AVPageViewGoTo(AVPageView view, ASInt32 pageNum) {
  Check(view);
  const ASInt32 count = PageCount(view);
  if (count == 0) return;
  pageNum = std::clamp(pageNum, 0, count - 1);
  const bool moved = pageNum != view->shownPage;
  view->pageNum = pageNum;
  view->shownPage = pageNum;
  if (!moved) return;
  view->scrollX = view->scrollY = 0;
  Changed(view, kAVPageViewPageNumChanged | kAVPageViewScrolled);
}

void AVPageViewSetLayoutMode(AVPageView view, ASInt32 mode) {
  Check(view);
  if (mode < kPDLayoutDontCare || mode > kPDLayoutTwoPageRight) BadParm();
  if (mode == view->layoutMode) return;
  view->layoutMode = mode;
  ClampScroll(view);
  Changed(view, kAVPageViewPageNumChanged | kAVPageViewScrolled);
}

ASInt32 AVPageViewGetLayoutMode(AVPageView view) { return Check(view)->layoutMode; }

// Zoom and scrolling -----------------------------------------------------------------------------

void AVPageViewZoomTo(AVPageView view, ASInt32 zoomType, ASFixed scale) {
  Check(view);
  // The shown page's row at zoom 1 (both pages of a two-page layout) is
  // what fits; the gaps between pages keep their size.
  ASInt32 w = 0, h = 0, gaps = 0;
  const ASInt32 count = PageCount(view);
  if (count > 0) {
    const ASInt32 first = RowStart(view->layoutMode, std::clamp(view->shownPage, 0, count - 1));
    const ASInt32 across = TwoAcross(view->layoutMode) && !(FirstAlone(view->layoutMode) && first == 0) ? 2 : 1;
    for (ASInt32 page = first; page < first + across && page < count; ++page) {
      PageGeometry unit = PlainGeometryOf(view, page);
      unit.zoom = 1.0;
      ASInt32 pw, ph;
      PageDeviceSize(unit, &pw, &ph);
      gaps += page > first ? kPageGap : 0;
      w += pw;
      h = std::max(h, ph);
    }
  }
  const double apertureWidth = std::max(1, view->apertureWidth - gaps);
  double zoom = view->zoom;
  switch (zoomType) {
    case kAVZoomFitPage:
      if (w > 0 && h > 0) zoom = std::min(apertureWidth / w, static_cast<double>(view->apertureHeight) / h);
      break;
    case kAVZoomFitWidth:
      if (w > 0) zoom = apertureWidth / w;
      break;
    default:
      if (scale <= 0) BadParm();
      zoom = FixedToDouble(scale);
      break;
  }
  zoom = std::clamp(zoom, kMinZoom, kMaxZoom);
  if (zoom == view->zoom) return;
  view->zoom = zoom;
  ClampScroll(view);
  Changed(view, kAVPageViewZoomChanged);
}

ASFixed AVPageViewGetZoom(AVPageView view) { return DoubleToFixed(Check(view)->zoom); }

void HostPageViewScrollToOffset(AVPageView view, ASInt32 x, ASInt32 y) {
  Check(view);
  const ASInt32 oldX = view->scrollX, oldY = view->scrollY;
  view->scrollX = x;
  view->scrollY = y;
  ClampScroll(view);
  if (view->scrollX != oldX || view->scrollY != oldY) Changed(view, kAVPageViewScrolled);
}

void AVPageViewScrollTo(AVPageView view, ASInt32 x, ASInt32 y) {
  Check(view);
  // Device space moves with the aperture: the point (x, y) becomes its origin.
  const auto add = [](ASInt32 a, ASInt32 b) {
    return static_cast<ASInt32>(std::clamp<ASInt64>(ASInt64{a} + b, INT32_MIN, INT32_MAX));
  };
  HostPageViewScrollToOffset(view, add(view->scrollX, x), add(view->scrollY, y));
}

void AVPageViewScrollToRect(AVPageView view, const AVDevRect* rect, ASBool favorLeft, ASBool favorTop, ASInt16 margin) {
  Check(view);
  if (rect == nullptr) BadParm();
  // The rectangle grown by the margin should lie inside the aperture; when it
  // cannot, the favoured side is kept in view.
  const ASInt32 m = std::max<ASInt32>(0, margin);
  const ASInt32 left = rect->left - m, right = rect->right + m;
  const ASInt32 top = rect->top - m, bottom = rect->bottom + m;
  ASInt32 dx = 0, dy = 0;
  if (right - left > view->apertureWidth) {
    dx = favorLeft ? left : right - view->apertureWidth;
  } else if (left < 0) {
    dx = left;
  } else if (right > view->apertureWidth) {
    dx = right - view->apertureWidth;
  }
  if (bottom - top > view->apertureHeight) {
    dy = favorTop ? top : bottom - view->apertureHeight;
  } else if (top < 0) {
    dy = top;
  } else if (bottom > view->apertureHeight) {
    dy = bottom - view->apertureHeight;
  }
  AVPageViewScrollTo(view, dx, dy);
}

void AVPageViewGetAperture(AVPageView view, AVDevRect* rect) {
  Check(view);
  if (rect == nullptr) BadParm();
  *rect = AVDevRect{0, 0, view->apertureWidth, view->apertureHeight};
}

// Conversions ------------------------------------------------------------------------------------

void AVPageViewPointToDevice(AVPageView view, const ASFixedPoint* point, ASInt32* x, ASInt32* y) {
  if (point == nullptr || x == nullptr || y == nullptr) BadParm();
  PageToDevice(HostPageViewGeometry(view), FixedToDouble(point->h), FixedToDouble(point->v), x, y);
}

void AVPageViewDevicePointToPage(AVPageView view, ASInt32 x, ASInt32 y, ASFixedPoint* point) {
  if (point == nullptr) BadParm();
  double px, py;
  DeviceToPage(HostPageViewGeometry(view), x, y, &px, &py);
  *point = ASFixedPoint{DoubleToFixed(px), DoubleToFixed(py)};
}

void AVPageViewRectToDevice(AVPageView view, const ASFixedRect* rect, AVDevRect* devRect) {
  if (rect == nullptr || devRect == nullptr) BadParm();
  *devRect = PageRectToDevice(HostPageViewGeometry(view),
                              ASDoubleRect{FixedToDouble(rect->left), FixedToDouble(rect->top),
                                           FixedToDouble(rect->right), FixedToDouble(rect->bottom)});
}

void AVPageViewDeviceRectToPage(AVPageView view, const AVDevRect* devRect, ASFixedRect* rect) {
  if (rect == nullptr || devRect == nullptr) BadParm();
  const ASDoubleRect r = DeviceRectToPage(HostPageViewGeometry(view), *devRect);
  *rect = ASFixedRect{DoubleToFixed(r.left), DoubleToFixed(r.top), DoubleToFixed(r.right), DoubleToFixed(r.bottom)};
}

void AVPageViewGetPageToDevMatrix(AVPageView view, ASFixedMatrix* matrix) {
  if (matrix == nullptr) BadParm();
  const ASDoubleMatrix m = PageToDeviceMatrix(HostPageViewGeometry(view));
  *matrix = ASFixedMatrix{DoubleToFixed(m.a), DoubleToFixed(m.b), DoubleToFixed(m.c),
                          DoubleToFixed(m.d), DoubleToFixed(m.h), DoubleToFixed(m.v)};
}

// Drawing --------------------------------------------------------------------------------------

void AVPageViewInvertRect(AVPageView view, const AVDevRect* rect, ASBool) {
  Check(view);
  if (rect == nullptr) BadParm();
  if (Drawable(view)) HostUi().PageViewInvertRect(view, *rect);
}

void AVPageViewInvalidateRect(AVPageView view, const AVDevRect* rect) {
  Check(view);
  HostUi().PageViewInvalidate(view, rect);
}

void AVPageViewDrawNow(AVPageView view) { HostUi().PageViewDrawNow(Check(view)); }

void AVPageViewSetColor(AVPageView view, const AVColorRec* color) {
  Check(view);
  if (color == nullptr) BadParm();
  view->color = *color;
}

void AVPageViewDrawRectOutline(AVPageView view, const AVDevRect* rect, ASInt32 lineWidth, const ASFixed* dashArray,
                               ASInt32 dashCount) {
  Check(view);
  if (rect == nullptr) BadParm();
  if (Drawable(view))
    HostUi().PageViewStrokeRect(view, *rect, std::max<ASInt32>(1, lineWidth), view->color,
                                dashArray != nullptr && dashCount > 0);
}

void AVPageViewDrawRect(AVPageView view, const AVDevRect* rect) {
  Check(view);
  if (rect == nullptr) BadParm();
  if (Drawable(view)) HostUi().PageViewFillRect(view, *rect, view->color);
}

void AVPageViewDrawPolyLine(AVPageView view, const ASInt32* x, const ASInt32* y, ASInt32 numPoints, ASBool closed) {
  Check(view);
  if (numPoints < 0 || (numPoints > 0 && (x == nullptr || y == nullptr))) BadParm();
  if (numPoints < 2 || !Drawable(view)) return;
  std::vector<std::pair<ASInt32, ASInt32>> points;
  points.reserve(static_cast<size_t>(numPoints));
  for (ASInt32 i = 0; i < numPoints; ++i) points.emplace_back(x[i], y[i]);
  HostUi().PageViewPolyLine(view, points, view->color, closed != 0);
}

void AVPageViewDragRect(AVPageView view, ASInt32 x, ASInt32 y, AVDevRect* result) {
  Check(view);
  if (result == nullptr) BadParm();
  ASInt32 endX = x, endY = y;
  DragEnd& scripted = ScriptedDragEnd();
  if (scripted.set) {
    // Taken once: a second drag in the same click is a single point.
    endX = scripted.x;
    endY = scripted.y;
    scripted.set = false;
  } else if (!HostUi().PageViewTrackDrag(view, x, y, &endX, &endY)) {
    endX = x;
    endY = y;
  }
  *result = AVDevRect{std::min(x, endX), std::min(y, endY), std::max(x, endX), std::max(y, endY)};
}

void AVPageViewBeginOperation(AVPageView view) { ++Check(view)->operationDepth; }

void AVPageViewEndOperation(AVPageView view) {
  Check(view);
  if (view->operationDepth == 0) return;
  if (--view->operationDepth == 0) {
    const ASInt32 flags = view->changeFlags;
    view->changeFlags = 0;
    if (flags) HostPageViewChanged(view, flags);
  }
}

ASBool AVPageViewIsAnnotAtPoint(AVPageView view, ASInt32 x, ASInt32 y) {
  double px, py;
  DeviceToPage(HostPageViewGeometry(view), x, y, &px, &py);
  return HostUi().PageViewAnnotAt(view, px, py);
}

void AVAppRegisterForPageViewDrawing(AVPageViewDrawProc proc, void* clientData) {
  if (proc == nullptr) BadParm();
  DrawProcs().push_back(DrawProc{proc, clientData});
}

void AVAppUnregisterForPageViewDrawing(AVPageViewDrawProc proc) {
  auto& procs = DrawProcs();
  procs.erase(std::remove_if(procs.begin(), procs.end(), [proc](const DrawProc& p) { return p.proc == proc; }),
              procs.end());
}

}  // namespace zvhost
