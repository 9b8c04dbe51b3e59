// The page-range list reader: elements, marks by syntax flag, suffixes,
// syntax errors and the error text of the check.
#include <gtest/gtest.h>

#include <string>

#include "shell/PageRanges.h"

namespace {

struct RangeCase {
  const char* text;
  ASInt32 n, syntax;
  bool ok;
  ASInt32 status, first, last, suffix;
  const char* rest;
};

TEST(PageRanges, ElementsMarksAndSuffixes) {
  const RangeCase cases[] = {
      {"1 3..5 7", 1, 0x01, true, 1, 3, 5, 0, " 7"},
      {"1 3..5 7", 2, 0x01, true, 1, 7, 7, 0, ""},
      {"1 3..5 7", 3, 0x01, false, 0, 0, 0, 0, nullptr},
      {"  \t\n", 0, 0x01, false, 0, 0, 0, 0, nullptr},
      {"5..2", 0, 0x01, true, 1, 5, 2, 0, ""},  // written order kept
      {"-2..+4", 0, 0x01, true, 1, -2, 4, 0, ""},
      {"3:6", 0, 0x02, true, 1, 3, 6, 0, ""},
      {"3-6", 0, 0x04, true, 1, 3, 6, 0, ""},
      {"3-6", 0, 0x01, false, 1, 0, 0, 0, nullptr},  // mark not allowed
      {"3:6", 0, 0x31, false, 1, 0, 0, 0, nullptr},
      {"2* 4> 6<", 0, 0x31, true, 1, 2, 2, 1, " 4> 6<"},
      {"2* 4> 6<", 1, 0x31, true, 1, 4, 4, 2, " 6<"},
      {"2* 4> 6<", 2, 0x31, true, 1, 6, 6, 4, ""},
      {"2*", 0, 0x01, false, 1, 0, 0, 0, nullptr},   // suffix not allowed
      {"2*\t3", 0, 0x31, true, 1, 2, 2, 1, "\t3"},   // any separator may follow a suffix
      {"4>\n5<\r6", 2, 0x31, true, 1, 6, 6, 0, ""},  //
      {"2*x", 0, 0x31, false, 1, 0, 0, 0, nullptr},  // but nothing else
      {"1,2", 0, 0x01, false, 1, 0, 0, 0, nullptr},  // commas are no separators
      {"1.2", 0, 0x01, false, 1, 0, 0, 0, nullptr},  // a single '.'
      {"x", 0, 0x01, false, 1, 0, 0, 0, nullptr},
      {"1..", 0, 0x01, false, 1, 0, 0, 0, nullptr},
      {"99999999999", 0, 0x01, false, 1, 0, 0, 0, nullptr},
      {"1 bad 3", 2, 0x01, false, 1, 0, 0, 0, nullptr},  // elements before n are checked
      {"1..3x 4", 1, 0x01, false, 1, 0, 0, 0, nullptr},  // "x 4" after the range reads as an element
  };
  for (const RangeCase& c : cases) {
    ASInt32 status = -1, first = 0, last = 0, suffix = 0;
    const char* rest = nullptr;
    EXPECT_EQ(PageRangeStringGetNthRange(c.text, c.n, c.syntax, &status, &first, &last, &suffix, &rest), c.ok)
        << c.text << " #" << c.n;
    EXPECT_EQ(status, c.status) << c.text;
    if (c.ok) {
      EXPECT_EQ(first, c.first) << c.text;
      EXPECT_EQ(last, c.last) << c.text;
      EXPECT_EQ(suffix, c.suffix) << c.text;
      EXPECT_STREQ(rest, c.rest) << c.text;
    }
  }
  ASInt32 status = -1;
  EXPECT_FALSE(PageRangeStringGetNthRange(nullptr, 0, 1, &status, nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(status, 1);
}

TEST(PageRanges, ValidateHandsBackTheRestFromTheFailingElement) {
  char error[64];
  EXPECT_TRUE(PageRangeStringValidate("1 2..4  9", 0x01, error, sizeof error));
  EXPECT_TRUE(PageRangeStringValidate("", 0x01, error, sizeof error));
  EXPECT_FALSE(PageRangeStringValidate("1 2-4 9", 0x01, error, sizeof error));
  EXPECT_STREQ(error, "2-4 9");
  // Cut to the buffer without splitting a UTF-8 character ("é" is two bytes).
  char small[5];
  EXPECT_FALSE(PageRangeStringValidate("1 ab\xC3\xA9z", 0x01, small, sizeof small));
  EXPECT_STREQ(small, "ab\xC3\xA9");
  EXPECT_FALSE(PageRangeStringValidate("1 abc\xC3\xA9", 0x01, small, sizeof small));
  EXPECT_STREQ(small, "abc");
  EXPECT_FALSE(PageRangeStringValidate("q", 0x01, nullptr, 0));
}

}  // namespace
