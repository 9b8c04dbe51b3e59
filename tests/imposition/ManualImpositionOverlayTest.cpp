// The outline of the next manual placement, grabbed from the windowed host's
// page view in process: drawn at the idle tick after a redraw request, with
// its corner mark, where the page will land (also on a rotated page and on
// an offset crop box); on a double-sided target the back is mirrored; nothing
// while another page shows; gone one idle tick after the palette closes.
// The palette is stood in for by a link whose open flag the test sets.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "PdfTestSupport.h"
#include "core/cabinet/ZvCab.h"
#include "core/cabinet/ZvCabValues.h"
#include "host/HostView.h"
#include "host/qt/QtHostUi.h"
#include "host/qt/QtPageWidget.h"
#include "imposition/ManualImpositionCommands.h"
#include "imposition/ManualImpositionOverlay.h"

// fontconfig, which Qt uses to find fonts, keeps caches that it never frees.
// Weak, so that a program that already says so keeps its own.
extern "C" __attribute__((weak)) const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

constexpr QRgb kRed = 0xFFFF0000;

QApplication* App() {
  static QApplication* app = [] {
    // One application per program: another test's may be running already.
    if (auto* running = qobject_cast<QApplication*>(QCoreApplication::instance())) return running;
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "imposition_tests";
    static char* argv[] = {name, nullptr};
    return new QApplication(argc, argv);
  }();
  return app;
}

bool gPaletteOpen = false;
bool PaletteOpen() { return gPaletteOpen; }
const SManualPaletteLink kLink{PaletteOpen, nullptr, nullptr, nullptr, nullptr};

// A device rectangle on the shown page, in the page image's pixels.
struct Box {
  int left, top, right, bottom;
};

class ManualOverlay : public ::testing::Test {
 protected:
  void SetUp() override {
    App();
    UseEnglishMessages();
    ui_ = std::make_unique<zvhost::QtHostUi>(false);
    const std::string folder = TestFolder("manual-overlay");
    source_ = OpenPdf(MakeNumberedTextPdf(folder + "/source.pdf", 2, 612, 792));
    // Four plain Letter pages, a page turned a quarter, a page whose crop box
    // is offset into its media box.
    std::vector<FixturePage> pages(4);
    pages.push_back({"<< /MediaBox [0 0 612 792] /Rotate 90 >>", {}});
    pages.push_back({"<< /MediaBox [0 0 612 792] /CropBox [100 50 500 750] >>", {}});
    std::string error;
    target_ = zvhost::HostOpenFile(MakeFixturePdf(folder + "/target.pdf", pages), &error);
    ASSERT_NE(target_, nullptr) << error;
    QApplication::processEvents();
    state_ = ManualImpositionPrepareExportCab();
    ManualImpositionSetSourcePDDoc(source_.get());
    ManualImpositionSetTargetAVDoc(target_);
    ZvCabPutAtom(state_, "Corner", ASAtomFromString("TL"));
    ZvCabPutDouble(state_, "XOff", 36);
    ZvCabPutDouble(state_, "YOff", 36);
    ZvCabPutDouble(state_, "Scale", 0.5);
    ZvCabPutAtom(state_, "Rotate", ASAtomFromString("R0"));
    ZvCabPutAtom(state_, "BleedMode", ASAtomFromString("Ignore"));
    ZvCabPutAtom(state_, "DoubleSideMode", ASAtomFromString("None"));
    ZvCabPutInt(state_, "FromPage", 1);
    ManualImpositionSetPaletteLink(&kLink);
    ManualImpositionOverlayRegisterOnce();
    gPaletteOpen = true;
  }
  void TearDown() override {
    gPaletteOpen = false;
    ManualImpositionRequestRemovePreview();
    IdleTick();
    ManualImpositionSetPaletteLink(nullptr);
    ManualImpositionSetTargetAVDoc(nullptr);
    ManualImpositionSetSourcePDDoc(nullptr);
    zvhost::HostCloseAllDocs();
    ui_.reset();
  }

