// Page boxes, bleed settings and page transforms on fixture PDFs, with the
// written files checked by qpdf and rendered by poppler.
#include <gtest/gtest.h>

#include <string>

#include "PdfTestSupport.h"
#include "host/api/HostException.h"
#include "pdf/Matrices.h"
#include "pdf/PageBoxes.h"
#include "pdf/PageTransforms.h"
#include "pdf/PdfAtoms.h"

namespace {

// Checks how page boxes are read, how bleed settings are stored and how scaling, turning, creep
// and skewing change a page. A test writes a small fixture PDF, opens it, acquires pages by
// zero-based index and compares boxes in 16.16 fixed point through the helpers below. Tests that
// alter pages mostly save the result too, then check the file's structure, the start of its page
// content or its rendered pixels against the source file. The later tests cover the limits of the
// number range: sizes that do not fit, boxes reaching outside the media box, and user units.
ASFixed Fx(double v) { return FloatToFixed(v); }

// Takes the edges in PDF order (left, bottom, right, top), while the struct is filled as left,
// top, right, bottom.
ASFixedRect Box(double l, double b, double r, double t) { return {Fx(l), Fx(t), Fx(r), Fx(b)}; }

// One 16.16 step is about 0.000015 point, so a tolerance of 0.001 absorbs rounding but not a real
// shift.
void ExpectBox(const ASFixedRect& r, double l, double b, double rt, double t, const char* what) {
  EXPECT_NEAR(r.left / 65536.0, l, 1e-3) << what;
  EXPECT_NEAR(r.bottom / 65536.0, b, 1e-3) << what;
  EXPECT_NEAR(r.right / 65536.0, rt, 1e-3) << what;
  EXPECT_NEAR(r.top / 65536.0, t, 1e-3) << what;
}

// Reads the key from the page's own dictionary, so a box that merely falls back to another one
// fails here instead of passing unnoticed.
ASFixedRect OwnBox(PDPage page, ASAtom key) {
  ASFixedRect r{};
  EXPECT_TRUE(LoadRect(CosDictGet(PDPageGetCosObj(page), key), &r)) << ASAtomGetString(key);
  return r;
}

// The drawing is lopsided on purpose of the comparison: a blue block at lower left, a red square
// right of the middle and text at top left. A page turned the wrong way or mirrored therefore
// gives different pixels.
const char* kDrawing =
    "0 0 1 rg 50 50 200 300 re f 1 0 0 rg 300 500 100 100 re f BT /F1 30 Tf 72 700 Td (Top left) Tj ET";

class PagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The tests use atom.TrimBox and its siblings directly and compare refusal texts in English,
    // so both must be set up first.
    InitGlobalAtomTable();
    UseEnglishMessages();
  }
};

