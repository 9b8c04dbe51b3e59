// Rendering of preview pictures with poppler (see PdfPreviewImage.h).
#include "pdf/memfile/cocoa/PdfPreviewImage.h"

#include <limits>
#include <memory>

#include <poppler-qt6.h>

QImage RenderPDFBytesToImage(const char* bytes, std::size_t length, double dpi) {
  if (bytes == nullptr || length == 0 || length > static_cast<std::size_t>(std::numeric_limits<int>::max()))
    return {};
  const QByteArray data(bytes, static_cast<qsizetype>(length));
  std::unique_ptr<Poppler::Document> document = Poppler::Document::loadFromData(data);
  if (!document || document->isLocked() || document->numPages() < 1) return {};
  document->setRenderHint(Poppler::Document::Antialiasing, true);
  std::unique_ptr<Poppler::Page> page = document->page(0);
  if (!page) return {};
  return page->renderToImage(dpi, dpi).convertToFormat(QImage::Format_ARGB32);
}
