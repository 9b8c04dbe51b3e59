// The text location preview in-process: which visible pages get an outline
// (range, even/odd filter, pages EveryNPages skips) and where, and, with the
// modeless dialog open offscreen, that a burst of changes draws once at the
// next idle call, that an alignment change removes the old outline first,
// that closing the document leaves nothing behind, and that ticking the
// advanced box reopens the dialog in that layout.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../dialogs_cocoa/CocoaTestSupport.h"
#include "PdfTestSupport.h"
#include "commands/CmdListReplay.h"
#include "core/cabinet/ZvCab.h"
#include "dialogs/ZvCtlDescription.h"
#include "dialogs/ZvCtlExport.h"
#include "dialogs/ZvCtlFilter.h"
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

TEST_F(TextLocationPreview, TickingAdvancedReopensTheDialogInThatLayout) {
  ZvCabPtr params(ZvCabNewInner());
  SMacDialogInfo* window = OpenModeless(params.get());
  ASSERT_NE(window, nullptr);
  ZvCabPtr values(ZvCabNewInner());
  ZvCabPutBool(values.get(), "AdvancedUI", true);
  ZvCtlLoadElementsFromSpecificCab(window, values.get());
  ZvCtlDoActionById(window, kAddNumbersAdvancedSwitched, zvCtlTrigChecked);
  FlushDeletes();
  EXPECT_EQ(ZvCtlModelessDialogByClass(kStickOnTextModelessClass), nullptr);
  zvhost::HostIdleAdvance(10);
  SMacDialogInfo* reopened = ZvCtlModelessDialogByClass(kStickOnTextModelessClass);
  ASSERT_NE(reopened, nullptr);
  SZvCab* shown = ZvCtlExportCabForDialog(reopened);
  ASSERT_NE(shown, nullptr);
  EXPECT_TRUE(ZvCabGetBool(shown, "AdvancedUI", false));
}

}  // namespace
