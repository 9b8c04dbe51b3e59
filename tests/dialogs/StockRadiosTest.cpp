// Stock radio groups and the page scope against the fake platform: which
// choice a scope opens with for its flags, the From and To fields enabled
// only for a range, what the scope stores, the summary of a scope in a
// triangle group, and the rotation, alignment and edge groups.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "StockTestSupport.h"
#include "core/cabinet/ZvCabHelpers.h"
#include "dialogs/ZvCtlExport.h"
#include "dialogs/ZvCtlStockInfo.h"
#include "dialogs/ZvCtlStockRadios.h"

namespace {

// The tests build radio groups and page scopes, open them on the fake platform and check which
// choice is on, which fields are enabled and what is stored. These keys tie the parts of a scope
// together: the radios for the range type share one key, From and To have their own, and even/odd
// is a second radio group. Scope wraps one such dialog, built in its constructor but shown only by
// Open(), so a test can look at the elements or change values in between.
constexpr char kType[] = "Source:Range:RangeType";
constexpr char kFrom[] = "Source:Range:From";
constexpr char kTo[] = "Source:Range:To";
constexpr char kEvenOdd[] = "Source:Range:EvenOdd";

class StockRadios : public ::testing::Test {
 protected:
  FakePlatform platform;
  FakeHost host;
  TestRangeServices services;
};

// A shown dialog holding one page scope.
struct Scope {
  ZvCtlDialogPtr dialog{ZvCtlNewDialog("T", 0)};
  ZvCabPtr values{ZvCabNewInner()};
  SZvCtlElem* container = nullptr;
  SZvCtlElem* ofText = nullptr;
  SZvCtlData* data = nullptr;
  SMacDialogInfo* window = nullptr;

