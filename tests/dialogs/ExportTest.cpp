// Values by export key: loading with clamps, storing, verification, pull-down
// loading (exact, caseless, add-unknown, by cabinet), hidden and disabled
// elements, the geometry keys and item-list helpers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "FakePlatform.h"
#include "PdfTestSupport.h"
#include "core/cabinet/ZvCabArray.h"
#include "core/cabinet/ZvCabHelpers.h"
#include "core/cabinet/ZvCabItemList.h"
#include "dialogs/ZvCtlActions.h"
#include "dialogs/ZvCtlDescription.h"
#include "dialogs/ZvCtlExport.h"
#include "dialogs/ZvCtlStockInputs.h"
#include "host/api/HostCalls.h"

namespace {

// Holds one dialog with a cabinet for values and one for positions. A test adds elements and binds
// them to keys, puts stored values in the cabinet, then calls Show, which loads them into the fake
// controls. After that it edits the controls directly and verifies or stores. The members are
// destroyed in reverse order, so the dialog data goes before the dialog and the cabinets it was
// given.
class Export : public ::testing::Test {
 protected:
  FakePlatform platform;
  FakeHost host;
  ZvCabPtr values{ZvCabNewInner()};
  ZvCabPtr positions{ZvCabNewInner()};
  ZvCtlDialogPtr dialog{ZvCtlNewDialog("T", 0)};
  ZvCtlDataPtr data;
  SMacDialogInfo* window = nullptr;

