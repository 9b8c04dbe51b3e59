// The page-preparation commands end to end in pdfhost headless, answered
// from scripts: the trim-and-shift wizard (a variable shift into a new
// document, normalising), creep from its assistant, fix page sizes to Letter
// and the page tools; each result is checked with qpdf and poppler, and the
// dialogs are photographed and their layout checked (texts fit, nothing overlaps).
#include <gtest/gtest.h>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "ImposeTestSupport.h"
#include "MarkingTestSupport.h"
#include "PdfTestSupport.h"
#include "core/cabinet/ZvCabValues.h"
#include "core/messages/MessageTable.h"
#include "marking/FixPageSizesCommand.h"
#include "host/api/HostCalls.h"

namespace {

class PagePreparationEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override { UseEnglishMessages(); }
};

// The crop boxes pdfinfo reports for the pages, as [left bottom right top].
std::vector<std::array<double, 4>> CropBoxes(const std::string& path, const char* box = "CropBox") {
  std::string out;
  RunCommand("pdfinfo -box -f 1 -l 999 '" + path + "'", &out);
  std::vector<std::array<double, 4>> boxes;
  std::istringstream lines(out);
  std::string line;
  const std::string tag = std::string(box) + ":";
  while (std::getline(lines, line)) {
    const std::size_t at = line.find(tag);
    if (line.rfind("Page", 0) != 0 || at == std::string::npos) continue;
    std::array<double, 4> b{};
    std::istringstream(line.substr(at + tag.size())) >> b[0] >> b[1] >> b[2] >> b[3];
    boxes.push_back(b);
  }
  return boxes;
}

// The first page rendered at 36 dpi within its crop box: the PPM header
// ("P6", the size, the maximum) and then the pixels, which are answered.
std::string CropBoxPixels(const std::string& path) {
  const std::string out = path + ".crop";
  RunCommand("pdftoppm -cropbox -r 36 -f 1 -l 1 -singlefile '" + path + "' '" + out + "'");
  std::ifstream file(out + ".ppm", std::ios::binary);
  std::string magic;
  int width = 0, height = 0, maximum = 0;
  file >> magic >> width >> height >> maximum;
  file.get();
  return std::string(std::istreambuf_iterator<char>(file), {});
}

TEST_F(PagePreparationEndToEnd, VariableShiftThroughTheWizardIntoANewDocument) {
  const std::string folder = TestFolder("wizard-variable");
  MakeNumberedPdf(folder + "/in.pdf", 5, 300, 400);
  ScriptRun run = RunImposition(folder,
                                "menu VELM:FolidorPlus5:TrimAndShift\n"
                                "shot trim-page1.png\nlayout\n"
                                "answer Next NewDoc=1\n"
                                "shot trim-page2.png\nlayout\n"
                                "answer Next Trim=None\n"
                                "shot trim-page3.png\nlayout\n"
                                "answer Finish Shift=Variable ShiftDir=Left ShiftFrom=0 ShiftTo=8\n");
  ASSERT_EQ(run.status, 0) << run.output;
  ASSERT_TRUE(QpdfCheck(run.result));
  const auto boxes = CropBoxes(run.result);
  ASSERT_EQ(boxes.size(), 5u);
  for (int i = 0; i < 5; ++i) EXPECT_NEAR(boxes[i][0], 2.0 * i, 0.01) << i;
  EXPECT_EQ(CropBoxes(folder + "/in.pdf")[4][0], 0);  // the source stays
  ExpectOneHistoryRecord(run.result, "TrimAndShift");
  for (const char* shot : {"trim-page1.png", "trim-page2.png", "trim-page3.png"}) ExpectPicture(folder + "/" + shot);
}

