// The Qt face of the host: main window, document tabs, menus, toolbars,
// alerts and file dialogs.
#include "QtHostUi.h"

#include <QApplication>
#include <QBuffer>
#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QProxyStyle>
#include <QShortcut>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QStatusBar>
#include <QStyle>
#include <QPointer>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <cctype>
#include <cstdio>
#include <functional>

#include "QtPageWidget.h"
#include "QtPdfRender.h"
#include "host/HostView.h"
#include "host/api/HostCalls.h"

namespace zvhost {

namespace {

QString Q(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// The main window: closing it quits, after each document window agreed.
// A close asked for while a command runs (from any source: a command's long
// work polls the keyboard for Escape and so lets the window system deliver a
// close meanwhile) waits until the command ends (HostWhenNoCommandRuns), then
// asks; carried out at once, it would close the document the command works
// on, and its question would stand inside the poll.
class MainWindow : public QMainWindow {
 protected:
  void closeEvent(QCloseEvent* event) override {
    if (HostCommandRunning()) {
      event->ignore();
      if (!closeWaits_) {
        closeWaits_ = true;
        QPointer<MainWindow> self(this);
        HostWhenNoCommandRuns([self] {
          if (self == nullptr) return;
          self->closeWaits_ = false;
          self->close();
        });
      }
      return;
    }
    while (AVDoc doc = AVAppGetActiveDoc()) {
      if (!AVDocClose(doc, false)) {
        event->ignore();
        return;
      }
    }
    event->accept();
    HostQuit();
  }

 private:
  bool closeWaits_ = false;
};

// The menu items' keys act on the items as they are now: the enable
// procedures run when a menu opens, and otherwise an item enabled by a
// document opened since (Go to Page, Ctrl+G) would keep the state it had
// when its menu was last filled. So before a key with Ctrl, Meta, or a
// function key reaches the shortcuts, the items' states are brought up to
// date (not during a command, whose long work polls the keyboard, nor while
// a menu is open).
class MenuStatesBeforeShortcuts : public QObject {
 public:
  MenuStatesBeforeShortcuts(std::function<void()> sync, QObject* parent) : QObject(parent), sync_(std::move(sync)) {}

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() != QEvent::ShortcutOverride) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    const bool command = key->modifiers() & (Qt::ControlModifier | Qt::MetaModifier);
    const bool function = key->key() >= Qt::Key_F1 && key->key() <= Qt::Key_F35;
    if (!command && !function) return false;
    if (HostCommandRunning() || QApplication::activePopupWidget() != nullptr) return false;
    // Once for the key, not for every widget it passes on its way up.
    if (key->timestamp() == lastStamp_ && key->key() == lastKey_) return false;
    lastStamp_ = key->timestamp();
    lastKey_ = key->key();
    sync_();
    return false;
  }

 private:
  std::function<void()> sync_;
  quint64 lastStamp_ = 0;
  int lastKey_ = 0;
};

// The application's style with one button order in every Qt dialog (alerts,
// file dialogs, Go to Page): Cancel, then the default button at the right, as
// in the plug-in's dialogs. Alt pressed and released alone moves the focus
// to the menu bar, whatever the desktop style says, so the menus are in reach
// of the keyboard; the arrows in a menu stop at disabled items too, so that
// the same count of presses reaches an item whatever is enabled now.
class ButtonOrderStyle : public QProxyStyle {
 public:
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* returnData) const override {
    if (hint == QStyle::SH_DialogButtonLayout) return QDialogButtonBox::MacLayout;
    if (hint == QStyle::SH_MenuBar_AltKeyNavigation) return 1;
    if (hint == QStyle::SH_Menu_AllowActiveAndDisabled) return 1;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
  }
};

QIcon IconOf(AVIcon icon) {
  const std::vector<unsigned char>& png = HostIconPng(icon);
  if (png.empty()) return {};
  QPixmap pixmap;
  pixmap.loadFromData(png.data(), static_cast<uint>(png.size()), "PNG");
  return QIcon(pixmap);
}

