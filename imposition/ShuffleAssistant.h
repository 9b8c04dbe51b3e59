// The shuffle assistant's logic: it reads a grid of page numbers typed for
// the first sheet's front (with a 180° mark per cell and whole-sheet
// switches), recognises which of eight known layouts it is, and writes the
// shuffle rule, group size and binding type for it. In the other direction it
// turns a rule of one of those shapes back into a grid. Everything here works
// on cabinets only (the shuffle parameters or a working copy); the assistant's
// dialogs (ShuffleDialogs.h) call it.
//
// Grid keys: "PreviewRows", "PreviewCols" (1 to 8 each), "PageCount", cell k
// under "k" (k = row x columns + column from the top left; 0 empty, -1 not a
// number), its 180° mark under "Ek", "Front90", "Back180", "RotateFront"
// ("R0", "R90", "R180", "R270"; anything else counts as "R0") and
// "SingleSided". Stored values are outside input: sizes outside 1..8 are
// refused before anything else, numbers are clamped when read.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "engine/OrderList.h"

struct SZvCab;

// The largest grid side.
inline constexpr ASInt32 kShuffleGridMaxSide = 8;
// Page counts the assistant accepts are below this.
inline constexpr ASInt32 kShuffleAssistantPageLimit = 100000;

// The layouts the assistant recognises; 0 means the grid was refused.
enum EShuffleClassify : ASInt32 {
  ShuffleClassRefused = 0,
  ShuffleClassSingleSided = 1,  // one-sided sheets, the grid holds the whole document
  ShuffleClassDoubleSided = 2,  // two-sided sheets, the grid's pages and partners hold the document
  ShuffleClassRepeat = 3,       // the first two-sided sheet of a repeating pattern
  ShuffleClassFours = 4,        // each cell starts or ends a run of four pages, four passes
  ShuffleClassSaddle = 5,       // the outer sheet of a saddle-stitched booklet
  ShuffleClassSaddleFours = 6,  // a saddle-stitched booklet with runs of four pages per cell
  ShuffleClassCutStacks = 7,    // the cells' pages are evenly spaced through the document
  ShuffleClassNSided = 8,       // each cell holds a run of h pages printed in h passes
};

// ---- The grid as read from a cabinet
struct SShuffleGrid {
  ASInt32 rows = 0, cols = 0;
  ASInt64 pages = 0;           // "PageCount", clamped to 0..kShuffleGridMaxPages
  std::vector<ASInt64> cells;  // rows x cols numbers, clamped to -1..kShuffleGridMaxCell
  std::vector<bool> turned;    // the 180° marks
  bool front90 = false, back180 = false, singleSided = false;
  ASInt32 rotateFront = 0;  // quarter turns of the whole front
};
inline constexpr ASInt64 kShuffleGridMaxPages = 100000000;
inline constexpr ASInt64 kShuffleGridMaxCell = 100000000;

// Reads the grid; false (grid untouched) when rows or columns lie outside 1..8.
bool ShuffleGridRead(SZvCab* cab, SShuffleGrid* grid);
// The other side of a page's leaf: p + 1 for odd p, p - 1 for even p.
ASInt64 ShufflePartnerPage(ASInt64 page);

// ---- Index arithmetic for a grid of rows x cols (row, col from 0)
ASInt32 MapFrontToSquare(ASInt32 row, ASInt32 col, ASInt32 rows, ASInt32 cols, ASInt32 turn);
ASInt32 MapBackToSquare(ASInt32 row, ASInt32 col, ASInt32 rows, ASInt32 cols, ASInt32 turn);

// ---- Counting (numbers of 1 or more; a map, never a table indexed by a number)
// True when every number counted (with partners: each number and its partner)
// is counted equally often; *times is that count (0 for an empty grid).
bool GridDuplicatesEqually(const SShuffleGrid& grid, bool partners, ASInt32* times);
// True at the first number met that is already marked (with partners, each
// cell marks its number and then its partner); *page is that number.
bool GridHasDuplicates(const SShuffleGrid& grid, bool partners, ASInt64* page);
// The n-sided test: true with the group size (*highest) and the passes (*run).
bool SimpleNSidedCase(const SShuffleGrid& grid, ASInt64* highest, ASInt64* run);

