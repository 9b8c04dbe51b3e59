// Item controls: the pop-up list (pull-down), the list (table) and the tree
// (outline). The tree keeps the flat item list of the framework (titles and
// levels, item number = position) and shows it as the pre-order of a tree.
#include <QApplication>
#include <QComboBox>
#include <QDrag>
#include <QDropEvent>
#include <QMimeData>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QListWidget>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <algorithm>
#include <cstdlib>
#include <limits>

#include "dialogs/DialogTrace.h"
#include "dialogs/ZvCtlActions.h"
#include "dialogs/ZvCtlDrag.h"
#include "dialogs/ZvCtlFilter.h"
#include "dialogs/cocoa/ZvCtlCocoaClasses.h"

namespace {
// Puts the framework's pop-up, list and tree elements on Qt widgets and sends their signals back
// as commands or notifications through ZvCtlCocoaFromQt. The pop-up writes added items straight
// into its combo box. The list and the tree only collect them, and EndUpdateItems fills the
// widget, so a change goes ClearItems, the adds, then EndUpdateItems. Each tree row carries its
// item number in Qt::UserRole, and rowsByItem_ leads from the number back to the row. ChildFinder
// derives parents and children from the depths, for building the rows and for placing a drop.
int RoundUp(double v) { return static_cast<int>(v + 0.99); }
// The tree widget of an outline element: item drags between trees go through
// the framework's drag and drop with the private outline-item type.
class ZvCtlOutlineTree : public QTreeWidget {
 public:
  // Without an element the tree neither starts nor takes drags. Dropping is enabled by the same
  // flag test that Acceptable repeats for each event.
  explicit ZvCtlOutlineTree(ZvCtlCocoaControlNSOutlineView* master) : master_(master) {
    SZvCtlElem* e = master->Elem();
    if (e && (e->flags2 & zvCtlFlag2_DragSource)) setDragEnabled(true);
    if (e && (e->flags2 & (0x2 | zvCtlFlag2_AcceptsExtDrop))) {
      setAcceptDrops(true);
      // Drag events arrive at the viewport of a scroll area, so the viewport has to accept drops
      // as well as the tree.
      viewport()->setAcceptDrops(true);
      setDropIndicatorShown(true);
    }
  }

 protected:
  // Null while the control has no data; the drag methods test it before they call the framework.
  SMacDialogInfo* Window() const { return master_->Data() ? master_->Data()->window : nullptr; }

  void startDrag(Qt::DropActions) override {
    ZvCtlCocoaFromQt(this, [this] { StartItemDrag(); });
  }

  // The framework's drag is opened before the items are collected, so from then on a way out
  // without a drop has to cancel it.
  void StartItemDrag() {
    SZvCtlElem* e = master_->Elem();
    if (!e || !(e->flags2 & zvCtlFlag2_DragSource) || !Window()) return;
    if (!ZvCtlDragStart(Window(), master_->ControlNumber())) return;
    std::vector<int> items;
    for (QTreeWidgetItem* w : selectedItems()) items.push_back(w->data(0, Qt::UserRole).toInt());
    if (items.empty()) {
      ZvCtlDragCancel();
      return;
    }
    // selectedItems() promises no order. Rows 7 and 3, picked in that order, are handed over as 3,
    // 7.
    std::sort(items.begin(), items.end());
    if (items.size() == 1) ZvCtlDragListSetDragFromSingleIndex(items[0]);
    else ZvCtlDragListSetDragFromIndex(static_cast<int>(items.size()), items.data());
    auto* drag = new QDrag(this);
    auto* mime = new QMimeData;
    // The data stays empty because only the type is checked. The dragged item numbers live in the
    // framework's drag state, so the type alone, with no drag in progress there, is refused.
    mime->setData(kZvCtlOutlineItemDragType, QByteArray());
    drag->setMimeData(mime);
    // exec() returns only when the drag has ended, so a drop inside the application has already
    // run Drop by then.
    drag->exec(Qt::CopyAction);
    if (ZvCtlIsDragInProgress()) ZvCtlDragCancel();  // ended without a drop
  }

