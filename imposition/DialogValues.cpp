// Helpers of the imposition commands' dialogs: see DialogValues.h.
#include "imposition/DialogValues.h"

#include "dialogs/DialogTrace.h"
#include "core/cabinet/ZvCabItemList.h"
#include "dialogs/ZvCtlActions.h"
#include "dialogs/ZvCtlDescription.h"
#include "dialogs/ZvCtlExport.h"
#include "dialogs/ZvCtlPlatform.h"
#include "dialogs/ZvCtlTypes.h"
#include "host/api/HostCalls.h"
#include "host/api/HostException.h"

ZvCabPtr DialogCurrentValues(SMacDialogInfo* window, bool withHidden) {
  ZvCabPtr values(ZvCabDup(ZvCtlExportCabForDialog(window)));
  ZvCtlAdvanceExport(window, values.get(), withHidden ? 0x2 : 0);
  return values;
}

bool DialogIsLoading(SMacDialogInfo* window) {
  SZvCtlData* data = ZvCtlDataForDialog(window);
  return data == nullptr || !data->ready || data->loadingDepth > 0;
}

void DialogSetText(SMacDialogInfo* window, short id, const std::string& text) {
  SZvCtlData* data = ZvCtlDataForDialog(window);
  SZvCtlElem* elem = ZvCtlPlatformGetElemFromControlId(data, id);
  // A page built without the element (step-and-repeat has no flow row, the
  // classic pages no alignment row) may have given its number to an element
  // without an id of its own at run time; that element's text stays.
  if (elem != nullptr && elem->controlId == id) ZvCtlPlatformSetControlText(window, data, elem, text.c_str());
}

void LineUpRowLabels(const std::vector<SZvCtlElem*>& rows) {
  ZvCabPtr texts(ZvCabNewInner());
  int n = 0;
  for (SZvCtlElem* row : rows) {
    SZvCtlElem* label = row ? row->firstChild : nullptr;
    if (label == nullptr || label->text == nullptr) continue;
    ZvCtlAddListItemToCab(texts.get(), label->text, ASAtomFromString(("E" + std::to_string(++n)).c_str()));
  }
  for (SZvCtlElem* row : rows) {
    SZvCtlElem* label = row ? row->firstChild : nullptr;
    if (label == nullptr || label->text == nullptr || label->itemList != nullptr) continue;
    ZvCtlElemSetItemList(ZvCabDup(texts.get()), label);
    label->flags |= zvCtlFlag_OwnsItemList;
  }
}

ASInt32 FrontDocumentPageCount() {
  AVDoc front = AVAppGetActiveDoc();
  if (front == nullptr) return -1;
  try {
    return PDDocGetNumPages(AVDocGetPDDoc(front));
  } catch (const HostException&) {
    return -1;  // a document being closed counts as none
  }
}

int DialogRunModal(SZvCtlDialog* dialog, SZvCab* values, bool interactive, ZvCtlFilterProc filter) {
  ZvCtlDataPtr data(ZvCtlCreateData(dialog));
  ZvCtlDataSetExportCab(data.get(), values, nullptr);
  ZvCabPutBool(data->runCab, "Interactive", interactive);
  return ZvCtlPlatformTestModal(data.get(), filter);
}

bool DialogInteractive(SMacDialogInfo* window) {
  SZvCtlData* data = ZvCtlDataForDialog(window);
  return data == nullptr || ZvCabGetBool(data->runCab, "Interactive", true);
}
