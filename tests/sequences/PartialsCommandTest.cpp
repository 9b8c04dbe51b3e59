// The split-and-merge command: piece counts and page requests, the titles of
// separate pieces, the parameter and input checks with their texts, the
// describer, and runs on numbered documents that rejoin into the source.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "CompositeTestSupport.h"
#include "PdfTestSupport.h"
#include "ShellTestSupport.h"
#include "core/cabinet/ZvCabArray.h"
#include "core/cabinet/ZvCabArrayIndex.h"
#include "core/cabinet/ZvCabHelpers.h"
#include "core/messages/MessageTable.h"
#include "engine/FastPageMover.h"
#include "host/api/HostException.h"
#include "sequences/PartialsCommand.h"
#include "sequences/PartialsDialog.h"

namespace {

// Shared set-up for the tests that only need parameters and documents; PartialsRunTest extends it
// with a document to run the command on.
class PartialsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterCompositeCommands();
    // The result is dropped on purpose: this empties the record of mark runs, so a test that
    // counts runs, such as one expecting exactly one, sees only its own.
    TakeMarkRuns();
  }
};

// Builds a parameter cabinet of the given page-count mode and hands its ownership to the caller.
// The split type stays at its default; a test that wants another one writes it over the result.
ZvCabPtr Params(const char* type, std::initializer_list<std::pair<const char*, int>> ints = {},
                std::initializer_list<const char*> pageLists = {}) {
  ZvCabPtr params(ZvCabNewInner());
  // Defaults go in first so that the mode, the numbers and the page lists of the test are written
  // over them and not the other way round.
  PartialsFillDefaultParams(params.get());
  ZvCabPutAtom(params.get(), "PageCountSplitType", ASAtomFromString(type));
  for (const auto& [key, value] : ints) ZvCabPutInt(params.get(), key, value);
  // Numbers the entries by position, blank ones included. {"1..4", "", "8"} becomes PageList:0,
  // PageList:1 and PageList:2, so a blank entry still takes up a piece index.
  int i = 0;
  for (const char* text : pageLists)
    ZvCabPutStringCopy(params.get(), ("PageList:" + std::to_string(i++)).c_str(), text);
  return params;
}

// Flattens the requests into one comparable string, each as {piece,first,last,rotate}. Pieces and
// pages count from zero, and a range running backwards has first above last: {2,7,6,0} takes pages
// 8 and 7, in that order, into the third piece.
std::string Requests(SFastPageMoverPageRefArray* requests) {
  std::string out;
  // The null test sits in the loop condition, so a missing array yields an empty string instead of
  // a crash.
  for (ASInt32 i = 0; requests && i < requests->count; ++i) {
    const SFastPageMoverPageRef& r = requests->refs[i];
    out += "{" + std::to_string(r.subdoc) + "," + std::to_string(r.first) + "," + std::to_string(r.last) + "," +
           std::to_string(r.rotate) + "}";
  }
  return out;
}

