// Replay of command lists and undo: an exported list replayed on another
// document reproduces its records, a "Batch" list collects its messages, the
// Message command stops or goes on, prompts and nesting, and undo removes the
// last record only when the command undid its run.
#include <gtest/gtest.h>

#include <fstream>

#include "CommandsTestSupport.h"
#include "commands/CmdColl.h"
#include "commands/CmdHistory.h"
#include "commands/CmdListDoc.h"
#include "commands/CmdListReplay.h"
#include "commands/CmdListWalk.h"
#include "commands/ExecuteCommand.h"
#include "commands/MessageCommand.h"
#include "core/cabinet/ZvCabArrayIndex.h"
#include "core/messages/MessageOutput.h"
#include "core/xml/ZvCabXML.h"

namespace {

// Gives each test its own folder, named after the test, with a new 10-page document and an empty
// call log. gCalls is global, so a test that prepares history first has to clear it again before
// it checks a replay.
class ReplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gCalls.clear();
    folder_ = CommandsTestFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
    doc_ = OpenPdf(MakePagesPdf(folder_ + "/ten.pdf", 10));
  }
  // Adopts params, so callers pass a released or new cabinet and must not use it afterwards; null
  // stands for an empty one. Only an answer of exactly 1 counts as success.
  bool RunLogged(PDDoc doc, const char* key, SZvCab* params = nullptr) {
    ZvCabPtr owned(params ? params : ZvCabNewInner());
    return ExecuteVFCommandWithSource(nullptr, doc, ASAtomFromString(key), owned.get(), false, false, nullptr, nullptr,
                                      nullptr) == 1;
  }
  std::string folder_;
  DocPtr doc_;
};

// A list of one-command records.
SZvCab* UndoListOf(std::initializer_list<SZvCab*> records, const char* uiMode = nullptr) {
  SZvCab* list = ZvCabNewInner();
  CmdItemSetCategory(list, kCmdCatCommandList);
  // Written only when given, so that other lists carry no mode at all.
  if (uiMode) ZvCabPutAtom(list, "UIMode", ASAtomFromString(uiMode));
  // The list takes over the records, which are later found by number in the order given, starting
  // at 0.
  for (SZvCab* r : records) ZvCabPutCabAnon(list, r);
  return list;
}

// A null text or type leaves its key out instead of storing an empty value. The tests depend on
// both: no text gives the "Missing message" case, and no type gives a message that stops the list.
SZvCab* Message(const char* text, const char* type) {
  ZvCabPtr params(ZvCabNewInner());
  if (text) ZvCabPutStringCopy(params.get(), "Message", text);
  if (type) ZvCabPutAtom(params.get(), "Type", ASAtomFromString(type));
  return CommandListBuildCommandRecord(nullptr, kCmdCatOneCommand, "Message", params.get());
}

SZvCab* Command(const char* key) {
  ZvCabPtr params(ZvCabNewInner());
  return CommandListBuildCommandRecord(nullptr, kCmdCatOneCommand, key, params.get());
}

