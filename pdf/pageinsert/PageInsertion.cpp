// Page insertion and deletion with structure recovery: see PageInsertion.h.
#include "pdf/pageinsert/PageInsertion.h"

#include <memory>

#include "core/glue/Holders.h"
#include "core/glue/HostGlue.h"
#include "core/messages/MessageOutput.h"
#include "host/api/HostException.h"
#include "pdf/CosCopy.h"
#include "pdf/PageAccess.h"
#include "pdf/PdfAtoms.h"
#include "pdf/docutil/DocUtilities.h"

namespace {

ASAtom StructTreeRootKey() { return ASAtomFromString("StructTreeRoot"); }
ASAtom HiddenKey() { return ASAtomFromString("VELM_HideStructTreeRoot"); }

bool Is(const HostException& e, ASInt32 system, ASInt32 code) {
  return ErrGetSystem(e.code()) == system && ErrGetCode(e.code()) == code;
}

// Errors that a damaged or over-large structure tree causes.
bool IsStructureError(const HostException& e, bool inserting) {
  if (ErrGetSystem(e.code()) == 17) return true;
  if (Is(e, 1, 15) || Is(e, 0, 3)) return true;
  return inserting && (Is(e, 1, 12) || Is(e, 0, 12));
}

// Runs a structure move so that a document that did not need saving before
// does not need it afterwards (also when the move raises).
template <typename Move>
void KeepSaveState(PDDoc doc, Move move) {
  const bool wasClean = (PDDocGetFlags(doc) & PDDocNeedsSave) == 0;
  auto restore = [&] {
    if (!wasClean) return;
    PDDocClearFlags(doc, PDDocNeedsSave);
    CosDocSetDirty(PDDocGetCosDoc(doc), false);
  };
  const auto restoreAtEnd = ScopeGuard(restore);
  move();
}

CosObj Catalog(PDDoc doc) { return CosDocGetRoot(PDDocGetCosDoc(doc)); }

void DropStructure(PDDoc doc) {
  KeepSaveState(doc, [&] {
    CosObj catalog = Catalog(doc);
    CosDictRemove(catalog, StructTreeRootKey());
    CosDictRemove(catalog, HiddenKey());
  });
}

// Moves the source's structure aside; when that fails the structure is dropped.
void HideStructure(PDDoc doc) {
  if (!CosDictKnown(Catalog(doc), StructTreeRootKey())) return;
  try {
    KeepSaveState(doc, [&] {
      CosObj catalog = Catalog(doc);
      CosDictPut(catalog, HiddenKey(), CopyObjIfDirect(CosDictGet(catalog, StructTreeRootKey())));
      CosDictRemove(catalog, StructTreeRootKey());
    });
  } catch (const HostException&) {
    DropStructure(doc);
  }
}

void RestoreStructure(PDDoc doc) {
  if (!CosDictKnown(Catalog(doc), HiddenKey())) return;
  KeepSaveState(doc, [&] {
    CosObj catalog = Catalog(doc);
    CosDictPut(catalog, StructTreeRootKey(), CopyObjIfDirect(CosDictGet(catalog, HiddenKey())));
    CosDictRemove(catalog, HiddenKey());
  });
}

// The advice for the page-in-use failure of a few host versions.
void VersionAdvice(const HostException& e) {
  if (!Is(e, 3, 36)) return;
  ASUns32 major = 0, minor = 0, micro = 0;
  if (!ZvGlueAVAppGetVersionEx(&major, &minor, &micro, nullptr)) return;
  if (major == 17 && minor == 12 && micro >= 20093 && micro <= 20097)
    ErrMessageUTF8(
        "There was an error while deleting pages. This may be fixed by an upgrade to Acrobat 2017.0012.20098 or "
        "later.");
}

}  // namespace

bool DocHasStructure(PDDoc doc) { return CosDictKnown(Catalog(doc), StructTreeRootKey()); }

