// Manual imposition's arithmetic and history reading, free of documents and
// windows: where a placed page lands on a sheet, which sheet side an add
// mode uses, how the back mirrors the front, how a run of Add records in a
// command history is read, the steps and counts of a repeat, and the page
// counts of the next-or-new-sheet action.
#pragma once

#include <string>

#include "engine/Alignment.h"
#include "engine/NupSpacing.h"  // EManualMirrorMode
#include "host/api/ASTypes.h"

struct SZvCab;

enum EManualAddMode : ASInt32 { kAddSingleSided = 0, kAddFrontOnly = 1, kAddBackOnly = 2, kAddFrontAndBack = 3 };

// The enumerations as stored in cabinets: atoms of their names; an absent
// atom or one not in the table reads as the first value.
EWhichCorner ManualReadCorner(SZvCab* cab, const char* key);
EWhatRotate ManualReadRotate(SZvCab* cab, const char* key);
EManualAddMode ManualReadAddMode(SZvCab* cab, const char* key);
EManualMirrorMode ManualReadMirror(SZvCab* cab, const char* key);
const char* ManualCornerName(EWhichCorner corner);
const char* ManualRotateName(EWhatRotate rotate);
const char* ManualAddModeName(EManualAddMode mode);
const char* ManualMirrorName(EManualMirrorMode mirror);

// Points to 16.16 fixed, truncated, clamped to the range ASFixed holds.
ASFixed ManualPointsToFixed(double points);
// A double to an int, truncated and clamped at both ends.
ASInt32 ManualClampToInt(double value);

// A placement of a source page of w x h points on a sheet of sheetW x
// sheetH points: at the corner with the offsets (measured inwards), the
// scale and the quarter turn.
struct SManualPlacement {
  double w = 0, h = 0, sheetW = 0, sheetH = 0;
  EWhichCorner corner = kCornerTL;
  EWhatRotate rotate = kRotate0;
  double xOff = 0, yOff = 0, scale = 1.0;
};
// The rectangle (16.16 fixed, sheet space) the placed page occupies.
ASFixedRect ManualPlacementRect(const SManualPlacement& place);

// The target page number (1-based) an Add uses: BackOnly raises an odd page
// to its back, FrontOnly and FrontAndBack lower an even page to its front.
ASInt32 ManualAddModeTargetPage(EManualAddMode mode, ASInt32 toPage);
// The 0-based front and back index of the sheet that holds page index t.
inline ASInt32 ManualFrontIndex(ASInt32 t) { return t & ~1; }
inline ASInt32 ManualBackIndex(ASInt32 t) { return t | 1; }

// The back's rotation and corner: Vertical swaps R0/R180 and TL/BL, TR/BR;
// Horizontal and None swap R90/R270 and TL/TR, BL/BR.
EWhatRotate ManualImpositionMirrorRotate(EWhatRotate rotate, EManualMirrorMode mirror);
EWhichCorner ManualImpositionMirrorCorner(EWhichCorner corner, EManualMirrorMode mirror);

// Next or new sheet: the page number after toPage (the front of the next
// sheet when double-sided) and the page count the document then needs.
void ManualNextSheet(ASInt32 toPage, bool doubleSided, ASInt32* next, ASInt32* needed);

// The palette's moves of its page numbers. Going double-sided (from None to
// another mode) on a target of pageCount pages: an even toPage moves to the
// front before it; an odd last page keeps its number and its back is
// appended as one single page. Every other change keeps toPage.
struct SManualModeChange {
  ASInt32 toPage = 1;
  bool appendBack = false;
};
SManualModeChange ManualModeChangeSheet(ASInt32 toPage, ASInt32 pageCount, EManualMirrorMode from,
                                        EManualMirrorMode to);
// After a repeat the target page is the last page it reached (maxReached is
// a page index, at least page 1) and the source page the one after the
// source's last.
void ManualPagesAfterRepeat(ASInt32 maxReached, ASInt32 sourcePages, ASInt32* toPage, ASInt32* fromPage);
// The source page after an Add from the palette, whether it placed a page or
// failed: the next page, two on after FrontAndBack.
ASInt32 ManualSourcePageAfterAdd(ASInt32 fromPage, EManualAddMode mode);

// A group id is UUID-shaped: 8-4-4-4-12 hexadecimal digits.
bool ManualGroupIdIsValid(const char* id);
// The mark text that carries a group id: "/GroupID (" id ")" with the id
// written as an escaped PDF string, cut so that the mark is at most
// kManualGroupIdMarkMax characters (a UUID fits whole).
inline constexpr std::size_t kManualGroupIdMarkMax = 49;
std::string ManualGroupIdMark(const char* id);

// Whether a history record is of the command (its "Command").
bool ManualRecordIs(SZvCab* record, const char* command);

// Page numbers read from stored records are clamped to 0 ... this.
inline constexpr ASInt32 kManualMaxPageNumber = 1 << 24;