TEST_F(PagesTest, BoxesReadNormalisedWithFallbacks) {
  const std::string folder = TestFolder("boxes");
  const std::string path = MakeFixturePdf(
      folder + "/in.pdf",
      {
          {"<< /MediaBox [0 0 612 792] >>", {"0 g"}},
          {"<< /MediaBox [0 0 612 792] /TrimBox [612 792 0 0] >>", {"0 g"}},
          {"<< /MediaBox [0 0 612 792] /TrimBox [9 9 603 783] /BleedBox [0 0 612 792] /Rotate 90 >>", {"0 g"}},
          {"<< /MediaBox [0 0 612 792] /TrimBox [0 0 612 (x)] >>", {"0 g"}},
      });
  DocPtr doc = OpenPdf(path);
  PagePtr plain(PDDocAcquirePage(doc.get(), 0));
  ASFixedRect r{};
  GetPageRect(plain.get(), &r, kSizeTrimBox);
  ExpectBox(r, 0, 0, 612, 792, "no trim box: the crop box");
  EXPECT_FALSE(PageHasTrimBox(plain.get()));
  EXPECT_FALSE(PageHasBleeds(plain.get()));

  PagePtr reversed(PDDocAcquirePage(doc.get(), 1));
  GetPageRect(reversed.get(), &r, kSizeTrimBox);
  ExpectBox(r, 0, 0, 612, 792, "normalised");
  EXPECT_TRUE(PageHasTrimBox(reversed.get()));
  // Having a trim box is not enough to have bleeds: this one, once its swapped corners are put in
  // order, coincides with the crop box.
  EXPECT_FALSE(PageHasBleeds(reversed.get())) << "a trim box equal to the crop box";

  PagePtr rotated(PDDocAcquirePage(doc.get(), 2));
  EXPECT_TRUE(PageHasBleeds(rotated.get()));
  ASFixedPoint size{};
  GetTranslatedPageSize(rotated.get(), &size, kSizeCropBox);
  // With /Rotate 90 the 612 by 792 page is shown 792 wide and 612 high.
  EXPECT_EQ(size.h, Fx(792));
  EXPECT_EQ(size.v, Fx(612));
  ASFixedPoint sizes[3];
  Get3TranslatedPageSize(rotated.get(), sizes);
  // Index 1 is the trim box: 603 - 9 = 594 wide and 783 - 9 = 774 high, exchanged by the rotation.
  EXPECT_EQ(sizes[1].h, Fx(774));
  EXPECT_EQ(sizes[1].v, Fx(594));
  // Page index 0 has neither a bleed box nor a trim box, so the crop box width is returned.
  GetTranslatedPageSizeByPageNum(doc.get(), 0, &size, kSizeBleedBox);
  EXPECT_EQ(size.h, Fx(612));

  PagePtr damaged(PDDocAcquirePage(doc.get(), 3));
  // Filled with recognisable numbers first, to show that a failed LoadRect does not write part of
  // a box: three of the four entries in this array are valid numbers.
  ASFixedRect kept = Box(1, 2, 3, 4);
  EXPECT_FALSE(LoadRect(CosDictGet(PDPageGetCosObj(damaged.get()), atom.TrimBox), &kept));
  ExpectBox(kept, 1, 2, 3, 4, "left as it was");
  ASFixedRect three[3];
  Get3PageRect(damaged.get(), three);
  ExpectBox(three[1], 0, 0, 612, 792, "unreadable trim box: the crop box");
}

TEST_F(PagesTest, BleedMarginsAndRemoval) {
  const std::string folder = TestFolder("bleed");
  const std::string path =
      MakeFixturePdf(folder + "/in.pdf", {
                                             {"<< /MediaBox [0 0 612 792] >>", {"0 g"}},
                                             {"<< /MediaBox [0 0 612 792] /TrimBox [20 20 592 772] >>", {"0 g"}},
                                         });
  DocPtr doc = OpenPdf(path);
  PagePtr cropOnly(PDDocAcquirePage(doc.get(), 0));
  const CosObj dict0 = PDPageGetCosObj(cropOnly.get());
  const ASAtom velm = ASAtomFromString("VELM_Bleed_1");
  // A null rectangle means removal. With nothing to remove, not even an empty record may appear in
  // the page.
  SetPageBleedRect(cropOnly.get(), kBleedMargins, nullptr);
  EXPECT_FALSE(CosDictKnown(dict0, velm)) << "removing margins that were never set changes nothing";
  // In this mode the rectangle carries four margin widths, not coordinates.
  const ASFixedRect nine{Fx(9), Fx(9), Fx(9), Fx(9)};
  SetPageBleedRect(cropOnly.get(), kBleedMargins, &nine);
  // Without a trim box the margins are taken inwards from the crop box: 612 - 9 = 603 and 792 - 9
  // = 783. Only the trim box is written, so no bleed box may appear.
  ExpectBox(OwnBox(cropOnly.get(), atom.TrimBox), 9, 9, 603, 783, "trim 9 inside");
  EXPECT_FALSE(CosDictKnown(dict0, atom.BleedBox));
  const CosObj record = CosDictGet(dict0, velm);
  ASSERT_EQ(CosObjGetType(record), CosDict);
  EXPECT_TRUE(CosDictKnown(record, ASAtomFromString("BleedMargin")));

  PagePtr trimOnly(PDDocAcquirePage(doc.get(), 1));
  SetPageBleedRect(trimOnly.get(), kBleedMargins, &nine);
  // With a trim box present the margins go outwards instead and the trim box stays: 20 - 9 = 11,
  // 592 + 9 = 601, 772 + 9 = 781.
  ExpectBox(OwnBox(trimOnly.get(), atom.BleedBox), 11, 11, 601, 781, "bleed 9 outside the trim box");
  EXPECT_TRUE(PageHasBleeds(trimOnly.get()));

  const ASFixedRect trim = Box(30, 30, 580, 760);
  SetPageBleedRect(trimOnly.get(), kBleedTrimBox, &trim);
  ExpectBox(OwnBox(trimOnly.get(), atom.TrimBox), 30, 30, 580, 760, "trim set");
  // Setting a box directly is also noted in the page's record, under that box's own key.
  EXPECT_TRUE(CosDictKnown(CosDictGet(PDPageGetCosObj(trimOnly.get()), velm), atom.TrimBox));
  // Null with a single box mode deletes just that box; the trim box set above is still there for
  // the removal that follows.
  SetPageBleedRect(trimOnly.get(), kBleedBleedBox, nullptr);
  EXPECT_FALSE(CosDictKnown(PDPageGetCosObj(trimOnly.get()), atom.BleedBox));

  const CosObj dict1 = PDPageGetCosObj(trimOnly.get());
  // Removing everything takes the trim box and the record away together.
  SetPageBleedRect(trimOnly.get(), kBleedRemoveAll, nullptr);
  EXPECT_FALSE(CosDictKnown(dict1, atom.TrimBox));
  EXPECT_FALSE(CosDictKnown(dict1, velm));
  EXPECT_TRUE(CosDictKnown(dict1, atom.MediaBox)) << "nothing else is removed";
  const std::string out = folder + "/out.pdf";
  SavePdf(doc.get(), out);
  EXPECT_TRUE(QpdfCheck(out));
}

