// Rendering of host documents with poppler: the page asked for is handed to
// poppler as the bytes of a one-page document (written by qpdf from the
// page's current state), kept until another page of the same document is
// asked for or a notification says the document's pages changed.
// Pages render at a zoom and an extra rotation (the page's own /Rotate is
// honoured by poppler).
#pragma once

#include <QImage>
#include <functional>
#include <vector>

#include "host/api/ASTypes.h"

namespace zvhost {

// Registers the notifications that mark a document's rendering stale (once);
// onStale is told which document changed, so its views can render again.
void QtRenderInit(std::function<void(PDDoc)> onStale);
// Renders a page of the document: `zoom` device pixels per point, clockwise
// `extraRotation` on top of the page's own. A null image when the page
// cannot be rendered.
QImage QtRenderPage(PDDoc doc, int pageNum, double zoom, int extraRotation);
// Renders the page of a one-page PDF scaled to fit width x height (an
// icon); null on failure.
QImage QtRenderPdfToFit(const std::vector<unsigned char>& pagePdf, int width, int height);
// True when an annotation of the page covers the page point (default user
// space, points).
bool QtAnnotationAt(PDDoc doc, int pageNum, double x, double y);
// Forgets the rendering of a document (its pages changed, or it closed).
void QtRenderForget(PDDoc doc);

// What rendering has cost since the process started: pages rendered into
// images, and pages written for poppler to read.
struct QtRenderCounts {
  long pageRenders = 0;
  long pagesWritten = 0;
};
QtRenderCounts QtRenderGetCounts();

}  // namespace zvhost
