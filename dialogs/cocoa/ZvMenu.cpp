// Popup menus (QMenu) for dialogs and the shared menu responder.
#include "dialogs/cocoa/ZvMenu.h"

#include <vector>

#include <QAction>
#include <QMenu>

#include "dialogs/ZvCtlActions.h"
#include "dialogs/cocoa/ZvCtlCocoaClasses.h"
#include "dialogs/cocoa/ZvCtlCocoaWindow.h"

namespace {
int gResponderLastTag = 0;

struct MenuExecProcEntry {
  ZvMenuExecProc proc;
  void* userData;
  int tag;
};

std::vector<MenuExecProcEntry>& ExecProcs() {
  static std::vector<MenuExecProcEntry> list;
  return list;
}

// The tag of an item is kept in its data; the shared responder reads it and
// offers it to the menu procedures.
void SharedResponder(QAction* action) {
  gResponderLastTag = action->data().toInt();
  ZvMenuCallExecProc(gResponderLastTag);
}

// Every item, in all submenus: the tag-carrying actions.
void CollectActions(QMenu* menu, QList<QAction*>* out) {
  for (QAction* a : menu->actions()) {
    if (a->menu()) CollectActions(a->menu(), out);
    else if (!a->isSeparator()) out->append(a);
  }
}
}  // namespace

void* MenuCreateParent() {
  auto* menu = RaiseOutOfMemoryOnBadAlloc([] { return new QMenu; });
  menu->setTitle("Title");
  // Items without an action of their own reach the shared responder, unless
  // the menu is being shown over a dialog.
  QObject::connect(menu, &QMenu::triggered, menu, [menu](QAction* a) {
    if (a->property("zvSharedResponder").toBool() && !menu->property("zvInDialog").toBool()) SharedResponder(a);
  });
  return menu;
}

void DestroyMenuParent(void* menu) { delete static_cast<QMenu*>(menu); }

void MenuAddItem(void* menu, unsigned flags, int tag, const char* title) {
  MenuAddItemWithKeyEquivalentAndSelector(menu, flags, tag, title, "", nullptr);
}

void MenuAddItemWithKeyEquivalentAndSelector(void* menu, unsigned flags, int tag, const char* title,
                                             const char* keyEquivalent, ZvMenuSelector selector, void* clientData) {
  auto* m = static_cast<QMenu*>(menu);
  if (!m) return;
  RaiseOutOfMemoryOnBadAlloc([&] {
    if (flags & kZvMenuItemSeparator) {
      m->addSeparator();
      return;
    }
    QAction* a = m->addAction(QString::fromUtf8(title ? title : ""));
    a->setData(tag);
    if (keyEquivalent && *keyEquivalent) a->setShortcut(QKeySequence(QString::fromUtf8(keyEquivalent)));
    a->setEnabled(!(flags & kZvMenuItemDisabled));
    if (selector)
      QObject::connect(a, &QAction::triggered, a,
                       [a, selector, tag, clientData] { ZvCtlCocoaFromQt(a, [&] { selector(tag, clientData); }); });
    else a->setProperty("zvSharedResponder", true);
  });
}

void MenuAddSubItem(void* menu, void* submenu, const char* title) {
  auto* m = static_cast<QMenu*>(menu);
  auto* sub = static_cast<QMenu*>(submenu);
  if (!m || !sub) return;
  RaiseOutOfMemoryOnBadAlloc([&] {
    sub->setTitle(QString::fromUtf8(title ? title : ""));
    sub->setParent(m, sub->windowFlags());
    m->addMenu(sub);
  });
}

int ZvMenuResponderLastTag() { return gResponderLastTag; }

void ZvMenuAddExecProc(ZvMenuExecProc proc, void* userData, int tag) {
  if (proc) ExecProcs().push_back({proc, userData, tag});
}

void ZvMenuClearExecProcs() { ExecProcs().clear(); }

int ZvMenuCallExecProc(int tag) {
  // A copy: a procedure may add others while it runs.
  const std::vector<MenuExecProcEntry> list = ExecProcs();
  for (const MenuExecProcEntry& e : list)
    if ((e.tag == tag || e.tag == -1) && e.proc(tag, e.userData) != 0) return 1;
  return 0;
}

void ZvCtlCocoaExecuteMenuItem(SMacDialogInfo* window, SZvCtlElem* elem, int tag) {
  SZvCtlData* data = ZvCtlDataForDialog(window);
  if (!data) return;
  if (ZvMenuCallExecProc(tag)) return;
  if (elem) {
    if (ZvCtlCocoaControlBase* c = ZvCtlCocoaWrapperFor(data, elem)) c->ExecuteMenuItem(tag);
  } else {
    ZvCtlDoMenuClickActionForDialog(window, tag);
  }
}

static void ShowPopupMenu(SMacDialogInfo* window, SZvCtlElem* elem, void* menu, int x, int y);

void ZvCtlPlatformShowPopupMenu(SMacDialogInfo* window, SZvCtlElem* elem, void* menu, int x, int y) {
  RaiseOutOfMemoryOnBadAlloc([&] { ShowPopupMenu(window, elem, menu, x, y); });
}

static void ShowPopupMenu(SMacDialogInfo* window, SZvCtlElem* elem, void* menu, int x, int y) {
  auto* m = static_cast<QMenu*>(menu);
  SZvCtlData* data = ZvCtlDataForDialog(window);
  ZvCtlCocoaWindow* w = ZvCtlCocoaWindowOf(data);
  if (!m || !w) return;
  QWidget* view = w->ElementContainer();
  if (elem) {
    ZvCtlCocoaControlBase* c = ZvCtlCocoaWrapperFor(data, elem);
    if (!c || !c->GetNSView()) return;
    view = c->GetNSView();
  }
  QList<QAction*> actions;
  CollectActions(m, &actions);
  m->setProperty("zvInDialog", true);
  // An item of a submenu may be triggered without the menu's exec answering
  // it (a submenu that never opened): the first item triggered counts too.
  QAction* triggered = nullptr;
  QList<QMetaObject::Connection> watches;
  for (QMenu* sub : m->findChildren<QMenu*>())
    watches << QObject::connect(sub, &QMenu::triggered, sub, [&triggered](QAction* t) {
      if (triggered == nullptr) triggered = t;
    });
  QAction* chosen = m->exec(view->mapToGlobal(QPoint(x, y)));
  for (const QMetaObject::Connection& c : watches) QObject::disconnect(c);
  if (chosen == nullptr) chosen = triggered;
  m->setProperty("zvInDialog", false);
  // The choice goes to the dialog or element, never to the shared responder.
  if (chosen && actions.contains(chosen) && chosen->property("zvSharedResponder").toBool())
    ZvCtlCocoaExecuteMenuItem(window, elem, chosen->data().toInt());
}
