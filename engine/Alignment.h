// Positions and turns shared by everything that places a block on a page:
// the three enumerations (quarter turns, alignment positions, corners), the
// alignment arithmetic that turns an alignment and offsets into a position,
// and the text-block placement read from a command's parameters.
#pragma once
#include "host/api/HostCalls.h"

struct SZvCab;

// Quarter turns of a placed page (parameter atoms "R0" ... "Other").
// R90 turns counter-clockwise (the top points left), R270 clockwise.
enum EWhatRotate : ASInt32 { kRotate0 = 0, kRotate90 = 1, kRotate180 = 2, kRotate270 = 3, kRotateOther = 4 };
// Alignment positions (parameter atoms "BL", "BC", "BR", "TL", "TC", "TR", "L", "R", "C").
// clang-format off
enum EWhatPageAlign : ASInt32 {
  kAlignBL = 0, kAlignBC = 1, kAlignBR = 2, kAlignTL = 3, kAlignTC = 4, kAlignTR = 5, kAlignL = 6, kAlignR = 7, kAlignC = 8
};
// clang-format on
// Corners (parameter atoms "TL", "TR", "BL", "BR").
enum EWhichCorner : ASInt32 { kCornerTL = 0, kCornerTR = 1, kCornerBL = 2, kCornerBR = 3 };

inline constexpr const char* kWhatRotateNames[] = {"R0", "R90", "R180", "R270", "Other"};
inline constexpr const char* kWhatPageAlignNames[] = {"BL", "BC", "BR", "TL", "TC", "TR", "L", "R", "C"};
inline constexpr const char* kWhichCornerNames[] = {"TL", "TR", "BL", "BR"};

// The index of the atom stored under key among names (count entries); fallback
// when the key is missing, not an atom, or not among the names.
ASInt32 EngineParamIndex(SZvCab* params, const char* key, const char* const* names, ASInt32 count, ASInt32 fallback);

// Positions a width x height block on a page of pageSize (all 16.16): x and y
// are the offsets in and the block's lower-left position out. A quarter turn
// (rotate 1 or 3) swaps width and height first; with a matrix asked for
// (non-null) it receives the turn about the position; rotate 2 then lowers y
// by the height. Alignments above 8 leave x and y as they are.
void CornerTranslation(ASFixed* x, ASFixed* y, ASFixed width, ASFixed height, ASInt32 align,
                       const ASFixedPoint& pageSize, ASInt32 rotate, ASFixedMatrix* matrix);
// As CornerTranslation, but y out is measured down from the page's top to the block's top.
void CornerTranslation2(ASFixed* x, ASFixed* y, ASFixed width, ASFixed height, ASInt32 align,
                        const ASFixedPoint& pageSize, ASInt32 rotate, ASFixedMatrix* matrix);
// The alignment step alone on doubles (exact halves), without turn or matrix.
void CornerTranslationFloat(double* x, double* y, double width, double height, ASInt32 align, double pageWidth,
                            double pageHeight);

// The lower-left position (points; from the top when fromTop) and the size of
// a text block on the page, from "BlockWidth", "BlockHeight", "Align", "XOff",
// "YOff" and "Rotate" of params and the page's visible size after its turn,
// in points (its user unit applied).
void TextBlockGetSizeAndLocation(PDDoc doc, ASInt32 page, SZvCab* params, bool fromTop, double* x, double* y,
                                 double* width, double* height);
