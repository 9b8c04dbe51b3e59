// The command table as built from the command list: every command's row
// (item name, registry key or start procedure, text and tooltip) against a
// listing of what it must be.
#include <gtest/gtest.h>

#include <string>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <utility>

#include "../core/EnglishMessages.h"
#include "core/messages/MessageTable.h"
#include "commands/VFCommandList.h"
#include "shell/ImpCommands.h"
#include "shell/ImpMenus.h"
#include "shell/ImpositionInfoTool.h"
#include "shell/PrefsDialogs.h"

namespace {

// One start procedure per member of the procedures, told apart by number.
template <int N>
ASBool Proc(ASInt16) {
  // The tests compare these procedures by address and don't call them, so the result has no
  // bearing. What matters is that each N gives a function of its own.
  return true;
}

// The position is the link between name and procedure: entry i names Proc<i>. The first 14 follow
// the member list in DistinctProcs, and the last ten stand for pageMonitor[0] to pageMonitor[9],
// so entry 14 is pageMonitor0. A name moved here without the same move there makes StartOf report
// the wrong member.
constexpr const char* kProcNames[] = {
    "rememberLast",     "startPlay",      "prefsDialog",  "aboutDialog",       "helpCentre",   "controlPanel",
    "manualImposition", "impositionInfo", "sequences",    "restartLastTabbed", "genericPeel",  "customizeStandardPanel",
    "newPanel",         "editPanels",     "pageMonitor0", "pageMonitor1",      "pageMonitor2", "pageMonitor3",
    "pageMonitor4",     "pageMonitor5",   "pageMonitor6", "pageMonitor7",      "pageMonitor8", "pageMonitor9"};
// Taken from the names, so adding a name also makes one more Proc instance.
constexpr int kProcCount = static_cast<int>(std::size(kProcNames));

// Turns the numbers 0 to kProcCount - 1 into a table of Proc<0>, Proc<1> and so on, since a
// template argument can't come from a run-time loop.
template <int... N>
const ImpStartProc* Procs(std::integer_sequence<int, N...>) {
  // Static, because the caller gets a pointer into the array and uses it after this function has
  // returned.
  static constexpr ImpStartProc all[] = {&Proc<N>...};
  return all;
}
const ImpStartProc* AllProcs() { return Procs(std::make_integer_sequence<int, kProcCount>{}); }

// Every member of the procedures set, each to its own procedure (in the
// order of kProcNames).
SImpCommandProcs DistinctProcs() {
  // A member added to the procedures needs a place in the list below and a name at the same
  // position in kProcNames.
  SImpCommandProcs p;
  ImpStartProc* members[] = {&p.rememberLast, &p.startPlay,         &p.prefsDialog,      &p.aboutDialog,
                             &p.helpCentre,   &p.controlPanel,      &p.manualImposition, &p.impositionInfo,
                             &p.sequences,    &p.restartLastTabbed, &p.genericPeel,      &p.customizeStandardPanel,
                             &p.newPanel,     &p.editPanels};
  int i = 0;
  // The index runs on from this loop into the next: the 14 single members take 0 to 13, so
  // pageMonitor[0] gets procedure 14. The page monitor array must not have more elements than
  // there are names left, or the index would run past the table.
  for (ImpStartProc* m : members) *m = AllProcs()[i++];
  for (ImpStartProc& m : p.pageMonitor) m = AllProcs()[i++];
  return p;
}

// What starts a row: its registry key, or the procedure it carries.
std::string StartOf(const SImpositionCommandTableEntry& row) {
  // The key is looked at first, so a row with a key is reported by it whatever its procedure is.
  if (row.cmdKey != ASAtomNull) return std::string("key=") + ASAtomGetString(row.cmdKey);
  if (row.startProc == nullptr) return "proc=none";
  // The shell's two fallback procedures are told apart by address, as they are not among the
  // numbered ones.
  if (row.startProc == &DoPrefsDialog) return "proc=DoPrefsDialog";
  if (row.startProc == &StartImpositionInfoCommand) return "proc=StartImpositionInfoCommand";
  // A search by address: a row that carries Proc<2> is reported as "proc=prefsDialog".
  for (int i = 0; i < kProcCount; ++i)
    if (AllProcs()[i] == row.startProc) return std::string("proc=") + kProcNames[i];
  // A procedure that is neither installed by the test nor one of the two fallbacks; the listing
  // expects this for Undo.
  return "proc=own";
}

// A command's row as it must be: the item's word, what starts it, and the
// keys of its text and tooltip; a null word for a command without a row.
struct SExpectedRow {
  // ExpectRow finds the row by this value, not by the position in the listing.
  EImpositionCommand command;
  // The part after the prefix that ExpectRow puts in front: "Booklet" stands for
  // "VELM:FolidorPlus5:Booklet".
  const char* word;
  // Written just as StartOf returns it, for the case where all procedures are installed. The test
  // without procedures derives its own value from it.
  const char* start;
  const char* textKey;
  // Null means that the row's tooltip pointer must itself be null; an empty string would not do.
  const char* tipKey;
};

// clang-format off
constexpr SExpectedRow kExpectedRows[] = {
    {kImpNone, nullptr, nullptr, nullptr, nullptr},
    {kImpBooklet, "Booklet", "key=SimpleBooklet", "impmenu1.cmd.booklet", "dlg.bookletprepare.1"},
    {kImpStepAndRepeat, "StepAndRepeat", "key=StepAndRepeat", "impmenu1.cmd.stepandrepeat", "dlg.step1.1"},
    {kImpNup, "nUpPages", "key=Nup", "impmenu1.cmd.nup", "dlg.nup1.1"},
    {kImpJoinTwoPages, "JoinTwoPages", "key=Join2Pages", "impmenu1.cmd.jointwopages", "impmenu1.tip.join"},
    {kImpTrimAndShift, "TrimAndShift", "key=TrimAndShift", "impmenu1.cmd.shiftandtrim", "dlg.trim1.1"},
    {kImpReverse, "ReversePages", "key=ReversePageOrder", "impmenu1.cmd.reversepages", "impmenu1.confirm.reverse"},
    {kImpShuffleEvenOdd, "ShuffleEvenOdd", "key=EvenOddShuffle", "impmenu1.cmd.evenodd", "dlg.evenodd1.1"},
    {kImpShuffle, "ShufflePagesForImposing", "key=Shuffle", "impmenu1.cmd.shuffle", "dlg.shuffle1.1"},
    {kImpCreateSample, "CreateSample", "key=CreateSample", "impmenu1.cmd.sample", "impmenu1.tip.sample"},
    {kImpInsertBlanks, "InsertBlankPages", "key=InsertBlanks", "impmenu1.cmd.insertblanks", "impmenu1.tip.insertblanks"},
    {kImpStickOnNumbers, "StickOnPageNumbers", "key=AddNumbers", "impmenu1.cmd.stickontext", "impmenu1.tip.stickontext"},
    {kImpStickOnTape, "StickOnMaskingTape", "key=AddMaskingTape", "impmenu1.cmd.stickontape", "dlg.addmaskingtape.1"},
    {kImpPeelOffNumbers, "PeelOffPageNumbers", "key=DelPageNumbers", "impmenu1.cmd.peelofftext", nullptr},
    {kImpPeelOffArt, "PeelOffArt", "key=DelStickOnPages", "impmenu1.cmd.peeloffpages", nullptr},
    {kImpPeelOffTape, "PeelOffMaskingTape", "key=DelMaskingTape", "impmenu1.cmd.peelofftape", nullptr},
    {kImpPeelOffMarks, "PeelOffRegMarks", "key=DelMarks", "impmenu1.cmd.peeloffmarks", nullptr},
    {kImpBleeds, "DefineBleeds", "key=DefineBleed", "impmenu1.cmd.bleeds", "dlg.bleed1.1"},
    {kImpManual, "ManualImposition", "proc=manualImposition", "impmenu1.cmd.manualimposition", nullptr},
    {kImpInfo, "InfoAndModify", "proc=impositionInfo", "impmenu1.cmd.info", nullptr},
    {kImpControlPanel, "ControlPanel", "proc=controlPanel", "impmenu1.cmd.controlpanel", nullptr},
    {kImpRemember, "Remember", "proc=rememberLast", "impmenu1.cmd.record", "impmenu1.tip.record"},
    {kImpPlayback, "Playback", "proc=startPlay", "impmenu1.cmd.playback", "impmenu1.tip.playback"},
    {kImpPrefs, "Prefs", "proc=prefsDialog", "impmenu1.cmd.prefs", "impmenu1.tip.prefs"},
    {kImpStickOnArt, "StickOnArt", "key=StickOnPages", "impmenu1.cmd.stickonpages", "impmenu1.tip.stickonpages"},
    {kImpSequences, "Sequences", "proc=sequences", "impmenu1.cmd.sequences", "dlg.sequences.1"},
    {kImpAbout, "About", "proc=aboutDialog", "impmenu1.cmd.about", "impmenu1.tip.about"},
    {kImpGuide, "Help", "proc=helpCentre", "impmenu1.cmd.help", "dlg.help.title"},
    {kImpClose, nullptr, nullptr, nullptr, nullptr},
    {kImpImpDoc, "ImpDoc", "key=PageTools", "impmenu1.cmd.impdoc", "impmenu1.tip.impdoc"},
    {kImpFixPages, "FixPageSize", "key=PageSizes", "impmenu1.cmd.fixpagesize", "impmenu1.tip.fixpagesize"},
    {kImpSplitPages, "SplitPages", "key=Splitter", "impmenu1.menu.splitpages", "dlg.splitpages.1"},
    {kImpAllInOne, nullptr, nullptr, nullptr, nullptr},
    {kImpUndo, "Undo", "proc=own", "impmenu1.cmd.undo", nullptr},
    {kImpCreep, "Creep", "key=Creep", "impmenu1.cmd.creep", "impmenu1.tip.creep"},
    {kImpGenericPeel, "LastTabbedDialog", "proc=genericPeel", "dlg.controlpanel.53", "impmenu1.tip.peeloff"},
    {kImpVariableData, "VariableData", "key=VariableData", "impmenu1.cmd.datamerge", "impmenu1.tip.datamerge"},
    {kImpPartials, "Partials", "key=SplitAndMerge", "impmenu1.cmd.partials", "impmenu1.tip.partials"},
    {kImpNewPanel, "NewPanel", "proc=newPanel", "impmenu.menu.new.panel", nullptr},
    {kImpEditPanels, "EditPanels", "proc=editPanels", "impmenu.menu.customize.panels", nullptr},
    {kImpEditStandardPanel, "SplitPages", "proc=customizeStandardPanel", "impmenu1.customize", nullptr},
    {kImpEmbedSelectPanel, nullptr, nullptr, nullptr, nullptr},
    {kImpPeelOffDataMerge, "PeelOffDataMerge", "key=DelVariableData", "impmenu1.cmd.peeloffdatamege", nullptr},
    {kImpPageMonitorShow, "PageMonitor_Show", "proc=pageMonitor0", "impmenu1.cmd.pagemonitor", "impmenu1.tip.pagemonitor"},
    {kImpPageMonitorShowAtStartup, "PageMonitor_ShowAtStartup", "proc=pageMonitor1", "impmenu1.cmd.pagemonitor", nullptr},
    {kImpPageMonitorHighAccuracy, "PageMonitor_HighAccuracy", "proc=pageMonitor2", "impmenu1.cmd.pagemonitor", nullptr},
    {kImpPageMonitorSizes, "PageMonitor_Sizes", "proc=pageMonitor3", "impmenu1.cmd.pagemonitor", nullptr},
    {kImpPageMonitorInch, "PageMonitor_Inch", "proc=pageMonitor4", "impmenu1.cmd.pagemonitor", nullptr},
    {kImpPageMonitorMm, "PageMonitor_Mm", "proc=pageMonitor5", "impmenu1.cmd.pagemonitor", nullptr},
    {kImpPageMonitorPoint, "PageMonitor_Point", "proc=pageMonitor6", "impmenu1.cmd.pagemonitor", nullptr},
    {kImpPageMonitorPath, "PageMonitor_Path", "proc=pageMonitor7", "impmenu1.cmd.pagemonitor", nullptr},
    {kImpPageMonitorPDFVersion, nullptr, nullptr, nullptr, nullptr},
    {kImpPageMonitorFileSize, nullptr, nullptr, nullptr, nullptr},
    {kImpPageMonitorAnnotStatus, "PageMonitor_AnnotStatus", "proc=pageMonitor8", "impmenu1.cmd.pagemonitor", nullptr},
    {kImpPageMonitorReset, "PageMonitor_Reset", "proc=pageMonitor9", "impmenu1.cmd.pagemonitor", nullptr},
    {kImpPageMonitorCopy, nullptr, nullptr, nullptr, nullptr},
    {kImpLastTabbedDialog, "LastTabbedDialog", "proc=restartLastTabbed", "impmenu1.cmd.vfbutton", nullptr},
};
// clang-format on

const char* Message(const char* key) { return GetMessageFromTableByKey(gSystemMessageTable, key); }

// The start is passed apart from the listing because it depends on which procedures the calling
// test has installed.
void ExpectRow(const SExpectedRow& want, const std::string& start) {
  const SImpositionCommandTableEntry* row = ImpCommandTableRow(want.command);
  // Returning here also keeps the null word and keys from the string comparisons below.
  if (want.word == nullptr) {
    EXPECT_EQ(row, nullptr);
    return;
  }
  // A failed ASSERT leaves this helper, not the calling test, so the row isn't dereferenced and
  // the loop goes on to the next command.
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->command, want.command);
  // The word doesn't identify a command: kImpSplitPages and kImpEditStandardPanel share
  // "SplitPages", and kImpGenericPeel and kImpLastTabbedDialog share "LastTabbedDialog".
  EXPECT_EQ(std::string(row->itemName), std::string("VELM:FolidorPlus5:") + want.word);
  EXPECT_EQ(StartOf(*row), start);
  EXPECT_STREQ(row->displayText, Message(want.textKey));
  if (want.tipKey == nullptr) EXPECT_EQ(row->tooltip, nullptr);
  else EXPECT_STREQ(row->tooltip, Message(want.tipKey));
  EXPECT_EQ(row->completed, 0);
}

