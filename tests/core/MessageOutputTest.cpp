// Message output: the standard-error form, collecting into a cabinet, questions
// during automation, the alerts behind the hooks and the failure report.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/cabinet/ZvCab.h"
#include "core/messages/MessageOutput.h"
#include "core/messages/MessageTable.h"
#include "core/messages/ProductString.h"
#include "host/HostControl.h"
#include "host/HostView.h"
#include "host/HostViewUi.h"
#include "host/api/HostCalls.h"
#include "host/api/HostException.h"

namespace {

// What the hooks saw.
struct HookLog {
  std::vector<std::string> titles, texts, buttons, informative, native;
  int alertAnswer = 1;
  int confirmAnswer = 1;
};
HookLog* gLog = nullptr;

int RecordAlert(const char* title, const char* text, const char* const* buttons, int count) {
  gLog->titles.push_back(title);
  gLog->texts.push_back(text);
  for (int i = 0; i < count; ++i) gLog->buttons.push_back(buttons[i]);
  return gLog->alertAnswer;
}

int RecordConfirm(const char* question, const char* informative, const char* ok, const char* cancel) {
  gLog->texts.push_back(question);
  gLog->informative.push_back(informative);
  gLog->buttons.push_back(ok);
  gLog->buttons.push_back(cancel);
  return gLog->confirmAnswer;
}

void RecordHostNote(const char* text) { gLog->native.push_back(text); }

class MessageOutputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SaveAutoMessageState(&saved_);
    gLog = &log_;
    SMessageAlertHooks hooks = {RecordAlert, RecordConfirm, RecordHostNote};
    SetMessageAlertHooks(&hooks);
  }
  void TearDown() override {
    SetMessageAlertHooks(nullptr);
    SetMessageNoUserToAsk(false);
    RestoreAutoMessageState(&saved_);
    gInternalSilentFlag = 0;
    gAuto1NoStringLookup = 0;
    gLog = nullptr;
  }
  static void Mode(ASInt32 mode) {
    SAutoMessageState state = {mode, nullptr, nullptr};
    RestoreAutoMessageState(&state);
  }
  // The collected entries as "type:text".
  static std::vector<std::string> Entries(SZvCab* cab) {
    std::vector<std::string> out;
    ZvCabEnum(
        cab,
        [](SZvCab* c, const char* key, EZvCabValueType, void* user) -> ASInt32 {
          SZvCab* entry = ZvCabGetCab(c, key);
          const char* s = ZvCabGetString(entry, "S");
          static_cast<std::vector<std::string>*>(user)->push_back(std::to_string(ZvCabGetInt(entry, "T", -1)) + ":" +
                                                                  (s ? s : "(none)"));
          return 1;
        },
        &out);
    return out;
  }

  SAutoMessageState saved_{};
  HookLog log_;
};

TEST_F(MessageOutputTest, StandardErrorForm) {
  Mode(1);
  testing::internal::CaptureStderr();
  NoteMessageUTF8("a note");
  WarnMessageUTF8("a warning");
  ErrMessageUTF8("an error, 100%");
  ErrMessagePlatform("native text");
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "-- a note\na warning\nan error, 100%\nnative text\n");

  gInternalSilentFlag = 1;
  testing::internal::CaptureStderr();
  NoteMessageUTF8("dropped");
  ErrMessageUTF8("dropped");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(MessageOutputTest, ModesThatShowNothingOrAlerts) {
  Mode(0);
  testing::internal::CaptureStderr();
  ErrMessageUTF8("nowhere");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

  Mode(2);  // the host's alert, in native text
  WarnMessageUTF8("host note \xC3\xA9");
  ASSERT_EQ(log_.native.size(), 1u);
  EXPECT_EQ(log_.native[0], "host note \xC3\xA9");

  SetAlertZvCtlMode("Product");
  EXPECT_EQ(gAutoMessageMode, 4);
  NoteMessageUTF8("own alert");
  ASSERT_EQ(log_.titles.size(), 1u);
  EXPECT_EQ(log_.titles[0], "Product");
  EXPECT_EQ(log_.texts[0], "own alert");

  Mode(5);  // filtering without a filter
  ErrMessageUTF8("lost");
  ASSERT_EQ(log_.titles.size(), 2u);
  EXPECT_EQ(log_.titles[1], "Error");
  EXPECT_EQ(log_.texts[1], "Message filtering not active");
}

