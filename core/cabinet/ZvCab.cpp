// The cabinet store: entries in key order, key paths, anonymous keys,
// lookup, removal and the two enumerations.
//
// Entries form a doubly linked list: numeric keys first by number, then named
// keys by byte order. Two fast paths keep arrays linear: a numeric read
// starts at the lookup cache when the cache lies in front of the wanted
// number, and a numeric key above every existing one is linked directly
// behind the last numeric entry.
//
// A constant enumeration follows the links. A write during it is reported
// and carried out, but an entry it unlinks is only released (value freed,
// magic cleared) and put on the cabinet's deferred list; the record, with its
// links frozen, is freed when the outermost walk ends. So the walk never
// stands on freed memory, and skips such entries by their cleared magic.
//
// Named keys get an index (key text to entry, in byte order) once a search
// has had to walk more than a few of them; from then on the index is kept in
// step with every link and unlink, so finding a key and its place stays
// logarithmic and a cabinet of many thousand keys is filled in n log n. The
// list stays the order of record: the index only answers where to look.
#include "core/cabinet/ZvCab.h"

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/cabinet/ZvCabInternal.h"
#include "core/cabinet/ZvCabStoredInput.h"
#include "core/glue/HostNames.h"
#include "core/messages/MessageOutput.h"
#include "core/mfutil/MFUtil.h"
#include "host/api/HostCalls.h"

struct ZvCabKeyIndex {
  std::map<std::string, SZvCabEntry*, std::less<>> named;
};

