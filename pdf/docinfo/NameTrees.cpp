// The plug-in's own name-tree code: see NameTrees.h.
#include "pdf/docinfo/NameTrees.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_set>

#include "pdf/CosCopy.h"
#include "pdf/PdfAtoms.h"

namespace {

bool IsDict(CosObj o) { return CosObjGetType(o) == CosDict; }
bool IsArray(CosObj o) { return CosObjGetType(o) == CosArray; }

// Indirect nodes already entered on this walk; a second entry is a cycle.
struct Walk {
  std::unordered_set<CosID> seen;
  // A direct node has no ID to remember, so the depth test alone bounds a chain of direct nodes.
  // Depths 0 to kMaxNameTreeDepth pass. One Walk serves one lookup or one store, because reusing
  // it would reject nodes that were already entered.
  bool Enter(CosObj node, int depth) {
    if (depth > kMaxNameTreeDepth) return false;
    return !CosObjIsIndirect(node) || seen.insert(CosObjGetID(node)).second;
  }
};

// The copy takes its length from the Cos string, so the zero bytes inside a UTF-16 key survive.
std::string StringBytes(CosObj string) {
  ASTArraySize n = 0;
  const char* bytes = CosStringValue(string, &n);
  return bytes ? std::string(bytes, n) : std::string();
}

int Compare(const std::string& key, CosObj string) {
  return ZvPDNameTreeCompareKeyCosObj(key.data(), static_cast<ASInt32>(key.size()), string);
}

// A two-element "Limits" array of the node, or the null object.
CosObj TwoLimits(CosObj node) {
  // A malformed "Limits" reads as absent: a lookup then does not prune on it, and a store does not
  // update it.
  CosObj limits = CosDictGet(node, atom.Limits);
  return IsArray(limits) && CosArrayLength(limits) == 2 ? limits : CosNewNull();
}

// found false means the node was rejected by its type, the walk or its limits. found true with
// leaf false means the node has a "Kids" array but no kid accepted the key.
struct NodeAnswer {
  CosObj node{};
  bool found = false;
  bool leaf = false;
};

// Descends to the leaf whose range admits the key. Whether the key is really there is left to
// ZvPDNameTreeGet, which scans the pairs.
NodeAnswer GetNodeForKey(CosObj node, const std::string& key, Walk& walk, int depth) {
  NodeAnswer answer;
  if (!IsDict(node) || !walk.Enter(node, depth)) return answer;
  CosObj limits = TwoLimits(node);
  if (CosObjGetType(limits) == CosArray) {
    CosObj low = CosArrayGet(limits, 0), high = CosArrayGet(limits, 1);
    // Each end is tested separately, and an end that is not a string is ignored. With limits (b)
    // and (f), the keys "a" and "g" are rejected, while "b" and "f" themselves pass.
    if ((CosObjGetType(low) == CosString && Compare(key, low) < 0) ||
        (CosObjGetType(high) == CosString && Compare(key, high) > 0))
      return answer;
  }
  CosObj kids = CosDictGet(node, atom.Kids);
  if (IsArray(kids)) {
    // Kids are tried from last to first, and the first one that accepts the key ends the search.
    // Counting down to 1 and indexing with i - 1 keeps the index from passing below zero.
    for (ASTArraySize i = CosArrayLength(kids); i > 0; --i) {
      NodeAnswer kid = GetNodeForKey(CosArrayGet(kids, i - 1), key, walk, depth + 1);
      if (kid.found) return kid;
    }
    return NodeAnswer{node, true, false};
  }
  return NodeAnswer{node, true, true};
}

// Called when "Kids" is missing or empty. It hangs a new leaf with this single pair under the
// node, so both of the leaf's limits are the key.
void AddFirstKid(CosObj node, CosObj key, CosObj value, bool isRoot) {
  CosDoc cosDoc = CosObjGetDoc(node);
  CosObj kids = CosDictGet(node, atom.Kids);
  if (!IsArray(kids)) {
    kids = CosNewArray(cosDoc, true, 1);
    CosDictPut(node, atom.Kids, kids);
  }
  // In the PDF layout the root carries no "Limits", so only a lower node gets them here.
  if (!isRoot && CosObjGetType(TwoLimits(node)) == CosNull) {
    CosObj limits = CosNewArray(cosDoc, false, 2);
    // A direct Cos object belongs to one container, so the limits take the key through
    // CopyObjIfDirect and only the "Names" slot receives the key itself.
    CosArrayPut(limits, 0, CopyObjIfDirect(key));
    CosArrayPut(limits, 1, CopyObjIfDirect(key));
    CosDictPut(node, atom.Limits, limits);
  }
  CosObj leaf = CosNewDict(cosDoc, true, 2);
  CosObj names = CosNewArray(cosDoc, true, 2);
  CosArrayPut(names, 0, key);
  CosArrayPut(names, 1, value);
  CosDictPut(leaf, atom.Names, names);
  CosObj leafLimits = CosNewArray(cosDoc, false, 2);
  CosArrayPut(leafLimits, 0, CopyObjIfDirect(key));
  CosArrayPut(leafLimits, 1, CopyObjIfDirect(key));
  CosDictPut(leaf, atom.Limits, leafLimits);
  CosArrayInsert(kids, 0, leaf);
  // The new leaf is the node's only kid, so a range left over from earlier kids is narrowed to
  // this key.
  CosObj limits = TwoLimits(node);
  if (CosObjGetType(limits) == CosArray) {
    CosArrayPut(limits, 0, CopyObjIfDirect(key));
    CosArrayPut(limits, 1, CopyObjIfDirect(key));
  }
}

// A node with a "Names" array is treated as a leaf and takes the pair in byte order. Any other
// node passes it on to one kid, or gets a first leaf. An equal key has its value replaced, and
// leaves are not split however long they grow.
bool PutIntoNodeOrChild(CosObj node, CosObj key, const std::string& keyBytes, CosObj value, bool isRoot, Walk& walk,
                        int depth) {
  if (!IsDict(node) || !walk.Enter(node, depth)) return false;
  CosObj names = CosDictGet(node, atom.Names);
  if (IsArray(names)) {
    const ASTArraySize n = CosArrayLength(names);
    bool firstPair = true;
    for (ASTArraySize i = 0; i < n; i += 2) {
      CosObj pairKey = CosArrayGet(names, i);
      if (CosObjGetType(pairKey) != CosString) continue;
      const int order = Compare(keyBytes, pairKey);
      if (order == 0) {
        // A matching key at the end of an odd-length array has no value slot yet: with n = 3 and i
        // = 2 the value is inserted at index 3.
        if (i + 1 < n) CosArrayPut(names, i + 1, value);
        else CosArrayInsert(names, i + 1, value);
        return true;
      }
      if (order < 0) {
        // Inserting the value first and then the key at the same index leaves them in key, value
        // order. Putting c into [b 1 d 2] at i = 2 gives [b 1 V d 2], then [b 1 c V d 2].
        CosArrayInsert(names, i, value);
        CosArrayInsert(names, i, key);
        CosObj limits = TwoLimits(node);
        // Only a key placed before every string key of the leaf becomes its new lower limit.
        if (firstPair && CosObjGetType(limits) == CosArray) CosArrayPut(limits, 0, CopyObjIfDirect(key));
        return true;
      }
      firstPair = false;
    }
    // A damaged odd-length array loses its dangling key rather than shifting every pair.
    if (n % 2 == 1) CosArrayRemoveNth(names, n - 1);
    // No equal or larger string key was met, so the pair goes at the end and its key becomes the
    // upper limit.
    CosArrayInsert(names, CosArrayLength(names), key);
    CosArrayInsert(names, CosArrayLength(names), value);
    CosObj limits = TwoLimits(node);
    if (CosObjGetType(limits) == CosArray) CosArrayPut(limits, 1, CopyObjIfDirect(key));
    return true;
  }
  CosObj kids = CosDictGet(node, atom.Kids);
  bool stored = false;
  if (!IsArray(kids) || CosArrayLength(kids) == 0) {
    AddFirstKid(node, key, value, isRoot);
    stored = true;
  } else {
    const ASTArraySize n = CosArrayLength(kids);
    // The last kid the scan went past; a kid without a usable lower limit is passed over too.
    CosObj passed = CosNewNull();
    bool descended = false;
    for (ASTArraySize i = 0; i < n && !descended; ++i) {
      CosObj kid = CosArrayGet(kids, i);
      CosObj limits = IsDict(kid) ? TwoLimits(kid) : CosNewNull();
      if (CosObjGetType(limits) != CosArray || CosObjGetType(CosArrayGet(limits, 0)) != CosString) {
        passed = kid;
        continue;
      }
      const int order = Compare(keyBytes, CosArrayGet(limits, 0));
      if (order > 0) {
        passed = kid;
        continue;
      }
      // With lower limits b, f and m, the key "h" stops at m and goes into f, the kid passed last.
      // The key "f" goes into f itself, and "a" goes into b because nothing was passed.
      CosObj into = (order == 0 || CosObjGetType(passed) == CosNull) ? kid : passed;
      stored = PutIntoNodeOrChild(into, key, keyBytes, value, false, walk, depth + 1);
      descended = true;
    }
    if (!descended)
      stored = PutIntoNodeOrChild(CosArrayGet(kids, n - 1), key, keyBytes, value, isRoot, walk, depth + 1);
  }
  // Limits are widened as the recursion returns, and only after a successful store. Without this
  // GetNodeForKey would prune the branch and miss the new key: (b)(f) must become (b)(h) once "h"
  // is stored below.
  CosObj limits = TwoLimits(node);
  if (stored && CosObjGetType(limits) == CosArray) {
    CosObj low = CosArrayGet(limits, 0), high = CosArrayGet(limits, 1);
    if (CosObjGetType(low) != CosString || Compare(keyBytes, low) < 0) CosArrayPut(limits, 0, CopyObjIfDirect(key));
    if (CosObjGetType(high) != CosString || Compare(keyBytes, high) > 0) CosArrayPut(limits, 1, CopyObjIfDirect(key));
  }
  return stored;
}

}  // namespace

