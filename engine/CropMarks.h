// Printer's marks on imposed sheets: corner crop marks in five styles (with
// centre marks, cross bars and circles for some), marks between neighbouring
// cells, frames around cells and the filled boxes of masking tape. Every mark
// is written into the sheet a page-merge record is building, inside marked
// content ("VELM_regmark" for crop marks and frames, "VELM_maskingtape" for
// mask boxes) so that the read-back walk can find and strip it later.
// Also the crop-mark description, its built-in defaults and the parameter
// keys a description is filled from.
#pragma once
#include "engine/SheetWriting.h"

struct SZvCab;

// Crop-mark styles, stored in parameters as the atom of the name.
enum ECropMarkStyle : ASInt32 {
  kCropCorners = 0,      // "Corners": the eight corner arms
  kCropJapanese = 1,     // "Japanese": corners plus a bleed-line L; marks between cells
  kCropCornersMid = 2,   // "CornersMid": corners plus centre marks
  kCropJapaneseMid = 3,  // "JapaneseMid": Japanese plus centre marks with cross bars
  kCropKoreanMid = 4,    // "KoreanMid": corners plus centre marks, cross bars and circles
};

// Arm bits of SCropMarkDesc::flags: a set bit leaves that arm out.
enum : ASUns16 {
  kCropArmTopRightRight = 1,
  kCropArmTopRightUp = 2,
  kCropArmTopLeftLeft = 4,
  kCropArmTopLeftUp = 8,
  kCropArmBottomRightRight = 16,
  kCropArmBottomRightDown = 32,
  kCropArmBottomLeftLeft = 64,
  kCropArmBottomLeftDown = 128,
  kCropArmsNone = 255,  // draw nothing at all
};

// A crop-mark description. Sizes are 16.16 points.
struct SCropMarkDesc {
  ASInt32 size;        // bytes of the record a caller filled: 28
  ASInt32 regColour;   // ERegColour of the marks
  ASUns16 flags;       // arm bits to leave out
  ASUns16 sizesGiven;  // distance, length and lineWidth are valid
  ASInt32 distance;    // gap between the trim corner and a mark
  ASInt32 length;      // length of a mark
  ASInt32 lineWidth;   // stroke width
  ASInt32 style;       // ECropMarkStyle
};
inline constexpr ASInt32 kCropMarkDescSize = 28;
static_assert(sizeof(SCropMarkDesc) == kCropMarkDescSize, "the record size is part of its format");

// ---- Descriptions
// The default description: Corners (10, 20, 0.3 points), or Japanese
// (3 mm, 10 mm, 0.1 mm) when the message "common.language" reads "JP".
// Points to a built-in record; never null.
const SCropMarkDesc* DefaultCropMarkDesc();
// A copy of the built-in description of the style; values other than 1 to 4 give Corners.
SCropMarkDesc DefaultCropMarkDescForStyle(ASInt32 style);
// *result = a complete copy of desc (at most 28 of its `size` bytes onto a
// zeroed record; `size` then 28), or the default when desc is null; a record
// without sizes gets those of the default description.
void ResolveCropMarkRequest(SCropMarkDesc* result, const SCropMarkDesc* desc);
// Fills desc from "CropStyle", "CropDist", "CropLength" and "CropWidth"
// (points) of the parameters, starting from the default description.
void FillCropMarkDescFromCab(SCropMarkDesc* desc, SZvCab* params);
// Writes "CropMarks" = on and the default description's "CropDist",
// "CropWidth", "CropLength" (points) and "CropStyle" (atom).
void InitialiseCropMarkParams(SZvCab* params, ASBool on);
// The style's atom name ("Corners" ... "KoreanMid"); other values give "Corners".
const char* CropMarkStyleName(ASInt32 style);
// The style of a name; unknown names and the null atom give Corners.
ECropMarkStyle CropMarkStyleFromAtom(ASAtom name);

// ---- Marks (merging only; otherwise the out-of-order error)
// AddCropMarksWithMatrix with no matrix and no extra text.
void AddCropMarks(SPageMergeInfo* merge, ASFixed left, ASFixed bottom, ASFixed right, ASFixed top,
                  const SCropMarkDesc* desc);
// Corner marks around the rectangle (16.16), given in the coordinates the
// matrix (may be null) maps onto the sheet. desc null: the default. extra
// (may be null) goes into the mark's property dictionary and must be "/Key
// value" pairs (the bad-extra error of the page-merge record otherwise).
void AddCropMarksWithMatrix(SPageMergeInfo* merge, ASFixed left, ASFixed bottom, ASFixed right, ASFixed top,
                            const ASFixedMatrix* matrix, const SCropMarkDesc* desc, const char* extra);
// Marks in the gap between two neighbouring cells (Japanese, JapaneseMid and
// KoreanMid only): with sideBySide second is right of first, else below it.
// wantFirst and wantSecond choose the top/left and bottom/right mark.
void AddInterPageCropMarks(SPageMergeInfo* merge, const ASFixedRect& first, const ASFixedRect& second,
                           ASBool sideBySide, ASBool wantFirst, ASBool wantSecond, const SCropMarkDesc* desc);
// A stroked rectangle 0.3 points wide between two corners (points).
void AddFrame(SPageMergeInfo* merge, double x1, double y1, double x2, double y2, ERegColour regColour);
// A filled box between two corners (points) in the colour string's fill
// colour (white when it is not valid or "Default"). The record's extra
// marked-content text, when set, goes into the box's property dictionary.
void AddWhiteMaskBox(SPageMergeInfo* merge, double x1, double y1, double x2, double y2, const char* colour);
// A filled box of width x height points whose position is given by offsets
// (x, y) from the alignment position (EWhatPageAlign: 0 BL ... 8 C) of the
// target page as it is displayed.
void AddWhiteMaskBox2(SPageMergeInfo* merge, double x, double y, double width, double height, ASInt32 align,
                      const char* colour);
