// Refusing protected documents: see DocProtection.h.
#include "pdf/docinfo/DocProtection.h"

#include "pdf/Matrices.h"

// Raises a host error for a document that must not be changed. The XFA test comes first, so its
// error wins when permissions are missing too.
bool PDDocIsXFA(PDDoc doc) {
  CosObj catalog = CosDocGetRoot(PDDocGetCosDoc(doc));
  CosObj form = CosDictGet(catalog, ASAtomFromString("AcroForm"));
  return CosObjGetType(form) == CosDict && CosDictKnown(form, ASAtomFromString("XFA"));
}

void ExceptionIfPDDocProtected(PDDoc doc) {
  if (PDDocIsXFA(doc)) ASRaise(Util1ErrorXFA());
  const PDPerms perms = PDDocGetPermissions(doc);
  // Lacking either one of the two permissions is enough to refuse.
  if ((perms & pdPermEdit) == 0 || (perms & pdPermEditNotes) == 0) ASRaise(Util1ErrorProtected());
}
