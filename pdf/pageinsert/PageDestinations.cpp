// Destinations that follow pages rebuilt by copying: see PageDestinations.h.
#include "pdf/pageinsert/PageDestinations.h"

#include "core/glue/Holders.h"
#include "pdf/AnnotGeometry.h"
#include "pdf/CosCopy.h"
#include "pdf/Destinations.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

// The largest label number the host's integers hold.
constexpr double kLargestNumber = 2147483647.0;

// One page's label: its range's style (null atom for none), prefix and the
// page's number; start is the range's own "St" object on the page that
// begins the range, written back as it was read (a number too large for the
// host's integers is then kept, never cut or wrapped).
struct Label {
  ASAtom style = ASAtomNull;
  std::string prefix;
  double number = 1;
  CosObj start{};
  bool Continues(const Label& before) const {
    return style == before.style && prefix == before.prefix && (style == ASAtomNull || number == before.number + 1);
  }
};

// Every page's label from a flat label tree ("Nums" at its root; a tree with
// "Kids" answers none and is left as it is).
std::vector<Label> ReadLabels(CosObj tree, ASInt32 count) {
  const CosObj nums = CosDictGet(tree, ASAtomFromString("Nums"));
  if (CosObjGetType(nums) != CosArray) return {};
  std::vector<Label> labels(static_cast<std::size_t>(count));
  std::vector<bool> starts(static_cast<std::size_t>(count), false);
  for (ASTArraySize i = 0; i + 1 < CosArrayLength(nums); i += 2) {
    const CosObj key = CosArrayGet(nums, i), range = CosArrayGet(nums, i + 1);
    if (CosObjGetType(key) != CosInteger || CosObjGetType(range) != CosDict) continue;
    const ASInt32 at = CosIntegerValue(key);
    if (at < 0 || at >= count) continue;
    Label label;
    const CosObj style = CosDictGet(range, ASAtomFromString("S"));
    if (CosObjGetType(style) == CosName) label.style = CosNameValue(style);
    const CosObj prefix = CosDictGet(range, ASAtomFromString("P"));
    if (CosObjGetType(prefix) == CosString) {
      ASTArraySize length = 0;
      const char* bytes = CosStringValue(prefix, &length);
      label.prefix.assign(bytes, length);
    }
    const CosObj start = CosDictGet(range, ASAtomFromString("St"));
    double number = 0;
    if (CosObjGetType(start) == CosInteger && CosNumberValue(start, &number) && number >= 1) {
      label.number = number;
      label.start = start;
    }
    labels[static_cast<std::size_t>(at)] = label;
    starts[static_cast<std::size_t>(at)] = true;
  }
  for (std::size_t i = 1; i < labels.size(); ++i)
    if (!starts[i]) {
      labels[i] = labels[i - 1];
      labels[i].number += 1;
      labels[i].start = CosNewNull();
    }
  return labels;
}

