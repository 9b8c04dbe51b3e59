// The host's page-size range.
#include "pdf/PageSizeLimits.h"

#include "core/glue/HostGlue.h"
#include "pdf/Units.h"

namespace {

constexpr ASInt64 kMinSide = 72LL * fixedOne;

ASInt64 MaxSide() { return (SupportsAcrobat4PageSizes() ? 14400LL : 3240LL) * fixedOne; }

ASErrorCode PageSizeError() {
  static ASErrorCode code = 0;
  if (code == 0) code = ASRegisterErrorStringUTF8(ErrAlways, "<MREF:util.3.exception.pagesizeoutofrange>");
  return code;
}

}  // namespace

void VerifyPageSize(const ASFixedRect& box) {
  const ASInt64 w = static_cast<ASInt64>(box.right) - box.left;
  const ASInt64 h = static_cast<ASInt64>(box.top) - box.bottom;
  if (w < kMinSide || h < kMinSide || w > MaxSide() || h > MaxSide()) ASRaise(PageSizeError());
}

void CheckedPDPageSetMediaBox(PDPage page, const ASFixedRect& media) {
  VerifyPageSize(media);
  PDPageSetMediaBox(page, media);
}

void ConstrainMediaAndCropBox(ASFixedRect* media, const ASFixedRect* crop) {
  ASInt64 w = static_cast<ASInt64>(media->right) - media->left;
  ASInt64 h = static_cast<ASInt64>(media->top) - media->bottom;
  if ((w > MaxSide() || h > MaxSide()) && crop != nullptr) {
    *media = *crop;
    w = static_cast<ASInt64>(media->right) - media->left;
    h = static_cast<ASInt64>(media->top) - media->bottom;
  }
  // Each side is brought into the range on its own, from the same left and
  // bottom; a side already in range keeps its length.
  if (w < kMinSide) media->right = media->left + static_cast<ASFixed>(kMinSide);
  if (h < kMinSide) media->top = media->bottom + static_cast<ASFixed>(kMinSide);
  if (w > MaxSide()) media->right = static_cast<ASFixed>(media->left + MaxSide());
  if (h > MaxSide()) media->top = static_cast<ASFixed>(media->bottom + MaxSide());
}
