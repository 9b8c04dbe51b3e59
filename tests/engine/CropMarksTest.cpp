// Crop marks, frames and mask boxes: golden text of each style, arm bits,
// marks between cells, the language's default description, descriptions
// from parameters, mask-box colours and tags, and a sheet with marks that
// qpdf accepts and the read-back walk strips.
#include <gtest/gtest.h>

#include <functional>

#include "EngineTestSupport.h"
#include "core/cabinet/ZvCab.h"
#include "core/cabinet/ZvCabValues.h"
#include "core/messages/MessageTable.h"
#include "engine/CropMarks.h"
#include "engine/ImposedRead.h"
#include "host/api/HostException.h"
#include "pdf/PdfAtoms.h"

namespace {

// Switches "common.language" for the life of the object.
class Language {
 public:
  explicit Language(const char* code) { AddMessage("common.language", code, gSystemMessageTable, 1); }
  ~Language() { AddMessage("common.language", "EN", gSystemMessageTable, 1); }
};

class CropMarksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitGlobalAtomTable();
    UseEnglishMessages();
    old_ = SetRegColour(kRegBlack);
    folder_ = TestFolder("cropmarks_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    path_ = MakeFixturePdf(folder_ + "/in.pdf", {{"<< /MediaBox [0 0 400 300] /Rotate 90 >>", {"0 g"}}});
    doc_ = OpenPdf(path_);
    info_.reset(NewPageMergeInfo());
  }
  void TearDown() override { SetRegColour(old_); }
  // The text written on a new sheet.
  std::string Written(const std::function<void()>& write) {
    PrepareForMergeToNewPage(info_.get(), doc_.get());
    write();
    FinishMergeToNewPage(info_.get(), PDDocGetNumPages(doc_.get()) - 1, {0, Fx(300), Fx(300), 0});
    return PageContents(doc_.get(), PDDocGetNumPages(doc_.get()) - 1);
  }
  static SCropMarkDesc Desc(ASInt32 style, ASUns16 flags = 0) {
    SCropMarkDesc d = DefaultCropMarkDescForStyle(style);
    d.flags = flags;
    return d;
  }
  ERegColour old_{};
  std::string folder_, path_;
  DocPtr doc_;
  PageMergeInfoPtr info_;
};

constexpr const char* kOpen = "\n/VELM_regmark BMC\nq\n0.3000 w\n/VELM_regink BMC\n0 G\nEMC\n";
constexpr const char* kCornerArms =
    "40.00 100.00 m 60.00 100.00 l S\n"
    "40.00 200.00 m 60.00 200.00 l S\n"
    "170.00 100.00 m 190.00 100.00 l S\n"
    "170.00 200.00 m 190.00 200.00 l S\n"
    "70.00 70.00 m 70.00 90.00 l S\n"
    "160.00 70.00 m 160.00 90.00 l S\n"
    "70.00 210.00 m 70.00 230.00 l S\n"
    "160.00 210.00 m 160.00 230.00 l S\n";

TEST_F(CropMarksTest, CornersAndCentreMarksAreExact) {
  // Rectangle 70..160 x 100..200 with the Corners sizes: distance 10, length 20, width 0.3.
  SCropMarkDesc d = Desc(kCropCorners);
  EXPECT_EQ(Written([&] { AddCropMarks(info_.get(), Fx(70), Fx(100), Fx(160), Fx(200), &d); }),
            std::string(kOpen) + kCornerArms + "Q\nEMC\n");
  d.style = kCropCornersMid;
  EXPECT_EQ(Written([&] { AddCropMarks(info_.get(), Fx(70), Fx(100), Fx(160), Fx(200), &d); }),
            std::string(kOpen) + kCornerArms +
                "115.00 210.00 m 115.00 230.00 l S\n"
                "115.00 70.00 m 115.00 90.00 l S\n"
                "40.00 150.00 m 60.00 150.00 l S\n"
                "170.00 150.00 m 190.00 150.00 l S\n"
                "Q\nEMC\n");
}

