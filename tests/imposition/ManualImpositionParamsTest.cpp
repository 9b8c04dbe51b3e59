// Manual imposition's parameter records: a cabinet read and written back is
// the cabinet it was (keys, types, values; in place also the order and the
// stored form of what did not change), a record written and read back is the
// record it was, absent keys read as the commands have always read them, and
// the command managers' and the state's defaults keep their stored form.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "core/cabinet/ZvCab.h"
#include "core/cabinet/ZvCabValues.h"
#include "imposition/ManualImpositionCommands.h"
#include "imposition/ManualImpositionParams.h"
#include "imposition/PeelOffCommands.h"
#include "PdfTestSupport.h"

namespace {

using Entries = std::vector<std::string>;

// Every top-level entry as "key type value", in the cabinet's order.
Entries EntriesOf(SZvCab* cab) {
  // Flattens a cabinet to strings so that two cabinets can be compared with ==, and a failing
  // check prints readable entries. A string set to TL under Corner and an atom TL give different
  // text, because the type number stands between key and value.
  Entries entries;
  // The callback captures nothing, so the cabinet and the result vector reach it through the
  // untyped user pointer. The struct lives on this stack frame, which outlasts the walk.
  struct SWalk {
    SZvCab* cab;
    Entries* entries;
  } walk{cab, &entries};
  ZvCabConstEnum(
      cab,
      [](SZvCab*, const char* key, EZvCabValueType type, void* user) -> ASInt32 {
        auto* w = static_cast<SWalk*>(user);
        std::string value;
        switch (type) {
          case zvCabTypeBool: value = ZvCabGetBool(w->cab, key, false) ? "true" : "false"; break;
          case zvCabTypeInt: value = std::to_string(ZvCabGetInt(w->cab, key, 0)); break;
          // std::to_string prints a double with six decimals, so 12.5 becomes "12.500000" and a
          // difference below that precision does not show in the comparison.
          case zvCabTypeDouble: value = std::to_string(ZvCabGetDouble(w->cab, key, 0)); break;
          case zvCabTypeAtom:
          // Atoms and strings are rendered alike and told apart by the type number alone. A null
          // result becomes empty text, since a std::string must not be built from a null pointer.
          case zvCabTypeString: value = ZvCabGetStringR(w->cab, key) ? ZvCabGetStringR(w->cab, key) : ""; break;
          // Types not handled above, such as a nested cabinet, are compared by key and type but
          // not by content.
          default: value = "?"; break;
        }
        w->entries->push_back(std::string(key) + " " + std::to_string(type) + " " + value);
        // Returning 1 lets the walk go on to the next entry.
        return 1;
      },
      &walk);
  return entries;
}

// Takes its argument by value, so the caller's list keeps the cabinet's order and can still be
// used for the strict in-place comparison. Duplicates are kept.
Entries Sorted(Entries e) {
  std::sort(e.begin(), e.end());
  return e;
}

using Fill = std::function<void(SZvCab*)>;

// The fill function borrows the raw pointer while the smart pointer keeps ownership, which then
// passes to the caller.
ZvCabPtr CabOf(const Fill& fill) {
  ZvCabPtr cab(ZvCabNewInner());
  fill(cab.get());
  return cab;
}

void Atom(SZvCab* cab, const char* key, const char* name) { ZvCabPutAtom(cab, key, ASAtomFromString(name)); }

// Reads each cabinet and writes it back, into a fresh cabinet and into the
// cabinet itself: the same entries either way, and in place also the same
// order. FromCab of the written cabinet is the record read first.
template <class Record>
void ExpectCabinetsRoundTrip(const std::vector<std::pair<const char*, Fill>>& cases) {
  for (const auto& [name, fill] : cases) {
    SCOPED_TRACE(name);
    ZvCabPtr cab = CabOf(fill);
    // Must be taken before the in-place write below, which works on this same cabinet and would
    // otherwise be compared with itself.
    const Entries before = EntriesOf(cab.get());
    const Record read = Record::FromCab(cab.get());
    ZvCabPtr fresh(ZvCabNewInner());
    read.ToCab(fresh.get());
    // Sorted on both sides, because a fresh cabinet gets its entries in the order ToCab writes
    // them, which need not be the order of the source.
    EXPECT_EQ(Sorted(EntriesOf(fresh.get())), Sorted(before));
    read.ToCab(cab.get());
    // Not sorted: a ToCab that removed an unchanged key and put it back at the end would pass the
    // check above but fail here.
    EXPECT_EQ(EntriesOf(cab.get()), before);
    EXPECT_TRUE(Record::FromCab(fresh.get()) == read);
  }
}

TEST(ManualParams, AddCabinetsReadAndWrittenBackAreTheSame) {
  std::vector<std::pair<const char*, Fill>> cases = {
      {"empty", [](SZvCab*) {}},
      {"pages and placement",
       [](SZvCab* c) {
         // The range runs backwards, from 7 to 3, and has to come back that way, neither swapped
         // nor clamped.
         ZvCabPutInt(c, "FromPage", 7);
         ZvCabPutInt(c, "ToPage", 3);
         ZvCabPutDouble(c, "XOff", 12.5);
         ZvCabPutDouble(c, "YOff", -4.25);
         Atom(c, "Corner", "BR");
         Atom(c, "Rotate", "R270");
         ZvCabPutBool(c, "Crop", true);
         ZvCabPutDouble(c, "Scale", 0.5);
         // A stored false must come back as an entry. A record that wrote flags just when they are
         // true would lose this key.
         ZvCabPutBool(c, "SmartCrop", false);
       }},
      {"double-sided with the run's notes",
       [](SZvCab* c) {
         Atom(c, "AddMode", "FrontAndBack");
         Atom(c, "DoubleSideMode", "Vertical");
         ZvCabPutStringCopy(c, "BleedMode", "Ignore");
         ZvCabPutStringCopy(c, "Requires", "label");
         ZvCabPutStringCopy(c, ".GroupID", "12345678-1234-1234-1234-123456789abc");
         ZvCabPutBool(c, ".SourceIsTarget", true);
         ZvCabPutInt(c, ".OPC", 4);
         ZvCabPutBool(c, ".InRepeat", true);
         ZvCabPutStringCopy(c, ".UIMode", "Batch");
       }},
      {"defaults written out",
       [](SZvCab* c) {
         // These values equal what absent keys read as, yet they must be written back. The record
         // therefore has to remember that a key was present, not merely its value.
         ZvCabPutInt(c, "FromPage", 1);
         Atom(c, "Corner", "TL");
         Atom(c, "Rotate", "R0");
         Atom(c, "AddMode", "SingleSided");
         Atom(c, "DoubleSideMode", "None");
       }},
  };
  // The lambda copies the pointer because it runs after this loop has ended. The pointer stays
  // valid, as it refers to a string literal.
  for (const char* corner : {"TL", "TR", "BL", "BR"})
    cases.push_back({corner, [corner](SZvCab* c) { Atom(c, "Corner", corner); }});
  for (const char* rotate : {"R0", "R90", "R180", "R270", "Other"})
    cases.push_back({rotate, [rotate](SZvCab* c) { Atom(c, "Rotate", rotate); }});
  for (const char* mode : {"SingleSided", "FrontOnly", "BackOnly", "FrontAndBack"})
    cases.push_back({mode, [mode](SZvCab* c) { Atom(c, "AddMode", mode); }});
  for (const char* mirror : {"None", "Horizontal", "Vertical"})
    cases.push_back({mirror, [mirror](SZvCab* c) { Atom(c, "DoubleSideMode", mirror); }});
  ExpectCabinetsRoundTrip<SManualAddParams>(cases);
}

TEST(ManualParams, OtherRecordsCabinetsReadAndWrittenBackAreTheSame) {
  ExpectCabinetsRoundTrip<SManualStartParams>({
      {"empty", [](SZvCab*) {}},
      {"new target",
       [](SZvCab* c) {
         ZvCabPutBool(c, "NewTarget", true);
         ZvCabPutInt(c, "Sheets", 4);
         Atom(c, "DoubleSideMode", "Horizontal");
         ZvCabPutStringCopy(c, "Requires", "label");
         ZvCabPutStringCopy(c, ".UIMode", "Full");
         ZvCabPutBool(c, "NewDoc", true);
         Atom(c, "SizeOrientation", "Landscape");
       }},
      {"existing target", [](SZvCab* c) { ZvCabPutBool(c, "NewTarget", false); }},
  });
  ExpectCabinetsRoundTrip<SManualAddResult>({
      {"empty", [](SZvCab*) {}},
      {"front and back",
       [](SZvCab* c) {
         Atom(c, "PageID", "VELM_1");
         ZvCabPutStringCopy(c, "VELM_ImposeTime", "D:2026");
         Atom(c, "PageID2", "VELM_2");
         ZvCabPutStringCopy(c, "VELM_ImposeTime2", "D:2027");
       }},
  });
  ExpectCabinetsRoundTrip<SManualRepeatResult>({
      {"empty", [](SZvCab*) {}},
      {"a repeat",
       [](SZvCab* c) {
         ZvCabPutInt(c, "ManPages", 12);
         ZvCabPutInt(c, "ManFirstSheet", 2);
         ZvCabPutInt(c, "ManAddSheets", 3);
         // Zero is a real count here and has to stay apart from an absent key, which reads as -1.
         ZvCabPutInt(c, "ManOverlayedSheets", 0);
         ZvCabPutStringCopy(c, "GroupID", "g");
       }},
  });
  ExpectCabinetsRoundTrip<SManualPaletteSettings>({
      {"empty", [](SZvCab*) {}},
      {"a screen and PDF/X",
       [](SZvCab* c) {
         ZvCabPutInt(c, ".WhichScreen", 3);
         Atom(c, "PDFX", "PreserveAll");
       }},
  });
}

TEST(ManualParams, RecordsWrittenAndReadBackAreTheSame) {
  // Starts with one default record, so a record with nothing set is tested too. The loops add 4 x
  // 5 = 20 and 4 x 3 = 12 more, which makes 33.
  std::vector<SManualAddParams> adds(1);
  for (EWhichCorner corner : {kCornerTL, kCornerTR, kCornerBL, kCornerBR}) {
    for (EWhatRotate rotate : {kRotate0, kRotate90, kRotate180, kRotate270, kRotateOther}) {
      SManualAddParams p;
      p.corner = corner;
      p.rotate = rotate;
      adds.push_back(p);
    }
  }
  for (EManualAddMode mode : {kAddSingleSided, kAddFrontOnly, kAddBackOnly, kAddFrontAndBack}) {
    for (EManualMirrorMode mirror : {kMirrorNone, kMirrorHorizontal, kMirrorVertical}) {
      SManualAddParams p;
      p.addMode = mode;
      p.mirror = mirror;
      p.fromPage = 9;
      p.toPage = 2;
      p.xOff = 1.5;
      // Set explicitly to the value an absent key would read as; the same goes for sourceIsTarget
      // and sourceCopies below.
      p.yOff = 0.0;
      p.scale = 2.0;
      p.crop = true;
      p.smartCrop = true;
      p.bleedMode = std::string("Use");
      p.requiredVersion = std::string("label");
      p.groupId = std::string("g");
      p.sourceIsTarget = false;
      p.sourceCopies = 0;
      p.inRepeat = true;
      p.uiMode = std::string("None");
      adds.push_back(p);
    }
  }
  for (const SManualAddParams& p : adds) {
    ZvCabPtr cab(ZvCabNewInner());
    p.ToCab(cab.get());
    // On failure the message shows how many entries were written, which hints at whether a key was
    // dropped or misread.
    EXPECT_TRUE(SManualAddParams::FromCab(cab.get()) == p) << EntriesOf(cab.get()).size();
  }

  SManualStartParams start;
  // False is the telling value, since an absent NewTarget reads as true: a lost key would change
  // the answer.
  start.newTarget = false;
  start.sheets = 3;
  start.mirror = kMirrorVertical;
  start.newDoc = true;
  SManualAddResult added;
  added.pageId = ASAtomFromString("VELM_9");
  added.time = std::string("D:1");
  SManualRepeatResult repeated;
  repeated.pages = 0;
  repeated.groupId = std::string("g");
  SManualPaletteSettings palette;
  palette.screen = 2;
  ZvCabPtr cab(ZvCabNewInner());
  start.ToCab(cab.get());
  EXPECT_TRUE(SManualStartParams::FromCab(cab.get()) == start);
  // The one cabinet serves four record types in turn. Without emptying it, keys left by the
  // previous record could hide a key the next one failed to write.
  ZvCabMakeEmpty(cab.get());
  added.ToCab(cab.get());
  EXPECT_TRUE(SManualAddResult::FromCab(cab.get()) == added);
  ZvCabMakeEmpty(cab.get());
  repeated.ToCab(cab.get());
  EXPECT_TRUE(SManualRepeatResult::FromCab(cab.get()) == repeated);
  ZvCabMakeEmpty(cab.get());
  palette.ToCab(cab.get());
  EXPECT_TRUE(SManualPaletteSettings::FromCab(cab.get()) == palette);
}

TEST(ManualParams, AbsentKeysReadAsTheCommandsAlwaysRead) {
  ZvCabPtr empty(ZvCabNewInner());
  const SManualAddParams add = SManualAddParams::FromCab(empty.get());
  EXPECT_EQ(add.fromPage, 1);
  EXPECT_EQ(add.toPage, 1);
  EXPECT_EQ(add.corner, kCornerTL);
  EXPECT_EQ(add.rotate, kRotate0);
  EXPECT_EQ(add.xOff, 0.0);
  EXPECT_EQ(add.yOff, 0.0);
  EXPECT_EQ(add.scale, 1.0);
  EXPECT_FALSE(add.crop);
  // The plain read of an absent flag gives false, while Or lets the caller name its own fallback
  // for absence. The two checks pin both readings of one field.
  EXPECT_FALSE(add.smartCrop);
  // Undo has always taken an absent SmartCrop as on.
  EXPECT_TRUE(add.smartCrop.Or(true));
  EXPECT_EQ(add.addMode, kAddSingleSided);
  EXPECT_EQ(add.mirror, kMirrorNone);
  // Absence is not an unknown name: known turns false when a stored name is not recognised, as the
  // test for unknown names shows.
  EXPECT_TRUE(add.mirror.known);
  EXPECT_EQ(add.bleedMode.value, "");
  EXPECT_FALSE(add.sourceIsTarget);
  EXPECT_EQ(add.sourceCopies, 0);
  EXPECT_FALSE(add.inRepeat);
  // The value alone cannot tell an absent key from a stored default, so present is checked on its
  // own. FromPage reads as 1 here and is still not present.
  EXPECT_FALSE(add.groupId.present);
  EXPECT_FALSE(add.fromPage.present);
  EXPECT_FALSE(add.uiMode.present);
  // The same from no cabinet at all.
  EXPECT_TRUE(SManualAddParams::FromCab(nullptr) == add);

  const SManualStartParams start = SManualStartParams::FromCab(empty.get());
  EXPECT_TRUE(start.newTarget);
  // The palette's choice of target has always read an absent key as "existing".
  EXPECT_FALSE(start.newTarget.Or(false));
  EXPECT_EQ(start.sheets, 1);
  EXPECT_FALSE(start.newDoc);

  const SManualRepeatResult repeated = SManualRepeatResult::FromCab(empty.get());
  // Absent counts read as -1 because 0 is a valid count, which the completeness test accepts.
  EXPECT_EQ(repeated.pages, -1);
  EXPECT_EQ(repeated.firstSheet, -1);
  EXPECT_EQ(repeated.addSheets, -1);
  EXPECT_EQ(repeated.overlaid, -1);
  EXPECT_EQ(SManualPaletteSettings::FromCab(empty.get()).screen, 1);
  EXPECT_EQ(SManualPaletteSettings::FromCab(empty.get()).pdfx, ASAtomNull);
}

TEST(ManualParams, UnknownNamesReadAsTheFirstValueAndStayAsStored) {
  ZvCabPtr cab = CabOf([](SZvCab* c) {
    // One unknown name is stored as an atom and the next as a string, so both stored forms must
    // survive the write-back.
    Atom(c, "Corner", "Middle");
    ZvCabPutStringCopy(c, "DoubleSideMode", "Diagonal");
    Atom(c, "BleedMode", "Ignore");  // an atom, as the bleed question stores it
  });
  const Entries before = EntriesOf(cab.get());
  SManualAddParams p = SManualAddParams::FromCab(cab.get());
  EXPECT_EQ(p.corner, kCornerTL);
  // The value falls back to the first corner, and known records that it did. Code that looks at
  // the value alone cannot tell "Middle" from "TL".
  EXPECT_FALSE(p.corner.known);
  EXPECT_EQ(p.mirror, kMirrorNone);
  EXPECT_FALSE(p.mirror.known);
  EXPECT_EQ(p.bleedMode.value, "Ignore");
  // Nothing was changed since reading, so "Middle" and "Diagonal" must remain. Writing the
  // fallback values would replace them with TL and None.
  p.ToCab(cab.get());
  EXPECT_EQ(EntriesOf(cab.get()), before);
  // A changed value is written in its own form; one made absent goes.
  p.corner = kCornerBR;
  // Clear makes the field absent, and writing an absent field removes its key from the cabinet.
  p.mirror.Clear(kMirrorNone);
  p.fromPage = 5;
  p.ToCab(cab.get());
  // Corner becomes the atom BR, DoubleSideMode is gone and FromPage is new with the integer type
  // 2. BleedMode was not touched, so it keeps the atom type 3 instead of turning into a string.
  EXPECT_EQ(Sorted(EntriesOf(cab.get())), (Entries{"BleedMode 3 Ignore", "Corner 3 BR", "FromPage 2 5"}));
}

TEST(ManualParams, CompletenessOfARepeatResult) {
  struct Case {
    const char* name;
    Fill fill;
    bool complete;
  } const cases[] = {
      {"all there",
       [](SZvCab* c) {
         // Zeros throughout are complete: what counts is that the keys are there with the right
         // type and are not negative.
         for (const char* key : {"ManPages", "ManFirstSheet", "ManAddSheets", "ManOverlayedSheets"})
           ZvCabPutInt(c, key, 0);
         ZvCabPutStringCopy(c, "GroupID", "g");
       },
       true},
      {"no group",
       [](SZvCab* c) {
         for (const char* key : {"ManPages", "ManFirstSheet", "ManAddSheets", "ManOverlayedSheets"})
           ZvCabPutInt(c, key, 0);
       },
       false},
      {"a count stored as a real",
       [](SZvCab* c) {
         for (const char* key : {"ManPages", "ManFirstSheet", "ManAddSheets"}) ZvCabPutInt(c, key, 0);
         // The value is 0 as in the complete case, so the stored type alone makes the result
         // incomplete.
         ZvCabPutDouble(c, "ManOverlayedSheets", 0);
         ZvCabPutStringCopy(c, "GroupID", "g");
       },
       false},
      {"a negative count",
       [](SZvCab* c) {
         for (const char* key : {"ManPages", "ManFirstSheet", "ManAddSheets"}) ZvCabPutInt(c, key, 0);
         // Uses -2 rather than -1, so a check that merely looked for the absent reading of -1
         // would not pass.
         ZvCabPutInt(c, "ManOverlayedSheets", -2);
         ZvCabPutStringCopy(c, "GroupID", "g");
       },
       false},
  };
  for (const Case& c : cases) {
    ZvCabPtr cab = CabOf(c.fill);
    EXPECT_EQ(SManualRepeatResult::IsComplete(cab.get()), c.complete) << c.name;
  }
  EXPECT_FALSE(SManualRepeatResult::IsComplete(nullptr));
}

// The managers' defaults and the state's first settings are stored in
// histories and sequences: their entries, types and order stay as they are.
TEST(ManualParams, DefaultsKeepTheirStoredForm) {
  UseEnglishMessages();
  ZvCabPtr add(NewCmdMgrForManualImpositionAdd());
  // The type numbers are part of the stored form: the offsets and the scale are reals (4) even
  // where the value is whole, while Sheets below is an integer (2).
  EXPECT_EQ(
      Sorted(EntriesOf(ZvCabGetCab(add.get(), "DefaultParams"))),
      Sorted({"XOff 4 0.000000", "YOff 4 0.000000", "Corner 3 TL", "Rotate 3 R0", "Crop 1 false", "Scale 4 1.000000"}));
  ZvCabPtr start(NewCmdMgrForManualImpositionStart());
  EXPECT_EQ(Sorted(EntriesOf(ZvCabGetCab(start.get(), "DefaultParams"))), Sorted({"NewTarget 1 true", "Sheets 2 1"}));
}

TEST(PeelOffParams, InteractiveRoundTrips) {
  // The expected record and the expected answer are separate, because an absent key and a stored
  // true both answer true but are different states to write back.
  struct Case {
    const char* name;
    Fill fill;
    SPeelOffParams expected;
    bool interactive;
  } const cases[] = {
      {"absent", [](SZvCab*) {}, SPeelOffParams{}, true},
      {"on", [](SZvCab* c) { ZvCabPutBool(c, "Interactive", true); }, SPeelOffParams{true}, true},
      {"off", [](SZvCab* c) { ZvCabPutBool(c, "Interactive", false); }, SPeelOffParams{false}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZvCabPtr cab = CabOf(c.fill);
    // Added before the entries are recorded, so the in-place check below also proves that ToCab
    // keeps a key this record does not own.
    ZvCabPutInt(cab.get(), "First", 2);  // a page-range entry, left alone
    const Entries before = EntriesOf(cab.get());
    const SPeelOffParams read = SPeelOffParams::FromCab(cab.get());
    EXPECT_TRUE(read == c.expected);
    EXPECT_EQ(read.Interactive(), c.interactive);
    read.ToCab(cab.get());
    EXPECT_EQ(EntriesOf(cab.get()), before);
    ZvCabPtr fresh(ZvCabNewInner());
    // The opposite direction: starts from the record built by hand, so an error in reading cannot
    // cancel out the same error in writing.
    c.expected.ToCab(fresh.get());
    EXPECT_TRUE(SPeelOffParams::FromCab(fresh.get()) == c.expected);
  }
}

}  // namespace