CosObj ZvPDNameTreeFind(PDDoc doc, ASAtom tree) {
  InitGlobalAtomTable();
  CosObj names = CosDictGet(CosDocGetRoot(PDDocGetCosDoc(doc)), atom.Names);
  if (!IsDict(names)) return CosNewNull();
  CosObj root = CosDictGet(names, tree);
  return IsDict(root) ? root : CosNewNull();
}

CosObj ZvPDNameTreeFindOrCreate(PDDoc doc, ASAtom tree) {
  InitGlobalAtomTable();
  CosDoc cosDoc = PDDocGetCosDoc(doc);
  CosObj catalog = CosDocGetRoot(cosDoc);
  CosObj names = CosDictGet(catalog, atom.Names);
  // An entry of the wrong type is replaced just like a missing one.
  if (!IsDict(names)) {
    names = CosNewDict(cosDoc, true, 1);
    CosDictPut(catalog, atom.Names, names);
  }
  CosObj root = CosDictGet(names, tree);
  if (!IsDict(root)) {
    root = CosNewDict(cosDoc, true, 2);
    // The empty "Kids" array makes the first store go through AddFirstKid, so the pair lands in a
    // leaf of its own and not in the root.
    CosDictPut(root, atom.Kids, CosNewArray(cosDoc, false, 0));
    CosDictPut(names, tree, root);
  }
  return root;
}

