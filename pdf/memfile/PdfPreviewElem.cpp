// The preview element (see PdfPreviewElem.h).
#include "pdf/memfile/PdfPreviewElem.h"

#include <memory>
#include <string>

#include "dialogs/ZvCtlControlClass.h"
#include "dialogs/ZvCtlDescription.h"

// Adds image-view elements to a dialog description and fills them through the preview records when
// the dialog opens. A heap-allocated description travels as the callback's user data: the
// initialise trigger stores the size first, then the content, and asks for the picture; the
// destroy trigger frees the description. PDFCtlDialogFilter passes the dialog's events on, so that
// closing the window forgets its records.
SZvCtlElem* ZvCtlNewPDFCtlStream(SZvCtlDialog* dialog, std::uint32_t flags, short id, SZvCtlElem* parent,
                                 EPDFCtlDrawMode mode, ASInt16 width, ASInt16 height, const char* text,
                                 ASInt32 length) {
  auto* info = new SZvCtlPDFCtlInfo;
  info->drawMode = mode;
  info->width = width;
  info->height = height;
  info->text = text;
  info->length = length;
  return ZvCtlPDFCtlInfoCreateElement(dialog, flags, id, parent, width, height, info);
}

SZvCtlElem* ZvCtlPDFCtlInfoCreateElement(SZvCtlDialog* dialog, std::uint32_t flags, short id, SZvCtlElem* parent,
                                         ASInt16 width, ASInt16 height, SZvCtlPDFCtlInfo* info) {
  // Owns the description until the callback is registered, so an error while adding or sizing the
  // element still frees it.
  std::unique_ptr<SZvCtlPDFCtlInfo> owned(info);
  SZvCtlElem* elem = ZvCtlAddNewElement(dialog, zvCtlCustomView, flags, id, " ", parent);
  ZvCtlForceElementSize(width, height, elem);
  elem->controlClass = ZvCtlCocoaControlNSImageViewClass();
  // From here the element's destroy trigger frees the description.
  ZvCtlSetActionCallback(elem, zvCtlTrigAny, ZvCtlPDFCtlCallback, owned.release());
  return elem;
}

int ZvCtlPDFCtlCallback(SMacDialogInfo* window, int controlId, int trigger, void* userData) {
  auto* info = static_cast<SZvCtlPDFCtlInfo*>(userData);
  // Tested before the window check below, so the description is freed even when no window is
  // given.
  if (trigger == zvCtlTrigDestroyed) {
    delete info;
    return zvCtlCbGoOn;
  }
  if (trigger != zvCtlTrigInit || info == nullptr || window == nullptr) return zvCtlCbGoOn;
  const auto id = static_cast<ASInt16>(controlId);
  // A preview that cannot be made raises: the error reaches the dialog's run, which reports it.
  PDFCtlSetDrawMode(window, id, info->drawMode, info->width, info->height);
  if (info->text != nullptr) {
    PDFCtlSetStream(window, id, info->text, info->length);
  } else if (info->page) {
    PDFCtlSetPDPage(window, id, nullptr, 0);
  } else {
    PDFCtlSetCosObj(window, id, info->object, false);
  }
  // Needed for an object, whose setter makes no picture. For a text, PDFCtlSetStream has already
  // made one, and this call hands over the kept copy again.
  PDFCtlChanged(window, id);
  return zvCtlCbGoOn;
}

ASInt8 PDFCtlDialogFilter(SMacDialogInfo* window, int eventCode, int item, SMacControlHitInfo* hit) {
  const ASInt32 hitCode = hit != nullptr ? hit->controlId : 0;
  return static_cast<ASInt8>(PDFCtlDialogProc(window, eventCode, static_cast<ASInt16>(item), hitCode));
}
