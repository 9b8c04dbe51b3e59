// Typed values of the cabinet store: puts, gets, take-outs, named pointers,
// swapping, copying and duplicating.
//
// Every put builds a complete entry first and then links it with the store's
// key-path operation; when the link is refused (bad path) or raises, the new
// entry is released again, so nothing is half-stored. Named-pointer records
// are shared by use count: the destroy procedure runs once, when the last
// entry holding the record goes.
#include <cstring>
#include <utility>
#include <vector>

#include "core/cabinet/ZvCab.h"
#include "core/cabinet/ZvCabInternal.h"
#include "core/glue/Holders.h"
#include "core/messages/MessageOutput.h"
#include "core/mfutil/MFUtil.h"
#include "host/api/HostCalls.h"

namespace {

constexpr const char* kAlreadyOwned = "ZvCab error: cabinet already owned";
constexpr const char* kDupOfDead = "ZvCab failure: attempt to duplicate a cabinet already freed or overwritten";
constexpr const char* kPutOfDead = "ZvCab failure: attempt to store a cabinet already freed or overwritten";
constexpr const char* kSharedTakeOut =
    "ZvCab error: a named pointer shared with copies of its cabinet cannot be taken out; it stays in the cabinet";

// Links a complete entry under the key path; releases it when refused.
SZvCab* Store(SZvCab* cab, const char* key, ZvCabEntryPtr entry) {
  SZvCab* target = ZvCabLinkEntryByKey(cab, entry.get(), key);
  // The list owns the entry once it is linked, so the holder must let go here. The cabinet
  // returned is the one the entry was linked into, which for a key path is a nested one and not
  // cab.
  if (target) entry.release();
  return target;
}

ZvCabEntryPtr NewEntryOfType(EZvCabValueType type) {
  ZvCabEntryPtr e(NewZvCabEntry());
  e->valueType = type;
  return e;
}

// Meant for values that own nothing: on a dead cabinet it just returns, and there is nothing to
// free for the caller.
template <typename Set>
void PutPlain(SZvCab* cab, const char* key, EZvCabValueType type, Set set) {
  if (!ZvCabIsLive(cab)) return;
  ZvCabEntryPtr e = NewEntryOfType(type);
  set(*e);
  Store(cab, key, std::move(e));
}

// The lookup moves *cab to the cabinet that really holds the entry, which differs from the one
// passed in when the key is a path. The take-outs depend on this to unlink from the right cabinet.
SZvCabEntry* Find(SZvCab** cab, const char* key, EZvCabValueType type) {
  return ZvCabFindEntryByKeyAndTypeRead(cab, key, type);
}

// Entry and text share one allocation, the text starting right behind the record. "abc" asks for 4
// extra bytes and gets length 3. The inline flag records that the text has no allocation of its
// own and must not be freed or handed out by itself. A null text is stored as an empty string.
ZvCabEntryPtr NewStringCopyEntry(const char* text) {
  if (text == nullptr) text = "";
  const std::size_t n = std::strlen(text);
  ZvCabEntryPtr e(NewZvCabEntryWithExtraBytes(n + 1));
  char* bytes = reinterpret_cast<char*>(e.get() + 1);
  std::memcpy(bytes, text, n + 1);
  e->valueType = zvCabTypeString;
  e->flags |= zvCabEntryStringInline;
  e->value.string = bytes;
  e->length = n;
  return e;
}

SZvCabNamedPointer* NewNamedPointer(const char* typeName, void* pointer, ZvCabDestroyProc destroyProc) {
  // The atom is made before the record is allocated, so an error raised here leaves no record
  // behind.
  const ASAtom type = ASAtomFromString(typeName ? typeName : "");
  auto* rec = static_cast<SZvCabNamedPointer*>(ASmallocWithException(sizeof(SZvCabNamedPointer)));
  rec->pointer = pointer;
  rec->destroyProc = destroyProc;
  rec->useCount = 1;
  rec->typeName = type;
  return rec;
}

// The entry adopts the pointer: when the put cannot be made (a dead
// cabinet, a refused path, no memory) the destroy procedure runs at once.
void PutNamedPointer(SZvCab* cab, const char* key, const char* typeName, void* pointer, ZvCabDestroyProc destroyProc) {
  if (!ZvCabIsLive(cab)) {
    if (destroyProc) destroyProc(pointer);
    return;
  }
  // Covers the two allocations below. Once the record hangs on the entry, the entry's release is
  // what runs the destroy procedure, so the guard is dismissed before Store; left active, it would
  // destroy the pointer a second time after an error in the link.
  auto destroyPointer = ScopeGuard([&] {
    if (destroyProc) destroyProc(pointer);
  });
  ZvCabEntryPtr e = NewEntryOfType(zvCabTypeNull);
  e->value.namedPointer = NewNamedPointer(typeName, pointer, destroyProc);
  destroyPointer.Dismiss();
  e->valueType = zvCabTypeNamedPointer;
  Store(cab, key, std::move(e));
}

// Moves just its own copy of cab, so a caller that needs the holding cabinet has to look the entry
// up again. A missing entry, a null type name and another type name all give null.
SZvCabNamedPointer* FindNamedPointer(SZvCab* cab, const char* key, const char* typeName) {
  SZvCabEntry* e = Find(&cab, key, zvCabTypeNamedPointer);
  if (e == nullptr || e->value.namedPointer == nullptr || typeName == nullptr) return nullptr;
  if (!ASAtomExistsForString(typeName) || e->value.namedPointer->typeName != ASAtomFromString(typeName)) {
    return nullptr;
  }
  return e->value.namedPointer;
}

}  // namespace

