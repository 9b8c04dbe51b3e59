// Information elements and the folder chooser against the fake platform:
// the text and tooltip rules of an information line, its icon showing the
// tooltip as a note, lines joined from a description cabinet, and the
// Browse button filling the path and its tooltip.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "StockTestSupport.h"
#include "core/cabinet/ZvCabArrayIndex.h"
#include "core/cabinet/ZvCabHelpers.h"
#include "core/messages/MessageOutput.h"
#include "core/platform/ZvPlatformUI.h"
#include "dialogs/ZvCtlExport.h"
#include "dialogs/ZvCtlStockInfo.h"
#include "dialogs/ZvCtlStockRadios.h"

namespace {

// Each test adds stock elements to a dialog description, opens it with Open() and compares the
// fake controls' texts, tooltips and visibility with what the stock code should have set. Elements
// have to be added before Open(), because the control data is created there from the description.
// SetUp() redirects message output into a cabinet, so a note shown by a click can be read back as
// data. TearDown() closes whatever a test left open and puts the message state back.
class StockInfo : public ::testing::Test {
 protected:
  FakePlatform platform;
  FakeHost host;
  SAutoMessageState saved{};
  ZvCabPtr messages{ZvCabNewInner()};
  ZvCtlDialogPtr dialog{ZvCtlNewDialog("T", 0)};
  SZvCtlData* data = nullptr;
  SMacDialogInfo* window = nullptr;

