// The page-scope group that binds a command's choice of source pages to its
// parameters ("Source:Range:RangeType", "From", "To", "EvenOdd"), sized for
// the page count of a document window, and the count of pages such a choice
// selects in the front document. The group itself is the stock page-scope
// element; this module only chooses its keys and its page total.
#pragma once

#include <cstdint>

#include "dialogs/ZvCtlTypes.h"

// Adds the stock page-scope group with the "Source:Range:" keys and no
// triangle. The page total is the window's page count, 999999 without a
// window; then the page-total text (when the group has one) shows the front
// document's count once the dialog is open. Returns the group.
SZvCtlElem* ZvCtlStock_PageScope2(SZvCtlDialog* dialog, std::uint32_t groupFlags, SZvCtlElem* parent, AVDoc doc,
                                  std::uint32_t scopeFlags, ZvCtlActionCallback callback, void* userData);
// The same, with the triangle key handed on (used with scope flag 0x40).
SZvCtlElem* ZvCtlStock_PageScope2Triangle(SZvCtlDialog* dialog, std::uint32_t groupFlags, SZvCtlElem* parent, AVDoc doc,
                                          std::uint32_t scopeFlags, const char* triangleKey,
                                          ZvCtlActionCallback callback, void* userData);
// Initialise callback of the page-total text: the front document's count
// ("common.scope.page.of") in an interactive dialog, else an empty text.
int ZvCtlStock_PageScope2_OfPagesInitialise(SMacDialogInfo* window, int controlId, int trigger, void* userData);
// The length of the span the dialog's current choice selects in the front
// document, after its ends were moved to the chosen parity (not the number
// of odd or even pages in it); 0 when no page would be processed, when there
// is no front document or when the dialog is not interactive.
ASInt32 ZvCtlStock_PageScope2_GetNumPagesToProcess(SMacDialogInfo* window);