// Makes an unlinked entry without setting its key, which the caller supplies when linking or
// copying. The target is used for nothing but the owner of a copied sub-cabinet, so the entry has
// to end up in that very cabinet.
ZvCabEntryPtr ZvCabCloneEntry(const SZvCabEntry* src, SZvCab* target) {
  switch (src->valueType) {
    case zvCabTypeString: return NewStringCopyEntry(src->value.string);
    case zvCabTypeBinary: {
      // The entry keeps the null type until its bytes are attached. If the allocation raises, the
      // holder then releases an entry that claims no value; the cases below follow the same order.
      ZvCabEntryPtr e = NewEntryOfType(zvCabTypeNull);
      void* bytes = ASmallocWithException(static_cast<ASSize_t>(src->length));
      if (src->length) std::memcpy(bytes, src->value.bytes, static_cast<std::size_t>(src->length));
      e->value.bytes = bytes;
      e->length = src->length;
      e->valueType = zvCabTypeBinary;
      return e;
    }
    case zvCabTypeNamedPointer: {
      ZvCabEntryPtr e = NewEntryOfType(zvCabTypeNull);
      SZvCabNamedPointer* rec = src->value.namedPointer;
      // A record without a destroy procedure is duplicated with a count of 1, so each copy can
      // later be taken out independently. One with a destroy procedure is shared and its count
      // goes from 1 to 2, because two separate records would destroy the same pointer twice.
      if (rec && rec->destroyProc == nullptr) {
        auto* own = static_cast<SZvCabNamedPointer*>(ASmallocWithException(sizeof(SZvCabNamedPointer)));
        *own = *rec;
        own->useCount = 1;
        rec = own;
      } else if (rec) {
        ++rec->useCount;
      }
      e->value.namedPointer = rec;
      e->valueType = zvCabTypeNamedPointer;
      return e;
    }
    case zvCabTypeCab: {
      ZvCabEntryPtr e = NewEntryOfType(zvCabTypeNull);
      if (src->value.cab) {
        e->value.cab = ZvCabDup(src->value.cab);
        // The duplicate comes back without the owner it needs here; ZvCabPutCab refuses a cabinet
        // by this field and walks it to detect cycles.
        e->value.cab->owner = target;
      }
      e->valueType = zvCabTypeCab;
      return e;
    }
    case zvCabTypeASText: {
      ZvCabEntryPtr e = NewEntryOfType(zvCabTypeNull);
      if (src->value.text) e->value.text = ASTextDup(src->value.text);
      e->valueType = zvCabTypeASText;
      return e;
    }
    default: {
      ZvCabEntryPtr e = NewEntryOfType(static_cast<EZvCabValueType>(src->valueType));
      // For plain kinds such as numbers and atoms the union is the whole value, so copying it
      // shares nothing with the source.
      e->value = src->value;
      e->length = src->length;
      return e;
    }
  }
}

