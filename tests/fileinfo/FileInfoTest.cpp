// The page-size report on generated PDFs, the file information dialog run as
// a user sees it (partial scans of long documents, protected and designer
// forms, a file that cannot be opened) and the recent-file pull-downs with
// their Browse entry, on Qt's offscreen platform.
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QTreeWidget>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "WindowTestSupport.h"
#include "commands/VFPersist.h"
#include "core/cabinet/ZvCab.h"
#include "core/cabinet/ZvCabArray.h"
#include "core/cabinet/ZvCabArrayIndex.h"
#include "core/cabinet/ZvCabValues.h"
#include "core/messages/MessageOutput.h"
#include "core/persist/ZvCabPersist.h"
#include "dialogs/StringMru.h"
#include "dialogs/ZvCtlExport.h"
#include "shell/fileinfo/FileInfo.h"
#include "host/HostView.h"
#include "pdf/pagesizes/PageSizeScan.h"

namespace {

// Checks the page-size report by calling its scan and line-filling functions, and the dialogs by
// pressing the buttons of real windows. Report cases write a PDF into the fixture's folder, scan
// it and compare the lines as strings. Modal cases register a handler with WhenModalOpens before
// they run the dialog, since the running call comes back only after the handler has clicked a
// button. The recent-file lists are reached through global accessors, so what one dialog or call
// adds is seen by the next dialog in the same case.
class FileInfoEnvironment : public ::testing::Environment {
 public:
  // GoogleTest calls this once, before the first test, so both variables are in place before a
  // test body touches the stored settings. The process id in the folder name keeps runs at the
  // same time apart, and the final 1 makes setenv replace values inherited from the shell.
  void SetUp() override {
    const std::string home = TestFolder("home-" + std::to_string(getpid()));
    setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
    // Messages go to standard error, never to an alert window.
    gAutoMessageMode = 1;
  }
};

// Registered during static initialisation, ahead of the test run. GoogleTest takes ownership of
// the environment and deletes it, so this pointer must not be deleted; nothing reads it, hence
// maybe_unused.
[[maybe_unused]] ::testing::Environment* const gEnvironment =
    ::testing::AddGlobalTestEnvironment(new FileInfoEnvironment);

class FileInfo : public PdfWindowTest {
 protected:
  void SetUp() override {
    PdfWindowTest::SetUp();
    ReleaseFileInfoState();
    folder_ = TestFolder("fileinfo");
  }
  void TearDown() override {
    // Mirrors SetUp: the file information state goes first, while what the base class set up still
    // exists.
    ReleaseFileInfoState();
    PdfWindowTest::TearDown();
  }
  std::string Pdf(const std::string& name, const std::vector<FixturePage>& pages) {
    return MakeFixturePdf(folder_ + "/" + name, pages);
  }
  std::string folder_;
};

// The text is PDF syntax for the page's dictionary, so a case spells out only the boxes it is
// about; the other fields of the page keep their defaults.
FixturePage PageOf(const std::string& dict) {
  FixturePage page;
  page.dict = dict;
  return page;
}

std::vector<std::string> ReportOf(const std::string& path) {
  DocPtr doc = OpenPdf(path);
  PageSizesInfoPtr scan(NewPageSizesInfo(doc.get(), true));
  // Pages are numbered from 0 here and the last one is passed, not a count: a three-page file is
  // scanned from 0 to 2. The report itself prints page numbers from 1.
  PageSizesInfoScanMorePages(scan.get(), 0, PDDocGetNumPages(doc.get()) - 1);
  ZvCabPtr lines(ZvCabNewInner());
  FillItemListFromPageSizesInfo(lines.get(), scan.get(), 0);
  std::vector<std::string> out;
  // The limit is the highest key, not a count, so the comparison includes it. Each entry is a cab
  // of its own with the line's text under "S".
  for (ASInt32 i = 0; i <= ZvCabArrayMaxKey(lines.get()); ++i)
    out.push_back(ZvCabGetString(ZvCabArrayGetCab(lines.get(), i), "S"));
  return out;
}

// The report with each size line reduced to its kind, so that the cases do
// not depend on the user's page unit.
std::vector<std::string> Kinds(const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  for (const std::string& line : lines) {
    // rfind with position 0 can match only at the start, which makes it a prefix test. Lines with
    // none of the prefixes pass through whole, so page lists are compared to the last character,
    // including their trailing blank.
    if (line.rfind("Page size: ", 0) == 0) out.push_back("size");
    else if (line.rfind("Trim size: ", 0) == 0) out.push_back("trim");
    else if (line.rfind("Bleed size: ", 0) == 0) out.push_back("bleed");
    else if (line.rfind("Size in points (user unit applied): ", 0) == 0) out.push_back("points");
    else out.push_back(line);
  }
  return out;
}

// Pages are grouped by size, not by position: in the seven-page case page 7 rejoins pages 1-3
// instead of opening a third group. With a single group the "Pages:" line is left out. The two
// trim cases bracket the tolerance: a difference of 0.005 pt is ignored, 0.02 pt is reported.
TEST_F(FileInfo, ReportLinesPerRunOfSizes) {
  const std::string letter = "<< /MediaBox [0 0 612 792] >>";
  const std::string a4 = "<< /MediaBox [0 0 595 842] >>";
  struct Case {
    const char* name;
    std::vector<std::string> pages;
    std::vector<std::string> expected;
  } cases[] = {
      {"one size: only the size line", {letter, letter, letter}, {"size"}},
      {"pages 1-3 and 7, then the rest",
       {letter, letter, letter, a4, a4, a4, letter},
       {"Pages: 1-3 7 ", "size", "Pages: 4-6 ", "size"}},
      {"a trim box 0.005 pt smaller is the same size",
       {"<< /MediaBox [0 0 612 792] /TrimBox [0 0 611.995 792] >>"},
       {"size"}},
      {"a trim box 0.02 pt smaller gives a trim line",
       {"<< /MediaBox [0 0 612 792] /TrimBox [0 0 611.98 792] >>"},
       {"size", "trim"}},
      {"trim and bleed both differ",
       {"<< /MediaBox [0 0 700 900] /BleedBox [10 10 690 890] /TrimBox [20 20 680 880] >>"},
       {"size", "trim", "bleed"}},
      {"a user unit gets a note of its own and the size in points",
       {"<< /MediaBox [0 0 612 792] /UserUnit 2 >>"},
       {"size", "  UserUnit: 2.000", "points"}},
  };
  for (const Case& c : cases) {
    std::vector<FixturePage> pages;
    for (const std::string& dict : c.pages) pages.push_back(PageOf(dict));
    EXPECT_EQ(Kinds(ReportOf(Pdf("report.pdf", pages))), c.expected) << c.name;
  }
}

// The odd list cannot fit the 60-character limit checked below: "Pages: " takes 7, five one-digit
// pages with their blanks 10, and fifteen two-digit pages 45, which makes 62.
TEST_F(FileInfo, LongPageListsWrapIntoIndentedLines) {
  // Odd pages Letter, even pages A4: 20 single pages per size.
  std::vector<FixturePage> pages;
  for (int i = 0; i < 40; ++i)
    pages.push_back(PageOf(i % 2 == 0 ? "<< /MediaBox [0 0 612 792] >>" : "<< /MediaBox [0 0 595 842] >>"));
  const std::vector<std::string> lines = ReportOf(Pdf("wrap.pdf", pages));
  // An ASSERT, because the next checks index the first two lines and would read past the end of a
  // shorter report.
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[0].rfind("Pages: 1 3 5 ", 0), 0u) << lines[0];
  EXPECT_EQ(lines[1].rfind("   ", 0), 0u) << "a continued line starts with three blanks";
  // Leaves out the size lines and joins the rest, so page 39 is found on whichever line the
  // wrapping put it. The search includes a leading blank, which the indent supplies if 39 opens a
  // line.
  std::string joined;
  for (const std::string& line : lines)
    if (line.rfind("Page size", 0) != 0) joined += line;
  EXPECT_NE(joined.find(" 39"), std::string::npos);
  for (const std::string& line : lines) EXPECT_LE(line.size(), 60u) << line;
}