// A magnifying glass with a plus or a minus: the style has no zoom icons.
QIcon ZoomIcon(bool in) {
  QPixmap pixmap(32, 32);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor ink = QApplication::palette().color(QPalette::WindowText);
  p.setPen(QPen(ink, 3, Qt::SolidLine, Qt::RoundCap));
  p.drawEllipse(QRectF(3, 3, 19, 19));
  p.drawLine(QPointF(19.5, 19.5), QPointF(28, 28));
  p.setPen(QPen(ink, 2.5, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(8, 12.5), QPointF(17, 12.5));
  if (in) p.drawLine(QPointF(12.5, 8), QPointF(12.5, 17));
  return QIcon(pixmap);
}

QIcon StandardIcon(const std::string& name) {
  QStyle* style = QApplication::style();
  if (name == "Open") return style->standardIcon(QStyle::SP_DialogOpenButton);
  if (name == "Save") return style->standardIcon(QStyle::SP_DialogSaveButton);
  if (name == "PrevPage") return style->standardIcon(QStyle::SP_ArrowBack);
  if (name == "NextPage") return style->standardIcon(QStyle::SP_ArrowForward);
  if (name == "ZoomIn" || name == "ZoomOut") return ZoomIcon(name == "ZoomIn");
  return {};
}

}  // namespace

QtHostUi::QtHostUi(bool headless) : headless_(headless) {
  QApplication::setStyle(new ButtonOrderStyle);
  window_ = new MainWindow;
  window_->setWindowTitle("pdfhost");
  tabs_ = new QTabWidget(window_);
  tabs_->setDocumentMode(true);
  tabs_->setTabsClosable(true);
  window_->setCentralWidget(tabs_);
  window_->resize(1180, 820);  // room for the host's and a plug-in's toolbar in one row
  QObject::connect(tabs_, &QTabWidget::currentChanged, tabs_, [this](int index) {
    if (switchingTabs_ || index < 0) return;
    for (auto& [doc, page] : pages_) {
      if (tabs_->widget(index) == page->Area() && AVAppGetActiveDoc() != doc) AVDocBringToFront(doc);
    }
  });
  QObject::connect(tabs_, &QTabWidget::tabCloseRequested, tabs_, [this](int index) {
    for (auto& [doc, page] : pages_) {
      if (tabs_->widget(index) == page->Area()) {
        AVDoc target = doc;
        QTimer::singleShot(0, tabs_, [target] {
          HostWhenNoCommandRuns([target] {
            for (AVDoc d : HostDocs())
              if (d == target) {
                AVDocClose(d, false);
                return;
              }
          });
        });
        return;
      }
    }
  });
  // F10 opens the first menu, as Alt and the menus' own letters (Alt+F) do.
  auto* f10 = new QShortcut(QKeySequence(Qt::Key_F10), window_);
  QObject::connect(f10, &QShortcut::activated, window_, [this] { OpenFirstMenu(); });
  if (!headless_) qApp->installEventFilter(new MenuStatesBeforeShortcuts([this] { SyncMenuStates(); }, window_));
  HostSetViewUi(this);
  HostSetModifiersFromUi(!headless);
  QtRenderInit([this](PDDoc doc) { DocumentChanged(doc); });
  // Headless, the window is never shown: its menus, toolbars and their icons
  // (fonts, pictures, the renderer) wait until something asks for the window.
  windowStale_ = headless_;
  RebuildMenusAndToolBars();
  if (!headless_) {
    window_->show();
    // Toolbar buttons follow their enable and mark procedures.
    auto* timer = new QTimer(window_);
    // Neither they nor the idle procedures run inside a command (whose
    // keyboard poll lets the timers fire): they run plug-in code.
    QObject::connect(timer, &QTimer::timeout, window_, [this] {
      if (!HostCommandRunning()) RefreshToolButtons();
    });
    timer->start(500);
    // Idle procedures run on the real clock, in ticks of 1/60 second. (The
    // headless face runs them only in the script's idle steps.)
    auto* clock = new QElapsedTimer;
    clock->start();
    auto* idle = new QTimer(window_);
    const ASUns64 base = HostIdleNow();  // the clock goes on from where it stands
    QObject::connect(idle, &QTimer::timeout, window_, [clock, base] {
      if (!HostCommandRunning()) HostIdleRunAt(base + static_cast<ASUns64>(clock->elapsed()) * 60 / 1000);
    });
    QObject::connect(idle, &QObject::destroyed, [clock] { delete clock; });
    idle->start(1000 / 60);
  }
}

