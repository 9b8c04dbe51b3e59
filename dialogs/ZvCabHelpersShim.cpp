// TEMPORARY: see ZvCabHelpersShim.h.
#include "dialogs/ZvCabHelpersShim.h"

#include <cstring>
#include <string>

#include "host/api/HostCalls.h"

namespace {
// State of one search through FindMember. With byAtom set, a member matches by its "E" atom;
// otherwise by the string under field. The key is filled in only by the string search.
struct Walk {
  SZvCab* found = nullptr;
  const char* field = nullptr;
  const char* value = nullptr;
  ASAtom key = ASAtomNull;
  bool byAtom = false;
  ASAtom atom = ASAtomNull;
};

// Answers 0 to end the enumeration at the first match and 1 to go on; entries that are not
// cabinets are passed over.
ASInt32 FindMember(SZvCab* cab, const char* key, EZvCabValueType type, void* user) {
  auto* w = static_cast<Walk*>(user);
  if (type != zvCabTypeCab) return 1;
  SZvCab* member = ZvCabGetCab(cab, key);
  if (w->byAtom) {
    // The type is tested first so that a member without "E" does not match a search for
    // ASAtomNull.
    if (ZvCabGetType(member, "E") == zvCabTypeAtom && ZvCabGetAtom(member, "E", ASAtomNull) == w->atom) {
      w->found = member;
      return 0;
    }
    return 1;
  }
  const char* v = ZvCabGetString(member, w->field);
  if (v && std::strcmp(v, w->value) == 0) {
    w->found = member;
    w->key = ASAtomFromString(key);
    return 0;
  }
  return 1;
}
}  // namespace

ASAtom ZvCabPutCabAnon(SZvCab* cab, SZvCab* sub) {
  ZvCabPutCab(cab, "", sub);
  ASAtom key = ASAtomNull;
  // The key is chosen while putting, so it is read back from the sub-cabinet.
  ZvCabParentKey(sub, &key);
  return key;
}

SZvCab* ZvCabCollGetCab(SZvCab* coll, const char* field, const char* value, ASAtom* key) {
  Walk w;
  w.field = field;
  w.value = value;
  ZvCabConstEnum(coll, FindMember, &w);
  // Set to ASAtomNull when nothing matched.
  if (key) *key = w.key;
  return w.found;
}

ASAtom ZvCabCollAddCab(SZvCab* coll, const char* field, const char* value, SZvCab* member) {
  // The member carries its own search value, so later lookups find it.
  ZvCabPutStringCopy(member, field, value);
  ASAtom key = ASAtomNull;
  if (ZvCabCollGetCab(coll, field, value, &key)) {
    // A member with the same value is replaced under its old key, not added twice.
    ZvCabPutCab(coll, ASAtomGetString(key), member);
    return key;
  }
  return ZvCabPutCabAnon(coll, member);
}

SZvCab* ZvCtlAddListItemToCab(SZvCab* list, const char* caption, ASAtom key) {
  SZvCab* item = ZvCabNewInner();
  ZvCabPutStringCopy(item, "S", caption);
  ZvCabPutAtom(item, "E", key);
  ZvCabPutCab(list, "", item);
  return item;
}

SZvCab* ZvCtlSearchItemListForKey(SZvCab* list, ASAtom key) {
  Walk w;
  w.byAtom = true;
  w.atom = key;
  ZvCabConstEnum(list, FindMember, &w);
  return w.found;
}

SZvCab* ZvCabArrayAppendArray(SZvCab* source, SZvCab* target) {
  // Sub-cabinets are detached from a copy, so the source keeps its own.
  SZvCab* copy = ZvCabDup(source);
  for (int i = 0;; ++i) {
    std::string k = std::to_string(i);
    // Ends at the first missing number: with 0, 1 and 3, entry 3 is not appended.
    if (!ZvCabKnown(copy, k.c_str())) break;
    if (ZvCabGetType(copy, k.c_str()) == zvCabTypeCab) ZvCabPutCab(target, "", ZvCabDetachCab(copy, k.c_str()));
    else if (const char* s = ZvCabGetString(copy, k.c_str())) ZvCabPutStringCopy(target, "", s);
  }
  ZvCabDestroy(copy);
  return target;
}
