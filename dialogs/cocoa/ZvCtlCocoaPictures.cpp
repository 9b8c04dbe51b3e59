// Picture files of image and icon elements, the picture widget, and the
// wrappers of image views and icons.
#include "dialogs/cocoa/ZvCtlCocoaPictures.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QSvgRenderer>
#include <cmath>

#include "core/cabinet/ZvCabValues.h"
#include "core/platform/ZvBundle.h"
#include "dialogs/ZvCtlActions.h"
#include "dialogs/ZvCtlDescription.h"
#include "dialogs/ZvCtlPlatform.h"
#include "dialogs/cocoa/ZvCtlCocoaClasses.h"

namespace {

// An icon without a size of its own is as large as a classic icon.
constexpr int kIconSize = 32;

// A name must be longer than the ending itself, so a bare ".svg" does not count, while "Crop2.SVG"
// does.
bool IsSvg(const std::string& path) {
  return path.size() > 4 &&
         QString::fromStdString(path.substr(path.size() - 4)).compare(".svg", Qt::CaseInsensitive) == 0;
}

// The rectangle of a picture of the given size fitted into an area, centred.
QRectF Fitted(QSizeF picture, const QRectF& area) {
  // A size without width or height has no proportions to keep, so the whole area is used.
  if (picture.isEmpty()) return area;
  // A 100 by 50 picture in a 32 by 32 area becomes 32 by 16 and starts 8 below the top.
  QSizeF s = picture.scaled(area.size(), Qt::KeepAspectRatio);
  return QRectF(area.x() + (area.width() - s.width()) / 2, area.y() + (area.height() - s.height()) / 2, s.width(),
                s.height());
}

// The size an element asks for: its forced size, else the picture's own.
QSize ElemSize(SZvCtlElem* elem, QSize picture) {
  QSize size = picture;
  // Each side is forced on its own: a 24 by 24 picture with only a forced width of 48 asks for 48
  // by 24, and is later drawn undistorted in the middle of that.
  if (elem && elem->forcedWidth > 0) size.setWidth(elem->forcedWidth);
  if (elem && elem->forcedHeight > 0) size.setHeight(elem->forcedHeight);
  return size;
}

}  // namespace

std::string ZvCtlCocoaImageResourceName(SZvCtlElem* elem) {
  if (!elem || elem->type != zvCtlImage) return {};
  int n = elem->resourceOrRadioGroup;
  const char* ext = n >= 10000 && n <= 19999 ? "png" : n >= 20000 && n <= 29999 ? "pdf" : "jpg";
  return std::to_string(n) + "." + ext;
}

bool ZvCtlCocoaReadElemPicture(SZvCtlElem* elem, bool alternate, std::string* name, std::string* bytes) {
  if (!elem) return false;
  // A named file serves any element with an image view; a number only
  // images and icons.
  const char* named =
      elem->privateCab ? ZvCabGetString(elem->privateCab, alternate ? "AltResource" : "Resource") : nullptr;
  // An empty string in the cabinet counts as no name and leads on to the number.
  if (named && *named) {
    *name = named;
    // A named file settles the matter: when it cannot be read, the numbered files are not tried.
    return ZvBundleReadResource(named, bytes);
  }
  // The alternate picture can only come from a name, never from the resource number.
  if (alternate || (elem->type != zvCtlImage && elem->type != zvCtlIcon)) return false;
  *name = std::to_string(elem->resourceOrRadioGroup) + ".svg";
  if (ZvBundleReadResource(name->c_str(), bytes)) return true;
  *name = ZvCtlCocoaImageResourceName(elem);
  // For an icon the raster name is empty, so its search ends with the SVG file.
  return !name->empty() && ZvBundleReadResource(name->c_str(), bytes);
}

qreal ZvCtlCocoaScreenScale() {
  QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->devicePixelRatio() : 1.0;
}

