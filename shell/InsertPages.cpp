// Inserting blank pages and the pages of other files (see InsertPages.h).
#include "shell/InsertPages.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "commands/CommandSeams.h"
#include "commands/ProcMan.h"
#include "core/cabinet/ZvCabValues.h"
#include "core/glue/Holders.h"
#include "core/glue/TextGlue.h"
#include "core/messages/MessageOutput.h"
#include "core/messages/MessageTable.h"
#include "core/mfutil/MfDocPaths.h"
#include "engine/ImposeSettings.h"
#include "host/api/HostException.h"
#include "pdf/Matrices.h"
#include "pdf/PageAccess.h"
#include "pdf/PageBoxes.h"
#include "pdf/docinfo/DocProtection.h"
#include "pdf/docutil/DocUtilities.h"
#include "pdf/pageinsert/PageInsertion.h"
#include "pdf/pdfx/PdfX.h"
#include "shell/ExportedPageSize.h"
#include "shell/GeneralPrefs.h"
#include "shell/InsertProgress.h"
#include "shell/SampleDocument.h"
#include "shell/Templates.h"

namespace {

// Counts the new documents opened in this run; NextNewDocumentNumber raises it before answering,
// so the first title gets 1.
ASInt32 gNewDocumentNumber = 0;

// The order is that of EInsertWhere: InsertWhereFromCab casts the position found here straight to
// the enum, so a name added or moved here needs the same change there, and the count of 6 it
// passes as well.
constexpr const char* kWhereNames[] = {"BeforeCur", "AfterCur", "AtStart", "AtEnd", "NewDoc", "AfterNum"};

// Copies the page dictionary's boxes and rotation onto the new page.
void CopyBoxesFromDict(PDPage page, CosObj source) {
  // The media box is not copied here because the page was already created with it. A Rotate entry
  // that is not an integer leaves the new page's rotation alone.
  CosObj target = PDPageGetCosObj(page);
  const CosObj rotate = CosDictGet(source, ASAtomFromString("Rotate"));
  if (CosObjGetType(rotate) == CosInteger) {
    // Read as viewers read it (450 is 90); values beyond 32 bits arrive
    // clamped to the range's ends and are left out.
    const ASInt32 value = CosIntegerValue(rotate);
    const ASInt32 degrees = NormalisePageRotation(value);
    // The test is on the value as read, not on the normalised degrees, since a clamped value could
    // look like an ordinary angle after normalising.
    if (value != std::numeric_limits<ASInt32>::max() && value != std::numeric_limits<ASInt32>::min())
      CosDictPut(target, ASAtomFromString("Rotate"), CosNewInteger(CosObjGetDoc(target), false, degrees));
  }
  // Each box stands alone: one that is absent or unreadable is skipped and the others are still
  // copied. The rectangles are built anew in the target's document, as the source dictionary may
  // belong to another one.
  for (const char* box : {"CropBox", "ArtBox", "TrimBox", "BleedBox"}) {
    ASFixedRect rect{};
    if (LoadRect(CosDictGet(source, ASAtomFromString(box)), &rect))
      CosDictPut(target, ASAtomFromString(box), MakeRectObject(CosObjGetDoc(target), rect));
  }
}

// The media box of the page dictionary, when it has a readable one.
bool MediaBoxFromDict(CosObj dict, ASFixedRect* box) {
  // The type test comes first, so the null object InsertBlankPagesFromCab passes answers false and
  // leaves the caller's rectangle as it was.
  return CosObjGetType(dict) == CosDict && LoadRect(CosDictGet(dict, ASAtomFromString("MediaBox")), box);
}

PDDoc ViewDoc(AVPageView view) {
  AVDoc doc = view ? AVPageViewGetAVDoc(view) : nullptr;
  return doc ? AVDocGetPDDoc(doc) : nullptr;
}

// The size as shown of the page index (cut to the last page).
void ShownPageSize(PDDoc doc, ASInt32 index, ASFixed* width, ASFixed* height) {
  // The inner max keeps the upper bound from falling below 0 in a document without pages, which
  // std::clamp does not allow. With 10 pages, index 12 becomes 9.
  const ASInt32 count = PDDocGetNumPages(doc);
  ASFixedPoint size{};
  GetTranslatedPageSizeByPageNum(doc, std::clamp(index, 0, std::max(0, count - 1)), &size, kSizeCropBox);
  *width = size.h;
  *height = size.v;
}

// The manual imposition's source pages at the front of the target move
// places that count from the start past them.
ASInt32 ManualImpositionAdjust(EInsertWhere* where, ASInt32* pageIndex) {
  // With 4 source pages held, "AtStart" becomes "AfterNum" with index 3, and "AfterNum" 2 becomes
  // 6. The other places stay as they are. The number held is answered so that callers can take it
  // off the page number they report.
  ASInt32 held = 0;
  if (!InManualImpositionWithSourceInTarget(&held) || held <= 0) return 0;
  if (*where == kInsertAtStart) {
    *where = kInsertAfterNum;
    *pageIndex = held - 1;
  } else if (*where == kInsertAfterNum) {
    *pageIndex += held;
  }
  return held;
}

// Duplicates the inserted block (first pages from start) into the order
// given (indexes into the block). Collated sets go one after another behind
// the block, so the originals never move; otherwise each page, from the
// last to the first, gets its copies directly after itself. False when the
// user cancelled.
bool MakeInsertedCopies(PDDoc target, ASInt32 start, ASInt32 first, const std::vector<ASInt32>& order, bool collate,
                        bool showStatus) {
  // The order lists the originals too, so only its entries beyond the first block are copies still
  // to be made. Every entry must lie in 0 to first - 1, because the code below uses it as an
  // index.
  const ASInt32 extra = static_cast<ASInt32>(order.size()) - first;
  if (extra <= 0) return true;
  SInsertProgress progress(showStatus, FormatSystemMessage("impdoc.status.duplicating", {extra}), extra);
  ASInt32 made = 0;
  if (collate) {
    // Entry k ends up at page start + k, so its copy goes in after start + k - 1, the last page
    // made so far. With start 5 and order {0, 1, 0, 1}, k = 2 copies page 5 behind page 6 and k =
    // 3 copies page 6 behind page 7.
    for (std::size_t k = first; k < order.size(); ++k) {
      PDDocDuplicatePage(target, start + order[k], start + static_cast<ASInt32>(k) - 1, kPageCopyOwnAnnots);
      progress.Set(++made);
      if (progress.Cancelled()) return false;
    }
    return true;
  }
  // Only how often each page occurs matters here, not where it stands in the order: {0, 0, 1, 1}
  // gives two of each.
  std::vector<ASInt32> copiesOf(first, 0);
  for (std::size_t k = 0; k < order.size(); ++k) ++copiesOf[order[k]];
  // Working backwards keeps start + i valid, since copies are only added behind pages still to be
  // handled. The inner loop starts at 1 because the original counts as the first copy. Pages A B
  // become A B B, then A A B B.
  for (ASInt32 i = first - 1; i >= 0; --i) {
    for (ASInt32 c = 1; c < copiesOf[i]; ++c) {
      PDDocDuplicatePage(target, start + i, start + i, kPageCopyOwnAnnots);
      progress.Set(++made);
      if (progress.Cancelled()) return false;
    }
  }
  return true;
}

bool NeedsView(EInsertWhere where) { return where == kInsertBeforeCur || where == kInsertAfterCur; }

}  // namespace

