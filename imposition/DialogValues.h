// Small helpers the imposition commands' dialogs share: running a dialog
// modally on a cabinet, the values a shown dialog holds right now, whether it
// is still loading them, setting an element's text by control id, lining up
// labelled rows, and the front document's page count.
#pragma once

#include <string>
#include <vector>

#include "core/cabinet/ZvCab.h"
#include "dialogs/ZvCtlTypes.h"

// A new cabinet: the dialog's export cabinet with the elements' current values on top.
// withHidden also takes the values of hidden and disabled elements: what a
// choice shows on a tab or pane not shown yet (an after-load callback that
// picks the pane to show from it must see the choice the user will see).
ZvCabPtr DialogCurrentValues(SMacDialogInfo* window, bool withHidden = false);
// True while the dialog is opening or loading element values (callbacks then wait).
bool DialogIsLoading(SMacDialogInfo* window);
// The page count of the front document, or -1 when none is open (or it cannot be read).
ASInt32 FrontDocumentPageCount();
// Sets the text of the element with that control id (nothing when there is none).
void DialogSetText(SMacDialogInfo* window, short id, const std::string& text);

// Runs a description modally on values as import and export cabinet, with
// interactive as the run cabinet's "Interactive"; answers the ending item.
// The filter (may be null) sees the dialog's events first.
int DialogRunModal(SZvCtlDialog* dialog, SZvCab* values, bool interactive, ZvCtlFilterProc filter = nullptr);
// The run cabinet's "Interactive" (true when absent or without a dialog).
bool DialogInteractive(SMacDialogInfo* window);
// Rows whose first element is a label (prompt rows): every label gets the
// item list of all the labels' texts, so that each is as wide as the widest
// and the fields after them line up.
void LineUpRowLabels(const std::vector<SZvCtlElem*>& rows);
