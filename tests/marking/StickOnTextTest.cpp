// The stick-on text engine: number templates, the number sequences of
// EveryNPages / RepeatNumber / AdvanceNumber, the placement of nine
// alignments under four turns, the measured rectangles, the exact bytes of
// one written text (mark, matrices, font, escapes, a two-byte string) and the
// fonts poppler finds in the result.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "PdfTestSupport.h"
#include "core/cabinet/ZvCab.h"
#include "core/text/SingleByte.h"
#include "engine/Alignment.h"
#include "engine/PageMerge.h"
#include "marking/StickOnText.h"

namespace {

class StickOnText : public ::testing::Test {
 protected:
  void SetUp() override { UseEnglishMessages(); }

  // A document of count pages with the page dictionary text; opened through the host.
  DocPtr Open(int count, const std::string& dict = "<< /MediaBox [0 0 200 300] >>") {
    std::vector<FixturePage> pages(static_cast<size_t>(count), FixturePage{dict, {"q Q"}});
    path_ = MakeFixturePdf(TestFolder("StickOnText") + "/in.pdf", pages);
    return OpenPdf(path_);
  }
  std::string path_;
};

TEST_F(StickOnText, NumberTemplates) {
  struct Case {
    const char* text;
    long long n;
    const char* formatted;  // "" when invalid
    // clang-format off
  } const cases[] = {
      {"1", 0, "1"},          {"1", 9, "10"},          {"007", 0, "007"},       {"007", 992, "999"},
      {"007", 993, "1000"},   {"0", 0, "0"},           {"999999999", 1, "1000000000"},
      {"1", -2, "-1"},        {"01", -2, "-01"},       {"001", -11, "-010"},
      {"12a", 0, ""},         {"", 0, ""},             {nullptr, 0, ""},        {"1234567890", 0, ""},
      {"a1", 0, ""},          {"-1", 0, ""},           {" 1", 0, ""},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text ? c.text : "(null)");
    EXPECT_EQ(FormatNumberByPageNumberTemplate(c.text, c.n), c.formatted);
    EXPECT_EQ(PageNumberTemplateIsValid(c.text), *c.formatted != '\0');
    char small[3];
    FormatNumberByPageNumberTemplate(c.text, c.n, small, sizeof small);
    EXPECT_EQ(std::string(small), std::string(c.formatted).substr(0, 2));
  }
  // The zero padding is printf's "%0*lld" at the template's width (one more
  // for a minus sign).
  for (const char* text : {"1", "007", "000000001", "123456789"}) {
    for (long long n : {0LL, 5LL, -5LL, -1000LL, 123456789012LL, -123456789012LL,
                        -9223372036854775807LL - 1 + 999999999, 9223372036854775807LL - 999999999}) {
      const long long value = n + PageNumberTemplateGetNumber(text);
      char expected[64];
      std::snprintf(expected, sizeof expected, "%0*lld", static_cast<int>(std::strlen(text)) + (value < 0 ? 1 : 0),
                    value);
      EXPECT_EQ(FormatNumberByPageNumberTemplate(text, n), expected) << text << " " << n;
    }
  }
  EXPECT_EQ(PageNumberTemplateGetNumber("007"), 7);
  EXPECT_EQ(PageNumberTemplateGetNumber("x"), -1);
}

TEST_F(StickOnText, NumberSequences) {
  struct Case {
    const char* name;
    int every, repeat, advance;
    const char* first;               // "FirstNum" (null: absent)
    int offset;                      // the page numbered first
    std::vector<std::string> texts;  // pages 1 to 7; "-" where nothing is written
    // clang-format off
  } const cases[] = {
      {"plain", 1, 1, 1, nullptr, 0, {"1", "2", "3", "4", "5", "6", "7"}},
      {"every 3rd", 3, 1, 1, nullptr, 0, {"1", "-", "-", "2", "-", "-", "3"}},
      {"repeat 2", 1, 2, 1, nullptr, 0, {"1", "1", "2", "2", "3", "3", "4"}},
      {"advance 2", 1, 1, 2, nullptr, 0, {"1", "3", "5", "7", "9", "11", "13"}},
      {"repeat and advance", 1, 2, 2, nullptr, 0, {"1", "1", "3", "3", "5", "5", "7"}},
      {"from page 3, template 007", 1, 1, 1, "007", 2, {"005", "006", "007", "008", "009", "010", "011"}},
      {"before the first page", 1, 1, 1, "1", 3, {"-2", "-1", "0", "1", "2", "3", "4"}},
      {"an invalid template counts as 1", 1, 1, 1, "12a", 0, {"1", "2", "3", "4", "5", "6", "7"}},
      {"every 0 counts as every page", 0, 1, 1, nullptr, 0, {"1", "2", "3", "4", "5", "6", "7"}},
  };
  // clang-format on
  DocPtr doc = Open(7);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZvCabPtr params(ZvCabNewInner());
    ZvCabPutInt(params.get(), "EveryNPages", c.every);
    ZvCabPutInt(params.get(), "RepeatNumber", c.repeat);
    ZvCabPutInt(params.get(), "AdvanceNumber", c.advance);
    if (c.first) ZvCabPutStringCopy(params.get(), "FirstNum", c.first);
    for (int i = 0; i < 7; ++i) {
      PagePtr page(PDDocAcquirePage(doc.get(), i));
      std::string text;
      const bool written = AddNumberComposeText(page.get(), params.get(), nullptr, nullptr, c.offset, &text);
      EXPECT_EQ(written ? text : "-", c.texts[static_cast<size_t>(i)]) << "page " << i + 1;
    }
  }
}

