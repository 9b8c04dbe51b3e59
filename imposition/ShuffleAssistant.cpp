// The shuffle assistant's logic: see ShuffleAssistant.h.
#include "imposition/ShuffleAssistant.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <utility>

#include "core/cabinet/ZvCab.h"
#include "core/messages/MessageOutput.h"
#include "core/messages/MessageTable.h"
#include "core/platform/ZvBufferText.h"
#include "engine/ShuffleParams.h"
#include "engine/ShufflePreview.h"

namespace {

// Bytes of the live preview's drawing.
constexpr std::size_t kLivePictureBytes = 20000;

ASInt64 Clamp(ASInt64 value, ASInt64 low, ASInt64 high) { return std::min(std::max(value, low), high); }

ASInt32 Cells(const SShuffleGrid& g) { return g.rows * g.cols; }

ASInt32 RotateFrontOf(SZvCab* cab) {
  const char* name = ZvCabGetStringR(cab, ShuffleKey::kRotateFront);
  if (name == nullptr) return 0;
  static const char* const kNames[] = {"R0", "R90", "R180", "R270"};
  for (ASInt32 i = 0; i < 4; ++i)
    if (std::strcmp(name, kNames[i]) == 0) return i;
  return 0;  // "Other" and unknown names count as no turn
}

// The numbers of 1 or more of the grid, each counted once per cell (and once
// more for its partner with partners set).
std::map<ASInt64, ASInt32> CountNumbers(const SShuffleGrid& g, bool partners) {
  std::map<ASInt64, ASInt32> counts;
  for (ASInt64 v : g.cells) {
    // Unfilled (0) and unreadable (-1) cells are left out. With partners, cells 1 and 2 give both
    // numbers a count of 2, as each cell counts itself and the other side of its leaf.
    if (v < 1) continue;
    ++counts[v];
    if (partners) ++counts[ShufflePartnerPage(v)];
  }
  return counts;
}

// times of GridDuplicatesEqually when the test holds, else 1 (never below 1).
ASInt32 RepeatCount(const SShuffleGrid& g, bool partners) {
  // An empty count leaves times at 0; answering 1 then keeps the divisions by this value valid.
  ASInt32 times = 0;
  return GridDuplicatesEqually(g, partners, &times) && times > 0 ? times : 1;
}

ASInt64 Lowest(const SShuffleGrid& g) { return *std::min_element(g.cells.begin(), g.cells.end()); }
ASInt64 Highest(const SShuffleGrid& g) { return *std::max_element(g.cells.begin(), g.cells.end()); }

// The pages a cell's number covers in a run of length pages: upward from an
// odd number, downward from an even one.
std::pair<ASInt64, ASInt64> RunOf(ASInt64 v, ASInt64 length) {
  // With length 4, the number 5 covers 5 to 8 and the number 8 covers the same pages from the
  // other end.
  return v % 2 != 0 ? std::make_pair(v, v + length - 1) : std::make_pair(v - length + 1, v);
}

// Tests for cells that differ by a constant step. Of 40 pages, cells 1, 11, 21 and 31 give a step
// of (31 - 1) / 3 = 10 and pass. Two distinct cells are compared directly instead: of 20 pages
// they must be 1 and 11, in either order.
bool CutStacksTest(const SShuffleGrid& g, ASInt32 r0) {
  const ASInt32 n = Cells(g), m = n / r0;
  if (m == 2) {
    const ASInt64 half = g.pages / 2 + 1;
    return (g.cells[0] == 1 && g.cells[1] == half) || (g.cells[0] == half && g.cells[1] == 1);
  }
  if (m < 3 || n < 2) return false;
  const ASInt64 lo = Lowest(g), step = (Highest(g) - lo) / (n - 1);
  if (step == 0) return false;
  for (ASInt64 v : g.cells)
    if ((v - lo) % step != 0) return false;
  return true;
}

// Cells must come from the first m or the last m pages and lie equally far from both ends. For 2
// cells and 16 pages, 1 and 16 pass: 1 <= 2, 16 > 14, and both distances are 0.
bool SaddleTest(const SShuffleGrid& g, ASInt32 r0) {
  const ASInt64 m = Cells(g) / r0;
  if (m < 2) return false;
  for (ASInt64 v : g.cells)
    if (!(v <= m || v > g.pages - m)) return false;
  return Lowest(g) - 1 == g.pages - Highest(g);
}

// Each cell stands for four consecutive pages. With 2 cells and 16 pages, cells 1 and 5 cover 1 to
// 8, the first 4 * n pages, and pass without saddle; cells 1 and 16 cover 1 to 4 and 13 to 16, at
// the two ends, and pass with it.
bool FoursTest(const SShuffleGrid& g, bool saddle) {
  const ASInt64 n = Cells(g);
  if (g.pages % (4 * n) != 0) return false;
  for (ASInt64 v : g.cells) {
    const auto [start, end] = RunOf(v, 4);
    if (!saddle) {
      if (start < 1 || end > 4 * n) return false;
    } else if (start < 1 || end > g.pages || !(end <= 2 * n || start >= g.pages - 2 * n)) {
      return false;
    }
  }
  return true;
}

void Refuse(std::string* message, const std::string& text) {
  if (message) *message = text;
}

// The first matching class wins, so reordering the tests can change the class of a grid. type
// stays normal unless a cut-stack or saddle class is found; message is written on refusal alone.
EShuffleClassify Classify(const SShuffleGrid& g, EOrderListType* type, std::string* message) {
  *type = kOrderListNormal;
  // The tests below do arithmetic on every cell, so unfilled and unreadable ones are turned away
  // first.
  for (ASInt64 v : g.cells)
    if (v < 1) {
      Refuse(message, GetSystemMessage("uivf.shuf.assistant.11"));
      return ShuffleClassRefused;
    }
  const ASInt64 n = Cells(g);
  ASInt64 page = 0;
  ASInt32 times = 0;
  if (GridHasDuplicates(g, false, &page) && !GridDuplicatesEqually(g, false, &times)) {
    Refuse(message, FormatSystemMessage("uivf.shuf.assistant.1", {static_cast<int>(page)}));
    return ShuffleClassRefused;
  }
  const ASInt32 r0 = RepeatCount(g, false);
  // Decided before partners are looked at. Cells 1, 2, 3 of a 3-page document count pages 1 and 2
  // twice but 3 and 4 once with partners, and would be refused below.
  if (n == g.pages * r0) return ShuffleClassSingleSided;
  if (GridHasDuplicates(g, true, &page) && !GridDuplicatesEqually(g, true, &times)) {
    Refuse(message, FormatSystemMessage("uivf.shuf.assistant.2",
                                        {static_cast<int>(page), static_cast<int>(ShufflePartnerPage(page))}));
    return ShuffleClassRefused;
  }
  const ASInt32 r1 = RepeatCount(g, true);
  // Fronts and backs together use up the document: cells 1, 3, 5, 7 of 8 pages give 2 * 4 == 8.
  // With 24 pages the same cells still lie within the first 8 and fall into the repeat class that
  // follows.
  if (2 * n == g.pages * r1) return ShuffleClassDoubleSided;
  if (std::all_of(g.cells.begin(), g.cells.end(), [&](ASInt64 v) { return v <= 2 * n / r1; }))
    return ShuffleClassRepeat;
  if (g.pages >= 4 && CutStacksTest(g, r0)) return *type = kOrderListCutStacksDouble, ShuffleClassCutStacks;
  if (SaddleTest(g, r0)) return *type = kOrderListSaddleStitch, ShuffleClassSaddle;
  if (FoursTest(g, false)) return ShuffleClassFours;
  if (FoursTest(g, true)) return *type = kOrderListSaddleStitch, ShuffleClassSaddleFours;
  ASInt64 highest = 0, run = 0;
  if (SimpleNSidedCase(g, &highest, &run)) return ShuffleClassNSided;
  Refuse(message, GetSystemMessage("uivf.shuf.assistant.3"));
  return ShuffleClassRefused;
}

// Passes of a class (class 8: the run length).
ASInt64 PassesOf(const SShuffleGrid& g, EShuffleClassify cls) {
  // A pass is one sheet side, so the value is also the number of pages a cell takes in one group.
  // A run that cannot be found gives 0, which makes GenerateRule give up.
  switch (cls) {
    case ShuffleClassSingleSided: return 1;
    case ShuffleClassFours:
    case ShuffleClassSaddleFours: return 4;
    case ShuffleClassNSided: {
      ASInt64 highest = 0, run = 0;
      return SimpleNSidedCase(g, &highest, &run) ? run : 0;
    }
    default: return 2;
  }
}

// True when each cell's opposite holds the other page of its leaf, as in a row 4, 1, 2, 3. With
// leftRight, a cell in the middle of an odd row faces itself and fails.
bool Mirrored(const SShuffleGrid& g, bool leftRight) {
  for (ASInt32 r = 0; r < g.rows; ++r)
    for (ASInt32 c = 0; c < g.cols; ++c) {
      const ASInt32 k = r * g.cols + c;
      const ASInt32 other = leftRight ? r * g.cols + (g.cols - 1 - c) : (g.rows - 1 - r) * g.cols + c;
      if (g.cells[k] != ShufflePartnerPage(g.cells[other])) return false;
      // Side by side the two pages must be turned alike; above each other they must be turned
      // differently.
      if ((g.turned[k] == g.turned[other]) != leftRight) return false;
    }
  return true;
}

// The message refusing a grid whose size does not read.
std::string SizeRefusal(SZvCab* cab) {
  const ASInt32 rows = SShuffleGridParams::FromCab(cab).rows.value_or(kShuffleDefaultPreviewSide);
  return GetSystemMessage(rows < 1 || rows > kShuffleGridMaxSide ? "uivf.shuf.assistant.4" : "uivf.shuf.assistant.5");
}

void PutMessage(const std::string& text, char* message, std::size_t size) {
  if (message != nullptr) ZvCopyTextToBuffer(message, size, text);
  else ErrMessageUTF8(text.c_str());
}

// The live preview text of one cell.
std::string LiveCellText(ASInt64 stored, ASInt64 shown, ASInt64 pages, ASInt32 turn) {
  // The mark depends on the stored value, because the shown one may be its partner: 0 gives a
  // question mark and -1 an r before it. A number past the last page gets an r too, so the back of
  // page 5 in a 5-page document reads r6.
  if (stored < 1) return stored < 0 ? " r?" : " ?";
  return (shown > pages ? " r" : " ") + std::to_string(shown) + ShuffleAssistantTurnSuffix(turn);
}

// One side of the live preview: place (row, col) of the displayed side shows
// cell map(row, col) with its number changed by number and turned by turn.
template <typename Map, typename Number, typename Turn>
std::string LiveSide(const SShuffleGrid& g, ASInt32 sideTurn, Map map, Number number, Turn turn, std::size_t budget) {
  const bool odd = sideTurn % 2 != 0;
  const ASInt32 rows = odd ? g.cols : g.rows, cols = odd ? g.rows : g.cols;
  std::string text;
  for (ASInt32 r = 0; r < rows; ++r)
    for (ASInt32 c = 0; c < cols; ++c) {
      const ASInt32 k = map(r, c, rows, cols, sideTurn);
      const std::string cell = LiveCellText(g.cells[k], number(g.cells[k]), g.pages, turn(k));
      if (text.size() + cell.size() + 1 > budget) break;  // the rest of this row is dropped
      text += cell;
    }
  return text;
}

}  // namespace

