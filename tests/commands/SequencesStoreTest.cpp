// The sequences library store in the tests' own settings folder: keys of new
// categories and sequences, replacing by name, the category list with its
// numbering, extra-library keys and filter notices, statistics, and copy and
// move between categories.
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "CommandsTestSupport.h"
#include "commands/CmdHistory.h"
#include "commands/CmdTypes.h"
#include "commands/VFMemory.h"
#include "commands/VFPersist.h"
#include "core/cabinet/ZvCabArray.h"
#include "core/cabinet/ZvCabArrayIndex.h"
#include "core/cabinet/ZvCabHelpers.h"
#include "core/cabinet/ZvCabItemList.h"
#include "core/messages/MessageTable.h"
#include "core/persist/ZvCabPersist.h"
#include "core/xml/ZvCabXML.h"
#include "tests/support/AtOnce.h"

namespace {

// Keys are atoms, and equal text gives the same atom, so comparing two of them with EXPECT_EQ
// compares the key texts.
ASAtom A(const char* text) { return ASAtomFromString(text); }

// Empties the library store (and the extra library) before each test.
class SequencesStoreTest : public ::testing::Test {
 protected:
  // Both libraries are emptied, so the first category a test adds gets the key "0". Many tests
  // below name keys such as "0" and "1" outright and depend on this.
  void SetUp() override {
    ZvCabPtr empty(ZvCabNewInner());
    ZvCabPersistReplaceCab(VFMemPersist(), "Memory", empty.get(), true);
    SetOem(nullptr);
  }
  // Also runs after a failed assertion, so what a test put into the extra library does not reach
  // the next test in the same process.
  void TearDown() override { SetOem(nullptr); }

  // Makes the extra library hold the library (none: empty).
  static void SetOem(SZvCab* library) {
    SZvCabPersist* oem = VFOemMemPersist();
    // ASSERT_NE returns from this helper only, not from the test that called it, and it compiles
    // here only because the helper returns void.
    ASSERT_NE(oem, nullptr);
    SZvCab* root = ZvCabPersistGetRoot(oem);
    // Removed first in every case, so that a null library leaves no "Memory" behind.
    ZvCabRemove(root, "Memory");
    // A duplicate goes into the root because the caller keeps its own library in a ZvCabPtr, which
    // frees it at the end of the test.
    if (library) ZvCabPutCab(root, "Memory", ZvCabDup(library));
  }

  // Makes a command list with no commands, only a marker text by which a test can tell which of
  // several lists was stored under a name. The tests pass the raw pointer on and do not free it
  // themselves.
  static SZvCab* List(const char* marker) {
    SZvCab* list = ZvCabNewInner();
    CmdItemSetCategory(list, kCmdCatCommandList);
    ZvCabPutStringCopy(list, "Marker", marker);
    return list;
  }

  // The captions of an item list in order, "|"-joined, with "=key" after each.
  static std::string Items(SZvCab* list) {
    // Reads the keys 0, 1, 2 and so on and stops at the first number that is missing, so an item
    // behind a gap would not show. Each item needs a caption in "S", since a std::string cannot be
    // built from null. An item without a key in "E" is written with "-", as in "Name=-".
    std::string out;
    for (ASInt32 i = 0;; ++i) {
      SZvCab* item = ZvCabGetCabNumKey(list, i);
      if (item == nullptr) break;
      const ASAtom key = ZvCabGetAtom(item, "E", ASAtomNull);
      if (!out.empty()) out += "|";
      out += std::string(ZvCabGetString(item, "S")) + "=" + (key == ASAtomNull ? "-" : ASAtomGetString(key));
    }
    return out;
  }

