// Manual imposition's arithmetic: where a page lands for each corner and
// turn, which side an add mode uses and how the back mirrors the front, how
// a history's Add records are read into a run and its steps, the pages of a
// repeat, the next-or-new-sheet counts and the undoable records.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/cabinet/ZvCab.h"
#include "core/cabinet/ZvCabArray.h"
#include "core/cabinet/ZvCabArrayIndex.h"
#include "core/cabinet/ZvCabStoredInput.h"
#include "core/cabinet/ZvCabValues.h"
#include "imposition/ManualImpositionPlan.h"
#include "tests/support/CpuTime.h"

namespace {

constexpr double kLetterW = 612.0, kLetterH = 792.0;
constexpr double kA4W = 595.28, kA4H = 841.89;

double Pt(ASFixed f) { return f / 65536.0; }

struct SAdd {
  int from, to;
  const char* mode;  // null: no AddMode
};

// A history record for an Add, a Start or another command.
SZvCab* AddRecord(const SAdd& a) {
  SZvCab* record = ZvCabNewInner();
  ZvCabPutAtom(record, "Command", ASAtomFromString("ManualImpositionAdd"));
  SZvCab* params = ZvCabNewInner();
  ZvCabPutInt(params, "FromPage", a.from);
  ZvCabPutInt(params, "ToPage", a.to);
  if (a.mode) ZvCabPutAtom(params, "AddMode", ASAtomFromString(a.mode));
  ZvCabPutCab(record, "Params", params);
  return record;
}

SZvCab* CommandRecord(const char* command) {
  SZvCab* record = ZvCabNewInner();
  ZvCabPutAtom(record, "Command", ASAtomFromString(command));
  ZvCabPutCab(record, "Params", ZvCabNewInner());
  return record;
}

ZvCabPtr History(const std::vector<SAdd>& adds, bool start = true) {
  ZvCabPtr list(ZvCabNewInner());
  ASInt32 n = 0;
  if (start) ZvCabArrayPutCab(list.get(), n++, CommandRecord("ManualImpositionStart"));
  for (const SAdd& a : adds) ZvCabArrayPutCab(list.get(), n++, AddRecord(a));
  return list;
}

TEST(ManualPlacement, RectangleForEachCornerOfAQuarterTurnedA4OnLetter) {
  // Half-size A4 turned a quarter: 420.9 wide, 297.6 high, 10 in and 20 up/down.
  const double w = kA4H * 0.5, h = kA4W * 0.5;
  struct Case {
    EWhichCorner corner;
    double left, bottom;
  } cases[] = {
      {kCornerTL, 10, kLetterH - 20 - h},
      {kCornerTR, kLetterW - 10 - w, kLetterH - 20 - h},
      {kCornerBL, 10, 20},
      {kCornerBR, kLetterW - 10 - w, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ManualCornerName(c.corner));
    const ASFixedRect r = ManualPlacementRect({kA4W, kA4H, kLetterW, kLetterH, c.corner, kRotate90, 10, 20, 0.5});
    EXPECT_NEAR(Pt(r.left), c.left, 1e-3);
    EXPECT_NEAR(Pt(r.bottom), c.bottom, 1e-3);
    EXPECT_NEAR(Pt(r.right - r.left), w, 1e-3);
    EXPECT_NEAR(Pt(r.top - r.bottom), h, 1e-3);
  }
  // Unturned, R180 and "Other" keep the page's own proportions.
  for (EWhatRotate rot : {kRotate0, kRotate180, kRotateOther}) {
    const ASFixedRect r = ManualPlacementRect({kA4W, kA4H, kLetterW, kLetterH, kCornerBL, rot, 0, 0, 1.0});
    EXPECT_NEAR(Pt(r.right), kA4W, 1e-3);
    EXPECT_NEAR(Pt(r.top), kA4H, 1e-3);
  }
}

TEST(ManualPlacement, HugeValuesClampInsteadOfOverflowing) {
  const ASFixedRect r = ManualPlacementRect({1e9, 1e9, kLetterW, kLetterH, kCornerTR, kRotate0, 0, 0, 1.0});
  EXPECT_LT(r.left, 0);
  EXPECT_EQ(r.left, static_cast<ASFixed>(-0x7FFFFFFF - 1));
  EXPECT_EQ(ManualClampToInt(1e300), 0x7FFFFFFF);
  EXPECT_EQ(ManualClampToInt(-1e300), -0x7FFFFFFF - 1);
  EXPECT_EQ(ManualClampToInt(-2.7), -2);
}

TEST(ManualPlacement, AddModeChoosesTheSideOfTheSheet) {
  struct Case {
    EManualAddMode mode;
    int toPage, expected;
  } cases[] = {
      {kAddSingleSided, 3, 3}, {kAddSingleSided, 4, 4}, {kAddBackOnly, 3, 4},     {kAddBackOnly, 4, 4},
      {kAddFrontOnly, 4, 3},   {kAddFrontOnly, 3, 3},   {kAddFrontAndBack, 4, 3}, {kAddFrontAndBack, 1, 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ManualAddModeTargetPage(c.mode, c.toPage), c.expected) << ManualAddModeName(c.mode) << " " << c.toPage;
}

TEST(ManualPlacement, BackMirrorsTheFront) {
  struct Case {
    EManualMirrorMode mirror;
    EWhichCorner corner;
    EWhatRotate rotate, rotateBack;
    EWhichCorner back;
  } cases[] = {
      {kMirrorHorizontal, kCornerTL, kRotate90, kRotate270, kCornerTR},
      {kMirrorNone, kCornerTL, kRotate90, kRotate270, kCornerTR},
      {kMirrorNone, kCornerBR, kRotate0, kRotate0, kCornerBL},
      {kMirrorVertical, kCornerTL, kRotate90, kRotate90, kCornerBL},
      {kMirrorVertical, kCornerTR, kRotate0, kRotate180, kCornerBR},
      {kMirrorVertical, kCornerBL, kRotate180, kRotate0, kCornerTL},
      {kMirrorHorizontal, kCornerBL, kRotateOther, kRotateOther, kCornerBR},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ManualImpositionMirrorRotate(c.rotate, c.mirror), c.rotateBack);
    EXPECT_EQ(ManualImpositionMirrorCorner(c.corner, c.mirror), c.back);
  }
}

TEST(ManualPlacement, EnumsReadFromAtomsWithTheFirstAsFallback) {
  ZvCabPtr cab(ZvCabNewInner());
  ZvCabPutAtom(cab.get(), "Corner", ASAtomFromString("BR"));
  ZvCabPutAtom(cab.get(), "Rotate", ASAtomFromString("Sideways"));
  ZvCabPutAtom(cab.get(), "AddMode", ASAtomFromString("FrontAndBack"));
  EXPECT_EQ(ManualReadCorner(cab.get(), "Corner"), kCornerBR);
  EXPECT_EQ(ManualReadRotate(cab.get(), "Rotate"), kRotate0);
  EXPECT_EQ(ManualReadAddMode(cab.get(), "AddMode"), kAddFrontAndBack);
  EXPECT_EQ(ManualReadMirror(cab.get(), "DoubleSideMode"), kMirrorNone);
}

TEST(ManualPlacement, NextOrNewSheetPageCounts) {
  struct Case {
    int page;
    bool doubleSided;
    int next, needed;
  } cases[] = {
      {5, false, 6, 6}, {1, false, 2, 2}, {3, true, 5, 6}, {4, true, 5, 6}, {1, true, 3, 4},
  };
  for (const Case& c : cases) {
    ASInt32 next = 0, needed = 0;
    ManualNextSheet(c.page, c.doubleSided, &next, &needed);
    EXPECT_EQ(next, c.next) << c.page << (c.doubleSided ? " double" : " single");
    EXPECT_EQ(needed, c.needed) << c.page;
  }
}

// The palette's moves of its page numbers.
TEST(ManualPalette, SheetMovesOnModeChangeRepeatAndAdd) {
  // Going double-sided: an even page moves to its front; the odd last page
  // keeps its number and gets its back as one appended page (not the next
  // sheet's two).
  struct ModeCase {
    const char* name;
    ASInt32 toPage, pages;
    EManualMirrorMode from, to;
    ASInt32 toPageAfter;
    bool appendBack;
  } const modes[] = {
      {"odd last page", 5, 5, kMirrorNone, kMirrorHorizontal, 5, true},
      {"odd last page, vertical", 5, 5, kMirrorNone, kMirrorVertical, 5, true},
      {"even page", 4, 5, kMirrorNone, kMirrorHorizontal, 3, false},
      {"even last page", 6, 6, kMirrorNone, kMirrorVertical, 5, false},
      {"odd page before the last", 3, 5, kMirrorNone, kMirrorHorizontal, 3, false},
      {"one page", 1, 1, kMirrorNone, kMirrorHorizontal, 1, true},
      {"between double-sided modes", 4, 5, kMirrorHorizontal, kMirrorVertical, 4, false},
      {"back to single-sided", 4, 5, kMirrorVertical, kMirrorNone, 4, false},
  };
  for (const ModeCase& c : modes) {
    const SManualModeChange change = ManualModeChangeSheet(c.toPage, c.pages, c.from, c.to);
    EXPECT_EQ(change.toPage, c.toPageAfter) << c.name;
    EXPECT_EQ(change.appendBack, c.appendBack) << c.name;
    // The back appended is one single-sided next sheet: one page more.
    if (change.appendBack) {
      ASInt32 next = 0, needed = 0;
      ManualNextSheet(c.toPage, false, &next, &needed);
      EXPECT_EQ(needed - c.pages, 1) << c.name;
    }
  }

  // After a repeat: the last page it reached, and past the source's end.
  struct RepeatCase {
    ASInt32 maxReached, sourcePages, toPage, fromPage;
  } const repeats[] = {{2, 10, 3, 11}, {0, 1, 1, 2}, {59, 60, 60, 61}, {-1, 0, 1, 1}};
  for (const RepeatCase& c : repeats) {
    ASInt32 toPage = 0, fromPage = 0;
    ManualPagesAfterRepeat(c.maxReached, c.sourcePages, &toPage, &fromPage);
    EXPECT_EQ(toPage, c.toPage) << c.maxReached;
    EXPECT_EQ(fromPage, c.fromPage) << c.sourcePages;
  }

  // After an Add, made or failed: one page on, two after front and back.
  struct AddCase {
    ASInt32 fromPage;
    EManualAddMode mode;
    ASInt32 after;
  } const adds[] = {{1, kAddSingleSided, 2},
                    {3, kAddFrontOnly, 4},
                    {3, kAddBackOnly, 4},
                    {3, kAddFrontAndBack, 5},
                    {0, kAddSingleSided, 1}};
  for (const AddCase& c : adds) EXPECT_EQ(ManualSourcePageAfterAdd(c.fromPage, c.mode), c.after) << c.fromPage;
}

TEST(ManualPlacement, GroupIdMarksAreCutTo49Characters) {
  EXPECT_TRUE(ManualGroupIdIsValid("0f8fad5b-d9cb-469f-a165-70867728950e"));
  for (const char* bad : {"", "0f8fad5b-d9cb-469f-a165-70867728950", "0f8fad5b)d9cb-469f-a165-70867728950e", "x"})
    EXPECT_FALSE(ManualGroupIdIsValid(bad)) << bad;
  const std::string longId(60, 'a');
  struct Case {
    const char* id;
    std::string mark;
  } cases[] = {
      {"0f8fad5b-d9cb-469f-a165-70867728950e", "/GroupID (0f8fad5b-d9cb-469f-a165-70867728950e)"},
      {"a(b)\\", "/GroupID (a\\(b\\)\\\\)"},
      {"", "/GroupID ()"},
      // Any id is taken, cut so that the mark holds 49 characters at most.
      {longId.c_str(), "/GroupID (" + std::string(38, 'a') + ")"},
      // An escaped character that would not fit goes with its backslash.
      {"0123456789012345678901234567890123456(", "/GroupID (0123456789012345678901234567890123456)"},
  };
  for (const Case& c : cases) {
    const std::string mark = ManualGroupIdMark(c.id);
    EXPECT_EQ(mark, c.mark) << c.id;
    EXPECT_LE(mark.size(), 49u) << c.id;
  }
}

TEST(ManualHistory, AddRecordIndicesByMode) {
  struct Case {
    const char* mode;
    int to;
    ASInt32 low, high, lowOnly;
  } cases[] = {
      {nullptr, 3, 2, 2, 2},    {"FrontOnly", 3, 2, 2, 2},    {"FrontOnly", 4, 2, 2, 3},    {"BackOnly", 3, 3, 3, 2},
      {"BackOnly", 4, 3, 3, 3}, {"FrontAndBack", 4, 2, 3, 3}, {"FrontAndBack", 1, 0, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.mode ? c.mode : "none") + " " + std::to_string(c.to));
    ZvCabPtr list = History({{7, c.to, c.mode}}, false);
    ASInt32 source = -9, low = -9, high = -9;
    EManualAddMode mode = kAddSingleSided;
    ASSERT_TRUE(CmdListItemIsManualAdd(list.get(), 0, &source, &low, &high, &mode));
    EXPECT_EQ(source, 6);
    EXPECT_EQ(low, c.low);
    EXPECT_EQ(high, c.high);
    ASSERT_TRUE(CmdListItemIsManualAdd(list.get(), 0, nullptr, &low, nullptr, nullptr));
    EXPECT_EQ(low, c.lowOnly);
  }
  ZvCabPtr other(ZvCabNewInner());
  ZvCabArrayPutCab(other.get(), 0, CommandRecord("Nup"));
  SZvCab* noParams = ZvCabNewInner();
  ZvCabPutAtom(noParams, "Command", ASAtomFromString("ManualImpositionAdd"));
  ZvCabArrayPutCab(other.get(), 1, noParams);
  EXPECT_FALSE(CmdListItemIsManualAdd(other.get(), 0, nullptr, nullptr, nullptr, nullptr));
  EXPECT_FALSE(CmdListItemIsManualAdd(other.get(), 1, nullptr, nullptr, nullptr, nullptr));
  EXPECT_FALSE(CmdListItemIsManualAdd(other.get(), 5, nullptr, nullptr, nullptr, nullptr));
}