TEST_F(PagePreparationEndToEnd, TheModifierKeyFinishesTheWizardOnceThereIsSomethingToDo) {
  const std::string folder = TestFolder("wizard-modifier");
  MakeNumberedPdf(folder + "/in.pdf", 2, 300, 400);
  // Next on page 2 with a trim chosen and the modifier held: the wizard ends
  // there, and no answer is left for page 3.
  ScriptRun run = RunImposition(folder,
                                "menu VELM:FolidorPlus5:TrimAndShift\n"
                                "answer Next NewDoc=0\n"
                                "modifiers shift\n"
                                "answer Next Trim=Smaller TrimBy=5\n");
  ASSERT_EQ(run.status, 0) << run.output;
  ASSERT_TRUE(QpdfCheck(run.result));
  EXPECT_EQ(CropBoxes(run.result)[1], (std::array<double, 4>{0, 0, 300, 395}));
}

TEST_F(PagePreparationEndToEnd, NormalisingPutsTheBoxesAtTheOriginAndRendersAsBefore) {
  std::string results[2];
  for (int normalise = 0; normalise < 2; ++normalise) {
    const std::string folder = TestFolder(normalise ? "normalise-on" : "normalise-off");
    MakeNumberedPdf(folder + "/in.pdf", 2, 300, 400);
    ScriptRun run = RunImposition(
        folder, std::string("menu VELM:FolidorPlus5:TrimAndShift\n") +
                    (normalise ? "answer Options...\nshot trim-options.png\nlayout\nanswer OK Normalise=Full\n" : "") +
                    "answer Next NewDoc=0\n"
                    "answer Next Trim=Smaller TrimEdge=Left TrimBy=40\n"
                    "answer Finish Shift=Fixed ShiftDir=Down ShiftFrom=30\n");
    ASSERT_EQ(run.status, 0) << run.output;
    ASSERT_TRUE(QpdfCheck(run.result));
    results[normalise] = run.result;
    // The options dialog is smaller than ExpectPicture's dialog size; it is looked at by people.
  }
  const auto before = CropBoxes(results[0]), after = CropBoxes(results[1]);
  ASSERT_EQ(after.size(), 2u);
  EXPECT_EQ(before[0], (std::array<double, 4>{40, 30, 300, 430}));
  EXPECT_EQ(after[0], (std::array<double, 4>{0, 0, 260, 400}));
  EXPECT_EQ(CropBoxes(results[1], "MediaBox")[0], (std::array<double, 4>{0, 0, 260, 400}));
  // The visible area (poppler's crop-box rendering) is the same picture.
  const std::string a = CropBoxPixels(results[0]), b = CropBoxPixels(results[1]);
  ASSERT_FALSE(a.empty());
  ASSERT_EQ(a.size(), b.size());
  EXPECT_LT(PixelDifference(a, b, 8), 0.001);
}

TEST_F(PagePreparationEndToEnd, CreepFromItsAssistant) {
  const std::string folder = TestFolder("creep-assistant");
  MakeNumberedPdf(folder + "/in.pdf", 8, 300, 400);
  ScriptRun run = RunImposition(folder,
                                "menu VELM:FolidorPlus5:Creep\n"
                                "shot creep-assistant.png\nlayout\n"
                                "answer OK NewDoc=0 UseWholeDoc=0 SigSize=8 UsePT=0 WS=2 MIM=1\n");
  ASSERT_EQ(run.status, 0) << run.output;
  ASSERT_TRUE(QpdfCheck(run.result));
  const auto boxes = CropBoxes(run.result);
  const double amounts[] = {0, -0.667, 1.333, -2, 2, -1.333, 0.667, 0};
  ASSERT_EQ(boxes.size(), 8u);
  for (int i = 0; i < 8; ++i) EXPECT_NEAR(boxes[i][0], amounts[i], 0.01) << i;
  ExpectPicture(folder + "/creep-assistant.png");
}