EInsertWhere InsertWhereFromCab(SZvCab* params) {
  return static_cast<EInsertWhere>(PrefsAtomIndex(params, "Where", kWhereNames, 6, kInsertBeforeCur));
}

// Turns a place into the index of the page after which to insert, -1 being the front. With page 4
// showing, "BeforeCur" gives 3 and "AfterCur" gives 4. -1 is also the answer when the view or
// document needed is absent. The "AfterNum" index is passed through unchecked, so callers must
// test its range.
ASInt32 InsertWhereToPageNumBeforeEx(AVPageView view, PDDoc doc, EInsertWhere where, ASInt32 pageIndex) {
  switch (where) {
    case kInsertBeforeCur: return view ? std::max(-1, AVPageViewGetPageNum(view) - 1) : -1;
    case kInsertAfterCur: return view ? AVPageViewGetPageNum(view) : -1;
    case kInsertAtEnd: {
      PDDoc target = doc ? doc : ViewDoc(view);
      return target ? PDDocGetNumPages(target) - 1 : -1;
    }
    case kInsertAfterNum: return pageIndex;
    default: return -1;
  }
}

// Steps from one group's insertion position to the next; pageCount must already include the group
// just inserted. From -1 with groups of 2 and an interval of 3, the next position is 4: two new
// pages and three old ones lie before it. A run begun at the front stops one page earlier, so no
// group follows the last page. On false the index is unchanged.
bool InsertNextGroupIndex(ASInt32* index, ASInt32 groupSize, ASInt32 interval, ASInt32 pageCount, bool fromStart) {
  if (interval < 1) return false;
  // The sum is taken in 64 bits so that large groups or intervals cannot overflow before the
  // comparison.
  const long long next = static_cast<long long>(*index) + groupSize + interval;
  if (next >= pageCount - (fromStart ? 1 : 0)) return false;
  *index = static_cast<ASInt32>(next);
  return true;
}

