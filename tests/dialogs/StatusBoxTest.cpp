// The status box against the recording platform: progress arithmetic, the
// monitor's begin and end, auto-close, the saved-state stack, Escape and the
// three-second throttle of the keyboard poll (with an injected clock).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "FakePlatform.h"
#include "core/messages/MessageTable.h"
#include "dialogs/status/StatusBox.h"

namespace {

long long gNow = 0;
long long FakeClock() { return gNow; }

struct Keys {
  int looks = 0;
  bool escapePending = false;
  static bool Take(void* self) {
    Keys* k = static_cast<Keys*>(self);
    ++k->looks;
    bool escape = k->escapePending;
    k->escapePending = false;
    return escape;
  }
};

std::string Text(const char* key) {
  const char* t = GetSystemMessage(key);
  return t ? t : key;
}

class StatusBox : public ::testing::Test {
 protected:
  FakePlatform platform;
  FakeHost host;
  Keys keys;

  void SetUp() override {
    gNow = 1000;
    StatusBoxSetClock(FakeClock);
    StatusBoxSetKeySource(Keys::Take, &keys);
    StatusBoxSetDisplay(true);
  }
  void TearDown() override {
    CloseStatusBox();
    ZvCancelClearFlag();
    StatusBoxSetKeySource(nullptr, nullptr);
    StatusBoxSetClock(nullptr);
  }

