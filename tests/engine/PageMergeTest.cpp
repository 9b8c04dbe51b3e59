// The page-merge record and placing pages: golden placement text inline and
// as a form XObject, state errors, balancing of existing pages, placement
// IDs, group tracking, and sheets checked by qpdf and rendered by poppler.
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <clocale>
#include <random>
#include <string>
#include <vector>

#include "EngineTestSupport.h"
#include "core/glue/Holders.h"
#include "core/cabinet/ZvCab.h"
#include "core/cabinet/ZvCabValues.h"
#include "engine/ImposePrefs.h"
#include "engine/PageMerge.h"
#include "engine/ResourceMerge.h"
#include "host/api/HostException.h"
#include "pdf/PageContents.h"
#include "pdf/colour/ImpCol.h"
#include "pdf/CosCopy.h"
#include "pdf/PdfAtoms.h"
#include "tests/support/CpuTime.h"

namespace {

constexpr const char* kSquare = "0 0 1 rg 10 10 50 50 re f";

class PageMergeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitGlobalAtomTable();
    UseEnglishMessages();
    stamp_ = UseFixedClock();
    folder_ = TestFolder("pagemerge_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    gImpositionUseFormXObjects = 0;
    gBleedImposingMode = 1;
  }
  void TearDown() override { gImpositionUseFormXObjects = 0; }
  void Open(const std::vector<FixturePage>& pages, const std::vector<std::string>& objects = {}) {
    path_ = MakeFixturePdf(folder_ + "/in.pdf", pages, objects);
    doc_ = OpenPdf(path_);
  }
  // Places the listed pages with their matrices on a new sheet after the last page.
  void Sheet(const std::vector<std::pair<ASInt32, ASFixedMatrix>>& placements, ASFixedRect media,
             bool compress = false) {
    PageMergeInfoPtr info(NewPageMergeInfo());
    PrepareForMergeToNewPage(info.get(), doc_.get());
    if (compress) SetDefaultPageMergeCompression(info.get());
    for (const auto& [index, m] : placements) MergePage(info.get(), index, m, nullptr);
    FinishMergeToNewPage(info.get(), PDDocGetNumPages(doc_.get()) - 1, media);
  }
  CosObj LastPageDict() {
    PagePtr page(PDDocAcquirePage(doc_.get(), PDDocGetNumPages(doc_.get()) - 1));
    return PDPageGetCosObj(page.get());
  }
  std::string stamp_, folder_, path_;
  DocPtr doc_;
};

std::string InlineGolden(const std::string& id, const std::string& stamp, const std::string& box, const std::string& cm,
                         const std::string& body) {
  return "/VELM_imposed_1 << /ID /" + id + " /TS (" + stamp + ") /BBox [ " + box + " ] >> BDC\n\nq\n" + cm +
         "1.0 0.0 0.0 1.0 0.00 0.00 cm\n0.00 0.00 200.00 100.00 re\nW n\n/VELM_imposed_2 << /ID /" + id + " >> BDC\n" +
         body + "\nEMC\nQ\n\n\nEMC\n";
}

TEST_F(PageMergeTest, InlinePlacementTextIsExact) {
  Open({{"<< /MediaBox [0 0 200 100] >>", {kSquare}}});
  Sheet({{0, {Fx(0.5), 0, 0, Fx(0.5), Fx(10), Fx(20)}}}, {0, Fx(300), Fx(400), 0});
  EXPECT_EQ(PageContents(doc_.get(), 1), InlineGolden("S1", stamp_, "10.00 20.00 110.00 70.00",
                                                      "0.50000 0.00000 0.00000 0.50000 10.00 20.00 cm\n", kSquare));
  const CosObj dict = LastPageDict();
  const CosObj imposed = CosDictGet(dict, ASAtomFromString("VELM_imposed_1"));
  ASSERT_EQ(CosObjGetType(imposed), CosDict);
  const CosObj entry = CosDictGet(imposed, ASAtomFromString("S1"));
  ASSERT_EQ(CosObjGetType(entry), CosDict);
  ASTArraySize n = 0;
  const CosObj time = CosDictGet(entry, ASAtomFromString("VELM_imposetime"));
  const char* timeText = CosStringValue(time, &n);
  EXPECT_EQ(std::string(timeText, n), stamp_);
  for (const char* gone : {"Contents", "Type", "Parent", "Resources"})
    EXPECT_FALSE(CosDictKnown(entry, ASAtomFromString(gone))) << gone;
  EXPECT_FALSE(CosDictKnown(entry, ASAtomFromString("VELM_imposeuser")));
  EXPECT_TRUE(CosDictKnown(entry, atom.MediaBox));
}

TEST_F(PageMergeTest, FormPlacementTextIsExact) {
  gImpositionUseFormXObjects = 2;
  Open({{"<< /MediaBox [0 0 200 100] >>", {kSquare}}});
  Sheet({{0, {Fx(1), 0, 0, Fx(1), 0, 0}}}, {0, Fx(300), Fx(400), 0});
  EXPECT_EQ(PageContents(doc_.get(), 1),
            InlineGolden("S1", stamp_, "0.00 0.00 200.00 100.00", "1.00000 0.00000 0.00000 1.00000 0.00 0.00 cm\n",
                         "\n/VELM_genDo_1 << /N /Q >> BDC\n/Q Do\nEMC\n"));
  const CosObj resources = CosDictGet(LastPageDict(), atom.Resources);
  const CosObj form = CosDictGet(CosDictGet(resources, atom.XObject), ASAtomFromString("Q"));
  ASSERT_EQ(CosObjGetType(form), CosStream);
  EXPECT_EQ(StreamText(form), kSquare);
  const CosObj formDict = CosStreamDict(form);
  EXPECT_EQ(CosNameValue(CosDictGet(formDict, atom.Subtype)), atom.Form);
  const CosObj bbox = CosDictGet(formDict, atom.BBox);
  EXPECT_EQ(CosFixedValue(CosArrayGet(bbox, 2)), Fx(200));
  // The form has the page's font through its own resources.
  EXPECT_EQ(CosObjGetType(CosDictGet(CosDictGet(formDict, atom.Resources), atom.Font)), CosDict);
}

// A placed page's text is its text, repaired where it must be. A page whose
// one Flate stream needs no repair lends its stored bytes as they are, to a
// form or as a stream of a new sheet's contents; any other page's text is
// copied and compressed anew.
TEST_F(PageMergeTest, PagesLendTheirStoredBytesOnlyWhenTheirTextStandsUnchanged) {
  struct Case {
    std::vector<std::string> contents;
    std::string formText;   // the form's whole text
    std::string sheetText;  // the page's part of the sheet's text
    bool storedBytesTaken;
  };
  const Case cases[] = {
      {{"flate:q 0 0 1 rg 10 10 50 50 re f Q\n"},
       "q 0 0 1 rg 10 10 50 50 re f Q\n",
       "BDC\nq 0 0 1 rg 10 10 50 50 re f Q\n\nEMC\n",
       true},
      {{"flate:q 0 0 10 10 re f"},
       "q 0 0 10 10 re fQ % Program was missing this\n",
       "BDC\nq 0 0 10 10 re f\nEMC\nQ\nQ % Program was missing this\n",
       false},
      {{"flate:0 0 10 10 re f Q 0 0 1 rg"}, "0 0 10 10 re f  0 0 1 rg", "BDC\n0 0 10 10 re f  0 0 1 rg\nEMC\n", false},
      {{"flate:0 0 10 10 re f 5 5"}, "0 0 10 10 re f", "BDC\n0 0 10 10 re f\nEMC\n", false},
      {{"flate:0 0 10 10 re f", "flate:0 0 1 rg"},
       "0 0 10 10 re f\n0 0 1 rg",
       "BDC\n0 0 10 10 re f\n0 0 1 rg\nEMC\n",
       false},
      {{"0 0 10 10 re f\n"}, "0 0 10 10 re f", "BDC\n0 0 10 10 re f\nEMC\n", false},
  };
  for (const bool asForm : {true, false}) {
    gImpositionUseFormXObjects = asForm ? 2 : 1;
    for (const Case& c : cases) {
      SCOPED_TRACE(c.contents.front() + (asForm ? " as a form" : " on the sheet"));
      Open({{"<< /MediaBox [0 0 200 100] >>", c.contents}});
      const CosObj contents =
          CosDictGet(PDPageGetCosObj(PagePtr(PDDocAcquirePage(doc_.get(), 0)).get()), atom.Contents);
      const std::string pageBytes = CosObjGetType(contents) == CosStream ? StoredBytes(contents) : std::string();
      Sheet({{0, {fixedOne, 0, 0, fixedOne, 0, 0}}}, {0, Fx(100), Fx(200), 0}, true);
      // The streams that draw the page: the form, or the sheet's contents.
      std::vector<CosObj> streams;
      const CosObj sheet = LastPageDict();
      if (asForm) {
        streams.push_back(
            CosDictGet(CosDictGet(CosDictGet(sheet, atom.Resources), atom.XObject), ASAtomFromString("Q")));
      } else {
        const CosObj drawn = CosDictGet(sheet, atom.Contents);
        if (CosObjGetType(drawn) == CosArray) {
          for (ASTArraySize i = 0; i < CosArrayLength(drawn); ++i) streams.push_back(CosArrayGet(drawn, i));
        } else {
          streams.push_back(drawn);
        }
      }
      std::string text;
      bool taken = false;
      for (const CosObj& stream : streams) {
        ASSERT_EQ(CosObjGetType(stream), CosStream);
        EXPECT_EQ(CosNameValue(CosDictGet(CosStreamDict(stream), atom.Filter)), atom.FlateDecode);
        text += StreamText(stream);
        taken = taken || StoredBytes(stream) == pageBytes;
      }
      if (asForm) {
        EXPECT_EQ(text, c.formText);
      } else {
        EXPECT_NE(text.find(c.sheetText), std::string::npos) << text;
      }
      EXPECT_EQ(taken, c.storedBytesTaken);
      doc_.reset();
    }
  }
}

