// Preview pictures for dialogs: what a dialog element shows (a page of a
// document, a Cos stream or form XObject, or a content stream given as
// text) is made into a tiny PDF document, saved into memory and handed to the
// element's image view, which renders it.
//
// Preview records tie a dialog element (window and control id) to what it
// shows. The hand-off of the bytes to the image view belongs to the dialog
// framework's platform layer, which registers it (SetPDFCtlImageSink); the
// picture-making functions below are usable on their own.
//
// Stream previews are made in one shared anonymous document whose resources
// name five base fonts ("H" Helvetica, "HB" Helvetica-Bold, "HI"
// Helvetica-Oblique, "T" Times-Roman, "C" Courier, all MacRomanEncoding), so
// preview content written by other modules can select them.
#pragma once

#include <cstddef>

#include "host/api/HostCalls.h"
#include "pdf/memfile/PdfMemFile.h"

// The dialog window record of the dialog framework.
struct SMacDialogInfo;

// The draw mode kept with a preview; every caller passes 2.
using EPDFCtlDrawMode = ASInt32;

// Receives a new picture for an element: the PDF bytes (lent for the call).
using PDFCtlImageSink = void (*)(SMacDialogInfo* window, ASInt16 id, const char* bytes, ASUns64 length);
// Registers the image hand-off (null withdraws it: pictures are then made and dropped).
void SetPDFCtlImageSink(PDFCtlImageSink sink);
// Whether an image hand-off is registered (the previews are drawn).
bool PDFCtlImageSinkInstalled();

// ---- Anonymous documents

// A new document with an indirect resources dictionary ("ProcSet" [/PDF
// /Text] and the five preview fonts) in *resources. The caller closes it.
PDDoc CreateAnonDocNonshared(CosObj* resources);
// The shared document of stream previews and its resources, made on first use.
PDDoc PDFCtlAnonDoc();
CosObj PDFCtlAnonResources();
// Closes the shared document and forgets the kept pictures of texts (the
// plug-in's end; the next use makes a new one).
void PDFCtlReleaseAnonDoc();

// ---- Pictures (the caller owns the memory file)

// A one-page PDF drawing the stream or form through a form XObject: the page
// is the object's "BBox", or [0 0 width height] when it has none.
SPDFMemDesc* PDFCtlMakePictureFromCosObj(CosObj object, ASInt32 width, ASInt32 height);
// A new stream in the shared document from the text (length -1: up to the
// terminator), with the shared resources. Host errors pass on.
CosObj PDFCtlNewStreamFromText(const char* text, ASInt32 length);

// ---- Preview records (window and control id)

// Shows a Cos object (a stream or form XObject); with owns, the record
// destroys it when it is replaced or goes. A negative stored width takes
// the size from the object's "BBox".
void PDFCtlSetCosObj(SMacDialogInfo* window, ASInt16 id, CosObj object, ASBool owns);
// Does nothing (kept for callers that ask for a whole page).
void PDFCtlSetPDPage(SMacDialogInfo* window, ASInt16 id, PDDoc doc, ASInt32 pageNumber);
// Shows a page, only the rectangle of it when one is given; the two
// integers are accepted and not used.
void PDFCtlSetPDPageWithRect(SMacDialogInfo* window, ASInt16 id, PDDoc doc, ASInt32 pageNumber, const ASFixedRect* rect,
                             ASInt32 unused1, ASInt32 unused2);
// Stores the draw mode and the size in points.
void PDFCtlSetDrawMode(SMacDialogInfo* window, ASInt16 id, EPDFCtlDrawMode mode, ASInt32 width, ASInt32 height);
// Shows a content stream given as text (length -1: up to the terminator).
// The picture of a text depends only on the text and the stored size: the
// last few made are kept and handed again for the same text and size.
void PDFCtlSetStream(SMacDialogInfo* window, ASInt16 id, const char* text, ASInt32 length);
// Makes the picture of what the record shows and hands it to the image
// view; nothing when it shows nothing.
void PDFCtlChanged(SMacDialogInfo* window, ASInt16 id);
// Forgets the record of one element, or with id -1 every record of the window.
void RemovePDFCtl(SMacDialogInfo* window, ASInt16 id);
// The extra dialog procedure of dialogs with previews: 1 to the open event
// (1); on the close event (3) forgets the window's records; 0 otherwise.
ASInt32 PDFCtlDialogProc(SMacDialogInfo* window, ASInt32 event, ASInt16 id, ASInt32 hit);
// The number of live preview records (for tests and diagnostics).
std::size_t PDFCtlRecordCount();