// The installed procedures and the command table outlive a single test, so the fixture saves the
// procedures and puts them back.
class CommandList : public ::testing::Test {
 protected:
  // The messages must be loaded because ExpectRow compares the rows' texts with the system message
  // table.
  void SetUp() override {
    LoadEnglishMessagesForTest();
    saved_ = GetImpCommandProcs();
  }
  // The procedures go back before the reset, the same order as in the tests, so that no table
  // built from a test's procedures is left for later ones.
  void TearDown() override {
    SetImpCommandProcs(saved_);
    ResetImpCommandsForTest();
  }
  // Held by value, so installing other procedures during a test doesn't change it.
  SImpCommandProcs saved_;
};

TEST_F(CommandList, EveryCommandHasItsRowWithEveryProcedureInstalled) {
  SetImpCommandProcs(DistinctProcs());
  ResetImpCommandsForTest();
  // A command added to the enumeration without a line in the listing stops the test here.
  ASSERT_EQ(std::size(kExpectedRows), static_cast<size_t>(kImpCommandCount));
  for (const SExpectedRow& want : kExpectedRows) {
    SCOPED_TRACE(ImpCommandEnumToName(want.command));
    ExpectRow(want, want.start ? want.start : "");
  }
}

// Without installed procedures, the preferences and imposition-info rows
// start the shell's own; Undo always has its own; the others have none.
TEST_F(CommandList, RowsWithoutInstalledProceduresFallBackOrHaveNone) {
  SetImpCommandProcs(SImpCommandProcs{});
  ResetImpCommandsForTest();
  for (const SExpectedRow& want : kExpectedRows) {
    SCOPED_TRACE(ImpCommandEnumToName(want.command));
    std::string start = want.start ? want.start : "";
    // These two are handled first because their listed starts also begin with "proc=" and would
    // otherwise become "proc=none". So "proc=aboutDialog" turns into "proc=none", while
    // "key=SimpleBooklet" and "proc=own" stay as listed.
    if (want.command == kImpPrefs) start = "proc=DoPrefsDialog";
    else if (want.command == kImpInfo) start = "proc=StartImpositionInfoCommand";
    else if (start.rfind("proc=", 0) == 0 && start != "proc=own") start = "proc=none";
    ExpectRow(want, start);
  }
}

