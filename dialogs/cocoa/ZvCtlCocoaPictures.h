// Pictures of image and icon elements: which picture of the bundle an
// element shows, and the widget that draws it.
//
// An element's picture is the file its private cabinet names ("Resource",
// "AltResource"), else the bundle resource named after its resource number:
// "<n>.svg" when the bundle has it (drawn as vectors at whatever size and
// screen scale the element has), else the raster file of the number's range
// (image elements only: n.png for 10000-19999, n.pdf for 20000-29999, n.jpg
// for other numbers). Pictures are read through the bundle's one reader
// (core/platform/ZvBundle.h), under the rule of the plug-in's code, and
// drawn from the bytes read.
#pragma once

#include <QImage>
#include <QSize>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>

#include "dialogs/ZvCtlTypes.h"

struct SMacDialogInfo;

class QSvgRenderer;

// The raster resource name of an image element ("15000.png"), empty for
// other elements.
std::string ZvCtlCocoaImageResourceName(SZvCtlElem* elem);
// The element's picture: its resource name and bytes; false when it has
// none (none named or numbered, or none that the bundle's reader reads).
bool ZvCtlCocoaReadElemPicture(SZvCtlElem* elem, bool alternate, std::string* name, std::string* bytes);
// The element's picture as an image of the given size in device-independent
// pixels (an empty size: the picture's own size), drawn for the given screen
// scale. A null image when the element has no picture.
QImage ZvCtlCocoaLoadElemImage(SZvCtlElem* elem, bool alternate, QSize size = {}, qreal scale = 0);
// The scale of the primary screen (1 when there is none).
qreal ZvCtlCocoaScreenScale();
// Shows the picture file of the bundle's resources (such as "Crop2.svg") in
// the image view of the element with the control number; the element names
// that file from then on. False when the element has no view or the file
// does not load.
bool ZvCtlCocoaShowPictureFile(SMacDialogInfo* window, short controlId, const char* resourceName);

// Draws one picture centred in its area, keeping its proportions: an SVG
// file as vectors, or a given image. Clickable when given a click handler;
// a click is a press and a release inside the widget.
class ZvCtlPictureView : public QWidget {
 public:
  explicit ZvCtlPictureView(QWidget* parent = nullptr);
  ~ZvCtlPictureView() override;
  // Shows the picture of a file's bytes (SVG when the name ends in ".svg",
  // else raster); false when none loads (nothing is shown then).
  bool SetPictureBytes(const std::string& name, const std::string& bytes);
  void SetImage(const QImage& image);
  bool HasPicture() const;
  // The image given by SetImage (null when the view shows an SVG file).
  QImage Image() const { return image_; }
  // The picture's own size (the SVG's declared size or the image's size).
  QSize PictureSize() const;
  void SetClickHandler(std::function<void()> onClick);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void NoteState();
  std::unique_ptr<QSvgRenderer> svg_;
  QImage image_;
  std::function<void()> onClick_;
  bool pressed_ = false;
};
