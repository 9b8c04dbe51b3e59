// The page-size picker as an element of a shown dialog (on the recording
// fake platform): loading a stored size that the collection no longer has,
// the stored orientation, cancelling "More choices", and adding a background
// from the recent files.
#include <gtest/gtest.h>

#include "../dialogs/FakePlatform.h"
#include "PdfTestSupport.h"
#include "ShellTestSupport.h"
#include "core/messages/MessageTable.h"
#include "dialogs/StringMru.h"
#include "shell/fileinfo/FileInfo.h"
#include "core/cabinet/ZvCabValues.h"
#include "dialogs/ZvCtlFilter.h"
#include "pdf/pagesizes/PageSizeCab.h"
#include "pdf/pagesizes/PageSizeStore.h"
#include "shell/ExportedPageSize.h"
#include "shell/PageSizePicker.h"

namespace {

// Each test plays a user at the picker. Run builds a dialog from the picker, an OK and a Cancel
// button, and the test's script acts inside the modal run of the fake platform. Opening a nested
// dialog calls the same script again, so scripts tell the dialogs apart by title or by a count of
// their calls. What the user chose comes back in the values cabinet under "Page" and
// "PageOrientation", and is checked there after Run has returned.
constexpr short kPicker = 20;
constexpr short kOk = 1;
constexpr short kCancel = 2;

class PickerElement : public ::testing::Test {
 protected:
  // The folder carries the test's name, so sizes added by one test are not found by the next. The
  // variable is set before the store is reset, and the last argument 1 of setenv replaces the
  // value an earlier test left behind.
  void SetUp() override {
    const std::string home = ShellTestFolder(
        "picker-element-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
    PageSizeStoreResetForTesting();
  }
  void TearDown() override { PageSizeStoreResetForTesting(); }

  // Runs a dialog of the picker (with fixed ids) and OK/Cancel on values;
  // answers the run's result.
  int Run(SZvCab* values, ASInt32 flags, const std::function<void(SMacDialogInfo*)>& script) {
    // The dialog is declared first and freed when Run returns, so it is still there when the data
    // created from it is destroyed below.
    ZvCtlDialogPtr dialog(ZvCtlNewDialog("Picker", 0));
    // With the fixed ids the scripts can reach the parts of the picker by number: the popup is
    // kPicker (20), the Tall button 21 and the Wide button 22.
    ZvCtlElemFromPageSizeCollection(dialog.get(), 0, nullptr, flags | kPickerFixedIds, kPicker, "Page", nullptr,
                                    nullptr);
    // OK stores the picker's choice into the values and then ends with 1. Cancel just ends with 2,
    // so a test that reads the values afterwards has to leave by OK.
    ZvCtlSetActionId(ZvCtlAddNewElement(dialog.get(), zvCtlPushButton, 0, kOk, "OK", nullptr), zvCtlTrigClick,
                     zvCtlActVerifyStoreEnd, kOk);
    ZvCtlSetActionId(ZvCtlAddNewElement(dialog.get(), zvCtlPushButton, 0, kCancel, "Cancel", nullptr), zvCtlTrigClick,
                     zvCtlActEnd, kCancel);
    SZvCtlData* data = ZvCtlCreateData(dialog.get());
    ZvCtlDataSetExportCab(data, values, nullptr);
    // The scripts capture locals of the test by reference. That works because the modal run is
    // over before Run returns to the test.
    platform.modalScript = script;
    const int result = ZvCtlPlatformTestModal(data, nullptr);
    ZvCtlDestroyData(data);
    return result;
  }

  FakePlatform platform;
  FakeHost host;
};

// The store of this test knows no "Gone" of 500 x 700 points, so the picker has to add an extra
// item for it to be able to show it as selected.
TEST_F(PickerElement, AStoredSizeNoLongerInTheCollectionStaysSelectedAndIsStoredUnchanged) {
  ZvCabPtr values(ZvCabNewInner());
  ZvCabPutCab(values.get(), "Page", NewPageSizeCabBlankPoints("Gone", false, 500, 700));
  std::vector<std::string> items;
  int selection = -1;
  bool tallShown = false;
  const int result = Run(values.get(), kPickerBlankWithOrientation, [&](SMacDialogInfo* w) {
    // The state is copied out while the dialog is up, because the controls belong to the running
    // dialog and the checks come after it.
    items = ControlOf(w, kPicker)->items;
    selection = ControlOf(w, kPicker)->selection;
    tallShown = ControlOf(w, kPicker + 3)->visible && ControlOf(w, kPicker + 1)->checked;
    Click(w, kOk);
  });
  ASSERT_EQ(result, kOk);
  ASSERT_FALSE(items.empty());
  EXPECT_EQ(items.front(), " More choices...");
  // The extra item stands behind the sorted ones, so the selection is the last index.
  EXPECT_EQ(selection, static_cast<int>(items.size()) - 1);
  // rfind with position 0 tests for a prefix: the caption may go on after the name.
  EXPECT_EQ(items.back().rfind("Gone", 0), 0u) << items.back();
  EXPECT_TRUE(tallShown);
  SZvCab* stored = ExportedPageSizeGetPageSizeCab(values.get(), "Page");
  ASSERT_NE(stored, nullptr);
  EXPECT_STREQ(PageSizeCabGetName(stored), "Gone");
  ZvCabPtr gone(NewPageSizeCabBlankPoints("Gone", false, 500, 700));
  EXPECT_TRUE(PageSizeCabContentsEqual(stored, gone.get()));
  // "E" and "S" are keys of the popup's list items and "System" is the mark of built-in sizes.
  // None of them may leak from the list into the stored size.
  for (const char* key : {"E", "S", "System"}) EXPECT_FALSE(ZvCabKnown(stored, key)) << key;
  // No orientation was stored beforehand, so it follows from the shape: 500 is less than 700,
  // which gives Tall.
  EXPECT_EQ(ZvCabGetAtom(values.get(), "PageOrientation", ASAtomNull), ASAtomFromString("Tall"));
}

// The size is wide, 297 x 210 mm, but "Tall" is stored next to it. Loading must not replace that
// by the orientation of the shape.
TEST_F(PickerElement, TheStoredOrientationWinsOverTheSizesShape) {
  ZvCabPtr values(ZvCabNewInner());
  ZvCabPutCab(values.get(), "Page", NewPageSizeCabBlankMm("a4", false, 297, 210));
  ZvCabPutAtom(values.get(), "PageOrientation", ASAtomFromString("Tall"));
  ASSERT_EQ(Run(values.get(), kPickerBlankWithOrientation | kPickerBest, [](SMacDialogInfo* w) { Click(w, kOk); }),
            kOk);
  double width = 0, height = 0;
  // The orientation is applied on reading: 297 x 210 forced to Tall has its sides swapped, so the
  // width comes out below the height.
  ASSERT_TRUE(ExportedPageSizeGetBlankSizeWithForcedOrientation(values.get(), "Page", &width, &height));
  EXPECT_LT(width, height);
  // Choosing a wide size shows Wide checked, unless Best is.
  ZvCabPutAtom(values.get(), "PageOrientation", ASAtomFromString("Best"));
  // Starts as true so that the check below also fails if the script did not run.
  bool wide = true;
  ASSERT_EQ(Run(values.get(), kPickerBlankWithOrientation | kPickerBest,
                [&](SMacDialogInfo* w) {
                  wide = ControlOf(w, kPicker + 2)->checked;
                  Click(w, kOk);
                }),
            kOk);
  EXPECT_FALSE(wide);
  EXPECT_EQ(ZvCabGetAtom(values.get(), "PageOrientation", ASAtomNull), ASAtomFromString("Best"));
}

// Nothing is stored and nothing was chosen before, so after the cancel there is no earlier size to
// go back to.
TEST_F(PickerElement, CancellingMoreChoicesSelectsTheFirstRealSize) {
  ZvCabPtr values(ZvCabNewInner());
  int selection = -1;
  std::vector<std::string> titles;
  ASSERT_EQ(Run(values.get(), kPickerBlankWithOrientation,
                [&](SMacDialogInfo* w) {
                  SZvCtlData* data = ZvCtlDataForDialog(w);
                  // The titles double as the call counter: one title means the picker's own
                  // dialog, two mean the chooser opened from it.
                  titles.emplace_back(data->dialog->title);
                  if (titles.size() > 1) {  // the "More choices" chooser: Cancel
                    Click(w, kCancel);
                    return;
                  }
                  // The fake popup does not change by itself. The script sets the new selection
                  // and then reports the hit, as a real popup would have done both.
                  ControlOf(w, kPicker)->selection = 0;
                  Click(w, kPicker, zvCtlHitPopupChoice);
                  // The chooser runs inside the Click above: the script is entered a second time,
                  // cancels, and only then does that Click return. The selection read here is
                  // therefore the one after the cancel.
                  selection = ControlOf(w, kPicker)->selection;
                  Click(w, kOk);
                }),
            kOk);
  ASSERT_EQ(titles.size(), 2u);
  EXPECT_EQ(titles[1], "More page sizes");
  // Index 0 is "More choices" itself, which is no size, so the first real one is 1.
  EXPECT_EQ(selection, 1);
  EXPECT_TRUE(ExportedPageSizeExists(values.get(), "Page"));
}

// Cancelling "More choices" leaves the size the user had chosen: the one
// loaded from the values, or the one chosen in the list before.
TEST_F(PickerElement, CancellingMoreChoicesKeepsTheSizeChosenBefore) {
  for (bool loaded : {true, false}) {
    SCOPED_TRACE(loaded ? "a size loaded from the values" : "a size chosen in the list");
    ZvCabPtr values(ZvCabNewInner());
    // A loaded "Mine" is not in the collection and becomes the extra last item, while the other
    // round picks an item of the collection itself.
    if (loaded) ZvCabPutCab(values.get(), "Page", NewPageSizeCabBlankPoints("Mine", false, 500, 700));
    int before = -1, after = -1;
    int shown = 0;
    ASSERT_EQ(Run(values.get(), kPickerBlankWithOrientation,
                  [&](SMacDialogInfo* w) {
                    if (++shown > 1) {  // the "More choices" chooser: Cancel
                      Click(w, kCancel);
                      return;
                    }
                    FakeControl* picker = ControlOf(w, kPicker);
                    if (!loaded) {
                      // The last but one item lies far from index 1, where the picker falls back
                      // to when it has no earlier choice.
                      picker->selection = static_cast<int>(picker->items.size()) - 2;
                      Click(w, kPicker, zvCtlHitPopupChoice);
                    }
                    // Must be read before the selection is set to 0, since the control itself then
                    // no longer holds the earlier choice.
                    before = picker->selection;
                    picker->selection = 0;
                    Click(w, kPicker, zvCtlHitPopupChoice);
                    after = picker->selection;
                    Click(w, kOk);
                  }),
              kOk);
    ASSERT_EQ(shown, 2);
    // With an earlier choice at index 1 the test could not tell keeping it from falling back to
    // the first real size.
    EXPECT_GT(before, 1);
    EXPECT_EQ(after, before);
    SZvCab* stored = ExportedPageSizeGetPageSizeCab(values.get(), "Page");
    ASSERT_NE(stored, nullptr);
    if (loaded) {
      EXPECT_STREQ(PageSizeCabGetName(stored), "Mine");
    }
  }
}

TEST_F(PickerElement, AddingABlankSizeThroughMoreChoicesSelectsIt) {
  ZvCabPtr values(ZvCabNewInner());
  std::string chosen;
  int step = 0;
  // Has to live during the whole run, because the refusal is reported while the dialogs are up.
  CollectShellMessages messages;
  ASSERT_EQ(Run(values.get(), kPickerBlankWithOrientation,
                [&](SMacDialogInfo* w) {
                  SZvCtlData* data = ZvCtlDataForDialog(w);
                  const std::string title = data->dialog->title;
                  // Counts the calls over all the dialogs. The script is called again for "New
                  // page size" when OK leaves it open, so its first visit is step 3 and its second
                  // step 4.
                  ++step;
                  if (title == "More page sizes") {
                    Click(w, kOk);  // Next, with "Add a blank page size" checked
                    return;
                  }
                  if (title == "New page size") {
                    // Width, height and name are the dialog's three edit fields in order.
                    std::vector<SZvCtlElem*> edits;
                    // These fields have no fixed ids, so they are found by walking the elements in
                    // the order of their creation.
                    for (SZvCtlElem* e = data->dialog->firstCreated; e; e = e->nextCreated)
                      if (e->type == zvCtlEditText) edits.push_back(e);
                    // ASSERT leaves the lambda, not the test: the failure is recorded and the
                    // dialog run goes on.
                    ASSERT_EQ(edits.size(), 3u);
                    ControlOf(data, edits[0])->text = "200";
                    ControlOf(data, edits[1])->text = "300";
                    ControlOf(data, edits[2])->text = step == 3 ? "A4" : "Card";  // a built-in name first
                    Click(w, kOk);
                    return;
                  }
                  ControlOf(w, kPicker)->selection = 0;
                  Click(w, kPicker, zvCtlHitPopupChoice);
                  // The nested dialogs are over by now, and the new size has been put in the list
                  // and selected.
                  const int index = ControlOf(w, kPicker)->selection;
                  chosen = ControlOf(w, kPicker)->items[index];
                  Click(w, kOk);
                }),
            kOk);
  EXPECT_EQ(chosen.rfind("Card", 0), 0u) << chosen;
  EXPECT_STREQ(PageSizeCabGetName(ExportedPageSizeGetPageSizeCab(values.get(), "Page")), "Card");
  EXPECT_EQ(step, 4);  // picker, chooser, refused add (stays), accepted add
  EXPECT_EQ(messages.Texts(),
            std::vector<std::string>{"A built-in page size has this name; please choose another name."});
}

// The element of the dialog with the type and text (or resource number).
SZvCtlElem* FindElem(SZvCtlData* data, int type, const char* text, int resource = 0) {
  // A null text or a resource of 0 matches anything. The first match in the order of creation is
  // answered, or null if there is none.
  for (SZvCtlElem* e = data->dialog->firstCreated; e; e = e->nextCreated)
    if (e->type == type && (text == nullptr || (e->text && std::string(e->text) == text)) &&
        (resource == 0 || e->resourceOrRadioGroup == resource))
      return e;
  return nullptr;
}

// The path through the dialogs is picker, chooser, new background, back to the picker, file
// information from the icon, and OK in the picker.
TEST_F(PickerElement, ABackgroundFromTheRecentFilesIsAddedRememberedAndHasItsInformationIcon) {
  ReleaseFileInfoState();
  const std::string file =
      MakeFixturePdf(ShellTestFolder("picker-element-background") + "/back.pdf", {FixturePage{}, FixturePage{}});
  StringMruAddString(FileListMru(), "/elsewhere/older.pdf");
  // Added last, so it stands at index 0 of the recent files, before the older one. The script
  // relies on this when it selects 0.
  StringMruAddString(FileListMru(), file.c_str());
  ZvCabPtr values(ZvCabNewInner());
  std::vector<std::string> titles;
  int backgroundVisits = 0;
  bool okEnabled = false, iconShown = false, iconClickShowsInfo = false;
  Run(values.get(), kPickerAllWithOrientation, [&](SMacDialogInfo* w) {
    SZvCtlData* data = ZvCtlDataForDialog(w);
    const std::string title = data->dialog->title;
    titles.push_back(title);
    if (title == GetSystemMessage("dlg.moresizes.title")) {
      // Coming back here after the background dialog means that the file was not accepted.
      // Cancelling ends the run instead of going round again.
      if (backgroundVisits > 0) {
        Click(w, kCancel);
        return;
      }
      SZvCtlElem* radio = FindElem(data, zvCtlRadioButton, GetSystemMessage("dlg.moresizes.3"));
      ASSERT_NE(radio, nullptr);
      Click(w, ZvCtlPlatformGetElemControlId(data, radio));
      Click(w, kOk);  // Next
      return;
    }
    if (title == GetSystemMessage("dlg.newbackground.title")) {
      // The user picks the newest recent file, which is counted; a second
      // visit (the file was refused) goes back.
      if (++backgroundVisits > 1) {
        Click(w, 3);
        return;
      }
      SZvCtlElem* list = FindElem(data, zvCtlPullDown, nullptr);
      ASSERT_NE(list, nullptr);
      // The same flag is read twice: OK must be disabled while no file is chosen and enabled once
      // the list has reported a choice.
      okEnabled = ControlOf(w, kOk)->enabled;
      EXPECT_FALSE(okEnabled) << "before a file is chosen";
      ControlOf(data, list)->selection = 0;
      Click(w, ZvCtlPlatformGetElemControlId(data, list), zvCtlHitPopupChoice);
      okEnabled = ControlOf(w, kOk)->enabled;
      Click(w, kOk);
      return;
    }
    // The picker's dialog is the first title, and the chooser and the background dialog have
    // returned above, so a later dialog can only be the file information.
    if (titles.size() > 1) {  // the file information of the background
      iconClickShowsInfo = true;
      ZvCtlTerminateDialog(w, data, 1);
      return;
    }
    ControlOf(w, kPicker)->selection = 0;
    Click(w, kPicker, zvCtlHitPopupChoice);
    SZvCtlElem* icon = FindElem(data, zvCtlImage, nullptr, 10000);
    ASSERT_NE(icon, nullptr);
    // The icon is looked at after the background has been chosen, since it belongs to a size that
    // has a file.
    iconShown = ControlOf(data, icon)->visible;
    Click(w, ZvCtlPlatformGetElemControlId(data, icon), zvCtlHitClick);
    Click(w, kOk);
  });
  EXPECT_EQ(backgroundVisits, 1);
  EXPECT_TRUE(okEnabled);
  EXPECT_TRUE(iconShown);
  EXPECT_TRUE(iconClickShowsInfo) << titles.size();
  SZvCab* size = ExportedPageSizeGetPageSizeCab(values.get(), "Page");
  ASSERT_NE(size, nullptr);
  EXPECT_TRUE(PageSizeCabIsBackground(size));
  EXPECT_STREQ(ZvCabGetString(size, "Path"), file.c_str());
  // The file heads the recent files.
  EXPECT_STREQ(StringMruGetString(FileListMru(), 0), file.c_str());
  ReleaseFileInfoState();
}

}  // namespace
