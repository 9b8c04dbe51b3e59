// The headless script: parsing and the step runner, shared by pdfhost and the
// installer (library zv_script). pdfhost's own steps are in QtHostScript.cpp.
#include "QtScript.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPixmap>
#include <QPointer>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTabBar>
#include <QSpinBox>
#include <QTextEdit>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QWindow>
#include <xcb/xcb.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <new>
#include <set>
#include <sstream>
#include <vector>

#include "QtLayoutCheck.h"
#include "host/api/HostCalls.h"
#include "host/api/HostException.h"
#include "host/files/SafeFiles.h"

// Qt's own entry for a key pressed at a window as the window system delivers
// it (shortcuts, menus, then the focus widget), which its test library uses.
Q_GUI_EXPORT void qt_handleKeyEvent(QWindow* w, QEvent::Type t, int k, Qt::KeyboardModifiers mods,
                                    const QString& text = QString(), bool autorep = false, ushort count = 1);

namespace zvhost {

std::string ScriptWritePng(const QImage& image, const std::string& file) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG")) return "the picture could not be made";
  SSafeFileWrite write;
  int error = SafeFileBegin(file, &write);
  if (error == 0) {
    error = SafeFileWriteAll(write.fd, bytes.constData(), static_cast<std::size_t>(bytes.size()));
    if (error != 0) SafeFileAbandon(&write);
    else error = SafeFileCommit(&write);
  }
  return error == 0 ? std::string() : SafeFileErrorText(error);
}

namespace {

struct StepSpec {
  size_t minArgs;
  size_t maxArgs;
};

const std::map<std::string, StepSpec>& Specs() {
  static const std::map<std::string, StepSpec> specs = {
      {"open", {1, 1}},   {"menu", {1, 1}},    {"click", {2, 3}},    {"modifiers", {0, 4}}, {"answer", {1, 64}},
      {"idle", {1, 1}},   {"save", {0, 0}},    {"saveas", {1, 1}},   {"close", {0, 0}},     {"dump", {0, 0}},
      {"wait", {0, 0}},   {"shot", {1, 2}},    {"press", {1, 64}},   {"layout", {0, 1}},    {"rightclick", {1, 2}},
      {"choose", {1, 1}}, {"windows", {0, 0}}, {"buttons", {0, 0}},  {"drag", {4, 4}},      {"move", {3, 3}},
      {"key", {1, 16}},   {"focus", {1, 1}},   {"activate", {1, 1}},
  };
  return specs;
}

// Splits a line into blank-separated words; "..." groups a word with blanks.
bool SplitWords(const std::string& line, std::vector<std::string>* words, std::string* error) {
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i >= line.size()) break;
    std::string word;
    bool quoted = false;
    while (i < line.size() && (quoted || (line[i] != ' ' && line[i] != '\t'))) {
      const char c = line[i++];
      if (c == '"') {
        quoted = !quoted;
      } else if (quoted && c == '\\' && i < line.size()) {
        word += line[i++];
      } else {
        word += c;
      }
    }
    if (quoted) {
      *error = "a quoted argument is not closed";
      return false;
    }
    words->push_back(std::move(word));
  }
  return true;
}

bool ParseNumber(const std::string& text, double* out) {
  bool ok = false;
  const double v = QString::fromStdString(text).toDouble(&ok);  // always "." decimals
  if (ok) *out = v;
  return ok;
}

QString Q(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

std::string ErrorText(const HostException& e) {
  char text[512];
  return ASGetErrorString(e.code(), text, sizeof text);
}

bool Truthy(const std::string& v) { return v == "1" || v == "true" || v == "on" || v == "yes"; }

// A short description of an element for messages: its kind, its text, the
// group it sits in and whether a user can reach it.
std::string Describe(QWidget* w, QWidget* dialog) {
  std::string kind = qobject_cast<QRadioButton*>(w)                                      ? "radio button"
                     : qobject_cast<QCheckBox*>(w)                                       ? "check box"
                     : qobject_cast<QAbstractButton*>(w)                                 ? "button"
                     : qobject_cast<QComboBox*>(w) || qobject_cast<QListWidget*>(w)      ? "list"
                     : qobject_cast<QLineEdit*>(w) || qobject_cast<QAbstractSpinBox*>(w) ? "field"
                                                                                         : "element";
  if (auto* b = qobject_cast<QAbstractButton*>(w); b && !b->text().isEmpty())
    kind += " \"" + b->text().remove('&').toStdString() + "\"";
  for (QWidget* p = w->parentWidget(); p != nullptr && p != dialog; p = p->parentWidget()) {
    if (auto* g = qobject_cast<QGroupBox*>(p); g && !g->title().isEmpty()) {
      kind += " in \"" + g->title().remove('&').toStdString() + "\"";
      break;
    }
  }
  if (!w->isVisibleTo(dialog)) kind += " (hidden)";
  else if (!w->isEnabled()) kind += " (disabled)";
  return kind;
}

// The elements a name reaches, narrowed to what a user of the dialog sees:
// the visible and enabled ones, else the visible ones, else all.
QList<QWidget*> Reachable(const QList<QWidget*>& found, QWidget* dialog) {
  QList<QWidget*> visible, usable;
  for (QWidget* w : found) {
    if (!w->isVisibleTo(dialog)) continue;
    visible.append(w);
    if (w->isEnabled()) usable.append(w);
  }
  if (!usable.isEmpty()) return usable;
  if (!visible.isEmpty()) return visible;
  return found;
}

// "the name ... is ambiguous" with the candidates, or "... is disabled" when
// the one element a name reaches cannot be used; empty when usable.
std::string Unusable(const std::string& what, const QList<QWidget*>& candidates, QWidget* dialog) {
  if (candidates.size() > 1) {
    std::string text = what + " is ambiguous: it names " + std::to_string(candidates.size()) + " elements (";
    for (qsizetype i = 0; i < candidates.size(); ++i) text += (i > 0 ? "; " : "") + Describe(candidates[i], dialog);
    return text + ")";
  }
  // A hidden element may sit on another tab, which a user can open; a
  // disabled one cannot be changed by a user at all. One both hidden and
  // disabled (in a closed group) is named hidden: that is what a user sees.
  if (!candidates[0]->isEnabled())
    return what + (dialog && !candidates[0]->isVisibleTo(dialog) ? " is hidden" : " is disabled");
  return {};
}

// The elements of the dialog of that object name, else those whose row
// begins with that label (the "zvLabel" the dialog windows give).
template <class T = QWidget>
QList<QWidget*> Named(QWidget* dialog, const std::string& name) {
  QList<QWidget*> widgets;
  for (T* w : dialog->findChildren<T*>(Q(name))) widgets.append(w);
  if (!widgets.isEmpty()) return widgets;
  for (T* w : dialog->findChildren<T*>()) {
    const QVariant label = w->property("zvLabel");
    if (label.isValid() && label.toString().compare(Q(name), Qt::CaseInsensitive) == 0) widgets.append(w);
  }
  return widgets;
}

// A caption as a script may write it: "…" as three dots (captions end in
// either, and a script may write either).
QString PlainCaption(QString text) { return text.replace(QChar(0x2026), QLatin1String("...")); }

// Whether a caption (a button's, a list item's, a menu item's) is the text
// a script wrote, ignoring case and the kind of ellipsis.
bool SameCaption(const QString& caption, const QString& written) {
  return PlainCaption(caption).compare(PlainCaption(written), Qt::CaseInsensitive) == 0;
}

// Whether a button is called that: its text, or for a button that shows
// only a picture (an information icon) the name it is described by.
bool ButtonCalled(QAbstractButton* b, const std::string& name) {
  const QString text = b->text().isEmpty() ? b->accessibleName() : b->text().remove('&');
  return SameCaption(text, Q(name));
}

// The button of a window by object name, else by what it is called.
QAbstractButton* FindButton(QWidget* dialog, const std::string& name) {
  QAbstractButton* press = dialog->findChild<QAbstractButton*>(Q(name));
  if (press == nullptr) {
    for (QAbstractButton* b : dialog->findChildren<QAbstractButton*>()) {
      if (ButtonCalled(b, name)) press = b;
    }
  }
  return press;
}

// The visible top-level window that is not modal and has the button: the
// active window first, then the others, the most recently shown first.
QWidget* ModelessWindowWithButton(const std::string& button) {
  QList<QWidget*> candidates;
  if (QWidget* active = QApplication::activeWindow()) candidates << active;
  const QWidgetList all = QApplication::topLevelWidgets();
  for (auto it = all.rbegin(); it != all.rend(); ++it) candidates << *it;
  for (QWidget* w : candidates) {
    if (w->isVisible() && !w->isModal() && FindButton(w, button) != nullptr) return w;
  }
  return nullptr;
}

// The visible top-level window of that title, else the open modeless
// dialog of that class name (the "zvModelessClass" the dialog windows
// carry), or null. The active window goes first when several match.
QWidget* WindowNamed(const std::string& name) {
  QList<QWidget*> candidates;
  if (QWidget* active = QApplication::activeWindow()) candidates << active;
  candidates << QApplication::topLevelWidgets();
  for (QWidget* w : candidates)
    if (w->isVisible() && w->windowTitle() == Q(name)) return w;
  for (QWidget* w : candidates)
    if (w->isVisible() && w->property("zvModelessClass").toString() == Q(name)) return w;
  return nullptr;
}

// The window a step without a window name works on: the open modal dialog,
// else the active window, else (no window is active, as after a modal
// chooser closed over a modeless dialog on the offscreen platform) the most
// recently shown other window, else the main window when the program says it
// is in front (a document is open); null when none.
QWidget* WindowInFront(QWidget* mainWindow, bool mainInFront) {
  if (QWidget* modal = QApplication::activeModalWidget()) return modal;
  if (QWidget* active = QApplication::activeWindow()) return active;
  const QWidgetList all = QApplication::topLevelWidgets();
  for (auto it = all.rbegin(); it != all.rend(); ++it)
    if ((*it)->isVisible() && *it != mainWindow && !qobject_cast<QMenu*>(*it) && (*it)->isWindow()) return *it;
  return mainInFront ? mainWindow : nullptr;
}

// Whether the window manager has made the window the active one (the root
// window's _NET_ACTIVE_WINDOW names it). The program hears of a focus change
// some time after the window manager decided it, and a window manager may
// first give the focus elsewhere (to the main window when a panel over a
// palette closes) before it takes a request for the window: both must agree
// before a step relies on the focus. True where there is no X server or no
// window manager that says.
bool WindowManagerMadeActive(QWidget* w) {
  auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
  xcb_connection_t* c = x11 != nullptr ? x11->connection() : nullptr;
  if (c == nullptr) return true;
  static xcb_atom_t active = XCB_ATOM_NONE;
  if (active == XCB_ATOM_NONE) {
    static const char kName[] = "_NET_ACTIVE_WINDOW";
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, sizeof kName - 1, kName), nullptr);
    if (atom == nullptr) return true;
    active = atom->atom;
    std::free(atom);
  }
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  if (screen == nullptr) return true;
  xcb_get_property_reply_t* reply =
      xcb_get_property_reply(c, xcb_get_property(c, 0, screen->root, active, XCB_ATOM_WINDOW, 0, 1), nullptr);
  if (reply == nullptr) return true;
  bool agrees = true;
  if (xcb_get_property_value_length(reply) >= static_cast<int>(sizeof(xcb_window_t)))
    agrees = *static_cast<const xcb_window_t*>(xcb_get_property_value(reply)) == static_cast<xcb_window_t>(w->winId());
  std::free(reply);
  return agrees;
}