QImage ZvCtlCocoaLoadElemImage(SZvCtlElem* elem, bool alternate, QSize size, qreal scale) {
  std::string name, bytes;
  if (!ZvCtlCocoaReadElemPicture(elem, alternate, &name, &bytes)) return {};
  const QByteArray data(bytes.data(), static_cast<qsizetype>(bytes.size()));
  if (!IsSvg(name)) {
    // A raster picture is scaled to fit the size but not padded to it: 100 by 50 asked for at 32
    // by 32 gives an image of 32 by 16.
    QImage image = QImage::fromData(data);
    if (image.isNull() || size.isEmpty()) return image;
    return image.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  }
  QSvgRenderer svg(data);
  if (!svg.isValid()) return {};
  if (size.isEmpty()) size = ElemSize(elem, svg.defaultSize());
  if (scale <= 0) scale = ZvCtlCocoaScreenScale();
  // The image is measured in device pixels and rounded up, so 33 at a scale of 1.5 gives 50 rather
  // than cutting off the last half pixel.
  QImage image(
      QSize(static_cast<int>(std::ceil(size.width() * scale)), static_cast<int>(std::ceil(size.height() * scale))),
      QImage::Format_ARGB32_Premultiplied);
  if (image.isNull()) return {};
  // A new QImage holds undefined pixels, and the SVG covers only the parts it draws.
  image.fill(Qt::transparent);
  QPainter painter(&image);
  svg.render(&painter, Fitted(svg.defaultSize(), QRectF(QPointF(0, 0), QSizeF(image.size()))));
  painter.end();
  // The ratio is set after drawing because the target above is in device pixels; set earlier, the
  // painter would scale those coordinates a second time.
  image.setDevicePixelRatio(scale);
  return image;
}

bool ZvCtlCocoaShowPictureFile(SMacDialogInfo* window, short controlId, const char* resourceName) {
  SZvCtlData* data = window ? ZvCtlDataForDialog(window) : nullptr;
  SZvCtlElem* elem = data ? ZvCtlPlatformGetElemFromControlId(data, controlId) : nullptr;
  SZvCtlElemInfo* info = elem ? ZvCtlElemFindInfo(data, elem) : nullptr;
  auto* control = info ? static_cast<ZvCtlCocoaControlBase*>(info->control) : nullptr;
  if (control == nullptr || resourceName == nullptr) return false;
  if (elem->privateCab == nullptr) elem->privateCab = ZvCabNewInner();
  // The name is stored before the loading is tried, so it stays with the element even when the
  // result is false.
  ZvCabPutStringCopy(elem->privateCab, "Resource", resourceName);
  // A null image makes the view load the element's picture file.
  control->SetNSImage(QImage());
  auto* view = dynamic_cast<ZvCtlPictureView*>(control->GetNSView());
  return view != nullptr && view->HasPicture();
}

// ---- ZvCtlPictureView ----

ZvCtlPictureView::ZvCtlPictureView(QWidget* parent) : QWidget(parent) {
  setProperty("zvPicture", true);
  NoteState();
}

// The destructor is defined here because the header only declares QSvgRenderer, and the unique_ptr
// needs the full type to delete it.
ZvCtlPictureView::~ZvCtlPictureView() = default;

bool ZvCtlPictureView::SetPictureBytes(const std::string& name, const std::string& bytes) {
  // Both pictures are dropped first, so at most one is ever set and bytes that fail to load leave
  // the view empty instead of showing the old picture.
  svg_.reset();
  image_ = QImage();
  if (!bytes.empty()) {
    const QByteArray data(bytes.data(), static_cast<qsizetype>(bytes.size()));
    if (IsSvg(name)) {
      auto svg = std::make_unique<QSvgRenderer>(data);
      // Only a valid renderer is kept, which lets HasPicture test the pointer alone.
      if (svg->isValid()) svg_ = std::move(svg);
    } else {
      image_ = QImage::fromData(data);
    }
  }
  NoteState();
  update();
  return HasPicture();
}

void ZvCtlPictureView::SetImage(const QImage& image) {
  // An SVG left in place would win over the new image in painting and measuring.
  svg_.reset();
  image_ = image;
  NoteState();
  update();
}

bool ZvCtlPictureView::HasPicture() const { return svg_ || !image_.isNull(); }

QSize ZvCtlPictureView::PictureSize() const {
  if (svg_) return svg_->defaultSize();
  if (image_.isNull()) return {};
  // Pixels are turned into device-independent units: a 64 by 64 image with a ratio of 2 reports 32
  // by 32.
  return (QSizeF(image_.size()) / image_.devicePixelRatio()).toSize();
}

