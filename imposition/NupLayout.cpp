// The n-up layout decision: see NupLayout.h.
#include "imposition/NupLayout.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "core/cabinet/ZvCab.h"
#include "core/messages/MessageOutput.h"
#include "core/messages/MessageTable.h"

namespace {

// The first sheet's size of the template, measured once per distinct template.
void CachedSheetSize(SNupSheetSizeCache* cache, STemplateInfo* tmpl, ASFixed* width, ASFixed* height) {
  // There is one entry only, so switching between two templates measures again at each switch.
  if (!cache->valid || !TemplatesAreIdentical(&cache->info, tmpl)) {
    cache->info = *tmpl;
    cache->valid = true;
    // Starting from 0 means a size that is not filled in reads as 0, which NupDecideLayout answers
    // with kNupLayoutNoSheetWidth.
    cache->width = cache->height = 0;
    TemplatePageSize(tmpl, 0, true, &cache->width, &cache->height);
  }
  *width = cache->width;
  *height = cache->height;
}

// The candidate turned so that its sheet is tall (or wide).
SNupSpacing Turned(const SNupSpacing& base, bool tall) {
  // Everything but the sheet size is carried over from the base, so limits, scale and template
  // must be set there first. A sheet of 842 by 595 gives 595 by 842 when tall and stays as it is
  // when wide.
  SNupSpacing candidate = base;
  const ASFixed small = std::min(base.sheetWidth, base.sheetHeight);
  const ASFixed large = std::max(base.sheetWidth, base.sheetHeight);
  candidate.sheetWidth = tall ? small : large;
  candidate.sheetHeight = tall ? large : small;
  return candidate;
}

// The layout is both input and output: limits, gaps and scale go in, and counts and the
// did-not-fit mark come back in the same record.
void Calculate(SNupSpacing* layout, const SNupLayoutInputs& inputs) {
  SNupLayoutArrays arrays;
  arrays.pageSizes = inputs.info->pageSizes;
  arrays.allSameSize = inputs.info->pageSizesUniform != 0;
  NupSpacingCalculate(layout, arrays, inputs.prefs);
}

// The fit rule: a candidate with a page that does not fit loses to one without.
bool ApplyFitRule(bool tallWins, const SNupSpacing& tall, const SNupSpacing& wide) {
  // When both candidates fit, or neither does, the winner found by the caller stands.
  if (tall.didNotFit && !wide.didNotFit) return false;
  if (wide.didNotFit && !tall.didNotFit) return true;
  return tallWins;
}

}  // namespace

double ScaleForFixedLayout(const SNupSpacing* layout, ASFixed sheetWidth, ASFixed sheetHeight,
                           ASFixedPoint firstPageSize) {
  // A limit of 0 counts as one cell here, which also keeps the divisions below from dividing by 0.
  const std::int64_t across = layout->maxAcross <= 0 ? 1 : layout->maxAcross;
  const std::int64_t down = layout->maxDown <= 0 ? 1 : layout->maxDown;
  // Worked out in 64 bits, as margins and many wide gaps together can pass the range of a 32-bit
  // 16.16 number. The first gap stands for all of them, so a list with differing gaps is only
  // approximated.
  std::int64_t usableWidth = static_cast<std::int64_t>(sheetWidth) - layout->leftMargin - layout->rightMargin -
                             (across - 1) * static_cast<std::int64_t>(layout->hGaps[0]);
  std::int64_t usableHeight = static_cast<std::int64_t>(sheetHeight) - layout->topMargin - layout->bottomMargin -
                              (down - 1) * static_cast<std::int64_t>(layout->vGaps[0]);
  // 65536 is 1.0 in 16.16. Margins larger than the sheet would otherwise give a zero or negative
  // scale; the lack of room is found later by NupRoomCheck.
  if (usableWidth <= 65536) usableWidth = 65536;
  if (usableHeight <= 65536) usableHeight = 65536;
  // The two extra units, 2/65536, make the page a hair larger and so the scale a hair smaller, and
  // they keep a page size of 0 from dividing by 0.
  const float pageWidth = static_cast<float>(static_cast<std::int64_t>(firstPageSize.h) + 2) / 65536.0f;
  const float pageHeight = static_cast<float>(static_cast<std::int64_t>(firstPageSize.v) + 2) / 65536.0f;
  const float horizontal = (static_cast<float>(usableWidth) / 65536.0f) / (pageWidth * static_cast<float>(across));
  const float vertical = (static_cast<float>(usableHeight) / 65536.0f) / (pageHeight * static_cast<float>(down));
  // The tighter direction decides. A 612 by 792 page set 2 across and 1 down on a 792 by 612 sheet
  // without margins gives about 0.647 across and 0.773 down, so the scale is about 0.647.
  return static_cast<double>(std::min(horizontal, vertical));
}