// Exchanges what the entries hold while their keys and list positions stay, so no relinking is
// needed.
void ZvCabSwapEntryValues(SZvCab* cab, SZvCabEntry* a, SZvCabEntry* b) {
  if (a == b) return;
  // A string that lies behind its own entry cannot travel to the other one:
  // give it its own allocation first.
  for (SZvCabEntry* e : {a, b}) {
    // Text inside a bulk block belongs to the cabinet's block and not to the entry, so another
    // entry may point at it and it needs no copy.
    if (e->valueType == zvCabTypeString && (e->flags & zvCabEntryStringInline) && !(e->flags & zvCabEntryInBulk)) {
      const std::size_t n = static_cast<std::size_t>(e->length);
      char* text = static_cast<char*>(ASmallocWithException(n + 1));
      std::memcpy(text, e->value.string, n + 1);
      // Both strings get their own allocation before any value is exchanged. If the second
      // allocation raises, the first entry is already consistent again and nothing has been
      // swapped.
      e->value.string = text;
      e->flags &= static_cast<ASUns8>(~zvCabEntryStringInline);
    }
  }
  std::swap(a->value, b->value);
  std::swap(a->length, b->length);
  std::swap(a->valueType, b->valueType);
  const ASUns8 inlineA = a->flags & zvCabEntryStringInline;
  const ASUns8 inlineB = b->flags & zvCabEntryStringInline;
  // The inline bit describes the value and travels with it, while the numeric and bulk bits
  // describe the entry and stay. If a was inline and b was not, b ends with the bit set and a with
  // it clear.
  a->flags = static_cast<ASUns8>((a->flags & ~zvCabEntryStringInline) | inlineB);
  b->flags = static_cast<ASUns8>((b->flags & ~zvCabEntryStringInline) | inlineA);
}

