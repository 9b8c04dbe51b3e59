// Tests of text substitution, the standard fonts, the code-range test,
// platform fonts and the embedded fonts they make, checked from outside
// with pdffonts, pdftotext and qpdf.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "core/fonts/PlatFont.h"
#include "host/HostControl.h"
#include "host/HostFontControl.h"
#include "pdf/fonts/BaseFonts.h"
#include "pdf/fonts/FontEmbed.h"
#include "pdf/fonts/FontLists.h"
#include "pdf/fonts/TextShaping.h"
#include "core/cabinet/ZvCabArray.h"
#include "core/cabinet/ZvCabHelpers.h"
#include "core/cabinet/ZvCabValues.h"
#include "core/cabinet/ZvCabItemList.h"
#include "pdf/textsub/TxtSub.h"
#include "tests/pdf/PdfTestSupport.h"

// fontconfig keeps process-wide caches (default languages, the current
// configuration) that it frees only in FcFini, which nothing may call while
// other code could still use fontconfig; the leak checker is told to ignore them.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

std::string Expand(const char* text, STxtSubInfo* info, size_t size = 400) {
  std::string out(size, '\0');
  TxtSubString(text, out.data(), size, info);
  return out.c_str();
}

TEST(TxtSub, PlaceholdersWithoutDocument) {
  TxtSubInfoPtr info(NewTxtSubInfo(nullptr));
  const std::string long126 = "[Date:%Y" + std::string(119, 'x') + "]";
  ASSERT_EQ(long126.size() - 2, 126u);
  struct Case {
    std::string in, out;
  } cases[] = {
      {"[Special:Bracket]Doc:FileName]", "[Doc:FileName]"},
      {"a[Special:U+41]b[Special:U+0]c", "aAb[Special:U+0]c"},
      {"[Special:U+FFFF]", "[Special:U+FFFF]"},
      // The digits are one number, leading zeros and all.
      {"[Special:U+000000041][Special:U+0000000000000000e9]", "A\xC3\xA9"},
      {"[Special:U+100000041|big]", "big"},
      {"[Special:LRM]", "\xE2\x80\x8E"},
      {"[User:Name|fallback]", "fallback"},
      {"[User:Name]", "[User:Name]"},
      {"[Doc:NumPages|?]", "?"},
      {"[Date:no percent]", "[Date:no percent]"},
      {"[Nope:X] [ no close", "[Nope:X] [ no close"},
      {long126, long126},
      {"[special:Bracket]", "[special:Bracket]"},
  };
  for (const auto& c : cases) EXPECT_EQ(Expand(c.in.c_str(), info.get()), c.out) << c.in;
  EXPECT_EQ(Expand("[Special:Bracket]", info.get(), 1), "");
  EXPECT_EQ(Expand("abcdef", info.get(), 4), "abc");
  // The expansion stops at the first character that does not fit: nothing shorter after it slips in.
  EXPECT_EQ(Expand("a\xC3\xA9 b", info.get(), 3), "a");
  EXPECT_EQ(Expand("[Special:U+E9]b", info.get(), 2), "");
  char year[8];
  ASSERT_TRUE(TxtSubOneKey("Date:%Y", year, sizeof year, info.get()));
  EXPECT_EQ(std::strlen(year), 4u);
  EXPECT_TRUE(StringMayHaveTxtSub("x["));
  EXPECT_FALSE(StringMayHaveTxtSub(nullptr));
  EXPECT_TRUE(TxtSubHasPageDependentString("[Doc:FileNameNoSuffix]"));
  EXPECT_FALSE(TxtSubHasPageDependentString("[Doc:PageNumber]"));
  EXPECT_TRUE(TxtSubHasDot("[Doc:PageHeightMm]"));
}

