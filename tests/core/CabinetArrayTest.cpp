// Cabinet arrays and enumeration names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/cabinet/ZvCab.h"
#include "core/cabinet/ZvCabArray.h"
#include "core/cabinet/ZvCabArrayIndex.h"
#include "core/cabinet/ZvCabKeyForm.h"
#include "core/cabinet/ZvCabStoredInput.h"
#include "core/cabinet/ZvCabEnumNames.h"
#include "host/api/HostCalls.h"
#include "tests/core/CabinetTestSupport.h"

namespace {

// An array of strings under the given indexes; each item's text is its name.
ZvCabPtr MakeArray(const std::vector<std::pair<int, std::string>>& items) {
  ZvCabPtr arr(ZvCabNewInner());
  for (const auto& [index, name] : items) ZvCabPutStringCopy(arr.get(), std::to_string(index).c_str(), name.c_str());
  return arr;
}

// "key=text" of every entry, in order.
Keys Contents(SZvCab* arr) {
  Keys out;
  for (const auto& key : KeysOf(arr)) {
    const char* text = ZvCabGetStringR(arr, key.c_str());
    if (SZvCab* sub = ZvCabGetCab(arr, key.c_str())) text = ZvCabGetString(sub, "name");
    else if (text == nullptr) text = "?";
    out.push_back(key + "=" + (text ? text : ""));
  }
  return out;
}

ZvCabPtr NamedCab(const char* name) {
  ZvCabPtr cab(ZvCabNewInner());
  ZvCabPutStringCopy(cab.get(), "name", name);
  return cab;
}

TEST(CabinetArray, InsertShiftsUpToTheFirstGap) {
  {
    ZvCabPtr arr = MakeArray({{0, "a"}, {1, "b"}, {2, "c"}});
    ZvCabArrayInsertCab(arr.get(), 1, NamedCab("new").release());
    EXPECT_EQ(Contents(arr.get()), (Keys{"0=a", "1=new", "2=b", "3=c"}));
    EXPECT_EQ(ZvCabArrayGetCab(arr.get(), 1)->owner, arr.get());
  }
  {
    ZvCabPtr arr = MakeArray({{0, "a"}, {1, "b"}, {3, "d"}});
    ZvCabArrayInsertCab(arr.get(), 1, NamedCab("new").release());  // fills the gap at 2
    EXPECT_EQ(Contents(arr.get()), (Keys{"0=a", "1=new", "2=b", "3=d"}));
  }
  {
    ZvCabPtr arr = MakeArray({{0, "a"}});
    ZvCabArrayInsertStringCopy(arr.get(), 0, "first");
    ZvCabArrayInsertStringCopy(arr.get(), 5, "far");  // into a gap: stays there
    EXPECT_EQ(Contents(arr.get()), (Keys{"0=first", "1=a", "5=far"}));
  }
}

TEST(CabinetArray, InsertOfAnOwnedCabinetIsRefusedAndMovesNothing) {
  ZvCabPtr arr = MakeArray({{0, "a"}, {1, "b"}});
  ZvCabPtr other(ZvCabNewInner());
  ZvCabPutCab(other.get(), "x", NamedCab("owned").release());
  ReportCollector reports;
  ZvCabArrayInsertCab(arr.get(), 0, ZvCabGetCab(other.get(), "x"));
  EXPECT_EQ(Contents(arr.get()), (Keys{"0=a", "1=b"}));
  EXPECT_TRUE(reports.Has(kReportAlreadyOwned));
}

TEST(CabinetArray, DeleteShiftsDownToTheFirstGap) {
  ZvCabPtr arr = MakeArray({{0, "a"}, {1, "b"}, {2, "c"}, {4, "e"}});
  ZvCabArrayDelete(arr.get(), 0);
  EXPECT_EQ(Contents(arr.get()), (Keys{"0=b", "1=c", "4=e"}));
  ZvCabArrayDelete(arr.get(), 3);  // missing: nothing
  EXPECT_EQ(Contents(arr.get()), (Keys{"0=b", "1=c", "4=e"}));
  ZvCabArrayDeleteNoNormalize(arr.get(), 0);
  EXPECT_EQ(Contents(arr.get()), (Keys{"1=c", "4=e"}));
  ZvCabArrayDeleteRangeNoNormalize(arr.get(), 2, 1);  // b below a: nothing
  ZvCabArrayDeleteRangeNoNormalize(arr.get(), 1, 4);
  EXPECT_EQ(ZvCabNumEntries(arr.get()), 0);
}

TEST(CabinetArray, NormaliseRenumbersAndSetsTheAnonymousCounter) {
  ZvCabPtr arr = MakeArray({{3, "a"}, {7, "b"}, {9, "c"}});
  ZvCabPutStringCopy(arr.get(), "named", "n");
  ZvCabArrayNormalize(arr.get());
  EXPECT_EQ(Contents(arr.get()), (Keys{"0=a", "1=b", "2=c", "named=n"}));
  ZvCabPutStringCopy(arr.get(), "", "d");
  EXPECT_EQ(ZvCabArrayGetString(arr.get(), 3), std::string("d"));
  EXPECT_EQ(ZvCabArrayMinKey(arr.get()), 0);
  EXPECT_EQ(ZvCabArrayMaxKey(arr.get()), 3);

  ZvCabPtr empty(ZvCabNewInner());
  EXPECT_EQ(ZvCabArrayMinKey(empty.get()), -1);
  EXPECT_EQ(ZvCabArrayMaxKey(empty.get()), -1);
}

// Stored arrays are walked over the keys they hold: an item under 999999999
// beside two others gives three keys, and the highest one is named for a
// caller whose limit it passes.
TEST(CabinetArray, KeysThatExistAndTheKeyAboveALimit) {
  ZvCabPtr arr = MakeArray({{0, "a"}, {2, "b"}, {999999999, "far"}});
  ZvCabPutStringCopy(arr.get(), "named", "n");
  EXPECT_EQ(ZvCabArrayKeys(arr.get()), (std::vector<ASInt32>{0, 2, 999999999}));
  EXPECT_TRUE(ZvCabArrayKeys(nullptr).empty());
  ZvCabPtr named(ZvCabNewInner());
  ZvCabPutStringCopy(named.get(), "only", "n");
  EXPECT_TRUE(ZvCabArrayKeys(named.get()).empty());
  const struct {
    ASInt32 limit;
    const char* key;
  } cases[] = {{999999999, ""}, {999999998, "List:999999999"}, {2, "List:999999999"}};
  for (const auto& c : cases) EXPECT_EQ(ZvCabArrayKeyAbove(arr.get(), c.limit, "List"), c.key) << c.limit;
  EXPECT_EQ(ZvCabArrayKeyAbove(nullptr, 0, "List"), "");
  EXPECT_EQ(ZvCabArrayKeyAbove(named.get(), 0, "List"), "") << "no numeric key";
}

// The walk hands out the items themselves, in key order, whatever the first
// key and the gaps; one item is reached by its place in that order, as the
// last one, or under its key. Values of other types are no items of that
// kind; named keys are none at all. Two keys naming one index are both
// handed out, and the second is named as damaged.
TEST(CabinetArray, TheWalkHandsOutTheItemsInKeyOrder) {
  ZvCabPtr list(ZvCabNewInner());
  for (const char* key : {"9", "2", "999999999"}) ZvCabPutCab(list.get(), key, NamedCab(key).release());
  ZvCabPutStringCopy(list.get(), "5", "text");
  ZvCabPutAtom(list.get(), "6", ASAtomFromString("atom"));
  int data = 0;
  ZvCabPutPointerNamedType(list.get(), "7", "TestType", &data, nullptr);
  ZvCabPutCab(list.get(), "named", NamedCab("named").release());
  std::vector<std::string> names;
  std::vector<ASInt32> indexes;
  for (const SZvCabArrayCab& item : ZvCabArrayCabs(list.get())) {
    names.push_back(ZvCabGetString(item.cab, "name"));
    indexes.push_back(item.index);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"2", "9", "999999999"}));
  EXPECT_EQ(indexes, (std::vector<ASInt32>{2, 9, 999999999}));
  const std::vector<SZvCabArrayString> strings = ZvCabArrayStrings(list.get());
  ASSERT_EQ(strings.size(), 1u);
  EXPECT_EQ(strings[0].index, 5);
  EXPECT_STREQ(strings[0].text, "text");
  const std::vector<SZvCabArrayAtom> atoms = ZvCabArrayAtoms(list.get());
  ASSERT_EQ(atoms.size(), 1u);
  EXPECT_EQ(atoms[0].atom, ASAtomFromString("atom"));
  const std::vector<SZvCabArrayPointer> pointers = ZvCabArrayPointers(list.get(), "TestType");
  ASSERT_EQ(pointers.size(), 1u);
  EXPECT_EQ(pointers[0].pointer, &data);
  EXPECT_TRUE(ZvCabArrayPointers(list.get(), "OtherType").empty());
  // Places count every numbered item, whatever its type: 2, 5, 6, 7, 9, 999999999.
  EXPECT_STREQ(ZvCabGetString(ZvCabArrayCabAtPlace(list.get(), 0), "name"), "2");
  EXPECT_STREQ(ZvCabArrayStringAtPlace(list.get(), 1), "text");
  EXPECT_EQ(ZvCabArrayCabAtPlace(list.get(), 1), nullptr) << "a string, no cabinet";
  EXPECT_STREQ(ZvCabGetString(ZvCabArrayCabAtPlace(list.get(), 4), "name"), "9");
  EXPECT_EQ(ZvCabArrayCabAtPlace(list.get(), 6), nullptr);
  EXPECT_EQ(ZvCabArrayCabAtPlace(list.get(), -1), nullptr);
  EXPECT_STREQ(ZvCabGetString(ZvCabArrayLastCab(list.get()), "name"), "999999999");
  EXPECT_STREQ(ZvCabGetString(ZvCabArrayCabUnderKey(list.get(), 9), "name"), "9");
  EXPECT_EQ(ZvCabArrayCabUnderKey(list.get(), 3), nullptr);
  EXPECT_STREQ(ZvCabArrayStringUnderKey(list.get(), 5), "text");
  EXPECT_TRUE(ZvCabArrayCabs(nullptr).empty());
  EXPECT_EQ(ZvCabArrayLastCab(nullptr), nullptr);
  EXPECT_EQ(ZvCabArrayCabAtPlace(nullptr, 0), nullptr);
  // 7 and 007: both items are handed out, and the one not written as an
  // index is named, in either order of putting them.
  for (const auto& [first, second] : {std::pair{"7", "007"}, std::pair{"007", "7"}}) {
    ZvCabPtr doubled(ZvCabNewInner());
    ZvCabPutCab(doubled.get(), first, NamedCab(first).release());
    ZvCabPutCab(doubled.get(), second, NamedCab(second).release());
    EXPECT_EQ(ZvCabArrayCabs(doubled.get()).size(), 2u);
    EXPECT_EQ(ZvCabArrayDamagedKey(doubled.get(), "List"), "List:007");
    EXPECT_EQ(ZvCabArrayDamagedKey(doubled.get(), nullptr), "007");
    EXPECT_EQ(ZvCabArrayKeyAbove(doubled.get(), 999999999, "List"), "List:007");
  }
}