// The wizard's last page takes the creep assistant's answer for the whole
// document: the signature row gives way to the note that says so.
TEST_F(PagePreparationEndToEnd, TheWizardsCreepAssistantForTheWholeDocument) {
  const std::string folder = TestFolder("wizard-creep-assistant");
  MakeNumberedPdf(folder + "/in.pdf", 8, 300, 400);
  ScriptRun run = RunImposition(folder,
                                "menu VELM:FolidorPlus5:TrimAndShift\n"
                                "answer Next NewDoc=0\n"
                                "answer Next\n"
                                "answer \"Creep assistant...\"\n"
                                "answer OK UseWholeDoc=1 UsePT=1 PT=0.5 MIM=1\n"
                                "windows\nlayout\n"
                                "answer Finish\n");
  ASSERT_EQ(run.status, 0) << run.output;
  std::istringstream lines(run.output);
  std::string line, note, field;
  while (std::getline(lines, line)) {
    if (line.find(GetSystemMessage("dlg.trim3.72")) != std::string::npos) note = line;
    if (line.find("field CreepEvery") != std::string::npos) field = line;
  }
  EXPECT_EQ(note.find("hidden"), std::string::npos) << run.output;
  EXPECT_NE(field.find("hidden"), std::string::npos) << run.output;
  // Eight pages fold from two sheets: the middle pair moves towards the spine
  // by the thickness of the one sheet around it.
  ASSERT_TRUE(QpdfCheck(run.result));
  const auto boxes = CropBoxes(run.result);
  ASSERT_EQ(boxes.size(), 8u);
  EXPECT_NEAR(boxes[3][0], -0.5, 0.01);
  EXPECT_NEAR(boxes[4][0], 0.5, 0.01);
}

// The wizard's creep amounts read as the move towards the spine, as the
// creep assistant's do: 3 points for the inside pages move the middle pair
// of an 8-page signature 3 points towards the spine (the verso's content
// right, the recto's left), without a question.
TEST_F(PagePreparationEndToEnd, WizardCreepMovesTheInsidePagesTowardsTheSpine) {
  const std::string folder = TestFolder("wizard-creep-spine");
  MakeNumberedPdf(folder + "/in.pdf", 8, 300, 400);
  ScriptRun run = RunImposition(folder,
                                "menu VELM:FolidorPlus5:TrimAndShift\n"
                                "answer Next NewDoc=0\n"
                                "answer Next\n"
                                "answer - Shift=Creep\n"
                                "layout\n"
                                "answer Finish CreepEvery=8 ShiftFrom=0 ShiftTo=3\n");
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.output.find("Continue?"), std::string::npos) << "no question: " << run.output;
  ASSERT_TRUE(QpdfCheck(run.result));
  const auto boxes = CropBoxes(run.result);
  ASSERT_EQ(boxes.size(), 8u);
  EXPECT_NEAR(boxes[3][0], -3, 0.01) << "page 4's content moves right, to the spine";
  EXPECT_NEAR(boxes[4][0], 3, 0.01) << "page 5's content moves left, to the spine";
  EXPECT_NEAR(boxes[0][0], 0, 0.01);
}

TEST_F(PagePreparationEndToEnd, FixPageSizesToLetterBothForms) {
  const std::string folder = TestFolder("fix-letter");
  MakeNumberedPdf(folder + "/in.pdf", 2, 500, 700);
  ScriptRun run = RunImposition(folder,
                                "menu VELM:FolidorPlus5:FixPageSize\n"
                                "shot fix-simple.png\nlayout\nwindows\n"
                                "answer AdvancedUI\n"
                                "shot fix-advanced.png\nlayout\n"
                                "answer OK NewDoc=0 FixedSize=\"US Letter\" Scale=None\n");
  ASSERT_EQ(run.status, 0) << run.output;
  ASSERT_TRUE(QpdfCheck(run.result));
  const auto boxes = CropBoxes(run.result);
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[1], (std::array<double, 4>{-56, -46, 556, 746}));
  // The page-size monitor's button leads its row, its comment follows.
  const size_t button = run.output.find("\"Page sizes...\"");
  const size_t comment = run.output.find("\"Shows the size of every page of the document.\"");
  ASSERT_NE(button, std::string::npos) << run.output;
  ASSERT_NE(comment, std::string::npos) << run.output;
  EXPECT_LT(button, comment);
  ExpectPicture(folder + "/fix-simple.png");
  ExpectPicture(folder + "/fix-advanced.png");
}

