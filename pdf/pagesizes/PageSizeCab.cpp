// Page-size cabinets: making them, their display texts, comparison, and the
// edits of a page-size collection (see PageSizeCab.h).
#include "pdf/pagesizes/PageSizeCab.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "core/cabinet/ZvCab.h"
#include "core/cabinet/ZvCabHelpers.h"
#include "core/messages/MessageTable.h"
#include "core/text/PlatformNative.h"
#include "core/text/Utf8.h"
#include "host/api/HostCalls.h"
#include "host/api/HostException.h"
#include "pdf/DateStamps.h"
#include "pdf/Units.h"
#include "pdf/pagesizes/PageSizeTemplateSeam.h"

namespace {

constexpr double kPointsPerInch = 72.0;
constexpr double kPointsPerMm = 72.0 / 25.4;
constexpr const char* kMissingFilename = "Missing filename!";

// Null until SetPageSizeTemplateServices is called. PageSizeCabFeedbackFormat then answers with
// its "dontknow" text instead of asking for page sizes.
const STemplateServices* gTemplateServices = nullptr;

// A page index counted from 1 for display, never overflowing.
int PlusOne(ASInt32 index) { return index == INT32_MAX ? INT32_MAX : index + 1; }

bool HasText(const char* text) { return text != nullptr && *text != '\0'; }

// Common start of both kinds of size. The name takes precedence: a size with a name is never
// marked "VELMNoExport", even when anonymous is set, and an unnamed size made without the flag
// gets neither key.
SZvCab* NewPageSizeCab(const char* type, const char* name, bool anonymous) {
  SZvCab* cab = ZvCabNewInner();
  ZvCabPutAtom(cab, "Type", ASAtomFromString(type));
  if (HasText(name)) {
    ZvCabPutStringCopy(cab, "Name", name);
  } else if (anonymous) {
    ZvCabPutBool(cab, "VELMNoExport", true);
  }
  return cab;
}

void PutCreated(SZvCab* cab) {
  char stamp[50];
  ZvCabPutStringCopy(cab, "Created", GetAcrobatTimeStamp(stamp, sizeof stamp));
}

SZvCab* NewBlank(const char* name, bool anonymous, double width, double height) {
  SZvCab* cab = NewPageSizeCab("Blank", name, anonymous);
  ZvCabPutDouble(cab, "Width", width);
  ZvCabPutDouble(cab, "Height", height);
  PutCreated(cab);
  return cab;
}

// pathKey decides whether the file is recorded under "Path" or "DIPath"; the other key stays
// absent. A null path is stored as an empty text, which BackgroundPath later treats as no path.
// "Repeat" is written even when it is 0, so the fallback in PageSizeCabGetRepeat does not apply to
// sizes made here.
SZvCab* NewBackground(const char* name, const char* pathKey, const char* path, ASInt32 from, ASInt32 to, ASInt32 repeat,
                      bool anonymous) {
  SZvCab* cab = NewPageSizeCab("Background", name, anonymous);
  ZvCabPutStringCopy(cab, pathKey, path ? path : "");
  ZvCabPutInt(cab, "From", from);
  ZvCabPutInt(cab, "To", to);
  ZvCabPutInt(cab, "Repeat", repeat);
  PutCreated(cab);
  return cab;
}

// Points as a 16.16 fixed value; at or above 2^31 (in fixed units) the
// largest 32-bit value, negative sizes likewise saturate.
ASFixed PointsToFixedSaturating(double points) {
  // 612 points become 40108032; the upper limit is reached at 32768 points. The tests must precede
  // the cast, because converting a NaN or an out-of-range double to an integer is undefined, and
  // NaN needs its own test since it fails both comparisons.
  const double fixed = points * 65536.0;
  if (std::isnan(fixed)) return 0;
  if (fixed >= 2147483648.0) return 0x7FFFFFFF;
  if (fixed <= -2147483648.0) return static_cast<ASFixed>(0x80000000u);
  return static_cast<ASFixed>(fixed);
}

// Returns a std::string, so the text outlives the local buffer it is formatted in.
std::string SizeText(ASFixed width, ASFixed height) {
  char text[200];
  return FormatPageSize2(text, sizeof text, width, height, CurrentUnits());
}

std::string BlankSizeText(SZvCab* cab) {
  return SizeText(PointsToFixedSaturating(ZvCabGetDouble(cab, "Width", 0)),
                  PointsToFixedSaturating(ZvCabGetDouble(cab, "Height", 0)));
}

// "Path", else "DIPath"; null when neither is a non-empty text.
const char* BackgroundPath(SZvCab* cab) {
  const char* path = ZvCabGetString(cab, "Path");
  if (HasText(path)) return path;
  path = ZvCabGetString(cab, "DIPath");
  return HasText(path) ? path : nullptr;
}

// The part after the last "/", ":" or "\", the whole path when none.
const char* FileNamePart(const char* path) {
  // Every separator moves the start of the name just behind it, so "C:\forms\a4.pdf" gives
  // "a4.pdf" and a path ending in a separator gives an empty name. The result points into the path
  // and lives only as long as it does. Walking bytes works for UTF-8, since these ASCII characters
  // never occur inside a longer sequence.
  const char* name = path;
  for (const char* p = path; *p; ++p)
    if (*p == '/' || *p == ':' || *p == '\\') name = p + 1;
  return name;
}

// Cuts twice: first to limit bytes whatever the buffer holds, then to what fits in size. Nothing
// is written to a null or zero-sized buffer.
void CopyOut(char* out, std::size_t size, const std::string& text, std::size_t limit) {
  if (out == nullptr || size == 0) return;
  std::string cut = text;
  cut.resize(UTF8CutLength(cut.c_str(), cut.size(), limit));
  UTF8CopyTerm(out, size, cut.c_str());
}

// The tolerance absorbs rounding from unit conversion: 210 mm is stored as about 595.2756 and
// equals 595.276. A difference of exactly the tolerance is already unequal, and so is a NaN.
bool NearlyEqual(double a, double b) { return std::fabs(a - b) < kPageSizeTolerance; }

// With swapped set, b's height is read as its width and the other way round, so 612 x 792 matches
// 792 x 612. A missing dimension counts as 0.
bool BlankEqual(SZvCab* a, SZvCab* b, bool swapped) {
  const double aw = ZvCabGetDouble(a, "Width", 0), ah = ZvCabGetDouble(a, "Height", 0);
  const double bw = ZvCabGetDouble(b, swapped ? "Height" : "Width", 0);
  const double bh = ZvCabGetDouble(b, swapped ? "Width" : "Height", 0);
  return NearlyEqual(aw, bw) && NearlyEqual(ah, bh);
}

bool BackgroundEqual(SZvCab* a, SZvCab* b) {
  // Repeat is compared through its getter, so a cabinet without "Repeat" equals one that spells
  // out the full count: From 0, To 4 and no "Repeat" matches a "Repeat" of 5.
  if (ZvCabGetInt(a, "From", 0) != ZvCabGetInt(b, "From", 0) || ZvCabGetInt(a, "To", 0) != ZvCabGetInt(b, "To", 0) ||
      PageSizeCabGetRepeat(a) != PageSizeCabGetRepeat(b))
    return false;
  // When a has a "Path", that key alone decides and "DIPath" is not consulted. The comparison is
  // byte for byte, so two spellings of one file's path are different files here.
  const char* aPath = ZvCabGetString(a, "Path");
  if (aPath != nullptr) {
    const char* bPath = ZvCabGetString(b, "Path");
    return bPath != nullptr && std::strcmp(aPath, bPath) == 0;
  }
  const char* aDI = ZvCabGetString(a, "DIPath");
  const char* bDI = ZvCabGetString(b, "DIPath");
  // At least one text is null here, so the pointers are equal only when both are absent, which
  // counts as a match.
  if (aDI == nullptr || bDI == nullptr) return aDI == bDI;
  return std::strcmp(aDI, bDI) == 0;
}

// The page-size sub-cabinets of a collection (those under numeric keys) in
// key order, with their keys. Named entries, such as a persistent cabinet's
// bookkeeping, are no page sizes.
template <typename Visit>
void ForEachSize(SZvCab* coll, Visit visit) {
  if (coll == nullptr) return;
  for (SZvCabEntry* e = coll->first; e != nullptr; e = e->next) {
    // The next link is read after the visit, so a visitor must not remove the entry it is given.
    // The delete functions therefore only note the key during the walk and remove the entry
    // afterwards.
    if (e->numericKey >= 0 && e->valueType == zvCabTypeCab && e->value.cab != nullptr) visit(e->key, e->value.cab);
  }
}

// The key of the last entry whose "Name" is exactly the name; null atom when none.
ASAtom FindByName(SZvCab* coll, const char* name, SZvCab** found) {
  ASAtom key = ASAtomNull;
  *found = nullptr;
  if (name == nullptr) return key;
  // The walk does not stop at a match; a later entry overwrites an earlier one, which is what
  // makes the last one win.
  ForEachSize(coll, [&](ASAtom k, SZvCab* size) {
    const char* n = ZvCabGetString(size, "Name");
    if (n != nullptr && std::strcmp(n, name) == 0) {
      key = k;
      *found = size;
    }
  });
  return key;
}

// Finds the last unnamed entry whose contents equal the wanted size. Only the entries must be
// anonymous; a name on the wanted size is not looked at.
ASAtom FindAnonByContents(SZvCab* coll, SZvCab* wanted, SZvCab** found) {
  ASAtom key = ASAtomNull;
  *found = nullptr;
  ForEachSize(coll, [&](ASAtom k, SZvCab* size) {
    if (PageSizeCabIsAnon(size) && PageSizeCabContentsEqual(size, wanted)) {
      key = k;
      *found = size;
    }
  });
  return key;
}

}  // namespace

