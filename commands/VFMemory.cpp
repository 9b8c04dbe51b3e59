// The sequences library store: see VFMemory.h.
#include "commands/VFMemory.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "commands/CmdListReplay.h"
#include "commands/CmdTypes.h"
#include "commands/VFPersist.h"
#include "core/cabinet/ZvCabHelpers.h"
#include "core/cabinet/ZvCabItemList.h"
#include "core/cabinet/ZvCabStoredInput.h"
#include "core/glue/HostGlue.h"
#include "core/messages/MessageOutput.h"
#include "core/messages/MessageTable.h"
#include "core/persist/ZvCabPersist.h"
#include "core/text/Utf8.h"
#include "core/text/Utf8Cut.h"
#include "host/api/HostCalls.h"
#include "pdf/DateStamps.h"

namespace {

// The whole library is one cabinet under this key. Its sub-cabinets are the categories, each with
// a "Name" and an "Item" collection; a collection's entries again hold a "Name" and, as "Item",
// the command list.
constexpr char kMemoryKey[] = "Memory";
// Captions this long are listed as they are, without a number added.
constexpr std::size_t kLongestNumberedCaption = 991;
// Longest "*" + key text of an extra-library item.
constexpr std::size_t kLongestOemKey = 199;

bool HasText(const char* text) { return text != nullptr && *text != '\0'; }

// A category counts when it has a non-empty name.
const char* CategoryName(SZvCab* category) {
  const char* name = ZvCabGetString(category, "Name");
  return HasText(name) ? name : nullptr;
}

// System categories are left out of the category lists, but the counts and the enumeration still
// take them.
bool IsSystemCategory(SZvCab* category) { return ZvCabGetBool(category, "System", false) != 0; }

// A sequence counts when it has a "Name" string and an "Item" cabinet.
bool IsSequence(SZvCab* entry) {
  // Callers test this before they compare or copy the name, so "Name" is known to be a string by
  // then.
  return ZvCabGetType(entry, "Name") == zvCabTypeString && ZvCabGetType(entry, "Item") == zvCabTypeCab;
}

// The lowest non-negative decimal key not used in the cabinet.
std::string LowestFreeKey(SZvCab* cab) {
  // Relies on the keys coming in ascending order, as the first key above n ends the search. Keys
  // 0, 1 and 3 give "2"; an empty cabinet gives "0".
  ASInt32 n = 0;
  for (const ASInt32 key : ZvCabArrayKeys(cab)) {
    if (key > n) break;
    if (key == n) ++n;
  }
  return std::to_string(n);
}

const char* KeyText(ASAtom key) { return key == kVFNoCategory ? nullptr : ASAtomGetString(key); }

// The answer belongs to the library and lives only as long as it does. The type test keeps a key
// that holds something other than a cabinet from passing as a category.
SZvCab* CategoryOf(SZvCab* library, ASAtom key) {
  const char* text = KeyText(key);
  if (library == nullptr || text == nullptr) return nullptr;
  return ZvCabGetType(library, text) == zvCabTypeCab ? ZvCabGetCab(library, text) : nullptr;
}

// The first sequence entry of that exact name in a collection, and its key.
SZvCab* SequenceEntry(SZvCab* collection, const char* name, std::string* key = nullptr) {
  // The walk goes on while the callback answers true, so false stops it at the first match. The
  // comparison is by exact bytes, case included.
  SZvCab* found = nullptr;
  if (name == nullptr) return nullptr;
  ForEachSubCab(collection, [&](const char* k, SZvCab* entry) {
    if (!IsSequence(entry) || std::strcmp(ZvCabGetString(entry, "Name"), name) != 0) return true;
    found = entry;
    if (key) *key = k;
    return false;
  });
  return found;
}

// A copy of the library the reads see (the extra library while the flag is
// set); an empty cabinet when there is none.
ZvCabPtr ReadLibrary() {
  SZvCabPersist* store = SelectVFPersist(kMemoryKey);
  ZvCabPtr copy(store ? ZvCabPersistGetCabRead(store, kMemoryKey) : nullptr);
  // An empty cabinet in place of null lets the readers walk the result without a test of their
  // own.
  if (copy == nullptr) copy.reset(ZvCabNewInner());
  ZvCabRemove(copy.get(), "Luggage");
  return copy;
}

using MemWrite = VFMemoryWrite;

// The caller owns the new category until it is put into a library. "System" is written only when
// true, since IsSystemCategory reads a missing one as false.
SZvCab* NewCategory(const char* name, bool system) {
  SZvCab* category = ZvCabNewInner();
  ZvCabPutStringCopy(category, "Name", name ? name : "");
  CmdItemSetCategory(category, kCmdCatVFCmdCollection);
  ZvCabPutCab(category, "Item", ZvCabNewInner());
  if (system) ZvCabPutBool(category, "System", true);
  return category;
}

// Puts a category (adopted) into the library by its name: under the key of
// the category of that name, else under the lowest free key.
ASAtom PutCategoryByName(SZvCab* library, SZvCab* category) {
  // A category already under that name is replaced together with its sequences, so a caller that
  // must keep it looks first, as VFMemoryGetOrAddCategoryByName does. An empty name matches none
  // and gets a new key each time.
  const ASAtom existing = VFMemoryGetCategoryByNameFromColl(ZvCabGetString(category, "Name"), library);
  const std::string key = existing != kVFNoCategory ? ASAtomGetString(existing) : LowestFreeKey(library);
  ZvCabPutCab(library, key.c_str(), category);
  if (!ZvCabKnown(library, "Category")) CmdItemSetCategory(library, kCmdCatVFCatCollection);
  return ASAtomFromString(key.c_str());
}

// Adds the sequence (adopted) to the category of the library (a write cabinet).
bool AddItemIn(SZvCab* library, ASAtom key, const char* name, SZvCab* list) {
  // The adder scans the whole collection when it is built; code that adds many sequences to one
  // category should keep one adder instead of calling this in a loop.
  return VFMemoryItemAdder(library, key).Add(name, list);
}

void RemoveItemIn(SZvCab* library, ASAtom key, const char* name) {
  SZvCab* category = CategoryOf(library, key);
  std::string itemKey;
  if (category && SequenceEntry(ZvCabGetCab(category, "Item"), name, &itemKey))
    ZvCabRemove(ZvCabGetCab(category, "Item"), itemKey.c_str());
}

// Without a filter text one sequence of any name is enough, which is how AddCategoryItems tells
// whether a category holds any.
bool CollectionHasMatch(SZvCab* collection, const char* filter) {
  bool found = false;
  ForEachSubCab(collection, [&](const char*, SZvCab* entry) {
    if (IsSequence(entry) && (!HasText(filter) || StrIStr(ZvCabGetString(entry, "Name"), filter))) found = true;
    return !found;
  });
  return found;
}

// Adds a caption to the category list, numbering a caption already listed.
void AddCategoryItem(SZvCab* list, const char* name, const std::string& key) {
  // Three categories named "Daily" are listed as "Daily", "Daily 2" and "Daily 3". Each candidate
  // is looked up too, so a category really named "Daily 2" that is already listed pushes the
  // number on to 3.
  std::string caption = name;
  if (ZvCtlSearchItemListForString(list, name, false) && caption.size() < kLongestNumberedCaption) {
    for (int n = 2;; ++n) {
      caption = std::string(name) + " " + std::to_string(n);
      if (ZvCtlSearchItemListForString(list, caption.c_str(), false) == nullptr) break;
    }
  }
  ZvCtlAddListItemToCab(list, caption.c_str(), ASAtomFromString(key.c_str()));
}

// One pass of the category list over a library.
void AddCategoryItems(SZvCab* list, SZvCab* library, bool oem, SItemListForCategoriesNameMatchInfo* filter) {
  // An empty filter text counts as no filter. The two counters are only added to, so that they run
  // on over both libraries; ItemListForCategories sets them to 0 first.
  const char* text = filter && !filter->filter.empty() ? filter->filter.c_str() : nullptr;
  ForEachSubCab(library, [&](const char* key, SZvCab* category) {
    const char* name = CategoryName(category);
    if (name == nullptr || IsSystemCategory(category)) return true;
    SZvCab* collection = ZvCabGetCab(category, "Item");
    // A category of the extra library without a sequence is not listed, and it does not count as
    // left out by the filter either.
    if (oem && !CollectionHasMatch(collection, nullptr)) return true;
    // The category stays when its own name matches or at least one of its sequences does.
    if (text && !StrIStr(name, text) && !CollectionHasMatch(collection, text)) {
      ++filter->leftOut;
      return true;
    }
    // The "*" in front tells the two libraries apart, as both may use the same key: "3" is the
    // library's own category, "*3" the extra one. VFCategoryKeyFromListKey takes it off again.
    std::string itemKey = oem ? std::string("*") + key : std::string(key);
    itemKey = UTF8Cut(std::move(itemKey), kLongestOemKey);
    AddCategoryItem(list, name, itemKey);
    if (filter) ++filter->matched;
    return true;
  });
}

}  // namespace

