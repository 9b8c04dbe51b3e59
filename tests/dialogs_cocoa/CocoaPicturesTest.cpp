// Pictures and icons of the Qt layer: the bundle's SVG pictures drawn at an
// element's size and screen scale, icons drawn and clickable, empty frames
// told apart, hover buttons and image buttons with an alternate picture.
#include <QDir>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QSvgRenderer>
#include <QTest>
#include <QToolButton>

#include "CocoaTestSupport.h"
#include "core/cabinet/ZvCab.h"
#include "core/cabinet/ZvCabValues.h"
#include "core/messages/MessageOutput.h"
#include "core/platform/ZvBundle.h"
#include "dialogs/cocoa/ZvCtlCocoaAlert.h"
#include "dialogs/cocoa/ZvCtlCocoaPictures.h"

namespace {

// Runs the tests with the built plug-in bundle, where the pictures ship.
class CocoaPictures : public CocoaTest {
 protected:
  void SetUp() override {
    CocoaTest::SetUp();
    saved_ = gPluginBundle;
    gPluginBundle = ZV_BUNDLE_DIR;
  }
  void TearDown() override {
    gPluginBundle = saved_;
    CocoaTest::TearDown();
  }
  std::string saved_;
};

// How many pixels of the image are not fully transparent.
int PaintedPixels(const QImage& image) {
  int n = 0;
  QImage argb = image.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < argb.height(); ++y)
    for (int x = 0; x < argb.width(); ++x) n += qAlpha(argb.pixel(x, y)) != 0;
  return n;
}

// Every picture the dialogs name, by number.
const int kPictures[] = {10000, 10001, 10002, 10003, 10004, 10005, 10006, 10021, 10022, 10023, 104, 105,
                         113,   117,   118,   124,   127,   129,   130,   133,   138,   141,   144, 155};
// Pictures named by file: the alerts' icons of a note, a warning and an
// error, and the crop-mark styles drawn where no PDF preview is.
const char* const kNamedPictures[] = {"alert-note.svg", "alert-caution.svg", "alert-stop.svg", "Crop1.svg",
                                      "Crop2.svg",      "Crop3.svg",         "Crop4.svg",      "Crop5.svg"};

TEST_F(CocoaPictures, EveryPictureShipsAsValidSvgAndDrawsAtTheElementSizeAndScale) {
  for (int n : kPictures) {
    SCOPED_TRACE(n);
    std::string name = std::to_string(n) + ".svg";
    EXPECT_TRUE(QSvgRenderer(QString(ZV_PICTURE_SOURCES "/") + QString::fromStdString(name)).isValid());
    ASSERT_TRUE(ZvBundleHasResource(name.c_str())) << "not in the bundle";
  }
  for (const char* name : kNamedPictures) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(QSvgRenderer(QString(ZV_PICTURE_SOURCES "/") + name).isValid());
    EXPECT_TRUE(ZvBundleHasResource(name)) << "not in the bundle";
  }
  // No picture in the sources that the lists above forget.
  EXPECT_EQ(QDir(ZV_PICTURE_SOURCES).entryList({"*.svg"}, QDir::Files).size(),
            static_cast<qsizetype>(std::size(kPictures) + std::size(kNamedPictures)));

  ZvCtlDialogPtr d(ZvCtlNewDialog("Pictures", 0));
  SZvCtlElem* info =
      ZvCtlForceElementSize(20, 20, ZvCtlAddNewElementWithResourceRef(d.get(), zvCtlImage, 0, -1, 10000, nullptr));
  SZvCtlElem* flow = ZvCtlAddNewElementWithResourceRef(d.get(), zvCtlImage, 0, -1, 10022, nullptr);
  SZvCtlElem* missing = ZvCtlAddNewElementWithResourceRef(d.get(), zvCtlImage, 0, -1, 19999, nullptr);
  // An image at twice the screen scale has twice the pixels, same size in points.
  QImage sharp = ZvCtlCocoaLoadElemImage(info, false, {}, 2.0);
  EXPECT_EQ(sharp.size(), QSize(40, 40));
  EXPECT_EQ(sharp.devicePixelRatio(), 2.0);
  EXPECT_GT(PaintedPixels(sharp), 40 * 40 / 2);
  // Without a forced size, the picture's own size; a given size wins.
  EXPECT_EQ(ZvCtlCocoaLoadElemImage(flow, false, {}, 1.0).size(), QSize(100, 100));
  EXPECT_EQ(ZvCtlCocoaLoadElemImage(flow, false, QSize(50, 50), 1.0).size(), QSize(50, 50));
  EXPECT_TRUE(ZvCtlCocoaLoadElemImage(missing, false).isNull());
  // The raster names stay the fallback of an image without an SVG.
  EXPECT_EQ(ZvCtlCocoaImageResourceName(missing), "19999.png");
}

