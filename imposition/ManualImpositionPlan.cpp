/*
 * Turns stored command-history records and placement settings into plain numbers: sheet
 * rectangles, front and back indices, repeat steps and page counts. ManualReadRun walks a history
 * list backwards to find the repeatable run, ManualRunSteps derives the step sizes from its
 * extents, and ManualRepeatPlan shifts each Add by those steps to count what a repeat would place.
 * The repeat command uses the same step helpers while it places pages, so a change to one of them
 * moves the forecast and the real work together. Records hold page numbers from 1, while the
 * arithmetic uses indices from 0, where an even index is a sheet's front. The functions keep no
 * state between calls.
 */
#include "imposition/ManualImpositionPlan.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <vector>

#include "core/cabinet/ZvCab.h"
#include "core/cabinet/ZvCabArray.h"
#include "core/cabinet/ZvCabStoredInput.h"
#include "core/cabinet/ZvCabValues.h"
#include "core/messages/MessageTable.h"
#include "core/mfutil/PageUnits.h"
#include "imposition/ManualImpositionParams.h"
#include "pdf/UtilText.h"
#include "shell/DescriberPhrases.h"

namespace {

// The position in each table is the enumerator's value: ReadEnum casts the position and the name
// functions index with it. Reordering or inserting a name changes what stored records mean.
constexpr const char* kCornerNames[] = {"TL", "TR", "BL", "BR"};
constexpr const char* kRotateNames[] = {"R0", "R90", "R180", "R270", "Other"};
constexpr const char* kAddModeNames[] = {"SingleSided", "FrontOnly", "BackOnly", "FrontAndBack"};
constexpr const char* kMirrorNames[] = {"None", "Horizontal", "Vertical"};

// N is deduced from the table, so the search bound follows its length. The comparison is exact,
// including case, and a caller cannot tell a missing name from the first one.
template <std::size_t N>
ASInt32 ReadEnum(SZvCab* cab, const char* key, const char* const (&names)[N]) {
  const char* text = cab != nullptr ? ZvCabGetStringR(cab, key) : nullptr;
  if (text == nullptr) return 0;
  for (std::size_t i = 0; i < N; ++i)
    if (std::strcmp(text, names[i]) == 0) return static_cast<ASInt32>(i);
  return 0;
}

// Writes count only when it answers true, so a caller that reads it afterwards must initialise it.
// Blanks inserted elsewhere, or with a count of 0 or less, do not qualify and therefore end a run
// in ManualReadRun.
bool IsBlanksAtEnd(SZvCab* record, ASInt32* count) {
  if (!ManualRecordIs(record, "InsertBlanks")) return false;
  SZvCab* params = ZvCabGetCab(record, "Params");
  const char* where = params != nullptr ? ZvCabGetStringR(params, "Where") : nullptr;
  const ASInt32 n = params != nullptr ? ZvCabGetInt(params, "Count", 0) : 0;
  if (where == nullptr || std::strcmp(where, "AtEnd") != 0 || n <= 0) return false;
  if (count != nullptr) *count = n;
  return true;
}

// A page number of a stored record (outside input): kept within what a
// document can hold, so that the index arithmetic on it cannot overflow.
ASInt32 RecordPage(ASInt32 page) { return std::clamp(page, 0, kManualMaxPageNumber); }

SZvCab* LastRecord(SZvCab* list) { return ZvCabArrayLastCab(list); }

}  // namespace

// A null record answers false, which lets callers pass the result of a lookup without testing it
// first.
bool ManualRecordIs(SZvCab* record, const char* command) {
  const char* name = record != nullptr ? ZvCabGetStringR(record, "Command") : nullptr;
  return name != nullptr && std::strcmp(name, command) == 0;
}

EWhichCorner ManualReadCorner(SZvCab* cab, const char* key) {
  return static_cast<EWhichCorner>(ReadEnum(cab, key, kCornerNames));
}
EWhatRotate ManualReadRotate(SZvCab* cab, const char* key) {
  return static_cast<EWhatRotate>(ReadEnum(cab, key, kRotateNames));
}
EManualAddMode ManualReadAddMode(SZvCab* cab, const char* key) {
  return static_cast<EManualAddMode>(ReadEnum(cab, key, kAddModeNames));
}
EManualMirrorMode ManualReadMirror(SZvCab* cab, const char* key) {
  return static_cast<EManualMirrorMode>(ReadEnum(cab, key, kMirrorNames));
}
// In this and the next three functions a value outside the table falls back to entry 0, so an odd
// enumerator cannot index past the end.
const char* ManualCornerName(EWhichCorner corner) { return kCornerNames[corner >= 0 && corner < 4 ? corner : 0]; }
const char* ManualRotateName(EWhatRotate rotate) { return kRotateNames[rotate >= 0 && rotate < 5 ? rotate : 0]; }
const char* ManualAddModeName(EManualAddMode mode) { return kAddModeNames[mode >= 0 && mode < 4 ? mode : 0]; }
const char* ManualMirrorName(EManualMirrorMode mirror) { return kMirrorNames[mirror >= 0 && mirror < 3 ? mirror : 0]; }

