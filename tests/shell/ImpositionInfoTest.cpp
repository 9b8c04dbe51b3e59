// The imposition-info tool and dialog: the hit test and the texts on fixture
// entries, then in process on a 2 x 2 sheet that pdfhost imposed (the tool,
// its selection drawn on the page view, the dialog's list, delete and extract),
// checked with qpdf and poppler.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "CocoaTestSupport.h"
#include "PdfTestSupport.h"
#include "ShellTestSupport.h"
#include "core/cabinet/ZvCabArrayIndex.h"
#include "core/glue/ViewGlue.h"
#include "core/messages/MessageTable.h"
#include "core/text/Utf8.h"
#include "host/HostView.h"
#include "host/qt/QtHostUi.h"
#include "host/qt/QtPageWidget.h"
#include "pdf/Matrices.h"
#include "pdf/docinfo/FileAttachments.h"
#include "pdf/pageinsert/PageInsertion.h"
#include "pdf/PageAccess.h"
#include "commands/CmdListDoc.h"
#include "commands/ExecuteCommand.h"
#include "core/cabinet/ZvCabHelpers.h"
#include "dialogs/ZvCtlHost.h"
#include "shell/GeneralPrefs.h"
#include "shell/ImpositionInfoDialog.h"
#include "shell/ImpositionInfoTool.h"
#include "shell/ShellStart.h"
#include "shell/TabbedDialogs.h"