ASInt32 NextNewDocumentNumber() { return ++gNewDocumentNumber; }

// The caller owns the result. Both insertion routes let go of it only once its window has opened,
// so any earlier return or exception closes it.
PDDocPtr NewInsertionDocument() {
  PDDocPtr doc(PDDocCreate());
  MungeMetadataAfterPDDocCreate(doc.get());
  PDDocSetInfo(doc.get(), "Creator", VFCreator(), static_cast<ASInt32>(std::strlen(VFCreator())));
  return doc;
}

// Each call uses up a number, even when opening fails. The guard frees the title text after the
// open call, also when that raises. On null the document still belongs to the caller.
AVDoc OpenInsertionDocument(PDDoc doc, const char* titleKey) {
  const std::string title = FormatSystemMessage(titleKey, {NextNewDocumentNumber()});
  ASText text = ASTextNewFromUTF8(title.c_str());
  struct STextGuard {
    ASText text;
    ~STextGuard() { ASTextDestroy(text); }
  } guard{text};
  return AVDocOpenFromPDDoc(doc, text);
}

// Plays the insertion through in numbers only, with the same stepping function as the real loop,
// so both arrive at the same groups. For 10 pages, 2 blanks at the front and an interval of 3, the
// groups fall at -1, 4, 9 and 14, a total of 8. It shows the message itself, so a caller just
// stops on false.
bool InsertCountWithinLimit(ASInt32 count, ASInt32 after, ASInt32 repeatInterval, ASInt32 pageCount) {
  long long total = 0;
  ASInt32 index = after;
  const bool fromStart = after < 0;
  for (;;) {
    total += count;
    // The simulated page count is held at the 32-bit maximum, since it is narrowed again on each
    // round.
    pageCount = static_cast<ASInt32>(std::min<long long>(static_cast<long long>(pageCount) + count, 0x7FFFFFFF));
    if (repeatInterval < 1 || !InsertNextGroupIndex(&index, count, repeatInterval, pageCount, fromStart)) break;
  }
  if (total <= kInsertMaxPages) return true;
  ErrMessageUTF8(FormatSystemMessage("insert.err.toomany", {kInsertMaxPages, total}).c_str());
  return false;
}