ASInt32 ManualClampToInt(double value) {
  // NaN has to be caught first: it fails both comparisons below, and casting it to an integer is
  // undefined.
  if (std::isnan(value)) return 0;
  if (value >= static_cast<double>(std::numeric_limits<ASInt32>::max())) return std::numeric_limits<ASInt32>::max();
  if (value <= static_cast<double>(std::numeric_limits<ASInt32>::min())) return std::numeric_limits<ASInt32>::min();
  return static_cast<ASInt32>(value);
}

ASFixed ManualPointsToFixed(double points) { return ManualClampToInt(points * 65536.0); }

// Offsets are not scaled, and y grows upwards. Example: a 200 x 100 page at R90 and scale 0.5 is
// 50 wide and 100 high; at TR of a 600 x 800 sheet with offsets 10 and 20 it gets x = 600 - 10 -
// 50 = 540 and y = 800 - 20 - 100 = 680.
ASFixedRect ManualPlacementRect(const SManualPlacement& p) {
  const bool quarter = p.rotate == kRotate90 || p.rotate == kRotate270;
  const double width = (quarter ? p.h : p.w) * p.scale;
  const double height = (quarter ? p.w : p.h) * p.scale;
  const bool right = p.corner == kCornerTR || p.corner == kCornerBR;
  const bool top = p.corner == kCornerTL || p.corner == kCornerTR;
  const double x = right ? p.sheetW - p.xOff - width : p.xOff;
  const double y = top ? p.sheetH - p.yOff - height : p.yOff;
  ASFixedRect r;
  r.left = ManualPointsToFixed(x);
  r.bottom = ManualPointsToFixed(y);
  r.right = ManualPointsToFixed(x + width);
  r.top = ManualPointsToFixed(y + height);
  return r;
}

// Page numbers count from 1, so odd numbers are fronts. BackOnly turns 5 into 6, FrontOnly turns 6
// into 5, and SingleSided keeps either.
ASInt32 ManualAddModeTargetPage(EManualAddMode mode, ASInt32 toPage) {
  if (mode == kAddBackOnly && (toPage & 1) != 0) return toPage + 1;
  if ((mode == kAddFrontOnly || mode == kAddFrontAndBack) && (toPage & 1) == 0) return toPage - 1;
  return toPage;
}

// The mapping is its own inverse: mirroring twice gives the first rotation back. Rotations outside
// the swapped pair pass through unchanged.
EWhatRotate ManualImpositionMirrorRotate(EWhatRotate rotate, EManualMirrorMode mirror) {
  if (mirror == kMirrorVertical) {
    if (rotate == kRotate0) return kRotate180;
    if (rotate == kRotate180) return kRotate0;
    return rotate;
  }
  if (rotate == kRotate90) return kRotate270;
  if (rotate == kRotate270) return kRotate90;
  return rotate;
}

EWhichCorner ManualImpositionMirrorCorner(EWhichCorner corner, EManualMirrorMode mirror) {
  if (mirror == kMirrorVertical) {
    switch (corner) {
      case kCornerTL: return kCornerBL;
      case kCornerBL: return kCornerTL;
      case kCornerTR: return kCornerBR;
      case kCornerBR: return kCornerTR;
    }
    return corner;
  }
  switch (corner) {
    case kCornerTL: return kCornerTR;
    case kCornerTR: return kCornerTL;
    case kCornerBL: return kCornerBR;
    case kCornerBR: return kCornerBL;
  }
  return corner;
}

// Both sides of a sheet lead to the same next front. Double-sided, toPage 3 and toPage 4 both give
// next 5 and needed 6, because the new sheet's back must exist too; single-sided, 3 gives 4 and 4.
void ManualNextSheet(ASInt32 toPage, bool doubleSided, ASInt32* next, ASInt32* needed) {
  if (doubleSided) {
    *next = toPage + 1 + ((toPage & 1) != 0 ? 1 : 0);
    *needed = *next + 1;
  } else {
    *next = toPage + 1;
    *needed = *next;
  }
}