TEST_F(StickOnText, BeforeAfterNoNumAndExplicitTexts) {
  DocPtr doc = Open(2);
  PagePtr page(PDDocAcquirePage(doc.get(), 1));
  struct Case {
    const char* before;
    const char* after;
    bool noNum;
    const char* explicitText;
    std::string expected;
    // clang-format off
  } const cases[] = {
      {"Page ", " of 2", false, nullptr, "Page 2 of 2"},
      {"Only text", "", true, nullptr, "Only text"},
      {"", "", true, nullptr, ""},
      {"ignored", "ignored", false, "Sample text", "Sample text"},
      // Without placeholders a handed-in text is never cut to the Before/After buffer.
      {"", "", false, "A data-merge field of more than forty bytes, kept whole", "A data-merge field of more than forty bytes, kept whole"},
      // Each piece leaves 20 bytes of its buffer (2 x 43 + 40) free.
      {"Before text of forty-three bytes, exactly!!", "", false, nullptr, "Before text of forty-three bytes, exactly!!2"},
      // Bidirectional controls (embeddings, marks, isolates) are set as nothing, whatever the font.
      {"\u202BPage \u200E", " of 2\u202C\u200F", false, nullptr, "Page 2 of 2"},
      {"", "", false, "\u2067Sample\u2069 text\u061C\u202A\u202E\u2066\u2068", "Sample text"},
  };
  // clang-format on
  for (const Case& c : cases) {
    ZvCabPtr params(ZvCabNewInner());
    ZvCabPutStringCopy(params.get(), "Before", c.before);
    ZvCabPutStringCopy(params.get(), "After", c.after);
    ZvCabPutBool(params.get(), "NoNum", c.noNum);
    std::string text;
    ASSERT_TRUE(AddNumberComposeText(page.get(), params.get(), c.explicitText, nullptr, 0, &text));
    EXPECT_EQ(text, c.expected);
  }
}

