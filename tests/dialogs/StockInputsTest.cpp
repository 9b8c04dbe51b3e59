// The stock numeric fields against the fake platform: what the export
// procedures show for stored values, what they store for typed texts, when
// they refuse a text, and that the no-value mark is never shown or stored.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "StockTestSupport.h"
#include "core/cabinet/ZvCabHelpers.h"
#include "dialogs/ZvCtlExport.h"
#include "dialogs/ZvCtlStockInputs.h"
#include "pdf/Units.h"

namespace {

// Each test binds one stock field to the key "V", then moves values both ways: from the cabinet to
// the shown text with load(), and from a typed text to the cabinet with store(). Verification is a
// separate call, so a test can see what a refused text does when it is stored all the same.
// StockField owns the dialog, its data and the cabinet, and a new one per case keeps the cases
// independent. The last tests build whole rows and buttons by hand and inspect their elements.
enum class Field { Length, Percent, List, Page };

// One shown dialog with one stock field bound to "V".
class StockField {
 public:
  // The two counts matter to the List kind alone; the other kinds ignore them.
  StockField(Field kind, int minimumCount = 1, int maximumCount = 4) : dialog_(ZvCtlNewDialog("T", 0)) {
    switch (kind) {
      case Field::Length: elem_ = ZvCtlStock_PageUnitInput(dialog_.get(), 0, nullptr, -1, "V"); break;
      case Field::Percent: elem_ = ZvCtlStock_PercentageAsScaleInput(dialog_.get(), 0, nullptr, -1, "V"); break;
      case Field::List:
        elem_ = ZvCtlStock_PageUnitListInput(dialog_.get(), 0, nullptr, minimumCount, maximumCount, 0, "V");
        break;
      case Field::Page: elem_ = ZvCtlStock_PageRangeIntOrStringInput(dialog_.get(), 0, nullptr, -1, "V"); break;
    }
    // The order matters: the element must be in the dialog before the data is created from it, and
    // the cabinet must be bound before the window is shown.
    data_.reset(ZvCtlCreateData(dialog_.get()));
    ZvCtlDataSetExportCab(data_.get(), values_.get(), nullptr);
    window_ = ZvCtlPlatformTestModeless(data_.get(), nullptr);
  }
  // The window is closed while the data is still alive, since the members are destroyed after this
  // body has run.
  ~StockField() {
    if (ZvCtlDataForDialog(window_)) ZvCtlTerminateDialog(window_, data_.get(), 2);
  }

  SZvCab* values() { return values_.get(); }
  SMacDialogInfo* window() { return window_; }
  SZvCtlData* data() { return data_.get(); }
  SZvCtlElem* elem() { return elem_; }
  int id() { return IdOfElem(data_.get(), elem_); }
  std::string shown() { return ControlOf(data_.get(), elem_)->text; }
  // The text is put straight into the control, without a simulated key event, so nothing but a
  // later valid() or store() looks at it.
  void type(const char* text) { ControlOf(data_.get(), elem_)->text = text; }
  void load() { ZvCtlLoadElementsFromCab(window_, data_.get(), false); }
  void store() { ZvCtlStoreElementsToCab(window_, data_.get(), false); }
  // ZvCtlVerifyElements answers 1 when every element passes.
  bool valid() { return ZvCtlVerifyElements(window_, data_.get()) == 1; }

