// The split pages command: the tiles worked out for the grids of rows and
// columns (with overlap, with the overlap turned into bleed, keeping a page's
// own bleed) and of width and height lists; the parameters' limits; pages
// split in a document, checked from outside with pdfinfo; the OK check and
// the describer; and end to end through pdfhost headless, in a new document
// and with a list error that must leave everything as it was; pages that
// only wide pages leave whole; the parameter record's round trip.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "commands/ProcMan.h"
#include "core/cabinet/ZvCab.h"
#include "core/messages/MessageTable.h"
#include "engine/NewDocCopier.h"
#include "host/api/HostException.h"
#include "imposition/SplitPages.h"
#include "imposition/SplitPagesCommand.h"
#include "../shell/ShellTestSupport.h"
#include "pdf/PageOwnership.h"
#include "ImposeTestSupport.h"
#include "PdfTestSupport.h"
#include "ShuffleTestSupport.h"
#include "tests/engine/ParamRecordsTestSupport.h"

namespace {

// A rectangle in points as [left bottom right top], as PDF files write boxes.
using Box = std::vector<double>;

ASFixedRect Fixed(const Box& b) {
  return ASFixedRect{static_cast<ASFixed>(b[0] * 65536), static_cast<ASFixed>(b[3] * 65536),
                     static_cast<ASFixed>(b[2] * 65536), static_cast<ASFixed>(b[1] * 65536)};
}

Box Points(const ASFixedRect& r) { return {r.left / 65536.0, r.bottom / 65536.0, r.right / 65536.0, r.top / 65536.0}; }

void ExpectBox(const Box& actual, const Box& expected, const std::string& what) {
  ASSERT_EQ(actual.size(), 4u) << what;
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(actual[i], expected[i], 0.01) << what << " edge " << i;
}

SSplitSettings Grid(int rows, int cols, double overlap, bool bleed) {
  SSplitSettings s;
  s.rows = rows;
  s.cols = cols;
  s.overlap = overlap;
  s.bleedFromOverlap = bleed;
  return s;
}

SSplitSettings Lists(std::vector<double> widths, std::vector<double> heights) {
  SSplitSettings s;
  s.widthsAndHeights = true;
  s.widths = std::move(widths);
  s.heights = std::move(heights);
  return s;
}

TEST(SplitTiles, GridsAndLists) {
  struct Case {
    const char* what;
    SSplitSettings settings;
    Box trim, bleed;
    std::vector<Box> crops, trims;  // trims empty: every trim equals its crop
    // clang-format off
  } const cases[] = {
      {"1 x 2 spread", Grid(1, 2, 0, false), {0, 0, 1224, 792}, {0, 0, 1224, 792},
       {{0, 0, 612, 792}, {612, 0, 1224, 792}}, {}},
      {"overlap 36", Grid(1, 2, 36, false), {0, 0, 1224, 792}, {0, 0, 1224, 792},
       {{0, 0, 630, 792}, {594, 0, 1224, 792}}, {}},
      {"overlap 36 as bleed", Grid(1, 2, 36, true), {0, 0, 1224, 792}, {0, 0, 1224, 792},
       {{0, 0, 630, 792}, {594, 0, 1224, 792}}, {{0, 0, 612, 792}, {612, 0, 1224, 792}}},
      {"three columns as bleed", Grid(1, 3, 36, true), {0, 0, 900, 100}, {0, 0, 900, 100},
       {{0, 0, 318, 100}, {282, 0, 618, 100}, {582, 0, 900, 100}},
       {{0, 0, 300, 100}, {300, 0, 600, 100}, {600, 0, 900, 100}}},
      {"two rows as bleed", Grid(2, 1, 36, true), {0, 0, 612, 792}, {0, 0, 612, 792},
       {{0, 378, 612, 792}, {0, 0, 612, 414}}, {{0, 396, 612, 792}, {0, 0, 612, 396}}},
      {"page bleed kept at the outer edges", Grid(1, 2, 0, true), {9, 9, 621, 801}, {0, 0, 630, 810},
       {{0, 0, 315, 810}, {315, 0, 630, 810}}, {{9, 9, 315, 801}, {315, 9, 621, 801}}},
      {"one tile", Grid(1, 1, 20, false), {10, 20, 610, 820}, {10, 20, 610, 820}, {{10, 20, 610, 820}}, {}},
      {"widths 300 on 792", Lists({300}, {1000}), {0, 0, 792, 612}, {0, 0, 792, 612},
       {{0, 0, 300, 612}, {246, 0, 546, 612}, {492, 0, 792, 612}}, {}},
      {"first width covers the page", Lists({900, 10}, {700}), {0, 0, 792, 612}, {0, 0, 792, 612},
       {{0, 0, 792, 612}}, {}},
      {"widths used in turn", Lists({100, 50}, {612}), {0, 0, 250, 612}, {0, 0, 250, 612},
       {{0, 0, 100, 612}, {100, 0, 150, 612}, {150, 0, 250, 612}}, {}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<SSplitTile> tiles;
    const char* error = nullptr;
    ASSERT_TRUE(SplitTilesForPage(c.settings, Fixed(c.trim), Fixed(c.bleed), &tiles, &error));
    ASSERT_EQ(tiles.size(), c.crops.size());
    for (std::size_t i = 0; i < tiles.size(); ++i) {
      ExpectBox(Points(tiles[i].crop), c.crops[i], "crop " + std::to_string(i));
      ExpectBox(Points(tiles[i].trim), c.trims.empty() ? c.crops[i] : c.trims[i], "trim " + std::to_string(i));
    }
  }
}

TEST(SplitTiles, HugeValuesSaturateAndTinyListsAreRefused) {
  std::vector<SSplitTile> tiles;
  const char* error = nullptr;
  // A 0.01-point width on a 1000-point page would make 100,000 columns.
  EXPECT_FALSE(
      SplitTilesForPage(Lists({0.01}, {1000}), Fixed({0, 0, 1000, 1000}), Fixed({0, 0, 1000, 1000}), &tiles, &error));
  EXPECT_STREQ(error, "splitpages.error.badwidthsorheights");
  // An overlap far beyond the fixed range keeps every edge inside it.
  ASSERT_TRUE(
      SplitTilesForPage(Grid(1, 2, 1e12, false), Fixed({0, 0, 1224, 792}), Fixed({0, 0, 1224, 792}), &tiles, &error));
  ASSERT_EQ(tiles.size(), 2u);
  EXPECT_EQ(tiles[0].crop.right, 0x7FFFFFFF);
  EXPECT_EQ(tiles[1].crop.left, static_cast<ASFixed>(-0x7FFFFFFF - 1));
}

TEST(SplitSettings, ReadingAndLimits) {
  struct Case {
    const char* mode;
    const char* widths;   // null: absent
    const char* heights;  // null: absent
    int rows, cols;       // stored (0: absent)
    const char* error;    // null: accepted
    int wantRows, wantCols;
    // clang-format off
  } const cases[] = {
      {nullptr, nullptr, nullptr, 0, 0, nullptr, 1, 2},
      {"RowsAndCols", nullptr, nullptr, -3, 400, nullptr, 1, 25},
      {"WidthsAndHeights", "300 300", "612", 0, 0, nullptr, 1, 2},
      {"WidthsAndHeights", "300,5 20", "612", 0, 0, "splitpages.error.badwidthsorheights", 0, 0},
      {"WidthsAndHeights", nullptr, "612", 0, 0, "splitpages.error.badwidthsorheights", 0, 0},
      {"WidthsAndHeights", "300 abc", "612", 0, 0, "splitpages.error.badwidthsorheights", 0, 0},
      {"WidthsAndHeights", "300 0", "612", 0, 0, "splitpages.error.badwidthsorheights", 0, 0},
      {"WidthsAndHeights", "300 -5", "612", 0, 0, "splitpages.error.badwidthsorheights", 0, 0},
      {"WidthsAndHeights", "300", "inf", 0, 0, "splitpages.error.badwidthsorheights", 0, 0},
      {"WidthsAndHeights", "", "612", 0, 0, "splitpages.error.nowidthsorheights", 0, 0},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.mode ? c.mode : "(no mode)") + " " + (c.widths ? c.widths : "(none)"));
    ZvCabPtr params(ZvCabNewInner());
    if (c.mode) ZvCabPutAtom(params.get(), "Mode", ASAtomFromString(c.mode));
    if (c.widths) ZvCabPutStringCopy(params.get(), "Widths", c.widths);
    if (c.heights) ZvCabPutStringCopy(params.get(), "Heights", c.heights);
    if (c.rows) ZvCabPutInt(params.get(), "Rows", c.rows);
    if (c.cols) ZvCabPutInt(params.get(), "Cols", c.cols);
    SSplitSettings s;
    const char* error = nullptr;
    const bool ok = SplitSettingsFromParams(params.get(), &s, &error);
    if (c.error) {
      EXPECT_FALSE(ok);
      EXPECT_STREQ(error, c.error);
    } else {
      ASSERT_TRUE(ok);
      EXPECT_EQ(s.rows, c.wantRows);
      EXPECT_EQ(s.cols, c.wantCols);
    }
  }
  // A hundred numbers are a list; a hundred and one are not.
  std::string hundred;
  for (int i = 0; i < 100; ++i) hundred += "10 ";
  for (const std::string& list : {hundred, hundred + "10"}) {
    ZvCabPtr params(ZvCabNewInner());
    ZvCabPutAtom(params.get(), "Mode", ASAtomFromString("WidthsAndHeights"));
    ZvCabPutStringCopy(params.get(), "Widths", list.c_str());
    ZvCabPutStringCopy(params.get(), "Heights", "10");
    SSplitSettings s;
    const char* error = nullptr;
    EXPECT_EQ(SplitSettingsFromParams(params.get(), &s, &error), list == hundred);
  }
}

