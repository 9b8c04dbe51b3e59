// Flattening a placed page's printable annotations into a sheet: each
// normal appearance becomes a form XObject of the sheet drawn over the
// annotation's rectangle.
#include "engine/AnnotFlatten.h"

#include <algorithm>
#include <string>
#include <vector>

#include "engine/FieldAppearance.h"
#include "engine/PageMerge.h"
#include "engine/ResourceMerge.h"
#include "pdf/Matrices.h"
#include "pdf/PageBoxes.h"
#include "pdf/PageContents.h"
#include "pdf/PageOwnership.h"
#include "pdf/PdfAtoms.h"
#include "pdf/ResourceAccess.h"

namespace {

bool ReadNumbers(CosObj array, ASFixed* out, ASTArraySize n) {
  if (CosObjGetType(array) != CosArray || CosArrayLength(array) != n) return false;
  for (ASTArraySize i = 0; i < n; ++i) {
    const CosObj v = CosArrayGet(array, i);
    const CosType t = CosObjGetType(v);
    if (t != CosInteger && t != CosFixed && t != CosReal) return false;
    out[i] = CosFixedValue(v);
  }
  return true;
}

ASFixed ToFixed(double x) {
  const double scaled = x * 65536.0;
  if (scaled >= 2147483648.0) return 0x7FFFFFFF;
  if (scaled <= -2147483648.0) return -0x7FFFFFFF - 1;
  return static_cast<ASFixed>(scaled);
}

bool IsWidget(CosObj annot) {
  const CosObj subtype = CosDictGet(annot, atom.Subtype);
  return CosObjGetType(subtype) == CosName && CosNameValue(subtype) == atom.Widget;
}

}  // namespace

bool AnnotationIsPrintable(CosObj annot, EFieldsWhich mode) {
  InitGlobalAtomTable();
  if (CosObjGetType(annot) != CosDict) return false;
  if (CosObjGetType(CosDictGet(annot, atom.Subtype)) != CosName) return false;
  if (CosObjGetType(CosDictGet(annot, ASAtomFromString("AP"))) != CosDict && !FieldDrawnWithoutAppearance(annot))
    return false;
  const CosObj flags = CosDictGet(annot, atom.F);
  if (CosObjGetType(flags) != CosInteger) return false;
  const ASInt32 f = CosIntegerValue(flags);
  if ((f & 4) == 0 || (f & 2) != 0) return false;
  if (mode == kFieldsOnlyForms) return IsWidget(annot);
  if (mode == kFieldsExceptForms) return !IsWidget(annot);
  return true;
}

bool PageHasPrintableAnnots(PDPage page, EFieldsWhich mode) {
  InitGlobalAtomTable();
  const CosObj annots = CosDictGet(PDPageGetCosObj(page), atom.Annots);
  if (CosObjGetType(annots) != CosArray) return false;
  for (ASTArraySize i = CosArrayLength(annots); i-- > 0;)
    if (AnnotationIsPrintable(CosArrayGet(annots, static_cast<ASTArraySize>(i)), mode)) return true;
  return false;
}

