// Menus: the host's menus found by name, building menus and items as a
// plug-in does (append at 9999, insert at a position, submenus, removal),
// enable and mark procedures recomputed when a menu opens, running items by
// name, and popup menus.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/HostView.h"
#include "host/api/HostCalls.h"

namespace {

// Titles longer than 63 bytes would come back cut, since the buffer also holds the terminator; the
// titles used here are far shorter.
std::string Title(AVMenuItem item) {
  char buffer[64];
  AVMenuItemGetTitle(item, buffer, sizeof buffer);
  return buffer;
}

std::string NameOf(AVMenuItem item) { return ASAtomGetString(AVMenuItemGetName(item)); }

// Its address goes to the item procedures as their data pointer, so a test can change what they
// answer and count how often they run. A Counter must therefore outlive the item it is attached
// to, or that item must leave its menu first.
struct Counter {
  int enabledCalls = 0;
  int executed = 0;
  bool enabled = true;
  bool marked = false;
};

ASBool CountEnabled(void* data) {
  auto* c = static_cast<Counter*>(data);
  ++c->enabledCalls;
  return c->enabled;
}
ASBool CountMarked(void* data) { return static_cast<Counter*>(data)->marked; }
void CountExecute(void* data) { ++static_cast<Counter*>(data)->executed; }

TEST(HostMenus, TheHostsMenusAreFoundByNameAtAnyDepth) {
  AVMenubar bar = AVAppGetMenubar();
  for (const char* name :
       {"File", "Edit", "Prefs", "View", "Extensions", "Help", "AboutExtensions", "UsingExtensions"}) {
    AVMenu menu = AVMenubarAcquireMenuByName(bar, name);
    EXPECT_NE(menu, nullptr) << name;
    // EXPECT_NE lets the test go on after a failed lookup, so the name is read behind this check
    // and the remaining names are still tried.
    if (menu) {
      EXPECT_STREQ(ASAtomGetString(AVMenuGetName(menu)), name);
    }
    AVMenuRelease(menu);
  }
  EXPECT_EQ(AVMenubarAcquireMenuByName(bar, "NoSuchMenu"), nullptr);
  AVMenuItem saveAs = AVMenubarAcquireMenuItemByName(bar, "SaveAs");
  ASSERT_NE(saveAs, nullptr);
  EXPECT_EQ(Title(saveAs), "Save As...");
  AVMenuItemRelease(saveAs);
}

TEST(HostMenus, ItemsAreAppendedInsertedIndexedAndRemoved) {
  AVMenubar bar = AVAppGetMenubar();
  AVMenu extensions = AVMenubarAcquireMenuByName(bar, "Extensions");
  ASSERT_NE(extensions, nullptr);
  // The counts below are compared with this one, so the test does not depend on what "Extensions"
  // already holds.
  const ASInt32 before = AVMenuGetNumMenuItems(extensions);

  // A submenu under an item of "Extensions", as the plug-in builds it.
  AVMenu sub = AVMenuNew("Imposition", "Test:Impose", ASAtomFromString("Test"));
  ASText title = ASTextNew();
  // The bytes C3 A9 are é in UTF-8. The parameter type is a UTF-16 pointer whatever the encoding,
  // hence the cast; kUTF8 says how the bytes are to be read.
  ASTextSetUnicode(title, reinterpret_cast<const ASUTF16Val*>("Folidor \xC3\xA9"), kUTF8);
  AVMenuItem carrier = AVMenuItemNewWithASText(title, "Test:ImposeSub", sub, false, 0, 0, nullptr, ASAtomNull);
  ASTextDestroy(title);
  AVMenuAddMenuItem(extensions, carrier, 9999);
  for (const char* name : {"Test:A", "Test:C"}) {
    // name + 5 skips the five characters of "Test:", so "Test:A" gets the title "A".
    AVMenuItem item = AVMenuItemNew(name + 5, name, nullptr, false, 0, 0, nullptr, ASAtomNull);
    AVMenuAddMenuItem(sub, item, 9999);
    AVMenuItemRelease(item);
  }
  AVMenuItem b = AVMenuItemNew("B", "Test:B", nullptr, false, 0, 0, nullptr, ASAtomNull);
  // Position 1 is where "Test:C" stands at this point, so B goes in before it and the order
  // becomes A, B, C.
  AVMenuAddMenuItem(sub, b, 1);
  AVMenuItemRelease(b);

  // The carrier counts as one item; the three items of its submenu do not add to the count of
  // "Extensions".
  EXPECT_EQ(AVMenuGetNumMenuItems(extensions), before + 1);
  EXPECT_EQ(Title(carrier), "Folidor \xC3\xA9");
  std::vector<std::string> names;
  for (ASInt32 i = 0; i < AVMenuGetNumMenuItems(sub); ++i) {
    AVMenuItem item = AVMenuAcquireMenuItemByIndex(sub, i);
    names.push_back(NameOf(item));
    AVMenuItemRelease(item);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"Test:A", "Test:B", "Test:C"}));
  // With three items the valid indexes are 0 to 2, so 3 is the first one past the end.
  EXPECT_EQ(AVMenuAcquireMenuItemByIndex(sub, 3), nullptr);

  // Found through the menubar, and a submenu is acquired from its item.
  AVMenu found = AVMenubarAcquireMenuByName(bar, "Test:Impose");
  EXPECT_EQ(found, sub);
  AVMenuRelease(found);
  AVMenu viaItem = AVMenuItemAcquireSubmenu(carrier);
  EXPECT_EQ(viaItem, sub);
  AVMenuRelease(viaItem);

  // Removing an item (the plug-in empties its panels submenu this way).
  while (AVMenuGetNumMenuItems(sub) > 0) {
    // Index 0 stays valid as long as the menu has items, because the rest move down after each
    // removal. The release answers the acquire and comes after the removal, which still needs the
    // item.
    AVMenuItem first = AVMenuAcquireMenuItemByIndex(sub, 0);
    AVMenuItemRemove(first);
    AVMenuItemRelease(first);
  }
  EXPECT_EQ(AVMenuGetNumMenuItems(sub), 0);
  EXPECT_EQ(zvhost::HostFindMenuItem("Test:B"), nullptr);

  AVMenuItemRemove(carrier);
  AVMenuItemRelease(carrier);
  AVMenuRelease(sub);
  EXPECT_EQ(AVMenuGetNumMenuItems(extensions), before);
  EXPECT_EQ(AVMenubarAcquireMenuByName(bar, "Test:Impose"), nullptr);
  AVMenuRelease(extensions);
}

