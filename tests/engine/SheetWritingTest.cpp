// Sheet-writing utilities: registration colour, text lines with escapes and
// colours, and the normalising matrix of an existing page.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "EngineTestSupport.h"
#include "core/cabinet/ZvCabArrayIndex.h"
#include "engine/ResourceMerge.h"
#include "engine/SheetWriting.h"
#include "host/api/HostException.h"
#include "pdf/PageTransforms.h"
#include "pdf/PdfAtoms.h"
#include "core/cabinet/ZvCab.h"
#include "core/cabinet/ZvCabHelpers.h"
#include "core/messages/MessageOutput.h"
#include "pdf/docutil/DocUtilities.h"
#include "pdf/fonts/BaseFonts.h"

namespace {

class SheetWritingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitGlobalAtomTable();
    UseEnglishMessages();
    doc_ = OpenPdf(MakeFixturePdf(TestFolder("sheetwriting") + "/in.pdf",
                                  {{"<< /MediaBox [0 0 612 792] /Rotate 90 >>", {"0 g"}}}));
    info_.reset(NewPageMergeInfo());
  }
  // The text written between a prepare of a new sheet and its finish.
  std::string Written(const std::function<void()>& write) {
    PrepareForMergeToNewPage(info_.get(), doc_.get());
    write();
    FinishMergeToNewPage(info_.get(), PDDocGetNumPages(doc_.get()) - 1, {0, Fx(100), Fx(100), 0});
    return PageContents(doc_.get(), PDDocGetNumPages(doc_.get()) - 1);
  }
  DocPtr doc_;
  PageMergeInfoPtr info_;
};

TEST_F(SheetWritingTest, RegistrationColourByPreference) {
  const ERegColour old = SetRegColour(kRegBlack);
  EXPECT_EQ(Written([&] { AddRegColour(info_.get(), kRegUsePrefs, false); }), "/VELM_regink BMC\n0 g\nEMC\n");
  EXPECT_EQ(Written([&] { AddRegColour(info_.get(), kRegUsePrefs, true); }), "/VELM_regink BMC\n0 G\nEMC\n");
  EXPECT_EQ(Written([&] { AddRegColour(info_.get(), kRegCMYK, true); }), "/VELM_regink BMC\n1 1 1 1 K\nEMC\n");
  EXPECT_EQ(Written([&] { AddRegColour(info_.get(), kRegAllSeps, false); }), "/VELM_regink BMC\n/Q cs 1 scn\nEMC\n");
  SetRegColour(old);
}

TEST_F(SheetWritingTest, TextLinesAreEscapedAndColoured) {
  EXPECT_EQ(EscapeImpositionText("a(b)c\t\\"), "a\\(b\\)c\\011\\\\");
  for (int c = 1; c < 32; ++c) {
    char octal[8];
    std::snprintf(octal, sizeof octal, "\\%03o", c);
    EXPECT_EQ(EscapeImpositionText(std::string(1, static_cast<char>(c)).c_str()), octal);
  }
  EXPECT_EQ(Written([&] {
              AddImpositionTextGenEscapes(info_.get(), "F1", Fx(9), Fx(10), Fx(20), "a(b)", "DeviceGray 0.5", nullptr,
                                          false);
            }),
            "\nq\n0 g\n0.500 g\nBT\n/F1 9.00 Tf\n10.0 20.0 TD\n(a\\(b\\)) Tj\nET\nQ\n");
  const unsigned char bytes[2] = {0x00, 0xAB};
  EXPECT_EQ(
      Written([&] { AddImpositionTextBytes(info_.get(), "F1", Fx(9), 0, 0, bytes, 2, "Default", nullptr, true); }),
      "\nq\n0 g\n/VELM_regink BMC\n/Q cs 1 scn\nEMC\nBT\n/F1 9.00 Tf\n0.0 0.0 TD\n<00ab> Tj\nET\nQ\n");
}

