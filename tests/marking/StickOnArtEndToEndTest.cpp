// Stick on art end to end in pdfhost headless, from the menu's modeless
// dialog: three art pages on seven pages in turn (read back with poppler,
// checked with qpdf), Undo of the last run only, a quarter-turned target
// page, art sent behind the page's content, and pictures of the dialogs.
#include <gtest/gtest.h>

#include <QImage>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "ImposeTestSupport.h"
#include "MarkingTestSupport.h"
#include "PdfTestSupport.h"
#include "core/cabinet/ZvCab.h"
#include "core/messages/MessageTable.h"
#include "core/xml/ZvCabXML.h"

namespace {

class StickOnArtEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override { UseEnglishMessages(); }
};

constexpr char kOpen[] = "menu VELM:FolidorPlus5:StickOnArt\n";
constexpr char kWindow[] = "@StickOnArtModelessClass";

std::vector<std::string> Numbered(const char* prefix, int count) {
  std::vector<std::string> texts;
  for (int i = 1; i <= count; ++i) texts.push_back(prefix + std::to_string(i));
  return texts;
}

// The art file chosen through the file list's Browse entry.
std::string ChooseArt(const char* file) {
  return std::string("answer Open file=") + file + "\npress " + kWindow + " - Path=Browse...\n";
}

// The words starting with "A" (the art's), page by page.
std::vector<std::vector<Word>> ArtWords(const std::string& path, int pages) {
  std::vector<std::vector<Word>> found(pages);
  for (const Word& w : WordsOf(path))
    if (!w.text.empty() && w.text[0] == 'A' && w.page >= 1 && w.page <= pages) found[w.page - 1].push_back(w);
  return found;
}

std::vector<std::string> ArtTexts(const std::string& path, int pages) {
  std::vector<std::string> texts;
  for (const auto& words : ArtWords(path, pages)) {
    std::string joined;
    for (const Word& w : words) joined += w.text;
    texts.push_back(joined);
  }
  return texts;
}

std::size_t Occurrences(const std::string& text, const std::string& word) {
  std::size_t count = 0;
  for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++count;
  return count;
}

int PageCount(const std::string& path) {
  std::string out;
  RunCommand("qpdf --show-npages '" + path + "'", &out);
  return std::atoi(out.c_str());
}

// Stored last parameters of the command, as a user's earlier run leaves them.
void StoreLastParams(const std::string& folder, SZvCab* params) {
  std::filesystem::create_directories(folder + "/config/Velmar/Preferences");
  ZvCabPtr settings(ZvCabNewInner());
  ZvCabPutCab(settings.get(), "Last:StickOnPages", ZvCabDup(params));
  std::ofstream(folder + "/config/Velmar/Preferences/vfplus5.xml") << ZvCabToXMLString(settings.get());
}

TEST_F(StickOnArtEndToEnd, ThreeArtPagesOnSevenPagesInTurn) {
  const std::string folder = TestFolder("ArtE2E");
  MakeTextPages(folder + "/in.pdf", Numbered("T", 7), 300, 300);
  MakeTextPages(folder + "/art.pdf", Numbered("A", 3), 100, 100);
  const ScriptRun run = RunImposition(folder, std::string(kOpen) + ChooseArt("art.pdf") + "press Apply\npress Close\n");
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_TRUE(QpdfCheck(run.result));
  EXPECT_EQ(PageCount(run.result), 7);
  EXPECT_EQ(ArtTexts(run.result, 7), (std::vector<std::string>{"A1", "A2", "A3", "A1", "A2", "A3", "A1"}));
  // At the top left, as the defaults say: the art's own text 5 points in.
  for (const auto& words : ArtWords(run.result, 7))
    for (const Word& w : words) EXPECT_LT(w.x, 30) << w.text;
  ZvCabPtr record = ExpectOneHistoryRecord(run.result, "StickOnPages");
  ASSERT_TRUE(record);
  const char* group = ZvCabGetString(record.get(), "Result:GroupID");
  ASSERT_NE(group, nullptr);
  EXPECT_NE(PageContentText(run.result, 1).find("/Class(Art)/GroupID(" + std::string(group) + ")"), std::string::npos);
  ZvCabPtr last = RememberedParams(run, "StickOnPages");
  ASSERT_TRUE(last);
  EXPECT_NE(std::string(ZvCabGetString(last.get(), "Path") ? ZvCabGetString(last.get(), "Path") : "").find("art.pdf"),
            std::string::npos);
}