QtHostUi::~QtHostUi() {
  HostSetViewUi(nullptr);
  HostSetModifiersFromUi(false);
  QtRenderInit(nullptr);
  delete window_;
}

QMainWindow* QtHostUi::Window() {
  if (windowStale_) {
    windowStale_ = false;
    RebuildMenusAndToolBars();
  }
  return window_;
}

QtPageWidget* QtHostUi::PageWidget(AVDoc doc) const {
  auto it = pages_.find(doc);
  return it == pages_.end() ? nullptr : it->second;
}

// Documents ---------------------------------------------------------------------------

void QtHostUi::DocumentOpened(AVDoc doc) {
  QScrollArea* area = NewPageScrollArea();
  auto* page = new QtPageWidget(doc, area);
  pages_[doc] = page;
  switchingTabs_ = true;
  const int index = tabs_->addTab(area, Q(doc->window->title));
  tabs_->setCurrentIndex(index);
  switchingTabs_ = false;
  window_->setWindowTitle(Q(doc->window->title) + " - pdfhost");
  page->MarkStale(false);
  area->setFocus();
  UpdatePageBox();
}

void QtHostUi::DocumentClosing(AVDoc doc) {
  QtPageWidget* page = PageWidget(doc);
  if (page == nullptr) return;
  page->Detach();
  pages_.erase(doc);
  switchingTabs_ = true;
  tabs_->removeTab(tabs_->indexOf(page->Area()));
  switchingTabs_ = false;
  page->Area()->deleteLater();
  if (pages_.empty()) window_->setWindowTitle("pdfhost");
  UpdatePageBox(doc);
}

void QtHostUi::DocumentToFront(AVDoc doc) {
  if (QtPageWidget* page = PageWidget(doc)) {
    switchingTabs_ = true;
    tabs_->setCurrentWidget(page->Area());
    switchingTabs_ = false;
    window_->setWindowTitle(Q(doc->window->title) + " - pdfhost");
  }
  UpdatePageBox();
}

void QtHostUi::DocumentTitleChanged(AVDoc doc) {
  if (QtPageWidget* page = PageWidget(doc)) tabs_->setTabText(tabs_->indexOf(page->Area()), Q(doc->window->title));
  if (AVAppGetActiveDoc() == doc) window_->setWindowTitle(Q(doc->window->title) + " - pdfhost");
}

void QtHostUi::DocumentVisibilityChanged(AVDoc doc) {
  const bool visible = doc->window->visible;
  if (QtPageWidget* page = PageWidget(doc)) {
    // A hidden document keeps its tab, out of sight, and is not painted.
    switchingTabs_ = true;
    tabs_->setTabVisible(tabs_->indexOf(page->Area()), visible);
    switchingTabs_ = false;
    if (visible) page->MarkStale(false);
  }
  // Nobody sees the headless face: its runs record the change instead.
  if (headless_)
    std::fprintf(stderr, "pdfhost: window \"%s\" %s\n", doc->window->title.c_str(), visible ? "shown" : "hidden");
}

void QtHostUi::DocumentChanged(PDDoc pdDoc) {
  // Rendered again when shown, once the changes have settled.
  for (auto& [doc, page] : pages_)
    if (doc->pdDoc == pdDoc) page->MarkStale(true);
  UpdatePageBox();  // the page count may have changed
}