// A script's Scale value (the value the choice exports) is taken by the
// simple form's radio buttons and by the advanced form's pull-down alike,
// with the same result.
TEST_F(PagePreparationEndToEnd, FixPageSizesScaleValueWorksInBothForms) {
  const char* forms[] = {"", "answer AdvancedUI\n"};
  std::vector<ScriptRun> runs;
  for (const char* form : forms) {
    const std::string folder = TestFolder(std::string("fix-scale-") + (*form ? "advanced" : "simple"));
    MakeNumberedPdf(folder + "/in.pdf", 1, 500, 700);
    runs.push_back(RunImposition(folder, std::string("menu VELM:FolidorPlus5:FixPageSize\n") + form +
                                             "answer OK NewDoc=0 FixedSize=\"US Letter\" Scale=Uniform\n"));
  }
  std::vector<std::string> pixels;
  std::vector<std::array<double, 4>> media;
  for (const ScriptRun& run : runs) {
    ASSERT_EQ(run.status, 0) << run.output;
    ASSERT_TRUE(QpdfCheck(run.result));
    media.push_back(CropBoxes(run.result, "MediaBox")[0]);
    int width = 0, height = 0;
    pixels.push_back(RenderPixels(run.result, 1, 20, &width, &height));
    ZvCabPtr last = RememberedParams(run, "PageSizes");
    ASSERT_TRUE(last) << run.output;
    EXPECT_EQ(ZvCabGetAtom(last.get(), "Scale", ASAtomNull), ASAtomFromString("Uniform"));
  }
  EXPECT_EQ(media[0], media[1]);
  EXPECT_EQ(pixels[0], pixels[1]);
}

// The advanced form offers the options that suit the scaling shown, also
// after "only check" hid the scaling for a while: keeping proportions allows
// moving the pages to the origin.
TEST_F(PagePreparationEndToEnd, FixPageSizesOptionsFollowTheScalingAfterOnlyChecking) {
  const std::string folder = TestFolder("fix-after-verify");
  MakeNumberedPdf(folder + "/in.pdf", 2, 500, 700);
  ScriptRun run = RunImposition(folder,
                                "menu VELM:FolidorPlus5:FixPageSize\n"
                                "answer AdvancedUI\n"
                                "answer - Scale=\"keep proportions\"\n"
                                "answer - Action=\"none; only check\"\n"
                                "answer - Action=\"every page\"\n"
                                "answer OK NewDoc=0 FixedSize=\"US Letter\" Normalise=1\n");
  ASSERT_EQ(run.status, 0) << run.output;
  ASSERT_TRUE(QpdfCheck(run.result));
  EXPECT_EQ(CropBoxes(run.result)[1], (std::array<double, 4>{0, 0, 612, 792}));
  EXPECT_EQ(CropBoxes(run.result, "MediaBox")[1], (std::array<double, 4>{0, 0, 612, 792}));
}

