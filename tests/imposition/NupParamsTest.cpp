// The n-up parameters: reading them into the n-up record (fixed-point
// conversion clamped on both sides, gutter lists, switched-off margins, atom
// fallbacks), writing them back, the defaults and the "Requires" label, and
// the keys the wizard's elements export.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "core/cabinet/ZvCab.h"
#include "core/cabinet/ZvCabHelpers.h"
#include "core/xml/ZvCabXML.h"
#include "dialogs/ZvCtlDescription.h"
#include "dialogs/ZvCtlTypes.h"
#include "engine/ImposeParamRanges.h"
#include "imposition/NupParams.h"
#include "imposition/NupWizard.h"
#include "pdf/pagesizes/PageSizeCab.h"
#include "shell/GeneralPrefs.h"
#include "PdfTestSupport.h"
#include "tests/core/CabinetTestSupport.h"

namespace {

// As 16.16 fixed-point numbers these two are just under 32768 points and exactly -32768 points.
// The minimum is built by subtraction because 2147483648 does not fit an int, so it cannot be
// written as a plain int literal and negated.
constexpr ASInt32 kMaxFixed = 2147483647;
constexpr ASInt32 kMinFixed = -2147483647 - 1;

// The tests share one way of reading a cabinet, so each of them only has to fill in the keys it is
// about.
class NupParams : public ::testing::Test {
 protected:
  void SetUp() override { UseEnglishMessages(); }
  // Reads into a fresh record that already holds the defaults, so no field carries over from an
  // earlier read. The sheet size is not asked for, which lets cabinets without a "Page" key
  // succeed. The cabinet is not const because reading may clamp stored values in place. keepUnused
  // decides whether switched-off margins and marks still reach the record.
  SNupInfo Read(SZvCab* params, bool keepUnused = false) {
    SNupInfo info{};
    NupInfoSetDefault(&info);
    EXPECT_TRUE(ZvCabToNupSpacing(params, &info, false, false, keepUnused));
    return info;
  }
};

// The conversion multiplies by 65536, drops the fraction and saturates at the ends of 32 bits. For
// example -7.25 gives -475136, while 40000 would give 2621440000, which is above the maximum and
// becomes kMaxFixed. NaN has no nearest limit and reads as 0.
TEST_F(NupParams, MarginsBecomeFixedPointClampedOnBothSides) {
  struct Case {
    double points;
    ASInt32 fixed;
    // clang-format off
  } cases[] = {
      {0, 0},
      {10, 10 * 65536},
      {0.5, 32768},
      {-7.25, -475136},
      {1.0 / 65536.0 * 1.9, 1},            // truncated toward zero
      {-1.0 / 65536.0 * 1.9, -1},          // toward zero on the negative side too
      {32767.99, static_cast<ASInt32>(32767.99 * 65536.0)},
      {40000, kMaxFixed},                  // the largest fixed value, not a wrapped one
      {-40000, kMinFixed},
      {1e300, kMaxFixed},
      {-1e300, kMinFixed},
      {std::numeric_limits<double>::infinity(), kMaxFixed},
      {std::numeric_limits<double>::quiet_NaN(), 0},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.points);
    ZvCabPtr params(ZvCabNewInner());
    // Without this switch the margins and gutters would all read as 0, whatever is stored.
    ZvCabPutBool(params.get(), "UseMgn", true);
    for (const char* key : {"LMgn", "RMgn", "TMgn", "BMgn"}) ZvCabPutDouble(params.get(), key, c.points);
    const double gap = c.points;
    // A list of one gutter, stored from the same value as the margins, so that both conversions
    // can be held to the same expected number.
    ZvCabPutDoubleArray(params.get(), "HSpace", &gap, 1);
    SNupInfo info = Read(params.get());
    EXPECT_EQ(info.spacing.leftMargin, c.fixed);
    EXPECT_EQ(info.spacing.rightMargin, c.fixed);
    EXPECT_EQ(info.spacing.topMargin, c.fixed);
    EXPECT_EQ(info.spacing.bottomMargin, c.fixed);
    // Gutters pass through the list's text form (four decimals).
    if (!std::isinf(c.points) && !std::isnan(c.points) && std::fabs(c.points) < 1e15 && std::fabs(c.points) > 1e-3) {
      // The guard leaves out values the text form cannot carry. 1.9 / 65536 is about 0.000029,
      // which four decimals turn into 0, while the margin correctly reads as 1. The rows of 40000
      // and -40000 do get here, so clamping is checked for gutters too.
      EXPECT_EQ(info.spacing.hGaps[0], c.fixed);
    }
  }
}