namespace {

// These ids must match the items the dialog creates. Extract has no constant and is reached as
// kDeleteId - 1, which is 15; the tests also use 13 and 30 directly.
constexpr int kListId = 11;
constexpr int kDescriptionId = 12;
constexpr int kCloseBoxId = 14;
constexpr int kDeleteId = 16;

// ---- Fixture entries

CosObj Numbers(CosDoc cos, const std::vector<double>& values) {
  // The values are stored as fixed-point numbers, so the expectations compare against FloatToFixed
  // results and not against doubles.
  CosObj array = CosNewArray(cos, false, static_cast<ASTArraySize>(values.size()));
  for (size_t i = 0; i < values.size(); ++i)
    CosArrayPut(array, static_cast<ASTArraySize>(i), CosNewFixed(cos, false, FloatToFixed(values[i])));
  return array;
}

// An empty box leaves the key out altogether, which is how the tests build an entry that has no
// rectangle.
CosObj Entry(CosDoc cos, const std::vector<double>& box) {
  CosObj entry = CosNewDict(cos, false, 4);
  if (!box.empty()) CosDictPut(entry, ASAtomFromString("UseBBox"), Numbers(cos, box));
  return entry;
}

// One list of placed pages and one point. The expected value is an index into boxes, or -1 when
// nothing is hit.
struct HitCase {
  const char* what;
  std::vector<std::vector<double>> boxes;  // an empty box: an entry without "UseBBox"
  double x, y;
  ASInt32 expected;
};

// The cases pin down the tie rules: area decides before list order, order decides between equal
// areas, and points on an edge count as inside.
TEST(ImpositionInfoEntries, TheHitTestPicksTheSmallestRectangleUnderThePoint) {
  DocPtr doc(PDDocCreate());
  const CosDoc cos = PDDocGetCosDoc(doc.get());
  // In the first case the areas are 10000 and 1600, so index 1 wins at (20, 20). In the third both
  // are 2500, so index 0 stays: a later rectangle must be strictly smaller to replace an earlier
  // one.
  const std::vector<HitCase> cases = {
      {"overlap: the smaller wins", {{0, 0, 100, 100}, {10, 10, 50, 50}}, 20, 20, 1},
      {"overlap: a larger later one does not replace", {{10, 10, 50, 50}, {0, 0, 100, 100}}, 20, 20, 0},
      {"equal areas: the earlier wins", {{0, 0, 50, 50}, {25, 0, 75, 50}}, 30, 10, 0},
      {"right edge", {{0, 0, 100, 100}}, 100, 50, 0},
      {"bottom left corner", {{0, 0, 100, 100}}, 0, 0, 0},
      {"swapped corners", {{100, 100, 0, 0}}, 50, 50, 0},
      {"swapped on one axis", {{0, 100, 100, 0}}, 50, 1, 0},
      {"just outside", {{0, 0, 100, 100}}, 100.5, 50, -1},
      {"between two", {{0, 0, 100, 100}, {120, 0, 220, 100}}, 110, 50, -1},
      {"an entry without a rectangle is passed over", {{}, {0, 0, 10, 10}}, 5, 5, 1},
      {"empty list", {}, 5, 5, -1},
  };
  for (const HitCase& c : cases) {
    SCOPED_TRACE(c.what);
    CosObj list = CosNewArray(cos, false, 4);
    // Boxes go into the list at their own index, including the ones without a rectangle, so a
    // passed-over entry still counts in the result.
    for (size_t i = 0; i < c.boxes.size(); ++i) CosArrayPut(list, static_cast<ASTArraySize>(i), Entry(cos, c.boxes[i]));
    EXPECT_EQ(ImpositionInfoHitIndex(list, c.x, c.y), c.expected);
  }
  // A null object in place of the list gives the same -1 as a miss, so callers need no check of
  // their own before the hit test.
  EXPECT_EQ(ImpositionInfoHitIndex(CosNewNull(), 5, 5), -1);
  EXPECT_EQ(ImpositionInfoHitIndex(Entry(cos, {0, 0, 10, 10}), 5, 5), -1);  // a dictionary, not a list

  // The selection's rectangle is put in order; the stored entry is not.
  CosObj swapped = Entry(cos, {200, 300, 100, 50});
  // The corners (200, 300) and (100, 50) must come out as left 100, right 200, bottom 50, top 300.
  ASFixedRect r{};
  ASSERT_TRUE(ImpositionInfoEntryRect(swapped, &r));
  EXPECT_EQ(r.left, FloatToFixed(100));
  EXPECT_EQ(r.right, FloatToFixed(200));
  EXPECT_EQ(r.bottom, FloatToFixed(50));
  EXPECT_EQ(r.top, FloatToFixed(300));
  // The first stored number is still 200: the ordering is done on the caller's copy, so asking for
  // the rectangle does not modify the document.
  EXPECT_EQ(CosFixedValue(CosArrayGet(CosDictGet(swapped, ASAtomFromString("UseBBox")), 0)), FloatToFixed(200));
  // Without a rectangle the function reports false, so the return value has to be looked at before
  // r is used.
  EXPECT_FALSE(ImpositionInfoEntryRect(Entry(cos, {}), &r));
}

// Describes one entry and the two texts made from it. The field p counts from 0 while the texts
// count from 1, so p = 2 is shown as "Page 3".
struct TextCase {
  const char* what;
  const char* f;   // the stamp's "F" (null: no stamp)
  const char* uf;  // its "UF" (null: none)
  int p;
  const char* computer;
  int record;  // the data merge record the page was made for (0: none)
  std::string row;
  std::vector<std::string> inDescription;
};

// Each case builds an entry from nothing, then compares the short row text exactly and looks for
// fragments in the long description.
TEST(ImpositionInfoEntries, RowTextsAndDescriptions) {
  DocPtr doc(PDDocCreate());
  const CosDoc cos = PDDocGetCosDoc(doc.get());
  const std::string anon = GetSystemMessage("stamp1.anonfile");
  const std::string missing = GetSystemMessage("imptool1.info.missing");
  const std::string shortMissing = GetSystemMessage("imptool1.info.shortmissing");
  const std::string unknownTime = GetSystemMessage("imptool1.info.unknown");
  // clang-format off
  const std::vector<TextCase> cases = {
      {"a path", "/home/ada/docs/report.pdf", nullptr, 2, nullptr, 0, "Page 3 of report.pdf",
       {"From the file: /home/ada/docs/report.pdf", "Page 3, imposed " + unknownTime}},
      {"the Unicode name wins", "/x/old.pdf", "/x/\xC3\x9C" "ber.pdf", 0, "Mac", 0, "Page 1 of \xC3\x9C" "ber.pdf",
       {"\xC3\x9C" "ber.pdf", "Computer: Mac"}},
      {"a character beyond U+FFFF", "/x/src?.pdf", "/x/src\xF0\x9F\x98\x80.pdf", 1, nullptr, 0,
       "Page 2 of src\xF0\x9F\x98\x80.pdf", {"src\xF0\x9F\x98\x80.pdf"}},
      {"the anonymous-file text", anon.c_str(), nullptr, 4, nullptr, 0, "Page 5 of " + anon,
       {"From the file: " + anon}},
      {"no stamp", nullptr, nullptr, 0, nullptr, 0, shortMissing, {missing}},
      // Copies of one master page made for the records of a data merge.
      {"a data merge record", "/x/master.pdf", nullptr, 0, nullptr, 2, "Page 1 of master.pdf, record 2",
       {"Data merge record 2", "Page 1, imposed"}},
      // 12 two-byte characters after "Page 1 of ": the row ends on a whole
      // character within 39 bytes.
      {"a long name", "/\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"
                      "\xC3\xA9\xC3\xA9\xC3\xA9.pdf",
       nullptr, 0, nullptr, 0,
       "Page 1 of \xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9",
       {}},
  };
  // clang-format on
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.what);
    CosObj entry = Entry(cos, {0, 0, 10, 10});
    // UF and P are stored only together with F, so a case with a null f has no stamp at all,
    // whatever its other fields hold.
    if (c.f) {
      CosObj stamp = CosNewDict(cos, false, 4);
      CosDictPut(stamp, ASAtomFromString("F"), CosNewString(cos, false, c.f, std::strlen(c.f)));
      if (c.uf) CosDictPut(stamp, ASAtomFromString("UF"), UnicodeCosStringFromUTF8(cos, c.uf, false));
      CosDictPut(stamp, ASAtomFromString("P"), CosNewInteger(cos, false, c.p));
      CosDictPut(entry, ASAtomFromString("VELM_pageid"), stamp);
    }
    // Record 0 stands for a page made without a data merge, so the key is left out and no record
    // text may show up in the row.
    if (c.record > 0) CosDictPut(entry, ASAtomFromString("VELM_mergerecord"), CosNewInteger(cos, false, c.record));
    if (c.computer)
      CosDictPut(entry, ASAtomFromString("VELM_imposecomputer"),
                 CosNewString(cos, false, c.computer, std::strlen(c.computer)));
    // The limit of 40 leaves 39 bytes for the text. "Page 1 of " takes 10, and 14 two-byte
    // characters take 28 more, which makes 38; one further character would need 40 and must be
    // dropped whole.
    const std::string row = FormatShortFromInfoDict(entry, 40);
    // The expected text is cut to 39 bytes as well, because rows built from catalogue messages may
    // be longer than the limit.
    EXPECT_EQ(row, c.row.substr(0, 39));
    EXPECT_LE(row.size(), 39u);
    // Checking the length alone would let a row end in half a character, so the bytes are also
    // tested as UTF-8.
    EXPECT_EQ(ValidUTF8String(row.c_str(), static_cast<long>(row.size()), 0), 1) << row;
    const std::string description = ImpositionInfoDescription(entry);
    for (const std::string& part : c.inDescription) EXPECT_NE(description.find(part), std::string::npos) << description;
    const bool complete = c.f != nullptr;
    // The missing-information text must close the description exactly when there is no stamp. The
    // size comparison has to come first: the sizes are unsigned, and subtracting the larger from
    // the smaller would wrap to a huge offset.
    EXPECT_EQ(description.size() >= missing.size() &&
                  description.compare(description.size() - missing.size(), missing.size(), missing) == 0,
              !complete)
        << description;
  }
  // A description never passes 500 bytes and ends on a whole character.
  std::string longPath = "/";
  // One slash and 140 two-byte characters make 281 bytes. The path is used twice below, giving 562
  // bytes, which is over the limit of 500 before any other text is added.
  for (int i = 0; i < 140; ++i) longPath += "\xC3\xA9";
  CosObj entry = Entry(cos, {0, 0, 10, 10});
  CosObj stamp = CosNewDict(cos, false, 4);
  CosDictPut(stamp, ASAtomFromString("UF"), UnicodeCosStringFromUTF8(cos, (longPath + longPath).c_str(), false));
  // The plain name is a single byte, so the length under test comes from the Unicode name.
  CosDictPut(stamp, ASAtomFromString("F"), CosNewString(cos, false, "x", 1));
  CosDictPut(stamp, ASAtomFromString("P"), CosNewInteger(cos, false, 0));
  CosDictPut(entry, ASAtomFromString("VELM_pageid"), stamp);
  const std::string description = ImpositionInfoDescription(entry);
  EXPECT_LE(description.size(), 500u);
  EXPECT_EQ(ValidUTF8String(description.c_str(), static_cast<long>(description.size()), 0), 1);
}

// ---- On an imposed sheet, in process

// A 4-page numbered document imposed 2 x 2 on US Letter with margins of 18
// and gutters of 36 points: cells [18 424.6 288 774], [324 424.6 594 774],
// [18 39.2 288 388.6], [324 39.2 594 388.6].
const std::string& NupSheet() {
  // The static makes the sheet on the first call and hands the same file to later calls in this
  // process. Tests open this shared file, so they must save under other names and leave it as it
  // is.
  static const std::string path = [] {
    // ctest runs each test in a process of its own, several at once: each
    // process makes its own sheet.
    const std::string id = std::to_string(getpid());
    const std::string dir = ShellTestFolder("info-fixture-" + id);
    // The source file stays beside the sheet. Some tests open it as in.pdf, a document that has no
    // imposition information.
    MakeNumberedTextPdf(dir + "/in.pdf", 4, 612, 792);
    std::string out;
    // The answers are queued before the menu command that opens the dialogs, since the command
    // takes them up while it runs.
    const int status = RunPdfhostScript("info-nup-" + id,
                                        "open " + dir +
                                            "/in.pdf\nanswer Next UseScale=1\n"
                                            "answer Next UseMgn=1 201=18 202=36\nanswer Finish Page=\"US Letter\"\n"
                                            "menu VELM:FolidorPlus5:nUpPages\nwait\nsaveas " +
                                            dir + "/nup.pdf\n",
                                        &out);
    // This is an EXPECT because the lambda returns a string, and an ASSERT can be used only in a
    // function returning void. On failure the path is still returned and the tests go on to fail
    // when opening it.
    EXPECT_EQ(status, 0) << out;
    return dir + "/nup.pdf";
  }();
  return path;
}

