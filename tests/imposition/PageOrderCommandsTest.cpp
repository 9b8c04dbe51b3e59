// The even/odd, reverse and join commands: the even/odd dialog's OK check,
// the describers and the even/odd command's claim to work from a document
// onto itself (without windows); then end to end through pdfhost headless on
// documents whose pages carry their numbers: odd pages first, reversing into
// a new document, joining the current page and the next, and the refusals
// of join (last page current, a replay on three pages).
#include <gtest/gtest.h>

#include <filesystem>

#include <string>
#include <vector>

#include "commands/ProcMan.h"
#include "core/cabinet/ZvCab.h"
#include "core/messages/MessageTable.h"
#include "imposition/PageOrderCommands.h"
#include "ImposeTestSupport.h"
#include "PdfTestSupport.h"
#include "ShuffleTestSupport.h"

namespace {

// A null action leaves the "Action" key out of the cabinet altogether, which is how the describer
// test gets its "(absent)" row. The three flags are written even when false, so a row states them
// outright and does not lean on the command's defaults.
ZvCabPtr EvenOdd(const char* action, bool newDoc, bool reverseEven, bool flipEven) {
  ZvCabPtr params(ZvCabNewInner());
  if (action) ZvCabPutAtom(params.get(), "Action", ASAtomFromString(action));
  ZvCabPutBool(params.get(), "NewDoc", newDoc);
  ZvCabPutBool(params.get(), "ReverseEven", reverseEven);
  ZvCabPutBool(params.get(), "FlipEven", flipEven);
  return params;
}

// Selects English before each test body, so the texts looked up by key and the texts the commands
// produce are in the same language. The end-to-end tests inherit this.
class PageOrderCommands : public ::testing::Test {
 protected:
  void SetUp() override { UseEnglishMessages(); }
};

// Calls the OK check directly with a page count, so no document is opened. Rows that differ in one
// field show what decides: "OddsFirst" on 2 pages is refused when interactive and accepted when
// not, and "No" into a new document on 8 pages shows the same question twice, passing with button
// 1 and failing with button 2.
TEST_F(PageOrderCommands, EvenOddOkCheck) {
  struct Case {
    const char* action;
    bool newDoc, reverseEven, flipEven, interactive;
    int pages;   // the front document's page count (-1: none)
    int button;  // the answer to a question
    bool ok;
    const char* key;  // the message shown (null: none)
  } const cases[] = {
      {"OddsFirst", false, false, false, true, 2, 1, false, "pagemg.6.lessthanthree"},
      {"OddsFirst", false, false, false, true, 3, 1, true, nullptr},
      {"OddsFirst", false, false, false, false, 2, 1, true, nullptr},
      {"No", false, false, false, true, 8, 1, false, "pagemg.6.willdonothing"},
      {"No", true, false, false, true, 8, 1, true, "pagemg.6.willjustcopy"},
      {"No", true, false, false, true, 8, 2, false, "pagemg.6.willjustcopy"},
      {"No", false, true, false, true, 1, 1, false, "pagemg.6.justonepage"},
      {"No", false, false, true, false, 1, 1, true, nullptr},
      {"No", false, true, true, true, 2, 1, true, nullptr},
      // An unknown action counts as "No".
      {"Sideways", false, false, false, true, 8, 1, false, "pagemg.6.willdonothing"},
      {"Split", false, false, false, true, 1, 1, true, nullptr},
      {"Merge", false, false, false, true, -1, 1, true, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.action) + " pages " + std::to_string(c.pages));
    // Has to exist before the check runs, since it supplies the button and collects the texts. A
    // new one for each case keeps the count below to that case's messages.
    AlertAnswers answers(c.button);
    ZvCabPtr values = EvenOdd(c.action, c.newDoc, c.reverseEven, c.flipEven);
    EXPECT_EQ(EvenOddValuesOk(values.get(), c.interactive, c.pages), c.ok);
    // The size is asserted first because the next line indexes the list. The text is searched, not
    // compared whole, so the alert may hold more than the message itself.
    if (c.key) {
      ASSERT_EQ(answers.Texts().size(), 1u);
      EXPECT_NE(answers.Texts()[0].find(Msg(c.key)), std::string::npos) << answers.Texts()[0];
    } else {
      EXPECT_TRUE(answers.Texts().empty());
    }
  }
}

