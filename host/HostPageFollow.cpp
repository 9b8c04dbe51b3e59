// What follows a page when the page operations insert, delete, move or
// replace pages: its page label and the destinations that lead to it. Every
// page operation of the host (HostPDPages.cpp) takes a snapshot before it
// changes the page list and hands it here afterwards, so no command that
// rearranges pages through the host can leave them behind.
//
// Page labels. A page of the document keeps its label wherever it moves and
// whatever is deleted around it (the label is usually its printed folio). A
// page the operations bring in (a blank, a copy, a page of another document)
// has no label of its own: it continues the range of the page before it
// (same style and prefix, the next number), and at the front it takes the
// style of the first labelled page numbered from 1. Which pages are such
// newcomers is remembered while the document is open, so that a page
// appended and then moved into place continues the range it lands in; a
// label tree changed by anyone else makes every page's label its own again.
// Once no page of the document's own is left (the pages were all replaced by
// sheets), the document has no labels. The number tree is written anew, one
// range wherever a page does not continue the page before it.
//
// Destinations. Outline items, named destinations (the catalogue's "Dests"
// and the "Dests" name tree) and the links of the remaining pages that lead
// to a deleted page go: an outline item without a destination left and
// without items under it is taken out of the outline, one with items under
// it stays as their heading; a named destination is removed, and so is what
// leads to it by name. A replaced page's destinations lead to its
// replacement.
#include <qpdf/QPDFNameTreeObjectHelper.hh>
#include <qpdf/QPDFNumberTreeObjectHelper.hh>

#include <functional>
#include <map>
#include <optional>
#include <set>

#include "HostDocument.h"
#include "HostPageFollow.h"

namespace zvhost {
namespace {

// Damaged outline and name trees may loop: every node is visited once and no
// deeper than this.
constexpr int kMaxDepth = 64;

bool SameRange(const PageLabel& a, const PageLabel& b) { return a.style == b.style && a.prefix == b.prefix; }

// True when b reads as the page after a within one range.
bool Continues(const PageLabel& a, const PageLabel& b) {
  return SameRange(a, b) && (a.style.empty() || b.number == a.number + 1);
}

QPDFObjectHandle LabelTree(QPDF& q) {
  QPDFObjectHandle root = q.getRoot();
  return root.isDictionary() ? root.getKey("/PageLabels") : QPDFObjectHandle::newNull();
}

// The label of every page of a document of count pages, from the number tree.
// Pages before the tree's first range have none (no style, no prefix).
std::vector<PageLabel> ReadLabels(QPDFObjectHandle tree, std::size_t count) {
  std::vector<PageLabel> labels(count);
  std::map<long long, QPDFObjectHandle> ranges;
  QPDFNumberTreeObjectHelper helper(tree, *tree.getOwningQPDF());
  for (auto& [key, value] : helper)
    if (key >= 0 && static_cast<unsigned long long>(key) < count && value.isDictionary()) ranges[key] = value;
  auto next = ranges.begin();
  PageLabel current;
  long long start = 0;
  for (std::size_t i = 0; i < count; ++i) {
    if (next != ranges.end() && static_cast<unsigned long long>(next->first) == i) {
      QPDFObjectHandle d = next->second;
      current = PageLabel{};
      if (QPDFObjectHandle s = d.getKey("/S"); s.isName()) current.style = s.getName();
      if (QPDFObjectHandle p = d.getKey("/P"); p.isString()) current.prefix = p.getStringValue();
      if (QPDFObjectHandle st = d.getKey("/St"); st.isInteger() && st.getIntValue() >= 1)
        current.number = st.getIntValue();
      start = next->first;
      ++next;
      labels[i] = current;
      continue;
    }
    labels[i] = current;
    if (i > 0 && static_cast<long long>(i) > start) labels[i].number = labels[i - 1].number + 1;
  }
  return labels;
}

// The number tree of the labels: one range wherever a page does not continue
// the one before it.
QPDFObjectHandle LabelNums(const std::vector<PageLabel>& labels) {
  QPDFObjectHandle nums = QPDFObjectHandle::newArray();
  for (std::size_t i = 0; i < labels.size(); ++i) {
    if (i > 0 && Continues(labels[i - 1], labels[i])) continue;
    QPDFObjectHandle range = QPDFObjectHandle::newDictionary();
    if (!labels[i].style.empty()) range.replaceKey("/S", QPDFObjectHandle::newName(labels[i].style));
    if (!labels[i].prefix.empty()) range.replaceKey("/P", QPDFObjectHandle::newString(labels[i].prefix));
    if (!labels[i].style.empty() && labels[i].number != 1)
      range.replaceKey("/St", QPDFObjectHandle::newInteger(labels[i].number));
    nums.appendItem(QPDFObjectHandle::newInteger(static_cast<long long>(i)));
    nums.appendItem(range);
  }
  return nums;
}

// The labels of the pages in order: a page of the document's own keeps its
// label, a newcomer continues the page before it (at the front, the first
// own page's range from 1). Empty when no page has a label of its own.
std::vector<PageLabel> FollowLabels(const std::vector<std::optional<PageLabel>>& own) {
  std::vector<PageLabel> labels(own.size());
  const PageLabel* first = nullptr;
  for (const auto& label : own)
    if (label) {
      first = &*label;
      break;
    }
  if (first == nullptr) return {};
  for (std::size_t i = 0; i < own.size(); ++i) {
    if (own[i]) {
      labels[i] = *own[i];
    } else if (i > 0) {
      labels[i] = labels[i - 1];
      ++labels[i].number;
    } else {
      labels[i] = *first;
      labels[i].number = 1;
    }
  }
  return labels;
}

// Where a destination leads, and what becomes of it.
struct DestinationFixer {
  const std::map<QPDFObjGen, QPDFObjectHandle>& fate;  // page -> its replacement, null when deleted
  std::set<std::string> removedNames;                  // named destinations taken out
  std::set<QPDFObjGen> visited;
  bool changed = false;
  bool unlinked = false;  // an outline item was taken out