QWidget* QtHostUi::MakePageBox() {
  auto* box = new QWidget;
  box->setObjectName("PageBox");
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(8, 0, 8, 0);
  row->setSpacing(4);
  row->addWidget(new QLabel("Page", box));
  pageNumber_ = new QLineEdit(box);
  pageNumber_->setObjectName("PageNumber");
  pageNumber_->setToolTip("Type a page number and press Return to go to that page");
  pageNumber_->setAlignment(Qt::AlignRight);
  pageNumber_->setFixedWidth(pageNumber_->fontMetrics().horizontalAdvance("0000000") + 12);
  row->addWidget(pageNumber_);
  pageCount_ = new QLabel(box);
  pageCount_->setObjectName("PageCount");
  row->addWidget(pageCount_);
  QLineEdit* edit = pageNumber_;
  QObject::connect(edit, &QLineEdit::returnPressed, edit, [this, edit] {
    AVDoc front = AVAppGetActiveDoc();
    bool ok = false;
    const int wanted = edit->text().trimmed().toInt(&ok);
    // A number beyond the document goes to its first or last page; no number
    // shows the page still shown.
    if (front != nullptr && ok) AVPageViewGoTo(AVDocGetPageView(front), wanted - 1);
    UpdatePageBox();
    if (QtPageWidget* page = front ? PageWidget(front) : nullptr) page->Area()->setFocus();
  });
  pageBox_ = box;
  return box;
}

void QtHostUi::UpdatePageBox(AVDoc closing) {
  if (pageBox_ == nullptr) return;
  // A closing document is still the active one while it closes: its pages
  // are not shown once its window has gone.
  AVDoc front = AVAppGetActiveDoc();
  if (front == closing) front = nullptr;
  const ASInt32 count = front ? PDDocGetNumPages(AVDocGetPDDoc(front)) : 0;
  pageBox_->setEnabled(count > 0);
  if (count <= 0) {
    // No document, no page: the box shows no number and no count.
    pageNumber_->clear();
    pageCount_->clear();
    return;
  }
  const ASInt32 shown = AVPageViewGetFirstVisiblePageNum(AVDocGetPageView(front)) + 1;
  pageNumber_->setText(QString::number(shown));
  pageCount_->setText(QString("of %1").arg(count));
}

// Page views ----------------------------------------------------------------------------

void QtHostUi::PageViewChanged(AVPageView view, ASInt32 flags) {
  QtPageWidget* page = PageWidget(view->doc);
  if (page == nullptr) return;
  if (flags & (kAVPageViewZoomChanged | kAVPageViewPageNumChanged | kAVPageViewRotationChanged)) {
    page->MarkStale(false);
  } else if (flags & kAVPageViewScrolled) {
    page->SyncScroll();
  }
  if ((flags & kAVPageViewPageNumChanged) && view->doc == AVAppGetActiveDoc()) UpdatePageBox();
}

void QtHostUi::PageViewInvalidate(AVPageView view, const AVDevRect* rect) {
  if (QtPageWidget* page = PageWidget(view->doc)) page->Invalidate(rect);
}

void QtHostUi::PageViewDrawNow(AVPageView view) {
  if (QtPageWidget* page = PageWidget(view->doc)) page->DrawNow();
}

void QtHostUi::PageViewStrokeRect(AVPageView view, const AVDevRect& rect, ASInt32 lineWidth, const AVColorRec& color,
                                  bool dashed) {
  if (QtPageWidget* page = PageWidget(view->doc)) page->StrokeRect(rect, lineWidth, QtColor(color), dashed);
}

void QtHostUi::PageViewFillRect(AVPageView view, const AVDevRect& rect, const AVColorRec& color) {
  if (QtPageWidget* page = PageWidget(view->doc)) page->FillRect(rect, QtColor(color));
}

void QtHostUi::PageViewInvertRect(AVPageView view, const AVDevRect& rect) {
  if (QtPageWidget* page = PageWidget(view->doc)) page->InvertRect(rect);
}

void QtHostUi::PageViewPolyLine(AVPageView view, const std::vector<std::pair<ASInt32, ASInt32>>& points,
                                const AVColorRec& color, bool closed) {
  if (QtPageWidget* page = PageWidget(view->doc)) page->PolyLine(points, QtColor(color), closed);
}

bool QtHostUi::PageViewTrackDrag(AVPageView view, ASInt32 x, ASInt32 y, ASInt32* endX, ASInt32* endY) {
  QtPageWidget* page = headless_ ? nullptr : PageWidget(view->doc);
  QPoint end;
  // Device points are widget points moved by the scroll position.
  if (page == nullptr || !page->TrackDrag(QPoint(x + view->scrollX, y + view->scrollY), &end)) return false;
  *endX = end.x() - view->scrollX;
  *endY = end.y() - view->scrollY;
  return true;
}