void DocumentKeysStampsAndNames();
TEST(TxtSub, DocumentKeysStampsAndNames) {
  try {
    DocumentKeysStampsAndNames();
  } catch (const HostException& e) {
    FAIL() << "host error " << std::hex << e.code();
  }
}
void DocumentKeysStampsAndNames() {
  UseEnglishMessages();
  const std::string folder = TestFolder("txtsub");
  const std::string path = MakeFixturePdf(
      folder + "/_AB12C_Caf\x65\xCC\x81.report.pdf",
      {{"<< /MediaBox [0 0 612 792] >>", {}},
       {"<< /MediaBox [0 0 595 842] /VELM_pageid << /P 4 /UF (/src/dir/_x1234_a.pdf) >> >>", {}},
       {"<< /MediaBox [0 0 612 792] /Rotate 90 >>", {}},
       {"<< /MediaBox [0 0 612 792] /VELM_pageid << /UF <FEFF002F0061002FD83DDE0000E9002E007000640066> >> >>", {}}});
  DocPtr doc = OpenPdf(path);
  TxtSubInfoPtr info(NewTxtSubInfo(doc.get()));
  PagePtr third(PDDocAcquirePage(doc.get(), 2));
  TxtSubInfoSetPage(info.get(), third.get());
  EXPECT_EQ(Expand("Page [Doc:PageNumber] of [Doc:NumPages]", info.get()), "Page 3 of 4");
  EXPECT_EQ(Expand("[Doc:FileName]", info.get()), "_AB12C_Caf\xC3\xA9.report.pdf");  // composed form
  EXPECT_EQ(Expand("[Doc:FileNameNoPrefix]|[Doc:FileNameNoSuffix]|[Doc:FileNameNoPrefixSuffix]", info.get()),
            "Caf\xC3\xA9.report.pdf|_AB12C_Caf\xC3\xA9.report|Caf\xC3\xA9.report");
  EXPECT_EQ(Expand("[Doc:ParentDir]", info.get()), "txtsub");
  EXPECT_EQ(Expand("[Doc:PageWidthPoint]x[Doc:PageHeightPoint]", info.get()), "792x612");
  EXPECT_EQ(Expand("[Doc:Unknown] [Doc:Unknown|fb]", info.get()), "[Doc:Unknown] fb");
  PagePtr second(PDDocAcquirePage(doc.get(), 1));
  TxtSubInfoSetPage(info.get(), second.get());
  EXPECT_EQ(Expand("[Doc:PageNumber] [Doc:PageOffset] [Doc:FileName] [Doc:ParentDir]", info.get()),
            "5 4 _x1234_a.pdf dir")
      << Expand("[Doc:FullName]", info.get());
  EXPECT_EQ(Expand("[Doc:FileNameNoSuffix]", info.get()), "_x1234_a");  // too short for a prefix
  // A name beyond the Basic Multilingual Plane keeps its character (a surrogate pair in UTF-16).
  PagePtr fourth(PDDocAcquirePage(doc.get(), 3));
  TxtSubInfoSetPage(info.get(), fourth.get());
  EXPECT_EQ(Expand("[Doc:FileName]", info.get()), "\xF0\x9F\x98\x80\xC3\xA9.pdf");
  TxtSubInfoSetPage(info.get(), second.get());
  const std::string chars = TxtSubAllStringChars("[Doc:FileName] [Doc:PageWidthMm]", 1, 1, info.get());
  for (const char* c : {"_", "x", "a", ".", "0", "9", " "}) EXPECT_NE(chars.find(c), std::string::npos) << c;
  EXPECT_EQ(TxtSubUserValueLookup("x"), nullptr);
  // Pages are collected through the checked acquire: a host that numbers a
  // page wrongly stops the collection with the bad-page error.
  const std::function<void()> collections[] = {
      [&] { TxtSubAllStringChars("plain", 1, 2, info.get()); },
      [&] { TxtSubPageDependentStringChars(nullptr, 1, 2, info.get()); },
  };
  for (const auto& collect : collections) {
    zvhost::HostMisreportPageNumbers(1, 1);
    bool raised = false;
    try {
      collect();
    } catch (const HostException&) {
      raised = true;
    }
    zvhost::HostMisreportPageNumbers(0, 0);
    EXPECT_TRUE(raised);
  }
  // A document never saved has no file: its name keys print nothing, fallback or not.
  PDDoc unsaved = PDDocCreate();
  PDPageRelease(PDDocCreatePage(unsaved, PDBeforeFirstPage, {0, 792 * fixedOne, 612 * fixedOne, 0}));
  TxtSubInfoPtr fresh(NewTxtSubInfo(unsaved));
  EXPECT_EQ(
      Expand("[Doc:FileName|unsaved] [Doc:FullName|none] [Doc:ParentDir|here] [Doc:FileNameNoSuffix]", fresh.get()),
      "   ");
  const std::string unsavedChars = TxtSubAllStringChars("[Doc:FileName|unsaved]", 0, 0, fresh.get());
  EXPECT_EQ(unsavedChars.find('u'), std::string::npos) << unsavedChars;
  // A first page beyond the document expands without a page instead of failing.
  EXPECT_NE(std::string(TxtSubAllStringChars("[Doc:PageNumber|n]", 7, 9, fresh.get())).find('n'), std::string::npos);
  fresh.reset();
  PDDocClose(unsaved);
}

// The page sizes are in points: a page's /UserUnit applies.
TEST(TxtSub, PageSizesInPoints) {
  UseEnglishMessages();
  const std::string path = MakeFixturePdf(TestFolder("txtsub-units") + "/in.pdf",
                                          {{"<< /MediaBox [0 0 300 400] /UserUnit 2 >>", {}},
                                           {"<< /MediaBox [0 0 300 400] /UserUnit 2 /Rotate 270 >>", {}},
                                           {"<< /MediaBox [0 0 612 792] /UserUnit 0 >>", {}}});
  DocPtr doc = OpenPdf(path);
  TxtSubInfoPtr info(NewTxtSubInfo(doc.get()));
  const char* const expected[] = {"600x800 8.33", "800x600 11.11", "612x792 8.50"};
  for (int i = 0; i < 3; ++i) {
    PagePtr page(PDDocAcquirePage(doc.get(), i));
    TxtSubInfoSetPage(info.get(), page.get());
    EXPECT_EQ(Expand("[Doc:PageWidthPoint]x[Doc:PageHeightPoint] [Doc:PageWidthInch]", info.get()), expected[i]) << i;
  }
}

// clang-format off
TEST(BaseFonts, WidthsEncodingsAndDictionaries) {
  struct Case { ASInt32 font; unsigned char byte; ASInt32 encoding; ASInt32 width; } cases[] = {
      {kHelvetica, ' ', 1, 278}, {kHelvetica, 'A', 1, 667}, {kHelvetica, '7', 0, 556},
      {kTimesRoman, ' ', 2, 250}, {kTimesRoman, 'A', 1, 722}, {kCourierBold, 0xE9, 1, 600},
      {kHelvetica, 45, 0, 584} /* minus */, {kHelvetica, 45, 1, 333} /* hyphen */,
      {kHelvetica, 39, 0, 222} /* quoteright */, {kHelvetica, 129, 1, 350} /* undefined: bullet */,
      {kHelvetica, 0xA5, 2, 350} /* Mac bullet */, {kHelvetica, 10, 1, 0}, {kZapfDingbats, 33, 1, 974},
      {kHelvetica, 'A', 7, 0}};
  for (const auto& c : cases)
    EXPECT_EQ(BaseFontCharWidth(c.font, c.byte, c.encoding), c.width) << c.font << " " << int(c.byte);
  EXPECT_NEAR(BaseFontStringWidth(kHelvetica, 10 * fixedOne, "AB", -1, 1) / 65536.0, 13.34, 0.001);
  // The default Japanese font: half the size per character (two-byte codes in UniJIS-UCS2-H).
  EXPECT_EQ(BaseFontStringWidth(kDefaultJapanese, 10 * fixedOne, "\x65\xE5", 2, 4), 5 * fixedOne);
  EXPECT_EQ(BaseFontStringWidth(kDefaultJapanese, 10 * fixedOne, "\x65\xE5\x67\x2C", 4, 4), 10 * fixedOne);
  EXPECT_EQ(BaseFontStringWidth(kDefaultJapanese, 10 * fixedOne, "\xE6\x97\xA5", -1, 0), 5 * fixedOne);
  EXPECT_EQ(BaseFontStringWidth(kCourier, 0x7FFFFFFF, std::string(2000, 'x').c_str(), -1, 3), 0x7FFFFFFF);
  EXPECT_STREQ(EncodingNameFromCode(0), "WinAnsiEncoding");
  EXPECT_STREQ(EncodingNameFromCode(3), "MacRomanEncoding");
  EXPECT_STREQ(EncodingNameFromCode(4), "UniJIS-UCS2-H");
  EXPECT_STREQ(EncodingNameFromCode(9), "MacRomanEncoding");
  EXPECT_TRUE(StringIsLowASCII("Page 1", 0));
  EXPECT_FALSE(StringIsLowASCII("\xC3\xA9", 0));
  EXPECT_EQ(BaseFontCodeFromExportName("HBO"), kHelveticaBoldOblique);

  PDDoc doc = PDDocCreate();
  CosDoc cos = PDDocGetCosDoc(doc);
  CosObj h = BaseFontDict(cos, kHelvetica);
  EXPECT_TRUE(CosObjIsIndirect(h));
  EXPECT_STREQ(ASAtomGetString(CosNameValue(CosDictGet(h, ASAtomFromString("BaseFont")))), "Helvetica");
  CosObj j = BaseFontDict(cos, kDefaultJapanese);
  CosObj cid = CosArrayGet(CosDictGet(j, ASAtomFromString("DescendantFonts")), 0);
  EXPECT_EQ(CosArrayLength(CosDictGet(cid, ASAtomFromString("W"))), 6);
  EXPECT_EQ(CosObjGetType(BaseFontDict(cos, 15)), CosNull);
  PDDocClose(doc);
}
// clang-format on