  bool FirstVisit(QPDFObjectHandle h) { return !h.isIndirect() || visited.insert(h.getObjGen()).second; }

  // The array of an explicit destination (inside a dictionary's "D" too).
  static QPDFObjectHandle Explicit(QPDFObjectHandle dest) {
    if (dest.isDictionary()) dest = dest.getKey("/D");
    return dest.isArray() && dest.getArrayNItems() >= 1 ? dest : QPDFObjectHandle::newNull();
  }

  // Points an explicit destination at its page's replacement; answers false
  // when it leads to a deleted page or to a named destination taken out.
  bool Keep(QPDFObjectHandle dest) {
    if (dest.isName() || dest.isString()) {
      const std::string name = dest.isName() ? dest.getName().substr(1) : dest.getStringValue();
      return removedNames.count(name) == 0;
    }
    QPDFObjectHandle array = Explicit(dest);
    if (array.isNull()) return true;
    QPDFObjectHandle page = array.getArrayItem(0);
    if (!page.isIndirect()) return true;
    const auto found = fate.find(page.getObjGen());
    if (found == fate.end()) return true;
    QPDFObjectHandle replacement = found->second;
    if (replacement.isNull()) return false;
    array.setArrayItem(0, replacement);
    changed = true;
    return true;
  }

  // Takes a holder's destination away when it leads nowhere ("Dest", or a
  // go-to action as "A"); answers whether it had one that went.
  bool Strip(QPDFObjectHandle holder) {
    if (!holder.isDictionary()) return false;
    bool stripped = false;
    if (holder.hasKey("/Dest") && !Keep(holder.getKey("/Dest"))) {
      holder.removeKey("/Dest");
      stripped = true;
    }
    QPDFObjectHandle action = holder.getKey("/A");
    if (action.isDictionary() && action.getKey("/S").isName() && action.getKey("/S").getName() == "/GoTo" &&
        !Keep(action.getKey("/D"))) {
      holder.removeKey("/A");
      stripped = true;
    }
    changed = changed || stripped;
    return stripped;
  }

  // Named destinations in the catalogue's dictionary and in the name tree.
  void Names(QPDFObjectHandle root) {
    QPDFObjectHandle dests = root.getKey("/Dests");
    if (dests.isDictionary())
      for (const std::string& key : dests.getKeys())
        if (!Keep(dests.getKey(key))) {
          dests.removeKey(key);
          removedNames.insert(key.substr(1));
          changed = true;
        }
    QPDFObjectHandle names = root.getKey("/Names");
    QPDFObjectHandle tree = names.isDictionary() ? names.getKey("/Dests") : QPDFObjectHandle::newNull();
    if (!tree.isDictionary()) return;
    QPDFNameTreeObjectHelper helper(tree, *root.getOwningQPDF());
    std::vector<std::string> gone;
    for (auto& [key, value] : helper)
      if (!Keep(value)) gone.push_back(key);
    for (const std::string& key : gone) {
      helper.remove(key);
      removedNames.insert(key);
      changed = true;
    }
  }

