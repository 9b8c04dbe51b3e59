// The layout check of the headless face: finds a window's elements (the
// widgets the dialog layer names with a control number), measures their
// texts with their own fonts and compares the frames with one another and
// with the window.
#include "QtLayoutCheck.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QScrollBar>
#include <QTreeWidget>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTabWidget>
#include <QTextDocument>
#include <QWidget>
#include <cstdlib>
#include <functional>

namespace zvhost {
namespace {

struct Element {
  QWidget* widget;
  QRect frame;  // in the window's coordinates
};

// A text as drawn: "&" marks a mnemonic, "&&" is one ampersand.
QString Drawn(const QString& text) {
  QString out;
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] == '&' && i + 1 < text.size()) ++i;
    out += text[i];
  }
  return out;
}

std::string Describe(const Element& e) {
  std::string name = e.widget->objectName().toStdString();
  QString text;
  if (auto* label = qobject_cast<QLabel*>(e.widget)) text = label->text();
  else if (auto* button = qobject_cast<QAbstractButton*>(e.widget)) text = button->text();
  else if (auto* box = qobject_cast<QGroupBox*>(e.widget)) text = box->title();
  else if (auto* edit = qobject_cast<QLineEdit*>(e.widget))
    text = edit->text().isEmpty() ? edit->placeholderText() : "";
  text = Drawn(text).simplified();
  if (text.size() > 40) text = text.left(37) + "...";
  if (!text.isEmpty()) name += " \"" + text.toStdString() + "\"";
  return name;
}

std::string Size(QSize s) { return std::to_string(s.width()) + " x " + std::to_string(s.height()); }

// The room the element's text needs with its font; an empty size when the
// element shows no text of its own.
QSize NeededForText(QWidget* w) {
  const QFontMetrics fm(w->font());
  if (auto* label = qobject_cast<QLabel*>(w)) {
    if (label->text().isEmpty()) return {};
    if (label->wordWrap()) return {1, label->heightForWidth(label->width())};
    // Rich and plain texts alike: what the label would ask for itself.
    const QSize hint = label->sizeHint();
    return {hint.width(), std::min(hint.height(), fm.height() * std::max<int>(1, label->text().count('\n') + 1))};
  }
  if (auto* box = qobject_cast<QGroupBox*>(w)) {
    if (box->title().isEmpty()) return {};
    return {fm.horizontalAdvance(Drawn(box->title())) + 2 * fm.averageCharWidth(), fm.height()};
  }
  if (qobject_cast<QCheckBox*>(w) != nullptr || qobject_cast<QRadioButton*>(w) != nullptr) {
    auto* button = static_cast<QAbstractButton*>(w);
    if (button->text().isEmpty()) return {};
    // A title narrower than its one line wraps, where the button can wrap it.
    if (button->hasHeightForWidth() && button->width() < button->sizeHint().width())
      return {1, button->heightForWidth(button->width())};
    return {button->sizeHint().width(), fm.height()};
  }
  if (auto* combo = qobject_cast<QComboBox*>(w)) {
    // The chosen item's text in the field beside the arrow.
    if (combo->currentText().isEmpty()) return {};
    QStyleOptionComboBox option;
    option.initFrom(combo);
    option.editable = combo->isEditable();
    const QRect field =
        combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo);
    const int frame = combo->width() - field.width();
    return {fm.horizontalAdvance(combo->currentText()) + frame, fm.height()};
  }
  if (auto* edit = qobject_cast<QLineEdit*>(w)) {
    // The hint an empty field shows in its place.
    if (!edit->text().isEmpty() || edit->placeholderText().isEmpty()) return {};
    const QMargins margins = edit->textMargins();
    const int frame = 2 * w->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, w) + 4;
    return {fm.horizontalAdvance(edit->placeholderText()) + frame + margins.left() + margins.right(), fm.height()};
  }
  if (auto* button = qobject_cast<QPushButton*>(w)) {
    if (button->text().isEmpty()) return {};
    const int margin = w->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, w);
    int width = fm.horizontalAdvance(Drawn(button->text())) + margin;
    if (!button->icon().isNull()) width += button->iconSize().width() + 4;
    return {width, fm.height()};
  }
  return {};
}

// Elements that hold others: a box, a tab or page group, a scrolling area,
// and an element the dialog layer marks so (a disclosure triangle, whose
// frame holds the title beside its arrow).
bool HoldsOthers(QWidget* w) {
  return qobject_cast<QGroupBox*>(w) != nullptr || qobject_cast<QTabWidget*>(w) != nullptr ||
         qobject_cast<QStackedWidget*>(w) != nullptr || qobject_cast<QScrollArea*>(w) != nullptr ||
         w->property("zvHoldsOthers").toBool();
}

