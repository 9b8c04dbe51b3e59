// Rendering of preview pictures (PDF bytes from a memory file) into an image
// with poppler, for the image views of the dialogs' Qt layer. Kept in its own
// small library (zv_pdf_preview_qt) so that the PDF services do not depend
// on Qt.
#pragma once

#include <cstddef>

#include <QImage>

// The first page of the PDF bytes rendered at the resolution (dots per inch;
// 72 gives one pixel per point), in ARGB32. A null image when the bytes are
// no readable PDF or have no page.
QImage RenderPDFBytesToImage(const char* bytes, std::size_t length, double dpi);
