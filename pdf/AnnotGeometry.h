// The geometry of a page's annotations, which lives in the same space as the
// page's content: when a matrix moves the content (a "cm" in front of it),
// the same matrix must move the annotations, or a box drawn round a word, a
// highlight or a link's area stays behind. TransformPageContent
// (PageTransforms.h) calls this for every change of a page's content
// geometry; nothing else should need to.
#pragma once

#include "host/api/HostCalls.h"
#include "pdf/Matrices.h"
#include "pdf/PageOwnership.h"

// Applies the matrix to every annotation of the page's "Annots": its
// "Rect" (the bounding box of the moved rectangle, so a turned rectangle is
// still upright), "QuadPoints", "InkList", "L", "Vertices", "CL" and "RD"
// (kept as the distances between the moved rectangle and its moved inner
// rectangle); a popup's rectangle; an annotation that keeps its size and
// upright look ("NoZoom" or "NoRotate") keeps them and moves its top left
// corner. Where the matrix turns or mirrors, each appearance stream's
// "Matrix" takes the turn (so the appearance turns with the content) and a
// widget's "MK" rotation follows quarter turns. Destinations (of this page's
// links or any other) are not moved here: TransformPageContent has them
// follow the page (Destinations.h). Each annotation and stream is moved once
// per call however often it is listed. Every object written is one the page
// owns (PageOwnership.h): an annotation, point array, "MK" or appearance
// that another page reaches too is copied for this page first, so the other
// page keeps its look. Host errors pass on.
void TransformPageAnnots(PageOwnership& own, const SZvDoubleMatrix& matrix);

// A number of the file (integer or real) in *out; false for anything else,
// or a real that is not finite.
bool CosNumberValue(CosObj value, double* out);
