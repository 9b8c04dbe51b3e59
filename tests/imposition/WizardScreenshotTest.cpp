// Pictures of the n-up wizard's three pages and the booklet wizard's five,
// taken by pdfhost headless while a script walks through them (written to
// the build folder as wizard-*.png for people to look at). Each picture must
// be a dialog of a sensible size with something drawn in it.
#include <gtest/gtest.h>

#include <string>

#include "core/cabinet/ZvCab.h"
#include "core/cabinet/ZvCabHelpers.h"
#include "core/messages/MessageTable.h"
#include "pdf/pagesizes/PageSizeStore.h"
#include "shell/PageSizePicker.h"
#include "ImposeTestSupport.h"
#include "PdfTestSupport.h"

namespace {

class WizardScreenshots : public ::testing::Test {
 protected:
  void SetUp() override { UseEnglishMessages(); }
};

TEST_F(WizardScreenshots, NupWizardPages) {
  const std::string folder = TestFolder("nup-shots");
  MakeNumberedPdf(folder + "/in.pdf", 6, 612, 792);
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
  ASSERT_EQ(RunHeadlessScript(folder,
                "open in.pdf\nanswer Next UseScale=1\nanswer Next UseMgn=1 201=12 202=6 CropMarks=1\n"
                "answer Finish Page=" + std::to_string(letter) + "\nmenu VELM:FolidorPlus5:nUpPages\nwait\n",
                &out),
            0)
      << out;
  ASSERT_EQ(RunHeadlessScript(folder,
                "open in.pdf\nmenu VELM:FolidorPlus5:nUpPages\nshot wizard-nup-1.png\nanswer Next\n"
                "shot wizard-nup-2.png\nanswer Next\nshot wizard-nup-3.png\nanswer Cancel\nwait\n",
                &out),
            0)
      << out;
  for (int page = 1; page <= 3; ++page) ExpectPicture(folder + "/wizard-nup-" + std::to_string(page) + ".png");
}

TEST_F(WizardScreenshots, BookletWizardPages) {
  const std::string folder = TestFolder("booklet-shots");
  MakeNumberedPdf(folder + "/in.pdf", 8, 612, 792);
  std::string out;
  std::string script = "open in.pdf\nmenu VELM:FolidorPlus5:Booklet\n";
  for (int page = 1; page <= 5; ++page) {
    script += "shot wizard-booklet-" + std::to_string(page) + ".png\n";
    if (page == 1) script += "answer Advanced\nshot wizard-booklet-1-advanced.png\nanswer Next\n";
    else script += page < 5 ? "answer Next\n" : "answer Cancel\n";
  }
  ASSERT_EQ(RunHeadlessScript(folder, script + "wait\n", &out), 0) << out;
  for (int page = 1; page <= 5; ++page) ExpectPicture(folder + "/wizard-booklet-" + std::to_string(page) + ".png");
  ExpectPicture(folder + "/wizard-booklet-1-advanced.png");
}

}  // namespace