// Every stored key through the one walk: an index of one to nine digits is
// walked and counted (the store takes "007" for 7 too); a key that reads as a
// number but is not an index as the writer writes it (a leading zero, a sign,
// white space, a line break or an invisible character in front, a digit of
// another script, anything after the digits) is named by the refusal (never
// skipped without a word); a word stays a named key that the walk leaves
// alone.
TEST(CabinetArray, StoredKeysThroughTheWalk) {
  // clang-format off
  const struct {
    const char* key;
    ASInt32 index;  // -1: not an index
    bool damaged;
  } cases[] = {
      {"0", 0, false},           {"7", 7, false},          {"007", 7, true},
      {"00", 0, true},           {"999999999", 999999999, false},
      {"1000000000", -1, true},  {"2147483647", -1, true}, {"4294967295", -1, true},
      {"0000000001", -1, true},  {"-1", -1, true},         {"+1", -1, true},
      {"1e300", -1, true},       {"12a", -1, true},        {"0x10", -1, true},
      {" 1", -1, true},          {"1 ", -1, true},         {"\t2", -1, true},
      {"\n1", -1, true},         {"1\n", -1, true},        {"\r\n\v\f1", -1, true},
      {"\xD9\xA3", -1, true},    // Arabic-Indic 3
      {"\xDB\xB3", -1, true},    // extended Arabic-Indic 3
      {"\xEF\xBC\x91", -1, true},  // full-width 1
      {"\xE0\xA5\xA9", -1, true},  // Devanagari 3
      {"\xC2\xB9", -1, true},    // superscript 1
      {"\xE2\x91\xA0", -1, true},  // circled 1
      {"\xF0\x9D\x9F\x8F", -1, true},  // mathematical bold 1
      {"\xE2\x88\x92\x31", -1, true},  // the minus sign and 1
      {"\xEF\xBC\x8D\x31", -1, true},  // full-width hyphen-minus and 1
      {"\xC2\xA0\x31", -1, true},  // a no-break space and 1
      {"\xE2\x80\x8B\x31", -1, true},  // a zero-width space and 1
      {"\xEF\xBB\xBF\x31", -1, true},  // a byte order mark and 1
      {"Name", -1, false},       {".Width", -1, false},    {"-", -1, false},
      {"-x", -1, false},         {"", -1, false},          {"\n", -1, false},
      {"a\xD9\xA3", -1, false},  // a word that holds a digit
      {"\xE2\x88\x92", -1, false},  // a sign alone
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("key \"") + c.key + "\"");
    EXPECT_EQ(ZvCabKeyIsDamagedIndex(c.key), c.damaged);
    if (*c.key == '\0') continue;  // the empty key stores under the next free number
    ZvCabPtr list(ZvCabNewInner());
    ZvCabPutStringCopy(list.get(), "3", "before");
    ZvCabPutStringCopy(list.get(), c.key, "item");
    const std::vector<ASInt32> expected = c.index < 0   ? std::vector<ASInt32>{3}
                                          : c.index < 3 ? std::vector<ASInt32>{c.index, 3}
                                                        : std::vector<ASInt32>{3, c.index};
    EXPECT_EQ(ZvCabArrayKeys(list.get()), expected);
    EXPECT_EQ(ZvCabArrayCount(list.get()), static_cast<ASInt32>(expected.size()));
    EXPECT_EQ(ZvCabArrayLastKey(list.get()), expected.back());
    const std::string refused = c.damaged ? std::string("List:") + ZvCabKeyShown(c.key) : "";
    EXPECT_EQ(ZvCabArrayDamagedKey(list.get(), "List"), refused);
    // The refusal a command makes names the damaged key before any limit.
    EXPECT_EQ(ZvCabArrayKeyAbove(list.get(), 999999999, "List"), refused);
  }
  EXPECT_EQ(ZvCabArrayCount(nullptr), 0);
  EXPECT_EQ(ZvCabArrayLastKey(nullptr), -1);
  EXPECT_EQ(ZvCabArrayDamagedKey(nullptr, "List"), "");
  // A refusal names the key as the stored form writes it: what shows nothing
  // (white space but the blank, line breaks, invisible characters) by its
  // number, the rest as it is.
  const struct {
    const char* key;
    const char* shown;
  } shown[] = {
      {"\t2", "&#9;2"},
      {"1\n", "1&#10;"},
      {"\r\n1", "&#13;&#10;1"},
      {" 1", " 1"},
      {"\xE2\x80\x8B\x31", "&#8203;1"},
      {"\xEF\xBB\xBF\x31", "&#65279;1"},
      {"\xD9\xA3", "\xD9\xA3"},
      {"\xE3\x80\x80\x31", "&#12288;1"},
      {"a\xC2\xA0"
       "b",
       "a&#160;b"},
  };
  for (const auto& c : shown) EXPECT_EQ(ZvCabKeyShown(c.key), c.shown) << c.shown;
}