  // Adds at the top level of the dialog. The element is returned so that the call can be nested in
  // the key setters, which return the element in turn.
  SZvCtlElem* Add(int type, std::uint32_t flags, short id, const char* text = "") {
    return ZvCtlAddNewElement(dialog.get(), type, flags, id, text, nullptr);
  }
  // The cabinets are attached before the window opens because opening already loads the values.
  // Keys, items and stored values must therefore be in place before this call. A second call
  // replaces the data and opens the same dialog description, or a new one, again.
  void Show() {
    data.reset(ZvCtlCreateData(dialog.get()));
    ZvCtlDataSetExportCab(data.get(), values.get(), positions.get());
    window = ZvCtlPlatformTestModeless(data.get(), nullptr);
    ASSERT_NE(window, nullptr);
  }
  // Does nothing when no window was shown or the test has already closed it.
  void TearDown() override {
    if (window && ZvCtlDataForDialog(window)) ZvCtlTerminateDialog(window, data.get(), 0);
  }
  std::string Text(int id) { return ControlOf(window, id)->text; }
};

TEST_F(Export, NumberEditsLoadWithTheirClamps) {
  ZvCtlSetExportKeyEditInt("Count", 1, 100, Add(zvCtlEditText, 0, 1));
  ZvCtlSetExportKeyEditInt("Big", 1, 100, Add(zvCtlEditText, 0, 2));
  // A maximum of 0 means no upper limit, but loading still applies the minimum: the missing value
  // reads as 0 and is raised to 5.
  ZvCtlSetExportKeyEditInt("Low", 5, 0, Add(zvCtlEditText, 0, 3));
  // With both limits 0 the number is loaded as stored.
  ZvCtlSetExportKeyEditDouble("Free", 0, 0, Add(zvCtlEditText, 0, 4));
  ZvCtlSetExportKeyEditDouble("Ranged", 0.5, 2, Add(zvCtlEditText, 0, 5));
  ZvCtlSetExportKeyEditString("Name", 0, Add(zvCtlEditText, 0, 6, "keep"));
  ZvCabPutInt(values.get(), "Big", 500);
  ZvCabPutDouble(values.get(), "Free", 1234.5);
  // Above the maximum of 2, so 2 is shown.
  ZvCabPutDouble(values.get(), "Ranged", 7);
  Show();
  EXPECT_EQ(Text(1), "1");  // missing: 0, raised to the minimum
  EXPECT_EQ(Text(2), "100");
  EXPECT_EQ(Text(3), "5");
  EXPECT_EQ(Text(4), "1234.5");
  EXPECT_EQ(Text(5), "2");
  EXPECT_EQ(Text(6), "keep");  // a missing string leaves the text alone
}

TEST_F(Export, StoringAndVerifyingEdits) {
  ZvCtlSetExportKeyEditInt("Count", 1, 100, Add(zvCtlEditText, 0, 1));
  // Verification skips the minimum as well when the maximum is 0, so "0" passes below although
  // loading would have raised it to 5.
  ZvCtlSetExportKeyEditInt("Low", 5, 0, Add(zvCtlEditText, 0, 2));
  ZvCtlSetExportKeyEditDouble("Ratio", 0, 0, Add(zvCtlEditText, 0, 3));
  ZvCtlSetExportKeyEditString("Name", 4, Add(zvCtlEditText, 0, 4));
  Show();
  struct Case {
    int id;
    const char* text;
    bool verifies;
  } cases[] = {
      {1, "50", true},
      {1, "101", false},
      {1, "0", false},
      {1, "abc", false},
      {1, "99999999999999999999", false},  // clamped, never overflows, still above 100
      {1, " 42 ", true},                   // blanks around a whole number
      {1, "+7", true},
      // Text that only starts with a whole number is none.
      {1, "12a", false},
      {1, "2.5", false},
      {1, "1e9", false},
      {1, "-", false},
      {1, "", false},
      {2, "0", true},  // maximum 0: no range check
      {2, "3 4", false},
      {2, "99999999999999999999", false},  // beyond the int range, even without a maximum
      {3, "3/4", true},
      {3, "1..2", false},
      {4, "abcd", true},
      {4, "abcde", false},
  };
  // Each round first gives the four fields valid texts, then changes only the case's field, so a
  // failure can come from that field alone. Verification returns 1 when the fields pass.
  for (const Case& c : cases) {
    ControlOf(window, 1)->text = "50";
    ControlOf(window, 2)->text = "5";
    ControlOf(window, 3)->text = "1";
    ControlOf(window, 4)->text = "ab";
    ControlOf(window, c.id)->text = c.text;
    // The fake counts beeps over the whole test, so the difference is taken: one for a refusal,
    // none for a pass.
    int beeps = host.beeps;
    EXPECT_EQ(ZvCtlVerifyElements(window, data.get()) == 1, c.verifies) << c.id << " " << c.text;
    EXPECT_EQ(host.beeps - beeps, c.verifies ? 0 : 1);
    if (!c.verifies) {
      EXPECT_TRUE(ControlOf(window, c.id)->focused);
    }
    // The focus mark stays on the control until it is cleared, and would otherwise make a later
    // case for the same field pass wrongly.
    ControlOf(window, c.id)->focused = false;
  }
  // Storing does not verify. Text that verification refuses is still read as far as it is a
  // number, and a value beyond the int range is clamped: -99999999999 becomes the smallest 32-bit
  // integer.
  ControlOf(window, 1)->text = "-99999999999x";
  // A comma is taken as the decimal separator too.
  ControlOf(window, 3)->text = "0,25";
  // Five bytes in UTF-8 (1 + 2 + 2), one over the limit of 4. The limit belongs to verification,
  // so the store step keeps the text whole.
  ControlOf(window, 4)->text = "héé";
  ZvCtlStoreElementsToCab(window, data.get(), false);
  EXPECT_EQ(ZvCabGetInt(values.get(), "Count", 0), INT32_MIN);
  EXPECT_DOUBLE_EQ(ZvCabGetDouble(values.get(), "Ratio", 0), 0.25);
  EXPECT_STREQ(ZvCabGetString(values.get(), "Name"), "héé");
}

// A field that fails its check is reported to the platform (where a script
// reads it) with the range it takes, and a ranged number field without a
// tooltip of its own states that range in its tooltip from the open.
TEST_F(Export, RefusedFieldsAreReportedWithTheirRange) {
  // Tooltips and reasons are compared word for word below, so the English messages must be loaded
  // before the dialog is built.
  UseEnglishMessages();
  ZvCtlSetExportKeyEditInt("Count", 1, 100, Add(zvCtlEditText, 0, 1));
  // The maximum is the largest 32-bit integer, which limits nothing, so the wording names only the
  // minimum.
  ZvCtlSetExportKeyEditInt("Copies", 1, 2147483647, Add(zvCtlEditText, 0, 2));
  ZvCtlSetExportKeyEditDouble("Size", 0.5, 999, Add(zvCtlEditText, 0, 3));
  ZvCtlSetExportKeyEditInt("Low", 5, 0, Add(zvCtlEditText, 0, 4));
  SZvCtlElem* tipped = ZvCtlSetExportKeyEditInt("Tipped", 1, 9, Add(zvCtlEditText, 0, 5));
  ZvCtlElemSetInitialToolTip("Pages per sheet", tipped);
  // Refuses each verification by returning nonzero for that call, and answers 0 to the others. As
  // the last field it shows whether the walk got past the fields before it.
  ZvCtlSetExportKeyProc(
      "Proc",
      [](SMacDialogInfo*, int, int call, SZvCab*, const char*, void*) -> int {
        return call == zvCtlExportVerify ? 1 : 0;
      },
      nullptr, Add(zvCtlEditText, 0, 6));
  Show();
  EXPECT_EQ(ControlOf(window, 1)->tooltip, "A whole number from 1 to 100.");
  EXPECT_EQ(ControlOf(window, 2)->tooltip, "A whole number of at least 1.");
  EXPECT_EQ(ControlOf(window, 3)->tooltip, "A number from 0.5 to 999.");
  EXPECT_EQ(ControlOf(window, 4)->tooltip, "");  // no maximum: no range is checked
  EXPECT_EQ(ControlOf(window, 5)->tooltip, "Pages per sheet");
  struct Case {
    int id;
    const char* text;
    const char* reason;
  } cases[] = {
      {1, " 12 ", nullptr},                         // a whole number in range
      {1, "12a", "A whole number from 1 to 100."},  // starts with one, but is none
      {1, "", "A whole number from 1 to 100."},
      {1, "1234567890", "A whole number from 1 to 100."},
      {2, "0", "A whole number of at least 1."},
      {3, "0", "A number from 0.5 to 999."},
      {3, "3mm", "A number from 0.5 to 999."},
      {3, "abc", "A number from 0.5 to 999."},
  };
  // The three number fields are reset to values within their ranges, so the first refusal met is
  // either the case's field or, when that one passes, the procedure at the end.
  for (const Case& c : cases) {
    ControlOf(window, 1)->text = "50";
    ControlOf(window, 2)->text = "1";
    ControlOf(window, 3)->text = "12";
    ControlOf(window, c.id)->text = c.text;
    ControlOf(window, 6)->text = "x";
    // Refusals add up over the cases, so each check compares with the count taken just before the
    // walk.
    const int before = ControlOf(window, c.id)->refusals;
    const int procBefore = ControlOf(window, 6)->refusals;
    ZvCtlVerifyElements(window, data.get());
    if (c.reason == nullptr) {
      EXPECT_EQ(ControlOf(window, c.id)->refusals, before) << c.text;
      EXPECT_EQ(ControlOf(window, 6)->refusals, procBefore + 1);  // the next field down failed
    } else {
      EXPECT_EQ(ControlOf(window, c.id)->refusals, before + 1) << c.id << " " << c.text;
      EXPECT_EQ(ControlOf(window, c.id)->refusedReason, c.reason) << c.id << " " << c.text;
      EXPECT_EQ(ControlOf(window, 6)->refusals, procBefore);  // the walk stopped at the first
    }
  }
  // An export procedure that tells no reason of its own: the general one.
  EXPECT_EQ(ControlOf(window, 6)->refusedReason, "This value is not accepted here.");
}

// Every kind of field says why it refused what it holds, through one path:
// number fields with and without a range, text fields with a byte limit, the
// stock inputs whose export procedures tell their reason (lengths in the
// dialog's unit, a length above 0, percentages, lists of lengths, page
// numbers), a procedure without a reason (its tooltip, else the general
// reason). None is refused silently.
TEST_F(Export, EveryRefusedFieldSaysWhy) {
  UseEnglishMessages();
  ZvCtlSetExportKeyEditInt("Whole", 5, 0, Add(zvCtlEditText, 0, 1));
  ZvCtlSetExportKeyEditDouble("Real", 0, 0, Add(zvCtlEditText, 0, 2));
  ZvCtlSetExportKeyEditString("Short", 4, Add(zvCtlEditText, 0, 3));
  ZvCtlStock_PageUnitInput(dialog.get(), 0, nullptr, 4, "Length");
  // The stock input is created first and comes with its own export procedure; this call then
  // replaces it with the one that also refuses 0 and negative lengths.
  ZvCtlSetExportKeyProc("Width", ZvCtlPositivePageUnitsExportCallback, nullptr,
                        ZvCtlStock_PageUnitInput(dialog.get(), 0, nullptr, 5, "Width"));
  ZvCtlStock_PercentageAsScaleInput(dialog.get(), 0, nullptr, 6, "Scale");
  // No control id is passed for this input, unlike its neighbours. The limits 1 and 3 are the
  // number of lengths it takes, which is why four of them are refused below.
  SZvCtlElem* list = ZvCtlStock_PageUnitListInput(dialog.get(), 0, nullptr, 1, 3, 0, "Widths");
  ZvCtlStock_PageRangeIntOrStringInput(dialog.get(), 0, nullptr, 8, "Page");
  // Captures nothing, so it converts to the plain function pointer an export procedure needs.
  const auto refuseAll = [](SMacDialogInfo*, int, int call, SZvCab*, const char*, void*) -> int {
    return call == zvCtlExportVerify ? 1 : 0;
  };
  SZvCtlElem* tipped = Add(zvCtlEditText, 0, 9);
  ZvCtlElemSetInitialToolTip("The name printed on the sheet", tipped);
  ZvCtlSetExportKeyProc("Tipped", refuseAll, nullptr, tipped);
  Show();
  // Asked for after Show, as the id is looked up through the dialog data that Show creates.
  const int listId = ZvCtlPlatformGetElemControlId(data.get(), list);
  struct Case {
    int id;
    const char* text;
    const char* reason;
  } cases[] = {
      {1, "12a", "A whole number, such as 12."},
      {2, "3mm", "A number, such as 12.5."},
      {3, "abcde", "At most 4 bytes (a letter with an accent takes two, other signs up to four)."},
      {4, "ten", "A length in points, such as 12.5."},
      {5, "abc", "A length above 0 in points, such as 210."},
      {5, "-5", "A length above 0 in points, such as 210."},
      {5, "0", "A length above 0 in points, such as 210."},
      {6, "half", "A percentage, such as 50."},
      {listId, "1 2 3 4", "From 1 to 3 lengths in points, separated by blanks, such as 10 20."},
      {8, "first", "A page number is not valid. Use a number, or \"last\" or \"last - n\"."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.id) + " " + c.text);
    // "2" suits each of these fields: a whole number, a real, one byte of text, a length above 0,
    // a percentage, a list of one length and a page number. Field 1 has the minimum 5, but its
    // maximum of 0 turns the range check off.
    for (const int id : {1, 2, 3, 4, 5, 6, listId, 8}) ControlOf(window, id)->text = "2";
    ControlOf(window, c.id)->text = c.text;
    const int before = ControlOf(window, c.id)->refusals;
    // The result is 0 in any case, because field 9 refuses whatever it holds. It is the count and
    // the reason on the case's own field that show where the walk stopped.
    EXPECT_EQ(ZvCtlVerifyElements(window, data.get()), 0);
    EXPECT_EQ(ControlOf(window, c.id)->refusals, before + 1);
    EXPECT_EQ(ControlOf(window, c.id)->refusedReason, c.reason);
  }
  // Every field above takes "2"; the procedure that tells no reason refuses
  // with its tooltip.
  for (const int id : {1, 2, 3, 4, 5, 6, listId, 8}) ControlOf(window, id)->text = "2";
  EXPECT_EQ(ZvCtlVerifyElements(window, data.get()), 0);
  EXPECT_EQ(ControlOf(window, 9)->refusedReason, "The name printed on the sheet");
}

