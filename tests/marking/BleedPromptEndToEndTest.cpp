// The bleed prompt end to end in pdfhost headless: an n-up of pages with a
// bleed in the Prompt bleed mode asks; "Use" with "do not show again" makes
// it the stored prompt default and bleed mode, so that a later run does not
// ask; Cancel (n-up and booklet) leaves the document, its history and the
// settings as they were.
#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ImposeTestSupport.h"
#include "PdfTestSupport.h"
#include "core/cabinet/ZvCab.h"
#include "commands/CmdListDoc.h"
#include "core/xml/ZvCabXML.h"

namespace {

class BleedPromptEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override { UseEnglishMessages(); }
};

constexpr char kNup[] =
    "menu VELM:FolidorPlus5:nUpPages\nanswer Next UseScale=1\nanswer Next\nanswer Finish Page=\"US Letter\"\n";

// Four Letter pages whose trim box lies 9 points inside the crop box.
std::string MakeBleedPages(const std::string& path) {
  std::vector<FixturePage> pages;
  for (int i = 1; i <= 4; ++i)
    pages.push_back({"<< /MediaBox [0 0 612 792] /TrimBox [9 9 603 783] >>",
                     {"BT /F1 48 Tf 280 380 Td (" + std::to_string(i) + ") Tj ET"}});
  return MakeFixturePdf(path, pages);
}

// Fresh settings whose bleed mode is "Prompt" (the preference's default is "Use").
void PromptSettings(const std::string& folder) {
  std::filesystem::create_directories(folder + "/config/Velmar/Preferences");
  ZvCabPtr settings(ZvCabNewInner());
  ZvCabPutAtom(settings.get(), "Last:General:BleedMode", ASAtomFromString("Prompt"));
  std::ofstream(folder + "/config/Velmar/Preferences/vfplus5.xml") << ZvCabToXMLString(settings.get());
}

std::string Settings(const std::string& folder) {
  std::ifstream in(folder + "/config/Velmar/Preferences/vfplus5.xml");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST_F(BleedPromptEndToEnd, UseWithDoNotShowAgainIsRememberedAndNotAskedAgain) {
  const std::string folder = TestFolder("BleedPromptUse");
  MakeBleedPages(folder + "/in.pdf");
  PromptSettings(folder);
  const ScriptRun first =
      RunImposition(folder, std::string(kNup) + "shot prompt.png\nanswer OK BleedMode=Use DontShowAgain=1\n");
  ASSERT_EQ(first.status, 0) << first.output;
  EXPECT_TRUE(QpdfCheck(first.result));
  // The prompt is smaller than the dialogs ExpectPicture is made for.
  QImage prompt;
  ASSERT_TRUE(prompt.load(QString::fromStdString(folder + "/prompt.png")));
  EXPECT_GT(prompt.width(), 200);
  EXPECT_GT(prompt.height(), 100);
  const std::string stored = Settings(folder);
  EXPECT_NE(stored.find("<A N='BleedPromptDefault'>Use</A>"), std::string::npos) << stored;
  EXPECT_NE(stored.find("<A N='BleedMode'>Use</A>"), std::string::npos) << stored;
  // The same settings again: no prompt comes (one with no answer would fail the run).
  const ScriptRun second = RunImposition(folder, kNup);
  ASSERT_EQ(second.status, 0) << second.output;
  EXPECT_TRUE(QpdfCheck(second.result));
}

// The question answered Cancel stops the imposition: the document stays as it
// was, its history gets no record (a replay of it would impose), and the
// command's settings are not remembered as after a success.
TEST_F(BleedPromptEndToEnd, CancelLeavesTheDocumentItsHistoryAndTheSettingsAsTheyWere) {
  const struct {
    const char* key;
    std::string steps;
  } cases[] = {
      {"Nup", std::string(kNup) + "answer Cancel\n"},
      {"SimpleBooklet",
       "answer Next\nanswer Next\nanswer Next\nanswer Next\nanswer Finish\nanswer Cancel\n"
       "menu VELM:FolidorPlus5:Booklet\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    const std::string folder = TestFolder(std::string("BleedPromptCancel") + c.key);
    const std::string in = MakeBleedPages(folder + "/in.pdf");
    PromptSettings(folder);
    const ScriptRun run = RunImposition(folder, c.steps);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(PdfText(run.result), PdfText(in));
    for (int page = 1; page <= 4; ++page) EXPECT_EQ(PageContentText(run.result, page), PageContentText(in, page));
    DocPtr doc = OpenPdf(run.result);
    ASSERT_TRUE(doc);
    EXPECT_FALSE(PDDocHasCommandList(doc.get())) << "no record of a run that did not happen";
    // No remembered run of the command (the wizard's place, under "UI:", may be).
    const std::string text = Settings(folder);
    bool damaged = false;
    ZvCabPtr stored(ZvCabReadFromBuffer(text.data(), text.size(), &damaged));
    ASSERT_TRUE(stored) << text;
    EXPECT_EQ(ZvCabGetCab(stored.get(), (std::string("Last:") + c.key).c_str()), nullptr) << text;
    // Nothing was chosen, so the bleed mode is still the one stored.
    EXPECT_NE(Settings(folder).find("<A N='BleedMode'>Prompt</A>"), std::string::npos) << Settings(folder);
  }
}

}  // namespace