// A position on the sheet in PDF units, with y counted upwards from the bottom edge.
struct SheetPoint {
  double x, y;
};
// About the middle of each cell, in the order of the list rows: (18 + 288) / 2 = 153 and (324 +
// 594) / 2 = 459 across, about 599 and 214 upwards. Index 3 is therefore the cell showing page 4.
constexpr SheetPoint kCell[4] = {{153, 600}, {459, 600}, {153, 214}, {459, 214}};
// In both gutters at once: 306 lies between 288 and 324, and 400 between 388.6 and 424.6.
constexpr SheetPoint kBetween{306, 400};

// Time in seconds as the tool sees it. It stands still unless a test moves it, so the limit on
// activations within one second can be tested without waiting.
std::time_t gNow = 1000;
std::time_t TestClock() { return gNow; }

// Another tool, to see which tool comes back.
ASAtom OtherType(AVTool) { return ASAtomFromString("OtherTestTool"); }
// A tool with nothing but a type. It has no callbacks for activation or clicks, so making it
// active has no effects of its own to disturb a test.
AVToolRec gOtherTool{sizeof(AVToolRec), nullptr, nullptr, nullptr, nullptr, &OtherType, nullptr, nullptr, nullptr};

// What the confirm hook returns: 1 for yes, 0 for no. Tests set it just before pressing the button
// that asks.
int gConfirmAnswer = 1;
int AnswerConfirm(const char*, const char*, const char*, const char*) { return gConfirmAnswer; }

// Runs the tool in this process against the Qt host. The clock, the message hooks, the active tool
// and the open documents are shared by the whole process, so TearDown puts them back after a test.
class ImpositionInfo : public CocoaTest {
 protected:
  void SetUp() override {
    CocoaTest::SetUp();
    // Registration belongs to the process and not to a test, so the static lets it happen once
    // even when several tests run in one process.
    static const bool registered = [] {
      InitCommandTable();  // built at start-up: the tab strip starts the tool through it
      InitImpositionInfoTool();
      InitImpositionSelectionServer();
      AVAppRegisterTool(&gOtherTool);
      return true;
    }();
    (void)registered;
    // Without this step, activations from an earlier test in the same process would count towards
    // the limit of the next one.
    gNow += 10;  // a new second for every test
    ImpositionInfoToolSetClock(&TestClock);
  }
  void TearDown() override {
    // The tool is put down first. Closing the dialog while the tool is active would bring the
    // previous tool back, which may be one a test has chosen.
    AVAppSetActiveTool(AVAppGetDefaultTool(), true);
    CloseImpositionInfoDialog();
    // The documents close while the host interface still exists; it is destroyed after them.
    zvhost::HostCloseAllDocs();
    ui_.reset();
    ImpositionInfoToolSetClock(nullptr);
    SetMessageAlertHooks(nullptr);
    CocoaTest::TearDown();
  }

  AVDoc OpenSheet(bool windowed = false) {
    // The interface has to be there before the document opens in it. Without the windowed flag,
    // clicks are handed to the host directly; with it, a test can send real mouse events to the
    // page widget.
    ui_ = std::make_unique<zvhost::QtHostUi>(!windowed);
    return OpenInHostWindow(NupSheet());
  }
  // Turns a sheet point into device coordinates of the view, which depend on its current page and
  // scroll position. Results should be used at once and not kept across a change of either.
  static void Device(AVDoc doc, SheetPoint p, ASInt32* x, ASInt32* y) {
    const ASFixedPoint point{FloatToFixed(p.x), FloatToFixed(p.y)};
    AVPageViewPointToDevice(AVDocGetPageView(doc), &point, x, y);
  }
  static bool Click(AVDoc doc, SheetPoint p) {
    ASInt32 x, y;
    Device(doc, p, &x, &y);
    // The click goes straight to the host's tool handling and bypasses Qt events. The result tells
    // whether the click was taken, not whether a placed page was hit.
    return zvhost::HostToolClick(AVDocGetPageView(doc), x, y, 0, 1);
  }
  static int Rows() { return MacCocoaMenuEtcCountItems(ImpositionInfoDialogWindow(), kListId); }
  static std::string Description() {
    return MacCocoaDialogGetItemTextString(ImpositionInfoDialogWindow(), kDescriptionId);
  }
  // The page as drawn, white or black at a sheet point (blank parts of a cell).
  QRgb Pixel(AVDoc doc, SheetPoint p) {
    ASInt32 x, y;
    Device(doc, p, &x, &y);
    zvhost::QtPageWidget* page = ui_->PageWidget(doc);
    // Drawing is forced here, so a pending repaint cannot leave an old image to be measured.
    page->EnsureRendered();
    page->DrawNow();
    AVPageView view = AVDocGetPageView(doc);
    // The composed image is addressed from its own corner, so the scroll offset is added to the
    // device point. Setting the alpha bits makes the result comparable with kWhite and kBlack
    // whatever alpha the image stores.
    return page->Composed().pixel(x + view->scrollX, y + view->scrollY) | 0xFF000000u;
  }
  static PDPage Sheet(AVDoc doc) { return AVPageViewGetPage(AVDocGetPageView(doc)); }

  // Owned by the fixture so that TearDown can destroy it at a fixed point, after the documents are
  // closed.
  std::unique_ptr<zvhost::QtHostUi> ui_;
};

constexpr QRgb kWhite = 0xFFFFFFFF;
constexpr QRgb kBlack = 0xFF000000;
// Blank points inside cells 1 and 4, clear of the numbers.
constexpr SheetPoint kBlank1{60, 740};
// Cell 4 spans 324 to 594 across and 39.2 to 388.6 upwards, so (360, 360) is near its top left
// corner. The paper there is white and turns black when the cell is inverted.
constexpr SheetPoint kBlank4{360, 360};