// Every script passes the code-range test (whether a font has the glyphs is
// the font's own test); only what is no character at all fails it.
TEST(FontEmbed, CodeRangesAndControlFlags) {
  const ASInt32 saved = PlatFontSetControlFlagHints(-1);
  EXPECT_EQ(PlatFontGetControlFlags(), 5);
  PlatFontSetControlFlagHints(0x2105);
  EXPECT_EQ(PlatFontGetControlFlags(), 5);
  PlatFontSetControlFlagHints(0x2000);
  EXPECT_EQ(PlatFontGetControlFlags(), 0x2000);
  PlatFontSetControlFlagHints(saved);
  struct Case {
    const char* text;
    ASInt32 result;
  } cases[] = {
      {"Page 1 \xE2\x82\xAC", -1},
      {"ab\xD0\x80", -1},                          // Cyrillic
      {"x\xE6\x97\xA5\xE6\x9C\xAC", -1},           // Japanese
      {"\xE3\x84\x80 \xD8\xA8 \xE0\xA4\x95", -1},  // Bopomofo, Arabic, Devanagari
      {"\xF0\x9F\x98\x80", -1},                    // beyond the Basic Multilingual Plane
      {"a\xEF\xBF\xBE", 0xFFFE},                   // noncharacters
      {"\xEF\xB7\x90", 0xFDD0},
  };
  for (const auto& c : cases) EXPECT_EQ(ValidateCodeRange(c.text), c.result) << c.text;
  EXPECT_TRUE(AdobeJapan1HasUnit(0x65E5));
  EXPECT_FALSE(AdobeJapan1HasUnit(0xE000));
}

// A standard font sets what one of its single-byte encodings holds (the
// default Japanese font: its character collection); the first other
// character is refused by name, with the fonts of the machine that have it.
TEST(FontEmbed, StandardFontsRefuseCharactersTheyCannotSet) {
  UseEnglishMessages();
  struct Case {
    ASInt32 code;
    const char* text;
    ASInt32 result;
  } cases[] = {
      {kTimesRoman, "S\xC3\xB8ren \xC3\x98rsted \xE2\x82\xAC", -1},  // WinAnsi
      {kHelvetica, "\xEF\xAC\x81 \xC3\xBF", -1},                     // fi ligature: MacRomanEncoding only
      // Mac OS Roman has these, PDF's MacRomanEncoding names no glyph for them.
      {kHelvetica, "\xEF\xAC\x81 \xE2\x88\x9A", 0x221A},
      {kTimesRoman, "\xCF\x80 \xE2\x89\xA4 \xE2\x88\x9E \xCE\xA9 \xE2\x89\xA0", 0x3C0},
      {kTimesRoman,
       "Price: \xE2\x82\xAC"
       "12",
       -1},  // WinAnsi has the euro sign
      {kTimesRoman, "Ünïcödé 東京", 0x6771},
      {kCourier, "ab\xD0\x96", 0x416},
      {kDefaultJapanese, "\xE6\x9D\xB1\xE4\xBA\xAC", -1},
      {kDefaultJapanese, "\xD8\xA8", 0x628},
  };
  for (const auto& c : cases) EXPECT_EQ(BaseFontFirstUnsettable(c.code, c.text), c.result) << c.text;
  EXPECT_TRUE(BaseFontRefusalMessage(kTimesRoman, "Page 1").empty());
  const std::string message = BaseFontRefusalMessage(kTimesRoman, "Ünïcödé 東京");
  EXPECT_NE(message.find("\"\xE6\x9D\xB1\" (U+6771)"), std::string::npos) << message;
  EXPECT_NE(message.find("Times-Roman"), std::string::npos) << message;
  // Fonts that have the whole text (by the machine's font catalogue) come
  // before those that have only the character.
  const std::vector<std::string> offered = OfferedFonts(message);
  ASSERT_FALSE(offered.empty()) << message;
  EXPECT_THAT(offered, ::testing::Contains("WenQuanYiMicroHei")) << message;
  const std::vector<std::string> whole =
      PlatFontNamesHavingCharacters({0xDC, 'n', 0xEF, 'c', 0xF6, 'd', 0xE9, ' ', 0x6771, 0x4EAC});
  EXPECT_THAT(whole, ::testing::Contains(offered[0])) << message;
  EXPECT_EQ(FontsHavingCharacterText(0x378, nullptr), "No font of this computer has it.");
}