std::string VFMemoryTimeStamp() {
  char stamp[64] = "";
  GetAcrobatTimeStamp(stamp, sizeof stamp);
  return stamp;
}

// ---- Reading

ZvCabPtr VFMemoryGetCategoryCollectionCopy() { return ReadLibrary(); }

bool VFMemoryCategoryExistsByKey(ASAtom key) {
  ZvCabPtr library(ReadLibrary());
  return CategoryOf(library.get(), key) != nullptr;
}

// Takes the first category of exactly that name; one without a name is never found, not even by
// "".
ASAtom VFMemoryGetCategoryByNameFromColl(const char* name, SZvCab* library) {
  ASAtom found = kVFNoCategory;
  if (name == nullptr) return found;
  ForEachSubCab(library, [&](const char* key, SZvCab* category) {
    const char* own = CategoryName(category);
    if (own == nullptr || std::strcmp(own, name) != 0) return true;
    // The key's text belongs to the library, while the atom stays valid after the library is
    // freed.
    found = ASAtomFromString(key);
    return false;
  });
  return found;
}

ASAtom VFMemoryGetCategoryByName(const char* name) {
  ZvCabPtr library(ReadLibrary());
  return VFMemoryGetCategoryByNameFromColl(name, library.get());
}

bool VFMemoryCategoryExistsByName(const char* name) { return VFMemoryGetCategoryByName(name) != kVFNoCategory; }