TEST_F(NupParams, DoublesToIntegersClampOnBothSides) {
  struct Case {
    double value;
    ASInt32 expected;
    // clang-format off
  } cases[] = {
      {0, 0}, {2.9, 2}, {-2.9, -2}, {2147483646.5, 2147483646}, {3e9, kMaxFixed}, {-3e9, kMinFixed},
      {std::numeric_limits<double>::infinity(), kMaxFixed}, {-std::numeric_limits<double>::infinity(), kMinFixed},
      {std::numeric_limits<double>::quiet_NaN(), 0},
  };
  // clang-format on
  for (const Case& c : cases) EXPECT_EQ(NupClampToInt(c.value), c.expected) << c.value;
}

// A gutter list is text with numbers separated by spaces. The count never drops to 0 in these
// cases: an absent or empty list reads as one gutter of 0, so index 0 can be read. At most 30
// numbers are kept, and reading stops at the first thing that is not a number, keeping those
// before it.
TEST_F(NupParams, GutterLists) {
  struct Case {
    const char* name;
    const char* text;  // null: absent
    ASInt32 count;
    ASInt32 first, last;
    // clang-format off
  } cases[] = {
      {"absent", nullptr, 1, 0, 0},
      {"empty", "", 1, 0, 0},
      {"two gutters", "10 20 ", 2, 10 * 65536, 20 * 65536},
      {"31 numbers keep the first 30",
       "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 26 27 28 29 30 31 ", 30, 65536,
       30 * 65536},
      {"a bad tail keeps what was read", "5 x", 1, 5 * 65536, 5 * 65536},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZvCabPtr params(ZvCabNewInner());
    ZvCabPutBool(params.get(), "UseMgn", true);
    // A null text leaves the key out altogether, which is a different case from storing an empty
    // list.
    if (c.text) ZvCabPutStringCopy(params.get(), "HSpace", c.text);
    SNupInfo info = Read(params.get());
    EXPECT_EQ(info.spacing.hGapCount, c.count);
    EXPECT_EQ(info.spacing.hGaps[0], c.first);
    // The last kept entry shows where the list was cut: with 31 numbers the count is 30, and index
    // 29 holds 30 points, not 31.
    EXPECT_EQ(info.spacing.hGaps[c.count - 1], c.last);
    // "VSpace" is never stored here, so the vertical list must keep its single gutter of 0 however
    // long the horizontal one is.
    EXPECT_EQ(info.spacing.vGapCount, 1);
    EXPECT_EQ(info.spacing.vGaps[0], 0);
  }
}

// "UseMgn" governs more than the margins: with it off, the gutters, crop marks and frames also
// count as nothing in the record made for a run. Only the record is affected, so switching it on
// again brings the stored values back.
TEST_F(NupParams, SwitchedOffMarginsCountAsNothingButStayStored) {
  ZvCabPtr params(ZvCabNewInner());
  ZvCabPutBool(params.get(), "UseMgn", false);
  for (const char* key : {"LMgn", "RMgn", "TMgn", "BMgn"}) ZvCabPutDouble(params.get(), key, 12);
  ZvCabPutStringCopy(params.get(), "HSpace", "5 6 ");
  ZvCabPutStringCopy(params.get(), "VSpace", "7 ");
  ZvCabPutBool(params.get(), "CropMarks", true);
  ZvCabPutBool(params.get(), "Frames", true);
  SNupInfo run = Read(params.get());
  EXPECT_EQ(run.spacing.leftMargin, 0);
  EXPECT_EQ(run.spacing.bottomMargin, 0);
  // The two stored gutters collapse to the single gutter of 0 that an absent list gives, not to
  // two gutters of 0.
  EXPECT_EQ(run.spacing.hGapCount, 1);
  EXPECT_EQ(run.spacing.hGaps[0], 0);
  EXPECT_EQ(run.spacing.vGaps[0], 0);
  EXPECT_EQ(run.spacing.cropMarks, 0);
  EXPECT_EQ(run.spacing.frames, 0);
  // The parameters themselves are untouched.
  EXPECT_EQ(ZvCabGetDouble(params.get(), "LMgn", 0), 12);
  EXPECT_TRUE(ZvCabGetBool(params.get(), "CropMarks", false));
  // The wizard keeps them while it runs.
  SNupInfo kept = Read(params.get(), true);
  // With keepUnused the same cabinet gives 12 * 65536 = 786432 and both gutters, although "UseMgn"
  // is still off.
  EXPECT_EQ(kept.spacing.leftMargin, 12 * 65536);
  EXPECT_EQ(kept.spacing.hGapCount, 2);
  EXPECT_EQ(kept.spacing.cropMarks, 1);
}