SManualModeChange ManualModeChangeSheet(ASInt32 toPage, ASInt32 pageCount, EManualMirrorMode from,
                                        EManualMirrorMode to) {
  SManualModeChange change;
  change.toPage = toPage;
  if (from != kMirrorNone || to == kMirrorNone) return change;
  // With 5 pages, toPage 4 becomes 3 and nothing is appended, while toPage 5 stays and asks for a
  // back. With 8 pages, toPage 5 already has its back, page 6.
  if (toPage % 2 == 0) change.toPage = toPage - 1;
  else change.appendBack = toPage >= pageCount;
  return change;
}

void ManualPagesAfterRepeat(ASInt32 maxReached, ASInt32 sourcePages, ASInt32* toPage, ASInt32* fromPage) {
  // A maxReached of -1, meaning nothing was reached, is lifted to 0 and so gives page 1.
  if (toPage != nullptr) *toPage = std::max(0, maxReached) + 1;
  if (fromPage != nullptr) *fromPage = std::max(0, sourcePages) + 1;
}

ASInt32 ManualSourcePageAfterAdd(ASInt32 fromPage, EManualAddMode mode) {
  const ASInt32 step = mode == kAddFrontAndBack ? 2 : 1;
  // A number already above the limit stays as it is, so repeated Adds cannot run it into overflow.
  // Negative numbers count as 0, so -5 becomes 1, or 2 after FrontAndBack.
  return fromPage > kManualMaxPageNumber ? fromPage : std::max(0, fromPage) + step;
}

bool ManualGroupIdIsValid(const char* id) {
  // The length test comes first because the loop below reads all 36 positions without looking for
  // the terminator.
  if (id == nullptr || std::strlen(id) != 36) return false;
  for (int i = 0; i < 36; ++i) {
    const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    // The cast matters: std::isxdigit is undefined for negative values, which a plain char can
    // hold. Upper and lower case digits both pass.
    if (dash ? id[i] != '-' : !std::isxdigit(static_cast<unsigned char>(id[i]))) return false;
  }
  return true;
}

// The prefix takes 10 of the 48 characters in front of the closing parenthesis, which leaves 38
// for the escaped id. A 36-character UUID gives a mark of 47. A null id gives an empty string
// between the parentheses.
std::string ManualGroupIdMark(const char* id) {
  std::string mark = "/GroupID (";
  // The id is cut so that the whole mark stays within its size; an escaped
  // character goes in with its backslash or not at all.
  const std::size_t room = kManualGroupIdMarkMax - 1;  // leaves the closing parenthesis
  for (const char* p = id; p != nullptr && *p != '\0'; ++p) {
    const bool escape = *p == '(' || *p == ')' || *p == '\\';
    if (mark.size() + (escape ? 2 : 1) > room) break;
    if (escape) mark += '\\';
    mark += *p;
  }
  return mark + ")";
}

// The outputs are written only when the answer is true. Passing null for high changes the meaning
// of low: it is then the unrounded target index, which ManualRepeatPlan needs because
// ManualStepSpan does the rounding to front or back itself.
bool CmdListItemIsManualAdd(SZvCab* list, ASInt32 index, ASInt32* source, ASInt32* low, ASInt32* high,
                            EManualAddMode* mode) {
  SZvCab* record = list != nullptr ? ZvCabArrayCabUnderKey(list, index) : nullptr;
  if (!ManualRecordIs(record, "ManualImpositionAdd")) return false;
  SZvCab* params = ZvCabGetCab(record, "Params");
  if (params == nullptr) return false;
  const SManualAddParams add = SManualAddParams::FromCab(params);
  const EManualAddMode m = add.addMode;
  const ASInt32 b = RecordPage(add.toPage);
  if (source != nullptr) *source = RecordPage(add.fromPage) - 1;
  if (mode != nullptr) *mode = m;
  if (high == nullptr) {
    if (low != nullptr) *low = b - 1;
    return true;
  }
  // ToPage 4 gives t = 3: FrontOnly touches index 2, BackOnly index 3, FrontAndBack 2 to 3, and
  // SingleSided just 3.
  const ASInt32 t = b - 1;
  ASInt32 lo = t, hi = t;
  if (m == kAddFrontOnly) lo = hi = ManualFrontIndex(t);
  else if (m == kAddBackOnly) lo = hi = ManualBackIndex(t);
  else if (m == kAddFrontAndBack) lo = ManualFrontIndex(t), hi = ManualBackIndex(t);
  if (low != nullptr) *low = lo;
  *high = hi;
  return true;
}