// Return in the modeless dialog applies (the dialog stays open for another
// run); Escape then closes it.
TEST_F(StickOnArtEndToEnd, ReturnAppliesAndEscapeCloses) {
  const std::string folder = TestFolder("ArtE2EReturn");
  MakeTextPages(folder + "/in.pdf", Numbered("T", 2), 300, 300);
  MakeTextPages(folder + "/art.pdf", Numbered("A", 1), 100, 100);
  const ScriptRun run = RunImposition(folder, std::string(kOpen) + ChooseArt("art.pdf") + "answer " + kWindow +
                                                  " <Return>\nwindows\nanswer " + kWindow + " <Escape>\n");
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("class=StickOnArtModelessClass"), std::string::npos) << run.output;
  EXPECT_EQ(ArtTexts(run.result, 2), (std::vector<std::string>{"A1", "A1"}));
  EXPECT_TRUE(ExpectOneHistoryRecord(run.result, "StickOnPages"));
}

// Browse cancelled with no file in the list yet (fresh settings): the list
// shows no file, not "Browse..." as if that were one.
TEST_F(StickOnArtEndToEnd, ACancelledBrowseLeavesNoChoiceShown) {
  const std::string folder = TestFolder("ArtE2EBrowseCancel");
  MakeTextPages(folder + "/in.pdf", Numbered("T", 2), 300, 300);
  const ScriptRun run = RunImposition(folder, std::string(kOpen) + "press " + kWindow +
                                                  " - Path=Browse...\nwindows\nanswer " + kWindow + " <Escape>\n");
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("list Path \"\""), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("list Path \"Browse...\""), std::string::npos) << run.output;
}

// Art files shorter than a document of more than 50 pages (whose insertions
// add page information under a nested status box): the art pages repeat from
// the first, nothing is reported cancelled, and a one-page logo on the
// current page only lands there alone.
TEST_F(StickOnArtEndToEnd, ShorterArtFilesRepeatOnALongDocument) {
  const std::string folder = TestFolder("ArtE2ELong");
  MakeTextPages(folder + "/in.pdf", Numbered("T", 60), 300, 300);
  MakeTextPages(folder + "/art19.pdf", Numbered("A", 19), 100, 100);
  MakeTextPages(folder + "/art1.pdf", {"A1"}, 100, 100);
  struct Case {
    const char* art;
    std::string target;  // answers of the target page scope
    std::vector<std::string> expected;
    std::string before = "";  // steps before the dialog opens
  };
  std::vector<std::string> repeated, logo(60, "A1"), current(60, "");
  for (int i = 0; i < 60; ++i) repeated.push_back("A" + std::to_string(i % 19 + 1));
  current[2] = "A1";
  const Case cases[] = {
      {"art19.pdf", "", repeated},
      {"art1.pdf", "", logo},
      {"art1.pdf", " E5=1 Source:Range:RangeType=CurrentPage", current, "menu NextPage\nmenu NextPage\n"}};
  for (const Case& c : cases) {
    const ScriptRun run =
        RunImposition(folder, c.before + kOpen + ChooseArt(c.art) + "press Apply" + c.target + "\npress Close\n");
    ASSERT_EQ(run.status, 0) << c.art << c.target << "\n" << run.output;
    EXPECT_EQ(run.output.find("cancelled"), std::string::npos) << run.output;
    EXPECT_TRUE(QpdfCheck(run.result));
    EXPECT_EQ(PageCount(run.result), 60);
    EXPECT_EQ(ArtTexts(run.result, 60), c.expected) << c.art << c.target;
    EXPECT_TRUE(ExpectOneHistoryRecord(run.result, "StickOnPages")) << c.art << c.target;
  }
}