// Remembered from an advanced run: moving the pages to the origin. The
// scaling set to one that option does not apply to, and the simple form
// taken: the simple form shows no such option, so it is not stored, not done
// when the simple form's scaling would allow it, and the dialog opens simple.
TEST_F(PagePreparationEndToEnd, FixPageSizesSimpleFormKeepsNoHiddenOption) {
  const std::string folder = TestFolder("fix-hidden-option");
  MakeNumberedPdf(folder + "/in.pdf", 1, 500, 700);
  std::filesystem::create_directories(folder + "/config/Velmar/Preferences");
  std::ofstream(folder + "/config/Velmar/Preferences/vfplus5.xml")
      << "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n"
         "<RIZOVUREZ xmlns=\"https://velmar.invalid/xmlns/rizovurez/\">\n<ITEMS>\n"
         "<DICT N='Last'><ITEMS><DICT N='PageSizes'><ITEMS>\n"
         "<B N='AdvancedUI'>1</B><A N='Scale'>Uniform</A><B N='Normalise'>1</B><A N='Action'>AllSame</A>"
         "<A N='WhatSize'>Custom</A>\n</ITEMS></DICT></ITEMS></DICT>\n</ITEMS>\n</RIZOVUREZ>\n";
  ScriptRun run = RunImposition(folder,
                                "menu VELM:FolidorPlus5:FixPageSize\n"
                                "answer - Scale=Separate\n"
                                "answer AdvancedUI\n"
                                "answer OK NewDoc=0 FixedSize=\"US Letter\" Scale=Uniform\n");
  ASSERT_EQ(run.status, 0) << run.output;
  ASSERT_TRUE(QpdfCheck(run.result));
  ZvCabPtr last = RememberedParams(run, "PageSizes");
  ASSERT_TRUE(last) << run.output;
  EXPECT_FALSE(ZvCabGetBool(last.get(), "Normalise", false));
  EXPECT_FALSE(FixPageSizesNeedsAdvancedDialog(last.get()));
  // Scaled with its proportions and centred, not moved to the origin.
  EXPECT_NE(CropBoxes(run.result, "MediaBox")[0], (std::array<double, 4>{0, 0, 612, 792}));
}

// Fix page sizes by a factor, headless: at 2000 % a Letter page becomes
// [0 0 12240 15840] (past the page-size range, at the origin); at 5000 % a
// side would pass 32767 points: refused naming the page and the size, the
// script fails (exit 1) and nothing is saved.
TEST_F(PagePreparationEndToEnd, FixPageSizesByAFactorStaysAtTheOriginOrIsRefused) {
  struct Case {
    const char* percent;
    int status;
  } const cases[] = {{"2000", 0}, {"5000", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.percent);
    const std::string folder = TestFolder(std::string("fix-factor-") + c.percent);
    MakeNumberedPdf(folder + "/in.pdf", 1, 612, 792);
    ScriptRun run = RunImposition(folder, std::string("answer OK NewDoc=0 WhatSize=ScaleFactor ScaleFactor=") +
                                              c.percent + "\nmenu VELM:FolidorPlus5:FixPageSize\n");
    ASSERT_EQ(run.status, c.status) << run.output;
    if (c.status != 0) {
      EXPECT_NE(run.output.find("Page 1 measures 612 x 792 points, so resized it would measure 30600 x 39600 points"),
                std::string::npos)
          << run.output;
      EXPECT_FALSE(std::filesystem::exists(run.result));
      continue;
    }
    ASSERT_TRUE(QpdfCheck(run.result));
    EXPECT_EQ(CropBoxes(run.result)[0], (std::array<double, 4>{0, 0, 12240, 15840}));
    EXPECT_EQ(CropBoxes(run.result, "MediaBox")[0], (std::array<double, 4>{0, 0, 12240, 15840}));
  }
}

TEST_F(PagePreparationEndToEnd, PageToolsDuplicateThroughTheDialog) {
  const std::string folder = TestFolder("tools-duplicate");
  MakeNumberedPdf(folder + "/in.pdf", 4, 200, 200);
  ScriptRun run = RunImposition(folder,
                                "menu VELM:FolidorPlus5:ImpDoc\n"
                                "shot tools-duplicate.png\nlayout\n"
                                "answer OK Copies=3 Collate=0 "
                                "Source:Range:RangeType=SubDoc Source:Range:From=2 Source:Range:To=3\n");
  ASSERT_EQ(run.status, 0) << run.output;
  ASSERT_TRUE(QpdfCheck(run.result));
  EXPECT_EQ(PageNumbersOf(run.result, 8), (std::vector<int>{1, 2, 2, 2, 3, 3, 3, 4}));
  ExpectPicture(folder + "/tools-duplicate.png");
}