// The range runs from page 4 to "last - 3", which depends on the document. With 10 pages it covers
// indexes 3 to 6; with 8 pages the last index is 7, and 7 - 3 = 4, so the replay visits only
// indexes 3 and 4 and reports 2 pages processed.
TEST_F(ReplayTest, AnExportedListReplayedOnAnotherDocumentReproducesItsRecords) {
  ZvCabPtr params(ZvCabNewInner());
  ZvCabPutAtom(params.get(), "Source:Range:RangeType", ASAtomFromString("SubDoc"));
  ZvCabPutInt(params.get(), "Source:Range:From", 4);
  ZvCabPutStringCopy(params.get(), "Source:Range:To", "last - 3");
  ASSERT_TRUE(RunLogged(doc_.get(), "TestRecorder", params.release()));
  ASSERT_TRUE(RunLogged(doc_.get(), "TestNoUndo"));
  std::string text;
  ASSERT_TRUE(PDDocGetCommandListAsXML(doc_.get(), &text, nullptr));
  const std::string exported = folder_ + "/exported.xml";
  { std::ofstream(exported, std::ios::binary) << text; }

  DocPtr other = OpenPdf(MakePagesPdf(folder_ + "/other.pdf", 8));
  std::string read;
  // The temporary stream above closed at the end of its statement, so the file is complete when it
  // is read back.
  ASSERT_TRUE(Utf8FileNameGetCommandListAsXML(exported.c_str(), &read, nullptr));
  ZvCabPtr list(ZvCabReadFromBuffer(read.data(), read.size(), nullptr));
  ASSERT_TRUE(list);
  ZvCabPtr play(ZvCabNewInner());
  gCalls.clear();
  EXPECT_TRUE(ReplayCommandListOnPDDocInplace(list.get(), other.get(), play.get()));
  // The final "Start" comes from TestNoUndo, which logs no other stage in these tests.
  EXPECT_EQ(gCalls, (std::vector<std::string>{"Initialise", "CheckSource", "Start", "PerPage:3", "PerPage:4", "Finish",
                                              "Terminate", "Start"}));
  ZvCabPtr replayed(PDDocGetCommandListAsZvCab(other.get(), nullptr));
  ASSERT_TRUE(replayed);
  for (int i = 0; i < 2; ++i) {
    SZvCab* original = ZvCabGetCabNumKey(list.get(), i);
    SZvCab* copy = ZvCabGetCabNumKey(replayed.get(), i);
    ASSERT_NE(copy, nullptr) << i;
    // The two defaults differ on purpose: if "Command" were missing from both records, 0 and 1
    // would still fail the comparison.
    EXPECT_EQ(ZvCabGetAtom(copy, "Command", 0), ZvCabGetAtom(original, "Command", 1)) << i;
    EXPECT_TRUE(ZvCabIdentical(ZvCabGetCab(copy, "Desc"), ZvCabGetCab(original, "Desc"))) << i;
    // The end of the range must survive as the text the user typed. If it were stored as a page
    // number, a later replay would no longer follow the length of its document.
    EXPECT_STREQ(ZvCabGetString(copy, "Params:Source:Range:To"), ZvCabGetString(original, "Params:Source:Range:To"));
  }
  EXPECT_EQ(ZvCabGetCabNumKey(replayed.get(), 2), nullptr);
  EXPECT_EQ(ZvCabGetInt(ZvCabGetCabNumKey(replayed.get(), 0), "Result:PagesProcessed", 0), 2);
  // A token of 0 shows that no history record is left pending after the replay.
  EXPECT_EQ(ZvCabGetInt(DefaultCommandListController(), "CommandToken", -1), 0);
}

// The "Note" lets the list go on, TestNoUndo runs, and the message without a type stops the list
// before TestUndoable. The replay therefore answers false, with two messages collected in order.
TEST_F(ReplayTest, ABatchListCollectsItsMessages) {
  ZvCabPtr list(UndoListOf({Message("first note", "Note"), Command("TestNoUndo"), Message("it stops here", nullptr),
                            Command("TestUndoable")},
                           "Batch"));
  // The play cabinet only points to this one, so it is declared earlier and outlives it.
  ZvCabPtr messages(ZvCabNewInner());
  ZvCabPtr play(ZvCabNewInner());
  ZvCabPutBool(play.get(), "Interactive", true);
  ZvCabPutPointerNamedType(play.get(), "MessageCab", "ZvCab", messages.get(), nullptr);
  // The message mode is a global, and the replay has to restore it even when the list stops early.
  const ASInt32 modeBefore = gAutoMessageMode;
  EXPECT_FALSE(ReplayCommandListOnPDDocInplace(list.get(), doc_.get(), play.get()));
  EXPECT_EQ(gAutoMessageMode, modeBefore);
  // "Batch" overrides the caller's choice: the replay writes false over the true set above,
  // directly in the caller's play cabinet. The default of true makes a missing key fail here too.
  EXPECT_FALSE(ZvCabGetBool(play.get(), "Interactive", true));
  EXPECT_EQ(ZvCabGetAtom(play.get(), "OverrideUI", 0), ASAtomFromString("Batch"));
  EXPECT_STREQ(ZvCabGetString(messages.get(), "0:S"), "first note");
  EXPECT_STREQ(ZvCabGetString(messages.get(), "1:S"), "it stops here");
  EXPECT_EQ(ZvCabGetCabNumKey(messages.get(), 2), nullptr);
  EXPECT_EQ(gCalls, std::vector<std::string>{"Start"});  // TestUndoable never ran
}