void NupPageCountEvalBestFit(SZvCab*, const SNupLayoutInputs& inputs, const SNupSpacing* tall,
                             const SNupSpacing* wide) {
  SNupInfo* info = inputs.info;
  info->tallCount = tall->sheetCount;
  info->wideCount = wide->sheetCount;
  bool tallWins;
  // Fewer sheets win first: 10 pages at 4 to a sheet need 3 sheets, at 6 to a sheet only 2. On a
  // tie the smaller lastSheetCells wins, and after that the larger scale.
  if (tall->sheetCount != wide->sheetCount) {
    tallWins = tall->sheetCount < wide->sheetCount;
  } else if (tall->lastSheetCells != wide->lastSheetCells) {
    tallWins = tall->lastSheetCells < wide->lastSheetCells;
  } else if (tall->sheetCount == 1) {
    // With a single sheet each, the sheet count cannot tell which shape has more room. Copies are
    // calculated again as step-and-repeat and the one that holds more cells wins; the candidates
    // themselves stay unchanged.
    SNupSpacing tallRepeat = *tall;
    SNupSpacing wideRepeat = *wide;
    tallRepeat.stepAndRepeat = wideRepeat.stepAndRepeat = 1;
    Calculate(&tallRepeat, inputs);
    Calculate(&wideRepeat, inputs);
    tallWins = tallRepeat.totalCells != wideRepeat.totalCells ? tallRepeat.totalCells > wideRepeat.totalCells
                                                              : tall->scale >= wide->scale;
  } else {
    tallWins = tall->scale >= wide->scale;
  }
  // The fit rule comes last and overrides the counts: a tall layout of 2 sheets with a page that
  // does not fit loses to a wide one of 3 sheets where all pages fit.
  info->bestFitTall = ApplyFitRule(tallWins, *tall, *wide) ? 1 : 0;
}

