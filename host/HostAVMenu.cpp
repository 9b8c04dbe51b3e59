// Menus of the view table: the menubar, menus and menu items with their
// execute, enable and mark procedures, found by language-independent names.
//
// Menus and items are reference counted: New and Acquire give the caller a
// reference, Release drops it; a menu holds a reference to each of its items
// and an item to its submenu, so what is on the menubar stays alive. Enabled
// and marked states are recomputed from the procedures when a menu opens
// (HostMenuRecompute) and before an item is run.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <sstream>

#include "HostDocument.h"
#include "HostImpl.h"
#include "HostView.h"
#include "HostViewUi.h"

namespace zvhost {

void HostAddStandardMenus(AVMenubar menubar);  // HostAVCommands.cpp

namespace {

// Raises the bad-parameter error and does not return, so the checks that call it need no return of
// their own.
[[noreturn]] void BadParm() { ASRaise(ErrBuildCode(ErrAlways, ErrSysAcroView, genErrBadParm)); }

void ReleaseMenu(AVMenu menu);

// Drops one reference and destroys the item with the last one. An item about to go gives back the
// reference NewItem took on its submenu, so this and ReleaseMenu call each other down the tree.
// Null is accepted.
void ReleaseItem(AVMenuItem item) {
  if (item == nullptr || --item->refs > 0) return;
  if (item->submenu) {
    // The submenu outlives the item if someone else holds a reference to it. Without clearing the
    // link it would point at a deleted item, which AVMenuAddMenuItem follows when it climbs from
    // menu to parent.
    item->submenu->parentItem = nullptr;
    ReleaseMenu(item->submenu);
  }
  delete item;
}

void ReleaseMenu(AVMenu menu) {
  if (menu == nullptr || --menu->refs > 0) return;
  for (AVMenuItem item : menu->items) {
    // An item held elsewhere survives its menu. With parent cleared it no longer refers to the
    // deleted menu and may be added to another one.
    item->parent = nullptr;
    ReleaseItem(item);
  }
  delete menu;
}

// The menubar lives as long as the process (never destroyed, so menus that
// plug-ins hold stay valid while static destructors run).
_t_AVMenubar& Bar() {
  static auto* bar = new _t_AVMenubar;
  return *bar;
}

bool gStandardMenusBuilt = false;

// Searches depth first, the menu itself before its submenus, so the first match wins when names
// repeat. No reference is added; callers that hand the result out count it themselves.
AVMenu FindMenuIn(AVMenu menu, ASAtom name) {
  if (menu->name == name) return menu;
  for (AVMenuItem item : menu->items) {
    if (item->submenu) {
      if (AVMenu found = FindMenuIn(item->submenu, name)) return found;
    }
  }
  return nullptr;
}

// Looks at an item, then through its whole submenu, before going on to the next sibling. As in
// FindMenuIn, the result carries no new reference.
AVMenuItem FindItemIn(AVMenu menu, ASAtom name) {
  for (AVMenuItem item : menu->items) {
    if (item->name == name) return item;
    if (item->submenu) {
      if (AVMenuItem found = FindItemIn(item->submenu, name)) return found;
    }
  }
  return nullptr;
}

bool ComputeEnabled(AVMenuItem item) { return ItemEnabled(item->procs); }
bool ComputeMarked(AVMenuItem item) { return ItemMarked(item->procs); }

AVMenuItem NewItem(std::string title, const char* name, AVMenu submenu, ASBool longMenusOnly, char shortcut,
                   ASAtom owner) {
  auto* item = new _t_AVMenuItem;
  item->title = std::move(title);
  item->name = ASAtomFromString(name ? name : "");
  item->owner = owner;
  item->longMenusOnly = longMenusOnly != 0;
  item->shortcut = shortcut;
  if (submenu) {
    // The item takes a reference of its own, so the caller still has to release the one it holds
    // on the submenu. ReleaseItem gives this one back.
    ++submenu->refs;
    submenu->parentItem = item;
    item->submenu = submenu;
  }
  return item;
}

// Writes the menu and, recursively, its submenus, two spaces per depth. A menu at depth 1 is
// indented by 2 and its items by 4; a submenu is called with depth 3 and so starts at 6, below its
// item.
void DumpMenu(std::ostringstream& out, AVMenu menu, int depth) {
  const std::string indent(static_cast<size_t>(depth) * 2, ' ');
  out << indent << "menu " << ASAtomGetString(menu->name) << " \"" << menu->title << "\"\n";
  // The lines below print the stored states, which are only as fresh as the last recompute.
  HostMenuRecompute(menu);
  for (AVMenuItem item : menu->items) {
    out << indent << "  item " << ASAtomGetString(item->name) << " \"" << item->title << "\"";
    if (!item->lastEnabled) out << " disabled";
    if (item->lastMarked) out << " marked";
    out << "\n";
    if (item->submenu) DumpMenu(out, item->submenu, depth + 2);
  }
}

}  // namespace

// Menubar ---------------------------------------------------------------------------------

void HostBuildStandardMenus() {
  if (gStandardMenusBuilt) return;
  // Set before the menus are added: a call to AVAppGetMenubar during the building comes back here
  // and must return at once instead of building again.
  gStandardMenusBuilt = true;
  HostAddStandardMenus(&Bar());
}

// The first call builds the standard menus, so callers find them in place. The pointer is not
// counted and needs no release.
AVMenubar AVAppGetMenubar() {
  HostBuildStandardMenus();
  return &Bar();
}

// Finds a menu at any depth, submenus included, and returns it with a reference the caller must
// release, or null when there is none.
AVMenu AVMenubarAcquireMenuByName(AVMenubar menubar, const char* name) {
  if (menubar == nullptr || name == nullptr) return nullptr;
  // Menu names are atoms, so a string without an atom cannot name a menu. Asking first keeps a
  // failed lookup from creating an atom.
  if (!ASAtomExistsForString(name)) return nullptr;
  const ASAtom atom = ASAtomFromString(name);
  for (AVMenu menu : menubar->menus) {
    if (AVMenu found = FindMenuIn(menu, atom)) {
      ++found->refs;
      return found;
    }
  }
  return nullptr;
}

AVMenuItem AVMenubarAcquireMenuItemByName(AVMenubar menubar, const char* name) {
  if (menubar == nullptr || name == nullptr || !ASAtomExistsForString(name)) return nullptr;
  const ASAtom atom = ASAtomFromString(name);
  for (AVMenu menu : menubar->menus) {
    if (AVMenuItem found = FindItemIn(menu, atom)) {
      ++found->refs;
      return found;
    }
  }
  return nullptr;
}

void AVMenubarAddMenu(AVMenubar menubar, AVMenu menu, ASInt32 position) {
  // A menu can be on the menubar only once, which lets AVMenuRemove take out one entry and give
  // back one reference. The check comes before any change, so a refused call leaves the counts
  // alone.
  if (menubar == nullptr || menu == nullptr || menu->onMenubar) BadParm();
  ++menu->refs;
  menu->onMenubar = true;
  const auto count = static_cast<ASInt32>(menubar->menus.size());
  // Positions out of range are clamped, not refused: with 3 menus, -1 inserts at 0 and 9999 at 3,
  // the end.
  const ASInt32 at = position < 0 ? 0 : std::min(position, count);
  menubar->menus.insert(menubar->menus.begin() + at, menu);
  HostUi().MenusChanged();
}

ASInt32 AVMenubarGetNumMenus(AVMenubar menubar) { return menubar ? static_cast<ASInt32>(menubar->menus.size()) : 0; }

AVMenu AVMenubarAcquireMenuByIndex(AVMenubar menubar, ASInt32 index) {
  if (menubar == nullptr || index < 0 || index >= static_cast<ASInt32>(menubar->menus.size())) return nullptr;
  AVMenu menu = menubar->menus[index];
  ++menu->refs;
  return menu;
}

// Menus ---------------------------------------------------------------------------------

AVMenu AVMenuNew(const char* title, const char* name, ASAtom owner) {
  if (name == nullptr) BadParm();
  auto* menu = new _t_AVMenu;
  menu->title = title ? title : "";
  menu->name = ASAtomFromString(name);
  menu->owner = owner;
  return menu;
}

AVMenu AVMenuAcquire(AVMenu menu) {
  if (menu) ++menu->refs;
  return menu;
}

void AVMenuRelease(AVMenu menu) { ReleaseMenu(menu); }

ASAtom AVMenuGetName(AVMenu menu) { return menu ? menu->name : ASAtomNull; }

ASTArraySize AVMenuGetTitle(AVMenu menu, char* buffer, ASTArraySize bufferSize) {
  return HostCopyToBuffer(menu ? menu->title : std::string(), buffer, bufferSize);
}

ASInt32 AVMenuGetNumMenuItems(AVMenu menu) { return menu ? static_cast<ASInt32>(menu->items.size()) : 0; }

AVMenuItem AVMenuAcquireMenuItemByIndex(AVMenu menu, ASInt32 index) {
  if (menu == nullptr || index < 0 || index >= static_cast<ASInt32>(menu->items.size())) return nullptr;
  AVMenuItem item = menu->items[index];
  ++item->refs;
  return item;
}

// Compares pointers among the direct items only; an item inside a submenu gives -1.
ASInt32 AVMenuGetMenuItemIndex(AVMenu menu, AVMenuItem item) {
  if (menu == nullptr) return -1;
  auto it = std::find(menu->items.begin(), menu->items.end(), item);
  return it == menu->items.end() ? -1 : static_cast<ASInt32>(it - menu->items.begin());
}

void AVMenuAddMenuItem(AVMenu menu, AVMenuItem item, ASInt32 position) {
  // An item belongs to one menu at a time and must be removed from its parent before it is added
  // elsewhere.
  if (menu == nullptr || item == nullptr || item->parent != nullptr) BadParm();
  // A menu may not end up inside itself.
  for (AVMenu m = menu; m != nullptr; m = m->parentItem ? m->parentItem->parent : nullptr) {
    // The loop climbs from the target menu to its outermost ancestor. If menu A has an item
    // opening B, adding to B an item that opens A reaches A on the second step and raises. Such a
    // ring would make the recursive searches endless and keep the reference counts from reaching
    // zero.
    if (item->submenu == m) BadParm();
  }
  ++item->refs;
  item->parent = menu;
  const auto count = static_cast<ASInt32>(menu->items.size());
  const ASInt32 at = position < 0 ? 0 : std::min(position, count);  // 9999 appends
  menu->items.insert(menu->items.begin() + at, item);
  HostUi().MenusChanged();
}

// Takes a menu off the menubar; for a menu that is not on it, such as a submenu, nothing happens.
void AVMenuRemove(AVMenu menu) {
  if (menu == nullptr || !menu->onMenubar) return;
  auto& menus = Bar().menus;
  menus.erase(std::remove(menus.begin(), menus.end(), menu), menus.end());
  menu->onMenubar = false;
  HostUi().MenusChanged();
  // This drops the menubar's reference and may delete the menu, so it comes after the last use of
  // the pointer.
  ReleaseMenu(menu);
}

// Refreshes the states before showing the menu, then runs the choice. AVMenuItemExecute checks the
// enable procedure again, so a returned item was chosen but did not necessarily run.
AVMenuItem AVMenuDoPopUp(AVMenu menu, ASInt32 x, ASInt32 y, ASBool, ASInt32 choice) {
  if (menu == nullptr) return nullptr;
  HostMenuRecompute(menu);
  AVMenuItem chosen = HostUi().PopUpMenu(menu, x, y, choice);
  if (chosen != nullptr) AVMenuItemExecute(chosen);
  return chosen;
}

// Finds a direct item by title, ignoring case and '&', so "save as" matches "Save &As". Only if no
// title fits are the names tried, and those must match exactly. Submenus are not searched, and no
// reference is added.
AVMenuItem HostPopupItemNamed(AVMenu menu, const std::string& item) {
  if (menu == nullptr) return nullptr;
  auto plain = [](std::string t) {
    t.erase(std::remove(t.begin(), t.end(), '&'), t.end());
    // std::tolower is undefined for negative values other than EOF, hence the unsigned char
    // parameter for bytes above 127.
    std::transform(t.begin(), t.end(), t.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return t;
  };
  const std::string wanted = plain(item);
  for (AVMenuItem i : menu->items)
    if (plain(i->title) == wanted) return i;
  for (AVMenuItem i : menu->items)
    if (i->name != ASAtomNull && item == ASAtomGetString(i->name)) return i;
  return nullptr;
}

// Items -----------------------------------------------------------------------------------

AVMenuItem AVMenuItemNew(const char* title, const char* name, AVMenu submenu, ASBool longMenusOnly, char shortcut,
                         ASUns8, AVIcon, ASAtom owner) {
  // The name is required but may be empty; a null title becomes an empty one. The two unnamed
  // parameters have no effect here.
  if (name == nullptr) BadParm();
  return NewItem(title ? title : "", name, submenu, longMenusOnly, shortcut, owner);
}

AVMenuItem AVMenuItemNewWithASText(ASText title, const char* name, AVMenu submenu, ASBool longMenusOnly, char shortcut,
                                   ASUns8, AVIcon, ASAtom owner) {
  if (name == nullptr) BadParm();
  return NewItem(title ? TextUtf8(title) : std::string(), name, submenu, longMenusOnly, shortcut, owner);
}

AVMenuItem AVMenuItemAcquire(AVMenuItem item) {
  if (item) ++item->refs;
  return item;
}

void AVMenuItemRelease(AVMenuItem item) { ReleaseItem(item); }

// Detaches the item from its menu and drops the menu's reference. A caller that wants to keep
// using the item, for instance to add it elsewhere, must hold a reference of its own.
void AVMenuItemRemove(AVMenuItem item) {
  if (item == nullptr || item->parent == nullptr) return;
  auto& items = item->parent->items;
  items.erase(std::remove(items.begin(), items.end(), item), items.end());
  item->parent = nullptr;
  HostUi().MenusChanged();
  ReleaseItem(item);
}

// A null procedure is allowed: AVMenuItemExecute then does nothing for the item.
void AVMenuItemSetExecuteProc(AVMenuItem item, AVExecuteProc proc, void* clientData) {
  if (item == nullptr) BadParm();
  item->procs.execute = proc;
  item->procs.executeData = clientData;
}

void AVMenuItemSetComputeEnabledProc(AVMenuItem item, AVComputeEnabledProc proc, void* clientData) {
  if (item == nullptr) BadParm();
  item->procs.enabled = proc;
  item->procs.enabledData = clientData;
}

void AVMenuItemSetComputeMarkedProc(AVMenuItem item, AVComputeMarkedProc proc, void* clientData) {
  if (item == nullptr) BadParm();
  item->procs.marked = proc;
  item->procs.markedData = clientData;
}

AVMenu AVMenuItemAcquireSubmenu(AVMenuItem item) {
  if (item == nullptr || item->submenu == nullptr) return nullptr;
  ++item->submenu->refs;
  return item->submenu;
}

ASAtom AVMenuItemGetName(AVMenuItem item) { return item ? item->name : ASAtomNull; }

ASTArraySize AVMenuItemGetTitle(AVMenuItem item, char* buffer, ASTArraySize bufferSize) {
  return HostCopyToBuffer(item ? item->title : std::string(), buffer, bufferSize);
}

void AVMenuItemSetTitle(AVMenuItem item, const char* title) {
  if (item == nullptr) BadParm();
  item->title = title ? title : "";
  HostUi().MenusChanged();
}

// Does nothing, without telling the caller, when there is no execute procedure or the item is
// disabled. HostRunMenuItem is the variant that reports why.
void AVMenuItemExecute(AVMenuItem item) {
  if (item == nullptr || item->procs.execute == nullptr) return;
  if (!ComputeEnabled(item)) return;
  // The scope needs a name: an unnamed temporary would end before the procedure runs. It is also
  // left when the procedure throws.
  const HostCommandScope running(!item->procs.hostOwn);
  item->procs.execute(item->procs.executeData);
}

ASBool AVMenuItemIsEnabled(AVMenuItem item) { return item != nullptr && ComputeEnabled(item); }

ASBool AVMenuItemIsMarked(AVMenuItem item) { return item != nullptr && ComputeMarked(item); }

// Unlike the Acquire functions this adds no reference, so the caller must not release the result.
AVMenu AVMenuItemGetParentMenu(AVMenuItem item) { return item ? item->parent : nullptr; }

// Host controls ----------------------------------------------------------------------------

bool ItemEnabled(const AVItemProcs& procs) {
  if (procs.enabled == nullptr) return true;
  try {
    return procs.enabled(procs.enabledData) != 0;
  } catch (const HostException&) {
    return false;  // a failing enable procedure leaves the item disabled
  }
}

bool ItemMarked(const AVItemProcs& procs) {
  if (procs.marked == nullptr) return false;
  try {
    return procs.marked(procs.markedData) != 0;
  } catch (const HostException&) {
    return false;
  }
}

// Covers the direct items only; DumpMenu calls it again for each submenu.
void HostMenuRecompute(AVMenu menu) {
  if (menu == nullptr) return;
  // A procedure may change the menu (rebuild a submenu), so the items are
  // held while their procedures run.
  std::vector<AVMenuItem> items = menu->items;
  // Copying the list keeps the loop valid if a procedure changes the menu, and the extra
  // references keep removed items alive until the last loop, which may then delete them.
  for (AVMenuItem item : items) ++item->refs;
  for (AVMenuItem item : items) {
    item->lastEnabled = ComputeEnabled(item);
    item->lastMarked = ComputeMarked(item);
  }
  for (AVMenuItem item : items) ReleaseItem(item);
}

// The result is borrowed and stays valid only while the item remains in its menu.
AVMenuItem HostFindMenuItem(const std::string& name) {
  AVMenuItem item = AVMenubarAcquireMenuItemByName(AVAppGetMenubar(), name.c_str());
  if (item) ReleaseItem(item);  // still held by its menu
  return item;
}

// Returns false and fills reason when the item cannot be run; reason must not be null and is left
// untouched on success. An enabled item with neither submenu nor execute procedure counts as run.
bool HostRunMenuItem(AVMenuItem item, std::string* reason) {
  if (item == nullptr) {
    *reason = "no such menu item";
    return false;
  }
  if (item->submenu != nullptr && item->procs.execute == nullptr) {
    *reason = "the item only opens a submenu";
    return false;
  }
  if (item->parent) HostMenuRecompute(item->parent);
  if (!ComputeEnabled(item)) {
    *reason = HostDisabledItemReason();
    return false;
  }
  if (item->procs.execute) {
    const HostCommandScope running(!item->procs.hostOwn);
    item->procs.execute(item->procs.executeData);
  }
  return true;
}

// Lists the changes whose permission bit is missing, or returns an empty text when none is missing
// or there is no document. With only pdPermEditNotes and pdPermFillAndSign missing it ends in
// "changing annotations, filling in forms".
std::string HostDocPermissionsText(PDDoc doc) {
  if (doc == nullptr) return {};
  const PDPerms perms = PDDocGetPermissions(doc);
  // The changes a user may ask of an open document, in the words of a
  // document's security settings.
  static const struct {
    PDPerms bit;
    const char* what;
  } kChanges[] = {
      {pdPermEdit, "changing the document"},
      {pdPermEditNotes, "changing annotations"},
      {pdPermDocAssembly, "inserting, deleting or rotating pages"},
      {pdPermFillAndSign, "filling in forms"},
  };
  std::string forbidden;
  for (const auto& c : kChanges) {
    if ((perms & c.bit) != 0) continue;
    forbidden += forbidden.empty() ? "" : ", ";
    forbidden += c.what;
  }
  if (forbidden.empty()) return {};
  return "its permissions do not allow " + forbidden;
}

// The text is a likely cause, drawn from the front document alone and not from the item. At most
// one addition appears, since without a front document there are no permissions to report.
std::string HostDisabledItemReason() {
  std::string reason = "the item is disabled";
  AVDoc front = AVAppGetActiveDoc();
  const std::string perms = front ? HostDocPermissionsText(AVDocGetPDDoc(front)) : std::string();
  if (!perms.empty()) reason += " (the front document is protected: " + perms + ")";
  // Most items work on the front document: without one, that is the likely reason.
  if (front == nullptr) reason += " (no document is open)";
  return reason;
}

std::string HostDumpMenusAndToolBars() {
  std::ostringstream out;
  out << "menubar\n";
  for (AVMenu menu : AVAppGetMenubar()->menus) DumpMenu(out, menu, 1);
  for (AVToolBar bar : HostToolBars()) {
    out << "toolbar " << bar->name << " \"" << bar->title << "\"";
    if (bar->icon) out << " icon " << bar->icon->width << "x" << bar->icon->height;
    out << "\n";
    for (AVToolButton b : bar->buttons) {
      if (b->separator) {
        out << "  separator\n";
        continue;
      }
      out << "  button " << ASAtomGetString(b->name) << " label=\"" << b->label << "\" help=\"" << b->helpText << "\"";
      if (b->menu) out << " menu=" << ASAtomGetString(b->menu->name);
      // Buttons keep no state in this dump as menu items do: their procedures are run here, while
      // the line is written.
      if (!ItemEnabled(b->procs)) out << " disabled";
      if (ItemMarked(b->procs)) out << " marked";
      out << "\n";
    }
  }
  return out.str();
}

}  // namespace zvhost