// ---- Accepted values: what a script may give a radio group, a list or a
// tab row, listed by `windows` and named by every error about a wrong value.

// The radio buttons of the window that share the radio's name (its group).
QList<QRadioButton*> RadioGroupOf(QWidget* radio, QWidget* window) {
  QList<QRadioButton*> group;
  for (QRadioButton* r : window->findChildren<QRadioButton*>(radio->objectName()))
    if (r->property("zvExportValue").isValid()) group.append(r);
  return group;
}

// A radio group's exported values, a list's (or pull-down's) item texts, a
// tab row's captions with their values; empty for other elements.
QStringList AcceptedValues(QWidget* w, QWidget* window) {
  QStringList values;
  if (qobject_cast<QRadioButton*>(w) != nullptr) {
    for (QRadioButton* r : RadioGroupOf(w, window))
      if (const QString v = r->property("zvExportValue").toString(); !values.contains(v)) values.append(v);
  } else if (auto* c = qobject_cast<QComboBox*>(w)) {
    for (int i = 0; i < c->count(); ++i) values.append(c->itemText(i));
  } else if (auto* l = qobject_cast<QListWidget*>(w)) {
    for (int i = 0; i < l->count(); ++i) values.append(l->item(i)->text());
  } else if (auto* bar = qobject_cast<QTabBar*>(w)) {
    for (int i = 0; i < bar->count(); ++i) {
      const QString value = bar->tabData(i).toString();
      values.append(bar->tabText(i).remove('&') + (value.isEmpty() ? QString() : " (" + value + ")"));
    }
  }
  return values;
}

// The values quoted and separated by commas; at most `limit` of them, then
// how many there are in all.
std::string QuotedValues(const QStringList& values, qsizetype limit = -1) {
  std::string text;
  for (qsizetype i = 0; i < values.size(); ++i) {
    if (limit >= 0 && i == limit) {
      text += ", ... (" + std::to_string(values.size()) + " in all; `windows` lists them)";
      break;
    }
    text += (i > 0 ? ", \"" : "\"") + values[i].toStdString() + "\"";
  }
  return text;
}

// " (it takes ...)" for an error about a wrong value, or empty.
std::string TakesClause(const QStringList& values) {
  if (values.isEmpty()) return {};
  return " (it takes " + QuotedValues(values, 100) + ")";
}

// ---- Tabs: a tab of a tab bar is picked by its caption or by the value it
// exports under the tab row's key, as a user's click picks it (the dialog
// hears of it and shows the tab's page). With a key, only the tab row of that
// key. True when a visible tab bar of the dialog has that tab; a tab that
// cannot be clicked (its bar hidden or disabled) sets *error.
bool PickTab(QWidget* dialog, const std::string& caption, std::string* error, const QString& key = {}) {
  for (QTabBar* bar : dialog->findChildren<QTabBar*>()) {
    if (!key.isEmpty() && bar->property("zvTabKey").toString() != key) continue;
    for (int i = 0; i < bar->count(); ++i) {
      const bool byValue = !bar->tabData(i).toString().isEmpty() && bar->tabData(i).toString() == Q(caption);
      if (!byValue && bar->tabText(i).remove('&').compare(Q(caption), Qt::CaseInsensitive) != 0) continue;
      if (!bar->isVisibleTo(dialog) || !bar->isEnabled() || !bar->isTabEnabled(i)) {
        *error = "the tab \"" + caption + "\" cannot be picked: it is hidden or disabled";
        return false;
      }
      bar->setCurrentIndex(i);
      emit bar->tabBarClicked(i);
      return true;
    }
  }
  return false;
}

// A right click (press and release) at a point of the widget, as the mouse
// would give it, with the modifier keys held: a widget that ignores it passes
// it to its parents.
void RightClick(QWidget* target, QPoint at, Qt::KeyboardModifiers mods) {
  const QPointF local(at);
  const QPointF global(target->mapToGlobal(at));
  QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::RightButton, Qt::RightButton, mods);
  QApplication::sendEvent(target, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::RightButton, Qt::NoButton, mods);
  QApplication::sendEvent(target, &release);
}

// The action of a popup menu (and its submenus) that a choice names: by its
// text without "&" (ignoring case), else its object name, else its tag (the
// number in its data). Null when none matches.
QAction* PopupAction(QMenu* menu, const std::string& item) {
  QList<QAction*> all;
  std::vector<QMenu*> menus{menu};
  for (size_t i = 0; i < menus.size(); ++i) {
    for (QAction* a : menus[i]->actions()) {
      if (a->menu()) menus.push_back(a->menu());
      else if (!a->isSeparator()) all.append(a);
    }
  }
  for (QAction* a : all)
    if (SameCaption(a->text().remove('&'), Q(item))) return a;
  for (QAction* a : all)
    if (!a->objectName().isEmpty() && a->objectName() == Q(item)) return a;
  bool isNumber = false;
  const int tag = Q(item).toInt(&isNumber);
  if (isNumber)
    for (QAction* a : all)
      if (a->data().isValid() && a->data().toInt() == tag) return a;
  return nullptr;
}

// Chooses the item in an open popup menu as a click would (the menu closes
// and its exec answers the item); false with a message when none matches or
// the item is disabled.
bool ChooseInPopup(QMenu* menu, const std::string& item, std::string* error) {
  QAction* a = PopupAction(menu, item);
  if (a == nullptr) {
    *error = "the popup menu has no item \"" + item + "\"";
    menu->close();
    return false;
  }
  if (!a->isEnabled()) {
    *error = "the popup menu's item \"" + item + "\" is disabled";
    menu->close();
    return false;
  }
  // Return on the highlighted item, as a user would choose it: the menu's
  // exec then answers the action. An item of a submenu that is not open is
  // triggered directly and the menu closed.
  QMenu* owner = nullptr;
  for (QObject* o : a->associatedObjects())
    if (auto* m = qobject_cast<QMenu*>(o); m && m->isVisible()) owner = m;
  if (owner != nullptr) {
    owner->setActiveAction(a);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(owner, &enter);
    return true;
  }
  a->activate(QAction::Trigger);
  menu->close();
  return true;
}

