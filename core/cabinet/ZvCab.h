// The cabinet store: the system's universal data type.
//
// A cabinet (SZvCab) is an ordered collection of entries; each entry has a
// key (a host atom) and one typed value, and a value may itself be a cabinet,
// so cabinets form trees. Numeric keys (one to nine decimal digits) come
// first, ascending by number, then named keys ascending by byte order.
// A key path "a:b:c" names key c of the cabinet under b of the cabinet
// under a; writes create the missing levels, reads never create anything.
// The empty key on a write means the next anonymous key (a fresh number).
//
// This header holds the records and the store itself (creation, lookup,
// removal, enumeration); the typed values (puts, gets, take-outs, named
// pointers, swap, copy) are in ZvCabValues.h, which is included at the end so
// that one include gives the whole store.
//
// Misuse that is not fatal (a dead cabinet, a write during a constant
// enumeration, a cabinet stored twice) is reported through ErrMessageUTF8 and
// the operation goes on as documented; allocation failure raises
// genExceptionOutOfMemory. Cabinets are used on the main thread only.
#pragma once

#include <memory>

#include "host/api/ASTypes.h"

// Value types of an entry. zvCabTypeNone only ever answers ZvCabGetType for
// a missing key.
enum EZvCabValueType : ASUns8 {
  zvCabTypeNone = 0,
  zvCabTypeBool = 1,
  zvCabTypeInt = 2,
  zvCabTypeAtom = 3,
  zvCabTypeDouble = 4,
  zvCabTypeString = 5,
  zvCabTypeASText = 6,  // host text object; no put stores one, but one is released and copied
  zvCabTypeBinary = 7,
  zvCabTypeNamedPointer = 8,
  zvCabTypeCab = 9,
  zvCabTypeNull = 10,
  zvCabTypeUns = 11,
  zvCabTypeInt64 = 12,
  zvCabTypeUns64 = 13,
};

// Magic numbers checked before a record is used.
inline constexpr ASUns32 kZvCabMagic = 0x839A1738;       // a live cabinet
inline constexpr ASUns32 kZvCabMagicDead = 0x73A19260;   // left in a destroyed cabinet
inline constexpr ASUns32 kZvCabEntryMagic = 0x839A1737;  // a live entry (0 once destroyed)

// Entry flags.
enum : ASUns8 {
  zvCabEntryNotVisited = 1,    // not yet visited by the running ZvCabEnum
  zvCabEntryStringInline = 2,  // string bytes lie behind the entry or in the bulk block
  zvCabEntryInBulk = 4,        // the entry lies in its cabinet's bulk block
  zvCabEntryNumeric = 8,       // the key is numeric
};

// Destroy procedure of a named pointer: receives the stored pointer.
using ZvCabDestroyProc = void (*)(void* pointer);
// A function pointer stored as a named pointer.
using ZvCabFunctionPointer = void (*)();

// The record behind a named pointer, shared by every entry that holds it.
struct SZvCabNamedPointer {
  void* pointer;
  ZvCabDestroyProc destroyProc;  // may be null
  ASInt32 useCount;              // 1 when created; one per entry holding it
  ASAtom typeName;               // atom of the type-name string ("ZvCab", ...)
};

struct SZvCab;

struct SZvCabEntry {
  ASUns32 magic;
  SZvCabEntry* next;
  SZvCabEntry* previous;
  ASUns8 valueType;  // an EZvCabValueType
  ASUns8 flags;
  ASAtom key;
  ASInt32 numericKey;  // the key's number, -1 for a named key
  union {
    ASBool boolValue;
    ASAtom atomValue;
    ASInt32 intValue;
    ASUns32 unsValue;
    ASInt64 int64Value;
    ASUns64 uns64Value;
    double doubleValue;
    char* string;
    void* bytes;
    SZvCabNamedPointer* namedPointer;
    SZvCab* cab;
    ASText text;
  } value;
  ASUns64 length;  // strings: bytes without the terminator; binary: bytes
};

// Index of a cabinet's named keys, made when a search first has to walk many
// of them (see ZvCab.cpp); null for small cabinets.
struct ZvCabKeyIndex;

