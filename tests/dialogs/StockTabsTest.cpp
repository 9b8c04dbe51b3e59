// Tabs and disclosure-triangle groups against the fake platform: the
// default tab, the tab actions, and a triangle click that opens or closes
// one group, or every group with the modifier key, never while loading.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "StockTestSupport.h"
#include "core/cabinet/ZvCabHelpers.h"
#include "dialogs/ZvCtlExport.h"
#include "dialogs/ZvCtlStockTabs.h"

namespace {

// GoogleTest builds a new fixture for each test, so the fake platform and the modifier keys start
// fresh and a value set in host.modifiers does not reach the next test.
class StockTabs : public ::testing::Test {
 protected:
  FakePlatform platform;
  ModifierHost host;
};

// Entries for the labels; defaults marks the entries with "D" true.
SZvCab* Entries(const std::vector<const char*>& labels, const std::vector<int>& defaults) {
  SZvCab* entries = ZvCabNewInner();
  for (std::size_t i = 0; i < labels.size(); ++i) {
    SZvCab* entry = ZvCabNewInner();
    ZvCabPutStringCopy(entry, "S", labels[i]);
    // The action atom is made from the same text as the title "S", so a test can find a tab again
    // from the element's text alone.
    ZvCabPutAtom(entry, "E", ASAtomFromString(labels[i]));
    // The empty tip on the later entries is deliberate: it lets a test check that an empty string
    // leaves the element with no tooltip at all.
    ZvCabPutStringCopy(entry, "Tip", i == 0 ? "First tab" : "");
    // An entry whose index is not listed gets no "D" value, rather than a false one.
    for (int d : defaults)
      if (static_cast<std::size_t>(d) == i) ZvCabPutBool(entry, "D", true);
    ZvCabPutCabAnon(entries, entry);
  }
  return entries;
}

// Follows the sibling links from the first child, so index i here is the tab made from entry i.
// Elements nested deeper are not collected.
std::vector<SZvCtlElem*> Tabs(SZvCtlElem* group) {
  std::vector<SZvCtlElem*> tabs;
  for (SZvCtlElem* e = group->firstChild; e; e = e->nextSibling) tabs.push_back(e);
  return tabs;
}

int CountCalls(SMacDialogInfo*, int, int, void* user) {
  // The user pointer must lead to an int that outlives the dialog run. Returning go-on lets other
  // actions on the same element still run.
  ++*static_cast<int*>(user);
  return zvCtlCbGoOn;
}

// The entry callback hears the entry cabinet of its tab.
std::vector<std::string> gEntriesHeard;
int RecordEntry(SMacDialogInfo*, int, int, void* entry) {
  // The atom "E" is turned back into text so that a failing comparison prints readable labels. The
  // list is global, so a test has to clear it before the part it wants to observe.
  gEntriesHeard.push_back(ASAtomGetString(ZvCabGetAtom(static_cast<SZvCab*>(entry), "E", ASAtomNull)));
  return zvCtlCbGoOn;
}

TEST_F(StockTabs, TabsOpenOnTheDefaultOrTheFirst) {
  struct Case {
    std::vector<int> defaults;
    std::vector<bool> initially;  // flag 0x400 per tab
    int checked;                  // tab checked at open
  };
  // With no default the first tab opens. With {2} the third does. With {1, 2} both marked tabs
  // carry the flag, but the tabs exclude each other, so just the first marked one, tab 1, ends up
  // checked.
  const Case cases[] = {
      {{}, {true, false, false}, 0}, {{2}, {false, false, true}, 2}, {{1, 2}, {false, true, true}, 1}};
  for (const Case& c : cases) {
    ZvCtlDialogPtr d(ZvCtlNewDialog("T", 0));
    SZvCtlElem* group = nullptr;
    const int id = ZvCtlStockTabCreate(d.get(), nullptr, Entries({"A", "B", "C"}, c.defaults), nullptr, "Tab", &group);
    ASSERT_NE(group, nullptr);
    std::vector<SZvCtlElem*> tabs = Tabs(group);
    ASSERT_EQ(tabs.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
      EXPECT_EQ((tabs[i]->flags & zvCtlFlag_Initially) != 0, c.initially[i]) << i;
      // The first two tabs carry the same-row flag and the last does not, which keeps the three
      // together without drawing the element after the set onto their row.
      EXPECT_EQ((tabs[i]->flags & zvCtlFlag_SameRow) != 0, i < 2) << i;
      EXPECT_EQ(ZvCtlStockTabGetElemForAction(d.get(), id, ASAtomFromString(tabs[i]->text)), tabs[i]);
    }
    EXPECT_STREQ(tabs[0]->tooltip, "First tab");
    EXPECT_EQ(tabs[1]->tooltip, nullptr);
    SZvCtlData* data = ZvCtlCreateData(d.get());
    // Declared after the description, so it is destroyed before it: the running data refers to
    // elements of the description.
    ZvCtlDataPtr holder(data);
    ZvCabPtr values(ZvCabNewInner());
    ZvCtlDataSetExportCab(data, values.get(), nullptr);
    SMacDialogInfo* w = ZvCtlPlatformTestModeless(data, nullptr);
    for (std::size_t i = 0; i < 3; ++i)
      EXPECT_EQ(ControlOf(data, tabs[i])->checked, static_cast<int>(i) == c.checked) << i;
    // The set exports one value under its key: the atom of the checked tab, not a flag per tab.
    // For defaults {1, 2} that is the atom of "B".
    ZvCtlStoreElementsToCab(w, data, false);
    EXPECT_EQ(ZvCabGetAtom(values.get(), "Tab", ASAtomNull),
              ASAtomFromString(tabs[static_cast<std::size_t>(c.checked)]->text));
    ZvCtlTerminateDialog(w, data, 2);
  }
}

TEST_F(StockTabs, TabActionsGoToTheNamedTabOnly) {
  ZvCtlDialogPtr d(ZvCtlNewDialog("T", 0));
  int actionCalls = 0;
  SZvCtlElem* group = nullptr;
  const int id = ZvCtlStockTabCreate(d.get(), nullptr, Entries({"A", "B"}, {}), RecordEntry, "Tab", &group);
  // A second tab set gets its own id; unknown ids and keys do nothing.
  const int other = ZvCtlStockTabCreate(d.get(), nullptr, Entries({"X"}, {}), nullptr, "Other", nullptr);
  EXPECT_NE(id, other);
  // "X" exists, but in the other set. The lookup has to match the id as well as the key.
  EXPECT_EQ(ZvCtlStockTabGetElemForAction(d.get(), id, ASAtomFromString("X")), nullptr);
  EXPECT_EQ(ZvCtlStockTabGetElemForAction(d.get(), id + 100, ASAtomFromString("A")), nullptr);
  // This uses the same counter as the real callback below, so if the call with the unknown id
  // attached itself to some tab "A", the count of zero after opening would show it.
  ZvCtlStockTabSetActionCallback(d.get(), id + 100, ASAtomFromString("A"), CountCalls, &actionCalls);
  SZvCtlElem* page = ZvCtlAddNewElement(d.get(), zvCtlLayoutGroup, zvCtlFlag_Hidden, -1, "", nullptr);
  // The page starts hidden and "B" is not the default tab, so both the show action and the
  // callback have a visible effect at the click and none at opening.
  ZvCtlStockTabSetActionElem(d.get(), id, ASAtomFromString("B"), zvCtlActShow, page);
  ZvCtlStockTabSetActionCallback(d.get(), id, ASAtomFromString("B"), CountCalls, &actionCalls);
  std::vector<SZvCtlElem*> tabs = Tabs(group);
  SZvCtlData* data = ZvCtlCreateData(d.get());
  ZvCtlDataPtr holder(data);
  SMacDialogInfo* w = ZvCtlPlatformTestModeless(data, nullptr);
  EXPECT_FALSE(ControlOf(data, page)->visible);
  EXPECT_EQ(actionCalls, 0);
  // Drops whatever opening the dialog recorded, so that the comparison below sees the click alone.
  gEntriesHeard.clear();
  Click(w, IdOfElem(data, tabs[1]));
  EXPECT_TRUE(ControlOf(data, page)->visible);
  EXPECT_EQ(actionCalls, 1);
  EXPECT_EQ(gEntriesHeard, std::vector<std::string>{"B"});
  ZvCtlTerminateDialog(w, data, 2);
}

// A dialog of three triangle groups keyed "G0".."G2", each with a field.
struct Triangles {
  // The description is declared first and so destroyed last. The destructor body ends the run and
  // frees the data before any member goes, which keeps values and elements alive for as long as
  // the data uses them.
  ZvCtlDialogPtr dialog{ZvCtlNewDialog("T", 0)};
  SZvCtlElem* triangle[3] = {};
  SZvCtlElem* content[3] = {};
  SZvCtlElem* summary = nullptr;
  ZvCabPtr values{ZvCabNewInner()};
  SZvCtlData* data = nullptr;
  SMacDialogInfo* window = nullptr;