// The boxes of every page as pdfinfo reports them.
std::vector<std::map<std::string, Box>> PageBoxes(const std::string& path) {
  std::string out;
  RunCommand("pdfinfo -box -f 1 -l 9999 '" + path + "'", &out);
  std::vector<std::map<std::string, Box>> pages;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line)) {
    int page = 0;
    char name[32] = {};
    double l, b, r, t;
    if (std::sscanf(line.c_str(), "Page %d %31[A-Za-z]: %lf %lf %lf %lf", &page, name, &l, &b, &r, &t) != 6) continue;
    if (page > static_cast<int>(pages.size())) pages.resize(static_cast<std::size_t>(page));
    pages[static_cast<std::size_t>(page - 1)][name] = {l, b, r, t};
  }
  return pages;
}

// Runs the start callback on the document at path with the parameters;
// saves to out. Answers whether the run was cancelled.
bool SplitInProcess(const std::string& path, const std::string& out, SZvCab* params) {
  DocPtr doc = OpenPdf(path);
  EXPECT_TRUE(doc);
  ZvCabPtr process(ZvCabNewInner());
  ProcManCheckSourceChangeDoc(process.get(), nullptr, doc.get());
  ZvCabPutCab(process.get(), "Params", ZvCabDup(params));
  const EProcManOutcome outcome = SplitterCallBackStart(process.get(), nullptr);
  SavePdf(doc.get(), out);
  return outcome == kProcManStopped;
}