TEST_F(MessageOutputTest, AlertButtonsAndLookupGuard) {
  InitSystemMessageTable();
  SetMessageTableCurrentLang(gSystemMessageTable, ASAtomFromString("en"), 1);
  AddMessage("common.button.ok", "Okay", gSystemMessageTable, 0);
  ZvCtlAlert(nullptr, "text");
  gAuto1NoStringLookup = 1;  // the tables are reporting: no lookup
  ZvCtlAlert(nullptr, "text");
  ASSERT_EQ(log_.buttons.size(), 2u);
  EXPECT_EQ(log_.buttons[0], "Okay");
  EXPECT_EQ(log_.buttons[1], "OK");
  EXPECT_EQ(log_.titles[0], "Alert");
  AddMessage("common.button.ok", "OK", gSystemMessageTable, 0);

  log_.alertAnswer = 3;
  EXPECT_EQ(ZvCtlAlertCustomButtons("T", "x", "Save", "Don't", "Cancel"), 3);
  log_.alertAnswer = 7;  // closed by other means
  EXPECT_EQ(ZvCtlAlertCustomButtons(nullptr, "x", "Only", nullptr, nullptr), 2);
  log_.alertAnswer = 9;
  EXPECT_EQ(ZvCtlAlertCustomButtons(nullptr, "x", "A", "B", nullptr), 2);
}

TEST_F(MessageOutputTest, CollectingIntoACabinet) {
  ZvCabPtr cab(ZvCabNewInner());
  AutoMessageSetZvCabListDest(cab.get(), 1);
  int confirmations = -1;
  EXPECT_EQ(AutoMessageGetZvCabListDest(&confirmations), cab.get());
  EXPECT_EQ(confirmations, 1);

  NoteMessageUTF8("one line");
  WarnMessageUTF8("first\n\nthird");  // three lines, one empty: two entries
  ErrMessageUTF8("cr\rand\xE2\x80\xA8separator");
  EXPECT_EQ(ConfirmMessageUTF8("Go on?", 1), 1);
  EXPECT_EQ(ConfirmMessageUTF8("Stop?", 2), 0);
  EXPECT_EQ(Entries(cab.get()), (std::vector<std::string>{"0:one line", "1:first", "1:third", "2:cr", "2:and",
                                                          "2:separator", "3:Go on?", "3:Stop?"}));
  EXPECT_TRUE(log_.texts.empty());  // nobody was asked

  // A question without a default fails during automation.
  try {
    ConfirmMessageUTF8("Unanswerable?", 0);
    ADD_FAILURE() << "no exception";
  } catch (const HostException& e) {
    EXPECT_EQ(e.code(), AutoMessagePromptErrorCode());
    char text[200];
    ASGetErrorString(e.code(), text, sizeof text);
    EXPECT_STREQ(text, "Internal error, unexpected request for a prompt during automation");
  }

  // Mode 5 collects messages but still asks questions.
  AutoMessageSetZvCabListDest(cab.get(), 0);
  EXPECT_EQ(AutoMessageGetZvCabListDest(&confirmations), cab.get());
  EXPECT_EQ(confirmations, 0);
  log_.confirmAnswer = 1;
  EXPECT_EQ(ConfirmMessageUTF8("Asked?", 0), 1);
  ASSERT_EQ(log_.texts.size(), 1u);
  EXPECT_EQ(log_.texts[0], "Asked?");
  EXPECT_EQ(log_.informative[0], CurrentProductString(kCurrentProductShortName));

  SetAlertZvCtlMode("x");
  EXPECT_EQ(AutoMessageGetZvCabListDest(nullptr), nullptr);
}

TEST_F(MessageOutputTest, SilentQuestionsTakeTheirDefault) {
  Mode(1);
  gInternalSilentFlag = 1;
  EXPECT_EQ(ConfirmMessageUTF8("q", 1), 1);
  EXPECT_EQ(ConfirmMessageUTF8("q", 2), 0);
  EXPECT_THROW(ConfirmMessageUTF8("q", 5), HostException);
  EXPECT_TRUE(log_.texts.empty());
}

