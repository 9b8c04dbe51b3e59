// Recent-item lists: ordered lists of strings, newest first, limited to a
// maximum, stored under a name in a persistent cabinet so that they survive
// restarts, and shown in pull-downs between fixed items.
#pragma once

#include <memory>

#include "dialogs/ZvCtlTypes.h"

struct SZvCabPersist;
struct SStringMru;

// Converts an entry between its stored form (direction 0: for storing) and
// its displayed form (direction 1: for use). Answers a new text allocated
// with malloc, which the list takes over, or null to keep the entry as it is.
using StringMruTransformProc = char* (*)(SStringMru* list, const char* entry, int direction, void* userData);

enum {
  kStringMruTrimAsPath = 1,  // pull-downs shorten long entries inside, keeping the first folder
  kStringMruStoreOnAdd = 2,  // every addition is written to the settings file
  kStringMruIgnoreCase = 4,  // entries equal but for ASCII case are the same entry
};

struct SStringMru {
  SZvCabPersist* persist;  // not owned
  char* name;              // owned; the list's key in the persistent cabinet
  int maximum;
  int flags;
  SZvCab* list;  // strings under 0, 1, ...: newest at 0
  StringMruTransformProc transform;
  void* transformUserData;
  // The stored list holds a key that is no entry number (named when it was
  // read): it is kept in the file as it is, so the list is never stored over
  // it.
  bool storedDamaged;
};

// A new list; with a persistent cabinet and a name its entries start as the
// list stored there. The caller owns it (DestroyStringMru).
SStringMru* NewStringMru(SZvCabPersist* persist, const char* name, int maximum, int flags);
void DestroyStringMru(SStringMru* list);
struct StringMruDeleter {
  void operator()(SStringMru* list) const { DestroyStringMru(list); }
};
using StringMruPtr = std::unique_ptr<SStringMru, StringMruDeleter>;

// Puts a copy of the string in front (an equal entry moves there; the oldest
// entries go beyond the maximum); stores the list with kStringMruStoreOnAdd.
void StringMruAddString(SStringMru* list, const char* string);
// Index of the first equal entry, -1 when none.
int StringMruGetStringIndex(SStringMru* list, const char* string);
// Number of entries (0 for a null list).
int StringMruCurrentEntries(SStringMru* list);
// The entry at an index (lent), null when none.
const char* StringMruGetString(SStringMru* list, int index);
// Replaces the stored list in the persistent cabinet and writes the file;
// nothing when the stored list holds a damaged key (storedDamaged), which
// stays in the file as it is.
void StringMruCommit(SStringMru* list);
// Sets the transform and converts the current entries for use.
void StringMruSetTransformProc(SStringMru* list, StringMruTransformProc proc, void* userData);
// Appends one item per entry (caption the entry, key its atom).
void StringMruAddStringListToZvCab(SStringMru* list, SZvCab* itemList);

// Adds the pull-down of the list under the parent, with the parameters "E1"
// (items before), "E2" (items after), "E3" (export the caption string),
// "E4" (sizing caption), "E7" (forced width); answers the element.
SZvCtlElem* StringMruUIElement(SStringMru* list, SZvCtlDialog* dialog, SZvCtlElem* parent, std::uint32_t flags,
                               SZvCab* params, const char* exportKey, ZvCtlActionCallback callback, void* userData);
// The element's parameters (its "StringMruUIElement" cabinet).
SZvCab* StringMruUIElementGetParams(SMacDialogInfo* window, SZvCtlElem* elem);
// Rebuilds the element's items from its parameters and the current entries.
void StringMruUIElementRegenerate(SMacDialogInfo* window, SZvCtlElem* elem);