// ---- The grid

bool ShuffleGridRead(SZvCab* cab, SShuffleGrid* grid) {
  const SShuffleGridParams stored = SShuffleGridParams::FromCab(cab);
  const ASInt32 rows = stored.rows.value_or(kShuffleDefaultPreviewSide),
                cols = stored.cols.value_or(kShuffleDefaultPreviewSide);
  // Checked before the cell loop, whose index runs to rows * cols; on failure grid keeps its old
  // value.
  if (rows < 1 || rows > kShuffleGridMaxSide || cols < 1 || cols > kShuffleGridMaxSide) return false;
  SShuffleGrid g;
  g.rows = rows;
  g.cols = cols;
  g.pages = Clamp(stored.pageCount.value_or(0), 0, kShuffleGridMaxPages);
  for (ASInt32 k = 0; k < rows * cols; ++k) {
    g.cells.push_back(Clamp(stored.cells[k].value_or(0), -1, kShuffleGridMaxCell));
    g.turned.push_back(stored.turned[k].value_or(false));
  }
  g.front90 = stored.front90.value_or(false);
  g.back180 = stored.back180.value_or(false);
  g.singleSided = stored.singleSided.value_or(false);
  g.rotateFront = RotateFrontOf(cab);
  *grid = std::move(g);
  return true;
}