// ---- Classification and rules
// The class of the grid and the binding type it implies; a refusal gives 0
// and its message (cut to size - 1 bytes at a character boundary).
EShuffleClassify ClassifyInputWrapper(SZvCab* grid, EOrderListType* type, char* message, std::size_t size);
// Number and quarter turns (counted anticlockwise) of a cell on the front or
// on the back (the front cell behind back place cell).
void GetNthPageNumberAdj(const SShuffleGrid& grid, ASInt32 cell, bool front, ASInt64* page, ASInt32* turn);
// The turn suffix the assistant writes for q anticlockwise quarter turns: "", "<", "*", ">".
const char* ShuffleAssistantTurnSuffix(ASInt32 quarterTurns);
// The rule of a classified grid ("%d%s " per entry) and its group size.
// False with a message when the rule would be longer (or its group larger)
// than the order lists accept.
bool GenerateRule(const SShuffleGrid& grid, EShuffleClassify cls, std::string* text, ASInt32* groupSize,
                  bool frontsOnly, std::string* message);
// True when the grid mirrors its partner pages left to right or top to
// bottom, so the user is asked whether the backs are wanted.
bool ShuffleGridLooksLikeFrontAndBack(const SShuffleGrid& grid);
// Classifies the grid and writes "Order", "GroupSize" and "Type" into target
// ("Type" also into the grid), asking "uiimp.5.front.backs" (Yes, No, Cancel)
// when the grid mirrors itself. True on success; Cancel or a refusal leave
// target unchanged. A refusal goes into message, or is shown as an error when
// message is null.
bool ShuffleAssistantConvertToRule(SZvCab* grid, SZvCab* target, char* message, std::size_t size);
// Copies "ListCat" (atom) and "ListName" (string) when from holds both so.
void V3ShuffleParamsCopyListInfo(SZvCab* from, SZvCab* to);

// ---- Dialog 1 and the cells of dialog 2
// The message key refusing the size and page count of dialog 1, or null.
const char* ShuffleAssistantDialog1Error(ASInt32 rows, ASInt32 cols, ASInt32 pages);
// A cell's text as stored: empty or "?" give 0, a text starting with a
// decimal number gives it (clamped), anything else -1 and false. Trailing
// blanks are ignored.
bool ShuffleAssistantParseCell(const char* text, ASInt32* value);
// What a cell shows for a stored number: the number when 1 or more, else "?".
std::string ShuffleAssistantCellText(ASInt32 value);
// The descriptions of the live preview's front and back sides (cell texts
// for FormatShuffleLiveSheets, each side within its budget of bytes).
void ShuffleAssistantLiveCells(const SShuffleGrid& grid, std::string* front, std::string* back,
                               std::size_t budget = 1000);
// The live preview's drawing of the grid (empty for a grid that does not
// read); *width and *height get its size.
std::string ShuffleAssistantLivePicture(SZvCab* cab, ASInt32* width, ASInt32* height);

// ---- Rule to grid
// The back turn (0 or 2) of a rule of several sides; *ok is cleared when
// neither fits.
ASInt32 ShuffleRuleGetBackRotate(const SOrderInfo& info, ASInt32 rows, ASInt32 cols, bool* ok);
// True when the rule of params is one the assistant writes for that grid size.
bool ShuffleRuleCouldConvertToAssistant(SZvCab* params, ASInt32 rows, ASInt32 cols);
// The smallest fitting size of 1..8 x 1..8 (fewest rows, then fewest columns).
bool ShuffleRuleCouldConvertToAssistant2(SZvCab* params, ASInt32* rows, ASInt32* cols);
// Writes the grid of the rule into grid (cells, marks, "Front90", "Back180",
// "PageCount", "PreviewRows", "PreviewCols"); *pagesOut gets the page count.
// pageCount 0 or less takes "PageCount" of params. False when refused.
bool ShuffleRuleConvertToAssistant(SZvCab* params, SZvCab* grid, ASInt32 rows, ASInt32 cols, ASInt32 pageCount,
                                   ASInt32* pagesOut);