TEST_F(FileInfo, SizeTextsInTheUnitsTheFlagsAsk) {
  // ASFixed keeps the fraction in the low 16 bits, so shifting whole points left by 16 converts
  // them. At 72 points to the inch, 612 points are the 8.5 inches looked for below.
  const ASFixed w = 612 << 16, h = 792 << 16;
  char buffer[200];
  PageSizesInfoFormatPageSize(buffer, sizeof buffer, w, h, kPageSizeFormatPoints | kPageSizeFormatInches);
  const std::string both = buffer;
  EXPECT_NE(both.find(" / "), std::string::npos) << both;
  EXPECT_LT(both.find("8.5"), both.find("612")) << "inches come before points: " << both;
  // A small buffer is cut, never overrun.
  char tiny[8];
  PageSizesInfoFormatPageSize(tiny, sizeof tiny, w, h, kPageSizeFormatPoints | kPageSizeFormatInches);
  // A length below the buffer's size shows that the terminating zero was written within the 8
  // bytes, leaving at most 7 characters of text.
  EXPECT_LT(std::strlen(tiny), sizeof tiny);
}

// The texts of a window's static texts and lists, joined by line ends.
std::string WindowText(QWidget* w) {
  std::string text;
  // findChildren searches the whole tree below the window, so labels nested in groups or panes are
  // included.
  for (QLabel* label : w->findChildren<QLabel*>()) text += label->text().toStdString() + "\n";
  return text;
}