// Swaps 1 and 2, 3 and 4 and so on. It also turns 0 into -1 and back, so the special values have
// to be tested on the stored number.
ASInt64 ShufflePartnerPage(ASInt64 page) { return page % 2 != 0 ? page + 1 : page - 1; }

// rows and cols are those of the displayed side; the result indexes the unturned grid, whose width
// is rows after an odd turn. A 2 by 3 grid turned once is shown 3 by 2, and place (0, 0) maps to 0
// * 3 + 2 = 2, the grid's top right cell.
ASInt32 MapFrontToSquare(ASInt32 row, ASInt32 col, ASInt32 rows, ASInt32 cols, ASInt32 turn) {
  switch (turn & 3) {
    case 1: return col * rows + (rows - 1 - row);
    case 2: return rows * cols - 1 - (row * cols + col);
    case 3: return (cols - 1 - col) * rows + row;
    default: return row * cols + col;
  }
}

// The same mapping seen from behind: unturned it mirrors left to right, so in a 2 by 3 grid place
// (0, 0) shows cell 2; turned by half it mirrors top to bottom and shows cell 3.
ASInt32 MapBackToSquare(ASInt32 row, ASInt32 col, ASInt32 rows, ASInt32 cols, ASInt32 turn) {
  switch (turn & 3) {
    case 1: return col * rows + row;
    case 2: return (rows - 1 - row) * cols + col;
    case 3: return (cols - 1 - col) * rows + (rows - 1 - row);
    default: return row * cols + (cols - 1 - col);
  }
}