// The buffer is emptied first, so it holds "" after a failure. A null buffer or a size of 0 just
// asks whether the category exists and has a name.
bool VFMemoryCategoryGetName(ASAtom key, char* buffer, std::size_t size) {
  if (buffer && size) *buffer = '\0';
  ZvCabPtr library(ReadLibrary());
  const char* name = CategoryName(CategoryOf(library.get(), key));
  if (name == nullptr) return false;
  if (buffer && size) UTF8CopyTerm(buffer, size, name);
  return true;
}

ZvCabPtr VFMemoryGetItemCollectionCopy(ASAtom key) {
  ZvCabPtr library(ReadLibrary());
  SZvCab* category = CategoryOf(library.get(), key);
  if (category == nullptr || ZvCabGetType(category, "Item") != zvCabTypeCab) return nullptr;
  // Detached, so that the collection outlives the library copy, which is freed on return.
  return ZvCabPtr(ZvCabDetachCab(category, "Item"));
}

// The answer belongs to the given library; a change made through it is a change of that library,
// which is what VFMemoryRenameItem uses it for.
SZvCab* VFMemoryGetItemCollectionNoCopy(SZvCab* library, ASAtom key) {
  SZvCab* category = CategoryOf(library, key);
  return category && ZvCabGetType(category, "Item") == zvCabTypeCab ? ZvCabGetCab(category, "Item") : nullptr;
}

bool VFMemoryCategoryIsEmpty(ASAtom key) {
  ZvCabPtr collection(VFMemoryGetItemCollectionCopy(key));
  // Counts sequences, not keys, so a collection that holds only other entries is empty too.
  return ItemCollNumItems(collection.get()) == 0;
}

// The list belongs to the library passed in, so callers that read a library copy of their own must
// duplicate it before that copy goes.
SZvCab* VFMemoryGetItemFromColl(ASAtom key, const char* name, SZvCab* library) {
  SZvCab* entry = SequenceEntry(VFMemoryGetItemCollectionNoCopy(library, key), name);
  return entry ? ZvCabGetCab(entry, "Item") : nullptr;
}

SZvCab* VFMemoryGetItemCopy(ASAtom key, const char* name) {
  ZvCabPtr library(ReadLibrary());
  SZvCab* list = VFMemoryGetItemFromColl(key, name, library.get());
  // The caller owns the duplicate; the original is freed with the library copy on return.
  return list ? ZvCabDup(list) : nullptr;
}

bool VFMemoryItemExists(ASAtom key, const char* name) {
  ZvCabPtr library(ReadLibrary());
  return VFMemoryGetItemFromColl(key, name, library.get()) != nullptr;
}

// One library copy serves both lookups, so the key found for the category fits the library the
// sequence is taken from. An unknown category gives kVFNoCategory, under which nothing is found.
SZvCab* VFMemoryGetItemCopyByCategoryString(const char* categoryName, const char* name) {
  ZvCabPtr library(ReadLibrary());
  const ASAtom key = VFMemoryGetCategoryByNameFromColl(categoryName, library.get());
  SZvCab* list = VFMemoryGetItemFromColl(key, name, library.get());
  return list ? ZvCabDup(list) : nullptr;
}

// Answers the key of the sequence inside its collection, not a category key; kVFNoCategory here
// means that there is no such sequence. VFMemoryItemNameFromKey goes the other way.
ASAtom VFMemoryGetItemInternalKey(ASAtom key, const char* name) {
  ZvCabPtr library(ReadLibrary());
  std::string itemKey;
  if (SequenceEntry(VFMemoryGetItemCollectionNoCopy(library.get(), key), name, &itemKey) == nullptr)
    return kVFNoCategory;
  return ASAtomFromString(itemKey.c_str());
}

bool VFMemoryItemNameFromKey(ASAtom key, ASAtom itemKey, char* buffer, std::size_t size) {
  if (buffer && size) *buffer = '\0';
  const char* itemText = KeyText(itemKey);
  if (itemText == nullptr) return false;
  ZvCabPtr library(ReadLibrary());
  SZvCab* collection = VFMemoryGetItemCollectionNoCopy(library.get(), key);
  SZvCab* entry =
      collection && ZvCabGetType(collection, itemText) == zvCabTypeCab ? ZvCabGetCab(collection, itemText) : nullptr;
  if (entry == nullptr || !IsSequence(entry)) return false;
  if (buffer && size) UTF8CopyTerm(buffer, size, ZvCabGetString(entry, "Name"));
  return true;
}