// Unknown names do not make the read fail: an unknown orientation becomes "Best" and an unknown
// scaling becomes "ToFit".
TEST_F(NupParams, AtomsFallBackAndAreWrittenInTheirCurrentForm) {
  struct Case {
    const char* orientation;
    const char* scaling;
    ASInt32 readOrientation, readScaling;
    const char* writtenOrientation;
    const char* writtenScaling;
    // clang-format off
  } cases[] = {
      {"Tall", "ToFit", kNupTall, kNupToFit, "Tall", "ToFit"},
      {"Wide", "Fixed", kNupWide, kNupFixed, "Wide", "Fixed"},
      {"Best", "AcroFixed", kNupBest, kNupFixed, "Best", "Fixed"},  // AcroFixed is read as Fixed
      {"Sideways", "Whatever", kNupBest, kNupToFit, "Best", "ToFit"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.orientation);
    ZvCabPtr params(ZvCabNewInner());
    ZvCabPutAtom(params.get(), "PageOrientation", ASAtomFromString(c.orientation));
    ZvCabPutAtom(params.get(), "DoScaling", ASAtomFromString(c.scaling));
    SNupInfo info = Read(params.get());
    EXPECT_EQ(info.orientation, c.readOrientation);
    EXPECT_EQ(info.scaling, c.readScaling);
    // Writing into the cabinet that was read replaces the old names, so "AcroFixed" leaves as
    // "Fixed" and "Sideways" as "Best". A value that was not understood is therefore not preserved
    // by this route.
    ZvCabFromNupSpacing(params.get(), &info);
    EXPECT_STREQ(ZvCabGetStringR(params.get(), "PageOrientation"), c.writtenOrientation);
    EXPECT_STREQ(ZvCabGetStringR(params.get(), "DoScaling"), c.writtenScaling);
  }
}

// A key held with another type reads as set, to what the getters answer for
// it (the default); a name reads from an atom or a string, and written back
// it is an atom. A record writes only its set fields: the others' keys stay.
TEST_F(NupParams, KeysOfAnotherTypeReadAsSetToTheDefault) {
  ZvCabPtr params(ZvCabNewInner());
  // The values are picked so that converting them would give a different answer from the default.
  // An int 0 would convert to false, yet newDoc reads true; an int 1 would convert to a scale of
  // 1.0, yet 0.7 is read; a double of 3 would convert to 3, yet fitAcross reads 0.
  ZvCabPutInt(params.get(), "NewDoc", 0);
  ZvCabPutInt(params.get(), "Trim", 1);
  ZvCabPutInt(params.get(), "FixedScale", 1);
  ZvCabPutDouble(params.get(), "FitAcross", 3);
  ZvCabPutStringCopy(params.get(), "PageOrientation", "Wide");
  // A null atom holds no name, so the field stays unset instead of being set to an empty one.
  ZvCabPutAtom(params.get(), "DoubleSideMode", ASAtomNull);
  // Gutter lists are read from strings only, unlike names, which also come from atoms. This key is
  // present but leaves its field unset.
  ZvCabPutAtom(params.get(), "HSpace", ASAtomFromString("12 "));
  const SNupParams p = SNupParams::FromCab(params.get());
  EXPECT_EQ(p.newDoc, true);
  EXPECT_EQ(p.trim, false);
  EXPECT_EQ(p.fixedScale, 0.7);
  EXPECT_EQ(p.fitAcross, 0);
  EXPECT_EQ(p.pageOrientation, "Wide");
  EXPECT_FALSE(p.doubleSideMode.has_value());
  EXPECT_FALSE(p.hSpace.has_value());
  // This key was never stored. Unset fields are how the record tells an absent key from one that
  // holds the default.
  EXPECT_FALSE(p.useScale.has_value());

  // This record starts with every field unset, so writing it changes two keys and works as a
  // partial update of the cabinet.
  SNupParams change;
  change.pageOrientation = "Tall";
  change.useScale = true;
  change.ToCab(params.get());
  // The key held a string before. Writing the name replaces both its value and its type.
  EXPECT_EQ(ZvCabGetType(params.get(), "PageOrientation"), zvCabTypeAtom);
  EXPECT_STREQ(ZvCabGetStringR(params.get(), "PageOrientation"), "Tall");
  // The three keys checked for type here still have the types they were stored with, so the write
  // neither removed nor converted what it had no value for.
  EXPECT_EQ(ZvCabGetType(params.get(), "NewDoc"), zvCabTypeInt);
  EXPECT_EQ(ZvCabGetType(params.get(), "DoubleSideMode"), zvCabTypeAtom);
  EXPECT_EQ(ZvCabGetType(params.get(), "HSpace"), zvCabTypeAtom);
  EXPECT_TRUE(ZvCabGetBool(params.get(), "UseScale", false));
}