bool ManualReadRun(SZvCab* list, SManualRun* run) {
  *run = SManualRun{};
  if (list == nullptr) return false;
  // From the last record back over the records the history holds: a stored
  // history may number its last record 999999999.
  const std::vector<ASInt32> keys = ZvCabArrayKeys(list);
  // The keys are taken to be in ascending order, here and in the binary search of
  // ManualRepeatPlan.
  const ASInt32 last = keys.empty() ? -1 : keys.back();
  ASInt32 stop = -1;  // the record the run stops at; -1 when it reaches the first
  bool firstAdd = true;
  for (auto k = keys.rbegin(); k != keys.rend(); ++k) {
    const ASInt32 i = *k;
    SZvCab* record = ZvCabArrayCabUnderKey(list, i);
    ASInt32 source = 0, low = 0, high = 0;
    EManualAddMode mode = kAddSingleSided;
    if (CmdListItemIsManualAdd(list, i, &source, &low, &high, &mode)) {
      // The first Add found sets the extents outright; taking minimums against the initial zeros
      // would pin the lower bounds to 0.
      if (firstAdd) {
        run->minSource = run->maxSource = source;
        run->minTarget = low;
        run->maxTarget = high;
        firstAdd = false;
      } else {
        run->minSource = std::min(run->minSource, source);
        run->maxSource = std::max(run->maxSource, source);
        run->minTarget = std::min(run->minTarget, low);
        run->maxTarget = std::max(run->maxTarget, high);
      }
      run->anyAdd = true;
      if (mode != kAddSingleSided) run->doubleSided = true;
      continue;
    }
    if (IsBlanksAtEnd(record, nullptr)) continue;
    if (ManualRecordIs(record, "ManualImpositionRepeat") && ZvCabGetCab(record, "Params") != nullptr) {
      run->repeatFound = true;
      // The walk goes backwards, so the first repeat met is the latest one, and earlier ones must
      // not replace it.
      if (run->repeatRecord == nullptr) run->repeatRecord = record;
      continue;
    }
    // Any other record ends the run, including an Add or a repeat that has no parameters.
    stop = i;
    break;
  }
  // startParams stays null unless the record that stopped the walk is a Start; the repeat command
  // refuses a run without it.
  if (stop >= 0) {
    SZvCab* record = ZvCabArrayCabUnderKey(list, stop);
    if (ManualRecordIs(record, "ManualImpositionStart")) run->startParams = ZvCabGetCab(record, "Params");
  }
  // Keys may have gaps, so first need not be a key in the list. With a Start at 0 and Adds at 1
  // and 2, first is 1 and the answer is true. If the last record itself stops the walk, first lies
  // behind it and the answer is false, as it is for an empty list.
  run->first = stop + 1;
  return run->first <= last;
}

// The caller owns the returned array. The pointers in run still refer to the original list, not to
// the copies, so that list must outlive their use.
SZvCab* GetRepeatableManualCommandList(SZvCab* list, SManualRun* run) {
  if (!ManualReadRun(list, run)) return nullptr;
  return ZvCabArrayDupSlice(list, run->first, ZvCabArrayLastKey(list), false).release();
}

// Example: one FrontAndBack Add from page 1 to page 1 has the target extent 0 to 1, a step of 2,
// but the single source index 0, a step of 1. Raising that to 2 accounts for the second source
// page the Add uses. Steps are at least 1, so loops that advance by them end.
void ManualRunSteps(const SManualRun& run, ASInt32* sourceStep, ASInt32* targetStep) {
  ASInt32 s = run.maxSource - run.minSource + 1;
  ASInt32 t = run.maxTarget - run.minTarget + 1;
  if (run.doubleSided) {
    if ((s & 1) != 0) ++s;
    if ((t & 1) != 0) ++t;
  }
  *sourceStep = s;
  *targetStep = t;
}

// For FrontAndBack this is the back even when no second source page exists. The replay compares
// the index with the target's page count to decide whether sheets must be added first.
ASInt32 ManualStepTargetIndex(EManualAddMode mode, ASInt32 t) {
  if (mode == kAddFrontOnly) return ManualFrontIndex(t);
  if (mode == kAddBackOnly || mode == kAddFrontAndBack) return ManualBackIndex(t);
  return t;
}

