// Shared operations over the cabinet store: moving keys, double arrays,
// bytes from hexadecimal, numbered keys, anonymous sub-cabinets and
// collections.
#include "core/cabinet/ZvCabHelpers.h"

#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/cabinet/ZvCabArrayIndex.h"
#include "core/cabinet/ZvCabInternal.h"
#include "core/glue/HostGlue.h"
#include "core/glue/Holders.h"
#include "core/mfutil/MFUtil.h"
#include "host/api/HostCalls.h"

namespace {

// Builds compound operations out of the store's lookup, link and put calls. Where a value changes
// place, the code works on the entries themselves: the old entry is emptied and a sub-cabinet's
// owner cleared before the entry is destroyed, so that the value outlives it. Numbered keys become
// decimal text and go through the ordinary keyed calls. The anonymous and collection puts read
// from the sub-cabinet's owner afterwards whether it was taken, and derive the key they answer
// from that.
constexpr const char* kAlreadyOwned = "ZvCab error: cabinet already owned";

std::string NumKey(ASInt32 n) { return std::to_string(n); }

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The atom of the key under which the sub-cabinet landed in cab, or the null
// atom when it did not land there.
ASAtom KeyOfSubIn(SZvCab* cab, SZvCab* sub) {
  ASAtom key = ASAtomNull;
  if (sub == nullptr || sub->owner != cab || !ZvCabParentKey(sub, &key)) return ASAtomNull;
  return key;
}

}  // namespace

// ---- Keys and values

void ZvCabMoveKey(SZvCab* source, SZvCab* target, const char* key, const char* newKey) {
  // The key may be a path, so the lookup sets where to the cabinet that really holds the entry;
  // unlinking and putting back must use that one, not source.
  SZvCab* where = source;
  SZvCabEntry* e = ZvCabFindEntryByKeyRead(&where, key);
  if (e == nullptr || e->valueType == zvCabTypeASText || !ZvCabIsLive(target)) return;
  if (e->valueType == zvCabTypeCab && e->value.cab) {
    // A cabinet cannot move into itself or below itself.
    for (SZvCab* c = target; c; c = c->owner) {
      if (c == e->value.cab) {
        ZvCabException(kAlreadyOwned);
        return;
      }
    }
  }
  // The value moves into a new entry; anything that can raise happens
  // before the source entry changes.
  ZvCabEntryPtr holder(NewZvCabEntry());
  // An inline string lives with its entry and would go with it, so it is copied to a block of its
  // own. A null string becomes an empty one.
  if (e->valueType == zvCabTypeString && (e->value.string == nullptr || (e->flags & zvCabEntryStringInline))) {
    const std::size_t n = e->value.string ? static_cast<std::size_t>(e->length) : 0;
    char* text = static_cast<char*>(ASmallocWithException(n + 1));
    if (n) std::memcpy(text, e->value.string, n);
    text[n] = '\0';
    holder->value.string = text;
    holder->length = n;
  } else {
    holder->value = e->value;
    holder->length = e->length;
  }
  ZvCabVerifyCanWrite(where);
  const ASAtom oldKey = e->key;
  const EZvCabValueType type = static_cast<EZvCabValueType>(e->valueType);
  SZvCab* sub = type == zvCabTypeCab ? e->value.cab : nullptr;
  // From here until it is linked again the sub-cabinet has no owner; each way out below has to set
  // one.
  if (sub) sub->owner = nullptr;
  // The source entry goes without releasing the value it handed over.
  e->valueType = zvCabTypeNull;
  e->flags &= static_cast<ASUns8>(~zvCabEntryStringInline);
  ZvCabUnlinkAndDestroyEntry(where, e);
  // The type is set only now that the source entry has given the value up, so the two entries
  // never both claim it.
  holder->valueType = type;
  SZvCab* landed = nullptr;
  {
    // Runs when linking raises: the entry goes back under its old key, and the holder lets go
    // because the list has it again.
    auto restore = OnFailure([&] {
      ZvCabLinkEntryByAtom(where, holder.get(), oldKey);  // back where it was
      if (sub) sub->owner = where;
      holder.release();
    });
    landed = ZvCabLinkEntryByKey(target, holder.get(), newKey);
  }
  // No cabinet took the entry, for instance because of a bad path, so it returns to where it came
  // from.
  if (landed == nullptr) {
    ZvCabLinkEntryByAtom(where, holder.get(), oldKey);
    landed = where;
  }
  // The owner is the cabinet the entry landed in, which a path in newKey can place below target.
  if (sub) sub->owner = landed;
  holder.release();
}

