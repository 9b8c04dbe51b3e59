// One check of every command's parameters: a stored value past each range the
// command's dialog takes, and a page past the document the run acts on, is
// refused by the command's check (the function its dialogs verify with) and
// by a replay of a stored list holding it, which changes nothing and names
// the command, the setting, its value and where it came from.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "PdfTestSupport.h"
#include "ShellTestSupport.h"
#include "commands/CmdColl.h"
#include "commands/CmdHistory.h"
#include "commands/CmdListDoc.h"
#include "commands/CmdListReplay.h"
#include "commands/CmdParamsCheck.h"
#include "commands/CmdTypes.h"
#include "core/cabinet/ZvCab.h"
#include "imposition/CreateSample.h"
#include "imposition/ImpositionCommands.h"
#include "marking/MarkingCommands.h"
#include "sequences/SequenceCommands.h"

namespace {

// Every command of the plug-in in the registry, whatever another test of the
// program built before.
void RegisterEveryCommand() {
  static bool done = false;
  if (done) return;
  done = true;
  InstallImpositionCommands();
  InstallMarkingCommands();
  InstallSequenceCommands();
  InitVFCommands();
  InitCommonVFCommands();
  if (CmdCollFindCommand(nullptr, ASAtomFromString("CreateSample")) == nullptr)
    CmdCollAddCommand(nullptr, NewCmdMgrForCreateTestFile());
}

// The commands that take no setting a dialog refuses: their settings are
// choices and switches, or lists checked when they are played.
const std::set<std::string> kTakeNothingToCheck = {"EvenOddShuffle", "ReversePageOrder", "Join2Pages",
                                                   "Message",        "ImportedSequence", "ManualImpositionRepeat"};

struct SCheckCase {
  const char* command;
  std::function<void(SZvCab*)> set;  // puts the value past its range (and what makes it count)
  const char* refused;               // the key the check names
  const char* value;                 // the value the message names
};

void Put(SZvCab* p, const char* key, int value) { ZvCabPutInt(p, key, value); }
void Put(SZvCab* p, const char* key, double value) { ZvCabPutDouble(p, key, value); }
void Put(SZvCab* p, const char* key, const char* value) { ZvCabPutStringCopy(p, key, value); }
void PutAtom(SZvCab* p, const char* key, const char* value) { ZvCabPutAtom(p, key, ASAtomFromString(value)); }
void SubDocBeyond(SZvCab* p) {
  PutAtom(p, "Source:Range:RangeType", "SubDoc");
  Put(p, "Source:Range:From", 12);
  Put(p, "Source:Range:To", 20);
}

// The cases, on a document of 8 pages of 612 x 792 points.
std::vector<SCheckCase> Cases() {
  return {
      {"CreateSample", [](SZvCab* p) { Put(p, "Count", 0); }, "Count", "0"},
      {"SimpleBooklet", [](SZvCab* p) { Put(p, "Margin", -5.0); }, "Margin", "-5"},
      {"SimpleBooklet", [](SZvCab* p) { Put(p, "PagesPerSig", 2000); }, "PagesPerSig", "2000"},
      {"SimpleBooklet",
       [](SZvCab* p) {
         ZvCabPutBool(p, "CropMarks", true);
         Put(p, "CropDist", -1.0);
       },
       "CropDist", "-1"},
      {"Nup",
       [](SZvCab* p) {
         ZvCabPutBool(p, "UseMgn", true);
         Put(p, "LMgn", -5.0);
       },
       "LMgn", "-5"},
      {"Nup",
       [](SZvCab* p) {
         ZvCabPutBool(p, "UseMgn", true);
         Put(p, "HSpace", "6 -3 ");
       },
       "HSpace", "6 -3 "},
      {"Nup", [](SZvCab* p) { Put(p, "FitAcross", 101); }, "FitAcross", "101"},
      {"StepAndRepeat", [](SZvCab* p) { Put(p, "FixedScale", 0.0); }, "FixedScale", "0"},
      {"Shuffle", [](SZvCab* p) { Put(p, "GroupSize", 0); }, "GroupSize", "0"},
      {"Shuffle",
       [](SZvCab* p) {
         Put(p, "GroupSize", 4);
         Put(p, "Order", "1 2 9");
       },
       "Order", "1 2 9"},
      {"InsertBlanks", [](SZvCab* p) { Put(p, "Count", 0); }, "Count", "0"},
      {"InsertBlanks",
       [](SZvCab* p) {
         PutAtom(p, "Where", "AfterNum");
         Put(p, "PageNum", 12);
       },
       "PageNum", "12"},
      {"Splitter", [](SZvCab* p) { Put(p, "Rows", 26); }, "Rows", "26"},
      {"Splitter", [](SZvCab* p) { Put(p, "Overlap", -1.0); }, "Overlap", "-1"},
      {"Splitter", SubDocBeyond, "Source:Range:From", "12"},
      {"DelPageNumbers", SubDocBeyond, "Source:Range:From", "12"},
      {"DelMarks", SubDocBeyond, "Source:Range:From", "12"},
      {"DelMaskingTape", SubDocBeyond, "Source:Range:From", "12"},
      {"DelStickOnPages", SubDocBeyond, "Source:Range:From", "12"},
      {"DelVariableData", SubDocBeyond, "Source:Range:From", "12"},
      {"ManualImpositionAdd", [](SZvCab* p) { Put(p, "FromPage", -1); }, "FromPage", "-1"},
      {"ManualImpositionAdd", [](SZvCab* p) { Put(p, "Scale", 0.0); }, "Scale", "0"},
      {"ManualImpositionStart", [](SZvCab* p) { Put(p, "Sheets", 0); }, "Sheets", "0"},
      {"TrimAndShift",
       [](SZvCab* p) {
         PutAtom(p, "Shift", "Creep");
         Put(p, "CreepEvery", 2);
       },
       "CreepEvery", "2"},
      {"Creep", [](SZvCab* p) { Put(p, "CreepEvery", 100000000); }, "CreepEvery", "100000000"},
      {"TrimAndShift", SubDocBeyond, "Source:Range:From", "12"},
      {"DefineBleed",
       [](SZvCab* p) {
         PutAtom(p, "Request", "Fixed");
         Put(p, "Margin", -3.0);
         ZvCabPutBool(p, "Outside", true);
       },
       "Margin", "-3"},
      {"DefineBleed",
       [](SZvCab* p) {
         PutAtom(p, "Request", "Margin");
         Put(p, "LMgn", -9.0);
       },
       "LMgn", "-9"},
      // Inside a 612 x 792 page, 400 points on either side leave no page.
      {"DefineBleed",
       [](SZvCab* p) {
         PutAtom(p, "Request", "Fixed");
         Put(p, "Margin", 400.0);
         ZvCabPutBool(p, "Outside", false);
       },
       "Margin", "400"},
      {"AddNumbers", [](SZvCab* p) { Put(p, "Size", 0.0); }, "Size", "0"},
      {"AddNumbers", [](SZvCab* p) { Put(p, "FirstNum", "12a"); }, "FirstNum", "12a"},
      {"AddNumbers", [](SZvCab* p) { Put(p, "EveryNPages", -1); }, "EveryNPages", "-1"},
      {"AddNumbers", SubDocBeyond, "Source:Range:From", "12"},
      {"AddMaskingTape", [](SZvCab* p) { Put(p, "XYWHList", "10 10 -5 5 "); }, "XYWHList", "10 10 -5 5 "},
      {"PageTools",
       [](SZvCab* p) {
         PutAtom(p, "Action", "DuplicatePages");
         Put(p, "Copies", 1);
       },
       "Copies", "1"},
      {"PageTools",
       [](SZvCab* p) {
         PutAtom(p, "Action", "MovePages");
         PutAtom(p, "MoveWhere", "AfterNum");
         Put(p, "MoveAfterPage", 12);
       },
       "MoveAfterPage", "12"},
      {"PageSizes",
       [](SZvCab* p) {
         PutAtom(p, "WhatSize", "ScaleFactor");
         Put(p, "ScaleFactor", 0.0);
       },
       "ScaleFactor", "0"},
      {"PageSizes",
       [](SZvCab* p) {
         PutAtom(p, "WhatSize", "SameAsPage");
         Put(p, "SizeAsPage", 12);
       },
       "SizeAsPage", "12"},
      {"StickOnPages",
       [](SZvCab* p) {
         PutAtom(p, "ScaleMode", "Fixed");
         Put(p, "ScaleBy", 0.0);
       },
       "ScaleBy", "0"},
      {"VariableData", [](SZvCab* p) { Put(p, "PagesPerRecord", 2147483647); }, "PagesPerRecord", "2147483647"},
      {"VariableData",
       [](SZvCab* p) {
         Put(p, "PagesPerRecord", 2);
         Put(p, "Fields:0:TargetPage", 3);
       },
       "Fields:0:TargetPage", "3"},
      {"Condition",
       [](SZvCab* p) {
         PutAtom(p, "Condition:1:Class", "NumPages");
         PutAtom(p, "Condition:1:NumPagesTest", "DivisibleBy");
         Put(p, "Condition:1:NumPagesValue1", 0);
       },
       "Condition:1:NumPagesValue1", "0"},
      // Lists made for the 8 pages: the second piece names a ninth.
      {"SplitAndMerge",
       [](SZvCab* p) {
         PutAtom(p, "SplitType", "PageCount");
         PutAtom(p, "PageCountSplitType", "List");
         Put(p, "PageListMaxPage", 8);
         Put(p, "PageList:0", "1..8");
         Put(p, "PageList:1", "12");
       },
       "PageList:1", "12"},
  };
}

// The command's parameters for a case: its defaults with the case's value.
ZvCabPtr CaseParams(const SCheckCase& c) {
  SZvCab* manager = CmdCollFindCommand(nullptr, ASAtomFromString(c.command));
  SZvCab* defaults = manager ? ZvCabGetCab(manager, "DefaultParams") : nullptr;
  ZvCabPtr params(defaults ? ZvCabDup(defaults) : ZvCabNewInner());
  c.set(params.get());
  return params;
}

class CommandParamsCheck : public ::testing::Test {
 protected:
  void SetUp() override {
    UseEnglishMessages();
    RegisterEveryCommand();
  }
};

// Every command of the registry has its check, or is listed as taking no
// setting to check; every check has a case below.
TEST_F(CommandParamsCheck, EveryCommandChecksItsParametersOrTakesNoneToCheck) {
  std::set<std::string> cased;
  for (const SCheckCase& c : Cases()) cased.insert(c.command);
  SZvCab* collection = GetDefaultCmdColl();
  ASSERT_NE(collection, nullptr);
  struct SSeen {
    const std::set<std::string>* cased;
    int commands = 0;
  } seen{&cased};
  ZvCabConstEnum(
      collection,
      [](SZvCab* cab, const char* key, EZvCabValueType type, void* user) -> ASInt32 {
        auto* seen = static_cast<SSeen*>(user);
        if (type != zvCabTypeCab || key[0] == '_') return 1;
        ++seen->commands;
        SZvCab* manager = ZvCabGetCab(cab, key);
        const bool checks = ZvCabKnown(manager, kCmdParamsCheckKey);
        EXPECT_NE(checks, kTakeNothingToCheck.count(key) > 0) << key;
        if (checks) {
          EXPECT_TRUE(seen->cased->count(key)) << key << " has no case";
        }
        return 1;
      },
      &seen);
  EXPECT_EQ(seen.commands, 31);
}

// Each value is refused by the command's check, naming its key and value;
// the defaults alone pass.
TEST_F(CommandParamsCheck, AValuePastEachRangeIsRefusedByTheCheck) {
  const std::string folder = TestFolder("params-check");
  DocPtr doc = OpenPdf(MakeNumberedTextPdf(folder + "/eight.pdf", 8, 612, 792));
  for (const SCheckCase& c : Cases()) {
    SCOPED_TRACE(std::string(c.command) + " " + c.refused);
    ZvCabPtr params = CaseParams(c);
    const CmdParamRefusals refusals = CmdCheckParamsOfCommand(ASAtomFromString(c.command), params.get(), doc.get());
    ASSERT_FALSE(refusals.empty());
    EXPECT_EQ(refusals.front().key, c.refused);
    EXPECT_EQ(refusals.front().value, c.value);
    EXPECT_FALSE(refusals.front().reason.empty());
  }
}

// A stored list holding the value, replayed on the document, is refused
// before anything changes: the message names the command, the setting,
// its value and the list's step, and the document keeps its pages and
// records no history.
TEST_F(CommandParamsCheck, AReplayOfAStoredValuePastItsRangeIsRefusedBeforeAnythingChanges) {
  const std::string folder = TestFolder("params-replay");
  const std::string path = MakeNumberedTextPdf(folder + "/eight.pdf", 8, 612, 792);
  for (const SCheckCase& c : Cases()) {
    SCOPED_TRACE(std::string(c.command) + " " + c.refused);
    DocPtr doc = OpenPdf(path);
    ZvCabPtr params = CaseParams(c);
    ZvCabPtr list(ZvCabNewInner());
    CmdItemSetCategory(list.get(), kCmdCatCommandList);
    SZvCab* record = CommandListBuildCommandRecord(nullptr, kCmdCatHistoryItem, c.command, params.get());
    ASSERT_NE(record, nullptr);
    // A command the lists do not hold (a sample document) is never replayed.
    if (ZvCabGetBool(record, "Ignore", false)) {
      ZvCabDestroy(record);
      continue;
    }
    ZvCabPutCab(list.get(), "1", record);
    ZvCabPtr play(ZvCabNewInner());
    ZvCabPutBool(play.get(), "Interactive", false);
    ZvCabPutStringCopy(play.get(), "ListOrigin", "the list of the test");
    CollectShellMessages messages;
    EXPECT_FALSE(ReplayCommandListOnPDDocInplace(list.get(), doc.get(), play.get()));
    std::string said;
    for (const std::string& text : messages.Texts()) said += text + "\n";
    SZvCab* manager = CmdCollFindCommand(nullptr, ASAtomFromString(c.command));
    EXPECT_NE(said.find(ZvCabGetString(manager, "Name")), std::string::npos) << said;
    EXPECT_NE(said.find(std::string("\"") + c.refused + "\" holds " + c.value + "."), std::string::npos) << said;
    EXPECT_NE(said.find("step 1 of the list of the test"), std::string::npos) << said;
    EXPECT_EQ(PDDocGetNumPages(doc.get()), 8);
    EXPECT_FALSE(PDDocHasCommandList(doc.get()));
  }
}

}  // namespace
