// The host's page-size range.
#include "pdf/PageSizeLimits.h"

#include <algorithm>
#include <map>
#include <string>

#include "core/glue/HostGlue.h"
#include "core/messages/MessageTable.h"
#include "pdf/UtilText.h"
#include "pdf/Units.h"

namespace {

constexpr ASInt64 kMinSide = 72LL * fixedOne;

ASInt64 MaxSide() { return (SupportsAcrobat4PageSizes() ? 14400LL : 3240LL) * fixedOne; }

// The longest side a page can have and still be read and placed.
constexpr ASInt64 kPlaceableSide = 32767LL * fixedOne;

// A length in 16.16 points as a number of points with at most two decimals
// ("50", "0.5", "14402"); a length past 32767 points, which the 16.16 numbers
// of a box hold only up to their edge, reads as beyond it ("more than
// 32767") unless it is exact (computed in 64 bits, not read from a box).
std::string PointsText(ASInt64 fixed, bool exact = false) {
  if (!exact && fixed > kPlaceableSide) return FormatSystemMessage("util.3.exception.morethan", {32767});
  std::string text = UtilFormatFixed(static_cast<double>(fixed) / fixedOne, 2);
  if (text.find('.') != std::string::npos) {
    text.erase(text.find_last_not_of('0') + 1);
    if (text.back() == '.') text.pop_back();
  }
  return text;
}

// The error of the text; each text is registered once.
ASErrorCode SizeError(const std::string& text) {
  static std::map<std::string, ASErrorCode> codes;
  if (auto it = codes.find(text); it != codes.end()) return it->second;
  const ASErrorCode code = ASRegisterErrorStringUTF8(ErrAlways, text.c_str());
  codes.emplace(text, code);
  return code;
}

// The usual advice for a sheet or piece that came out too small or too large.
std::string Remedy(ESizeMadeFor madeFor, bool tooSmall) {
  if (madeFor == ESizeMadeFor::kPiece)
    return GetSystemMessage(tooSmall ? "util.3.exception.piecetoosmall" : "util.3.exception.piecetoolarge");
  if (tooSmall) return FormatSystemMessage("util.3.exception.sheettoosmall", {PointsText(kMinSide)});
  return FormatSystemMessage("util.3.exception.sheettoolarge", {PointsText(MaxSide())});
}

// A page resized past what a page can measure.
std::string PlaceableRefusal(ASInt64 w, ASInt64 h, const SSizeSubject& subject) {
  if (w <= kPlaceableSide && h <= kPlaceableSide) return {};
  const std::string remedy =
      subject.remedy.empty() ? std::string(GetSystemMessage("util.3.exception.resizedtoolarge")) : subject.remedy;
  return FormatSystemMessage(
      "util.3.exception.pagerange.resized",
      {static_cast<int>(std::max<ASInt32>(subject.page, 0)) + 1, PointsText(subject.pageSize.h),
       PointsText(subject.pageSize.v), PointsText(w, true), PointsText(h, true), PointsText(kPlaceableSide), remedy});
}

}  // namespace

std::string SizeRefusal(ASInt64 w, ASInt64 h, const SSizeSubject& subject) {
  if (subject.limit == ESizeLimit::kPlaceable) return PlaceableRefusal(w, h, subject);
  const bool tooSmall = w < kMinSide || h < kMinSide;
  if (!tooSmall && w <= MaxSide() && h <= MaxSide()) return {};
  const std::string min = PointsText(kMinSide), max = PointsText(MaxSide());
  if (subject.page < 0)
    return FormatSystemMessage("util.3.exception.pagesizerange", {PointsText(w), PointsText(h), min, max});
  const int number = static_cast<int>(subject.page) + 1;
  if (subject.madeFor == ESizeMadeFor::kPage)
    return FormatSystemMessage("util.3.exception.pagerange.page", {number, PointsText(w), PointsText(h), min, max});
  const std::string remedy = subject.remedy.empty() ? Remedy(subject.madeFor, tooSmall) : subject.remedy;
  const char* key =
      subject.madeFor == ESizeMadeFor::kSheet ? "util.3.exception.pagerange.sheet" : "util.3.exception.pagerange.piece";
  return FormatSystemMessage(key, {number, PointsText(subject.pageSize.h), PointsText(subject.pageSize.v),
                                   PointsText(w), PointsText(h), min, max, remedy});
}

void VerifySizeOf(ASInt64 w, ASInt64 h, const SSizeSubject& subject) {
  if (const std::string refusal = SizeRefusal(w, h, subject); !refusal.empty()) ASRaise(SizeError(refusal));
}

void VerifySizeOf(const ASFixedRect& box, const SSizeSubject& subject) {
  VerifySizeOf(static_cast<ASInt64>(box.right) - box.left, static_cast<ASInt64>(box.top) - box.bottom, subject);
}

bool PageSideInRange(ASInt64 side) { return side >= kMinSide && side <= MaxSide(); }

double PageSideMinPoints() { return static_cast<double>(kMinSide) / fixedOne; }

void CheckedPDPageSetMediaBox(PDPage page, const ASFixedRect& media) {
  SSizeSubject subject;
  subject.page = PDPageGetNumber(page);
  VerifySizeOf(media, subject);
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
