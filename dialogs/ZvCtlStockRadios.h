// Stock radio groups and choosers: even/odd pages, edges, directions,
// rotations, six or nine alignment positions, the page scope (current page,
// whole document or a From-To range with even/odd) and the folder chooser.
//
// Each radio exports its atom under the key and belongs to one radio group.
// The functions only describe elements; records they need live in the
// description's private cabinet or in action user data and are freed with
// the description.
#pragma once

#include "dialogs/ZvCtlTypes.h"

// Bits of `which` for ZvCtlStock_EdgeRadioOnly.
enum : unsigned {
  kZvCtlEdgeTop = 0x1,
  kZvCtlEdgeBottom = 0x2,
  kZvCtlEdgeLeft = 0x4,
  kZvCtlEdgeRight = 0x8,
  kZvCtlEdgeAll = 0x10,
};

// Scope flags of ZvCtlStock_PageScope1.
enum : unsigned {
  kPageScopeDefaultMask = 0x3,  // 0 current page, 1 whole document, 2 range, 3 whole document
  kPageScopePlainGroup = 0x4,
  kPageScopeNoCurrentPage = 0x8,
  kPageScopeNoWholeDoc = 0x10,
  kPageScopeNoEvenOdd = 0x20,
  kPageScopeInTriangle = 0x40,
  kPageScopeFeedback = 0x80,  // with kPageScopeInTriangle
};

// The page-range record of a page scope, kept in the description's private
// cabinet (named pointer "PPageRangeElemInfo").
struct SPageRangeElemInfo {
  std::uint32_t flags;
  char* rangeTypeKey;
  char* fromKey;
  char* toKey;
  char* evenOddKey;
  SZvCtlElem* feedback;  // or null
};

// "Both" (checked), "Odd", "Even" in a group box; the callback, when given,
// on each radio's checked trigger. Returns the layout group inside the box.
SZvCtlElem* ZvCtlStock_EvenOdd(SZvCtlDialog* dialog, std::uint32_t flags, SZvCtlElem* parent, const char* key,
                               ZvCtlActionCallback callback, void* userData);
// "Top", "Bottom", "Left", "Right", "All" as the bits of which ask; returns the
// last radio added (the group when none).
SZvCtlElem* ZvCtlStock_EdgeRadioOnly(SZvCtlDialog* dialog, SZvCtlElem* parent, const char* key, unsigned which);
// "Up" (checked), "Down", "Left", "Right". Returns the last radio.
SZvCtlElem* ZvCtlStock_DirectionRadioOnly(SZvCtlDialog* dialog, SZvCtlElem* parent, const char* key);
// ["R0"] "R90" "R180" "R270" [and "Other" with a free angle between -360 and
// 360 under angleKey]; the group is named by groupKey (null: the key).
// Returns the layout group.
SZvCtlElem* ZvCtlStock_RotateRadioOnly(SZvCtlDialog* dialog, std::uint32_t flags, SZvCtlElem* parent, const char* key,
                                       const char* angleKey, const char* groupKey, bool withZero,
                                       ZvCtlActionCallback callback, void* userData);
// A grid of "TL" "TC" "TR" / ["L" "C" "R"] / "BL" "BC" "BR" (top row first
// unless bottomFirst). Returns the layout group.
SZvCtlElem* ZvCtlStock_Align6Or9RadioOnly(SZvCtlDialog* dialog, SZvCtlElem* parent, const char* key,
                                          const char* groupKey, bool sixOnly, bool bottomFirst,
                                          ZvCtlActionCallback callback, void* userData);

// The page scope: "CurrentPage", "AllDoc" or "SubDoc" with From and To page
// fields, and the even/odd group, as the scope flags ask. totalPages (N) adds
// "of N" after the To field when at least 1; the two unused integers are
// ignored; the "of N" text goes out through ofText (null when none). With
// kPageScopeInTriangle | kPageScopeFeedback the closed triangle group shows
// a one-line description of the chosen range. Returns the container.
SZvCtlElem* ZvCtlStock_PageScope1(SZvCtlDialog* dialog, std::uint32_t groupFlags, SZvCtlElem* parent, int totalPages,
                                  int unused1, int unused2, unsigned scopeFlags, const char* rangeTypeKey,
                                  const char* fromKey, const char* toKey, const char* evenOddKey,
                                  const char* triangleKey, SZvCtlElem** ofText, ZvCtlActionCallback callback,
                                  void* userData);
// The general change callback of a page scope in a triangle group: describes
// the chosen range into the feedback text. User data: the SPageRangeElemInfo.
int PageScope1TriangleFeedback(SMacDialogInfo* window, int controlId, int trigger, void* userData);

// The folder chooser: a Browse button, the prompt when given and the path
// text bound to key (as a string). Returns the layout group.
SZvCtlElem* ZvCtlStock_Directory(SZvCtlDialog* dialog, std::uint32_t flags, SZvCtlElem* parent, const char* prompt,
                                 const char* browsePrompt, const char* key, short id);
// The Browse button's callback (user data: the chooser cabinet, freed on trigger 17).
int ZvCtlStock_Directory_ButtonActions(SMacDialogInfo* window, int controlId, int trigger, void* userData);
// The path text's after-load callback; does nothing.
int ZvCtlStock_Directory_StaticActions(SMacDialogInfo* window, int controlId, int trigger, void* userData);
