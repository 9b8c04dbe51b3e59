// Cabinet arrays over the numeric keys of a cabinet.
//
// Structure changes work on runs of neighbouring entries: the entries of the
// indexes n, n+1, ... lie next to each other in the list, so one walk finds
// them all and values move by exchanging them between neighbours. Keys are
// never rewritten except by ZvCabArrayNormalize.
#include "core/cabinet/ZvCabArray.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/cabinet/ZvCabArrayIndex.h"
#include "core/cabinet/ZvCabInternal.h"
#include "core/text/TextCompare.h"
#include "host/api/HostCalls.h"

namespace {

std::string IndexKey(ASInt32 n) { return std::to_string(n); }

bool IsNumeric(const SZvCabEntry* e) { return (e->flags & zvCabEntryNumeric) != 0; }

// The entries of the indexes n, n+1, ... up to the first gap.
std::vector<SZvCabEntry*> RunFrom(SZvCab* arr, ASInt32 n) {
  std::vector<SZvCabEntry*> run;
  if (!ZvCabIsLive(arr) || n < 0) return run;
  for (SZvCabEntry* e = ZvCabFindNumericEntry(arr, n); e && IsNumeric(e) && e->numericKey == n; e = e->next, ++n) {
    run.push_back(e);
  }
  return run;
}

// Every numeric entry, in order.
std::vector<SZvCabEntry*> NumericEntries(SZvCab* arr) {
  std::vector<SZvCabEntry*> entries;
  for (SZvCabEntry* e = ZvCabFirstOrNextNumericEntry(arr, nullptr); e; e = ZvCabFirstOrNextNumericEntry(arr, e)) {
    entries.push_back(e);
  }
  return entries;
}

bool KeyIsAllDigits(const SZvCabEntry* e) {
  const char* s = ASAtomGetString(e->key);
  if (s == nullptr || *s == '\0') return false;
  for (; *s; ++s) {
    if (*s < '0' || *s > '9') return false;
  }
  return true;
}

bool KeyBeginsWithDigit(const SZvCabEntry* e) {
  const char* s = ASAtomGetString(e->key);
  return s && *s >= '0' && *s <= '9';
}

// Takes a sub-cabinet out of its entry; the entry goes.
SZvCab* TakeCabOut(SZvCab* arr, SZvCabEntry* e) {
  SZvCab* sub = e->value.cab;
  if (sub) sub->owner = nullptr;
  e->valueType = zvCabTypeNull;
  e->value.cab = nullptr;
  ZvCabUnlinkAndDestroyEntry(arr, e);
  return sub;
}

// Inserts at n a value just stored at the first free index behind the run.
void InsertStoredAt(SZvCab* arr, std::vector<SZvCabEntry*> run, ASInt32 freeIndex) {
  SZvCabEntry* stored = ZvCabFindNumericEntry(arr, freeIndex);
  if (stored == nullptr) return;
  run.push_back(stored);
  for (std::size_t k = run.size() - 1; k > 0; --k) ZvCabSwapEntryValues(arr, run[k - 1], run[k]);
}

}  // namespace

// ---- Index access

SZvCab* ZvCabArrayGetCab(SZvCab* arr, ASInt32 n) { return ZvCabGetCab(arr, IndexKey(n).c_str()); }

const char* ZvCabArrayGetString(SZvCab* arr, ASInt32 n) { return ZvCabGetString(arr, IndexKey(n).c_str()); }

void* ZvCabArrayGetPointerNamedType(SZvCab* arr, ASInt32 n, const char* typeName) {
  return ZvCabGetPointerNamedType(arr, IndexKey(n).c_str(), typeName);
}

void ZvCabArrayPutCab(SZvCab* arr, ASInt32 n, SZvCab* sub) { ZvCabPutCab(arr, IndexKey(n).c_str(), sub); }

void ZvCabArrayPutPointerNamedType(SZvCab* arr, ASInt32 n, const char* typeName, void* pointer,
                                   ZvCabDestroyProc destroyProc) {
  ZvCabPutPointerNamedType(arr, IndexKey(n).c_str(), typeName, pointer, destroyProc);
}

ASBool ZvCabArrayKnown(SZvCab* arr, ASInt32 n) { return ZvCabKnown(arr, IndexKey(n).c_str()); }

ASBool ZvCabArraySwap(SZvCab* arr, ASInt32 a, ASInt32 b) {
  return ZvCabSwap(arr, IndexKey(a).c_str(), IndexKey(b).c_str());
}