  // The order counts: ZvCtlDragMove comes last and is asked only once the flags, the type, the
  // running drag and the window have passed. It is asked again on enter, on each move and on the
  // drop.
  bool Acceptable(const QMimeData* mime) const {
    SZvCtlElem* e = master_->Elem();
    return e && (e->flags2 & (0x2 | zvCtlFlag2_AcceptsExtDrop)) && mime && mime->hasFormat(kZvCtlOutlineItemDragType) &&
           ZvCtlIsDragInProgress() && Window() && ZvCtlDragMove(Window(), master_->ControlNumber());
  }

  // The drop position as (item, child index) of the data source.
  void DropTarget(QPoint pos, int* item, int* childIndex) const {
    // itemAt and visualItemRect both work in viewport coordinates, as does the position of the
    // event. Below the last row there is no item, which gives (-1, -1).
    QTreeWidgetItem* w = itemAt(pos);
    if (!w) {
      *item = -1;
      *childIndex = -1;
      return;
    }
    QRect r = visualItemRect(w);
    QTreeWidgetItem* parent = w->parent();
    int index = parent ? parent->indexOfChild(w) : indexOfTopLevelItem(w);
    int parentItem = parent ? parent->data(0, Qt::UserRole).toInt() : -1;
    // The upper quarter of a row means before it, the lower quarter after it, the middle onto it.
    // For a row with top 20 and height 20 (bottom 39), y up to 24 gives (parent, index), 35 and
    // more gives (parent, index + 1), and 25 to 34 gives (item, -1).
    if (pos.y() < r.top() + r.height() / 4) {
      *item = parentItem;
      *childIndex = index;
    } else if (pos.y() > r.bottom() - r.height() / 4) {
      *item = parentItem;
      *childIndex = index + 1;
    } else {
      *item = w->data(0, Qt::UserRole).toInt();
      *childIndex = -1;
    }
  }

  void dragEnterEvent(QDragEnterEvent* event) override {
    // Refused first, so the event counts as accepted only if the code inside gets as far as
    // accepting it. The base class is not called, so Qt moves no rows by itself.
    event->ignore();
    ZvCtlCocoaFromQt(this, [this, event] {
      if (Acceptable(event->mimeData())) event->acceptProposedAction();
    });
  }
  void dragMoveEvent(QDragMoveEvent* event) override {
    event->ignore();
    ZvCtlCocoaFromQt(this, [this, event] { DragMove(event); });
  }
  void dropEvent(QDropEvent* event) override {
    event->ignore();
    ZvCtlCocoaFromQt(this, [this, event] { Drop(event); });
  }
  void DragMove(QDragMoveEvent* event) {
    if (!Acceptable(event->mimeData())) {
      event->ignore();
      return;
    }
    QTreeWidgetItem* w = itemAt(event->position().toPoint());
    // While the mouse moves, the insert point is just the row under it, or 0 over free space. Drop
    // replaces it with the exact place.
    ZvCtlDragListSetDropInsertPoint(w ? w->data(0, Qt::UserRole).toInt() : 0, true);
    event->acceptProposedAction();
  }
  void Drop(QDropEvent* event) {
    if (!Acceptable(event->mimeData())) {
      event->ignore();
      return;
    }
    int item = -1, childIndex = -1, insert = 0;
    bool before = true;
    // Two steps lead from the mouse to the flat list: DropTarget finds the parent and child index,
    // DropInsertPoint turns these into an item number and a side. The result must be set before
    // ZvCtlDragPerhapsDrop is called.
    DropTarget(event->position().toPoint(), &item, &childIndex);
    master_->DropInsertPoint(item, childIndex, &insert, &before);
    ZvCtlDragListSetDropInsertPoint(insert, before);
    ZvCtlDragPerhapsDrop(Window(), master_->ControlNumber(), false);
    event->acceptProposedAction();
  }

 private:
  // Not owned, and used without a null check, so the control has to outlive its tree widget.
  ZvCtlCocoaControlNSOutlineView* master_;
};

// The list of a pop-up marks its chosen item, as a menu marks its checked
// item: the highlight follows the mouse, so without a mark nothing would tell
// the chosen item once the mouse moves over the list. Every item gets the
// indicator's room, so their texts line up.
class ChosenItemDelegate : public QStyledItemDelegate {
 public:
  // The combo box is also the parent: setItemDelegate takes no ownership, and this way the
  // delegate goes together with the combo box it points to.
  explicit ChosenItemDelegate(QComboBox* combo) : QStyledItemDelegate(combo), combo_(combo) {}

 protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    // The base class fills the option from the model, so it runs first; afterwards it could
    // overwrite the check mark.
    QStyledItemDelegate::initStyleOption(option, index);
    option->features |= QStyleOptionViewItem::HasCheckIndicator;
    option->checkState = index.row() == combo_->currentIndex() ? Qt::Checked : Qt::Unchecked;
  }

 private:
  QComboBox* combo_;
};

}  // namespace

// ---- Pop-up list ----

ZvCtlCocoaControlNSPopUpButton::~ZvCtlCocoaControlNSPopUpButton() { delete sizingcontrol_; }

// Null before the control is made or when it is another kind of widget; the methods below allow
// for that.
QComboBox* ZvCtlCocoaControlNSPopUpButton::Combo() const { return qobject_cast<QComboBox*>(nscontrol_); }

QWidget* ZvCtlCocoaControlNSPopUpButton::MakeNSControl() {
  auto* c = new QComboBox;
  c->setItemDelegate(new ChosenItemDelegate(c));
  // activated comes only from a choice by the user, also when the same item is chosen again.
  // SetSelectedItem therefore sends no command. With the combo box as context, the connection ends
  // when it is destroyed.
  QObject::connect(c, &QComboBox::activated, c, [this, c](int) { ZvCtlCocoaFromQt(c, [this] { SendCommand(7); }); });
  return c;
}

void ZvCtlCocoaControlNSPopUpButton::GetElemDesignSizeCurrentText(int* width, int* height, int,
                                                                  SZvCtlElemSizeInfo* info) {
  // The outputs are set to zero rather than left untouched, and each pointer may be null.
  if (width) *width = 0;
  if (height) *height = 0;
  if (info) *info = SZvCtlElemSizeInfo{};
}

void ZvCtlCocoaControlNSPopUpButton::GetElemDesignSizeForText(const char* text, int* width, int* height, int,
                                                              SZvCtlElemSizeInfo* info) {
  // Measured on a hidden sizing pop-up, made at the first measurement the
  // remembered sizes cannot answer (making one costs more than most dialogs'
  // measuring): the shown one keeps items and selection. Every sizing pop-up
  // is alike (no parent, the application's style and pop-up font), so the
  // size depends only on that font and the text.
  const QString item = NSStringFromUTF8StringChecked(text ? text : "");
  const QSize size = ZvCtlCocoaRememberedSize('P', QApplication::font("QComboBox"), item, 0, [&] {
    if (sizingcontrol_ == nullptr) {
      sizingcontrol_ = new QComboBox;
      sizingcontrol_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    }
    // The size follows the widest entry, so a text left from an earlier measurement would make a
    // shorter one come out too wide.
    sizingcontrol_->clear();
    sizingcontrol_->addItem(item);
    return sizingcontrol_->sizeHint();
  });
  if (width) *width = RoundUp(size.width());
  if (height) *height = RoundUp(size.height());
  if (info) {
    *info = SZvCtlElemSizeInfo{};
    ZvCtlCocoaFillSizeInfo(info, {16, 30, 5, 20, 6, 4, 0, 8, 8, 1});
  }
}

QString ZvCtlCocoaControlNSPopUpButton::GetTextNSString() {
  QComboBox* c = Combo();
  return c ? c->currentText() : QString();
}

// Qt shows the placeholder while no item is current, the state EndUpdateItems leaves. It adds no
// item, and GetTextNSString does not return it.
void ZvCtlCocoaControlNSPopUpButton::SetTextNSString(const QString& text) {
  if (QComboBox* c = Combo()) c->setPlaceholderText(text);
}

void ZvCtlCocoaControlNSPopUpButton::ClearItems() {
  if (QComboBox* c = Combo()) c->clear();
}

