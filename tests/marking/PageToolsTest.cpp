// The page tools: duplicating collated and not, moving to the end and to
// the start, deleting odd pages and refusing to delete every page, quarter
// turns of only the wide pages, every tool's odd or even pages and step,
// the move-overlap check and the describer.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "ImposeTestSupport.h"
#include "MarkingTestSupport.h"
#include "PdfTestSupport.h"
#include "ShuffleTestSupport.h"
#include "core/cabinet/ZvCabValues.h"
#include "core/messages/MessageTable.h"
#include "host/HostControl.h"
#include "host/api/HostException.h"
#include "marking/PageTools.h"

namespace {

class PageTools : public ::testing::Test {
 protected:
  void SetUp() override { UseEnglishMessages(); }

  // Runs the action over pages from..to (1-based; 0: the whole document) of
  // a numbered document of count pages; answers the pages' numbers after.
  std::vector<int> Run(int count, ZvCabPtr params, int from, int to, bool* ran = nullptr) {
    const std::string folder = TestFolder("tools");
    DocPtr doc = OpenPdf(MakeNumberedPdf(folder + "/in.pdf", count, 200, 200));
    ZvCabPutBool(params.get(), "NewDoc", false);
    if (from > 0) {
      ZvCabPutAtom(params.get(), "Source:Range:RangeType", ASAtomFromString("SubDoc"));
      ZvCabPutInt(params.get(), "Source:Range:From", from);
      ZvCabPutInt(params.get(), "Source:Range:To", to);
    }
    const bool ok = RunOnDoc(NewCmdMgrForImpDoc(), params.get(), doc.get());
    if (ran) *ran = ok;
    const int pages = PDDocGetNumPages(doc.get());
    SavePdf(doc.get(), folder + "/out.pdf");
    EXPECT_TRUE(QpdfCheck(folder + "/out.pdf"));
    return PageNumbersOf(folder + "/out.pdf", pages);
  }
};

ZvCabPtr Action(const char* action) {
  ZvCabPtr params(ZvCabNewInner());
  ZvCabPutAtom(params.get(), "Action", ASAtomFromString(action));
  return params;
}

TEST_F(PageTools, DuplicateCollatedAndNot) {
  for (bool collate : {true, false}) {
    SCOPED_TRACE(collate);
    ZvCabPtr params = Action("DuplicatePages");
    ZvCabPutInt(params.get(), "Copies", 3);
    ZvCabPutBool(params.get(), "Collate", collate);
    EXPECT_EQ(Run(4, std::move(params), 2, 3),
              collate ? (std::vector<int>{1, 2, 3, 2, 3, 2, 3, 4}) : (std::vector<int>{1, 2, 2, 2, 3, 3, 3, 4}));
  }
}

TEST_F(PageTools, MoveToTheEndAndToTheStart) {
  ZvCabPtr after = Action("MovePages");
  ZvCabPutAtom(after.get(), "MoveWhere", ASAtomFromString("AfterNum"));
  ZvCabPutInt(after.get(), "MoveAfterPage", 4);
  EXPECT_EQ(Run(4, std::move(after), 1, 2), (std::vector<int>{3, 4, 1, 2}));
  ZvCabPtr start = Action("MovePages");
  ZvCabPutAtom(start.get(), "MoveWhere", ASAtomFromString("AtStart"));
  EXPECT_EQ(Run(4, std::move(start), 3, 4), (std::vector<int>{3, 4, 1, 2}));
  ZvCabPtr end = Action("MovePages");
  ZvCabPutAtom(end.get(), "MoveWhere", ASAtomFromString("AtEnd"));
  EXPECT_EQ(Run(5, std::move(end), 2, 3), (std::vector<int>{1, 4, 5, 2, 3}));
}

// A range that runs past the end is cut to the last page before anything
// moves: pages 3 to 9 of four are pages 3 and 4.
TEST_F(PageTools, MoveARangePastTheEndMovesOnlyThePagesThatExist) {
  struct Case {
    const char* where;
    int count, from, to;
    std::vector<int> numbers;
  } const cases[] = {
      {"AtEnd", 4, 3, 9, {1, 2, 3, 4}},
      {"AtStart", 4, 3, 9, {3, 4, 1, 2}},
      {"AtEnd", 5, 2, 99, {1, 2, 3, 4, 5}},
      {"AtStart", 5, 4, 7, {4, 5, 1, 2, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.where) + " " + std::to_string(c.from) + "-" + std::to_string(c.to));
    ZvCabPtr params = Action("MovePages");
    ZvCabPutAtom(params.get(), "MoveWhere", ASAtomFromString(c.where));
    bool ran = false;
    EXPECT_EQ(Run(c.count, std::move(params), c.from, c.to, &ran), c.numbers);
    EXPECT_TRUE(ran);
  }
}

// A duplication or a deletion of a range past the last page, as a move
// (above), stops at the last page before anything changes: pages 3 to 9 of
// four are pages 3 and 4 (a duplication used to add copies, then fail).
TEST_F(PageTools, EveryPageToolStopsARangePastTheEndAtTheLastPage) {
  struct Case {
    const char* action;
    bool collate;
    int count, from, to;
    std::vector<int> numbers;
  } const cases[] = {
      {"DuplicatePages", true, 4, 3, 9, {1, 2, 3, 4, 3, 4}},
      {"DuplicatePages", false, 4, 3, 9, {1, 2, 3, 3, 4, 4}},
      {"DuplicatePages", true, 5, 5, 99, {1, 2, 3, 4, 5, 5}},
      {"DeletePages", true, 4, 3, 9, {1, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.action) + " " + std::to_string(c.from) + "-" + std::to_string(c.to));
    ZvCabPtr params = Action(c.action);
    ZvCabPutBool(params.get(), "Collate", c.collate);
    bool ran = false;
    EXPECT_EQ(Run(c.count, std::move(params), c.from, c.to, &ran), c.numbers);
    EXPECT_TRUE(ran);
  }
}

// Every page tool takes the pages its range, its step and its odd or even
// choice select, as its description names them and the page loop walks
// them (odd pages are 1, 3, ... of the document): a duplication copies only
// those (a collated block after the range's last page, or each copy after
// its page), a move gathers them at the target in their order and leaves
// the others in theirs, a deletion takes them, a quarter turn turns them.
TEST_F(PageTools, EveryPageToolTakesTheOddOrEvenPagesAndTheStepOfItsRange) {
  // "Copies", "Collate" (0 or 1), "MoveAfterPage", as whole numbers.
  using Settings = std::vector<std::pair<const char*, int>>;
  struct Case {
    const char* action;
    const char* evenOdd;  // null: both
    int count, from, to;  // pages from 1; from 0: the whole document
    int step;             // 0: none stored
    const char* where;    // "MoveWhere"; null: none
    Settings settings;
    std::vector<int> numbers;
    std::vector<int> rotations;  // empty: not checked
    bool done = true;            // false: the range selects no page, and the run stops before any change
  } const cases[] = {
      {"DuplicatePages", "Odd", 4, 0, 0, 0, nullptr, {{"Copies", 2}}, {1, 2, 3, 4, 1, 3}, {}},
      {"DuplicatePages", "Even", 4, 0, 0, 0, nullptr, {{"Copies", 2}}, {1, 2, 3, 4, 2, 4}, {}},
      {"DuplicatePages", "Odd", 4, 0, 0, 0, nullptr, {{"Copies", 3}, {"Collate", 0}}, {1, 1, 1, 2, 3, 3, 3, 4}, {}},
      {"DuplicatePages", "Odd", 6, 2, 5, 0, nullptr, {{"Copies", 2}}, {1, 2, 3, 4, 5, 3, 5, 6}, {}},
      {"DuplicatePages", "Even", 6, 2, 5, 0, nullptr, {{"Copies", 2}, {"Collate", 0}}, {1, 2, 2, 3, 4, 4, 5, 6}, {}},
      {"DuplicatePages", nullptr, 5, 1, 5, 2, nullptr, {{"Copies", 2}}, {1, 2, 3, 4, 5, 1, 3, 5}, {}},
      {"DuplicatePages", "Odd", 4, 3, 9, 0, nullptr, {{"Copies", 2}}, {1, 2, 3, 4, 3}, {}},
      {"DuplicatePages", "Even", 1, 0, 0, 0, nullptr, {{"Copies", 2}}, {1}, {}, false},
      {"MovePages", "Odd", 5, 1, 4, 0, "AtEnd", {}, {2, 4, 5, 1, 3}, {}},
      {"MovePages", "Even", 5, 1, 4, 0, "AtStart", {}, {2, 4, 1, 3, 5}, {}},
      {"MovePages", "Odd", 6, 2, 5, 0, "AfterNum", {{"MoveAfterPage", 1}}, {1, 3, 5, 2, 4, 6}, {}},
      {"MovePages", nullptr, 6, 1, 3, 2, "AfterNum", {{"MoveAfterPage", 6}}, {2, 4, 5, 6, 1, 3}, {}},
      {"DeletePages", "Even", 6, 2, 5, 0, nullptr, {}, {1, 3, 5, 6}, {}},
      {"DeletePages", nullptr, 6, 1, 5, 3, nullptr, {}, {2, 3, 5, 6}, {}},
      {"DeletePages", "Odd", 4, 1, 9, 0, nullptr, {}, {2, 4}, {}},
      {"RotatePages", "Odd", 4, 0, 0, 0, nullptr, {}, {1, 2, 3, 4}, {270, 0, 270, 0}},
      {"RotatePages", nullptr, 5, 1, 5, 3, nullptr, {}, {1, 2, 3, 4, 5}, {270, 0, 0, 270, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.action) + " " + (c.evenOdd ? c.evenOdd : "Both") + " of " + std::to_string(c.from) +
                 "-" + std::to_string(c.to) + " step " + std::to_string(c.step) + " in " + std::to_string(c.count));
    const std::string folder = TestFolder("tools-odd-even");
    DocPtr doc = OpenPdf(MakeNumberedPdf(folder + "/in.pdf", c.count, 200, 200));
    ZvCabPtr params = Action(c.action);
    ZvCabPutBool(params.get(), "NewDoc", false);
    ZvCabPutAtom(params.get(), "Rotate", ASAtomFromString("R90"));
    if (c.where) ZvCabPutAtom(params.get(), "MoveWhere", ASAtomFromString(c.where));
    for (const auto& [key, value] : c.settings) {
      if (std::string(key) == "Collate") ZvCabPutBool(params.get(), key, value != 0);
      else ZvCabPutInt(params.get(), key, value);
    }
    if (c.evenOdd) ZvCabPutAtom(params.get(), "Source:Range:EvenOdd", ASAtomFromString(c.evenOdd));
    if (c.from > 0) {
      ZvCabPutAtom(params.get(), "Source:Range:RangeType", ASAtomFromString("SubDoc"));
      ZvCabPutInt(params.get(), "Source:Range:From", c.from);
      ZvCabPutInt(params.get(), "Source:Range:To", c.to);
    }
    if (c.step > 0) ZvCabPutInt(params.get(), "Source:Range:Step", c.step);
    ASSERT_EQ(RunOnDoc(NewCmdMgrForImpDoc(), params.get(), doc.get()), c.done);
    for (std::size_t i = 0; i < c.rotations.size(); ++i)
      EXPECT_EQ(RotateOf(doc.get(), static_cast<int>(i)), c.rotations[i]) << "page " << i + 1;
    const int pages = PDDocGetNumPages(doc.get());
    SavePdf(doc.get(), folder + "/out.pdf");
    ASSERT_TRUE(QpdfCheck(folder + "/out.pdf"));
    EXPECT_EQ(PageNumbersOf(folder + "/out.pdf", pages), c.numbers);
  }
}

// A move that the host refuses part way puts back the pages it moved: the
// document keeps its order and the error passes on.
TEST_F(PageTools, AMoveThatFailsPartWayIsTakenBack) {
  for (const char* where : {"AtStart", "AtEnd"}) {
    for (int k : {1, 2}) {
      SCOPED_TRACE(std::string(where) + " after " + std::to_string(k));
      const std::string folder = TestFolder("move-fails");
      DocPtr doc = OpenPdf(MakeNumberedPdf(folder + "/in.pdf", 6, 200, 200));
      ZvCabPtr params = Action("MovePages");
      ZvCabPutBool(params.get(), "NewDoc", false);
      ZvCabPutAtom(params.get(), "MoveWhere", ASAtomFromString(where));
      ZvCabPutAtom(params.get(), "Source:Range:RangeType", ASAtomFromString("SubDoc"));
      ZvCabPutInt(params.get(), "Source:Range:From", 3);
      ZvCabPutInt(params.get(), "Source:Range:To", 5);
      zvhost::HostFailPageOperationAfter(zvhost::PageOperation::Move, k, ErrBuildCode(ErrAlways, ErrSysPDDoc, 7));
      bool raised = false;
      try {
        RunOnDoc(NewCmdMgrForImpDoc(), params.get(), doc.get());
      } catch (const HostException&) {
        raised = true;
      }
      zvhost::HostFailPageOperationAfter(zvhost::PageOperation::Move, 0, 0);
      EXPECT_TRUE(raised);
      SavePdf(doc.get(), folder + "/out.pdf");
      EXPECT_EQ(PageNumbersOf(folder + "/out.pdf", 6), (std::vector<int>{1, 2, 3, 4, 5, 6}));
    }
  }
}

// Deleted pages cannot come back: a deletion that fails part way says how
// many are gone.
TEST_F(PageTools, ADeletionThatFailsPartWaySaysHowManyPagesAreGone) {
  AlertAnswers answers(1);
  const std::string folder = TestFolder("delete-fails");
  DocPtr doc = OpenPdf(MakeNumberedPdf(folder + "/in.pdf", 6, 200, 200));
  ZvCabPtr params = Action("DeletePages");
  ZvCabPutBool(params.get(), "NewDoc", false);
  ZvCabPutAtom(params.get(), "Source:Range:RangeType", ASAtomFromString("SubDoc"));
  ZvCabPutInt(params.get(), "Source:Range:From", 2);
  ZvCabPutInt(params.get(), "Source:Range:To", 5);
  zvhost::HostFailPageOperationAfter(zvhost::PageOperation::Delete, 2, ErrBuildCode(ErrAlways, ErrSysPDDoc, 7));
  EXPECT_THROW(RunOnDoc(NewCmdMgrForImpDoc(), params.get(), doc.get()), HostException);
  zvhost::HostFailPageOperationAfter(zvhost::PageOperation::Delete, 0, 0);
  EXPECT_EQ(PDDocGetNumPages(doc.get()), 4);
  EXPECT_EQ(answers.Texts(), std::vector<std::string>{"Stopped; 2 pages were deleted before the error."});
}

TEST_F(PageTools, MoveOverlapIsRefused) {
  struct Case {
    int from, to, after;
    bool overlaps;
  } const cases[] = {{2, 4, 2, true}, {2, 4, 3, true}, {2, 4, 4, false}, {2, 4, 1, false}, {2, 4, 5, false}};
  for (const Case& c : cases) {
    ZvCabPtr params = Action("MovePages");
    ZvCabPutAtom(params.get(), "MoveWhere", ASAtomFromString("AfterNum"));
    ZvCabPutInt(params.get(), "Source:Range:From", c.from);
    ZvCabPutInt(params.get(), "Source:Range:To", c.to);
    ZvCabPutInt(params.get(), "MoveAfterPage", c.after);
    EXPECT_EQ(ImpDocMoveOverlapCheck(params.get(), false, nullptr), c.overlaps) << c.after;
  }
  AlertAnswers answers(1);
  ZvCabPtr params = Action("MovePages");
  ZvCabPutAtom(params.get(), "MoveWhere", ASAtomFromString("AfterNum"));
  ZvCabPutInt(params.get(), "MoveAfterPage", 2);
  bool ran = true;
  EXPECT_EQ(Run(4, std::move(params), 2, 3, &ran), (std::vector<int>{1, 2, 3, 4}));
  EXPECT_FALSE(ran);
  // Refused by the command's check, before any page moves, naming the setting.
  ASSERT_EQ(answers.Texts().size(), 1u);
  EXPECT_NE(answers.Texts()[0].find(std::string("\"MoveAfterPage\" holds 2. ") + Msg("impdoc.err.moveoverlap")),
            std::string::npos)
      << answers.Texts()[0];
}

TEST_F(PageTools, MoveAfterAPageBeyondTheEndIsRefused) {
  AlertAnswers answers(1);
  ZvCabPtr params = Action("MovePages");
  ZvCabPutAtom(params.get(), "MoveWhere", ASAtomFromString("AfterNum"));
  ZvCabPutInt(params.get(), "MoveAfterPage", 9);
  bool ran = true;
  EXPECT_EQ(Run(4, std::move(params), 1, 2, &ran), (std::vector<int>{1, 2, 3, 4}));
  EXPECT_FALSE(ran);
  ASSERT_EQ(answers.Texts().size(), 1u);
  EXPECT_NE(answers.Texts()[0].find("\"MoveAfterPage\" holds 9. The document has no such page: it has 4 pages."),
            std::string::npos)
      << answers.Texts()[0];
}

TEST_F(PageTools, DeleteOddPagesAndNeverEveryPage) {
  ZvCabPtr odd = Action("DeletePages");
  ZvCabPutAtom(odd.get(), "Source:Range:EvenOdd", ASAtomFromString("Odd"));
  EXPECT_EQ(Run(5, std::move(odd), 0, 0), (std::vector<int>{2, 4}));
  ZvCabPtr some = Action("DeletePages");
  EXPECT_EQ(Run(5, std::move(some), 2, 4), (std::vector<int>{1, 5}));
  for (const char* evenOdd : {"Both", "Odd"}) {
    SCOPED_TRACE(evenOdd);
    DocPtr doc = OpenPdf(MakeNumberedPdf(TestFolder("deleteall") + "/in.pdf", evenOdd[0] == 'O' ? 1 : 3, 200, 200));
    ZvCabPtr all = Action("DeletePages");
    ZvCabPutBool(all.get(), "NewDoc", false);
    ZvCabPutAtom(all.get(), "Source:Range:EvenOdd", ASAtomFromString(evenOdd));
    const int before = PDDocGetNumPages(doc.get());
    bool raised = false;
    try {
      RunOnDoc(NewCmdMgrForImpDoc(), all.get(), doc.get());
    } catch (const HostException&) {
      raised = true;
    }
    EXPECT_TRUE(raised);
    EXPECT_EQ(PDDocGetNumPages(doc.get()), before);
  }
}

TEST_F(PageTools, QuarterTurnsOfWidePagesOnly) {
  const std::string path =
      MakeFixturePdf(TestFolder("rotate") + "/in.pdf", {{"<< /MediaBox [0 0 300 200] >>", {}},
                                                        {"<< /MediaBox [0 0 200 300] >>", {}},
                                                        {"<< /MediaBox [0 0 200 300] /Rotate 90 >>", {}},
                                                        // square but for 0.00001 point: neither wide nor tall
                                                        {"<< /MediaBox [0 0 283.464573 283.464559] >>", {}}});
  DocPtr doc = OpenPdf(path);
  ZvCabPtr params = Action("RotatePages");
  ZvCabPutBool(params.get(), "NewDoc", false);
  ZvCabPutAtom(params.get(), "Rotate", ASAtomFromString("R90"));
  ZvCabPutAtom(params.get(), "Orientation", ASAtomFromString("Wide"));
  ASSERT_TRUE(RunOnDoc(NewCmdMgrForImpDoc(), params.get(), doc.get()));
  EXPECT_EQ(RotateOf(doc.get(), 0), 270);
  EXPECT_EQ(RotateOf(doc.get(), 1), 0);
  EXPECT_EQ(RotateOf(doc.get(), 2), 0);  // wide as displayed: 90 + 270
  EXPECT_EQ(RotateOf(doc.get(), 3), 0);

  ZvCabPtr none = Action("RotatePages");
  ZvCabPutBool(none.get(), "NewDoc", false);
  ZvCabPutAtom(none.get(), "Rotate", ASAtomFromString("Other"));
  ZvCabPutDouble(none.get(), "RotateDegrees", 0);
  ASSERT_TRUE(RunOnDoc(NewCmdMgrForImpDoc(), none.get(), doc.get()));
  EXPECT_EQ(BoxOf(doc.get(), 1, "CropBox"), (std::array<double, 4>{0, 0, 200, 300}));
}

TEST_F(PageTools, Describer) {
  ZvCabPtr params = Action("DuplicatePages");
  ZvCabPutInt(params.get(), "Copies", 3);
  std::vector<std::string> lines = DescriptionLines(CmdMgrImpDocDescriber(nullptr, params.get()));
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], Msg("impdoc.describe.duplicate"));
  EXPECT_EQ(lines[2], FormatSystemMessage("common.desc.copies", {3}));
  ZvCabPtr move = Action("MovePages");
  ZvCabPutAtom(move.get(), "MoveWhere", ASAtomFromString("AfterNum"));
  ZvCabPutInt(move.get(), "MoveAfterPage", 7);
  lines = DescriptionLines(CmdMgrImpDocDescriber(nullptr, move.get()));
  EXPECT_EQ(lines.back(), FormatSystemMessage("uivf.iblk.desc.6", {7}));
  EXPECT_TRUE(DescriptionLines(CmdMgrImpDocDescriber(nullptr, Action("None").get())).empty());
}

}  // namespace
