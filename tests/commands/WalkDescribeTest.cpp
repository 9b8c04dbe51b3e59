// Command-list walking, feature lists, the checks before a replay, and the
// written descriptions of lists.
#include <gtest/gtest.h>

#include "CommandsTestSupport.h"
#include "commands/CmdHistory.h"
#include "commands/CmdListDescribe.h"
#include "commands/CmdListWalk.h"
#include "core/cabinet/ZvCabArrayIndex.h"

namespace {

// Makes the record of one command with empty parameters. The raw pointer belongs to the caller
// until a list or another cabinet takes it over.
SZvCab* Item(const char* key) {
  SZvCab* item = ZvCabNewInner();
  CmdItemSetCategory(item, kCmdCatOneCommand);
  ZvCabPutAtom(item, "Command", ASAtomFromString(key));
  ZvCabPutCab(item, "Params", ZvCabNewInner());
  return item;
}

// The caller picks the number keys, so a list can start at 1 or have gaps. The records belong to
// the list afterwards and are freed with it.
SZvCab* List(std::initializer_list<std::pair<int, SZvCab*>> records) {
  SZvCab* list = ZvCabNewInner();
  CmdItemSetCategory(list, kCmdCatCommandList);
  for (auto [key, record] : records) ZvCabPutCab(list, std::to_string(key).c_str(), record);
  return list;
}

// Notes the index of each call and returns true, so that the walk goes on. The list itself is
// reported with -1, before its items.
bool CountProc(ECmdItemCategory, SZvCab*, ASInt32 index, void* user) {
  static_cast<std::vector<ASInt32>*>(user)->push_back(index);
  return true;
}

// A list is walked over the keys it holds, in key order, whatever its first
// key and its gaps (a history numbered from 1 was read as empty); a key that
// looks like an entry number but is none refuses the list, named, and so
// does one nested in an item's sub-list.
TEST(Walk, GoesOverTheKeysThatExistAndRefusesDamagedOnesNamed) {
  struct Case {
    const char* what;
    // Put into the list in the order written here. "9" before "7" shows that the walk goes by
    // number and not by the order of insertion.
    std::vector<std::string> keys;
    std::vector<ASInt32> seen;  // empty: refused
    const char* named;
  } const cases[] = {
      {"from 0", {"0", "1", "2"}, {-1, 0, 1, 2}, ""},
      {"from 1", {"1", "2"}, {-1, 1, 2}, ""},
      {"gaps", {"0", "1", "3", "999999999"}, {-1, 0, 1, 3, 999999999}, ""},
      {"7 and 9", {"9", "7"}, {-1, 7, 9}, ""},
      {"7 and 007", {"7", "007"}, {}, "007"},
      {"ten digits", {"1", "1000000000"}, {}, "1000000000"},
      {"exponent", {"0", "1e300"}, {}, "1e300"},
      {"blank in front", {"0", " 1"}, {}, " 1"},
      {"minus one", {"-1", "0"}, {}, "-1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ZvCabPtr list(ZvCabNewInner());
    CmdItemSetCategory(list.get(), kCmdCatCommandList);
    for (const std::string& key : c.keys) ZvCabPutCab(list.get(), key.c_str(), Item("TestNoUndo"));
    std::vector<ASInt32> seen;
    CollectMessages messages;
    // A case without expected indexes stands for a refused list, so the expected result is derived
    // from that.
    EXPECT_EQ(EnumCommandList(list.get(), kEnumItems | kEnumLists, CountProc, &seen), !c.seen.empty());
    if (!c.seen.empty()) {
      EXPECT_EQ(seen, c.seen);
      EXPECT_TRUE(messages.Texts().empty());
      // Must end up as the highest key and not as the number of items: with the keys 0, 1, 3 and
      // 999999999 it is the last of these, not 3.
      ASInt32 index = -1;
      EXPECT_NE(CommandListGetLastCommand(list.get(), &index), nullptr);
      EXPECT_EQ(index, c.seen.back());
      EXPECT_TRUE(CommandListCheckSomePlayableElements(list.get()));
      continue;
    }
    // Has to stop the test on failure, because the next line reads the first message.
    ASSERT_EQ(messages.Texts().size(), 1u);
    EXPECT_EQ(messages.Texts()[0], FormatSystemMessage("cmdlist.err.damagedkey", {c.named}));
    // The same key in an item's sub-list refuses the list too, by its path.
    ZvCabPtr outer(List({{1, Item("TestNoUndo")}}));
    // release() hands the list over to the outer one. With get() both would own it, and it would
    // be freed twice.
    ZvCabPutCab(ZvCabGetCab(outer.get(), "1"), "Params:Subcommands", list.release());
    CollectMessages nested;
    // Sub-lists are entered only because kEnumSubcommands is given. The message then names the key
    // with its path, such as "Subcommands:007".
    EXPECT_FALSE(EnumCommandList(outer.get(), kEnumItems | kEnumLists | kEnumSubcommands, CountProc, &seen));
    ASSERT_EQ(nested.Texts().size(), 1u);
    EXPECT_EQ(nested.Texts()[0],
              FormatSystemMessage("cmdlist.err.damagedkey", {std::string("Subcommands:") + c.named}));
  }
}

TEST(Walk, SubListsNestOnlySoDeep) {
  // Each item holds the next list in "Params:Subcommands"; one level too many fails.
  auto nest = [](int depth) {
    // The innermost list, which is all there is at depth 0. Each turn of the loop puts the list so
    // far into an item of a new one, so the depth counts the sub-lists below the outermost list.
    SZvCab* list = List({{0, Item("TestNoUndo")}});
    for (int i = 0; i < depth; ++i) {
      SZvCab* item = Item("TestNoUndo");
      ZvCabPutCab(item, "Params:Subcommands:0", list);
      list = List({{0, item}});
    }
    return ZvCabPtr(list);
  };
  std::vector<ASInt32> seen;
  // Exactly the greatest depth passes, and one more fails below, so a limit off by one in either
  // direction is noticed. The temporary list lives until the call has returned.
  EXPECT_TRUE(EnumCommandList(nest(kCommandListMaxNesting).get(), kEnumItems | kEnumSubcommands, CountProc, &seen));
  CollectMessages messages;
  EXPECT_FALSE(
      EnumCommandList(nest(kCommandListMaxNesting + 1).get(), kEnumItems | kEnumSubcommands, CountProc, &seen));
  EXPECT_EQ(messages.Texts().size(), 1u);
}

TEST(Features, ListsAreCheckedAgainstTheCollection) {
  // A missing feature is named by the text in brackets if it has one, "Version 9", and otherwise
  // by its plain name, "vf9". An empty list of features asks for nothing and passes.
  struct Case {
    const char* list;
    bool ok;
    const char* message;
  } cases[] = {
      {"vf3alphabase;vf5base2[VF 5.0/VBF 5.0 alpha]", true, nullptr},
      {"", true, nullptr},
      {" VF2base ; plugin ", true, nullptr},
      {"vf9[Version 9]", false, "The command list needs a feature this version does not have: Version 9"},
      {"vf9", false, "The command list needs a feature this version does not have: vf9"},
      {";vf3alphabase", false, "The list of features the command list needs is malformed."},
      {"vf3alphabase vf5base2", false, "The list of features the command list needs is malformed."},
  };
  for (const Case& c : cases) {
    // New for each case, so the comparison shows that the case gave its one message or, where none
    // is expected, stayed silent.
    CollectMessages messages;
    EXPECT_EQ(FeaturesListChecker(nullptr, c.list), c.ok) << c.list;
    EXPECT_EQ(messages.Texts(), c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{}) << c.list;
  }
  std::string name, text;
  bool malformed = false;
  // Features are counted from 0, so 1 is the second one. The blank after "b" is not part of its
  // name.
  EXPECT_TRUE(FeaturesListGetNthFeature("a[x];b [y] ; c", 1, &name, &text, &malformed));
  EXPECT_EQ(name, "b");
  EXPECT_EQ(text, "[y");
  // Reading past the end also returns false, but leaves the malformed flag unset. A caller needs
  // the flag to tell the end of the list from a damaged one.
  EXPECT_FALSE(FeaturesListGetNthFeature("a;b", 2, &name, &text, &malformed));
  EXPECT_FALSE(malformed);
  EXPECT_FALSE(FeaturesListGetNthFeature("a b", 0, &name, &text, &malformed));
  EXPECT_TRUE(malformed);
}

TEST(Features, AddFeatureGoesInFrontOnce) {
  ZvCabPtr cab(ZvCabNewInner());
  ZvCabPutStringCopy(cab.get(), "Requires", "vf3alphabase");
  AddFeature(cab.get(), "vf5base2[VF 5.0/VBF 5.0 alpha]");
  EXPECT_STREQ(ZvCabGetString(cab.get(), "Requires"), "vf5base2[VF 5.0/VBF 5.0 alpha];vf3alphabase");
  // The same feature again must leave the text as it is, neither adding it twice nor moving it.
  AddFeature(cab.get(), "vf5base2[VF 5.0/VBF 5.0 alpha]");
  EXPECT_STREQ(ZvCabGetString(cab.get(), "Requires"), "vf5base2[VF 5.0/VBF 5.0 alpha];vf3alphabase");
}

TEST(Checks, ListsThatCannotBeReplayed) {
  // One collector for all three refusals, so the comparison below also checks that each gives a
  // single message, and in this order.
  CollectMessages messages;
  ZvCabPtr unknown(List({{0, Item("NoSuchCommand")}}));
  EXPECT_FALSE(VerifyCommandListUsable(nullptr, unknown.get(), nullptr, nullptr));
  ZvCabPtr onlyIgnored(List({{0, Item("TestIgnored")}}));
  CmdItemSetCategory(ZvCabGetCabNumKey(onlyIgnored.get(), 0), kCmdCatHistoryItem);
  EXPECT_FALSE(VerifyCommandListUsable(nullptr, onlyIgnored.get(), nullptr, nullptr));
  ZvCabPtr needsMore(List({{0, Item("TestNoUndo")}}));
  ZvCabPutStringCopy(needsMore.get(), "Requires", "vf9[Version 9]");
  EXPECT_FALSE(VerifyCommandListUsable(nullptr, needsMore.get(), nullptr, nullptr));
  EXPECT_EQ(messages.Texts(),
            (std::vector<std::string>{
                "The command list uses the command \"NoSuchCommand\", which this version does not have.",
                "The command list holds no command that can be run.",
                "The command list needs a feature this version does not have: Version 9"}));
  ZvCabPtr fine(List({{0, Item("TestNoUndo")}, {1, Item("Message")}}));
  // Starts as true, so the check must really write false into it.
  bool oneToMany = true;
  EXPECT_TRUE(VerifyCommandListUsable(nullptr, fine.get(), nullptr, &oneToMany));
  EXPECT_FALSE(oneToMany);
  EXPECT_EQ(CommandListContainsJustOneSpecificCommand(fine.get(), "TestNoUndo"), nullptr);
  EXPECT_FALSE(CommandListHasNoOtherCommands(fine.get(), "TestNoUndo"));
  // A command marked to be ignored is passed over by both questions, so "TestNoUndo" now counts as
  // the only one. Before this line "Message" stood in the way.
  ZvCabPutBool(ZvCabGetCabNumKey(fine.get(), 1), "Ignore", true);
  EXPECT_NE(CommandListContainsJustOneSpecificCommand(fine.get(), "TestNoUndo"), nullptr);
  EXPECT_TRUE(CommandListHasNoOtherCommands(fine.get(), "TestNoUndo"));
}

struct Lines {
  std::vector<std::pair<ASInt32, std::string>> lines;
};
// The user pointer has to be a Lines object. The text is copied, so it need not outlive the call.
void LineProc(SZvCab*, const char* text, ASInt32 level, void* user) {
  static_cast<Lines*>(user)->lines.emplace_back(level, text);
}

// clang-format off
TEST(Describe, LongShortAndSummaryForms) {
  ZvCabPtr params(ZvCabNewInner());
  // The list made below takes over both records, but the pointers stay in use to change and
  // describe them, so they are valid only as long as the list is.
  SZvCab* first = CommandListBuildCommandRecord(nullptr, kCmdCatOneCommand, "TestNoUndo", params.get());
  SZvCab* second = CommandListBuildCommandRecord(nullptr, kCmdCatOneCommand, "TestUndoable", params.get());
  ZvCabPutBool(first, "Ignore", true);
  ZvCabPtr list(List({{0, first}, {1, second}}));
  Lines longForm;
  CommandInfoWriter_DoListSimple(list.get(), 1, LineProc, &longForm);
  const std::vector<std::pair<ASInt32, std::string>> expected = {
      {1, "TestNoUndo"},   {2, "(skipped)"}, {2, "Recorded by Velmar Folidor Diri 5.3r"}, {2, "Settings:"},
      {3, "Test command"}, {3, "  Runs: 0"}, {1, "TestUndoable"}, {2, "Recorded by Velmar Folidor Diri 5.3r"},
      {2, "Settings:"},    {3, "Test command"}, {3, "  Runs: 0"}};
  // Stops the test if the numbers differ, because the loop reads both vectors by the same index.
  ASSERT_EQ(longForm.lines.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(longForm.lines[i].first, expected[i].first) << i;
    // Entries 2 and 7 are the "Recorded by" lines. Only their level is compared, since the text
    // contains a program name and version.
    if (i != 2 && i != 7) {
      EXPECT_EQ(longForm.lines[i].second, expected[i].second) << i;
    }
  }
  Lines tree;
  // Started at level 3, the tree reports "Runs: 0" at level 5. The long form above gives the same
  // line at level 3 with the indent written as blanks in the text.
  CommandInfoWriter_DoDescription(nullptr, ZvCabGetCab(second, "Desc"), 3, LineProc, &tree);
  EXPECT_EQ(tree.lines[1], (std::pair<ASInt32, std::string>{5, "Runs: 0"}));
  Lines shortForm;
  CommandInfoWriter_DoListSimpleShort(list.get(), 1, 0, LineProc, &shortForm);
  EXPECT_EQ(shortForm.lines[1].first, -2);
  Lines none;
  ZvCabPtr empty(List({}));
  CommandInfoWriter_DoListSimpleShort(empty.get(), 1, 1, LineProc, &none);
  EXPECT_EQ(none.lines, (std::vector<std::pair<ASInt32, std::string>>{{1, "(no commands)"}}));
  char summary[64];
  CommandList_DisplayCommands(list.get(), summary, sizeof summary);
  // The first command is still marked to be ignored and does not appear. It comes back once the
  // mark is taken off below.
  EXPECT_STREQ(summary, "TestUndoable");
  ZvCabPutBool(first, "Ignore", false);
  // 16 bytes hold 15 characters and the ending null: ten for "TestNoUndo", two for the comma and
  // blank, and three of the next name.
  CommandList_DisplayCommands(list.get(), summary, 16);
  EXPECT_STREQ(summary, "TestNoUndo, Tes");
}
// clang-format on

TEST(Describe, AReportFileIndentsByLevel) {
  ZvCabPtr params(ZvCabNewInner());
  ZvCabPtr list(List({{0, CommandListBuildCommandRecord(nullptr, kCmdCatOneCommand, "TestNoUndo", params.get())}}));
  const std::string path = CommandsTestFolder("report") + "/report.txt";
  SZvFileName* name = NewZvFileNameFromUtf8Posix(path.c_str());
  SZvOpenFile* file = OpenZvFileToWrite(name, nullptr, 0);
  ASSERT_NE(file, nullptr);
  EXPECT_TRUE(CommandInfoWriter_WriteToZvFile(file, list.get(), 1));
  // Closed before the file is read back, so that everything written is really in it.
  CloseAndDestroyZvFile(file);
  DestroyZvFileNameOnly(name);
  const std::string text = ReadFile(path);
  // Searching backwards from position 0 can only match at the very start. Level 1 is indented by
  // two blanks, and the "Test command" line at level 3 by six.
  EXPECT_EQ(text.rfind("  TestNoUndo\n", 0), 0u) << text;
  EXPECT_NE(text.find("\n      Test command\n"), std::string::npos) << text;
}

}  // namespace
