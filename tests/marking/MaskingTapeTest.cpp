// The masking-tape engine in-process: visible and user rectangles for every
// quarter turn, the parameter forms of masks (XYWH lists, the older
// positions, 16.16 clamping), the pending-mask chain's states on a real page
// view, the process callbacks writing boxes, the describer, and the modal
// dialog offscreen (its boxes field and its picture).
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "CocoaTestSupport.h"
#include "ImposeTestSupport.h"
#include "MarkingTestSupport.h"
#include "PdfTestSupport.h"
#include "core/cabinet/ZvCabHelpers.h"
#include "core/cabinet/ZvCabValues.h"
#include "marking/MaskingTapeCommand.h"
#include "marking/MaskingTapeDialog.h"
#include "marking/MaskingTapeEngine.h"
#include "marking/MaskingTapeTool.h"

namespace {

constexpr ASFixed F(double points) { return static_cast<ASFixed>(points * 65536); }

ASFixedRect Rect(double left, double bottom, double right, double top) {
  return ASFixedRect{F(left), F(top), F(right), F(bottom)};
}

std::string Text(const ASFixedRect& r) {
  return std::to_string(r.left / 65536.0) + " " + std::to_string(r.bottom / 65536.0) + " " +
         std::to_string(r.right / 65536.0) + " " + std::to_string(r.top / 65536.0);
}

class MaskingTape : public ::testing::Test {
 protected:
  void SetUp() override {
    UseEnglishMessages();
    RemoveAllPendingMasks();
  }
  void TearDown() override { RemoveAllPendingMasks(); }
};

TEST_F(MaskingTape, VisibleAndUserRectanglesForEveryQuarterTurn) {
  // Crop box [10 20 210 320]: 200 wide, 300 high. The user rectangle
  // [30 40 60 100] seen after each turn, measured from the displayed
  // lower-left corner.
  const ASFixedRect crop = Rect(10, 20, 210, 320);
  const ASFixedRect user = Rect(30, 40, 60, 100);
  struct Case {
    ASInt32 rotate;
    ASFixedRect visible;
  };
  const Case cases[] = {
      {0, Rect(20, 20, 50, 80)},     // moved by the crop box's corner
      {90, Rect(20, 150, 80, 180)},  // x from the page's y, y from the right edge
      {180, Rect(150, 220, 180, 280)},
      {270, Rect(220, 20, 280, 50)},
  };
  for (const Case& c : cases) {
    ASFixedRect visible{};
    MaskRectToVisible(crop, c.rotate, user, &visible);
    EXPECT_EQ(Text(visible), Text(c.visible)) << c.rotate;
    ASFixedRect back{};
    MaskRectToUser(crop, c.rotate, visible, &back);
    EXPECT_EQ(Text(back), Text(user)) << c.rotate;
  }
  // Any other turn leaves the output untouched.
  ASFixedRect untouched = Rect(1, 2, 3, 4);
  MaskRectToVisible(crop, 45, user, &untouched);
  EXPECT_EQ(Text(untouched), Text(Rect(1, 2, 3, 4)));
  // Far outside the range: clamped, not wrapped.
  ASFixedRect huge{};
  MaskRectToVisible(Rect(-30000, -30000, 30000, 30000), 180, ASFixedRect{std::numeric_limits<ASFixed>::min(), 0, 0, 0},
                    &huge);
  EXPECT_EQ(huge.right, std::numeric_limits<ASFixed>::max());
}

TEST_F(MaskingTape, PointsToFixedClampsBothSides) {
  EXPECT_EQ(MaskPointsToFixed(1.5), F(1.5));
  EXPECT_EQ(MaskPointsToFixed(-1.0 / 65536.0 / 2), 0);  // truncated towards zero
  EXPECT_EQ(MaskPointsToFixed(40000), std::numeric_limits<ASFixed>::max());
  EXPECT_EQ(MaskPointsToFixed(-40000), std::numeric_limits<ASFixed>::min());
  EXPECT_EQ(MaskPointsToFixed(std::nan("")), 0);
}

TEST_F(MaskingTape, XYWHListLoadsWholeGroupsAsRememberedMasks) {
  ZvCabPtr params(ZvCabNewInner());
  // Fewer than four values load nothing and leave the chain alone.
  ZvCabPutStringCopy(params.get(), "XYWHList", "1 2 3");
  EXPECT_FALSE(ZvCabGetPendingMasksAsXYWH(params.get(), "XYWHList"));
  EXPECT_EQ(PendingMaskChainState(), kPendingMasksEmpty);
  // Seven values: one box, the incomplete group ignored.
  ZvCabPutStringCopy(params.get(), "XYWHList", "10 20 30 40 50 60 70");
  ASSERT_TRUE(ZvCabGetPendingMasksAsXYWH(params.get(), "XYWHList"));
  ASSERT_EQ(PendingMasks().size(), 1u);
  EXPECT_EQ(PendingMaskChainState(), kPendingMasksRemembered);
  EXPECT_EQ(Text(PendingMasks()[0].visibleRect), Text(Rect(10, 20, 40, 60)));
  EXPECT_FALSE(IsSomePendingMasks());
  EXPECT_TRUE(SomeRedoableMask());
  // Stored again, the box reads as it was loaded.
  ZvCabPtr out(ZvCabNewInner());
  ZvCabPutPendingMasksAsXYWH(out.get(), "XYWHList");
  EXPECT_EQ(MaskListValues(out.get(), "XYWHList"), (std::vector<double>{10, 20, 30, 40}));
  // x + w beyond the 16.16 range clamps the right side instead of wrapping
  // below the left; NaN reads 0, and so does y + h with it.
  ZvCabPutStringCopy(params.get(), "XYWHList", "30000 nan 10000 5");
  ASSERT_TRUE(ZvCabGetPendingMasksAsXYWH(params.get(), "XYWHList"));
  ASSERT_EQ(PendingMasks().size(), 1u);  // the earlier mask was replaced
  const ASFixedRect& r = PendingMasks()[0].visibleRect;
  EXPECT_EQ(r.left, F(30000));
  EXPECT_EQ(r.right, std::numeric_limits<ASFixed>::max());
  EXPECT_EQ(r.bottom, 0);
  EXPECT_EQ(r.top, 0);
}

TEST_F(MaskingTape, PositionsBecomeXYWHList) {
  ZvCabPtr params(ZvCabNewInner());
  ZvCabPutStringCopy(params.get(), "Positions", "10 20 110 70 0 0 5 5 9");
  AddMaskPositionsToXYWH(params.get());
  EXPECT_FALSE(ZvCabKnown(params.get(), "Positions"));
  EXPECT_EQ(MaskListValues(params.get(), "XYWHList"), (std::vector<double>{10, 20, 100, 50, 0, 0, 5, 5, 9}));
  // An existing list wins and the positions stay.
  ZvCabPutStringCopy(params.get(), "Positions", "1 1 2 2");
  AddMaskPositionsToXYWH(params.get());
  EXPECT_TRUE(ZvCabKnown(params.get(), "Positions"));
  EXPECT_EQ(MaskListValues(params.get(), "XYWHList").size(), 9u);
}

// A document in a window: page 1 upright, page 2 turned by 90, page 3 upright.
struct ViewFixture {
  DocPtr doc;
  AVDoc window = nullptr;
  ViewFixture() {
    doc = OpenPdf(MakeFixturePdf(TestFolder("mask-view") + "/in.pdf", {{"<< /MediaBox [0 0 300 400] >>", {}},
                                                                       {"<< /MediaBox [0 0 300 400] /Rotate 90 >>", {}},
                                                                       {"<< /MediaBox [0 0 300 400] >>", {}}}));
    window = AVDocOpenFromPDDoc(doc.get(), nullptr);
  }
  ~ViewFixture() {
    RemoveAllPendingMasks();
    if (window != nullptr) AVDocClose(window, true);
    doc.release();  // closed with its window
  }
  AVPageView View() const { return AVDocGetPageView(window); }
  PagePtr Page(int index) const { return PagePtr(PDDocAcquirePage(doc.get(), index)); }
};

TEST_F(MaskingTape, ChainStatesOnAPageView) {
  InitMaskTool();  // the document-will-close handler
  ViewFixture f;
  ASSERT_NE(f.window, nullptr);
  AVPageView view = f.View();
  AVPageViewGoTo(view, 1);
  PagePtr turned = f.Page(1);
  // Active: drawn masks, each holding its page; the visible rectangle of the
  // turned page measured from its displayed corner.
  AddPendingMask(view, turned.get(), Rect(20, 30, 100, 80));
  AddPendingMask(view, turned.get(), Rect(0, 0, 10, 10));
  AddPendingMask(view, turned.get(), Rect(5, 5, 6, 6));
  EXPECT_EQ(PendingMaskChainState(), kPendingMasksActive);
  EXPECT_EQ(Text(PendingMasks()[0].visibleRect), Text(Rect(30, 200, 80, 280)));
  EXPECT_EQ(LastPendingMaskPageNumber(), 1);
  EXPECT_TRUE(IsAllPendingMasksSamePage());
  EXPECT_TRUE(AreAllPendingMasksThisPageView(view));
  EXPECT_TRUE(AreAnyPendingMasksThisPageView(view));
  // Undo twice: one mask is left, still active.
  UndoOnePendingMask(true);
  UndoOnePendingMask(true);
  ASSERT_EQ(PendingMasks().size(), 1u);
  EXPECT_TRUE(IsSomePendingMasks());
  // The stored box covers exactly the drawn area, as displayed.
  ZvCabPtr stored(ZvCabNewInner());
  ZvCabPutPendingMasksAsXYWH(stored.get(), "XYWHList");
  EXPECT_EQ(MaskListValues(stored.get(), "XYWHList"), (std::vector<double>{30, 200, 50, 80}));
  // Remembered: no page reference, not shown, not undoable; undo does nothing.
  CancelPendingMask(true);
  EXPECT_EQ(PendingMaskChainState(), kPendingMasksRemembered);
  EXPECT_EQ(PendingMasks()[0].page, nullptr);
  EXPECT_FALSE(AreAnyPendingMasksThisPageView(view));
  UndoOnePendingMask(true);
  EXPECT_EQ(PendingMasks().size(), 1u);
  // Attached again on page 3 (upright): the same visible place there.
  AVPageViewGoTo(view, 2);
  RedoPendingMask(view, true);
  EXPECT_EQ(PendingMaskChainState(), kPendingMasksActive);
  EXPECT_EQ(LastPendingMaskPageNumber(), 2);
  EXPECT_EQ(Text(PendingMasks()[0].userRect), Text(Rect(30, 200, 80, 280)));
  // Masks on two pages are not on one page any more.
  PagePtr first = f.Page(0);
  AddPendingMask(view, first.get(), Rect(1, 1, 2, 2));
  EXPECT_FALSE(IsAllPendingMasksSamePage());
  // Drawing after an apply (remembered) starts a fresh chain.
  CancelPendingMask(false);
  AddPendingMask(view, first.get(), Rect(3, 3, 4, 4));
  ASSERT_EQ(PendingMasks().size(), 1u);
  EXPECT_EQ(PendingMaskChainState(), kPendingMasksActive);
  // The last mask alone, in the older user-space form.
  ZvCabPtr last(ZvCabNewInner());
  ZvCabPutLastPendingMaskOnly(last.get(), "Positions");
  EXPECT_EQ(MaskListValues(last.get(), "Positions"), (std::vector<double>{3, 3, 4, 4}));
  // The document closing with masks on its view: nothing remains.
  AVDocClose(f.window, true);
  f.window = nullptr;
  EXPECT_EQ(PendingMaskChainState(), kPendingMasksEmpty);
}

TEST_F(MaskingTape, RunWritesGroupedBoxesAndUndoRemovesThem) {
  DocPtr doc = OpenPdf(MakeFixturePdf(TestFolder("mask-run") + "/in.pdf",
                                      {{"<< /MediaBox [0 0 300 400] /Rotate 90 >>", {"0.5 g 0 0 300 400 re f"}},
                                       {"<< /MediaBox [0 0 300 400] >>", {"0.5 g 0 0 300 400 re f"}}}));
  ZvCabPtr params(ZvCabNewInner());
  ZvCabPutStringCopy(params.get(), "XYWHList", "30 200 50 80");
  ZvCabPutAtom(params.get(), "Origin", ASAtomFromString("BL"));
  ZvCabPutStringCopy(params.get(), "MaskColour", "DeviceRGB 1 0 0");
  ZvCabPutAtom(params.get(), "Source:Range:RangeType", ASAtomFromString("AllDoc"));
  ASSERT_TRUE(RunOnDoc(NewCmdMgrForAddMaskingTape(), params.get(), doc.get()));
  const std::string path = TestFolder("mask-run-out") + "/out.pdf";
  SavePdf(doc.get(), path);
  EXPECT_TRUE(QpdfCheck(path));
  for (int page = 1; page <= 2; ++page) {
    const std::string content = PageContentText(path, page);
    EXPECT_NE(content.find("/VELM_maskingtape<</GroupID("), std::string::npos) << content;
  }
  // Rendered: on the turned page the box covers the user area [20 30 100 80],
  // shown at columns 30 to 80 and rows 20 to 100 (72 dpi).
  int w = 0, h = 0;
  const std::string pixels = RenderPixels(path, 1, 72, &w, &h);
  ASSERT_EQ(w, 400);
  auto at = [&](int x, int y) {
    const size_t i = (static_cast<size_t>(y) * w + x) * 3;
    return std::to_string(static_cast<unsigned char>(pixels[i])) + "," +
           std::to_string(static_cast<unsigned char>(pixels[i + 1])) + "," +
           std::to_string(static_cast<unsigned char>(pixels[i + 2]));
  };
  EXPECT_EQ(at(32, 22), "255,0,0");
  EXPECT_EQ(at(78, 98), "255,0,0");
  for (auto [x, y] : {std::pair{27, 50}, {83, 50}, {50, 17}, {50, 103}})
    EXPECT_NE(at(x, y), "255,0,0") << x << "," << y;
}

TEST_F(MaskingTape, DescriberAndRequires) {
  ZvCabPtr params(ZvCabNewInner());
  ZvCabPutStringCopy(params.get(), "XYWHList", "10 20 30 40 1 2");
  ZvCabPutAtom(params.get(), "Origin", ASAtomFromString("TR"));
  std::vector<std::string> lines = DescriptionLines(CmdMgrAddMaskDescriber(nullptr, params.get()));
  ASSERT_EQ(lines.size(), 4u);  // range, one whole box, origin, colour
  EXPECT_EQ(lines[1].rfind("Box: ", 0), 0u) << lines[1];
  EXPECT_EQ(lines.back(), "Colour: White");
  ZvCabRemove(params.get(), "XYWHList");
  ZvCabPutStringCopy(params.get(), "Positions", "10 20 110 70");
  lines = DescriptionLines(CmdMgrAddMaskDescriber(nullptr, params.get()));
  EXPECT_EQ(lines.size(), 3u);  // range, the box, colour: no origin for user-space boxes

  struct Case {
    const char* colour;
    bool required;
  };
  for (const Case& c : {Case{nullptr, false}, Case{"", false}, Case{"Default", false}, Case{"DeviceRGB 1 0 0", true}}) {
    ZvCabPtr p(ZvCabNewInner());
    if (c.colour) ZvCabPutStringCopy(p.get(), "MaskColour", c.colour);
    AddMaskSetRequires(p.get());
    EXPECT_EQ(ZvCabKnown(p.get(), "Requires") != 0, c.required) << (c.colour ? c.colour : "(none)");
  }
}

TEST_F(MaskingTape, ModalDialogChecksItsBoxes) {
  struct Case {
    const char* list;
    bool ok;
  };
  for (const Case& c : {Case{"", false}, Case{"1 2 3 4 5 6", false}, Case{"1 2 3 4 5 6 7 8", true}}) {
    ZvCabPtr values(ZvCabNewInner());
    ZvCabPutStringCopy(values.get(), "XYWHList", c.list);
    EXPECT_EQ(ModalAddMaskModelessDialogOk(values.get()), c.ok) << c.list;
  }
}

class MaskingTapeModal : public CocoaTest {
 protected:
  void SetUp() override {
    CocoaTest::SetUp();
    UseEnglishMessages();
  }
};

TEST_F(MaskingTapeModal, OlderPositionsShowAsOneBoxAndOkRuns) {
  ZvCabPtr params(ZvCabNewInner());
  ZvCabPutStringCopy(params.get(), "Positions", "10 20 110 70");
  ZvCabPutBool(params.get(), "Interactive", true);
  std::string shown;
  const std::string picture = TestFolder("mask-modal") + "/mask-modal.png";
  QTimer::singleShot(0, [&] {
    std::vector<ZvCtlCocoaWindow*> windows = OpenWindows();
    ASSERT_FALSE(windows.empty());
    QWidget* window = windows.back();
    if (auto* field = window->findChild<QLineEdit*>("XYWHList")) shown = field->text().toStdString();
    window->grab().save(QString::fromStdString(picture));
    for (QPushButton* b : window->findChildren<QPushButton*>())
      if (b->text() == "OK") {
        b->click();
        return;
      }
  });
  EXPECT_TRUE(RunAddMaskModalDialog(params.get()));
  EXPECT_EQ(shown.substr(0, shown.find_last_not_of(' ') + 1), "10 20 100 50");
  EXPECT_EQ(ZvCabGetAtom(params.get(), "Origin", ASAtomNull), ASAtomFromString("BL"));
  EXPECT_EQ(MaskListValues(params.get(), "XYWHList"), (std::vector<double>{10, 20, 100, 50}));
  ExpectPicture(picture);
}

}  // namespace