// Appending goes behind the last item; a list whose last item sits on the
// highest index a key holds is numbered from 0 first, so that the appended
// key is an index too (one past it would be a named key no walk sees).
TEST(CabinetArray, AppendIndexStaysAnIndex) {
  ZvCabPtr gapped = MakeArray({{0, "a"}, {5, "b"}});
  EXPECT_EQ(ZvCabArrayAppendIndex(gapped.get()), 6);
  EXPECT_EQ(Contents(gapped.get()), (Keys{"0=a", "5=b"})) << "nothing renumbered";
  ZvCabPtr far = MakeArray({{0, "a"}, {999999999, "far"}});
  const ASInt32 at = ZvCabArrayAppendIndex(far.get());
  EXPECT_EQ(at, 2);
  ZvCabPutStringCopy(far.get(), std::to_string(at).c_str(), "new");
  EXPECT_EQ(Contents(far.get()), (Keys{"0=a", "1=far", "2=new"}));
  EXPECT_EQ(ZvCabArrayAppendIndex(nullptr), 0);
  ZvCabPtr empty(ZvCabNewInner());
  EXPECT_EQ(ZvCabArrayAppendIndex(empty.get()), 0);
}

TEST(CabinetArray, MoveReverseAndSwap) {
  const struct {
    int from, to;
    Keys expected;
  } moves[] = {
      {0, 5, {"0=b", "1=c", "2=a"}},  // past the end: to the end
      {2, 0, {"0=c", "1=a", "2=b"}}, {0, 1, {"0=b", "1=a", "2=c"}}, {1, -4, {"0=b", "1=a", "2=c"}},  // negative: to 0
      {1, 1, {"0=a", "1=b", "2=c"}}, {7, 0, {"0=a", "1=b", "2=c"}},                                  // missing: nothing
  };
  for (const auto& m : moves) {
    ZvCabPtr arr = MakeArray({{0, "a"}, {1, "b"}, {2, "c"}});
    ZvCabArrayMove(arr.get(), m.from, m.to);
    EXPECT_EQ(Contents(arr.get()), m.expected) << m.from << " to " << m.to;
  }
  ZvCabPtr gaps = MakeArray({{1, "a"}, {4, "b"}, {6, "c"}});
  ZvCabArrayMove(gaps.get(), 1, 5);  // indexes count after normalising: 0 a, 1 b, 2 c
  EXPECT_EQ(Contents(gaps.get()), (Keys{"0=a", "1=c", "2=b"}));

  ZvCabPtr arr = MakeArray({{0, "a"}, {2, "b"}, {3, "c"}, {5, "d"}});
  ZvCabArrayReverse(arr.get());
  EXPECT_EQ(Contents(arr.get()), (Keys{"0=d", "1=c", "2=b", "3=a"}));
  EXPECT_TRUE(ZvCabArraySwap(arr.get(), 0, 3));
  EXPECT_FALSE(ZvCabArraySwap(arr.get(), 0, 9));
  EXPECT_EQ(Contents(arr.get()), (Keys{"0=a", "1=c", "2=b", "3=d"}));
}