int ZvCtlCocoaControlNSPopUpButton::AddItemUtf8(const char* text) {
  QComboBox* c = Combo();
  if (!text || !c) return 0;
  QString title = NSStringFromUTF8StringChecked(text);
  c->addItem(title);
  // The first entry with this title is returned: adding A, B, A gives 0, 1, 0. A null text also
  // gives 0, but adds nothing.
  return c->findText(title);
}

int ZvCtlCocoaControlNSPopUpButton::CurrentItemCount() { return Combo() ? Combo()->count() : 0; }

int ZvCtlCocoaControlNSPopUpButton::CurrentSelectedItem() { return Combo() ? Combo()->currentIndex() : -1; }

void ZvCtlCocoaControlNSPopUpButton::SetSelectedItem(int index) {
  if (QComboBox* c = Combo()) c->setCurrentIndex(index);
}

// Qt may make the first item added to an empty combo box current by itself; this takes that choice
// back, so a filled pop-up starts with none.
void ZvCtlCocoaControlNSPopUpButton::EndUpdateItems() { SetSelectedItem(-1); }

// ---- List ----

void ZvCtlCocoaControlNSTableView::Make() {
  auto* list = new QListWidget;
  list_ = list;
  NameWidget(list);
  list->setGeometry(RectForFrame());
  list->setSelectionMode(QAbstractItemView::SingleSelection);
  list->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  // Unlike the pop-up's signal, this one also comes when SetSelectedItem changes the selection,
  // not only from the user.
  QObject::connect(list, &QListWidget::itemSelectionChanged, list,
                   [this, list] { ZvCtlCocoaFromQt(list, [this] { SendCommand(6); }); });
  QObject::connect(list, &QListWidget::itemDoubleClicked, list,
                   [this, list](QListWidgetItem*) { ZvCtlCocoaFromQt(list, [this] { SendCommand(5); }); });
  scrollableDocumentView_ = list->viewport();
}

QWidget* ZvCtlCocoaControlNSTableView::GetNSView() { return list_; }

void ZvCtlCocoaControlNSTableView::GetElemDesignSizeCurrentText(int* width, int* height, int,
                                                                SZvCtlElemSizeInfo* info) {
  ZvCtlCocoaLaidOutBySize(width, height, info);
}

void ZvCtlCocoaControlNSTableView::EndUpdateItems() {
  if (!list_) return;
  // Clearing a list with a selected row would emit itemSelectionChanged and send a command nobody
  // caused. The blocker holds back the list's own signals, while the view still follows its model.
  QSignalBlocker block(list_);
  list_->clear();
  list_->addItems(stringarray_);
}

// The widget keeps showing the old rows until EndUpdateItems. Without this call, new items are
// appended to the old ones.
void ZvCtlCocoaControlNSTableView::ClearItems() { stringarray_.clear(); }

// Returns the item's position, so the third item gives 2. A null text gives 0 and adds nothing.
int ZvCtlCocoaControlNSTableView::AddItemUtf8(const char* text) {
  if (!text) return 0;
  stringarray_.append(NSStringFromUTF8StringChecked(text));
  return static_cast<int>(stringarray_.size()) - 1;
}

// The selected row, not the current one: a row the user deselected (Ctrl+click
// or Ctrl+Space) stays current but is no longer selected.
int ZvCtlCocoaControlNSTableView::CurrentSelectedItem() {
  if (!list_) return -1;
  int first = -1;
  for (const QModelIndex& index : list_->selectionModel()->selectedRows())
    if (first < 0 || index.row() < first) first = index.row();
  return first;
}

void ZvCtlCocoaControlNSTableView::SetSelectedItem(int index) {
  if (!list_) return;
  // Selects the row as well as making it current: CurrentSelectedItem reads the selection, so
  // moving only the current row would not change its answer.
  list_->setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
}

// ---- Tree ----

