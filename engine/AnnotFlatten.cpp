// Flattening a placed page's printable annotations into a sheet: each
// normal appearance becomes a form XObject of the sheet drawn over the
// annotation's rectangle.
#include "engine/AnnotFlatten.h"

#include <algorithm>

#include "engine/ResourceMerge.h"
#include "pdf/Matrices.h"
#include "pdf/PageBoxes.h"
#include "pdf/PdfAtoms.h"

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
  if (CosObjGetType(CosDictGet(annot, ASAtomFromString("AP"))) != CosDict) return false;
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

void FlattenPrintableAnnotsInImposition(SPageMergeInfo* info, PDPage page, EFieldsWhich mode) {
  InitGlobalAtomTable();
  const CosObj annots = CosDictGet(PDPageGetCosObj(page), atom.Annots);
  if (CosObjGetType(annots) != CosArray) return;
  const CosDoc cos = PDDocGetCosDoc(info->targetDoc);
  const ASTArraySize count = CosArrayLength(annots);
  for (ASTArraySize i = 0; i < count; ++i) {
    const CosObj annot = CosArrayGet(annots, static_cast<ASTArraySize>(i));
    if (!AnnotationIsPrintable(annot, mode)) continue;
    CosObj normal = CosDictGet(CosDictGet(annot, ASAtomFromString("AP")), atom.N);
    const CosObj state = CosDictGet(annot, ASAtomFromString("AS"));
    if (CosObjGetType(normal) == CosDict && CosObjGetType(state) == CosName)
      normal = CosDictGet(normal, CosNameValue(state));
    const CosObj rectObj = CosDictGet(annot, ASAtomFromString("Rect"));
    if (CosObjGetType(normal) != CosStream || CosObjGetType(rectObj) != CosArray) continue;
    const char* name = MergeSingleResource(info->merger, "XObject", "Frm", normal);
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
    WriteStringToMergedPage(info, "\n/VELM_flat BMC\nq\n");
    double sx = 1, sy = 1, tx = 0, ty = 0;
    ASFixed rect[4], bbox[4], m[6];
    if (ReadNumbers(rectObj, rect, 4) && ReadNumbers(CosDictGet(dict, atom.BBox), bbox, 4) &&
        ReadNumbers(CosDictGet(dict, atom.Matrix), m, 6)) {
      ASFixedRect box{bbox[0], bbox[3], bbox[2], bbox[1]};
      NormaliseRect(&box);
      const ASFixedRect t = TransformRectByMatrix(box, ASFixedMatrix{m[0], m[1], m[2], m[3], m[4], m[5]});
      const double L = t.left / 65536.0, R = t.right / 65536.0, B = t.bottom / 65536.0, T = t.top / 65536.0;
      const double x0 = std::min(rect[0], rect[2]) / 65536.0, x1 = std::max(rect[0], rect[2]) / 65536.0;
      const double y0 = std::min(rect[1], rect[3]) / 65536.0, y1 = std::max(rect[1], rect[3]) / 65536.0;
      sx = R == L ? 1 : (x1 - x0) / (R - L);
      sy = T == B ? 1 : (y1 - y0) / (T - B);
      tx = x0 - L * sx;
      ty = y0 - B * sy;
      sx = ToFixed(sx) / 65536.0, sy = ToFixed(sy) / 65536.0, tx = ToFixed(tx) / 65536.0, ty = ToFixed(ty) / 65536.0;
    }
    PageMergeWrite(info, PageMergeFormat(" %.4f %.4f %.4f %.4f %.4f %.4f cm\n", sx, 0.0, 0.0, sy, tx, ty));
    PageMergeWrite(info, PageMergeFormat("/%s Do\n", name));
    PageMergeWrite(info, "Q\nEMC\n");
  }
}

namespace {

// The page's own /Annots array, or the null object.
CosObj PageAnnots(PDPage page) {
  const CosObj annots = CosDictGet(PDPageGetCosObj(page), atom.Annots);
  return CosObjGetType(annots) == CosArray ? annots : CosNewNull();
}

// True when the annotation is of the kind the mode removes: 0 widgets, 1 all but widgets, else all.
bool Removable(CosObj annot, EFieldsWhich mode) {
  if (mode == kFieldsOnlyForms) return CosObjGetType(annot) == CosDict && IsWidget(annot);
  if (mode == kFieldsExceptForms) return CosObjGetType(annot) != CosDict || !IsWidget(annot);
  return true;
}

}  // namespace

bool RemovedFieldsFromPage(PDPage page, EFieldsWhich mode) {
  InitGlobalAtomTable();
  const CosObj annots = PageAnnots(page);
  if (CosObjGetType(annots) != CosArray) return false;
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
  const CosObj annots = PageAnnots(page);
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