namespace {

// One printable annotation as it is drawn flat: its normal appearance, made a
// proper form XObject with resources of its own, and the matrix that maps it
// onto the annotation's rectangle.
struct FlatAppearance {
  CosObj form{};
  double sx = 1, sy = 1, tx = 0, ty = 0;
};

bool PrepareFlatAppearance(PDPage page, CosObj annot, CosDoc cos, FlatAppearance* out) {
  // A field's value the form left for the viewer to draw gets its appearance built first.
  const CosObj normal = FieldPrintedAppearance(annot);
  const CosObj rectObj = CosDictGet(annot, ASAtomFromString("Rect"));
  if (CosObjGetType(normal) != CosStream || CosObjGetType(rectObj) != CosArray) return false;
  // An appearance without resources of its own draws with the page's (and
  // a field's with the form's default resources): it takes a copy of the
  // ones it names before it moves to another page.
  if (DoesSubstreamNeedResources(normal))
    SubstreamGenerateMinimalResources(normal, PDPageGetCosResources(page), FormDefaultResources(PDPageGetDoc(page)));
  const CosObj dict = CosStreamDict(normal);
  CosDictPut(dict, atom.Type, CosNewName(cos, false, atom.XObject));
  CosDictPut(dict, atom.Subtype, CosNewName(cos, false, atom.Form));
  if (!CosDictKnown(dict, atom.FormType)) CosDictPut(dict, atom.FormType, CosNewInteger(cos, false, 1));
  if (!CosDictKnown(dict, atom.Matrix)) {
    const CosObj identity = CosNewArray(cos, false, 6);
    const ASFixed values[6] = {fixedOne, 0, 0, fixedOne, 0, 0};
    for (ASTArraySize k = 0; k < 6; ++k) CosArrayPut(identity, k, CosNewFixed(cos, false, values[k]));
    CosDictPut(dict, atom.Matrix, identity);
  }
  FlatAppearance a;
  a.form = normal;
  ASFixed rect[4], bbox[4], m[6];
  if (ReadNumbers(rectObj, rect, 4) && ReadNumbers(CosDictGet(dict, atom.BBox), bbox, 4) &&
      ReadNumbers(CosDictGet(dict, atom.Matrix), m, 6)) {
    ASFixedRect box{bbox[0], bbox[3], bbox[2], bbox[1]};
    NormaliseRect(&box);
    const ASFixedRect t = TransformRectByMatrix(box, ASFixedMatrix{m[0], m[1], m[2], m[3], m[4], m[5]});
    const double L = t.left / 65536.0, R = t.right / 65536.0, B = t.bottom / 65536.0, T = t.top / 65536.0;
    const double x0 = std::min(rect[0], rect[2]) / 65536.0, x1 = std::max(rect[0], rect[2]) / 65536.0;
    const double y0 = std::min(rect[1], rect[3]) / 65536.0, y1 = std::max(rect[1], rect[3]) / 65536.0;
    double sx = R == L ? 1 : (x1 - x0) / (R - L);
    double sy = T == B ? 1 : (y1 - y0) / (T - B);
    double tx = x0 - L * sx;
    double ty = y0 - B * sy;
    a.sx = ToFixed(sx) / 65536.0, a.sy = ToFixed(sy) / 65536.0, a.tx = ToFixed(tx) / 65536.0;
    a.ty = ToFixed(ty) / 65536.0;
  }
  *out = a;
  return true;
}

constexpr char kFlatOpen[] = "\n/VELM_flat BMC\nq\n";

// The rest of the block after kFlatOpen: the matrix, the form drawn, the end.
std::string FlatBlockBody(const FlatAppearance& a, const char* name) {
  return PageMergeFormat(" %.4f %.4f %.4f %.4f %.4f %.4f cm\n", a.sx, 0.0, 0.0, a.sy, a.tx, a.ty) +
         PageMergeFormat("/%s Do\n", name) + "Q\nEMC\n";
}

}  // namespace

void FlattenPrintableAnnotsInImposition(SPageMergeInfo* info, PDPage page, EFieldsWhich mode) {
  InitGlobalAtomTable();
  const CosObj annots = CosDictGet(PDPageGetCosObj(page), atom.Annots);
  if (CosObjGetType(annots) != CosArray) return;
  const CosDoc cos = PDDocGetCosDoc(info->targetDoc);
  const ASTArraySize count = CosArrayLength(annots);
  for (ASTArraySize i = 0; i < count; ++i) {
    const CosObj annot = CosArrayGet(annots, static_cast<ASTArraySize>(i));
    if (!AnnotationIsPrintable(annot, mode)) continue;
    FlatAppearance a;
    if (!PrepareFlatAppearance(page, annot, cos, &a)) continue;
    const char* name = MergeSingleResource(info->merger, "XObject", "Frm", a.form);
    WriteStringToMergedPage(info, kFlatOpen);
    PageMergeWrite(info, FlatBlockBody(a, name));
  }
}

void FlattenPrintableAnnotsIntoPage(PDPage page, EFieldsWhich mode, SMergeOPIAnswers* opiAnswers) {
  InitGlobalAtomTable();
  if (!PageHasPrintableAnnots(page, mode)) return;
  const CosObj pageDict = PDPageGetCosObj(page);
  const CosObj annots = CosDictGet(pageDict, atom.Annots);
  const CosDoc cos = CosObjGetDoc(pageDict);
  MergeResourceInfoPtr merger(NewMergeResourceInfo(PDPageGetDoc(page), opiAnswers));
  MergeResourceStartFrom(merger.get(), PDPageGetCosResources(page));
  std::string blocks;
  const ASTArraySize count = CosArrayLength(annots);
  for (ASTArraySize i = 0; i < count; ++i) {
    const CosObj annot = CosArrayGet(annots, i);
    FlatAppearance a;
    if (!AnnotationIsPrintable(annot, mode) || !PrepareFlatAppearance(page, annot, cos, &a)) continue;
    const char* name = MergeSingleResource(merger.get(), "XObject", "Frm", a.form);
    blocks += kFlatOpen + FlatBlockBody(a, name);
  }
  CosDictPut(pageDict, atom.Resources, MergeResultResourceDict(merger.get()));
  // The page's own drawing is closed in a save and restore of its own, so the
  // appearances are drawn in the page's default space.
  const std::string restores = SavePageContents(page);
  AppendPageContents(page, restores + blocks);
}

