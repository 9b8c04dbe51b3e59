// Dialog windows: creation of the window and its element widgets, the modal
// loop, closing, keys, right clicks, drops on the whole dialog, placement on
// the screens, and the ZvCtlPlatform object that the framework calls.
#include "dialogs/cocoa/ZvCtlCocoaWindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTabBar>
#include <QToolTip>
#include <QWindow>
#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "core/cabinet/ZvCabValues.h"
#include "core/glue/Holders.h"
#include "core/messages/MessageOutput.h"
#include "core/messages/MessageTable.h"
#include "dialogs/DialogTrace.h"
#include "dialogs/ZvCtlActions.h"
#include "dialogs/ZvCtlButtonRoles.h"
#include "dialogs/ZvCtlDescription.h"
#include "dialogs/ZvCtlDrag.h"
#include "dialogs/cocoa/ZvCtlCocoaClasses.h"
#include "dialogs/cocoa/ZvCtlCocoaFocus.h"

void ZvCtlCocoaInstallDesktopHooks();
void ZvCtlCocoaRemoveDesktopHooks();
bool ZvCtlCocoaPickColour(QWidget* parent, const std::uint16_t in[3], std::uint16_t out[3]);

namespace {

// The offscreen platform of headless runs has no stacking order (and
// complains about every raise, including the one Qt makes when it shows a
// tool window).
bool HasStackingOrder() { return QGuiApplication::platformName() != QLatin1String("offscreen"); }

// Whether the dialog's window goes without a title bar: only a box that asks
// nothing of the user and closes by itself (a status or wait box, which has
// no push button) may; a window with a button waits for the user and keeps
// its frame, so that it can be moved off what it covers.
bool Frameless(const SZvCtlDialog* dialog) {
  if (!(dialog->flags & zvCtlDialogFlag_NoTitleBar)) return false;
  for (const SZvCtlElem* e = dialog->firstCreated; e != nullptr; e = e->nextCreated)
    if (e->type == zvCtlPushButton) return false;
  return true;
}

// Raises a dialog window where windows have a stacking order and gives it
// the focus (a window the user brings to the front works with the keys at
// once), unless it never takes the keys (a box that asks nothing, such as
// the status box brought forward for the next step of long work). A window
// that shows takes the focus by the focus rule (ZvCtlCocoaFocus.h), so a
// show only raises.
void BringToFront(QWidget* w, bool activate = true) {
  if (HasStackingOrder()) w->raise();
  if (activate && !(w->windowFlags() & Qt::WindowDoesNotAcceptFocus)) w->activateWindow();
}

// The host's main window: the top-level main window (hidden in headless runs).
QWidget* HostMainWindow() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (qobject_cast<QMainWindow*>(w)) return w;
  return nullptr;
}

// The window a new dialog belongs to and stays above: the modal dialog running
// now (a window opened from it opens above it), else the host's main window.
QWidget* OwnerOfNewWindow(QWidget* w) {
  QWidget* modal = QApplication::activeModalWidget();
  if (modal && modal != w && modal->isVisible()) return modal;
  return HostMainWindow();
}

std::vector<QPointer<ZvCtlCocoaWindow>>& WindowList();

// Keeps the windows a modal dialog owns above it. Some window managers lift a
// modal dialog above its own transients when it is clicked or activated, and
// the window opened from it (the page-size monitor over Fix page sizes) drops
// behind it: after every press in a modal dialog and every activation of it,
// the windows it owns are raised again, without taking the focus. Other
// owners (the main window and its palettes) are left to the window manager,
// which keeps their transients above them, so a click on the page costs
// nothing here.
class OwnedWindowsAbove : public QObject {
 public:
  static void Install() {
    static OwnedWindowsAbove* keeper = nullptr;
    if (keeper || !HasStackingOrder() || !qApp) return;
    keeper = new OwnedWindowsAbove();
    qApp->installEventFilter(keeper);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::WindowActivate) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || !widget->window()->isModal()) return false;
    QWindow* owner = widget->window()->windowHandle();
    if (!owner) return false;
    for (const QPointer<ZvCtlCocoaWindow>& w : WindowList())
      if (w && w->isVisible() && w->windowHandle() && w->windowHandle()->transientParent() == owner) w->raise();
    return false;
  }
};

// The band of the host's main window that holds its menus and toolbars, in
// screen coordinates: dialogs open below it.
QRect HostMenuBand() {
  auto* main = qobject_cast<QMainWindow*>(HostMainWindow());
  if (!main || !main->centralWidget()) return QRect();
  const QRect frame = main->frameGeometry();
  const int bottom = main->centralWidget()->mapToGlobal(QPoint(0, 0)).y();
  if (bottom <= frame.top()) return QRect();
  return QRect(frame.left(), frame.top(), frame.width(), bottom - frame.top());
}

// The rectangle moved inside the screen's visible frame (left and top win),
// then, for a window placed anew (not where its user put it), below the
// host's menus and toolbars where the screen has room for it.
QRect PlaceOnScreen(QScreen* screen, QRect r, bool belowMenus = true) {
  const QRect v = screen ? screen->availableGeometry() : QRect();
  const auto inside = [&v](QRect q) {
    if (v.isEmpty()) return q;
    if (q.right() > v.right()) q.moveLeft(v.right() - q.width() + 1);
    if (q.left() < v.left()) q.moveLeft(v.left());
    if (q.bottom() > v.bottom()) q.moveTop(v.bottom() - q.height() + 1);
    if (q.top() < v.top()) q.moveTop(v.top());
    return q;
  };
  r = inside(r);
  if (!belowMenus) return r;
  const QRect band = HostMenuBand();
  if (!band.isEmpty() && r.intersects(band)) {
    QRect below = r;
    below.moveTop(band.bottom() + 1);
    if (v.isEmpty() || below.bottom() <= v.bottom()) r = below;
  }
  return r;
}

// The screen of the window's owner, else the primary screen.
QScreen* OwnerScreen(QWidget* owner) {
  QScreen* screen = owner ? owner->screen() : nullptr;
  return screen ? screen : QGuiApplication::primaryScreen();
}

// Centres the window over its owner, else on the owner's screen, in sight.
void CentreOverOwner(ZvCtlCocoaWindow* w, QWidget* owner) {
  QScreen* screen = OwnerScreen(owner);
  const QRect area = owner && owner->isVisible() ? owner->frameGeometry()
                     : screen                    ? screen->availableGeometry()
                                                 : QRect();
  QRect r(QPoint(0, 0), w->frameGeometry().size());
  r.moveCenter(area.center());
  w->PlaceFrameAt(PlaceOnScreen(screen, r).topLeft());
}

// The host's document area (where its pages show) on the screen, or an
// empty rectangle.
QRect HostDocumentArea() {
  auto* main = qobject_cast<QMainWindow*>(HostMainWindow());
  if (!main || !main->isVisible() || !main->centralWidget()) return QRect();
  const QWidget* area = main->centralWidget();
  return QRect(area->mapToGlobal(QPoint(0, 0)), area->size());
}

// A palette or panel of the main window opens beside the page it works on,
// not over it (the user drags out areas there): right of the host's window
// where the screen has room, else at the right edge of its document area, at
// the area's top. False (nothing placed) for another window, or without the
// host's window on screen.
bool PlaceBesideDocument(ZvCtlCocoaWindow* w, QWidget* owner, bool modal) {
  const QRect area = HostDocumentArea();
  if (modal || owner == nullptr || owner != HostMainWindow() || area.isEmpty()) return false;
  constexpr int kGap = 8;
  QScreen* screen = OwnerScreen(owner);
  const QRect v = screen ? screen->availableGeometry() : QRect();
  QRect r(QPoint(owner->frameGeometry().right() + 1 + kGap, area.top()), w->frameGeometry().size());
  if (!v.isEmpty() && r.right() > v.right()) r.moveRight(area.right() - kGap);
  w->PlaceFrameAt(PlaceOnScreen(screen, r).topLeft());
  return true;
}