// Follows one selection through its life: the prompt before a click, a hit, a redraw, a move to
// another cell, a click on nothing, and finally a page without imposition information.
TEST_F(ImpositionInfo, AClickSelectsThePlacedPageDrawsItInvertedAndListsTheSheet) {
  AVDoc doc = OpenSheet();
  EnableImpositionInfoTool();
  ASSERT_TRUE(ImpositionInfoDialogExists());
  EXPECT_EQ(Rows(), 4);
  EXPECT_EQ(Description(), GetSystemMessage("uiimp.inf.pleaseclick"));

  EXPECT_TRUE(Click(doc, kCell[3]));
  EXPECT_EQ(AVDocGetSelectionType(doc), ASAtomFromString("VELM_VelmarFolidorPlus5_ImpositionSelection"));
  // The row index counts from 0 and the page number in the description from 1, so cell 4 is row 3
  // and "Page 4".
  EXPECT_EQ(MacCocoaMenuEtcGetCurSel(ImpositionInfoDialogWindow(), kListId), 3);
  EXPECT_NE(Description().find("Page 4, imposed"), std::string::npos) << Description();
  EXPECT_EQ(Pixel(doc, kBlank4), kBlack);
  // The other cell must stay white, or inverting the whole sheet would pass too.
  EXPECT_EQ(Pixel(doc, kBlank1), kWhite);
  // A redraw of the whole view keeps the inversion (the drawing procedure).
  AVPageViewInvalidateRect(AVDocGetPageView(doc), nullptr);
  EXPECT_EQ(Pixel(doc, kBlank4), kBlack);
  ui_->PageWidget(doc)->Composed().save(QString::fromStdString(ShellTestFolder("info-shot-page") + "/page.png"));

  // Another cell moves the selection; a click between cells clears it.
  EXPECT_TRUE(Click(doc, kCell[0]));
  EXPECT_EQ(Pixel(doc, kBlank1), kBlack);
  EXPECT_EQ(Pixel(doc, kBlank4), kWhite);
  // The tool takes this click although it hits no placed page, because clearing the selection is
  // its answer to it.
  EXPECT_TRUE(Click(doc, kBetween));
  EXPECT_EQ(AVDocGetSelection(doc), nullptr);
  EXPECT_EQ(Pixel(doc, kBlank1), kWhite);
  // The rows describe the sheet and not the selection, so clearing the selection leaves the list
  // full.
  EXPECT_EQ(Rows(), 4);

  // A page that is no sheet lists nothing.
  AVDoc plain = OpenInHostWindow(NupSheet().substr(0, NupSheet().rfind('/')) + "/in.pdf");
  AVDocBringToFront(plain);
  // The tool may either decline the click or take it; what must not happen is that the click
  // leaves a selection behind.
  EXPECT_FALSE(Click(plain, kCell[0]) && AVDocGetSelection(plain) != nullptr);
  EXPECT_EQ(Rows(), 0);
  EXPECT_EQ(Description(), GetSystemMessage("uiimp.inf.noinfo"));
}

// Two sheets side by side: a placed page selected on the right-hand sheet stays inverted when the
// view is drawn again, as on the first visible one.
TEST_F(ImpositionInfo, ASelectionOnTheSecondVisibleSheetStaysInvertedOnRedraw) {
  AVDoc doc = OpenSheet();
  // The copy carries the same imposition entries, so both pages are sheets with the same cells and
  // differ only in their position in the view.
  PDDocDuplicatePage(AVDocGetPDDoc(doc), 0, 0, kPageCopyOwnAnnots);
  AVPageView view = AVDocGetPageView(doc);
  AVPageViewSetLayoutMode(view, kPDLayoutTwoPageLeft);
  // The new layout has to be processed before asking which pages are visible.
  QApplication::processEvents();
  ASSERT_TRUE(AVPageViewPageNumIsVisible(view, 1));
  EnableImpositionInfoTool();
  {
    // The acquired page is held in a block of its own, so it is released before the drawing is
    // checked. The selection must not depend on the caller keeping the page.
    const PDPagePtr second(ZvPDDocAcquirePage(AVDocGetPDDoc(doc), 1));
    // Selects row 3, cell 4, by way of the dialog's list, so no click position on the second page
    // is needed.
    SimulateSelectFromInfoDialogList(view, second.get(), 3);
  }
  ASSERT_EQ(AVDocGetSelectionType(doc), ASAtomFromString("VELM_VelmarFolidorPlus5_ImpositionSelection"));
  // The pixel of the right-hand sheet: its point measured with that sheet as the view's page.
  const auto rightPixel = [&](SheetPoint p) {
    // The page number is changed only for the measurement and put back afterwards; otherwise the
    // last check would read the right-hand sheet again and not the left-hand one.
    const ASInt32 kept = AVPageViewGetPageNum(view);
    AVPageViewSetPageNum(view, 1);
    const QRgb pixel = Pixel(doc, p);
    AVPageViewSetPageNum(view, kept);
    return pixel;
  };
  EXPECT_EQ(rightPixel(kBlank4), kBlack);
  AVPageViewInvalidateRect(view, nullptr);
  EXPECT_EQ(rightPixel(kBlank4), kBlack);
  EXPECT_EQ(rightPixel(kBlank1), kWhite);
  // Both sheets have a cell at this position, so an inversion drawn on the wrong page would show
  // up here.
  EXPECT_EQ(Pixel(doc, kBlank4), kWhite);  // the left-hand sheet
}

// The list's selection is one of the dialog's values: closing stores it
// under "Last:Info" as the row's key.
TEST_F(ImpositionInfo, TheListsSelectionIsStoredWhenTheDialogCloses) {
  AVDoc doc = OpenSheet();
  EnableImpositionInfoTool();
  ASSERT_TRUE(ImpositionInfoDialogExists());
  EXPECT_TRUE(Click(doc, kCell[2]));
  EXPECT_EQ(MacCocoaMenuEtcGetCurSel(ImpositionInfoDialogWindow(), kListId), 2);
  // Closing is what writes the values, so the stored cabinet can be read only after this call.
  CloseImpositionInfoDialog();
  ZvCabPtr stored(LoadVFParametersNoNull("Last:Info"));
  // The key is the row index written as text: cell 3 is row 2 and is stored as "2".
  EXPECT_EQ(ZvCabGetAtom(stored.get(), "Item", ASAtomNull), ASAtomFromString("2"));
}

// The tool must give way to annotations, so that they can still be used while it is active.
TEST_F(ImpositionInfo, AClickOnAnAnnotationIsLeftToTheHost) {
  AVDoc doc = OpenSheet();
  EnableImpositionInfoTool();
  // A square annotation over the middle of cell 1.
  const CosDoc cos = PDDocGetCosDoc(AVDocGetPDDoc(doc));
  CosObj annot = CosNewDict(cos, true, 4);
  CosDictPut(annot, ASAtomFromString("Type"), CosNewName(cos, false, ASAtomFromString("Annot")));
  CosDictPut(annot, ASAtomFromString("Subtype"), CosNewName(cos, false, ASAtomFromString("Square")));
  // The square runs from 100 to 200 across and 550 to 650 upwards, so it covers the click at (153,
  // 600) in cell 1 and leaves the middle of cell 2 free.
  CosDictPut(annot, ASAtomFromString("Rect"), Numbers(cos, {100, 550, 200, 650}));
  CosObj annots = CosNewArray(cos, false, 1);
  CosArrayPut(annots, 0, annot);
  CosDictPut(PDPageGetCosObj(Sheet(doc)), ASAtomFromString("Annots"), annots);
  // The page dictionary was edited directly, so the change has to be announced for the page to be
  // read anew.
  PDPageNotifyContentsDidChange(Sheet(doc));
  // A false result means the tool did not take the click, and the selection must be untouched as
  // well.
  EXPECT_FALSE(Click(doc, kCell[0]));
  EXPECT_EQ(AVDocGetSelection(doc), nullptr);
  EXPECT_TRUE(Click(doc, kCell[1]));
  EXPECT_NE(AVDocGetSelection(doc), nullptr);
}