// Writes to the record as it goes, so a failure can leave it with a new sheet size but the old
// rows and columns. Use the layout only after kNupLayoutOk.
ENupLayoutFailure NupDecideLayout(SZvCab* params, const SNupLayoutInputs& inputs, SNupSpacing* chosenOut) {
  SNupInfo* info = inputs.info;
  SNupSpacing& s = info->spacing;
  const SNupParams p = SNupParams::FromCab(params);
  const bool fitMode = p.Scaling() == kNupToFit;
  const bool scaled = info->useScale != 0;
  // Scale to fit starts at 1.0 too; its real scale is worked out for each candidate below and
  // copied back at the end.
  s.scale = scaled && !fitMode ? p.FixedScale() : 1.0;
  s.secondScale = 1.0;

  STemplateInfo tmpl{};
  if (!NupFillTemplateFromParams(params, &tmpl)) return kNupLayoutNoPageSize;
  ASFixed sheetWidth = 0, sheetHeight = 0;
  CachedSheetSize(inputs.cache, &tmpl, &sheetWidth, &sheetHeight);
  s.sheetWidth = sheetWidth;
  s.sheetHeight = sheetHeight;
  if (sheetWidth == 0) return kNupLayoutNoSheetWidth;

  const bool limitsFromParams = !scaled || fitMode;
  const bool blank = tmpl.blank != 0;
  // For a blank sheet the orientation setting decides, for a background its own shape. A square
  // background therefore counts as wide.
  const bool tallPreferred = blank ? p.Orientation() == kNupTall : sheetHeight > sheetWidth;
  // The template is copied into the record because sheetTemplate must point to something that
  // outlives the local variable. The candidates made below copy that pointer.
  info->templateInfo = tmpl;
  info->hasTemplate = 1;
  s.sheetTemplate = &info->templateInfo;

  if (limitsFromParams) {
    s.maxAcross = p.FitAcross();
    s.maxDown = p.FitDown();
    // Scale to fit derives its scale from the grid, so it needs at least one count. Without
    // scaling both may be 0.
    if (s.maxAcross == 0 && s.maxDown == 0 && scaled) return kNupLayoutNoCounts;
  } else {
    s.maxAcross = s.maxDown = 0;
  }

  // The candidates are copies of the record at this point. Whatever they need must be set on it
  // above; later changes do not reach them.
  SNupSpacing tall = Turned(s, true);
  SNupSpacing wide = Turned(s, false);
  if (scaled && fitMode) {
    // The first page's size sets the scale for the whole run.
    const ASFixedPoint first = s.pageCount > 0 && info->pageSizes != nullptr ? info->pageSizes[0] : ASFixedPoint{0, 0};
    tall.scale = ScaleForFixedLayout(&s, tall.sheetWidth, tall.sheetHeight, first);
    wide.scale = ScaleForFixedLayout(&s, wide.sheetWidth, wide.sheetHeight, first);
  }
  Calculate(&tall, inputs);
  Calculate(&wide, inputs);

  if (s.stepAndRepeat) {
    // For step-and-repeat these two fields hold cells per candidate, not sheets, and the larger
    // number wins instead of the smaller.
    info->tallCount = tall.totalCells;
    info->wideCount = wide.totalCells;
    const bool tallWins =
        tall.totalCells != wide.totalCells ? tall.totalCells > wide.totalCells : tall.scale >= wide.scale;
    info->bestFitTall = ApplyFitRule(tallWins, tall, wide) ? 1 : 0;
  } else {
    NupPageCountEvalBestFit(params, inputs, &tall, &wide);
  }

  const bool best = p.Orientation() == kNupBest;
  const bool chooseTall = tallPreferred || (blank && best && info->bestFitTall);
  const SNupSpacing& chosen = chooseTall ? tall : wide;
  // Copied before the room checks, so a caller gets the chosen candidate even when one of them
  // fails. The earlier failures leave it untouched.
  if (chosenOut != nullptr) *chosenOut = chosen;
  switch (NupRoomCheck(&chosen, inputs.prefs)) {
    case kNupNoRoomInsideMargins: return kNupLayoutNoRoom;
    case kNupGutterWiderThanRoom: return kNupLayoutGutterTooWide;
    default: break;
  }
  // A background must supply a page for each sheet: a layout of 5 sheets fails when the template
  // allows 3. A blank sheet has no such limit.
  if (!blank && chosen.sheetCount > TemplateMaxPages(&info->templateInfo)) return kNupLayoutTooManySheets;

  // Pages that do not fit are only recorded; the decision still succeeds.
  info->pagesDontFit = chosen.didNotFit;
  // Only scale to fit gave the candidates a scale of their own. In the other modes the record
  // already holds the right one.
  if (scaled && fitMode) s.scale = chosen.scale;
  s.sheetWidth = chosen.sheetWidth;
  s.sheetHeight = chosen.sheetHeight;
  s.minRows = chosen.minRows;
  s.maxRows = chosen.maxRows;
  s.minColumns = chosen.minColumns;
  s.maxColumns = chosen.maxColumns;
  return kNupLayoutOk;
}

const char* NupLayoutFailureMessage(ENupLayoutFailure failure) {
  switch (failure) {
    case kNupLayoutNoRoom: return "uiimp.3.nomarginroom";
    case kNupLayoutGutterTooWide: return "uiimp.3.nogutterroom";
    default: return nullptr;
  }
}

bool DoPageCountSideEffects(SZvCab* params, const SImpositionPrefs& prefs) {
  static SNupSheetSizeCache cache{};
  // The cache outlives the call, so repeated decisions on the same template do not measure it
  // again. The run's preferences are passed explicitly to replace the default, which would take
  // those in force at this moment.
  const ENupLayoutFailure failure = NupDecideLayout(params, {NupActiveInfo(), &cache, prefs}, nullptr);
  if (failure == kNupLayoutNoPageSize) ErrMessageUTF8(GetSystemMessage("common.err.nopagesize"));
  if (const char* key = NupLayoutFailureMessage(failure)) ErrMessageUTF8(GetSystemMessage(key));
  return failure == kNupLayoutOk;
}
