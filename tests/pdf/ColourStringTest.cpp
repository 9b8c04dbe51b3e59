// Colour strings: parsing, PDF operators with and without a page-merge
// record, one-line descriptions, the hexadecimal field and the colour
// dialog's display keys.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/cabinet/ZvCab.h"
#include "host/api/HostCalls.h"
#include "host/api/HostException.h"
#include "pdf/colour/ImpCol.h"
#include "pdf/colour/PageMergeSeam.h"
#include "tests/pdf/PdfTestSupport.h"

namespace {

// One input and the exact result expected for it. Operands the type doesn't use are expected as 0,
// and so are all four for a bad string: "DeviceGray 0.5 0.5" must not leave its first 0.5 behind.
struct ParseCase {
  const char* text;
  ASInt32 type;
  double c0, c1, c2, c3;
};

// A form holds only with its word spelled exactly, case included, and with its exact number of
// operands: one for gray and registration, three for the RGB forms, four for CMYK, none for
// Default. Null and "" count as empty, but a string of spaces alone is bad.
TEST(ColourString, ParsesEveryFormAndRefusesTheRest) {
  const ParseCase cases[] = {
      {nullptr, kImpColEmpty, 0, 0, 0, 0},
      {"", kImpColEmpty, 0, 0, 0, 0},
      {"Default", kImpColDefault, 0, 0, 0, 0},
      {"  DeviceGray 0.5  ", kImpColDeviceGray, 0.5, 0, 0, 0},
      {"DeviceRGB 1 0 .5", kImpColDeviceRGB, 1, 0, 0.5, 0},
      {"WebDeviceRGB 0.000 1.000 0.502", kImpColWebDeviceRGB, 0, 1, 0.502, 0},
      {"DeviceCMYK 0.1 0.2 0.3 0.4", kImpColDeviceCMYK, 0.1, 0.2, 0.3, 0.4},
      {"Registration 1.000", kImpColRegistration, 1, 0, 0, 0},
      {"Registration -0.5", kImpColRegistration, -0.5, 0, 0, 0},  // not limited to 0..1
      {"DeviceGray 2", kImpColDeviceGray, 2, 0, 0, 0},
      // Bad strings.
      {"DeviceGray", kImpColBad, 0, 0, 0, 0},
      {"DeviceGray 0.5 stray", kImpColBad, 0, 0, 0, 0},
      {"DeviceGray 0.5 0.5", kImpColBad, 0, 0, 0, 0},
      {"Default 1", kImpColBad, 0, 0, 0, 0},
      {"    ", kImpColBad, 0, 0, 0, 0},
      {"devicegray 0.5", kImpColBad, 0, 0, 0, 0},
      {"DeviceGray0.5", kImpColBad, 0, 0, 0, 0},
      {"DeviceGray\t0.5", kImpColBad, 0, 0, 0, 0},  // only spaces separate the word
      {"DeviceGray 1e3", kImpColBad, 0, 0, 0, 0},
      {"DeviceRGB 1 0", kImpColBad, 0, 0, 0, 0},
      {"DeviceGrayDeviceGrayDeviceGray 0.5", kImpColBad, 0, 0, 0, 0},
      {"Lab 1 2 3", kImpColBad, 0, 0, 0, 0},
  };
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(c.text ? c.text : "(null)");
    SImpColDesc desc;
    // The test puts nothing into desc beforehand, so the call has to write the type and all four
    // components even for null, empty and bad input.
    ImpColStringFillDesc(c.text, &desc);
    EXPECT_EQ(desc.type, c.type);
    EXPECT_DOUBLE_EQ(desc.c[0], c.c0);
    EXPECT_DOUBLE_EQ(desc.c[1], c.c1);
    EXPECT_DOUBLE_EQ(desc.c[2], c.c2);
    EXPECT_DOUBLE_EQ(desc.c[3], c.c3);
    // This leans on the order of the type constants: bad, empty and default must stay below
    // kImpColDeviceGray and the real colours at or above it. A new constant put on the wrong side
    // breaks the comparison.
    EXPECT_EQ(ImpColStringIsValidAndNotDefault(c.text) != 0, c.type >= kImpColDeviceGray);
  }
}

// The fallback is consulted when the text is empty or Default. A malformed text fails at once,
// even with a good fallback, as the last row shows.
struct OperatorCase {
  const char* text;
  const char* fallback;
  bool fill;
  const char* operators;
  bool ok;
};

