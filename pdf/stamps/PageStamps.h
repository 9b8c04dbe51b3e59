// Page identity stamps: the "VELM_pageid" dictionary of a page records where
// the page came from (the source's Info dictionary, its file, the time of
// stamping and the page's index in the source), chained to the stamp the
// page carried before. Stamps are written explicitly when pages are inserted
// from another document, and automatically from the host's page
// notifications (AutoStamping.h).
#pragma once

#include <memory>
#include <string>

#include "core/cabinet/ZvCab.h"
#include "host/api/HostCalls.h"

// The stamping record of one source document, with the objects made for the
// target document last stamped (refilled when the target changes).
struct SStampPageDocInfo {
  PDDoc source = nullptr;
  CosDoc sourceCos = nullptr;
  CosObj info{};           // the source's Info dictionary (indirect)
  char* diPath = nullptr;  // device-independent path from the host (ASfree), or null
  std::size_t diPathLength = 0;
  std::string utf8Path;    // the same path as UTF-8 (stamp modes other than 1)
  bool anonymous = false;  // no file, or deleted when it closes
  PDDoc target = nullptr;  // the cache
  CosDoc targetCos = nullptr;
  CosObj targetI{}, targetF{}, targetUF{};
};

// A record for the source. The caller destroys it.
SStampPageDocInfo* CreateStampPageDocInfo(PDDoc source);
// Frees the record; null is allowed.
void DestroyStampPageDocInfo(SStampPageDocInfo* record);
struct StampPageDocInfoDeleter {
  void operator()(SStampPageDocInfo* r) const { DestroyStampPageDocInfo(r); }
};
using StampPageDocInfoPtr = std::unique_ptr<SStampPageDocInfo, StampPageDocInfoDeleter>;

// A page a data merge made for one record (a copy of a master page, which
// carries the master page's stamp like every other copy of it) holds the
// record's number under this key of its page dictionary, an integer from 1.
inline constexpr char kPageMergeRecordKey[] = "VELM_mergerecord";

// The stamp mode: 1 writes no "UF"; any other value writes it. 1 at load.
void DefineStampPageMode(ASInt32 mode);
extern ASInt32 gStampPageMode;

// Writes the stamp on the page ("P" = page number + offset). Without
// overwrite a stamped page is left alone; with onlyRealSource nothing is
// written for a record without a source or a delete-on-close source. With no
// record one is made from the page's own document.
void StampPage(PDPage page, SStampPageDocInfo* record, ASInt32 offset, bool overwrite, bool onlyRealSource);
// Removes the page's stamp when present.
void UnstampPage(PDPage page);
// Stamps count pages from firstPage, with progress and cancel (both may be
// null). With no record each page gets its own document's identity. Failures
// are reported ("Internal error ...") and pass on after the cleanup.
void StampPageRange(PDDoc doc, ASInt32 firstPage, ASInt32 count, ASProgressMonitor monitor, void* monitorData,
                    ASCancelProc cancel, void* cancelData, SStampPageDocInfo* record, ASInt32 offset, bool overwrite,
                    bool onlyRealSource);

// What inserting needs of the command system, installed by it: reading,
// telling and storing a document's command list. Without hooks no list is
// copied.
struct SStampCommandListHooks {
  bool (*hasList)(PDDoc doc);
  // The list as a new cabinet (caller destroys) and its description; null on failure.
  SZvCab* (*getList)(PDDoc doc, std::string* description);
  void (*storeList)(PDDoc doc, SZvCab* list, const char* description, bool noAttachment);
  // True when lists are to be stored without the file attachment.
  bool (*storeWithoutAttachment)();
};
void SetStampCommandListHooks(const SStampCommandListHooks* hooks);

// Inserts pages with structure recovery and stamps them with the source's
// identity ("P" = index in the source); into an empty target it copies the
// source's command list. Null monitor / cancel: the null ones; null record:
// one made from the source. Automatic stamping is suspended meanwhile.
void PDDocInsertAndStampPages(PDDoc target, ASInt32 insertAfter, PDDoc source, ASInt32 startPage, ASInt32 numPages,
                              ASUns16 insertFlags, ASProgressMonitor monitor, void* monitorData, ASCancelProc cancel,
                              void* cancelData, SStampPageDocInfo* record, bool overwrite, bool onlyRealSource,
                              bool removeStructure);

// While non-zero, automatic stamping does nothing (set by the command
// dispatch and by PDDocInsertAndStampPages).
extern ASInt16 suspendAutoStamping;