// "Vertical" sets both flags: the sides are paired, and the mirroring is vertical. "Horizontal"
// sets only the pairing. An unknown mode behaves like "None" or an absent key.
TEST_F(NupParams, DoubleSideModes) {
  struct Case {
    const char* mode;  // null: absent
    ASInt16 pairs, vertical;
  } cases[] = {{nullptr, 0, 0}, {"None", 0, 0}, {"Horizontal", 1, 0}, {"Vertical", 1, 1}, {"Diagonal", 0, 0}};
  for (const Case& c : cases) {
    ZvCabPtr params(ZvCabNewInner());
    if (c.mode) ZvCabPutAtom(params.get(), "DoubleSideMode", ASAtomFromString(c.mode));
    SNupInfo info = Read(params.get());
    EXPECT_EQ(info.spacing.mirroredPairs, c.pairs) << (c.mode ? c.mode : "absent");
    EXPECT_EQ(info.spacing.mirrorVertical, c.vertical) << (c.mode ? c.mode : "absent");
  }
}

// The fourth argument of ZvCabToNupSpacing makes a sheet size compulsory. The default parameters
// hold none, so such a read fails until "Page" is stored.
TEST_F(NupParams, ASheetSizeIsNeededOnlyWhenAsked) {
  ZvCabPtr params(NupDefaultParams());
  EXPECT_FALSE(ZvCabKnown(params.get(), "Page"));
  SNupInfo info{};
  NupInfoSetDefault(&info);
  EXPECT_FALSE(ZvCabToNupSpacing(params.get(), &info, false, true, false));
  // The same record is used again after the failed read. Without the demand the read succeeds, and
  // hasTemplate tells that no size was found.
  EXPECT_TRUE(ZvCabToNupSpacing(params.get(), &info, false, false, false));
  EXPECT_EQ(info.hasTemplate, 0);
  ZvCabPutCab(params.get(), "Page", NewPageSizeCabBlankPoints(nullptr, true, 612, 792));
  ASSERT_TRUE(ZvCabToNupSpacing(params.get(), &info, false, true, false));
  EXPECT_EQ(info.hasTemplate, 1);
  // The size is held in fixed point like the margins: 612 * 65536 = 40108032.
  EXPECT_EQ(info.templateInfo.blankWidth, 612 * 65536);
  // Written back, the size survives.
  ZvCabPtr out(ZvCabNewInner());
  ZvCabFromNupSpacing(out.get(), &info);
  // A second record is used so that the height checked below can only have come from the written
  // cabinet.
  SNupInfo again{};
  NupInfoSetDefault(&again);
  ASSERT_TRUE(ZvCabToNupSpacing(out.get(), &again, false, true, false));
  EXPECT_EQ(again.templateInfo.blankHeight, 792 * 65536);
}