// Two runs, the second at the bottom right; Undo takes away the second only.
TEST_F(StickOnArtEndToEnd, UndoRemovesExactlyTheLastRun) {
  const std::string folder = TestFolder("ArtE2EUndo");
  MakeTextPages(folder + "/in.pdf", Numbered("T", 3), 300, 300);
  MakeTextPages(folder + "/art.pdf", {"A1"}, 100, 100);
  const ScriptRun once =
      RunImposition(folder, std::string(kOpen) + ChooseArt("art.pdf") + "press Apply\npress Close\n");
  ASSERT_EQ(once.status, 0) << once.output;
  std::filesystem::rename(once.result, folder + "/once.pdf");
  const ScriptRun twice = RunImposition(folder, std::string(kOpen) + ChooseArt("art.pdf") +
                                                    "press Apply\npress Apply Align=BR\npress Undo\npress Close\n");
  ASSERT_EQ(twice.status, 0) << twice.output;
  EXPECT_TRUE(QpdfCheck(twice.result));
  for (int page = 1; page <= 3; ++page) {
    auto trimmed = [](std::string text) { return text.erase(text.find_last_not_of(" \n") + 1); };
    const std::string before = trimmed(PageContentText(folder + "/once.pdf", page));
    const std::string after = trimmed(PageContentText(twice.result, page));
    // Every byte but the group identifier and time stamp of the first run's marks.
    EXPECT_EQ(after.size(), before.size()) << "page " << page;
    // One placement left: its two marked sequences (the placement and the placed content).
    EXPECT_EQ(Occurrences(after, "/Class(Art)"), 2u) << after;
  }
  EXPECT_EQ(ArtTexts(twice.result, 3), (std::vector<std::string>{"A1", "A1", "A1"}));
  for (const auto& words : ArtWords(twice.result, 3))
    for (const Word& w : words) EXPECT_LT(w.x, 30) << "the art left is the first run's, at the top left";
}

// A page turned by 90 receives the art as it is displayed: aligned at the
// bottom left, the art's text reads upright at the displayed bottom left.
TEST_F(StickOnArtEndToEnd, QuarterTurnedTargetGetsTheArtAsDisplayed) {
  const std::string folder = TestFolder("ArtE2ERotate");
  MakeTextPages(folder + "/in.pdf", {"T1"}, 200, 400, "/Rotate 90");
  MakeTextPages(folder + "/art.pdf", {"A1"}, 100, 50);
  const ScriptRun run =
      RunImposition(folder, std::string(kOpen) + ChooseArt("art.pdf") + "press Apply Align=BL\npress Close\n");
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_TRUE(QpdfCheck(run.result));
  const auto words = ArtWords(run.result, 1);
  ASSERT_EQ(words[0].size(), 1u);
  const Word& a = words[0][0];
  // 12-point text 5 points in from the displayed bottom left (poppler gives
  // word positions on the page as displayed, 400 x 200 here).
  EXPECT_NEAR(a.x, 5 + 7.5, 4);
  EXPECT_NEAR(a.y, 200 - 5 - 4, 4);
}

// "SendToBack" (no dialog element sets it; a stored run can) draws the art
// before the page's own content.
TEST_F(StickOnArtEndToEnd, SendToBackPutsTheArtBeforeThePageContent) {
  const std::string folder = TestFolder("ArtE2EBack");
  MakeTextPages(folder + "/in.pdf", {"T1"}, 300, 300);
  const std::string art = MakeTextPages(folder + "/art.pdf", {"A1"}, 100, 100);
  ZvCabPtr last(ZvCabNewInner());
  ZvCabPutStringCopy(last.get(), "Path", std::filesystem::absolute(art).c_str());
  ZvCabPutBool(last.get(), "SendToBack", true);
  ZvCabPutAtom(last.get(), "Align", ASAtomFromString("TL"));
  ZvCabPutDouble(last.get(), "XOff", 0);
  ZvCabPutDouble(last.get(), "YOff", 0);
  StoreLastParams(folder, last.get());
  const ScriptRun run = RunImposition(folder, std::string(kOpen) + "press Apply\npress Close\n");
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_TRUE(QpdfCheck(run.result));
  const std::string content = PageContentText(run.result, 1);
  const std::size_t art1 = content.find("(A1)"), own = content.find("(T1)");
  ASSERT_NE(art1, std::string::npos) << content;
  ASSERT_NE(own, std::string::npos) << content;
  EXPECT_LT(art1, own);
  EXPECT_LT(content.find("/Class(Art)"), own);
}

