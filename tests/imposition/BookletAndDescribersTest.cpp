// The booklet wizard's checks (sheet fit as a truncated percentage, margin
// and no-scale refusals, signature sizes rounded to a multiple of 4), the
// booklet's defaults and property, and the describers of the booklet, n-up
// and crop-mark parameters: absent keys are described as the run takes them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/cabinet/ZvCab.h"
#include "core/cabinet/ZvCabArrayIndex.h"
#include "core/cabinet/ZvCabHelpers.h"
#include "core/messages/MessageTable.h"
#include "imposition/BookletCommand.h"
#include "imposition/CropMarkSetup.h"
#include "imposition/NupCommand.h"
#include "imposition/NupParams.h"
#include "pdf/Units.h"
#include "pdf/pagesizes/PageSizeCab.h"
#include "ImposeTestSupport.h"
#include "PdfTestSupport.h"

namespace {

// Calls the booklet, n-up and crop-mark functions directly, on plain numbers or on parameter
// cabinets built by hand, without opening a dialog or a document. SetUp selects the English
// messages before each test, because expected texts come from the message table and some defaults
// depend on the language. Check functions answer a message key, or null when they accept.
// Describers answer numbered lines, which DescriptionLines turns into a vector and Count searches
// for a text.
class Booklet : public ::testing::Test {
 protected:
  void SetUp() override { UseEnglishMessages(); }
};

// Counts lines, not occurrences: a line holding the text twice adds 1. The text may stand anywhere
// in a line, so callers can look for just the start of a longer one. An empty text would match
// every line.
int Count(const std::vector<std::string>& lines, const std::string& text) {
  int n = 0;
  for (const std::string& line : lines) n += line.find(text) != std::string::npos;
  return n;
}

TEST_F(Booklet, FitTextIsATruncatedPercentage) {
  // Two pages lie side by side and the margin comes off both edges of the sheet. In the margin
  // case (792 - 72) / 612 = 1.176 and (612 - 72) / 396 = 1.36; the smaller gives 117. Without
  // scaling, 2 x 612 = 1224 is wider than 792, while 2 x 396 = 792 fits exactly and counts as
  // fitting. A margin of 400 leaves 792 - 800, less than nothing.
  struct Case {
    const char* name;
    bool noScale;
    double sheetWidth, sheetHeight, pageWidth, pageHeight, margin;
    std::string expected;
  } cases[] = {
      // min(841.89 x 100 / 1224, 595.28 x 100 / 792) = 68.78: 68, never 69.
      {"Letter pages on A4 wide", false, kBookletA4WideWidth, kBookletA4WideHeight, 612, 792, 0,
       FormatSystemMessage("uiimp.1.scalepercent", {68})},
      {"a margin lowers the fit", false, 792, 612, 306, 396, 36, FormatSystemMessage("uiimp.1.scalepercent", {117})},
      {"no scale on a sheet too small", true, 792, 612, 612, 792, 0, Msg("uiimp.1.doesnotfit")},
      {"no scale on a sheet large enough", true, 792, 612, 396, 612, 0,
       FormatSystemMessage("uiimp.1.scalepercent", {100})},
      {"a margin eating the sheet", false, 792, 612, 396, 612, 400, Msg("uiimp.1.doesnotfit")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text;
    Booklet2AppendPercent(&text, c.noScale, c.sheetWidth, c.sheetHeight, c.pageWidth, c.pageHeight, c.margin);
    EXPECT_EQ(text, c.expected);
  }
  // Text already there is kept and a space is put before the percentage; the cases above, starting
  // from an empty string, expect no leading space.
  std::string line = "Letter";
  Booklet2AppendPercent(&line, false, 792, 612, 396, 612, 0);
  EXPECT_EQ(line, "Letter " + FormatSystemMessage("uiimp.1.scalepercent", {100}));
  // The result is limited to 999 characters even when the text passed in was longer, so the
  // caller's own text is cut too.
  std::string longLine(2000, 'x');
  Booklet2AppendPercent(&longLine, false, 792, 612, 396, 612, 0);
  EXPECT_EQ(longLine.size(), 999u);
}

TEST_F(Booklet, SheetAndMarginChecks) {
  // At full size an exact fit passes, and a margin of 1 already breaks it: 792 + 2 = 794 against
  // 792. On A4 wide a margin of 400 leaves about 42 points of width but a negative height, 595.28
  // - 800, so one bad direction is enough. With scaling on and no margin, Letter pages are
  // accepted though they are too large at full size.
  struct Case {
    const char* name;
    bool noScale;
    double sheetWidth, sheetHeight, pageWidth, pageHeight, margin;
    const char* error;  // null: accepted
  } cases[] = {
      {"Letter at full size on Letter wide", true, 792, 612, 612, 792, 0, "dlg.bookletpagesize.nofit100"},
      {"half-Letter at full size on Letter wide", true, 792, 612, 396, 612, 0, nullptr},
      {"a margin pushes full size off the sheet", true, 792, 612, 396, 612, 1, "dlg.bookletpagesize.nofit100"},
      {"margin 400 on A4 wide", false, kBookletA4WideWidth, kBookletA4WideHeight, 612, 792, 400,
       "dlg.bookletpagesize.margintoobig"},
      {"scaled Letter on A4 wide", false, kBookletA4WideWidth, kBookletA4WideHeight, 612, 792, 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const char* error = BookletSheetCheck(c.noScale, c.sheetWidth, c.sheetHeight, c.pageWidth, c.pageHeight, c.margin);
    if (c.error) EXPECT_STREQ(error, c.error);
    else EXPECT_EQ(error, nullptr);
  }
  // Pages that do not fit at full size are told what to change: the largest
  // page's size, what two need side by side with the margins, the sheet's.
  const auto size = [](double width, double height) {
    char text[200];
    return std::string(FormatPageSize2(text, sizeof text, FloatToFixed(width), FloatToFixed(height), CurrentUnits()));
  };
  // The middle size is what the pages need: 2 x 396 + 2 x 18 = 828 wide and 612 + 2 x 18 = 648
  // high.
  const std::string refusal = BookletSheetRefusal("dlg.bookletpagesize.nofit100", 792, 612, 396, 612, 18);
  for (const std::string& named : {size(396, 612), size(828, 648), size(792, 612)})
    EXPECT_NE(refusal.find(named), std::string::npos) << named << " in " << refusal;
  // This refusal is the plain message, with no sizes added.
  EXPECT_EQ(BookletSheetRefusal("dlg.bookletpagesize.margintoobig", 792, 612, 612, 792, 400),
            Msg("dlg.bookletpagesize.margintoobig"));
  // When the first argument is true the margin must be above zero, so 0 and -3 are refused and 0.5
  // is enough; when it is false, 0 is accepted.
  EXPECT_STREQ(BookletMarginCheck(true, 0), "dlg.bookletprepare.mustsetmargin");
  EXPECT_STREQ(BookletMarginCheck(true, -3), "dlg.bookletprepare.mustsetmargin");
  EXPECT_EQ(BookletMarginCheck(true, 0.5), nullptr);
  EXPECT_EQ(BookletMarginCheck(false, 0), nullptr);
}

TEST_F(Booklet, CropMarksThatRunOffTheSheetAreForetold) {
  // Corners marks by default start 10 points from the page and are 20 long, so they reach 30: a
  // margin of 18 is too small and one of 30 just enough. The Japanese reach of 13 mm is about 36.9
  // points, more than 30. On the 792 x 612 sheet two centred 200 x 300 pages leave (792 - 400) / 2
  // = 196 points at the sides and (612 - 300) / 2 = 156 above and below.
  struct Case {
    const char* name;
    const char* sizing;
    double margin;
    const char* style;
    const char* align;
    bool warned;
  } const cases[] = {
      {"sufficient, margin below the marks' reach", "Sufficient", 18, "Corners", "CentrePages", true},
      {"sufficient, margin of the reach", "Sufficient", 30, "Corners", "CentrePages", false},
      {"Japanese marks reach 13 mm", "Sufficient", 30, "Japanese", "CentrePages", true},
      // Small pages centred on a wide sheet leave room whatever the margin.
      {"letter wide, small pages", "LetterWide", 5, "Corners", "CentrePages", false},
      {"letter wide, pages at the bottom left", "LetterWide", 5, "Corners", "BottomLeft", true},
  };
  for (const Case& c : cases) {
    // A new cabinet for each case, so no key is carried over from the one before. The mark sizes
    // are left out, which makes the check use the defaults of the style.
    ZvCabPtr values(ZvCabNewInner());
    ZvCabPutBool(values.get(), "CropMarks", true);
    ZvCabPutAtom(values.get(), "Sizing", ASAtomFromString(c.sizing));
    ZvCabPutAtom(values.get(), "Align", ASAtomFromString(c.align));
    ZvCabPutAtom(values.get(), "CropStyle", ASAtomFromString(c.style));
    ZvCabPutBool(values.get(), "NoScale", true);
    ZvCabPutDouble(values.get(), "Margin", c.margin);
    double reach = 0, room = 0;
    const char* key = BookletCropMarkFitCheck(values.get(), 200, 300, &reach, &room);
    EXPECT_EQ(key != nullptr, c.warned) << c.name << ": reach " << reach << ", room " << room;
    if (key != nullptr) {
      EXPECT_STREQ(key, "dlg.bookletalign.confirm.marksoffsheet");
    }
    // The same parameters with the marks off must pass, which shows that the warning depends on
    // the marks and not on the margin alone.
    ZvCabPutBool(values.get(), "CropMarks", false);
    EXPECT_EQ(BookletCropMarkFitCheck(values.get(), 200, 300, &reach, &room), nullptr) << c.name << ": no marks";
  }
}

TEST_F(Booklet, SignatureSizesRoundUpToAMultipleOfFour) {
  // Rounding goes up to the next multiple of 4, with 4 as the least result, even for 0 and -8. The
  // largest 32-bit value cannot go up, since 2147483648 would overflow, so it goes down to
  // 2147483644.
  const std::pair<ASInt32, ASInt32> cases[] = {
      {10, 12}, {2, 4}, {16, 16}, {3, 4}, {4, 4}, {5, 8}, {0, 4}, {-8, 4}, {2147483647, 2147483644},
  };
  for (const auto& [n, m] : cases) EXPECT_EQ(BookletRoundedSignatureSize(n), m) << n;
}

TEST_F(Booklet, DefaultsAndProperty) {
  ZvCabPtr defaults(NewBookletDefaultParams());
  EXPECT_STREQ(ZvCabGetStringR(defaults.get(), "Sizing"), "Sufficient");
  EXPECT_STREQ(ZvCabGetStringR(defaults.get(), "Paginate"), "Consec");
  EXPECT_EQ(ZvCabGetInt(defaults.get(), "PagesPerSig", 0), 16);
  EXPECT_TRUE(ZvCabGetBool(defaults.get(), "NewDoc", false));
  EXPECT_FALSE(AnyAdvancedParams(defaults.get()));
  // The defaults carry a crop style and still do not count as advanced; a margin of 9 does, and
  // the reset has to undo that.
  EXPECT_TRUE(ZvCabKnown(defaults.get(), "CropStyle"));
  ZvCabPutDouble(defaults.get(), "Margin", 9);
  EXPECT_TRUE(AnyAdvancedParams(defaults.get()));
  BookletResetAdvancedParams(defaults.get(), false);
  EXPECT_FALSE(AnyAdvancedParams(defaults.get()));
  for (const char* backs : {"Inline", "InlineInvert", "After", "AfterReverse", "Separate", "SeparateReverse"}) {
    ZvCabPutAtom(defaults.get(), "Backs", ASAtomFromString(backs));
    // find() answers 0 only for names that begin with "Separate", so the two separate modes must
    // be refused and the other four accepted. The call's result is compared with 0 to make it a
    // bool like the expected side.
    EXPECT_EQ(BookletPropertyCanHandleAToA(nullptr, defaults.get()) != 0, std::string(backs).find("Separate") != 0)
        << backs;
  }
}

TEST_F(Booklet, DescriberSaysWhatTheRunDoes) {
  // A cabinet without "NewDoc": the booklet run imposes in place.
  ZvCabPtr bare(ZvCabNewInner());
  ZvCabPutAtom(bare.get(), "Paginate", ASAtomFromString("Multiple"));
  std::vector<std::string> lines = DescriptionLines(CmdMgrBookletDescriber(nullptr, bare.get()));
  EXPECT_EQ(Count(lines, Msg("common.desc.newdoc")), 0);
  // The missing "PagesPerSig" is described as 16, the same number the default parameters hold, and
  // the missing "Sizing" as the full-size sheet.
  EXPECT_EQ(Count(lines, FormatSystemMessage("uiimp.1.desc.sigsize", {16})), 1);
  EXPECT_EQ(Count(lines, Msg("uiimp.1.order.signatures")), 1);
  EXPECT_EQ(Count(lines, Msg("uiimp.1.sheet.fullsize")), 1);

  ZvCabPtr full(NewBookletDefaultParams());
  ZvCabPutAtom(full.get(), "Sizing", ASAtomFromString("Custom"));
  // At 72 points to the inch this is 792 / 72 = 11 by 1224 / 72 = 17 inches; the sheet-size line
  // is matched on the 11.
  ZvCabPutCab(full.get(), "Page", NewPageSizeCabBlankPoints("Tabloid", false, 792, 1224));
  ZvCabPutBool(full.get(), "CropMarks", true);
  ZvCabPutDouble(full.get(), "Margin", 18);
  ZvCabPutBool(full.get(), "NoScale", true);
  lines = DescriptionLines(CmdMgrBookletDescriber(nullptr, full.get()));
  EXPECT_EQ(lines.front(), Msg("common.desc.newdoc"));
  // The custom size is formatted (11 x 17 inches), not named by the sizing word.
  EXPECT_EQ(Count(lines, Msg("common.desc.sheetsize") + "11"), 1);
  EXPECT_EQ(Count(lines, Msg("uiimp.1.sheet.fullsize")), 0);
  EXPECT_EQ(Count(lines, Msg("uiimp.1.noscale")), 1);
  EXPECT_EQ(Count(lines, FormatSystemMessage("uiimp.2.desc.margin", {18.0})), 1);
  // The four values are the style's number, then line width, length and distance. Only "CropMarks"
  // was switched on here, so they are the defaults.
  EXPECT_EQ(Count(lines, FormatSystemMessage("uivf.crop.desc", {1, 0.3, 20.0, 10.0})), 1);
}

TEST_F(Booklet, NupDescriberLines) {
  // Without "NewDoc" the n-up run makes a new document: the line is there.
  ZvCabPtr params(ZvCabNewInner());
  std::vector<std::string> lines = DescriptionLines(NupOrStepDescriber(params.get()));
  EXPECT_EQ(lines.front(), Msg("common.desc.newdoc"));
  EXPECT_EQ(Count(lines, Msg("uiimp.3.3")), 1);
  EXPECT_EQ(Count(lines, FormatSystemMessage("uiimp.3.10", {0, 0})), 1);

  // Double-sided: the flow line twice, the even-sheet mirror lines never.
  ZvCabPutAtom(params.get(), "DoubleSideMode", ASAtomFromString("Vertical"));
  // Both flags are on, so the zero counts below show that double-sided mode suppresses the mirror
  // lines. The single-sided case further down sets the horizontal flag and does get its line.
  ZvCabPutBool(params.get(), "EvenMirrorHorizontal", true);
  ZvCabPutBool(params.get(), "EvenMirrorVertical", true);
  lines = DescriptionLines(NupOrStepDescriber(params.get()));
  EXPECT_EQ(Count(lines, Msg("uiimp.3.13") + Msg("dlg.nup3flow.feedback.4")), 2);
  EXPECT_EQ(Count(lines, Msg("dlg.nupalign.73")), 0);
  EXPECT_EQ(Count(lines, Msg("dlg.nupalign.74")), 0);

  // Single-sided with mirrored even sheets, margins, marks, a blank sheet and a fixed scale.
  ZvCabPtr more(NupDefaultParams());
  ZvCabPutBool(more.get(), "EvenMirrorHorizontal", true);
  // This switch alone brings in the margin line; the margins keep their defaults, hence four
  // zeros.
  ZvCabPutBool(more.get(), "UseMgn", true);
  ZvCabPutBool(more.get(), "CropMarks", true);
  ZvCabPutBool(more.get(), "UseScale", true);
  ZvCabPutAtom(more.get(), "DoScaling", ASAtomFromString("AcroFixed"));
  // The scale is stored as a factor and described as a percentage: 0.5 becomes 50.
  ZvCabPutDouble(more.get(), "FixedScale", 0.5);
  ZvCabPutAtom(more.get(), "PageOrientation", ASAtomFromString("Wide"));
  ZvCabPutCab(more.get(), "Page", NewPageSizeCabBlankPoints(nullptr, true, 612, 792));
  lines = DescriptionLines(NupOrStepDescriber(more.get()));
  EXPECT_EQ(Count(lines, Msg("dlg.nupalign.73")), 1);
  EXPECT_EQ(Count(lines, Msg("uiimp.3.13")), 0);
  EXPECT_EQ(Count(lines, FormatSystemMessage("uiimp.3.4", {0.0, 0.0, 0.0, 0.0})), 1);
  EXPECT_EQ(Count(lines, FormatSystemMessage("uivf.crop.desc", {1, 0.3, 20.0, 10.0})), 1);
  EXPECT_EQ(Count(lines, Msg("uiimp.3.8") + Msg("common.orientword.wide")), 1);
  EXPECT_EQ(Count(lines, FormatSystemMessage("uiimp.3.12", {50.0})), 1);
}

TEST_F(Booklet, CropMarkParametersAndTheirLine) {
  // Only a style: the language's default sizes (the Corners ones in English).
  ZvCabPtr params(ZvCabNewInner());
  ZvCabPutAtom(params.get(), "CropStyle", ASAtomFromString("KoreanMid"));
  ZvCabPtr lines(ZvCabNewInner());
  CropMarkDescriber(lines.get(), params.get());
  // KoreanMid is style number 5, where Corners is 1; the three sizes are the same.
  EXPECT_STREQ(ZvCabGetStringNumKey(lines.get(), 0),
               FormatSystemMessage("uivf.crop.desc", {5, 0.3, 20.0, 10.0}).c_str());
  EXPECT_EQ(ZvCabNumEntries(params.get()), 1);  // the describer works on a copy

  ZvCabPtr empty(ZvCabNewInner());
  // Unlike the describer, this call changes the cabinet it is given. The sizes are compared with a
  // small tolerance.
  CropMarkFillInMissingParams(empty.get());
  EXPECT_STREQ(ZvCabGetStringR(empty.get(), "CropStyle"), "Corners");
  EXPECT_NEAR(ZvCabGetDouble(empty.get(), "CropDist", 0), 10, 1e-4);
  EXPECT_NEAR(ZvCabGetDouble(empty.get(), "CropLength", 0), 20, 1e-4);
  EXPECT_NEAR(ZvCabGetDouble(empty.get(), "CropWidth", 0), 0.3, 1e-4);

  ZvCabPtr some(ZvCabNewInner());
  ZvCabPutDouble(some.get(), "CropDist", 4);
  CropMarkFillInMissingParams(some.get());
  // Compared exactly, because a value already present must stay as it was. The style, length and
  // width are added beside it, which makes four entries.
  EXPECT_EQ(ZvCabGetDouble(some.get(), "CropDist", 0), 4);
  EXPECT_EQ(ZvCabNumEntries(some.get()), 4);
}

}  // namespace
