// Rendering of host documents with poppler: each PDF document the host has
// open is handed to poppler as the bytes of its current state (written by
// qpdf), kept until a notification says the document's pages changed.
// Pages render at a zoom and an extra rotation (the page's own /Rotate is
// honoured by poppler).
#pragma once

#include <QImage>
#include <functional>

#include "host/api/ASTypes.h"

namespace zvhost {

// Registers the notifications that mark a document's rendering stale (once);
// onStale is told which document changed, so its views can render again.
void QtRenderInit(std::function<void(PDDoc)> onStale);
// Renders a page of the document: `zoom` device pixels per point, clockwise
// `extraRotation` on top of the page's own. A null image when the page
// cannot be rendered.
QImage QtRenderPage(PDDoc doc, int pageNum, double zoom, int extraRotation);
// Renders a page scaled to fit width x height (an icon); null on failure.
QImage QtRenderPageToFit(PDDoc doc, int pageNum, int width, int height);
// True when an annotation of the page covers the page point (default user
// space, points).
bool QtAnnotationAt(PDDoc doc, int pageNum, double x, double y);
// Forgets the rendering of a document (its pages changed, or it closed).
void QtRenderForget(PDDoc doc);

}  // namespace zvhost
