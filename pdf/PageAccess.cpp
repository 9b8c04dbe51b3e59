// Page access, page loops, document titles and the seen table.
#include "pdf/PageAccess.h"

#include <cstring>
#include <new>
#include <string>

#include "core/files/ZvPathText.h"
#include "core/glue/Holders.h"
#include "core/glue/HostGlue.h"
#include "core/glue/TextGlue.h"
#include "core/glue/ViewGlue.h"
#include "core/messages/MessageTable.h"
#include "core/mfutil/MFUtil.h"
#include "core/text/Utf8.h"
#include "pdf/PageBoxes.h"
#include "pdf/UtilText.h"

namespace {

// Wraps the host's page calls so that a page with the wrong number is noticed, runs loops over
// pages, finds document titles and keeps a table of visited Cos objects. ForEachPage gets its
// pages from ZvPDDocAcquirePage, so a wrong number ends a loop with an error. The title functions
// try their sources in turn, and CopyTitle writes the result to the buffer. ForEachPage and
// AVDocOpenFromPDDocUTF8 share the registered status box in gStatusBox. A seen table must have its
// hashing chosen before the first object is recorded, because BucketOf decides where an entry is
// stored and looked for.
ASErrorCode gErrCreatePage = 0;
ASErrorCode gErrAcquirePage = 0;
ASErrorCode gErrLoopStep = 0;
const SPageLoopStatusBox* gStatusBox = nullptr;

// Goes through the page's Cos object, so the answer is the page's place in the document and not
// the number it was requested by.
ASInt32 NumberOf(PDPage page) { return PDPageNumFromCosObj(PDPageGetCosObj(page)); }

// One creation attempt: the page, or null (after undoing it) when the host
// put it at another number than after + 1.
PDPage Attempt(PDDoc doc, ASInt32 after, const ASFixedRect& box) {
  PDPagePtr page(PDDocCreatePage(doc, after, box));
  if (NumberOf(page.get()) == after + 1) return page.release();
  page.reset();
  PDDocDeletePages(doc, after + 1, after + 1, nullptr, nullptr);
  return nullptr;
}

// Copying into a fixed size can cut a multi-byte UTF-8 character at the end, so the copy in the
// buffer is tidied afterwards. With a null buffer or size 0 there is no copy to tidy.
void CopyTitle(char* buffer, std::size_t size, const std::string& text) {
  UtilCopyToBuffer(buffer, size, text);
  if (buffer != nullptr && size > 0) CleanedUpFinalUTF8BytesTerm(buffer);
}

// The file-name part of the document file's path; empty when it has none.
std::string FileNameOf(PDDoc doc) {
  ASFile file = doc ? PDDocGetFile(doc) : nullptr;
  if (file == nullptr) return "";
  ASPathName path = ASFileAcquirePathName(file);
  if (path == nullptr) return "";
  ASFileSys fs = ASFileGetFileSys(file);
  char* text = ASFileSysDIPathFromPath(fs, path, nullptr);
  // The path goes back to the file system it came from, before the null test on text, so both
  // outcomes release it.
  ASFileSysReleasePath(fs, path);
  if (text == nullptr) return "";
  std::string full(text);
  ASfree(text);
  // Either part can be as long as the whole path, so each buffer gets the full length plus a
  // terminator.
  std::string name(full.size() + 1, '\0');
  std::string folder(full.size() + 1, '\0');
  SplitPathName(full.c_str(), folder.data(), folder.size(), name.data(), name.size());
  // Returning through c_str ends the string at the first null and drops the unused padding of the
  // buffer.
  return name.c_str();
}

std::string WindowTitle(AVDoc avDoc) {
  AVWindow window = AVDocGetAVWindow(avDoc);
  if (window == nullptr) return "";
  char title[1024];
  AVWindowGetTitleUTF8(window, title, sizeof title);
  return title;
}

// The host's own document title call of newer hosts, when offered.
std::string HostDocumentTitle(AVDoc avDoc) {
  // Offered only together with the call at the next position.
  if (!HostClientHasProc(gAcroViewHFT, AcroViewSel_AVDocGetTitle) ||
      !HostClientHasProc(gAcroViewHFT, kAVSelIconCreateFromPDF))
    return "";
  std::unique_ptr<_t_ASText, ASTextDeleter> text(ASTextNew());
  AVDocGetTitle(avDoc, text.get());
  // The host types the result as UTF-16 units although UTF-8 was asked for, hence the cast to
  // bytes below. The copy belongs to this function and is freed once it is in out.
  ASUTF16Val* utf8 = ASTextGetUnicodeCopy(text.get(), kUTF8);
  if (utf8 == nullptr) return "";
  std::string out(reinterpret_cast<const char*>(utf8));
  ASfree(utf8);
  return out;
}

// Without the hash call, dictionaries all share the last bucket, 16,072, and other objects are
// spread over 0 to 16,071 by type and length. An array of 3 elements, for example, goes to (type +
// 33) % 16,072. The length of an array or stream must therefore not change between recording and
// look-up, or the search goes to another bucket. A negative stream length counts as 0, since
// converting it to an unsigned number would make it huge.
std::size_t BucketOf(const SElementSeenTable* table, CosObj object) {
  if (table->useHashCall) return CosObjHash(object) % SElementSeenTable::kBuckets;
  const CosType t = CosObjGetType(object);
  constexpr std::size_t kLast = SElementSeenTable::kBuckets - 1;  // 16,072
  switch (t) {
    case CosDict: return kLast;
    case CosArray: return (static_cast<std::size_t>(t) + 11u * CosArrayLength(object)) % kLast;
    case CosStream:
      return (static_cast<std::size_t>(t) + 17u * static_cast<std::size_t>(std::max(CosStreamLength(object), 0))) %
             kLast;
    default: return static_cast<std::size_t>(t) % kLast;
  }
}

}  // namespace