TEST_F(CropMarksTest, JapaneseAndKoreanStylesAddTheirShapes) {
  SCropMarkDesc d = Desc(kCropJapanese);
  d.distance = Fx(10);
  d.length = Fx(20);
  d.lineWidth = Fx(0.5);
  d.flags = 0xFF & ~(64 | 128);  // only the bottom-left corner
  const std::string open = "\n/VELM_regmark BMC\nq\n0.5000 w\n/VELM_regink BMC\n0 G\nEMC\n";
  EXPECT_EQ(Written([&] { AddCropMarks(info_.get(), Fx(70), Fx(100), Fx(160), Fx(200), &d); }),
            open +
                "40.00 100.00 m 60.00 100.00 l S\n"
                "70.00 70.00 m 70.00 90.00 l S\n"
                "40.00 90.00 m 70.00 90.00 l S\n"
                "60.00 100.00 m 60.00 70.00 l S\n"
                "Q\nEMC\n");
  // KoreanMid with only the top centre mark: mark, cross bar, circle of radius n/4.
  d.style = kCropKoreanMid;
  d.flags = 0xFF & ~(2 | 8);
  EXPECT_EQ(Written([&] { AddCropMarks(info_.get(), Fx(70), Fx(100), Fx(160), Fx(200), &d); }),
            open +
                "70.00 210.00 m 70.00 230.00 l S\n"
                "160.00 210.00 m 160.00 230.00 l S\n"
                "115.00 210.00 m 115.00 230.00 l S\n"
                "95.00 220.00 m 135.00 220.00 l S\n"
                "120.00 220.00 m "
                "120.00 222.76 117.76 225.00 115.00 225.00 c "
                "112.24 225.00 110.00 222.76 110.00 220.00 c "
                "110.00 217.24 112.24 215.00 115.00 215.00 c "
                "117.76 215.00 120.00 217.24 120.00 220.00 c S\n"
                "Q\nEMC\n");
}

TEST_F(CropMarksTest, ArmBitsMatrixAndExtraText) {
  // All eight bits: nothing at all, not even the tag.
  EXPECT_EQ(Written([&] {
              const SCropMarkDesc d = Desc(kCropCorners, 255);
              AddCropMarks(info_.get(), 0, 0, Fx(10), Fx(10), &d);
            }),
            "");
  // Seven bits: one arm; a matrix and extra text in the tag.
  const ASFixedMatrix m{0, fixedOne, -fixedOne, 0, Fx(300), 0};
  const std::string text = Written([&] {
    const SCropMarkDesc d = Desc(kCropCorners, 255 & ~1);
    AddCropMarksWithMatrix(info_.get(), 0, 0, Fx(10), Fx(10), &m, &d, "/ID /S1 /TS (D:2026)");
  });
  EXPECT_EQ(text,
            "\n/VELM_regmark<</ID /S1 /TS (D:2026)>>BDC\nq\n0.00000 1.00000 -1.00000 0.00000 300.00 0.00 cm\n"
            "0.3000 w\n/VELM_regink BMC\n0 G\nEMC\n20.00 10.00 m 40.00 10.00 l S\nQ\nEMC\n");
  // Text that would close the dictionary and add operators is refused.
  PrepareForMergeToNewPage(info_.get(), doc_.get());
  EXPECT_THROW(AddCropMarksWithMatrix(info_.get(), 0, 0, Fx(10), Fx(10), nullptr, nullptr, ">>BDC 0 0 9 9 re f"),
               HostException);
  FinishMergeToNewPage(info_.get(), 0, {0, Fx(10), Fx(10), 0});
  // Marks outside a merge are an ordering error.
  EXPECT_THROW(AddCropMarks(info_.get(), 0, 0, Fx(10), Fx(10), nullptr), HostException);
}

TEST_F(CropMarksTest, MarksBetweenCellsOnlyForJapaneseStyles) {
  SCropMarkDesc d = Desc(kCropCorners);
  const ASFixedRect a{Fx(0), Fx(100), Fx(100), Fx(0)}, b{Fx(120), Fx(102), Fx(220), Fx(0)};
  EXPECT_EQ(Written([&] { AddInterPageCropMarks(info_.get(), a, b, true, true, true, &d); }), "");
  d = Desc(kCropJapanese);
  d.distance = Fx(10);
  d.length = Fx(20);
  d.lineWidth = Fx(0.25);
  // Tops 2 points apart (less than half the distance): the top mark; bottoms
  // equal: the bottom mark too.
  EXPECT_EQ(Written([&] { AddInterPageCropMarks(info_.get(), a, b, true, true, true, &d); }),
            "\n/VELM_regmark BMC\nq n\n0.2500 w\n/VELM_regink BMC\n0 G\nEMC\n"
            "110.00 111.00 m 110.00 131.00 l S\n"
            "80.00 120.00 m 140.00 120.00 l S\n"
            "110.00 -10.00 m 110.00 -30.00 l S\n"
            "80.00 -20.00 m 140.00 -20.00 l S\n"
            "Q\nEMC\n");
  // One cell below the other, left edges 6 points apart (more than half the distance): only the right mark.
  const ASFixedRect top{Fx(0), Fx(300), Fx(100), Fx(200)}, below{Fx(6), Fx(180), Fx(100), Fx(80)};
  EXPECT_EQ(Written([&] { AddInterPageCropMarks(info_.get(), top, below, false, true, true, &d); }),
            "\n/VELM_regmark BMC\nq n\n0.2500 w\n/VELM_regink BMC\n0 G\nEMC\n"
            "110.00 190.00 m 130.00 190.00 l S\n"
            "120.00 160.00 m 120.00 220.00 l S\n"
            "Q\nEMC\n");
}

