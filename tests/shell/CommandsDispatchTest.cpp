// The command numbering and table, checked marks, enable procedures and the
// main dispatch: refusal during a modal dialog, stamping suspended and
// restored (also across a nested dispatch), completed flags.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "../dialogs/FakePlatform.h"
#include "ShellTestSupport.h"
#include "commands/CmdColl.h"
#include "commands/VFCommandList.h"
#include "pdf/stamps/PageStamps.h"
#include "host/HostView.h"
#include "shell/ImpCommands.h"
#include "shell/ImpMenus.h"
#include "core/messages/MessageTable.h"

namespace {

// clang-format off
TEST(CommandNames, NamesToNumbersIgnoreCase) {
  const std::pair<const char*, EImpositionCommand> cases[] = {
      {"nup", kImpNup}, {"NUP", kImpNup}, {"Booklet", kImpBooklet}, {"pagemonitor_copy", kImpPageMonitorCopy},
      {"LastTabbedDialog", kImpLastTabbedDialog}, {"none", kImpNone}, {"NoSuchCommand", kImpNone},
      {"", kImpNone}, {nullptr, kImpNone}, {"NewPanel", kImpNewPanel}, {"EditPanels", kImpEditPanels}};
  for (const auto& [name, number] : cases) EXPECT_EQ(ImpCommandNameToEnum(name), number) << (name ? name : "null");
  for (int n = 0; n < kImpCommandCount; ++n)
    EXPECT_EQ(ImpCommandNameToEnum(ImpCommandEnumToName(static_cast<EImpositionCommand>(n))), n);
}
// clang-format on

TEST(CommandTable, KeysItemNamesAndRowsAsTheTableGives) {
  const std::tuple<EImpositionCommand, const char*, const char*> keyed[] = {
      {kImpBooklet, "SimpleBooklet", "VELM:FolidorPlus5:Booklet"},
      {kImpNup, "Nup", "VELM:FolidorPlus5:nUpPages"},
      {kImpReverse, "ReversePageOrder", "VELM:FolidorPlus5:ReversePages"},
      {kImpCreateSample, "CreateSample", "VELM:FolidorPlus5:CreateSample"},
      {kImpImpDoc, "PageTools", "VELM:FolidorPlus5:ImpDoc"},
      {kImpPartials, "SplitAndMerge", "VELM:FolidorPlus5:Partials"},
      {kImpPeelOffDataMerge, "DelVariableData", "VELM:FolidorPlus5:PeelOffDataMerge"}};
  for (const auto& [command, key, item] : keyed) {
    EXPECT_EQ(ImpositionCommandToCmdKey(command), ASAtomFromString(key)) << key;
    EXPECT_EQ(CmdKeyToImpositionCommand(ASAtomFromString(key)), command) << key;
    ASSERT_NE(ImpCommandTableRow(command), nullptr);
    EXPECT_STREQ(ImpCommandTableRow(command)->itemName, item);
  }
  EXPECT_EQ(CmdKeyToImpositionCommand(ASAtomFromString("NoRowHasThis")), kImpNone);
  // Procedure rows carry no key; commands without a row answer none.
  EXPECT_EQ(ImpositionCommandToCmdKey(kImpUndo), ASAtomNull);
  // Commands 38 and 39 start through procedures of the custom panels.
  EXPECT_STREQ(ImpCommandTableRow(kImpNewPanel)->itemName, "VELM:FolidorPlus5:NewPanel");
  EXPECT_STREQ(ImpCommandTableRow(kImpEditPanels)->itemName, "VELM:FolidorPlus5:EditPanels");
  for (EImpositionCommand c : {kImpNone, kImpClose, kImpAllInOne, kImpEmbedSelectPanel, kImpPageMonitorPDFVersion,
                               kImpPageMonitorFileSize, kImpPageMonitorCopy}) {
    EXPECT_EQ(ImpCommandTableRow(c), nullptr) << c;
    EXPECT_EQ(ImpositionCommandToCmdKey(c), ASAtomNull);
    EXPECT_EQ(HasCommandCompleted(c), 0);
  }
  EXPECT_STREQ(ImpCommandTableRow(kImpGenericPeel)->itemName, "VELM:FolidorPlus5:LastTabbedDialog");
  EXPECT_STREQ(ImpCommandTableRow(kImpPageMonitorReset)->itemName, "VELM:FolidorPlus5:PageMonitor_Reset");
  EXPECT_STREQ(ToolTipForCommand(kImpNup), "Place several pages on each sheet.");
  // Every command button of the control panel (but Undo, whose tip follows
  // the last command) has a tooltip, a statement rather than a question.
  for (EImpositionCommand c :
       {kImpBooklet,        kImpNup,        kImpStepAndRepeat,  kImpJoinTwoPages,    kImpShuffle,      kImpReverse,
        kImpTrimAndShift,   kImpBleeds,     kImpShuffleEvenOdd, kImpInsertBlanks,    kImpCreateSample, kImpFixPages,
        kImpImpDoc,         kImpSplitPages, kImpCreep,          kImpPageMonitorShow, kImpVariableData, kImpPartials,
        kImpStickOnNumbers, kImpStickOnArt, kImpStickOnTape,    kImpGenericPeel,     kImpRemember,     kImpPlayback,
        kImpPrefs,          kImpAbout}) {
    const char* tip = ToolTipForCommand(c);
    ASSERT_NE(tip, nullptr) << c;
    ASSERT_GT(std::strlen(tip), 0u) << c;
    EXPECT_NE(tip[std::strlen(tip) - 1], '?') << c << ": " << tip;
  }
  EXPECT_STREQ(ImpCommandTableRow(kImpNup)->displayText, "N-up pages");
}

// The shell's command table names registry commands by key: every key it
// names must have a row in the registry's list.
TEST(CommandTable, EveryKeyedRowHasARegistryRow) {
#define ZV_TEST_VF_KEY(key, construct) key,
  const std::vector<std::string> registry = {ZV_VF_COMMAND_LIST(ZV_TEST_VF_KEY)};
#undef ZV_TEST_VF_KEY
  int keyed = 0;
  for (int n = 1; n < kImpCommandCount; ++n) {
    const ASAtom key = ImpositionCommandToCmdKey(static_cast<EImpositionCommand>(n));
    if (key == ASAtomNull) continue;
    ++keyed;
    EXPECT_NE(std::find(registry.begin(), registry.end(), ASAtomGetString(key)), registry.end())
        << ImpCommandEnumToName(static_cast<EImpositionCommand>(n)) << " names " << ASAtomGetString(key);
  }
  EXPECT_GT(keyed, 0);
}

TEST(CommandMarks, RangeIsGuarded) {
  EXPECT_EQ(SetImpCommandChecked(58, 1), 1);
  EXPECT_EQ(IsImpCommandChecked(58), 0);
  EXPECT_EQ(SwitchImpCommandChecked(58), 0);
  EXPECT_EQ(IsImpCommandChecked(-1), 0);
  EXPECT_EQ(SwitchImpCommandChecked(45), 1);
  EXPECT_TRUE(ImpCommandIsMarkedCallback(reinterpret_cast<void*>(45)));
  EXPECT_EQ(SwitchImpCommandChecked(45), 0);
  EXPECT_FALSE(ImpCommandIsMarkedCallback(reinterpret_cast<void*>(45)));
  EXPECT_FALSE(ImpCommandIsMarkedCallback(reinterpret_cast<void*>(99)));
}

ASBool Refuse(void* data) { return *static_cast<int*>(data) != 0; }

TEST(CommandEnable, RecordedProceduresAnswerAndReplace) {
  EXPECT_TRUE(MenuItemEnabledForCommand(kImpCreep));  // nothing recorded
  int answer = 0;
  ImpositionCommandSetIsEnabledProc(kImpCreep, &Refuse, &answer);
  EXPECT_FALSE(MenuItemEnabledForCommand(kImpCreep));
  answer = 1;
  EXPECT_TRUE(MenuItemEnabledForCommand(kImpCreep));
  ImpositionCommandSetIsEnabledProc(kImpCreep, nullptr, nullptr);
  answer = 0;
  EXPECT_TRUE(MenuItemEnabledForCommand(kImpCreep));
}

// Start procedures that record what the dispatch set around them.
struct SProcLog {
  std::vector<ASInt16> suspension;
  std::vector<bool> busy;  // the host's busy mark as each procedure saw it
  ASBool answer = true;
  bool nest = false;
  ASInt16 nestedResult = -1;
  ASInt16 afterNested = -1;
};
SProcLog gLog;

ASBool RecordingStart(ASInt16 skip) {
  gLog.suspension.push_back(suspendAutoStamping);
  gLog.busy.push_back(zvhost::HostCommandRunning());
  if (gLog.nest) {
    gLog.nest = false;
    gLog.nestedResult = ExecuteImpositionCommand(kImpPlayback, "Velm:DirectUI", skip);
    gLog.afterNested = suspendAutoStamping;
  }
  return gLog.answer;
}

class Dispatch : public ::testing::Test {
 protected:
  void SetUp() override {
    gLog = SProcLog{};
    SImpCommandProcs procs;
    procs.startPlay = &RecordingStart;
    procs.controlPanel = &RecordingStart;
    procs.rememberLast = &RecordingStart;
    SetImpCommandProcs(procs);
    ResetImpCommandsForTest();
    suspendAutoStamping = 0;
  }
  void TearDown() override {
    SetImpCommandProcs(SImpCommandProcs{});
    ResetImpCommandsForTest();
    suspendAutoStamping = 0;
  }
};

TEST_F(Dispatch, AProcedureRowRunsWithStampingSuspendedAndRestored) {
  EXPECT_EQ(ExecuteImpositionCommand(kImpPlayback, "Velm:DirectUI", 0), 1);
  EXPECT_EQ(gLog.suspension, (std::vector<ASInt16>{1}));
  EXPECT_EQ(suspendAutoStamping, 0);
  EXPECT_EQ(HasCommandCompleted(kImpPlayback), 1);
  // A refusing procedure: false, completed flag untouched.
  gLog.answer = false;
  EXPECT_EQ(ExecuteImpositionCommand(kImpRemember, "Velm:DirectUI", 0), 0);
  EXPECT_EQ(HasCommandCompleted(kImpRemember), 0);
}

// A procedure row that started (Play's window, the control panel, Remember
// itself) ran no command: nothing is the latest command, and "Remember last
// command..." stays disabled, saying why, until a command with a key ran.
TEST_F(Dispatch, StartedProceduresAreNoCommandToRemember) {
  for (EImpositionCommand command : {kImpPlayback, kImpControlPanel, kImpRemember})
    EXPECT_EQ(ExecuteImpositionCommand(command, "Velm:DirectUI", 0), 1) << command;
  EXPECT_EQ(LatestKeyedImpositionCommand(), kImpNone);
  EXPECT_FALSE(ComputeRememberEnabled(nullptr));
  EXPECT_STREQ(ReasonLastCommandDisabled(), GetSystemMessage("impmenu1.tip.nocommand"));
  RegisterSuccessfulModelessCommand(kImpStickOnTape);
  EXPECT_EQ(LatestKeyedImpositionCommand(), kImpStickOnTape);
  EXPECT_TRUE(ComputeRememberEnabled(nullptr));
}

// Whatever started it (the control panel, a custom panel, a palette or the
// sequences call the dispatch directly, not through a host menu item), a
// command marks the host busy while it runs, so that closes and saves wait;
// the mark ends with it, also after a nested command or a refusal.
TEST_F(Dispatch, EveryDispatchedCommandMarksTheHostBusyWhileItRuns) {
  ASSERT_FALSE(zvhost::HostCommandRunning());
  for (EImpositionCommand command : {kImpPlayback, kImpControlPanel, kImpRemember}) {
    ExecuteImpositionCommand(command, "Velm:DirectUI", 0);
    EXPECT_FALSE(zvhost::HostCommandRunning()) << command;
  }
  gLog.answer = false;
  ExecuteImpositionCommand(kImpRemember, "Velm:DirectUI", 0);
  gLog.answer = true;
  gLog.nest = true;
  ExecuteImpositionCommand(kImpControlPanel, "Velm:DirectUI", 0);
  EXPECT_EQ(gLog.busy, std::vector<bool>(6, true));
  EXPECT_FALSE(zvhost::HostCommandRunning());
}

TEST_F(Dispatch, ANestedDispatchLeavesTheOuterSuspensionInPlace) {
  gLog.nest = true;
  suspendAutoStamping = 0;
  EXPECT_EQ(ExecuteImpositionCommand(kImpControlPanel, "Velm:DirectUI", 0), 1);
  EXPECT_EQ(gLog.nestedResult, 1);
  EXPECT_EQ(gLog.afterNested, 1);  // still suspended inside the outer command
  EXPECT_EQ(suspendAutoStamping, 0);
  // A dispatch that starts with stamping suspended keeps it suspended.
  suspendAutoStamping = 1;
  ExecuteImpositionCommand(kImpPlayback, "Velm:DirectUI", 0);
  EXPECT_EQ(suspendAutoStamping, 1);
}

TEST_F(Dispatch, CommandsWithoutRowOrBuildAnswerFalseSilently) {
  CollectShellMessages messages;
  for (EImpositionCommand c : {kImpClose, kImpNewPanel, kImpEditPanels, kImpAbout})
    EXPECT_EQ(ExecuteImpositionCommand(c, "Velm:DirectUI", 0), 0) << c;
  EXPECT_TRUE(messages.Texts().empty());
  EXPECT_EQ(suspendAutoStamping, 0);
  EXPECT_EQ(LatestKeyedImpositionCommand(), kImpNone);
}

TEST_F(Dispatch, AKeyedCommandWithoutADocumentFailsWithoutCompleting) {
  CollectShellMessages messages;
  // "Message" is registered; give a row its key to run it through the registry.
  InitVFCommands();
  AddToCommandTable("VELM:FolidorPlus5:TestMessage", kImpAllInOne, nullptr, "Message", ASAtomFromString("Message"),
                    nullptr);
  EXPECT_EQ(ExecuteImpositionCommand(kImpAllInOne, "Velm:DirectUI", 1), 0);
  EXPECT_EQ(HasCommandCompleted(kImpAllInOne), 0);
  EXPECT_EQ(LatestKeyedImpositionCommand(), kImpNone);
  EXPECT_EQ(suspendAutoStamping, 0);
}

TEST_F(Dispatch, RefusedWhileAModalDialogRuns) {
  FakePlatform platform;
  ZvCtlDialogPtr d(ZvCtlNewDialog("T", 0));
  ZvCtlAddNewElement(d.get(), zvCtlPushButton, zvCtlFlag_CloseWithId, 3, "Cancel", nullptr);
  ZvCtlDataPtr data(ZvCtlCreateData(d.get()));
  ASInt16 during = -1;
  std::vector<std::string> texts;
  platform.modalScript = [&](SMacDialogInfo* w) {
    CollectShellMessages messages;
    during = ExecuteImpositionCommand(kImpPlayback, "Velm:DirectUI", 0);
    texts = messages.Texts();
    Click(w, 3);
  };
  EXPECT_EQ(ZvCtlPlatformTestModal(data.get(), nullptr), 3);
  EXPECT_EQ(during, 0);
  EXPECT_TRUE(gLog.suspension.empty());
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0], "Please close the open dialog first.");
  EXPECT_EQ(HasCommandCompleted(kImpPlayback), 0);
  // After the dialog the same command runs.
  EXPECT_EQ(ExecuteImpositionCommand(kImpPlayback, "Velm:DirectUI", 0), 1);
}

TEST_F(Dispatch, ModelessSuccessAndUndoWithoutDocument) {
  RegisterSuccessfulModelessCommand(kImpInfo);
  EXPECT_EQ(HasCommandCompleted(kImpInfo), 1);
  EXPECT_EQ(LatestKeyedImpositionCommand(), kImpNone);  // a procedure row
  RegisterSuccessfulModelessCommand(kImpStickOnTape);
  EXPECT_EQ(LatestKeyedImpositionCommand(), kImpStickOnTape);
  RegisterSuccessfulModelessCommand(kImpClose);  // no row: nothing
  EXPECT_EQ(LatestKeyedImpositionCommand(), kImpStickOnTape);
  EXPECT_TRUE(PerformUndo(0));
}

}  // namespace
