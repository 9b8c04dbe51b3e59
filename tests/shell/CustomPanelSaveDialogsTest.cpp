// Custom panels: the panel settings dialog and saving under a name, answered
// in process (Qt offscreen) the way a script answers them: values set on the
// elements named by their keys, then a button pressed. Pictures of both
// dialogs are written to the build folder.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLineEdit>
#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "CustomPanelTestSupport.h"
#include "CocoaTestSupport.h"
#include "ShellTestSupport.h"
#include "commands/ExecuteCommand.h"
#include "core/cabinet/ZvCabValues.h"
#include "core/messages/MessageOutput.h"
#include "dialogs/ZvCtlActions.h"
#include "shell/CustomPanelSaveDialogs.h"
#include "shell/CustomPanelSettings.h"
#include "shell/CustomPanelStore.h"
#include "shell/CustomPanelWindows.h"
#include "shell/PanelRequests.h"

namespace {

// Questions answered from a queue (1 yes, 0 no), and kept.
std::deque<int> gSaveAnswers;
std::vector<std::string> gShown;
int SaveConfirm(const char* question, const char*, const char*, const char*) {
  gShown.emplace_back(std::string("? ") + question);
  const int answer = gSaveAnswers.empty() ? 0 : gSaveAnswers.front();
  if (!gSaveAnswers.empty()) gSaveAnswers.pop_front();
  return answer;
}

// One answer to the next modal dialog: the picture (when named), the state
// of the radio buttons and the edit text as found, then the clicks and the
// typed name, then the button.
struct SAnswer {
  std::vector<std::string> clicks;  // radio buttons by their text
  const char* name = nullptr;       // typed into ".E1"
  const char* button = "OK";
  const char* picture = nullptr;
};

struct SSeen {
  std::vector<std::string> checked;  // texts of the checked radio buttons
  std::string name;                  // the text of ".E1"
  bool nameEnabled = false;
};

// Queues answers for the dialogs that open one after another (a dialog shown
// again after a refusal is the next one); records what each showed.
void Answer(std::vector<SAnswer> answers, std::vector<SSeen>* seen) {
  if (answers.empty()) return;
  QTimer::singleShot(0, [answers, seen] {
    std::vector<ZvCtlCocoaWindow*> windows = OpenWindows();
    ASSERT_FALSE(windows.empty());
    ZvCtlCocoaWindow* w = windows.back();
    const SAnswer& a = answers.front();
    SSeen s;
    for (QAbstractButton* b : w->findChildren<QAbstractButton*>())
      if (b->isCheckable() && b->isChecked()) s.checked.push_back(b->text().toStdString());
    if (auto* edit = w->findChild<QLineEdit*>(".E1")) {
      s.name = edit->text().toStdString();
      s.nameEnabled = edit->isEnabled();
    }
    seen->push_back(s);
    if (a.picture) {
      QCoreApplication::processEvents();
      EXPECT_TRUE(w->grab().save(QString::fromStdString(std::string(ZV_BIN_DIR) + "/" + a.picture)));
    }
    for (const std::string& click : a.clicks) {
      QAbstractButton* b = ButtonTitled(w, QString::fromStdString(click));
      ASSERT_NE(b, nullptr) << click;
      b->click();
    }
    if (a.name) {
      auto* edit = w->findChild<QLineEdit*>(".E1");
      ASSERT_NE(edit, nullptr);
      edit->setText(QString::fromUtf8(a.name));
    }
    // The next dialog opens inside this click when the answer is refused.
    Answer(std::vector<SAnswer>(answers.begin() + 1, answers.end()), seen);
    QAbstractButton* button = ButtonTitled(w, a.button);
    ASSERT_NE(button, nullptr) << a.button;
    button->click();
  });
}

class CustomPanelSaveDialogs : public CocoaTest {
 protected:
  void SetUp() override {
    CocoaTest::SetUp();
    InstallCustomPanels();
    DeleteAllSavedPanels();
    ResetFlexibuttonSettingsForTest();
    // Questions go to the queue of answers, errors into a list.
    SMessageAlertHooks hooks{};
    hooks.confirm = &SaveConfirm;
    SetMessageAlertHooks(&hooks);
    noUser_ = MessageNoUserToAsk();
    SetMessageNoUserToAsk(false);
    SaveAutoMessageState(&saved_);
    AutoMessageSetZvCabListDest(errors_.get(), 0);
    gSaveAnswers.clear();
    gShown.clear();
  }
  void TearDown() override {
    RestoreAutoMessageState(&saved_);
    SetMessageNoUserToAsk(noUser_);
    SetMessageAlertHooks(nullptr);
    RunPanelRequests();
    DeleteAllSavedPanels();
    ResetFlexibuttonSettingsForTest();
    CocoaTest::TearDown();
  }
  // The errors shown, in order.
  std::vector<std::string> Errors() const {
    std::vector<std::string> texts;
    for (ASInt32 i = 0;; ++i) {
      const char* s = ZvCabGetString(errors_.get(), (std::to_string(i) + ":S").c_str());
      if (!s) break;
      texts.emplace_back(s);
    }
    return texts;
  }
  ZvCabPtr errors_{ZvCabNewInner()};
  SAutoMessageState saved_{};
  bool noUser_ = false;
};

std::string StoredLook() {
  ZvCabPtr stored(LoadVFParameters("Last:Panels"));
  return stored && ZvCabGetType(stored.get(), "ButtonDisplayMode") == zvCabTypeAtom
             ? ASAtomGetString(ZvCabGetAtom(stored.get(), "ButtonDisplayMode", ASAtomNull))
             : "(none)";
}

TEST_F(CustomPanelSaveDialogs, SettingsChooseTheButtonLookAndRebuildTheWindow) {
  // The dialog shows the stored look; OK stores the choice, Cancel nothing.
  std::vector<SSeen> seen;
  Answer({{{"Simple buttons"}, nullptr, "OK", "panel-settings.png"}}, &seen);
  EXPECT_TRUE(FlexibuttonsRunSettingsDialog(nullptr));
  EXPECT_EQ(CurrentControlPanelStyle(), 0);
  EXPECT_EQ(StoredLook(), "SimpleButtons");
  Answer({{{"Borderless buttons"}, nullptr, "Cancel"}}, &seen);
  EXPECT_FALSE(FlexibuttonsRunSettingsDialog(nullptr));
  EXPECT_EQ(CurrentControlPanelStyle(), 0);
  EXPECT_EQ(StoredLook(), "SimpleButtons");
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].checked, std::vector<std::string>{"Borderless buttons"});
  EXPECT_EQ(seen[1].checked, std::vector<std::string>{"Simple buttons"});

  // A record shown in a window is rebuilt with the new look.
  SavePanelGivenQuadLines("P", Tabs("TB|Top|About|\n").c_str());
  ASSERT_TRUE(OpenNamedFlexibuttonPanel("P", kFlexDisplayPanelWindow, nullptr, false));
  SFlexibuttonInfo* info = FlexibuttonInfoWithPanelName("P", nullptr);
  ASSERT_TRUE(info && info->window);
  Answer({{{"Borderless buttons"}}}, &seen);
  EXPECT_TRUE(FlexibuttonsRunSettingsDialog(info));
  EXPECT_EQ(CurrentControlPanelStyle(), 1);
  EXPECT_EQ(PanelRequestsWaiting(), 1);
  EXPECT_TRUE(gShown.empty());
  EXPECT_TRUE(Errors().empty());
}