namespace {

// A cabinet to fill with copies of another one's entries.
struct SCopyToMake {
  SZvCab* source;
  // Already held by an entry of its parent copy while it waits, so it needs no separate release if
  // a later copy raises.
  SZvCab* target;
};

// Bulk copy into an empty target without a bulk block: every entry record
// and every string text in one host allocation. A sub-cabinet becomes an
// empty cabinet of the target, which waits in `waiting` to be filled from
// its source: ZvCabDup fills them in a loop, so a cabinet nested any number
// of levels deep is copied without as many nested calls.
void BulkCopy(SZvCab* source, SZvCab* target, std::vector<SCopyToMake>& waiting) {
  // The first pass measures the block: two strings "ab" and "" beside an integer make 3 entries
  // and 3 + 1 = 4 text bytes. The second pass must treat the same entries as strings, or the texts
  // would run past the block.
  std::size_t count = 0;
  std::size_t textBytes = 0;
  for (const SZvCabEntry* e = source->first; e; e = e->next) {
    ++count;
    if (e->valueType == zvCabTypeString) textBytes += static_cast<std::size_t>(e->length) + 1;
  }
  if (count == 0) return;
  ZvCabVerifyCanWrite(target);
  const std::size_t entryBytes = count * sizeof(SZvCabEntry);
  void* block = ASmallocWithException(entryBytes + textBytes);
  // Zeroing lets an entry whose value is not made yet read as holding null, which the undo step
  // below relies on.
  std::memset(block, 0, entryBytes + textBytes);
  auto* entries = static_cast<SZvCabEntry*>(block);
  // The texts go behind the records because characters need no alignment, whereas records placed
  // after texts of odd length would.
  char* text = static_cast<char*>(block) + entryBytes;
  std::size_t made = 0;
  auto undo = ScopeGuard([&] {
    // Includes the entry in progress: an error while making entry 2 clears 0, 1 and 2. The test
    // against count keeps the loop inside the array once all are made.
    for (std::size_t i = 0; i <= made && i < count; ++i) ZvCabSetEntryToNull(target, &entries[i]);
    ASfree(block);
  });
  for (const SZvCabEntry* e = source->first; e; e = e->next, ++made) {
    SZvCabEntry* d = &entries[made];
    d->magic = kZvCabEntryMagic;
    d->key = e->key;
    d->numericKey = e->numericKey;
    // The numeric bit is the one taken from the source, as its other bits tell how the source
    // stores its values. The bulk bit marks a record that has no allocation of its own.
    d->flags = static_cast<ASUns8>((e->flags & zvCabEntryNumeric) | zvCabEntryInBulk);
    d->valueType = zvCabTypeNull;
    if (e->valueType == zvCabTypeString) {
      const std::size_t n = static_cast<std::size_t>(e->length);
      if (e->value.string) std::memcpy(text, e->value.string, n);
      text[n] = '\0';
      d->value.string = text;
      d->length = e->length;
      d->flags |= zvCabEntryStringInline;
      d->valueType = zvCabTypeString;
      text += n + 1;
      continue;
    }
    if (e->valueType == zvCabTypeCab) {
      // The type is set while the value is still null, so if making the inner cabinet raises, the
      // undo step finds a cabinet entry with nothing in it.
      d->valueType = zvCabTypeCab;
      if (e->value.cab) {
        d->value.cab = ZvCabNewInner();
        d->value.cab->owner = target;
        waiting.push_back({e->value.cab, d->value.cab});
      }
      continue;
    }
    // The clone is a temporary whose value moves into the block. That works because strings were
    // handled above: a cloned string lies behind the clone itself and would vanish with it.
    ZvCabEntryPtr clone = ZvCabCloneEntry(e, target);
    d->value = clone->value;
    d->length = clone->length;
    d->valueType = clone->valueType;
    clone->valueType = zvCabTypeNull;  // the value now belongs to d
  }
  undo.Dismiss();
  // The links are set after all the values exist, so the target never shows a half-made list. The
  // copy keeps the source's order, and firstNamed becomes the first entry without the numeric bit:
  // for keys 0, 1 and "name" that is the third record.
  for (std::size_t i = 0; i < count; ++i) {
    entries[i].previous = i > 0 ? &entries[i - 1] : nullptr;
    entries[i].next = i + 1 < count ? &entries[i + 1] : nullptr;
    if (target->firstNamed == nullptr && !(entries[i].flags & zvCabEntryNumeric)) target->firstNamed = &entries[i];
  }
  // The key index and the lookup cache describe the target before it was filled, so both are
  // dropped along with the change of the list.
  ZvCabDropKeyIndex(target);
  target->first = &entries[0];
  target->last = &entries[count - 1];
  target->lookupCache = nullptr;
  target->bulkBlock = block;
}

// Common part of the take-outs: the value has been taken from the entry.
void DropEntry(SZvCab* cab, SZvCabEntry* e) {
  // With the null type and no value left, destroying the entry cannot free what the caller is
  // about to receive. The entry must not be used after this call.
  e->valueType = zvCabTypeNull;
  e->flags &= static_cast<ASUns8>(~zvCabEntryStringInline);
  e->value.uns64Value = 0;
  ZvCabUnlinkAndDestroyEntry(cab, e);
}

}  // namespace

// ---- Puts

