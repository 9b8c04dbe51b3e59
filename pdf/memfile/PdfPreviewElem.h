// The preview element of dialog descriptions: an element that shows a
// picture made from PDF (a content stream given as text, or a Cos stream or
// form XObject) through the preview records of PdfPreview.h. The element is
// of the custom-view type with the image-view control class; its callback
// makes the picture when the dialog opens, and the dialog framework's
// platform layer renders the bytes into the image view.
//
// A dialog with previews passes PDFCtlDialogFilter as the extra dialog
// procedure of its run, so that the records of its window are forgotten when
// it closes.
#pragma once

#include "dialogs/ZvCtlTypes.h"
#include "pdf/memfile/PdfPreview.h"

// What a preview element shows, owned by the element (freed when the
// description is destroyed).
struct SZvCtlPDFCtlInfo {
  EPDFCtlDrawMode drawMode = 2;
  ASInt16 width = 0;           // points
  ASInt16 height = 0;          // points
  const char* text = nullptr;  // content stream; not copied: lives as long as the description
  ASInt16 page = 0;            // asks for a page (shows nothing; pages are set by their owners)
  CosObj object{};             // shown when there is no text and no page flag; not owned
  ASInt32 length = -1;         // bytes of text; -1 up to the terminator
};

// Adds a preview of a content-stream text (the text is not copied and must
// outlive the description) of width x height points under the parent (null:
// top level). Answers the element; the description owns it.
SZvCtlElem* ZvCtlNewPDFCtlStream(SZvCtlDialog* dialog, std::uint32_t flags, short id, SZvCtlElem* parent,
                                 EPDFCtlDrawMode mode, ASInt16 width, ASInt16 height, const char* text, ASInt32 length);
// Adds the element for a description made with new; the element takes it
// over (also when adding fails).
SZvCtlElem* ZvCtlPDFCtlInfoCreateElement(SZvCtlDialog* dialog, std::uint32_t flags, short id, SZvCtlElem* parent,
                                         ASInt16 width, ASInt16 height, SZvCtlPDFCtlInfo* info);
// The element's callback: makes the picture on the initialise trigger and
// frees the description on the destroy trigger. A host error while making
// the picture is reported as a warning; the element then stays empty.
int ZvCtlPDFCtlCallback(SMacDialogInfo* window, int controlId, int trigger, void* userData);

// PDFCtlDialogProc in the form of an extra dialog procedure of a run.
ASInt8 PDFCtlDialogFilter(SMacDialogInfo* window, int eventCode, int item, SMacControlHitInfo* hit);