namespace {

// Named entries a search walks before the cabinet gets its index.
constexpr int kKeyIndexAfterSteps = 32;

constexpr const char* kWriteDuringConstEnum = "ZvCab error: cannot modify while running constant enumeration";
constexpr const char* kEntryFreedTwice = "ZvCab entry freed when already freed or damaged";
constexpr const char* kValueNotOwned = "ZvCab error: cabinet value is not owned by us";
constexpr const char* kCabFreedTwice = "ZvCab failure: attempt to free a cabinet already freed or overwritten";
constexpr const char* kCabStillOwned =
    "ZvCab error: cannot destroy a cabinet that is stored in another cabinet; remove or take out its entry";
constexpr const char* kPathPartTooLong = "ZvCab error: a part of the key path is longer than 511 bytes";
constexpr const char* kPathTooDeep = "ZvCab error: the key path has more than 101 parts";

bool IsNumeric(const SZvCabEntry* e) { return (e->flags & zvCabEntryNumeric) != 0; }

const char* KeyString(ASAtom atom) {
  const char* s = ASAtomGetString(atom);
  return s ? s : "";
}

// Inserts the entry in front of another (null: at the end).
void InsertBefore(SZvCab* cab, SZvCabEntry* entry, SZvCabEntry* before) {
  entry->next = before;
  entry->previous = before ? before->previous : cab->last;
  if (entry->previous) {
    entry->previous->next = entry;
  } else {
    cab->first = entry;
  }
  if (before) {
    before->previous = entry;
  } else {
    cab->last = entry;
  }
}

// The last numeric entry, null when there is none.
SZvCabEntry* LastNumericEntry(const SZvCab* cab) {
  SZvCabEntry* e = cab->firstNamed ? cab->firstNamed->previous : cab->last;
  return (e && IsNumeric(e)) ? e : nullptr;
}

// Frees the records of entries released during constant enumerations.
void FreeDeferredEntries(SZvCab* cab) {
  while (SZvCabEntry* e = cab->deferredEntries) {
    cab->deferredEntries = static_cast<SZvCabEntry*>(e->value.bytes);
    if (!(e->flags & zvCabEntryInBulk)) ASfree(e);
  }
}

ZvCabKeyIndex* MakeKeyIndex(SZvCab* cab) {
  auto index = std::make_unique<ZvCabKeyIndex>();
  for (SZvCabEntry* e = cab->firstNamed; e; e = e->next) index->named.emplace(KeyString(e->key), e);
  cab->keyIndex = index.release();
  return cab->keyIndex;
}

// The named entry of the key; null when missing.
SZvCabEntry* FindNamedEntry(SZvCab* cab, ASAtom key) {
  if (cab->keyIndex == nullptr) {
    int steps = 0;
    SZvCabEntry* e = cab->firstNamed;
    for (; e && steps < kKeyIndexAfterSteps; e = e->next, ++steps)
      if (e->key == key) return e;
    if (e == nullptr) return nullptr;
    MakeKeyIndex(cab);
  }
  const auto found = cab->keyIndex->named.find(std::string_view(KeyString(key)));
  return found != cab->keyIndex->named.end() && found->second->key == key ? found->second : nullptr;
}

// The first named entry whose key sorts behind text (null: the end).
SZvCabEntry* NamedEntryBehind(SZvCab* cab, const char* text) {
  if (cab->keyIndex == nullptr) {
    int steps = 0;
    SZvCabEntry* e = cab->firstNamed;
    for (; e && steps < kKeyIndexAfterSteps; e = e->next, ++steps)
      if (std::strcmp(KeyString(e->key), text) > 0) return e;
    if (e == nullptr) return nullptr;
    MakeKeyIndex(cab);
  }
  const auto behind = cab->keyIndex->named.upper_bound(std::string_view(text));
  return behind != cab->keyIndex->named.end() ? behind->second : nullptr;
}

void FreeCabinet(SZvCab* cab) {
  ZvCabMakeEmpty(cab);
  FreeDeferredEntries(cab);
  ZvCabDropKeyIndex(cab);
  cab->magic = kZvCabMagicDead;
  if (cab->bulkBlock) ASfree(cab->bulkBlock);
  cab->bulkBlock = nullptr;
  ASfree(cab);
}

// Cabinets the destroy under way has still to destroy (null while none
// runs). A sub-cabinet met while its owner is emptied waits here instead of
// being destroyed from inside its owner's destruction, so that a cabinet
// nested any number of levels deep is destroyed by one loop, never by as many
// nested calls as it has levels.
std::vector<SZvCab*>* gCabinetsToDestroy = nullptr;

void DestroyCabinet(SZvCab* cab) {
  if (cab->magic != kZvCabMagic) {
    ZvCabException(kCabFreedTwice);
    return;
  }
  if (cab->owner != nullptr) {
    ZvCabException(kCabStillOwned);
    return;
  }
  if (cab->constEnumDepth > 0) {
    // Destroyed from inside a constant walk of itself: empty it now, free it
    // when the walk ends.
    ZvCabException(kWriteDuringConstEnum);
    ZvCabMakeEmpty(cab);
    cab->destroyWhenWalksEnd = true;
    return;
  }
  FreeCabinet(cab);
}

// Checks every part in front of a colon against the length limit, and the
// number of parts.
bool PathPartsFit(const char* key) {
  if (ZvCabKeyPathFits(key)) return true;
  ErrMessageUTF8(ZvCabKeyPathLevels(key) >= kZvCabMaxPathParts ? kPathTooDeep : kPathPartTooLong);
  return false;
}

}  // namespace

// ---- Entries

SZvCabEntry* NewZvCabEntryWithExtraBytes(ASSize_t n) {
  auto* e = static_cast<SZvCabEntry*>(ASmallocWithException(sizeof(SZvCabEntry) + n));
  std::memset(static_cast<void*>(e), 0, sizeof(SZvCabEntry) + n);
  e->magic = kZvCabEntryMagic;
  e->numericKey = -1;
  return e;
}

SZvCabEntry* NewZvCabEntry() { return NewZvCabEntryWithExtraBytes(0); }

void ZvCabEntryKeyHasChanged(SZvCabEntry* entry) {
  entry->numericKey = ZvCabGetNumericKeyFromString(KeyString(entry->key));
  if (entry->numericKey >= 0) {
    entry->flags |= zvCabEntryNumeric;
  } else {
    entry->flags &= static_cast<ASUns8>(~zvCabEntryNumeric);
  }
}

void ZvCabSetEntryKey(SZvCabEntry* entry, const char* keyText) {
  entry->key = ZvNameMake(keyText);
  ZvCabEntryKeyHasChanged(entry);
}

