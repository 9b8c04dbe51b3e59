// The play and remember dialogs in-process on Qt's offscreen platform:
// remember before any command shows its message and no dialog; opening the
// play dialog twice shows one window.
#include <gtest/gtest.h>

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

}  // namespace
