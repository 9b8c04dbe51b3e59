// Values by export key: loading element values from the value cabinet,
// storing them back, verifying edit fields, the window geometry keys, custom
// export procedures, and the item-list operations of pull-downs, lists and
// trees (items are cabinets with the caption "S", the key atom "E" and, for
// trees, the level "I").
#pragma once

#include <cstddef>
#include <string>

#include "dialogs/ZvCtlTypes.h"

// ---- Whole dialogs ----
// Applies the geometry keys when asked (size, then position), then loads
// every element in tree order with re-layout deferred.
void ZvCtlLoadElementsFromCab(SMacDialogInfo* window, SZvCtlData* data, bool withGeometry);
// Stores the geometry when asked, then every element; answers the value cabinet.
SZvCab* ZvCtlStoreElementsToCab(SMacDialogInfo* window, SZvCtlData* data, bool withGeometry);
// Loads from a given cabinet, only the keys present in it; the run data's
// cabinet is restored afterwards, also when an exception passes.
void ZvCtlLoadElementsFromSpecificCab(SMacDialogInfo* window, SZvCab* cab);
// Loads one boolean into the elements bound to the key.
void ZvCtlLoadSingleBoolElement(SMacDialogInfo* window, const char* key, bool value);
// Stores the current values into a given cabinet (mode 0x1: copy the value
// cabinet's entries first; 0x2: hidden and disabled elements too); answers it.
SZvCab* ZvCtlAdvanceExport(SMacDialogInfo* window, SZvCab* cab, int mode);
SZvCab* ZvCtlExportCabForDialog(SMacDialogInfo* window);
void ZvCtlStorePos(SMacDialogInfo* window, SZvCtlData* data);
void ZvCtlStorePosToAltCab(SMacDialogInfo* window, SZvCtlData* data, SZvCab* cab);

// ---- One element ----
void ZvCtlLoadElementsFromSpecificCabForOneElem(SMacDialogInfo* window, SZvCtlData* data, SZvCtlElem* elem, SZvCab* cab,
                                                bool onlyPresentKeys);
void ZvCtlStoreElementsToCabForOneElem(SMacDialogInfo* window, SZvCtlData* data, SZvCtlElem* elem, int mode);
// Calls the element's export procedure; 1 when it has none.
int ZvCtlCallCustomExportProc(SMacDialogInfo* window, SZvCtlData* data, SZvCtlElem* elem, int callType, SZvCab* cab);

// ---- Verification ----
// 1 when the dialog has no value cabinet or every element verifies and then
// the dialog's check of its values as a whole (ZvCtlDialogSetValuesCheck)
// passes. A field that fails beeps, takes the focus and is reported refused
// (below).
int ZvCtlVerifyElements(SMacDialogInfo* window, SZvCtlData* data);
// Refuses the value of the field bound to the key, as ZvCtlRefuseElem does
// (a field in a collapsed group is shown first); false when the dialog shows
// no field that verification would take that key from.
bool ZvCtlRefuseKey(SMacDialogInfo* window, SZvCtlData* data, const char* key, const char* reason);
// Reports to the platform that a check refused what the element holds, with
// the reason (what is expected) or null; callers give the beep themselves.
void ZvCtlElemRefused(SMacDialogInfo* window, SZvCtlData* data, SZvCtlElem* elem, const char* reason);
// A feature's own check refused the field's value (an empty name where one
// is needed): beeps, gives the field the focus with its text selected and
// reports it with the reason, as a field's verification does.
void ZvCtlRefuseElem(SMacDialogInfo* window, SZvCtlData* data, SZvCtlElem* elem, const char* reason);
// The range a number field takes ("A whole number from 1 to 999."), empty for
// other elements and for number fields without a range.
std::string ZvCtlElemRangeText(const SZvCtlElem* elem);
// Why a refused field's text was refused, for every field type: a number
// field's range (or that it takes a whole number, or a number), the byte
// length a text field takes, what a field with an export procedure takes
// (zvCtlExportRefusal: a length in the dialog's unit, a page number...), else
// the element's own tooltip, else a general reason. Never empty: every
// refusal says why beside the field.
std::string ZvCtlElemRefusalText(SMacDialogInfo* window, SZvCtlData* data, SZvCtlElem* elem);

// ---- Item lists ----
void ZvCtlFillPulldownFromZvCab(SMacDialogInfo* window, SZvCtlData* data, SZvCtlElem* elem, SZvCab* list,
                                bool clearFirst, bool setAsList);
void ZvCtlFillListBoxFromZvCab(SMacDialogInfo* window, SZvCtlData* data, SZvCtlElem* elem, SZvCab* list,
                               bool clearFirst, bool setAsList);
void ZvCtlFillTreeFromZvCab(SMacDialogInfo* window, SZvCtlData* data, SZvCtlElem* elem, SZvCab* list, bool clearFirst,
                            bool setAsList);
void ZvCtlFillPulldownFromZvCabById(SMacDialogInfo* window, int controlId, SZvCab* list, bool clearFirst,
                                    bool setAsList);
void ZvCtlFillListBoxFromZvCabById(SMacDialogInfo* window, int controlId, SZvCab* list, bool clearFirst,
                                   bool setAsList);
// Appends one item (attached to the item cabinet); 0 when it has no caption.
int ZvCtlPullDownAddItemFromCab(SMacDialogInfo* window, SZvCtlData* data, SZvCtlElem* elem, SZvCab* item, bool select);
int PulldownSelectFromKey(SMacDialogInfo* window, SZvCtlData* data, SZvCtlElem* elem, ASAtom key);
int PulldownSelectFromKeyById(SMacDialogInfo* window, int controlId, ASAtom key);
int ListBoxSingleSelectFromKey(SMacDialogInfo* window, SZvCtlData* data, SZvCtlElem* elem, ASAtom key);
int PulldownSelectFromString(SMacDialogInfo* window, SZvCtlData* data, SZvCtlElem* elem, const char* text,
                             bool caseless);
int PulldownSelectFromStringById(SMacDialogInfo* window, int controlId, const char* text, bool caseless);
int PulldownSelectFirst(SMacDialogInfo* window, SZvCtlElem* elem);
int PulldownSelectFirstById(SMacDialogInfo* window, int controlId);
SZvCab* ZvCtlGetSelectedPulldownItem(SMacDialogInfo* window, int controlId);
ASAtom ZvCtlGetSelectedPulldownItemKey(SMacDialogInfo* window, int controlId);
const char* ZvCtlGetSelectedPulldownItemString(SMacDialogInfo* window, int controlId);
const char* ZvCtlGetSelectedPulldownItemStringForElem(SMacDialogInfo* window, SZvCtlElem* elem);
SZvCab* ZvCtlGetSelectedTreeItem(SMacDialogInfo* window, int controlId);
// Joins the captions of the member cabinets, each followed by a newline (at
// most 9999 bytes), into the buffer (at most size - 1 bytes, terminated,
// never cutting a UTF-8 character).
void ZvCtlFillBufferFromZvCabLines(SZvCab* cab, char* buffer, std::size_t size);
