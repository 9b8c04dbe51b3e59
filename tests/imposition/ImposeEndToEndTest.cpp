// The imposition commands end to end: pdfhost headless opens a document
// whose pages carry their numbers as text, runs n-up, step-and-repeat or the
// booklet from the plug-in's menu, answers the wizard's pages from a script
// and saves the result. Each result passes qpdf's check, shows every page
// number in the cell the layout gives it (pdftotext -bbox), holds one
// history record of the command, and the parameters are remembered under
// "Last:" and the command's key.
#include <gtest/gtest.h>

#include <QImage>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "commands/CmdListDoc.h"
#include "commands/CmdListWalk.h"
#include "core/cabinet/ZvCab.h"
#include "core/cabinet/ZvCabArrayIndex.h"
#include "core/cabinet/ZvCabHelpers.h"
#include "core/cabinet/ZvCabValues.h"
#include "core/messages/MessageTable.h"
#include "core/xml/ZvCabXML.h"
#include "pdf/pagesizes/PageSizeStore.h"
#include "shell/PageSizePicker.h"
#include "ImposeTestSupport.h"
#include "PdfTestSupport.h"

namespace {

// Seconds after which a pdfhost run that should fail promptly is taken as
// hung: a run takes a few seconds under the sanitizers, many times that on
// a busy machine, and a limit only guards against a hang.
constexpr double kRunHangGuardSeconds = 300;

// A cell of a sheet: its page (from 1) and its box from the top left.
struct Cell {
  int page;
  double left, top, right, bottom;
};

bool Inside(const Word& w, const Cell& c) {
  return w.page == c.page && w.x > c.left && w.x < c.right && w.y > c.top && w.y < c.bottom;
}

// The index the page-size picker gives the system's US Letter size.
int LetterIndex(ASInt32 pickerFlags) {
  ZvCabPtr items(PageSizeCollectionMakeItemList(GetSystemDefaultPageSizeCollection(), pickerFlags));
  const std::string letter = GetSystemMessage("uicustsz.sizeusletter");
  for (ASInt32 i = 0;; ++i) {
    SZvCab* item = ZvCabGetCabNumKey(items.get(), i);
    if (item == nullptr) break;
    const char* caption = ZvCabGetString(item, "S");
    if (caption != nullptr && std::string(caption).rfind(letter, 0) == 0) return i;
  }
  return -1;
}

// A run's standard error holds only the system's own messages: no notices of
// the window system layer.
void ExpectNoQtNotices(const ScriptRun& run) {
  for (const char* notice : {"This plugin does not support", "QStandardPaths", "XDG_RUNTIME_DIR", "qt.qpa"})
    EXPECT_EQ(run.output.find(notice), std::string::npos) << run.output;
}

// Counts the words of each sheet (from 1).
std::map<int, int> WordsPerSheet(const std::vector<Word>& words) {
  std::map<int, int> count;
  for (const Word& w : words) ++count[w.page];
  return count;
}

class ImposeEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override { UseEnglishMessages(); }
};

TEST_F(ImposeEndToEnd, NupTwoByTwoScaledOntoLetter) {
  const int letter = LetterIndex(kPickerAllWithOrientation | kPickerBest | kPickerFixedIds);
  ASSERT_GE(letter, 0);
  const std::string folder = TestFolder("nup");
  MakeNumberedTextPdf(folder + "/in.pdf", 6, 612, 792);
  // The wizard's last page listed on the way: what its pull-down and radio
  // groups accept.
  ScriptRun run = RunImposition(folder,
                                "menu VELM:FolidorPlus5:nUpPages\nanswer Next UseScale=1\nanswer Next\nwindows\n"
                                "answer Finish Page=" +
                                    std::to_string(letter) + "\n");
  ASSERT_EQ(run.status, 0) << run.output;
  for (const char* accepted : {"\"A4 (595 x 842 pt)\"", "group PageOrientation values: \"Tall\", \"Wide\", \"Best\"",
                               "group DoScaling values: \"Fixed\", \"ToFit\""})
    EXPECT_NE(run.output.find(accepted), std::string::npos) << accepted << "\n" << run.output;
  ASSERT_TRUE(QpdfCheck(run.result));
  const std::vector<Word> words = WordsOf(run.result);
  ASSERT_EQ(words.size(), 6u);
  for (const Word& w : words) {
    const int n = std::stoi(w.text) - 1;
    // Four Letter pages at half size fill a Letter sheet, left to right, top to bottom.
    const Cell cell{n / 4 + 1, (n % 2) * 306.0, (n % 4 / 2) * 396.0, (n % 2 + 1) * 306.0, (n % 4 / 2 + 1) * 396.0};
    EXPECT_TRUE(Inside(w, cell)) << "page " << w.text << " at " << w.x << "," << w.y << " on sheet " << w.page;
    EXPECT_EQ(w.pageWidth, 612);
    EXPECT_EQ(w.pageHeight, 792);
  }
  ZvCabPtr record = ExpectOneHistoryRecord(run.result, "Nup");
  ASSERT_TRUE(record);
  // The run's results are kept with it.
  EXPECT_EQ(ZvCabGetInt(record.get(), "Result:NupNumInputPages", 0), 6);
  EXPECT_EQ(ZvCabGetInt(record.get(), "Result:NupNumSheets", 0), 2);
  EXPECT_EQ(ZvCabGetInt(record.get(), "Result:NupMaxColumns", 0), 2);
  ZvCabPtr last = RememberedParams(run, "Nup");
  ASSERT_TRUE(last);
  EXPECT_TRUE(ZvCabGetBool(last.get(), "UseScale", false));
  EXPECT_EQ(ZvCabGetInt(last.get(), "UIVer", 0), 2);
  EXPECT_TRUE(ZvCabKnown(last.get(), "Page"));
}

