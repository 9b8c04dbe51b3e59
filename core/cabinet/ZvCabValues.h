// Typed values of the cabinet store: puts, gets, take-outs, named pointers,
// swapping, copying and duplicating.
//
// Every put takes a key path ("" = the next anonymous key), replaces any
// value under that key and creates missing path levels. Every get reads
// without creating anything and answers the default (or null) when the key is
// missing or holds another type; there is no conversion between types.
// Lent results stay valid until the entry is replaced, removed or destroyed.
#pragma once

#include "core/cabinet/ZvCab.h"

// ---- Puts

void ZvCabPutBool(SZvCab* cab, const char* key, ASBool value);
void ZvCabPutInt(SZvCab* cab, const char* key, ASInt32 value);
void ZvCabPutUns(SZvCab* cab, const char* key, ASUns32 value);
void ZvCabPutInt64(SZvCab* cab, const char* key, ASInt64 value);
void ZvCabPutUns64(SZvCab* cab, const char* key, ASUns64 value);
void ZvCabPutDouble(SZvCab* cab, const char* key, double value);
void ZvCabPutAtom(SZvCab* cab, const char* key, ASAtom value);
void ZvCabPutNull(SZvCab* cab, const char* key);
// Copies the text (null stores "").
void ZvCabPutStringCopy(SZvCab* cab, const char* key, const char* text);
// Adopts a host-allocated text; freed with the entry (at once when the put
// cannot be made). A null text stores "".
void ZvCabPutStringNoCopy(SZvCab* cab, const char* key, char* text);
// Adopts host-allocated bytes; freed with the entry (at once when the put
// cannot be made).
void ZvCabPutBinary(SZvCab* cab, const char* key, void* bytes, ASUns64 length);
// Adopts a free-standing cabinet. A cabinet that already has an owner, or
// that is the target cabinet or one of its ancestors, is refused with the
// report "ZvCab error: cabinet already owned" and stays with the caller; so
// does a cabinet whose put fails on a bad key path.
void ZvCabPutCab(SZvCab* cab, const char* key, SZvCab* sub);
// Stores a pointer with a type name and a destroy procedure (may be null);
// the destroy procedure runs once, when the last entry holding it goes (at
// once when the put cannot be made: dead cabinet, refused path, no memory).
void ZvCabPutPointerNamedType(SZvCab* cab, const char* key, const char* typeName, void* pointer,
                              ZvCabDestroyProc destroyProc);
void ZvCabPutFunctionPointerNamedType(SZvCab* cab, const char* key, const char* typeName, ZvCabFunctionPointer function,
                                      ZvCabDestroyProc destroyProc);

// ---- Gets

ASBool ZvCabGetBool(SZvCab* cab, const char* key, ASBool defaultValue);
ASInt32 ZvCabGetInt(SZvCab* cab, const char* key, ASInt32 defaultValue);
ASUns32 ZvCabGetUns(SZvCab* cab, const char* key, ASUns32 defaultValue);
ASInt64 ZvCabGetInt64(SZvCab* cab, const char* key, ASInt64 defaultValue);
ASUns64 ZvCabGetUns64(SZvCab* cab, const char* key, ASUns64 defaultValue);
double ZvCabGetDouble(SZvCab* cab, const char* key, double defaultValue);
ASAtom ZvCabGetAtom(SZvCab* cab, const char* key, ASAtom defaultValue);
// The stored text (lent); null when missing or not a string.
const char* ZvCabGetString(SZvCab* cab, const char* key);
// The stored string, else the string of a stored atom (not the null atom), else null.
const char* ZvCabGetStringR(SZvCab* cab, const char* key);
// The stored bytes (lent) and their count (written only when found); null otherwise.
const void* ZvCabGetBinary(SZvCab* cab, const char* key, ASUns64* length);
// The stored sub-cabinet (lent, still owned by its entry); null otherwise.
SZvCab* ZvCabGetCab(SZvCab* cab, const char* key);
// The pointer, only when stored under the same type name; null otherwise.
void* ZvCabGetPointerNamedType(SZvCab* cab, const char* key, const char* typeName);
ZvCabFunctionPointer ZvCabGetFunctionPointerNamedType(SZvCab* cab, const char* key, const char* typeName);
// The type name of a named pointer (null when not one).
const char* ZvCabGetPointerType(SZvCab* cab, const char* key);
// The destroy procedure of a named pointer (null when none or not one).
ZvCabDestroyProc ZvCabGetPointerDestroyProc(SZvCab* cab, const char* key);

// ---- Take-outs: the entry goes and the caller owns the value; null when
// the key is missing or holds another type.

// A host-allocated text; free it with ASfree.
char* ZvCabDetachString(SZvCab* cab, const char* key);
// Host-allocated bytes; free them with ASfree.
void* ZvCabDetachBinary(SZvCab* cab, const char* key, ASUns64* length);
// The sub-cabinet, now free-standing; the caller destroys it.
SZvCab* ZvCabDetachCab(SZvCab* cab, const char* key);
// The pointer of a named pointer stored under the type name (null when the
// type name differs); the destroy procedure is not called and the caller
// takes over the pointer. A pointer that other entries still share (after a
// copy) cannot be handed over alone: it is reported, null is answered and
// the entry stays, so the pointer is never destroyed twice.
void* ZvCabDetachPointerNamedType(SZvCab* cab, const char* key, const char* typeName);

// ---- Whole values and cabinets

// Exchanges the values of two top-level keys (plain keys, not paths); false
// when either is missing.
ASBool ZvCabSwap(SZvCab* cab, const char* keyA, const char* keyB);
// Copies every entry of the source into the target, replacing same keys and
// keeping the others. Sub-cabinets are duplicated, named pointers shared.
void ZvCabCopy(SZvCab* source, SZvCab* target);
// A new free-standing deep copy; the caller owns it. A dead cabinet is
// reported and gives an empty cabinet.
SZvCab* ZvCabDup(SZvCab* cab);
