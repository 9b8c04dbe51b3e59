// Page transforms: scaling, free rotation, turning "Rotate" into geometry
// and general matrices, applied in place. Each operation puts a short content
// prefix holding "cm" operators (and, for free rotations, an optional clip)
// in front of the page's contents through TransformPageContent, which moves
// the page's annotations by the same matrix, and recomputes the page boxes
// where the page's size changes. Pages whose content uses patterns are first
// wrapped into a form XObject, because a pattern keeps its placement relative
// to the page and would not follow the new matrix.
//
// Matrices are [a b c d h v]; angles are in degrees, counter-clockwise.
// Host errors pass on; an operation that fails part way leaves the page
// partly changed.
#pragma once

#include <string>

#include "host/api/HostCalls.h"
#include "pdf/Matrices.h"

// The one way a page's content is moved or clipped in place: puts the prefix
// (content text of "cm" operators and clips, without "q" or "Q") in front of
// the page's contents and moves the page's annotations by the matrix its
// "cm" operators make together (ContentPrefixMatrix; TransformPageAnnots,
// AnnotGeometry.h), and every destination of the document that names the
// page (DestinationsFollowPage, Destinations.h: at the end of the command's
// run), so that no command moves one without the others. It does
// not wrap pattern pages (the operations below do) nor change the boxes or
// tell the host.
void TransformPageContent(PDPage page, const std::string& prefix);
// The matrix the prefix's "cm" operators make together (the identity when it
// has none): the first one written is applied last to what the page draws.
SZvDoubleMatrix ContentPrefixMatrix(const std::string& prefix);

// Removes the bleed of pages first..last (a negative first: 0; a negative
// last: the document's last page): pages with bleeds lose it
// (SetPageBleedRect 3), other pages their "TrimBox" and "BleedBox". With ask,
// the user is asked once per call at the first page with a bleed
// ("pagemg.2.confirm.losebleed"; *answered, when given, says whether an
// earlier call asked already, and is set when this one asks); a refusal
// answers false, otherwise true.
bool RemoveAnyBleed(PDDoc doc, ASInt32 first, ASInt32 last, bool ask, bool* answered);

// Scales contents and boxes by one factor; the page's bleed is removed.
void ScalePage(PDPage page, double factor);
// ScalePageSeparatelyWithOffset(page, horizontal, vertical, 0, 0, keepBleed, false).
void ScalePageSeparately(PDPage page, double horizontal, double vertical, bool keepBleed);
// Scales by separate factors for the page as displayed (a quarter-turned
// page exchanges them) and moves the contents by the offsets; contentsOnly
// leaves the boxes alone.
void ScalePageSeparatelyWithOffset(PDPage page, double horizontal, double vertical, double offsetX, double offsetY,
                                   bool keepBleed, bool contentsOnly);
// Squeezes the contents horizontally by the creep (fixed points; 0 does
// nothing) into the crop box, or the trim box with flag bit 0: a positive
// creep keeps the right edge, a negative one the left. The factor never goes
// below 0.01, so a creep wider than the page cannot mirror the contents.
void ScalePageForCreepRight(PDPage page, ASFixed creep, ASInt32 flags);

// Turns "Rotate" into geometry and sets it to 0; false (nothing done) when it
// is 0 already. formMode: 2 always wraps the contents into a form XObject, 0
// only when the page has patterns, other values never. notify tells the host
// that the contents changed.
bool FlattenRotate(PDPage page, ASInt32 formMode, bool notify);

// Turns the contents about the centre of the crop box; boxes unchanged.
void FreeRotatePagePreserveSize(PDPage page, double degrees, bool clip, bool removeBleed, bool notify);
// Turns the contents about the origin and makes the page big enough for them.
void FreeRotatePage(PDPage page, double degrees, bool clip, bool notify);

// Applies the matrix to the contents and boxes.
void ApplyMatrixToPage(PDPage page, ASInt32 formMode, bool notify, const ASFixedMatrix& matrix);