// x, y and the matrix of a 100-point line on a 200 x 300 page.
TEST_F(StickOnText, NineAlignmentsUnderFourTurns) {
  const ASFixedPoint page{200 * 65536, 300 * 65536};
  const ASFixed width = 100 * 65536;
  struct Case {
    const char* align;
    double xOff, yOff;
    const char* rotate;
    double x, y;             // the origin written with TD
    SZvDoubleMatrix matrix;  // identity when unturned
    // clang-format off
  } const cases[] = {
      {"BL", 18, 18, "R0", 18, 18, {1, 0, 0, 1, 0, 0}},
      {"BC", 18, 18, "R0", 68, 18, {1, 0, 0, 1, 0, 0}},
      {"BR", 18, 18, "R0", 82, 18, {1, 0, 0, 1, 0, 0}},
      {"TL", 18, 18, "R0", 18, 282, {1, 0, 0, 1, 0, 0}},
      {"TC", 0, 10, "R0", 50, 290, {1, 0, 0, 1, 0, 0}},
      {"TR", 18, 18, "R0", 82, 282, {1, 0, 0, 1, 0, 0}},
      {"L", 18, 5, "R0", 18, 155, {1, 0, 0, 1, 0, 0}},
      {"R", 18, 5, "R0", 82, 155, {1, 0, 0, 1, 0, 0}},
      {"C", 0, 0, "R0", 50, 150, {1, 0, 0, 1, 0, 0}},
      // Right and top offsets count by their size; left and bottom ones keep their sign.
      {"TR", -18, -18, "R0", 82, 282, {1, 0, 0, 1, 0, 0}},
      {"BL", -18, -18, "R0", -18, -18, {1, 0, 0, 1, 0, 0}},
      {"Other", 18, 18, "Other", 18, 18, {1, 0, 0, 1, 0, 0}},  // an unknown alignment counts as BL
      // A quarter turn stands the line up: its extent is vertical.
      {"BL", 18, 18, "R90", 18, 18, {0, 1, -1, 0, 36, 0}},
      {"TR", 18, 18, "R90", 182, 182, {0, 1, -1, 0, 364, 0}},
      {"C", 0, 0, "R90", 100, 100, {0, 1, -1, 0, 200, 0}},
      {"BL", 18, 18, "R180", 18, 18, {-1, 0, 0, -1, 136, 36}},
      {"TC", 0, 18, "R180", 50, 282, {-1, 0, 0, -1, 200, 564}},
      {"BL", 18, 18, "R270", 18, 18, {0, -1, 1, 0, 0, 136}},
      {"TL", 18, 18, "R270", 18, 182, {0, -1, 1, 0, -164, 300}},
      {"R", 18, 0, "R270", 182, 100, {0, -1, 1, 0, 82, 382}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.align) + " " + c.rotate + " " + std::to_string(c.xOff));
    ZvCabPtr params(ZvCabNewInner());
    ZvCabPutAtom(params.get(), "Align", ASAtomFromString(c.align));
    ZvCabPutAtom(params.get(), "Rotate", ASAtomFromString(c.rotate));
    ZvCabPutDouble(params.get(), "XOff", c.xOff);
    ZvCabPutDouble(params.get(), "YOff", c.yOff);
    ASFixed x = 0, y = 0;
    SZvDoubleMatrix m{};
    AddTextPlace(AddTextPlacementFromParams(params.get()), width, page, &x, &y, &m);
    EXPECT_DOUBLE_EQ(x / 65536.0, c.x);
    EXPECT_DOUBLE_EQ(y / 65536.0, c.y);
    const double got[] = {m.a, m.b, m.c, m.d, m.h, m.v};
    const double want[] = {c.matrix.a, c.matrix.b, c.matrix.c, c.matrix.d, c.matrix.h, c.matrix.v};
    for (int i = 0; i < 6; ++i) EXPECT_DOUBLE_EQ(got[i], want[i]) << "matrix entry " << i;
  }
}

TEST_F(StickOnText, OffsetsClampToTheFixedRange) {
  const ASFixedPoint page{200 * 65536, 300 * 65536};
  struct Case {
    double off;
    ASFixed expected;
  } const cases[] = {{40000, 2147483647}, {-40000, -2147483647 - 1}, {NAN, 0}, {1.5, 98304}};
  for (const Case& c : cases) {
    ZvCabPtr params(ZvCabNewInner());
    ZvCabPutDouble(params.get(), "XOff", c.off);
    ASFixed x = 0, y = 0;
    AddTextPlace(AddTextPlacementFromParams(params.get()), 0, page, &x, &y, nullptr);
    EXPECT_EQ(x, c.expected) << c.off;
  }
}

TEST_F(StickOnText, MeasuredRectangles) {
  // "Courier" at 10 points: every character is 6 points wide.
  DocPtr doc = Open(3);
  struct Case {
    const char* rotate;
    const char* align;
    int every;
    int page;
    bool measured;
    SAddTextRect rect;
    // clang-format off
  } const cases[] = {
      {"R0", "BL", 1, 0, true, {18, 18, 30, 10}},
      {"R90", "BL", 1, 0, true, {8, 18, 10, 30}},
      {"R180", "BL", 1, 0, true, {18, 8, 30, 10}},
      {"R270", "BL", 1, 0, true, {18, 18, 10, 30}},
      {"Other", "BL", 1, 0, true, {18, 18, 30, 10}},
      {"R0", "TR", 1, 0, true, {152, 282, 30, 10}},
      {"R90", "TR", 1, 0, true, {172, 252, 10, 30}},
      // A page that EveryNPages skips measures nothing.
      {"R0", "BL", 2, 1, false, {}},
      {"R0", "BL", 2, 2, true, {18, 18, 30, 10}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.rotate) + " " + c.align + " page " + std::to_string(c.page));
    ZvCabPtr params(ZvCabNewInner());
    ZvCabPutAtom(params.get(), "Font", ASAtomFromString("C"));
    ZvCabPutDouble(params.get(), "Size", 10);
    ZvCabPutAtom(params.get(), "Align", ASAtomFromString(c.align));
    ZvCabPutAtom(params.get(), "Rotate", ASAtomFromString(c.rotate));
    ZvCabPutInt(params.get(), "EveryNPages", c.every);
    ZvCabPutStringCopy(params.get(), ".PreviewText", "abcde");
    SAddTextRect r{-1, -1, -1, -1};
    EXPECT_EQ(AddNumberGetPositions(doc.get(), c.page, params.get(), nullptr, nullptr, 0, &r), c.measured);
    if (!c.measured) continue;
    EXPECT_DOUBLE_EQ(r.left, c.rect.left);
    EXPECT_DOUBLE_EQ(r.bottom, c.rect.bottom);
    EXPECT_DOUBLE_EQ(r.width, c.rect.width);
    EXPECT_DOUBLE_EQ(r.height, c.rect.height);
  }
}