// Text said to be escaped that would end the string early is escaped again,
// so it shows as given and adds no operators; a font that is no name is refused.
TEST_F(SheetWritingTest, SplicedTextCannotAddOperators) {
  struct Case {
    const char* given;
    const char* written;
  };
  for (const Case& c : {Case{"a\\(b\\)", "a\\(b\\)"}, Case{"(nested)", "(nested)"},
                        Case{") Tj 0 0 500 500 re f (", "\\) Tj 0 0 500 500 re f \\("}, Case{"end\\", "end\\\\"}}) {
    EXPECT_EQ(Written([&] { AddImpositionText(info_.get(), "F1", Fx(9), 0, 0, c.given, nullptr, nullptr, false); }),
              std::string("\nq\n0 g\nBT\n/F1 9.00 Tf\n0.0 0.0 TD\n(") + c.written + ") Tj\nET\nQ\n")
        << c.given;
  }
  PrepareForMergeToNewPage(info_.get(), doc_.get());
  EXPECT_THROW(AddImpositionText(info_.get(), "F1 99 Tf 0 0 9 9 re f /F1", Fx(9), 0, 0, "x", nullptr, nullptr, false),
               HostException);
  FinishMergeToNewPage(info_.get(), 0, {0, Fx(10), Fx(10), 0});
}

TEST_F(SheetWritingTest, NormMatrixOnlyOnExistingPages) {
  EXPECT_EQ(Written([&] { WriteNormMatrixToMergedPage(info_.get()); }), "");
  PagePtr page(PDDocAcquirePage(doc_.get(), 0));
  PrepareForMergeToExistingPage(info_.get(), doc_.get(), page.get(), true);
  WriteNormMatrixToMergedPage(info_.get());
  FinishMergeToExistingPage(info_.get());
  const std::string text = PageContents(doc_.get(), 0);
  // /Rotate 90 on [0 0 612 792]: the default matrix is [0 -1 1 0 0 612]; its inverse turns back.
  EXPECT_NE(text.find("\n0.00000 1.00000 -1.00000 0.00000 612.000 -0.000 cm\n"), std::string::npos) << text;
}

// One record writes onto pages of other geometry and in other fonts in
// turn: each text gets the inverse matrix of its own page and the font line
// of its own font and size (none carried over from the text before).
TEST_F(SheetWritingTest, EachTextTakesItsPagesMatrixAndItsFontLine) {
  DocPtr doc = OpenPdf(MakeFixturePdf(
      TestFolder("sheetwriting") + "/geometries.pdf",
      {{"<< /MediaBox [0 0 612 792] /Rotate 90 >>", {"0 g"}}, {"<< /MediaBox [0 0 612 792] >>", {"0 g"}}}));
  const std::string turned = "\n0.00000 1.00000 -1.00000 0.00000 612.000 -0.000 cm\n";
  const std::string upright = "\n1.00000 -0.00000 -0.00000 1.00000 0.000 0.000 cm\n";
  struct Case {
    ASInt32 page;
    const char* font;
    int size;
    const std::string& matrix;
    const char* fontLine;
  };
  const Case cases[] = {{0, "F1", 9, turned, "/F1 9.00 Tf\n"},
                        {1, "F2", 9, upright, "/F2 9.00 Tf\n"},
                        {0, "F2", 10, turned, "/F2 10.00 Tf\n"},
                        {1, "F2", 10, upright, "/F2 10.00 Tf\n"},
                        {1, "F1", 10, upright, "/F1 10.00 Tf\n"}};
  for (const Case& c : cases) {
    PagePtr page(PDDocAcquirePage(doc.get(), c.page));
    PrepareForMergeToExistingPage(info_.get(), doc.get(), page.get(), true);
    AddImpositionText(info_.get(), c.font, Fx(c.size), 0, 0, "x", nullptr, nullptr, false);
    FinishMergeToExistingPage(info_.get());
    const std::string text = PageContents(doc.get(), c.page);
    // The newest text stands in front of the page's older ones.
    const std::string newest = text.substr(0, text.find("ET\n"));
    EXPECT_NE(newest.find(c.matrix + "BT\n" + c.fontLine), std::string::npos)
        << "page " << c.page << ", " << c.font << " " << c.size << ":\n"
        << newest;
  }
}