void ZvCtlCocoaControlNSOutlineView::Make() {
  auto* tree = new ZvCtlOutlineTree(this);
  tree_ = tree;
  NameWidget(tree);
  tree->setGeometry(RectForFrame());
  tree->setColumnCount(1);
  tree->setHeaderHidden(true);
  tree->setSelectionMode(QAbstractItemView::SingleSelection);
  QObject::connect(tree, &QTreeWidget::itemSelectionChanged, tree, [this, tree] {
    // Changes made by SetSelectedItem arrive here too; only Rebuild blocks the tree's signals.
    ZvCtlCocoaFromQt(tree, [this] { ZvCtlCocoaSendWMNotify(data_, elem_, zvCtlHitTreeSelChanged, nullptr); });
  });
  QObject::connect(tree, &QTreeWidget::itemDoubleClicked, tree, [this, tree](QTreeWidgetItem*, int) {
    ZvCtlCocoaFromQt(tree, [this] { ZvCtlCocoaSendWMNotify(data_, elem_, zvCtlHitTreeDoubleClick, nullptr); });
  });
  scrollableDocumentView_ = tree->viewport();
}

QWidget* ZvCtlCocoaControlNSOutlineView::GetNSView() { return tree_; }

void ZvCtlCocoaControlNSOutlineView::GetElemDesignSizeCurrentText(int* width, int* height, int,
                                                                  SZvCtlElemSizeInfo* info) {
  ZvCtlCocoaLaidOutBySize(width, height, info);
}

// n chooses the question: 0 and up asks for that child's item number (-1 if there is none), -1
// returns the parent itself, and anything lower counts the children. With depths 0, 1, 2, 1, 0 and
// parent 0, n = 1 passes item 1, skips the grandchild 2 and returns 3, while n = -9876 returns 2.
// A parent of 0 or more must be an existing item.
int ZvCtlCocoaControlNSOutlineView::ChildFinder(int n, int parent) const {
  int count = static_cast<int>(titles_.size());
  int wanted = 0, start = 0;
  if (parent < 0) {
    // Answered before Depth(0) is asked, which needs a first item.
    if (count == 0) return n == -1 ? parent : n < 0 ? 0 : -1;
    // The first item sets the top level, so a list may start at a depth other than 0.
    wanted = Depth(0);
    start = 0;
  } else {
    wanted = Depth(parent) + 1;
    start = parent + 1;
  }
  if (n == -1) return parent;
  int found = 0;
  for (int i = start; i < count; ++i) {
    int d = Depth(i);
    // A shallower item ends the parent's branch; a deeper one belongs to a descendant and is
    // passed over.
    if (d < wanted) break;
    if (d > wanted) continue;
    if (n == 0) return i;
    ++found;
    // A negative n is never counted down, so it cannot reach 0, and the loop runs to the end of
    // the branch to count.
    if (n > 0) --n;
  }
  return n < 0 ? found : -1;
}

int ZvCtlCocoaControlNSOutlineView::NumberOfTopLevelItems() const {
  if (titles_.empty()) return 0;
  int n = 0;
  // Items shallower than the first count as well. DropInsertPoint uses the number only to
  // recognise an empty tree.
  for (std::size_t i = 0; i < titles_.size(); ++i)
    if (Depth(static_cast<int>(i)) <= Depth(0)) ++n;
  return n;
}

void ZvCtlCocoaControlNSOutlineView::ClearItems() {
  // Titles and levels are parallel, so they are cleared and extended together. Rows and
  // rowsByItem_ stay as they were until EndUpdateItems.
  titles_.clear();
  levels_.clear();
}

int ZvCtlCocoaControlNSOutlineView::AddItemUtf8WithLevel(const char* text, int level) {
  if (!text) return 0;
  titles_.push_back(NSStringFromUTF8StringChecked(text));
  levels_.push_back(level);
  return static_cast<int>(titles_.size()) - 1;
}

