// The add page numbers and text command end to end in pdfhost headless: the
// menu item opens the modeless dialog, which runs the command on Apply (the
// numbers checked with poppler and qpdf, the run logged once with its group),
// undoes the last run, closes; a quarter-turned page numbered at its displayed
// top left; peel-off of every stuck-on number; pictures of the dialogs.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ImposeTestSupport.h"
#include "PdfTestSupport.h"
#include "core/cabinet/ZvCab.h"
#include "core/cabinet/ZvCabArray.h"
#include "core/messages/MessageTable.h"
#include "core/xml/ZvCabXML.h"

namespace {

class AddNumbersEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override { UseEnglishMessages(); }
};

constexpr char kOpenPageNumbers[] = "menu VELM:FolidorPlus5:StickOnPageNumbers\n";
constexpr char kEvenFiveToTen[] =
    "press Apply E5=1 Source:Range:RangeType=SubDoc Source:Range:From=5 Source:Range:To=10 "
    "Source:Range:EvenOdd=Even\n";

// The words poppler finds with their boxes (pdftotext -bbox), page by page.
struct WordBox {
  int page;
  double xMin, yMin, xMax, yMax;
  std::string text;
};
std::vector<WordBox> Boxes(const std::string& path) {
  std::string out;
  RunCommand("pdftotext -bbox '" + path + "' -", &out);
  std::vector<WordBox> boxes;
  int page = 0;
  size_t at = 0;
  while ((at = out.find('<', at)) != std::string::npos) {
    if (out.compare(at, 6, "<page ") == 0) ++page;
    if (out.compare(at, 6, "<word ") == 0) {
      WordBox b{page, 0, 0, 0, 0, ""};
      std::sscanf(out.c_str() + at, "<word xMin=\"%lf\" yMin=\"%lf\" xMax=\"%lf\" yMax=\"%lf\">", &b.xMin, &b.yMin,
                  &b.xMax, &b.yMax);
      const size_t start = out.find('>', at) + 1;
      b.text = out.substr(start, out.find('<', start) - start);
      boxes.push_back(b);
    }
    ++at;
  }
  return boxes;
}

// The small words near the page's top left (the fixture's own numbers sit in the middle).
std::vector<std::pair<int, std::string>> TopLeft(const std::string& path) {
  std::vector<std::pair<int, std::string>> found;
  for (const WordBox& b : Boxes(path))
    if (b.xMin < 60 && b.yMin < 40) found.emplace_back(b.page, b.text);
  return found;
}

TEST_F(AddNumbersEndToEnd, ModelessApplyOnEvenPagesOfARange) {
  const std::string folder = TestFolder("AddNumbersE2E");
  MakeNumberedPdf(folder + "/in.pdf", 10, 300, 400);
  const ScriptRun run = RunImposition(folder, std::string(kOpenPageNumbers) + kEvenFiveToTen + "press Close\n");
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_TRUE(QpdfCheck(run.result));
  EXPECT_EQ(TopLeft(run.result), (std::vector<std::pair<int, std::string>>{{6, "2"}, {8, "4"}, {10, "6"}}));
  for (const WordBox& b : Boxes(run.result)) {
    if (b.xMin >= 60 || b.yMin >= 40) continue;
    EXPECT_NEAR(b.xMin, 18, 0.01);
    // Times-Roman digits: the baseline lies 18 points below the top, the
    // box's bottom a little below it.
    EXPECT_NEAR(b.yMax, 18 + 12 * 0.217, 0.5) << b.text;
  }
  ZvCabPtr record = ExpectOneHistoryRecord(run.result, "AddNumbers");
  ASSERT_TRUE(record);
  const char* group = ZvCabGetString(record.get(), "Result:GroupID");
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(std::string(group).size(), 36u);
  // The values were remembered for the next time.
  ZvCabPtr last = RememberedParams(run, "AddNumbers");
  ASSERT_TRUE(last);
  EXPECT_EQ(ZvCabGetAtom(last.get(), "Source:Range:EvenOdd", ASAtomNull), ASAtomFromString("Even"));
}