// The subtypes of the annotations of page n (from 0), in their order.
std::vector<std::string> AnnotSubtypes(PDDoc doc, ASInt32 n) {
  PDPagePtr page(PDDocAcquirePage(doc, n));
  const CosObj annots = CosDictGet(PDPageGetCosObj(page.get()), ASAtomFromString("Annots"));
  std::vector<std::string> subtypes;
  for (ASTArraySize i = 0; CosObjGetType(annots) == CosArray && i < CosArrayLength(annots); ++i)
    subtypes.push_back(ASAtomGetString(CosNameValue(CosDictGet(CosArrayGet(annots, i), ASAtomFromString("Subtype")))));
  return subtypes;
}

class SplitPages : public ::testing::Test {
 protected:
  void SetUp() override { UseEnglishMessages(); }
};

TEST_F(SplitPages, BoxesInTheDocument) {
  const std::string folder = TestFolder("split-boxes");
  std::vector<FixturePage> pages(3);
  pages[0].dict = "<< /MediaBox [0 0 1224 792] >>";                                                // a spread
  pages[1].dict = "<< /MediaBox [0 0 612 792] >>";                                                 // portrait
  pages[2].dict = "<< /MediaBox [0 0 630 630] /TrimBox [9 9 621 621] /BleedBox [0 0 630 630] >>";  // square, bled
  for (int i = 0; i < 3; ++i)
    pages[static_cast<std::size_t>(i)].contents = {"BT /F1 48 Tf 100 100 Td (" + std::to_string(i + 1) + ") Tj ET"};
  const std::string in = MakeFixturePdf(folder + "/in.pdf", pages);
  ZvCabPtr params(ZvCabNewInner());
  ZvCabPutBool(params.get(), "OnlyWide", true);
  ZvCabPutBool(params.get(), "BleedFromOverlap", true);
  const std::string out = folder + "/out.pdf";
  ASSERT_FALSE(SplitInProcess(in, out, params.get()));
  ASSERT_TRUE(QpdfCheck(out));
  const auto boxes = PageBoxes(out);
  // The spread and the square page are split, the portrait page left alone,
  // and the square page (after the split spread) is still found.
  ASSERT_EQ(boxes.size(), 5u);
  ExpectBox(boxes[0].at("CropBox"), {0, 0, 612, 792}, "page 1");
  ExpectBox(boxes[1].at("CropBox"), {612, 0, 1224, 792}, "page 2");
  ExpectBox(boxes[2].at("CropBox"), {0, 0, 612, 792}, "page 3");
  // The square page keeps its 9-point bleed on the outer edges only.
  ExpectBox(boxes[3].at("CropBox"), {0, 0, 315, 630}, "page 4 crop");
  ExpectBox(boxes[3].at("TrimBox"), {9, 9, 315, 621}, "page 4 trim");
  ExpectBox(boxes[3].at("BleedBox"), {0, 0, 315, 630}, "page 4 bleed");
  ExpectBox(boxes[4].at("CropBox"), {315, 0, 630, 630}, "page 5 crop");
  ExpectBox(boxes[4].at("TrimBox"), {315, 9, 621, 621}, "page 5 trim");
  // Every tile shows its page's number.
  EXPECT_EQ(PageNumbersOf(out, 5)[2], 2);
}

// A range past the last page stops there, as every command's page loop
// takes one: pages 1 to 3 of a one-page spread split that page, and the run
// ends well (it used to ask the host for pages the document does not have).
TEST_F(SplitPages, ARangePastTheLastPageStopsThere) {
  const std::string folder = TestFolder("split-past-end");
  std::vector<FixturePage> pages(1);
  pages[0].dict = "<< /MediaBox [0 0 1224 792] >>";
  pages[0].contents = {"BT /F1 48 Tf 100 100 Td (1) Tj ET"};
  DocPtr doc = OpenPdf(MakeFixturePdf(folder + "/in.pdf", pages));
  ZvCabPtr process(ZvCabNewInner());
  ProcManCheckSourceChangeDoc(process.get(), nullptr, doc.get());
  ZvCabPutCab(process.get(), "Params", ZvCabNewInner());
  ZvCabPutAtom(process.get(), "Source:Range:RangeType", ASAtomFromString("SubDoc"));
  ZvCabPutInt(process.get(), "Source:Range:From", 1);
  ZvCabPutInt(process.get(), "Source:Range:To", 3);
  SplitterCallBackStart(process.get(), nullptr);
  EXPECT_FALSE(ProcManIsCancelled(process.get()));
  EXPECT_EQ(PDDocGetNumPages(doc.get()), 2);
}

