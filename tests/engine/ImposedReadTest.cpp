// Reading sheets back: every placed page found with its ID, source page
// number and rectangle; rectangles under a cm; unknown IDs; deleting by
// class; stripping crop marks; extracting one placed page's content.
#include <gtest/gtest.h>

#include <regex>

#include "EngineTestSupport.h"
#include "core/mfutil/MfFiles.h"
#include "engine/ImposedRead.h"
#include "engine/PageMerge.h"
#include "pdf/CosCopy.h"
#include "pdf/PdfAtoms.h"

namespace {

// Fixture whose document serves as both source and target: three small pages go in, and a sheet
// built from them is added to the same document for the reading functions to scan.
class ImposedReadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitGlobalAtomTable();
    UseEnglishMessages();
    UseFixedClock();
    std::vector<FixturePage> pages;
    // Page index i carries VELM_pageid i + 1, so the values 1 to 3 show later which source page a
    // placement came from.
    for (int i = 0; i < 3; ++i)
      pages.push_back(
          {"<< /MediaBox [0 0 100 200] /VELM_pageid " + std::to_string(i + 1) + " >>", {"0 g 0 0 10 10 re f"}});
    doc_ = OpenPdf(MakeFixturePdf(TestFolder("imposedread") + "/in.pdf", pages));
  }
  // A sheet with the three pages side by side at half size, optionally with
  // extra text written before the first placement.
  PagePtr Sheet(const char* before = nullptr, const char* after = nullptr) {
    // The order matters: text written before the merges comes ahead of the placements in the
    // content, so a "q ... cm" there governs them, and a matching "Q" has to go in through the
    // second argument.
    PageMergeInfoPtr info(NewPageMergeInfo());
    PrepareForMergeToNewPage(info.get(), doc_.get());
    if (before != nullptr) WriteStringToMergedPage(info.get(), before);
    // Half scale turns each 100 by 200 page into 50 by 100. Page 1, for example, lands at left 50,
    // bottom 10, right 100, top 110.
    for (ASInt32 i = 0; i < 3; ++i) MergePage(info.get(), i, {Fx(0.5), 0, 0, Fx(0.5), Fx(50 * i), Fx(10)}, nullptr);
    if (after != nullptr) WriteStringToMergedPage(info.get(), after);
    // The sheet is 150 wide and 200 high and goes in after page 2, which is why it is fetched as
    // page 3 and why the tests read the contents of page 3.
    FinishMergeToNewPage(info.get(), 2, {0, Fx(200), Fx(150), 0});
    return PagePtr(PDDocAcquirePage(doc_.get(), 3));
  }
  DocPtr doc_;
};

TEST_F(ImposedReadTest, EveryPlacedPageIsFoundWithItsRectangle) {
  PagePtr sheet = Sheet();
  CosObj info, list;
  // The result 4 is not the number of placements; that is the length of the list, checked next.
  ASSERT_EQ(GetImposedPagesInfo(sheet.get(), &info, &list, false), 4);
  ASSERT_EQ(CosArrayLength(list), 3);
  for (ASTArraySize i = 0; i < 3; ++i) {
    const CosObj entry = CosArrayGet(list, i);
    EXPECT_STREQ(ASAtomGetString(CosNameValue(CosDictGet(entry, atom.ID))), ("S" + std::to_string(i + 1)).c_str());
    EXPECT_EQ(CosIntegerValue(CosDictGet(entry, ASAtomFromString("VELM_pageid"))), static_cast<ASInt32>(i + 1));
    // The rectangle is stored as left, bottom, right, top in sheet coordinates, with the placement
    // matrix already applied.
    const CosObj box = CosDictGet(entry, ASAtomFromString("UseBBox"));
    EXPECT_EQ(CosFixedValue(CosArrayGet(box, 0)), Fx(50 * i));
    EXPECT_EQ(CosFixedValue(CosArrayGet(box, 1)), Fx(10));
    EXPECT_EQ(CosFixedValue(CosArrayGet(box, 2)), Fx(50 * i + 50));
    EXPECT_EQ(CosFixedValue(CosArrayGet(box, 3)), Fx(110));
  }
  // Both objects are handed over to the caller, who has to destroy them after each call.
  DestroyDirectObject(list);
  DestroyDirectObject(info);
}

TEST_F(ImposedReadTest, RectanglesFollowTheMatrixInForce) {
  PagePtr sheet = Sheet("q 1 0 0 1 5 7 cm\n", "Q\n");
  ASFixedRect* rects = nullptr;
  ASInt32 count = 0;
  ASSERT_EQ(StripCropMarksAndReturnImposedRects(sheet.get(), &rects, &count, false), 4);
  ASSERT_EQ(count, 3);
  // The cm moves everything by 5 and 7, so the second placement goes from left 50, bottom 10, top
  // 110 to 55, 17 and 117.
  EXPECT_EQ(rects[1].left, Fx(55));
  EXPECT_EQ(rects[1].bottom, Fx(17));
  EXPECT_EQ(rects[1].top, Fx(117));
  ASfree(rects);
}

