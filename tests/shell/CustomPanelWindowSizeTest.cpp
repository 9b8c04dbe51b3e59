// Custom panels: the size of a panel window, in process (Qt offscreen). A
// size read from the panel's lines is the window's size; a size the user
// gives the window is written back when it closes; a window nobody resized
// keeps fitting its buttons (its size is never written, and a rebuilt window
// grows with new buttons).
#include <gtest/gtest.h>

#include <string>

#include "CustomPanelTestSupport.h"
#include "CocoaTestSupport.h"
#include "ShellTestSupport.h"
#include "dialogs/ZvCtlExport.h"
#include "shell/CustomPanelSettings.h"
#include "shell/CustomPanelStore.h"
#include "shell/CustomPanelWindows.h"
#include "shell/PanelRequests.h"

namespace {

class CustomPanelWindowSize : public CocoaTest {
 protected:
  void SetUp() override {
    CocoaTest::SetUp();
    InstallCustomPanels();
    DeleteAllSavedPanels();
  }
  void TearDown() override {
    RunPanelRequests();
    DeleteAllSavedPanels();
    CocoaTest::TearDown();
  }
  // Opens the saved panel; its window, or null.
  static SMacDialogInfo* Open(const char* name) {
    if (!OpenNamedFlexibuttonPanel(name, kFlexDisplayPanelWindow, nullptr, false)) return nullptr;
    QCoreApplication::processEvents();
    SFlexibuttonInfo* info = FlexibuttonInfoWithPanelName(name, nullptr);
    return info ? static_cast<SMacDialogInfo*>(info->window) : nullptr;
  }
  static void Close(SMacDialogInfo* window) {
    ZvCtlTerminateDialog(window, ZvCtlDataForDialog(window), 0);
    FlushDeletes();
  }
  static QSize Size(SMacDialogInfo* window) {
    int w = 0, h = 0;
    ZvCtlGetPlatform().GetDialogInteriorSize(window, &w, &h);
    return QSize(w, h);
  }
};

TEST_F(CustomPanelWindowSize, ASizeReadFromTheLinesIsTheWindowsSizeAndStaysUnwritten) {
  const std::string lines = Tabs("TB|Top|About|\nXSIZE||420|260\nXPOS||40|50\n");
  SavePanelGivenQuadLines("Sized", lines.c_str());
  SMacDialogInfo* window = Open("Sized");
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(Size(window), QSize(420, 260));
  Close(window);
  EXPECT_EQ(*GetSavedPanelLines("Sized"), lines);
}

TEST_F(CustomPanelWindowSize, AWindowNobodyResizedWritesNoSize) {
  const std::string lines = Tabs("G|Tools||\nCB|Book|Booklet|\nXPOS||40|50\n");
  SavePanelGivenQuadLines("Fits", lines.c_str());
  SMacDialogInfo* window = Open("Fits");
  ASSERT_NE(window, nullptr);
  Close(window);
  EXPECT_EQ(*GetSavedPanelLines("Fits"), lines);
  // Moved but not resized: only the position changes.
  window = Open("Fits");
  ZvCtlGetPlatform().SetDialogPos(window, 70, 80);
  Close(window);
  EXPECT_EQ(*GetSavedPanelLines("Fits"), Tabs("G|Tools||\nCB|Book|Booklet|\nXPOS||70|80\n"));
}

TEST_F(CustomPanelWindowSize, ASizeTheUserGivesIsKeptAndUsedNextTime) {
  SavePanelGivenQuadLines("Mine", Tabs("TB|Top|About|\nXPOS||40|50\n").c_str());
  SMacDialogInfo* window = Open("Mine");
  ASSERT_NE(window, nullptr);
  ZvCtlCocoaWindow* w = ZvCtlCocoaWindowOf(ZvCtlDataForDialog(window));
  ASSERT_NE(w, nullptr);
  w->resize(480, 300);
  QCoreApplication::processEvents();
  const QSize given = Size(window);
  EXPECT_EQ(given, QSize(480, 300));
  Close(window);
  EXPECT_EQ(*GetSavedPanelLines("Mine"), Tabs("TB|Top|About|\nXSIZE||480|300\nXPOS||40|50\n"));
  window = Open("Mine");
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(Size(window), given);
  Close(window);
}

TEST_F(CustomPanelWindowSize, ARebuiltWindowGrowsWithItsButtonsUnlessItHasASize) {
  int fittedHeight = 0;
  for (const char* size : {"", "XSIZE||400|120\n"}) {
    const std::string lines = Tabs("G|Tools||\nCB|Book|Booklet|\n" + std::string(size) + "XPOS||40|50\n");
    SavePanelGivenQuadLines("Grow", lines.c_str());
    SMacDialogInfo* window = Open("Grow");
    ASSERT_NE(window, nullptr);
    const QSize before = Size(window);
    SFlexibuttonInfo* info = FlexibuttonInfoWithPanelName("Grow", nullptr);
    ASSERT_NE(info, nullptr);
    FlexibuttonGenerateElemsFromFlexiQuadLines(
        info, Tabs("G|More\nCB|a|About\nCB|b|About\nCB|c|About\nCB|d|About").c_str(), nullptr, nullptr);
    NotifyFlexibuttonFlexInfoChanged(info);
    RunPanelRequests();
    FlushDeletes();
    QCoreApplication::processEvents();
    window = static_cast<SMacDialogInfo*>(info->window);
    ASSERT_NE(window, nullptr);
    const QSize after = Size(window);
    if (*size) {
      // The kept size holds (the buttons that do not fit scroll).
      EXPECT_EQ(before, QSize(400, 120));
      EXPECT_EQ(after.width(), 400);
      EXPECT_LT(after.height(), fittedHeight);
    } else {
      EXPECT_GT(after.height(), before.height());
      fittedHeight = after.height();
    }
    Close(window);
    // The new buttons were never saved; the saved size stays as it was.
    EXPECT_EQ(*GetSavedPanelLines("Grow"), lines) << size;
  }
}

}  // namespace