TEST(ManualHistory, RunStopsAtTheStartAndReadsStepsRoundedToWholeSheets) {
  struct Case {
    std::vector<SAdd> adds;
    ASInt32 sourceStep, targetStep;
    bool doubleSided;
  } cases[] = {
      {{{1, 1, nullptr}, {2, 1, nullptr}, {3, 1, nullptr}, {4, 1, nullptr}}, 4, 1, false},
      {{{1, 1, "FrontOnly"}, {2, 2, "BackOnly"}}, 2, 2, true},
      {{{1, 1, "FrontOnly"}}, 2, 2, true},  // odd steps rise to a whole sheet
      {{{1, 1, "FrontAndBack"}, {3, 3, "FrontOnly"}}, 4, 4, true},
      {{{2, 1, nullptr}, {3, 2, nullptr}}, 2, 2, false},
  };
  for (const Case& c : cases) {
    ZvCabPtr list = History(c.adds);
    // Records in front of the Start belong to an earlier pairing.
    ZvCabArrayInsertCab(list.get(), 0, AddRecord({30, 30, nullptr}));
    ZvCabArrayPutCab(list.get(), ZvCabArrayMaxKey(list.get()) + 1, CommandRecord("InsertBlanks"));
    SManualRun run;
    ZvCabPtr copy(GetRepeatableManualCommandList(list.get(), &run));
    // An InsertBlanks that is not "AtEnd" ends the run: nothing behind it.
    EXPECT_EQ(copy, nullptr);
    ZvCabArrayDelete(list.get(), ZvCabArrayMaxKey(list.get()));
    copy.reset(GetRepeatableManualCommandList(list.get(), &run));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(ZvCabArrayMaxKey(copy.get()) + 1, static_cast<ASInt32>(c.adds.size()));
    EXPECT_NE(run.startParams, nullptr);
    EXPECT_EQ(run.doubleSided, c.doubleSided);
    EXPECT_FALSE(run.repeatFound);
    ASInt32 s = 0, t = 0;
    ManualRunSteps(run, &s, &t);
    EXPECT_EQ(s, c.sourceStep);
    EXPECT_EQ(t, c.targetStep);
  }
}