ASInt32 ItemCollNumItems(SZvCab* collection) {
  ASInt32 count = 0;
  ForEachSubCab(collection, [&](const char*, SZvCab* entry) {
    if (IsSequence(entry)) ++count;
    return true;
  });
  return count;
}

// System categories count, categories without a name do not.
ASInt32 CatCollNumCat(SZvCab* library) {
  ASInt32 count = 0;
  ForEachSubCab(library, [&](const char*, SZvCab* category) {
    if (CategoryName(category)) ++count;
    return true;
  });
  return count;
}

ASInt32 CatCollNumItems(SZvCab* library) {
  ASInt32 count = 0;
  ForEachSubCab(library, [&](const char*, SZvCab* category) {
    if (CategoryName(category) && ZvCabGetType(category, "Item") == zvCabTypeCab)
      count += ItemCollNumItems(ZvCabGetCab(category, "Item"));
    return true;
  });
  return count;
}

// ---- Enumerating

void VFMemoryEnumOneCategory(SZvCab* collection, ASAtom key, VFMemoryEnumProc proc, void* data) {
  ForEachSubCab(collection, [&](const char*, SZvCab* entry) {
    if (!IsSequence(entry)) return true;
    // The procedure's answer is passed on to the walk, so false ends it. Name and list belong to
    // the collection and are not copied for the procedure.
    return proc(key, ZvCabGetString(entry, "Name"), ZvCabGetCab(entry, "Item"), data);
  });
}

void VFMemoryEnumOneCategorySorted(SZvCab* collection, ASAtom key, VFMemoryEnumProc proc, void* data) {
  // Sorting works on a copy, so the collected pointers stay valid even if the procedure changes
  // the caller's collection. Name and list are gone once this call returns.
  ZvCabPtr copy(collection ? ZvCabDup(collection) : nullptr);
  std::vector<SZvCab*> entries;
  ForEachSubCab(copy.get(), [&](const char*, SZvCab* entry) {
    if (IsSequence(entry)) entries.push_back(entry);
    return true;
  });
  // Order is by bytes, so "Zoo" comes before "apple"; sequences of the same name keep their order
  // in the collection.
  std::stable_sort(entries.begin(), entries.end(), [](SZvCab* a, SZvCab* b) {
    return std::strcmp(ZvCabGetString(a, "Name"), ZvCabGetString(b, "Name")) < 0;
  });
  for (SZvCab* entry : entries)
    if (!proc(key, ZvCabGetString(entry, "Name"), ZvCabGetCab(entry, "Item"), data)) break;
}

// The procedure's false ends only the category at hand; the walk then goes on with the next one.
void VFMemoryEnumAllCategories(VFMemoryEnumProc proc, void* data) {
  ZvCabPtr library(ReadLibrary());
  ForEachSubCab(library.get(), [&](const char* key, SZvCab* category) {
    if (CategoryName(category) && ZvCabGetType(category, "Item") == zvCabTypeCab)
      VFMemoryEnumOneCategory(ZvCabGetCab(category, "Item"), ASAtomFromString(key), proc, data);
    return true;
  });
}

// ---- Changing

ASAtom VFMemoryAddCategory(ASAtom key, const char* name, bool system) {
  MemWrite write;
  ASAtom made = key;
  if (key == kVFNoCategory) {
    // Without a key the name decides where the category goes, and made becomes the key chosen.
    // With a key, whatever is stored under it is replaced, whatever its name.
    made = PutCategoryByName(write.cab(), NewCategory(name, system));
  } else {
    ZvCabPutCab(write.cab(), ASAtomGetString(key), NewCategory(name, system));
    if (!ZvCabKnown(write.cab(), "Category")) CmdItemSetCategory(write.cab(), kCmdCatVFCatCollection);
  }
  write.Store();
  return made;
}

ASAtom VFMemoryGetOrAddCategoryByName(const char* name, bool system) {
  // The read comes first because opening a write runs the before-change procedure, which is not
  // wanted when the category is there.
  const ASAtom key = VFMemoryGetCategoryByName(name);
  if (key != kVFNoCategory) return key;
  // Looked for again inside the write: the category may have come since.
  MemWrite write;
  const ASAtom found = VFMemoryGetCategoryByNameFromColl(name, write.cab());
  if (found != kVFNoCategory) return found;
  const ASAtom made = PutCategoryByName(write.cab(), NewCategory(name, system));
  write.Store();
  return made;
}

// The key must be a real one: unlike VFMemoryAddCategory, this chooses none for kVFNoCategory. The
// name is used only when the category has to be made.
ASAtom VFMemoryGetOrAddCategoryByKeyAndName(ASAtom key, const char* name, bool system) {
  if (VFMemoryCategoryExistsByKey(key)) return key;
  MemWrite write;
  // Returning here without Store discards the write, so the library stays as it is.
  if (CategoryOf(write.cab(), key) != nullptr) return key;
  ZvCabPutCab(write.cab(), ASAtomGetString(key), NewCategory(name, system));
  if (!ZvCabKnown(write.cab(), "Category")) CmdItemSetCategory(write.cab(), kCmdCatVFCatCollection);
  write.Store();
  return key;
}

