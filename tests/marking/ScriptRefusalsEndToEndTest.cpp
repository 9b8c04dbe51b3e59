// A headless script whose answer a dialog refuses (a field that failed its
// check, Play with nothing remembered) fails at once with a message naming
// the dialog and the field, instead of leaving the dialog open and ending
// with 0. The cases run as separate pdfhost runs, side by side.
#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <string>
#include <vector>

#include "ImposeTestSupport.h"
#include "PdfTestSupport.h"

namespace {

struct RefusalCase {
  const char* name;
  std::string steps;
  std::vector<std::string> expected;  // parts of the failure message
};

// Runs each case's steps after opening a document of that many pages, each in
// a folder of its own, side by side; checks that each run failed with the
// case's parts of the message, and answers the runs in the cases' order.
std::vector<ScriptRun> RunEachCaseSideBySide(const std::vector<RefusalCase>& cases, int pages) {
  std::vector<std::future<ScriptRun>> started;
  for (const RefusalCase& c : cases) {
    const std::string folder = TestFolder(std::string("refusal-") + c.name);
    MakeNumberedPdf(folder + "/in.pdf", pages, 300, 400);
    started.push_back(
        std::async(std::launch::async, [folder, steps = c.steps] { return RunImposition(folder, steps); }));
  }
  std::vector<ScriptRun> runs;
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    runs.push_back(started[i].get());
    const ScriptRun& run = runs.back();
    EXPECT_NE(run.status, 0) << run.output;
    for (const std::string& part : cases[i].expected) EXPECT_NE(run.output.find(part), std::string::npos) << run.output;
  }
  return runs;
}

TEST(ScriptRefusalsEndToEnd, ARefusedFieldFailsTheScriptNamingTheDialogAndTheField) {
  const std::string numbers = "menu VELM:FolidorPlus5:StickOnPageNumbers\npress Apply ";
  const std::string addNumbers = "the dialog \"Stick on page numbers and text\" refused ";
  const std::vector<RefusalCase> cases = {
      {"first-letters", "FirstNum=12a\n", {addNumbers + "\"12a\" in the field \"FirstNum\" (\"First number\")"}},
      {"first-empty", "FirstNum=\n", {addNumbers + "the field \"FirstNum\""}},
      {"first-ten-digits", "FirstNum=1234567890\n", {addNumbers + "\"1234567890\" in the field \"FirstNum\""}},
      {"size-zero", "Size=0\n", {addNumbers + "\"0\" in the field \"Size\"", ": A number from 1 to 999."}},
      {"offset-letters",
       "XOff=abc\n",
       {addNumbers + "\"abc\" in the field \"XOff\": A length in points, such as 12.5.\n"}},
      {"offset-unit",
       "XOff=3mm\n",
       {addNumbers + "\"3mm\" in the field \"XOff\": A length in points, such as 12.5.\n"}},
  };
  std::vector<std::future<ScriptRun>> runs;
  for (const RefusalCase& c : cases) {
    const std::string folder = TestFolder(std::string("refusal-") + c.name);
    MakeNumberedPdf(folder + "/in.pdf", 2, 300, 400);
    runs.push_back(std::async(std::launch::async, [folder, steps = numbers + c.steps] {
      return RunImposition(folder, steps + "press Close\n");
    }));
  }
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    const ScriptRun run = runs[i].get();
    EXPECT_NE(run.status, 0) << run.output;
    // The step that pressed Apply fails, not a later one.
    EXPECT_NE(run.output.find(":3: press: "), std::string::npos) << run.output;
    for (const std::string& part : cases[i].expected) EXPECT_NE(run.output.find(part), std::string::npos) << run.output;
  }
}

// Counts of 0 in Create sample and Insert pages (answers queued before the
// menu step), and Play with nothing remembered.
TEST(ScriptRefusalsEndToEnd, CountsOfZeroAndPlayWithNothingRememberedFailTheScript) {
  const std::vector<RefusalCase> cases = {
      {"sample-zero",
       "answer 1 Count=0\nmenu VELM:FolidorPlus5:CreateSample\n",
       {"the dialog \"Create sample document\" refused \"0\" in the field \"Count\"",
        ": A whole number of at least 1."}},
      {"insert-zero",
       "answer OK Count=0\nmenu VELM:FolidorPlus5:InsertBlankPages\n",
       {"the dialog \"Insert pages\" refused \"0\" in the field \"Count\""}},
      {"play-nothing",
       "menu VELM:FolidorPlus5:Playback\npress Play Mode=1\n",
       // With nothing remembered Play is disabled: the press fails the script at once.
       {"press: the button \"Play\" is disabled"}},
  };
  RunEachCaseSideBySide(cases, 2);
}

