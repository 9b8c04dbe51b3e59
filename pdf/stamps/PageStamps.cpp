// Page identity stamps: see PageStamps.h.
#include "pdf/stamps/PageStamps.h"

#include <cstring>
#include <vector>

#include "core/glue/Holders.h"
#include "core/messages/MessageOutput.h"
#include "core/messages/MessageTable.h"
#include "core/text/Utf16.h"
#include "host/api/HostException.h"
#include "pdf/CosCopy.h"
#include "pdf/DateStamps.h"
#include "pdf/PdfAtoms.h"
#include "pdf/docinfo/FileAttachments.h"
#include "pdf/docutil/DocUtilities.h"
#include "pdf/pageinsert/PageInsertion.h"

// Writes and removes page identity stamps, for one page, for a range, or right after pages are
// inserted from another document. A record holds what is known of the source, and StampPage adds
// the objects made for the target document, so one record serves a whole range without rebuilding
// them. Insertion calls StampPageRange, which calls StampPage for each page; on the way back host
// failures are reported and thrown on. The mode, the suspend flag and the hooks are globals. Set
// the mode before creating records, since it decides there whether the UTF-8 path is filled.
ASInt32 gStampPageMode = 1;
ASInt16 suspendAutoStamping = 0;

namespace {

const SStampCommandListHooks* gCommandListHooks = nullptr;

// The text a stamp records for a source without a real file.
std::string AnonymousText() { return GetSystemMessage(ZV_MSGKEY("stamp1.anonfile")); }

// Fills the record's cache for the target document.
void FillCache(SStampPageDocInfo* record, PDDoc target) {
  record->target = target;
  record->targetCos = PDDocGetCosDoc(target);
  // A Cos object can be referenced only inside its own document, so another document gets a clone;
  // within the same document the record's own object is used.
  record->targetI =
      record->targetCos == record->sourceCos ? record->info : CloneObject(record->targetCos, record->info);
  const bool anonymous = record->anonymous || record->diPath == nullptr;
  const std::string path = anonymous ? AnonymousText() : std::string(record->diPath, record->diPathLength);
  // Indirect, so that the stamps of one target refer to a single string instead of each carrying a
  // copy.
  record->targetF = CosNewString(record->targetCos, true, path.data(), path.size());
  // The null object tells StampPage to leave "UF" out.
  record->targetUF = CosNewNull();
  if (gStampPageMode != 1) {
    const std::string unicode = anonymous ? path : record->utf8Path;
    record->targetUF = UnicodeCosStringFromUTF8(record->targetCos, unicode.c_str(), true);
  }
}

}  // namespace

void DefineStampPageMode(ASInt32 mode) { gStampPageMode = mode; }

// Keeps the pointer, not a copy, so the hooks must live as long as they are installed; null
// removes them.
void SetStampCommandListHooks(const SStampCommandListHooks* hooks) { gCommandListHooks = hooks; }

// The smart pointer owns the record until release(), so a host exception on the way frees it. A
// null source gives a record without a path, which FillCache treats like an anonymous one.
SStampPageDocInfo* CreateStampPageDocInfo(PDDoc source) {
  StampPageDocInfoPtr record(new SStampPageDocInfo);
  record->source = source;
  if (source == nullptr) return record.release();
  record->sourceCos = PDDocGetCosDoc(source);
  record->info = CosDocGetInfoDict(record->sourceCos);
  // Stamps share the Info dictionary by reference, which needs an indirect object; a missing one
  // stays null and is not copied.
  if (CosObjGetType(record->info) != CosNull && !CosObjIsIndirect(record->info))
    record->info = CopyObjAsIndirect(record->info);
  record->anonymous = (PDDocGetFlags(source) & PDDocDeleteOnClose) != 0;
  ASFile file = PDDocGetFile(source);
  ASPathName path = file ? ASFileAcquirePathName(file) : nullptr;
  if (path != nullptr) {
    ASFileSys fs = ASFileGetFileSys(file);
    {
      // The host's path goes back to its file system when the block ends, also on an exception.
      // The device-independent path made from it stays with the record.
      const auto release = ScopeGuard([fs, path] { ASFileSysReleasePath(fs, path); });
      record->diPath = ASFileSysDIPathFromPath(fs, path, nullptr);
    }
    record->diPathLength = record->diPath ? std::strlen(record->diPath) : 0;
  }
  if (gStampPageMode != 1 && record->diPath != nullptr) {
    // The platform's 8-bit text of this system is UTF-8 already; invalid
    // bytes become "?". Through UTF-16, whole: a character beyond U+FFFF
    // stays itself (a surrogate pair there), and no path is cut.
    std::vector<unsigned char> units(2 * record->diPathLength + 2);
    // The buffer cannot run short: a UTF-8 byte yields at most two UTF-16 bytes. A 3-byte
    // character needs 2, a 4-byte character needs 4 (a pair), and an invalid byte replaced by "?"
    // needs 2.
    const long n = UTF8ToUTF16BE(record->diPath, static_cast<long>(record->diPathLength), units.data(),
                                 static_cast<long>(units.size()), '?');
    std::vector<char> utf8(static_cast<std::size_t>(UTF16BEToUTF8BytesNeeded(units.data(), n)) + 1);
    const long m = UTF16BEToUTF8(units.data(), n, utf8.data(), static_cast<long>(utf8.size()));
    record->utf8Path.assign(utf8.data(), m > 0 ? static_cast<std::size_t>(m) : 0);
  }
  return record.release();
}