bool QtHostUi::PageViewAnnotAt(AVPageView view, double x, double y) {
  return QtAnnotationAt(view->doc->pdDoc, view->pageNum, x, y);
}

// Menus and toolbars ----------------------------------------------------------------------

std::vector<std::string> QtMnemonicTitles(const std::vector<std::string>& titles) {
  std::vector<std::string> out;
  std::string taken;
  for (const std::string& title : titles) {
    std::string marked;
    bool done = false;
    for (char c : title) {
      const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      if (!done && std::isalnum(static_cast<unsigned char>(c)) && taken.find(lower) == std::string::npos) {
        marked += '&';
        taken += lower;
        done = true;
      }
      marked += c;
      if (c == '&') marked += '&';  // a literal ampersand, not a mark
    }
    out.push_back(marked);
  }
  return out;
}

void QtHostUi::OpenFirstMenu() {
  QMenuBar* bar = window_->menuBar();
  for (QAction* a : bar->actions()) {
    if (a->isVisible() && a->isEnabled() && a->menu()) {
      bar->setActiveAction(a);
      return;
    }
  }
}

void QtHostUi::MenusChanged() { ScheduleRebuild(); }
void QtHostUi::ToolBarsChanged() { ScheduleRebuild(); }

void QtHostUi::ScheduleRebuild() {
  if (rebuildQueued_) return;
  rebuildQueued_ = true;
  QTimer::singleShot(0, window_, [this] { RebuildMenusAndToolBars(); });
}

void QtHostUi::FillMenu(QMenu* qmenu, AVMenu menu) {
  // Submenus made by the last filling go with their actions.
  for (QMenu* old : qmenu->findChildren<QMenu*>(Qt::FindDirectChildrenOnly)) old->deleteLater();
  qmenu->clear();
  // Every item has its letter, as the menu titles have theirs: the same
  // letter in every run, whatever is enabled.
  std::vector<std::string> titles;
  for (AVMenuItem item : menu->items) titles.push_back(item->title);
  const std::vector<std::string> marked = QtMnemonicTitles(titles);
  std::size_t at = 0;
  for (AVMenuItem item : menu->items) {
    const QString title = Q(marked[at++]);
    if (item->title == "-") {
      qmenu->addSeparator();
      continue;
    }
    if (item->submenu) {
      QMenu* sub = qmenu->addMenu(title);
      AVMenu submenu = item->submenu;
      QObject::connect(sub, &QMenu::aboutToShow, sub, [this, sub, submenu] { FillMenu(sub, submenu); });
      FillMenu(sub, submenu);
      continue;
    }
    QAction* action = qmenu->addAction(title);
    const std::string name = ASAtomGetString(item->name);
    if (item->shortcut) action->setShortcut(QKeySequence(QString("Ctrl+") + QChar(item->shortcut)));
    else if (const int key = QtPageItemKey(name)) action->setShortcut(QKeySequence(key));
    action->setEnabled(item->lastEnabled);
    if (item->procs.marked) {
      action->setCheckable(true);
      action->setChecked(item->lastMarked);
    }
    QObject::connect(action, &QAction::triggered, window_, [name] {
      // Found again by name: the item may have gone while the menu was open.
      AVMenuItem it = HostFindMenuItem(name);
      std::string reason;
      try {
        HostRunMenuItem(it, &reason);
      } catch (const HostException& e) {
        HostReportError(e.code());
      }
    });
  }
  SyncMenu(qmenu, menu, false);
}

void QtHostUi::SyncMenu(QMenu* qmenu, AVMenu menu, bool submenus) {
  HostMenuRecompute(menu);
  // A protected front document disables the items that would change it; their
  // tooltips say so, as nothing else on screen would.
  AVDoc front = AVAppGetActiveDoc();
  const std::string perms = front ? HostDocPermissionsText(AVDocGetPDDoc(front)) : std::string();
  const QString protectedTip = perms.empty() ? QString() : Q("The front document is protected: " + perms + ".");
  qmenu->setToolTipsVisible(!perms.empty());
  const auto actions = qmenu->actions();
  int i = 0;
  for (AVMenuItem item : menu->items) {
    if (i >= actions.size()) break;
    QAction* a = actions[i++];
    if (!item->submenu) a->setEnabled(item->lastEnabled);
    else a->setEnabled(true);
    if (a->isCheckable()) a->setChecked(item->lastMarked);
    if (!item->submenu && item->title != "-") a->setToolTip(item->lastEnabled ? QString() : protectedTip);
    if (submenus && item->submenu && a->menu()) SyncMenu(a->menu(), item->submenu, true);
  }
}

