// Item lists for list, pull-down and tree elements: building, searching,
// sorting, subsets and the tree filter by caption text.
#include "core/cabinet/ZvCabItemList.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include "core/cabinet/ZvCabArray.h"
#include "core/cabinet/ZvCabArrayIndex.h"
#include "core/cabinet/ZvCabInternal.h"
#include "core/cabinet/ZvCabStoredInput.h"
#include "core/glue/HostGlue.h"
#include "core/text/TextCompare.h"
#include "host/api/HostCalls.h"

namespace {

constexpr const char* kCaption = "S";
constexpr const char* kKey = "E";
constexpr const char* kLevel = "I";
constexpr const char* kMark = "M";

ZvCabPtr NewItem(const char* caption, ASAtom key) {
  ZvCabPtr item(ZvCabNewInner());
  ZvCabPutStringCopy(item.get(), kCaption, caption);
  ZvCabPutAtom(item.get(), kKey, key);
  return item;
}

// Stores the item under the next anonymous key; answers it (lent) or null
// when the list refused it.
SZvCab* AddItem(SZvCab* list, ZvCabPtr item) {
  if (!ZvCabIsLive(list)) return nullptr;
  ZvCabPutCab(list, "", item.get());
  return item->owner ? item.release() : nullptr;
}

// The first item entry (a sub-cabinet) that matches, in key order.
SZvCabEntry* FindItem(SZvCab* list, const std::function<bool(SZvCab*)>& match) {
  SZvCabEntry* found = nullptr;
  ZvCabConstEnumEntries(list, [&](SZvCabEntry* e) {
    if (e->valueType != zvCabTypeCab || e->value.cab == nullptr || !match(e->value.cab)) return true;
    found = e;
    return false;
  });
  return found;
}

bool EqualIgnoringAsciiCase(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b) {
    const auto ca = static_cast<unsigned char>(*a);
    const auto cb = static_cast<unsigned char>(*b);
    const int la = (ca >= 'A' && ca <= 'Z') ? ca + 32 : ca;
    const int lb = (cb >= 'A' && cb <= 'Z') ? cb + 32 : cb;
    if (la != lb) return false;
  }
  return *a == *b;
}

SZvCabEntry* FindItemByString(SZvCab* list, const char* text, ASBool caseless) {
  if (text == nullptr) return nullptr;
  return FindItem(list, [&](SZvCab* item) {
    const char* s = ZvCabGetString(item, kCaption);
    return s && (caseless ? EqualIgnoringAsciiCase(s, text) : std::strcmp(s, text) == 0);
  });
}

int CompareCaptions(const void* a, const void* b) {
  const char* sa = ZvCabGetString(*static_cast<SZvCab* const*>(a), kCaption);
  const char* sb = ZvCabGetString(*static_cast<SZvCab* const*>(b), kCaption);
  if (sa == nullptr || sb == nullptr) return 0;
  return CompareUTF8Strings(sa, sb);
}

// The absolute tree level of an item (0 when it has none).
ASInt32 Level(SZvCab* item) { return std::abs(ZvCabGetInt(item, kLevel, 0)); }

}  // namespace

// ---- Building

SZvCab* ZvCtlAddListItemToCab(SZvCab* list, const char* caption, ASAtom key) {
  return AddItem(list, NewItem(caption, key));
}

SZvCab* ZvCtlInsertListItemToCab(SZvCab* list, const char* caption, ASAtom key, ASInt32 index) {
  if (!ZvCabIsLive(list)) return nullptr;
  ZvCabPtr item = NewItem(caption, key);
  ZvCabArrayInsertCab(list, index, item.get());
  return item->owner ? item.release() : nullptr;
}

SZvCab* ZvCtlAddListItemToCabForTree(SZvCab* list, const char* caption, ASAtom key, ASInt32 level) {
  ZvCabPtr item = NewItem(caption, key);
  ZvCabPutInt(item.get(), kLevel, level);
  return AddItem(list, std::move(item));
}

// ---- Searching

SZvCab* ZvCtlSearchItemListForKey(SZvCab* list, ASAtom key) {
  const SZvCabEntry* e = FindItem(list, [&](SZvCab* item) {
    return ZvCabGetType(item, kKey) == zvCabTypeAtom && ZvCabGetAtom(item, kKey, ASAtomNull) == key;
  });
  return e ? e->value.cab : nullptr;
}

const char* ZvCtlSearchItemListForKeyGetString(SZvCab* list, ASAtom key) {
  SZvCab* item = ZvCtlSearchItemListForKey(list, key);
  return item ? ZvCabGetString(item, kCaption) : nullptr;
}