// A form drawn from a page's stored stream draws with the page's own indirect
// resources, as every other form of a page that shares them; a form whose
// text had to be repaired gets resources of its own.
TEST_F(PageMergeTest, FormsOfPagesDrawnAsTheyStandShareThePagesResources) {
  gImpositionUseFormXObjects = 2;
  const std::string page = "<< /MediaBox [0 0 200 100] /Resources @1 >>";
  Open({{page, {"flate:BT /F1 12 Tf (a) Tj ET\n"}},
        {page, {"flate:BT /F1 12 Tf (b) Tj ET\n"}},
        {page, {"flate:q BT /F1 12 Tf (c) Tj ET"}}},
       {"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>", "<< /Font << /F1 @0 >> >>"});
  const CosObj shared = CosDictGet(PDPageGetCosObj(PagePtr(PDDocAcquirePage(doc_.get(), 0)).get()), atom.Resources);
  ASSERT_TRUE(CosObjIsIndirect(shared));
  Sheet({{0, {fixedOne, 0, 0, fixedOne, 0, 0}},
         {1, {fixedOne, 0, 0, fixedOne, 0, 0}},
         {2, {fixedOne, 0, 0, fixedOne, 0, 0}}},
        {0, Fx(100), Fx(200), 0}, true);
  const std::vector<CosObj> forms = DictValues(CosDictGet(CosDictGet(LastPageDict(), atom.Resources), atom.XObject));
  ASSERT_EQ(forms.size(), 3u);
  int sharing = 0;
  for (const CosObj& form : forms) {
    const CosObj resources = CosDictGet(CosStreamDict(form), atom.Resources);
    if (CosObjEqual(resources, shared)) {
      ++sharing;
    } else {
      // The repaired page's form: a copy that names the same font.
      EXPECT_NE(StreamText(form).find("Q % Program was missing this"), std::string::npos);
      EXPECT_TRUE(CosObjEqual(CosDictGet(CosDictGet(resources, atom.Font), ASAtomFromString("F1")),
                              CosDictGet(CosDictGet(shared, atom.Font), ASAtomFromString("F1"))));
    }
  }
  EXPECT_EQ(sharing, 2);
}

// The render-mode-2 repair is optional: a placed page with "2 Tr" and a
// damaged "0 0 cm" (which readers skip) that it cannot parse is placed as it
// is instead of failing the sheet.
TEST_F(PageMergeTest, AnOptionalRepairThatCannotParseThePageLeavesItAsItIs) {
  Open({{"<< /MediaBox [0 0 200 100] >>", {"q 1 0 0 1 20 30 cm 0 0 cm BT 2 Tr /F1 12 Tf (Hi) Tj ET Q"}}});
  {
    PageMergeInfoPtr info(NewPageMergeInfo());
    PageMergeSet2TrFixMode(info.get(), true);
    PrepareForMergeToNewPage(info.get(), doc_.get());
    MergePage(info.get(), 0, {fixedOne, 0, 0, fixedOne, 0, 0}, nullptr);
    EXPECT_NO_THROW(FinishMergeToNewPage(info.get(), 0, {0, Fx(100), Fx(200), 0}));
  }
  ASSERT_EQ(PDDocGetNumPages(doc_.get()), 2);
  const std::string contents = PageContents(doc_.get(), 1);
  EXPECT_NE(contents.find("(Hi) Tj"), std::string::npos) << contents;
  EXPECT_EQ(contents.find("VELM_TrBugFix"), std::string::npos) << contents;
}

TEST_F(PageMergeTest, WrongStateRaisesOutOfOrder) {
  Open({{"<< /MediaBox [0 0 200 100] >>", {kSquare}}});
  PageMergeInfoPtr info(NewPageMergeInfo());
  auto code = [](const std::function<void()>& f) -> ASErrorCode {
    try {
      f();
    } catch (const HostException& e) {
      return e.code();
    }
    return 0;
  };
  const ASErrorCode order = PageMergeErrorOutOfOrder();
  EXPECT_EQ(code([&] { MergePage(info.get(), 0, {fixedOne, 0, 0, fixedOne, 0, 0}, nullptr); }), order);
  EXPECT_EQ(code([&] { WriteStringToMergedPage(info.get(), "x"); }), order);
  EXPECT_EQ(code([&] { PageMergeGetTargetPDDoc(info.get()); }), order);
  EXPECT_EQ(code([&] { FinishMergeToNewPage(info.get(), 0, {0, 100, 100, 0}); }), order);
  PrepareForMergeToNewPage(info.get(), doc_.get());
  EXPECT_EQ(code([&] { PrepareForMergeToNewPage(info.get(), doc_.get()); }), order);
  EXPECT_EQ(code([&] {
              MergePage(info.get(), -1, {fixedOne, 0, 0, fixedOne, 0, 0}, nullptr);
            }),
            PageMergeErrorNegativePage());
  EXPECT_EQ(code([&] {
              MergePage(info.get(), 1, {fixedOne, 0, 0, fixedOne, 0, 0}, nullptr);
            }),
            PageMergeErrorBeyondLast());
  EXPECT_EQ(code([&] { FinishMergeToExistingPage(info.get()); }), order);
  // Idle again after a finish: a page beyond the last is reported as such before the state.
  FinishMergeToNewPage(info.get(), 0, {0, 100 * fixedOne, 100 * fixedOne, 0});
  EXPECT_EQ(code([&] {
              MergePage(info.get(), 9, {fixedOne, 0, 0, fixedOne, 0, 0}, nullptr);
            }),
            PageMergeErrorBeyondLast());
  EXPECT_EQ(code([&] { MergePage(info.get(), 0, {fixedOne, 0, 0, fixedOne, 0, 0}, nullptr); }), order);
  // Numbers are written as printf writes them, a negative zero included.
  EXPECT_EQ(PageMergeFormat("%.2f %.2f", -0.001, 0.0), "-0.00 0.00");
  EXPECT_EQ(code([&] { PageMergeSetBDCExtra(info.get(), ">> BDC 0 0 m"); }), PageMergeErrorBadExtra());
  PageMergeSetBDCExtra(info.get(), "/Art (a \\) b) /N 3");
  EXPECT_STREQ(PageMergeGetBDCExtra(info.get()), "/Art (a \\) b) /N 3");
  // A key may follow a value directly; a value may not run into anything else.
  EXPECT_TRUE(PageMergeIsPropertyPairs("/Class(Art)/GroupID(abc)/N 3/M/X"));
  EXPECT_FALSE(PageMergeIsPropertyPairs("/Class(Art)>> BDC"));
  EXPECT_FALSE(PageMergeIsPropertyPairs("/N 3>>"));
}

// A scale of 0 or below is refused before anything is written; quarter and
// half turns are placements like any other.
TEST_F(PageMergeTest, ScalesOfZeroOrBelowAreRefused) {
  Open({{"<< /MediaBox [0 0 200 100] >>", {kSquare}}});
  struct Case {
    ASFixedMatrix m;
    bool refused;
  };
  const Case cases[] = {
      {{0, 0, 0, 0, 0, 0}, true},                               // nothing left
      {{fixedOne, 0, 0, 0, 0, 0}, true},                        // flattened to a line
      {{-fixedOne, 0, 0, fixedOne, Fx(200), 0}, true},          // mirrored
      {{Fx(0.5), 0, 0, -Fx(0.5), 0, Fx(100)}, true},            // mirrored upside down
      {{-fixedOne, 0, 0, -fixedOne, Fx(200), Fx(100)}, false},  // half turn
      {{0, fixedOne, -fixedOne, 0, Fx(100), 0}, false},         // quarter turn
      {{1, 0, 0, 1, 0, 0}, false},                              // tiny but positive
  };
  for (const Case& c : cases) {
    PageMergeInfoPtr info(NewPageMergeInfo());
    PrepareForMergeToNewPage(info.get(), doc_.get());
    bool refused = false;
    try {
      MergePage(info.get(), 0, c.m, nullptr);
    } catch (const HostException& e) {
      refused = e.code() == PageMergeErrorBadScale();
    }
    EXPECT_EQ(refused, c.refused) << c.m.a << " " << c.m.b << " " << c.m.c << " " << c.m.d;
    FinishMergeToNewPage(info.get(), PDDocGetNumPages(doc_.get()) - 1, {0, Fx(300), Fx(400), 0});
    if (c.refused) {
      EXPECT_EQ(PageContents(doc_.get(), PDDocGetNumPages(doc_.get()) - 1), "");
    }
  }
  char text[200] = {};
  ASGetErrorString(PageMergeErrorBadScale(), text, sizeof text);
  EXPECT_NE(std::string(text).find("scale of 0 or below"), std::string::npos) << text;
}