TEST(FontEmbed, FindsSystemFontsAndTestsGlyphs) {
  UseEnglishMessages();
  char name[64];
  EXPECT_NE(FindPDSysFontByName("DejaVuSans", name, sizeof name), nullptr);
  EXPECT_NE(FindPDSysFontByName("NoSuchFont;DejaVuSans;", name, sizeof name), nullptr);
  EXPECT_STREQ(name, "DejaVuSans");
  EXPECT_EQ(FindPDSysFontByName("NoSuchFont;Missing;", name, sizeof name), nullptr);
  EXPECT_EQ(FindPDSysFontByName("NoSuchFont;Missing", name, sizeof name), nullptr);
  EXPECT_STREQ(name, "Missing");
  EXPECT_TRUE(ExpandedFontName("DejaVu Sans", name, sizeof name));
  EXPECT_STREQ(name, "DejaVu Sans;DejaVuSans");

  PDSysFont font = FindPDSysFontByName("DejaVuSans", nullptr, 0);
  EXPECT_EQ(PDSysFontCouldBeEmbeddableOnPlatform(font), 1);
  char error[200] = "";
  PlatFontDescPtr desc(NewPlatFontDescFromSysFont(font, error, sizeof error));
  ASSERT_TRUE(desc) << error;
  ASUns16 first = 0;
  ASInt32 missing = 0;
  EXPECT_EQ(PlatFontCanDisplayUtf8String(desc.get(), "Page 1", &first, &missing), 1);
  EXPECT_EQ(PlatFontCanDisplayUtf8String(desc.get(), "a\xE6\x97\xA5-\xE6\x9C\xAC", &first, &missing), 0);
  EXPECT_EQ(missing, 2);
  EXPECT_EQ(first, 0x65E5);
  ASUns16 glyphs[4];
  ASInt32 count = 0, noFont = 0;
  EXPECT_EQ(PlatfontGetGlyphIndexes(desc.get(), "abc", glyphs, 4, &noFont, &count), 1);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(PlatfontGetGlyphIndexes(desc.get(), "abcde", glyphs, 4, &noFont, &count), 0);
  // A host that cannot tell its version (older than 10) embeds no system font.
  zvhost::HostSetProcOffered("AcroView", 587, false);
  EXPECT_EQ(PDSysFontCouldBeEmbeddableOnPlatform(font), 0);
  zvhost::HostSetProcOffered("AcroView", 587, true);
}

// Writes the text on the first page of a three-page fixture in the font and
// answers the saved file's path.
std::string WriteText(const std::string& fontName, const std::string& file, bool baseFont,
                      const char* pattern = "Page [Doc:PageNumber] of [Doc:NumPages]") {
  const std::string folder = TestFolder("fonts_" + file);
  const std::string in = MakeFixturePdf(folder + "/in.pdf", {FixturePage{}, FixturePage{}, FixturePage{}});
  DocPtr doc = OpenPdf(in);
  CosDoc cos = PDDocGetCosDoc(doc.get());
  TxtSubInfoPtr sub(NewTxtSubInfo(doc.get()));
  PagePtr page(PDDocAcquirePage(doc.get(), 0));
  TxtSubInfoSetPage(sub.get(), page.get());
  char text[200];
  TxtSubString(pattern, text, sizeof text, sub.get());
  CosObj fontDict;
  std::string codes;
  FontEmbedInfoPtr info;
  if (baseFont) {
    fontDict = BaseFontDict(cos, kHelvetica);
    CosDictPut(fontDict, ASAtomFromString("Encoding"), CosNewName(cos, false, ASAtomFromString("WinAnsiEncoding")));
    codes = text;
  } else {
    char error[300] = "";
    const char* all = TxtSubAllStringChars(pattern, 0, -1, sub.get());
    info.reset(NewFontEmbedInfo(doc.get(), fontName.c_str(), all, 0, false, error, sizeof error));
    EXPECT_TRUE(info) << error;
    if (!info) return {};
    std::string mapped(600, '\0');
    const long n = FontEmbedInfoMapText(info.get(), text, reinterpret_cast<unsigned char*>(mapped.data()), 600);
    EXPECT_GT(n, 0);
    codes = mapped.substr(0, static_cast<size_t>(n));
    EXPECT_GT(FontEmbedInfoGetTextAdvanceForMappedText(info.get(), reinterpret_cast<const unsigned char*>(codes.data()),
                                                       n, 12),
              40.0);
    fontDict = FontEmbedInfoGetFontResource(info.get());
  }
  CosObj pageDict = PDPageGetCosObj(page.get());
  CosObj resources = CosNewDict(cos, false, 1);
  CosObj fonts = CosNewDict(cos, false, 1);
  CosDictPut(fonts, ASAtomFromString("FX"), fontDict);
  CosDictPut(resources, ASAtomFromString("Font"), fonts);
  CosDictPut(pageDict, ASAtomFromString("Resources"), resources);
  std::string hex;
  for (unsigned char c : codes) {
    char two[3];
    std::snprintf(two, sizeof two, "%02X", c);
    hex += two;
  }
  const std::string ops = "BT /FX 12 Tf 72 720 Td <" + hex + "> Tj ET\n";
  ASStm stm = ASMemStmRdOpen(ops.data(), static_cast<ASUns32>(ops.size()));
  CosObj stream = CosNewStream(cos, true, stm, 0, false, CosNewNull(), CosNewNull(), static_cast<ASInt32>(ops.size()));
  ASStmClose(stm);
  PDPageSetCosContents(page.get(), stream);
  info.reset();  // finalises: the subset is embedded now
  page.reset();
  const std::string out = folder + "/out.pdf";
  SavePdf(doc.get(), out);
  return out;
}

// Every font the lists offer can be set: each name the platform layer lists
// (all fonts, and those that have a character) is a system font of the host
// that makes a font. A font installed both as Type 1 and as OpenType, whose
// best match by name in fontconfig is the Type 1 file, is set from the other.
TEST(FontEmbed, EveryListedFontCanBeSet) {
  UseEnglishMessages();
  std::vector<std::string> names;
  for (const char* const* p = MacFontList(); *p; ++p) names.emplace_back(*p);
  EXPECT_NE(std::find(names.begin(), names.end(), "NimbusSansNarrow-Regular"), names.end());
  for (const std::string& name : PlatFontNamesHavingCharacters({0x41}))
    EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
  for (const std::string& name : names) {
    PDSysFont font = FindPDSysFontByName(name.c_str(), nullptr, 0);
    ASSERT_NE(font, nullptr) << name;
    char error[200] = "";
    PlatFontDescPtr desc(NewPlatFontDescFromSysFont(font, error, sizeof error));
    EXPECT_TRUE(desc) << name << ": " << error;
  }
}

