// Whole-page helpers shared by the page-order operations (shuffle, reverse,
// even/odd): a snapshot of a document's page order that can put the document
// back after a cancel or a failure, blank pages shaped like another page, and
// copying every page of a document into a new one with progress and cancel.
#pragma once

#include <memory>
#include <vector>

#include "host/api/HostCalls.h"

// The pages of a document (by object) in order, with their rotation.
struct SPageOrderSnapshot {
  struct Page {
    CosID id;
    CosGeneration generation;
    PDRotate rotate;
  };
  PDDoc doc = nullptr;
  std::vector<Page> pages;
};
// Records the document's pages. The caller destroys the snapshot.
SPageOrderSnapshot* NewPageOrderSnapshot(PDDoc doc);
void DestroyPageOrderSnapshot(SPageOrderSnapshot* snapshot);
struct PageOrderSnapshotDeleter {
  void operator()(SPageOrderSnapshot* s) const { DestroyPageOrderSnapshot(s); }
};
using PageOrderSnapshotPtr = std::unique_ptr<SPageOrderSnapshot, PageOrderSnapshotDeleter>;
// Puts the document back as recorded: pages added since are deleted, the
// recorded pages are moved back into their order and get their rotation
// back. False when a recorded page is gone (the others are still put back).
// Host errors pass on.
bool PageOrderSnapshotRestore(SPageOrderSnapshot* snapshot);

// Inserts a blank page after afterPage (-1: first) whose visible size is that
// of page like; with cloneBoxes it also gets like's boxes and rotation. The
// like page is counted before the insertion.
void InsertBlankPageLike(PDDoc doc, ASInt32 afterPage, ASInt32 like, bool cloneBoxes);

// A new document (keeping PDF/X when asked) holding a stamped copy of every
// page of source, with the status box showing statusKey's text, its progress
// and Escape (the box stays open). Null when the user cancelled (*cancelled
// set; the copy is closed then) or the host made no document; the logical
// structure is dropped with removeStructure. The caller closes the result.
// Host errors close the copy and pass on.
PDDoc CopyAllPagesToNewDoc(PDDoc source, const char* statusKey, bool removeStructure, bool* cancelled);

// The status box's text and progress for one operation: shown when made,
// ended (and the box closed) when it goes out of scope, also when an error
// passes.
class StatusBoxOperation {
 public:
  StatusBoxOperation(const char* statusKey, ASInt32 duration);
  ~StatusBoxOperation();
  StatusBoxOperation(const StatusBoxOperation&) = delete;
  StatusBoxOperation& operator=(const StatusBoxOperation&) = delete;
  // Moves the progress to value.
  void Set(ASInt32 value);
  // Replaces the text by the message of key.
  void Text(const char* key);
  // True when the user pressed Escape.
  bool Cancelled();

 private:
  ASProgressMonitor monitor_ = nullptr;
  void* data_ = nullptr;
};
