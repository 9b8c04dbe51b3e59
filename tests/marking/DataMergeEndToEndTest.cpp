// The data merge command end to end in pdfhost headless, through its wizard
// and field dialog: records onto the document's own pages (row i on page i),
// the page-count refusal on Finish, master copies into a new document, the
// peel-off of every merged text, and pictures of the dialogs. (The new
// document's title is checked in-process, DataMergeEngineTest.)
#include <gtest/gtest.h>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ImposeTestSupport.h"
#include "DataMergeTestSupport.h"
#include "PdfTestSupport.h"
#include "core/cabinet/ZvCabArray.h"
#include "core/messages/MessageTable.h"
#include "core/xml/ZvCabXML.h"

namespace {

class DataMergeEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override { UseEnglishMessages(); }
};

constexpr char kOpenDataMerge[] = "menu VELM:FolidorPlus5:VariableData\n";

// The wizard's answers: the mode page, the data file chosen with Browse,
// one simple-text field on column Name, then Finish.
std::string WizardSteps(const std::string& mode, const std::string& data, const std::string& extra = "") {
  return std::string(kOpenDataMerge) + "answer Next " + mode + "\n" + "answer Next File=Browse...\n" +
         "answer Open file=" + data + "\n" + "answer \"Add text...\"\n" + "answer OK FieldName=Name\n" + extra +
         "answer Finish\n";
}

TEST_F(DataMergeEndToEnd, ExistingPagesThenPeelOff) {
  const std::string folder = TestFolder("DataMergeE2EExisting");
  MakeNumberedPdf(folder + "/in.pdf", 3, 300, 400);
  std::ofstream(folder + "/data.csv") << "Name,Town\nAda,Bern\nBo,Ulm\nCy,Rom\n";
  const ScriptRun run = RunImposition(folder, WizardSteps("MasterMode=Existing NewDoc=0", folder + "/data.csv"));
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_TRUE(QpdfCheck(run.result));
  const char* names[] = {"Ada", "Bo", "Cy"};
  for (int page = 1; page <= 3; ++page)
    EXPECT_NE(PageText(run.result, page).find(names[page - 1]), std::string::npos) << page;
  ZvCabPtr record = ExpectOneHistoryRecord(run.result, "VariableData");
  ASSERT_TRUE(record);
  const char* group = ZvCabGetString(record.get(), "Result:GroupID");
  ASSERT_NE(group, nullptr);
  // Every merged text opens with the class and the run's group.
  for (int page = 1; page <= 3; ++page)
    EXPECT_NE(PageContentText(run.result, page)
                  .find("/VELM_mergetext<</Class(DataMerge)/GroupID(" + std::string(group) + ")>>BDC"),
              std::string::npos)
        << page;

  // Peel-off removes every merged text.
  std::filesystem::rename(run.result, folder + "/in.pdf");
  const ScriptRun peeled =
      RunImposition(folder, "menu VELM:FolidorPlus5:LastTabbedDialog\nanswer OK .E1=3\nanswer OK\n");
  ASSERT_EQ(peeled.status, 0) << peeled.output;
  EXPECT_TRUE(QpdfCheck(peeled.result));
  for (int page = 1; page <= 3; ++page) {
    EXPECT_EQ(PageContentText(peeled.result, page).find("VELM_mergetext"), std::string::npos) << page;
    EXPECT_EQ(PageText(peeled.result, page).find(names[page - 1]), std::string::npos) << page;
  }
}

TEST_F(DataMergeEndToEnd, TooManyPagesIsRefusedOnFinish) {
  const std::string folder = TestFolder("DataMergeE2EFour");
  MakeNumberedPdf(folder + "/in.pdf", 4, 300, 400);
  std::ofstream(folder + "/data.csv") << "Name,Town\nAda,Bern\nBo,Ulm\nCy,Rom\n";
  const std::string before = PageContentText(folder + "/in.pdf", 1);
  const ScriptRun run = RunImposition(folder, WizardSteps("MasterMode=Existing NewDoc=0", folder + "/data.csv"));
  EXPECT_NE(run.status, 0);
  EXPECT_NE(run.output.find(FormatSystemMessage("datamerge.err.15", {4, 3, 3, 1})), std::string::npos) << run.output;
  EXPECT_EQ(PageContentText(folder + "/in.pdf", 1), before);
}