TEST(FontEmbed, EmbeddedSubsetWithToUnicodeAndBaseFont) {
  UseEnglishMessages();
  const std::string out = WriteText("DejaVuSans", "dejavu", false);
  ASSERT_FALSE(out.empty());
  EXPECT_TRUE(QpdfCheck(out));
  EXPECT_NE(PdfText(out).find("Page 1 of 3"), std::string::npos) << PdfText(out);
  std::string listing;
  RunCommand("pdffonts '" + out + "'", &listing);
  // name, type, encoding, emb, sub, uni
  EXPECT_NE(listing.find("+DejaVuSans"), std::string::npos) << listing;
  EXPECT_NE(listing.find("yes yes yes"), std::string::npos) << listing;

  // A text beyond WinAnsiEncoding makes a two-byte font of glyph numbers.
  const std::string cid =
      WriteText("DejaVuSans", "dejavu_cid", false, "Page [Doc:PageNumber] of [Doc:NumPages] \xE2\x9C\x93");
  EXPECT_TRUE(QpdfCheck(cid));
  EXPECT_NE(PdfText(cid).find("Page 1 of 3 \xE2\x9C\x93"), std::string::npos) << PdfText(cid);
  RunCommand("pdffonts '" + cid + "'", &listing);
  EXPECT_NE(listing.find("CID TrueType"), std::string::npos) << listing;
  EXPECT_NE(listing.find("Identity-H       yes yes yes"), std::string::npos) << listing;

  const std::string base = WriteText("", "helvetica", true);
  EXPECT_TRUE(QpdfCheck(base));
  EXPECT_NE(PdfText(base).find("Page 1 of 3"), std::string::npos);
  RunCommand("pdffonts '" + base + "'", &listing);
  EXPECT_NE(listing.find("Helvetica"), std::string::npos);
  EXPECT_NE(listing.find("no  no  no"), std::string::npos) << listing;
}

TEST(TextShaping, ComposedFormAndRightToLeftScripts) {
  struct Case {
    const char* in;
    const char* composed;
    const char* script;
  } cases[] = {
      {"Cafe\xCC\x81", "Caf\xC3\xA9", ""},                          // e + combining acute
      {"A\xCC\x8A ngstr\xC3\xB6m", "\xC3\x85 ngstr\xC3\xB6m", ""},  // already composed stays so
      {"\xE2\x84\xAB", "\xC3\x85", ""},                             // the Angstrom sign is a singleton
      {"\xEF\xAC\x81", "\xEF\xAC\x81", ""},                         // a ligature is left (compatibility only)
      {"Page \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D", "Page \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D", "Hebrew"},
      {"1 \xD8\xB5\xD9\x81\xD8\xAD\xD8\xA9", "1 \xD8\xB5\xD9\x81\xD8\xAD\xD8\xA9", "Arabic"},
      {"\xE2\x80\x8F"
       "abc",
       "\xE2\x80\x8F"
       "abc",
       ""},                                    // a direction mark alone names no script
      {"bad \xFF byte", "bad \xFF byte", ""},  // not UTF-8: left as it is
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TextComposed(c.in), c.composed) << c.in;
    EXPECT_EQ(TextRightToLeftScriptName(c.in), c.script) << c.in;
  }
  EXPECT_EQ(TextComposed(nullptr), "");
}

// The words of an extracted text, without the direction marks poppler puts
// around right-to-left and embedded left-to-right runs (U+202A to U+202E;
// it also moves the space beside a number into the number's run).
std::vector<std::string> WordsWithoutDirectionMarks(std::string text) {
  for (const char* mark : {"\xE2\x80\xAA", "\xE2\x80\xAB", "\xE2\x80\xAC", "\xE2\x80\xAD", "\xE2\x80\xAE"})
    for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at)) text.replace(at, 3, " ");
  std::vector<std::string> words;
  std::istringstream in(text);
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// Hebrew and Arabic in a font that has them: the line is set in visual
// order with Arabic's joined forms and ligatures, and extracts as typed.
TEST(FontEmbed, RightToLeftLinesLaidOutAndReadAsTyped) {
  UseEnglishMessages();
  struct Case {
    const char* file;
    const char* pattern;
    const char* extracted;
  } cases[] = {
      // "page 1 of 3": numbers inside a right-to-left line
      {"hebrew", "\xD7\xA2\xD7\x9E\xD7\x95\xD7\x93 [Doc:PageNumber] \xD7\x9E\xD7\xAA\xD7\x95\xD7\x9A [Doc:NumPages]",
       "\xD7\xA2\xD7\x9E\xD7\x95\xD7\x93 1 \xD7\x9E\xD7\xAA\xD7\x95\xD7\x9A 3"},
      // salam (with the lam-alef ligature) and "page"
      {"arabic", "\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85 \xD8\xB5\xD9\x81\xD8\xAD\xD8\xA9",
       "\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85 \xD8\xB5\xD9\x81\xD8\xAD\xD8\xA9"},
      // Hebrew, then Arabic joined in the same right-to-left run
      {"mixed", "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D \xD8\xB5\xD9\x81\xD8\xAD\xD8\xA9 [Doc:PageNumber]",
       "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D \xD8\xB5\xD9\x81\xD8\xAD\xD8\xA9 1"},
  };
  for (const auto& c : cases) {
    const std::string out = WriteText("DejaVuSans", c.file, false, c.pattern);
    ASSERT_FALSE(out.empty()) << c.file;
    EXPECT_TRUE(QpdfCheck(out)) << c.file;
    EXPECT_EQ(WordsWithoutDirectionMarks(PdfText(out)), WordsWithoutDirectionMarks(c.extracted))
        << c.file << ": " << PdfText(out);
  }

  PDDoc doc = PDDocCreate();
  char error[300] = "";
  const char* bayt = "\xD8\xA8\xD9\x8A\xD8\xAA";  // beh, yeh, teh: all three join
  const char* lamAlef = "\xD9\x84\xD8\xA7";
  FontEmbedInfoPtr info(
      NewFontEmbedInfo(doc, "DejaVuSans", (std::string(bayt) + lamAlef).c_str(), 0, false, error, sizeof error));
  ASSERT_TRUE(info) << error;
  unsigned char codes[32];
  ASSERT_EQ(FontEmbedInfoMapText(info.get(), bayt, codes, sizeof codes), 6);
  ASUns16 nominal[4];
  ASInt32 count = 0, noFont = 0;
  ASSERT_EQ(PlatfontGetGlyphIndexes(info->platFont, bayt, nominal, 4, &noFont, &count), 1);
  auto glyph = [&codes](int i) { return static_cast<ASUns16>((codes[2 * i] << 8) | codes[2 * i + 1]); };
  // Left to right: final teh, medial yeh, initial beh; none the letter's isolated form.
  EXPECT_NE(glyph(0), nominal[2]);
  EXPECT_NE(glyph(1), nominal[1]);
  EXPECT_NE(glyph(2), nominal[0]);
  EXPECT_EQ(FontEmbedInfoMapText(info.get(), lamAlef, codes, sizeof codes), 2);  // one glyph
  // A direction mark sets no glyph.
  EXPECT_EQ(FontEmbedInfoMapText(info.get(), "\xE2\x80\x8F\xD8\xA8", codes, sizeof codes), 2);
  EXPECT_EQ(FontEmbedInfoMapText(info.get(), bayt, codes, 4), -1);  // does not fit
  info.reset();

  // Where the font cannot lay the text out, the refusal names the script.
  const std::string refusal = BaseFontRefusalMessage(kTimesRoman, "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D");
  EXPECT_NE(refusal.find("Hebrew text cannot be set in the font Times-Roman"), std::string::npos) << refusal;
  PDDocClose(doc);
}