  AVPageView View() const { return AVDocGetPageView(target_); }
  // One period of the 10-tick idle procedures after the last idle pass. The
  // windowed face also runs them from its own timer, on its own clock: the
  // tick goes past both.
  static void IdleTick() {
    static ASUns64 last = 0;
    last = std::max(last, zvhost::HostIdleNow()) + 10;
    zvhost::HostIdleRunAt(last);
  }
  // Shows the page (from 1) and lets the idle procedure serve a redraw request.
  void Show(int page) {
    AVPageViewGoTo(View(), page - 1);
    QApplication::processEvents();
    Image();  // the page is on screen before the redraw is asked for
    ManualImpositionRequestRedrawTarget();
    IdleTick();
  }
  const QImage& Image() {
    zvhost::QtPageWidget* page = ui_->PageWidget(target_);
    page->EnsureRendered();
    page->DrawNow();
    return page->Composed();
  }
  bool Red(int x, int y) {
    const QImage& image = Image();
    const int ix = x + View()->scrollX, iy = y + View()->scrollY;
    if (ix < 0 || iy < 0 || ix >= image.width() || iy >= image.height()) return false;
    return (image.pixel(ix, iy) | 0xFF000000u) == kRed;
  }
  bool RedNear(int x, int y, int radius = 2) {
    for (int dy = -radius; dy <= radius; ++dy)
      for (int dx = -radius; dx <= radius; ++dx)
        if (Red(x + dx, y + dy)) return true;
    return false;
  }
  int RedCount() {
    const QImage& image = Image();
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) n += (image.pixel(x, y) | 0xFF000000u) == kRed;
    return n;
  }
  // The shown page's crop box on the device, and points per pixel across it.
  Box PageOnDevice(int page, double visibleWidth) {
    PagePtr p(PDDocAcquirePage(AVDocGetPDDoc(target_), page - 1));
    ASFixedRect crop{};
    PDPageGetCropBox(p.get(), &crop);
    AVDevRect device{};
    AVPageViewRectToDevice(View(), &crop, &device);
    scale_ = (device.right - device.left) / visibleWidth;
    return {device.left, device.top, device.right, device.bottom};
  }
  // The outline expected for a rectangle given from the visible page's top
  // left corner in points: its edges are red, its corner mark sits at the
  // top left (or where asked), the opposite corner has none.
  void ExpectOutline(const Box& page, double x, double y, double w, double h, bool markTopLeft = true) {
    const int l = page.left + static_cast<int>(x * scale_), t = page.top + static_cast<int>(y * scale_);
    const int r = page.left + static_cast<int>((x + w) * scale_), b = page.top + static_cast<int>((y + h) * scale_);
    EXPECT_TRUE(RedNear(l, (t + b) / 2)) << "left edge";
    EXPECT_TRUE(RedNear(r, (t + b) / 2)) << "right edge";
    EXPECT_TRUE(RedNear((l + r) / 2, t)) << "top edge";
    EXPECT_TRUE(RedNear((l + r) / 2, b)) << "bottom edge";
    EXPECT_FALSE(RedNear((l + r) / 2, (t + b) / 2, 4)) << "inside";
    const int g = std::min(r - l, b - t) / 4;
    const int topLeftX = l + g / 2, topLeftY = t + g / 2, bottomRightX = r - g / 2, bottomRightY = b - g / 2;
    EXPECT_EQ(RedNear(topLeftX, topLeftY, 1), markTopLeft) << "top-left corner mark";
    EXPECT_EQ(RedNear(bottomRightX, bottomRightY, 1), !markTopLeft) << "bottom-right corner mark";
  }

  std::unique_ptr<zvhost::QtHostUi> ui_;
  DocPtr source_;
  AVDoc target_ = nullptr;
  SZvCab* state_ = nullptr;
  double scale_ = 1.0;
};