ASInt32 ZvCabArrayMinKey(SZvCab* arr) {
  if (!ZvCabIsLive(arr)) return -1;
  const SZvCabEntry* e = ZvCabFirstOrNextNumericEntry(arr, nullptr);
  return e ? e->numericKey : -1;
}

ASInt32 ZvCabArrayMaxKey(SZvCab* arr) { return ZvCabIsLive(arr) ? ZvCabHighestNumericKey(arr) : -1; }

// ---- Structure changes

void ZvCabArrayInsertCab(SZvCab* arr, ASInt32 n, SZvCab* sub) {
  if (!ZvCabIsLive(arr) || sub == nullptr) return;
  if (n < 0) n = 0;
  std::vector<SZvCabEntry*> run = RunFrom(arr, n);
  const ASInt32 freeIndex = n + static_cast<ASInt32>(run.size());
  ZvCabArrayPutCab(arr, freeIndex, sub);
  if (sub->owner != arr) return;  // refused (reported)
  InsertStoredAt(arr, std::move(run), freeIndex);
}

void ZvCabArrayInsertStringCopy(SZvCab* arr, ASInt32 n, const char* text) {
  if (!ZvCabIsLive(arr)) return;
  if (n < 0) n = 0;
  std::vector<SZvCabEntry*> run = RunFrom(arr, n);
  const ASInt32 freeIndex = n + static_cast<ASInt32>(run.size());
  ZvCabPutStringCopy(arr, IndexKey(freeIndex).c_str(), text);
  InsertStoredAt(arr, std::move(run), freeIndex);
}

void ZvCabArrayDelete(SZvCab* arr, ASInt32 n) {
  std::vector<SZvCabEntry*> run = RunFrom(arr, n);
  if (run.empty()) return;
  ZvCabVerifyCanWrite(arr);
  for (std::size_t k = 0; k + 1 < run.size(); ++k) ZvCabSwapEntryValues(arr, run[k], run[k + 1]);
  ZvCabUnlinkAndDestroyEntry(arr, run.back());
}

void ZvCabArrayDeleteNoNormalize(SZvCab* arr, ASInt32 n) { ZvCabRemove(arr, IndexKey(n).c_str()); }

void ZvCabArrayDeleteRangeNoNormalize(SZvCab* arr, ASInt32 a, ASInt32 b) {
  for (ASInt32 n = b; n >= a && n >= 0; --n) ZvCabArrayDeleteNoNormalize(arr, n);
}

SZvCab* ZvCabArrayNormalize(SZvCab* arr) {
  if (!ZvCabIsLive(arr)) return arr;
  std::vector<SZvCabEntry*> entries = NumericEntries(arr);
  bool normal = true;
  for (std::size_t i = 0; i < entries.size() && normal; ++i) normal = entries[i]->numericKey == static_cast<ASInt32>(i);
  if (normal) return arr;
  ZvCabVerifyCanWrite(arr);
  // Re-key in place: the order of the list already is the order of the items.
  for (std::size_t i = 0; i < entries.size(); ++i) {
    entries[i]->key = ASAtomFromString(std::to_string(i).c_str());
    ZvCabEntryKeyHasChanged(entries[i]);
  }
  arr->anonCounter = static_cast<ASUns32>(entries.size());
  return arr;
}

SZvCab* ZvCabArrayReverse(SZvCab* arr) {
  if (!ZvCabIsLive(arr)) return arr;
  ZvCabArrayNormalize(arr);
  std::vector<SZvCabEntry*> entries = NumericEntries(arr);
  if (entries.size() > 1) ZvCabVerifyCanWrite(arr);
  for (std::size_t i = 0, j = entries.size(); i + 1 < j; ++i, --j)
    ZvCabSwapEntryValues(arr, entries[i], entries[j - 1]);
  return arr;
}

void ZvCabArrayMove(SZvCab* arr, ASInt32 from, ASInt32 to) {
  if (!ZvCabIsLive(arr)) return;
  ZvCabArrayNormalize(arr);
  std::vector<SZvCabEntry*> entries = NumericEntries(arr);
  const auto count = static_cast<ASInt32>(entries.size());
  if (from < 0 || from >= count) return;
  if (to < 0) to = 0;
  if (to >= count) to = count - 1;  // past the end: the item goes to the end
  if (from == to) return;
  ZvCabVerifyCanWrite(arr);
  for (ASInt32 k = from; k < to; ++k) ZvCabSwapEntryValues(arr, entries[k], entries[k + 1]);
  for (ASInt32 k = from; k > to; --k) ZvCabSwapEntryValues(arr, entries[k], entries[k - 1]);
}

