// Rendering of preview pictures (PDF bytes from a memory file) into an image
// with poppler, and the hand-off of pictures to the image views of the
// dialogs' Qt layer. Kept in its own small library (zv_pdf_preview_qt) so
// that the PDF services and the dialog framework do not depend on each
// other's Qt parts.
#pragma once

#include <cstddef>

#include <QImage>

// The first page of the PDF bytes rendered at the resolution (dots per inch;
// 72 gives one pixel per point), in ARGB32. A null image when the bytes are
// no readable PDF or have no page.
QImage RenderPDFBytesToImage(const char* bytes, std::size_t length, double dpi);

// The first page rendered to fit within width x height points (scaled down
// proportionally when larger, never up), at devicePixelRatio pixels per
// point; the image carries that ratio. A null image as above, or for a box
// without area.
QImage RenderPDFBytesToFit(const char* bytes, std::size_t length, int width, int height, double devicePixelRatio);

// The same, remembering the last few pictures rendered: bytes, size and ratio
// equal to a remembered picture's give its image again without rendering
// (the same bytes always render alike; the trailer's file identifier, which
// the writer makes of the time, is not compared). Also keeps one poppler document
// loaded, so that poppler's global tables are made once, not per picture.
// What the image views of the hand-off below show.
QImage RenderPDFBytesToFitRecent(const char* bytes, std::size_t length, int width, int height, double devicePixelRatio);
// Forgets the remembered pictures and lets the kept document go.
void ForgetRecentPictures();

// Registers the hand-off of preview pictures (SetPDFCtlImageSink): each
// picture is rendered to fit its element's frame and shown in the element's
// image view. Needs the dialog framework's Qt layer installed; a picture for
// a window or element that has no image view is dropped.
void PdfPreviewQtInstall();
// Withdraws the hand-off and forgets the remembered pictures.
void PdfPreviewQtUninstall();