SZvCab* ZvCtlSearchItemListForString(SZvCab* list, const char* text, ASBool caseless) {
  const SZvCabEntry* e = FindItemByString(list, text, caseless);
  return e ? e->value.cab : nullptr;
}

ASInt32 ZvCtlSearchItemListForStringGetIndex(SZvCab* list, const char* text, ASBool caseless) {
  const SZvCabEntry* e = FindItemByString(list, text, caseless);
  return e ? e->numericKey : -1;
}

ASAtom ZvCtlSearchItemListForStringGetKey(SZvCab* list, const char* text, ASBool caseless) {
  const SZvCabEntry* e = FindItemByString(list, text, caseless);
  return e ? ZvCabGetAtom(e->value.cab, kKey, ASAtomNull) : ASAtomNull;
}

// ---- Sorting and subsets

void ZvCtlSortItemList(SZvCab* list) { SortZvCabArrayUsingQSort(list, &CompareCaptions); }

SZvCab* ZvCtlSubsetItemList(SZvCab* list, const char* text) {
  ZvCabPtr subset(ZvCabNewInner());
  if (text == nullptr) text = "";
  ZvCabConstEnumEntries(list, [&](SZvCabEntry* e) {
    if (e->valueType != zvCabTypeCab || e->value.cab == nullptr) return true;
    const char* caption = ZvCabGetString(e->value.cab, kCaption);
    if (caption && StrIStr(caption, text)) {
      ZvCabPtr copy(ZvCabDup(e->value.cab));
      ZvCabPutCab(subset.get(), "", copy.get());
      copy.release();
    }
    return true;
  });
  return subset.release();
}

// ---- Tree filter

namespace {

// Sets the item's mark; answers whether it was set already.
bool MarkItem(SZvCab* item) {
  const bool was = ZvCabGetBool(item, kMark, false);
  ZvCabPutBool(item, kMark, true);
  return was;
}

}  // namespace

ASBool ZvCabItemListFilterMarkItem(SZvCab* list, ASInt32 n) {
  SZvCab* item = ZvCabArrayGetCab(list, n);
  return item != nullptr && MarkItem(item);
}

namespace {

// A tree item list read once for the filter: the items in key order (null
// where a key holds no cabinet), their absolute levels and each one's
// parent, the nearest item before it of a lower level (npos: none), found
// with a stack of the levels still open, so that no walk goes back over the
// items. A list whose every item matches costs a step per item, however wide
// or deep the tree.
class TreeWalk {
 public:
  static constexpr std::size_t npos = static_cast<std::size_t>(-1);

  explicit TreeWalk(SZvCab* list) : keys_(ZvCabArrayKeys(list)) {
    items_.reserve(keys_.size());
    levels_.reserve(keys_.size());
    parents_.assign(keys_.size(), npos);
    std::vector<std::size_t> open;  // places of items with ever higher levels
    for (std::size_t at = 0; at < keys_.size(); ++at) {
      SZvCab* item = ZvCabArrayGetCab(list, keys_[at]);
      items_.push_back(item);
      levels_.push_back(item != nullptr ? Level(item) : 0);
      if (item == nullptr) continue;
      while (!open.empty() && levels_[open.back()] >= levels_[at]) open.pop_back();
      if (!open.empty()) parents_[at] = open.back();
      open.push_back(at);
    }
    // The end of each item's children: the first item after it whose level
    // is not higher, found from the end the same way.
    subtreeEnds_.assign(keys_.size(), keys_.size());
    std::vector<std::size_t> later;
    for (std::size_t at = keys_.size(); at-- > 0;) {
      if (items_[at] == nullptr) continue;
      while (!later.empty() && levels_[later.back()] > levels_[at]) later.pop_back();
      if (!later.empty()) subtreeEnds_[at] = later.back();
      later.push_back(at);
    }
  }

  std::size_t Size() const { return keys_.size(); }
  SZvCab* Item(std::size_t at) const { return items_[at]; }
  // The place of key n among the keys, Size() when n is not one of them.
  std::size_t PlaceOf(ASInt32 n) const {
    const auto at = std::lower_bound(keys_.begin(), keys_.end(), n);
    return at != keys_.end() && *at == n ? static_cast<std::size_t>(at - keys_.begin()) : keys_.size();
  }

