// The keys and buttons of the wizards and of the small dialogs hanging off
// them, in pdfhost headless: every wizard page shows its buttons in one order
// (Back, Cancel, then Next or Finish at the right), Return goes on as Next
// does and Escape cancels as Cancel does; OK and Cancel of the setup dialogs
// sit as in every other dialog and take the same keys.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ImposeTestSupport.h"
#include "PdfTestSupport.h"
#include "core/messages/MessageTable.h"

namespace {

// The "buttons:" lines that the script wrote, in order.
std::vector<std::string> ButtonLines(const std::string& output) {
  std::vector<std::string> lines;
  size_t at = 0;
  while ((at = output.find("buttons:", at)) != std::string::npos) {
    const size_t end = output.find('\n', at);
    lines.push_back(output.substr(at, end == std::string::npos ? std::string::npos : end - at));
    at = end == std::string::npos ? output.size() : end;
  }
  return lines;
}

// The end of a button row: the texts of the keys, left to right (a page's own
// buttons, such as "Setup...", may stand before them).
std::string Row(std::initializer_list<const char*> keys) {
  std::string row;
  for (const char* key : keys) {
    std::string text = GetSystemMessage(key);
    std::erase(text, '&');
    row += (row.empty() ? "" : " | ") + text;
  }
  return row;
}

bool EndsWith(const std::string& line, const std::string& end) {
  return line.size() > end.size() && line.compare(line.size() - end.size(), end.size(), end) == 0 &&
         (line[line.size() - end.size() - 1] == ' ');
}

class WizardKeys : public ::testing::Test {
 protected:
  void SetUp() override { UseEnglishMessages(); }