  static std::string Marker(ASAtom category, const char* name) {
    // The copy is freed when the function returns. The marker is therefore returned as a
    // std::string, which is built before that happens.
    ZvCabPtr list(VFMemoryGetItemCopy(category, name));
    const char* marker = list ? ZvCabGetString(list.get(), "Marker") : nullptr;
    return marker ? marker : "<none>";
  }
};

TEST_F(SequencesStoreTest, EmptyLibraryReadsEmptyAndFirstCategorySetsItsCategory) {
  ZvCabPtr library(VFMemoryGetCategoryCollectionCopy());
  EXPECT_EQ(CatCollNumCat(library.get()), 0);
  // An empty library has no category entry of its own. It is there once the first category has
  // been added, as the second read below shows.
  EXPECT_FALSE(ZvCabKnown(library.get(), "Category"));
  EXPECT_EQ(VFMemoryGetCategoryByName("Daily"), kVFNoCategory);
  // "0" is the very key that the first category gets two lines further on, but adding a sequence
  // does not create the category it names.
  EXPECT_FALSE(VFMemoryAddItem2(A("0"), "x", List("x"), nullptr)) << "a missing category stores nothing";

  // With kVFNoCategory as the key the store picks the key itself and returns it.
  EXPECT_EQ(VFMemoryAddCategory(kVFNoCategory, "Daily", false), A("0"));
  // What was read before is a copy and does not follow the store, so it has to be read again after
  // the change.
  library = VFMemoryGetCategoryCollectionCopy();
  EXPECT_EQ(CmdItemCategoryOf(library.get()), kCmdCatVFCatCollection);
  EXPECT_EQ(CmdItemCategoryOf(ZvCabGetCab(library.get(), "0")), kCmdCatVFCmdCollection);
  EXPECT_TRUE(VFMemoryCategoryIsEmpty(A("0")));
}

TEST_F(SequencesStoreTest, KeysAreTheLowestFreeNumberAfterDeletes) {
  ASSERT_EQ(VFMemoryAddCategory(kVFNoCategory, "A", false), A("0"));
  ASSERT_EQ(VFMemoryAddCategory(kVFNoCategory, "B", false), A("1"));
  ASSERT_EQ(VFMemoryAddCategory(kVFNoCategory, "C", false), A("2"));
  // This leaves the keys 0 and 2. The next category must get 1, the gap, and not 3, the number
  // after the highest.
  VFMemoryDeleteCategory(A("1"));
  EXPECT_EQ(VFMemoryAddCategory(kVFNoCategory, "D", false), A("1")) << "category key reused";

  ASSERT_TRUE(VFMemoryAddItem2(A("0"), "one", List("1"), nullptr));
  ASSERT_TRUE(VFMemoryAddItem2(A("0"), "two", List("2"), nullptr));
  // Sequences are numbered within their category, starting from 0 again, whatever the category's
  // own key is.
  EXPECT_EQ(VFMemoryGetItemInternalKey(A("0"), "two"), A("1"));
  // Deleting does not renumber the rest: "two" stays at 1, and the 0 that is now free goes to
  // "three".
  VFMemoryDeleteItem(A("0"), "one");
  ASSERT_TRUE(VFMemoryAddItem2(A("0"), "three", List("3"), nullptr));
  EXPECT_EQ(VFMemoryGetItemInternalKey(A("0"), "three"), A("0")) << "sequence key reused";
  char name[16];
  EXPECT_TRUE(VFMemoryItemNameFromKey(A("0"), A("1"), name, sizeof name));
  EXPECT_STREQ(name, "two");
  // The buffer still holds "two" from the call before, so the empty string checked next shows that
  // a failed lookup clears it.
  EXPECT_FALSE(VFMemoryItemNameFromKey(A("0"), A("7"), name, sizeof name));
  EXPECT_STREQ(name, "");
}

// One adder stores many sequences in one write as single adds do: the gaps
// of the numbered keys first, in order, and a name added twice (or present
// already) replaced under its key.
TEST_F(SequencesStoreTest, AnAdderFillsTheGapsAndReplacesByNameAsSingleAddsDo) {
  const ASAtom cat = VFMemoryAddCategory(kVFNoCategory, "A", false);
  // The three get the keys 0, 1 and 2. Deleting "b" then leaves 1 as the only gap below the
  // highest key.
  for (const char* name : {"a", "b", "c"}) ASSERT_TRUE(VFMemoryAddItem2(cat, name, List(name), nullptr));
  VFMemoryDeleteItem(cat, "b");
  // The adds below go into the write's own cabinet, and the library is looked at again only after
  // Store() has succeeded.
  VFMemoryWrite write;
  VFMemoryItemAdder adder(write.cab(), cat);
  // Traced through: "x" takes the gap 1, "c" is replaced under its key 2, "y" takes the next free
  // number 3, and the second "x" is replaced under 1. With "a" at 0 that makes four sequences, not
  // six.
  for (const char* name : {"x", "c", "y", "x"}) EXPECT_TRUE(adder.Add(name, List((std::string(name) + "2").c_str())));
  // A failed add through another adder on the same write does not spoil it: Store() must still
  // succeed with the four adds from above.
  EXPECT_FALSE(VFMemoryItemAdder(write.cab(), A("99")).Add("z", List("z"))) << "no such category";
  ASSERT_TRUE(write.Store());
  EXPECT_EQ(VFMemoryGetItemInternalKey(cat, "x"), A("1"));
  EXPECT_EQ(VFMemoryGetItemInternalKey(cat, "c"), A("2"));
  EXPECT_EQ(VFMemoryGetItemInternalKey(cat, "y"), A("3"));
  EXPECT_EQ(Marker(cat, "x"), "x2");
  EXPECT_EQ(Marker(cat, "c"), "c2");
  // The temporary ZvCabPtr lives until the whole statement is done, so the collection is still
  // there while it is counted.
  EXPECT_EQ(ItemCollNumItems(ZvCabPtr(VFMemoryGetItemCollectionCopy(cat)).get()), 4);
}

// Every change of the library runs the before-change procedure first (the
// sequences' day's backup), while the library is still as it was.
TEST_F(SequencesStoreTest, EveryChangeRunsTheBeforeChangeProcedureFirst) {
  // The procedure is a lambda that captures nothing, so what it records has to be in static
  // variables.
  static int calls;
  static std::vector<int> seen;
  // Static variables keep their values when the test is run again in the same process, so both are
  // reset here.
  calls = 0;
  seen.clear();
  VFMemorySetBeforeChangeProc([] {
    ++calls;
    // Reads the library from within the procedure. The exact count of five calls further down also
    // shows that such a read does not count as a change and does not run the procedure again.
    seen.push_back(CatCollNumItems(VFMemoryGetCategoryCollectionCopy().get()));
  });
  const ASAtom cat = VFMemoryAddCategory(kVFNoCategory, "A", false);
  ASSERT_TRUE(VFMemoryAddItem2(cat, "one", List("1"), nullptr));
  VFMemoryRenameItem(cat, "one", "uno");
  ASSERT_TRUE(VFMemoryCopyToCategory(cat, "uno", cat, "dos"));
  VFMemoryDeleteItem(cat, "uno");
  // Taken out before the results are checked, so that changes made by later tests do not run it.
  VFMemorySetBeforeChangeProc(nullptr);
  EXPECT_EQ(calls, 5);
  // The sequences counted before each step: none before the category is added, none before "one"
  // is stored, one before the renaming, one before the copy, and two before "uno" is deleted.
  EXPECT_EQ(seen, (std::vector<int>{0, 0, 1, 1, 2})) << "each saw the library before its change";
}

TEST_F(SequencesStoreTest, AddingByNameReplacesCaseSensitively) {
  const ASAtom cat = VFMemoryAddCategory(kVFNoCategory, "A", false);
  // "Fold" gets the key 0 and "fold" the key 1, as two different names. The third add finds "Fold"
  // again and replaces its list under 0, which leaves two sequences.
  ASSERT_TRUE(VFMemoryAddItem2(cat, "Fold", List("first"), nullptr));
  ASSERT_TRUE(VFMemoryAddItem2(cat, "fold", List("lower"), nullptr));
  ASSERT_TRUE(VFMemoryAddItem2(cat, "Fold", List("second"), nullptr));
  EXPECT_EQ(Marker(cat, "Fold"), "second");
  EXPECT_EQ(Marker(cat, "fold"), "lower");
  EXPECT_EQ(VFMemoryGetItemInternalKey(cat, "Fold"), A("0")) << "replaced under its old key";
  ZvCabPtr collection(VFMemoryGetItemCollectionCopy(cat));
  EXPECT_EQ(ItemCollNumItems(collection.get()), 2);

  // Categories compare the same way.
  EXPECT_EQ(VFMemoryGetOrAddCategoryByName("a", false), A("1"));
  // The exact name returns the existing key. The "a" just before differed in case and got a
  // category of its own with the key 1.
  EXPECT_EQ(VFMemoryGetOrAddCategoryByName("A", false), cat);
  EXPECT_TRUE(VFMemoryItemExists(cat, "Fold")) << "getting by name keeps the category's sequences";
}

TEST_F(SequencesStoreTest, CategoryGetNameCutsOnAWholeCharacter) {
  const ASAtom cat = VFMemoryAddCategory(kVFNoCategory, "ab\xC3\xA9", false);  // "abé": 4 bytes
  // Room for three bytes and the ending null, one byte less than the name needs. A shortened name
  // still counts as success; false is returned only for a key that names no category, and the
  // buffer is emptied then.
  char buffer[4];
  EXPECT_TRUE(VFMemoryCategoryGetName(cat, buffer, sizeof buffer));
  EXPECT_STREQ(buffer, "ab") << "three bytes would end inside the \xC3\xA9";
  EXPECT_FALSE(VFMemoryCategoryGetName(A("9"), buffer, sizeof buffer));
  EXPECT_STREQ(buffer, "");
}

TEST_F(SequencesStoreTest, CategoryListNumbersSameNamesAcrossBothLibraries) {
  VFMemoryAddCategory(kVFNoCategory, "Daily", false);
  VFMemoryAddCategory(kVFNoCategory, "Daily", false);  // replaces: still one
  // An add without a key replaces the category of the same name. Giving the free key "5" is what
  // lets a second "Daily" stand beside the first.
  VFMemoryAddCategory(A("5"), "Daily", false);
  VFMemoryAddCategory(kVFNoCategory, "", false);                // no name: not listed
  VFMemoryGetOrAddCategoryByKeyAndName(A("Nup"), "Nup", true);  // system: not listed
  VFMemoryAddCategory(kVFNoCategory, "Archive", false);

  // The extra library is put together by hand in the stored form: a category has "Name" and
  // "Item", its "Item" holds the sequences by number, and each of those again has "Name" and
  // "Item".
  ZvCabPtr oem(ZvCabNewInner());
  CmdItemSetCategory(oem.get(), kCmdCatVFCatCollection);
  // Category "3" is another "Daily" and holds one sequence. Category "4" holds none, and the
  // expected list below does not show it.
  for (const char* key : {"3", "4"}) {
    SZvCab* category = ZvCabNewInner();
    ZvCabPutStringCopy(category, "Name", std::string(key) == "3" ? "Daily" : "Empty");
    SZvCab* entry = ZvCabNewInner();
    ZvCabPutStringCopy(entry, "Name", "Shipped");
    ZvCabPutCab(entry, "Item", List("oem"));
    SZvCab* collection = ZvCabNewInner();
    // Whatever is put into a cabinet belongs to it from then on. For "4" nothing takes the entry
    // over, so it has to be destroyed here.
    if (std::string(key) == "3") ZvCabPutCab(collection, "0", entry);
    else ZvCabDestroy(entry);
    ZvCabPutCab(category, "Item", collection);
    ZvCabPutCab(oem.get(), key, category);
  }
  SetOem(oem.get());

  ZvCabPtr list(ItemListForCategoriesGivenFilter(nullptr, nullptr));
  const std::string addNew = std::string(GetSystemMessage("uivf.seq.addnewcat")) + "=E1";
  // The list is in name order. Both "Daily" categories of the library come before the one from the
  // extra library, whose key 3 is written "*3" to set it apart. "Archive" has the key 2 because
  // the category without a name took 1. The entry for adding a category comes last, with the key
  // "E1".
  EXPECT_EQ(Items(list.get()), "Archive=2|Daily=0|Daily 2=5|Daily 3=*3|" + addNew);
  // The caption with its number leads back to one single category, though three share the name
  // "Daily". The lookup after it goes the other way, from the key to the caption.
  EXPECT_EQ(GetAdvanceCategoryKey("Daily 3"), A("*3"));
  char caption[32];
  EXPECT_TRUE(GetAdvanceCategoryNameFromKey(A("5"), caption, sizeof caption));
  EXPECT_STREQ(caption, "Daily 2");
}

TEST_F(SequencesStoreTest, StarKeysReadTheExtraLibraryAndRestoreTheFlag) {
  // Both libraries get a category with the key "3" but with different sequences, so only the star
  // decides which one is read.
  const ASAtom mine = VFMemoryAddCategory(A("3"), "Mine", false);
  VFMemoryAddItem2(mine, "local", List("l"), nullptr);
  ZvCabPtr oem(ZvCabNewInner());
  SZvCab* category = ZvCabNewInner();
  ZvCabPutStringCopy(category, "Name", "Shipped");
  SZvCab* entry = ZvCabNewInner();
  ZvCabPutStringCopy(entry, "Name", "extra");
  ZvCabPutCab(entry, "Item", List("e"));
  SZvCab* collection = ZvCabNewInner();
  ZvCabPutCab(collection, "0", entry);
  ZvCabPutCab(category, "Item", collection);
  ZvCabPutCab(oem.get(), "3", category);
  SetOem(oem.get());

  // Run with the flag off and on beforehand. Code that simply switched it off at the end would
  // pass the first round and fail the second.
  for (bool before : {false, true}) {
    gVFPersistOemMem = before;
    ZvCabPtr names(ItemListForSequencesInCategoryGivenAtom(A("*3")));
    EXPECT_EQ(Items(names.get()), "extra=0");
    EXPECT_EQ(gVFPersistOemMem, before);
    // "XTR" is found inside "extra": the filter matches a part of the name and ignores case.
    EXPECT_TRUE(CategoryContainsMatchingSequenceName(A("*3"), "XTR"));
    EXPECT_FALSE(CategoryContainsMatchingSequenceName(A("*3"), "local"));
    EXPECT_EQ(gVFPersistOemMem, before);
  }
  gVFPersistOemMem = false;
  ZvCabPtr names(ItemListForSequencesInCategoryGivenAtom(A("3")));
  EXPECT_EQ(Items(names.get()), "local=0");
  // No category gives a null pointer here, not an empty list, so a caller has to check the result
  // before using it.
  EXPECT_EQ(ItemListForSequencesInCategoryGivenAtom(kVFNoCategory), nullptr);
  // Without a category there is nothing to search, and the answer is true whatever the filter text
  // is.
  EXPECT_TRUE(CategoryContainsMatchingSequenceName(kVFNoCategory, "anything"));

  // An error passing through restores the flag too.
  EXPECT_THROW(VFWithCategoryListKey(A("*3"), [](ASAtom) -> int { throw std::runtime_error("x"); }),
               std::runtime_error);
  EXPECT_FALSE(gVFPersistOemMem);
  // The store operations take plain keys only.
  EXPECT_FALSE(VFMemoryCategoryExistsByKey(A("*3")));
}

TEST_F(SequencesStoreTest, FilterCountsAndNotices) {
  // The three categories get the keys 0, 1 and 2. The cases below name the first of them as "0".
  const ASAtom fold = VFMemoryAddCategory(kVFNoCategory, "Folding", false);
  const ASAtom misc = VFMemoryAddCategory(kVFNoCategory, "Misc", false);
  VFMemoryAddCategory(kVFNoCategory, "Other", false);
  // Makes "Misc" match the filter "FOLD" through a sequence, as its own name does not hold the
  // text. "Folding" matches by name and "Other" not at all, hence two matched and one left out.
  VFMemoryAddItem2(misc, "Trifold", List("t"), nullptr);
  VFMemoryAddItem2(fold, "Plain", List("p"), nullptr);

  struct Case {
    const char* filter;
    // The two counts add up to the three categories in every case.
    ASInt32 matched, leftOut;
    const char* firstKey;  // of the list's first item
    bool countNotice;      // the "left out" notice ends the list
  };
  const Case cases[] = {
      {"FOLD", 2, 1, "0", true},       // name (any case) or a sequence name holds it
      {"nothing", 0, 3, "E2", false},  // none matches: the notice on top
      {"", 3, 0, "0", false},          // no filter
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.filter);
    SItemListForCategoriesNameMatchInfo filter;
    filter.filter = c.filter;
    // Left at 99, the count would come out too high if the call added to it and did not start from
    // zero.
    filter.matched = 99;  // zeroed by the builder's caller
    ZvCabPtr list(ItemListForCategories(nullptr, &filter, 0));
    EXPECT_EQ(filter.matched, c.matched);
    EXPECT_EQ(filter.leftOut, c.leftOut);
    EXPECT_EQ(ZvCabGetAtom(ZvCabGetCabNumKey(list.get(), 0), "E", ASAtomNull), A(c.firstKey));
    const ASInt32 last = ZvCabArrayMaxKey(list.get());
    const std::string notice = FormatSystemMessage("uivf.seq.filter.catnotmatched", {c.leftOut});
    // The comparison must come out false as well as true. For "nothing" three categories are left
    // out, yet the count notice must not end the list, because the other notice already stands on
    // top.
    EXPECT_EQ(ZvCabGetString(ZvCabGetCabNumKey(list.get(), last), "S") == notice, c.countNotice);
    ZvCabPtr quiet(ItemListForCategories(nullptr, &filter, kCategoryListNoNotices));
    // With the flag set no filter may bring up the notice "E2", not even the one that matches no
    // category.
    EXPECT_EQ(ZvCtlSearchItemListForKey(quiet.get(), A("E2")), nullptr);
  }
}