// Where a new window opens: a modeless window opened from a modal dialog (the
// page-size monitor from Fix page sizes) beside that dialog, right of it or
// else left of it where the screen has room, so that it hides nothing of the
// dialog it serves; a palette or panel of the main window beside the page
// (PlaceBesideDocument); every other window centred over its owner.
void PlaceNewWindow(ZvCtlCocoaWindow* w, QWidget* owner, bool modal) {
  if (PlaceBesideDocument(w, owner, modal)) return;
  if (!modal && owner != nullptr && owner->isModal() && owner->isVisible()) {
    constexpr int kGap = 8;
    QScreen* screen = OwnerScreen(owner);
    const QRect v = screen ? screen->availableGeometry() : QRect();
    const QRect o = owner->frameGeometry();
    QRect r(QPoint(o.right() + 1 + kGap, o.top()), w->frameGeometry().size());
    if (v.isEmpty() || r.right() <= v.right()) {
      w->PlaceFrameAt(PlaceOnScreen(screen, r).topLeft());
      return;
    }
    r.moveRight(o.left() - 1 - kGap);
    if (r.left() >= v.left()) {
      w->PlaceFrameAt(PlaceOnScreen(screen, r).topLeft());
      return;
    }
  }
  CentreOverOwner(w, owner);
}

std::vector<QPointer<ZvCtlCocoaWindow>>& WindowList() {
  static std::vector<QPointer<ZvCtlCocoaWindow>> list;
  return list;
}

ZvCtlCocoaControlBase* WrapperOf(SZvCtlElemInfo* info) {
  return info ? static_cast<ZvCtlCocoaControlBase*>(info->control) : nullptr;
}

int ScrollerWidth() { return QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent); }

bool Scrollable(SZvCtlData* data) {
  return data && (data->scrolls || (data->dialog && (data->dialog->flags & zvCtlDialogFlag_Scrollable)));
}

// Creates the widget of one element and of its children, depth first.
void CreateUIElements(SZvCtlData* data, SZvCtlElem* first, QWidget* container) {
  for (SZvCtlElem* e = first; e; e = e->nextSibling) {
    SZvCtlElemInfo* info = ZvCtlElemFindInfo(data, e);
    ZvCtlCocoaControlBase* c = ZvCtlCocoaWrapperFor(data, e);
    const char* text = info->currentText ? info->currentText : e->text ? e->text : "";
    if (e->type != zvCtlEditText && e->type != zvCtlPullDown) c->SetTextUTF8(text);
    if (QWidget* v = c->GetNSView()) {
      QRect frame(info->x, info->y, info->width, info->height);
      if (c->WrapNSViewNeeded()) {
        auto* wrap = new QWidget(container);
        wrap->setGeometry(frame);
        v->setParent(wrap);
        v->setGeometry(0, 0, frame.width(), frame.height());
        c->SetViewToMove(wrap);
      } else {
        v->setParent(container);
        v->setGeometry(frame);
      }
      c->AssignedToNSWindow();
    }
    CreateUIElements(data, e->firstChild, container);
  }
}

// The layer's modal loops, innermost first, each with the first error held
// while it ran. The frames live on the stack of the runs, so holding an error
// allocates nothing.
struct SModalLoopFrame {
  QEventLoop* loop;
  SModalLoopFrame* outer;
  std::exception_ptr error;
};
SModalLoopFrame* gInnermostLoop = nullptr;

}  // namespace

// Makes the window a transient of its owner (null: of none): the window
// manager keeps it above its owner (never above other programs), and a window
// owned by a modal dialog takes input while that dialog runs. X learns a
// window's owner only as the window is shown: a window on screen that changes
// owner is shown again (at its place, without the focus), or the window
// manager would keep it above an owner that is gone and let it fall behind the
// document window. The one place that sets an owner.
bool ZvCtlCocoaIsOwnedBy(const QWidget* w, const QWidget* owner) {
  const QWindow* ownerHandle = owner ? owner->windowHandle() : nullptr;
  if (ownerHandle == nullptr || w->windowHandle() == nullptr) return false;
  for (const QWindow* h = w->windowHandle()->transientParent(); h != nullptr; h = h->transientParent())
    if (h == ownerHandle) return true;
  return false;
}

void ZvCtlCocoaSetOwner(QWidget* w, QWidget* owner) {
  // Never each other's owners: a window kept above the dialog it serves (the
  // page-size monitor above Fix page sizes) does not own that dialog, though
  // the dialog was opened from it.
  if (owner == w || (owner != nullptr && ZvCtlCocoaIsOwnedBy(owner, w))) return;
  w->winId();
  QWindow* ownerHandle = owner ? (owner->winId(), owner->windowHandle()) : nullptr;
  QWindow* handle = w->windowHandle();
  if (!handle || handle->transientParent() == ownerHandle) return;
  handle->setTransientParent(ownerHandle);
  // (A window being shown has no window on screen yet: it takes the owner as it shows.)
  if (handle->isVisible() && QGuiApplication::platformName() == QLatin1String("xcb")) {
    // Shown again quietly (the focus rule leaves such a show and hide
    // alone); a window that had the focus takes it back.
    const bool quiet = w->testAttribute(Qt::WA_ShowWithoutActivating);
    const bool hadFocus = w->isActiveWindow();
    w->setAttribute(Qt::WA_ShowWithoutActivating, true);
    w->setProperty(kZvCtlCocoaShownAgain, true);
    w->hide();
    w->show();
    w->setProperty(kZvCtlCocoaShownAgain, QVariant());
    w->setAttribute(Qt::WA_ShowWithoutActivating, quiet);
    // (Kept above a dialog about to show, it leaves the focus to that dialog.)
    if (hadFocus && (owner == nullptr || owner->isVisible())) w->activateWindow();
  }
}

namespace {

// The keys reach the buttons of a row in the order the user sees them, left
// to right, as in Qt's own button boxes: a row shows its buttons reordered
// (ShuffleButtonArray: the default button at the right end), so without this
// Tab went from Cancel past the default button, which looked as if it had
// the focus (it is drawn as the default) and took no Space. Buttons share a
// row when they lie in one view with their middles within a few pixels.
void TabThroughButtonRowsAsShown(QWidget* window) {
  std::vector<QPushButton*> chain;
  for (QWidget* n = window->nextInFocusChain(); n != nullptr && n != window; n = n->nextInFocusChain())
    if (auto* b = qobject_cast<QPushButton*>(n); b != nullptr && b->window() == window) chain.push_back(b);
  std::vector<bool> done(chain.size(), false);
  for (std::size_t i = 0; i < chain.size(); ++i) {
    if (done[i]) continue;
    std::vector<QPushButton*> row;
    const int middle = chain[i]->geometry().center().y();
    for (std::size_t j = i; j < chain.size(); ++j) {
      if (done[j] || chain[j]->parentWidget() != chain[i]->parentWidget()) continue;
      if (std::abs(chain[j]->geometry().center().y() - middle) > 4) continue;
      done[j] = true;
      row.push_back(chain[j]);
    }
    std::stable_sort(row.begin(), row.end(), [](QPushButton* a, QPushButton* b) { return a->x() < b->x(); });
    for (std::size_t k = 1; k < row.size(); ++k) QWidget::setTabOrder(row[k - 1], row[k]);
  }
}

}  // namespace

// ---- Errors at the layer's boundaries ----

void ZvCtlCocoaRunModalEventLoop(QEventLoop& loop) {
  SModalLoopFrame frame{&loop, gInnermostLoop, nullptr};
  gInnermostLoop = &frame;
  {
    const auto pop = ScopeGuard([&frame] { gInnermostLoop = frame.outer; });
    loop.exec(QEventLoop::DialogExec);
  }
  if (frame.error) std::rethrow_exception(frame.error);
}

void ZvCtlCocoaHoldError(const QObject* context, std::exception_ptr error) noexcept {
  if (gInnermostLoop) {
    if (!gInnermostLoop->error) gInnermostLoop->error = error;
    gInnermostLoop->loop->exit(2);
    return;
  }
  try {
    std::string task;
    if (const auto* widget = qobject_cast<const QWidget*>(context))
      task = widget->window()->windowTitle().toStdString();
    if (task.empty()) task = GetSystemMessage("dlg.windowevent.task");
    try {
      std::rethrow_exception(error);
    } catch (...) {
      AutoExceptionMessageCurrent(task.c_str());
    }
  } catch (...) {
    // Not even the report could be made (no memory left for it): Qt cannot
    // take the error, so it goes no further.
  }
}