bool HasList(QWidget* w) {
  return !w->findChildren<QListWidget*>().empty() || !w->findChildren<QTreeWidget*>().empty();
}

TEST_F(FileInfo, LongDocumentsShowTheFirstThousandPagesUntilAllAreAsked) {
  std::vector<FixturePage> pages(2500, PageOf("<< /MediaBox [0 0 612 792] >>"));
  // Indexes 1200 to 1299 are pages 1201 to 1300, wholly past the first thousand. The A4 run can
  // therefore show up only after the full scan.
  for (int i = 1200; i < 1300; ++i) pages[i] = PageOf("<< /MediaBox [0 0 595 842] >>");
  const std::string path = Pdf("long.pdf", pages);
  int runs = 0;
  std::string first, second;
  // Kept in a named variable of the test, since the first handler hands it on while the modal call
  // is still running; it and the strings it captures by reference outlive both windows.
  std::function<void(ZvCtlCocoaWindow*)> secondRun = [&](ZvCtlCocoaWindow* w) {
    ++runs;
    second = WindowText(w);
    Click(ButtonTitled(w, "OK"));
  };
  WhenModalOpens([&](ZvCtlCocoaWindow* w) {
    ++runs;
    first = WindowText(w);
    SaveScreenshot(w, "fileinfo-dialog.png");
    // Must be registered before the click: "Show all pages" leads to a second modal window, which
    // would otherwise have no handler to close it.
    WhenModalOpens(secondRun);
    Click(ButtonTitled(w, "Show all pages"));
  });
  EXPECT_EQ(RunModalFileInfoDialogOnPathnameUtf8(path.c_str(), nullptr, nullptr), 1);
  FlushDeletes();
  // Two runs prove that both handlers were called; without this, an empty second text would
  // satisfy the check that the "Only the sizes" note is gone.
  EXPECT_EQ(runs, 2);
  EXPECT_NE(first.find("Page count: 2500"), std::string::npos) << first;
  EXPECT_NE(first.find("Only the sizes of the first 1000 pages are shown."), std::string::npos) << first;
  EXPECT_EQ(first.find("Pages: 1201"), std::string::npos) << "A4 pages lie beyond the first 1000";
  EXPECT_EQ(second.find("Only the sizes"), std::string::npos) << second;
  EXPECT_NE(second.find("Pages: 1201-1300"), std::string::npos) << second;
}

// Each run of sizes gives two lines, its pages and its size, so two runs make four lines and three
// make six, the smallest report shown as a list.
TEST_F(FileInfo, ReportsOfSixLinesBecomeAListAndFewerATextBlock) {
  const std::string a = "<< /MediaBox [0 0 612 792] >>", b = "<< /MediaBox [0 0 595 842] >>",
                    c = "<< /MediaBox [0 0 300 300] >>";
  struct Case {
    const char* name;
    std::vector<std::string> pages;
    bool list;
  } cases[] = {{"two runs, four lines", {a, b}, false}, {"three runs, six lines", {a, b, c}, true}};
  for (const Case& k : cases) {
    std::vector<FixturePage> pages;
    for (const std::string& dict : k.pages) pages.push_back(PageOf(dict));
    const std::string path = Pdf("lines.pdf", pages);
    // Starts as the wrong answer, so the case fails if the window never opens and the handler
    // never sets it.
    bool list = !k.list;
    WhenModalOpens([&](ZvCtlCocoaWindow* w) {
      list = HasList(w);
      Click(ButtonTitled(w, "OK"));
    });
    RunModalFileInfoDialogOnPathnameUtf8(path.c_str(), "Heading", nullptr);
    FlushDeletes();
    EXPECT_EQ(list, k.list) << k.name;
  }
}