// Name filters ignore case in every script, not only for ASCII letters.
TEST_F(SequencesStoreTest, NameFiltersFoldCaseInEveryScript) {
  VFMemoryAddCategory(kVFNoCategory, "Ärger quiet", false);
  const ASAtom greek = VFMemoryAddCategory(kVFNoCategory, "Misc", false);
  VFMemoryAddItem2(greek, "ΣΟΦΙΑ proofs", List("g"), nullptr);
  VFMemoryAddItem2(greek, "Straße", List("s"), nullptr);
  const struct {
    const char* filter;
    // Counts categories, not sequences: "Misc" counts as one whichever of its two sequences holds
    // the text.
    ASInt32 matched;
  } cases[] = {
      {"ärger", 1},    // the category's name
      {"ÄRGER", 1},    //
      {"σοφια", 1},    // a sequence's name (final sigma folds too)
      {"STRASSE", 1},  // ß folds to ss
      {"quiet", 1},    //
      {"rage", 0},     //
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.filter);
    SItemListForCategoriesNameMatchInfo filter;
    filter.filter = c.filter;
    ZvCabPtr list(ItemListForCategories(nullptr, &filter, 0));
    EXPECT_EQ(filter.matched, c.matched);
  }
  // The filter is written in small letters, but the list shows the name as it was stored. "Straße"
  // does not match and is left out, and the key 0 is that of the sequence within its category.
  ZvCabPtr names(ItemListOfNonBuiltinNames(greek, "σοφια"));
  EXPECT_EQ(Items(names.get()), "ΣΟΦΙΑ proofs=0");
  EXPECT_TRUE(CategoryContainsMatchingSequenceName(greek, "strasse"));
}

