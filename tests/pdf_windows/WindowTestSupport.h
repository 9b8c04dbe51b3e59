// Support for the tests of the PDF services' windows: the Qt layer's test
// fixture with the English messages and the preview hand-off installed, and
// helpers that find widgets and read pictures the way a user sees them.
#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <functional>

#include "CocoaTestSupport.h"
#include "PdfTestSupport.h"
#include "dialogs/cocoa/ZvCtlCocoaPictures.h"
#include "pdf/memfile/cocoa/PdfPreviewImage.h"

class PdfWindowTest : public CocoaTest {
 protected:
  void SetUp() override {
    CocoaTest::SetUp();
    UseEnglishMessages();
    PdfPreviewQtInstall();
  }
  void TearDown() override {
    CocoaTest::TearDown();
    PdfPreviewQtUninstall();
  }
};

// The newest open dialog window (null when none).
inline ZvCtlCocoaWindow* NewestWindow() {
  std::vector<ZvCtlCocoaWindow*> windows = OpenWindows();
  return windows.empty() ? nullptr : windows.back();
}

// Clicks a button that must exist.
inline void Click(QAbstractButton* button) {
  ASSERT_NE(button, nullptr);
  button->click();
}

// The picture an image-view element shows (null when none).
inline QImage PictureOf(QWidget* view) {
  auto* picture = dynamic_cast<ZvCtlPictureView*>(view);
  if (picture == nullptr) return {};
  return picture->Image();
}

// The share of the picture's pixels that have exactly the colour.
inline double ShareOf(const QImage& image, QColor colour) {
  if (image.isNull()) return 0;
  const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
  long same = 0;
  for (int y = 0; y < argb.height(); ++y)
    for (int x = 0; x < argb.width(); ++x) same += argb.pixelColor(x, y).rgb() == colour.rgb();
  return static_cast<double>(same) / (static_cast<double>(argb.width()) * argb.height());
}

// Runs an action in the event loop of the modal run that the call starts.
inline void WhenModalOpens(std::function<void(ZvCtlCocoaWindow*)> action) {
  QTimer::singleShot(0, [action] {
    ZvCtlCocoaWindow* w = NewestWindow();
    ASSERT_NE(w, nullptr);
    action(w);
  });
}

// Saves a window's picture into the build folder; answers the picture.
inline QImage SaveScreenshot(QWidget* window, const std::string& name) {
  QCoreApplication::processEvents();
  QImage picture = window->grab().toImage();
  EXPECT_TRUE(picture.save(QString::fromStdString(std::string(ZV_BIN_DIR) + "/" + name)));
  return picture;
}
