// Destinations that follow pages rebuilt by copying: see PageDestinations.h.
#include "pdf/pageinsert/PageDestinations.h"

#include "core/glue/Holders.h"

#include <unordered_set>

namespace {

// Outline trees and name trees of damaged files may loop or nest without
// end: each indirect node is visited once, and no deeper than this.
constexpr int kMaxDepth = 64;

struct Retarget {
  const std::unordered_map<CosID, CosObj>& copyOf;  // original page's object number -> its copy
  std::unordered_set<CosID> visited;

  ASAtom Key(const char* name) const { return ASAtomFromString(name); }

  bool FirstVisit(CosObj object) { return !CosObjIsIndirect(object) || visited.insert(CosObjGetID(object)).second; }

  // A destination array names its page first; a destination dictionary (a
  // named destination's value) holds the array under "D".
  void Destination(CosObj dest) {
    if (CosObjGetType(dest) == CosDict) dest = CosDictGet(dest, Key("D"));
    if (CosObjGetType(dest) != CosArray || CosArrayLength(dest) < 1) return;
    const CosObj page = CosArrayGet(dest, 0);
    if (CosObjGetType(page) != CosDict || !CosObjIsIndirect(page)) return;
    const auto found = copyOf.find(CosObjGetID(page));
    if (found != copyOf.end() && !CosObjEqual(found->second, page)) CosArrayPut(dest, 0, found->second);
  }

  // An annotation's or outline item's "Dest", and its go-to action (with the
  // actions that follow it).
  void Holder(CosObj holder) {
    if (CosObjGetType(holder) != CosDict) return;
    Destination(CosDictGet(holder, Key("Dest")));
    CosObj action = CosDictGet(holder, Key("A"));
    for (int depth = 0; CosObjGetType(action) == CosDict && depth < kMaxDepth && FirstVisit(action); ++depth) {
      if (CosNameValue(CosDictGet(action, Key("S"))) == Key("GoTo")) Destination(CosDictGet(action, Key("D")));
      action = CosDictGet(action, Key("Next"));
    }
  }

  void Outline(CosObj item, int depth) {
    for (; CosObjGetType(item) == CosDict && depth < kMaxDepth && FirstVisit(item); ++depth) {
      Holder(item);
      Outline(CosDictGet(item, Key("First")), depth + 1);
      item = CosDictGet(item, Key("Next"));
    }
  }

  void NameTree(CosObj node, int depth) {
    if (CosObjGetType(node) != CosDict || depth >= kMaxDepth || !FirstVisit(node)) return;
    const CosObj names = CosDictGet(node, Key("Names"));
    if (CosObjGetType(names) == CosArray)
      for (ASTArraySize i = 1; i < CosArrayLength(names); i += 2) Destination(CosArrayGet(names, i));
    const CosObj kids = CosDictGet(node, Key("Kids"));
    if (CosObjGetType(kids) == CosArray)
      for (ASTArraySize i = 0; i < CosArrayLength(kids); ++i) NameTree(CosArrayGet(kids, i), depth + 1);
  }
};

}  // namespace

void NotePageCopy(SPageDestinationMap* map, PDDoc doc, ASInt32 original, ASInt32 copy) {
  const auto dictOf = [doc](ASInt32 index) {
    const PDPagePtr page(PDDocAcquirePage(doc, index));
    return PDPageGetCosObj(page.get());
  };
  const CosObj from = dictOf(original);
  if (!CosObjIsIndirect(from) || map->copyOf.count(CosObjGetID(from)) != 0) return;
  map->copyOf.emplace(CosObjGetID(from), dictOf(copy));
}

void RetargetPageDestinations(PDDoc doc, const SPageDestinationMap& map) {
  if (map.copyOf.empty()) return;
  Retarget r{map.copyOf, {}};

  const ASInt32 count = PDDocGetNumPages(doc);
  for (ASInt32 p = 0; p < count; ++p) {
    const PDPagePtr page(PDDocAcquirePage(doc, p));
    const CosObj annots = CosDictGet(PDPageGetCosObj(page.get()), r.Key("Annots"));
    if (CosObjGetType(annots) == CosArray)
      for (ASTArraySize i = 0; i < CosArrayLength(annots); ++i) r.Holder(CosArrayGet(annots, i));
  }

  const CosObj root = CosDocGetRoot(PDDocGetCosDoc(doc));
  if (CosObjGetType(root) != CosDict) return;
  const CosObj outlines = CosDictGet(root, r.Key("Outlines"));
  if (CosObjGetType(outlines) == CosDict) r.Outline(CosDictGet(outlines, r.Key("First")), 0);
  const CosObj dests = CosDictGet(root, r.Key("Dests"));
  if (CosObjGetType(dests) == CosDict)
    CosObjEnum(
        dests,
        [](CosObj, CosObj value, void* data) -> ASBool {
          static_cast<Retarget*>(data)->Destination(value);
          return true;
        },
        &r);
  const CosObj names = CosDictGet(root, r.Key("Names"));
  if (CosObjGetType(names) == CosDict) r.NameTree(CosDictGet(names, r.Key("Dests")), 0);
}
