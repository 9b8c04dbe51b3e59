// Stock buttons and numeric inputs: the OK and Cancel buttons, numeric edit
// fields in the dialog's page unit, percentages stored as scale factors,
// lists of lengths, page numbers or page words, the unit text and the
// labelled prompt rows built from them, with the export procedures that
// convert between what the field shows and what the cabinet stores.
//
// Every element function adds elements to a description (ZvCtlDescription.h)
// and returns the outermost element it added; the description owns them.
// Numbers are stored in points, shown in the dialog's unit, and the no-value
// mark below is never stored and never shown.
#pragma once

#include "dialogs/ZvCtlTypes.h"

// Marks a missing value in the numeric export procedures.
inline constexpr double kZvCtlNoValue = -9879870000000.0;

// ---- Range services ----
// What the page fields and page scopes need of the command layers above the
// dialog framework. The shell installs them at start-up.
struct SZvCtlStockRangeServices {
  // True when the text is a page number or page word the range resolver accepts.
  bool (*checkPageElemText)(const char* text);
  // Puts into description (key "0") the phrase describing the page range of
  // values: the even/odd and range-type atoms given, From and To under the keys.
  void (*describeRange)(SZvCab* description, SZvCab* values, ASAtom evenOdd, ASAtom rangeType, const char* fromKey,
                        const char* toKey);
};
// Installs the services (not owned; null restores the defaults: only plain
// page numbers are accepted and no range is described). Answers the previous.
const SZvCtlStockRangeServices* ZvCtlStockSetRangeServices(const SZvCtlStockRangeServices* services);
// The installed services or the defaults (never null).
const SZvCtlStockRangeServices& ZvCtlStockRangeServices();

// ---- Dialog buttons ----
// Push button "common.button.ok", id 1, flags 0x8001 (verify, store, close).
SZvCtlElem* ZvCtlStock_OkButton(SZvCtlDialog* dialog);
// Push button "common.button.cancel", id 2, flags 0x8002 (close with its id).
SZvCtlElem* ZvCtlStock_CancelButton(SZvCtlDialog* dialog);
// In a shown dialog: the element with id 2 reads "common.button.undomodeless.close"
// and gets the tooltip when one is given. Nothing when the dialog has no id 2.
void ZvCtlStock_ChangeCancelButtonToClose(SMacDialogInfo* window, const char* tooltip);

// ---- Page units ----
// The dialog's unit (0 points ... 4 picas): taken from the host preference at
// the first call and kept for the life of the shown dialog. Points when the
// window is not a live dialog.
ASInt32 PageUnitsForDialog(SMacDialogInfo* window);
// The five long unit names in unit order, built once and kept for the process.
SZvCab* PageUnitsListZvCab();
// Static text with the long name of the dialog's unit (set at initialise).
SZvCtlElem* ZvCtlStock_CurrentPageUnitText(SZvCtlDialog* dialog, std::uint32_t flags, SZvCtlElem* parent);

// ---- Numeric inputs (edit texts) ----
// Percentage shown, scale factor stored (100 shown for 1.0, the default).
SZvCtlElem* ZvCtlStock_PercentageAsScaleInput(SZvCtlDialog* dialog, std::uint32_t flags, SZvCtlElem* parent, short id,
                                              const char* key);
// A length shown in the dialog's unit and stored in points.
SZvCtlElem* ZvCtlStock_PageUnitInput(SZvCtlDialog* dialog, std::uint32_t flags, SZvCtlElem* parent, short id,
                                     const char* key);
// The same for a length of 0 or more (a margin, a bleed, a distance).
SZvCtlElem* ZvCtlStock_NonNegativePageUnitInput(SZvCtlDialog* dialog, std::uint32_t flags, SZvCtlElem* parent, short id,
                                                const char* key);
