// Shuffle previews: the cells the walker shows for every group type (the
// same pages the shuffle itself takes), pictures checked from outside (qpdf
// and pdftotext on a page drawing them), small numbers for wide page
// numbers, the live sheets of the assistant, and pictures that never
// overrun their buffer or divide by zero rows or columns.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

#include "PageOrderTestSupport.h"
#include "core/cabinet/ZvCab.h"
#include "core/cabinet/ZvCabValues.h"
#include "engine/ShufflePreview.h"

namespace {

// Returns every cell the walker yields as text, with one > appended per turn, so a whole case
// compares as one vector. A null params means no stored options, and from is the number of cells
// skipped before the first one read.
std::vector<std::string> Cells(const char* list, ASInt32 groupSize, EOrderListType type, ASInt32 pages,
                               SZvCab* params = nullptr, ASInt32 from = 0) {
  // The deleter releases the cell data on return, so the raw pointer must not be kept past this
  // function.
  std::unique_ptr<SCellData, CellDataFree> cells(NewOrderListCellData(list, groupSize, type, params, pages));
  OffsetOrderListCellData(cells.get(), from);
  std::vector<std::string> texts;
  std::string text;
  ASInt32 turns = 0, page = 0;
  while (NextOrderListCellInfo(cells.get(), &text, &turns, &page)) {
    texts.push_back(text + (turns ? std::string(turns, '>') : ""));
    // The page number and the text must agree: an X goes with -1, and other text must parse as the
    // page itself, since std::stoi throws on text that is not a number.
    EXPECT_EQ(page, text == "X" ? -1 : std::stoi(text));
  }
  return texts;
}

using V = std::vector<std::string>;

// Each row gives the full expected walk. With "1 2" on 3 pages the second group needs page 4,
// which is not there, so it ends in X. Saddle stitch takes pages from both ends: 8 pages in groups
// of 4 give 1 2 7 8, then 3 4 5 6. In "1 5" the 5 lies outside a group of 4 and shows X, while an
// empty list, an unreadable token or a document without pages gives no cells.
TEST(ShufflePreviewCells, WalkerShowsThePagesOfEachGroup) {
  struct Case {
    const char* list;
    ASInt32 groupSize;
    EOrderListType type;
    ASInt32 pages;
    V cells;
  } cases[] = {
      {"1 2", 2, kOrderListNormal, 3, {"1", "2", "3", "X"}},
      {"2 1>", 2, kOrderListNormal, 4, {"2", "1>", "4", "3>"}},
      {"1 x", 1, kOrderListSaddleStitch, 2, {"1", "X", "2", "X"}},
      {"1 2 3 4", 4, kOrderListSaddleStitch, 8, {"1", "2", "7", "8", "3", "4", "5", "6"}},
      {"1 2", 2, kOrderListCutStacksSingle, 6, {"1", "4", "2", "5", "3", "6"}},
      {"1..4", 4, kOrderListCutStacksDouble, 8, {"1", "2", "5", "6", "3", "4", "7", "8"}},
      {"1..8",
       8,
       kOrderListCutSignatures,
       16,
       {"1", "2", "3", "4", "9", "10", "11", "12", "5", "6", "7", "8", "13", "14", "15", "16"}},
      {"1 5", 4, kOrderListNormal, 4, {"1", "X"}},
      {"", 4, kOrderListNormal, 8, {}},
      {"1 &", 4, kOrderListNormal, 8, {}},
      {"1 2", 2, kOrderListNormal, 0, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(Cells(c.list, c.groupSize, c.type, c.pages), c.cells) << c.list;
  // The whole walk is 2 1 4 3 6 5, so starting at cell 3 leaves 3 6 5, and starting at cell 6, one
  // past the last, leaves nothing.
  EXPECT_EQ(Cells("2 1", 2, kOrderListNormal, 6, nullptr, 3), (V{"3", "6", "5"}));
  EXPECT_EQ(Cells("2 1", 2, kOrderListNormal, 6, nullptr, 6), V{});
  EXPECT_EQ(OrderListDisplayCellPage("2 1", 2, kOrderListNormal, nullptr, 5, 4), -1);  // page 6 of 5
  // Cell indexes count from 0: cell 2 opens the second group, whose "2" is page 4.
  EXPECT_EQ(OrderListDisplayCellPage("2 1", 2, kOrderListNormal, nullptr, 6, 2), 4);
}

// The preview shows, cell by cell, the pages the shuffle takes.
TEST(ShufflePreviewCells, CellsMatchTheShuffleOffsets) {
  ZvCabPtr params(ZvCabNewInner());
  ZvCabPutInt(params.get(), "PagesPerRepeat", 2);
  ZvCabPutInt(params.get(), "RestartAfterGroups", 0);
  // The enum values run from 0 and also index kOrderListTypeNames, so the names must stay in enum
  // order. A type added after kOrderListCutStacksAdvanced is not covered until this bound moves.
  for (ASInt32 t = 0; t <= kOrderListCutStacksAdvanced; ++t) {
    const auto type = static_cast<EOrderListType>(t);
    const ASInt32 N = 4, P = 16;
    ZvCabPutAtom(params.get(), "Type", ASAtomFromString(kOrderListTypeNames[t]));
    V expected;
    // The list's numbers index this array directly from 1 to N, hence the extra element; slot 0 is
    // not read here.
    std::vector<ASInt32> offsets(N + 1);
    for (ASInt32 g = 0; g < P / N; ++g) {
      FillCurrentOffsetArray(P, N, params.get(), g, offsets.data());
      // Offsets count pages from 0 and the cells show them from 1. The same order "4 1 3 2" is
      // used in the Cells call below and has to change with it.
      for (ASInt32 k : {4, 1, 3, 2}) expected.push_back(std::to_string(offsets[k] + 1));
    }
    EXPECT_EQ(Cells("4 1 3 2", N, type, P, params.get()), expected) << kOrderListTypeNames[t];
  }
}

// Counts whole tokens between white space, so "q" does not match inside a longer operator or a
// drawn string such as "(q)Tj".
int Count(const std::string& text, const std::string& token) {
  std::istringstream in(text);
  int n = 0;
  for (std::string t; in >> t;) n += t == token;
  return n;
}

TEST(ShufflePreviewPictures, TheDisplayDrawsItsCells) {
  char text[20000];
  ASInt32 width = 0, height = 0, sheets = 0;
  FormatOrderListDisplay(text, sizeof text, &width, &height, &sheets,
                         {"2 1> x", 2, kOrderListNormal, nullptr, 5, 2, 2, 0});
  EXPECT_EQ(sheets, 3);  // 9 cells on sheets of 4
  // Two sheets stand side by side, each 2 columns of 27, which makes 108 plus 14 for the margins
  // and the gap. The third sheet is counted but not drawn.
  EXPECT_EQ(width, 54 * 2 + 14);
  EXPECT_EQ(height, 27 * 2 + 5);
  const std::string picture = text;
  EXPECT_EQ(Count(picture, "BT"), 8);  // two sheets of four cells
  // Each q saves the graphics state and each Q restores it; an unequal count would carry one
  // cell's turn or colour into what is drawn next.
  EXPECT_EQ(Count(picture, "q"), Count(picture, "Q"));
  EXPECT_NE(picture.find("0.8 g 2 2 55 55 re B "), std::string::npos);
  // The matrix maps (x, y) to (y, 24 - x): a clockwise quarter turn, shifted up by 24 so that the
  // cell stays in its own square.
  EXPECT_NE(picture.find(" q 0 -1 1 0 0 24 cm"), std::string::npos);  // the turned page 1

  // Drawn on a page: qpdf accepts it and the numbers read in cell order.
  std::vector<FixturePage> pages(1);
  // The page is exactly as large as the picture, and its font resource must be called H because
  // the picture selects its font as /H.
  pages[0].dict = "<< /MediaBox [0 0 " + std::to_string(width) + " " + std::to_string(height) +
                  "] /Resources << /Font << /H @0 >> >> >>";
  pages[0].contents = {picture};
  const std::string path = MakeFixturePdf(TestFolder("preview") + "/display.pdf", pages,
                                          {"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"});
  EXPECT_TRUE(QpdfCheck(path));
  std::string words;
  std::istringstream in(PdfText(path));
  for (std::string w; in >> w;) words += w + " ";
  for (const char* number : {"2 ", "1 ", "X ", "4 ", "3 "}) EXPECT_NE(words.find(number), std::string::npos) << number;

  // A list without cells still reports one sheet, and the text becomes an empty string instead of
  // keeping the previous picture.
  FormatOrderListDisplay(text, sizeof text, &width, &height, &sheets, {"", 4, kOrderListNormal, nullptr, 8, 2, 2, 0});
  EXPECT_EQ(sheets, 1);
  EXPECT_STREQ(text, "");
}

TEST(ShufflePreviewPictures, WideNumbersAreDrawnSmaller) {
  SPreviewText out;
  out.limit = 1000;
  ASSERT_TRUE(Box(&out, "7", 0, false));
  // A Helvetica digit is 0.556 of the font size, so "7" is 6.67 wide at 12 points and centred in
  // 24 units: (24 - 6.67) / 2 = 8.66.
  EXPECT_NE(out.text.find("/H 12.00 Tf 1 0 0 1 8.66 6.00 Tm(7)Tj ET "), std::string::npos) << out.text;
  out.text.clear();
  ASSERT_TRUE(Box(&out, "100000", 2, true));
  // "100000" is 6 x 6.672 = 40.03 units wide at 12 points: drawn at 264 / 40.03.
  EXPECT_NE(out.text.find("1 0 0 rg BT /H 6.59 Tf 1 0 0 1 1.00 8.70 Tm(100000)Tj ET Q "), std::string::npos)
      << out.text;
  out.text.clear();
  // Parentheses and backslashes delimit or escape PDF strings, so each must be written with a
  // backslash before it or the string would end in the wrong place.
  ASSERT_TRUE(Box(&out, "(a\\)", 0, false));
  EXPECT_NE(out.text.find("(\\(a\\\\\\))Tj"), std::string::npos) << out.text;
}

TEST(ShufflePreviewPictures, LiveSheetsFrontAndBack) {
  char text[20000];
  ASInt32 width = 0, height = 0;
  // The front has four tokens and the back's range 4..1 expands to four cells, which gives the
  // eight text blocks counted below.
  FormatShuffleLiveSheets(text, sizeof text, &width, &height, {"1 2> r3 ?", "G4..1", 2, 2, false, 0, 0});
  std::string picture = text;
  EXPECT_EQ(width, 27 * 4 + 14);
  EXPECT_EQ(height, 27 * 2 + 5);
  EXPECT_EQ(Count(picture, "BT"), 8);
  EXPECT_EQ(Count(picture, "rg"), 1);  // only the cell marked r is red
  EXPECT_NE(picture.find("(?)Tj"), std::string::npos);
  // The second sheet starts after 2 columns of 27 and a gap of 9: 54 + 9 = 63.
  EXPECT_NE(picture.find(" 1 0 0 1 63 0 cm "), std::string::npos);  // the back beside the front
  EXPECT_EQ(Count(picture, "q"), Count(picture, "Q"));

  // Turned by a quarter the back swaps its columns and rows; back first stacks the sheets.
  FormatShuffleLiveSheets(text, sizeof text, &width, &height, {"1 2 3", "1 2 3", 3, 1, true, 0, 1});
  picture = text;
  EXPECT_EQ(width, std::max(27 * 3, 27 * 1) + 5);
  EXPECT_EQ(height, 27 * 3 + 27 * 1 + 14);
  EXPECT_NE(picture.find(" 1 0 0 1 0 90 cm "), std::string::npos);
  // A token it cannot read ends the sheet's cells.
  FormatShuffleLiveSheets(text, sizeof text, &width, &height, {"1 & 2", "", 2, 2, false, 0, 0});
  EXPECT_EQ(Count(text, "BT"), 1);
}

// The long list asks for far more than the smaller buffers hold. Output must stop between complete
// cells, so the q/Q and BT/ET pairs still match however early it is cut.
TEST(ShufflePreviewPictures, NoOverrunAndNoDivisionByZero) {
  std::string list;
  for (int i = 0; i < 50; ++i) list += "100000..99990 ";
  for (std::size_t size : {std::size_t{1}, std::size_t{2}, std::size_t{10}, std::size_t{40}, std::size_t{300},
                           std::size_t{1000}, std::size_t{5000}}) {
    // Eight marker bytes follow the size passed on; any that changes shows a write past the end.
    // At size 1 there is room for the terminator alone.
    std::vector<char> buffer(size + 8, '#');
    ASInt32 width = 0, height = 0, sheets = 0;
    FormatOrderListDisplay(buffer.data(), size, &width, &height, &sheets,
                           {list.c_str(), 100000, kOrderListNormal, nullptr, 200000, 6, 8, 0});
    EXPECT_LT(std::strlen(buffer.data()), size);
    for (std::size_t i = size; i < buffer.size(); ++i) EXPECT_EQ(buffer[i], '#') << size;
    const std::string picture = buffer.data();
    EXPECT_EQ(Count(picture, "q"), Count(picture, "Q")) << size;
    EXPECT_EQ(Count(picture, "BT"), Count(picture, "ET")) << size;
    std::vector<char> live(size + 8, '#');
    FormatShuffleLiveSheets(live.data(), size, &width, &height, {list.c_str(), list.c_str(), 8, 6, true, 1, 3});
    EXPECT_LT(std::strlen(live.data()), size);
    for (std::size_t i = size; i < live.size(); ++i) EXPECT_EQ(live[i], '#') << size;
    EXPECT_EQ(Count(live.data(), "q"), Count(live.data(), "Q")) << size;
  }
  char text[4000];
  // Zero and negative rows and columns are tried in every pairing with a valid value, since the
  // sheet count divides the cells by rows times columns.
  for (ASInt32 rows : {0, -3, 1})
    for (ASInt32 columns : {0, -1, 2}) {
      ASInt32 width = 0, height = 0, sheets = 0;
      FormatOrderListDisplay(text, sizeof text, &width, &height, &sheets,
                             {"1 2", 2, kOrderListNormal, nullptr, 4, rows, columns, 0});
      EXPECT_GE(sheets, 1);
      EXPECT_GT(width, 0);
      EXPECT_GT(height, 0);
      FormatShuffleLiveSheets(text, sizeof text, &width, &height, {"1", "2", columns, rows, false, 0, 0});
      EXPECT_GT(width, 0);
    }
  ASInt32 width = 0, height = 0, sheets = 0;
  // The width shows the columns held to 10000. Two billion columns times 54 would not fit in a
  // 32-bit integer.
  FormatOrderListDisplay(text, sizeof text, &width, &height, &sheets,
                         {"1 2", 2, kOrderListNormal, nullptr, 4, 2000000000, 2000000000, 2000000000});
  EXPECT_EQ(width, 54 * 10000 + 14);
}

}  // namespace
