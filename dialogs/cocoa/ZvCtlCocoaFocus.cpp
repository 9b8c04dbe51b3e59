// The focus rule of every window: see ZvCtlCocoaFocus.h.
#include "dialogs/cocoa/ZvCtlCocoaFocus.h"

#include "dialogs/cocoa/ZvCtlCocoaWindow.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <vector>

namespace {

// The windows a user works in: the application's own top-level windows,
// not its popups, tooltips or splash screens.
bool IsUserWindow(const QWidget* w) {
  if (w == nullptr || !w->isWindow()) return false;
  switch (w->windowType()) {
    case Qt::Window:
    case Qt::Dialog:
    case Qt::Sheet:
    case Qt::Tool: return true;
    default: return false;
  }
}

bool TakesFocus(const QWidget* w) {
  return IsUserWindow(w) && !w->testAttribute(Qt::WA_ShowWithoutActivating) &&
         !(w->windowFlags() & Qt::WindowDoesNotAcceptFocus);
}

// A palette: a tool window that belongs to another window (the host's main
// window), whose menus it leaves working.
bool IsPalette(const QWidget* top) {
  return top != nullptr && top->windowType() == Qt::Tool && top->parentWidget() != nullptr;
}

// A key the palette's own elements take: one without Ctrl, Alt or Meta and
// not a function key (F10 opens the host's menus).
bool IsPlainKey(const QKeyEvent* key) {
  if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
  return !(key->key() >= Qt::Key_F1 && key->key() <= Qt::Key_F35);
}

// A window shown again only because its owner changed (ZvCtlCocoaSetOwner):
// neither opened nor closed.
bool ShownAgain(const QWidget* w) { return w->property(kZvCtlCocoaShownAgain).toBool(); }

// The innermost served scope (ZvCtlCocoaServing).
ZvCtlCocoaServing* gServing = nullptr;

class FocusRule : public QObject {
 protected:
  // No error crosses Qt: without the memory to keep a window's record, the
  // focus is left to the window system for that window.
  bool eventFilter(QObject* watched, QEvent* event) override {
    try {
      return Filter(watched, event);
    } catch (...) {
      return false;
    }
  }

 private:
  bool Filter(QObject* watched, QEvent* event) {
    if (!watched->isWidgetType()) return false;
    auto* widget = static_cast<QWidget*>(watched);
    switch (event->type()) {
      case QEvent::Show:
        if (!event->spontaneous()) Shown(widget);
        break;
      case QEvent::Hide:
        if (!event->spontaneous()) Hidden(widget);
        break;
      case QEvent::WindowActivate:
        // A box that asks nothing (the status box) may be given the focus by
        // the window manager; it never counts as a window's opener, but it
        // gives the focus back as it closes.
        if (IsUserWindow(widget)) lastActivated_ = widget;
        if (TakesFocus(widget)) {
          lastActive_ = widget;
          asked_ = nullptr;
          if (returning_ == widget) returning_ = nullptr;
          else if (returning_ && returnAsked_ && !userActed_ && reasserts_ < 2 && returning_->isVisible()) {
            // The window manager gave the focus elsewhere after it took the
            // request (it falls back to the main window when a window over
            // a palette closes): asked again, unless the user did something.
            ++reasserts_;
            returning_->activateWindow();
          }
        }
        break;
      case QEvent::MouseButtonPress:
      case QEvent::KeyPress:
        if (event->spontaneous()) userActed_ = true;
        break;
      case QEvent::ShortcutOverride:
        // A plain key in a palette goes to its element with the focus, not
        // to a shortcut of the main window's menus (Home or Page Down of the
        // page view, say): the element takes it as a key.
        if (IsPalette(widget->window()) && IsPlainKey(static_cast<QKeyEvent*>(event))) {
          event->accept();
          return true;
        }
        break;
      default: break;
    }
    return false;
  }

  struct SOpened {
    QPointer<QWidget> window;
    QPointer<QWidget> opener;
    unsigned shown = 0;  // when it showed last (the count of shows then)
    bool quiet = false;  // a box that asks nothing
  };