TEST_F(SplitPages, OverlapAsBleedAndRotatedPages) {
  const std::string folder = TestFolder("split-overlap");
  std::vector<FixturePage> pages(2);
  pages[0].dict = "<< /MediaBox [0 0 1224 792] >>";
  // Shown as 1224 wide by 792 tall once its quarter turn is applied.
  pages[1].dict = "<< /MediaBox [0 0 792 1224] /Rotate 90 >>";
  const std::string in = MakeFixturePdf(folder + "/in.pdf", pages);
  ZvCabPtr params(ZvCabNewInner());
  ZvCabPutDouble(params.get(), "Overlap", 36);
  ZvCabPutBool(params.get(), "BleedFromOverlap", true);
  ZvCabPutBool(params.get(), "OnlyWide", true);
  const std::string out = folder + "/out.pdf";
  ASSERT_FALSE(SplitInProcess(in, out, params.get()));
  ASSERT_TRUE(QpdfCheck(out));
  const auto boxes = PageBoxes(out);
  ASSERT_EQ(boxes.size(), 4u);
  for (std::size_t p : {0u, 2u}) {
    SCOPED_TRACE(p);
    const double width = boxes[p].at("CropBox")[2] - boxes[p].at("CropBox")[0];
    const double height = boxes[p].at("CropBox")[3] - boxes[p].at("CropBox")[1];
    EXPECT_NEAR(width, 630, 0.01);
    EXPECT_NEAR(height, 792, 0.01);
    EXPECT_NEAR(boxes[p].at("TrimBox")[2] - boxes[p].at("TrimBox")[0], 612, 0.01);
    EXPECT_NEAR(boxes[p + 1].at("BleedBox")[2] - boxes[p + 1].at("BleedBox")[0], 630, 0.01);
  }
  ExpectBox(boxes[1].at("CropBox"), {594, 0, 1224, 792}, "page 2");
}

TEST_F(SplitPages, AListErrorStopsTheRunAndKeepsWhatWasDone) {
  const std::string folder = TestFolder("split-listerror");
  const std::string in = MakeNumberedPdf(folder + "/in.pdf", 2, 400, 200);
  ZvCabPtr params(ZvCabNewInner());
  ZvCabPutAtom(params.get(), "Mode", ASAtomFromString("WidthsAndHeights"));
  ZvCabPutStringCopy(params.get(), "Widths", "0.001");
  ZvCabPutStringCopy(params.get(), "Heights", "200");
  AlertAnswers answers(1);
  const std::string out = folder + "/out.pdf";
  EXPECT_TRUE(SplitInProcess(in, out, params.get()));
  ASSERT_EQ(answers.Texts().size(), 1u);
  EXPECT_EQ(answers.Texts()[0], Msg("splitpages.error.badwidthsorheights"));
  // Refused before the first page was touched.
  const auto boxes = PageBoxes(out);
  ASSERT_EQ(boxes.size(), 2u);
  ExpectBox(boxes[0].at("CropBox"), {0, 0, 400, 200}, "page 1");
}

TEST_F(SplitPages, PiecesOutsideThePageSizeRangeAreRefusedBeforeAnyPageIsSplit) {
  // Halves of a 100-point page would be 50 points wide: refused as every
  // command refuses such a page, naming it, before the first page is split.
  const std::string folder = TestFolder("split-small");
  std::vector<FixturePage> pages(2);
  pages[0].dict = "<< /MediaBox [0 0 300 400] >>";
  pages[1].dict = "<< /MediaBox [0 0 100 100] >>";
  const std::string in = MakeFixturePdf(folder + "/in.pdf", pages);
  DocPtr doc = OpenPdf(in);
  ZvCabPtr process(ZvCabNewInner());
  ProcManCheckSourceChangeDoc(process.get(), nullptr, doc.get());
  ZvCabPutCab(process.get(), "Params", ZvCabNewInner());
  std::string message;
  try {
    SplitterCallBackStart(process.get(), nullptr);
  } catch (const HostException& e) {
    char text[1000] = "";
    ASGetErrorString(e.code(), text, sizeof text);
    message = text;
  }
  EXPECT_EQ(message,
            "Page 2 measures 100 x 100 points, so the pieces it is split into would measure 50 x 100 points, outside "
            "the page size range this application supports (each side from 72 to 14400 points). Fewer pieces (or a "
            "smaller overlap) make it fit.");
  EXPECT_EQ(PDDocGetNumPages(doc.get()), 2);
}

TEST_F(SplitPages, OkCheck) {
  struct Case {
    const char* what;
    bool newDoc;
    const char* range;
    bool interactive;
    int selected, front, button;
    bool ok;
    const char* key;  // the message shown (null: none)
    // clang-format off
  } const cases[] = {
      {"nothing selected", false, "AllDoc", true, 0, 4, 1, false, "uiimp.5.willtrimnopages"},
      {"nothing selected, no user", false, "AllDoc", false, 0, -1, 1, true, nullptr},
      {"new document of the current page", true, "CurrentPage", true, 1, 4, 1, false, "uiimp.5.1"},
      {"new document of a subset, confirmed", true, "SubDoc", true, 2, 4, 1, true,
       "uiimp.5.confirm.copyprocesssubset"},
      {"new document of a subset, refused", true, "SubDoc", true, 2, 4, 2, false,
       "uiimp.5.confirm.copyprocesssubset"},
      {"new document of all pages", true, "AllDoc", true, 4, 4, 1, true, nullptr},
      {"in place on a subset", false, "SubDoc", true, 2, 4, 1, true, nullptr},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AlertAnswers answers(c.button);
    ZvCabPtr values(ZvCabNewInner());
    ZvCabPutBool(values.get(), "NewDoc", c.newDoc);
    ZvCabPutAtom(values.get(), "Source:Range:RangeType", ASAtomFromString(c.range));
    EXPECT_EQ(SplitterValuesOk(values.get(), c.interactive, c.selected, c.front), c.ok);
    if (c.key) {
      ASSERT_EQ(answers.Texts().size(), 1u);
      EXPECT_EQ(answers.Texts()[0], Msg(c.key));
    } else {
      EXPECT_TRUE(answers.Texts().empty());
    }
  }
}