// All checks come before the first page is made, so a refused request leaves the target untouched.
// A count below 1 succeeds without creating a document or writing firstNewPage. A repeatInterval
// below 1 means a single group.
bool InsertBlankPages(AVPageView view, PDDoc doc, ASFixed width, ASFixed height, CosObj pageDict, EInsertWhere where,
                      ASInt32 count, ASInt32 pageIndex, bool showStatus, ASInt32* firstNewPage,
                      ASInt32 repeatInterval) {
  if (count < 1) return true;
  // The PDF/X state is read from an existing document that will receive the pages; for a new
  // document it stays false.
  const bool pdfx =
      doc != nullptr && where != kInsertNewDoc && gPDFXMode == 1 && GetFilePDFXClassification(doc) != kPDFXNone;
  // A document made here is closed unless it was handed on.
  PDDocPtr made;
  PDDoc target = doc;
  if (target == nullptr || where == kInsertNewDoc) {
    made = NewInsertionDocument();
    target = made.get();
    if (where != kInsertAfterNum) where = kInsertAtStart;
  }
  ASInt32 index =
      made ? (where == kInsertAfterNum ? pageIndex : -1) : InsertWhereToPageNumBeforeEx(view, target, where, pageIndex);
  if (where == kInsertAfterNum && index >= PDDocGetNumPages(target)) return false;
  const ASInt32 groups = std::max<ASInt32>(1, repeatInterval);
  if (!InsertCountWithinLimit(count, index, repeatInterval, PDDocGetNumPages(target))) return false;
  // The fields run left, top, right, bottom. This rectangle at the origin serves unless the page
  // dictionary supplies a media box.
  ASFixedRect mediaBox{0, height, width, 0};
  const bool fromDict = MediaBoxFromDict(pageDict, &mediaBox);
  SInsertProgress progress(
      showStatus,
      FormatSystemMessageCount("imputil1.stat.insertingpage", "imputil1.stat.insertingpages", count, {count}),
      count > 0x7FFFFFFF / groups ? 0x7FFFFFFF : count * groups);
  // The index names the page before the insertion, so the first new page is one further. With
  // repeats this is the first group's page.
  if (firstNewPage) *firstNewPage = index + 1;
  // Must be taken before the loop, which moves index on; the stopping rule depends on where the
  // run began, not on the current position.
  const bool fromStart = index < 0;
  // The group's pages are made once, each at the end of a scratch document,
  // and every group goes in with one insertion: pages made one by one in
  // front of others cost the renumbering of all later pages each.
  PDDocPtr blanks(PDDocCreate());
  for (ASInt32 i = 0; i < count; ++i) {
    // Nothing has reached the target yet, so cancelling here reports 0 pages and a document made
    // for this call is closed.
    if (progress.Cancelled()) {
      ErrMessageUTF8(FormatSystemMessage("imputil1.insertcancelled", {0}).c_str());
      return false;
    }
    PDPagePtr page(ZvPDDocCreatePage(blanks.get(), i - 1, mediaBox));
    if (fromDict) CopyBoxesFromDict(page.get(), pageDict);
    if (pdfx) PDFXImpositionPageSetting(page.get());
  }
  bool done = true;
  ASInt32 made_so_far = 0;
  for (;;) {
    PDDocInsertPagesWithBadStructRecovery(target, index, blanks.get(), 0, count, 0, nullptr, nullptr, nullptr, nullptr);
    made_so_far += count;
    progress.Set(made_so_far);
    // The next position is sought before the cancel test, so a cancel that arrives with the last
    // group does not turn a finished run into a cancelled one. The page count is read afresh
    // because the group has just enlarged it.
    if (!InsertNextGroupIndex(&index, count, repeatInterval, PDDocGetNumPages(target), fromStart)) break;
    if (progress.Cancelled()) {
      ErrMessageUTF8(FormatSystemMessage("imputil1.insertcancelled", {made_so_far}).c_str());
      done = false;
      break;
    }
  }
  // Ownership is given up only after the window has opened; if that fails, the holder closes the
  // document.
  if (made) {
    // A cancelled run still shows what it made.
    if (OpenInsertionDocument(made.get(), "imputil1.title.blankdocument") == nullptr) return false;
    (void)made.release();
  }
  return done;
}

