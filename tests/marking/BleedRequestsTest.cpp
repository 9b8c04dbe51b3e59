// Bleed requests on single pages: fixed margins inside and outside the crop
// box, the fold side, margins given for a turned page, reading margins back
// as displayed, the quarter turn of margins, and the requests that change
// nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MarkingTestSupport.h"
#include "PdfTestSupport.h"
#include "core/cabinet/ZvCabValues.h"
#include "marking/BleedRequests.h"
#include "pdf/PageAccess.h"
#include "pdf/PageBoxes.h"

namespace {

using BoxValues = std::array<double, 4>;

class BleedRequests : public ::testing::Test {
 protected:
  void SetUp() override { UseEnglishMessages(); }
};

// Margin and Outside are stored whatever the request, so a "Margin" request passes 0 here and its
// caller adds a side key such as LMgn afterwards. Sides left unset count as no margin.
ZvCabPtr Request(const char* request, double margin, bool outside) {
  ZvCabPtr params(ZvCabNewInner());
  ZvCabPutAtom(params.get(), "Request", ASAtomFromString(request));
  ZvCabPutDouble(params.get(), "Margin", margin);
  ZvCabPutBool(params.get(), "Outside", outside);
  return params;
}

// The page number counts from 0, unlike the page numbers in the comments below. The page is
// acquired and released within each call, so a test that looks at the page afterwards must acquire
// it again. The result is the request's own report, which the tests check apart from the boxes.
bool Apply(PDDoc doc, int page, SZvCab* params) {
  PDPage p = ZvPDDocAcquirePage(doc, page);
  const bool changed = ApplyBleedRequestToPDPage(p, params, false);
  PDPageRelease(p);
  return changed;
}

TEST_F(BleedRequests, FixedMarginsAndTheFold) {
  DocPtr doc = OpenPdf(MakeFixturePdf(TestFolder("fixed") + "/in.pdf",
                                      {{"<< /MediaBox [0 0 612 792] >>", {}}, {"<< /MediaBox [0 0 612 792] >>", {}}}));
  // With the bleed inside, the bleed box takes the whole crop box and the trim box is drawn in by
  // the margin on each side: 612 - 9 = 603 and 792 - 9 = 783.
  ZvCabPtr inside = Request("Fixed", 9, false);
  EXPECT_TRUE(Apply(doc.get(), 0, inside.get()));
  EXPECT_EQ(BoxOf(doc.get(), 0, "BleedBox"), (BoxValues{0, 0, 612, 792}));
  EXPECT_EQ(BoxOf(doc.get(), 0, "TrimBox"), (BoxValues{9, 9, 603, 783}));
  // Outside, the roles swap: the trim box takes the crop box and the bleed box grows round it,
  // from 0 - 9 = -9 to 612 + 9 = 621 and 792 + 9 = 801.
  ZvCabPtr outside = Request("Fixed", 9, true);
  EXPECT_TRUE(Apply(doc.get(), 1, outside.get()));
  EXPECT_EQ(BoxOf(doc.get(), 1, "TrimBox"), (BoxValues{0, 0, 612, 792}));
  EXPECT_EQ(BoxOf(doc.get(), 1, "BleedBox"), (BoxValues{-9, -9, 621, 801}));
  // The bleed lies on the medium, which grows to hold it; the page shows what it showed.
  EXPECT_EQ(BoxOf(doc.get(), 1, "MediaBox"), (BoxValues{-9, -9, 621, 801}));
  // The fixture gives no crop box, and PDF then defaults it to the media box. Growing the medium
  // alone would therefore also widen what the page shows.
  EXPECT_EQ(BoxOf(doc.get(), 1, "CropBox"), (BoxValues{0, 0, 612, 792}));
  EXPECT_EQ(BoxOf(doc.get(), 0, "MediaBox"), (BoxValues{0, 0, 612, 792})) << "a bleed inside leaves the medium";

  DocPtr fold = OpenPdf(MakeFixturePdf(TestFolder("fold") + "/in.pdf",
                                       {{"<< /MediaBox [0 0 100 100] >>", {}}, {"<< /MediaBox [0 0 100 100] >>", {}}}));
  // The side without a margin depends on the page's parity, so the same request goes to an odd and
  // an even page: index 0 keeps its left edge at 0, index 1 its right edge at 100.
  ZvCabPtr notFold = Request("FixedNotFold", 5, false);
  Apply(fold.get(), 0, notFold.get());
  Apply(fold.get(), 1, notFold.get());
  EXPECT_EQ(BoxOf(fold.get(), 0, "TrimBox"), (BoxValues{0, 5, 95, 95}));   // page 1: none on the left
  EXPECT_EQ(BoxOf(fold.get(), 1, "TrimBox"), (BoxValues{5, 5, 100, 95}));  // page 2: none on the right
}

TEST_F(BleedRequests, BleedOutsideGrowsTheMediumOnlyWhereItMust) {
  // A media box with room round the crop box: a bleed within it changes it
  // not; a bleed beyond it on one side grows that side only.
  DocPtr doc = OpenPdf(MakeFixturePdf(TestFolder("medium") + "/in.pdf",
                                      {{"<< /MediaBox [0 0 640 820] /CropBox [20 20 620 800] >>", {}},
                                       {"<< /MediaBox [0 0 640 820] /CropBox [20 20 620 800] >>", {}}}));
  // The crop box has 20 points of room on every side, so 15 still fits: 20 - 15 = 5 and 620 + 15 =
  // 635, within 0 to 640.
  ZvCabPtr within = Request("Fixed", 15, true);
  EXPECT_TRUE(Apply(doc.get(), 0, within.get()));
  EXPECT_EQ(BoxOf(doc.get(), 0, "MediaBox"), (BoxValues{0, 0, 640, 820}));
  EXPECT_EQ(BoxOf(doc.get(), 0, "BleedBox"), (BoxValues{5, 5, 635, 815}));
  // Only the left side passes the medium: 20 - 30 = -10 lies below 0, while the other three
  // margins are 0 and leave their edges alone.
  ZvCabPtr left = Request("Margin", 0, true);
  ZvCabPutDouble(left.get(), "LMgn", 30);
  EXPECT_TRUE(Apply(doc.get(), 1, left.get()));
  EXPECT_EQ(BoxOf(doc.get(), 1, "MediaBox"), (BoxValues{-10, 0, 640, 820}));
  EXPECT_EQ(BoxOf(doc.get(), 1, "BleedBox"), (BoxValues{-10, 20, 620, 800}));
  EXPECT_EQ(BoxOf(doc.get(), 1, "CropBox"), (BoxValues{20, 20, 620, 800}));
}

TEST_F(BleedRequests, MarginsOfATurnedPageAndReadingThemBack) {
  DocPtr doc =
      OpenPdf(MakeFixturePdf(TestFolder("turned") + "/in.pdf", {{"<< /MediaBox [0 0 200 300] /Rotate 90 >>", {}}}));
  // Rotate 90 shows the page turned clockwise, which brings its own bottom edge to the left. The
  // 10 points must therefore land on the second number of the trim box.
  ZvCabPtr params = Request("Margin", 0, false);
  ZvCabPutDouble(params.get(), "LMgn", 10);
  EXPECT_TRUE(Apply(doc.get(), 0, params.get()));
  // Left as displayed is the page's own bottom.
  EXPECT_EQ(BoxOf(doc.get(), 0, "TrimBox"), (BoxValues{0, 10, 200, 300}));
  PDPage page = ZvPDDocAcquirePage(doc.get(), 0);
  // The last argument chooses between margins as displayed and margins of the unturned page, so
  // one stored trim box reads as LMgn 10 here and as BMgn 10 below.
  ZvCabPtr displayed(GetBleedMargins(page, ZvCabNewInner(), true));
  ZvCabPtr own(GetBleedMargins(page, ZvCabNewInner(), false));
  PDPageRelease(page);
  EXPECT_EQ(ZvCabGetDouble(displayed.get(), "LMgn", -1), 10);
  // The default of -1 tells a margin stored as 0 from a key that was never written.
  EXPECT_EQ(ZvCabGetDouble(displayed.get(), "BMgn", -1), 0);
  EXPECT_EQ(ZvCabGetDouble(own.get(), "BMgn", -1), 10);
}

TEST_F(BleedRequests, QuarterTurnOfMargins) {
  ZvCabPtr margins(ZvCabNewInner());
  ZvCabPutDouble(margins.get(), "LMgn", 1);
  ZvCabPutDouble(margins.get(), "RMgn", 2);
  ZvCabPutDouble(margins.get(), "TMgn", 3);
  ZvCabPutDouble(margins.get(), "BMgn", 4);
  // The cabinet is changed in place. Counterclockwise, top goes to left, left to bottom, bottom to
  // right and right to top; four different values show up any mixed pair.
  RotateBleedMargins90CCW(margins.get());
  EXPECT_EQ(ZvCabGetDouble(margins.get(), "LMgn", 0), 3);
  EXPECT_EQ(ZvCabGetDouble(margins.get(), "RMgn", 0), 4);
  EXPECT_EQ(ZvCabGetDouble(margins.get(), "TMgn", 0), 2);
  EXPECT_EQ(ZvCabGetDouble(margins.get(), "BMgn", 0), 1);
}

TEST_F(BleedRequests, RequestsThatChangeNothing) {
  DocPtr doc = OpenPdf(MakeFixturePdf(TestFolder("nothing") + "/in.pdf", {{"<< /MediaBox [0 0 200 300] >>", {}}}));
  // The page has no trim box to crop to, so the request must report no change.
  ZvCabPtr toTrim = Request("CropToTrim", 0, false);
  EXPECT_FALSE(Apply(doc.get(), 0, toTrim.get()));
  // Remove reports true even though this page had neither box, so a true result does not prove
  // that a box was there.
  ZvCabPtr remove = Request("Remove", 0, false);
  EXPECT_TRUE(Apply(doc.get(), 0, remove.get()));
  PDPage page = ZvPDDocAcquirePage(doc.get(), 0);
  EXPECT_FALSE(PageHasTrimBox(page));
  EXPECT_FALSE(PageHasBleedBox(page));
  PDPageRelease(page);
  EXPECT_EQ(BoxOf(doc.get(), 0, "CropBox"), (BoxValues{0, 0, 200, 300}));
}

}  // namespace