// Fill picks the lower-case operator and stroke the upper-case one, with numbers written to three
// decimals. Registration 0.25 becomes 1 - 0.25, hence "0.750 G".
TEST(ColourString, OperatorsWithoutMergeRecord) {
  const OperatorCase cases[] = {
      {"DeviceGray 0.25", nullptr, true, "0.250 g\n", true},
      {"DeviceGray 0.25", nullptr, false, "0.250 G\n", true},
      {"DeviceRGB 1 0 0.5", nullptr, true, "1.000 0.000 0.500 rg\n", true},
      {"WebDeviceRGB 0 1 0.502", nullptr, false, "0.000 1.000 0.502 RG\n", true},
      {"DeviceCMYK 0 0.1 0.2 1", nullptr, true, "0.000 0.100 0.200 1.000 k\n", true},
      {"DeviceCMYK 0 0.1 0.2 1", nullptr, false, "0.000 0.100 0.200 1.000 K\n", true},
      // A preview has no separations: registration shows as gray 1 - tint.
      {"Registration 1", nullptr, true, "0.000 g\n", true},
      {"Registration 0.25", nullptr, false, "0.750 G\n", true},
      {"Default", "DeviceRGB 1 1 1", true, "1.000 1.000 1.000 rg\n", true},
      {"", "DeviceGray 0", false, "0.000 G\n", true},
      {"Default", nullptr, true, "", true},
      {"Default", "", true, "", true},
      {"Default", "Default", true, "", true},  // no second level of fallback
      {"Default", "DeviceGray", true, "", false},
      {"DeviceGray x", "DeviceGray 1", true, "", false},
  };
  for (const OperatorCase& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " / " + (c.fallback ? c.fallback : "(none)"));
    // The buffer starts with text in it, so the rows that expect "" show that the call empties it
    // both on failure and when Default leaves nothing to write.
    char out[100] = "junk";
    EXPECT_EQ(ConvertImpColStringToPDFReference(c.text, c.fallback, out, sizeof out, c.fill, nullptr) != 0, c.ok);
    EXPECT_STREQ(out, c.operators);
  }
}

// Ignores its argument, as it must: the test passes a made-up address that cannot be dereferenced.
const char* FakeAllSepsName(SPageMergeInfo*) { return "AllSeps7"; }

TEST(ColourString, RegistrationWithMergeRecordUsesTheSheetsColourSpace) {
  // The engine's record is opaque here: any non-null pointer stands for it.
  auto* merge = reinterpret_cast<SPageMergeInfo*>(0x1);
  char out[100];
  // With a record but no name callback there is no colour space to name, and registration throws
  // instead of turning into gray as it does without a record.
  SetPageMergeAllSepsNameProc(nullptr);
  EXPECT_THROW(ConvertImpColStringToPDFReference("Registration 1", nullptr, out, sizeof out, true, merge),
               HostException);

  // The callback is state shared by the whole process, so the end of the test sets it back to null
  // for the tests that run after it.
  SetPageMergeAllSepsNameProc(FakeAllSepsName);
  // Here the tint is written as it stands, 1 as 1.000 and 0.5 as 0.500, not inverted as in the
  // gray form.
  EXPECT_TRUE(ConvertImpColStringToPDFReference("Registration 1", nullptr, out, sizeof out, true, merge));
  EXPECT_STREQ(out, "/AllSeps7 cs 1.000 scn\n");
  EXPECT_TRUE(ConvertImpColStringToPDFReference("Registration 0.5", nullptr, out, sizeof out, false, merge));
  EXPECT_STREQ(out, "/AllSeps7 CS 0.500 SCN\n");
  // Through a fallback as well; other colours ignore the record.
  EXPECT_TRUE(ConvertImpColStringToPDFReference("Default", "Registration 1", out, sizeof out, true, merge));
  EXPECT_STREQ(out, "/AllSeps7 cs 1.000 scn\n");
  EXPECT_TRUE(ConvertImpColStringToPDFReference("DeviceGray 1", nullptr, out, sizeof out, true, merge));
  EXPECT_STREQ(out, "1.000 g\n");
  SetPageMergeAllSepsNameProc(nullptr);
}

TEST(ColourString, OperatorsAreCutToTheBufferAndTerminated) {
  char out[6];
  std::memset(out, 'x', sizeof out);
  // Six bytes hold five characters of "1.000 1.000 1.000 rg" and the terminator. The result is
  // still true, so a caller cannot learn from it that the operators were cut.
  EXPECT_TRUE(ConvertImpColStringToPDFReference("DeviceRGB 1 1 1", nullptr, out, sizeof out, true, nullptr));
  EXPECT_STREQ(out, "1.000");
  // A null buffer of size 0 is accepted, which lets a caller ask only whether the colour converts.
  EXPECT_TRUE(ConvertImpColStringToPDFReference("DeviceRGB 1 1 1", nullptr, nullptr, 0, true, nullptr));
}

