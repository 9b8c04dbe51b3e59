// The insert pages command: its Initialise rewriting, the describer, the
// advanced-part test, the OK check and the undo refusals (without windows);
// a run that inserts nothing records the place and no pages; end to end
// through pdfhost headless, blank pages after a page number and their undo,
// the pages of another file, and the interval switch reopening the dialog
// in its other variant with the values kept.
#include <gtest/gtest.h>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageLabelDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "../dialogs/FakePlatform.h"
#include "../shell/ShellTestSupport.h"
#include "commands/ProcMan.h"
#include "core/cabinet/ZvCab.h"
#include "core/messages/MessageTable.h"
#include "imposition/DialogValues.h"
#include "imposition/InsertPagesCommand.h"
#include "ImposeTestSupport.h"
#include "PdfTestSupport.h"
#include "ShuffleTestSupport.h"

namespace {

// A process cabinet whose parameters are the defaults with the given atoms,
// ints and bools put over them.
struct Setting {
  // The cabinet key that is put over the default, in the spelling the command stores.
  const char* key;
  // Null means the value is number; the text "true" stands for a stored bool, and other text
  // becomes an atom.
  const char* atom = nullptr;
  // Looked at when atom is null, so {"PageNum", nullptr, 4} stores the integer 4 while {"Count",
  // nullptr, 0} stores a real zero.
  int number = 0;
};

// Starts from the command's own defaults, so a key that a test does not name keeps its default
// value instead of being absent. A test that needs an absent key has to remove it afterwards.
ZvCabPtr Params(std::initializer_list<Setting> settings) {
  ZvCabPtr params(NewInsertBlanksDefaultParams());
  for (const Setting& s : settings) {
    // The bool test must come before the atom branch, otherwise {"Repeat", "true"} would store an
    // atom named true where the command reads a bool.
    if (s.atom && std::string(s.atom) == "true") ZvCabPutBool(params.get(), s.key, true);
    else if (s.atom) ZvCabPutAtom(params.get(), s.key, ASAtomFromString(s.atom));
    else ZvCabPutInt(params.get(), s.key, s.number);
  }
  return params;
}

// Wraps parameters the way the process callbacks expect them: the parameters under "Params", the
// source type beside them. A null sourceType leaves that key out altogether, which is different
// from storing "None".
ZvCabPtr Process(ZvCabPtr params, const char* sourceType) {
  ZvCabPtr process(ZvCabNewInner());
  if (sourceType) ZvCabPutAtom(process.get(), "Source:SourceType", ASAtomFromString(sourceType));
  // release() hands the parameters to the process cabinet; from here on they are freed with it and
  // must not be freed separately.
  ZvCabPutCab(process.get(), "Params", params.release());
  return process;
}

class InsertPagesCommand : public ::testing::Test {
 protected:
  // Set before each test so that the texts the command shows and the ones the tests look up with
  // Msg are in the same language.
  void SetUp() override { UseEnglishMessages(); }
};

// Each row runs the callback on a fresh process and compares three effects: whether the process is
// stopped, what "Where" became and what the source type became. The rewriting happens in the
// process cabinet itself, so the results are read back from there.
TEST_F(InsertPagesCommand, InitialiseRewritesWhereAndRefusesIntervalsWithoutADocument) {
  struct Case {
    const char* name;
    ZvCabPtr params;
    const char* sourceType;
    // A refusal must both stop the process and show exactly one alert; an accepted row shows none.
    bool cancelled;
    // Null in the refused rows, where the place is left unchecked because the command does not go
    // on to use it.
    const char* where;        // "Where" afterwards
    const char* sourceAfter;  // the process's source type afterwards
  };
  // Rows are pushed one by one because they own their cabinets, and an initializer list could only
  // copy its elements.
  std::vector<Case> cases;
  // "Where" is not given, so it is the default "BeforeCur". Intervals count from a page number,
  // and the place is therefore rewritten to "AfterNum"; "AtStart" in the next row survives, while
  // "AtEnd" after it is rewritten as well.
  cases.push_back(
      {"repeat before current", Params({{"Repeat", "true"}}), "CurrentAVDoc", false, "AfterNum", "CurrentAVDoc"});
  cases.push_back({"repeat at start", Params({{"Repeat", "true"}, {"Where", "AtStart"}}), "CurrentAVDoc", false,
                   "AtStart", "CurrentAVDoc"});
  cases.push_back({"repeat at end", Params({{"Repeat", "true"}, {"Where", "AtEnd"}}), "CurrentAVDoc", false, "AfterNum",
                   "CurrentAVDoc"});
  // The counterpart of the row above: the same "AtEnd" stays as it is when no repeat is asked for.
  cases.push_back({"no repeat", Params({{"Where", "AtEnd"}}), "CurrentAVDoc", false, "AtEnd", "CurrentAVDoc"});
  // A new document has no source, so the source type goes from "CurrentAVDoc" to "None" although
  // the process is accepted.
  cases.push_back({"new document", Params({{"Where", "NewDoc"}}), "CurrentAVDoc", false, "NewDoc", "None"});
  // Shows that the source type is changed even when the run is then refused: it ends as "None"
  // here too, and intervals without a document to count in stop the process.
  cases.push_back({"repeat into a new document", Params({{"Repeat", "true"}, {"Where", "NewDoc"}}), "CurrentAVDoc",
                   true, nullptr, "None"});
  cases.push_back({"repeat without a source", Params({{"Repeat", "true"}}), "None", true, nullptr, "None"});
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Made anew for each row, so the number of texts counted below belongs to this row alone.
    AlertAnswers answers(1);
    ZvCabPtr process = Process(std::move(c.params), c.sourceType);
    // Comparing the two truth values lets one line check both the stopped rows and those that go
    // on.
    EXPECT_EQ(InsertBlanksCallBackInitialise(process.get(), nullptr) == kProcManStopped, c.cancelled);
    EXPECT_EQ(answers.Texts().size(), c.cancelled ? 1u : 0u);
    if (c.where) {
      EXPECT_STREQ(ZvCabGetStringR(process.get(), "Params:Where"), c.where);
    }
    EXPECT_STREQ(ZvCabGetStringR(process.get(), "Source:SourceType"), c.sourceAfter);
  }
}

