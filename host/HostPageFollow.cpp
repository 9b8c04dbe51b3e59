// The page labels that follow a page when the page operations insert,
// delete, move or replace pages. Every page operation of the host
// (HostPDPages.cpp) takes a snapshot before it changes the page list and
// hands it here afterwards, so no command that rearranges pages through the
// host can leave them behind; what refers to pages follows them through the
// sweep (HostPageSweep.cpp).
//
// Page labels. A label range grows and shrinks with the pages inserted into
// it or removed from it: a page the operations bring in (a blank, a copy, a
// page of another document) continues the range of the page before it, and
// the pages after it in that range are numbered on (two blanks after the
// first page of i ii 1 2 give i ii iii iv 1 2); pages deleted from a range
// take their numbers with them (deleting ii gives i 1 2, and a range whose
// first page went starts at the next of its pages, with its first number).
// Pages brought in at the front join the first page's range. A page that
// moved keeps the label it had (the label is usually its printed folio), and
// so does a page that now follows another page than before. Which pages are
// newcomers is remembered while the document is open, so that a page
// appended and then moved into place continues the range it lands in; a
// label tree changed by anyone else makes every page's label its own. Once
// no page of the document's own is left (the pages were all replaced by
// sheets), the document has no labels. The number tree is written anew, one
// range wherever a page does not continue the page before it. A tree that
// cannot be read, or whose numbers would pass the largest integer, is kept
// as it was read: a number is never wrapped round.
#include <qpdf/QPDFNumberTreeObjectHelper.hh>

#include <algorithm>
#include <climits>
#include <map>
#include <optional>
#include <stdexcept>
#include <set>
#include <unordered_set>

#include "HostControl.h"
#include "HostDocument.h"
#include "HostPageFollow.h"