void RemoveDocStructure(PDDoc doc, ASInt32 /*unused*/) { DropStructure(doc); }

void PDDocInsertPagesWithBadStructRecovery(PDDoc target, ASInt32 insertAfter, PDDoc source, ASInt32 startPage,
                                           ASInt32 numPages, ASUns16 flags, ASProgressMonitor monitor,
                                           void* monitorData, ASCancelProc cancel, void* cancelData) {
  const ASInt32 before = PDDocGetNumPages(target);
  try {
    PDDocInsertPages(target, insertAfter, source, startPage, numPages, flags, monitor, monitorData, cancel, cancelData);
  } catch (const HostException& e) {
    if (Is(e, 3, 21) && numPages >= 2 && PDDocGetNumPages(target) == before) {
      const ASInt32 half = numPages / 2;
      PDDocInsertPagesWithBadStructRecovery(target, insertAfter, source, startPage, half, flags, monitor, monitorData,
                                            cancel, cancelData);
      // After the last page stays after the last page; otherwise the second
      // half follows the first.
      const ASInt32 secondAfter = insertAfter == -2 ? -2 : insertAfter + half;
      PDDocInsertPagesWithBadStructRecovery(target, secondAfter, source, startPage + half, numPages - half, flags,
                                            monitor, monitorData, cancel, cancelData);
    } else if (!IsStructureError(e, true)) {
      throw;
    }
    // Structure recovery.
    DropStructure(target);
    const ASInt32 now = PDDocGetNumPages(target);
    if (now - before != numPages) {
      if (now > before) {
        const ASInt32 first = insertAfter == -2 ? before : insertAfter + 1;
        PDDocDeletePages(target, first, first + (now - before) - 1, monitor, monitorData);
      }
      HideStructure(source);
      {
        auto restore = OnFailure([&] { RestoreStructure(source); });
        PDDocInsertPages(target, insertAfter, source, startPage, numPages, flags, monitor, monitorData, cancel,
                         cancelData);
      }
      RestoreStructure(source);
      DropStructure(target);
    }
  }
  AddPDFSaveVersionFromDoc(target, source);
}

void PDDocDeletePagesWithBadStructRecovery(PDDoc doc, ASInt32 first, ASInt32 last, ASProgressMonitor monitor,
                                           void* monitorData) {
  const ASInt32 n = last - first + 1;
  const ASInt32 before = PDDocGetNumPages(doc);
  try {
    PDDocDeletePages(doc, first, last, monitor, monitorData);
    return;
  } catch (const HostException& e) {
    if (Is(e, 3, 36)) {
      AVDoc front = AVAppGetActiveDoc();
      if (front != nullptr && AVDocGetPDDoc(front) == doc) {
        if (AVDocGetViewMode(front) == 2) {
          const ASInt32 now = PDDocGetNumPages(doc);
          if (n + now - before > 0) {
            AVDocSetViewMode(front, 1);
            try {
              PDDocDeletePages(doc, first, last - (before - now), monitor, monitorData);
            } catch (const HostException& again) {
              AVDocSetViewMode(front, 2);
              VersionAdvice(again);
              throw;
            }
            AVDocSetViewMode(front, 2);
            return;
          }
        } else {
          VersionAdvice(e);
        }
      }
    }
    if (Is(e, 1, 16) && before - PDDocGetNumPages(doc) == n) return;
    if (!IsStructureError(e, false)) throw;
    DropStructure(doc);
    const ASInt32 now = PDDocGetNumPages(doc);
    if (before - now < n) PDDocDeletePages(doc, first, last - (before - now), monitor, monitorData);
  }
}

void PDDocDeletePagesWithErrorChecksAndRecovery(PDDoc doc, ASInt32 first, ASInt32 last, ASProgressMonitor monitor,
                                                void* monitorData, unsigned flags) {
  try {
    PDDocDeletePagesWithBadStructRecovery(doc, first, last, monitor, monitorData);
  } catch (const HostException& e) {
    if (Is(e, 3, 36) && (flags & 1u))
      ErrMessageUTF8(
          "There was an error while deleting pages. You might be able to use the 'Create a new document' option "
          "to avoid this error.");
    throw;
  }
}