// Sends a real mouse press through Qt, which covers the path from the widget to the tool that the
// Click helper leaves out.
TEST_F(ImpositionInfo, AMousePressOnTheWindowedPageWidgetSelectsAlike) {
  AVDoc doc = OpenSheet(true);
  EnableImpositionInfoTool();
  ASInt32 x, y;
  Device(doc, kCell[1], &x, &y);
  zvhost::QtPageWidget* page = ui_->PageWidget(doc);
  AVPageView view = AVDocGetPageView(doc);
  // The widget expects positions on its scrolled content, so the scroll offset is added to the
  // device point, as in Pixel.
  const QPointF at(x + view->scrollX, y + view->scrollY);
  QMouseEvent press(QEvent::MouseButtonPress, at, page->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(page, &press);
  EXPECT_EQ(MacCocoaMenuEtcGetCurSel(ImpositionInfoDialogWindow(), kListId), 1);
  QApplication::processEvents();
  // (360, 740) is a blank spot in cell 2, which spans 324 to 594 across and 424.6 to 774 upwards.
  EXPECT_EQ(Pixel(doc, SheetPoint{360, 740}), kBlack);
  AVPageViewInvalidateRect(view, nullptr);
  QApplication::processEvents();
  EXPECT_EQ(Pixel(doc, SheetPoint{360, 740}), kBlack);
}

TEST_F(ImpositionInfo, DeleteAnsweredYesRemovesTheCellAnsweredNoChangesNothing) {
  AVDoc doc = OpenSheet();
  EnableImpositionInfoTool();
  SMessageAlertHooks hooks{};
  hooks.confirm = &AnswerConfirm;
  SetMessageAlertHooks(&hooks);
  // The question reaches the confirm hook only if the message code believes there is a user. The
  // old setting is kept and restored once the second answer has been given.
  const bool noUser = MessageNoUserToAsk();
  SetMessageNoUserToAsk(false);

  ASSERT_TRUE(Click(doc, kCell[1]));
  gConfirmAnswer = 0;
  FindWidget<QPushButton>(ZvCtlDataForDialog(ImpositionInfoDialogWindow()), kDeleteId)->click();
  EXPECT_EQ(Rows(), 4);
  // Dropping the cache forces a read from the document, so the count of 4 shows that the stored
  // entries survived and not just the list in memory.
  InvalidateCacheImpositionInfo(nullptr);
  CosObj list;
  SetCacheImpositionInfoPDPage(Sheet(doc), &list);
  EXPECT_EQ(CosArrayLength(list), 4u);

  // Selects the cell again, so that the second press has a target whatever the refused one left
  // selected.
  ASSERT_TRUE(Click(doc, kCell[1]));
  gConfirmAnswer = 1;
  FindWidget<QPushButton>(ZvCtlDataForDialog(ImpositionInfoDialogWindow()), kDeleteId)->click();
  SetMessageNoUserToAsk(noUser);
  EXPECT_EQ(Rows(), 3);
  EXPECT_EQ(AVDocGetSelection(doc), nullptr);
  const std::string saved = ShellTestFolder("info-delete") + "/deleted.pdf";
  std::string error;
  ASSERT_TRUE(zvhost::HostSaveDocAs(doc, saved, &error)) << error;
  EXPECT_TRUE(QpdfCheck(saved));
  std::map<std::string, int> numbers;
  // Each placed page shows its own number as its text, so counting the words shows which cells are
  // left: 2 is gone, the others appear once.
  for (const Word& w : WordsOf(saved)) ++numbers[w.text];
  EXPECT_EQ(numbers, (std::map<std::string, int>{{"1", 1}, {"3", 1}, {"4", 1}}));
}

// The dialog lists the sheet of its own document: when that document closes,
// the list empties and Delete and Extract are disabled, nothing left in
// them to act on another document.
TEST_F(ImpositionInfo, TheListForgetsItsDocumentWhenItCloses) {
  // The control host passes document changes on to open dialogs, so it has to be installed before
  // the dialog opens.
  InstallShellCtlHost();
  AVDoc doc = OpenSheet();
  EnableImpositionInfoTool();
  ASSERT_TRUE(Click(doc, kCell[1]));
  EXPECT_EQ(Rows(), 4);
  // Fetched before the document closes. It stays usable because the dialog itself remains open,
  // which is checked before the buttons are looked at again.
  SZvCtlData* data = ZvCtlDataForDialog(ImpositionInfoDialogWindow());
  EXPECT_TRUE(FindWidget<QPushButton>(data, kDeleteId)->isEnabled());
  ASSERT_TRUE(AVDocClose(doc, true));
  ASSERT_TRUE(ImpositionInfoDialogExists());
  EXPECT_EQ(Rows(), 0);
  EXPECT_FALSE(FindWidget<QPushButton>(data, kDeleteId)->isEnabled());
  EXPECT_FALSE(FindWidget<QPushButton>(data, kDeleteId - 1)->isEnabled());  // Extract
}

TEST_F(ImpositionInfo, ExtractAllToANewDocumentAndAppendedToAnOpenOne) {
  AVDoc doc = OpenSheet();
  EnableImpositionInfoTool();
  AVPageView view = AVDocGetPageView(doc);
  // Read before extracting: the title carries the counter's value from before the call, and the
  // call then raises it by one.
  const ASInt32 counter = ImpositionInfoExtractionCounter();
  const std::string dir = ShellTestFolder("info-extract");

  // An index of -1 asks for all placed pages of the sheet; 0 and up choose a single one.
  ASSERT_TRUE(ExtractFromImpositionInfoToNewDoc(view, Sheet(doc), -1));
  // The new document becomes the active one, which is the way to get hold of it, as the function
  // returns only success or failure.
  AVDoc made = AVAppGetActiveDoc();
  ASSERT_NE(made, doc);
  EXPECT_EQ(PDDocGetNumPages(AVDocGetPDDoc(made)), 4);
  char title[256] = {};
  AVWindowGetTitleUTF8(AVDocGetAVWindow(made), title, sizeof title);
  EXPECT_EQ(std::string(title), FormatSystemMessage("imptool1.title.extracted", {counter}));
  EXPECT_EQ(ImpositionInfoExtractionCounter(), counter + 1);
  std::string error;
  ASSERT_TRUE(zvhost::HostSaveDocAs(made, dir + "/new.pdf", &error)) << error;
  EXPECT_TRUE(QpdfCheck(dir + "/new.pdf"));
  std::vector<std::string> order;
  for (const Word& w : WordsOf(dir + "/new.pdf")) order.push_back(std::to_string(w.page) + ":" + w.text);
  // Page and text together show that the cells come out in list order, one to a page.
  EXPECT_EQ(order, (std::vector<std::string>{"1:1", "2:2", "3:3", "4:4"}));

  // Appended to an open 10-page document: pages 11 to 14, no sheet left.
  AVDoc ten = OpenInHostWindow(MakeNumberedTextPdf(dir + "/ten.pdf", 10, 612, 792));
  // The view and page stay those of the sheet although another document is now open; the last
  // argument alone names the target.
  ASSERT_TRUE(ExtractFromImpositionInfoAppendToExistingDoc(view, Sheet(doc), -1, AVDocGetPDDoc(ten)));
  EXPECT_EQ(PDDocGetNumPages(AVDocGetPDDoc(ten)), 14);
  ASSERT_TRUE(zvhost::HostSaveDocAs(ten, dir + "/appended.pdf", &error)) << error;
  EXPECT_TRUE(QpdfCheck(dir + "/appended.pdf"));
  std::map<int, std::string> byPage;
  for (const Word& w : WordsOf(dir + "/appended.pdf")) byPage[w.page] += w.text;
  for (int p = 1; p <= 10; ++p) EXPECT_EQ(byPage[p], std::to_string(p));
  // The appended pages keep their original numbers, so page 11 reads "1" and page 14 reads "4".
  for (int p = 11; p <= 14; ++p) EXPECT_EQ(byPage[p], std::to_string(p - 10));

  // One placed page: the one chosen.
  ASSERT_TRUE(ExtractFromImpositionInfoAppendToExistingDoc(view, Sheet(doc), 2, AVDocGetPDDoc(ten)));
  // The target already had 14 pages from the step before, so a single extracted page makes 15.
  EXPECT_EQ(PDDocGetNumPages(AVDocGetPDDoc(ten)), 15);
}

// Covers two failures: no entries to begin with, and an entry that turns out to be unusable after
// others may have been extracted.
TEST_F(ImpositionInfo, ExtractionThatFindsNothingMakesNothing) {
  AVDoc doc = OpenSheet();
  AVPageView view = AVDocGetPageView(doc);
  const std::string dir = ShellTestFolder("info-extract-none");
  AVDoc ten = OpenInHostWindow(MakeNumberedTextPdf(dir + "/ten.pdf", 10, 612, 792));
  // Counted after both documents are open, so a window made by the failing extraction would raise
  // the number.
  const size_t windows = zvhost::HostDocs().size();
  {
    // A page that is no sheet.
    CollectShellMessages messages;
    AVDocBringToFront(ten);
    EXPECT_FALSE(ExtractFromImpositionInfoToNewDoc(AVDocGetPageView(ten), Sheet(ten), -1));
    const std::vector<std::string> texts = messages.Texts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), GetSystemMessage("imptool1.nopagestoreplace")), texts.end());
  }
  EXPECT_EQ(zvhost::HostDocs().size(), windows);
  {
    // A placed page the scan cannot find in the content (appended to the
    // sheet's own document, which reads the cached list): the pages made
    // before it are taken back.
    CollectShellMessages messages;
    CosObj list;
    SetCacheImpositionInfoPDPage(Sheet(doc), &list);
    // Stops here if no list was read, because the next steps take an entry out of it and change
    // it.
    ASSERT_EQ(CosObjGetType(list), CosArray);
    CosObj entry = CosArrayGet(list, 0);
    // The entry now names an object that does not occur in the sheet's content, so the scan finds
    // no match for it. The change is made in the cached list, which the extraction below reads.
    CosDictPut(entry, ASAtomFromString("ID"), CosNewName(CosObjGetDoc(entry), false, ASAtomFromString("Gone")));
    EXPECT_FALSE(ExtractFromImpositionInfoAppendToExistingDoc(view, Sheet(doc), -1, AVDocGetPDDoc(doc)));
    // The target is the sheet's own document with its one page, so any page not taken back would
    // show in the count.
    EXPECT_EQ(PDDocGetNumPages(AVDocGetPDDoc(doc)), 1);
    const std::vector<std::string> texts = messages.Texts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Internal error - could not find page to extract"), texts.end())
        << ::testing::PrintToString(texts);
    // The cached list holds the altered entry and must not be used for a later read.
    InvalidateCacheImpositionInfo(nullptr);
  }
}

