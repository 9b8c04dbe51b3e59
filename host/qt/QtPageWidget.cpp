// The page widget of a document tab: poppler rendering, client drawing and
// mouse handling for one page view.
#include "QtPageWidget.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QRubberBand>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>

#include "QtPdfRender.h"
#include "host/HostView.h"
#include "host/api/HostCalls.h"

namespace zvhost {

QColor QtColor(const AVColorRec& c) {
  auto channel = [](ASFixed f) { return std::clamp(static_cast<int>(FixedToDouble(f) * 255.0 + 0.5), 0, 255); };
  if (c.space == 0) return QColor(channel(c.value[0]), channel(c.value[0]), channel(c.value[0]));
  return QColor(channel(c.value[0]), channel(c.value[1]), channel(c.value[2]));
}

namespace {
int gSettleMs = 150;
}  // namespace

void QtPageWidgetSetSettleTime(int milliseconds) { gSettleMs = milliseconds; }

QtPageWidget::QtPageWidget(AVDoc doc, QScrollArea* area) : QWidget(nullptr), doc_(doc), area_(area) {
  setMouseTracking(true);
  setAttribute(Qt::WA_OpaquePaintEvent);
  settle_ = new QTimer(this);
  settle_->setSingleShot(true);
  settle_->setInterval(gSettleMs);
  connect(settle_, &QTimer::timeout, this, [this] { FitToView(); });
  area_->setWidget(this);
  // The pages sit in the middle of the window's width, as viewers show them.
  area_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  area_->setBackgroundRole(QPalette::Dark);
  auto scrolled = [this](int) {
    AVPageView view = AVDocGetPageView(doc_);
    const int x = area_->horizontalScrollBar()->value(), y = area_->verticalScrollBar()->value();
    if (!syncing_ && (x != view->scrollX || y != view->scrollY)) HostPageViewScrollToOffset(view, x, y);
  };
  connect(area_->horizontalScrollBar(), &QScrollBar::valueChanged, this, scrolled);
  connect(area_->verticalScrollBar(), &QScrollBar::valueChanged, this, scrolled);
}

void QtPageWidget::MarkStale(bool settle) {
  stale_ = true;
  if (settle) {
    // Changes come from inside page operations: the view is looked at only
    // once they have settled.
    settle_->start();
  } else {
    settle_->stop();
    FitToView();
  }
}

void QtPageWidget::Detach() {
  detached_ = true;
  settle_->stop();
  pending_ = QRegion();
}

QSize QtPageWidget::ShownPageSize() const {
  ASInt32 w, h;
  HostPageViewLayoutSize(AVDocGetPageView(doc_), &w, &h);
  return QSize(std::max(1, w), std::max(1, h));
}

void QtPageWidget::FitToView() {
  if (detached_) return;
  // The widget takes the size of the page as the view shows it, known from
  // the view's geometry without rendering.
  resize(ShownPageSize());
  SyncScroll();
  update();
}

void QtPageWidget::EnsureRendered() {
  if (stale_) Render();
}

void QtPageWidget::Render() {
  if (detached_) return;
  stale_ = false;
  AVPageView view = AVDocGetPageView(doc_);
  // Every page the layout shows, at its place; between them the dark of the
  // window's background.
  page_ = QImage(ShownPageSize(), QImage::Format_ARGB32);
  const std::vector<LaidOutPage> pages = HostPageViewLayout(view);
  page_.fill(pages.size() > 1 ? area_->palette().color(QPalette::Dark) : QColor(Qt::white));
  {
    QPainter p(&page_);
    for (const LaidOutPage& laid : pages) {
      QImage one = QtRenderPage(doc_->pdDoc, laid.page, view->zoom, view->viewRotation);
      const QRect place(laid.x, laid.y, laid.width, laid.height);
      if (one.isNull()) p.fillRect(place, Qt::white);  // a page poppler cannot draw: a white sheet
      else p.drawImage(place.topLeft(), one);
    }
  }
  composed_ = page_;
  resize(page_.size());
  SyncScroll();
  pending_ = QRegion(rect());
  DrawNow();
}

bool QtPageWidget::ReadyForDrawing() {
  if (stale_ && isVisible()) Render();
  return !stale_;
}

void QtPageWidget::SyncScroll() {
  AVPageView view = AVDocGetPageView(doc_);
  // A window that is not shown (the headless face) has no real viewport: the
  // view keeps its own aperture then.
  if (area_->isVisible()) HostPageViewSetAperture(view, area_->viewport()->width(), area_->viewport()->height());
  syncing_ = true;
  area_->horizontalScrollBar()->setValue(view->scrollX);
  area_->verticalScrollBar()->setValue(view->scrollY);
  syncing_ = false;
}

namespace {

struct PageKey {
  int key;
  const char* item;
};
constexpr PageKey kPageKeys[] = {{Qt::Key_Home, "FirstPage"},
                                 {Qt::Key_PageUp, "PrevPage"},
                                 {Qt::Key_PageDown, "NextPage"},
                                 {Qt::Key_End, "LastPage"}};

}  // namespace

const char* QtPageKeyItem(int key) {
  for (const PageKey& k : kPageKeys)
    if (k.key == key) return k.item;
  return nullptr;
}

int QtPageItemKey(const std::string& item) {
  for (const PageKey& k : kPageKeys)
    if (item == k.item) return k.key;
  return 0;
}

namespace {

class PageScrollArea : public QScrollArea {
 protected:
  // The page keys turn pages rather than scroll (the window's menu takes
  // them first when it has them as shortcuts).
  void keyPressEvent(QKeyEvent* event) override {
    const char* item = event->modifiers() == Qt::NoModifier ? QtPageKeyItem(event->key()) : nullptr;
    AVMenuItem menuItem = item ? HostFindMenuItem(item) : nullptr;
    if (menuItem == nullptr) {
      QScrollArea::keyPressEvent(event);
      return;
    }
    std::string reason;
    try {
      HostRunMenuItem(menuItem, &reason);
    } catch (const HostException& e) {
      HostReportError(e.code());
    }
    event->accept();
  }
  void resizeEvent(QResizeEvent* event) override {
    QScrollArea::resizeEvent(event);
    if (auto* page = dynamic_cast<QtPageWidget*>(widget())) {
      HostPageViewSetAperture(AVDocGetPageView(page->Doc()), viewport()->width(), viewport()->height());
    }
  }
};

}  // namespace

QScrollArea* NewPageScrollArea() { return new PageScrollArea; }

QRect QtPageWidget::ToWidget(const AVDevRect& r) const {
  AVPageView view = AVDocGetPageView(doc_);
  return QRect(QPoint(r.left + view->scrollX, r.top + view->scrollY),
               QPoint(r.right + view->scrollX - 1, r.bottom + view->scrollY - 1))
      .normalized();
}

void QtPageWidget::Invalidate(const AVDevRect* rect) {
  pending_ += rect ? ToWidget(*rect).intersected(this->rect()) : this->rect();
  if (flushQueued_) return;
  flushQueued_ = true;
  QTimer::singleShot(0, this, [this] { DrawNow(); });
}

void QtPageWidget::DrawNow() {
  flushQueued_ = false;
  if (detached_) return;
  // A stale page is drawn whole, with the drawing procedures, when rendered.
  if (stale_ || pending_.isEmpty() || inDrawProcs_ || composed_.isNull()) return;
  const QRegion region = pending_;
  pending_ = QRegion();
  {
    QPainter p(&composed_);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    for (const QRect& r : region) p.drawImage(r.topLeft(), page_, r);
  }
  AVPageView view = AVDocGetPageView(doc_);
  const QRect bounds = region.boundingRect();
  const AVDevRect area{bounds.left() - view->scrollX, bounds.top() - view->scrollY, bounds.right() + 1 - view->scrollX,
                       bounds.bottom() + 1 - view->scrollY};
  // Drawing procedures run once for the view, on the page it shows; one that
  // draws on another page shown beside it sets that page for its calls.
  const ASInt32 kept = view->pageNum;
  view->pageNum = view->shownPage;
  inDrawProcs_ = true;
  HostPageViewRunDrawProcs(view, area);
  inDrawProcs_ = false;
  view->pageNum = kept;
  update(region);
}

void QtPageWidget::StrokeRect(const AVDevRect& rect, int lineWidth, const QColor& color, bool dashed) {
  if (!ReadyForDrawing()) return;
  const QRect r = ToWidget(rect);
  if (r.isEmpty()) return;
  // The line lies inside the rectangle, as device outlines do, so that
  // invalidating the rectangle takes the whole outline away again.
  QPainter p(&composed_);
  p.setClipRect(r);
  const int w = std::max(1, lineWidth);
  if (!dashed) {
    p.fillRect(QRect(r.left(), r.top(), r.width(), w), color);
    p.fillRect(QRect(r.left(), r.bottom() - w + 1, r.width(), w), color);
    p.fillRect(QRect(r.left(), r.top(), w, r.height()), color);
    p.fillRect(QRect(r.right() - w + 1, r.top(), w, r.height()), color);
  } else {
    QPen pen(color, w, Qt::DashLine, Qt::FlatCap, Qt::MiterJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // The pen is centred on the path: a path half a line inside the edges.
    const double half = w / 2.0;
    p.drawRect(QRectF(r.left() + half, r.top() + half, r.width() - w, r.height() - w));
  }
  update(r);
}

void QtPageWidget::FillRect(const AVDevRect& rect, const QColor& color) {
  if (!ReadyForDrawing()) return;
  const QRect r = ToWidget(rect);
  QPainter p(&composed_);
  p.fillRect(r, color);
  update(r);
}

void QtPageWidget::InvertRect(const AVDevRect& rect) {
  if (!ReadyForDrawing()) return;
  const QRect r = ToWidget(rect).intersected(composed_.rect());
  for (int y = r.top(); y <= r.bottom(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(composed_.scanLine(y));
    for (int x = r.left(); x <= r.right(); ++x) line[x] = (line[x] & 0xFF000000u) | (~line[x] & 0x00FFFFFFu);
  }
  update(r);
}

void QtPageWidget::PolyLine(const std::vector<std::pair<ASInt32, ASInt32>>& points, const QColor& color, bool closed) {
  if (!ReadyForDrawing()) return;
  AVPageView view = AVDocGetPageView(doc_);
  QPolygon polygon;
  for (const auto& [x, y] : points) polygon << QPoint(x + view->scrollX, y + view->scrollY);
  QPainter p(&composed_);
  p.setPen(QPen(color, 1));
  if (closed) {
    p.drawPolygon(polygon);
  } else {
    p.drawPolyline(polygon);
  }
  update(polygon.boundingRect().adjusted(-1, -1, 1, 1));
}

void QtPageWidget::paintEvent(QPaintEvent* event) {
  // While changes keep coming the page shown before them stays.
  if (stale_ && !detached_ && !settle_->isActive()) {
    Render();
    update();  // the whole page, not only the region asked for
  }
  QPainter p(this);
  for (const QRect& r : event->region()) p.drawImage(r.topLeft(), composed_, r);
}

void QtPageWidget::Click(QMouseEvent* event, int count) {
  AVPageView view = AVDocGetPageView(doc_);
  AVDocBringToFront(doc_);
  const QPoint pos = event->position().toPoint();
  // A click works on the page under it.
  if (const ASInt32 page = HostPageViewPageAt(view, pos.x() - view->scrollX, pos.y() - view->scrollY); page >= 0)
    view->pageNum = page;
  const Qt::KeyboardModifiers m = event->modifiers();
  ASInt16 flags = 0;
  if (m & Qt::ShiftModifier) flags |= AV_SHIFT;
  if (m & Qt::ControlModifier) flags |= AV_CONTROL;
  if (m & Qt::AltModifier) flags |= AV_OPTION;
  try {
    HostToolClick(view, pos.x() - view->scrollX, pos.y() - view->scrollY, flags, static_cast<ASInt16>(count));
  } catch (const HostException& e) {
    HostReportError(e.code());
  }
}

namespace {

// Moves the rubber band with the mouse and ends the drag's event loop when
// the left button is released.
class DragFollower : public QObject {
 public:
  DragFollower(QRubberBand* band, QPoint start, QEventLoop* loop)
      : band_(band), start_(start), end_(start), loop_(loop) {}
  QPoint End() const { return end_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::MouseMove) {
      end_ = static_cast<QMouseEvent*>(event)->position().toPoint();
      band_->setGeometry(QRect(start_, end_).normalized());
      return true;
    }
    if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
      end_ = static_cast<QMouseEvent*>(event)->position().toPoint();
      loop_->quit();
      return true;
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  QRubberBand* band_;
  QPoint start_, end_;
  QEventLoop* loop_;
};

}  // namespace

bool QtPageWidget::TrackDrag(QPoint start, QPoint* end) {
  if (!isVisible() || !(QGuiApplication::mouseButtons() & Qt::LeftButton)) return false;
  // The band is the widget's child: a window closed during the drag takes it along.
  QPointer<QtPageWidget> self(this);
  auto* band = new QRubberBand(QRubberBand::Rectangle, this);
  band->setGeometry(QRect(start, QSize(1, 1)));
  band->show();
  QEventLoop loop;
  DragFollower follower(band, start, &loop);
  installEventFilter(&follower);
  connect(this, &QObject::destroyed, &loop, &QEventLoop::quit);
  // The widget holds the mouse since the press, so its moves and the
  // release come here while the loop runs.
  loop.exec();
  if (self.isNull()) return false;
  removeEventFilter(&follower);
  delete band;
  *end = follower.End();
  return true;
}

void QtPageWidget::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) Click(event, 1);
}

void QtPageWidget::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) Click(event, 2);
}

void QtPageWidget::mouseMoveEvent(QMouseEvent* event) {
  AVPageView view = AVDocGetPageView(doc_);
  const QPoint pos = event->position().toPoint();
  try {
    if (!HostToolAdjustCursor(view, pos.x() - view->scrollX, pos.y() - view->scrollY)) setCursor(Qt::ArrowCursor);
  } catch (const HostException&) {
    setCursor(Qt::ArrowCursor);
  }
}

}  // namespace zvhost
