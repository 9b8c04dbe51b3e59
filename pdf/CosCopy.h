// Cos object copies that respect the host's rules: a direct string, array
// or dictionary lives in one container only, indirect objects are shared by
// reference. A deep copy into another document, shallow copies within one
// document that copy only direct children, forced-direct and forced-indirect
// copies, dictionary merges, destruction of direct object trees, comparison by
// contents, and the lists of a dictionary's keys and values.
//
// "Same indirectness" means indirect exactly when the source is indirect.
// Functions that return an object unchanged return the very same CosObj.
// Host errors pass through as exceptions.
#pragma once

#include <cstddef>
#include <initializer_list>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "host/api/HostCalls.h"

// Deep copy of the object and of everything it reaches, made in the target
// document (streams included, their data still encoded). A reference that
// leads back to an object being copied (a cycle in a damaged file) and
// nesting deeper than kCloneMaxDepth are copied as the null object instead of
// recursing without bound. An object reached twice is cloned twice; once
// kCloneMaxContainers dictionaries, arrays and streams are made (objects
// that each refer to the next twice, a doubling at every step), the rest are
// copied as null too.
CosObj CloneObject(CosDoc target, CosObj object);
inline constexpr int kCloneMaxDepth = 200;
inline constexpr std::size_t kCloneMaxContainers = 250000;

// Copy within the object's document: indirect scalars copied, direct scalars
// returned unchanged; strings always copied; dictionaries and arrays one level
// deep (children by CopyObjIfDirect); streams and null returned unchanged.
CosObj CopyObj(CosObj object);
// A new dictionary (same indirectness unless forceDirect), every entry by
// CopyObjIfDirect; any other object returned unchanged.
CosObj CopyDict(CosObj object, bool forceDirect);
// CopyDict without the entries under the keys in skip (their values are not
// copied at all).
CosObj CopyDictWithout(CosObj object, bool forceDirect, std::initializer_list<ASAtom> skip);
// A new array of the same length (same indirectness unless forceDirect),
// elements by CopyObjIfDirect; any other object returned unchanged.
CosObj CopyArray(CosObj object, bool forceDirect);
// Indirect objects unchanged; a direct string, dictionary or array copied;
// other direct objects unchanged.
CosObj CopyObjIfDirect(CosObj object);
// A direct copy (indirect children stay shared); direct scalars, streams and
// null returned unchanged.
CosObj CopyObjAsDirect(CosObj object);
// An indirect copy; direct scalars, streams and null returned unchanged.
CosObj CopyObjAsIndirect(CosObj object);
// A new stream in the same document with the same encoded data and a copy
// (CopyObj) of its dictionary without "Length"; other objects unchanged.
CosObj CopyStream(CosObj object);

// Puts every entry of source into target (copied by CopyObjIfDirect),
// replacing entries of the same key; nothing unless both are dictionaries.
void MergeDict(CosObj target, CosObj source);
// As MergeDict, the values copied by CopyObjAsDirect.
void MergeDictCopyChildren(CosObj target, CosObj source);
// Entries of a dictionary; 0 for any other object.
ASInt32 DictCountElements(CosObj object);
// Destroys a direct object and every direct object inside it, depth first;
// indirect objects, and what is reached only through them, are left alone.
void DestroyDirectObject(CosObj object);

// Equality by contents: numbers by value (integers as integers, reals as
// the host's reals, an integer and a real by the same value);
// strings by bytes; dictionaries, arrays and streams (dictionary and raw
// data) by their contents. A pair met again on the current path (a cycle)
// counts as equal; nesting deeper than kCloneMaxDepth as unequal.
bool CosObjContentsEqual(CosObj a, CosObj b);
// Same key set and values equal by contents.
bool CosDictContentsEqual(CosObj a, CosObj b);

// Replaces a direct "Resources" dictionary of the root "Pages" node by an
// indirect copy; anything else leaves the document unchanged.
void UpdateGlobalInheritedResourcesToIndirect(PDDoc doc);

// The values of a dictionary, in enumeration order; none for anything else.
std::vector<CosObj> DictValues(CosObj dict);
// The keys and values of a dictionary, in enumeration order (taken at once,
// so that the dictionary may change while they are used); none for anything
// else.
std::vector<std::pair<ASAtom, CosObj>> DictEntries(CosObj dict);

// The keys of a dictionary (of a stream's dictionary), in enumeration order.
struct SDictKeyList {
  CosObj dict{};
  ASInt32 count = 0;
  ASInt32 capacity = 20;          // grows to 2 * capacity + 10 when full
  std::vector<std::string> keys;  // the key texts, owned by the list
  const char* Key(ASInt32 i) const { return keys[static_cast<std::size_t>(i)].c_str(); }
};
// A new list of the keys; an empty list for an object that is neither a
// dictionary nor a stream. The caller destroys it.
SDictKeyList* NewDictKeyList(CosObj object);
// Frees the list; null is accepted.
void DestroyDictKeyList(SDictKeyList* list);
struct DictKeyListDeleter {
  void operator()(SDictKeyList* l) const { DestroyDictKeyList(l); }
};
using DictKeyListPtr = std::unique_ptr<SDictKeyList, DictKeyListDeleter>;