// Each row has ReverseEven on and FlipEven off, hence the "yes" and "no" endings. "Split" and
// "Merge" get a single line although the same flags are set, and they are also the two that must
// not claim to work in place. An absent action is expected to read exactly like "No".
TEST_F(PageOrderCommands, DescribersAndInPlaceClaim) {
  const std::string yes = Msg("common.yesword"), no = Msg("common.noword");
  struct Case {
    const char* action;
    std::vector<std::string> lines;
    bool inPlace;
  } const cases[] = {
      {"No", {Msg("uivf.eodd.desc.1"), Msg("uivf.eodd.desc.10") + yes, Msg("uivf.eodd.desc.11") + no}, true},
      {"OddsFirst", {Msg("uivf.eodd.desc.2"), Msg("uivf.eodd.desc.10") + yes, Msg("uivf.eodd.desc.11") + no}, true},
      {"Split", {Msg("uivf.eodd.desc.3")}, false},
      {"Merge", {Msg("uivf.eodd.desc.4")}, false},
      {nullptr, {Msg("uivf.eodd.desc.1"), Msg("uivf.eodd.desc.10") + yes, Msg("uivf.eodd.desc.11") + no}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.action ? c.action : "(absent)");
    ZvCabPtr params = EvenOdd(c.action, false, true, false);
    EXPECT_EQ(DescriptionLines(CmdMgrEvenOddShuffleDescriber(nullptr, params.get())), c.lines);
    EXPECT_EQ(EvenOddPropertyCanHandleAToA(nullptr, params.get()) != 0, c.inPlace);
  }
  // The same cabinet serves three checks in order: empty it describes nothing, with NewDoc set it
  // gives one line, and the join describer then gives no lines although NewDoc is still set.
  ZvCabPtr reverse(ZvCabNewInner());
  EXPECT_TRUE(DescriptionLines(CmdMgrReverseDocumentDescriber(nullptr, reverse.get())).empty());
  ZvCabPutBool(reverse.get(), "NewDoc", true);
  EXPECT_EQ(DescriptionLines(CmdMgrReverseDocumentDescriber(nullptr, reverse.get())),
            std::vector<std::string>{Msg("common.desc.newdoc")});
  EXPECT_TRUE(DescriptionLines(CmdMgrJoin2PagesDescriber(nullptr, reverse.get())).empty());
}

TEST_F(PageOrderCommands, JoinReplayWithoutWindowNeedsTwoPages) {
  const std::string folder = TestFolder("join-replay");
  for (int pages : {3, 2}) {
    SCOPED_TRACE(pages);
    const std::string path = MakeNumberedPdf(folder + "/in" + std::to_string(pages) + ".pdf", pages, 200, 200);
    DocPtr doc = OpenPdf(path);
    ASSERT_TRUE(doc);
    ZvCabPtr process(ZvCabNewInner());
    // The start callback receives only the process cabinet and a null, so the document has to be
    // tied to that cabinet before the call.
    ProcManCheckSourceChangeDoc(process.get(), nullptr, doc.get());
    ZvCabPutBool(process.get(), "Params:Interactive", false);
    const EProcManOutcome outcome = Join2PagesCallBackStart(process.get(), nullptr);
    if (pages == 3) {
      EXPECT_EQ(outcome, kProcManStopped);
      // The count shows that the stopped run left the pages alone; with two pages the join goes
      // through and leaves one.
      EXPECT_EQ(PDDocGetNumPages(doc.get()), 3);
    } else {
      EXPECT_EQ(outcome, kProcManDone);
      EXPECT_EQ(PDDocGetNumPages(doc.get()), 1);
    }
  }
}