// The expected lines are put together from the message table, so the test pins which messages are
// chosen, their order and their numbers, not the wording.
TEST_F(InsertPagesCommand, Describer) {
  struct Case {
    const char* name;
    ZvCabPtr params;
    std::vector<std::string> lines;
  };
  // The size line is this lead-in followed by a second message, both in one string; it is not a
  // line of its own.
  const std::string size = Msg("common.desc.pagesize");
  std::vector<Case> cases;
  // A stored step without a count is described as eight pages.
  ZvCabPtr noCount = Params({});
  // The defaults store a count of 1, so the key has to be removed to reach the fallback.
  ZvCabRemove(noCount.get(), "Count");
  cases.push_back({"count absent",
                   std::move(noCount),
                   {Msg("uivf.iblk.desc.1"), FormatSystemMessage("common.desc.numpages", {8}),
                    size + FormatSystemMessage("common.desc.sameaspage", {1})}});
  // PageNum 4 and Count 3 go into their messages as stored, without a shift to page indexes
  // counted from 0.
  cases.push_back(
      {"after page, current size",
       Params({{"Where", "AfterNum"}, {"PageNum", nullptr, 4}, {"Count", nullptr, 3}, {"WhatSize", "SameAsCur"}}),
       {FormatSystemMessage("uivf.iblk.desc.6", {4}), FormatSystemMessage("common.desc.numpages", {3}),
        size + Msg("common.desc.sameascurrent")}});
  // "Prime" is no known relation. The line still appears, because "Unless" is a known condition,
  // and takes the even wording as its fallback.
  cases.push_back({"unknown relation reads as even",
                   Params({{"Where", "AtEnd"}, {"Condition", "Unless"}, {"ConditionRelation", "Prime"}}),
                   {Msg("uivf.iblk.desc.4"), FormatSystemMessage("common.desc.numpages", {1}),
                    size + FormatSystemMessage("common.desc.sameaspage", {1}),
                    Msg("insert.desc.condition.1") + Msg("insert.condition.2.unless") + Msg("insert.condition.3") +
                        Msg("insert.condition.4.even")}});
  // This relation needs a number, which follows the message directly: the line ends with the
  // digits 12 and has no further message after them.
  cases.push_back({"at least, number",
                   Params({{"Where", "AtStart"},
                           {"Condition", "If"},
                           {"ConditionRelation", "AtLeast"},
                           {"ConditionNumber", nullptr, 12}}),
                   {Msg("uivf.iblk.desc.3"), FormatSystemMessage("common.desc.numpages", {1}),
                    size + FormatSystemMessage("common.desc.sameaspage", {1}),
                    Msg("insert.desc.condition.1") + Msg("insert.condition.2.if") + Msg("insert.condition.3") +
                        Msg("insert.condition.4.atleast") + "12"}});
  // PageNum is absent and reads as 1, and a file action without a path gives the "unknown" text in
  // place of a name. The "If" is stored but yields no line, since the step works by intervals.
  cases.push_back({"intervals of a file, no condition line",
                   Params({{"Action", "File"},
                           {"Repeat", "true"},
                           {"Where", "AfterNum"},
                           {"RepeatInterval", nullptr, 2},
                           {"Condition", "If"}}),
                   {FormatSystemMessage("uivf.iblk.desc.6", {1}),
                    FormatSystemMessage("common.desc.file", {Msg("common.unknownorbad")}), Msg("imputil.3.a.3"),
                    FormatSystemMessage("insert.desc.range.50", {2}), Msg("insert.desc.range.51")}});
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The describer hands over a new cabinet and DescriptionLines destroys it, so it must not be
    // kept or freed here.
    EXPECT_EQ(DescriptionLines(CmdMgrInsertBlanksDescriber(nullptr, c.params.get())), c.lines);
  }
}