TEST_F(SheetWritingTest, StandardFontsAreMergedOnceAndCached) {
  std::vector<std::string> names;
  Written([&] {
    names.push_back(BaseFontResourceName(info_.get(), kHelvetica, nullptr, true));
    names.push_back(BaseFontResourceName(info_.get(), kHelvetica, nullptr, true));
    names.push_back(BaseFontResourceName(info_.get(), kHelvetica, "MacRomanEncoding", true));
    names.push_back(BaseFontResourceName(info_.get(), kCourier, nullptr, false));
    EXPECT_THROW(BaseFontResourceName(info_.get(), 99, nullptr, true), HostException);
  });
  EXPECT_EQ(names, (std::vector<std::string>{"Q", "Q", "Z1", "Z2"}));
  PagePtr sheet(PDDocAcquirePage(doc_.get(), PDDocGetNumPages(doc_.get()) - 1));
  const CosObj resources = CosDictGet(PDPageGetCosObj(sheet.get()), atom.Resources);
  const CosObj fonts = CosDictGet(resources, atom.Font);
  EXPECT_EQ(CosNameValue(CosDictGet(CosDictGet(fonts, ASAtomFromString("Z1")), atom.Encoding)),
            ASAtomFromString("MacRomanEncoding"));
  const CosObj procSet = CosDictGet(resources, atom.ProcSet);
  ASSERT_EQ(CosObjGetType(procSet), CosArray);
  EXPECT_EQ(CosArrayLength(procSet), 2u);
  // The cached dictionary is the one on the sheet, and a second sheet shares it.
  const CosDoc cos = PDDocGetCosDoc(doc_.get());
  const CosObj cached = CachedDocObject(cos, ASAtomFromString("Helvetica"));
  EXPECT_TRUE(CosObjEqual(cached, CosDictGet(fonts, ASAtomFromString("Q"))));
  std::string again;
  Written([&] { again = BaseFontResourceName(info_.get(), kHelvetica, nullptr, true); });
  PagePtr second(PDDocAcquirePage(doc_.get(), PDDocGetNumPages(doc_.get()) - 1));
  EXPECT_TRUE(CosObjEqual(CosDictGet(CosDictGet(CosDictGet(PDPageGetCosObj(second.get()), atom.Resources), atom.Font),
                                     ASAtomFromString(again.c_str())),
                          cached));
}

// Pages that share the resources a font was found whole in (copies of one
// master page) take its name from there again; a page with other resources,
// or another font, is still merged: the font goes into the page's resources.
TEST_F(SheetWritingTest, FontsFoundWholeAreTakenOnlyFromTheSameResources) {
  DocPtr doc =
      OpenPdf(MakeFixturePdf(TestFolder("sheetwriting") + "/shared.pdf", {{"<< /MediaBox [0 0 612 792] >>", {"0 g"}},
                                                                          {"<< /MediaBox [0 0 612 792] >>", {"0 g"}},
                                                                          {"<< /MediaBox [0 0 612 792] >>", {"0 g"}}}));
  const CosObj cached = [&] {
    PagePtr page(PDDocAcquirePage(doc.get(), 0));
    PrepareForMergeToExistingPage(info_.get(), doc.get(), page.get(), true);
    BaseFontResourceName(info_.get(), kHelvetica, "WinAnsiEncoding", true);
    FinishMergeToExistingPage(info_.get());
    return CachedDocObject(PDDocGetCosDoc(doc.get()), ASAtomFromString("Helvetica:WinAnsiEncoding"));
  }();
  auto resourcesOf = [&](ASInt32 index) {
    PagePtr page(PDDocAcquirePage(doc.get(), index));
    return CosDictGet(PDPageGetCosObj(page.get()), atom.Resources);
  };
  const CosObj shared = resourcesOf(0);
  ASSERT_TRUE(CosObjIsIndirect(shared));
  {
    PagePtr page(PDDocAcquirePage(doc.get(), 1));
    CosDictPut(PDPageGetCosObj(page.get()), atom.Resources, shared);
  }
  struct Step {
    ASInt32 page;
    ASInt32 font;
    bool keepsShared;  // the page's resources are still the shared ones afterwards
  };
  const Step steps[] = {{1, kHelvetica, true}, {0, kHelvetica, true}, {2, kHelvetica, false}, {1, kCourier, false}};
  for (const Step& step : steps) {
    SCOPED_TRACE(step.page);
    PagePtr page(PDDocAcquirePage(doc.get(), step.page));
    const bool sharedBefore = CosObjEqual(resourcesOf(step.page), shared);
    PrepareForMergeToExistingPage(info_.get(), doc.get(), page.get(), true);
    const std::string name = BaseFontResourceName(info_.get(), step.font, "WinAnsiEncoding", true);
    AddImpositionText(info_.get(), name.c_str(), Fx(9), 0, 0, "x", nullptr, nullptr, false);
    FinishMergeToExistingPage(info_.get());
    const CosObj resources = resourcesOf(step.page);
    EXPECT_EQ(sharedBefore && CosObjEqual(resources, shared), step.keepsShared);
    const CosObj font = CosDictGet(CosDictGet(resources, atom.Font), ASAtomFromString(name.c_str()));
    ASSERT_EQ(CosObjGetType(font), CosDict);
    if (step.font == kHelvetica) EXPECT_TRUE(CosObjEqual(font, cached));
    else EXPECT_EQ(CosNameValue(CosDictGet(font, atom.BaseFont)), ASAtomFromString("Courier"));
    const CosObj procSet = CosDictGet(resources, atom.ProcSet);
    ASSERT_EQ(CosObjGetType(procSet), CosArray);
    EXPECT_EQ(CosArrayLength(procSet), 2u);
  }
}