  // Whether a window that showed after this one still shows: it took the
  // focus (the window system may not have said so yet).
  bool NewerShows(const SOpened& own) const {
    for (const SOpened& o : opened_)
      if (o.window && !o.quiet && o.window != own.window && o.shown > own.shown && o.window->isVisible()) return true;
    return false;
  }

  SOpened* RecordOf(const QWidget* w) {
    for (SOpened& o : opened_)
      if (o.window == w) return &o;
    return nullptr;
  }

  // The window itself when it shows, else the nearest of its openers that
  // still shows (a window opened from a wizard page that has gone belongs to
  // the window that opened the wizard).
  QWidget* Showing(QWidget* w) {
    for (int hops = 0; w != nullptr && hops < 64; ++hops) {
      if (w->isVisible()) return w;
      const SOpened* o = RecordOf(w);
      w = o != nullptr ? o->opener.data() : nullptr;
    }
    return nullptr;
  }

  // The window a window that shows now was opened from: the window whose
  // event opened it (whether or not the window system had given that one
  // the focus yet), else the one with the focus, or the one the focus is on
  // its way back to from a window that just closed (the window manager may
  // have given it to the main window meanwhile): the next page of a wizard
  // belongs to the window the wizard was opened from.
  QWidget* OpenerOf(const QWidget* w) const {
    if (QWidget* served = ZvCtlCocoaServedWindow(); served != w && TakesFocus(served)) return served;
    QWidget* active = QApplication::activeWindow();
    if (!TakesFocus(active) || active == w) active = lastActive_;
    if (returning_ && returning_ != w && returning_->isVisible()) active = returning_;
    return active;
  }

  void Shown(QWidget* w) {
    if (!IsUserWindow(w) || ShownAgain(w)) return;
    opened_.erase(std::remove_if(opened_.begin(), opened_.end(), [](const SOpened& o) { return o.window.isNull(); }),
                  opened_.end());
    QWidget* active = OpenerOf(w);
    const bool quiet = !TakesFocus(w);
    if (!quiet) {
      returning_ = nullptr;
      ++shows_;
    }
    SOpened* own = RecordOf(w);
    if (own == nullptr) own = &opened_.emplace_back(SOpened{w, nullptr});
    // A window shown again while it still counts as active keeps its opener.
    if (active != w) own->opener = Showing(active);
    own->shown = shows_;
    own->quiet = quiet;
    // A box that asks nothing leaves the focus where it is.
    if (quiet) return;
    // A modal window (an alert, a file panel, a sub-dialog) belongs to the
    // window it was opened from, so that the window manager, too, gives that
    // window the focus back when it closes.
    if (w->isModal() && own->opener) ZvCtlCocoaSetOwner(w, own->opener);
    // The window system activates it once it is on screen.
    asked_ = w;
    w->activateWindow();
  }

  void Hidden(QWidget* w) {
    // A window shown again only to change its owner keeps its record.
    if (!IsUserWindow(w) || ShownAgain(w)) return;
    SOpened* own = RecordOf(w);
    if (own == nullptr) return;
    QPointer<QWidget> opener = own->opener;
    // The windows it opened belong to its opener from now on.
    for (SOpened& o : opened_)
      if (o.opener == w) o.opener = opener;
    // A window that closes before the window system gave it the focus asked
    // for (a file panel a script answers at once) counts as having it: the
    // window manager would give it to the window's owner. So does a box
    // that asks nothing which the window system focused all the same, even
    // when it took the focus away just before the close (the window manager
    // would give it to the main window, not to the palette it came from).
    QWidget* active = QApplication::activeWindow();
    const bool hadFocus =
        active == w || asked_ == w || (active == nullptr && lastActive_ == w) || (own->quiet && lastActivated_ == w);
    QWidget* back = Showing(opener);
    // A window that showed after this one took the focus from it: it keeps it.
    if (!hadFocus || back == nullptr || back == w || NewerShows(*own)) return;
    // Once the hide is done: a window that showed meanwhile (the next page
    // of a wizard) keeps the focus it took, and a window that a modal dialog
    // other than its own blocks is left alone.
    const unsigned shows = shows_;
    returning_ = back;
    returnAsked_ = false;
    userActed_ = false;
    reasserts_ = 0;
    QObject::disconnect(focusLeft_);
    QPointer<FocusRule> self(this);
    QPointer<QWidget> target(back);
    QTimer::singleShot(0, back, [self, target, shows] {
      if (self != nullptr) self->GiveBack(target, shows);
    });
  }