// Page tools, headless, on pdfTeX's two pages whose stamps share one
// appearance: page 1 duplicated (the copy shares the appearance too), then
// turned by 30 degrees. The copy and page 2 render as they did, pixel for
// pixel; only page 1's stamp turned.
TEST_F(PagePreparationEndToEnd, TurningAPageLeavesItsCopyAndTheStampsItSharesAsTheyWere) {
  const std::string folder = TestFolder("tools-shared-stamps");
  std::filesystem::copy_file(std::string(ZV_SOURCE_DIR) + "/tests/fixtures/pdftex/stamps.pdf", folder + "/in.pdf");
  const std::string page1 = "Source:Range:RangeType=SubDoc Source:Range:From=1 Source:Range:To=1";
  ScriptRun run = RunImposition(folder, "answer OK Copies=2 Collate=0 " + page1 +
                                            "\nmenu VELM:FolidorPlus5:ImpDoc\nwait\n"
                                            "answer Rotate\nanswer OK Rotate=Other RotateDegrees=30 " +
                                            page1 + "\nmenu VELM:FolidorPlus5:ImpDoc\n");
  ASSERT_EQ(run.status, 0) << run.output;
  ASSERT_TRUE(QpdfCheck(run.result));
  const std::string in = folder + "/in.pdf";
  struct Pair {
    int before, after;  // the page of in.pdf, the page of the result
    bool same;
  } const pairs[] = {{1, 2, true}, {2, 3, true}, {1, 1, false}};
  for (const Pair& p : pairs) {
    SCOPED_TRACE(p.after);
    int w1 = 0, h1 = 0, w2 = 0, h2 = 0;
    const std::string before = RenderPixels(in, p.before, 72, &w1, &h1);
    const std::string after = RenderPixels(run.result, p.after, 72, &w2, &h2);
    if (p.same) {
      ASSERT_EQ(w1, w2);
      ASSERT_EQ(h1, h2);
      EXPECT_EQ(PixelDifference(before, after, 0), 0.0);
    } else {
      EXPECT_TRUE(w1 != w2 || PixelDifference(before, after, 0) > 0) << "page 1 turned";
    }
  }
}

// Settings whose remembered page-tools parameters are the items given (the
// dialog opens on the tab of the stored "Action").
void RememberPageTools(const std::string& folder, const std::string& items) {
  std::filesystem::create_directories(folder + "/config/Velmar/Preferences");
  std::ofstream(folder + "/config/Velmar/Preferences/vfplus5.xml")
      << "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n"
         "<RIZOVUREZ xmlns=\"https://velmar.invalid/xmlns/rizovurez/\">\n<ITEMS>\n"
         "<DICT N='Last'><ITEMS><DICT N='PageTools'><ITEMS>\n"
      << items << "\n</ITEMS></DICT></ITEMS></DICT>\n</ITEMS>\n</RIZOVUREZ>\n";
}

// A range that runs past the last page moves only the pages that exist:
// pages 3 to 9 of four to the end leave the order as it was, to the start
// put 3 and 4 first.
TEST_F(PagePreparationEndToEnd, PageToolsMoveARangePastTheEnd) {
  for (const char* where : {"AtEnd", "AtStart"}) {
    SCOPED_TRACE(where);
    const std::string folder = TestFolder(std::string("tools-move-past-") + where);
    MakeNumberedPdf(folder + "/in.pdf", 4, 200, 200);
    RememberPageTools(folder, std::string("<A N='Action'>MovePages</A><A N='MoveWhere'>") + where + "</A>");
    ScriptRun run = RunImposition(folder,
                                  "menu VELM:FolidorPlus5:ImpDoc\n"
                                  "answer OK Source:Range:From=3 Source:Range:To=9\n");
    ASSERT_EQ(run.status, 0) << run.output;
    ASSERT_TRUE(QpdfCheck(run.result));
    EXPECT_EQ(PageNumbersOf(run.result, 4),
              std::string(where) == "AtEnd" ? (std::vector<int>{1, 2, 3, 4}) : (std::vector<int>{3, 4, 1, 2}));
  }
}

