// The imposition dictionary's entries and placement IDs.
#include "engine/ImpositionDict.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/mfutil/MfDocPaths.h"
#include "engine/ImposePrefs.h"
#include "engine/ImposeRun.h"
#include "pdf/CosCopy.h"
#include "pdf/DateStamps.h"
#include "pdf/PdfAtoms.h"
#include "pdf/docutil/DocUtilities.h"

ASInt32 gBleedImposingMode = 0;
bool gStoreIdentityInCommandLists = false;

namespace {

// Puts into the entry the boxes, rotation and actions the page does not hold
// itself, each from its nearest ancestor in the page tree that has it: one
// walk up the tree for all of them (a cycle or more than kMaxPageTreeDepth
// levels ends it).
void PutInheritedValues(CosObj entry, CosObj pageDict) {
  static const std::array<ASAtom, 7> kKeys = {
      ASAtomFromString("MediaBox"), ASAtomFromString("CropBox"), ASAtomFromString("Rotate"), ASAtomFromString("Dur"),
      ASAtomFromString("Hid"),      ASAtomFromString("Trans"),   ASAtomFromString("AA")};
  std::array<CosObj, kKeys.size()> found{};
  std::array<bool, kKeys.size()> wanted{};
  std::size_t missing = 0;
  for (std::size_t i = 0; i < kKeys.size(); ++i)
    if ((wanted[i] = !CosDictKnown(entry, kKeys[i]))) ++missing;
  // Every key the page holds is in the entry already: the walk starts at its parent.
  std::unordered_set<CosID> seen{CosObjGetID(pageDict)};
  int levels = 1;
  for (CosObj node = CosDictGet(pageDict, atom.Parent); missing > 0 && CosObjGetType(node) == CosDict;
       node = CosDictGet(node, atom.Parent)) {
    if (++levels > kMaxPageTreeDepth || (CosObjIsIndirect(node) && !seen.insert(CosObjGetID(node)).second)) break;
    for (std::size_t i = 0; i < kKeys.size(); ++i) {
      if (!wanted[i] || CosObjGetType(found[i]) != CosNull) continue;
      found[i] = CosDictGet(node, kKeys[i]);
      if (CosObjGetType(found[i]) != CosNull) --missing;
    }
  }
  for (std::size_t i = 0; i < kKeys.size(); ++i)
    if (wanted[i] && CosObjGetType(found[i]) != CosNull) CosDictPut(entry, kKeys[i], CopyObjIfDirect(found[i]));
}

}  // namespace

void AddPageInfoToImpositionDict(CosObj impositionDict, ASAtom id, CosObj timeStamp, CosObj pageDict) {
  InitGlobalAtomTable();
  const CosDoc cos = CosObjGetDoc(pageDict);
  // A work copy placed for the last time hands some of its values over
  // instead of having them copied.
  const SWorkCopyHandOver handedOver = ImposeWorkCopyHandOver(pageDict);
  // The page's content, tree links, annotations and resources are left out
  // of the copy, not copied and then removed.
  const CosObj copy =
      CopyDictWithout(pageDict, false, {atom.Contents, atom.Type, atom.Parent, atom.Annots, atom.Resources});
  if (CosObjGetType(handedOver.mediaBox) != CosNull) CosDictPut(copy, atom.MediaBox, handedOver.mediaBox);
  if (CosObjGetType(handedOver.stamp) != CosNull) CosDictPut(copy, atom.VELM_pageid, handedOver.stamp);
  PutInheritedValues(copy, pageDict);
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

long LargestPlacementNumber(CosObj impositionDict) {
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
  return largest;
}

ASAtom PlacementID(long number) {
  // Built by a char insert: GCC 12 flags "S" + string as an overlapping copy (-Wrestrict).
  std::string id = std::to_string(number);
  id.insert(id.begin(), 'S');
  return ASAtomFromString(id.c_str());
}
