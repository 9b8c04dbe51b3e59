// The page-size picker: the compound dialog element that offers the sizes of
// the page-size collection (a pull-down, optional Tall/Wide/Best radios and a
// feedback line for backgrounds) and stores the chosen size into the
// dialog's values as a page-size cabinet under its export key; and the
// "More choices" dialogs that add a blank size, add a background from a PDF
// file, or delete added sizes.
//
// The testable cores of those dialogs (the item list, finding a stored size
// among the items, adding a blank size, reading a background's range) are
// plain functions here; the dialogs call them.
#pragma once

#include <cstdint>
#include <string>

#include "dialogs/ZvCtlTypes.h"
#include "host/api/HostCalls.h"

struct SZvCab;

// Picker flags.
enum : ASInt32 {
  kPickerMoreChoices = 0x01,    // the list offers "More choices"
  kPickerBlank = 0x02,          // blank sizes
  kPickerBackgrounds = 0x04,    // backgrounds
  kPickerOrientation = 0x08,    // Tall and Wide radios
  kPickerBest = 0x10,           // with 0x08: also Best
  kPickerFixedIds = 0x20,       // radios n+1, n+2, n+4, their page n+3
  kPickerLayoutVariant = 0x40,  // another layout of the orientation row
};
// The usual combinations: blank sizes with Tall and Wide (and More choices),
// the same with backgrounds.
inline constexpr ASInt32 kPickerBlankWithOrientation = 0x0B;
inline constexpr ASInt32 kPickerAllWithOrientation = 0x0F;

// Adds the picker under parent and answers its pull-down (whose control id
// is id). The callback (may be null) hears of each selection change twice:
// before and after the picker's own handling; also when a radio is checked.
SZvCtlElem* ZvCtlElemFromPageSizeCollection(SZvCtlDialog* dialog, std::uint32_t elemFlags, SZvCtlElem* parent,
                                            ASInt32 pickerFlags, short id, const char* exportKey,
                                            ZvCtlActionCallback callback, void* callbackData);

// ---- The item list
// The key of the "More choices" item: "?More choices" when backgrounds are
// offered, else "?More choices2".
const char* PickerMoreChoicesKey(ASInt32 pickerFlags);
// A new item list (the caller owns it): with 0x01 the "More choices" item
// first, then one item per blank size (0x02) or background (0x04) of the
// collection: S its short format, E the atom of that text, "D" a copy of the
// size without "VELMNoExport". Sorted by S in byte order.
SZvCab* PageSizeCollectionMakeItemList(SZvCab* collection, ASInt32 pickerFlags);
// The index of the item a stored size selects (see the rules in the
// source), or -1 when none does. An unnamed stored size equal to a named
// item turned sideways takes that item's name (stored is changed).
int PageSizePickerFindStoredItem(SZvCab* list, SZvCab* stored);

// ---- The "More choices" dialogs
// Runs the chooser and the dialog chosen until one is done or Cancel; true
// when a size was added or deleted. ".AddedKey" in cab names the added size.
bool DoMoreSizesDialog(SZvCab* cab, bool backgroundsAllowed, bool nameRequired);
// Adds a blank size to the stored collection and saves it; ".AddedKey" in
// cab (may be null) becomes the atom of its short format. A size of 0 or
// less ("pagesizes.err.badsize") or a name of a built-in size
// ("pagesizes.err.cannotreplacesystemname") is reported and refused: false,
// nothing added.
bool AddBlankPageSize(SZvCab* cab, const char* name, double width, double height);

// The range of a background from the dialog's choices, for a file of
// pageCount pages: "Top" E1 all pages repeating, E2 all once, E3 the range
// "From".."To" (1-based) with "Inner" E1 repeating, E2 once, E3 the last
// "Repeat" pages repeating. False with *errorKey set when the range is bad
// or the repeat below 1; a repeat longer than the range is cut to it and
// *noteKey set. Outputs are zero-based.
bool BackgroundRangeFromChoices(SZvCab* values, ASInt32 pageCount, ASInt32* from, ASInt32* to, ASInt32* repeat,
                                const char** errorKey, const char** noteKey);
// The page count of a PDF file; -1 when it cannot be opened (reported as the
// failed task "imputil2.task.getpagecount" when report).
ASInt32 PdfFilePageCount(const char* utf8Path, bool report);
// Deletes a size the user chose in the review dialog: a named one by name
// (and saves), an unnamed one as the unnamed entry with the same contents.
// False for built-in sizes and when nothing matched.
bool DeleteChosenPageSize(SZvCab* collection, SZvCab* size);
