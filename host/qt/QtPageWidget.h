// The widget that shows a page view: the page rendered by poppler at the
// view's zoom and rotation, the drawing that clients do on top of it, and
// the mouse, which goes to the host's active tool. It sits in a scroll area
// whose viewport is the view's aperture and whose scroll bars are the view's
// scroll position, so device point (x, y) is widget point (x + scrollX,
// y + scrollY).
#pragma once

#include <QImage>
#include <QRegion>
#include <QScrollArea>
#include <QTimer>
#include <QWidget>

#include <string>
#include <utility>
#include <vector>

#include "host/api/HostTypes.h"

namespace zvhost {

class QtPageWidget : public QWidget {
 public:
  QtPageWidget(AVDoc doc, QScrollArea* area);

  AVDoc Doc() const { return doc_; }
  QScrollArea* Area() const { return area_; }
  // Marks the page as changed: it is rendered again (and the drawing
  // procedures run) when the widget is next painted, so any number of
  // changes before that cost one render, and a widget that is never shown
  // (the headless face) never renders. With `settle`, the paint waits until
  // no change has come for a short while, so that long work changing the
  // document page after page renders once, after it.
  void MarkStale(bool settle);
  // The document window is closing: nothing queued (the settle timer, a
  // pending redraw) may reach the view afterwards, while the widget waits
  // for its deletion.
  void Detach();
  // Renders the shown page now if it is marked stale.
  void EnsureRendered();
  // Brings the scroll bars and the aperture in line with the view.
  void SyncScroll();
  // Marks a device rectangle (null: everything) to be drawn again soon.
  void Invalidate(const AVDevRect* rect);
  // Draws what is pending now.
  void DrawNow();
  // Client drawing in device coordinates, on top of the page.
  void StrokeRect(const AVDevRect& rect, int lineWidth, const QColor& color, bool dashed);
  void FillRect(const AVDevRect& rect, const QColor& color);
  void InvertRect(const AVDevRect& rect);
  void PolyLine(const std::vector<std::pair<ASInt32, ASInt32>>& points, const QColor& color, bool closed);
  // Follows the mouse from the widget point while the left button is held,
  // with a rubber band, and answers the point of release; false when the
  // button is not held (nothing to follow).
  bool TrackDrag(QPoint start, QPoint* end);
  // The page as shown, with the client drawing (for screenshots); renders
  // it first when it is stale.
  const QImage& Composed() {
    EnsureRendered();
    return composed_;
  }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  QRect ToWidget(const AVDevRect& rect) const;
  void Render();
  void FitToView();
  // The size of the shown page in device pixels, from the view's geometry.
  QSize ShownPageSize() const;
  // Client drawing lands on the rendered page; a widget nobody sees skips it.
  bool ReadyForDrawing();
  void Click(QMouseEvent* event, int count);

  AVDoc doc_;
  QScrollArea* area_;
  QImage page_;      // the page as poppler rendered it
  QImage composed_;  // the page with the client drawing
  QRegion pending_;  // widget areas to restore and draw again
  bool flushQueued_ = false;
  bool inDrawProcs_ = false;
  bool syncing_ = false;   // scroll bars being set from the view
  bool stale_ = true;      // the page must be rendered before it is shown
  bool detached_ = false;  // its document window closed
  QTimer* settle_;         // running while changes keep coming
};

// How long a page view waits after the last change before it renders (150
// ms unless set); page widgets made afterwards take it. For tests on slow
// machines.
void QtPageWidgetSetSettleTime(int milliseconds);

// A scroll area for a page widget: it tells the view its aperture whenever
// its viewport changes size.
QScrollArea* NewPageScrollArea();

// The keys that turn the pages of the front view (Home, Page Up, Page Down,
// End, without modifiers) run the View menu's items of these names: the
// name for a key (null for other keys), and the key for a name (0 for other
// items).
const char* QtPageKeyItem(int key);
int QtPageItemKey(const std::string& item);

// Converts a host colour to a Qt colour.
QColor QtColor(const AVColorRec& color);

}  // namespace zvhost