bool InsertBlankPagesFromCab(AVPageView view, PDDoc doc, SZvCab* params, bool showStatus, ASInt32* perGroup,
                             ASInt32* firstNewPage) {
  static const char* const kSizeNames[] = {"SameAsCur", "Custom", "SameAsPage"};
  EInsertWhere where = InsertWhereFromCab(params);
  const ASInt32 count = ZvCabGetInt(params, "Count", -1);
  // Nothing to insert needs no place: the page given is not checked then.
  if (count == 0) return true;
  ASInt32 pageIndex = 0;
  // The page number is tested against the document as the user gave it, before the held source
  // pages shift it.
  if (where == kInsertAfterNum && doc) {
    pageIndex = GetSinglePageRangeElem(params, "PageNum", doc, true);
    if (!ProcManPageIndexExists(pageIndex, doc)) return false;
  }
  const ASInt32 held = ManualImpositionAdjust(&where, &pageIndex);
  // The index follows kSizeNames: 0 takes the current page's size, 1 a size from the parameters
  // and 2 the size of a given page. It also picks the route below: 1 goes to InsertTemplatePages,
  // the others to InsertBlankPages.
  const ASInt32 whatSize = PrefsAtomIndex(params, "WhatSize", kSizeNames, 3, 1);
  ASFixed width = 0, height = 0;
  STemplateInfo info{};
  if (whatSize == 2 || whatSize == 1) {
    if (whatSize == 2) {
      if (doc == nullptr) {
        ErrMessageUTF8(GetSystemMessage("common.err.nopagesize"));
        return false;
      }
      const ASInt32 sizeAsPage = GetSinglePageRangeElem(params, "SizeAsPage", doc, true);
      if (!ProcManPageIndexExists(sizeAsPage, doc)) return false;
      ShownPageSize(doc, sizeAsPage, &width, &height);
    } else if (!ExportedPageSizeFillTemplateInfo(params, "Page", &info, true)) {
      ErrMessageUTF8(GetSystemMessage("common.err.nopagesize"));
      return false;
    }
    if (NeedsView(where) && view == nullptr) {
      ErrMessageUTF8(GetSystemMessage("imputil1.err.current"));
      return false;
    }
  } else {
    // This size comes from the page on view, so a view is needed even when the place, such as
    // "AtEnd", would do without one.
    if (view == nullptr) {
      ErrMessageUTF8(GetSystemMessage("imputil1.err.current"));
      return false;
    }
    ShownPageSize(ViewDoc(view), AVPageViewGetPageNum(view), &width, &height);
  }
  const bool repeat = ZvCabGetBool(params, "Repeat", false);
  ASInt32 number = count;
  // The limit on pages to insert applies only without repeating: a count of 5 with a limit of 3
  // inserts 3. A missing count reads as -1 and so ends below as a success with nothing inserted.
  if (!repeat) number = std::min(count, InsertPageConditionGetMaxToInsert(params, doc ? PDDocGetNumPages(doc) : 0));
  if (perGroup) *perGroup = number;
  if (number <= 0) {
    if (firstNewPage) *firstNewPage = 0;
    return true;
  }
  // An interval of 0 tells the insertion functions to stop after one group.
  const ASInt32 interval = repeat ? ZvCabGetInt(params, "RepeatInterval", 1) : 0;
  ASInt32 first = 0;
  bool done = false;
  if (whatSize == 1)
    done = InsertTemplatePages(view, doc, &info, ZvCabGetInt(params, "Offset", 0), where, number, pageIndex, false,
                               showStatus, &first, interval);
  else
    done = InsertBlankPages(view, doc, width, height, CosNewNull(), where, number, pageIndex, showStatus, &first,
                            interval);
  // Reported without the held source pages: with 4 held, pages put at the start begin at index 4
  // and are reported as 0.
  if (firstNewPage) *firstNewPage = first - held;
  return done;
}