TEST_F(ImpositionInfo, ToolChangesOpenAndCloseTheDialogAndBringThePreviousToolBack) {
  OpenSheet();
  // Closing the dialog while the tool is active brings the previous tool back.
  AVAppSetActiveTool(&gOtherTool, true);
  EnableImpositionInfoTool();
  ASSERT_TRUE(ImpositionInfoDialogExists());
  CloseImpositionInfoDialog();
  // Closing leaves the dialog object to be deleted later. The pending deletes are run here so that
  // the next check sees the final state.
  FlushDeletes();
  EXPECT_FALSE(ImpositionInfoDialogExists());
  EXPECT_EQ(AVAppGetActiveTool(), &gOtherTool);

  // With "CloseOnToolChange" checked, choosing the hand tool closes it; else
  // the dialog stays and invites the user to pick the tool.
  gNow += 10;
  EnableImpositionInfoTool();
  ASSERT_TRUE(ImpositionInfoDialogExists());
  AVAppSetActiveTool(AVAppGetDefaultTool(), true);
  EXPECT_TRUE(ImpositionInfoDialogExists());
  // Item 13 is the invitation to pick the tool, shown while the dialog is open without its tool.
  EXPECT_TRUE(MacCocoaDialogItemIsVisible(ImpositionInfoDialogWindow(), 13));
  EnableImpositionInfoTool();
  // The box is ticked in the open dialog and takes effect at the next tool change, with no need to
  // close and reopen it first.
  MacCocoaDialogItemCheckIf(ImpositionInfoDialogWindow(), kCloseBoxId, true);
  AVAppSetActiveTool(AVAppGetDefaultTool(), true);
  FlushDeletes();
  EXPECT_FALSE(ImpositionInfoDialogExists());
}

TEST_F(ImpositionInfo, TheTabStripSwitchesBetweenTheInfoDialogAndTheOtherTabbedDialogs) {
  OpenSheet();
  // Opening the tab activates the tool as well; the dialog and the tool go together here just as
  // when the tool is chosen directly.
  StartTabbedVFDialog(kSwitchedImpositionInfo);
  ASSERT_TRUE(ImpositionInfoDialogExists());
  EXPECT_EQ(AVAppGetActiveTool(), ImpositionInfoTool());
  EXPECT_EQ(LastTabbedVFDialogClass(), kSwitchedImpositionInfo);
  EXPECT_EQ(Rows(), 4);
  // Another tabbed dialog closes it (and the previous tool comes back); the
  // info tab opens it again.
  StartTabbedVFDialog(kSwitchedControlPanel);
  FlushDeletes();
  EXPECT_FALSE(ImpositionInfoDialogExists());
  EXPECT_NE(AVAppGetActiveTool(), ImpositionInfoTool());
  // Moves to a new second, so that reopening the tab does not run into the activation limit.
  gNow += 1;
  StartTabbedVFDialog(kSwitchedImpositionInfo);
  FlushDeletes();
  EXPECT_TRUE(ImpositionInfoDialogExists());
  EXPECT_EQ(Rows(), 4);
  CloseAllTabbedVFDialogs();
  FlushDeletes();
  EXPECT_FALSE(ImpositionInfoDialogExists());
}