// ---- The window ----

ZvCtlCocoaWindow::ZvCtlCocoaWindow(SZvCtlData* data) : QWidget(nullptr, Qt::Dialog), data_(data) {
  setObjectName("ZvCtlCocoaWindow");
  setAttribute(Qt::WA_DeleteOnClose, false);
  container_ = new QWidget(this);
  container_->setObjectName("ZvCtlElementContainer");
  WindowList().emplace_back(this);
}

ZvCtlCocoaWindow::~ZvCtlCocoaWindow() {
  auto& list = WindowList();
  list.erase(std::remove_if(list.begin(), list.end(), [this](auto& p) { return !p || p == this; }), list.end());
}

namespace {

// Room between the last scrolling element and the elements kept in sight below the scroll area.
constexpr int kFooterGap = 8;

// Calls f with the placed view of the element and of every element below it.
template <typename F>
void ForEachPlacedView(SZvCtlData* data, SZvCtlElem* e, F&& f) {
  SZvCtlElemInfo* info = ZvCtlElemFindInfo(data, e);
  if (ZvCtlCocoaControlBase* c = info ? WrapperOf(info) : nullptr)
    if (QWidget* v = c->PlacedView()) f(v);
  for (SZvCtlElem* child = e->firstChild; child; child = child->nextSibling) ForEachPlacedView(data, child, f);
}

// The layout's top of the visible top-level elements flagged to stay below the scroll area, or -1.
int FooterLayoutTop(SZvCtlData* data) {
  int top = -1;
  if (!data || !data->dialog) return top;
  for (SZvCtlElem* e = data->dialog->firstElem; e; e = e->nextSibling) {
    if (!(e->flags2 & zvCtlFlag2_BelowScroller)) continue;
    SZvCtlElemInfo* info = ZvCtlElemFindInfo(data, e);
    if (!info || info->hiddenDirectly || info->hiddenThroughParent) continue;
    if (top < 0 || info->y < top) top = info->y;
  }
  return top;
}

// Moves a view to a new parent keeping whether it shows; dy moves it in the new parent.
void Reparent(QWidget* v, QWidget* parent, int dy) {
  const bool hidden = v->testAttribute(Qt::WA_WState_ExplicitShowHide) && v->testAttribute(Qt::WA_WState_Hidden);
  const QRect g = v->geometry();
  v->setParent(parent);
  v->setGeometry(g.translated(0, dy));
  if (!hidden) v->show();
}

}  // namespace

void ZvCtlCocoaWindow::ReleaseFooter() {
  if (!footer_) return;
  const int top = footer_->property("zvLayoutTop").toInt();
  for (QObject* child : footer_->children())
    if (auto* v = qobject_cast<QWidget*>(child)) Reparent(v, container_, top);
  delete footer_;
  footer_ = nullptr;
}

void ZvCtlCocoaWindow::ArrangeFooter() {
  if (!scroll_) return;
  // The scroll range ends at the row's top; the view below the scroll area begins a little
  // higher, so that the row keeps some room above it.
  const int layoutTop = FooterLayoutTop(data_);
  const int start = layoutTop < 0 ? -1 : std::max(0, layoutTop - kFooterGap);
  const int footerHeight = start < 0 ? 0 : documentHeight_ - start;
  // Without flagged elements, or when they would leave the scroll area no room, all of it scrolls.
  if (footerHeight <= 0 || footerHeight * 2 > height()) {
    ReleaseFooter();
    scroll_->setGeometry(rect());
    container_->resize(container_->width(), documentHeight_);
    return;
  }
  if (!footer_) {
    footer_ = new QWidget(this);
    footer_->setObjectName("ZvCtlFooterView");
    footer_->setProperty("zvLayoutTop", start);
    footer_->show();
  }
  // A new layout may move the footer's top: its views keep their layout places.
  const int moved = footer_->property("zvLayoutTop").toInt() - start;
  if (moved != 0) {
    for (QObject* child : footer_->children())
      if (auto* v = qobject_cast<QWidget*>(child)) v->move(v->x(), v->y() + moved);
    footer_->setProperty("zvLayoutTop", start);
  }
  for (SZvCtlElem* e = data_->dialog->firstElem; e; e = e->nextSibling) {
    if (!(e->flags2 & zvCtlFlag2_BelowScroller)) continue;
    ForEachPlacedView(data_, e, [&](QWidget* v) {
      if (v->parentWidget() == container_) Reparent(v, footer_, -start);
    });
  }
  scroll_->setGeometry(0, 0, width(), height() - footerHeight);
  container_->resize(container_->width(), layoutTop);
  footer_->setGeometry(0, height() - footerHeight, width(), footerHeight);
}

void ZvCtlCocoaWindow::SetScrollable(int documentWidth, int documentHeight) {
  if (!scroll_) {
    scroll_ = new QScrollArea(this);
    scroll_->setObjectName("ZvCtlScrollView");
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(false);
    scroll_->setWidget(container_);
    scroll_->setGeometry(rect());
    // Made while the window shows when its content outgrew the screen.
    scroll_->show();
    container_->show();
  }
  container_->resize(documentWidth, documentHeight);
  documentHeight_ = documentHeight;
  ArrangeFooter();
  scroll_->verticalScrollBar()->setValue(0);
}

void ZvCtlCocoaWindow::ClearScrollable() {
  if (!scroll_) return;
  ReleaseFooter();
  scroll_->takeWidget();
  container_->setParent(this);
  container_->setGeometry(rect());
  container_->show();
  delete scroll_;
  scroll_ = nullptr;
}

namespace {
// The properties a dialog puts on its window (scripts read them).
constexpr const char* kDialogProperties[] = {"zvModelessClass", "zvRefusedElement", "zvRefusedLabel", "zvRefusedText",
                                             "zvRefusedReason"};
}  // namespace

void ZvCtlCocoaWindow::TakeFor(SZvCtlData* next) {
  if (data_ != nullptr) {
    // The dialog shown now closes later (its close waits for the callback
    // that switches): it goes on in a hidden window of its own, at this
    // window's place, so that the place it stores as it closes is right.
    auto* rest = new ZvCtlCocoaWindow(data_);
    rest->setWindowTitle(windowTitle());
    for (const char* name : kDialogProperties) rest->setProperty(name, property(name));
    rest->move(pos());
    rest->resize(size());
    delete rest->container_;
    rest->container_ = container_;
    rest->scroll_ = scroll_;
    rest->footer_ = footer_;
    rest->documentHeight_ = documentHeight_;
    QWidget* outer = scroll_ != nullptr ? static_cast<QWidget*>(scroll_) : container_;
    outer->setParent(rest);
    if (footer_ != nullptr) footer_->setParent(rest);
    data_->platformWindow = rest;
  } else {
    // A dialog closed already: its views go, later, as a closed window's do
    // (the close may come from inside an event one of them is handling).
    for (QWidget* old : {footer_, scroll_ != nullptr ? static_cast<QWidget*>(scroll_) : container_}) {
      if (old == nullptr) continue;
      old->hide();
      old->deleteLater();
    }
  }
  scroll_ = nullptr;
  footer_ = nullptr;
  documentHeight_ = 0;
  container_ = new QWidget(this);
  container_->setObjectName("ZvCtlElementContainer");
  container_->setGeometry(rect());
  container_->show();
  for (const char* name : kDialogProperties) setProperty(name, QVariant());
  setAcceptDrops(false);
  frameAtShow_.reset();
  modalLoop = nullptr;
  data_ = next;
  takenOver = true;
}

void ZvCtlCocoaWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (scroll_) {
    scroll_->setGeometry(rect());
    container_->resize(std::max(container_->width(), width() - ScrollerWidth()), container_->height());
    ArrangeFooter();
  } else {
    container_->setGeometry(rect());
  }
  // A user's resize refits the dialog to the new size; a scrolling window then takes the new
  // layout's height as its scroll range, so that its lower elements stay within reach.
  if (data_ && data_->window && isVisible() && !applyingSize && (data_->dialog->flags & zvCtlDialogFlag_Resizable)) {
    // A window the user made smaller than its content (a custom panel
    // shrunk below its buttons) scrolls from then on, and stops when the
    // content fits again: no element is cut off out of reach.
    ZvCtlCocoaFromQt(this, [this] {
      ZvCtlResizeDialog(data_->window, zvCtlResizeUser, zvCtlResizeUser, true);
      if (scroll_ || data_->fullHeight + 20 > height()) SetScrollable(data_->contentWidth + 20, data_->fullHeight + 20);
      if (scroll_ && !Scrollable(data_) && data_->fullHeight + 20 <= height()) ClearScrollable();
    });
  }
}