TEST_F(DataMergeEndToEnd, MasterCopiesGoIntoANewDocument) {
  const std::string folder = TestFolder("DataMergeE2EMaster");
  MakeNumberedPdf(folder + "/in.pdf", 1, 300, 400);
  std::string rows = "Name\n";
  for (int i = 1; i <= 50; ++i) rows += "Person" + std::to_string(i) + "\n";
  std::ofstream(folder + "/data.csv") << rows;
  const std::string before = PageContentText(folder + "/in.pdf", 1);
  const ScriptRun run = RunImposition(folder, WizardSteps("MasterMode=Master NewDoc=1", folder + "/data.csv"));
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_TRUE(QpdfCheck(run.result));
  ASSERT_EQ(PageCount(run.result), 50);
  EXPECT_NE(PageText(run.result, 1).find("Person1\n"), std::string::npos);
  EXPECT_NE(PageText(run.result, 50).find("Person50"), std::string::npos);
  // Each copy of the master page tells the record it holds.
  QPDF merged;
  merged.processFile(run.result.c_str());
  std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(merged).getAllPages();
  for (int page : {1, 2, 50})
    EXPECT_EQ(pages[page - 1].getObjectHandle().getKey("/VELM_mergerecord").getIntValueAsInt(), page) << page;
  EXPECT_EQ(PageContentText(folder + "/in.pdf", 1), before);
  EXPECT_EQ(PageCount(folder + "/in.pdf"), 1);
}

// A page-number field: the data file's Page column names pages of art.pdf,
// which the recent PDF files list (the host's open panel cannot be answered
// from inside the field dialog's answer) offers first.
std::string PageFieldSteps(const std::string& folder) {
  std::filesystem::create_directories(folder + "/config/Velmar/Preferences");
  ZvCabPtr settings(ZvCabNewInner());
  SZvCab* recent = ZvCabNewInner();
  ZvCabArrayInsertStringCopy(recent, 0, (folder + "/art.pdf").c_str());
  ZvCabPutCab(settings.get(), "MRU:File", recent);
  std::ofstream(folder + "/config/Velmar/Preferences/vfplus5.xml") << ZvCabToXMLString(settings.get());
  return std::string(kOpenDataMerge) + "answer Next MasterMode=Existing NewDoc=0\nanswer Next File=Browse...\n" +
         "answer Open file=" + folder + "/data.csv\nanswer \"Add text...\"\n" +
         "answer OK \"FieldMode=Page of a PDF file\" PageFieldName=Page Path=0\nanswer Finish\n";
}

// A ragged data file (rows with more fields than the column names) is
// accepted, and the wizard's data summary says how many rows were cut.
TEST_F(DataMergeEndToEnd, TheWizardSaysHowManyRowsWereCut) {
  const std::string folder = TestFolder("DataMergeE2ERagged");
  MakeNumberedPdf(folder + "/in.pdf", 1, 300, 400);
  std::ofstream(folder + "/data.csv") << "Name,Town\nAda,Bern,3000\nBo,Ulm\nCy,Graz,8010,AT\n";
  const ScriptRun run = RunImposition(
      folder, std::string(kOpenDataMerge) +
                  "answer Next MasterMode=Existing NewDoc=0\nanswer - File=Browse...\nanswer Open file=" + folder +
                  "/data.csv\nwindows\nanswer Cancel\n");
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find(FormatSystemMessage("dlg.datamerge2.cutrows", {2})), std::string::npos) << run.output;
}

