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
// Inserts a copy of the page after afterPage (boxes, rotation, the page's
// own entries; annotations only withAnnots; contents streams shared).
void PDDocDuplicatePage(PDDoc doc, ASInt32 page, ASInt32 afterPage, bool withAnnots);
