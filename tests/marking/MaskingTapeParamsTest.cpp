// The masking-tape command's parameter record against its cabinets: a
// cabinet read into the record and written back is the same cabinet (every
// key, each origin, values of another type, keys that are not the record's),
// a record written and read back is the same record, and the readers take
// the defaults they have always taken for absent keys.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ImposeTestSupport.h"
#include "PdfTestSupport.h"
#include "StoredFormTestSupport.h"
#include "core/cabinet/ZvCab.h"
#include "core/cabinet/ZvCabValues.h"
#include "engine/Alignment.h"
#include "core/cabinet/ZvCabParams.h"
#include "marking/MaskingTapeCommand.h"
#include "marking/MaskingTapeParams.h"

namespace {

using namespace MaskKey;

TEST(MaskingTapeParams, CabinetsReadAndWrittenBackAreTheSame) {
  // Cabinets the record reads whole come back whole in a new cabinet.
  CabCases cases = {
      {"nothing stored", [](SZvCab*) {}},
      {"every key",
       [](SZvCab* c) {
         ZvCabPutStringCopy(c, kXYWHList, "10 20 30 40 ");
         ZvCabPutAtom(c, kOrigin, ASAtomFromString("TR"));
         ZvCabPutStringCopy(c, kPositions, "1 2 3 4 5");
         ZvCabPutStringCopy(c, kMaskColour, "DeviceRGB 1 0 0");
         ZvCabPutStringCopy(c, kRequires, kMaskColourRequires);
         ZvCabPutBool(c, kNewDoc, false);
         ZvCabPutBool(c, kInteractive, true);
         ZvCabPutBool(c, kReload, true);
       }},
  };
  AddChoiceCases(&cases, kOrigin, kWhatPageAlignNames);
  AddSwitchCases(&cases, {kNewDoc, kInteractive, kReload});
  ExpectCabinetsRoundTrip<SMaskParams>(cases);
  ExpectStoredFormsKept<SMaskParams>(cases);

  // Values the record does not take stay as they are stored when it is
  // written back into the same cabinet.
  const CabCases kept = {
      {"values of another type than the readers take",
       [](SZvCab* c) {
         ZvCabPutInt(c, kXYWHList, 4);
         ZvCabPutStringCopy(c, kOrigin, "TL");
         ZvCabPutDouble(c, kPositions, 1.0);
         ZvCabPutAtom(c, kMaskColour, ASAtomFromString("DeviceGray 0"));
         ZvCabPutInt(c, kNewDoc, 1);
         ZvCabPutInt(c, kInteractive, 0);
         ZvCabPutStringCopy(c, kReload, "true");
       }},
      {"an origin that names no corner, and the null atom",
       [](SZvCab* c) {
         ZvCabPutAtom(c, kOrigin, ASAtomFromString("Middle"));
         ZvCabPutAtom(c, kXYWHList, ASAtomNull);
       }},
      {"keys that are not the record's",
       [](SZvCab* c) {
         ZvCabPutAtom(c, "Source:Range:RangeType", ASAtomFromString("SubDoc"));
         ZvCabPutInt(c, "Source:Range:From", 2);
         ZvCabPutStringCopy(c, "Colour", "DeviceGray 0");
       }},
  };
  ExpectStoredFormsKept<SMaskParams>(kept);
}

TEST(MaskingTapeParams, RecordsWrittenAndReadBackAreTheSame) {
  ExpectRecordsRoundTrip<SMaskParams>({{},
                                       {.xywhList = "0 0 72 72",
                                        .origin = kAlignC,
                                        .positions = "",
                                        .maskColour = "DeviceCMYK 0 0 0 1",
                                        .requiredVersion = kMaskColourRequires,
                                        .newDoc = true,
                                        .interactive = false,
                                        .reload = false},
                                       {.origin = kAlignBL, .reload = true}});
}

// The defaults the command and its dialogs have always given a missing key
// (or one of another type): origin bottom left, the dialog may open, no
// reload, the default white.
TEST(MaskingTapeParams, AbsentKeysReadAsTheOldDefaults) {
  struct Case {
    const char* name;
    void (*fill)(SZvCab*);
  };
  const Case cases[] = {
      {"nothing stored", [](SZvCab*) {}},
      {"values of another type",
       [](SZvCab* c) {
         ZvCabPutStringCopy(c, kOrigin, "TR");
         ZvCabPutInt(c, kInteractive, 0);
         ZvCabPutInt(c, kReload, 1);
         ZvCabPutAtom(c, kMaskColour, ASAtomFromString("DeviceRGB 1 0 0"));
       }},
      {"an unknown origin", [](SZvCab* c) { ZvCabPutAtom(c, kOrigin, ASAtomFromString("Middle")); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZvCabPtr cab(ZvCabNewInner());
    c.fill(cab.get());
    const SMaskParams p = SMaskParams::FromCab(cab.get());
    EXPECT_EQ(p.OriginOrDefault(), kAlignBL);
    EXPECT_TRUE(p.InteractiveOrDefault());
    EXPECT_FALSE(p.ReloadOrDefault());
    EXPECT_EQ(p.ColourText(), nullptr);
    EXPECT_FALSE(p.HasOwnColour());
  }
}

TEST(MaskingTapeParams, OwnColourAndItsVersionLabel) {
  struct Case {
    const char* colour;
    bool own;
  };
  for (const Case& c : {Case{"", false}, Case{"Default", false}, Case{"DeviceRGB 1 1 1 Default", false},
                        Case{"DeviceRGB 1 0 0", true}, Case{"Separation Gold 0.5", true}}) {
    SCOPED_TRACE(c.colour);
    ZvCabPtr cab(ZvCabNewInner());
    ZvCabPutStringCopy(cab.get(), kMaskColour, c.colour);
    ZvCabPutStringCopy(cab.get(), kXYWHList, "1 2 3 4");
    EXPECT_EQ(SMaskParams::FromCab(cab.get()).HasOwnColour(), c.own);
    AddMaskSetRequires(cab.get());
    const SMaskParams after = SMaskParams::FromCab(cab.get());
    EXPECT_EQ(after.requiredVersion, c.own ? std::optional<std::string>(kMaskColourRequires) : std::nullopt);
    EXPECT_EQ(after.xywhList, "1 2 3 4");  // the rest of the parameters stays
  }
}

// A box list key of another type still chooses the visible-coordinates form
// (it is there), which then has no boxes: the describer names the origin
// and no box, and ignores the older list.
TEST(MaskingTapeParams, AListKeyOfAnotherTypeStillChoosesItsForm) {
  UseEnglishMessages();
  ZvCabPtr params(ZvCabNewInner());
  ZvCabPutInt(params.get(), kXYWHList, 4);
  ZvCabPutStringCopy(params.get(), kPositions, "10 20 110 70");
  const std::vector<std::string> lines = DescriptionLines(CmdMgrAddMaskDescriber(nullptr, params.get()));
  ASSERT_EQ(lines.size(), 3u);  // range, origin, colour
  EXPECT_EQ(lines[1].rfind("Box: ", 0), std::string::npos) << lines[1];
}

}  // namespace
