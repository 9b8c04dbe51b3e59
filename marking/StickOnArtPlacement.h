// Placing one page of art onto another page: the placement arithmetic (the
// art page's upright view scaled, turned and positioned by an alignment
// point and offsets in the target page's upright view), the single placement
// through a page-merge record, the box a placement covers, and the
// description lines of the placement parameters. Shared by the stick on art
// command and by data merge's file fields.
//
// Placement parameters: "Align" (BL ... C; unknown: BL), "XOff", "YOff"
// (points), "ScaleMode" ("Fixed" with "ScaleBy", or "ToSize" with
// "ScaleToWidth", "ScaleToHeight" and "PreserveAspectRatio"), "Rotate" ("R0",
// "R90", "R180", "R270", or "Other" with "RotateDegrees", counterclockwise),
// "SendToBack" and "BleedMode" (the art's trim box is its size unless the
// effective bleed mode is "Ignore").
#pragma once

#include "host/api/HostCalls.h"
#include "marking/StickOnArtParams.h"

struct SZvCab;
struct SPageMergeInfo;

// The placement of a Wa x Ha art view on a Wt x Ht target view (points),
// before any page's own matrix takes part.
struct SStickOnArtBox {
  double scaleX = 1, scaleY = 1;             // the art's scale across and down
  double width = 0, height = 0;              // the scaled art (W, H)
  double cosine = 1, sine = 0;               // the turn (exact at quarter turns)
  double minX = 0, minY = 0;                 // the turned box's lower-left corner relative to the turn's origin
  double turnedWidth = 0, turnedHeight = 0;  // the turned box (Wr, Hr)
  double x = 0, y = 0;                       // its lower-left corner in the target's upright view
};

// True unless the effective bleed mode ("BleedMode" of params, else the
// preference) is "Ignore": the art's size is then its trim box.
bool StickOnArtUseBleed(SZvCab* params);

// The arithmetic alone: scale, turn and position of the art's upright view
// on the target's upright view by the parameters. Sizes of 0 count as a
// scale of 1 on that side.
SStickOnArtBox StickOnArtPlaceBox(SZvCab* params, double targetWidth, double targetHeight, double artWidth,
                                  double artHeight);

// Where one art page goes on one target page: the placement matrix (16.16,
// saturating; from the art page's upright view into the target page's user
// space) and the lower-left corner (x, y; points, target's upright view) of
// the art's turned box.
struct SArtPlacement {
  ASFixedMatrix matrix{};
  double x = 0, y = 0;
};
// The placement of art page artIndex of artDoc on target page targetIndex of
// targetDoc (targetPage: that page, acquired by the caller). Raises the
// matrix error for a target page whose default matrix cannot be inverted.
SArtPlacement StickOnOneArtDoCalculations(PDDoc targetDoc, PDPage targetPage, PDDoc artDoc, SZvCab* params,
                                          ASInt32 targetIndex, ASInt32 artIndex);

// Places page artIndex of doc onto its page targetIndex through the caller's
// page-merge record (whose property text the caller has set); "SendToBack"
// puts the art under the existing content. Returns 1; host and merge errors
// pass on after the page is released. The record is ready for the next
// placement after a successful one.
ASInt32 StickOnOneArt(SPageMergeInfo* merge, PDDoc doc, SZvCab* params, ASInt32 targetIndex, ASInt32 artIndex);

// A box in points: its lower-left corner, width and height.
struct SArtRect {
  double x = 0, y = 0, w = 0, h = 0;
};
// The box (target page's user space) that art page artIndex of artDoc
// covers once placed on page targetIndex of targetDoc; errors pass on after
// the page is released.
SArtRect StickOnArtGetBoundingRect(PDDoc targetDoc, ASInt32 targetIndex, PDDoc artDoc, ASInt32 artIndex,
                                   SZvCab* params);

// Appends the placement lines (origin, offsets, scale, rotation, the
// per-imposition overrides) to a description cabinet, each under the empty key.
void StickOnArtCommonParamsDescriber(SZvCab* description, SZvCab* params);