namespace {

// True when the annotation is of the kind the mode removes: 0 widgets, 1 all but widgets, else all.
bool Removable(CosObj annot, EFieldsWhich mode) {
  if (mode == kFieldsOnlyForms) return CosObjGetType(annot) == CosDict && IsWidget(annot);
  if (mode == kFieldsExceptForms) return CosObjGetType(annot) != CosDict || !IsWidget(annot);
  return true;
}

// Removes the element from the array (the first that is this very object);
// answers whether it was there.
bool RemoveFromArray(CosObj array, CosObj element) {
  if (CosObjGetType(array) != CosArray) return false;
  for (ASTArraySize i = 0; i < CosArrayLength(array); ++i) {
    if (!CosObjEqual(CosArrayGet(array, i), element)) continue;
    CosArrayRemoveNth(array, i);
    return true;
  }
  return false;
}

// Takes a widget that no page will show out of the form's field tree: out of
// its parent field's /Kids, or out of /Fields (and the calculation order) when
// it is a field of its own; a parent field left without kids goes the same way.
void DropFromFieldTree(CosObj acroForm, CosObj node, int depth) {
  static const ASAtom fields = ASAtomFromString("Fields");
  static const ASAtom calculationOrder = ASAtomFromString("CO");
  const CosObj parent = CosDictGet(node, atom.Parent);
  if (CosObjGetType(parent) == CosDict) {
    const CosObj kids = CosDictGet(parent, atom.Kids);
    if (RemoveFromArray(kids, node) && CosArrayLength(kids) == 0 && depth > 0)
      DropFromFieldTree(acroForm, parent, depth - 1);
    return;
  }
  RemoveFromArray(CosDictGet(acroForm, fields), node);
  RemoveFromArray(CosDictGet(acroForm, calculationOrder), node);
}

// Field trees deeper than this are left as they are above this level.
constexpr int kFieldTreeDepth = 32;

}  // namespace

bool RemovedFieldsFromPage(PDPage page, EFieldsWhich mode) {
  InitGlobalAtomTable();
  // The removals change the page's "Annots", which must be the page's own
  // and not another page's too.
  PageOwnership own(page);
  const CosObj annots = own.Own(own.Page(), atom.Annots).obj();
  if (CosObjGetType(annots) != CosArray) return false;
  // The widgets leave the form's field tree first, while they can still be read.
  const CosObj root = CosDocGetRoot(CosObjGetDoc(annots));
  const CosObj acroForm = CosObjGetType(root) == CosDict ? CosDictGet(root, atom.AcroForm) : CosNewNull();
  if (CosObjGetType(acroForm) == CosDict) {
    std::vector<CosObj> widgets;
    for (ASTArraySize i = 0; i < CosArrayLength(annots); ++i) {
      const CosObj annot = CosArrayGet(annots, i);
      if (CosObjGetType(annot) == CosDict && IsWidget(annot) && Removable(annot, mode)) widgets.push_back(annot);
    }
    for (const CosObj widget : widgets) DropFromFieldTree(acroForm, widget, kFieldTreeDepth);
  }
  bool removed = false;
  for (ASInt32 i = static_cast<ASInt32>(CosArrayLength(annots)) - 1; i >= 0; --i) {
    if (!Removable(CosArrayGet(annots, static_cast<ASTArraySize>(i)), mode)) continue;
    PDPageRemoveAnnot(page, i);
    removed = true;
  }
  if (removed) RemovedOrphanedPopupsFromPage(page);
  return removed;
}

void RemovedOrphanedPopupsFromPage(PDPage page) {
  InitGlobalAtomTable();
  static const ASAtom popupAtom = ASAtomFromString("Popup");
  PageOwnership own(page);
  const CosObj annots = own.Own(own.Page(), atom.Annots).obj();
  if (CosObjGetType(annots) != CosArray) return;
  for (ASInt32 i = static_cast<ASInt32>(CosArrayLength(annots)) - 1; i >= 0; --i) {
    const CosObj popup = CosArrayGet(annots, static_cast<ASTArraySize>(i));
    if (CosObjGetType(popup) != CosDict) continue;
    const CosObj subtype = CosDictGet(popup, atom.Subtype);
    if (CosObjGetType(subtype) != CosName || CosNameValue(subtype) != popupAtom) continue;
    bool referred = false;
    for (ASInt32 j = 0; j < static_cast<ASInt32>(CosArrayLength(annots)) && !referred; ++j) {
      const CosObj other = CosArrayGet(annots, static_cast<ASTArraySize>(j));
      if (j != i && CosObjGetType(other) == CosDict) referred = CosObjEqual(CosDictGet(other, popupAtom), popup);
    }
    if (!referred) PDPageRemoveAnnot(page, i);
  }
}