[[noreturn]] void RaiseBadPDPageException() {
  ASRaise(ASRegisterErrorStringOnce(
      &gErrCreatePage,
      "Internal error in the Velmar plug-in, please report (PDDocCreatePage bad page number). "
      "This may work if you try again, especially if only one document is open."));
}

[[noreturn]] void RaiseBadPDPageException2() {
  ASRaise(ASRegisterErrorStringOnce(
      &gErrAcquirePage,
      "Internal error in the Velmar plug-in, please report (PDDocAcquirePage bad page number). "
      "This may work if you try again, especially if only one document is open."));
}

PDPage ZvPDDocAcquirePage(PDDoc doc, ASInt32 pageNumber) {
  PDPagePtr page(PDDocAcquirePage(doc, pageNumber));
  if (NumberOf(page.get()) != pageNumber) RaiseBadPDPageException2();
  return page.release();
}

// Escalates step by step: two plain attempts, then one after shaking the numbering, then one more,
// and last a page made at the start and moved into place. Attempt undoes its own failures, so each
// step begins with the page count it had before.
PDPage ZvPDDocCreatePage(PDDoc doc, ASInt32 after, const ASFixedRect& box) {
  if (PDPage page = Attempt(doc, after, box)) return page;
  if (PDPage page = Attempt(doc, after, box)) return page;
  if (after >= 1) {
    // Shake the host's page numbering: a page in the middle and one at the
    // start, both removed again.
    PDPageRelease(PDDocCreatePage(doc, after - 1, box));
    PDPageRelease(PDDocCreatePage(doc, -1, box));
    PDDocDeletePages(doc, 0, 0, nullptr, nullptr);
    // With after = 4, the middle page was created as number 4, pushed to 5 by the page at the
    // start, and is back at 4 once page 0 is deleted. The deletions must keep this order for the
    // number to be right.
    PDDocDeletePages(doc, after, after, nullptr, nullptr);
    if (PDPage page = Attempt(doc, after, box)) return page;
  }
  if (PDPage page = Attempt(doc, after, box)) return page;
  // A page wanted at the start has no other place to be created and moved from, so the attempts
  // end here.
  if (after == -1) RaiseBadPDPageException();
  if (PDPagePtr(Attempt(doc, -1, box)) == nullptr) RaiseBadPDPageException();
  // The new page 0 has pushed the former page after to after + 1. Moving page 0 behind that one
  // closes the gap at the front, so the new page lands at after + 1: with after = 4 it goes behind
  // page 5 and becomes page 5.
  PDDocMovePage(doc, after + 1, 0);
  PDPagePtr page(PDDocAcquirePage(doc, after + 1));
  if (NumberOf(page.get()) != after + 1) {
    page.reset();
    PDDocDeletePages(doc, after + 1, after + 1, nullptr, nullptr);
    RaiseBadPDPageException();
  }
  return page.release();
}