// ---- Template services

void SetPageSizeTemplateServices(const STemplateServices* services) { gTemplateServices = services; }
const STemplateServices* PageSizeTemplateServices() { return gTemplateServices; }

// ---- Making

SZvCab* NewPageSizeCabBlankPoints(const char* name, bool anonymous, double width, double height) {
  return NewBlank(name, anonymous, width, height);
}
SZvCab* NewPageSizeCabBlankInches(const char* name, bool anonymous, double width, double height) {
  return NewBlank(name, anonymous, width * kPointsPerInch, height * kPointsPerInch);
}
SZvCab* NewPageSizeCabBlankMm(const char* name, bool anonymous, double width, double height) {
  return NewBlank(name, anonymous, width * kPointsPerMm, height * kPointsPerMm);
}
SZvCab* NewPageSizeBackgroundFromUtf8Path(const char* name, const char* path, ASInt32 from, ASInt32 to, ASInt32 repeat,
                                          bool anonymous) {
  return NewBackground(name, "Path", path, from, to, repeat, anonymous);
}
SZvCab* NewPageSizeBackgroundFromUtf8DIPath(const char* name, const char* diPath, ASInt32 from, ASInt32 to,
                                            ASInt32 repeat, bool anonymous) {
  return NewBackground(name, "DIPath", diPath, from, to, repeat, anonymous);
}

