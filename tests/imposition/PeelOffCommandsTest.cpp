// The peel-off commands' managers: what each holds (the page-marking
// library's process callbacks once installed, no undo) and their describer,
// which lists only the page range.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/CmdTypes.h"
#include "core/cabinet/ZvCab.h"
#include "core/messages/MessageTable.h"
#include "imposition/PeelOffCommands.h"
#include "shell/DescriberPhrases.h"
#include "shell/ImpCommands.h"
#include "ImposeTestSupport.h"
#include "PdfTestSupport.h"

namespace {

EProcManOutcome TestStart(SZvCab*, SZvCab*) { return kProcManDone; }
void FillTestCallbacks(SZvCab* manager) { CmdPutCallback(manager, "Control:Start", TestStart); }

class PeelOffCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    UseEnglishMessages();
    saved_ = GetImpCommandProcs();
  }
  void TearDown() override {
    // Empty fillers go in first and the saved procs last, so that whatever the install does to the
    // procs, the saved set is what remains.
    InstallPeelOffCommands(SPeelOffFillers{});
    SetImpCommandProcs(saved_);
  }
  SImpCommandProcs saved_;
};

TEST_F(PeelOffCommands, ManagersHoldTheInstalledCallbacksAndNoUndo) {
  struct Case {
    SZvCab* (*construct)();
    const char* key;
    const char* nameKey;
  } const cases[] = {
      {NewCmdMgrForDelPageNumbers, "DelPageNumbers", "impmenu1.cmd.peelofftext"},
      {NewCmdMgrForDelArt, "DelStickOnPages", "impmenu1.cmd.peeloffpages"},
      {NewCmdMgrForDelMask, "DelMaskingTape", "impmenu1.cmd.peelofftape"},
      {NewCmdMgrForDelMarks, "DelMarks", "impmenu1.cmd.peeloffmarks"},
      {NewCmdMgrForDelDataMerge, "DelVariableData", "impmenu1.cmd.peeloffdatamege"},
  };
  // Before the page-marking library hands in its callbacks, the managers have
  // none and the chooser is not installed.
  EXPECT_EQ(GetImpCommandProcs().genericPeel, nullptr);
  for (const Case& c : cases) {
    // This loop has to run before the install below, because the same constructors give filled
    // managers afterwards.
    ZvCabPtr manager(c.construct());
    EXPECT_FALSE(ZvCabKnown(manager.get(), "Control:Start")) << c.key;
  }
  SPeelOffFillers fillers;
  // One filler serves all five slots, so this test does not tell which slot fed which manager.
  fillers.pageNumbers = fillers.art = fillers.mask = fillers.marks = fillers.dataMerge = FillTestCallbacks;
  InstallPeelOffCommands(fillers);
  EXPECT_EQ(GetImpCommandProcs().genericPeel, &GenericPeelOffFrontEnd);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    ZvCabPtr manager(c.construct());
    EXPECT_EQ(ZvCabGetAtom(manager.get(), "Key", ASAtomNull), ASAtomFromString(c.key));
    EXPECT_STREQ(ZvCabGetStringR(manager.get(), "Name"), GetSystemMessage(c.nameKey));
    EXPECT_TRUE(ZvCabKnown(manager.get(), "Control:Start"));
    EXPECT_TRUE(ZvCabKnown(manager.get(), "UI"));
    EXPECT_TRUE(ZvCabKnown(manager.get(), "Describer"));
    EXPECT_TRUE(ZvCabGetBool(manager.get(), "Control:Props:CanHandleAToA", false));
    EXPECT_STREQ(ZvCabGetStringR(manager.get(), "Control:Props:StatusTitle"), "");
    EXPECT_FALSE(ZvCabKnown(manager.get(), "Control:Props:CanUndo"));
    EXPECT_TRUE(ZvCabIsEmpty(ZvCabGetCab(manager.get(), "DefaultParams")));
  }
}

TEST_F(PeelOffCommands, TheDescriberListsOnlyTheRange) {
  struct Case {
    const char* range;
    int from, to;
  } const cases[] = {{"AllDoc", 0, 0}, {"SubDoc", 2, 5}, {"CurrentPage", 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.range);
    ZvCabPtr params(ZvCabNewInner());
    ZvCabPutAtom(params.get(), "Source:Range:RangeType", ASAtomFromString(c.range));
    // A zero in the table means the key is left out, so only "SubDoc" carries page limits, here 2
    // to 5.
    if (c.from) ZvCabPutInt(params.get(), "Source:Range:From", c.from);
    if (c.to) ZvCabPutInt(params.get(), "Source:Range:To", c.to);
    ZvCabPutBool(params.get(), "Interactive", false);
    ZvCabPtr expected(ZvCabNewInner());
    DescribeRange(expected.get(), params.get());
    const std::vector<std::string> lines = DescriptionLines(CmdMgrDelMarkCommonDescriber(nullptr, params.get()));
    // release() gives up the pointer's ownership, so the expected cabinet must not be used after
    // this line.
    EXPECT_EQ(lines, DescriptionLines(expected.release()));
    EXPECT_EQ(lines.size(), 1u);
  }
}

}  // namespace