void ZvCtlCocoaControlNSOutlineView::Rebuild() {
  if (!tree_) return;
  // Clearing the tree would otherwise report a selection change to the framework in the middle of
  // an update.
  QSignalBlocker block(tree_);
  tree_->clear();
  // clear() has deleted the rows, so the old pointers must go at once. An item no search reaches
  // keeps null: with depths 0, 2, item 1 is no child of item 0 and gets no row.
  rowsByItem_.assign(titles_.size(), nullptr);
  // Children of a node as the data source finds them.
  std::function<void(int, QTreeWidgetItem*)> addChildren = [&](int parent, QTreeWidgetItem* parentWidget) {
    // Any n below -1 makes ChildFinder count the children.
    int children = ChildFinder(-9876, parent);
    for (int k = 0; k < children; ++k) {
      int item = ChildFinder(k, parent);
      if (item < 0) break;
      // The constructor appends the row to its parent or to the tree, which then owns it; the
      // order of creation is the order shown.
      auto* w = parentWidget ? new QTreeWidgetItem(parentWidget) : new QTreeWidgetItem(tree_.data());
      w->setText(0, titles_[item]);
      w->setData(0, Qt::UserRole, item);
      rowsByItem_[item] = w;
      addChildren(item, w);
    }
  };
  addChildren(-1, nullptr);
}

void ZvCtlCocoaControlNSOutlineView::OpenNodesAsNeeded() {
  // The last item has nothing after it to contain. Writing i + 1 < size, not i < size - 1, keeps
  // an empty list from wrapping around.
  for (std::size_t i = 0; i + 1 < levels_.size(); ++i) {
    // A node opens when the next item lies deeper: levels 0, 1 open item 0. A negative level keeps
    // its node closed.
    if (levels_[i] >= 0 && Depth(static_cast<int>(i) + 1) > levels_[i])
      if (QTreeWidgetItem* w = rowsByItem_[i]) w->setExpanded(true);
  }
}

void ZvCtlCocoaControlNSOutlineView::EndUpdateItems() {
  // Must come first, since opening nodes looks up the rows in rowsByItem_.
  Rebuild();
  OpenNodesAsNeeded();
}

// Null for a number out of range and also for an item that got no row, so callers have to check.
QTreeWidgetItem* ZvCtlCocoaControlNSOutlineView::ItemWidget(int item) const {
  if (item < 0 || item >= static_cast<int>(rowsByItem_.size())) return nullptr;
  return rowsByItem_[item];
}

bool ZvCtlCocoaControlNSOutlineView::IsItemExpanded(int item) const {
  QTreeWidgetItem* w = ItemWidget(item);
  return w && w->isExpanded();
}

// Lists the items that have a visible row position, from top to bottom. If item 0 is closed over 1
// and 2, the result is 0, 3; the numbers ascend because rows are built in item order.
std::vector<int> ZvCtlCocoaControlNSOutlineView::RowItems() const {
  std::vector<int> rows;
  std::function<void(QTreeWidgetItem*)> walk = [&](QTreeWidgetItem* w) {
    rows.push_back(w->data(0, Qt::UserRole).toInt());
    if (w->isExpanded())
      for (int i = 0; i < w->childCount(); ++i) walk(w->child(i));
  };
  if (tree_)
    for (int i = 0; i < tree_->topLevelItemCount(); ++i) walk(tree_->topLevelItem(i));
  return rows;
}

int ZvCtlCocoaControlNSOutlineView::CurrentSelectedItem() {
  if (!tree_) return -1;
  // The first selected item in the tree's order (item numbers follow it), not
  // the first the user happened to select.
  int first = -1;
  for (QTreeWidgetItem* w : tree_->selectedItems()) {
    int item = w->data(0, Qt::UserRole).toInt();
    if (first < 0 || item < first) first = item;
  }
  return first;
}

void ZvCtlCocoaControlNSOutlineView::SetSelectedItem(int index) {
  QTreeWidgetItem* w = ItemWidget(index);
  // An index without a row, -1 included, leaves the selection as it is instead of clearing it.
  if (!w || !tree_) return;
  // An item inside a closed branch: every item is opened first.
  bool hidden = false;
  for (QTreeWidgetItem* p = w->parent(); p; p = p->parent())
    if (!p->isExpanded()) hidden = true;
  if (hidden) tree_->expandAll();
  // Signals are not blocked here, so one call can report the change twice, for the clearing and
  // for the new selection.
  tree_->clearSelection();
  w->setSelected(true);
  tree_->setCurrentItem(w, 0, QItemSelectionModel::ClearAndSelect);
}

void ZvCtlCocoaControlNSOutlineView::MultiInitWithNotATree(bool) {
  // Has an effect only after Make has created the tree; the argument is not used.
  if (tree_) tree_->setSelectionMode(QAbstractItemView::ExtendedSelection);
}