TEST_F(AddNumbersEndToEnd, TwoRunsThenUndoKeepsTheFirst) {
  const std::string folder = TestFolder("AddNumbersE2EUndo");
  MakeNumberedPdf(folder + "/in.pdf", 4, 300, 400);
  const ScriptRun once = RunImposition(folder, std::string(kOpenPageNumbers) + "press Apply\npress Close\n");
  ASSERT_EQ(once.status, 0) << once.output;
  std::filesystem::rename(once.result, folder + "/once.pdf");
  const ScriptRun twice = RunImposition(
      folder, std::string(kOpenPageNumbers) + "press Apply\npress Apply FirstNum=100\npress Undo\npress Close\n");
  ASSERT_EQ(twice.status, 0) << twice.output;
  EXPECT_TRUE(QpdfCheck(twice.result));
  for (int page = 1; page <= 4; ++page) {
    // The white space in front of a removed statement goes with it.
    auto trimmed = [](std::string text) { return text.erase(text.find_last_not_of(" \n") + 1); };
    const std::string before = trimmed(PageContentText(folder + "/once.pdf", page));
    const std::string after = trimmed(PageContentText(twice.result, page));
    // Every byte but the group identifier of the first run (each run makes its own).
    ASSERT_EQ(after.size(), before.size()) << "page " << page;
    const size_t id = before.find("/GroupID(");
    ASSERT_NE(id, std::string::npos);
    EXPECT_EQ(after.substr(0, id), before.substr(0, id));
    EXPECT_EQ(after.substr(id + 46), before.substr(id + 46));
  }
  EXPECT_EQ(TopLeft(twice.result).size(), 4u);
}

TEST_F(AddNumbersEndToEnd, QuarterTurnedPageAndPeelOff) {
  const std::string folder = TestFolder("AddNumbersE2ERotate");
  MakeFixturePdf(folder + "/in.pdf", {FixturePage{"<< /MediaBox [0 0 300 400] /Rotate 90 >>", {"q Q"}},
                                      FixturePage{"<< /MediaBox [0 0 300 400] >>", {"q Q"}}});
  const ScriptRun run = RunImposition(folder, std::string(kOpenPageNumbers) + "press Apply\npress Close\n");
  ASSERT_EQ(run.status, 0) << run.output;
  std::vector<WordBox> numbers;
  for (const WordBox& b : Boxes(run.result)) numbers.push_back(b);
  ASSERT_EQ(numbers.size(), 2u);
  // pdftotext shows pages as displayed: both at the top left, 18 points in.
  for (const WordBox& b : numbers) {
    EXPECT_NEAR(b.xMin, 18, 0.01) << b.page;
    EXPECT_LT(b.yMin, 18) << b.page;
  }
  // Peel-off takes every stuck-on number away again.
  std::filesystem::rename(run.result, folder + "/in.pdf");
  // The peel-off chooser's first choice is the page numbers; its dialog
  // removes them from every page.
  const ScriptRun peeled =
      RunImposition(folder, "menu VELM:FolidorPlus5:LastTabbedDialog\nanswer OK .E1=0\nanswer OK\n");
  ASSERT_EQ(peeled.status, 0) << peeled.output;
  EXPECT_TRUE(Boxes(peeled.result).empty());
  EXPECT_EQ(PageContentText(peeled.result, 2).find("VELM_pageno"), std::string::npos);
}

TEST_F(AddNumbersEndToEnd, DialogPictures) {
  const std::string folder = TestFolder("AddNumbersE2EShots");
  MakeNumberedPdf(folder + "/in.pdf", 2, 300, 400);
  // The first tab, the disclosure groups open, and the advanced layout.
  const std::string w = "@StickOnTextModelessClass";
  std::string steps = std::string(kOpenPageNumbers) + "shot v4-Numbers.png StickOnTextModelessClass\n";
  steps += "press " + w + " - E1=1 E2=1 E6=1 E5=1\nshot v4-open.png StickOnTextModelessClass\n";
  steps += "press " + w + " - AdvancedUI=1\nshot v4-advanced.png StickOnTextModelessClass\npress Close\n";
  const ScriptRun run = RunImposition(folder, steps);
  ASSERT_EQ(run.status, 0) << run.output;
  ExpectPicture(folder + "/v4-Numbers.png");
  ExpectPicture(folder + "/v4-open.png");
  ExpectPicture(folder + "/v4-advanced.png");
}

