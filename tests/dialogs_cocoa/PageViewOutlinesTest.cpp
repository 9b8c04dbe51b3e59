// Page-view outlines on the Qt face's page view, in process: the pixels each
// look puts on a blue page, erasing that brings the page back, drawing on a
// page that is not shown, and scrolling or zooming a rectangle into view.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>

#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "CocoaTestSupport.h"
#include "dialogs/PageViewOutlines.h"
#include "host/HostView.h"
#include "host/api/HostCalls.h"
#include "host/qt/QtHostUi.h"
#include "host/qt/QtPageWidget.h"

namespace {

constexpr QRgb kBlue = 0xFF0000FF;
constexpr QRgb kRed = 0xFFFF0000;
constexpr QRgb kWhite = 0xFFFFFFFF;

// A PDF of `pages` US Letter pages painted blue all over, written by hand
// so that every pixel of the page is known.
std::string BluePagesPdf(const std::string& name, int pages) {
  const std::string content = "0 0 1 rg 0 0 612 792 re f\n";
  std::vector<std::string> objects;
  objects.push_back("<< /Type /Catalog /Pages 2 0 R >>");
  std::string kids;
  for (int i = 0; i < pages; ++i) kids += std::to_string(4 + i) + " 0 R ";
  objects.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>");
  objects.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "endstream");
  for (int i = 0; i < pages; ++i)
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 3 0 R >>");
  std::string pdf = "%PDF-1.4\n";
  std::vector<size_t> offsets;
  for (size_t i = 0; i < objects.size(); ++i) {
    offsets.push_back(pdf.size());
    pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const size_t xref = pdf.size();
  pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (size_t off : offsets) {
    char line[32];
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", off);
    pdf += line;
  }
  pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  const std::string path = std::string(testing::TempDir()) + "/" + name + ".pdf";
  std::ofstream(path, std::ios::binary) << pdf;
  return path;
}

ASFixedRect PageRect(double l, double b, double r, double t) {
  return ASFixedRect{zvhost::DoubleToFixed(l), zvhost::DoubleToFixed(t), zvhost::DoubleToFixed(r),
                     zvhost::DoubleToFixed(b)};
}

class PageViewOutlines : public testing::Test {
 protected:
  void SetUp() override { TestApp(); }
  void TearDown() override { zvhost::HostCloseAllDocs(); }

  // Opens the blue document in a window of a face; the page widget shows it.
  AVDoc Open(zvhost::QtHostUi& ui, int pages) {
    std::string error;
    // A file of this test's own: the tests run side by side in processes of
    // their own, and one must not read a file another is writing.
    const std::string name = std::string("outlines-") + testing::UnitTest::GetInstance()->current_test_info()->name() +
                             "-" + std::to_string(getpid());
    AVDoc doc = zvhost::HostOpenFile(BluePagesPdf(name, pages), &error);
    EXPECT_NE(doc, nullptr) << error;
    QApplication::processEvents();
    page_ = ui.PageWidget(doc);
    return doc;
  }
  QRgb Pixel(int x, int y) { return page_->Composed().pixel(x, y) | 0xFF000000u; }

