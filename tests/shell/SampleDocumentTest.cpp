// Sample documents: the page content line by line, escaped ruler labels, the
// document made (pages, sizes, "Creator") and checked from outside.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "PdfTestSupport.h"
#include "ShellTestSupport.h"
#include "core/messages/MessageTable.h"
#include "core/messages/ProductString.h"
#include "shell/SampleDocument.h"

namespace {

constexpr ASFixed kFixedOne = 0x10000;

TEST(SampleDocument, LetterPageStreamLineByLine) {
  // The Letter page's stream, line by line as the sample document writes it.
  EXPECT_EQ(SamplePageContent(612, 792, 7, true, false), LetterSamplePageStream("7"));
  // Without rulers the ruler lines are left out and nothing else changes.
  EXPECT_EQ(SamplePageContent(612, 792, 1, false, false),
            "/VELM_testdata BMC\nq 10 w 0.9 g 0 G\n0 0 612.00 792.00 re B\n0 g\nBT\n/HB 100 Tf\n72 642 TD\n(1) Tj\nET\n"
            "Q\nEMC\n");
}

TEST(SampleDocument, NumbersAreRoundedAsPrintfDoes) {
  struct Case {
    double w, h;
    const char* frame;
    const char* number;
    const char* inch;
    const char* mm;
  } const cases[] = {
      {595.2755905511812, 841.8897637795276, "0 0 595.28 841.89 re B\n", "72 692 TD\n", ".3 w 72 72 451.3 697.9 re S\n",
       ".3 w 56.7 56.7 481.9 728.5 re S\n"},
      {100, 100, "0 0 100.00 100.00 re B\n", "72 -50 TD\n", ".3 w 72 72 -44.0 -44.0 re S\n",
       ".3 w 56.7 56.7 -13.4 -13.4 re S\n"},
  };
  for (const Case& c : cases) {
    const std::string s = SamplePageContent(c.w, c.h, 1, true, false);
    EXPECT_NE(s.find(c.frame), std::string::npos) << s;
    EXPECT_NE(s.find(c.number), std::string::npos) << s;
    EXPECT_NE(s.find(c.inch), std::string::npos) << s;
    EXPECT_NE(s.find(c.mm), std::string::npos) << s;
  }
}

TEST(SampleDocument, RulerLabelsAreEscapedPdfStrings) {
  // A translation with brackets and a backslash must not break the string.
  const std::string saved = GetSystemMessage("util1.longmm");
  AddMessage("util1.longmm", "mm (metric) \\ units", gSystemMessageTable, 0);
  const std::string s = SamplePageContent(612, 792, 1, true, false);
  AddMessage("util1.longmm", saved.c_str(), gSystemMessageTable, 0);
  EXPECT_NE(s.find("(20 mm \\(metric\\) \\\\ units) Tj\n"), std::string::npos) << s;
  // The Japanese labels are Shift-JIS bytes.
  const std::string jp = SamplePageContent(612, 792, 1, true, true);
  EXPECT_NE(jp.find("(1 \x83\x43\x83\x93\x83\x60 = 72 \x83\x7C\x83\x43\x83\x93\x83\x67) Tj"), std::string::npos);
  EXPECT_NE(jp.find("(20 \x83\x7E\x83\x8A) Tj"), std::string::npos);
}

// The version the installer shows (the bundle's package information) is the
// one About and the product strings give.
TEST(SampleDocument, TheBundleCarriesTheProductVersion) {
  std::ifstream in(std::string(ZV_BIN_DIR) + "/plug_ins/VelmarFolidorPlus5/Info.plist");
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find(std::string("<key>CFBundleShortVersionString</key>\n\t<string>") +
                            CurrentProductString(kCurrentProductVersion) + "</string>"),
            std::string::npos)
      << text.str();
}

TEST(SampleDocument, NoPagesMakesNoDocument) {
  for (ASInt32 count : {0, -1}) {
    PDDoc doc = reinterpret_cast<PDDoc>(1);
    EXPECT_FALSE(CreateTestFile(612 * kFixedOne, 792 * kFixedOne, count, true, &doc, false, false));
    EXPECT_EQ(doc, nullptr);
  }
}

TEST(SampleDocument, PagesOfTheSizeThatQpdfAndPopplerAccept) {
  PDDoc made = nullptr;
  ASSERT_TRUE(CreateTestFile(396 * kFixedOne, 612 * kFixedOne, 3, true, &made, false, false));
  DocPtr doc(made);
  ASSERT_EQ(PDDocGetNumPages(doc.get()), 3);
  char creator[100] = "";
  PDDocGetInfo(doc.get(), "Creator", creator, sizeof creator);
  EXPECT_STREQ(creator, "Velmar Folidor 5.3r");
  const std::string path = TestFolder("sample") + "/sample.pdf";
  SavePdf(doc.get(), path);
  EXPECT_TRUE(QpdfCheck(path));
  for (int page = 1; page <= 3; ++page)
    EXPECT_EQ(SinglePageStream(path, page), SamplePageContent(396, 612, page, true, false)) << page;
  int width = 0, height = 0;
  const std::string pixels = RenderPixels(path, 2, 18, &width, &height);
  EXPECT_EQ(width, 99);
  EXPECT_EQ(height, 153);
  EXPECT_NE(PdfText(path).find("2"), std::string::npos);
}

}  // namespace
