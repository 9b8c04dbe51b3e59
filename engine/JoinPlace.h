// Joining two consecutive pages onto one sheet, and placing one source page
// on an existing target page at a corner with offsets, scale, a quarter turn
// and crop marks (the engine of manual imposition).
#pragma once
#include "engine/Alignment.h"
#include "host/api/HostCalls.h"
#include "pdf/Matrices.h"

struct SZvCab;
struct SCropMarkDesc;

// Joins pages page and page + 1 (0-based) onto a new sheet put before them,
// the merge's progress shown in the status box; with showResult the view goes
// to it; with deleteSources the two pages are deleted. 1, or 0 when the user
// refuses to lose bleeds (nothing changed).
ASInt32 JoinTwoPages(AVDoc view, PDDoc doc, ASInt32 page, bool showResult, bool deleteSources);

// Places sourcePage of sourceDocument on targetPage of targetDocument at the
// corner (EWhichCorner) with offsets (16.16, from the corner inwards), scales
// and a quarter turn (EWhatRotate); extra is marked-content text (null:
// none); record (may be null) receives "PageID" and "VELM_ImposeTime".
// Crop marks around the placed box when cropMarks (cropMarkDesc may be null).
// False, with nothing changed, when the PDF/X check refuses the placement
// (the check has said why); true when the page was placed.
[[nodiscard]] bool AddPageToImposition(PDDoc sourceDocument, ASInt32 sourcePage, PDDoc targetDocument,
                                       ASInt32 targetPage, ASInt32 corner, ASInt32 rotate, ASFixed offsetX,
                                       ASFixed offsetY, double scaleX, double scaleY, bool cropMarks,
                                       SCropMarkDesc* cropMarkDesc, const char* extra, SZvCab* record);
// The placement matrix of AddPageToImposition before the target's default
// matrix: the quarter turn, scale and the corner position (all in points).
// width x height is the source's trimmed size, target the target's size.
SZvDoubleMatrix PlacementForCorner(ASInt32 corner, ASInt32 rotate, double offsetX, double offsetY, double scaleX,
                                   double scaleY, double width, double height, double targetWidth, double targetHeight);
