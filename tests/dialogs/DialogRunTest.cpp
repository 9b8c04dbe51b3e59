// Shown dialogs against the fake platform: the open sequence, control hits,
// push-button closing rules, close flags (freeing under the sanitizer),
// modal runs, single-instance modeless dialogs, active-dialog order and
// broadcasts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "FakePlatform.h"
#include "dialogs/DialogTrace.h"
#include "dialogs/ZvCtlActions.h"
#include "dialogs/ZvCtlDescription.h"
#include "dialogs/ZvCtlFilter.h"
#include "core/cabinet/ZvCabArray.h"
#include "core/cabinet/ZvCabHelpers.h"
#include "core/cabinet/ZvCabItemList.h"
#include "core/platform/ZvPlatformUI.h"
#include "host/api/HostCalls.h"

namespace {

// Shows dialogs on a fake platform and host, which each fixture test gets fresh. A test builds a
// description, makes run data from it and opens a window modeless or modal; clicks, typing,
// broadcasts or raw events then go in, and results are read from the run data, the fake controls
// and the logs. The dialog flags decide who frees what: with freeing flags the test keeps no
// owning pointer, without them it frees the records itself. A window still open at the end is
// terminated before its run data goes. The plain tests near the end check trace data, number text,
// menu data and the clipboard without showing a dialog.
class DialogRun : public ::testing::Test {
 protected:
  FakePlatform platform;
  FakeHost host;
};

TEST_F(DialogRun, OpenSequenceAndInitialStates) {
  FakeTriggerLog log;
  ZvCtlDialogPtr d(ZvCtlNewDialog("T", 0));
  SZvCtlElem* text = ZvCtlAddNewElement(d.get(), zvCtlStaticText, 0, -1, "hello", nullptr);
  // A request with trigger 0 is called for whatever trigger fires, which lets the log show the
  // whole sequence an element goes through.
  ZvCtlSetActionCallback(text, 0, FakeTriggerLog::Record, &log);
  SZvCtlElem* box = ZvCtlAddNewElement(d.get(), zvCtlCheckBox, zvCtlFlag_Initially, 150, "box", nullptr);
  SZvCtlElem* both = ZvCtlAddNewElement(d.get(), zvCtlEditText, zvCtlFlag_Hidden | zvCtlFlag_Disabled, -1, "", nullptr);
  SZvCtlElem* off = ZvCtlAddNewElement(d.get(), zvCtlEditText, zvCtlFlag_Disabled, -1, "", nullptr);
  SZvCab* items = ZvCabNewInner();
  ZvCtlAddListItemToCab(items, "One", ASAtomFromString("one"));
  ZvCtlAddListItemToCab(items, "Two", ASAtomFromString("two"));
  // The flag hands the item cabinet over to the element, so the test must not free it.
  SZvCtlElem* pull = ZvCtlAddNewElement(d.get(), zvCtlPullDown, zvCtlFlag_OwnsItemList, -1, "", nullptr);
  ZvCtlElemSetItemList(items, pull);
  ZvCtlSetActionCallback(pull, 0, FakeTriggerLog::Record, &log);
  ZvCtlElemSetInitialToolTip("tip", text);
  SZvCtlData* data = ZvCtlCreateData(d.get());
  SMacDialogInfo* slot = nullptr;
  // The slot is filled with the window when it opens and set back to null at close, so a caller
  // holding it never keeps a stale pointer.
  data->windowSlot = &slot;
  SMacDialogInfo* w = ZvCtlPlatformTestModeless(data, nullptr);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(slot, w);
  // Numbering: the highest fixed id is 150, so the others count on from 151.
  EXPECT_EQ(ZvCtlPlatformGetElemControlId(data, text), 151);
  EXPECT_EQ(ZvCtlPlatformGetElemControlId(data, box), 150);
  EXPECT_TRUE(ControlOf(data, box)->checked);
  EXPECT_FALSE(ControlOf(data, both)->visible);
  EXPECT_TRUE(ControlOf(data, both)->enabled);  // hidden and disabled: only hidden
  EXPECT_FALSE(ControlOf(data, off)->enabled);
  EXPECT_EQ(ControlOf(data, pull)->items, (std::vector<std::string>{"One", "Two"}));
  // Filling the list selects nothing: -1 means no selection even with two items present.
  EXPECT_EQ(ControlOf(data, pull)->selection, -1);
  EXPECT_EQ(ControlOf(data, text)->tooltip, "tip");
  // Log entries read "control id:trigger". The ids are run-time numbers, so the expected strings
  // are built from them rather than written out.
  int t = ZvCtlPlatformGetElemControlId(data, text), p = ZvCtlPlatformGetElemControlId(data, pull);
  // Trigger 9 comes in creation order, with the pull-down's 11 directly after its own 9, and 10
  // follows in a second pass. The other three elements have no callback and leave no entry.
  std::vector<std::string> expected = {std::to_string(t) + ":9", std::to_string(p) + ":9", std::to_string(p) + ":11",
                                       std::to_string(t) + ":10",
                                       std::to_string(p) + ":10"};  // no value cabinet: nothing is loaded
  EXPECT_EQ(log.entries, expected);
  EXPECT_EQ(data->ready, 1);
  // An open dialog keeps one front-document registration with the host; it must be gone after
  // closing, or the host would call into a dead window.
  EXPECT_EQ(host.frontDoc.size(), 1u);
  log.entries.clear();
  // Both elements get 18 before any other closing trigger.
  ZvCtlTerminateDialog(w, data, 0);
  // Closed: trigger 15 to the first element only, then 16 to all.
  EXPECT_EQ(log.entries,
            (std::vector<std::string>{std::to_string(t) + ":18", std::to_string(p) + ":18", std::to_string(t) + ":15",
                                      std::to_string(t) + ":16", std::to_string(p) + ":16"}));
  EXPECT_EQ(slot, nullptr);
  EXPECT_TRUE(host.frontDoc.empty());
  EXPECT_EQ(data->open, 0);
  // Without freeing flags the close leaves the run data alive, which is why its fields could still
  // be read above and why it is freed by hand here.
  ZvCtlDestroyData(data);
}

// Returning the stop code ends the handling of the click, which also keeps the button from closing
// the dialog.
int StopCallback(SMacDialogInfo*, int, int, void*) { return zvCtlCbStop; }

// A click closes the dialog with the verify-store-close or the close-with-id flag. The
// no-auto-close flag or a stopping callback cancels that, and a button without flags leaves the
// window open.
TEST_F(DialogRun, PushButtonClosingRules) {
  struct Case {
    std::uint32_t flags;
    bool stopInCallback;
    bool closes;
  } cases[] = {
      {zvCtlFlag_VerifyStoreClose, false, true},
      {zvCtlFlag_VerifyStoreClose | zvCtlFlag_NoAutoClose, false, false},
      {zvCtlFlag_VerifyStoreClose, true, false},
      {zvCtlFlag_CloseWithId, false, true},
      {0, false, false},
  };
  for (const Case& c : cases) {
    ZvCtlDialogPtr d(ZvCtlNewDialog("T", 0));
    SZvCtlElem* b = ZvCtlAddNewElement(d.get(), zvCtlPushButton, c.flags, 7, "Go", nullptr);
    if (c.stopInCallback) ZvCtlSetActionCallback(b, zvCtlTrigClick, StopCallback, nullptr);
    ZvCtlDataPtr data(ZvCtlCreateData(d.get()));
    SMacDialogInfo* w = ZvCtlPlatformTestModeless(data.get(), nullptr);
    // Click answers 0 when the window has gone. From then on w must not be used, so the terminate
    // call below is made just for the rows that stay open.
    int stillOpen = Click(w, 7);
    EXPECT_EQ(stillOpen == 0, c.closes) << c.flags;
    if (c.closes) {
      // The id of the closing button becomes the result; it can be read here because the run data
      // outlives the window.
      EXPECT_EQ(data->resultId, 7);
    } else {
      ZvCtlTerminateDialog(w, data.get(), 0);
    }
  }
}

TEST_F(DialogRun, FreeingFlagsAtCloseTearDownFirst) {
  // Description, run data and value cabinet all go at close; the platform's
  // teardown writes into the run data before that (the sanitizer proves the order).
  SZvCtlDialog* d = ZvCtlNewDialog("T", zvCtlDialogFlag_DestroyDialogOnClose | zvCtlDialogFlag_DestroyDataOnClose |
                                            zvCtlDialogFlag_DestroyExportCabOnClose);
  // The key ties the edit field to the cabinet entry of the same name, so "abc" stored under
  // "Name" appears in control 5 at open.
  ZvCtlSetExportKeyEditString("Name", 0, ZvCtlAddNewElement(d, zvCtlEditText, 0, 5, "", nullptr));
  ZvCtlAddNewElement(d, zvCtlPushButton, zvCtlFlag_VerifyStoreClose, 1, "OK", nullptr);
  SZvCtlData* data = ZvCtlCreateData(d);
  SZvCab* values = ZvCabNewInner();
  ZvCabPutStringCopy(values, "Name", "abc");
  // With the export-cabinet flag set, this hands the cabinet over: it is freed at close and the
  // test must not touch it afterwards.
  ZvCtlDataSetExportCab(data, values, nullptr);
  SMacDialogInfo* w = ZvCtlPlatformTestModeless(data, nullptr);
  EXPECT_EQ(ControlOf(w, 5)->text, "abc");
  EXPECT_EQ(Click(w, 1), 0);
  // Asking with the pointer of a closed window has to answer null, not the run data that was just
  // freed.
  EXPECT_EQ(ZvCtlDataForDialog(w), nullptr);
  EXPECT_EQ(platform.log.back(), "destroy window");
}

TEST_F(DialogRun, WithoutFreeingFlagsEverythingStaysForTheCaller) {
  ZvCtlDialogPtr d(ZvCtlNewDialog("T", 0));
  ZvCtlAddNewElement(d.get(), zvCtlPushButton, zvCtlFlag_CloseWithId, 1, "OK", nullptr);
  ZvCtlDataPtr data(ZvCtlCreateData(d.get()));
  ZvCabPtr values(ZvCabNewInner());
  ZvCtlDataSetExportCab(data.get(), values.get(), nullptr);
  for (int showing = 0; showing < 2; ++showing) {  // the run data can be shown again
    SMacDialogInfo* w = ZvCtlPlatformTestModeless(data.get(), nullptr);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(Click(w, 1), 0);
    // Closing does not detach the values, so the second showing works on the same cabinet without
    // setting it again.
    EXPECT_EQ(data->valueCab, values.get());
    EXPECT_EQ(data->open, 0);
  }
}

TEST_F(DialogRun, ModalRunAnswersTheEndingItem) {
  ZvCtlDialogPtr d(ZvCtlNewDialog("T", 0));
  ZvCtlAddNewElement(d.get(), zvCtlPushButton, zvCtlFlag_CloseWithId, 3, "Cancel", nullptr);
  ZvCtlDataPtr data(ZvCtlCreateData(d.get()));
  // The script plays the user: the fake platform runs it while the modal window is up. Clicking
  // item 3 ends the run, and its id is the answer.
  platform.modalScript = [](SMacDialogInfo* w) { Click(w, 3); };
  EXPECT_EQ(ZvCtlPlatformTestModal(data.get(), nullptr), 3);
  // Closing with the window's close button (the script does nothing) answers 2.
  platform.modalScript = nullptr;
  EXPECT_EQ(ZvCtlPlatformTestModal(data.get(), nullptr), 2);
}

TEST_F(DialogRun, ModalWindowClosedDuringTheRunAnswersTwo) {
  SZvCtlDialog* d = ZvCtlNewDialog("T", zvCtlDialogFlag_DestroyDialogOnClose | zvCtlDialogFlag_DestroyDataOnClose);
  ZvCtlAddNewElement(d, zvCtlPushButton, 0, 3, "Nothing", nullptr);
  SZvCtlData* data = ZvCtlCreateData(d);
  // The flags free the run data as the window closes in the middle of the run, so the answer 2 has
  // to survive without reading that data again.
  platform.modalScript = [](SMacDialogInfo* w) { ZvCtlCloseDialogWindow(w); };
  EXPECT_EQ(ZvCtlPlatformTestModal(data, nullptr), 2);
}

// Raises on the open event, so the exception starts while the window is still being set up, before
// any user input.
ASInt8 ThrowingExtraFilter(SMacDialogInfo*, int event, int, SMacControlHitInfo*) {
  if (event == zvCtlEventOpen) ASRaise(ErrBuildCode(ErrAlways, ErrSysNone, genErrBadParm));
  return 0;
}

TEST_F(DialogRun, AnExceptionDuringAModalRunReachesTheCallerAndLeavesNoWindow) {
  SZvCtlDialog* d = ZvCtlNewDialog("T", zvCtlDialogFlag_DestroyDialogOnClose | zvCtlDialogFlag_DestroyDataOnClose);
  ZvCtlAddNewElement(d, zvCtlStaticText, 0, -1, "x", nullptr);
  SZvCtlData* data = ZvCtlCreateData(d);
  try {
    // Nothing is freed here by the test: the freeing flags must take effect on the exception path
    // just as on a normal close.
    ZvCtlPlatformTestModal(data, ThrowingExtraFilter);
    FAIL() << "no exception";
  } catch (const HostException& e) {
    // The caller gets the code that was raised, unchanged, after the clean-up has run.
    EXPECT_EQ(e.code(), ErrBuildCode(ErrAlways, ErrSysNone, genErrBadParm));
  }
  EXPECT_EQ(platform.log.back(), "destroy window");  // closed; everything freed (leak check)
}

// Typing a character sends trigger 4 and then 5. While values are being loaded 5 is held back, so
// a callback on it reacts to the user and not to the program filling the field.
TEST_F(DialogRun, TypingFiresTypedOnlyWhenReady) {
  FakeTriggerLog log;
  ZvCtlDialogPtr d(ZvCtlNewDialog("T", 0));
  SZvCtlElem* edit = ZvCtlAddNewElement(d.get(), zvCtlEditText, 0, 4, "", nullptr);
  ZvCtlSetActionCallback(edit, zvCtlTrigTextChanged, FakeTriggerLog::Record, &log);
  ZvCtlSetActionCallback(edit, zvCtlTrigTyped, FakeTriggerLog::Record, &log);
  ZvCtlDataPtr data(ZvCtlCreateData(d.get()));
  SMacDialogInfo* w = ZvCtlPlatformTestModeless(data.get(), nullptr);
  Type(w, 4, "a");
  EXPECT_EQ(log.entries, (std::vector<std::string>{"4:4", "4:5"}));
  log.entries.clear();
  // Raising the depth by hand imitates a load in progress. It goes back to 0 before the dialog is
  // closed.
  data->loadingDepth = 1;
  Type(w, 4, "b");
  data->loadingDepth = 0;
  EXPECT_EQ(log.entries, (std::vector<std::string>{"4:4"}));
  ZvCtlTerminateDialog(w, data.get(), 0);
}

TEST_F(DialogRun, MissingDetailRecordIsReportedAndIgnored) {
  ZvCtlDialogPtr d(ZvCtlNewDialog("T", 0));
  ZvCtlAddNewElement(d.get(), zvCtlPushButton, zvCtlFlag_CloseWithId, 3, "B", nullptr);
  ZvCtlAddNewElement(d.get(), zvCtlSpacer, 0, -1, "", nullptr);
  ZvCtlDataPtr data(ZvCtlCreateData(d.get()));
  SMacDialogInfo* w = ZvCtlPlatformTestModeless(data.get(), nullptr);
  // A control hit normally brings a detail record; here the pointer is null. The event must be
  // reported and dropped, leaving the dialog open.
  ZvCtlCocoaCallDialogProc(w, zvCtlEventControlHit, 0, nullptr);
  // An internal error, shown as an error rather than as a note.
  EXPECT_EQ(host.errors, (std::vector<std::string>{"Internal error, please report: lParam NULL"}));
  EXPECT_TRUE(host.alerts.empty());
  EXPECT_EQ(data->open, 1);
  ZvCtlTerminateDialog(w, data.get(), 0);
}

TEST_F(DialogRun, SingleInstanceModelessDialogs) {
  static const char kClass[] = "Inspector";
  ZvCtlDialogPtr first(ZvCtlNewDialog("T", 0));
  // The class name makes the dialog single-instance: opening another one with the same name
  // answers the window already shown.
  first->modelessClassName = kClass;
  ZvCtlAddNewElement(first.get(), zvCtlStaticText, 0, -1, "x", nullptr);
  ZvCtlDataPtr firstData(ZvCtlCreateData(first.get()));
  SMacDialogInfo* w = ZvCtlPlatformTestModeless(firstData.get(), nullptr);
  EXPECT_EQ(ZvCtlModelessDialogByClass(kClass), w);

  // A second copy without freeing flags: the caller keeps its records.
  ZvCtlDialogPtr second(ZvCtlNewDialog("T", 0));
  second->modelessClassName = kClass;
  ZvCtlDataPtr secondData(ZvCtlCreateData(second.get()));
  // Cleared so that the comparison below proves no second window was created; bringing the first
  // to the front is the one step logged.
  platform.log.clear();
  EXPECT_EQ(ZvCtlPlatformTestModeless(secondData.get(), nullptr), w);
  EXPECT_EQ(platform.log, (std::vector<std::string>{"to front"}));
  EXPECT_EQ(secondData->dialog, second.get());  // still alive (sanitizer)

  // A copy whose flags free description and run data at close has them freed now.
  SZvCtlDialog* third = ZvCtlNewDialog("T", zvCtlDialogFlag_DestroyDialogOnClose | zvCtlDialogFlag_DestroyDataOnClose);
  third->modelessClassName = kClass;
  // The run data is passed straight in and no pointer kept, because the call frees it along with
  // the description although their window never opened.
  EXPECT_EQ(ZvCtlPlatformTestModeless(ZvCtlCreateData(third), nullptr), w);

  // Answers 1 when a dialog was closed and 0 when none is open under that name. Closing this way
  // leaves the result at 0, as no button ended it.
  EXPECT_EQ(ZvCtlCloseModelessDialogByClass(kClass), 1);
  EXPECT_EQ(firstData->resultId, 0);
  EXPECT_EQ(ZvCtlModelessDialogByClass(kClass), nullptr);
  EXPECT_EQ(ZvCtlCloseModelessDialogByClass(kClass), 0);
}

TEST_F(DialogRun, RegistryNeverHandsOutAClosedWindow) {
  static const char kClass[] = "Stale";
  ZvCtlDialogPtr d(ZvCtlNewDialog("T", 0));
  ZvCtlDataPtr data(ZvCtlCreateData(d.get()));
  SMacDialogInfo* w = ZvCtlPlatformTestModeless(data.get(), nullptr);
  ZvCtlModelessDialogRegisterClass(kClass, w);  // registered by hand, never unregistered
  // The description has no class name, so closing does not know of the manual entry. The lookup
  // itself has to notice that the window is gone.
  ZvCtlTerminateDialog(w, data.get(), 0);
  EXPECT_EQ(ZvCtlModelessDialogByClass(kClass), nullptr);
}

struct Visit {
  std::vector<SMacDialogInfo*> order;
};

TEST_F(DialogRun, BroadcastOrderAndClosingDuringAWalk) {
  ZvCtlDialogPtr d1(ZvCtlNewDialog("A", 0)), d2(ZvCtlNewDialog("B", 0));
  FakeTriggerLog log;
  ZvCtlSetActionCallback(ZvCtlAddNewElement(d1.get(), zvCtlStaticText, 0, 10, "a", nullptr), 33, FakeTriggerLog::Record,
                         &log);
  SZvCtlElem* closer = ZvCtlAddNewElement(d2.get(), zvCtlStaticText, 0, 20, "b", nullptr);
  ZvCtlSetActionCallback(closer, 33, FakeTriggerLog::Record, &log);
  // On trigger 34 this element ends its own dialog with result 20, which makes the window vanish
  // while a broadcast is still walking.
  ZvCtlSetActionId(closer, 34, zvCtlActEnd, 20);
  ZvCtlDataPtr a(ZvCtlCreateData(d1.get())), b(ZvCtlCreateData(d2.get()));
  SMacDialogInfo* wa = ZvCtlPlatformTestModeless(a.get(), nullptr);
  SMacDialogInfo* wb = ZvCtlPlatformTestModeless(b.get(), nullptr);
  ZvCtlBroadcastUserAction(33, nullptr);
  EXPECT_EQ(log.entries, (std::vector<std::string>{"20:33", "10:33"}));  // the one shown last first
  // Making the first dialog the latest again reverses the order of the next broadcast.
  DialogTraceSetLatestFromDialog(wa);
  log.entries.clear();
  ZvCtlBroadcastUserAction(33, nullptr);
  EXPECT_EQ(log.entries, (std::vector<std::string>{"10:33", "20:33"}));
  // A broadcast that closes one of the dialogs it walks over.
  ZvCtlBroadcastUserAction(34, nullptr);
  // The dialog that ended itself is gone and the other one untouched, so just wa is left to
  // terminate.
  EXPECT_EQ(ZvCtlDataForDialog(wb), nullptr);
  EXPECT_EQ(ZvCtlDataForDialog(wa), a.get());
  ZvCtlTerminateDialog(wa, a.get(), 0);
}

// Stores what the user-data call answers while the callback is running, since the value is
// available just for the length of the broadcast.
int ReadUserData(SMacDialogInfo*, int, int trigger, void* user) {
  *static_cast<void**>(user) = ZvCtlUserActionGetUserData(trigger);
  return 0;
}

TEST_F(DialogRun, FrontDocumentHookSetsUserDataAndRestoresIt) {
  void* seen = nullptr;
  ZvCtlDialogPtr d(ZvCtlNewDialog("T", 0));
  ZvCtlSetActionCallback(ZvCtlAddNewElement(d.get(), zvCtlStaticText, 0, -1, "x", nullptr), zvCtlTrigFrontDocChanged,
                         ReadUserData, &seen);
  ZvCtlDataPtr data(ZvCtlCreateData(d.get()));
  SMacDialogInfo* w = ZvCtlPlatformTestModeless(data.get(), nullptr);
  // A made-up address serves as the document; the test compares it and never follows it.
  AVDoc doc = reinterpret_cast<AVDoc>(0x1234);
  host.FrontDocChanged(doc);
  EXPECT_EQ(seen, doc);
  EXPECT_EQ(ZvCtlUserActionGetUserData(0), nullptr);
  ZvCtlTerminateDialog(w, data.get(), 0);
}

// Data is stored under a number. The first call copies the initial bytes; a second call with the
// same number returns the same block and ignores its new bytes, so 5 stays and 9 is dropped.
TEST(DialogTraceData, SetDataKeepsExistingBytes) {
  SDialogTrace* t = NewDialogTrace();
  int first = 5, second = 9;
  auto* p = static_cast<int*>(DialogTraceSetData(t, 7, sizeof(int), &first));
  EXPECT_EQ(*p, 5);
  EXPECT_EQ(DialogTraceSetData(t, 7, sizeof(int), &second), p);
  EXPECT_EQ(*p, 5);
  EXPECT_EQ(DialogTraceGetData(t, 8), nullptr);
  EXPECT_EQ(DialogTraceGetData(nullptr, 7), nullptr);
  DestroyDialogTrace(t);
}

// Comma and point both work as the decimal sign, and one slash makes a fraction: "3/4" gives 0.75.
// A sign is accepted at the front but not in the denominator, and blanks, trailing letters or a
// zero denominator fail. A lone "." counts as 0, while an empty text or a lone "-" is refused.
TEST(Helpers, StringToFloatTable) {
  struct Case {
    const char* text;
    int ok;
    double value;
  } cases[] = {
      {"1,5", 1, 1.5}, {"1.5", 1, 1.5}, {"3/4", 1, 0.75}, {"-1/2", 1, -0.5}, {".", 1, 0},     {"+2", 1, 2},
      {",5", 1, 0.5},  {"7.", 1, 7},    {"1/-2", 0, 0},   {"1/0", 0, 0},     {"12a", 0, 0},   {" 1", 0, 0},
      {"", 0, 0},      {"-", 0, 0},     {"1/", 0, 0},     {"1.2.3", 0, 0},   {"1/2/3", 0, 0}, {"2-", 0, 0},
  };
  for (const Case& c : cases) {
    // No row expects -99, so a call that reports success without writing a value is caught.
    double v = -99;
    EXPECT_EQ(StringToFloat(c.text, &v), c.ok) << c.text;
    if (c.ok) {
      EXPECT_DOUBLE_EQ(v, c.value) << c.text;
    }
  }
}

// The value is rounded to four decimals and trailing zeros go: 1.23456 becomes "1.2346" and 10
// keeps its zero. -0.00001 rounds to nothing and must come out as "0", without a minus sign.
TEST(Helpers, FourDecimalsWithoutTrailingZeros) {
  struct Case {
    double value;
    const char* text;
  } cases[] = {{0.1, "0.1"}, {10, "10"}, {0, "0"}, {2.5, "2.5"}, {3, "3"}, {1.23456, "1.2346"}, {-0.00001, "0"}};
  for (const Case& c : cases) {
    char buffer[64];
    FormatDouble4p(c.value, buffer, sizeof buffer);
    EXPECT_STREQ(buffer, c.text) << c.value;
  }
}

// Data attached to menu items lives with the window record: a second attach
// to the same item replaces the first, clearing a menu frees its nodes for
// reuse, and an item without data answers -1.
TEST(MenuData, AttachReplaceClearAndReuse) {
  // Zeroed memory gives the record an empty list of attached data, which the first lookup relies
  // on.
  auto* w = static_cast<SMacDialogInfo*>(std::calloc(1, sizeof(SMacDialogInfo)));
  ASSERT_NE(w, nullptr);
  int a = 1, b = 2, c = 3;
  // Missing data is reported as the pointer value -1, so it differs from a null pointer.
  void* none = reinterpret_cast<void*>(-1);
  EXPECT_EQ(MacMenuGetAttachedData(w, 5, 0), none);
  MacMenuAttachData(w, 5, 0, &a);
  MacMenuAttachData(w, 5, 1, &b);
  MacMenuAttachData(w, 6, 0, &c);
  EXPECT_EQ(MacMenuGetAttachedData(w, 5, 0), &a);
  EXPECT_EQ(MacMenuGetAttachedData(w, 5, 1), &b);
  EXPECT_EQ(MacMenuGetAttachedData(w, 6, 0), &c);
  EXPECT_EQ(MacMenuGetAttachedData(w, 6, 1), none);
  MacMenuAttachData(w, 5, 0, &c);
  EXPECT_EQ(MacMenuGetAttachedData(w, 5, 0), &c);
  int nodes = 0;
  for (SMacMenuAttachedData* n = w->attachedData; n; n = n->next) ++nodes;
  // Four attach calls leave three nodes, for items (5,0), (5,1) and (6,0), because the repeated
  // (5,0) changed its node in place.
  EXPECT_EQ(nodes, 3);
  MacMenuClearDataForMenu(w, 5);
  EXPECT_EQ(MacMenuGetAttachedData(w, 5, 0), none);
  EXPECT_EQ(MacMenuGetAttachedData(w, 5, 1), none);
  EXPECT_EQ(MacMenuGetAttachedData(w, 6, 0), &c);
  MacMenuAttachData(w, 7, 2, &a);  // takes a freed node
  nodes = 0;
  for (SMacMenuAttachedData* n = w->attachedData; n; n = n->next) ++nodes;
  // Clearing menu 5 left its two nodes in the list for reuse. One now serves menu 7, one still
  // waits and one belongs to menu 6, so the count stays at 3.
  EXPECT_EQ(nodes, 3);
  EXPECT_EQ(MacMenuGetAttachedData(w, 7, 2), &a);
  DestroyMacDialogInfo(w);  // frees the nodes (checked by the sanitizer)
}

// A global, because the hook is a plain function without a user pointer to carry the result.
std::string gClipboard;
int FakeCopy(const char* text) {
  gClipboard = text;
  return 1;
}

TEST(Clipboard, CopiesWithOrWithoutAWindow) {
  EXPECT_EQ(CopyUTF8StringToPlatformClipboard(nullptr, "x"), 0);  // no desktop
  ZvPlatformUIHooks hooks;
  hooks.copyToClipboard = FakeCopy;
  ZvSetPlatformUIHooks(hooks);
  // The bytes of the two-byte character must arrive unchanged, and a null window is no obstacle
  // once a hook is set.
  EXPECT_EQ(CopyUTF8StringToPlatformClipboard(nullptr, "Seite \xC3\xBC"), 1);
  EXPECT_EQ(gClipboard, "Seite \xC3\xBC");
  // The hooks outlive the test, so the defaults go back in; otherwise later tests would copy into
  // gClipboard.
  ZvSetPlatformUIHooks(ZvPlatformUIHooks{});
}

}  // namespace