void ZvCabSetEntryToNull(SZvCab* cab, SZvCabEntry* entry) {
  switch (entry->valueType) {
    case zvCabTypeString:
    case zvCabTypeBinary:
      if (!(entry->flags & zvCabEntryStringInline) && entry->value.bytes) ASfree(entry->value.bytes);
      break;
    case zvCabTypeASText:
      if (entry->value.text) ASTextDestroy(entry->value.text);
      break;
    case zvCabTypeNamedPointer:
      if (SZvCabNamedPointer* rec = entry->value.namedPointer) {
        if (rec->useCount-- <= 1) {
          if (rec->destroyProc) rec->destroyProc(rec->pointer);
          ASfree(rec);
        }
      }
      break;
    case zvCabTypeCab:
      if (SZvCab* sub = entry->value.cab) {
        if (sub->owner == cab) {
          sub->owner = nullptr;
          ZvCabDestroy(sub);
        } else {
          ZvCabException(kValueNotOwned);
        }
      }
      break;
    default: break;
  }
  entry->flags &= static_cast<ASUns8>(~zvCabEntryStringInline);
  entry->valueType = zvCabTypeNull;
  entry->value.uns64Value = 0;
  entry->length = 0;
}

void ZvCabDestroyEntry(SZvCab* cab, SZvCabEntry* entry) {
  if (entry == nullptr || entry->magic != kZvCabEntryMagic) {
    ZvCabException(kEntryFreedTwice);
    return;
  }
  ZvCabSetEntryToNull(cab, entry);
  entry->magic = 0;
  if (!(entry->flags & zvCabEntryInBulk)) ASfree(entry);
}

// ---- Linking

void ZvCabDropKeyIndex(SZvCab* cab) {
  delete cab->keyIndex;
  cab->keyIndex = nullptr;
}

void ZvCabUnlinkEntry(SZvCab* cab, SZvCabEntry* entry) {
  if (cab->keyIndex && !IsNumeric(entry)) {
    const auto found = cab->keyIndex->named.find(std::string_view(KeyString(entry->key)));
    if (found != cab->keyIndex->named.end() && found->second == entry) cab->keyIndex->named.erase(found);
  }
  if (cab->firstNamed == entry) cab->firstNamed = entry->next;
  if (entry->previous) {
    entry->previous->next = entry->next;
  } else {
    cab->first = entry->next;
  }
  if (entry->next) {
    entry->next->previous = entry->previous;
  } else {
    cab->last = entry->previous;
  }
  // The entry's own links stay as they were: a constant walk standing on it
  // goes on from there.
  cab->lookupCache = nullptr;
  cab->anonCounter = 0;
}

void ZvCabUnlinkAndDestroyEntry(SZvCab* cab, SZvCabEntry* entry) {
  if (entry == nullptr || entry->magic != kZvCabEntryMagic) {
    ZvCabException(kEntryFreedTwice);
    return;
  }
  ZvCabUnlinkEntry(cab, entry);
  if (cab->constEnumDepth <= 0) {
    ZvCabDestroyEntry(cab, entry);
    return;
  }
  ZvCabSetEntryToNull(cab, entry);
  entry->magic = 0;
  // The released value field links the deferred list.
  entry->value.bytes = cab->deferredEntries;
  cab->deferredEntries = entry;
}

void ZvCabLinkEntry(SZvCab* cab, SZvCabEntry* entry) {
  if (IsNumeric(entry)) {
    SZvCabEntry* lastNumeric = LastNumericEntry(cab);
    SZvCabEntry* before;
    if (cab->first == nullptr) {
      before = nullptr;
    } else if (lastNumeric && lastNumeric->numericKey < entry->numericKey) {
      before = lastNumeric->next;  // appending: behind the last numeric entry
    } else {
      before = cab->first;
      while (before && IsNumeric(before) && before->numericKey < entry->numericKey) before = before->next;
    }
    InsertBefore(cab, entry, before);
    return;
  }
  const char* text = KeyString(entry->key);
  SZvCabEntry* before = NamedEntryBehind(cab, text);
  InsertBefore(cab, entry, before);
  if (before == cab->firstNamed) cab->firstNamed = entry;
  if (cab->keyIndex) cab->keyIndex->named.insert_or_assign(text, entry);
}

ASInt32 ZvCabHighestNumericKey(const SZvCab* cab) {
  const SZvCabEntry* e = LastNumericEntry(cab);
  return e ? e->numericKey : -1;
}