TEST_F(ManualOverlay, OutlineWhereThePageWillLandOnlyOnItsPageAndGoneAfterClosing) {
  ZvCabPutInt(state_, "ToPage", 1);
  Show(1);
  // The half-size Letter page at the top left, 36 points in.
  ExpectOutline(PageOnDevice(1, 612), 36, 36, 306, 396);
  const std::string shot = TestFolder("manual-overlay-shot") + "/page1.png";
  Image().save(QString::fromStdString(shot));

  // Another page shows: nothing; back on the page: drawn again.
  Show(2);
  EXPECT_EQ(RedCount(), 0);
  Show(1);
  EXPECT_GT(RedCount(), 0);

  // A quarter turn to the right corner: the mark follows the page's top left.
  ZvCabPutAtom(state_, "Corner", ASAtomFromString("BR"));
  ZvCabPutAtom(state_, "Rotate", ASAtomFromString("R90"));
  Show(1);
  // 396 x 306 at the bottom right, 36 points in; the page's top-left corner
  // lands at the bottom left, where the mark is.
  const Box page = PageOnDevice(1, 612);
  const int l = page.left + static_cast<int>((612 - 36 - 396) * scale_);
  const int b = page.top + static_cast<int>((792 - 36) * scale_);
  const int t = page.top + static_cast<int>((792 - 36 - 306) * scale_);
  const int g = static_cast<int>(306 * scale_) / 4;
  EXPECT_TRUE(RedNear(l, (t + b) / 2));
  EXPECT_TRUE(RedNear(l + g / 2, b - g / 2));
  EXPECT_FALSE(RedNear(l + g / 2, t + g / 2, 1));

  // The palette closes: gone at the next idle tick, and not drawn again.
  gPaletteOpen = false;
  ManualImpositionRequestRemovePreview();
  EXPECT_GT(RedCount(), 0);
  IdleTick();
  EXPECT_EQ(RedCount(), 0);
  EXPECT_EQ(ManualImpositionOutlineWindow(), nullptr);
  AVPageViewInvalidateRect(View(), nullptr);
  EXPECT_EQ(RedCount(), 0);
}

TEST_F(ManualOverlay, DoubleSidedOutlinesTheFrontAndTheMirroredBack) {
  ZvCabPutAtom(state_, "DoubleSideMode", ASAtomFromString("Horizontal"));
  ZvCabPutInt(state_, "ToPage", 3);
  Show(3);
  ExpectOutline(PageOnDevice(3, 612), 36, 36, 306, 396);
  // Only the page the placement goes to draws: the back alone on screen shows nothing.
  Show(4);
  EXPECT_EQ(RedCount(), 0);
  ZvCabPutInt(state_, "ToPage", 4);
  Show(4);
  // Mirrored left to right within the back page.
  ExpectOutline(PageOnDevice(4, 612), 612 - 36 - 306, 36, 306, 396);
  Show(2);
  EXPECT_EQ(RedCount(), 0);
  // Vertical mirrors top to bottom, and the mark follows the back's half
  // turn to the bottom right.
  ZvCabPutAtom(state_, "DoubleSideMode", ASAtomFromString("Vertical"));
  Show(4);
  ExpectOutline(PageOnDevice(4, 612), 36, 792 - 36 - 396, 306, 396, false);
}

TEST_F(ManualOverlay, RotatedPagesAndOffsetCropBoxesUseTheVisiblePage) {
  // Page 5 is turned a quarter: it shows 792 wide and 612 high.
  ZvCabPutInt(state_, "ToPage", 5);
  Show(5);
  ExpectOutline(PageOnDevice(5, 792), 36, 36, 306, 396);
  // Page 6 shows only its 400 x 700 crop box.
  ZvCabPutInt(state_, "ToPage", 6);
  ZvCabPutAtom(state_, "Corner", ASAtomFromString("TR"));
  Show(6);
  ExpectOutline(PageOnDevice(6, 400), 400 - 36 - 306, 36, 306, 396);
}

}  // namespace