void QtHostUi::SyncMenuStates() {
  if (windowStale_ || rebuildQueued_) return;
  const QList<QAction*> titles = window_->menuBar()->actions();
  const std::vector<AVMenu>& menus = AVAppGetMenubar()->menus;
  for (std::size_t i = 0; i < menus.size() && i < static_cast<std::size_t>(titles.size()); ++i)
    if (QMenu* qmenu = titles[static_cast<qsizetype>(i)]->menu()) SyncMenu(qmenu, menus[i], true);
}

// What a rebuild asks of the plug-ins without making widgets: the enable
// and mark procedures of every menu item and toolbar button, as filling the
// menus and refreshing the buttons would run them.
void QtHostUi::RecomputeMenusAndToolBars() {
  std::function<void(AVMenu)> recompute = [&recompute](AVMenu menu) {
    for (AVMenuItem item : menu->items)
      if (item->title != "-" && item->submenu) recompute(item->submenu);
    HostMenuRecompute(menu);
  };
  for (AVMenu menu : AVAppGetMenubar()->menus) recompute(menu);
  for (AVToolBar toolBar : HostToolBars()) {
    for (AVToolButton b : toolBar->buttons) {
      if (b->separator) continue;
      try {
        AVToolButtonIsEnabled(b);
        AVToolButtonIsMarked(b);
      } catch (const HostException&) {
      }
    }
  }
}

void QtHostUi::RebuildMenusAndToolBars() {
  rebuildQueued_ = false;
  if (windowStale_) {
    RecomputeMenusAndToolBars();
    return;
  }
  QMenuBar* bar = window_->menuBar();
  bar->clear();
  std::vector<std::string> titles;
  for (AVMenu menu : AVAppGetMenubar()->menus) titles.push_back(menu->title);
  const std::vector<std::string> marked = QtMnemonicTitles(titles);
  std::size_t at = 0;
  for (AVMenu menu : AVAppGetMenubar()->menus) {
    QMenu* qmenu = bar->addMenu(Q(marked[at++]));
    // Enable and mark procedures run when the menu opens.
    QObject::connect(qmenu, &QMenu::aboutToShow, qmenu, [this, qmenu, menu] { FillMenu(qmenu, menu); });
    FillMenu(qmenu, menu);
  }
  for (QToolBar* old : window_->findChildren<QToolBar*>()) {
    window_->removeToolBar(old);
    old->deleteLater();
  }
  for (AVToolBar toolBar : HostToolBars()) {
    QToolBar* qbar = window_->addToolBar(Q(toolBar->title));
    qbar->setObjectName(Q(toolBar->name));
    qbar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    for (AVToolButton b : toolBar->buttons) {
      if (b->separator) {
        qbar->addSeparator();
        continue;
      }
      const std::string name = ASAtomGetString(b->name);
      QIcon icon = IconOf(b->icon);
      if (icon.isNull()) icon = StandardIcon(name);
      QAction* action = qbar->addAction(icon, Q(b->label.empty() ? (icon.isNull() ? name : std::string()) : b->label));
      action->setToolTip(Q(b->helpText));
      action->setObjectName(Q(name));
      AVToolButton button = b;
      QObject::connect(action, &QAction::triggered, window_, [button] {
        try {
          AVToolButtonExecute(button);
        } catch (const HostException& e) {
          HostReportError(e.code());
        }
      });
      if (name == "NextPage") qbar->addWidget(MakePageBox());
      if (b->menu) {
        auto* qmenu = new QMenu(qbar);
        AVMenu menu = b->menu;
        QObject::connect(qmenu, &QMenu::aboutToShow, qmenu, [this, qmenu, menu] { FillMenu(qmenu, menu); });
        action->setMenu(qmenu);
        // The button's arrow opens its menu; the button itself runs its command.
        if (auto* button = qobject_cast<QToolButton*>(qbar->widgetForAction(action)))
          button->setPopupMode(QToolButton::MenuButtonPopup);
      }
    }
    qbar->show();  // a toolbar added to a window already shown starts hidden
  }
  UpdatePageBox();
  RefreshToolButtons();
}

