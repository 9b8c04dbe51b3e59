// Manual imposition's repeat and undo, run in process through the command
// system as the palette runs them (commands by key on stored parameters),
// and the batch form replayed from a command list: a numbered source placed
// at the quarters of a Letter sheet and repeated lands on appended sheets
// with the repeat's group id; undo takes back a repeat, both sides of a
// FrontAndBack Add and the blank sheets of a next-or-new-sheet action; a
// sheet changed since its Add, and the menu's Undo, leave the record alone.
// Also the palette's closed-heading summaries.
#include <gtest/gtest.h>

#include <cstdint>
#include <regex>
#include <string>
#include <vector>

#include "ImposeTestSupport.h"
#include "PdfTestSupport.h"
#include "ShuffleTestSupport.h"
#include "commands/CmdColl.h"
#include "commands/CmdListDoc.h"
#include "commands/CmdListReplay.h"
#include "commands/CmdTypes.h"
#include "commands/ExecuteCommand.h"
#include "core/cabinet/ZvCab.h"
#include "core/cabinet/ZvCabArray.h"
#include "core/cabinet/ZvCabArrayIndex.h"
#include "core/cabinet/ZvCabValues.h"
#include "core/messages/MessageTable.h"
#include "dialogs/status/StatusBox.h"
#include "host/HostControl.h"
#include "imposition/ImpositionCommands.h"
#include "imposition/ManualImpositionCommands.h"
#include "imposition/ManualImpositionPlan.h"
#include "imposition/ManualImpositionRepeat.h"
#include "imposition/ManualImpositionUndo.h"
#include "pdf/pagesizes/PageSizeCab.h"

namespace {

TEST(ManualSummaries, PositionAndRotationScale) {
  UseEnglishMessages();
  struct Case {
    const char* corner;
    double x, y;
    const char* rotate;
    double scale;
    const char* position;
    const char* turn;
  } const cases[] = {
      {"TL", 10, 20, "R0", 1.0, "top left +10.00,+20.00 points", "None"},
      {"BR", 10, 20.5, "R90", 0.5, "bottom right -10.00,-20.50 points", "Turned 90°, 50%"},
      {"TR", 0, 0, "R270", 1.0, "top right -0.00,+0.00 points", "Turned 270°, 100%"},
      {"BL", 1.234, 0, "R0", 1.256, "bottom left +1.23,-0.00 points", "Turned 0°, 126%"},
      {"TL", 0, 0, "Other", 1.0, "top left +0.00,+0.00 points", "Turned 0°, 100%"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.position);
    ZvCabPtr params(ZvCabNewInner());
    ZvCabPutAtom(params.get(), "Corner", ASAtomFromString(c.corner));
    ZvCabPutDouble(params.get(), "XOff", c.x);
    ZvCabPutDouble(params.get(), "YOff", c.y);
    ZvCabPutAtom(params.get(), "Rotate", ASAtomFromString(c.rotate));
    ZvCabPutDouble(params.get(), "Scale", c.scale);
    EXPECT_EQ(ManualPositionSummary(params.get()), c.position);
    EXPECT_EQ(ManualRotationScaleSummary(params.get()), c.turn);
  }
}

// A named size: anonymous ones are not written into stored histories.
// Stored histories come from documents of others: extreme page numbers in
// their records are read within range, and the plan's arithmetic stays defined.
TEST(ManualHostileRecords, ExtremePageNumbersStayInRange) {
  ZvCabPtr list(ZvCabNewInner());
  const int extremes[][2] = {{INT32_MIN, INT32_MAX}, {INT32_MAX, INT32_MIN}, {1, INT32_MAX}};
  SZvCab* start = ZvCabNewInner();
  ZvCabPutAtom(start, "Command", ASAtomFromString("ManualImpositionStart"));
  ZvCabPutCab(start, "Params", ZvCabNewInner());
  ZvCabArrayPutCab(list.get(), 0, start);
  for (int i = 0; i < 3; ++i) {
    SZvCab* record = ZvCabNewInner();
    ZvCabPutAtom(record, "Command", ASAtomFromString("ManualImpositionAdd"));
    SZvCab* params = ZvCabNewInner();
    ZvCabPutInt(params, "FromPage", extremes[i][0]);
    ZvCabPutInt(params, "ToPage", extremes[i][1]);
    ZvCabPutAtom(params, "AddMode", ASAtomFromString("FrontAndBack"));
    ZvCabPutCab(record, "Params", params);
    SZvCab* result = ZvCabNewInner();
    ZvCabPutAtom(result, "PageID", ASAtomFromString("S1"));
    ZvCabPutStringCopy(result, "VELM_ImposeTime", "D:20260101000000");
    ZvCabPutCab(record, "Result", result);
    ZvCabArrayPutCab(list.get(), i + 1, record);
  }
  ASInt32 source = 0, low = 0, high = 0;
  for (int i = 1; i <= 3; ++i) {
    ASSERT_TRUE(CmdListItemIsManualAdd(list.get(), i, &source, &low, &high, nullptr));
    EXPECT_GE(source, -1);
    EXPECT_LE(high, kManualMaxPageNumber);
  }
  SManualAddRecord add;
  ASSERT_TRUE(CmdItemIsUndoableManualAdd(ZvCabArrayGetCab(list.get(), 1), &add));
  EXPECT_EQ(add.sourceIndex, -1);
  SManualRepeatPlan plan;
  ASSERT_TRUE(ManualRepeatPlan(list.get(), INT32_MAX, 1, &plan));
  EXPECT_GE(plan.maxReached, -1);
}

ZvCabPtr Letter() { return ZvCabPtr(NewPageSizeCabBlankPoints("Letter", false, 612, 792)); }

std::string BlankLetter(const std::string& path, int pages) {
  std::vector<FixturePage> sheets(static_cast<size_t>(pages));
  return MakeFixturePdf(path, sheets);
}

SZvCab* History(PDDoc doc) {
  std::string description;
  return PDDocGetCommandListAsZvCab(doc, &description);
}

std::string LastCommand(PDDoc doc) {
  ZvCabPtr list(History(doc));
  if (!list) return "";
  const char* command = ZvCabGetStringR(ZvCabArrayGetCab(list.get(), ZvCabArrayMaxKey(list.get())), "Command");
  return command ? command : "";
}

class ManualRepeatAndUndo : public ::testing::Test {
 protected:
  void SetUp() override {
    UseEnglishMessages();
    InstallImpositionCommands();
    InitVFCommands();
    folder_ = TestFolder("manual-repeat");
    ManualImpositionPrepareExportCab();
  }
  void TearDown() override {
    CloseManualImpositionWithSourceInTarget();
    ManualImpositionSetSourcePDDoc(nullptr);
    ManualImpositionSetTargetPDDoc(nullptr);
  }

