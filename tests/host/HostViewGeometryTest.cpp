// Page-view geometry: page and device space agree for every rotation and
// zoom, round trips return the point, scrolling shifts device space, and the
// page views of open documents use their pages' crop boxes and /Rotate.
#include <gtest/gtest.h>

#include <vector>

#include "ViewTestSupport.h"
#include "host/HostPageGeometry.h"
#include "host/HostView.h"

namespace {

using zvhost::PageGeometry;

struct CornerCase {
  int rotation;
  double zoom;
  double x, y;  // page point
  int dx, dy;   // expected device point
};

// A 200 x 300 crop box at (10, 20). Device size: 200z x 300z upright,
// 300z x 200z sideways.
const CornerCase kCorners[] = {
    {0, 1, 10, 320, 0, 0},        {0, 1, 210, 20, 200, 300},   {0, 1, 10, 20, 0, 300},    {0, 2, 10, 320, 0, 0},
    {0, 2, 210, 20, 400, 600},    {0, 2, 110, 170, 200, 300},  {90, 1, 10, 20, 0, 0},     {90, 1, 10, 320, 300, 0},
    {90, 1, 210, 20, 0, 200},     {90, 2, 210, 320, 600, 400}, {90, 2, 10, 20, 0, 0},     {90, 2, 60, 120, 200, 100},
    {180, 1, 210, 320, 0, 300},   {180, 1, 10, 20, 200, 0},    {180, 1, 210, 20, 0, 0},   {180, 2, 10, 320, 400, 600},
    {180, 2, 110, 170, 200, 300}, {180, 2, 210, 20, 0, 0},     {270, 1, 210, 320, 0, 0},  {270, 1, 10, 20, 300, 200},
    {270, 1, 10, 320, 0, 200},    {270, 2, 210, 20, 600, 0},   {270, 2, 10, 320, 0, 400}, {270, 2, 160, 270, 100, 100},
};

PageGeometry Box(int rotation, double zoom) {
  PageGeometry g;
  g.cropBox = ASDoubleRect{10, 320, 210, 20};
  g.rotation = rotation;
  g.zoom = zoom;
  return g;
}

TEST(PageGeometry, PageCornersLandOnTheRotatedPageAtEveryRotationAndZoom) {
  for (const CornerCase& c : kCorners) {
    SCOPED_TRACE(testing::Message() << "rotation " << c.rotation << " zoom " << c.zoom << " point " << c.x << ","
                                    << c.y);
    const PageGeometry g = Box(c.rotation, c.zoom);
    ASInt32 dx, dy;
    zvhost::PageToDevice(g, c.x, c.y, &dx, &dy);
    EXPECT_EQ(dx, c.dx);
    EXPECT_EQ(dy, c.dy);
    double x, y;
    zvhost::DeviceToPage(g, dx, dy, &x, &y);
    EXPECT_NEAR(x, c.x, 1e-9);
    EXPECT_NEAR(y, c.y, 1e-9);
  }
}

TEST(PageGeometry, RectanglesComeOutNormalisedAndSizesFollowRotation) {
  for (int rotation : {0, 90, 180, 270, -90, 450}) {
    for (double zoom : {1.0, 2.0}) {
      const PageGeometry g = Box(rotation, zoom);
      const AVDevRect r = zvhost::PageRectToDevice(g, ASDoubleRect{10, 320, 210, 20});
      ASInt32 w, h;
      zvhost::PageDeviceSize(g, &w, &h);
      EXPECT_EQ(r.left, 0);
      EXPECT_EQ(r.top, 0);
      EXPECT_EQ(r.right, w);
      EXPECT_EQ(r.bottom, h);
      const bool sideways = zvhost::NormaliseRotation(rotation) % 180 != 0;
      EXPECT_EQ(w, static_cast<ASInt32>((sideways ? 300 : 200) * zoom));
      const ASDoubleRect back = zvhost::DeviceRectToPage(g, r);
      EXPECT_NEAR(back.left, 10, 1e-9);
      EXPECT_NEAR(back.bottom, 20, 1e-9);
      EXPECT_NEAR(back.right, 210, 1e-9);
      EXPECT_NEAR(back.top, 320, 1e-9);
    }
  }
}

TEST(PageGeometry, ScrollingMovesDeviceSpaceAndOddRotationsCountAsUpright) {
  PageGeometry g = Box(90, 2);
  g.scrollX = 50;
  g.scrollY = 30;
  ASInt32 dx, dy;
  zvhost::PageToDevice(g, 10, 20, &dx, &dy);
  EXPECT_EQ(dx, -50);
  EXPECT_EQ(dy, -30);
  EXPECT_EQ(zvhost::NormaliseRotation(45), 0);
  EXPECT_EQ(zvhost::NormaliseRotation(-270), 90);
}

TEST(PageViewConversions, FollowTheShownPagesCropBoxRotationAndZoom) {
  AVDoc doc = viewtest::OpenFixture("geometry", 2);
  ASSERT_NE(doc, nullptr);
  AVPageView view = AVDocGetPageView(doc);
  zvhost::HostPageViewSetAperture(view, 400, 300);

  // Page 0 is 612 x 792 upright: its top left corner is the device origin.
  ASFixedPoint topLeft{0, 792 * fixedOne};
  ASInt32 x, y;
  AVPageViewPointToDevice(view, &topLeft, &x, &y);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);