// A stored reference to a sequence (a panel's button, an imported sequence)
// finds it by the category's key: with two categories named "Daily" (the
// second listed "Daily 2"), each button plays its own category's sequence,
// never the other's of the same name. References stored before keys were
// find it by the name, or the list caption, where only one category that
// holds the sequence answers to it; a category name longer than any cut is
// found whole.
TEST_F(SequencesStoreTest, AStoredReferenceFindsItsSequenceByTheCategoryKey) {
  const ASAtom first = VFMemoryAddCategory(kVFNoCategory, "Daily", false);
  // The second "Daily" needs a key of its own, since an add without one would replace the first
  // and leave a single category.
  const ASAtom second = VFMemoryAddCategory(A("1"), "Daily", false);
  ASSERT_NE(first, second);
  VFMemoryAddItem2(first, "Morning", List("first morning"), nullptr);
  VFMemoryAddItem2(second, "Morning", List("second morning"), nullptr);
  VFMemoryAddItem2(second, "Evening", List("second evening"), nullptr);
  // 306 bytes long, to show that the search does not shorten the name to some buffer's size.
  const std::string longName = "Daily " + std::string(300, 'x');
  const ASAtom long_ = VFMemoryAddCategory(kVFNoCategory, longName.c_str(), false);
  VFMemoryAddItem2(long_, "Noon", List("noon"), nullptr);
  // A key that names a category settles the matter: if the sequence is not in it, the result is
  // missing, even when another "Daily" holds one. Name and caption count only if there is no key
  // or the key, such as "9", names no category. "Evening" is then found because only one "Daily"
  // has it, while "Morning" is in both and stays ambiguous.
  const struct {
    const char* what;
    ASAtom key;
    std::string category;
    const char* sequence;
    EVFSequenceRef found;
    ASAtom listKey;
  } cases[] = {
      {"the second's button", second, "Daily", "Morning", kVFSequenceRefFound, second},
      {"the first's button", first, "Daily", "Morning", kVFSequenceRefFound, first},
      {"a sequence only the second holds", second, "Daily", "Evening", kVFSequenceRefFound, second},
      {"the first's key never takes the second's", first, "Daily", "Evening", kVFSequenceRefMissing, ASAtomNull},
      {"a long name, whole", long_, longName, "Noon", kVFSequenceRefFound, long_},
      {"no key: one category holds it", ASAtomNull, "Daily", "Evening", kVFSequenceRefFound, second},
      {"no key: both hold it", ASAtomNull, "Daily", "Morning", kVFSequenceRefAmbiguous, ASAtomNull},
      {"no key: the caption", ASAtomNull, "Daily 2", "Morning", kVFSequenceRefFound, second},
      {"a key that names no category now", A("9"), "Daily", "Evening", kVFSequenceRefFound, second},
      {"a category not in the library", ASAtomNull, "Gone", "Morning", kVFSequenceRefMissing, ASAtomNull},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Starts with a key that no case expects, so a search that finds nothing must itself set it to
    // ASAtomNull.
    ASAtom listKey = A("unset");
    EXPECT_EQ(VFMemoryFindSequenceRef(c.key, c.category.c_str(), c.sequence, &listKey), c.found);
    EXPECT_EQ(listKey, c.listKey);
  }
  EXPECT_EQ(VFMemoryCategoryNameOfListKey(long_), longName);
  // The caption has the number that the list gives to the second "Daily". The stored name is the
  // same for both.
  EXPECT_EQ(VFMemoryCategoryCaption(second), "Daily 2");
}

