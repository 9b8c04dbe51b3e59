// Event-filter paths beyond the control hit: tree and slider events, user-draw
// events, contained filter exceptions, user resizes and tree filling.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FakePlatform.h"
#include "core/cabinet/ZvCabItemList.h"
#include "dialogs/ZvCtlExport.h"
#include "dialogs/ZvCtlFilter.h"
#include "host/api/HostCalls.h"

namespace {

class FilterEvents : public ::testing::Test {
 protected:
  FakePlatform platform;
  FakeHost host;
  FakeTriggerLog log;
  ZvCtlDialogPtr dialog{ZvCtlNewDialog("T", 0)};
  ZvCtlDataPtr data;
  SMacDialogInfo* window = nullptr;

  SZvCtlElem* Add(int type, std::uint32_t flags, short id, const char* text = "x") {
    SZvCtlElem* e = ZvCtlAddNewElement(dialog.get(), type, flags, id, text, nullptr);
    ZvCtlSetActionCallback(e, 0, FakeTriggerLog::Record, &log);
    return e;
  }
  void Show() {
    data.reset(ZvCtlCreateData(dialog.get()));
    window = ZvCtlPlatformTestModeless(data.get(), nullptr);
    log.entries.clear();
  }
  void TearDown() override {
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
  ZvCtlCocoaCallDialogProc(window, zvCtlEventSlider, 0, nullptr);
  EXPECT_EQ(log.entries, (std::vector<std::string>{"1:7", "1:6", "2:8", "3:8"}));
  ZvCtlCocoaCallDialogProc(window, zvCtlEventTree, 1, nullptr);
  EXPECT_EQ(host.errors.size(), 1u);
  EXPECT_TRUE(host.alerts.empty());
}

SScrollableDrawEvent* gSeen = nullptr;
int ReadEvent(SMacDialogInfo* window, int id, int, void*) {
  SZvCtlData* data = ZvCtlDataForDialog(window);
  gSeen = ScrollableDrawElementGetEvent(window, ZvCtlElemFromId(data, id));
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

int Throws(SMacDialogInfo*, int, int, void*) { ASRaise(ErrBuildCode(ErrAlways, ErrSysNone, genErrBadParm)); }

TEST_F(FilterEvents, FilterExceptionsAreContained) {
  SZvCtlElem* b = Add(zvCtlPushButton, zvCtlFlag_CloseWithId, 1);
  ZvCtlSetActionCallback(b, zvCtlTrigClick, Throws, nullptr);
  Show();
  EXPECT_EQ(Click(window, 1), 1);  // the click ended in the exception; the dialog stays
  EXPECT_EQ(data->open, 1);
}

TEST_F(FilterEvents, UserResizeLaysOutAndTellsEveryElement) {
  dialog->flags |= zvCtlDialogFlag_Resizable;
  Add(zvCtlStaticText, 0, 1, "text");
  SZvCtlElem* ok = Add(zvCtlPushButton, zvCtlFlag_VerifyStoreClose | zvCtlFlag_BottomAnchor, 2, "OK");
  Show();
  platform.interiors[window] = {420, 300};
  ZvCtlResizeDialog(window, zvCtlResizeUser, 0, true);
  EXPECT_EQ(ControlOf(window, 2)->x + ControlOf(window, 2)->width, 10 + 400);
  EXPECT_EQ(ControlOf(window, 2)->y + ControlOf(window, 2)->height, 300 - 10);
  int resized = 0;
  for (const std::string& e : log.entries) resized += e.substr(e.find(':')) == ":26";
  EXPECT_EQ(resized, 2);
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
  c->selection = 1;
  SZvCab* selected = ZvCtlGetSelectedTreeItem(window, 1);
  ASSERT_NE(selected, nullptr);
  EXPECT_NE(selected, ZvCabGetCab(items, "1"));  // a copy, owned by the tree
  EXPECT_STREQ(ZvCabGetString(selected, "S"), "leaf");
}

}  // namespace