// Content text gets its numbers as printf writes them in the "C" locale,
// whatever LC_NUMERIC the program runs with (pdfhost takes the user's): a
// German one made "12,00 Tf" of a font size.
TEST_F(PageMergeTest, NumbersAreWrittenAsTheCLocaleWritesThem) {
  std::vector<double> values = {0.0,     -0.0, 0.005, 0.015,      0.125, -0.125,     2.5,  1.0 / 3, -2.0 / 3,
                                612.345, 1e-7, -1e-7, 123456.789, 1e12,  -99999.995, 0.45, 1.005,   72.0 * 7};
  std::mt19937 random(78);
  std::uniform_real_distribution<double> mantissa(-1.0, 1.0);
  for (int i = 0; i < 3000; ++i) values.push_back(mantissa(random) * std::pow(10.0, i % 12 - 4));
  for (int i = 0; i < 400; ++i) values.push_back((i - 200) / 8.0);  // exact halves, quarters and eighths
  const auto printed = [](const char* format, double v) {
    char text[512];
    std::snprintf(text, sizeof text, format, v);
    return std::string(text);
  };
  const char* formats[] = {"%.1f", "%.2f", "%.3f", "%.4f", "%.5f", "%f", "%.0f", "%.12f", "%.20f"};
  std::vector<std::string> expected;
  for (double v : values)
    for (const char* f : formats) expected.push_back(printed(f, v));
  const auto check = [&] {
    std::size_t k = 0, wrong = 0;
    std::string first;
    for (double v : values)
      for (const char* f : formats) {
        const std::string got = PageMergeFormat(f, v);
        if (got != expected[k++] && wrong++ == 0) first = std::string(f) + " of " + expected[k - 1] + ": " + got;
      }
    EXPECT_EQ(wrong, 0u) << first;
    EXPECT_EQ(PageMergeFormat("/%s %.2f Tf\n%% %.1f %.1f TD\n", "F1", 12.0, 20.0, 810.0),
              "/F1 12.00 Tf\n% 20.0 810.0 TD\n");
  };
  check();
  EXPECT_EQ(PageMergeFormat("%5.1f|%d", 2.25, 7), "  2.2|7");  // other conversions go through printf
  const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
  if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr) GTEST_SKIP() << "no German locale";
  const ScopeGuard restore([&previous] { std::setlocale(LC_NUMERIC, previous.c_str()); });
  check();
}

TEST_F(PageMergeTest, OptionsAndRotation) {
  PageMergeInfoPtr info(NewPageMergeInfo());
  PageMergeSetExtraRotation(info.get(), 180);
  PageMergeSetExtraRotation(info.get(), 45);
  EXPECT_EQ(info->extraRotation, 180);
  PageMergeAddExtraRotation(info.get(), 270);
  EXPECT_EQ(info->extraRotation, 90);
  EXPECT_EQ(info->annotMode, kFieldsNone);
}

TEST_F(PageMergeTest, TwoSheetsInARowHoldOnlyTheirOwnContent) {
  Open({{"<< /MediaBox [0 0 200 100] >>", {"1 0 0 rg 0 0 10 10 re f"}},
        {"<< /MediaBox [0 0 200 100] >>", {"0 1 0 rg 0 0 20 20 re f"}}});
  PageMergeInfoPtr info(NewPageMergeInfo());
  const ASFixedMatrix one{fixedOne, 0, 0, fixedOne, 0, 0};
  PrepareForMergeToNewPage(info.get(), doc_.get());
  PageMergeSetZipCompression(info.get());
  MergePage(info.get(), 0, one, nullptr);
  FinishMergeToNewPage(info.get(), 1, {0, Fx(100), Fx(200), 0});
  PrepareForMergeToNewPage(info.get(), doc_.get());
  EXPECT_FALSE(info->compress);
  MergePage(info.get(), 1, one, nullptr);
  FinishMergeToNewPage(info.get(), 2, {0, Fx(100), Fx(200), 0});
  const std::string first = PageContents(doc_.get(), 2), second = PageContents(doc_.get(), 3);
  EXPECT_NE(first.find("1 0 0 rg"), std::string::npos);
  EXPECT_EQ(second.find("1 0 0 rg"), std::string::npos);
  EXPECT_NE(second.find("0 1 0 rg"), std::string::npos);
  PagePtr page(PDDocAcquirePage(doc_.get(), 2));
  const CosObj contents = CosDictGet(PDPageGetCosObj(page.get()), atom.Contents);
  EXPECT_EQ(CosNameValue(CosDictGet(CosStreamDict(contents), atom.Filter)), atom.FlateDecode);
}

// A window's text stays in memory until it grows large, then continues in
// the record's temporary file: every sheet holds exactly its own text,
// whether its window stayed in memory, went to the file, was empty or had a
// form XObject written in the middle (whose own window is in memory).
TEST_F(PageMergeTest, WindowsInMemoryAndInTheFileHoldExactlyTheirOwnText) {
  Open({{"<< /MediaBox [0 0 200 100] >>", {kSquare}}});
  std::string large;
  for (int i = 0; large.size() < 150000; ++i) large += "% line " + std::to_string(i) + "\n";
  const ASFixedMatrix one{fixedOne, 0, 0, fixedOne, 0, 0};
  PageMergeInfoPtr info(NewPageMergeInfo());
  const struct {
    const char* what;
    std::string before;
    bool form;  // a page placed as a form XObject between the two texts
    std::string after;
  } sheets[] = {
      {"large", large, false, "% end\n"},
      {"small", "% small\n", false, ""},
      {"empty", "", false, ""},
      {"large after small", large.substr(1000), false, "% tail\n"},
      {"large with a form", large, true, "% after the form\n"},
      {"small with a form", "% before\n", true, "% after\n"},
  };
  for (const auto& sheet : sheets) {
    SCOPED_TRACE(sheet.what);
    gImpositionUseFormXObjects = sheet.form ? 2 : 0;
    PrepareForMergeToNewPage(info.get(), doc_.get());
    WriteStringToMergedPage(info.get(), sheet.before.c_str());
    if (sheet.form) MergePage(info.get(), 0, one, nullptr);
    WriteStringToMergedPage(info.get(), sheet.after.c_str());
    FinishMergeToNewPage(info.get(), PDDocGetNumPages(doc_.get()) - 1, {0, Fx(100), Fx(200), 0});
    const std::string text = PageContents(doc_.get(), PDDocGetNumPages(doc_.get()) - 1);
    ASSERT_GE(text.size(), sheet.before.size() + sheet.after.size());
    EXPECT_TRUE(text.compare(0, sheet.before.size(), sheet.before) == 0);
    EXPECT_TRUE(text.compare(text.size() - sheet.after.size(), sheet.after.size(), sheet.after) == 0);
    if (!sheet.form) {
      EXPECT_EQ(text.size(), sheet.before.size() + sheet.after.size());
    } else {
      EXPECT_NE(text.find("/Q Do"), std::string::npos);
      const CosObj resources = CosDictGet(LastPageDict(), atom.Resources);
      EXPECT_EQ(StreamText(CosDictGet(CosDictGet(resources, atom.XObject), ASAtomFromString("Q"))), kSquare);
    }
  }
}

TEST_F(PageMergeTest, PlacementIdsContinueAndCabinetGetsThem) {
  Open({{"<< /MediaBox [0 0 200 100] >>", {kSquare}}});
  PageMergeInfoPtr info(NewPageMergeInfo());
  const ASFixedMatrix one{fixedOne, 0, 0, fixedOne, 0, 0};
  PrepareForMergeToNewPage(info.get(), doc_.get());
  for (int i = 0; i < 4; ++i) MergePage(info.get(), 0, one, nullptr);
  FinishMergeToNewPage(info.get(), 0, {0, Fx(100), Fx(200), 0});
  PagePtr sheet(PDDocAcquirePage(doc_.get(), 1));
  PrepareForMergeToExistingPage(info.get(), doc_.get(), sheet.get(), false);
  ZvCabPtr cab(ZvCabNewInner());
  MergePage(info.get(), 0, one, cab.get());
  FinishMergeToExistingPage(info.get());
  EXPECT_EQ(ZvCabGetAtom(cab.get(), "PageID", ASAtomNull), ASAtomFromString("S5"));
  EXPECT_EQ(std::string(ZvCabGetString(cab.get(), "VELM_ImposeTime")), stamp_);
  const CosObj imposed = CosDictGet(PDPageGetCosObj(sheet.get()), ASAtomFromString("VELM_imposed_1"));
  EXPECT_EQ(DictCountElements(imposed), 5);
}