ZvCabPtr ZvCabArrayDupSlice(SZvCab* arr, ASInt32 a, ASInt32 b, ASBool keepNamed) {
  if (b < a && !keepNamed) return ZvCabPtr(ZvCabNewInner());
  ZvCabPtr dup(ZvCabDup(arr));
  for (SZvCabEntry* e = dup->first; e;) {
    SZvCabEntry* next = e->next;
    const bool drop = IsNumeric(e) ? (e->numericKey > b || e->numericKey < a) : (!keepNamed && !KeyIsAllDigits(e));
    if (drop) ZvCabUnlinkAndDestroyEntry(dup.get(), e);
    e = next;
  }
  ZvCabArrayNormalize(dup.get());
  return dup;
}

SZvCab* ZvCabArrayAppendArray(SZvCab* source, SZvCab* target) {
  if (!ZvCabIsLive(source) || !ZvCabIsLive(target)) return target;
  // Collected first, so that appending to the source itself stops at its
  // original end.
  std::vector<SZvCabEntry*> items;
  for (SZvCabEntry* e = source->first; e; e = e->next) {
    if (KeyBeginsWithDigit(e)) items.push_back(e);
  }
  for (SZvCabEntry* e : items) {
    ZvCabEntryPtr copy = ZvCabCloneEntry(e, target);
    if (ZvCabLinkEntryByKey(target, copy.get(), "")) copy.release();
  }
  return target;
}

SZvCab* ZvCabArraySortSmartDigitsCompare(SZvCab* arr, const char* field) {
  if (!ZvCabIsLive(arr)) return arr;
  ZvCabPtr result(ZvCabNewInner());
  for (;;) {
    SZvCabEntry* best = nullptr;
    const char* bestText = nullptr;
    ZvCabConstEnumEntries(arr, [&](SZvCabEntry* e) {
      if (e->valueType != zvCabTypeCab) return true;
      const char* text = ZvCabGetString(e->value.cab, field);
      if (text && (best == nullptr || Utf8SmartDigitsCompare(text, bestText) < 0)) {
        best = e;
        bestText = text;
      }
      return true;
    });
    if (best == nullptr) break;
    ZvCabPtr sub(TakeCabOut(arr, best));
    ZvCabPutCab(result.get(), "", sub.get());
    if (sub->owner) sub.release();
  }
  // What is left: items keep their order behind the sorted ones (under new
  // numbers, so that none replaces a sorted item), named keys keep their keys.
  ZvCabArrayAppendArray(arr, result.get());
  for (SZvCabEntry* e = arr->firstNamed; e; e = e->next) {
    if (KeyBeginsWithDigit(e)) continue;  // appended above
    ZvCabEntryPtr copy = ZvCabCloneEntry(e, result.get());
    ZvCabLinkEntryByAtom(result.get(), copy.get(), e->key);
    copy.release();
  }
  ZvCabDestroy(arr);
  return result.release();
}

SZvCab* SortZvCabArrayUsingQSort(SZvCab* arr, ZvCabArrayCompareProc compare) {
  if (!ZvCabIsLive(arr) || compare == nullptr || ZvCabArrayMinKey(arr) < 0) return arr;
  std::vector<SZvCab*> subs;
  // Until stored back, the taken-out cabinets belong to this function.
  struct Holder {
    std::vector<SZvCab*>& subs;
    std::size_t stored = 0;
    ~Holder() {
      for (std::size_t i = stored; i < subs.size(); ++i) ZvCabDestroy(subs[i]);
    }
  } holder{subs};
  for (SZvCabEntry* e : NumericEntries(arr)) {
    if (e->valueType == zvCabTypeCab && e->value.cab) {
      subs.push_back(nullptr);
      subs.back() = TakeCabOut(arr, e);
    }
  }
  if (!subs.empty()) std::qsort(subs.data(), subs.size(), sizeof(SZvCab*), compare);
  for (; holder.stored < subs.size(); ++holder.stored) ZvCabPutCab(arr, "", subs[holder.stored]);
  return arr;
}
