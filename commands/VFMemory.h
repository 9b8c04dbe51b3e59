// The sequences library: named command lists ("sequences") grouped in named
// categories, and the parameter sets the remember dialog stores per command
// ("system" categories keyed by the command key). It lives under "Memory" of
// the library store (VFMemPersist); a read-only extra library
// (VFOemMemPersist) may stand beside it and is read while gVFPersistOemMem is
// set.
//
// Layout of the library cabinet: "Category" "VFCatCollection_V1"; user
// categories under decimal keys, system categories under command keys; each
// category {"Name", "Category" "VFCmdCollection_V1", "System" (system only),
// "Item" {decimal key: {"Name", "Item" command list}}}. A command list keeps
// "Stats:Created", "Stats:Updated", "Stats:Edited" ("D:%Y%m%d%H%M%S"),
// "Stats:Count", "UIMode", "DoPrompt" and "PromptText" beside its records.
//
// Every read takes a fresh copy (reloading the file when another process
// changed it); every change is one write of "Memory" that ends with the file
// written. Operations on a missing category or sequence do nothing and
// answer false, null or kVFNoCategory. Category keys are atoms; the category
// list of dialogs marks extra-library categories by a "*" before the key (see
// ItemListForCategoriesGivenFilter); only the item-list functions below
// accept such keys. Main thread only.
#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "core/cabinet/ZvCab.h"

// No category (and no sequence key).
inline constexpr ASAtom kVFNoCategory = ASAtomNull;

// ---- Reading

// A copy of the whole library without "Luggage" (an empty cabinet when there
// is none); the caller owns it. Reads the extra library while
// gVFPersistOemMem is set.
ZvCabPtr VFMemoryGetCategoryCollectionCopy();
bool VFMemoryCategoryExistsByKey(ASAtom key);
// The key of the first category (in key order) whose "Name" is exactly the
// name (case-sensitive), or kVFNoCategory.
ASAtom VFMemoryGetCategoryByName(const char* name);
bool VFMemoryCategoryExistsByName(const char* name);
ASAtom VFMemoryGetCategoryByNameFromColl(const char* name, SZvCab* library);
// The category's name cut to size - 1 bytes on a whole UTF-8 character; the
// buffer is emptied first. True when the category exists and has a name.
bool VFMemoryCategoryGetName(ASAtom key, char* buffer, std::size_t size);
// The category's "Item" collection taken from a copy (the caller owns it);
// null when the category or its collection is missing.
ZvCabPtr VFMemoryGetItemCollectionCopy(ASAtom key);
// The "Item" collection of a category of the given library, lent.
SZvCab* VFMemoryGetItemCollectionNoCopy(SZvCab* library, ASAtom key);
// True when the (existing) category holds no sequence.
bool VFMemoryCategoryIsEmpty(ASAtom key);
// A copy of the command list of the first sequence of that exact name (the
// caller owns it); null when missing.
SZvCab* VFMemoryGetItemCopy(ASAtom key, const char* name);
bool VFMemoryItemExists(ASAtom key, const char* name);
SZvCab* VFMemoryGetItemCopyByCategoryString(const char* categoryName, const char* name);
// The command list of a sequence of the given library, lent.
SZvCab* VFMemoryGetItemFromColl(ASAtom key, const char* name, SZvCab* library);
// The key of the sequence within the category's collection, or kVFNoCategory.
ASAtom VFMemoryGetItemInternalKey(ASAtom key, const char* name);
// The name of the sequence under itemKey, cut to size - 1 bytes (whole
// characters); false when there is none.
bool VFMemoryItemNameFromKey(ASAtom key, ASAtom itemKey, char* buffer, std::size_t size);
// Sequences with a "Name" (and an "Item") in a collection.
ASInt32 ItemCollNumItems(SZvCab* collection);
// Categories with a "Name" in a library.
ASInt32 CatCollNumCat(SZvCab* library);
// Sequences over every category with a "Name" and an "Item".
ASInt32 CatCollNumItems(SZvCab* library);

// ---- Enumerating

// Gets the category key, the sequence name, the command list (lent) and the
// caller's data; answers true to go on.
using VFMemoryEnumProc = bool (*)(ASAtom categoryKey, const char* name, SZvCab* list, void* data);
// The sequences of one collection in key order; false from the procedure ends the walk.
void VFMemoryEnumOneCategory(SZvCab* collection, ASAtom key, VFMemoryEnumProc proc, void* data);
// The same, sorted by name in byte order.
void VFMemoryEnumOneCategorySorted(SZvCab* collection, ASAtom key, VFMemoryEnumProc proc, void* data);
// Every category of the library store with a "Name" and an "Item" (system
// ones included), and in each its sequences; false ends the current category only.
void VFMemoryEnumAllCategories(VFMemoryEnumProc proc, void* data);

