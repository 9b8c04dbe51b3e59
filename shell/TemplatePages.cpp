// Template documents and template pages: the one-entry cache of the last
// background file, the sizes of template pages, and inserting them (see
// Templates.h).
#include <algorithm>
#include <cstdlib>
#include <string>

#include "core/glue/Holders.h"
#include "core/messages/MessageOutput.h"
#include "core/messages/MessageTable.h"
#include "core/mfutil/MfDocPaths.h"
#include "engine/ImposeSettings.h"
#include "engine/NupSheets.h"
#include "host/api/HostException.h"
#include "pdf/PageBoxes.h"
#include "pdf/docinfo/DocProtection.h"
#include "pdf/pagesizes/PageSizeTemplateSeam.h"
#include "pdf/stamps/PageStamps.h"
#include "shell/GeneralPrefs.h"
#include "shell/InsertPages.h"
#include "shell/InsertProgress.h"
#include "shell/Templates.h"

namespace {

// 1.0 in 16.16 fixed point, the tolerance TemplateAllSameSize allows between page sizes.
constexpr ASFixed kOnePoint = 0x10000;
constexpr ASUns32 kPermEdit = 0x08;

// The last background document opened for templates and its UTF-8 path.
struct STemplateDocCache {
  PDDoc doc = nullptr;
  // Kept as an atom, so CachedTemplatePDDoc finds a hit by comparing atoms, which are equal
  // exactly when the texts are.
  ASAtom path = ASAtomNull;
};

STemplateDocCache& Cache() {
  static STemplateDocCache cache;
  return cache;
}

// Takes ownership of doc. The new entry is in place before the previous document is closed, so the
// cache never names a closed document, even if closing raises.
void AddPDDocToTemplateCache(PDDoc doc, const char* path) {
  STemplateDocCache& cache = Cache();
  PDDoc previous = cache.doc;
  cache.doc = doc;
  cache.path = ASAtomFromString(path);
  if (previous) PDDocClose(previous);
}

ASErrorCode Registered(const char* text) { return ASRegisterErrorString(ErrAlways, text); }

// Each accessor registers its code in a function-local static, so one call to each here registers
// all four before InsertTemplatePageIntoDoc can raise one. The returned codes are not needed.
void RegisterTemplateErrors() {
  TemplateCantOpenError();
  TemplateExhaustedError();
  TemplateProtectedError();
  TemplateXfaError();
}

// The services the page-size collection and the engine ask of templates.
bool ServiceAllSameSize(STemplateInfo* info, bool allowOpen) { return TemplateAllSameSize(info, allowOpen); }
void ServicePageSize(STemplateInfo* info, ASInt32 index, bool allowOpen, ASFixed* width, ASFixed* height) {
  TemplatePageSize(info, index, allowOpen, width, height);
}
ASInt32 ServiceMaxPages(STemplateInfo* info) { return TemplateMaxPages(info); }
// The cache, not the record, owns the document.
void ServiceRelease(STemplateInfo* info) { info->cache = nullptr; }
PDDoc EngineTemplateBackground(STemplateInfo* info) { return CachedTemplatePDDoc(info, true); }

// The n-up and step-and-repeat sheets on background pages: the pages of the
// range go in after the document's last page (template page j is the range's
// j-th), each sheet draws the one its number gives, and PDF/X preservation may
// refuse the file (an unreadable file is refused later, when it is inserted).
ASInt32 NupInsertBackgroundPages(PDDoc doc, STemplateInfo* info, ASInt32 afterPage, ASInt32 count) {
  // The insertion point moves with j so that each page lands behind the one before it: with
  // afterPage 9 and count 3 the pages go in after 9, 10 and 11 and keep their order. A failure
  // raises out of the loop, so a normal return means that count pages went in.
  for (ASInt32 j = 0; j < count; ++j) InsertTemplatePageIntoDoc(doc, afterPage + j, info, j);
  return count;
}
bool NupBackgroundAcceptable(PDDoc doc, STemplateInfo* info) {
  // Null also stands for a blank template, which has no file to check.
  PDDoc background = CachedTemplatePDDoc(info, false);
  return background == nullptr || VerifyBackgroundBeforeImposition(doc, background);
}

}  // namespace

ASErrorCode TemplateCantOpenError() {
  static const ASErrorCode code = Registered("<MREF:imputil2.exception.cantopentemplate>");
  return code;
}
ASErrorCode TemplateProtectedError() {
  static const ASErrorCode code = Registered("<MREF:imputil2.exception.templateprotected>");
  return code;
}
ASErrorCode TemplateXfaError() {
  static const ASErrorCode code = Registered("<MREF:imputil2.exception.templatexfa>");
  return code;
}