  Triangles() {
    // Export keys are not copied: they must outlive the description.
    static const char* const kGroups[3] = {"G0", "G1", "G2"};
    static const char* const kFields[3] = {"F0", "F1", "F2"};
    // A wide first line, so that the summary texts have room to fill.
    ZvCtlAddNewElement(dialog.get(), zvCtlStaticText, 0, -1, "Options for the sheets of this job", nullptr);
    for (int i = 0; i < 3; ++i) {
      content[i] = ZvCtlStockTriangleGroup(dialog.get(), nullptr, 0, kGroups[i], kGroups[i], &triangle[i],
                                           i == 0 ? &summary : nullptr);
      ZvCtlSetExportKeyEditString(kFields[i], 0,
                                  ZvCtlAddNewElement(dialog.get(), zvCtlEditText, 0, -1, "x", content[i]));
    }
  }
  // Kept apart from the constructor so that a test can put values into the cabinet or attach
  // actions before the dialog loads them.
  void Open() {
    data = ZvCtlCreateData(dialog.get());
    ZvCtlDataSetExportCab(data, values.get(), nullptr);
    window = ZvCtlPlatformTestModeless(data, nullptr);
  }
  ~Triangles() {
    if (data) {
      // A window that still has its data is still open and must be terminated before the data is
      // freed. A Triangles whose Open was not called has null data and skips both steps.
      if (ZvCtlDataForDialog(window)) ZvCtlTerminateDialog(window, data, 2);
      ZvCtlDestroyData(data);
    }
  }
  // Gives one digit per group, "010" when just the middle one is open, and checks on the way that
  // each group's content is visible exactly when its triangle is checked.
  std::string OpenGroups() {
    std::string s;
    for (int i = 0; i < 3; ++i) {
      const bool checked = ControlOf(data, triangle[i])->checked;
      EXPECT_EQ(ZvCtlElemIsVisible(data, content[i]), checked) << i;
      s += checked ? '1' : '0';
    }
    return s;
  }
  void ClickTriangle(int i) { Click(window, IdOfElem(data, triangle[i])); }
};

TEST_F(StockTabs, APlainClickOpensOneGroupAndTheModifierOpensOrClosesThemAll) {
  Triangles t;
  t.Open();
  EXPECT_EQ(t.OpenGroups(), "000");
  t.ClickTriangle(1);
  EXPECT_EQ(t.OpenGroups(), "010");
  host.modifiers = 2;  // another modifier: still one group
  t.ClickTriangle(2);
  EXPECT_EQ(t.OpenGroups(), "011");
  // The modifier value is still 2, so this closes group 2 alone and leaves "010" for the next
  // step.
  t.ClickTriangle(2);
  host.modifiers = 1;
  // All groups take the new state of the clicked triangle, not the opposite of their own: triangle
  // 0 goes from closed to open, so "010" becomes "111". The next click closes triangle 1 and with
  // it all three.
  t.ClickTriangle(0);
  EXPECT_EQ(t.OpenGroups(), "111");
  t.ClickTriangle(1);
  EXPECT_EQ(t.OpenGroups(), "000");
  host.modifiers = 0;
  ShowHideTriangleGroupByKey(t.window, "G2", true);
  EXPECT_EQ(t.OpenGroups(), "001");
  // The exception is given as the triangle element, and its group stays open. Null below means no
  // exception.
  ZvCtlStockCloseAllDialogTriangleGroupsExcept(t.window, t.triangle[2]);
  EXPECT_EQ(t.OpenGroups(), "001");
  ZvCtlStockCloseAllDialogTriangleGroupsExcept(t.window, nullptr);
  EXPECT_EQ(t.OpenGroups(), "000");
}

int StopAtCloseAll(SMacDialogInfo*, int, int, void*) { return zvCtlCbStop; }

// Closing all groups reaches every group, also past an element whose own
// close-all action stops.
TEST_F(StockTabs, ClosingAllGroupsGoesOnPastAnActionThatStops) {
  Triangles t;
  // The stop sits on the first group on purpose: if it ended the walk over the elements, G1 and G2
  // would stay open.
  ZvCtlSetActionCallback(t.triangle[0], zvCtlTrigCloseAll, StopAtCloseAll, nullptr);
  for (const char* key : {"G0", "G1", "G2"}) ZvCabPutBool(t.values.get(), key, true);
  t.Open();
  EXPECT_EQ(t.OpenGroups(), "111");
  ZvCtlStockCloseAllDialogTriangleGroupsExcept(t.window, nullptr);
  EXPECT_EQ(t.OpenGroups(), "000");
}

TEST_F(StockTabs, LoadingValuesNeverCascadesEvenWithTheModifierHeld) {
  Triangles t;
  host.modifiers = 1;
  // Loading checks triangle 1 while the modifier is held. If that counted as a click, the result
  // would be "111".
  ZvCabPutBool(t.values.get(), "G1", true);
  t.Open();
  EXPECT_EQ(t.OpenGroups(), "010");
  ZvCabPtr more(ZvCabNewInner());
  ZvCabPutBool(more.get(), "G2", true);
  // The second cabinet names G2 alone. G1 stays open because a key the cabinet lacks leaves its
  // element as it was, which gives "011".
  ZvCtlLoadElementsFromSpecificCab(t.window, more.get());
  EXPECT_EQ(t.OpenGroups(), "011");
}

TEST_F(StockTabs, AClosedGroupKeepsItsValuesAndShowsItsSummary) {
  Triangles t;
  ZvCabPutBool(t.values.get(), "G0", true);
  t.Open();
  EXPECT_FALSE(ZvCtlElemIsVisible(t.data, t.summary));
  // The summary is hidden while its group is open, yet the text and tooltip are stored now and
  // appear unchanged when the group closes.
  SetTriangleGroupFeedbackText(t.window, t.summary, "Pages 1 to 4");
  EXPECT_EQ(ControlOf(t.data, t.summary)->text, "Pages 1 to 4");
  EXPECT_EQ(ControlOf(t.data, t.summary)->tooltip, "Pages 1 to 4");
  t.ClickTriangle(0);
  EXPECT_TRUE(ZvCtlElemIsVisible(t.data, t.summary));
  EXPECT_EQ(ControlOf(t.data, t.summary)->text, "Pages 1 to 4");
  // Shown, a summary wider than its line is cut with "..."; the tooltip keeps it whole.
  const std::string longText(200, 'w');
  SetTriangleGroupFeedbackText(t.window, t.summary, longText.c_str());
  const std::string shown = ControlOf(t.data, t.summary)->text;
  EXPECT_LT(shown.size(), longText.size());
  EXPECT_EQ(shown.substr(shown.size() - 3), "...");
  EXPECT_EQ(ControlOf(t.data, t.summary)->tooltip, longText);
  // F0 lies in the closed group, so this checks that storing does not skip hidden fields.
  ControlOf(t.data, ElemWithKey(t.dialog.get(), "F0"))->text = "kept";
  ZvCtlStoreElementsToCab(t.window, t.data, false);
  // The default is true, so a key that was not written at all would fail here too.
  EXPECT_FALSE(ZvCabGetBool(t.values.get(), "G0", true));
  ASSERT_NE(ZvCabGetString(t.values.get(), "F0"), nullptr);
  EXPECT_STREQ(ZvCabGetString(t.values.get(), "F0"), "kept");
}

}  // namespace