// Raises, before anything changes, when either document is protected; callers wanting a message of
// their own must test first, as InsertFilePages does.
bool JustInsertPages(PDDoc target, ASInt32 after, PDDoc source, bool showStatus, ASInt32 first, ASInt32 count) {
  ExceptionIfPDDocProtected(target);
  ExceptionIfPDDocProtected(source);
  // Kept for the test at the end, which compares the growth of the target with the count asked
  // for.
  const ASInt32 before = PDDocGetNumPages(target);
  bool cancelled = false;
  {
    SInsertProgress progress(
        showStatus,
        FormatSystemMessageCount("imputil1.stat.insertingpage", "imputil1.stat.insertingpages", count, {count}), count);
    // The file's bookmarks come with its pages (after the document's own).
    PDDocInsertPagesWithBadStructRecovery(target, after, source, first, count, PDInsertAll | PDInsertBookmarks,
                                          progress.monitor, progress.monitorData, progress.cancel, progress.cancelData);
    // Read while the progress object still exists; the block then ends it before the PDF/X work.
    cancelled = progress.Cancelled();
  }
  if (gPDFXMode == 1) PreservePDFXIntoImposedDoc(source, target);
  // Without a status display the answer is true whatever the count. With one, a cancel or a page
  // count that did not grow by exactly count answers false.
  if (!showStatus) return true;
  return !cancelled && PDDocGetNumPages(target) == before + count;
}

// A non-empty plain path wins over the device-independent one; with neither the answer is null.
// The caller closes the document.
PDDoc OpenForInsertFile(SZvCab* params, const char* diPathKey, const char* pathKey, bool report, bool* wasOpen) {
  if (wasOpen) *wasOpen = false;
  const char* path = pathKey ? ZvCabGetString(params, pathKey) : nullptr;
  if (path != nullptr && *path != '\0') {
    // Looked up before opening, since afterwards the file would count as open in any case.
    if (wasOpen) *wasOpen = FindOpenPDDocForUtf8Path(path) != nullptr;
    return OpenExistingPDDocFromUtf8Path(path, report);
  }
  const char* diPath = diPathKey ? ZvCabGetString(params, diPathKey) : nullptr;
  if (diPath == nullptr || *diPath == '\0') return nullptr;
  if (wasOpen) *wasOpen = FindOpenPDDocForUtf8DIPath(diPath) != nullptr;
  return OpenExistingPDDocFromUtf8DIPath(diPath, report);
}

// The static registers the error string on the first call only; later calls answer the same code.
ASErrorCode InsertNoFileError() {
  static const ASErrorCode code = ASRegisterErrorString(ErrAlways, "<MREF:common.err.nofile>");
  return code;
}

// Works in three steps: append the file's pages, repeat that block at the end until enough pages
// exist, then move them into place. The file is thus read once, and the position arithmetic starts
// only when all pages are there.
bool InsertFilePagesWithRepeat(PDDoc target, ASInt32 after, SZvCab* params, PDDoc source, ASInt32 first, ASInt32 last,
                               bool showStatus) {
  const ASInt32 length = last - first + 1;
  if (length <= 0) return true;
  const bool entire = ZvCabGetBool(params, "InsertEntireFile", true);
  // No pages an insertion (0 or less) inserts nothing.
  const ASInt32 perInsertion = entire ? length : std::min(ZvCabGetInt(params, "PagesPerFileInsertion", 1), length);
  const ASInt32 interval = std::max(1, ZvCabGetInt(params, "RepeatInterval", 1));
  const ASInt32 pages = PDDocGetNumPages(target);
  const ASInt32 groups = SpreadInsertionGroups(pages, after, interval);
  const long long product = static_cast<long long>(groups) * perInsertion;
  // Without repeating the file, the pages stop when the range is used up: 5 groups of 1 page from
  // a 3-page range want 5 pages with repeating and 3 without.
  long long wanted =
      (ZvCabGetBool(params, "RepeatFile", true) || entire) ? product : std::min<long long>(product, length);
  // Keeps the target's final page count within 32 bits.
  wanted = std::min<long long>(wanted, 0x7FFFFFFF - pages);
  if (wanted <= 0) return true;
  // Takes no more from the file than will be used: 2 pages wanted from a range of 10 append just
  // 2.
  const ASInt32 firstBlock = static_cast<ASInt32>(std::min<long long>(wanted, length));
  if (!JustInsertPages(target, pages - 1, source, showStatus, first, firstBlock)) return false;
  // The appended block grows to the pages wanted by repeating itself.
  if (wanted > firstBlock) {
    SInsertProgress progress(showStatus,
                             FormatSystemMessage("impdoc.status.duplicating", {static_cast<ASInt32>(wanted)}),
                             static_cast<ASInt32>(wanted - firstBlock));
    for (long long k = firstBlock; k < wanted; ++k) {
      // A cancel here leaves the pages appended so far at the end of the target; InsertFilePages
      // includes them in the count it reports.
      if (progress.Cancelled()) return false;
      const ASInt32 count = PDDocGetNumPages(target);
      // The remainder walks round the first block: with 2 pages in it, the third page wanted
      // copies the first again. Each copy goes behind the current last page, which keeps the
      // appended pages in order.
      PDDocDuplicatePage(target, pages + static_cast<ASInt32>((k - firstBlock) % firstBlock), count - 1,
                         kPageCopyOwnAnnots);
      progress.Set(static_cast<ASInt32>(k - firstBlock + 1));
    }
  }
  // Then the appended pages move into place, v after the position, then
  // every interval of the target's own pages.
  SInsertProgress progress(showStatus, GetSystemMessage("pagemg.7.status.shuffling"), static_cast<ASInt32>(wanted));
  // Take 6 own pages, after = 1, an interval of 2, one page per group and A B A appended. The
  // moves go behind 1, 4 and 7 and give p0 p1 A p2 p3 B p4 p5 A.
  ASInt32 position = after;
  ASInt32 nextAppended = pages;  // the appended pages stay at the end, in order
  long long moved = 0;
  for (ASInt32 g = 0; g < groups && moved < wanted; ++g) {
    for (ASInt32 i = 0; i < perInsertion && moved < wanted; ++i) {
      PDDocMovePage(target, position, nextAppended);
      ++position;
      // Moving a page forward from the end leaves the pages behind it at their old indexes, so the
      // next appended page is simply one further.
      ++nextAppended;
      ++moved;
      progress.Set(static_cast<ASInt32>(moved));
    }
    position += interval;
  }
  return true;
}