ASBool ZvCabMoveKeyList(SZvCab* source, SZvCab* target, const char* const* keys) {
  if (keys == nullptr) return false;
  bool any = false;
  for (; *keys; ++keys) {
    // Asked beforehand because the move itself gives no result; a key that exists but is refused
    // by the target still counts.
    if (ZvCabKnown(source, *keys)) {
      any = true;
      ZvCabMoveKey(source, target, *keys, *keys);
    }
  }
  return any;
}

ASBool ZvCabIsEmpty(const SZvCab* cab) { return cab == nullptr || cab->first == nullptr; }

void ZvCabPutDoubleArray(SZvCab* cab, const char* key, const double* values, ASInt32 count) {
  std::string text;
  char number[64];
  for (ASInt32 i = 0; values && i < count; ++i) {
    // The values 1.5 and 2 give "1.5 2 "; the reader skips the last blank.
    text += TrimDouble(values[i], number, sizeof number);
    text += ' ';
  }
  ZvCabPutStringCopy(cab, key, text.c_str());
}

double* ZvCabGetDoubleArray(SZvCab* cab, const char* key, double* values, ASInt32 max, ASInt32* count) {
  ASInt32 read = 0;
  if (count) *count = 0;
  const char* p = ZvCabGetString(cab, key);
  if (p == nullptr) return nullptr;
  // strtod sets errno on a range error but does not clear it on success, so it is cleared before
  // each number.
  errno = 0;
  while (read < max) {
    while (IsBlank(*p)) ++p;
    if (*p == '\0') break;
    char* end = nullptr;
    const double v = std::strtod(p, &end);
    // Nothing could be read as a number here; the leftover text makes the last line answer null,
    // while the count stays. "1 2 x" gives a count of 2 and null.
    if (end == p) break;
    // Only an overflow is an error; an underflow to (nearly) zero reads as that number.
    if (errno == ERANGE && std::isinf(v)) return nullptr;
    errno = 0;
    if (values) values[read] = v;
    ++read;
    if (count) *count = read;
    p = end;
  }
  while (IsBlank(*p)) ++p;
  // When values is null the answer is null in any case, so a caller that only counts has to look
  // at the count.
  return *p == '\0' ? values : nullptr;
}

void ZvCabPutBinaryFromHex(SZvCab* cab, const char* key, const char* hex) {
  if (hex == nullptr) hex = "";
  std::size_t digits = 0;
  // Counts the digits first to size the block: "4A 6" has three digits and makes one byte, 0x4A.
  for (const char* p = hex; *p; ++p) digits += HexValue(*p) >= 0;
  const std::size_t n = digits / 2;
  auto* bytes = static_cast<ASUns8*>(ASmallocWithException(n));
  std::size_t made = 0;
  // Holds the first digit of a pair until the second arrives; -1 means that none is waiting, so
  // skipped characters may stand between the two.
  int high = -1;
  for (const char* p = hex; *p && made < n; ++p) {
    const int v = HexValue(*p);
    if (v < 0) continue;
    if (high < 0) {
      high = v;
    } else {
      bytes[made++] = static_cast<ASUns8>((high << 4) | v);
      high = -1;
    }
  }
  ZvCabPutBinary(cab, key, bytes, n);
}

namespace {

// True when the format holds exactly one conversion and it takes an int
// ("%%" aside), so that formatting cannot read a missing argument.
bool HoldsOneIntConversion(const char* format) {
  int conversions = 0;
  for (const char* p = format; *p; ++p) {
    if (*p != '%') continue;
    if (*++p == '%') continue;
    while (*p && std::strchr("-+ #0", *p)) ++p;
    while (*p >= '0' && *p <= '9') ++p;
    if (*p == '.') {
      ++p;
      while (*p >= '0' && *p <= '9') ++p;
    }
    // The end is tested first because strchr would also find the terminating zero. A '*' width or
    // a length such as in "%ld" is refused here too, as either would want other arguments than one
    // int.
    if (*p == '\0' || std::strchr("diouxXc", *p) == nullptr) return false;
    ++conversions;
  }
  return conversions == 1;
}

}  // namespace

const char* ZvCabKeyFromIntFormat(const char* format, ASInt32 n) {
  static std::string key;
  if (format == nullptr || !HoldsOneIntConversion(format)) {
    key.clear();
    return key.c_str();
  }
  // This first call only measures. For "k%03d" and 7 it gives 4, so the buffer takes 5 characters
  // with the terminator, and the resize leaves "k007".
  const int size = std::snprintf(nullptr, 0, format, n);
  if (size < 0) {
    key.clear();
    return key.c_str();
  }
  key.assign(static_cast<std::size_t>(size) + 1, '\0');
  std::snprintf(key.data(), key.size(), format, n);
  key.resize(static_cast<std::size_t>(size));
  return key.c_str();
}

// ---- Numbered keys

