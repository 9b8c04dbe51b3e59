// The n-up record (SNupInfo) of the n-up and step-and-repeat commands: the
// process-wide active record, its conversion from and to a parameter
// cabinet, the default parameters, the "Requires" label, and the clamped
// conversions of lengths and factors to integers that these commands use.
#pragma once

#include "host/api/ASTypes.h"
#include "imposition/ImpositionServices.h"
#include "pdf/Matrices.h"

struct SZvCab;
struct SNupRun;

enum ENupOrientation : ASInt32 { kNupTall = 0, kNupWide = 1, kNupBest = 2 };
enum ENupScaling : ASInt32 { kNupToFit = 0, kNupFixed = 1 };
enum ENupDoubleSide : ASInt32 { kNupSidesNone = 0, kNupSidesHorizontal = 1, kNupSidesVertical = 2 };

struct SNupInfo {
  ASInt16 useScale;         // "UseScale"
  ASInt16 useMargins;       // "UseMgn"
  ASInt32 orientation;      // ENupOrientation ("PageOrientation")
  ASInt32 scaling;          // ENupScaling ("DoScaling")
  ASInt32 fitAcross;        // "FitAcross"
  ASInt32 fitDown;          // "FitDown"
  double fixedScale;        // "FixedScale"
  ASInt16 bestFitTall;      // the tall candidate won the orientation choice
  ASInt16 pagesDontFit;     // the chosen layout holds a page larger than a cell
  ASInt32 wideCount;        // sheets (n-up) or cells (step-and-repeat) of the wide candidate
  ASInt32 tallCount;        // the same for the tall candidate
  ASInt16 mixedPageSizes;   // the source pages are not all of one size
  SNupSpacing spacing;      // the engine's layout record
  ASInt16 hasTemplate;      // templateInfo holds the "Page" sheet size
  STemplateInfo templateInfo;
  ASFixedPoint* pageSizes;  // one per source page (owned; host allocation)
  ASUns16 pageSizesUniform; // all source pages have one size
  SCropMarkDesc cropMarkDesc;
};

// The process-wide active record (zeroed at first use).
SNupInfo* NupActiveInfo();
// The default image: no scale, no margins, Best, ToFit, 2 x 2, 0.7,
// bestFitTall and pagesDontFit set, everything else zero.
void NupInfoSetDefault(SNupInfo* info);
// Frees the record's page sizes (none afterwards).
void NupInfoFreePageSizes(SNupInfo* info);
// Reads the page sizes of every page of the document into the record
// (trim boxes, as the bleed preference says); raises what the reading raises.
void NupInfoReadPageSizes(SNupInfo* info, PDDoc document);
// Puts a copy of the page sizes a run read into the record.
void NupInfoSetPageSizes(SNupInfo* info, const SNupRun& run);

// A double clamped into the int32 range and truncated (not-a-number gives 0).
ASInt32 NupClampToInt(double value);
// 16.16 fixed to points, computed in single precision.
double NupPointsFromFixed(ASFixed value);

// Fills the record from the parameters; false when requirePage is set and
// "Page" holds no usable sheet size (with "common.err.nopagesize" shown when
// report is set). Unless keepUnusedMargins, margins, gutters, crop marks
// and frames count as zero and off while "UseMgn" is false.
bool ZvCabToNupSpacing(SZvCab* params, SNupInfo* info, bool report, bool requirePage, bool keepUnusedMargins);
// Writes the record back into the parameters ("Page" only with a template).
void ZvCabFromNupSpacing(SZvCab* params, SNupInfo* info);
// A new cabinet of the default parameters (the caller owns it).
SZvCab* NupDefaultParams();
// Puts the "Requires" label the parameters need.
void NupSetRequires(SZvCab* params);
// "DoubleSideMode" as ENupDoubleSide (unknown or absent: none).
ASInt32 NupDoubleSideMode(SZvCab* params);