TEST(CabinetArray, DupSliceAndAppend) {
  ZvCabPtr arr = MakeArray({{0, "a"}, {1, "b"}, {2, "c"}, {3, "d"}});
  ZvCabPutStringCopy(arr.get(), "named", "n");
  ZvCabPtr slice(ZvCabArrayDupSlice(arr.get(), 1, 2, false));
  EXPECT_EQ(Contents(slice.get()), (Keys{"0=b", "1=c"}));
  ZvCabPtr withNamed(ZvCabArrayDupSlice(arr.get(), 2, 9, true));
  EXPECT_EQ(Contents(withNamed.get()), (Keys{"0=c", "1=d", "named=n"}));
  ZvCabPtr none(ZvCabArrayDupSlice(arr.get(), 3, 1, false));
  EXPECT_EQ(ZvCabNumEntries(none.get()), 0);
  EXPECT_EQ(ZvCabNumEntries(arr.get()), 5);  // the source is unchanged

  ZvCabPtr target = MakeArray({{0, "x"}});
  ZvCabArrayAppendArray(slice.get(), target.get());
  EXPECT_EQ(Contents(target.get()), (Keys{"0=x", "1=b", "2=c"}));
  ZvCabArrayAppendArray(target.get(), target.get());  // onto itself: once
  EXPECT_EQ(Contents(target.get()), (Keys{"0=x", "1=b", "2=c", "3=x", "4=b", "5=c"}));
}