// Both functions look at parameters alone: the first tells whether a step uses settings of the
// advanced part, the second whether the dialog's values may be accepted.
TEST_F(InsertPagesCommand, AdvancedPartAndOkCheck) {
  EXPECT_FALSE(AnyInsertAdvancedParams(Params({}).get()));
  EXPECT_TRUE(AnyInsertAdvancedParams(Params({{"Condition", "Until"}}).get()));
  // Starting after page 3 and repeating each 3 pages is the plain interval, 3, 6, 9, so it needs
  // no advanced settings. A start at page 2 with the same interval, in the next check, is shifted
  // against it and counts as advanced.
  EXPECT_FALSE(AnyInsertAdvancedParams(
      Params({{"Repeat", "true"}, {"Where", "AfterNum"}, {"PageNum", nullptr, 3}, {"RepeatInterval", nullptr, 3}})
          .get()));
  EXPECT_TRUE(AnyInsertAdvancedParams(
      Params({{"Repeat", "true"}, {"Where", "AfterNum"}, {"PageNum", nullptr, 2}, {"RepeatInterval", nullptr, 3}})
          .get()));
  // An interval that begins at the start has no page number equal to the interval, so it is
  // advanced even with the default interval of 1.
  EXPECT_TRUE(AnyInsertAdvancedParams(Params({{"Repeat", "true"}, {"Where", "AtStart"}}).get()));

  struct Case {
    ZvCabPtr values;
    const char* key;  // the refusal (null: accepted)
  };
  std::vector<Case> cases;
  // The defaults hold no path, so choosing the file action alone is refused.
  cases.push_back({Params({{"Action", "File"}}), "common.err.nofile"});
  cases.push_back({Params({{"WhatSize", "Custom"}}), "common.err.nopagesize"});
  // An unknown size name is treated like a custom size without dimensions: the same refusal, not a
  // silent fall back to a default size.
  cases.push_back({Params({{"WhatSize", "Unknown"}}), "common.err.nopagesize"});
  cases.push_back({Params({}), nullptr});
  ZvCabPtr file = Params({{"Action", "File"}});
  // The test does not create this file; acceptance here follows from a path being given.
  ZvCabPutStringCopy(file.get(), "Path", "/tmp/x.pdf");
  cases.push_back({std::move(file), nullptr});
  for (Case& c : cases) {
    AlertAnswers answers(1);
    EXPECT_EQ(InsertBlanksValuesOk(c.values.get()), c.key == nullptr);
    if (c.key) {
      // Must be an ASSERT: the next line indexes the first text and would read past the end if no
      // alert had been shown.
      ASSERT_EQ(answers.Texts().size(), 1u);
      // Searches instead of comparing, so the alert may hold more than the message itself.
      EXPECT_NE(answers.Texts()[0].find(Msg(c.key)), std::string::npos);
    }
  }
}

