// Cabinet helpers: moving keys, double arrays, bytes from hexadecimal,
// numbered keys, anonymous sub-cabinets, collections and item lists.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "core/cabinet/ZvCab.h"
#include "core/cabinet/ZvCabArray.h"
#include "core/cabinet/ZvCabArrayIndex.h"
#include "core/cabinet/ZvCabHelpers.h"
#include "core/cabinet/ZvCabItemList.h"
#include "host/api/HostCalls.h"
#include "tests/core/CabinetTestSupport.h"
#include "tests/support/CpuTime.h"

namespace {

TEST(CabinetMoveKey, MovesEveryTypeWithoutCopying) {
  ZvCabPtr source(ZvCabNewInner());
  ZvCabPtr target(ZvCabNewInner());
  ZvCabPutInt(source.get(), "int", 4);
  ZvCabPutStringCopy(source.get(), "text", "moved");
  ZvCabPutInt(source.get(), "sub:v", 1);
  ZvCabPutBinaryFromHex(source.get(), "bytes", "0102");
  ZvCabPutAtom(source.get(), "atom", ASAtomFromString("A"));
  // The address is kept before the move, because a copied sub-cabinet would have another one; the
  // comparison after the move rests on it.
  SZvCab* sub = ZvCabGetCab(source.get(), "sub");

  // The null ends the list. "missing" is in it to show that an absent key neither stops the move
  // nor turns the result false while other keys are found.
  const char* const keys[] = {"int", "text", "sub", "missing", nullptr};
  EXPECT_TRUE(ZvCabMoveKeyList(source.get(), target.get(), keys));
  // A single move can also rename. The colon makes "a:b" a path, so the bytes end up as "b" in a
  // sub-cabinet "a" of the target, and only "atom" is left in the source.
  ZvCabMoveKey(source.get(), target.get(), "bytes", "a:b");
  EXPECT_EQ(KeysOf(source.get()), (Keys{"atom"}));
  EXPECT_EQ(ZvCabGetInt(target.get(), "int", 0), 4);
  EXPECT_STREQ(ZvCabGetString(target.get(), "text"), "moved");
  EXPECT_EQ(ZvCabGetCab(target.get(), "sub"), sub);  // the same cabinet, now owned by the target
  EXPECT_EQ(sub->owner, target.get());
  ASUns64 length = 0;
  EXPECT_NE(ZvCabGetBinary(target.get(), "a:b", &length), nullptr);
  // Two hexadecimal digits make one byte, so "0102" gives 2.
  EXPECT_EQ(length, 2u);

  // With no key of the list found the result is false, so true means that at least one value
  // moved.
  const char* const none[] = {"missing", nullptr};
  EXPECT_FALSE(ZvCabMoveKeyList(source.get(), target.get(), none));
  ZvCabMoveKey(source.get(), source.get(), "atom", "atom");  // onto itself: stays
  EXPECT_EQ(ZvCabGetAtom(source.get(), "atom", ASAtomNull), ASAtomFromString("A"));
}

TEST(CabinetMoveKey, ACabinetCannotMoveBelowItself) {
  ZvCabPtr cab(ZvCabNewInner());
  ZvCabPutInt(cab.get(), "a:inner:v", 1);
  SZvCab* a = ZvCabGetCab(cab.get(), "a");
  ReportCollector reports;
  // The target lies inside the value to be moved: "a" would be owned by its own descendant
  // "inner", and the chain of owners would run in a circle.
  ZvCabMoveKey(cab.get(), ZvCabGetCab(cab.get(), "a:inner"), "a", "loop");
  EXPECT_TRUE(reports.Has(kReportAlreadyOwned));
  EXPECT_EQ(ZvCabGetCab(cab.get(), "a"), a);  // stays where it was
  EXPECT_EQ(a->owner, cab.get());

  // A refused target path puts the value back under its key.
  ZvCabPutStringCopy(cab.get(), "s", "kept");
  // Source and target are the same cabinet here, so a value taken out and then refused at the new
  // path would be gone altogether if it were not put back.
  ZvCabMoveKey(cab.get(), cab.get(), "s", (std::string(600, 'x') + ":y").c_str());
  EXPECT_STREQ(ZvCabGetString(cab.get(), "s"), "kept");
}

TEST(CabinetDoubleArray, StoresTrimmedNumbersEachFollowedByABlank) {
  ZvCabPtr cab(ZvCabNewInner());
  const double values[] = {1, 0.5, 2.25};
  ZvCabPutDoubleArray(cab.get(), "d", values, 3);
  EXPECT_STREQ(ZvCabGetString(cab.get(), "d"), "1 0.5 2.25 ");
  // A count of 0 stores an empty text instead of leaving the key out. Read back below, it gives
  // the buffer and a count of 0, which sets an empty array apart from a failed read (null).
  ZvCabPutDoubleArray(cab.get(), "empty", values, 0);
  EXPECT_STREQ(ZvCabGetString(cab.get(), "empty"), "");

  double read[3] = {};
  // Starting at -1, a number no read gives, shows whether the call sets the count at all.
  ASInt32 count = -1;
  EXPECT_EQ(ZvCabGetDoubleArray(cab.get(), "d", read, 3, &count), read);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(read[2], 2.25);
  // Two of three: text remains, so null, with the count of what was read.
  EXPECT_EQ(ZvCabGetDoubleArray(cab.get(), "d", read, 2, &count), nullptr);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(ZvCabGetDoubleArray(cab.get(), "empty", read, 3, &count), read);
  EXPECT_EQ(count, 0);
}

TEST(CabinetDoubleArray, ReadingStopsAtWordsAndOverflows) {
  ZvCabPtr cab(ZvCabNewInner());
  const struct {
    const char* text;
    bool ok;
    ASInt32 count;
  } cases[] = {
      {"1 2 three 4", false, 2},
      {"\t1\n2\r ", true, 2},
      {"1e999", false, 0},
      {"1e-400 5", true, 2},  // an underflow reads as (nearly) zero
      {"", true, 0},
  };
  // Result and count are checked apart, since a null result still tells how far the reading came.
  // "1 2 three 4" gives null and 2: the word stops it, and the 4 behind it is not reached. "1e999"
  // is beyond the range of a double and is not counted.
  for (const auto& c : cases) {
    ZvCabPutStringCopy(cab.get(), "d", c.text);
    // Eight places are more than the longest text needs, so a null result here comes from the text
    // and not from a full buffer.
    double values[8];
    ASInt32 count = -1;
    EXPECT_EQ(ZvCabGetDoubleArray(cab.get(), "d", values, 8, &count) != nullptr, c.ok) << c.text;
    EXPECT_EQ(count, c.count) << c.text;
  }
  ZvCabPutInt(cab.get(), "int", 1);
  ASInt32 count = -1;
  // An integer entry is not read as a list of one number. The buffer is null, so the entry has to
  // be turned down before a number is written; the count is still set to 0.
  EXPECT_EQ(ZvCabGetDoubleArray(cab.get(), "int", nullptr, 8, &count), nullptr);
  EXPECT_EQ(count, 0);
}

TEST(CabinetHelpers, BytesFromHexAndKeysFromFormats) {
  ZvCabPtr cab(ZvCabNewInner());
  // Blanks between the digits are passed over and both cases are taken: "0a" and "FF" make two
  // bytes, while the single 1 at the end has no partner and makes none.
  ZvCabPutBinaryFromHex(cab.get(), "b", "0a FF 1");
  ASUns64 length = 0;
  const auto* bytes = static_cast<const unsigned char*>(ZvCabGetBinary(cab.get(), "b", &length));
  // This has to stop the test on failure, because the next lines read both bytes.
  ASSERT_EQ(length, 2u);
  EXPECT_EQ(bytes[0], 0x0A);
  EXPECT_EQ(bytes[1], 0xFF);
  // Text without a hexadecimal digit still stores an entry of the binary type, so the key exists
  // afterwards.
  ZvCabPutBinaryFromHex(cab.get(), "none", "xyz");
  EXPECT_EQ(ZvCabGetType(cab.get(), "none"), zvCabTypeBinary);

  EXPECT_STREQ(ZvCabKeyFromIntFormat("Page%03d", 7), "Page007");
  EXPECT_STREQ(ZvCabKeyFromIntFormat("%d", -12), "-12");
  EXPECT_STREQ(ZvCabKeyFromIntFormat("100%% %x", 255), "100% ff");
  // A format counts only with exactly one conversion that takes a plain int. These have a string,
  // two conversions, none, a lone percent sign, a long and a floating-point number; each gives the
  // empty key.
  for (const char* bad : {"%s", "%d%d", "plain", "%", "%ld", "%5.2f"}) {
    EXPECT_STREQ(ZvCabKeyFromIntFormat(bad, 1), "") << bad;  // nothing reads a missing argument
  }

  ZvCabPutStringCopyNumKey(cab.get(), 3, "three");
  EXPECT_STREQ(ZvCabGetStringNumKey(cab.get(), 3), "three");
  EXPECT_TRUE(ZvCabKnownNumKey(cab.get(), 3));
  ZvCabRemoveNumKey(cab.get(), 3);
  EXPECT_FALSE(ZvCabKnownNumKey(cab.get(), 3));
  EXPECT_TRUE(ZvCabIsEmpty(nullptr));
}

TEST(CabinetHelpers, AnonymousSubCabinetsAndNumberedKeysAppended) {
  ZvCabPtr cab(ZvCabNewInner());
  // Key 4 is taken first so that the free numbers lie on both sides of it: the two anonymous
  // cabinets get 0 and 1, and the keys appended later have to step over 4.
  ZvCabPutInt(cab.get(), "4", 0);
  EXPECT_STREQ(ASAtomGetString(ZvCabPutCabAnon(cab.get(), ZvCabNewInner())), "0");
  EXPECT_EQ(ZvCabPutCabReturnKey(cab.get(), ZvCabNewInner()), 1);
  SZvCab* owned = ZvCabGetCab(cab.get(), "0");
  ReportCollector reports;
  // A cabinet that already has an owner is refused by both calls, each with its own sign of
  // failure: -1 for a number, the null atom for a key. No number is used up, as the keys at the
  // end show.
  EXPECT_EQ(ZvCabPutCabReturnKey(cab.get(), owned), -1);
  EXPECT_EQ(ZvCabPutCabAnon(cab.get(), owned), ASAtomNull);

  ZvCabPtr source(ZvCabNewInner());
  ZvCabPutStringCopy(source.get(), "0", "a");
  ZvCabPutStringCopy(source.get(), "1", "b");
  ZvCabPutStringCopy(source.get(), "2x", "c");  // begins with a digit
  ZvCabPutStringCopy(source.get(), "name", "kept");
  // What counts is the first character, so "2x" goes along with "0" and "1" and only "name" stays.
  // The values are numbered anew in their order: a gets 2, b gets 3, and c gets 5 because 4 is
  // taken.
  ZvCabDetachAndAppendNumberedKeys(source.get(), cab.get());
  EXPECT_EQ(KeysOf(source.get()), (Keys{"name"}));
  // New anonymous keys take the free numbers below the highest key first.
  EXPECT_EQ(KeysOf(cab.get()), (Keys{"0", "1", "2", "3", "4", "5"}));
  EXPECT_STREQ(ZvCabGetString(cab.get(), "2"), "a");
  EXPECT_STREQ(ZvCabGetString(cab.get(), "5"), "c");
}

TEST(CabinetCollections, MembersFoundReplacedAndTakenOutByTheirField) {
  ZvCabPtr coll(ZvCabNewInner());
  // An entry that is no cabinet sits among the members; the searches have to pass over it, and it
  // is one of the two entries counted at the end.
  ZvCabPutInt(coll.get(), "notACab", 1);
  const ASAtom first = ZvCabCollAddCab(coll.get(), "Name", "A4", ZvCabNewInner());
  const ASAtom second = ZvCabCollAddCab(coll.get(), "Name", "Letter", ZvCabNewInner());
  EXPECT_NE(first, second);

  SZvCab* replacement = ZvCabNewInner();
  ZvCabPutInt(replacement, "Width", 595);
  EXPECT_EQ(ZvCabCollAddCab(coll.get(), "Name", "A4", replacement), first);  // same key, old member gone
  ASAtom key = ASAtomNull;
  EXPECT_EQ(ZvCabCollGetCab(coll.get(), "Name", "A4", &key), replacement);
  EXPECT_EQ(key, first);
  // The key still holds the first member's atom from the lookup above, so the null atom checked
  // next proves that a failed search clears it.
  EXPECT_EQ(ZvCabCollGetCab(coll.get(), "Name", "a4", &key), nullptr);  // exact comparison
  EXPECT_EQ(key, ASAtomNull);

  // Detaching hands the cabinet to the caller, who has to free it; its owner is null from then on.
  ZvCabPtr taken(ZvCabCollDetachCab(coll.get(), "Name", "Letter"));
  ASSERT_NE(taken, nullptr);
  EXPECT_EQ(taken->owner, nullptr);
  EXPECT_EQ(ZvCabCollDetachCab(coll.get(), "Name", "Letter"), nullptr);
  EXPECT_EQ(ZvCabNumEntries(coll.get()), 2);
}

// A list with the captions, keys "k0", "k1", ...
ZvCabPtr MakeList(std::initializer_list<const char*> captions) {
  ZvCabPtr list(ZvCabNewInner());
  int i = 0;
  for (const char* caption : captions) {
    // The counter runs with the items, so in a fresh list "k2" is the key of the item at index 2.
    // The searches below rely on that.
    ZvCtlAddListItemToCab(list.get(), caption, ASAtomFromString(("k" + std::to_string(i++)).c_str()));
  }
  return list;
}

Keys Captions(SZvCab* list) {
  Keys out;
  for (const auto& key : KeysOf(list)) {
    SZvCab* item = ZvCabGetCab(list, key.c_str());
    const char* s = item ? ZvCabGetString(item, "S") : nullptr;
    // An entry that is no cabinet, or has no caption, shows as "-" instead of being dropped, so
    // that a comparison also notices entries left over.
    out.push_back(s ? s : "-");
  }
  return out;
}

TEST(CabinetItemLists, SearchByKeyAndCaption) {
  ZvCabPtr list = MakeList({"Alpha", "Beta", "beta", "Gamma"});
  ZvCabPutInt(list.get(), "named", 1);  // not an item
  EXPECT_STREQ(ZvCtlSearchItemListForKeyGetString(list.get(), ASAtomFromString("k2")), "beta");
  EXPECT_EQ(ZvCtlSearchItemListForKey(list.get(), ASAtomFromString("none")), nullptr);
  // The last argument sets whether case is ignored. The exact search passes "Beta" at 1 and finds
  // "beta" at 2; the next one ignores case and stops at 1, the first match.
  EXPECT_EQ(ZvCtlSearchItemListForStringGetIndex(list.get(), "beta", false), 2);
  EXPECT_EQ(ZvCtlSearchItemListForStringGetIndex(list.get(), "BETA", true), 1);
  EXPECT_EQ(ZvCtlSearchItemListForStringGetIndex(list.get(), "Delta", true), -1);
  EXPECT_EQ(ZvCtlSearchItemListForStringGetKey(list.get(), "gamma", true), ASAtomFromString("k3"));
  EXPECT_EQ(ZvCtlSearchItemListForStringGetKey(list.get(), "gamma", false), ASAtomNull);

  // Positions as stored: after a deletion without renumbering, 3 stays 3.
  ZvCabArrayDeleteNoNormalize(list.get(), 0);
  // The keys have not moved after the first deletion, so 1 is still "Beta"; "beta" and "Gamma"
  // keep 2 and 3.
  ZvCabArrayDeleteNoNormalize(list.get(), 1);
  EXPECT_EQ(ZvCtlSearchItemListForStringGetIndex(list.get(), "Gamma", false), 3);

  // Index 0 is free after the deletions, so nothing is shifted. The "-" at the end is the integer
  // under "named".
  ZvCtlInsertListItemToCab(list.get(), "Zero", ASAtomNull, 0);
  EXPECT_EQ(Captions(list.get()), (Keys{"Zero", "beta", "Gamma", "-"}));
}

TEST(CabinetItemLists, SortAndSubset) {
  ZvCabPtr list = MakeList({"pear", "Apple", "fig", "apple"});
  ZvCabPtr noCaption(ZvCabNewInner());
  ZvCabPutAtom(noCaption.get(), "E", ASAtomFromString("x"));
  // The text may stand anywhere in the caption and case is ignored: "P" is found in "pear",
  // "Apple" and "apple", not in "fig". The matches come from 0, 1 and 3 and are numbered from 0
  // again.
  ZvCabPtr subset(ZvCtlSubsetItemList(list.get(), "P"));
  EXPECT_EQ(Captions(subset.get()), (Keys{"pear", "Apple", "apple"}));
  EXPECT_EQ(KeysOf(subset.get()), (Keys{"0", "1", "2"}));
  ZvCabPutCab(list.get(), "", noCaption.release());
  ZvCabPtr all(ZvCtlSubsetItemList(list.get(), ""));
  EXPECT_EQ(ZvCabNumEntries(all.get()), 4);  // every item that has an S

  ZvCabPtr sortable = MakeList({"pear", "Apple", "fig", "apple"});
  ZvCtlSortItemList(sortable.get());
  EXPECT_EQ(Captions(sortable.get()), (Keys{"Apple", "apple", "fig", "pear"}));
}

// A tree list from (caption, level) pairs.
ZvCabPtr MakeTree(std::initializer_list<std::pair<const char*, int>> items) {
  ZvCabPtr list(ZvCabNewInner());
  // The level goes into the item's "I" field; its size is the depth, and a negative sign means
  // that the item is collapsed.
  for (const auto& [caption, level] : items) ZvCtlAddListItemToCabForTree(list.get(), caption, ASAtomNull, level);
  return list;
}

TEST(CabinetItemLists, TreeFilterKeepsMatchesTheirParentsAndChildren) {
  ZvCabPtr tree = MakeTree({{"Root", 1},
                            {"Sheets", -2},  // collapsed
                            {"Other sheet", 3},
                            {"Target leaf", 3},
                            {"Deeper", 4},
                            {"Sibling", 3},
                            {"Covers", 2},
                            {"Second root", 1}});
  // "Target leaf" at level 3 is the only match. Going back from it, the nearest items of a lower
  // level are its parents, "Sheets" (2) and "Root" (1); "Deeper" (4) follows as its child. "Other
  // sheet" and "Sibling" share its level and go, as do "Covers" and "Second root".
  ZvCabTreeItemListFilterForCaptionText(tree.get(), "TARGET");
  EXPECT_EQ(Captions(tree.get()), (Keys{"Root", "Sheets", "Target leaf", "Deeper"}));
  EXPECT_EQ(KeysOf(tree.get()), (Keys{"0", "1", "2", "3"}));
  EXPECT_EQ(ZvCabGetInt(ZvCabArrayGetCab(tree.get(), 1), "I", 0), 2);      // expanded
  EXPECT_TRUE(ZvCabGetBool(ZvCabArrayGetCab(tree.get(), 0), "M", false));  // marks stay

  ZvCabPtr flat = MakeTree({{"one", 0}, {"two", 0}});
  ZvCabTreeItemListFilterForCaptionText(flat.get(), "");
  EXPECT_EQ(Captions(flat.get()), (Keys{"one", "two"}));
  // The caption has to contain the text, not the other way round: "one" is part of "none" but does
  // not match it, so the list ends up empty.
  ZvCabTreeItemListFilterForCaptionText(flat.get(), "none");
  EXPECT_EQ(ZvCabNumEntries(flat.get()), 0);
}

// A stored tree may number an item 999999999: the filter walks the items it
// holds, finds the far item's parent among them and costs a step per item.
TEST(CabinetItemLists, TreeFilterWalksTheItemsAStoredTreeHolds) {
  ZvCabPtr tree(ZvCabNewInner());
  const struct {
    const char* key;
    const char* caption;
    int level;
  } items[] = {{"0", "Root", 1}, {"1", "Folder", -2}, {"999999999", "Far leaf", 3}, {"1000000000", "Damaged", 3}};
  // The items are put in by hand, because the list helper takes no key number and could not leave
  // the gap up to 999999999.
  for (const auto& item : items) {
    SZvCab* sub = ZvCabNewInner();
    ZvCabPutStringCopy(sub, "S", item.caption);
    ZvCabPutInt(sub, "I", item.level);
    ZvCabPutCab(tree.get(), item.key, sub);
  }
  // Processor time of this thread is measured, so that other load on the machine does not count
  // against the limit.
  const double before = ThreadCpuSeconds();
  ZvCabTreeItemListFilterForCaptionText(tree.get(), "far");
  EXPECT_LT(ThreadCpuSeconds() - before, 2.0) << "a step per item, not per number up to the highest";
  // An index has at most nine digits. The ten-digit key is therefore neither matched nor deleted,
  // while the far leaf moves from 999999999 to 2.
  EXPECT_EQ(KeysOf(tree.get()), (Keys{"0", "1", "2", "1000000000"})) << "a named key is no item";
  EXPECT_EQ(ZvCabGetString(ZvCabArrayGetCab(tree.get(), 2), "S"), std::string("Far leaf"));
  EXPECT_EQ(ZvCabGetInt(ZvCabArrayGetCab(tree.get(), 1), "I", 0), 2) << "the parent is expanded";

  // The filter has renumbered the first tree, so the single steps get a new one that still has the
  // gap.
  ZvCabPtr again(ZvCabNewInner());
  for (const auto& item : items) {
    SZvCab* sub = ZvCabNewInner();
    ZvCabPutStringCopy(sub, "S", item.caption);
    ZvCabPutInt(sub, "I", std::abs(item.level));
    ZvCabPutCab(again.get(), item.key, sub);
  }
  // The parents are found across the gap: from the far leaf (level 3) to "Folder" (2) and on to
  // "Root" (1).
  ZvCabTreeItemListFilterMarkItemAndParents(again.get(), 999999999, false);
  ZvCabTreeItemListFilterMarkChildren(again.get(), 1);
  EXPECT_TRUE(ZvCabGetBool(ZvCabArrayGetCab(again.get(), 999999999), "M", false));
  EXPECT_TRUE(ZvCabGetBool(ZvCabArrayGetCab(again.get(), 1), "M", false));
  EXPECT_TRUE(ZvCabGetBool(ZvCabArrayGetCab(again.get(), 0), "M", false));
}

TEST(CabinetItemLists, FilterStepsOnTheirOwn) {
  ZvCabPtr tree = MakeTree({{"a", 1}, {"b", 2}, {"c", 1}});
  // The result tells whether the item was marked before: false the first time, true the second. An
  // index without an item gives false as well.
  EXPECT_FALSE(ZvCabItemListFilterMarkItem(tree.get(), 2));
  EXPECT_TRUE(ZvCabItemListFilterMarkItem(tree.get(), 2));
  EXPECT_FALSE(ZvCabItemListFilterMarkItem(tree.get(), 9));
  // Clearing removes the "M" field instead of setting it to false. Without this step the mark on
  // "c" would save it from the deletion below.
  ZvCabTreeItemListFilterClearAllMarks(tree.get());
  EXPECT_FALSE(ZvCabKnown(ZvCabArrayGetCab(tree.get(), 2), "M"));
  // Only what lies below the item is marked, not the item itself, and "c" at level 1 ends the run.
  // That leaves "b" as the one marked item, so "a" is deleted too.
  ZvCabTreeItemListFilterMarkChildren(tree.get(), 0);
  ZvCabTreeItemListFilterDeleteUnmarked(tree.get());
  EXPECT_EQ(Captions(tree.get()), (Keys{"b"}));
}

}  // namespace
