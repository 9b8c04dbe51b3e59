// Booklets written into documents: the pages of every sheet side by side as
// the pagination says (pdftotext), turned backs, backs after the fronts or in
// a document of their own, the process callback, and cancelled or failed runs
// that leave the document as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "EngineTestSupport.h"
#include "ImposeFixtures.h"
#include "PageOrderTestSupport.h"
#include "commands/CmdTypes.h"
#include "commands/ProcMan.h"
#include "core/cabinet/ZvCab.h"
#include "core/cabinet/ZvCabValues.h"
#include "core/glue/Holders.h"
#include "core/messages/MessageTable.h"
#include "engine/Booklet.h"
#include "engine/ImposePrefs.h"
#include "engine/ImposeRun.h"
#include "engine/ImposeSettings.h"
#include "engine/PageMerge.h"
#include "host/HostControl.h"
#include "host/api/HostException.h"
#include "pdf/PageAccess.h"
#include "pdf/PageSizeLimits.h"
#include "pdf/PdfAtoms.h"

namespace {

using SheetTexts = std::vector<std::pair<std::string, std::string>>;

// Drives the booklet engine over small generated PDFs and checks the result from outside, by
// saving the document and reading the placed numbers back from the saved file. A test normally
// opens a numbered source into doc_, runs the booklet on it in place or into new windows, saves,
// and compares each sheet's left and right half with the expected pair. Tests needing special
// pages build their own source instead. The later tests stop runs on a cue or make them fail, and
// then look at what is left in the document.
class BookletRunTest : public ImposeRunTest {
 protected:
  BookletRunTest() : ImposeRunTest("booklet") {}
  // Passes singleSided on as addBlanks and leaves out the cancel flag. The tests expect 0 back
  // from a run in place and 1 from a run that opens a new document, even when the backs get a
  // second one.
  ASInt32 Run(PDDoc doc, ASInt32 pagination, ASInt32 backs, bool newDoc, bool singleSided = false,
              ASInt32 align = kBookletCentrePages) {
    return SimpleBooklet2(
        doc,
        {.pagination = pagination, .backs = backs, .align = align, .addBlanks = singleSided, .newDocument = newDoc});
  }
  // The number on the left and on the right half of each sheet ("" for a blank half).
  static SheetTexts SheetNumbers(const std::string& path) {
    SheetTexts out;
    for (const WordsPage& page : PdfWords(path)) {
      std::pair<std::string, std::string> sheet;
      // A word belongs to the half that holds its centre: on a sheet 400 points wide a centre
      // below 200 is left, and 200 or more is right. Words in the same half are joined, so two
      // pages landing on one half read as "12" and fail the comparison instead of hiding each
      // other.
      for (const PlacedWord& w : page.words) (w.CentreX() < page.width / 2 ? sheet.first : sheet.second) += w.text;
      out.push_back(sheet);
    }
    return out;
  }
};

TEST_F(BookletRunTest, PaginationsPutThePagesSideBySide) {
  // Each row lists its sheets in document order. With inline backs a front is followed by its own
  // back: saddle 8 gives 8|1 backed by 2|7. Six pages are laid out as eight, so the places of 7
  // and 8 stay blank. Cut stacks keep 1 to 4 in one pile and 5 to 8 in the other: 2 is behind 1,
  // so the back of 1|5 reads 6|2. Single-sided, the same piles run 1|5, 2|6, 3|7, 4|8.
  struct Case {
    const char* name;
    int pages;
    ASInt32 pagination, backs;
    bool singleSided;
    SheetTexts sheets;
  } const cases[] = {
      {"saddle 8", 8, kBookletSingle, kBacksInline, false, {{"8", "1"}, {"2", "7"}, {"6", "3"}, {"4", "5"}}},
      {"saddle 6 gets two blanks",
       6,
       kBookletSingle,
       kBacksInline,
       false,
       {{"", "1"}, {"2", ""}, {"6", "3"}, {"4", "5"}}},
      {"cut stacks", 8, kBookletCutStacks, kBacksInline, false, {{"1", "5"}, {"6", "2"}, {"3", "7"}, {"8", "4"}}},
      {"cut stacks single-sided",
       8,
       kBookletCutStacks,
       kBacksInline,
       true,
       {{"1", "5"}, {"2", "6"}, {"3", "7"}, {"4", "8"}}},
      {"consecutive 3", 3, kBookletConsec, kBacksInline, false, {{"1", "2"}, {"3", ""}}},
      {"backs after", 8, kBookletSingle, kBacksAfter, false, {{"8", "1"}, {"6", "3"}, {"2", "7"}, {"4", "5"}}},
      {"backs after, reversed",
       8,
       kBookletSingle,
       kBacksAfterReverse,
       false,
       {{"8", "1"}, {"6", "3"}, {"4", "5"}, {"2", "7"}}},
  };
  for (const Case& c : cases) {
    Open(c.pages);
    EXPECT_EQ(Run(doc_.get(), c.pagination, c.backs, false, c.singleSided), 0) << c.name;
    // The row's index, taken from its address in the array, gives each case its own output file.
    // This needs the loop variable to be a reference; a copy would not lie within the array.
    const std::string out = Save(doc_.get(), std::string("booklet_") + std::to_string(&c - cases) + ".pdf");
    EXPECT_EQ(SheetNumbers(out), c.sheets) << c.name;
    doc_.reset();
  }
}

TEST_F(BookletRunTest, SheetsAreTwicePageWideAndRenderEachHalf) {
  Open(4);
  Run(doc_.get(), kBookletSingle, kBacksInline, false);
  // Four pages fill one leaf: two sheets, a front and a back.
  ASSERT_EQ(PDDocGetNumPages(doc_.get()), 2);
  const std::string out = Save(doc_.get(), "halves.pdf");
  const std::vector<WordsPage> words = PdfWords(out);
  ASSERT_EQ(words.size(), 2u);
  EXPECT_DOUBLE_EQ(words[0].width, 400);
  EXPECT_DOUBLE_EQ(words[0].height, 300);
  // Sheet 1 holds pages 4 and 1: each half renders as its page.
  int sw = 0, sh = 0, pw = 0, ph = 0;
  const std::string sheet = RenderPixels(out, 1, 36, &sw, &sh);
  // At a resolution of 36 a page 200 points wide renders 100 pixels wide, so page 4 is cropped
  // from x = 0 and page 1 from x = 100 of the same sheet.
  for (auto [page, x] : {std::pair{4, 0}, std::pair{1, 100}}) {
    const std::string pixels = RenderPixels(source_, page, 36, &pw, &ph);
    EXPECT_LT(PixelDifference(CropPixels(sheet, sw, x, 0, pw, ph), pixels, 64), 0.01) << page;
  }
}

// Pages of 100 x 150 units with /UserUnit 2 make sheets of 400 x 300 points.
TEST_F(BookletRunTest, PagesWithAUserUnitMakeSheetsOfTheirSizeInPoints) {
  std::vector<FixturePage> pages;
  for (int k = 1; k <= 4; ++k)
    pages.push_back(
        {"<< /MediaBox [0 0 100 150] /UserUnit 2 >>", {"BT /F1 12 Tf 45 70 Td (" + std::to_string(k) + ") Tj ET"}});
  source_ = MakeFixturePdf(folder_ + "/units.pdf", pages);
  doc_ = OpenPdf(source_);
  Run(doc_.get(), kBookletSingle, kBacksInline, false);
  ASSERT_EQ(PDDocGetNumPages(doc_.get()), 2);
  const std::string out = Save(doc_.get(), "units.pdf");
  const std::vector<WordsPage> words = PdfWords(out);
  ASSERT_EQ(words.size(), 2u);
  // Each page counts as 100 x 2 = 200 points wide and 150 x 2 = 300 high, and two side by side
  // make 400 x 300. If the unit were ignored the sheet would come out as 200 x 150.
  EXPECT_DOUBLE_EQ(words[0].width, 400);
  EXPECT_DOUBLE_EQ(words[0].height, 300);
  EXPECT_EQ(SheetNumbers(out), (SheetTexts{{"4", "1"}, {"2", "3"}}));
}

TEST_F(BookletRunTest, InvertedBacksAreTurnedHalfway) {
  Open(8);
  Run(doc_.get(), kBookletSingle, kBacksInlineInvert, false);
  const std::string out = Save(doc_.get(), "invert.pdf");
  // The first four numbers of a half-turn matrix, spelled with the five decimals the engine
  // writes. The search is for this exact text, so a change of number format breaks the test even
  // if the turn is right.
  const std::string turned = "-1.00000 0.00000 0.00000 -1.00000";
  // Inline backs alternate with fronts, so the even sheets are the backs. The comparison works
  // both ways: a turn missing from a back fails, and so does a turn found on a front.
  for (int sheet = 1; sheet <= 4; ++sheet)
    EXPECT_EQ(PageContentText(out, sheet).find(turned) != std::string::npos, sheet % 2 == 0) << sheet;
  // Turned backs still hold their pages on the sides the binding needs (read the right way up).
  const SheetTexts sheets = SheetNumbers(out);
  ASSERT_EQ(sheets.size(), 4u);
  EXPECT_EQ(sheets[0], (std::pair<std::string, std::string>{"8", "1"}));
  EXPECT_EQ(sheets[1], (std::pair<std::string, std::string>{"7", "2"})) << "a half turn swaps the halves";
}

TEST_F(BookletRunTest, NewBookletOpensAndSeparateBacksGetTheirOwnWindow) {
  Open(8);
  // Read before the run, because the run advances the counter. It goes up by one for the whole
  // booklet, so the fronts and backs windows share one number in their titles.
  const ASInt32 number = newBookletNumber;
  EXPECT_EQ(Run(doc_.get(), kBookletSingle, kBacksSeparate, true), 1);
  EXPECT_EQ(PDDocGetNumPages(doc_.get()), 8) << "the source is untouched";
  EXPECT_EQ(newBookletNumber, number + 1);
  std::vector<std::pair<std::string, PDDoc>> windows;
  // Closing the active window at the end of each pass is what lets the loop reach the next one and
  // finally end when none is active. Everything needed from a window must therefore be read or
  // saved before AVDocClose.
  while (AVDoc view = AVAppGetActiveDoc()) {
    char title[200];
    AVDocGetTrimmedTitleUTF8(view, title, sizeof title);
    PDDoc pd = AVDocGetPDDoc(view);
    windows.emplace_back(title, pd);
    const std::string path = Save(pd, "window" + std::to_string(windows.size()) + ".pdf");
    // The page count joins the title only after the file name has been formed, giving entries such
    // as "Booklet 5 (backs):2" that check title and length in one comparison.
    windows.back().first += ":" + std::to_string(PDDocGetNumPages(pd));
    const SheetTexts sheets = SheetNumbers(path);
    if (windows.back().first.find("fronts") != std::string::npos)
      EXPECT_EQ(sheets, (SheetTexts{{"8", "1"}, {"6", "3"}}));
    else EXPECT_EQ(sheets, (SheetTexts{{"2", "7"}, {"4", "5"}}));
    AVDocClose(view, true);
  }
  const std::string n = std::to_string(number);
  // Sorting makes the checks independent of which window was active first; "(backs)" sorts before
  // "(fronts)".
  std::sort(windows.begin(), windows.end());
  ASSERT_EQ(windows.size(), 2u);
  EXPECT_EQ(windows[0].first, "Booklet " + n + " (backs):2");
  EXPECT_EQ(windows[1].first, "Booklet " + n + " (fronts):2");
}

TEST_F(BookletRunTest, SeparateBacksSaveEveryPageWhateverClosesFirst) {
  // Pages drawn through a form XObject of the file, as most producers'
  // pages are (fonts, images, forms): the backs document's copies read their
  // data through the document they were copied from.
  // Written by hand without a cross-reference table; qpdf rebuilds it.
  std::string raw =
      "%PDF-1.4\n1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
      "3 0 obj << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> endobj\n";
  std::string kids;
  for (int k = 1; k <= 8; ++k) {
    // Page k owns the objects 10k, 10k + 1 and 10k + 2, clear of the shared objects 1 to 3. The
    // last page, k = 8, uses 80 to 82, which is why the trailer gives /Size 83. Changing the
    // number of pages means changing /Size and /Count as well.
    const int form = 10 * k, page = 10 * k + 1, contents = 10 * k + 2;
    const std::string text = "BT /F1 60 Tf 50 120 Td (" + std::to_string(k) + ") Tj ET";
    raw += std::to_string(form) +
           " 0 obj << /Type /XObject /Subtype /Form /BBox [0 0 200 300] /Resources << /Font << "
           "/F1 3 0 R >> >> /Length " +
           std::to_string(text.size()) + " >>\nstream\n" + text + "\nendstream endobj\n";
    // The stream holds just "/X Do", five bytes, which is the /Length written here.
    raw += std::to_string(contents) + " 0 obj << /Length 5 >>\nstream\n/X Do\nendstream endobj\n";
    raw += std::to_string(page) +
           " 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 200 300] /Resources << /XObject "
           "<< /X " +
           std::to_string(form) + " 0 R >> >> /Contents " + std::to_string(contents) + " 0 R >> endobj\n";
    kids += std::to_string(page) + " 0 R ";
  }
  raw += "2 0 obj << /Type /Pages /Kids [" + kids + "] /Count 8 >> endobj\ntrailer << /Size 83 /Root 1 0 R >>\n%%EOF\n";
  const std::string rawPath = folder_ + "/forms-raw.pdf", source = folder_ + "/forms.pdf";
  {
    std::FILE* f = std::fopen(rawPath.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(raw.data(), 1, raw.size(), f);
    std::fclose(f);
  }
  // The rebuilding of the table makes qpdf print warnings, which are discarded. The command's
  // result is not looked at either; the check on the next line decides whether the source is
  // usable.
  RunCommand("qpdf '" + rawPath + "' '" + source + "' 2>/dev/null");
  ASSERT_TRUE(QpdfCheck(source));
  struct Case {
    ASInt32 backs;
    bool newDoc;
    SheetTexts backSheets;
  } const cases[] = {
      {kBacksSeparate, true, {{"2", "7"}, {"4", "5"}}},
      {kBacksSeparateReverse, true, {{"4", "5"}, {"2", "7"}}},
      {kBacksSeparate, false, {{"2", "7"}, {"4", "5"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(kBookletBacksNames[c.backs]) + (c.newDoc ? ", new document" : ", in place"));
    DocPtr doc = OpenPdf(source);
    SimpleBooklet2(doc.get(), {.pagination = kBookletSingle, .backs = c.backs, .newDocument = c.newDoc});
    // Every window but the backs closes first (the fronts unsaved), then the source.
    std::vector<AVDoc> views;
    // The windows are collected first and closed afterwards, so that the list is not changed while
    // it is being enumerated.
    AVAppEnumDocs(
        [](AVDoc view, void* data) -> ASBool {
          static_cast<std::vector<AVDoc>*>(data)->push_back(view);
          return true;
        },
        &views);
    AVDoc backs = nullptr;
    for (AVDoc view : views) {
      char title[200];
      AVDocGetTrimmedTitleUTF8(view, title, sizeof title);
      if (std::string(title).find("backs") != std::string::npos) backs = view;
      else AVDocClose(view, true);
    }
    ASSERT_NE(backs, nullptr);
    // From here on neither the source nor the fronts are open, so the save below succeeds only if
    // the backs can still reach the data of their form XObjects.
    doc.reset();
    const std::string path = folder_ + "/backs_" + std::to_string(&c - cases) + ".pdf";
    ASSERT_NO_THROW(SavePdf(AVDocGetPDDoc(backs), path));
    EXPECT_TRUE(QpdfCheck(path));
    EXPECT_EQ(SheetNumbers(path), c.backSheets);
    AVDocClose(backs, true);
  }
}

TEST_F(BookletRunTest, CancelledOrFailedBookletsLeaveTheDocumentAsItWas) {
  // The last number of a row is the request for cancellation at which the run is stopped. In
  // place, the first request comes before the first sheet, so 3 means two sheets are done. In a
  // new document 3 falls within the copying of the six pages, 9 within the stamping of the copies
  // (7 to 12), and 16 at the third sheet, since the sheets start at 14.
  const CancelCase cases[] = {
      {"cancel before the first sheet", false, false, 1},
      {"cancel after two sheets", false, false, 3},
      {"error after two sheets", false, true, 3},
      {"cancel while copying", true, false, 3},
      {"error while copying", true, true, 9},
      // Copying asks 6 times, stamping the copies 6 times, then once more: the sheets start at 14.
      {"cancel in a new document, mid run", true, false, 16},
      {"error in a new document, mid run", true, true, 16},
  };
  for (const CancelCase& c : cases) {
    ExpectStoppedRunLeavesDocument(c, 6, newBookletNumber, [&] {
      bool cancelled = false;
      const ASInt32 made =
          SimpleBooklet2(doc_.get(), {.pagination = kBookletSingle, .newDocument = c.newDocument}, &cancelled);
      // A stopped run that returns must report no booklet made and set the flag, whether it was
      // stopped by a cancel or by an error.
      EXPECT_EQ(made, 0) << c.name;
      EXPECT_TRUE(cancelled) << c.name;
    });
  }
}

// A failed run whose added sheets cannot all be deleted again passes its own
// error on and tells the user the document still holds them.
TEST_F(BookletRunTest, AFailedRunThatCannotTakeItsSheetsBackSaysSo) {
  Open(6);
  RecordMessages messages;
  // Stops the run with an error at the third request, when two sheets have already been added and
  // need to be taken back.
  CancelAt cancel{3, 0, true};
  {
    BatchCancelOnCue cue(&cancel);
    // Makes page deletion fail from the first attempt, with an error code different from the run's
    // own. The check in the catch block can then tell which of the two errors came through.
    zvhost::HostFailPageOperationAfter(zvhost::PageOperation::Delete, 0,
                                       ErrBuildCode(ErrAlways, ErrSysPDDoc, pdErrBadPageRange));
    try {
      SimpleBooklet2(doc_.get(), {.pagination = kBookletSingle}, nullptr);
      ADD_FAILURE() << "the run failed";
    } catch (const HostException& e) {
      EXPECT_EQ(e.code(), PageMergeErrorOutOfOrder()) << "the run's own error passes on";
    }
    // Passing error 0 lifts the failure again. It stands after the catch block so that it is
    // reached whether or not the run threw; otherwise deletions in later tests would fail too.
    zvhost::HostFailPageOperationAfter(zvhost::PageOperation::Delete, 0, 0);
  }
  EXPECT_EQ(messages.Texts(), std::vector<std::string>{"E:" + std::string(GetSystemMessage("pagemg.err.takeback"))});
  // The sheets that could not be deleted stay beside the six original pages, so the count is above
  // six.
  EXPECT_GT(PDDocGetNumPages(doc_.get()), 6);
}

TEST_F(BookletRunTest, SheetsOutsideThePageSizeRangeAreRefusedBeforeAnyWork) {
  // Sufficient sheets are two pages wide: pages of 7,200 points make the
  // largest sheet the range allows, wider ones and very small ones none; the
  // refusal names the page the sheet was made for with its size, the sheet
  // and the range, and what makes it fit (54 x 25 mm labels need a margin of
  // 0.57 points). A page under a point wide or high is refused first, naming
  // it: it has no area to place.
  UseEnglishMessages();
  // The refusal is compared with the start of the message, while the remedy may stand anywhere in
  // it, and an empty remedy matches every message. The margins follow from the 72 point minimum: a
  // page 30 high needs (72 - 30) / 2 = 21 on each side, and one 70.87 high needs 0.565, given as
  // 0.57.
  struct Case {
    double width, height;
    const char* refusal;  // null: made
    bool withoutArea = false;
    const char* remedy = "";
  } cases[] = {
      {7200, 14400, nullptr},
      {7201, 300, "Page 1 measures 7201 x 300 points, so the sheet made for it would measure 14402 x 300 points", false,
       "A custom sheet within the range"},
      {200, 14401, "Page 1 measures 200 x 14401 points, so the sheet made for it would measure 400 x 14401 points"},
      {30, 30, "Page 1 measures 30 x 30 points, so the sheet made for it would measure 60 x 30 points", false,
       "A margin of at least 21 points, or a custom sheet of at least 72 points a side, makes it fit."},
      {153.07, 70.87,
       "Page 1 measures 153.07 x 70.87 points, so the sheet made for it would measure 306.14 x 70.87 points", false,
       "A margin of at least 0.57 points"},
      {0.0002, 0.0001, "", true},
      {300, 0.5, "", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    const std::string path = MakeNumberedPdf(folder_ + "/sized.pdf", 2, c.width, c.height);
    DocPtr doc = OpenPdf(path);
    ASErrorCode error = 0;
    char text[1000] = "";
    try {
      SimpleBooklet2(doc.get(), {.pagination = kBookletSingle});
    } catch (const HostException& e) {
      error = e.code();
      ASGetErrorString(error, text, sizeof text);
    }
    // Has to be tested before refusal, because the rows without area carry an empty, non-null
    // refusal and would otherwise be taken for size refusals.
    if (c.withoutArea) {
      EXPECT_EQ(std::string(text), FormatSystemMessage("pagemg.4.pagewithoutarea", {1}));
      EXPECT_EQ(PDDocGetNumPages(doc.get()), 2);
    } else if (c.refusal != nullptr) {
      const std::string message = text;
      // Searching backwards from position 0 can only match at the very start, so this is a prefix
      // test.
      EXPECT_EQ(message.rfind(c.refusal, 0), 0u) << message;
      EXPECT_NE(message.find("from 72 to 14400 points"), std::string::npos) << message;
      EXPECT_NE(message.find(c.remedy), std::string::npos) << message;
      EXPECT_EQ(PDDocGetNumPages(doc.get()), 2);
    } else {
      EXPECT_EQ(error, 0);
      PagePtr sheet(PDDocAcquirePage(doc.get(), 0));
      ASFixedRect media{};
      PDPageGetMediaBox(sheet.get(), &media);
      // Media boxes hold 16.16 fixed-point numbers. 14400 x 65536 = 943,718,400 still fits a
      // signed 32-bit value.
      EXPECT_EQ(media.right - media.left, 14400 * fixedOne);
    }
  }
}

TEST_F(BookletRunTest, ProcessCallbackRunsFromParametersAndReportsCancel) {
  CabPtr control(ZvCabNewInner());
  BookletFillProcessControlCab(control.get());
  // Both sides are cast to void* so that the stored pointer and the function can be compared as
  // plain addresses.
  EXPECT_EQ(
      reinterpret_cast<void*>(ZvCabGetFunctionPointerNamedType(control.get(), "Control:Start", kTypeProcManCallback)),
      reinterpret_cast<void*>(&BookletCallBackStart));

  for (bool cancel : {false, true}) {
    Open(8);
    CabPtr process(ZvCabNewInner());
    SZvCab* params = ZvCabNewInner();
    ZvCabPutAtom(params, "Paginate", ASAtomFromString("CutStacks"));
    ZvCabPutBool(params, "SingleSided", true);
    ZvCabPutCab(process.get(), "Params", params);
    // Records the document in the process cabinet. The callback below receives nothing but that
    // cabinet, so this has to come before it.
    ProcManCheckSourceChangeDoc(process.get(), nullptr, doc_.get());
    CancelAt at{1, 0, false};
    EProcManOutcome outcome = kProcManDone;
    {
      // The optional puts the cue in force for the cancelled pass only, and the block ends it
      // before the result is saved and checked.
      std::optional<BatchCancelOnCue> cue;
      if (cancel) cue.emplace(&at);
      outcome = BookletCallBackStart(process.get(), nullptr);
    }
    EXPECT_EQ(outcome == kProcManStopped, cancel);
    if (!cancel) {
      const std::string out = Save(doc_.get(), "callback.pdf");
      EXPECT_EQ(SheetNumbers(out), (SheetTexts{{"1", "5"}, {"2", "6"}, {"3", "7"}, {"4", "8"}}));
    } else {
      // A finished run would have left four sheets, so eight pages show that the document was not
      // imposed.
      EXPECT_EQ(PDDocGetNumPages(doc_.get()), 8);
    }
    doc_.reset();
  }
}

// The booklet's own Flatten setting (its parameters' override of the
// preference, which says None here) decides what it draws, as n-up's does:
// a stamp's appearance is drawn onto the sheet. And a form that leaves the
// drawing of its fields to the viewer (/NeedAppearances, appearance streams
// that draw nothing, as office suites write them) prints its values in the new
// document, whose copies of the pages carry no form of their own.
TEST_F(BookletRunTest, OwnFlattenSettingDrawsFieldsOfTheSourceForm) {
  static const SImposeSettingsHooks hooks{
      [](SZvCab* cab) { ZvCabPutInt(cab, "FlattenOption", gImpositionFieldsOption); },
      [](SZvCab* cab) {
        if (ZvCabKnown(cab, "FlattenOption")) gImpositionFieldsOption = ZvCabGetInt(cab, "FlattenOption", 3);
        if (ZvCabKnown(cab, "Flatten"))
          gImpositionFieldsOption =
              ZvCabGetAtom(cab, "Flatten", ASAtomNull) == ASAtomFromString("FormsAndFields") ? 2 : 3;
      },
      nullptr, nullptr};
  const SImposeSettingsHooks* before = GetImposeSettingsHooks();
  SetImposeSettingsHooks(&hooks);
  // Puts the earlier hooks back on every way out, including an early return from a failed ASSERT.
  const auto restore = ScopeGuard([before] { SetImposeSettingsHooks(before); });
  const ASInt32 flattenBefore = gImpositionFieldsOption;
  // The appearance office suites write for a field they leave to the viewer: it draws nothing.
  const std::string blank = "<< /Type /XObject /Subtype /Form /BBox [0 0 10 10] >> stream\n/Tx BMC EMC";
  // An @ number refers to the list of extra objects, counted from 0: @0 is the appearance that
  // draws nothing, @1 the blue square, @2 to @4 the three text fields on page 1, and @5 the stamp
  // on page 2.
  const std::string path =
      MakeFixturePdf(folder_ + "/form.pdf",
                     {{"<< /MediaBox [0 0 200 300] /Annots [@2 @3 @4] >>", {"0 g"}},
                      {"<< /MediaBox [0 0 200 300] /Annots [@5] >>", {"0 g"}}},
                     {blank, "<< /Type /XObject /Subtype /Form /BBox [0 0 10 10] >> stream\n0 0 1 rg 0 0 10 10 re f",
                      "<< /Type /Annot /Subtype /Widget /F 4 /Rect [20 250 180 270] /FT /Tx /T (name)"
                      " /V <FEFF005A006F00EB0020004D00FC006C006C00650072> /DA (0 0 0 rg /F1 12 Tf) /AP << /N @0 >> >>",
                      "<< /Type /Annot /Subtype /Widget /F 4 /Rect [20 200 180 220] /FT /Tx /T (colour) /V (green)"
                      " /DA (0 0 0 rg /F1 12 Tf) /AP << /N @0 >> >>",
                      "<< /Type /Annot /Subtype /Widget /F 4 /Rect [20 150 180 170] /FT /Tx /T (city)"
                      " /V <FEFF004B00720061006B00F30077> /DA (0 0 0 rg /F1 12 Tf) /AP << /N @0 >> >>",
                      "<< /Type /Annot /Subtype /Stamp /F 4 /Rect [50 50 150 150] /AP << /N @1 >> >>"});
  doc_ = OpenPdf(path);
  {
    const CosDoc cos = PDDocGetCosDoc(doc_.get());
    PagePtr first(PDDocAcquirePage(doc_.get(), 0));
    const CosObj annots = CosDictGet(PDPageGetCosObj(first.get()), atom.Annots);
    // The fixture writes the fields only as annotations of the page, so the form is put together
    // here. The first three annotations of page 1 become its /Fields, and the form is then hung on
    // the document's root.
    const CosObj fields = CosNewArray(cos, false, 3);
    for (ASTArraySize i = 0; i < 3; ++i) CosArrayPut(fields, i, CosArrayGet(annots, i));
    const CosObj form = CosNewDict(cos, true, 4);
    CosDictPut(form, ASAtomFromString("Fields"), fields);
    CosDictPut(form, ASAtomFromString("NeedAppearances"), CosNewBoolean(cos, false, true));
    CosDictPut(CosDocGetRoot(cos), atom.AcroForm, form);
  }
  CabPtr params(ZvCabNewInner());
  ZvCabPutBool(params.get(), "NewDoc", true);
  ZvCabPutAtom(params.get(), "Flatten", ASAtomFromString("FormsAndFields"));
  EXPECT_EQ(SimpleBookletFromCab(doc_.get(), params.get(), false), 1);
  // The run may change the option while it works but has to put it back; "Flatten" in the
  // parameters applies to this booklet only.
  EXPECT_EQ(gImpositionFieldsOption, flattenBefore) << "the preference is the user's again";
  AVDoc view = AVAppGetActiveDoc();
  ASSERT_NE(view, nullptr);
  const std::string out = Save(AVDocGetPDDoc(view), "flattened.pdf");
  std::string words;
  for (const WordsPage& page : PdfWords(out))
    for (const PlacedWord& w : page.words) words += w.text + " ";
  // Each word is followed by a space, hence the one at the end. The accented letters show that
  // UTF-16 field values survive being drawn as page content.
  EXPECT_EQ(words, "Zoë Müller green Kraków ");
  int blue = 0;
  for (int sheet = 1; sheet <= PDDocGetNumPages(AVDocGetPDDoc(view)); ++sheet) {
    int w = 0, h = 0;
    const std::string rgb = RenderPixels(out, sheet, 36, &w, &h);
    // Walks the pixels three bytes at a time as red, green and blue. The casts matter where char
    // is signed: a blue of 255 would read as -1 and never pass 200. The stamp is 100 points a
    // side, about 50 x 50 = 2,500 pixels at this resolution, far above the 100 asked for.
    for (std::size_t i = 0; i + 2 < rgb.size(); i += 3)
      if (static_cast<unsigned char>(rgb[i]) < 60 && static_cast<unsigned char>(rgb[i + 2]) > 200) ++blue;
  }
  EXPECT_GT(blue, 100) << "the stamp is drawn";
}

}  // namespace