// A page that already holds entries goes on from the largest "S" number
// (other keys are not IDs), and placing a page costs the same however many
// the sheet holds: 4,000 placements on one sheet take about eight times as
// long as 500 (reading the whole dictionary for each would take sixty).
TEST_F(PageMergeTest, PlacementIdsGoOnFromTheLargestAndCostTheSameAsTheSheetFills) {
  Open({{"<< /MediaBox [0 0 20 10] /VELM_imposed_1 << /S2 << >> /S9 << >> /Sx << >> /S12a << >> /T40 << >> >> >>",
         {kSquare}}});
  PageMergeInfoPtr info(NewPageMergeInfo());
  const ASFixedMatrix one{fixedOne, 0, 0, fixedOne, 0, 0};
  {
    PagePtr page(PDDocAcquirePage(doc_.get(), 0));
    PrepareForMergeToExistingPage(info.get(), doc_.get(), page.get(), false);
    ZvCabPtr first(ZvCabNewInner()), second(ZvCabNewInner());
    MergePage(info.get(), 0, one, first.get());
    MergePage(info.get(), 0, one, second.get());
    FinishMergeToExistingPage(info.get());
    EXPECT_EQ(ZvCabGetAtom(first.get(), "PageID", ASAtomNull), ASAtomFromString("S10"));
    EXPECT_EQ(ZvCabGetAtom(second.get(), "PageID", ASAtomNull), ASAtomFromString("S11"));
  }
  auto placing = [&](int copies) {
    const double start = ThreadCpuSeconds();
    PrepareForMergeToNewPage(info.get(), doc_.get());
    for (int i = 0; i < copies; ++i) MergePage(info.get(), 0, {fixedOne, 0, 0, fixedOne, Fx(i % 100 * 20), 0}, nullptr);
    FinishMergeToNewPage(info.get(), PDDocGetNumPages(doc_.get()) - 1, {0, Fx(10), Fx(2000), 0});
    const double seconds = ThreadCpuSeconds() - start;
    const CosObj imposed = CosDictGet(LastPageDict(), ASAtomFromString("VELM_imposed_1"));
    EXPECT_EQ(DictCountElements(imposed), copies);
    EXPECT_TRUE(CosDictKnown(imposed, ASAtomFromString(("S" + std::to_string(copies)).c_str())));
    return seconds;
  };
  placing(100);  // warm up
  const double few = placing(500), many = placing(4000);
  EXPECT_LT(many, 20 * few) << few << " s for 500 placements, " << many << " s for 4,000";
}

TEST_F(PageMergeTest, ExistingPagesAreBalancedBeforeNewContent) {
  struct Case {
    const char* content;
    const char* expectedStart;  // the new content's first bytes
    bool prefixed;              // "q\n" put in front of the old content
  };
  const Case cases[] = {
      {"q q 0 0 10 10 re f", "\nQ\nQ\nQ\n/VELM", true},
      {"q 0 0 10 10 re f Q 0 1 -1 0 612 0 cm", "\n% Fix-up matrix\n0.0000 -1.0000 1.0000 0.0000 0.00 612.00 cm\n/VELM",
       false},
      {"q 0 0 10 10 re f Q 0.5 0 0 0.5 0 0 cm", "\nQ\n/VELM", true},
      {"/P BMC q 0 0 10 10 re f Q EMC /X0 Do", "/VELM", false},
  };
  for (const Case& c : cases) {
    Open({{"<< /MediaBox [0 0 200 100] >>", {c.content}}, {"<< /MediaBox [0 0 200 100] >>", {kSquare}}});
    PageMergeInfoPtr info(NewPageMergeInfo());
    PagePtr page(PDDocAcquirePage(doc_.get(), 0));
    PrepareForMergeToExistingPage(info.get(), doc_.get(), page.get(), false);
    MergePage(info.get(), 1, {fixedOne, 0, 0, fixedOne, 0, 0}, nullptr);
    FinishMergeToExistingPage(info.get());
    const CosObj contents = CosDictGet(PDPageGetCosObj(page.get()), atom.Contents);
    ASSERT_EQ(CosObjGetType(contents), CosArray) << c.content;
    const ASTArraySize n = CosArrayLength(contents);
    EXPECT_EQ(n, c.prefixed ? 3 : 2) << c.content;
    if (c.prefixed) {
      EXPECT_EQ(StreamText(CosArrayGet(contents, 0)), "q\n");
    }
    const std::string added = StreamText(CosArrayGet(contents, n - 1));
    EXPECT_EQ(added.rfind(c.expectedStart, 0), 0u) << c.content << "\n" << added;
    page.reset();
    doc_.reset();
  }
}

// A record remembers where contents it has read end, and after balancing a
// page works out where the new contents end from its own text: merging again
// and again onto a page with one record balances as fresh records do.
TEST_F(PageMergeTest, RepeatedMergesBalanceAsFreshRecordsDo) {
  for (const char* content : {"0 0 10 10 re f", "q q 0 0 10 10 re f", "2 0 0 2 5 5 cm q 0 0 10 10 re f",
                              "Q Q 0 1 -1 0 612 0 cm 0 0 10 10 re f", "q 0 0 10 10 re f Q 0 1 -1 0 612 0 cm"}) {
    Open({{"<< /MediaBox [0 0 200 100] >>", {content}},
          {"<< /MediaBox [0 0 200 100] >>", {content}},
          {"<< /MediaBox [0 0 200 100] >>", {kSquare}}});
    // The balancing text in front of each placement, and the stream count after it.
    auto mergeThrice = [&](ASInt32 index, bool oneRecord) {
      std::vector<std::string> seen;
      PageMergeInfoPtr shared(NewPageMergeInfo());
      PagePtr page(PDDocAcquirePage(doc_.get(), index));
      for (int i = 0; i < 3; ++i) {
        PageMergeInfoPtr fresh(oneRecord ? nullptr : NewPageMergeInfo());
        SPageMergeInfo* info = oneRecord ? shared.get() : fresh.get();
        PrepareForMergeToExistingPage(info, doc_.get(), page.get(), false);
        MergePage(info, 2, {fixedOne, 0, 0, fixedOne, 0, 0}, nullptr);
        FinishMergeToExistingPage(info);
        const CosObj contents = CosDictGet(PDPageGetCosObj(page.get()), atom.Contents);
        const ASTArraySize n = CosArrayLength(contents);
        const std::string added = StreamText(CosArrayGet(contents, n - 1));
        seen.push_back(std::to_string(n) + ":" + added.substr(0, added.find("/VELM")));
      }
      return seen;
    };
    EXPECT_EQ(mergeThrice(0, true), mergeThrice(1, false)) << content;
    doc_.reset();
  }
}

// Where a page's contents end is remembered from merge to merge (by the
// document and the streams that hold them) and worked out from the text each
// merge adds: merges onto a page balance exactly as merges onto the same
// page read afresh (the document saved and opened again before each one),
// whatever the old contents end with.
TEST_F(PageMergeTest, RememberedEndStatesBalanceAsContentsReadAfresh) {
  const std::string image = std::string("BI /W 2 /H 1 /BPC 8 /CS /G ID ") + std::string("\x01Q", 2) + " EI";
  for (const std::string& content : {
           std::string("0 0 10 10 re f"),                            // drawn outside any q
           std::string("q q 0 0 10 10 re f"),                        // left open
           std::string("q 0 0 10 10 re f Q"),                        // balanced
           std::string("q 0 0 10 10 re f Q 0 1 -1 0 612 0 cm"),      // turned after
           std::string("q 0 0 10 10 re f Q 0.5 0 0 0.5 0 0 cm"),     // scaled after
           std::string("Q Q 0 1 -1 0 612 0 cm 0 0 10 10 re f"),      // Qs with nothing to restore
           std::string("q 0 0 10 10 re f Q 0 1 -1 0 612 0 cm 5 5"),  // operands left at the end
           std::string("q ") + image + " Q 0 1 -1 0 612 0 cm",       // an inline image
       }) {
    Open({{"<< /MediaBox [0 0 200 100] >>", {content}}, {"<< /MediaBox [0 0 200 100] >>", {kSquare}}});
    // The balancing text in front of the placement and the stream count after it.
    const auto merge = [](PDDoc doc) {
      PageMergeInfoPtr info(NewPageMergeInfo());
      PagePtr page(PDDocAcquirePage(doc, 0));
      PrepareForMergeToExistingPage(info.get(), doc, page.get(), false);
      MergePage(info.get(), 1, {fixedOne, 0, 0, fixedOne, 0, 0}, nullptr);
      FinishMergeToExistingPage(info.get());
      const CosObj contents = CosDictGet(PDPageGetCosObj(page.get()), atom.Contents);
      const ASTArraySize n = CosArrayLength(contents);
      const std::string added = StreamText(CosArrayGet(contents, n - 1));
      return std::to_string(n) + ":" + added.substr(0, added.find("/VELM"));
    };
    std::vector<std::string> remembered, afresh;
    for (int i = 0; i < 3; ++i) remembered.push_back(merge(doc_.get()));
    DocPtr doc = OpenPdf(path_);
    for (int i = 0; i < 3; ++i) {
      afresh.push_back(merge(doc.get()));
      const std::string again = folder_ + "/again" + std::to_string(i) + ".pdf";
      SavePdf(doc.get(), again);
      doc = OpenPdf(again);
    }
    EXPECT_EQ(remembered, afresh) << content;
    doc_.reset();
  }
}