// A stored step that names its file only by "DIPath" opens the dialog with
// that file as "Path", and OK takes it.
TEST_F(InsertPagesCommand, DeviceIndependentPathBecomesThePath) {
  // The fakes stand in for the window system and the host, and have to be alive before the dialog
  // is opened below.
  FakePlatform platform;
  FakeHost host;
  ZvCabPtr params = Params({{"Action", "File"}});
  ZvCabPutStringCopy(params.get(), "DIPath", "/tmp/art.pdf");
  std::string shown;
  int runs = 0;
  // Runs in place of the user while the dialog is up. It captures locals by reference, so it may
  // be called only while this test's frame exists.
  platform.modalScript = [&](SMacDialogInfo* w) {
    ++runs;
    // The values have to be read before the click, because the click ends the dialog whose
    // controls they come from.
    ZvCabPtr values = DialogCurrentValues(w);
    const char* path = ZvCabGetStringR(values.get(), "Path");
    // A null path becomes an empty string, since constructing a std::string from a null pointer is
    // undefined.
    shown = path != nullptr ? path : "";
    Click(w, 1);
  };
  AlertAnswers answers(1);
  // The dialog writes its values back into the same params it was opened with, which is why the
  // path is looked up there afterwards.
  EXPECT_TRUE(CmdMgrInsertBlanksUI(nullptr, params.get()));
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(shown, "/tmp/art.pdf");
  EXPECT_STREQ(ZvCabGetStringR(params.get(), "Path"), "/tmp/art.pdf");
  // The streamed text is evaluated only on failure, when the list is not empty, so the index is
  // valid.
  EXPECT_TRUE(answers.Texts().empty()) << answers.Texts()[0];
}