// Writes a text per page with the parameters and a group; answers the saved file.
std::string WriteTexts(PDDoc doc, const std::vector<ZvCabPtr>& params, const std::string& out) {
  std::unique_ptr<SPageMergeInfo, void (*)(SPageMergeInfo*)> merge(NewPageMergeInfo(), DestroyPageMergeInfo);
  PageMergeSetBDCExtra(merge.get(), "/GroupID(0a1b2c3d-0000-4000-8000-123456789abc)");
  for (size_t i = 0; i < params.size(); ++i) {
    PagePtr page(PDDocAcquirePage(doc, static_cast<ASInt32>(i)));
    SAddNumberPlan plan{SAddNumbersParams::FromCab(params[i].get())};
    plan.merge = merge.get();
    AddNumberProcessor(page.get(), plan);
  }
  SavePdf(doc, out);
  return out;
}

TEST_F(StickOnText, GoldenBytesOfWrittenTexts) {
  DocPtr doc = Open(3);
  std::vector<ZvCabPtr> params;
  // A literal string with a parenthesis and a control byte, turned a quarter.
  params.emplace_back(ZvCabNewInner());
  ZvCabPutStringCopy(params[0].get(), "Before", "Page (\x01");
  ZvCabPutAtom(params[0].get(), "Align", ASAtomFromString("TL"));
  ZvCabPutAtom(params[0].get(), "Rotate", ASAtomFromString("R90"));
  // The default Japanese font: two bytes a character, hexadecimal.
  params.emplace_back(ZvCabNewInner());
  ZvCabPutAtom(params[1].get(), "Font", ASAtomFromString("Jap"));
  ZvCabPutStringCopy(params[1].get(), "Before", "\xE3\x81\x82");
  ZvCabPutBool(params[1].get(), "NoNum", true);
  ZvCabPutDouble(params[1].get(), "Size", 10);
  // No number and no text still writes the mark and an empty string.
  params.emplace_back(ZvCabNewInner());
  ZvCabPutBool(params[2].get(), "NoNum", true);
  const std::string out = WriteTexts(doc.get(), params, TestFolder("StickOnTextGolden") + "/out.pdf");
  ASSERT_TRUE(QpdfCheck(out));
  const std::string open = "\n/VELM_pageno<</GroupID(0a1b2c3d-0000-4000-8000-123456789abc)>>BDC\n";
  const std::string norm = "\n1.00000 -0.00000 -0.00000 1.00000 0.000 0.000 cm\n";
  // "Page (\001" + "1" in Times-Roman at 12 points is 36.324 points wide;
  // standing up at the top left, its extent runs down from 18 below the top
  // (the standard font is named "Q" in the page's resources).
  EXPECT_EQ(PageContentText(out, 1), "q Q\n" + open + "\nq\n0 g\n" + norm +
                                         "\n0.00000 1.00000 -1.00000 0.00000 263.676 227.676 cm\n" +
                                         "BT\n/Q 12.00 Tf\n18.0 245.7 TD\n(Page \\(\\0011) Tj\nET\nQ\nEMC\n\n");
  EXPECT_EQ(PageContentText(out, 2),
            "q Q\n" + open + "\nq\n0 g\n" + norm + "BT\n/Q 10.00 Tf\n18.0 18.0 TD\n<3042> Tj\nET\nQ\nEMC\n\n");
  EXPECT_EQ(PageContentText(out, 3),
            "q Q\n" + open + "\nq\n0 g\n" + norm + "BT\n/Q 12.00 Tf\n18.0 18.0 TD\n() Tj\nET\nQ\nEMC\n\n");
  std::string fonts;
  RunCommand("pdffonts '" + out + "'", &fonts);
  EXPECT_NE(fonts.find("DefaultJapaneseFont"), std::string::npos) << fonts;
  EXPECT_NE(fonts.find("UniJIS-UCS2-H"), std::string::npos) << fonts;
}