// The matrix in force where the last merge's placement begins, read from all
// of the page's content streams by a tokenizer of the test's own (comments
// skipped, numbers before cm taken, q and Q nested).
std::vector<double> MatrixAtLastPlacement(CosObj pageDict) {
  const CosObj contents = CosDictGet(pageDict, atom.Contents);
  std::string text;
  if (CosObjGetType(contents) == CosArray) {
    for (ASTArraySize i = 0; i < CosArrayLength(contents); ++i) text += StreamText(CosArrayGet(contents, i)) + "\n";
  } else {
    text = StreamText(contents);
  }
  const std::size_t last = text.rfind("/VELM_imposed_1");
  text = text.substr(0, last);
  std::vector<std::vector<double>> stack{{1, 0, 0, 1, 0, 0}};
  std::vector<std::string> operands;
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '%') {
      while (i < text.size() && text[i] != '\n' && text[i] != '\r') ++i;
      continue;
    }
    if (std::isspace(static_cast<unsigned char>(c))) {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < text.size() && !std::isspace(static_cast<unsigned char>(text[j])) && text[j] != '%') ++j;
    const std::string token = text.substr(i, j - i);
    i = j;
    if (token == "q") {
      stack.push_back(stack.back());
    } else if (token == "Q") {
      if (stack.size() > 1) stack.pop_back();
    } else if (token == "cm" && operands.size() >= 6) {
      double n[6];
      for (int k = 0; k < 6; ++k) n[k] = std::stod(operands[operands.size() - 6 + static_cast<std::size_t>(k)]);
      const std::vector<double> m = stack.back();
      stack.back() = {n[0] * m[0] + n[1] * m[2], n[0] * m[1] + n[1] * m[3],        n[2] * m[0] + n[3] * m[2],
                      n[2] * m[1] + n[3] * m[3], n[4] * m[0] + n[5] * m[2] + m[4], n[4] * m[1] + n[5] * m[3] + m[5]};
    }
    const bool number = !token.empty() && (std::isdigit(static_cast<unsigned char>(token[0])) || token[0] == '-' ||
                                           token[0] == '.' || token[0] == '+');
    if (number) operands.push_back(token);
    else operands.clear();
  }
  for (double& v : stack.back()) v = std::round(v * 1000) / 1000 + 0.0;
  return stack.back();
}

// Pages whose contents leave a flipped, turned, scaled or unbalanced state
// behind (levels left open, or Qs with nothing to restore that would
// restore the merge's own save): every one of several merges in a row starts
// from the default matrix, whether each has its record or one record serves them all (the
// balancing text of one merge is read back by the next).
TEST_F(PageMergeTest, SuccessiveMergesStartUprightOnEveryEndState) {
  const std::vector<double> identity{1, 0, 0, 1, 0, 0};
  for (const char* content : {"1 0 0 -1 0 100 cm q 0 0 10 10 re f Q",     // cairo: flipped outside q/Q
                              "q 0 0 10 10 re f Q 0 1 -1 0 612 0 cm",     // turned, nothing drawn after
                              "q 0 0 10 10 re f Q -1 0 0 -1 200 100 cm",  // half turn
                              "q 0 0 10 10 re f Q 0.5 0 0 0.5 0 0 cm",    // scaled
                              "q 1 0 0 -1 0 100 cm 0 0 10 10 re f",       // unbalanced q under a flip
                              "q Q Q 1 0 0 -1 0 100 cm 0 0 10 10 re f",   // a surplus Q, then a flip
                              "Q Q 0.5 0 0 0.5 0 0 cm q 0 0 10 10 re f",  // surplus Qs, scaled, a q left open
                              "Q 0 1 -1 0 612 0 cm",                      // a surplus Q, turned, nothing drawn
                              "% producer comment\n1 0 0 -1 0 100 cm\n% more\nq 0 0 10 10 re f Q"}) {
    Open({{"<< /MediaBox [0 0 200 100] >>", {content}}, {"<< /MediaBox [0 0 200 100] >>", {kSquare}}});
    PageMergeInfoPtr shared(NewPageMergeInfo());
    for (const bool oneRecord : {false, true}) {
      for (int i = 0; i < 4; ++i) {
        PageMergeInfoPtr fresh(oneRecord ? nullptr : NewPageMergeInfo());
        SPageMergeInfo* info = oneRecord ? shared.get() : fresh.get();
        PagePtr page(PDDocAcquirePage(doc_.get(), 0));
        PrepareForMergeToExistingPage(info, doc_.get(), page.get(), false);
        MergePage(info, 1, {fixedOne, 0, 0, fixedOne, 0, 0}, nullptr);
        FinishMergeToExistingPage(info);
        EXPECT_EQ(MatrixAtLastPlacement(PDPageGetCosObj(page.get())), identity)
            << content << " merge " << i + 1 << (oneRecord ? " (one record)" : "");
      }
    }
    doc_.reset();
  }
}

// Fields merged one after another with one record, as a data merge does:
// the balanced pages of a document share one "q" in front of their
// contents, and a page merged onto again takes resources that hold what
// both merges need in place of the ones the record made for it before; a
// copy of the page made in between keeps those it shares.
TEST_F(PageMergeTest, RepeatedFieldsShareTheSaveAndReplaceTheirResources) {
  Open({{"<< /MediaBox [0 0 200 100] >>", {"q q 0 0 10 10 re f"}},
        {"<< /MediaBox [0 0 200 100] >>", {"q 0 0 10 10 re f"}},
        {"<< /MediaBox [0 0 200 100] >>", {kSquare}}});
  PageMergeInfoPtr info(NewPageMergeInfo());
  // Each merge adds a resource of its own (a field of another font), so the
  // page gets new merged resources every time.
  auto merge = [&](ASInt32 index) {
    PagePtr page(PDDocAcquirePage(doc_.get(), index));
    PrepareForMergeToExistingPage(info.get(), doc_.get(), page.get(), false);
    MergePage(info.get(), 2, {fixedOne, 0, 0, fixedOne, 0, 0}, nullptr);
    MergeSingleResource(PageMergeGetMergeResourceInfo(info.get()), "Font", "F",
                        CosNewDict(PDDocGetCosDoc(doc_.get()), true, 1));
    FinishMergeToExistingPage(info.get());
  };
  auto dictOf = [&](ASInt32 index) {
    PagePtr page(PDDocAcquirePage(doc_.get(), index));
    return PDPageGetCosObj(page.get());
  };
  merge(0);
  merge(1);
  const CosObj first = CosArrayGet(CosDictGet(dictOf(0), atom.Contents), 0);
  EXPECT_EQ(StreamText(first), "q\n");
  EXPECT_TRUE(CosObjEqual(CosArrayGet(CosDictGet(dictOf(1), atom.Contents), 0), first));
  merge(0);
  ASSERT_EQ(CosObjGetType(CosDictGet(dictOf(0), atom.Resources)), CosDict);
  // A copy of page 0 shares its resources; merging onto page 0 again leaves them to the copy.
  PDDocInsertPages(doc_.get(), PDDocGetNumPages(doc_.get()) - 1, doc_.get(), 0, 1, PDInsertAll, nullptr, nullptr,
                   nullptr, nullptr);
  const ASInt32 copy = PDDocGetNumPages(doc_.get()) - 1;
  const CosObj shared = CosDictGet(dictOf(copy), atom.Resources);
  ASSERT_TRUE(CosObjEqual(shared, CosDictGet(dictOf(0), atom.Resources)));
  merge(0);
  EXPECT_EQ(CosObjGetType(CosDictGet(dictOf(copy), atom.Resources)), CosDict);
  EXPECT_TRUE(CosObjEqual(CosDictGet(dictOf(copy), atom.Resources), shared));
  const std::string out = folder_ + "/fields.pdf";
  SavePdf(doc_.get(), out);
  doc_.reset();
  EXPECT_TRUE(QpdfCheck(out));
}

// Marking runs one after another, each with a record of its own (a text
// stuck on, then another): the merged resources a run made for a page go
// when a later run gives the page new ones, unless another page holds them
// too (a copy of the page) or they were handed on (a data merge's master
// pages share their copies').
TEST_F(PageMergeTest, LaterRunsReleaseTheResourcesEarlierRunsMadeForThePage) {
  Open({{"<< /MediaBox [0 0 200 100] >>", {kSquare}},
        {"<< /MediaBox [0 0 200 100] >>", {kSquare}},
        {"<< /MediaBox [0 0 200 100] >>", {kSquare}}});
  const CosDoc cos = PDDocGetCosDoc(doc_.get());
  // Each run places the last page and adds a font of its own, so the page
  // gets new merged resources.
  auto run = [&](ASInt32 index) {
    PageMergeInfoPtr info(NewPageMergeInfo());
    PagePtr page(PDDocAcquirePage(doc_.get(), index));
    PrepareForMergeToExistingPage(info.get(), doc_.get(), page.get(), false);
    MergePage(info.get(), 2, {fixedOne, 0, 0, fixedOne, 0, 0}, nullptr);
    MergeSingleResource(PageMergeGetMergeResourceInfo(info.get()), "Font", "F", CosNewDict(cos, true, 1));
    FinishMergeToExistingPage(info.get());
    return CosDictGet(PDPageGetCosObj(page.get()), atom.Resources);
  };
  auto exists = [&](CosID id) { return CosObjGetType(CosDocGetObjByID(cos, id)) == CosDict; };
  const CosID first = CosObjGetID(run(0));
  const CosObj second = run(0);
  EXPECT_FALSE(exists(first));
  ASSERT_TRUE(exists(CosObjGetID(second)));
  // A copy of the page holds them: they stay with the copy.
  PDDocInsertPages(doc_.get(), PDDocGetNumPages(doc_.get()) - 1, doc_.get(), 0, 1, PDInsertAll, nullptr, nullptr,
                   nullptr, nullptr);
  run(0);
  EXPECT_TRUE(exists(CosObjGetID(second)));
  // Handed on to be held elsewhere.
  const CosObj handedOn = run(1);
  PageMergeKeepResources(handedOn);
  run(1);
  EXPECT_TRUE(exists(CosObjGetID(handedOn)));

  const std::string out = folder_ + "/runs.pdf";
  SavePdf(doc_.get(), out);
  doc_.reset();
  EXPECT_TRUE(QpdfCheck(out));
}