// Columns or rows beyond what the count fields take are refused with the
// limit named (the fields alone would only beep).
TEST_F(SplitPages, OkRefusesCountsBeyondTheLimitNamingIt) {
  struct Case {
    int cols, rows;
    bool ok;
  } const cases[] = {{101, 1, false}, {26, 1, false}, {2, 26, false}, {0, 1, false}, {25, 25, true}, {2, 1, true}};
  const std::string limit = FormatSystemMessage("splitpages.error.rowscols", {25, 25});
  for (const Case& c : cases) {
    AlertAnswers answers(1);
    ZvCabPtr values(ZvCabNewInner());
    ZvCabPutAtom(values.get(), "Mode", ASAtomFromString("RowsAndCols"));
    ZvCabPutInt(values.get(), "Cols", c.cols);
    ZvCabPutInt(values.get(), "Rows", c.rows);
    ZvCabPutAtom(values.get(), "Source:Range:RangeType", ASAtomFromString("AllDoc"));
    EXPECT_EQ(SplitterValuesOk(values.get(), true, 4, 4), c.ok) << c.cols << " x " << c.rows;
    EXPECT_EQ(answers.Texts(), c.ok ? std::vector<std::string>{} : std::vector<std::string>{limit})
        << c.cols << " x " << c.rows;
  }
  EXPECT_NE(limit.find("25"), std::string::npos);
}

TEST_F(SplitPages, Describer) {
  const std::string yes = Msg("common.yesword"), no = Msg("common.noword");
  ZvCabPtr params(ZvCabNewInner());
  // Absent settings: in place, one row of two columns.
  EXPECT_EQ(
      DescriptionLines(CmdMgrSplitterDescriber(nullptr, params.get())),
      (std::vector<std::string>{
          FormatSystemMessage("splitpages.desc.cols", {2}), FormatSystemMessage("splitpages.desc.rows", {1}),
          FormatSystemMessage("splitpages.desc.overlap", {0.0}), FormatSystemMessage("splitpages.desc.bleed", {no}),
          FormatSystemMessage("splitpages.desc.onlywide", {no})}));
  ZvCabPutBool(params.get(), "NewDoc", true);
  ZvCabPutAtom(params.get(), "Mode", ASAtomFromString("WidthsAndHeights"));
  ZvCabPutStringCopy(params.get(), "Widths", "300 200 ");
  ZvCabPutStringCopy(params.get(), "Heights", "100 ");
  ZvCabPutBool(params.get(), "OnlyWide", true);
  EXPECT_EQ(
      DescriptionLines(CmdMgrSplitterDescriber(nullptr, params.get())),
      (std::vector<std::string>{Msg("common.desc.newdoc"), FormatSystemMessage("splitpages.desc.widths", {"300 200 "}),
                                FormatSystemMessage("splitpages.desc.heights", {"100 "})}));
  (void)yes;
}

// ---- End to end

TEST_F(SplitPages, IntoANewDocumentThroughTheDialog) {
  const std::string folder = TestFolder("split-newdoc");
  MakeNumberedPdf(folder + "/in.pdf", 2, 1224, 792);
  std::string out;
  const int status = RunHeadlessScript(folder,
                                       "open in.pdf\n"
                                       "menu VELM:FolidorPlus5:SplitPages\n"
                                       "shot split-rows.png\n"
                                       "answer OK NewDoc=1 Cols=2 Rows=1\n"
                                       "wait\n"
                                       "saveas split.pdf\n"
                                       "close\n"
                                       "saveas source.pdf\n",
                                       &out);
  ASSERT_EQ(status, 0) << out;
  ASSERT_TRUE(QpdfCheck(folder + "/split.pdf"));
  EXPECT_EQ(PageNumbersOf(folder + "/split.pdf", 4), (std::vector<int>{1, 1, 2, 2}));
  const auto boxes = PageBoxes(folder + "/split.pdf");
  ASSERT_EQ(boxes.size(), 4u);
  ExpectBox(boxes[3].at("CropBox"), {612, 0, 1224, 792}, "page 4");
  EXPECT_EQ(PageBoxes(folder + "/source.pdf").size(), 2u);
  ExpectPicture(folder + "/split-rows.png");
}