  void SetUp() override {
    // The state is saved before the redirection, so that TearDown() restores the earlier
    // destination and not this test's cabinet, which dies with the fixture.
    SaveAutoMessageState(&saved);
    AutoMessageSetZvCabListDest(messages.get(), 0);
    ZvCtlAddNewElement(dialog.get(), zvCtlStaticText, 0, -1, "A line wide enough for the information texts", nullptr);
  }
  void TearDown() override {
    if (data) {
      // A window that has already been closed has no data attached and must not be terminated
      // again. The data itself is destroyed in both cases, after the window has let go of it.
      if (ZvCtlDataForDialog(window)) ZvCtlTerminateDialog(window, data, 2);
      ZvCtlDestroyData(data);
    }
    RestoreAutoMessageState(&saved);
  }
  // The cabinet is bound before the window is shown, so stored values already appear in the fields
  // when the dialog opens. It stays the caller's and must outlive the use of the dialog.
  void Open(SZvCab* values = nullptr) {
    data = ZvCtlCreateData(dialog.get());
    ZvCtlDataSetExportCab(data, values, nullptr);
    window = ZvCtlPlatformTestModeless(data, nullptr);
  }
  FakeControl* C(SZvCtlElem* e) { return ControlOf(data, e); }
};

TEST_F(StockInfo, InformationLineTextTooltipAndIcon) {
  SZvCtlElem* group = ZvCtlStockNewInfoElement(dialog.get(), nullptr, 0, 0, nullptr);
  SZvCtlElem* icon = group->firstChild;
  SZvCtlElem* text = icon->nextSibling;
  EXPECT_EQ(icon->type, zvCtlImage);
  EXPECT_EQ(icon->resourceOrRadioGroup, 10000);
  EXPECT_STREQ(text->text, " ");
  Open();
  struct Case {
    const char* text;
    const char* tooltip;
    bool noIcon;
    bool groupVisible, iconVisible;
    const char* expectedTip;
  };
  // The cases run in order on one open dialog and build on each other: the third gives no tooltip
  // and no icon, so it still finds "The whole story" from the second.
  const Case cases[] = {
      {"Trim box 210 x 297", nullptr, false, true, true, "Trim box 210 x 297"},
      {"Short", "The whole story", false, true, true, "The whole story"},
      {"No icon", nullptr, true, true, false, "The whole story"},  // tooltip left as it was
      {"", nullptr, false, false, false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ZvCtlInfoElementSetInfoText(window, group, c.text, c.tooltip, c.noIcon);
    EXPECT_EQ(ZvCtlElemIsVisible(data, group), c.groupVisible);
    // An empty text hides the whole group. That case has a null expectedTip, which must not reach
    // the comparisons below.
    if (!c.groupVisible) continue;
    EXPECT_EQ(C(text)->text, c.text);
    EXPECT_EQ(ZvCtlElemIsVisible(data, icon), c.iconVisible);
    EXPECT_EQ(C(text)->tooltip, c.expectedTip);
    EXPECT_EQ(C(icon)->tooltip, c.expectedTip);
  }
  // The icon's click shows the text's tooltip as a note.
  ZvCtlInfoElementSetInfoText(window, group, "Bleed 3 mm", "Bleed 3 mm on every edge", false);
  Click(window, IdOfElem(data, icon));
  // Messages are numbered from 0 in the cabinet, so key 0 is the first one output. The text
  // updates above must not have output any.
  SZvCab* note = ZvCabGetCabNumKey(messages.get(), 0);
  ASSERT_NE(note, nullptr);
  EXPECT_STREQ(ZvCabGetString(note, "S"), "Bleed 3 mm on every edge");
}

TEST_F(StockInfo, InformationStringsTakeTheirInitialTextAndJoinDescriptionLines) {
  SZvCtlElem* line = ZvCtlStockNewInfoStringElement(dialog.get(), nullptr, 0, 0, "Ready");
  SZvCtlElem* plain = ZvCtlStockNewInfoStringElement(dialog.get(), nullptr, 0, 250, nullptr);
  EXPECT_EQ(plain->forcedWidth, 250);
  ZvCabPtr values(ZvCabNewInner());
  Open(values.get());
  EXPECT_EQ(C(line)->text, "Ready");
  EXPECT_EQ(C(line)->tooltip, "Ready");
  EXPECT_EQ(C(plain)->text, " ");
  ZvCabPtr description(ZvCabNewInner());
  for (const char* s : {"Booklet,", "saddle stitched,", "4 sheets"}) ZvCabPutStringCopy(description.get(), "", s);
  // The same three lines are joined in two ways: with blanks for the one-line text and with line
  // breaks for the tooltip.
  ZvCtlInfoElementSetTextFromDescCab(window, plain, description.get());
  EXPECT_EQ(C(plain)->text, "Booklet, saddle stitched, 4 sheets");
  EXPECT_EQ(C(plain)->tooltip, "Booklet,\nsaddle stitched,\n4 sheets");
  // A null text empties a line that is already shown, whereas a null initial text made it start as
  // a single blank.
  ZvCtlInfoElementSetInfoText(window, plain, nullptr, nullptr, false);
  EXPECT_EQ(C(plain)->text, "");
}

// The hook is a plain function pointer and cannot capture, so the path it receives is handed to
// the test through this global.
std::string gPanelStart;
// The path goes both ways: it arrives holding the folder to start from, which is recorded before
// the chosen folder overwrites it.
int PickFolder(const char*, std::string* path, unsigned) {
  gPanelStart = *path;
  *path = "/jobs/output";
  return 1;
}

TEST_F(StockInfo, FolderChooserFillsThePathAndItsTooltip) {
  ZvCtlStock_Directory(dialog.get(), 0, nullptr, "Save into:", "Choose a folder", "Folder", 60);
  ZvCabPtr values(ZvCabNewInner());
  ZvCabPutStringCopy(values.get(), "Folder", "/home/me/a/long/path");
  Open(values.get());
  SZvCtlElem* path = ElemWithKey(dialog.get(), "Folder");
  ASSERT_NE(path, nullptr);
  EXPECT_EQ(path->controlId, 60);
  EXPECT_EQ(C(path)->text, "/home/me/a/long/path");
  EXPECT_EQ(C(path)->tooltip, "/home/me/a/long/path");
  ZvPlatformUIHooks hooks;
  hooks.getOpenFileName = &PickFolder;
  ZvSetPlatformUIHooks(hooks);
  // The button has no key to look it up by, so it is reached by its place two siblings before the
  // path field. The type check stops the test if that layout changes.
  SZvCtlElem* browse = path->prevSibling->prevSibling;
  ASSERT_EQ(browse->type, zvCtlPushButton);
  Click(window, IdOfElem(data, browse));
  // The hooks outlive the dialog, so default ones are set again before a later test could reach
  // PickFolder.
  ZvSetPlatformUIHooks(ZvPlatformUIHooks{});
  EXPECT_EQ(gPanelStart, "/home/me/a/long/path");
  EXPECT_EQ(C(path)->text, "/jobs/output");
  EXPECT_EQ(C(path)->tooltip, "/jobs/output");
  ZvCtlStoreElementsToCab(window, data, false);
  EXPECT_STREQ(ZvCabGetString(values.get(), "Folder"), "/jobs/output");
}

}  // namespace