// Items of a pull-down tell the platform the key atom each exports.
TEST_F(Export, PullDownItemsCarryTheValuesTheyExport) {
  SZvCab* items = ZvCabNewInner();
  ZvCtlAddListItemToCab(items, "Scale width and height separately", ASAtomFromString("Separate"));
  // An item without a key still takes a place in the values, as an empty string, so values and
  // items keep the same indexes.
  ZvCtlAddListItemToCab(items, "No key", ASAtomNull);
  ZvCtlAddListItemToCab(items, "Do not scale", ASAtomFromString("None"));
  // The flag hands the item list over to the element, so the test does not free it.
  SZvCtlElem* pull = Add(zvCtlPullDown, zvCtlFlag_OwnsItemList, 1);
  ZvCtlElemSetItemList(items, pull);
  ZvCtlSetExportKeyListAtom("Scale", pull);
  Show();
  EXPECT_EQ(ControlOf(window, 1)->itemValues, (std::vector<std::string>{"Separate", "", "None"}));
  SZvCab* more = ZvCabNewInner();
  ZvCtlAddListItemToCab(more, "Uniform", ASAtomFromString("Uniform"));
  // Refilling replaces the exported values together with the items, so no old value is left beside
  // the new text.
  ZvCtlFillPulldownFromZvCab(window, data.get(), pull, more, true, true);  // cleared first
  EXPECT_EQ(ControlOf(window, 1)->itemValues, (std::vector<std::string>{"Uniform"}));
}

