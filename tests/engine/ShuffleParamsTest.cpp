// The shuffle command's parameter records: cabinets read and written back
// are the same cabinets (every key, keys of other types, nothing), records
// written and read back are the same records, absent keys read as the
// defaults the run and the dialogs have always given, and a change through
// Update leaves the cabinet's other keys as they were.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/cabinet/ZvCab.h"
#include "core/cabinet/ZvCabValues.h"
#include "core/xml/ZvCabXML.h"
#include "engine/OrderList.h"
#include "core/cabinet/ZvCabParams.h"
#include "engine/ShuffleParams.h"
#include "ParamRecordsTestSupport.h"

namespace {

using namespace ShuffleKey;

// Every key of the shuffle record, each in the type the command stores.
void FillEveryShuffleKey(SZvCab* c) {
  ZvCabPutBool(c, kNewDoc, true);
  ZvCabPutInt(c, kGroupSize, 8);
  ZvCabPutAtom(c, kType, ASAtomFromString("CutStacksAdvanced"));
  ZvCabPutStringCopy(c, kOrder, "1 8> 2 7*");
  ZvCabPutInt(c, kPreviewRows, 3);
  ZvCabPutInt(c, kPreviewCols, 4);
  ZvCabPutInt(c, kPagesPerRepeat, 2);
  ZvCabPutInt(c, kRestartAfterGroups, 5);
  ZvCabPutInt(c, kPageCount, 40);
  ZvCabPutBool(c, kFromAssistant, true);
  ZvCabPutAtom(c, kListCat, ASAtomFromString("Booklets"));
  ZvCabPutStringCopy(c, kListName, "Eight up");
  ZvCabPutBool(c, kRestartSwitch, true);
  ZvCabPutInt(c, kSheetOffset, 6);
}

TEST(ShuffleParams, CabinetsReadAndWrittenBackAreTheSame) {
  CabCases cases = {
      {"nothing stored", [](SZvCab*) {}},
      {"every key", FillEveryShuffleKey},
  };
  AddChoiceCases(&cases, kType, kOrderListTypeNames);
  AddSwitchCases(&cases, {kNewDoc, kFromAssistant, kRestartSwitch});
  ExpectCabinetsRoundTrip<SShuffleParams>(cases);

  ExpectRecordsRoundTrip<SShuffleParams>({{},
                                          {.newDoc = false,
                                           .groupSize = 4,
                                           .type = kOrderListSaddleStitch,
                                           .order = "4 1 2 3",
                                           .previewRows = 1,
                                           .previewCols = 2,
                                           .pagesPerRepeat = 3,
                                           .restartAfterGroups = 0,
                                           .pageCount = 12,
                                           .fromAssistant = false,
                                           .listCat = ASAtomFromString("Mine"),
                                           .listName = "",
                                           .restartSwitch = false,
                                           .sheetOffset = 0}});
}

// Values of another type are not the record's: read, they stay out of it,
// and written back into their own cabinet they stay as stored.
TEST(ShuffleParams, ValuesOfOtherTypesAreLeftAsStored) {
  ZvCabPtr stored(ZvCabNewInner());
  ZvCabPutInt(stored.get(), kNewDoc, 1);
  ZvCabPutDouble(stored.get(), kGroupSize, 16.0);
  ZvCabPutStringCopy(stored.get(), kType, "SaddleStitch");
  ZvCabPutAtom(stored.get(), kOrder, ASAtomFromString("1 2"));
  ZvCabPutStringCopy(stored.get(), kListCat, "Booklets");
  ZvCabPutAtom(stored.get(), kListName, ASAtomFromString("Eight up"));
  const SShuffleParams p = SShuffleParams::FromCab(stored.get());
  EXPECT_TRUE(p == SShuffleParams{});
  const std::string before = ZvCabToXMLString(stored.get());
  p.ToCab(stored.get());
  EXPECT_EQ(ZvCabToXMLString(stored.get()), before);
}

// The defaults the run, the describer, the feedback and the preview have
// always given an absent key (or one of another type), and the binding type
// of every stored form.
TEST(ShuffleParams, AbsentKeysReadAsTheDefaultsTheCommandUsed) {
  ZvCabPtr empty(ZvCabNewInner());
  const SShuffleParams none = SShuffleParams::FromCab(empty.get());
  EXPECT_EQ(none.GroupSize(), 16);
  EXPECT_EQ(none.Type(), kOrderListNormal);
  EXPECT_EQ(none.PreviewRows(), 2);
  EXPECT_EQ(none.PreviewCols(), 2);
  EXPECT_EQ(none.PagesPerRepeat(), 1);
  EXPECT_EQ(none.RestartAfterGroups(), 0);
  EXPECT_FALSE(none.newDoc.has_value());
  EXPECT_FALSE(none.order.has_value());
  EXPECT_TRUE(none == SShuffleParams::FromCab(nullptr));

  struct Case {
    const char* name;
    void (*put)(SZvCab*);
    EOrderListType type;
  } const cases[] = {
      {"absent", [](SZvCab*) {}, kOrderListNormal},
      {"the null atom", [](SZvCab* c) { ZvCabPutAtom(c, kType, ASAtomNull); }, kOrderListNormal},
      {"an unknown atom", [](SZvCab* c) { ZvCabPutAtom(c, kType, ASAtomFromString("Sideways")); }, kOrderListNormal},
      {"a string", [](SZvCab* c) { ZvCabPutStringCopy(c, kType, "SaddleStitch"); }, kOrderListNormal},
      {"saddle stitch", [](SZvCab* c) { ZvCabPutAtom(c, kType, ASAtomFromString("SaddleStitch")); },
       kOrderListSaddleStitch},
      {"advanced cut stacks", [](SZvCab* c) { ZvCabPutAtom(c, kType, ASAtomFromString("CutStacksAdvanced")); },
       kOrderListCutStacksAdvanced},
  };
  for (const Case& c : cases) {
    ZvCabPtr cab(ZvCabNewInner());
    c.put(cab.get());
    EXPECT_EQ(SShuffleParams::FromCab(cab.get()).Type(), c.type) << c.name;
    EXPECT_EQ(OrderListTypeFromParams(cab.get()), c.type) << c.name;
  }
}

TEST(ShuffleParams, UpdateChangesItsMembersAndLeavesTheRest) {
  ZvCabPtr cab(ZvCabNewInner());
  FillEveryShuffleKey(cab.get());
  ZvCabPutAtom(cab.get(), kType, ASAtomFromString("Sideways"));  // unknown: kept as stored
  ZvCabPutStringCopy(cab.get(), "Other", "kept");
  UpdateParamRecord<SShuffleParams>(cab.get(), [](SShuffleParams& p) { p.fromAssistant = false; });
  ZvCabPtr expected(ZvCabNewInner());
  FillEveryShuffleKey(expected.get());
  ZvCabPutAtom(expected.get(), kType, ASAtomFromString("Sideways"));
  ZvCabPutStringCopy(expected.get(), "Other", "kept");
  ZvCabPutBool(expected.get(), kFromAssistant, false);
  EXPECT_EQ(ZvCabToXMLString(cab.get()), ZvCabToXMLString(expected.get()));
}

// ---- The assistant's grid

TEST(ShuffleParams, GridCabinetsReadAndWrittenBackAreTheSame) {
  CabCases cases = {
      {"nothing stored", [](SZvCab*) {}},
      {"every cell of the largest grid",
       [](SZvCab* c) {
         ZvCabPutInt(c, kPreviewRows, 8);
         ZvCabPutInt(c, kPreviewCols, 8);
         ZvCabPutInt(c, kPageCount, 128);
         for (ASInt32 k = 0; k < kShuffleGridMaxCells; ++k) {
           ZvCabPutInt(c, ShuffleCellKey(k).c_str(), k % 3 == 0 ? -1 : k);
           ZvCabPutBool(c, ShuffleCellTurnKey(k).c_str(), k % 2 == 0);
         }
       }},
      {"a small grid with its switches",
       [](SZvCab* c) {
         ZvCabPutInt(c, "0", 4);
         ZvCabPutInt(c, "1", 1);
         ZvCabPutBool(c, "E1", true);
       }},
  };
  AddSwitchCases(&cases, {kFront90, kBack180, kSingleSided});
  ExpectCabinetsRoundTrip<SShuffleGridParams>(cases);

  SShuffleGridParams grid{.rows = 1, .cols = 2, .pageCount = 4, .front90 = true, .back180 = false};
  grid.cells[0] = 4;
  grid.cells[1] = 0;
  grid.turned[1] = true;
  grid.cells[kShuffleGridMaxCells - 1] = 7;
  ExpectRecordsRoundTrip<SShuffleGridParams>({{}, grid});
}

TEST(ShuffleParams, CellKeysAreTheNumberAndTheMarkedNumber) {
  EXPECT_EQ(ShuffleCellKey(0), "0");
  EXPECT_EQ(ShuffleCellKey(63), "63");
  EXPECT_EQ(ShuffleCellTurnKey(0), "E0");
  EXPECT_EQ(ShuffleCellTurnKey(17), "E17");
  // The record reads the cells under those keys.
  ZvCabPtr cab(ZvCabNewInner());
  ZvCabPutInt(cab.get(), "17", 5);
  ZvCabPutBool(cab.get(), "E17", true);
  const SShuffleGridParams grid = SShuffleGridParams::FromCab(cab.get());
  EXPECT_EQ(grid.cells[17], 5);
  EXPECT_EQ(grid.turned[17], true);
  EXPECT_FALSE(grid.cells[16].has_value());
}

}  // namespace
