// Page insertion and deletion with structure recovery: see PageInsertion.h.
#include "pdf/pageinsert/PageInsertion.h"

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>

#include "core/glue/Holders.h"
#include "core/glue/HostGlue.h"
#include "core/messages/MessageOutput.h"
#include "core/text/Utf16.h"
#include "host/api/FieldNames.h"
#include "host/api/HostException.h"
#include "pdf/CosCopy.h"
#include "pdf/PageAccess.h"
#include "pdf/PageOwnership.h"
#include "pdf/PdfAtoms.h"
#include "pdf/docinfo/NameTrees.h"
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

namespace {

ASAtom Key(const char* name) { return ASAtomFromString(name); }

bool IsUtf16(const std::string& raw) {
  return raw.size() >= 2 && static_cast<unsigned char>(raw[0]) == 0xFE && static_cast<unsigned char>(raw[1]) == 0xFF;
}

// A field's partial name as compared and renamed: UTF-8 for a UTF-16 name,
// else its bytes (PDFDocEncoding, which an ASCII suffix keeps valid).
std::string NameOf(CosObj field) {
  const CosObj t = CosDictGet(field, Key("T"));
  if (CosObjGetType(t) != CosString) return {};
  ASTArraySize n = 0;
  const char* bytes = CosStringValue(t, &n);
  std::string raw(bytes != nullptr ? bytes : "", bytes != nullptr ? n : 0);
  if (!IsUtf16(raw)) return raw;
  const auto* data = reinterpret_cast<const unsigned char*>(raw.data()) + 2;
  const long length = static_cast<long>(raw.size()) - 2;
  std::string text(static_cast<std::size_t>(UTF16BEToUTF8BytesNeeded(data, length)) + 1, '\0');
  const long written = UTF16BEToUTF8(data, length, text.data(), static_cast<long>(text.size()));
  text.resize(static_cast<std::size_t>(std::max(0L, written)));
  while (!text.empty() && text.back() == '\0') text.pop_back();
  return text;
}

// Puts the name as the field's "T", in the encoding its old name had.
void PutName(CosObj field, const std::string& name, bool utf16) {
  const CosDoc cos = CosObjGetDoc(field);
  std::string bytes = name;
  if (utf16) {
    bytes.assign(name.size() * 4 + 4, '\0');
    const long n = UTF8ToUTF16BE(name.c_str(), static_cast<long>(name.size()),
                                 reinterpret_cast<unsigned char*>(bytes.data()), static_cast<long>(bytes.size()), '?');
    bytes.resize(static_cast<std::size_t>(std::max(0L, n)));
    if (!IsUtf16(bytes)) bytes.insert(0, "\xFE\xFF");
  }
  CosDictPut(field, Key("T"), CosNewString(cos, false, bytes.data(), static_cast<ASTArraySize>(bytes.size())));
}

// The field a widget stands for: itself when it has a name, else its parent
// (a field whose widgets are its kids).
CosObj FieldOfWidget(CosObj widget) {
  if (CosDictKnown(widget, Key("T"))) return widget;
  const CosObj parent = CosDictGet(widget, atom.Parent);
  return CosObjGetType(parent) == CosDict ? parent : widget;
}

// The array a field is listed in: its parent's "Kids", else the form's "Fields".
CosObj SiblingsOf(CosObj field, CosObj form) {
  const CosObj parent = CosDictGet(field, atom.Parent);
  if (CosObjGetType(parent) == CosDict) return CosDictGet(parent, atom.Kids);
  return CosObjGetType(form) == CosDict ? CosDictGet(form, Key("Fields")) : CosNewNull();
}

// The explicit destination array a destination stands for: the array
// itself, a dictionary's "D", or the named destination of a name (the
// catalogue's "Dests") or a string (the "Dests" name tree); null otherwise.
CosObj ExplicitDestination(CosObj dest, CosDoc cos) {
  if (CosObjGetType(dest) == CosName || CosObjGetType(dest) == CosString) {
    const CosObj root = CosDocGetRoot(cos);
    if (CosObjGetType(root) != CosDict) return CosNewNull();
    CosObj found = CosNewNull();
    if (CosObjGetType(dest) == CosName) {
      const CosObj dests = CosDictGet(root, Key("Dests"));
      if (CosObjGetType(dests) == CosDict) found = CosDictGet(dests, CosNameValue(dest));
    } else {
      const CosObj names = CosDictGet(root, Key("Names"));
      const CosObj tree = CosObjGetType(names) == CosDict ? CosDictGet(names, Key("Dests")) : CosNewNull();
      ASTArraySize n = 0;
      const char* key = CosStringValue(dest, &n);
      if (CosObjGetType(tree) == CosDict) ZvPDNameTreeGet(tree, key, static_cast<ASInt32>(n), &found);
    }
    dest = found;
  }
  if (CosObjGetType(dest) == CosDict) dest = CosDictGet(dest, Key("D"));
  return CosObjGetType(dest) == CosArray && CosArrayLength(dest) >= 1 ? dest : CosNewNull();
}

// The destination that leads to the copy of the page dest leads to, when
// that page is one of copyOf's originals: a new direct array with the same
// place (a destination is often shared, and a name names one page for every
// copy); the null object otherwise.
CosObj DestinationToCopy(CosObj dest, CosDoc cos, const std::unordered_map<CosID, CosObj>& copyOf) {
  const CosObj array = ExplicitDestination(dest, cos);
  if (CosObjGetType(array) == CosNull) return array;
  const CosObj page = CosArrayGet(array, 0);
  if (CosObjGetType(page) != CosDict || !CosObjIsIndirect(page)) return CosNewNull();
  const auto found = copyOf.find(CosObjGetID(page));
  if (found == copyOf.end()) return CosNewNull();
  const CosObj moved = CopyObjAsDirect(array);
  CosArrayPut(moved, 0, found->second);
  return moved;
}

class AnnotCopier {
 public:
  AnnotCopier(CosObj fromPage, CosObj toPage, const AnnotFilter& keep)
      : from_(fromPage), to_(toPage), cos_(CosObjGetDoc(toPage)), keep_(keep) {
    const CosObj root = CosDocGetRoot(cos_);
    form_ = CosObjGetType(root) == CosDict ? CosDictGet(root, atom.AcroForm) : CosNewNull();
  }

