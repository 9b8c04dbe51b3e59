// The define-bleeds command over a document (turned pages, the crop
// requests, a missing margin), its describer, the crop-versus-trim test of
// documents, the bleed prompt's preference updates, and the command end to
// end from its modeless dialog in pdfhost headless (boxes read by poppler).
#include <gtest/gtest.h>

#include <array>
#include <sstream>
#include <string>
#include <vector>

#include "ImposeTestSupport.h"
#include "MarkingTestSupport.h"
#include "PdfTestSupport.h"
#include "core/cabinet/ZvCabValues.h"
#include "engine/ImposeSettings.h"
#include "marking/BleedPrompt.h"
#include "marking/DefineBleeds.h"
#include "shell/GeneralPrefs.h"

namespace {

using BoxValues = std::array<double, 4>;

class DefineBleeds : public ::testing::Test {
 protected:
  void SetUp() override { UseEnglishMessages(); }
};

ZvCabPtr Params(const char* request) {
  ZvCabPtr params(ZvCabNewInner());
  ZvCabPutAtom(params.get(), "Request", ASAtomFromString(request));
  return params;
}

TEST_F(DefineBleeds, RequestsOverADocument) {
  DocPtr doc = OpenPdf(MakeFixturePdf(TestFolder("bleed-doc") + "/in.pdf",
                                      {{"<< /MediaBox [0 0 612 792] /Rotate 90 >>", {}},
                                       {"<< /MediaBox [0 0 200 300] /TrimBox [10 10 190 290] >>", {}}}));
  // Only the left margin, for the page as displayed: on a page turned by 90
  // it lands on the page's own bottom side.
  ZvCabPtr margin = Params("Margin");
  ZvCabPutDouble(margin.get(), "LMgn", 10);
  ZvCabPutAtom(margin.get(), "Source:Range:RangeType", ASAtomFromString("SubDoc"));
  ZvCabPutInt(margin.get(), "Source:Range:From", 1);
  ZvCabPutInt(margin.get(), "Source:Range:To", 1);
  ASSERT_TRUE(RunOnDoc(NewCmdMgrForDefineBleed(), margin.get(), doc.get()));
  EXPECT_EQ(BoxOf(doc.get(), 0, "TrimBox"), (BoxValues{0, 10, 612, 792}));
  EXPECT_EQ(BoxOf(doc.get(), 1, "TrimBox"), (BoxValues{10, 10, 190, 290}));  // outside the range

  // The crop box goes to the trim box; a missing "Margin" reads 0, so a
  // fixed bleed without one makes the trim box the crop box.
  ZvCabPtr toTrim = Params("CropToTrim");
  ASSERT_TRUE(RunOnDoc(NewCmdMgrForDefineBleed(), toTrim.get(), doc.get()));
  EXPECT_EQ(BoxOf(doc.get(), 1, "CropBox"), (BoxValues{10, 10, 190, 290}));
  ZvCabPtr fixed = Params("Fixed");
  ASSERT_TRUE(RunOnDoc(NewCmdMgrForDefineBleed(), fixed.get(), doc.get()));
  EXPECT_EQ(BoxOf(doc.get(), 1, "TrimBox"), (BoxValues{10, 10, 190, 290}));
  EXPECT_EQ(BoxOf(doc.get(), 1, "BleedBox"), (BoxValues{10, 10, 190, 290}));
}

TEST_F(DefineBleeds, DescriberLines) {
  struct Case {
    const char* request;
    std::vector<std::string> expected;  // after the range line
  };
  const Case cases[] = {
      {"Fixed", {"Bleed of 9 pt on every side", "Bleed outside the page area: yes"}},
      {"FixedNotFold", {"Bleed of 9 pt on every side except the fold", "Bleed outside the page area: yes"}},
      {"Margin", {"Bleed of 1 pt left, 2 pt right, 3 pt top, 4 pt bottom", "Bleed outside the page area: yes"}},
      {"Remove", {"Remove the bleed"}},
      {"CropToTrim", {}},
  };
  for (const Case& c : cases) {
    ZvCabPtr params = Params(c.request);
    ZvCabPutDouble(params.get(), "Margin", 9);
    ZvCabPutDouble(params.get(), "LMgn", 1);
    ZvCabPutDouble(params.get(), "RMgn", 2);
    ZvCabPutDouble(params.get(), "TMgn", 3);
    ZvCabPutDouble(params.get(), "BMgn", 4);
    ZvCabPutBool(params.get(), "Outside", true);
    const std::vector<std::string> texts = DescriptionLines(CmdMgrDefineBleedDescriber(nullptr, params.get()));
    ASSERT_EQ(texts.size(), c.expected.size() + 1) << c.request;
    EXPECT_EQ(std::vector<std::string>(texts.begin() + 1, texts.end()), c.expected) << c.request;
  }
}

TEST_F(DefineBleeds, DocumentCropDiffersFromTrimOnItsFirstPageOnly) {
  DocPtr doc = OpenPdf(MakeFixturePdf(TestFolder("bleed-first") + "/in.pdf",
                                      {{"<< /MediaBox [0 0 100 100] /TrimBox [5 5 95 95] >>", {}},
                                       {"<< /MediaBox [0 0 100 100] >>", {}},
                                       {"<< /MediaBox [0 0 100 100] /TrimBox [0 0 100 100] >>", {}}}));
  EXPECT_TRUE(PDDocCropNeTrim(doc.get()));
  PDPage last = PDDocAcquirePage(doc.get(), 2);
  EXPECT_FALSE(PDPageCropNeTrim(last));
  PDPageRelease(last);
}

TEST_F(DefineBleeds, PromptAnswersUpdateThePreferences) {
  struct Case {
    int promptDefault;
    const char* choice;
    bool dontShowAgain;
    bool told;
    int newDefault, newMode;
  };
  // Modes: 0 Prompt, 1 Use, 2 Ignore.
  const Case cases[] = {
      {2, "Ignore", false, false, 2, 0},  // unchanged: nothing written
      {1, "Ignore", false, false, 2, 0},  // a new default only
      {1, "Use", true, true, 1, 1},       // the mode too: later runs do not ask
  };
  for (const Case& c : cases) {
    ResetGeneralPrefsForTest();
    gBleedImposingPromptDefault = c.promptDefault;
    gBleedImposingMode = 0;
    ZvCabPtr values(ZvCabNewInner());
    ZvCabPutAtom(values.get(), "BleedMode", ASAtomFromString(c.choice));
    ZvCabPutBool(values.get(), "DontShowAgain", c.dontShowAgain);
    EXPECT_EQ(ImpositionBleedPromptStore(values.get()), c.told) << c.choice;
    EXPECT_EQ(gBleedImposingPromptDefault, c.newDefault) << c.choice;
    EXPECT_EQ(gBleedImposingMode, c.newMode) << c.choice;
  }
  ResetGeneralPrefsForTest();
}

std::vector<BoxValues> PopplerBoxes(const std::string& path, const char* name) {
  std::string out;
  RunCommand("pdfinfo -box -f 1 -l 999 '" + path + "'", &out);
  std::vector<BoxValues> boxes;
  std::istringstream lines(out);
  std::string line;
  const std::string tag = std::string(name) + ":";
  while (std::getline(lines, line)) {
    const std::size_t at = line.find(tag);
    if (line.rfind("Page", 0) != 0 || at == std::string::npos) continue;
    BoxValues b{};
    std::istringstream(line.substr(at + tag.size())) >> b[0] >> b[1] >> b[2] >> b[3];
    boxes.push_back(b);
  }
  return boxes;
}

TEST_F(DefineBleeds, ModelessDialogInsideAndOutside) {
  const std::string folder = TestFolder("bleed-e2e");
  MakeNumberedPdf(folder + "/in.pdf", 2, 612, 792);
  ScriptRun run = RunImposition(folder,
                                "menu VELM:FolidorPlus5:DefineBleeds\n"
                                "shot bleeds-modeless.png DefineBleedModelessClass\n"
                                "press Apply Request=Fixed Margin=9 Outside=0 Source:Range:RangeType=SubDoc "
                                "Source:Range:From=1 Source:Range:To=1\n"
                                "press Apply Request=Fixed Margin=9 Outside=1 Source:Range:RangeType=SubDoc "
                                "Source:Range:From=2 Source:Range:To=2\n"
                                "press Close\n");
  ASSERT_EQ(run.status, 0) << run.output;
  ASSERT_TRUE(QpdfCheck(run.result));
  const auto trim = PopplerBoxes(run.result, "TrimBox");
  const auto bleed = PopplerBoxes(run.result, "BleedBox");
  ASSERT_EQ(trim.size(), 2u);
  ASSERT_EQ(bleed.size(), 2u);
  EXPECT_EQ(trim[0], (BoxValues{9, 9, 603, 783}));
  EXPECT_EQ(bleed[0], (BoxValues{0, 0, 612, 792}));
  EXPECT_EQ(trim[1], (BoxValues{0, 0, 612, 792}));
  // poppler clips boxes to the media box: the bleed beyond it is read from the file.
  DocPtr saved = OpenPdf(run.result);
  EXPECT_EQ(BoxOf(saved.get(), 1, "BleedBox"), (BoxValues{-9, -9, 621, 801}));
  EXPECT_FALSE(DefineBleedDialogIsOpen());
  ExpectPicture(folder + "/bleeds-modeless.png");
}

}  // namespace