TEST_F(PageMergeTest, GatheredTextsGoIntoOneStreamAndPagesKeepResourcesThatHoldThem) {
  // Content and texts that keep to their own q ... Q: no page needs balancing.
  const char* square = "q 0 0 1 rg 10 10 50 50 re f Q";
  Open({{"<< /MediaBox [0 0 200 100] >>", {square}}, {"<< /MediaBox [0 0 200 100] >>", {square}}});
  const CosObj font = CosNewDict(PDDocGetCosDoc(doc_.get()), true, 1);
  PageMergeInfoPtr info(NewPageMergeInfo());
  auto write = [&](ASInt32 index, const char* text) {
    PagePtr page(PDDocAcquirePage(doc_.get(), index));
    PageMergeOpenExistingPage(info.get(), doc_.get(), page.get());
    MergeSingleResource(PageMergeGetMergeResourceInfo(info.get()), "Font", "F", font);
    WriteStringToMergedPage(info.get(), text);
    PageMergeCloseExistingPage(info.get());
  };
  auto dictOf = [&](ASInt32 index) {
    PagePtr page(PDDocAcquirePage(doc_.get(), index));
    return PDPageGetCosObj(page.get());
  };
  // Two texts onto page 0 and one onto page 1 while gathering: opening page 1
  // finishes page 0, ending the gathering finishes page 1.
  PageMergeBeginGathering(info.get());
  write(0, "q (a) Tj Q\n");
  write(0, "q (b) Tj Q\n");
  write(1, "q (c) Tj Q\n");
  PageMergeEndGathering(info.get());
  const std::vector<std::pair<ASInt32, std::string>> texts = {{0, "q (a) Tj Q\nq (b) Tj Q\n"}, {1, "q (c) Tj Q\n"}};
  for (const auto& [index, text] : texts) {
    const CosObj contents = CosDictGet(dictOf(index), atom.Contents);
    ASSERT_EQ(CosObjGetType(contents), CosArray) << index;
    ASSERT_EQ(CosArrayLength(contents), 2) << index;
    EXPECT_EQ(StreamText(CosArrayGet(contents, 0)), square);
    EXPECT_EQ(StreamText(CosArrayGet(contents, 1)), text);
    EXPECT_TRUE(CosObjEqual(
        CosDictGet(CosDictGet(CosDictGet(dictOf(index), atom.Resources), atom.Font), ASAtomFromString("F")), font));
  }
  // Not gathering, each text is a merge of its own; one that names only what
  // the page's resources hold leaves the page those very resources.
  const CosObj resources = CosDictGet(dictOf(0), atom.Resources);
  write(0, "q (d) Tj Q\n");
  write(0, "q (e) Tj Q\n");
  EXPECT_EQ(CosArrayLength(CosDictGet(dictOf(0), atom.Contents)), 4);
  EXPECT_TRUE(CosObjEqual(CosDictGet(dictOf(0), atom.Resources), resources));
  // The geometry follows each page's crop box and rotation, also after a
  // page of other ones.
  const std::vector<FixturePage> pages = {{"<< /MediaBox [0 0 200 100] >>", {square}},
                                          {"<< /MediaBox [0 0 300 100] /Rotate 90 >>", {square}}};
  DocPtr sizes = OpenPdf(MakeFixturePdf(folder_ + "/sizes.pdf", pages));
  for (const ASInt32 index : {0, 1, 0}) {
    PagePtr page(PDDocAcquirePage(sizes.get(), index));
    PageMergeOpenExistingPage(info.get(), sizes.get(), page.get());
    const ASFixedPoint size = PageMergeTargetCropSize(info.get());
    EXPECT_EQ(size.h, index == 0 ? Fx(200) : Fx(100)) << index;
    EXPECT_EQ(size.v, index == 0 ? Fx(100) : Fx(300)) << index;
    const ASFixedMatrix m = PageMergeTargetMatrixYUp(info.get());
    const ASFixedMatrix expected = PageDefaultMatrixYUp(page.get());
    EXPECT_TRUE(m.a == expected.a && m.b == expected.b && m.c == expected.c && m.d == expected.d && m.h == expected.h &&
                m.v == expected.v)
        << index;
    PageMergeCloseExistingPage(info.get());
  }
  const std::string out = folder_ + "/gathered.pdf";
  SavePdf(doc_.get(), out);
  doc_.reset();
  EXPECT_TRUE(QpdfCheck(out));
}

TEST_F(PageMergeTest, UnderneathPutsNewContentFirstWithoutBalancing) {
  Open({{"<< /MediaBox [0 0 200 100] >>", {"q q 0 0 10 10 re f"}}, {"<< /MediaBox [0 0 200 100] >>", {kSquare}}});
  PageMergeInfoPtr info(NewPageMergeInfo());
  PagePtr page(PDDocAcquirePage(doc_.get(), 0));
  PrepareForMergeToExistingPage(info.get(), doc_.get(), page.get(), true);
  MergePage(info.get(), 1, {fixedOne, 0, 0, fixedOne, 0, 0}, nullptr);
  FinishMergeToExistingPage(info.get());
  const CosObj contents = CosDictGet(PDPageGetCosObj(page.get()), atom.Contents);
  ASSERT_EQ(CosArrayLength(contents), 2);
  EXPECT_EQ(StreamText(CosArrayGet(contents, 0)).rfind("/VELM_imposed_1", 0), 0u);
  EXPECT_EQ(StreamText(CosArrayGet(contents, 1)), "q q 0 0 10 10 re f");
}

TEST_F(PageMergeTest, OpenAndSurplusQAreRepaired) {
  Open({{"<< /MediaBox [0 0 200 100] >>", {"q q 0 0 10 10 re f"}},
        {"<< /MediaBox [0 0 200 100] >>", {"0 0 10 10 re f Q Q 0 0 1 rg 0 0 200 100 re f"}}});
  Sheet({{0, {fixedOne, 0, 0, fixedOne, 0, 0}}, {1, {fixedOne, 0, 0, fixedOne, 0, 0}}}, {0, Fx(100), Fx(200), 0});
  const std::string text = PageContents(doc_.get(), 2);
  EXPECT_NE(text.find("q q 0 0 10 10 re f\nEMC\nQ\nQ % Program was missing this\nQ % Program was missing this\n"),
            std::string::npos)
      << text;
  // The surplus Qs are left out, so the second page cannot leave its clip.
  EXPECT_NE(text.find("0 0 10 10 re f   0 0 1 rg 0 0 200 100 re f\nEMC\nQ\n"), std::string::npos) << text;
}

TEST_F(PageMergeTest, GroupsDecideTheSheetGroup) {
  const std::string group = "<< /S /Transparency /CS /DeviceRGB /I true >>";
  struct Case {
    std::vector<std::string> dicts;
    bool sheetGroup;
  };
  const Case cases[] = {
      {{"<< /MediaBox [0 0 200 100] /Group @0 >>", "<< /MediaBox [0 0 200 100] /Group @0 >>"}, true},
      {{"<< /MediaBox [0 0 200 100] /Group @0 >>", "<< /MediaBox [0 0 200 100] >>"}, false},
      {{"<< /MediaBox [0 0 200 100] /Group @0 >>", "<< /MediaBox [0 0 200 100] /Group @1 >>"}, false},
  };
  for (const Case& c : cases) {
    Open({{c.dicts[0], {kSquare}}, {c.dicts[1], {kSquare}}}, {group, "<< /S /Transparency /CS /DeviceCMYK /I true >>"});
    Sheet({{0, {fixedOne, 0, 0, fixedOne, 0, 0}}, {1, {fixedOne, 0, 0, fixedOne, 0, 0}}}, {0, Fx(100), Fx(200), 0});
    EXPECT_EQ(CosDictKnown(LastPageDict(), atom.Group), c.sheetGroup) << c.dicts[1];
    doc_.reset();
  }
}

