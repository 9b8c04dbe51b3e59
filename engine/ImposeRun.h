// What the imposition and page-order runs share around their work: the
// progress monitor and cancel procedure (the status box's for interactive
// runs, ones that do nothing otherwise), a status-box step that ends itself,
// a new document holding copies of the source's pages, opening a finished
// document in a window, and taking back the pages a run appended when it is
// cancelled or fails.
#pragma once
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "host/api/HostCalls.h"

struct SImposeProgress {
  bool interactive = false;
  ASProgressMonitor monitor = nullptr;
  void* monitorData = nullptr;
  ASCancelProc cancel = nullptr;
  void* cancelData = nullptr;

  // The status box's monitor and cancel procedure (cancel flags cleared) when
  // interactive, else the null ones.
  explicit SImposeProgress(bool interactive);
  bool Cancelled() const { return cancel != nullptr && cancel(cancelData) != 0; }
  // Shows the message of key in the status box (interactive runs only).
  void Status(const char* key) const;
  void Begin(ASInt32 duration) const;
  void Value(ASInt32 value) const;
  void End() const;
  // Closes the status box (interactive runs only).
  void Close() const;
};

// The cancel procedure of runs that are not interactive (batch runs, tests);
// null restores the one that never cancels.
void ImposeSetBatchCancelProc(ASCancelProc proc, void* data);

// Closes a document that never reached a window (null is ignored).
struct ImposeDocCloser {
  void operator()(_t_PDDoc* doc) const;
};
using ImposeDocPtr = std::unique_ptr<_t_PDDoc, ImposeDocCloser>;

// One step of a run in the status box: shows the text of statusKey and begins
// the progress with duration when made; ends the progress and closes the box
// when it goes out of scope, also while an error passes.
// Closes the status box when it goes out of scope, also while an error passes.
struct StatusBoxCloser {
  StatusBoxCloser() = default;
  StatusBoxCloser(const StatusBoxCloser&) = delete;
  StatusBoxCloser& operator=(const StatusBoxCloser&) = delete;
  ~StatusBoxCloser();
};

class StatusBoxOperation {
 public:
  StatusBoxOperation(const char* statusKey, ASInt32 duration);
  ~StatusBoxOperation();
  StatusBoxOperation(const StatusBoxOperation&) = delete;
  StatusBoxOperation& operator=(const StatusBoxOperation&) = delete;
  // Moves the progress to value.
  void Set(ASInt32 value) const { progress_.Value(value); }
  // Replaces the text by the message of key.
  void Text(const char* key) const { progress_.Status(key); }
  // True when the user pressed Escape.
  bool Cancelled() const { return progress_.Cancelled(); }

 private:
  SImposeProgress progress_{true};
};

// A new document (keeping PDF/X when asked) holding a stamped copy of every
// page of source, copied with the progress's monitor and cancel procedure
// (the progress ended afterwards); the logical structure is dropped with
// removeStructure. Null when the host stopped the copy short because it was
// cancelled (the copy is closed then). Raises when no document can be made;
// other errors close the copy and pass on.
ImposeDocPtr NewImposeDocWithCopies(PDDoc source, bool removeStructure, const SImposeProgress& progress);
// As NewImposeDocWithCopies, for runs that only place the copies on sheets and
// then delete them: the copies come without their annotations unless
// withAnnots (the run flattens annotations onto its sheets), and their
// widgets never join the copy's form: they carry its defaults instead
// (CarrySourceFormDefaults), so their fields print as in source. Both kinds of copy bring the optional
// content groups their pages use.
ImposeDocPtr NewImposeDocWithWorkCopies(PDDoc source, bool removeStructure, bool withAnnots,
                                        const SImposeProgress& progress);
// Opens the document in a window with the title, showing its first page at
// fit-page zoom; the window owns the document from then on.
AVDoc OpenImposedDocWindow(PDDoc doc, const std::string& title);
// Deletes the pages from index first to the last (nothing when first is at or
// past the end); used to take back what a cancelled or failed run appended.
void ImposeDeletePagesFrom(PDDoc doc, ASInt32 first);
// As ImposeDeletePagesFrom, while another error is on its way: that error stays
// the one passed on, and pages that could not be taken back are said in an
// alert, so that a document still holding them is not saved unknowingly.
void ImposeTakeBackPagesFrom(PDDoc doc, ASInt32 first) noexcept;

// Frees the work copies of a run into a new document as the sheets that
// place them are written, so that the run's memory grows with its sheets
// rather than with every copy: a copy whose placements are all written loses
// its own entries (host records included), its own direct resource
// dictionary (the sheets hold copies of direct resources) and, once no copy
// left shows them, its content streams. Indirect resources and other shared
// objects stay. Pages [0, count) of doc are the copies; only pages with
// expected placements are ever released. Expect and Placed count single
// placements (a page placed twice on a sheet is expected twice). While a
// releaser lives, the imposition entry of a copy's last placement takes over
// the copy's own identity stamp and media box instead of copies of them
// (ImposeWorkCopyHandOver); the newest releaser is the active one.
class ImposeWorkReleaser {
 public:
  ImposeWorkReleaser(PDDoc doc, ASInt32 count);
  ~ImposeWorkReleaser();
  ImposeWorkReleaser(const ImposeWorkReleaser&) = delete;
  ImposeWorkReleaser& operator=(const ImposeWorkReleaser&) = delete;
  // One more placement of page is to come.
  void Expect(ASInt32 page);
  // One placement of page is written (its sheet finished).
  void Placed(ASInt32 page);
  // Counts an imposition entry made for the page of pageDict; the page's
  // index when it is a copy of this run and the entry is for its last
  // expected placement, else -1.
  ASInt32 LastEntry(CosObj pageDict);

 private:
  void Release(ASInt32 page);
  PDDoc doc_;
  ImposeWorkReleaser* outer_;                         // the releaser active before this one
  std::vector<ASInt32> pending_;                      // placements still to come, by page
  std::vector<ASInt32> entriesLeft_;                  // imposition entries still to come, by page
  std::unordered_map<ASUns32, ASInt32> pageIndex_;    // by the page dictionaries' CosObj ids
  std::unordered_map<ASUns32, ASInt32> contentUses_;  // by the streams' CosObj ids
};

// Deletes pages [0, count) of a new document, the work copies of its run, and
// then destroys their page dictionaries, which nothing written refers to any
// more; the document would otherwise hold them until it closes. They are kept
// when the document has a structure tree or a copy has annotations, which may
// still refer to them. flags as for PDDocDeletePagesWithErrorChecksAndRecovery.
void ImposeDeleteWorkCopies(PDDoc doc, ASInt32 count, const SImposeProgress& progress, unsigned flags);

// What a work copy hands over to the imposition entry of its last placement
// (a null object for what it keeps), taken off the page.
struct SWorkCopyHandOver {
  CosObj stamp;     // its direct "VELM_pageid" dictionary
  CosObj mediaBox;  // its direct "MediaBox" array
};
// Counts an imposition entry for the page of pageDict with the active
// releaser. For a work copy's last placement, values that its release would
// drop or that nothing reads any more move into the entry instead of being
// copied: the answer holds them. Otherwise the answer holds null objects.
SWorkCopyHandOver ImposeWorkCopyHandOver(CosObj pageDict);