void ZvCtlCocoaWindow::EndModalLoop(int code) {
  if (!modalLoop) return;
  modalLoop->exit(code);
  KeepFrameAndHide();
}

void ZvCtlCocoaWindow::KeepFrameAndHide() {
  // The frame's place is read while the window still shows: a hidden window
  // no longer knows its frame (Qt then answers the interior's place, a title
  // bar lower), and the place stored as it closes would climb or sink.
  if (isVisible() && frameGeometry() != geometry()) keptFrame_ = frameGeometry().topLeft();
  hide();
}

QPoint ZvCtlCocoaWindow::FramePosition() const {
  if (!isVisible() && keptFrame_) return *keptFrame_;
  return pos();
}

void ZvCtlCocoaWindow::closeEvent(QCloseEvent* event) {
  if (destroying || !data_ || !data_->window) {
    event->accept();
    return;
  }
  if (data_->inModalRun) {
    // The close button ends the modal run; the run closes the window.
    data_->inModalRun = 0;
    EndModalLoop(2);
    event->ignore();
    return;
  }
  event->ignore();  // the framework closes it: teardown, then the close event
  ZvCtlCocoaFromQt(this, [window = data_->window] { ZvCtlCloseDialogWindow(window); });
}

// The push button of the dialog that plays the role (ZvCtlButtonWithRole),
// among those enabled and in sight; null when none does. A modal dialog with
// one button (an alert's OK) is left by Escape through that button.
static QAbstractButton* ZvCtlCocoaButtonWithRole(SZvCtlData* data, QWidget* window, EZvCtlButtonRole role) {
  if (!data) return nullptr;
  std::vector<SZvCtlElem*> elems;
  std::vector<QAbstractButton*> widgets;
  for (SZvCtlElemInfo* info = data->elemInfos; info; info = info->next) {
    if (!info->elem || info->elem->type != zvCtlPushButton || !info->control) continue;
    auto* b = qobject_cast<QAbstractButton*>(static_cast<ZvCtlCocoaControlBase*>(info->control)->GetNSView());
    if (!b || !b->isEnabled() || !b->isVisibleTo(window)) continue;
    elems.push_back(info->elem);
    widgets.push_back(b);
  }
  const int at = ZvCtlButtonWithRole(elems.data(), static_cast<int>(elems.size()), role);
  if (at >= 0) return widgets[static_cast<std::size_t>(at)];
  if (role == EZvCtlButtonRole::Cancel && widgets.size() == 1 && window->isModal()) return widgets.front();
  return nullptr;
}

void ZvCtlCocoaWindow::PlaceFrameAt(QPoint topLeft) {
  move(topLeft);
  // Shown and framed: Qt knows the frame's margins and the move placed the
  // frame. Otherwise X would take the point as the interior's, and the frame
  // would land a title bar higher (a window reopened at its remembered place
  // would climb by that much each time): the window system is told at the
  // show that the point is the frame's. Other platforms (the offscreen one of
  // headless runs) place the frame as asked.
  if (isVisible() || QGuiApplication::platformName() != QLatin1String("xcb")) return;
  frameAtShow_ = topLeft;
}

void ZvCtlCocoaWindow::setVisible(bool visible) {
  if (visible && !isVisible() && frameAtShow_) {
    // The native window takes the widget's size first: Qt places a window
    // whose size differs from its widget's anew at the show, as an interior.
    // Then its position counts the frame, which X's window managers honour
    // through the north-west gravity that Qt sets for such a window.
    winId();
    if (QWindow* handle = windowHandle()) {
      handle->resize(size());
      handle->setFramePosition(*frameAtShow_);
    }
  }
  if (visible) frameAtShow_.reset();
  QWidget::setVisible(visible);
}

void ZvCtlCocoaWindow::keyPressEvent(QKeyEvent* event) {
  QPointer<QAbstractButton> button;
  if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
    EZvCtlButtonRole role = EZvCtlButtonRole::Default;
    const bool escape = event->key() == Qt::Key_Escape;
    if (escape) role = EZvCtlButtonRole::Cancel;
    if (escape || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
      ZvCtlCocoaFromQt(this, [&] { button = ZvCtlCocoaButtonWithRole(data_, this, role); });
  }
  if (button) {
    button->click();
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

void ZvCtlCocoaWindow::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::RightButton) {
    QWidget::mouseReleaseEvent(event);
    return;
  }
  const QPoint p = event->position().toPoint();
  const QPoint at = footer_ && footer_->geometry().contains(p)
                        ? footer_->mapFrom(this, p) + QPoint(0, footer_->property("zvLayoutTop").toInt())
                        : container_->mapFrom(this, p);
  ZvCtlCocoaFromQt(this, [this, at] { RightClickAt(at); });
}

void ZvCtlCocoaWindow::RightClickAt(QPoint p) {
  if (!data_ || !data_->window) return;
  SMacDialogInfo* window = data_->window;
  SZvCtlElem* elem = ZvCtlCocoaElemFromPoint(data_, p.x(), p.y(), 0x1D);
  if (!elem) elem = ZvCtlCocoaElemFromPoint(data_, p.x(), p.y(), 0x15);
  if (elem) {
    SZvCtlElemInfo* info = ZvCtlElemFindInfo(data_, elem);
    ZvCabPutInt(data_->runCab, "RClickX", p.x() - info->x);
    ZvCabPutInt(data_->runCab, "RClickY", p.y() - info->y);
    ZvCtlDoAction(window, data_, elem, zvCtlTrigControlRightClick);
  } else {
    ZvCabPutInt(data_->runCab, "RClickX", p.x());
    ZvCabPutInt(data_->runCab, "RClickY", p.y());
    ZvCtlDoUserActionForDialog(window, zvCtlTrigWindowRightClick);
  }
}

// Drops on the window as a whole are traced on standard error. The traces
// are kept on purpose: they are the drag trace the window always wrote, not
// leftover debugging.
void ZvCtlCocoaWindow::dragEnterEvent(QDragEnterEvent* event) {
  std::fprintf(stderr, "dragging entered\n");
  event->ignore();
  ZvCtlCocoaFromQt(this, [this, event] {
    if (data_ && data_->window && ZvCtlCocoaIsDragActive() && event->mimeData()->hasFormat(kZvCtlElementDragType) &&
        ZvCtlTestDialogDropAllowed(data_->window))
      event->acceptProposedAction();
  });
}

void ZvCtlCocoaWindow::dropEvent(QDropEvent* event) {
  std::fprintf(stderr, "prepareForDragOperation window\n");
  std::fprintf(stderr, "performDragOperation window\n");
  event->ignore();
  ZvCtlCocoaFromQt(this, [this, event] {
    if (data_ && data_->window && ZvCtlCocoaIsDragActive() && event->mimeData()->hasFormat(kZvCtlElementDragType) &&
        ZvCtlTestDialogDropAllowed(data_->window) && ZvCtlDragDropOrCancel(data_->window, -1, true))
      event->acceptProposedAction();
  });
}

ZvCtlCocoaWindow* ZvCtlCocoaWindowOf(SZvCtlData* data) {
  return data ? static_cast<ZvCtlCocoaWindow*>(data->platformWindow) : nullptr;
}

std::vector<ZvCtlCocoaWindow*> ZvCtlCocoaAllWindows() {
  std::vector<ZvCtlCocoaWindow*> out;
  for (auto& p : WindowList())
    if (p && !p->destroying) out.push_back(p);
  return out;
}

void ZvCtlCloseAllCocoaWindows() {
  std::vector<ZvCtlCocoaWindow*> windows = ZvCtlCocoaAllWindows();
  for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
    QPointer<ZvCtlCocoaWindow> w = *it;
    if (!w || w->destroying) continue;
    SZvCtlData* data = w->Data();
    if (data && data->window) ZvCtlCloseDialogWindow(data->window);
    else w->close();
  }
}