TEST_F(ImposedReadTest, UnknownIdsAndStampMismatches) {
  // No merged page has the ID S9. With false as the last argument the block is still listed as a
  // fourth entry, but the result turns to -1; with true it is left out and the result is 4 again.
  PagePtr sheet = Sheet("/VELM_imposed_1 << /ID /S9 /TS (D:1) /BBox [ 0 0 1 1 ] >> BDC EMC\n");
  CosObj info, list;
  EXPECT_EQ(GetImposedPagesInfo(sheet.get(), &info, &list, false), -1);
  EXPECT_EQ(CosArrayLength(list), 4);
  DestroyDirectObject(list);
  DestroyDirectObject(info);
  EXPECT_EQ(GetImposedPagesInfo(sheet.get(), &info, &list, true), 4);
  EXPECT_EQ(CosArrayLength(list), 3);
  DestroyDirectObject(list);
  DestroyDirectObject(info);
}

TEST_F(ImposedReadTest, DeletingByClassAndStrippingCropMarks) {
  // The marks come in both forms, a plain BMC and a BDC with a dictionary, on either side of the
  // placements, so stripping has to handle each.
  PagePtr sheet = Sheet(
      "/VELM_regmark BMC 0 0 m 1 1 l S EMC\n"
      "/VELM_imposed_1 << /ID /S7 /Class (Art) >> BDC 0 0 5 5 re f EMC\n",
      "/VELM_regmark << /ID /R1 >> BDC 0 0 m EMC\n");
  // Only the S7 block has the class Art; the marks and the merged pages must survive this pass.
  EXPECT_EQ(ScanContentsForImposedPages(sheet.get(), kScanDeleteClass, CosNewNull(), ASAtomNull, "Art", nullptr), 1);
  std::string text = PageContents(doc_.get(), 3);
  EXPECT_EQ(text.find("/S7"), std::string::npos);
  EXPECT_NE(text.find("VELM_regmark"), std::string::npos);
  EXPECT_NE(text.find("/ID /S3"), std::string::npos);
  ASFixedRect* rects = nullptr;
  ASInt32 count = 0;
  EXPECT_EQ(StripCropMarksAndReturnImposedRects(sheet.get(), &rects, &count, false), 4);
  EXPECT_EQ(count, 3);
  ASfree(rects);
  // The earlier string is a copy, so the contents are read again after each change to the page.
  text = PageContents(doc_.get(), 3);
  EXPECT_EQ(text.find("VELM_regmark"), std::string::npos);
  EXPECT_NE(text.find("/ID /S3"), std::string::npos);
  // Deleting one placed page by ID.
  EXPECT_EQ(
      ScanContentsForImposedPages(sheet.get(), kScanDeleteID, CosNewNull(), ASAtomFromString("S2"), nullptr, nullptr),
      1);
  text = PageContents(doc_.get(), 3);
  EXPECT_EQ(text.find("/ID /S2"), std::string::npos);
  EXPECT_NE(text.find("/ID /S1"), std::string::npos);
}

// The extracted content of a placed page is its own content, with as many
// marked-content blocks closed as opened (renderers refuse a stray "EMC").
TEST_F(ImposedReadTest, ExtractedContentIsThePlacedPageAlone) {
  PagePtr sheet = Sheet();
  GenFileInfoPtr out(NewTempFile());
  ASSERT_EQ(ScanContentsForImposedPages(sheet.get(), kScanExtractID, CosNewNull(), ASAtomFromString("S2"), nullptr,
                                        out->file),
            1);
  std::string text(static_cast<std::size_t>(ASFileGetEOF(out->file)), '\0');
  // The scan wrote through this same file handle, so the position goes back to the start before
  // reading.
  ASFileSetPos(out->file, 0);
  text.resize(static_cast<std::size_t>(ASFileRead(out->file, text.data(), static_cast<ASTArraySize>(text.size()))));
  EXPECT_NE(text.find("0 0 10 10 re f"), std::string::npos) << text;
  EXPECT_EQ(text.find("VELM_imposed"), std::string::npos) << text;
  const auto count = [&text](const char* op) {
    const std::regex word(std::string("(^|\\s)") + op + "(\\s|$)");
    return std::distance(std::sregex_iterator(text.begin(), text.end(), word), std::sregex_iterator());
  };
  // BDC and BMC both open a block and EMC closes either, so the two opening counts are added.
  EXPECT_EQ(count("BDC") + count("BMC"), count("EMC")) << text;
}

}  // namespace