TEST_F(Export, PullDownLoadingByStringCaselessAndAddUnknown) {
  SZvCab* items = ZvCabNewInner();
  ZvCtlAddListItemToCab(items, "Alpha", ASAtomFromString("a"));
  ZvCtlAddListItemToCab(items, "Beta", ASAtomFromString("b"));
  SZvCtlElem* plain = ZvCtlSetExportKeyListString("Plain", Add(zvCtlPullDown, zvCtlFlag_OwnsItemList, 1));
  ZvCtlElemSetItemList(items, plain);
  // This pull-down may take a stored string that is not in its list; the others have no such flag.
  SZvCtlElem* adding = ZvCtlSetExportKeyListString("Adding", Add(zvCtlPullDown, zvCtlFlag_AddUnknown, 2));
  ZvCtlSetExportKeyListAtom("ByKey", Add(zvCtlPullDown, 0, 3));
  // Pull-downs 2 and 3 use one list between them, and neither carries the flag that would make it
  // the owner.
  ZvCabPtr shared(ZvCabDup(items));
  ZvCtlElemSetItemList(shared.get(), adding);
  // The third element in the sibling chain is pull-down 3, "ByKey".
  dialog->firstElem->nextSibling->nextSibling->itemList = shared.get();
  ZvCabPutStringCopy(values.get(), "Plain", "beta");
  // Not among the two items, so it is appended as the third and selected at index 2.
  ZvCabPutStringCopy(values.get(), "Adding", "Gamma");
  ZvCabPutAtom(values.get(), "ByKey", ASAtomFromString("b"));
  Show();
  EXPECT_EQ(ControlOf(window, 1)->selection, 1);  // caseless match
  EXPECT_EQ(ControlOf(window, 2)->items.back(), "Gamma");
  EXPECT_EQ(ControlOf(window, 2)->selection, 2);
  EXPECT_EQ(ControlOf(window, 3)->selection, 1);
  ZvCtlStoreElementsToCab(window, data.get(), false);
  // The item's own spelling is stored, so the "beta" that was loaded comes back as "Beta".
  EXPECT_STREQ(ZvCabGetString(values.get(), "Plain"), "Beta");
  EXPECT_STREQ(ZvCabGetString(values.get(), "Adding"), "Gamma");
  EXPECT_EQ(ZvCabGetAtom(values.get(), "ByKey", ASAtomNull), ASAtomFromString("b"));
  EXPECT_STREQ(ZvCtlGetSelectedPulldownItemString(window, 1), "Beta");
  EXPECT_EQ(ZvCtlGetSelectedPulldownItemKey(window, 3), ASAtomFromString("b"));
}