TEST_F(PartialsTest, PieceCountsAndRequests) {
  const std::string folder = TestFolder("partials-pieces");
  DocPtr forty = OpenPdf(MakeNumberedTextPdf(folder + "/forty.pdf", 40, 200, 200));
  DocPtr seven = OpenPdf(MakeNumberedTextPdf(folder + "/seven.pdf", 7, 200, 200));
  DocPtr one = OpenPdf(MakeNumberedTextPdf(folder + "/one.pdf", 1, 200, 200));
  DocPtr eight = OpenPdf(MakeNumberedTextPdf(folder + "/eight.pdf", 8, 200, 200));
  // Each case owns its parameters but only borrows the document, so the DocPtr variables above
  // have to outlive the table.
  struct Case {
    const char* name;
    ZvCabPtr params;
    PDDoc doc;
    int pieces;
    std::string requests;
  };
  // Equal groups round up: 40 pages by 16 give 16, 16 and 8, hence 3 pieces. Odd/even requests
  // follow source order, one page each, alternating between pieces 0 and 1; a single page leaves
  // no even piece. In the list case the blank second entry produces no request but still counts,
  // so the total is 3 while the requests name only pieces 0 and 2. The suffixes >, * and < come
  // out as rotate 1, 2 and 3.
  Case cases[] = {
      {"EqualGroups16On40", Params("EqualGroups", {{"EqualGroupSize", 16}}), forty.get(), 3,
       "{0,0,15,0}{1,16,31,0}{2,32,39,0}"},
      {"OddEvenOnOnePage", Params("OddEven"), one.get(), 1, "{0,0,0,0}"},
      {"OddEvenOnSeven", Params("OddEven"), seven.get(), 2,
       "{0,0,0,0}{1,1,1,0}{0,2,2,0}{1,3,3,0}{0,4,4,0}{1,5,5,0}{0,6,6,0}"},
      {"ListWithAnEmptyEntry", Params("List", {{"PageListMaxPage", 8}}, {"1..4", "  ", "5 6> 8..7 2* 3<"}), eight.get(),
       3, "{0,0,3,0}{2,4,4,0}{2,5,5,1}{2,7,6,0}{2,1,1,2}{2,2,2,3}"},
      {"ListWithoutPageList", Params("List", {{"PageListMaxPage", 8}}), eight.get(), 0, ""},
      {"Duplicates", Params("Duplicates", {{"DuplicateCount", 3}}), seven.get(), 3, "{0,0,6,0}{1,0,6,0}{2,0,6,0}"},
  };
  for (Case& c : cases) {
    EXPECT_EQ(PartialGetSubDocCount(c.params.get(), c.doc), c.pieces) << c.name;
    std::string error;
    FastPageMoverPageRefArrayPtr requests(PartialGeneratePageRefArrayForSplit(c.params.get(), c.doc, &error));
    // A null array means failure, while a split without pieces is an existing array with no
    // requests. ListWithoutPageList passes here and then compares equal to an empty string.
    ASSERT_TRUE(requests) << c.name << ": " << error;
    EXPECT_EQ(Requests(requests.get()), c.requests) << c.name;
  }
  // Without a document.
  EXPECT_EQ(PartialGetSubDocCount(Params("EqualGroups").get(), nullptr), 1);
  // With no page count to go by, odd/even reports both of its pieces; the one-page document above
  // lowers that to 1.
  EXPECT_EQ(PartialGetSubDocCount(Params("OddEven").get(), nullptr), 2);
  // PageSize gets through the parameter check, as the PageSizePasses case shows, yet it yields no
  // pieces and no requests. Callers therefore have to handle a null array even after validation
  // succeeded.
  ZvCabPtr bySize = Params("OddEven");
  ZvCabPutAtom(bySize.get(), "SplitType", ASAtomFromString("PageSize"));
  EXPECT_EQ(PartialGetSubDocCount(bySize.get(), eight.get()), 0);
  // Filled beforehand so that the check below proves the function empties the text itself and
  // doesn't merely leave it alone.
  std::string error = "x";
  EXPECT_FALSE(FastPageMoverPageRefArrayPtr(PartialGeneratePageRefArrayForSplit(bySize.get(), eight.get(), &error)));
  EXPECT_EQ(error, "") << "a PageSize split fails without text";
  // A suffix behind a range makes the entry unreadable.
  ZvCabPtr bad = Params("List", {{"PageListMaxPage", 8}}, {"1", "2", "5..8>"});
  EXPECT_FALSE(FastPageMoverPageRefArrayPtr(PartialGeneratePageRefArrayForSplit(bad.get(), eight.get(), &error)));
  EXPECT_EQ(error, FormatSystemMessage("partials.err.1", {3, 2, ">"}));
  // Which nested list a piece runs.
  EXPECT_EQ(PartialConvertSubDocOffsetToCommandOffset(Params("EqualGroups").get(), 2), 0);
  EXPECT_EQ(PartialConvertSubDocOffsetToCommandOffset(Params("OddEven").get(), 1), 1);
}