void QtHostUi::RefreshToolButtons() {
  for (AVToolBar toolBar : HostToolBars()) {
    QToolBar* qbar = window_->findChild<QToolBar*>(Q(toolBar->name));
    if (qbar == nullptr) continue;
    for (AVToolButton b : toolBar->buttons) {
      if (b->separator) continue;
      QAction* a = qbar->findChild<QAction*>(Q(ASAtomGetString(b->name)));
      if (a == nullptr) continue;
      try {
        a->setEnabled(AVToolButtonIsEnabled(b));
        const bool marked = AVToolButtonIsMarked(b);
        a->setCheckable(marked || a->isCheckable());
        a->setChecked(marked);
      } catch (const HostException&) {
        a->setEnabled(false);
      }
    }
  }
}

AVMenuItem QtHostUi::PopUpMenu(AVMenu menu, ASInt32 x, ASInt32 y, ASInt32 choice) {
  if (headless_) return HostViewUi::PopUpMenu(menu, x, y, choice);
  QMenu qmenu;
  FillMenu(&qmenu, menu);
  // Disconnect the actions' own execution: the caller gets the item. Each
  // action carries its item's name, so a script can choose it by name.
  const QList<QAction*> actions = qmenu.actions();
  for (qsizetype i = 0; i < actions.size(); ++i) {
    QObject::disconnect(actions[i], &QAction::triggered, nullptr, nullptr);
    if (i < static_cast<qsizetype>(menu->items.size()) && menu->items[i]->name != ASAtomNull)
      actions[i]->setObjectName(Q(ASAtomGetString(menu->items[i]->name)));
  }
  // (x, y) is a point of the screen: callers map it from their view.
  QAction* chosen = qmenu.exec(QPoint(x, y));
  if (chosen == nullptr) return nullptr;
  const int index = static_cast<int>(actions.indexOf(chosen));
  return index >= 0 && index < static_cast<int>(menu->items.size()) ? menu->items[index] : nullptr;
}

// System -------------------------------------------------------------------------------------

ASUns32 QtHostUi::Modifiers() {
  const Qt::KeyboardModifiers m = QGuiApplication::queryKeyboardModifiers();
  ASUns32 result = 0;
  if (m & Qt::ShiftModifier) result |= AV_SHIFT;
  if (m & Qt::ControlModifier) result |= AV_CONTROL;
  if (m & Qt::AltModifier) result |= AV_OPTION;
  if (m & Qt::MetaModifier) result |= AV_COMMAND;
  return result;
}

void QtHostUi::Beep() {
  if (!headless_) QApplication::beep();
}

void QtHostUi::SetCursor(ASInt32 cursorId) {
  AVDoc front = AVAppGetActiveDoc();
  QtPageWidget* page = front ? PageWidget(front) : nullptr;
  if (page == nullptr) return;
  Qt::CursorShape shape = Qt::ArrowCursor;
  switch (cursorId) {
    case kAVCursorIBeam: shape = Qt::IBeamCursor; break;
    case kAVCursorCross: shape = Qt::CrossCursor; break;
    case kAVCursorWait: shape = Qt::WaitCursor; break;
    case kAVCursorBusy: shape = Qt::BusyCursor; break;
    case kAVCursorHand: shape = Qt::OpenHandCursor; break;
    default: break;
  }
  page->setCursor(shape);
}

