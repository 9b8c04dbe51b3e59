// Event-filter paths beyond the control hit: tree and slider events, user-draw
// events, contained filter exceptions, user resizes and tree filling.
#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "../core/EnglishMessages.h"
#include "FakePlatform.h"
#include "core/cabinet/ZvCabItemList.h"
#include "core/messages/MessageOutput.h"
#include "dialogs/ZvCtlExport.h"
#include "dialogs/ZvCtlFilter.h"
#include "host/api/HostCalls.h"

namespace {

// Each test adds its elements, calls Show to build the run data and open the dialog modelessly,
// then sends events and checks the trigger log, the host or the fake controls. Elements have to be
// added before Show, which creates the data from the dialog as it then stands.
class FilterEvents : public ::testing::Test {
 protected:
  // The fakes are declared ahead of the dialog and its data. Members are destroyed in reverse
  // order, so both fakes are still installed while those two are released.
  FakePlatform platform;
  FakeHost host;
  FakeTriggerLog log;
  ZvCtlDialogPtr dialog{ZvCtlNewDialog("T", 0)};
  ZvCtlDataPtr data;
  SMacDialogInfo* window = nullptr;

  SZvCtlElem* Add(int type, std::uint32_t flags, short id, const char* text = "x") {
    SZvCtlElem* e = ZvCtlAddNewElement(dialog.get(), type, flags, id, text, nullptr);
    // Registered under 0, the recorder hears several kinds of trigger; the tests below see 6, 7, 8
    // and 26 through it.
    ZvCtlSetActionCallback(e, 0, FakeTriggerLog::Record, &log);
    return e;
  }
  void Show() {
    data.reset(ZvCtlCreateData(dialog.get()));
    window = ZvCtlPlatformTestModeless(data.get(), nullptr);
    // Drops whatever was recorded while opening, so the tests compare only the triggers they cause
    // themselves.
    log.entries.clear();
  }
  void TearDown() override {
    // Skips a dialog that was never shown or that the test has already closed.
    if (window && ZvCtlDataForDialog(window)) ZvCtlTerminateDialog(window, data.get(), 0);
  }
};

TEST_F(FilterEvents, TreeEventsAndSliders) {
  Add(zvCtlTree, 0, 1);
  Add(zvCtlSlider, 0, 2);
  Add(zvCtlSlider, 0, 3);
  Show();
  SMacControlHitInfo hit{1, zvCtlHitTreeDoubleClick};
  ZvCtlCocoaCallDialogProc(window, zvCtlEventTree, 1, &hit);
  hit.subCode = zvCtlHitTreeSelChanged;
  ZvCtlCocoaCallDialogProc(window, zvCtlEventTree, 1, &hit);
  // A slider event names no element and carries no hit record, yet both sliders hear it, in
  // creation order. The tree events above reach only the element with the given id.
  ZvCtlCocoaCallDialogProc(window, zvCtlEventSlider, 0, nullptr);
  EXPECT_EQ(log.entries, (std::vector<std::string>{"1:7", "1:6", "2:8", "3:8"}));
  // A tree event without its hit record must end in one error alert and no note.
  ZvCtlCocoaCallDialogProc(window, zvCtlEventTree, 1, nullptr);
  EXPECT_EQ(host.errors.size(), 1u);
  EXPECT_TRUE(host.alerts.empty());
}

// Keeps the pointer seen inside the callback. The test later only compares it with null, because
// the event is no longer on offer once the send returns.
SScrollableDrawEvent* gSeen = nullptr;
int ReadEvent(SMacDialogInfo* window, int id, int, void*) {
  SZvCtlData* data = ZvCtlDataForDialog(window);
  gSeen = ScrollableDrawElementGetEvent(window, ZvCtlElemFromId(data, id));
  // Returns 0 for event 5 and 1 for others. The send answers the other way round: 1 for event 5
  // and 0 for event 6, as the test expects.
  return gSeen && gSeen->event == 5 ? 0 : 1;
}

TEST_F(FilterEvents, UserDrawEventsAreHandedOverAndRemoved) {
  SZvCtlElem* e = Add(zvCtlCustomView, 0, 1);
  ZvCtlSetActionCallback(e, zvCtlTrigUserDrawEvent, ReadEvent, nullptr);
  Show();
  EXPECT_EQ(ScrollableDrawElementSendParameterlessEvent(window, e, 5), 1);
  EXPECT_NE(gSeen, nullptr);
  EXPECT_EQ(ScrollableDrawElementGetEvent(window, e), nullptr);
  EXPECT_EQ(ScrollableDrawElementSendParameterlessEvent(window, e, 6), 0);
  EXPECT_EQ(ScrollableDrawElementSendParameterlessEvent(nullptr, e, 5), 1);
}

// Three kinds of failure: an error code raised through ASRaise, a standard exception with its own
// text, and an exhausted allocation.
int Throws(SMacDialogInfo*, int, int, void*) { ASRaise(ErrBuildCode(ErrAlways, ErrSysNone, genErrBadParm)); }
int ThrowsStd(SMacDialogInfo*, int, int, void*) { throw std::runtime_error("a standard error"); }
int RunsOutOfMemory(SMacDialogInfo*, int, int, void*) { throw std::bad_alloc(); }

// An error raised by a callback goes no further than the dialog, which stays
// open, and is reported under the dialog's title, as a command's is.
TEST_F(FilterEvents, FilterErrorsAreContainedAndReportedWithTheDialogsTitle) {
  // This button has a closing flag, so finding the dialog still open after the click shows that
  // the exception kept it from closing.
  SZvCtlElem* b = Add(zvCtlPushButton, zvCtlFlag_CloseWithId, 1);
  ZvCtlSetActionCallback(b, zvCtlTrigClick, Throws, nullptr);
  ZvCtlSetActionCallback(Add(zvCtlPushButton, 0, 2), zvCtlTrigClick, ThrowsStd, nullptr);
  ZvCtlSetActionCallback(Add(zvCtlPushButton, 0, 3), zvCtlTrigClick, RunsOutOfMemory, nullptr);
  LoadEnglishMessagesForTest();
  Show();
  SAutoMessageState saved{};
  SaveAutoMessageState(&saved);
  // The hook is a lambda without captures, as a plain function pointer requires, so it can only
  // reach a static vector. Clearing it keeps a repeated run from seeing old texts.
  static std::vector<std::string> texts;
  texts.clear();
  static const SMessageAlertHooks hooks{[](const char*, const char* text, const char* const*, int) {
                                          texts.push_back(text);
                                          return 1;
                                        },
                                        nullptr, nullptr};
  SetMessageAlertHooks(&hooks);
  SetAlertZvCtlMode("test");
  EXPECT_EQ(Click(window, 1), 1);  // the click ended in the exception; the dialog stays
  EXPECT_EQ(data->open, 1);
  Click(window, 2);
  Click(window, 3);
  EXPECT_EQ(data->open, 1);
  // Hooks and message state are put back before the assertions, because a failing ASSERT leaves
  // the test at once and would skip the restoring.
  SetMessageAlertHooks(nullptr);
  RestoreAutoMessageState(&saved);
  ASSERT_EQ(texts.size(), 3u);
  // Searching backwards from position 0 can match only at the start, which makes this a prefix
  // test.
  EXPECT_EQ(texts[0].rfind("Could not complete \"T\": ", 0), 0u) << texts[0];
  EXPECT_GT(texts[0].size(), std::string("Could not complete \"T\": ").size());
  EXPECT_EQ(texts[1], "Could not complete \"T\": a standard error");
  EXPECT_EQ(texts[2].rfind("Could not complete \"T\": ", 0), 0u) << texts[2];
}

TEST_F(FilterEvents, UserResizeLaysOutAndTellsEveryElement) {
  dialog->flags |= zvCtlDialogFlag_Resizable;
  Add(zvCtlStaticText, 0, 1, "text");
  SZvCtlElem* ok = Add(zvCtlPushButton, zvCtlFlag_VerifyStoreClose | zvCtlFlag_BottomAnchor, 2, "OK");
  Show();
  // Imitates the user's drag by planting the new interior size before the dialog is told of it.
  // With margins of 10, a width of 420 puts the button's right edge at 410, and a height of 300
  // puts its bottom at 290.
  platform.interiors[window] = {420, 300};
  ZvCtlResizeDialog(window, zvCtlResizeUser, 0, true);
  EXPECT_EQ(ControlOf(window, 2)->x + ControlOf(window, 2)->width, 10 + 400);
  EXPECT_EQ(ControlOf(window, 2)->y + ControlOf(window, 2)->height, 300 - 10);
  int resized = 0;
  // Adds 1 for each entry whose part after the id is exactly ":26", so two elements must give 2.
  for (const std::string& e : log.entries) resized += e.substr(e.find(':')) == ":26";
  EXPECT_EQ(resized, 2);
  // The run-time record must agree with the control: the bottom edge at 290 less the button height
  // of 20 gives 270.
  EXPECT_EQ(ZvCtlElemFindInfo(data.get(), ok)->y, 300 - 10 - 20);
}

TEST_F(FilterEvents, TreesGetLevelsAndTheirOwnItemCopies) {
  SZvCab* items = ZvCabNewInner();
  ZvCtlAddListItemToCabForTree(items, "root", ASAtomFromString("r"), 1);
  ZvCtlAddListItemToCabForTree(items, "leaf", ASAtomFromString("l"), 2);
  SZvCtlElem* tree = Add(zvCtlTree, zvCtlFlag_OwnsItemList, 1);
  ZvCtlElemSetItemList(items, tree);
  Show();
  FakeControl* c = ControlOf(window, 1);
  EXPECT_EQ(c->items, (std::vector<std::string>{"root", "leaf"}));
  EXPECT_EQ(c->levels, (std::vector<int>{1, 2}));
  // Selects "leaf" straight on the control, as a user would; the lookup below has to find it from
  // the control's index.
  c->selection = 1;
  SZvCab* selected = ZvCtlGetSelectedTreeItem(window, 1);
  // Stops here on null, since the lines below read from the cabinet.
  ASSERT_NE(selected, nullptr);
  EXPECT_NE(selected, ZvCabGetCab(items, "1"));  // a copy, owned by the tree
  EXPECT_STREQ(ZvCabGetString(selected, "S"), "leaf");
}

}  // namespace
