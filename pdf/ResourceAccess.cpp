// Reading resource dictionaries that may be absent.
#include "pdf/ResourceAccess.h"

#include "pdf/PdfAtoms.h"

// Looks up resource dictionaries by checking an object's type before reading inside it, and
// answers the null object on a mismatch. Results can therefore be passed from one lookup to the
// next without tests in between.
CosObj OwnResources(CosObj holder) {
  InitGlobalAtomTable();
  CosObj dict = holder;
  if (CosObjGetType(holder) == CosStream) dict = CosStreamDict(holder);
  else if (CosObjGetType(holder) != CosDict) return CosNewNull();
  const CosObj resources = CosDictGet(dict, atom.Resources);
  return CosObjGetType(resources) == CosDict ? resources : CosNewNull();
}

CosObj ResourceCategory(CosObj resources, ASAtom category) {
  if (CosObjGetType(resources) != CosDict) return CosNewNull();
  const CosObj value = CosDictGet(resources, category);
  const CosType type = CosObjGetType(value);
  return type == CosDict || type == CosArray ? value : CosNewNull();
}

CosObj ResourceNamed(CosObj resources, ASAtom category, ASAtom name) {
  const CosObj dict = ResourceCategory(resources, category);
  // A category may also come back as an array, which has no names to look up and so gives null
  // here.
  return CosObjGetType(dict) == CosDict ? CosDictGet(dict, name) : CosNewNull();
}

CosObj ResourcesDrawnWith(CosObj holder, CosObj drawnWith) {
  const CosObj own = OwnResources(holder);
  // The two sets are never merged: even an empty dictionary of its own hides everything in
  // drawnWith.
  if (CosObjGetType(own) == CosDict) return own;
  return CosObjGetType(drawnWith) == CosDict ? drawnWith : CosNewNull();
}

CosObj FormDefaultResources(PDDoc doc) {
  InitGlobalAtomTable();
  const CosObj root = CosDocGetRoot(PDDocGetCosDoc(doc));
  const CosObj acroForm = CosObjGetType(root) == CosDict ? CosDictGet(root, atom.AcroForm) : CosNewNull();
  if (CosObjGetType(acroForm) != CosDict) return CosNewNull();
  const CosObj dr = CosDictGet(acroForm, ASAtomFromString("DR"));
  return CosObjGetType(dr) == CosDict ? dr : CosNewNull();
}
