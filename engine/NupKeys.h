// The parameter keys of the n-up and step-and-repeat commands (both take the
// same ones), each spelt once. The record that reads and writes them is
// SNupParams (imposition/NupParams.h); the wizard's elements export under
// these names, and the engine, which sits below the record, reads the few it
// needs through them. Keys the commands share with others (the crop-mark
// keys, the per-imposition overrides) belong to their own modules.
#pragma once

namespace NupKey {
// Switches.
inline constexpr char kNewDoc[] = "NewDoc";
inline constexpr char kExactFit[] = "ExactFit";
inline constexpr char kUseScale[] = "UseScale";
inline constexpr char kUseMgn[] = "UseMgn";
inline constexpr char kTrim[] = "Trim";
inline constexpr char kCropMarks[] = "CropMarks";
inline constexpr char kFrames[] = "Frames";
inline constexpr char kEvenMirrorHorizontal[] = "EvenMirrorHorizontal";
inline constexpr char kEvenMirrorVertical[] = "EvenMirrorVertical";
inline constexpr char kSheetAlignIndependent[] = "SheetAlignIndependent";
// Whether a user is there to answer (a replay puts it into every command's parameters).
inline constexpr char kInteractive[] = "Interactive";
// Margins (points), the fixed scale, the grid and the wizard's version.
inline constexpr char kLMgn[] = "LMgn";
inline constexpr char kRMgn[] = "RMgn";
inline constexpr char kTMgn[] = "TMgn";
inline constexpr char kBMgn[] = "BMgn";
inline constexpr char kFixedScale[] = "FixedScale";
inline constexpr char kFitAcross[] = "FitAcross";
inline constexpr char kFitDown[] = "FitDown";
inline constexpr char kUIVer[] = "UIVer";
// Atoms.
inline constexpr char kPageOrientation[] = "PageOrientation";
inline constexpr char kDoScaling[] = "DoScaling";
inline constexpr char kDoubleSideMode[] = "DoubleSideMode";
inline constexpr char kSheetAlign[] = "SheetAlign";
// Gutter lists, as text.
inline constexpr char kHSpace[] = "HSpace";
inline constexpr char kVSpace[] = "VSpace";
// The sheet size: a page-size cabinet, read and written as a template record
// (imposition/ImpositionServices.h), not a field of the record.
inline constexpr char kPage[] = "Page";
// The older alignment key: "CentreAll" in it becomes "SheetAlign" "C", and
// it is removed whenever the engine reads the alignment.
inline constexpr char kOldAlign[] = "Align";
// The version label the parameters need.
inline constexpr char kRequires[] = "Requires";
}  // namespace NupKey