// Under the classic interfaces the older designs run modal, and their OK
// runs the command (a modeless dialog without Apply would run nothing).
TEST_F(AddNumbersEndToEnd, ClassicDesignsRunModalAndOkRunsTheCommand) {
  for (const char* design : {"ClassicV3", "ClassicV2"}) {
    SCOPED_TRACE(design);
    const std::string folder = TestFolder(std::string("AddNumbersE2E") + design);
    MakeNumberedPdf(folder + "/in.pdf", 2, 300, 400);
    std::filesystem::create_directories(folder + "/config/Velmar/Preferences");
    ZvCabPtr settings(ZvCabNewInner());
    ZvCabPutBool(settings.get(), (std::string("Last:General:") + design).c_str(), true);
    std::ofstream(folder + "/config/Velmar/Preferences/vfplus5.xml") << ZvCabToXMLString(settings.get());
    const std::string shot = std::string(design) + ".png";
    const ScriptRun run = RunImposition(folder, std::string(kOpenPageNumbers) + "shot " + shot + "\nanswer OK\n");
    ASSERT_EQ(run.status, 0) << run.output;
    ExpectPicture(folder + "/" + shot);
    EXPECT_EQ(TopLeft(run.result).size(), 2u);
    EXPECT_TRUE(QpdfCheck(run.result));
  }
}

// The V2 design numbers "for N pages" from the page shown: on page 3 of 5,
// OK numbers pages 3 to 5 starting at 3.
TEST_F(AddNumbersEndToEnd, ClassicV2NumbersFromTheCurrentPage) {
  const std::string folder = TestFolder("AddNumbersE2EV2Current");
  MakeNumberedPdf(folder + "/in.pdf", 5, 300, 400);
  std::filesystem::create_directories(folder + "/config/Velmar/Preferences");
  ZvCabPtr settings(ZvCabNewInner());
  ZvCabPutBool(settings.get(), "Last:General:ClassicV2", true);
  std::ofstream(folder + "/config/Velmar/Preferences/vfplus5.xml") << ZvCabToXMLString(settings.get());
  const ScriptRun run =
      RunImposition(folder, std::string("menu NextPage\nmenu NextPage\n") + kOpenPageNumbers + "windows\nanswer OK\n");
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_TRUE(QpdfCheck(run.result));
  EXPECT_EQ(TopLeft(run.result), (std::vector<std::pair<int, std::string>>{{3, "3"}, {4, "4"}, {5, "5"}}));
}

// The V2 design has no tabs: its text before and after the number and its
// text-only check box are stuck on as typed (they were emptied as if the
// numbers tab had been chosen).
TEST_F(AddNumbersEndToEnd, ClassicV2KeepsTheTextTyped) {
  struct Case {
    const char* answers;
    std::vector<std::string> words;
  };
  const Case cases[] = {
      {"Before=\"No. \" After=\" of all\"", {"No.", "1", "of", "all"}},
      {"NoNum=1 Before=Draft After=\" copy\"", {"Draft", "copy"}},
      {"FirstNum=7", {"7"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answers);
    const std::string folder = TestFolder("AddNumbersE2EV2Text");
    MakeNumberedPdf(folder + "/in.pdf", 1, 300, 400);
    std::filesystem::create_directories(folder + "/config/Velmar/Preferences");
    ZvCabPtr settings(ZvCabNewInner());
    ZvCabPutBool(settings.get(), "Last:General:ClassicV2", true);
    std::ofstream(folder + "/config/Velmar/Preferences/vfplus5.xml") << ZvCabToXMLString(settings.get());
    const ScriptRun run = RunImposition(folder, std::string("answer OK ") + c.answers + "\n" + kOpenPageNumbers);
    ASSERT_EQ(run.status, 0) << run.output;
    std::vector<std::string> words;
    for (const WordBox& b : Boxes(run.result))
      if (b.yMin < 40) words.push_back(b.text);
    EXPECT_EQ(words, c.words);
  }
}

// The closed position group's summary is shown whole in both layouts (it
// was cut to "top left +18.00,+1..." with the rest only in its tooltip).
TEST_F(AddNumbersEndToEnd, TheClosedGroupsSummariesAreShownWhole) {
  for (const std::string layout : {"", "press @StickOnTextModelessClass - AdvancedUI=1\n"}) {
    SCOPED_TRACE(layout);
    const std::string folder = TestFolder("AddNumbersE2ESummary");
    MakeNumberedPdf(folder + "/in.pdf", 1, 300, 400);
    const ScriptRun run = RunImposition(folder, std::string(kOpenPageNumbers) + layout + "windows\npress Close\n");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("\"top left +18.00,+18.00 points\" tip="), std::string::npos) << run.output;
  }
}