// Makes a length input made by the calls here take only lengths of 0 or
// more; answers the input.
SZvCtlElem* ZvCtlStockNonNegativeLength(SZvCtlElem* input);
// The same for a list of lengths (ZvCtlStock_PageUnitListInput).
SZvCtlElem* ZvCtlStockNonNegativeLengthList(SZvCtlElem* input);
// The same, sized for the given text.
SZvCtlElem* ZvCtlStock_PageUnitInputWithSizer(SZvCtlDialog* dialog, std::uint32_t flags, SZvCtlElem* parent, short id,
                                              const char* key, const char* sizer);
// A list of lengths (blank separated, decimal commas accepted), between the
// minimum and maximum counts; the forced width is 0 for the measured one.
SZvCtlElem* ZvCtlStock_PageUnitListInput(SZvCtlDialog* dialog, std::uint32_t flags, SZvCtlElem* parent,
                                         int minimumCount, int maximumCount, int forcedWidth, const char* key);
// A page number (stored as an integer) or a page word such as "last"
// (stored as text).
SZvCtlElem* ZvCtlStock_PageRangeIntOrStringInput(SZvCtlDialog* dialog, std::uint32_t flags, SZvCtlElem* parent,
                                                 short id, const char* key);

// ---- Export procedures of the inputs (ZvCtlExportProc; 0 done or valid, 1 invalid) ----
int ZvCtlPercentageAsScaleExportCallback(SMacDialogInfo* window, int controlId, int callType, SZvCab* cab,
                                         const char* key, void* userData);
int ZvCtlPageUnitsExportCallback(SMacDialogInfo* window, int controlId, int callType, SZvCab* cab, const char* key,
                                 void* userData);
// The same for a length that must be above 0 (a page's width or height).
int ZvCtlPositivePageUnitsExportCallback(SMacDialogInfo* window, int controlId, int callType, SZvCab* cab,
                                         const char* key, void* userData);
// The same for a length that is 0 or more (a margin, a bleed, a distance).
int ZvCtlNonNegativePageUnitsExportCallback(SMacDialogInfo* window, int controlId, int callType, SZvCab* cab,
                                            const char* key, void* userData);
// User data: the minimum and maximum counts (freed by call 4).
int ZvCtlPageUnitsListExportCallback(SMacDialogInfo* window, int controlId, int callType, SZvCab* cab, const char* key,
                                     void* userData);
int ZvCtlPageRangeIntOrStringExportProc(SMacDialogInfo* window, int controlId, int callType, SZvCab* cab,
                                        const char* key, void* userData);

// ---- Prompt rows (layout groups; the input goes out through out) ----
// [prompt] [length] [unit name]; a null prompt adds none.
SZvCtlElem* ZvCtlStock_PromptPageUnits(SZvCtlDialog* dialog, std::uint32_t flags, SZvCtlElem* parent, short id,
                                       const char* prompt, const char* key, SZvCtlElem** input);
// [prompt 1] [length 1] [prompt 2] [length 2] [unit name].
SZvCtlElem* ZvCtlStock_Prompt2PageUnits(SZvCtlDialog* dialog, std::uint32_t flags, SZvCtlElem* parent,
                                        const char* prompt1, const char* prompt2, const char* key1, const char* key2,
                                        SZvCtlElem** input1, SZvCtlElem** input2);
// [prompt] [integer between minimum and maximum] [suffix]; empty or null
// prompt and suffix add none.
SZvCtlElem* ZvCtlStock_PromptCount(SZvCtlDialog* dialog, std::uint32_t flags, SZvCtlElem* parent, const char* prompt,
                                   const char* suffix, const char* key, int minimum, int maximum, SZvCtlElem** input);
// ZvCtlStock_PromptCount with the suffix "common.pages".
SZvCtlElem* ZvCtlStock_PromptPageCount(SZvCtlDialog* dialog, std::uint32_t flags, SZvCtlElem* parent,
                                       const char* prompt, const char* key, int minimum, int maximum,
                                       SZvCtlElem** input);
