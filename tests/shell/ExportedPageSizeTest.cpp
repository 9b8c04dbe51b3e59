// Exported page sizes: orientation, template records both ways, the text,
// "Requires" and the file path of a size.
#include <gtest/gtest.h>

#include <cstring>

#include "ShellTestSupport.h"
#include "core/cabinet/ZvCabValues.h"
#include "pdf/pagesizes/PageSizeCab.h"
#include "shell/ExportedPageSize.h"

namespace {

// Page sizes are built as cabinets, stored under a key of a parameter cabinet and read back
// through the exported size functions. ParamsWith makes that setting: the size goes under "Page"
// and, if given, the orientation under "PageOrientation". The tests then follow one size through
// its uses: as width and height, as a template record and back, as text, and as a requirement or
// file path. Blank sizes and backgrounds take different branches in each of these, so both kinds
// are tried.
ZvCabPtr ParamsWith(SZvCab* size, const char* orientation = nullptr) {
  ZvCabPtr params(ZvCabNewInner());
  ZvCabPutCab(params.get(), "Page", size);
  if (orientation) ZvCabPutAtom(params.get(), "PageOrientation", ASAtomFromString(orientation));
  return params;
}

TEST(ExportedPageSize, OrientationTurnsBlankSizes) {
  struct Case {
    double w, h;
    const char* orientation;
    double ew, eh;
  } const cases[] = {
      {842, 595, "Tall", 595, 842}, {595, 842, "Tall", 595, 842},  {595, 842, "Wide", 842, 595},
      {842, 595, "Best", 842, 595}, {842, 595, nullptr, 842, 595},
  };
  // "Tall" puts the shorter side across, so 842 x 595 becomes 595 x 842 while 595 x 842 stays.
  // "Wide" does the reverse, and "Best" or no orientation leaves the sides as stored.
  for (const Case& c : cases) {
    ZvCabPtr params = ParamsWith(NewPageSizeCabBlankPoints("S", false, c.w, c.h), c.orientation);
    double w = 0, h = 0;
    ASSERT_TRUE(ExportedPageSizeGetBlankSizeWithForcedOrientation(params.get(), "Page", &w, &h));
    EXPECT_EQ(w, c.ew) << (c.orientation ? c.orientation : "none");
    EXPECT_EQ(h, c.eh);
  }
  // Nothing stored, an empty cabinet, or a background: no blank size.
  ZvCabPtr empty(ZvCabNewInner());
  // Starting from 1 rather than 0 shows whether a refused call has written to its outputs; w is
  // checked for this at the end.
  double w = 1, h = 1;
  EXPECT_FALSE(ExportedPageSizeGetBlankSizeWithForcedOrientation(empty.get(), "Page", &w, &h));
  // A key that holds an empty cabinet counts as no size, just like a missing key.
  ZvCabPutCab(empty.get(), "Page", ZvCabNewInner());
  EXPECT_FALSE(ExportedPageSizeExists(empty.get(), "Page"));
  ZvCabPtr background = ParamsWith(NewPageSizeBackgroundFromUtf8Path("B", "/x.pdf", 0, 3, 4, false), "Tall");
  EXPECT_FALSE(ExportedPageSizeGetBlankSizeWithForcedOrientation(background.get(), "Page", &w, &h));
  EXPECT_TRUE(ExportedPageSizeIsBackground(background.get(), "Page"));
  EXPECT_EQ(w, 1);
  // The orientation key is made of an export key cut to 88 characters.
  EXPECT_EQ(ExportedPageSizeOrientationKey(std::string(100, 'k').c_str()), std::string(88, 'k') + "Orientation");
}

TEST(ExportedPageSize, TemplateRecordsBothWays) {
  ZvCabPtr params =
      ParamsWith(NewPageSizeCabBlankPoints("A very long name of forty and more bytes here", false, 842, 595), "Tall");
  STemplateInfo info{};
  // The last argument decides whether the orientation is applied: true gives a width of 595 for
  // this "Tall" size, false gives the stored 842.
  ASSERT_TRUE(ExportedPageSizeFillTemplateInfo(params.get(), "Page", &info, true));
  EXPECT_TRUE(info.blank);
  // Record sizes are 16.16 fixed point, so 595 points are stored as 595 * 65536 = 38,993,920.
  EXPECT_EQ(info.blankWidth, 595 * 65536);
  EXPECT_EQ(info.blankHeight, 842 * 65536);
  // The name has 45 characters, of which the record keeps 39.
  EXPECT_EQ(std::strlen(info.name), 39u);
  ASSERT_TRUE(ExportedPageSizeFillTemplateInfo(params.get(), "Page", &info, false));
  EXPECT_EQ(info.blankWidth, 842 * 65536);
  // 32,768 points or more is stored as the largest value.
  ZvCabPtr huge = ParamsWith(NewPageSizeCabBlankPoints(nullptr, true, 40000, 10));
  ASSERT_TRUE(ExportedPageSizeFillTemplateInfo(huge.get(), "Page", &info, true));
  // 40000 * 65536 is 2,621,440,000, above the 32-bit limit of 2,147,483,647, so the value is
  // capped instead of wrapping to a negative width.
  EXPECT_EQ(info.blankWidth, 0x7FFFFFFF);

  ZvCabPtr background = ParamsWith(NewPageSizeBackgroundFromUtf8Path("Back", "/tmp/b.pdf", 2, 4, 2, false));
  ASSERT_TRUE(ExportedPageSizeFillTemplateInfo(background.get(), "Page", &info, true));
  // The same record held a blank size a moment ago, so the fill has to reset the flag as well as
  // set the path fields.
  EXPECT_FALSE(info.blank);
  EXPECT_EQ(info.utf8Path, "/tmp/b.pdf");
  EXPECT_EQ(info.pathKind, kTemplatePathUtf8);
  EXPECT_EQ(info.from, 2);
  EXPECT_EQ(info.to, 4);
  EXPECT_EQ(info.repeat, 2);
  // Stored back, the same size under a new key.
  ExportPageSizeFromTemplateInfo(background.get(), "Back", &info);
  SZvCab* back = ExportedPageSizeGetPageSizeCab(background.get(), "Back");
  ASSERT_NE(back, nullptr);
  EXPECT_TRUE(PageSizeCabContentsEqual(back, ExportedPageSizeGetPageSizeCab(background.get(), "Page")));
  EXPECT_STREQ(PageSizeCabGetName(back), "Back");

  ZvCabPtr none(ZvCabNewInner());
  EXPECT_FALSE(ExportedPageSizeFillTemplateInfo(none.get(), "Page", &info, true));
  ZvCabPtr odd = ParamsWith(NewPageSizeCabBlankPoints("Odd", false, 1, 1));
  // Overwriting the type of a valid size reaches the branch for unknown kinds, which reports an
  // internal error besides returning false.
  ZvCabPutAtom(ZvCabGetCab(odd.get(), "Page"), "Type", ASAtomFromString("Hologram"));
  CollectShellMessages messages;
  EXPECT_FALSE(ExportedPageSizeFillTemplateInfo(odd.get(), "Page", &info, true));
  EXPECT_EQ(messages.Texts(),
            std::vector<std::string>{"Internal error: Unsupported page size in ExportedPageSizeFillTemplateInfo"});
}

TEST(ExportedPageSize, TextOfBlankSizesAndBackgrounds) {
  char text[200];
  ZvCabPtr letter = ParamsWith(NewPageSizeCabBlankPoints("Letter", false, 612, 792));
  ASSERT_TRUE(ExportedPageSizeFormat(letter.get(), "Page", true, text, sizeof text));
  // 72 points make an inch: 612 / 72 = 8.5 and 792 / 72 = 11. Times 25.4 that is 215.9 and 279.4
  // mm.
  EXPECT_STREQ(text, "8.5 x 11 in (215.9 x 279.4 mm)");
  ZvCabPtr all = ParamsWith(NewPageSizeBackgroundFromUtf8Path(nullptr, "/b.pdf", 2, 4, 3, true));
  ExportedPageSizeFormat(all.get(), "Page", true, text, sizeof text);
  // Pages are stored from 0 and shown from 1, so 2 to 4 reads "3 to 5". The repeat count of 3
  // covers the entire range, so no part of it is singled out.
  EXPECT_STREQ(text, "Pages 3 to 5 of /b.pdf, repeated as needed");
  ZvCabPtr last = ParamsWith(NewPageSizeBackgroundFromUtf8Path(nullptr, "/b.pdf", 2, 4, 1, true));
  ExportedPageSizeFormat(last.get(), "Page", true, text, sizeof text);
  // A repeat count of 1 is less than the three pages of the range, so the text says how many of
  // the last pages repeat.
  EXPECT_STREQ(text, "Pages 3 to 5, the last 1 repeated as needed, of /b.pdf");
  ZvCabPtr none(ZvCabNewInner());
  // Even when it returns false the function fills the buffer, so a caller that ignores the result
  // still has text to show.
  EXPECT_FALSE(ExportedPageSizeFormat(none.get(), "Page", true, text, sizeof text));
  EXPECT_STREQ(text, "unexpected size");
  // Cut to the buffer, always terminated.
  char small[8];
  ExportedPageSizeFormat(letter.get(), "Page", true, small, sizeof small);
  EXPECT_STREQ(small, "8.5 x 1");
}

TEST(ExportedPageSize, RequiresAndFilePaths) {
  ZvCabPtr path = ParamsWith(NewPageSizeBackgroundFromUtf8Path(nullptr, "/b.pdf", 0, 0, 1, true));
  SetRequiresFromExportedPageSize(path.get(), "Page");
  const char* needs = ZvCabGetString(path.get(), "Requires");
  ASSERT_NE(needs, nullptr);
  EXPECT_NE(std::strstr(needs, "vf4alphabase[VF 4.0/VBF 4.0 alpha]"), nullptr);
  ZvCabPtr blank = ParamsWith(NewPageSizeCabBlankPoints("S", false, 1, 1));
  SetRequiresFromExportedPageSize(blank.get(), "Page");
  // A blank size leaves "Requires" unset; it is not stored as an empty string.
  EXPECT_EQ(ZvCabGetString(blank.get(), "Requires"), nullptr);

  std::string found;
  EXPECT_TRUE(GetUtf8PathNameFromDIPathPathPair(ZvCabGetCab(path.get(), "Page"), "DIPath", "Path", &found));
  EXPECT_EQ(found, "/b.pdf");
  ZvCabPtr neither(ZvCabNewInner());
  EXPECT_FALSE(GetUtf8PathNameFromDIPathPathPair(neither.get(), "DIPath", "Path", &found));
  // The string still held "/b.pdf" from the call before, so failure must clear it rather than
  // leave an old path behind.
  EXPECT_EQ(found, "");
}

}  // namespace
