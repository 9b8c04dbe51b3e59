// Page-tree balancing: see PageTreeBalance.h.
#include "pdf/docutil/PageTreeBalance.h"

#include <unordered_set>
#include <vector>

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

// The walks below go down the tree with explicit stacks: a page tree is as
// deep as its file makes it, and the program's own stack stays out of it.

ASInt32 CountLeaves(CosObj node, Visited& visited) {
  ASInt32 total = 0;
  std::vector<CosObj> todo{node};
  while (!todo.empty()) {
    const CosObj n = todo.back();
    todo.pop_back();
    if (!IsPagesNode(n)) {
      ++total;
      continue;
    }
    if (!visited.Enter(n)) continue;
    const CosObj kids = CosDictGet(n, atom.Kids);
    for (ASTArraySize i = 0, count = CosArrayLength(kids); i < count; ++i) todo.push_back(CosArrayGet(kids, i));
  }
  return total;
}

// Regroups the kids of one node when it has 21 or more; answers its kids
// as they are afterwards.
CosObj RegroupKids(CosObj node) {
  CosDoc cosDoc = CosObjGetDoc(node);
  CosObj kids = CosDictGet(node, atom.Kids);
  const ASTArraySize k = CosArrayLength(kids);
  if (k < 21) return kids;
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
    for (ASTArraySize i = 0; i < count; ++i) leaves += CountLeaves(CosArrayGet(groupKids, i), countVisited);
    CosDictPut(groupNode, atom.Count, CosNewInteger(cosDoc, false, leaves));
    CosArrayPut(newKids, g, groupNode);
  }
  CosDictPut(node, atom.Kids, newKids);
  return newKids;
}

// Regroups every node from root down, each node before the nodes below it,
// the last kid's first.
bool SplitPagesTree(CosObj root) {
  Visited visited;
  if (!IsPagesNode(root)) return false;
  std::vector<CosObj> todo{root};
  while (!todo.empty()) {
    const CosObj node = todo.back();
    todo.pop_back();
    if (!IsPagesNode(node) || !visited.Enter(node)) continue;
    const CosObj kids = RegroupKids(node);
    for (ASTArraySize i = 0, n = CosArrayLength(kids); i < n; ++i) todo.push_back(CosArrayGet(kids, i));
  }
  return true;
}

bool Worthwhile(CosObj root) {
  Visited visited;
  std::vector<CosObj> todo{root};
  while (!todo.empty()) {
    const CosObj node = todo.back();
    todo.pop_back();
    if (CosObjGetType(node) != CosDict || !visited.Enter(node)) continue;
    CosObj count = CosDictGet(node, atom.Count);
    CosObj kids = CosDictGet(node, atom.Kids);
    if (CosObjGetType(count) != CosInteger || CosIntegerValue(count) < 100 || CosObjGetType(kids) != CosArray) continue;
    if (CosArrayLength(kids) > 100) return true;
    for (ASTArraySize i = 0, n = CosArrayLength(kids); i < n; ++i) todo.push_back(CosArrayGet(kids, i));
  }
  return false;
}

CosObj PagesRoot(PDDoc doc) { return CosDictGet(CosDocGetRoot(PDDocGetCosDoc(doc)), atom.Pages); }

}  // namespace

ASInt32 GetTotalKidsForPagesElement(CosObj node) {
  Visited visited;
  return CountLeaves(node, visited);
}

bool BalancePagesTree(PDDoc doc) { return SplitPagesTree(PagesRoot(doc)); }

bool BalancePagesTreeWorthwhile(PDDoc doc) { return Worthwhile(PagesRoot(doc)); }
