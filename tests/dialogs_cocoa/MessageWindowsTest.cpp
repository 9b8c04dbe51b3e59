// The message windows of the Qt layer: the alert (text, buttons and its
// remembered place), the status box while work runs, the change-language
// dialog, and questions in a headless run. The alert, the status box and the
// language dialog are also written as pictures into the build folder
// (bin/screenshots/), for a person to look at.
#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPixmap>
#include <fstream>
#include <sstream>
#include <string>

#include "CocoaTestSupport.h"
#include "core/cabinet/ZvCab.h"
#include "core/messages/MessageOutput.h"
#include "core/messages/MessageResources.h"
#include "core/messages/MessageTable.h"
#include "dialogs/LanguageDialogs.h"
#include "dialogs/cocoa/ZvCtlCocoaAlert.h"
#include "dialogs/status/StatusBox.h"
#include "host/api/HostCalls.h"
#include "host/api/HostException.h"

namespace {

// The English texts, so that the windows show what a user reads.
void LoadEnglishTexts() {
  // The table is one for the whole process, so the first test to run fills it and later ones
  // return here. This one key stands for the whole text file.
  if (gSystemMessageTable && KnownMessageInTableByKey(gSystemMessageTable, "uistatbx.esc")) return;
  if (!gSystemMessageTable) InitSystemMessageTable();
  std::ifstream in(ZV_SOURCE_DIR "/resources/messages/en.txt", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  // str() returns a new string on each call, so one named copy keeps data() and size() on the same
  // live buffer during the read.
  const std::string all = text.str();
  ReadMessageLinesFromBuffer(all.data(), all.size(), gSystemMessageTable);
}

class MessageWindows : public CocoaTest {
 protected:
  SAutoMessageState saved_{};
  void SetUp() override {
    CocoaTest::SetUp();
    LoadEnglishTexts();
    SaveAutoMessageState(&saved_);
  }
  void TearDown() override {
    // Undone in the reverse order of SetUp, so the message state is back before the base fixture
    // takes down its own part.
    RestoreAutoMessageState(&saved_);
    CocoaTest::TearDown();
  }
};

// Saves the window's picture as build/screenshots/<name>.png; answers the path.
std::string Screenshot(QWidget* window, const char* name) {
  QDir().mkpath(ZV_BIN_DIR "/screenshots");
  const std::string path = std::string(ZV_BIN_DIR) + "/screenshots/" + name + ".png";
  // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a value.
  EXPECT_TRUE(window->grab().save(QString::fromStdString(path))) << path;
  return path;
}

QAbstractButton* ButtonNamed(QWidget* window, const QString& text) {
  // The match is on the exact text and the first hit wins. The tests click the result directly, so
  // the label passed must be the one shown.
  for (QAbstractButton* b : window->findChildren<QAbstractButton*>())
    if (b->text() == text) return b;
  return nullptr;
}

TEST_F(MessageWindows, AlertShowsTheTextAndTheButtons) {
  struct Seen {
    bool text = false;
    int width = 0, height = 0;
    std::vector<QString> buttons;
  } seen;
  // Queued before the alert because the alert blocks until it is answered: the timer fires inside
  // its event loop, when the window is up. What the test needs is copied into seen, and the click
  // that ends the alert comes last.
  QTimer::singleShot(0, [&seen] {
    ASSERT_EQ(OpenWindows().size(), 1u);
    ZvCtlCocoaWindow* w = OpenWindows().front();
    for (QLabel* l : w->findChildren<QLabel*>())
      if (l->text().contains("could not be read")) seen.text = true;
    for (QAbstractButton* b : w->findChildren<QAbstractButton*>()) seen.buttons.push_back(b->text());
    seen.width = w->width();
    seen.height = w->height();
    Screenshot(w, "alert");
    ButtonNamed(w, "Skip")->click();
  });
  const char* buttons[3] = {"Retry", "Skip", "Cancel"};
  // The answer counts buttons from 1: "Skip" is buttons[1], so clicking it gives 2.
  EXPECT_EQ(ZvCtlCocoaAlert("Imposition", "The file \"Brochure.pdf\" could not be read: it is not a PDF file.", buttons,
                            3, kAutoMessageConfirm),
            2);
  EXPECT_TRUE(seen.text);
  EXPECT_EQ(seen.buttons.size(), 3u);
  EXPECT_GE(seen.width, 450);
  EXPECT_GE(seen.height, 110);
  FlushDeletes();
  EXPECT_TRUE(OpenWindows().empty());
}

TEST_F(MessageWindows, AlertOpensWhereTheLastOneWasLeft) {
  // Both alerts share this cabinet, which starts empty; it carries the place from the first to the
  // second.
  ZvCabPtr positions(ZvCabNewInner());
  const char* ok[1] = {"OK"};
  QPoint left;
  QTimer::singleShot(0, [&left] {
    ZvCtlCocoaWindow* w = OpenWindows().front();
    w->move(w->x() + 37, w->y() + 23);
    // Read back after the move rather than computed, so the comparison uses the position the
    // window really took.
    left = w->pos();
    ButtonNamed(w, "OK")->click();
  });
  EXPECT_EQ(ZvCtlCocoaAlertWithPositions("Place", "First", ok, 1, positions.get(), kAutoMessageNote), 1);
  FlushDeletes();
  EXPECT_GT(ZvCabNumEntries(positions.get()), 0);
  QPoint opened;
  QTimer::singleShot(0, [&opened] {
    ZvCtlCocoaWindow* w = OpenWindows().front();
    opened = w->pos();
    ButtonNamed(w, "OK")->click();
  });
  EXPECT_EQ(ZvCtlCocoaAlertWithPositions("Place", "Second", ok, 1, positions.get(), kAutoMessageNote), 1);
  EXPECT_EQ(opened, left);
}

TEST_F(MessageWindows, StatusBoxShowsTextMarksAndTheEscapeHint) {
  StatusBoxSetDisplay(true);
  SetStatusBoxTitleUtf8("Imposition");
  ASProgressMonitor monitor = StatusBoxGetProgressMonitor(nullptr, true);
  monitor->beginOperation(nullptr);
  SetStatusBoxTextUtf8("Placing page 7 of 20 on sheet 2");
  monitor->setDuration(20, nullptr);
  monitor->setCurrValue(7, nullptr);
  // No modal loop runs here, so the test itself lets Qt handle its pending events before looking
  // at the window.
  QCoreApplication::processEvents();
  ASSERT_TRUE(StatusBoxIsOpen());
  ASSERT_EQ(OpenWindows().size(), 1u);
  ZvCtlCocoaWindow* w = OpenWindows().front();
  EXPECT_TRUE(w->isVisible());
  QStringList texts;
  for (QWidget* child : w->findChildren<QWidget*>()) {
    // Text may sit in a label or in another widget with a "text" property; widgets without one
    // give an invalid value and are skipped.
    if (auto* l = qobject_cast<QLabel*>(child)) texts << l->text();
    else if (child->property("text").isValid()) texts << child->property("text").toString();
  }
  const QString all = texts.join("|");
  EXPECT_TRUE(all.contains("Placing page 7 of 20 on sheet 2")) << all.toStdString();
  EXPECT_EQ(all.count(QString::fromUtf8("\xE2\x97\x8F")), 4) << all.toStdString();  // 7 of 20: four marks
  // Filled and empty marks make ten, each worth 2 of the 20 steps: 7 / 2 = 3.5 shows as 4 filled,
  // leaving 6.
  EXPECT_EQ(all.count(QString::fromUtf8("\xE2\x97\x8B")), 6) << all.toStdString();
  EXPECT_TRUE(all.contains(QString::fromUtf8(GetSystemMessage("uistatbx.esc")))) << all.toStdString();
  // The text wraps at the box's width, not at the width of its first text.
  for (QLabel* l : w->findChildren<QLabel*>())
    if (l->text().startsWith("Placing")) {
      EXPECT_GE(l->width(), 250);
    }
  Screenshot(w, "status_box");
  monitor->endOperation(nullptr);  // auto-close
  EXPECT_FALSE(StatusBoxIsOpen());
  // The cancel flag and the title are not tied to this box, so they are reset for the tests that
  // follow.
  ZvCancelClearFlag();
  SetStatusBoxTitleUtf8(nullptr);
}

TEST_F(MessageWindows, LanguageDialogListsTheLanguagesReadably) {
  // Each AddMessage goes to the table's current language, so the same key is stored three times,
  // once after each switch.
  MessageTablePtr table(NewMessageTable(ASAtomFromString("en")));
  AddMessage("common.languagename.native", "English", table.get(), 0);
  SetMessageTableCurrentLang(table.get(), ASAtomFromString("de"), 1);
  AddMessage("common.languagename.native", "Deutsch", table.get(), 0);
  SetMessageTableCurrentLang(table.get(), ASAtomFromString("pt-br"), 1);
  AddMessage("common.languagename.native", "Português (Brasil)", table.get(), 0);
  QStringList items;
  QTimer::singleShot(0, [&items] {
    ZvCtlCocoaWindow* w = OpenWindows().front();
    auto* combo = w->findChild<QComboBox*>("Lang");
    ASSERT_NE(combo, nullptr);
    for (int i = 0; i < combo->count(); ++i) items << combo->itemText(i);
    combo->showPopup();
    combo->hidePopup();
    Screenshot(w, "language_dialog");
    ButtonNamed(w, QString::fromUtf8(GetSystemMessage("common.button.cancel")))->click();
  });
  // Cancel gives an empty string, not the "de" that was passed in.
  EXPECT_EQ(RunLangUIForTable(table.get(), true, "de", nullptr), "");
  // The default entry comes first, then the languages in the order they were added, each as its
  // own name with the code in brackets.
  EXPECT_EQ(items, (QStringList{QString::fromUtf8(GetSystemMessage("prefs.lang.default")), "English (en)",
                                "Deutsch (de)", QString::fromUtf8("Português (Brasil) (pt-br)")}));
}

TEST_F(MessageWindows, HeadlessQuestionsTakeTheirDefaultWithoutAWindow) {
  // The tests run on the offscreen platform, as headless pdfhost does.
  ASSERT_TRUE(MessageNoUserToAsk());
  SetAlertZvCtlMode("Imposition");
  testing::internal::CaptureStderr();
  // The second argument picks the default: 1 answers 1, 2 answers 0, and 0 names no default, so
  // that question throws.
  EXPECT_EQ(ConfirmMessageUTF8("Overwrite the output file?", 1), 1);
  EXPECT_EQ(ConfirmMessageUTF8("Overwrite the output file?", 2), 0);
  std::string message;
  try {
    // If nothing is thrown, message stays empty and the comparison below fails.
    ConfirmMessageUTF8("Which sheet size?", 0);
  } catch (const HostException& e) {
    char text[200] = "";
    ASGetErrorString(e.code(), text, sizeof text);
    message = text;
  }
  std::string logged = testing::internal::GetCapturedStderr();
  EXPECT_EQ(message, "Internal error, unexpected request for a prompt during automation");
  EXPECT_NE(logged.find("Which sheet size?"), std::string::npos);
  EXPECT_TRUE(OpenWindows().empty());
  // With the layer uninstalled the same process no longer counts as having no user to ask. The
  // check is an EXPECT, so the layer is installed again for later tests even when it fails.
  ZvCtlCocoaUninstall();
  EXPECT_FALSE(MessageNoUserToAsk());
  ZvCtlCocoaInstall();
}

}  // namespace