SZvCabEntry* ZvCabFindNumericEntry(SZvCab* cab, ASInt32 number) {
  // Above the highest number there is nothing (the common case while an
  // array is filled in order).
  const SZvCabEntry* lastNumeric = LastNumericEntry(cab);
  if (lastNumeric == nullptr || lastNumeric->numericKey < number) return nullptr;
  SZvCabEntry* e = cab->first;
  SZvCabEntry* cache = cab->lookupCache;
  // Start at the cache only when it lies strictly in front of the number, so
  // that the first of equal numbers ("007" in front of "7") is found.
  if (cache && IsNumeric(cache) && cache->numericKey < number) e = cache;
  for (; e && IsNumeric(e); e = e->next) {
    if (e->numericKey == number) {
      cab->lookupCache = e;
      return e;
    }
    if (e->numericKey > number) break;
  }
  return nullptr;
}

SZvCabEntry* ZvCabFindEntryByAtom(SZvCab* cab, ASAtom key) {
  if (key == ASAtomNull) return nullptr;
  const ASInt32 number = ZvCabGetNumericKeyFromString(KeyString(key));
  if (number >= 0) {
    for (SZvCabEntry* e = ZvCabFindNumericEntry(cab, number); e && IsNumeric(e) && e->numericKey == number;
         e = e->next) {
      if (e->key == key) return e;
    }
    return nullptr;
  }
  return FindNamedEntry(cab, key);
}

SZvCab* ZvCabFindCabByKeyWrite(SZvCab* cab, const char* key, const char** lastPart) {
  if (!ZvCabIsLive(cab)) return nullptr;
  if (key == nullptr) key = "";
  if (!PathPartsFit(key)) return nullptr;
  const char* part = key;
  for (const char* colon; (colon = std::strchr(part, ':')) != nullptr; part = colon + 1) {
    const std::string name(part, static_cast<std::size_t>(colon - part));
    SZvCabEntry* e = ZvCabFindEntryByAtom(cab, ZvNameMake(name.c_str()));
    if (e && e->valueType == zvCabTypeCab && e->value.cab) {
      cab = e->value.cab;
      continue;
    }
    // A missing level, or one holding another type, becomes a new cabinet.
    ZvCabPtr level(ZvCabNewInner());
    ZvCabPutCab(cab, name.c_str(), level.get());
    if (level->owner == nullptr) return nullptr;  // refused (reported)
    cab = level.release();
  }
  *lastPart = part;
  return cab;
}

void ZvCabLinkEntryByAtom(SZvCab* cab, SZvCabEntry* entry, ASAtom key) {
  ZvCabVerifyCanWrite(cab);
  entry->key = key;
  ZvCabEntryKeyHasChanged(entry);
  if (SZvCabEntry* old = ZvCabFindEntryByAtom(cab, key)) ZvCabUnlinkAndDestroyEntry(cab, old);
  ZvCabLinkEntry(cab, entry);
}

void ZvCabFreeUnlinkedEntry(SZvCabEntry* entry) {
  if (entry == nullptr) return;
  if (entry->valueType == zvCabTypeCab && entry->value.cab) {
    // A sub-cabinet made for this entry (a copy) goes with it.
    entry->value.cab->owner = nullptr;
    ZvCabDestroy(entry->value.cab);
    entry->valueType = zvCabTypeNull;
  }
  ZvCabSetEntryToNull(nullptr, entry);
  entry->magic = 0;
  if (!(entry->flags & zvCabEntryInBulk)) ASfree(entry);
}

SZvCab* ZvCabLinkEntryByKey(SZvCab* cab, SZvCabEntry* entry, const char* key) {
  const char* last = nullptr;
  SZvCab* target = ZvCabFindCabByKeyWrite(cab, key, &last);
  if (target == nullptr) return nullptr;
  ZvCabVerifyCanWrite(target);
  if (*last != '\0') {
    ZvCabSetEntryKey(entry, last);
    if (SZvCabEntry* old = ZvCabFindEntryByAtom(target, entry->key)) ZvCabUnlinkAndDestroyEntry(target, old);
  } else {
    // The next anonymous key: the first number from the counter on that lies
    // above the highest numeric key or is not used as a key.
    const ASInt64 highest = ZvCabHighestNumericKey(target);
    for (;;) {
      const ASUns32 n = target->anonCounter++;
      const std::string text = std::to_string(n);
      if (static_cast<ASInt64>(n) > highest || !ASAtomExistsForString(text.c_str()) ||
          ZvCabFindEntryByAtom(target, ASAtomFromString(text.c_str())) == nullptr) {
        ZvCabSetEntryKey(entry, text.c_str());
        break;
      }
    }
  }
  ZvCabLinkEntry(target, entry);
  return target;
}