TEST_F(Export, PullDownByCabinet) {
  SZvCab* items = ZvCabNewInner();
  ZvCtlAddListItemToCab(items, "Alpha", ASAtomFromString("a"));
  // With the plain export key the value of a pull-down is a whole item cabinet, not its string or
  // its atom.
  ZvCtlElemSetItemList(items, ZvCtlSetExportKey("Choice", Add(zvCtlPullDown, zvCtlFlag_OwnsItemList, 1)));
  SZvCab* stored = ZvCabNewInner();
  // The stored cabinet has a key but no string, so the item can only be found by its key.
  ZvCabPutAtom(stored, "E", ASAtomFromString("a"));
  ZvCabPutCab(values.get(), "Choice", stored);
  Show();
  EXPECT_EQ(ControlOf(window, 1)->selection, 0);
  // Removed first, so what is found afterwards was written by the store step.
  ZvCabRemove(values.get(), "Choice");
  ZvCtlStoreElementsToCab(window, data.get(), false);
  SZvCab* copy = ZvCabGetCab(values.get(), "Choice");
  ASSERT_NE(copy, nullptr);
  // The stored cabinet now carries the item's string as well, which the one put in above did not
  // have.
  EXPECT_STREQ(ZvCabGetString(copy, "S"), "Alpha");
}

TEST_F(Export, HiddenAndDisabledElementsAndAdvanceExport) {
  ZvCtlSetExportKeyEditString("Off", 0, Add(zvCtlEditText, zvCtlFlag_Disabled, 1, "x"));
  // Both fields are disabled. The store step leaves such a field out unless it also has the
  // store-hidden flag.
  ZvCtlSetExportKeyEditString("Kept", 0, Add(zvCtlEditText, zvCtlFlag_Disabled | zvCtlFlag_StoreHidden, 2, "y"));
  Show();
  ZvCtlStoreElementsToCab(window, data.get(), false);
  EXPECT_FALSE(ZvCabKnown(values.get(), "Off"));
  EXPECT_STREQ(ZvCabGetString(values.get(), "Kept"), "y");
  ZvCabPtr other(ZvCabNewInner());
  // With these two flags the export also writes the disabled field that the normal store step left
  // out.
  ZvCtlAdvanceExport(window, other.get(), 0x1 | 0x2);
  EXPECT_STREQ(ZvCabGetString(other.get(), "Off"), "x");
  EXPECT_STREQ(ZvCabGetString(other.get(), "Kept"), "y");
  // The export works on another cabinet for a moment; the dialog's own must be attached again
  // afterwards, or later stores would go to the wrong place.
  EXPECT_EQ(data->valueCab, values.get());
}