// ---- Reading

ASInt32 PageSizeCabGetType(SZvCab* cab) {
  // Atoms are unique per text, so comparing them compares the type names. Everything except
  // "Background" reads as blank, which makes PageSizeCabIsBlankPage and PageSizeCabIsBackground
  // exact opposites.
  const ASAtom type = ZvCabGetAtom(cab, "Type", ASAtomNull);
  return type != ASAtomNull && type == ASAtomFromString("Background") ? kPageSizeBackground : kPageSizeBlank;
}
bool PageSizeCabIsBlankPage(SZvCab* cab) { return PageSizeCabGetType(cab) == kPageSizeBlank; }
bool PageSizeCabIsBackground(SZvCab* cab) { return PageSizeCabGetType(cab) == kPageSizeBackground; }
bool PageSizeCabIsSystem(SZvCab* cab) { return ZvCabGetBool(cab, "System", false) != 0; }
bool PageSizeCabIsAnon(SZvCab* cab) { return !HasText(ZvCabGetString(cab, "Name")); }
const char* PageSizeCabGetName(SZvCab* cab) { return ZvCabGetString(cab, "Name"); }

ASInt32 PageSizeCabGetRepeat(SZvCab* cab) {
  // Computed in 64 bits because the count can leave the 32-bit range: From 0 and To INT32_MAX make
  // 2^31 pages, which is then clamped to INT32_MAX. Pages 2 to 6 give 5. A stored "Repeat" of 0 is
  // returned as 0 and does not trigger the fallback.
  const ASInt64 all = static_cast<ASInt64>(ZvCabGetInt(cab, "To", 0)) - ZvCabGetInt(cab, "From", 0) + 1;
  const ASInt32 fallback = all > INT32_MAX ? INT32_MAX : (all < INT32_MIN ? INT32_MIN : static_cast<ASInt32>(all));
  return ZvCabGetInt(cab, "Repeat", fallback);
}

