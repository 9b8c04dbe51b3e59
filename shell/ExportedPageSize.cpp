// Exported page sizes: reading a picker's stored size back (see
// ExportedPageSize.h).
#include "shell/ExportedPageSize.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "commands/CmdListWalk.h"
#include "core/cabinet/ZvCab.h"
#include "core/cabinet/ZvCabHelpers.h"
#include "core/cabinet/ZvCabValues.h"
#include "core/files/ZvPathConv.h"
#include "core/messages/MessageOutput.h"
#include "core/messages/MessageTable.h"
#include "core/text/Utf8.h"
#include "core/text/Utf8Cut.h"
#include "pdf/pagesizes/PageSizeCab.h"

namespace {

constexpr std::size_t kOrientationKeyLimit = 88;
constexpr char kPathRequirement[] = "vf4alphabase[VF 4.0/VBF 4.0 alpha]";

// Missing and empty texts count the same, so an empty "Path" still lets "DIPath" be tried.
bool HasText(const char* text) { return text != nullptr && *text != '\0'; }

void CopyOut(char* buffer, std::size_t size, const std::string& text) {
  if (buffer == nullptr || size == 0) return;
  UTF8CopyTerm(buffer, size, text.c_str());
}

// Points as 16.16 fixed: truncated towards zero, at 32,768 points or more
// (and for what is not a number) the largest positive value.
ASFixed PointsToFixed(double points) {
  // One point is 65,536 units: 612 points become 40,108,032.
  const double fixed = points * 65536.0;
  // The test is written in the negative because every comparison with a not-a-number value is
  // false, which sends it here too. It must come before the cast, since converting a double
  // outside the integer's range is undefined.
  if (!(fixed < 2147483648.0)) return 0x7FFFFFFF;
  if (fixed <= -2147483648.0) return static_cast<ASFixed>(0x80000000u);
  return static_cast<ASFixed>(fixed);
}

// Copies a UTF-8 text into a fixed field of the record, cut at a whole
// character to at most limit bytes.
template <std::size_t N>
void CopyField(char (&field)[N], const char* text, std::size_t limit) {
  // Clearing the whole field supplies the terminator, as at most N - 1 bytes are copied after it,
  // and leaves nothing of an earlier, longer text.
  std::memset(field, 0, N);
  if (text == nullptr) return;
  const std::size_t cut = UTF8CutLength(text, std::strlen(text), std::min(limit, N - 1));
  std::memcpy(field, text, cut);
}

}  // namespace

std::string ExportedPageSizeOrientationKey(const char* key) {
  std::string base = key ? key : "";
  // The cut comes before the suffix, so the result has at most 88 + 11 = 99 bytes. Code that
  // stores an orientation must build its key the same way, or a long export key would not find it
  // again.
  base = UTF8Cut(std::move(base), kOrientationKeyLimit);
  return base + "Orientation";
}

SZvCab* ExportedPageSizeGetPageSizeCab(SZvCab* params, const char* key) {
  if (params == nullptr || key == nullptr || ZvCabGetType(params, key) != zvCabTypeCab) return nullptr;
  SZvCab* size = ZvCabGetCab(params, key);
  // An empty cabinet counts as no size, so callers need no check of their own for it.
  return size != nullptr && ZvCabNumEntries(size) > 0 ? size : nullptr;
}

bool ExportedPageSizeExists(SZvCab* params, const char* key) {
  return ExportedPageSizeGetPageSizeCab(params, key) != nullptr;
}

bool ExportedPageSizeIsBlankPage(SZvCab* params, const char* key) {
  SZvCab* size = ExportedPageSizeGetPageSizeCab(params, key);
  return size != nullptr && PageSizeCabIsBlankPage(size);
}

bool ExportedPageSizeIsBackground(SZvCab* params, const char* key) {
  SZvCab* size = ExportedPageSizeGetPageSizeCab(params, key);
  return size != nullptr && PageSizeCabIsBackground(size);
}