  // Gives the focus back to the target of a window that closed, unless a
  // window showed meanwhile (the count of shows is no longer the one at the
  // close) or a modal dialog other than the target's own blocks it; it
  // counts as on its way back until the target has it.
  void GiveBack(const QPointer<QWidget>& target, unsigned shows) {
    bool back = target != nullptr && target->isVisible() && shows_ == shows;
    if (QWidget* modal = QApplication::activeModalWidget();
        back && modal && modal != target && !ZvCtlCocoaIsOwnedBy(target, modal))
      back = false;
    if (!back) {
      if (returning_ == target) returning_ = nullptr;
      return;
    }
    // Under X, Qt asks the window manager for the focus only when the window
    // it counts as focused is not one of the target's own: for one of its
    // own (a sub-dialog it owns) it sets the focus itself, behind the window
    // manager. Until the window system says where the focus went after the
    // close, that window is still the one that closed, and the window
    // manager, which has not yet given the focus elsewhere as the closed
    // window left (to the main window), would do so after the focus was
    // set and keep it there. So the request waits until Qt's focus leaves
    // the closed window (to the window the manager chose, or to none), and
    // then reaches the window manager after its own choice, whatever order
    // the window system's events arrive in.
    const QWindow* focus = QGuiApplication::focusWindow();
    const QWindow* handle = target->windowHandle();
    if (focus != nullptr && !focus->isVisible() && handle != nullptr && handle->isAncestorOf(focus) &&
        QGuiApplication::platformName() == QLatin1String("xcb")) {
      QObject::disconnect(focusLeft_);
      focusLeft_ = connect(qApp, &QGuiApplication::focusWindowChanged, this, [this, target, shows] {
        QObject::disconnect(focusLeft_);
        GiveBack(target, shows);
      });
      return;
    }
    returnAsked_ = true;
    target->activateWindow();
  }

  std::vector<SOpened> opened_;
  QPointer<QWidget> lastActive_;
  // The last window activated, a box that asks nothing included.
  QPointer<QWidget> lastActivated_;
  // The window the rule asked the window system to activate, until a window
  // is activated.
  QPointer<QWidget> asked_;
  // The window the focus goes back to from a window that closed, until that
  // is done.
  QPointer<QWidget> returning_;
  bool returnAsked_ = false;  // the window system was asked for it
  bool userActed_ = false;    // a key or a click came since
  int reasserts_ = 0;         // times it was asked again
  // The wait of a focus that goes back for Qt's focus to leave the window
  // that closed (GiveBack).
  QMetaObject::Connection focusLeft_;
  unsigned shows_ = 0;
};

FocusRule* gRule = nullptr;

}  // namespace

const char* const kZvCtlCocoaShownAgain = "zvShownAgain";

ZvCtlCocoaServing::ZvCtlCocoaServing(const QObject* context) noexcept : outer_(gServing) {
  const auto* widget = qobject_cast<const QWidget*>(context);
  if (widget == nullptr && context != nullptr) widget = qobject_cast<const QWidget*>(context->parent());
  try {
    if (widget != nullptr) window_ = widget->window();
  } catch (...) {
    // Followed only with memory for it: the scope serves no window.
  }
  gServing = this;
}

ZvCtlCocoaServing::~ZvCtlCocoaServing() { gServing = outer_; }

QWidget* ZvCtlCocoaServedWindow() {
  for (const ZvCtlCocoaServing* s = gServing; s != nullptr; s = s->outer_)
    if (s->window_ && s->window_->isVisible()) return s->window_;
  return nullptr;
}

void ZvCtlCocoaInstallFocusRule() {
  if (gRule != nullptr || qApp == nullptr) return;
  gRule = new FocusRule;
  qApp->installEventFilter(gRule);
}

void ZvCtlCocoaRemoveFocusRule() {
  if (gRule == nullptr) return;
  if (qApp != nullptr) qApp->removeEventFilter(gRule);
  delete gRule;
  gRule = nullptr;
}
