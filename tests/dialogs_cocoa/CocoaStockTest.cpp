// The stock elements on the Qt layer: a dialog of tabs, a page scope in a
// triangle group, a length row, rotation and alignment groups and an
// information line opens with the widgets a user expects, a shift-click on a
// triangle opens every group, and the dialog is pictured for a look.
#include <QAbstractButton>
#include <QTabBar>

#include "CocoaTestSupport.h"
#include "core/cabinet/ZvCab.h"
#include "core/cabinet/ZvCabHelpers.h"
#include "core/cabinet/ZvCabValues.h"
#include "dialogs/ZvCtlHost.h"
#include "dialogs/ZvCtlStockInfo.h"
#include "dialogs/ZvCtlStockInputs.h"
#include "dialogs/ZvCtlStockRadios.h"
#include "dialogs/ZvCtlStockTabs.h"
#include "host/api/HostCalls.h"

namespace {

class ShiftHost : public ZvCtlHost {
 public:
  unsigned modifiers = 0;
  unsigned ModifierKeys() override { return modifiers; }
};

SZvCab* TabEntries() {
  SZvCab* entries = ZvCabNewInner();
  for (const char* label : {"Layout", "Marks", "Output"}) {
    SZvCab* entry = ZvCabNewInner();
    ZvCabPutStringCopy(entry, "S", label);
    ZvCabPutAtom(entry, "E", ASAtomFromString(label));
    ZvCabPutCabAnon(entries, entry);
  }
  return entries;
}

using CocoaStock = CocoaTest;

TEST_F(CocoaStock, StockDialogOpensWithItsWidgetsAndShiftClickOpensEveryGroup) {
  ShiftHost host;
  ZvCtlHost* previous = ZvCtlSetHost(&host);
  ZvCtlDialogPtr d(ZvCtlNewDialog("Stock elements", 0));
  SZvCtlDialog* dialog = d.get();
  SZvCtlElem* tabs = nullptr;
  ZvCtlStockTabCreate(dialog, nullptr, TabEntries(), nullptr, "Tab", &tabs);
  SZvCtlElem* sizeTriangle = nullptr;
  SZvCtlElem* sizes = ZvCtlStockTriangleGroup(dialog, nullptr, 0, "Sheet size", "SizeOpen", &sizeTriangle, nullptr);
  ZvCtlStock_Prompt2PageUnits(dialog, 0, sizes, "Width:", "Height:", "W", "H", nullptr, nullptr);
  ZvCtlStock_RotateRadioOnly(dialog, 0, sizes, "Rotate", "Angle", nullptr, true, nullptr, nullptr);
  ZvCtlStock_Align6Or9RadioOnly(dialog, sizes, "Align", nullptr, false, false, nullptr, nullptr);
  ZvCtlStock_PageScope1(dialog, 0, nullptr, 24, 0, 0, 0x40 | 0x80 | 0x1, "Source:Range:RangeType", "Source:Range:From",
                        "Source:Range:To", "Source:Range:EvenOdd", nullptr, nullptr, nullptr, nullptr);
  SZvCtlElem* info = ZvCtlStockNewInfoElement(dialog, nullptr, 0, 0, nullptr);
  ZvCtlStock_CancelButton(dialog);
  ZvCtlStock_OkButton(dialog);

  ZvCabPtr values(ZvCabNewInner());
  ZvCabPutDouble(values.get(), "W", 595.276);
  ZvCabPutDouble(values.get(), "H", 841.89);
  ZvCabPutBool(values.get(), "SizeOpen", true);
  ZvCtlDataPtr data(ZvCtlCreateData(dialog));
  ZvCtlDataSetExportCab(data.get(), values.get(), nullptr);
  SMacDialogInfo* w = ZvCtlPlatformTestModeless(data.get(), nullptr);
  ASSERT_NE(w, nullptr);
  ZvCtlCocoaWindow* window = ZvCtlCocoaWindowOf(data.get());
  ASSERT_NE(window, nullptr);

  auto* bar = FindWidget<QTabBar>(data.get(), ZvCtlPlatformGetElemControlId(data.get(), tabs));
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->count(), 3);
  EXPECT_EQ(bar->currentIndex(), 0);
  auto* width = FindWidget(data.get(), "W");
  ASSERT_NE(width, nullptr);
  EXPECT_TRUE(width->isVisibleTo(window));
  // Controls of a group that was closed when the layout first ran are placed
  // once the group opens; the group's title follows its triangle.
  EXPECT_GT(width->width(), 0);
  EXPECT_LT(ZvCtlElemFindInfo(data.get(), sizeTriangle->nextSibling)->x, 80);
  // The page scope's group starts closed; a shift-click on the size triangle
  // closes every group, a second one opens them all.
  auto* from = FindWidget(data.get(), "Source:Range:From");
  ASSERT_NE(from, nullptr);
  EXPECT_FALSE(from->isVisibleTo(window));
  ZvCtlInfoElementSetInfoText(w, info, "Sheets of 210 x 297 mm, 4 pages each", nullptr, false);
  QCoreApplication::processEvents();
  QImage picture = window->grab().toImage();
  EXPECT_GT(picture.width(), 250);
  EXPECT_TRUE(picture.save(QString::fromStdString(std::string(ZV_BIN_DIR) + "/dialogs_cocoa_stock.png")));

  auto* triangle = FindWidget<QAbstractButton>(data.get(), "SizeOpen");
  ASSERT_NE(triangle, nullptr);
  host.modifiers = 1;
  triangle->click();
  QCoreApplication::processEvents();
  EXPECT_FALSE(width->isVisibleTo(window));
  triangle->click();
  QCoreApplication::processEvents();
  EXPECT_TRUE(width->isVisibleTo(window));
  EXPECT_TRUE(from->isVisibleTo(window));
  EXPECT_GT(from->width(), 0);
  picture = window->grab().toImage();
  EXPECT_TRUE(picture.save(QString::fromStdString(std::string(ZV_BIN_DIR) + "/dialogs_cocoa_stock_open.png")));
  ZvCtlTerminateDialog(w, data.get(), 2);
  FlushDeletes();
  ZvCtlSetHost(previous);
}

}  // namespace