TEST(HostMenus, AMenuCannotBePutInsideItself) {
  AVMenu menu = AVMenuNew("Loop", "Test:Loop", ASAtomNull);
  AVMenuItem item = AVMenuItemNew("Loop", "Test:LoopItem", menu, false, 0, 0, nullptr, ASAtomNull);
  // The item already carries this menu as its submenu, so adding it would close a loop that a
  // search through the submenus could follow without end.
  EXPECT_THROW(AVMenuAddMenuItem(menu, item, 9999), HostException);
  AVMenuItemRelease(item);
  AVMenuRelease(menu);
}

TEST(HostMenus, EnableAndMarkAreRecomputedWhenTheMenuOpensAndBeforeRunning) {
  AVMenu prefs = AVMenubarAcquireMenuByName(AVAppGetMenubar(), "Prefs");
  ASSERT_NE(prefs, nullptr);
  Counter counter;
  AVMenuItem item = AVMenuItemNew("Toggle", "Test:Toggle", nullptr, false, 0, 0, nullptr, ASAtomNull);
  AVMenuItemSetExecuteProc(item, &CountExecute, &counter);
  AVMenuItemSetComputeEnabledProc(item, &CountEnabled, &counter);
  AVMenuItemSetComputeMarkedProc(item, &CountMarked, &counter);
  AVMenuAddMenuItem(prefs, item, 9999);

  zvhost::HostMenuRecompute(prefs);
  // One recompute asks the enable procedure exactly once. The count is checked here, before the
  // calls further down that may ask again.
  EXPECT_EQ(counter.enabledCalls, 1);
  EXPECT_TRUE(item->lastEnabled);
  EXPECT_FALSE(item->lastMarked);

  counter.enabled = false;
  counter.marked = true;
  zvhost::HostMenuRecompute(prefs);
  EXPECT_FALSE(item->lastEnabled);
  EXPECT_TRUE(item->lastMarked);
  EXPECT_FALSE(AVMenuItemIsEnabled(item));
  EXPECT_TRUE(AVMenuItemIsMarked(item));

  // A disabled item is refused, by name as the script runs it.
  std::string reason;
  EXPECT_FALSE(zvhost::HostRunMenuItem(zvhost::HostFindMenuItem("Test:Toggle"), &reason));
  EXPECT_EQ(reason, "the item is disabled (no document is open)") << "with the likely reason";
  // Running the item directly is refused as well: the counter stays at 0 after both attempts.
  AVMenuItemExecute(item);
  EXPECT_EQ(counter.executed, 0);
  const std::string dump = zvhost::HostDumpMenusAndToolBars();
  EXPECT_NE(dump.find("item Test:Toggle \"Toggle\" disabled marked"), std::string::npos) << dump;

  // No HostMenuRecompute follows this change, so lastEnabled still holds false from the previous
  // one. The run succeeds because it asks the enable procedure again first.
  counter.enabled = true;
  EXPECT_TRUE(zvhost::HostRunMenuItem(zvhost::HostFindMenuItem("Test:Toggle"), &reason)) << reason;
  EXPECT_EQ(counter.executed, 1);
  EXPECT_FALSE(zvhost::HostRunMenuItem(zvhost::HostFindMenuItem("Test:NoSuchItem"), &reason));

  // The item holds the address of the local counter, so it has to leave the shared "Prefs" menu
  // before the test returns; otherwise a later recompute would call its procedures with a dangling
  // pointer.
  AVMenuItemRemove(item);
  AVMenuItemRelease(item);
  AVMenuRelease(prefs);
}

