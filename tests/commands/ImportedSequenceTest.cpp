// The imported-sequence command: replaying its copy (a failure stops at its
// number, the caller's play control stays as it was), the copy taken from a
// list, the comparison with a file or library origin, the expansion inside a
// list, the summaries and the describer.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "CommandsTestSupport.h"
#include "commands/CmdColl.h"
#include "commands/CmdHistory.h"
#include "commands/CmdListDescribe.h"
#include "commands/CmdListReplay.h"
#include "commands/CmdListWalk.h"
#include "commands/ExecuteCommand.h"
#include "commands/ImportedSequence.h"
#include "commands/ProcMan.h"
#include "commands/VFMemory.h"
#include "core/cabinet/ZvCabArray.h"
#include "core/cabinet/ZvCabArrayIndex.h"
#include "core/cabinet/ZvCabHelpers.h"
#include "core/messages/MessageTable.h"
#include "core/xml/ZvCabXML.h"
#include "pdf/DateStamps.h"

namespace {

// A one-command record of a test command, marked by "Params:Mark".
SZvCab* Record(const char* key, const char* mark, const char* cancelIn = nullptr) {
  // The cabinet is freed on return, so the record cannot depend on it afterwards. "Mark" is put at
  // the top level here and is found under "Params:Mark" in the finished record.
  ZvCabPtr params(ZvCabNewInner());
  ZvCabPutStringCopy(params.get(), "Mark", mark);
  if (cancelIn) ZvCabPutStringCopy(params.get(), "Test:CancelIn", cancelIn);
  return CommandListBuildCommandRecord(nullptr, kCmdCatOneCommand, key, params.get());
}

// The records pass to the list, which numbers them from 0 in the order given; the caller owns the
// list. This lets tests nest calls to Record without holding each result.
SZvCab* ListOf(std::initializer_list<SZvCab*> records) {
  SZvCab* list = ZvCabNewInner();
  CmdItemSetCategory(list, kCmdCatCommandList);
  for (SZvCab* r : records) ZvCabPutCabAnon(list, r);
  return list;
}

// The parameters of an imported sequence holding the list's commands.
SZvCab* ImportedParams(SZvCab* list, const char* file = nullptr) {
  // The list stays with the caller and can be compared or changed later, since the parameters hold
  // a copy of its commands. The file name is only noted as the origin and need not exist. The
  // caller owns the result.
  SZvCab* params = ZvCabNewInner();
  ImportedSequenceIntoParamsFromCmdlist(params, list);
  if (file) ZvCabPutStringCopy(params, "File", file);
  return params;
}

// Takes over params and frees them once the record is built, so a call to ImportedParams can be
// passed directly.
SZvCab* ImportedRecord(SZvCab* params) {
  ZvCabPtr owned(params);
  return CommandListBuildCommandRecord(nullptr, kCmdCatOneCommand, "ImportedSequence", params);
}

// Turns a list into a short string so that order and content are checked at once. Each number up
// to the highest key gives one character, and an entry without a mark shows as "?", as an imported
// sequence does: "ab?de".
std::string Marks(SZvCab* list) {
  std::string out;
  for (ASInt32 i = 0; i <= ZvCabArrayMaxKey(list); ++i) {
    const char* mark = ZvCabGetString(ZvCabGetCabNumKey(list, i), "Params:Mark");
    out += mark ? mark : "?";
  }
  return out;
}

// Counts the "Start" calls in the shared log since it was last cleared. A command that cancels in
// Start is counted too, because its call has been made.
int Starts() {
  int n = 0;
  for (const std::string& call : gCalls) n += call == "Start";
  return n;
}

// Fixture with a four-page document. The test commands are registered before anything else, as the
// records built here refer to them by key, and the call log is cleared because Starts counts all
// of it.
class ImportedSequenceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterTestCommands();
    gCalls.clear();
    folder_ = CommandsTestFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
    doc_ = OpenPdf(MakePagesPdf(folder_ + "/pages.pdf", 4));
  }
  // Takes ownership of params. The source document is put into them before the command runs, and
  // as in the history tests only a result of 1 is success.
  bool Run(SZvCab* params) {
    ZvCabPtr owned(params);
    ProcManSetSourcePDDoc(params, doc_.get());
    return ExecuteVFCommandWithSource(nullptr, doc_.get(), ASAtomFromString("ImportedSequence"), params, false, false,
                                      nullptr, nullptr, nullptr) == 1;
  }
  std::string folder_;
  DocPtr doc_;
};