// The keys of the English message resource.
std::set<std::string> EnglishKeys() {
  std::set<std::string> keys;
  // If the file can't be opened, the loop doesn't run and the set stays empty, which the calling
  // test checks before using it.
  std::ifstream in(std::string(ZV_SOURCE_DIR) + "/resources/messages/en.txt");
  // A key is the text before the first tab. Empty lines, lines that start with # and lines without
  // a tab are skipped.
  for (std::string line; std::getline(in, line);)
    if (!line.empty() && line[0] != '#' && line.find('\t') != std::string::npos)
      keys.insert(line.substr(0, line.find('\t')));
  return keys;
}

// The command list, the registry's list, the messages and the menu layout
// agree: every command with a row has texts that exist and one way to start
// (a registry key that the registry lists, once), and sits in the menu layout
// exactly once (in a menu, or marked as having no command item); every place
// in the layout names such a command and a title that exists.
TEST(CommandListTables, TheListTheRegistryTheMessagesAndTheMenusAgree) {
  const std::set<std::string> messages = EnglishKeys();
  // Stops here on an unread resource, rather than reporting each text key below as unknown.
  ASSERT_FALSE(messages.empty());
// Keeps the key and a comma from each list entry and drops the construct part, so the list expands
// into the initialiser of the set.
#define ZV_TEST_VF_KEY(key, construct) key,
  const std::set<std::string> registry = {ZV_VF_COMMAND_LIST(ZV_TEST_VF_KEY)};
#undef ZV_TEST_VF_KEY
  // Number of places per command. A command without a place reads as 0 below, since operator[]
  // adds a zero entry.
  std::map<int, int> placed;
  for (const SImpMenuPlace& place : ImpMenuLayout()) {
    // A place without a command carries no title and isn't counted, so kImpNone keeps a count of
    // 0.
    if (place.command == kImpNone) {
      EXPECT_EQ(place.titleKey, nullptr);
      continue;
    }
    ASSERT_GT(place.command, kImpNone);
    ASSERT_LT(place.command, kImpCommandCount);
    ++placed[place.command];
    const std::string title = place.titleKey ? place.titleKey : "";
    EXPECT_TRUE(title.empty() || messages.count(title)) << title;
    // A title is allowed only on a place that belongs to a menu group.
    EXPECT_TRUE(place.group != kImpMenuNone || title.empty()) << ImpCommandEnumToName(place.command);
  }
  std::set<std::string> keys;
  const SImpCommandListRow* rows = ImpCommandListRows();
  for (int n = 0; n < kImpCommandCount; ++n) {
    const SImpCommandListRow& row = rows[n];
    SCOPED_TRACE(row.name);
    // The rows are indexed by command number, so their order must follow the enumeration.
    EXPECT_EQ(row.command, n);
    const SImpCommandStart& start = row.start;
    // Each comparison adds 0 or 1. A page monitor index of 0 is valid, so a negative one means
    // none.
    const int ways = (start.key != nullptr) + (start.proc != nullptr) + (start.pageMonitor >= 0);
    // A command without a word must be wholly empty: no start, no fallback, no texts and no place
    // in the layout.
    if (row.word == nullptr) {
      EXPECT_EQ(ways + (start.fallback != nullptr), 0);
      EXPECT_EQ(row.textKey, nullptr);
      EXPECT_EQ(row.tipKey, nullptr);
      EXPECT_EQ(placed[n], 0);
      continue;
    }
    EXPECT_EQ(placed[n], 1);
    // An ASSERT, because the lookup on the next line makes a string from the key and can't take
    // null.
    ASSERT_NE(row.textKey, nullptr);
    EXPECT_TRUE(messages.count(row.textKey)) << row.textKey;
    EXPECT_TRUE(row.tipKey == nullptr || messages.count(row.tipKey)) << row.tipKey;
    // The fallback counts only when there is no other way. A row with just a fallback gives 0 + 1,
    // one with a procedure and a fallback gives 1 + 0, and both pass; a key together with a
    // procedure gives 2 and fails.
    EXPECT_EQ(ways + (ways == 0 && start.fallback != nullptr), 1);
    if (start.key == nullptr) continue;
    // The sum above lets a key with a fallback through as 1, so that pair is ruled out here.
    EXPECT_EQ(start.fallback, nullptr);
    EXPECT_TRUE(registry.count(start.key)) << start.key;
    // The insert reports false when an earlier command has already used the same key.
    EXPECT_TRUE(keys.insert(start.key).second) << start.key << " twice";
  }
}

}  // namespace
