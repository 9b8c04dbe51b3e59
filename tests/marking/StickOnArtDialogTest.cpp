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

}  // namespace