int ZvPDNameTreeCompareKeyCosObj(const char* key, ASInt32 keyLength, CosObj string) {
  ASTArraySize n = 0;
  const char* bytes = CosStringValue(string, &n);
  const std::size_t keyLen = keyLength > 0 ? static_cast<std::size_t>(keyLength) : 0;
  // "ab" against "abc" has two common bytes that are equal, so the lengths decide and the result
  // is -1. memcmp compares unsigned bytes, so FE sorts after 7F. When nothing is common it is not
  // called, and neither pointer is read.
  const std::size_t common = std::min<std::size_t>(keyLen, n);
  const int order = common ? std::memcmp(key, bytes, common) : 0;
  if (order != 0) return order;
  if (keyLen == n) return 0;
  return keyLen < n ? -1 : 1;
}

// On false *value is left untouched. A negative length counts as an empty key.
bool ZvPDNameTreeGet(CosObj root, const char* key, ASInt32 keyLength, CosObj* value) {
  InitGlobalAtomTable();
  const std::string keyBytes(key, keyLength > 0 ? static_cast<std::size_t>(keyLength) : 0);
  Walk walk;
  NodeAnswer answer = GetNodeForKey(root, keyBytes, walk, 0);
  if (!answer.found || !answer.leaf) return false;
  CosObj names = CosDictGet(answer.node, atom.Names);
  if (!IsArray(names)) return false;
  const ASTArraySize n = CosArrayLength(names);
  // The bound i + 1 < n leaves out a dangling last key that has no value.
  for (ASTArraySize i = 0; i + 1 < n; i += 2) {
    CosObj pairKey = CosArrayGet(names, i);
    if (CosObjGetType(pairKey) == CosString && Compare(keyBytes, pairKey) == 0) {
      if (value) *value = CosArrayGet(names, i + 1);
      return true;
    }
  }
  return false;
}

bool ZvPDNameTreePut(CosObj root, CosObj key, CosObj value) {
  InitGlobalAtomTable();
  if (CosObjGetType(key) != CosString) return false;
  Walk walk;
  return PutIntoNodeOrChild(root, key, StringBytes(key), value, true, walk, 0);
}
