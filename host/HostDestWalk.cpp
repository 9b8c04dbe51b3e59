// Walks over outlines, name trees and action chains (see HostDestWalk.h).
#include "HostDestWalk.h"

#include <algorithm>
#include <map>

#include "HostDocument.h"

namespace zvhost {
namespace {

// The actions of a "Next" entry: one action or an array of them.
std::vector<QPDFObjectHandle> NextItems(QPDFObjectHandle action) {
  QPDFObjectHandle next = Entry(action, "/Next");
  if (next.isArray()) return next.getArrayAsVector();
  if (next.isDictionary()) return {next};
  return {};
}

void SetNext(QPDFObjectHandle action, const std::vector<QPDFObjectHandle>& items) {
  if (items.empty()) action.removeKey("/Next");
  else if (items.size() == 1) action.replaceKey("/Next", items.front());
  else action.replaceKey("/Next", QPDFObjectHandle::newArray(items));
}

bool IsGoTo(QPDFObjectHandle action) {
  QPDFObjectHandle s = Entry(action, "/S");
  return s.isName() && s.getName() == "/GoTo";
}

// Takes go-to actions that lead nowhere out of chains of actions. An action
// dropped from a chain is replaced by the actions of its own "Next", so the
// rest of the chain still runs, in its order.
class ChainPruner {
 public:
  ChainPruner(const DestJudge& judge, ActionMemory& memory) : judge_(judge), seen_(memory.seen), dead_(memory.dead) {}

  // The actions that stand where action stood, each chain below them pruned
  // too; dropped tells whether any action went.
  std::vector<QPDFObjectHandle> Prune(QPDFObjectHandle action, bool* dropped) {
    std::vector<QPDFObjectHandle> standing = Standing(action, dropped);
    while (!pending_.empty()) {
      QPDFObjectHandle a = pending_.back();
      pending_.pop_back();
      std::vector<QPDFObjectHandle> fresh;
      bool changed = false;
      for (QPDFObjectHandle item : NextItems(a))
        for (QPDFObjectHandle s : Standing(item, &changed)) fresh.push_back(s);
      if (changed) SetNext(a, fresh);
    }
    return standing;
  }

 private:
  const DestJudge& judge_;
  std::set<QPDFObjGen>& seen_;
  std::set<QPDFObjGen>& dead_;
  std::vector<QPDFObjectHandle> pending_;  // kept actions whose chains are still to prune

  std::vector<QPDFObjectHandle> Standing(QPDFObjectHandle action, bool* dropped) {
    std::vector<QPDFObjectHandle> out, stack{action};
    while (!stack.empty()) {
      QPDFObjectHandle a = stack.back();
      stack.pop_back();
      if (!a.isDictionary()) {
        out.push_back(a);  // not an action: left as it is
        continue;
      }
      if (!FirstVisit(seen_, a)) {
        // Judged where it was first met; an action that went stays out.
        if (dead_.count(a.getObjGen()) != 0) *dropped = true;
        else out.push_back(a);
        continue;
      }
      if (IsGoTo(a)) {
        const DestFate fate = judge_(Entry(a, "/D"));
        if (fate.kind == DestFate::kDrop) {
          *dropped = true;
          if (a.isIndirect()) dead_.insert(a.getObjGen());
          std::vector<QPDFObjectHandle> next = NextItems(a);
          stack.insert(stack.end(), next.rbegin(), next.rend());
          continue;
        }
        if (fate.kind == DestFate::kReplace) a.replaceKey("/D", fate.replacement);
      }
      out.push_back(a);
      pending_.push_back(a);
    }
    return out;
  }
};

// Judges the action (or chain) under key of holder; answers true when it went.
bool JudgeActionKey(QPDFObjectHandle holder, const std::string& key, ChainPruner& pruner) {
  QPDFObjectHandle action = Entry(holder, key);
  if (!action.isDictionary()) return false;
  bool dropped = false;
  std::vector<QPDFObjectHandle> standing = pruner.Prune(action, &dropped);
  if (!dropped) return false;
  if (standing.empty()) {
    holder.removeKey(key);
    return true;
  }
  // The first action standing takes the place; the others run after its own chain.
  QPDFObjectHandle head = standing.front();
  if (standing.size() > 1) {
    std::vector<QPDFObjectHandle> next = NextItems(head);
    next.insert(next.end(), standing.begin() + 1, standing.end());
    SetNext(head, next);
  }
  holder.replaceKey(key, head);
  return false;
}

// An explicit destination under key (a "Dest", or an "OpenAction" array);
// answers true when it went.
bool JudgeDestKey(QPDFObjectHandle holder, const std::string& key, const DestJudge& judge) {
  if (!holder.hasKey(key)) return false;
  const DestFate fate = judge(holder.getKey(key));
  if (fate.kind == DestFate::kDrop) {
    holder.removeKey(key);
    return true;
  }
  if (fate.kind == DestFate::kReplace) holder.replaceKey(key, fate.replacement);
  return false;
}

// Visits the nodes of a name or number tree, each once, kids in their order.
void WalkTree(QPDFObjectHandle tree, const std::function<void(QPDFObjectHandle)>& visit) {
  std::set<QPDFObjGen> seen;
  std::vector<QPDFObjectHandle> stack{tree};
  while (!stack.empty()) {
    QPDFObjectHandle node = stack.back();
    stack.pop_back();
    if (!node.isDictionary() || !FirstVisit(seen, node)) continue;
    visit(node);
    QPDFObjectHandle kids = Entry(node, "/Kids");
    if (!kids.isArray()) continue;
    std::vector<QPDFObjectHandle> items = kids.getArrayAsVector();
    stack.insert(stack.end(), items.rbegin(), items.rend());
  }
}

}  // namespace

QPDFObjectHandle Entry(QPDFObjectHandle h, const std::string& key) {
  return h.isDictionary() ? DictValue(h, key) : SharedNull();
}

bool FirstVisit(std::set<QPDFObjGen>& seen, QPDFObjectHandle h) {
  return !h.isIndirect() || seen.insert(h.getObjGen()).second;
}

std::vector<QPDFObjectHandle> OutlineChildren(QPDFObjectHandle node, std::set<QPDFObjGen>& seen) {
  std::vector<QPDFObjectHandle> children;
  for (QPDFObjectHandle item = Entry(node, "/First"); item.isDictionary() && FirstVisit(seen, item);
       item = Entry(item, "/Next"))
    children.push_back(item);
  return children;
}

std::vector<OutlineNode> OutlineNodes(QPDFObjectHandle outlines) {
  std::vector<OutlineNode> nodes;
  if (!outlines.isDictionary()) return nodes;
  std::set<QPDFObjGen> seen;
  FirstVisit(seen, outlines);
  std::vector<QPDFObjectHandle> stack{outlines};
  while (!stack.empty()) {
    QPDFObjectHandle node = stack.back();
    stack.pop_back();
    std::vector<QPDFObjectHandle> children = OutlineChildren(node, seen);
    stack.insert(stack.end(), children.rbegin(), children.rend());
    nodes.emplace_back(node, std::move(children));
  }
  return nodes;
}

void RecountOutline(QPDFObjectHandle outlines) {
  auto nodes = OutlineNodes(outlines);
  std::map<const QPDFObject*, long long> visibleOf;
  for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) {
    QPDFObjectHandle node = it->first;
    long long visible = 0;
    for (QPDFObjectHandle item : it->second) {
      const auto found = visibleOf.find(item.getObjectPtr());
      const long long below = found == visibleOf.end() ? 0 : found->second;
      QPDFObjectHandle count = Entry(item, "/Count");
      const bool open = !count.isInteger() || count.getIntValue() > 0;
      visible += 1 + (open ? below : 0);
    }
    QPDFObjectHandle count = Entry(node, "/Count");
    const bool closed = count.isInteger() && count.getIntValue() < 0;
    if (visible == 0 && !Entry(node, "/Type").isName()) node.removeKey("/Count");
    else node.replaceKey("/Count", QPDFObjectHandle::newInteger(closed ? -visible : visible));
    visibleOf[node.getObjectPtr()] = visible;
  }
}

