// The layout decision of the n-up and step-and-repeat commands: computes the
// layout on a tall and on a wide sheet and chooses between them, with the
// scale that makes a fixed grid fit the sheet.
#pragma once

#include "engine/ImposeSettings.h"
#include "imposition/NupParams.h"

// A one-entry cache of the size of a template's first sheet, so that a
// background file is measured once per distinct template.
struct SNupSheetSizeCache {
  STemplateInfo info;
  bool valid;
  ASFixed width, height;
};

// What the decision needs besides the parameters: the record it works on
// (its page sizes, margins, gutters, source page count and step-and-repeat
// flag set by the caller), the sheet-size cache it uses and the preferences
// it runs with (when not given, those in force where the inputs are made).
struct SNupLayoutInputs {
  SNupInfo* info;
  SNupSheetSizeCache* cache;
  SImpositionPrefs prefs = ImpositionPrefsCurrent();
};

// Why a decision failed (for the wizard's explanations).
enum ENupLayoutFailure : ASInt32 {
  kNupLayoutOk = 0,
  kNupLayoutNoPageSize,     // no usable "Page" (the caller reports)
  kNupLayoutNoSheetWidth,   // the sheet's width reads as 0
  kNupLayoutNoCounts,       // scaled to fit with both counts 0
  kNupLayoutTooManySheets,  // a background cannot supply the sheets
  kNupLayoutNoRoom,         // the margins leave no room on the sheet
  kNupLayoutGutterTooWide,  // a gutter is as wide as the room inside the margins
};
// The message key that explains a failure the caller does not explain
// itself (no room, gutter too wide), or null.
const char* NupLayoutFailureMessage(ENupLayoutFailure failure);

// The decision on an explicit record and cache; the chosen tall or wide
// candidate is copied to *chosen when given. Shows no message.
ENupLayoutFailure NupDecideLayout(SZvCab* params, const SNupLayoutInputs& inputs, SNupSpacing* chosen);
// Decides the sheet for the active record with the process's own cache and
// the run's preferences; false when no layout can be made
// ("common.err.nopagesize" shown for a missing sheet size, the reason for
// margins or gutters that leave no room, nothing for the other failures).
bool DoPageCountSideEffects(SZvCab* params, const SImpositionPrefs& prefs);
// Compares a computed tall candidate with a computed wide one and sets
// tallCount, wideCount and bestFitTall of the inputs' record (ties go to tall).
void NupPageCountEvalBestFit(SZvCab* params, const SNupLayoutInputs& inputs, const SNupSpacing* tall,
                             const SNupSpacing* wide);
// The scale at which the layout's column and row limits fit a sheet of the
// given size (16.16 fixed), for a page of the given size; single precision.
double ScaleForFixedLayout(const SNupSpacing* layout, ASFixed sheetWidth, ASFixed sheetHeight,
                           ASFixedPoint firstPageSize);
