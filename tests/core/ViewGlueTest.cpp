// The UTF-8 glue of the view calls, against the in-process host.
#include <gtest/gtest.h>

#include <cstring>

#include "core/glue/TextGlue.h"
#include "core/glue/ViewGlue.h"

namespace {

// One item and one document go through the glue; titles are set and read back as UTF-8, with each
// buffer's size passed along.
TEST(ViewGlue, MenuItemsTakeUtf8TitlesAndWindowTitlesComeBackTruncatedAndTerminated) {
  AVMenuItem item = AVMenuItemNewUTF8("Imposition \xE2\x80\x93 5", "Test:Glue", nullptr, false, 0, 0, nullptr,
                                      ASAtomFromString("Test"));
  ASSERT_NE(item, nullptr);
  char title[64];
  AVMenuItemGetTitle(item, title, sizeof title);
  EXPECT_STREQ(title, "Imposition \xE2\x80\x93 5");
  EXPECT_STREQ(ASAtomGetString(AVMenuItemGetName(item)), "Test:Glue");
  AVMenuItemRelease(item);

  PDDoc pd = PDDocCreate();
  PDPageRelease(PDDocCreatePage(pd, -1, ASFixedRect{0, 792 * fixedOne, 612 * fixedOne, 0}));
  ASText text = ASTextNewFromUTF8("Sheet \xC3\xA9");
  AVDoc doc = AVDocOpenFromPDDoc(pd, text);
  // The text goes before the title is read, so the window title may not depend on it.
  ASTextDestroy(text);
  char full[64];
  AVWindowGetTitleUTF8(AVDocGetAVWindow(doc), full, sizeof full);
  EXPECT_STREQ(full, "Sheet \xC3\xA9");
  char small[4];
  AVWindowGetTitleUTF8(AVDocGetAVWindow(doc), small, sizeof small);
  EXPECT_STREQ(small, "She");
  // A buffer that ends inside the "é" leaves the character out whole.
  char cut[8];
  // "Sheet " takes six bytes and "é" two more; with the terminator that makes nine, so eight bytes
  // end after the blank.
  AVWindowGetTitleUTF8(AVDocGetAVWindow(doc), cut, sizeof cut);
  EXPECT_STREQ(cut, "Sheet ");
  char untouched[2] = {'x', 'y'};
  // With size zero not even a terminator may be written.
  AVWindowGetTitleUTF8(AVDocGetAVWindow(doc), untouched, 0);
  EXPECT_EQ(untouched[0], 'x');
  AVDocClose(doc, true);
}

}  // namespace