// ---- One write of the library for several changes

struct SZvCabPersist;
// An open write of "Memory" of the library store: changes made in cab()
// (for example VFMemoryAddItem2 with it) are stored, and the file written, by
// Store (false, the failure shown, when the file could not be written);
// leaving the scope without Store discards them (an error passing).
// The procedure run before every change of the library begins (each
// VFMemoryWrite, so every change goes through it): the sequences install the
// day's automatic backup here, so that no change of any kind is made before
// the library as it was is kept. Null: none.
using VFMemoryBeforeChangeProc = void (*)();
void VFMemorySetBeforeChangeProc(VFMemoryBeforeChangeProc proc);

class VFMemoryWrite {
 public:
  VFMemoryWrite();
  ~VFMemoryWrite();
  VFMemoryWrite(const VFMemoryWrite&) = delete;
  VFMemoryWrite& operator=(const VFMemoryWrite&) = delete;
  SZvCab* cab() const { return cab_; }
  bool Store();

 private:
  SZvCabPersist* store_;
  SZvCab* cab_;
};

// Stores many sequences into one category of an open write of "Memory" in
// time linear in their number: the category's sequence names and numbered
// keys are indexed once, so each Add costs the same however full the
// category is. Add behaves as VFMemoryAddItem2 with a write cabinet (a
// sequence of exactly that name is replaced under its key; otherwise the
// lowest free key; the list is adopted). Valid while the write cabinet is.
class VFMemoryItemAdder {
 public:
  VFMemoryItemAdder(SZvCab* writeCab, ASAtom key);
  // False (the list destroyed) when the category is missing.
  bool Add(const char* name, SZvCab* list);

 private:
  SZvCab* collection_ = nullptr;
  std::unordered_map<std::string, std::string> keys_;  // sequence name -> its key
  std::unordered_set<ASInt32> numbers_;                // numbered keys in use
  ASInt32 lowestFree_ = 0;                             // no number below it is free
};

// ---- Changing (one write each, ending with the file written)

// Adds a category and answers its key. With kVFNoCategory it goes in by
// name: a category of exactly that name is replaced by the new, empty one
// under its old key (callers check the name first when that is not meant);
// otherwise it takes the lowest free decimal key. With a key it goes under
// that key, replacing what was there.
ASAtom VFMemoryAddCategory(ASAtom key, const char* name, bool system);
// The category of that name (that key), else a new one added; looked for
// and added in one write, so a category another process added meanwhile,
// with its sequences, is kept.
ASAtom VFMemoryGetOrAddCategoryByName(const char* name, bool system);
ASAtom VFMemoryGetOrAddCategoryByKeyAndName(ASAtom key, const char* name, bool system);
void VFMemoryDeleteCategory(ASAtom key);
void VFMemoryRenameCategory(ASAtom key, const char* name);
// A copy of the category with its sequences under the new name (added by
// name); its key, or kVFNoCategory when the source is missing.
ASAtom VFMemoryDuplicateCategory(ASAtom key, const char* name);
// Stores a sequence (the command list is adopted: destroyed when nothing is
// stored). With writeCab (an open write of "Memory") it works there and
// leaves storing to the caller. A sequence of exactly that name is replaced
// under its old key; otherwise the lowest free key. Puts "Stats:Created"
// when missing. False when the category is missing or, without writeCab,
// when the library file could not be written (shown).
bool VFMemoryAddItem2(ASAtom key, const char* name, SZvCab* list, SZvCab* writeCab);
void VFMemoryDeleteItem(ASAtom key, const char* name);
void VFMemoryRenameItem(ASAtom key, const char* oldName, const char* newName);
// Copy to another category under newName; false when nothing was stored
// (missing sequence or target). Move deletes the source only after the copy
// was stored, in the same write.
bool VFMemoryCopyToCategory(ASAtom fromKey, const char* name, ASAtom toKey, const char* newName);
bool VFMemoryMoveToCategory(ASAtom fromKey, const char* name, ASAtom toKey, const char* newName);
bool VFMemoryDuplicateItem(ASAtom key, const char* name, const char* newName);
// "Stats:Count" + 1 and "Stats:Updated" now.
void VFMemoryMarkItemPlayed(ASAtom key, const char* name);

// ---- Playing

// Plays a copy of the sequence on the active document.
bool VFMemoryPlaybackItem(ASAtom key, const char* name, SZvCab* messages, const char* caller);
// Replays the list on the active document's PDF ("Interactive" true,
// "UseActiveAVDoc" true, messages collected into the cabinet when given).
// No list: "uiimp.mem.cannotplay", false.
bool VFMemoryPlaybackItemFromCmdList(SZvCab* list, SZvCab* messages, const char* caller);

// ---- Item lists for dialogs and panels ({"S" caption, "E" key} items)

