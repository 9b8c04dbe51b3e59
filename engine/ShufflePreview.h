// Shuffle previews: small pictures, as PDF content-stream text, of how an
// order list (OrderList.h) lays pages out on sheets of numbered cells (a
// square with the page number, a line along the page's bottom edge, the
// page's turn). The order-list display walks the document's pages group by
// group; the live sheets of the shuffle assistant draw a front and a back
// sheet from a cell description. The dialogs draw the text with the PDF
// preview control, with Helvetica as the font resource "H".
//
// Every writer fills a buffer of a given size, always terminated, never past
// its end: cells that do not fit are left out whole, so the text stays a
// well-formed content stream. Rows and columns count as 1 to 10000.
#pragma once

#include <cstddef>
#include <string>

#include "engine/OrderList.h"

// The walker over the cells of an order list.
struct SCellData {
  ASInt32 pagesPerRepeat = 1, restartAfterGroups = 0;  // the shuffle's repeat settings (of the offsets)
  EOrderListType type = kOrderListNormal;
  const char* listStart = nullptr;  // the order list (not owned)
  const char* cursor = nullptr;     // the reading position
  ASInt32 cellIndex = 0;            // the next cell over all groups
  ASInt32 groupSize = 1;
  ASInt32 groupStart = 0;  // the first page of the current group, by the type's rule
  ASInt32 tokens = 0;      // entries of the list (cells per group)
  ASInt32 pageCount = 0;
  ASInt32 paddedCount = 0;  // the page count rounded up to whole groups
  ASInt32 groups = 0;
  ASInt16 done = 0;  // no cells left
  SOrderListGetNextTokenInfo state;
};

// A new walker (group size below 1 counts as 1), positioned on cell 0. Freed
// by the caller with ASfree.
SCellData* NewOrderListCellData(const char* list, ASInt32 groupSize, EOrderListType type, SZvCab* params,
                                ASInt32 pageCount);
struct CellDataFree {
  void operator()(SCellData* cells) const;
};
// Positions the walker on cell n (done when n is past the last cell).
void OffsetOrderListCellData(SCellData* cells, ASInt32 n);
// The next cell: its text (the 1-based page number, or "X" for a blank or a
// page outside the document), its quarter turns and its 1-based page (-1 for
// "X"). False when no cell is left.
bool NextOrderListCellInfo(SCellData* cells, std::string* text, ASInt32* turns, ASInt32* page);

// The page a cell of the order-list display shows (1-based), or -1 for "X"
// or a cell past the end; the dialogs use it to tell what the user pointed at.
ASInt32 OrderListDisplayCellPage(const char* list, ASInt32 groupSize, EOrderListType type, SZvCab* params,
                                 ASInt32 pageCount, ASInt32 cell);

// What the order-list display shows.
struct SOrderListDisplayPlan {
  const char* list = nullptr;  // the order list (not owned)
  ASInt32 groupSize = 1;
  EOrderListType type = kOrderListNormal;
  SZvCab* params = nullptr;  // the shuffle's parameters (repeat settings of the offsets)
  ASInt32 pageCount = 0;
  ASInt32 rows = 1, columns = 1;  // cells of a sheet
  ASInt32 sheetIndex = 0;         // the first sheet shown
};
// The order-list display: sheets sheetIndex and sheetIndex + 1 (when there
// is one) side by side, rows x columns cells each. *sheets gets the number of
// sheets (1 without cells), *width = 54 x columns + 14, *height = 27 x rows + 5.
void FormatOrderListDisplay(char* text, std::size_t size, ASInt32* width, ASInt32* height, ASInt32* sheets,
                            const SOrderListDisplayPlan& plan);

// What the assistant's live sheets show: the front and back sheets' cell
// descriptions (order list tokens, "?" for an unknown cell, "r" before a
// cell for red), their grid and quarter turns.
struct SLiveSheetsPlan {
  const char* frontCells = "";
  const char* backCells = "";
  ASInt32 columns = 1, rows = 1;
  bool backFirst = false;  // the back above the front, else side by side
  ASInt32 frontRotate = 0, backRotate = 0;
};
// The live sheets, one above the other (back first) or side by side. A sheet
// turned by 1 or 3 quarters swaps its columns and rows.
void FormatShuffleLiveSheets(char* text, std::size_t size, ASInt32* width, ASInt32* height,
                             const SLiveSheetsPlan& plan);

// ---- Building blocks, appending to a picture of limited length
struct SPreviewText {
  std::string text;
  std::size_t limit = 0;  // the most bytes the finished picture may hold
  bool full = false;      // a cell was left out for want of room
};
// " 1 0 0 1 dx dy cm ".
void tr(SPreviewText* out, ASInt32 dx, ASInt32 dy);
// The grey background of a sheet of columns x rows cells.
void FrameCell(SPreviewText* out, ASInt32 columns, ASInt32 rows);
// One cell: a white square, the bottom-edge line, the text centred (smaller
// when wider than 22 units), turned by rotate quarters, red or black. False
// (nothing written) when it does not fit.
bool Box(SPreviewText* out, const char* text, ASInt32 rotate, bool red);
// One sheet of the order-list display (nothing when the list has no entries).
void FormatSheet(SPreviewText* out, SCellData* cells, ASInt32 columns, ASInt32 rows, ASInt32 sheetIndex);
// One live sheet from a cell description.
void FormatLiveSheet(SPreviewText* out, const char* cellText, ASInt32 columns, ASInt32 rows);