void VFMemoryDeleteCategory(ASAtom key) {
  MemWrite write;
  if (CategoryOf(write.cab(), key)) ZvCabRemove(write.cab(), ASAtomGetString(key));
  write.Store();
}

// Only the name changes; the key and the sequences stay, so references by key still hold.
void VFMemoryRenameCategory(ASAtom key, const char* name) {
  MemWrite write;
  if (SZvCab* category = CategoryOf(write.cab(), key)) ZvCabPutStringCopy(category, "Name", name ? name : "");
  write.Store();
}

ASAtom VFMemoryDuplicateCategory(ASAtom key, const char* name) {
  MemWrite write;
  SZvCab* category = CategoryOf(write.cab(), key);
  if (category == nullptr) return kVFNoCategory;
  // Duplicated before it is put back, as PutCategoryByName replaces a category that already has
  // the new name, which may be the source itself. The copy keeps the "System" mark.
  SZvCab* copy = ZvCabDup(category);
  ZvCabPutStringCopy(copy, "Name", name ? name : "");
  const ASAtom made = PutCategoryByName(write.cab(), copy);
  write.Store();
  return made;
}

// The list is adopted in every case, also on failure. With writeCab the change is made in the
// caller's open write, and the caller must store it; otherwise a write is opened and stored here,
// or discarded when the category is missing.
bool VFMemoryAddItem2(ASAtom key, const char* name, SZvCab* list, SZvCab* writeCab) {
  if (writeCab) return AddItemIn(writeCab, key, name, list);
  MemWrite write;
  if (!AddItemIn(write.cab(), key, name, list)) return false;
  return write.Store();
}

void VFMemoryDeleteItem(ASAtom key, const char* name) {
  MemWrite write;
  RemoveItemIn(write.cab(), key, name);
  write.Store();
}

// The sequence keeps its key and its place in the collection. A null newName changes nothing.
void VFMemoryRenameItem(ASAtom key, const char* oldName, const char* newName) {
  MemWrite write;
  SZvCab* entry = SequenceEntry(VFMemoryGetItemCollectionNoCopy(write.cab(), key), oldName);
  if (entry && newName) ZvCabPutStringCopy(entry, "Name", newName);
  write.Store();
}

namespace {

bool CopyOrMove(ASAtom fromKey, const char* name, ASAtom toKey, const char* newName, bool move) {
  if (newName == nullptr) return false;
  // A move onto itself would store the copy over the source and then delete it.
  if (fromKey == toKey && std::strcmp(name ? name : "", newName) == 0) return VFMemoryItemExists(fromKey, name);
  MemWrite write;
  // The list belongs to the write cabinet, so it is duplicated before the target adopts it.
  SZvCab* list = VFMemoryGetItemFromColl(fromKey, name, write.cab());
  if (list == nullptr || CategoryOf(write.cab(), toKey) == nullptr) return false;
  // The source goes only once the copy is stored.
  const bool stored = AddItemIn(write.cab(), toKey, newName, ZvCabDup(list));
  if (stored && move) RemoveItemIn(write.cab(), fromKey, name);
  write.Store();
  return stored;
}

}  // namespace

bool VFMemoryCopyToCategory(ASAtom fromKey, const char* name, ASAtom toKey, const char* newName) {
  return CopyOrMove(fromKey, name, toKey, newName, false);
}

bool VFMemoryMoveToCategory(ASAtom fromKey, const char* name, ASAtom toKey, const char* newName) {
  return CopyOrMove(fromKey, name, toKey, newName, true);
}

// A newName that another sequence of the category already has replaces that sequence.
bool VFMemoryDuplicateItem(ASAtom key, const char* name, const char* newName) {
  return CopyOrMove(key, name, key, newName, false);
}

void VFMemoryMarkItemPlayed(ASAtom key, const char* name) {
  MemWrite write;
  if (SZvCab* list = VFMemoryGetItemFromColl(key, name, write.cab())) {
    // The counter lives inside the command list, so it goes along when the sequence is copied or
    // moved. A missing one counts as 0, which makes the first run 1.
    ZvCabPutInt(list, "Stats:Count", ZvCabGetInt(list, "Stats:Count", 0) + 1);
    ZvCabPutStringCopy(list, "Stats:Updated", VFMemoryTimeStamp().c_str());
  }
  write.Store();
}

// ---- Playing

namespace {

// Plays the list; listOrigin names it in the messages of its commands' checks.
bool PlayList(SZvCab* list, SZvCab* messages, const char* caller, const std::string& listOrigin) {
  if (list == nullptr) {
    ErrMessageUTF8(GetSystemMessage("uiimp.mem.cannotplay"));
    return false;
  }
  ZvCabPtr play(ZvCabNewInner());
  ZvCabPutBool(play.get(), "Interactive", true);
  ZvCabPutStringCopy(play.get(), "Caller", caller ? caller : "");
  ZvCabPutStringCopy(play.get(), "ListOrigin", listOrigin.c_str());
  // Handed on as a pointer, not a copy, so the caller's cabinet must last until the replay is
  // over.
  if (messages) ZvCabPutPointerNamedType(play.get(), "MessageCab", "ZvCab", messages, nullptr);
  ZvCabPutBool(play.get(), "UseActiveAVDoc", true);
  AVDoc view = AVAppGetActiveDoc();
  PDDoc doc = view ? AVDocGetPDDoc(view) : nullptr;
  return ReplayCommandListOnPDDocInplace(list, doc, play.get());
}

}  // namespace