// A centred alignment keeps the across offset (18 points by default), which
// moves the number right of the centre: the tip of the across field's label
// says so, in both layouts.
TEST_F(AddNumbersEndToEnd, TheAcrossLabelSaysItMovesCentredTextFromTheCentre) {
  const std::string tip = std::string(" tip=\"") + GetSystemMessage("dlg.addnumbers.tip.across") + "\"";
  for (const std::string layout : {"", "press @StickOnTextModelessClass - AdvancedUI=1\n"}) {
    SCOPED_TRACE(layout);
    const std::string folder = TestFolder("AddNumbersE2EAcrossTip");
    MakeNumberedPdf(folder + "/in.pdf", 1, 300, 400);
    const ScriptRun run = RunImposition(folder, std::string(kOpenPageNumbers) + layout +
                                                    "press @StickOnTextModelessClass - E1=1\nlayout\nwindows\n"
                                                    "press Close\n");
    ASSERT_EQ(run.status, 0) << run.output;
    const std::size_t at = run.output.find(std::string("\"") + GetSystemMessage("dlg.addnumbers.22") + "\"");
    ASSERT_NE(at, std::string::npos) << run.output;
    const std::string line = run.output.substr(at, run.output.find('\n', at) - at);
    EXPECT_NE(line.find(tip), std::string::npos) << line;
  }
}

// The advanced box switches the layout at once, in the open window (no idle
// step after it), both ways: each layout passes the layout check, the tab row
// is hidden in the advanced layout and back after it, on the tab that the
// values typed imply, and a number typed before each switch is still shown.
TEST_F(AddNumbersEndToEnd, TheAdvancedBoxSwitchesTheLayoutAtOnce) {
  const std::string folder = TestFolder("AddNumbersE2ESwitchInPlace");
  MakeNumberedPdf(folder + "/in.pdf", 1, 300, 400);
  const std::string w = "press @StickOnTextModelessClass - ";
  const ScriptRun run =
      RunImposition(folder, std::string(kOpenPageNumbers) + w + "FirstNum=7\n" + w + "AdvancedUI=1\nlayout\nwindows\n" +
                                w + "Before=abc\n" + w + "AdvancedUI=0\nlayout\nwindows\npress Close\n");
  ASSERT_EQ(run.status, 0) << run.output;
  // The two listings, one window each.
  std::vector<std::string> listings;
  for (std::size_t at = run.output.find("window \""); at != std::string::npos;) {
    const std::size_t next = run.output.find("window \"", at + 1);
    listings.push_back(run.output.substr(at, next == std::string::npos ? std::string::npos : next - at));
    at = next;
  }
  ASSERT_EQ(listings.size(), 2u) << run.output;
  struct Shown {
    const char* line;
    bool advanced, simple;  // shown (not hidden) in each listing
  } const lines[] = {
      {"tabs .Mode \"Numbers and text\"", false, true},
      {"checkbox NoNum ", true, false},
      {"field RepeatNumber \"1\"", true, false},
      {"field FirstNum \"7\"", true, true},
      {"field Before \"abc\"", false, true},
  };
  for (const Shown& l : lines) {
    for (int i = 0; i < 2; ++i) {
      SCOPED_TRACE(std::string(l.line) + (i == 0 ? " advanced" : " simple"));
      bool shown = false;
      std::istringstream in(listings[i]);
      for (std::string line; std::getline(in, line);)
        shown |= line.find(l.line) != std::string::npos && line.find(" hidden") == std::string::npos;
      EXPECT_EQ(shown, i == 0 ? l.advanced : l.simple) << listings[i];
    }
  }
}

// Values answered after the advanced check box in one step: the clicks on the
// group triangles that follow the switch reach the window in its new layout
// (when the switch reopened the window they reached the closed one's freed
// records, a heap use after free under the sanitizers).
TEST_F(AddNumbersEndToEnd, ClicksAfterTheLayoutSwitchInOneAnswer) {
  const std::string folder = TestFolder("AddNumbersE2ESwitchClicks");
  MakeNumberedPdf(folder + "/in.pdf", 1, 300, 400);
  const ScriptRun run = RunImposition(folder, std::string(kOpenPageNumbers) +
                                                  "press @StickOnTextModelessClass - AdvancedUI=1 E1=1 E2=1 E5=1\n"
                                                  "windows\npress Close\n");
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("checkbox AdvancedUI \"Advanced settings\" on"), std::string::npos) << run.output;
}