TEST_F(CocoaPictures, ImagesAndIconsShowTheirPicturesAndAClickableIconReportsClicks) {
  TriggerLog log;
  ZvCtlDialogPtr d(ZvCtlNewDialog("Icons", 0));
  SZvCtlElem* icon = ZvCtlAddNewElementWithResourceRef(d.get(), zvCtlIcon, zvCtlFlag_SameRow, 30, 117, nullptr);
  ZvCtlSetActionCallback(icon, zvCtlTrigClick, TriggerLog::Record, &log);
  ZvCtlElemSetInitialToolTip("Click for the file's page sizes", icon);
  SZvCtlElem* plainIcon = ZvCtlAddNewElementWithResourceRef(d.get(), zvCtlIcon, 0, 31, 118, nullptr);
  ZvCtlSetActionCallback(plainIcon, zvCtlTrigAfterLoad, TriggerLog::Record, &log);
  SZvCtlElem* picture =
      ZvCtlForceElementSize(213, 143, ZvCtlAddNewElementWithResourceRef(d.get(), zvCtlImage, 0, 32, 10003, nullptr));
  SZvCtlElem* empty =
      ZvCtlForceElementSize(50, 50, ZvCtlAddNewElementWithResourceRef(d.get(), zvCtlImage, 0, 33, 19998, nullptr));
  ZvCtlDataPtr data(ZvCtlCreateData(d.get()));
  SMacDialogInfo* w = ZvCtlPlatformTestModeless(data.get(), nullptr);
  ASSERT_NE(w, nullptr);
  auto* iconWrapper = dynamic_cast<ZvCtlCocoaControlIconView*>(WrapperOf(data.get(), icon));
  ASSERT_NE(iconWrapper, nullptr);
  EXPECT_TRUE(iconWrapper->HasPicture());
  EXPECT_TRUE(dynamic_cast<ZvCtlCocoaControlNSImageView*>(WrapperOf(data.get(), picture))->HasPicture());
  EXPECT_FALSE(dynamic_cast<ZvCtlCocoaControlNSImageView*>(WrapperOf(data.get(), empty))->HasPicture());

  auto* iconView = FindWidget<ZvCtlPictureView>(data.get(), 30);
  ASSERT_NE(iconView, nullptr);
  // An icon takes a classic icon's place, 32 by 32, and tells its tooltip.
  EXPECT_EQ(iconView->size(), QSize(32, 32));
  EXPECT_EQ(iconView->toolTip(), "Click for the file's page sizes");
  EXPECT_EQ(FindWidget<ZvCtlPictureView>(data.get(), 32)->size(), QSize(213, 143));
  // The empty frame is marked so that the layout check names it.
  EXPECT_TRUE(FindWidget(data.get(), 33)->property("zvPicture").toBool());
  EXPECT_FALSE(FindWidget(data.get(), 33)->property("zvHasPicture").toBool());

  // The icon draws its picture: the blue of its tile.
  QImage shot = iconView->grab().toImage();
  EXPECT_GT(qBlue(shot.pixel(4, 16)), qRed(shot.pixel(4, 16)) + 60) << qRed(shot.pixel(4, 16));

  QTest::mouseClick(iconView, Qt::LeftButton);
  EXPECT_EQ(log.Count(30, zvCtlTrigClick), 1);
  // A press that ends outside the icon is no click.
  QTest::mousePress(iconView, Qt::LeftButton);
  QTest::mouseRelease(iconView, Qt::LeftButton, {}, QPoint(100, 100));
  EXPECT_EQ(log.Count(30, zvCtlTrigClick), 1);
  // A disabled icon takes no clicks.
  ZvCtlEnableOrDisableElem(w, data.get(), icon, false);
  QTest::mouseClick(iconView, Qt::LeftButton);
  EXPECT_EQ(log.Count(30, zvCtlTrigClick), 1);
  // An icon whose actions have no click does not report one.
  QTest::mouseClick(FindWidget<ZvCtlPictureView>(data.get(), 31), Qt::LeftButton);
  EXPECT_EQ(log.Count(31, zvCtlTrigClick), 0);

  ZvCtlTerminateDialog(w, data.get(), 0);
}