// The fallbacks handed to the getters differ from the expected values, as with true for a switch
// that should be false or 0 for a count that should be 2. A key missing from the defaults
// therefore fails the test instead of passing by way of its fallback.
TEST_F(NupParams, DefaultsHoldEveryKeyOfTheRecord) {
  ZvCabPtr params(NupDefaultParams());
  EXPECT_TRUE(ZvCabGetBool(params.get(), "NewDoc", false));
  EXPECT_FALSE(ZvCabGetBool(params.get(), "UseScale", true));
  EXPECT_FALSE(ZvCabGetBool(params.get(), "UseMgn", true));
  EXPECT_FALSE(ZvCabGetBool(params.get(), "CropMarks", true));
  EXPECT_EQ(ZvCabGetInt(params.get(), "FitAcross", 0), 2);
  EXPECT_EQ(ZvCabGetInt(params.get(), "FitDown", 0), 2);
  EXPECT_DOUBLE_EQ(ZvCabGetDouble(params.get(), "FixedScale", 0), 0.7);
  EXPECT_STREQ(ZvCabGetStringR(params.get(), "PageOrientation"), "Best");
  EXPECT_STREQ(ZvCabGetStringR(params.get(), "DoScaling"), "ToFit");
  EXPECT_STREQ(ZvCabGetStringR(params.get(), "SheetAlign"), "TL");
  EXPECT_STREQ(ZvCabGetString(params.get(), "HSpace"), "0 ");
  EXPECT_STREQ(ZvCabGetStringR(params.get(), "CropStyle"), "Corners");
  EXPECT_NEAR(ZvCabGetDouble(params.get(), "CropDist", 0), 10.0, 1e-4);
  EXPECT_NEAR(ZvCabGetDouble(params.get(), "CropLength", 0), 20.0, 1e-4);
  EXPECT_NEAR(ZvCabGetDouble(params.get(), "CropWidth", 0), 0.3, 1e-4);
}

// The label depends on the double-side mode and on "EvenMirrorVertical" together. With both in
// play, as in the last row, the label belonging to "Vertical" is written and not the one that even
// mirroring alone gives.
TEST_F(NupParams, RequiresLabel) {
  struct Case {
    const char* mode;
    bool evenMirror;
    const char* label;  // null: none
    // clang-format off
  } cases[] = {
      {"None", false, nullptr},
      {"None", true, "vf3alphabase[VF 3.0/VBF 3.0 alpha]"},
      {"Vertical", true, "vf5base2[VF 5.0/VBF 5.0 alpha]"},
  };
  // clang-format on
  for (const Case& c : cases) {
    ZvCabPtr params(ZvCabNewInner());
    ZvCabPutAtom(params.get(), "DoubleSideMode", ASAtomFromString(c.mode));
    ZvCabPutBool(params.get(), "EvenMirrorVertical", c.evenMirror);
    NupSetRequires(params.get());
    const char* label = ZvCabGetString(params.get(), "Requires");
    // When nothing special is needed no label is stored at all, so the getter answers null and not
    // an empty string.
    if (c.label) EXPECT_STREQ(label, c.label);
    else EXPECT_EQ(label, nullptr);
  }
}