void ZvCtlPictureView::SetClickHandler(std::function<void()> onClick) {
  // An empty function makes the view unclickable again, as both mouse handlers test for it.
  onClick_ = std::move(onClick);
  setCursor(onClick_ ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

QSize ZvCtlPictureView::sizeHint() const {
  QSize s = PictureSize();
  return s.isEmpty() ? QSize(kIconSize, kIconSize) : s;
}

// The property is a copy of the state, so every change of the picture has to call this.
void ZvCtlPictureView::NoteState() { setProperty("zvHasPicture", HasPicture()); }

void ZvCtlPictureView::paintEvent(QPaintEvent*) {
  if (!HasPicture()) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.setRenderHint(QPainter::Antialiasing);
  if (!isEnabled()) painter.setOpacity(0.4);
  // A pressed clickable picture sinks by a pixel.
  QRectF area = rect();
  if (pressed_) area.translate(0, 1);
  QRectF target = Fitted(QSizeF(PictureSize()), area);
  if (svg_) svg_->render(&painter, target);
  else painter.drawImage(target, image_);
}

void ZvCtlPictureView::mousePressEvent(QMouseEvent* event) {
  if (!onClick_ || event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  pressed_ = true;
  update();
}

void ZvCtlPictureView::mouseReleaseEvent(QMouseEvent* event) {
  // A release counts only after a left press that this view took itself.
  if (!onClick_ || event->button() != Qt::LeftButton || !pressed_) return QWidget::mouseReleaseEvent(event);
  pressed_ = false;
  update();
  // Qt sends the release to the widget that was pressed even when the pointer has left it, so the
  // position decides whether it is a click. The handler runs last, after the pressed state is
  // reset.
  if (rect().contains(event->position().toPoint())) ZvCtlCocoaFromQt(this, [this] { onClick_(); });
}

// ---- Image view ----

QWidget* ZvCtlCocoaControlNSImageView::MakeNSControl() {
  auto* v = new ZvCtlPictureView;
  // The view must be stored before SetNSImage, which finds it through this member and does nothing
  // without it.
  nscontrol_ = v;
  SetNSImage(QImage());
  return v;
}

void ZvCtlCocoaControlNSImageView::SetNSImage(const QImage& image) {
  auto* v = static_cast<ZvCtlPictureView*>(nscontrol_.data());
  if (!v) return;
  // A given image is shown as it is; a null one falls through to the element's own file.
  if (!image.isNull()) return v->SetImage(image);
  std::string name, bytes;
  ZvCtlCocoaReadElemPicture(elem_, false, &name, &bytes);
  v->SetPictureBytes(name, bytes);
}

bool ZvCtlCocoaControlNSImageView::HasPicture() {
  auto* v = static_cast<ZvCtlPictureView*>(nscontrol_.data());
  return v && v->HasPicture();
}

void ZvCtlCocoaControlNSImageView::GetElemDesignSizeCurrentText(int* width, int* height, int,
                                                                SZvCtlElemSizeInfo* info) {
  QSize s;
  if (auto* v = static_cast<ZvCtlPictureView*>(nscontrol_.data())) s = v->PictureSize();
  // An icon still takes up 32 by 32 when it has no picture or no view yet.
  if (elem_ && elem_->type == zvCtlIcon && s.isEmpty()) s = QSize(kIconSize, kIconSize);
  if (width) *width = s.width();
  if (height) *height = s.height();
  if (info) {
    *info = SZvCtlElemSizeInfo{};
    // The height is also handed over here, after the reset that would clear it.
    info->v[3] = s.height();
  }
}

// ---- Icon ----

QWidget* ZvCtlCocoaControlIconView::MakeNSControl() {
  // The base makes a ZvCtlPictureView and loads its picture, which is what the cast below relies
  // on.
  QWidget* v = ZvCtlCocoaControlNSImageView::MakeNSControl();
  // Only an icon with actions takes clicks; a click reaches the dialog as
  // the element's click event.
  if (elem_ && elem_->actions) static_cast<ZvCtlPictureView*>(v)->SetClickHandler([this] { SendCommand(0); });
  return v;
}