// Whether part of a widget lies outside what its window shows: beyond the
// window, or beyond the viewport of a scrolling area it scrolls in.
bool OutOfSight(QWidget* w, QWidget* window) {
  for (QWidget* p = w->parentWidget(); p && p != window; p = p->parentWidget())
    if (auto* area = qobject_cast<QAbstractScrollArea*>(p); area && area->viewport()->isAncestorOf(w))
      if (!area->viewport()->rect().contains(QRect(w->mapTo(area->viewport(), QPoint(0, 0)), w->size()))) return true;
  return !window->rect().contains(QRect(w->mapTo(window, QPoint(0, 0)), w->size()));
}

// The text of a list's or tree's first selected item in row order; empty
// when nothing is selected (the current item may be one the user deselected).
QString FirstSelectedText(QListWidget* list) {
  for (int row = 0; row < list->count(); ++row)
    if (list->item(row)->isSelected()) return list->item(row)->text();
  return {};
}
QString FirstSelectedText(QTreeWidget* tree) {
  for (QTreeWidgetItemIterator it(tree, QTreeWidgetItemIterator::Selected); *it; ++it) return (*it)->text(0);
  return {};
}

// One line about a widget for `windows`: its kind, name, text, states and
// tooltip.
// clang-format off
std::string ElementLine(QWidget* w, QWidget* window) {
  std::string kind = qobject_cast<QRadioButton*>(w)      ? "radio"
                     : qobject_cast<QCheckBox*>(w)        ? "checkbox"
                     : qobject_cast<QAbstractButton*>(w)  ? "button"
                     : qobject_cast<QComboBox*>(w) || qobject_cast<QListWidget*>(w) ? "list"
                     : qobject_cast<QTreeWidget*>(w)      ? "outline"
                     : qobject_cast<QTabBar*>(w)          ? "tabs"
                     : qobject_cast<QLabel*>(w)           ? "text"
                     : qobject_cast<QLineEdit*>(w) || qobject_cast<QAbstractSpinBox*>(w) ||
                               qobject_cast<QPlainTextEdit*>(w) || qobject_cast<QTextEdit*>(w)
                         ? "field"
                         : "element";
  QString text;
  if (auto* b = qobject_cast<QAbstractButton*>(w)) text = b->text().isEmpty() ? b->accessibleName() : b->text().remove('&');
  else if (auto* c = qobject_cast<QComboBox*>(w)) text = c->currentText();
  else if (auto* lw = qobject_cast<QListWidget*>(w)) text = FirstSelectedText(lw);
  else if (auto* l = qobject_cast<QLabel*>(w)) text = l->text();
  else if (auto* e = qobject_cast<QLineEdit*>(w)) text = e->text();
  else if (auto* sp = qobject_cast<QAbstractSpinBox*>(w)) text = sp->text();
  else if (auto* pt = qobject_cast<QPlainTextEdit*>(w)) text = pt->toPlainText();
  else if (auto* te = qobject_cast<QTextEdit*>(w)) text = te->toPlainText();
  else if (auto* t = qobject_cast<QTreeWidget*>(w)) text = FirstSelectedText(t);
  else if (auto* bar = qobject_cast<QTabBar*>(w); bar && bar->currentIndex() >= 0)
    text = bar->tabText(bar->currentIndex()).remove('&');
  text.replace('\n', "\\n");
  std::string line = "  " + kind;
  if (const QString key = w->property("zvTabKey").toString(); !key.isEmpty()) line += " " + key.toStdString();
  else if (!w->objectName().isEmpty()) line += " " + w->objectName().toStdString();
  line += " \"" + text.toStdString() + "\"";
  if (auto* b = qobject_cast<QAbstractButton*>(w); b && b->isCheckable()) line += b->isChecked() ? " on" : " off";
  if (const QVariant value = w->property("zvExportValue"); value.isValid())
    line += " value=" + value.toString().toStdString();
  if (!w->isVisibleTo(window)) line += " hidden";
  else if (!w->isEnabled()) line += " disabled";
  if (w->isVisibleTo(window) && OutOfSight(w, window)) line += " out-of-sight";
  if (!w->toolTip().isEmpty()) line += " tip=\"" + w->toolTip().toStdString() + "\"";
  if (qobject_cast<QComboBox*>(w) || qobject_cast<QListWidget*>(w) || qobject_cast<QTabBar*>(w))
    line += " values: " + QuotedValues(AcceptedValues(w, window));
  // The element that takes the keys (its window has the focus).
  if (w->hasFocus()) line += " focus";
  return line + "\n";
}
// clang-format on

// The open windows other than the host's main window, each with its
// elements (those a script can name: the dialog framework's, and the
// buttons, texts and fields of other windows), and the open popup menu.
std::string DescribeWindows(QWidget* mainWindow) {
  std::string out;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (!w->isVisible() || w == mainWindow || qobject_cast<QMenu*>(w)) continue;
    out += "window \"" + w->windowTitle().toStdString() + "\"";
    const QString cls = w->property("zvModelessClass").toString();
    if (!cls.isEmpty()) out += " class=" + cls.toStdString();
    out += w->isModal() ? " modal" : " modeless";
    // A window without a title bar cannot be moved by its user.
    if (w->windowFlags() & Qt::FramelessWindowHint) out += " frameless";
    if (w == QApplication::activeWindow()) out += " active";
    // The window it belongs to and stays above: the main window, or the dialog it was opened from.
    if (const QWindow* owner = w->windowHandle() ? w->windowHandle()->transientParent() : nullptr) {
      if (mainWindow && owner == mainWindow->windowHandle()) out += " owner=main";
      else out += " owner=\"" + owner->title().toStdString() + "\"";
    }
    // Whether the window system shows this window in front at its middle:
    // under X the server's own stacking, under the offscreen platform only
    // Qt's list of its windows.
    if (QApplication::topLevelAt(w->mapToGlobal(w->rect().center())) == w) out += " on-top";
    const QPoint at = w->frameGeometry().topLeft();
    out += " at=" + std::to_string(at.x()) + "," + std::to_string(at.y());
    out += "\n";
    const QList<QWidget*> children = w->findChildren<QWidget*>();
    const bool framework = std::any_of(children.cbegin(), children.cend(),
                                       [](QWidget* c) { return c->property("zvControlNumber").isValid(); });
    std::set<QString> groupsListed;
    for (QWidget* c : children) {
      bool listed = framework ? c->property("zvControlNumber").isValid()
                              : (qobject_cast<QAbstractButton*>(c) || qobject_cast<QLabel*>(c) ||
                                 qobject_cast<QLineEdit*>(c) || qobject_cast<QComboBox*>(c));
      // Layout groups (plain containers without text or tip) say nothing.
      if (listed && c->metaObject() == &QWidget::staticMetaObject && c->toolTip().isEmpty()) listed = false;
      if (!listed) continue;
      out += ElementLine(c, w);
      // A radio group's values once, after its first button.
      if (qobject_cast<QRadioButton*>(c) && c->property("zvExportValue").isValid() &&
          groupsListed.insert(c->objectName()).second)
        out += "  group " + c->objectName().toStdString() + " values: " + QuotedValues(AcceptedValues(c, w)) + "\n";
    }
  }
  if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
    out += "popup \"" + menu->title().remove('&').toStdString() + "\"\n";
    for (QAction* a : menu->actions()) {
      if (a->isSeparator()) continue;
      out += "  item \"" + a->text().remove('&').toStdString() + "\"";
      if (a->data().isValid()) out += " tag=" + a->data().toString().toStdString();
      if (a->isCheckable()) out += a->isChecked() ? " on" : " off";
      if (!a->isEnabled()) out += " disabled";
      out += "\n";
    }
  }
  return out;
}

// The numbers of a value that names outline items by number ("#3", or
// "#1,#4"); empty when the value is not of that form.
std::vector<int> ItemNumbers(const std::string& value) {
  std::vector<int> numbers;
  if (value.empty() || value[0] != '#') return numbers;
  for (const QString& part : Q(value).split(',')) {
    bool ok = false;
    const int number = QString(part).remove('#').trimmed().toInt(&ok);
    if (!ok || !part.trimmed().startsWith('#')) return {};
    numbers.push_back(number);
  }
  return numbers;
}

