// Shuffle previews as content-stream text.
#include "engine/ShufflePreview.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <new>

#include "core/cabinet/ZvCabValues.h"
#include "engine/ShuffleParams.h"
#include "pdf/fonts/BaseFonts.h"

namespace {

// Room kept for the closing operators of the open sheet and row.
constexpr std::size_t kReserve = 24;

// Rows and columns: at least one, and few enough that no size overflows.
ASInt32 AtLeastOne(ASInt32 n) { return std::clamp<ASInt32>(n, 1, 10000); }

// A format with one conversion may be used as well: the surplus argument is ignored.
std::string Printf(const char* format, double a, double b) {
  char buffer[96];
  std::snprintf(buffer, sizeof buffer, format, a, b);
  return buffer;
}

// Appends an opening piece when it fits with the reserve; else marks the picture full.
bool Add(SPreviewText* out, const std::string& piece) {
  // Once full is set it stays set, so a short piece cannot slip in after a longer one was refused
  // and leave a gap. With limit 100 and 70 characters written, a piece of 7 is refused, since 70 +
  // 7 + 24 is 101.
  if (out->full || out->text.size() + piece.size() + kReserve > out->limit) {
    out->full = true;
    return false;
  }
  out->text += piece;
  return true;
}

// Appends a closing piece (its room is reserved).
void Close(SPreviewText* out, const char* piece) {
  // Does not look at full: the q operators already written need their Q even when the picture was
  // cut short.
  if (out->text.size() + std::strlen(piece) <= out->limit) out->text += piece;
}

// Copies the picture into the caller's buffer, always terminated.
void Deliver(const SPreviewText& out, char* text, std::size_t size) {
  if (text == nullptr || size == 0) return;
  const std::size_t n = std::min(out.text.size(), size - 1);
  std::memcpy(text, out.text.data(), n);
  text[n] = '\0';
}

SPreviewText Picture(std::size_t size) {
  SPreviewText out;
  // One byte is held back for the terminator. A size of 0 gives limit 0, so the first Add refuses
  // and the picture stays empty.
  out.limit = size > 0 ? size - 1 : 0;
  return out;
}

// The start of group g's pages by the type's rule.
ASInt32 GroupStart(const SCellData* c, ASInt32 g) {
  // Counted in pages before the group. For group 2 of size 8 this gives 16 for normal, 8 for
  // saddle stitch, 4 for double cut stacks and 8 for cut signatures; the other types start at the
  // group number itself. The products are 64-bit and capped at the end.
  ASInt64 start = g;
  switch (c->type) {
    case kOrderListNormal: start = static_cast<ASInt64>(g) * c->groupSize; break;
    case kOrderListSaddleStitch: start = static_cast<ASInt64>(g) * (c->groupSize / 2); break;
    case kOrderListCutStacksDouble: start = 2LL * g; break;
    case kOrderListCutSignatures: start = 4LL * g; break;
    default: break;
  }
  return static_cast<ASInt32>(std::min<ASInt64>(start, INT_MAX));
}

ASInt64 TotalCells(const SCellData* c) { return static_cast<ASInt64>(c->tokens) * c->groups; }

// Reads the next list entry, restarting the list for the next group at its end.
bool NextEntry(SCellData* c, ASInt32* entry, ASInt32* turns) {
  std::string message;
  // A failed read is taken as the end of the list: the cursor and the reader's state are reset
  // together, and the second read gives the first entry of the next group.
  if (OrderListGetNextToken(&c->cursor, &c->state, entry, turns, &message)) return true;
  c->cursor = c->listStart;
  c->state = SOrderListGetNextTokenInfo{};
  return OrderListGetNextToken(&c->cursor, &c->state, entry, turns, &message);
}

}  // namespace

void CellDataFree::operator()(SCellData* cells) const { ASfree(cells); }

SCellData* NewOrderListCellData(const char* list, ASInt32 groupSize, EOrderListType type, SZvCab* params,
                                ASInt32 pageCount) {
  void* memory = ASmalloc(sizeof(SCellData));
  if (memory == nullptr) return nullptr;
  // Trivially destructible, so the host's free call is all it takes.
  auto* c = new (memory) SCellData;
  const SShuffleParams p = SShuffleParams::FromCab(params);
  c->pagesPerRepeat = p.PagesPerRepeat();
  c->restartAfterGroups = p.RestartAfterGroups();
  // Only the pointer is kept, so the caller's list must outlive the cell data.
  c->listStart = list ? list : "";
  c->groupSize = AtLeastOne(groupSize);
  c->type = c->groupSize == 1 ? kOrderListNormal : type;
  c->tokens = OrderListArrayElementsNeeded(c->listStart);
  c->pageCount = std::max<ASInt32>(pageCount, 0);
  // Rounds up to whole groups: 10 pages in groups of 4 make 3 groups and a padded count of 12.
  c->groups = static_cast<ASInt32>((static_cast<ASInt64>(c->pageCount) + c->groupSize - 1) / c->groupSize);
  c->paddedCount = static_cast<ASInt32>(std::min<ASInt64>(static_cast<ASInt64>(c->groups) * c->groupSize, INT_MAX));
  OffsetOrderListCellData(c, 0);
  return c;
}