// A letter typed with a combining accent is set as the accented letter the
// font holds: in a standard font (once refused) and in an embedded one
// (which set the two glyphs apart, extracting as two characters).
TEST(FontEmbed, DecomposedAccentsSetComposed) {
  UseEnglishMessages();
  const char* decomposed = "Cafe\xCC\x81 au lait";
  EXPECT_EQ(BaseFontFirstUnsettable(kTimesRoman, decomposed), -1);
  EXPECT_TRUE(BaseFontRefusalMessage(kHelvetica, decomposed).empty());
  const std::string out = WriteText("DejaVuSans", "decomposed", false, decomposed);
  ASSERT_FALSE(out.empty());
  EXPECT_NE(PdfText(out).find("Caf\xC3\xA9 au lait"), std::string::npos) << PdfText(out);
  std::string listing;
  RunCommand("pdffonts '" + out + "'", &listing);
  EXPECT_NE(listing.find("WinAnsi"), std::string::npos) << listing;  // a simple font holds é
}

// Text in any script the font has: a TrueType collection's CJK font and a
// CFF-based OpenType font make two-byte fonts (CIDFontType2, CIDFontType0C)
// with an embedded subset and a ToUnicode map, so the text extracts again.
TEST(FontEmbed, CjkAndCffFontsSetAsCompositeFonts) {
  UseEnglishMessages();
  const char* const unicode = "Ünïcödé";
  struct Case {
    const char* font;
    std::string text;
    const char* type;
    const char* file;
  } cases[] = {
      {"WenQuanYiMicroHei", std::string(unicode) + " \xE6\x9D\xB1\xE4\xBA\xAC", "CID TrueType", "FontFile2"},
      {"NimbusSans-Regular", std::string(unicode) + " 1", "CID Type 0C", "FontFile3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.font);
    const std::string out = WriteText(c.font, std::string("composite_") + c.font, false, c.text.c_str());
    ASSERT_FALSE(out.empty());
    EXPECT_TRUE(QpdfCheck(out));
    EXPECT_NE(PdfText(out).find(c.text), std::string::npos) << PdfText(out);
    std::string listing;
    RunCommand("pdffonts '" + out + "'", &listing);
    EXPECT_NE(listing.find(std::string("+") + c.font), std::string::npos) << listing;
    EXPECT_NE(listing.find(std::string(c.type) + " "), std::string::npos) << listing;
    EXPECT_NE(listing.find("Identity-H       yes yes yes"), std::string::npos) << listing;
    std::string dump;
    RunCommand("qpdf --qdf --object-streams=disable '" + out + "' - | grep -a -c /" + c.file, &dump);
    EXPECT_EQ(dump, "1\n");
    // It renders: the page picture is not blank where the text is.
    std::string ink;
    RunCommand("pdftoppm -gray -r 72 -f 1 -l 1 -x 72 -y 60 -W 120 -H 20 '" + out +
                   "' | tail -c 2400 | od -An -tu1 -v | "
                   "tr -s ' ' '\\n' | awk '$1 != \"\" && $1 < 128' | wc -l",
               &ink);
    EXPECT_GT(std::stoi(ink), 20) << ink;
  }
  // The CFF font is offered in the list and made only as a two-byte font.
  PDSysFont cff = FindPDSysFontByName("NimbusSans-Regular", nullptr, 0);
  ASSERT_NE(cff, nullptr);
  PDSysFontAttrs attrs;
  PDSysFontGetAttrs(cff, &attrs, sizeof attrs);
  EXPECT_EQ(attrs.type, ASAtomFromString("OpenType"));
  EXPECT_EQ(attrs.protection, 0);
  EXPECT_THROW(PDEFontCreateFromSysFont(cff, kPDEFontCreateEmbedded), HostException);
  PDDoc doc = PDDocCreate();
  char error[300] = "";
  FontEmbedInfoPtr latin(NewFontEmbedInfo(doc, "NimbusSans-Regular", "Page 1", 0, false, error, sizeof error));
  ASSERT_TRUE(latin) << error;
  EXPECT_TRUE(FontEmbedInfoIsMultibyte(latin.get()));
  latin.reset();
  PDDocClose(doc);
}

TEST(FontEmbed, RefusedTextsAndForbiddenEmbedding) {
  UseEnglishMessages();
  PDDoc doc = PDDocCreate();
  char error[300] = "";
  // A character the font lacks is refused by name, offering the fonts that
  // have it; one that is no character fails the code range.
  EXPECT_EQ(NewFontEmbedInfo(doc, "DejaVuSans", "Tokyo \xE6\x9D\xB1\xE4\xBA\xAC", 0, false, error, sizeof error),
            nullptr);
  EXPECT_NE(std::string(error).find("2 characters cannot be shown, the first \"\xE6\x9D\xB1\" (U+6771), in the font "
                                    "DejaVuSans. Fonts of this computer that have it: "),
            std::string::npos)
      << error;
  EXPECT_THAT(OfferedFonts(error), ::testing::IsSupersetOf({"WenQuanYiMicroHei", "DroidSansFallback"})) << error;
  // Line breaks are never drawn: a font without a glyph for them sets the text.
  PlatFontDescPtr cjk(
      NewPlatFontDescFromSysFont(FindPDSysFontByName("WenQuanYiMicroHei", nullptr, 0), error, sizeof error));
  EXPECT_EQ(PlatFontCanDisplayUtf8String(cjk.get(), "\n", nullptr, nullptr), 0);
  FontEmbedInfoPtr lines(
      NewFontEmbedInfo(doc, "WenQuanYiMicroHei", "\xE6\x9D\xB1\n\xE4\xBA\xAC\r\n", 0, false, error, sizeof error));
  EXPECT_TRUE(lines) << error;
  lines.reset();
  EXPECT_EQ(NewFontEmbedInfo(doc, "DejaVuSans", "a\xEF\xBF\xBE", 0, false, error, sizeof error), nullptr);
  EXPECT_NE(std::string(error).find("U+FFFE"), std::string::npos) << error;
  EXPECT_EQ(NewFontEmbedInfo(doc, "NoSuchFont", "x", 0, false, error, sizeof error), nullptr);
  EXPECT_NE(std::string(error).find("Cannot find the font NoSuchFont"), std::string::npos) << error;
  // A text the font cannot show (a character of the allowed ranges that DejaVu Sans Mono lacks).
  EXPECT_EQ(NewFontEmbedInfo(doc, "DejaVuSansMono", "a\xE2\x85\x8F", 0, false, error, sizeof error), nullptr);
  EXPECT_NE(std::string(error).find("1 characters cannot be shown"), std::string::npos) << error;

  // A copy of DejaVu Sans whose embedding rights forbid embedding (fsType 2).
  std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(bytes.size(), 1000u);
  auto u16 = [&](size_t at) {
    return (static_cast<unsigned char>(bytes[at]) << 8) | static_cast<unsigned char>(bytes[at + 1]);
  };
  auto u32 = [&](size_t at) { return (static_cast<size_t>(u16(at)) << 16) | u16(at + 2); };
  const int tables = u16(4);
  size_t os2 = 0;
  for (int t = 0; t < tables; ++t)
    if (bytes.compare(12 + 16 * t, 4, "OS/2") == 0) os2 = u32(12 + 16 * t + 8);
  ASSERT_NE(os2, 0u);
  bytes[os2 + 8] = 0;
  bytes[os2 + 9] = 2;
  // A PostScript name of its own (same length, so no offset moves), in the
  // name table's single-byte and UTF-16 records.
  auto replaceAll = [&bytes](const std::string& from, const std::string& to) {
    for (size_t at = bytes.find(from); at != std::string::npos; at = bytes.find(from, at + to.size()))
      bytes.replace(at, from.size(), to);
  };
  auto wide = [](const std::string& s) {
    std::string w;
    for (char c : s) w += std::string(1, '\0') + c;
    return w;
  };
  replaceAll("DejaVuSans-", "ProtectSns-");
  replaceAll(wide("DejaVuSans"), wide("ProtectSns"));
  replaceAll("DejaVuSans", "ProtectSns");
  const std::string folder = TestFolder("fonts_protected");
  {
    std::ofstream out(folder + "/Protected.ttf", std::ios::binary);
    out << bytes;
  }
  ASSERT_TRUE(zvhost::HostAddFontFile(folder + "/Protected.ttf"));
  PDSysFont font = FindPDSysFontByName("ProtectSns", nullptr, 0);
  ASSERT_NE(font, nullptr);
  PDSysFontAttrs attrs;
  PDSysFontGetAttrs(font, &attrs, sizeof attrs);
  EXPECT_EQ(attrs.protection, 1);
  EXPECT_EQ(NewFontEmbedInfo(doc, "ProtectSns", "abc", 0, false, error, sizeof error), nullptr);
  EXPECT_NE(std::string(error).find("does not allow it to be embedded: ProtectSns"), std::string::npos) << error;
  EXPECT_THROW(PDEFontCreateFromSysFont(font, kPDEFontCreateEmbedded), HostException);
  PDDocClose(doc);
}

TEST(FontEmbed, GlyphInformationFromTheEmbeddedFont) {
  UseEnglishMessages();
  const ASInt32 saved = PlatFontSetControlFlagHints(5 | 2);
  ASUns16 first = 0;
  ASInt32 missing = 0;
  EXPECT_TRUE(FontCanDisplayUtf8String(nullptr, "DejaVuSans", "Page 1 \xE2\x9C\x93", &first, &missing));
  EXPECT_FALSE(FontCanDisplayUtf8String(nullptr, "DejaVuSans", "a\xE6\x97\xA5\xE6\x9C\xAC", &first, &missing));
  EXPECT_EQ(missing, 2);
  EXPECT_EQ(first, 0x65E5);
  ASUns16 fromTable[8], fromFont[8];
  ASInt32 noTable = 0, count = 0;
  ASSERT_TRUE(FontGetGlyphIndexes(nullptr, "DejaVuSans", "Ab1", fromTable, 8, &noTable, &count));
  EXPECT_EQ(count, 3);
  EXPECT_FALSE(FontCanDisplayUtf8String(nullptr, "NoSuchFont", "a", &first, &missing));
  EXPECT_EQ(missing, -4);
  EXPECT_FALSE(FontGetGlyphIndexes(nullptr, "NoSuchFont", "a", fromTable, 8, &noTable, &count));
  EXPECT_EQ(noTable, 1);
  PlatFontSetControlFlagHints(saved);
  char error[200];
  PlatFontDescPtr desc(NewPlatFontDescFromSysFont(FindPDSysFontByName("DejaVuSans", nullptr, 0), error, sizeof error));
  ASSERT_TRUE(FontGetGlyphIndexes(desc.get(), "DejaVuSans", "Ab1", fromFont, 8, &noTable, &count));
  EXPECT_EQ(std::vector<ASUns16>(fromTable, fromTable + 3), std::vector<ASUns16>(fromFont, fromFont + 3));
}

TEST(FontEmbed, KindsAndDeferredRecords) {
  UseEnglishMessages();
  PDDoc doc = PDDocCreate();
  char error[300] = "";
  FontEmbedInfoPtr simple(NewFontEmbedInfo(doc, "DejaVuSans", "Caf\xC3\xA9 1", 0, false, error, sizeof error));
  ASSERT_TRUE(simple) << error;
  EXPECT_EQ(simple->kind, 0);
  EXPECT_FALSE(FontEmbedInfoIsMultibyte(simple.get()));
  unsigned char codes[32];
  EXPECT_EQ(FontEmbedInfoMapText(simple.get(), "\xC3\xA9", codes, sizeof codes), 1);
  EXPECT_EQ(codes[0], 0xE9);
  FontEmbedInfoPtr cid(NewFontEmbedInfo(doc, "DejaVuSans", "1 \xE2\x9C\x93", 0, false, error, sizeof error));
  ASSERT_TRUE(cid) << error;
  EXPECT_TRUE(FontEmbedInfoIsMultibyte(cid.get()));
  EXPECT_EQ(FontEmbedInfoMapText(cid.get(), "\xE2\x9C\x93", codes, sizeof codes), 2);
  EXPECT_GT(FontEmbedInfoGetTextAdvance(cid.get(), "11", 10), 10.0);
  EXPECT_NEAR(FontEmbedInfoGetTextAdvance(cid.get(), "", 10), 0.0, 1e-9);
  EXPECT_TRUE(FontEmbedInfoIsForFontName(cid.get(), "DejaVuSans"));
  EXPECT_FALSE(FontEmbedInfoIsForFontName(cid.get(), "dejavusans"));
  EXPECT_TRUE(FontEmbedInfoFinaliseFont(cid.get()));
  EXPECT_FALSE(FontEmbedInfoFinaliseFont(cid.get()));  // once only
  CosObj descendant =
      CosArrayGet(CosDictGet(FontEmbedInfoGetFontResource(cid.get()), ASAtomFromString("DescendantFonts")), 0);
  CosObj file = CosDictGet(CosDictGet(descendant, ASAtomFromString("FontDescriptor")), ASAtomFromString("FontFile2"));
  EXPECT_EQ(CosObjGetType(file), CosStream);

  // A deferred record (no document, no text) is a CID font that is never finalised.
  FontEmbedInfoPtr deferred(NewFontEmbedInfo(nullptr, "DejaVuSans", nullptr, 0, true, error, sizeof error));
  ASSERT_TRUE(deferred) << error;
  EXPECT_EQ(deferred->kind, 2);
  EXPECT_EQ(CosObjGetType(FontEmbedInfoGetFontResource(deferred.get())), CosNull);
  EXPECT_FALSE(FontEmbedInfoFinaliseFont(deferred.get()));
  EXPECT_EQ(FontEmbedInfoMapText(deferred.get(), "12", codes, sizeof codes), 4);
  deferred.reset();
  simple.reset();
  cid.reset();
  // A record outliving its document is destroyed without raising: the
  // embedding that cannot happen any more is reported as a warning.
  FontEmbedInfoPtr orphan(NewFontEmbedInfo(doc, "DejaVuSans", "x", 0, false, error, sizeof error));
  ASSERT_TRUE(orphan) << error;
  PDDocClose(doc);
  EXPECT_NO_THROW(orphan.reset());
}

TEST(FontLists, StandardAndSystemFontsReportAndStoredForms) {
  UseEnglishMessages();
  SZvCab* list = CachedStringListWithFonts();
  EXPECT_EQ(list, CachedStringListWithFonts());
  EXPECT_STREQ(ZvCtlSearchItemListForKeyGetString(list, ASAtomFromString("TR")), "Times-Roman (not embedded)");
  EXPECT_EQ(ZvCtlSearchItemListForKey(list, ASAtomFromString("Sym")), nullptr);
  EXPECT_NE(ZvCtlSearchItemListForString(list, "DejaVuSans", false), nullptr);
  // CFF-based OpenType fonts and the faces of TrueType collections are offered too.
  for (const char* font : {"NimbusSans-Regular", "WenQuanYiMicroHei", "WenQuanYiMicroHeiMono"})
    EXPECT_NE(ZvCtlSearchItemListForString(list, font, false), nullptr) << font;
  ZvCabPtr matching(NewStringListWithFontsMatching("dejavu"));
  EXPECT_NE(ZvCtlSearchItemListForString(matching.get(), "DejaVuSans-Bold", false), nullptr);
  EXPECT_EQ(ZvCtlSearchItemListForString(matching.get(), "Times-Roman (not embedded)", false), nullptr);

  struct Case {
    const char* in;
    const char* out;
  } fields[] = {{"plain", "\"plain\","},
                {"say \"hi\"", "\"say \"\"hi\"\"\","},
                {"a^b\n", "\"a^5eb^0a\","},
                {"\xC3\xA9", "\"^c3^a9\","},
                {"", "\"\","}};
  for (const auto& c : fields) {
    std::string line;
    CommaSeparatedField(line, c.in);
    EXPECT_EQ(line, c.out);
  }
  char* report = ReturnFontListAsBuffer();
  const std::string text = report;
  ASfree(report);
  EXPECT_EQ(text.rfind("\"tag\",\"name\",\"psName\",", 0), 0u);
  EXPECT_NE(text.find("\"!FONT!\",\"DejaVuSans\",\"DejaVuSans\",\"DejaVu Sans\","), std::string::npos);
  EXPECT_NE(text.find("\"(Fontref)\""), std::string::npos);

  char* display = FontListMruTransformString(nullptr, "HB", 1, nullptr);
  ASSERT_NE(display, nullptr);
  EXPECT_STREQ(display, "Helvetica-Bold (not embedded)");
  char* stored = FontListMruTransformString(nullptr, display, 0, nullptr);
  EXPECT_STREQ(stored, "HB");
  std::free(display);
  std::free(stored);
  EXPECT_EQ(FontListMruTransformString(nullptr, "DejaVuSans", 0, nullptr), nullptr);
  EXPECT_EQ(FontListMruTransformString(nullptr, "DejaVuSans", 1, nullptr), nullptr);
}

}  // namespace