// Names, name patterns and shuffle rules a dialog cannot take are refused
// beside their fields, as a field's own check does, not by an alert: an
// empty shuffle rule and one naming a page beyond the group, a page count the
// shuffle assistant's sheet cannot take, a place of its grid without a page
// number (the first such place is named), a name pattern of split and merge
// without the piece number, and an empty name in Remember.
TEST(ScriptRefusalsEndToEnd, NamesPatternsAndShuffleRulesAreRefusedBesideTheirFields) {
  const std::string shuffle = "the dialog \"Shuffle pages for imposing\" refused ";
  const std::string assistant = "menu VELM:FolidorPlus5:ShufflePagesForImposing\nanswer Assistant...\n";
  const std::vector<RefusalCase> cases = {
      {"rule-empty",
       "answer OK Order=\"\" GroupSize=4\nmenu VELM:FolidorPlus5:ShufflePagesForImposing\n",
       {shuffle + "the field \"Order\": Enter an order list for the shuffle."}},
      {"rule-outside",
       "answer OK Order=\"1 2 99\" GroupSize=4\nmenu VELM:FolidorPlus5:ShufflePagesForImposing\n",
       {shuffle + "\"1 2 99\" in the field \"Order\": The order list names page 99"}},
      {"assistant-count",
       assistant + "answer Next PreviewRows=2 PreviewCols=2 PageCount=7\n",
       {"the dialog \"Shuffle assistant: sheet\" refused \"7\" in the field \"PageCount\""}},
      {"assistant-place",
       assistant + "answer Next PreviewRows=2 PreviewCols=2 PageCount=8\nanswer Finish 2=\"\"\n",
       {"the dialog \"Shuffle assistant: page numbers\" refused the field \"2\": Type a page number in every place."}},
      {"pattern",
       "menu VELM:FolidorPlus5:Partials\nanswer Next\nanswer Next\n"
       "answer Finish MergeType=LeaveSplit WriteFileName=abc\n",
       {"the dialog \"Split and merge: result\" refused \"abc\" in the field \"WriteFileName\": The name pattern must "
        "hold the piece number"}},
      {"remember-name",
       "answer OK Count=1\nmenu VELM:FolidorPlus5:InsertBlankPages\nwait\nanswer OK Name=\"\"\n"
       "menu VELM:FolidorPlus5:Remember\n",
       {"the dialog \"Remember\" refused the field \"Name\": Enter a name."}},
  };
  for (const ScriptRun& run : RunEachCaseSideBySide(cases, 8))
    EXPECT_EQ(run.output.find("alert:"), std::string::npos) << run.output;
}

// Values the run would refuse are refused beside their fields, with the
// reason, before anything runs: the n-up wizard's margin as letters (which
// read as 0) or below 0 (which was imposed), a bleed margin below 0 (which
// put the bleed box inside the trim box) and one that leaves no page inside a
// 612 x 792 page (which inverted the trim box, found by the command's check as
// the dialog is verified), and a move after a page the document does not
// have (which the run refused only after the dialog had closed).
TEST(ScriptRefusalsEndToEnd, ValuesTheRunWouldRefuseAreRefusedBesideTheirFields) {
  const std::string nup = "answer Next\nanswer Next UseMgn=1 Margin=";
  const std::string bleeds = "menu VELM:FolidorPlus5:DefineBleeds\npress Apply Request=Fixed Outside=0 Margin=";
  struct Case {
    const char* name;
    std::string steps;
    std::vector<std::string> expected;  // parts of the failure message
  };
  const std::vector<Case> cases = {
      {"nup-margin-letters",
       nup + "abc\nmenu VELM:FolidorPlus5:nUpPages\n",
       {"refused \"abc\" in the field \"201\" (\"Margin\"): A length of 0 or more in points, such as 12.5."}},
      {"nup-margin-negative",
       nup + "-5\nmenu VELM:FolidorPlus5:nUpPages\n",
       {"refused \"-5\" in the field \"201\" (\"Margin\"): A length of 0 or more in points, such as 12.5."}},
      {"bleed-negative",
       bleeds + "-3\n",
       {"refused \"-3\" in the field \"Margin\": A length of 0 or more in points, such as 12.5."}},
      {"bleed-no-page",
       bleeds + "400\n",
       {"refused \"400\" in the field \"Margin\": Page 1 is 612.00 points wide or high as shown: margins of "
        "800.00 points on its two sides leave no trimmed page inside it."}},
      {"move-after-page-12",
       "answer OK Action=MovePages Source:Range:From=1 Source:Range:To=1 MoveWhere=AfterNum MoveAfterPage=12\n"
       "menu VELM:FolidorPlus5:ImpDoc\n",
       {"refused \"12\" in the field \"MoveAfterPage\": The document has no such page: it has 2 pages."}},
  };
  std::vector<std::future<ScriptRun>> runs;
  for (const Case& c : cases) {
    const std::string folder = TestFolder(std::string("refusal-") + c.name);
    MakeNumberedPdf(folder + "/in.pdf", 2, 612, 792);
    runs.push_back(
        std::async(std::launch::async, [folder, script = c.steps] { return RunImposition(folder, script); }));
  }
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    const ScriptRun run = runs[i].get();
    EXPECT_NE(run.status, 0) << run.output;
    for (const std::string& part : cases[i].expected) EXPECT_NE(run.output.find(part), std::string::npos) << run.output;
    EXPECT_FALSE(std::filesystem::exists(run.result)) << "nothing ran";
  }
}

}  // namespace