// Gives each noted copy its original's label: the host's page operations
// give a page the label it carries as its own, so the copies keep their
// originals' labels once the originals are deleted.
void CarryLabels(PDDoc doc, const std::unordered_map<CosID, CosObj>& copyOf) {
  const CosDoc cos = PDDocGetCosDoc(doc);
  const CosObj root = CosDocGetRoot(cos);
  if (CosObjGetType(root) != CosDict) return;
  const CosObj tree = CosDictGet(root, ASAtomFromString("PageLabels"));
  if (CosObjGetType(tree) != CosDict) return;
  const ASInt32 count = PDDocGetNumPages(doc);
  std::vector<Label> labels = ReadLabels(tree, count);
  if (labels.empty()) return;
  std::unordered_map<CosID, ASInt32> indexOf;
  for (ASInt32 p = 0; p < count; ++p) {
    const PDPagePtr page(PDDocAcquirePage(doc, p));
    indexOf.emplace(CosObjGetID(PDPageGetCosObj(page.get())), p);
  }
  // Each noted copy takes its original's label; the other pages made after
  // the first copy (further copies, blanks) continue the page before them.
  std::vector<ASInt32> originalOf(static_cast<std::size_t>(count), -1);
  ASInt32 firstCopy = count;
  for (const auto& [original, copy] : copyOf) {
    const auto from = indexOf.find(original), to = indexOf.find(CosObjGetID(copy));
    if (from == indexOf.end() || to == indexOf.end()) continue;
    originalOf[static_cast<std::size_t>(to->second)] = from->second;
    firstCopy = std::min(firstCopy, to->second);
  }
  const std::vector<Label> before = labels;
  for (ASInt32 p = firstCopy; p < count; ++p) {
    const auto at = static_cast<std::size_t>(p);
    if (originalOf[at] >= 0) {
      labels[at] = before[static_cast<std::size_t>(originalOf[at])];
    } else if (p > 0) {
      labels[at] = labels[at - 1];
      labels[at].number += 1;
      labels[at].start = CosNewNull();
    }
  }
  // A range would begin at a number that only its own "St" can give (past
  // the host's integers): the tree is kept as it was read.
  for (std::size_t i = 0; i < labels.size(); ++i)
    if (labels[i].style != ASAtomNull && labels[i].number > kLargestNumber &&
        CosObjGetType(labels[i].start) == CosNull && !(i > 0 && labels[i].Continues(labels[i - 1])))
      return;
  const CosObj nums = CosNewArray(cos, false, 2);
  for (std::size_t i = 0; i < labels.size(); ++i) {
    if (i > 0 && labels[i].Continues(labels[i - 1])) continue;
    const CosObj range = CosNewDict(cos, false, 3);
    if (labels[i].style != ASAtomNull) {
      CosDictPut(range, ASAtomFromString("S"), CosNewName(cos, false, labels[i].style));
      if (labels[i].number != 1) {
        const CosObj number = CosObjGetType(labels[i].start) != CosNull
                                  ? CopyObjIfDirect(labels[i].start)
                                  : CosNewInteger(cos, false, static_cast<ASInt32>(labels[i].number));
        CosDictPut(range, ASAtomFromString("St"), number);
      }
    }
    if (!labels[i].prefix.empty())
      CosDictPut(range, ASAtomFromString("P"),
                 CosNewString(cos, false, labels[i].prefix.data(), static_cast<ASTArraySize>(labels[i].prefix.size())));
    CosArrayInsert(nums, CosArrayLength(nums), CosNewInteger(cos, false, static_cast<ASInt32>(i)));
    CosArrayInsert(nums, CosArrayLength(nums), range);
  }
  const CosObj fresh = CosNewDict(cos, true, 1);
  CosDictPut(fresh, ASAtomFromString("Nums"), nums);
  CosDictPut(root, ASAtomFromString("PageLabels"), fresh);
}

}  // namespace

void NotePageCopy(SPageDestinationMap* map, PDDoc doc, ASInt32 original, ASInt32 copy) {
  const auto dictOf = [doc](ASInt32 index) {
    const PDPagePtr page(PDDocAcquirePage(doc, index));
    return PDPageGetCosObj(page.get());
  };
  const CosObj from = dictOf(original);
  if (!CosObjIsIndirect(from) || map->copyOf.count(CosObjGetID(from)) != 0) return;
  const CosObj to = dictOf(copy);
  map->copyOf.emplace(CosObjGetID(from), to);
  PDDocSetPageSuccessor(doc, from, to, true);
}

void RetargetPageDestinations(PDDoc doc, const SPageDestinationMap& map) {
  if (map.copyOf.empty()) return;
  CarryLabels(doc, map.copyOf);
  // At once, not only when the originals go: the copies may be used before
  // (the fast page mover takes split pieces from them).
  ForEachDestination(doc, [&map](CosObj dest, CosObj page) {
    const auto found = map.copyOf.find(CosObjGetID(page));
    if (found != map.copyOf.end() && !CosObjEqual(found->second, page)) CosArrayPut(dest, 0, found->second);
  });
}
