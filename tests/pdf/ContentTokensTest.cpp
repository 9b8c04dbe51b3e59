// Operand readers and operator codes of content text.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "host/api/HostCalls.h"
#include "pdf/ContentTokens.h"

namespace {

// Runs the readers of content text over short literals and checks both what they return and where
// they stop. Each literal goes into a Text, which owns the characters and keeps a cursor into
// them; a reader gets the cursor's address and the end, and moves the cursor past what it has
// read. Failures are checked as codes, caught by RaisedBy from the thrown host exception, or as
// the null atom, a null pointer or -1 where the reader does not raise. The cursor points into the
// object's own string, so a Text is used where it was made and not copied.
struct Text {
  std::string s;
  const char* cursor;
  // The cursor is taken from the member s, not from the parameter, which has been moved from; this
  // relies on s being declared before cursor.
  explicit Text(std::string text) : s(std::move(text)), cursor(s.data()) {}
  const char** at() { return &cursor; }
  const char* end() const { return s.data() + s.size(); }
};

// Gives 0 when f returns normally, so a reader that fails to raise shows up as a mismatch;
// exceptions of other types pass through and fail the test.
ASErrorCode RaisedBy(const std::function<void()>& f) {
  try {
    f();
  } catch (const HostException& e) {
    return e.code();
  }
  return 0;
}

std::string ErrorText(ASErrorCode code) {
  char buffer[200];
  ASGetErrorString(code, buffer, sizeof buffer);
  return buffer;
}

TEST(ContentTokens, CharacterClasses) {
  for (int c : {0, 9, 10, 12, 13, 32}) EXPECT_EQ(charClass[c], kCharWhiteSpace) << c;
  for (char c : std::string("%(/<>[]{}")) EXPECT_EQ(charClass[static_cast<unsigned char>(c)], kCharDelimiter) << c;
  // In this table the closing parenthesis is a regular character, unlike the other brackets, and
  // so are the vertical tab (11) and the bytes tried from 128 up.
  for (int c : {int(')'), int('a'), int('0'), 11, 128, 255}) EXPECT_EQ(charClass[c], kCharRegular) << c;
}

TEST(ContentTokens, ClassifyPDFVerb) {
  // Only a whole operator counts: a beginning such as "T" or "BD" and a longer word such as "Tjx"
  // are unknown. Case matters, as "cm" and "CM" show, while empty and null text give kVerbNone.
  const struct {
    const char* text;
    EPDFVerb code;
  } cases[] = {
      {"T", kVerbUnknown},       {"BD", kVerbUnknown}, {"TJ", kVerb_TJ},     {"Tj", kVerb_Tj},      {"scn", kVerb_scn},
      {"sc", kVerb_sc},          {"", kVerbNone},      {nullptr, kVerbNone}, {"Tjx", kVerbUnknown}, {"b", kVerb_b},
      {"\"", kVerb_DoubleQuote}, {"'", kVerb_Quote},   {"sh", kVerb_sh},     {"ri", kVerb_ri},      {"EI", kVerb_EI},
      {"cm", kVerb_cm},          {"CM", kVerbUnknown}, {"BDC", kVerb_BDC},   {"W*", kVerb_WStar},   {"y", kVerb_y},
  };
  for (const auto& c : cases) EXPECT_EQ(ClassifyPDFVerb(c.text), c.code) << (c.text ? c.text : "(null)");
  // Pins the enumerator's number, so an entry added before it in the enumeration fails here.
  EXPECT_EQ(static_cast<int>(kVerb_sh), 74);
}

TEST(ContentTokens, NumbersAndTheirErrors) {
  // Leading white space and comments are skipped, and reading stops at the first character that
  // cannot continue the number: "1.2.3" gives 1.2 and "0.125x" gives 0.125.
  const struct {
    const char* text;
    double value;
  } doubles[] = {
      {"-.5", -0.5}, {"5.", 5}, {"  12.25 ", 12.25}, {"+3", 3}, {"1.2.3", 1.2}, {"%c\n7", 7}, {"0.125x", 0.125},
  };
  for (const auto& c : doubles) {
    Text t(c.text);
    EXPECT_DOUBLE_EQ(ParseGetDouble(t.at(), t.end()), c.value) << c.text;
  }
  Text fixed("-1.5");
  // In 16.16 fixed point, -1.5 * 65536 is -98304.
  EXPECT_EQ(ParseGetFixed(fixed.at(), fixed.end()), -98304);
  Text fixedEdge("32767.499");
  // The cast drops the fraction, so the reader has to truncate rather than round. This value is
  // still accepted, while 32767.5 below is out of range.
  EXPECT_EQ(ParseGetFixed(fixedEdge.at(), fixedEdge.end()), static_cast<ASFixed>(32767.499 * 65536.0));

  // None of these holds a digit; a lone sign or point is not read as zero.
  for (const char* bad : {"abc", ".", "", "-", "  "}) {
    Text t(bad);
    const ASErrorCode code = RaisedBy([&] { ParseGetFixed(t.at(), t.end()); });
    EXPECT_EQ(code, ContentErrorExpectedNumber()) << bad;
  }
  EXPECT_EQ(ErrorText(ContentErrorExpectedNumber()),
            "Internal error in PDF page contents - expected a number, found something else.");
  for (const char* big : {"32767.5", "-40000", "999999999999999999999999"}) {
    Text t(big);
    EXPECT_EQ(RaisedBy([&] { ParseGetFixed(t.at(), t.end()); }), ContentErrorNumberRange()) << big;
  }
  EXPECT_EQ(ErrorText(ContentErrorNumberRange()), "Internal error in PDF page contents - number out of range.");

  Text integer(" 42.7");
  EXPECT_EQ(ParseGetInteger(integer.at(), integer.end()), 42);
  // The integer reader stops at the point instead of skipping the fraction, so ".7" is left for
  // the next read.
  EXPECT_EQ(*integer.cursor, '.');
  // Integers are held to the same range as fixed numbers: 32768 is one more than a signed 16-bit
  // whole part can hold.
  Text bigInteger("32768");
  EXPECT_EQ(RaisedBy([&] { ParseGetInteger(bigInteger.at(), bigInteger.end()); }), ContentErrorNumberRange());

  // This variant returns 0 and sets the flag instead of raising. It does not reset the flag on
  // success, so a caller can read several operands and test once, but must start with false.
  bool bad = false;
  Text nothing("Tj");
  EXPECT_EQ(ParseGetDoubleNoException(nothing.at(), nothing.end(), &bad), 0);
  EXPECT_TRUE(bad);
  Text good("3");
  EXPECT_EQ(ParseGetDoubleNoException(good.at(), good.end(), &bad), 3);
  EXPECT_TRUE(bad) << "the flag is never cleared";
}

TEST(ContentTokens, MatricesAndRectangles) {
  Text m("1 0 0 1 72.5 -10 cm");
  ASFixedMatrix fm;
  ParseGetMatrix(&fm, m.at(), m.end());
  EXPECT_EQ(fm.a, fixedOne);
  // 72.5 is 72 * 65536 + 32768, or 4751360, in fixed point.
  EXPECT_EQ(fm.h, 72 * fixedOne + fixedOne / 2);
  EXPECT_EQ(fm.v, -10 * fixedOne);
  Text r("612 792 0 0");
  ASFixedRect fr;
  ParseGetFixed4(&fr, r.at(), r.end());
  // The numbers are stored in the order read, without sorting the corners, so left stays 612 and
  // top 792.
  EXPECT_EQ(fr.left, 612 * fixedOne);
  EXPECT_EQ(fr.top, 792 * fixedOne);
  EXPECT_EQ(fr.bottom, 0);
  Text dm("2 0 0 2 0.25 0.5");
  SZvDoubleMatrix d;
  ParseGetDoubleMatrix(&d, dm.at(), dm.end());
  EXPECT_EQ(d.a, 2);
  EXPECT_EQ(d.v, 0.5);
  // The sixth number is missing, so the last read meets the end of the text and raises.
  Text shortMatrix("1 0 0 1 5");
  EXPECT_EQ(RaisedBy([&] { ParseGetMatrix(&fm, shortMatrix.at(), shortMatrix.end()); }), ContentErrorExpectedNumber());
}

TEST(ContentTokens, Names) {
  Text hex("/A#42C ");
  // "#42" is the byte 0x42, 'B'. The cursor stays on the space that ends the name.
  EXPECT_EQ(ParseGetNameAtom(hex.at(), hex.end()), ASAtomFromString("ABC"));
  EXPECT_EQ(*hex.cursor, ' ');
  // The text ends inside the escape with nothing to end the name, and the result is the null atom,
  // not a partial name.
  Text atEnd("/A#4");
  EXPECT_EQ(ParseGetNameAtom(atEnd.at(), atEnd.end()), ASAtomNull);
  Text lone("/A#4x ");
  EXPECT_EQ(ParseGetNameAtom(lone.at(), lone.end()), ASAtomFromString("A#4x"));
  Text empty("/ x");
  EXPECT_EQ(ParseGetNameAtom(empty.at(), empty.end()), ASAtomNull);
  Text notName("12 /F1");
  EXPECT_EQ(ParseGetNameAtom(notName.at(), notName.end()), ASAtomNull);
  // A name keeps its first 254 characters, but the cursor still passes all 300, so the rest is not
  // taken for the next token.
  Text longName("/" + std::string(300, 'x') + " ");
  EXPECT_EQ(ParseGetNameAtom(longName.at(), longName.end()), ASAtomFromString(std::string(254, 'x').c_str()));
  EXPECT_EQ(*longName.cursor, ' ');

  Text next("  % c\n/F1");
  EXPECT_TRUE(ParseNameNext(next.at(), next.end()));
  Text nameEnd("/F1 12 Tf");
  EXPECT_TRUE(ParseFoundNameEnd(nameEnd.at(), nameEnd.end()));
  EXPECT_EQ(nameEnd.cursor - nameEnd.s.data(), 3);
  // A name that runs into the end of the text has no end yet, hence false.
  Text nameToEnd("/F1");
  EXPECT_FALSE(ParseFoundNameEnd(nameToEnd.at(), nameToEnd.end()));

  // "/Subtypex" must not match, so whole names are compared. The result points at the value
  // itself, past the white space after the key.
  const std::string dict = "<</Type /XObject /Subtypex 1 /Subtype /Form (a /Subtype b)>>";
  const char* v = ParseSearchNameValue(dict.data(), dict.data() + dict.size(), "Subtype");
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(std::string(v, 5), "/Form");
  EXPECT_EQ(ParseSearchNameValue(dict.data(), dict.data() + dict.size(), "Length"), nullptr);
  // A key with nothing after it has no value to point at.
  const std::string last = "/Subtype";
  EXPECT_EQ(ParseSearchNameValue(last.data(), last.data() + last.size(), "Subtype"), nullptr);
}

// Names written into content are spelt so that readers decode them to the
// name again: '#', delimiters, white space and bytes outside printable ASCII
// as "#xx", everything else as it is.
TEST(ContentTokens, NamesSpeltForContentDecodeToThemselves) {
  // The double quote is not a delimiter and stays. A space, 0x20, becomes "#20", hex digits are
  // written in upper case, and the bytes C3 A9 are escaped one by one.
  struct Case {
    std::string name, text;
  } const cases[] = {
      {"Im0", "Im0"},
      {"Im#", "Im#23"},
      {"Im\"", "Im\""},
      {"A B", "A#20B"},
      {"a/b(c)[d]<e>{f}%", "a#2Fb#28c#29#5Bd#5D#3Ce#3E#7Bf#7D#25"},
      {"\xC3\xA9", "#C3#A9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string text = ContentNameText(c.name);
    EXPECT_EQ(text, c.text);
    EXPECT_EQ(ParseDecodeName(text.data(), text.data() + text.size()), c.name);
  }
  // A stray '#' (no two hex digits after it) stands for itself.
  const std::string stray = "Im#x#1";
  EXPECT_EQ(ParseDecodeName(stray.data(), stray.data() + stray.size()), "Im#x#1");
}

TEST(ContentTokens, Strings) {
  // A length of -1 means no complete string was found. A missing last hex digit counts as 0, so
  // "<4>" is 0x40. An octal escape takes at most three digits, so "\0053" is byte 5 and then '3',
  // and "\777", 511, keeps its low eight bits, 255. An unknown escape such as "\q" loses only its
  // backslash.
  const struct {
    const char* text;
    ASInt32 length;
    std::string value;
  } cases[] = {
      {"<48656c6c6f>", 5, "Hello"},
      {"<4 8>", -1, ""},
      {"(a\\101b)", 3, "aAb"},
      {"(x(a)b\\)y)", 7, "x(a)b)y"},
      {"<4>", 1, "\x40"},
      {"(\\n\\r\\t\\b\\f\\\\\\q)", 7, "\n\r\t\b\f\\q"},
      {"(\\0053)", 2, "\0053"},
      {"(\\777)", 1, "\xff"},
      {"(unterminated", -1, ""},
      {"<4142", -1, ""},
      {"/Name", -1, ""},
      {"", -1, ""},
  };
  for (const auto& c : cases) {
    Text t(c.text);
    char buffer[32] = {};
    const ASInt32 n = ParseGetString(t.at(), t.end(), buffer, sizeof buffer);
    EXPECT_EQ(n, c.length) << c.text;
    // A length of -1 must not reach the string constructor, where it would become a huge size.
    if (n > 0) {
      EXPECT_EQ(std::string(buffer, n), c.value) << c.text;
    }
  }
  Text small("(abcdef)");
  char two[3] = {'-', '-', '-'};
  // The return value is the full length, 6, although only two bytes fit. The third byte keeps its
  // '-', so nothing, not even a terminator, is written past the given size.
  EXPECT_EQ(ParseGetString(small.at(), small.end(), two, 2), 6);
  EXPECT_EQ(std::string(two, 3), "ab-");
  Text noBuffer("(abc)");
  // With no buffer the call only measures, so a caller can ask for the length first.
  EXPECT_EQ(ParseGetString(noBuffer.at(), noBuffer.end(), nullptr, 0), 3);
}

}  // namespace
