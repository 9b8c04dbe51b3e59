// Dialog descriptions: size escapes, element chains, export-key prefixes,
// radio groups, action request pairs and destroy callbacks.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "dialogs/ZvCtlDescription.h"
#include "dialogs/ZvCtlPlatform.h"
#include "host/api/HostCalls.h"

namespace {

// Checks the records that describe a dialog, and the run data built on them, without opening a
// window. A test creates a description, hangs elements on it, changes them through the setters and
// then reads the record fields directly. Where run data is made it is declared after the
// description, so it is destroyed first. The destroy test holds a raw pointer instead, because the
// destroy call itself is what it measures.
TEST(SizeEscape, TableOfTitles) {
  struct Case {
    const char* title;
    const char* expectTitle;
    int width, height;
  } cases[] = {
      {"![w=300;h=200]Title", "Title", 300, 200},
      {"![w=300]Title", "Title", 300, 0},
      {"![x=300]Title", "![x=300]Title", 0, 0},
      {"![w=300;h=200Title", "![w=300;h=200Title", 0, 0},
      {"![w+20;h=50]T", "T", 0, 50},
      {"![]Title", "![]Title", 0, 0},
      {"Plain", "Plain", 0, 0},
      {"![w=]X", "![w=]X", 0, 0},
  };
  for (const Case& c : cases) {
    ZvCtlDialogPtr d(ZvCtlNewDialog(c.title, 0));
    EXPECT_STREQ(d->title, c.expectTitle) << c.title;
    EXPECT_EQ(d->suggestedWidth, c.width) << c.title;
    EXPECT_EQ(d->suggestedHeight, c.height) << c.title;
  }
}

TEST(SizeEscape, ParsesAdditionsAndStopsAtBadItems) {
  int w, h, wa, ha;
  const char* after = nullptr;
  // Items are split at semicolons and may come in any order: "=" sets a size and "+" fills a
  // separate addition, so w+12 lands in wa and the later w=40 in w without disturbing each other.
  EXPECT_EQ(ZvCtlParseEscapeString("![w+12;h+3;w=40]rest", &w, &h, &wa, &ha, &after), 1);
  EXPECT_EQ(w, 40);
  // There is no "h=" item, so the parser answers -1 for unset; h+3 does not count as a height. A
  // description made from such a title holds 0 instead, as the table above shows.
  EXPECT_EQ(h, -1);
  EXPECT_EQ(wa, 12);
  EXPECT_EQ(ha, 3);
  EXPECT_STREQ(after, "rest");
  // Twenty nines exceed even a 64-bit integer, so the digits cannot simply be accumulated. The
  // escape still counts as valid.
  EXPECT_EQ(ZvCtlParseEscapeString("![w=99999999999999999999]x", &w, &h, &wa, &ha, &after), 1);
  EXPECT_GT(w, 0);  // long digit runs are clamped, never overflow
}

TEST(Description, SuggestSizeKeepsEscapeWidth) {
  ZvCtlDialogPtr d(ZvCtlNewDialog("![w=250]T", 0));
  // A suggestion fills just the dimension the title left open: 400 is ignored because w=250 came
  // from the escape, while the height was still 0 and becomes 120.
  ZvCtlDialogSuggestSize(d.get(), 400, 120);
  EXPECT_EQ(d->suggestedWidth, 250);
  EXPECT_EQ(d->suggestedHeight, 120);
}

// Codes start one below the largest 32-bit signed integer and drop by one per call, so two groups
// in a dialog never share one and small hand-picked numbers stay far away.
TEST(Description, ButtonGroupCodesCountDown) {
  ZvCtlDialogPtr d(ZvCtlNewDialog("T", 0));
  EXPECT_EQ(ZvCtlDialogNewButtonGroupCode(d.get()), 2147483646);
  EXPECT_EQ(ZvCtlDialogNewButtonGroupCode(d.get()), 2147483645);
}

// Each element sits in two independent chains. Siblings follow the tree, while the created chain
// follows the order of the add calls across all levels; "top" is added between a and b to make the
// two orders differ.
TEST(Description, ChildrenAndCreationChains) {
  ZvCtlDialogPtr d(ZvCtlNewDialog("T", 0));
  SZvCtlElem* group = ZvCtlAddNewElement(d.get(), zvCtlLayoutGroup, 0, -1, nullptr, nullptr);
  SZvCtlElem* a = ZvCtlAddNewElement(d.get(), zvCtlStaticText, 0, -1, "a", group);
  SZvCtlElem* top = ZvCtlAddNewElement(d.get(), zvCtlStaticText, 0, -1, "top", nullptr);
  SZvCtlElem* b = ZvCtlAddNewElement(d.get(), zvCtlStaticText, 0, -1, "b", group);
  EXPECT_EQ(group->firstChild, a);
  EXPECT_EQ(a->nextSibling, b);
  EXPECT_EQ(b->prevSibling, a);
  // The sibling chain skips a, which is a child of the group, whereas the created chain goes from
  // group to a.
  EXPECT_EQ(group->nextSibling, top);
  EXPECT_EQ(d->firstCreated, group);
  EXPECT_EQ(group->nextCreated, a);
  EXPECT_EQ(a->nextCreated, top);
  EXPECT_EQ(top->nextCreated, b);
  EXPECT_EQ(d->lastCreated, b);
  EXPECT_EQ(ZvCtlElemGetParent(d.get(), b), group);
  EXPECT_EQ(ZvCtlElemGetParent(d.get(), top), nullptr);
  EXPECT_EQ(PZvCtlElemGetNthChildZeroBased(group, 1), b);
  // The group has two children, so index 2 is one past the end and answers null rather than
  // failing.
  EXPECT_EQ(PZvCtlElemGetNthChildZeroBased(group, 2), nullptr);
}

TEST(ExportKeys, PrefixJoinsAndAppliesOnlyAfterwards) {
  ZvCtlDialogPtr d(ZvCtlNewDialog("T", 0));
  // A static array gives the key a fixed address that outlives the dialog, which an unprefixed key
  // needs because the element keeps the pointer.
  static const char kKey[] = "Early";
  SZvCtlElem* early = ZvCtlSetExportKey(kKey, ZvCtlAddNewElement(d.get(), zvCtlEditText, 0, -1, "", nullptr));
  EXPECT_EQ(early->exportInfo->key, kKey);  // the caller's string, not copied
  // The prefix is applied at the moment a key is set, so it must be in place first; the key bound
  // above stays "Early".
  ZvCtlDialogSetExportKeyPrefix(d.get(), "Pre:");
  std::string transient = "Key";
  SZvCtlElem* later =
      ZvCtlSetExportKey(transient.c_str(), ZvCtlAddNewElement(d.get(), zvCtlEditText, 0, -1, "", nullptr));
  // Overwriting the caller's buffer shows that a prefixed key is a joined copy. The owns flag
  // records that this copy belongs to the element and has to be freed with it.
  transient = "xxx";
  EXPECT_STREQ(later->exportInfo->key, "Pre:Key");
  EXPECT_TRUE(later->flags & zvCtlFlag_OwnsExportKey);
  EXPECT_STREQ(early->exportInfo->key, "Early");
  // A null key stays null under a prefix; it does not turn into a bare "Pre:".
  SZvCtlElem* none = ZvCtlSetExportKey(nullptr, ZvCtlAddNewElement(d.get(), zvCtlEditText, 0, -1, "", nullptr));
  EXPECT_EQ(none->exportInfo->key, nullptr);
  // The number is put into the format first and the prefix joined afterwards: "Item%d" with 7
  // becomes "Item7", then "Pre:Item7".
  SZvCtlElem* formatted =
      ZvCtlSetExportKeyWithIntFormat("Item%d", 7, ZvCtlAddNewElement(d.get(), zvCtlEditText, 0, -1, "", nullptr));
  EXPECT_STREQ(formatted->exportInfo->key, "Pre:Item7");
  // Rebinding an owned key frees the old copy (checked by the sanitizer).
  ZvCtlSetExportKeyEditInt("Other", 1, 9, later);
  // The prefix is still active when the key is set again, so the new name gets it too, and the
  // export kind changes along with the key.
  EXPECT_STREQ(later->exportInfo->key, "Pre:Other");
  EXPECT_EQ(later->exportInfo->kind, zvCtlExportEditInt);
}

TEST(ExportKeys, FormattedKeysAreNeverCut) {
  ZvCtlDialogPtr d(ZvCtlNewDialog("T", 0));
  std::string format;
  for (int i = 0; i < 150; ++i) format += "\xC3\xA9";  // 300 bytes of two-byte characters
  format += "%d";
  SZvCtlElem* e = ZvCtlSetExportKeyWithIntFormat(format.c_str(), 42,
                                                 ZvCtlAddNewElement(d.get(), zvCtlEditText, 0, -1, "", nullptr));
  // 150 characters of two bytes make 300, and the digits of 42 add two more. A fixed buffer
  // shorter than that would lose the number or split a character.
  EXPECT_EQ(std::strlen(e->exportInfo->key), 302u);
  EXPECT_EQ(std::string(e->exportInfo->key).substr(300), "42");
}

// Elements with the same group atom exclude each other, so the prefix must enter the atom or two
// panels built from the same code would share one group.
TEST(ExportKeys, RadioGroupsUnderTwoPrefixesDiffer) {
  ZvCtlDialogPtr d(ZvCtlNewDialog("T", 0));
  ASAtom group = ASAtomFromString("Units");
  ZvCtlDialogSetExportKeyPrefix(d.get(), "A");
  SZvCtlElem* r1 =
      ZvCtlRadioButtonSetGroup2(group, d.get(), ZvCtlAddNewElement(d.get(), zvCtlRadioButton, 0, -1, "1", nullptr));
  ZvCtlDialogSetExportKeyPrefix(d.get(), "B");
  SZvCtlElem* r2 =
      ZvCtlRadioButtonSetGroup2(group, d.get(), ZvCtlAddNewElement(d.get(), zvCtlRadioButton, 0, -1, "2", nullptr));
  EXPECT_NE(r1->resourceOrRadioGroup, r2->resourceOrRadioGroup);
  // The colon is supplied when the prefix lacks one: "A" gives "A:Units", while "Pre:" in the test
  // above does not get a second colon.
  EXPECT_EQ(r1->resourceOrRadioGroup, ASAtomFromString("A:Units"));
  // A null prefix switches the joining off, and the caller's atom is stored as it is.
  ZvCtlDialogSetExportKeyPrefix(d.get(), nullptr);
  SZvCtlElem* r3 =
      ZvCtlRadioButtonSetGroup2(group, d.get(), ZvCtlAddNewElement(d.get(), zvCtlRadioButton, 0, -1, "3", nullptr));
  EXPECT_EQ(r3->resourceOrRadioGroup, group);
}

TEST(ActionPairs, AppendedInOrder) {
  ZvCtlDialogPtr d(ZvCtlNewDialog("T", 0));
  SZvCtlElem* box = ZvCtlAddNewElement(d.get(), zvCtlCheckBox, 0, 100, "box", nullptr);
  SZvCtlElem* target = ZvCtlAddNewElement(d.get(), zvCtlEditText, 0, 101, "", nullptr);
  // Each of these helpers appends a pair of requests to the box, one for trigger 2 and its
  // opposite for trigger 3, so two calls give four entries.
  ZvCtlSetActionVisibleIfCheckedElem(box, target);
  ZvCtlSetActionEnabledIfCheckedElem(box, target);
  ZvCtlSetActionCallback(box, 1, nullptr, nullptr);  // a null callback adds nothing
  std::vector<std::pair<int, int>> seen;
  for (SZvCtlActionRequest* r = box->actions; r; r = r->next) seen.push_back({r->trigger, r->actionType});
  std::vector<std::pair<int, int>> expected = {
      {2, zvCtlActShow}, {3, zvCtlActHide}, {2, zvCtlActEnable}, {3, zvCtlActDisable}};
  EXPECT_EQ(seen, expected);
}

struct DestroyCount {
  std::vector<int> triggers;
  int exportDestroys = 0;
};

// A description is destroyed without a window, so the callback must cope with a null window and id
// -1; the trigger is recorded to show what it was told.
int CountDestroy(SMacDialogInfo* w, int id, int trigger, void* user) {
  EXPECT_EQ(w, nullptr);
  EXPECT_EQ(id, -1);
  static_cast<DestroyCount*>(user)->triggers.push_back(trigger);
  return 0;
}

// Other call types may reach an export procedure as well, so it counts just the destroy call,
// which comes with id -1 and no cabinet.
int ExportDestroy(SMacDialogInfo*, int id, int callType, SZvCab* cab, const char*, void* user) {
  if (callType == zvCtlExportDestroy && id == -1 && !cab) ++static_cast<DestroyCount*>(user)->exportDestroys;
  return 0;
}

TEST(Description, DestroyCallsDestroyCallbacksOncePerRequest) {
  DestroyCount count;
  SZvCtlDialog* d = ZvCtlNewDialog("T", 0);
  SZvCtlElem* group = ZvCtlAddNewElement(d, zvCtlLayoutGroup, 0, -1, nullptr, nullptr);
  // The element sits inside a group, so destruction has to reach nested elements, not just the top
  // level.
  SZvCtlElem* e = ZvCtlAddNewElement(d, zvCtlEditText, 0, -1, "x", group);
  ZvCtlSetActionCallback(e, zvCtlTrigDestroyed, CountDestroy, &count);
  // A request for any trigger is also called at destruction and receives the real trigger, hence
  // 17 twice in the result and no entry for the click request.
  ZvCtlSetActionCallback(e, zvCtlTrigAny, CountDestroy, &count);
  ZvCtlSetActionCallback(e, zvCtlTrigClick, CountDestroy, &count);  // not a destroy callback
  ZvCtlSetExportKeyProc("K", ExportDestroy, &count, e);
  ZvCtlElemSetInitialToolTip("tip", e);
  ZvCtlDestroyDialog(d);
  EXPECT_EQ(count.triggers, (std::vector<int>{17, 17}));
  EXPECT_EQ(count.exportDestroys, 1);
}

TEST(RunData, RecordsAreCreatedOnceAtTheEnd) {
  ZvCtlDialogPtr d(ZvCtlNewDialog("T", 0));
  SZvCtlElem* a = ZvCtlAddNewElement(d.get(), zvCtlStaticText, 0, -1, "a", nullptr);
  SZvCtlElem* b = ZvCtlAddNewElement(d.get(), zvCtlStaticText, 0, -1, "b", nullptr);
  ZvCtlDataPtr data(ZvCtlCreateData(d.get()));
  // Looking b up first shows that a record is made on the first request and appended: b heads the
  // list although a was created earlier.
  SZvCtlElemInfo* ib = ZvCtlElemFindInfo(data.get(), b);
  SZvCtlElemInfo* ia = ZvCtlElemFindInfo(data.get(), a);
  EXPECT_EQ(data->elemInfos, ib);
  EXPECT_EQ(ib->next, ia);
  EXPECT_EQ(ZvCtlElemFindInfo(data.get(), a), ia);
  EXPECT_EQ(data->platformFlag, 1);
  EXPECT_NE(data->runCab, nullptr);
}

// A large panel looks each of its buttons up by number after every command:
// with 20,000 elements a lookup that walked the elements (and for each the
// run-time records) would not end within the test's time; each lookup costs
// a constant. The numbers found are those of the first element in creation
// order, and elements added or numbered later are found too.
TEST(RunData, ElementsAreFoundByNumberWithoutAWalk) {
  constexpr int kElements = 20000;
  ZvCtlDialogPtr d(ZvCtlNewDialog("T", 0));
  SZvCtlElem* parent = ZvCtlAddNewElement(d.get(), zvCtlLayoutGroup, 0, -1, nullptr, nullptr);
  std::vector<SZvCtlElem*> elems;
  for (int i = 0; i < kElements; ++i) elems.push_back(ZvCtlAddNewElement(d.get(), zvCtlPushButton, 0, -1, "b", parent));
  SZvCtlElem* fixed = ZvCtlAddNewElement(d.get(), zvCtlStaticText, 0, 7, "fixed", nullptr);
  ZvCtlDataPtr data(ZvCtlCreateData(d.get()));
  EXPECT_EQ(ZvCtlPlatformGetElemFromControlId(data.get(), 7), fixed);
  EXPECT_EQ(ZvCtlPlatformGetElemFromControlId(data.get(), 8), nullptr) << "not numbered yet";
  int next = 8;
  // Numbering starts at 8, above the fixed 7, and advances the counter so that a later call can go
  // on from there.
  ZvCtlMacCocoaSetControlIdsForList(data.get(), parent, &next);
  for (int round = 0; round < 3; ++round) {
    for (SZvCtlElem* e : elems) {
      const int number = ZvCtlPlatformGetElemControlId(data.get(), e);
      ASSERT_GE(number, 8);
      ASSERT_EQ(ZvCtlPlatformGetElemFromControlId(data.get(), number), e) << number;
      // The number lives in the run-time record, since the description still says -1 for these
      // buttons.
      ASSERT_EQ(ZvCtlElemFindInfo(data.get(), e)->runtimeControlId, number);
    }
  }
  EXPECT_EQ(ZvCtlPlatformGetElemFromControlId(data.get(), 7), fixed);
  EXPECT_EQ(ZvCtlPlatformGetElemFromControlId(data.get(), 0), nullptr);
  // An element made after the lookups, with a number another one has: the
  // first made keeps it; a new number is found.
  SZvCtlElem* twin = ZvCtlAddNewElement(d.get(), zvCtlStaticText, 0, 7, "twin", nullptr);
  SZvCtlElem* late = ZvCtlAddNewElement(d.get(), zvCtlStaticText, 0, 5, "late", nullptr);
  EXPECT_EQ(ZvCtlPlatformGetElemFromControlId(data.get(), 7), fixed);
  EXPECT_EQ(ZvCtlPlatformGetElemFromControlId(data.get(), 5), late);
  // The twin keeps its own number 7 even though looking up 7 gives the first element, so the two
  // directions are not inverse for duplicates.
  EXPECT_EQ(ZvCtlPlatformGetElemControlId(data.get(), twin), 7);
  // Elements numbered at run time after a lookup are found by their numbers.
  SZvCtlElem* group = ZvCtlAddNewElement(d.get(), zvCtlLayoutGroup, 0, -1, nullptr, nullptr);
  SZvCtlElem* child = ZvCtlAddNewElement(d.get(), zvCtlPushButton, 0, -1, "c", group);
  EXPECT_EQ(ZvCtlPlatformGetElemFromControlId(data.get(), next), nullptr);
  // Saved before the call, because numbering moves next on. The group takes this number and its
  // child the following one.
  const int childNumber = next;
  ZvCtlMacCocoaSetControlIdsForList(data.get(), group, &next);
  EXPECT_EQ(ZvCtlPlatformGetElemFromControlId(data.get(), childNumber), group);
  EXPECT_EQ(ZvCtlPlatformGetElemFromControlId(data.get(), childNumber + 1), child);
}

}  // namespace