// ---- End to end

class PageOrderEndToEnd : public PageOrderCommands {};

// Five pages make the halves unequal: 1, 3, 5 come first, then 2, 4. The answer follows the menu
// item here because the dialog must still be open for the screenshot.
TEST_F(PageOrderEndToEnd, OddPagesFirst) {
  const std::string folder = TestFolder("evenodd-oddsfirst");
  MakeNumberedPdf(folder + "/in.pdf", 5, 200, 200);
  ScriptRun run = RunImposition(folder,
                                "menu VELM:FolidorPlus5:ShuffleEvenOdd\n"
                                "shot evenodd-dialog.png\n"
                                "answer OK Action=OddsFirst\n");
  ASSERT_EQ(run.status, 0) << run.output;
  ASSERT_TRUE(QpdfCheck(run.result));
  EXPECT_EQ(PageNumbersOf(run.result, 5), (std::vector<int>{1, 3, 5, 2, 4}));
  ExpectOneHistoryRecord(run.result, "EvenOddShuffle");
  ExpectPicture(folder + "/evenodd-dialog.png");
}

// Answer 1 to the prompt asks for a new document; the in-place test below gives 2.
TEST_F(PageOrderEndToEnd, ReverseIntoANewDocumentLeavesTheSource) {
  const std::string folder = TestFolder("reverse-newdoc");
  MakeNumberedPdf(folder + "/in.pdf", 4, 200, 200);
  // The prompt's answer is queued before the menu item; the new document
  // comes to the front, and closing it leaves the source in front.
  ScriptRun run = RunImposition(folder,
                                "answer 1\n"
                                "menu VELM:FolidorPlus5:ReversePages\n"
                                "wait\n"
                                "saveas reversed.pdf\n"
                                "close\n");
  ASSERT_EQ(run.status, 0) << run.output;
  ASSERT_TRUE(QpdfCheck(folder + "/reversed.pdf"));
  EXPECT_EQ(PageNumbersOf(folder + "/reversed.pdf", 4), (std::vector<int>{4, 3, 2, 1}));
  // With the reversed copy closed, the result is taken from the source, which must still run 1 to
  // 4.
  EXPECT_EQ(PageNumbersOf(run.result, 4), (std::vector<int>{1, 2, 3, 4}));
}

TEST_F(PageOrderEndToEnd, ReverseInPlace) {
  const std::string folder = TestFolder("reverse-inplace");
  MakeNumberedPdf(folder + "/in.pdf", 3, 200, 200);
  ScriptRun run = RunImposition(folder, "answer 2\nmenu VELM:FolidorPlus5:ReversePages\n");
  ASSERT_EQ(run.status, 0) << run.output;
  ASSERT_TRUE(QpdfCheck(run.result));
  EXPECT_EQ(PageNumbersOf(run.result, 3), (std::vector<int>{3, 2, 1}));
  ExpectOneHistoryRecord(run.result, "ReversePageOrder");
  ZvCabPtr last = RememberedParams(run, "ReversePageOrder");
  ASSERT_TRUE(last);
  // The fallback is true, so a remembered cabinet without "NewDoc" fails here just as a wrong
  // value would.
  EXPECT_FALSE(ZvCabGetBool(last.get(), "NewDoc", true));
}

