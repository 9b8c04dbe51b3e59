// Internal operations of the cabinet store that the typed values, the
// helpers and the arrays build on. Not for use outside core/cabinet/.
#pragma once

#include <functional>

#include "core/cabinet/ZvCab.h"

// A zeroed entry with the live magic (and n zeroed bytes behind it). Raises
// out of memory. The caller owns it until it is linked.
SZvCabEntry* NewZvCabEntry();
SZvCabEntry* NewZvCabEntryWithExtraBytes(ASSize_t n);

// Stores the entry under the key path, replacing any entry of that key, and
// answers the cabinet it went into. Answers null when the path is refused (a
// part over kZvCabMaxPathPart bytes, or a dead cabinet); the entry then stays
// the caller's.
SZvCab* ZvCabLinkEntryByKey(SZvCab* cab, SZvCabEntry* entry, const char* key);

// Walks the path for writing, creating missing levels; answers the final
// cabinet and the last part in *lastPart (pointing into key). Null when a part
// is too long (reported) or the cabinet is dead.
SZvCab* ZvCabFindCabByKeyWrite(SZvCab* cab, const char* key, const char** lastPart);

// Finds the entry of a key path without creating anything; *cab is moved to
// the cabinet in which the key was found. Null when missing.
SZvCabEntry* ZvCabFindEntryByKeyRead(SZvCab** cab, const char* key);
// The same, answering the entry only when it has the type.
SZvCabEntry* ZvCabFindEntryByKeyAndTypeRead(SZvCab** cab, const char* key, EZvCabValueType type);
// Top-level entry with exactly this key atom; null when missing.
SZvCabEntry* ZvCabFindEntryByAtom(SZvCab* cab, ASAtom key);
// Top-level numeric entry with this number (the first of equal numbers),
// starting at the lookup cache when it helps; null when missing.
SZvCabEntry* ZvCabFindNumericEntry(SZvCab* cab, ASInt32 number);

// Forgets the index of named keys (made again when needed); for code that
// sets the links of a cabinet directly.
void ZvCabDropKeyIndex(SZvCab* cab);

// Links an entry whose key fields are set at its place in key order.
void ZvCabLinkEntry(SZvCab* cab, SZvCabEntry* entry);
// Unlinks an entry from its cabinet (clears the lookup cache, resets the
// anonymous-key counter).
void ZvCabUnlinkEntry(SZvCab* cab, SZvCabEntry* entry);
// Unlinks and destroys an entry; while a constant enumeration runs on the
// cabinet the record is kept until the walk ends.
void ZvCabUnlinkAndDestroyEntry(SZvCab* cab, SZvCabEntry* entry);
// Releases the value and frees an unlinked entry of the cabinet; a damaged
// or already destroyed entry is reported and left alone.
void ZvCabDestroyEntry(SZvCab* cab, SZvCabEntry* entry);
// Releases the value of an entry of the cabinet; its type becomes null.
void ZvCabSetEntryToNull(SZvCab* cab, SZvCabEntry* entry);
// Recomputes the numeric key and flag 8 from the key atom.
void ZvCabEntryKeyHasChanged(SZvCabEntry* entry);
// Sets the key fields of an entry from a key text.
void ZvCabSetEntryKey(SZvCabEntry* entry, const char* keyText);

// Stores an unlinked entry under a plain key atom of the cabinet (no path),
// replacing the entry of that key. Reports a write during a constant walk.
void ZvCabLinkEntryByAtom(SZvCab* cab, SZvCabEntry* entry, ASAtom key);

// A constant enumeration that hands the visitor the entries themselves;
// the visitor answers false to stop. Same rules as ZvCabConstEnum.
void ZvCabConstEnumEntries(SZvCab* cab, const std::function<bool(SZvCabEntry*)>& visit);

// Frees an entry that was never linked, releasing its value, a sub-cabinet
// included (a caller whose sub-cabinet must survive clears the type first).
void ZvCabFreeUnlinkedEntry(SZvCabEntry* entry);
struct ZvCabUnlinkedEntryDeleter {
  void operator()(SZvCabEntry* entry) const { ZvCabFreeUnlinkedEntry(entry); }
};
using ZvCabEntryPtr = std::unique_ptr<SZvCabEntry, ZvCabUnlinkedEntryDeleter>;

// A copy of an entry's value in a new unlinked entry (key not set). Sub-
// cabinets are duplicated and owned by the target; named pointers with a
// destroy procedure are shared (use count plus one), those without get a
// record of their own. Host text objects are duplicated (ASTextDup). Raises out
// of memory.
ZvCabEntryPtr ZvCabCloneEntry(const SZvCabEntry* source, SZvCab* target);

// Exchanges the values (type, value, length, flag 2) of two entries of the
// cabinet; keys and order stay.
void ZvCabSwapEntryValues(SZvCab* cab, SZvCabEntry* a, SZvCabEntry* b);

// The first numeric entry (entry null) or the one after it; null at the end.
SZvCabEntry* ZvCabFirstOrNextNumericEntry(SZvCab* cab, SZvCabEntry* entry);
// The first named entry (entry null) or the one after it; null at the end.
SZvCabEntry* ZvCabFirstOrNextNonNumericEntry(SZvCab* cab, SZvCabEntry* entry);
// The highest numeric key, -1 when none.
ASInt32 ZvCabHighestNumericKey(const SZvCab* cab);

// True when the cabinet is live; reports nothing.
inline bool ZvCabIsLive(const SZvCab* cab) { return cab != nullptr && cab->magic == kZvCabMagic; }