bool VFMemoryPlaybackItem(ASAtom key, const char* name, SZvCab* messages, const char* caller) {
  // Plays a copy of its own, so a change of the library during the run cannot take the list away.
  ZvCabPtr list(VFMemoryGetItemCopy(key, name));
  return PlayList(list.get(), messages, caller, FormatSystemMessage("cmdcheck.origin.sequence", {name ? name : ""}));
}

bool VFMemoryPlaybackItemFromCmdList(SZvCab* list, SZvCab* messages, const char* caller) {
  // A list played without its name: named by who plays it (a custom panel's
  // button names itself by the panel's caller text).
  const std::string who = caller ? caller : "";
  // The panel is recognised by its message text, so its caller must pass the text of that same
  // message; any other caller gets the general list origin.
  const char* origin = who == "Velm:PlaybackSequence" || who == "Velm:PlaybackItem" ? "cmdcheck.origin.library"
                       : who == GetSystemMessage("uivfctl2b.66")                    ? "cmdcheck.origin.panel"
                                                                                    : "cmdcheck.origin.list";
  return PlayList(list, messages, caller, GetSystemMessage(origin));
}

// ---- Item lists

bool VFCategoryListKeyIsOem(ASAtom listKey) {
  const char* text = KeyText(listKey);
  return text && text[0] == '*';
}

ASAtom VFCategoryKeyFromListKey(ASAtom listKey) {
  if (!VFCategoryListKeyIsOem(listKey)) return listKey;
  const char* rest = ASAtomGetString(listKey) + 1;
  // A lone "*" names the extra library as a whole, without a category.
  return *rest ? ASAtomFromString(rest) : kVFNoCategory;
}

// The caller owns the list. The library's own categories go in first, so they keep their plain
// captions and an extra category of the same name gets the number.
SZvCab* ItemListForCategoriesGivenFilter(SZvCab* library, SItemListForCategoriesNameMatchInfo* filter) {
  ZvCabPtr list(ZvCabNewInner());
  {
    ZvCabPtr own(library ? nullptr : ReadLibrary());
    AddCategoryItems(list.get(), library ? library : own.get(), false, filter);
  }
  VFWithCategoryListKey(ASAtomFromString("*"), [&](ASAtom) {
    // Must be read inside the callback, because only there does ReadLibrary answer the extra
    // library.
    ZvCabPtr own(library ? nullptr : ReadLibrary());
    AddCategoryItems(list.get(), library ? library : own.get(), true, filter);
    return 0;
  });
  // Sorted before the row for a new category is added, so that this row stays at the end.
  ZvCtlSortItemList(list.get());
  ZvCtlAddListItemToCab(list.get(), GetSystemMessage("uivf.seq.addnewcat"), ASAtomFromString(kVFAddNewCategoryKey));
  return list.release();
}

SZvCab* ItemListForCategories(SZvCab* library, SItemListForCategoriesNameMatchInfo* filter, ASInt32 flags) {
  if (filter == nullptr || (flags & kCategoryListNoFilter)) return ItemListForCategoriesGivenFilter(library, nullptr);
  // Set to 0 at each call, so the caller can use the same filter record again.
  filter->matched = 0;
  filter->leftOut = 0;
  SZvCab* list = ItemListForCategoriesGivenFilter(library, filter);
  if (!(flags & kCategoryListNoNotices) && filter->leftOut > 0) {
    // When 2 of 5 listable categories match, a row at the end says that 3 were left out. When none
    // matches, a row with its own key goes to the top instead.
    if (filter->matched > 0) {
      ZvCtlAddListItemToCab(list, FormatSystemMessage("uivf.seq.filter.catnotmatched", {filter->leftOut}).c_str(),
                            ASAtomNull);
    } else {
      ZvCtlInsertListItemToCab(list, GetSystemMessage("uivf.seq.filter.nocatmatch"), ASAtomFromString(kVFNoMatchKey),
                               0);
    }
  }
  return list;
}

// Builds the unfiltered list anew and looks the caption up in it, so a numbered caption such as
// "Daily 2" leads to the right category. The caption of the last row gives kVFAddNewCategoryKey,
// which callers must expect.
ASAtom GetAdvanceCategoryKey(const char* caption, SZvCab* library) {
  if (caption == nullptr) return kVFNoCategory;
  ZvCabPtr list(ItemListForCategoriesGivenFilter(library, nullptr));
  SZvCab* item = ZvCtlSearchItemListForString(list.get(), caption, false);
  return item ? ZvCabGetAtom(item, "E", kVFNoCategory) : kVFNoCategory;
}

