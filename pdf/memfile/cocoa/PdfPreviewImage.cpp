// Rendering of preview pictures with poppler, and their hand-off to the
// dialogs' image views (see PdfPreviewImage.h).
#include "pdf/memfile/cocoa/PdfPreviewImage.h"

#include <QGuiApplication>
#include <algorithm>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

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

// The page rendered to fit (see RenderPDFBytesToFit); the document loaded
// for it goes to *document.
QImage RenderToFit(const char* bytes, std::size_t length, int width, int height, double devicePixelRatio,
                   std::unique_ptr<Poppler::Document>* document) {
  std::unique_ptr<Poppler::Page> page = FirstPage(bytes, length, document);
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

// One picture rendered lately, with all it was rendered from.
struct SRecentPicture {
  std::string bytes;
  int width = 0;
  int height = 0;
  double ratio = 0;
  QImage image;
};

// The pictures rendered lately, newest first, and one poppler document kept
// while the hand-off is installed. Dialogs hand the same picture again and
// again (a colour swatch in every dialog that has one, a preview refreshed
// before and after its window shows), and the same bytes render to the same
// image. Poppler makes its global parameters (the font and encoding tables)
// when its first document is loaded and frees them when its last one goes:
// without a document kept, every picture would make them anew.
struct SRecentPictures {
  std::vector<SRecentPicture> pictures;
  std::unique_ptr<Poppler::Document> keeper;
};
constexpr std::size_t kRecentPictures = 8;

// The bytes that decide what a picture looks like: all but the file
// identifier in the trailer, which the writer makes of the time of the save
// (a picture made again a second later differs only there). The identifier
// is looked for as the last "/ID [" in the file's last kilobyte.
std::string_view WithoutFileId(std::string_view bytes, std::string_view* after) {
  *after = {};
  const std::size_t tail = bytes.size() > 1024 ? bytes.size() - 1024 : 0;
  const std::size_t id = bytes.rfind("/ID [");
  if (id == std::string_view::npos || id < tail) return bytes;
  const std::size_t end = bytes.find(']', id);
  if (end == std::string_view::npos) return bytes;
  *after = bytes.substr(end + 1);
  return bytes.substr(0, id);
}

bool SamePicture(std::string_view a, std::string_view b) {
  std::string_view afterA, afterB;
  const std::string_view beforeA = WithoutFileId(a, &afterA);
  const std::string_view beforeB = WithoutFileId(b, &afterB);
  return beforeA == beforeB && afterA == afterB;
}

SRecentPictures& Recent() {
  static SRecentPictures recent;
  return recent;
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
  control->SetNSImage(RenderPDFBytesToFitRecent(bytes, static_cast<std::size_t>(length), width, height, ratio));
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
  return RenderToFit(bytes, length, width, height, devicePixelRatio, &document);
}

QImage RenderPDFBytesToFitRecent(const char* bytes, std::size_t length, int width, int height,
                                 double devicePixelRatio) {
  if (bytes == nullptr || length == 0) return {};
  SRecentPictures& recent = Recent();
  const std::string_view wanted(bytes, length);
  auto& pictures = recent.pictures;
  for (auto it = pictures.begin(); it != pictures.end(); ++it) {
    if (it->width != width || it->height != height || it->ratio != devicePixelRatio || !SamePicture(it->bytes, wanted))
      continue;
    std::rotate(pictures.begin(), it, it + 1);  // the newest first
    return pictures.front().image;
  }
  std::unique_ptr<Poppler::Document> document;
  QImage image = RenderToFit(bytes, length, width, height, devicePixelRatio, &document);
  if (!recent.keeper && document) recent.keeper = std::move(document);
  if (pictures.size() >= kRecentPictures) pictures.pop_back();
  pictures.insert(pictures.begin(), SRecentPicture{std::string(wanted), width, height, devicePixelRatio, image});
  return image;
}

void ForgetRecentPictures() {
  SRecentPictures& recent = Recent();
  recent.pictures.clear();
  recent.keeper.reset();
}

void PdfPreviewQtInstall() { SetPDFCtlImageSink(ShowPictureInElement); }

void PdfPreviewQtUninstall() {
  SetPDFCtlImageSink(nullptr);
  ForgetRecentPictures();
}