bool GridDuplicatesEqually(const SShuffleGrid& grid, bool partners, ASInt32* times) {
  const std::map<ASInt64, ASInt32> counts = CountNumbers(grid, partners);
  ASInt32 highest = 0;
  bool equal = true;
  for (const auto& [number, count] : counts) {
    if (highest != 0 && count != highest) equal = false;
    highest = std::max(highest, count);
  }
  if (times) *times = highest;
  return equal;
}

// page is the first number met twice in cell order. With partners, cells 3 and 4 collide at 4,
// which cell 3 has already marked.
bool GridHasDuplicates(const SShuffleGrid& grid, bool partners, ASInt64* page) {
  std::map<ASInt64, bool> marked;
  for (ASInt64 v : grid.cells) {
    if (v < 1) continue;
    for (ASInt64 number : {v, ShufflePartnerPage(v)}) {
      if (marked[number]) {
        if (page) *page = number;
        return true;
      }
      marked[number] = true;
      if (!partners) break;
    }
  }
  return false;
}

bool SimpleNSidedCase(const SShuffleGrid& g, ASInt64* highest, ASInt64* run) {
  const ASInt64 n = Cells(g);
  if (n == 0 || Lowest(g) != 1) return false;
  const ASInt64 hi = Highest(g);
  if (hi % 4 != 0) return false;
  ASInt32 r1 = 0;
  if (!GridDuplicatesEqually(g, true, &r1)) return false;
  if ((r1 * hi) % n != 0) return false;
  // h is the run length per cell and o the pages of one group. Cells 1 and 12 give h = 1 * 12 / 2
  // = 6 and o = 12: 1 covers 1 to 6, 12 covers 7 to 12.
  const ASInt64 h = r1 * hi / n, o = n * h;
  if (h < 1 || g.pages % o != 0) return false;
  // Coverage by a sweep over the runs' ends: no table indexed by page number.
  std::vector<std::pair<ASInt64, ASInt32>> edges;
  ASInt64 coverFirst = 0;
  for (ASInt64 v : g.cells) {
    const auto [start, end] = RunOf(v, h);
    if (start < 1 || end > o) return false;
    if (start <= 1) ++coverFirst;
    edges.push_back({start, +1});
    edges.push_back({end + 1, -1});
  }
  // The lowest cell is 1 and its run starts there, so coverFirst is at least 1 and the division is
  // valid.
  const ASInt64 k = o / coverFirst;
  if (k >= 3) {
    // Edges on the same page are all applied before the check. In the example, 7 carries the end
    // of one run and the start of the next, so the coverage stays 1.
    std::sort(edges.begin(), edges.end());
    ASInt64 cover = 0;
    std::size_t e = 0;
    // Every page from 2 to k - 1 must be covered coverFirst times: check the
    // coverage of each stretch between two edges that meets that range.
    for (ASInt64 at = 2; at <= k - 1;) {
      while (e < edges.size() && edges[e].first <= at) cover += edges[e++].second;
      if (cover != coverFirst) return false;
      at = e < edges.size() ? edges[e].first : k;
    }
  }
  *highest = hi;
  *run = h;
  return true;
}

// ---- Classification and rules

EShuffleClassify ClassifyInputWrapper(SZvCab* cab, EOrderListType* type, char* message, std::size_t size) {
  SShuffleGrid grid;
  std::string text;
  EShuffleClassify cls = ShuffleClassRefused;
  EOrderListType kind = kOrderListNormal;
  if (!ShuffleGridRead(cab, &grid)) text = SizeRefusal(cab);
  else cls = Classify(grid, &kind, &text);
  if (type) *type = kind;
  if (cls == ShuffleClassRefused) ZvCopyTextToBuffer(message, size, text);
  return cls;
}