TEST_F(Export, CheckBoxesAndSpecificCabinets) {
  ZvCtlSetExportKey("Flag", Add(zvCtlCheckBox, zvCtlFlag_Initially, 1, "f"));
  ZvCtlSetExportKey("Other", Add(zvCtlCheckBox, 0, 2, "o"));
  // A stored false wins over the initially-checked flag of the element.
  ZvCabPutBool(values.get(), "Flag", 0);
  Show();
  EXPECT_FALSE(ControlOf(window, 1)->checked);
  ZvCabRemove(values.get(), "Flag");
  ZvCtlLoadElementsFromCab(window, data.get(), false);
  EXPECT_TRUE(ControlOf(window, 1)->checked);  // missing: back to the initial state
  // Now differs from its initial state, so an unwanted reload of this box by the next call would
  // show.
  ControlOf(window, 1)->checked = false;
  // Loads one key from a cabinet that holds nothing else. Missing keys must not fall back to their
  // initial state here, as they did in the full load above.
  ZvCtlLoadSingleBoolElement(window, "Other", true);
  EXPECT_TRUE(ControlOf(window, 2)->checked);
  EXPECT_FALSE(ControlOf(window, 1)->checked);  // not in the given cabinet: left alone
  // Both the attached cabinet and the present-keys-only mode are back as they were, so the next
  // full load treats missing keys normally again.
  EXPECT_EQ(data->valueCab, values.get());
  EXPECT_EQ(data->onlyPresentKeys, 0);
}

TEST_F(Export, RadioButtonsByAtomIntAndBool) {
  // The buttons of a group share one key, and each has its own value for it. Loading checks the
  // button whose value is stored; storing writes the value of the checked one.
  ZvCtlSetExportKeyAtom("Unit", ASAtomFromString("mm"), ZvCtlRadioButtonSetGroup(1, Add(zvCtlRadioButton, 0, 1)));
  ZvCtlSetExportKeyAtom("Unit", ASAtomFromString("pt"),
                        ZvCtlRadioButtonSetGroup(1, Add(zvCtlRadioButton, zvCtlFlag_Initially, 2)));
  ZvCtlSetExportKeySetInteger("Mode", 3, ZvCtlRadioButtonSetGroup(2, Add(zvCtlRadioButton, 0, 3)));
  ZvCtlSetExportKeySetInteger("Mode", 4, ZvCtlRadioButtonSetGroup(2, Add(zvCtlRadioButton, 0, 4)));
  // The stored "mm" must win over button 2, which is the initial choice.
  ZvCabPutAtom(values.get(), "Unit", ASAtomFromString("mm"));
  ZvCabPutInt(values.get(), "Mode", 4);
  Show();
  EXPECT_TRUE(ControlOf(window, 1)->checked);
  EXPECT_FALSE(ControlOf(window, 2)->checked);
  EXPECT_TRUE(ControlOf(window, 4)->checked);
  // Each click goes to the button that was not loaded, so the stored values must change from "mm"
  // to "pt" and from 4 to 3.
  Click(window, 2);
  Click(window, 3);
  ZvCtlStoreElementsToCab(window, data.get(), false);
  EXPECT_EQ(ZvCabGetAtom(values.get(), "Unit", ASAtomNull), ASAtomFromString("pt"));
  EXPECT_EQ(ZvCabGetInt(values.get(), "Mode", 0), 3);
}