void ManualStepSpan(EManualAddMode mode, ASInt32 t, bool secondExists, ASInt32* first, ASInt32* last) {
  if (mode == kAddFrontOnly || mode == kAddFrontAndBack) *first = ManualFrontIndex(t);
  else if (mode == kAddBackOnly) *first = ManualBackIndex(t);
  else *first = t;
  *last = mode == kAddFrontAndBack && secondExists ? ManualBackIndex(t) : *first;
}

// Example: one FrontAndBack Add from page 1 to page 1, 5 source pages, 2 target pages. Both steps
// are 2. Round 1 places source indices 2 and 3 on targets 2 and 3; round 2 has only source 4 left
// and places it on target 4; round 3 would start at 6 and ends the loop. The plan has 3 pages,
// reaches 2 to 4, and needs 4 - 2 + 1 = 3 new sheets.
bool ManualRepeatPlan(SZvCab* list, ASInt32 sourcePages, ASInt32 targetPages, SManualRepeatPlan* plan) {
  *plan = SManualRepeatPlan{};
  SManualRun run;
  // The return value can be ignored: a run without records has anyAdd false and is turned away on
  // the next line.
  ManualReadRun(list, &run);
  if (!run.anyAdd) return false;
  plan->repeatDone = run.repeatFound;
  ASInt32 sourceStep = 0, targetStep = 0;
  ManualRunSteps(run, &sourceStep, &targetStep);
  const std::vector<ASInt32> keys = ZvCabArrayKeys(list);
  // A search for the first key not below run.first, since that exact key may be absent.
  const auto runStart = std::lower_bound(keys.begin(), keys.end(), run.first);
  // Round 0 is the pattern already placed, so counting starts at 1. The product is formed in 64
  // bits because page numbers and steps come from stored records.
  for (ASInt32 k = 1; static_cast<ASInt64>(run.minSource) + static_cast<ASInt64>(k) * sourceStep < sourcePages; ++k) {
    for (auto key = runStart; key != keys.end(); ++key) {
      const ASInt32 i = *key;
      ASInt32 source = 0, low = 0;
      EManualAddMode mode = kAddSingleSided;
      if (!CmdListItemIsManualAdd(list, i, &source, &low, nullptr, &mode)) continue;
      const ASInt32 pages = ManualStepPages(mode, ManualShiftedIndex(source, k, sourceStep), sourcePages);
      // In the last round some Adds of the pattern can lie beyond the source's end while others
      // still have a page, so this one is skipped and the round goes on.
      if (pages == 0) continue;
      const bool second = pages == 2;
      plan->pages += pages;
      ASInt32 first = 0, lastIndex = 0;
      // Sides are worked out at the pattern's own position and shifted afterwards. This keeps
      // fronts on fronts because any mode other than SingleSided makes the target step even.
      ManualStepSpan(mode, low, second, &first, &lastIndex);
      first = ManualShiftedIndex(first, k, targetStep);
      lastIndex = ManualShiftedIndex(lastIndex, k, targetStep);
      plan->minReached = plan->minReached < 0 ? first : std::min(plan->minReached, first);
      plan->maxReached = std::max(plan->maxReached, lastIndex);
    }
  }
  if (plan->maxReached >= targetPages) plan->newSheets = plan->maxReached - targetPages + 1;
  return true;
}

ASInt32 ManualStepPages(EManualAddMode mode, ASInt32 shiftedSource, ASInt32 sourcePages) {
  if (shiftedSource >= sourcePages) return 0;
  // The addition cannot overflow: shiftedSource is already known to be below sourcePages.
  return mode == kAddFrontAndBack && shiftedSource + 1 < sourcePages ? 2 : 1;
}

ASInt32 ManualShiftedIndex(ASInt32 index, ASInt32 k, ASInt32 step) {
  // Widening comes before the multiplication; done afterwards, the product could already have
  // overflowed.
  const ASInt64 shifted = static_cast<ASInt64>(index) + static_cast<ASInt64>(k) * step;
  return static_cast<ASInt32>(std::clamp<ASInt64>(shifted, -1, std::numeric_limits<ASInt32>::max()));
}