const char* ShuffleAssistantTurnSuffix(ASInt32 quarterTurns) {
  static const char* const kSuffixes[] = {"", "<", "*", ">"};
  return kSuffixes[quarterTurns & 3];
}

// cell counts places on the displayed side, so it is mapped back to a grid cell first. For a back,
// page is still the front's number; GenerateRule steps from it to the back's page.
void GetNthPageNumberAdj(const SShuffleGrid& g, ASInt32 cell, bool front, ASInt64* page, ASInt32* turn) {
  const ASInt32 f = g.rotateFront & 3;
  const ASInt32 side = front ? f : (f + (g.back180 ? 2 : 0)) & 3;
  ASInt32 k = cell;
  if (!front || f != 0) {
    const bool odd = side % 2 != 0;
    const ASInt32 rows = odd ? g.cols : g.rows, cols = odd ? g.rows : g.cols;
    k = front ? MapFrontToSquare(cell / cols, cell % cols, rows, cols, side)
              : MapBackToSquare(cell / cols, cell % cols, rows, cols, side);
  }
  // The back is seen mirrored, so a quarter turn of the front is three quarter turns there: with
  // front90 alone the front gets 1 and the back 3.
  const ASInt32 e = g.turned[k] ? 1 : 0, q90 = g.front90 ? 1 : 0;
  *page = g.cells[k];
  *turn = (front ? side + 2 * e + q90 : side + 2 * e + 3 * q90) & 3;
}

// Writes the entries pass by pass, even passes for fronts and odd ones for backs, and puts in
// groupSize the pages after which the rule repeats. text and groupSize stay untouched on failure.
bool GenerateRule(const SShuffleGrid& g, EShuffleClassify cls, std::string* text, ASInt32* groupSize, bool frontsOnly,
                  std::string* message) {
  const ASInt64 n = Cells(g), passes = PassesOf(g, cls);
  const ASInt32 r0 = RepeatCount(g, false), r1 = RepeatCount(g, true);
  ASInt64 group = 0;
  switch (cls) {
    case ShuffleClassSingleSided: group = n / r0; break;
    case ShuffleClassFours:
    case ShuffleClassSaddleFours: group = 4 * n / r1; break;
    case ShuffleClassNSided: group = Highest(g); break;
    case ShuffleClassRefused: return false;
    default: group = 2 * n / r1; break;
  }
  if (passes < 1 || group < 1) return false;
  if (passes * n > kOrderListMaxEntries || group > kOrderListMaxPage) {
    Refuse(message, FormatSystemMessage("uivf.shuf.assistant.toolong",
                                        {static_cast<int>(kOrderListMaxEntries), static_cast<int>(kOrderListMaxPage)}));
    return false;
  }
  const bool saddle = cls == ShuffleClassSaddle || cls == ShuffleClassSaddleFours;
  const bool stacks = cls == ShuffleClassCutStacks;
  const ASInt64 saddleGroup = n * passes / r1;
  const ASInt64 lo = Lowest(g), m = n / r0;
  const ASInt64 step = m > 1 ? (Highest(g) - lo) / (m - 1) : 0;
  std::string rule;
  for (ASInt64 p = 0; p < passes; ++p) {
    if (p % 2 != 0 && frontsOnly) continue;
    for (ASInt32 k = 0; k < n; ++k) {
      ASInt64 u = 0;
      ASInt32 q = 0;
      GetNthPageNumberAdj(g, k, p % 2 == 0, &u, &q);
      // Pages from the back half move down to the end of one group. Of 16 pages, cells 16 and 1
      // have a group of 4: 16 becomes 16 + 4 - 16 = 4, and the rule comes out as 4 1 2 3.
      if (saddle && u > g.pages / 2) u = u + saddleGroup - g.pages;
      // Widely spaced cells become neighbouring odd places: 1, 11, 21, 31 with step 10 turn into
      // 1, 3, 5, 7.
      if (stacks) u = step != 0 ? lo + 2 * ((u - lo) / step) : lo;
      // Odd numbers climb through the passes and even ones fall: over four passes 1 gives 1, 2, 3,
      // 4 and 8 gives 8, 7, 6, 5.
      u = u % 2 != 0 ? u + p : u - p;
      rule += std::to_string(u) + ShuffleAssistantTurnSuffix(q) + " ";
    }
  }
  *text = std::move(rule);
  *groupSize = static_cast<ASInt32>(group);
  return true;
}

bool ShuffleGridLooksLikeFrontAndBack(const SShuffleGrid& grid) {
  return Mirrored(grid, true) || Mirrored(grid, false);
}