// ---- Display texts

void PageSizeCabShortFormat(SZvCab* cab, char* out, std::size_t size) {
  std::string text;
  const char* name = PageSizeCabGetName(cab);
  if (PageSizeCabIsBlankPage(cab)) {
    if (HasText(name)) {
      std::string shortName = name;
      // Cutting the name to 899 bytes leaves 100 of the final 999 for the size and the message's
      // own words; otherwise a very long name could push the size off the end.
      shortName.resize(UTF8CutLength(shortName.c_str(), shortName.size(), 899));
      text = FormatSystemMessage("uicustsz.pagenameandsize", {shortName, BlankSizeText(cab)});
    } else {
      text = BlankSizeText(cab);
    }
  } else if (HasText(name)) {
    text = name;
  } else if (const char* path = BackgroundPath(cab)) {
    const ASInt32 from = ZvCabGetInt(cab, "From", 0), to = ZvCabGetInt(cab, "To", 0);
    text = std::string(FileNamePart(path)) + FormatSystemMessage("uicustsz.shortpage", {PlusOne(from)});
    // A single page is shown once: From 4, To 4 names only page 5, while From 0, To 2 names pages
    // 1 and 3.
    if (from != to) text += FormatSystemMessage("uicustsz.shortpageto", {PlusOne(to)});
  } else {
    text = kMissingFilename;
  }
  CopyOut(out, size, text, 999);
}

// Unlike the short text, this one leaves out the size's name, for both kinds.
void PageSizeCabLongFormat(SZvCab* cab, char* out, std::size_t size) {
  std::string text;
  if (PageSizeCabIsBlankPage(cab)) {
    text = FormatSystemMessage("uicustsz.blanksheets", {BlankSizeText(cab)});
  } else if (const char* path = BackgroundPath(cab)) {
    const ASInt32 from = ZvCabGetInt(cab, "From", 0), to = ZvCabGetInt(cab, "To", 0);
    const ASInt32 repeat = PageSizeCabGetRepeat(cab);
    // Decides which wording fits. For From 0 and To 9, a repeat of 0 says the pages are used once,
    // 10 says all are repeated, and 3 says that of pages 1 to 10 the last 3 repeat. The sum is
    // 64-bit so that extreme page numbers cannot overflow it.
    const long long all = static_cast<long long>(to) - from + 1;
    text = std::string(GetSystemMessage("uicustsz.backgroundsfrom")) + path;
    if (repeat == 0) {
      text += FormatSystemMessage("uicustsz.pagesonce", {PlusOne(from), PlusOne(to)});
    } else if (repeat == all) {
      text += FormatSystemMessage("uicustsz.pagesrepeated", {PlusOne(from), PlusOne(to)});
    } else {
      text += FormatSystemMessage("uicustsz.pagesrepeatlastn", {PlusOne(from), PlusOne(to), repeat});
    }
  } else {
    text = kMissingFilename;
  }
  CopyOut(out, size, text, 999);
}