// A title is the pattern with its placeholders filled in, plus ".pdf" unless the result already
// ends that way in any letter case. An unknown placeholder such as <x> stays as text, and a
// pattern that leaves nothing becomes "Unknown.pdf".
TEST_F(PartialsTest, TitlesOfSeparatePieces) {
  struct Case {
    const char* pattern;
    const char* source;
    // The index counts from zero but the printed number from one, and a digit before the letter
    // sets the minimum width: index 2 with <2N> gives "03", index 4 with <3n>_<0N> gives "005_5".
    // The count feeds <t>.
    int index, count;
    const char* title;
  } cases[] = {
      {"<F>-<2N>", "Report.pdf", 2, 9, "Report-03.pdf"},
      {"", "Report.pdf", 0, 3, "Report-01.pdf"},
      {"<f> <n> of <t>", "Scan.tmp.PDF", 1, 3, "Scan 2 of 3.pdf"},
      {"<F>", "Scan.PDF.tmp", 0, 1, "Scan.PDF"},  // ".pdf" first, then ".tmp"
      {"<3n>_<0N>", "a.pdf", 4, 9, "005_5.pdf"},
      {"<x>y", "a", 0, 1, "<x>y.pdf"},
      {"<12", "a", 0, 1, "Unknown.pdf"},
      {"piece<", "a", 0, 1, "piece.pdf"},
      {"<N", "a", 6, 9, "7.pdf"},
      {"Name.PDF", "a", 0, 1, "Name.PDF"},
      {"<F>", ".pdf", 0, 1, ".pdf.pdf"},  // a title of four bytes keeps its ".pdf"
      // The character behind the letter goes whole, however many bytes it has.
      {"<N\xC2\xBB-<T\xE2\x80\xBA", "a", 1, 4, "2-4.pdf"},
      {"<F\xF0\x9F\x93\x84 copy", "Report.pdf", 0, 1, "Report copy.pdf"},
  };
  // The order of stripping the source name shows in two rows: "Scan.tmp.PDF" loses ".PDF" and then
  // ".tmp", leaving "Scan", whereas "Scan.PDF.tmp" loses only ".tmp", because the ".pdf" step has
  // already passed. That result ends in ".PDF" and gets no further extension.
  for (const Case& c : cases)
    EXPECT_EQ(PartialsPieceTitle(c.pattern, c.source, c.index, c.count), c.title) << "'" << c.pattern << "'";
}

