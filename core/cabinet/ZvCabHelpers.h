// Shared operations over the cabinet store: moving keys between cabinets,
// double arrays kept as one text value, bytes from hexadecimal, writes at
// numbered keys, anonymous sub-cabinets and collections of sub-cabinets identified by
// a text field.
//
// Missing keys and values of other types give null, -1, the null atom or
// false; nothing is reported. Allocation failures raise out of memory.
#pragma once

#include "core/cabinet/ZvCab.h"

// ---- Keys and values

// Moves the value under key (path allowed) of the source to newKey of the
// target (or the same cabinet), keeping its type and without copying: a
// string, bytes or a sub-cabinet change hands, a named pointer keeps its
// shared record (its destroy procedure still runs once). A missing key or a
// host text object moves nothing. When the target refuses the value (a bad
// path, or a sub-cabinet that would end up inside itself, reported) it stays
// under its old key.
void ZvCabMoveKey(SZvCab* source, SZvCab* target, const char* key, const char* newKey);
// Moves each key of a null-terminated list under the same name; true when at
// least one of them existed in the source.
ASBool ZvCabMoveKeyList(SZvCab* source, SZvCab* target, const char* const* keys);
// True for a null cabinet or one without entries.
ASBool ZvCabIsEmpty(const SZvCab* cab);

// Stores the numbers as one text, each trimmed ("%.4f" without trailing
// zeros) and followed by a blank; no numbers store "".
void ZvCabPutDoubleArray(SZvCab* cab, const char* key, const double* values, ASInt32 count);
// Reads up to max numbers of such a text into values (may be null: only
// counted); *count gets the numbers read. Answers values, or null when the key
// holds no string, a number overflows or text other than numbers remains
// after the max numbers (the count keeps the numbers read).
double* ZvCabGetDoubleArray(SZvCab* cab, const char* key, double* values, ASInt32 max, ASInt32* count);
// Stores the bytes written in hexadecimal (other characters are skipped, a
// last unpaired digit is dropped) as a binary value.
void ZvCabPutBinaryFromHex(SZvCab* cab, const char* key, const char* hex);

// ---- Numbered keys (n formatted with "%d"): writes only; numbered items are
// read by walking them (ZvCabStoredInput.h)

void ZvCabPutStringCopyNumKey(SZvCab* cab, ASInt32 n, const char* text);
void ZvCabRemoveNumKey(SZvCab* cab, ASInt32 n);

// ---- Anonymous sub-cabinets

// Stores (adopts) the sub-cabinet under the next anonymous key; answers the
// key's atom, the null atom when the put was refused.
ASAtom ZvCabPutCabAnon(SZvCab* cab, SZvCab* sub);
// The same, answering the key's number; -1 when the put was refused.
ASInt32 ZvCabPutCabReturnKey(SZvCab* cab, SZvCab* sub);
// Moves every entry of the source whose key begins with a digit to the
// target under new anonymous keys (which take free numbers below the highest
// key first, then go on behind it), in the source's order.
void ZvCabDetachAndAppendNumberedKeys(SZvCab* source, SZvCab* target);

// ---- Collections: members are sub-cabinets identified by the text of a
// named string field (compared byte-wise).

// The first member in key order whose field equals the value (lent), and its
// key in *key when key is not null; null and the null atom when none.
SZvCab* ZvCabCollGetCab(SZvCab* coll, const char* field, const char* value, ASAtom* key);
// Takes that member out (the caller owns it); null when none.
SZvCab* ZvCabCollDetachCab(SZvCab* coll, const char* field, const char* value);
// Sets the member's field to the value and stores (adopts) it under the key
// of the member with that value (which is destroyed) or under the next
// anonymous key; answers the key's atom (the null atom when refused).
ASAtom ZvCabCollAddCab(SZvCab* coll, const char* field, const char* value, SZvCab* member);

// ---- Walking sub-cabinets

// Visits the sub-cabinet entries of a cabinet in key order (a constant
// enumeration: the cabinet must not change meanwhile); fn(key text,
// sub-cabinet) answers false to stop. Nothing for a null cabinet.
template <typename F>
void ForEachSubCab(SZvCab* cab, F&& fn) {
  if (cab == nullptr) return;
  struct Walk {
    F* fn;
    static ASInt32 Proc(SZvCab* c, const char* key, EZvCabValueType type, void* user) {
      if (type != zvCabTypeCab) return 1;
      SZvCab* sub = ZvCabGetCab(c, key);
      return sub == nullptr || (*static_cast<Walk*>(user)->fn)(key, sub) ? 1 : 0;
    }
  } walk{&fn};
  ZvCabConstEnum(cab, &Walk::Proc, &walk);
}
