// Page-size cabinets and page-size collections. A page-size cabinet
// describes one size a command can make sheets of: a blank size (width and
// height in points) or a background (pages of a PDF file). A collection is a
// cabinet of page-size cabinets under anonymous keys, in order.
//
// Keys of a page-size cabinet: "Type" (atom "Blank" or "Background"; missing
// or unknown reads as Blank), "Name" (absent or empty: anonymous),
// "VELMNoExport" (anonymous sizes made for one use), "Width" and "Height"
// (doubles, points), "Path" (UTF-8) or "DIPath", "From" and "To" (pages from
// 0), "Repeat" (how many last pages repeat; missing: all of From..To),
// "Created" (a PDF date) and "System" (built in: not stored, not deleted,
// not replaced).
//
// Display texts come from the "uicustsz.*" messages with sizes in the
// host's current units; every function that fills a buffer writes at most
// size - 1 bytes and always terminates.
#pragma once

#include <cstddef>

#include "host/api/ASTypes.h"

struct SZvCab;

enum : ASInt32 { kPageSizeBlank = 0, kPageSizeBackground = 1 };

// Two sizes in points are the same size when each dimension differs by less
// than this.
inline constexpr double kPageSizeTolerance = 0.001;

// ---- Making page-size cabinets (the caller owns the result)

// Blank sizes in points, inches or millimetres. An empty or null name makes
// an anonymous size, marked "VELMNoExport" when anonymous is set.
SZvCab* NewPageSizeCabBlankPoints(const char* name, bool anonymous, double width, double height);
SZvCab* NewPageSizeCabBlankInches(const char* name, bool anonymous, double width, double height);
SZvCab* NewPageSizeCabBlankMm(const char* name, bool anonymous, double width, double height);
// Backgrounds over pages from..to of a PDF file, by UTF-8 or
// device-independent path.
SZvCab* NewPageSizeBackgroundFromUtf8Path(const char* name, const char* path, ASInt32 from, ASInt32 to, ASInt32 repeat,
                                          bool anonymous);
SZvCab* NewPageSizeBackgroundFromUtf8DIPath(const char* name, const char* diPath, ASInt32 from, ASInt32 to,
                                            ASInt32 repeat, bool anonymous);

// ---- Reading

ASInt32 PageSizeCabGetType(SZvCab* cab);  // kPageSizeBlank or kPageSizeBackground
bool PageSizeCabIsBlankPage(SZvCab* cab);
bool PageSizeCabIsBackground(SZvCab* cab);
bool PageSizeCabIsSystem(SZvCab* cab);        // false when "System" is absent
bool PageSizeCabIsAnon(SZvCab* cab);          // no name, or an empty one
const char* PageSizeCabGetName(SZvCab* cab);  // lent; null when absent
// "Repeat", or To - From + 1 when it is missing.
ASInt32 PageSizeCabGetRepeat(SZvCab* cab);

// ---- Display texts

// Blank: "name (size)" or the size alone; background: the name, else the
// file's name and its pages.
void PageSizeCabShortFormat(SZvCab* cab, char* out, std::size_t size);
// Blank: "blank sheets of size"; background: the path and how its pages are used.
void PageSizeCabLongFormat(SZvCab* cab, char* out, std::size_t size);
// Backgrounds: what the file's pages are (same size or first page's size,
// tall or wide, how many sheets); blank sizes give an empty text.
void PageSizeCabFeedbackFormat(SZvCab* cab, char* out, std::size_t size);

// ---- Comparison

// Both named (the first not empty) with byte-equal names.
bool PageSizeCabNameEqual(SZvCab* a, SZvCab* b);
// The same size (blank: within kPageSizeTolerance) or the same pages of the same file.
bool PageSizeCabContentsEqual(SZvCab* a, SZvCab* b);
// As PageSizeCabContentsEqual, but blank sizes compare with width and height exchanged.
bool PageSizeCabContentsEqualSwapped(SZvCab* a, SZvCab* b);

// ---- Collection edits (lookups find the last matching entry)

// True when the entry of that name is a System size; false without a name.
bool PageSizeCollectionNameIsSystem(SZvCab* coll, const char* name);
// Removes the entry of that name unless it is System; true when removed.
bool PageSizeCollectionDeleteByName(SZvCab* coll, const char* name);
// Removes the anonymous entry with equal contents unless it is System.
bool PageSizeCollectionDeleteAnonByContents(SZvCab* coll, SZvCab* size);
// Adds the size (the collection takes it), replacing the entry of its name
// in the first free place; a named size with a System name is refused
// (false; the caller keeps it).
bool PageSizeCollectionAddOrReplace(SZvCab* coll, SZvCab* size);
// Adds or replaces a copy of the size whose "Path" is the path (no "DIPath").
bool PageSizeCollectionReplacePath(SZvCab* coll, SZvCab* size, const char* path);
// The same for the entry of that name; false when there is none.
bool PageSizeCollectionReplacePathByName(SZvCab* coll, const char* name, const char* path);
// Appends copies marked System of the source's named entries whose names the
// target does not have yet.
void PageSizeCollAppendAsSystem(SZvCab* from, SZvCab* to);
// Appends copies of every page size of the source (its numeric keys).
void PageSizeCollAppendCopies(SZvCab* from, SZvCab* to);
// Appends copies of the source's named, non-System entries.
void PageSizeCollCopyNamedNonSystem(SZvCab* from, SZvCab* to);
