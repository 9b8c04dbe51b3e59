// Every way the plug-in shows an alert ends in the icon of the alert's kind:
// the message output's notes, warnings and errors, the dialog framework's own
// notes and errors (through the shell's framework host) and questions. An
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

  struct Case {
    const char* path;
    std::function<void()> show;
    const char* picture;
  };
  const Case cases[] = {
      {"note", [] { NoteMessageUTF8("The booklet has 12 sheets."); }, "alert-note.svg"},
      {"warning", [] { WarnMessageUTF8("Pages 3 and 7 will be cut."); }, "alert-caution.svg"},
      {"error", [] { ErrMessageUTF8("The file could not be read."); }, "alert-stop.svg"},
      {"framework note", [] { ZvCtlGetHost().NoteAlert("The list is empty."); }, "alert-note.svg"},
      {"framework error", [] { ZvCtlGetHost().ErrorAlert("Internal error."); }, "alert-stop.svg"},
      {"one-button alert", [] { ZvCtlAlertCustomButtons(nullptr, "Done.", "OK", nullptr, nullptr); }, "alert-note.svg"},
      {"question", [] { ZvCtlAlertCustomButtons(nullptr, "Replace the pages?", "Replace", "Cancel", nullptr); }, ""},
  };
  for (const Case& c : cases) {
    shown.clear();
    c.show();
    EXPECT_EQ(shown, std::vector<std::string>{c.picture}) << c.path;
  }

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
