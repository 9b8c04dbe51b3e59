// Information elements: a line of text, cut to its width with "...", whose
// whole text is its tooltip, optionally with an information icon that shows
// the tooltip as a note when clicked.
#pragma once

#include "dialogs/ZvCtlTypes.h"

// The information icon: image of resource 10000, 20 by 20, tooltip
// "common.clickforfileinfo".
SZvCtlElem* InfoIconElem(SZvCtlDialog* dialog, SZvCtlElem* parent, std::uint32_t flags);
// A layout group holding the icon and a static text (text or " "); width 0
// keeps the measured width. Returns the group.
SZvCtlElem* ZvCtlStockNewInfoElement(SZvCtlDialog* dialog, SZvCtlElem* parent, std::uint32_t flags, int width,
                                     const char* text);
// The icon's click callback (user data: the group): the text's tooltip as a note.
int InfoElementIconClick(SMacDialogInfo* window, int controlId, int trigger, void* userData);
// A static text; with an initial text, it is set after loading with that
// text as tooltip and no icon.
SZvCtlElem* ZvCtlStockNewInfoStringElement(SZvCtlDialog* dialog, SZvCtlElem* parent, std::uint32_t flags, int width,
                                           const char* text);
// Sets the text of a static text or an information group (see the source for
// the icon and tooltip rules). An empty text clears a static text and hides a group.
void ZvCtlInfoElementSetInfoText(SMacDialogInfo* window, SZvCtlElem* elem, const char* text, const char* tooltip,
                                 bool noIcon);
// Joins the strings "0", "1", ... of the cabinet by blanks (text) and line
// ends (tooltip), each at most 10000 bytes, and sets them.
void ZvCtlInfoElementSetTextFromDescCab(SMacDialogInfo* window, SZvCtlElem* elem, SZvCab* description);
