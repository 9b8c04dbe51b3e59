// The play and remember dialogs in-process on Qt's offscreen platform:
// remember before any command shows its message and no dialog; opening the
// play dialog twice shows one window; its Play and Delete wait for an item.
#include <gtest/gtest.h>

#include <QPushButton>

#include "CocoaTestSupport.h"
#include "ShellTestSupport.h"
#include "commands/CmdColl.h"
#include "core/messages/MessageTable.h"
#include "sequences/PlayRemember.h"
#include "shell/ImpCommands.h"

namespace {

class PlayRememberTest : public CocoaTest {
 protected:
  void SetUp() override {
    CocoaTest::SetUp();
    InitVFCommands();
    ResetImpCommandsForTest();
  }
};

TEST_F(PlayRememberTest, RememberBeforeAnyCommandSaysSoWithoutADialog) {
  bool dialogShown = false;
  QTimer::singleShot(0, [&] {
    if (QWidget* modal = QApplication::activeModalWidget()) {
      dialogShown = true;
      modal->close();
    }
  });
  CollectShellMessages messages;
  EXPECT_FALSE(DoRememberLast(0));
  EXPECT_EQ(messages.Texts(), std::vector<std::string>{GetSystemMessage("uiimp.mem.nothingtorecord")});
  QCoreApplication::processEvents();
  EXPECT_FALSE(dialogShown);
}

TEST_F(PlayRememberTest, PlayOpenedTwiceShowsOneWindow) {
  EXPECT_TRUE(StartPlay(0));
  SMacDialogInfo* first = PlayDialogWindow();
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(StartPlay(0));
  EXPECT_EQ(PlayDialogWindow(), first);
  EXPECT_EQ(OpenWindows().size(), 1u);
}

// The enabled state of the play window's buttons with these captions.
std::string EnabledButtons(const std::vector<const char*>& keys) {
  std::string out;
  for (const char* key : keys)
    for (QWidget* w : QApplication::allWidgets())
      if (auto* button = qobject_cast<QPushButton*>(w); button && button->text() == GetSystemMessage(key))
        out += std::string(key) + (button->isEnabled() ? "=on " : "=off ");
  return out;
}

// With nothing in the library to choose, Play and Delete are disabled
// instead of answering a click with a beep.
TEST_F(PlayRememberTest, PlayAndDeleteWaitForAChosenItem) {
  ASSERT_TRUE(StartPlay(0));
  QCoreApplication::processEvents();
  EXPECT_EQ(EnabledButtons({"dlg.play.5", "dlg.play.6", "common.button.close"}),
            "dlg.play.5=off dlg.play.6=off common.button.close=on ");
}

}  // namespace