void ZvPDPageSetBox(PDPage page, ASAtom boxName, const ASFixedRect& rect) {
  if (UtilHostMajorVersion() >= 5) {
    PDPageSetBox(page, boxName, rect);
    return;
  }
  const CosObj dict = PDPageGetCosObj(page);
  CosDictPut(dict, boxName, MakeRectObject(CosObjGetDoc(dict), rect));
}

bool ZvPDPageGetBox(PDPage page, ASAtom boxName, ASFixedRect* rect) {
  const CosObj dict = PDPageGetCosObj(page);
  // On false rect keeps its old value, since LoadRect writes it after all four numbers have been
  // read.
  return CosDictKnown(dict, boxName) && LoadRect(CosDictGet(dict, boxName), rect);
}

// Keeps the pointer and makes no copy, so the record must live as long as it is registered. Null
// unregisters it.
void SetPageLoopStatusBox(const SPageLoopStatusBox* statusBox) { gStatusBox = statusBox; }

ASBool ForEachPage(PDDoc doc, ASInt32 first, ASInt32 last, ASInt32 step, const char* statusText, ForEachPageProc proc,
                   void* data, const SCancelStatusInfo* cancelInfo) {
  if (step < 1) ASRaise(ASRegisterErrorStringOnce(&gErrLoopStep, "Internal error - page loop with a step below 1"));
  ASProgressMonitor monitor = nullptr;
  void* monitorData = nullptr;
  ASCancelProc cancel = nullptr;
  void* cancelData = nullptr;
  bool showedText = false;
  // With 8-byte pointers the full record takes 40 bytes: 4 for size, 4 of padding and four
  // pointers. A smaller one is ignored and the status box is used.
  if (cancelInfo != nullptr && cancelInfo->size >= 40) {
    monitor = cancelInfo->progressMonitor;
    monitorData = cancelInfo->progressData;
    cancel = cancelInfo->cancelProc;
    cancelData = cancelInfo->cancelData;
  } else if (gStatusBox != nullptr) {
    monitor = gStatusBox->getProgressMonitor(&monitorData);
    cancel = gStatusBox->getCancelProc(&cancelData);
    if (statusText != nullptr) {
      gStatusBox->setText(statusText);
      showedText = true;
    }
  }
  if (last < 0) last = PDDocGetNumPages(doc) - 1;
  const bool progress = monitor != nullptr;
  if (progress && monitor->beginOperation) monitor->beginOperation(monitorData);
  // The duration counts pages and done grows by step, so the two share one scale: pages 0 to 8
  // with step 3 give a duration of 9 and values 3, 6 and 9.
  if (progress && monitor->setDuration) monitor->setDuration(last - first + 1, monitorData);
  // At the end of the loop (done, stopped or cancelled) a given status text closes the status box,
  // also when a cancel record drove the progress; an error closes it only when this loop showed
  // its text.
  struct EndLoop {
    ASProgressMonitor monitor;
    void* data;
    bool closeOnError;
    bool closeAtEnd;
    bool ended = false;
    // Runs on every way out of the loop. When an error passes through, End was not called, so
    // ended is still false and closeOnError decides.
    ~EndLoop() {
      if (monitor != nullptr && monitor->endOperation) monitor->endOperation(data);
      if ((ended ? closeAtEnd : closeOnError) && gStatusBox != nullptr) gStatusBox->close();
    }
    ASBool End(ASBool result) {
      ended = true;
      return result;
    }
  } endLoop{monitor, monitorData, showedText, statusText != nullptr};
  ASInt32 done = 0;
  // Counts in 64 bits, so adding step near the largest 32-bit page number cannot overflow.
  for (ASInt64 page = first; page <= last; page += step) {
    ASBool goOn = false;
    {
      // The inner block releases the page before the progress and cancel procedures are called.
      const PDPagePtr p(ZvPDDocAcquirePage(doc, static_cast<ASInt32>(page)));
      goOn = proc(p.get(), data);
    }
    done += step;
    if (progress && monitor->setCurrValue) monitor->setCurrValue(done, monitorData);
    if (!goOn) return endLoop.End(false);
    // Asked after each page, the last one included, so the first page is processed before a cancel
    // can take effect.
    if (cancel != nullptr && cancel(cancelData)) return endLoop.End(false);
  }
  return endLoop.End(true);
}