// NextPage moves from page 1 to page 2, so the join takes 2 and 3. Four pages become three, with 1
// and 4 on either side of the joined page.
TEST_F(PageOrderEndToEnd, JoinCurrentPageAndTheNext) {
  const std::string folder = TestFolder("join");
  MakeNumberedPdf(folder + "/in.pdf", 4, 200, 300);
  ScriptRun run = RunImposition(folder, "menu NextPage\nmenu VELM:FolidorPlus5:JoinTwoPages\n");
  ASSERT_EQ(run.status, 0) << run.output;
  ASSERT_TRUE(QpdfCheck(run.result));
  DocPtr doc = OpenPdf(run.result);
  ASSERT_TRUE(doc);
  ASSERT_EQ(PDDocGetNumPages(doc.get()), 3);
  // Only the outer entries are compared, as the middle page carries two numbers and is examined
  // through its text layout instead.
  EXPECT_EQ(PageNumbersOf(run.result, 3)[0], 1);
  EXPECT_EQ(PageNumbersOf(run.result, 3)[2], 4);
  // Page 2 shows 2 and 3 side by side: one line, 2 left of 3.
  std::string layout;
  RunCommand("pdftotext -layout -f 2 -l 2 '" + run.result + "' -", &layout);
  const std::size_t two = layout.find('2'), three = layout.find('3');
  ASSERT_NE(two, std::string::npos) << layout;
  ASSERT_NE(three, std::string::npos) << layout;
  EXPECT_LT(two, three) << layout;
  // Both searches reach the same line end only if the numbers share a line. For "2   3" and a
  // newline both give 5; with each number on its own line they would give 1 and 3.
  EXPECT_EQ(layout.find('\n', two), layout.find('\n', three)) << layout;
}

// Join asks first. Headless, the question takes an answer queued for it
// (its buttons are OK and Cancel) and otherwise its default, yes.
TEST_F(PageOrderEndToEnd, JoinQuestionTakesAQueuedAnswer) {
  const struct Case {
    const char* answer;  // queued before the menu item; null: none
    int pages;           // pages of the result
  } cases[] = {{"Cancel", 4}, {"OK", 3}, {nullptr, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer ? c.answer : "none");
    const std::string folder = TestFolder(std::string("join-question-") + (c.answer ? c.answer : "none"));
    MakeNumberedPdf(folder + "/in.pdf", 4, 200, 300);
    // Without an answer no "answer" line is written at all, which leaves the question to its
    // default.
    ScriptRun run = RunImposition(folder, std::string(c.answer ? std::string("answer ") + c.answer + "\n" : "") +
                                              "menu VELM:FolidorPlus5:JoinTwoPages\n");
    ASSERT_EQ(run.status, 0) << run.output;
    // The question must appear in the output in all three cases, so the default answer does not
    // mean it was skipped. Cancelling still ends the script with status 0.
    EXPECT_NE(run.output.find(Msg("impmenu1.confirm.join")), std::string::npos) << run.output;
    DocPtr doc = OpenPdf(run.result);
    ASSERT_TRUE(doc);
    EXPECT_EQ(PDDocGetNumPages(doc.get()), c.pages);
  }
}

// NextPage makes page 2 of 2 current, so there is no following page to join. The script is run
// directly and its status is not checked, because the refusal fails a step.
TEST_F(PageOrderEndToEnd, JoinRefusesTheLastPage) {
  const std::string folder = TestFolder("join-last");
  MakeNumberedPdf(folder + "/in.pdf", 2, 200, 300);
  std::string out;
  RunHeadlessScript(folder, "open in.pdf\nmenu NextPage\nmenu VELM:FolidorPlus5:JoinTwoPages\nwait\nsaveas out.pdf\n",
                    &out);
  EXPECT_NE(out.find(Msg("impmenu1.cannotjoinlastpage")), std::string::npos) << out;
  // Reads the input back from disk to show that both pages are still there in order.
  EXPECT_EQ(PageNumbersOf(folder + "/in.pdf", 2), (std::vector<int>{1, 2}));
  // The refusal fails the script's step, so the saveas after it may not run.
  if (std::filesystem::exists(folder + "/out.pdf")) {
    DocPtr doc = OpenPdf(folder + "/out.pdf");
    ASSERT_TRUE(doc);
    EXPECT_EQ(PDDocGetNumPages(doc.get()), 2);
  }
}

}  // namespace