TEST_F(PagesTest, ScalePageHalvesBoxes) {
  const std::string folder = TestFolder("scale");
  const std::string path = MakeFixturePdf(
      folder + "/in.pdf",
      {
          {"<< /MediaBox [0 0 612 792] /ArtBox [10 10 602 782] /TrimBox [9 9 603 783] /BleedBox [0 0 612 792] >>",
           {kDrawing}},
      });
  DocPtr doc = OpenPdf(path);
  PagePtr page(PDDocAcquirePage(doc.get(), 0));
  ScalePage(page.get(), 0.5);
  ASFixedRect media{}, crop{};
  PDPageGetMediaBox(page.get(), &media);
  PDPageGetCropBox(page.get(), &crop);
  ExpectBox(media, 0, 0, 306, 396, "media halved");
  ExpectBox(crop, 0, 0, 306, 396, "crop halved");
  ExpectBox(OwnBox(page.get(), atom.ArtBox), 5, 5, 301, 391, "art halved");
  const CosObj dict = PDPageGetCosObj(page.get());
  // Trim and bleed boxes are dropped by scaling, unlike the art box, which is halved with the
  // page.
  EXPECT_FALSE(CosDictKnown(dict, atom.TrimBox));
  EXPECT_FALSE(CosDictKnown(dict, atom.BleedBox));
  const std::string out = folder + "/out.pdf";
  SavePdf(doc.get(), out);
  EXPECT_TRUE(QpdfCheck(out));
  // Searching backwards from position 0 can match only at the start, so this tests that the
  // scaling matrix comes before the drawing it must act on.
  EXPECT_EQ(PageContentText(out, 1).rfind("0.5000 0 0 0.5000 0 0 cm\n", 0), 0u);
  // The half-size page at 144 dpi looks like the original at 72 dpi.
  int w1 = 0, h1 = 0, w2 = 0, h2 = 0;
  // The source at 36 dpi and the half-size page at 72 dpi both come to 306 by 396 pixels, which is
  // what allows a pixel comparison.
  const std::string before = RenderPixels(path, 1, 36, &w1, &h1);
  const std::string after = RenderPixels(out, 1, 72, &w2, &h2);
  EXPECT_EQ(w1, w2);
  EXPECT_EQ(h1, h2);
  EXPECT_LT(PixelDifference(before, after, 60), 0.02);
}