TEST_F(PagePreparationEndToEnd, PageToolsMoveDeleteAndRotateTabs) {
  struct Case {
    const char* name;
    std::string items, answer;
    int pages;
    std::vector<int> numbers;
    std::vector<int> rotations;
  } const cases[] = {
      {"move",
       "<A N='Action'>MovePages</A><A N='MoveWhere'>AfterNum</A><I N='MoveAfterPage'>4</I>",
       "answer OK Source:Range:From=1 Source:Range:To=2\n",
       4,
       {3, 4, 1, 2},
       {}},
      {"delete", "<A N='Action'>DeletePages</A>", "answer OK Source:Range:EvenOdd=Odd\n", 2, {2, 4}, {}},
      {"rotate",
       "<A N='Action'>RotatePages</A><A N='Rotate'>R90</A><A N='Orientation'>Wide</A>",
       "answer OK\n",
       5,
       {1, 2, 3, 4, 5},
       {270, 0, 270, 0, 270}},
      // From the defaults the dialog opens on another tab; the rotate tab,
      // picked then, must offer the wide-or-tall choice for a quarter turn.
      {"rotate-tab", "", "answer Rotate\nanswer OK Orientation=Wide\n", 5, {1, 2, 3, 4, 5}, {270, 0, 270, 0, 270}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string folder = TestFolder(std::string("tools-") + c.name);
    // Odd pages wide, even pages tall.
    std::vector<FixturePage> pages;
    for (int i = 1; i <= (c.pages == 4 ? 4 : 5); ++i)
      pages.push_back({i % 2 ? "<< /MediaBox [0 0 300 200] >>" : "<< /MediaBox [0 0 200 300] >>",
                       {"BT /F1 48 Tf 60 80 Td (" + std::to_string(i) + ") Tj ET"}});
    MakeFixturePdf(folder + "/in.pdf", pages);
    RememberPageTools(folder, c.items);
    const std::string shot = std::string("tools-") + c.name + ".png";
    ScriptRun run = RunImposition(folder, "menu VELM:FolidorPlus5:ImpDoc\nshot " + shot + "\n" + c.answer);
    ASSERT_EQ(run.status, 0) << run.output;
    ASSERT_TRUE(QpdfCheck(run.result));
    EXPECT_EQ(PageNumbersOf(run.result, c.pages), c.numbers);
    if (!c.rotations.empty()) {
      DocPtr doc = OpenPdf(run.result);
      for (int i = 0; i < c.pages; ++i) EXPECT_EQ(RotateOf(doc.get(), i), c.rotations[i]) << i;
    }
    ExpectPicture(folder + "/" + shot);
  }
}

// Page tools through the dialog do what its tab shows and what the history
// says: a duplication of the odd pages of A B C D copies only A and C; a
// move from a tab that shows only pages from and to moves those pages, even
// where the odd pages of another tab were remembered, and says so.
TEST_F(PagePreparationEndToEnd, PageToolsTakeWhatTheTabShows) {
  struct Case {
    const char* name;
    std::string items, answer;
    std::vector<int> numbers;
    const char* rangeLine;
  } const cases[] = {
      {"duplicate-odd",
       "",
       "answer OK Copies=2 Source:Range:EvenOdd=Odd\n",
       {1, 2, 3, 4, 1, 3},
       "Odd pages of the whole document"},
      {"move-after-odd",
       "<A N='Action'>DeletePages</A><A N='Source:Range:EvenOdd'>Odd</A>",
       "answer Move\nanswer OK Source:Range:From=1 Source:Range:To=2 MoveWhere=AtEnd\n",
       {3, 4, 1, 2},
       "Pages from page 1 to page 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string folder = TestFolder(std::string("tools-shows-") + c.name);
    MakeNumberedPdf(folder + "/in.pdf", 4, 200, 200);
    RememberPageTools(folder, c.items);
    ScriptRun run = RunImposition(folder, "menu VELM:FolidorPlus5:ImpDoc\n" + c.answer);
    ASSERT_EQ(run.status, 0) << run.output;
    ASSERT_TRUE(QpdfCheck(run.result));
    EXPECT_EQ(PageNumbersOf(run.result, static_cast<int>(c.numbers.size())), c.numbers);
    ZvCabPtr record = ExpectOneHistoryRecord(run.result, "PageTools");
    ASSERT_TRUE(record);
    const std::vector<std::string> lines = DescriptionLines(ZvCabGetCab(record.get(), "Desc"));
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[1], c.rangeLine);
  }
}

// Deleting the page the document opens at, which holds a field's only
// widget: the open action and the field go with it, and nothing keeps the
// page in the saved file.
TEST_F(PagePreparationEndToEnd, PageToolsDeleteTakesTheOpenActionAndTheFieldsOfThePage) {
  const std::string folder = TestFolder("tools-delete-form");
  std::vector<FixturePage> pages;
  for (int i = 1; i <= 3; ++i)
    pages.push_back(
        {i == 2 ? "<< /MediaBox [0 0 200 200] /Annots [@0] /ZvGoneMarker true >>" : "<< /MediaBox [0 0 200 200] >>",
         {"BT /F1 48 Tf 60 80 Td (" + std::to_string(i) + ") Tj ET"}});
  const std::string plain =
      MakeFixturePdf(folder + "/plain.pdf", pages,
                     {"<< /Type /Annot /Subtype /Widget /FT /Tx /T (only) /V (x) /Rect [10 10 100 30] >>"});
  {
    QPDF q;
    q.processFile(plain.c_str());
    QPDFObjectHandle page = q.getAllPages()[1];
    QPDFObjectHandle widget = page.getKey("/Annots").getArrayItem(0);
    widget.replaceKey("/P", page);
    QPDFObjectHandle root = q.getRoot();
    QPDFObjectHandle open = QPDFObjectHandle::parse("[null /Fit]");
    open.setArrayItem(0, page);
    root.replaceKey("/OpenAction", open);
    QPDFObjectHandle form = QPDFObjectHandle::parse("<< /Fields [] >>");
    form.getKey("/Fields").appendItem(widget);
    root.replaceKey("/AcroForm", form);
    const std::string in = folder + "/in.pdf";  // the writer keeps the name until it writes
    QPDFWriter w(q, in.c_str());
    w.write();
  }
  RememberPageTools(folder, "<A N='Action'>DeletePages</A>");
  ScriptRun run = RunImposition(folder,
                                "menu VELM:FolidorPlus5:ImpDoc\n"
                                "answer OK Source:Range:RangeType=SubDoc Source:Range:From=2 Source:Range:To=2\n");
  ASSERT_EQ(run.status, 0) << run.output;
  ASSERT_TRUE(QpdfCheck(run.result));
  EXPECT_EQ(PageNumbersOf(run.result, 2), (std::vector<int>{1, 3}));
  std::string qdf;
  RunCommand("qpdf --qdf --object-streams=disable '" + run.result + "' -", &qdf);
  EXPECT_EQ(qdf.find("/ZvGoneMarker"), std::string::npos);
  EXPECT_EQ(qdf.find("/OpenAction"), std::string::npos);
  EXPECT_EQ(qdf.find("(only)"), std::string::npos);
}

}  // namespace