// A data file that cannot be used is refused on Next with the reason the
// page shows, not only that it could not be read.
TEST_F(DataMergeEndToEnd, TheDataFileAlertSaysWhy) {
  struct Case {
    const char* name;
    std::string bytes, reason;
  } cases[] = {
      {"header", "Name,Town\n", GetSystemMessage("datamerge.err.28")},
      {"quote", "Name,Town\nAda,\"Bern\nBo,Ulm\n", FormatSystemMessage("datamerge.err.31", {2})},
      {"empty", "", GetSystemMessage("datamerge.err.26")},
      {"pdf", "%PDF-1.4\n1 0 obj\n<<>>\nendobj\ntrailer\n<<>>\n%%EOF\n", GetSystemMessage("datamerge.err.20")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string folder = TestFolder(std::string("DataMergeE2EAlert") + c.name);
    MakeNumberedPdf(folder + "/in.pdf", 1, 300, 400);
    std::ofstream(folder + "/data.csv", std::ios::binary) << c.bytes;
    const ScriptRun run = RunImposition(folder, std::string(kOpenDataMerge) +
                                                    "answer Next MasterMode=Existing NewDoc=0\nanswer Next "
                                                    "File=Browse...\nanswer Open file=" +
                                                    folder + "/data.csv\n");
    EXPECT_NE(run.status, 0);
    const std::string alert = FormatSystemMessage("dlg.datamerge2.err.reason", {c.reason.c_str()});
    EXPECT_NE(run.output.find(alert), std::string::npos) << run.output;
  }
}

// Page 2 opened with a remembered data file shows that file's summary at
// once, or the reason it cannot be used, before anything is changed.
TEST_F(DataMergeEndToEnd, TheDataFilePageOpensWithTheRememberedFilesFeedback) {
  struct Case {
    const char* name;
    std::string bytes, feedback;
  } cases[] = {
      {"readable", "Name,Town\nAda,Bern\nBo,Ulm\n", FormatSystemMessage("dlg.datamerge2.20", {2, 2}) + "Name"},
      {"empty", "", GetSystemMessage("datamerge.err.26")},
      {"norecords", "Name,Town\n", GetSystemMessage("datamerge.err.28")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string folder = TestFolder(std::string("DataMergeE2ERemembered") + c.name);
    MakeNumberedPdf(folder + "/in.pdf", 1, 300, 400);
    std::ofstream(folder + "/data.csv", std::ios::binary) << c.bytes;
    std::filesystem::create_directories(folder + "/config/Velmar/Preferences");
    ZvCabPtr settings(ZvCabNewInner());
    ZvCabPutStringCopy(settings.get(), "Last:VariableData:File", (folder + "/data.csv").c_str());
    std::ofstream(folder + "/config/Velmar/Preferences/vfplus5.xml") << ZvCabToXMLString(settings.get());
    const ScriptRun run = RunImposition(
        folder, std::string(kOpenDataMerge) + "answer Next MasterMode=Existing NewDoc=0\nwindows\nanswer Cancel\n");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find(c.feedback), std::string::npos) << run.output;
  }
}

// Page 1 enables only the options of the chosen mode: the master's page
// count while copies of a master are made, the pages per record and their
// check while the document's own pages are used.
TEST_F(DataMergeEndToEnd, TheModePageEnablesOnlyTheChosenModesOptions) {
  const std::string folder = TestFolder("DataMergeE2EModeOptions");
  MakeNumberedPdf(folder + "/in.pdf", 1, 300, 400);
  const ScriptRun run = RunImposition(
      folder, std::string(kOpenDataMerge) +
                  "answer - MasterMode=Existing\nwindows\nanswer - MasterMode=Master\nwindows\nanswer Cancel\n");
  ASSERT_EQ(run.status, 0) << run.output;
  const std::size_t second = run.output.find("MasterMode", run.output.find("PagesPerRecord") + 1);
  ASSERT_NE(second, std::string::npos) << run.output;
  const std::string existing = run.output.substr(0, second), master = run.output.substr(second);
  // The line of an element in the `windows` listing, from its export key to its end.
  const auto line = [](const std::string& listing, const std::string& what) {
    const std::size_t at = listing.find(what);
    return at == std::string::npos ? std::string() : listing.substr(at, listing.find('\n', at) - at);
  };
  for (const char* option :
       {"SinglePageMaster \"The master document has one page\"", "PagesPerRecord", "CheckPageCount"}) {
    const bool ofMaster = std::string(option).rfind("SinglePageMaster", 0) == 0;
    EXPECT_EQ(line(existing, option).find("disabled") != std::string::npos, ofMaster) << line(existing, option);
    EXPECT_EQ(line(master, option).find("disabled") != std::string::npos, !ofMaster) << line(master, option);
  }
}

// The source page's feedback is shown whole, however many column names it
// lists (it was cut at 199 bytes).
TEST_F(DataMergeEndToEnd, TheFeedbackListsEveryColumnName) {
  const std::string folder = TestFolder("DataMergeE2ELongFeedback");
  MakeNumberedPdf(folder + "/in.pdf", 1, 300, 400);
  std::string names, row;
  for (int i = 1; i <= 20; ++i) {
    names += (i > 1 ? "," : "") + std::string("ARatherLongColumnName") + std::to_string(i);
    row += (i > 1 ? "," : "") + std::to_string(i);
  }
  std::ofstream(folder + "/data.csv") << names << "\n" << row << "\n";
  const ScriptRun run = RunImposition(
      folder, std::string(kOpenDataMerge) +
                  "answer Next MasterMode=Existing NewDoc=0\nanswer - File=Browse...\nanswer Open file=" + folder +
                  "/data.csv\nwindows\nanswer Cancel\n");
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("ARatherLongColumnName20"), std::string::npos) << run.output;
}

