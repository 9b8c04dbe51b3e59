// The shuffle assistant's logic on cabinets: every recognised layout with
// the rule, group size and binding type it writes and whether it asks about
// backs (and what Yes, No and Cancel give), the refusals of the grid and of
// dialog 1, the cells' store rules, the live preview's cell texts and the
// way back from a rule to a grid. Stored values are outside input: sizes
// outside 1..8, huge numbers and rules too long for the engine are refused
// without overflow.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/cabinet/ZvCab.h"
#include "core/messages/MessageOutput.h"
#include "core/messages/MessageTable.h"
#include "imposition/ShuffleAssistant.h"
#include "PdfTestSupport.h"
#include "ShuffleTestSupport.h"

namespace {

// Feeds the shuffle assistant from tables of small imposition grids and checks both directions: a
// grid is classified and turned into an order rule, and a rule is turned back into a grid.
// MakeGrid writes a Grid into a cabinet under the keys the assistant reads, and RuleParams does
// the same for a rule. Conversions that may ask a question run while an AlertAnswers object is
// alive, which supplies the button and records the texts shown. The remaining tests cover the
// first dialog's limits, cell parsing, the live preview, index mapping and the copying of list
// information.
struct Grid {
  int rows, cols;
  std::vector<int> cells;
  int pages;
  std::vector<int> turned = {};  // cells marked 180°
  bool front90 = false, back180 = false;
};

// Cell k is stored under its plain decimal index and its half-turn mark under "E" plus that index,
// counted row by row. In a grid of 2 rows and 3 columns, row 1 column 2 is therefore "5" and "E5".
// Sizes are written as given, even when they do not match the number of cells, which the refusal
// cases rely on.
ZvCabPtr MakeGrid(const Grid& g) {
  ZvCabPtr cab(ZvCabNewInner());
  ZvCabPutInt(cab.get(), "PreviewRows", g.rows);
  ZvCabPutInt(cab.get(), "PreviewCols", g.cols);
  ZvCabPutInt(cab.get(), "PageCount", g.pages);
  for (std::size_t k = 0; k < g.cells.size(); ++k) ZvCabPutInt(cab.get(), std::to_string(k).c_str(), g.cells[k]);
  for (int k : g.turned) ZvCabPutBool(cab.get(), ("E" + std::to_string(k)).c_str(), true);
  ZvCabPutBool(cab.get(), "Front90", g.front90);
  ZvCabPutBool(cab.get(), "Back180", g.back180);
  return cab;
}

class ShuffleAssistant : public ::testing::Test {
 protected:
  void SetUp() override { UseEnglishMessages(); }
};

// A rule lists the front cells and then the back cells as the back is seen, so partners appear
// mirrored. For cells 1 and 3 the front is "1 3"; behind them lie 2 and 4, which read "4 2" from
// the back. The booklet's 16 and 1 become 4 and 1 in a group of 4, with 2 and 3 behind, giving "4
// 1 2 3".
TEST_F(ShuffleAssistant, EveryRecognisedLayoutWritesItsRule) {
  struct Case {
    const char* name;
    Grid grid;
    EShuffleClassify cls;
    const char* type;
    bool asks;
    const char* yesRule;
    int yesGroup;
    const char* noRule = nullptr;  // the rule when No answers the question
    int noGroup = 0;
    // clang-format off
  } cases[] = {
      {"2 x 2 holding the document", {2, 2, {1, 3, 2, 4}, 4}, ShuffleClassSingleSided, "Normal", false, "1 3 2 4 ", 4},
      {"rows mirroring partners, one pass either way", {2, 2, {1, 2, 3, 4}, 4}, ShuffleClassSingleSided, "Normal", true,
       "1 2 3 4 ", 4, "1 2 3 4 ", 4},
      {"pages and partners hold the document", {1, 2, {1, 3}, 4}, ShuffleClassDoubleSided, "Normal", false, "1 3 4 2 ", 4},
      {"a repeating sheet", {1, 2, {1, 2}, 4}, ShuffleClassRepeat, "Normal", true, "1 2 1 2 ", 2, "1 2 ", 2},
      {"cut stacks", {1, 2, {1, 9}, 16}, ShuffleClassCutStacks, "CutStacksDouble", false, "1 3 4 2 ", 4},
      {"the outer sheet of a booklet", {1, 2, {16, 1}, 16}, ShuffleClassSaddle, "SaddleStitch", false, "4 1 2 3 ", 4},
      {"runs of four", {1, 2, {1, 5}, 16}, ShuffleClassFours, "Normal", false, "1 5 6 2 3 7 8 4 ", 8},
      {"cut stacks are tested before runs of four", {1, 2, {1, 5}, 8}, ShuffleClassCutStacks, "CutStacksDouble", false,
       "1 3 4 2 ", 4},
      {"a booklet with runs of four", {1, 2, {1, 13}, 16}, ShuffleClassSaddleFours, "SaddleStitch", false,
       "1 5 6 2 3 7 8 4 ", 8},
      {"runs of six in six passes", {1, 2, {1, 12}, 24}, ShuffleClassNSided, "Normal", false,
       "1 12 11 2 3 10 9 4 5 8 7 6 ", 12},
      {"a turned cell with every page a quarter turned", {1, 2, {1, 3}, 4, {0}, true}, ShuffleClassDoubleSided,
       "Normal", false, "1> 3< 4> 2< ", 4},
      {"tumbled backs", {2, 1, {1, 3}, 4, {}, false, true}, ShuffleClassDoubleSided, "Normal", false, "1 3 4* 2* ", 4},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZvCabPtr grid = MakeGrid(c.grid);
    EOrderListType type = kOrderListNormal;
    char message[300] = "";
    // The order of the tests inside the classifier matters for cells 1 and 5. With 8 pages each of
    // two stacks holds 4, so the second starts at 5 and cut stacks win; with 16 pages a stack
    // holds 8 and would start at 9, so the same cells are runs of four.
    EXPECT_EQ(ClassifyInputWrapper(grid.get(), &type, message, sizeof message), c.cls) << message;
    EXPECT_STREQ(kOrderListTypeNames[type], c.type);
    for (int button : {1, 2, 3}) {
      // Layouts that ask nothing give the same result for every button, so one pass is enough; the
      // others run once each for Yes, No and Cancel.
      if (!c.asks && button != 1) continue;
      SCOPED_TRACE(button);
      AlertAnswers answers(button);
      ZvCabPtr target(ZvCabNewInner());
      const bool converted = ShuffleAssistantConvertToRule(grid.get(), target.get(), message, sizeof message);
      // Counting the texts also proves that layouts with an unambiguous back convert without a
      // question.
      EXPECT_EQ(answers.Texts().size(), c.asks ? 1u : 0u);
      if (c.asks) {
        EXPECT_EQ(answers.Texts()[0], Msg("uiimp.5.front.backs"));
      }
      if (button == 3) {  // Cancel: nothing written
        EXPECT_FALSE(converted);
        // The target must stay completely empty, not just lack a rule, so that a cancelled
        // conversion leaves the caller's parameters as they were.
        EXPECT_EQ(ZvCabNumEntries(target.get()), 0);
        continue;
      }
      ASSERT_TRUE(converted) << message;
      // For the repeating sheet, Yes puts the same pages on the back, "1 2 1 2", while No leaves
      // one side, "1 2"; the group size is 2 both times.
      EXPECT_STREQ(ZvCabGetStringR(target.get(), "Order"), button == 1 ? c.yesRule : c.noRule);
      EXPECT_EQ(ZvCabGetInt(target.get(), "GroupSize", 0), button == 1 ? c.yesGroup : c.noGroup);
      EXPECT_STREQ(ZvCabGetStringR(target.get(), "Type"), c.type);
      // The conversion writes the binding type into the source grid as well as into the target.
      EXPECT_STREQ(ZvCabGetStringR(grid.get(), "Type"), c.type);
    }
  }
}

// In the first uneven grid page 1 fills two cells and page 2 only one. The stored 2147483647 is
// the largest 32-bit integer, so even adding one to find its partner would overflow; it has to end
// as an unknown layout. Bad stored rows and columns give the same messages as the first dialog.
TEST_F(ShuffleAssistant, GridsItCannotTurnIntoARuleAreRefused) {
  struct Case {
    const char* name;
    Grid grid;
    std::string message;
    // clang-format off
  } cases[] = {
      {"an empty cell", {1, 2, {1, 0}, 4}, Msg("uivf.shuf.assistant.11")},
      {"a cell that is no number", {1, 2, {-1, 2}, 4}, Msg("uivf.shuf.assistant.11")},
      {"uneven repeats", {1, 3, {1, 1, 2}, 4}, FormatSystemMessage("uivf.shuf.assistant.1", {1})},
      {"uneven repeats with partners", {1, 3, {1, 2, 3}, 12}, FormatSystemMessage("uivf.shuf.assistant.2", {2, 1})},
      {"an unknown layout", {1, 2, {3, 7}, 16}, Msg("uivf.shuf.assistant.3")},
      {"a huge stored number", {1, 2, {2147483647, 1}, 16}, Msg("uivf.shuf.assistant.3")},
      {"stored rows beyond the grid", {999999, 2, {1, 2}, 4}, Msg("uivf.shuf.assistant.4")},
      {"stored columns beyond the grid", {2, 0, {1, 2}, 4}, Msg("uivf.shuf.assistant.5")},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZvCabPtr grid = MakeGrid(c.grid);
    EOrderListType type = kOrderListNormal;
    char message[300] = "";
    EXPECT_EQ(ClassifyInputWrapper(grid.get(), &type, message, sizeof message), ShuffleClassRefused);
    EXPECT_EQ(message, c.message);
    ZvCabPtr target(ZvCabNewInner());
    char again[300] = "";
    // The conversion has to refuse for the same reason as the classifier and write nothing, so a
    // caller may go straight to it without classifying first.
    EXPECT_FALSE(ShuffleAssistantConvertToRule(grid.get(), target.get(), again, sizeof again));
    EXPECT_EQ(again, c.message);
    EXPECT_EQ(ZvCabNumEntries(target.get()), 0);
  }
  // Messages are cut to the caller's buffer.
  ZvCabPtr grid = MakeGrid({1, 2, {3, 7}, 16});
  EOrderListType type = kOrderListNormal;
  char small[8];
  ClassifyInputWrapper(grid.get(), &type, small, sizeof small);
  // Eight bytes hold seven characters and the terminating zero.
  EXPECT_EQ(std::string(small), Msg("uivf.shuf.assistant.3").substr(0, 7));
}

TEST_F(ShuffleAssistant, ARuleLongerThanTheEngineTakesIsRefused) {
  // Runs of 999998 pages in as many passes: two million entries.
  ZvCabPtr grid = MakeGrid({1, 2, {1, 1999996}, 3999992});
  EOrderListType type = kOrderListNormal;
  char message[300] = "";
  // The layout itself is recognised, in the same way as cells 1 and 12 of 24 pages: there 12 is
  // twice a run of 6, here 1999996 is twice a run of 999998. The refusal therefore comes from the
  // conversion, when the rule's length meets the engine's limits.
  ASSERT_EQ(ClassifyInputWrapper(grid.get(), &type, message, sizeof message), ShuffleClassNSided);
  ZvCabPtr target(ZvCabNewInner());
  EXPECT_FALSE(ShuffleAssistantConvertToRule(grid.get(), target.get(), message, sizeof message));
  EXPECT_EQ(std::string(message),
            FormatSystemMessage("uivf.shuf.assistant.toolong",
                                {static_cast<int>(kOrderListMaxEntries), static_cast<int>(kOrderListMaxPage)}));
  EXPECT_FALSE(ZvCabKnown(target.get(), "Order"));
}

// The page counts beside bad sizes fit those sizes, so only the size can be at fault: 9 x 2 is 18
// cells, and 36 pages fill both sides. For 2 x 2, one full side of 4 pages passes and so does 16,
// but 12 pages make three sides and are refused. The largest accepted count, 99968, is 781 sheets
// of 8 x 8 cells on two sides.
TEST_F(ShuffleAssistant, DialogOneRefusesSizesAndPageCounts) {
  struct Case {
    int rows, cols, pages;
    const char* key;
    // clang-format off
  } cases[] = {
      {0, 2, 8, "uivf.shuf.assistant.4"},  {9, 2, 36, "uivf.shuf.assistant.4"},
      {2, 0, 8, "uivf.shuf.assistant.5"},  {2, 9, 36, "uivf.shuf.assistant.5"},
      {1, 1, 4, "uivf.shuf.assistant.6"},  {2, 2, 3, "uivf.shuf.assistant.8"},
      {2, 2, 12, "uivf.shuf.assistant.9"}, {1, 2, 100000, "uivf.shuf.assistant.10"},
      {2, 2, 4, nullptr},                  {2, 2, 16, nullptr},
      {8, 8, 99968, nullptr},
  };
  // clang-format on
  for (const Case& c : cases) {
    const char* key = ShuffleAssistantDialog1Error(c.rows, c.cols, c.pages);
    // A null key means the input is accepted; EXPECT_STREQ treats null as equal only to null, so
    // an unexpected message fails here too.
    EXPECT_STREQ(key, c.key) << c.rows << " x " << c.cols << ", " << c.pages << " pages";
  }
}

// Parsing reads leading digits and ignores what follows, so "12x" gives 12. An empty cell and "?"
// both mean 0, which is shown as "?" again. Text without a leading number is reported as bad and
// stored as -1, which the classifier later refuses, and a number that is too large is held at the
// grid's maximum.
TEST_F(ShuffleAssistant, CellsStoreNumbersAndShowQuestionMarks) {
  struct Case {
    const char* text;
    bool ok;
    ASInt32 value;
  } cases[] = {{"", true, 0},
               {"?", true, 0},
               {"12x", true, 12},
               {"abc", false, -1},
               {"7  ", true, 7},
               {"-3", false, -1},
               {"99999999999", true, static_cast<ASInt32>(kShuffleGridMaxCell)}};
  for (const Case& c : cases) {
    // The start value 99 is in no row of the table, so a parser that left the value alone on bad
    // text would be caught.
    ASInt32 value = 99;
    EXPECT_EQ(ShuffleAssistantParseCell(c.text, &value), c.ok) << '"' << c.text << '"';
    EXPECT_EQ(value, c.value) << '"' << c.text << '"';
  }
  EXPECT_EQ(ShuffleAssistantCellText(5), "5");
  EXPECT_EQ(ShuffleAssistantCellText(0), "?");
  EXPECT_EQ(ShuffleAssistantCellText(-1), "?");
}

// In the expected texts "r" marks red, ">" and "<" are quarter turns and "*" is a half turn. With
// 8 pages, cell 9 is red and so is its partner 10, which stands first on the mirrored back. A cell
// holding 0 shows a plain "?", one holding -1 a red one, and their backs follow suit.
TEST_F(ShuffleAssistant, LivePreviewShowsPartnersBehindAndPagesBeyondTheDocumentInRed) {
  struct Case {
    const char* name;
    Grid grid;
    const char* front;
    const char* back;
    // clang-format off
  } cases[] = {
      {"a page beyond the document", {1, 2, {1, 9}, 8}, " 1 r9", " r10 2"},
      {"empty and unreadable cells", {1, 2, {0, -1}, 8}, " ? r?", " r? ?"},
      {"turns", {1, 2, {1, 3}, 8, {0}, true}, " 1> 3<", " 4> 2<"},
      {"tumbled", {2, 1, {1, 3}, 8, {}, false, true}, " 1 3", " 4* 2*"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZvCabPtr cab = MakeGrid(c.grid);
    SShuffleGrid grid;
    ASSERT_TRUE(ShuffleGridRead(cab.get(), &grid));
    std::string front, back;
    ShuffleAssistantLiveCells(grid, &front, &back);
    EXPECT_EQ(front, c.front);
    EXPECT_EQ(back, c.back);
  }
  // A side's cells stop at its budget, whole cells only.
  ZvCabPtr cab = MakeGrid({2, 2, {1, 2, 3, 4}, 8});
  SShuffleGrid grid;
  ASSERT_TRUE(ShuffleGridRead(cab.get(), &grid));
  std::string front, back;
  // Each cell takes two characters here, a space and a digit. Two cells use four of the budget of
  // 6; a third would bring the text to exactly 6, which already counts as too long.
  ShuffleAssistantLiveCells(grid, &front, &back, 6);
  EXPECT_EQ(front, " 1 2");
  ASInt32 width = 0, height = 0;
  // "re" is the PDF operator that appends a rectangle to the path, so finding it shows that the
  // picture has drawn content.
  EXPECT_NE(ShuffleAssistantLivePicture(cab.get(), &width, &height).find(" re "), std::string::npos);
  EXPECT_GT(width, 0);
  EXPECT_GT(height, 0);
}

TEST_F(ShuffleAssistant, IndexArithmeticMirrorsTheBack) {
  // 2 rows x 3 columns: with no turns the back mirrors left to right, with a
  // half turn (tumble) top to bottom.
  EXPECT_EQ(MapFrontToSquare(1, 2, 2, 3, 0), 5);
  // Squares are numbered row by row, so the front's row 1, column 2 is 1 * 3 + 2 = 5. On the back,
  // column 0 lies behind column 2, giving square 2; with a half turn, row 0 lies behind row 1
  // instead, giving 1 * 3 + 0 = 3.
  EXPECT_EQ(MapBackToSquare(0, 0, 2, 3, 0), 2);
  EXPECT_EQ(MapBackToSquare(0, 0, 2, 3, 2), 3);
  EXPECT_EQ(MapFrontToSquare(0, 0, 2, 3, 2), 5);
  // Quarter turns address the grid turned on its side (3 rows x 2 columns shown).
  for (int turn : {1, 3}) {
    // Six positions go through two mappings, which makes twelve hits. One-to-one mappings reach
    // each of the six squares once from the front and once from the back, hence the expected count
    // of 2 everywhere. Both must return 0 to 5, as the result is used directly as an index.
    std::vector<int> seen(6, 0);
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 2; ++c) {
        ++seen[MapFrontToSquare(r, c, 3, 2, turn)];
        ++seen[MapBackToSquare(r, c, 3, 2, turn)];
      }
    EXPECT_EQ(seen, std::vector<int>(6, 2)) << "turn " << turn;
  }
}

// "Type" is stored as an atom and "Order" as a string, matching the types in which the conversion
// results are read elsewhere in these tests.
ZvCabPtr RuleParams(const char* order, int groupSize, const char* type) {
  ZvCabPtr params(ZvCabNewInner());
  ZvCabPutStringCopy(params.get(), "Order", order);
  ZvCabPutInt(params.get(), "GroupSize", groupSize);
  ZvCabPutAtom(params.get(), "Type", ASAtomFromString(type));
  return params;
}

TEST_F(ShuffleAssistant, HandWrittenRuleBecomesAGrid) {
  ZvCabPtr params = RuleParams("1 2 3 4", 4, "Normal");
  ASSERT_TRUE(ShuffleRuleCouldConvertToAssistant(params.get(), 2, 2));
  ZvCabPtr grid(ZvCabNewInner());
  ASInt32 pages = 0;
  // The page count passed in is 0, so the 4 pages reported come from the rule itself, which has
  // four entries in a group of 4.
  ASSERT_TRUE(ShuffleRuleConvertToAssistant(params.get(), grid.get(), 2, 2, 0, &pages));
  EXPECT_EQ(pages, 4);
  EXPECT_EQ(ZvCabGetInt(grid.get(), "PageCount", 0), 4);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(ZvCabGetInt(grid.get(), std::to_string(k).c_str(), 0), k + 1);
  // The default of true makes a missing key fail, so the conversion has to store both flags even
  // when they are false.
  EXPECT_FALSE(ZvCabGetBool(grid.get(), "Front90", true));
  EXPECT_FALSE(ZvCabGetBool(grid.get(), "Back180", true));
  // Over all sizes the rule first fits 1 x 1 (four sides), which dialog 1 refuses.
  ASInt32 rows = 0, cols = 0;
  ASSERT_TRUE(ShuffleRuleCouldConvertToAssistant2(params.get(), &rows, &cols));
  EXPECT_EQ(rows, 1);
  EXPECT_EQ(cols, 1);
  EXPECT_STREQ(ShuffleAssistantDialog1Error(rows, cols, 4), "uivf.shuf.assistant.6");
}

// The page count matters most for the booklet: its rule "4 1 2 3" speaks only of a group of 4, and
// it takes the 16 pages to get cells 16 and 1 back. Grid and rule must agree in both directions,
// otherwise reopening a saved rule in the assistant would show another layout.
TEST_F(ShuffleAssistant, RulesTheAssistantWroteGoBackToTheirGrid) {
  struct Case {
    const char* name;
    Grid grid;
    const char* type;
    int pageCount;  // given to the conversion
    // clang-format off
  } cases[] = {
      {"backs", {1, 2, {1, 3}, 4}, "Normal", 4},
      {"turned cells", {1, 2, {1, 3}, 4, {0}, true}, "Normal", 4},
      {"tumbled backs", {2, 2, {1, 3, 5, 7}, 8, {}, false, true}, "Normal", 8},
      {"a booklet's outer sheet", {1, 2, {16, 1}, 16}, "SaddleStitch", 16},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZvCabPtr source = MakeGrid(c.grid);
    AlertAnswers answers(1);
    ZvCabPtr params(ZvCabNewInner());
    // A null message buffer of size 0 is accepted when the conversion succeeds. The Yes answer
    // stands ready in case a layout asks about its backs.
    ASSERT_TRUE(ShuffleAssistantConvertToRule(source.get(), params.get(), nullptr, 0));
    ASSERT_TRUE(ShuffleRuleCouldConvertToAssistant(params.get(), c.grid.rows, c.grid.cols))
        << ZvCabGetStringR(params.get(), "Order");
    ZvCabPtr grid(ZvCabNewInner());
    ASInt32 pages = 0;
    ASSERT_TRUE(ShuffleRuleConvertToAssistant(params.get(), grid.get(), c.grid.rows, c.grid.cols, c.pageCount, &pages));
    EXPECT_EQ(pages, c.grid.pages);
    for (std::size_t k = 0; k < c.grid.cells.size(); ++k) {
      const std::string key = std::to_string(k);
      EXPECT_EQ(ZvCabGetInt(grid.get(), key.c_str(), 0), c.grid.cells[k]) << "cell " << k;
      // Both sides are reduced to true or false, and a missing mark reads as false, so it does not
      // matter whether an unturned cell is stored or left out.
      EXPECT_EQ(ZvCabGetBool(grid.get(), ("E" + key).c_str(), false) != 0,
                ZvCabGetBool(source.get(), ("E" + key).c_str(), false) != 0)
          << "cell " << k;
    }
    EXPECT_EQ(ZvCabGetBool(grid.get(), "Front90", false), ZvCabGetBool(source.get(), "Front90", false));
    EXPECT_EQ(ZvCabGetBool(grid.get(), "Back180", false), ZvCabGetBool(source.get(), "Back180", false));
  }
}

// Each rule breaks one condition for being shown as a grid. "1 2 3" fills a side of 1 x 3 but
// lacks page 4 of its group, and six entries leave the second side of a 2 x 2 sheet half filled.
// "1 2 3 4" itself is convertible as "Normal", so in the one-sided cut stacks case the type alone
// is the reason.
TEST_F(ShuffleAssistant, RulesOfOtherShapesStayRules) {
  struct Case {
    const char* name;
    const char* order;
    int groupSize;
    const char* type;
    int rows, cols;
    // clang-format off
  } cases[] = {
      {"a blank page", "1 x 3 4", 4, "Normal", 2, 2},
      {"a page missing from the group", "1 2 3", 4, "Normal", 1, 3},
      {"a page beyond the group", "1 2 3 5", 4, "Normal", 2, 2},
      {"one-sided cut stacks", "1 2 3 4", 4, "CutStacksSingle", 2, 2},
      {"a stored size beyond the grid", "1 2 3 4", 4, "Normal", 999999, 999999},
      {"a stored size of nothing", "1 2 3 4", 4, "Normal", 0, 4},
      {"mixed quarter and half turns", "1> 2* 3 4", 4, "Normal", 2, 2},
      {"entries that are not whole sides", "1 2 3 4 5 6", 6, "Normal", 2, 2},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZvCabPtr params = RuleParams(c.order, c.groupSize, c.type);
    EXPECT_FALSE(ShuffleRuleCouldConvertToAssistant(params.get(), c.rows, c.cols));
  }
  ZvCabPtr grid(ZvCabNewInner());
  ASInt32 pages = 0;
  // The conversion makes its own checks on size and type, so it also refuses when a caller skips
  // the ShuffleRuleCouldConvertToAssistant test. The grid must then remain untouched.
  EXPECT_FALSE(ShuffleRuleConvertToAssistant(RuleParams("1 2 3 4", 4, "Normal").get(), grid.get(), 9, 9, 0, &pages));
  EXPECT_FALSE(
      ShuffleRuleConvertToAssistant(RuleParams("1 2 3 4", 4, "CutStacksSingle").get(), grid.get(), 2, 2, 0, &pages));
  EXPECT_EQ(ZvCabNumEntries(grid.get()), 0);
}

TEST_F(ShuffleAssistant, ListInformationTravelsOnlyInItsOwnTypes) {
  ZvCabPtr from(ZvCabNewInner()), to(ZvCabNewInner());
  ZvCabPutAtom(from.get(), "ListCat", ASAtomFromString("Booklets"));
  ZvCabPutStringCopy(from.get(), "ListName", "Eight up");
  V3ShuffleParamsCopyListInfo(from.get(), to.get());
  EXPECT_STREQ(ZvCabGetStringR(to.get(), "ListCat"), "Booklets");
  EXPECT_STREQ(ZvCabGetStringR(to.get(), "ListName"), "Eight up");
  ZvCabPtr wrong(ZvCabNewInner()), untouched(ZvCabNewInner());
  ZvCabPutStringCopy(wrong.get(), "ListCat", "Booklets");
  ZvCabPutStringCopy(wrong.get(), "ListName", "Eight up");
  V3ShuffleParamsCopyListInfo(wrong.get(), untouched.get());
  // Only "ListCat" has the wrong type here, a string in place of an atom, while "ListName" is
  // stored just as before. Nothing is copied all the same: the name does not travel without a
  // usable category.
  EXPECT_EQ(ZvCabNumEntries(untouched.get()), 0);
}

}  // namespace