TEST_F(SplitPages, AListErrorInANewDocumentLeavesNoWindow) {
  const std::string folder = TestFolder("split-newdoc-error");
  MakeNumberedPdf(folder + "/in.pdf", 2, 400, 200);
  std::string out;
  // A first run stores the lists mode, so the dialog opens on its pane.
  const int status = RunHeadlessScript(folder,
                                       "open in.pdf\n"
                                       "menu VELM:FolidorPlus5:SplitPages\n"
                                       "answer OK NewDoc=1 Mode=1 Widths=200 Heights=200\n"
                                       "wait\n"
                                       "close\n"
                                       "menu VELM:FolidorPlus5:SplitPages\n"
                                       "shot split-lists.png\n"
                                       "answer OK Widths=0.001\n"
                                       "wait\n",
                                       &out);
  EXPECT_NE(status, 0) << out;
  EXPECT_NE(out.find(Msg("splitpages.error.badwidthsorheights")), std::string::npos) << out;
  ExpectPicture(folder + "/split-lists.png");
  EXPECT_EQ(PageBoxes(folder + "/in.pdf").size(), 2u);
}

TEST_F(SplitPages, AListErrorDiscardsTheNewDocumentCopy) {
  const std::string folder = TestFolder("split-copy-discarded");
  const std::string in = MakeNumberedPdf(folder + "/in.pdf", 2, 400, 200);
  DocPtr doc = OpenPdf(in);
  ASSERT_TRUE(doc);
  ZvCabPtr process(ZvCabNewInner());
  ProcManCheckSourceChangeDoc(process.get(), nullptr, doc.get());
  ZvCabPutBool(process.get(), "Params:NewDoc", true);
  ZvCabPutAtom(process.get(), "Params:Mode", ASAtomFromString("WidthsAndHeights"));
  ZvCabPutStringCopy(process.get(), "Params:Widths", "0.001");
  ZvCabPutStringCopy(process.get(), "Params:Heights", "200");
  ProcessControlNewdocCopierCheckSource(process.get(), nullptr);
  ASSERT_TRUE(ProcessControlNewdocCopierIsNewDoc(process.get(), nullptr));
  AlertAnswers answers(1);
  EXPECT_EQ(SplitterCallBackStart(process.get(), nullptr), kProcManStopped);
  ProcessControlNewdocCopierCancelled(process.get(), nullptr);
  EXPECT_FALSE(ProcessControlNewdocCopierIsNewDoc(process.get(), nullptr));
  EXPECT_EQ(PDDocGetNumPages(doc.get()), 2);
}

// The parameter record: cabinets and records round-trip.
TEST(SplitSettings, ParamRecordRoundTrips) {
  using namespace split_key;
  CabCases cases = {{"nothing stored", [](SZvCab*) {}},
                    {"the defaults",
                     [](SZvCab* c) {
                       ZvCabPutDouble(c, kOverlap, 0.0);
                       ZvCabPutAtom(c, kMode, ASAtomFromString("RowsAndCols"));
                     }},
                    {"a grid",
                     [](SZvCab* c) {
                       ZvCabPutInt(c, kRows, 3);
                       ZvCabPutInt(c, kCols, 25);
                       ZvCabPutDouble(c, kOverlap, 18.5);
                     }},
                    {"lists", [](SZvCab* c) {
                       ZvCabPutAtom(c, kMode, ASAtomFromString("WidthsAndHeights"));
                       ZvCabPutStringCopy(c, kWidths, "200 100");
                       ZvCabPutStringCopy(c, kHeights, "");
                     }}};
  AddChoiceCases(&cases, kMode, kSplitModeNames);
  AddSwitchCases(&cases, {kBleedFromOverlap, kOnlyWide, kNewDoc});
  ExpectCabinetsRoundTrip<SSplitParams>(cases);
  ExpectRecordsRoundTrip<SSplitParams>({{},
                                        {.mode = kSplitWidthsAndHeights,
                                         .rows = 2,
                                         .cols = 4,
                                         .overlap = 9.0,
                                         .bleedFromOverlap = true,
                                         .onlyWide = false,
                                         .widths = "72 144",
                                         .heights = "300",
                                         .newDoc = true}});
}

// A form in folder/in.pdf: the pages given (made in folder/form.pdf), the
// last one with the annotations @2 (a text field "name" holding "Ada", its
// appearance @0) and @3 (a stamp, its appearance @1), placed at the rectangles
// given; the field in the catalog's field list with default resources.
void MakeFormPdf(const std::string& folder, std::vector<FixturePage> pages, const std::string& fieldRect,
                 const std::string& stampRect) {
  MakeFixturePdf(
      folder + "/form.pdf", pages,
      {"<< /BBox [0 0 400 30] >> stream\nBT /Helv 14 Tf 2 8 Td (Ada) Tj ET",
       "<< /BBox [0 0 200 30] >> stream\nBT /F1 14 Tf 2 8 Td (Stamped) Tj ET",
       "<< /Type /Annot /Subtype /Widget /FT /Tx /T (name) /V (Ada) /F 4 /Rect " + fieldRect + " /AP << /N @0 >> >>",
       "<< /Type /Annot /Subtype /Stamp /F 4 /Rect " + stampRect + " /AP << /N @1 >> >>"});
  // The form's field list and default resources, in the catalog.
  DocPtr doc = OpenPdf(folder + "/form.pdf");
  const CosDoc cos = PDDocGetCosDoc(doc.get());
  PDPagePtr page(PDDocAcquirePage(doc.get(), static_cast<ASInt32>(pages.size()) - 1));
  const CosObj pageDict = PDPageGetCosObj(page.get());
  const CosObj fields = CosNewArray(cos, false, 1);
  CosArrayPut(fields, 0, CosArrayGet(CosDictGet(pageDict, ASAtomFromString("Annots")), 0));
  const CosObj fonts = CosNewDict(cos, false, 1);
  CosDictPut(fonts, ASAtomFromString("Helv"),
             CosDictGet(CosDictGet(CosDictGet(pageDict, ASAtomFromString("Resources")), ASAtomFromString("Font")),
                        ASAtomFromString("F1")));
  const CosObj dr = CosNewDict(cos, false, 1);
  CosDictPut(dr, ASAtomFromString("Font"), fonts);
  const CosObj acroForm = CosNewDict(cos, false, 2);
  CosDictPut(acroForm, ASAtomFromString("Fields"), fields);
  CosDictPut(acroForm, ASAtomFromString("DR"), dr);
  CosDictPut(CosDocGetRoot(cos), ASAtomFromString("AcroForm"), acroForm);
  page.reset();
  SavePdf(doc.get(), folder + "/in.pdf");
}