// On a page with /UserUnit 2 the text is placed and sized in points: the
// mark's matrix takes points to the page's units, so a text at the top right
// corner stands 18 points from the edges of the 600 x 800 point page.
TEST_F(StickOnText, PlacedInPointsOnAPageWithAUserUnit) {
  DocPtr doc = Open(1, "<< /MediaBox [0 0 300 400] /UserUnit 2 >>");
  std::vector<ZvCabPtr> params;
  params.emplace_back(ZvCabNewInner());
  ZvCabPutStringCopy(params[0].get(), "Before", "W");
  ZvCabPutBool(params[0].get(), "NoNum", true);
  ZvCabPutAtom(params[0].get(), "Align", ASAtomFromString("TR"));
  const std::string out = WriteTexts(doc.get(), params, TestFolder("StickOnTextUnits") + "/out.pdf");
  ASSERT_TRUE(QpdfCheck(out));
  const std::string content = PageContentText(out, 1);
  EXPECT_NE(content.find("\n0.50000 -0.00000 -0.00000 0.50000 0.000 0.000 cm\n"), std::string::npos) << content;
  double x = 0, y = 0;
  const std::size_t tf = content.find("12.00 Tf\n");
  ASSERT_NE(tf, std::string::npos) << content;
  ASSERT_EQ(std::sscanf(content.c_str() + tf + 9, "%lf %lf TD", &x, &y), 2) << content;
  EXPECT_NEAR(x, 600 - 18 - 11.328, 0.1);  // "W" in Times-Roman at 12 points is 11.328 points wide
  EXPECT_GT(y, 750);
}

TEST_F(StickOnText, EncodingsPopplerFinds) {
  DocPtr doc = Open(3);
  std::vector<ZvCabPtr> params;
  // Mac Roman holds the first, not the second; the euro sign is not in PDF's
  // MacRomanEncoding (its code there names the currency sign), so WinAnsi.
  for (const char* before : {"Caf\xC3\xA9 ", "\xC5\xA0koda ", "Price: \xE2\x82\xAC"}) {
    params.emplace_back(ZvCabNewInner());
    ZvCabPutStringCopy(params.back().get(), "Before", before);
  }
  const std::string out = WriteTexts(doc.get(), params, TestFolder("StickOnTextFonts") + "/out.pdf");
  std::string fonts;
  RunCommand("pdffonts '" + out + "'", &fonts);
  EXPECT_NE(fonts.find("MacRoman"), std::string::npos) << fonts;
  EXPECT_NE(fonts.find("WinAnsi"), std::string::npos) << fonts;
  const std::string text = PdfText(out);
  EXPECT_NE(text.find("Caf\xC3\xA9 1"), std::string::npos) << text;
  EXPECT_NE(text.find("\xC5\xA0koda 2"), std::string::npos) << text;
  EXPECT_NE(text.find("Price: \xE2\x82\xAC"
                      "3"),
            std::string::npos)
      << text;
  // Every text is written in the encoding its font dictionary names.
  EEncodingCode encoding = 0;
  EXPECT_EQ(AddTextEncode(kTimesRoman,
                          "Price: \xE2\x82\xAC"
                          "12",
                          &encoding),
            "Price: \x80"
            "12");
  EXPECT_STREQ(EncodingNameFromCode(encoding), "WinAnsiEncoding");
  // Printable ASCII is taken as it is: the bytes and encoding the conversion gives.
  std::string ascii;
  for (char c = 0x20; c <= 0x7E; ++c) ascii.push_back(c);
  for (const std::string& typed : {ascii, std::string("(a\\b)"), std::string("tab\there")}) {
    std::vector<char> converted(typed.size() + 1);
    const bool macRoman = IsLosslessUTF8ToMacRomanTerm(typed.c_str()) != 0;
    if (macRoman) UTF8ToMacRomanTerm(typed.c_str(), converted.data(), static_cast<long>(converted.size()));
    else UTF8ToWinANSITerm(typed.c_str(), converted.data(), static_cast<long>(converted.size()));
    EXPECT_EQ(AddTextEncode(kHelvetica, typed.c_str(), &encoding), converted.data()) << typed;
    EXPECT_EQ(encoding, macRoman ? 2 : 1) << typed;
  }
}

}  // namespace