TEST(ManualHistory, RunPassesOverBlanksAtEndAndNotesARepeat) {
  ZvCabPtr list = History({{1, 1, nullptr}, {2, 1, nullptr}});
  SZvCab* blanks = CommandRecord("InsertBlanks");
  ZvCabPutAtom(ZvCabGetCab(blanks, "Params"), "Where", ASAtomFromString("AtEnd"));
  ZvCabPutInt(ZvCabGetCab(blanks, "Params"), "Count", 2);
  ZvCabArrayPutCab(list.get(), 3, blanks);
  EXPECT_EQ(CmdListEndsWithUndoableAddBlankPageAtEnd(list.get()), 2);
  ZvCabArrayPutCab(list.get(), 4, CommandRecord("ManualImpositionRepeat"));
  SManualRun run;
  ASSERT_TRUE(ManualReadRun(list.get(), &run));
  EXPECT_TRUE(run.repeatFound);
  EXPECT_EQ(run.first, 1);
  EXPECT_EQ(run.maxSource, 1);
  SZvCab* result = reinterpret_cast<SZvCab*>(1);
  EXPECT_TRUE(CmdListEndsWithUndoableManualRepeat(list.get(), &result));
  EXPECT_EQ(result, nullptr);
  EXPECT_EQ(CmdListEndsWithUndoableAddBlankPageAtEnd(list.get()), 0);
}