// Answers Qt's own file dialog (the windowed face's open and save panels) as
// the headless panels are answered: `Open` or `Save` with file=PATH (relative
// to the current folder) chooses that file, `Cancel` cancels. The script
// names the file to write, so a save does not ask about replacing it.
bool AnswerFileDialog(QFileDialog* files, const PromptAnswer& answer, std::string* error) {
  if (Q(answer.button).compare("Cancel", Qt::CaseInsensitive) == 0 && answer.values.empty()) {
    files->reject();
    return true;
  }
  const char* expected = files->acceptMode() == QFileDialog::AcceptSave ? "Save" : "Open";
  if (Q(answer.button).compare(expected, Qt::CaseInsensitive) != 0 || answer.values.size() != 1 ||
      answer.values[0].first != "file" || answer.values[0].second.empty()) {
    *error = std::string("the file dialog takes \"") + expected + " file=PATH\" or \"Cancel\"";
    return false;
  }
  files->setOption(QFileDialog::DontConfirmOverwrite);
  files->selectFile(QFileInfo(Q(answer.values[0].second)).absoluteFilePath());
  static_cast<QDialog*>(files)->accept();  // the file dialog's own checks, as its button runs them
  return true;
}

// ---- Refusals: a dialog of the plug-in's framework whose check refused a
// field when a button was pressed keeps the refusal in window properties
// (the field's name and label, the text it held, the reason). The user has
// heard the beep; a script fails at once, naming the dialog and the field.

void ForgetRefusal(QWidget* dialog) {
  for (const char* property : {"zvRefusedElement", "zvRefusedLabel", "zvRefusedText", "zvRefusedReason"})
    dialog->setProperty(property, QVariant());
}

// True, with the message in *error, when the press was refused.
bool Refused(const QPointer<QWidget>& dialog, std::string* error) {
  if (dialog == nullptr) return false;
  const QString name = dialog->property("zvRefusedElement").toString();
  if (name.isEmpty()) return false;
  const QString label = dialog->property("zvRefusedLabel").toString();
  const QString text = dialog->property("zvRefusedText").toString();
  const QString reason = dialog->property("zvRefusedReason").toString();
  std::string field = "the field \"" + name.toStdString() + "\"";
  // The label of its row, when it names it (not a sign such as "+").
  const bool names = std::any_of(label.cbegin(), label.cend(), [](QChar c) { return c.isLetter(); });
  if (names && label != name) field += " (\"" + label.toStdString() + "\")";
  *error = "the dialog \"" + dialog->windowTitle().toStdString() + "\" refused " +
           (text.isEmpty() ? field : "\"" + text.toStdString() + "\" in " + field);
  if (!reason.isEmpty()) *error += ": " + reason.toStdString();
  return true;
}

// Sets the element values of a Qt dialog and presses its button, finding
// widgets by object name (buttons also by their text). A name reaches the
// elements a user sees (visible and enabled before hidden or disabled ones);
// a name that still reaches several, or reaches only a disabled element,
// fails with a message that names them.
bool ApplyAnswer(QWidget* dialog, const PromptAnswer& answer, std::string* error) {
  if (auto* files = qobject_cast<QFileDialog*>(dialog)) return AnswerFileDialog(files, answer, error);
  for (const auto& [name, value] : answer.values) {
    QList<QWidget*> found = Named(dialog, name);
    if (found.isEmpty()) {
      // A tab row by its key: the tab of that caption or value.
      QTabBar* tabs = nullptr;
      for (QTabBar* bar : dialog->findChildren<QTabBar*>())
        if (bar->property("zvTabKey").toString() == Q(name)) tabs = bar;
      if (tabs != nullptr) {
        if (PickTab(dialog, value, error, Q(name))) continue;
        if (error->empty())
          *error =
              "the tabs \"" + name + "\" have no tab \"" + value + "\"" + TakesClause(AcceptedValues(tabs, dialog));
        return false;
      }
      *error = "the dialog has no element named \"" + name + "\"";
      return false;
    }
    // A value goes to an element that holds one: a push button that shares
    // the name (the OK button is control 1, as a field may be) takes none.
    QList<QWidget*> holders;
    for (QWidget* w : found) {
      auto* b = qobject_cast<QAbstractButton*>(w);
      if (b == nullptr || b->isCheckable() || qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w))
        holders.append(w);
    }
    if (!holders.isEmpty()) found = holders;
    // Radio buttons of one key: the one whose exported value is the value.
    QList<QWidget*> radios;
    for (QWidget* w : found)
      if (qobject_cast<QRadioButton*>(w) != nullptr) radios.append(w);
    if (radios.size() > 1) {
      const std::string wanted = Truthy(value)                                                           ? "1"
                                 : (value == "0" || value == "false" || value == "off" || value == "no") ? "0"
                                                                                                         : value;
      QList<QWidget*> chosen;
      for (QWidget* r : radios) {
        const std::string exported = r->property("zvExportValue").toString().toStdString();
        if (exported == value || exported == wanted) chosen.append(r);
      }
      if (chosen.isEmpty()) {
        *error = "the radio buttons \"" + name + "\" have no value \"" + value + "\"" +
                 TakesClause(AcceptedValues(radios[0], dialog));
        return false;
      }
      chosen = Reachable(chosen, dialog);
      if (std::string why = Unusable("\"" + name + "=" + value + "\"", chosen, dialog); !why.empty()) {
        *error = why;
        return false;
      }
      auto* r = static_cast<QRadioButton*>(chosen[0]);
      if (!r->isChecked()) r->click();
      continue;
    }
    const QList<QWidget*> reachable = Reachable(found, dialog);
    if (std::string why = Unusable("the name \"" + name + "\"", reachable, dialog); !why.empty()) {
      *error = why;
      return false;
    }
    QWidget* w = reachable[0];
    double number = 0;
    const bool isNumber = ParseNumber(value, &number);
    const std::vector<int> itemNumbers = ItemNumbers(value);
    if (auto* e = qobject_cast<QLineEdit*>(w)) {
      e->setText(Q(value));
    } else if (auto* t = qobject_cast<QTextEdit*>(w)) {
      t->setPlainText(Q(value));
    } else if (auto* p = qobject_cast<QPlainTextEdit*>(w)) {
      p->setPlainText(Q(value));
    } else if (qobject_cast<QComboBox*>(w) != nullptr || qobject_cast<QListWidget*>(w) != nullptr) {
      // A pull-down's or list's item by its text, its number or the start of
      // its text ("US Letter" for "US Letter (...)").
      const QStringList items = AcceptedValues(w, dialog);
      qsizetype index = items.indexOf(Q(value));
      for (qsizetype i = 0; index < 0 && i < items.size(); ++i)
        if (SameCaption(items[i], Q(value))) index = i;
      // The value the item exports (a pull-down of the framework: "Separate"
      // for "Scale width and height separately"), as a radio group takes it.
      if (index < 0) index = w->property("zvItemValues").toStringList().indexOf(Q(value));
      if (index < 0 && isNumber) index = static_cast<qsizetype>(number);
      for (qsizetype i = 0; index < 0 && i < items.size(); ++i)
        if (items[i].startsWith(Q(value), Qt::CaseInsensitive)) index = i;
      if (index < 0 || index >= items.size()) {
        *error = "the list \"" + name + "\" has no item \"" + value + "\"" + TakesClause(items);
        return false;
      }
      // As a user's choice: the dialog hears of it.
      if (auto* c = qobject_cast<QComboBox*>(w)) {
        c->setCurrentIndex(static_cast<int>(index));
        emit c->activated(static_cast<int>(index));
      } else {
        static_cast<QListWidget*>(w)->setCurrentRow(static_cast<int>(index), QItemSelectionModel::ClearAndSelect);
      }
    } else if (auto* tree = qobject_cast<QTreeWidget*>(w); tree && !itemNumbers.empty()) {
      // Outline items by their numbers ("#3", several as "#1,#4" where the
      // outline takes several), selected as a user's clicks would select them.
      QList<QTreeWidgetItem*> items;
      for (const int wanted : itemNumbers) {
        QTreeWidgetItem* item = nullptr;
        for (QTreeWidgetItemIterator it(tree); *it && !item; ++it)
          if ((*it)->data(0, Qt::UserRole).toInt() == wanted) item = *it;
        if (item == nullptr) {
          *error = "the outline \"" + name + "\" has no item #" + std::to_string(wanted);
          return false;
        }
        items.append(item);
      }
      if (items.size() > 1 && tree->selectionMode() == QAbstractItemView::SingleSelection) {
        *error = "the outline \"" + name + "\" takes one item at a time";
        return false;
      }
      for (QTreeWidgetItem* item : items)
        for (QTreeWidgetItem* p = item->parent(); p; p = p->parent()) p->setExpanded(true);
      tree->setCurrentItem(items.front(), 0, QItemSelectionModel::ClearAndSelect);
      for (QTreeWidgetItem* item : items.mid(1)) item->setSelected(true);
    } else if (auto* tree = qobject_cast<QTreeWidget*>(w)) {
      // An outline's item by its caption (else the start of it), chosen as
      // a user's click would choose it.
      QList<QTreeWidgetItem*> found = tree->findItems(Q(value), Qt::MatchExactly | Qt::MatchRecursive);
      if (found.isEmpty()) found = tree->findItems(Q(value), Qt::MatchStartsWith | Qt::MatchRecursive);
      if (found.isEmpty()) {
        *error = "the outline \"" + name + "\" has no item \"" + value + "\"";
        return false;
      }
      tree->setCurrentItem(found.front());
    } else if (auto* s = qobject_cast<QSpinBox*>(w); s && isNumber) {
      s->setValue(static_cast<int>(number));
    } else if (auto* d = qobject_cast<QDoubleSpinBox*>(w); d && isNumber) {
      d->setValue(number);
    } else if (auto* sl = qobject_cast<QAbstractSlider*>(w); sl && isNumber) {
      sl->setValue(static_cast<int>(number));
    } else if (auto* b = qobject_cast<QAbstractButton*>(w); b && b->isCheckable()) {
      if (b->isChecked() != Truthy(value)) b->click();  // as a user's click: the dialog hears of it
    } else {
      *error = "cannot set the element \"" + name + "\" to \"" + value + "\"";
      return false;
    }
  }
  if (answer.button == "-") return true;  // values only, no button pressed
  // "<Return>" and "<Escape>" press the key as a user would: at the element
  // with the focus, handed on to the window when that element ignores it.
  if (answer.button == "<Return>" || answer.button == "<Escape>") {
    QWidget* target = dialog->focusWidget() != nullptr && dialog->isAncestorOf(dialog->focusWidget())
                          ? dialog->focusWidget()
                          : dialog;
    QKeyEvent press(QEvent::KeyPress, answer.button == "<Return>" ? Qt::Key_Return : Qt::Key_Escape, Qt::NoModifier);
    ForgetRefusal(dialog);
    QPointer<QWidget> guard(dialog);
    QApplication::sendEvent(target, &press);
    return !Refused(guard, error);
  }
  // A button by its object name, else its text, else the label of its row.
  QList<QWidget*> buttons;
  for (QAbstractButton* b : dialog->findChildren<QAbstractButton*>(Q(answer.button))) buttons.append(b);
  if (buttons.isEmpty()) {
    for (QAbstractButton* b : dialog->findChildren<QAbstractButton*>()) {
      if (ButtonCalled(b, answer.button)) buttons.append(b);
    }
  }
  if (buttons.isEmpty()) buttons = Named<QAbstractButton>(dialog, answer.button);
  // A tab of that caption or value goes before radio buttons and check boxes
  // of that name (a tab "Rotate" beside a radio group "Rotate"), not before
  // a push button.
  const bool anyPushButton = std::any_of(buttons.cbegin(), buttons.cend(), [](QWidget* b) {
    return !static_cast<QAbstractButton*>(b)->isCheckable() && !qobject_cast<QRadioButton*>(b) &&
           !qobject_cast<QCheckBox*>(b);
  });
  if (!anyPushButton && PickTab(dialog, answer.button, error)) return true;
  if (!error->empty()) return false;
  if (buttons.isEmpty()) {
    *error = "the dialog has no button \"" + answer.button + "\"";
    return false;
  }
  buttons = Reachable(buttons, dialog);
  if (std::string why = Unusable("the button \"" + answer.button + "\"", buttons, dialog); !why.empty()) {
    *error = why;
    return false;
  }
  ForgetRefusal(dialog);
  QPointer<QWidget> guard(dialog);
  static_cast<QAbstractButton*>(buttons[0])->click();
  return !Refused(guard, error);
}

