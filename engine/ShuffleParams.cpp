// The shuffle command's parameter records (see ShuffleParams.h).
#include "engine/ShuffleParams.h"

#include "core/cabinet/ZvCabParams.h"

namespace {

// The cells' keys, made once: the records' visitors take them as C strings.
struct SCellKeys {
  std::array<std::string, kShuffleGridMaxCells> number, turn;
  SCellKeys() {
    for (ASInt32 k = 0; k < kShuffleGridMaxCells; ++k) {
      number[k] = ShuffleCellKey(k);
      turn[k] = ShuffleCellTurnKey(k);
    }
  }
};

// The static is built on the first call and lives until the program ends, so the c_str() pointers
// handed to a visitor stay valid after the visit.
const SCellKeys& CellKeys() {
  static const SCellKeys keys;
  return keys;
}

}  // namespace

// Reading and writing both go through this one list, so a member left out here would be neither
// loaded nor stored.
template <class Self, class Visit>
void SShuffleParams::ForEachField(Self& p, Visit&& visit) {
  using namespace ShuffleKey;
  // The defaults' order first (NewShuffleDefaultParams writes them in it).
  visit(kNewDoc, p.newDoc);
  visit(kGroupSize, p.groupSize);
  visit(kType, p.type, kOrderListTypeNames);
  visit(kOrder, p.order);
  visit(kPreviewRows, p.previewRows);
  visit(kPreviewCols, p.previewCols);
  visit(kPagesPerRepeat, p.pagesPerRepeat);
  visit(kRestartAfterGroups, p.restartAfterGroups);
  visit(kPageCount, p.pageCount);
  visit(kFromAssistant, p.fromAssistant);
  visit(kListCat, p.listCat);
  visit(kListName, p.listName);
  visit(kRestartSwitch, p.restartSwitch);
  visit(kSheetOffset, p.sheetOffset);
}

SShuffleParams SShuffleParams::FromCab(SZvCab* params) { return ReadParamRecord<SShuffleParams>(params); }

void SShuffleParams::ToCab(SZvCab* params) const { WriteParamRecord(*this, params); }

// The member is an index into kOrderListTypeNames, so the cast holds only while that table and
// EOrderListType keep the same order.
EOrderListType SShuffleParams::Type() const {
  return static_cast<EOrderListType>(ParamChoiceOr(type, kOrderListNormal));
}

std::string ShuffleCellKey(ASInt32 k) { return std::to_string(k); }

// The letter keeps a cell's mark apart from its number: cell 10 uses "10" and "E10".
std::string ShuffleCellTurnKey(ASInt32 k) { return "E" + std::to_string(k); }

template <class Self, class Visit>
void SShuffleGridParams::ForEachField(Self& p, Visit&& visit) {
  using namespace ShuffleKey;
  // These three keys also belong to SShuffleParams, so a grid written to the same cabinet changes
  // the preview size and page count read from there.
  visit(kPreviewRows, p.rows);
  visit(kPreviewCols, p.cols);
  visit(kPageCount, p.pageCount);
  const SCellKeys& keys = CellKeys();
  // Visits the full capacity, whatever rows and columns say, so cells outside a smaller grid are
  // read and written too.
  for (ASInt32 k = 0; k < kShuffleGridMaxCells; ++k) {
    visit(keys.number[k].c_str(), p.cells[k]);
    visit(keys.turn[k].c_str(), p.turned[k]);
  }
  visit(kFront90, p.front90);
  visit(kBack180, p.back180);
  visit(kSingleSided, p.singleSided);
}

SShuffleGridParams SShuffleGridParams::FromCab(SZvCab* grid) { return ReadParamRecord<SShuffleGridParams>(grid); }

void SShuffleGridParams::ToCab(SZvCab* grid) const { WriteParamRecord(*this, grid); }