// The rectangle an element must lie in: the window, or the contents of the
// scrolling area the element scrolls in.
QRect Bounds(QWidget* window, QWidget* w) {
  for (QWidget* p = w->parentWidget(); p && p != window; p = p->parentWidget()) {
    if (auto* area = qobject_cast<QScrollArea*>(p)) {
      if (QWidget* contents = area->widget()) return {contents->mapTo(window, QPoint(0, 0)), contents->size()};
    }
  }
  return window->rect();
}

// The scrolling area an element scrolls in, or null.
QScrollArea* ScrollAreaOf(QWidget* window, QWidget* w) {
  for (QWidget* p = w->parentWidget(); p && p != window; p = p->parentWidget())
    if (auto* area = qobject_cast<QScrollArea*>(p)) return area;
  return nullptr;
}

// The part of an element's frame that shows: a scrolling element shows only within its
// area's viewport, so it cannot cover an element outside the area (one kept below it) elsewhere.
QRect ShownFrame(QWidget* window, QWidget* w, const QRect& frame) {
  QScrollArea* area = ScrollAreaOf(window, w);
  if (area == nullptr) return frame;
  QWidget* viewport = area->viewport();
  return frame.intersected(QRect(viewport->mapTo(window, QPoint(0, 0)), viewport->size()));
}

// The visible elements of the window with their frames in its coordinates.
std::vector<Element> VisibleElements(QWidget* window) {
  std::vector<Element> elements;
  for (QWidget* w : window->findChildren<QWidget*>()) {
    if (!w->property("zvControlNumber").isValid() || !w->isVisibleTo(window)) continue;
    if (w->width() <= 0 || w->height() <= 0) continue;
    elements.push_back({w, QRect(w->mapTo(window, QPoint(0, 0)), w->size())});
  }
  return elements;
}

bool ShowsEmptyFrame(const Element& e) {
  return e.widget->property("zvPicture").toBool() && !e.widget->property("zvHasPicture").toBool();
}

// The push buttons' order and place: the default button (the one Return
// presses) ends its row on the right, and in a modal window its row is the
// last, at the window's bottom margin: nothing lies below it (unless the
// dialog places it among other elements: a lone button, or one in a column
// beside others). Buttons whose middles lie within 8 pixels of
// each other share a row, as the `buttons` step counts them.
constexpr int kMostBelowButtons = 16;

void ButtonRowFaults(QWidget* window, const std::vector<Element>& elements, std::vector<std::string>* faults) {
  const auto isPush = [](const Element& e) {
    auto* b = qobject_cast<QPushButton*>(e.widget);
    return b != nullptr && !b->isCheckable() && !b->text().isEmpty();
  };
  for (const Element& d : elements) {
    if (!isPush(d) || !d.widget->property("zvDefaultButton").toBool()) continue;
    for (const Element& other : elements) {
      if (&other == &d || !isPush(other) || std::abs(other.frame.center().y() - d.frame.center().y()) > 8) continue;
      if (other.frame.left() > d.frame.left())
        faults->push_back(Describe(d) + " is the default button but " + Describe(other) + " stands to its right");
    }
    if (!window->isModal() || d.widget->property("zvLoneButton").toBool()) continue;
    // Beside other elements (a column of buttons next to a preview) it ends
    // only its column.
    bool beside = false;
    for (const Element& other : elements)
      beside |= !isPush(other) && !other.widget->isAncestorOf(d.widget) && other.frame.top() < d.frame.bottom() &&
                other.frame.bottom() > d.frame.top();
    if (beside) continue;
    // The content's margin is 10 points; a row further up leaves the room
    // below it empty.
    const int below = window->rect().bottom() - d.frame.bottom();
    if (below > kMostBelowButtons)
      faults->push_back(Describe(d) + " stands " + std::to_string(below) +
                        " points above the window's bottom: the buttons end the window");
    for (const Element& other : elements) {
      if (other.frame.top() <= d.frame.bottom() || other.widget->isAncestorOf(d.widget)) continue;
      faults->push_back(Describe(other) + " lies below the row of the default button " + Describe(d) +
                        ": the buttons end the window");
    }
  }
}

}  // namespace

std::vector<std::string> PictureFaults(QWidget* window) {
  std::vector<std::string> faults;
  if (window == nullptr) return faults;
  for (const Element& e : VisibleElements(window))
    if (ShowsEmptyFrame(e)) faults.push_back(Describe(e) + ": shows an empty frame (its picture did not load)");
  return faults;
}

