// Small helpers the imposition commands' dialogs share: the values a shown
// dialog holds right now, whether it is still loading them, setting an
// element's text by control id, and lining up labelled rows.
#pragma once

#include <string>
#include <vector>

#include "core/cabinet/ZvCab.h"

struct SMacDialogInfo;
struct SZvCtlElem;

// A new cabinet: the dialog's export cabinet with the elements' current values on top.
ZvCabPtr DialogCurrentValues(SMacDialogInfo* window);
// True while the dialog is opening or loading element values (callbacks then wait).
bool DialogIsLoading(SMacDialogInfo* window);
// Sets the text of the element with that control id (nothing when there is none).
void DialogSetText(SMacDialogInfo* window, short id, const std::string& text);
// Rows whose first element is a label (prompt rows): every label gets the
// item list of all the labels' texts, so that each is as wide as the widest
// and the fields after them line up.
void LineUpRowLabels(const std::vector<SZvCtlElem*>& rows);