// Each key has its own lower and upper limit, and a stored value outside them is replaced by the
// nearer one: "FitAcross" of 1000000 becomes 100 and -5 becomes 0. NaN is near neither limit and
// takes the lower one, 0.01 for "FixedScale".
TEST_F(NupParams, StoredValuesBeyondTheDialogsRangesAreClampedPerKey) {
  struct Case {
    const char* key;
    bool integer;
    double stored;
    double used;
    // clang-format off
  } cases[] = {
      {"FitAcross", true, 1000000, 100},  {"FitAcross", true, -5, 0},       {"FitAcross", true, 7, 7},
      {"FitDown", true, 2147483647, 100}, {"FixedScale", false, -1, 0.01},  {"FixedScale", false, 1e300, 100},
      {"FixedScale", false, std::numeric_limits<double>::quiet_NaN(), 0.01}, {"FixedScale", false, 0.7, 0.7},
      {"Margin", false, -1e300, 0},       {"Margin", false, 1e300, 1440},   {"Margin", false, 18, 18},
      {"PagesPerSig", true, -4, 0},       {"PagesPerSig", true, 1 << 30, 1000},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " " + std::to_string(c.stored));
    ZvCabPtr params(ZvCabNewInner());
    if (c.integer) ZvCabPutInt(params.get(), c.key, static_cast<ASInt32>(c.stored));
    else ZvCabPutDouble(params.get(), c.key, c.stored);
    ZvCabPutInt(params.get(), "Other", 1000000);  // keys without a range stay as they are
    // It has to exist before the clamp runs, since it gathers the reports made from then on.
    ReportCollector reports;
    // Returns how many keys were changed. Each case stores one key with a range, so the answer is
    // 0 or 1, and each change comes with one report.
    const int changed = ImposeParamsClamp(params.get(), true);
    // NaN compares unequal to everything, so the NaN row counts as out of range without a special
    // case.
    const bool inRange = c.used == c.stored;
    EXPECT_EQ(changed, inRange ? 0 : 1);
    if (c.integer) {
      EXPECT_EQ(ZvCabGetInt(params.get(), c.key, -99), static_cast<ASInt32>(c.used));
    } else {
      EXPECT_EQ(ZvCabGetDouble(params.get(), c.key, -99), c.used);
    }
    EXPECT_EQ(ZvCabGetInt(params.get(), "Other", 0), 1000000);
    // The test must stop here on a mismatch, because the text of the first report is read next.
    ASSERT_EQ(reports.reports.size(), inRange ? 0u : 1u);
    if (!inRange) {
      // The report has to name the key in quotes so that a user can tell which stored value was
      // replaced.
      EXPECT_NE(reports.reports[0].find(std::string("\"") + c.key + "\""), std::string::npos) << reports.reports[0];
    }
  }

  // Reading the n-up parameters clamps them in place for every later reader.
  ZvCabPtr params(ZvCabNewInner());
  ZvCabPutInt(params.get(), "FitAcross", 1000000);
  SNupInfo info = Read(params.get());
  EXPECT_EQ(info.fitAcross, 100);
  // The cabinet itself now holds 100, not just the record, so code that reads the key directly
  // later gets the same number as the layout.
  EXPECT_EQ(ZvCabGetInt(params.get(), "FitAcross", 0), 100);
  // The dialogs take their limits from the same table.
  ASSERT_NE(ImposeParamRange("FitAcross"), nullptr);
  EXPECT_EQ(ImposeParamRange("FitAcross")->maximum, 100);
  // The n-up margins have no entry in the table, although "Margin" has one. A huge "LMgn" is
  // instead limited when it is turned into fixed point.
  EXPECT_EQ(ImposeParamRange("LMgn"), nullptr);
}