// Opened with its groups folded, the dialog shows each group's summary at
// once (the art file's name, the position, the pages, the scale), not only
// after a first change.
TEST_F(StickOnArtEndToEnd, FoldedGroupsShowTheirSummariesWhenOpened) {
  const std::string folder = TestFolder("ArtE2EFolded");
  MakeTextPages(folder + "/in.pdf", Numbered("T", 2), 300, 300);
  const std::string art = MakeTextPages(folder + "/art.pdf", {"A1"}, 100, 100);
  ZvCabPtr last(ZvCabNewInner());
  ZvCabPutStringCopy(last.get(), "Path", std::filesystem::absolute(art).c_str());
  StoreLastParams(folder, last.get());
  const ScriptRun run = RunImposition(folder, std::string(kOpen) + "windows\npress Close\n");
  ASSERT_EQ(run.status, 0) << run.output;
  for (const char* summary :
       {"\"art.pdf\"", "\"top left, +0 across, +0 up or down (points)\"", "\"The whole document\"", "\"None\""})
    EXPECT_NE(run.output.find(std::string(summary) + " tip="), std::string::npos) << summary << "\n" << run.output;
}

TEST_F(StickOnArtEndToEnd, DialogPictures) {
  const std::string folder = TestFolder("ArtE2EShots");
  MakeTextPages(folder + "/in.pdf", Numbered("T", 2), 300, 300);
  MakeTextPages(folder + "/art.pdf", Numbered("A", 2), 100, 100);
  std::string steps = std::string(kOpen) + ChooseArt("art.pdf");
  steps += "shot art-modeless.png StickOnArtModelessClass\n";
  steps += std::string("press ") + kWindow +
           " - E3=1 E11=1 E5=1 E12=1\nshot art-modeless-open.png StickOnArtModelessClass\n";
  steps += "shot art-preview.png page\npress Close\n";
  const ScriptRun run = RunImposition(folder, steps);
  ASSERT_EQ(run.status, 0) << run.output;
  ExpectPicture(folder + "/art-modeless.png");
  ExpectPicture(folder + "/art-modeless-open.png");
  EXPECT_TRUE(std::filesystem::exists(folder + "/art-preview.png"));
}

// The outline of where the art goes is drawn on the document in front: when
// the one it was drawn on closes, the next one in front shows it at once.
TEST_F(StickOnArtEndToEnd, TheOutlineFollowsTheFrontDocumentWhenOneCloses) {
  const std::string folder = TestFolder("ArtE2EOutlineFollows");
  MakeTextPages(folder + "/in.pdf", Numbered("T", 2), 300, 300);
  MakeTextPages(folder + "/other.pdf", Numbered("U", 2), 300, 300);
  MakeTextPages(folder + "/art.pdf", {"A1"}, 100, 100);
  std::string out;
  ASSERT_EQ(RunHeadlessScript(folder,
                              "open in.pdf\nopen other.pdf\n" + std::string(kOpen) + ChooseArt("art.pdf") +
                                  "shot before.png page\nclose\nshot after.png page\npress Close\n",
                              &out),
            0)
      << out;
  const auto redPixels = [](const std::string& path) {
    QImage shot;
    if (!shot.load(QString::fromStdString(path))) return -1;
    int red = 0;
    for (int y = 0; y < shot.height(); ++y)
      for (int x = 0; x < shot.width(); ++x) {
        const QRgb p = shot.pixel(x, y);
        red += qRed(p) > 200 && qGreen(p) < 60 && qBlue(p) < 60;
      }
    return red;
  };
  EXPECT_GT(redPixels(folder + "/before.png"), 0);
  EXPECT_GT(redPixels(folder + "/after.png"), 0);
}