bool ShuffleAssistantConvertToRule(SZvCab* cab, SZvCab* target, char* message, std::size_t size) {
  std::string refusal;
  EOrderListType type = kOrderListNormal;
  SShuffleGrid grid;
  EShuffleClassify cls = ShuffleClassRefused;
  if (!ShuffleGridRead(cab, &grid)) refusal = SizeRefusal(cab);
  else cls = Classify(grid, &type, &refusal);
  if (cls == ShuffleClassRefused) {
    PutMessage(refusal, message, size);
    return false;
  }
  bool frontsOnly = false;
  // The grid may already hold fronts and backs together, so the user decides: answer 1 keeps the
  // back passes, 2 leaves them out, and any other ends the call with no message and nothing
  // written.
  if (ShuffleGridLooksLikeFrontAndBack(grid)) {
    const int answer =
        ZvCtlAlertCustomButtons(nullptr, GetSystemMessage("uiimp.5.front.backs"), GetSystemMessage("common.button.yes"),
                                GetSystemMessage("common.button.no"), GetSystemMessage("common.button.cancel"));
    if (answer != 1 && answer != 2) return false;
    frontsOnly = answer == 2;
  }
  std::string rule;
  ASInt32 groupSize = 0;
  if (!GenerateRule(grid, cls, &rule, &groupSize, frontsOnly, &refusal)) {
    PutMessage(refusal, message, size);
    return false;
  }
  // Both cabinets are written after the rule exists, so a refusal leaves them unchanged.
  UpdateParamRecord<SShuffleParams>(cab, [&](SShuffleParams& p) { p.type = type; });
  UpdateParamRecord<SShuffleParams>(target, [&](SShuffleParams& p) {
    p.groupSize = groupSize;
    p.type = type;
    p.order = std::move(rule);
  });
  V3ShuffleParamsCopyListInfo(cab, target);
  return true;
}

void V3ShuffleParamsCopyListInfo(SZvCab* from, SZvCab* to) {
  const SShuffleParams list = SShuffleParams::FromCab(from);
  if (!list.listCat || !list.listName) return;
  UpdateParamRecord<SShuffleParams>(to, [&](SShuffleParams& p) {
    p.listCat = list.listCat;
    p.listName = list.listName;
  });
}

// ---- Dialog 1 and the cells

const char* ShuffleAssistantDialog1Error(ASInt32 rows, ASInt32 cols, ASInt32 pages) {
  if (rows < 1 || rows > kShuffleGridMaxSide) return "uivf.shuf.assistant.4";
  if (cols < 1 || cols > kShuffleGridMaxSide) return "uivf.shuf.assistant.5";
  if (rows == 1 && cols == 1) return "uivf.shuf.assistant.6";
  const ASInt32 n = rows * cols;
  if (pages < n) return "uivf.shuf.assistant.8";
  // One sheet side must hold the whole document, or the pages must fill whole double-sided sheets:
  // a 2 by 2 grid takes 4, 8 or 16 pages but not 12.
  if (pages != n && pages % (2 * n) != 0) return "uivf.shuf.assistant.9";
  if (pages >= kShuffleAssistantPageLimit) return "uivf.shuf.assistant.10";
  return nullptr;
}

bool ShuffleAssistantParseCell(const char* text, ASInt32* value) {
  std::string cell = text ? text : "";
  while (!cell.empty() && cell.back() == ' ') cell.pop_back();
  if (cell.empty() || cell == "?") return *value = 0, true;
  if (!std::isdigit(static_cast<unsigned char>(cell[0]))) return *value = -1, false;
  ASInt64 number = 0;
  // Reading ends at the first non-digit, so 12< gives 12. The cap is applied at each digit and
  // keeps long input from overflowing.
  for (std::size_t i = 0; i < cell.size() && std::isdigit(static_cast<unsigned char>(cell[i])); ++i)
    number = std::min<ASInt64>(number * 10 + (cell[i] - '0'), kShuffleGridMaxCell);
  *value = static_cast<ASInt32>(number);
  return true;
}

std::string ShuffleAssistantCellText(ASInt32 value) { return value >= 1 ? std::to_string(value) : "?"; }