SZvCabEntry* ZvCabFindEntryByKeyRead(SZvCab** cabRef, const char* key) {
  SZvCab* cab = *cabRef;
  if (!ZvCabIsLive(cab) || key == nullptr) return nullptr;
  if (!PathPartsFit(key)) return nullptr;
  const char* part = key;
  for (const char* colon; (colon = std::strchr(part, ':')) != nullptr; part = colon + 1) {
    const std::string name(part, static_cast<std::size_t>(colon - part));
    if (!ASAtomExistsForString(name.c_str())) return nullptr;
    SZvCabEntry* e = ZvCabFindEntryByAtom(cab, ASAtomFromString(name.c_str()));
    if (e == nullptr || e->valueType != zvCabTypeCab || e->value.cab == nullptr) return nullptr;
    cab = e->value.cab;
  }
  SZvCabEntry* found = nullptr;
  const ASInt32 number = ZvCabGetNumericKeyFromString(part);
  if (number >= 0) {
    found = ZvCabFindNumericEntry(cab, number);  // "007" finds 7 and the other way round
  } else if (ASAtomExistsForString(part)) {
    found = FindNamedEntry(cab, ASAtomFromString(part));
  }
  if (found) *cabRef = cab;
  return found;
}

SZvCabEntry* ZvCabFindEntryByKeyAndTypeRead(SZvCab** cab, const char* key, EZvCabValueType type) {
  SZvCab* where = *cab;
  SZvCabEntry* e = ZvCabFindEntryByKeyRead(&where, key);
  if (e == nullptr || e->valueType != type) return nullptr;
  *cab = where;
  return e;
}

SZvCabEntry* ZvCabFirstOrNextNumericEntry(SZvCab* cab, SZvCabEntry* entry) {
  SZvCabEntry* e = entry ? entry->next : cab->first;
  return (e && IsNumeric(e)) ? e : nullptr;
}

SZvCabEntry* ZvCabFirstOrNextNonNumericEntry(SZvCab* cab, SZvCabEntry* entry) {
  return entry ? entry->next : cab->firstNamed;
}

// ---- Public store

SZvCab* ZvCabNewInner() {
  auto* cab = static_cast<SZvCab*>(ASmallocWithException(sizeof(SZvCab)));
  std::memset(static_cast<void*>(cab), 0, sizeof(SZvCab));
  cab->magic = kZvCabMagic;
  return cab;
}

void ZvCabDestroy(SZvCab* cab) {
  if (cab == nullptr) return;
  if (gCabinetsToDestroy != nullptr) {
    gCabinetsToDestroy->push_back(cab);  // the destroy under way takes it
    return;
  }
  std::vector<SZvCab*> waiting;  // allocates only for a cabinet that holds cabinets
  gCabinetsToDestroy = &waiting;
  struct EndOfDestroy {
    ~EndOfDestroy() { gCabinetsToDestroy = nullptr; }
  } end;
  DestroyCabinet(cab);
  while (!waiting.empty()) {
    SZvCab* next = waiting.back();
    waiting.pop_back();
    DestroyCabinet(next);
  }
}

void ZvCabMakeEmpty(SZvCab* cab) {
  if (!ZvCabIsLive(cab)) return;
  ZvCabVerifyCanWrite(cab);
  while (cab->first) ZvCabUnlinkAndDestroyEntry(cab, cab->first);
}

ASInt32 ZvCabNumEntries(const SZvCab* cab) {
  if (!ZvCabIsLive(cab)) return 0;
  ASInt32 n = 0;
  for (const SZvCabEntry* e = cab->first; e; e = e->next) ++n;
  return n;
}

EZvCabValueType ZvCabGetType(SZvCab* cab, const char* key) {
  const SZvCabEntry* e = ZvCabFindEntryByKeyRead(&cab, key);
  return e ? static_cast<EZvCabValueType>(e->valueType) : zvCabTypeNone;
}