// The defaults are false, so both flags have to be present in the registered command and set to
// true.
TEST_F(ImportedSequenceTest, IsRegisteredButNotOfferedForAdding) {
  SZvCab* manager = CmdCollFindCommand(nullptr, ASAtomFromString("ImportedSequence"));
  ASSERT_NE(manager, nullptr);
  EXPECT_STREQ(ZvCabGetString(manager, "Name"), "Imported sequence");
  EXPECT_TRUE(ZvCabGetBool(manager, "Control:Props:NotInLeft", false));
  EXPECT_TRUE(ZvCabGetBool(manager, "Control:Props:CanHandleAToA", false));
}

TEST_F(ImportedSequenceTest, RunsItsCommandsInOrderAndStopsAtTheFailingOne) {
  {
    ZvCabPtr list(ListOf({Record("TestNoUndo", "a"), Record("TestNoUndo", "b"), Record("TestNoUndo", "c")}));
    EXPECT_TRUE(Run(ImportedParams(list.get())));
    EXPECT_EQ(Starts(), 3);
  }
  // Starts counts the whole log, so the three calls of the first part have to go.
  gCalls.clear();
  // The third command cancels in its Start call. That call is still logged, so a, b and c give
  // three starts and d would give a fourth.
  ZvCabPtr list(ListOf({Record("TestNoUndo", "a"), Record("TestNoUndo", "b"), Record("TestRecorder", "c", "Start"),
                        Record("TestNoUndo", "d")}));
  // The path is never opened; it only supplies the name that the report puts in brackets.
  SZvCab* params = ImportedParams(list.get(), "/lists/three.xml");
  CollectMessages messages;
  EXPECT_FALSE(Run(params));
  EXPECT_EQ(Starts(), 3) << "the fourth command does not run";
  // Any of the messages may be the report, but it has to begin with the expected words. Commands
  // are counted from 1 there, so place 2 in the list is command 3.
  bool reported = false;
  for (const std::string& text : messages.Texts())
    reported = reported || text.find("Command 3 of the imported sequence (Imported \"three.xml\")") == 0;
  EXPECT_TRUE(reported) << "messages: " << ::testing::PrintToString(messages.Texts());
  // Without commands the step runs and does nothing.
  gCalls.clear();
  // Parameters without a copy of any commands are no error: the step succeeds and makes no calls.
  EXPECT_TRUE(Run(ZvCabNewInner()));
  EXPECT_TRUE(gCalls.empty());
}

// The step replays its own commands in the middle of an outer replay. The outer play control must
// come out unchanged, or the commands after the step would run with other settings.
TEST_F(ImportedSequenceTest, TheCallersPlayControlKeepsItsDialogsAndItsDocument) {
  // release() hands the document over to the view, so the fixture does not close it a second time;
  // AVDocClose ends both at the bottom of the test.
  AVDoc view = AVDocOpenFromPDDoc(doc_.release(), nullptr);
  ASSERT_NE(view, nullptr);
  ZvCabPtr inner(ListOf({Record("TestNoUndo", "a")}));
  ZvCabPtr list(ListOf({ImportedRecord(ImportedParams(inner.get())), Record("TestNoUndo", "b")}));
  ZvCabPtr play(ZvCabNewInner());
  ZvCabPutBool(play.get(), "Interactive", true);
  ZvCabPutBool(play.get(), "UseActiveAVDoc", true);
  EXPECT_TRUE(ReplayCommandListOnPDDocInplace(list.get(), AVDocGetPDDoc(view), play.get()));
  // One start comes from the command inside the imported sequence, the other from the command
  // after it, so the outer replay goes on once the step is done.
  EXPECT_EQ(Starts(), 2);
  EXPECT_TRUE(ZvCabGetBool(play.get(), "Interactive", false));
  EXPECT_TRUE(ZvCabGetBool(play.get(), "UseActiveAVDoc", false));
  AVDocClose(view, true);
}

