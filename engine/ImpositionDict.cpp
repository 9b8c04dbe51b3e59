// The imposition dictionary's entries and placement IDs.
#include "engine/ImpositionDict.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/mfutil/MfDocPaths.h"
#include "engine/ImposePrefs.h"
#include "engine/ImposeRun.h"
#include "pdf/CosCopy.h"
#include "pdf/DateStamps.h"
#include "pdf/PdfAtoms.h"
#include "pdf/docutil/DocUtilities.h"

ASInt32 gBleedImposingMode = 1;
ASInt32 gImpositionUseFormXObjects = 0;
bool gStoreIdentityInCommandLists = false;

void AddPageInfoToImpositionDict(CosObj impositionDict, ASAtom id, CosObj timeStamp, CosObj pageDict) {
  InitGlobalAtomTable();
  const CosDoc cos = CosObjGetDoc(pageDict);
  // A work copy placed for the last time hands some of its values over
  // instead of having them copied.
  const SWorkCopyHandOver handedOver = ImposeWorkCopyHandOver(pageDict);
  // The page's content, tree links, annotations and resources are left out
  // of the copy, not copied and then removed; so is a media box handed over.
  const CosObj copy =
      CosObjGetType(handedOver.mediaBox) != CosNull
          ? CopyDictWithout(pageDict, false,
                            {atom.Contents, atom.Type, atom.Parent, atom.Annots, atom.Resources, atom.MediaBox})
          : CopyDictWithout(pageDict, false, {atom.Contents, atom.Type, atom.Parent, atom.Annots, atom.Resources});
  if (CosObjGetType(handedOver.mediaBox) != CosNull) CosDictPut(copy, atom.MediaBox, handedOver.mediaBox);
  if (CosObjGetType(handedOver.stamp) != CosNull) CosDictPut(copy, atom.VELM_pageid, handedOver.stamp);
  for (const char* key : {"MediaBox", "CropBox", "Rotate", "Dur", "Hid", "Trans", "AA"}) {
    const ASAtom k = ASAtomFromString(key);
    if (CosDictKnown(copy, k)) continue;
    const CosObj value = FindInheritedPageObject(pageDict, k);
    if (CosObjGetType(value) != CosNull) CosDictPut(copy, k, CopyObjIfDirect(value));
  }
  const CosObj stamp = CosObjGetType(timeStamp) == CosString ? timeStamp : NewAcrobatTimeStampObj(cos, false);
  CosDictPut(copy, ASAtomFromString("VELM_imposetime"), stamp);
  if (gStoreIdentityInCommandLists) {
    char name[256];
    GetTheComputerName(name, sizeof name);
    if (name[0] != '\0')
      CosDictPut(copy, ASAtomFromString("VELM_imposecomputer"),
                 CosNewString(cos, false, name, static_cast<ASTArraySize>(std::strlen(name))));
    GetTheUserName(name, sizeof name);
    if (name[0] != '\0')
      CosDictPut(copy, ASAtomFromString("VELM_imposeuser"),
                 CosNewString(cos, false, name, static_cast<ASTArraySize>(std::strlen(name))));
  }
  CosDictPut(impositionDict, id, copy);
}

ASAtom NextPlacementID(CosObj impositionDict) {
  long largest = 0;
  if (CosObjGetType(impositionDict) == CosDict) {
    CosObjEnum(
        impositionDict,
        [](CosObj key, CosObj, void* data) -> ASBool {
          const char* text = ASAtomGetString(CosNameValue(key));
          if (text[0] != 'S' || text[1] == '\0' || std::strlen(text) > 9) return true;
          for (const char* p = text + 1; *p != '\0'; ++p)
            if (*p < '0' || *p > '9') return true;
          long& best = *static_cast<long*>(data);
          best = std::max(best, std::strtol(text + 1, nullptr, 10));
          return true;
        },
        &largest);
  }
  // Built by a char insert: GCC 12 flags "S" + string as an overlapping copy (-Wrestrict).
  std::string id = std::to_string(largest + 1);
  id.insert(id.begin(), 'S');
  return ASAtomFromString(id.c_str());
}
