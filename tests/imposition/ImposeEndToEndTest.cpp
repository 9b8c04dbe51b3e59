// The imposition commands end to end: pdfhost headless opens a document
// whose pages carry their numbers as text, runs n-up, step-and-repeat or the
// booklet from the plug-in's menu, answers the wizard's pages from a script
// and saves the result. Each result passes qpdf's check, shows every page
// number in the cell the layout gives it (pdftotext -bbox), holds one
// history record of the command, and the parameters are remembered under
// "Last:" and the command's key.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "commands/CmdListDoc.h"
#include "commands/CmdListWalk.h"
#include "core/cabinet/ZvCab.h"
#include "core/cabinet/ZvCabHelpers.h"
#include "core/messages/MessageTable.h"
#include "core/xml/ZvCabXML.h"
#include "pdf/pagesizes/PageSizeStore.h"
#include "shell/PageSizePicker.h"
#include "PdfTestSupport.h"

namespace {

// A document of count pages of width x height points, each showing its
// number (from 1) as 48-point text in its middle.
std::string MakeNumberedPdf(const std::string& path, int count, double width, double height) {
  std::vector<FixturePage> pages;
  for (int i = 1; i <= count; ++i) {
    FixturePage page;
    char dict[120], content[160];
    std::snprintf(dict, sizeof dict, "<< /MediaBox [0 0 %g %g] >>", width, height);
    std::snprintf(content, sizeof content, "BT /F1 48 Tf %g %g Td (%d) Tj ET", width / 2 - 20, height / 2 - 16, i);
    page.dict = dict;
    page.contents = {content};
    pages.push_back(page);
  }
  return MakeFixturePdf(path, pages);
}

struct Word {
  int page;  // from 1
  double pageWidth, pageHeight;
  double x, y;  // centre, from the top left of the page
  std::string text;
};

// The words pdftotext finds, with their pages and centres.
std::vector<Word> WordsOf(const std::string& path) {
  std::string out;
  EXPECT_EQ(RunCommand("pdftotext -bbox '" + path + "' -", &out), 0);
  std::vector<Word> words;
  const std::regex pageRe(R"re(<page width="([0-9.]+)" height="([0-9.]+)">)re");
  const std::regex wordRe(R"re(<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="([0-9.]+)">([^<]*)</word>)re");
  std::istringstream lines(out);
  std::string line;
  int page = 0;
  double width = 0, height = 0;
  std::smatch m;
  while (std::getline(lines, line)) {
    if (std::regex_search(line, m, pageRe)) {
      ++page;
      width = std::stod(m[1]);
      height = std::stod(m[2]);
    } else if (std::regex_search(line, m, wordRe)) {
      words.push_back({page, width, height, (std::stod(m[1]) + std::stod(m[3])) / 2,
                       (std::stod(m[2]) + std::stod(m[4])) / 2, m[5]});
    }
  }
  return words;
}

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

struct ScriptRun {
  int status = -1;
  std::string output, folder, result;
};

// Runs pdfhost headless in the folder, on fresh settings, with the script
// (after opening in.pdf; the script ends by waiting and saving out.pdf).
ScriptRun RunImposition(const std::string& folder, const std::string& steps) {
  ScriptRun run;
  run.folder = folder;
  run.result = run.folder + "/out.pdf";
  std::ofstream(run.folder + "/script.txt") << "open in.pdf\n" << steps << "wait\nsaveas out.pdf\n";
  run.status = RunCommand("cd '" + run.folder + "' && XDG_CONFIG_HOME='" + run.folder + "/config' XDG_DATA_HOME='" +
                              run.folder + "/data' '" ZV_BIN_DIR "/pdfhost' --headless --plugins '" ZV_BIN_DIR
                              "/plug_ins' --script script.txt 2>&1",
                          &run.output);
  return run;
}

// The remembered parameters of the command (its "Last:" key in the settings).
ZvCabPtr RememberedParams(const ScriptRun& run, const char* key) {
  std::ifstream in(run.folder + "/config/Velmar/Preferences/vfplus5.xml");
  std::stringstream text;
  text << in.rdbuf();
  const std::string xml = text.str();
  bool damaged = true;
  ZvCabPtr settings(ZvCabReadFromBuffer(xml.data(), xml.size(), &damaged));
  if (!settings) return nullptr;
  SZvCab* last = ZvCabGetCab(settings.get(), (std::string("Last:") + key).c_str());
  return ZvCabPtr(last ? ZvCabDup(last) : nullptr);
}

// The history records of the result: exactly one, of the command; answers a copy of it.
ZvCabPtr ExpectOneHistoryRecord(const std::string& path, const char* key) {
  DocPtr doc = OpenPdf(path);
  EXPECT_TRUE(doc);
  if (!doc) return nullptr;
  ZvCabPtr list(PDDocGetCommandListAsZvCab(doc.get(), nullptr));
  EXPECT_TRUE(list) << "no command history in " << path;
  if (!list || ZvCabGetCabNumKey(list.get(), 0) == nullptr) return nullptr;
  EXPECT_EQ(ZvCabGetCabNumKey(list.get(), 1), nullptr);
  SZvCab* record = ZvCabGetCabNumKey(list.get(), 0);
  EXPECT_EQ(ZvCabGetAtom(record, "Command", ASAtomNull), ASAtomFromString(key));
  return ZvCabPtr(ZvCabDup(record));
}

class ImposeEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override { UseEnglishMessages(); }
};