TEST_F(ImposeEndToEnd, StepAndRepeatThreeByThreeWithCropMarks) {
  const int letter = LetterIndex(kPickerAllWithOrientation | kPickerBest | kPickerFixedIds);
  ASSERT_GE(letter, 0);
  const std::string folder = TestFolder("step");
  MakeNumberedTextPdf(folder + "/in.pdf", 2, 180, 240);
  // Margins and gutters of 18 points: 3 cells of 180 + 2 gutters fill 576 of
  // the 612 points across, 3 of 240 fill 756 of the 792 down.
  ScriptRun run = RunImposition(folder,
                                "answer Next\nanswer Next UseMgn=1 201=18 202=18 CropMarks=1\n"
                                "answer Finish FitAcross=3 FitDown=3 Page=" +
                                    std::to_string(letter) + "\nmenu VELM:FolidorPlus5:StepAndRepeat\n");
  ASSERT_EQ(run.status, 0) << run.output;
  ASSERT_TRUE(QpdfCheck(run.result));
  const std::vector<Word> words = WordsOf(run.result);
  ASSERT_EQ(words.size(), 18u);
  std::map<std::string, int> seen;
  for (const Word& w : words) {
    const int page = std::stoi(w.text);
    bool inACell = false;
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c)
        inACell |= Inside(w, {page, 18 + c * 198.0, 18 + r * 258.0, 198 + c * 198.0, 258 + r * 258.0}) &&
                   std::abs(w.x - (108 + c * 198.0)) < 30 && std::abs(w.y - (138 + r * 258.0)) < 30;
    EXPECT_TRUE(inACell) << "page " << w.text << " at " << w.x << "," << w.y << " on sheet " << w.page;
    ++seen[w.text];
  }
  EXPECT_EQ(seen["1"], 9);
  EXPECT_EQ(seen["2"], 9);
  EXPECT_NE(PageContentText(run.result, 1).find("VELM_regmark"), std::string::npos);
  ZvCabPtr record = ExpectOneHistoryRecord(run.result, "StepAndRepeat");
  ASSERT_TRUE(record);
  EXPECT_EQ(ZvCabGetInt(record.get(), "Result:NupNumSheets", 0), 2);
  ZvCabPtr last = RememberedParams(run, "StepAndRepeat");
  ASSERT_TRUE(last);
  EXPECT_TRUE(ZvCabGetBool(last.get(), "CropMarks", false));
  EXPECT_TRUE(ZvCabGetBool(last.get(), "UseMgn", false));
  EXPECT_DOUBLE_EQ(ZvCabGetDouble(last.get(), "LMgn", 0), 18);
  EXPECT_EQ(ZvCabGetInt(last.get(), "FitAcross", 0), 3);
}

TEST_F(ImposeEndToEnd, SaddleStitchedBookletOfTenPagesIsPaddedToTwelve) {
  const std::string folder = TestFolder("booklet");
  MakeNumberedTextPdf(folder + "/in.pdf", 10, 300, 400);
  ScriptRun run = RunImposition(folder,
                                "answer Next\nanswer Next\nanswer Next Paginate=Single\nanswer Next\nanswer Finish\n"
                                "menu VELM:FolidorPlus5:Booklet\n");
  ASSERT_EQ(run.status, 0) << run.output;
  ASSERT_TRUE(QpdfCheck(run.result));
  // 12 pages (two blanks at the end) on 3 sheets, fronts and backs in turn:
  // each side's left and right page.
  const int sides[6][2] = {{12, 1}, {2, 11}, {10, 3}, {4, 9}, {8, 5}, {6, 7}};
  const std::vector<Word> words = WordsOf(run.result);
  ASSERT_EQ(words.size(), 10u);
  for (const Word& w : words) {
    const int n = std::stoi(w.text);
    int side = -1, half = -1;
    for (int s = 0; s < 6; ++s)
      for (int h = 0; h < 2; ++h)
        if (sides[s][h] == n) side = s, half = h;
    ASSERT_GE(side, 0) << w.text;
    EXPECT_TRUE(Inside(w, {side + 1, half * 300.0, 0, (half + 1) * 300.0, 400}))
        << "page " << w.text << " at " << w.x << "," << w.y << " on side " << w.page;
    EXPECT_EQ(w.pageWidth, 600);
  }
  ExpectOneHistoryRecord(run.result, "SimpleBooklet");
  ZvCabPtr last = RememberedParams(run, "SimpleBooklet");
  ASSERT_TRUE(last);
  EXPECT_STREQ(ZvCabGetStringR(last.get(), "Paginate"), "Single");
  EXPECT_TRUE(ZvCabGetBool(last.get(), "Valid", false));
  EXPECT_FALSE(ZvCabKnown(last.get(), "Advanced"));
}