// Gives the caption with its number, if it has one; VFMemoryCategoryNameOfListKey gives the stored
// name.
std::string VFMemoryCategoryCaption(ASAtom listKey) {
  if (listKey == kVFNoCategory) return {};
  ZvCabPtr list(ItemListForCategoriesGivenFilter(nullptr, nullptr));
  const char* caption = ZvCtlSearchItemListForKeyGetString(list.get(), listKey);
  return HasText(caption) ? caption : "";
}

bool GetAdvanceCategoryNameFromKey(ASAtom listKey, char* buffer, std::size_t size) {
  if (buffer && size) *buffer = '\0';
  const std::string caption = VFMemoryCategoryCaption(listKey);
  if (caption.empty()) return false;
  if (buffer && size) UTF8CopyTerm(buffer, size, caption.c_str());
  return true;
}

// Takes a plain category key, so for an extra category it must run inside VFWithCategoryListKey,
// as ItemListForSequencesInCategoryGivenAtom does. The caller owns the list, whose rows carry the
// sequences' own keys.
SZvCab* ItemListOfNonBuiltinNames(ASAtom key, const char* filter) {
  SZvCab* list = ZvCabNewInner();
  ZvCabPtr library(ReadLibrary());
  ForEachSubCab(VFMemoryGetItemCollectionNoCopy(library.get(), key), [&](const char* itemKey, SZvCab* entry) {
    const char* name = IsSequence(entry) ? ZvCabGetString(entry, "Name") : nullptr;
    if (name && (!HasText(filter) || StrIStr(name, filter)))
      ZvCtlAddListItemToCab(list, name, ASAtomFromString(itemKey));
    return true;
  });
  return list;
}

SZvCab* ItemListForSequencesInCategoryGivenAtom(ASAtom listKey) {
  if (listKey == kVFNoCategory) return nullptr;
  return VFWithCategoryListKey(listKey, [](ASAtom key) {
    SZvCab* list = ItemListOfNonBuiltinNames(key, nullptr);
    ZvCtlSortItemList(list);
    return list;
  });
}

bool CategoryContainsMatchingSequenceName(ASAtom listKey, const char* filter) {
  // With no category chosen, no filter can rule it out.
  if (listKey == kVFNoCategory) return true;
  return VFWithCategoryListKey(listKey, [&](ASAtom key) {
    ZvCabPtr library(ReadLibrary());
    return CollectionHasMatch(VFMemoryGetItemCollectionNoCopy(library.get(), key), filter);
  });
}

std::string VFMemoryCategoryNameOfListKey(ASAtom listKey) {
  if (listKey == kVFNoCategory) return {};
  return VFWithCategoryListKey(listKey, [](ASAtom key) {
    ZvCabPtr library(ReadLibrary());
    const char* name = CategoryName(CategoryOf(library.get(), key));
    // Returned as a string of its own, since the name is freed with the library copy at the end of
    // the callback.
    return std::string(name != nullptr ? name : "");
  });
}

// The stored key decides when it still names a category of the stored name. Otherwise each
// category whose name or caption fits and that holds the sequence is a candidate: one is the
// answer, several are ambiguous, none is missing. Only a found sequence sets listKey; the other
// outcomes leave it at kVFNoCategory.
EVFSequenceRef VFMemoryFindSequenceRef(ASAtom storedKey, const char* category, const char* sequence, ASAtom* listKey) {
  if (listKey != nullptr) *listKey = kVFNoCategory;
  if (!HasText(category) || !HasText(sequence)) return kVFSequenceRefMissing;
  // Both libraries read once; the list as the dialogs show it, so that a
  // reference holding a caption ("Daily 2") is read as the user saw it.
  ZvCabPtr own(ReadLibrary());
  ZvCabPtr extra(VFWithCategoryListKey(ASAtomFromString("*"), [](ASAtom) { return ReadLibrary(); }));
  ZvCabPtr list(ZvCabNewInner());
  // The passes must run in the same order as in ItemListForCategoriesGivenFilter, or the numbers
  // in the captions would differ from those the user saw.
  AddCategoryItems(list.get(), own.get(), false, nullptr);
  AddCategoryItems(list.get(), extra.get(), true, nullptr);
  std::vector<ASAtom> holding;  // categories of that name or caption holding the sequence
  EVFSequenceRef keyed = kVFSequenceRefMissing;
  bool keyNamesIt = false;
  ForEachSubCab(list.get(), [&](const char*, SZvCab* item) {
    const ASAtom key = ZvCabGetAtom(item, "E", kVFNoCategory);
    const char* caption = ZvCabGetString(item, "S");
    SZvCab* library = VFCategoryListKeyIsOem(key) ? extra.get() : own.get();
    const char* name = CategoryName(CategoryOf(library, VFCategoryKeyFromListKey(key)));
    const bool named = name != nullptr && std::strcmp(name, category) == 0;
    const bool holds = VFMemoryGetItemFromColl(VFCategoryKeyFromListKey(key), sequence, library) != nullptr;
    if (key == storedKey && named) {
      // The stored key still names the category of the stored name: that
      // category alone answers, whatever others share its name.
      keyNamesIt = true;
      keyed = holds ? kVFSequenceRefFound : kVFSequenceRefMissing;
      return false;
    }
    if (holds && (named || (caption != nullptr && std::strcmp(caption, category) == 0))) holding.push_back(key);
    return true;
  });
  if (keyNamesIt) {
    if (keyed == kVFSequenceRefFound && listKey != nullptr) *listKey = storedKey;
    return keyed;
  }
  if (holding.empty()) return kVFSequenceRefMissing;
  if (holding.size() > 1) return kVFSequenceRefAmbiguous;
  if (listKey != nullptr) *listKey = holding.front();
  return kVFSequenceRefFound;
}

