// The record of a walk over nested form XObjects: the graph of forms and
// XObject dictionaries reached, each question's depths over it, copies per
// object, and the copy budget.
#include "pdf/FormWalk.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <unordered_map>
#include <vector>

#include "pdf/CosCopy.h"
#include "pdf/PdfAtoms.h"
#include "pdf/ResourceAccess.h"

namespace {

struct ObjectKeyHash {
  std::size_t operator()(const CosObj& o) const {
    return std::hash<std::uint64_t>()(std::uint64_t{o.doc} << 32 | o.id);
  }
};

thread_local std::size_t tNodesVisited = 0;

}  // namespace

struct SFormWalk {
  // A form, or an XObject dictionary; parents are the nodes that lead to it
  // (the dictionaries naming a form, the forms whose own dictionary it is);
  // level is the number of forms above it on the shortest way from the
  // first object asked about (a dictionary's forms are on its level).
  struct Node {
    CosObj object;
    bool form;
    int level;
    std::vector<int> parents;
  };
  struct Depths {
    int limit;
    std::vector<int> ofNode;
  };
  std::vector<Node> nodes;
  std::unordered_map<CosObj, int, ObjectKeyHash> index;
  std::unordered_map<int, Depths> depths;  // by question, for the nodes known when answered
  std::unordered_map<CosObj, CosObj, ObjectKeyHash> copies;
  std::size_t entriesCopied = 0;
};

namespace {

// The node of a form or dictionary, made and queued when new: a form at the
// front (its level is its dictionary's), a dictionary at the back (one level
// below its form), so that nodes are taken in order of level and each is
// first met on its shortest way.
int NodeFor(SFormWalk* walk, CosObj object, bool form, int level, std::deque<int>* queue) {
  const auto [it, made] = walk->index.try_emplace(object, static_cast<int>(walk->nodes.size()));
  if (made) {
    walk->nodes.push_back({object, form, level, {}});
    if (form) {
      queue->push_front(it->second);
    } else {
      queue->push_back(it->second);
    }
  }
  return it->second;
}

// Visits every form and dictionary within limit levels of the queued node,
// each once: a form's own XObject dictionary, a dictionary's forms. Beyond
// the limit nothing can change an answer a search of limit levels asks.
void Discover(SFormWalk* walk, std::deque<int> queue, int limit) {
  while (!queue.empty()) {
    const int at = queue.front();
    queue.pop_front();
    ++tNodesVisited;
    const CosObj object = walk->nodes[static_cast<std::size_t>(at)].object;
    const int level = walk->nodes[static_cast<std::size_t>(at)].level;
    if (walk->nodes[static_cast<std::size_t>(at)].form) {
      if (level >= limit) continue;
      const CosObj xobjects = ResourceCategory(OwnResources(object), atom.XObject);
      if (CosObjGetType(xobjects) != CosDict) continue;
      const int dict = NodeFor(walk, xobjects, false, level + 1, &queue);
      walk->nodes[static_cast<std::size_t>(dict)].parents.push_back(at);
    } else {
      for (const CosObj value : DictValues(object)) {
        if (!FormWalkIsForm(value)) continue;
        const int form = NodeFor(walk, value, true, level, &queue);
        walk->nodes[static_cast<std::size_t>(form)].parents.push_back(at);
      }
    }
  }
}

// The object's node, visiting what it reaches when it is new; -1 for
// anything but a form or a dictionary.
int Reach(SFormWalk* walk, CosObj object, int limit) {
  if (const auto it = walk->index.find(object); it != walk->index.end()) return it->second;
  const bool form = FormWalkIsForm(object);
  if (!form && CosObjGetType(object) != CosDict) return -1;
  std::deque<int> queue;
  const int node = NodeFor(walk, object, form, 0, &queue);
  Discover(walk, std::move(queue), limit);
  return node;
}

// The least depth of every node, up to the limit: forms that answer by
// themselves start it, a dictionary takes the least of its forms, a form
// that asks its forms one more than its dictionary. Depths only grow along
// the way, so each node is settled once, in order of depth.
std::vector<int> Measure(SFormWalk* walk, int limit, const FormWalkOwnAnswer& own) {
  const std::size_t count = walk->nodes.size();
  std::vector<int> depth(count, kFormWalkNever);
  std::vector<bool> asks(count, false);
  std::vector<std::vector<int>> byDepth(static_cast<std::size_t>(limit) + 1);
  for (std::size_t i = 0; i < count; ++i) {
    if (!walk->nodes[i].form) continue;
    const int answer = own(walk->nodes[i].object);
    if (answer == kFormWalkAsksItsForms) {
      asks[i] = true;
    } else if (answer >= 0 && answer <= limit) {
      depth[i] = answer;
      byDepth[static_cast<std::size_t>(answer)].push_back(static_cast<int>(i));
    }
  }
  for (int d = 0; d <= limit; ++d) {
    std::vector<int>& settled = byDepth[static_cast<std::size_t>(d)];
    // A dictionary settles at the depth of its form: the list grows while it is read.
    for (std::size_t k = 0; k < settled.size(); ++k) {
      const auto node = static_cast<std::size_t>(settled[k]);
      if (depth[node] != d) continue;
      for (const int p : walk->nodes[node].parents) {
        const auto parent = static_cast<std::size_t>(p);
        const bool form = walk->nodes[parent].form;
        if (form && !asks[parent]) continue;
        const int reached = form ? d + 1 : d;
        if (reached > limit || reached >= depth[parent]) continue;
        depth[parent] = reached;
        byDepth[static_cast<std::size_t>(reached)].push_back(p);
      }
    }
  }
  return depth;
}

}  // namespace

