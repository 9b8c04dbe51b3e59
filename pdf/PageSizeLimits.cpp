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
  const ASInt64 w = static_cast<ASInt64>(media->right) - media->left;
  const ASInt64 h = static_cast<ASInt64>(media->top) - media->bottom;
  if (w > MaxSide() || h > MaxSide()) {
    if (crop != nullptr) *media = *crop;
  } else if (w < kMinSide || h < kMinSide) {
    media->right = media->left + 72 * fixedOne;
    media->top = media->bottom + 72 * fixedOne;
  }
}
