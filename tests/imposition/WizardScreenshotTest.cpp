// Pictures of the n-up wizard's three pages and the booklet wizard's five,
// taken by pdfhost headless while a script walks through them (written to
// the build folder as wizard-*.png for people to look at). Each picture must
// be a dialog of a sensible size with something drawn in it.
#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/cabinet/ZvCab.h"
#include "core/cabinet/ZvCabHelpers.h"
#include "core/messages/MessageTable.h"
#include "pdf/pagesizes/PageSizeStore.h"
#include "shell/PageSizePicker.h"
#include "PdfTestSupport.h"

namespace {

std::string Numbered(const std::string& folder, int count) {
  std::vector<FixturePage> pages;
  for (int i = 1; i <= count; ++i) {
    FixturePage page;
    page.contents = {"BT /F1 48 Tf 280 380 Td (" + std::to_string(i) + ") Tj ET"};
    pages.push_back(page);
  }
  return MakeFixturePdf(folder + "/in.pdf", pages);
}

int RunScript(const std::string& folder, const std::string& script, std::string* out) {
  std::ofstream(folder + "/script.txt") << script;
  return RunCommand("cd '" + folder + "' && XDG_CONFIG_HOME='" + folder + "/config' XDG_DATA_HOME='" + folder +
                        "/data' '" ZV_BIN_DIR "/pdfhost' --headless --plugins '" ZV_BIN_DIR
                        "/plug_ins' --script script.txt 2>&1",
                    out);
}

// The picture exists, is dialog-sized and is not one flat colour.
void ExpectPicture(const std::string& path) {
  QImage image;
  ASSERT_TRUE(image.load(QString::fromStdString(path))) << path;
  EXPECT_GT(image.width(), 250) << path;
  EXPECT_GT(image.height(), 200) << path;
  EXPECT_LT(image.width(), 1400) << path;
  EXPECT_LT(image.height(), 1200) << path;
  const QRgb first = image.pixel(0, 0);
  int differing = 0;
  for (int y = 0; y < image.height(); y += 4)
    for (int x = 0; x < image.width(); x += 4) differing += image.pixel(x, y) != first;
  EXPECT_GT(differing, 200) << path << " looks empty";
  std::filesystem::copy_file(path, std::string(ZV_BIN_DIR) + "/../" + std::filesystem::path(path).filename().string(),
                             std::filesystem::copy_options::overwrite_existing);
}

class WizardScreenshots : public ::testing::Test {
 protected:
  void SetUp() override { UseEnglishMessages(); }
};

TEST_F(WizardScreenshots, NupWizardPages) {
  const std::string folder = TestFolder("nup-shots");
  Numbered(folder, 6);
  ZvCabPtr items(PageSizeCollectionMakeItemList(GetSystemDefaultPageSizeCollection(),
                                                kPickerAllWithOrientation | kPickerBest | kPickerFixedIds));
  int letter = -1;
  for (ASInt32 i = 0; letter < 0 && ZvCabGetCabNumKey(items.get(), i); ++i) {
    const char* caption = ZvCabGetString(ZvCabGetCabNumKey(items.get(), i), "S");
    if (caption && std::string(caption).rfind(GetSystemMessage("uicustsz.sizeusletter"), 0) == 0) letter = i;
  }
  ASSERT_GE(letter, 0);
  std::string out;
  // A first run remembers a sheet size and margins, as a user's earlier run would.
  ASSERT_EQ(RunScript(folder,
                "open in.pdf\nanswer Next UseScale=1\nanswer Next UseMgn=1 201=12 202=6 CropMarks=1\n"
                "answer Finish Page=" + std::to_string(letter) + "\nmenu VELM:FolidorPlus5:nUpPages\nwait\n",
                &out),
            0)
      << out;
  ASSERT_EQ(RunScript(folder,
                "open in.pdf\nmenu VELM:FolidorPlus5:nUpPages\nshot wizard-nup-1.png\nanswer Next\n"
                "shot wizard-nup-2.png\nanswer Next\nshot wizard-nup-3.png\nanswer Cancel\nwait\n",
                &out),
            0)
      << out;
  for (int page = 1; page <= 3; ++page) ExpectPicture(folder + "/wizard-nup-" + std::to_string(page) + ".png");
}

TEST_F(WizardScreenshots, BookletWizardPages) {
  const std::string folder = TestFolder("booklet-shots");
  Numbered(folder, 8);
  std::string out;
  std::string script = "open in.pdf\nmenu VELM:FolidorPlus5:Booklet\n";
  for (int page = 1; page <= 5; ++page) {
    script += "shot wizard-booklet-" + std::to_string(page) + ".png\n";
    if (page == 1) script += "answer Advanced\nshot wizard-booklet-1-advanced.png\nanswer Next\n";
    else script += page < 5 ? "answer Next\n" : "answer Cancel\n";
  }
  ASSERT_EQ(RunScript(folder, script + "wait\n", &out), 0) << out;
  for (int page = 1; page <= 5; ++page) ExpectPicture(folder + "/wizard-booklet-" + std::to_string(page) + ".png");
  ExpectPicture(folder + "/wizard-booklet-1-advanced.png");
}

}  // namespace