// A filled-in form split in place: each tile shows the field's value where
// the page showed it, the stamp stays on the tile it lies on, and no field is
// left whose widget no page shows.
TEST_F(SplitPages, FilledFieldsShowOnTheTiles) {
  const std::string folder = TestFolder("split-form");
  MakeFormPdf(folder, {{"<< /MediaBox [0 0 612 792] /Annots [@2 @3] >>", {"BT /F1 20 Tf 72 700 Td (Form) Tj ET"}}},
              "[100 500 500 530]", "[350 100 550 130]");
  std::string out;
  const int status = RunHeadlessScript(
      folder, "open in.pdf\nmenu VELM:FolidorPlus5:SplitPages\nanswer OK Cols=2 Rows=1\nwait\nsaveas split.pdf\n",
      &out);
  ASSERT_EQ(status, 0) << out;
  const std::string path = folder + "/split.pdf";
  ASSERT_TRUE(QpdfCheck(path));
  // Each tile is the whole page cut by its crop box: both show the values, at the page's places.
  std::map<int, std::map<std::string, Word>> words;
  for (const Word& w : WordsOf(path)) words[w.page][w.text] = w;
  DocPtr doc = OpenPdf(path);
  for (int tile = 1; tile <= 2; ++tile) {
    SCOPED_TRACE(tile);
    ASSERT_EQ(words[tile].count("Ada"), 1u);
    EXPECT_NEAR(words[tile]["Ada"].y, 792 - 515, 10);
    // The stamp on the right half stays a stamp, on the right tile.
    EXPECT_EQ(AnnotSubtypes(doc.get(), tile - 1),
              tile == 2 ? std::vector<std::string>{"Stamp"} : std::vector<std::string>{});
  }
  std::string form;
  RunCommand("qpdf --json --json-key=acroform '" + path + "'", &form);
  EXPECT_NE(form.find("\"fields\": []"), std::string::npos) << form;
}

// Splitting only the wide pages leaves every other page as it was: a
// portrait page (a landscape sheet turned a quarter) keeps its filled field
// as a widget of the form holding its value, its stamp, its turn, its boxes
// and its content (the value not drawn into it), while the spread before it
// is split.
TEST_F(SplitPages, OnlyWidePagesLeavesTheOtherPagesWhole) {
  const std::string folder = TestFolder("split-only-wide");
  const std::string portrait = "BT /F1 48 Tf 100 100 Td (Portrait) Tj ET";
  MakeFormPdf(folder,
              {{"<< /MediaBox [0 0 1224 792] >>", {"BT /F1 48 Tf 100 100 Td (Spread) Tj ET"}},
               {"<< /MediaBox [0 0 792 612] /TrimBox [9 9 783 603] /Rotate 90 /Annots [@2 @3] >>", {portrait}}},
              "[100 300 500 330]", "[500 100 700 130]");
  std::string out;
  const int status = RunHeadlessScript(folder,
                                       "open in.pdf\nmenu VELM:FolidorPlus5:SplitPages\n"
                                       "answer OK Cols=2 Rows=1 OnlyWide=1\nwait\nsaveas split.pdf\n",
                                       &out);
  ASSERT_EQ(status, 0) << out;
  const std::string path = folder + "/split.pdf";
  ASSERT_TRUE(QpdfCheck(path));
  const auto boxes = PageBoxes(path);
  ASSERT_EQ(boxes.size(), 3u);
  ExpectBox(boxes[2].at("MediaBox"), {0, 0, 792, 612}, "media");
  ExpectBox(boxes[2].at("TrimBox"), {9, 9, 783, 603}, "trim");
  EXPECT_EQ(SinglePageStream(path, 3), portrait);
  DocPtr doc = OpenPdf(path);
  EXPECT_EQ(PDPageGetRotate(PDPagePtr(PDDocAcquirePage(doc.get(), 2)).get()), 90);
  EXPECT_EQ(AnnotSubtypes(doc.get(), 2), (std::vector<std::string>{"Widget", "Stamp"}));
  // The field is still in the form, on page 3, holding its value.
  std::string form;
  RunCommand("qpdf --json --json-key=acroform '" + path + "'", &form);
  EXPECT_NE(form.find("\"fullname\": \"name\""), std::string::npos) << form;
  EXPECT_NE(form.find("\"pageposfrom1\": 3"), std::string::npos) << form;
  EXPECT_NE(form.find("\"value\": \"u:Ada\""), std::string::npos) << form;
}