ASInt32 ManualOverlaidSheets(ASInt32 highestReached, ASInt32 pagesBefore, ASInt32 maxTarget) {
  if (maxTarget < 0) return 0;
  // With highest 9, 8 pages before and maxTarget 3, this is min(9, 7) - 3 = 4, the pages at
  // indices 4 to 7. Indices 8 and 9 were new and do not count.
  return std::max(0, std::min(highestReached, pagesBefore - 1) - maxTarget);
}

std::string ManualPositionSummary(SZvCab* params) {
  const SManualAddParams p = SManualAddParams::FromCab(params);
  const EWhichCorner corner = p.corner;
  // Read once, so that both offsets and the unit's name agree.
  const ASInt32 unit = CurrentUnits();
  std::string text = CornerDescription(corner);
  text += ' ';
  text += CornerGetHorizontalDirectionPlusMinus(corner);
  text += UtilFormatFixed(ConvertPointsToPageDim2(p.xOff, unit), 2);
  text += ',';
  text += CornerGetVerticalDirectionPlusMinus(corner);
  text += UtilFormatFixed(ConvertPointsToPageDim2(p.yOff, unit), 2);
  text += ' ';
  text += PageSizeUnitLongString2(unit);
  return text;
}

std::string ManualRotationScaleSummary(SZvCab* params) {
  const SManualAddParams p = SManualAddParams::FromCab(params);
  const EWhatRotate rotate = p.rotate;
  const double scale = p.scale;
  if (rotate == kRotate0 && scale == 1.0) return GetSystemMessage("common.none");
  // The rotation's position in its table times 90, so R270 gives 270. The remainder brings
  // "Other", at position 4, to 0 instead of 360.
  const ASInt32 degrees = (90 * static_cast<ASInt32>(rotate)) % 360;
  // Rounds to the nearest percent: 0.666 gives floor(67.1) = 67. A scale of 1.001 also shows as
  // 100, since only exactly 1.0 without a turn takes the branch above.
  const ASInt32 percent = ManualClampToInt(std::floor(scale * 100.0 + 0.5));
  return FormatSystemMessage("uiimp.6.inf.3", {degrees, percent});
}

bool CmdItemIsUndoableManualAdd(SZvCab* record, SManualAddRecord* out) {
  if (!ManualRecordIs(record, "ManualImpositionAdd")) return false;
  SZvCab* params = ZvCabGetCab(record, "Params");
  SZvCab* result = ZvCabGetCab(record, "Result");
  if (params == nullptr || result == nullptr) return false;
  const SManualAddResult placed = SManualAddResult::FromCab(result);
  if (placed.time.value.size() <= 2 || !placed.pageId.present) return false;
  // A null out makes this a pure test. On a false answer, out keeps its old contents.
  if (out == nullptr) return true;
  *out = SManualAddRecord{};
  out->id = placed.pageId;
  out->id2 = placed.pageId2;
  out->time = placed.time;
  out->time2 = placed.time2;
  const SManualAddParams add = SManualAddParams::FromCab(params);
  const EManualAddMode mode = add.addMode;
  const ASInt32 b = RecordPage(add.toPage);
  const ASInt32 from = RecordPage(add.fromPage);
  out->sourceIndex = from - 1;
  if (mode == kAddSingleSided) out->targetIndex = b - 1;
  else if (mode == kAddBackOnly) out->targetIndex = ManualBackIndex(b - 1);
  else out->targetIndex = ManualFrontIndex(b - 1);
  if (mode == kAddFrontAndBack) {
    // The 1-based number of the first page is also the 0-based index of the page after it:
    // FromPage 3 gives sourceIndex 2 and secondSource 3.
    out->secondSource = from;
    out->secondTarget = ManualBackIndex(b - 1);
  }
  // The smart crop setting counts only while cropping is on, and an absent one reads as true.
  out->smartCrop = add.crop && add.smartCrop.Or(true);
  return true;
}

ASInt32 CmdListEndsWithUndoableAddBlankPageAtEnd(SZvCab* list) {
  ASInt32 count = 0;
  return IsBlanksAtEnd(LastRecord(list), &count) ? count : 0;
}

// Looks at the last record alone. A true answer can still come with a null result, as for a repeat
// that stopped part way, so callers must test both.
bool CmdListEndsWithUndoableManualRepeat(SZvCab* list, SZvCab** result) {
  SZvCab* record = LastRecord(list);
  if (!ManualRecordIs(record, "ManualImpositionRepeat")) return false;
  if (result != nullptr) *result = ZvCabGetCab(record, "Result");
  return true;
}
