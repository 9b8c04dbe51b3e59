// Item lists for list, pull-down and tree elements: building, searching,
// sorting, subsets and the tree filter by caption text.
#include "core/cabinet/ZvCabItemList.h"

#include <cstdlib>
#include <cstring>
#include <functional>

#include "core/cabinet/ZvCabArray.h"
#include "core/cabinet/ZvCabInternal.h"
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

void ZvCabTreeItemListFilterMarkItemAndParents(SZvCab* list, ASInt32 n, ASBool expand) {
  while (n >= 0) {
    SZvCab* item = ZvCabArrayGetCab(list, n);
    if (item == nullptr || ZvCabItemListFilterMarkItem(list, n)) return;
    const ASInt32 level = Level(item);
    if (level < 2) return;
    ASInt32 parent = -1;
    for (ASInt32 k = n - 1; k >= 0 && parent < 0; --k) {
      SZvCab* scanned = ZvCabArrayGetCab(list, k);
      if (scanned == nullptr) continue;
      const ASInt32 stored = ZvCabGetInt(scanned, kLevel, 0);
      if (stored < 0 && expand) ZvCabPutInt(scanned, kLevel, -stored);
      if (std::abs(stored) < level) parent = k;
    }
    n = parent;
  }
}

void ZvCabTreeItemListFilterMarkChildren(SZvCab* list, ASInt32 n) {
  SZvCab* item = ZvCabArrayGetCab(list, n);
  if (item == nullptr) return;
  const ASInt32 level = Level(item);
  const ASInt32 max = ZvCabArrayMaxKey(list);
  for (ASInt32 k = n + 1; k <= max; ++k) {
    SZvCab* child = ZvCabArrayGetCab(list, k);
    if (child == nullptr) continue;
    if (Level(child) <= level) return;
    ZvCabItemListFilterMarkItem(list, k);
  }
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
  const ASInt32 max = ZvCabArrayMaxKey(list);
  for (ASInt32 n = ZvCabArrayMinKey(list); n >= 0 && n <= max; ++n) {
    SZvCab* item = ZvCabArrayGetCab(list, n);
    const char* caption = item ? ZvCabGetString(item, kCaption) : nullptr;
    if (caption == nullptr || StrIStr(caption, text) == nullptr) continue;
    ZvCabTreeItemListFilterMarkItemAndParents(list, n, true);
    ZvCabTreeItemListFilterMarkChildren(list, n);
  }
  ZvCabTreeItemListFilterDeleteUnmarked(list);
  return list;
}
