// Whole-page helpers shared by the page-order operations (shuffle, reverse,
// even/odd): a snapshot of a document's page order that can put the document
// back after a cancel or a failure, and blank pages shaped like another page.
// Copying a document and the status box's progress are the run helpers'
// (engine/ImposeRun.h).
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
void DestroyPageOrderSnapshot(SPageOrderSnapshot* snapshot);
struct PageOrderSnapshotDeleter {
  void operator()(SPageOrderSnapshot* s) const { DestroyPageOrderSnapshot(s); }
};
using PageOrderSnapshotPtr = std::unique_ptr<SPageOrderSnapshot, PageOrderSnapshotDeleter>;
// Records the document's pages.
PageOrderSnapshotPtr NewPageOrderSnapshot(PDDoc doc);
// Puts the document back as recorded: pages added since are deleted, the
// recorded pages are moved back into their order and get their rotation
// back. False when a recorded page is gone (the others are still put back).
// Host errors pass on.
bool PageOrderSnapshotRestore(SPageOrderSnapshot* snapshot);

// Inserts a blank page after afterPage (-1: first) whose visible size is that
// of page like; with cloneBoxes it also gets like's boxes and rotation. The
// like page is counted before the insertion.
void InsertBlankPageLike(PDDoc doc, ASInt32 afterPage, ASInt32 like, bool cloneBoxes);
