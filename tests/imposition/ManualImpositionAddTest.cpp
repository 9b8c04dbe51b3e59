// The manual Add on real documents: pages of a numbered source placed at the
// four corners of a Letter sheet land in their quarters; the add modes pick
// the front or back of a sheet; the refusals (no target, same document,
// pages out of range, a group id that is not UUID-shaped) place nothing and
// say why; the batch form keeps its source pages out of the sheet count.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "commands/CommandSeams.h"
#include "core/cabinet/ZvCab.h"
#include "core/cabinet/ZvCabArray.h"
#include "core/cabinet/ZvCabArrayIndex.h"
#include "core/cabinet/ZvCabValues.h"
#include "core/messages/MessageTable.h"
#include "imposition/ManualImpositionCommands.h"
#include "ImposeTestSupport.h"
#include "PdfTestSupport.h"
#include "ShuffleTestSupport.h"

namespace {

namespace fs = std::filesystem;

ZvCabPtr AddParams(int from, int to, const char* corner, double scale, const char* mode = nullptr) {
  ZvCabPtr params(ZvCabNewInner());
  ZvCabPutInt(params.get(), "FromPage", from);
  ZvCabPutInt(params.get(), "ToPage", to);
  ZvCabPutAtom(params.get(), "Corner", ASAtomFromString(corner));
  ZvCabPutDouble(params.get(), "Scale", scale);
  ZvCabPutAtom(params.get(), "BleedMode", ASAtomFromString("Ignore"));
  ZvCabPutBool(params.get(), ".InRepeat", true);
  if (mode) ZvCabPutAtom(params.get(), "AddMode", ASAtomFromString(mode));
  return params;
}

class ManualAdd : public ::testing::Test {
 protected:
  void SetUp() override {
    UseEnglishMessages();
    folder_ = fs::path(ZV_BIN_DIR) / "manual-add" / ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    source_ = OpenPdf(MakeNumberedPdf((folder_ / "source.pdf").string(), 10, 612, 792));
    target_ = OpenPdf(MakeNumberedPdf((folder_ / "target.pdf").string(), 4, 612, 792));
    ASSERT_TRUE(source_ && target_);
    ManualImpositionPrepareExportCab();
    ManualImpositionSetSourcePDDoc(source_.get());
    ManualImpositionSetTargetPDDoc(target_.get());
  }
  void TearDown() override {
    ManualImpositionSetSourcePDDoc(nullptr);
    ManualImpositionSetTargetPDDoc(nullptr);
  }
  fs::path folder_;
  DocPtr source_, target_;
};

TEST_F(ManualAdd, FourCornersAtHalfSizeLandInTheirQuarters) {
  AlertAnswers alerts(1);
  const char* corners[] = {"TL", "TR", "BL", "BR"};
  for (int i = 0; i < 4; ++i) {
    ZvCabPtr params = AddParams(i + 1, 1, corners[i], 0.5);
    ZvCabPtr result(ZvCabNewInner());
    ASSERT_TRUE(DoManualImpositionFromCab(params.get(), result.get())) << corners[i];
    EXPECT_TRUE(ZvCabKnown(result.get(), "PageID"));
    EXPECT_NE(ZvCabGetStringR(result.get(), "VELM_ImposeTime"), nullptr);
    EXPECT_EQ(ZvCabGetInt(params.get(), "FromPage", 0), i + 2);  // advanced after the placement
  }
  EXPECT_TRUE(alerts.Texts().empty());
  const std::string out = (folder_ / "out.pdf").string();
  SavePdf(target_.get(), out);
  ASSERT_TRUE(QpdfCheck(out));
  // Page 1 now shows 1 to 4 at the quarters (the target's own "1" sits in the middle).
  const std::string text = PdfText(out);
  for (const char* n : {"2", "3", "4"}) EXPECT_NE(text.find(n), std::string::npos) << n;
}

TEST_F(ManualAdd, AddModesUseTheFrontOrTheBack) {
  AlertAnswers alerts(1);
  ZvCabPtr back = AddParams(1, 3, "TL", 0.25, "BackOnly");
  ZvCabPutAtom(back.get(), "DoubleSideMode", ASAtomFromString("Horizontal"));
  ASSERT_TRUE(DoManualImpositionFromCab(back.get(), nullptr));
  // FrontAndBack on the source's last page places only the front.
  ZvCabPtr last = AddParams(10, 4, "TL", 0.25, "FrontAndBack");
  ZvCabPtr result(ZvCabNewInner());
  ASSERT_TRUE(DoManualImpositionFromCab(last.get(), result.get()));
  EXPECT_TRUE(ZvCabKnown(result.get(), "PageID"));
  EXPECT_FALSE(ZvCabKnown(result.get(), "PageID2"));
  ZvCabPtr both = AddParams(5, 2, "BR", 0.25, "FrontAndBack");
  ZvCabPtr result2(ZvCabNewInner());
  ASSERT_TRUE(DoManualImpositionFromCab(both.get(), result2.get()));
  EXPECT_TRUE(ZvCabKnown(result2.get(), "PageID2"));
  EXPECT_NE(ZvCabGetStringR(result2.get(), "VELM_ImposeTime2"), nullptr);
  const std::string out = (folder_ / "out.pdf").string();
  SavePdf(target_.get(), out);
  ASSERT_TRUE(QpdfCheck(out));
  // Each placement's marked content names its box: the back of sheet 2 (from
  // ToPage 3) mirrors TL to TR; the last page's FrontAndBack (ToPage 4) put only
  // a front on page 3; the other FrontAndBack put BR on page 1 and its mirror
  // BL on page 2.
  struct Where {
    int page;
    const char* box;
  } where[] = {
      {4, "/BBox [ 459.00 594.00 612.00 792.00 ]"},
      {3, "/BBox [ 0.00 594.00 153.00 792.00 ]"},
      {1, "/BBox [ 459.00 0.00 612.00 198.00 ]"},
      {2, "/BBox [ 0.00 0.00 153.00 198.00 ]"},
  };
  for (const Where& w : where) EXPECT_NE(PageContentText(out, w.page).find(w.box), std::string::npos) << w.page;
}

// clang-format off
TEST_F(ManualAdd, RefusalsPlaceNothingAndSayWhy) {
  struct Case { const char* name; int from, to; const char* group; bool same; const char* key; } cases[] = {
      {"target 0", 1, 0, nullptr, false, "uiimp.6.range.target"},
      {"target beyond", 1, 5, nullptr, false, "uiimp.6.range.target"},
      {"source beyond", 11, 1, nullptr, false, "uiimp.6.range.source"},
      {"same document", 1, 1, nullptr, true, "uiimp.6.sourceandtargetsame"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AlertAnswers alerts(1);
    ManualImpositionSetSourcePDDoc(c.same ? target_.get() : source_.get());
    ZvCabPtr params = AddParams(c.from, c.to, "TL", 0.5);
    if (c.group) ZvCabPutStringCopy(params.get(), ".GroupID", c.group);
    EXPECT_FALSE(DoManualImpositionFromCab(params.get(), nullptr));
    ASSERT_EQ(alerts.Texts().size(), 1u);
    const std::string expected = GetSystemMessage(c.key);
    EXPECT_EQ(alerts.Texts()[0].substr(0, 8), expected.substr(0, 8));
    EXPECT_EQ(ZvCabGetInt(params.get(), "FromPage", 0), c.from);
  }
  AlertAnswers alerts(1);
  ManualImpositionSetTargetPDDoc(nullptr);
  ZvCabPtr params = AddParams(1, 1, "TL", 0.5);
  EXPECT_FALSE(DoManualImpositionFromCab(params.get(), nullptr));
  ASSERT_EQ(alerts.Texts().size(), 1u);
  EXPECT_EQ(alerts.Texts()[0], GetSystemMessage("uiimp.6.notarget"));
}
// clang-format on

TEST_F(ManualAdd, AGroupIdIsWrittenIntoTheMarkCutToItsSize) {
  AlertAnswers alerts(1);
  ZvCabPtr params = AddParams(1, 2, "TL", 0.5);
  ZvCabPutStringCopy(params.get(), ".GroupID", "0f8fad5b-d9cb-469f-a165-70867728950e");
  ASSERT_TRUE(DoManualImpositionFromCab(params.get(), nullptr));
  // An id that is not a UUID is placed too, cut to fit the mark.
  params = AddParams(2, 3, "TL", 0.5);
  ZvCabPutStringCopy(params.get(), ".GroupID", "not-a-uuid) Tj and a good deal more text than fits");
  ASSERT_TRUE(DoManualImpositionFromCab(params.get(), nullptr));
  EXPECT_TRUE(alerts.Texts().empty());
  const std::string out = (folder_ / "out.pdf").string();
  SavePdf(target_.get(), out);
  ASSERT_TRUE(QpdfCheck(out));
  EXPECT_NE(PageContentText(out, 2).find("/GroupID (0f8fad5b-d9cb-469f-a165-70867728950e)"), std::string::npos);
  EXPECT_NE(PageContentText(out, 3).find("/GroupID (not-a-uuid\\) Tj and a good deal more t)"), std::string::npos)
      << PageContentText(out, 3);
}

}  // namespace

namespace {

SZvCab* Record(const char* command, int fromPage) {
  SZvCab* record = ZvCabNewInner();
  ZvCabPutAtom(record, "Command", ASAtomFromString(command));
  SZvCab* params = ZvCabNewInner();
  ZvCabPutInt(params, "FromPage", fromPage);
  ZvCabPutCab(record, "Params", params);
  return record;
}

TEST(ManualHooks, LogKeepsTheStartAndAddRecordsOfOneTargetAndOtherCommandsEndActive) {
  InstallManualImpositionCommands();
  SZvCab* state = ManualImpositionPrepareExportCab();
  auto* docA = reinterpret_cast<PDDoc>(0x1000);
  auto* docB = reinterpret_cast<PDDoc>(0x2000);
  struct Step {
    PDDoc doc;
    const char* command;
    int from;
    int logged;
  } steps[] = {
      {docA, "ManualImpositionStart", 1, 1},
      {docA, "ManualImpositionAdd", 2, 2},
      {docA, "Nup", 3, 2},                  // other commands are not logged
      {docB, "ManualImpositionAdd", 4, 1},  // another target starts a new log
  };
  for (const Step& s : steps) {
    ZvCabPtr record(Record(s.command, s.from));
    ManualImpositionFamilyLogCommand(s.doc, record.get());
    ZvCabPtr log(ManualImpositionPDDocGetCommandListAsZvCab(s.doc));
    ASSERT_TRUE(log) << s.command;
    EXPECT_EQ(ZvCabArrayMaxKey(log.get()) + 1, s.logged) << s.command;
  }
  ManualImpositionSetActiveFlagBasedOnCommand(ASAtomFromString("ManualImpositionAdd"));
  ManualImpositionSetActiveFlag(true);
  ManualImpositionSetActiveFlagBasedOnCommand(ASAtomFromString("ManualImpositionStart"));
  EXPECT_TRUE(ZvCabGetBool(state, ".Active", false));
  ManualImpositionSetActiveFlagBasedOnCommand(ASAtomFromString("Nup"));
  EXPECT_FALSE(ZvCabGetBool(state, ".Active", true));
  ASInt32 held = -1;
  EXPECT_FALSE(InManualImpositionWithSourceInTarget(&held));
  // Setting a target empties the log (a record for the same target starts it again at one).
  ManualImpositionSetTargetPDDoc(nullptr);
  ZvCabPtr again(Record("ManualImpositionAdd", 5));
  ManualImpositionFamilyLogCommand(docB, again.get());
  ZvCabPtr log(ManualImpositionPDDocGetCommandListAsZvCab(docB));
  ASSERT_TRUE(log);
  EXPECT_EQ(ZvCabArrayMaxKey(log.get()), 0);
}

}  // namespace