// Raises when neither path key is present; other refusals answer false. The tests on the file come
// before any change to the target.
bool InsertFilePages(PDDoc target, ASInt32 after, SZvCab* params, bool showStatus, ASInt32* inserted) {
  if (inserted) *inserted = 0;
  if (ZvCabGetString(params, "Path") == nullptr && ZvCabGetString(params, "DIPath") == nullptr)
    ASRaise(InsertNoFileError());
  const ASInt32 copies = ZvCabGetInt(params, "Copies", 1);
  if (copies < 1) return false;
  // The file is named in what goes wrong with it: one that is not there, and
  // one whose pages may not be taken.
  std::string name;
  if (GetUtf8PathNameFromDIPathPathPair(params, "DIPath", "Path", &name)) {
    std::error_code error;
    // The overload with an error code keeps a failed lookup from throwing.
    if (!std::filesystem::exists(std::filesystem::path(name), error)) {
      ErrMessageUTF8(FormatSystemMessage("insert.err.file.missing", {name}).c_str());
      return false;
    }
  }
  bool wasOpen = false;
  PDDoc file = OpenForInsertFile(params, "DIPath", "Path", true, &wasOpen);
  if (file == nullptr) return false;
  // Closes the file on every early return and when an insertion raises.
  struct SFileCloser {
    PDDoc doc;
    ~SFileCloser() {
      if (doc) PDDocClose(doc);
    }
  } closer{file};
  try {
    // Caught here so that the message can name the file and tell XFA from other protection;
    // JustInsertPages would raise the same without the name.
    ExceptionIfPDDocProtected(file);
  } catch (const HostException& e) {
    const char* key = e.code() == Util1ErrorXFA() ? "insert.err.file.xfa" : "insert.err.file.protected";
    ErrMessageUTF8(FormatSystemMessage(key, {name.data()}).c_str());
    return false;
  }
  // Copying the pages into another document writes them without the file's
  // protection: that needs the permission to copy its content.
  if (file != target && !(PDDocGetPermissions(file) & pdPermCopy)) {
    ErrMessageUTF8(FormatSystemMessage("insert.err.file.nocopy", {name.data()}).c_str());
    return false;
  }
  if (!VerifyBackgroundBeforeImposition(target, file)) return false;
  // The structure is removed only from a file this call opened; one already open elsewhere would
  // be changed for its other users.
  if (!wasOpen && DocHasStructure(file)) RemoveDocStructure(file, 0);
  const ASInt32 fileCount = PDDocGetNumPages(file);
  ASInt32 from = 0, to = fileCount - 1;
  const ASAtom range = ZvCabGetAtom(params, "Range", ASAtomFromString("AllDoc"));
  if (range != ASAtomFromString("AllDoc")) {
    // The last page is held between the first one and the file's end: in a 5-page file, indexes 2
    // to 9 become 2 to 4, and a last page before the first gives that one page. A first page past
    // the end is left alone here so that the next test can refuse it.
    from = std::max(0, GetSinglePageRangeElem(params, "FromPage", file, false));
    to = std::max(from, std::min(fileCount - 1, GetSinglePageRangeElem(params, "ToPage", file, false)));
  }
  if (from >= fileCount) {
    ErrMessageUTF8(GetSystemMessage("imutil1.error.firstpage.outofrange"));
    return false;
  }
  const ASInt32 before = PDDocGetNumPages(target);
  bool done = true;
  if (ZvCabGetBool(params, "Repeat", false)) {
    done = InsertFilePagesWithRepeat(target, after, params, file, from, to, showStatus);
  } else {
    // A limit of 0 inserts nothing and still counts as success. The same limit is handed on when
    // the order of the copies is worked out.
    const ASInt32 budget = InsertPageConditionGetMaxToInsert(params, before);
    const ASInt32 first = std::min(budget, to - from + 1);
    if (first > 0) done = JustInsertPages(target, after, file, showStatus, from, first);
    if (done && first > 0 && copies >= 2) {
      const bool collate = ZvCabGetBool(params, "Collate", true);
      const std::vector<ASInt32> order = InsertedCopiesOrder(first, copies, collate, budget);
      // after + 1 is the index of the block's first inserted page, from which the order's entries
      // count.
      done = MakeInsertedCopies(target, after + 1, first, order, collate, showStatus);
    }
  }
  // Disarms the closer first, so that the explicit close is the only one.
  closer.doc = nullptr;
  PDDocClose(file);
  // Taken from the page count before the result is looked at, so a cancelled run also reports the
  // pages that stayed.
  if (inserted) *inserted = PDDocGetNumPages(target) - before;
  if (!done) {
    ErrMessageUTF8(FormatSystemMessage("imputil1.insertcancelled", {PDDocGetNumPages(target) - before}).c_str());
    return false;
  }
  return true;
}

