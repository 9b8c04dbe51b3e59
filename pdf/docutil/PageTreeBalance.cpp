// Page-tree balancing: see PageTreeBalance.h.
#include "pdf/docutil/PageTreeBalance.h"

#include <unordered_set>

#include "pdf/PdfAtoms.h"
#include "pdf/docutil/DocUtilities.h"

namespace {

// Indirect nodes already visited, so that a cycle in a damaged tree ends the walk.
struct Visited {
  std::unordered_set<ASUns64> ids;
  bool Enter(CosObj node) {
    if (!CosObjIsIndirect(node)) return true;
    return ids.insert(static_cast<ASUns64>(CosObjGetID(node))).second;
  }
};

bool IsPagesNode(CosObj node) {
  if (CosObjGetType(node) != CosDict) return false;
  CosObj type = CosDictGet(node, atom.Type);
  return CosObjGetType(CosDictGet(node, atom.Kids)) == CosArray &&
         CosObjGetType(CosDictGet(node, atom.Count)) == CosInteger && CosObjGetType(type) == CosName &&
         CosNameValue(type) == atom.Pages;
}

ASInt32 CountLeaves(CosObj node, Visited& visited, int depth) {
  if (!IsPagesNode(node)) return 1;
  if (depth > kMaxPageTreeDepth || !visited.Enter(node)) return 0;
  CosObj kids = CosDictGet(node, atom.Kids);
  ASInt32 total = 0;
  for (ASTArraySize i = 0, n = CosArrayLength(kids); i < n; ++i)
    total += CountLeaves(CosArrayGet(kids, i), visited, depth + 1);
  return total;
}

bool SplitPagesTreeNode(CosObj node, Visited& visited, int depth) {
  if (!IsPagesNode(node) || depth > kMaxPageTreeDepth || !visited.Enter(node)) return false;
  CosDoc cosDoc = CosObjGetDoc(node);
  CosObj kids = CosDictGet(node, atom.Kids);
  const ASTArraySize k = CosArrayLength(kids);
  if (k >= 21) {
    const ASTArraySize group = (k % 10 == 0) ? k / 10 : k / 11 + 1;
    const ASTArraySize groups = (k + group - 1) / group;
    CosObj newKids = CosNewArray(cosDoc, false, groups);
    ASTArraySize g = 0;
    for (ASTArraySize first = 0; first < k; first += group, ++g) {
      const ASTArraySize count = (k - first < group) ? k - first : group;
      CosObj groupNode = CosNewDict(cosDoc, true, 4);
      CosObj groupKids = CosNewArray(cosDoc, false, count);
      CosDictPut(groupNode, atom.Type, CosNewName(cosDoc, false, atom.Pages));
      CosDictPut(groupNode, atom.Parent, node);
      for (ASTArraySize i = 0; i < count; ++i) {
        CosObj kid = CosArrayGet(kids, first + i);
        CosArrayPut(groupKids, i, kid);
        if (CosObjGetType(kid) == CosDict) CosDictPut(kid, atom.Parent, groupNode);
      }
      CosDictPut(groupNode, atom.Kids, groupKids);
      Visited countVisited;
      ASInt32 leaves = 0;
      for (ASTArraySize i = 0; i < count; ++i)
        leaves += CountLeaves(CosArrayGet(groupKids, i), countVisited, depth + 2);
      CosDictPut(groupNode, atom.Count, CosNewInteger(cosDoc, false, leaves));
      CosArrayPut(newKids, g, groupNode);
    }
    CosDictPut(node, atom.Kids, newKids);
    kids = newKids;
  }
  for (ASTArraySize i = CosArrayLength(kids); i > 0; --i)
    SplitPagesTreeNode(CosArrayGet(kids, i - 1), visited, depth + 1);
  return true;
}

bool Worthwhile(CosObj node, Visited& visited, int depth) {
  if (CosObjGetType(node) != CosDict || depth > kMaxPageTreeDepth || !visited.Enter(node)) return false;
  CosObj count = CosDictGet(node, atom.Count);
  CosObj kids = CosDictGet(node, atom.Kids);
  if (CosObjGetType(count) != CosInteger || CosIntegerValue(count) < 100 || CosObjGetType(kids) != CosArray)
    return false;
  if (CosArrayLength(kids) > 100) return true;
  for (ASTArraySize i = CosArrayLength(kids); i > 0; --i)
    if (Worthwhile(CosArrayGet(kids, i - 1), visited, depth + 1)) return true;
  return false;
}

CosObj PagesRoot(PDDoc doc) { return CosDictGet(CosDocGetRoot(PDDocGetCosDoc(doc)), atom.Pages); }

}  // namespace

ASInt32 GetTotalKidsForPagesElement(CosObj node) {
  Visited visited;
  return CountLeaves(node, visited, 0);
}

bool BalancePagesTree(PDDoc doc) {
  Visited visited;
  return SplitPagesTreeNode(PagesRoot(doc), visited, 0);
}

bool BalancePagesTreeWorthwhile(PDDoc doc) {
  Visited visited;
  return Worthwhile(PagesRoot(doc), visited, 0);
}