// The returned document stays usable only until a template with another path is opened or the
// cache is released, because the cache holds one document. Callers that work with two templates in
// turn must ask again instead of keeping the pointer.
PDDoc CachedTemplatePDDoc(STemplateInfo* info, bool reportErrors) {
  if (info == nullptr || info->blank || info->utf8Path.empty()) return nullptr;
  STemplateDocCache& cache = Cache();
  // Tested before openFailed, so a record whose own attempt failed still gets the document when
  // another record has since opened the same path.
  if (cache.doc != nullptr && cache.path == ASAtomFromString(info->utf8Path.c_str())) return cache.doc;
  if (info->openFailed) return nullptr;
  PDDoc doc = info->pathKind == kTemplatePathUtf8
                  ? OpenExistingPDDocFromUtf8Path(info->utf8Path.c_str(), reportErrors)
                  : OpenExistingPDDocFromUtf8DIPath(info->utf8Path.c_str(), reportErrors);
  if (doc == nullptr) {
    info->openFailed = true;
    return nullptr;
  }
  AddPDDocToTemplateCache(doc, info->utf8Path.c_str());
  return doc;
}

void ReleaseTemplateDocumentCache() {
  STemplateDocCache& cache = Cache();
  PDDoc doc = cache.doc;
  // The entry is emptied before the close, so nothing can fetch the document from the cache while
  // it is going away.
  cache = STemplateDocCache{};
  if (doc) PDDocClose(doc);
}

void TemplatePageSize(STemplateInfo* info, ASInt32 n, bool reportErrors, ASFixed* width, ASFixed* height) {
  *width = *height = 0;
  if (info == nullptr) return;
  if (info->blank) {
    *width = info->blankWidth;
    *height = info->blankHeight;
    return;
  }
  // An exhausted sequence gives -1 here, and the next line then leaves the file unopened. The size
  // stays 0, 0, as it does for a page beyond the end of the file.
  const ASInt32 offset = TemplateSequenceToZeroBasedPageOffset(info, n);
  PDDoc doc = offset < 0 ? nullptr : CachedTemplatePDDoc(info, reportErrors);
  const ASInt32 page = info->from + offset;
  if (doc == nullptr || page < 0 || page >= PDDocGetNumPages(doc)) return;
  ASFixedPoint size{};
  GetTranslatedPageSizeByPageNum(doc, page, &size, kSizeCropBox);
  *width = size.h;
  *height = size.v;
}

bool TemplateAllSameSize(STemplateInfo* info, bool reportErrors) {
  if (info == nullptr) return false;
  if (info->blank) return true;
  PDDoc doc = CachedTemplatePDDoc(info, reportErrors);
  if (doc == nullptr) return false;
  // The range may reach past the end of the file, so only pages that exist are compared: a range
  // up to page index 9 in a 6-page file stops at index 5. A range that starts beyond the end
  // answers false.
  const ASInt32 last = std::min(info->to, PDDocGetNumPages(doc) - 1);
  if (info->from < 0 || info->from > last) return false;
  ASFixedPoint first{};
  GetTranslatedPageSizeByPageNum(doc, info->from, &first, kSizeCropBox);
  for (ASInt32 page = info->from + 1; page <= last; ++page) {
    ASFixedPoint size{};
    GetTranslatedPageSizeByPageNum(doc, page, &size, kSizeCropBox);
    // Each page is compared with the first, not with its neighbour, so a slow drift is noticed:
    // widths of 612, 612.8 and 613.6 points fail at the third. A difference of exactly one point
    // passes. The subtraction is done in 64 bits because two 32-bit values can differ by more than
    // 32 bits hold.
    if (std::abs(static_cast<long long>(size.h) - first.h) > kOnePoint ||
        std::abs(static_cast<long long>(size.v) - first.v) > kOnePoint)
      return false;
  }
  return true;
}

// info must not be null. ASRaise does not return, so each check can rely on those before it, and
// nothing has been inserted when one of them raises.
void InsertTemplatePageIntoDoc(PDDoc target, ASInt32 after, STemplateInfo* info, ASInt32 n) {
  RegisterTemplateErrors();
  if (info->blank) {
    ASInt32 first = 0;
    InsertBlankPages(nullptr, target, info->blankWidth, info->blankHeight, CosNewNull(), kInsertAfterNum, 1, after,
                     false, &first, 0);
    return;
  }
  PDDoc doc = CachedTemplatePDDoc(info, true);
  if (doc == nullptr) ASRaise(TemplateCantOpenError());
  const ASInt32 offset = TemplateSequenceToZeroBasedPageOffset(info, n);
  if (offset < 0) ASRaise(TemplateExhaustedError());
  if (PDDocIsXFA(doc)) ASRaise(TemplateXfaError());
  if ((static_cast<ASUns32>(PDDocGetPermissions(doc)) & kPermEdit) == 0) ASRaise(TemplateProtectedError());
  const ASInt32 page = info->from + offset;
  // The range comes from the settings, not from the file, so an offset that is valid in the
  // sequence can still point past the file's last page. That counts as exhausted too.
  if (page < 0 || page >= PDDocGetNumPages(doc)) ASRaise(TemplateExhaustedError());
  PDDocInsertAndStampPages(target, after, doc, page, 1, 0, nullptr, nullptr, nullptr, nullptr, nullptr, false, false,
                           false);
}