TEST_F(CropMarksTest, DefaultsFollowTheLanguage) {
  struct Case {
    const char* language;
    ASInt32 style, distance, length, width;
    const char* styleName;
  };
  for (const Case& c : {Case{"EN", kCropCorners, 655360, 1310720, 19659, "Corners"},
                        Case{"JP", kCropJapanese, 557314, 1857713, 18577, "Japanese"}}) {
    Language language(c.language);
    const SCropMarkDesc* d = DefaultCropMarkDesc();
    EXPECT_EQ(d->size, 28);
    EXPECT_EQ(d->regColour, kRegUsePrefs);
    EXPECT_EQ(d->style, c.style) << c.language;
    EXPECT_EQ(d->distance, c.distance);
    EXPECT_EQ(d->length, c.length);
    EXPECT_EQ(d->lineWidth, c.width);
    // A caller's record without sizes gets the language's sizes, whatever its style.
    SCropMarkDesc request{};
    request.size = 28;
    request.style = kCropKoreanMid;
    SCropMarkDesc resolved{};
    ResolveCropMarkRequest(&resolved, &request);
    EXPECT_EQ(resolved.style, kCropKoreanMid);
    EXPECT_EQ(resolved.distance, c.distance);
    EXPECT_EQ(resolved.sizesGiven, 1);
    // Parameters written for the language read back as its description.
    ZvCabPtr params(ZvCabNewInner());
    InitialiseCropMarkParams(params.get(), true);
    EXPECT_TRUE(ZvCabGetBool(params.get(), "CropMarks", false));
    EXPECT_STREQ(ASAtomGetString(ZvCabGetAtom(params.get(), "CropStyle", ASAtomNull)), c.styleName);
    SCropMarkDesc filled{};
    FillCropMarkDescFromCab(&filled, params.get());
    EXPECT_EQ(filled.style, c.style);
    EXPECT_EQ(filled.distance, c.distance);
    EXPECT_EQ(filled.length, c.length);
    EXPECT_EQ(filled.lineWidth, c.width);
  }
}

TEST_F(CropMarksTest, DescriptionsFromParameters) {
  ZvCabPtr params(ZvCabNewInner());
  SCropMarkDesc d{};
  ZvCabPutAtom(params.get(), "CropStyle", ASAtomFromString("KoreanMid"));
  FillCropMarkDescFromCab(&d, params.get());
  EXPECT_EQ(d.style, kCropKoreanMid);
  EXPECT_EQ(d.distance, 557314);
  ZvCabPutDouble(params.get(), "CropDist", 5.0);
  ZvCabPutDouble(params.get(), "CropLength", 1e12);
  FillCropMarkDescFromCab(&d, params.get());
  EXPECT_EQ(d.distance, Fx(5));
  EXPECT_EQ(d.length, 2147483647);
  ZvCabPutAtom(params.get(), "CropStyle", ASAtomFromString("Nonsense"));
  FillCropMarkDescFromCab(&d, params.get());
  EXPECT_EQ(d.style, kCropCorners);
  // A record claiming more bytes than ours is copied only as far as ours goes.
  SCropMarkDesc big = Desc(kCropJapaneseMid);
  big.size = 4096;
  SCropMarkDesc resolved{};
  ResolveCropMarkRequest(&resolved, &big);
  EXPECT_EQ(resolved.size, 28);
  EXPECT_EQ(resolved.style, kCropJapaneseMid);
  // A short record keeps zeros beyond its size.
  SCropMarkDesc small = Desc(kCropJapaneseMid);
  small.size = 8;
  ResolveCropMarkRequest(&resolved, &small);
  EXPECT_EQ(resolved.style, kCropCorners);
  EXPECT_EQ(resolved.flags, 0);
  EXPECT_EQ(resolved.distance, DefaultCropMarkDesc()->distance);
}