// The "PDF page" pane's information icon shows the chosen file's
// information; the field dialog stays open after it.
TEST_F(DataMergeEndToEnd, ThePagePanesInformationIconShowsTheFilesInformation) {
  const std::string folder = TestFolder("DataMergeE2EPageInfo");
  MakeNumberedPdf(folder + "/in.pdf", 1, 300, 400);
  MakeNumberedPdf(folder + "/art.pdf", 2, 120, 120);
  std::ofstream(folder + "/data.csv") << "Name,Page\nAda,1\n";
  std::string steps = PageFieldSteps(folder);
  // The data file's page, listed once the file is chosen.
  const std::string browse = "answer Next File=Browse...\nanswer Open file=" + folder + "/data.csv\n";
  steps.replace(steps.find(browse), browse.size(),
                "answer - File=Browse...\nanswer Open file=" + folder + "/data.csv\nwindows\nanswer Next\n");
  const std::string ok = "answer OK \"FieldMode=Page of a PDF file\" PageFieldName=Page Path=0\n";
  steps.replace(steps.find(ok), ok.size(),
                "answer Info \"FieldMode=Page of a PDF file\" PageFieldName=Page Path=0\n"
                "shot info.png\nwindows\nanswer OK\nanswer OK\n");
  const ScriptRun run = RunImposition(folder, steps);
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_TRUE(std::filesystem::exists(folder + "/info.png"));
  EXPECT_NE(
      run.output.find("\"" + std::string(GetSystemMessage("uifile.rpt.pagesize.bleed.file")) + folder + "/art.pdf\""),
      std::string::npos)
      << run.output;
  EXPECT_NE(run.output.find("Page count: 2"), std::string::npos) << run.output;
  // The tooltips: the PDF file's list and its icon point to the icon; the
  // wizard's data file list says what its file is for, never page sizes.
  const std::string pdfHint = GetSystemMessage("uifile.rpt.tooltip.i");
  EXPECT_NE(run.output.find("art.pdf" + pdfHint), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("data.csv" + std::string(GetSystemMessage("uifile.rpt.tooltip.data"))), std::string::npos)
      << run.output;
  EXPECT_EQ(run.output.find("data.csv" + pdfHint), std::string::npos) << run.output;
}