// Both replays append to the same message cabinet, so the second message lands at number 1.
TEST_F(ReplayTest, MessageStepsWithoutTextOrWithAWarning) {
  ZvCabPtr messages(ZvCabNewInner());
  ZvCabPtr play(ZvCabNewInner());
  ZvCabPutPointerNamedType(play.get(), "MessageCab", "ZvCab", messages.get(), nullptr);
  ZvCabPtr warning(UndoListOf({Message("careful", "Warning"), Command("TestNoUndo")}));
  EXPECT_TRUE(ReplayCommandListOnPDDocInplace(warning.get(), doc_.get(), play.get()));
  ZvCabPtr missing(UndoListOf({Message(nullptr, nullptr), Command("TestNoUndo")}));
  EXPECT_FALSE(ReplayCommandListOnPDDocInplace(missing.get(), doc_.get(), play.get()));
  EXPECT_STREQ(ZvCabGetString(messages.get(), "0:S"), "careful");
  EXPECT_STREQ(ZvCabGetString(messages.get(), "1:S"), "Missing message");
  // One "Start" for two lists: the warning let its TestNoUndo run, while the message without text
  // stopped the second list before its own.
  EXPECT_EQ(gCalls, std::vector<std::string>{"Start"});
}

TEST_F(ReplayTest, PromptsIgnoredRecordsAndUnknownCommands) {
  ZvCabPtr list(UndoListOf({Command("TestNoUndo")}));
  ZvCabPutBool(list.get(), "DoPrompt", true);
  ZvCabPutStringCopy(list.get(), "PromptText", "Go on?");
  ZvCabPtr play(ZvCabNewInner());
  {
    CollectMessages collect;  // questions take their default: yes
    EXPECT_TRUE(ReplayCommandListOnPDDocInplace(list.get(), doc_.get(), play.get()));
  }
  SZvCab* skipped = Command("TestRecorder");
  // TestRecorder would log "Initialise" and more, so the single "Start" below proves that the
  // ignored record was passed over without failing the replay.
  ZvCabPutBool(skipped, "Ignore", true);
  ZvCabPtr withIgnored(UndoListOf({skipped, Command("TestNoUndo")}));
  gCalls.clear();
  EXPECT_TRUE(ReplayCommandListOnPDDocInplace(withIgnored.get(), doc_.get(), play.get()));
  EXPECT_EQ(gCalls, std::vector<std::string>{"Start"});
  // Assembled by hand around a command name that is not registered. The replay must fail and name
  // that command in exactly one message.
  SZvCab* unknown = ZvCabNewInner();
  CmdItemSetCategory(unknown, kCmdCatOneCommand);
  ZvCabPutAtom(unknown, "Command", ASAtomFromString("NoSuchCommand"));
  ZvCabPutCab(unknown, "Params", ZvCabNewInner());
  ZvCabPtr bad(UndoListOf({Command("TestNoUndo"), unknown}));
  CollectMessages collect;
  EXPECT_FALSE(ReplayCommandListOnPDDocInplace(bad.get(), doc_.get(), play.get()));
  ASSERT_EQ(collect.Texts().size(), 1u);
  EXPECT_NE(collect.Texts()[0].find("NoSuchCommand"), std::string::npos);
}

TEST_F(ReplayTest, ARememberedSingleCommandIsItsOwnList) {
  // The remember dialog stores the one-command record itself as the sequence.
  ZvCabPtr single(Command("TestNoUndo"));
  // The prompt sits on a record that is both the list and its only element. A replay that handled
  // the two roles separately would ask twice, which the check for exactly one question catches.
  ZvCabPutBool(single.get(), "DoPrompt", true);
  ZvCabPutStringCopy(single.get(), "PromptText", "Run it?");
  EXPECT_TRUE(CommandListCheckSomePlayableElements(single.get()));
  ZvCabPtr play(ZvCabNewInner());
  {
    CollectMessages collect;  // the question takes its default: yes
    EXPECT_TRUE(ReplayCommandListOnPDDocInplace(single.get(), doc_.get(), play.get()));
    EXPECT_EQ(collect.Texts(), std::vector<std::string>{"Run it?"}) << "asked once";
  }
  EXPECT_EQ(gCalls, std::vector<std::string>{"Start"});
  ZvCabPtr history(PDDocGetCommandListAsZvCab(doc_.get(), nullptr));
  ASSERT_TRUE(history);
  EXPECT_EQ(ZvCabGetAtom(ZvCabGetCabNumKey(history.get(), 0), "Command", 0), ASAtomFromString("TestNoUndo"));
  // An ignored or unknown single command has nothing to play.
  ZvCabPutBool(single.get(), "Ignore", true);
  // The same record was playable above, so "Ignore" alone makes the difference.
  EXPECT_FALSE(CommandListCheckSomePlayableElements(single.get()));
  ZvCabPtr unknown(ZvCabNewInner());
  CmdItemSetCategory(unknown.get(), kCmdCatOneCommand);
  ZvCabPutAtom(unknown.get(), "Command", ASAtomFromString("NoSuchCommand"));
  EXPECT_FALSE(CommandListCheckSomePlayableElements(unknown.get()));
}