TEST_F(PageMergeTest, FormRuleCountsXObjectsAndDefaultSpaces) {
  auto xobjects = [](int n) {
    std::string text = "<< /MediaBox [0 0 200 100] /Resources << /XObject << ";
    for (int i = 0; i < n; ++i) text += "/X" + std::to_string(i) + " @0 ";
    return text + ">> >> >>";
  };
  const std::string image =
      "<< /Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray "
      "/BitsPerComponent 8 /Length 1 >>";
  for (int n : {50, 51}) {
    Open({{xobjects(n), {kSquare}}}, {"<< /Type /XObject /Subtype /Form /BBox [0 0 1 1] >>"});
    Sheet({{0, {fixedOne, 0, 0, fixedOne, 0, 0}}}, {0, Fx(100), Fx(200), 0});
    EXPECT_EQ(PageContents(doc_.get(), 1).find("VELM_genDo_1") != std::string::npos, n == 51) << n;
    doc_.reset();
  }
  (void)image;
  // A page with /DefaultRGB goes inline on a fresh record, into a form after inline content.
  const std::string rgb = "<< /MediaBox [0 0 200 100] /Resources << /ColorSpace << /DefaultRGB /DeviceGray >> >> >>";
  Open({{"<< /MediaBox [0 0 200 100] >>", {kSquare}}, {rgb, {kSquare}}});
  Sheet({{1, {fixedOne, 0, 0, fixedOne, 0, 0}}}, {0, Fx(100), Fx(200), 0});
  EXPECT_EQ(PageContents(doc_.get(), 2).find("VELM_genDo_1"), std::string::npos);
  Sheet({{0, {fixedOne, 0, 0, fixedOne, 0, 0}}, {1, {fixedOne, 0, 0, fixedOne, 0, 0}}}, {0, Fx(100), Fx(200), 0});
  EXPECT_NE(PageContents(doc_.get(), 3).find("VELM_genDo_1"), std::string::npos);
}

TEST_F(PageMergeTest, ChokeAndRotationLimitTheClip) {
  // /Rotate 90 and a top choke of 10: the unrotated left side is clipped 10
  // points outside the trim box; the bleed box limits the other sides.
  Open({{"<< /MediaBox [0 0 300 300] /TrimBox [50 50 250 250] /BleedBox [20 20 280 280] /Rotate 90 >>", {kSquare}}});
  PageMergeInfoPtr info(NewPageMergeInfo());
  PrepareForMergeToNewPage(info.get(), doc_.get());
  SetMergePageBleedChoke(info.get(), {-fixedOne, Fx(10), -fixedOne, -fixedOne});
  MergePage(info.get(), 0, {fixedOne, 0, 0, fixedOne, 0, 0}, nullptr);
  EXPECT_FALSE(info->chokeFlag);
  FinishMergeToNewPage(info.get(), 0, {0, Fx(300), Fx(300), 0});
  EXPECT_NE(PageContents(doc_.get(), 1).find("40.00 20.00 240.00 260.00 re\nW n\n"), std::string::npos)
      << PageContents(doc_.get(), 1);
}

// Sheets built from fixture pages pass qpdf and render each cell like the
// source page scaled into it; a page with a surplus Q stays in its cell.
TEST_F(PageMergeTest, SheetsRenderLikeTheirSourcePages) {
  const std::string art = "1 0 0 rg 0 0 100 200 re f 0 0 1 rg 20 20 60 60 re f 0 g 10 150 80 30 re f";
  const std::string surplus = "Q Q 0 1 0 rg -500 -500 2000 2000 re f";
  // Compressed sheets of compressed pages take the art's stored stream.
  for (const auto& [mode, compress] : {std::pair{0, false}, {2, false}, {0, true}, {2, true}}) {
    gImpositionUseFormXObjects = mode;
    const std::string prefix = compress ? "flate:" : "";
    Open({{"<< /MediaBox [0 0 100 200] >>", {prefix + art}}, {"<< /MediaBox [0 0 100 200] >>", {prefix + surplus}}});
    // Two cells side by side at half size on a 100 x 100 sheet, then the
    // source page alone at half size for comparison.
    Sheet({{0, {Fx(0.5), 0, 0, Fx(0.5), 0, 0}}, {1, {Fx(0.5), 0, 0, Fx(0.5), Fx(50), 0}}}, {0, Fx(100), Fx(100), 0},
          compress);
    const std::string out = folder_ + "/sheet" + std::to_string(mode) + (compress ? "z" : "") + ".pdf";
    SavePdf(doc_.get(), out);
    doc_.reset();
    ASSERT_TRUE(QpdfCheck(out));
    int w = 0, h = 0, sw = 0, sh = 0;
    const std::string sheet = RenderPixels(out, 3, 144, &w, &h);
    const std::string source = RenderPixels(path_, 1, 72, &sw, &sh);
    ASSERT_EQ(w, 200);
    ASSERT_EQ(sw, 100);
    // The left cell (100 x 200 pixels) against the source page at half the resolution.
    std::string cell;
    for (int y = 0; y < 200; ++y) cell += sheet.substr(static_cast<std::size_t>(y) * w * 3, 100 * 3);
    EXPECT_LT(PixelDifference(cell, source, 40), 0.02) << mode;
    // The right cell is green within its clip only (the left cell's
    // comparison above shows that nothing leaks into it).
    const auto px = [&](int x, int y) { return sheet.substr((static_cast<std::size_t>(y) * w + x) * 3, 3); };
    EXPECT_EQ(px(150, 100), std::string("\x00\xff\x00", 3)) << mode;
  }
}

// Not a limit: prints how long a thousand-page document takes to impose 2-up.
TEST_F(PageMergeTest, ThousandPagesImposeQuickly) {
  std::vector<FixturePage> pages(1000, FixturePage{"<< /MediaBox [0 0 300 400] >>",
                                                   {"BT /F1 12 Tf 20 20 Td (Page) Tj ET 0 0 1 rg 10 10 100 100 re f"}});
  Open(pages);
  const auto start = std::chrono::steady_clock::now();
  PageMergeInfoPtr info(NewPageMergeInfo());
  for (ASInt32 i = 0; i < 1000; i += 2) {
    PrepareForMergeToNewPage(info.get(), doc_.get());
    PageMergeSetZipCompression(info.get());
    MergePage(info.get(), i, {fixedOne, 0, 0, fixedOne, 0, 0}, nullptr);
    MergePage(info.get(), i + 1, {fixedOne, 0, 0, fixedOne, Fx(300), 0}, nullptr);
    FinishMergeToNewPage(info.get(), PDDocGetNumPages(doc_.get()) - 1, {0, Fx(400), Fx(600), 0});
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("[ timing ] 500 sheets from 1000 pages: %.2f s\n", seconds);
  EXPECT_EQ(PDDocGetNumPages(doc_.get()), 1500);
}

}  // namespace

namespace {

// Colour strings written on a sheet reach its all-separations colour space
// through the engine.
TEST_F(PageMergeTest, RegistrationColourUsesTheSheetsAllSepsSpace) {
  Open({{"<< /MediaBox [0 0 200 100] >>", {kSquare}}});
  PageMergeInfoPtr info(NewPageMergeInfo());
  PrepareForMergeToNewPage(info.get(), doc_.get());
  std::string operators;
  ASSERT_TRUE(ImpColStringToOperators("Registration 1.000", nullptr, true, info.get(), &operators));
  EXPECT_EQ(operators, "/Q cs 1.000 scn\n");
  ASSERT_TRUE(ImpColStringToOperators("Registration 0.500", nullptr, false, info.get(), &operators));
  EXPECT_EQ(operators, "/Q CS 0.500 SCN\n");
  const CosObj space = CosDictGet(CosDictGet(info->merger->result, atom.ColorSpace), ASAtomFromString("Q"));
  ASSERT_EQ(CosObjGetType(space), CosArray);
  EXPECT_STREQ(ASAtomGetString(CosNameValue(CosArrayGet(space, 1))), "All");
  WriteStringToMergedPage(info.get(), operators.c_str());
  FinishMergeToNewPage(info.get(), 0, {0, Fx(100), Fx(200), 0});
}

}  // namespace

namespace {

// The text of a placement's marked-content rectangle, "l b r t".
std::string PlacedBBox(const std::string& contents) {
  const std::size_t at = contents.find("/BBox [ ");
  if (at == std::string::npos) return "";
  const std::size_t end = contents.find(" ]", at);
  return contents.substr(at + 8, end - at - 8);
}

}  // namespace

// Trim and bleed boxes whose numbers reach beyond the 16.16 range count
// within the media box, so the page is placed whole; a media box too large
// for the numbers is refused naming the page, and nothing is written.
TEST_F(PageMergeTest, BoxesBeyondTheFixedRangeArePlacedWithinTheMediaBox) {
  struct Case {
    const char* dict;
    const char* bbox;  // null: refused
    const char* clip;
  } const cases[] = {
      {"<< /MediaBox [0 0 200 100] /BleedBox [-99999 -99999 99999 99999] >>", "0.00 0.00 200.00 100.00",
       "0.00 0.00 200.00 100.00 re"},
      {"<< /MediaBox [0 0 200 100] /BleedBox [-40000 0 200 100] >>", "0.00 0.00 200.00 100.00",
       "0.00 0.00 200.00 100.00 re"},
      {"<< /MediaBox [0 0 200 100] /TrimBox [10 10 99999 90] /BleedBox [5 5 99999 95] >>", "0.00 0.00 190.00 80.00",
       "5.00 5.00 195.00 90.00 re"},
      {"<< /MediaBox [0 0 99999 100] >>", nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dict);
    Open({{c.dict, {kSquare}}});
    PageMergeInfoPtr info(NewPageMergeInfo());
    PrepareForMergeToNewPage(info.get(), doc_.get());
    std::string refusal;
    try {
      MergePage(info.get(), 0, {fixedOne, 0, 0, fixedOne, 0, 0}, nullptr);
    } catch (const HostException& e) {
      char text[400] = "";
      ASGetErrorString(e.code(), text, sizeof text);
      refusal = text;
    }
    FinishMergeToNewPage(info.get(), 0, {0, Fx(300), Fx(400), 0});
    const std::string contents = PageContents(doc_.get(), 1);
    if (c.bbox == nullptr) {
      EXPECT_NE(refusal.find("Page 1 is"), std::string::npos) << refusal;
      EXPECT_EQ(contents, "");
    } else {
      EXPECT_EQ(refusal, "");
      EXPECT_EQ(PlacedBBox(contents), c.bbox);
      EXPECT_NE(contents.find(c.clip), std::string::npos) << contents;
    }
    doc_.reset();
  }
}