  // Runs the steps on a fresh folder with six Letter pages in in.pdf.
  std::string Run(const std::string& name, const std::string& steps) {
    folder_ = TestFolder(name);
    MakeNumberedPdf(folder_ + "/in.pdf", 6, 612, 792);
    std::string out;
    EXPECT_EQ(RunHeadlessScript(folder_, "open in.pdf\n" + steps, &out), 0) << out;
    return out;
  }
  std::string folder_;
};

// Each wizard's first page, then its second reached with Return, then
// cancelled with Escape: the script fails when a key leaves a page open (the
// next answer finds the wrong page) or when Escape goes on to another page.
TEST_F(WizardKeys, EveryWizardShowsOneButtonOrderAndTakesReturnAndEscape) {
  const std::string next = Row({"common.button.back", "common.button.cancel", "common.button.next"});
  for (const char* command : {"nUpPages", "StepAndRepeat", "Booklet", "TrimAndShift", "VariableData", "Partials"}) {
    SCOPED_TRACE(command);
    const std::string out = Run(std::string("keys-") + command, std::string("menu VELM:FolidorPlus5:") + command +
                                                                    "\nbuttons\nanswer <Return>\nbuttons\n"
                                                                    "answer <Escape>\nwait\n");
    const std::vector<std::string> rows = ButtonLines(out);
    ASSERT_EQ(rows.size(), 2u) << out;
    EXPECT_TRUE(EndsWith(rows[0], next)) << rows[0];
    EXPECT_TRUE(EndsWith(rows[1], next)) << rows[1];
  }
  // The shuffle assistant, opened from the shuffle dialog: the same order,
  // Return to its grid page (Finish), Escape back to the shuffle dialog. It
  // opens with the document's own six pages, which a 2 x 2 sheet does not
  // hold exactly, so the count is changed before going on.
  const std::string out = Run("keys-shuffle-assistant",
                              "menu VELM:FolidorPlus5:ShufflePagesForImposing\n"
                              "answer Assistant...\nbuttons\nwindows\n"
                              "answer <Return> PreviewRows=2 PreviewCols=2 PageCount=8\n"
                              "buttons\nanswer <Escape>\nanswer Cancel\nwait\n");
  EXPECT_NE(out.find("field PageCount \"6\""), std::string::npos) << out;
  const std::vector<std::string> rows = ButtonLines(out);
  ASSERT_EQ(rows.size(), 2u) << out;
  EXPECT_TRUE(EndsWith(rows[0], next)) << rows[0];
  EXPECT_TRUE(EndsWith(rows[1], Row({"common.button.back", "common.button.cancel", "common.button.finish"})))
      << rows[1];
}

// Return through all three pages of the n-up wizard finishes it as the
// buttons would: six pages 2 x 2 on Letter sheets make two sheets.
TEST_F(WizardKeys, ReturnFinishesTheNupWizard) {
  Run("keys-nup-finish",
      "menu VELM:FolidorPlus5:nUpPages\nanswer <Return> UseScale=1\nanswer <Return>\n"
      "buttons\nanswer <Return> Page=\"US Letter\"\nwait\nsaveas out.pdf\n");
  DocPtr doc = OpenPdf(folder_ + "/out.pdf");
  ASSERT_TRUE(doc);
  EXPECT_EQ(PDDocGetNumPages(doc.get()), 2);
}

// The setup dialogs of the n-up wizard's pages 2 and 3 and the crop-mark
// dialogs: OK at the right after Cancel, Return stores (the flow chosen in
// the flow dialog reaches the remembered parameters), Escape cancels.
TEST_F(WizardKeys, SetupDialogsPutOkLastAndTakeTheKeys) {
  const std::string okRow = Row({"common.button.cancel", "common.button.ok"});
  const std::string out = Run("keys-nup-dialogs",
                              "menu VELM:FolidorPlus5:nUpPages\nanswer Next UseScale=1\n"
                              "answer 204 UseMgn=1 203=1\nbuttons\nanswer <Escape>\n"      // margins and gutters
                              "answer 206 CropMarks=1\nbuttons\nanswer <Return>\n"         // crop marks
                              "answer Next\nanswer Alignment\nbuttons\nanswer <Escape>\n"  // alignment
                              "answer Flow\nbuttons\nanswer <Return> DoubleSideMode=Horizontal\n"
                              "answer Finish Page=\"US Letter\"\nwait\n");
  const std::vector<std::string> rows = ButtonLines(out);
  ASSERT_EQ(rows.size(), 4u) << out;
  // The crop-mark dialog's own buttons (style, defaults) come first.
  for (const std::string& row : rows) EXPECT_TRUE(EndsWith(row, okRow)) << row;
  ScriptRun run;
  run.folder = folder_;
  ZvCabPtr last = RememberedParams(run, "Nup");
  ASSERT_TRUE(last);
  EXPECT_EQ(ZvCabGetAtom(last.get(), "DoubleSideMode", ASAtomNull), ASAtomFromString("Horizontal"));
}

}  // namespace

namespace {

// The modeless marking dialogs close with Escape as their Close button does.
TEST_F(WizardKeys, EscapeClosesTheModelessMarkingDialogs) {
  for (const auto& [command, window] :
       {std::pair{"DefineBleeds", "DefineBleedModelessClass"}, std::pair{"StickOnArt", "StickOnArtModelessClass"},
        std::pair{"StickOnMaskingTape", "AddMaskModelessClass"}}) {
    SCOPED_TRACE(command);
    const std::string out =
        Run(std::string("keys-modeless-") + command,
            std::string("menu VELM:FolidorPlus5:") + command + "\nwindows\nanswer @" + window + " <Escape>\nwindows\n");
    const size_t first = out.find(std::string("class=") + window);
    ASSERT_NE(first, std::string::npos) << out;
    EXPECT_EQ(out.find(std::string("class=") + window, first + 1), std::string::npos) << out;
  }
}

}  // namespace