// Builds a list with records at 0 and 3 and a plain string at 5. The copy has to leave out the
// string and move the second record up to 1.
TEST_F(ImportedSequenceTest, TheCopyClosesGapsAndIsStamped) {
  ZvCabPtr list(ListOf({}));
  ZvCabPutCab(list.get(), "0", Record("TestNoUndo", "a"));
  ZvCabPutCab(list.get(), "3", Record("TestNoUndo", "b"));
  ZvCabPutStringCopy(list.get(), "5", "not a record");
  // A fixed clock lets the stamp be compared exactly. It is put back right after the copy, as the
  // clock is shared by everything that stamps times.
  SetTimeStampClock([] { return static_cast<std::time_t>(1700000000); });
  ZvCabPtr params(ImportedParams(list.get()));
  SetTimeStampClock(nullptr);
  EXPECT_EQ(Marks(ZvCabGetCab(params.get(), "Subcommands")), "ab");
  // The highest place, not the count: two commands stand at 0 and 1.
  EXPECT_EQ(ImportedSequenceHighestSequenceOffset(params.get()), 1);
  char stamp[40];
  // The expected stamp is made by the same function under the same fixed time, so the test does
  // not depend on how the stamp is written.
  SetTimeStampClock([] { return static_cast<std::time_t>(1700000000); });
  GetAcrobatTimeStamp(stamp, sizeof stamp);
  SetTimeStampClock(nullptr);
  EXPECT_STREQ(ZvCabGetString(params.get(), "Time"), stamp);
  ZvCabPtr none(ZvCabNewInner());
  // Without commands the highest place is -1, so adding one still gives the right count, 0.
  EXPECT_EQ(ImportedSequenceHighestSequenceOffset(none.get()), -1);
}

// Runs the same steps for a file origin and a library origin: equal at first, different once the
// origin has changed, equal again after the update. Origins that cannot be read follow.
TEST_F(ImportedSequenceTest, ComparesWithItsFileAndLibraryOriginsAndUpdates) {
  ZvCabPtr original(ListOf({Record("TestNoUndo", "a"), Record("TestNoUndo", "b")}));
  const std::string file = folder_ + "/origin.xml";
  { std::ofstream(file) << ZvCabToXMLString(original.get()); }
  const ASAtom category = VFMemoryGetOrAddCategoryByName("Imports", false);
  // The library gets a duplicate, because this test goes on using the original and frees it
  // itself.
  ASSERT_TRUE(VFMemoryAddItem2(category, "Origin", ZvCabDup(original.get()), nullptr));

  ZvCabPtr fromFile(ImportedParams(original.get(), file.c_str()));
  // No file is given here; the category and the sequence name together lead to the origin.
  ZvCabPtr fromLibrary(ImportedParams(original.get()));
  ZvCabPutStringCopy(fromLibrary.get(), "Category", "Imports");
  ZvCabPutStringCopy(fromLibrary.get(), "Sequence", "Origin");
  for (SZvCab* params : {fromFile.get(), fromLibrary.get()})
    EXPECT_EQ(ImportedSequenceCompareToOriginal(params), kImportedSequenceSame);

  // The origins change.
  ZvCabPtr changed(ListOf({Record("TestNoUndo", "a"), Record("TestNoUndo", "b"), Record("TestNoUndo", "c")}));
  { std::ofstream(file) << ZvCabToXMLString(changed.get()); }
  // Adding under a name that is already there has to replace the stored list, since the comparison
  // and the update below expect the new one.
  ASSERT_TRUE(VFMemoryAddItem2(category, "Origin", ZvCabDup(changed.get()), nullptr));
  for (SZvCab* params : {fromFile.get(), fromLibrary.get()}) {
    // The whole cabinet is compared as text, so a changed time stamp or origin would show as well
    // as a changed command.
    const std::string before = ZvCabToXMLString(params);
    EXPECT_EQ(ImportedSequenceCompareToOriginal(params), kImportedSequenceDiffers);
    EXPECT_EQ(ZvCabToXMLString(params), before) << "comparing changes nothing";
    EXPECT_TRUE(UpdateSequenceFromOriginal(params));
    EXPECT_EQ(Marks(ZvCabGetCab(params, "Subcommands")), "abc");
    EXPECT_EQ(ImportedSequenceCompareToOriginal(params), kImportedSequenceSame);
  }

  // Unreadable origins: a missing file, a damaged file, a missing sequence, no origin.
  struct Case {
    // Fields that are null are not put into the parameters at all, which differs from the empty
    // sequence name. The word "damaged" stands for a path known only at run time and is replaced
    // in the loop.
    const char* what;
    const char* file;
    const char* category;
    const char* sequence;
  } cases[] = {{"missing file", "/nonexistent/list.xml", nullptr, nullptr},
               {"damaged file", "damaged", nullptr, nullptr},
               {"missing sequence", nullptr, "Imports", "Gone"},
               {"no sequence name", nullptr, "Imports", ""},
               {"no origin", nullptr, nullptr, nullptr}};
  // The text breaks off inside a tag, so the file exists and can be opened but gives no list.
  const std::string damaged = folder_ + "/damaged.xml";
  { std::ofstream(damaged) << "<?xml version=\"1.0\"?><RIZOVUREZ><ITEMS><ITEM"; }
  for (const Case& c : cases) {
    ZvCabPtr params(ImportedParams(original.get()));
    if (c.file) ZvCabPutStringCopy(params.get(), "File", std::string(c.file) == "damaged" ? damaged.c_str() : c.file);
    if (c.category) ZvCabPutStringCopy(params.get(), "Category", c.category);
    if (c.sequence) ZvCabPutStringCopy(params.get(), "Sequence", c.sequence);
    const std::string before = ZvCabToXMLString(params.get());
    EXPECT_EQ(ImportedSequenceCompareToOriginal(params.get()), kImportedSequenceUnreadable) << c.what;
    EXPECT_FALSE(UpdateSequenceFromOriginal(params.get())) << c.what;
    // A failed update must leave the old copy in place, since with the origin unreadable it is all
    // that is left of the commands.
    EXPECT_EQ(ZvCabToXMLString(params.get()), before) << c.what;
  }
  // The library outlives the fixture, so the category is taken out here to keep later tests from
  // finding it.
  VFMemoryDeleteCategory(category);
}