// The number of messages collected (anonymous entries).
ASInt32 Collected(SZvCab* cab) {
  ASInt32 n = 0;
  for (ASInt32 i = 0; i < 100; ++i) n += ZvCabKnownNumKey(cab, i) ? 1 : 0;
  return n;
}

// Removing bleeds asks once per call, and not again when the caller passes
// the flag of an earlier call; pages without a bleed just lose their boxes.
TEST_F(SheetWritingTest, RemovingBleedsAsksOnce) {
  const std::string bleed = "<< /MediaBox [0 0 200 200] /TrimBox [10 10 190 190] /BleedBox [5 5 195 195] >>";
  DocPtr doc = OpenPdf(MakeFixturePdf(TestFolder("sheetwriting") + "/bleeds.pdf", {{bleed, {"0 g"}},
                                                                                   {bleed, {"0 g"}},
                                                                                   {"<< /MediaBox [0 0 200 200] "
                                                                                    "/TrimBox [0 0 200 200] >>",
                                                                                    {"0 g"}}}));
  ZvCabPtr asked(ZvCabNewInner());
  SAutoMessageState saved{};
  SaveAutoMessageState(&saved);
  AutoMessageSetZvCabListDest(asked.get(), 1);  // questions are collected and answered by their default (yes)
  EXPECT_TRUE(RemoveAnyBleed(doc.get(), -3, 1, true, nullptr));
  EXPECT_EQ(Collected(asked.get()), 1);
  // The pages now have no bleed: nothing to ask about; the third page only loses its trim box.
  EXPECT_TRUE(RemoveAnyBleed(doc.get(), 0, -1, true, nullptr));
  EXPECT_EQ(Collected(asked.get()), 1);
  for (ASInt32 i = 0; i < 3; ++i) {
    PagePtr page(PDDocAcquirePage(doc.get(), i));
    EXPECT_FALSE(CosDictKnown(PDPageGetCosObj(page.get()), atom.TrimBox)) << i;
    EXPECT_FALSE(CosDictKnown(PDPageGetCosObj(page.get()), atom.BleedBox)) << i;
  }
  // Page by page with the caller's flag: only the first call asks.
  DocPtr again =
      OpenPdf(MakeFixturePdf(TestFolder("sheetwriting") + "/bleeds2.pdf", {{bleed, {"0 g"}}, {bleed, {"0 g"}}}));
  bool flag = false;
  EXPECT_TRUE(RemoveAnyBleed(again.get(), 0, 0, true, &flag));
  EXPECT_TRUE(flag);
  EXPECT_TRUE(RemoveAnyBleed(again.get(), 1, 1, true, &flag));
  EXPECT_EQ(Collected(asked.get()), 2);
  RestoreAutoMessageState(&saved);
}

}  // namespace