TEST_F(PagesTest, FlattenRotateRendersLikeTheOriginal) {
  const std::string folder = TestFolder("flatten");
  const std::string path = MakeFixturePdf(
      folder + "/in.pdf", {
                              {"<< /MediaBox [0 0 612 792] /Rotate 90 /TrimBox [10 20 600 780] >>", {kDrawing}},
                              {"<< /MediaBox [0 0 612 792] >>", {kDrawing}},
                              {"<< /MediaBox [0 0 612 792] /Rotate 270 >>", {kDrawing}},
                              {"<< /MediaBox [0 0 612 792] /Rotate 180 >>", {kDrawing}},
                          });
  DocPtr doc = OpenPdf(path);
  {
    PagePtr unrotated(PDDocAcquirePage(doc.get(), 1));
    const CosObj before = CosDictGet(PDPageGetCosObj(unrotated.get()), atom.Contents);
    // A page without rotation reports false and must keep the very same Contents object, not a
    // rewritten equal one.
    EXPECT_FALSE(FlattenRotate(unrotated.get(), 0, true));
    EXPECT_TRUE(CosObjEqual(before, CosDictGet(PDPageGetCosObj(unrotated.get()), atom.Contents)));
  }
  for (ASInt32 i : {0, 2, 3}) {
    PagePtr page(PDDocAcquirePage(doc.get(), i));
    EXPECT_TRUE(FlattenRotate(page.get(), 0, true));
    EXPECT_EQ(PDPageGetRotate(page.get()), 0);
  }
  PagePtr first(PDDocAcquirePage(doc.get(), 0));
  ASFixedRect media{};
  PDPageGetMediaBox(first.get(), &media);
  ExpectBox(media, 0, 0, 792, 612, "media turned");
  // The matrix checked below maps x to y and y to 612 - x. The trim box 10 20 600 780 thus spans
  // 20 to 780 across, and 612 - 600 = 12 to 612 - 10 = 602 upwards.
  ExpectBox(OwnBox(first.get(), atom.TrimBox), 20, 12, 780, 602, "trim turned with it");
  const std::string out = folder + "/out.pdf";
  SavePdf(doc.get(), out);
  EXPECT_TRUE(QpdfCheck(out));
  const std::string content = PageContentText(out, 1);
  EXPECT_EQ(content.substr(0, content.find('\n')), "0.000000 -1.000000 1.000000 0.000000 0.000000 612.000000 cm");
  // The renderer counts pages from 1, so these are the indexes 0, 2 and 3 flattened above. The
  // source is drawn with its /Rotate applied, the result without one, and both must look alike.
  for (int p : {1, 3, 4}) {
    int w1 = 0, h1 = 0, w2 = 0, h2 = 0;
    const std::string before = RenderPixels(path, p, 36, &w1, &h1);
    const std::string after = RenderPixels(out, p, 36, &w2, &h2);
    EXPECT_EQ(w1, w2) << p;
    EXPECT_EQ(h1, h2) << p;
    EXPECT_LT(PixelDifference(before, after, 60), 0.01) << p;
  }
}

TEST_F(PagesTest, SeparateScalingFollowsTheDisplayedPage) {
  const std::string folder = TestFolder("separate");
  const std::string path = MakeFixturePdf(folder + "/in.pdf", {
                                                                  {"<< /MediaBox [0 0 612 792] /Rotate 90 >>", {"0 g"}},
                                                              });
  DocPtr doc = OpenPdf(path);
  PagePtr page(PDDocAcquirePage(doc.get(), 0));
  // The factor 2 is meant for the width as shown. At /Rotate 90 that is the user-space height, so
  // 792 becomes 1584 and 612 stays.
  ScalePageSeparatelyWithOffset(page.get(), 2, 1, 0, 0, false, false);
  ASFixedRect media{};
  PDPageGetMediaBox(page.get(), &media);
  ExpectBox(media, 0, 0, 612, 1584, "the displayed width is the user-space height");
}

