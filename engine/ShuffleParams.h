// The shuffle command's parameters ("Shuffle") as records, and the only code
// that names their keys: the rule and how it runs, the preview's grid and
// page count, the dialogs' working values, and the grid of page numbers the
// shuffle assistant keeps in the same cabinet. Every member is empty when
// its key is absent (or holds another type), so each reader keeps the
// default it gives a missing key; the accessors give the defaults the run
// and the dialogs have always used.
#pragma once
#include <array>
#include <optional>
#include <string>

#include "core/cabinet/ZvCabParams.h"
#include "engine/OrderList.h"
#include "host/api/ASTypes.h"

struct SZvCab;

// The keys; the dialogs' elements export under the same names.
namespace ShuffleKey {
inline constexpr char kNewDoc[] = "NewDoc";
inline constexpr char kGroupSize[] = "GroupSize";
inline constexpr char kType[] = "Type";
inline constexpr char kOrder[] = "Order";
inline constexpr char kPreviewRows[] = "PreviewRows";
inline constexpr char kPreviewCols[] = "PreviewCols";
inline constexpr char kPagesPerRepeat[] = "PagesPerRepeat";
inline constexpr char kRestartAfterGroups[] = "RestartAfterGroups";
inline constexpr char kPageCount[] = "PageCount";          // pages the preview and the assistant count on
inline constexpr char kFromAssistant[] = "FromAssistant";  // the rule was written by the assistant
inline constexpr char kListCat[] = "ListCat";              // the library list the rule came from (atom)
inline constexpr char kListName[] = "ListName";            // and its name (string)
// The dialogs' working values.
inline constexpr char kRestartSwitch[] = ".UI.RestartAfterGroups";  // the options dialog's restart switch
inline constexpr char kSheetOffset[] = ".SheetOffset";              // the preview's first sheet side
// The assistant's grid; its cells are under ShuffleCellKey and ShuffleCellTurnKey.
inline constexpr char kFront90[] = "Front90";
inline constexpr char kBack180[] = "Back180";
inline constexpr char kSingleSided[] = "SingleSided";
// "R0", "R90", "R180" or "R270", stored as text or as an atom (read as
// either by the assistant itself, so not a member of the grid record).
inline constexpr char kRotateFront[] = "RotateFront";
}  // namespace ShuffleKey

// The defaults the readers give an absent key.
inline constexpr ASInt32 kShuffleDefaultGroupSize = 16;
inline constexpr ASInt32 kShuffleDefaultPreviewSide = 2;
// The page count the preview and the assistant assume without a document.
inline constexpr ASInt32 kShuffleDefaultPageCount = 8;

struct SShuffleParams {
  std::optional<bool> newDoc{};  // into a new document (absent: in place)
  std::optional<ASInt32> groupSize{};
  std::optional<ASInt32> type{};       // index into kOrderListTypeNames; kParamUnknownChoice for another atom
  std::optional<std::string> order{};  // the order list
  std::optional<ASInt32> previewRows{}, previewCols{};
  std::optional<ASInt32> pagesPerRepeat{}, restartAfterGroups{};  // the advanced cut stacks' repeat
  std::optional<ASInt32> pageCount{};
  std::optional<bool> fromAssistant{};
  std::optional<ASAtom> listCat{};
  std::optional<std::string> listName{};
  std::optional<bool> restartSwitch{};
  std::optional<ASInt32> sheetOffset{};

  static SShuffleParams FromCab(SZvCab* params);
  // Writes the members that are set (an unknown type leaves the key as it is).
  void ToCab(SZvCab* params) const;
  bool operator==(const SShuffleParams&) const = default;
  // Every member with its key (core/cabinet/ZvCabParams.h); Self is the record, const or not.
  template <class Self, class Visit>
  static void ForEachField(Self& p, Visit&& visit);

  ASInt32 GroupSize() const { return groupSize.value_or(kShuffleDefaultGroupSize); }
  // Normal when absent or unknown.
  EOrderListType Type() const;
  ASInt32 PreviewRows() const { return previewRows.value_or(kShuffleDefaultPreviewSide); }
  ASInt32 PreviewCols() const { return previewCols.value_or(kShuffleDefaultPreviewSide); }
  ASInt32 PagesPerRepeat() const { return pagesPerRepeat.value_or(1); }
  ASInt32 RestartAfterGroups() const { return restartAfterGroups.value_or(0); }
};

// The most cells of the assistant's grid (8 x 8), and the keys of cell k
// (k = row x columns + column from the top left): its page number under
// "k" (0 empty, -1 not a number) and its 180° mark under "Ek".
inline constexpr ASInt32 kShuffleGridMaxCells = 64;
std::string ShuffleCellKey(ASInt32 k);
std::string ShuffleCellTurnKey(ASInt32 k);

// The assistant's grid as stored: its size, page count, cells and switches.
struct SShuffleGridParams {
  std::optional<ASInt32> rows{}, cols{};  // "PreviewRows", "PreviewCols"
  std::optional<ASInt32> pageCount{};
  std::array<std::optional<ASInt32>, kShuffleGridMaxCells> cells{};
  std::array<std::optional<bool>, kShuffleGridMaxCells> turned{};
  std::optional<bool> front90{}, back180{}, singleSided{};

  static SShuffleGridParams FromCab(SZvCab* grid);
  void ToCab(SZvCab* grid) const;
  bool operator==(const SShuffleGridParams&) const = default;
  template <class Self, class Visit>
  static void ForEachField(Self& p, Visit&& visit);
};
