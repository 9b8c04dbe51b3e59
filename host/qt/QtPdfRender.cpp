// poppler rendering of host documents, cached per document.
#include "QtPdfRender.h"

#include <poppler/qt6/poppler-annotation.h>
#include <poppler/qt6/poppler-qt6.h>
#include <QPainter>
#include <map>
#include <memory>

#include "host/HostDocument.h"
#include "host/HostPageGeometry.h"
#include "host/HostViewUi.h"

namespace zvhost {

namespace {

// One page of a document as poppler sees it: the page alone, written by qpdf
// into a document of its own, so that showing a page costs in proportion to
// that page and not to the whole document.
struct Rendered {
  int pageNum = -1;
  QByteArray bytes;  // poppler reads from these while the document lives
  std::unique_ptr<Poppler::Document> doc;
};

std::map<PDDoc, Rendered>& Cache() {
  static std::map<PDDoc, Rendered> cache;
  return cache;
}

QtRenderCounts gCounts;

// A poppler document read from PDF bytes (which must outlive it), with the
// render hints every rendering uses; null when poppler cannot read it as a
// one-page document.
// Pages are rendered from one-page extracts, in which a link to another page
// of the document has no page to lead to: poppler's complaint about each such
// link says nothing about the document. Its other messages go on as before.
void PopplerMessage(const QString& message, const QVariant&) {
  if (message.contains(QLatin1String("Bad annotation destination"))) return;
  qDebug("%s", qPrintable(message));
}

std::unique_ptr<Poppler::Document> PopplerDocOf(const QByteArray& bytes) {
  static const bool quietLinks = [] {
    Poppler::setDebugErrorFunction(&PopplerMessage, QVariant());
    return true;
  }();
  (void)quietLinks;
  std::unique_ptr<Poppler::Document> doc = Poppler::Document::loadFromData(bytes);
  if (!doc || doc->isLocked() || doc->numPages() != 1) return nullptr;
  doc->setRenderHint(Poppler::Document::Antialiasing, true);
  doc->setRenderHint(Poppler::Document::TextAntialiasing, true);
  return doc;
}

// The page as the first page of a poppler document, or null.
Poppler::Document* PopplerPage(PDDoc doc, int pageNum) {
  auto& cache = Cache();
  auto it = cache.find(doc);
  if (it != cache.end() && it->second.pageNum == pageNum) return it->second.doc.get();
  if (it != cache.end()) cache.erase(it);
  Rendered r;
  r.pageNum = pageNum;
  std::vector<unsigned char> pdf;
  if (!HostPageAsPdf(doc, pageNum, &pdf)) return nullptr;
  r.bytes = QByteArray(reinterpret_cast<const char*>(pdf.data()), static_cast<qsizetype>(pdf.size()));
  ++gCounts.pagesWritten;
  r.doc = PopplerDocOf(r.bytes);
  if (!r.doc) return nullptr;
  Poppler::Document* result = r.doc.get();
  cache.emplace(doc, std::move(r));
  return result;
}

std::unique_ptr<Poppler::Page> PopplerPageOf(PDDoc doc, int pageNum) {
  Poppler::Document* p = PopplerPage(doc, pageNum);
  return p ? p->page(0) : nullptr;
}

Poppler::Page::Rotation PopplerRotation(int degrees) {
  switch (NormaliseRotation(degrees)) {
    case 90: return Poppler::Page::Rotate90;
    case 180: return Poppler::Page::Rotate180;
    case 270: return Poppler::Page::Rotate270;
    default: return Poppler::Page::Rotate0;
  }
}

std::function<void(PDDoc)> gOnStale;

void Stale(PDDoc doc) {
  QtRenderForget(doc);
  if (gOnStale) gOnStale(doc);
}
void ForgetDocOfPage(PDPage page, void*) { Stale(PDPageGetDoc(page)); }
void ForgetDoc(PDDoc doc, void*) { QtRenderForget(doc); }
void ForgetChanged(PDDoc doc, ASInt32, ASInt32, ASInt32, ASErrorCode, void*) { Stale(doc); }

}  // namespace

void QtRenderInit(std::function<void(PDDoc)> onStale) {
  gOnStale = std::move(onStale);
  static bool done = false;
  if (done) return;
  done = true;
  const ASAtom owner = ASAtomFromString("pdfhost");
  AVAppRegisterNotification(PDDocDidChangePagesNSEL, owner, reinterpret_cast<void*>(&ForgetChanged), nullptr);
  AVAppRegisterNotification(PDPageContentsDidChangeNSEL, owner, reinterpret_cast<void*>(&ForgetDocOfPage), nullptr);
  AVAppRegisterNotification(PDDocWillCloseNSEL, owner, reinterpret_cast<void*>(&ForgetDoc), nullptr);
}

QImage QtRenderPage(PDDoc doc, int pageNum, double zoom, int extraRotation) {
  std::unique_ptr<Poppler::Page> page = PopplerPageOf(doc, pageNum);
  if (!page) return {};
  ++gCounts.pageRenders;
  return page->renderToImage(72.0 * zoom, 72.0 * zoom, -1, -1, -1, -1, PopplerRotation(extraRotation));
}

QImage QtRenderPdfToFit(const std::vector<unsigned char>& pagePdf, int width, int height) {
  const QByteArray bytes(reinterpret_cast<const char*>(pagePdf.data()), static_cast<qsizetype>(pagePdf.size()));
  const std::unique_ptr<Poppler::Document> doc = PopplerDocOf(bytes);
  const std::unique_ptr<Poppler::Page> page = doc ? doc->page(0) : nullptr;
  if (!page) return {};
  ++gCounts.pageRenders;
  const QSizeF size = page->pageSizeF();  // points, rotated as shown
  if (size.width() <= 0 || size.height() <= 0) return {};
  const double zoom = std::min(width / size.width(), height / size.height());
  QImage image = page->renderToImage(72.0 * zoom, 72.0 * zoom);
  if (image.isNull()) return image;
  QImage icon(width, height, QImage::Format_ARGB32);
  icon.fill(Qt::transparent);
  QPainter painter(&icon);
  painter.drawImage((width - image.width()) / 2, (height - image.height()) / 2, image);
  return icon;
}

bool QtAnnotationAt(PDDoc doc, int pageNum, double x, double y) {
  std::unique_ptr<Poppler::Page> page = PopplerPageOf(doc, pageNum);
  if (!page) return false;
  // Annotation boundaries are normalised to the unrotated crop box, origin
  // at its top left.
  ASFixedRect crop{};
  {
    const std::unique_ptr<_t_PDPage, decltype(&PDPageRelease)> pd(PDDocAcquirePage(doc, pageNum), &PDPageRelease);
    PDPageGetCropBox(pd.get(), &crop);
  }
  const double x0 = FixedToDouble(std::min(crop.left, crop.right)), x1 = FixedToDouble(std::max(crop.left, crop.right));
  const double y0 = FixedToDouble(std::min(crop.bottom, crop.top)), y1 = FixedToDouble(std::max(crop.bottom, crop.top));
  if (x1 <= x0 || y1 <= y0) return false;
  const QPointF n((x - x0) / (x1 - x0), (y1 - y) / (y1 - y0));
  for (const auto& annot : page->annotations()) {
    if (annot->boundary().normalized().contains(n)) return true;
  }
  return false;
}

void QtRenderForget(PDDoc doc) { Cache().erase(doc); }

QtRenderCounts QtRenderGetCounts() { return gCounts; }

}  // namespace zvhost