TEST_F(PagesTest, CreepSqueezesWithinTheBoxAndNeverMirrors) {
  const std::string folder = TestFolder("creep");
  const std::string path = MakeFixturePdf(folder + "/in.pdf", {
                                                                  {"<< /MediaBox [0 0 100 200] >>", {"0 g"}},
                                                                  {"<< /MediaBox [0 0 100 200] >>", {"0 g"}},
                                                                  {"<< /MediaBox [0 0 100 200] >>", {"0 g"}},
                                                                  {"<< /MediaBox [0 0 100 200] >>", {"0 g"}},
                                                              });
  DocPtr doc = OpenPdf(path);
  // The factor is (100 - |creep|) / 100, so 10 gives 0.9. A positive creep also shifts by its own
  // amount, which keeps the right edge at 0.9 x 100 + 10 = 100; a negative one keeps the left edge
  // at 0. For 99.5 the factor would be 0.005 and for 150 it would be -0.5, a mirrored page, so
  // both are held at 0.01.
  const struct {
    ASInt32 page;
    double creep;
    const char* prefix;
  } cases[] = {
      {0, 10, "0.9000 0 0 1.0000 10.0000 0.0000 cm\n"},
      {1, -10, "0.9000 0 0 1.0000 0.0000 0.0000 cm\n"},
      {2, 99.5, "0.0100 0 0 1.0000 99.5000 0.0000 cm\n"},
      {3, 150, "0.0100 0 0 1.0000 150.0000 0.0000 cm\n"},
  };
  for (const auto& c : cases) {
    PagePtr page(PDDocAcquirePage(doc.get(), c.page));
    ScalePageForCreepRight(page.get(), Fx(c.creep), 0);
    ASFixedRect media{};
    PDPageGetMediaBox(page.get(), &media);
    ExpectBox(media, 0, 0, 100, 200, "boxes do not change");
  }
  PagePtr untouched(PDDocAcquirePage(doc.get(), 0));
  // Zero creep must add nothing: another matrix in front would push the 0.9000 prefix expected for
  // this page away from the start.
  ScalePageForCreepRight(untouched.get(), 0, 0);
  const std::string out = folder + "/out.pdf";
  SavePdf(doc.get(), out);
  EXPECT_TRUE(QpdfCheck(out));
  for (const auto& c : cases) EXPECT_EQ(PageContentText(out, c.page + 1).rfind(c.prefix, 0), 0u) << c.creep;
}

TEST_F(PagesTest, FreeRotationAndMatrices) {
  const std::string folder = TestFolder("free");
  const std::string path =
      MakeFixturePdf(folder + "/in.pdf", {
                                             {"<< /MediaBox [0 0 612 792] >>", {kDrawing}},
                                             {"<< /MediaBox [0 0 612 792] >>", {kDrawing}},
                                             {"<< /MediaBox [0 0 612 792] /ArtBox [0 0 100 100] >>", {kDrawing}},
                                         });
  DocPtr doc = OpenPdf(path);
  PagePtr turned(PDDocAcquirePage(doc.get(), 0));
  FreeRotatePage(turned.get(), 90, true, true);
  ASFixedRect media{};
  PDPageGetMediaBox(turned.get(), &media);
  // A positive angle turns anticlockwise: (x, y) goes to (-y, x), so the height of 792 ends up
  // left of the origin. The box is not moved back to zero.
  ExpectBox(media, -792, 0, 0, 612, "turned about the origin");
  PagePtr kept(PDDocAcquirePage(doc.get(), 1));
  FreeRotatePagePreserveSize(kept.get(), 30, true, true, true);
  PDPageGetMediaBox(kept.get(), &media);
  ExpectBox(media, 0, 0, 612, 792, "size preserved");
  PagePtr skewed(PDDocAcquirePage(doc.get(), 2));
  ApplyMatrixToPage(skewed.get(), 2, true, MatrixFromFloat(1, 0, 0.5, 1, 0, 0));
  // A point's x becomes x + 0.5y, so the corner (100, 100) lands at 150 while the heights stay 0
  // to 100. The new box is the upright rectangle around the result.
  ExpectBox(OwnBox(skewed.get(), atom.ArtBox), 0, 0, 150, 100, "all four corners of a skewed box");
  const std::string out = folder + "/out.pdf";
  SavePdf(doc.get(), out);
  EXPECT_TRUE(QpdfCheck(out));
  // The first matrix puts the origin in the middle of the page, 612 / 2 and 792 / 2, and the
  // second turns by 30 degrees, with cosine 0.866025 and sine 0.5.
  EXPECT_EQ(PageContentText(out, 2).substr(0, 56), "1 0 0 1 306.000 396.000 cm\n0.866025 0.500000 -0.500000 0");
  EXPECT_NE(PageContentText(out, 2).find("n 0.00 0.00 612.00 792.00 re\nW n\n"), std::string::npos);
  // The form-wrapped page still shows its drawing.
  EXPECT_NE(PageContentText(out, 3).find("/Frm Do"), std::string::npos);
  int w = 0, h = 0;
  EXPECT_FALSE(RenderPixels(out, 3, 36, &w, &h).empty());
}

