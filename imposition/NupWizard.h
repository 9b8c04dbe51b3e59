// The wizard of the n-up and step-and-repeat commands: three modal pages
// over the command's parameter cabinet (new document, trimming and scaling;
// margins, gutters and marks; sheet size, grid or scale, alignment and flow
// with a live page count), and its alignment, flow and advanced-margin
// dialogs.
#pragma once

#include <string>

#include "host/api/HostCalls.h"
#include "imposition/NupParams.h"

struct SZvCab;
struct SZvCtlDialog;
struct SMacDialogInfo;

// The wizard's record, kept in the parameters under "Private:DialogInfo"
// while the wizard runs (a named pointer of type "PNupInfoDuringDialog").
struct SNupInfoDuringDialog {
  ASInt16 stepAndRepeat;
  ASInt16 interactive;      // the parameters' "Interactive" (default false)
  PDDoc document;           // the front document, when interactive
  ASFixedPoint* pageSizes;  // its page sizes (owned, host allocation), when interactive
  ASUns16 pageSizesUniform;
};

// Control ids of the wizard's pages.
// clang-format off
enum : short {
  kNupNextId = 1, kNupCancelId = 2, kNupBackId = 99,
  kNupAllowMarginsId = 200, kNupMarginId = 201, kNupGutterId = 202, kNupAdvancedId = 203, kNupAdvancedSetupId = 204,
  kNupCropMarksId = 205, kNupCropSetupId = 206,
  kNupFixedPaneId = 150, kNupScaledPaneId = 151, kNupSheetSizeId = 160, kNupBestRadioId = 164,
  kNupSourcePagesId = 170, kNupSizeNoteId = 171, kNupLayoutTextId = 172, kNupSheetsId = 173,
  kNupTotalCopiesId = 174, kNupCopiesPerSheetId = 175, kNupPageCountGroupId = 179,
  kNupAlignPaneFixedId = 180, kNupAlignPaneScaledId = 181, kNupTrimNoteFixedId = 182, kNupTrimNoteScaledId = 183,
  kNupAlignFeedbackFixedId = 184, kNupAlignFeedbackScaledId = 185, kNupFlowFeedbackFixedId = 186,
  kNupFlowFeedbackScaledId = 187,
};
// clang-format on

// Runs the wizard on the parameters; true when finished (the cabinet then
// holds the new parameters), false when cancelled or refused.
bool NupOrStepAndRepeatUI(SZvCab* params, bool stepAndRepeat);
// The alignment and flow dialogs on a cabinet; true on OK.
bool RunNupAlignDialog(bool stepAndRepeat, bool showIndependent, SZvCab* params);
bool RunNupFlowDialog(bool stepAndRepeat, SZvCab* params);

// The descriptions the wizard runs, built anew (the caller owns each; the
// interface switches in force decide which elements they hold): page 0 to 2
// (null for another number), and the advanced-margins, alignment and flow
// dialogs, whose mirroring rows depend on the values' "DoubleSideMode".
SZvCtlDialog* NewNupWizardPage(int page, bool stepAndRepeat);
SZvCtlDialog* NewNupAdvancedMarginsDialog(bool stepAndRepeat, SZvCab* values);
SZvCtlDialog* NewNupAlignDialog(bool stepAndRepeat, bool showIndependent, SZvCab* params);
SZvCtlDialog* NewNupFlowDialog(bool stepAndRepeat);

// The outcome of a page count on a cabinet of wizard values.
struct SNupPageCount {
  bool ok = false;
  bool pagesDontFit = false;
  bool noMargins = false;
  bool bestFitTall = true;
  std::string layoutText;             // what 172 shows
  std::string sheetsText;             // 173 (n-up) or 174 (step-and-repeat)
  std::string perSheetText;           // 175 (step-and-repeat)
  bool backgroundMixedSizes = false;  // a background measured anew has pages of several sizes
  // With crop marks on pages of one size: how far (points) the marks reach
  // beyond a cell's edge, and the least room the sheet leaves beside the
  // fullest sheet's cells (both 0 when not measured).
  double markReach = 0, markRoom = 0;
};
// The page count of page 3 on the given values and the wizard's record
// (null: not interactive); shows nothing.
SNupPageCount NupComputePageCount(SZvCab* values, const SNupInfoDuringDialog* info);
// Page 2's simple fields: true with the one margin and gutter (points) when
// the four margins are equal and each gutter list has one equal entry.
bool NupSimpleMarginAndSpacing(SZvCab* values, double* margin, double* gutter);

// Element callbacks.
int Nup2AllowMarginChecked(SMacDialogInfo* window, int controlId, int trigger, void* user);
int Nup2AdvancedMarginCallback(SMacDialogInfo* window, int controlId, int trigger, void* user);
int Nup2AdvancedSetupCallback(SMacDialogInfo* window, int controlId, int trigger, void* user);
int Nup2CropMarkSetupCallback(SMacDialogInfo* window, int controlId, int trigger, void* user);
int Nup2OverridePreferences(SMacDialogInfo* window, int controlId, int trigger, void* user);
int Nup2OverridePreferencesInit(SMacDialogInfo* window, int controlId, int trigger, void* user);
int Nup3Initialise(SMacDialogInfo* window, int controlId, int trigger, void* user);
int Nup3LayoutChange(SMacDialogInfo* window, int controlId, int trigger, void* user);
int NupDialog3ClickOk(SMacDialogInfo* window, int controlId, int trigger, void* user);
int NupDialog3ClickAlign(SMacDialogInfo* window, int controlId, int trigger, void* user);
int NupDialog3ClickFlow(SMacDialogInfo* window, int controlId, int trigger, void* user);
int NupAlignDialogUpdateFeedback(SMacDialogInfo* window, int controlId, int trigger, void* user);