void ZvCabPutBool(SZvCab* cab, const char* key, ASBool value) {
  PutPlain(cab, key, zvCabTypeBool, [&](SZvCabEntry& e) { e.value.boolValue = value; });
}
void ZvCabPutInt(SZvCab* cab, const char* key, ASInt32 value) {
  PutPlain(cab, key, zvCabTypeInt, [&](SZvCabEntry& e) { e.value.intValue = value; });
}
void ZvCabPutUns(SZvCab* cab, const char* key, ASUns32 value) {
  PutPlain(cab, key, zvCabTypeUns, [&](SZvCabEntry& e) { e.value.unsValue = value; });
}
void ZvCabPutInt64(SZvCab* cab, const char* key, ASInt64 value) {
  PutPlain(cab, key, zvCabTypeInt64, [&](SZvCabEntry& e) { e.value.int64Value = value; });
}
void ZvCabPutUns64(SZvCab* cab, const char* key, ASUns64 value) {
  PutPlain(cab, key, zvCabTypeUns64, [&](SZvCabEntry& e) { e.value.uns64Value = value; });
}
void ZvCabPutDouble(SZvCab* cab, const char* key, double value) {
  PutPlain(cab, key, zvCabTypeDouble, [&](SZvCabEntry& e) { e.value.doubleValue = value; });
}
void ZvCabPutAtom(SZvCab* cab, const char* key, ASAtom value) {
  PutPlain(cab, key, zvCabTypeAtom, [&](SZvCabEntry& e) { e.value.atomValue = value; });
}
void ZvCabPutNull(SZvCab* cab, const char* key) {
  PutPlain(cab, key, zvCabTypeNull, [](SZvCabEntry&) {});
}

void ZvCabPutStringCopy(SZvCab* cab, const char* key, const char* text) {
  if (!ZvCabIsLive(cab)) return;
  // The text is copied before the link is made, so it may be the very string now stored under this
  // key.
  Store(cab, key, NewStringCopyEntry(text));
}

void ZvCabPutStringNoCopy(SZvCab* cab, const char* key, char* text) {
  if (!ZvCabIsLive(cab)) {
    // The text is adopted even when it cannot be stored, so callers must not free it afterwards.
    // It has to come from the host's allocator, since ASfree releases it.
    ASfree(text);
    return;
  }
  if (text == nullptr) {
    ZvCabPutStringCopy(cab, key, "");
    return;
  }
  // Holds the text while the entry is being allocated; without it an error there would leak the
  // text. The length is then read through the raw pointer, because the holder has already given
  // the text up.
  ASMemPtr<char> owned(text);
  ZvCabEntryPtr e = NewEntryOfType(zvCabTypeNull);
  e->value.string = owned.release();
  e->length = std::strlen(text);
  e->valueType = zvCabTypeString;
  Store(cab, key, std::move(e));
}

// Adopts the bytes on every path, like the string put without a copy. The length is stored as the
// caller gives it, and later copies read that many bytes, so it must not exceed the allocation.
void ZvCabPutBinary(SZvCab* cab, const char* key, void* bytes, ASUns64 length) {
  if (!ZvCabIsLive(cab)) {
    ASfree(bytes);
    return;
  }
  ASMemPtr<void> owned(bytes);
  ZvCabEntryPtr e = NewEntryOfType(zvCabTypeNull);
  e->value.bytes = owned.release();
  e->length = length;
  e->valueType = zvCabTypeBinary;
  Store(cab, key, std::move(e));
}

void ZvCabPutCab(SZvCab* cab, const char* key, SZvCab* sub) {
  // Unlike the adopting puts, this returns without releasing anything: sub still belongs to the
  // caller when cab is dead.
  if (!ZvCabIsLive(cab) || sub == nullptr) return;
  if (sub->magic != kZvCabMagic) {
    ZvCabException(kPutOfDead);
    return;
  }
  // A cabinet with an owner, or one that the target lies in (storing it
  // would make a cycle), stays with its caller.
  bool refuse = sub->owner != nullptr;
  // Climbs from cab to the top. Storing A into C, where C lies in B and B in A, meets C, B and
  // then A, and is refused; storing a cabinet into itself stops at the first step. Cabinets
  // further down the key path have an owner and already fail the test above.
  for (SZvCab* c = cab; c && !refuse; c = c->owner) refuse = (c == sub);
  if (refuse) {
    ZvCabVerifyCanWrite(cab);
    ZvCabException(kAlreadyOwned);
    return;
  }
  SZvCabEntry* e = NewZvCabEntry();
  e->valueType = zvCabTypeCab;
  e->value.cab = sub;
  // Not linked (refused, or an error): the cabinet stays with the caller.
  auto unlinked = ScopeGuard([e] {
    // The type is cleared first so that freeing the entry does not free the caller's cabinet with
    // it.
    e->valueType = zvCabTypeNull;
    ZvCabFreeUnlinkedEntry(e);
  });
  SZvCab* target = ZvCabLinkEntryByKey(cab, e, key);
  if (target == nullptr) return;
  unlinked.Dismiss();
  // The owner is the cabinet that received the entry, which for a path such as "a:b" is the inner
  // one. It is set after linking succeeds, so a refused cabinet can still be stored elsewhere.
  sub->owner = target;
}