TEST_F(CocoaPictures, HoverButtonsLightUpAndImageButtonsShowTheAlternateWhilePressed) {
  ZvCtlDialogPtr d(ZvCtlNewDialog("Buttons", 0));
  SZvCtlElem* hover =
      ZvCtlAddNewElement(d.get(), zvCtlPushButton, zvCtlFlag_StoreHidden | zvCtlFlag_Compact, 40, "Hover", nullptr);
  SZvCtlElem* image = ZvCtlAddNewElementWithResourceRef(d.get(), zvCtlImage, 0, 41, 10006, nullptr);
  ZvCtlSetActionCallback(
      image, zvCtlTrigClick, [](SMacDialogInfo*, int, int, void*) { return int(zvCtlCbGoOn); }, nullptr);
  image->privateCab = ZvCabNewInner();  // the element owns it
  ZvCabPutStringCopy(image->privateCab, "AltResource", "117.svg");
  ZvCtlDataPtr data(ZvCtlCreateData(d.get()));
  SMacDialogInfo* w = ZvCtlPlatformTestModeless(data.get(), nullptr);
  ASSERT_NE(w, nullptr);
  auto* button = FindWidget<QPushButton>(data.get(), 40);
  ASSERT_NE(button, nullptr);
  QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(button, &enter);
  EXPECT_TRUE(button->property("zvHovered").toBool());
  EXPECT_EQ(button->palette().color(QPalette::Button), QColor(Qt::white));
  QCoreApplication::sendEvent(button, &leave);
  EXPECT_FALSE(button->property("zvHovered").toBool());
  EXPECT_NE(button->palette().color(QPalette::Button), QColor(Qt::white));
  // Disabling removes the highlight, and a disabled button does not light up.
  QCoreApplication::sendEvent(button, &enter);
  ZvCtlEnableOrDisableElem(w, data.get(), hover, false);
  EXPECT_FALSE(button->property("zvHovered").toBool());
  QCoreApplication::sendEvent(button, &enter);
  EXPECT_FALSE(button->property("zvHovered").toBool());

  auto* imageButton = FindWidget<QToolButton>(data.get(), 41);
  ASSERT_NE(imageButton, nullptr);
  EXPECT_TRUE(imageButton->property("zvHasPicture").toBool());
  EXPECT_FALSE(imageButton->property("zvShowsAlternate").toBool());
  QTest::mousePress(imageButton, Qt::LeftButton);
  EXPECT_TRUE(imageButton->property("zvShowsAlternate").toBool());
  QTest::mouseRelease(imageButton, Qt::LeftButton);
  EXPECT_FALSE(imageButton->property("zvShowsAlternate").toBool());
  ZvCtlTerminateDialog(w, data.get(), 0);
}

// Alerts show the icon of their kind: a note, a warning and an error put out
// through the message output each their own picture, a question with a
// choice of buttons the plug-in's icon. Pictures of the four go to the build
// folder (bin/screenshots/alert-*.png) for a person to look at.
TEST_F(CocoaPictures, AlertsShowTheIconOfTheirKind) {
  static const SMessageAlertHooks hooks{[](const char* title, const char* text, const char* const* buttons, int count) {
                                          return ZvCtlCocoaAlert(title, text, buttons, count, MessageAlertKind());
                                        },
                                        nullptr, nullptr};
  SAutoMessageState saved{};
  SaveAutoMessageState(&saved);
  SetMessageAlertHooks(&hooks);
  SetAlertZvCtlMode("Imposition");
  // Errors shown in the alert window, not handed to a host's stop alert.
  const bool noUser = MessageNoUserToAsk();
  SetMessageNoUserToAsk(false);
  std::vector<QImage> icons;
  auto answerNext = [&icons](const char* name) {
    QTimer::singleShot(0, [&icons, name] {
      ASSERT_FALSE(OpenWindows().empty());
      ZvCtlCocoaWindow* w = OpenWindows().back();
      QWidget* icon = nullptr;
      for (QWidget* c : w->findChildren<QWidget*>())
        if (c->property("zvPicture").toBool()) icon = c;
      ASSERT_NE(icon, nullptr);
      EXPECT_TRUE(icon->property("zvHasPicture").toBool()) << name;
      icons.push_back(icon->grab().toImage());
      QDir().mkpath(ZV_BIN_DIR "/screenshots");
      EXPECT_TRUE(w->grab().save(QString(ZV_BIN_DIR "/screenshots/") + name + ".png"));
      w->findChild<QAbstractButton*>("101")->click();
    });
  };
  answerNext("alert-note");
  NoteMessageUTF8("The booklet has 12 sheets.");
  FlushDeletes();
  answerNext("alert-caution");
  WarnMessageUTF8("Pages 3 and 7 are larger than the sheet and will be cut.");
  FlushDeletes();
  answerNext("alert-stop");
  ErrMessageUTF8("The file \"Brochure.pdf\" could not be read: it is not a PDF file.");
  FlushDeletes();
  answerNext("alert-question");
  EXPECT_EQ(ZvCtlAlertCustomButtons(nullptr, "Replace the pages of the document?", "Replace", "Cancel", nullptr), 1);
  FlushDeletes();
  SetMessageAlertHooks(nullptr);
  SetMessageNoUserToAsk(noUser);
  RestoreAutoMessageState(&saved);
  ASSERT_EQ(icons.size(), 4u);
  for (size_t i = 0; i < icons.size(); ++i)
    for (size_t j = i + 1; j < icons.size(); ++j) EXPECT_NE(icons[i], icons[j]) << i << " and " << j << " look alike";
  // Each kind names its picture; a question keeps the element's own (104).
  EXPECT_STREQ(ZvCtlCocoaAlertPicture(kAutoMessageError), "alert-stop.svg");
  EXPECT_STREQ(ZvCtlCocoaAlertPicture(kAutoMessageConfirm), "");
}

}  // namespace
