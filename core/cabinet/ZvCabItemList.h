// Item lists: the arrays of sub-cabinets that feed list, pull-down and tree
// elements. Each item holds "S" (caption string), "E" (key atom, what a
// selection answers), "I" (tree level; negative: the branch is shown
// collapsed, the absolute value is the level; 0 and 1 have no parent) and,
// while a filter runs, "M" (filter mark).
//
// Items returned are lent (owned by the list). Searches walk the list in key
// order with a constant enumeration and look only at sub-cabinet entries.
#pragma once

#include "core/cabinet/ZvCab.h"

// Makes an item {S copy of caption, E key} under the next anonymous key.
SZvCab* ZvCtlAddListItemToCab(SZvCab* list, const char* caption, ASAtom key);
// Makes the same item and inserts it at the index (ZvCabArrayInsertCab).
SZvCab* ZvCtlInsertListItemToCab(SZvCab* list, const char* caption, ASAtom key, ASInt32 index);
// Makes {S, E, I level} under the next anonymous key.
SZvCab* ZvCtlAddListItemToCabForTree(SZvCab* list, const char* caption, ASAtom key, ASInt32 level);

// The first item whose E equals the key; null when none.
SZvCab* ZvCtlSearchItemListForKey(SZvCab* list, ASAtom key);
// That item's S (lent); null when no item.
const char* ZvCtlSearchItemListForKeyGetString(SZvCab* list, ASAtom key);
// The first item whose S equals the text (ignoring ASCII case when caseless); null when none.
SZvCab* ZvCtlSearchItemListForString(SZvCab* list, const char* text, ASBool caseless);
// That item's numbered key as stored (may exceed the count after deletions); -1 when none.
ASInt32 ZvCtlSearchItemListForStringGetIndex(SZvCab* list, const char* text, ASBool caseless);
// That item's E (the null atom when it has none); the null atom when no item matches.
ASAtom ZvCtlSearchItemListForStringGetKey(SZvCab* list, const char* text, ASBool caseless);

// Sorts the items by S in byte order (items missing an S compare equal).
void ZvCtlSortItemList(SZvCab* list);
// A new list (the caller owns it) with copies of the items whose S contains
// the text ignoring case, in order; an empty text copies every item with an S.
SZvCab* ZvCtlSubsetItemList(SZvCab* list, const char* text);

// Filters a tree item list in place: keeps the items whose S contains the
// text ignoring case, their parents (expanded) and their children, drops the
// rest and renumbers from 0. Answers the list.
SZvCab* ZvCabTreeItemListFilterForCaptionText(SZvCab* list, const char* text);
// Sets M on item n; answers the previous M (false when there is no item n).
ASBool ZvCabItemListFilterMarkItem(SZvCab* list, ASInt32 n);
// Marks item n and its parents; with expand, collapsed items scanned on the
// way up are expanded.
void ZvCabTreeItemListFilterMarkItemAndParents(SZvCab* list, ASInt32 n, ASBool expand);
// Marks the items below item n (deeper levels directly following it).
void ZvCabTreeItemListFilterMarkChildren(SZvCab* list, ASInt32 n);
// Removes M from every item.
void ZvCabTreeItemListFilterClearAllMarks(SZvCab* list);
// Removes every item without M and renumbers the rest from 0.
void ZvCabTreeItemListFilterDeleteUnmarked(SZvCab* list);