// A group whose stored value matches none of its buttons, or that has no
// value and no default button, still shows one selected: its first.
TEST_F(Export, EveryRadioGroupShowsAValue) {
  // Three groups for three cases: "Side" has no stored value, "Bleed" has one that no button
  // carries, and "Mode" has a match on its second button, which the fallback to the first must not
  // override.
  ZvCtlSetExportKeyAtom("Side", ASAtomFromString("Front"), ZvCtlRadioButtonSetGroup(1, Add(zvCtlRadioButton, 0, 1)));
  ZvCtlSetExportKeyAtom("Side", ASAtomFromString("Back"), ZvCtlRadioButtonSetGroup(1, Add(zvCtlRadioButton, 0, 2)));
  ZvCtlSetExportKeyAtom("Bleed", ASAtomFromString("Use"), ZvCtlRadioButtonSetGroup(2, Add(zvCtlRadioButton, 0, 3)));
  ZvCtlSetExportKeyAtom("Bleed", ASAtomFromString("Ignore"), ZvCtlRadioButtonSetGroup(2, Add(zvCtlRadioButton, 0, 4)));
  ZvCtlSetExportKeyAtom("Mode", ASAtomFromString("A"), ZvCtlRadioButtonSetGroup(3, Add(zvCtlRadioButton, 0, 5)));
  ZvCtlSetExportKeyAtom("Mode", ASAtomFromString("B"), ZvCtlRadioButtonSetGroup(3, Add(zvCtlRadioButton, 0, 6)));
  ZvCabPutAtom(values.get(), "Bleed", ASAtomFromString("Unknown"));
  ZvCabPutAtom(values.get(), "Mode", ASAtomFromString("B"));
  Show();
  EXPECT_TRUE(ControlOf(window, 1)->checked);
  EXPECT_FALSE(ControlOf(window, 2)->checked);
  EXPECT_TRUE(ControlOf(window, 3)->checked);
  EXPECT_FALSE(ControlOf(window, 4)->checked);
  EXPECT_FALSE(ControlOf(window, 5)->checked);
  EXPECT_TRUE(ControlOf(window, 6)->checked);
  ZvCtlStoreElementsToCab(window, data.get(), false);
  // The fallback is a real selection: the store step writes it, although the cabinet held no
  // "Side" before.
  EXPECT_EQ(ZvCabGetAtom(values.get(), "Side", ASAtomNull), ASAtomFromString("Front"));
}

TEST_F(Export, GeometryKeys) {
  // The same steps run under both sets of key names, with and without the leading dot. The
  // position is "PosX" in both.
  struct Case {
    std::uint32_t flags;
    const char* widthKey;
    const char* maxKey;
  } cases[] = {
      {zvCtlDialogFlag_Resizable | zvCtlDialogFlag_StoreMaximized, ".Width", ".Maximized"},
      {zvCtlDialogFlag_Resizable | zvCtlDialogFlag_StoreMaximized | zvCtlDialogFlag_PlainGeometryKeys, "Width",
       "Maximized"},
  };
  for (const Case& c : cases) {
    dialog.reset(ZvCtlNewDialog("T", c.flags));
    Add(zvCtlStaticText, 0, 1, "text");
    Show();
    ZvCabPtr alt(ZvCabNewInner());
    // Writes to a separate cabinet; the dialog's own positions are filled only by the committing
    // close below.
    ZvCtlStorePosToAltCab(window, data.get(), alt.get());
    EXPECT_EQ(ZvCabGetInt(alt.get(), "PosX", -1), 100);  // centred by the fake
    EXPECT_TRUE(ZvCabKnown(alt.get(), c.widthKey));
    EXPECT_EQ(ZvCabGetType(alt.get(), c.maxKey), zvCabTypeBool);
    ZvCtlCommitTerminateDialog(window, data.get(), 0);
    EXPECT_EQ(ZvCabGetInt(positions.get(), "PosX", -1), 100);
    // Shown again with stored geometry: placed and sized from the keys.
    ZvCabPutInt(positions.get(), "PosX", 321);
    // Size and place are changed to values the first showing did not have, so the second must have
    // read them from the cabinet.
    ZvCabPutInt(positions.get(), c.widthKey, 500);
    // The height key has to follow the same naming as the width key of the case.
    ZvCabPutInt(positions.get(), std::strcmp(c.widthKey, "Width") == 0 ? "Height" : ".Height", 400);
    Show();
    EXPECT_EQ(platform.positions[window].first, 321);
    EXPECT_EQ(platform.interiors[window], (std::pair<int, int>{500, 400}));
    ZvCtlTerminateDialog(window, data.get(), 0);
    window = nullptr;
    // Emptied so that the next case opens without a stored place and is centred at 100 again.
    ZvCabMakeEmpty(positions.get());
  }
}