  void Run() {
    const CosObj annots = CosDictGet(from_, atom.Annots);
    if (CosObjGetType(annots) != CosArray) return;
    const ASTArraySize n = CosArrayLength(annots);
    const CosObj out = CosNewArray(cos_, false, n);
    ASTArraySize put = 0;
    for (ASTArraySize i = 0; i < n; ++i) {
      const CosObj annot = CosArrayGet(annots, i);
      if (CosObjGetType(annot) != CosDict || (keep_ && !keep_(annot))) continue;
      const CosObj copy = CopyDict(annot, false);
      if (CosObjIsIndirect(annot)) copies_.emplace(CosObjGetID(annot), copy);
      CosDictPut(copy, Key("P"), to_);
      // The original's key into the structure's parent tree stays its own:
      // the copy is in no structure element.
      CosDictRemove(copy, Key("StructParent"));
      CosArrayPut(out, put++, copy);
    }
    // Links between the annotations follow the copies; links to annotations
    // of other pages are dropped rather than shared.
    for (ASTArraySize i = 0; i < put; ++i) {
      const CosObj copy = CosArrayGet(out, i);
      for (const char* link : {"Popup", "Parent", "IRT"}) {
        const CosObj target = CosDictGet(copy, Key(link));
        if (CosObjGetType(target) != CosDict || !CosObjIsIndirect(target)) continue;
        const auto found = copies_.find(CosObjGetID(target));
        if (found != copies_.end()) {
          CosDictPut(copy, Key(link), found->second);
        } else if (std::string(link) != "Parent" || CosNameValue(CosDictGet(copy, atom.Subtype)) != atom.Widget) {
          CosDictRemove(copy, Key(link));
        }
      }
      if (CosNameValue(CosDictGet(copy, atom.Subtype)) == atom.Widget) Field(copy);
    }
    CosDictPut(to_, atom.Annots, out);
  }

 private:
  CosObj from_, to_;
  CosDoc cos_;
  const AnnotFilter& keep_;
  CosObj form_;
  std::unordered_map<CosID, CosObj> copies_;       // annotation -> its copy
  std::unordered_map<CosID, CosObj> fieldCopies_;  // field -> its copy on this page
  std::map<std::string, unsigned> nextNumber_;

  // Makes the copied widget a field of its own: a named widget is its own
  // field and takes a new name; a widget of a parent field gets a copy of
  // that field (one per field and page), renamed, as its parent.
  void Field(CosObj widget) {
    const CosObj field = FieldOfWidget(widget);
    if (!CosDictKnown(field, Key("T"))) return;  // no field: an annotation only
    if (CosObjEqual(field, widget)) {
      Rename(widget, widget);
      return;
    }
    const CosID id = CosObjGetID(field);
    auto found = fieldCopies_.find(id);
    if (found == fieldCopies_.end()) {
      const CosObj copy = CopyDictWithout(field, false, {atom.Kids});
      CosDictPut(copy, atom.Kids, CosNewArray(cos_, false, 1));
      Rename(field, copy);
      found = fieldCopies_.emplace(id, copy).first;
    }
    const CosObj kids = CosDictGet(found->second, atom.Kids);
    CosArrayInsert(kids, CosArrayLength(kids), widget);
    CosDictPut(widget, atom.Parent, found->second);
  }