void PageSizeCabFeedbackFormat(SZvCab* cab, char* out, std::size_t size) {
  if (!PageSizeCabIsBackground(cab)) {
    // The buffer is still written, so the caller gets a terminated empty text and not its old
    // contents.
    CopyOut(out, size, "", 999);
    return;
  }
  STemplateInfo info{};
  const char* utf8 = ZvCabGetString(cab, "Path");
  info.pathKind = kTemplatePathUtf8;
  // The same preference as in BackgroundPath, but the services must also be told which kind of
  // path they get. With neither key filled, they get an empty path marked as device-independent.
  if (!HasText(utf8)) {
    utf8 = ZvCabGetString(cab, "DIPath");
    info.pathKind = kTemplatePathDI;
  }
  info.utf8Path = utf8 ? utf8 : "";
  // Native text and UTF-8 are the same on this platform.
  info.nativePath = info.utf8Path;
  info.from = ZvCabGetInt(cab, "From", 0);
  info.to = ZvCabGetInt(cab, "To", 0);
  info.repeat = PageSizeCabGetRepeat(cab);

  const STemplateServices* services = gTemplateServices;
  std::string text = GetSystemMessage("uicustsz.dontknow");
  if (services != nullptr) {
    try {
      // The description grows in a separate string and replaces the "dontknow" text only once it
      // is complete. An exception halfway, or a width or height of 0, thus leaves no partial
      // sentence behind.
      std::string known =
          GetSystemMessage(services->allSameSize(&info, true) ? "uicustsz.pagessize" : "uicustsz.firstpagesize");
      ASFixed width = 0, height = 0;
      services->pageSize(&info, 0, true, &width, &height);
      if (width != 0 && height != 0) {
        known += SizeText(width, height);
        // A square page gets neither word.
        if (width < height) known += GetSystemMessage("uicustsz.tall");
        if (width > height) known += GetSystemMessage("uicustsz.wide");
        const ASInt32 sheets = services->maxPages(&info);
        // Above 29999 sheets the count is left out, but the size is still reported.
        if (sheets <= 29999) {
          known += FormatSystemMessage("uicustsz.maxsheets", {sheets});
          known += GetSystemMessage(sheets == 1 ? "uicustsz.maxsheetssingle" : "uicustsz.maxsheetsplural");
        }
        text = known;
      }
    } catch (const HostException&) {
      // An unreadable background is described as not known.
    }
    // Runs after success and after a HostException alike, with the same info the other calls
    // received. The release entry is optional.
    if (services->release) services->release(&info);
  }
  CopyOut(out, size, text, 999);
}

// ---- Comparison

bool PageSizeCabNameEqual(SZvCab* a, SZvCab* b) {
  if (a == nullptr || b == nullptr) return false;
  const char* an = PageSizeCabGetName(a);
  const char* bn = PageSizeCabGetName(b);
  // Two anonymous sizes never match by name: an empty first name is refused, and an empty second
  // one then differs from the first.
  return an != nullptr && bn != nullptr && *an != '\0' && std::strcmp(an, bn) == 0;
}

// Sizes of different type are never equal. Name, creation date and the "System" mark play no part,
// so a named and an anonymous size can have equal contents.
bool PageSizeCabContentsEqual(SZvCab* a, SZvCab* b) {
  if (PageSizeCabIsBlankPage(a)) return PageSizeCabIsBlankPage(b) && BlankEqual(a, b, false);
  return PageSizeCabIsBackground(b) && BackgroundEqual(a, b);
}

bool PageSizeCabContentsEqualSwapped(SZvCab* a, SZvCab* b) {
  if (PageSizeCabIsBlankPage(a)) return PageSizeCabIsBlankPage(b) && BlankEqual(a, b, true);
  // Backgrounds have no width and height of their own to exchange, so they compare as usual.
  return PageSizeCabContentsEqual(a, b);
}

// ---- Collection edits

bool PageSizeCollectionNameIsSystem(SZvCab* coll, const char* name) {
  // Needed before the lookup, because FindByName would match an empty name with an entry that
  // stores an empty "Name".
  if (!HasText(name)) return false;
  SZvCab* found = nullptr;
  FindByName(coll, name, &found);
  return found != nullptr && PageSizeCabIsSystem(found);
}

