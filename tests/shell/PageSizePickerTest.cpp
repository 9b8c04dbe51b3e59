// The page-size picker's cores: the item list, finding a stored size among
// the items, adding a blank size (a built-in name is refused and not done),
// reading a background's range, deleting a chosen size.
#include <gtest/gtest.h>

#include "PdfTestSupport.h"
#include "ShellTestSupport.h"
#include "core/cabinet/ZvCabHelpers.h"
#include "core/cabinet/ZvCabItemList.h"
#include "core/cabinet/ZvCabValues.h"
#include "pdf/pagesizes/PageSizeCab.h"
#include "pdf/pagesizes/PageSizeStore.h"
#include "shell/PageSizePicker.h"

namespace {

// The tests call the functions behind the picker without showing a dialog. A collection of sizes
// is turned into an item list, whose entries are keyed "0", "1" and so on, and stored sizes are
// looked up in that list. Adding and deleting work on the default collection, which is kept in the
// store, so each test gets its own configuration folder and the store is reset before and after
// it. An item list is built from the collection as it is at that moment and has to be made again
// after a change.
class PageSizePicker : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string home =
        ShellTestFolder("picker-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // Must come before the reset, so that what is loaded afterwards is looked up under the new
    // folder.
    setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
    PageSizeStoreResetForTesting();
  }
  void TearDown() override { PageSizeStoreResetForTesting(); }
};

std::vector<std::string> Captions(SZvCab* list) {
  std::vector<std::string> texts;
  // Relies on the entries being numbered from "0" without gaps, as item lists are.
  for (ASInt32 i = 0; i < ZvCabNumEntries(list); ++i)
    texts.emplace_back(ZvCabGetString(ZvCabGetCab(list, std::to_string(i).c_str()), "S"));
  return texts;
}

TEST_F(PageSizePicker, ItemListSortedWithMoreChoicesFirst) {
  ZvCabPtr coll(ZvCabNewInner());
  ZvCabPutCabAnon(coll.get(), NewPageSizeCabBlankPoints("Zeta", false, 100, 200));
  ZvCabPutCabAnon(coll.get(), NewPageSizeCabBlankPoints("Alpha", false, 300, 400));
  ZvCabPutCabAnon(coll.get(), NewPageSizeBackgroundFromUtf8Path("Back", "/b.pdf", 0, 1, 2, false));
  ZvCabPutCabAnon(coll.get(), NewPageSizeCabBlankPoints(nullptr, true, 10, 20));

  // Four items: "More choices", the two named blank sizes and the unnamed one. The background is
  // left out because the flags ask for blank sizes.
  ZvCabPtr blank(PageSizeCollectionMakeItemList(coll.get(), kPickerMoreChoices | kPickerBlank));
  const std::vector<std::string> captions = Captions(blank.get());
  ASSERT_EQ(captions.size(), 4u);
  EXPECT_EQ(captions[0], " More choices...");
  // The key of this item depends on the flags: it ends in 2 for blank sizes alone and has no 2
  // when backgrounds are listed too.
  EXPECT_EQ(ZvCabGetAtom(ZvCabGetCab(blank.get(), "0"), "E", ASAtomNull), ASAtomFromString("?More choices2"));
  // The collection was filled with Zeta before Alpha, so the order here comes from sorting. The
  // leading space of " More choices..." puts it before the others.
  EXPECT_LT(captions[1], captions[2]);
  EXPECT_LT(captions[2], captions[3]);
  // The data is a copy of the size without the not-for-export mark.
  for (ASInt32 i = 1; i < 4; ++i) {
    SZvCab* item = ZvCabGetCab(blank.get(), std::to_string(i).c_str());
    ASSERT_NE(ZvCabGetCab(item, "D"), nullptr);
    EXPECT_FALSE(ZvCabKnown(ZvCabGetCab(item, "D"), "VELMNoExport"));
    // The key of a size's item is the atom of its caption, so an item can be found again by its
    // caption.
    EXPECT_EQ(ZvCabGetAtom(item, "E", ASAtomNull), ASAtomFromString(ZvCabGetString(item, "S")));
  }

  ZvCabPtr all(PageSizeCollectionMakeItemList(coll.get(), kPickerAllWithOrientation));
  // The background now joins the four items from above.
  EXPECT_EQ(Captions(all.get()).size(), 5u);
  EXPECT_EQ(ZvCabGetAtom(ZvCabGetCab(all.get(), "0"), "E", ASAtomNull), ASAtomFromString("?More choices"));
  // Without the flag for "More choices" the list holds nothing but the one background.
  ZvCabPtr backgrounds(PageSizeCollectionMakeItemList(coll.get(), kPickerBackgrounds));
  EXPECT_EQ(Captions(backgrounds.get()).size(), 1u);
}