void ShuffleAssistantLiveCells(const SShuffleGrid& g, std::string* front, std::string* back, std::size_t budget) {
  // These turns follow GetNthPageNumberAdj and have to change with it, or the preview would differ
  // from the rule.
  const ASInt32 f = g.rotateFront & 3, b = (f + (g.back180 ? 2 : 0)) & 3, q90 = g.front90 ? 1 : 0;
  auto turnOf = [&](ASInt32 k) { return g.turned[k] ? 2 : 0; };
  *front = LiveSide(
      g, f, MapFrontToSquare, [](ASInt64 v) { return v; }, [&](ASInt32 k) { return (f + q90 + turnOf(k)) & 3; },
      budget);
  *back = LiveSide(
      g, b, MapBackToSquare, [](ASInt64 v) { return ShufflePartnerPage(v); },
      [&](ASInt32 k) { return (b + 3 * q90 + turnOf(k)) & 3; }, budget);
}

std::string ShuffleAssistantLivePicture(SZvCab* cab, ASInt32* width, ASInt32* height) {
  SShuffleGrid grid;
  *width = *height = 0;
  if (!ShuffleGridRead(cab, &grid)) return {};
  std::string front, back;
  ShuffleAssistantLiveCells(grid, &front, &back);
  const ASInt32 f = grid.rotateFront & 3, b = (f + (grid.back180 ? 2 : 0)) & 3;
  std::vector<char> picture(kLivePictureBytes);
  FormatShuffleLiveSheets(picture.data(), picture.size(), width, height,
                          {.frontCells = front.c_str(),
                           .backCells = back.c_str(),
                           .columns = grid.cols,
                           .rows = grid.rows,
                           .backFirst = grid.rows > 4,
                           .frontRotate = f,
                           .backRotate = b});
  return picture.data();
}

// ---- Rule to grid

ASInt32 ShuffleRuleGetBackRotate(const SOrderInfo& info, ASInt32 rows, ASInt32 cols, bool* ok) {
  const ASInt32 n = rows * cols;
  // ok is cleared on failure but not set on success, so callers start it as true.
  if (n < 1 || info.count < 2 * n) return *ok = false, 0;
  const ASInt32 c0 = info.pages[0], t0 = info.turns[0] & 3;
  // With sideways pages the back's turn is the opposite one: front 1 matches back 3, since (3 + 2)
  // & 3 = 1.
  const ASInt32 extra = t0 % 2 != 0 ? 2 : 0;
  // Two places can lie behind the first front cell: a is the top right of the back (side-to-side
  // mirror), b its bottom left (top-to-bottom). For 2 by 3 that is 6 + 3 - 1 = 8 and 12 - 3 = 9.
  const ASInt32 a = n + cols - 1, b = 2 * n - cols;
  if (c0 == ShufflePartnerPage(info.pages[a]) && t0 == ((info.turns[a] + extra) & 3)) return 0;
  if (c0 == ShufflePartnerPage(info.pages[b]) && t0 == ((info.turns[b] + extra + 2) & 3)) return 2;
  *ok = false;
  return 0;
}

namespace {

bool SizeAcceptable(ASInt32 rows, ASInt32 cols) {
  return rows >= 1 && rows <= kShuffleGridMaxSide && cols >= 1 && cols <= kShuffleGridMaxSide;
}

// A grid has one quarter-turn flag for all its cells, so a rule with both kinds cannot be shown in
// it.
bool MixesOddAndEvenTurns(const SOrderInfo& info) {
  bool odd = false, even = false;
  for (ASInt32 t : info.turns) (t % 2 != 0 ? odd : even) = true;
  return odd && even;
}

bool RuleFitsGrid(const SOrderInfo& info, ASInt32 rows, ASInt32 cols) {
  const ASInt32 n = rows * cols, count = info.count, group = info.groupSize;
  if (info.type == kOrderListCutStacksSingle || info.type > kOrderListCutStacksDouble) return false;
  if (group < 1 || count < 1) return false;
  std::vector<ASInt32> seen(static_cast<std::size_t>(group) + 1, 0);
  for (ASInt32 page : info.pages) {
    if (page < 1 || page > group) return false;
    ++seen[static_cast<std::size_t>(page)];
  }
  if (count != n && count % (2 * n) != 0) return false;
  for (ASInt32 page = 1; page <= group; ++page)
    if (seen[static_cast<std::size_t>(page)] == 0) return false;
  if (MixesOddAndEvenTurns(info)) return false;
  if (count == n) {
    const bool allFirst = std::all_of(info.pages.begin(), info.pages.end(), [](ASInt32 p) { return p == 1; });
    if (!allFirst)
      for (ASInt32 page = 1; page <= group; ++page)
        if (seen[static_cast<std::size_t>(page)] != 1) return false;
    return info.type == kOrderListNormal;
  }
  bool ok = true;
  const ASInt32 d = ShuffleRuleGetBackRotate(info, rows, cols, &ok);
  if (!ok) return false;
  const ASInt32 c = info.turns[0] % 2 != 0 ? (d + 2) & 3 : d;
  const ASInt32 sides = count / n;
  for (ASInt32 i = 0; i < n; ++i) {
    const ASInt32 e = info.pages[i], t = info.turns[i];
    const ASInt32 behind = MapBackToSquare(i / cols, i % cols, rows, cols, d);
    // Every later side is checked against the first: odd sides lie behind the front cell, even
    // ones at the same place. A front 8 expects 7, 6 and 5 in sides 1 to 3.
    for (ASInt32 j = 1; j < sides; ++j) {
      const ASInt32 at = j * n + (j % 2 != 0 ? behind : i);
      const ASInt32 want = e % 2 != 0 ? e + j : e - j;
      const ASInt32 turn = j % 2 != 0 ? (t + c) & 3 : t;
      if (info.pages[at] != want || (info.turns[at] & 3) != turn) return false;
    }
  }
  return true;
}

}  // namespace