  // Page 1 is 613 x 792 with /Rotate 90; at zoom 2 its lower left corner is
  // the device origin and the page is 1584 wide.
  AVPageViewGoTo(view, 1);
  AVPageViewZoomTo(view, kAVZoomNone, 2 * fixedOne);
  EXPECT_EQ(AVPageViewGetZoom(view), 2 * fixedOne);
  ASFixedRect page{0, 792 * fixedOne, 613 * fixedOne, 0};
  AVDevRect dev{};
  AVPageViewRectToDevice(view, &page, &dev);
  EXPECT_EQ(dev.left, 0);
  EXPECT_EQ(dev.top, 0);
  EXPECT_EQ(dev.right, 1584);
  EXPECT_EQ(dev.bottom, 1226);
  ASFixedPoint back{};
  AVPageViewDevicePointToPage(view, 1584, 0, &back);
  EXPECT_EQ(back.h, 0);
  EXPECT_EQ(back.v, 792 * fixedOne);

  // Scrolling is kept inside the page; the aperture is what the UI set.
  AVPageViewScrollTo(view, 100000, 100000);
  EXPECT_EQ(view->scrollX, 1584 - 400);
  EXPECT_EQ(view->scrollY, 1226 - 300);
  // Device space moves with the aperture: scrolling to a device point brings
  // that point to the aperture's top left corner.
  AVPageViewScrollTo(view, -1000, -800);
  EXPECT_EQ(view->scrollX, 184);
  EXPECT_EQ(view->scrollY, 126);
  ASFixedRect target{300 * fixedOne, 500 * fixedOne, 320 * fixedOne, 480 * fixedOne};
  AVDevRect r{};
  AVPageViewRectToDevice(view, &target, &r);
  AVPageViewScrollTo(view, r.left - 18, r.top - 18);
  AVPageViewRectToDevice(view, &target, &r);
  EXPECT_EQ(view->scrollX, 942);
  EXPECT_EQ(view->scrollY, 582);
  EXPECT_EQ(r.left, 18);
  EXPECT_EQ(r.top, 18);
  // Scrolling a rectangle into view with a margin moves only as far as needed.
  AVDevRect below{100, 350, 140, 380};
  AVPageViewScrollToRect(view, &below, true, true, 5);
  EXPECT_EQ(view->scrollX, 942);
  EXPECT_EQ(view->scrollY, 582 + 85);
  AVDevRect aperture{};
  AVPageViewGetAperture(view, &aperture);
  EXPECT_EQ(aperture.right, 400);
  EXPECT_EQ(aperture.bottom, 300);

  // Fit page picks the zoom at which the whole page fits the aperture.
  AVPageViewZoomTo(view, kAVZoomFitPage, 0);
  EXPECT_NEAR(zvhost::FixedToDouble(AVPageViewGetZoom(view)), 300.0 / 613.0, 1e-4);
  viewtest::CloseAll();
}