bool PageSizeCollectionDeleteByName(SZvCab* coll, const char* name) {
  SZvCab* found = nullptr;
  const ASAtom key = FindByName(coll, name, &found);
  // Only the last entry of that name is considered: if it is a System size nothing is removed,
  // even when an earlier entry has the same name.
  if (found == nullptr || PageSizeCabIsSystem(found)) return false;
  ZvCabRemove(coll, ASAtomGetString(key));
  return true;
}

bool PageSizeCollectionDeleteAnonByContents(SZvCab* coll, SZvCab* size) {
  SZvCab* found = nullptr;
  const ASAtom key = FindAnonByContents(coll, size, &found);
  if (found == nullptr || PageSizeCabIsSystem(found)) return false;
  ZvCabRemove(coll, ASAtomGetString(key));
  return true;
}

bool PageSizeCollectionAddOrReplace(SZvCab* coll, SZvCab* size) {
  const char* name = PageSizeCabGetName(size);
  if (HasText(name)) {
    // Must come before the delete, which merely returns false for a System size; without this test
    // the new size would be added beside the System one under the same name. The delete may also
    // remove the entry a caller is holding, so a size already in the collection has to be passed
    // as a copy, as PageSizeCollectionReplacePath does.
    if (PageSizeCollectionNameIsSystem(coll, name)) return false;
    PageSizeCollectionDeleteByName(coll, name);
  }
  ZvCabPutCabAnon(coll, size);
  return true;
}

bool PageSizeCollectionReplacePath(SZvCab* coll, SZvCab* size, const char* path) {
  // The size may itself be an entry of coll, as when called from
  // PageSizeCollectionReplacePathByName, and that entry is removed during the replacement; working
  // on a copy keeps the data alive. An anonymous size has no name to replace by, so its copy is
  // added beside the old entry.
  ZvCabPtr copy(ZvCabDup(size));
  // If the old "DIPath" stayed, BackgroundPath would fall back to it whenever the new path is
  // empty.
  ZvCabRemove(copy.get(), "DIPath");
  ZvCabPutStringCopy(copy.get(), "Path", path ? path : "");
  // On refusal the holder still owns the copy and frees it; on success it must let go, or the
  // collection's entry would be freed under it.
  if (!PageSizeCollectionAddOrReplace(coll, copy.get())) return false;
  copy.release();  // the collection holds it now
  return true;
}

bool PageSizeCollectionReplacePathByName(SZvCab* coll, const char* name, const char* path) {
  SZvCab* found = nullptr;
  FindByName(coll, name, &found);
  return found != nullptr && PageSizeCollectionReplacePath(coll, found, path);
}

void PageSizeCollAppendAsSystem(SZvCab* from, SZvCab* to) {
  ForEachSize(from, [&](ASAtom, SZvCab* size) {
    const char* name = PageSizeCabGetName(size);
    if (name == nullptr) return;
    SZvCab* existing = nullptr;
    // The target is searched anew for each entry, copies added earlier in this walk included. When
    // the source holds a name twice, its first entry is therefore the one taken.
    FindByName(to, name, &existing);
    if (existing != nullptr) return;
    SZvCab* copy = ZvCabDup(size);
    // The mark goes on the copy, so the source's entry stays an ordinary size.
    ZvCabPutBool(copy, "System", true);
    ZvCabPutCabAnon(to, copy);
  });
}

void PageSizeCollAppendCopies(SZvCab* from, SZvCab* to) {
  // Nothing is checked for duplicates: calling this twice appends two copies of each size.
  ForEachSize(from, [&](ASAtom, SZvCab* size) { ZvCabPutCabAnon(to, ZvCabDup(size)); });
}

void PageSizeCollCopyNamedNonSystem(SZvCab* from, SZvCab* to) {
  ForEachSize(from, [&](ASAtom, SZvCab* size) {
    // Filters on the source only; a name the target already has is appended again.
    if (PageSizeCabIsAnon(size) || PageSizeCabIsSystem(size)) return;
    ZvCabPutCabAnon(to, ZvCabDup(size));
  });
}