TEST_F(ImportedSequenceTest, ExpandingReplacesTheStepByItsCommandsInPlace) {
  ZvCabPtr inner(ListOf({Record("TestNoUndo", "x"), Record("TestNoUndo", "y"), Record("TestNoUndo", "z")}));
  // The imported sequence stands at place 2, between marked commands, so a wrong position or order
  // shows up in the marks.
  ZvCabPtr list(
      ListOf({Record("TestNoUndo", "a"), Record("TestNoUndo", "b"), ImportedRecord(ImportedParams(inner.get())),
              Record("TestNoUndo", "d"), Record("TestNoUndo", "e")}));
  EXPECT_FALSE(ExpandImportedSequenceInCmdList(list.get(), 1)) << "not an imported sequence";
  EXPECT_FALSE(ExpandImportedSequenceInCmdList(list.get(), 9)) << "no item";
  // Both refusals must leave the list as it was; the "?" is the unexpanded step, which has no mark
  // of its own.
  EXPECT_EQ(Marks(list.get()), "ab?de");
  EXPECT_TRUE(ExpandImportedSequenceInCmdList(list.get(), 2));
  // Three commands replace one step: 5 - 1 + 3 = 7 items, with d moving from 3 to 5 and e from 4
  // to 6. The highest key below is therefore 6.
  EXPECT_EQ(Marks(list.get()), "abxyzde");
  EXPECT_EQ(ZvCabArrayMaxKey(list.get()), 6);
  // A step without commands is not expanded.
  ZvCabPtr bare(ListOf({ImportedRecord(ZvCabNewInner())}));
  EXPECT_FALSE(ExpandImportedSequenceInCmdList(bare.get(), 0));
}

TEST_F(ImportedSequenceTest, SummariesSayWhereTheCommandsComeFrom) {
  struct Case {
    const char* file;
    const char* category;
    const char* sequence;
    const char* brief;
    const char* full;
  } cases[] = {
      {"/work/lists/three.xml", nullptr, nullptr, "Imported \"three.xml\"",
       "Imported from the file \"three.xml\" in the folder \"/work/lists\""},
      {"plain.xml", nullptr, nullptr, "Imported \"plain.xml\"",
       "Imported from the file \"plain.xml\" in the folder \"\""},
      {nullptr, "Work", "Booklets", "Imported \"Booklets\"",
       "Imported from the sequence \"Booklets\" of the category \"Work\""},
      {nullptr, nullptr, "Booklets", "Imported \"Booklets\"",
       "Imported from the sequence \"Booklets\" of the category \"unknown or damaged document\""},
  };
  for (const Case& c : cases) {
    ZvCabPtr params(ZvCabNewInner());
    if (c.file) ZvCabPutStringCopy(params.get(), "File", c.file);
    if (c.category) ZvCabPutStringCopy(params.get(), "Category", c.category);
    if (c.sequence) ZvCabPutStringCopy(params.get(), "Sequence", c.sequence);
    char text[600];
    ImportedSequenceSummary(params.get(), text, sizeof text, true);
    EXPECT_STREQ(text, c.brief);
    ImportedSequenceSummary(params.get(), text, sizeof text, false);
    EXPECT_STREQ(text, c.full);
  }
  // Long names are cut on whole characters; a small buffer is never overrun.
  ZvCabPtr params(ZvCabNewInner());
  // The name has 300 bytes, and the brief text keeps the first 100, which is 50 whole characters.
  // A cut at an odd byte would leave half a character before the closing quote.
  std::string name;
  for (int i = 0; i < 150; ++i) name += "\xC3\xA9";  // 300 bytes of two-byte characters
  ZvCabPutStringCopy(params.get(), "File", ("/f/" + name).c_str());
  char text[600];
  ImportedSequenceSummary(params.get(), text, sizeof text, true);
  const std::string brief = text;
  EXPECT_EQ(brief, "Imported \"" + name.substr(0, 100) + "\"");
  // The word "Imported", the space and the quote already take ten bytes, so twelve run out inside
  // the name. The length has to stay below the size to leave room for the closing zero.
  char small[12];
  ImportedSequenceSummary(params.get(), small, sizeof small, true);
  EXPECT_LT(std::strlen(small), sizeof small);
}