SZvCtlElem* ZvCtlCocoaElemFromPoint(SZvCtlData* data, int x, int y, int filter) {
  if (!data) return nullptr;
  for (SZvCtlElem* e = data->dialog->firstCreated; e; e = e->nextCreated) {
    SZvCtlElemInfo* info = ZvCtlElemFindInfo(data, e);
    ZvCtlCocoaControlBase* c = WrapperOf(info);
    if (!c || !c->PlacedView()) continue;
    if ((filter & 0x1) && (info->hiddenDirectly || info->hiddenThroughParent)) continue;
    if ((filter & 0x2) && info->disabled) continue;
    if ((filter & 0x8) && (e->type == zvCtlGroupBox || e->type == zvCtlLayoutGroup || e->type == zvCtlAlternativePage))
      continue;
    if ((filter & 0x10) && !(e->flags2 & zvCtlFlag2_RightClick)) continue;
    QRect r = c->CurrentFrame();
    if (r.width() <= 0) continue;
    if (x >= r.left() && x <= r.left() + r.width() && y >= r.top() && y <= r.top() + r.height()) return e;
  }
  return nullptr;
}

int ZvCtlPlatformConvertCoordinatesPoint(SMacDialogInfo* window, int* x, int* y, int direction) {
  ZvCtlCocoaWindow* w = ZvCtlCocoaWindowOf(ZvCtlDataForDialog(window));
  if (!w || !x || !y || (direction != 1 && direction != 2)) return 0;
  QWidget* content = w->ElementContainer();
  QPoint p = direction == 2 ? content->mapToGlobal(QPoint(*x, *y)) : content->mapFromGlobal(QPoint(*x, *y));
  *x = p.x();
  *y = p.y();
  return 1;
}

// ---- The platform object ----

namespace {

// Every operation is an entry of the framework into the layer: an allocation
// failure inside leaves it as the host's out-of-memory error.
class QtDialogPlatform : public ZvCtlPlatform {
  template <class F>
  static decltype(auto) Guard(F&& f) {
    return RaiseOutOfMemoryOnBadAlloc(std::forward<F>(f));
  }
  // The window the next modeless dialog shows in (HandWindowToNext).
  QPointer<ZvCtlCocoaWindow> handedOn_;

 public:
  void GetElemSize(SZvCtlData* data, SZvCtlElem* elem, const char* text, int* width, int* height, int constrainWidth,
                   SZvCtlElemSizeInfo* info) override {
    Guard([&] {
      if (width) *width = 0;
      if (height) *height = 0;
      if (info) *info = SZvCtlElemSizeInfo{};
      ZvCtlCocoaControlBase* c = ZvCtlCocoaWrapperFor(data, elem);
      if (!c) return;
      SZvCtlElemInfo* record = ZvCtlElemFindInfo(data, elem);
      if (!text) text = record->currentText ? record->currentText : elem->text ? elem->text : "";
      c->GetElemDesignSizeForText(text, width, height, constrainWidth, info);
    });
  }

  void MeasureText(SMacDialogInfo*, SZvCtlElem* elem, const char* text, int widthLimit, int* width,
                   int* height) override {
    Guard([&] {
      QSize size =
          ZvCtlCocoaTextSize(QApplication::font(), NSStringFromUTF8StringChecked(text ? text : ""), widthLimit);
      if (width) *width = size.width();
      if (height) *height = size.height();
    });
  }

  void GetElemLiveSize(SMacDialogInfo* window, SZvCtlElem* elem, int* width, int* height) override {
    Guard([&] {
      SZvCtlData* data = ZvCtlDataForDialog(window);
      ZvCtlCocoaControlBase* c = data ? WrapperOf(ZvCtlElemFindInfo(data, elem)) : nullptr;
      QRect r = c ? c->CurrentFrame() : QRect();
      if (width) *width = r.width();
      if (height) *height = r.height();
    });
  }

  void GetButtonSpacingInfo(SZvCtlData*, SZvCtlElem* first, SZvCtlButtonSpacing* s) override {
    Guard([&] {
      bool compact = first && (first->flags & zvCtlFlag_Compact);
      *s = SZvCtlButtonSpacing{68, compact ? 12 : 24, compact ? 3 : 12, compact ? 3 : 14, 0, 0};
    });
  }

  void GetMaxDialogSize(int* width, int* height) override {
    Guard([&] {
      QScreen* screen = QGuiApplication::primaryScreen();
      QRect r = screen ? screen->availableGeometry() : QRect();
      *width = r.width();
      *height = r.height();
    });
  }

  void ShuffleButtonArray(SZvCtlData*, SZvCtlElem** buttons, int count) override {
    Guard([&] {
      // One order in every row: the others as described, then Back, then Cancel, then the default
      // button at the right. The default is the button that verifies, stores and closes, else the one
      // numbered 1; Cancel the one that closes with its id, else the one numbered 2; Back goes by its
      // title. Dialogs that end their runs by actions rather than by these flags keep the same order.
      const auto toEnd = [&](int at, int limit) {
        if (at >= 0) std::rotate(buttons + at, buttons + at + 1, buttons + limit);
        return at >= 0 ? limit - 1 : limit;
      };
      int limit = toEnd(ZvCtlButtonWithRole(buttons, count, EZvCtlButtonRole::Default), count);
      limit = toEnd(ZvCtlButtonWithRole(buttons, limit, EZvCtlButtonRole::Cancel), limit);
      const std::string back = GetSystemMessage("common.button.back");
      for (int i = 0; i < limit; ++i) {
        if (buttons[i]->text && back == buttons[i]->text) {
          toEnd(i, limit);
          break;
        }
      }
    });
  }

  int ExtraWidth(SZvCtlData* data) override {
    return Guard([&] { return Scrollable(data) ? ScrollerWidth() : 0; });
  }

  void ElemTerm(SZvCtlData* data, SZvCtlElemInfo* info) override {
    Guard([&] { ReleaseZvCtlCocoaControlNSControl(info, data); });
  }

