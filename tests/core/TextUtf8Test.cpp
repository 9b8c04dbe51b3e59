// UTF-8 rules: validity, code points, repair, trimming, and the 16-bit forms.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/text/SmartUnicode.h"
#include "core/text/Utf16.h"
#include "core/text/Utf8.h"
#include "core/text/Utf8Cut.h"

namespace {

TEST(Utf8Validity, TableOfCases) {
  struct Case {
    const char* bytes;
    int markMode;
    int valid;
  } cases[] = {
      {"plain ascii", 0, 1},
      {"\xC3\xA9", 0, 1},       // é
      {"\xC0\x80", 0, 0},       // overlong NUL
      {"\xC1\xBF", 0, 0},       // overlong
      {"\xE0\x9F\xBF", 0, 0},   // overlong 3-byte
      {"\xED\xA0\x80", 0, 0},   // surrogate
      {"\xEF\xBB\xBF", 0, 0},   // U+FEFF
      {"\xEF\xBB\xBFx", 1, 1},  // leading mark skipped
      {"x\xEF\xBB\xBF", 1, 0},  // a mark inside needs mode 2
      {"x\xEF\xBB\xBF", 2, 1},
      {"\xEF\xBF\xAE", 0, 0},          // U+FFEE
      {"\xEF\xBF\xBE", 0, 1},          // U+FFFE is accepted
      {"\xF0\x8F\xBF\xBF", 0, 0},      // overlong 4-byte
      {"\xF0\x9F\x98\x80", 0, 1},      // U+1F600
      {"\xF4\x8F\xBF\xBF", 0, 1},      // U+10FFFF
      {"\xF4\x90\x80\x80", 0, 0},      // above U+10FFFF
      {"\xF8\x88\x80\x80\x80", 0, 0},  // 5-byte form
      {"\xC3", 0, 0},                  // cut short
      {"\x80", 0, 0},                  // lone continuation
      {"\xFE", 0, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ValidUTF8String(c.bytes, -1, c.markMode), c.valid) << "bytes " << c.bytes << " mode " << c.markMode;
  // An explicit length counts a zero byte as a character and stops there.
  EXPECT_EQ(ValidUTF8String("a\0\xC3\xA9", 4, 0), 1);
  EXPECT_EQ(ValidUTF8String("\xC3\xA9", 1, 0), 0);
}

TEST(Utf8Ordinals, NextOrdinalStepsAndReplacement) {
  struct Case {
    const char* bytes;
    std::vector<ASUns32> codes;
  } cases[] = {
      {"A\xC3\xA9", {'A', 0xE9}},
      {"\xF0\x9F\x98\x80z", {0x1F600, 'z'}},
      {"\xC0\x80z", {'?', 'z'}},                      // bad 2-byte form: steps 2
      {"\x80\x81\x82z", {'?', 'z'}},                  // continuation run: one replacement
      {"\xF8\x88\x80\x80\x80\x80\x80z", {'?', 'z'}},  // 5-byte lead: length + 1 and continuations
      {"\xE2\x82", {'?'}},                            // cut short by the terminator
  };
  for (const Case& c : cases) {
    std::vector<ASUns32> got;
    const char* p = c.bytes;
    while (*p) got.push_back(NextUTF8Ordinal(&p, '?'));
    EXPECT_EQ(got, c.codes) << c.bytes;
    EXPECT_EQ(NextUTF8Ordinal(&p, '?'), 0u);  // the end stays the end
  }
}

TEST(Utf8Ordinals, EncodeEveryLength) {
  struct Case {
    ASUns32 code;
    const char* bytes;
  } cases[] = {{0x41, "A"},
               {0xE9, "\xC3\xA9"},
               {0x20AC, "\xE2\x82\xAC"},
               {0x1F600, "\xF0\x9F\x98\x80"},
               {0x200000, "\xF8\x88\x80\x80\x80"},
               {0x4000000, "\xFC\x84\x80\x80\x80\x80"}};
  for (const Case& c : cases) {
    char buf[8];
    EXPECT_EQ(UnicodeOrdinalToUTF8(c.code, buf), static_cast<int>(std::strlen(c.bytes)));
    EXPECT_STREQ(buf, c.bytes);
  }
}

TEST(Utf8Counting, CharactersAndFirstCharacter) {
  EXPECT_EQ(CountCharactersInUTF8StringTerm("a\xC3\xA9\xE2\x82\xAC"), 3);
  EXPECT_EQ(UTF8CharBytes(""), 0);
  EXPECT_EQ(UTF8CharBytes("\xE2\x82\xAC"), 3);
  EXPECT_EQ(UTF8CharBytes("\xE2\x82"), 0);
  EXPECT_EQ(UTF8CharBytes("\x80"), 0);
}

TEST(Utf8Repair, RecoverBadBytes) {
  char buf[] =
      "a\xC3\xC3\xA9"
      "b";
  long len = 5;
  RecoverBadUTF8String(buf, &len, '?');
  EXPECT_EQ(len, 3);
  EXPECT_EQ(std::string(buf, 3), "a?b");

  char tail[] = "ok\xE2\x82";
  long tailLen = 4;
  RecoverBadUTF8String(tail, &tailLen, '?');
  EXPECT_EQ(std::string(tail, static_cast<size_t>(tailLen)), "ok?");
}

TEST(Utf8Repair, TrimsNeverCutACharacter) {
  char a[] = "caf\xC3\xA9";
  EXPECT_EQ(TrimOneUTF8CharFromEndTerm(a), 1);
  EXPECT_STREQ(a, "caf");
  char b[] = "caf\xC3";
  EXPECT_EQ(TrimOneUTF8CharFromEndTerm(b), 1);
  EXPECT_STREQ(b, "caf");
  char empty[] = "";
  EXPECT_EQ(TrimOneUTF8CharFromEndTerm(empty), 0);

  char cut[] = "x\xE2\x82";
  EXPECT_EQ(CleanedUpFinalUTF8BytesTerm(cut), 1);
  EXPECT_STREQ(cut, "x");
  char fine[] = "x\xE2\x82\xAC";
  EXPECT_EQ(CleanedUpFinalUTF8BytesTerm(fine), 0);
  EXPECT_STREQ(fine, "x\xE2\x82\xAC");
  char only[] = "\x80\x80";
  EXPECT_EQ(CleanedUpFinalUTF8BytesTerm(only), 1);
  EXPECT_STREQ(only, "");

  char small[4];
  EXPECT_EQ(UTF8CopyTerm(small, sizeof small, "ab\xC3\xA9"), 2u);  // é would need bytes 3 and 4
  EXPECT_STREQ(small, "ab");
}

// The one cut of a text to a byte length: a character that would pass the
// limit is left out whole, so the result is always valid UTF-8.
TEST(Utf8Repair, CutToALengthLeavesOutACharacterThatWouldPassIt) {
  const std::string letters(99, 'a');
  struct Case {
    std::string text;
    std::size_t limit;
    std::string expected;
  };
  for (const Case& c : {Case{letters + "\xC3\xA9", 100, letters},  // a 99-letter name and "é"
                        Case{letters + "\xC3\xA9", 101, letters + "\xC3\xA9"}, Case{"x\xF0\x9F\x98\x80y", 4, "x"},
                        Case{"x\xF0\x9F\x98\x80y", 5, "x\xF0\x9F\x98\x80"}, Case{"abc", 3, "abc"}, Case{"abc", 0, ""},
                        Case{"", 5, ""}}) {
    const std::string cut = UTF8Cut(c.text, c.limit);
    EXPECT_EQ(cut, c.expected) << c.text.size() << " to " << c.limit;
    EXPECT_NE(ValidUTF8String(cut.c_str(), static_cast<long>(cut.size()), 0), 0);
  }
}

TEST(Utf8Sets, AllCharsInSet) {
  EXPECT_EQ(AllUtf8CharsInString("0123", "0123456789"), 1);
  EXPECT_EQ(AllUtf8CharsInString("12a", "0123456789"), 0);
  EXPECT_EQ(AllUtf8CharsInString("\xC3\xA9", "a\xC3\xA9"), 1);
  EXPECT_EQ(AllUtf8CharsInString("1\xC3", "0123456789"), 1);  // cut short: ends the check
}

std::vector<unsigned char> Bytes(std::initializer_list<int> list) {
  std::vector<unsigned char> v;
  for (int b : list) v.push_back(static_cast<unsigned char>(b));
  return v;
}

TEST(Utf16, SurrogatePairsBothWays) {
  unsigned char be[16];
  long n = UTF8ToUTF16BE("\xF0\x9F\x98\x80", -1, be, sizeof be, '?');
  ASSERT_EQ(n, 4);
  EXPECT_EQ(std::vector<unsigned char>(be, be + 4), Bytes({0xD8, 0x3D, 0xDE, 0x00}));

  auto pair = Bytes({0xD8, 0x3D, 0xDE, 0x00});
  char out[16];
  EXPECT_EQ(UTF16BEToUTF8(pair.data(), 4, out, sizeof out), 4);
  EXPECT_STREQ(out, "\xF0\x9F\x98\x80");

  // A mark is skipped; a first unit without its second ends the conversion.
  auto marked = Bytes({0xFE, 0xFF, 0x00, 0x41, 0xD8, 0x3D});
  EXPECT_EQ(UTF16BEToUTF8(marked.data(), 6, out, sizeof out), 1);
  EXPECT_STREQ(out, "A");
  // Lone surrogates never become invalid UTF-8.
  auto lone = Bytes({0xDE, 0x00, 0x00, 0x42, 0xD8, 0x3D, 0x00, 0x43});
  UTF16BEToUTF8(lone.data(), 8, out, sizeof out);
  EXPECT_STREQ(out,
               "\xEF\xBF\xBD"
               "B\xEF\xBF\xBD"
               "C");
  EXPECT_EQ(ValidUTF8String(out, -1, 0), 1);

  // UCS-2 has no pairs: the character becomes the replacement.
  EXPECT_EQ(UTF8ToUCS2("\xF0\x9F\x98\x80", -1, be, sizeof be, '?'), 2);
  EXPECT_EQ(std::vector<unsigned char>(be, be + 2), Bytes({0x00, '?'}));
}

TEST(Utf16, BuffersStopBeforeAWholeCharacter) {
  unsigned char be[8];
  // Two bytes of room are left after "AA", not four: the pair is not split.
  long n = UTF8ToUTF16BETerm("AA\xF0\x9F\x98\x80", be, sizeof be, '?');
  EXPECT_EQ(n, 6);
  EXPECT_EQ(be[4], 0);
  EXPECT_EQ(be[5], 0);
  char out[4];
  auto euro = Bytes({0x00, 0x41, 0x20, 0xAC});
  EXPECT_EQ(UTF16BEToUTF8(euro.data(), 4, out, sizeof out), 1);  // € needs 3 more bytes
  EXPECT_STREQ(out, "A");
  EXPECT_EQ(UTF16BEToUTF8BytesNeeded(euro.data(), 4), 4);
  EXPECT_EQ(UTF8ToUCS2BytesNeededTerm("a\xC3\xA9"), 6);

  ASUns16 units[8];
  long bytes = UTF8ToPlatformUnicodeTerm("h\xC3\xA9", units, sizeof units, '?');
  EXPECT_EQ(bytes, 6);
  EXPECT_EQ(units[1], 0xE9);
  EXPECT_EQ(CountCharactersTo16BitZero(units), 2);
  char back[8];
  EXPECT_EQ(PlatformUnicodeToUTF8Term(units, 4, back, sizeof back), 4);
  EXPECT_STREQ(back, "h\xC3\xA9");
}

TEST(SmartUnicode, RecognisesTheForm) {
  struct Case {
    std::vector<unsigned char> data;
    long result;
    const char* text;
  } cases[] = {
      {Bytes({0x41, 0x00, 0x42, 0x00}), 3, "AB"},
      {Bytes({0x00, 0x41, 0x00, 0x42}), 3, "AB"},
      {Bytes({0xFF, 0xFE, 0x41, 0x00}), 2, "A"},
      {Bytes({0xFE, 0xFF, 0x00, 0x41}), 2, "A"},
      {Bytes({0xEF, 0xBB, 0xBF, 0x41}), 2, "A"},
      {Bytes({0x41, 0xC3, 0xA9}), 4, "A\xC3\xA9"},
      {Bytes({0x41, 0xC3, 0xC3}), -1, ""},  // no zero bytes and not UTF-8: no text
      // A surrogate pair is one character; half a pair is none.
      {Bytes({0xFE, 0xFF, 0xD8, 0x3D, 0xDE, 0x00}), 5, "\xF0\x9F\x98\x80"},
      {Bytes({0xFF, 0xFE, 0x3D, 0xD8, 0x00, 0xDE}), 5, "\xF0\x9F\x98\x80"},
      {Bytes({0xFE, 0xFF, 0xD8, 0x3D, 0x00, 0x41}), 5,
       "\xEF\xBF\xBD"
       "A"},
  };
  for (const Case& c : cases) {
    char out[16] = "";
    long n = SmartUnicodeToUTF8(c.data.data(), static_cast<long>(c.data.size()), out, sizeof out, 1);
    EXPECT_EQ(n, c.result);
    if (n > 0) {
      EXPECT_STREQ(out, c.text);
      EXPECT_EQ(SmartUnicodeToUTF8(c.data.data(), static_cast<long>(c.data.size()), nullptr, 0, 1), n);
    }
  }
  // A small buffer keeps whole characters only.
  auto e = Bytes({0x61, 0xC3, 0xA9});
  char two[3];
  EXPECT_EQ(SmartUnicodeToUTF8(e.data(), 3, two, sizeof two, 1), 2);
  EXPECT_STREQ(two, "a");
}

}  // namespace
