// The booklet command ("SimpleBooklet"): its command manager and default
// parameters, the advanced parameters, the property procedure, the
// describer, the checks its wizard makes (sheet fit, margin, signature
// size) and the five-page wizard.
#pragma once

#include <string>

#include "commands/CmdParamsCheck.h"
#include "host/api/ASTypes.h"

struct SZvCab;
struct SMacDialogInfo;

// Letter and A4 sheets turned wide, in points.
inline constexpr double kBookletLetterWideWidth = 792.0, kBookletLetterWideHeight = 612.0;
inline constexpr double kBookletA4WideWidth = 841.8897637795276, kBookletA4WideHeight = 595.2755905511812;

// The command manager (the caller owns it until the registry adopts it).
SZvCab* NewCmdMgrForBooklet();
// A new cabinet of the default parameters (the caller owns it).
SZvCab* NewBookletDefaultParams();
// "UI": the wizard; true to run with the edited parameters.
ASBool CmdMgrBookletUI(SZvCab* manager, SZvCab* params);
// "Describer": a new cabinet of description lines (the caller owns it).
SZvCab* CmdMgrBookletDescriber(SZvCab* manager, SZvCab* params);
// The command's check of its parameters (the wizard's too): the margin and
// signature size ranges and the crop-mark sizes.
void BookletCheckParams(SZvCab* params, PDDoc doc, CmdParamRefusals* refusals);
// "Control:Props:CanHandleAToA": false for backs made as a separate document.
ASBool BookletPropertyCanHandleAToA(SZvCab* cabWithControl, SZvCab* params);

// True when the parameters hold an advanced setting: a per-imposition
// override, "NewDoc" false, a non-zero "Margin", "NoScale" or "CropMarks".
bool AnyAdvancedParams(SZvCab* params);
// Resets the advanced settings ("Margin" 0, "NoScale" false, "NewDoc" true,
// crop marks off, with or without the language's crop defaults, no overrides).
void BookletResetAdvancedParams(SZvCab* params, bool withCropDefaults);

// ---- The wizard's checks (pure; lengths in points)

// Appends the fit text of pages of the given size on a sheet to text (a
// blank first when text is not empty; the text is cut at 999 bytes).
void Booklet2AppendPercent(std::string* text, bool noScale, double sheetWidth, double sheetHeight, double pageWidth,
                           double pageHeight, double margin);
// The error key refusing a sheet for the largest page size, or null when the
// sheet is accepted.
const char* BookletSheetCheck(bool noScale, double sheetWidth, double sheetHeight, double pageWidth, double pageHeight,
                              double margin);
// The text of such a refusal: pages that do not fit at full size are told
// the largest page's size, what two of them side by side need with the
// margins and the sheet's size (in the current unit), so that the user sees
// what to change.
std::string BookletSheetRefusal(const char* key, double sheetWidth, double sheetHeight, double pageWidth,
                                double pageHeight, double margin);
// The error key refusing page 1 (crop marks need a margin), or null.
const char* BookletMarginCheck(bool cropMarks, double margin);
// With crop marks on, the message key warning that the marks run off the
// sheet (distance plus length, *reach, beyond the room the largest page of
// pageWidth x pageHeight points leaves to the sheet's edge, *room), or null
// when they fit, crop marks are off or the sheet is not measured here.
const char* BookletCropMarkFitCheck(SZvCab* values, double pageWidth, double pageHeight, double* reach, double* room);
// The signature size proposed for n pages per signature: n itself when it is
// a multiple of 4 of at least 4, else 4 for n <= 3, else the next multiple
// of 4 (the largest one of the int range when that would overflow).
ASInt32 BookletRoundedSignatureSize(ASInt32 pagesPerSignature);

// Wizard callbacks.
int Booklet1CropMarkSetupClick(SMacDialogInfo* window, int controlId, int trigger, void* user);
int Booklet1OverridePreferences(SMacDialogInfo* window, int controlId, int trigger, void* user);
int Booklet1OverridePreferencesInit(SMacDialogInfo* window, int controlId, int trigger, void* user);
int Booklet1AdvancedUnchecked(SMacDialogInfo* window, int controlId, int trigger, void* user);
int Booklet1AdvancedChecked(SMacDialogInfo* window, int controlId, int trigger, void* user);
int Booklet1NextClick(SMacDialogInfo* window, int controlId, int trigger, void* user);
int Booklet2InitMessages(SMacDialogInfo* window, int controlId, int trigger, void* user);
int Booklet2CustomChange(SMacDialogInfo* window, int controlId, int trigger, void* user);
int Booklet2Next(SMacDialogInfo* window, int controlId, int trigger, void* user);
int Booklet3ClickOk(SMacDialogInfo* window, int controlId, int trigger, void* user);
int Booklet5Initialise(SMacDialogInfo* window, int controlId, int trigger, void* user);
int Booklet5Finish(SMacDialogInfo* window, int controlId, int trigger, void* user);
// The largest width and height (points) over the front document's pages,
// cached in the run cabinet; false when not interactive or no document.
bool BookletGetMaxSize(SMacDialogInfo* window, double* width, double* height);