  void CreateWindowAndElements(SZvCtlData* data, bool modal) override {
    Guard([&] {
      SZvCtlDialog* dialog = data->dialog;
      Qt::WindowFlags flags = Qt::Dialog | Qt::WindowCloseButtonHint;
      // A box that asks nothing never takes the keys, even where the window
      // manager gives every new window the focus: they stay with the window
      // the user works in (Escape, which cancels the work the box shows,
      // is heard from any window).
      if (Frameless(dialog)) flags |= Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus;
      else flags |= Qt::WindowTitleHint;
      if (dialog->flags & zvCtlDialogFlag_Minimisable) flags |= Qt::WindowMinimizeButtonHint;
      const bool palette = !modal && !(dialog->flags & zvCtlDialogFlag_StaysVisible) && HasStackingOrder();
      if (palette) flags |= Qt::Tool;
      // A window handed on (a tabbed window's page switch) shows this dialog
      // when it can: a modeless one of the same kind.
      ZvCtlCocoaWindow* w = nullptr;
      // (Qt adds hints of its own to a window shown, such as its system menu:
      // the kind of window, its frame and its buttons must match.)
      constexpr Qt::WindowFlags kSameKind =
          Qt::WindowType_Mask | Qt::FramelessWindowHint | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint;
      if (!modal && !Frameless(dialog) && handedOn_ && handedOn_->isVisible() && !handedOn_->destroying &&
          (handedOn_->windowFlags() & kSameKind) == (flags & kSameKind)) {
        w = handedOn_;
        handedOn_ = nullptr;
        w->TakeFor(data);
      } else {
        w = new ZvCtlCocoaWindow(data);
      }
      const bool reused = w->takenOver;
      data->platformWindow = w;
      // A failure half-way leaves no window and no element control behind.
      const auto undo = OnFailure([data, w] {
        for (SZvCtlElemInfo* info = data->elemInfos; info; info = info->next)
          ReleaseZvCtlCocoaControlNSControl(info, data);
        data->platformWindow = nullptr;
        w->Detach();
        if (w->isVisible()) {
          w->destroying = true;
          w->hide();
          w->deleteLater();
        } else {
          delete w;
        }
      });
      data->windowClosed = 0;
      QWidget* owner = reused ? nullptr : OwnerOfNewWindow(w);
      if (!reused) {
        // A palette belongs to the host's main window as a Qt tool window
        // too: the main window's menus and their keys then work while the
        // palette has the focus (ZvCtlCocoaFocus.h).
        QWidget* main = palette ? HostMainWindow() : nullptr;
        if (main != nullptr) w->setParent(main, flags);
        else w->setWindowFlags(flags);
        if (modal) w->setWindowModality(Qt::ApplicationModal);
        // Tooltips, such as why a button is disabled, show while the window is inactive too.
        w->setAttribute(Qt::WA_AlwaysShowToolTips);
        // A box that asks nothing of its user (no title bar, no button) and a
        // window that opens by itself leave the focus where it is; every
        // other window takes it as it shows.
        if (Frameless(dialog) || (dialog->flags & zvCtlDialogFlag_OpensByItself))
          w->setAttribute(Qt::WA_ShowWithoutActivating);
        ZvCtlCocoaSetOwner(w, owner);
        OwnedWindowsAbove::Install();
      }
      // Scripts name a single-instance modeless dialog by its class name too.
      if (!modal && dialog->modelessClassName)
        w->setProperty("zvModelessClass", QString::fromUtf8(dialog->modelessClassName));
      if (dialog->title) {
        const char* title = dialog->title;
        ZvCtlParseEscapeString(dialog->title, nullptr, nullptr, nullptr, nullptr, &title);
        w->setWindowTitle(NSStringFromUTF8StringChecked(title));
      }
      bool scroll = Scrollable(data);
      int width = data->windowWidth + ((dialog->flags & zvCtlDialogFlag_Scrollable) ? ScrollerWidth() : 0);
      w->applyingSize = true;
      if (dialog->flags & zvCtlDialogFlag_Resizable) {
        w->setMinimumSize(100, 60);
        w->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        w->resize(width, data->windowHeight);
      } else {
        w->setFixedSize(width, data->windowHeight);
      }
      w->applyingSize = false;
      if (scroll)
        w->SetScrollable(data->windowWidth - ScrollerWidth() > 0 ? data->contentWidth + 20 : width,
                         data->fullHeight + 20);
      else w->ElementContainer()->setGeometry(0, 0, width, data->windowHeight);
      if (dialog->flags & zvCtlDialogFlag_AcceptsDrop) {
        w->setAcceptDrops(true);
        std::fprintf(stderr, "NSWindow Registered for drag\n");
      }
      CreateUIElements(data, dialog->firstElem, w->ElementContainer());
      if (scroll) w->SetScrollable(w->ElementContainer()->width(), data->fullHeight + 20);
      // A window shown again for another dialog stays where it is.
      if (!reused) PlaceNewWindow(w, owner, modal);
    });
  }

  void ShowWindow(SMacDialogInfo* window) override {
    Guard([&] {
      SZvCtlData* data = ZvCtlDataForDialog(window);
      ZvCtlCocoaWindow* w = ZvCtlCocoaWindowOf(data);
      if (!w) return;
      // Controls are numbered at open: the names scripts use exist from now on.
      for (SZvCtlElemInfo* info = data->elemInfos; info; info = info->next)
        if (ZvCtlCocoaControlBase* c = WrapperOf(info)) c->ApplyObjectNames();
      // The default button is drawn as such, whichever way the rule found it
      // (a look only: without the memory to find it, it is drawn plain).
      try {
        if (auto* b = qobject_cast<QPushButton*>(ZvCtlCocoaButtonWithRole(data, w, EZvCtlButtonRole::Default)))
          b->setDefault(true);
      } catch (const std::bad_alloc&) {
      }
      const bool shownBefore = w->takenOver;
      w->takenOver = false;
      if (shownBefore) {
        // Views put into a window that shows already are shown one by one
        // (Qt shows a child with its window only at the window's show):
        // those the dialog has not hidden.
        for (SZvCtlElemInfo* info = data->elemInfos; info; info = info->next) {
          if (info->hiddenDirectly || info->hiddenThroughParent) continue;
          if (ZvCtlCocoaControlBase* c = WrapperOf(info))
            if (QWidget* v = c->PlacedView()) v->show();
        }
      }
      // The element the dialog asked to have the focus has it when the window
      // takes the focus. A window shown again for another dialog (a tabbed
      // window's other page) gives it to the new page's tab row otherwise,
      // so that the keys that switched the page switch it again, else to its
      // first element that takes the focus.
      // (A look only: without the memory to find it, the focus is left as it is.)
      QWidget* first = nullptr;
      try {
        first = FirstFocus(window, data, w, shownBefore);
      } catch (const std::bad_alloc&) {
      }
      // (The order of Tab through button rows is a look as well: without the
      // memory for it, the rows keep the order they were described in.)
      try {
        TabThroughButtonRowsAsShown(w);
      } catch (const std::bad_alloc&) {
      }
      if (first != nullptr) first->setFocus(Qt::TabFocusReason);
      if (shownBefore) return;  // shown already, with the focus it had
      w->show();
      BringToFront(w, false);
    });
  }

  // The element that takes the focus as the window shows: the one the dialog
  // asked for, else (a window shown again for another dialog) the tab row or
  // the first element that takes the focus; null to leave it to Qt.
  static QWidget* FirstFocus(SMacDialogInfo* window, SZvCtlData* data, ZvCtlCocoaWindow* w, bool shownBefore) {
    QWidget* first = nullptr;
    if (const SDialogTrace* trace = FindDialogTrace(window); trace && trace->initialFocus > 0) {
      SZvCtlElem* e = ZvCtlPlatformGetElemFromControlId(data, trace->initialFocus);
      if (ZvCtlCocoaControlBase* c = e ? WrapperOf(ZvCtlElemFindInfo(data, e)) : nullptr) first = c->GetNSView();
    }
    if (first == nullptr && shownBefore) {
      for (QTabBar* bar : w->findChildren<QTabBar*>())
        if (bar->isVisibleTo(w) && bar->isEnabled()) {
          first = bar;
          break;
        }
      for (QWidget* n = w->nextInFocusChain(); first == nullptr && n != nullptr && n != w; n = n->nextInFocusChain())
        if (n->isVisibleTo(w) && n->isEnabled() && (n->focusPolicy() & Qt::TabFocus)) first = n;
    }
    return first;
  }

  void RunModalLoop(SMacDialogInfo* window) override {
    Guard([&] {
      ZvCtlCocoaWindow* w = ZvCtlCocoaWindowOf(ZvCtlDataForDialog(window));
      if (!w) return;
      QEventLoop loop;
      QPointer<ZvCtlCocoaWindow> guard = w;
      w->modalLoop = &loop;
      const auto clear = ScopeGuard([&] {
        if (guard) guard->modalLoop = nullptr;
      });
      ZvCtlCocoaRunModalEventLoop(loop);
    });
  }

  void StopModalLoop(SMacDialogInfo* window, int code) override {
    Guard([&] {
      SZvCtlData* data = window ? window->runData : nullptr;
      ZvCtlCocoaWindow* w = ZvCtlCocoaWindowOf(data);
      if (w) w->EndModalLoop(code);
    });
  }

  void DestroyWindow(SMacDialogInfo*, SZvCtlData* data) override {
    Guard([&] {
      ZvCtlCocoaWindow* w = ZvCtlCocoaWindowOf(data);
      if (!w) return;
      // A modal loop still running on this window ends with it.
      if (w->modalLoop) w->modalLoop->exit(2);
      w->destroying = true;
      // Windows opened from this one stay above the host's main window from now on.
      if (QWindow* handle = w->windowHandle()) {
        QWidget* main = HostMainWindow();
        for (const QPointer<ZvCtlCocoaWindow>& other : WindowList())
          if (other && other != w && other->windowHandle() && other->windowHandle()->transientParent() == handle)
            ZvCtlCocoaSetOwner(other, main);
      }
      for (SZvCtlElemInfo* info = data->elemInfos; info; info = info->next)
        ReleaseZvCtlCocoaControlNSControl(info, data);
      w->Detach();
      data->platformWindow = nullptr;
      // A window handed on to the next dialog stays on screen, empty, until
      // that dialog takes it (or the offer ends).
      if (w == handedOn_ && !w->modalLoop && w->isVisible()) {
        w->destroying = false;
        return;
      }
      w->KeepFrameAndHide();
      // Deleted later: the close may come from inside one of its widgets' signals.
      w->deleteLater();
    });
  }