void ZvCabPutPointerNamedType(SZvCab* cab, const char* key, const char* typeName, void* pointer,
                              ZvCabDestroyProc destroyProc) {
  PutNamedPointer(cab, key, typeName, pointer, destroyProc);
}

void ZvCabPutFunctionPointerNamedType(SZvCab* cab, const char* key, const char* typeName, ZvCabFunctionPointer function,
                                      ZvCabDestroyProc destroyProc) {
  // Function and data pointers share one kind of record, so the type name is all that tells them
  // apart; a name used for one should not be used for the other.
  PutNamedPointer(cab, key, typeName, reinterpret_cast<void*>(function), destroyProc);
}

// ---- Gets

ASBool ZvCabGetBool(SZvCab* cab, const char* key, ASBool defaultValue) {
  // The lookup asks for the exact type, so a key holding an integer gives the default here, just
  // as a missing key does. The other plain gets work the same way.
  const SZvCabEntry* e = Find(&cab, key, zvCabTypeBool);
  return e ? e->value.boolValue : defaultValue;
}
ASInt32 ZvCabGetInt(SZvCab* cab, const char* key, ASInt32 defaultValue) {
  const SZvCabEntry* e = Find(&cab, key, zvCabTypeInt);
  return e ? e->value.intValue : defaultValue;
}
ASUns32 ZvCabGetUns(SZvCab* cab, const char* key, ASUns32 defaultValue) {
  const SZvCabEntry* e = Find(&cab, key, zvCabTypeUns);
  return e ? e->value.unsValue : defaultValue;
}
ASInt64 ZvCabGetInt64(SZvCab* cab, const char* key, ASInt64 defaultValue) {
  const SZvCabEntry* e = Find(&cab, key, zvCabTypeInt64);
  return e ? e->value.int64Value : defaultValue;
}
ASUns64 ZvCabGetUns64(SZvCab* cab, const char* key, ASUns64 defaultValue) {
  const SZvCabEntry* e = Find(&cab, key, zvCabTypeUns64);
  return e ? e->value.uns64Value : defaultValue;
}
double ZvCabGetDouble(SZvCab* cab, const char* key, double defaultValue) {
  const SZvCabEntry* e = Find(&cab, key, zvCabTypeDouble);
  return e ? e->value.doubleValue : defaultValue;
}
ASAtom ZvCabGetAtom(SZvCab* cab, const char* key, ASAtom defaultValue) {
  const SZvCabEntry* e = Find(&cab, key, zvCabTypeAtom);
  return e ? e->value.atomValue : defaultValue;
}

const char* ZvCabGetString(SZvCab* cab, const char* key) {
  const SZvCabEntry* e = Find(&cab, key, zvCabTypeString);
  // The text is lent: it belongs to the entry and must not be freed by the caller or kept beyond
  // the entry's life.
  return e ? e->value.string : nullptr;
}

const char* ZvCabGetStringR(SZvCab* cab, const char* key) {
  // Looks the key up without a type because two types are accepted. The null atom gives null, so
  // it cannot be mistaken for a name.
  const SZvCabEntry* e = ZvCabFindEntryByKeyRead(&cab, key);
  if (e == nullptr) return nullptr;
  if (e->valueType == zvCabTypeString) return e->value.string;
  if (e->valueType == zvCabTypeAtom && e->value.atomValue != ASAtomNull) return ASAtomGetString(e->value.atomValue);
  return nullptr;
}

const void* ZvCabGetBinary(SZvCab* cab, const char* key, ASUns64* length) {
  const SZvCabEntry* e = Find(&cab, key, zvCabTypeBinary);
  if (e == nullptr) return nullptr;
  // The length is written just when binary data is found; otherwise the caller's variable keeps
  // its old value and should be set beforehand.
  if (length) *length = e->length;
  return e->value.bytes;
}