// Moves to cell n, counted through all groups. Entries can only be read in sequence, so it starts
// the list again and skips: with 4 entries, cell 10 is in group 2 after 2 skipped entries.
void OffsetOrderListCellData(SCellData* c, ASInt32 n) {
  c->cursor = c->listStart;
  c->state = SOrderListGetNextTokenInfo{};
  c->cellIndex = n < 0 ? 0 : n;
  // Must come before the divisions below: an empty list has no cells, so it is done here and
  // tokens is not used as a divisor while zero.
  c->done = c->cellIndex >= TotalCells(c) ? 1 : 0;
  if (c->done) return;
  c->groupStart = GroupStart(c, c->cellIndex / c->tokens);
  ASInt32 entry = 0, turns = 0;
  for (ASInt32 skip = c->cellIndex % c->tokens; skip > 0; --skip) NextEntry(c, &entry, &turns);
}

// Gives the current cell's label, turns and 1-based page, then steps on. A blank gives "X" and -1,
// and still returns true; false means that the cells are used up.
bool NextOrderListCellInfo(SCellData* c, std::string* text, ASInt32* turns, ASInt32* page) {
  if (c->done || c->cellIndex >= TotalCells(c)) {
    c->done = 1;
    return false;
  }
  const ASInt32 group = c->cellIndex / c->tokens;
  c->groupStart = GroupStart(c, group);
  ASInt32 b = 0;
  *turns = 0;
  // Reads one entry per cell, which keeps the list's rewind in step with the group number computed
  // from cellIndex.
  NextEntry(c, &b, turns);
  const ASInt64 N = c->groupSize, s = c->groupStart, G = c->groups;
  ASInt64 p = -1;
  if (b >= 1 && b <= N) {
    switch (c->type) {
      case kOrderListNormal: p = s + b; break;
      // The lower half of a group counts up from the front, the upper half comes from the back.
      // With 8 pages in groups of 4, group 0 holds 1, 2, 7, 8 and group 1 holds 3, 4, 5, 6.
      case kOrderListSaddleStitch: p = b <= N / 2 ? s + b : b + c->paddedCount - N - s; break;
      // Each entry has its own stack of G pages: with 2 groups, entry 3 of group 1 is 2 * 2 + 1 +
      // 1 = 6.
      case kOrderListCutStacksSingle: p = (b - 1) * G + s + 1; break;
      // The integer division pairs the entries, so each stack holds 2 * G pages. With 2 groups of
      // 4, group 1 starts at 2 and holds 3, 4, 7, 8.
      case kOrderListCutStacksDouble: p = s + 2 * ((b - 1) / 2 * G) + 1 + (b - 1) % 2; break;
      default: {
        const ASInt32 offset = OrderListGroupOffset(c->type, c->paddedCount, c->groupSize, group, b, c->pagesPerRepeat,
                                                    c->restartAfterGroups);
        // The offset counts from 0, the page shown from 1.
        p = offset >= 0 ? offset + 1 : -1;
      }
    }
  }
  // Padding pages lie past the real count and show as blanks: with 10 pages in groups of 4, pages
  // 11 and 12 become "X".
  if (p < 1 || p > c->pageCount) p = -1;
  *page = static_cast<ASInt32>(p);
  *text = p < 0 ? "X" : std::to_string(p);
  // Set as soon as the last cell is read, so FormatSheet does not open another, empty row.
  if (++c->cellIndex >= TotalCells(c)) c->done = 1;
  return true;
}

ASInt32 OrderListDisplayCellPage(const char* list, ASInt32 groupSize, EOrderListType type, SZvCab* params,
                                 ASInt32 pageCount, ASInt32 cell) {
  // The cells are freed on each return. A failed allocation, a blank and a cell past the end all
  // give -1.
  std::unique_ptr<SCellData, CellDataFree> cells(NewOrderListCellData(list, groupSize, type, params, pageCount));
  if (!cells) return -1;
  OffsetOrderListCellData(cells.get(), cell);
  std::string text;
  ASInt32 turns = 0, page = -1;
  return NextOrderListCellInfo(cells.get(), &text, &turns, &page) ? page : -1;
}

// Shifts add up until the enclosing Q undoes them. A refused shift sets full, so nothing later is
// drawn in the wrong place.
void tr(SPreviewText* out, ASInt32 dx, ASInt32 dy) {
  Add(out, " 1 0 0 1 " + std::to_string(dx) + " " + std::to_string(dy) + " cm ");
}