  // The items under parent, each one's own items first. An item whose
  // destination went and that has no items left under it is unlinked.
  void Outline(QPDFObjectHandle parent, int depth) {
    if (depth >= kMaxDepth) return;
    std::vector<QPDFObjectHandle> items;
    for (QPDFObjectHandle item = parent.getKey("/First"); item.isDictionary() && FirstVisit(item);
         item = item.getKey("/Next"))
      items.push_back(item);
    std::vector<QPDFObjectHandle> kept;
    for (auto& item : items) {
      Outline(item, depth + 1);
      const bool stripped = Strip(item);
      if (stripped && !item.getKey("/First").isDictionary()) continue;
      kept.push_back(item);
    }
    if (kept.size() == items.size()) return;
    changed = unlinked = true;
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
};

// The open items an outline node shows, its "Count" set to match: positive
// for an open node, negative for a closed one, none without items.
long long RecountOutline(QPDFObjectHandle node, int depth, std::set<QPDFObjGen>& seen) {
  if (depth >= kMaxDepth) return 0;
  long long visible = 0;
  for (QPDFObjectHandle item = node.getKey("/First"); item.isDictionary(); item = item.getKey("/Next")) {
    if (item.isIndirect() && !seen.insert(item.getObjGen()).second) break;
    const long long below = RecountOutline(item, depth + 1, seen);
    QPDFObjectHandle count = item.getKey("/Count");
    const bool open = !count.isInteger() || count.getIntValue() > 0;
    visible += 1 + (open ? below : 0);
  }
  QPDFObjectHandle count = node.getKey("/Count");
  const bool closed = count.isInteger() && count.getIntValue() < 0;
  if (visible == 0 && !node.getKey("/Type").isName()) node.removeKey("/Count");
  else node.replaceKey("/Count", QPDFObjectHandle::newInteger(closed ? -visible : visible));
  return visible;
}

}  // namespace

SPageFollowSnapshot PageFollowSnapshot(_t_PDDoc* doc) {
  SPageFollowSnapshot snapshot;
  try {
    QPDF& q = *doc->cos.qpdf;
    QPDFObjectHandle tree = LabelTree(q);
    if (!tree.isDictionary()) {
      doc->labelNewcomers.clear();
      return snapshot;
    }
    // A tree the host did not write makes every page's label its own.
    if (tree.unparseResolved() != doc->labelsWritten) doc->labelNewcomers.clear();
    const auto& pages = q.getAllPages();
    const std::vector<PageLabel> labels = ReadLabels(tree, pages.size());
    snapshot.labelled = true;
    for (std::size_t i = 0; i < pages.size(); ++i)
      if (doc->labelNewcomers.count(pages[i].getObjGen()) == 0) snapshot.own.emplace(pages[i].getObjGen(), labels[i]);
  } catch (const std::exception&) {
    snapshot = SPageFollowSnapshot{};  // a damaged label tree stays as it is
  }
  return snapshot;
}

void PageFollowLabels(_t_PDDoc* doc, const SPageFollowSnapshot& before,
                      const std::map<QPDFObjGen, QPDFObjGen>& replacedBy) {
  if (!before.labelled) return;
  try {
    QPDF& q = *doc->cos.qpdf;
    const auto& pages = q.getAllPages();
    std::map<QPDFObjGen, QPDFObjGen> replacing;  // replacement -> the page it replaced
    for (const auto& [old, fresh] : replacedBy) replacing.emplace(fresh, old);
    std::vector<std::optional<PageLabel>> own(pages.size());
    std::set<QPDFObjGen> newcomers;
    for (std::size_t i = 0; i < pages.size(); ++i) {
      QPDFObjGen og = pages[i].getObjGen();
      if (const auto r = replacing.find(og); r != replacing.end()) og = r->second;
      if (const auto found = before.own.find(og); found != before.own.end()) own[i] = found->second;
      else newcomers.insert(pages[i].getObjGen());
    }
    const std::vector<PageLabel> labels = FollowLabels(own);
    QPDFObjectHandle root = q.getRoot();
    if (labels.empty()) {
      root.removeKey("/PageLabels");
      doc->labelNewcomers.clear();
      doc->labelsWritten.clear();
    } else {
      QPDFObjectHandle tree = QPDFObjectHandle::newDictionary();
      tree.replaceKey("/Nums", LabelNums(labels));
      root.replaceKey("/PageLabels", q.makeIndirectObject(tree));
      doc->labelNewcomers = std::move(newcomers);
      doc->labelsWritten = root.getKey("/PageLabels").unparseResolved();
    }
    CosMarkDirty(&doc->cos);
  } catch (const std::exception&) {
    // A label tree the PDF library cannot read or write stays as it was.
  }
}

void PageFollowDestinations(_t_PDDoc* doc, const std::map<QPDFObjGen, QPDFObjectHandle>& fate) {
  if (fate.empty()) return;
  try {
    QPDF& q = *doc->cos.qpdf;
    QPDFObjectHandle root = q.getRoot();
    if (!root.isDictionary()) return;
    DestinationFixer fixer{fate, {}, {}, false, false};
    fixer.Names(root);
    QPDFObjectHandle outlines = root.getKey("/Outlines");
    if (outlines.isDictionary()) {
      fixer.Outline(outlines, 0);
      if (fixer.unlinked) {
        std::set<QPDFObjGen> seen;
        RecountOutline(outlines, 0, seen);
      }
    }
    for (QPDFObjectHandle page : q.getAllPages()) {
      QPDFObjectHandle annots = page.getKey("/Annots");
      if (!annots.isArray()) continue;
      for (auto& annot : annots.getArrayAsVector())
        if (annot.isDictionary() && annot.getKey("/Subtype").isName() && annot.getKey("/Subtype").getName() == "/Link")
          fixer.Strip(annot);
    }
    if (fixer.changed) CosMarkDirty(&doc->cos);
  } catch (const std::exception&) {
    // Damaged outlines or name trees stay as they were.
  }
}

}  // namespace zvhost
