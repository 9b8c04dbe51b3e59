// Template page sequences, the exhausted-template error, the insertion
// condition table (with the zero divisor mended) and copy orders.
#include <gtest/gtest.h>

#include <cstring>

#include "ShellTestSupport.h"
#include "core/cabinet/ZvCabValues.h"
#include "host/api/HostException.h"
#include "shell/Templates.h"

namespace {

// Checks the arithmetic behind templates and page insertion: which file page serves each position,
// how many pages a condition lets in, and the order in which copies go in. Positions count from
// zero, while from and to are page numbers in the template file. The insertion limit worked out
// from a condition is the same kind of number that the copy order takes as its budget.
STemplateInfo Background(ASInt32 from, ASInt32 to, ASInt32 repeat) {
  STemplateInfo info{};
  info.utf8Path = "/tmp/back.pdf";
  info.from = from;
  info.to = to;
  info.repeat = repeat;
  return info;
}

// Positions 0 to 2 walk through pages 3, 4 and 5; after that the last two pages, 4 and 5,
// alternate without end, so the template has no page limit.
TEST(Templates, PagesThreeToFiveRepeatingTwo) {
  const STemplateInfo info = Background(3, 5, 2);
  std::vector<ASInt32> pages;
  for (ASInt32 n = 0; n < 7; ++n) pages.push_back(TemplateFilePageOrRaise(&info, n));
  EXPECT_EQ(pages, (std::vector<ASInt32>{3, 4, 5, 4, 5, 4, 5}));
  EXPECT_EQ(TemplateMaxPages(&info), kTemplateNoLimit);
}

// With repeat 0 the range 3 to 5 serves positions 0 to 2 only, so position 3 is the first to
// raise.
TEST(Templates, WithoutRepeatTheFourthPageRaisesTheExhaustedError) {
  const STemplateInfo info = Background(3, 5, 0);
  EXPECT_EQ(TemplateFilePageOrRaise(&info, 2), 5);
  EXPECT_EQ(TemplateMaxPages(&info), 3);
  try {
    TemplateFilePageOrRaise(&info, 3);
    FAIL() << "no error";
  } catch (const HostException& e) {
    EXPECT_EQ(e.code(), TemplateExhaustedError());
    char text[200] = "";
    ASGetErrorString(e.code(), text, sizeof text);
    EXPECT_STREQ(text, "<MREF:imputil2.exception.templateexhaused>");
  }
  STemplateInfo blank{};
  blank.blank = true;
  // A blank template has no file page to point at, so its offset is -1 and it never runs out.
  EXPECT_EQ(TemplateSequenceToZeroBasedPageOffset(&blank, 0), -1);
  EXPECT_EQ(TemplateMaxPages(&blank), kTemplateNoLimit);
}

TEST(Templates, Identity) {
  STemplateInfo a = Background(0, 3, 1), b = Background(0, 3, 1);
  EXPECT_TRUE(TemplatesAreIdentical(&a, &b));
  b.repeat = 2;
  EXPECT_FALSE(TemplatesAreIdentical(&a, &b));
  STemplateInfo x{}, y{};
  x.blank = y.blank = true;
  x.blankWidth = y.blankWidth = 100;
  EXPECT_TRUE(TemplatesAreIdentical(&x, &y));
  EXPECT_FALSE(TemplatesAreIdentical(&x, &a));
}

struct ConditionCase {
  const char* condition;
  const char* relation;
  ASInt32 number, pages, expected;
};

// If and Unless give all or nothing, while Until gives the number of pages still needed:
// DivisibleBy 4 on 5 pages gives 3, which reaches 8. Until LessThan 5 on 6 pages has no limit,
// because inserting can only raise the count.
TEST(InsertCondition, TheTableAndAZeroDivisor) {
  const ASInt32 all = kInsertNoLimit;
  // clang-format off
  const ConditionCase cases[] = {
      {"Always", "Odd", 0, 4, all},        {"If", "Odd", 0, 4, 0},          {"If", "Odd", 0, 5, all},
      {"Unless", "Odd", 0, 4, all},        {"Until", "Odd", 0, 4, 1},       {"Until", "Even", 0, 4, 0},
      {"If", "LessThan", 5, 4, all},       {"Unless", "LessThan", 5, 4, 0}, {"Until", "LessThan", 5, 6, all},
      {"If", "AtLeast", 5, 5, all},        {"Until", "AtLeast", 8, 5, 3},   {"Until", "AtLeast", 8, 9, 0},
      {"Until", "DivisibleBy", 4, 5, 3},   {"Until", "DivisibleBy", 4, 8, 0}, {"If", "DivisibleBy", 4, 8, all},
      {"Unless", "DivisibleBy", 4, 8, 0},  {"Until", "DivisibleBy", 0, 5, all}, {"If", "DivisibleBy", -3, 5, all},
      {"If", nullptr, 0, 4, all},  // the default relation is Even
  };
  // clang-format on
  for (const ConditionCase& c : cases) {
    // A new cabinet for each case keeps a relation from an earlier row out of the row that leaves
    // it unset.
    ZvCabPtr params(ZvCabNewInner());
    ZvCabPutAtom(params.get(), "Condition", ASAtomFromString(c.condition));
    if (c.relation) ZvCabPutAtom(params.get(), "ConditionRelation", ASAtomFromString(c.relation));
    ZvCabPutInt(params.get(), "ConditionNumber", c.number);
    EXPECT_EQ(InsertPageConditionGetMaxToInsert(params.get(), c.pages), c.expected)
        << c.condition << " " << (c.relation ? c.relation : "-") << " " << c.number << " on " << c.pages;
  }
  ZvCabPtr empty(ZvCabNewInner());
  EXPECT_EQ(InsertPageConditionGetMaxToInsert(empty.get(), 3), kInsertNoLimit);
}

TEST(InsertCopies, CollatedAndUncollatedOrders) {
  EXPECT_EQ(InsertedCopiesOrder(3, 3, true, kInsertNoLimit), (std::vector<ASInt32>{0, 1, 2, 0, 1, 2, 0, 1, 2}));
  EXPECT_EQ(InsertedCopiesOrder(3, 3, false, kInsertNoLimit), (std::vector<ASInt32>{0, 0, 0, 1, 1, 1, 2, 2, 2}));
  // Until DivisibleBy 4 on 5 pages allows 3: a one-page file with five copies gives exactly 3 pages.
  EXPECT_EQ(InsertedCopiesOrder(1, 5, true, 3), (std::vector<ASInt32>{0, 0, 0}));
  EXPECT_EQ(InsertedCopiesOrder(1, 5, false, 3), (std::vector<ASInt32>{0, 0, 0}));
  // A short budget: collated sets stop part way; uncollated later pages get fewer copies.
  EXPECT_EQ(InsertedCopiesOrder(3, 3, true, 7), (std::vector<ASInt32>{0, 1, 2, 0, 1, 2, 0}));
  // Each later page keeps one place in the budget: of 5 places, pages 1 and 2 hold one each, which
  // leaves three for page 0.
  EXPECT_EQ(InsertedCopiesOrder(3, 3, false, 5), (std::vector<ASInt32>{0, 0, 0, 1, 2}));
  EXPECT_EQ(InsertedCopiesOrder(3, 1, false, kInsertNoLimit), (std::vector<ASInt32>{0, 1, 2}));
}

TEST(InsertSpread, GroupsNeverDivideByZero) {
  EXPECT_EQ(SpreadInsertionGroups(6, 0, 2), 3);
  EXPECT_EQ(SpreadInsertionGroups(6, 1, 2), 3);
  // A group size of zero or less counts as one, so six pages make six groups.
  EXPECT_EQ(SpreadInsertionGroups(6, 0, 0), 6);
  EXPECT_EQ(SpreadInsertionGroups(6, 0, -4), 6);
}

}  // namespace