TEST(CabinetArray, SmartDigitSortPutsItem2BeforeItem10) {
  SZvCab* arr = ZvCabNewInner();
  for (const char* name : {"item10", "item2", "Item1", "item2", "item1"})
    ZvCabPutCab(arr, "", NamedCab(name).release());
  ZvCabPutStringCopy(arr, "", "not a cabinet");
  ZvCabPutCab(arr, "", ZvCabNewInner());  // no name field
  ZvCabPutInt(arr, "named", 1);
  SZvCab* first = ZvCabArrayGetCab(arr, 1);  // the first "item2"
  ZvCabPtr sorted(ZvCabArraySortSmartDigitsCompare(arr, "name"));
  EXPECT_EQ(Contents(sorted.get()),
            (Keys{"0=Item1", "1=item1", "2=item2", "3=item2", "4=item10", "5=not a cabinet", "6=", "named=?"}));
  EXPECT_EQ(ZvCabArrayGetCab(sorted.get(), 2), first);  // equal texts keep their order
}

int CompareNames(const void* a, const void* b) {
  return std::string(ZvCabGetString(*static_cast<SZvCab* const*>(a), "name"))
      .compare(ZvCabGetString(*static_cast<SZvCab* const*>(b), "name"));
}

TEST(CabinetArray, QuickSortSortsTheSubCabinetsInPlace) {
  ZvCabPtr arr(ZvCabNewInner());
  for (const char* name : {"c", "a", "b"}) ZvCabPutCab(arr.get(), "", NamedCab(name).release());
  EXPECT_EQ(SortZvCabArrayUsingQSort(arr.get(), &CompareNames), arr.get());
  EXPECT_EQ(Contents(arr.get()), (Keys{"0=a", "1=b", "2=c"}));
  ZvCabPtr noItems(ZvCabNewInner());
  ZvCabPutInt(noItems.get(), "named", 1);
  EXPECT_EQ(SortZvCabArrayUsingQSort(noItems.get(), &CompareNames), noItems.get());
}