bool ShuffleRuleCouldConvertToAssistant(SZvCab* params, ASInt32 rows, ASInt32 cols) {
  if (!SizeAcceptable(rows, cols)) return false;
  OrderInfoPtr info(NewOrderInfo(params));
  return info && RuleFitsGrid(*info, rows, cols);
}

bool ShuffleRuleCouldConvertToAssistant2(SZvCab* params, ASInt32* rows, ASInt32* cols) {
  OrderInfoPtr info(NewOrderInfo(params));
  if (!info) return false;
  // Fewest rows win: a rule that fits both 1 by 4 and 2 by 2 gives 1 by 4.
  for (ASInt32 r = 1; r <= kShuffleGridMaxSide; ++r)
    for (ASInt32 c = 1; c <= kShuffleGridMaxSide; ++c)
      if (RuleFitsGrid(*info, r, c)) return *rows = r, *cols = c, true;
  return false;
}

bool ShuffleRuleConvertToAssistant(SZvCab* params, SZvCab* grid, ASInt32 rows, ASInt32 cols, ASInt32 pageCount,
                                   ASInt32* pagesOut) {
  if (!SizeAcceptable(rows, cols)) return false;
  OrderInfoPtr info(NewOrderInfo(params));
  if (!info || info->type == kOrderListCutStacksSingle || info->groupSize < 1) return false;
  const ASInt32 n = rows * cols, group = info->groupSize;
  bool ok = true;
  ASInt32 backTurn = 0;
  ASInt64 pages = n;
  // From here on a misfit clears ok without stopping, so the grid is filled even when the answer
  // is false.
  if (info->count != n) {
    backTurn = ShuffleRuleGetBackRotate(*info, rows, cols, &ok);
    if (info->type > kOrderListCutStacksDouble) ok = false;
    ASInt64 count = pageCount > 0
                        ? pageCount
                        : Clamp(SShuffleParams::FromCab(params).pageCount.value_or(0), 0, kShuffleGridMaxPages);
    // For a normal rule, a count under one group becomes two groups; the other types always get at
    // least two. With a group of 8, 5 pages give 16.
    if (info->type == kOrderListNormal) {
      if (count < group) count = 2LL * group;
    } else {
      count = std::max<ASInt64>(count, 2LL * group);
    }
    // Rounds up to whole groups: 20 pages in groups of 8 give 27 / 8 * 8 = 24.
    pages = (count + group - 1) / group * group;
  }
  std::unique_ptr<SCellData, CellDataFree> cells(NewOrderListCellData(
      ZvCabGetStringR(params, ShuffleKey::kOrder), group, info->type, params, static_cast<ASInt32>(pages)));
  // Cells behind the grid's size keep what they hold.
  UpdateParamRecord<SShuffleGridParams>(grid, [&](SShuffleGridParams& written) {
    for (ASInt32 k = 0; k < n; ++k) {
      std::string text;
      ASInt32 turns = 0, page = -1;
      if (!cells || !NextOrderListCellInfo(cells.get(), &text, &turns, &page)) page = -1, turns = 0;
      written.cells[k] = page;
      written.turned[k] = turns == 1 || turns == 2;
    }
    written.front90 = info->turns[0] % 2 != 0;
    written.back180 = backTurn == 2;
    written.pageCount = static_cast<ASInt32>(pages);
    written.rows = rows;
    written.cols = cols;
  });
  if (pagesOut) *pagesOut = static_cast<ASInt32>(pages);
  return ok;
}