TEST(ManualRepeat, PlanOfTheRepeat) {
  struct Case {
    const char* name;
    std::vector<SAdd> adds;
    ASInt32 sourcePages, targetPages;
    ASInt32 pages, minReached, maxReached, newSheets;
  } cases[] = {
      // Four pages at the corners of sheet 1, ten pages: 5-8 on sheet 2, 9-10 on sheet 3.
      {"corners", {{1, 1, nullptr}, {2, 1, nullptr}, {3, 1, nullptr}, {4, 1, nullptr}}, 10, 1, 6, 1, 2, 2},
      // Front and back: 3/4 on pages 3/4, 5 on page 5, the back of pass 2 places nothing.
      {"front and back", {{1, 1, "FrontOnly"}, {2, 2, "BackOnly"}}, 5, 2, 3, 2, 4, 3},
      // A FrontAndBack whose front is the source's last page places only the front.
      {"last front", {{1, 1, "FrontAndBack"}}, 3, 2, 1, 2, 2, 1},
      // Page 1 left out: the pattern 2-3 repeats from 4-5; page 1 is never placed.
      {"offset", {{2, 1, nullptr}, {3, 2, nullptr}}, 5, 2, 2, 2, 3, 2},
      // Exactly used up: nothing to repeat.
      {"used up", {{1, 1, nullptr}, {2, 1, nullptr}}, 2, 1, 0, -1, -1, 0},
      // Overlaying existing pages appends nothing.
      {"overlay", {{1, 1, nullptr}}, 3, 5, 2, 1, 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZvCabPtr list = History(c.adds);
    SManualRepeatPlan plan;
    ASSERT_TRUE(ManualRepeatPlan(list.get(), c.sourcePages, c.targetPages, &plan));
    EXPECT_EQ(plan.pages, c.pages);
    EXPECT_EQ(plan.minReached, c.minReached);
    EXPECT_EQ(plan.maxReached, c.maxReached);
    EXPECT_EQ(plan.newSheets, c.newSheets);
  }
  ZvCabPtr noAdds = History({});
  SManualRepeatPlan plan;
  EXPECT_FALSE(ManualRepeatPlan(noAdds.get(), 10, 1, &plan));
}

// A document's history comes from whoever sent it and may number its last
// Add 999999999: the run and the plan go over the records the history holds,
// so it reads as the same history numbered without the gap, and costs a
// step per record.
TEST(ManualRepeat, AStoredHistoryWithAFarKeyReadsAsItsRecords) {
  ZvCabPtr dense = History({{1, 1, nullptr}, {2, 1, nullptr}});
  ZvCabPtr far(ZvCabNewInner());
  ZvCabPutCab(far.get(), "0", CommandRecord("ManualImpositionStart"));
  ZvCabPutCab(far.get(), "1", AddRecord({1, 1, nullptr}));
  ZvCabPutCab(far.get(), "999999999", AddRecord({2, 1, nullptr}));
  const double before = ThreadCpuSeconds();
  SManualRun denseRun, farRun;
  ASSERT_TRUE(ManualReadRun(dense.get(), &denseRun));
  ASSERT_TRUE(ManualReadRun(far.get(), &farRun));
  EXPECT_EQ(farRun.first, 1) << "the run starts behind the Start, not behind a gap";
  EXPECT_EQ(farRun.minSource, denseRun.minSource);
  EXPECT_EQ(farRun.maxSource, denseRun.maxSource);
  EXPECT_NE(farRun.startParams, nullptr);
  SManualRepeatPlan densePlan, farPlan;
  ASSERT_TRUE(ManualRepeatPlan(dense.get(), 10, 1, &densePlan));
  ASSERT_TRUE(ManualRepeatPlan(far.get(), 10, 1, &farPlan));
  EXPECT_EQ(farPlan.pages, densePlan.pages);
  EXPECT_EQ(farPlan.maxReached, densePlan.maxReached);
  EXPECT_EQ(farPlan.newSheets, densePlan.newSheets);
  SManualRun run;
  ZvCabPtr copy(GetRepeatableManualCommandList(far.get(), &run));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(ZvCabArrayKeys(copy.get()), (std::vector<ASInt32>{0, 1}));
  EXPECT_LT(ThreadCpuSeconds() - before, 2.0);
}

TEST(ManualRepeat, OverlaidSheetsCountOnlyPagesThatExistedBefore) {
  EXPECT_EQ(ManualOverlaidSheets(2, 1, 0), 0);   // all reached pages were appended
  EXPECT_EQ(ManualOverlaidSheets(2, 5, 0), 2);   // two existing pages behind the pattern
  EXPECT_EQ(ManualOverlaidSheets(6, 3, 0), 2);   // some existed, some were appended
  EXPECT_EQ(ManualOverlaidSheets(-1, 3, 0), 0);  // nothing placed
  EXPECT_EQ(ManualOverlaidSheets(4, 9, -1), 0);
}

// clang-format off
TEST(ManualUndo, UndoableAddRecords) {
  struct Case { const char* mode; int to; ASInt32 target, second; } cases[] = {
      {nullptr, 3, 2, -1}, {"BackOnly", 3, 3, -1}, {"FrontOnly", 4, 2, -1}, {"FrontAndBack", 4, 2, 3},
  };
  for (const Case& c : cases) {
    SZvCab* record = AddRecord({5, c.to, c.mode});
    ZvCabPtr owner(record);
    SManualAddRecord add;
    EXPECT_FALSE(CmdItemIsUndoableManualAdd(record, &add));  // no result yet
    SZvCab* result = ZvCabNewInner();
    ZvCabPutAtom(result, "PageID", ASAtomFromString("P1"));
    ZvCabPutStringCopy(result, "VELM_ImposeTime", "ab");
    ZvCabPutCab(record, "Result", result);
    EXPECT_FALSE(CmdItemIsUndoableManualAdd(record, &add));  // time too short
    ZvCabPutStringCopy(result, "VELM_ImposeTime", "20261214170000");
    ASSERT_TRUE(CmdItemIsUndoableManualAdd(record, &add));
    EXPECT_EQ(add.sourceIndex, 4);
    EXPECT_EQ(add.targetIndex, c.target);
    EXPECT_EQ(add.secondTarget, c.second);
    EXPECT_EQ(add.secondSource >= 0, c.second >= 0);
    EXPECT_EQ(add.time, "20261214170000");
    EXPECT_FALSE(add.smartCrop);
  }
}
// clang-format on

}  // namespace