TEST(HostMenus, APopupMenuRunsAndAnswersTheChosenItem) {
  Counter first, second;
  AVMenu popup = AVMenuNew("ImpositionPageMonitor", "Test:Popup", ASAtomNull);
  Counter* counters[] = {&first, &second};
  const char* names[] = {"Test:P1", "Test:P2"};
  for (int i = 0; i < 2; ++i) {
    AVMenuItem item = AVMenuItemNew(names[i], names[i], nullptr, false, 0, 0, nullptr, ASAtomNull);
    AVMenuItemSetExecuteProc(item, &CountExecute, counters[i]);
    AVMenuAddMenuItem(popup, item, 9999);
    AVMenuItemRelease(item);
  }
  // The last argument picks the item by its index from 0, so 1 chooses "Test:P2" and runs its
  // procedure. With two items, the 5 passed further down matches none and the answer is null.
  AVMenuItem chosen = AVMenuDoPopUp(popup, 10, 10, true, 1);
  ASSERT_NE(chosen, nullptr);
  EXPECT_EQ(NameOf(chosen), "Test:P2");
  EXPECT_EQ(first.executed, 0);
  EXPECT_EQ(second.executed, 1);
  EXPECT_EQ(AVMenuDoPopUp(popup, 10, 10, true, 5), nullptr);
  AVMenuRelease(popup);
}

TEST(HostMenus, TitlesAreCopiedTerminatedIntoSmallBuffers) {
  AVMenuItem item = AVMenuItemNew("A long title", "Test:Long", nullptr, false, 0, 0, nullptr, ASAtomNull);
  char small[5];
  // The result is the length of the whole title, 12, and not of the part copied. Five bytes hold
  // four characters and the terminator, which leaves "A lo".
  EXPECT_EQ(AVMenuItemGetTitle(item, small, sizeof small), 12u);
  EXPECT_STREQ(small, "A lo");
  AVMenuItemRelease(item);
}

}  // namespace