void FrameCell(SPreviewText* out, ASInt32 columns, ASInt32 rows) {
  // Cells are 24 wide and repeat every 27, starting at 4. Two columns end at 55 and the frame at
  // 57, which leaves 2 on both sides.
  Add(out, "0.8 g 2 2 " + std::to_string(27LL * columns + 1) + " " + std::to_string(27LL * rows + 1) + " re B ");
}

bool Box(SPreviewText* out, const char* text, ASInt32 rotate, bool red) {
  std::string piece;
  // Quarter turns run clockwise. The last two numbers of each matrix move the turned cell back
  // into its 24 x 24 square.
  if (rotate == 1) piece += " q 0 -1 1 0 0 24 cm";
  else if (rotate == 2) piece += " q -1 0 0 -1 24 24 cm";
  else if (rotate == 3) piece += " q 0 1 -1 0 24 0 cm";
  piece += "\n0 w 1 g 0 0 24 24 re B  4 2 m 20 2 l S ";
  const double w = BaseFontStringWidth(kHelvetica, 12 * fixedOne, text, -1, 0) / 65536.0;
  // The width was measured at 12 points and may fill 22. A text 33 wide gets size 264 / 33 = 8,
  // which makes it exactly 22 wide.
  const double size = w > 22 ? 264.0 / w : 12.0;
  piece += std::string("\n") + (red ? "1 0 0 rg" : "0 g") + " BT /H " + Printf("%.2f", size, 0) + " Tf";
  piece += Printf(" 1 0 0 1 %.2f %.2f Tm", (24 - std::min(w, 22.0)) / 2, (24 - size) / 2);
  piece += "(";
  for (const char* p = text; *p; ++p) {
    // Parentheses and backslashes would otherwise end or change the PDF string.
    if (*p == '(' || *p == ')' || *p == '\\') piece += '\\';
    piece += *p;
  }
  piece += ")Tj ET ";
  // This Q is in the same piece as its q, so a box is added or refused whole and the two stay
  // balanced.
  if (rotate >= 1 && rotate <= 3) piece += "Q ";
  return Add(out, piece);
}

void FormatSheet(SPreviewText* out, SCellData* cells, ASInt32 columns, ASInt32 rows, ASInt32 sheetIndex) {
  if (cells->tokens == 0) return;
  columns = AtLeastOne(columns);
  rows = AtLeastOne(rows);
  if (!Add(out, "\nq ")) return;
  // Sheets are filled in sequence: with 2 columns and 3 rows, sheet 1 starts at cell 6.
  const ASInt64 first = static_cast<ASInt64>(columns) * rows * std::max<ASInt32>(sheetIndex, 0);
  OffsetOrderListCellData(cells, static_cast<ASInt32>(std::min<ASInt64>(first, INT_MAX)));
  FrameCell(out, columns, rows);
  // Moves to the top row, as y grows upwards: with 2 rows it starts at 31 and the second row at 4.
  tr(out, 4, 27 * rows - 23);
  std::string text;
  ASInt32 turns = 0, page = 0;
  for (ASInt32 r = 0; r < rows && !out->full && !cells->done; ++r) {
    // Each row has its own q, so its Q returns to the left edge before the step down.
    if (!Add(out, " q ")) break;
    for (ASInt32 c = 0; c < columns; ++c) {
      if (!NextOrderListCellInfo(cells, &text, &turns, &page) || !Box(out, text.c_str(), turns, false)) break;
      tr(out, 27, 0);
    }
    Close(out, " Q ");
    tr(out, 0, -27);
  }
  Close(out, " Q\n");
}

void FormatLiveSheet(SPreviewText* out, const char* cellText, ASInt32 columns, ASInt32 rows) {
  columns = AtLeastOne(columns);
  rows = AtLeastOne(rows);
  if (!Add(out, "\nq ")) return;
  FrameCell(out, columns, rows);
  tr(out, 4, 27 * rows - 23);
  const char* cursor = cellText ? cellText : "";
  SOrderListGetNextTokenInfo state;
  bool red = false, ended = false;
  // The next cell of the description; false at its end or at a token it cannot read.
  auto next = [&](std::string* text, ASInt32* turns, bool* isRed) {
    // Inside a range the reader still has numbers to give and the cursor is not at a new cell, so
    // the prefix is left alone and the whole range keeps its colour.
    if (!state.inRange) {
      while (*cursor == ' ' || *cursor == '\r' || *cursor == '\n') ++cursor;
      red = false;
      // Both letters are skipped, but only r changes the colour.
      for (; *cursor == 'G' || *cursor == 'r'; ++cursor)
        if (*cursor == 'r') red = true;
      // Handled before the order list's reader is called; one separator after the mark is taken
      // with it.
      if (*cursor == '?') {
        ++cursor;
        if (*cursor == ' ' || *cursor == ',' || *cursor == '\r' || *cursor == '\n') ++cursor;
        *text = "?";
        *turns = 0;
        *isRed = red;
        return true;
      }
    }
    ASInt32 page = 0;
    std::string message;
    if (!OrderListGetNextToken(&cursor, &state, &page, turns, &message)) return false;
    *text = page < 0 ? "X" : std::to_string(page);
    *isRed = red;
    return true;
  };
  std::string text;
  ASInt32 turns = 0;
  bool isRed = false;
  for (ASInt32 r = 0; r < rows && !out->full && !ended; ++r) {
    if (!Add(out, " q ")) break;
    for (ASInt32 c = 0; c < columns; ++c) {
      if (!next(&text, &turns, &isRed)) {
        // Stops the outer loop too, while the row already opened still gets its Q.
        ended = true;
        break;
      }
      if (!Box(out, text.c_str(), turns, isRed)) break;
      tr(out, 27, 0);
    }
    Close(out, " Q ");
    tr(out, 0, -27);
  }
  Close(out, " Q\n");
}

