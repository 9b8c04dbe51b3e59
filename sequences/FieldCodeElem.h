// The field-code pull-down: offers placeholder codes for added or tested
// text (file name, document information, user fields) with a persistent list
// of the codes used recently ("MRU:Fields", ten entries). The element shows
// captions and stores codes; its last item asks for a code of the user's own.
#pragma once

#include <string>

#include "core/cabinet/ZvCab.h"
#include "dialogs/ZvCtlTypes.h"

// The fixed field list: items with "S" the caption and "E" the code's atom
// (a new item list; the caller owns it).
SZvCab* ConditionFieldElemList();
// The page-numbering fields' item list (a new list; the caller owns it),
// offered by the marking subsystem. The plug-in's entry installs it at
// start-up; without it only the fixed list above is known.
using FieldItemListProc = SZvCab* (*)();
void SetPageNumberingFieldListProc(FieldItemListProc proc);
// Every known field, caption and code: the fixed list followed by the
// page-numbering fields. Built on first use and kept (lent).
SZvCab* FieldsCombinedMappingCab();
// Caption of a known code, or the code itself; code of a known caption, or
// the text itself.
std::string FieldsCodeToCaption(const char* code);
std::string FieldsCaptionToCode(const char* caption);
// True when a code of the user's own can be used: not empty, with "[", "]" and ":".
bool ConditionCustomFieldAcceptable(const char* text);
// Puts the code in front of the recent list (not for known codes) and stores it.
void FieldsMruAdd(const char* code);

// Adds the pull-down under parent, bound to the export key (a code string):
// the recent codes, then the items of fieldList ("S" caption, "E" the code's
// atom; lent, the element keeps a copy; null offers ConditionFieldElemList),
// then "choose another". The callback hears every selection change.
SZvCtlElem* ZvCtlNewFieldListMruElem(SZvCtlDialog* dialog, SZvCtlElem* parent, std::uint32_t flags,
                                     const char* exportKey, SZvCab* fieldList, ZvCtlActionCallback callback,
                                     void* userData);
// The prompt's OK check: refuses a code that is not acceptable with
// "condition.fields.custom.err.1" and keeps the prompt open.
int ConditionCustomFieldsOkCallback(SMacDialogInfo* window, int controlId, int trigger, void* userData);