// The width a title bar needs for the whole title: window managers draw it
// in a bold face of about the application's size, between the window's icon
// and its buttons (about 120 pixels). The plug-in's dialog layer sizes its
// windows by the same estimate (its TitleBarWidth); the check measures by
// itself, as the host cannot reach into the plug-in, and so also catches a
// window the layer did not size.
int TitleBarNeeds(const QString& title) {
  if (title.isEmpty()) return 0;
  QFont font = QApplication::font();
  font.setBold(true);
  return QFontMetrics(font).horizontalAdvance(title) + 120;
}

// The items of a list or tree that its width cuts short (they show with
// "..."): an item's text with its indent against the list's visible width,
// for the items shown (a collapsed branch's are not), where the list does not
// scroll sideways.
void ItemFaults(const Element& e, std::vector<std::string>* faults) {
  auto* view = qobject_cast<QAbstractItemView*>(e.widget);
  if (view == nullptr || view->horizontalScrollBar()->isVisible()) return;
  const QFontMetrics fm(view->font());
  const int room = view->viewport()->width();
  constexpr int kTextMargins = 8;  // the item's own margins either side of its text
  const auto check = [&](const QString& text, int indent) {
    const int needs = indent + fm.horizontalAdvance(text) + kTextMargins;
    if (needs > room)
      faults->push_back(Describe(e) + ": its item \"" + text.toStdString() + "\" needs " + std::to_string(needs) +
                        " but the list shows " + std::to_string(room));
  };
  if (auto* tree = qobject_cast<QTreeWidget*>(view)) {
    std::function<void(QTreeWidgetItem*, int)> walk = [&](QTreeWidgetItem* item, int depth) {
      if (item->isHidden()) return;
      check(item->text(0), tree->indentation() * (depth + (tree->rootIsDecorated() ? 1 : 0)));
      if (item->isExpanded())
        for (int i = 0; i < item->childCount(); ++i) walk(item->child(i), depth + 1);
    };
    for (int i = 0; i < tree->topLevelItemCount(); ++i) walk(tree->topLevelItem(i), 0);
  } else if (auto* list = qobject_cast<QListWidget*>(view)) {
    for (int i = 0; i < list->count(); ++i)
      if (!list->item(i)->isHidden()) check(list->item(i)->text(), 0);
  }
}

std::vector<std::string> LayoutFaults(QWidget* window) {
  std::vector<std::string> faults;
  if (window == nullptr) return faults;
  if (!(window->windowFlags() & Qt::FramelessWindowHint)) {
    const int needs = TitleBarNeeds(window->windowTitle());
    if (needs > window->frameGeometry().width())
      faults.push_back("the title \"" + window->windowTitle().toStdString() + "\" needs a window " +
                       std::to_string(needs) + " wide but the window is " +
                       std::to_string(window->frameGeometry().width()) + ": its title bar cuts it");
  }
  const std::vector<Element> elements = VisibleElements(window);
  for (const Element& e : elements) {
    const QSize needed = NeededForText(e.widget);
    if (!needed.isEmpty() && (needed.width() > e.frame.width() || needed.height() > e.frame.height()))
      faults.push_back(Describe(e) + ": its text needs " + Size(needed) + " but its frame is " + Size(e.frame.size()));
    if (!Bounds(window, e.widget).contains(e.frame)) faults.push_back(Describe(e) + ": lies outside the window");
    if (ShowsEmptyFrame(e)) faults.push_back(Describe(e) + ": shows an empty frame (its picture did not load)");
    ItemFaults(e, &faults);
  }
  for (std::size_t i = 0; i < elements.size(); ++i) {
    for (std::size_t j = i + 1; j < elements.size(); ++j) {
      const Element& a = elements[i];
      const Element& b = elements[j];
      if (a.widget->isAncestorOf(b.widget) || b.widget->isAncestorOf(a.widget)) continue;
      const bool sameArea = ScrollAreaOf(window, a.widget) == ScrollAreaOf(window, b.widget);
      const QRect common =
          sameArea ? a.frame.intersected(b.frame)
                   : ShownFrame(window, a.widget, a.frame).intersected(ShownFrame(window, b.widget, b.frame));
      if (common.isEmpty()) continue;
      if ((HoldsOthers(a.widget) && a.frame.contains(b.frame)) || (HoldsOthers(b.widget) && b.frame.contains(a.frame)))
        continue;
      faults.push_back(Describe(a) + " and " + Describe(b) + " overlap by " + Size(common.size()));
    }
  }
  ButtonRowFaults(window, elements, &faults);
  return faults;
}

}  // namespace zvhost