  void HandWindowToNext(SMacDialogInfo* window) override {
    Guard([&] {
      QPointer<ZvCtlCocoaWindow> offered = handedOn_;
      handedOn_ = nullptr;
      // An offer that ends untaken: a window whose dialog closed meanwhile
      // closes now.
      if (offered && offered->Data() == nullptr && !offered->destroying) {
        offered->destroying = true;
        offered->hide();
        offered->deleteLater();
      }
      ZvCtlCocoaWindow* w = window ? ZvCtlCocoaWindowOf(ZvCtlDataForDialog(window)) : nullptr;
      if (w && !w->isModal() && w->isVisible() && !w->destroying) handedOn_ = w;
    });
  }

  // Brought to the front while a modal dialog runs, a window belongs to that
  // dialog from then on: it stays above it and takes input while it runs
  // (the page-size monitor over Fix page sizes).
  void WindowToFront(SMacDialogInfo* window) override {
    Guard([&] {
      ZvCtlCocoaWindow* w = ZvCtlCocoaWindowOf(ZvCtlDataForDialog(window));
      if (!w) return;
      QWidget* modal = QApplication::activeModalWidget();
      if (!w->isModal() && modal && modal != w && modal->isVisible() && !ZvCtlCocoaIsOwnedBy(w, modal))
        ZvCtlCocoaSetOwner(w, modal);
      BringToFront(w);
    });
  }

  void KeepAbove(SMacDialogInfo* window, SMacDialogInfo* owner) override {
    Guard([&] {
      ZvCtlCocoaWindow* w = ZvCtlCocoaWindowOf(ZvCtlDataForDialog(window));
      ZvCtlCocoaWindow* o = ZvCtlCocoaWindowOf(ZvCtlDataForDialog(owner));
      if (!w || !o || w == o || w->isModal() || ZvCtlCocoaIsOwnedBy(w, o)) return;
      // A dialog opened from the window it keeps above itself belongs to the
      // main window instead.
      if (ZvCtlCocoaIsOwnedBy(o, w)) ZvCtlCocoaSetOwner(o, HostMainWindow());
      ZvCtlCocoaSetOwner(w, o);
    });
  }

  void SetWindowTitle(SMacDialogInfo* window, const char* title) override {
    Guard([&] {
      if (ZvCtlCocoaWindow* w = ZvCtlCocoaWindowOf(ZvCtlDataForDialog(window)))
        w->setWindowTitle(NSStringFromUTF8StringChecked(title ? title : ""));
    });
  }

  int TitleBarWidth(const char* title) override {
    return Guard([&] {
      if (title == nullptr || *title == '\0') return 0;
      // Window managers draw titles in a bold face of about the application's
      // size, between the window's icon and its buttons.
      QFont font = QApplication::font();
      font.setBold(true);
      constexpr int kIconAndButtons = 120;
      return QFontMetrics(font).horizontalAdvance(NSStringFromUTF8StringChecked(title)) + kIconAndButtons;
    });
  }

  bool GetDialogPos(SMacDialogInfo* window, int* x, int* y) override {
    return Guard([&] {
      ZvCtlCocoaWindow* w = ZvCtlCocoaWindowOf(ZvCtlDataForDialog(window));
      if (!w) return false;
      const QPoint at = w->FramePosition();
      *x = at.x();
      *y = at.y();
      return true;
    });
  }

  void SetDialogPos(SMacDialogInfo* window, int x, int y) override {
    Guard([&] {
      ZvCtlCocoaWindow* w = ZvCtlCocoaWindowOf(ZvCtlDataForDialog(window));
      if (!w) return;
      // A remembered place on a screen no longer there comes back on the owner's screen.
      QScreen* screen = QGuiApplication::screenAt(QPoint(x, y));
      if (!screen) screen = OwnerScreen(HostMainWindow());
      // The place the user left it at stays, also over the main window's menus.
      w->PlaceFrameAt(PlaceOnScreen(screen, QRect(QPoint(x, y), w->frameGeometry().size()), false).topLeft());
    });
  }

  bool GetDialogInteriorSize(SMacDialogInfo* window, int* width, int* height) override {
    return Guard([&] {
      ZvCtlCocoaWindow* w = ZvCtlCocoaWindowOf(ZvCtlDataForDialog(window));
      if (!w) return false;
      // The interior as the size setter takes it: a dialog made scrollable by its flag is one scroller
      // wider than its interior; a window that scrolls because its content outgrew the screen is not,
      // and the layout takes the scroller's room off that interior itself.
      SZvCtlData* data = ZvCtlDataForDialog(window);
      *width = w->width() - ((data->dialog->flags & zvCtlDialogFlag_Scrollable) ? ScrollerWidth() : 0);
      *height = w->height();
      return true;
    });
  }

  void SetDialogInteriorSize(SMacDialogInfo* window, int width, int height) override {
    Guard([&] {
      SZvCtlData* data = ZvCtlDataForDialog(window);
      ZvCtlCocoaWindow* w = ZvCtlCocoaWindowOf(data);
      if (!w) return;
      int extra = (data->dialog->flags & zvCtlDialogFlag_Scrollable) ? ScrollerWidth() : 0;
      QSize size(width + extra, height);
      w->applyingSize = true;
      if (w->minimumSize() == w->maximumSize()) w->setFixedSize(size);
      else w->resize(size);
      w->applyingSize = false;
      // A window whose content grew taller than the screen (a modeless window
      // opening its groups) scrolls from then on, and stops when it fits again;
      // otherwise its lower elements would lie outside it, out of reach.
      if (Scrollable(data)) w->SetScrollable(data->contentWidth + 20, data->fullHeight + 20);
      else w->ClearScrollable();
    });
  }

  // (A palette or panel without a remembered place goes beside the page, as
  // a new one does.)
  void CentreOnScreen(SMacDialogInfo* window) override {
    Guard([&] {
      ZvCtlCocoaWindow* w = ZvCtlCocoaWindowOf(ZvCtlDataForDialog(window));
      if (!w) return;
      QWidget* main = HostMainWindow();
      if (!w->isModal() && ZvCtlCocoaIsOwnedBy(w, main) && PlaceBesideDocument(w, main, false)) return;
      QScreen* screen = OwnerScreen(main);
      QRect r(QPoint(0, 0), w->frameGeometry().size());
      if (screen) r.moveCenter(screen->availableGeometry().center());
      w->PlaceFrameAt(PlaceOnScreen(screen, r).topLeft());
    });
  }

  void CentreOver(SMacDialogInfo* window, SMacDialogInfo* other) override {
    Guard([&] {
      ZvCtlCocoaWindow* w = ZvCtlCocoaWindowOf(ZvCtlDataForDialog(window));
      ZvCtlCocoaWindow* o = ZvCtlCocoaWindowOf(ZvCtlDataForDialog(other));
      if (!w || !o) return;
      CentreOverOwner(w, o);
    });
  }

  void TooltipStatusChanged(bool enabled) override {
    Guard([&] {
      if (!enabled) WarnMessageUTF8(GetSystemMessage("prefs.note.tooltips"));
    });
  }