TEST_F(SequencesStoreTest, StatsKeptByCopySetByAddAndByPlaying) {
  const ASAtom a = VFMemoryAddCategory(kVFNoCategory, "A", false);
  const ASAtom b = VFMemoryAddCategory(kVFNoCategory, "B", false);
  SZvCab* old = List("old");
  // The colon goes one level down in the cabinet, so this sets "Created" inside "Stats". A date
  // that is there already must survive the add, which the two copies below show.
  ZvCabPutStringCopy(old, "Stats:Created", "D:20200102030405");
  VFMemoryAddItem2(a, "kept", old, nullptr);
  VFMemoryAddItem2(a, "new", List("new"), nullptr);

  ZvCabPtr made(VFMemoryGetItemCopy(a, "new"));
  const std::string created = ZvCabGetString(made.get(), "Stats:Created");
  // The two characters "D:" and fourteen digits, year to second, as in "D:20200102030405". The
  // list was added without a date, so the add itself wrote it.
  EXPECT_EQ(created.size(), 16u);
  EXPECT_EQ(created.substr(0, 2), "D:");

  ASSERT_TRUE(VFMemoryCopyToCategory(a, "kept", b, "copied"));
  ASSERT_TRUE(VFMemoryDuplicateItem(a, "kept", "kept copy"));
  // A copy into another category and a duplicate within the same one must both carry the date of
  // the source and not that of the copying.
  for (auto [cat, name] : {std::pair{b, "copied"}, std::pair{a, "kept copy"}}) {
    ZvCabPtr copy(VFMemoryGetItemCopy(cat, name));
    EXPECT_STREQ(ZvCabGetString(copy.get(), "Stats:Created"), "D:20200102030405") << name;
  }

  // Played twice, so that the count has to be raised from the stored value and not just set to 1.
  VFMemoryMarkItemPlayed(a, "kept");
  VFMemoryMarkItemPlayed(a, "kept");
  ZvCabPtr played(VFMemoryGetItemCopy(a, "kept"));
  EXPECT_EQ(ZvCabGetInt(played.get(), "Stats:Count", 0), 2);
  EXPECT_NE(ZvCabGetString(played.get(), "Stats:Updated"), nullptr);
  ZvCabPtr copy(VFMemoryGetItemCopy(b, "copied"));
  // The copy was made before the plays, so its count stays at 0. The default covers a list that
  // has no count yet.
  EXPECT_EQ(ZvCabGetInt(copy.get(), "Stats:Count", 0), 0) << "the copy is counted apart";
}

