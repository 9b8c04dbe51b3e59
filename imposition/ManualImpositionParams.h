// Manual imposition's parameters as records: the placement settings an Add
// runs with (also the palette's state), a Start's new-target settings, the
// results an Add and a Repeat leave in their history records, and the lists
// the palette and the commands drop from a copy of the state. This module is
// the only code that names their cabinet keys.
//
// FromCab reads each value exactly as the commands always have (an absent
// key gives the default shown) and notes whether the key was there. ToCab
// removes the absent ones, leaves a value the cabinet already holds as it
// was stored (its type too) and writes the others, so that a cabinet read
// and written again is the cabinet it was; the way to change one setting is
// to read, change and write. Other keys of the cabinet are left alone.
// Enumerations are written as atoms of their names; a stored name not in the
// table reads as the first value (not "known") and stays as it is stored.
#pragma once

#include <string>
#include <utility>

#include "engine/Alignment.h"
#include "host/api/ASTypes.h"
#include "imposition/ManualImpositionPlan.h"

struct SZvCab;

// The keys, for the code that binds them to dialog elements or hands them
// to the shared readers (page sizes, crop marks); the records below read and
// write them.
namespace ManualKey {
inline constexpr char kFromPage[] = "FromPage";
inline constexpr char kToPage[] = "ToPage";
inline constexpr char kXOff[] = "XOff";
inline constexpr char kYOff[] = "YOff";
inline constexpr char kCorner[] = "Corner";
inline constexpr char kRotate[] = "Rotate";
inline constexpr char kCrop[] = "Crop";
inline constexpr char kScale[] = "Scale";
inline constexpr char kSmartCrop[] = "SmartCrop";
inline constexpr char kAddMode[] = "AddMode";
inline constexpr char kDoubleSideMode[] = "DoubleSideMode";
inline constexpr char kBleedMode[] = "BleedMode";
inline constexpr char kRequires[] = "Requires";
inline constexpr char kStepGroupID[] = ".GroupID";
inline constexpr char kSourceIsTarget[] = ".SourceIsTarget";
inline constexpr char kSourceCopies[] = ".OPC";
inline constexpr char kInRepeat[] = ".InRepeat";
inline constexpr char kUIMode[] = ".UIMode";
inline constexpr char kNewTarget[] = "NewTarget";
inline constexpr char kSheets[] = "Sheets";
inline constexpr char kNewDoc[] = "NewDoc";
inline constexpr char kSizeOrientation[] = "SizeOrientation";
inline constexpr char kPageID[] = "PageID";
inline constexpr char kImposeTime[] = "VELM_ImposeTime";
inline constexpr char kPageID2[] = "PageID2";
inline constexpr char kImposeTime2[] = "VELM_ImposeTime2";
inline constexpr char kManPages[] = "ManPages";
inline constexpr char kManFirstSheet[] = "ManFirstSheet";
inline constexpr char kManAddSheets[] = "ManAddSheets";
inline constexpr char kManOverlayedSheets[] = "ManOverlayedSheets";
inline constexpr char kRepeatGroupID[] = "GroupID";
inline constexpr char kSize[] = "Size";                           // a Start's sheet size (a page-size record)
inline constexpr char kFromDoc[] = ".FromDoc";                    // the state's source: a window or a document
inline constexpr char kToDoc[] = ".ToDoc";                        // the state's target
inline constexpr char kActive[] = ".Active";                      // the last command was of the manual family
inline constexpr char kInteractive[] = ".IsInteractive";          // the state belongs to a session with a user
inline constexpr char kWhichScreen[] = ".WhichScreen";            // the palette's screen
inline constexpr char kModeChangeParams[] = ".ModeChangeParams";  // the palette's groups while another screen shows
inline constexpr char kPDFX[] = "PDFX";                           // the palette's own per-imposition PDF/X setting
}  // namespace ManualKey

// The preferences entry that keeps the palette's settings for the next run.
inline constexpr char kManualLastSettingsName[] = "Last:ManualImposition";

// One parameter: its value (the default while the key is absent) and whether
// the cabinet held it. Assigning a value makes it present.
template <class T>
struct SManualParam {
  T value;
  bool present = false;
  // For an enumeration: false when the stored name is none of its names (it
  // then reads as the first value). Always true for other types.
  bool known = true;

  explicit SManualParam(T fallback) : value(std::move(fallback)) {}
  SManualParam& operator=(T v) {
    value = std::move(v);
    present = true;
    known = true;
    return *this;
  }
  operator const T&() const { return value; }
  // The value, or the given default when the key is absent (for the readers
  // that have always used another default than the record's).
  T Or(T fallback) const { return present ? value : fallback; }
  void Clear(T fallback) {
    value = std::move(fallback);
    present = false;
    known = true;
  }
  bool operator==(const SManualParam&) const = default;
};

