// The text location preview in-process: which visible pages get an outline
// (range, even/odd filter, pages EveryNPages skips) and where, and, with the
// modeless dialog open offscreen, that a burst of changes draws once at the
// next idle call, that an alignment change removes the old outline first,
// that closing the document leaves nothing behind, and that ticking the
// advanced box switches the layout in the open window, modeless and modal.
#include <gtest/gtest.h>

#include <QPushButton>

#include <string>
#include <vector>

#include "../dialogs_cocoa/CocoaTestSupport.h"
#include "PdfTestSupport.h"
#include "commands/CmdListReplay.h"
#include "core/cabinet/ZvCab.h"
#include "core/cabinet/ZvCabValues.h"
#include "dialogs/ZvCtlDescription.h"
#include "dialogs/ZvCtlExport.h"
#include "dialogs/ZvCtlFilter.h"
#include "imposition/DialogValues.h"
#include "host/HostView.h"
#include "marking/AddNumbersDialog.h"
#include "marking/DataMergeWizard.h"
#include "marking/TextLocationPreview.h"
#include "shell/ShellStart.h"

namespace {

class TextLocationPreview : public CocoaTest {
 protected:
  void SetUp() override {
    CocoaTest::SetUp();
    UseEnglishMessages();
    InstallShellCtlHost();
    const std::string dir = TestFolder("TextLocationPreview");
    doc_ = AVDocOpenFromPDDoc(
        OpenPdf(MakeFixturePdf(dir + "/in.pdf",
                               std::vector<FixturePage>(4, FixturePage{"<< /MediaBox [0 0 200 300] >>", {"q Q"}})))
            .release(),
        nullptr);
    ASSERT_NE(doc_, nullptr);
  }
  void TearDown() override {
    FlushTextLocationPreviewCache(false);
    if (doc_ != nullptr) AVDocClose(doc_, true);
    CocoaTest::TearDown();
  }
  void ShowPage(ASInt32 page) { AVPageViewGoTo(AVDocGetPageView(doc_), page); }
  AVDoc doc_ = nullptr;
};

TEST_F(TextLocationPreview, OutlinesOnThePagesTheCommandMarks) {
  struct Case {
    const char* name;
    const char* evenOdd;
    int every;
    int from, to;
    std::vector<bool> outlined;  // pages 1 to 4
  } const cases[] = {
      {"every page", nullptr, 1, 1, 4, {true, true, true, true}},
      {"odd pages", "Odd", 1, 1, 4, {true, false, true, false}},
      {"even pages", "Even", 1, 1, 4, {false, true, false, true}},
      {"every other page", nullptr, 2, 1, 4, {true, false, true, false}},
      {"pages 2 to 3", nullptr, 1, 2, 3, {false, true, true, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int page = 0; page < 4; ++page) {
      ZvCabPtr values(ZvCabNewInner());
      ZvCabPutAtom(values.get(), "Source:Range:RangeType", ASAtomFromString("SubDoc"));
      ZvCabPutInt(values.get(), "Source:Range:From", c.from);
      ZvCabPutInt(values.get(), "Source:Range:To", c.to);
      if (c.evenOdd) ZvCabPutAtom(values.get(), "Source:Range:EvenOdd", ASAtomFromString(c.evenOdd));
      ZvCabPutInt(values.get(), "EveryNPages", c.every);
      ShowPage(page);
      ShowOrRemoveTextLocationPreview(doc_, values.get(), true, false);
      const auto& outlines = TextLocationPreviewOutlines();
      EXPECT_EQ(outlines.size(), c.outlined[static_cast<size_t>(page)] ? 1u : 0u) << "page " << page + 1;
      if (!outlines.empty()) {
        EXPECT_EQ(outlines[0].page, page);
        // "1" in Times-Roman at 12 points, 18 points from the bottom left.
        EXPECT_EQ(outlines[0].rect.left, 18 * 65536);
        EXPECT_EQ(outlines[0].rect.bottom, 18 * 65536);
        EXPECT_EQ(outlines[0].rect.top, 30 * 65536);
        EXPECT_EQ(outlines[0].rect.right, 24 * 65536);
      }
      ShowOrRemoveTextLocationPreview(doc_, values.get(), false, false);
      EXPECT_TRUE(TextLocationPreviewOutlines().empty());
    }
  }
  // No preview asked for: nothing drawn.
  ZvCabPtr none(ZvCabNewInner());
  ZvCabPutBool(none.get(), ".NoPreview", true);
  ShowOrRemoveTextLocationPreview(doc_, none.get(), true, false);
  EXPECT_TRUE(TextLocationPreviewOutlines().empty());
}

// A text whose far edge lies beyond the 16.16 range (placed near its end,
// in a large size) is outlined up to the range's end, not wrapped round to
// its other side.
TEST_F(TextLocationPreview, AnOutlinePastTheFixedRangeIsClampedToIt) {
  ZvCabPtr values(ZvCabNewInner());
  ZvCabPutDouble(values.get(), "XOff", 32000);
  ZvCabPutDouble(values.get(), "Size", 700);
  ZvCabPutStringCopy(values.get(), "After", "WWWWWW");
  ShowPage(0);
  ShowOrRemoveTextLocationPreview(doc_, values.get(), true, false);
  const auto& outlines = TextLocationPreviewOutlines();
  ASSERT_EQ(outlines.size(), 1u);
  EXPECT_EQ(outlines[0].rect.left, 32000 * 65536);
  EXPECT_EQ(outlines[0].rect.right, 0x7FFFFFFF);
  ShowOrRemoveTextLocationPreview(doc_, values.get(), false, false);
}

// Opens the modeless dialog as the menu does; answers its window.
SMacDialogInfo* OpenModeless(SZvCab* params) {
  ZvCabPutStringCopy(ParamsGetOrCreatePlayControl(params), "Caller", "Velm:DirectUI");
  EXPECT_FALSE(CmdMgrAddNumbersV4UI(nullptr, params));
  return ZvCtlModelessDialogByClass(kStickOnTextModelessClass);
}

// The data merge's field dialog outlines where its text lands while it is
// open, and takes the outlines away when it closes (they stayed on the page).
TEST_F(TextLocationPreview, TheDataMergeFieldDialogTakesItsOutlinesAwayWhenItCloses) {
  ZvCabPtr params(ZvCabNewInner());
  ZvCabPtr owned(ZvCabNewInner());
  SZvCab* field = owned.get();
  ZvCabPutAtom(field, "FieldMode", ASAtomFromString("SimpleText"));
  ZvCabPutStringCopy(field, "FieldName", "Name");
  ZvCabPutStringCopy(field, ".PreviewText", "Ada");
  ZvCabPutAtom(field, "Align", ASAtomFromString("BL"));
  ZvCabPutDouble(field, "XOff", 18);
  ZvCabPutDouble(field, "YOff", 18);
  ZvCtlDialogPtr dialog(NewDataMergeFieldDialog(field, params.get(), nullptr));
  ZvCtlDataPtr data(ZvCtlCreateData(dialog.get()));
  ZvCtlDataSetExportCab(data.get(), field, nullptr);
  ZvCabPutBool(data->runCab, "Interactive", true);
  SMacDialogInfo* window = ZvCtlPlatformTestModeless(data.get(), nullptr);
  ASSERT_NE(window, nullptr);
  zvhost::HostIdleAdvance(10);
  EXPECT_FALSE(TextLocationPreviewOutlines().empty());  // drawn after loading
  // A change draws it again elsewhere; closing then takes it away.
  ZvCabPtr right(ZvCabNewInner());
  ZvCabPutAtom(right.get(), "Align", ASAtomFromString("BR"));
  ZvCtlLoadElementsFromSpecificCab(window, right.get());
  AddNumbersV4RegeneratePreview(window);
  zvhost::HostIdleAdvance(10);
  ASSERT_FALSE(TextLocationPreviewOutlines().empty());
  ZvCtlTerminateDialog(window, data.get(), 2);
  FlushDeletes();
  EXPECT_TRUE(TextLocationPreviewOutlines().empty());
  EXPECT_EQ(AddNumbersV4CurrentDialog(), nullptr);
}

TEST_F(TextLocationPreview, BurstsDrawOnceAtIdleAndAlignmentChangesRemoveFirst) {
  ZvCabPtr params(ZvCabNewInner());
  ZvCabPutAtom(params.get(), "Align", ASAtomFromString("BL"));
  SMacDialogInfo* window = OpenModeless(params.get());
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(AddNumbersV4CurrentDialog(), window);
  zvhost::HostIdleAdvance(10);
  ASSERT_EQ(TextLocationPreviewOutlines().size(), 1u);
  EXPECT_EQ(TextLocationPreviewOutlines()[0].rect.left, 18 * 65536);

  // Three changes in a row: the old outline goes at once, the new one is drawn once, at the next idle call.
  ZvCabPtr right(ZvCabNewInner());
  ZvCabPutAtom(right.get(), "Align", ASAtomFromString("BR"));
  ZvCtlLoadElementsFromSpecificCab(window, right.get());
  for (int i = 0; i < 3; ++i) AddNumbersV4RegeneratePreview(window);
  EXPECT_TRUE(TextLocationPreviewOutlines().empty());
  EXPECT_TRUE(TextLocationPreviewDrawPending());
  zvhost::HostIdleAdvance(10);
  EXPECT_FALSE(TextLocationPreviewDrawPending());
  ASSERT_EQ(TextLocationPreviewOutlines().size(), 1u);
  EXPECT_EQ(TextLocationPreviewOutlines()[0].rect.right, (200 - 18) * 65536);

  // The document closes: the preview forgets it.
  AVDocClose(doc_, true);
  doc_ = nullptr;
  EXPECT_EQ(TextLocationPreviewDocument(), nullptr);
  EXPECT_TRUE(TextLocationPreviewOutlines().empty());
  zvhost::HostIdleAdvance(10);
  EXPECT_TRUE(TextLocationPreviewOutlines().empty());
}

// The shown element bound to the key (of the given type unless -1), or null.
SZvCtlElem* ShownElem(SMacDialogInfo* window, const char* key, int type) {
  SZvCtlData* data = ZvCtlDataForDialog(window);
  for (SZvCtlElem* e = data->dialog->firstCreated; e != nullptr; e = e->nextCreated)
    if ((type < 0 || e->type == type) && e->exportInfo != nullptr && e->exportInfo->key != nullptr &&
        std::string(e->exportInfo->key) == key && ZvCtlElemIsVisible(data, e))
      return e;
  return nullptr;
}

// Types into the shown field bound to the key, as a user does: the hidden
// field of the other layout with the same key keeps its text.
void TypeIntoShownField(SMacDialogInfo* window, const char* key, const char* text) {
  SZvCtlElem* field = ShownElem(window, key, zvCtlEditText);
  ASSERT_NE(field, nullptr) << key;
  MacCocoaDialogSetItemText(window, ZvCtlPlatformGetElemControlId(ZvCtlDataForDialog(window), field), text);
}

// The advanced box switches the layout in the open window, both ways: the
// same window at the same place, the tab row gone in the advanced layout and
// back after it, and what was typed before each switch still there. Unticking
// while the values need the advanced layout is refused and changes nothing
// (the box set back reported a tick, which wiped the texts as a switch from
// the "Numbers" tab).
TEST_F(TextLocationPreview, TheAdvancedBoxSwitchesTheLayoutInTheOpenWindow) {
  ZvCabPtr params(ZvCabNewInner());
  SMacDialogInfo* window = OpenModeless(params.get());
  ASSERT_NE(window, nullptr);
  SZvCtlData* data = ZvCtlDataForDialog(window);
  int x = 0, y = 0;
  ASSERT_TRUE(ZvCtlGetPlatform().GetDialogPos(window, &x, &y));
  struct Step {
    const char* name;
    const char* key;  // typed before the tick
    const char* text;
    bool tick;
    bool advanced;     // the layout shown after it
    const char* mode;  // the tab chosen (null: no tab row)
    const char* firstNum;
    const char* before;
  } const steps[] = {
      {"into the advanced layout", "FirstNum", "7", true, true, nullptr, "7", ""},
      {"back to the tabs", "Before", "abc", false, false, "NumbersAndText", "7", "abc"},
      {"into the advanced layout again", "Before", "xyz", true, true, nullptr, "7", "xyz"},
      {"refused: every second page", "RepeatNumber", "2", false, true, nullptr, "7", "xyz"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    TypeIntoShownField(window, step.key, step.text);
    ZvCtlSetOrClearCheckBoxById(window, data, 4, step.tick);
    FlushDeletes();
    ASSERT_EQ(ZvCtlModelessDialogByClass(kStickOnTextModelessClass), window);
    int nowX = -1, nowY = -1;
    ASSERT_TRUE(ZvCtlGetPlatform().GetDialogPos(window, &nowX, &nowY));
    EXPECT_EQ(nowX, x);
    EXPECT_EQ(nowY, y);
    ZvCabPtr values = DialogCurrentValues(window);
    EXPECT_EQ(ZvCabGetBool(values.get(), "AdvancedUI", false), step.advanced);
    EXPECT_EQ(ShownElem(window, "RepeatNumber", -1) != nullptr, step.advanced);
    EXPECT_EQ(ShownElem(window, ".Mode", -1) != nullptr, !step.advanced);  // the tab row
    const ASAtom mode = ZvCabGetAtom(values.get(), ".Mode", ASAtomNull);
    EXPECT_EQ(mode == ASAtomNull ? std::string() : ASAtomGetString(mode), step.mode ? step.mode : "");
    EXPECT_STREQ(ZvCabGetString(values.get(), "FirstNum"), step.firstNum);
    EXPECT_STREQ(ZvCabGetString(values.get(), "Before"), step.before);
  }
}

// The modal dialog (a command list's step) switches in place too: its modal
// run goes on in the same window, and OK takes the advanced layout's values
// (the modal run was ended by the tick and the dialog built again).
TEST_F(TextLocationPreview, TheModalDialogSwitchesInPlaceAndOkTakesTheAdvancedValues) {
  ZvCabPtr params(ZvCabNewInner());
  for (const char* key : {"Size", "XOff", "YOff"}) ZvCabPutDouble(params.get(), key, 12);
  SMacDialogInfo* before = nullptr;
  SMacDialogInfo* after = nullptr;
  // Fires in the modal run: the first time the user's steps; again only when
  // the tick ended the run and a dialog was built anew, which is closed.
  QTimer user;
  QObject::connect(&user, &QTimer::timeout, [&] {
    if (before != nullptr) return ZvCtlCloseAllCocoaWindows();
    before = AddNumbersV4CurrentDialog();
    ASSERT_NE(before, nullptr);
    TypeIntoShownField(before, "FirstNum", "7");
    ZvCtlSetOrClearCheckBoxById(before, ZvCtlDataForDialog(before), 4, true);
    after = AddNumbersV4CurrentDialog();
    ASSERT_EQ(after, before);
    TypeIntoShownField(before, "RepeatNumber", "3");
    // OK, as the user presses it.
    user.stop();
    for (QPushButton* button : OpenWindows().back()->findChildren<QPushButton*>())
      if (button->text() == "OK") return button->click();
    ADD_FAILURE() << "no OK button";
    ZvCtlCloseAllCocoaWindows();
  });
  user.start(0);
  EXPECT_TRUE(CmdMgrAddNumbersV4UI(nullptr, params.get()));
  EXPECT_EQ(after, before);
  EXPECT_STREQ(ZvCabGetString(params.get(), "FirstNum"), "7");
  EXPECT_EQ(ZvCabGetInt(params.get(), "RepeatNumber", 1), 3);
  EXPECT_TRUE(ZvCabGetBool(params.get(), "AdvancedUI", false));
}

}  // namespace