// A window whose place the platform can no longer read (its window is gone)
// keeps the place stored before instead of storing the screen's corner.
TEST_F(Export, AnUnreadablePlaceKeepsTheStoredOne) {
  dialog.reset(ZvCtlNewDialog("T", 0));
  Add(zvCtlStaticText, 0, 1, "text");
  Show();
  // Gives the window a place in the fake platform; erasing the entry further down makes the place
  // unreadable.
  platform.positions[window] = {240, 180};
  ZvCabPtr alt(ZvCabNewInner());
  ZvCtlStorePosToAltCab(window, data.get(), alt.get());
  EXPECT_EQ(ZvCabGetInt(alt.get(), "PosX", -1), 240);
  platform.positions.erase(window);
  // The same cabinet is used again, so the 240 and 180 from the first call are there to be kept.
  ZvCtlStorePosToAltCab(window, data.get(), alt.get());
  EXPECT_EQ(ZvCabGetInt(alt.get(), "PosX", -1), 240);
  EXPECT_EQ(ZvCabGetInt(alt.get(), "PosY", -1), 180);
  ZvCtlTerminateDialog(window, data.get(), 0);
  window = nullptr;
}

// A triangle-like check box: checking shows its children, unchecking hides
// them through the parent while they keep storing their values.
int Collapse(SMacDialogInfo* window, int id, int trigger, void*) {
  SZvCtlData* data = ZvCtlDataForDialog(window);
  // One callback serves both triggers, so the show and hide arguments are opposites and exactly
  // one of them is true.
  ZvCtlShowOrHideElemChildrenById(window, data, id, trigger == zvCtlTrigChecked, trigger != zvCtlTrigChecked);
  return 0;
}

TEST_F(Export, CollapsedFieldsKeepStoringAndFailVerificationVisibly) {
  SZvCtlElem* box = ZvCtlSetExportKey("Open", Add(zvCtlCheckBox, 0, 1, "more"));
  // Without the first flag a collapsed child would be treated like other hidden elements and its
  // value would not be stored.
  ZvCtlOrFlags2(box, zvCtlFlag2_ExportWhenCollapsed | zvCtlFlag2_NoChildEnable);
  ZvCtlSetActionCallback(box, zvCtlTrigChecked, Collapse, nullptr);
  ZvCtlSetActionCallback(box, zvCtlTrigUnchecked, Collapse, nullptr);
  // Made a child of the check box, so that Collapse shows and hides it with the box.
  ZvCtlSetExportKeyEditInt("N", 1, 10, ZvCtlAddNewElement(dialog.get(), zvCtlEditText, 0, 2, "", box));
  ZvCabPutInt(values.get(), "N", 7);
  Show();
  EXPECT_FALSE(ControlOf(window, 2)->visible);  // collapsed at open (the box is unchecked)
  ControlOf(window, 2)->text = "8";
  ZvCtlStoreElementsToCab(window, data.get(), false);
  EXPECT_EQ(ZvCabGetInt(values.get(), "N", 0), 8);  // collapsed, still stored
  // Outside 1 to 10, so verification fails on a field that cannot be seen at that moment.
  ControlOf(window, 2)->text = "50";
  // The field must be visible before it can usefully take the focus, so the failure first checks
  // the box above it, whose callback shows the child. The single beep is the same as for a visible
  // field.
  EXPECT_EQ(ZvCtlVerifyElements(window, data.get()), 0);
  EXPECT_TRUE(ControlOf(window, 1)->checked);  // the collapsed part was opened
  EXPECT_TRUE(ControlOf(window, 2)->visible);
  EXPECT_TRUE(ControlOf(window, 2)->focused);
  EXPECT_EQ(host.beeps, 1);
}

TEST(ItemLines, JoinedAndCutByWholeCharacters) {
  ZvCabPtr list(ZvCabNewInner());
  ZvCtlAddListItemToCab(list.get(), "ab", ASAtomNull);
  ZvCtlAddListItemToCab(list.get(), "é", ASAtomNull);
  char buffer[16];
  ZvCtlFillBufferFromZvCabLines(list.get(), buffer, sizeof buffer);
  // Each item ends with a line feed, the last one too. In UTF-8 this takes 3 + 3 bytes and the
  // closing null, which fits in 16.
  EXPECT_STREQ(buffer, "ab\né\n");
  // After "ab" and its line feed two bytes are left. "é" needs both, which leaves none for the
  // closing null, so the character is dropped whole rather than cut in half.
  char small[5];
  ZvCtlFillBufferFromZvCabLines(list.get(), small, sizeof small);
  EXPECT_STREQ(small, "ab\n");  // "é" would not fit whole
}

}  // namespace