// A display of the command page that notes the lists it is handed: the
// number of records, or -1 for none.
std::vector<int> gShownLists;
int gDisplaysFreed = 0;
// Adds one text with id 30, which the test uses to see whether the commands page is showing. The
// returned pointer is the display's own data; it is not null, and the other callbacks here ignore
// it.
void* AddFakeDisplay(SZvCtlDialog* d, SZvCtlElem* parent, const char*) {
  ZvCtlAddNewElement(d, zvCtlStaticText, 0, 30, "commands", parent);
  return &gShownLists;
}
void ChangeFakeDisplay(void*, SZvCab* list) {
  // The display owns the list it is handed, so it is freed here on return. A null list is allowed
  // and is noted as -1.
  ZvCabPtr owned(list);
  int records = -1;
  if (list) {
    // Records are keyed "0", "1" and so on without gaps, so the first missing number gives the
    // count. An empty list yields 0, which keeps it apart from no list at all.
    records = 0;
    while (ZvCabGetCabNumKey(list, records)) ++records;
  }
  gShownLists.push_back(records);
}
void FreeFakeDisplay(void*) { ++gDisplaysFreed; }
constexpr SInfoCommandListDisplay kFakeDisplay = {&AddFakeDisplay, &ChangeFakeDisplay, &FreeFakeDisplay};

// Stores a history of that many records into the document.
void StoreHistory(AVDoc doc, int records) {
  ZvCabPtr list(ZvCabNewInner());
  ZvCabPutAtom(list.get(), "Category", ASAtomFromString("HistoryList_V1"));
  for (int i = 0; i < records; ++i) {
    SZvCab* record = ZvCabNewInner();
    ZvCabPutAtom(record, "Category", ASAtomFromString("HistoryItem_V1"));
    ZvCabPutAtom(record, "Command", ASAtomFromString("Nup"));
    // The key is the record's position, matching the way ChangeFakeDisplay counts. The record is
    // handed over to the list and is not freed here.
    ZvCabPutCab(list.get(), std::to_string(i).c_str(), record);
  }
  PDDocStoreCommandListFromZvCab(AVDocGetPDDoc(doc), list.get(), "", true);
}

TEST_F(ImpositionInfo, TheCommandsPageFollowsTheFrontDocumentsHistory) {
  // Must be set before the dialog opens, since the dialog builds its commands page from the
  // display then.
  SetImpositionInfoCommandListDisplay(&kFakeDisplay);
  // The plug-in's dialog host: it tells open dialogs of a new front document.
  ZvCtlHost* previousHost = ZvCtlSetHost(nullptr);
  InstallShellCtlHost();
  gShownLists.clear();
  gDisplaysFreed = 0;
  AVDoc sheet = OpenSheet();
  // Stored before the dialog opens, so the first list the display receives should already have 2
  // records.
  StoreHistory(sheet, 2);
  EnableImpositionInfoTool();
  ASSERT_TRUE(ImpositionInfoDialogExists());
  SMacDialogInfo* window = ImpositionInfoDialogWindow();
  // Comparing the whole vector also shows that the display was called exactly once, with no empty
  // list beforehand.
  EXPECT_EQ(gShownLists, std::vector<int>{2}) << "the front document's history once the values are loaded";
  // Layout shows first; Commands swaps the pages.
  EXPECT_TRUE(MacCocoaDialogItemIsVisible(window, kListId));
  EXPECT_FALSE(MacCocoaDialogItemIsVisible(window, 30));
  SZvCtlData* data = ZvCtlDataForDialog(window);
  QWidget* w = ZvCtlCocoaWindowOf(data);
  ASSERT_NE(w, nullptr);
  QRadioButton* commands = nullptr;
  // The radio button is found by its label from the message table, so the test works with the
  // visible text and needs no id for it.
  for (QRadioButton* radio : w->findChildren<QRadioButton*>())
    if (radio->text() == GetSystemMessage("dlg.info.22")) commands = radio;
  ASSERT_NE(commands, nullptr);
  commands->click();
  QApplication::processEvents();
  EXPECT_TRUE(MacCocoaDialogItemIsVisible(window, 30));
  EXPECT_FALSE(MacCocoaDialogItemIsVisible(window, kListId));
  w->grab().save(QString::fromStdString(ShellTestFolder("info-commands") + "/info-commands-fake.png"));

  // A document without a history comes in front, then one with three records.
  AVDoc plain = OpenInHostWindow(NupSheet().substr(0, NupSheet().rfind('/')) + "/in.pdf");
  AVDoc three = OpenInHostWindow(MakeNumberedTextPdf(ShellTestFolder("info-commands") + "/three.pdf", 3, 612, 792));
  StoreHistory(three, 3);
  // The front document is announced by hand, so the order of the reports is fixed by the test and
  // not by window activation.
  zvhost::NotifyFrontDocDidChange(plain);
  EXPECT_EQ(gShownLists.back(), -1);
  zvhost::NotifyFrontDocDidChange(three);
  EXPECT_EQ(gShownLists.back(), 3);
  zvhost::NotifyFrontDocDidChange(nullptr);
  EXPECT_EQ(gShownLists.back(), -1) << "no front document: no history";
  CloseImpositionInfoDialog();
  FlushDeletes();
  // Closing the dialog must free the display's data once, and not again for each document shown.
  EXPECT_EQ(gDisplaysFreed, 1);

  // The classic interface has no Commands mode.
  gVFClassic = 1;
  gNow += 1;
  EnableImpositionInfoTool();
  ASSERT_TRUE(ImpositionInfoDialogExists());
  // No element with id 30 means that the display was never asked to add its page, as opposed to
  // the page being hidden.
  EXPECT_EQ(ZvCtlElemFromId(ZvCtlDataForDialog(ImpositionInfoDialogWindow()), 30), nullptr);
  CloseImpositionInfoDialog();
  FlushDeletes();
  gVFClassic = 0;
  // The display and the host are process-wide, so both are put back for the tests that follow.
  SetImpositionInfoCommandListDisplay(nullptr);
  ZvCtlSetHost(previousHost);
}

TEST_F(ImpositionInfo, AThirdActivationWithinOneSecondDoesNothing) {
  OpenSheet();
  // The clock stands still during the loop. Activations 1 and 2 open the dialog, the third falls
  // within the same second and is ignored.
  for (int activation = 1; activation <= 3; ++activation) {
    SCOPED_TRACE(activation);
    // Another tool is made active before each round, so that enabling the info tool is a real
    // change of tool.
    AVAppSetActiveTool(&gOtherTool, true);
    EnableImpositionInfoTool();
    EXPECT_EQ(ImpositionInfoDialogExists(), activation <= 2);
    CloseImpositionInfoDialog();
    FlushDeletes();
  }
  // One second later the same steps work again, so the limit is not permanent.
  gNow += 1;
  AVAppSetActiveTool(&gOtherTool, true);
  EnableImpositionInfoTool();
  EXPECT_TRUE(ImpositionInfoDialogExists());
}