void AVDocGetTrimmedTitleUTF8(AVDoc avDoc, char* buffer, std::size_t size) {
  std::string title = "?";
  if (avDoc != nullptr) {
    if (UtilHostMajorVersion() < 12) {
      const std::string window = WindowTitle(avDoc);
      if (!window.empty()) title = window;
    } else {
      // All three candidates are fetched before the loop looks at the first; the order in the list
      // sets which one wins. When all are empty the title stays "?".
      for (const std::string& candidate :
           {HostDocumentTitle(avDoc), WindowTitle(avDoc), FileNameOf(AVDocGetPDDoc(avDoc))}) {
        if (!candidate.empty()) {
          title = candidate;
          break;
        }
      }
    }
  }
  CopyTitle(buffer, size, title);
}

void PDDocGetTrimmedTitleUTF8(PDDoc pdDoc, char* buffer, std::size_t size) {
  if (pdDoc != nullptr) {
    if (AVDoc avDoc = AVDocFromPDDoc(pdDoc)) {
      // Once the document has a view, that view's answer is final, even when it is "?".
      AVDocGetTrimmedTitleUTF8(avDoc, buffer, size);
      return;
    }
    const std::string name = FileNameOf(pdDoc);
    if (!name.empty()) {
      CopyTitle(buffer, size, name);
      return;
    }
  }
  CopyTitle(buffer, size, GetSystemMessage("common.unknownorbad"));
}

AVDoc AVDocOpenFromPDDocUTF8(PDDoc doc, const char* title) {
  std::unique_ptr<_t_ASText, ASTextDeleter> text;
  if (title != nullptr) text.reset(ASTextFromUnicode(reinterpret_cast<const ASUTF16Val*>(title), kUTF8));
  // The new window would open behind a status box still showing: the box's
  // state is saved, the box closed while the window opens, and the state
  // restored after, also when opening fails.
  const SPageLoopStatusBox* box = gStatusBox;
  if (box != nullptr && box->push != nullptr) box->push();
  // Keeps its own pointer to the box, so pop reaches the box that was pushed even if another is
  // registered while the window opens.
  struct PopAfter {
    const SPageLoopStatusBox* box;
    ~PopAfter() {
      if (box != nullptr && box->pop != nullptr) box->pop();
    }
  } popAfter{box};
  if (box != nullptr && box->close != nullptr) box->close();
  return AVDocOpenFromPDDoc(doc, text.get());
}

SElementSeenTable* NewElementSeenTableWithExtra(ASInt32 extraBytes) {
  auto* table = new (std::nothrow) SElementSeenTable;
  if (table == nullptr) RaiseMFUtilException(genExceptionOutOfMemory);
  table->buckets.resize(SElementSeenTable::kBuckets);
  table->extraBytes = extraBytes > 0 ? extraBytes : 0;
  return table;
}

// Call this while the table is still empty: entries recorded earlier stay in the buckets chosen by
// type and length, where a hashed look-up does not search.
void ElementSeenTableUseHashCall(SElementSeenTable* table) { table->useHashCall = true; }

void AddSeenElementExtra(SElementSeenTable* table, CosObj object, void** extra) {
  *extra = nullptr;
  if (!CosObjIsIndirect(object)) return;
  auto& bucket = table->buckets[BucketOf(table, object)];
  // The bytes are not initialised. They have their own allocation, so *extra stays valid when the
  // bucket grows, until the table is destroyed. Recording an object twice adds a second entry, and
  // look-ups then find the first.
  bucket.push_back({object, std::unique_ptr<ASUns8[]>(new ASUns8[static_cast<std::size_t>(table->extraBytes) + 1])});
  *extra = bucket.back().extra.get();
}

bool IsElementSeenExtra(SElementSeenTable* table, CosObj object, void** extra) {
  *extra = nullptr;
  if (!CosObjIsIndirect(object)) return false;
  for (SElementSeenEntry& e : table->buckets[BucketOf(table, object)]) {
    if (CosObjEqual(e.object, object)) {
      *extra = e.extra.get();
      return true;
    }
  }
  return false;
}

void DestroyElementSeenTable(SElementSeenTable* table) { delete table; }