TEST_F(ImposeEndToEnd, NupTwoByTwoScaledOntoLetter) {
  const int letter = LetterIndex(kPickerAllWithOrientation | kPickerBest | kPickerFixedIds);
  ASSERT_GE(letter, 0);
  const std::string folder = TestFolder("nup");
  MakeNumberedPdf(folder + "/in.pdf", 6, 612, 792);
  ScriptRun run = RunImposition(folder, "answer Next UseScale=1\nanswer Next\nanswer Finish Page=" + std::to_string(letter) +
                                 "\nmenu VELM:FolidorPlus5:nUpPages\n");
  ASSERT_EQ(run.status, 0) << run.output;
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
  MakeNumberedPdf(folder + "/in.pdf", 2, 180, 240);
  // Margins and gutters of 18 points: 3 cells of 180 + 2 gutters fill 576 of
  // the 612 points across, 3 of 240 fill 756 of the 792 down.
  ScriptRun run = RunImposition(folder, "answer Next\nanswer Next UseMgn=1 201=18 202=18 CropMarks=1\n"
                              "answer Finish FitAcross=3 FitDown=3 Page=" + std::to_string(letter) +
                              "\nmenu VELM:FolidorPlus5:StepAndRepeat\n");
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
  MakeNumberedPdf(folder + "/in.pdf", 10, 300, 400);
  ScriptRun run = RunImposition(folder, "answer Next\nanswer Next\nanswer Next Paginate=Single\nanswer Next\nanswer Finish\n"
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

// Sheets drawn from pages that use transparency (PDF 1.4) of a PDF 1.6 file
// are written as PDF 1.6, not as the 1.3 of a new document.
TEST_F(ImposeEndToEnd, ABookletKeepsTheSourcesPdfVersion) {
  const std::string folder = TestFolder("booklet-version");
  std::vector<FixturePage> pages;
  for (int i = 1; i <= 4; ++i) {
    FixturePage page;
    page.dict = "<< /MediaBox [0 0 300 400] /Group << /S /Transparency /CS /DeviceRGB >> /Resources << /Font << /F1 "
                "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> /ExtGState << /Half << /ca 0.5 >> >> >> >>";
    page.contents = {"/Half gs 1 0 0 rg 20 20 260 360 re f BT /F1 48 Tf 130 184 Td (" + std::to_string(i) + ") Tj ET"};
    pages.push_back(page);
  }
  MakeFixturePdf(folder + "/plain.pdf", pages);
  ASSERT_EQ(RunCommand("qpdf --force-version=1.6 '" + folder + "/plain.pdf' '" + folder + "/in.pdf'"), 0);
  ScriptRun run = RunImposition(folder, "answer Next\nanswer Next\nanswer Next Paginate=Single\nanswer Next\n"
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
  ASSERT_EQ(RunCommand("qpdf --encrypt '' owner 256 --modify=none -- '" + folder + "/plain.pdf' '" + folder +
                       "/in.pdf'"),
            0);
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

}  // namespace
