// The command collection and running commands by key: registration, the
// sorted index, features, dialogs that accept, cancel or raise, the main
// settings file after a run (well-formed XML holding "Last:" + the key) and
// byte-identical after a cancelled dialog or a run that stopped, and the
// parameter stores.
#include <gtest/gtest.h>

#include <algorithm>

#include "CommandsTestSupport.h"
#include "commands/CmdColl.h"
#include "commands/CmdHistory.h"
#include "commands/CmdListDescribe.h"
#include "commands/CmdListDoc.h"
#include "commands/CmdListReplay.h"
#include "commands/ExecuteCommand.h"
#include "commands/MessageCommand.h"
#include "commands/VFPersist.h"
#include "core/cabinet/ZvCabArrayIndex.h"
#include "core/cabinet/ZvCabStoredInput.h"

namespace {

// Exercises the default collection, runs by key and the parameter stores through their public
// calls. A typical run test seeds the remembered parameters, takes a copy of the settings file,
// calls ExecuteVFCommand, and then compares its answer, the stages in gCalls and the file's bytes.
// The collection, the settings file and the stores belong to the whole process, so what one test
// stores is seen by later tests of the same process. Tests that leave steering values behind
// therefore have to put them back.
std::string MainSettingsFile() { return VFMainPersist()->mainFile; }

TEST(Registry, InitTwiceKeepsOneCollectionWithItsFeatures) {
  SZvCab* first = GetDefaultCmdColl();
  ASSERT_NE(first, nullptr);
  // The test environment has already initialised the system, so this is the second call; it must
  // answer the existing collection and not a new one.
  EXPECT_EQ(InitVFCommands(), first);
  const char* text = nullptr;
  EXPECT_TRUE(CmdCollSupportsFeature(nullptr, "vf5base2", &text));
  EXPECT_STREQ(text, "VF 5.0/VBF 5.0 alpha");
  // Reset so that the check below cannot see the text of the feature found before.
  text = nullptr;
  EXPECT_FALSE(CmdCollSupportsFeature(nullptr, "vf9", &text));
  EXPECT_EQ(text, nullptr);
  EXPECT_EQ(ZvCabNumEntries(ZvCabGetCab(first, "_Features")), 6);
  EXPECT_STREQ(ZvCabGetString(first, "_CollectionIdentity:Code"), "VELM_VelmarFolidorPlus5");
  SZvCab* message = CmdCollFindCommand(nullptr, ASAtomFromString("Message"));
  ASSERT_NE(message, nullptr);
  EXPECT_STREQ(ZvCabGetString(message, "Name"), "Message");
  // "_Features" is an entry of the same cabinet as the commands, yet it must not be found as one.
  EXPECT_EQ(CmdCollFindCommand(nullptr, ASAtomFromString("_Features")), nullptr);
  EXPECT_EQ(CmdCollFindCommand(nullptr, ASAtomFromString("Nup")), nullptr);  // not built yet: not registered
}

TEST(Registry, AManagerWithoutKeyStaysWithItsCaller) {
  ZvCabPtr manager(ZvCabNewInner());
  // After a refused add the manager still belongs to the ZvCabPtr, which destroys it at the end of
  // the test.
  EXPECT_FALSE(CmdCollAddCommand(nullptr, manager.get()));
}

TEST(Registry, ReplacingAndTheSortedIndex) {
  // A private collection keeps the registered commands out of the index, so the exact count can be
  // checked.
  ZvCabPtr coll(ZvCabNewInner());
  ZvCabPutCab(coll.get(), "_CollectionIdentity", ZvCabNewInner());
  // Each manager is handed over to the collection, which is why the lambda neither keeps nor
  // destroys it.
  auto add = [&](const char* key, const char* name) {
    SZvCab* m = ZvCabNewInner();
    ZvCabPutAtom(m, "Key", ASAtomFromString(key));
    if (name) ZvCabPutStringCopy(m, "Name", name);
    EXPECT_TRUE(CmdCollAddCommand(coll.get(), m));
  };
  add("B", "beta");
  add("A", "alpha");
  add("C", "beta");  // the same name as B: only B (whose key sorts first) is listed
  add("D", nullptr);
  add("E", "");
  add("A", "gamma");  // replaces the first A
  // The index is sorted by name, not by key: "beta" (B) comes before "gamma" (A). Had the first A
  // survived with "alpha", it would stand at position 0.
  ZvCabPtr index(GetSortedIndexToCmdColl(coll.get()));
  ASSERT_EQ(ZvCabNumEntries(index.get()), 2);
  EXPECT_EQ(ZvCabGetAtom(index.get(), "0", 0), ASAtomFromString("B"));
  EXPECT_EQ(ZvCabGetAtom(index.get(), "1", 0), ASAtomFromString("A"));
}

class ExecuteTest : public ::testing::Test {
 protected:
  // gCalls outlives a test, so each one starts from an empty list. Tests with several runs clear
  // it again themselves or expect the calls of all runs.
  void SetUp() override { gCalls.clear(); }
};

TEST_F(ExecuteTest, ARunRemembersItsParametersInTheSettingsFile) {
  const ASAtom key = ASAtomFromString("TestDialog");
  DocPtr doc = OpenPdf(MakePagesPdf(CommandsTestFolder("execute") + "/one.pdf", 1));
  // The view takes over the document released here; AVDocClose ends both.
  AVDoc view = AVDocOpenFromPDDoc(doc.release(), nullptr);
  EXPECT_EQ(ExecuteVFCommand(key, true, true, true, nullptr, false, true, false, nullptr, nullptr, "Velm:DirectUI"), 1);
  // TestDialog has a callback for Start only, so no other stage can appear. The dialog must come
  // first, since it may still refuse the run.
  EXPECT_EQ(gCalls, (std::vector<std::string>{"Dialog", "Start"}));
  const std::string file = MainSettingsFile();
  // Needs xmllint on the path; the quotes keep a folder name with spaces in one argument.
  EXPECT_EQ(RunCommand("xmllint --noout '" + file + "'"), 0);
  const std::string text = ReadFile(file);
  EXPECT_NE(text.find("Last"), std::string::npos);
  EXPECT_NE(text.find("TestDialog"), std::string::npos);
  ZvCabPtr stored(LoadVFCommandParams(key));
  // The dialog raised the count from 0 to 1. This holds only if no earlier test of the process has
  // stored a completed TestDialog run.
  EXPECT_EQ(ZvCabGetInt(stored.get(), "Test:Runs", 0), 1);
  EXPECT_EQ(ZvCabGetInt(stored.get(), "Test:Default", 0), 7);
  // The play control belongs to one run (here it carries the caller text) and must not be
  // remembered with the parameters.
  EXPECT_FALSE(ZvCabKnown(stored.get(), ".PlayControl"));
  EXPECT_TRUE(ZvCabGetBool(stored.get(), "Interactive", false));
  AVDocClose(view, true);

  // A second run starts from the remembered parameters.
  gCalls.clear();
  // The answer 0 does not mean that this run failed: no document is open now, and the count
  // checked below still goes from 1 to 2.
  EXPECT_EQ(ExecuteVFCommand(key, false, true, false, nullptr, false, false, false, nullptr, nullptr, nullptr), 0);
  stored.reset(LoadVFCommandParams(key));
  EXPECT_EQ(ZvCabGetInt(stored.get(), "Test:Runs", 0), 2);
}

TEST_F(ExecuteTest, ACancelledDialogLeavesTheFileByteIdentical) {
  const ASAtom key = ASAtomFromString("TestDialog");
  ZvCabPtr refuse(ZvCabNewInner());
  ZvCabPutBool(refuse.get(), "Test:Refuse", false);
  MergeAndStoreVFCommandParams(key, refuse.get());
  const std::string file = MainSettingsFile();
  const std::string before = ReadFile(file);
  // ReadFile answers an empty string for a missing file, so this makes sure that a real file was
  // written.
  ASSERT_FALSE(before.empty());
  ZvCabPutBool(refuse.get(), "Test:Refuse", true);
  // The refusal travels in the remembered parameters only for this run.
  ZvCabPtr params(LoadVFCommandParams(key));
  ZvCabPutBool(params.get(), "Test:Refuse", true);
  EXPECT_EQ(ExecuteVFCommand(key, false, true, true, params.get(), false, false, false, nullptr, nullptr, nullptr), 0);
  // The refusal must end the run before Start is called.
  EXPECT_EQ(gCalls, std::vector<std::string>{"Dialog"});
  // With the remembered parameters: store the refusal first, then cancel.
  MergeAndStoreVFCommandParams(key, refuse.get());
  // Copied after the refusal was stored, so any later difference comes from the run itself.
  const std::string stored = ReadFile(file);
  gCalls.clear();
  EXPECT_EQ(ExecuteVFCommand(key, false, true, true, nullptr, false, false, false, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(gCalls, std::vector<std::string>{"Dialog"});
  // The refusing dialog has already raised "Test:Runs" in its parameters, so equal bytes show that
  // those changes were dropped.
  EXPECT_EQ(ReadFile(file), stored);
  // A dialog that raises is reported and counts as a cancel.
  ZvCabPutBool(refuse.get(), "Test:Refuse", false);
  ZvCabPutBool(refuse.get(), "Test:DialogRaises", true);
  MergeAndStoreVFCommandParams(key, refuse.get());
  const std::string raising = ReadFile(file);
  // Created only now, so the single message expected below belongs to the dialog that raises.
  CollectMessages messages;
  EXPECT_EQ(ExecuteVFCommand(key, false, true, true, nullptr, false, false, false, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(messages.Texts().size(), 1u);
  EXPECT_EQ(ReadFile(file), raising);
  // Put back for later tests of this process, which would otherwise find a dialog that raises.
  ZvCabPutBool(refuse.get(), "Test:DialogRaises", false);
  MergeAndStoreVFCommandParams(key, refuse.get());
}

// The outcome of a run decides what is kept of it: a run that any stage
// stopped (answering that it stopped, or marking the run cancelled) or that
// had no page of its range to work on leaves the document's history and the
// remembered parameters (the settings file, byte for byte) as they were; a
// run that was done adds one record.
TEST_F(ExecuteTest, OnlyARunThatWasDoneIsRecordedAndRemembered) {
  const ASAtom key = ASAtomFromString("TestRecorder");
  struct Case {
    const char* what;
    const char* steer;  // the parameter that steers the recorder, or null
    const char* stage;
    bool done;
  } cases[] = {
      {"done", nullptr, nullptr, true},
      {"stopped in Initialise", "Test:StopIn", "Initialise", false},
      {"stopped in CheckSource", "Test:StopIn", "CheckSource", false},
      {"stopped in Start (a question answered Cancel)", "Test:StopIn", "Start", false},
      {"stopped on a page (a placement refused)", "Test:StopIn", "PerPage", false},
      {"stopped in Finish", "Test:StopIn", "Finish", false},
      {"cancelled in Start", "Test:CancelIn", "Start", false},
      {"a range without a page of the document", nullptr, "range", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gCalls.clear();
    // A new document for each case, so its history starts empty and the expected record count is 0
    // or 1, whatever the earlier cases did.
    DocPtr doc = OpenPdf(MakePagesPdf(CommandsTestFolder("outcome") + "/three.pdf", 3));
    AVDoc view = AVDocOpenFromPDDoc(doc.release(), nullptr);
    ZvCabPtr steer(ZvCabNewInner());
    // Every case writes both steering keys and the range type again, because merging would keep
    // the values of the case before: "cancelled in Start" would still carry the stop in Finish.
    ZvCabPutStringCopy(steer.get(), "Test:StopIn", "");
    ZvCabPutStringCopy(steer.get(), "Test:CancelIn", "");
    ZvCabPutAtom(steer.get(), "Source:Range:RangeType", ASAtomFromString("AllDoc"));
    // Record compares the stage name without the page number, so "PerPage" stops at the first page
    // handled.
    if (c.steer != nullptr) ZvCabPutStringCopy(steer.get(), c.steer, c.stage);
    // "range" is no stage but a mark for this case; its steer is null, so the word never reaches
    // the parameters.
    if (c.stage != nullptr && std::string(c.stage) == "range") {
      ZvCabPutAtom(steer.get(), "Source:Range:RangeType", ASAtomFromString("SubDoc"));
      // The document has 3 pages, so a range from 5 to the last page holds none of them.
      ZvCabPutInt(steer.get(), "Source:Range:From", 5);
      ZvCabPutStringCopy(steer.get(), "Source:Range:To", "last");
    }
    MergeAndStoreVFCommandParams(key, steer.get());
    // Copied after the steering values were stored; only what the run writes can make a
    // difference.
    const std::string before = ReadFile(MainSettingsFile());
    CollectMessages messages;
    EXPECT_EQ(ExecuteVFCommand(key, false, false, true, nullptr, false, true, false, nullptr, nullptr, "Velm:DirectUI"),
              c.done ? 1 : 0);
    ZvCabPtr history(PDDocGetCommandListAsZvCab(AVDocGetPDDoc(view), nullptr));
    // A document without a command list may answer null, which counts as no records.
    const ASInt32 records = history ? ZvCabArrayCount(history.get()) : 0;
    EXPECT_EQ(records, c.done ? 1 : 0);
    if (!c.done) {
      EXPECT_EQ(ReadFile(MainSettingsFile()), before);
    }
    if (c.stage != nullptr && std::string(c.stage) == "range") {
      // Only Start is counted, so the test does not rule out that earlier stages were called.
      EXPECT_EQ(std::count(gCalls.begin(), gCalls.end(), "Start"), 0) << "stopped before its work started";
      EXPECT_EQ(messages.Texts(), std::vector<std::string>{
                                      "The range chosen holds no page of the document (it has 3 pages), so nothing was "
                                      "done."});
    }
    // Closed within the loop, because the next case deletes the folder and writes the same file
    // name again.
    AVDocClose(view, true);
  }
  // The default of -1 tells a missing token from one that is back at 0 after the stopped and
  // cancelled runs.
  EXPECT_EQ(ZvCabGetInt(DefaultCommandListController(), "CommandToken", -1), 0);
}

TEST_F(ExecuteTest, CallerTextsOfThePlayControl) {
  ZvCabPtr params(ZvCabNewInner());
  ZvCabPutStringCopy(ParamsGetOrCreatePlayControl(params.get()), "Caller", "Velm:PlaybackItem");
  // With a null caller text the run must keep the one already in the play control; the second run
  // passes a text, which replaces it.
  ExecuteVFCommand(ASAtomFromString("TestNoUndo"), false, false, true, params.get(), false, false, false, nullptr,
                   nullptr, nullptr);
  EXPECT_STREQ(ZvCabGetString(ParamsGetOrCreatePlayControl(params.get()), "Caller"), "Velm:PlaybackItem");
  ExecuteVFCommand(ASAtomFromString("TestNoUndo"), false, false, true, params.get(), false, false, false, nullptr,
                   nullptr, "Velm:DirectUI");
  EXPECT_STREQ(ZvCabGetString(ParamsGetOrCreatePlayControl(params.get()), "Caller"), "Velm:DirectUI");
  // Not interactive and no source given: the run has no source document.
  EXPECT_EQ(gCalls, (std::vector<std::string>{"Start", "Start"}));
}

TEST_F(ExecuteTest, AnUnknownKeyIsReported) {
  CollectMessages messages;
  EXPECT_EQ(ExecuteVFCommand(ASAtomFromString("NoSuchCommand"), false, true, true, nullptr, false, false, false,
                             nullptr, nullptr, nullptr),
            0);
  ZvCabPtr empty(LoadVFCommandParams(ASAtomFromString("NoSuchCommand")));
  EXPECT_TRUE(ZvCabIsEmpty(empty.get()));
  // One message comes from the run and one from loading the parameters, since each looks up the
  // key itself.
  EXPECT_EQ(messages.Texts(), (std::vector<std::string>(2, "Internal error: command not found")));
}

TEST(Stores, KeysGoToTheirStores) {
  EXPECT_EQ(SelectVFPersist("Memory:Category"), VFMemPersist());
  EXPECT_EQ(SelectVFPersist("Panels"), VFPanelsPersist());
  // "Memo" shares its first letters with "Memory" but must not be taken for it.
  EXPECT_EQ(SelectVFPersist("Memo"), VFMainPersist());
  EXPECT_EQ(SelectVFPersist("MRU:Fields"), VFMainPersist());
  gVFPersistOemMem = true;
  EXPECT_EQ(SelectVFPersist("Memory:Category"), VFOemMemPersist());
  // The switch is global, so it is set back before other tests choose a store.
  gVFPersistOemMem = false;
}

TEST(Stores, UIParametersMoveOutAndBackIn) {
  // The null entry ends the list; the merge calls get no length.
  const char* const keys[] = {"Width", "Colour", nullptr};
  ZvCabPtr params(ZvCabNewInner());
  ZvCabPutInt(params.get(), "Width", 5);
  ZvCabPutStringCopy(params.get(), "Colour", "red");
  ZvCabPutInt(params.get(), "Other", 1);
  VFUIParamsMergeOut(params.get(), "TestDialogUI", keys);
  EXPECT_FALSE(ZvCabKnown(params.get(), "Width"));
  EXPECT_TRUE(ZvCabKnown(params.get(), "Other"));
  // A fresh cabinet, so the values found below can only come from the store.
  ZvCabPtr back(ZvCabNewInner());
  VFUIParamsMergeIn(back.get(), "TestDialogUI", keys);
  EXPECT_EQ(ZvCabGetInt(back.get(), "Width", 0), 5);
  EXPECT_STREQ(ZvCabGetString(back.get(), "Colour"), "red");
}

TEST(Stores, OneCommandRecordFromLast) {
  ZvCabPtr record(VFSingleCommandFromLast(ASAtomFromString("TestNoUndo"), kCmdUIBatch));
  EXPECT_EQ(ZvCabGetAtom(record.get(), "Category", 0), ASAtomFromString("OneCommand_V1"));
  EXPECT_EQ(ZvCabGetAtom(record.get(), "UIMode", 0), ASAtomFromString("Batch"));
  // For the creation entry and the parameters only their presence is checked, not their content.
  EXPECT_NE(ZvCabGetString(record.get(), "Stats:Created"), nullptr);
  EXPECT_NE(ZvCabGetCab(record.get(), "Params"), nullptr);
}

TEST(MessageCommand, DescriptionLines) {
  SZvCab* manager = CmdCollFindCommand(nullptr, ASAtomFromString("Message"));
  struct Case {
    const char* type;
    // Without a type the description is the same as for "Error"; "Warning" stands for a type the
    // describer does not know and gets the fallback text.
    const char* second;
  } cases[] = {{nullptr, "Error: show the message and stop the command list"},
               {"Error", "Error: show the message and stop the command list"},
               {"Note", "Note: show the message and go on"},
               {"Warning", "unknown or damaged document"}};
  for (const Case& c : cases) {
    ZvCabPtr params(ZvCabNewInner());
    ZvCabPutStringCopy(params.get(), "Message", "Hello");
    if (c.type) ZvCabPutAtom(params.get(), "Type", ASAtomFromString(c.type));
    ZvCabPtr lines(CmdMgrMessageCommandDescriber(manager, params.get()));
    EXPECT_STREQ(ZvCabGetStringNumKey(lines.get(), 0), "Text: Hello");
    EXPECT_STREQ(ZvCabGetStringNumKey(lines.get(), 1), c.second);
  }
  ZvCabPtr params(ZvCabNewInner());
  ZvCabPutStringCopy(params.get(), "Message", std::string(5000, 'm').c_str());
  ZvCabPtr lines(CmdMgrMessageCommandDescriber(manager, params.get()));
  // The limit covers the whole line: the 6 characters of "Text: " leave room for 993 of the 5000
  // letters.
  EXPECT_EQ(std::string(ZvCabGetStringNumKey(lines.get(), 0)).size(), 999u);
}

}  // namespace
