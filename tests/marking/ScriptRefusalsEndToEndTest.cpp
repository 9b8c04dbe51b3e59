// A headless script whose answer a dialog refuses (a field that failed its
// check, Play with nothing remembered) fails at once with a message naming
// the dialog and the field, instead of leaving the dialog open and ending
// with 0. The cases run as separate pdfhost runs, side by side.
#include <gtest/gtest.h>

#include <future>
#include <string>
#include <vector>

#include "ImposeTestSupport.h"
#include "PdfTestSupport.h"

namespace {

struct RefusalCase {
  const char* name;
  const char* steps;
  std::vector<std::string> expected;  // parts of the failure message
};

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
  std::vector<std::future<ScriptRun>> runs;
  for (const RefusalCase& c : cases) {
    const std::string folder = TestFolder(std::string("refusal-") + c.name);
    MakeNumberedPdf(folder + "/in.pdf", 2, 300, 400);
    runs.push_back(std::async(std::launch::async,
                              [folder, steps = std::string(c.steps)] { return RunImposition(folder, steps); }));
  }
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    const ScriptRun run = runs[i].get();
    EXPECT_NE(run.status, 0) << run.output;
    for (const std::string& part : cases[i].expected) EXPECT_NE(run.output.find(part), std::string::npos) << run.output;
  }
}

}  // namespace