namespace zvhost {
namespace {

const QPDFObjGen kNoPage;
bool gLabelRangesFollowed = true;  // HostSetLabelRangesFollowed

bool SameRange(const PageLabel& a, const PageLabel& b) { return a.style == b.style && a.prefix == b.prefix; }

// The label of the page after one labelled a, in the same range; none when
// its number would pass the largest integer. A range without a style shows
// only its prefix, so its number does not count.
std::optional<PageLabel> NextLabel(const PageLabel& a) {
  PageLabel b = a;
  if (a.style.empty()) return b;
  if (__builtin_add_overflow(a.number, 1LL, &b.number)) return std::nullopt;
  return b;
}

// True when b reads as the page after a within one range.
bool Continues(const PageLabel& a, const PageLabel& b) {
  if (!SameRange(a, b)) return false;
  const std::optional<PageLabel> next = NextLabel(a);
  return a.style.empty() || (next && next->number == b.number);
}

QPDFObjectHandle LabelTree(QPDF& q) {
  QPDFObjectHandle root = q.getRoot();
  return root.isDictionary() ? root.getKey("/PageLabels") : QPDFObjectHandle::newNull();
}

// The label of a range's first page, from its dictionary in the tree.
PageLabel RangeLabel(QPDFObjectHandle d) {
  PageLabel label;
  if (QPDFObjectHandle s = d.getKey("/S"); s.isName()) label.style = s.getName();
  if (QPDFObjectHandle p = d.getKey("/P"); p.isString()) label.prefix = p.getStringValue();
  if (QPDFObjectHandle st = d.getKey("/St"); st.isInteger() && st.getIntValue() >= 1) label.number = st.getIntValue();
  return label;
}

// The label of the last page of a range of `pages` pages (at least one)
// whose first page is labelled first; none when its number would pass the
// largest integer.
std::optional<PageLabel> LastLabel(const PageLabel& first, std::size_t pages) {
  PageLabel last = first;
  if (first.style.empty()) return last;
  if (pages - 1 > static_cast<unsigned long long>(LLONG_MAX) ||
      __builtin_add_overflow(first.number, static_cast<long long>(pages - 1), &last.number))
    return std::nullopt;
  return last;
}

// One page's label read from the tree, and whether a range starts there.
struct ReadLabel {
  PageLabel label;
  bool start = false;
};

// The label of every page of a document of count pages, from the number
// tree. Pages before the tree's first range have none (no style, no prefix).
// Raises when a number would pass the largest integer.
std::vector<ReadLabel> ReadLabels(QPDFObjectHandle tree, std::size_t count) {
  std::vector<ReadLabel> labels(count);
  std::map<long long, QPDFObjectHandle> ranges;
  QPDFNumberTreeObjectHelper helper(tree, *tree.getOwningQPDF());
  for (auto& [key, value] : helper)
    if (key >= 0 && static_cast<unsigned long long>(key) < count && value.isDictionary()) ranges[key] = value;
  for (auto& [key, d] : ranges) {
    ReadLabel& at = labels[static_cast<std::size_t>(key)];
    at.start = true;
    at.label = RangeLabel(d);
  }
  bool inRange = false;
  for (std::size_t i = 0; i < count; ++i) {
    if (labels[i].start) {
      inRange = true;
    } else if (inRange) {
      const std::optional<PageLabel> next = NextLabel(labels[i - 1].label);
      if (!next) throw std::overflow_error("page label number");
      labels[i].label = *next;
    }
  }
  return labels;
}

// Appends to a number tree's /Nums the range that starts at the page index
// with the label.
void AppendRange(QPDFObjectHandle nums, std::size_t index, const PageLabel& label) {
  QPDFObjectHandle range = QPDFObjectHandle::newDictionary();
  if (!label.style.empty()) range.replaceKey("/S", QPDFObjectHandle::newName(label.style));
  if (!label.prefix.empty()) range.replaceKey("/P", QPDFObjectHandle::newString(label.prefix));
  if (!label.style.empty() && label.number != 1) range.replaceKey("/St", QPDFObjectHandle::newInteger(label.number));
  nums.appendItem(QPDFObjectHandle::newInteger(static_cast<long long>(index)));
  nums.appendItem(range);
}

// The number tree of the labels: one range wherever a page does not continue
// the one before it.
QPDFObjectHandle LabelNums(const std::vector<PageLabel>& labels) {
  QPDFObjectHandle nums = QPDFObjectHandle::newArray();
  for (std::size_t i = 0; i < labels.size(); ++i)
    if (i == 0 || !Continues(labels[i - 1], labels[i])) AppendRange(nums, i, labels[i]);
  return nums;
}

// Puts the label tree with the numbers into the catalogue, and remembers it
// as the host's own, written for `pages` pages.
void WriteLabelTree(_t_PDDoc* doc, QPDFObjectHandle nums, std::size_t pages) {
  QPDF& q = *doc->cos.qpdf;
  QPDFObjectHandle root = q.getRoot();
  // The tree the host made for the document is written anew in its own
  // object, so that a command of many page operations does not leave an
  // unused tree behind for each of them.
  QPDFObjectHandle own = root.getKey("/PageLabels");
  if (own.isIndirect() && own.getObjGen() == doc->labelTreeObject && own.isDictionary()) {
    for (const std::string& key : own.getKeys()) own.removeKey(key);
    own.replaceKey("/Nums", nums);
  } else {
    QPDFObjectHandle tree = QPDFObjectHandle::newDictionary();
    tree.replaceKey("/Nums", nums);
    root.replaceKey("/PageLabels", q.makeIndirectObject(tree));
    doc->labelTreeObject = root.getKey("/PageLabels").getObjGen();
  }
  doc->labelsWritten = root.getKey("/PageLabels").unparseResolved();
  doc->labelsPageCount = pages;
}

// The ranges of doc's label tree before pages are brought in at the index
// `at`, when the tree is one the host wrote for the pages as they are and
// each of its ranges starts at a page of the document's own; none otherwise.
// A tree the host wrote holds one range wherever a page does not continue
// the page before it, and only there; its pages brought in continue the
// page before them.
std::optional<SPageFollowSnapshot> RangesBeforeInsertion(_t_PDDoc* doc, std::size_t at) {
  QPDF& q = *doc->cos.qpdf;
  QPDFObjectHandle tree = LabelTree(q);
  if (!tree.isDictionary() || doc->labelsWritten.empty() || tree.unparseResolved() != doc->labelsWritten)
    return std::nullopt;
  const auto& pages = q.getAllPages();
  const std::size_t count = pages.size();
  QPDFObjectHandle nums = tree.getKey("/Nums");
  if (count != doc->labelsPageCount || at > count || !nums.isArray() || tree.getKeys().size() != 1) return std::nullopt;
  SPageFollowSnapshot snap;
  snap.labelled = true;
  snap.rangesOnly = true;
  snap.pageCount = count;
  snap.insertAt = at;
  const int items = nums.getArrayNItems();
  if (items == 0 || items % 2 != 0) return std::nullopt;
  for (int i = 0; i < items; i += 2) {
    QPDFObjectHandle key = nums.getArrayItem(i), value = nums.getArrayItem(i + 1);
    if (!key.isInteger() || !value.isDictionary()) return std::nullopt;
    const long long index = key.getIntValue();
    if (index < 0 || static_cast<unsigned long long>(index) >= count) return std::nullopt;
    const auto first = static_cast<std::size_t>(index);
    if (snap.ranges.empty() ? first != 0 : first <= snap.ranges.back().first) return std::nullopt;
    if (doc->labelNewcomers.count(pages[first].getObjGen()) != 0) return std::nullopt;
    snap.ranges.push_back(SPageFollowSnapshot::Range{first, RangeLabel(value)});
  }
  for (std::size_t r = 0; r < snap.ranges.size(); ++r) {
    const std::size_t end = r + 1 < snap.ranges.size() ? snap.ranges[r + 1].first : count;
    if (!LastLabel(snap.ranges[r].label, end - snap.ranges[r].first)) return std::nullopt;
  }
  snap.pageBefore = at > 0 ? pages[at - 1].getObjGen() : kNoPage;
  snap.pageAfter = at < count ? pages[at].getObjGen() : kNoPage;
  return snap;
}

// A page's label as it is written, and the range it belongs to.
struct FollowedLabel {
  PageLabel label;
  QPDFObjGen range;
};

// The labels of the pages in order (see the top of the file): empty when no
// page has a label of its own, none when a number would pass the largest
// integer. pages are the pages as they now are, a replacement standing as
// the page it replaced.
std::optional<std::vector<PageLabel>> FollowLabels(const std::vector<QPDFObjGen>& pages,
                                                   const SPageFollowSnapshot& snap) {
  const std::unordered_set<QPDFObjGen, ObjGenHash> present(pages.begin(), pages.end());
  const SPageFollowSnapshot::OwnPage* firstOwn = nullptr;
  for (const QPDFObjGen& og : pages)
    if (const auto found = snap.own.find(og); found != snap.own.end()) {
      firstOwn = &found->second;
      break;
    }
  if (firstOwn == nullptr) return std::vector<PageLabel>{};
  const auto startOf = [&](QPDFObjGen range) {
    const auto found = snap.rangeStarts.find(range);
    return FollowedLabel{found != snap.rangeStarts.end() ? found->second : PageLabel{}, range};
  };
  std::vector<FollowedLabel> out(pages.size());
  std::vector<bool> newcomer(pages.size(), false);
  QPDFObjGen lastKnown = kNoPage;  // the last page so far that the snapshot knew
  for (std::size_t i = 0; i < pages.size(); ++i) {
    const QPDFObjGen og = pages[i];
    const QPDFObjGen knownBefore = lastKnown;
    if (snap.before.count(og) != 0) lastKnown = og;
    const auto own = snap.own.find(og);
    const auto continuePrevious = [&]() -> bool {
      const std::optional<PageLabel> next = NextLabel(out[i - 1].label);
      if (!next) return false;
      out[i] = FollowedLabel{*next, out[i - 1].range};
      return true;
    };
    if (own == snap.own.end()) {
      newcomer[i] = true;
      if (i == 0) out[i] = startOf(firstOwn->range);
      else if (!continuePrevious()) return std::nullopt;
      continue;
    }
    const SPageFollowSnapshot::OwnPage& page = own->second;
    if (page.start) {
      // A range grows at its front by the pages brought in before it there.
      if (i > 0 && newcomer[i - 1] && out[i - 1].range == page.range) {
        if (!continuePrevious()) return std::nullopt;
      } else {
        out[i] = FollowedLabel{page.label, page.range};
      }
      continue;
    }
    // A page that still follows the page it followed (the pages between
    // them deleted, newcomers put between them) stays numbered on in its
    // range; one that moved keeps its label.
    QPDFObjGen previous = kNoPage;
    for (auto b = snap.before.find(og); b != snap.before.end() && b->second != kNoPage; b = snap.before.find(b->second))
      if (present.count(b->second) != 0) {
        previous = b->second;
        break;
      }
    if (previous != knownBefore) {
      out[i] = FollowedLabel{page.label, page.range};
    } else if (i > 0 && out[i - 1].range == page.range) {
      if (!continuePrevious()) return std::nullopt;
    } else {
      out[i] = startOf(page.range);  // the pages of its range before it went
    }
  }
  std::vector<PageLabel> labels;
  labels.reserve(out.size());
  for (auto& followed : out) labels.push_back(std::move(followed.label));
  return labels;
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
    const std::vector<ReadLabel> labels = ReadLabels(tree, pages.size());
    snapshot.labelled = true;
    snapshot.before.reserve(pages.size());
    snapshot.own.reserve(pages.size());
    QPDFObjGen range = kNoPage;
    for (std::size_t i = 0; i < pages.size(); ++i) {
      const QPDFObjGen og = pages[i].getObjGen();
      snapshot.before[og] = i > 0 ? pages[i - 1].getObjGen() : kNoPage;
      if (labels[i].start || i == 0) {
        range = og;
        snapshot.rangeStarts[og] = labels[i].label;
      }
      if (doc->labelNewcomers.count(og) == 0)
        snapshot.own.emplace(og, SPageFollowSnapshot::OwnPage{labels[i].label, labels[i].start || i == 0, range});
    }
  } catch (const std::exception&) {
    snapshot = SPageFollowSnapshot{};  // a tree that cannot be followed stays as it is
  }
  return snapshot;
}

void PageFollowLabels(_t_PDDoc* doc, const SPageFollowSnapshot& before,
                      const std::map<QPDFObjGen, QPDFObjGen>& replacedBy) {
  if (!before.labelled) return;
  try {
    QPDF& q = *doc->cos.qpdf;
    const auto& all = q.getAllPages();
    std::map<QPDFObjGen, QPDFObjGen> replacing;  // replacement -> the page it replaced
    for (const auto& [old, fresh] : replacedBy) replacing.emplace(fresh, old);
    std::vector<QPDFObjGen> pages;
    pages.reserve(all.size());
    for (const QPDFObjectHandle& page : all) {
      const auto r = replacing.find(page.getObjGen());
      pages.push_back(r != replacing.end() ? r->second : page.getObjGen());
    }
    const std::optional<std::vector<PageLabel>> labels = FollowLabels(pages, before);
    if (!labels) return;  // a number would pass the largest integer: the tree stays as it was
    if (labels->empty()) {
      q.getRoot().removeKey("/PageLabels");
      doc->labelNewcomers.clear();
      doc->labelsWritten.clear();
      doc->labelsPageCount = 0;
    } else {
      std::set<QPDFObjGen> newcomers;
      for (std::size_t i = 0; i < all.size(); ++i)
        if (before.own.count(pages[i]) == 0) newcomers.insert(all[i].getObjGen());
      WriteLabelTree(doc, LabelNums(*labels), all.size());
      doc->labelNewcomers = std::move(newcomers);
    }
    CosMarkDirty(&doc->cos);
  } catch (const std::exception&) {
    // A label tree the PDF library cannot read or write stays as it was.
  }
}

SPageFollowSnapshot PageFollowSnapshotForInsertion(_t_PDDoc* doc, std::size_t at) {
  try {
    if (gLabelRangesFollowed)
      if (std::optional<SPageFollowSnapshot> ranges = RangesBeforeInsertion(doc, at)) return std::move(*ranges);
  } catch (const std::exception&) {
    // The full snapshot says what can be followed.
  }
  return PageFollowSnapshot(doc);
}

void HostSetLabelRangesFollowed(bool followed) { gLabelRangesFollowed = followed; }

// The pages brought in lengthen the range they land in, the range of the
// page before them (the first range at the front: they take its first
// label and its first page continues them); the ranges after them start
// that many pages later with the labels they had. Written as
// PageFollowLabels writes it: a range that the lengthened one now leads
// into (its first label continues the new last one) is merged into it.
void PageFollowInsertedLabels(_t_PDDoc* doc, const SPageFollowSnapshot& before, std::size_t count) {
  if (!before.rangesOnly) {
    PageFollowLabels(doc, before);
    return;
  }
  try {
    QPDF& q = *doc->cos.qpdf;
    const auto& all = q.getAllPages();
    const std::size_t at = before.insertAt;
    const std::size_t total = before.pageCount + count;
    // Only the insertion the snapshot was taken for is followed here; a page
    // list changed otherwise (which no host operation does between the two)
    // keeps the tree as it was.
    if (count == 0 || all.size() != total || (at > 0 && all[at - 1].getObjGen() != before.pageBefore) ||
        (at < before.pageCount && all[at + count].getObjGen() != before.pageAfter))
      return;
    std::vector<SPageFollowSnapshot::Range> ranges = before.ranges;
    std::size_t grown = 0;  // the range the pages land in
    if (at > 0) {
      const auto after = std::upper_bound(ranges.begin(), ranges.end(), at - 1,
                                          [](std::size_t page, const auto& range) { return page < range.first; });
      grown = static_cast<std::size_t>(after - ranges.begin()) - 1;
    }
    for (std::size_t r = grown + 1; r < ranges.size(); ++r) ranges[r].first += count;
    const auto length = [&](std::size_t r) {
      return (r + 1 < ranges.size() ? ranges[r + 1].first : total) - ranges[r].first;
    };
    // A number that would pass the largest integer leaves the tree as it was.
    if (!LastLabel(ranges[grown].label, length(grown))) return;
    QPDFObjectHandle nums = QPDFObjectHandle::newArray();
    for (std::size_t r = 0; r < ranges.size(); ++r) {
      if (r > 0) {
        const std::optional<PageLabel> last = LastLabel(ranges[r - 1].label, length(r - 1));
        if (last && Continues(*last, ranges[r].label)) continue;
      }
      AppendRange(nums, ranges[r].first, ranges[r].label);
    }
    WriteLabelTree(doc, nums, total);
    for (std::size_t i = at; i < at + count; ++i) doc->labelNewcomers.insert(all[i].getObjGen());
    CosMarkDirty(&doc->cos);
  } catch (const std::exception&) {
    // A label tree the PDF library cannot write stays as it was.
  }
}

}  // namespace zvhost