// A stick-on run whose range holds no page (the page shown is even, the
// filter keeps odd pages) did nothing: it is refused, saying so, and nothing
// is logged (the script's press fails with the message); a run that put
// something on a page is logged with its group, for undo.
TEST_F(AddNumbersEndToEnd, RunsWithNoPageAreRefusedAndNotLogged) {
  struct Case {
    const char* command;
    std::string steps;
    bool stuck;
  };
  const std::string tape = "menu VELM:FolidorPlus5:StickOnMaskingTape\ndrag 20 30 100 80\n";
  const Case cases[] = {
      {"AddNumbers", std::string(kOpenPageNumbers) + kEvenFiveToTen + "press Close\n", true},
      {"AddNumbers",
       std::string(kOpenPageNumbers) +
           "press Apply E5=1 Source:Range:RangeType=SubDoc Source:Range:From=2 Source:Range:To=2 "
           "Source:Range:EvenOdd=Odd\npress Close\n",
       false},
      {"AddMaskingTape", "menu NextPage\n" + tape + "press Apply Source:Range:RangeType=CurrentPage\npress Close\n",
       true},
      {"AddMaskingTape",
       "menu NextPage\n" + tape +
           "press Apply Source:Range:RangeType=CurrentPage Source:Range:EvenOdd=Odd\npress Close\n",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.steps);
    const std::string folder = TestFolder("AddNumbersE2ENoPage");
    MakeNumberedPdf(folder + "/in.pdf", 10, 300, 400);
    const ScriptRun run = RunImposition(folder, c.steps);
    if (!c.stuck) {
      EXPECT_NE(run.status, 0) << run.output;
      EXPECT_NE(
          run.output.find("The range chosen holds no page of the document (it has 10 pages), so nothing was done."),
          std::string::npos)
          << run.output;
      EXPECT_FALSE(std::filesystem::exists(run.result)) << "the script stopped at the refused press";
      continue;
    }
    ASSERT_EQ(run.status, 0) << run.output;
    ZvCabPtr record = ExpectOneHistoryRecord(run.result, c.command);
    ASSERT_TRUE(record);
    EXPECT_NE(ZvCabGetString(record.get(), "Result:GroupID"), nullptr);
  }
}

// A valid document whose page tree holds no pages: the window opens and
// closes again (its preview has nothing to outline), and Apply fails with a
// message instead of numbering nothing; pdfhost never ends on a signal.
TEST_F(AddNumbersEndToEnd, ADocumentWithoutPages) {
  struct Case {
    const char* steps;
    int status;
  } const cases[] = {{"press Close\n", 0}, {"press Apply\npress Close\n", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.steps);
    const std::string folder = TestFolder("AddNumbersE2ENoPages");
    MakeFixturePdf(folder + "/in.pdf", {});
    const ScriptRun run = RunImposition(folder, std::string(kOpenPageNumbers) + c.steps);
    EXPECT_EQ(run.status, c.status) << run.output;
    if (c.status != 0) {
      EXPECT_NE(run.output.find("The document has no pages"), std::string::npos) << run.output;
    }
  }
}

// A document opened by a relative path (the script's "open in.pdf", as
// "pdfhost in.pdf" on a command line) knows the folder that holds it: the
// folder field names it, not the file.
TEST_F(AddNumbersEndToEnd, TheFolderFieldOfADocumentOpenedByARelativePath) {
  const std::string folder = TestFolder("AddNumbersE2EFolderField");
  MakeNumberedPdf(folder + "/in.pdf", 1, 300, 400);
  const ScriptRun run = RunImposition(folder, std::string(kOpenPageNumbers) +
                                                  "press Apply .Mode=Field \"UIFieldSel=Folder of the file\"\n"
                                                  "press Close\n");
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(TopLeft(run.result),
            (std::vector<std::pair<int, std::string>>{{1, std::filesystem::path(folder).filename().string()}}));
}