TEST_F(ImpositionInfo, SavingClosingOrAContentChangeMakesTheNextReadReadTheSheetAgain) {
  AVDoc doc = OpenSheet();
  const std::string dir = ShellTestFolder("info-cache");
  // A named action that must make the cached list stale.
  struct Event {
    const char* what;
    std::function<void()> happen;
  };
  std::string error;
  // The save comes first because its file is opened again at the end of the test.
  const std::vector<Event> events = {
      {"save", [&] { ASSERT_TRUE(zvhost::HostSaveDocAs(doc, dir + "/saved.pdf", &error)) << error; }},
      {"content change", [&] { PDPageNotifyContentsDidChange(Sheet(doc)); }},
      {"a command rewrote the document", [&] { InvalidateCacheImpositionInfo(AVDocGetPDDoc(doc)); }},
  };
  for (const Event& e : events) {
    SCOPED_TRACE(e.what);
    CosObj first, again, after;
    SetCacheImpositionInfoPDPage(Sheet(doc), &first);
    SetCacheImpositionInfoPDPage(Sheet(doc), &again);
    // Two reads with nothing in between return the same object, which shows that the second came
    // from the cache.
    EXPECT_TRUE(CosObjEqual(first, again));
    e.happen();
    SetCacheImpositionInfoPDPage(Sheet(doc), &after);
    EXPECT_EQ(CosObjGetType(after), CosArray);
    // A new read builds a new list object, so inequality is the sign that the cache was dropped,
    // even though the entries are alike.
    EXPECT_FALSE(CosObjEqual(first, after));
  }
  CosObj list;
  SetCacheImpositionInfoPDPage(Sheet(doc), &list);
  // From here on the earlier list belongs to a closed document and must not be used; a separate
  // object takes the new result.
  AVDocClose(doc, true);
  AVDoc reopened = OpenInHostWindow(dir + "/saved.pdf");
  CosObj fresh;
  SetCacheImpositionInfoPDPage(Sheet(reopened), &fresh);
  // The reopened document must give its own four entries and not what was kept from the closed
  // one.
  EXPECT_EQ(CosArrayLength(fresh), 4u);
}

TEST_F(ImpositionInfo, Screenshots) {
  AVDoc doc = OpenSheet();
  const std::string dir = ShellTestFolder("info-shots");
  EnableImpositionInfoTool();
  ASSERT_TRUE(Click(doc, kCell[2]));
  // Looks the dialog window up at every call, since it may have been replaced between two
  // pictures.
  auto shoot = [&](const std::string& name) {
    QWidget* w = ZvCtlCocoaWindowOf(ZvCtlDataForDialog(ImpositionInfoDialogWindow()));
    ASSERT_NE(w, nullptr);
    w->grab().save(QString::fromStdString(dir + "/" + name));
  };
  shoot("info-tool.png");
  // Leaves the dialog open without its tool, which is the state the second picture shows.
  AVAppSetActiveTool(AVAppGetDefaultTool(), true);
  shoot("info-no-tool.png");
  // The Extract question, taken while it runs and then cancelled.
  EnableImpositionInfoTool();
  ASSERT_TRUE(Click(doc, kCell[2]));
  // Queued before the call that blocks: the timer fires inside the question's own event loop,
  // where the window can be pictured and then closed. The folder is captured by value.
  QTimer::singleShot(0, [dir] {
    if (QWidget* modal = QApplication::activeModalWidget()) {
      modal->grab().save(QString::fromStdString(dir + "/extract.png"));
      modal->close();
    }
  });
  // Closing the question counts as cancelling, so the function returns false and extracts nothing.
  EXPECT_FALSE(ImpositionExtractUIAndExecute(AVDocGetPageView(doc), Sheet(doc), 2));
  // A readable picture proves that the question really appeared and that the timer found it.
  EXPECT_TRUE(QImage(QString::fromStdString(dir + "/extract.png")).width() > 0);
}

}  // namespace

namespace {

// Runs the same tool in a separate pdfhost process driven by a script, and judges it by the
// printed output and the files it leaves.
TEST(ImpositionInfoHeadless, AScriptClicksACellShootsThePageAndExtractsAllPages) {
  const std::string sheet = NupSheet();
  std::string out;
  // The three clicks select cell 4, clear the selection, and select cell 1. The answer with All=1
  // is queued before Extract is pressed, so the four pages are extracted and not just the selected
  // one.
  const int status = RunPdfhostScript("info-script",
                                      "open " + sheet +
                                          "\nmenu VELM:FolidorPlus5:InfoAndModify\n"
                                          "click 459 214\nshot cell.png page\nwindows\n"
                                          "click 306 400\nshot none.png page\n"
                                          "click 153 600\nanswer OK All=1\npress \"Extract...\"\nwait\n"
                                          "saveas extracted.pdf\n",
                                      &out);
  ASSERT_EQ(status, 0) << out;
  // The info dialog describes the placed page clicked (its rows are counted
  // in process: the window list does not show a list's items).
  EXPECT_NE(out.find("window \"Imposition info\" class=VFImpositionInfoDialog modeless"), std::string::npos) << out;
  // The description is printed on one line with its line break written as a backslash and an n,
  // hence the doubled backslash.
  EXPECT_NE(out.find("in.pdf\\nPage 4, imposed"), std::string::npos) << out;
  const std::string dir = std::string(ZV_BIN_DIR) + "/shell_test_files/script-info-script";
  // Sheet point (360, 360), blank inside cell 4, at zoom 1: device (360, 432).
  const QImage cell(QString::fromStdString(dir + "/cell.png"));
  const QImage none(QString::fromStdString(dir + "/none.png"));
  // Checked before reading pixels: a picture that could not be loaded has no size, and 612 x 792
  // confirms the zoom of 1 that the positions below rest on.
  ASSERT_EQ(cell.size(), QSize(612, 792));
  EXPECT_EQ(cell.pixel(360, 432) | 0xFF000000u, 0xFF000000u);
  // Blank point (60, 740) of cell 1 becomes row 792 - 740 = 52, since image rows count from the
  // top. It must stay white while cell 4 is inverted.
  EXPECT_EQ(cell.pixel(60, 52) | 0xFF000000u, 0xFFFFFFFFu);
  // After the click between the cells, the same point that was black in the first picture is white
  // again.
  EXPECT_EQ(none.pixel(360, 432) | 0xFF000000u, 0xFFFFFFFFu);
  EXPECT_TRUE(QpdfCheck(dir + "/extracted.pdf"));
  std::vector<std::string> order;
  for (const Word& w : WordsOf(dir + "/extracted.pdf")) order.push_back(std::to_string(w.page) + ":" + w.text);
  EXPECT_EQ(order, (std::vector<std::string>{"1:1", "2:2", "3:3", "4:4"}));
}

}  // namespace
