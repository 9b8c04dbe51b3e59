// The crop-mark setup dialog and its style picker, reached from the
// step-and-repeat wizard's page 2 in pdfhost headless: another style takes
// that style's default sizes, the picker's Next style wraps from 5 to 1, OK
// on the style already set keeps the sizes typed, and a setup cancelled after
// a style was chosen keeps the wizard's style. The remembered
// parameters tell what the dialogs stored; pictures of both dialogs are kept.
// Where no PDF preview is drawn, the picker shows its styles as SVG pictures.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QImage>
#include <fstream>
#include <sstream>
#include <string>

#include "CocoaTestSupport.h"
#include "core/cabinet/ZvCab.h"
#include "core/messages/MessageTable.h"
#include "core/platform/ZvBundle.h"
#include "core/xml/ZvCabXML.h"
#include "imposition/CropMarkSetup.h"
#include "pdf/memfile/PdfPreview.h"
#include "shell/ShellStart.h"
#include "PdfTestSupport.h"

namespace {

class CropMarkDialogs : public ::testing::Test {
 protected:
  void SetUp() override { UseEnglishMessages(); }

  // Runs the step-and-repeat wizard with the crop-mark steps given, then
  // finishes it; answers the remembered parameters.
  ZvCabPtr RunWizard(const std::string& name, const std::string& cropSteps) {
    folder_ = TestFolder(name);
    MakeFixturePdf(folder_ + "/in.pdf", {FixturePage{}});
    std::ofstream(folder_ + "/script.txt") << "open in.pdf\nmenu VELM:FolidorPlus5:StepAndRepeat\nanswer Next\n"
                                           << cropSteps << "answer Next\nanswer Finish Page=\"US Letter\"\nwait\n";
    std::string out;
    EXPECT_EQ(RunCommand("cd '" + folder_ + "' && XDG_CONFIG_HOME='" + folder_ + "/config' XDG_DATA_HOME='" + folder_ +
                             "/data' '" ZV_BIN_DIR "/pdfhost' --headless --plugins '" ZV_BIN_DIR
                             "/plug_ins' --script script.txt 2>&1",
                         &out),
              0)
        << out;
    std::ifstream in(folder_ + "/config/Velmar/Preferences/vfplus5.xml");
    std::stringstream text;
    text << in.rdbuf();
    const std::string xml = text.str();
    bool damaged = true;
    ZvCabPtr settings(ZvCabReadFromBuffer(xml.data(), xml.size(), &damaged));
    SZvCab* last = settings ? ZvCabGetCab(settings.get(), "Last:StepAndRepeat") : nullptr;
    return ZvCabPtr(last ? ZvCabDup(last) : nullptr);
  }
  std::string folder_;
};

TEST_F(CropMarkDialogs, AnotherStyleTakesItsDefaultSizes) {
  ZvCabPtr last = RunWizard("crop-style",
                            "answer 206 UseMgn=1 CropMarks=1\nshot crop-setup.png\nanswer \"Choose style...\"\n"
                            "answer \"Next style\"\nshot crop-style-picker.png\nanswer OK\nanswer OK\n");
  ASSERT_TRUE(last);
  EXPECT_STREQ(ZvCabGetStringR(last.get(), "CropStyle"), "Japanese");
  EXPECT_NEAR(ZvCabGetDouble(last.get(), "CropDist", 0), 3 * 72 / 25.4, 1e-3);     // 3 mm
  EXPECT_NEAR(ZvCabGetDouble(last.get(), "CropLength", 0), 10 * 72 / 25.4, 1e-3);  // 10 mm
  EXPECT_NEAR(ZvCabGetDouble(last.get(), "CropWidth", 0), 0.1 * 72 / 25.4, 1e-3);  // 0.1 mm
  EXPECT_TRUE(ZvCabGetBool(last.get(), "CropMarks", false));
  EXPECT_FALSE(ZvCabKnown(last.get(), "StyleNum"));
  for (const char* picture : {"/crop-setup.png", "/crop-style-picker.png"}) {
    std::ifstream png(folder_ + picture);
    EXPECT_TRUE(png.good()) << picture;
  }
}

TEST_F(CropMarkDialogs, NextStyleWrapsAndTheSameStyleKeepsTheSizes) {
  // Five presses go 1, 2, 3, 4, 5 and back to 1: OK on style 1 keeps the typed distance.
  ZvCabPtr last =
      RunWizard("crop-wrap",
                "answer 206 UseMgn=1 CropMarks=1\nanswer \"Choose style...\" CropDist=5\n"
                "answer \"Next style\"\nanswer \"Next style\"\nanswer \"Next style\"\nanswer \"Next style\"\n"
                "answer \"Next style\"\nanswer OK\nanswer OK\n");
  ASSERT_TRUE(last);
  EXPECT_STREQ(ZvCabGetStringR(last.get(), "CropStyle"), "Corners");
  EXPECT_NEAR(ZvCabGetDouble(last.get(), "CropDist", 0), 5, 1e-3);
  EXPECT_NEAR(ZvCabGetDouble(last.get(), "CropLength", 0), 20, 1e-3);
}

// The setup cancelled after a style was chosen in the picker leaves the
// wizard's values as they were: the style chosen is not taken.
TEST_F(CropMarkDialogs, CancelledSetupKeepsTheWizardsStyle) {
  ZvCabPtr last = RunWizard("crop-cancel",
                            "answer 206 UseMgn=1 CropMarks=1\nanswer \"Choose style...\"\n"
                            "answer \"Next style\"\nanswer OK\nanswer Cancel\n");
  ASSERT_TRUE(last);
  EXPECT_STREQ(ZvCabGetStringR(last.get(), "CropStyle"), "Corners");
  EXPECT_NEAR(ZvCabGetDouble(last.get(), "CropLength", 0), 20, 1e-3);
  EXPECT_FALSE(ZvCabKnown(last.get(), "StyleNum"));
}

// The button of the open dialog in front with that text.
QAbstractButton* ButtonOfFront(const char* text) {
  if (OpenWindows().empty()) return nullptr;
  for (QAbstractButton* b : OpenWindows().back()->findChildren<QAbstractButton*>())
    if (b->text() == QString::fromUtf8(text)) return b;
  return nullptr;
}

// In a host where no PDF preview is drawn (no image hand-off registered), the
// style picker shows each style as the bundle's SVG picture of it, and Next
// style shows the next one. A picture of the picker is kept in the build
// folder (crop-style-picture.png).
class CropMarkPickerPictures : public CocoaTest {
 protected:
  void SetUp() override {
    CocoaTest::SetUp();
    UseEnglishMessages();
    InstallShellCtlHost();
    saved_ = gPluginBundle;
    gPluginBundle = ZV_BIN_DIR "/plug_ins/VelmarFolidorPlus5";
    SetPDFCtlImageSink(nullptr);
  }
  void TearDown() override {
    gPluginBundle = saved_;
    CocoaTest::TearDown();
  }
  std::string saved_;
};

TEST_F(CropMarkPickerPictures, EachStyleIsShownAsItsPicture) {
  std::vector<QImage> shown;
  bool pictured = true;
  QTimer::singleShot(0, [&] {
    QTimer::singleShot(0, [&] {
      auto preview = [&] {
        QWidget* view = OpenWindows().back()->findChild<QWidget*>("103");
        pictured = pictured && view != nullptr && view->property("zvHasPicture").toBool();
        if (view != nullptr) shown.push_back(view->grab().toImage());
      };
      preview();
      OpenWindows().back()->grab().save(ZV_BIN_DIR "/../crop-style-picture.png");
      ASSERT_NE(ButtonOfFront(GetSystemMessage("dlg.cropmarkstyle.7")), nullptr);
      ButtonOfFront(GetSystemMessage("dlg.cropmarkstyle.7"))->click();
      preview();
      ButtonOfFront(GetSystemMessage("common.button.cancel"))->click();
    });
    ASSERT_NE(ButtonOfFront(GetSystemMessage("dlg.crop.2")), nullptr);
    ButtonOfFront(GetSystemMessage("dlg.crop.2"))->click();
    FlushDeletes();
    ButtonOfFront(GetSystemMessage("common.button.cancel"))->click();
  });
  ZvCabPtr params(ZvCabNewInner());
  EXPECT_FALSE(CropMarkSetup(params.get()));
  EXPECT_TRUE(pictured);
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_NE(shown[0], shown[1]);
}

}  // namespace
