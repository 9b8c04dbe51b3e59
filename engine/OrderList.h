// Order lists: the short texts that say how the pages of each group of N
// consecutive source pages are reordered ("4..1", "1 x 2>", "2*, 1"), their
// tokenizer and verification with the user's messages, the parsed form, and
// which document pages form a group for each group type (normal, saddle
// stitch, cut stacks). The shuffle (Shuffle.h) executes a list; the preview
// (ShufflePreview.h) draws one; the fast page mover turns pages with
// OrderListRotatePage.
//
// Lists are outside input: page numbers above kOrderListMaxPage and lists
// that expand to more than kOrderListMaxEntries entries are refused with a
// message, so no list can make the system allocate or loop without bound.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/api/HostCalls.h"

struct SZvCab;

// The largest page number (and group size) a list may use.
inline constexpr ASInt32 kOrderListMaxPage = 100000;
// The most entries a list may expand to.
inline constexpr ASInt32 kOrderListMaxEntries = 1000000;

// Quarter turns a list gives a page, added to its /Rotate (each turns the
// shown page a quarter clockwise): ">" 1, "*" 2, "<" 3.
inline constexpr ASInt32 kOrderTurnNone = 0, kOrderTurnQuarter = 1, kOrderTurnHalf = 2, kOrderTurnThreeQuarters = 3;

// Which source pages form a group (parameter "Type").
enum EOrderListType : ASInt32 {
  kOrderListNormal = 0,
  kOrderListSaddleStitch = 1,
  kOrderListCutStacksSingle = 2,
  kOrderListCutStacksDouble = 3,
  kOrderListCutSignatures = 4,
  kOrderListCutStacksAdvanced = 5,
};
inline constexpr const char* kOrderListTypeNames[] = {"Normal",          "SaddleStitch",  "CutStacksSingle",
                                                      "CutStacksDouble", "CutSignatures", "CutStacksAdvanced"};

// The tokenizer's state; zeroed for every pass over a list.
struct SOrderListGetNextTokenInfo {
  ASInt16 inRange = 0;       // a range is being expanded
  ASInt32 rangeLast = 0;     // its last page
  ASInt32 rangeStep = 0;     // +1 or -1
  ASInt32 rangeCurrent = 0;  // the page returned last
  ASInt32 rangeTurn = 0;     // the range's quarter turns
};

// ---- Tokenizer
// The next page of the list at *cursor (-1 for a blank) and its quarter
// turns; advances the cursor. False at the end of the text and on an error,
// when *message holds the error text (else it is emptied).
bool OrderListGetNextToken(const char** cursor, SOrderListGetNextTokenInfo* state, ASInt32* page, ASInt32* turns,
                           std::string* message);
// The number of entries the list expands to; 0 when it has an error (or
// expands to more than kOrderListMaxEntries).
ASInt32 OrderListArrayElementsNeeded(const char* list);
// Fills at most n entries (turns may be null); true when the list had no error.
bool OrderListFillArray(const char* list, ASInt32* pages, ASInt32* turns, ASInt32 n);

// ---- Verification
// The first reason the list cannot order a group of that size (the group
// size, a page outside it, a text that does not read, no page at all, and
// without allowLossAndDuplication a page named twice or left out); empty
// when it can.
std::string OrderListProblem(const char* list, ASInt32 groupSize, bool allowLossAndDuplication);
// Checks the list against the group size, showing the problem above (or,
// with a refusal given, putting its text there instead, for the field that
// holds the list) and (unless noQuestions) asking about duplicated and lost
// pages. True when the list may be used.
bool OrderListVerify(const char* list, ASInt32 groupSize, bool allowLossAndDuplication, bool noQuestions,
                     std::string* refusal = nullptr);

// ---- Parsed lists
struct SOrderInfo {
  ASInt32 count = 0;           // entries
  std::vector<ASInt32> pages;  // 1-based page of the group per entry, -1 for a blank
  std::vector<ASInt32> turns;  // quarter turns per entry
  EOrderListType type = kOrderListNormal;
  ASInt32 groupSize = 0;
  std::vector<ASInt32> offsets;  // groupSize + 1 entries; [k] is the document page of position k
};
// The list of "Order" with "GroupSize" (16) and "Type"; null when "Order" is
// missing, empty or wrong, or the group size is above kOrderListMaxPage. The
// caller destroys it.
SOrderInfo* NewOrderInfo(SZvCab* params);
void DestroyOrderInfo(SOrderInfo* info);
struct OrderInfoDeleter {
  void operator()(SOrderInfo* info) const { DestroyOrderInfo(info); }
};
using OrderInfoPtr = std::unique_ptr<SOrderInfo, OrderInfoDeleter>;

// The type of the parameters' "Type" (Normal when missing or unknown).
EOrderListType OrderListTypeFromParams(SZvCab* params);
// True when the list suggests another group size: its largest page m differs
// from "GroupSize" and every page 1..m occurs equally often; *out = m. A list
// of blanks only suggests nothing.
bool OrderListHasBetterGroupSize(SZvCab* params, ASInt32* out);

// ---- Groups
// The 0-based document pages of positions 1..groupSize of group g (offsets[1]
// to offsets[groupSize]; offsets has groupSize + 1 entries) for a document of
// pageCount pages (a whole number of groups), by the parameters' type. A
// position the type maps outside the document gets -1.
void FillCurrentOffsetArray(ASInt32 pageCount, ASInt32 groupSize, SZvCab* params, ASInt32 group, ASInt32* offsets);
// The same for a type and repeat settings given directly (pagesPerRepeat
// below 1 counts as 1, restartAfterGroups below 0 as 0); position 1-based.
ASInt32 OrderListGroupOffset(EOrderListType type, ASInt32 pageCount, ASInt32 groupSize, ASInt32 group, ASInt32 position,
                             ASInt32 pagesPerRepeat, ASInt32 restartAfterGroups);
// One such page; the position is clamped to 1..groupSize.
ASInt32 GetSinglePageOffset(ASInt32 pageCount, ASInt32 groupSize, SZvCab* params, ASInt32 group, ASInt32 position);

// ---- Pages
// Adds turns quarter turns to the page's /Rotate (wrapping at 360); 0 does nothing.
void OrderListRotatePage(PDDoc doc, ASInt32 page, ASInt32 turns);