bool InsertTemplatePages(AVPageView view, PDDoc doc, STemplateInfo* info, ASInt32 firstTemplatePage, EInsertWhere where,
                         ASInt32 count, ASInt32 pageIndex, bool showProgress, bool showStatus, ASInt32* firstNewPage,
                         ASInt32 repeatInterval) {
  if (count < 1) return true;
  // A document made here is closed unless it was handed on.
  PDDocPtr made;
  PDDoc target = doc;
  // kInsertNewDoc makes a new document even when the caller passed one; the passed document is
  // then left alone.
  if (target == nullptr || where == kInsertNewDoc) {
    made = NewInsertionDocument();
    target = made.get();
  }
  // In a new document the index is -1, so the first page goes in at the very front, unless the
  // caller asked for a page number.
  ASInt32 index =
      made ? (where == kInsertAfterNum ? pageIndex : -1) : InsertWhereToPageNumBeforeEx(view, target, where, pageIndex);
  if (where == kInsertAfterNum && index >= PDDocGetNumPages(target)) return false;
  // Also false, with nothing inserted, when the new pages would exceed the page limit. Up to here
  // firstNewPage is untouched.
  if (!InsertCountWithinLimit(count, index, repeatInterval, PDDocGetNumPages(target))) return false;
  if (firstNewPage) *firstNewPage = index + 1;
  const ASInt32 groups = std::max<ASInt32>(1, repeatInterval);
  SInsertProgress progress(
      showStatus || showProgress,
      FormatSystemMessageCount("imputil2.stat.insertingpage", "imputil2.stat.insertingpages", count, {count}),
      count > 0x7FFFFFFF / groups ? 0x7FFFFFFF : count * groups);
  // Must be noted before the loop, since InsertNextGroupIndex moves index on from group to group.
  const bool fromStart = index < 0;
  bool done = true;
  ASInt32 total = 0;
  for (;;) {
    // A separate counter walks through the group, because index has to keep the group's starting
    // point for the step to the next group.
    ASInt32 after = index;
    for (ASInt32 j = 0; j < count; ++j) {
      // Cancelling is asked for only with showStatus. Pages inserted before the cancel stay in the
      // document.
      if (showStatus && progress.Cancelled()) {
        ErrMessageUTF8(FormatSystemMessage("imputil2.templateinsertioncancelled", {j}).c_str());
        done = false;
        break;
      }
      InsertTemplatePageIntoDoc(target, after, info, firstTemplatePage + j);
      ++after;
      progress.Set(++total);
    }
    // The page count is read again for each group, as the group just inserted has made the
    // document longer.
    if (!done || !InsertNextGroupIndex(&index, count, repeatInterval, PDDocGetNumPages(target), fromStart)) break;
  }
  if (made) {
    // Ownership leaves the holder before the document is opened, so a failed opening has to close
    // it by hand. A cancelled run comes here too: its new document is shown with the pages it has,
    // and the answer is still false.
    PDDoc shown = made.release();
    if (OpenInsertionDocument(shown, "imputil2.title.templatedocument") == nullptr) {
      PDDocClose(shown);
      return false;
    }
  }
  return done;
}

void RegisterTemplateServices() {
  static const STemplateServices services = {&ServiceAllSameSize, &ServicePageSize, &ServiceMaxPages, &ServiceRelease};
  SetPageSizeTemplateServices(&services);
  // Static because the engine is given its address, and not const because the bleed prompt is
  // filled in below. On a second call the current hooks are this very object, so its prompt is
  // kept.
  static SImposeSettingsHooks hooks = {&FillCabForPerImpositionPrefs, &SetPerImpositionPrefsFromCab, nullptr,
                                       &EngineTemplateBackground};
  // The bleed prompt lives above the shell and may be installed already.
  if (const SImposeSettingsHooks* current = GetImposeSettingsHooks(); current != nullptr && current != &hooks)
    hooks.bleedPrompt = current->bleedPrompt;
  SetImposeSettingsHooks(&hooks);
  static const SNupBackgroundServices nupBackgrounds = {
      &NupInsertBackgroundPages, &TemplateSequenceToZeroBasedPageOffset, &NupBackgroundAcceptable};
  SetNupBackgroundServices(&nupBackgrounds);
}
