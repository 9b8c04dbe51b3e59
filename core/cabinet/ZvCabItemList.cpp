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

ASBool ZvCabItemListFilterMarkItem(SZvCab* list, ASInt32 n) {
  SZvCab* item = ZvCabArrayGetCab(list, n);
  if (item == nullptr) return false;
  const ASBool was = ZvCabGetBool(item, kMark, false);
  ZvCabPutBool(item, kMark, true);
  return was;
}

namespace {

// The place of key n among the keys, keys.size() when n is not one of them.
std::size_t PlaceOf(const std::vector<ASInt32>& keys, ASInt32 n) {
  const auto at = std::lower_bound(keys.begin(), keys.end(), n);
  return at != keys.end() && *at == n ? static_cast<std::size_t>(at - keys.begin()) : keys.size();
}

// The walks below go over the keys the list holds, so that a list with an
// item under 999999999 costs one step per item.
void MarkItemAndParents(SZvCab* list, const std::vector<ASInt32>& keys, std::size_t at, ASBool expand) {
  while (at < keys.size()) {
    SZvCab* item = ZvCabArrayGetCab(list, keys[at]);
    if (item == nullptr || ZvCabItemListFilterMarkItem(list, keys[at])) return;
    const ASInt32 level = Level(item);
    if (level < 2) return;
    std::size_t parent = keys.size();
    for (std::size_t k = at; k-- > 0 && parent == keys.size();) {
      SZvCab* scanned = ZvCabArrayGetCab(list, keys[k]);
      if (scanned == nullptr) continue;
      const ASInt32 stored = ZvCabGetInt(scanned, kLevel, 0);
      if (stored < 0 && expand) ZvCabPutInt(scanned, kLevel, -stored);
      if (std::abs(stored) < level) parent = k;
    }
    at = parent;
  }
}

void MarkChildren(SZvCab* list, const std::vector<ASInt32>& keys, std::size_t at) {
  SZvCab* item = at < keys.size() ? ZvCabArrayGetCab(list, keys[at]) : nullptr;
  if (item == nullptr) return;
  const ASInt32 level = Level(item);
  for (std::size_t k = at + 1; k < keys.size(); ++k) {
    SZvCab* child = ZvCabArrayGetCab(list, keys[k]);
    if (child == nullptr) continue;
    if (Level(child) <= level) return;
    ZvCabItemListFilterMarkItem(list, keys[k]);
  }
}

}  // namespace

void ZvCabTreeItemListFilterMarkItemAndParents(SZvCab* list, ASInt32 n, ASBool expand) {
  const std::vector<ASInt32> keys = ZvCabArrayKeys(list);
  MarkItemAndParents(list, keys, PlaceOf(keys, n), expand);
}

void ZvCabTreeItemListFilterMarkChildren(SZvCab* list, ASInt32 n) {
  const std::vector<ASInt32> keys = ZvCabArrayKeys(list);
  MarkChildren(list, keys, PlaceOf(keys, n));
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
  const std::vector<ASInt32> keys = ZvCabArrayKeys(list);
  for (std::size_t at = 0; at < keys.size(); ++at) {
    SZvCab* item = ZvCabArrayGetCab(list, keys[at]);
    const char* caption = item ? ZvCabGetString(item, kCaption) : nullptr;
    if (caption == nullptr || StrIStr(caption, text) == nullptr) continue;
    MarkItemAndParents(list, keys, at, true);
    MarkChildren(list, keys, at);
  }
  ZvCabTreeItemListFilterDeleteUnmarked(list);
  return list;
}