  // Marks the item and, up the tree, its parents until one was marked
  // already. With expand, every item the way up passes (the parents and the
  // items between them, up to the first item when one has no parent) is
  // expanded: one range of places, expanded once (see Expand).
  void MarkItemAndParents(std::size_t at, ASBool expand) {
    const std::size_t from = at;
    std::size_t top = npos;  // the highest place the way up reached
    while (at < keys_.size()) {
      SZvCab* item = items_[at];
      if (item == nullptr || MarkItem(item) || levels_[at] < 2) break;
      const std::size_t parent = parents_[at];
      top = parent == npos ? 0 : parent;
      if (parent == npos) break;
      at = parent;
    }
    if (expand && top != npos && from > 0) Expand(top, from - 1);
  }

  // Marks the items after the item whose level is higher, up to the first
  // that is not; an item inside children marked before has its own marked.
  void MarkChildren(std::size_t at) {
    if (at >= keys_.size() || items_[at] == nullptr) return;
    const std::size_t end = subtreeEnds_[at];
    if (at < childrenMarkedTo_ && end <= childrenMarkedTo_) return;
    for (std::size_t k = at + 1; k < end; ++k)
      if (items_[k] != nullptr) MarkItem(items_[k]);
    childrenMarkedTo_ = std::max(childrenMarkedTo_, end);
  }

 private:
  void ExpandOne(std::size_t at) {
    if (items_[at] == nullptr) return;
    const ASInt32 stored = ZvCabGetInt(items_[at], kLevel, 0);
    if (stored < 0) ZvCabPutInt(items_[at], kLevel, -stored);
  }
  // Expands the places first..last that no earlier range covers, and
  // keeps the ranges expanded (sorted, apart). The filter goes forward, so
  // the ranges a new one meets are at the back of the list: each place is
  // expanded once and each range merged once.
  void Expand(std::size_t first, std::size_t last) {
    std::size_t lo = first, hi = last;
    std::size_t below = last + 1;  // the places from here on are done
    while (!expanded_.empty() && expanded_.back().second + 1 >= first) {
      const auto [a, b] = expanded_.back();
      expanded_.pop_back();
      for (std::size_t k = std::max(b + 1, first); k < below; ++k) ExpandOne(k);
      below = std::min(below, a);
      lo = std::min(lo, a);
      hi = std::max(hi, b);
    }
    for (std::size_t k = first; k < below; ++k) ExpandOne(k);
    expanded_.push_back({lo, hi});
  }

  std::vector<ASInt32> keys_;
  std::vector<SZvCab*> items_;
  std::vector<ASInt32> levels_;
  std::vector<std::size_t> parents_, subtreeEnds_;
  std::vector<std::pair<std::size_t, std::size_t>> expanded_;
  std::size_t childrenMarkedTo_ = 0;
};

}  // namespace

void ZvCabTreeItemListFilterMarkItemAndParents(SZvCab* list, ASInt32 n, ASBool expand) {
  TreeWalk walk(list);
  walk.MarkItemAndParents(walk.PlaceOf(n), expand);
}

void ZvCabTreeItemListFilterMarkChildren(SZvCab* list, ASInt32 n) {
  TreeWalk walk(list);
  walk.MarkChildren(walk.PlaceOf(n));
}

void ZvCabTreeItemListFilterClearAllMarks(SZvCab* list) {
  ZvCabConstEnumEntries(list, [](SZvCabEntry* e) {
    if (e->valueType == zvCabTypeCab && e->value.cab) ZvCabRemove(e->value.cab, kMark);
    return true;
  });
}

void ZvCabTreeItemListFilterDeleteUnmarked(SZvCab* list) {
  if (!ZvCabIsLive(list)) return;
  for (SZvCabEntry* e = ZvCabFirstOrNextNumericEntry(list, nullptr); e;) {
    SZvCabEntry* next = ZvCabFirstOrNextNumericEntry(list, e);
    const bool marked = e->valueType == zvCabTypeCab && ZvCabGetBool(e->value.cab, kMark, false);
    if (!marked) {
      ZvCabVerifyCanWrite(list);
      ZvCabUnlinkAndDestroyEntry(list, e);
    }
    e = next;
  }
  ZvCabArrayNormalize(list);
}

SZvCab* ZvCabTreeItemListFilterForCaptionText(SZvCab* list, const char* text) {
  if (!ZvCabIsLive(list)) return list;
  if (text == nullptr) text = "";
  ZvCabTreeItemListFilterClearAllMarks(list);
  TreeWalk walk(list);
  for (std::size_t at = 0; at < walk.Size(); ++at) {
    SZvCab* item = walk.Item(at);
    const char* caption = item ? ZvCabGetString(item, kCaption) : nullptr;
    if (caption == nullptr || StrIStr(caption, text) == nullptr) continue;
    walk.MarkItemAndParents(at, true);
    walk.MarkChildren(at);
  }
  ZvCabTreeItemListFilterDeleteUnmarked(list);
  return list;
}
