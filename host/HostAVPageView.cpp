// Page views of the view table: which page a document window shows, at what
// zoom and scroll position, conversions between page and device space, and
// the drawing that clients do on top of the page (outlines, filled and
// inverted rectangles, registered drawing procedures).
//
// A view shows one page at a time (shownPage); the page number that drawing
// and conversions use (pageNum) may be set to another page for a while, as
// callers do to work on a page they are not showing. Drawing on a page that
// is not shown draws nothing. Changes made between AVPageViewBeginOperation
// and the matching End are reported once, at the End.
#include <algorithm>
#include <cmath>
#include <cstdint>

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

PageGeometry GeometryOf(AVPageView view, ASInt32 pageNum) {
  PageGeometry g;
  g.zoom = view->zoom;
  g.scrollX = view->scrollX;
  g.scrollY = view->scrollY;
  g.rotation = view->viewRotation;
  if (pageNum < 0 || pageNum >= PageCount(view)) return g;
  PDPage page = PDDocAcquirePage(view->doc->pdDoc, pageNum);
  ASFixedRect crop{};
  try {
    PDPageGetCropBox(page, &crop);
    g.rotation = NormaliseRotation(PDPageGetRotate(page) + view->viewRotation);
  } catch (...) {
    PDPageRelease(page);
    throw;
  }
  PDPageRelease(page);
  g.cropBox = ASDoubleRect{FixedToDouble(crop.left), FixedToDouble(crop.top), FixedToDouble(crop.right),
                           FixedToDouble(crop.bottom)};
  return g;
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
  PageDeviceSize(GeometryOf(view, view->shownPage), &w, &h);
  view->scrollX = std::clamp(view->scrollX, 0, std::max(0, w - view->apertureWidth));
  view->scrollY = std::clamp(view->scrollY, 0, std::max(0, h - view->apertureHeight));
}

bool Drawable(AVPageView view) { return view->pageNum == view->shownPage; }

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
    } catch (const HostException&) {
      // A failing drawing procedure must not stop the window from painting.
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

ASInt32 AVPageViewGetFirstVisiblePageNum(AVPageView view) { return Check(view)->shownPage; }

ASInt32 AVPageViewGetLastVisiblePageNum(AVPageView view) { return Check(view)->shownPage; }

ASBool AVPageViewPageNumIsVisible(AVPageView view, ASInt32 pageNum) { return Check(view)->shownPage == pageNum; }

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

// The layout is recorded for those who ask; the view goes on showing one
// page at a time.
void AVPageViewSetLayoutMode(AVPageView view, ASInt32 mode) {
  Check(view);
  if (mode < kPDLayoutDontCare || mode > kPDLayoutTwoPageRight) BadParm();
  view->layoutMode = mode;
}

ASInt32 AVPageViewGetLayoutMode(AVPageView view) { return Check(view)->layoutMode; }

// Zoom and scrolling -----------------------------------------------------------------------------

void AVPageViewZoomTo(AVPageView view, ASInt32 zoomType, ASFixed scale) {
  Check(view);
  const PageGeometry g = GeometryOf(view, view->shownPage);
  PageGeometry unit = g;
  unit.zoom = 1.0;
  ASInt32 w, h;
  PageDeviceSize(unit, &w, &h);
  double zoom = view->zoom;
  switch (zoomType) {
    case kAVZoomFitPage:
      if (w > 0 && h > 0)
        zoom = std::min(static_cast<double>(view->apertureWidth) / w, static_cast<double>(view->apertureHeight) / h);
      break;
    case kAVZoomFitWidth:
      if (w > 0) zoom = static_cast<double>(view->apertureWidth) / w;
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