TEST_F(PartialsTest, ParameterChecksWithTheirTexts) {
  struct Case {
    const char* name;
    // Breaks or alters one thing in an otherwise valid odd/even cabinet, so the expected text can
    // be traced to that single change.
    std::function<void(SZvCab*)> change;
    const char* error;  // "" passes
  } cases[] = {
      {"Defaults", [](SZvCab*) {}, ""},
      {"NoSplitType", [](SZvCab* p) { ZvCabRemove(p, "SplitType"); }, "Partial parameter error: missing key SplitType"},
      {"UnlistedSplitType", [](SZvCab* p) { ZvCabPutAtom(p, "SplitType", ASAtomFromString("Halves")); },
       "Partial parameter error: key SplitType has value Halves"},
      {"SplitTypeNotAName", [](SZvCab* p) { ZvCabPutInt(p, "SplitType", 1); },
       "Partial parameter error: key SplitType has value (Not a name)"},
      {"PageSizePasses", [](SZvCab* p) { ZvCabPutAtom(p, "SplitType", ASAtomFromString("PageSize")); }, ""},
      {"NoPageCountSplitType", [](SZvCab* p) { ZvCabRemove(p, "PageCountSplitType"); },
       "Partial parameter error: missing key PageCountSplitType"},
      {"ListWithoutMaxPage", [](SZvCab* p) { ZvCabPutAtom(p, "PageCountSplitType", ASAtomFromString("List")); },
       "Partial parameter error: key PageListMaxPage must be a number more than zero"},
      {"ListMaxPageTooLarge",
       [](SZvCab* p) {
         ZvCabPutAtom(p, "PageCountSplitType", ASAtomFromString("List"));
         // One above the upper limit of 999999. A missing value gets the other text, "more than
         // zero", so the two bounds are reported differently.
         ZvCabPutInt(p, "PageListMaxPage", 1000000);
       },
       "Partial parameter error: key PageListMaxPage must be a number from 1 to 999999"},
      {"GroupSizeZero",
       [](SZvCab* p) {
         ZvCabPutAtom(p, "PageCountSplitType", ASAtomFromString("EqualGroups"));
         ZvCabPutInt(p, "EqualGroupSize", 0);
       },
       "Partial parameter error: key EqualGroupSize must be a number more than zero"},
      {"OneDuplicate",
       [](SZvCab* p) {
         ZvCabPutAtom(p, "PageCountSplitType", ASAtomFromString("Duplicates"));
         // Duplicates start at 2, unlike the other numbers, whose lower bound is 1.
         ZvCabPutInt(p, "DuplicateCount", 1);
       },
       "Partial parameter error: key DuplicateCount must be a number from 2 to 999999"},
      {"TooManyListsForOddEven", [](SZvCab* p) { ZvCabPutCab(p, "Subcommands:2", MarkList({})); },
       "Partial parameter error: too many entries in Subcommands (found offset 2, maximum for this mode is 1)"},
      {"TooManyListsForGroups",
       [](SZvCab* p) {
         ZvCabPutAtom(p, "PageCountSplitType", ASAtomFromString("EqualGroups"));
         // Equal groups run list 0 for every piece, so offset 1 is already one too many, while
         // odd/even accepts offsets 0 and 1.
         ZvCabPutCab(p, "Subcommands:1", MarkList({}));
       },
       "Partial parameter error: too many entries in Subcommands (found offset 1, maximum for this mode is 0)"},
      {"SubcommandsNone", [](SZvCab* p) { ZvCabPutAtom(p, "Subcommands", ASAtomFromString("None")); }, ""},
      {"SubcommandsText", [](SZvCab* p) { ZvCabPutStringCopy(p, "Subcommands", "None"); },
       "Partial parameter error: Subcommands not a cabinet or the name None"},
  };
  for (const Case& c : cases) {
    // Fresh parameters for every case, since the change is made in place and would otherwise carry
    // over into the next one.
    ZvCabPtr params = Params("OddEven");
    c.change(params.get());
    std::string error;
    // The expected text doubles as the expected result: an empty one means the check has to pass.
    EXPECT_EQ(PartialValidateParams(params.get(), &error), *c.error == '\0') << c.name;
    EXPECT_EQ(error, c.error) << c.name;
  }
  const std::string folder = TestFolder("partials-input");
  DocPtr eight = OpenPdf(MakeNumberedTextPdf(folder + "/eight.pdf", 8, 200, 200));
  std::string error;
  // No page lists are given and the input still passes: what decides here is whether the page
  // count equals PageListMaxPage, 8 against 8 and then 9 against 8.
  EXPECT_TRUE(PartialValidateInput(Params("List", {{"PageListMaxPage", 8}}).get(), eight.get(), &error));
  EXPECT_FALSE(PartialValidateInput(Params("List", {{"PageListMaxPage", 9}}).get(), eight.get(), &error));
  EXPECT_EQ(error, "Partials error. You have said that the input must have 9 pages, but it has 8 pages.");
}