bool ExportedPageSizeGetBlankSize(SZvCab* params, const char* key, double* width, double* height) {
  SZvCab* size = ExportedPageSizeGetPageSizeCab(params, key);
  if (size == nullptr || !PageSizeCabIsBlankPage(size)) return false;
  // Either output may be null when the caller wants just one value. A missing entry reads as 0,
  // and the call still succeeds.
  if (width) *width = ZvCabGetDouble(size, "Width", 0);
  if (height) *height = ZvCabGetDouble(size, "Height", 0);
  return true;
}

bool ExportedPageSizeGetForcedOrientation(SZvCab* params, const char* key, ASAtom* orientation) {
  if (!ExportedPageSizeIsBlankPage(params, key)) return false;
  const std::string orientationKey = ExportedPageSizeOrientationKey(key);
  // A value of another type, a text for instance, counts as no orientation, and the output is left
  // alone.
  if (ZvCabGetType(params, orientationKey.c_str()) != zvCabTypeAtom) return false;
  if (orientation) *orientation = ZvCabGetAtom(params, orientationKey.c_str(), ASAtomNull);
  return true;
}

bool ExportedPageSizeGetBlankSizeWithForcedOrientation(SZvCab* params, const char* key, double* width, double* height) {
  // The work is done on local values, so a failed lookup leaves the caller's outputs as they were.
  double w = 0, h = 0;
  if (!ExportedPageSizeGetBlankSize(params, key, &w, &h)) return false;
  ASAtom orientation = ASAtomNull;
  if (ExportedPageSizeGetForcedOrientation(params, key, &orientation)) {
    if (orientation == ASAtomFromString("Tall")) {
      // The sides are swapped only when they are the wrong way round: with "Tall", 792 by 612
      // becomes 612 by 792, while 612 by 792 stays. Equal sides do not change.
      if (w > h) std::swap(w, h);
    } else if (orientation == ASAtomFromString("Wide")) {
      if (w < h) std::swap(w, h);
    }
  }
  if (width) *width = w;
  if (height) *height = h;
  return true;
}

bool ExportedPageSizeFillTemplateInfo(SZvCab* params, const char* key, STemplateInfo* info, bool applyOrientation) {
  SZvCab* size = ExportedPageSizeGetPageSizeCab(params, key);
  // This check comes before the record is cleared, so without a size the caller's record keeps its
  // contents. An unsupported type is found later, when the record has already been cleared and
  // named.
  if (size == nullptr || info == nullptr) return false;
  *info = STemplateInfo{};
  CopyField(info->name, PageSizeCabGetName(size), 39);
  const ASAtom type = ZvCabGetAtom(size, "Type", ASAtomNull);
  // A cabinet without a type is handled as a blank size.
  if (type == ASAtomNull || type == ASAtomFromString("Blank")) {
    // The zeros matter: the getters do not touch their outputs when they fail, and their answers
    // are not looked at here.
    double w = 0, h = 0;
    if (applyOrientation) ExportedPageSizeGetBlankSizeWithForcedOrientation(params, key, &w, &h);
    else ExportedPageSizeGetBlankSize(params, key, &w, &h);
    info->blank = true;
    info->blankWidth = PointsToFixed(w);
    info->blankHeight = PointsToFixed(h);
    return true;
  }
  if (type != ASAtomFromString("Background")) {
    ErrMessageUTF8("Internal error: Unsupported page size in ExportedPageSizeFillTemplateInfo");
    return false;
  }
  info->blank = false;
  const char* path = ZvCabGetString(size, "Path");
  if (HasText(path)) {
    info->pathKind = kTemplatePathUtf8;
  } else {
    path = ZvCabGetString(size, "DIPath");
    // The path kind tells a later reader which form the text has, as both forms go into the same
    // field. ExportPageSizeFromTemplateInfo uses it to pick the matching constructor.
    info->pathKind = kTemplatePathDI;
  }
  info->utf8Path = path ? path : "";
  // Native text and UTF-8 are the same on this platform.
  info->nativePath = info->utf8Path;
  info->from = ZvCabGetInt(size, "From", 0);
  info->to = ZvCabGetInt(size, "To", 0);
  info->repeat = PageSizeCabGetRepeat(size);
  return true;
}