TEST_F(PageSizePicker, StoredSizesFindTheirItem) {
  ZvCabPtr coll(ZvCabNewInner());
  ZvCabPutCabAnon(coll.get(), NewPageSizeCabBlankPoints("Poster", false, 1000, 500));
  ZvCabPutCabAnon(coll.get(), NewPageSizeCabBlankPoints("Same", false, 300, 300));
  ZvCabPutCabAnon(coll.get(), NewPageSizeCabBlankPoints("Other", false, 300, 300));
  // No "More choices" item is asked for, so index 0 is already a size.
  ZvCabPtr list(PageSizeCollectionMakeItemList(coll.get(), kPickerBlank));
  const auto captionOf = [&](int index) {
    return index < 0 ? std::string("none")
                     : std::string(ZvCabGetString(ZvCabGetCab(list.get(), std::to_string(index).c_str()), "S"));
  };
  // Same name and contents wins over an earlier item of the same contents.
  ZvCabPtr same(NewPageSizeCabBlankPoints("Same", false, 300, 300));
  // "Other" has the same 300 x 300 and sorts before "Same", so a search by contents alone would
  // stop at the wrong item.
  EXPECT_EQ(captionOf(PageSizePickerFindStoredItem(list.get(), same.get())).rfind("Same", 0), 0u);
  // An unnamed size equal to a named one turned sideways takes its name.
  ZvCabPtr sideways(NewPageSizeCabBlankPoints(nullptr, false, 500, 1000));
  // The search writes to its second argument: 500 x 1000 is Poster's 1000 x 500 turned, so the
  // size is given the name although the answer is still -1.
  EXPECT_EQ(PageSizePickerFindStoredItem(list.get(), sideways.get()), -1);
  EXPECT_STREQ(PageSizeCabGetName(sideways.get()), "Poster");
  // Same contents under another name.
  ZvCabPtr renamed(NewPageSizeCabBlankPoints("Renamed", false, 1000, 500));
  EXPECT_EQ(captionOf(PageSizePickerFindStoredItem(list.get(), renamed.get())).rfind("Poster", 0), 0u);
  // A size that is not in the collection finds nothing (it becomes an extra item).
  ZvCabPtr gone(NewPageSizeCabBlankPoints("Gone", false, 7, 7));
  EXPECT_EQ(PageSizePickerFindStoredItem(list.get(), gone.get()), -1);
}

TEST_F(PageSizePicker, ABuiltInNameIsRefusedAndNotReportedAsDone) {
  ZvCabPtr cab(ZvCabNewInner());
  {
    // The block ends this collector before the loop below sets up its own ones.
    CollectShellMessages messages;
    EXPECT_FALSE(AddBlankPageSize(cab.get(), "A4", 100, 100));
    EXPECT_EQ(messages.Texts(),
              std::vector<std::string>{"A built-in page size has this name; please choose another name."});
  }
  // The key is written on success, so its absence tells a caller that there is no new item to
  // select.
  EXPECT_FALSE(ZvCabKnown(cab.get(), ".AddedKey"));
  // The built-in size is unchanged.
  ZvCabPtr list(PageSizeCollectionMakeItemList(GetSystemDefaultPageSizeCollection(), kPickerBlank));
  ZvCabPtr a4(NewPageSizeCabBlankMm("A4", false, 210, 297));
  // The name was tried with 100 x 100 points, and A4 must still be found with its 210 x 297 mm.
  EXPECT_GE(PageSizePickerFindStoredItem(list.get(), a4.get()), 0);

  struct Case {
    // One side zero, one side negative, and both negative: each of them must be refused, with a
    // single message.
    double w, h;
  } const bad[] = {{0, 10}, {10, -1}, {-5, -5}};
  for (const Case& c : bad) {
    CollectShellMessages messages;
    EXPECT_FALSE(AddBlankPageSize(cab.get(), "Bad", c.w, c.h));
    EXPECT_EQ(messages.Texts(), std::vector<std::string>{"The width and the height must be more than 0."});
  }

  EXPECT_TRUE(AddBlankPageSize(cab.get(), "Flyer", 300, 600));
  // On success the cabinet holds the key of the new item, which finds it in a list made after the
  // adding.
  const ASAtom added = ZvCabGetAtom(cab.get(), ".AddedKey", ASAtomNull);
  ZvCabPtr after(PageSizeCollectionMakeItemList(GetSystemDefaultPageSizeCollection(), kPickerBlank));
  EXPECT_NE(ZvCtlSearchItemListForKey(after.get(), added), nullptr);
  // Named sizes are saved: a fresh load still has it.
  PageSizeStoreResetForTesting();
  ZvCabPtr reloaded(PageSizeCollectionMakeItemList(GetSystemDefaultPageSizeCollection(), kPickerBlank));
  EXPECT_NE(ZvCtlSearchItemListForKey(reloaded.get(), added), nullptr);
}