// Selected rows: an item selected inside a closed branch has no row (Qt
// keeps it selected), so the count matches the list of selected rows.
int ZvCtlCocoaControlNSOutlineView::MultiGetSelCount() {
  // A null list makes the call count without writing, and the largest int lifts the limit.
  return MultiGetSelectedIndexList(nullptr, std::numeric_limits<int>::max());
}

int ZvCtlCocoaControlNSOutlineView::MultiGetSelectedIndexList(int* list, int max) {
  int n = 0;
  for (int item : RowItems()) {
    if (n >= max) break;
    QTreeWidgetItem* w = ItemWidget(item);
    if (w && w->isSelected()) {
      if (list) list[n] = item;
      ++n;
    }
  }
  return n;
}

// A selected closed item also yields the items hidden beneath it. With 1 and 2 inside the closed
// item 0, and 0 and 4 selected, the rows are 0, 3, 4 and the result is 0, 1, 2, 4. If item 0 is
// open, its children have rows of their own and count only when selected.
int ZvCtlCocoaControlNSOutlineView::MultiGetSelectedIndexListIncludingHidden(int* list, int max) {
  int count = static_cast<int>(titles_.size());
  if (count == 0) return 0;
  std::vector<int> rows = RowItems();
  int given = 0, last = -1;
  bool previousSelected = false;
  // Does not check the limit itself: given must be below max before each call, or it would write
  // past the list.
  auto give = [&](int item) {
    if (list) list[given] = item;
    ++given;
  };
  // The second bound matters between ClearItems and EndUpdateItems, when the widget can still have
  // more rows than there are titles.
  for (std::size_t row = 0; row < rows.size() && static_cast<int>(row) < count; ++row) {
    int v = rows[row];
    if (previousSelected) {
      // The hidden descendants of the previous selected item.
      for (int i = last + 1; i < v; ++i) {
        if (given >= max) return given;
        give(i);
      }
    }
    QTreeWidgetItem* w = ItemWidget(v);
    previousSelected = w && w->isSelected();
    if (previousSelected) {
      if (given >= max) return given;
      give(v);
      last = v;
      if (given >= max) return given;
    }
  }
  // After the last row no further row marks the end of the branch, so it runs to the end of the
  // items.
  if (previousSelected)
    for (int i = last + 1; i < count && given < max; ++i) give(i);
  return given;
}

void ZvCtlCocoaControlNSOutlineView::DropInsertPoint(int item, int childIndex, int* insertItem, bool* before) const {
  *before = true;
  if (item >= 0) {
    // A drop onto an item itself is reported as before that item.
    if (childIndex == -1) {
      *insertItem = item;
      return;
    }
    // With depths 0, 1, 1, 0, a drop at child index 2 of item 0 finds no child, so it becomes
    // after item 2. For child index 0 of a childless item, the fallback asks for n = -1, which
    // returns the item itself.
    int child = ChildFinder(childIndex, item);
    if (child >= 0) {
      *insertItem = child;
      return;
    }
    // No such child: after the one before it; an item without children
    // (child index 0) takes the drop right after itself, where its first
    // child would go.
    *insertItem = ChildFinder(childIndex - 1, item);
    *before = false;
    return;
  }
  if (childIndex == -1) {
    // Free space below the rows means after the last top-level item: with depths 0, 1, 1, 0 there
    // are two, and the second is item 3. An empty tree has none to look up and takes 0.
    int top = NumberOfTopLevelItems();
    if (top == 0) {
      *insertItem = 0;
      return;
    }
    *insertItem = ChildFinder(ChildFinder(-9876, -1) - 1, -1);
    *before = false;
    return;
  }
  // Answered without a search, so it also holds for an empty tree, where the fallback below would
  // give -1.
  if (childIndex == 0) {
    *insertItem = 0;
    return;
  }
  // An index one past the last top-level item finds nothing and becomes after the one before it,
  // as within a branch.
  int child = ChildFinder(childIndex, -1);
  if (child >= 0) {
    *insertItem = child;
    return;
  }
  *insertItem = ChildFinder(childIndex - 1, -1);
  *before = false;
}