// The typed parameters: a cabinet read and written back into an empty one is
// the cabinet it was (keys absent stay absent), and a record written and read
// back is the record it was; absent keys read as the commands' defaults.
TEST_F(NupParams, TypedParametersRoundTrip) {
  struct Case {
    const char* name;
    // The lambdas below capture nothing, which is what lets them convert to a plain function
    // pointer.
    void (*fill)(SZvCab* cab);
  } cases[] = {
      {"empty", [](SZvCab*) {}},
      {"defaults",
       [](SZvCab* cab) {
         ZvCabPtr defaults(NupDefaultParams());
         // The defaults pass through the record before they count as stored. The cabinet then
         // holds only what the record writes, so default keys that the record has no field for
         // cannot upset the comparison.
         SNupParams::FromCab(defaults.get()).ToCab(cab);
       }},
      {"every switch on",
       [](SZvCab* cab) {
         for (const char* key : {"NewDoc", "ExactFit", "UseScale", "UseMgn", "Trim", "CropMarks", "Frames",
                                 "EvenMirrorHorizontal", "EvenMirrorVertical", "SheetAlignIndependent", "Interactive"})
           ZvCabPutBool(cab, key, true);
       }},
      {"every switch off",
       [](SZvCab* cab) {
         // A switch stored as false must come back as a stored false and not be dropped. For
         // "NewDoc" the difference matters, since an absent key reads as true.
         for (const char* key : {"NewDoc", "ExactFit", "UseScale", "UseMgn", "Trim", "CropMarks", "Frames",
                                 "EvenMirrorHorizontal", "EvenMirrorVertical", "SheetAlignIndependent", "Interactive"})
           ZvCabPutBool(cab, key, false);
       }},
      {"numbers",
       [](SZvCab* cab) {
         ZvCabPutDouble(cab, "LMgn", 1.5);
         ZvCabPutDouble(cab, "RMgn", 2.25);
         // Zeros such as this one and "FitDown" below are real values and must be written back,
         // not taken for unset.
         ZvCabPutDouble(cab, "TMgn", 0);
         ZvCabPutDouble(cab, "BMgn", 72);
         ZvCabPutDouble(cab, "FixedScale", 0.45);
         ZvCabPutInt(cab, "FitAcross", 3);
         ZvCabPutInt(cab, "FitDown", 0);
         ZvCabPutInt(cab, "UIVer", 2);
         ZvCabPutStringCopy(cab, "HSpace", "12 6 ");
         ZvCabPutStringCopy(cab, "VSpace", "0 ");
       }},
      {"tall, fixed, horizontal, centred",
       [](SZvCab* cab) {
         ZvCabPutAtom(cab, "PageOrientation", ASAtomFromString("Tall"));
         ZvCabPutAtom(cab, "DoScaling", ASAtomFromString("Fixed"));
         ZvCabPutAtom(cab, "DoubleSideMode", ASAtomFromString("Horizontal"));
         ZvCabPutAtom(cab, "SheetAlign", ASAtomFromString("C"));
       }},
      {"wide, the older fixed, vertical",
       [](SZvCab* cab) {
         ZvCabPutAtom(cab, "PageOrientation", ASAtomFromString("Wide"));
         // The typed record keeps the name as it was stored, so "AcroFixed" must be written back
         // unchanged. This differs from ZvCabFromNupSpacing, which writes "Fixed" for it.
         ZvCabPutAtom(cab, "DoScaling", ASAtomFromString("AcroFixed"));
         ZvCabPutAtom(cab, "DoubleSideMode", ASAtomFromString("Vertical"));
       }},
      {"best, to fit, single-sided",
       [](SZvCab* cab) {
         ZvCabPutAtom(cab, "PageOrientation", ASAtomFromString("Best"));
         ZvCabPutAtom(cab, "DoScaling", ASAtomFromString("ToFit"));
         ZvCabPutAtom(cab, "DoubleSideMode", ASAtomFromString("None"));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZvCabPtr stored(ZvCabNewInner());
    c.fill(stored.get());
    const SNupParams read = SNupParams::FromCab(stored.get());
    ZvCabPtr written(ZvCabNewInner());
    read.ToCab(written.get());
    // Comparing the XML text covers the whole cabinet at once, so a key that was added, lost or
    // altered on the way shows up.
    EXPECT_EQ(ZvCabToXMLString(written.get()), ZvCabToXMLString(stored.get()));
    // The second half of the round trip: reading the written cabinet must give the same set and
    // unset fields again.
    EXPECT_TRUE(SNupParams::FromCab(written.get()) == read);
  }

  // Absent keys read as the values the commands have always taken for them.
  const SNupParams none = SNupParams::FromCab(nullptr);
  // A null cabinet is accepted and leaves every field unset. The fields are optional, and the
  // methods of the same meaning put the default in place of a missing value.
  EXPECT_TRUE(none.NewDoc());
  EXPECT_FALSE(none.UseScale() || none.UseMargins() || none.Trim() || none.CropMarks() || none.Frames() ||
               none.ExactFit() || none.Interactive());
  EXPECT_EQ(none.FixedScale(), 0.7);
  // An absent key means 0, while the default parameters store 2. The two kinds of default are not
  // interchangeable.
  EXPECT_EQ(none.FitAcross(), 0);
  EXPECT_EQ(none.Orientation(), kNupBest);
  EXPECT_EQ(none.Scaling(), kNupToFit);
  EXPECT_EQ(none.DoubleSide(), kNupSidesNone);
  // Here an unset list is empty, whereas ZvCabToNupSpacing turns the same absence into one gutter
  // of 0.
  EXPECT_TRUE(none.HGaps().empty());

  // A record with every field set survives a write and a read.
  SNupParams full;
  // Set to false because true is what an absent key reads as, so losing the value would be
  // noticed.
  full.newDoc = false;
  full.exactFit = full.useScale = full.useMargins = full.trim = full.cropMarks = full.frames = true;
  full.evenMirrorHorizontal = full.evenMirrorVertical = full.sheetAlignIndependent = full.interactive = true;
  // The margins and the two counts all differ within their group, so two fields swapped between
  // reading and writing would break the equality below.
  full.leftMargin = 1;
  full.rightMargin = 2;
  full.topMargin = 3;
  full.bottomMargin = 4;
  full.fixedScale = 0.5;
  full.fitAcross = 4;
  full.fitDown = 5;
  full.uiVersion = 2;
  full.pageOrientation = "Wide";
  full.doScaling = "Fixed";
  full.doubleSideMode = "Vertical";
  full.sheetAlign = "BR";
  full.SetHGaps({12, 6.5});
  // Setting an empty list is not the same as leaving it unset: it is stored as a single gutter of
  // 0, which is what VGaps answers below.
  full.SetVGaps({});
  ZvCabPtr cab(ZvCabNewInner());
  full.ToCab(cab.get());
  EXPECT_TRUE(SNupParams::FromCab(cab.get()) == full);
  EXPECT_EQ(full.HGaps(), (std::vector<double>{12, 6.5}));
  EXPECT_EQ(full.VGaps(), (std::vector<double>{0}));
  EXPECT_EQ(full.Scaling(), kNupFixed);
  EXPECT_EQ(full.DoubleSide(), kNupSidesVertical);
}

// Every key an element of the wizard's pages or of its dialogs exports is one
// the record reads, so that nothing a user sets is lost on the way to the
// run; the sheet size is the one key another module reads. Both commands, in
// the standard and the classic interface (which leaves elements out).
TEST_F(NupParams, EveryKeyTheWizardExportsIsReadByTheRecord) {
  // Saves the three global switches when it is created and puts them back when it goes out of
  // scope. This also happens when an ASSERT leaves the test early, so the tests that follow do not
  // run in the classic interface by accident.
  struct SClassicSwitches {
    ASInt16 classic = gVFClassic, classic2 = gVFClassic2, classic4 = gVFClassic4;
    ~SClassicSwitches() {
      gVFClassic = classic;
      gVFClassic2 = classic2;
      gVFClassic4 = classic4;
    }
  } restore;
  const std::set<std::string> readElsewhere = {NupKey::kPage};
  ZvCabPtr values(ZvCabNewInner());
  ZvCabPutAtom(values.get(), NupKey::kDoubleSideMode, ASAtomFromString("None"));  // the mirroring rows show
  for (const ASInt16 classic : {0, 1}) {
    // The switches are set before the dialogs are built, because they decide which elements get
    // created.
    gVFClassic = gVFClassic2 = gVFClassic4 = classic;
    for (const bool stepAndRepeat : {false, true}) {
      std::vector<ZvCtlDialogPtr> dialogs;
      // All three wizard pages and the dialogs behind them go into one list, so their keys are
      // gathered into a single set per combination of interface and command.
      for (int page = 0; page < 3; ++page) dialogs.emplace_back(NewNupWizardPage(page, stepAndRepeat));
      dialogs.emplace_back(NewNupAdvancedMarginsDialog(stepAndRepeat, values.get()));
      dialogs.emplace_back(NewNupAlignDialog(stepAndRepeat, true, values.get()));
      dialogs.emplace_back(NewNupFlowDialog(stepAndRepeat));
      std::set<std::string> exported;
      for (const ZvCtlDialogPtr& dialog : dialogs) {
        ASSERT_TRUE(dialog);
        // Walks the elements in the order they were created. Elements that export nothing, or that
        // have an empty key, are passed over.
        for (SZvCtlElem* e = dialog->firstCreated; e != nullptr; e = e->nextCreated)
          if (e->exportInfo != nullptr && e->exportInfo->key != nullptr && *e->exportInfo->key != '\0')
            exported.insert(e->exportInfo->key);
      }
      // The record takes any stored value of a key it reads (a value of
      // another type reads as the key's default, but is there).
      for (const std::string& key : exported) {
        SCOPED_TRACE(key + (stepAndRepeat ? " step and repeat" : " n-up") + (classic ? " classic" : ""));
        if (readElsewhere.count(key) != 0) continue;
        ZvCabPtr one(ZvCabNewInner());
        // Each key is tested alone in its own cabinet, so a field that gets set can only come from
        // that key. The string "1" serves for switches and numbers as well, because a value of
        // another type still sets the field.
        ZvCabPutStringCopy(one.get(), key.c_str(), "1");
        // A default-constructed record has no field set. Being equal to it means the key was
        // ignored, and what the user chose in the dialog would not reach the run.
        EXPECT_FALSE(SNupParams::FromCab(one.get()) == SNupParams{}) << "no field of the record reads it";
      }
      // The elements the switches keep in every interface are there.
      for (const char* key : {NupKey::kTrim, NupKey::kUseScale, NupKey::kUseMgn, NupKey::kFitAcross, NupKey::kHSpace,
                              NupKey::kSheetAlign, NupKey::kDoubleSideMode, NupKey::kPage})
        EXPECT_EQ(exported.count(key), 1u) << key;
    }
  }
}

}  // namespace