// A copy of the file whose catalog has an AcroForm with an XFA entry.
std::string MakeDesignerForm(const std::string& from, const std::string& to) {
  DocPtr doc = OpenPdf(from);
  CosDoc cos = PDDocGetCosDoc(doc.get());
  // New objects are made in the document that will hold them. The arrays stay empty because the
  // presence of the XFA key is what marks the form; the result is saved under another path,
  // leaving the source file as it was.
  CosObj form = CosNewDict(cos, false, 2);
  CosDictPut(form, ASAtomFromString("XFA"), CosNewArray(cos, false, 1));
  CosDictPut(form, ASAtomFromString("Fields"), CosNewArray(cos, false, 1));
  CosDictPut(CosDocGetRoot(cos), ASAtomFromString("AcroForm"), form);
  SavePdf(doc.get(), to);
  return to;
}

TEST_F(FileInfo, ProtectedDesignerAndUnreadableFilesSayWhy) {
  const std::string plain = Pdf("plain.pdf", {PageOf("<< /MediaBox [0 0 612 792] >>")});
  const std::string locked = folder_ + "/locked.pdf";
  // The user password is empty, so the file opens without a prompt, while --modify=none withholds
  // the right to change it. The case thus tests the permission, not a missing password.
  ASSERT_EQ(RunCommand("qpdf --encrypt '' owner 256 --modify=none -- '" + plain + "' '" + locked + "'"), 0);
  const std::string designer = MakeDesignerForm(plain, folder_ + "/designer.pdf");
  struct Case {
    std::string path;
    const char* expected;
  } cases[] = {{locked, "This document is protected"},
               {designer, "This document is a designer form"},
               {folder_ + "/missing.pdf", "Cannot open file"}};
  for (const Case& c : cases) {
    std::string text;
    WhenModalOpens([&](ZvCtlCocoaWindow* w) {
      text = WindowText(w);
      Click(ButtonTitled(w, "OK"));
    });
    RunModalFileInfoDialogOnPathnameUtf8(c.path.c_str(), nullptr, nullptr);
    FlushDeletes();
    EXPECT_NE(text.find(c.expected), std::string::npos) << c.path << ": " << text;
    EXPECT_EQ(text.find("Page size"), std::string::npos) << "no report for " << c.path;
    // The path is shown even for the file that does not exist, so the user can tell which file the
    // message is about.
    EXPECT_NE(text.find("File: " + c.path), std::string::npos) << text;
  }
}

std::vector<std::string> Items(QComboBox* combo) {
  std::vector<std::string> items;
  for (int i = 0; i < combo->count(); ++i) items.push_back(combo->itemText(i).toStdString());
  return items;
}

// A dialog with one file list, shown modeless.
struct ListDialog {
  // Members are destroyed in reverse order, so data goes before the values and the dialog it was
  // connected to. Keep this order when adding members.
  ZvCtlDialogPtr dialog{ZvCtlNewDialog("Files", 0)};
  ZvCabPtr values{ZvCabNewInner()};
  ZvCtlDataPtr data;
  SMacDialogInfo* window = nullptr;
  QComboBox* combo = nullptr;
  ListDialog(bool xml, const char* listName) {
    if (xml) {
      ZvCtlNewXMLFileListMruElem(dialog.get(), nullptr, 0, "File", 0, nullptr, nullptr);
    } else {
      // A null listName selects the general file list, the one FileListMru() answers.
      ZvCtlNewFileListMruElem(dialog.get(), nullptr, 0, "File", 0, listName, nullptr, nullptr);
    }
    // The element has to be in the dialog before the data is created from it, and the export cab
    // set before the window opens; only then is there a combo box to find.
    data.reset(ZvCtlCreateData(dialog.get()));
    ZvCtlDataSetExportCab(data.get(), values.get(), nullptr);
    window = ZvCtlPlatformTestModeless(data.get(), nullptr);
    combo = FindWidget<QComboBox>(data.get(), "File");
  }
  ~ListDialog() {
    // Closes the window while data is still alive, as the members are released only after this
    // body has run.
    if (window != nullptr) ZvCtlTerminateDialog(window, data.get(), 0);
  }
  std::string Stored() {
    // Copies the controls' present state into values first; without it the read would miss the
    // latest choice. "(none)" keeps a missing entry distinct from an empty path.
    ZvCtlStoreElementsToCab(window, data.get(), false);
    const char* file = ZvCabGetString(values.get(), "File");
    return file ? file : "(none)";
  }
  void Choose(int index) {
    // Qt emits activated only for a user's choice, not for setCurrentIndex, so the signal is sent
    // by hand to set off what a real pick would, such as Browse.
    combo->setCurrentIndex(index);
    emit combo->activated(index);
  }
};

