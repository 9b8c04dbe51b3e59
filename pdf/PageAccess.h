// Page access and page loops: acquiring and creating pages with a check that
// the host returned the page asked for (every page access of the system goes
// through here), page boxes by name, document titles as UTF-8, a loop over a
// range of pages with status text, progress and cancel, and the table of Cos
// objects already visited by recursive walks.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "host/api/HostCalls.h"

// ---- Pages

// Acquires the page and checks the number the host reports for it; a wrong
// number releases it and raises the "PDDocAcquirePage bad page number" error.
// The caller releases the page (PDPageRelease).
PDPage ZvPDDocAcquirePage(PDDoc doc, ASInt32 pageNumber);

// Creates a page after afterPage (-1: at the start) with the media box,
// trying the recovery steps when the host puts it at a wrong number; raises
// the "PDDocCreatePage bad page number" error when all fail. The caller
// releases the page.
PDPage ZvPDDocCreatePage(PDDoc doc, ASInt32 afterPage, const ASFixedRect& mediaBox);

[[noreturn]] void RaiseBadPDPageException();   // the creation text
[[noreturn]] void RaiseBadPDPageException2();  // the acquisition text

// Sets a box by name (through the host on hosts of major version 5 and
// later, else as a new array in the page dictionary).
void ZvPDPageSetBox(PDPage page, ASAtom boxName, const ASFixedRect& rect);
// True when the page dictionary itself holds the box and it can be read.
bool ZvPDPageGetBox(PDPage page, ASAtom boxName, ASFixedRect* rect);

// ---- Page loops

// A caller's own progress display for ForEachPage (used when size >= 40).
struct SCancelStatusInfo {
  ASInt32 size;
  ASCancelProc cancelProc;
  void* cancelData;
  ASProgressMonitor progressMonitor;
  void* progressData;
};

// The status box that ForEachPage uses when the caller brings no progress
// display: its progress monitor and cancel procedure, its text and its
// closing. The dialog framework registers it; until then loops show nothing
// and cannot be cancelled from a status box.
struct SPageLoopStatusBox {
  ASProgressMonitor (*getProgressMonitor)(void** clientData);
  ASCancelProc (*getCancelProc)(void** clientData);
  void (*setText)(const char* utf8);
  void (*close)();
  // Save and restore the box's state around a window opening (either may be null).
  void (*push)();
  void (*pop)();
};
void SetPageLoopStatusBox(const SPageLoopStatusBox* statusBox);

using ForEachPageProc = ASBool (*)(PDPage page, void* data);

// Calls proc for the pages first, first + step, ... up to last (a negative
// last means the document's last page), with progress and cancel. False when
// proc answered false or the user cancelled; true when every page was done.
// A step below 1 raises an internal error instead of looping for ever. On an
// error the page in hand is released, the progress ends, the status box this
// call showed is closed, and the error passes on.
ASBool ForEachPage(PDDoc doc, ASInt32 first, ASInt32 last, ASInt32 step, const char* statusText, ForEachPageProc proc,
                   void* data, const SCancelStatusInfo* cancelInfo);

// ---- Titles (UTF-8, at most size - 1 bytes, always terminated)

// The title of a document window; "?" when there is none.
void AVDocGetTrimmedTitleUTF8(AVDoc avDoc, char* buffer, std::size_t size);
// The title of a document: its window's, else its file's name, else the
// message "common.unknownorbad" (also for no document).
void PDDocGetTrimmedTitleUTF8(PDDoc pdDoc, char* buffer, std::size_t size);
// Opens a document window on the document with the UTF-8 title (null: the
// host's own title) and answers its view; the status box is closed first. The
// document then belongs to the window. Host errors pass on.
AVDoc AVDocOpenFromPDDocUTF8(PDDoc doc, const char* title);

// ---- Seen table

struct SElementSeenEntry {
  CosObj object;
  std::unique_ptr<ASUns8[]> extra;  // the caller fills the extra bytes
};

struct SElementSeenTable {
  static constexpr std::size_t kBuckets = 16073;
  std::vector<std::vector<SElementSeenEntry>> buckets;
  ASInt32 extraBytes = 0;
  bool useHashCall = false;
};

// An empty table whose entries carry extraBytes bytes each.
SElementSeenTable* NewElementSeenTableWithExtra(ASInt32 extraBytes);
// Switches the table to the host's hash call.
void ElementSeenTableUseHashCall(SElementSeenTable* table);
// Records an indirect object and points *extra at its entry's bytes; a
// direct object is not recorded and *extra becomes null.
void AddSeenElementExtra(SElementSeenTable* table, CosObj object, void** extra);
// For an indirect object recorded before: true with *extra at its bytes;
// otherwise false with *extra null.
bool IsElementSeenExtra(SElementSeenTable* table, CosObj object, void** extra);
// Frees every entry and the table; null is allowed.
void DestroyElementSeenTable(SElementSeenTable* table);
struct ElementSeenTableDeleter {
  void operator()(SElementSeenTable* t) const { DestroyElementSeenTable(t); }
};
using ElementSeenTablePtr = std::unique_ptr<SElementSeenTable, ElementSeenTableDeleter>;