  // Names copy after original, unique among original's siblings, and lists
  // it beside it.
  void Rename(CosObj original, CosObj copy) {
    CosObj siblings = SiblingsOf(original, form_);
    if (CosObjGetType(siblings) != CosArray) {
      if (CosObjGetType(CosDictGet(original, atom.Parent)) == CosDict) return;  // a parent without kids: damaged
      if (CosObjGetType(form_) != CosDict) {
        form_ = CosNewDict(cos_, true, 1);
        CosDictPut(CosDocGetRoot(cos_), atom.AcroForm, form_);
      }
      siblings = CosNewArray(cos_, false, 1);
      CosDictPut(form_, Key("Fields"), siblings);
    }
    std::set<std::string> taken;
    for (ASTArraySize i = 0; i < CosArrayLength(siblings); ++i) {
      const CosObj sibling = CosArrayGet(siblings, i);
      if (CosObjGetType(sibling) == CosDict) taken.insert(NameOf(sibling));
    }
    const CosObj t = CosDictGet(original, Key("T"));
    ASTArraySize n = 0;
    const char* raw = CosObjGetType(t) == CosString ? CosStringValue(t, &n) : nullptr;
    const bool utf16 = raw != nullptr && IsUtf16(std::string(raw, n));
    PutName(copy, UniqueFieldName(NameOf(original), taken, &nextNumber_), utf16);
    CosArrayInsert(siblings, CosArrayLength(siblings), copy);
  }
};

}  // namespace

void CopyPageAnnots(CosObj fromPage, CosObj toPage, const AnnotFilter& keep) {
  InitGlobalAtomTable();
  if (CosObjGetType(fromPage) != CosDict || CosObjGetType(toPage) != CosDict) return;
  AnnotCopier(fromPage, toPage, keep).Run();
  // The copies share the originals' appearances.
  PageReachChanged(toPage);
  // A link of the page to itself (back to its top) leads to the copy's top.
  PointCopiedLinksAtCopies({fromPage}, {toPage});
}

void PointCopiedLinksAtCopies(const std::vector<CosObj>& originals, const std::vector<CosObj>& copies) {
  InitGlobalAtomTable();
  std::unordered_map<CosID, CosObj> copyOf;
  for (std::size_t i = 0; i < originals.size() && i < copies.size(); ++i)
    if (CosObjIsIndirect(originals[i])) copyOf.emplace(CosObjGetID(originals[i]), copies[i]);
  if (copyOf.empty()) return;
  for (const CosObj page : copies) {
    const CosObj annots = CosDictGet(page, atom.Annots);
    if (CosObjGetType(annots) != CosArray) continue;
    const CosDoc cos = CosObjGetDoc(page);
    for (ASTArraySize i = 0; i < CosArrayLength(annots); ++i) {
      const CosObj annot = CosArrayGet(annots, i);
      if (CosObjGetType(annot) != CosDict) continue;
      const CosObj dest = DestinationToCopy(CosDictGet(annot, Key("Dest")), cos, copyOf);
      if (CosObjGetType(dest) != CosNull) CosDictPut(annot, Key("Dest"), dest);
      CosObj action = CosDictGet(annot, Key("A"));
      if (CosObjGetType(action) != CosDict || CosNameValue(CosDictGet(action, Key("S"))) != Key("GoTo")) continue;
      const CosObj goTo = DestinationToCopy(CosDictGet(action, Key("D")), cos, copyOf);
      if (CosObjGetType(goTo) == CosNull) continue;
      // The action may be shared with the original's annotation: the copy gets its own.
      if (CosObjIsIndirect(action)) {
        action = CopyObjAsDirect(action);
        CosDictPut(annot, Key("A"), action);
      }
      CosDictPut(action, Key("D"), goTo);
    }
  }
}

SPageCopyPlan PDDocReadPageCopyPlan(PDDoc doc, ASInt32 page, EPageCopyAnnots annots) {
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
  plan.annots = CosDictKnown(dict, atom.Annots) ? annots : kPageCopyNoAnnots;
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
  if (plan.annots == kPageCopyOwnAnnots) {
    CopyPageAnnots(plan.dict, copyDict);
  } else if (plan.annots == kPageCopyMovedAnnots) {
    const CosObj annots = CopyObjIfDirect(CosDictGet(plan.dict, atom.Annots));
    CosDictPut(copyDict, atom.Annots, annots);
    PageReachChanged(copyDict);
    if (CosObjGetType(annots) == CosArray)
      for (ASTArraySize i = 0; i < CosArrayLength(annots); ++i) {
        const CosObj annot = CosArrayGet(annots, i);
        if (CosObjGetType(annot) == CosDict && CosDictKnown(annot, Key("P"))) CosDictPut(annot, Key("P"), copyDict);
      }
  }
}

void PDDocDuplicatePage(PDDoc doc, ASInt32 page, ASInt32 afterPage, EPageCopyAnnots annots) {
  PDDocDuplicatePageByPlan(doc, PDDocReadPageCopyPlan(doc, page, annots), afterPage);
}