TEST_F(PartialsTest, DescriberLines) {
  ZvCabPtr params = Params("Duplicates", {{"DuplicateCount", 3}});
  // Only the second of three pieces gets a nested list, so the description has to show both forms:
  // the steps of a list, and the line for a piece without one.
  ZvCabPutCab(params.get(), "Subcommands:1", MarkList({"a"}));
  ZvCabPtr lines(CmdMgrPartialsDescriber(nullptr, params.get()));
  std::vector<std::string> texts;
  // The lines sit under number keys from 0 upwards and the loop stops at the first key without
  // text, so a gap in the numbering would cut the comparison short.
  for (ASInt32 i = 0; const char* line = ZvCabGetStringNumKey(lines.get(), i); ++i) texts.push_back(line);
  // The leading space indents what belongs to a piece under its heading, just as in " Mark" below.
  const std::string none = std::string(" ") + GetSystemMessage("cmd.list.5.a.5");
  const std::vector<std::string> expected = {
      std::string(GetSystemMessage("dlg.partials1.5")) + GetSystemMessage("partials.splittype.pagecount"),
      std::string(GetSystemMessage("dlg.partials2.10")) + GetSystemMessage("partials.pagecountsplittype.duplicates"),
      std::string(GetSystemMessage("dlg.partials1.31")) + "3",
      "Piece 1: " + FormatSystemMessage("partials.desc.15", {1}),
      none,
      "Piece 2: " + FormatSystemMessage("partials.desc.15", {2}),
      " Mark",
      "Piece 3: " + FormatSystemMessage("partials.desc.15", {3}),
      none,
      std::string(GetSystemMessage("dlg.partials3.13")) + GetSystemMessage("dlg.partials3.11"),
  };
  EXPECT_EQ(texts, expected);

  // Page lists: a piece without text has no line; leave-split names its pattern.
  ZvCabPtr list = Params("List", {{"PageListMaxPage", 8}}, {"1..4", "", "8"});
  ZvCabPutAtom(list.get(), "MergeType", ASAtomFromString("LeaveSplit"));
  // A split type outside the known ones. The describer still has to return its lines, with the
  // "unknown" text in place of the type's name.
  ZvCabPutAtom(list.get(), "SplitType", ASAtomFromString("Sideways"));
  ZvCabPtr listLines(CmdMgrPartialsDescriber(nullptr, list.get()));
  std::vector<std::string> listTexts;
  for (ASInt32 i = 0; const char* line = ZvCabGetStringNumKey(listLines.get(), i); ++i) listTexts.push_back(line);
  // Has to be fatal, because front() and back() on an empty vector are undefined.
  ASSERT_FALSE(listTexts.empty());
  EXPECT_EQ(listTexts.front(),
            std::string(GetSystemMessage("dlg.partials1.5")) + GetSystemMessage("common.unknownoebad"));
  EXPECT_EQ(listTexts.back(), std::string(GetSystemMessage("dlg.partials3.23")) + "<F>-<2N>");
}