  // The Interactive entry is written to the run cabinet before the window exists, because it
  // decides which choices are enabled when the dialog opens.
  explicit Scope(unsigned flags, int pages = 12, bool interactive = true) {
    ZvCtlAddNewElement(dialog.get(), zvCtlStaticText, 0, -1, "A line wide enough for any summary of a range", nullptr);
    container = ZvCtlStock_PageScope1(dialog.get(), 0, nullptr, pages, 0, 0, flags, kType, kFrom, kTo, kEvenOdd,
                                      nullptr, &ofText, nullptr, nullptr);
    data = ZvCtlCreateData(dialog.get());
    ZvCtlDataSetExportCab(data, values.get(), nullptr);
    ZvCabPutBool(data->runCab, "Interactive", interactive);
  }
  void Open() { window = ZvCtlPlatformTestModeless(data, nullptr); }
  ~Scope() {
    // The window stays null if Open() was never called, so it is tested first. The data exists
    // from the constructor on and is destroyed either way, before the dialog and the cabinet.
    if (window && ZvCtlDataForDialog(window)) ZvCtlTerminateDialog(window, data, 2);
    ZvCtlDestroyData(data);
  }
  // Use this only for a choice that the flags leave in the scope; Checked() tests for a missing
  // radio itself.
  FakeControl* Radio(const char* atom) { return ControlOf(data, RadioFor(dialog.get(), kType, atom)); }
  FakeControl* Field(const char* key) { return ControlOf(data, ElemWithKey(dialog.get(), key)); }
  // The checked choice ("" when none).
  std::string Checked() {
    // A choice left out by the flags has no radio, hence the null test. The first checked one is
    // returned, so a second checked radio would not show here.
    for (const char* atom : {"CurrentPage", "AllDoc", "SubDoc"}) {
      SZvCtlElem* e = RadioFor(dialog.get(), kType, atom);
      if (e && ControlOf(data, e)->checked) return atom;
    }
    return "";
  }
};

TEST_F(StockRadios, PageScopeOpensOnTheChoiceItsFlagsAsk) {
  struct Case {
    unsigned flags;
    const char* checked;
    bool hasCurrent, hasAll, rangeEnabled;
  };
  // With 0x1 and 0x2 both set the whole document wins over the range. 0x8 leaves out the current
  // page and 0x10 the whole document, so 0x18 | 0x2 leaves the range as the sole choice.
  const Case cases[] = {
      {0x0, "CurrentPage", true, true, false},    {0x1, "AllDoc", true, true, false},
      {0x2, "SubDoc", true, true, true},          {0x3, "AllDoc", true, true, false},
      {0x8, "AllDoc", false, true, false},  // no current page: the whole document instead
      {0x8 | 0x2, "SubDoc", false, true, true},   {0x10, "CurrentPage", true, false, false},
      {0x18 | 0x2, "SubDoc", false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    Scope s(c.flags);
    s.Open();
    EXPECT_EQ(RadioFor(s.dialog.get(), kType, "CurrentPage") != nullptr, c.hasCurrent);
    EXPECT_EQ(RadioFor(s.dialog.get(), kType, "AllDoc") != nullptr, c.hasAll);
    EXPECT_EQ(s.Checked(), c.checked);
    // In every case the two fields are enabled exactly when "SubDoc" is the checked choice.
    EXPECT_EQ(s.Field(kFrom)->enabled, c.rangeEnabled);
    EXPECT_EQ(s.Field(kTo)->enabled, c.rangeEnabled);
  }
}

TEST_F(StockRadios, PageScopeStoresTheRangeAndEnablesItsFieldsWithTheRangeChoice) {
  Scope s(0x1);
  s.Open();
  ASSERT_NE(s.ofText, nullptr);
  // The 12 is the default page count of the Scope constructor.
  EXPECT_EQ(s.ofText->text, FormatSystemMessage("common.scope.page.of", {12}));
  EXPECT_EQ(s.Field(kFrom)->text, "1");
  // A real click is needed, since it is the click that enables the fields and moves the focus to
  // From.
  Click(s.window, IdOfElem(s.data, RadioFor(s.dialog.get(), kType, "SubDoc")));
  EXPECT_TRUE(s.Field(kFrom)->enabled);
  EXPECT_TRUE(s.Field(kFrom)->focused);
  s.Field(kFrom)->text = "3";
  // The fixture's range services accept this word. It is stored as text, while the "3" in From is
  // stored as an integer.
  s.Field(kTo)->text = "last";
  Click(s.window, IdOfElem(s.data, RadioFor(s.dialog.get(), kEvenOdd, "Even")));
  EXPECT_EQ(ZvCtlVerifyElements(s.window, s.data), 1);
  ZvCtlStoreElementsToCab(s.window, s.data, false);
  EXPECT_EQ(ZvCabGetAtom(s.values.get(), kType, ASAtomNull), ASAtomFromString("SubDoc"));
  EXPECT_EQ(ZvCabGetInt(s.values.get(), kFrom, 0), 3);
  EXPECT_STREQ(ZvCabGetString(s.values.get(), kTo), "last");
  EXPECT_EQ(ZvCabGetAtom(s.values.get(), kEvenOdd, ASAtomNull), ASAtomFromString("Even"));
  // Back to the whole document: the range fields are disabled and not stored.
  Click(s.window, IdOfElem(s.data, RadioFor(s.dialog.get(), kType, "AllDoc")));
  EXPECT_FALSE(s.Field(kFrom)->enabled);
  // The first cabinet still holds From = 3 from the store above, so only an empty one can show
  // that a disabled field is not written.
  ZvCabPtr fresh(ZvCabNewInner());
  ZvCtlAdvanceExport(s.window, fresh.get(), 0);
  EXPECT_EQ(ZvCabGetAtom(fresh.get(), kType, ASAtomNull), ASAtomFromString("AllDoc"));
  EXPECT_FALSE(ZvCabKnown(fresh.get(), kFrom));
}

TEST_F(StockRadios, PageScopeLeavesOutWhatItsFlagsSayAndDisablesTheCurrentPageInAutomation) {
  // This scope has no page count, and its run is not interactive.
  Scope plain(0x4 | 0x20, 0, false);
  plain.Open();
  EXPECT_EQ(plain.container->type, zvCtlLayoutGroup);
  EXPECT_EQ(plain.ofText, nullptr);
  EXPECT_EQ(ElemWithKey(plain.dialog.get(), kEvenOdd), nullptr);
  // The radio is still there and merely disabled, as the run is not interactive. The second scope,
  // with an interactive run, has it enabled.
  EXPECT_FALSE(plain.Radio("CurrentPage")->enabled);
  Scope boxed(0x1);
  boxed.Open();
  EXPECT_EQ(boxed.container->type, zvCtlGroupBox);
  EXPECT_TRUE(boxed.Radio("CurrentPage")->enabled);
  EXPECT_NE(ElemWithKey(boxed.dialog.get(), kEvenOdd), nullptr);
}

TEST_F(StockRadios, PageScopeInATriangleSummarisesTheRangeWhileClosed) {
  ZvCtlDialogPtr d(ZvCtlNewDialog("T", 0));
  ZvCtlAddNewElement(d.get(), zvCtlStaticText, 0, -1, "A line wide enough for any summary of a range", nullptr);
  ZvCtlStock_PageScope1(d.get(), 0, nullptr, 9, 0, 0, 0x40 | 0x80 | 0x2, kType, kFrom, kTo, kEvenOdd, nullptr, nullptr,
                        nullptr, nullptr);
  SZvCtlElem* triangle = ElemWithKey(d.get(), ".StockRangeTriangle");
  ASSERT_NE(triangle, nullptr);
  EXPECT_EQ(triangle->type, zvCtlCheckBox);
  // The summary is the element after the title and the hidden blank.
  SZvCtlElem* summary = triangle->nextSibling->nextSibling->nextSibling;
  ASSERT_NE(summary, nullptr);
  EXPECT_TRUE(summary->flags & zvCtlFlag_Feedback);
  ZvCabPtr values(ZvCabNewInner());
  // The stored true opens the triangle at the start, so the summary begins hidden and the single
  // click further down closes the group.
  ZvCabPutBool(values.get(), ".StockRangeTriangle", true);
  SZvCtlData* data = ZvCtlCreateData(d.get());
  ZvCtlDataPtr holder(data);
  ZvCtlDataSetExportCab(data, values.get(), nullptr);
  SMacDialogInfo* w = ZvCtlPlatformTestModeless(data, nullptr);
  // From is set without an event. The Type() and Click() that follow act on the dialog, and the
  // summary then has to show both numbers.
  ControlOf(data, ElemWithKey(d.get(), kFrom))->text = "3";
  Type(w, IdOfElem(data, ElemWithKey(d.get(), kTo)), "9");
  Click(w, IdOfElem(data, RadioFor(d.get(), kEvenOdd, "Even")));
  EXPECT_EQ(ControlOf(data, summary)->text, "SubDoc/Even 3-9");
  // The text is kept up to date even while the summary is hidden, so it is right at once when the
  // triangle closes.
  EXPECT_FALSE(ZvCtlElemIsVisible(data, summary));
  Click(w, IdOfElem(data, triangle));
  EXPECT_TRUE(ZvCtlElemIsVisible(data, summary));
  ZvCtlTerminateDialog(w, data, 2);
}

TEST_F(StockRadios, RotationAlignmentEdgeAndDirectionGroups) {
  struct Case {
    const char* name;
    // The builders take different arguments, so each case wraps its call in a function that needs
    // just the dialog.
    std::function<void(SZvCtlDialog*)> build;
    const char* key;
    std::vector<const char*> atoms;  // in creation order
    // Null means that no radio in the group starts out chosen, as in the edge group.
    const char* initially;
  };
  // clang-format off
  const Case cases[] = {
      {"rotate", [](SZvCtlDialog* d) { ZvCtlStock_RotateRadioOnly(d, 0, nullptr, "Rot", nullptr, nullptr, false, nullptr, nullptr); },
       "Rot", {"R90", "R180", "R270"}, "R90"},
      {"rotate with zero", [](SZvCtlDialog* d) { ZvCtlStock_RotateRadioOnly(d, 0, nullptr, "Rot", "Angle", "G", true, nullptr, nullptr); },
       "Rot", {"R0", "R90", "R180", "R270", "Other"}, "R0"},
      {"align six bottom first", [](SZvCtlDialog* d) { ZvCtlStock_Align6Or9RadioOnly(d, nullptr, "Pos", nullptr, true, true, nullptr, nullptr); },
       "Pos", {"BL", "BC", "BR", "TL", "TC", "TR"}, "TL"},
      {"align nine", [](SZvCtlDialog* d) { ZvCtlStock_Align6Or9RadioOnly(d, nullptr, "Pos", "G", false, false, nullptr, nullptr); },
       "Pos", {"TL", "TC", "TR", "L", "C", "R", "BL", "BC", "BR"}, "TL"},
      {"edges", [](SZvCtlDialog* d) { ZvCtlStock_EdgeRadioOnly(d, nullptr, "Edge", kZvCtlEdgeBottom | kZvCtlEdgeAll); },
       "Edge", {"Bottom", "All"}, nullptr},
      {"directions", [](SZvCtlDialog* d) { ZvCtlStock_DirectionRadioOnly(d, nullptr, "Dir"); },
       "Dir", {"Up", "Down", "Left", "Right"}, "Up"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZvCtlDialogPtr d(ZvCtlNewDialog("T", 0));
    c.build(d.get());
    std::vector<SZvCtlElem*> radios;
    // The creation list is walked instead of the layout tree, so nested rows don't matter and the
    // order matches the atoms in the case.
    for (SZvCtlElem* e = d->firstCreated; e; e = e->nextCreated)
      if (e->type == zvCtlRadioButton) radios.push_back(e);
    // This has to be an ASSERT, because the loop below uses the radio's index for the atoms too.
    ASSERT_EQ(radios.size(), c.atoms.size());
    for (std::size_t i = 0; i < radios.size(); ++i) {
      // The atom a radio stands for is kept as the first integer of its export information.
      EXPECT_EQ(radios[i]->exportInfo->intFirst, ASAtomFromString(c.atoms[i])) << c.atoms[i];
      // Sharing one group number is what makes the radios of a set belong together.
      EXPECT_EQ(radios[i]->resourceOrRadioGroup, radios[0]->resourceOrRadioGroup);
      // The null test comes first because a std::string can't be compared with a null pointer.
      // Every other radio must not have the flag.
      const bool initially = c.initially && std::string(c.atoms[i]) == c.initially;
      EXPECT_EQ((radios[i]->flags & zvCtlFlag_Initially) != 0, initially) << c.atoms[i];
    }
    // The alignment cells share one caption list (owned once) for a grid.
    if (radios[0]->itemList) {
      int owners = 0;
      for (SZvCtlElem* r : radios) {
        EXPECT_EQ(r->itemList, radios[0]->itemList);
        owners += (r->flags & zvCtlFlag_OwnsItemList) != 0;
      }
      // The list is shared by all cells, so exactly one may own it: with none it would not be
      // released by a cell, with two it would be released twice.
      EXPECT_EQ(owners, 1);
    }
  }
}

TEST_F(StockRadios, TheOtherAngleIsEnabledOnlyWithItsChoice) {
  ZvCtlDialogPtr d(ZvCtlNewDialog("T", 0));
  // Passing a key for the angle adds the "Other" choice; the first case of the table above passes
  // null and gets three radios only.
  ZvCtlStock_RotateRadioOnly(d.get(), 0, nullptr, "Rot", "Angle", nullptr, false, nullptr, nullptr);
  ZvCabPtr values(ZvCabNewInner());
  // The stored choice is a fixed rotation, so the angle field must open disabled although a value
  // is stored for it.
  ZvCabPutAtom(values.get(), "Rot", ASAtomFromString("R180"));
  ZvCabPutDouble(values.get(), "Angle", 45);
  SZvCtlData* data = ZvCtlCreateData(d.get());
  ZvCtlDataPtr holder(data);
  ZvCtlDataSetExportCab(data, values.get(), nullptr);
  SMacDialogInfo* w = ZvCtlPlatformTestModeless(data, nullptr);
  FakeControl* angle = ControlOf(data, ElemWithKey(d.get(), "Angle"));
  EXPECT_FALSE(angle->enabled);
  Click(w, IdOfElem(data, RadioFor(d.get(), "Rot", "Other")));
  EXPECT_TRUE(angle->enabled);
  angle->text = "400";
  // Zero is the failing result here. The next angle, -90, passes, so negative angles are allowed.
  EXPECT_EQ(ZvCtlVerifyElements(w, data), 0);  // beyond 360 degrees
  angle->text = "-90";
  EXPECT_EQ(ZvCtlVerifyElements(w, data), 1);
  ZvCtlTerminateDialog(w, data, 2);
}

}  // namespace