  zvhost::QtPageWidget* page_ = nullptr;
};

// The device rectangle every look is drawn in.
constexpr AVDevRect kBox{100, 100, 200, 160};

struct LookCase {
  const char* what;
  ASUns32 style;
  const char* name;
  std::vector<std::pair<QPoint, QRgb>> pixels;
};

TEST_F(PageViewOutlines, EachLookPutsItsPixelsWhereComputedAndErasingBringsThePageBack) {
  zvhost::QtHostUi ui(false);
  AVDoc doc = Open(ui, 1);
  ASSERT_NE(page_, nullptr);
  AVPageView view = AVDocGetPageView(doc);
  // Left edge at x 100: red line, white frame one pixel either side, page
  // beyond; inside the box the page shows unless the look fills it.
  // clang-format off
  const std::vector<LookCase> cases = {
      {"framed", kOutlineLookFramed, nullptr,
       {{{100, 130}, kRed}, {{99, 130}, kWhite}, {{101, 130}, kWhite}, {{97, 130}, kBlue}, {{150, 130}, kBlue},
        {{150, 100}, kRed}, {{150, 99}, kWhite}}},
      {"thin", kOutlineLookThin, nullptr,
       {{{100, 130}, kRed}, {{99, 130}, kBlue}, {{101, 130}, kBlue}, {{150, 130}, kBlue}}},
      {"framed and filled", kOutlineLookFramedFilled, nullptr,
       {{{100, 130}, kRed}, {{99, 130}, kWhite}, {{150, 130}, kWhite}, {{97, 130}, kBlue}}},
      {"none", kOutlineLookNone, nullptr, {{{100, 130}, kBlue}, {{99, 130}, kBlue}, {{150, 130}, kBlue}}},
      // g = min(100, 60) / 4 = 15: the diagonal runs from (101, 115) to (115, 101).
      {"corner mark top left", kOutlineLookCorner | kOutlineCornerTopLeft, nullptr,
       {{{100, 130}, kRed}, {{108, 108}, kRed}, {{109, 107}, kRed}, {{105, 105}, kBlue}, {{192, 152}, kBlue}}},
      // From (199, 145) to (185, 159).
      {"corner mark bottom right", kOutlineLookCorner | kOutlineCornerBottomRight, nullptr,
       {{{192, 152}, kRed}, {{108, 108}, kBlue}}},
      {"corner mark bottom left", kOutlineLookCorner | kOutlineCornerBottomLeft, nullptr,
       {{{108, 152}, kRed}, {{108, 108}, kBlue}}},
      {"corner mark top right", kOutlineLookCorner | kOutlineCornerTopRight, nullptr,
       {{{192, 108}, kRed}, {{192, 152}, kBlue}}},
      {"unknown look", 0x60, nullptr, {{{100, 130}, kBlue}}},
      {"by name: StickOnMask", 0, "StickOnMask", {{{100, 130}, kRed}, {{150, 130}, kWhite}}},
      {"by name: MaskingTape", 0, "MaskingTape", {{{150, 130}, kWhite}}},
      {"by name: ImpositionInfo", 0, "ImpositionInfo", {{{108, 108}, kRed}, {{150, 130}, kBlue}}},
      {"by name: other", 0, "Anything", {{{100, 130}, kRed}, {{99, 130}, kWhite}, {{108, 108}, kBlue}}},
  };
  // clang-format on
  for (const LookCase& c : cases) {
    SCOPED_TRACE(c.what);
    AVPageViewDrawOrRemoveStyledPreviewOutline(view, -1, nullptr, &kBox, kOutlineOpDraw | c.style, c.name);
    for (const auto& [point, colour] : c.pixels)
      EXPECT_EQ(Pixel(point.x(), point.y()), colour) << point.x() << "," << point.y();
    // Erasing with the same style word, redrawing at once: the page again,
    // also where the white frame lay.
    AVPageViewDrawOrRemoveStyledPreviewOutline(view, -1, nullptr, &kBox, kOutlineOpEraseAlways | c.style, c.name);
    for (int x : {98, 99, 100, 101, 108, 150, 192}) EXPECT_EQ(Pixel(x, x == 192 ? 152 : 130), kBlue) << x;
    EXPECT_EQ(Pixel(150, 99), kBlue);
  }

  // The page rectangle serves when no device rectangle is given: the page
  // is 792 points high, zoom 1.
  const ASFixedRect pageBox = PageRect(100, 632, 200, 692);
  AVPageViewDrawPreviewOutline(view, &pageBox);
  EXPECT_EQ(Pixel(100, 130), kRed);
  AVPageViewRemovePreviewOutline(view, &pageBox);
  AVPageViewDrawNow(view);
  EXPECT_EQ(Pixel(100, 130), kBlue);
  AVPageViewDrawWhiteFramedWhiteFilledRedOutline(view, &kBox);
  EXPECT_EQ(Pixel(150, 130), kWhite);
  AVPageViewRedrawAllVisiblePages(view);
  AVPageViewDrawNow(view);
  EXPECT_EQ(Pixel(150, 130), kBlue);
}

TEST_F(PageViewOutlines, EraseOperationsByLook) {
  zvhost::QtHostUi ui(false);
  AVDoc doc = Open(ui, 1);
  ASSERT_NE(page_, nullptr);
  AVPageView view = AVDocGetPageView(doc);
  const AVColorRec red{1, {fixedOne, 0, 0, 0}};
  auto paint = [&] {
    AVPageViewSetColor(view, &red);
    AVPageViewDrawRect(view, &kBox);
    ASSERT_EQ(Pixel(150, 130), kRed);
  };
  // Operation 3 leaves the look "none" alone; 4 erases it all the same.
  paint();
  AVPageViewDrawOrRemoveStyledPreviewOutline(view, -1, nullptr, &kBox, kOutlineOpEraseNow | kOutlineLookNone, nullptr);
  QApplication::processEvents();
  EXPECT_EQ(Pixel(150, 130), kRed);
  AVPageViewDrawOrRemoveStyledPreviewOutline(view, -1, nullptr, &kBox, kOutlineOpEraseAlways | kOutlineLookNone,
                                             nullptr);
  EXPECT_EQ(Pixel(150, 130), kBlue);
  // Operation 5 leaves the redraw to the host's next pass.
  paint();
  AVPageViewDrawOrRemoveStyledPreviewOutline(view, -1, nullptr, &kBox, kOutlineOpEraseLater | kOutlineLookThin,
                                             nullptr);
  EXPECT_EQ(Pixel(150, 130), kRed);
  QApplication::processEvents();
  EXPECT_EQ(Pixel(150, 130), kBlue);
  // The thin look's area is the box grown by one pixel, the framed look's by two.
  paint();
  const AVDevRect wide{97, 97, 203, 163};
  AVPageViewDrawRect(view, &wide);
  AVPageViewRedrawRectForStyledPreview(view, nullptr, &kBox, kOutlineLookThin, true);
  EXPECT_EQ(Pixel(99, 130), kBlue);
  EXPECT_EQ(Pixel(98, 130), kRed);
  AVPageViewRedrawRectForStyledPreview(view, nullptr, &kBox, kOutlineLookFramed, true);
  EXPECT_EQ(Pixel(98, 130), kBlue);
  EXPECT_EQ(Pixel(97, 130), kRed);
  // Other operation numbers do nothing.
  AVPageViewDrawOrRemoveStyledPreviewOutline(view, -1, nullptr, &kBox, 0 | kOutlineLookThin, nullptr);
  AVPageViewDrawOrRemoveStyledPreviewOutline(view, -1, nullptr, &kBox, 7 | kOutlineLookThin, nullptr);
  QApplication::processEvents();
  EXPECT_EQ(Pixel(97, 130), kRed);
  EXPECT_TRUE(MustRedrawToRemoveInvert());
}

TEST_F(PageViewOutlines, DrawingOnAnotherPageLeavesTheShownPageAndItsNumber) {
  zvhost::QtHostUi ui(false);
  AVDoc doc = Open(ui, 6);
  ASSERT_NE(page_, nullptr);
  AVPageView view = AVDocGetPageView(doc);
  AVPageViewGoTo(view, 4);
  QApplication::processEvents();
  AVPageViewDrawOrRemoveStyledPreviewOutline(view, 1, nullptr, &kBox, kOutlineOpDraw | kOutlineLookFramedFilled,
                                             nullptr);
  const ASFixedRect pageBox = PageRect(100, 632, 200, 692);
  AVPageViewDrawOrRemovePreviewOutlineForOffset(view, 1, &pageBox, true);
  EXPECT_EQ(AVPageViewGetPageNum(view), 4);
  EXPECT_EQ(AVPageViewGetFirstVisiblePageNum(view), 4);
  EXPECT_EQ(Pixel(150, 130), kBlue);
  EXPECT_EQ(Pixel(100, 130), kBlue);
  // On the shown page itself the outline is drawn.
  AVPageViewDrawOrRemoveStyledPreviewOutline(view, 4, nullptr, &kBox, kOutlineOpDraw | kOutlineLookFramedFilled,
                                             nullptr);
  EXPECT_EQ(Pixel(150, 130), kWhite);
  EXPECT_EQ(AVPageViewGetPageNum(view), 4);
}

struct VisibleCase {
  const char* what;
  AVDevRect rect;  // device rectangle at scroll (0, 0), zoom 1
  ASInt32 scrollX, scrollY;
  bool zoomed;
};

TEST_F(PageViewOutlines, MakeRectVisibleScrollsStopsAtThePageEdgeAndFitsLargeRectangles) {
  zvhost::QtHostUi ui(true);  // headless: the view keeps the aperture it is given
  AVDoc doc = Open(ui, 1);
  AVPageView view = AVDocGetPageView(doc);
  // Aperture 300 x 400 on a 612 x 792 page.
  const std::vector<VisibleCase> cases = {
      {"18 pixels inside on every side", {18, 18, 282, 382}, 0, 0, false},
      {"one pixel too far down", {50, 50, 100, 383}, 32, 32, false},
      {"17 pixels to spare at the right, too wide to scroll", {19, 18, 283, 100}, 0, 0, true},
      {"middle of the page", {300, 300, 350, 350}, 282, 282, false},
      {"near the right edge", {500, 100, 550, 150}, 312, 82, false},
      {"near the bottom right corner", {400, 700, 450, 750}, 312, 392, false},
      {"wider than the aperture", {10, 10, 300, 100}, 0, 0, true},
      {"taller than the aperture", {10, 10, 100, 380}, 0, 0, true},
  };
  for (const VisibleCase& c : cases) {
    SCOPED_TRACE(c.what);
    AVPageViewZoomTo(view, kAVZoomNone, fixedOne);
    zvhost::HostPageViewScrollToOffset(view, 0, 0);
    zvhost::HostPageViewSetAperture(view, 300, 400);
    ASFixedRect pageRect{};
    AVPageViewDeviceRectToPage(view, &c.rect, &pageRect);
    AVPageViewMakeRectVisible(view, &pageRect);
    if (c.zoomed) {
      EXPECT_NEAR(zvhost::FixedToDouble(AVPageViewGetZoom(view)), 300.0 / 612.0, 0.001);
      continue;
    }
    EXPECT_EQ(zvhost::FixedToDouble(AVPageViewGetZoom(view)), 1.0);
    // The scroll position is where the page's top left corner went.
    const ASFixedRect corner = PageRect(0, 792, 0, 792);
    AVDevRect at{};
    AVPageViewRectToDevice(view, &corner, &at);
    EXPECT_EQ(-at.left, c.scrollX);
    EXPECT_EQ(-at.top, c.scrollY);
  }
}

}  // namespace