// The refused undos share one document, which works because each must leave its 4 pages alone; the
// page count is checked after every row to keep that true for the next one.
TEST_F(InsertPagesCommand, UndoRefusalsAndANothingInsertedRun) {
  const std::string folder = TestFolder("insert-undo");
  DocPtr doc = OpenPdf(MakeNumberedPdf(folder + "/in.pdf", 4, 200, 200));
  ASSERT_TRUE(doc);
  struct Case {
    // The recorded place counts from 0. In the last row, first 3 and count 2 mean pages 3 and 4,
    // but a 4-page document ends at index 3; -1 stands for a run that recorded no place.
    const char* name;
    ZvCabPtr params;
    int first, count;
    const char* key;
  };
  std::vector<Case> cases;
  cases.push_back({"new document", Params({{"Where", "NewDoc"}}), 1, 1, "insert.err.undo.new"});
  cases.push_back({"no result", Params({}), -1, 1, "insert.err.undo.bad"});
  cases.push_back({"intervals", Params({{"Repeat", "true"}}), 1, 1, "insert.err.undo.intervals"});
  cases.push_back({"beyond the document", Params({}), 3, 2, "insert.err.undo.bad"});
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    AlertAnswers answers(1);
    ZvCabPtr process = Process(std::move(c.params), nullptr);
    // Ties the open document to the process in place of a real run, and has to come before the
    // callbacks, which find their document through the process.
    ProcManCheckSourceChangeDoc(process.get(), nullptr, doc.get());
    // The results are written by hand, since no insertion has taken place; undo has nothing but
    // these two numbers to tell it what to delete.
    ZvCabPutInt(process.get(), "Result:FirstPage", c.first);
    ZvCabPutInt(process.get(), "Result:PagesProcessed", c.count);
    InsertBlanksCallBackUndo(process.get(), nullptr);
    // A refused undo must not mark the process as undone, otherwise it would pass for one that had
    // worked.
    EXPECT_FALSE(ZvCabGetBool(process.get(), "ProcMan:Undone", false));
    ASSERT_EQ(answers.Texts().size(), 1u);
    EXPECT_NE(answers.Texts()[0].find(Msg(c.key)), std::string::npos);
    EXPECT_EQ(PDDocGetNumPages(doc.get()), 4);
  }
  // A count of 0 records the place and no pages; its undo deletes nothing.
  ZvCabPtr process = Process(Params({{"Count", nullptr, 0}, {"Where", "AtEnd"}}), nullptr);
  ProcManCheckSourceChangeDoc(process.get(), nullptr, doc.get());
  ASSERT_EQ(InsertBlanksCallBackStart(process.get(), nullptr), kProcManDone);
  // A place of 0 or more separates this run from the "no result" row above, where -1 makes undo
  // refuse; without it a run of no pages could not be undone.
  EXPECT_GE(ZvCabGetInt(process.get(), "Result:FirstPage", -1), 0);
  EXPECT_EQ(ZvCabGetInt(process.get(), "Result:PagesProcessed", -1), 0);
  // Zero pages is still a result, so undo is offered, succeeds and marks the process, and the
  // document keeps its 4 pages.
  EXPECT_TRUE(InsertBlanksCanUndoCallback(process.get(), nullptr));
  InsertBlanksCallBackUndo(process.get(), nullptr);
  EXPECT_TRUE(ZvCabGetBool(process.get(), "ProcMan:Undone", false));
  EXPECT_EQ(PDDocGetNumPages(doc.get()), 4);
}

// Calls the start callback directly on an open document, without the dialog or pdfhost, and then
// checks the saved file with outside tools.
TEST_F(InsertPagesCommand, StartInsertsTheOtherFilesPagesWhereAsked) {
  const std::string folder = TestFolder("insert-file");
  DocPtr doc = OpenPdf(MakeNumberedPdf(folder + "/in.pdf", 3, 200, 300));
  ASSERT_TRUE(doc);
  // The other file's pages show 1 and 2 on wider pages.
  MakeNumberedPdf(folder + "/other.pdf", 2, 400, 300);
  ZvCabPtr params = Params({{"Action", "File"}, {"Where", "AfterNum"}, {"PageNum", nullptr, 1}});
  ZvCabPutStringCopy(params.get(), "Path", (folder + "/other.pdf").c_str());
  ZvCabPtr process = Process(std::move(params), nullptr);
  ProcManCheckSourceChangeDoc(process.get(), nullptr, doc.get());
  ASSERT_EQ(InsertBlanksCallBackStart(process.get(), nullptr), kProcManDone);
  // "After page 1" is index 1 counted from 0: the first inserted page takes the place where page 2
  // was.
  EXPECT_EQ(ZvCabGetInt(process.get(), "Result:FirstPage", -1), 1);
  EXPECT_EQ(ZvCabGetInt(process.get(), "Result:PagesProcessed", -1), 2);
  const std::string out = folder + "/out.pdf";
  SavePdf(doc.get(), out);
  ASSERT_TRUE(QpdfCheck(out));
  // Page 1, then the other file's 1 and 2, then the document's own 2 and 3.
  EXPECT_EQ(PageNumbersOf(out, 5), (std::vector<int>{1, 1, 2, 2, 3}));
  std::string info;
  RunCommand("pdfinfo -f 1 -l 3 '" + out + "'", &info);
  // The page numbers cannot tell the two 1s apart; the width does. The second page is 400 points
  // wide and so came from the other file, while the first is still 200.
  EXPECT_NE(info.find("Page    2 size:  400 x 300"), std::string::npos) << info;
  EXPECT_NE(info.find("Page    1 size:  200 x 300"), std::string::npos) << info;
}

// ---- End to end

class InsertPagesEndToEnd : public InsertPagesCommand {};