SZvCab* NewSingleMemberCategoryCollection(SZvCab* collection, const char* name) {
  SZvCab* library = ZvCabNewInner();
  CmdItemSetCategory(library, kCmdCatVFCatCollection);
  SZvCab* category = NewCategory(name, false);
  // The duplicate replaces the empty collection made by NewCategory, and the caller keeps its own.
  if (collection) ZvCabPutCab(category, "Item", ZvCabDup(collection));
  ZvCabPutCab(library, "0", category);
  return library;
}

// Indexes the collection once, so that each Add finds its place without walking it again. The
// adder points into writeCab and must not outlive it, and sequences put in by other means are
// unknown to it. When the category is missing, each Add answers false.
VFMemoryItemAdder::VFMemoryItemAdder(SZvCab* writeCab, ASAtom key) {
  SZvCab* category = CategoryOf(writeCab, key);
  if (category == nullptr) return;
  if (ZvCabGetType(category, "Item") != zvCabTypeCab) ZvCabPutCab(category, "Item", ZvCabNewInner());
  collection_ = ZvCabGetCab(category, "Item");
  for (SZvCabEntry* entry = collection_->first; entry; entry = entry->next) {
    // Each numeric key counts as taken, also one whose entry is no sequence, so a new sequence
    // never overwrites it.
    if (entry->numericKey >= 0) numbers_.insert(entry->numericKey);
    // The first sequence of a name is the one a later add of that name replaces.
    if (entry->valueType == zvCabTypeCab && IsSequence(entry->value.cab))
      keys_.emplace(ZvCabGetString(entry->value.cab, "Name"), ASAtomGetString(entry->key));
  }
}

bool VFMemoryItemAdder::Add(const char* name, SZvCab* list) {
  // Adopted before the tests, so that each early return frees the list.
  ZvCabPtr owned(list);
  if (collection_ == nullptr || list == nullptr || name == nullptr) return false;
  // A list that already has a creation time keeps it, so copies and moved sequences carry the
  // original one.
  if (!ZvCabKnown(list, "Stats:Created")) ZvCabPutStringCopy(list, "Stats:Created", VFMemoryTimeStamp().c_str());
  // A known name gives back its old key, and the put below then replaces that sequence. A new name
  // takes the lowest free number: with 0, 1 and 3 taken the first add gets 2 and the next 4.
  auto [place, fresh] = keys_.try_emplace(name);
  if (fresh) {
    while (numbers_.count(lowestFree_) != 0) ++lowestFree_;
    place->second = std::to_string(lowestFree_);
    numbers_.insert(lowestFree_);
  }
  SZvCab* entry = ZvCabNewInner();
  ZvCabPutStringCopy(entry, "Name", name);
  ZvCabPutCab(entry, "Item", owned.release());
  ZvCabPutCab(collection_, place->second.c_str(), entry);
  return true;
}

namespace {

VFMemoryBeforeChangeProc gBeforeChange = nullptr;

// Runs the before-change procedure, first of all, and answers the library's store.
SZvCabPersist* StoreAfterBeforeChange() {
  // Called for each write, before the store is chosen and the write is opened.
  if (gBeforeChange) gBeforeChange();
  return VFMemPersist();
}

}  // namespace

// Holds one procedure at a time: a new one replaces the last, and null turns the call off.
void VFMemorySetBeforeChangeProc(VFMemoryBeforeChangeProc proc) { gBeforeChange = proc; }

// The write starts on store_, so store_ must be declared before cab_ in the class, as members are
// initialised in that order.
VFMemoryWrite::VFMemoryWrite()
    : store_(StoreAfterBeforeChange()), cab_(ZvCabPersistStartCabWrite(store_, kMemoryKey)) {}

// A write that was not stored is discarded here, which is how the early returns above leave the
// library unchanged.
VFMemoryWrite::~VFMemoryWrite() {
  if (cab_) ZvCabPersistEndDiscardCabWrite(store_, kMemoryKey, cab_);
}

bool VFMemoryWrite::Store() {
  SZvCab* cab = cab_;
  // Cleared before the write ends, so the destructor does not end it a second time. Store can
  // therefore be called only once, and cab() must not be used after it.
  cab_ = nullptr;
  return ZvCabPersistEndStoreCabWrite(store_, kMemoryKey, cab);
}