TEST_F(SequencesStoreTest, MoveDeletesTheSourceOnlyWhenTheCopyIsStored) {
  const ASAtom a = VFMemoryAddCategory(kVFNoCategory, "A", false);
  const ASAtom b = VFMemoryAddCategory(kVFNoCategory, "B", false);
  VFMemoryAddItem2(a, "s", List("s"), nullptr);

  struct Case {
    ASAtom to;
    bool stored;
  };
  // Three targets that cannot take a sequence: a key of the extra library, the key of the list
  // entry for adding a category, and a plain number that no category has.
  const Case refused[] = {{A("*1"), false}, {A("E1"), false}, {A("9"), false}};
  for (const Case& c : refused) {
    EXPECT_FALSE(VFMemoryMoveToCategory(a, "s", c.to, "s"));
    EXPECT_TRUE(VFMemoryItemExists(a, "s")) << ASAtomGetString(c.to);
  }
  // If this were done as a copy followed by a delete, the sequence would be lost, because source
  // and target are the same entry.
  EXPECT_TRUE(VFMemoryMoveToCategory(a, "s", a, "s")) << "onto itself: kept";
  EXPECT_EQ(Marker(a, "s"), "s");
  EXPECT_TRUE(VFMemoryMoveToCategory(a, "s", b, "s"));
  EXPECT_FALSE(VFMemoryItemExists(a, "s"));
  EXPECT_EQ(Marker(b, "s"), "s");
}