// One script yields two results: inserted.pdf is saved before the undo, and out.pdf, which
// RunImposition saves at the end, shows the document after it. The wait before saveas lets the
// command finish, so that the first file holds its pages.
TEST_F(InsertPagesEndToEnd, BlankPagesAfterAPageAndTheirUndo) {
  const std::string folder = TestFolder("insert-blanks");
  MakeNumberedPdf(folder + "/in.pdf", 8, 200, 300);
  ScriptRun run = RunImposition(folder,
                                "menu VELM:FolidorPlus5:InsertBlankPages\n"
                                "shot insert-normal.png\n"
                                "answer OK Count=3 Where=AfterNum PageNum=4\n"
                                "wait\n"
                                "saveas inserted.pdf\n"
                                "menu VELM:FolidorPlus5:Undo\n");
  ASSERT_EQ(run.status, 0) << run.output;
  const std::string inserted = folder + "/inserted.pdf";
  ASSERT_TRUE(QpdfCheck(inserted));
  // The three zeros are the blanks, which have no text to read, between pages 4 and 5.
  EXPECT_EQ(PageNumbersOf(inserted, 11), (std::vector<int>{1, 2, 3, 4, 0, 0, 0, 5, 6, 7, 8}));
  ZvCabPtr record = ExpectOneHistoryRecord(inserted, "InsertBlanks");
  ASSERT_TRUE(record);
  // "After page 4" is recorded as index 4 counted from 0, the index of the first blank; with the 3
  // pages it is what undo needs to delete 4, 5 and 6.
  EXPECT_EQ(ZvCabGetInt(record.get(), "Result:FirstPage", -1), 4);
  EXPECT_EQ(ZvCabGetInt(record.get(), "Result:PagesProcessed", -1), 3);
  ASSERT_TRUE(QpdfCheck(run.result));
  // Asks for nine pages of a document that is back at eight; the ninth has no text and so reads 0.
  EXPECT_EQ(PageNumbersOf(run.result, 9), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 0}));
  ExpectPicture(folder + "/insert-normal.png");
}

// The first answer presses "Repeat", which closes the dialog and opens the interval variant; the
// picture and the second answer therefore belong to the other dialog.
TEST_F(InsertPagesEndToEnd, IntervalSwitchReopensTheOtherVariant) {
  const std::string folder = TestFolder("insert-interval");
  MakeNumberedPdf(folder + "/in.pdf", 4, 200, 300);
  ScriptRun run = RunImposition(folder,
                                "menu VELM:FolidorPlus5:InsertBlankPages\n"
                                "answer Repeat Count=1\n"
                                "shot insert-interval.png\n"
                                "answer OK RepeatInterval=2 PageNum=2\n");
  ASSERT_EQ(run.status, 0) << run.output;
  ASSERT_TRUE(QpdfCheck(run.result));
  // One blank after pages 2 and 4 of the document's own pages (none after the last).
  EXPECT_EQ(PageNumbersOf(run.result, 5), (std::vector<int>{1, 2, 0, 3, 4}));
  ZvCabPtr last = RememberedParams(run, "InsertBlanks");
  ASSERT_TRUE(last);
  // The fallbacks false here and 0 for the count differ from the expected values, so a key that
  // was not remembered fails the test instead of passing by default.
  EXPECT_TRUE(ZvCabGetBool(last.get(), "Repeat", false));
  EXPECT_EQ(ZvCabGetInt(last.get(), "Count", 0), 1);
  ExpectPicture(folder + "/insert-interval.png");
}