// The key of the add-new-category item and of the no-match notice.
inline constexpr char kVFAddNewCategoryKey[] = "E1";
inline constexpr char kVFNoMatchKey[] = "E2";

// Name filter of a category list: the counts are raised by the builder and
// zeroed by the caller.
struct SItemListForCategoriesNameMatchInfo {
  std::string filter;  // empty: no filter
  ASInt32 matched = 0;
  ASInt32 leftOut = 0;
};

// A category-list key: the plain key for the library store, "*" + key for
// the extra library.
bool VFCategoryListKeyIsOem(ASAtom listKey);
// The category key named by a list key ("*" removed).
ASAtom VFCategoryKeyFromListKey(ASAtom listKey);

// Runs fn with gVFPersistOemMem set when the list key names the extra
// library, restoring the flag afterwards (also when an error passes), and
// with the plain category key.
template <typename F>
auto VFWithCategoryListKey(ASAtom listKey, F&& fn);

// The category list: library categories (not system, with a name), then the
// extra library's that hold a sequence; same captions numbered " 2", " 3";
// sorted by caption; the add-new item last. A library given is read in both
// passes. The caller owns the list.
SZvCab* ItemListForCategoriesGivenFilter(SZvCab* library, SItemListForCategoriesNameMatchInfo* filter);
// Flags of ItemListForCategories.
inline constexpr ASInt32 kCategoryListNoFilter = 1;
inline constexpr ASInt32 kCategoryListNoNotices = 2;
// The list as a sequences element group shows it: with filter (unless
// kCategoryListNoFilter) its counts are zeroed, and unless
// kCategoryListNoNotices a left-out count adds "uivf.seq.filter.catnotmatched"
// (some matched) or puts "uivf.seq.filter.nocatmatch" ("E2") on top.
SZvCab* ItemListForCategories(SZvCab* library, SItemListForCategoriesNameMatchInfo* filter, ASInt32 flags);
// The key of the unfiltered list's item with exactly that caption, or
// kVFNoCategory; the list of the given library (both passes) when one is given.
ASAtom GetAdvanceCategoryKey(const char* caption, SZvCab* library = nullptr);
bool GetAdvanceCategoryNameFromKey(ASAtom listKey, char* buffer, std::size_t size);
// The whole caption of the category-list item of the key; empty when none.
std::string VFMemoryCategoryCaption(ASAtom listKey);
// The category's sequences whose name holds the filter (case ignored, StrIStr),
// in key order; empty when the category is missing.
SZvCab* ItemListOfNonBuiltinNames(ASAtom key, const char* filter);
// That list unfiltered and sorted, for a category-list key; null for kVFNoCategory.
SZvCab* ItemListForSequencesInCategoryGivenAtom(ASAtom listKey);
// True when a sequence name of the category holds the filter; true for kVFNoCategory.
bool CategoryContainsMatchingSequenceName(ASAtom listKey, const char* filter);
// A library of one category of that name holding a copy of the collection.
SZvCab* NewSingleMemberCategoryCollection(SZvCab* collection, const char* name);

// ---- Stored references to a sequence
// A button of a panel or an imported sequence names a sequence of the
// library by the category's key in the category list (as
// ItemListForCategories gives it, "*" + key for the extra library), the
// category's name and the sequence's name, all whole.

// The category's whole name for a category-list key; empty when there is none.
std::string VFMemoryCategoryNameOfListKey(ASAtom listKey);
// What a stored reference finds.
enum EVFSequenceRef : int { kVFSequenceRefFound = 0, kVFSequenceRefMissing = 1, kVFSequenceRefAmbiguous = 2 };
// Finds the sequence a stored reference names. With the stored key still
// naming a category of the stored name, that category alone: found when it
// holds the sequence, else missing (another category of the same name is
// never taken for it). Without a key (references stored before keys were),
// or when the key now names another category or none, the one category
// whose name, or whose caption in the category list ("Daily 2"), is the
// stored name and that holds the sequence; ambiguous when several do.
// *listKey (when given) receives the category-list key found.
EVFSequenceRef VFMemoryFindSequenceRef(ASAtom storedKey, const char* category, const char* sequence, ASAtom* listKey);

// ---- Small helpers shared with the dialogs

// The current local time stamp "D:%Y%m%d%H%M%S".
std::string VFMemoryTimeStamp();

// ---- Template definition

extern bool gVFPersistOemMem;

template <typename F>
auto VFWithCategoryListKey(ASAtom listKey, F&& fn) {
  struct Restore {
    bool saved;
    ~Restore() { gVFPersistOemMem = saved; }
  } restore{gVFPersistOemMem};
  if (VFCategoryListKeyIsOem(listKey)) gVFPersistOemMem = true;
  return fn(VFCategoryKeyFromListKey(listKey));
}