// Page layouts: the two-page layouts show the shown page's sheet side by
// side (8 pixels apart), each page converting to its own place; the "Right"
// layouts show the first page alone; the continuous layouts add the rows
// that fit the aperture below. Fit page fits the whole row. Pages of the
// fixture are 612 + i points wide and 792 high, page 1 turned a quarter.
TEST(PageViewLayouts, TwoPagesSideBySideAndContinuousRows) {
  AVDoc doc = viewtest::OpenFixture("layouts", 5);
  ASSERT_NE(doc, nullptr);
  AVPageView view = AVDocGetPageView(doc);
  zvhost::HostPageViewSetAperture(view, 3000, 2000);
  struct Case {
    ASInt32 mode, goTo;
    std::vector<ASInt32> pages;  // laid out
    std::vector<ASInt32> xs, ys;
  } const cases[] = {
      {kPDLayoutSinglePage, 2, {2}, {0}, {0}},
      {kPDLayoutTwoPageLeft, 2, {2, 3}, {0, 614 + 8}, {0, 0}},
      {kPDLayoutTwoPageLeft, 3, {2, 3}, {0, 614 + 8}, {0, 0}},
      {kPDLayoutTwoPageLeft, 4, {4}, {0}, {0}},
      {kPDLayoutTwoPageRight, 0, {0}, {0}, {0}},
      {kPDLayoutTwoPageRight, 2, {1, 2}, {0, 792 + 8}, {0, 0}},
      {kPDLayoutOneColumn, 2, {2, 3, 4}, {0, 0, 0}, {0, 800, 1600}},
      {kPDLayoutTwoColumnLeft, 0, {0, 1, 2, 3, 4}, {0, 620, 0, 622, 0}, {0, 0, 800, 800, 1600}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << ", page " << c.goTo);
    AVPageViewSetLayoutMode(view, c.mode);
    AVPageViewGoTo(view, c.goTo);
    const std::vector<zvhost::LaidOutPage> laid = zvhost::HostPageViewLayout(view);
    ASSERT_EQ(laid.size(), c.pages.size());
    for (size_t i = 0; i < laid.size(); ++i) {
      EXPECT_EQ(laid[i].page, c.pages[i]);
      EXPECT_EQ(laid[i].x, c.xs[i]) << i;
      EXPECT_EQ(laid[i].y, c.ys[i]) << i;
      EXPECT_TRUE(AVPageViewPageNumIsVisible(view, c.pages[i]));
      // Each page's top left corner converts to its place.
      AVPageViewSetPageNum(view, c.pages[i]);
      AVDevRect box{};
      const ASFixedRect page{0, 792 * fixedOne, (612 + c.pages[i]) * fixedOne, 0};
      AVPageViewRectToDevice(view, &page, &box);
      EXPECT_EQ(box.left, c.xs[i]) << i;
      EXPECT_EQ(box.top, c.ys[i]) << i;
      EXPECT_EQ(zvhost::HostPageViewPageAt(view, c.xs[i] + 5, c.ys[i] + 5), c.pages[i]);
    }
    EXPECT_EQ(AVPageViewGetFirstVisiblePageNum(view), c.pages.front());
    EXPECT_EQ(AVPageViewGetLastVisiblePageNum(view), c.pages.back());
    EXPECT_EQ(AVPageViewGetLayoutMode(view), c.mode);
  }
  // Fit page fits the sheet's two pages and the gap between them.
  AVPageViewSetLayoutMode(view, kPDLayoutTwoPageLeft);
  AVPageViewGoTo(view, 2);
  zvhost::HostPageViewSetAperture(view, 1000, 2000);
  AVPageViewZoomTo(view, kAVZoomFitPage, 0);
  EXPECT_NEAR(zvhost::FixedToDouble(AVPageViewGetZoom(view)), (1000.0 - 8) / (614 + 615), 1e-4);
  EXPECT_FALSE(AVPageViewPageNumIsVisible(view, 1));
  viewtest::CloseAll();
}

// Hiding a window keeps it open and listed; showing it again brings it back.
TEST(DocumentWindows, HiddenAndShownAgain) {
  AVDoc doc = viewtest::OpenFixture("hidden", 1);
  ASSERT_NE(doc, nullptr);
  AVWindow window = AVDocGetAVWindow(doc);
  EXPECT_TRUE(AVWindowIsVisible(window));
  AVWindowHide(window);
  EXPECT_FALSE(AVWindowIsVisible(window));
  EXPECT_EQ(AVAppGetNumDocs(), 1);
  AVWindowHide(window);
  AVWindowShow(window);
  EXPECT_TRUE(AVWindowIsVisible(window));
  viewtest::CloseAll();
}

}  // namespace