// In the interval variant the advanced switch shows how the file goes in
// each time, also on the Blanks tab; resetting hides it again.
TEST_F(InsertPagesEndToEnd, IntervalAdvancedSwitchShowsHowTheFileGoesIn) {
  // The dialog is cancelled and nothing is saved, so this test uses RunHeadlessScript;
  // RunImposition would add a saveas. The "windows" steps list the controls before the switch,
  // after it is turned on and after it is turned off.
  const std::string folder = TestFolder("insert-interval-advanced");
  MakeNumberedPdf(folder + "/in.pdf", 4, 200, 300);
  std::string out;
  ASSERT_EQ(RunHeadlessScript(folder,
                              "open in.pdf\nmenu VELM:FolidorPlus5:InsertBlankPages\nanswer Repeat Count=1\n"
                              "windows\nanswer \"Advanced settings\"\nwindows\nanswer \"Advanced settings\"\n"
                              "windows\nanswer Cancel\nwait\n",
                              &out),
            0)
      << out;
  // The radio "The whole file" in each of the three listings.
  const std::string whole = std::string("\"") + GetSystemMessage("dlg.insertblank1.repeat.1") + "\"";
  std::vector<bool> hidden;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);)
    if (line.find(whole) != std::string::npos) hidden.push_back(line.find(" hidden") != std::string::npos);
  // Comparing the whole list also checks that the radio was found once in each of the three
  // listings.
  EXPECT_EQ(hidden, (std::vector<bool>{true, false, true})) << out;
}

TEST_F(InsertPagesEndToEnd, WithoutADocumentANewDocumentOfACustomSize) {
  // No document may be open, so the script is run without RunImposition, which would begin by
  // opening in.pdf.
  const std::string folder = TestFolder("insert-nodoc");
  std::string out;
  // Only the size is answered: "NewDoc" and "Custom" are chosen already.
  const int status = RunHeadlessScript(folder,
                                       "menu VELM:FolidorPlus5:InsertBlankPages\n"
                                       "shot insert-nodoc.png\n"
                                       "answer OK Page=\"US Letter\"\n"
                                       "wait\n"
                                       "saveas out.pdf\n",
                                       &out);
  ASSERT_EQ(status, 0) << out;
  ASSERT_TRUE(QpdfCheck(folder + "/out.pdf"));
  std::string info;
  RunCommand("pdfinfo '" + folder + "/out.pdf'", &info);
  EXPECT_NE(info.find("Pages:           1"), std::string::npos) << info;
  // US Letter is 8.5 x 11 inches, at 72 points an inch 612 x 792. The single page above comes from
  // the default count of 1.
  EXPECT_NE(info.find("612 x 792"), std::string::npos) << info;
  ExpectPicture(folder + "/insert-nodoc.png");
}

// A file whose security allows assembly but not copying its content gives
// no pages to another document: the refusal names the file and the
// permission, and the document keeps its pages.
TEST_F(InsertPagesEndToEnd, AFileThatForbidsCopyingIsNotInserted) {
  const std::string folder = TestFolder("insert-nocopy");
  MakeNumberedPdf(folder + "/in.pdf", 4, 200, 300);
  MakeNumberedPdf(folder + "/plain.pdf", 2, 200, 300);
  // The two permissions are set apart, copying off and assembly on, so the refusal expected below
  // is about copying and not about assembly.
  ASSERT_EQ(RunCommand("qpdf --encrypt '' owner 256 --extract=n --assemble=y -- '" + folder + "/plain.pdf' '" + folder +
                       "/nocopy.pdf'"),
            0);
  ScriptRun run = RunImposition(folder,
                                "menu VELM:FolidorPlus5:InsertBlankPages\n"
                                "answer - Action=File\n"
                                "answer Open file=nocopy.pdf\n"
                                "answer - Path=Browse...\n"
                                "answer OK Where=AtEnd\n");
  // A refused insertion makes the whole headless run fail, so the status is expected to be other
  // than 0 here, unlike in the other runs.
  EXPECT_NE(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("nocopy.pdf\" does not allow copying its content"), std::string::npos) << run.output;
}