// A stored list holding an entry under a key near 10^9: the highest piece is
// found over the keys that exist, and the describer and the dialog refuse it
// as damaged instead of making a line or a row per index.
TEST_F(PartialsTest, AStoredPieceIndexNearTenToTheNine) {
  // The two checks differ on blank text: the highest offset skips the blank entry and stays 1, but
  // PartialsDamagedKey goes by the key alone and reports it.
  ZvCabPtr blankFar = Params("List", {{"PageListMaxPage", 8}}, {"1..4", "5..8"});
  ZvCabPutStringCopy(blankFar.get(), "PageList:999999999", " ");
  EXPECT_EQ(PartialsHighestPageListOffset(blankFar.get()), 1) << "a blank entry names no piece";
  ZvCabPtr textFar = Params("List", {{"PageListMaxPage", 8}}, {"1..4"});
  ZvCabPutStringCopy(textFar.get(), "PageList:999999999", "5..8");
  EXPECT_EQ(PartialsHighestPageListOffset(textFar.get()), 999999999);
  ZvCabPtr listFar = Params("OddEven");
  ZvCabPutCab(listFar.get(), "Subcommands:999999999", MarkList({"far"}));
  // 4294967295 is the largest unsigned 32-bit value and does not fit a signed 32-bit index, so
  // this key must be caught before it is narrowed to one.
  ZvCabPtr textTenDigits = Params("List", {{"PageListMaxPage", 8}}, {"1..4"});
  ZvCabPutStringCopy(textTenDigits.get(), "PageList:4294967295", "5..8");
  // A suffix that isn't plain digits but reads as a huge number has to be reported too, with its
  // key spelled as stored.
  ZvCabPtr listExponent = Params("OddEven");
  ZvCabPutCab(listExponent.get(), "Subcommands:1e300", MarkList({"far"}));
  struct Case {
    const char* name;
    // Borrowed from the cabinets above, which keep ownership for the whole loop.
    SZvCab* params;
    std::string key;
  } cases[] = {
      {"BlankPageList", blankFar.get(), "PageList:999999999"},
      {"PageList", textFar.get(), "PageList:999999999"},
      {"Subcommands", listFar.get(), "Subcommands:999999999"},
      {"PageListTenDigits", textTenDigits.get(), "PageList:4294967295"},
      {"SubcommandsExponent", listExponent.get(), "Subcommands:1e300"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PartialsDamagedKey(c.params), c.key) << c.name;
    ZvCabPtr lines(CmdMgrPartialsDescriber(nullptr, c.params));
    // A highest key of 0 means a single line: the damage notice replaces the description instead
    // of being added to it.
    EXPECT_EQ(ZvCabArrayMaxKey(lines.get()), 0) << c.name;
    EXPECT_STREQ(ZvCabGetStringNumKey(lines.get(), 0),
                 FormatSystemMessage("common.desc.damagedparam", {c.key}).c_str());
    // Created anew for each case, so the comparison below also proves that the dialog shows
    // exactly one message before returning false.
    CollectShellMessages messages;
    EXPECT_FALSE(CmdMgrPartialsUI(nullptr, c.params)) << c.name;
    EXPECT_EQ(messages.Texts(), std::vector<std::string>{FormatSystemMessage("common.err.damagedparam", {c.key})});
  }
  EXPECT_EQ(PartialsDamagedKey(Params("List", {}, {"1", "2"}).get()), "");
}

// Stricter than the title builder: an unclosed "<N" does not count here, although
// PartialsPieceTitle still turns it into a number. <T> doesn't count either, since the total is
// the same for every piece.
TEST_F(PartialsTest, PieceNumberPlaceholder) {
  struct Case {
    const char* pattern;
    bool has;
  } cases[] = {{"<F>-<2N>", true}, {"<F>-<T>", false}, {"<3n>", true},
               {"<<N>", true},     {"<N", false},      {"<2x N>", false}};
  for (const Case& c : cases) EXPECT_EQ(PartialsPatternHasPieceNumber(c.pattern), c.has) << c.pattern;
}

// ---- Runs into the source document

class PartialsRunTest : public PartialsTest {
 protected:
  // Each test gets its own eight-page document, because the runs change it in place. The base
  // set-up has to be called explicitly, as this override replaces it.
  void SetUp() override {
    PartialsTest::SetUp();
    folder = TestFolder("partials-run");
    doc = OpenPdf(MakeNumberedTextPdf(folder + "/eight.pdf", 8, 300, 400));
    ASSERT_TRUE(doc);
  }
  // The page numbers shown on the document's pages, in order, with their /Rotate.
  std::string Pages() {
    const std::string path = folder + "/out.pdf";
    try {
      SavePdf(doc.get(), path);
    } catch (const HostException& e) {
      // A failed save comes back as text, so the caller's comparison fails with the reason in its
      // output instead of ending in an exception.
      char text[300] = "";
      ASGetErrorString(e.code(), text, sizeof text);
      return "save failed: " + std::string(text);
    }
    std::string out;
    // Each page carries its own number as its text, so the words in reading order give the page
    // order: "8 7 1" means source pages 8, 7 and 1.
    for (const Word& w : WordsOf(path)) out += (out.empty() ? "" : " ") + w.text;
    return out;
  }
  // Turns NewDoc off so that the result lands in the source document, where Pages() can read it.
  // Takes the cabinet over and hands it back, which lets it wrap Params() directly.
  static ZvCabPtr InPlace(ZvCabPtr params) {
    ZvCabPutBool(params.get(), "NewDoc", false);
    return params;
  }
  std::string folder;
  DocPtr doc;
};