class Runner : public QObject {
 public:
  Runner(ScriptProgram& program, std::string name, const std::vector<ScriptStep>& steps)
      : program_(program), name_(std::move(name)), steps_(steps), outOfMemoryAtStart_(program.OutOfMemoryCount()) {}

  // ownLoops: the program runs modal dialogs of its own while the steps run
  // (the installer), so the end of the steps leaves its loops alone and a
  // dialog that shows later, with no step left for it, fails the run.
  void Start(bool ownLoops) {
    ownLoops_ = ownLoops;
    qApp->installEventFilter(this);
    Schedule();
  }
  bool Failed() const { return failed_; }
  bool Done() const { return done_; }
  // The program's own loops have ended: from now on the runner ends the
  // application's loop, which runs what is left of the steps.
  void ProgramEnded() { ownLoops_ = false; }

 protected:
  // A modal dialog that shows while an answer is queued gets that answer; a
  // popup menu that shows while a choice is queued gets that choice.
  bool eventFilter(QObject* object, QEvent* event) override {
    if (event->type() == QEvent::Show && object->isWidgetType()) {
      auto* w = static_cast<QWidget*>(object);
      if (auto* menu = qobject_cast<QMenu*>(w); menu && program_.QueuedChoices() > 0) {
        PopupChoice choice;
        program_.TakeChoice(&choice);
        ++pendingAnswers_;
        QPointer<QMenu> guard(menu);
        QTimer::singleShot(0, this, [this, guard, choice] {
          --pendingAnswers_;
          std::string error;
          if (guard == nullptr) Fail(choice.line, "choose: the popup menu closed before the choice");
          else if (!ChooseInPopup(guard, choice.item, &error)) Fail(choice.line, "choose: " + error);
        });
        return false;
      }
      if (w->isWindow() && w->isModal() && done_ && ownLoops_) {
        // The steps are over (or one failed) while the program goes on with
        // dialogs of its own: nothing may wait for a person.
        QPointer<QWidget> guard(w);
        QTimer::singleShot(0, this, [this, guard] {
          if (guard == nullptr || !guard->isVisible()) return;
          if (!failed_) {
            failed_ = true;
            Report(current_, "the dialog \"" + guard->windowTitle().toStdString() +
                                 "\" was left unanswered (no answer step for it)");
          }
          guard->close();
        });
        return false;
      }
      if (w->isWindow() && w->isModal() && program_.QueuedAnswers() > 0) {
        PromptAnswer answer;
        program_.TakeAnswer(&answer);
        HandAnswer(w, std::move(answer), 0);
      }
    }
    return false;
  }

 private:
  void Schedule() {
    QTimer::singleShot(0, this, [this] { RunNext(); });
  }

  // Applies a queued answer to the dialog from the event loop. afterLine is
  // the line of the answer the dialog took before when it gets this one
  // because it stayed open (0 for a dialog that has just shown).
  void HandAnswer(QWidget* dialog, PromptAnswer answer, int afterLine) {
    ++pendingAnswers_;
    QPointer<QWidget> guard(dialog);
    const std::string title = dialog->windowTitle().toStdString();
    QTimer::singleShot(0, this, [this, guard, answer, afterLine, title] {
      --pendingAnswers_;
      if (done_) return;
      std::string error;
      if (guard == nullptr) {
        Fail(answer.line,
             "answer: the dialog \"" + title + "\" closed before the answer \"" + answer.button + "\" reached it");
        return;
      }
      if (!ApplyAnswer(guard, answer, &error)) {
        if (afterLine > 0)
          error = "the dialog \"" + title + "\" stayed open after the answer of line " + std::to_string(afterLine) +
                  " and cannot take the answer \"" + answer.button + "\": " + error;
        Fail(answer.line, "answer: " + error);
        return;
      }
      if (guard != nullptr) AnswerAgainWhenWaiting(guard, answer.line);
    });
  }

  // A dialog that is still open and in front a moment after its answer waits
  // again: it came back from a sub-dialog the answer opened, an alert
  // refused what the answer set, or the answer only picked a tab or set
  // values. The next queued answer is its own, once the script has nothing
  // else to run before it (the steps that run now may answer it directly)
  // than a step that waits.
  // A dialog the answer closed is gone by then (its modal run has ended).
  void AnswerAgainWhenWaiting(QPointer<QWidget> dialog, int line) {
    QTimer::singleShot(20, this, [this, dialog, line] {
      if (done_ || dialog == nullptr || !dialog->isVisible()) return;
      if (QApplication::activeModalWidget() != dialog || QApplication::activePopupWidget() != nullptr) return;
      if (pendingAnswers_ > 0 || program_.QueuedAnswers() == 0) return;
      // A step the program holds (pdfhost's save while a command runs) waits
      // as `wait` does: for the command, and so for this dialog's answer.
      const bool scriptWaits =
          next_ >= steps_.size() || steps_[next_].verb == "wait" || program_.StepWaits(steps_[next_]);
      if (!scriptWaits) {
        AnswerAgainWhenWaiting(dialog, line);
        return;
      }
      PromptAnswer next;
      program_.TakeAnswer(&next);
      HandAnswer(dialog, std::move(next), line);
    });
  }