TEST_F(InsertPagesEndToEnd, AConditionChosenInTheDialogDecides) {
  // "If the page count is odd" on 4 pages: nothing goes in, and the
  // condition is stored as the pull-downs' atoms.
  const std::string folder = TestFolder("insert-condition");
  MakeNumberedPdf(folder + "/in.pdf", 4, 200, 300);
  // Condition 1 and relation 0 are positions in the pull-downs. The first answer sets them along
  // with the advanced switch and leaves the dialog open for the second one to accept.
  ScriptRun run = RunImposition(folder,
                                "menu VELM:FolidorPlus5:InsertBlankPages\n"
                                "answer \"Advanced settings\" Condition=1 ConditionRelation=0\n"
                                "answer OK\n");
  ASSERT_EQ(run.status, 0) << run.output;
  // 4 is even, so the condition "if odd" fails and the pages stay as they were; the run still
  // succeeds and its parameters are remembered.
  EXPECT_EQ(PageNumbersOf(run.result, 4), (std::vector<int>{1, 2, 3, 4}));
  ZvCabPtr last = RememberedParams(run, "InsertBlanks");
  ASSERT_TRUE(last);
  EXPECT_EQ(ZvCabGetAtom(last.get(), "Condition", ASAtomNull), ASAtomFromString("If"));
  EXPECT_EQ(ZvCabGetAtom(last.get(), "ConditionRelation", ASAtomNull), ASAtomFromString("Odd"));
}

// LaTeX files name their destinations alike: a file appended to another
// keeps the links of its contents page on its own pages, and its outline
// comes after the document's.
TEST_F(InsertPagesEndToEnd, ALatexFileAppendedToAnotherKeepsItsContentsLinksOnItsOwnPages) {
  const std::string folder = TestFolder("insert-latex");
  // copy_file fails if the target exists, so this relies on TestFolder giving a folder without an
  // older in.pdf.
  std::filesystem::copy_file(LatexFixture("alpha.pdf"), folder + "/in.pdf");
  std::filesystem::copy_file(LatexFixture("beta.pdf"), folder + "/beta.pdf");
  ScriptRun run = RunImposition(folder,
                                "menu VELM:FolidorPlus5:InsertBlankPages\n"
                                "answer - Action=File\n"
                                "answer Open file=beta.pdf\n"
                                "answer - Path=Browse...\n"
                                "answer OK Where=AtEnd\n");
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_TRUE(QpdfCheck(run.result));
  // Pages count from 0 here, and the second file starts at page 3. Its links are the first file's
  // pattern moved by 3: p0:1,2 becomes p3:4,5 and p2:1 becomes p5:4. Links resolved by name to the
  // first file would point at 1 and 2 instead. The outline entries follow in document order, with
  // the second file's at 4 and 5.
  EXPECT_EQ(LinkTargetsOf(run.result), "p0:1,2 p2:1 p3:4,5 p5:4 Alpha one:1 Alpha two:2 Beta one:4 Beta two:5 ");
}

// A label range grows with the blanks put into it: two blanks after the
// first page of i ii 1 2 3 4 read i ii iii iv 1 2 3 4.
TEST_F(InsertPagesEndToEnd, BlanksInsideALabelRangeGrowIt) {
  const std::string folder = TestFolder("insert-labels");
  MakeNumberedPdf(folder + "/plain.pdf", 6, 200, 300);
  {
    // The inner block destroys the reader and the writer before pdfhost starts, so in.pdf is
    // complete and closed when the script opens it.
    QPDF q;
    q.processFile((folder + "/plain.pdf").c_str());
    // The numbers in the array are page indexes from 0: lower-case roman from the first page,
    // decimal from the third.
    q.getRoot().replaceKey("/PageLabels", QPDFObjectHandle::parse("<< /Nums [0 << /S /r >> 2 << /S /D >>] >>"));
    const std::string in = folder + "/in.pdf";  // the writer keeps the name until it writes
    QPDFWriter w(q, in.c_str());
    w.write();
  }
  ScriptRun run = RunImposition(folder,
                                "menu VELM:FolidorPlus5:InsertBlankPages\n"
                                "answer OK Count=2 Where=AfterNum PageNum=1\n");
  ASSERT_EQ(run.status, 0) << run.output;
  QPDF q;
  q.processFile(run.result.c_str());
  // The roman range still starts at 0 and the decimal one moves from 2 to 4, the two blanks having
  // joined the range before it. No new entry is made for them, which would restart the numbering.
  EXPECT_EQ(q.getRoot().getKey("/PageLabels").getKey("/Nums").unparseResolved(), "[ 0 << /S /r >> 4 << /S /D >> ]");
}

}  // namespace