TEST_F(ImportedSequenceTest, TheOneLineSummaryKeepsTheNamesAroundAnImportedSequence) {
  ZvCabPtr inner(ListOf({Record("TestNoUndo", "x")}));
  ZvCabPtr list(ListOf({Record("TestNoUndo", "a"), ImportedRecord(ImportedParams(inner.get(), "/l/three.xml")),
                        Record("TestNoUndo", "c")}));
  char line[300];
  CommandList_DisplayCommands(list.get(), line, sizeof line);
  // Taken from the first record instead of being written out, so the test holds whatever the
  // command is called. The third record has the same command and thus the same name.
  const std::string name = CmdRecGetNameFromCmdRec(ZvCabGetCabNumKey(list.get(), 0));
  EXPECT_EQ(std::string(line), name + ", Imported \"three.xml\", " + name);
}

TEST_F(ImportedSequenceTest, TheDescriberGivesOriginTimeAndTheCommands) {
  ZvCabPtr inner(ListOf({Record("TestNoUndo", "x"), Record("Message", "y")}));
  ZvCabPtr params(ImportedParams(inner.get(), "/l/two.xml"));
  // Replaces the stamp made during the copy with a known time, so the year can be looked for in
  // the text.
  ZvCabPutStringCopy(params.get(), "Time", "D:20260102030405");
  ZvCabPtr lines(CmdMgrImportedSequenceDescriber(nullptr, params.get()));
  ASSERT_TRUE(lines);
  EXPECT_STREQ(ZvCabGetStringNumKey(lines.get(), 0), "Imported from the file \"two.xml\" in the folder \"/l\"");
  const std::string time = ZvCabGetStringNumKey(lines.get(), 1);
  EXPECT_EQ(time.rfind("Copied: ", 0), 0u) << time;
  // Only the year is checked; the rest of the date's form is left open.
  EXPECT_NE(time.find("2026"), std::string::npos) << time;
  std::vector<std::string> rest;
  for (ASInt32 i = 2; ZvCabGetStringNumKey(lines.get(), i) != nullptr; ++i)
    rest.push_back(ZvCabGetStringNumKey(lines.get(), i));
  // There are two commands and each needs at least its name. An ASSERT, because rest[0] is read
  // next.
  ASSERT_GE(rest.size(), 2u);
  EXPECT_NE(rest[0].find(CmdRecGetNameFromCmdRec(ZvCabGetCabNumKey(inner.get(), 0))), std::string::npos) << rest[0];
  // Description lines of the commands are indented below their names.
  bool indented = false;
  for (const std::string& line : rest) indented = indented || line.rfind(" ", 0) == 0;
  EXPECT_TRUE(indented) << ::testing::PrintToString(rest);

  // A step without its copy of the commands says that it holds none.
  ZvCabRemove(params.get(), "Subcommands");
  // With the time gone as well, no line is held for it: the notice that there are no commands
  // moves up to place 1 and is the last line.
  ZvCabRemove(params.get(), "Time");
  ZvCabPtr bare(CmdMgrImportedSequenceDescriber(nullptr, params.get()));
  ASSERT_TRUE(bare);
  EXPECT_STREQ(ZvCabGetStringNumKey(bare.get(), 1), GetSystemMessage("cmd.list.5.a.5"));
  EXPECT_EQ(ZvCabGetStringNumKey(bare.get(), 2), nullptr);
}

}  // namespace