// The advanced layout's field menu is the recent-fields element: it offers
// a code of the user's own, and the field chosen goes into the text before
// the number.
TEST_F(AddNumbersEndToEnd, TheAdvancedFieldMenuOffersRecentAndOwnFields) {
  const std::string folder = TestFolder("AddNumbersE2EFields");
  MakeNumberedPdf(folder + "/in.pdf", 2, 300, 400);
  const std::string w = "@StickOnTextModelessClass";
  const std::string another = GetSystemMessage("condition.fields.choose.another");
  const ScriptRun run = RunImposition(
      folder, std::string(kOpenPageNumbers) + "press " + w + " - AdvancedUI=1\n" +
                  "answer OK \"S=[Info:Title|Untitled]\"\n" + "press " + w + " - \"UIFieldSel=" + another +
                  "\"\nidle 5\npress \"" + GetSystemMessage("dlg.addnumbers.34") + "\"\npress Apply\npress Close\n");
  ASSERT_EQ(run.status, 0) << run.output;
  std::vector<std::string> words;
  for (const auto& [page, text] : TopLeft(run.result)) words.push_back(text);
  EXPECT_EQ(words, (std::vector<std::string>{"Untitled1", "Untitled2"}));
  // The code of the user's own is offered again next time (the prompt for
  // it runs after the selection: the idle lets it take the queued answer).
  std::ifstream in(run.folder + "/config/Velmar/Preferences/vfplus5.xml");
  std::stringstream xml;
  xml << in.rdbuf();
  EXPECT_NE(xml.str().find("[Info:Title|Untitled]"), std::string::npos);
}

// The advanced field menu offers the page-numbering fields (dates, times,
// the page count), not only those a Condition tests.
TEST_F(AddNumbersEndToEnd, TheAdvancedFieldMenuOffersThePageNumberingFields) {
  const std::string folder = TestFolder("AddNumbersE2EPageCountField");
  MakeNumberedPdf(folder + "/in.pdf", 2, 300, 400);
  const std::string w = "@StickOnTextModelessClass";
  const ScriptRun run = RunImposition(
      folder, std::string(kOpenPageNumbers) + "press " + w + " - AdvancedUI=1\n" + "press " + w +
                  " - \"UIFieldSel=" + GetSystemMessage("dlg.addnumbers.field.pagecount") + "\"\nwindows\npress \"" +
                  GetSystemMessage("dlg.addnumbers.34") + "\"\npress Apply\npress Close\n");
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find(GetSystemMessage("dlg.addnumbers.field.date.yyyymmdd")), std::string::npos);
  EXPECT_NE(run.output.find(GetSystemMessage("dlg.addnumbers.field.time.ddmmyy")), std::string::npos);
  std::vector<std::string> words;
  for (const auto& [page, text] : TopLeft(run.result)) words.push_back(text);
  EXPECT_EQ(words, (std::vector<std::string>{"21", "22"}));  // the page count, then the number
}

// The position summary speaks the dialog's unit; Apply with the modifier
// runs, closes and keeps which groups were open.
TEST_F(AddNumbersEndToEnd, PositionSummaryInTheUnitAndApplyWithTheModifierKeepsTheGroups) {
  const std::string folder = TestFolder("AddNumbersE2EModifier");
  MakeNumberedPdf(folder + "/in.pdf", 2, 300, 400);
  // Recent fonts: Times-Roman, then Helvetica, which the run chooses.
  std::filesystem::create_directories(folder + "/config/Velmar/Preferences");
  ZvCabPtr stored(ZvCabNewInner());
  SZvCab* recent = ZvCabNewInner();
  ZvCabArrayInsertStringCopy(recent, 0, "TR");
  ZvCabArrayInsertStringCopy(recent, 1, "H");
  ZvCabPutCab(stored.get(), "MRU:Font", recent);
  std::ofstream(folder + "/config/Velmar/Preferences/vfplus5.xml") << ZvCabToXMLString(stored.get());
  const std::string w = "@StickOnTextModelessClass";
  const ScriptRun run =
      RunImposition(folder, std::string(kOpenPageNumbers) + "press " + w + " - E1=0 E2=1 .Font=1\nwindows\n" +
                                "modifiers shift\npress Apply\nmodifiers none\nwindows\n");
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("+18.00,+18.00 points"), std::string::npos) << run.output;
  EXPECT_EQ(TopLeft(run.result).size(), 2u);
  EXPECT_EQ(run.output.find("StickOnTextModelessClass", run.output.rfind("Apply")), std::string::npos)
      << "the dialog closed";
  std::ifstream in(run.folder + "/config/Velmar/Preferences/vfplus5.xml");
  std::stringstream xml;
  xml << in.rdbuf();
  bool damaged = true;
  ZvCabPtr settings(ZvCabReadFromBuffer(xml.str().data(), xml.str().size(), &damaged));
  ASSERT_TRUE(settings);
  SZvCab* groups = ZvCabGetCab(settings.get(), "UI:AddNumbers");
  ASSERT_NE(groups, nullptr);
  EXPECT_TRUE(ZvCabGetBool(groups, "E2", false));
  EXPECT_FALSE(ZvCabGetBool(groups, "E1", true));
  // Apply put the font chosen first in the recent fonts, as OK does.
  SZvCab* fonts = ZvCabGetCab(settings.get(), "MRU:Font");
  ASSERT_NE(fonts, nullptr);
  EXPECT_STREQ(ZvCabGetString(fonts, "0"), "H") << run.output;
}

