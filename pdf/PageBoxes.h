// Page boxes: a page's visible area (its crop box), trim box and bleed box,
// and the bleed settings. Where a page has no "TrimBox" or "BleedBox" of its
// own, its crop box stands in. Every change of bleed or trim also keeps the
// private page dictionary "VELM_Bleed_1" current (what was asked for: the
// trim and bleed rectangles, or the margins); it is never read back.
//
// Rectangles are ASFixedRect (left, top, right, bottom); in PDF files a box is
// [left bottom right top]. Rectangles read from a page are normalised.
#pragma once

#include "host/api/HostCalls.h"

// Which box a size is taken from.
enum EWhichSize : ASInt32 { kSizeCropBox = 0, kSizeTrimBox = 1, kSizeBleedBox = 2 };
// What SetPageBleedRect sets.
enum EWhichBleed : ASInt32 { kBleedMargins = 0, kBleedTrimBox = 1, kBleedBleedBox = 2, kBleedRemoveAll = 3 };

// Left not above right, bottom not above top.
void NormaliseRect(ASFixedRect* rect);

// to - from as a 16.16 number, computed without overflow and held at the
// largest (smallest) 16.16 number when it does not fit.
ASFixed FixedSpan(ASFixed from, ASFixed to);

// Reads an array of four numbers [left bottom right top] into rect,
// normalised. False (rect unchanged) when it is not such an array; host errors
// while reading are caught.
bool LoadRect(CosObj object, ASFixedRect* rect);

// A new direct array [left bottom right top] of fixed numbers.
CosObj MakeRectObject(CosDoc cosDoc, const ASFixedRect& rect);

// The chosen box: the crop box (normalised), replaced by the page's own
// "TrimBox" (1) or "BleedBox" (2) when that can be read. A trim or bleed box
// counts only as far as it lies inside the media box, as readers show it; one
// that does not meet the media box at all is ignored like an unreadable one.
void GetPageRect(PDPage page, ASFixedRect* rect, ASInt32 which);

// Crop (as the host gives it), trim and bleed boxes at once, read as above.
void Get3PageRect(PDPage page, ASFixedRect rects[3]);

// Raises an error naming the page and the box's size when the box's width or
// height cannot be held in 16.16 numbers (32,768 points or more, or a side at
// the edge of that range): every size and offset computed from it would wrap.
void CheckPageRectPlaceable(PDPage page, const ASFixedRect& rect);

// Width and height of the chosen box as the page is displayed (a quarter turn
// exchanges them), both positive. A box whose width or height the 16.16
// numbers cannot hold (32,768 points or more, or a side beyond that range)
// raises an error that names the page and its size: such a page cannot be
// placed, and its size would otherwise wrap or be cut short.
void GetTranslatedPageSize(PDPage page, ASFixedPoint* size, ASInt32 which);
void Get3TranslatedPageSize(PDPage page, ASFixedPoint sizes[3]);
// The same for a page number; the page is released also when an error passes.
void GetTranslatedPageSizeByPageNum(PDDoc doc, ASInt32 pageNumber, ASFixedPoint* size, ASInt32 which);

// The page's user unit: the length of one of its units in points ("UserUnit",
// 1 when absent, unreadable, not positive or not finite). The dictionary form
// is for callers that hold no page.
double PageDictUserUnit(CosObj pageDict);
double PageUserUnit(PDPage page);

// The chosen box's displayed size in points: GetTranslatedPageSize times the
// page's user unit. A size the 16.16 numbers cannot hold raises the same
// error as GetTranslatedPageSize.
void GetPhysicalPageSize(PDPage page, ASFixedPoint* size, ASInt32 which);

// Two page dimensions (16.16 points) count as equal when they differ by no
// more than this, about 0.01 point: the page-size report's precision, also
// used wherever a page is judged square, wide or tall.
inline constexpr ASFixed kPageSideTolerance = 655;
// a is larger than b by more than the tolerance.
bool PageDimLarger(ASFixed a, ASFixed b);
// The same in points (doubles).
bool PageDimLargerPoints(double a, double b);

// The page dictionary itself holds a "BleedBox" / "TrimBox" array.
bool PageHasBleedBox(PDPage page);
bool PageHasTrimBox(PDPage page);
// True when the page has a trim or bleed box array that differs from the crop box.
bool PageHasBleeds(PDPage page);

// Sets or removes bleed information (which: EWhichBleed; rect: a box for 1
// and 2, margins (left, top, right, bottom, positive outwards) for 0, or null
// to remove). Host errors pass on.
void SetPageBleedRect(PDPage page, ASInt32 which, const ASFixedRect* rect);
