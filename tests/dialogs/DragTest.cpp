// Drag and drop trigger sequences between elements, dialogs and whole dialogs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FakePlatform.h"
#include "dialogs/ZvCtlDrag.h"

namespace {

// Opens two modeless dialogs that share one log, so a test can check the order of triggers across
// both windows. List 10 in the source may only start a drag. List 20 in the target takes drops
// from outside, and text 21 takes none. The log is declared before the dialogs and so outlives
// them, because their callbacks hold its address.
class Drag : public ::testing::Test {
 protected:
  FakePlatform platform;
  FakeHost host;
  FakeTriggerLog log;
  ZvCtlDialogPtr sourceDialog{ZvCtlNewDialog("S", 0)};
  ZvCtlDialogPtr targetDialog{ZvCtlNewDialog("T", zvCtlDialogFlag_AcceptsDrop)};
  ZvCtlDataPtr sourceData, targetData;
  SMacDialogInfo* source = nullptr;
  SMacDialogInfo* target = nullptr;

  void SetUp() override {
    SZvCtlElem* s = ZvCtlAddNewElement(sourceDialog.get(), zvCtlList, 0, 10, "", nullptr);
    ZvCtlOrFlags2(s, zvCtlFlag2_DragSource);
    ZvCtlSetActionCallback(s, 0, FakeTriggerLog::Record, &log);
    SZvCtlElem* t = ZvCtlAddNewElement(targetDialog.get(), zvCtlList, 0, 20, "", nullptr);
    ZvCtlOrFlags2(t, zvCtlFlag2_AcceptsExtDrop);
    ZvCtlSetActionCallback(t, 0, FakeTriggerLog::Record, &log);
    ZvCtlAddNewElement(targetDialog.get(), zvCtlStaticText, 0, 21, "plain", nullptr);
    sourceData.reset(ZvCtlCreateData(sourceDialog.get()));
    targetData.reset(ZvCtlCreateData(targetDialog.get()));
    source = ZvCtlPlatformTestModeless(sourceData.get(), nullptr);
    target = ZvCtlPlatformTestModeless(targetData.get(), nullptr);
    // Whatever the lists recorded while the windows opened is dropped, so a test sees only the
    // triggers of its own drag.
    log.entries.clear();
  }
  void TearDown() override {
    // The drag is not held by the fixture, so one left active would reach into the next test. It
    // is cancelled while the windows are still there.
    ZvCtlDragCancel();
    // A test may have closed its window itself; a window without data is not terminated a second
    // time.
    if (ZvCtlDataForDialog(source)) ZvCtlTerminateDialog(source, sourceData.get(), 0);
    if (ZvCtlDataForDialog(target)) ZvCtlTerminateDialog(target, targetData.get(), 0);
  }
  std::vector<int> Triggers() {
    std::vector<int> t;
    // The trigger number follows the first colon of a log entry, and stoi stops at the first
    // character after its digits.
    for (const std::string& e : log.entries) t.push_back(std::stoi(e.substr(e.find(':') + 1)));
    return t;
  }
};

TEST_F(Drag, ExternalDropRunsTheFullSequence) {
  ASSERT_EQ(ZvCtlDragStart(source, 10), 1);
  EXPECT_TRUE(ZvCtlIsDragInProgress());
  EXPECT_NE(ZvCtlDragGetInfoCab(), nullptr);
  EXPECT_EQ(ZvCtlDragMove(target, 21), 0);  // the plain text accepts no drops
  EXPECT_EQ(ZvCtlDragPerhapsDrop(target, 20, false), 1);
  EXPECT_FALSE(ZvCtlIsDragInProgress());
  // The log was not cleared after the start, so 46 from ZvCtlDragStart comes first.
  EXPECT_EQ(Triggers(), (std::vector<int>{46, 50, 51, 52, 53, 54}));
}

TEST_F(Drag, DropOntoItselfUsesOnlyTheInternalTriggers) {
  ZvCtlDragStart(source, 10);
  log.entries.clear();
  // List 10 has no flag for outside drops and still takes its own drag.
  EXPECT_EQ(ZvCtlDragPerhapsDrop(source, 10, false), 1);
  EXPECT_EQ(Triggers(), (std::vector<int>{48, 49}));
}

int Refuse(SMacDialogInfo*, int, int, void*) { return zvCtlCbStop; }

TEST_F(Drag, AFailedDropStaysActiveThenDropOrCancelCancels) {
  // Only the may-take question is answered with a stop, so the drop fails at that step.
  ZvCtlSetActionCallback(ZvCtlElemFromId(targetData.get(), 20), zvCtlTrigDragMayTake, Refuse, nullptr);
  ZvCtlDragStart(source, 10);
  log.entries.clear();
  EXPECT_EQ(ZvCtlDragPerhapsDrop(target, 20, false), 0);
  EXPECT_TRUE(ZvCtlIsDragInProgress());
  log.entries.clear();
  EXPECT_EQ(ZvCtlDragDropOrCancel(target, 20, false), 0);
  EXPECT_FALSE(ZvCtlIsDragInProgress());
  // Only the last trigger is checked, since the second refused attempt may log others before the
  // cancel sends 47.
  EXPECT_EQ(Triggers().back(), 47);
}

TEST_F(Drag, ReleasedOutsideAnyTargetSendsTheCancelTrigger) {
  ZvCtlDragStart(source, 10);
  log.entries.clear();
  EXPECT_EQ(ZvCtlDragDropOrCancel(nullptr, 0, false), 0);
  EXPECT_EQ(Triggers(), (std::vector<int>{47}));
  EXPECT_FALSE(ZvCtlIsDragInProgress());
}

TEST_F(Drag, DialogDropsNeedTheDialogFlag) {
  ZvCtlDragStart(source, 10);
  log.entries.clear();
  // The source dialog was created with flags 0.
  EXPECT_EQ(ZvCtlTestDialogDropAllowed(source), 0);  // no flag: refused without trigger 55
  EXPECT_TRUE(log.entries.empty());
  EXPECT_EQ(ZvCtlDragPerhapsDrop(target, 0, true), 1);
  // A drop on the dialog as a whole shares 52 and 54 with a drop on an element; 55 and 56 take the
  // place of the others.
  EXPECT_EQ(Triggers(), (std::vector<int>{55, 52, 56, 54}));
}

TEST_F(Drag, ANewStartDiscardsTheOldDragWithoutCancelling) {
  ZvCtlDragStart(source, 10);
  // Indexes and an insert point are set on the first drag so that the checks below can show the
  // second start forgets them.
  int indexes[] = {3, 5};
  ZvCtlDragListSetDragFromIndex(2, indexes);
  ZvCtlDragListSetDropInsertPoint(4, true);
  log.entries.clear();
  ZvCtlDragStart(source, 10);
  // Only the new start's 46 is logged; a cancelled first drag would have added 47.
  EXPECT_EQ(Triggers(), (std::vector<int>{46}));
  int count = -1;
  const int* got = nullptr;
  EXPECT_EQ(ZvCtlDragListGetDragFromIndex(&count, &got), 0);
  // Preset to a value other than the expected -1, so the call must have written it.
  int point = 0;
  bool before = true;
  ZvCtlDragListGetDropInsertPoint(&point, &before);
  EXPECT_EQ(point, -1);
}

TEST_F(Drag, ASourceWindowClosedDuringTheDragGetsNoTrigger) {
  ZvCtlDragStart(source, 10);
  ZvCtlTerminateDialog(source, sourceData.get(), 0);
  log.entries.clear();
  // The cancel still reports success although the element that would get trigger 47 is gone.
  EXPECT_EQ(ZvCtlDragCancel(), 1);
  EXPECT_TRUE(log.entries.empty());
}

// Hands over the user pointer as the deliverable, but only for class "Pages" with action 2;
// another request would leave no thing set.
int Deliver(SMacDialogInfo*, int, int trigger, void* user) {
  if (trigger == zvCtlTrigDragDeliver) {
    const char* cls = nullptr;
    int action = 0;
    ZvCtlDragGetDeliverableParams(&cls, &action);
    if (std::string(cls) == "Pages" && action == 2) ZvCtlDragSetDeliverableThing(user);
  }
  return 0;
}

TEST_F(Drag, Deliverables) {
  int thing = 0;
  ZvCtlSetActionCallback(ZvCtlElemFromId(sourceData.get(), 10), zvCtlTrigDragDeliver, Deliver, &thing);
  ZvCtlDragStart(source, 10);
  EXPECT_EQ(ZvCtlDragRequestDeliverable("Pages", 2), &thing);
  log.entries.clear();
  EXPECT_EQ(ZvCtlDragCommitOrCancelDeliverable("Pages", 2, &thing), 1);
  EXPECT_EQ(Triggers(), (std::vector<int>{58}));
  // The commit does not clear the thing; it can still be read afterwards.
  EXPECT_EQ(ZvCtlDragGetDeliverableThing(), &thing);
  // Zeroed first, so the 5 checked below must come from the call.
  SZvCtlDragInfo info{};
  EXPECT_EQ(ZvCtlDragGetInfo(source, &info), 1);
  EXPECT_EQ(info.x, 5);
}

}  // namespace