// Reads the Add record at index of a history list: source = "FromPage" - 1,
// mode = "AddMode"; with high asked, low and high are the lowest and highest
// page index the Add touches, else low is "ToPage" - 1. False when the
// record is not a ManualImpositionAdd with parameters. Outputs optional.
bool CmdListItemIsManualAdd(SZvCab* list, ASInt32 index, ASInt32* source, ASInt32* low, ASInt32* high,
                            EManualAddMode* mode);

// The repeatable run at the end of a history list: the Add records, the
// "InsertBlanks" at-end records and the repeat records behind the last other
// record.
struct SManualRun {
  ASInt32 first = 0;  // index of the run's first record
  ASInt32 minSource = 0, maxSource = 0, minTarget = 0, maxTarget = 0;
  bool anyAdd = false, doubleSided = false, repeatFound = false;
  SZvCab* repeatRecord = nullptr;  // lent from the list
  SZvCab* startParams = nullptr;   // the Start record's parameters in front of the run (lent), or null
};
// Reads the run; false when the list has no records behind its stopping record.
bool ManualReadRun(SZvCab* list, SManualRun* run);
// A new array holding copies of the run's records (null when there are none);
// the outputs as ManualReadRun gives them.
SZvCab* GetRepeatableManualCommandList(SZvCab* list, SManualRun* run);
// The source and target steps of a run: its extents, an odd step raised by
// one when double-sided so that a pattern never splits a sheet.
void ManualRunSteps(const SManualRun& run, ASInt32* sourceStep, ASInt32* targetStep);

// The target index a repeated Add lands on (FrontOnly the front, BackOnly
// and FrontAndBack the back, SingleSided the page) and the first and last
// index it touches (last is the back of a FrontAndBack with a second page).
ASInt32 ManualStepTargetIndex(EManualAddMode mode, ASInt32 t);
void ManualStepSpan(EManualAddMode mode, ASInt32 t, bool secondExists, ASInt32* first, ASInt32* last);

// The placements a repeated Add counts with its source page shifted to
// shiftedSource, of sourcePages: none beyond the source's last page, two for
// a FrontAndBack whose second page exists, else one. The plan's page total
// is their sum, and the repeat's progress advances by them.
ASInt32 ManualStepPages(EManualAddMode mode, ASInt32 shiftedSource, ASInt32 sourcePages);

// What a repeat would do (only the run's Add records are replayed): pages
// placed, the lowest and highest page index reached (-1 when none) and the
// pages to append to a target of targetPages. False when the run holds no
// Add.
struct SManualRepeatPlan {
  ASInt32 pages = 0, minReached = -1, maxReached = -1, newSheets = 0;
  bool repeatDone = false;
};
bool ManualRepeatPlan(SZvCab* list, ASInt32 sourcePages, ASInt32 targetPages, SManualRepeatPlan* plan);

// index + k x step without overflow (clamped to -1 ... the largest ASInt32).
ASInt32 ManualShiftedIndex(ASInt32 index, ASInt32 k, ASInt32 step);

// The pages that existed before a repeat behind the pattern and received
// placements: max(0, min(highest, pagesBefore - 1) - maxTarget); 0 when
// maxTarget is negative.
ASInt32 ManualOverlaidSheets(ASInt32 highestReached, ASInt32 pagesBefore, ASInt32 maxTarget);

// The palette's closed-heading summaries of the placement settings: the
// position ("E1": the corner's words, the offsets signed by the direction
// they move the page, in the user's units with two decimals, and the unit's
// name) and the rotation and scale ("E3": "uiimp.6.inf.3" with the degrees
// and the whole percent, or "common.none" for no turn at 100 %).
std::string ManualPositionSummary(SZvCab* params);
std::string ManualRotationScaleSummary(SZvCab* params);

// An undoable Add record: "PageID" present and "VELM_ImposeTime" longer
// than 2 characters. Indices follow the record's AddMode (the front for
// FrontOnly and FrontAndBack, the back for BackOnly); secondTarget is the
// back of a FrontAndBack, else -1. Outputs optional.
struct SManualAddRecord {
  ASAtom id = 0, id2 = 0;
  std::string time, time2;
  ASInt32 sourceIndex = -1, targetIndex = -1, secondSource = -1, secondTarget = -1;
  bool smartCrop = false;
};
bool CmdItemIsUndoableManualAdd(SZvCab* record, SManualAddRecord* out);
// The last record's insertion count when it is an "InsertBlanks" at the end
// with a count above 0, else 0.
ASInt32 CmdListEndsWithUndoableAddBlankPageAtEnd(SZvCab* list);
// The last record's "Result" when it is a ManualImpositionRepeat (null when
// it has none); false when the last record is not a repeat.
bool CmdListEndsWithUndoableManualRepeat(SZvCab* list, SZvCab** result);
