// Reading back the page size a picker element exported into a parameter
// cabinet: its type, its blank size (turned to the orientation stored beside
// it), its file, its text, and the template record that the insertion and
// layout code work from.
//
// Under the export key the parameters hold a page-size cabinet (see
// pdf/pagesizes/PageSizeCab.h); beside it, under the key followed by
// "Orientation" (the export key cut to 88 characters), an atom "Tall",
// "Wide" or "Best". Buffers are filled with at most size - 1 bytes and are
// always terminated.
#pragma once

#include <cstddef>
#include <string>

#include "host/api/HostCalls.h"
#include "pdf/pagesizes/PageSizeTemplateSeam.h"

struct SZvCab;

// The key that holds the orientation of the size exported under key.
std::string ExportedPageSizeOrientationKey(const char* key);

// True when the key holds a page-size cabinet with at least one entry.
bool ExportedPageSizeExists(SZvCab* params, const char* key);
// That cabinet (lent, owned by params), or null.
SZvCab* ExportedPageSizeGetPageSizeCab(SZvCab* params, const char* key);
// The size's type; false when there is no size.
bool ExportedPageSizeIsBlankPage(SZvCab* params, const char* key);
bool ExportedPageSizeIsBackground(SZvCab* params, const char* key);
// Width and height in points of a blank size; false (outputs untouched) otherwise.
bool ExportedPageSizeGetBlankSize(SZvCab* params, const char* key, double* width, double* height);
// The orientation atom stored beside a blank size; false when there is none.
bool ExportedPageSizeGetForcedOrientation(SZvCab* params, const char* key, ASAtom* orientation);
// The blank size turned to its orientation: Tall gives the smaller value as
// width, Wide the larger; Best or none leaves it. False for no blank size.
bool ExportedPageSizeGetBlankSizeWithForcedOrientation(SZvCab* params, const char* key, double* width, double* height);

// Clears and fills the template record from the exported size (blank size,
// turned when applyOrientation, as 16.16 saturating at the largest value; or
// background path, range and repeat). False when there is no size, or (with
// an error shown) for a size of another type.
bool ExportedPageSizeFillTemplateInfo(SZvCab* params, const char* key, STemplateInfo* info, bool applyOrientation);
// Stores the record under the key as a new page-size cabinet (replacing what
// was there); an empty name stores an unnamed size.
void ExportPageSizeFromTemplateInfo(SZvCab* params, const char* key, const STemplateInfo* info);
// Sets "Requires" when the size names its file by "Path".
void SetRequiresFromExportedPageSize(SZvCab* params, const char* key);
// The size as text: a background's pages and file, or a blank size in inches
// and millimetres; "unexpected size" and false when there is none.
bool ExportedPageSizeFormat(SZvCab* params, const char* key, bool applyOrientation, char* buffer, std::size_t size);

// The POSIX path of a page-size cabinet's file: the text under pathKey, else
// the device-independent path under diPathKey converted through the host's
// default file system; whole, however long. False (*out empty) when there is
// neither or the conversion gives nothing.
bool GetUtf8PathNameFromDIPathPathPair(SZvCab* cab, const char* diPathKey, const char* pathKey, std::string* out);