  static SMacDialogInfo* Window() {
    SMacDialogInfo* found = nullptr;
    DialogTraceEnumActiveDialogs(
        [](SMacDialogInfo* w, void* out) {
          if (ZvCtlDataForDialog(w) && ZvCtlElemFromId(ZvCtlDataForDialog(w), 110)) {
            *static_cast<SMacDialogInfo**>(out) = w;
            return 0;
          }
          return 1;
        },
        &found);
    return found;
  }
  static std::string Marks() {
    std::string row;
    for (int id = 101; id <= 110; ++id) row += ControlOf(Window(), id)->text == "\xE2\x97\x8F" ? '*' : '.';
    return row;
  }
};

TEST_F(StatusBox, ProgressArithmetic) {
  void* client = nullptr;
  ASProgressMonitor m = StatusBoxGetProgressMonitor(&client, false);
  EXPECT_EQ(client, nullptr);
  EXPECT_EQ(m->size, 64u);
  EXPECT_EQ(m->setText, nullptr);
  m->beginOperation(client);
  ASSERT_TRUE(StatusBoxIsOpen());
  EXPECT_EQ(m->getDuration(client), 10);
  EXPECT_EQ(m->getCurrValue(client), 0);
  struct Case {
    ASInt32 duration, value, duration_kept, value_kept;
    int marks;
  } cases[] = {
      {0, 1, 1, 1, 10},  // duration 0 behaves as 1
      {-5, 0, 1, 0, 0},
      {20, 7, 20, 7, 4},  // 70 + 10 = 80 / 20
      {20, 6, 20, 6, 3},  // 60 + 10 = 70 / 20 rounds down
      {32767, 40000, 32767, 32767, 10},
      {100000, 16384, 32767, 16384, 5},
      {3, 2, 3, 2, 7},
      {32767, -5, 32767, -5, 0},
      {32767, -214748365, 32767, -32767, 0},  // value * 10 would overflow
      {1, INT32_MIN, 1, -32767, 0},
  };
  for (const Case& c : cases) {
    m->setDuration(c.duration, client);
    EXPECT_EQ(StatusBoxMarksShown(), 0) << c.duration;
    m->setCurrValue(c.value, client);
    EXPECT_EQ(m->getDuration(client), c.duration_kept);
    EXPECT_EQ(m->getCurrValue(client), c.value_kept);
    EXPECT_EQ(StatusBoxMarksShown(), c.marks) << c.duration << " " << c.value;
    EXPECT_EQ(Marks(), std::string(c.marks, '*') + std::string(10 - c.marks, '.'));
  }
}

TEST_F(StatusBox, EndOperationFillsTheRowOrClosesWithAutoClose) {
  ASProgressMonitor m = StatusBoxGetProgressMonitor(nullptr, false);
  m->beginOperation(nullptr);
  m->setDuration(4, nullptr);
  m->setCurrValue(1, nullptr);
  m->endOperation(nullptr);
  ASSERT_TRUE(StatusBoxIsOpen());
  EXPECT_EQ(Marks(), "**********");

  m = StatusBoxGetProgressMonitor(nullptr, true);
  m->beginOperation(nullptr);  // the open box is brought to the front, not opened again
  EXPECT_EQ(platform.log.back(), "to front");
  m->endOperation(nullptr);
  EXPECT_FALSE(StatusBoxIsOpen());
  EXPECT_EQ(Window(), nullptr);
  EXPECT_TRUE(TestStatusCancelFlag());  // closing the box sets the status flag
  m->endOperation(nullptr);             // without a box nothing happens
}

TEST_F(StatusBox, TextOpensTheBoxAndClearsOnlyTheStatusFlag) {
  SetStatusBoxTitleUtf8("Imposing");
  SetStatusBoxTextUtf8("Page 3");
  ASSERT_TRUE(StatusBoxIsOpen());
  EXPECT_EQ(ControlOf(Window(), 100)->text, "Page 3");
  EXPECT_STREQ(ZvCtlDataForDialog(Window())->dialog->title, "Imposing");
  EXPECT_EQ(Marks(), "..........");

  keys.escapePending = true;
  EXPECT_TRUE(CheckStatusBoxCancel(nullptr));
  EXPECT_TRUE(TestStatusCancelFlag());
  EXPECT_TRUE(ZvCancelTestFlag());
  EXPECT_EQ(ControlOf(Window(), 100)->text, Text("uistatbx.status.cancelled"));
  EXPECT_EQ(host.beeps, 1);

  SetStatusBoxTextUtf8("Page 4");  // a new text clears the status flag only
  EXPECT_FALSE(TestStatusCancelFlag());
  EXPECT_TRUE(ZvCancelTestFlag());
  EXPECT_TRUE(CheckStatusBoxZvCancel(nullptr));  // answers at once from the general flag
  EXPECT_EQ(keys.looks, 1);
  CloseStatusBox();
  OpenStatusBox();  // a new box clears the status flag set by the close
  EXPECT_FALSE(TestStatusCancelFlag());
  EXPECT_TRUE(ZvCancelTestFlag());
  ZvCancelClearFlag();
  EXPECT_FALSE(ZvCancelTestFlag());
  SetStatusBoxTitleUtf8("");
}

TEST_F(StatusBox, EscapeWithoutABoxIsIgnored) {
  keys.escapePending = true;
  EXPECT_FALSE(CheckStatusBoxCancel(nullptr));
  EXPECT_FALSE(ZvCancelTestFlag());
  EXPECT_EQ(host.beeps, 0);
}

TEST_F(StatusBox, PollLooksAtTheKeyboardOncePerThreeSecondSlot) {
  OpenStatusBox();
  gNow = 999;  // slot 333
  EXPECT_FALSE(CheckStatusBoxCancel(nullptr));
  gNow = 1001;  // still slot 333, marks unchanged: skipped
  keys.escapePending = true;
  EXPECT_FALSE(CheckStatusBoxCancel(nullptr));
  EXPECT_EQ(keys.looks, 1);
  gNow = 1002;  // next slot: the pending Escape is seen
  EXPECT_TRUE(CheckStatusBoxCancel(nullptr));
  EXPECT_EQ(keys.looks, 2);
  gNow = 1003;  // a cancel seen stays visible to later polls in the same slot
  EXPECT_TRUE(CheckStatusBoxCancel(nullptr));
  EXPECT_EQ(keys.looks, 2);

  ZvCancelClearFlag();
  ASProgressMonitor m = StatusBoxGetProgressMonitor(nullptr, false);
  m->setDuration(10, nullptr);
  m->setCurrValue(5, nullptr);  // the marks changed: the poll looks again within the slot
  EXPECT_FALSE(CheckStatusBoxCancel(nullptr));
  EXPECT_EQ(keys.looks, 3);
}

TEST_F(StatusBox, DisplayOffShowsNothingAndPollsAnswerZero) {
  StatusBoxSetDisplay(false);
  SetStatusBoxTextUtf8("hidden");
  StatusBoxGetProgressMonitor(nullptr, false)->beginOperation(nullptr);
  EXPECT_FALSE(StatusBoxIsOpen());
  keys.escapePending = true;
  EXPECT_FALSE(CheckStatusBoxCancel(nullptr));
  EXPECT_FALSE(CheckStatusBoxZvCancel(nullptr));
  EXPECT_EQ(keys.looks, 0);
  StatusBoxSetDisplay(true);
}

TEST_F(StatusBox, PushAndPopRestoreTheFlagsAndCloseTheBox) {
  PopStatusBox();  // empty stack: nothing
  OpenStatusBox();
  PushStatusBox();  // taken while the box is open, flags clear
  keys.escapePending = true;
  EXPECT_TRUE(CheckStatusBoxCancel(nullptr));
  PushStatusBox();  // both flags set
  ZvCancelClearFlag();
  PopStatusBox();
  EXPECT_FALSE(StatusBoxIsOpen());
  EXPECT_TRUE(TestStatusCancelFlag());
  EXPECT_TRUE(ZvCancelTestFlag());
  SetStatusBoxTextUtf8("inner");
  PopStatusBox();  // closes the box and restores the clear flags
  EXPECT_FALSE(StatusBoxIsOpen());
  EXPECT_FALSE(TestStatusCancelFlag());
  EXPECT_FALSE(ZvCancelTestFlag());
}

// A nested operation (page stamping during an insertion) takes a monitor
// that closes the box at its end; once popped, the outer operation's own
// monitor fills the row at its end again, and the box stays open and
// uncancelled.
TEST_F(StatusBox, PopRestoresTheOuterMonitorsAutoClose) {
  ASProgressMonitor outer = StatusBoxGetProgressMonitor(nullptr, false);
  outer->beginOperation(nullptr);
  PushStatusBox();
  ASProgressMonitor inner = StatusBoxGetProgressMonitor(nullptr, true);
  inner->beginOperation(nullptr);
  inner->endOperation(nullptr);
  PopStatusBox();
  outer->beginOperation(nullptr);
  outer->endOperation(nullptr);
  EXPECT_TRUE(StatusBoxIsOpen());
  EXPECT_FALSE(CheckStatusBoxCancel(nullptr));
  CloseStatusBox();
}

TEST_F(StatusBox, TitleKeepsAtMost99BytesWithoutCuttingACharacter) {
  std::string title(98, 'a');
  title += "\xC3\xA9\xC3\xA9";  // 98 + two 2-byte characters
  SetStatusBoxTitleUtf8(title.c_str());
  OpenStatusBox();
  EXPECT_EQ(std::string(ZvCtlDataForDialog(Window())->dialog->title), std::string(98, 'a'));
  CloseStatusBox();
  SetStatusBoxTitleUtf8(nullptr);
}

TEST_F(StatusBox, CancelProceduresHaveNullClientData) {
  void* client = &keys;
  EXPECT_EQ(StatusBoxGetCancelProc(&client), &CheckStatusBoxCancel);
  EXPECT_EQ(client, nullptr);
  client = &keys;
  EXPECT_EQ(StatusBoxGetZvCancelProc(&client), &CheckStatusBoxZvCancel);
  EXPECT_EQ(client, nullptr);
}

// Headless runs read the position of the work on standard error: the real
// page numbers (not the ten marks, and beyond the marks' limit of 32767), at
// most one line a second, and the end always.
TEST_F(StatusBox, StderrReportGivesThePositionAtMostOnceASecond) {
  StatusBoxSetStderrReport(true);
  void* client = nullptr;
  ASProgressMonitor m = StatusBoxGetProgressMonitor(&client, false);
  testing::internal::CaptureStderr();
  m->beginOperation(client);
  m->setDuration(100000, client);
  for (ASInt32 page = 1; page <= 120; ++page) m->setCurrValue(page, client);  // all within one second
  gNow += 1;
  m->setCurrValue(40000, client);
  m->setCurrValue(40001, client);
  m->setCurrValue(100000, client);  // the end, in the same second
  m->endOperation(client);
  const std::string report = testing::internal::GetCapturedStderr();
  StatusBoxSetStderrReport(false);
  EXPECT_EQ(report, "progress: 1 of 100000\nprogress: 40000 of 100000\nprogress: 100000 of 100000\n");
}

}  // namespace