TEST(ColourString, Descriptions) {
  // The expected lines are English message texts, so the language is set before any of them is
  // formatted.
  UseEnglishMessages();
  struct Case {
    const char* text;
    const char* defaultText;
    const char* line;
    bool ok;
  } cases[] = {
      {"DeviceGray 0.5", nullptr, "Grey 128", true},  // (0.5 + 1/510) * 255 = 128.0
      {"DeviceRGB 1 0 0.2", nullptr, "RGB 255, 0, 51", true},
      {"WebDeviceRGB 0 0.502 1", nullptr, "Hex #0080FF", true},
      {"DeviceCMYK 0.333 0 0.006 1", nullptr, "CMYK 33%, 0%, 1%, 100%", true},
      {"Registration 1", nullptr, "Registration 100%", true},
      {"Default", "White paper", "White paper", true},
      {"", nullptr, "Default", true},
      {"DeviceGray", nullptr, "unknown or damaged document", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    char out[200];
    // On failure the buffer holds an error message, not an empty string. Percentages are rounded
    // too: 0.006 is 0.6 and shows as 1%.
    EXPECT_EQ(ImpColFormat(c.text, out, sizeof out, c.defaultText) != 0, c.ok);
    EXPECT_STREQ(out, c.line);
  }
  // Values far outside 0..1 saturate instead of overflowing.
  char out[200];
  EXPECT_TRUE(ImpColFormat("DeviceGray 99999999999999999999", out, sizeof out, nullptr));
  EXPECT_STREQ(out, "Grey 2147483647");
  EXPECT_TRUE(ImpColFormat("Registration -99999999999999999999", out, sizeof out, nullptr));
  EXPECT_STREQ(out, "Registration -2147483648%");
}

// Only the first two characters count, so "80x" gives 8 * 16 + 0 = 128. The failure value -1 lies
// outside the 0 to 255 a pair can give.
TEST(ColourString, HexPairs) {
  const struct {
    const char* text;
    ASInt32 value;
  } cases[] = {{"00", 0},  {"ff", 255}, {"FF", 255}, {"a0", 160}, {"80x", 128}, {"g0", -1},
               {"0g", -1}, {"0", -1},   {"", -1},    {" 0", -1},  {nullptr, -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text ? c.text : "(null)");
    EXPECT_EQ(HexPair(c.text), c.value);
  }
}

// Trimming takes off outer spaces, one "#" and the spaces after it. What remains must be exactly
// six hexadecimal digits, so an inner space fails although "00 f80" has six characters.
TEST(ColourString, HexFieldIsTrimmedAndChecked) {
  EXPECT_EQ(ImpColTrimWebText("#00ff80 "), "00ff80");
  EXPECT_EQ(ImpColTrimWebText("   #   00ff80   "), "00ff80");
  EXPECT_EQ(ImpColTrimWebText("##00ff80"), "#00ff80");  // one "#" only
  EXPECT_EQ(ImpColTrimWebText("   "), "");
  EXPECT_TRUE(ImpColWebTextIsValid(" #00ff80 "));
  EXPECT_FALSE(ImpColWebTextIsValid("00ff8"));
  EXPECT_FALSE(ImpColWebTextIsValid("00ff80a"));
  EXPECT_FALSE(ImpColWebTextIsValid("00fg80"));
  EXPECT_FALSE(ImpColWebTextIsValid("00 f80"));

  ZvCabPtr cab(ZvCabNewInner());
  ZvCabPutAtom(cab.get(), ".ColMode", ASAtomFromString("WebDeviceRGB"));
  ZvCabPutStringCopy(cab.get(), ".Web", ImpColTrimWebText("#00ff80 ").c_str());
  // The mode key selects which display keys are read, here the web text. Its last pair, 80, is
  // 128, and 128 / 255 gives 0.502.
  ImpColConvertParamsFromDisplay(cab.get(), "Colour");
  EXPECT_STREQ(ZvCabGetString(cab.get(), "Colour"), "WebDeviceRGB 0.000 1.000 0.502");
  // An unverified bad entry turns into Default.
  ZvCabPutStringCopy(cab.get(), ".Web", "00ff8");
  ImpColConvertParamsFromDisplay(cab.get(), "Colour");
  EXPECT_STREQ(ZvCabGetString(cab.get(), "Colour"), "Default");
}

// The samples sit on steps the display's whole numbers can hold, such as 128 / 255 = 0.502 or 25%
// = 0.250, and are written to three decimals. Other values need not come back unchanged.
TEST(ColourString, DisplayKeysRoundTrip) {
  const char* strings[] = {"DeviceRGB 1.000 0.000 0.502",
                           "WebDeviceRGB 0.000 0.502 1.000",
                           "DeviceCMYK 0.250 0.000 0.990 1.000",
                           "Registration 0.500",
                           "DeviceGray 1.000",
                           "Default"};
  for (const char* s : strings) {
    SCOPED_TRACE(s);
    ZvCabPtr cab(ZvCabNewInner());
    ZvCabPutStringCopy(cab.get(), "Col", s);
    ImpColConvertParamsToDisplay(cab.get(), "Col");
    // Without this the original string would still be in the cabinet, and the comparison could
    // pass even if nothing were converted back.
    ZvCabRemove(cab.get(), "Col");
    ImpColConvertParamsFromDisplay(cab.get(), "Col");
    EXPECT_STREQ(ZvCabGetString(cab.get(), "Col"), s);
  }
  // Bad and empty colours open the dialog on Default; missing integers count as 0.
  ZvCabPtr cab(ZvCabNewInner());
  ZvCabPutStringCopy(cab.get(), "Col", "DeviceGray");
  ImpColConvertParamsToDisplay(cab.get(), "Col");
  EXPECT_STREQ(ASAtomGetString(ZvCabGetAtom(cab.get(), ".ColMode", ASAtomNull)), "Default");
  // Only the mode changes here; the test sets none of the four ink values.
  ZvCabPutAtom(cab.get(), ".ColMode", ASAtomFromString("DeviceCMYK"));
  ImpColConvertParamsFromDisplay(cab.get(), "Col");
  EXPECT_STREQ(ZvCabGetString(cab.get(), "Col"), "DeviceCMYK 0.000 0.000 0.000 0.000");
}

TEST(ColourString, DialogValuesStartFromTheCurrentColour) {
  ZvCabPtr cab(ZvCabNewInner());
  ImpColPrepareDialogValues(cab.get(), "Frame:Colour", nullptr);
  EXPECT_STREQ(ZvCabGetString(cab.get(), "Frame:Colour"), "Default");
  EXPECT_STREQ(ASAtomGetString(ZvCabGetAtom(cab.get(), ".ColMode", ASAtomNull)), "Default");
  // The start value is lower case, while digits worked out from a colour are upper case, as in
  // "FF8000" below.
  EXPECT_STREQ(ZvCabGetString(cab.get(), ".Web"), "ffffff");
  EXPECT_EQ(ZvCabGetInt(cab.get(), ".Gray", 0), 255);
  EXPECT_EQ(ZvCabGetInt(cab.get(), ".Reg", 0), 100);
  EXPECT_EQ(ZvCabGetInt(cab.get(), ".K", 0), 100);

  // A stored colour wins over the current one and sets its own keys.
  ZvCabPtr stored(ZvCabNewInner());
  ZvCabPutStringCopy(stored.get(), "Col", "DeviceCMYK 0.1 0.2 0.3 0.4");
  // The key already holds a colour, so the gray passed here is ignored. Components become whole
  // percentages: 0.1 gives 10, and 0.4 gives 40 in place of the usual start of 100 for .K.
  ImpColPrepareDialogValues(stored.get(), "Col", "DeviceGray 0");
  EXPECT_STREQ(ASAtomGetString(ZvCabGetAtom(stored.get(), ".ColMode", ASAtomNull)), "DeviceCMYK");
  EXPECT_EQ(ZvCabGetInt(stored.get(), ".C", -1), 10);
  EXPECT_EQ(ZvCabGetInt(stored.get(), ".K", -1), 40);
  ZvCabPtr web(ZvCabNewInner());
  // Nothing is stored under the key, so the current colour supplies the digits: 1 is FF, 0.502 *
  // 255 rounds to 128 or 80, and 0 is 00.
  ImpColPrepareDialogValues(web.get(), "Col", "WebDeviceRGB 1 0.502 0");
  EXPECT_STREQ(ZvCabGetString(web.get(), ".Web"), "FF8000");
}

// The stream is the colour's fill operator and then a filled rectangle of the given width and
// height. Default takes its colour from the second argument, and registration shows as gray. A bad
// colour yields a single space with no rectangle, not an empty string.
TEST(ColourString, PreviewStream) {
  EXPECT_EQ(ImpColPreviewStream("DeviceRGB 1 0 0", nullptr, 400, 50), "1.000 0.000 0.000 rg\n0 0 400 50 re f");
  EXPECT_EQ(ImpColPreviewStream("Default", "DeviceGray 1", 10, 20), "1.000 g\n0 0 10 20 re f");
  EXPECT_EQ(ImpColPreviewStream("Registration 1", nullptr, 5, 5), "0.000 g\n0 0 5 5 re f");
  EXPECT_EQ(ImpColPreviewStream("DeviceRGB 1 0", nullptr, 5, 5), " ");
}

}  // namespace
