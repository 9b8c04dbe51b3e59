// Outlines drawn on the host's page views while a dialog or a mouse tool lets
// the user place boxes on a page (masking tape, stick-on art, manual
// imposition boxes, the imposition-info tool's selection).
//
// Everything is drawn through the host's page-view calls in device space.
// Nothing is drawn in exclusive-or mode: an outline is removed by
// invalidating the area it covered, so the host draws the page (and every
// registered drawing procedure) there again. Callers that draw from a
// drawing procedure therefore keep their outlines across redraws.
#pragma once

#include <cstdint>

#include "host/api/HostTypes.h"

// ---- Style word of a styled outline ----
// Bits 0 to 3: the operation.
inline constexpr ASUns32 kOutlineOpDraw = 1;          // draw
inline constexpr ASUns32 kOutlineOpEraseAndDraw = 2;  // erase (redrawing at once), then draw
inline constexpr ASUns32 kOutlineOpEraseNow = 3;      // erase, redrawing at once; nothing for the look "none"
inline constexpr ASUns32 kOutlineOpEraseAlways = 4;   // erase, redrawing at once (also for the look "none")
inline constexpr ASUns32 kOutlineOpEraseLater = 5;    // erase; the page is redrawn when the host gets to it
inline constexpr ASUns32 kOutlineOpMask = 0x0F;
// Bits 4 to 7: the look. 0 takes the look from the outline's name.
inline constexpr ASUns32 kOutlineLookFramed = 0x10;        // red outline inside a white frame
inline constexpr ASUns32 kOutlineLookThin = 0x20;          // thin red outline
inline constexpr ASUns32 kOutlineLookFramedFilled = 0x30;  // white-framed red outline, filled white
inline constexpr ASUns32 kOutlineLookNone = 0x40;          // nothing drawn
inline constexpr ASUns32 kOutlineLookCorner = 0x50;        // white-framed red outline with a corner mark
inline constexpr ASUns32 kOutlineLookMask = 0xF0;
// Bits 8 and 9: the corner that look 0x50 marks.
inline constexpr ASUns32 kOutlineCornerTopLeft = 0x000;
inline constexpr ASUns32 kOutlineCornerBottomLeft = 0x100;
inline constexpr ASUns32 kOutlineCornerBottomRight = 0x200;
inline constexpr ASUns32 kOutlineCornerTopRight = 0x300;
inline constexpr ASUns32 kOutlineCornerMask = 0x300;

// The look an outline's name gives when the style word has none:
// "MaskingTape" and "StickOnMask" are white-filled, "ManualBox" and
// "ImpositionInfo" carry a corner mark, any other name (or none) is framed.
ASUns32 PreviewOutlineLookForName(const char* name);

// ---- Drawing in device space (the view's current page) ----
// White frame of width 3 around the rectangle grown by one pixel, then the
// red outline of the rectangle itself: visible on any page content.
void AVPageViewDrawWhiteFramedRedOutline(AVPageView pageView, const AVDevRect* rect);
// The rectangle filled white, then the white-framed red outline.
void AVPageViewDrawWhiteFramedWhiteFilledRedOutline(AVPageView pageView, const AVDevRect* rect);

// ---- Thin outlines by page rectangle ----
// A red outline of width 1 around the page rectangle on the current page.
void AVPageViewDrawPreviewOutline(AVPageView pageView, const ASFixedRect* pageRect);
// Invalidates exactly the device rectangle of the page rectangle.
void AVPageViewRemovePreviewOutline(AVPageView pageView, const ASFixedRect* pageRect);
// Draws (draw set) or removes the thin outline on page `pageNum` (from 0);
// the view's current page is set back afterwards.
void AVPageViewDrawOrRemovePreviewOutlineForOffset(AVPageView pageView, ASInt32 pageNum, const ASFixedRect* pageRect,
                                                   ASBool draw);

// ---- Styled outlines ----
// Draws or erases an outline by the style word on page `pageNum` (from 0; -1:
// the view's current page, which is set back afterwards when another page
// was named). The device rectangle, when given, is used as it stands;
// otherwise the page rectangle is converted. `name` chooses the look when the
// style word has none (may be null).
void AVPageViewDrawOrRemoveStyledPreviewOutline(AVPageView pageView, ASInt32 pageNum, const ASFixedRect* pageRect,
                                                const AVDevRect* devRect, ASUns32 style, const char* name);
// Invalidates the area an outline of the look covered: the device rectangle
// (given, else converted) grown by 2 pixels for the framed looks (0x10, 0x30)
// and by 1 for the others; with `redrawNow` the view draws at once.
void AVPageViewRedrawRectForStyledPreview(AVPageView pageView, const ASFixedRect* pageRect, const AVDevRect* devRect,
                                          ASUns32 look, ASBool redrawNow);

// ---- Views ----
// Scrolls the view so that the page rectangle lies 18 pixels inside the
// aperture, keeping the page's right and bottom edges at the aperture's
// where it can; zooms to fit the page when the rectangle (with 18 pixels on
// each side) does not fit. Nothing when it is already 18 pixels inside.
// With mayZoom false a rectangle that does not fit is scrolled to its top
// left corner instead, and the view keeps its zoom (a preview that follows
// what the user picks in a palette).
void AVPageViewMakeRectVisible(AVPageView pageView, const ASFixedRect* pageRect, bool mayZoom = true);
// Invalidates every visible page of the view; its current page is kept.
void AVPageViewRedrawAllVisiblePages(AVPageView pageView);
// The same for the page view of every open document; one that fails does not
// stop the others.
void RedrawAllVisiblePagesInAllDocs();
// Outlines are removed by redrawing the page under them (always 1).
ASBool MustRedrawToRemoveInvert();