struct SZvCab {
  ASUns32 magic;
  SZvCabEntry* first;
  SZvCabEntry* last;
  SZvCabEntry* firstNamed;   // first entry whose key is not numeric
  SZvCabEntry* lookupCache;  // entry last found by a numeric read
  SZvCab* owner;             // cabinet whose entry holds this one as its value
  ASUns32 anonCounter;       // where the search for the next anonymous key starts
  ASInt32 constEnumDepth;    // constant enumerations running on this cabinet
  void* bulkBlock;           // block of a bulk copy into this cabinet
  // Entries unlinked while a constant enumeration runs on this cabinet: kept
  // (not freed) until the outermost walk ends, so the walk never stands on
  // freed memory.
  SZvCabEntry* deferredEntries;
  // Set when the cabinet was destroyed while being walked; the outermost walk
  // destroys it when it ends.
  ASBool destroyWhenWalksEnd;
  ZvCabKeyIndex* keyIndex;  // owned; kept in step with the links once made
};

// Procedure of the enumerations: answers nonzero to go on, 0 to stop.
using ZvCabEnumProc = ASInt32 (*)(SZvCab* cab, const char* key, EZvCabValueType type, void* user);

// ---- Creation and destruction

// A new empty cabinet; the caller owns it. Raises out of memory.
SZvCab* ZvCabNewInner();

// Destroys the cabinet and everything it owns. A null cabinet is a no-op; a
// cabinet stored in another one (it has an owner) or a dead one is reported
// and left alone.
void ZvCabDestroy(SZvCab* cab);

// Deleter so that C++ code can hold a free-standing cabinet in a unique_ptr.
struct ZvCabDeleter {
  void operator()(SZvCab* cab) const { ZvCabDestroy(cab); }
};
using ZvCabPtr = std::unique_ptr<SZvCab, ZvCabDeleter>;

// Unlinks and destroys every entry; the cabinet stays live.
void ZvCabMakeEmpty(SZvCab* cab);

// ---- Lookup and removal (key paths allowed)

// Number of top-level entries.
ASInt32 ZvCabNumEntries(const SZvCab* cab);
// The entry's value type; zvCabTypeNone when the key (path) is missing.
EZvCabValueType ZvCabGetType(SZvCab* cab, const char* key);
// True when the key (path) exists with any type.
ASBool ZvCabKnown(SZvCab* cab, const char* key);
// Unlinks and destroys the entry; nothing when missing.
void ZvCabRemove(SZvCab* cab, const char* key);
// True and the atom of the owner's entry holding this cabinet; false for a
// free-standing cabinet.
ASBool ZvCabParentKey(SZvCab* cab, ASAtom* key);

// ---- Enumeration (top-level entries in key order)

// Visits every entry present when the walk starts; the procedure may store,
// replace and remove entries of the cabinet. Added entries are not visited,
// removed ones are not visited.
void ZvCabEnum(SZvCab* cab, ZvCabEnumProc proc, void* user);
// Read-only walk. A write to the cabinet during it is reported; the write is
// carried out, but the entries it unlinks are freed only when the walk ends.
void ZvCabConstEnum(SZvCab* cab, ZvCabEnumProc proc, void* user);

// ---- Keys and reports

// The number of a numeric key (1 to 9 decimal digits), -1 for a named key.
ASInt32 ZvCabGetNumericKeyFromString(const char* text);
// Reports a write during a constant enumeration when one runs on the cabinet.
void ZvCabVerifyCanWrite(SZvCab* cab);
// The store's report of an internal fault (ErrMessageUTF8 of the text).
void ZvCabException(const char* text);

// Longest part of a key path in front of a colon, in bytes. A longer part is
// reported and the operation finds or stores nothing.
inline constexpr ASSize_t kZvCabMaxPathPart = 511;
// Most parts of a key path: each part in front of a colon is a level of
// nested cabinets (and a name), so a path of more parts is reported and
// refused as a part too long is. A path reaches the deepest value a stored
// form may hold: 100 levels and the key in the last.
inline constexpr ASSize_t kZvCabMaxPathParts = 101;
// The levels of nested cabinets a key path passes through on its way to its
// last part: the number of its colons (0 for a plain key or null).
ASSize_t ZvCabKeyPathLevels(const char* key);

#include "core/cabinet/ZvCabValues.h"