void FormatOrderListDisplay(char* text, std::size_t size, ASInt32* width, ASInt32* height, ASInt32* sheets,
                            const SOrderListDisplayPlan& plan) {
  const ASInt32 rows = AtLeastOne(plan.rows);
  const ASInt32 columns = AtLeastOne(plan.columns);
  const ASInt32 sheetIndex = plan.sheetIndex;
  SPreviewText out = Picture(size);
  std::unique_ptr<SCellData, CellDataFree> cells(
      NewOrderListCellData(plan.list, plan.groupSize, plan.type, plan.params, plan.pageCount));
  // Stays 1 without cells, so the caller is told of at least one sheet. Otherwise it rounds up: 10
  // cells at 4 per sheet make 3.
  ASInt32 count = 1;
  if (cells) {
    const ASInt64 total = TotalCells(cells.get());
    const ASInt64 perSheet = static_cast<ASInt64>(rows) * columns;
    if (total > 0) count = static_cast<ASInt32>(std::min<ASInt64>((total + perSheet - 1) / perSheet, INT_MAX));
    FormatSheet(&out, cells.get(), columns, rows, sheetIndex);
    if (sheetIndex + 1 < count && !out.full) {
      // FormatSheet has restored its coordinates, so this counts from the first sheet's origin and
      // leaves 8 between the frames.
      tr(&out, 27 * columns + 9, 0);
      FormatSheet(&out, cells.get(), columns, rows, sheetIndex + 1);
    }
  }
  if (sheets) *sheets = count;
  // Always the room for two sheets, even when the last one stands alone.
  if (width) *width = 54 * columns + 14;
  if (height) *height = 27 * rows + 5;
  Deliver(out, text, size);
}

void FormatShuffleLiveSheets(char* text, std::size_t size, ASInt32* width, ASInt32* height,
                             const SLiveSheetsPlan& plan) {
  const ASInt32 columns = AtLeastOne(plan.columns);
  const ASInt32 rows = AtLeastOne(plan.rows);
  const char* frontCells = plan.frontCells;
  const char* backCells = plan.backCells;
  // A quarter turn swaps the sides: 3 columns by 2 rows are drawn as 2 by 3. A half turn keeps
  // them.
  const bool frontTurned = plan.frontRotate == 1 || plan.frontRotate == 3;
  const bool backTurned = plan.backRotate == 1 || plan.backRotate == 3;
  const ASInt32 frontColumns = frontTurned ? rows : columns, frontRows = frontTurned ? columns : rows;
  const ASInt32 backColumns = backTurned ? rows : columns, backRows = backTurned ? columns : rows;
  SPreviewText out = Picture(size);
  if (plan.backFirst) {
    FormatLiveSheet(&out, backCells, backColumns, backRows);
    // The back is drawn at the bottom and the front above it; the other branch puts the front left
    // and the back right.
    tr(&out, 0, 27 * backRows + 9);
    FormatLiveSheet(&out, frontCells, frontColumns, frontRows);
    if (width) *width = std::max(27 * frontColumns, 27 * backColumns) + 5;
    if (height) *height = 27 * backRows + 27 * frontRows + 14;
  } else {
    FormatLiveSheet(&out, frontCells, frontColumns, frontRows);
    tr(&out, 27 * frontColumns + 9, 0);
    FormatLiveSheet(&out, backCells, backColumns, backRows);
    if (width) *width = 27 * (frontColumns + backColumns) + 14;
    // Side by side, the taller sheet sets the height: 2 and 3 rows give 81 + 5 = 86.
    if (height) *height = std::max(27 * frontRows, 27 * backRows) + 5;
  }
  Deliver(out, text, size);
}