TEST_F(FileInfo, BrowseCancelledKeepsTheFirstEntryAndBrowseIsNeverStored) {
  {
    // An empty list offers Browse alone: a cancelled Browse leaves it
    // selected, and storing then stores an empty path.
    ListDialog d(false, "MRU:File");
    ASSERT_NE(d.combo, nullptr);
    EXPECT_EQ(Items(d.combo), (std::vector<std::string>{"Browse..."}));
    d.Choose(0);
    EXPECT_EQ(d.combo->currentIndex(), 0);
    EXPECT_EQ(d.Stored(), "");
  }
  // The newest entry goes in front, so adding b and then a gives a at 0, b at 1 and Browse at 2.
  StringMruAddString(FileListMru(), "/old/b.pdf");
  StringMruAddString(FileListMru(), "/old/a.pdf");
  ListDialog d(false, nullptr);
  ASSERT_NE(d.combo, nullptr);
  ASSERT_EQ(d.combo->count(), 3);
  // No panel answer queued: the open panel is cancelled.
  d.Choose(2);
  EXPECT_EQ(d.combo->currentIndex(), 0);
  EXPECT_EQ(d.Stored(), "/old/a.pdf");
  // A file chosen with Browse goes in front and is selected.
  const std::string chosen = Pdf("chosen.pdf", {PageOf("<< /MediaBox [0 0 612 792] >>")});
  // Queued before Browse is chosen, so that the open panel finds its answer waiting. Browse is
  // still at index 2, because the cancelled attempt added nothing.
  zvhost::HostQueuePromptAnswer(zvhost::PromptAnswer{"Open", {{"file", chosen}}});
  d.Choose(2);
  EXPECT_EQ(d.combo->currentIndex(), 0);
  EXPECT_EQ(d.Stored(), chosen);
  EXPECT_EQ(StringMruGetString(FileListMru(), 0), chosen);
}

TEST_F(FileInfo, RecentListsKeepTenEntriesInTheMainStore) {
  // Twelve are added and ten kept: 11.xml down to 2.xml, with 0.xml and 1.xml dropped. In the
  // store they take keys 0 to 9, and the pull-down counts 11 with Browse.
  for (int i = 0; i < 12; ++i) StringMruAddString(XMLFileListMru(), ("/lists/" + std::to_string(i) + ".xml").c_str());
  StringMruAddString(DataSourceListMru(), "/data/source.csv");
  EXPECT_EQ(StringMruCurrentEntries(XMLFileListMru()), 10);
  EXPECT_STREQ(StringMruGetString(XMLFileListMru(), 0), "/lists/11.xml");
  SZvCab* stored = ZvCabPersistGetCabRead(VFMainPersist(), "MRU:XMLFile");
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(ZvCabArrayMaxKey(stored), 9);
  // The cab read from the store belongs to the caller and has to be destroyed here.
  ZvCabDestroy(stored);
  // The lists are separate: the data-source list does not show PDF files.
  ListDialog d(false, "MRU:DataSource");
  ASSERT_NE(d.combo, nullptr);
  EXPECT_EQ(Items(d.combo), (std::vector<std::string>{"/data/source.csv", "Browse..."}));
  ListDialog x(true, nullptr);
  EXPECT_EQ(x.combo->count(), 11);
}

TEST_F(FileInfo, InformationNeedsAChosenFile) {
  ZvCabPtr collected(ZvCabNewInner());
  SAutoMessageState saved;
  SaveAutoMessageState(&saved);
  AutoMessageSetZvCabListDest(collected.get(), 1);
  ListDialog d(false, nullptr);
  FileListMruElemInfoClick(d.window, "File");
  // Restored before the first ASSERT, which would leave the test at once and keep messages
  // directed at a cab that is about to be destroyed.
  RestoreAutoMessageState(&saved);
  const char* text = ZvCabGetString(ZvCabArrayGetCab(collected.get(), 0), "S");
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, "Choose a file first.");
}

}  // namespace