bool PruneOutline(QPDFObjectHandle outlines, const std::function<bool(QPDFObjectHandle item)>& drop) {
  auto nodes = OutlineNodes(outlines);
  bool pruned = false;
  // Items come after their parents: walking backwards, each item's own items
  // are pruned before it is judged.
  for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) {
    QPDFObjectHandle parent = it->first;
    const std::vector<QPDFObjectHandle>& items = it->second;
    std::vector<QPDFObjectHandle> kept;
    for (QPDFObjectHandle item : items)
      if (!drop(item) || Entry(item, "/First").isDictionary()) kept.push_back(item);
    if (kept.size() == items.size()) continue;
    pruned = true;
    for (std::size_t i = 0; i < kept.size(); ++i) {
      if (i == 0) kept[i].removeKey("/Prev");
      else kept[i].replaceKey("/Prev", kept[i - 1]);
      if (i + 1 == kept.size()) kept[i].removeKey("/Next");
      else kept[i].replaceKey("/Next", kept[i + 1]);
    }
    if (kept.empty()) {
      parent.removeKey("/First");
      parent.removeKey("/Last");
    } else {
      parent.replaceKey("/First", kept.front());
      parent.replaceKey("/Last", kept.back());
    }
  }
  return pruned;
}

std::vector<QPDFObjectHandle> TreeLeaves(QPDFObjectHandle tree) {
  std::vector<QPDFObjectHandle> leaves;
  WalkTree(tree, [&leaves](QPDFObjectHandle node) {
    if (Entry(node, "/Names").isArray() || Entry(node, "/Nums").isArray()) leaves.push_back(node);
  });
  return leaves;
}

void JudgePage(QPDFObjectHandle page, const DestJudge& judge, ActionMemory& memory) {
  JudgeHolder(page, judge, memory);
  QPDFObjectHandle annots = Entry(page, "/Annots");
  if (!annots.isArray()) return;
  std::vector<QPDFObjectHandle> kept;
  bool removed = false;
  for (QPDFObjectHandle annot : annots.getArrayAsVector()) {
    QPDFObjectHandle subtype = Entry(annot, "/Subtype");
    if (JudgeHolder(annot, judge, memory) && subtype.isName() && subtype.getName() == "/Link") removed = true;
    else kept.push_back(annot);
  }
  if (removed) page.replaceKey("/Annots", QPDFObjectHandle::newArray(kept));
}

bool JudgeHolder(QPDFObjectHandle holder, const DestJudge& judge, ActionMemory& memory) {
  if (!holder.isDictionary()) return false;
  ChainPruner pruner(judge, memory);
  bool lost = JudgeDestKey(holder, "/Dest", judge);
  lost = JudgeActionKey(holder, "/A", pruner) || lost;
  if (Entry(holder, "/OpenAction").isArray()) JudgeDestKey(holder, "/OpenAction", judge);
  else JudgeActionKey(holder, "/OpenAction", pruner);
  QPDFObjectHandle aa = Entry(holder, "/AA");
  if (aa.isDictionary() && FirstVisit(memory.seen, aa))
    for (const std::string& trigger : aa.getKeys()) JudgeActionKey(aa, trigger, pruner);
  return lost;
}

}  // namespace zvhost