void ExportPageSizeFromTemplateInfo(SZvCab* params, const char* key, const STemplateInfo* info) {
  if (params == nullptr || key == nullptr || info == nullptr) return;
  // An empty name becomes null, and the same test sets the flag passed to each constructor below.
  const char* name = info->name[0] != '\0' ? info->name : nullptr;
  SZvCab* size = nullptr;
  if (info->blank) {
    // Dividing by 65,536 undoes PointsToFixed, except that a size capped there comes back as just
    // under 32,768 points.
    size = NewPageSizeCabBlankPoints(name, name == nullptr, info->blankWidth / 65536.0, info->blankHeight / 65536.0);
  } else if (info->pathKind == kTemplatePathUtf8) {
    size = NewPageSizeBackgroundFromUtf8Path(name, info->utf8Path.c_str(), info->from, info->to, info->repeat,
                                             name == nullptr);
  } else {
    size = NewPageSizeBackgroundFromUtf8DIPath(name, info->utf8Path.c_str(), info->from, info->to, info->repeat,
                                               name == nullptr);
  }
  ZvCabPutCab(params, key, size);
}

void SetRequiresFromExportedPageSize(SZvCab* params, const char* key) {
  SZvCab* size = ExportedPageSizeGetPageSizeCab(params, key);
  if (size != nullptr && ZvCabGetType(size, "Path") == zvCabTypeString) AddFeature(params, kPathRequirement);
}

bool ExportedPageSizeFormat(SZvCab* params, const char* key, bool applyOrientation, char* buffer, std::size_t size) {
  SZvCab* cab = ExportedPageSizeGetPageSizeCab(params, key);
  if (cab == nullptr) {
    // The buffer is filled on failure too, so a caller can show it without looking at the answer.
    CopyOut(buffer, size, "unexpected size");
    return false;
  }
  std::string text;
  if (PageSizeCabIsBackground(cab)) {
    const ASInt32 from = ZvCabGetInt(cab, "From", 0), to = ZvCabGetInt(cab, "To", 0);
    const ASInt32 repeat = PageSizeCabGetRepeat(cab);
    const char* path = ZvCabGetString(cab, "Path");
    if (!HasText(path)) path = ZvCabGetString(cab, "DIPath");
    if (!HasText(path)) path = "Missing filename!";
    // Stored page numbers count from 0 and shown ones from 1. The values are widened before 1 is
    // added, so the largest 32-bit number does not overflow.
    const long long first = static_cast<long long>(from) + 1, last = static_cast<long long>(to) + 1;
    // The repeat is left out when it equals the number of pages in the range: from 0 to 3 with
    // repeat 4 takes the short message with pages 1 and 4, while repeat 2 takes the long one.
    if (static_cast<long long>(repeat) == static_cast<long long>(to) - from + 1)
      text = FormatSystemMessage("uicustsz.pages.file.1", {first, last, path});
    else text = FormatSystemMessage("uicustsz.pages.file.2", {first, last, repeat, path});
  } else {
    double w = 0, h = 0;
    if (applyOrientation) ExportedPageSizeGetBlankSizeWithForcedOrientation(params, key, &w, &h);
    else ExportedPageSizeGetBlankSize(params, key, &w, &h);
    // There are 72 points to the inch and 25.4 millimetres to the inch, so 612 by 792 points reads
    // as 8.5 by 11 inches and 215.9 by 279.4 millimetres.
    const double wi = w / 72.0, hi = h / 72.0;
    text = FormatSystemMessage("uicustsz.desc.pagesize", {wi, hi, wi * 25.4, hi * 25.4});
  }
  CopyOut(buffer, size, text);
  return true;
}

bool GetUtf8PathNameFromDIPathPathPair(SZvCab* cab, const char* diPathKey, const char* pathKey, std::string* out) {
  out->clear();
  if (cab == nullptr) return false;
  // Either key may be null, which skips that form. A text under pathKey is returned as it is,
  // without conversion.
  const char* path = pathKey ? ZvCabGetString(cab, pathKey) : nullptr;
  if (HasText(path)) {
    *out = path;
    return true;
  }
  const char* diPath = diPathKey ? ZvCabGetString(cab, diPathKey) : nullptr;
  if (!HasText(diPath)) return false;
  // A conversion that reports success but gives an empty path still counts as a failure.
  return PathConv_Utf8DIPath_To_Utf8Path(diPath, out, kPathConvFailEmpty) && !out->empty();
}
