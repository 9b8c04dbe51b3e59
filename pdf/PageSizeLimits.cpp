// The host's page-size range.
#include "pdf/PageSizeLimits.h"

#include <map>
#include <string>

#include "core/glue/HostGlue.h"
#include "core/messages/MessageTable.h"
#include "pdf/UtilText.h"
#include "pdf/Units.h"

namespace {

constexpr ASInt64 kMinSide = 72LL * fixedOne;

ASInt64 MaxSide() { return (SupportsAcrobat4PageSizes() ? 14400LL : 3240LL) * fixedOne; }

// A length in 16.16 points as a number of points with at most two decimals
// ("50", "0.5", "14402").
std::string PointsText(ASInt64 fixed) {
  std::string text = UtilFormatFixed(static_cast<double>(fixed) / fixedOne, 2);
  if (text.find('.') != std::string::npos) {
    text.erase(text.find_last_not_of('0') + 1);
    if (text.back() == '.') text.pop_back();
  }
  return text;
}

// The error naming the size asked for and the range; each text is
// registered once.
ASErrorCode PageSizeError(ASInt64 width, ASInt64 height) {
  static std::map<std::string, ASErrorCode> codes;
  const std::string text =
      FormatSystemMessage("util.3.exception.pagesizerange",
                          {PointsText(width), PointsText(height), PointsText(kMinSide), PointsText(MaxSide())});
  if (auto it = codes.find(text); it != codes.end()) return it->second;
  const ASErrorCode code = ASRegisterErrorStringUTF8(ErrAlways, text.c_str());
  codes.emplace(text, code);
  return code;
}

}  // namespace

void VerifyPageSize(const ASFixedRect& box) {
  const ASInt64 w = static_cast<ASInt64>(box.right) - box.left;
  const ASInt64 h = static_cast<ASInt64>(box.top) - box.bottom;
  if (w < kMinSide || h < kMinSide || w > MaxSide() || h > MaxSide()) ASRaise(PageSizeError(w, h));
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