TEST_F(DataMergeEndToEnd, PagesOfAnotherFileByPageNumber) {
  const std::string folder = TestFolder("DataMergeE2EPages");
  MakeNumberedPdf(folder + "/in.pdf", 3, 300, 400);
  MakeNumberedPdf(folder + "/art.pdf", 6, 120, 120);
  std::ofstream(folder + "/data.csv") << "Name,Page\nAda,3\nBo,0\nCy,5\n";
  const ScriptRun run = RunImposition(folder, PageFieldSteps(folder));
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_TRUE(QpdfCheck(run.result));
  // No inserted page is left; records 1 and 3 show art pages 3 and 5 beside
  // their own number, record 2 only its own.
  ASSERT_EQ(PageCount(run.result), 3);
  std::vector<std::vector<std::string>> words(3);
  for (const Word& w : WordsOf(run.result)) words[static_cast<size_t>(w.page - 1)].push_back(w.text);
  EXPECT_EQ(words, (std::vector<std::vector<std::string>>{{"3", "1"}, {"2"}, {"5", "3"}}));
  for (int page : {1, 3})
    EXPECT_NE(PageContentText(run.result, page).find("/Class(DataMerge)"), std::string::npos) << page;

  // A cell that is no page number stops the merge with a message that names it.
  std::ofstream(folder + "/data.csv") << "Name,Page\nAda,3\nBo,12a\nCy,5\n";
  const ScriptRun bad = RunImposition(folder, PageFieldSteps(folder));
  EXPECT_NE(bad.status, 0);
  EXPECT_NE(bad.output.find("Data merge error: bad page number '12a' from column Page, row 2"), std::string::npos)
      << bad.output;
}

// The field dialog's position shares the page numbers' offsets: the tip of
// its across label says a centred field stands that far right of the centre.
TEST_F(DataMergeEndToEnd, TheFieldsAcrossLabelSaysItMovesCentredTextFromTheCentre) {
  const std::string folder = TestFolder("DataMergeE2EAcrossTip");
  MakeNumberedPdf(folder + "/in.pdf", 1, 300, 400);
  std::ofstream(folder + "/data.csv") << "Name\nAda\n";
  const ScriptRun run = RunImposition(
      folder, std::string(kOpenDataMerge) +
                  "answer Next MasterMode=Existing NewDoc=0\nanswer - File=Browse...\nanswer Open file=" + folder +
                  "/data.csv\nanswer Next\nanswer \"Add text...\"\nwindows\nanswer Cancel\nanswer Cancel\n");
  ASSERT_EQ(run.status, 0) << run.output;
  const std::string label = std::string("\"") + GetSystemMessage("dlg.addnumbers.22") + "\"";
  const std::size_t at = run.output.find(label, run.output.find("window \"Data merge field\""));
  ASSERT_NE(at, std::string::npos) << run.output;
  const std::string line = run.output.substr(at, run.output.find('\n', at) - at);
  EXPECT_NE(line.find(std::string(" tip=\"") + GetSystemMessage("dlg.addnumbers.tip.across") + "\""), std::string::npos)
      << line;
}

TEST_F(DataMergeEndToEnd, DialogPictures) {
  const std::string folder = TestFolder("DataMergeE2EShots");
  MakeNumberedPdf(folder + "/in.pdf", 3, 300, 400);
  std::ofstream(folder + "/data.csv") << "Name,Town\nAda Lovelace,Bern\nBo,Ulm\nCy,Rom\n";
  const std::string steps =
      std::string(kOpenDataMerge) + "shot merge-1.png\nanswer Next MasterMode=Existing NewDoc=0\n" +
      "answer \"@Data merge: data file\" - File=Browse...\nanswer Open file=" + folder + "/data.csv\n" +
      "shot merge-2.png\nanswer Next\nanswer \"Add text...\"\nshot merge-field.png\n" +
      "answer \"@Data merge field\" - \"FieldMode=Page of a PDF file\"\n" + "shot merge-field-page.png\n" +
      "answer OK \"FieldMode=Simple text\" FieldName=Name\nshot merge-3.png\nanswer Finish\n";
  const ScriptRun run = RunImposition(folder, steps);
  ASSERT_EQ(run.status, 0) << run.output;
  for (const char* shot : {"merge-1.png", "merge-2.png", "merge-field.png", "merge-field-page.png", "merge-3.png"})
    ExpectPicture(folder + "/" + shot);
}

}  // namespace