TEST_F(CustomPanelSaveDialogs, TheSaveDialogAnswersTheNameChosen) {
  const struct {
    const char* name;  // proposed
    SAnswer answer;
    const char* chosen;  // null: Cancel
    const char* checked;
    bool nameEnabled;
  } cases[] = {
      {"Mine", {{}, nullptr, "OK", "save-panel.png"}, "Mine", "As a panel named:", true},
      {"Mine", {{}, "Tab\there\r\n", "OK"}, "Tab here  ", "As a panel named:", true},
      {"Mine", {{"As the custom control panel"}}, kCustomControlPanelInternalName, "As a panel named:", true},
      {kCustomControlPanelInternalName, {}, kCustomControlPanelInternalName, "As the custom control panel", false},
      {kCustomControlPanelInternalName,
       {{"As a panel named:"}, "Other"},
       "Other",
       "As the custom control panel",
       false},
      {"Mine", {{}, nullptr, "Cancel"}, nullptr, "As a panel named:", true},
  };
  for (const auto& c : cases) {
    std::vector<SSeen> seen;
    Answer({c.answer}, &seen);
    const char* chosen = RunSaveFlexibuttonDialog(c.name);
    FlushDeletes();
    EXPECT_EQ(chosen ? std::string(chosen) : "(null)", c.chosen ? c.chosen : "(null)") << c.name;
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].checked, std::vector<std::string>{c.checked}) << c.name;
    EXPECT_EQ(seen[0].name, std::strcmp(c.name, kCustomControlPanelInternalName) == 0 ? "" : c.name);
    EXPECT_EQ(seen[0].nameEnabled, c.nameEnabled) << c.name;
  }
}

