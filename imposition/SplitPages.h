// Page splitting: cuts a page into a grid of tiles, each tile a copy of the
// page that shows its part through its crop box. The grid is a number of rows
// and columns with an overlap (optionally turned into bleed), or lists of tile
// widths and heights from which the grid and its overlaps follow. This module
// reads the settings from a split command's parameters, works out the tiles'
// boxes (pure arithmetic, testable without a document) and applies them to a
// page of a document. The split pages command (SplitPagesCommand.h) runs it
// page by page.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "host/api/HostCalls.h"

struct SMergeOPIAnswers;
struct SZvCab;

// ---- The split command's parameters ("Splitter")

// Its keys; the dialog's controls export under the same names.
namespace split_key {
inline constexpr const char kMode[] = "Mode";
inline constexpr const char kRows[] = "Rows";
inline constexpr const char kCols[] = "Cols";
inline constexpr const char kOverlap[] = "Overlap";
inline constexpr const char kBleedFromOverlap[] = "BleedFromOverlap";
inline constexpr const char kOnlyWide[] = "OnlyWide";
inline constexpr const char kWidths[] = "Widths";
inline constexpr const char kHeights[] = "Heights";
inline constexpr const char kNewDoc[] = "NewDoc";
}  // namespace split_key

// "Mode": 0 "RowsAndCols", 1 "WidthsAndHeights".
enum ESplitMode : ASInt32 { kSplitRowsAndCols = 0, kSplitWidthsAndHeights = 1 };
inline constexpr const char* kSplitModeNames[] = {"RowsAndCols", "WidthsAndHeights"};

// The parameters as a record, and the only code that names their keys. Every
// member is empty when its key is absent (or holds another type), so each
// reader keeps the default it gives a missing key.
struct SSplitParams {
  std::optional<ASInt32> mode{};  // ESplitMode; kParamUnknownChoice for another atom
  std::optional<ASInt32> rows{}, cols{};
  std::optional<double> overlap{};  // points
  std::optional<bool> bleedFromOverlap{};
  std::optional<bool> onlyWide{};
  std::optional<std::string> widths{}, heights{};  // lists of numbers in points
  std::optional<bool> newDoc{};

  static SSplitParams FromCab(SZvCab* params);
  // Writes the members (core/cabinet/ZvCabParams.h; an unknown mode leaves the key as it is).
  void ToCab(SZvCab* params) const;
  bool operator==(const SSplitParams&) const = default;
  // Every member with its key (core/cabinet/ZvCabParams.h); Self is the record, const or not.
  template <class Self, class Visit>
  static void ForEachField(Self& p, Visit&& visit);
  // True in the widths-and-heights mode.
  bool ListsMode() const;
};

// Limits: the dialog's rows and columns, the numbers a width or height list
// may hold, and the tiles a list may make along one side of a page (a tiny
// width on a poster would otherwise make millions of pages).
inline constexpr ASInt32 kSplitMaxRowsOrCols = 25;
inline constexpr ASInt32 kSplitMaxListValues = 100;
inline constexpr ASInt32 kSplitMaxTilesPerSide = 100;

struct SSplitSettings {
  bool widthsAndHeights = false;  // "Mode" "WidthsAndHeights"
  ASInt32 rows = 1, cols = 2;     // "RowsAndCols": each 1 to kSplitMaxRowsOrCols
  double overlap = 0;             // points
  bool bleedFromOverlap = false;
  bool onlyWide = false;
  std::vector<double> widths, heights;  // "WidthsAndHeights": points, each finite and above 0
};

// Reads the parameters. Rows and columns are clamped to 1..25; in the lists
// mode overlap, bleed and "OnlyWide" are off. False with *errorKey set to the
// message key when a list is absent, not a list of at most 100 numbers, or
// holds a value that is not finite and above 0
// ("splitpages.error.badwidthsorheights"), or is empty
// ("splitpages.error.nowidthsorheights").
bool SplitSettingsFromParams(SZvCab* params, SSplitSettings* settings, const char** errorKey);
// True when the list of tile sizes under key reads (1 to kSplitMaxListValues
// numbers, each above 0); else false with *errorKey the message key.
bool SplitListReads(SZvCab* params, const char* key, const char** errorKey);

// One tile: its crop box and, when it differs from the crop box, the trim
// box it gets (its bleed box is then the crop box).
struct SSplitTile {
  ASFixedRect crop{}, trim{};
};

// The tiles of a page with trim box trim and bleed box bleed, row after row
// from the top, each row from the left. False with *errorKey
// "splitpages.error.badwidthsorheights" when the lists would make more than
// kSplitMaxTilesPerSide tiles along a side.
bool SplitTilesForPage(const SSplitSettings& settings, const ASFixedRect& trim, const ASFixedRect& bleed,
                       std::vector<SSplitTile>* tiles, const char** errorKey);

// Checks page pageNumber of doc against the settings before anything is
// split: false with *errorKey set when the settings refuse the page; raises
// when a piece would lie outside the page-size range (VerifySizeOf, naming
// the page, its size and the pieces'). A portrait page "OnlyWide" leaves
// alone passes.
bool SplitCheckPage(PDDoc doc, ASInt32 pageNumber, const SSplitSettings& settings, const char** errorKey);

// Splits page pageNumber of doc (checked first with SplitCheckPage): draws
// what its fields print into its content and removes the fields, turns its
// rotation into its contents, then (unless "OnlyWide" leaves a portrait page
// alone) puts the tiles' copies right after it, sets every tile's boxes and
// puts each of its other annotations on every tile it lies on (the page
// itself keeps those on its tile, the other tiles get copies; links keep
// their destinations). *added gets the number of pages added. False with *errorKey set when
// the settings refuse the page (nothing is changed then). Host errors pass on.
// The OPI answers of the annotations' flattening are the run's (kept from page
// to page).
bool SplitPage(PDDoc doc, ASInt32 pageNumber, const SSplitSettings& settings, bool pdfx, ASInt32* added,
               const char** errorKey, SMergeOPIAnswers* opiAnswers);