// Every annotation stays on the pieces it lies on (pdfTeX's spread): the
// link on the left piece, still leading to the second spread's first piece;
// the note and its pop-up on the right piece, still linked to each other;
// the highlight across the cut on both.
TEST_F(SplitPages, AnnotationsStayOnThePiecesTheyLieOn) {
  const std::string folder = TestFolder("split-annots");
  const std::string out = folder + "/out.pdf";
  ZvCabPtr params(ZvCabNewInner());
  ASSERT_FALSE(SplitInProcess(std::string(ZV_SOURCE_DIR) + "/tests/fixtures/pdftex/spread.pdf", out, params.get()));
  ASSERT_TRUE(QpdfCheck(out));
  DocPtr doc = OpenPdf(out);
  ASSERT_EQ(PDDocGetNumPages(doc.get()), 4);
  EXPECT_EQ(AnnotSubtypes(doc.get(), 0), (std::vector<std::string>{"Highlight", "Link"}));
  EXPECT_EQ(AnnotSubtypes(doc.get(), 1), (std::vector<std::string>{"Text", "Popup", "Highlight"}));
  EXPECT_TRUE(AnnotSubtypes(doc.get(), 2).empty());
  const auto annot = [&](ASInt32 n, ASTArraySize i) {
    PDPagePtr page(PDDocAcquirePage(doc.get(), n));
    return CosArrayGet(CosDictGet(PDPageGetCosObj(page.get()), ASAtomFromString("Annots")), i);
  };
  const auto pageDict = [&](ASInt32 n) {
    PDPagePtr page(PDDocAcquirePage(doc.get(), n));
    return PDPageGetCosObj(page.get());
  };
  const CosObj action = CosDictGet(annot(0, 1), ASAtomFromString("A"));
  EXPECT_TRUE(CosObjEqual(CosArrayGet(CosDictGet(action, ASAtomFromString("D")), 0), pageDict(2)));
  const CosObj note = annot(1, 0), popup = annot(1, 1);
  EXPECT_TRUE(CosObjEqual(CosDictGet(note, ASAtomFromString("Popup")), popup));
  EXPECT_TRUE(CosObjEqual(CosDictGet(popup, ASAtomFromString("Parent")), note));
  EXPECT_TRUE(CosObjEqual(CosDictGet(note, ASAtomFromString("P")), pageDict(1)));
  EXPECT_FALSE(CosObjEqual(annot(0, 0), annot(1, 2))) << "each piece has a highlight of its own";
}

// Pages that all list one /Annots array: each page's split asks which
// objects other pages reach, and the run (one batch, as the process manager
// opens) walks the document's pages once, not once for every page split
// (which made 3,000 such pages take minutes). Every piece keeps the links that
// lie on it.
TEST_F(SplitPages, PagesSharingOneAnnotsArrayAreWalkedOnceARun) {
  const std::string folder = TestFolder("split-shared-annots");
  const int count = 20;
  std::vector<std::string> bodies = {
      "<< /Type /Catalog /Pages 2 0 R >>", "", "[4 0 R 5 0 R]",
      "<< /Type /Annot /Subtype /Link /Rect [10 10 60 30] /A << /S /URI /URI (a) >> >>",
      "<< /Type /Annot /Subtype /Link /Rect [300 10 350 30] /A << /S /URI /URI (b) >> >>"};
  std::string kids;
  for (int i = 0; i < count; ++i) {
    kids += std::to_string(bodies.size() + 1) + " 0 R ";
    bodies.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 200] /Annots 3 0 R >>");
  }
  bodies[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(count) + " >>";
  const std::string in = folder + "/in.pdf";
  std::ofstream(in, std::ios::binary) << PdfFileFromBodies(bodies);
  DocPtr doc = OpenPdf(in);
  ASSERT_TRUE(doc);
  ZvCabPtr process(ZvCabNewInner());
  ProcManCheckSourceChangeDoc(process.get(), nullptr, doc.get());
  ZvCabPutCab(process.get(), "Params", ZvCabNewInner());
  {
    const PageReachBatch batch;
    const std::size_t walks = PageReachWalks();
    SplitterCallBackStart(process.get(), nullptr);
    EXPECT_EQ(PageReachWalks() - walks, 1u);
  }
  ASSERT_EQ(PDDocGetNumPages(doc.get()), 2 * count);
  const auto uris = [&](ASInt32 n) {
    PDPagePtr page(PDDocAcquirePage(doc.get(), n));
    const CosObj annots = CosDictGet(PDPageGetCosObj(page.get()), ASAtomFromString("Annots"));
    std::string all;
    for (ASTArraySize i = 0; CosObjGetType(annots) == CosArray && i < CosArrayLength(annots); ++i) {
      ASTArraySize length = 0;
      const CosObj action = CosDictGet(CosArrayGet(annots, i), ASAtomFromString("A"));
      const char* uri = CosStringValue(CosDictGet(action, ASAtomFromString("URI")), &length);
      all.append(uri, length);
    }
    return all;
  };
  for (ASInt32 n = 0; n < 2 * count; n += 2) {
    SCOPED_TRACE(n);
    EXPECT_EQ(uris(n), "a");
    EXPECT_EQ(uris(n + 1), "b");
  }
  const std::string out = folder + "/out.pdf";
  SavePdf(doc.get(), out);
  EXPECT_TRUE(QpdfCheck(out));
}

}  // namespace