ASBool ZvCabKnown(SZvCab* cab, const char* key) { return ZvCabFindEntryByKeyRead(&cab, key) != nullptr; }

void ZvCabRemove(SZvCab* cab, const char* key) {
  SZvCabEntry* e = ZvCabFindEntryByKeyRead(&cab, key);
  if (e == nullptr) return;
  ZvCabVerifyCanWrite(cab);
  ZvCabUnlinkAndDestroyEntry(cab, e);
}

ASBool ZvCabParentKey(SZvCab* cab, ASAtom* key) {
  if (!ZvCabIsLive(cab) || cab->owner == nullptr) return false;
  for (const SZvCabEntry* e = cab->owner->first; e; e = e->next) {
    if (e->valueType == zvCabTypeCab && e->value.cab == cab) {
      if (key) *key = e->key;
      return true;
    }
  }
  return false;
}

void ZvCabEnum(SZvCab* cab, ZvCabEnumProc proc, void* user) {
  if (!ZvCabIsLive(cab) || proc == nullptr) return;
  for (SZvCabEntry* e = cab->first; e; e = e->next) e->flags |= zvCabEntryNotVisited;
  SZvCabEntry* e = cab->first;
  while (e) {
    if (!(e->flags & zvCabEntryNotVisited)) {  // visited already, or added by the procedure
      e = e->next;
      continue;
    }
    e->flags &= static_cast<ASUns8>(~zvCabEntryNotVisited);
    const ASAtom key = e->key;
    const ASInt32 number = e->numericKey;
    // The cache stays on the entry unless something is unlinked (which
    // clears it); then the entry may be gone and the walk finds its place
    // again by the saved key.
    cab->lookupCache = e;
    if (proc(cab, KeyString(key), static_cast<EZvCabValueType>(e->valueType), user) == 0) return;
    if (cab->lookupCache == e) {
      e = e->next;
    } else if (number >= 0) {
      e = cab->first;
      while (e && IsNumeric(e) && e->numericKey < number) e = e->next;
    } else {
      e = NamedEntryBehind(cab, KeyString(key));
    }
  }
}

void ZvCabConstEnumEntries(SZvCab* cab, const std::function<bool(SZvCabEntry*)>& visit) {
  if (!ZvCabIsLive(cab)) return;
  // Lowers the depth however the walk ends (an exception passes on as it is),
  // and at the end of the outermost walk frees what was deferred.
  struct DepthGuard {
    SZvCab* cab;
    ~DepthGuard() {
      if (--cab->constEnumDepth > 0) return;
      FreeDeferredEntries(cab);
      if (cab->destroyWhenWalksEnd && cab->owner == nullptr) FreeCabinet(cab);
    }
  };
  ++cab->constEnumDepth;
  DepthGuard guard{cab};
  for (SZvCabEntry* e = cab->first; e; e = e->next) {
    if (e->magic != kZvCabEntryMagic) continue;  // released during the walk
    if (!visit(e)) break;
  }
}

void ZvCabConstEnum(SZvCab* cab, ZvCabEnumProc proc, void* user) {
  if (proc == nullptr) return;
  ZvCabConstEnumEntries(cab, [&](SZvCabEntry* e) {
    return proc(cab, KeyString(e->key), static_cast<EZvCabValueType>(e->valueType), user) != 0;
  });
}

ASSize_t ZvCabKeyPathLevels(const char* key) {
  ASSize_t levels = 0;
  for (const char* p = key; p != nullptr && (p = std::strchr(p, ':')) != nullptr; ++p) ++levels;
  return levels;
}

ASInt32 ZvCabGetNumericKeyFromString(const char* text) {
  if (text == nullptr) return -1;
  ASInt32 n = 0;
  std::size_t i = 0;
  for (; text[i] != '\0'; ++i) {
    if (i >= 9 || text[i] < '0' || text[i] > '9') return -1;
    n = n * 10 + (text[i] - '0');
  }
  return i == 0 ? -1 : n;
}

void ZvCabVerifyCanWrite(SZvCab* cab) {
  if (cab && cab->constEnumDepth > 0) ErrMessageUTF8(kWriteDuringConstEnum);
}

void ZvCabException(const char* text) { ErrMessageUTF8(text); }
