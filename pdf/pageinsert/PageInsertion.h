// Page insertion and deletion through the host with recovery: when the host
// fails on a damaged or over-large logical structure tree, the structure is
// dropped or moved aside and the operation retried; insertions the host
// refuses as a whole are made in two halves; pages a failed call already
// handled are accounted for; deleting pages the thumbnail pane shows is
// retried with the pane hidden. Also duplicating a page within a document
// and telling or dropping a document's logical structure.
//
// Errors not handled by a recovery pass on unchanged after the cleanup.
#pragma once

#include <functional>
#include <vector>

#include "host/api/HostCalls.h"

// True when the catalog has "StructTreeRoot".
bool DocHasStructure(PDDoc doc);
// Drops the logical structure ("StructTreeRoot" and "VELM_HideStructTreeRoot").
void RemoveDocStructure(PDDoc doc, ASInt32 unused);

// PDDocInsertPages with recovery (same arguments; insertAfter -1 for before
// the first page, -2 for after the last). On success the target's recorded
// save version is raised to the source's PDF version.
void PDDocInsertPagesWithBadStructRecovery(PDDoc target, ASInt32 insertAfter, PDDoc source, ASInt32 startPage,
                                           ASInt32 numPages, ASUns16 flags, ASProgressMonitor monitor,
                                           void* monitorData, ASCancelProc cancel, void* cancelData);
// PDDocDeletePages (zero-based inclusive range) with recovery.
void PDDocDeletePagesWithBadStructRecovery(PDDoc doc, ASInt32 first, ASInt32 last, ASProgressMonitor monitor,
                                           void* monitorData);
// The deletion above; with flag bit 0 set, a page-in-use failure first
// advises using a new document. The error then passes on.
void PDDocDeletePagesWithErrorChecksAndRecovery(PDDoc doc, ASInt32 first, ASInt32 last, ASProgressMonitor monitor,
                                                void* monitorData, unsigned flags);
// 1 when the command does not already write to a new document, else 0.
unsigned NewDocToDeleteFlags(bool newDoc);
// What a copy of a page does with the page's annotations. Every copy of a
// page within its document says which, so that no copy shares another
// page's annotation objects by accident.
enum EPageCopyAnnots {
  kPageCopyNoAnnots,     // the copy has none
  kPageCopyOwnAnnots,    // the copy gets its own (CopyPageAnnots): both pages stay
  kPageCopyMovedAnnots,  // the copy takes the page's very annotations, pointing
                         // them at itself: the page goes once copied (page orders)
};

// Gives the page toPage (of the same document) its own copies of the
// annotations of fromPage: each annotation copied with "P" set to toPage,
// pop-ups and replies linked among the copies; a widget's field copied too,
// under its parent (or in the form's "Fields"), named as the host names
// fields inserted twice (UniqueFieldName: "name_2", "name_3", ...), so that
// each copy is a field of its own with the value the original had; a copy
// has no key into the structure's parent tree ("StructParent"). Replaces
// toPage's "Annots"; a link of fromPage to itself leads to toPage. With
// keep, only the annotations it answers true for are copied (a link to one
// left behind is dropped). Host errors pass on.
using AnnotFilter = std::function<bool(CosObj annot)>;
void CopyPageAnnots(CosObj fromPage, CosObj toPage, const AnnotFilter& keep = {});

// Pages copied together lead among themselves as their originals did: each
// link and go-to action of the annotations of copies that leads to one of
// originals (by an explicit destination, or by a named one, which the copy
// then spells out) leads to its copy (copies[i] for originals[i]), through a
// destination of its own. Host errors pass on.
void PointCopiedLinksAtCopies(const std::vector<CosObj>& originals, const std::vector<CosObj>& copies);

// Inserts a copy of the page after afterPage (boxes, rotation, the page's
// own entries; annotations as annots says; contents streams shared).
void PDDocDuplicatePage(PDDoc doc, ASInt32 page, ASInt32 afterPage, EPageCopyAnnots annots);

// The duplication above in two steps, for many copies of one page: what the
// page's copies take from it (rotation, boxes, which of its own entries it
// has), read once, then any number of copies made from it. Each copy reads
// the values of those entries, the page's resources and its contents from the
// page afresh; the rotation, boxes and the other entries' presence are as
// read, so the page must not gain or lose them in between.
struct SPageCopyPlan {
  CosObj dict{};  // the page's dictionary
  PDRotate rotate = 0;
  ASFixedRect media{}, crop{}, bleed{}, art{}, trim{};
  bool hasCrop = false, hasBleed = false, hasArt = false, hasTrim = false;
  std::vector<ASAtom> keys;  // the entries the copies take, in the order they are put; "Resources" always first
  EPageCopyAnnots annots = kPageCopyNoAnnots;
};
SPageCopyPlan PDDocReadPageCopyPlan(PDDoc doc, ASInt32 page, EPageCopyAnnots annots);
void PDDocDuplicatePageByPlan(PDDoc doc, const SPageCopyPlan& plan, ASInt32 afterPage);