// The recent-font list of a fresh settings folder offers the fonts.
void OfferFonts(const std::string& folder, const std::vector<std::string>& fonts) {
  std::filesystem::create_directories(folder + "/config/Velmar/Preferences");
  ZvCabPtr settings(ZvCabNewInner());
  SZvCab* list = ZvCabNewInner();
  for (size_t i = 0; i < fonts.size(); ++i) ZvCabArrayInsertStringCopy(list, static_cast<ASInt32>(i), fonts[i].c_str());
  ZvCabPutCab(settings.get(), "MRU:Font", list);
  std::ofstream(folder + "/config/Velmar/Preferences/vfplus5.xml") << ZvCabToXMLString(settings.get());
}

constexpr char kAdvanced[] = "press @StickOnTextModelessClass - AdvancedUI=1\n";

// "Ünïcödé 東京" in a CJK font of the machine is stuck on, extracts and
// renders; in the default font the run is refused, naming the character,
// and the document is left as it was.
TEST_F(AddNumbersEndToEnd, TextInAnyScriptWithAFontThatHasIt) {
  const std::string folder = TestFolder("AddNumbersE2EScripts");
  MakeNumberedPdf(folder + "/in.pdf", 2, 300, 400);
  OfferFonts(folder, {"WenQuanYiMicroHei"});
  const ScriptRun run = RunImposition(folder, std::string(kOpenPageNumbers) + kAdvanced +
                                                  "press Apply NoNum=1 \"Before=Ünïcödé 東京\" "
                                                  "\".Font=WenQuanYiMicroHei\"\npress Close\n");
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_TRUE(QpdfCheck(run.result));
  std::vector<std::string> found;
  for (const WordBox& b : Boxes(run.result))
    if (b.yMin < 40) found.push_back(b.text);
  EXPECT_EQ(found, (std::vector<std::string>{"Ünïcödé", "東京", "Ünïcödé", "東京"}));
  // The glyphs are drawn: dark pixels where the text stands (at 72 dpi, 18
  // points in, its baseline 18 points below the top).
  std::string ink;
  RunCommand("pdftoppm -gray -r 72 -f 1 -l 1 -x 18 -y 4 -W 80 -H 16 '" + run.result +
                 "' | tail -c 1280 | od -An -tu1 -v | tr -s ' ' '\\n' | awk '$1 != \"\" && $1 < 128' | wc -l",
             &ink);
  EXPECT_GT(std::stoi(ink), 40) << ink;

  const std::string refusedFolder = TestFolder("AddNumbersE2ERefused");
  MakeNumberedPdf(refusedFolder + "/in.pdf", 2, 300, 400);
  std::string output;
  const int status = RunHeadlessScript(
      refusedFolder,
      "open in.pdf\n" + std::string(kOpenPageNumbers) + kAdvanced + "press Apply NoNum=1 \"Before=Ünïcödé 東京\"\n",
      &output);
  EXPECT_NE(status, 0);
  EXPECT_NE(output.find("The character \"東\" (U+6771) cannot be set in the font Times-Roman"), std::string::npos)
      << output;
  EXPECT_EQ(output.find("progress:"), std::string::npos) << output;
}

// Right-to-left text and a decomposed accent in one session: Hebrew and
// Arabic in a font that has them read back as typed (set in visual order,
// Arabic's letters joined), and "Café" typed with a combining accent prints
// é in the standard font (which refused it) and in an embedded font.
TEST_F(AddNumbersEndToEnd, RightToLeftTextAndDecomposedAccents) {
  const std::string folder = TestFolder("AddNumbersE2ERightToLeft");
  MakeNumberedPdf(folder + "/in.pdf", 1, 300, 400);
  OfferFonts(folder, {"DejaVuSans"});
  const char* decomposed = "Cafe\xCC\x81";
  const ScriptRun run =
      RunImposition(folder, std::string(kOpenPageNumbers) + kAdvanced + "press Apply NoNum=1 \"Before=" + decomposed +
                                "\" Align=BL\n" + "press Apply NoNum=1 \"Before=" + decomposed +
                                "\" Align=BR \".Font=DejaVuSans\"\n" +
                                "press Apply NoNum=1 \"Before=שלום سلام\" Align=TL\npress Close\n");
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_TRUE(QpdfCheck(run.result));
  const std::string text = PdfText(run.result);
  EXPECT_NE(text.find("שלום سلام"), std::string::npos) << text;
  std::vector<std::string> cafes;
  for (const WordBox& b : Boxes(run.result))
    if (b.text.rfind("Caf", 0) == 0) cafes.push_back(b.text);
  EXPECT_EQ(cafes, (std::vector<std::string>{"Café", "Café"})) << text;
}