SFormWalk* NewFormWalk() { return new SFormWalk(); }

void DestroyFormWalk(SFormWalk* walk) { delete walk; }

bool FormWalkIsForm(CosObj object) {
  InitGlobalAtomTable();
  if (CosObjGetType(object) != CosStream) return false;
  const CosObj subtype = CosDictGet(CosStreamDict(object), atom.Subtype);
  return CosObjGetType(subtype) == CosName && CosNameValue(subtype) == atom.Form;
}

int FormWalkDepth(SFormWalk* walk, int question, CosObj object, int limit, const FormWalkOwnAnswer& own) {
  InitGlobalAtomTable();
  if (limit < 0) return kFormWalkNever;
  const int node = Reach(walk, object, limit);
  if (node < 0) return kFormWalkNever;
  auto known = walk->depths.find(question);
  // Answered again when nodes were visited since (an ask about an object
  // outside what the walk had reached) or a longer limit is asked.
  while (known == walk->depths.end() || known->second.ofNode.size() != walk->nodes.size() ||
         known->second.limit < limit) {
    const int measured = known == walk->depths.end() ? limit : std::max(limit, known->second.limit);
    std::vector<int> depths = Measure(walk, measured, own);
    known = walk->depths.insert_or_assign(question, SFormWalk::Depths{measured, std::move(depths)}).first;
  }
  const int depth = known->second.ofNode[static_cast<std::size_t>(node)];
  return depth <= limit ? depth : kFormWalkNever;
}

CosObj FormWalkCopyOf(const SFormWalk* walk, CosObj object) {
  const auto it = walk->copies.find(object);
  return it == walk->copies.end() ? CosNewNull() : it->second;
}

bool FormWalkTakeCopyBudget(SFormWalk* walk, std::size_t entries) {
  if (entries >= kCloneMaxEntries - walk->entriesCopied) return false;
  walk->entriesCopied += entries + 1;
  return true;
}

void FormWalkRecordCopy(SFormWalk* walk, CosObj object, CosObj copy) { walk->copies[object] = copy; }

std::size_t FormWalkNodesVisited() { return tNodesVisited; }
