// The page-scope group's services once a dialog is open: the page-total text
// and the count of pages the dialog's current choice selects. The host's
// documents come through the host interface; resolving the "From" and "To"
// page words is the host interface's job too, since it belongs to the
// command layer.
#include "dialogs/ZvCtlPageScope.h"

#include <algorithm>
#include <string>

#include "core/cabinet/ZvCab.h"
#include "core/messages/MessageTable.h"
#include "dialogs/ZvCtlActions.h"
#include "dialogs/ZvCtlExport.h"
#include "dialogs/ZvCtlHost.h"
#include "dialogs/ZvCtlPlatform.h"
#include "host/api/HostCalls.h"

namespace {

bool Interactive(SMacDialogInfo* window) {
  SZvCtlData* data = ZvCtlDataForDialog(window);
  return !data || !data->runCab || ZvCabGetBool(data->runCab, "Interactive", true);
}

}  // namespace

int ZvCtlStock_PageScope2_OfPagesInitialise(SMacDialogInfo* window, int controlId, int, void*) {
  AVDoc front = ZvCtlGetHost().ActiveDoc();
  if (front && Interactive(window)) {
    const std::string text = FormatSystemMessage("common.scope.page.of", {ZvCtlGetHost().DocPageCount(front)});
    MacCocoaDialogSetItemText(window, controlId, text.c_str());
  } else {
    MacCocoaDialogSetItemText(window, controlId, "");
  }
  return zvCtlCbGoOn;
}

ASInt32 ZvCtlStock_PageScope2_GetNumPagesToProcess(SMacDialogInfo* window) {
  ZvCtlHost& host = ZvCtlGetHost();
  AVDoc front = host.ActiveDoc();
  if (!front || !Interactive(window)) return 0;
  ASInt32 first = 1;
  ASInt32 last = host.DocPageCount(front);
  ZvCabPtr values(ZvCabNewInner());
  ZvCtlAdvanceExport(window, values.get(), 0);
  const char* type = ASAtomGetString(ZvCabGetAtom(values.get(), "Source:Range:RangeType", ASAtomNull));
  const std::string rangeType = type ? type : "";
  if (rangeType == "CurrentPage") {
    first = last = host.DocCurrentPage(front) + 1;
  } else if (rangeType == "SubDoc") {
    const ASInt32 pages = last;
    host.ResolveSubDocRange(values.get(), front, &first, &last);
    ++first;
    ++last;
    // The run stops at the last page: the pages beyond it are none to process.
    last = std::min(last, pages);
  }
  const char* parity = ASAtomGetString(ZvCabGetAtom(values.get(), "Source:Range:EvenOdd", ASAtomNull));
  const std::string evenOdd = parity ? parity : "";
  if (evenOdd == "Even") {
    if (first % 2 != 0) ++first;
    if (last % 2 != 0) --last;
  } else if (evenOdd == "Odd") {
    if (first % 2 == 0) ++first;
    if (last % 2 == 0) --last;
  }
  // The page numbers come from user text and may be far apart; the span is
  // computed in 64 bits.
  const long long span = static_cast<long long>(last) - first + 1;
  return span < 1 ? 0 : span > 0x7fffffff ? 0x7fffffff : static_cast<ASInt32>(span);
}