// A text wider than the page is asked about before the run: no leaves the
// document as it was, yes sticks it on.
TEST_F(AddNumbersEndToEnd, TextWiderThanThePageIsAskedAbout) {
  for (const char* answer : {"Cancel", "OK"}) {
    SCOPED_TRACE(answer);
    const std::string folder = TestFolder(std::string("AddNumbersE2EWide") + answer);
    MakeNumberedPdf(folder + "/in.pdf", 2, 300, 400);
    const ScriptRun run = RunImposition(
        folder,
        std::string(kOpenPageNumbers) + kAdvanced + "answer " + answer +
            "\npress Apply NoNum=1 \"Before=A line of text far too wide for a page three hundred points across\"\n"
            "press Close\n");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("The text runs off the edge of page 1. Stick it on anyway?"), std::string::npos)
        << run.output;
    const bool stuck = PdfText(run.result).find("A line of text") != std::string::npos;
    EXPECT_EQ(stuck, std::string(answer) == "OK");
  }
}

// Marks of every kind one after another (text, art, masking tape, text) on
// pages whose content ends under a flipped matrix outside q/Q, as cairo
// writes it, turned by /Rotate 0, 90, 180 and 270: the last text stands
// upright at the displayed top left however many marks ran before it, and
// the first at the displayed bottom centre.
TEST_F(AddNumbersEndToEnd, SuccessiveMarksStayUprightOnFlippedPages) {
  constexpr char kGroups[] = "press @StickOnTextModelessClass - E1=1 E6=1\n";
  const std::string folder = TestFolder("AddNumbersE2EFlipped");
  std::vector<FixturePage> pages;
  for (int rotate : {0, 90, 180, 270})
    pages.push_back({"<< /MediaBox [0 0 300 400] /Rotate " + std::to_string(rotate) + " >>",
                     {"1 0 0 -1 0 400 cm q 0 0 1 rg 100 100 50 50 re f Q"}});
  MakeFixturePdf(folder + "/in.pdf", pages);
  MakeFixturePdf(folder + "/logo.pdf", {{"<< /MediaBox [0 0 60 30] >>", {"1 0 0 rg 0 0 60 30 re f"}}});
  const ScriptRun run =
      RunImposition(folder, std::string(kOpenPageNumbers) + kAdvanced + kGroups +
                                "press Apply NoNum=1 Before=BOTTOMMARK Align=BC\npress Close\n" +
                                "menu VELM:FolidorPlus5:StickOnArt\nanswer Open file=logo.pdf\n"
                                "press @StickOnArtModelessClass - Path=Browse...\npress Apply\npress Close\n"
                                "menu VELM:FolidorPlus5:StickOnMaskingTape\ndrag 20 30 60 60\n"
                                "press Apply Source:Range:RangeType=AllDoc\npress Close\n" +
                                kOpenPageNumbers + kAdvanced + kGroups +
                                "press Apply NoNum=1 Before=TOPMARK Align=TL\npress Close\n");
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_TRUE(QpdfCheck(run.result));
  int found = 0;
  for (const WordBox& b : Boxes(run.result)) {
    const bool turned = b.page == 2 || b.page == 4;
    const double width = turned ? 400 : 300, height = turned ? 300 : 400;
    if (b.text == "TOPMARK") {
      ++found;
      EXPECT_NEAR(b.xMin, 18, 1) << "page " << b.page;
      EXPECT_LT(b.yMax, 40) << "page " << b.page;
      EXPECT_LT(b.xMax - b.xMin, 80) << "page " << b.page;  // a line across, not up or down the page
    } else if (b.text == "BOTTOMMARK") {
      ++found;
      EXPECT_NEAR((b.xMin + b.xMax) / 2, width / 2 + 18, 2) << "page " << b.page;  // the default offset across
      EXPECT_GT(b.yMin, height - 40) << "page " << b.page;
    }
  }
  EXPECT_EQ(found, 8);
}

}  // namespace