TEST(CabinetArray, AThousandCommandsInsertedAtTheFrontStayFast) {
  ZvCabPtr arr(ZvCabNewInner());
  for (int i = 0; i < 1000; ++i) ZvCabArrayInsertCab(arr.get(), 0, NamedCab(std::to_string(i).c_str()).release());
  EXPECT_STREQ(ZvCabGetString(ZvCabArrayGetCab(arr.get(), 0), "name"), "999");
  EXPECT_STREQ(ZvCabGetString(ZvCabArrayGetCab(arr.get(), 999), "name"), "0");
  for (int i = 0; i < 1000; ++i) ZvCabArrayDelete(arr.get(), 0);
  EXPECT_EQ(ZvCabNumEntries(arr.get()), 0);
}

enum Alignment { kLeft = 0, kCentre = 1, kRight = 2 };

TEST(CabinetEnumNames, ValuesAndNamesBothWays) {
  EXPECT_STREQ(ZvCabEkEnumToString(kRight, kLeft, "Left", kCentre, "Centre", kRight, "Right", kLeft, nullptr), "Right");
  EXPECT_STREQ(ZvCabEkEnumToString(7, kLeft, "Left", kCentre, "Centre", kLeft, nullptr), "?");
  // The closing pair is not a match even when its value is.
  EXPECT_STREQ(ZvCabEkEnumToString(9, kLeft, "Left", 9, nullptr), "?");

  ZvCabPtr cab(ZvCabNewInner());
  ZvCabPutAtom(cab.get(), "Align",
               ASAtomFromString(ZvCabEkEnumToString(kCentre, kLeft, "Left", kCentre, "Centre", kLeft, nullptr)));
  EXPECT_STREQ(ZvCabGetStringR(cab.get(), "Align"), "Centre");
  EXPECT_EQ(ZvCabEkAtomToEnum(ZvCabGetAtom(cab.get(), "Align", ASAtomNull), kLeft, "Left", kCentre, "Centre", kRight,
                              nullptr),
            kCentre);
  // Unnamed atom, null atom: the closing pair's value is the default.
  EXPECT_EQ(ZvCabEkAtomToEnum(ASAtomFromString("Diagonal"), kLeft, "Left", kRight, nullptr), kRight);
  EXPECT_EQ(ZvCabEkAtomToEnum(ZvCabGetAtom(cab.get(), "missing", ASAtomNull), kLeft, "Left", kRight, nullptr), kRight);
}

}  // namespace