TEST_F(PageSizePicker, BackgroundRanges) {
  // Top chooses the pages: E3 takes the typed range, so 3 to 5 becomes 2 to 4 counted from 0, and
  // E1 and E2 take all 10 pages as 0 to 9. Inner chooses the repeat: E1 repeats the whole range,
  // E2 gives 0 and E3 takes the typed number. Top E2 gives repeat 0 even with Inner E1. A typed
  // repeat of 9 over 3 pages is cut to 3 with a note, while 0 is an error.
  struct Case {
    const char* top;
    const char* inner;
    ASInt32 from, to, repeat;  // as typed (1-based)
    ASInt32 pages;
    bool ok;
    ASInt32 eFrom, eTo, eRepeat;
    const char* error;
    const char* note;
  } const cases[] = {
      {"E1", "E1", 0, 0, 0, 10, true, 0, 9, 10, nullptr, nullptr},
      {"E2", "E1", 0, 0, 0, 10, true, 0, 9, 0, nullptr, nullptr},
      {"E3", "E3", 3, 5, 2, 10, true, 2, 4, 2, nullptr, nullptr},
      {"E3", "E1", 3, 5, 0, 10, true, 2, 4, 3, nullptr, nullptr},
      {"E3", "E2", 3, 5, 0, 10, true, 2, 4, 0, nullptr, nullptr},
      {"E3", "E3", 3, 5, 9, 10, true, 2, 4, 3, nullptr, "uicustsz.repeatreduced"},
      {"E3", "E3", 3, 5, 0, 10, false, 0, 0, 0, "uicustsz.repeatlessthanone", nullptr},
      {"E3", "E1", 5, 3, 0, 10, false, 0, 0, 0, "uicustsz.badrange", nullptr},
      {"E3", "E1", 3, 11, 0, 10, false, 0, 0, 0, "uicustsz.badrange", nullptr},
      {"E3", "E1", 0, 3, 0, 10, false, 0, 0, 0, "uicustsz.badrange", nullptr},
  };
  for (const Case& c : cases) {
    ZvCabPtr values(ZvCabNewInner());
    ZvCabPutAtom(values.get(), "Top", ASAtomFromString(c.top));
    ZvCabPutAtom(values.get(), "Inner", ASAtomFromString(c.inner));
    ZvCabPutInt(values.get(), "From", c.from);
    ZvCabPutInt(values.get(), "To", c.to);
    ZvCabPutInt(values.get(), "Repeat", c.repeat);
    // Starts at -1, a value that no case expects, so a result that was not written shows up.
    ASInt32 from = -1, to = -1, repeat = -1;
    const char* error = nullptr;
    const char* note = nullptr;
    const std::string label = std::string(c.top) + c.inner + std::to_string(c.from) + "-" + std::to_string(c.to);
    ASSERT_EQ(BackgroundRangeFromChoices(values.get(), c.pages, &from, &to, &repeat, &error, &note), c.ok) << label;
    // EXPECT_STREQ takes null pointers and treats null as equal to null only, so a case without an
    // error must leave the pointer null.
    EXPECT_STREQ(error, c.error) << label;
    EXPECT_STREQ(note, c.note) << label;
    // The expected numbers of the refused cases are mere fillers and are not compared.
    if (!c.ok) continue;
    EXPECT_EQ(from, c.eFrom) << label;
    EXPECT_EQ(to, c.eTo) << label;
    EXPECT_EQ(repeat, c.eRepeat) << label;
  }
}

TEST_F(PageSizePicker, PageCountsAndDeletion) {
  const std::string pdf =
      MakeFixturePdf(TestFolder("count") + "/three.pdf", {FixturePage{}, FixturePage{}, FixturePage{}});
  EXPECT_EQ(PdfFilePageCount(pdf.c_str(), false), 3);
  EXPECT_EQ(PdfFilePageCount((pdf + ".missing").c_str(), false), -1);
  EXPECT_EQ(PdfFilePageCount("", false), -1);

  SZvCab* coll = GetSystemDefaultPageSizeCollection();
  // The cabinet for the added key may be null if the caller does not need the key.
  ASSERT_TRUE(AddBlankPageSize(nullptr, "Leaflet", 200, 300));
  ZvCabPtr leaflet(NewPageSizeCabBlankPoints("Leaflet", false, 200, 300));
  // The size is recognised by its contents, as leaflet is a cabinet of its own and not the one in
  // the collection. The second call finds nothing left to delete.
  EXPECT_TRUE(DeleteChosenPageSize(coll, leaflet.get()));
  EXPECT_FALSE(DeleteChosenPageSize(coll, leaflet.get()));
  // Built-in sizes stay.
  ZvCabPtr list(PageSizeCollectionMakeItemList(coll, kPickerBlank));
  SZvCab* first = ZvCabGetCab(ZvCabGetCab(list.get(), "0"), "D");
  // The list holds copies, so the mark is set on the copy alone. The refusal therefore rests on
  // the mark of the size that is handed in.
  ZvCabPutBool(first, "System", true);
  EXPECT_FALSE(DeleteChosenPageSize(coll, first));
}

}  // namespace
