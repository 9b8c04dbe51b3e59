// The n-up record (SNupInfo) of the n-up and step-and-repeat commands: the
// process-wide active record, its conversion from and to a parameter
// cabinet, the default parameters, the "Requires" label, and the clamped
// conversions of lengths and factors to integers that these commands use.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/NupKeys.h"
#include "host/api/ASTypes.h"
#include "imposition/ImpositionServices.h"
#include "pdf/Matrices.h"

struct SZvCab;
struct SNupRun;

enum ENupOrientation : ASInt32 { kNupTall = 0, kNupWide = 1, kNupBest = 2 };
enum ENupScaling : ASInt32 { kNupToFit = 0, kNupFixed = 1 };
enum ENupDoubleSide : ASInt32 { kNupSidesNone = 0, kNupSidesHorizontal = 1, kNupSidesVertical = 2 };

struct SNupInfo {
  ASInt16 useScale;        // "UseScale"
  ASInt16 useMargins;      // "UseMgn"
  ASInt32 orientation;     // ENupOrientation ("PageOrientation")
  ASInt32 scaling;         // ENupScaling ("DoScaling")
  ASInt32 fitAcross;       // "FitAcross"
  ASInt32 fitDown;         // "FitDown"
  double fixedScale;       // "FixedScale"
  ASInt16 bestFitTall;     // the tall candidate won the orientation choice
  ASInt16 pagesDontFit;    // the chosen layout holds a page larger than a cell
  ASInt32 wideCount;       // sheets (n-up) or cells (step-and-repeat) of the wide candidate
  ASInt32 tallCount;       // the same for the tall candidate
  ASInt16 mixedPageSizes;  // the source pages are not all of one size
  SNupSpacing spacing;     // the engine's layout record
  ASInt16 hasTemplate;     // templateInfo holds the "Page" sheet size
  STemplateInfo templateInfo;
  ASFixedPoint* pageSizes;   // one per source page (owned; host allocation)
  ASUns16 pageSizesUniform;  // all source pages have one size
  SCropMarkDesc cropMarkDesc;
};

// The parameters of the n-up and step-and-repeat commands (both take the
// same ones), typed. The keys are spelt once, in NupKey (engine/NupKeys.h);
// FromCab and ToCab read and write them, the wizard's elements export under
// them, and the engine, below this record, reads the alignment and mirroring
// keys itself. Each field keeps whether its key was there, so that a cabinet
// read and written back is the cabinet it was; the accessors give what an
// absent key reads as. Keys the commands share with others ("Page", the
// crop-mark keys, the per-imposition overrides) are read by their own modules.
struct SNupParams {
  std::optional<bool> newDoc;                                              // "NewDoc"
  std::optional<bool> exactFit;                                            // "ExactFit"
  std::optional<bool> useScale;                                            // "UseScale"
  std::optional<bool> useMargins;                                          // "UseMgn"
  std::optional<bool> trim;                                                // "Trim"
  std::optional<bool> cropMarks;                                           // "CropMarks"
  std::optional<bool> frames;                                              // "Frames"
  std::optional<bool> evenMirrorHorizontal;                                // "EvenMirrorHorizontal"
  std::optional<bool> evenMirrorVertical;                                  // "EvenMirrorVertical"
  std::optional<bool> sheetAlignIndependent;                               // "SheetAlignIndependent"
  std::optional<bool> interactive;                                         // "Interactive"
  std::optional<double> leftMargin, rightMargin, topMargin, bottomMargin;  // "LMgn" "RMgn" "TMgn" "BMgn", points
  std::optional<double> fixedScale;                                        // "FixedScale"
  std::optional<ASInt32> fitAcross, fitDown;                               // "FitAcross" "FitDown"
  std::optional<ASInt32> uiVersion;                                        // "UIVer"
  // Atoms, by their names as stored.
  std::optional<std::string> pageOrientation;  // "PageOrientation": Tall, Wide, Best
  std::optional<std::string> doScaling;        // "DoScaling": ToFit, Fixed, AcroFixed (read as Fixed)
  std::optional<std::string> doubleSideMode;   // "DoubleSideMode": None, Horizontal, Vertical
  std::optional<std::string> sheetAlign;       // "SheetAlign": TL, C, ...
  // Gutter lists as stored: numbers, each followed by a blank ("12 6 ").
  std::optional<std::string> hSpace, vSpace;  // "HSpace" "VSpace"

  // Reads the keys the cabinet holds (null: none); nothing else is read.
  static SNupParams FromCab(SZvCab* params);
  // Writes the fields that are set; keys of unset fields are left as they are.
  void ToCab(SZvCab* params) const;
  bool operator==(const SNupParams&) const = default;

  bool NewDoc() const { return newDoc.value_or(true); }
  bool ExactFit() const { return exactFit.value_or(false); }
  bool UseScale() const { return useScale.value_or(false); }
  bool UseMargins() const { return useMargins.value_or(false); }
  bool Trim() const { return trim.value_or(false); }
  bool CropMarks() const { return cropMarks.value_or(false); }
  bool Frames() const { return frames.value_or(false); }
  bool EvenMirrorHorizontal() const { return evenMirrorHorizontal.value_or(false); }
  bool EvenMirrorVertical() const { return evenMirrorVertical.value_or(false); }
  bool SheetAlignIndependent() const { return sheetAlignIndependent.value_or(false); }
  bool Interactive() const { return interactive.value_or(false); }
  double LeftMargin() const { return leftMargin.value_or(0.0); }
  double RightMargin() const { return rightMargin.value_or(0.0); }
  double TopMargin() const { return topMargin.value_or(0.0); }
  double BottomMargin() const { return bottomMargin.value_or(0.0); }
  double FixedScale() const { return fixedScale.value_or(0.7); }
  ASInt32 FitAcross() const { return fitAcross.value_or(0); }
  ASInt32 FitDown() const { return fitDown.value_or(0); }
  ASInt32 UIVersion() const { return uiVersion.value_or(0); }
  // Unknown or absent names read as Best, ToFit and none.
  ENupOrientation Orientation() const;
  ENupScaling Scaling() const;
  ENupDoubleSide DoubleSide() const;
  // The gutters (points): at most 30; an absent, empty or unreadable list reads as none.
  std::vector<double> HGaps() const;
  std::vector<double> VGaps() const;
  // Sets a gutter list from values (at most 30 kept, none stores one of 0).
  void SetHGaps(const std::vector<double>& values);
  void SetVGaps(const std::vector<double>& values);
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