  // The modal dialog that waits for an answer no step will give: it is in
  // front, no answer is queued for it or on its way, and the script has no
  // answer step left to run now. Null otherwise.
  QWidget* UnansweredDialog() const {
    if (pendingAnswers_ > 0) return nullptr;
    if (QWidget* popup = QApplication::activePopupWidget(); popup && program_.QueuedChoices() == 0) return popup;
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr || program_.QueuedAnswers() > 0) return nullptr;
    return modal;
  }

  // Fails the step that opened a dialog nobody answers, after it has stayed
  // so for a moment (an answer may be on its way through the event loop).
  // True when it failed.
  bool FailIfUnanswered() {
    QWidget* modal = UnansweredDialog();
    if (modal == nullptr) {
      unansweredTries_ = 0;
      return false;
    }
    if (++unansweredTries_ < 50) return false;
    const ScriptStep* opener = running_.empty() ? nullptr : running_.back();
    std::string what = qobject_cast<QMenu*>(modal) ? "a popup menu was left without a choice (no choose step for it)"
                                                   : "the dialog \"" + modal->windowTitle().toStdString() +
                                                         "\" was left unanswered (no answer step for it)";
    // An error alert shown meanwhile is why the dialog stayed open.
    if (!alertsAtStart_.empty() && program_.ErrorAlerts() > alertsAtStart_.back())
      what += " after the alert \"" + program_.LastErrorAlert() + "\"";
    Fail(opener ? opener->line : current_, (opener ? opener->verb + ": " : std::string()) + what);
    return true;
  }

  void RunNext() {
    if (done_) return;
    if (next_ >= steps_.size()) {
      Finish();
      return;
    }
    const ScriptStep& coming = steps_[next_];
    const bool held = program_.StepWaits(coming);
    if ((coming.verb == "wait" && executing_ > 0) || held) {
      // A step before is still waiting in a modal run: try again from the
      // outer loop once it has returned (at most about a minute), unless it
      // waits for a dialog that no step answers. A step the program holds
      // (pdfhost's save while a command runs) waits for as long as the
      // command works, however long that is.
      if (FailIfUnanswered()) return;
      if (!held && ++waitTries_ > 6000) {
        std::string what = coming.verb + ": the steps before it did not finish";
        if (QWidget* modal = QApplication::activeModalWidget())
          what += " (the dialog \"" + modal->windowTitle().toStdString() + "\" is open";
        else what += " (no dialog is open";
        if (program_.QueuedAnswers() > 0)
          what += ", " + std::to_string(program_.QueuedAnswers()) + " answers are queued";
        Fail(coming.line, what + ")");
        return;
      }
      QTimer::singleShot(10, this, [this] { RunNext(); });
      return;
    }
    // Under a window system a window shown is on screen (mapped, stacked by
    // the window manager) only once the server says it is exposed, and its
    // place is known once the window manager has told its frame: the next
    // step waits for both, at most about 5 s (a window hidden wholly behind
    // others is never exposed).
    if (QGuiApplication::platformName() != "offscreen" && ++showTries_ <= 500) {
      const QWidgetList shown = QApplication::topLevelWidgets();
      if (std::any_of(shown.cbegin(), shown.cend(), [](QWidget* w) {
            if (!w->isVisible() || w->windowHandle() == nullptr) return false;
            const bool framed =
                !(w->windowFlags() & Qt::FramelessWindowHint) &&
                (w->windowType() == Qt::Window || w->windowType() == Qt::Dialog || w->windowType() == Qt::Tool);
            return !w->windowHandle()->isExposed() || (framed && w->frameGeometry() == w->geometry());
          })) {
        QTimer::singleShot(10, this, [this] { RunNext(); });
        return;
      }
    }
    // After a move the next step waits until the window's frame stands where
    // it was put (at most about 5 s): a window manager that had not framed a
    // window just shown yet places it anew once it knows its frame.
    if (moved_ && moved_->isVisible() &&
        (moved_->frameGeometry().topLeft() != movedTo_ || moved_->pos() != movedTo_ ||
         moved_->frameGeometry() == moved_->geometry()) &&
        ++moveTries_ <= 500) {
      if (moveTries_ % 50 == 0) moved_->move(movedTo_);
      QTimer::singleShot(10, this, [this] { RunNext(); });
      return;
    }
    moved_ = nullptr;
    moveTries_ = 0;
    // A focus step waits until the window it names has the keyboard focus:
    // the window system gives it in its own time (at most about 30 s).
    if (steps_[next_].verb == "focus" && ++focusTries_ <= 3000 && !HasFocus(steps_[next_].args[0])) {
      QTimer::singleShot(10, this, [this] { RunNext(); });
      return;
    }
    showTries_ = 0;
    focusTries_ = 0;
    waitTries_ = 0;
    unansweredTries_ = 0;
    const ScriptStep& step = steps_[next_++];
    current_ = step.line;
    // The next step runs from whatever loop runs once this step waits (a
    // modal dialog) or returns.
    Schedule();
    const int alertsBefore = program_.ErrorAlerts();
    ++executing_;
    running_.push_back(&step);
    alertsAtStart_.push_back(alertsBefore);
    std::string error;
    bool ok = false;
    bool outOfMemory = false;
    try {
      ok = Execute(step, &error);
      if (ok && program_.ErrorAlerts() > alertsBefore) {
        // The command reported an error (the plug-in's failures come here
        // as the host's stop alert): the step failed, whatever it returned.
        ok = false;
        error = "failed: " + program_.LastErrorAlert();
      }
    } catch (const HostException& e) {
      error = ErrorText(e);
      outOfMemory = e.system() == ErrSysNone && ErrGetCode(e.code()) == genErrNoMemory;
    } catch (const std::bad_alloc&) {
      outOfMemory = true;
    } catch (const std::exception& e) {
      error = e.what();
    }
    // A step that failed after memory ran out in the run failed for want of
    // it, whatever reported the failure (an alert, a host error of another
    // kind, a library's own words, a window a step before could not open).
    if (!ok && program_.OutOfMemoryCount() != outOfMemoryAtStart_) outOfMemory = true;
    running_.pop_back();
    alertsAtStart_.pop_back();
    --executing_;
    // A choice the host's popup could not find fails the script at its line.
    if (PopupChoice fault; program_.TakeChoiceFault(&fault) && !done_) {
      Fail(fault.line, "choose: the popup menu has no item \"" + fault.item + "\"");
      return;
    }
    // Running out of memory is said in the one wording of both faces,
    // "pdfhost: Out of memory: WHERE", with the step it stopped.
    if (outOfMemory && !done_) {
      const std::string text = ErrorText(HostException(ErrBuildCode(ErrAlways, ErrSysNone, genErrNoMemory)));
      std::fprintf(stderr, "%s: %s: %s:%d: %s\n", program_.Name().c_str(), text.c_str(), name_.c_str(), step.line,
                   step.verb.c_str());
      EndFailed();
      return;
    }
    if (!ok && !done_) Fail(step.line, step.verb + ": " + error);
  }

  void Finish() {
    if (executing_ > 0 || (ownLoops_ && QApplication::activeModalWidget() != nullptr)) {
      // A step is still waiting in a modal run: give the dialog time to
      // close after the last answer, then give up.
      if (FailIfUnanswered()) return;
      if (++finishTries_ > 200) {
        Fail(current_, "the script ended while a dialog was still open");
        return;
      }
      QTimer::singleShot(10, this, [this] { Finish(); });
      return;
    }
    // An answer that no dialog, alert or panel took was meant for something
    // that never came: the script did not do what it says.
    PromptAnswer unused;
    if (program_.TakeAnswer(&unused)) {
      Fail(unused.line, "answer: no dialog, alert or file panel came to take the answer \"" + unused.button + "\"");
      return;
    }
    PopupChoice unchosen;
    if (program_.TakeChoice(&unchosen)) {
      Fail(unchosen.line, "choose: no popup menu came to take the choice \"" + unchosen.item + "\"");
      return;
    }
    done_ = true;
    if (!ownLoops_) QCoreApplication::exit(failed_ ? 1 : 0);
  }

  void Fail(int line, const std::string& message) {
    if (done_) return;
    Report(line, message);
    EndFailed();
  }

  // Ends the run as failed, once what failed was said.
  void EndFailed() {
    failed_ = true;
    done_ = true;
    // The application's loops end here (first, so that a dialog a closing
    // one opens returns at once); a program's own loops end with their
    // dialogs, and a dialog that shows later is closed at once.
    if (!ownLoops_) QCoreApplication::exit(1);
    CloseRunDialogs();
  }

  // Ends every popup and modal dialog the run has open, innermost first: a
  // dialog opened from another (a file panel over the installer's dialog, an
  // alert over a wizard) runs a loop nested in that one's, and each loop
  // returns only once the dialogs above it have closed. A dialog that
  // refuses to close is hidden, which ends its modal run too.
  static void CloseRunDialogs() {
    while (QWidget* popup = QApplication::activePopupWidget()) {
      popup->close();
      if (QApplication::activePopupWidget() == popup) popup->hide();
      if (QApplication::activePopupWidget() == popup) break;
    }
    std::vector<QPointer<QWidget>> closed;
    while (QWidget* modal = QApplication::activeModalWidget()) {
      if (std::find(closed.begin(), closed.end(), modal) != closed.end()) {
        modal->hide();
        if (QApplication::activeModalWidget() == modal) break;
        continue;
      }
      closed.emplace_back(modal);
      modal->close();
    }
  }

  // Whether the window of that name (title, modeless class name, or "main"
  // for the program's main window) is the one with the keyboard focus, as
  // the program and the window manager both say.
  bool HasFocus(const std::string& name) const {
    QWidget* w = name == "main" ? program_.MainWindow() : WindowNamed(name);
    return w != nullptr && w->isVisible() && QApplication::activeWindow() == w && WindowManagerMadeActive(w);
  }

  // Presses the keys one after another at the window that has the keyboard
  // focus, as the window system delivers them: shortcuts and menus first,
  // then the focus widget (an open popup menu takes them while it is open).
  static bool PressKeys(const std::vector<std::string>& keys, std::string* error) {
    for (const std::string& written : keys) {
      const QKeySequence sequence = QKeySequence::fromString(Q(written), QKeySequence::PortableText);
      if (sequence.count() != 1 || sequence[0].key() == Qt::Key_unknown) {
        *error = "\"" + written + "\" is not one key (such as Right, Ctrl+Tab, Alt+F, F10 or Escape)";
        return false;
      }
      const QKeyCombination combination = sequence[0];
      QWindow* window = QGuiApplication::focusWindow();
      if (window == nullptr) {
        *error = "no window of the program has the keyboard focus for " + written;
        return false;
      }
      // A letter, digit or sign without Ctrl, Alt or Meta types itself.
      QString text;
      const int key = combination.key();
      if (!(combination.keyboardModifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) &&
          key >= Qt::Key_Space && key <= Qt::Key_AsciiTilde) {
        text = QString(QChar(key));
        if (!(combination.keyboardModifiers() & Qt::ShiftModifier)) text = text.toLower();
      }
      QPointer<QWindow> target(window);
      qt_handleKeyEvent(window, QEvent::KeyPress, key, combination.keyboardModifiers(), text);
      // The press may have closed the window (Escape) or moved the focus.
      if (QWindow* now = target ? target.data() : QGuiApplication::focusWindow())
        qt_handleKeyEvent(now, QEvent::KeyRelease, key, combination.keyboardModifiers(), text);
    }
    return true;
  }

  void Report(int line, const std::string& message) const {
    std::fprintf(stderr, "%s: %s:%d: %s\n", program_.Name().c_str(), name_.c_str(), line, message.c_str());
  }

  bool Execute(const ScriptStep& s, std::string* error) {
    const auto& a = s.args;
    // The program's own steps first (pdfhost's documents, menus and tools).
    bool handled = false;
    const bool ok = program_.RunOwnStep(s, error, &handled);
    if (handled) return ok;
    if (s.verb == "answer" || s.verb == "press") {
      // "@WINDOW" first: at once, in that open window (by title or modeless
      // class name); the button "-" presses none.
      size_t first = 0;
      QWidget* window = nullptr;
      if (a[0].size() > 1 && a[0][0] == '@') {
        window = WindowNamed(a[0].substr(1));
        if (window == nullptr) {
          *error = "no open window is titled or of the class \"" + a[0].substr(1) + "\"";
          return false;
        }
        if (a.size() < 2) {
          *error = "expected a button (or -) after the window";
          return false;
        }
        first = 1;
      }
      PromptAnswer answer;
      answer.button = a[first];
      answer.line = s.line;
      for (size_t i = first + 1; i < a.size(); ++i) {
        const size_t eq = a[i].find('=');
        if (eq == std::string::npos || eq == 0) {
          *error = "expected NAME=VALUE, not \"" + a[i] + "\"";
          return false;
        }
        answer.values.emplace_back(a[i].substr(0, eq), a[i].substr(eq + 1));
      }
      if (window != nullptr) return ApplyAnswer(window, answer, error);
      if (s.verb == "answer") {
        // A file dialog's answer (Open or Save with file=PATH) given while a
        // dialog without that button is open waits for the file dialog that
        // one opens next (its Browse), which takes a queued answer only.
        QWidget* modal = QApplication::activeModalWidget();
        const bool forFileDialog = (Q(answer.button).compare("Open", Qt::CaseInsensitive) == 0 ||
                                    Q(answer.button).compare("Save", Qt::CaseInsensitive) == 0) &&
                                   answer.values.size() == 1 && answer.values[0].first == "file";
        if (modal != nullptr && !(forFileDialog && FindButton(modal, answer.button) == nullptr))
          return ApplyAnswer(modal, answer, error);
        program_.QueueAnswer(std::move(answer));
        return true;
      }
      // press: a modeless window (one that a modal answer never reaches):
      // the values are set and the button pressed now.
      window = ModelessWindowWithButton(answer.button);
      if (window == nullptr) {
        *error = "no open window has a button \"" + answer.button + "\"";
        return false;
      }
      return ApplyAnswer(window, answer, error);
    }
    if (s.verb == "rightclick") {
      // A right click on the element of the window (its middle), else on the
      // window's top left corner.
      QWidget* window = WindowNamed(a[0]);
      if (window == nullptr) {
        *error = "no open window is titled or of the class \"" + a[0] + "\"";
        return false;
      }
      if (a.size() < 2) {
        RightClick(window, QPoint(2, 2), program_.HeldModifiers());
        return true;
      }
      QList<QWidget*> found = Reachable(Named(window, a[1]), window);
      // Panel buttons and group boxes have no names of their own: also by
      // their text (without "&", ignoring case).
      if (found.isEmpty()) {
        if (QAbstractButton* button = FindButton(window, a[1])) found.append(button);
        for (QGroupBox* box : window->findChildren<QGroupBox*>())
          if (found.isEmpty() && box->title().remove('&').compare(Q(a[1]), Qt::CaseInsensitive) == 0) found.append(box);
      }
      if (found.isEmpty()) {
        *error = "the window has no element named \"" + a[1] + "\"";
        return false;
      }
      if (std::string why = Unusable("the element \"" + a[1] + "\"", found, window); !why.empty()) {
        *error = why;
        return false;
      }
      RightClick(found[0], found[0]->rect().center(), program_.HeldModifiers());
      return true;
    }
    if (s.verb == "move") {
      // Moves the window's frame, title bar included, to the screen point, as
      // a user's drag of its title bar does.
      QWidget* window = WindowNamed(a[0]);
      if (window == nullptr) {
        *error = "no open window is titled or of the class \"" + a[0] + "\"";
        return false;
      }
      double x = 0, y = 0;
      constexpr double kFar = 100000;  // beyond every screen, well inside an int
      if (!ParseNumber(a[1], &x) || !ParseNumber(a[2], &y) || !(std::fabs(x) <= kFar) || !(std::fabs(y) <= kFar)) {
        *error = "expected a screen point X Y in pixels, each from -100000 to 100000";
        return false;
      }
      const QPoint to(static_cast<int>(x), static_cast<int>(y));
      window->move(to);
      moved_ = window;
      movedTo_ = to;
      return true;
    }
    if (s.verb == "choose") {
      // In the popup menu open now, else in the next one to open.
      if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) return ChooseInPopup(menu, a[0], error);
      program_.QueueChoice(PopupChoice{a[0], s.line});
      return true;
    }
    if (s.verb == "windows") {
      const std::string text = DescribeWindows(program_.MainWindow());
      std::fwrite(text.data(), 1, text.size(), stdout);
      std::fflush(stdout);
      return true;
    }
    if (s.verb == "buttons") {
      // The push buttons a user sees in the window in front, row by row and
      // left to right, as "buttons: Back | Cancel | Next".
      QWidget* w = WindowInFront(program_.MainWindow(), program_.MainWindowInFront());
      if (w == nullptr) {
        *error = "no dialog or window is open";
        return false;
      }
      std::vector<std::pair<QPoint, std::string>> shown;
      for (QAbstractButton* b : w->findChildren<QAbstractButton*>()) {
        if (b->isCheckable() || !b->isVisibleTo(w) || b->text().isEmpty()) continue;
        const QPoint at = b->mapTo(w, QPoint(0, 0));
        shown.emplace_back(QPoint(at.x(), at.y() + b->height() / 2), b->text().remove('&').toStdString());
      }
      // Buttons whose middles lie within 8 pixels of a row's first share it.
      std::sort(shown.begin(), shown.end(), [](const auto& x, const auto& y) { return x.first.y() < y.first.y(); });
      int rowTop = shown.empty() ? 0 : shown[0].first.y();
      for (auto& entry : shown) {
        if (entry.first.y() - rowTop > 8) rowTop = entry.first.y();
        entry.first.setY(rowTop);
      }
      std::stable_sort(shown.begin(), shown.end(), [](const auto& x, const auto& y) {
        return x.first.y() != y.first.y() ? x.first.y() < y.first.y() : x.first.x() < y.first.x();
      });
      std::string text = "buttons:";
      for (size_t i = 0; i < shown.size(); ++i) text += (i == 0 ? " " : " | ") + shown[i].second;
      text += "\n";
      std::fwrite(text.data(), 1, text.size(), stdout);
      std::fflush(stdout);
      return true;
    }
    if (s.verb == "wait") return true;  // RunNext held it until the steps before it finished
    if (s.verb == "focus") {
      // RunNext held it until the window had the focus, or gave up.
      if (HasFocus(a[0])) return true;
      QWidget* active = QApplication::activeWindow();
      *error =
          "the window \"" + a[0] + "\" does not have the keyboard focus: " +
          (active == nullptr                 ? std::string("no window of the program has it")
           : active == program_.MainWindow() ? std::string("the main window has it")
                                             : "the window \"" + active->windowTitle().toStdString() + "\" has it");
      return false;
    }
    if (s.verb == "key") return PressKeys(a, error);
    if (s.verb == "activate") {
      // Asks the window system to give the window the keyboard focus, as a
      // user's click on its title bar does; `focus` waits until it has it.
      QWidget* window = a[0] == "main" ? program_.MainWindow() : WindowNamed(a[0]);
      if (window == nullptr || !window->isVisible()) {
        *error = "no open window is titled or of the class \"" + a[0] + "\"";
        return false;
      }
      if (QGuiApplication::platformName() != "offscreen") window->raise();
      window->activateWindow();
      return true;
    }
    if (s.verb == "shot") {
      // The window of that title or modeless class name, else the open
      // dialog, else the active window, else the window of the front
      // document, as a PNG picture.
      // Asking for the main window first brings its menus and toolbars up to
      // date, also when the picture is of that window by its title.
      QWidget* main = program_.MainWindow();
      QWidget* w = a.size() > 1 ? WindowNamed(a[1]) : WindowInFront(main, program_.MainWindowInFront());
      if (w == nullptr && a.size() > 1) {
        *error = "no window is titled or of the class \"" + a[1] + "\"";
        return false;
      }
      if (w == nullptr) {
        *error = "no dialog or window is open";
        return false;
      }
      if (const std::string why = ScriptWritePng(w->grab().toImage(), a[0]); !why.empty()) {
        *error = "the picture could not be written to " + a[0] + ": " + why;
        return false;
      }
      return true;
    }
    if (s.verb == "layout") {
      QWidget* w = WindowInFront(program_.MainWindow(), program_.MainWindowInFront());
      if (w == nullptr) {
        *error = "no dialog or window is open";
        return false;
      }
      // "layout pictures" checks only that the pictures and icons show.
      if (!a.empty() && a[0] != "pictures") {
        *error = "expected nothing or \"pictures\" after layout";
        return false;
      }
      for (const std::string& fault : a.empty() ? LayoutFaults(w) : PictureFaults(w))
        *error += (error->empty() ? "" : "; ") + fault;
      return error->empty();
    }
    *error = "unknown step";
    return false;
  }

  ScriptProgram& program_;
  std::string name_;
  const std::vector<ScriptStep>& steps_;
  const unsigned long outOfMemoryAtStart_;  // the program's count when the run began
  size_t next_ = 0;
  int current_ = 0;
  int executing_ = 0;
  int finishTries_ = 0;
  int waitTries_ = 0;
  int showTries_ = 0;
  int focusTries_ = 0;
  int moveTries_ = 0;
  // The window the last move step moved, and where its frame goes.
  QPointer<QWidget> moved_;
  QPoint movedTo_;
  int unansweredTries_ = 0;
  int pendingAnswers_ = 0;
  std::vector<const ScriptStep*> running_;  // the steps executing now, innermost last
  std::vector<int> alertsAtStart_;          // the error alerts shown before each of them began
  bool failed_ = false;
  bool done_ = false;
  bool ownLoops_ = false;
};

}  // namespace

