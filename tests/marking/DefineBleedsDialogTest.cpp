// The define-bleeds modeless dialog end to end in pdfhost headless: choosing
// a request shows its own margin inputs (the four sides for "Margin", none
// for "Remove"), and those inputs reach the run; pictures of both panes. And
// on a recording platform: asked to open again, the open dialog comes to the
// front (no second one).
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "../dialogs/FakePlatform.h"
#include "ImposeTestSupport.h"
#include "MarkingTestSupport.h"
#include "PdfTestSupport.h"
#include "dialogs/ZvCtlFilter.h"
#include "marking/DefineBleeds.h"

namespace {

class DefineBleedsDialog : public ::testing::Test {
 protected:
  void SetUp() override { UseEnglishMessages(); }
};

TEST_F(DefineBleedsDialog, EachRequestShowsItsOwnInputs) {
  const std::string folder = TestFolder("bleed-panes");
  MakeNumberedPdf(folder + "/in.pdf", 1, 612, 792);
  const std::string w = "@DefineBleedModelessClass";
  const ScriptRun run = RunImposition(folder,
                                      "menu VELM:FolidorPlus5:DefineBleeds\n"
                                      "press " +
                                          w +
                                          " - Request=Margin\nshot margin.png DefineBleedModelessClass\n"
                                          "press " +
                                          w +
                                          " - Request=Remove\nshot remove.png DefineBleedModelessClass\n"
                                          "press Apply Request=Margin LMgn=10 TMgn=4\npress Close\n");
  ASSERT_EQ(run.status, 0) << run.output;
  ExpectPicture(folder + "/margin.png");
  ExpectPicture(folder + "/remove.png");
  DocPtr saved = OpenPdf(run.result);
  EXPECT_EQ(BoxOf(saved.get(), 0, "TrimBox"), (std::array<double, 4>{10, 0, 612, 788}));
}

TEST_F(DefineBleedsDialog, CloseWithoutApplyKeepsTheLastParameters) {
  const std::string folder = TestFolder("bleed-close-only");
  MakeNumberedPdf(folder + "/in.pdf", 1, 612, 792);
  const ScriptRun run = RunImposition(
      folder, "menu VELM:FolidorPlus5:DefineBleeds\npress @DefineBleedModelessClass - Request=Remove\npress Cancel\n");
  ASSERT_EQ(run.status, 0) << run.output;
  // A request chosen and closed without Apply is not stored as the command's.
  ZvCabPtr last = RememberedParams(run, "DefineBleed");
  EXPECT_TRUE(!last || ZvCabGetAtom(last.get(), "Request", ASAtomNull) != ASAtomFromString("Remove"));
}

TEST_F(DefineBleedsDialog, OpeningAgainBringsTheOpenDialogToTheFront) {
  FakePlatform platform;
  OpenDefineBleedDialogBox(nullptr);
  ASSERT_TRUE(DefineBleedDialogIsOpen());
  SMacDialogInfo* open = ZvCtlModelessDialogByClass("DefineBleedModelessClass");
  ASSERT_NE(open, nullptr);
  platform.log.clear();
  OpenDefineBleedDialogBox(nullptr);
  EXPECT_EQ(platform.log, (std::vector<std::string>{"to front"}));
  EXPECT_EQ(ZvCtlModelessDialogByClass("DefineBleedModelessClass"), open);
  EXPECT_EQ(ZvCtlCloseModelessDialogByClass("DefineBleedModelessClass"), 1);
  EXPECT_FALSE(DefineBleedDialogIsOpen());
}

}  // namespace