SZvCab* ZvCabGetCab(SZvCab* cab, const char* key) {
  const SZvCabEntry* e = Find(&cab, key, zvCabTypeCab);
  return e ? e->value.cab : nullptr;
}

void* ZvCabGetPointerNamedType(SZvCab* cab, const char* key, const char* typeName) {
  const SZvCabNamedPointer* rec = FindNamedPointer(cab, key, typeName);
  return rec ? rec->pointer : nullptr;
}

ZvCabFunctionPointer ZvCabGetFunctionPointerNamedType(SZvCab* cab, const char* key, const char* typeName) {
  return reinterpret_cast<ZvCabFunctionPointer>(ZvCabGetPointerNamedType(cab, key, typeName));
}

const char* ZvCabGetPointerType(SZvCab* cab, const char* key) {
  const SZvCabEntry* e = Find(&cab, key, zvCabTypeNamedPointer);
  return (e && e->value.namedPointer) ? ASAtomGetString(e->value.namedPointer->typeName) : nullptr;
}

ZvCabDestroyProc ZvCabGetPointerDestroyProc(SZvCab* cab, const char* key) {
  const SZvCabEntry* e = Find(&cab, key, zvCabTypeNamedPointer);
  return (e && e->value.namedPointer) ? e->value.namedPointer->destroyProc : nullptr;
}

// ---- Take-outs

char* ZvCabDetachString(SZvCab* cab, const char* key) {
  SZvCabEntry* e = Find(&cab, key, zvCabTypeString);
  if (e == nullptr) return nullptr;
  ZvCabVerifyCanWrite(cab);
  char* text = e->value.string;
  // Inline text lies behind its entry or in the bulk block and cannot be freed by itself, so the
  // caller gets a fresh copy; other text is handed over as it is. The copy is made before the
  // entry is dropped, so a failed allocation leaves the string stored.
  if (text == nullptr || (e->flags & zvCabEntryStringInline)) {
    const char* from = text ? text : "";
    const std::size_t n = text ? static_cast<std::size_t>(e->length) : 0;
    text = static_cast<char*>(ASmallocWithException(n + 1));
    std::memcpy(text, from, n);
    text[n] = '\0';
  }
  DropEntry(cab, e);
  return text;
}

void* ZvCabDetachBinary(SZvCab* cab, const char* key, ASUns64* length) {
  SZvCabEntry* e = Find(&cab, key, zvCabTypeBinary);
  if (e == nullptr) return nullptr;
  ZvCabVerifyCanWrite(cab);
  // No copy is needed as with strings: binary data has its own allocation even in a bulk-copied
  // cabinet, because ZvCabCloneEntry makes one.
  void* bytes = e->value.bytes;
  if (length) *length = e->length;
  DropEntry(cab, e);
  return bytes;
}

SZvCab* ZvCabDetachCab(SZvCab* cab, const char* key) {
  SZvCabEntry* e = Find(&cab, key, zvCabTypeCab);
  if (e == nullptr) return nullptr;
  ZvCabVerifyCanWrite(cab);
  SZvCab* sub = e->value.cab;
  // ZvCabPutCab refuses a cabinet that has an owner, so without this the caller could not store it
  // again. The result is also null when the entry holds no cabinet.
  if (sub) sub->owner = nullptr;
  DropEntry(cab, e);
  return sub;
}

void* ZvCabDetachPointerNamedType(SZvCab* cab, const char* key, const char* typeName) {
  SZvCab* where = cab;
  if (FindNamedPointer(cab, key, typeName) == nullptr) return nullptr;
  // The check above left cab unmoved, so this second lookup finds the cabinet the entry really
  // lies in. It cannot miss, since the same key and type were just found.
  SZvCabEntry* e = Find(&where, key, zvCabTypeNamedPointer);
  ZvCabVerifyCanWrite(where);
  SZvCabNamedPointer* rec = e->value.namedPointer;
  // Other entries still count on the record, and its destroy procedure will run on the pointer
  // when the last of them goes, so the pointer cannot be given away.
  if (rec->useCount > 1) {
    ZvCabException(kSharedTakeOut);
    return nullptr;
  }
  void* pointer = rec->pointer;
  // Frees the record without running its destroy procedure: from here on the pointer is the
  // caller's to release. DropEntry then clears the entry's stale reference to the record.
  ASfree(rec);
  DropEntry(where, e);
  return pointer;
}