TEST_F(PagesTest, IndirectContentsArrayIsLeftUntouched) {
  const std::string folder = TestFolder("indirect");
  const std::string path = MakeFixturePdf(folder + "/in.pdf", {{"<< /MediaBox [0 0 612 792] >>", {"0 g", "1 g"}}});
  DocPtr doc = OpenPdf(path);
  PagePtr page(PDDocAcquirePage(doc.get(), 0));
  const CosObj dict = PDPageGetCosObj(page.get());
  const CosObj array = CosDictGet(dict, atom.Contents);
  // The same two streams are put into an array that is an object of its own, which other objects
  // in a file could refer to as well. Scaling must therefore not insert into it.
  const CosObj indirect = CosNewArray(PDDocGetCosDoc(doc.get()), true, 2);
  CosArrayPut(indirect, 0, CosArrayGet(array, 0));
  CosArrayPut(indirect, 1, CosArrayGet(array, 1));
  CosDictPut(dict, atom.Contents, indirect);
  ScalePage(page.get(), 2);
  EXPECT_EQ(CosArrayLength(indirect), 2u) << "the old array object keeps its two streams";
  const CosObj now = CosDictGet(dict, atom.Contents);
  // The page gets a new direct array instead, with one stream added to the two existing ones.
  EXPECT_FALSE(CosObjIsIndirect(now));
  EXPECT_EQ(CosArrayLength(now), 3u);
}

}  // namespace

// Page sizes up to the PDF limit and beyond it: a size the 16.16 numbers can
// hold is read as it is; a larger one (which wrapped around or was cut to
// 32,767 points) is refused with the page's number and size.
TEST_F(PagesTest, PageSizesBeyondTheFixedRangeAreRefusedByName) {
  const std::string folder = TestFolder("hugeboxes");
  const std::string path =
      MakeFixturePdf(folder + "/in.pdf", {
                                             {"<< /MediaBox [0 0 14400 14400] >>", {"0 g"}},
                                             {"<< /MediaBox [-14400 -14400 14400 14400] >>", {"0 g"}},
                                             {"<< /MediaBox [-20000 0 20000 600] >>", {"0 g"}},
                                             {"<< /MediaBox [0 0 600 40000] >>", {"0 g"}},
                                             {"<< /MediaBox [0 0 600 800] /TrimBox [-30000 0 30000 800] >>", {"0 g"}},
                                         });
  DocPtr doc = OpenPdf(path);
  // The edges -20000 and 20000 each fit a 16.16 number and only their distance does not, so the
  // refusal can state 40000. An edge of 40000 does not fit by itself, hence "more than 32767". On
  // the last page the trim box is cut to 0 to 600 and is accepted.
  struct Case {
    int page;
    ASInt32 which;
    double width, height;  // 0: refused
    const char* named;     // in the refusal
  } const cases[] = {
      {0, kSizeCropBox, 14400, 14400, nullptr},
      {1, kSizeCropBox, 28800, 28800, nullptr},
      {2, kSizeCropBox, 0, 0, "Page 3 is 40000 by 600 points"},
      {3, kSizeCropBox, 0, 0, "Page 4 is 600 by more than 32767 points"},
      {4, kSizeCropBox, 600, 800, nullptr},
      {4, kSizeTrimBox, 600, 800, nullptr},  // a trim box counts within the media box
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    ASFixedPoint size{};
    // Stays empty unless the call throws, so one variable tells acceptance from refusal.
    std::string refusal;
    try {
      GetTranslatedPageSizeByPageNum(doc.get(), c.page, &size, c.which);
    } catch (const HostException& e) {
      char text[400] = "";
      // The exception is asked only for its code; the wording with page number and size is looked
      // up from that code.
      ASGetErrorString(e.code(), text, sizeof text);
      refusal = text;
    }
    if (c.named == nullptr) {
      EXPECT_EQ(refusal, "");
      EXPECT_NEAR(size.h / 65536.0, c.width, 0.01);
      EXPECT_NEAR(size.v / 65536.0, c.height, 0.01);
    } else {
      EXPECT_NE(refusal.find(c.named), std::string::npos) << refusal;
    }
  }
  // Widths computed from such boxes elsewhere hold at the largest number.
  EXPECT_EQ(FixedSpan(-20000 * fixedOne, 20000 * fixedOne), 0x7FFFFFFF);
  EXPECT_EQ(FixedSpan(20000 * fixedOne, -20000 * fixedOne), -0x7FFFFFFF);
  EXPECT_EQ(FixedSpan(0, 612 * fixedOne), 612 * fixedOne);
}

