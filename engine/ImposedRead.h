// Reading imposed sheets back: walking a sheet's content to find the placed
// pages' marked-content blocks (their order and rectangles on the sheet),
// deleting placed pages, groups, classes or crop marks, and extracting one
// placed page's content.
#pragma once
#include "host/api/HostCalls.h"

// Flags of ScanContentsForImposedPages.
inline constexpr ASInt32 kScanRecord = 0x001;     // store Order and UseBBox in the info entries
inline constexpr ASInt32 kScanDeleteID = 0x002;   // delete the placed page with the wanted ID
inline constexpr ASInt32 kScanExtractID = 0x004;  // write the wanted placed page's content to the file
inline constexpr ASInt32 kScanKnownOnly = 0x010;  // record only IDs the info dictionary holds
inline constexpr ASInt32 kScanDeleteRegmarkID = 0x020;
inline constexpr ASInt32 kScanDeleteRegmarks = 0x040;  // delete every top-level crop-mark block
inline constexpr ASInt32 kScanDeleteGroup = 0x080;     // delete placed pages whose /GroupID is the text
inline constexpr ASInt32 kScanDeleteClass = 0x100;     // delete placed pages whose /Class is the text

// Walks the page's content (writable when a delete bit is set, and then the
// page gets the remaining statements). With 0x002, 0x004, 0x080 or 0x100:
// 1 when a block was found and acted on, else 0; otherwise the number of
// blocks recorded, negated when an entry had to be made for an unknown ID.
ASInt32 ScanContentsForImposedPages(PDPage page, ASInt32 flags, CosObj info, ASAtom id, const char* text, ASFile out);

// *info: direct copies of the page's imposition dictionary entries; *list:
// the recorded entries in drawing order with "ID", "Order" and "UseBBox".
// Result 0 (no dictionary), 1, 2, 4 or -1 (see the scan).
ASInt32 GetImposedPagesInfo(PDPage page, CosObj* info, CosObj* list, ASBool knownOnly);

// Deletes the page's top-level crop marks and gives the placed pages'
// rectangles in drawing order (*rects allocated with ASmalloc; the caller
// frees it). Result as GetImposedPagesInfo, or 6 when a rectangle cannot be read.
ASInt32 StripCropMarksAndReturnImposedRects(PDPage page, ASFixedRect** rects, ASInt32* count, ASBool knownOnly);
