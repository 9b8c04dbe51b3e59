// Single-byte encodings, cross-checked against iconv's CP1252 and MACINTOSH.
#include <gtest/gtest.h>

#include <iconv.h>

#include <string>

#include "core/text/PlatformNative.h"
#include "core/text/SingleByte.h"
#include "core/text/SingleByteTables.h"
#include "core/text/Utf8.h"

namespace {

// The code point iconv gives for one byte, or -1 when it refuses the byte.
long IconvCodePoint(const char* encoding, unsigned char byte) {
  iconv_t cd = iconv_open("UTF-32BE", encoding);
  if (cd == reinterpret_cast<iconv_t>(-1)) return -2;
  char in[1] = {static_cast<char>(byte)};
  unsigned char out[8] = {};
  char* inp = in;
  char* outp = reinterpret_cast<char*>(out);
  size_t inLeft = 1, outLeft = sizeof out;
  size_t r = iconv(cd, &inp, &inLeft, &outp, &outLeft);
  iconv_close(cd);
  if (r == static_cast<size_t>(-1) || outLeft != 4) return -1;
  return (long(out[0]) << 24) | (long(out[1]) << 16) | (long(out[2]) << 8) | out[3];
}

// Bytes where the tables differ from iconv on purpose: 0x00 reads as "?" and
// 0x18-0x1F as the PDF accents in every table.
bool FixedLowByte(int b) { return b == 0 || (b >= 0x18 && b <= 0x1F); }

TEST(SingleByteTables, WinAnsiMatchesCP1252) {
  for (int b = 0; b < 256; ++b) {
    if (FixedLowByte(b)) continue;
    long expected = IconvCodePoint("CP1252", static_cast<unsigned char>(b));
    ASSERT_NE(expected, -2) << "iconv lacks CP1252";
    if (expected < 0) {
      EXPECT_EQ(kWinAnsiToUnicode[b], 0xFFFF) << "byte " << b;  // undefined in both
    } else {
      EXPECT_EQ(kWinAnsiToUnicode[b], expected) << "byte " << b;
    }
  }
  for (int b : {0x81, 0x8D, 0x8F, 0x90, 0x9D}) EXPECT_EQ(kWinAnsiToUnicode[b], 0xFFFF);
}

TEST(SingleByteTables, MacRomanMatchesMacintosh) {
  for (int b = 0; b < 256; ++b) {
    if (FixedLowByte(b)) continue;
    if (b == 0xDB || b == 0xF0) continue;  // euro sign and U+F8FF, fixed by the encoding's definition
    // Mac OS Roman maps 0xC6 to INCREMENT (U+2206); glibc's older table has
    // GREEK CAPITAL DELTA there.
    if (b == 0xC6) continue;
    long expected = IconvCodePoint("MACINTOSH", static_cast<unsigned char>(b));
    ASSERT_GE(expected, 0) << "byte " << b;
    EXPECT_EQ(kMacRomanToUnicode[b], expected) << "byte " << b;
  }
  EXPECT_EQ(kMacRomanToUnicode[0xDB], 0x20AC);
  EXPECT_EQ(kMacRomanToUnicode[0xF0], 0xF8FF);
  EXPECT_EQ(kMacRomanToUnicode[0xC6], 0x2206);
}

TEST(SingleByteTables, LowBytesInEveryTable) {
  const ASUns16 accents[8] = {0x02D8, 0x02C7, 0x02C6, 0x02D9, 0x02DD, 0x02DB, 0x00B0, 0x02DC};
  for (const ASUns16* table : {kWinAnsiToUnicode, kMacRomanToUnicode, kPDFDocToUnicode}) {
    EXPECT_EQ(table[0], '?');
    for (int i = 0; i < 8; ++i) EXPECT_EQ(table[0x18 + i], accents[i]);
  }
  for (int b : {0x7F, 0x9F, 0xAD}) EXPECT_EQ(kPDFDocToUnicode[b], 0xFFFD);
  EXPECT_EQ(kPDFDocToUnicode[0xA0], 0x20AC);
  EXPECT_EQ(kPDFDocToUnicode[0x80], 0x2022);
}

TEST(SingleByteConversions, FromUTF8) {
  struct Case {
    const char* utf8;
    const char* win;
    const char* mac;
  } cases[] = {
      {"\xE2\x80\x99", "\x92", "\xD5"},                   // U+2019
      {"\xE2\x80\x9A", "\x82", "\xE2"},                   // U+201A
      {"\xE2\x82\xAC", "\x80", "?"},                      // euro sign: PDF's MacRomanEncoding has /currency at 0xDB
      {"\xCF\x80", "?", "?"},                             // pi: Mac OS Roman 0xB9, no glyph name there in PDF
      {"\xE2\x89\xA4", "?", "?"},                         // less-than or equal
      {"\xE2\x88\x9E", "?", "?"},                         // infinity
      {"\xCE\xA9", "?", "?"},                             // Omega
      {"\xE2\x89\xA0", "?", "?"},                         // not equal
      {"\xC4\x80", "?", "?"},                             // U+0100
      {"\xEF\xA3\xBF", "?", "?"},                         // U+F8FF, the Apple logo
      {"\xEF\xAC\x81\xE2\x80\xA0", "?\x86", "\xDE\xA0"},  // fi ligature and dagger: named alike
      {"a\xC3\xA9", "a\xE9", "a\x8E"},
      {"\xC3", "?", "?"},  // invalid UTF-8
  };
  for (const Case& c : cases) {
    char buf[16];
    UTF8ToWinANSITerm(c.utf8, buf, sizeof buf);
    EXPECT_STREQ(buf, c.win) << c.utf8;
    UTF8ToMacRomanTerm(c.utf8, buf, sizeof buf);
    EXPECT_STREQ(buf, c.mac) << c.utf8;
  }
  char small[3];
  EXPECT_EQ(UTF8ToWinANSITerm("abcdef", small, sizeof small), 3);
  EXPECT_STREQ(small, "ab");
  EXPECT_EQ(UTF8ToWinANSIBytesNeededTerm("a\xC3\xA9"), 3);

  EXPECT_EQ(IsLosslessUTF8ToWinANSITerm(""), 1);
  EXPECT_EQ(IsLosslessUTF8ToWinANSITerm("caf\xC3\xA9 \xE2\x82\xAC"), 1);
  EXPECT_EQ(IsLosslessUTF8ToWinANSITerm("\xC4\x80"), 0);
  EXPECT_EQ(IsLosslessUTF8ToWinANSITerm("\xC3"), 0);
  EXPECT_EQ(IsLosslessUTF8ToMacRomanTerm("\xEF\xA3\xBF"), 0);
  EXPECT_EQ(IsLosslessUTF8ToMacRomanTerm("Price: \xE2\x82\xAC"
                                         "12"),
            0);
  EXPECT_EQ(IsLosslessUTF8ToMacRomanTerm("\xEF\xAC\x81"), 1);
}

TEST(SingleByteConversions, ToPlatformUnicode) {
  const unsigned char win[] = {0x41, 0x81, 0x80};
  ASUns16 out[8] = {};
  EXPECT_EQ(WinAnsiEncodingToPlatformUnicode(win, 3, out, 8, '?'), 6);
  EXPECT_EQ(out[1], '?');
  EXPECT_EQ(out[2], 0x20AC);
  EXPECT_EQ(WinAnsiEncodingToPlatformUnicode(win, 3, out, 2, '?'), 4);  // limit counts units

  const unsigned char mac[] = {0xDB};
  EXPECT_EQ(MacRomanEncodingToPlatformUnicode(mac, 1, out, 8), 2);
  EXPECT_EQ(out[0], 0x20AC);

  const unsigned char doc[] = {0x80, 0x41};
  EXPECT_EQ(PDFDocEncodingToPlatformUnicode(doc, 2, out, 8), 4);
  EXPECT_EQ(out[0], 0x2022);
  const unsigned char be[] = {0xFE, 0xFF, 0x00, 0x41, 0x20, 0xAC, 0x00};
  EXPECT_EQ(PDFDocEncodingToPlatformUnicode(be, 7, out, 8), 4);  // odd tail dropped
  EXPECT_EQ(out[0], 0x41);
  EXPECT_EQ(out[1], 0x20AC);
  EXPECT_EQ(PDFDocEncodingToPlatformUnicode(be, 7, out, 3), 2);  // limit counts bytes here
}

TEST(PlatformNative, CheckedCopies) {
  // Native text is UTF-8 here: valid characters pass, invalid ones are replaced.
  const char* text = "Caf\xC3\xA9 \xE2\x82\xAC \xC3 x";
  long needed = UTF8ToPlatformNativeBytesNeededTerm(text);
  EXPECT_EQ(needed, 14);
  std::string native(static_cast<size_t>(needed), '\0');
  EXPECT_EQ(UTF8ToPlatformNativeTerm(text, native.data(), needed, '?'), needed);
  EXPECT_STREQ(native.c_str(), "Caf\xC3\xA9 \xE2\x82\xAC ? x");
  char small[5];
  EXPECT_EQ(PlatformNativeToUTF8Term("Caf\xC3\xA9!", small, sizeof small, '?'), 4);  // é does not fit whole
  EXPECT_STREQ(small, "Caf");

  ASUns16 units[16];
  EXPECT_EQ(PlatformNativeToPlatformUnicodeTerm("a\xE2\x82\xAC", units, sizeof units, '?'), 6);
  EXPECT_EQ(units[1], 0x20AC);
  char again[8];
  EXPECT_EQ(PlatformUnicodeToPlatformNativeTerm(units, again, sizeof again, '?'), 5);
  EXPECT_STREQ(again, "a\xE2\x82\xAC");
}

}  // namespace