// An art file that cannot be used is refused with the reason, as the task of
// opening the art file: locked with a password, damaged, protected against
// copying its pages.
TEST_F(StickOnArtEndToEnd, AnUnusableArtFileIsRefusedWithItsReason) {
  struct Case {
    const char* name;
    const char* make;  // shell command from art.pdf to bad.pdf
    const char* reason;
  };
  const Case cases[] = {
      {"password", "qpdf --encrypt secret owner 256 -- art.pdf bad.pdf", "password"},
      {"damaged", "head -c 300 art.pdf > bad.pdf", "cannot be opened as a PDF"},
      {"protected", "qpdf --encrypt '' owner 256 --modify=none --extract=n -- art.pdf bad.pdf", "protected"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string folder = TestFolder("ArtE2EUnusable");
    MakeTextPages(folder + "/in.pdf", Numbered("T", 2), 300, 300);
    MakeTextPages(folder + "/art.pdf", {"A1"}, 100, 100);
    ASSERT_EQ(RunCommand("cd '" + folder + "' && " + c.make), 0);
    const ScriptRun run = RunImposition(folder, std::string(kOpen) + ChooseArt("bad.pdf"));
    EXPECT_NE(run.status, 0);
    const std::string task =
        std::string("Could not complete \"") + GetSystemMessage("uivf.stickpages.task.openart") + "\"";
    EXPECT_NE(run.output.find(task), std::string::npos) << run.output;
    EXPECT_NE(run.output.find(c.reason), std::string::npos) << run.output;
  }
}

// A figure whose pages draw forms without resources of their own (as plotting
// programs write them) takes art, page numbers and tape, and is itself stuck
// on as art, everything it draws kept.
TEST_F(StickOnArtEndToEnd, FiguresWhoseFormsBorrowThePagesResources) {
  const std::string folder = TestFolder("ArtE2EFigure");
  MakeBorrowingFormsPdf(folder + "/figure.pdf", 2);
  MakeTextPages(folder + "/art.pdf", {"A1"}, 100, 100);
  MakeTextPages(folder + "/plain.pdf", {"T1"}, 612, 792);
  std::string out;
  const int status = RunHeadlessScript(
      folder,
      "open figure.pdf\n" + std::string(kOpen) + ChooseArt("art.pdf") +
          "press Apply\npress Close\n"
          "menu VELM:FolidorPlus5:StickOnPageNumbers\npress Apply\npress Close\n"
          "menu VELM:FolidorPlus5:StickOnMaskingTape\ndrag 20 30 100 80\n"
          "press Apply Source:Range:RangeType=AllDoc\npress Close\nwait\nsaveas marked.pdf\nclose\n"
          "open plain.pdf\n" +
          kOpen + ChooseArt("figure.pdf") + "press Apply\npress Close\nwait\nsaveas figure-as-art.pdf\n",
      &out);
  ASSERT_EQ(status, 0) << out;
  for (const char* file : {"/marked.pdf", "/figure-as-art.pdf"}) {
    SCOPED_TRACE(file);
    const std::string path = folder + file;
    ASSERT_TRUE(QpdfCheck(path));
    const bool marked = std::string(file) == "/marked.pdf";
    std::map<int, std::string> text;
    for (const Word& w : WordsOf(path)) text[w.page] += w.text + " ";
    for (int page = 1; page <= (marked ? 2 : 1); ++page) {
      const std::string n = std::to_string(page);
      // The page's own text, the glyph form's text in the page's font, and what was stuck on.
      std::vector<std::string> expected = {"Plot" + n, "MINUS"};
      if (marked) expected.insert(expected.end(), {n, "A1"});
      else expected.push_back("T1");
      for (const std::string& w : expected)
        EXPECT_NE((" " + text[page]).find(" " + w + " "), std::string::npos)
            << w << " on page " << page << ": " << text[page];
      if (marked) {
        EXPECT_NE(PageContentText(path, page).find("VELM_maskingtape"), std::string::npos);
      }
      // The glyph form's image (red at its top left) is drawn too.
      int width = 0, height = 0;
      const std::string pixels = RenderPixels(path, page, 72, &width, &height);
      EXPECT_NE(pixels.find(std::string("\xff\x00\x00", 3)), std::string::npos);
    }
  }
}

}  // namespace