// Trim and bleed boxes count as far as they lie inside the media box, also
// where their numbers reach beyond the 16.16 range; a box wholly outside is
// ignored and the crop box stands in.
TEST_F(PagesTest, TrimAndBleedBoxesCountWithinTheMediaBox) {
  const std::string path = MakeFixturePdf(
      TestFolder("boxes-in-media") + "/in.pdf",
      {
          {"<< /MediaBox [0 0 612 792] /BleedBox [-99999 -99999 99999 99999] >>", {"0 g"}},
          {"<< /MediaBox [0 0 612 792] /BleedBox [-40000 -10 622 802] /TrimBox [10 10 602 782] >>", {"0 g"}},
          {"<< /MediaBox [0 0 612 792] /CropBox [6 6 606 786] /BleedBox [700 0 900 792] >>", {"0 g"}},
          {"<< /MediaBox [0 0 612 792] /TrimBox [-5 20 99999 772] /Rotate 90 >>", {"0 g"}},
      });
  DocPtr doc = OpenPdf(path);
  // Edges are cut one by one: the bleed box -40000 -10 622 802 becomes the media box 0 0 612 792,
  // and the trim box -5 20 99999 772 becomes 0 20 612 772. The bleed box starting at 700 lies
  // right of the media edge at 612 and leaves nothing to keep.
  struct Case {
    int page;
    ASInt32 which;
    double l, b, r, t;
  } const cases[] = {
      {0, kSizeBleedBox, 0, 0, 612, 792},  {1, kSizeBleedBox, 0, 0, 612, 792},
      {1, kSizeTrimBox, 10, 10, 602, 782}, {2, kSizeBleedBox, 6, 6, 606, 786},  // wholly outside: the crop box
      {3, kSizeTrimBox, 0, 20, 612, 772},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    PagePtr page(PDDocAcquirePage(doc.get(), c.page));
    ASFixedRect r{};
    GetPageRect(page.get(), &r, c.which);
    ExpectBox(r, c.l, c.b, c.r, c.t, "one box");
    ASFixedRect three[3];
    // The single and the triple reader must agree, and the size constant doubles as the index into
    // the three boxes.
    Get3PageRect(page.get(), three);
    ExpectBox(three[c.which], c.l, c.b, c.r, c.t, "three boxes");
  }
  PagePtr turned(PDDocAcquirePage(doc.get(), 3));
  ASFixedPoint size{};
  GetTranslatedPageSize(turned.get(), &size, kSizeTrimBox);
  // The size comes from the cut box, 772 - 20 = 752 by 612, with the sides exchanged for /Rotate
  // 90.
  EXPECT_EQ(size.h, Fx(752));
  EXPECT_EQ(size.v, Fx(612));
}

