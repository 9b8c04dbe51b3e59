// Every way the plug-in shows an alert ends in the icon of the alert's kind:
// the message output's notes, warnings and errors in each mode that shows
// them (the alert windows, the host's alert), the dialog framework's own
// notes and errors (through the shell's framework host), failure reports,
// questions, and the shell's own host alerts. An
// alert handed to the host instead of the alert windows is recorded with the
// host's icon, so a path that goes round the alert windows, or gives a kind
// another kind's icon, shows in the table.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/messages/MessageAlertIcon.h"
#include "core/messages/MessageOutput.h"
#include "dialogs/ZvCtlHost.h"
#include "dialogs/cocoa/ZvCtlCocoaAlert.h"
#include "host/HostView.h"
#include "host/HostViewUi.h"
#include "host/api/AVTypes.h"
#include "shell/ShellStart.h"

namespace {

std::vector<std::string>* gAlertsShown = nullptr;

// The alert windows' hook: the picture its icon would show.
int RecordAlertPicture(const char*, const char*, const char* const*, int) {
  gAlertsShown->push_back(ZvCtlCocoaAlertPicture(MessageAlertKind()));
  return 1;
}

// The host's alerts, named by their icon.
class AlertIconUi : public zvhost::HostViewUi {
 public:
  ASInt32 Alert(ASInt32 icon, const std::string&, const std::string&, const std::string&, const std::string&) override {
    gAlertsShown->push_back("host icon " + std::to_string(icon));
    return 1;
  }
};

TEST(AlertIcons, EveryAlertPathShowsTheIconOfItsKind) {
  InstallShellCtlHost();
  std::vector<std::string> shown;
  gAlertsShown = &shown;
  AlertIconUi ui;
  zvhost::HostSetViewUi(&ui);
  SAutoMessageState saved;
  SaveAutoMessageState(&saved);
  const bool noUser = MessageNoUserToAsk();
  SetMessageNoUserToAsk(false);
  SetAlertZvCtlMode("Imposition");
  const SMessageAlertHooks hooks{RecordAlertPicture, nullptr, nullptr};
  SetMessageAlertHooks(&hooks);

  // Output modes: 4 the alert windows (start-up's mode), 2 the host's alert
  // (the mode at load, before start-up sets 4). No user to ask: a headless
  // run, whose errors and questions go to the host's alert.
  struct Case {
    const char* path;
    ASInt32 mode;
    bool noUser;
    std::function<void()> show;
    const char* picture;
  };
  const std::string note = "host icon " + std::to_string(kAVAlertNote);
  const std::string caution = "host icon " + std::to_string(kAVAlertCaution);
  const std::string stop = "host icon " + std::to_string(kAVAlertStop);
  const std::string question = "host icon " + std::to_string(kAVAlertQuestion);
  const Case cases[] = {
      {"note", 4, false, [] { NoteMessageUTF8("The booklet has 12 sheets."); }, "alert-note.svg"},
      {"warning", 4, false, [] { WarnMessageUTF8("Pages 3 and 7 will be cut."); }, "alert-caution.svg"},
      {"error", 4, false, [] { ErrMessageUTF8("The file could not be read."); }, "alert-stop.svg"},
      {"framework note", 4, false, [] { ZvCtlGetHost().NoteAlert("The list is empty."); }, "alert-note.svg"},
      {"framework error", 4, false, [] { ZvCtlGetHost().ErrorAlert("Internal error."); }, "alert-stop.svg"},
      {"one-button alert", 4, false, [] { ZvCtlAlertCustomButtons(nullptr, "Done.", "OK", nullptr, nullptr); },
       "alert-note.svg"},
      {"question", 4, false,
       [] { ZvCtlAlertCustomButtons(nullptr, "Replace the pages?", "Replace", "Cancel", nullptr); }, ""},
      {"failure report", 4, false, [] { AutoExceptionMessageUTF8("Save", 0); }, "alert-stop.svg"},
      {"host's alert: note", 2, false, [] { NoteMessageUTF8("The booklet has 12 sheets."); }, note.c_str()},
      {"host's alert: warning", 2, false, [] { WarnMessageUTF8("Pages 3 and 7 will be cut."); }, caution.c_str()},
      {"host's alert: error", 2, false, [] { ErrMessageUTF8("Failed to load messages."); }, stop.c_str()},
      {"headless error", 4, true, [] { ErrMessageUTF8("The file could not be read."); }, stop.c_str()},
      {"headless question", 4, true, [] { ConfirmMessageUTF8("Replace the pages?", 1); }, question.c_str()},
      {"host alert of a note", 4, false, [] { MessageHostAlert(kAutoMessageNote, "Manual not found"); }, note.c_str()},
      {"host alert of an error", 4, false, [] { MessageHostAlert(kAutoMessageError, "No icon"); }, stop.c_str()},
  };
  for (const Case& c : cases) {
    shown.clear();
    const SAutoMessageState mode{c.mode, nullptr, nullptr};
    if (c.mode == 4) SetAlertZvCtlMode("Imposition");
    else RestoreAutoMessageState(&mode);
    SetMessageNoUserToAsk(c.noUser);
    c.show();
    EXPECT_EQ(shown, std::vector<std::string>{c.picture}) << c.path;
  }
  SetMessageNoUserToAsk(false);

  SetMessageAlertHooks(nullptr);
  RestoreAutoMessageState(&saved);
  SetMessageNoUserToAsk(noUser);
  zvhost::HostSetViewUi(nullptr);
  gAlertsShown = nullptr;
}

// The host's alerts and the alert windows take their icon from the one
// choice: each kind has the host icon whose picture the windows show.
TEST(AlertIcons, TheHostsIconAndTheWindowsPictureAgreeForEachKind) {
  struct Case {
    EAutoMessageType kind;
    ASInt32 icon;
    const char* picture;
  };
  const Case cases[] = {
      {kAutoMessageNote, kAVAlertNote, "alert-note.svg"},
      {kAutoMessageWarning, kAVAlertCaution, "alert-caution.svg"},
      {kAutoMessageError, kAVAlertStop, "alert-stop.svg"},
      {kAutoMessageConfirm, kAVAlertQuestion, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MessageAlertIcon(c.kind), c.icon) << c.kind;
    EXPECT_STREQ(ZvCtlCocoaAlertPicture(c.kind), c.picture) << c.kind;
  }
}

}  // namespace