TEST_F(CropMarksTest, FramesAndMaskBoxes) {
  EXPECT_EQ(
      Written([&] { AddFrame(info_.get(), 10, 20, 110, 70, kRegCMYK); }),
      "\n/VELM_regmark BMC\nq n\n0.3 w\n/VELM_regink BMC\n1 1 1 1 K\nEMC\n10.00 20.00 100.00 50.00 re S\nQ\nEMC\n");
  struct Case {
    const char* colour;
    const char* fill;
  };
  for (const Case& c : {Case{"Default", "1 g\n"}, Case{nullptr, "1 g\n"}, Case{"nonsense 3", "1 g\n"},
                        Case{"DeviceGray 0.5", "0.500 g\n"}}) {
    EXPECT_EQ(Written([&] { AddWhiteMaskBox(info_.get(), 10, 20, 30, 60, c.colour); }),
              std::string("\n/VELM_maskingtape BMC\nq n\n") + c.fill + "10.00 20.00 20.00 40.00 re f\nQ\nEMC\n");
  }
  PageMergeSetBDCExtra(info_.get(), "/GroupID(abc)");
  EXPECT_EQ(Written([&] { AddWhiteMaskBox(info_.get(), 0, 0, 1, 1, "Default"); }),
            "\n/VELM_maskingtape<</GroupID(abc)>>BDC\nq n\n1 g\n0.00 0.00 1.00 1.00 re f\nQ\nEMC\n");
  PageMergeSetBDCExtra(info_.get(), nullptr);
}

TEST_F(CropMarksTest, MaskBoxByAlignmentOnADisplayedPage) {
  // The page is 400 x 300 turned a quarter: displayed 300 wide and 400 high.
  // Top right, offsets 10 and 20, box 100 x 50: lower-left corner (190, 330)
  // in the displayed page, drawn through the page's normalising matrix.
  PagePtr page(PDDocAcquirePage(doc_.get(), 0));
  PrepareForMergeToExistingPage(info_.get(), doc_.get(), page.get(), true);
  AddWhiteMaskBox2(info_.get(), 10, 20, 100, 50, 5, "Default");
  FinishMergeToExistingPage(info_.get());
  const std::string text = PageContents(doc_.get(), 0);
  EXPECT_NE(text.find("\n/VELM_maskingtape BMC\nq n\n\n0.00000 1.00000 -1.00000 0.00000 400.000 -0.000 cm\n1 g\n"
                      "190.00 330.00 100.00 50.00 re f\nQ\nEMC\n"),
            std::string::npos)
      << text;
}

// A sheet with crop marks and a frame passes qpdf, and the read-back strips
// the marks while it finds the placed page.
TEST_F(CropMarksTest, SheetWithMarksChecksAndStrips) {
  UseFixedClock();
  PrepareForMergeToNewPage(info_.get(), doc_.get());
  MergePage(info_.get(), 0, {Fx(0.5), 0, 0, Fx(0.5), Fx(50), Fx(50)}, nullptr);
  for (ASInt32 style = 0; style <= 4; ++style) {
    const SCropMarkDesc d = Desc(style);
    AddCropMarks(info_.get(), Fx(50), Fx(50), Fx(250), Fx(200), &d);
  }
  AddFrame(info_.get(), 50, 50, 250, 200, kRegAllSeps);
  const ASFixedMatrix turn{0, fixedOne, -fixedOne, 0, Fx(300), 0};
  AddCropMarksWithMatrix(info_.get(), Fx(50), Fx(50), Fx(250), Fx(200), &turn, nullptr, "/ID /S1 /TS (x)");
  FinishMergeToNewPage(info_.get(), 0, {0, Fx(300), Fx(300), 0});
  const std::string out = folder_ + "/marks.pdf";
  SavePdf(doc_.get(), out);
  EXPECT_TRUE(QpdfCheck(out));
  PagePtr sheet(PDDocAcquirePage(doc_.get(), 1));
  ASFixedRect* rects = nullptr;
  ASInt32 count = 0;
  EXPECT_EQ(StripCropMarksAndReturnImposedRects(sheet.get(), &rects, &count, false), 4);
  ASSERT_EQ(count, 1);
  ASfree(rects);
  EXPECT_EQ(PageContents(doc_.get(), 1).find("VELM_regmark"), std::string::npos);
}

}  // namespace
