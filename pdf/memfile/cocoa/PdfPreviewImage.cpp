// Rendering of preview pictures with poppler, and their hand-off to the
// dialogs' image views (see PdfPreviewImage.h).
#include "pdf/memfile/cocoa/PdfPreviewImage.h"

#include <QGuiApplication>
#include <algorithm>
#include <limits>
#include <memory>

#include <poppler-qt6.h>

#include "dialogs/ZvCtlActions.h"
#include "dialogs/ZvCtlDescription.h"
#include "dialogs/ZvCtlPlatform.h"
#include "dialogs/cocoa/ZvCtlCocoaControl.h"
#include "pdf/memfile/PdfPreview.h"

namespace {

std::unique_ptr<Poppler::Page> FirstPage(const char* bytes, std::size_t length,
                                         std::unique_ptr<Poppler::Document>* document) {
  if (bytes == nullptr || length == 0 || length > static_cast<std::size_t>(std::numeric_limits<int>::max()))
    return nullptr;
  const QByteArray data(bytes, static_cast<qsizetype>(length));
  *document = Poppler::Document::loadFromData(data);
  if (!*document || (*document)->isLocked() || (*document)->numPages() < 1) return nullptr;
  (*document)->setRenderHint(Poppler::Document::Antialiasing, true);
  return (*document)->page(0);
}

// Shows a picture in the image view of the element with the control number.
void ShowPictureInElement(SMacDialogInfo* window, ASInt16 id, const char* bytes, ASUns64 length) {
  SZvCtlData* data = ZvCtlDataForDialog(window);
  SZvCtlElem* elem = data != nullptr ? ZvCtlPlatformGetElemFromControlId(data, id) : nullptr;
  SZvCtlElemInfo* info = elem != nullptr ? ZvCtlElemFindInfo(data, elem) : nullptr;
  auto* control = info != nullptr ? static_cast<ZvCtlCocoaControlBase*>(info->control) : nullptr;
  if (control == nullptr) return;
  // The element's size as described (the laid-out frame may not exist yet
  // while the dialog opens).
  int width = elem->forcedWidth > 0 ? elem->forcedWidth : info->width;
  int height = elem->forcedHeight > 0 ? elem->forcedHeight : info->height;
  const QWidget* view = control->GetNSView();
  const double ratio = view != nullptr ? view->devicePixelRatioF() : qGuiApp->devicePixelRatio();
  if (length > std::numeric_limits<std::size_t>::max()) return;
  control->SetNSImage(RenderPDFBytesToFit(bytes, static_cast<std::size_t>(length), width, height, ratio));
}

}  // namespace

QImage RenderPDFBytesToImage(const char* bytes, std::size_t length, double dpi) {
  std::unique_ptr<Poppler::Document> document;
  std::unique_ptr<Poppler::Page> page = FirstPage(bytes, length, &document);
  if (!page) return {};
  return page->renderToImage(dpi, dpi).convertToFormat(QImage::Format_ARGB32);
}

QImage RenderPDFBytesToFit(const char* bytes, std::size_t length, int width, int height, double devicePixelRatio) {
  std::unique_ptr<Poppler::Document> document;
  std::unique_ptr<Poppler::Page> page = FirstPage(bytes, length, &document);
  if (!page || width <= 0 || height <= 0) return {};
  const QSizeF points = page->pageSizeF();
  if (points.width() <= 0 || points.height() <= 0) return {};
  const double scale = std::min({1.0, width / points.width(), height / points.height()});
  const double ratio = devicePixelRatio > 0 ? devicePixelRatio : 1.0;
  const double dpi = 72.0 * scale * ratio;
  QImage image = page->renderToImage(dpi, dpi).convertToFormat(QImage::Format_ARGB32);
  image.setDevicePixelRatio(ratio);
  return image;
}

void PdfPreviewQtInstall() { SetPDFCtlImageSink(ShowPictureInElement); }

void PdfPreviewQtUninstall() { SetPDFCtlImageSink(nullptr); }