bool InsertFilePagesFromCab(AVPageView view, PDDoc doc, SZvCab* params, bool showStatus, ASInt32* inserted,
                            ASInt32* firstNewPage) {
  if (inserted) *inserted = 0;
  EInsertWhere where = InsertWhereFromCab(params);
  ASInt32 pageIndex = 0;
  if (where == kInsertAfterNum && doc) {
    pageIndex = GetSinglePageRangeElem(params, "PageNum", doc, true);
    if (!ProcManPageIndexExists(pageIndex, doc)) return false;
  }
  const ASInt32 held = ManualImpositionAdjust(&where, &pageIndex);
  if (NeedsView(where) && view == nullptr) {
    ErrMessageUTF8(GetSystemMessage("imputil1.err.current"));
    return false;
  }
  PDDocPtr made;
  PDDoc target = doc;
  if (target == nullptr || where == kInsertNewDoc) {
    made = NewInsertionDocument();
    target = made.get();
  }
  // A new document has no pages, so whatever place was asked for becomes the front.
  const ASInt32 after = made ? -1 : InsertWhereToPageNumBeforeEx(view, target, where, pageIndex);
  // Set before the insertion, so the caller gets it even when that fails.
  if (firstNewPage) *firstNewPage = after + 1 - held;
  // A new document is closed, never shown, when the insertion fails or raises.
  if (!InsertFilePages(target, after, params, showStatus, inserted)) return false;
  if (made) {
    if (OpenInsertionDocument(made.get(), "imputil1.title.blankdocument") == nullptr) return false;
    (void)made.release();
  }
  return true;
}