ASInt32 QtHostUi::Alert(ASInt32 icon, const std::string& message, const std::string& b1, const std::string& b2,
                        const std::string& b3) {
  // A stop alert while a modal dialog is open is the dialog refusing a value:
  // the dialog stays open for a better answer, so only the others count as
  // the failure of the work.
  if (icon == kAVAlertStop && QApplication::activeModalWidget() == nullptr) {
    ++errorAlerts_;
    lastErrorAlert_ = message;
  }
  if (headless_) return HostViewUi::Alert(icon, message, b1, b2, b3);
  QMessageBox box(window_);
  box.setWindowTitle("pdfhost");
  box.setText(Q(message));
  box.setIcon(icon == kAVAlertStop       ? QMessageBox::Critical
              : icon == kAVAlertCaution  ? QMessageBox::Warning
              : icon == kAVAlertQuestion ? QMessageBox::Question
                                         : QMessageBox::Information);
  QPushButton* buttons[3] = {nullptr, nullptr, nullptr};
  buttons[0] = box.addButton(Q(b1.empty() ? "OK" : b1), QMessageBox::AcceptRole);
  buttons[0]->setObjectName("1");
  if (!b2.empty()) {
    buttons[1] = box.addButton(Q(b2), QMessageBox::RejectRole);
    buttons[1]->setObjectName("2");
  }
  if (!b3.empty()) {
    buttons[2] = box.addButton(Q(b3), QMessageBox::DestructiveRole);
    buttons[2]->setObjectName("3");
  }
  box.setDefaultButton(buttons[0]);
  // The last button is the cancelling answer ("Cancel" of the save
  // question): Escape and the window's close box give it, never a middle
  // button such as "Don't Save".
  const int cancel = !b3.empty() ? 3 : !b2.empty() ? 2 : 1;
  box.setEscapeButton(buttons[cancel - 1]);
  box.exec();
  for (int i = 0; i < 3; ++i)
    if (buttons[i] != nullptr && box.clickedButton() == buttons[i]) return i + 1;
  return cancel;  // closed without a button
}

bool QtHostUi::ChooseFileToOpen(const std::string& title, std::string* path) {
  if (headless_) return HostViewUi::ChooseFileToOpen(title, path);
  // A PDF panel offers PDF files only, as the plug-in's typed panels do.
  const QString file = QFileDialog::getOpenFileName(window_, Q(title), QString(), "PDF files (*.pdf *.PDF)");
  if (file.isEmpty()) return false;
  *path = file.toStdString();
  return true;
}

bool QtHostUi::ChooseFileToSave(const std::string& title, const std::string& suggested, std::string* path) {
  if (headless_) return HostViewUi::ChooseFileToSave(title, suggested, path);
  const QString file = QFileDialog::getSaveFileName(window_, Q(title), Q(suggested), "PDF files (*.pdf)");
  if (file.isEmpty()) return false;
  *path = file.toStdString();
  return true;
}

bool QtHostUi::ChoosePage(ASInt32 current, ASInt32 count, ASInt32* page) {
  if (headless_) return HostViewUi::ChoosePage(current, count, page);
  QInputDialog dialog(window_);
  dialog.setWindowTitle("Go to Page");
  dialog.setLabelText(QString("Page number (1 to %1):").arg(count));
  dialog.setInputMode(QInputDialog::IntInput);
  dialog.setIntRange(1, count);
  dialog.setIntValue(current);
  // A script answers it as "answer OK page=N".
  for (QSpinBox* box : dialog.findChildren<QSpinBox*>()) box->setObjectName("page");
  if (dialog.exec() != QDialog::Accepted) return false;
  *page = dialog.intValue();
  return true;
}

bool QtHostUi::RenderPdfIcon(const std::vector<unsigned char>& pagePdf, ASInt32 width, ASInt32 height,
                             std::vector<unsigned char>* png) {
  const QImage image = QtRenderPdfToFit(pagePdf, width, height);
  if (image.isNull()) return false;
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  if (!image.save(&buffer, "PNG")) return false;
  png->assign(bytes.begin(), bytes.end());
  return true;
}

void QtHostUi::Progress(const std::string& text, ASInt32 value, ASInt32 duration, bool active) {
  if (headless_) return;
  if (!active) {
    window_->statusBar()->clearMessage();
    return;
  }
  QString message = Q(text);
  if (duration > 0) message += QString(" %1%").arg(static_cast<int>(100.0 * value / duration));
  window_->statusBar()->showMessage(message);
}

void QtHostUi::Quit() { QCoreApplication::exit(0); }

void QtHostUi::RunLater(std::function<void()> work) { QTimer::singleShot(0, window_, std::move(work)); }

}  // namespace zvhost
