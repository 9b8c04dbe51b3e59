// N-up and step-and-repeat sheets written into documents: every page number
// lands in the cell the layout gives it (pdftotext), the sheets pass qpdf and
// render cell by cell like their source pages; bleed limits and crop-mark
// neighbours of cells; cancelled and failed runs leave the document as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "EngineTestSupport.h"
#include "ImposeFixtures.h"
#include "PageOrderTestSupport.h"
#include "core/cabinet/ZvCab.h"
#include "core/cabinet/ZvCabValues.h"
#include "core/glue/HostGlue.h"
#include "core/glue/Holders.h"
#include "core/messages/MessageTable.h"
#include "engine/CropMarks.h"
#include "engine/ImposePrefs.h"
#include "engine/ImposeRun.h"
#include "engine/NupSheets.h"
#include "engine/PageMerge.h"
#include "host/HostControl.h"
#include "host/api/HostException.h"
#include "pdf/PageAccess.h"
#include "pdf/PdfAtoms.h"
#include "pdf/pagesizes/PageSizeTemplateSeam.h"

namespace {

class NupSheetsTest : public ImposeRunTest {
 protected:
  NupSheetsTest() : ImposeRunTest("nupsheets") {}
  void SetUp() override {
    ImposeRunTest::SetUp();
    gNupSheetTolerance = 0.01;
  }
  static SNupSpacing Spacing(double w, double h) {
    SNupSpacing s;
    s.sheetWidth = Fx(w);
    s.sheetHeight = Fx(h);
    return s;
  }
  // Every number k of the source is on sheet sheetOf(k) in the cell (x, y, w, h) cellOf(k) gives.
  template <typename SheetOf, typename CellOf>
  void ExpectNumbersInCells(const std::string& path, int count, SheetOf sheetOf, CellOf cellOf) {
    const std::vector<WordsPage> pages = PdfWords(path);
    for (int k = 1; k <= count; ++k) {
      const int sheet = sheetOf(k);
      ASSERT_LT(sheet, static_cast<int>(pages.size())) << k;
      const auto [x, y, w, h] = cellOf(k);
      int found = 0;
      for (const PlacedWord& word : pages[sheet].words)
        if (word.text == std::to_string(k) && word.CentreX() > x && word.CentreX() < x + w && word.CentreY() > y &&
            word.CentreY() < y + h)
          ++found;
      EXPECT_EQ(found, 1) << "page " << k << " on sheet " << sheet;
    }
  }
  // The cell of the sheet (x, y, w, h in points, y down) renders as the source page does.
  void ExpectCellRendersLike(const std::string& sheetPath, int sheet, int page, double x, double y) {
    int sw = 0, sh = 0, pw = 0, ph = 0;
    const std::string sheetPixels = RenderPixels(sheetPath, sheet, 36, &sw, &sh);
    const std::string pagePixels = RenderPixels(source_, page, 36, &pw, &ph);
    ASSERT_GT(pw, 0);
    const std::string cell = CropPixels(sheetPixels, sw, static_cast<int>(x / 2), static_cast<int>(y / 2), pw, ph);
    EXPECT_LT(PixelDifference(cell, pagePixels, 64), 0.01) << "page " << page << " on sheet " << sheet;
  }
};

TEST_F(NupSheetsTest, TwoByTwoInPlacePutsEveryPageInItsCell) {
  Open(10);
  SNupSpacing spacing = Spacing(400, 600);
  CabPtr params(ZvCabNewInner());
  NupDoLayout(doc_.get(), false, &spacing, params.get(), false);
  EXPECT_EQ(spacing.sheetCount, 3);
  ASSERT_EQ(PDDocGetNumPages(doc_.get()), 3) << "the sheets replace the pages";
  const std::string out = Save(doc_.get(), "nup.pdf");
  auto sheetOf = [](int k) { return (k - 1) / 4; };
  auto cellOf = [](int k) {
    const int i = (k - 1) % 4;
    return std::array<double, 4>{(i % 2) * 200.0, (i / 2) * 300.0, 200, 300};
  };
  ExpectNumbersInCells(out, 10, sheetOf, cellOf);
  for (int k = 1; k <= 10; ++k) {
    const auto c = cellOf(k);
    ExpectCellRendersLike(out, sheetOf(k) + 1, k, c[0], c[1]);
  }
}

TEST_F(NupSheetsTest, NewDocumentOpensTitledAndLeavesTheSourceAlone) {
  Open(5);
  const std::string before = PageContents(doc_.get(), 0);
  SNupSpacing spacing = Spacing(400, 600);
  CabPtr params(ZvCabNewInner());
  const ASInt32 number = imposedDocNumber;
  NupDoLayout(doc_.get(), true, &spacing, params.get(), false);
  EXPECT_EQ(PDDocGetNumPages(doc_.get()), 5);
  EXPECT_EQ(PageContents(doc_.get(), 0), before);
  AVDoc view = AVAppGetActiveDoc();
  ASSERT_NE(view, nullptr);
  char title[200];
  AVDocGetTrimmedTitleUTF8(view, title, sizeof title);
  EXPECT_EQ(std::string(title), "N-up " + std::to_string(number));
  EXPECT_EQ(imposedDocNumber, number + 1);
  PDDoc made = AVDocGetPDDoc(view);
  ASSERT_EQ(PDDocGetNumPages(made), 2);
  const std::string out = Save(made, "nupnew.pdf");
  ExpectNumbersInCells(
      out, 5, [](int k) { return (k - 1) / 4; },
      [](int k) {
        const int i = (k - 1) % 4;
        return std::array<double, 4>{(i % 2) * 200.0, (i / 2) * 300.0, 200, 300};
      });
}

TEST_F(NupSheetsTest, WorkCopiesFreedAfterTheirSheetKeepSharedContentForLaterSheets) {
  // The work copies of a new document are freed as their sheets are written;
  // a content stream that page 5 shares with page 1 (placed on an earlier
  // sheet) must still be there when page 5's sheet is written.
  Open(5);
  InitGlobalAtomTable();
  PDPage first = PDDocAcquirePage(doc_.get(), 0);
  PDPage fifth = PDDocAcquirePage(doc_.get(), 4);
  CosDictPut(PDPageGetCosObj(fifth), atom.Contents, CosDictGet(PDPageGetCosObj(first), atom.Contents));
  PDPageRelease(fifth);
  PDPageRelease(first);
  SNupSpacing spacing = Spacing(400, 600);
  CabPtr params(ZvCabNewInner());
  NupDoLayout(doc_.get(), true, &spacing, params.get(), false);
  AVDoc view = AVAppGetActiveDoc();
  ASSERT_NE(view, nullptr);
  PDDoc made = AVDocGetPDDoc(view);
  ASSERT_EQ(PDDocGetNumPages(made), 2);
  const std::string out = Save(made, "nupshared.pdf");
  EXPECT_TRUE(QpdfCheck(out));
  const std::vector<WordsPage> pages = PdfWords(out);
  ASSERT_EQ(pages.size(), 2u);
  int ones = 0;
  for (const PlacedWord& word : pages[1].words)
    if (word.text == "1" && word.CentreX() < 200 && word.CentreY() < 300) ++ones;
  EXPECT_EQ(ones, 1) << "the shared content on the second sheet";
}

// Every copy on a sheet takes a name of the host's table: a grid past the
// limit is refused with the limit and the copies before any sheet is made,
// rather than failing out of names part way.
TEST_F(NupSheetsTest, StepAndRepeatPastTheNameLimitIsRefusedBeforeRunning) {
  Open(2);
  struct Case {
    double scale;
    ASInt32 copies;  // on a sheet 600 x 600 of pages 200 x 300 scaled
  } const cases[] = {{0.008, 375 * 250}, {0.002, 1000 * 1000}};
  for (const Case& c : cases) {
    SNupSpacing spacing = Spacing(600, 600);
    spacing.stepAndRepeat = 1;
    spacing.scale = c.scale;
    CabPtr params(ZvCabNewInner());
    const std::string expected = "A step-and-repeat sheet can hold at most 60000 copies; this layout puts " +
                                 std::to_string(c.copies) +
                                 " copies on a sheet. Use fewer rows or columns, a larger scale, or a smaller sheet.";
    ASErrorCode error = 0;
    try {
      NupDoLayout(doc_.get(), false, &spacing, params.get(), true);
    } catch (const HostException& e) {
      error = e.code();
    }
    EXPECT_EQ(error, ASRegisterErrorStringForText(expected.c_str())) << c.scale;
    EXPECT_EQ(PDDocGetNumPages(doc_.get()), 2);
  }
}

TEST_F(NupSheetsTest, SheetsOutsideThePageSizeRangeNameThePageTheyAreMadeFor) {
  // Trimmed one-up sheets take their page's size and margins: the refusal
  // names the page with its size, the sheet and what makes it fit; a sheet
  // past what 16.16 numbers hold (a 17,000-point page with margins of 8,000)
  // reads as beyond them, not as their limit.
  UseEnglishMessages();
  struct Case {
    const char* name;
    double width, height, margin;
    const char* refusal;
  } const cases[] = {
      {"small", 30, 30, 0,
       "Page 1 measures 30 x 30 points, so the sheet made for it would measure 30 x 30 points, outside the page size "
       "range this application supports (each side from 72 to 14400 points). A larger margin, or a sheet of at least "
       "72 points a side, makes it fit."},
      {"wide", 17000, 792, 8000,
       "Page 1 measures 17000 x 792 points, so the sheet made for it would measure more than 32767 x 792 points"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DocPtr doc = OpenPdf(MakeNumberedPdf(folder_ + "/" + c.name + ".pdf", 2, c.width, c.height));
    SNupSpacing spacing = Spacing(600, 600);
    spacing.stepAndRepeat = 1;
    spacing.trim = 1;
    spacing.maxAcross = spacing.maxDown = 1;
    spacing.leftMargin = spacing.rightMargin = Fx(c.margin);
    CabPtr params(ZvCabNewInner());
    std::string message;
    try {
      NupDoLayout(doc.get(), false, &spacing, params.get(), true);
    } catch (const HostException& e) {
      char text[1000] = "";
      ASGetErrorString(e.code(), text, sizeof text);
      message = text;
    }
    EXPECT_EQ(message.rfind(c.refusal, 0), 0u) << message;
    EXPECT_EQ(PDDocGetNumPages(doc.get()), 2);
  }
}

TEST_F(NupSheetsTest, StepAndRepeatFillsAGridColumnByColumn) {
  Open(2);
  SNupSpacing spacing = Spacing(600, 600);
  spacing.stepAndRepeat = 1;
  CabPtr params(ZvCabNewInner());
  NupDoLayout(doc_.get(), false, &spacing, params.get(), true);
  ASSERT_EQ(PDDocGetNumPages(doc_.get()), 2);
  EXPECT_EQ(spacing.totalCells, 12);
  const std::string out = Save(doc_.get(), "repeat.pdf");
  const std::vector<WordsPage> pages = PdfWords(out);
  ASSERT_EQ(pages.size(), 2u);
  for (int sheet = 0; sheet < 2; ++sheet) {
    std::vector<int> cells;
    for (const PlacedWord& w : pages[sheet].words) {
      EXPECT_EQ(w.text, std::to_string(sheet + 1));
      cells.push_back(static_cast<int>(w.CentreX() / 200) * 10 + static_cast<int>(w.CentreY() / 300));
    }
    std::sort(cells.begin(), cells.end());
    EXPECT_EQ(cells, (std::vector<int>{0, 1, 10, 11, 20, 21})) << "one copy in each of the 3 x 2 cells";
    for (int c = 0; c < 3; ++c)
      for (int r = 0; r < 2; ++r) ExpectCellRendersLike(out, sheet + 1, sheet + 1, c * 200.0, r * 300.0);
  }
  // Column by column, each column top to bottom: the first cells placed are the left column's.
  const std::string content = PageContentText(out, 1);
  const std::string place = "1.00000 0.00000 0.00000 1.00000 ";
  const std::size_t top = content.find(place + "0.00 300.00 cm"), below = content.find(place + "0.00 0.00 cm"),
                    right = content.find(place + "200.00 300.00 cm");
  ASSERT_NE(top, std::string::npos);
  ASSERT_NE(below, std::string::npos);
  ASSERT_NE(right, std::string::npos);
  EXPECT_LT(top, below);
  EXPECT_LT(below, right);
}

// Pages of 100 x 150 units with /UserUnit 2 are 200 x 300 points: n-up and
// step and repeat lay them out and place them at that size.
TEST_F(NupSheetsTest, PagesWithAUserUnitArePlacedAtTheirSizeInPoints) {
  std::vector<FixturePage> pages;
  for (int k = 1; k <= 5; ++k)
    pages.push_back({"<< /MediaBox [0 0 100 150] /UserUnit 2 >>",
                     {"0 0 1 rg 0 0 100 150 re f 1 g BT /F1 12 Tf 45 70 Td (" + std::to_string(k) + ") Tj ET"}});
  source_ = MakeFixturePdf(folder_ + "/units.pdf", pages);
  struct Case {
    const char* name;
    ASInt32 stepAndRepeat;
    double sheetWidth, sheetHeight;
    ASInt32 sheets;
  } const cases[] = {{"n-up 2 x 2", 0, 400, 600, 2}, {"step and repeat 3 x 2", 1, 600, 600, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    doc_ = OpenPdf(source_);
    SNupSpacing spacing = Spacing(c.sheetWidth, c.sheetHeight);
    spacing.stepAndRepeat = c.stepAndRepeat;
    CabPtr params(ZvCabNewInner());
    NupDoLayout(doc_.get(), false, &spacing, params.get(), c.stepAndRepeat != 0);
    ASSERT_EQ(PDDocGetNumPages(doc_.get()), c.sheets);
    const std::string out = Save(doc_.get(), std::string(c.stepAndRepeat ? "repeat" : "nup") + "-units.pdf");
    EXPECT_NE(PageContentText(out, 1).find("2.00000 0.00000 0.00000 2.00000 0.00 300.00 cm"), std::string::npos);
    // Each number sits where its page's own text is, in a cell of 200 x 300 points.
    for (const WordsPage& sheet : PdfWords(out)) {
      for (const PlacedWord& w : sheet.words) {
        const double inCellX = w.CentreX() - 200 * static_cast<int>(w.CentreX() / 200);
        const double inCellY = w.CentreY() - 300 * static_cast<int>(w.CentreY() / 300);
        EXPECT_GT(inCellX, 90) << w.text;
        EXPECT_LT(inCellX, 110) << w.text;
        EXPECT_GT(inCellY, 135) << w.text;
        EXPECT_LT(inCellY, 165) << w.text;
      }
    }
    doc_.reset();
  }
}

TEST_F(NupSheetsTest, EveryPlacementInANewDocumentKeepsItsPagesStampAndBox) {
  // The entry of a work copy's last placement takes the copy's stamp and
  // media box over; the placements before it (step and repeat places each
  // page six times) must still get copies of them.
  for (const bool repeat : {false, true}) {
    SCOPED_TRACE(repeat ? "step and repeat" : "n-up");
    Open(3);
    SNupSpacing spacing = Spacing(repeat ? 600 : 400, 600);
    spacing.stepAndRepeat = repeat ? 1 : 0;
    CabPtr params(ZvCabNewInner());
    NupDoLayout(doc_.get(), true, &spacing, params.get(), repeat);
    AVDoc view = AVAppGetActiveDoc();
    ASSERT_NE(view, nullptr);
    PDDoc made = AVDocGetPDDoc(view);
    std::vector<int> placedPages;
    for (ASInt32 s = 0; s < PDDocGetNumPages(made); ++s) {
      PDPage sheet = PDDocAcquirePage(made, s);
      const CosObj imposed = CosDictGet(PDPageGetCosObj(sheet), ASAtomFromString("VELM_imposed_1"));
      PDPageRelease(sheet);
      ASSERT_EQ(CosObjGetType(imposed), CosDict);
      CosObjEnum(
          imposed,
          [](CosObj, CosObj entry, void* data) -> ASBool {
            const CosObj stamp = CosDictGet(entry, ASAtomFromString("VELM_pageid"));
            const CosObj box = CosDictGet(entry, ASAtomFromString("MediaBox"));
            EXPECT_EQ(CosObjGetType(stamp), CosDict);
            EXPECT_EQ(CosObjGetType(box), CosArray);
            if (CosObjGetType(box) == CosArray && CosArrayLength(box) == 4) {
              EXPECT_EQ(CosFixedValue(CosArrayGet(box, 2)), 200 * 65536);
            }
            static_cast<std::vector<int>*>(data)->push_back(
                CosObjGetType(stamp) == CosDict ? CosIntegerValue(CosDictGet(stamp, ASAtomFromString("P"))) : -1);
            return true;
          },
          &placedPages);
    }
    std::sort(placedPages.begin(), placedPages.end());
    const std::vector<int> expected =
        repeat ? std::vector<int>{0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2} : std::vector<int>{0, 1, 2};
    EXPECT_EQ(placedPages, expected) << "the source page of every placement";
    Save(made, repeat ? "repeatnew.pdf" : "nupnewstamps.pdf");
    AVDocClose(view, true);
  }
}

TEST_F(NupSheetsTest, GapsCropMarksAndFramesStillPassTheChecks) {
  Open(4);
  SNupSpacing spacing = Spacing(500, 700);
  spacing.hGaps[0] = Fx(20);
  spacing.vGaps[0] = Fx(20);
  spacing.cropMarks = 1;
  spacing.frames = 1;
  CabPtr params(ZvCabNewInner());
  ZvCabPutAtom(params.get(), "SheetAlign", ASAtomFromString("C"));
  NupDoLayout(doc_.get(), false, &spacing, params.get(), false);
  ASSERT_EQ(PDDocGetNumPages(doc_.get()), 1);
  const std::string out = Save(doc_.get(), "marks.pdf");
  EXPECT_NE(PageContentText(out, 1).find("/VELM_regmark"), std::string::npos);
  // Block 420 x 620 centred on 500 x 700: 40 points in from the left and the top.
  ExpectNumbersInCells(
      out, 4, [](int) { return 0; },
      [](int k) {
        const int i = k - 1;
        return std::array<double, 4>{40 + (i % 2) * 220.0, 40 + (i / 2) * 320.0, 200, 300};
      });
}

TEST_F(NupSheetsTest, MirroredPairsPutBacksBehindTheirFronts) {
  struct Case {
    const char* mode;
    bool vertical;
    std::vector<std::pair<int, int>> cells;  // sheet and cell (0 left, 1 right) of pages 1..4
  } const cases[] = {
      {"Horizontal", false, {{0, 0}, {1, 1}, {0, 1}, {1, 0}}},
      // Top to bottom: a one-row sheet keeps its columns; the backs' pages are turned.
      {"Vertical", true, {{0, 0}, {1, 0}, {0, 1}, {1, 1}}},
  };
  for (const Case& c : cases) {
    Open(4);
    SNupSpacing spacing = Spacing(400, 300);
    spacing.mirroredPairs = 1;
    spacing.mirrorVertical = c.vertical ? 1 : 0;
    CabPtr params(ZvCabNewInner());
    ZvCabPutAtom(params.get(), "DoubleSideMode", ASAtomFromString(c.mode));
    NupDoLayout(doc_.get(), false, &spacing, params.get(), false);
    ASSERT_EQ(PDDocGetNumPages(doc_.get()), 2) << c.mode;
    const std::string out = Save(doc_.get(), "pairs.pdf");
    ExpectNumbersInCells(
        out, 4, [&](int k) { return c.cells[k - 1].first; },
        [&](int k) {
          return std::array<double, 4>{c.cells[k - 1].second * 200.0, 0, 200, 300};
        });
    const std::string turned = "-1.00000 0.00000 0.00000 -1.00000";
    EXPECT_EQ(PageContentText(out, 2).find(turned) != std::string::npos ||
                  PageContentText(out, 2).find("-1.0 0.0 0.0 -1.0") != std::string::npos,
              c.vertical)
        << c.mode;
    doc_.reset();
  }
}

TEST(NupCells, BleedLimitsFaceTheNeighbours) {
  auto item = [](double l, double b, double r, double t) {
    return SSheetLayoutItem{{Fx(l), Fx(t), Fx(r), Fx(b)}, {}, 0, kRotate0};
  };
  struct Case {
    const char* name;
    std::vector<SSheetLayoutItem> items;
    ASFixedRect choke;  // of item 0: left, top, right, bottom
  } const cases[] = {
      {"lone cell", {item(0, 0, 100, 100)}, {-65536, -65536, -65536, -65536}},
      {"touching on the right", {item(0, 0, 100, 100), item(100, 0, 200, 100)}, {-65536, -65536, 0, -65536}},
      {"20 apart on the right", {item(0, 0, 100, 100), item(120, 0, 220, 100)}, {-65536, -65536, Fx(10), -65536}},
      {"20 apart above", {item(0, 0, 100, 100), item(0, 120, 100, 220)}, {-65536, Fx(10), -65536, -65536}},
      {"left and below",
       {item(100, 100, 200, 200), item(0, 100, 90, 200), item(100, 0, 200, 60)},
       {Fx(5), -65536, -65536, Fx(20)}},
      {"nearest neighbour wins",
       {item(0, 0, 100, 100), item(140, 0, 240, 100), item(110, 0, 130, 100)},
       {-65536, -65536, Fx(5), -65536}},
      {"overlapping cells give 0", {item(0, 0, 100, 100), item(50, 0, 150, 100)}, {-65536, -65536, 0, -65536}},
  };
  for (const Case& c : cases) {
    const ASFixedRect k = NupCellBleedChoke(c.items.data(), static_cast<ASInt32>(c.items.size()), 0);
    EXPECT_EQ(k.left, c.choke.left) << c.name;
    EXPECT_EQ(k.top, c.choke.top) << c.name;
    EXPECT_EQ(k.right, c.choke.right) << c.name;
    EXPECT_EQ(k.bottom, c.choke.bottom) << c.name;
  }
}

TEST(NupCells, CropMarkArmsPointingAtNeighboursAreLeftOut) {
  auto item = [](double l, double b, double r, double t) {
    return SSheetLayoutItem{{Fx(l), Fx(t), Fx(r), Fx(b)}, {}, 0, kRotate0};
  };
  // A 2 x 2 block of touching cells, and a lone cell far away.
  const std::vector<SSheetLayoutItem> items{item(0, 100, 100, 200), item(100, 100, 200, 200), item(0, 0, 100, 100),
                                            item(100, 0, 200, 100), item(1000, 1000, 1100, 1100)};
  const ASInt32 n = static_cast<ASInt32>(items.size());
  const ASFixed zone = 40 * 65536;
  // Top-left cell: neighbours to the right (arms 1, 16) and below (arms 32, 128).
  EXPECT_EQ(NupCropMarkNeighbourBits(items[0].cellRect, items.data(), n, zone), 1 | 16 | 32 | 128);
  // Bottom-right cell: neighbours to the left (4, 64) and above (2, 8).
  EXPECT_EQ(NupCropMarkNeighbourBits(items[3].cellRect, items.data(), n, zone), 2 | 4 | 8 | 64);
  EXPECT_EQ(NupCropMarkNeighbourBits(items[4].cellRect, items.data(), n, zone), 0);
  EXPECT_EQ(NupRightNeighbour(items.data(), n, 0), 1);
  EXPECT_EQ(NupBelowNeighbour(items.data(), n, 0), 2);
  EXPECT_EQ(NupRightNeighbour(items.data(), n, 1), -1);
  EXPECT_EQ(NupBelowNeighbour(items.data(), n, 4), -1);
  EXPECT_TRUE(RectInList({Fx(50), Fx(60), Fx(60), Fx(50)}, items.data(), n));
  EXPECT_FALSE(RectInList({Fx(300), Fx(310), Fx(310), Fx(300)}, items.data(), n));
  EXPECT_FALSE(RectInList({Fx(200), Fx(150), Fx(210), Fx(140)}, items.data(), n)) << "touching is not overlapping";
}

// ---- Cancel and failure

// Step and repeat fills one sheet with many copies: the progress counts the
// copies as the sheet fills, and a cancel between two copies stops the run
// there and leaves the document as it was.
TEST_F(NupSheetsTest, StepAndRepeatCountsCopiesAndStopsBetweenThem) {
  struct Seen {
    ASInt32 duration = 0;
    std::vector<ASInt32> values;
    int cancelCalls = 0, cancelAt = 0;
  };
  static Seen* seen = nullptr;
  ASProgressMonitorRec monitor{};
  monitor.size = sizeof monitor;
  monitor.setDuration = [](ASInt32 d, void*) { seen->duration = d; };
  monitor.setCurrValue = [](ASInt32 v, void*) { seen->values.push_back(v); };
  const ASCancelProc cancel = [](void*) -> ASBool { return ++seen->cancelCalls == seen->cancelAt; };
  for (const int cancelAt : {0, 5}) {
    Open(1);  // one page of 200 x 300 points: a 4 x 4 grid on 800 x 1200
    Seen here;
    here.cancelAt = cancelAt;
    seen = &here;
    SNupSpacing s = Spacing(800, 1200);
    s.stepAndRepeat = 1;
    s.pageCount = 1;
    const ASFixedPoint sizes[1] = {{Fx(200), Fx(300)}};
    SNupLayoutArrays arrays;
    arrays.pageSizes = sizes;
    arrays.allSameSize = true;
    NupSpacingCalculate(&s, arrays, ImpositionPrefsCurrent());
    ASSERT_EQ(s.totalCells, 16);
    std::vector<ASFixedPoint> sheetSizes(static_cast<std::size_t>(s.sheetCount)), positions(1);
    std::vector<ASInt32> sheetNumbers(1);
    std::vector<SInt16Dim> grids(1);
    arrays.sheetSizes = sheetSizes.data();
    arrays.positions = positions.data();
    arrays.sheetNumbers = sheetNumbers.data();
    arrays.grids = grids.data();
    NupSpacingCalculate(&s, arrays, ImpositionPrefsCurrent());
    const std::vector<std::string> before = AllPageContents(doc_.get());
    const SNupSheetsPlan plan{doc_.get(), &s, nullptr, arrays, ImpositionPrefsCurrent()};
    const bool done = NupSpacingPerform(plan, {&monitor, nullptr, cancel, nullptr, 0}, false);
    if (cancelAt == 0) {
      EXPECT_TRUE(done);
      EXPECT_EQ(here.duration, 16) << "the duration counts copies";
      ASSERT_FALSE(here.values.empty());
      EXPECT_EQ(here.values.back(), 16);
      EXPECT_GE(here.values.size(), 16u) << "the value moves with every copy of the sheet";
      EXPECT_EQ(here.cancelCalls, 16) << "asked before the page and between its copies";
      EXPECT_EQ(PDDocGetNumPages(doc_.get()), 2);
    } else {
      EXPECT_FALSE(done);
      EXPECT_EQ(here.cancelCalls, 5);
      ASSERT_EQ(PDDocGetNumPages(doc_.get()), 1) << "no sheet remains";
      EXPECT_EQ(AllPageContents(doc_.get()), before);
    }
    seen = nullptr;
    doc_.reset();
  }
}

TEST_F(NupSheetsTest, CancelledOrFailedRunsLeaveTheDocumentAsItWas) {
  const CancelCase cases[] = {
      {"cancel in place, first page", false, false, 1},
      {"cancel in place, mid run", false, false, 6},
      {"error in place, mid run", false, true, 6},
      {"error while copying", true, true, 14},
      // Copying asks 10 times, stamping the copies 10 times, then once more: the sheet walk starts at 22.
      {"cancel in a new document, mid run", true, false, 25},
      {"error in a new document, mid run", true, true, 25},
  };
  for (const CancelCase& c : cases) {
    ExpectStoppedRunLeavesDocument(c, 10, imposedDocNumber, [&] {
      SNupSpacing spacing = Spacing(400, 600);
      CabPtr params(ZvCabNewInner());
      // A stopped run says so: the command must not end as if the sheets were made.
      EXPECT_FALSE(NupDoLayout(doc_.get(), c.newDocument, &spacing, params.get(), false)) << c.name;
    });
  }
}

// A failed run whose added sheets cannot all be deleted again passes its own
// error on and tells the user the document still holds them.
TEST_F(NupSheetsTest, AFailedRunThatCannotTakeItsSheetsBackSaysSo) {
  Open(10);
  RecordMessages messages;
  CancelAt cancel{6, 0, true};
  {
    BatchCancelOnCue cue(&cancel);
    zvhost::HostFailPageOperationAfter(zvhost::PageOperation::Delete, 0,
                                       ErrBuildCode(ErrAlways, ErrSysPDDoc, pdErrBadPageRange));
    SNupSpacing spacing = Spacing(400, 600);
    CabPtr params(ZvCabNewInner());
    try {
      NupDoLayout(doc_.get(), false, &spacing, params.get(), false);
      ADD_FAILURE() << "the run failed";
    } catch (const HostException& e) {
      EXPECT_EQ(e.code(), PageMergeErrorOutOfOrder()) << "the run's own error passes on";
    }
    zvhost::HostFailPageOperationAfter(zvhost::PageOperation::Delete, 0, 0);
  }
  EXPECT_EQ(messages.Texts(), std::vector<std::string>{"E:" + std::string(GetSystemMessage("pagemg.err.takeback"))});
  EXPECT_GT(PDDocGetNumPages(doc_.get()), 10);
}

// A background file the PDF/X check refuses stops the run before anything is
// made, and the run answers that it stopped; accepted, the same run makes its
// sheets and answers so.
TEST_F(NupSheetsTest, ARefusedBackgroundStopsTheRunAndSaysSo) {
  static bool accept = false;
  static int inserted = 0;
  static const SNupBackgroundServices services{[](PDDoc, STemplateInfo*, ASInt32, ASInt32) -> ASInt32 {
                                                 ++inserted;
                                                 return 0;  // nothing inserted: the sheets stay blank
                                               },
                                               [](const STemplateInfo*, ASInt32) -> ASInt32 { return -1; },
                                               [](PDDoc, STemplateInfo*) { return accept; }};
  SetNupBackgroundServices(&services);
  const ScopeGuard withdraw([] { SetNupBackgroundServices(nullptr); });
  STemplateInfo background{};
  background.blank = false;
  for (const bool newDocument : {false, true}) {
    for (const bool accepted : {false, true}) {
      SCOPED_TRACE(std::string(newDocument ? "new document" : "in place") + (accepted ? ", accepted" : ", refused"));
      accept = accepted;
      inserted = 0;
      Open(4);
      const ASInt32 number = imposedDocNumber;
      SNupSpacing spacing = Spacing(400, 600);
      spacing.sheetTemplate = &background;
      CabPtr params(ZvCabNewInner());
      EXPECT_EQ(NupDoLayout(doc_.get(), newDocument, &spacing, params.get(), false), accepted);
      if (accepted) continue;
      EXPECT_EQ(inserted, 0);
      EXPECT_EQ(PDDocGetNumPages(doc_.get()), 4);
      EXPECT_EQ(imposedDocNumber, number);
      EXPECT_EQ(AVAppGetActiveDoc(), nullptr);
    }
    CloseAllWindows();
    doc_.reset();
  }
}

}  // namespace