unsigned NewDocToDeleteFlags(bool newDoc) { return newDoc ? 0u : 1u; }

SPageCopyPlan PDDocReadPageCopyPlan(PDDoc doc, ASInt32 page, bool withAnnots) {
  InitGlobalAtomTable();
  SPageCopyPlan plan;
  PDPagePtr source(ZvPDDocAcquirePage(doc, page));
  const CosObj dict = PDPageGetCosObj(source.get());
  plan.dict = dict;
  plan.rotate = PDPageGetRotate(source.get());
  PDPageGetMediaBox(source.get(), &plan.media);
  PDPageGetCropBox(source.get(), &plan.crop);
  plan.hasCrop = CosDictKnown(dict, atom.CropBox);
  plan.hasBleed = CosDictKnown(dict, atom.BleedBox) && ZvPDPageGetBox(source.get(), atom.BleedBox, &plan.bleed);
  plan.hasArt = CosDictKnown(dict, atom.ArtBox) && ZvPDPageGetBox(source.get(), atom.ArtBox, &plan.art);
  plan.hasTrim = CosDictKnown(dict, atom.TrimBox) && ZvPDPageGetBox(source.get(), atom.TrimBox, &plan.trim);
  // The resources are looked up for each copy: a merge onto the copies may
  // give the page resources it shares with them.
  plan.keys.push_back(atom.Resources);
  const ASAtom keys[] = {atom.BoxColorInfo,   atom.Group,       atom.Thumb,         atom.Metadata, atom.PZ,
                         atom.SeparationInfo, atom.Tabs,        atom.UserUnit,      atom.VP,       atom.AF,
                         atom.OutputIntents,  atom.VELM_pageid, atom.VELM_imposed_1};
  for (ASAtom key : keys)
    if (CosDictKnown(dict, key)) plan.keys.push_back(key);
  if (withAnnots && CosDictKnown(dict, atom.Annots)) plan.keys.push_back(atom.Annots);
  return plan;
}

void PDDocDuplicatePageByPlan(PDDoc doc, const SPageCopyPlan& plan, ASInt32 afterPage) {
  PDPagePtr copy(ZvPDDocCreatePage(doc, afterPage, plan.media));
  CosObj copyDict = PDPageGetCosObj(copy.get());
  for (ASAtom key : plan.keys) {
    // The resources only when the master has them now (null counts as none).
    const CosObj value = CosDictGet(plan.dict, key);
    if (key != atom.Resources || CosObjGetType(value) != CosNull) CosDictPut(copyDict, key, CopyObjIfDirect(value));
  }
  if (plan.hasBleed) ZvPDPageSetBox(copy.get(), atom.BleedBox, plan.bleed);
  if (plan.hasArt) ZvPDPageSetBox(copy.get(), atom.ArtBox, plan.art);
  if (plan.hasTrim) ZvPDPageSetBox(copy.get(), atom.TrimBox, plan.trim);
  if (plan.hasCrop) PDPageSetBox(copy.get(), atom.CropBox, plan.crop);
  if (plan.rotate != 0) PDPageSetRotate(copy.get(), plan.rotate);
  CosObj contents = CosDictGet(plan.dict, atom.Contents);
  if (CosObjGetType(contents) != CosNull) {
    if (CosObjGetType(contents) == CosArray) contents = CopyObjAsDirect(contents);
    PDPageSetCosContents(copy.get(), contents);
  }
}

void PDDocDuplicatePage(PDDoc doc, ASInt32 page, ASInt32 afterPage, bool withAnnots) {
  PDDocDuplicatePageByPlan(doc, PDDocReadPageCopyPlan(doc, page, withAnnots), afterPage);
}
