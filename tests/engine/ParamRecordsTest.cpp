// The commands' parameter records: a cabinet read into a record and written
// back is the same cabinet, and a record written and read back is the same
// record, for the defaults, every choice, both values of each switch and
// absent keys. Values a record does not understand are left as stored.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/cabinet/ZvCab.h"
#include "core/cabinet/ZvCabValues.h"
#include "core/xml/ZvCabXML.h"
#include "ParamRecordsTestSupport.h"
#include "engine/Booklet.h"
#include "engine/BookletParams.h"
#include "engine/PageOrderParams.h"
#include "core/cabinet/ZvCabParams.h"
#include "engine/ReverseEvenOdd.h"

namespace {

// ---- Booklet

TEST(ParamRecords, BookletCabinetsReadAndWrittenBackAreTheSame) {
  using namespace booklet_key;
  // Each entry fills a fresh cabinet. The empty one checks that reading and writing add no keys of
  // their own, such as defaults for what was absent.
  CabCases cases = {
      {"nothing stored", [](SZvCab*) {}},
      {"the defaults",
       [](SZvCab* c) {
         ZvCabPutAtom(c, kSizing, ASAtomFromString("Sufficient"));
         ZvCabPutAtom(c, kPaginate, ASAtomFromString("Consec"));
         ZvCabPutAtom(c, kBacks, ASAtomFromString("Inline"));
         ZvCabPutAtom(c, kAlign, ASAtomFromString("CentrePages"));
         ZvCabPutAtom(c, kFields, ASAtomFromString("None"));
         // False and zero values are stored explicitly here. A record that took them for absent
         // would drop the key, and the XML of the two cabinets would differ.
         ZvCabPutBool(c, kSingleSided, false);
         ZvCabPutBool(c, kAddBlanks, false);
         ZvCabPutInt(c, kPagesPerSig, 16);
         ZvCabPutBool(c, kNewDoc, true);
         ZvCabPutDouble(c, kMargin, 0.0);
         ZvCabPutBool(c, kNoScale, false);
         ZvCabPutBool(c, kCropMarks, false);
       }},
      {"a remembered run, some keys absent",
       [](SZvCab* c) {
         // Present and absent keys are mixed, so each field has to keep track of its own presence.
         ZvCabPutAtom(c, kPaginate, ASAtomFromString("Multiple"));
         ZvCabPutInt(c, kPagesPerSig, 32);
         ZvCabPutBool(c, kAddBlanks, true);
         ZvCabPutDouble(c, kMargin, 12.5);
         ZvCabPutBool(c, kNoQuestions, true);
         ZvCabPutBool(c, kValid, true);
         ZvCabPutAtom(c, kPageOrientation, ASAtomFromString("Wide"));
       }},
  };
  // Every name in the table gets a cabinet holding that one key, so a name that reads as one
  // choice and is written as another fails under its own trace label.
  AddChoiceCases(&cases, kSizing, kBookletSizeNames);
  AddChoiceCases(&cases, kPaginate, kBookletPaginateNames);
  AddChoiceCases(&cases, kBacks, kBookletBacksNames);
  AddChoiceCases(&cases, kAlign, kBookletAlignNames);
  // Two cabinets per key, off and on: the eight switches here add sixteen cases.
  AddSwitchCases(&cases, {kSingleSided, kAddBlanks, kNewDoc, kNoScale, kCropMarks, kNoQuestions, kValid, kAdvanced});
  // The record holds the orientation as an atom, not as an index into a name table, so the names
  // are spelled out here.
  const char* const orientations[] = {"Tall", "Wide", "Best"};
  AddChoiceCases(&cases, kPageOrientation, orientations);
  ExpectCabinetsRoundTrip<SBookletParams>(cases);
}

TEST(ParamRecords, BookletRecordsWrittenAndReadBackAreTheSame) {
  // The single value-initialised record has its optional fields empty, and they must come back
  // empty, not filled with defaults.
  std::vector<SBookletParams> records(1);  // nothing set
  // Switches set to false stand next to ones set to true: a field holding false must read back as
  // false, which is not the same as unset.
  records.push_back({.sizing = kBookletSizeCustom,
                     .paginate = kBookletCutStacks,
                     .backs = kBacksSeparateReverse,
                     .align = kBookletBottomLeft,
                     .fields = ASAtomFromString("None"),
                     .singleSided = true,
                     .addBlanks = false,
                     .pagesPerSig = 8,
                     .newDoc = false,
                     .margin = 36.0,
                     .noScale = true,
                     .cropMarks = true,
                     .noQuestions = false,
                     .valid = true,
                     .advanced = true,
                     .pageOrientation = ASAtomFromString("Tall")});
  // Each backs index from 0 to 5 stands alone in a record, all other fields unset. It is stored as
  // a name and must return as the same index.
  for (ASInt32 i = 0; i < 6; ++i) records.push_back({.backs = i});
  ExpectRecordsRoundTrip(records);
}

// An unknown choice or a value of another type reads as unknown or absent
// (as the run has always read it), and writing the record back leaves it.
TEST(ParamRecords, ValuesARecordDoesNotUnderstandAreLeftAsStored) {
  using namespace booklet_key;
  // Four kinds of mismatch: an atom that is no known choice, a string where an atom belongs, an
  // integer where a switch belongs, and a double where an integer belongs.
  ZvCabPtr stored(ZvCabNewInner());
  ZvCabPutAtom(stored.get(), kBacks, ASAtomFromString("Sideways"));
  ZvCabPutStringCopy(stored.get(), kAlign, "BottomLeft");
  ZvCabPutInt(stored.get(), kNewDoc, 1);
  ZvCabPutDouble(stored.get(), kPagesPerSig, 8.0);
  const SBookletParams p = SBookletParams::FromCab(stored.get());
  // An unknown name is present but not understood, so it reads as a marker value and ParamChoiceOr
  // falls back to the given choice. The values of a wrong type below read as absent instead.
  EXPECT_EQ(p.backs, kParamUnknownChoice);
  EXPECT_EQ(ParamChoiceOr(p.backs, kBacksInline), kBacksInline);
  EXPECT_FALSE(p.align.has_value());
  EXPECT_FALSE(p.newDoc.has_value());
  EXPECT_FALSE(p.pagesPerSig.has_value());
  // Taken before ToCab, which writes into the very cabinet that was read. Had it stored the
  // unknown choice or removed a key it could not read, the two texts would differ; "Sideways" has
  // to survive.
  const std::string before = ZvCabToXMLString(stored.get());
  p.ToCab(stored.get());
  EXPECT_EQ(ZvCabToXMLString(stored.get()), before);
}

// ---- Even/odd and reverse

TEST(ParamRecords, EvenOddAndReverseRoundTrip) {
  using namespace evenodd_key;
  CabCases cases = {{"nothing stored", [](SZvCab*) {}}, {"the defaults", [](SZvCab* c) {
                                                           ZvCabPutAtom(c, kAction, ASAtomFromString("No"));
                                                           ZvCabPutBool(c, kReverseEven, false);
                                                           ZvCabPutBool(c, kFlipEven, false);
                                                         }}};
  AddChoiceCases(&cases, kAction, kEvenOddActionNames);
  AddSwitchCases(&cases, {kNewDoc, kReverseEven, kFlipEven});
  ExpectCabinetsRoundTrip<SEvenOddParams>(cases);
  // The record type is named because it cannot be deduced from a braced list. The first record is
  // wholly unset, the second sets every field used here, with one switch false among the true
  // ones.
  ExpectRecordsRoundTrip<SEvenOddParams>(
      {{}, {.action = kEvenOddMerge, .newDoc = true, .reverseEven = false, .flipEven = true}});

  CabCases reverse = {{"nothing stored", [](SZvCab*) {}}};
  // Qualified because the using directive above already brings in the kNewDoc of evenodd_key,
  // which belongs to the other command.
  AddSwitchCases(&reverse, {reverse_key::kNewDoc});
  ExpectCabinetsRoundTrip<SReverseParams>(reverse);
  // Covers the three states of an optional switch: unset, on and off.
  ExpectRecordsRoundTrip<SReverseParams>({{}, {.newDoc = true}, {.newDoc = false}});
}

}  // namespace