void DestroyStampPageDocInfo(SStampPageDocInfo* record) {
  if (record == nullptr) return;
  // The path came from the host's allocator, so delete must not be used on it.
  if (record->diPath) ASfree(record->diPath);
  delete record;
}

void StampPage(PDPage page, SStampPageDocInfo* record, ASInt32 offset, bool overwrite, bool onlyRealSource) {
  InitGlobalAtomTable();
  StampPageDocInfoPtr own;
  if (record == nullptr) {
    // Made for this call only and freed on return. StampPageRange passes its own record, so a
    // range does not pay for this on each page.
    own.reset(CreateStampPageDocInfo(PDPageGetDoc(page)));
    record = own.get();
  }
  CosObj dict = PDPageGetCosObj(page);
  CosObj previous = CosDictGet(dict, atom.VELM_pageid);
  // Anything but null under the key counts as a stamp, even a value that is not a dictionary.
  const bool hadStamp = CosObjGetType(previous) != CosNull;
  if (!overwrite && hadStamp) return;
  // Only a missing source or the delete-on-close flag stops the stamp here. A source that merely
  // has no file is still stamped, with the anonymous text as "F".
  if (onlyRealSource && (record->source == nullptr || (PDDocGetFlags(record->source) & PDDocDeleteOnClose))) return;
  PDDoc target = PDPageGetDoc(page);
  // The cache holds one target at a time; a record used for two documents in turn is refilled at
  // each switch.
  if (record->target != target) FillCache(record, target);
  CosDoc cos = record->targetCos;
  CosObj stamp = CosNewDict(cos, false, 5);
  CosDictPut(stamp, atom.I, record->targetI);
  CosDictPut(stamp, atom.F, record->targetF);
  if (CosObjGetType(record->targetUF) != CosNull) CosDictPut(stamp, ASAtomFromString("UF"), record->targetUF);
  CosDictPut(stamp, atom.D, NewAcrobatTimeStampObj(cos, false));
  CosDictPut(stamp, ASAtomFromString("P"), CosNewInteger(cos, false, PDPageGetNumber(page) + offset));
  // The old stamp is about to lose its place in the page dictionary. A direct object cannot sit in
  // two containers, so it is copied before it becomes "Prev".
  if (hadStamp) CosDictPut(stamp, ASAtomFromString("Prev"), CopyObjIfDirect(previous));
  // Stored last, when the stamp is complete: if an earlier step throws, the page keeps the stamp
  // it had.
  CosDictPut(dict, atom.VELM_pageid, stamp);
}

void UnstampPage(PDPage page) {
  InitGlobalAtomTable();
  CosObj dict = PDPageGetCosObj(page);
  // Earlier stamps hang inside this one through "Prev", so the whole chain goes with it.
  if (CosDictKnown(dict, atom.VELM_pageid)) CosDictRemove(dict, atom.VELM_pageid);
}

