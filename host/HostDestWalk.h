// The walks the page operations' follow-ups make over what leads to pages:
// outline items, name trees and chains of actions. Each visits every node
// once however deep the file nests them or however its references loop: the
// walks keep their own stacks and a set of the objects seen, so a file
// cannot exhaust the program's stack or send a walk round for ever.
#pragma once

#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <qpdf/QPDFObjectHandle.hh>

namespace zvhost {

// The value under key when h is a dictionary; the null object otherwise
// (damaged files put anything anywhere: no warning, no error).
QPDFObjectHandle Entry(QPDFObjectHandle h, const std::string& key);

// True the first time an indirect object is met (direct ones always).
bool FirstVisit(std::set<QPDFObjGen>& seen, QPDFObjectHandle h);

// The nodes of an outline (the "Outlines" dictionary first) in reading
// order, parents before their items, each once, with the items directly
// under each.
using OutlineNode = std::pair<QPDFObjectHandle, std::vector<QPDFObjectHandle>>;
std::vector<OutlineNode> OutlineNodes(QPDFObjectHandle outlines);

// The items directly under an outline node ("First" and its "Next" chain),
// stopping at an item met before.
std::vector<QPDFObjectHandle> OutlineChildren(QPDFObjectHandle node, std::set<QPDFObjGen>& seen);

// Makes the outline's counts match its items: each open node counts the
// items it shows (negative for a closed one); none without items.
void RecountOutline(QPDFObjectHandle outlines);

// The leaves of a name or number tree (the nodes holding "Names" or
// "Nums"), each once.
std::vector<QPDFObjectHandle> TreeLeaves(QPDFObjectHandle tree);

// What becomes of a destination (an explicit array, a dictionary holding
// one under "D", a name or a string): kept (it may have been changed in
// place), replaced by another value, or dropped because it leads nowhere.
struct DestFate {
  enum Kind { kKeep, kReplace, kDrop } kind = kKeep;
  QPDFObjectHandle replacement;
};
using DestJudge = std::function<DestFate(QPDFObjectHandle dest)>;

// The actions judged so far, and those that went: an action several holders
// share is judged once, and goes from each of them.
struct ActionMemory {
  std::set<QPDFObjGen> seen, dead;
};

// Judges what the holder (an annotation, outline item, page or catalogue)
// leads to: its "Dest", the go-to actions of "A" and "OpenAction" and of
// each action of "AA", with their "Next" chains. A dropped "Dest" is
// removed; a dropped go-to action is taken out of its chain and the actions
// after it take its place. Answers true when the holder had a "Dest" or an
// "A" that is now gone (a link that leads nowhere).
bool JudgeHolder(QPDFObjectHandle holder, const DestJudge& judge, ActionMemory& memory);

// Judges what a page leads to: its additional actions and its annotations
// (their destinations and actions, JudgeHolder); a link left leading
// nowhere is removed from the page.
void JudgePage(QPDFObjectHandle page, const DestJudge& judge, ActionMemory& memory);

// Unlinks from the outline every item for which drop answers true and that
// has no items left under it (an item with items stays as their heading);
// items are judged after the items under them. Answers whether any went.
bool PruneOutline(QPDFObjectHandle outlines, const std::function<bool(QPDFObjectHandle item)>& drop);

}  // namespace zvhost
