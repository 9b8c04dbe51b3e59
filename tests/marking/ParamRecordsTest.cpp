// The marking commands' parameter records against their cabinets: a cabinet
// read into the record and written back keeps its stored form exactly
// (every value type, every option value, absent keys, values of another
// type and keys that are not the record's), a record written and read again
// is the same record, and the readers' defaults for absent keys.
#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "PdfTestSupport.h"
#include "core/cabinet/ZvCab.h"
#include "core/cabinet/ZvCabValues.h"
#include "core/xml/ZvCabXML.h"
#include "engine/Alignment.h"
#include "marking/AddNumbersCommand.h"
#include "marking/AddNumbersParams.h"
#include "marking/FixPageSizesCommand.h"
#include "marking/FixPageSizesEngine.h"
#include "marking/FixPageSizesParams.h"
#include "marking/PageTools.h"
#include "marking/PageToolsParams.h"
#include "marking/StickOnArt.h"
#include "marking/StickOnArtParams.h"
#include "marking/StickOnText.h"
#include "marking/TrimShiftCommands.h"
#include "marking/TrimShiftEngine.h"
#include "marking/TrimShiftParams.h"

namespace {

// Checks five marking commands' parameter records by sending data both ways between cabinet and
// record. One kind of test fills a cabinet, reads it with FromCab, writes it back with ToCab and
// compares the stored text; the other starts from a record and writes it into an empty cabinet.
// Both go through two shared templates, so a command supplies just its list of cases or records.
// Further checks cover what the reader functions answer when a key is absent or holds a type they
// do not take. Cases build their own cabinets and share no state.
class ParamRecords : public ::testing::Test {
 protected:
  void SetUp() override { UseEnglishMessages(); }
};

using Fill = std::function<void(SZvCab*)>;

// The fill callback borrows the cabinet while the returned pointer owns it, so a test that keeps
// only the raw pointer must also keep the result alive. A callback that does nothing gives an
// empty cabinet, which is what the "empty" cases rely on.
ZvCabPtr Made(const Fill& fill) {
  ZvCabPtr cab(ZvCabNewInner());
  fill(cab.get());
  return cab;
}

// The whole cabinet goes into the text, sub-cabinets included. Comparing two of these strings
// therefore also covers keys that the record never looks at.
std::string Stored(SZvCab* cab) { return ZvCabToXMLString(cab); }

// The name is a bare pointer that is not copied, so it must outlive the list; string literals do.
// It only labels failures and need not be unique: the trim tests have two cases called "None", one
// for "Trim" and one for "Shift".
struct StoredCase {
  const char* name;
  Fill fill;
};

// Each cabinet (or its sub-cabinet "D") read and written back keeps its
// stored form, and reads again as the same record.
template <class Record>
void ExpectStoredFormsKept(const std::vector<StoredCase>& cases) {
  // Each case gets a fresh cabinet, so a key left behind by one case cannot hide a loss in the
  // next.
  for (const StoredCase& c : cases) {
    SCOPED_TRACE(c.name);
    ZvCabPtr cab = Made(c.fill);
    // The record works on "D" when the case has one, but the comparisons before and after take the
    // outer cabinet. A write that landed beside "D" instead of inside it would show up too. The
    // pointer is borrowed from cab and is valid only while cab lives.
    SZvCab* params = ZvCabGetCab(cab.get(), "D") != nullptr ? ZvCabGetCab(cab.get(), "D") : cab.get();
    // Taken before the record touches the cabinet, because ToCab writes into the same cabinet and
    // the original form is gone after that.
    const std::string before = Stored(cab.get());
    const Record record = Record::FromCab(params);
    // Writing over the source, not into a new cabinet, is the point of the check: foreign keys and
    // values of another type have to survive the write. ToCab therefore cannot simply clear the
    // cabinet, nor remove a key just because its own member is empty.
    record.ToCab(params);
    EXPECT_EQ(Stored(cab.get()), before);
    // Equal text alone would not show that the record is stable, so the cabinet is read a second
    // time and the two records are compared as well.
    EXPECT_EQ(Record::FromCab(params), record);
  }
}

// Each record written into an empty cabinet reads back the same.
template <class Record>
void ExpectRecordsKept(const std::vector<Record>& records) {
  // The first record of each list is left as constructed, so a record with nothing set is covered
  // along with the filled ones.
  for (size_t i = 0; i < records.size(); ++i) {
    SCOPED_TRACE(i);
    ZvCabPtr cab(ZvCabNewInner());
    // The cabinet starts empty, so whatever the read finds was put there by ToCab. A member that
    // ToCab forgets comes back unset and the comparison fails.
    records[i].ToCab(cab.get());
    EXPECT_EQ(Record::FromCab(cab.get()), records[i]);
  }
}

using AtomOptions = std::vector<std::pair<const char*, std::vector<const char*>>>;

// A case per value of each atom key, named by the value.
void AddAtomCases(std::vector<StoredCase>* cases, const AtomOptions& options) {
  // Each case stores one atom in an otherwise empty cabinet. The callbacks run after this function
  // has returned, when a list passed as a temporary is already gone, so they capture the two
  // pointers by value and not the list.
  for (const auto& [key, values] : options)
    for (const char* value : values)
      cases->push_back({value, [key, value](SZvCab* c) { ZvCabPutAtom(c, key, ASAtomFromString(value)); }});
}

// Built from the engine's own name tables, so a value added to either table becomes a case by
// itself. The numbering, art and page tool tests use it; the page size test lists its own "Rotate"
// values, since None, CW and CCW are a different set.
const AtomOptions kAlignAndRotate = {{"Align", {std::begin(kWhatPageAlignNames), std::end(kWhatPageAlignNames)}},
                                     {"Rotate", {std::begin(kWhatRotateNames), std::end(kWhatRotateNames)}}};

// The manager's "DefaultParams" as the sub-cabinet "D".
Fill ManagerDefaults(SZvCab* (*newManager)()) {
  // The manager is made when the case runs and goes at the end of the callback, so a duplicate of
  // its defaults is stored rather than the manager's own sub-cabinet.
  return [newManager](SZvCab* c) {
    ZvCabPtr manager(newManager());
    ZvCabPutCab(c, "D", ZvCabDup(ZvCabGetCab(manager.get(), "DefaultParams")));
  };
}

TEST_F(ParamRecords, AddNumbersReadAndWrittenBackTheCabinetKeepsItsStoredForm) {
  // "Font" appears as a string, an atom, the null atom and the empty atom. Each has to come back
  // in the form it had, so the record must remember which form it read and not just the text.
  std::vector<StoredCase> cases = {
      {"empty", [](SZvCab*) {}},
      {"core defaults", [](SZvCab* c) { AddNumbersV4FillCoreDefaultParams(c); }},
      {"font as a string list", [](SZvCab* c) { ZvCabPutStringCopy(c, "Font", "DejaVuSans;Arial"); }},
      {"font as an atom", [](SZvCab* c) { ZvCabPutAtom(c, "Font", ASAtomFromString("HB")); }},
      {"font as the null atom", [](SZvCab* c) { ZvCabPutAtom(c, "Font", ASAtomNull); }},
      {"font as the empty atom", [](SZvCab* c) { ZvCabPutAtom(c, "Font", ASAtomFromString("")); }},
      {"shown font and field as atoms",
       [](SZvCab* c) {
         ZvCabPutAtom(c, ".Font", ASAtomFromString("Jap"));
         ZvCabPutAtom(c, "UIFieldSel", ASAtomFromString("[Doc:NumPages]"));
       }},
      {"shown font and field as strings",
       [](SZvCab* c) {
         // The same two keys as in the case before, now as strings. The record has to write back
         // the type it found and not settle on one of them.
         ZvCabPutStringCopy(c, ".Font", "DejaVuSans");
         ZvCabPutStringCopy(c, "UIFieldSel", "[Doc:FileName]");
       }},
      {"texts and numbering",
       [](SZvCab* c) {
         // The text holds bytes outside ASCII and a trailing space, and both must survive.
         ZvCabPutStringCopy(c, "Before", "Seite \xC3\xBC ");
         ZvCabPutStringCopy(c, "After", "");
         // The first number is text, so its leading zeros count: turned into a number and back,
         // "007" would become "7".
         ZvCabPutStringCopy(c, "FirstNum", "007");
         ZvCabPutBool(c, "NoNum", true);
         ZvCabPutInt(c, "AdvanceNumber", -2);
         ZvCabPutInt(c, "RepeatNumber", 3);
         ZvCabPutInt(c, "EveryNPages", 0);
         ZvCabPutStringCopy(c, "TextColour", "DeviceCMYK 0 1 0 0");
         ZvCabPutBool(c, "RegInk", true);
       }},
      {"dialog memory and version",
       [](SZvCab* c) {
         ZvCabPutBool(c, "AdvancedUI", true);
         // Stores true under E1, E2 and E6 and false under E5, so a stored false must be kept and
         // not treated as an absent key.
         for (const char* key : {"E1", "E2", "E5", "E6"}) ZvCabPutBool(c, key, key[1] != '5');
         ZvCabPutStringCopy(c, ".PreviewText", "sample");
         ZvCabPutStringCopy(c, "Requires", "vf4alphabase[VF 4.0/VBF 4.0 alpha]");
       }},
      {"values of another type than the readers take",
       [](SZvCab* c) {
         // These are keys the record knows, holding types its readers do not take. The write must
         // neither drop nor convert them: "Size" stays the integer 12 and does not become the
         // number 12.0.
         ZvCabPutInt(c, "Size", 12);
         ZvCabPutStringCopy(c, "Align", "TL");
         ZvCabPutDouble(c, "EveryNPages", 2);
         ZvCabPutInt(c, "NoNum", 1);
         ZvCabPutAtom(c, "Before", ASAtomFromString("x"));
         ZvCabPutInt(c, ".Font", 3);
       }},
      {"keys that are not the record's",
       [](SZvCab* c) {
         ZvCabPutAtom(c, "Source:Range:RangeType", ASAtomFromString("SubDoc"));
         ZvCabPutInt(c, "Source:Range:From", 2);
         ZvCabPutBool(c, "NewDoc", false);
         // Unlike the keys above it, this one belongs to the record, so the write has a value of
         // its own to store next to the foreign ones.
         ZvCabPutDouble(c, "XOff", 0.5);
       }},
  };
  AddAtomCases(&cases, kAlignAndRotate);
  AddAtomCases(&cases, {{".Mode", {"Numbers", "Text", "NumbersAndText", "Field"}}});
  cases.push_back({"the manager's defaults", ManagerDefaults(NewCmdMgrForAddNumbers)});
  ExpectStoredFormsKept<SAddNumbersParams>(cases);
}

TEST_F(ParamRecords, AddNumbersWrittenAndReadAgainTheRecordIsTheSame) {
  std::vector<SAddNumbersParams> records(6);
  records[1] = AddNumbersCoreDefaults();
  // The second member tells a string (false) from an atom (true), so the same text can stand for
  // two different stored values.
  records[2].font = SAtomOrString{"DejaVuSans;Arial", false};
  records[2].shownFont = SAtomOrString{"DejaVuSans", false};
  records[2].fieldSel = SAtomOrString{"", true, true};
  records[3].before = "a";
  // An empty text, like the false a few lines down, is a value that was set. It must come back as
  // set and not as an absent member.
  records[3].after = "";
  records[3].firstNum = "1";
  records[3].noNum = false;
  records[3].advanceNumber = 2;
  records[3].repeatNumber = 1;
  records[3].everyNPages = 4;
  records[4].mode = ASAtomFromString("Field");
  records[4].advancedUI = false;
  records[4].positionOpen = records[4].fontOpen = records[4].scopeOpen = records[4].rotationOpen = true;
  records[4].previewText = "x";
  records[4].requiredVersion = "v";
  records[5].rotate = ASAtomFromString("R270");
  records[5].textColour = "DeviceGray 0.5";
  records[5].regInk = true;
  records[5].xOff = -3.25;
  records[5].yOff = 1e6;
  records[5].size = 0.5;
  ExpectRecordsKept<SAddNumbersParams>(records);
  // An empty member takes its key out of a cabinet that held it.
  ZvCabPtr cab(ZvCabNewInner());
  // Filling first gives the empty record something to remove. The count of 0 then shows that every
  // key the core defaults store belongs to the record.
  AddNumbersV4FillCoreDefaultParams(cab.get());
  SAddNumbersParams{}.ToCab(cab.get());
  EXPECT_EQ(ZvCabNumEntries(cab.get()), 0);
  // The core defaults go over a field's own values and leave its other keys.
  ZvCabPutStringCopy(cab.get(), "Before", "x");
  // Stored before the defaults so that there is something to overwrite: 30 must give way to 12,
  // while "Before", which the defaults do not hold, stays.
  ZvCabPutDouble(cab.get(), "Size", 30);
  AddNumbersV4FillCoreDefaultParams(cab.get());
  EXPECT_STREQ(ZvCabGetString(cab.get(), "Before"), "x");
  EXPECT_EQ(ZvCabGetDouble(cab.get(), "Size", 0), 12.0);
  // The cabinet was empty, so the 7 entries are "Before" and the six keys of the core defaults,
  // "Size" among them. A key added to the defaults changes this number.
  EXPECT_EQ(ZvCabNumEntries(cab.get()), 7);
}

// Absent keys, and keys of another type, read as the readers always have.
TEST_F(ParamRecords, AddNumbersAbsentKeysTakeTheReadersDefaults) {
  for (const Fill& fill : std::vector<Fill>{[](SZvCab*) {},
                                            [](SZvCab* c) {
                                              // Every value here differs from the default expected
                                              // below, so a reader that converted types would be
                                              // caught: the integer 30 must still give a size of
                                              // 12, and the integer 1 an offset of 18.
                                              ZvCabPutInt(c, "Size", 30);
                                              ZvCabPutStringCopy(c, "Align", "TR");
                                              ZvCabPutInt(c, "XOff", 1);
                                              ZvCabPutStringCopy(c, "Rotate", "R90");
                                              ZvCabPutInt(c, "RegInk", 1);
                                            }}) {
    ZvCabPtr cab = Made(fill);
    const SAddTextPlacement place = AddTextPlacementFromParams(cab.get());
    EXPECT_EQ(place.fontCode, kTimesRoman);
    EXPECT_EQ(place.size, 12.0);
    EXPECT_EQ(place.align, kAlignBL);
    EXPECT_EQ(place.xOff, 18.0);
    EXPECT_EQ(place.yOff, 18.0);
    EXPECT_EQ(place.rotate, kRotate0);
    EXPECT_EQ(place.colour, "");
    EXPECT_FALSE(place.regInk);
  }
  const SAddNumbersParams none;
  EXPECT_TRUE(AddNumbersFontIsBaseFont(none.font));
  EXPECT_EQ(AddNumbersFontName(none.font), "Times-Roman");
  // A font code stored as a string means the same font as the atom, although the record keeps the
  // two forms apart.
  EXPECT_EQ(AddNumbersFontCode(SAtomOrString{"HB", true}), AddNumbersFontCode(SAtomOrString{"HB", false}));
  // Asked in turn, each value answers its own font, whatever was asked before.
  struct FontCase {
    std::optional<SAtomOrString> font;
    ASInt32 code;
  };
  // The order matters: fonts with a code of their own alternate with ones that fall back to Times
  // Roman. "DejaVuSans" is asked straight after "ZD", so an answer kept from the previous call
  // would show as Zapf Dingbats.
  const FontCase fonts[] = {
      {SAtomOrString{"HB", true}, kHelveticaBold}, {SAtomOrString{"C", true}, kCourier},
      {SAtomOrString{"C", false}, kCourier},       {std::nullopt, kTimesRoman},
      {SAtomOrString{"ZD", true}, kZapfDingbats},  {SAtomOrString{"DejaVuSans", false}, kTimesRoman},
      {SAtomOrString{"HB", false}, kHelveticaBold}};
  for (const FontCase& f : fonts) EXPECT_EQ(AddNumbersFontCode(f.font), f.code) << (f.font ? f.font->text : "(none)");
  EXPECT_FALSE(AddNumbersFontIsBaseFont(SAtomOrString{"DejaVuSans", false}));
  EXPECT_TRUE(AddNumbersFontIsDefaultJapanese(SAtomOrString{"Jap", true}));
  // A null cabinet is accepted and reads as a record with nothing set.
  EXPECT_EQ(SAddNumbersParams::FromCab(nullptr), none);
}

TEST_F(ParamRecords, TrimShiftReadAndWrittenBackTheCabinetKeepsItsStoredForm) {
  std::vector<StoredCase> cases = {
      {"empty", [](SZvCab*) {}},
      {"trim and shift defaults", ManagerDefaults(NewCmdMgrForTrimAndShift)},
      {"creep defaults", ManagerDefaults(NewCmdMgrForCreep)},
      {"every value",
       [](SZvCab* c) {
         ZvCabPutBool(c, "NewDoc", false);
         ZvCabPutDouble(c, "TrimBy", -2.5);
         ZvCabPutDouble(c, "ShiftFrom", 3);
         ZvCabPutDouble(c, "ShiftTo", -4);
         // The record keeps a negative count as it is; any limit on it has to be applied by the
         // code that uses the record.
         ZvCabPutInt(c, "CreepEvery", -4);
         ZvCabPutBool(c, "KeepBleedMargin", true);
         ZvCabPutStringCopy(c, "Requires", "VF2.9[VF 2.9/VBF 1.1]");
         ZvCabPutDouble(c, "FixedSize:Width", 300);
       }},
      {"values of another type",
       [](SZvCab* c) {
         ZvCabPutStringCopy(c, "Trim", "Smaller");
         ZvCabPutInt(c, "TrimBy", 2);
         ZvCabPutDouble(c, "CreepEvery", 8);
         ZvCabPutInt(c, "NewDoc", 1);
       }},
  };
  // Gives 22 cases, one for each value, each with a single atom in the cabinet.
  const AtomOptions options = {{"Trim", {"None", "Smaller", "Bigger", "Uniform"}},
                               {"TrimEdge", {"Top", "Bottom", "Left", "Right", "All"}},
                               {"Shift", {"None", "Fixed", "AcroFixed", "Variable", "Creep"}},
                               {"ShiftDir", {"Up", "Down", "Left", "Right"}},
                               {"Normalise", {"No", "Full"}},
                               {"Creep", {"Shift", "HScale"}}};
  AddAtomCases(&cases, options);
  ExpectStoredFormsKept<STrimShiftParams>(cases);

  const std::vector<StoredCase> assistant = {{"empty", [](SZvCab*) {}},
                                             {"whole document",
                                              [](SZvCab* c) {
                                                ZvCabPutBool(c, "UseWholeDoc", true);
                                                ZvCabPutBool(c, "UsePT", true);
                                                ZvCabPutDouble(c, "PT", 0.1);
                                                ZvCabPutInt(c, "SigSize", 16);
                                                ZvCabPutBool(c, "MIM", false);
                                                ZvCabPutBool(c, "NewDoc", true);
                                                ZvCabPutAtom(c, "CreepClass", ASAtomFromString("HScale"));
                                              }},
                                             {"signatures", [](SZvCab* c) {
                                                ZvCabPutBool(c, "UseWholeDoc", false);
                                                ZvCabPutDouble(c, "WS", 2);
                                                // "PT" is a floating-point number in the case before
                                                // and an integer here, and the integer must stay
                                                // one.
                                                ZvCabPutInt(c, "PT", 1);
                                              }}};
  ExpectStoredFormsKept<SCreepAssistantParams>(assistant);
}

TEST_F(ParamRecords, TrimShiftWrittenAndReadAgainTheRecordIsTheSame) {
  std::vector<STrimShiftParams> records(3);
  records[1].newDoc = true;
  records[1].trim = ASAtomFromString("Uniform");
  records[1].trimEdge = ASAtomFromString("All");
  records[1].trimBy = 1;
  records[1].shift = ASAtomFromString("Variable");
  records[1].shiftDir = ASAtomFromString("Down");
  records[1].shiftFrom = 1;
  records[1].shiftTo = 2;
  // Zero, and below it false and an empty text, are set values: ToCab must store them, or they
  // would read back as absent.
  records[1].creepEvery = 0;
  records[1].normalise = ASAtomFromString("Full");
  records[1].creep = ASAtomFromString("HScale");
  records[1].keepBleedMargin = false;
  records[1].requiredVersion = "";
  // Only one member is set, so the others must stay absent and not pick up defaults on the way.
  records[2].shift = ASAtomFromString("Creep");
  ExpectRecordsKept<STrimShiftParams>(records);
  std::vector<SCreepAssistantParams> assistants(2);
  // The values follow the order in which the struct declares its members. Swapping two members of
  // the same type would still compile and quietly change what is tested.
  assistants[1] = {true, 4, false, 0.25, 3.5, true, false, ASAtomFromString("Shift")};
  ExpectRecordsKept<SCreepAssistantParams>(assistants);
}

// Absent atoms read as each enumeration's first value, as they always have.
TEST_F(ParamRecords, TrimShiftAbsentKeysTakeTheReadersDefaults) {
  // Two ways to miss: "Trim" holds a valid name but as a string, and "Shift" is an atom whose name
  // is not in the list. Both must give the same answers as the null cabinet in the loop.
  ZvCabPtr odd = Made([](SZvCab* c) {
    ZvCabPutStringCopy(c, "Trim", "Uniform");
    ZvCabPutAtom(c, "Shift", ASAtomFromString("Sideways"));
  });
  for (SZvCab* cab : {static_cast<SZvCab*>(nullptr), odd.get()}) {
    const STrimShiftParams params = STrimShiftParams::FromCab(cab);
    EXPECT_EQ(TrimModeFromParams(params), kTrimNone);
    EXPECT_EQ(TrimEdgeFromParams(params), kEdgeTop);
    EXPECT_EQ(ShiftModeFromParams(params), kShiftNone);
    // The direction is answered with the edge constants, so its default is the top edge and not a
    // constant of its own.
    EXPECT_EQ(ShiftDirectionFromParams(params), kEdgeTop);
    EXPECT_EQ(CreepMethodFromParams(params), kCreepShift);
  }
}

TEST_F(ParamRecords, FixPageSizesReadAndWrittenBackTheCabinetKeepsItsStoredForm) {
  std::vector<StoredCase> cases = {
      {"empty", [](SZvCab*) {}},
      {"defaults", ManagerDefaults(NewCmdMgrForFixPageSize)},
      {"every value",
       [](SZvCab* c) {
         ZvCabPutBool(c, "NewDoc", false);
         ZvCabPutBool(c, "Normalise", true);
         ZvCabPutBool(c, "Bleed", false);
         ZvCabPutDouble(c, "ScaleFactor", 0.5);
         ZvCabPutDouble(c, "CloseMinus", 2);
         ZvCabPutDouble(c, "ClosePlus", 3);
         ZvCabPutDouble(c, "Tolerance", 1);
         ZvCabPutBool(c, "AdvancedUI", true);
         // A number here and the text "last" in the next case: the key must come back in whichever
         // type it was stored.
         ZvCabPutInt(c, "SizeAsPage", 3);
         ZvCabPutDouble(c, "FixedSize:Width", 300);
       }},
      {"values of another type",
       [](SZvCab* c) {
         ZvCabPutStringCopy(c, "Action", "Verify");
         ZvCabPutInt(c, "ScaleFactor", 2);
         ZvCabPutInt(c, "Bleed", 1);
         ZvCabPutStringCopy(c, "SizeAsPage", "last");
       }},
  };
  const AtomOptions options = {{"WhatSize", {"Custom", "SameAsPage", "ScaleFactor"}},
                               {"Action", {"AllSame", "Enlarge", "Reduce", "Scale", "Verify", "IfClose"}},
                               {"Scale", {"None", "Uniform", "Separate"}},
                               {"Rotate", {"None", "CW", "CCW"}}};
  AddAtomCases(&cases, options);
  ExpectStoredFormsKept<SFixPageSizesParams>(cases);
}

TEST_F(ParamRecords, FixPageSizesWrittenAndReadAgainTheRecordIsTheSame) {
  std::vector<SFixPageSizesParams> records(2);
  // Filled by position, so a member added or moved in the struct needs the same change here.
  records[1] = {true,
                ASAtomFromString("SameAsPage"),
                ASAtomFromString("IfClose"),
                ASAtomFromString("Uniform"),
                ASAtomFromString("None"),
                false,
                true,
                1.5,
                0.25,
                4,
                5,
                true,
                "v"};
  ExpectRecordsKept<SFixPageSizesParams>(records);
  // Absent atoms read as each enumeration's default: its first value, but CCW for the turn.
  const SFixPageSizesParams none;
  EXPECT_EQ(FixWhatSizeFromParams(none), kFixSizeCustom);
  EXPECT_EQ(FixActionFromParams(none), kFixActionAllSame);
  EXPECT_EQ(FixScaleFromParams(none), kFixScaleNone);
  EXPECT_EQ(FixRotateFromParams(none), kFixRotateCCW);
}

TEST_F(ParamRecords, StickOnArtReadAndWrittenBackTheCabinetKeepsItsStoredForm) {
  std::vector<StoredCase> cases = {
      {"empty", [](SZvCab*) {}},
      {"defaults", ManagerDefaults(NewCmdMgrForStickOnArt)},
      {"every value",
       [](SZvCab* c) {
         ZvCabPutStringCopy(c, "Path", "/tmp/art \xC3\xA9.pdf");
         ZvCabPutStringCopy(c, "DIPath", "/tmp/art.pdf");
         ZvCabPutAtom(c, "Range", ASAtomFromString("SubDoc"));
         ZvCabPutInt(c, "FromPage", 2);
         ZvCabPutInt(c, "ToPage", 5);
         ZvCabPutDouble(c, "XOff", -3);
         ZvCabPutDouble(c, "YOff", 4.5);
         ZvCabPutDouble(c, "ScaleBy", 0.5);
         ZvCabPutDouble(c, "ScaleToWidth", 100);
         ZvCabPutDouble(c, "ScaleToHeight", 200);
         ZvCabPutBool(c, "PreserveAspectRatio", false);
         ZvCabPutDouble(c, "RotateDegrees", 33);
         ZvCabPutBool(c, "SendToBack", true);
         ZvCabPutBool(c, "NewDoc", false);
         ZvCabPutStringCopy(c, "Requires", "vf4alphabase[VF 4.0/VBF 4.0 alpha]");
       }},
      {"page texts and values of another type",
       [](SZvCab* c) {
         // The same page keys held integers in the case before. Text must come back as text and
         // not be turned into a page number.
         ZvCabPutStringCopy(c, "FromPage", "first");
         ZvCabPutStringCopy(c, "ToPage", "last");
         ZvCabPutInt(c, "ScaleBy", 2);
         ZvCabPutAtom(c, "Path", ASAtomFromString("x"));
       }},
  };
  const AtomOptions options = {{"Range", {"AllDoc", "SubDoc"}}, {"ScaleMode", {"Fixed", "ToSize"}}};
  AddAtomCases(&cases, options);
  AddAtomCases(&cases, kAlignAndRotate);
  ExpectStoredFormsKept<SStickOnArtParams>(cases);
}

TEST_F(ParamRecords, StickOnArtWrittenAndReadAgainTheRecordIsTheSame) {
  std::vector<SStickOnArtParams> records(2);
  records[1].path = "a.pdf";
  records[1].diPath = "";
  records[1].range = ASAtomFromString("SubDoc");
  records[1].fromPage = 1;
  // Page 0 must be stored like any other number and not be taken for a missing page.
  records[1].toPage = 0;
  records[1].align = ASAtomFromString("C");
  records[1].xOff = records[1].yOff = 1;
  records[1].scaleMode = ASAtomFromString("ToSize");
  records[1].scaleBy = 2;
  records[1].scaleToWidth = records[1].scaleToHeight = 3;
  records[1].preserveAspectRatio = records[1].sendToBack = records[1].newDoc = true;
  records[1].rotate = ASAtomFromString("Other");
  records[1].rotateDegrees = -45;
  records[1].requiredVersion = "v";
  ExpectRecordsKept<SStickOnArtParams>(records);
  // A scale of another type than a number is refused, as one of 0 is.
  for (const Fill& fill : std::vector<Fill>{[](SZvCab* c) { ZvCabPutInt(c, "ScaleBy", 2); },
                                            [](SZvCab* c) { ZvCabPutDouble(c, "ScaleBy", 0); },
                                            [](SZvCab* c) {
                                              // With "ToSize" the check looks at the target size
                                              // instead of "ScaleBy". Here the height is an
                                              // integer and no width is stored.
                                              ZvCabPutAtom(c, "ScaleMode", ASAtomFromString("ToSize"));
                                              ZvCabPutInt(c, "ScaleToHeight", 2);
                                            }})
    EXPECT_TRUE(StickOnArtScaleIsUnusable(Made(fill).get()));
  // An absent scale is usable, while one of another type is not, so the check must tell a missing
  // key from a key it cannot read.
  EXPECT_FALSE(StickOnArtScaleIsUnusable(Made([](SZvCab*) {}).get()));
}

TEST_F(ParamRecords, PageToolsReadAndWrittenBackTheCabinetKeepsItsStoredForm) {
  std::vector<StoredCase> cases = {
      {"empty", [](SZvCab*) {}},
      {"defaults", ManagerDefaults(NewCmdMgrForImpDoc)},
      {"every value",
       [](SZvCab* c) {
         ZvCabPutInt(c, "Copies", 3);
         ZvCabPutBool(c, "Collate", false);
         ZvCabPutInt(c, "MoveAfterPage", 4);
         ZvCabPutDouble(c, "RotateDegrees", 12.5);
         ZvCabPutBool(c, "KeepPageSize", true);
         ZvCabPutBool(c, "CropToOriginalCropBox", false);
         ZvCabPutStringCopy(c, "Requires", "vf3alphabase[VF 3.0/VBF 3.0 alpha]");
       }},
      {"page texts and values of another type",
       [](SZvCab* c) {
         // "MoveAfterPage" was the integer 4 in the case before; as text it must stay text.
         // "Copies" is a floating-point number here and must not become an integer.
         ZvCabPutStringCopy(c, "MoveAfterPage", "last");
         ZvCabPutDouble(c, "Copies", 2);
         ZvCabPutStringCopy(c, "Action", "MovePages");
       }},
  };
  AddAtomCases(&cases, {{"Action", {"None", "DeletePages", "RotatePages", "DuplicatePages", "MovePages"}},
                        {"MoveWhere", {"AtStart", "AtEnd", "AfterNum"}},
                        {"Orientation", {"All", "Wide", "Tall"}}});
  AddAtomCases(&cases, kAlignAndRotate);
  ExpectStoredFormsKept<SPageToolsParams>(cases);
  std::vector<SPageToolsParams> records(2);
  // Also filled by position. The false values and the negative angle check that set values are not
  // lost as if they were absent.
  records[1] = {ASAtomFromString("RotatePages"),
                5,
                false,
                ASAtomFromString("AfterNum"),
                ASAtomFromString("Other"),
                -90,
                ASAtomFromString("Wide"),
                true,
                false,
                "v"};
  ExpectRecordsKept<SPageToolsParams>(records);
  // A missing or unknown action duplicates, as it always has.
  EXPECT_EQ(ImpDocActionFromParams(Made([](SZvCab*) {}).get()), kImpDocDuplicate);
  // The action counts only as an atom. The same word stored as a string reads as missing, so this
  // cabinet duplicates pages and does not delete them.
  EXPECT_EQ(ImpDocActionFromParams(Made([](SZvCab* c) { ZvCabPutStringCopy(c, "Action", "DeletePages"); }).get()),
            kImpDocDuplicate);
}

}  // namespace
