// Page-size cabinets and the stored page-size collection: defaults in a
// fresh settings folder, saving only named user sizes, system sizes that
// cannot be replaced or deleted, comparisons within 0.001 point, and the
// display texts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/cabinet/ZvCab.h"
#include "core/cabinet/ZvCabHelpers.h"
#include "core/persist/ZvCabPersist.h"
#include "host/api/HostCalls.h"
#include "host/api/HostException.h"
#include "pdf/Units.h"
#include "pdf/pagesizes/PageSizeCab.h"
#include "pdf/pagesizes/PageSizeStore.h"
#include "pdf/pagesizes/PageSizeTemplateSeam.h"
#include "tests/pdf/PdfTestSupport.h"

namespace {

// The names of the page sizes (numeric keys) in order.
std::vector<std::string> Names(SZvCab* coll) {
  // An entry without a name gives an empty string, so an anonymous size still takes its place in
  // the list and an unexpected one shows up in a comparison.
  std::vector<std::string> names;
  for (SZvCabEntry* e = coll->first; e; e = e->next) {
    // Entries with a negative numericKey are not places in the list and are passed over.
    if (e->numericKey < 0) continue;
    const char* n = PageSizeCabGetName(e->value.cab);
    names.push_back(n ? n : "");
  }
  return names;
}

// Each test starts with its own empty settings folder.
class PageSizeStoreTest : public testing::Test {
 protected:
  // The variable must point to the new folder before the store is reset, so that the next load
  // reads from there. The folder is named after the running test, which keeps stored sizes from
  // one test out of another.
  void SetUp() override {
    UseEnglishMessages();
    const std::string folder =
        TestFolder(std::string("pagesizes_") + testing::UnitTest::GetInstance()->current_test_info()->name());
    // The value is copied into a string because setenv may invalidate the pointer that getenv
    // returned. An unset variable is kept as an empty string.
    oldConfig_ = std::getenv("XDG_CONFIG_HOME") ? std::getenv("XDG_CONFIG_HOME") : "";
    setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
    PageSizeStoreResetForTesting();
  }
  void TearDown() override {
    // What was loaded from the test's folder is dropped here, so a later test cannot be handed
    // this collection.
    PageSizeStoreResetForTesting();
    if (oldConfig_.empty()) {
      unsetenv("XDG_CONFIG_HOME");
    } else {
      setenv("XDG_CONFIG_HOME", oldConfig_.c_str(), 1);
    }
  }
  // The setting from before the test; when it is empty, TearDown unsets the variable.
  std::string oldConfig_;
};

std::vector<std::string> DefaultNames() {
  std::vector<std::string> names;
  if (SupportsAcrobat4PageSizes()) names.push_back("Acrobat 3.0 Maximum");
  for (const char* n : {"Maximum", "11 x 17", "US Legal", "Half US Letter", "US Letter", "A5", "A4", "A3"})
    names.push_back(n);
  return names;
}

// Loading alone must not write anything. The save then leaves a list that exists but is empty,
// because the collection holds nothing but system sizes.
TEST_F(PageSizeStoreTest, FreshFolderGivesTheDefaultSizesAndTheFirstSaveWritesAnEmptyList) {
  SZvCab* coll = GetSystemDefaultPageSizeCollection();
  EXPECT_EQ(Names(coll), DefaultNames());
  for (SZvCabEntry* e = coll->first; e; e = e->next) EXPECT_TRUE(PageSizeCabIsSystem(e->value.cab));
  // A4 is the last name but one, and keys are positions counted from 0 and written as text: "6"
  // with eight names, "7" with nine.
  SZvCab* a4 = ZvCabGetCab(coll, std::to_string(Names(coll).size() - 2).c_str());
  // 210 mm is 210 / 25.4 * 72 = 595.2756 points, and 297 mm is 841.8898.
  EXPECT_NEAR(ZvCabGetDouble(a4, "Width", 0), 595.2756, 0.0001);
  EXPECT_NEAR(ZvCabGetDouble(a4, "Height", 0), 841.8898, 0.0001);
  // Shown with their own capitals and the nearest whole points.
  char shown[200];
  PageSizeCabShortFormat(a4, shown, sizeof shown);
  EXPECT_STREQ(shown, "A4 (595 x 842 pt)");
  EXPECT_EQ(GetSystemDefaultPageSizeCollection(), coll);  // kept while the file is unchanged

  EXPECT_FALSE(ZvCabPersistExists(PageSizePersist(), "Sizes"));
  SaveSystemDefaultPageSizeCollection();
  ZvCabPtr stored(ZvCabPersistGetCabRead(PageSizePersist(), "Sizes"));
  // A null result would mean that no list was written, which is not the same as the empty list
  // wanted here.
  ASSERT_TRUE(stored);
  EXPECT_TRUE(Names(stored.get()).empty());
}

TEST_F(PageSizeStoreTest, SavingWritesOnlyNamedUserSizesAndTheyHideSystemSizes) {
  SZvCab* coll = GetSystemDefaultPageSizeCollection();
  // A system name is refused; the caller keeps the cabinet.
  ZvCabPtr refused(NewPageSizeCabBlankPoints("A4", false, 100, 100));
  // A refused cabinet still belongs to the caller, which is why this one sits in a ZvCabPtr while
  // the accepted ones below are handed over as plain pointers.
  EXPECT_FALSE(PageSizeCollectionAddOrReplace(coll, refused.get()));
  EXPECT_FALSE(PageSizeCollectionDeleteByName(coll, "A4"));
  EXPECT_TRUE(PageSizeCollectionNameIsSystem(coll, "A4"));
  EXPECT_FALSE(PageSizeCollectionNameIsSystem(coll, ""));

  EXPECT_TRUE(PageSizeCollectionAddOrReplace(coll, NewPageSizeCabBlankPoints("Poster", false, 1000, 1400)));
  // An anonymous size is accepted into the collection in memory, but the save below leaves it out.
  EXPECT_TRUE(PageSizeCollectionAddOrReplace(coll, NewPageSizeCabBlankPoints(nullptr, true, 10, 20)));
  EXPECT_TRUE(PageSizeCollectionAddOrReplace(
      coll, NewPageSizeBackgroundFromUtf8Path("Letterhead", "/x/lh.pdf", 0, 1, 1, false)));
  SaveSystemDefaultPageSizeCollection();
  ZvCabPtr stored(ZvCabPersistGetCabRead(PageSizePersist(), "Sizes"));
  ASSERT_TRUE(stored);
  // The order of adding is kept, without a gap where the anonymous size was and without the system
  // sizes.
  EXPECT_EQ(Names(stored.get()), (std::vector<std::string>{"Poster", "Letterhead"}));
  for (SZvCabEntry* e = stored->first; e; e = e->next)
    if (e->numericKey >= 0) {
      EXPECT_FALSE(PageSizeCabIsSystem(e->value.cab));
    }

  // A user size named like a default hides that default after the next load.
  ZvCabPtr sizes(ZvCabNewInner());
  // The size is put straight into a list, since PageSizeCollectionAddOrReplace refuses the name
  // while the system A4 is in the collection. At 211 x 298 mm it also differs from the real A4.
  ZvCabPutCabAnon(sizes.get(), NewPageSizeCabBlankMm("A4", false, 211, 298));
  ZvCabPersistReplaceCab(PageSizePersist(), "Sizes", sizes.get(), true);
  // Without the reset the next call could return the collection it already holds, and the list
  // just written would not be read.
  PageSizeStoreResetForTesting();
  coll = GetSystemDefaultPageSizeCollection();
  // The user's A4 comes first and the defaults follow in their usual order without their own A4,
  // so the name occurs once.
  std::vector<std::string> expected = {"A4"};
  for (const std::string& n : DefaultNames())
    if (n != "A4") expected.push_back(n);
  EXPECT_EQ(Names(coll), expected);
  // The name now belongs to a user size, so the deletion that was refused at the start of this
  // test succeeds.
  EXPECT_FALSE(PageSizeCollectionNameIsSystem(coll, "A4"));
  EXPECT_TRUE(PageSizeCollectionDeleteByName(coll, "A4"));
}

TEST_F(PageSizeStoreTest, ExtraSystemSizesComeBeforeTheDefaultsAndReloadsKeepOldCollectionsValid) {
  {
    // The block releases the persist and its list before the collection is loaded for the first
    // time. The file must be complete by then, because the sizes in it are taken during that load.
    ZvCabPersistPtr extra(NewZvCabPersist("pagesize.xtra"));
    ASSERT_TRUE(ZvCabPersistSetWriteableDirectory(extra.get()));
    ZvCabPtr sizes(ZvCabNewInner());
    ZvCabPutCabAnon(sizes.get(), NewPageSizeCabBlankInches("Tabloid Extra", false, 12, 18));
    ZvCabPutCabAnon(sizes.get(), NewPageSizeCabBlankPoints(nullptr, true, 1, 1));  // no name: not taken
    ZvCabPersistReplaceCab(extra.get(), "Sizes", sizes.get(), true);
  }
  SZvCab* first = GetSystemDefaultPageSizeCollection();
  std::vector<std::string> expected = {"Tabloid Extra"};
  for (const std::string& n : DefaultNames()) expected.push_back(n);
  EXPECT_EQ(Names(first), expected);
  // Being in this file is what makes the size a system one; it was created with the same call as a
  // user size.
  EXPECT_TRUE(PageSizeCollectionNameIsSystem(first, "Tabloid Extra"));

  ZvCabPtr root(ZvCabNewInner());
  // This list is not held by a ZvCabPtr because it becomes part of root below, and root frees it.
  // Owning it twice would free it twice.
  SZvCab* sizes = ZvCabNewInner();
  ZvCabPutCabAnon(sizes, NewPageSizeCabBlankPoints("Restored", false, 300, 300));
  ZvCabPutCab(root.get(), "Sizes", sizes);
  // The collection is rebuilt from the "Sizes" entry of the given cabinet, and the result is a new
  // object rather than the old one refilled.
  SZvCab* second = RestoreSystemDefaultPageSizeCollectionFromCab(root.get());
  EXPECT_NE(second, first);
  EXPECT_EQ(Names(second).front(), "Restored");
  // Code may still hold the earlier pointer after a reload, so the old collection must stay
  // readable with its old contents: one extra size and the defaults.
  EXPECT_EQ(ZvCabNumEntries(first), static_cast<ASInt32>(expected.size()));  // still a valid cabinet
}

// The three sizes get the keys "0", "1" and "2". Replacing "B" frees "1", the new cabinet moves in
// there, and the order stays A, B, C instead of becoming A, C, B.
TEST(PageSizeCab, ReplacingTakesTheFirstFreePlace) {
  ZvCabPtr coll(ZvCabNewInner());
  for (const char* n : {"A", "B", "C"})
    PageSizeCollectionAddOrReplace(coll.get(), NewPageSizeCabBlankPoints(n, false, 1, 1));
  EXPECT_TRUE(PageSizeCollectionAddOrReplace(coll.get(), NewPageSizeCabBlankPoints("B", false, 2, 2)));
  EXPECT_EQ(Names(coll.get()), (std::vector<std::string>{"A", "B", "C"}));
  // The width of 2 shows that key "1" holds the new cabinet and not the old one, whose width was
  // 1.
  EXPECT_DOUBLE_EQ(ZvCabGetDouble(ZvCabGetCab(coll.get(), "1"), "Width", 0), 2);

  // Anonymous sizes are found and removed by contents (the last one).
  PageSizeCollectionAddOrReplace(coll.get(), NewPageSizeCabBlankPoints(nullptr, true, 5, 6));
  // 5.0005 is 0.0005 away from the stored 5 and so within the tolerance. The first deletion finds
  // the size; the second finds no anonymous size left and returns false.
  ZvCabPtr probe(NewPageSizeCabBlankPoints(nullptr, true, 5.0005, 6));
  EXPECT_TRUE(PageSizeCollectionDeleteAnonByContents(coll.get(), probe.get()));
  EXPECT_FALSE(PageSizeCollectionDeleteAnonByContents(coll.get(), probe.get()));
  EXPECT_EQ(ZvCabNumEntries(coll.get()), 3);

  // Path replacement drops "DIPath".
  PageSizeCollectionAddOrReplace(coll.get(), NewPageSizeBackgroundFromUtf8DIPath("Bg", "/C/old.pdf", 0, 0, 1, false));
  EXPECT_TRUE(PageSizeCollectionReplacePathByName(coll.get(), "Bg", "/new/place.pdf"));
  EXPECT_FALSE(PageSizeCollectionReplacePathByName(coll.get(), "Nope", "/x.pdf"));
  // The key is "3" because deleting the anonymous size left A, B and C on 0 to 2 and the next
  // place free.
  SZvCab* bg = ZvCabGetCab(coll.get(), "3");
  ASSERT_NE(bg, nullptr);
  EXPECT_STREQ(ZvCabGetString(bg, "Path"), "/new/place.pdf");
  EXPECT_FALSE(ZvCabKnown(bg, "DIPath"));
}

TEST(PageSizeCab, MakingSetsTypeNameAndCreationDate) {
  // An empty name makes an anonymous size just as a null one does. The height is 2 inches * 72 =
  // 144 points.
  ZvCabPtr anon(NewPageSizeCabBlankInches("", true, 1, 2));
  EXPECT_TRUE(PageSizeCabIsAnon(anon.get()));
  EXPECT_TRUE(ZvCabGetBool(anon.get(), "VELMNoExport", false));
  EXPECT_DOUBLE_EQ(ZvCabGetDouble(anon.get(), "Height", 0), 144);
  // Searching backwards from position 0 can match at the start alone, so this tests for the "D:"
  // prefix of a PDF date.
  EXPECT_EQ(std::string(ZvCabGetString(anon.get(), "Created")).rfind("D:", 0), 0u);
  ZvCabPtr bg(NewPageSizeBackgroundFromUtf8Path("Bg", "/a.pdf", 2, 4, 2, false));
  EXPECT_TRUE(PageSizeCabIsBackground(bg.get()));
  // With false as the last argument the key is left out altogether; it is not stored as false.
  EXPECT_FALSE(ZvCabKnown(bg.get(), "VELMNoExport"));
  ZvCabPutAtom(bg.get(), "Type", ASAtomFromString("Strange"));
  EXPECT_TRUE(PageSizeCabIsBlankPage(bg.get()));  // unknown types read as Blank
}

TEST(PageSizeCab, ComparisonsHoldWithinAThousandthOfAPoint) {
  // Against this size, b is off by 0.0004 and 0.0002 points and counts as equal, while the width
  // of far is off by 0.0011 and does not.
  ZvCabPtr a(NewPageSizeCabBlankPoints(nullptr, true, 595.2756, 841.8898));
  ZvCabPtr b(NewPageSizeCabBlankPoints(nullptr, true, 595.2760, 841.8900));
  ZvCabPtr far(NewPageSizeCabBlankPoints(nullptr, true, 595.2767, 841.8898));
  ZvCabPtr landscape(NewPageSizeCabBlankMm("a4 landscape", false, 297, 210));
  ZvCabPtr a4(NewPageSizeCabBlankMm("a4", false, 210, 297));
  EXPECT_TRUE(PageSizeCabContentsEqual(a.get(), b.get()));
  EXPECT_FALSE(PageSizeCabContentsEqual(a.get(), far.get()));
  // Names and the unit used for making a size play no part: an anonymous size in points equals a
  // named one in millimetres.
  EXPECT_TRUE(PageSizeCabContentsEqual(a.get(), a4.get()));
  EXPECT_FALSE(PageSizeCabContentsEqual(a4.get(), landscape.get()));
  EXPECT_TRUE(PageSizeCabContentsEqualSwapped(a4.get(), landscape.get()));
  // Swapping compares the width of one with the height of the other, so a size that is not square
  // does not match itself.
  EXPECT_FALSE(PageSizeCabContentsEqualSwapped(a4.get(), a4.get()));

  // Pages 0 to 3 are four pages, so a repeat count of 4 means the same as a missing one. The
  // differing names and last arguments do not matter either.
  ZvCabPtr p1(NewPageSizeBackgroundFromUtf8Path(nullptr, "/a.pdf", 0, 3, 4, true));
  ZvCabPtr p2(NewPageSizeBackgroundFromUtf8Path("Named", "/a.pdf", 0, 3, 4, false));
  ZvCabRemove(p2.get(), "Repeat");  // missing Repeat means all four pages repeat
  ZvCabPtr p3(NewPageSizeBackgroundFromUtf8Path(nullptr, "/b.pdf", 0, 3, 4, true));
  ZvCabPtr d1(NewPageSizeBackgroundFromUtf8DIPath(nullptr, "/C/a.pdf", 0, 3, 4, true));
  ZvCabPtr d2(NewPageSizeBackgroundFromUtf8DIPath(nullptr, "/C/a.pdf", 0, 3, 4, true));
  EXPECT_TRUE(PageSizeCabContentsEqual(p1.get(), p2.get()));
  EXPECT_FALSE(PageSizeCabContentsEqual(p1.get(), p3.get()));
  // A "Path" and a "DIPath" are not matched with each other, even when both end in the same file
  // name.
  EXPECT_FALSE(PageSizeCabContentsEqual(p1.get(), d1.get()));
  EXPECT_TRUE(PageSizeCabContentsEqual(d1.get(), d2.get()));
  ZvCabRemove(d1.get(), "DIPath");
  // A missing "DIPath" differs from a present one, but two missing ones are equal.
  EXPECT_FALSE(PageSizeCabContentsEqual(d1.get(), d2.get()));
  ZvCabRemove(d2.get(), "DIPath");
  EXPECT_TRUE(PageSizeCabContentsEqual(d1.get(), d2.get()));
  // A blank size and a background differ whichever comes first, and swapping the sides does not
  // change that.
  EXPECT_FALSE(PageSizeCabContentsEqual(p1.get(), a.get()));
  EXPECT_FALSE(PageSizeCabContentsEqual(a.get(), p1.get()));
  EXPECT_FALSE(PageSizeCabContentsEqualSwapped(a.get(), p1.get()));

  EXPECT_TRUE(PageSizeCabNameEqual(a4.get(), a4.get()));
  EXPECT_FALSE(PageSizeCabNameEqual(a4.get(), landscape.get()));
  // Having no name is not a name in common, so an anonymous size does not even match itself.
  EXPECT_FALSE(PageSizeCabNameEqual(a.get(), a.get()));  // anonymous
  EXPECT_FALSE(PageSizeCabNameEqual(a4.get(), nullptr));
}

TEST(PageSizeCab, DisplayTexts) {
  UseEnglishMessages();
  char size[100];
  // ASFixed has 16 fraction bits, hence the factor 65536. The expected text is formatted in the
  // current units, so the test does not depend on which units are set.
  const std::string a4Size = FormatPageSize2(size, sizeof size, static_cast<ASFixed>(595.2756 * 65536),
                                             static_cast<ASFixed>(841.8898 * 65536), CurrentUnits());
  char out[1000];
  ZvCabPtr a4(NewPageSizeCabBlankMm("A4", false, 210, 297));
  PageSizeCabShortFormat(a4.get(), out, sizeof out);
  EXPECT_EQ(std::string(out), "A4 (" + a4Size + ")");
  PageSizeCabLongFormat(a4.get(), out, sizeof out);
  EXPECT_EQ(std::string(out), "Blank sheets of " + a4Size);
  PageSizeCabFeedbackFormat(a4.get(), out, sizeof out);
  // A blank size has no feedback, and the buffer must be emptied; it still held the long text from
  // the call before.
  EXPECT_STREQ(out, "");

  // Pages are stored from 0 and shown from 1, so 2 to 4 reads as 3 to 5.
  ZvCabPtr bg(NewPageSizeBackgroundFromUtf8Path(nullptr, "letterhead.pdf", 2, 4, 2, true));
  PageSizeCabShortFormat(bg.get(), out, sizeof out);
  EXPECT_STREQ(out, "letterhead.pdf, page 3 to 5");
  PageSizeCabLongFormat(bg.get(), out, sizeof out);
  EXPECT_STREQ(out, "Backgrounds from letterhead.pdf, pages 3 to 5, the last 2 repeated as needed");
  // Zero and missing are different: 0 uses each page once, while a missing "Repeat" repeats the
  // whole range.
  ZvCabPutInt(bg.get(), "Repeat", 0);
  PageSizeCabLongFormat(bg.get(), out, sizeof out);
  EXPECT_STREQ(out, "Backgrounds from letterhead.pdf, pages 3 to 5, each used once");
  ZvCabRemove(bg.get(), "Repeat");
  PageSizeCabLongFormat(bg.get(), out, sizeof out);
  EXPECT_STREQ(out, "Backgrounds from letterhead.pdf, pages 3 to 5, repeated as needed");

  // The file name starts after the last slash, backslash or colon. Here the colon comes last,
  // which leaves "b.pdf"; a range of one page is shown as a single number.
  ZvCabPtr di(NewPageSizeBackgroundFromUtf8DIPath(nullptr, "/C/forms\\a:b.pdf", 0, 0, 1, true));
  PageSizeCabShortFormat(di.get(), out, sizeof out);
  EXPECT_STREQ(out, "b.pdf, page 1");
  ZvCabRemove(di.get(), "DIPath");
  PageSizeCabShortFormat(di.get(), out, sizeof out);
  EXPECT_STREQ(out, "Missing filename!");
  PageSizeCabLongFormat(di.get(), out, sizeof out);
  EXPECT_STREQ(out, "Missing filename!");

  // Eight bytes hold seven characters and the terminator, so a text that is too long is cut and
  // still ends properly.
  char small[8];
  PageSizeCabLongFormat(bg.get(), small, sizeof small);
  EXPECT_STREQ(small, "Backgro");
}

// While set, FakeAllSame raises a host error instead of answering.
bool gRaise = false;
// The path alone decides the answer: "/same.pdf" has equal pages, and other files do not.
bool FakeAllSame(STemplateInfo* info, bool) {
  if (gRaise) ASRaise(ErrBuildCode(ErrAlways, ErrSysASFile, 2));
  return info->utf8Path == "/same.pdf";
}
// Each background is US Letter, except that one starting at page 9 gets a height of 0 to stand for
// a size that cannot be found.
void FakePageSize(STemplateInfo* info, ASInt32, bool, ASFixed* w, ASFixed* h) {
  *w = 612 * fixedOne;
  *h = (info->from == 9 ? 0 : 792) * fixedOne;
}
// Without repeats the range itself is the limit, for example 0 to 2 gives 3. Otherwise the count
// is so large that the feedback mentions no limit.
ASInt32 FakeMaxPages(STemplateInfo* info) { return info->repeat == 0 ? info->to - info->from + 1 : 0x70000000; }

TEST(PageSizeCab, FeedbackAsksTheShellsTemplateServices) {
  UseEnglishMessages();
  char out[1000];
  ZvCabPtr bg(NewPageSizeBackgroundFromUtf8Path(nullptr, "/same.pdf", 0, 2, 0, true));
  SetPageSizeTemplateServices(nullptr);
  PageSizeCabFeedbackFormat(bg.get(), out, sizeof out);
  EXPECT_STREQ(out, "The size of the background pages is not known.");

  // The table is a local variable, so it must be taken out again before the test returns.
  const STemplateServices services{FakeAllSame, FakePageSize, FakeMaxPages, nullptr};
  SetPageSizeTemplateServices(&services);
  char size[100];
  const std::string letter = FormatPageSize2(size, sizeof size, 612 * fixedOne, 792 * fixedOne, CurrentUnits());
  PageSizeCabFeedbackFormat(bg.get(), out, sizeof out);
  // Pages 0 to 2 used once each give 3 sheets, and 792 is more than 612, hence "tall".
  EXPECT_EQ(std::string(out), "All pages are " + letter + ", tall, enough for at most 3 sheets");
  ZvCabPtr one(NewPageSizeBackgroundFromUtf8Path(nullptr, "/other.pdf", 4, 4, 1, true));
  PageSizeCabFeedbackFormat(one.get(), out, sizeof out);
  EXPECT_EQ(std::string(out), "The first page is " + letter + ", tall");  // repeats: no limit
  ZvCabPutInt(one.get(), "Repeat", 0);
  PageSizeCabFeedbackFormat(one.get(), out, sizeof out);
  // Pages 4 to 4 give 4 - 4 + 1 = 1, which needs the singular "sheet".
  EXPECT_EQ(std::string(out), "The first page is " + letter + ", tall, enough for at most 1 sheet");
  ZvCabPtr unknown(NewPageSizeBackgroundFromUtf8Path(nullptr, "/same.pdf", 9, 9, 0, true));
  PageSizeCabFeedbackFormat(unknown.get(), out, sizeof out);
  // The services are present here, but the height of 0 counts as no size.
  EXPECT_STREQ(out, "The size of the background pages is not known.");
  // The same background gave a full text above, so the raise alone causes the fallback. The
  // formatter has to handle the error itself, as nothing here catches it.
  gRaise = true;
  PageSizeCabFeedbackFormat(bg.get(), out, sizeof out);
  EXPECT_STREQ(out, "The size of the background pages is not known.");
  gRaise = false;
  SetPageSizeTemplateServices(nullptr);
}

}  // namespace