// An Add's parameters: source and target page numbers (1-based), the
// placement, the crop marks switches, the add and mirror modes, and the
// run's private notes (those starting with a dot are never shown).
struct SManualAddParams {
  SManualParam<ASInt32> fromPage{1};                      // "FromPage"
  SManualParam<ASInt32> toPage{1};                        // "ToPage"
  SManualParam<EWhichCorner> corner{kCornerTL};           // "Corner"
  SManualParam<EWhatRotate> rotate{kRotate0};             // "Rotate"
  SManualParam<double> xOff{0.0};                         // "XOff", points inwards from the corner
  SManualParam<double> yOff{0.0};                         // "YOff"
  SManualParam<double> scale{1.0};                        // "Scale", 1 is 100 %
  SManualParam<bool> crop{false};                         // "Crop"
  SManualParam<bool> smartCrop{false};                    // "SmartCrop"
  SManualParam<EManualAddMode> addMode{kAddSingleSided};  // "AddMode"
  SManualParam<EManualMirrorMode> mirror{kMirrorNone};    // "DoubleSideMode"
  SManualParam<std::string> bleedMode{""};                // "BleedMode": "Ignore" measures the crop box
  SManualParam<std::string> requiredVersion{""};          // "Requires": the label of the version it needs
  SManualParam<std::string> groupId{""};                  // ".GroupID": a repeat's placements share one
  SManualParam<bool> sourceIsTarget{false};               // ".SourceIsTarget": the source pages stand in the target
  SManualParam<ASInt32> sourceCopies{0};                  // ".OPC": how many, in front of the sheets
  SManualParam<bool> inRepeat{false};                     // ".InRepeat": no bleed question per step
  SManualParam<std::string> uiMode{""};                   // ".UIMode": "Batch", "None", "Full" or absent

  static SManualAddParams FromCab(SZvCab* cab);
  void ToCab(SZvCab* cab) const;
  bool operator==(const SManualAddParams&) const = default;
};

// A Start's parameters: whether it makes a new target and of how many
// sheets, how it was replayed, and whether it made a new document. The
// sheet size is the page-size record under ManualKey::kSize.
struct SManualStartParams {
  SManualParam<bool> newTarget{true};                   // "NewTarget"
  SManualParam<ASInt32> sheets{1};                      // "Sheets"
  SManualParam<EManualMirrorMode> mirror{kMirrorNone};  // "DoubleSideMode"
  SManualParam<std::string> requiredVersion{""};        // "Requires"
  SManualParam<std::string> uiMode{""};                 // ".UIMode"
  SManualParam<bool> newDoc{false};                     // "NewDoc"
  SManualParam<ASAtom> sizeOrientation{ASAtomNull};     // "SizeOrientation": the sheet size's orientation

  static SManualStartParams FromCab(SZvCab* cab);
  void ToCab(SZvCab* cab) const;
  bool operator==(const SManualStartParams&) const = default;
};

// What an Add placed: the placed page's id and time (the back's with
// FrontAndBack). An empty time or the null atom is absent.
struct SManualAddResult {
  SManualParam<ASAtom> pageId{ASAtomNull};   // "PageID"
  SManualParam<std::string> time{""};        // "VELM_ImposeTime"
  SManualParam<ASAtom> pageId2{ASAtomNull};  // "PageID2"
  SManualParam<std::string> time2{""};       // "VELM_ImposeTime2"

  static SManualAddResult FromCab(SZvCab* cab);
  void ToCab(SZvCab* cab) const;
  bool operator==(const SManualAddResult&) const = default;
};

// What a Repeat did: the group id its placements carry, the pages placed,
// the first sheet it reached behind the pattern (0-based), the sheets
// appended and the sheets that existed and received placements.
struct SManualRepeatResult {
  SManualParam<std::string> groupId{""};  // "GroupID"
  SManualParam<ASInt32> pages{-1};        // "ManPages"
  SManualParam<ASInt32> firstSheet{-1};   // "ManFirstSheet"
  SManualParam<ASInt32> addSheets{-1};    // "ManAddSheets"
  SManualParam<ASInt32> overlaid{-1};     // "ManOverlayedSheets"

  static SManualRepeatResult FromCab(SZvCab* cab);
  void ToCab(SZvCab* cab) const;
  // Whether a stored result can be undone: the group id a string and every
  // count an integer of at least 0.
  static bool IsComplete(SZvCab* cab);
  bool operator==(const SManualRepeatResult&) const = default;
};

// The palette's own settings in the state: the screen it shows (1 the main
// screen, 2 picking a source, 3 selecting a target) and its per-imposition
// PDF/X setting.
struct SManualPaletteSettings {
  SManualParam<ASInt32> screen{1};        // ".WhichScreen"
  SManualParam<ASAtom> pdfx{ASAtomNull};  // "PDFX": "PreserveAll" keeps PDF/X

  static SManualPaletteSettings FromCab(SZvCab* cab);
  void ToCab(SZvCab* cab) const;
  bool operator==(const SManualPaletteSettings&) const = default;
};

// Puts "None" as the mirror mode when the cabinet has none (the dialogs'
// radios then start from it).
void ManualMirrorSetIfAbsent(SZvCab* cab);

// Sets one page number of a state or parameters cabinet, the rest kept.
void ManualSetFromPage(SZvCab* cab, ASInt32 page);
void ManualSetToPage(SZvCab* cab, ASInt32 page);

// The state's entries only this process and the palette know (windows,
// screens, group states), dropped from a copy that becomes a command's
// parameters.
void ManualRemoveProcessEntries(SZvCab* cab);
// The placement settings and per-imposition overrides, dropped from a Start
// recorded when the user pairs a source and a target.
void ManualRemovePlacementSettings(SZvCab* cab);
// The new-target settings, dropped from the state's copy an Add or a Repeat runs on.
void ManualRemoveStartSettings(SZvCab* cab);