  // ---- One element ----
  static ZvCtlCocoaControlBase* C(SZvCtlElemInfo* info) { return WrapperOf(info); }
  void CheckOrUncheck(SMacDialogInfo*, SZvCtlElemInfo* info, bool on) override {
    Guard([&] { C(info)->CheckOrUncheck(on); });
  }
  bool IsChecked(SMacDialogInfo*, SZvCtlElemInfo* info) override {
    return Guard([&] { return C(info)->IsChecked(); });
  }
  void SetHighlight(SMacDialogInfo*, SZvCtlElemInfo* info, bool on) override {
    Guard([&] { C(info)->SetHighlight(on); });
  }
  void ShowOrHide(SMacDialogInfo*, SZvCtlElemInfo* info, bool show) override {
    Guard([&] { C(info)->ShowOrHide(show); });
  }
  void EnableOrDisable(SMacDialogInfo*, SZvCtlElemInfo* info, bool enable) override {
    Guard([&] { C(info)->EnableOrDisable(enable); });
  }
  bool IsVisible(SMacDialogInfo*, SZvCtlElemInfo* info) override {
    return Guard([&] { return C(info)->IsVisible(); });
  }
  std::string GetText(SMacDialogInfo*, SZvCtlElemInfo* info) override {
    return Guard([&] { return C(info)->GetTextUTF8(); });
  }
  void SetText(SMacDialogInfo*, SZvCtlElemInfo* info, const char* text) override {
    Guard([&] { C(info)->SetTextUTF8(text); });
  }
  // Focus with selection: the whole text of the field is selected, so what the
  // user types next replaces it (a field focused by its radio or refused).
  void SelectEdit(SMacDialogInfo*, SZvCtlElemInfo* info) override {
    Guard([&] {
      C(info)->SetAsFocus();
      QWidget* view = C(info)->GetNSView();
      if (auto* line = qobject_cast<QLineEdit*>(view)) line->selectAll();
      else if (auto* text = qobject_cast<QPlainTextEdit*>(view)) text->selectAll();
    });
  }
  void SendTextToEdit(SMacDialogInfo*, SZvCtlElemInfo* info, const char* text) override {
    Guard([&] {
      ZvCtlCocoaControlBase* control = C(info);
      if (control->HasFocus()) {
        control->SendTextToEditUTF8(text, false);
      } else {
        control->SetAsFocus();
        control->SendTextToEditUTF8(text, true);
      }
    });
  }
  int CountItems(SMacDialogInfo*, SZvCtlElemInfo* info) override {
    return Guard([&] { return C(info)->CurrentItemCount(); });
  }
  int GetCurSel(SMacDialogInfo*, SZvCtlElemInfo* info) override {
    return Guard([&] { return C(info)->CurrentSelectedItem(); });
  }
  void SetCurSel(SMacDialogInfo*, SZvCtlElemInfo* info, int index) override {
    Guard([&] { C(info)->SetSelectedItem(index); });
  }
  void ClearItems(SMacDialogInfo*, SZvCtlElemInfo* info) override {
    Guard([&] {
      C(info)->ClearItems();
      if (QWidget* v = C(info)->GetNSView()) v->setProperty("zvItemValues", QVariant());
    });
  }
  int AddItem(SMacDialogInfo*, SZvCtlElemInfo* info, const char* text, int level) override {
    return Guard([&] { return C(info)->AddItemUtf8WithLevel(text, level); });
  }
  void MultiInit(SMacDialogInfo*, SZvCtlElemInfo* info, bool notATree) override {
    Guard([&] { C(info)->MultiInitWithNotATree(notATree); });
  }
  int MultiGetSelCount(SMacDialogInfo*, SZvCtlElemInfo* info, bool includingHidden) override {
    return Guard(
        [&] { return includingHidden ? C(info)->MultiGetSelCountIncludingHidden() : C(info)->MultiGetSelCount(); });
  }
  int MultiGetSelectedIndexList(SMacDialogInfo*, SZvCtlElemInfo* info, int* list, int max,
                                bool includingHidden) override {
    return Guard([&] {
      return includingHidden ? C(info)->MultiGetSelectedIndexListIncludingHidden(list, max)
                             : C(info)->MultiGetSelectedIndexList(list, max);
    });
  }
  void StartUpdateItems(SMacDialogInfo*, SZvCtlElemInfo* info) override {
    Guard([&] { C(info)->StartUpdateItems(); });
  }
  void EndUpdateItems(SMacDialogInfo*, SZvCtlElemInfo* info) override {
    Guard([&] { C(info)->EndUpdateItems(); });
  }
  void SetFrame(SMacDialogInfo*, SZvCtlElemInfo* info, int x, int y, int width, int height) override {
    Guard([&] { C(info)->SetFrame(QRect(x, y, width, height)); });
  }
  bool GetFrame(SMacDialogInfo*, SZvCtlElemInfo* info, int* x, int* y, int* width, int* height) override {
    return Guard([&] {
      QRect r = C(info)->CurrentFrame();
      // A control made while its group was hidden has an empty frame; it still
      // differs from the frame the layout gives it once the group shows.
      if (r.width() <= 0 && info->width <= 0) return false;
      *x = r.x();
      *y = r.y();
      *width = r.width();
      *height = r.height();
      return true;
    });
  }
  void SetTooltip(SMacDialogInfo*, SZvCtlElemInfo* info, const char* text, bool) override {
    Guard([&] { C(info)->SetTooltipUTF8(text); });
  }
  // The refusal goes on the window as properties, where pdfhost's script
  // steps read it after pressing a button: the element's name (its export key
  // or control number), the label of its row, the text it held and the reason.
  void ElemRefused(SMacDialogInfo*, SZvCtlElemInfo* info, const char* reason) override {
    Guard([&] {
      QWidget* v = C(info)->GetNSView();
      if (!v) return;
      QWidget* w = v->window();
      w->setProperty("zvRefusedElement", v->objectName());
      w->setProperty("zvRefusedLabel", v->property("zvLabel").toString());
      w->setProperty("zvRefusedText", QString::fromStdString(C(info)->GetTextUTF8()));
      // An edit text shows its tooltip as its placeholder.
      const auto* edit = qobject_cast<QLineEdit*>(v);
      const QString tip = edit && v->toolTip().isEmpty() ? edit->placeholderText() : v->toolTip();
      const QString why = reason ? QString::fromUtf8(reason) : tip;
      w->setProperty("zvRefusedReason", why);
      // The user is told too, beside the field that took the focus (to its
      // right, where it covers neither the field nor the buttons below it):
      // a refusal that only beeps leaves the user guessing what the field takes.
      if (!why.isEmpty()) QToolTip::showText(v->mapToGlobal(QPoint(v->width() + 4, 0)), why, v);
    });
  }
  // Item values are kept in the order of the items (property "zvItemValues"),
  // for scripts that choose an item by the value it exports.
  void SetItemValue(SMacDialogInfo*, SZvCtlElemInfo* info, int index, const char* value) override {
    Guard([&] {
      QWidget* v = C(info)->GetNSView();
      if (!v || index < 0 || !value) return;
      QStringList values = v->property("zvItemValues").toStringList();
      while (values.size() <= index) values.append(QString());
      values[index] = QString::fromUtf8(value);
      v->setProperty("zvItemValues", values);
    });
  }
  bool GetDragPosition(SMacDialogInfo* window, int* x, int* y) override {
    return Guard([&] {
      ZvCtlCocoaWindow* w = ZvCtlCocoaWindowOf(ZvCtlDataForDialog(window));
      if (!ZvCtlCocoaIsDragActive() || !w) return false;
      QPoint p = w->ElementContainer()->mapFromGlobal(QCursor::pos());
      *x = p.x();
      *y = p.y();
      return true;
    });
  }

  bool PickColour(SMacDialogInfo* window, const std::uint16_t in[3], std::uint16_t out[3]) override {
    return Guard([&] { return ZvCtlCocoaPickColour(ZvCtlCocoaWindowOf(ZvCtlDataForDialog(window)), in, out); });
  }
};

QtDialogPlatform* gPlatform = nullptr;
ZvCtlPlatform* gPrevious = nullptr;

}  // namespace

ZvCtlPlatform* ZvCtlCocoaInstall() {
  if (!gPlatform) gPlatform = new QtDialogPlatform;
  ZvCtlPlatform* previous = ZvCtlSetPlatform(gPlatform);
  if (previous != gPlatform) gPrevious = previous;
  ZvCtlCocoaInstallDesktopHooks();
  ZvCtlCocoaInstallFocusRule();
  return gPlatform;
}

void ZvCtlCocoaUninstall() {
  ZvCtlCloseAllCocoaWindows();
  if (&ZvCtlGetPlatform() == gPlatform) ZvCtlSetPlatform(gPrevious);
  ZvCtlCocoaRemoveDesktopHooks();
  ZvCtlCocoaRemoveFocusRule();
}
