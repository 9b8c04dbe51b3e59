// Comparison orders and the checked formatter.
#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <string>

#include "core/text/TextCompare.h"
#include "core/text/TextFormat.h"
#include "core/text/Utf8.h"

namespace {

// The expected order is compared with EXPECT_EQ, so the result must be exactly -1, 0 or 1, not
// just the right sign. Digit runs count by value: "page9" sorts before "page10", "file007" equals
// "file7", and "2.10" follows "2.9" because 10 > 9.
TEST(SmartDigits, TableOfOrders) {
  struct Case {
    const char* a;
    const char* b;
    int order;
  } cases[] = {
      {"page9", "page10", -1},
      {"page10", "page9", 1},
      {"word2", "WORD10", -1},
      {"2.9", "2.10", -1},
      {"2.10", "2.9", 1},
      {"file007", "file7", 0},
      {"file000", "file0", 0},
      {"abc", "ABC", 0},
      {"abc", "abd", -1},
      {"abc", "abcd", -1},
      {"abcd", "abc", 1},
      {"", "", 0},
      {"", "a", -1},
      {"a", "", 1},
      {"1", ".", 1},
      {"1", "a", -1},
      {".", "a", -1},
      {"a", ".", 1},
      {"\xC3\x89t\xC3\xA9", "\xC3\xA9T\xC3\x89", 0},  // caseless beyond ASCII
  };
  for (const Case& c : cases) EXPECT_EQ(Utf8SmartDigitsCompare(c.a, c.b), c.order) << c.a << " vs " << c.b;
  // Only the sign is checked for this comparison.
  EXPECT_LT(CompareUTF8Strings("a", "\xC3\xA9"), 0);
  EXPECT_EQ(CompareUTF8Strings("x", "x"), 0);
}

TEST(Formatter, MatchingFormatsWrite) {
  char buf[64];
  // The returned length leaves out the terminator: 2 + 1 + 5 + 1 + 2 + 1 + 5 = 17.
  EXPECT_EQ(SPrintfUnboundedProcIS(buf, sizeof buf, "%d pages of %s", 12, "a.pdf"), 17);
  EXPECT_STREQ(buf, "12 pages of a.pdf");
  EXPECT_EQ(SPrintfUnboundedProcD(buf, sizeof buf, "%.2f%%", 12.345), 6);
  EXPECT_STREQ(buf, "12.35%");
  SPrintfUnboundedProcI64(buf, sizeof buf, "%lld", static_cast<ASInt64>(-5000000000LL));
  EXPECT_STREQ(buf, "-5000000000");
  // The value is above the signed 64-bit maximum, so a signed conversion would print a negative
  // number.
  SPrintfUnboundedProcU64(buf, sizeof buf, "%llu", static_cast<ASUns64>(18000000000000000000ULL));
  EXPECT_STREQ(buf, "18000000000000000000");
  SPrintfUnboundedProcI(buf, sizeof buf, "%08x|%-4d|%c", -1);  // one argument, three conversions
  EXPECT_STREQ(buf, "");
  SPrintfUnboundedProcIII(buf, sizeof buf, "%08x|%-4d|%c", -1, 7, 'A');
  EXPECT_STREQ(buf, "ffffffff|7   |A");
  SPrintfUnboundedProcSSDDDDS(buf, sizeof buf, "%s%s%g %g %g %g%s", "[", "", 1.0, 2.5, 0.0, -1.0, "]");
  EXPECT_STREQ(buf, "[1 2.5 0 -1]");
}

TEST(Formatter, RefusesMismatchesAndDangerousConversions) {
  struct Case {
    const char* format;
  } refused[] = {{"%s"},  {"%d %d"}, {"%n"},  {"%*d"},     {"%1$d"},    {"%ls"},          {"%p"},
                 {"%Lf"}, {"%"},     {"%d%"}, {"%.5000d"}, {"%99999d"}, {"no conversion"}};
  // Every format meets the same single integer: "%s" fails on type, "%d %d" on count, and "no
  // conversion" because the argument would go unused.
  const SFormatArg one[] = {SFormatArg(7)};
  for (const Case& c : refused) {
    // The buffer starts non-empty so that the check below proves a refusal clears it.
    char buf[16] = "untouched";
    EXPECT_EQ(FormatChecked(buf, sizeof buf, c.format, one, 1), -1) << c.format;
    EXPECT_STREQ(buf, "") << c.format;
  }
  EXPECT_FALSE(FormatMatchesArgs("%ld %hd %5.2d %%", one, 1));
  const SFormatArg two[] = {SFormatArg(7), SFormatArg(8)};
  // Plain int arguments satisfy the l and h length modifiers, and %% consumes none.
  EXPECT_TRUE(FormatMatchesArgs("%ld %hd %%", two, 2));
  EXPECT_FALSE(FormatMatchesArgs(nullptr, two, 0));
}

TEST(Formatter, BoundedTerminatedAndWholeCharacters) {
  // Six bytes hold "abc" and the terminator; the three-byte euro sign would fill the buffer and
  // leave no room for the zero.
  char buf[6];
  // The result is longer than the buffer: the length of the whole result is
  // returned and the buffer holds whole characters only.
  EXPECT_EQ(SPrintfUnboundedProcS(buf, sizeof buf, "%s!", "abc\xE2\x82\xAC"), 7);
  EXPECT_STREQ(buf, "abc");
  EXPECT_EQ(ValidUTF8String(buf, -1, 0), 1);
  // With room for one byte, only the terminator is written.
  char one[1] = {'x'};
  SPrintfUnboundedProcS(one, sizeof one, "%s", "abc");
  EXPECT_EQ(one[0], 0);
  char wide[32];
  SPrintfUnboundedProcS(wide, sizeof wide, "%s", nullptr);
  EXPECT_STREQ(wide, "(null)");
}

TEST(Formatter, DecimalPointWhateverTheLocale) {
  // Copied into a string because a later setlocale call may overwrite the text behind the returned
  // pointer.
  std::string previous = std::setlocale(LC_NUMERIC, nullptr);
  if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) GTEST_SKIP() << "no German locale";
  char buf[32];
  SPrintfUnboundedProcD(buf, sizeof buf, "%.1f", 1.5);
  // The locale is process-wide, so it is put back before later tests run.
  std::setlocale(LC_NUMERIC, previous.c_str());
  EXPECT_STREQ(buf, "1.5");
}

}  // namespace
