// How deep the PDF library's recursive walks would go, measured without
// recursion.
//
// The PDF library reads a page tree (its page list, the inherited attributes
// it pushes down onto the pages) and copies objects into another document
// (the pages an insertion takes, the fields and layers that come with them)
// by recursion: one call inside another for every level the file nests. A
// page tree 20,000 levels deep, a few hundred kilobytes with object streams,
// overflowed the stack as the document opened. The host measures those depths
// first, with explicit stacks, and refuses a file or a copy deeper than
// kLibraryNestingLimit, naming both. Every document the host reads is opened
// by PDDocOpen, which measures its page tree; every copy out of another
// document is measured before the library makes it (CopyNesting).
#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "HostDocument.h"

namespace zvhost {
namespace {

bool IsDictOfType(QPDFObjectHandle h, const char* type) {
  if (!h.isDictionary()) return false;
  QPDFObjectHandle t = DictValue(h, "/Type");
  return t.isName() && t.getName() == type;
}

// The levels below each node of a graph, by a walk with an explicit stack:
// a node's depth is one more than the deepest of its children's, a child
// that is an object already on the path (a loop, where the library stops as
// well) counts as a leaf, and an indirect object's depth is kept in `known`
// so that an object reached again is not walked again (the library walks it
// on every path that reaches it, so the depth kept is the deepest it meets).
// children(node, isRoot, inRoot) answers the children the library would walk
// into (inRoot: node is the root or a direct object inside it);
// countsAsLevel(node) whether node is a level of its own.
template <class Children, class CountsAsLevel>
std::size_t DepthBelow(QPDFObjectHandle root, Children&& children, CountsAsLevel&& countsAsLevel,
                       std::map<QPDFObjGen, std::size_t>& known) {
  struct Frame {
    QPDFObjectHandle node;
    std::vector<QPDFObjectHandle> children;
    std::size_t next = 0;
    std::size_t deepest = 0;  // the deepest child so far
    bool inRoot = false;      // the root or a direct object inside it
  };
  std::set<QPDFObjGen> onPath;
  std::vector<Frame> stack;
  const auto enter = [&](QPDFObjectHandle node) {
    if (node.isIndirect()) onPath.insert(node.getObjGen());
    const bool isRoot = stack.empty();
    const bool inRoot = isRoot || (!node.isIndirect() && stack.back().inRoot);
    std::vector<QPDFObjectHandle> below = children(node, isRoot, inRoot);
    stack.push_back(Frame{node, std::move(below), 0, 0, inRoot});
  };
  enter(root);
  std::size_t result = 0;
  while (!stack.empty()) {
    Frame& top = stack.back();
    if (top.next < top.children.size()) {
      QPDFObjectHandle child = top.children[top.next++];
      if (child.isIndirect()) {
        const QPDFObjGen og = child.getObjGen();
        if (onPath.count(og) != 0) continue;
        if (const auto found = known.find(og); found != known.end()) {
          top.deepest = std::max(top.deepest, found->second);
          continue;
        }
      }
      enter(child);
      continue;
    }
    const std::size_t depth = top.deepest + (countsAsLevel(top.node) ? 1 : 0);
    const QPDFObjectHandle node = top.node;
    const bool isRoot = stack.size() == 1;
    stack.pop_back();
    if (node.isIndirect()) {
      onPath.erase(node.getObjGen());
      if (!isRoot) known[node.getObjGen()] = depth;
    }
    if (stack.empty()) result = depth;
    else stack.back().deepest = std::max(stack.back().deepest, depth);
  }
  return result;
}

}  // namespace

std::size_t PageTreeDepth(QPDFObjectHandle pages) {
  // The library starts at the catalog's /Pages, or above it when that names
  // a node with a /Parent (a file whose /Pages names its first page).
  std::set<QPDFObjGen> up;
  while (pages.isDictionary() && pages.hasKey("/Parent") &&
         (!pages.isIndirect() || up.insert(pages.getObjGen()).second))
    pages = pages.getKey("/Parent");
  if (!pages.isDictionary()) return 0;
  // The library walks into every kid that has /Kids; each such node is a
  // level, a page (a kid without /Kids) is none.
  const auto kidsOf = [](QPDFObjectHandle node, bool, bool) {
    std::vector<QPDFObjectHandle> nodes;
    QPDFObjectHandle kids = DictValue(node, "/Kids");
    if (!kids.isArray()) return nodes;
    for (QPDFObjectHandle kid : kids.aitems())
      if (kid.isDictionary() && kid.hasKey("/Kids")) nodes.push_back(kid);
    return nodes;
  };
  std::map<QPDFObjGen, std::size_t> known;
  return DepthBelow(
      pages, kidsOf, [](QPDFObjectHandle) { return true; }, known);
}

void RefuseDeepPageTree(QPDFObjectHandle pages) {
  const std::size_t depth = PageTreeDepth(pages);
  if (depth <= kLibraryNestingLimit) return;
  ASRaise(HostCannotOpenError("its page tree is " + std::to_string(depth) + " levels deep, more than the " +
                              std::to_string(kLibraryNestingLimit) + " levels that can be read"));
}

std::size_t CopyNesting::Depth(QPDFObjectHandle h) {
  // What the library's copy walks into: the items of arrays, the values of
  // dictionaries and a stream's dictionary, stopping at a page tree node and
  // at a page other than the one copied (it copies no other page).
  const auto isContainer = [](QPDFObjectHandle& node) {
    return node.isArray() || node.isDictionary() || node.isStream();
  };
  // A direct number, name, string or null is a leaf of no level: it cannot
  // make anything deeper, so it is left out of the walk (most of what a
  // link-heavy page reaches: the numbers of each link's rectangle, border
  // and colour). An indirect object is kept whatever it is: its depth is
  // remembered for the pages after. The numbers and names read of the
  // document to share in, but not those of the page copied, become the
  // document's one object of their value.
  QPDF* owner = h.getOwningQPDF();
  _t_CosDoc* const share = shareIn_ != nullptr && owner == shareIn_->qpdf.get() ? shareIn_ : nullptr;
  // Adds value to out when the walk goes into it; answers the object to put
  // in value's place, or none.
  const auto take = [&isContainer, share](std::vector<QPDFObjectHandle>& out, QPDFObjectHandle& value, bool sharing) {
    if (value.isIndirect() || isContainer(value)) {
      out.push_back(value);
      return QPDFObjectHandle();
    }
    if (!sharing) return QPDFObjectHandle();
    QPDFObjectHandle one = SharedScalar(share, value);
    if (one.isInitialized() && one.getObjectPtr() == value.getObjectPtr()) return QPDFObjectHandle();
    return one;
  };
  const auto walked = [&take, share](QPDFObjectHandle node, bool isRoot, bool inRoot) {
    std::vector<QPDFObjectHandle> out;
    if (IsDictOfType(node, "/Pages")) return out;
    if (!isRoot && node.isIndirect() && IsDictOfType(node, "/Page")) return out;
    const bool sharing = share != nullptr && !inRoot;
    if (node.isArray()) {
      std::vector<QPDFObjectHandle> items = node.getArrayAsVector();
      for (std::size_t i = 0; i < items.size(); ++i)
        if (QPDFObjectHandle one = take(out, items[i], sharing); one.isInitialized())
          node.setArrayItem(static_cast<int>(i), one);
      return out;
    }
    QPDFObjectHandle dict = node.isStream() ? node.getDict() : node;
    if (!dict.isDictionary()) return out;
    for (auto& [key, value] : dict.getDictAsMap())
      if (QPDFObjectHandle one = take(out, value, sharing); one.isInitialized()) dict.replaceKey(key, one);
    return out;
  };
  return DepthBelow(h, walked, isContainer, known_[owner != nullptr ? owner->getUniqueId() : 0]);
}

void CopyNesting::Check(QPDFObjectHandle h) {
  const std::size_t depth = Depth(h);
  if (depth <= kLibraryNestingLimit) return;
  ASRaise(HostErrorWithText("The PDF objects to copy are nested " + std::to_string(depth) +
                            " levels deep, each inside the one before, more than the " +
                            std::to_string(kLibraryNestingLimit) + " levels that can be copied"));
}

}  // namespace zvhost