// With no user to ask (headless runs), a question with a default goes to
// the host's alert: a queued answer (a script's) picks OK or Cancel, and
// without one, or with one that names no button, the default answers. A
// question without a default is written out and raises the prompt error,
// leaving a queued answer for whatever comes next.
TEST_F(MessageOutputTest, WithNoUserToAskQuestionsTakeAQueuedAnswerElseTheirDefault) {
  SetMessageNoUserToAsk(true);
  struct Case {
    ASInt32 mode;
    int defaultAnswer;
    const char* queued;  // null: no answer queued
    int expected;        // -1: the prompt error
  } cases[] = {
      {4, 1, nullptr, 1}, {4, 2, nullptr, 0},  {4, 1, "Cancel", 0}, {4, 2, "OK", 1},   {4, 2, "ok", 1},
      {4, 1, "OK", 1},    {4, 2, "Cancel", 0}, {4, 2, "Next", 0},   {4, 1, "Next", 1}, {5, 1, nullptr, 1},
      {2, 2, "OK", 1},    {1, 1, "Cancel", 0}, {4, 0, nullptr, -1}, {4, 3, "OK", -1},  {1, 0, nullptr, -1},
  };
  for (const Case& c : cases) {
    const std::string name =
        std::to_string(c.mode) + " " + std::to_string(c.defaultAnswer) + " " + (c.queued ? c.queued : "-");
    Mode(c.mode);
    if (c.queued) zvhost::HostQueuePromptAnswer(zvhost::PromptAnswer{c.queued, {}, 0});
    testing::internal::CaptureStderr();
    int answer = -1;
    std::string error;
    try {
      answer = ConfirmMessageUTF8("Replace the file?", c.defaultAnswer);
    } catch (const HostException& e) {
      char text[200];
      ASGetErrorString(e.code(), text, sizeof text);
      error = text;
    }
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Replace the file?\n"), std::string::npos) << name << ": " << err;
    EXPECT_EQ(answer, c.expected) << name;
    const bool forAnotherDialog = c.queued && std::string(c.queued) == "Next";
    if (c.expected < 0) {
      EXPECT_EQ(error, "Internal error, unexpected request for a prompt during automation");
      EXPECT_EQ(zvhost::HostQueuedPromptAnswers(), c.queued ? 1u : 0u) << name << ": the answer stays queued";
    } else if (forAnotherDialog) {
      // Not one of the question's buttons: it waits for the dialog it was written for.
      EXPECT_EQ(zvhost::HostQueuedPromptAnswers(), 1u) << name << ": the answer stays queued";
    } else {
      EXPECT_EQ(zvhost::HostQueuedPromptAnswers(), 0u) << name << ": the question took the answer";
    }
    zvhost::PromptAnswer left;
    while (zvhost::HostTakePromptAnswer(&left)) {
    }
  }
  EXPECT_TRUE(log_.texts.empty());  // no window was asked for
  // Where the host offers no alert, the default answers, without a window.
  zvhost::HostSetProcOffered("AcroView", 105, false);
  zvhost::HostQueuePromptAnswer(zvhost::PromptAnswer{"OK", {}, 0});
  testing::internal::CaptureStderr();
  EXPECT_EQ(ConfirmMessageUTF8("No host alert?", 2), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "No host alert?\n");
  zvhost::HostSetProcOffered("AcroView", 105, true);
  zvhost::PromptAnswer left;
  EXPECT_TRUE(zvhost::HostTakePromptAnswer(&left));
  EXPECT_TRUE(log_.texts.empty());
  // Mode 6 still hands the question to the collecting filter first.
  ZvCabPtr cab(ZvCabNewInner());
  AutoMessageSetZvCabListDest(cab.get(), 1);
  EXPECT_EQ(ConfirmMessageUTF8("Collected?", 1), 1);
  EXPECT_EQ(Entries(cab.get()), (std::vector<std::string>{"3:Collected?"}));
  SetMessageNoUserToAsk(false);
  Mode(4);
  log_.confirmAnswer = 1;
  EXPECT_EQ(ConfirmMessageUTF8("Asked?", 0), 1);  // a user again: the window answers
  EXPECT_EQ(log_.texts.back(), "Asked?");
}

TEST_F(MessageOutputTest, FailureReports) {
  InitSystemMessageTable();
  SetMessageTableCurrentLang(gSystemMessageTable, ASAtomFromString("en"), 1);
  AddMessage("common.task.failed1", "Could not complete \"", gSystemMessageTable, 0);
  AddMessage("common.task.failed2", "\": ", gSystemMessageTable, 0);
  AddMessage("test.report.reason", "the disk is full", gSystemMessageTable, 0);
  Mode(1);

  // An error whose text is empty (here a reference to an empty message).
  AddMessage("test.report.empty", "", gSystemMessageTable, 0);
  ASErrorCode empty = ASRegisterErrorString(ErrSuppressable, "<MREF:test.report.empty>");
  testing::internal::CaptureStderr();
  AutoExceptionMessageUTF8("Impose", empty);
  std::string err = testing::internal::GetCapturedStderr();
  char expected[64];
  std::snprintf(expected, sizeof expected, "Could not complete \"Impose\": Exception 0x%08x\n",
                static_cast<unsigned>(empty));
  EXPECT_EQ(err, expected);

  ASErrorCode mref = ASRegisterErrorString(ErrAlways, "<MREF:test.report.reason>");
  testing::internal::CaptureStderr();
  AutoExceptionMessageUTF8(nullptr, mref);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Could not complete \"?\": the disk is full\n");

  // Nothing is cut: a long task name and a host error text longer than any
  // buffer the report used to have both come out whole.
  std::string task(400, 'x');
  task.replace(276, 4, "\xC3\xA9\xC3\xA9");
  const std::string longReason = "the file \"" + std::string(3000, 'p') + "\" cannot be written, the disk is full";
  ASErrorCode longError = ASRegisterErrorString(ErrAlways, longReason.c_str());
  testing::internal::CaptureStderr();
  AutoExceptionMessageUTF8(task.c_str(), longError);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Could not complete \"" + task + "\": " + longReason + "\n");
  AddMessage("test.report.long", longReason.c_str(), gSystemMessageTable, 0);
  ASErrorCode longMref = ASRegisterErrorString(ErrAlways, "<MREF:test.report.long>");
  testing::internal::CaptureStderr();
  AutoExceptionMessageUTF8("Save", longMref);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Could not complete \"Save\": " + longReason + "\n");
}