SZvCab* ZvCabGetCabNumKey(SZvCab* cab, ASInt32 n) { return ZvCabGetCab(cab, NumKey(n).c_str()); }
const char* ZvCabGetStringNumKey(SZvCab* cab, ASInt32 n) { return ZvCabGetString(cab, NumKey(n).c_str()); }
void ZvCabPutStringCopyNumKey(SZvCab* cab, ASInt32 n, const char* text) {
  ZvCabPutStringCopy(cab, NumKey(n).c_str(), text);
}
void ZvCabRemoveNumKey(SZvCab* cab, ASInt32 n) { ZvCabRemove(cab, NumKey(n).c_str()); }
ASBool ZvCabKnownNumKey(SZvCab* cab, ASInt32 n) { return ZvCabKnown(cab, NumKey(n).c_str()); }

// ---- Anonymous sub-cabinets

namespace {

// Stores the sub-cabinet under the next anonymous key; false when refused.
bool PutAnon(SZvCab* cab, SZvCab* sub) {
  // An owned sub-cabinet must leave here: if it already sat in cab, the owner test at the end
  // would take the refused put for a success.
  if (sub == nullptr || sub->owner != nullptr) {
    ZvCabPutCab(cab, "", sub);  // reports the refusal
    return false;
  }
  ZvCabPutCab(cab, "", sub);
  return sub->owner == cab;
}

}  // namespace

ASAtom ZvCabPutCabAnon(SZvCab* cab, SZvCab* sub) {
  if (!PutAnon(cab, sub)) return ASAtomNull;
  // The counter stands one past the key just used, so nothing may be stored in cab between the put
  // and this line. A counter of 4 means key "3".
  return ASAtomFromString(std::to_string(cab->anonCounter - 1).c_str());
}

ASInt32 ZvCabPutCabReturnKey(SZvCab* cab, SZvCab* sub) {
  if (!PutAnon(cab, sub)) return -1;
  return static_cast<ASInt32>(cab->anonCounter - 1);
}

void ZvCabDetachAndAppendNumberedKeys(SZvCab* source, SZvCab* target) {
  struct Move {
    SZvCab* target;
  } move{target};
  ZvCabEnum(
      source,
      [](SZvCab* cab, const char* key, EZvCabValueType, void* user) -> ASInt32 {
        // Only the first character decides, so a key such as "3a" moves too and gets a new number.
        // The empty new key asks for an anonymous one.
        if (key[0] >= '0' && key[0] <= '9') ZvCabMoveKey(cab, static_cast<Move*>(user)->target, key, "");
        return 1;
      },
      &move);
}

// ---- Collections

SZvCab* ZvCabCollGetCab(SZvCab* coll, const char* field, const char* value, ASAtom* key) {
  SZvCab* found = nullptr;
  ASAtom foundKey = ASAtomNull;
  if (value != nullptr) {
    ZvCabConstEnumEntries(coll, [&](SZvCabEntry* e) {
      if (e->valueType != zvCabTypeCab || e->value.cab == nullptr) return true;
      const char* text = ZvCabGetString(e->value.cab, field);
      if (text == nullptr || std::strcmp(text, value) != 0) return true;
      found = e->value.cab;
      foundKey = e->key;
      return false;
    });
  }
  // Written on a miss as well, so the caller never keeps an old atom.
  if (key) *key = foundKey;
  return found;
}

SZvCab* ZvCabCollDetachCab(SZvCab* coll, const char* field, const char* value) {
  SZvCab* member = ZvCabCollGetCab(coll, field, value, nullptr);
  if (member == nullptr) return nullptr;
  SZvCabEntry* e = nullptr;
  // Looks for the entry by the member's address, since unlinking needs the entry itself and not
  // its key.
  for (SZvCabEntry* x = coll->first; x && !e; x = x->next) {
    if (x->valueType == zvCabTypeCab && x->value.cab == member) e = x;
  }
  ZvCabVerifyCanWrite(coll);
  // Both links are cut before the entry is destroyed; otherwise the member would go with it
  // instead of passing to the caller.
  member->owner = nullptr;
  e->valueType = zvCabTypeNull;
  ZvCabUnlinkAndDestroyEntry(coll, e);
  return member;
}

ASAtom ZvCabCollAddCab(SZvCab* coll, const char* field, const char* value, SZvCab* member) {
  if (!ZvCabIsLive(coll) || member == nullptr) return ASAtomNull;
  ZvCabPutStringCopy(member, field, value);
  ASAtom key = ASAtomNull;
  // The lookup leaves key at the null atom when no member has the value, or when value is null;
  // the member is then added instead of replacing one.
  ZvCabCollGetCab(coll, field, value, &key);
  // Under the key of the member with that value (which goes), else under the
  // next anonymous key. The put refuses a member that is already owned.
  ZvCabPutCab(coll, key == ASAtomNull ? "" : ASAtomGetString(key), member);
  return KeyOfSubIn(coll, member);
}