 private:
  // Members are destroyed in reverse order, so data_ goes before the cabinet and the dialog it was
  // set up with. Keep it declared after both.
  ZvCtlDialogPtr dialog_;
  ZvCabPtr values_{ZvCabNewInner()};
  ZvCtlDataPtr data_;
  SZvCtlElem* elem_ = nullptr;
  SMacDialogInfo* window_ = nullptr;
};

class StockInputs : public ::testing::Test {
 protected:
  FakePlatform platform;
  FakeHost host;
};

TEST_F(StockInputs, LengthsShowInTheDialogUnitAndStoreInPoints) {
  struct Case {
    ASInt32 unit;
    double points;
    const char* shown;
    const char* typed;
    double stored;
  };
  // A point is 1/72 inch, so "3/4" inch gives 0.75 * 72 = 54 and 10 mm gives 10 / 25.4 * 72 =
  // 28.346. A pica is 12 points, so 30 points show as "2.5". Fractions, negative numbers and a
  // decimal comma are all accepted as typed.
  const Case cases[] = {
      {kUnitInches, 72.0, "1", "0.5", 36.0},
      {kUnitInches, 36.0, "0.5", "3/4", 54.0},
      {kUnitPoints, 12.25, "12.25", "-3", -3.0},
      {kUnitMillimetres, 72.0, "25.4", "10", 28.346456692913385},
      {kUnitCentimetres, 28.346456692913385, "1", "2,5", 70.86614173228347},
      {kUnitPicas, 30.0, "2.5", "1", 12.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    StockField f(Field::Length);
    // The unit has to be set before load() and store(), as both convert with it.
    SetDialogUnit(f.window(), c.unit);
    ZvCabPutDouble(f.values(), "V", c.points);
    f.load();
    EXPECT_EQ(f.shown(), c.shown);
    f.type(c.typed);
    EXPECT_TRUE(f.valid());
    f.store();
    EXPECT_NEAR(ZvCabGetDouble(f.values(), "V", 0), c.stored, 1e-9);
  }
}

TEST_F(StockInputs, ALengthFieldWithoutValueStaysAsShownAndTheNoValueMarkIsNeverShownOrStored) {
  StockField f(Field::Length);
  SetDialogUnit(f.window(), kUnitInches);
  f.type("7");
  f.load();  // no "V": the field keeps its text
  EXPECT_EQ(f.shown(), "7");
  // Now the key is present but holds the mark, and the field must keep its text just as it did
  // with no key at all.
  ZvCabPutDouble(f.values(), "V", kZvCtlNoValue);
  f.load();
  EXPECT_EQ(f.shown(), "7");
  // Typed as a number, the mark is refused and not stored.
  ZvCabRemove(f.values(), "V");
  // The key was removed first, so that ZvCabKnown() tells whether store() wrote anything. store()
  // is called in spite of the failed verification, to show that it refuses the text by itself.
  f.type("-9879870000000");
  EXPECT_FALSE(f.valid());
  f.store();
  EXPECT_FALSE(ZvCabKnown(f.values(), "V"));
  // An empty field, a word and a number with a unit behind it are refused alike; "12cm" is not cut
  // down to 12.
  for (const char* bad : {"", "abc", "12cm"}) {
    f.type(bad);
    EXPECT_FALSE(f.valid()) << bad;
    f.store();
    EXPECT_FALSE(ZvCabKnown(f.values(), "V")) << bad;
  }
}

TEST_F(StockInputs, PercentagesShowTheScaleTimesAHundred) {
  struct Case {
    bool present;
    double scale;
    const char* shown;
    const char* typed;
    double stored;
  };
  // The field shows scale * 100 and stores the typed number / 100: 0.125 shows as "12.5", and
  // "3,5" is stored as 0.035. A null typed text leaves the field as loaded, which checks the round
  // trip.
  const Case cases[] = {
      {false, 0, "100", nullptr, 1.0},  // nothing stored: 100 shown, 1 stored when left alone
      {true, 0.125, "12.5", nullptr, 0.125}, {true, 2.0, "200", "12.5", 0.125},
      {true, 1.0, "100", "3,5", 0.035},      {true, 0.333333, "33.3333", "150", 1.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    StockField f(Field::Percent);
    if (c.present) ZvCabPutDouble(f.values(), "V", c.scale);
    f.load();
    EXPECT_EQ(f.shown(), c.shown);
    if (c.typed) f.type(c.typed);
    EXPECT_TRUE(f.valid());
    f.store();
    EXPECT_NEAR(ZvCabGetDouble(f.values(), "V", 0), c.stored, 1e-12);
  }
  StockField f(Field::Percent);
  ZvCabPutDouble(f.values(), "V", kZvCtlNoValue);
  // A known text is set before loading, so that an unchanged field can be told from one that was
  // filled with something.
  f.type("50");
  f.load();
  EXPECT_EQ(f.shown(), "50");  // the mark is not shown
  for (const char* bad : {"x", "", "-9879870000000"}) {
    f.type(bad);
    EXPECT_FALSE(f.valid()) << bad;
  }
}

TEST_F(StockInputs, LengthListsReadDecimalCommasAndCountTheirValues) {
  struct Case {
    int minimum, maximum;
    const char* typed;
    bool valid;
    const char* stored;  // in points, null when nothing is stored
  };
  // Blanks separate the values and a comma is a decimal sign, so "3,5" is one value: 3.5 * 72 =
  // 252. In "1 0,5  2" the double blank adds no value. Each stored number is followed by a blank,
  // the last one too. Too many values or an unreadable one store nothing, unlike too few.
  const Case cases[] = {
      {1, 4, "3,5", true, "252 "},  // 3.5 inches
      {1, 4, "1 0,5  2", true, "72 36 144 "},
      {2, 4, "1", false, "72 "},  // too few values fail verification; storing still writes what was read
      {1, 2, "1 2 3", false, nullptr},
      {1, 4, "1 x", false, nullptr},
      {0, 4, "", true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    StockField f(Field::List, c.minimum, c.maximum);
    SetDialogUnit(f.window(), kUnitInches);
    f.type(c.typed);
    EXPECT_EQ(f.valid(), c.valid);
    f.store();
    // Null means that the key was not written, which differs from the empty string stored for a
    // permitted empty list.
    const char* stored = ZvCabGetString(f.values(), "V");
    if (c.stored) {
      ASSERT_NE(stored, nullptr);
      EXPECT_STREQ(stored, c.stored);
    } else {
      EXPECT_EQ(stored, nullptr);
    }
  }
  StockField f(Field::List, 1, 3);
  SetDialogUnit(f.window(), kUnitInches);
  // The way back keeps the same form: 72 and 36 points become 1 and 0.5 inches, again with a blank
  // after each.
  ZvCabPutStringCopy(f.values(), "V", "72 36 ");
  f.load();
  EXPECT_EQ(f.shown(), "1 0.5 ");
}

TEST_F(StockInputs, PageFieldsStoreANumberOrKeepTheRangeWordAsText) {
  // These services make the page field accept "last" as a range word; under the default ones, used
  // in the next test, it is refused.
  TestRangeServices services;
  struct Case {
    const char* typed;
    bool valid;
    bool storedAsInt;
    int number;
    const char* text;
  };
  // Verification and storing judge differently. "12abc" fails verification, yet its leading 12 is
  // stored; "lastish" fails too and is stored as text. Leading zeros are dropped, so "007" becomes
  // 7.
  const Case cases[] = {
      {"12", true, true, 12, nullptr},  {"12abc", false, true, 12, nullptr},     {"007", true, true, 7, nullptr},
      {"last", true, false, 0, "last"}, {"lastish", false, false, 0, "lastish"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    StockField f(Field::Page);
    f.type(c.typed);
    EXPECT_EQ(f.valid(), c.valid);
    f.store();
    if (c.storedAsInt) {
      // The type is checked as well as the number, because a page number must be stored as an
      // integer and not as the text "12".
      EXPECT_EQ(ZvCabGetType(f.values(), "V"), zvCabTypeInt);
      EXPECT_EQ(ZvCabGetInt(f.values(), "V", -1), c.number);
    } else {
      ASSERT_NE(ZvCabGetString(f.values(), "V"), nullptr);
      EXPECT_STREQ(ZvCabGetString(f.values(), "V"), c.text);
    }
  }
  StockField f(Field::Page);
  f.load();
  EXPECT_EQ(f.shown(), "1");  // nothing stored: page 1
  ZvCabPutStringCopy(f.values(), "V", "last");
  f.load();
  EXPECT_EQ(f.shown(), "last");
  ZvCabPutInt(f.values(), "V", 42);
  f.load();
  EXPECT_EQ(f.shown(), "42");
}

TEST_F(StockInputs, APageFieldGivesItsOwnFeedbackOnlyWhenAsked) {
  StockField f(Field::Page);  // default services: plain numbers only
  f.type("last");
  // The procedure returns 1 here for a refused text, while ZvCtlVerifyElements returns 1 for
  // success. Don't mix up the two results.
  EXPECT_EQ(ZvCtlCallCustomExportProc(f.window(), f.data(), f.elem(), zvCtlExportVerify, nullptr), 1);
  EXPECT_EQ(host.beeps, 0);
  EXPECT_EQ(ZvCtlCallCustomExportProc(f.window(), f.data(), f.elem(), zvCtlExportVerifyOwnFeedback, nullptr), 1);
  // The counter was still 0 after the plain verification, so this one beep comes from the second
  // call.
  EXPECT_EQ(host.beeps, 1);
  EXPECT_TRUE(ControlOf(f.data(), f.elem())->focused);
}

TEST_F(StockInputs, UnitTextFollowsTheDialogUnitAndListsEveryUnitForSizing) {
  ZvCtlDialogPtr d(ZvCtlNewDialog("T", 0));
  SZvCtlElem* input = nullptr;
  SZvCtlElem* row = ZvCtlStock_PromptPageUnits(d.get(), 0, nullptr, 40, "Width:", "W", &input);
  ASSERT_NE(input, nullptr);
  EXPECT_EQ(input->controlId, 40);
  SZvCtlElem* unit = input->nextSibling;
  ASSERT_NE(unit, nullptr);
  // This compares pointers: the unit text uses the shared list itself, not a copy of it.
  EXPECT_EQ(unit->itemList, PageUnitsListZvCab());
  EXPECT_EQ(ZvCabNumEntries(PageUnitsListZvCab()), 5);
  EXPECT_EQ(row->firstChild->type, zvCtlStaticText);
  SZvCtlData* data = ZvCtlCreateData(d.get());
  // The holder takes over the data, so it is freed even if an ASSERT leaves the test early. It is
  // declared after the dialog and therefore destroyed before it.
  ZvCtlDataPtr holder(data);
  SMacDialogInfo* w = ZvCtlPlatformTestModeless(data, nullptr);
  EXPECT_EQ(ControlOf(data, unit)->text, PageSizeUnitLongString2(PageUnitsForDialog(w)));
  ZvCtlTerminateDialog(w, data, 2);
}

TEST_F(StockInputs, CountRowsBindAnIntegerWithinTheLimits) {
  ZvCtlDialogPtr d(ZvCtlNewDialog("T", 0));
  SZvCtlElem* input = nullptr;
  SZvCtlElem* row = ZvCtlStock_PromptPageCount(d.get(), 0, nullptr, "Copies:", "N", 1, 99, &input);
  ASSERT_NE(input, nullptr);
  EXPECT_EQ(input->exportInfo->kind, zvCtlExportEditInt);
  // The limits passed in, 1 and 99, are kept in the export information as the first and second
  // integer.
  EXPECT_EQ(input->exportInfo->intFirst, 1);
  EXPECT_EQ(input->exportInfo->intSecond, 99);
  // The suffix is found as the row's last child, so the test doesn't depend on how many elements
  // come before it.
  SZvCtlElem* last = row->firstChild;
  while (last->nextSibling) last = last->nextSibling;
  EXPECT_EQ(Msg("common.pages"), last->text);
  // Without prompt and suffix the row holds the field and a spacer only.
  SZvCtlElem* bare = ZvCtlStock_PromptCount(d.get(), 0, nullptr, "", nullptr, "M", 0, 5, &input);
  EXPECT_EQ(bare->firstChild, input);
  ASSERT_NE(input->nextSibling, nullptr);
  EXPECT_EQ(input->nextSibling->type, zvCtlSpacer);
  EXPECT_EQ(input->nextSibling->nextSibling, nullptr);
}

TEST_F(StockInputs, CancelBecomesCloseInAShownDialog) {
  ZvCtlDialogPtr d(ZvCtlNewDialog("T", 0));
  SZvCtlElem* ok = ZvCtlStock_OkButton(d.get());
  SZvCtlElem* cancel = ZvCtlStock_CancelButton(d.get());
  // The flags are compared as whole values, so an extra or a missing bit fails the test.
  EXPECT_EQ(ok->flags, 0x8001u);
  EXPECT_EQ(cancel->flags, 0x8002u);
  SZvCtlData* data = ZvCtlCreateData(d.get());
  ZvCtlDataPtr holder(data);
  SMacDialogInfo* w = ZvCtlPlatformTestModeless(data, nullptr);
  // The change is made through the window, so the dialog must already be shown; it replaces both
  // the caption and the tooltip of the control.
  ZvCtlStock_ChangeCancelButtonToClose(w, "Closes the window");
  EXPECT_EQ(ControlOf(data, cancel)->text, Msg("common.button.undomodeless.close"));
  EXPECT_EQ(ControlOf(data, cancel)->tooltip, "Closes the window");
  ZvCtlTerminateDialog(w, data, 2);
}

}  // namespace