TEST_F(PartialsRunTest, ListPiecesRejoinInPieceOrderWithTheirTurns) {
  ZvCabPtr params = InPlace(Params("List", {{"PageListMaxPage", 8}}, {"8..5", "1 2> 3..4"}));
  ZvCabPutCab(params.get(), "Subcommands:1", MarkList({"second"}));
  EXPECT_TRUE(RunCommandOn("SplitAndMerge", params.get(), doc.get()));
  EXPECT_EQ(Pages(), "8 7 6 5 1 2 3 4");
  // Offset 5 is the sixth page of "8 7 6 5 1 2 3 4", which is source page 2, the one marked "2>".
  PagePtr turned(PDDocAcquirePage(doc.get(), 5));
  EXPECT_EQ(PDPageGetRotate(turned.get()), 90);
  const std::vector<MarkRun> runs = TakeMarkRuns();
  // The first piece has no list under Subcommands:0 and records nothing; the one run saw 4 pages,
  // not the document's 8.
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].pages, 4) << "the list ran on the piece alone";
}

TEST_F(PartialsRunTest, EqualGroupsRunListZeroOnEveryPiece) {
  ZvCabPtr params = InPlace(Params("EqualGroups", {{"EqualGroupSize", 3}}));
  ZvCabPutCab(params.get(), "Subcommands:0", MarkList({"@g"}));
  EXPECT_TRUE(RunCommandOn("SplitAndMerge", params.get(), doc.get()));
  std::vector<int> pages;
  for (const MarkRun& r : TakeMarkRuns()) pages.push_back(r.pages);
  // Eight pages by three leave a short last piece. Three runs from the single list at offset 0
  // show that it is repeated for each piece.
  EXPECT_EQ(pages, (std::vector<int>{3, 3, 2}));
  EXPECT_EQ(Pages(), "1 2 3 4 5 6 7 8");
  // Offsets where the pieces start after rejoining: 0, 0+3 and 3+3.
  for (int p : {0, 3, 6}) {
    PagePtr page(PDDocAcquirePage(doc.get(), p));
    EXPECT_EQ(PDPageGetRotate(page.get()), 90) << "first page of each piece, page " << p + 1;
  }
}

TEST_F(PartialsRunTest, FailuresLeaveTheSourceAsItWas) {
  struct Case {
    const char* name;
    ZvCabPtr params;
    std::string message;
  };
  ZvCabPtr failing = InPlace(Params("OddEven"));
  ZvCabPutCab(failing.get(), "Subcommands:1", MarkList({"!stop"}));
  ZvCabPtr allEmpty = InPlace(Params("List", {{"PageListMaxPage", 8}}, {"8..5"}));
  // Overwrites the readable "8..5" from the line above, so that both entries are blank and no
  // piece is left to make.
  ZvCabPutStringCopy(allEmpty.get(), "PageList:0", "   ");
  ZvCabPutStringCopy(allEmpty.get(), "PageList:1", "");
  ZvCabPtr bySize = InPlace(Params("OddEven"));
  ZvCabPutAtom(bySize.get(), "SplitType", ASAtomFromString("PageSize"));
  ZvCabPtr wrongCount = InPlace(Params("List", {{"PageListMaxPage", 9}}, {"1"}));
  Case cases[] = {
      // The second piece (the even pages, "Subcommands:1") is piece 2, as the dialog numbers it.
      {"FailingPiece", std::move(failing), FormatSystemMessage("partials.err.piece", {2})},
      {"EveryPieceEmpty", std::move(allEmpty), std::string("- \"PageList:0\": ") + GetSystemMessage("pagemg.7.onlyx")},
      {"PageSizeSplit", std::move(bySize), GetSystemMessage("partials.err.generic")},
      {"WrongPageCount", std::move(wrongCount),
       "- \"PageListMaxPage\" holds 9. Partials error. You have said that the input must have 9 pages, but it has 8 "
       "pages."},
  };
  for (Case& c : cases) {
    CollectShellMessages messages;
    EXPECT_FALSE(RunCommandOn("SplitAndMerge", c.params.get(), doc.get())) << c.name;
    // Fatal so that back() is not called on an empty list. Only the last message is compared;
    // others may come before it.
    ASSERT_FALSE(messages.Texts().empty()) << c.name;
    EXPECT_EQ(messages.Texts().back(), c.message) << c.name;
    // All cases share one document, so this also guarantees that the next case starts from the
    // untouched page order.
    EXPECT_EQ(Pages(), "1 2 3 4 5 6 7 8") << c.name;
    TakeMarkRuns();
  }
}