// ---- Whole values and cabinets

ASBool ZvCabSwap(SZvCab* cab, const char* keyA, const char* keyB) {
  if (!ZvCabIsLive(cab) || keyA == nullptr || keyB == nullptr) return false;
  // A text that is no atom cannot be the key of an entry, so the swap ends here without adding
  // atoms. Naming the same key twice succeeds and changes nothing.
  if (!ASAtomExistsForString(keyA) || !ASAtomExistsForString(keyB)) return false;
  SZvCabEntry* a = ZvCabFindEntryByAtom(cab, ASAtomFromString(keyA));
  SZvCabEntry* b = ZvCabFindEntryByAtom(cab, ASAtomFromString(keyB));
  if (a == nullptr || b == nullptr) return false;
  ZvCabVerifyCanWrite(cab);
  ZvCabSwapEntryValues(cab, a, b);
  return true;
}

void ZvCabCopy(SZvCab* source, SZvCab* target) {
  if (!ZvCabIsLive(source) || !ZvCabIsLive(target) || source == target) return;
  // A target emptied of entries can still hold a bulk block. It takes the slower way below,
  // because the exchange would hand that block to the temporary copy.
  if (target->first == nullptr && target->bulkBlock == nullptr) {
    // The whole copy is made first (all of it or, when memory runs out,
    // nothing) and its entries then handed to the target.
    ZvCabPtr copy(ZvCabDup(source));
    if (copy->first == nullptr) return;
    ZvCabVerifyCanWrite(target);
    // The temporary receives the target's empty list in exchange, so its release at the end of the
    // block leaves the moved entries alone.
    std::swap(target->first, copy->first);
    std::swap(target->last, copy->last);
    std::swap(target->firstNamed, copy->firstNamed);
    std::swap(target->bulkBlock, copy->bulkBlock);
    // The direct sub-cabinets still name the temporary as owner, which is about to be freed.
    // Deeper ones are owned by their own parents, which have not moved, so one level is enough.
    for (SZvCabEntry* e = target->first; e; e = e->next)
      if (e->valueType == zvCabTypeCab && e->value.cab) e->value.cab->owner = target;
    ZvCabDropKeyIndex(target);
    target->lookupCache = nullptr;
    return;
  }
  // A target with content is filled entry by entry, so this way is not all or nothing: if a clone
  // or a link raises, the entries linked before it stay. The clone is let go after linking, so an
  // error in the link still releases it.
  ZvCabConstEnumEntries(source, [&](SZvCabEntry* e) {
    ZvCabEntryPtr clone = ZvCabCloneEntry(e, target);
    ZvCabLinkEntryByAtom(target, clone.get(), e->key);
    clone.release();
    return true;
  });
}

SZvCab* ZvCabDup(SZvCab* cab) {
  ZvCabPtr dup(ZvCabNewInner());
  // A null source gives a new empty cabinet, so the caller receives one to own in this case too.
  if (cab == nullptr) return dup.release();
  if (cab->magic != kZvCabMagic) {
    ZvCabException(kDupOfDead);
    return dup.release();
  }
  std::vector<SCopyToMake> waiting;  // allocates only for a cabinet that holds cabinets
  BulkCopy(cab, dup.get(), waiting);
  // The last one queued is filled first. If A holds B and C, and B holds D, then C is filled, then
  // B, which queues D, then D. The order does not matter, because each target already hangs in its
  // parent.
  while (!waiting.empty()) {
    // Taken by value and removed before the call, since BulkCopy may append to the vector and move
    // its elements.
    const SCopyToMake next = waiting.back();
    waiting.pop_back();
    BulkCopy(next.source, next.target, waiting);
  }
  return dup.release();
}
