// The plug-in's own name-tree code: finding and creating a tree under the
// catalog's "Names" dictionary, looking a key up, and putting a value under
// a key, for trees in the PDF layout (intermediate nodes with "Kids" and
// "Limits", leaves with "Names" pairs in ascending byte order and "Limits").
//
// Malformed trees never raise: a node of the wrong type is skipped or ends
// the walk (not found / not stored). Walks stop on cycles and below
// kMaxNameTreeDepth levels. Host errors from the Cos calls pass on.
#pragma once

#include "host/api/HostCalls.h"

inline constexpr int kMaxNameTreeDepth = 32;

// The tree's root dictionary under catalog "Names" -> tree, or the null object.
CosObj ZvPDNameTreeFind(PDDoc doc, ASAtom tree);
// The same, creating "Names" (indirect) and the root (indirect, empty "Kids")
// when missing.
CosObj ZvPDNameTreeFindOrCreate(PDDoc doc, ASAtom tree);
// Byte-wise comparison of key with a Cos string: over the shorter length,
// then the shorter sorts first. <0, 0, >0 as key sorts before, equal, after.
int ZvPDNameTreeCompareKeyCosObj(const char* key, ASInt32 keyLength, CosObj string);
// True and *value when the key is found in a leaf.
bool ZvPDNameTreeGet(CosObj root, const char* key, ASInt32 keyLength, CosObj* value);
// Puts value under key (a Cos string); true when stored.
bool ZvPDNameTreePut(CosObj root, CosObj key, CosObj value);