// A page whose unit is not the point is placed at its size in points: the
// matrix takes the page as displayed in points, the unit scaling first.
TEST_F(PageMergeTest, UserUnitsPlaceThePageAtItsSizeInPoints) {
  struct Case {
    const char* dict;
    double scale;
    const char* bbox;
    const char* cm;
  } const cases[] = {
      {"<< /MediaBox [0 0 100 50] /UserUnit 2 >>", 1, "0.00 0.00 200.00 100.00",
       "2.00000 0.00000 0.00000 2.00000 0.00 0.00 cm"},
      {"<< /MediaBox [0 0 100 50] /UserUnit 2 >>", 0.5, "0.00 0.00 100.00 50.00",
       "1.00000 0.00000 0.00000 1.00000 0.00 0.00 cm"},
      {"<< /MediaBox [0 0 100 50] /UserUnit 2 /Rotate 90 >>", 1, "0.00 0.00 100.00 200.00",
       "2.00000 0.00000 0.00000 2.00000 0.00 0.00 cm"},
      {"<< /MediaBox [0 0 100 50] /TrimBox [10 10 90 40] /UserUnit 0.5 >>", 1, "0.00 0.00 40.00 15.00",
       "0.50000 0.00000 0.00000 0.50000 -5.00 -5.00 cm"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dict);
    Open({{c.dict, {kSquare}}});
    Sheet({{0, {Fx(c.scale), 0, 0, Fx(c.scale), 0, 0}}}, {0, Fx(400), Fx(400), 0});
    const std::string contents = PageContents(doc_.get(), 1);
    EXPECT_EQ(PlacedBBox(contents), c.bbox);
    EXPECT_NE(contents.find(c.cm), std::string::npos) << contents;
    doc_.reset();
  }
}

// Placed as a form onto a page that has default colour spaces, the form gets
// device spaces for them also while the merge still reads the page's own
// resources (the OPI workaround off: nothing copied yet).
TEST_F(PageMergeTest, FormsOnAnExistingPageGetItsDefaultSpacesWithTheWorkaroundOff) {
  const bool opi = gApplyOPIFix;
  const auto restore = ScopeGuard([opi] { gApplyOPIFix = opi; });
  for (bool workaround : {false, true}) {
    SCOPED_TRACE(workaround);
    gApplyOPIFix = workaround;
    gImpositionUseFormXObjects = 2;
    Open({{"<< /MediaBox [0 0 200 100] /Resources << /ColorSpace << /DefaultRGB /DeviceGray >> >> >>", {kSquare}},
          {"<< /MediaBox [0 0 200 100] >>", {kSquare}}});
    {
      PagePtr sheet(PDDocAcquirePage(doc_.get(), 0));
      PageMergeInfoPtr info(NewPageMergeInfo());
      PrepareForMergeToExistingPage(info.get(), doc_.get(), sheet.get(), false);
      MergePage(info.get(), 1, {fixedOne, 0, 0, fixedOne, 0, 0}, nullptr);
      FinishMergeToExistingPage(info.get());
    }
    PagePtr sheet(PDDocAcquirePage(doc_.get(), 0));
    const CosObj xobjects = CosDictGet(PDPageGetCosResources(sheet.get()), atom.XObject);
    ASSERT_EQ(CosObjGetType(xobjects), CosDict);
    CosObj form = CosNewNull();
    CosObjEnum(
        xobjects,
        [](CosObj, CosObj value, void* data) -> ASBool {
          if (CosObjGetType(value) == CosStream) *static_cast<CosObj*>(data) = value;
          return true;
        },
        &form);
    ASSERT_EQ(CosObjGetType(form), CosStream);
    const CosObj spaces = CosDictGet(CosDictGet(CosStreamDict(form), atom.Resources), atom.ColorSpace);
    ASSERT_EQ(CosObjGetType(spaces), CosDict);
    EXPECT_EQ(CosNameValue(CosDictGet(spaces, ASAtomFromString("DefaultRGB"))), ASAtomFromString("DeviceRGB"));
    doc_.reset();
  }
}

// The OPI workaround's answers live as long as the page-merge record: one
// table, made at the first XObject asked about, serves every page of the
// run, and a dictionary answered for one page is not walked again for the
// next (a data merge's copies of one master share it). The table hashes by
// object, so it costs the same however many pages the run has seen.
TEST_F(PageMergeTest, OPIAnswersLastTheWholeRun) {
  const bool opi = gApplyOPIFix;
  const auto restore = ScopeGuard([opi] { gApplyOPIFix = opi; });
  gApplyOPIFix = true;
  const FixturePage page{"<< /MediaBox [0 0 200 100] /Resources << /XObject @2 >> >>", {"/Fm Do"}};
  Open({page, page, page}, {"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
                            "<< /Type /XObject /Subtype /Form /BBox [0 0 10 10] /OPI << /2.0 << /Type /OPI >> >>"
                            " /Resources << /Font << /F1 @0 >> >> >> stream\nBT /F1 5 Tf (x) Tj ET",
                            "<< /Fm @1 >>"});
  CosObj xobjects{};
  {
    PagePtr last(PDDocAcquirePage(doc_.get(), 2));
    xobjects = CosDictGet(PDPageGetCosResources(last.get()), atom.XObject);
  }
  ASSERT_EQ(CosObjGetType(xobjects), CosDict);
  const CosObj form = CosDictGet(xobjects, ASAtomFromString("Fm"));
  PageMergeInfoPtr info(NewPageMergeInfo());
  EXPECT_EQ(info->opiAnswers.table, nullptr) << "made only when an XObject is asked about";
  SElementSeenTable* table = nullptr;
  for (ASInt32 i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    PagePtr target(PDDocAcquirePage(doc_.get(), i));
    PrepareForMergeToExistingPage(info.get(), doc_.get(), target.get(), false);
    WriteStringToMergedPage(info.get(), "0 g\n");
    FinishMergeToExistingPage(info.get());
    ASSERT_NE(info->opiAnswers.table, nullptr);
    if (table == nullptr) table = info->opiAnswers.table.get();
    EXPECT_EQ(info->opiAnswers.table.get(), table) << "one table for the whole run";
    void* extra = nullptr;
    EXPECT_TRUE(IsElementSeenExtra(table, xobjects, &extra)) << "the answer stays for the next page";
    // Every page, not only the first that asked, draws its own copy of the form.
    const CosObj drawn =
        CosDictGet(CosDictGet(PDPageGetCosResources(target.get()), atom.XObject), ASAtomFromString("Fm"));
    EXPECT_EQ(CosObjGetType(drawn), CosStream);
    EXPECT_FALSE(CosObjEqual(drawn, form));
  }
  EXPECT_TRUE(table->useHashCall);
}

// With the OPI workaround on, a merge onto a page whose XObjects hold no OPI
// with fonts copies the page's resources only when something must go in, as
// with the workaround off: merges that add nothing (the copies of a data
// merge's master with a logo, after the first) make no copy of them.
TEST_F(PageMergeTest, MergesThatAddNothingCopyNoResourcesWithTheOPIWorkaroundOn) {
  const bool opi = gApplyOPIFix;
  const auto restore = ScopeGuard([opi] { gApplyOPIFix = opi; });
  const FixturePage page{"<< /MediaBox [0 0 200 100] /Resources @1 >>", {"/Logo Do"}};
  const auto objectsMade = [&](bool workaround) {
    gApplyOPIFix = workaround;
    Open({page, page, page, page},
         {"<< /Type /XObject /Subtype /Form /BBox [0 0 10 10] /Resources << >> >> stream\n0 0 5 5 re f",
          "<< /XObject << /Logo @0 >> >>"});
    const CosDoc cos = PDDocGetCosDoc(doc_.get());
    const ASInt32 before = CosObjGetID(CosNewDict(cos, true, 1));
    PageMergeInfoPtr info(NewPageMergeInfo());
    for (ASInt32 i = 0; i < 4; ++i) {
      PagePtr target(PDDocAcquirePage(doc_.get(), i));
      PrepareForMergeToExistingPage(info.get(), doc_.get(), target.get(), false);
      WriteStringToMergedPage(info.get(), "0 g\n");
      FinishMergeToExistingPage(info.get());
    }
    const ASInt32 made = CosObjGetID(CosNewDict(cos, true, 1)) - before;
    doc_.reset();
    return made;
  };
  EXPECT_EQ(objectsMade(true), objectsMade(false));
}
