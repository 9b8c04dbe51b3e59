// Actions and element state on a shown dialog: request tables, callback
// results, alternative pages, hiding with restore, enabling while hidden,
// radio groups and deferred re-layout.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FakePlatform.h"
#include "core/cabinet/ZvCab.h"
#include "core/cabinet/ZvCabItemList.h"
#include "dialogs/ZvCtlActions.h"
#include "dialogs/ZvCtlDescription.h"
#include "host/api/HostCalls.h"

namespace {

// Tests what actions and state changes do to a dialog that is actually open, against a fake
// platform whose controls can be read back. A test describes its elements with Add, opens them
// with Show, then drives the library by click or by id and compares the fake controls, the
// recorded triggers or the platform's counters. Elements are added before Show because the
// run-time data is created from the description there. The members are destroyed in reverse order,
// so the data goes before the description it was made from.
class Actions : public ::testing::Test {
 protected:
  FakePlatform platform;
  FakeHost host;
  FakeTriggerLog log;  // outlives the dialog closed in TearDown
  ZvCtlDialogPtr dialog{ZvCtlNewDialog("T", 0)};
  ZvCtlDataPtr data;
  SMacDialogInfo* window = nullptr;

  SZvCtlElem* Add(int type, std::uint32_t flags, short id, const char* text = "x", SZvCtlElem* parent = nullptr) {
    return ZvCtlAddNewElement(dialog.get(), type, flags, id, text, parent);
  }
  // Fails the test when no window comes up, but the assertion returns only from this helper, so
  // the caller's next lines still run.
  void Show() {
    data.reset(ZvCtlCreateData(dialog.get()));
    window = ZvCtlPlatformTestModeless(data.get(), nullptr);
    ASSERT_NE(window, nullptr);
  }
  // A test may already have ended its dialog, so it is terminated only while the library still
  // finds data for the window. A null window means there is nothing left to close.
  void TearDown() override {
    if (window && ZvCtlDataForDialog(window)) ZvCtlTerminateDialog(window, data.get(), 0);
  }
  bool Visible(int id) { return ControlOf(window, id)->visible; }
  bool Enabled(int id) { return ControlOf(window, id)->enabled; }
};

struct Returns {
  int value;
  int calls = 0;
};

// Hands back the result the test chose and counts its calls, so a case can tell whether a later
// action in the same chain was reached.
int ReturnValue(SMacDialogInfo*, int, int, void* user) {
  auto* r = static_cast<Returns*>(user);
  ++r->calls;
  return r->value;
}

// Each row gives the first callback's result, and the second callback shows whether the chain went
// on. Results 0 and 77 continue, and 1 stops the chain but leaves the dialog open. Result 2 ends
// the dialog with the action's own controlId, 9, while 3 and 4 end it with the id of the element
// acted on, 40.
TEST_F(Actions, CallbackResultsTable) {
  struct Case {
    int result;
    int goesOn;
    int endedWith;  // -1: still open
  } cases[] = {{0, 1, -1}, {1, 0, -1}, {2, 0, 9}, {3, 0, 40}, {4, 0, 40}, {77, 1, -1}};
  for (const Case& c : cases) {
    dialog.reset(ZvCtlNewDialog("T", 0));
    SZvCtlElem* e = Add(zvCtlStaticText, 0, 40);
    Returns first{c.result}, second{0};
    ZvCtlSetActionCallback(e, 33, ReturnValue, &first);
    // Set while the first callback is the only action on the element, so this is certain to be its
    // entry. The 9 differs from the element's id 40, which lets the resultId check tell the two
    // sources apart.
    e->actions->controlId = 9;
    ZvCtlSetActionCallback(e, 33, ReturnValue, &second);
    Show();
    ZvCabPtr values(ZvCabNewInner());
    data->valueCab = values.get();
    int goesOn = ZvCtlDoActionById(window, 40, 33);
    EXPECT_EQ(goesOn, c.goesOn) << c.result;
    EXPECT_EQ(second.calls, c.goesOn) << c.result;
    // Ended modeless dialogs close when no filter call is in progress.
    bool closed = ZvCtlDataForDialog(window) == nullptr;
    EXPECT_EQ(closed, c.endedWith != -1) << c.result;
    if (closed) {
      EXPECT_EQ(data->resultId, c.endedWith);
      // Keeps TearDown from looking at a window that is already closed.
      window = nullptr;
    } else {
      ZvCtlTerminateDialog(window, data.get(), 0);
      window = nullptr;
    }
    // The data outlives this pass of the loop but the cabinet does not, so the borrowed pointer is
    // dropped before the cabinet is freed.
    data->valueCab = nullptr;
  }
}

TEST_F(Actions, TriggerZeroMatchesEveryTriggerAndBuiltInsTarget) {
  SZvCtlElem* source = Add(zvCtlCheckBox, 0, 10);
  SZvCtlElem* target = Add(zvCtlEditText, 0, 11);
  ZvCtlSetActionVisibleIfCheckedElem(source, target);
  // Trigger 0 makes this action run on whatever the check box sends. Its target is named by id, so
  // element 12 may be added afterwards, as long as it exists when the action runs.
  ZvCtlSetActionId(source, 0, zvCtlActDisable, 12);
  Add(zvCtlEditText, 0, 12);
  Show();
  Click(window, 10);  // checked: show 11, disable 12
  EXPECT_TRUE(Visible(11));
  EXPECT_FALSE(Enabled(12));
  Click(window, 10);  // unchecked: hide 11
  EXPECT_FALSE(Visible(11));
}

TEST_F(Actions, OnlyOneAlternativePageIsVisible) {
  Add(zvCtlAlternativePage, zvCtlFlag_Initially, 1);
  Add(zvCtlAlternativePage, 0, 2);
  Add(zvCtlAlternativePage, 0, 3);
  Show();
  EXPECT_TRUE(Visible(1));
  EXPECT_FALSE(Visible(2));
  EXPECT_FALSE(Visible(3));
  ZvCtlShowOrHideElemById(window, data.get(), 2, true);
  EXPECT_FALSE(Visible(1));
  EXPECT_TRUE(Visible(2));
  EXPECT_FALSE(Visible(3));
  // Hiding the current page leaves none visible; the page flagged as initial does not come back by
  // itself.
  ZvCtlShowOrHideElemById(window, data.get(), 2, false);
  EXPECT_FALSE(Visible(1));
  EXPECT_FALSE(Visible(2));
  EXPECT_FALSE(Visible(3));
}

TEST_F(Actions, HidingAGroupRestoresOnlyChildrenNotHiddenDirectly) {
  SZvCtlElem* group = Add(zvCtlLayoutGroup, 0, 1);
  Add(zvCtlStaticText, 0, 2, "a", group);
  Add(zvCtlStaticText, 0, 3, "b", group);
  Show();
  EXPECT_EQ(ZvCtlShowOrHideElemById(window, data.get(), 3, false), 1);
  EXPECT_EQ(ZvCtlShowOrHideElemById(window, data.get(), 3, false), 0);  // already hidden directly
  // Hiding the group takes element 2 along, but that is not recorded as hiding 2 directly. Showing
  // the group therefore brings 2 back, while 3, hidden by its own call above, stays hidden.
  ZvCtlShowOrHideElemById(window, data.get(), 1, false);
  EXPECT_FALSE(Visible(2));
  ZvCtlShowOrHideElemById(window, data.get(), 1, true);
  EXPECT_TRUE(Visible(2));
  EXPECT_FALSE(Visible(3));
}

TEST_F(Actions, EnablingAHiddenElementWaitsUntilShown) {
  Add(zvCtlEditText, zvCtlFlag_Disabled, 1);
  Show();
  ZvCtlShowOrHideElemById(window, data.get(), 1, false);
  // The return value 1 reports that the request was accepted, although the control itself stays
  // disabled until the element is shown again.
  EXPECT_EQ(ZvCtlEnableOrDisableElemById(window, data.get(), 1, true), 1);
  EXPECT_FALSE(Enabled(1));
  ZvCtlShowOrHideElemById(window, data.get(), 1, true);
  EXPECT_TRUE(Enabled(1));
}

TEST_F(Actions, SelectingARadioButtonSendsTriggersEvenWhenAlreadySelected) {
  for (short id = 1; id <= 3; ++id) {
    SZvCtlElem* r = ZvCtlRadioButtonSetGroup(5, Add(zvCtlRadioButton, id == 2 ? zvCtlFlag_Initially : 0, id));
    // Trigger 0 records whatever is sent to each button, whether it is selected or deselected.
    ZvCtlSetActionCallback(r, 0, FakeTriggerLog::Record, &log);
  }
  Show();
  EXPECT_TRUE(ControlOf(window, 2)->checked);  // the group's default
  // Drops anything recorded while the dialog opened, so the list below holds only what the call
  // sends. Button 2 is already on, yet the others are still told first (1 and 3 get trigger 3) and
  // the chosen one last (2 gets trigger 2).
  log.entries.clear();
  ZvCtlSetOneRadioButtonInGroupById(window, data.get(), 2);
  EXPECT_EQ(log.entries, (std::vector<std::string>{"1:3", "3:3", "2:2"}));
  ZvCtlSetOneRadioButtonInGroupById(window, data.get(), 3);
  EXPECT_FALSE(ControlOf(window, 2)->checked);
  EXPECT_TRUE(ControlOf(window, 3)->checked);
}

TEST_F(Actions, CheckBoxEnablesItsChildren) {
  SZvCtlElem* box = Add(zvCtlCheckBox, 0, 1);
  Add(zvCtlEditText, 0, 2, "", box);
  SZvCtlElem* other = Add(zvCtlCheckBox, 0, 3);
  // With this flag the check box leaves its children alone: clearing box 3 keeps element 4
  // enabled, whereas clearing box 1 disables element 2.
  ZvCtlOrFlags2(other, zvCtlFlag2_NoChildEnable);
  Add(zvCtlEditText, 0, 4, "", other);
  Show();
  ZvCtlSetOrClearCheckBoxById(window, data.get(), 1, false);
  ZvCtlSetOrClearCheckBoxById(window, data.get(), 3, false);
  EXPECT_FALSE(Enabled(2));
  EXPECT_TRUE(Enabled(4));
  ZvCtlSetOrClearCheckBoxById(window, data.get(), 1, true);
  EXPECT_TRUE(Enabled(2));
}

TEST_F(Actions, DeferredDynamicChangesReLayOutOnce) {
  SZvCtlElem* a = Add(zvCtlStaticText, 0, 1, "first line");
  SZvCtlElem* b = Add(zvCtlStaticText, 0, 2, "second");
  Add(zvCtlStaticText, 0, 3, "third");
  ZvCtlOrFlags2(a, zvCtlFlag2_Dynamic);
  ZvCtlOrFlags2(b, zvCtlFlag2_Dynamic);
  Show();
  int before = platform.afterSizings;
  // From here until the resume call, the three changes below only alter state. The sizing count
  // must stay put and then rise by exactly one, however many changes were made.
  ZvCtlDialogDeferResize(window, data.get());
  ZvCtlShowOrHideElemById(window, data.get(), 1, false);
  ZvCtlShowOrHideElemById(window, data.get(), 2, false);
  ZvCtlShowOrHideElemById(window, data.get(), 2, true);
  EXPECT_EQ(platform.afterSizings, before);
  ZvCtlDialogResumeResize(window, data.get());
  EXPECT_EQ(platform.afterSizings, before + 1);
  // Element 1 no longer takes room: element 2 moved up to the top.
  EXPECT_EQ(ControlOf(window, 2)->y, 10);
  // Without deferral each change re-lays out at once.
  ZvCtlShowOrHideElemById(window, data.get(), 1, true);
  EXPECT_EQ(platform.afterSizings, before + 2);
  // Element 2 goes from 10 back down to 34, because element 1 takes room above it again.
  EXPECT_EQ(ControlOf(window, 2)->y, 10 + 16 + 8);
}

TEST_F(Actions, ReLayoutSkipsFramesWithinOnePoint) {
  Add(zvCtlStaticText, 0, 1, "a");
  Add(zvCtlStaticText, 0, 2, "b");
  Show();
  // Settles the layout first, so the only differences the second call finds are the two offsets
  // made by hand below.
  ZvCtlResizeDialog(window, zvCtlResizeFitContent, 0, true);
  platform.log.clear();
  // Written straight into the fake controls, behind the library's back, so that the frames on
  // screen disagree with the computed layout.
  ControlOf(window, 1)->y += 1;  // off by one: left alone
  ControlOf(window, 2)->y += 2;  // off by two: moved back
  ZvCtlResizeDialog(window, zvCtlResizeFitContent, 0, true);
  EXPECT_EQ(std::count(platform.log.begin(), platform.log.end(), "move"), 1);
}

TEST_F(Actions, TooltipsAndPerElementCabinets) {
  SZvCtlElem* e = Add(zvCtlStaticText, 0, 1);
  Show();
  EXPECT_EQ(ZvCtlGetTooltipForElem(data.get(), e), nullptr);
  ZvCtlSetTooltipForElem(window, data.get(), e, "hint");
  EXPECT_STREQ(ZvCtlGetTooltipForElem(data.get(), e), "hint");
  EXPECT_EQ(ControlOf(window, 1)->tooltip, "hint");
  // Nothing was stored under this name before, so a non-null result means the cabinet is made on
  // first request. Name and element together identify it: the same pair gives the same cabinet by
  // id or by pointer, another name gives a different one.
  SZvCab* cab = ZvCtlFindPerElemCabById(window, "Notes", 1);
  ASSERT_NE(cab, nullptr);
  EXPECT_EQ(ZvCtlFindPerElemCab(window, "Notes", e), cab);
  EXPECT_NE(ZvCtlFindPerElemCab(window, "Other", e), cab);
  void** slot = ZvCtlGetDialogPrivatePointer(dialog.get());
  EXPECT_EQ(*slot, nullptr);
  EXPECT_NE(ZvCtlGetDialogAnonPrivateCabinet(dialog.get()), nullptr);
}

TEST_F(Actions, MenuClicksStoreTheItem) {
  ZvCtlSetActionCallback(Add(zvCtlStaticText, 0, 1), 0, FakeTriggerLog::Record, &log);
  Show();
  log.entries.clear();
  ZvCtlDoMenuClickActionForControl(window, 1, 44);
  EXPECT_EQ(ZvCabGetInt(data->runCab, "MenuId", 0), 44);
  // An id that matches no element returns 0 and records nothing, which is why the log below holds
  // a single entry.
  EXPECT_EQ(ZvCtlDoMenuClickActionForControl(window, 99, 1), 0);
  EXPECT_EQ(log.entries, (std::vector<std::string>{"1:30"}));
}

// A pull-down that gets its items only once its dialog is open (as the
// page-size lists do) widens for the widest of them, laid out again at the
// end of the opening and at once after it; one whose description gives its
// items shows the first when nothing loaded another.
int FillOnOpen(SMacDialogInfo* window, int controlId, int, void*) {
  MacCocoaMenuEtcAddItemUTF8(window, controlId, "A4 (595 x 842 pt)");
  return zvCtlCbGoOn;
}

TEST_F(Actions, PullDownsWidenForTheirItemsAndShowAValue) {
  SZvCtlElem* sizes = Add(zvCtlPullDown, 0, 40, "");
  ZvCtlSetActionCallback(sizes, zvCtlTrigItemsFilled, FillOnOpen, nullptr);
  SZvCab* items = ZvCabNewInner();
  ZvCtlAddListItemToCab(items, "always", ASAtomFromString("Always"));
  ZvCtlAddListItemToCab(items, "if", ASAtomFromString("If"));
  // The flag passes the item list to the element, so the test does not free it.
  SZvCtlElem* condition = Add(zvCtlPullDown, zvCtlFlag_OwnsItemList, 41, "");
  ZvCtlSetExportKeyListAtom("Condition", ZvCtlElemSetItemList(items, condition));
  Add(zvCtlPullDown, 0, 42, "");  // no items of its own: stays unchosen
  Show();
  auto width = [&](SZvCtlElem* e) { return ZvCtlElemFindInfo(data.get(), e)->width; };
  // The text added during opening has 17 characters, so the expected width is 17 glyphs plus 30.
  const int a4 = 17 * FakePlatform::kGlyph + 30;
  EXPECT_EQ(width(sizes), a4);
  EXPECT_GE(data->contentWidth, a4);
  const std::string longest = "Acrobat 3.0 Maximum (3240 x 3240 pt)";
  MacCocoaMenuEtcAddItemUTF8(window, 40, longest.c_str());
  // The longer item has 36 characters, so the pull-down grows from 17 to 36 glyphs plus 30 as soon
  // as it is added, with no call to lay out again.
  EXPECT_EQ(width(sizes), static_cast<int>(longest.size()) * FakePlatform::kGlyph + 30);
  MacCocoaMenuEtcAddItemUTF8(window, 40, "A5");  // narrower: nothing changes
  EXPECT_EQ(width(sizes), static_cast<int>(longest.size()) * FakePlatform::kGlyph + 30);
}

}  // namespace