namespace {

// The lines of `windows` output that start with the text, in order.
std::vector<std::string> WizardPlaceLines(const std::string& out, const std::string& start) {
  std::vector<std::string> lines;
  for (std::size_t at = out.find(start); at != std::string::npos; at = out.find(start, at + 1))
    lines.push_back(out.substr(at, out.find('\n', at) - at));
  return lines;
}

// Every wizard's pages open where its user last moved one of them: the page
// after a moved one, the first page when the wizard opens again in the same
// run, and after a restart. The shuffle assistant's two pages and the data
// merge wizard, built anew at every opening, keep the place as the others do.
TEST_F(WizardKeys, EveryWizardOpensWhereItsUserLastMovedIt) {
  struct SWizard {
    const char* opens;   // the steps that open its first page
    const char* first;   // the first page's title
    const char* next;    // the answer that goes on to the second page
    const char* second;  // the second page's title
    const char* closes;  // the steps that cancel it
  };
  const SWizard wizards[] = {
      {"menu VELM:FolidorPlus5:nUpPages\n", "N-up pages (1 of 3)", "answer Next UseScale=1\n",
       "N-up pages (2 of 3): margins and marks", "answer Cancel\nwait\n"},
      {"menu VELM:FolidorPlus5:StepAndRepeat\n", "Step and repeat (1 of 3)", "answer Next\n",
       "Step and repeat (2 of 3): margins and marks", "answer Cancel\nwait\n"},
      {"menu VELM:FolidorPlus5:Booklet\n", "Booklet (1 of 5): prepare", "answer Next\n", "Booklet (2 of 5): sheet size",
       "answer Cancel\nwait\n"},
      {"menu VELM:FolidorPlus5:ShufflePagesForImposing\nanswer Assistant...\n", "Shuffle assistant: sheet",
       "answer Next PreviewRows=2 PreviewCols=2 PageCount=8\n", "Shuffle assistant: page numbers",
       "answer Cancel\nanswer Cancel\nwait\n"},
      {"menu VELM:FolidorPlus5:VariableData\n", "Data merge: pages", "answer Next MasterMode=Existing NewDoc=0\n",
       "Data merge: data file", "answer Cancel\nwait\n"},
      {"menu VELM:FolidorPlus5:Partials\n", "Split and merge: pieces", "answer Next\n", "Split and merge: commands",
       "answer Cancel\nwait\n"},
      {"menu VELM:FolidorPlus5:TrimAndShift\n", "Trim and shift: pages", "answer Next\n", "Trim and shift: trim",
       "answer Cancel\nwait\n"},
  };
  std::string moving;
  std::string reopening;
  int place = 0;
  for (const SWizard& w : wizards) {
    const std::string at = std::to_string(20 + 10 * place) + " " + std::to_string(30 + 10 * place);
    ++place;
    moving += std::string(w.opens) + "move \"" + w.first + "\" " + at + "\n" + w.next + "windows\n" + w.closes +
              w.opens + "windows\n" + w.closes;
    reopening += std::string(w.opens) + "windows\n" + w.closes;
  }
  const std::string out = Run("wizard-places", moving);
  const std::string again = [&] {
    std::string text;
    EXPECT_EQ(RunHeadlessScript(folder_, "open in.pdf\n" + reopening, &text), 0) << text;
    return text;
  }();
  place = 0;
  for (const SWizard& w : wizards) {
    SCOPED_TRACE(w.first);
    const std::string at = " at=" + std::to_string(20 + 10 * place) + "," + std::to_string(30 + 10 * place);
    ++place;
    const std::vector<std::string> second = WizardPlaceLines(out, std::string("window \"") + w.second + "\"");
    ASSERT_EQ(second.size(), 1u) << out;
    EXPECT_TRUE(second[0].ends_with(at)) << second[0];
    const std::vector<std::string> first = WizardPlaceLines(out, std::string("window \"") + w.first + "\"");
    ASSERT_EQ(first.size(), 1u) << out;
    EXPECT_TRUE(first[0].ends_with(at)) << first[0];
    const std::vector<std::string> restarted = WizardPlaceLines(again, std::string("window \"") + w.first + "\"");
    ASSERT_EQ(restarted.size(), 1u) << again;
    EXPECT_TRUE(restarted[0].ends_with(at)) << restarted[0];
  }
}

}  // namespace
