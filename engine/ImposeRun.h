// What the booklet and n-up runs share around the sheet writing: the progress
// monitor and cancel procedure (the status box's for interactive runs, ones
// that do nothing otherwise), a new document holding copies of the source's
// pages, opening a finished document in a window, and taking back the pages
// a run appended when it is cancelled or fails.
#pragma once
#include <memory>
#include <string>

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

// A new document holding stamped copies of all pages of source (structure
// dropped when the preference says so); null when the copy was cancelled.
// Errors pass on, the new document closed.
ImposeDocPtr NewImposeDocWithCopies(PDDoc source, const SImposeProgress& progress);
// Opens the document in a window with the title, showing its first page at
// fit-page zoom; the window owns the document from then on.
AVDoc OpenImposedDocWindow(PDDoc doc, const std::string& title);
// Deletes the pages from index first to the last (nothing when first is at or
// past the end); used to take back what a cancelled or failed run appended.
void ImposeDeletePagesFrom(PDDoc doc, ASInt32 first);
