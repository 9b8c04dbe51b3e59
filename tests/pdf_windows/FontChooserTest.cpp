// The font chooser, the recent-font pull-down, the wait window and the
// embedded-font records a dialog keeps, run as the user sees them.
#include <QComboBox>
#include <QLineEdit>

#include "WindowTestSupport.h"
#include "core/cabinet/ZvCab.h"
#include "core/cabinet/ZvCabArray.h"
#include "core/cabinet/ZvCabArrayIndex.h"
#include "core/cabinet/ZvCabValues.h"
#include "dialogs/StringMru.h"
#include "dialogs/ZvCtlExport.h"
#include "pdf/fonts/BaseFonts.h"
#include "pdf/fonts/FontChooser.h"
#include "pdf/fonts/FontEmbed.h"
#include "pdf/fonts/FontLists.h"

namespace {

class FontChooser : public PdfWindowTest {
 protected:
  void SetUp() override {
    PdfWindowTest::SetUp();
    ReleaseFontChooserState();
  }
  void TearDown() override {
    ReleaseFontChooserState();
    PdfWindowTest::TearDown();
  }
};

std::vector<std::string> Items(QComboBox* combo) {
  std::vector<std::string> items;
  for (int i = 0; i < combo->count(); ++i) items.push_back(combo->itemText(i).toStdString());
  return items;
}

// Runs the chooser with an action in its loop; answers its result.
std::string RunChooser(std::function<void(ZvCtlCocoaWindow*)> action) {
  WhenModalOpens(action);
  const char* chosen = ZvFontChooser();
  FlushDeletes();
  return chosen != nullptr ? chosen : "(none)";
}

TEST_F(FontChooser, SearchNarrowsTheListFindAllClearsItAndTheLastChoiceIsKept) {
  const int all = ZvCabArrayMaxKey(CachedStringListWithFonts()) + 1;
  ASSERT_GT(all, 20);
  std::string chosen = RunChooser([all](ZvCtlCocoaWindow* w) {
    EXPECT_EQ(w->windowTitle(), "Choose a font");
    auto* search = FindWidget<QLineEdit>(w->Data(), "E2");
    auto* list = FindWidget<QComboBox>(w->Data(), "E1");
    QAbstractButton* findAll = ButtonTitled(w, "Show all");
    ASSERT_TRUE(search && list && findAll);
    EXPECT_EQ(list->count(), all);
    EXPECT_FALSE(findAll->isEnabled());
    // Each typed character narrows the list; the first match is selected.
    search->setText("DejaVuSans");
    const int narrower = list->count();
    search->setText("DejaVuSans-B");
    EXPECT_LT(list->count(), narrower);
    for (const std::string& item : Items(list)) EXPECT_NE(item.find("DejaVuSans-B"), std::string::npos) << item;
    EXPECT_EQ(list->currentIndex(), 0);
    EXPECT_TRUE(findAll->isEnabled());
    // Find all empties the field, restores the list and disables itself.
    findAll->click();
    EXPECT_TRUE(search->text().isEmpty());
    EXPECT_EQ(list->count(), all);
    EXPECT_FALSE(findAll->isEnabled());
    search->setText("DejaVuSerif-Bold");
    SaveScreenshot(w, "font_chooser.png");
    Click(ButtonTitled(w, "OK"));
  });
  EXPECT_EQ(chosen, "DejaVuSerif-Bold");
  // The next run shows the last search and choice; Cancel answers none.
  chosen = RunChooser([](ZvCtlCocoaWindow* w) {
    EXPECT_EQ(FindWidget<QLineEdit>(w->Data(), "E2")->text(), "DejaVuSerif-Bold");
    EXPECT_EQ(FindWidget<QComboBox>(w->Data(), "E1")->currentText(), "DejaVuSerif-Bold");
    EXPECT_TRUE(ButtonTitled(w, "Show all")->isEnabled());
    Click(ButtonTitled(w, "Cancel"));
  });
  EXPECT_EQ(chosen, "(none)");
}

// A dialog holding a recent-font pull-down exporting "Font", shown modeless.
struct MruDialog {
  ZvCtlDialogPtr dialog{ZvCtlNewDialog("Text", 0)};
  ZvCabPtr values{ZvCabNewInner()};
  ZvCtlDataPtr data;
  SMacDialogInfo* window = nullptr;
  SZvCtlElem* pull = nullptr;
  QComboBox* combo = nullptr;
  explicit MruDialog(const char* stored) {
    pull = ZvCtlNewFontListMruElem(dialog.get(), nullptr, 0, "Font", "Rec", nullptr, nullptr);
    if (stored != nullptr) ZvCabPutStringCopy(values.get(), "Font", stored);
    data.reset(ZvCtlCreateData(dialog.get()));
    ZvCtlDataSetExportCab(data.get(), values.get(), nullptr);
    window = ZvCtlPlatformTestModeless(data.get(), nullptr);
    combo = FindWidget<QComboBox>(data.get(), "Font");
  }
  ~MruDialog() {
    if (window != nullptr) ZvCtlTerminateDialog(window, data.get(), 0);
  }
  std::string Stored() {
    ZvCtlStoreElementsToCab(window, data.get(), false);
    const char* font = ZvCabGetString(values.get(), "Font");
    return font ? font : "(none)";
  }
  // Chooses the item as a user does.
  void Choose(int index) {
    combo->setCurrentIndex(index);
    emit combo->activated(index);
  }
};

TEST_F(FontChooser, RecentFontsStartWithTimesAndChoosingAnotherAddsTheFont) {
  const std::string times = BaseFontUIStringFromCode(kTimesRoman, nullptr, 0);
  MruDialog d(nullptr);
  ASSERT_NE(d.combo, nullptr);
  EXPECT_EQ(Items(d.combo), (std::vector<std::string>{times, "Choose another font..."}));
  // Cancelling the chooser leaves the first font selected, never "choose another".
  WhenModalOpens([](ZvCtlCocoaWindow* w) { Click(ButtonTitled(w, "Cancel")); });
  d.Choose(1);
  FlushDeletes();
  EXPECT_EQ(d.combo->currentIndex(), 0);
  // A chosen font goes first in the recent list and is selected.
  WhenModalOpens([](ZvCtlCocoaWindow* w) {
    FindWidget<QLineEdit>(w->Data(), "E2")->setText("DejaVuSansMono");
    Click(ButtonTitled(w, "OK"));
  });
  d.Choose(1);
  FlushDeletes();
  EXPECT_EQ(Items(d.combo), (std::vector<std::string>{"DejaVuSansMono", times, "Choose another font..."}));
  EXPECT_EQ(d.combo->currentText(), "DejaVuSansMono");
  EXPECT_EQ(StringMruGetString(FontListMru(), 0), std::string("DejaVuSansMono"));
  EXPECT_EQ(d.Stored(), "DejaVuSansMono");
}

TEST_F(FontChooser, StoredFontsLoadByDisplayNameAndStoreByExportName) {
  const std::string helveticaBold = BaseFontUIStringFromCode(kHelveticaBold, nullptr, 0);
  struct Case {
    const char* stored;
    std::string shown;
    std::string storedBack;
  } cases[] = {{"HB", helveticaBold, "HB"},
               {"DejaVuSerif", "DejaVuSerif", "DejaVuSerif"},
               // A font no longer on the machine is added to the pull-down and selected.
               {"GoneFont-Regular", "GoneFont-Regular", "GoneFont-Regular"}};
  for (const Case& c : cases) {
    MruDialog d(c.stored);
    ASSERT_NE(d.combo, nullptr);
    EXPECT_EQ(d.combo->currentText().toStdString(), c.shown) << c.stored;
    EXPECT_EQ(d.Stored(), c.storedBack) << c.stored;
  }
}

TEST_F(FontChooser, DialogRecordsAreMadeOnceAndFailuresRememberedPerKey) {
  MruDialog d("DejaVuSans");
  SFontEmbedInfo* info = FontListElemGetSelectedFontEmbedInfo(d.window, d.pull);
  ASSERT_NE(info, nullptr);
  EXPECT_TRUE(FontEmbedInfoIsForFontName(info, "DejaVuSans"));
  EXPECT_EQ(FontListElemGetFontEmbedInfoForFontNameAndDialog(d.window, "Rec", "DejaVuSans"), info);
  // A font that cannot be made is remembered as failed for the key.
  EXPECT_EQ(FontListElemGetFontEmbedInfoForFontNameAndDialog(d.window, "Rec", "NoSuchFont-Regular"), nullptr);
  SZvCab* records = ZvCabGetCab(d.dialog->privateCab, "FontEmbedInfo");
  ASSERT_NE(records, nullptr);
  EXPECT_STREQ(ZvCabGetString(records, "Rec"), "NoSuchFont-Regular");
  EXPECT_EQ(FontListElemGetFontEmbedInfoForFontNameAndDialog(d.window, "Rec", "NoSuchFont-Regular"), nullptr);
  // Another key keeps its own record; the description frees them all.
  EXPECT_NE(FontListElemGetFontEmbedInfoForFontNameAndDialog(d.window, "Other", "DejaVuSerif"), nullptr);
}

TEST_F(FontChooser, WaitWindowShowsWithoutTitleBarAndCloses) {
  CreateFontWaitDialog();
  SMacDialogInfo* wait = FontWaitDialogHandle();
  ASSERT_NE(wait, nullptr);
  ZvCtlCocoaWindow* w = NewestWindow();
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(w->windowFlags() & Qt::FramelessWindowHint);
  bool found = false;
  for (QLabel* label : w->findChildren<QLabel*>()) found |= label->text() == "Reading the fonts of this computer...";
  EXPECT_TRUE(found);
  EXPECT_GE(w->height(), 140);
  SaveScreenshot(w, "font_wait.png");
  // A second wait window replaces the first.
  CreateFontWaitDialog();
  FlushDeletes();
  EXPECT_EQ(OpenWindows().size(), 1u);
  CloseFontWaitDialog();
  FlushDeletes();
  EXPECT_EQ(FontWaitDialogHandle(), nullptr);
  EXPECT_TRUE(OpenWindows().empty());
}

}  // namespace