// The first nested run succeeds but leaves the document without a command list, in contrast to the
// replays on a document above, which add their records.
TEST_F(ReplayTest, NestedReplaysAreLoggedOnlyWhenAsked) {
  ZvCabPtr list(UndoListOf({Command("TestNoUndo")}));
  ZvCabPtr play(ZvCabNewInner());
  EXPECT_TRUE(ReplayNestedCommandList(list.get(), doc_.get(), play.get(), "CT1"));
  EXPECT_FALSE(PDDocHasCommandList(doc_.get()));
  // The level is counted per call chain, so it must not leak into the caller's cabinet, where it
  // would add up over nested replays made one after another.
  EXPECT_FALSE(ZvCabKnown(play.get(), "NestingLevel"));  // the caller's play control is untouched
  // A caller already at the limit is refused with one message, which keeps lists that call each
  // other from recursing without end.
  ZvCabPutInt(play.get(), "NestingLevel", kReplayMaxNesting);
  CollectMessages collect;
  EXPECT_FALSE(ReplayNestedCommandList(list.get(), doc_.get(), play.get(), "CT1"));
  EXPECT_EQ(collect.Texts().size(), 1u);
}

// TestUndoable has to run last, because undo looks only at the last record. Undoing it leaves
// TestNoUndo as the last record, which then blocks any further undo.
TEST_F(ReplayTest, UndoRemovesTheLastRecordOfAnUndoableCommand) {
  ASSERT_TRUE(RunLogged(doc_.get(), "TestNoUndo"));
  ASSERT_TRUE(RunLogged(doc_.get(), "TestUndoable"));
  ASAtom key = ASAtomNull;
  EXPECT_TRUE(PDDocHasUndoableCommand(doc_.get(), &key));
  EXPECT_EQ(key, ASAtomFromString("TestUndoable"));
  gCalls.clear();
  {
    CollectMessages collect;  // the confirmation takes its default: yes
    EXPECT_TRUE(PerformUndoOnPDDoc(doc_.get(), false));
    ASSERT_EQ(collect.Texts().size(), 1u);
    // Finding the text at position 0 makes this a check of the beginning only; whatever follows
    // "run " is left open.
    EXPECT_EQ(collect.Texts()[0].rfind("Undo \"TestUndoable\", run ", 0), 0u) << collect.Texts()[0];
  }
  EXPECT_EQ(gCalls, std::vector<std::string>{"Undo"});
  ZvCabPtr list(PDDocGetCommandListAsZvCab(doc_.get(), nullptr));
  ASInt32 last = -1;
  SZvCab* record = CommandListGetLastCommand(list.get(), &last);
  // Index 0 means that one record is left of the two.
  EXPECT_EQ(last, 0);
  EXPECT_EQ(ZvCabGetAtom(record, "Command", 0), ASAtomFromString("TestNoUndo"));

  // The last record now names a command without undo: nothing changes.
  EXPECT_FALSE(PDDocHasUndoableCommand(doc_.get(), &key));
  // The key is filled in even when the answer is false, so a caller can still name the command
  // that cannot be undone.
  EXPECT_EQ(key, ASAtomFromString("TestNoUndo"));
  EXPECT_FALSE(PerformUndoOnPDDoc(doc_.get(), true));
  ZvCabPtr after(PDDocGetCommandListAsZvCab(doc_.get(), nullptr));
  // The list read after the successful undo serves as the baseline, so a refused undo must leave
  // the whole history identical, not just its length.
  EXPECT_TRUE(ZvCabIdentical(after.get(), list.get()));
}

// Without any history the key becomes the atom "X" and does not stay ASAtomNull, so callers cannot
// take a key that is not null as a sign that a command exists.
TEST_F(ReplayTest, UndoWithoutAListAnswersX) {
  ASAtom key = ASAtomNull;
  EXPECT_FALSE(PDDocHasUndoableCommand(doc_.get(), &key));
  EXPECT_EQ(key, ASAtomFromString("X"));
  EXPECT_FALSE(PerformUndoOnPDDoc(doc_.get(), true));
}

}  // namespace
