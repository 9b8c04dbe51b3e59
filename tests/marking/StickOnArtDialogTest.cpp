// The stick on art dialog in-process, offscreen: the modal form on a front
// document with an art file chosen (its summaries, the preview outlining
// the shown page where the art lands, the preview gone when the dialog
// closes), and a picture of it.
#include <gtest/gtest.h>

#include <QImage>
#include <QPushButton>
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "../dialogs_cocoa/CocoaTestSupport.h"
#include "ImposeTestSupport.h"
#include "PdfTestSupport.h"
#include "core/cabinet/ZvCab.h"
#include "core/messages/MessageOutput.h"
#include "core/messages/MessageTable.h"
#include "dialogs/ZvCtlExport.h"
#include "engine/ImposePrefs.h"
#include "host/HostView.h"
#include "marking/StickOnArtDialog.h"
#include "shell/ShellStart.h"

namespace {

class StickOnArtDialogTest : public CocoaTest {
 protected:
  void SetUp() override {
    CocoaTest::SetUp();
    UseEnglishMessages();
    InstallShellCtlHost();
    gBleedImposingMode = 1;
    folder_ = TestFolder("StickOnArtDialog");
    doc_ = AVDocOpenFromPDDoc(
        OpenPdf(MakeFixturePdf(folder_ + "/in.pdf",
                               std::vector<FixturePage>(3, FixturePage{"<< /MediaBox [0 0 300 400] >>", {"q Q"}})))
            .release(),
        nullptr);
    ASSERT_NE(doc_, nullptr);
    art_ = MakeFixturePdf(folder_ + "/art-with-a-rather-long-name.pdf",
                          {{"<< /MediaBox [0 0 100 50] >>", {"q Q"}}, {"<< /MediaBox [0 0 100 50] >>", {"q Q"}}});
  }
  void TearDown() override {
    StickOnArtFlushPreviewCache(false);
    if (doc_ != nullptr) AVDocClose(doc_, true);
    gBleedImposingMode = 0;
    CocoaTest::TearDown();
  }
  std::string folder_, art_;
  AVDoc doc_ = nullptr;
};

TEST_F(StickOnArtDialogTest, ModalFormPreviewsAndIsPictured) {
  ZvCtlDialogPtr dialog(StickOnArtDialog(true));
  ZvCtlDataPtr data(ZvCtlCreateData(dialog.get()));
  ZvCabPtr owned(ZvCabNewInner());
  SZvCab* values = owned.get();
  ZvCabPutStringCopy(values, "Path", art_.c_str());
  ZvCabPutAtom(values, "Align", ASAtomFromString("TR"));
  ZvCabPutDouble(values, "XOff", 10);
  ZvCabPutDouble(values, "ScaleBy", 2);
  for (const char* key : {"E3", "E11", "E12"}) ZvCabPutBool(values, key, true);
  ZvCtlDataSetExportCab(data.get(), values, nullptr);
  ZvCabPutBool(data->runCab, "Interactive", true);
  SMacDialogInfo* window = ZvCtlPlatformTestModeless(data.get(), nullptr);
  ASSERT_NE(window, nullptr);
  QCoreApplication::processEvents();
  // The art opened for the preview, which outlines the shown page.
  EXPECT_EQ(StickOnArtPreviewDocument(), doc_);
  // The buttons of the modal form.
  ZvCtlCocoaWindow* shown = ZvCtlCocoaWindowOf(data.get());
  ASSERT_NE(shown, nullptr);
  std::vector<std::string> buttons;
  for (QPushButton* b : shown->findChildren<QPushButton*>())
    if (b->isVisibleTo(shown)) buttons.push_back(b->text().toStdString());
  EXPECT_NE(std::find(buttons.begin(), buttons.end(), "OK"), buttons.end());
  EXPECT_NE(std::find(buttons.begin(), buttons.end(), "Cancel"), buttons.end());
  EXPECT_EQ(std::find(buttons.begin(), buttons.end(), "Apply"), buttons.end());
  const std::string picture = folder_ + "/art-modal.png";
  ASSERT_TRUE(shown->grab().toImage().save(QString::fromStdString(picture)));
  ExpectPicture(picture);
  ZvCtlTerminateDialog(window, data.get(), 2);
  FlushDeletes();
  EXPECT_EQ(StickOnArtPreviewDocument(), nullptr);
}

// OK with an art file that does not open as a PDF: the task that failed is
// named with the host's reason, then that no usable file was given, and the
// dialog stays open. (When the file is chosen, the opening task says so.)
TEST_F(StickOnArtDialogTest, OkWithAnArtFileThatDoesNotOpenNamesTheTaskThenNoFile) {
  const std::string damaged = folder_ + "/damaged.pdf";
  ASSERT_EQ(RunCommand("head -c 300 '" + art_ + "' > '" + damaged + "'"), 0);
  ZvCtlDialogPtr dialog(StickOnArtDialog(true));
  ZvCtlDataPtr data(ZvCtlCreateData(dialog.get()));
  ZvCabPtr values(ZvCabNewInner());
  ZvCabPutStringCopy(values.get(), "Path", damaged.c_str());
  ZvCtlDataSetExportCab(data.get(), values.get(), nullptr);
  ZvCabPutBool(data->runCab, "Interactive", true);
  ZvCabPtr shownMessages(ZvCabNewInner());
  SAutoMessageState saved{};
  SaveAutoMessageState(&saved);
  AutoMessageSetZvCabListDest(shownMessages.get(), 1);
  SMacDialogInfo* window = ZvCtlPlatformTestModeless(data.get(), nullptr);
  ASSERT_NE(window, nullptr);
  QCoreApplication::processEvents();
  ZvCtlCocoaWindow* shown = ZvCtlCocoaWindowOf(data.get());
  ASSERT_NE(shown, nullptr);
  for (QPushButton* b : shown->findChildren<QPushButton*>())
    if (b->isVisibleTo(shown) && b->text() == "OK") b->click();
  QCoreApplication::processEvents();
  RestoreAutoMessageState(&saved);
  std::vector<std::string> texts;
  for (ASInt32 i = 0;; ++i) {
    const char* text = ZvCabGetString(shownMessages.get(), (std::to_string(i) + ":S").c_str());
    if (text == nullptr) break;
    texts.emplace_back(text);
  }
  const auto task = [](const char* key) { return std::string("\"") + GetSystemMessage(key) + "\""; };
  ASSERT_EQ(texts.size(), 3u) << (texts.empty() ? "" : texts.back());
  EXPECT_NE(texts[0].find(task("uivf.stickpages.task.openart")), std::string::npos) << texts[0];
  EXPECT_NE(texts[1].find(task("imputil2.task.getpagecount")), std::string::npos) << texts[1];
  EXPECT_NE(texts[1].find("cannot be opened as a PDF"), std::string::npos) << texts[1];
  EXPECT_EQ(texts[2], GetSystemMessage("common.err.nofile"));
  EXPECT_NE(ZvCtlCocoaWindowOf(data.get()), nullptr) << "the dialog stays open";
  ZvCtlTerminateDialog(window, data.get(), 2);
  FlushDeletes();
}

}  // namespace