void StampPageRange(PDDoc doc, ASInt32 firstPage, ASInt32 count, ASProgressMonitor monitor, void* monitorData,
                    ASCancelProc cancel, void* cancelData, SStampPageDocInfo* record, ASInt32 offset, bool overwrite,
                    bool onlyRealSource) {
  StampPageDocInfoPtr own;
  if (record == nullptr) {
    own.reset(CreateStampPageDocInfo(doc));
    record = own.get();
  }
  // The destructor ends the progress operation on every way out: the normal end, a cancel or an
  // exception.
  struct MonitorEnd {
    ASProgressMonitor m;
    void* data;
    ~MonitorEnd() {
      if (m && m->endOperation) m->endOperation(data);
    }
  } end{monitor, monitorData};
  if (monitor) {
    if (monitor->beginOperation) monitor->beginOperation(monitorData);
    if (monitor->setDuration) monitor->setDuration(count, monitorData);
  }
  for (ASInt32 k = 1; k <= count; ++k) {
    const ASInt32 pageNumber = firstPage + k - 1;
    if (monitor && monitor->setCurrValue) monitor->setCurrValue(k, monitorData);
    // Asked before the page is touched. Pages already done keep their stamps, and the caller is
    // not told that the range stopped early.
    if (cancel && cancel(cancelData)) break;
    PDPagePtr page;
    // Acquiring has a try of its own so that the report can name the page and the page count.
    try {
      page.reset(PDDocAcquirePage(doc, pageNumber));
    } catch (const HostException&) {
      ErrMessageUTF8(("Internal error in StampPageRange acquiring page " + std::to_string(pageNumber) + " of " +
                      std::to_string(PDDocGetNumPages(doc)))
                         .c_str());
      throw;
    }
    try {
      StampPage(page.get(), record, offset, overwrite, onlyRealSource);
    } catch (const HostException&) {
      ErrMessageUTF8("Internal error occurred in StampPage");
      throw;
    }
  }
}

void PDDocInsertAndStampPages(PDDoc target, ASInt32 insertAfter, PDDoc source, ASInt32 startPage, ASInt32 numPages,
                              ASUns16 insertFlags, ASProgressMonitor monitor, void* monitorData, ASCancelProc cancel,
                              void* cancelData, SStampPageDocInfo* record, bool overwrite, bool onlyRealSource,
                              bool removeStructure) {
  StampPageDocInfoPtr own;
  if (record == nullptr) {
    own.reset(CreateStampPageDocInfo(source));
    record = own.get();
  }
  // The growth in page count, not numPages, decides how many pages are stamped afterwards.
  const ASInt32 before = PDDocGetNumPages(target);
  struct SuspendGuard {
    // The initializer runs before the constructor body, so it holds the caller's value. Restoring
    // that instead of 0 keeps an outer suspension in force.
    ASInt16 saved = suspendAutoStamping;
    SuspendGuard() { suspendAutoStamping = 1; }
    ~SuspendGuard() { suspendAutoStamping = saved; }
  } suspend;
  if (monitor == nullptr) monitor = GetNullProgressMonitor(&monitorData);
  if (cancel == nullptr) cancel = GetNullCancelProc(&cancelData);

  try {
    PDDocInsertPagesWithBadStructRecovery(target, insertAfter, source, startPage, numPages, insertFlags, monitor,
                                          monitorData, cancel, cancelData);
  } catch (const HostException& e) {
    // One particular Cos error earns a single retry, and only if a font encoding cache was
    // changed; a second failure goes to the caller.
    if (ErrGetSystem(e.code()) != ErrSysCos || ErrGetCode(e.code()) != 18) throw;
    // The source is tried only when the target had nothing to fix.
    const bool fixed = FixCacheEncodings(PDDocGetCosDoc(target)) || FixCacheEncodings(PDDocGetCosDoc(source));
    if (!fixed) throw;
    PDDocInsertPagesWithBadStructRecovery(target, insertAfter, source, startPage, numPages, insertFlags, monitor,
                                          monitorData, cancel, cancelData);
  }

  const ASInt32 after = PDDocGetNumPages(target);
  try {
    // The offset turns a page's new number into its index in the source. With insertAfter 4 and
    // startPage 2 it is 2 - 4 - 1 = -3, so new page 5 records "P" 2 and page 6 records 3.
    StampPageRange(target, insertAfter + 1, after - before, monitor, monitorData, cancel, cancelData, record,
                   startPage - insertAfter - 1, overwrite, onlyRealSource);
  } catch (const HostException&) {
    ErrMessageUTF8("Internal error occurred in StampPageRange");
    throw;
  }

  const SStampCommandListHooks* hooks = gCommandListHooks;
  // The list is copied only into a document that had no pages before the insertion and has no list
  // of its own, so an existing list is not replaced.
  if (before == 0 && hooks != nullptr && hooks->hasList(source) && !hooks->hasList(target)) {
    try {
      std::string description;
      SZvCab* list = hooks->getList(source, &description);
      if (list != nullptr) {
        // The cabinet from getList belongs to this function; the destructor frees it even when
        // storeList throws.
        struct CabFree {
          SZvCab* c;
          ~CabFree() { ZvCabDestroy(c); }
        } freeList{list};
        hooks->storeList(target, list, description.c_str(), hooks->storeWithoutAttachment());
      }
    } catch (const HostException&) {
      ErrMessageUTF8("Internal error occurred in PDDocInsertAndStampPages copying command info");
      throw;
    }
  }
  if (removeStructure && DocHasStructure(target)) RemoveDocStructure(target, 0);
}