bool ParseScript(const std::string& text, std::vector<ScriptStep>* steps, std::string* error) {
  std::istringstream in(text);
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // A NUL would cut a path or a name where the system reads it as a C string.
    if (line.find('\0') != std::string::npos) {
      *error = "line " + std::to_string(number) + ": the line holds a NUL character";
      return false;
    }
    std::vector<std::string> words;
    std::string why;
    if (!SplitWords(line, &words, &why)) {
      *error = "line " + std::to_string(number) + ": " + why;
      return false;
    }
    if (words.empty() || words[0][0] == '#') continue;
    ScriptStep step;
    step.line = number;
    step.verb = words[0];
    step.args.assign(words.begin() + 1, words.end());
    auto it = Specs().find(step.verb);
    if (it == Specs().end()) {
      *error = "line " + std::to_string(number) + ": unknown step \"" + step.verb + "\"";
      return false;
    }
    if (step.args.size() < it->second.minArgs || step.args.size() > it->second.maxArgs) {
      *error = "line " + std::to_string(number) + ": wrong number of arguments for \"" + step.verb + "\"";
      return false;
    }
    steps->push_back(std::move(step));
  }
  return true;
}

bool LoadScript(const std::string& path, std::vector<ScriptStep>* steps, std::string* error) {
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) {
    *error = "the script " + path + " is a folder, not a file";
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = "cannot read the script " + path;
    return false;
  }
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) {
    *error = "cannot read the script " + path;
    return false;
  }
  std::string why;
  if (!ParseScript(text.str(), steps, &why)) {
    *error = path + ": " + why;
    return false;
  }
  return true;
}