TEST_F(CustomPanelSaveDialogs, AnEmptyNameKeepsTheSaveDialogOpen) {
  std::vector<SSeen> seen;
  bool stillOpen = false;
  QString refused;
  QTimer::singleShot(0, [&] {
    ZvCtlCocoaWindow* w = OpenWindows().back();
    w->findChild<QLineEdit*>(".E1")->setText("");
    ButtonTitled(w, "OK")->click();
    QCoreApplication::processEvents();
    // Refused beside the name field: the same dialog is still open; a name
    // then goes through.
    stillOpen = !OpenWindows().empty() && OpenWindows().back() == w;
    if (stillOpen) refused = w->property("zvRefusedReason").toString();
    w->findChild<QLineEdit*>(".E1")->setText("Named");
    ButtonTitled(w, "OK")->click();
  });
  const char* chosen = RunSaveFlexibuttonDialog("Mine");
  EXPECT_TRUE(stillOpen);
  EXPECT_STREQ(chosen, "Named");
  EXPECT_EQ(refused.toStdString(), "Please give the panel a name.");
  EXPECT_TRUE(Errors().empty()) << "said beside the field, not in an alert";
}

TEST_F(CustomPanelSaveDialogs, SavingRefusesReservedNamesAndAsksBeforeReplacing) {
  SavePanelGivenQuadLines("Panel", Tabs("TB|Old|About|\n").c_str());
  SavePanelGivenQuadLines("Taken", Tabs("TB|Old|About|\n").c_str());
  FlexibuttonInfoPtr info(NewFlexibuttonInfo());
  FlexibuttonGenerateElemsFromFlexiQuadLines(info.get(), Tabs("G|Tools\nCB|Book|Booklet\nXPOS||5|6").c_str(), nullptr,
                                             nullptr);
  info->posX = 100;  // a moved window: the position read from the lines is saved
  std::vector<SSeen> seen;
  Answer({{{}, "Standard control panel"}, {{}, "Custom control panel"}, {{}, "Taken"}, {{}, "Taken"}}, &seen);
  gSaveAnswers = {0, 1};
  const char* name = DoSaveFlexibutton(info.get());
  FlushDeletes();
  EXPECT_STREQ(name, "Taken");
  // The record has no name: a free name is proposed; each refusal shows the
  // dialog again with the name typed.
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[0].name, "Panel 2");
  EXPECT_EQ(seen[1].name, "Standard control panel");
  EXPECT_EQ(seen[2].name, "Custom control panel");
  EXPECT_EQ(seen[3].name, "Taken");
  const std::string reserved = "That name is reserved for the control panel. Please choose another name.";
  const std::string replace = "? A panel named \"Taken\" is saved already. Replace it?";
  EXPECT_EQ(Errors(), (std::vector<std::string>{reserved, reserved}));
  EXPECT_EQ(gShown, (std::vector<std::string>{replace, replace}));
  EXPECT_EQ(*GetSavedPanelLines("Taken"), Tabs("G|Tools||\nCB|Book|Booklet|\nXPOS||5|6\n"));
  EXPECT_EQ(info->panelName, nullptr);

  // Cancel saves nothing.
  Answer({{{}, "Elsewhere", "Cancel"}}, &seen);
  EXPECT_EQ(DoSaveFlexibutton(info.get()), nullptr);
  EXPECT_FALSE(DoesSavedPanelExistWithName("Elsewhere"));
}

TEST_F(CustomPanelSaveDialogs, SavingAsTheCustomControlPanel) {
  FlexibuttonInfoPtr info(NewFlexibuttonInfo());
  FlexibuttonInfoSetPanelName(info.get(), "Mine");
  FlexibuttonGenerateElemsFromFlexiQuadLines(info.get(), Tabs("TB|Top|About").c_str(), nullptr, nullptr);
  std::vector<SSeen> seen;
  Answer({{{"As the custom control panel"}}}, &seen);
  EXPECT_STREQ(DoSaveFlexibutton(info.get()), kCustomControlPanelInternalName);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].name, "Mine");
  EXPECT_TRUE(CustomControlPanelExists());
  EXPECT_EQ(*GetSavedPanelLines(kCustomControlPanelInternalName), Tabs("TB|Top|About|\nXPOS||-9999|-9999\n"));
  EXPECT_TRUE(gShown.empty());
  EXPECT_TRUE(Errors().empty());
}

}  // namespace