  // Pairs them and places the source's pages 1 to 4 at the four corners of
  // the target's sheet 1 at 50 %: the pattern the repeat tests start from.
  void PlaceFourCorners(PDDoc source, PDDoc target) {
    Pair(source, target);
    const char* corners[] = {"TL", "TR", "BL", "BR"};
    for (int i = 0; i < 4; ++i) ASSERT_EQ(Add(i + 1, 1, corners[i], 0.5, target), 1) << corners[i];
  }
  void Pair(PDDoc source, PDDoc target) {
    ManualImpositionSetSourcePDDoc(source);
    ManualImpositionSetTargetPDDoc(target);
    ZvCabPtr start(ZvCabNewInner());
    ZvCabPutBool(start.get(), "NewTarget", true);
    ZvCabPutInt(start.get(), "Sheets", 1);
    ZvCabPutCab(start.get(), "Size", Letter().release());
    ASSERT_EQ(Run("ManualImpositionStart", start.get(), target), 1);
  }
  static ASInt32 Run(const char* key, SZvCab* params, PDDoc doc, SZvCab** result = nullptr) {
    return ExecuteVFCommandWithSource(nullptr, doc, ASAtomFromString(key), params, false, false, result, nullptr,
                                      "Velm:ModelessClick");
  }
  static ZvCabPtr AddParams(int from, int to, const char* corner, double scale, const char* mode = nullptr) {
    ZvCabPtr params(ZvCabNewInner());
    ZvCabPutInt(params.get(), "FromPage", from);
    ZvCabPutInt(params.get(), "ToPage", to);
    ZvCabPutAtom(params.get(), "Corner", ASAtomFromString(corner));
    ZvCabPutDouble(params.get(), "Scale", scale);
    ZvCabPutAtom(params.get(), "BleedMode", ASAtomFromString("Ignore"));
    if (mode != nullptr) {
      ZvCabPutAtom(params.get(), "AddMode", ASAtomFromString(mode));
      ZvCabPutAtom(params.get(), "DoubleSideMode", ASAtomFromString("Horizontal"));
    }
    return params;
  }
  ASInt32 Add(int from, int to, const char* corner, double scale, PDDoc target, const char* mode = nullptr) {
    ZvCabPtr params = AddParams(from, to, corner, scale, mode);
    return Run("ManualImpositionAdd", params.get(), target);
  }
  std::string Save(PDDoc doc, const char* name) {
    const std::string out = folder_ + "/" + name;
    SavePdf(doc, out);
    EXPECT_TRUE(QpdfCheck(out)) << out;
    return out;
  }