namespace {

// Two notices of Qt say nothing about a headless run and alone are dropped:
// that XDG_RUNTIME_DIR is not set (as in many containers and batch jobs; Qt
// then uses a private folder of its own), and the offscreen platform's
// "does not support propagateSizeHints()" (a window that changes its size
// limits while shown).
QtMessageHandler gQtHandler = nullptr;

bool IsHeadlessPlatformNotice(QtMsgType type, const QString& message) {
  if (type != QtWarningMsg) return false;
  return message.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set")) ||
         message == QLatin1String("This plugin does not support propagateSizeHints()");
}

void HeadlessQtMessages(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (IsHeadlessPlatformNotice(type, message)) return;
  if (gQtHandler != nullptr) gQtHandler(type, context, message);
  else std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
}

}  // namespace

void InstallHeadlessMessageFilter() { gQtHandler = qInstallMessageHandler(HeadlessQtMessages); }

bool ParseScriptNumber(const std::string& text, double* out) { return ParseNumber(text, out); }

bool IsSharedScriptStep(const std::string& verb) {
  static const std::set<std::string> shared = {"answer", "press", "choose", "rightclick", "windows", "buttons", "shot",
                                               "layout", "wait",  "move",   "key",        "focus",   "activate"};
  return shared.count(verb) > 0;
}

bool ScriptProgram::RunOwnStep(const ScriptStep&, std::string*, bool* handled) {
  *handled = false;
  return false;
}

bool ScriptProgram::TakeAnswer(PromptAnswer* answer) {
  if (answers_.empty()) return false;
  *answer = std::move(answers_.front());
  answers_.pop_front();
  return true;
}

bool ScriptProgram::TakeChoice(PopupChoice* choice) {
  if (choices_.empty()) return false;
  *choice = std::move(choices_.front());
  choices_.pop_front();
  return true;
}

int RunScript(ScriptProgram& program, const std::string& scriptName, const std::vector<ScriptStep>& steps,
              const std::function<void()>& body) {
  // Qt's own file dialogs, which a script answers like any dialog (a
  // platform's native panel is no widget a step could reach).
  QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
  Runner runner(program, scriptName, steps);
  runner.Start(static_cast<bool>(body));
  int status = 0;
  if (body) {
    body();
    runner.ProgramEnded();
    // What is left of the steps runs from the application's loop.
    if (!runner.Done()) status = QApplication::exec();
  } else {
    status = QApplication::exec();
  }
  qApp->removeEventFilter(&runner);
  return runner.Failed() ? 1 : status;
}

}  // namespace zvhost
