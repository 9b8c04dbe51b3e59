// Choosing files in dialogs and telling what a PDF file holds.
//
// The file lists are pull-downs of recently used files with a Browse entry
// after them: PDF files ("MRU:File"), data-merge sources ("MRU:DataSource")
// and command-list files ("MRU:XMLFile"). Each list keeps at most 10 entries
// in the main settings store and is written at every addition.
//
// The file information dialog shows a PDF file's page count, PDF/X state and
// the sizes of its pages, built from a page-size scan; the page-size report
// that fills it is also what the page-size monitor shows.
//
// This module sits above the dialog framework's core: it needs the PDF
// services (page-size scan, units), the commands' settings stores and the
// engine's PDF/X description, so it is a library of its own
// (zv_fileinfo) on the shell's floor.
#pragma once

#include <cstddef>
#include <cstdint>

#include "dialogs/ZvCtlTypes.h"
#include "host/api/HostCalls.h"

struct SPageSizesInfo;
struct SStringMru;

// ---- Page-size report ----

// Formatting flags of the size texts. Without any of the three units the
// size is given in the user's current page unit.
enum : int {
  kPageSizeFormatPlain = 0x08,  // the plain format instead of the high-precision one
  kPageSizeFormatInches = 0x10,
  kPageSizeFormatMillimetres = 0x20,
  kPageSizeFormatPoints = 0x40,
  kPageSizeFormatAlsoCurrent = 0x80,  // add the current unit when not already given
};

// Appends " / " when the buffer is not empty, then the size (16.16 fixed
// points) in the unit. The buffer holds at most size - 1 bytes, always
// terminated. Returns buffer.
char* PageSizesInfoAppendOnePageSize(char* buffer, std::size_t size, ASFixed width, ASFixed height, int flags,
                                     ASInt32 unit);
// Empties the buffer, then appends the size in inches, millimetres and points
// as the flags ask, then in the current unit (with kPageSizeFormatAlsoCurrent
// when it is none of those, or when nothing was appended). Returns buffer.
char* PageSizesInfoFormatPageSize(char* buffer, std::size_t size, ASFixed width, ASFixed height, int flags);

// Appends the report lines of the scan to the item list, per run of equal
// sizes: the pages of the run (left out when one range covers the whole
// document; lines wrap after 50 bytes and go on after three blanks), the
// visible size, the trim and bleed sizes when they differ from it, and a
// line "  UserUnit: ..." when the run's user unit is not 1. Returns the list.
SZvCab* FillItemListFromPageSizesInfo(SZvCab* itemList, const SPageSizesInfo* info, int flags);

// ---- File information dialog ----

// Result of the dialog when the user asked for the sizes of all pages.
inline constexpr int kFileInfoAllPagesId = 42;

// The dialog's description for the PDF file at the UTF-8 path, or for the
// front document without one. heading replaces the "File: path" line. A
// document of more than 2000 pages is scanned over its first 1000 only unless
// allPages is set. With a parent the dialog is centred over it. The document
// opened from the path and the scan are kept with the description and
// released when it is freed, which its window does when it closes. The caller
// owns the description until it is run.
SZvCtlDialog* NewFileInfoDialog(const char* path, const char* heading, bool allPages, SMacDialogInfo* parent);

// Runs the dialog modally; when the user asks for all pages it is built again
// over all pages and shown at the same place. Answers the modal result.
int RunModalFileInfoDialogOnPathnameUtf8(const char* path, const char* heading, SMacDialogInfo* parent);

// After-load callback centring the dialog over the parent window (user data).
int FileInfoDialogInitCentre(SMacDialogInfo* window, int controlId, int trigger, void* userData);

// ---- File lists ----

// The three recent lists, made on first use and kept until
// ReleaseFileInfoState; a list whose settings store cannot be had lives in
// memory only.
SStringMru* FileListMru();
SStringMru* DataSourceListMru();
SStringMru* XMLFileListMru();
// Frees the three lists and the dialog's position cabinet (plug-in unload).
void ReleaseFileInfoState();

// A pull-down of recent PDF files, or of data-merge sources when listName is
// "MRU:DataSource", with Browse after the entries; exports the chosen path
// under the key. forcedWidth 0 keeps the natural width. The caller's
// callback sees selection changes and loads. Returns the pull-down.
SZvCtlElem* ZvCtlNewFileListMruElem(SZvCtlDialog* dialog, SZvCtlElem* parent, std::uint32_t flags,
                                    const char* exportKey, int forcedWidth, const char* listName,
                                    ZvCtlActionCallback callback, void* userData);
// The same over the command-list files (XML, or PDF with a command history).
SZvCtlElem* ZvCtlNewXMLFileListMruElem(SZvCtlDialog* dialog, SZvCtlElem* parent, std::uint32_t flags,
                                       const char* exportKey, int forcedWidth, ZvCtlActionCallback callback,
                                       void* userData);
// The lists' own callbacks (user data: the pull-down): the Browse entry is
// never stored as a path, and choosing it asks for a file, puts it in front
// of the list and selects it; a cancelled choice selects the first entry.
int FileListMruElemCallback(SMacDialogInfo* window, int controlId, int trigger, void* userData);
int XMLFileListMruElemCallback(SMacDialogInfo* window, int controlId, int trigger, void* userData);

// Shows the information dialog for the path the dialog holds under the key,
// or the error "uifile.rpt.err.nofile" when none is chosen.
void FileListMruElemInfoClick(SMacDialogInfo* window, const char* key);
// The same as a callback (user data: the key).
int FileListMruElemInfoClickAsCallback(SMacDialogInfo* window, int controlId, int trigger, void* userData);
// Gives the list (and its information control, second, when there is one)
// the tooltip of the path under the key; the hint to click for the file's
// information is added only when there is such a control to click.
void FileListMruElemInfoChanged(SMacDialogInfo* window, const char* key, SZvCtlElem* elem, SZvCtlElem* second);