TEST_F(PartialsRunTest, MissingListsAndNonePassPiecesThroughUnchanged) {
  // The order matters, since both rounds work on the same document. The first gives 1 3 5 7 2 4 6
  // 8; the second takes its odd positions, 1 5 2 6, and then its even ones, 3 7 4 8.
  for (bool none : {false, true}) {
    ZvCabPtr params = InPlace(Params("OddEven"));
    if (none) ZvCabPutAtom(params.get(), "Subcommands", ASAtomFromString("None"));
    EXPECT_TRUE(RunCommandOn("SplitAndMerge", params.get(), doc.get()));
    // The second run splits the first one's result again.
    EXPECT_EQ(Pages(), none ? "1 5 2 6 3 7 4 8" : "1 3 5 7 2 4 6 8");
  }
}

TEST_F(PartialsRunTest, ADamagedPieceIndexIsRefusedBeforeAnythingIsCopied) {
  ZvCabPtr params = InPlace(Params("List", {{"PageListMaxPage", 8}}, {"8..5", "1..4"}));
  // Blank text on purpose: the entry would add no piece, but its index alone is enough to refuse
  // the run.
  ZvCabPutStringCopy(params.get(), "PageList:999999999", "");
  // A list on a valid piece acts as a tripwire: had any piece been processed, a mark run would be
  // on record below.
  ZvCabPutCab(params.get(), "Subcommands:0", MarkList({"x"}));
  CollectShellMessages messages;
  EXPECT_FALSE(RunCommandOn("SplitAndMerge", params.get(), doc.get()));
  EXPECT_EQ(messages.Texts(),
            (std::vector<std::string>{
                "Split and merge cannot run with these settings, which came from the values its caller gave:",
                std::string("- \"PageList:999999999\": ") + GetSystemMessage("cmdcheck.damaged")}));
  EXPECT_TRUE(TakeMarkRuns().empty());
  EXPECT_EQ(Pages(), "1 2 3 4 5 6 7 8");
}

TEST_F(PartialsRunTest, TenSeparatePiecesAreRefusedBeforeAnythingIsCopied) {
  // Ten copies are within the 2 to 999999 that the parameter check allows. It is LeaveSplit that
  // brings in the lower limit of 9 named in the message.
  ZvCabPtr params = Params("Duplicates", {{"DuplicateCount", 10}});
  ZvCabPutAtom(params.get(), "MergeType", ASAtomFromString("LeaveSplit"));
  ZvCabPutCab(params.get(), "Subcommands:0", MarkList({"x"}));
  CollectShellMessages messages;
  EXPECT_FALSE(RunCommandOn("SplitAndMerge", params.get(), doc.get()));
  EXPECT_EQ(messages.Texts(), std::vector<std::string>{FormatSystemMessage("partials.err.2", {9, 10})});
  EXPECT_TRUE(TakeMarkRuns().empty());
  EXPECT_EQ(Pages(), "1 2 3 4 5 6 7 8");
}

}  // namespace