TEST_F(SequencesStoreTest, CategoryOperationsAndEnumeration) {
  const ASAtom a = VFMemoryAddCategory(kVFNoCategory, "A", false);
  VFMemoryAddItem2(a, "zeta", List("z"), nullptr);
  VFMemoryAddItem2(a, "alpha", List("a"), nullptr);
  // Made before "zeta" is renamed below, so the duplicate keeps the old name, and the last
  // enumeration can tell the two categories apart.
  const ASAtom dup = VFMemoryDuplicateCategory(a, "A copy");
  EXPECT_EQ(dup, A("1"));
  EXPECT_EQ(Marker(dup, "alpha"), "a");
  VFMemoryRenameCategory(dup, "Renamed");
  EXPECT_EQ(VFMemoryGetCategoryByName("Renamed"), dup);
  EXPECT_EQ(VFMemoryDuplicateCategory(A("7"), "x"), kVFNoCategory);
  // Renaming keeps the sequence's key 0, so "omega" still comes before "alpha" when the walk is
  // not sorted.
  VFMemoryRenameItem(a, "zeta", "omega");
  EXPECT_TRUE(VFMemoryItemExists(a, "omega"));

  std::vector<std::string> seen;
  // The lambda captures nothing, and the vector reaches it through the data pointer. The key it
  // gets is the category's, not the sequence's, which is why both names of one category are
  // recorded with "0:".
  auto record = [](ASAtom key, const char* name, SZvCab*, void* data) {
    static_cast<std::vector<std::string>*>(data)->push_back(std::string(ASAtomGetString(key)) + ":" + name);
    return true;
  };
  ZvCabPtr collection(VFMemoryGetItemCollectionCopy(a));
  // Sorted by name, "alpha" comes first although its key is 1.
  VFMemoryEnumOneCategorySorted(collection.get(), a, record, &seen);
  EXPECT_EQ(seen, (std::vector<std::string>{"0:alpha", "0:omega"}));
  seen.clear();
  // The walk over all categories follows the keys and does not sort by name, within a category as
  // well as between them.
  VFMemoryEnumAllCategories(record, &seen);
  EXPECT_EQ(seen, (std::vector<std::string>{"0:omega", "0:alpha", "1:zeta", "1:alpha"}));

  ZvCabPtr library(VFMemoryGetCategoryCollectionCopy());
  EXPECT_EQ(CatCollNumCat(library.get()), 2);
  EXPECT_EQ(CatCollNumItems(library.get()), 4);
  ZvCabPtr single(NewSingleMemberCategoryCollection(collection.get(), "Only"));
  EXPECT_EQ(CatCollNumItems(single.get()), 2);
  // The new collection numbers its only category "0", whatever key the category had in the
  // library.
  EXPECT_EQ(VFMemoryGetCategoryByNameFromColl("Only", single.get()), A("0"));
}