  std::string folder_;
};

// The quarter of a Letter page a word's centre lies in: 0 TL, 1 TR, 2 BL, 3 BR.
int RepeatQuarter(const Word& w) { return (w.x < w.pageWidth / 2 ? 0 : 1) + (w.y < w.pageHeight / 2 ? 0 : 2); }

TEST_F(ManualRepeatAndUndo, RepeatPlacesTheRestInThePatternAndUndoTakesItBack) {
  DocPtr source = OpenPdf(MakeNumberedTextPdf(folder_ + "/source.pdf", 10, 612, 792));
  DocPtr target = OpenPdf(BlankLetter(folder_ + "/target.pdf", 1));
  ASSERT_TRUE(source && target);
  AlertAnswers alerts(1);
  ASSERT_NO_FATAL_FAILURE(PlaceFourCorners(source.get(), target.get()));
  const std::string sheet1 = PageContentText(Save(target.get(), "before.pdf"), 1);

  // The preview agrees with what the repeat then does.
  ZvCabPtr log(ManualImpositionPDDocGetCommandListAsZvCab(target.get()));
  ASInt32 pages = 0, minReached = 0, maxReached = 0, newSheets = 0;
  short done = 1;
  ASSERT_TRUE(DoManualRepeatCalculations(log.get(), &pages, &minReached, &maxReached, &newSheets, &done, nullptr));
  EXPECT_EQ(pages, 6);
  EXPECT_EQ(minReached, 1);
  EXPECT_EQ(maxReached, 2);
  EXPECT_EQ(newSheets, 2);
  EXPECT_EQ(done, 0);

  SZvCab* result = nullptr;
  ZvCabPtr params(ZvCabNewInner());
  ASSERT_EQ(Run("ManualImpositionRepeat", params.get(), target.get(), &result), 1);
  ZvCabPtr owned(result);
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(ZvCabGetInt(result, "ManPages", -1), 6);
  EXPECT_EQ(ZvCabGetInt(result, "ManFirstSheet", -1), 1);
  EXPECT_EQ(ZvCabGetInt(result, "ManAddSheets", -1), 2);
  EXPECT_EQ(ZvCabGetInt(result, "ManOverlayedSheets", -1), 0);
  const std::string group = ZvCabGetStringR(result, "GroupID") ? ZvCabGetStringR(result, "GroupID") : "";
  EXPECT_TRUE(ManualGroupIdIsValid(group.c_str())) << group;
  EXPECT_EQ(LastCommand(target.get()), "ManualImpositionRepeat");
  EXPECT_TRUE(alerts.Texts().empty()) << alerts.Texts()[0];

  ASSERT_EQ(PDDocGetNumPages(target.get()), 3);
  const std::string out = Save(target.get(), "repeated.pdf");
  // Each number sits in its quarter: 1-4 on sheet 1, 5-8 on sheet 2, 9-10 on sheet 3.
  std::vector<int> found(11, 0);
  for (const Word& w : WordsOf(out)) {
    const int n = std::atoi(w.text.c_str());
    if (n < 1 || n > 10) continue;
    EXPECT_EQ(w.page, (n - 1) / 4 + 1) << n;
    EXPECT_EQ(RepeatQuarter(w), (n - 1) % 4) << n;
    ++found[static_cast<size_t>(n)];
  }
  for (int n = 1; n <= 10; ++n) EXPECT_EQ(found[static_cast<size_t>(n)], 1) << n;
  for (int page : {2, 3})
    EXPECT_NE(PageContentText(out, page).find("/GroupID (" + group + ")"), std::string::npos) << page;
  EXPECT_EQ(PageContentText(out, 1).find("/GroupID"), std::string::npos);

  // Undo asks, deletes the appended sheets and leaves sheet 1 as it was.
  SManualUndoOutcome outcome;
  ASSERT_TRUE(ManualImpositionUndoLastStep(&outcome));
  EXPECT_TRUE(outcome.removed);
  ASSERT_EQ(alerts.Texts().size(), 1u);
  EXPECT_NE(alerts.Texts()[0].find("placed 6 pages and added 2 sheets"), std::string::npos) << alerts.Texts()[0];
  EXPECT_EQ(PDDocGetNumPages(target.get()), 1);
  EXPECT_EQ(outcome.toPage, 1);
  EXPECT_EQ(PageContentText(Save(target.get(), "undone.pdf"), 1), sheet1);
  EXPECT_EQ(LastCommand(target.get()), "ManualImpositionAdd");
}

// The repeat's records follow what it did. A second repeat over the same run
// is refused and records nothing (the first repeat stays the last step, and
// Undo takes it back). A repeat that fails before it placed anything (the
// host fails while copying the source in front of the target, after three
// pages) records nothing either, and may be tried again; the copies that went
// in are taken out again, and only they: the target's first sheet stays as it
// was. (A repeat that fails after placing pages keeps them, recorded without a
// result, so that Undo cannot take it back and no repeat goes over them.)
TEST_F(ManualRepeatAndUndo, EachRepeatIsRecordedAsWhatItDid) {
  struct Case {
    const char* name;
    bool twice;            // repeat, then repeat again
    int failAfter;         // insertions the host lets pass before it fails one (0: none fails)
    int pagesAfter;        // the target's pages at the end
    size_t repeatRecords;  // repeat records in the history
    bool withResult;       // the last repeat record has a result
    const char* alert;     // the last alert of the repeat
  } const cases[] = {
      {"second repeat", true, 0, 3, 1, true, "Already used repeat on this file"},
      {"failed before placing", false, 3, 1, 0, false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DocPtr source = OpenPdf(MakeNumberedTextPdf(folder_ + "/source.pdf", 10, 612, 792));
    DocPtr target = OpenPdf(BlankLetter(folder_ + "/target.pdf", 1));
    ASSERT_TRUE(source && target);
    AlertAnswers alerts(1);
    ASSERT_NO_FATAL_FAILURE(PlaceFourCorners(source.get(), target.get()));
    const std::string sheet1 = PageContentText(Save(target.get(), "before.pdf"), 1);
    if (c.twice) {
      ZvCabPtr first(ZvCabNewInner());
      ASSERT_EQ(Run("ManualImpositionRepeat", first.get(), target.get()), 1);
    } else {
      zvhost::HostFailPageOperationAfter(zvhost::PageOperation::Insert, c.failAfter,
                                         ErrBuildCode(ErrAlways, ErrSysPDDoc, pdErrBadPageRange));
    }
    ZvCabPtr params(ZvCabNewInner());
    Run("ManualImpositionRepeat", params.get(), target.get());
    zvhost::HostFailPageOperationAfter(zvhost::PageOperation::Insert, 0, 0);
    EXPECT_EQ(PDDocGetNumPages(target.get()), c.pagesAfter);
    EXPECT_EQ(PageContentText(Save(target.get(), "after.pdf"), 1), sheet1);
    if (c.alert != nullptr) {
      ASSERT_FALSE(alerts.Texts().empty());
      EXPECT_EQ(alerts.Texts().back(), c.alert);
    }
    ZvCabPtr history(ManualImpositionPDDocGetCommandListAsZvCab(target.get()));
    ASSERT_TRUE(history);
    size_t repeats = 0;
    SZvCab* last = nullptr;
    for (ASInt32 i = 0; i <= ZvCabArrayMaxKey(history.get()); ++i) {
      SZvCab* record = ZvCabArrayGetCab(history.get(), i);
      const char* command = ZvCabGetStringR(record, "Command");
      if (command != nullptr && std::string(command) == "ManualImpositionRepeat") ++repeats, last = record;
    }
    EXPECT_EQ(repeats, c.repeatRecords);
    if (c.repeatRecords == 0) {
      // Nothing of the failed repeat is left: the pattern's Adds are the
      // last steps, and a new repeat places the rest.
      EXPECT_EQ(LastCommand(target.get()), "ManualImpositionAdd");
      ZvCabPtr again(ZvCabNewInner());
      EXPECT_EQ(Run("ManualImpositionRepeat", again.get(), target.get()), 1);
      EXPECT_EQ(PDDocGetNumPages(target.get()), 3);
    } else {
      ASSERT_NE(last, nullptr);
      EXPECT_EQ(ZvCabGetCab(last, "Result") != nullptr, c.withResult);
      EXPECT_EQ(LastCommand(target.get()), "ManualImpositionRepeat");
      // Undo takes back only a repeat with its result; the pages of the
      // other stay.
      const size_t before = alerts.Texts().size();
      SManualUndoOutcome outcome;
      ManualImpositionUndoLastStep(&outcome);
      EXPECT_EQ(outcome.removed, c.withResult);
      ASSERT_GT(alerts.Texts().size(), before);
      if (!c.withResult) {
        EXPECT_EQ(alerts.Texts().back(), GetSystemMessage("common.err.cannotundo"));
        EXPECT_EQ(PDDocGetNumPages(target.get()), c.pagesAfter);
        // A further repeat is refused.
        ZvCabPtr again(ZvCabNewInner());
        Run("ManualImpositionRepeat", again.get(), target.get());
        EXPECT_EQ(alerts.Texts().back(), "Already used repeat on this file");
        EXPECT_EQ(PDDocGetNumPages(target.get()), c.pagesAfter);
      } else {
        EXPECT_EQ(PDDocGetNumPages(target.get()), 1);
      }
    }
    ManualImpositionSetSourcePDDoc(nullptr);
    ManualImpositionSetTargetPDDoc(nullptr);
  }
}

// A clock that moves on a second each time it is read, so that the status
// box reports every position it is given.
long long EverySecond() {
  static long long now = 0;
  return ++now;
}

// The repeat's progress counts the placements as its total does: of the
// ten source pages the second pass has only two to place, and the two Adds
// past the source's end count nothing. The positions reported never pass
// the total (the ten copies of the source count too) and end at it.
TEST_F(ManualRepeatAndUndo, RepeatProgressEndsAtItsTotal) {
  DocPtr source = OpenPdf(MakeNumberedTextPdf(folder_ + "/source.pdf", 10, 612, 792));
  DocPtr target = OpenPdf(BlankLetter(folder_ + "/target.pdf", 1));
  ASSERT_TRUE(source && target);
  AlertAnswers alerts(1);
  ASSERT_NO_FATAL_FAILURE(PlaceFourCorners(source.get(), target.get()));
  StatusBoxSetClock(EverySecond);
  StatusBoxSetStderrReport(true);
  testing::internal::CaptureStderr();
  ZvCabPtr params(ZvCabNewInner());
  const ASInt32 ran = Run("ManualImpositionRepeat", params.get(), target.get());
  const std::string err = testing::internal::GetCapturedStderr();
  StatusBoxSetStderrReport(false);
  StatusBoxSetClock(nullptr);
  ASSERT_EQ(ran, 1);
  std::vector<std::pair<long, long>> positions;
  const std::regex line(R"(progress: (\d+) of (\d+))");
  for (std::sregex_iterator it(err.begin(), err.end(), line), end; it != end; ++it)
    positions.emplace_back(std::stol((*it)[1].str()), std::stol((*it)[2].str()));
  ASSERT_FALSE(positions.empty()) << err;
  for (const auto& [value, total] : positions) EXPECT_LE(value, total) << err;
  EXPECT_EQ(positions.back(), std::make_pair(16L, 16L)) << err;
}

TEST_F(ManualRepeatAndUndo, RepeatOverAnExistingSheetRemovesOnlyItsOwnPlacementsOnUndo) {
  // A double-sided pattern on sheet 1 (front and back) of a four-page target,
  // five source pages (an odd number of copies in front of the target): the
  // repeat puts 3 and 4 on pages 3 and 4, 5 on page 5 (appended), and
  // nothing for the BackOnly step of pass 2.
  DocPtr source = OpenPdf(MakeNumberedTextPdf(folder_ + "/source.pdf", 5, 612, 792));
  DocPtr target = OpenPdf(BlankLetter(folder_ + "/target.pdf", 4));
  ASSERT_TRUE(source && target);
  AlertAnswers alerts(1);
  Pair(source.get(), target.get());
  ASSERT_EQ(Add(1, 1, "TL", 0.5, target.get(), "FrontOnly"), 1);
  ASSERT_EQ(Add(2, 2, "TL", 0.5, target.get(), "BackOnly"), 1);
  // A placement made by hand on page 3 before the repeat stays after its undo.
  ZvCabPtr hand = AddParams(1, 3, "BR", 0.25);
  ZvCabPtr handResult(ZvCabNewInner());
  ManualImpositionSetSourcePDDoc(source.get());
  ASSERT_TRUE(DoManualImpositionFromCab(hand.get(), handResult.get()));

  SZvCab* result = nullptr;
  ZvCabPtr params(ZvCabNewInner());
  ASSERT_EQ(Run("ManualImpositionRepeat", params.get(), target.get(), &result), 1);
  ZvCabPtr owned(result);
  for (const std::string& text : alerts.Texts()) ADD_FAILURE() << text;
  EXPECT_EQ(ZvCabGetInt(result, "ManPages", -1), 3);
  EXPECT_EQ(ZvCabGetInt(result, "ManFirstSheet", -1), 2);
  EXPECT_EQ(ZvCabGetInt(result, "ManAddSheets", -1), 1);
  EXPECT_EQ(ZvCabGetInt(result, "ManOverlayedSheets", -1), 2);
  ASSERT_EQ(PDDocGetNumPages(target.get()), 5);
  const std::string out = Save(target.get(), "repeated.pdf");
  for (const Word& w : WordsOf(out)) {
    const int n = std::atoi(w.text.c_str());
    if (n < 1 || n > 5 || (w.page == 3 && RepeatQuarter(w) == 3)) continue;
    EXPECT_EQ(w.page, n) << n;
    // Fronts at the top left; backs mirrored to the top right.
    EXPECT_EQ(RepeatQuarter(w), n % 2 == 1 ? 0 : 1) << n;
  }

  const size_t mark = alerts.Texts().size();
  SManualUndoOutcome outcome;
  ASSERT_TRUE(ManualImpositionUndoLastStep(&outcome));
  ASSERT_EQ(alerts.Texts().size(), mark + 1);
  EXPECT_NE(alerts.Texts()[mark].find("on 2 existing sheets and added 1 sheet"), std::string::npos)
      << alerts.Texts()[mark];
  EXPECT_EQ(PDDocGetNumPages(target.get()), 4);
  const std::string undone = Save(target.get(), "undone.pdf");
  EXPECT_EQ(PageContentText(undone, 3).find("/GroupID"), std::string::npos);
  EXPECT_EQ(PageContentText(undone, 4).find("VELM_imposed_1"), std::string::npos);
  EXPECT_NE(PageContentText(undone, 3).find("VELM_imposed_1"), std::string::npos);
  EXPECT_EQ(outcome.toPage, 2);
}

TEST_F(ManualRepeatAndUndo, UndoOfAFrontAndBackAddRemovesBothPlacements) {
  DocPtr source = OpenPdf(MakeNumberedTextPdf(folder_ + "/source.pdf", 4, 612, 792));
  DocPtr target = OpenPdf(BlankLetter(folder_ + "/target.pdf", 4));
  ASSERT_TRUE(source && target);
  AlertAnswers alerts(1);
  Pair(source.get(), target.get());
  ASSERT_EQ(Add(1, 1, "TL", 0.5, target.get()), 1);
  ASSERT_EQ(Add(3, 4, "BL", 0.5, target.get(), "FrontAndBack"), 1);
  const std::string before = Save(target.get(), "both.pdf");
  for (int page : {3, 4}) EXPECT_NE(PageContentText(before, page).find("VELM_imposed_1"), std::string::npos);

  SManualUndoOutcome outcome;
  ASSERT_TRUE(ManualImpositionUndoLastStep(&outcome));
  EXPECT_TRUE(alerts.Texts().empty());
  EXPECT_TRUE(outcome.removed);
  EXPECT_EQ(outcome.fromPage, 3);
  EXPECT_EQ(outcome.toPage, 3);  // the front of that sheet
  ASSERT_NE(outcome.paramsToLoad, nullptr);
  EXPECT_EQ(ZvCabGetAtom(outcome.paramsToLoad, "AddMode", ASAtomNull), ASAtomFromString("FrontAndBack"));
  const std::string after = Save(target.get(), "undone.pdf");
  for (int page : {3, 4}) EXPECT_EQ(PageContentText(after, page).find("VELM_imposed_1"), std::string::npos) << page;
  EXPECT_NE(PageContentText(after, 1).find("VELM_imposed_1"), std::string::npos);
  EXPECT_EQ(LastCommand(target.get()), "ManualImpositionAdd");
  // The next undo takes back the first Add; then there is nothing left to undo.
  ASSERT_TRUE(ManualImpositionUndoLastStep(&outcome));
  EXPECT_EQ(PageContentText(Save(target.get(), "empty.pdf"), 1).find("VELM_imposed_1"), std::string::npos);
  ASSERT_TRUE(ManualImpositionUndoLastStep(&outcome));
  ASSERT_EQ(alerts.Texts().size(), 1u);
  EXPECT_EQ(alerts.Texts()[0], GetSystemMessage("uiimp.6.undo.no.command"));
}

TEST_F(ManualRepeatAndUndo, NextOrNewSheetAndItsUndoOnADoubleSidedTarget) {
  DocPtr source = OpenPdf(MakeNumberedTextPdf(folder_ + "/source.pdf", 2, 612, 792));
  DocPtr target = OpenPdf(BlankLetter(folder_ + "/target.pdf", 4));
  ASSERT_TRUE(source && target);
  AlertAnswers alerts(1);
  Pair(source.get(), target.get());
  SZvCab* state = ManualImpositionState();
  ZvCabPutAtom(state, "DoubleSideMode", ASAtomFromString("Vertical"));
  ZvCabPutBool(state, "NewTarget", false);
  struct Step {
    int toPage, next, pages;
  } const steps[] = {{3, 5, 6}, {5, 7, 8}};
  for (const Step& s : steps) {
    ZvCabPutInt(state, "ToPage", s.toPage);
    ASSERT_TRUE(ManualNextOrNewSheetActionV4(nullptr, target.get(), state, nullptr, false));
    EXPECT_EQ(ZvCabGetInt(state, "ToPage", 0), s.next);
    EXPECT_EQ(PDDocGetNumPages(target.get()), s.pages);
  }
  EXPECT_EQ(LastCommand(target.get()), "InsertBlanks");
  SManualUndoOutcome outcome;
  ASSERT_TRUE(ManualImpositionUndoLastStep(&outcome));
  EXPECT_EQ(PDDocGetNumPages(target.get()), 6);
  ASSERT_TRUE(ManualImpositionUndoLastStep(&outcome));
  EXPECT_EQ(PDDocGetNumPages(target.get()), 4);
  EXPECT_EQ(ZvCabGetInt(state, "ToPage", 0), 3);
  EXPECT_EQ(alerts.Texts().size(), 2u);  // the two "removed" notes
  // The appended pages took the size of page ToPage; single-sided adds one.
  ZvCabPutAtom(state, "DoubleSideMode", ASAtomFromString("None"));
  ZvCabPutInt(state, "ToPage", 4);
  ASSERT_TRUE(ManualNextOrNewSheetActionV4(nullptr, target.get(), state, nullptr, true));
  EXPECT_EQ(PDDocGetNumPages(target.get()), 5);
  EXPECT_EQ(ZvCabGetInt(state, "ToPage", 0), 5);
  EXPECT_EQ(LastCommand(target.get()), "ManualImpositionStart");  // suppressed: not logged
}

TEST_F(ManualRepeatAndUndo, AChangedSheetAndTheMenusUndoKeepTheRecord) {
  DocPtr source = OpenPdf(MakeNumberedTextPdf(folder_ + "/source.pdf", 2, 612, 792));
  DocPtr target = OpenPdf(BlankLetter(folder_ + "/target.pdf", 1));
  ASSERT_TRUE(source && target);
  AlertAnswers alerts(1);
  Pair(source.get(), target.get());
  ASSERT_EQ(Add(1, 1, "TL", 0.5, target.get()), 1);

  // The menu's Undo refuses and leaves the record.
  EXPECT_FALSE(PerformUndoOnPDDoc(target.get(), true));
  ASSERT_FALSE(alerts.Texts().empty());
  EXPECT_EQ(alerts.Texts().back(), GetSystemMessage("uiimp.6.undo.1"));
  EXPECT_EQ(LastCommand(target.get()), "ManualImpositionAdd");

  // The sheet's record of the placement gets another time: not undone.
  PagePtr sheet(PDDocAcquirePage(target.get(), 0));
  CosObj imposed = CosDictGet(PDPageGetCosObj(sheet.get()), ASAtomFromString("VELM_imposed_1"));
  ASSERT_EQ(CosObjGetType(imposed), CosDict);
  struct Retime {
    static ASBool Each(CosObj, CosObj value, void*) {
      if (CosObjGetType(value) == CosDict)
        CosDictPut(value, ASAtomFromString("VELM_imposetime"),
                   CosNewString(CosObjGetDoc(value), false, "D:20000101000000", 16));
      return true;
    }
  };
  CosObjEnum(imposed, Retime::Each, nullptr);
  const size_t mark = alerts.Texts().size();
  SManualUndoOutcome outcome;
  ASSERT_TRUE(ManualImpositionUndoLastStep(&outcome));
  EXPECT_FALSE(outcome.removed);
  ASSERT_EQ(alerts.Texts().size(), mark + 1);
  EXPECT_EQ(alerts.Texts()[mark], GetSystemMessage("uiimp.6.undo.insert.failed"));
  EXPECT_EQ(LastCommand(target.get()), "ManualImpositionAdd");
  EXPECT_NE(PageContentText(Save(target.get(), "kept.pdf"), 1).find("VELM_imposed_1"), std::string::npos);
}

SZvCab* Record(const char* command, SZvCab* params) {
  SZvCab* record = ZvCabNewInner();
  ZvCabPutAtom(record, "Command", ASAtomFromString(command));
  CmdItemSetCategory(record, kCmdCatHistoryItem);
  ZvCabPutAtom(record, "UIMode", ASAtomFromString("Batch"));
  ZvCabPutCab(record, "Params", params);
  return record;
}

TEST_F(ManualRepeatAndUndo, ABatchReplayAppendsTheSheetsAndDeletesTheSourcePagesAtTheEnd) {
  DocPtr doc = OpenPdf(MakeNumberedTextPdf(folder_ + "/source.pdf", 6, 612, 792));
  ASSERT_TRUE(doc);
  AlertAnswers alerts(1);
  ZvCabPtr list(ZvCabNewInner());
  CmdItemSetCategory(list.get(), kCmdCatCommandList);
  SZvCab* start = ZvCabNewInner();
  ZvCabPutBool(start, "NewTarget", true);
  ZvCabPutInt(start, "Sheets", 1);
  ZvCabPutCab(start, "Size", Letter().release());
  ZvCabArrayPutCab(list.get(), 0, Record("ManualImpositionStart", start));
  const char* corners[] = {"TL", "TR", "BL", "BR"};
  for (int i = 0; i < 4; ++i)
    ZvCabArrayPutCab(list.get(), i + 1, Record("ManualImpositionAdd", AddParams(i + 1, 1, corners[i], 0.5).release()));
  ZvCabArrayPutCab(list.get(), 5, Record("ManualImpositionRepeat", ZvCabNewInner()));
  ZvCabPtr play(ZvCabNewInner());
  ZvCabPutStringCopy(play.get(), "Caller", "Velm:PlaybackItem");
  EXPECT_TRUE(ReplayCommandListOnPDDocInplace(list.get(), doc.get(), play.get()))
      << (alerts.Texts().empty() ? "" : alerts.Texts()[0]);
  ASInt32 held = -1;
  EXPECT_FALSE(ManualImpositionInSourceInTarget(&held));
  // The six source pages are gone; the sheet and the one the repeat appended stay.
  ASSERT_EQ(PDDocGetNumPages(doc.get()), 2);
  const std::string out = Save(doc.get(), "batch.pdf");
  for (const Word& w : WordsOf(out)) {
    const int n = std::atoi(w.text.c_str());
    if (n < 1 || n > 6) continue;
    EXPECT_EQ(w.page, (n - 1) / 4 + 1) << n;
    EXPECT_EQ(RepeatQuarter(w), (n - 1) % 4) << n;
  }
  // The batch's target closed with the replay's end: adding finds none.
  doc.reset();
  const size_t mark = alerts.Texts().size();
  ZvCabPtr add = AddParams(1, 1, "TL", 0.5);
  EXPECT_FALSE(DoManualImpositionFromCab(add.get(), nullptr));
  ASSERT_EQ(alerts.Texts().size(), mark + 1);
  EXPECT_EQ(alerts.Texts()[mark], GetSystemMessage("uiimp.6.notarget"));
}

}  // namespace