// A page's user unit and its size in points: the unit applies to every box,
// an unusable unit counts as 1, and a size in points beyond the 16.16 range
// is refused by the page's number.
TEST_F(PagesTest, UserUnitsAndSizesInPoints) {
  const std::string path =
      MakeFixturePdf(TestFolder("user-units") + "/in.pdf",
                     {
                         {"<< /MediaBox [0 0 306 396] /UserUnit 2 >>", {"0 g"}},
                         {"<< /MediaBox [0 0 300 400] /TrimBox [10 10 290 390] /UserUnit 2.5 /Rotate 90 >>", {"0 g"}},
                         {"<< /MediaBox [0 0 612 792] /UserUnit -3 >>", {"0 g"}},
                         {"<< /MediaBox [0 0 612 792] /UserUnit (two) >>", {"0 g"}},
                         {"<< /MediaBox [0 0 20000 600] /UserUnit 2 >>", {"0 g"}},
                         {"<< /MediaBox [0 0 612 792] /UserUnit 75000 >>", {"0 g"}},
                     });
  DocPtr doc = OpenPdf(path);
  // For the second page the trim box is 280 by 380; times 2.5 that is 700 by 950, shown as 950 by
  // 700 because of the rotation. The fifth page's 20000 fits by itself, but 40000 points do not.
  struct Case {
    int page;
    ASInt32 which;
    double unit, width, height;  // width 0: refused
  } const cases[] = {
      {0, kSizeCropBox, 2, 612, 792}, {1, kSizeTrimBox, 2.5, 950, 700}, {2, kSizeCropBox, 1, 612, 792},
      {3, kSizeCropBox, 1, 612, 792}, {4, kSizeCropBox, 2, 0, 0},       {5, kSizeCropBox, 75000, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    PagePtr page(PDDocAcquirePage(doc.get(), c.page));
    // The unit is read outside the try block, so it must be available even where the size is
    // refused. It is a double, as 75000 would not fit a 16.16 number.
    EXPECT_DOUBLE_EQ(PageUserUnit(page.get()), c.unit);
    ASFixedPoint size{};
    std::string refusal;
    try {
      GetPhysicalPageSize(page.get(), &size, c.which);
    } catch (const HostException& e) {
      char text[400] = "";
      ASGetErrorString(e.code(), text, sizeof text);
      refusal = text;
    }
    if (c.width == 0) {
      // The message counts pages from 1, the API from 0.
      EXPECT_NE(refusal.find("Page " + std::to_string(c.page + 1) + " is"), std::string::npos) << refusal;
    } else {
      EXPECT_EQ(refusal, "");
      EXPECT_NEAR(size.h / 65536.0, c.width, 0.01);
      EXPECT_NEAR(size.v / 65536.0, c.height, 0.01);
    }
  }
}

// Two page sides count as equal within about 0.01 point.
TEST_F(PagesTest, PageSidesCompareWithinTheSizePrecision) {
  // These differ by 0.000014 point, less than one 16.16 step; the 0.005 below is still taken as
  // equal, while 0.02 counts.
  EXPECT_FALSE(PageDimLarger(Fx(283.464573), Fx(283.464559)));
  EXPECT_FALSE(PageDimLargerPoints(283.464573, 283.464559));
  EXPECT_FALSE(PageDimLarger(Fx(612.005), Fx(612)));
  EXPECT_TRUE(PageDimLarger(Fx(612.02), Fx(612)));
  EXPECT_TRUE(PageDimLargerPoints(612.02, 612));
  // Only the first side being larger counts, so a difference in the other direction is false
  // however big it is.
  EXPECT_FALSE(PageDimLarger(Fx(612), Fx(612.02)));
  // The true difference is 4,294,967,295; in 32 bits it would wrap to -1 and the larger side would
  // look smaller.
  EXPECT_TRUE(PageDimLarger(0x7FFFFFFF, -0x7FFFFFFF - 1));  // no overflow at the ends of the range
}