TEST(HostAlert, ModeTwoUsesTheHostsAlert) {
  SAutoMessageState saved;
  SaveAutoMessageState(&saved);
  SAutoMessageState hostMode = {2, nullptr, nullptr};
  RestoreAutoMessageState(&hostMode);
  testing::internal::CaptureStderr();
  WarnMessageUTF8("through the host");
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("alert: through the host"), std::string::npos) << err;

  // A host without the alert: the standard error stream.
  zvhost::HostSetProcOffered("AcroView", 105, false);
  testing::internal::CaptureStderr();
  WarnMessageUTF8("no host alert");
  err = testing::internal::GetCapturedStderr();
  zvhost::HostSetProcOffered("AcroView", 105, true);
  EXPECT_EQ(err, "no host alert\n");
  RestoreAutoMessageState(&saved);
}

// Records the host's alerts with their icons.
class RecordingUi : public zvhost::HostViewUi {
 public:
  std::vector<std::pair<ASInt32, std::string>> alerts;
  ASInt32 Alert(ASInt32 icon, const std::string& message, const std::string&, const std::string&,
                const std::string&) override {
    alerts.emplace_back(icon, message);
    return 1;
  }
};

// With no user to ask (headless runs), an error that would be shown to a user
// reaches the host as its stop alert, so the host learns that the work
// failed; notes and warnings, errors of the modes that show nothing or
// collect, and errors where the host has no alert keep their ways.
TEST_F(MessageOutputTest, WithNoUserToAskErrorsGoToTheHostsStopAlert) {
  RecordingUi ui;
  zvhost::HostSetViewUi(&ui);
  SetMessageNoUserToAsk(true);
  Mode(4);
  ErrMessageUTF8("the disk is full");
  WarnMessageUTF8("a warning");
  Mode(2);
  ErrMessageUTF8("caf\xC3\xA9 error");
  Mode(1);
  testing::internal::CaptureStderr();
  ErrMessageUTF8("to the stream");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "to the stream\n");
  Mode(4);
  zvhost::HostSetProcOffered("AcroView", 105, false);
  ErrMessageUTF8("no host alert");
  zvhost::HostSetProcOffered("AcroView", 105, true);
  SetMessageNoUserToAsk(false);
  ErrMessageUTF8("a user sees it");
  zvhost::HostSetViewUi(nullptr);

  ASSERT_EQ(ui.alerts.size(), 2u);
  EXPECT_EQ(ui.alerts[0], std::make_pair(ASInt32{kAVAlertStop}, std::string("the disk is full")));
  EXPECT_EQ(ui.alerts[1].first, kAVAlertStop);
  EXPECT_EQ(ui.alerts[1].second, "caf\xC3\xA9 error");
  EXPECT_EQ(log_.texts, (std::vector<std::string>{"a warning", "no host alert", "a user sees it"}));
  EXPECT_TRUE(log_.native.empty());
}

TEST(ProductStrings, Kinds) {
  EXPECT_STREQ(CurrentProductString(kCurrentProductVersion), "5.3r");
  std::string shortName = CurrentProductString(kCurrentProductShortName);
  EXPECT_FALSE(shortName.empty());
  EXPECT_EQ(std::string(CurrentProductString(kCurrentProductShortNameEllipsis)), shortName + "...");
  EXPECT_STREQ(CurrentProductString(kCurrentProductNameVersion), CurrentProductString(kCurrentProductNameVersion2));
  EXPECT_NE(std::string(CurrentProductString(kCurrentProductNameVersion)).find(" 5.3r"), std::string::npos);
  EXPECT_STREQ(CurrentProductString(5), "?");
  EXPECT_STREQ(CurrentProductString(-1), "?");
  // Built once: the same text however often asked.
  EXPECT_EQ(CurrentProductString(kCurrentProductShortName), CurrentProductString(kCurrentProductShortName));
}

}  // namespace