TEST_F(SequencesStoreTest, ChangesAreWrittenToTheFile) {
  const ASAtom a = VFMemoryAddCategory(kVFNoCategory, "Written", false);
  VFMemoryAddItem2(a, "seq", List("w"), nullptr);
  SZvCabPersist* store = VFMemPersist();
  // Read right after the add, with no call to save or close in between: the change must be in the
  // file by the time the store call returns.
  const std::string text = ReadFile(store->mainFile);
  bool damaged = false;
  ZvCabPtr read(ZvCabReadFromBuffer(text.data(), text.size(), &damaged));
  ASSERT_NE(read, nullptr);
  // The path goes from the library to category 0, its sequences, sequence 0 and that one's name,
  // the same form in which the tests build the extra library by hand.
  EXPECT_STREQ(ZvCabGetString(read.get(), "Memory:0:Item:0:Name"), "seq");
}

TEST_F(SequencesStoreTest, ProcessesRememberingAtOnceIntoACategoryNoneHadKeepEverySequence) {
  // Remember's steps in several processes at once: the command's category
  // (missing at first, by key) and the category by name are found or added,
  // then one sequence is stored into each. A category added by one process
  // must not be put again, empty, over the sequences others stored in it.
  constexpr int kWriters = 8;
  // In the first round the processes compete to add the categories. In the later rounds these
  // exist and only the sequences are new.
  constexpr int kRounds = 3;
  for (int round = 0; round < kRounds; ++round) {
    const int failed = RunInProcessesAtOnce(kWriters, [&](int id) {
      // The name is different for each round and process, as in "r0-p3", so no sequence replaces
      // another and a missing one was really lost.
      const std::string name = "r" + std::to_string(round) + "-p" + std::to_string(id);
      const ASAtom byKey = VFMemoryGetOrAddCategoryByKeyAndName(A("Nup"), "Nup", true);
      const ASAtom byName = VFMemoryGetOrAddCategoryByName("Daily", false);
      return VFMemoryAddItem2(byKey, name.c_str(), List("k"), nullptr) &&
             VFMemoryAddItem2(byName, name.c_str(), List("n"), nullptr);
    });
    EXPECT_EQ(failed, 0) << "a sequence was not stored in round " << round;
    const ASAtom daily = VFMemoryGetCategoryByName("Daily");
    ZvCabPtr library(VFMemoryGetCategoryCollectionCopy());
    EXPECT_EQ(CatCollNumCat(library.get()), 2) << "one category each, never a second of the same name";
    // Each round checks the earlier ones again, since a later write could drop older sequences.
    // After the last round that is 3 times 8, or 24 names in each category.
    for (int done = 0; done <= round; ++done)
      for (int id = 0; id < kWriters; ++id) {
        const std::string name = "r" + std::to_string(done) + "-p" + std::to_string(id);
        EXPECT_TRUE(VFMemoryItemExists(A("Nup"), name.c_str())) << name << " lost from the command's category";
        EXPECT_TRUE(VFMemoryItemExists(daily, name.c_str())) << name << " lost from the named category";
      }
  }
}

TEST_F(SequencesStoreTest, PlayingNothingSaysSo) {
  // Has to exist before the call, so that the message is collected. The comparison then also shows
  // that exactly one was given.
  CollectMessages messages;
  EXPECT_FALSE(VFMemoryPlaybackItem(A("4"), "missing", nullptr, "test"));
  EXPECT_EQ(messages.Texts(), std::vector<std::string>{GetSystemMessage("uiimp.mem.cannotplay")});
}

}  // namespace