// Crop marks reach 30 points past the trim: with an 18-point margin round a
// sheet just big enough they would run off it, and the wizard says so before
// the run; the script answers the warning (an unanswered one fails the script).
// With 36 points nothing is asked.
TEST_F(ImposeEndToEnd, BookletWarnsBeforeMarksRunOffTheSheet) {
  struct Case {
    const char* name;
    int margin;
    const char* answer;  // to the warning
  } const cases[] = {{"warned, imposed", 18, "answer OK\n"}, {"marks fit", 36, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string folder = TestFolder(std::string("bookletmarks") + std::to_string(&c - cases));
    MakeNumberedTextPdf(folder + "/in.pdf", 4, 300, 400);
    ScriptRun run = RunImposition(folder, "answer Next Advanced=1 CropMarks=1 Margin=" + std::to_string(c.margin) +
                                              "\nanswer Next\nanswer Next Paginate=Single\nanswer Next\n"
                                              "answer Finish\n" +
                                              c.answer + "menu VELM:FolidorPlus5:Booklet\n");
    ASSERT_EQ(run.status, 0) << run.output;
    const bool warned = run.output.find("marks will run off the sheet") != std::string::npos;
    EXPECT_EQ(warned, c.margin == 18) << run.output;
    if (warned) {
      EXPECT_NE(run.output.find("30.00 points"), std::string::npos) << run.output;
    }
    const std::vector<Word> words = WordsOf(run.result);
    ASSERT_FALSE(words.empty());
    EXPECT_EQ(words[0].pageWidth, 2 * (300.0 + c.margin));
  }
}

// "Never scale" with a sheet too small for two pages at full size: the
// wizard's refusal names the largest page, what two of them need and the
// sheet, so the user knows what to change.
TEST_F(ImposeEndToEnd, BookletNeverScaleSaysWhichSizesDoNotFit) {
  const std::string folder = TestFolder("bookletnoscale");
  MakeNumberedTextPdf(folder + "/in.pdf", 4, 612, 792);
  ScriptRun run = RunImposition(folder,
                                "answer Next Advanced=1 NoScale=1\nanswer Next Sizing=LetterWide\nanswer Cancel\n"
                                "menu VELM:FolidorPlus5:Booklet\n");
  ASSERT_EQ(run.status, 0) << run.output;
  const std::size_t alert = run.output.find("The pages do not fit this sheet at full size:");
  ASSERT_NE(alert, std::string::npos) << run.output;
  for (const char* size : {"612 x 792 pt", "1224 x 792 pt", "792 x 612 pt"})
    EXPECT_NE(run.output.find(size, alert), std::string::npos) << size << " in " << run.output;
}

// Sheets that are the pages of a background file: the wizard's sheet list
// adds the file (all its pages, repeated as needed), and each n-up sheet
// carries its background page under its cells, in a new document and in
// place; the background pages brought in for the run do not stay behind.
TEST_F(ImposeEndToEnd, NupSheetsDrawTheirBackgroundPages) {
  struct Case {
    const char* name;
    const char* newDoc;
  } const cases[] = {{"new document", "1"}, {"in place", "0"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string folder = TestFolder(std::string("nupbackground") + c.newDoc);
    MakeNumberedTextPdf(folder + "/in.pdf", 6, 300, 400);
    FixturePage back;
    back.dict = "<< /MediaBox [0 0 600 400] >>";
    std::vector<FixturePage> backs;
    for (const char* word : {"BackA", "BackB"}) {
      back.contents = {std::string("BT /F1 12 Tf 10 10 Td (") + word + ") Tj ET"};
      backs.push_back(back);
    }
    MakeFixturePdf(folder + "/back.pdf", backs);
    ScriptRun run = RunImposition(
        folder, std::string("menu VELM:FolidorPlus5:nUpPages\nanswer Next UseScale=1 NewDoc=") + c.newDoc +
                    "\nanswer Next\nanswer - Page=\" More choices...\"\n"
                    "answer Next What=NewBackground\nanswer Open file=" +
                    folder +
                    "/back.pdf\nanswer - Path=Browse...\nanswer OK Top=E1\n"
                    "answer Finish DoScaling=ToFit FitAcross=2 FitDown=1\n");
    ASSERT_EQ(run.status, 0) << run.output;
    ASSERT_TRUE(QpdfCheck(run.result));
    // Two cells a sheet: three sheets on the file's pages A, B and A again.
    const char* const backgrounds[] = {"BackA", "BackB", "BackA"};
    std::vector<int> numbers(7, 0);
    int backsSeen = 0;
    for (const Word& w : WordsOf(run.result)) {
      ASSERT_GE(w.page, 1);
      ASSERT_LE(w.page, 3) << w.text;
      EXPECT_EQ(w.pageWidth, 600);
      if (w.text.rfind("Back", 0) == 0) {
        EXPECT_EQ(w.text, backgrounds[w.page - 1]) << "sheet " << w.page;
        ++backsSeen;
        continue;
      }
      const int n = std::stoi(w.text);
      EXPECT_EQ(w.page, (n + 1) / 2) << n;
      ++numbers[static_cast<size_t>(n)];
    }
    EXPECT_EQ(backsSeen, 3);
    for (int n = 1; n <= 6; ++n) EXPECT_EQ(numbers[static_cast<size_t>(n)], 1) << n;
  }
}

// A booklet's sheets are blank sheets of a size; pages of a background file
// cannot be them. The wizard refuses such a sheet on its sheet page, and a
// stored command that skips the wizard's questions says so when it runs
// instead of ending as if a booklet had been made.
TEST_F(ImposeEndToEnd, BookletRefusesABackgroundFileAsItsSheet) {
  struct Case {
    const char* name;
    bool stored;
  } const cases[] = {{"chosen in the wizard", false}, {"stored, questions skipped", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string folder = TestFolder(std::string("bookletbackground") + (c.stored ? "1" : "0"));
    MakeNumberedTextPdf(folder + "/in.pdf", 4, 300, 400);
    MakeNumberedTextPdf(folder + "/back.pdf", 2, 600, 400);
    std::string steps;
    if (c.stored) {
      std::filesystem::create_directories(folder + "/config/Velmar/Preferences");
      ZvCabPtr settings(ZvCabNewInner());
      SZvCab* last = ZvCabNewInner();
      ZvCabPutAtom(last, "Sizing", ASAtomFromString("Custom"));
      ZvCabPutAtom(last, "Paginate", ASAtomFromString("Single"));
      ZvCabPutBool(last, "NoQuestions", true);
      ZvCabPutBool(last, "Valid", true);
      SZvCab* page = ZvCabNewInner();
      ZvCabPutAtom(page, "Type", ASAtomFromString("Background"));
      ZvCabPutStringCopy(page, "Path", (folder + "/back.pdf").c_str());
      ZvCabPutInt(page, "From", 0);
      ZvCabPutInt(page, "To", 1);
      ZvCabPutCab(last, "Page", page);
      ZvCabPutCab(settings.get(), "Last:SimpleBooklet", last);
      std::ofstream(folder + "/config/Velmar/Preferences/vfplus5.xml") << ZvCabToXMLString(settings.get());
      steps = "answer Finish\nmenu VELM:FolidorPlus5:Booklet\n";  // the questions skipped, Next reads Finish
    } else {
      steps =
          "menu VELM:FolidorPlus5:Booklet\nanswer Next\nanswer - Sizing=Custom Page=\" More choices...\"\n"
          "answer Next What=NewBackground\nanswer Open file=" +
          folder + "/back.pdf\nanswer - Path=Browse...\nanswer OK Top=E1\nanswer Next\n";
    }
    ScriptRun run = RunImposition(folder, steps);
    EXPECT_NE(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("the pages of a PDF file cannot be its sheets"), std::string::npos) << run.output;
    EXPECT_FALSE(std::filesystem::exists(run.result));
  }
}

// A signature size that is not a multiple of 4 is rounded up after the user
// agrees to the size the question names; the question names the size typed
// first and the one proposed second, and the eight pages are folded into
// signatures of the rounded size.
TEST_F(ImposeEndToEnd, BookletSignatureSizeRoundedUpAfterAsking) {
  struct Case {
    int typed, rounded;
    int sides[4][2];  // each side's left and right page
  } const cases[] = {{2, 4, {{4, 1}, {2, 3}, {8, 5}, {6, 7}}}, {10, 12, {{8, 1}, {2, 7}, {6, 3}, {4, 5}}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    const std::string folder = TestFolder("bookletsigsize" + std::to_string(c.typed));
    MakeNumberedTextPdf(folder + "/in.pdf", 8, 300, 400);
    ScriptRun run = RunImposition(
        folder, "answer Next\nanswer Next\nanswer Next Paginate=Multiple PagesPerSig=" + std::to_string(c.typed) +
                    "\nanswer OK\nanswer Next\nanswer Finish\n"
                    "menu VELM:FolidorPlus5:Booklet\n");
    ASSERT_EQ(run.status, 0) << run.output;
    const std::string question = std::to_string(c.typed) + " pages per signature will not do. Use " +
                                 std::to_string(c.rounded) + " pages per signature instead?";
    EXPECT_NE(run.output.find(question), std::string::npos) << run.output;
    const std::vector<Word> words = WordsOf(run.result);
    ASSERT_EQ(words.size(), 8u);
    for (const Word& w : words) {
      const int n = std::stoi(w.text);
      const int half = c.sides[w.page - 1][0] == n ? 0 : 1;
      EXPECT_EQ(c.sides[w.page - 1][half], n) << "page " << n << " on side " << w.page;
      EXPECT_TRUE(Inside(w, {w.page, half * 300.0, 0, (half + 1) * 300.0, 400})) << "page " << n;
    }
    ZvCabPtr last = RememberedParams(run, "SimpleBooklet");
    ASSERT_TRUE(last);
    EXPECT_EQ(ZvCabGetInt(last.get(), "PagesPerSig", 0), c.rounded);
  }
}

// N-up crop marks reach 30 points past the cells. Four pages at half size
// take three columns and two rows of a Letter sheet: aligned top left the
// sheet keeps only its margin beside them, so an 18-point margin makes the
// wizard warn before the run; centred, the sheet's free space adds to the
// margin; a sheet trimmed to the cells (which needs no alignment) keeps
// only the margin.
TEST_F(ImposeEndToEnd, NupWarnsBeforeMarksRunOffTheSheet) {
  struct Case {
    const char* name;
    const char* align;  // null: not asked
    int margin;
    bool trim, warned;
  } const cases[] = {{"top left", "TL", 18, false, true},
                     {"top left, wide margin", "TL", 36, false, false},
                     {"centred", "C", 18, false, false},
                     {"trimmed", nullptr, 18, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string folder = TestFolder("nupmarks" + std::to_string(&c - cases));
    MakeNumberedTextPdf(folder + "/in.pdf", 4, 300, 400);
    ScriptRun run = RunImposition(
        folder,
        std::string("menu VELM:FolidorPlus5:nUpPages\nanswer Next UseScale=1 Trim=") + (c.trim ? "1" : "0") +
            "\nanswer Next UseMgn=1 201=" + std::to_string(c.margin) + " 202=0 CropMarks=1\n" +
            (c.align ? std::string("answer Alignment\nanswer OK SheetAlign=") + c.align + "\n" : std::string()) +
            "answer Finish Page=\"US Letter\" DoScaling=Fixed FixedScale=50\n");
    ASSERT_EQ(run.status, 0) << run.output;
    const bool warned = run.output.find("the marks will run off the sheet") != std::string::npos;
    EXPECT_EQ(warned, c.warned) << run.output;
    if (warned) {
      EXPECT_NE(run.output.find("reach 30.00 points beyond the pages, but the sheet leaves only 18.00 points"),
                std::string::npos)
          << run.output;
    }
    EXPECT_EQ(WordsOf(run.result).size(), 4u);
  }
}

// Both wizards have "FitAcross" and "FitDown" on their fixed and their scaled
// pane; the answer reaches the pane that is shown (the scaled one here), so a
// 3 x 3 grid gives nine cells a sheet. Fields without a key of their own are
// named by the label of their row ("Margin", "Gutter"). The progress lines
// count the pages.
TEST_F(ImposeEndToEnd, ScaledPaneTakesTheGridOfTheScript) {
  const int letter = LetterIndex(kPickerAllWithOrientation | kPickerBest | kPickerFixedIds);
  ASSERT_GE(letter, 0);
  struct Case {
    const char* name;
    const char* menu;
    int pages;
    int perSheet;  // words on the first sheet
    const char* page2;
    // clang-format off
  } cases[] = {
      {"nup3x3", "VELM:FolidorPlus5:nUpPages", 11, 9, ""},
      {"step3x3", "VELM:FolidorPlus5:StepAndRepeat", 2, 9, " UseMgn=1 Margin=18 Gutter=18"},
  };
  // clang-format on
  for (const Case& c : cases) {
    const std::string folder = TestFolder(c.name);
    MakeNumberedPdf(folder + "/in.pdf", c.pages, 612, 792);
    ScriptRun run = RunImposition(folder, "answer Next UseScale=1\nanswer Next" + std::string(c.page2) +
                                              "\nanswer Finish Page=" + std::to_string(letter) +
                                              " DoScaling=ToFit FitAcross=3 FitDown=3\nmenu " + c.menu + "\n");
    ASSERT_EQ(run.status, 0) << run.output;
    ASSERT_TRUE(QpdfCheck(run.result));
    ExpectNoQtNotices(run);
    const std::vector<Word> words = WordsOf(run.result);
    EXPECT_EQ(WordsPerSheet(words)[1], c.perSheet) << c.name;
    for (const Word& w : words) {
      if (w.page != 1) continue;
      // A Letter page at a third of its size fills a third of the sheet each way.
      const int cell = std::string(c.name) == "nup3x3" ? std::stoi(w.text) - 1 : -1;
      bool inACell = false;
      for (int k = 0; k < 9; ++k)
        if (cell < 0 || cell == k)
          inACell |= Inside(w, {1, (k % 3) * 204.0, (k / 3) * 264.0, (k % 3 + 1) * 204.0, (k / 3 + 1) * 264.0});
      EXPECT_TRUE(inACell) << c.name << ": page " << w.text << " at " << w.x << "," << w.y;
    }
    if (std::string(c.name) == "nup3x3") {
      EXPECT_EQ(WordsPerSheet(words)[2], 2);
      // Progress is the position in the work, not a count of ten marks.
      EXPECT_TRUE(std::regex_search(run.output, std::regex("progress: [0-9]+ of [0-9]+\n"))) << run.output;
      EXPECT_EQ(run.output.find("/10\n"), std::string::npos) << run.output;
    } else {
      ZvCabPtr last = RememberedParams(run, "StepAndRepeat");
      ASSERT_TRUE(last);
      EXPECT_DOUBLE_EQ(ZvCabGetDouble(last.get(), "LMgn", 0), 18);
    }
  }
}

// A script fails honestly: a name that still reaches two elements, a dialog
// that no step answers, an answer that nothing takes, and a command that
// fails each stop the script with a message that names the step and the
// cause; the saveas after them never runs.
TEST_F(ImposeEndToEnd, ScriptsFailWithTheStepAndTheCause) {
  const std::string letter = std::to_string(LetterIndex(kPickerAllWithOrientation | kPickerBest | kPickerFixedIds));
  struct Case {
    const char* name;
    std::string content;  // of each page (empty: numbered pages)
    std::string steps;
    std::vector<std::string> messages;
    bool saved;  // whether the saveas at the end ran (an unused answer is known only at the end)
    // clang-format off
  } cases[] = {
      // Page 3 shows two "Set..." buttons (alignment and flow).
      {"ambiguous", "", "answer Next\nanswer Next\nanswer Set...\nmenu VELM:FolidorPlus5:nUpPages\n",
       {"script.txt:4: answer: the button \"Set...\" is ambiguous: it names 2 elements (button \"Set...\"",
        "; button \"Set...\""},
       false},
      {"unanswered", "", "menu VELM:FolidorPlus5:nUpPages\n",
       {"script.txt:2: menu: the dialog \"N-up pages (1 of 3)\" was left unanswered"}, false},
      {"unused", "", "answer OK\n",
       {"script.txt:2: answer: no dialog, alert or file panel came to take the answer \"OK\""}, true},
      // An inline image that never ends: the n-up cannot read the page.
      {"noEI", "q 10 0 0 10 0 0 cm BI /W 1 /H 1 /CS /G /BPC 8 ID \xff Q",
       "answer Next UseScale=1\nanswer Next\nanswer Finish Page=" + letter + "\nmenu VELM:FolidorPlus5:nUpPages\n",
       {"script.txt:5: menu: failed: "}, false},
  };
  // clang-format on
  for (const Case& c : cases) {
    const std::string folder = TestFolder(std::string("fail-") + c.name);
    if (c.content.empty()) {
      MakeNumberedPdf(folder + "/in.pdf", 4, 612, 792);
    } else {
      FixturePage page;
      page.dict = "<< /MediaBox [0 0 612 792] >>";
      page.contents = {c.content};
      MakeFixturePdf(folder + "/in.pdf", {page, page});
    }
    const auto start = std::chrono::steady_clock::now();
    ScriptRun run = RunImposition(folder, c.steps);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_NE(run.status, 0) << c.name << "\n" << run.output;
    for (const std::string& m : c.messages)
      EXPECT_NE(run.output.find(m), std::string::npos) << c.name << "\n" << run.output;
    EXPECT_EQ(std::filesystem::exists(run.result), c.saved) << c.name << ": whether the saveas after the failure ran";
    // A hang guard far above a run's few seconds: the messages above tell a
    // prompt failure from one that waited out the reader's limits.
    EXPECT_LT(seconds, kRunHangGuardSeconds) << c.name;
  }
}

// Sheets drawn from pages that use transparency (PDF 1.4) of a PDF 1.6 file
// are written as PDF 1.6, not as the 1.3 of a new document.
TEST_F(ImposeEndToEnd, ABookletKeepsTheSourcesPdfVersion) {
  const std::string folder = TestFolder("booklet-version");
  std::vector<FixturePage> pages;
  for (int i = 1; i <= 4; ++i) {
    FixturePage page;
    page.dict =
        "<< /MediaBox [0 0 300 400] /Group << /S /Transparency /CS /DeviceRGB >> /Resources << /Font << /F1 "
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> /ExtGState << /Half << /ca 0.5 >> >> >> >>";
    page.contents = {"/Half gs 1 0 0 rg 20 20 260 360 re f BT /F1 48 Tf 130 184 Td (" + std::to_string(i) + ") Tj ET"};
    pages.push_back(page);
  }
  MakeFixturePdf(folder + "/plain.pdf", pages);
  ASSERT_EQ(RunCommand("qpdf --force-version=1.6 '" + folder + "/plain.pdf' '" + folder + "/in.pdf'"), 0);
  ScriptRun run = RunImposition(folder,
                                "answer Next\nanswer Next\nanswer Next Paginate=Single\nanswer Next\n"
                                "answer Finish\nmenu VELM:FolidorPlus5:Booklet\n");
  ASSERT_EQ(run.status, 0) << run.output;
  ASSERT_TRUE(QpdfCheck(run.result));
  std::string info;
  ASSERT_EQ(RunCommand("pdfinfo '" + run.result + "'", &info), 0);
  EXPECT_TRUE(std::regex_search(info, std::regex("PDF version: +1\\.6\n"))) << info;
  EXPECT_EQ(WordsOf(run.result).size(), 4u);
}

// A document whose security forbids changes (an owner password, no user
// password) opens, but the imposition items are disabled, and the script's
// failure says that the document's permissions are why.
TEST_F(ImposeEndToEnd, AProtectedDocumentIsRefusedWithItsPermissions) {
  const std::string folder = TestFolder("protected");
  MakeNumberedPdf(folder + "/plain.pdf", 2, 300, 400);
  ASSERT_EQ(
      RunCommand("qpdf --encrypt '' owner 256 --modify=none -- '" + folder + "/plain.pdf' '" + folder + "/in.pdf'"), 0);
  for (const char* item : {"VELM:FolidorPlus5:nUpPages", "VELM:FolidorPlus5:Booklet"}) {
    ScriptRun run = RunImposition(folder, std::string("menu ") + item + "\n");
    EXPECT_NE(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("the item is disabled (the front document is protected: its permissions do not allow "
                              "changing the document"),
              std::string::npos)
        << run.output;
  }
  // An item disabled for another reason on an unprotected document says nothing of permissions.
  std::rename((folder + "/plain.pdf").c_str(), (folder + "/in.pdf").c_str());
  ScriptRun run = RunImposition(folder, "menu VELM:FolidorPlus5:Undo\n");
  EXPECT_NE(run.output.find("the item is disabled"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("protected"), std::string::npos) << run.output;
}

// "Never scale the pages" takes pages whose size is the sheet's half but for
// a rounding: A5 pages as one maker writes them (419.528 x 595.2756) on "A4,
// wide", and another maker's A4 (595.304 wide) on a custom A3 turned wide,
// are placed at 100 % (the run made the custom sheet tall, as stored, before
// it turned it as the picker said).
TEST_F(ImposeEndToEnd, NeverScaleTakesPagesThatFitButForARounding) {
  struct Case {
    const char* name;
    double width, height;
    std::string sheet;  // the answer of the sheet page
    double sheetWidth;
    // clang-format off
  } cases[] = {
      {"A5 on A4 wide", 419.528, 595.2756, "Sizing=A4Wide", 841.89},
      // LibreOffice's A4 on a custom A3 that the size picker turns wide.
      {"A4 on A3 wide", 595.304, 841.89, "Sizing=Custom Page=A3 PageOrientation=Wide", 1190.55},
  };
  // clang-format on
  for (const Case& c : cases) {
    const std::string folder = TestFolder(std::string("never-scale-") + (c.width < 500 ? "a5" : "a4"));
    MakeNumberedTextPdf(folder + "/in.pdf", 4, c.width, c.height);
    ScriptRun run = RunImposition(folder, "answer Next Advanced=1 NoScale=1\nanswer Next " + c.sheet +
                                              "\nanswer Next Paginate=Single\nanswer Next\nanswer Finish\n"
                                              "menu VELM:FolidorPlus5:Booklet\n");
    ASSERT_EQ(run.status, 0) << c.name << "\n" << run.output;
    ASSERT_TRUE(QpdfCheck(run.result)) << c.name;
    std::string info;
    RunCommand("pdfinfo '" + run.result + "'", &info);
    const size_t sizeLine = info.find("Page size:");
    ASSERT_NE(sizeLine, std::string::npos) << info;
    EXPECT_EQ(std::stoi(info.substr(info.find_first_not_of(' ', sizeLine + 10))), static_cast<int>(c.sheetWidth))
        << c.name << "\n"
        << info;
    const std::string qdf = folder + "/qdf.pdf";
    ASSERT_EQ(RunCommand("qpdf --qdf --object-streams=disable '" + run.result + "' '" + qdf + "'"), 0);
    std::ifstream file(qdf, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("\n1.00000 0.00000 0.00000 1.00000 "), std::string::npos) << c.name << ": placed at 100 %";
    EXPECT_EQ(text.find(" 0.9999"), std::string::npos) << c.name << ": never a hair below";
  }
}

// N-up at 100 % takes pages over the sheet by a rounding too: that maker's A4
// two across on A3 wide makes two sheets of two, each A3 (one page a sheet
// before, with the preference's 0.01 pt).
TEST_F(ImposeEndToEnd, NupAtFullSizeTakesPagesOverTheSheetByARounding) {
  const std::string folder = TestFolder("nup-rounding");
  MakeNumberedTextPdf(folder + "/in.pdf", 4, 595.304, 841.89);
  ScriptRun run = RunImposition(folder,
                                "answer Next UseScale=0\nanswer Next\n"
                                "answer Finish Page=A3 PageOrientation=Wide\nmenu VELM:FolidorPlus5:nUpPages\n");
  ASSERT_EQ(run.status, 0) << run.output;
  ASSERT_TRUE(QpdfCheck(run.result));
  std::string info;
  RunCommand("pdfinfo '" + run.result + "'", &info);
  EXPECT_NE(info.find("Pages:           2\n"), std::string::npos) << info;
  EXPECT_NE(info.find("Page size:       1190.55 x 841.89 pts"), std::string::npos) << info;
  EXPECT_EQ(PageNumbersOf(run.result, 2), (std::vector<int>{1, 3}));
}

// Margins that leave no room on the sheet: the wizard's last page says so
// and keeps Finish disabled, and nothing is made.
TEST_F(ImposeEndToEnd, NupMarginsLargerThanTheSheetAreRefused) {
  const std::string folder = TestFolder("nup-margins");
  MakeNumberedPdf(folder + "/in.pdf", 4, 612, 792);
  ScriptRun run = RunImposition(folder,
                                "answer Next UseScale=0\nanswer Next UseMgn=1 Margin=400\n"
                                "answer Finish Page=\"US Letter\"\nmenu VELM:FolidorPlus5:nUpPages\n");
  EXPECT_NE(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("the button \"Finish\" is disabled"), std::string::npos) << run.output;
  EXPECT_FALSE(std::filesystem::exists(run.result));
}

// Answers queued before the menu step reach a wizard page that opened a
// sub-dialog and came back: the Alignment dialog takes its answer, page 3
// the next, and the run finishes (it stalled for a minute and failed before).
// An answer that the page that stayed open cannot take fails at once, naming
// the page and the answer.
TEST_F(ImposeEndToEnd, QueuedAnswersReachThePageThatStayedOpen) {
  const std::string folder = TestFolder("queued-subdialog");
  MakeNumberedPdf(folder + "/in.pdf", 4, 306, 396);
  const auto start = std::chrono::steady_clock::now();
  ScriptRun run = RunImposition(folder,
                                "answer Next UseScale=0\nanswer Next\nanswer Alignment\n"
                                "answer OK SheetAlign=C\nanswer Finish Page=\"US Letter\"\n"
                                "menu VELM:FolidorPlus5:nUpPages\n");
  ASSERT_EQ(run.status, 0) << run.output;
  ASSERT_TRUE(QpdfCheck(run.result));
  ZvCabPtr last = RememberedParams(run, "Nup");
  ASSERT_TRUE(last);
  EXPECT_STREQ(ZvCabGetStringR(last.get(), "SheetAlign"), "C");
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), kRunHangGuardSeconds);

  const std::string failing = TestFolder("queued-subdialog-fails");
  MakeNumberedPdf(failing + "/in.pdf", 4, 306, 396);
  const auto begun = std::chrono::steady_clock::now();
  run = RunImposition(failing,
                      "answer Next UseScale=0\nanswer Next\nanswer Alignment\nanswer OK\n"
                      "answer Finish NoSuchField=1\nmenu VELM:FolidorPlus5:nUpPages\n");
  EXPECT_NE(run.status, 0);
  EXPECT_NE(run.output.find("script.txt:6: answer: the dialog \"N-up pages (3 of 3): sheet and layout\" stayed open "
                            "after the answer of line 4 and cannot take the answer \"Finish\""),
            std::string::npos)
      << run.output;
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count(), kRunHangGuardSeconds);
}

// Marks peeled off a step-and-repeat sheet with crop marks through the
// peel-off chooser (its menu item shares its name with the last-dialog
// button's): the marks go and every cell stays. Choosing the masking tape
// (the second entry) runs that command.
TEST_F(ImposeEndToEnd, PeelOffChooserRemovesCropMarksAndRunsItsChoice) {
  const int letter = LetterIndex(kPickerAllWithOrientation | kPickerBest | kPickerFixedIds);
  ASSERT_GE(letter, 0);
  const std::string folder = TestFolder("peel-marks");
  MakeNumberedTextPdf(folder + "/in.pdf", 2, 180, 240);
  ScriptRun run = RunImposition(folder,
                                "answer Next\nanswer Next UseMgn=1 201=18 202=18 CropMarks=1\n"
                                "answer Finish FitAcross=3 FitDown=3 Page=" +
                                    std::to_string(letter) +
                                    "\nmenu VELM:FolidorPlus5:StepAndRepeat\nwait\n"
                                    "menu VELM:FolidorPlus5:LastTabbedDialog\n"
                                    "shot peel-chooser.png\n"
                                    "answer OK .E1=4\n"
                                    "shot peel-marks.png\n"
                                    "answer OK\n"
                                    "wait\n"
                                    "menu VELM:FolidorPlus5:LastTabbedDialog\n"
                                    "answer OK .E1=1\n"
                                    "answer OK\n");
  ASSERT_EQ(run.status, 0) << run.output;
  ASSERT_TRUE(QpdfCheck(run.result));
  for (int sheet : {1, 2}) EXPECT_EQ(PageContentText(run.result, sheet).find("VELM_regmark"), std::string::npos);
  EXPECT_EQ(WordsPerSheet(WordsOf(run.result)), (std::map<int, int>{{1, 9}, {2, 9}}));
  DocPtr doc = OpenPdf(run.result);
  ASSERT_TRUE(doc);
  ZvCabPtr list(PDDocGetCommandListAsZvCab(doc.get(), nullptr));
  ASSERT_TRUE(list);
  std::vector<std::string> commands;
  for (ASInt32 i = 0; SZvCab* record = ZvCabGetCabNumKey(list.get(), i); ++i)
    commands.push_back(ASAtomGetString(ZvCabGetAtom(record, "Command", ASAtomNull)));
  EXPECT_EQ(commands, (std::vector<std::string>{"StepAndRepeat", "DelMarks", "DelMaskingTape"})) << run.output;
  // Both are small dialogs, below the size ExpectPicture looks for.
  for (const char* picture : {"/peel-chooser.png", "/peel-marks.png"}) {
    QImage image;
    ASSERT_TRUE(image.load(QString::fromStdString(folder + picture))) << picture;
    EXPECT_GT(image.width(), 300) << picture;
    EXPECT_GT(image.height(), 150) << picture;
    std::filesystem::copy_file(folder + picture, std::string(ZV_BIN_DIR) + "/.." + picture,
                               std::filesystem::copy_options::overwrite_existing);
  }
}

// A figure whose pages draw forms without resources of their own (as plotting
// programs write them): every plot, with the text and image its forms take
// from the page, is on the n-up sheet and on the booklet's sides.
TEST_F(ImposeEndToEnd, FiguresWhoseFormsBorrowThePagesResources) {
  const std::string folder = TestFolder("figure");
  MakeBorrowingFormsPdf(folder + "/in.pdf", 4);
  std::string out;
  const int status = RunHeadlessScript(folder,
                                       "open in.pdf\nanswer Next UseScale=1\nanswer Next\n"
                                       "answer Finish Page=\"US Letter\"\nmenu VELM:FolidorPlus5:nUpPages\nwait\n"
                                       "saveas nup.pdf\nclose\nopen in.pdf\n"
                                       "answer Next\nanswer Next\nanswer Next Paginate=Single\nanswer Next\n"
                                       "answer Finish\nmenu VELM:FolidorPlus5:Booklet\nwait\nsaveas booklet.pdf\n",
                                       &out);
  ASSERT_EQ(status, 0) << out;
  const struct {
    const char* file;
    int sheets;
  } cases[] = {{"/nup.pdf", 1}, {"/booklet.pdf", 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string path = folder + c.file;
    ASSERT_TRUE(QpdfCheck(path));
    std::map<std::string, int> words;
    for (const Word& w : WordsOf(path)) ++words[w.text];
    for (const char* plot : {"Plot1", "Plot2", "Plot3", "Plot4"}) EXPECT_EQ(words[plot], 1) << plot;
    EXPECT_EQ(words["MINUS"], 4);
    // Each plot's image (red, blue, green and yellow squares) and blue markers.
    for (int sheet = 1; sheet <= c.sheets; ++sheet) {
      int width = 0, height = 0;
      const std::string pixels = RenderPixels(path, sheet, 72, &width, &height);
      for (const char* colour : {"\xff\x00\x00", "\x00\xff\x00", "\xff\xff\x00"})
        EXPECT_NE(pixels.find(std::string(colour, 3)), std::string::npos) << "sheet " << sheet;
    }
  }
}

}  // namespace

// Image resources whose names hold a stray "#" (one not followed by two hex
// digits, as an old producer wrote them) and a "#22" that spells a quote:
// readers take a stray "#" as itself, so /Im#, /Im#x and /Im#22 name three
// images. Each command that copies the page keeps all three (red, green and
// blue squares) where the content draws them.
TEST_F(ImposeEndToEnd, ImageNamesWithAStrayHashKeepTheirImages) {
  const std::string folder = TestFolder("strayhash");
  const char* const image =
      "<< /Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceRGB /BitsPerComponent 8 "
      "/Filter /ASCIIHexDecode >> stream\n";
  FixturePage page;
  page.dict = "<< /MediaBox [0 0 612 792] /Resources << /XObject << /Im# @0 /Im#x @1 /Im#22 @2 >> >> >>";
  page.contents = {
      "q 150 0 0 150 40 500 cm /Im# Do Q q 150 0 0 150 230 500 cm /Im#x Do Q q 150 0 0 150 420 500 cm /Im#22 Do Q"};
  MakeFixturePdf(folder + "/in.pdf", {page, page},
                 {std::string(image) + "FF0000>", std::string(image) + "00FF00>", std::string(image) + "0000FF>"});
  struct Case {
    const char* name;
    std::string steps;
  } const cases[] = {
      {"n-up",
       "menu VELM:FolidorPlus5:nUpPages\nanswer Next UseScale=1\nanswer Next\nanswer Finish Page=\"US Letter\"\n"},
      {"booklet",
       "menu VELM:FolidorPlus5:Booklet\nanswer Next\nanswer Next\nanswer Next Paginate=Single\nanswer Next\n"
       "answer Finish\n"},
      {"page numbers", "menu VELM:FolidorPlus5:StickOnPageNumbers\npress Apply\npress Close\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string runFolder = TestFolder(std::string("strayhash-") + std::to_string(&c - cases));
    std::filesystem::copy_file(folder + "/in.pdf", runFolder + "/in.pdf",
                               std::filesystem::copy_options::overwrite_existing);
    const ScriptRun run = RunImposition(runFolder, c.steps);
    ASSERT_EQ(run.status, 0) << run.output;
    // (qpdf --check warns about the stray '#' the names keep.)
    int width = 0, height = 0;
    const std::string pixels = RenderPixels(run.result, 1, 36, &width, &height);
    for (const char* colour : {"\xff\x00\x00", "\x00\xff\x00", "\x00\x00\xff"})
      EXPECT_NE(pixels.find(std::string(colour, 3)), std::string::npos) << "colour "
                                                                        << (colour[0]   ? "red"
                                                                            : colour[1] ? "green"
                                                                                        : "blue");
  }
}
