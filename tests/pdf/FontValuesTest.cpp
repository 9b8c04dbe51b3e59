// The font values of text parameters: a "Font" entry (atom or string) read
// as a standard font's code, PDF name or display name, or as a system font
// (possibly a ";" list of alternatives).
#include <gtest/gtest.h>

#include <string>

#include "PdfTestSupport.h"
#include "core/cabinet/ZvCab.h"
#include "pdf/fonts/FontLists.h"

namespace {

// Each row goes into a fresh cabinet and is read back through all the accessors. Code 0 is
// ambiguous: "TR", a missing entry and "Arial" all give it, so a caller must ask
// FontValueIsBaseFont before trusting the code.
TEST(FontValues, StoredValuesReadEveryWay) {
  UseEnglishMessages();
  struct Case {
    const char* value;  // null: no "Font"
    bool asAtom;
    bool base;
    int code;
    const char* pdfName;
    const char* display;       // FontValueAsUIString, all alternatives
    const char* displayFirst;  // the same, first alternative only
  } const cases[] = {
      {nullptr, false, true, 0, "Times-Roman", "Times-Roman (not embedded)", "Times-Roman (not embedded)"},
      {"TR", true, true, 0, "Times-Roman", "Times-Roman (not embedded)", "Times-Roman (not embedded)"},
      {"HBO", false, true, 7, "Helvetica-BoldOblique", "Helvetica-BoldOblique (not embedded)",
       "Helvetica-BoldOblique (not embedded)"},
      {"ZD", true, true, 13, "ZapfDingbats", "ZapfDingbats (not embedded)", "ZapfDingbats (not embedded)"},
      {"Jap", true, true, 14, "DefaultJapanese1", "Japanese default font", "Japanese default font"},
      // Longer than three characters or unknown: a system font (code 0).
      {"Arial", false, false, 0, "Arial", "Arial", "Arial"},
      {"XY", false, false, 0, "XY", "XY", "XY"},
      {"Arial;Helvetica", false, false, 0, "Arial;Helvetica", "Arial;Helvetica", "Arial"},
      {";;DejaVu Sans;Arial", false, false, 0, ";;DejaVu Sans;Arial", ";;DejaVu Sans;Arial", "DejaVu Sans"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value ? c.value : "(none)");
    ZvCabPtr params(ZvCabNewInner());
    // The null row stores nothing, so the readers meet a cabinet without the entry and must fall
    // back to Times-Roman.
    if (c.value && c.asAtom) ZvCabPutAtom(params.get(), "Font", ASAtomFromString(c.value));
    else if (c.value) ZvCabPutStringCopy(params.get(), "Font", c.value);
    EXPECT_EQ(FontValueIsBaseFont(params.get(), "Font"), c.base);
    EXPECT_EQ(FontValueIsDefaultJapanese(params.get(), "Font"), c.code == 14);
    EXPECT_EQ(FontValueAsBaseFont(params.get(), "Font"), c.code);
    EXPECT_STREQ(FontValueAsFontNameString(params.get(), "Font"), c.pdfName);
    char buffer[300];
    EXPECT_STREQ(FontValueAsUIString(params.get(), "Font", buffer, sizeof buffer, false), c.display);
    // Empty alternatives are skipped, not returned: ";;DejaVu Sans;Arial" gives "DejaVu Sans".
    EXPECT_STREQ(FontValueAsUIString(params.get(), "Font", buffer, sizeof buffer, true), c.displayFirst);
  }
  // A null name counts as a standard font, in line with the missing entry above.
  EXPECT_TRUE(FontNameStringIsBaseFont(nullptr));
}

TEST(FontValues, DisplayAndExportNamesConvert) {
  UseEnglishMessages();
  // Code 14 is the default Japanese font, so the round trip covers it along with the standard
  // fonts.
  for (ASInt32 code = 0; code <= 14; ++code) {
    char display[300];
    BaseFontUIStringFromCode(code, display, sizeof display);
    // No font has code -1, so a conversion that leaves the result unset fails the comparison
    // below.
    ASInt32 back = -1;
    EXPECT_TRUE(BaseFontCodeFromUIString(display, &back)) << display;
    EXPECT_EQ(back, code);
    const char* exportName = BaseFontExportValueFromUIString(display);
    // Stops the test here, because the next call would otherwise be handed a null name.
    ASSERT_NE(exportName, nullptr);
    EXPECT_TRUE(BaseFontCodeFromExportString(exportName, &back));
    EXPECT_EQ(back, code);
  }
  ASInt32 code = -1;
  EXPECT_FALSE(BaseFontCodeFromUIString("Arial", &code));
  EXPECT_FALSE(BaseFontCodeFromExportString("Times", &code));
  // The bare PDF name is not a display name: that one reads "Times-Roman (not embedded)", and the
  // suffix is needed for a match.
  EXPECT_EQ(BaseFontExportValueFromUIString("Times-Roman"), nullptr);

  // Four bytes hold three characters and the terminator, so "Arial", the first non-empty
  // alternative, is cut to "Ari" and the call still answers true.
  char small[4];
  EXPECT_TRUE(ReduceMultipleFontsToFirst(";Arial;Other", small, sizeof small));
  EXPECT_STREQ(small, "Ari");
  // False here means that the value has no ";" and so no list to reduce.
  EXPECT_FALSE(ReduceMultipleFontsToFirst("Arial", small, sizeof small));
  EXPECT_STREQ(small, "Ari");
}

}  // namespace
