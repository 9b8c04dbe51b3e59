// The data merge engine in-process on documents and data files the tests
// write: records onto existing pages and onto master copies, the page-count
// checks (also a master of no pages), blank records, the page-number cells of
// PDF page fields, the marks peel-off finds, the field summaries and the
// command's describer.
#include <gmock/gmock.h>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "ImposeTestSupport.h"
#include "MarkingTestSupport.h"
#include "DataMergeTestSupport.h"
#include "PdfTestSupport.h"
#include "../shell/ShellTestSupport.h"
#include "core/cabinet/ZvCabArrayIndex.h"
#include "core/glue/Holders.h"
#include "core/glue/ViewGlue.h"
#include "core/cabinet/ZvCab.h"
#include "core/cabinet/ZvCabArray.h"
#include "core/messages/MessageTable.h"
#include "core/platform/ZvSystemInfo.h"
#include "dialogs/status/StatusBox.h"
#include "engine/PageMerge.h"
#include "host/HostControl.h"
#include "host/api/HostException.h"
#include "marking/StickOnText.h"
#include "marking/DataMergeCommand.h"
#include "marking/DataMergeEngine.h"
#include "marking/DataMergeFiles.h"
#include "marking/DataMergeSource.h"
#include "pdf/CosCopy.h"
#include "tests/imposition/ShuffleTestSupport.h"
#include "tests/support/HeapPeak.h"

namespace {

class DataMergeEngine : public ::testing::Test {
 protected:
  void SetUp() override {
    UseEnglishMessages();
    folder_ = TestFolder("DataMergeEngine");
  }

  std::string WriteData(const std::string& name, const std::string& bytes) {
    const std::string path = folder_ + "/" + name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  // A simple-text field of the column in Times-Roman at the alignment.
  static SZvCab* SimpleTextField(const char* column, const char* align) {
    SZvCab* field = ZvCabNewInner();
    ZvCabPutAtom(field, "FieldMode", ASAtomFromString("SimpleText"));
    ZvCabPutStringCopy(field, "FieldName", column);
    ZvCabPutAtom(field, "Font", ASAtomFromString("TR"));
    ZvCabPutAtom(field, "Align", ASAtomFromString(align));
    return field;
  }

  // Parameters of one simple-text field on column Name.
  ZvCabPtr Params(const std::string& data, const char* mode = "Existing") {
    ZvCabPtr params(ZvCabNewInner());
    ZvCabPutStringCopy(params.get(), "File", data.c_str());
    ZvCabPutAtom(params.get(), "MasterMode", ASAtomFromString(mode));
    SZvCab* fields = ZvCabNewInner();
    ZvCabArrayPutCab(fields, 0, SimpleTextField("Name", "TL"));
    ZvCabPutCab(params.get(), "Fields", fields);
    return params;
  }

  // Parameters of one text block, 200 x 100 and without items yet, on a data
  // file whose records need not match the page count; *field is its field.
  ZvCabPtr BlockParams(const std::string& data, SZvCab** field) {
    ZvCabPtr params = Params(data);
    ZvCabPutBool(params.get(), "CheckPageCount", false);
    *field = ZvCabArrayGetCab(ZvCabGetCab(params.get(), "Fields"), 0);
    ZvCabPutAtom(*field, "FieldMode", ASAtomFromString("TextBlock"));
    ZvCabPutDouble(*field, "BlockWidth", 200);
    ZvCabPutDouble(*field, "BlockHeight", 100);
    return params;
  }

  // Runs the merge on a fresh numbered document of count pages and saves it;
  // answers the result's path (empty when the merge failed; *message then
  // holds why).
  std::string Merge(int count, SZvCab* params, std::string* message, const std::string& name = "out.pdf") {
    const std::string in = MakeNumberedTextPdf(folder_ + "/in.pdf", count, 300, 400);
    DocPtr doc = OpenPdf(in);
    SPageMergeInfo* merge = NewPageMergeInfo();
    PageMergeSetBDCExtra(merge, "/Class(DataMerge) /GroupID(g1)");
    char text[1000] = "";
    const bool done = PerformDataMergeOnPDDoc(doc.get(), params, false, merge, text, sizeof text);
    DestroyPageMergeInfo(merge);
    *message = text;
    const std::string out = folder_ + "/" + name;
    SavePdf(doc.get(), out);
    return done ? out : std::string();
  }

  std::string folder_;
};

TEST_F(DataMergeEngine, ExistingPagesTakeOneRecordEach) {
  const std::string data = WriteData("three.csv", "Name,Town\nAda,Bern\nBo,Ulm\nCy,Rom\n");
  ZvCabPtr params = Params(data);
  std::string message;
  const std::string out = Merge(3, params.get(), &message);
  ASSERT_FALSE(out.empty()) << message;
  EXPECT_TRUE(QpdfCheck(out));
  const char* names[] = {"Ada", "Bo", "Cy"};
  for (int page = 1; page <= 3; ++page) {
    EXPECT_NE(PageText(out, page).find(names[page - 1]), std::string::npos) << page;
    const std::string content = PageContentText(out, page);
    EXPECT_NE(content.find("/VELM_mergetext"), std::string::npos) << page;
    EXPECT_NE(content.find("<</Class(DataMerge) /GroupID(g1)>>BDC"), std::string::npos) << content;
  }
  // Four pages for three records of one page: refused, nothing changes.
  const std::string before = PageContentText(folder_ + "/in.pdf", 4);
  EXPECT_TRUE(Merge(4, params.get(), &message, "four.pdf").empty());
  EXPECT_EQ(message, FormatSystemMessage("datamerge.err.15", {4, 3, 3, 1}));
  for (int page = 1; page <= 4; ++page)
    EXPECT_EQ(PageContentText(folder_ + "/four.pdf", page).find("VELM_mergetext"), std::string::npos);
  // Without the check the fourth page stays untouched.
  ZvCabPutBool(params.get(), "CheckPageCount", false);
  const std::string unchecked = Merge(4, params.get(), &message, "unchecked.pdf");
  ASSERT_FALSE(unchecked.empty()) << message;
  EXPECT_NE(PageText(unchecked, 3).find("Cy"), std::string::npos);
  EXPECT_EQ(PageContentText(unchecked, 4).find("VELM_mergetext"), std::string::npos);
}

TEST_F(DataMergeEngine, BlankRecordsAndPagesPerRecord) {
  // Ten rows, two blank in the used column, two pages each: 16 pages needed.
  std::string rows = "Name,Other\n";
  for (int i = 1; i <= 10; ++i) rows += (i == 4 || i == 7 ? std::string("  ") : "N" + std::to_string(i)) + ",x\n";
  const std::string data = WriteData("ten.csv", rows);
  ZvCabPtr params = Params(data);
  ZvCabPutInt(params.get(), "PagesPerRecord", 2);
  ZvDataSourcePtr source(NewZvDataSource());
  char text[200] = "";
  ASSERT_TRUE(ZvDataSourceDefineFromFileName(source.get(), kZvDataSourceCSV, kZvDataSourceUnicode, data.c_str(), text,
                                             sizeof text));
  ASSERT_TRUE(ZvDataSourceParse(source.get(), text, sizeof text));
  EXPECT_EQ(ZvDataSourceCountRowsBlankForParams(source.get(), params.get()), 2);
  EXPECT_TRUE(DataMergeCheckDocumentPageCount(source.get(), params.get(), nullptr, 16, true, text, sizeof text));
  EXPECT_FALSE(DataMergeCheckDocumentPageCount(source.get(), params.get(), nullptr, 20, true, text, sizeof text));
  EXPECT_EQ(std::string(text), FormatSystemMessage("datamerge.err.15", {20, 16, 10, 2}));
  std::string message;
  ZvCabPutInt(ZvCabArrayGetCab(ZvCabGetCab(params.get(), "Fields"), 0), "TargetPage", 2);
  const std::string out = Merge(16, params.get(), &message);
  ASSERT_FALSE(out.empty()) << message;
  // Record 5 (after the blank 4th) lands on the second page of the fourth pair.
  EXPECT_NE(PageText(out, 8).find("N5"), std::string::npos);
  EXPECT_EQ(PageText(out, 7).find("N5"), std::string::npos);
  // Target page 3 of two-page records is refused at the first record.
  ZvCabPutInt(ZvCabArrayGetCab(ZvCabGetCab(params.get(), "Fields"), 0), "TargetPage", 3);
  EXPECT_TRUE(Merge(16, params.get(), &message, "bad.pdf").empty());
  EXPECT_EQ(message, FormatSystemMessage("datamerge.err.12", {1, 2, 3}));
  // Every used cell blank: nothing to merge.
  const std::string blank = WriteData("blank.csv", "Name,Other\n ,a\n,b\n");
  ZvCabPtr none = Params(blank);
  EXPECT_TRUE(Merge(2, none.get(), &message, "none.pdf").empty());
  EXPECT_EQ(message, GetSystemMessage("datamerge.err.19"));
}

// Without the page-count check, records beyond the document's last page are
// not printed and the run says how many (a blank record among them is
// skipped, not counted).
TEST_F(DataMergeEngine, RecordsBeyondTheLastPageAreCounted) {
  const std::string data = WriteData("six.csv", "Name,Town\nAda,a\nBo,b\nCy,c\n ,d\nDi,e\nEd,f\n");
  ZvCabPtr params = Params(data);
  ZvCabPutBool(params.get(), "CheckPageCount", false);
  std::string message;
  const std::string out = Merge(3, params.get(), &message);
  ASSERT_FALSE(out.empty()) << message;
  EXPECT_NE(PageText(out, 3).find("Cy"), std::string::npos);
  EXPECT_EQ(message, FormatSystemMessage("datamerge.note.unprinted", {2, 3}));
  // Every record printed: only the blank one is reported, as skipped.
  ASSERT_FALSE(Merge(5, params.get(), &message, "five.pdf").empty()) << message;
  EXPECT_EQ(message, FormatSystemMessage("datamerge.note.skipped", {1}));
}

// Pages per record near the int limit (a stored value the command's check
// refuses; the engine reached past it) are counted in 64 bits behind the
// pages a file field inserts first: the first record is printed and the run
// says the rest were not, instead of the page count wrapping around.
TEST_F(DataMergeEngine, PagesPerRecordNearTheIntLimitEndThePagesAfterTheFirstRecord) {
  const std::string data = WriteData("art.csv", "Name,Art\nAda,1\nBo,2\nCy,1\n");
  const std::string art = MakeNumberedTextPdf(folder_ + "/art.pdf", 2, 100, 100);
  ZvCabPtr params = Params(data);
  ZvCabPutBool(params.get(), "CheckPageCount", false);
  ZvCabPutInt(params.get(), "PagesPerRecord", 2147483647);
  SZvCab* field = ZvCabNewInner();
  ZvCabPutAtom(field, "FieldMode", ASAtomFromString("PDFByPageNumber"));
  ZvCabPutStringCopy(field, "PageFieldName", "Art");
  ZvCabPutStringCopy(field, "Path", art.c_str());
  ZvCabArrayPutCab(ZvCabGetCab(params.get(), "Fields"), 1, field);
  std::string message;
  const std::string out = Merge(3, params.get(), &message);
  ASSERT_FALSE(out.empty()) << message;
  EXPECT_NE(PageText(out, 1).find("Ada"), std::string::npos);
  EXPECT_EQ(PageText(out, 2).find("Bo"), std::string::npos);
  EXPECT_EQ(message, FormatSystemMessage("datamerge.note.unprinted", {2, 3}));
}

// A field whose text runs off its page is asked about before anything
// changes, with stick-on text's question; "no" stops the run silently.
TEST_F(DataMergeEngine, TextRunningOffAPageIsAskedAboutBeforeTheRun) {
  const std::string data =
      WriteData("wide.csv", "Name\nShort\nA line of text far too wide for a page three hundred points across\n");
  for (const int answer : {0, 1}) {
    SCOPED_TRACE(answer);
    ZvCabPtr params = Params(data);
    AlertAnswers answers(answer);
    std::string message;
    const std::string out = Merge(2, params.get(), &message, "wide" + std::to_string(answer) + ".pdf");
    ASSERT_EQ(answers.Texts().size(), 1u);
    EXPECT_EQ(answers.Texts()[0], "The text runs off the edge of page 2. Stick it on anyway?");
    EXPECT_EQ(message, "");
    EXPECT_EQ(out.empty(), answer == 0);
    const std::string saved = folder_ + "/wide" + std::to_string(answer) + ".pdf";
    EXPECT_EQ(PageContentText(saved, 1).find("VELM_mergetext") != std::string::npos, answer == 1);
  }
}

// Each record's text is measured against its own page's size, read once per
// page: on pages of different widths the question names the narrow page,
// whichever of the two comes first.
TEST_F(DataMergeEngine, TextsAreMeasuredOnTheirOwnPagesSize) {
  const std::string data =
      WriteData("two.csv", "Name\nA line about two hundred points wide\nA line about two hundred points wide\n");
  for (const bool narrowFirst : {false, true}) {
    SCOPED_TRACE(narrowFirst);
    const FixturePage wide{"<< /MediaBox [0 0 600 400] >>", {"0 g"}};
    const FixturePage narrow{"<< /MediaBox [0 0 150 400] >>", {"0 g"}};
    DocPtr doc = OpenPdf(
        MakeFixturePdf(folder_ + "/mixed.pdf", narrowFirst ? std::vector{narrow, wide} : std::vector{wide, narrow}));
    ZvCabPtr params = Params(data);
    AlertAnswers answers(0);
    PageMergeInfoPtr merge(NewPageMergeInfo());
    char text[1000] = "";
    EXPECT_FALSE(PerformDataMergeOnPDDoc(doc.get(), params.get(), false, merge.get(), text, sizeof text));
    ASSERT_EQ(answers.Texts().size(), 1u);
    EXPECT_EQ(answers.Texts()[0],
              std::string("The text runs off the edge of page ") + (narrowFirst ? "1" : "2") + ". Stick it on anyway?");
  }
}

// A record is blank only when every cell the fields print is blank: three
// tickets with one empty printed cell each still give three cards; a record
// whose printed cells are all empty is skipped (though another column holds
// data), and the run says how many were.
TEST_F(DataMergeEngine, SkippedRecordsAreThoseWithEveryPrintedCellBlankAndAreCounted) {
  const std::string data = WriteData("tickets.csv", "Name,Seat,Note\nAda,,vip\n,12,\nCy,14,\n,,paid\n");
  ZvCabPtr params = Params(data, "Master");
  ZvCabArrayPutCab(ZvCabGetCab(params.get(), "Fields"), 1, SimpleTextField("Seat", "BR"));
  std::string message;
  const std::string out = Merge(1, params.get(), &message);
  ASSERT_FALSE(out.empty()) << message;
  ASSERT_EQ(PageCount(out), 3);
  EXPECT_NE(PageText(out, 1).find("Ada"), std::string::npos);
  EXPECT_NE(PageText(out, 2).find("12"), std::string::npos);
  EXPECT_NE(PageText(out, 3).find("Cy"), std::string::npos);
  EXPECT_EQ(message, FormatSystemMessage("datamerge.note.skipped", {1}));
  // Nothing skipped: no note.
  ZvCabPutBool(params.get(), "SkipBlankRecords", false);
  ASSERT_FALSE(Merge(1, params.get(), &message, "all.pdf").empty()) << message;
  EXPECT_EQ(PageCount(folder_ + "/all.pdf"), 4);
  EXPECT_EQ(message, "");
}

// Two merges in a row onto pages whose content ends under a flipped matrix
// (as cairo writes it), turned by /Rotate 0 and 90: both runs' texts stand
// upright at the displayed top left.
TEST_F(DataMergeEngine, SuccessiveMergesOnFlippedPagesStayUpright) {
  const std::string data = WriteData("two.csv", "Name\nAda\nBo\n");
  const std::string in = MakeFixturePdf(
      folder_ + "/flipped.pdf",
      {{"<< /MediaBox [0 0 300 400] >>", {"1 0 0 -1 0 400 cm q 0 0 1 rg 100 100 50 50 re f Q"}},
       {"<< /MediaBox [0 0 300 400] /Rotate 90 >>", {"1 0 0 -1 0 400 cm q 0 0 1 rg 100 100 50 50 re f Q"}}});
  DocPtr doc = OpenPdf(in);
  for (double yOff : {18.0, 60.0}) {
    ZvCabPtr params = Params(data);
    ZvCabPutDouble(ZvCabArrayGetCab(ZvCabGetCab(params.get(), "Fields"), 0), "YOff", yOff);
    PageMergeInfoPtr merge(NewPageMergeInfo());
    char text[1000] = "";
    ASSERT_TRUE(PerformDataMergeOnPDDoc(doc.get(), params.get(), false, merge.get(), text, sizeof text)) << text;
  }
  const std::string out = folder_ + "/flipped-out.pdf";
  SavePdf(doc.get(), out);
  for (int page = 1; page <= 2; ++page) {
    const std::map<std::string, Box> boxes = BoxesOfPage(out, page);
    const std::string name = page == 1 ? "Ada" : "Bo";
    ASSERT_EQ(boxes.count(name), 1u) << page;
    // Both runs wrote the same word: poppler keeps the last box it finds.
    EXPECT_NEAR(boxes.at(name).xMin, 18, 1) << page;
    EXPECT_LT(boxes.at(name).yMax, 80) << page;
  }
  // Each run's text once, upright, near the top: 18 and 60 points down.
  std::string out2;
  RunCommand("pdftotext -bbox '" + out + "' - | grep -c 'xMin=\"18.0'", &out2);
  EXPECT_EQ(std::atoi(out2.c_str()), 4) << out2;
}

TEST_F(DataMergeEngine, MasterCopiesPerRecord) {
  std::string rows = "Name\n";
  for (int i = 1; i <= 50; ++i) rows += "Person" + std::to_string(i) + "\n";
  const std::string data = WriteData("fifty.csv", rows);
  ZvCabPtr params = Params(data, "Master");
  std::string message;
  const std::string out = Merge(1, params.get(), &message);
  ASSERT_FALSE(out.empty()) << message;
  EXPECT_TRUE(QpdfCheck(out));
  ASSERT_EQ(PageCount(out), 50);
  for (int page : {1, 2, 25, 50}) {
    const std::string text = PageText(out, page);
    EXPECT_NE(text.find("Person" + std::to_string(page) + "\n"), std::string::npos) << page << ": " << text;
    EXPECT_NE(text.find("1"), std::string::npos);  // the master's own content
  }
  // A master of two pages with one page asked for, and a master of none.
  EXPECT_TRUE(Merge(2, params.get(), &message, "two.pdf").empty());
  EXPECT_EQ(message, FormatSystemMessage("datamerge.err.14", {2}));
  char text[200] = "";
  ZvCabPutBool(params.get(), "SinglePageMaster", false);
  EXPECT_FALSE(DataMergeCheckDocumentPageCount(nullptr, params.get(), nullptr, 0, false, text, sizeof text));
  EXPECT_EQ(std::string(text), FormatSystemMessage("datamerge.err.14", {0}));
  EXPECT_TRUE(DataMergeCheckDocumentPageCount(nullptr, params.get(), nullptr, 2, false, text, sizeof text));
}

// A master page with a form: every record's page has widgets and a note of
// its own pointing at it, its fields are fields of their own (typing on one
// record changes no other), and the form lists those of the records only,
// the master's going with the master page.
TEST_F(DataMergeEngine, MasterCopiesHaveFieldsOfTheirOwn) {
  const std::string data = WriteData("three.csv", "Name\nAda\nGrace\nEdsger\n");
  ZvCabPtr params = Params(data, "Master");
  const std::string in = MakeFixturePdf(
      folder_ + "/form.pdf", {{"<< /MediaBox [0 0 300 400] /Annots [@0 @1 @2] >>", {"0 g"}}},
      {"<< /Type /Annot /Subtype /Widget /FT /Tx /T (name) /V (x) /DA (/Helv 10 Tf 0 g) /Rect [10 10 90 30] /F 4 >>",
       "<< /Type /Annot /Subtype /Widget /FT /Btn /T (paid) /V /Off /AS /Off /Rect [10 40 30 60] /F 4 >>",
       "<< /Type /Annot /Subtype /Text /Rect [100 100 120 120] >>"});
  DocPtr doc = OpenPdf(in);
  {
    const CosDoc cos = PDDocGetCosDoc(doc.get());
    PagePtr page(PDDocAcquirePage(doc.get(), 0));
    const CosObj annots = CosDictGet(PDPageGetCosObj(page.get()), ASAtomFromString("Annots"));
    const CosObj fields = CosNewArray(cos, false, 2);
    for (ASTArraySize i = 0; i < 2; ++i) CosArrayPut(fields, i, CosArrayGet(annots, i));
    const CosObj form = CosNewDict(cos, true, 1);
    CosDictPut(form, ASAtomFromString("Fields"), fields);
    CosDictPut(CosDocGetRoot(cos), ASAtomFromString("AcroForm"), form);
  }
  SPageMergeInfo* merge = NewPageMergeInfo();
  char text[1000] = "";
  const bool done = PerformDataMergeOnPDDoc(doc.get(), params.get(), false, merge, text, sizeof text);
  DestroyPageMergeInfo(merge);
  ASSERT_TRUE(done) << text;
  ASSERT_EQ(PDDocGetNumPages(doc.get()), 3);
  std::set<CosID> annotations;
  std::set<std::string> pageFields;
  for (ASInt32 p = 0; p < 3; ++p) {
    PagePtr page(PDDocAcquirePage(doc.get(), p));
    const CosObj dict = PDPageGetCosObj(page.get());
    const CosObj annots = CosDictGet(dict, ASAtomFromString("Annots"));
    ASSERT_EQ(CosArrayLength(annots), 3u) << p;
    for (ASTArraySize i = 0; i < 3; ++i) {
      const CosObj annot = CosArrayGet(annots, i);
      annotations.insert(CosObjGetID(annot));
      EXPECT_TRUE(CosObjEqual(CosDictGet(annot, ASAtomFromString("P")), dict)) << p << " " << i;
      const CosObj t = CosDictGet(annot, ASAtomFromString("T"));
      if (CosObjGetType(t) == CosString) {
        ASTArraySize n = 0;
        const char* bytes = CosStringValue(t, &n);
        pageFields.insert(std::string(bytes, n));
      }
    }
  }
  EXPECT_EQ(annotations.size(), 9u) << "three records, three annotations each";
  EXPECT_EQ(pageFields.size(), 6u) << "two fields of each record's own";
  const CosObj form = CosDictGet(CosDocGetRoot(PDDocGetCosDoc(doc.get())), ASAtomFromString("AcroForm"));
  const CosObj listed = CosDictGet(form, ASAtomFromString("Fields"));
  std::set<std::string> formFields;
  for (ASTArraySize i = 0; i < CosArrayLength(listed); ++i) {
    ASTArraySize n = 0;
    const char* bytes = CosStringValue(CosDictGet(CosArrayGet(listed, i), ASAtomFromString("T")), &n);
    formFields.insert(std::string(bytes, n));
  }
  EXPECT_EQ(formFields, pageFields);
  const std::string out = folder_ + "/form-merged.pdf";
  SavePdf(doc.get(), out);
  EXPECT_TRUE(QpdfCheck(out));
  EXPECT_NE(PageText(out, 3).find("Edsger"), std::string::npos);
}

TEST_F(DataMergeEngine, MasterCopiesGetOneStreamPerRecordAndShareResources) {
  const std::string data = WriteData("towns.csv", "Name,Town\nAda,Bern\nBo,\nCy,Rom\nDi,Oslo\n");
  ZvCabPtr params = Params(data, "Master");
  // A second field, on column Town, lower on the page and in Helvetica.
  SZvCab* town = ZvCabNewInner();
  ZvCabPutAtom(town, "FieldMode", ASAtomFromString("SimpleText"));
  ZvCabPutStringCopy(town, "FieldName", "Town");
  ZvCabPutAtom(town, "Font", ASAtomFromString("H"));
  ZvCabPutAtom(town, "Align", ASAtomFromString("TL"));
  ZvCabPutDouble(town, "YOff", 60.0);
  ZvCabArrayPutCab(ZvCabGetCab(params.get(), "Fields"), 1, town);
  std::string message;
  const std::string out = Merge(1, params.get(), &message);
  ASSERT_FALSE(out.empty()) << message;
  EXPECT_TRUE(QpdfCheck(out));
  ASSERT_EQ(PageCount(out), 4);
  const std::vector<std::pair<std::string, std::string>> records = {
      {"Ada", "Bern"}, {"Bo", ""}, {"Cy", "Rom"}, {"Di", "Oslo"}};
  for (int page = 1; page <= 4; ++page) {
    const auto& [name, place] = records[static_cast<size_t>(page - 1)];
    const std::string text = PageText(out, page);
    EXPECT_NE(text.find(name), std::string::npos) << page << ": " << text;
    if (place.empty()) continue;
    EXPECT_NE(text.find(place), std::string::npos) << page << ": " << text;
    // The fields' texts in field order.
    const std::string content = PageContentText(out, page);
    EXPECT_LT(content.find("(" + name + ")"), content.find("(" + place + ")")) << content;
  }
  DocPtr doc = OpenPdf(out);
  auto pageDict = [&](ASInt32 index) {
    PagePtr page(PDDocAcquirePage(doc.get(), index));
    return PDPageGetCosObj(page.get());
  };
  const CosObj first = pageDict(0);
  const CosObj resources = CosDictGet(first, ASAtomFromString("Resources"));
  ASSERT_EQ(CosObjGetType(resources), CosDict);
  EXPECT_EQ(DictCountElements(CosDictGet(resources, ASAtomFromString("Font"))), 3);  // the master's and two fields'
  // One new content stream for all the fields of a record, however many of
  // them print: the page with a blank Town has as many streams as the others;
  // and one resource dictionary for every copy.
  const ASTArraySize streams = CosArrayLength(CosDictGet(first, ASAtomFromString("Contents")));
  for (ASInt32 index = 1; index < 4; ++index) {
    const CosObj dict = pageDict(index);
    EXPECT_EQ(CosArrayLength(CosDictGet(dict, ASAtomFromString("Contents"))), streams) << index;
    EXPECT_TRUE(CosObjEqual(CosDictGet(dict, ASAtomFromString("Resources")), resources)) << index;
  }
}

TEST_F(DataMergeEngine, NewDocumentsAreNumberedAndTheSourceStays) {
  const std::string data = WriteData("two.csv", "Name\nAda\nBo\n");
  ZvCabPtr params = Params(data, "Master");
  ZvCabPutBool(params.get(), "NewDoc", true);
  const std::string in = MakeNumberedTextPdf(folder_ + "/in.pdf", 1, 300, 400);
  DocPtr doc = OpenPdf(in);
  // Numbered on from 1 while the plug-in is loaded: an earlier test of the
  // same process may have taken the first numbers, so the first run's number
  // is looked up and the second must be the next.
  int first = 0;
  for (int run = 1; run <= 2; ++run) {
    ASSERT_TRUE(RunOnDoc(NewCmdMgrForDataMerge(), params.get(), doc.get()));
    AVDoc made = AVAppGetActiveDoc();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(PDDocGetNumPages(AVDocGetPDDoc(made)), 2);
    char title[256] = {};
    AVWindowGetTitleUTF8(AVDocGetAVWindow(made), title, sizeof title);
    if (run == 1)
      for (int n = 1; n <= 1000 && first == 0; ++n)
        if (std::string(title) == FormatSystemMessage("datamerge.title.doc", {n})) first = n;
    ASSERT_GT(first, 0) << "no merge document number in the title " << title;
    EXPECT_EQ(std::string(title), FormatSystemMessage("datamerge.title.doc", {first + run - 1}));
    AVDocClose(made, true);
  }
  EXPECT_EQ(PDDocGetNumPages(doc.get()), 1);
}

TEST_F(DataMergeEngine, FieldErrors) {
  const std::string data = WriteData("pages.csv", "Name,Page\nAda,3\nBo,12a\nCy,5\n");
  std::string message;
  ZvCabPtr params = Params(data);
  // (With blank records skipped, a field whose column is missing finds every
  // record blank first.)
  ZvCabPutBool(params.get(), "SkipBlankRecords", false);
  SZvCab* field = ZvCabArrayGetCab(ZvCabGetCab(params.get(), "Fields"), 0);
  ZvCabPutStringCopy(field, "FieldName", "Nope");
  EXPECT_TRUE(Merge(3, params.get(), &message).empty());
  EXPECT_EQ(message, FormatSystemMessage("datamerge.err.13", {1, "Nope"}));
  ZvCabRemove(field, "FieldName");
  EXPECT_TRUE(Merge(3, params.get(), &message).empty());
  EXPECT_EQ(message, FormatSystemMessage("datamerge.err.11", {1}));
  // A page-number cell that is no number names the cell, column and row.
  ZvCabPutAtom(field, "FieldMode", ASAtomFromString("PDFByPageNumber"));
  ZvCabPutStringCopy(field, "PageFieldName", "Page");
  ZvCabPutStringCopy(field, "Path", (folder_ + "/in.pdf").c_str());
  EXPECT_TRUE(Merge(3, params.get(), &message).empty());
  EXPECT_EQ(message, "Data merge error: bad page number '12a' from column Page, row 2");
  // A record asking for a page beyond the file's end is named by its line
  // in the data file (a two-line cell before it counts as two lines).
  const std::string three = MakeNumberedTextPdf(folder_ + "/three.pdf", 3, 300, 400);
  ZvCabPutStringCopy(field, "Path", three.c_str());
  ZvCabPutStringCopy(params.get(), "File",
                     WriteData("beyond.csv", "Name,Page\n\"Ada\nLovelace\",1\nBo,5\nCy,2\n").c_str());
  EXPECT_TRUE(Merge(3, params.get(), &message, "beyond.pdf").empty());
  EXPECT_EQ(message, FormatSystemMessage("datamerge.err.34", {4, 5, three.c_str(), 3}));
  EXPECT_NE(message.find("line 4"), std::string::npos) << message;
  ZvCabPutStringCopy(params.get(), "File", data.c_str());
  ZvCabRemove(field, "Path");
  EXPECT_TRUE(Merge(3, params.get(), &message).empty());
  EXPECT_EQ(message, GetSystemMessage("datamerge.err.33"));
  // No file, no fields.
  ZvCabRemove(params.get(), "File");
  EXPECT_TRUE(Merge(3, params.get(), &message).empty());
  EXPECT_EQ(message, GetSystemMessage("common.err.nofile"));
  ZvCabPtr empty = Params(data);
  ZvCabPutCab(empty.get(), "Fields", ZvCabNewInner());
  EXPECT_TRUE(Merge(3, empty.get(), &message).empty());
  EXPECT_EQ(message, GetSystemMessage("datamerge.err.16"));
}

// Merged text follows the stick-on text path: any script in a font that has
// it; a character the field's font lacks refuses the merge before any page
// changes, naming it and fonts that have it.
TEST_F(DataMergeEngine, TextInAnyScriptOrARefusalNamingTheCharacter) {
  const std::string data = WriteData("names.csv", "Name\nÜnïcödé 東京\nSøren\n");
  ZvCabPtr params = Params(data);
  SZvCab* field = ZvCabArrayGetCab(ZvCabGetCab(params.get(), "Fields"), 0);
  std::string message;
  EXPECT_TRUE(Merge(2, params.get(), &message, "refused.pdf").empty());
  EXPECT_NE(message.find("\"東\" (U+6771)"), std::string::npos) << message;
  EXPECT_THAT(OfferedFonts(message), ::testing::Contains("WenQuanYiMicroHei")) << message;
  for (int page = 1; page <= 2; ++page)
    EXPECT_EQ(PageContentText(folder_ + "/refused.pdf", page), PageContentText(folder_ + "/in.pdf", page));
  ZvCabPutStringCopy(field, "Font", "WenQuanYiMicroHei");
  const std::string out = Merge(2, params.get(), &message);
  ASSERT_FALSE(out.empty()) << message;
  EXPECT_TRUE(QpdfCheck(out));
  EXPECT_NE(PageText(out, 1).find("Ünïcödé 東京"), std::string::npos) << PageText(out, 1);
  EXPECT_NE(PageText(out, 2).find("Søren"), std::string::npos) << PageText(out, 2);
}

// A quoted cell holding a line break (as spreadsheet programs write a
// two-line street) prints both lines' text on one line, in a standard font
// and in an embedded two-byte font alike: six records, six cards, nothing
// left out; a euro sign in Times-Roman is printed as typed.
TEST_F(DataMergeEngine, CellsWithLineBreaksPrintEveryLine) {
  std::string rows = "Name,Street\n";
  for (int i = 1; i <= 6; ++i)
    rows += "\xCE\x9D" + std::to_string(i) + ",\"Main St " + std::to_string(i) + (i % 2 ? "\r\n" : "\n") + "Flat " +
            std::to_string(i) + "\"\n";
  const std::string data = WriteData("streets.csv", rows);
  for (const char* font : {"DejaVuSans", "TR"}) {
    ZvCabPtr params = Params(data, "Master");
    SZvCab* field = ZvCabArrayGetCab(ZvCabGetCab(params.get(), "Fields"), 0);
    ZvCabPutStringCopy(field, "FieldName", "Street");
    ZvCabPutStringCopy(field, "Font", font);
    std::string message;
    const std::string out = Merge(1, params.get(), &message, std::string(font) + ".pdf");
    ASSERT_FALSE(out.empty()) << font << ": " << message;
    EXPECT_TRUE(QpdfCheck(out));
    ASSERT_EQ(PageCount(out), 6) << font;
    for (int page = 1; page <= 6; ++page) {
      const std::string n = std::to_string(page);
      EXPECT_NE(PageText(out, page).find("Main St " + n + " Flat " + n), std::string::npos)
          << font << " card " << page << ": " << PageText(out, page);
    }
  }
  const std::string euro = WriteData("euro.csv",
                                     "Name\nPrice: \xE2\x82\xAC"
                                     "12\n");
  ZvCabPtr params = Params(euro);
  std::string message;
  const std::string out = Merge(1, params.get(), &message, "euro.pdf");
  ASSERT_FALSE(out.empty()) << message;
  EXPECT_NE(PageText(out, 1).find("Price: \xE2\x82\xAC"
                                  "12"),
            std::string::npos)
      << PageText(out, 1);
}

// A text that the record's embedded font cannot set is refused by name
// before anything of its mark is written, never left out in silence.
TEST_F(DataMergeEngine, TextTheEmbeddedFontCannotSetIsRefused) {
  const std::string in = MakeNumberedTextPdf(folder_ + "/refuse.pdf", 1, 300, 400);
  DocPtr doc = OpenPdf(in);
  PageMergeInfoPtr merge(NewPageMergeInfo());
  char error[1000] = "";
  // Made for Latin letters only: a one-byte font.
  AddTextInfoPtr text(NewAddTextInfo({doc.get(), "DejaVuSans", "abc", 0, 0, 0, merge.get()}, error, sizeof error));
  ASSERT_NE(text, nullptr) << error;
  ZvCabPtr place(ZvCabNewInner());
  PagePtr page(PDDocAcquirePage(doc.get(), 0));
  std::string refusal;
  try {
    AddTexttoPage(text.get(), page.get(), place.get(), "ab \xCE\xA9", nullptr, nullptr);
  } catch (const HostException& e) {
    char buffer[1000] = "";
    ASGetErrorString(e.code(), buffer, sizeof buffer);
    refusal = buffer;
  }
  EXPECT_NE(refusal.find("\"\xCE\xA9\" (U+03A9)"), std::string::npos) << refusal;
  EXPECT_NE(refusal.find("DejaVuSans"), std::string::npos) << refusal;
}

// After a refused text the record takes the next one: the same text is
// refused again for its own reason (not as merging out of order), a text the
// font can set is written, and what the page had gathered before stays; with
// a merge of its own per text and while the record gathers a page's texts.
TEST_F(DataMergeEngine, ARefusedTextLeavesTheRecordReadyForTheNext) {
  const auto refusalOf = [](SAddTextInfo* text, PDPage page, SZvCab* place) {
    try {
      AddTexttoPage(text, page, place, "ab \xCE\xA9", nullptr, nullptr);
    } catch (const HostException& e) {
      char buffer[1000] = "";
      ASGetErrorString(e.code(), buffer, sizeof buffer);
      return std::string(buffer);
    }
    return std::string("not refused");
  };
  for (const bool gathering : {false, true}) {
    SCOPED_TRACE(gathering ? "gathering" : "a merge per text");
    DocPtr doc = OpenPdf(MakeNumberedTextPdf(folder_ + "/again-in.pdf", 1, 300, 400));
    PageMergeInfoPtr merge(NewPageMergeInfo());
    if (gathering) PageMergeBeginGathering(merge.get());
    char error[1000] = "";
    AddTextInfoPtr text(NewAddTextInfo({doc.get(), "DejaVuSans", "abc", 0, 0, 0, merge.get()}, error, sizeof error));
    ASSERT_NE(text, nullptr) << error;
    ZvCabPtr first(ZvCabNewInner());
    ZvCabPtr second(ZvCabNewInner());
    ZvCabPutDouble(second.get(), "YOff", 60);
    PagePtr page(PDDocAcquirePage(doc.get(), 0));
    ASSERT_TRUE(AddTexttoPage(text.get(), page.get(), first.get(), "cab", nullptr, nullptr));
    for (int attempt = 0; attempt < 2; ++attempt) {
      const std::string refusal = refusalOf(text.get(), page.get(), second.get());
      EXPECT_NE(refusal.find("\"\xCE\xA9\" (U+03A9)"), std::string::npos) << attempt << ": " << refusal;
    }
    ASSERT_TRUE(AddTexttoPage(text.get(), page.get(), second.get(), "abc", nullptr, nullptr));
    if (gathering) PageMergeEndGathering(merge.get());
    page.reset();
    const std::string out = folder_ + (gathering ? "/again-gathered.pdf" : "/again.pdf");
    SavePdf(doc.get(), out);
    EXPECT_TRUE(QpdfCheck(out));
    const std::string words = PageText(out, 1);
    EXPECT_NE(words.find("cab"), std::string::npos) << words;
    EXPECT_NE(words.find("abc"), std::string::npos) << words;
    EXPECT_EQ(words.find("ab \xCE\xA9"), std::string::npos) << words;
    const std::string content = PageContentText(out, 1);
    const auto count = [&content](const std::string& what) {
      std::size_t n = 0;
      for (std::size_t at = content.find(what); at != std::string::npos; at = content.find(what, at + 1)) ++n;
      return n;
    };
    EXPECT_EQ(count("BMC") + count("BDC"), 2u) << content;  // "cab" and "abc", nothing of the refused text
    EXPECT_EQ(count("EMC"), 2u) << content;
  }
}

TEST_F(DataMergeEngine, TextBlockLayout) {
  const std::string data =
      WriteData("address.csv", "Name,Street,Town,Postcode\nAda,Mill Lane,Bern,3000\nBo,,Ulm,89073\n");
  // A block 200 x 100 at the page's top left (18, 18): Name; Street; Town
  // with Postcode on its line.
  auto block = [&](bool closeGap, const char* justify, bool shrink) {
    SZvCab* field = nullptr;
    ZvCabPtr params = BlockParams(data, &field);
    ZvCabPutAtom(field, "BlockJustify", ASAtomFromString(justify));
    ZvCabPutBool(field, "BlockShrinkToFit", shrink);
    SZvCab* items = ZvCabNewInner();
    const char* columns[] = {"Name", "Street", "Town", "Postcode"};
    for (int i = 0; i < 4; ++i) {
      SZvCab* item = ZvCabNewInner();
      ZvCabPutStringCopy(item, "FieldName", columns[i]);
      if (i == 3) ZvCabPutBool(item, "SameLine", true);
      if (i == 1) ZvCabPutBool(item, "CloseGap", closeGap);
      ZvCabArrayPutCab(items, i, item);
    }
    ZvCabPutCab(field, "TextBlock", items);
    return params;
  };
  std::string message;
  ZvCabPtr simple = block(true, "Left", false);
  const std::string out = Merge(2, simple.get(), &message, "block.pdf");
  ASSERT_FALSE(out.empty()) << message;
  EXPECT_TRUE(QpdfCheck(out));
  std::map<std::string, Box> b = BoxesOfPage(out);
  ASSERT_EQ(b.count("Ada") + b.count("Mill") + b.count("Bern") + b.count("3000"), 4u);
  // Three lines, 14 points apart (size 12 + 2); Postcode one space after Town.
  EXPECT_NEAR(b["Bern"].yMax - b["Ada"].yMax, 28, 0.5);
  EXPECT_NEAR(b["3000"].yMax, b["Bern"].yMax, 0.01);
  EXPECT_NEAR(b["3000"].xMin - b["Bern"].xMax, 3, 0.5);  // a Times-Roman space at 12 points
  EXPECT_NEAR(b["Ada"].xMin, 20, 0.5);                   // 18 + the margin of 2
  // Every piece is clipped to the block.
  EXPECT_NE(PageContentText(out, 1).find("re W n"), std::string::npos);
  // Record 2 has no street: with CloseGap its town moves up a line.
  ZvCabPtr second = block(true, "Left", false);
  ZvCabPutBool(second.get(), "CheckPageCount", false);
  const std::string closed = Merge(2, second.get(), &message, "closed.pdf");
  const std::map<std::string, Box> two = BoxesOfPage(closed, 2);
  ASSERT_EQ(two.count("Bo") + two.count("Ulm"), 2u);
  EXPECT_NEAR(two.at("Ulm").yMax - two.at("Bo").yMax, 14, 0.5);
  // Right-justified lines end the margin inside the block's right edge.
  ZvCabPtr right = block(false, "Right", false);
  b = BoxesOfPage(Merge(2, right.get(), &message, "right.pdf"));
  EXPECT_NEAR(b["Ada"].xMax, 18 + 200 - 2, 0.5);
  EXPECT_NEAR(b["3000"].xMax, 18 + 200 - 2, 0.5);
  // A line twice too wide is set at half the size.
  ZvCabPtr wide = block(false, "Left", true);
  SZvCab* field = ZvCabArrayGetCab(ZvCabGetCab(wide.get(), "Fields"), 0);
  ZvCabPutDouble(field, "BlockWidth", 4 + (b["Mill"].xMax - b["Mill"].xMin + 3 + b["Lane"].xMax - b["Lane"].xMin) / 2);
  const std::map<std::string, Box> normal = b;
  b = BoxesOfPage(Merge(2, wide.get(), &message, "wide.pdf"));
  EXPECT_NEAR((b["Lane"].yMax - b["Lane"].yMin) / (normal.at("Lane").yMax - normal.at("Lane").yMin), 0.5, 0.05);
  EXPECT_NEAR((b["Ada"].yMax - b["Ada"].yMin) / (normal.at("Ada").yMax - normal.at("Ada").yMin), 1.0, 0.05);
}

// A text block lands where it lands on the same page in points when the
// page has a /UserUnit, for every alignment: poppler reads the page in its
// own units (which it does not scale), so the unit-2 page's boxes are
// doubled before they are compared.
TEST_F(DataMergeEngine, TextBlocksOnAPageWithAUserUnitSitWhereTheyDoInPoints) {
  const std::string data = WriteData("units.csv", "Name,Town\nAda,Bern\n");
  for (const char* align : {"BR", "TR", "BC", "C", "L", "BL", "TL"}) {
    SCOPED_TRACE(align);
    SZvCab* field = nullptr;
    ZvCabPtr params = BlockParams(data, &field);
    ZvCabPutAtom(field, "Align", ASAtomFromString(align));
    SZvCab* items = ZvCabNewInner();
    const char* columns[] = {"Name", "Town"};
    for (int i = 0; i < 2; ++i) {
      SZvCab* item = ZvCabNewInner();
      ZvCabPutStringCopy(item, "FieldName", columns[i]);
      ZvCabArrayPutCab(items, i, item);
    }
    ZvCabPutCab(field, "TextBlock", items);
    std::map<std::string, Box> boxes[2];
    const char* dicts[2] = {"<< /MediaBox [0 0 600 800] >>", "<< /MediaBox [0 0 300 400] /UserUnit 2 >>"};
    for (int k = 0; k < 2; ++k) {
      const std::string name = std::string(k == 0 ? "points-" : "units-") + align;
      DocPtr doc = OpenPdf(MakeFixturePdf(folder_ + "/" + name + "-in.pdf", {FixturePage{dicts[k], {"q Q"}}}));
      PageMergeInfoPtr merge(NewPageMergeInfo());
      char text[1000] = "";
      ASSERT_TRUE(PerformDataMergeOnPDDoc(doc.get(), params.get(), false, merge.get(), text, sizeof text)) << text;
      const std::string out = folder_ + "/" + name + ".pdf";
      SavePdf(doc.get(), out);
      ASSERT_TRUE(QpdfCheck(out));
      boxes[k] = BoxesOfPage(out);
    }
    for (const char* word : {"Ada", "Bern"}) {
      ASSERT_EQ(boxes[0].count(word) + boxes[1].count(word), 2u) << word;
      const Box& points = boxes[0].at(word);
      const Box& units = boxes[1].at(word);
      EXPECT_NEAR(units.xMin * 2, points.xMin, 0.5) << word;
      EXPECT_NEAR(units.yMin * 2, points.yMin, 0.5) << word;
      EXPECT_NEAR(units.xMax * 2, points.xMax, 0.5) << word;
    }
  }
}

// The copies of a master keep what a block's layout reads once (its place,
// clip and space width): each record is still laid out by its own widths, each
// field in its own block, as on a page of its own.
TEST_F(DataMergeEngine, MasterCopiesLayOutEveryRecordAsExistingPagesDo) {
  const std::string data =
      WriteData("people.csv", "Name,Town,Code\nAda,Bern,A1\nBartholomew,Ulm,B22\nCy,Reykjavik,C333\n");
  auto params = [&](const char* mode) {
    ZvCabPtr p = Params(data, mode);
    ZvCabPutBool(p.get(), "CheckPageCount", false);
    SZvCab* fields = ZvCabNewInner();
    // Name and Town on one right-justified line at the top; Code lower down,
    // left-justified, in another font.
    const std::vector<std::vector<const char*>> blocks = {{"Name", "Town"}, {"Code"}};
    for (size_t k = 0; k < blocks.size(); ++k) {
      SZvCab* field = ZvCabNewInner();
      ZvCabPutAtom(field, "FieldMode", ASAtomFromString("TextBlock"));
      ZvCabPutAtom(field, "Font", ASAtomFromString(k == 0 ? "TR" : "H"));
      ZvCabPutAtom(field, "Align", ASAtomFromString("TL"));
      ZvCabPutDouble(field, "YOff", k == 0 ? 18.0 : 200.0);
      ZvCabPutDouble(field, "BlockWidth", 200);
      ZvCabPutDouble(field, "BlockHeight", 100);
      ZvCabPutAtom(field, "BlockJustify", ASAtomFromString(k == 0 ? "Right" : "Left"));
      SZvCab* items = ZvCabNewInner();
      for (size_t i = 0; i < blocks[k].size(); ++i) {
        SZvCab* item = ZvCabNewInner();
        ZvCabPutStringCopy(item, "FieldName", blocks[k][i]);
        ZvCabPutBool(item, "SameLine", i > 0);
        ZvCabArrayPutCab(items, static_cast<ASInt32>(i), item);
      }
      ZvCabPutCab(field, "TextBlock", items);
      ZvCabArrayPutCab(fields, static_cast<ASInt32>(k), field);
    }
    ZvCabPutCab(p.get(), "Fields", fields);
    return p;
  };
  std::string message;
  ZvCabPtr master = params("Master"), existing = params("Existing");
  const std::string copies = Merge(1, master.get(), &message, "copies.pdf");
  ASSERT_FALSE(copies.empty()) << message;
  const std::string pages = Merge(3, existing.get(), &message, "pages.pdf");
  ASSERT_FALSE(pages.empty()) << message;
  ASSERT_EQ(PageCount(copies), 3);
  const std::vector<std::vector<std::string>> records = {
      {"Ada", "Bern", "A1"}, {"Bartholomew", "Ulm", "B22"}, {"Cy", "Reykjavik", "C333"}};
  for (int page = 1; page <= 3; ++page) {
    const std::map<std::string, Box> made = BoxesOfPage(copies, page), expected = BoxesOfPage(pages, page);
    for (const std::string& word : records[static_cast<size_t>(page - 1)]) {
      ASSERT_EQ(made.count(word), 1u) << page << " " << word;
      ASSERT_EQ(expected.count(word), 1u) << page << " " << word;
      EXPECT_NEAR(made.at(word).xMin, expected.at(word).xMin, 0.01) << page << " " << word;
      EXPECT_NEAR(made.at(word).yMax, expected.at(word).yMax, 0.01) << page << " " << word;
    }
    const std::vector<std::string>& r = records[static_cast<size_t>(page - 1)];
    EXPECT_NEAR(made.at(r[1]).xMax, 18 + 200 - 2, 0.5) << page;  // the line ends at the margin
    EXPECT_NEAR(made.at(r[2]).xMin, 18 + 2, 0.5) << page;
  }
}

TEST_F(DataMergeEngine, PageNumberCells) {
  // clang-format off
  struct Case {
    const char* cell;
    bool number;
    ASInt32 value;
  } const cases[] = {{"3", true, 3},        {" 1 2 ", true, 12}, {"0", true, 0},     {"12a", false, 0},
                     {"", true, 0},         {"  ", true, 0},    {"-1", false, 0},   {"999999999", true, 999999999},
                     {"1000000000", false, 0}, {"99999999999999999999", false, 0}};
  // clang-format on
  for (const Case& c : cases) {
    ASInt32 value = -7;
    EXPECT_EQ(DataMergeReadPageNumber(c.cell, &value), c.number) << c.cell;
    if (c.number) {
      EXPECT_EQ(value, c.value) << c.cell;
    }
  }
}

TEST_F(DataMergeEngine, SummariesAndTheDescriber) {
  ZvCabPtr params = Params("/data/list.txt");
  ZvCabPutAtom(params.get(), "SourceType", ASAtomFromString("TabbedFile"));
  ZvCabPutAtom(params.get(), "Encoding", ASAtomFromString("WinAnsiEncoding"));
  char line[200] = "";
  SZvCab* field = ZvCabArrayGetCab(ZvCabGetCab(params.get(), "Fields"), 0);
  EXPECT_TRUE(DataMergeParamsFormatFieldCab(field, params.get(), line, sizeof line));
  EXPECT_EQ(std::string(line),
            FormatSystemMessage("merge.info.field.2", {GetSystemMessage("merge.mergemode.simpletext"), "Name"}));
  EXPECT_FALSE(DataMergeParamsFormatFieldCab(nullptr, params.get(), line, sizeof line));
  EXPECT_STREQ(DataMergeAllFieldsGetNthUsedColumnName(params.get(), 0), "Name");
  EXPECT_EQ(DataMergeAllFieldsGetNthUsedColumnName(params.get(), 1), nullptr);
  {
    // A text block's column items count, as its layout prints them: an item
    // that also holds a text prints the text and uses no column.
    ZvCabPtr withBlock(ZvCabDup(params.get()));
    SZvCab* block = ZvCabNewInner();
    const char* items[][2] = {{"Town", nullptr}, {"Street", "c/o"}, {nullptr, "Dear"}, {"Zip", ""}};
    for (int i = 0; i < 4; ++i) {
      SZvCab* item = ZvCabNewInner();
      if (items[i][0] != nullptr) ZvCabPutStringCopy(item, "FieldName", items[i][0]);
      if (items[i][1] != nullptr) ZvCabPutStringCopy(item, "Text", items[i][1]);
      ZvCabArrayPutCab(block, i, item);
    }
    SZvCab* blockField = ZvCabNewInner();
    ZvCabPutAtom(blockField, "FieldMode", ASAtomFromString("TextBlock"));
    ZvCabPutCab(blockField, "TextBlock", block);
    ZvCabArrayPutCab(ZvCabGetCab(withBlock.get(), "Fields"), 1, blockField);
    std::vector<std::string> used;
    for (ASInt32 n = 0; const char* name = DataMergeAllFieldsGetNthUsedColumnName(withBlock.get(), n); ++n)
      used.emplace_back(name);
    EXPECT_EQ(used, (std::vector<std::string>{"Name", "Town", "Zip"}));
  }
  const std::vector<std::string> lines = DescriptionLines(CmdMgrDataMergeDescriber(nullptr, params.get()));
  ASSERT_GE(lines.size(), 6u);
  EXPECT_EQ(lines[0], FormatSystemMessage("dlg.datamerge1.29", {1}));
  EXPECT_EQ(lines[1], GetSystemMessage("dlg.datamerge1.26"));
  EXPECT_EQ(lines[2], std::string(GetSystemMessage("common.desc.source.prefix")) +
                          FormatSystemMessage("common.desc.file", {"/data/list.txt"}));
  EXPECT_EQ(lines[3], std::string(GetSystemMessage("dlg.datamerge2.5")) + GetSystemMessage("merge.filetype.tabbed"));
  EXPECT_EQ(lines[4], std::string(GetSystemMessage("dlg.datamerge2.6")) + GetSystemMessage("merge.encoding.windows"));
  EXPECT_EQ(lines[5], line);
  ASSERT_GT(lines.size(), 6u);
  EXPECT_EQ(lines[6][0], ' ');  // the field's own lines follow, indented
  // Used columns against a source that lacks one.
  const std::string data = WriteData("other.csv", "Town\nBern\n");
  ZvDataSourcePtr source(NewZvDataSource());
  ASSERT_TRUE(ZvDataSourceDefineFromFileName(source.get(), kZvDataSourceCSV, kZvDataSourceUnicode, data.c_str(), line,
                                             sizeof line));
  ASSERT_TRUE(ZvDataSourceParse(source.get(), line, sizeof line));
  EXPECT_FALSE(DataMergeCheckFieldNamesAgainstSource(source.get(), params.get(), line, sizeof line));
  EXPECT_STREQ(line, "Name");
  EXPECT_TRUE(DataMergeCheckFieldNamesAgainstSource(nullptr, params.get(), line, sizeof line));
}

// Stored parameters (settings, an imported sequence, the history of a
// document someone sent) may number a field or a block item far beyond what
// the wizard makes. Such a key is refused, by the describer, the dialog and
// the run alike, before anything is sized or made per index; the refusal
// names the key and leaves the document as it was.
TEST_F(DataMergeEngine, AFieldOrItemKeyBeyondTheLimitsIsADamagedParameter) {
  const std::string data = WriteData("names.csv", "Name\nAda\n");
  auto withField = [&](ASInt32 key) {
    ZvCabPtr params = Params(data);
    ZvCabArrayPutCab(ZvCabGetCab(params.get(), "Fields"), key, SimpleTextField("Name", "TL"));
    return params;
  };
  // A field under a key written as it is stored, beside the field under 0.
  auto withFieldKey = [&](const char* key) {
    ZvCabPtr params = Params(data);
    ZvCabPutCab(ZvCabGetCab(params.get(), "Fields"), key, SimpleTextField("Name", "TL"));
    return params;
  };
  auto withItemKey = [&](const std::string& key) {
    ZvCabPtr params = Params(data);
    SZvCab* field = ZvCabArrayGetCab(ZvCabGetCab(params.get(), "Fields"), 0);
    ZvCabPutAtom(field, "FieldMode", ASAtomFromString("TextBlock"));
    SZvCab* items = ZvCabNewInner();
    for (const std::string& at : {std::string("0"), key}) {
      SZvCab* item = ZvCabNewInner();
      ZvCabPutStringCopy(item, "FieldName", "Name");
      ZvCabPutCab(items, at.c_str(), item);
    }
    ZvCabPutCab(field, "TextBlock", items);
    return params;
  };
  auto withItem = [&](ASInt32 key) { return withItemKey(std::to_string(key)); };
  struct Case {
    const char* name;
    ZvCabPtr params;
    std::string key;  // empty: usable
  } cases[] = {
      {"the last field the wizard makes", withField(kDataMergeMaxFields - 1), ""},
      {"a field under 70000", withField(70000), "Fields:70000"},
      {"a field under 300000000", withField(300000000), "Fields:300000000"},
      {"a field under 999999999", withField(999999999), "Fields:999999999"},
      {"the last item of a block", withItem(kDataMergeMaxTextBlockItems - 1), ""},
      {"a block item under 999999999", withItem(999999999), "Fields:0:TextBlock:999999999"},
      // Keys that look like an index but are none: the store keeps them as
      // they are, and a walk over the fields would take another list than
      // the one written; each is refused.
      {"a field under 1000000000", withFieldKey("1000000000"), "Fields:1000000000"},
      {"a field under 2147483647", withFieldKey("2147483647"), "Fields:2147483647"},
      {"a field under 4294967295", withFieldKey("4294967295"), "Fields:4294967295"},
      {"a field under -1", withFieldKey("-1"), "Fields:-1"},
      {"a field under 1e300", withFieldKey("1e300"), "Fields:1e300"},
      {"a field under 12a", withFieldKey("12a"), "Fields:12a"},
      {"a field under 0x10", withFieldKey("0x10"), "Fields:0x10"},
      {"a field under a blank and 1", withFieldKey(" 1"), "Fields: 1"},
      {"a block item under 1e300", withItemKey("1e300"), "Fields:0:TextBlock:1e300"},
      {"a field under 007 (a leading zero)", withFieldKey("007"), "Fields:007"},
      {"a field under an Arabic-Indic 3", withFieldKey("\xD9\xA3"), "Fields:\xD9\xA3"},
      {"a word beside the fields", withFieldKey("Note"), ""},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DataMergeParamsDamagedKey(c.params.get()), c.key);
    if (c.key.empty()) continue;
    const long long peak = heappeak::PeakHeapBytes([&] {
      const std::vector<std::string> lines = DescriptionLines(CmdMgrDataMergeDescriber(nullptr, c.params.get()));
      EXPECT_EQ(lines, std::vector<std::string>{FormatSystemMessage("common.desc.damagedparam", {c.key})});
    });
    EXPECT_LT(peak, 1LL << 20) << "nothing is made per index";
    {
      CollectShellMessages messages;
      EXPECT_FALSE(CmdMgrDataMergeUI(nullptr, c.params.get())) << "refused before the wizard opens";
      EXPECT_EQ(messages.Texts(), std::vector<std::string>{FormatSystemMessage("common.err.damagedparam", {c.key})});
    }
    std::string message;
    EXPECT_EQ(Merge(1, c.params.get(), &message, "damaged.pdf"), "");
    EXPECT_EQ(message, FormatSystemMessage("common.err.damagedparam", {c.key}));
    EXPECT_EQ(PageContentText(folder_ + "/damaged.pdf", 1).find("Ada"), std::string::npos);
  }
}

// A block's items are laid out over the keys the block holds: items under 0
// and near the limit cost two items per record, not one per key between.
TEST_F(DataMergeEngine, ABlockWithAGapOfAHundredThousandKeysLaysOutItsTwoItems) {
  const std::string data = WriteData("pairs.csv", "Name,Town\nAda,Bern\nBo,Ulm\nCy,Chur\n");
  SZvCab* field = nullptr;
  ZvCabPtr params = BlockParams(data, &field);
  SZvCab* items = ZvCabNewInner();
  const std::pair<ASInt32, const char*> placed[] = {{0, "Name"}, {kDataMergeMaxTextBlockItems - 1, "Town"}};
  for (const auto& [key, column] : placed) {
    SZvCab* item = ZvCabNewInner();
    ZvCabPutStringCopy(item, "FieldName", column);
    ZvCabArrayPutCab(items, key, item);
  }
  ZvCabPutCab(field, "TextBlock", items);
  std::string message, out;
  const long long peak = heappeak::PeakHeapBytes([&] { out = Merge(3, params.get(), &message, "gap.pdf"); });
  ASSERT_FALSE(out.empty()) << message;
  // A page of its own costs far less than one entry per key between (about
  // 200,000 items of some 100 bytes each, for each of the three records).
  EXPECT_LT(peak, 16LL << 20);
  const std::map<std::string, Box> third = BoxesOfPage(out, 3);
  EXPECT_EQ(third.count("Cy") + third.count("Chur"), 2u);
  EXPECT_NEAR(third.at("Chur").yMax - third.at("Cy").yMax, 14, 0.5) << "the town is the next line";
}

// The run merges from the source the wizard kept only while it is of the
// run's file, type and encoding and the file has the size and time it had when
// read; otherwise, and for every later run, it reads the file. The kept source
// holds "Ada" where the file on disk then holds another name, so the page shows
// which of the two was merged.
TEST_F(DataMergeEngine, TheWizardsSourceIsMergedOnlyWhileItsFileIsUnchanged) {
  struct Case {
    const char* name;
    const char* rewritten;  // the file's bytes after the wizard read it
    bool moveTime;          // the file's modification time moves on
    const char* type;       // the run's "SourceType" (null: not set)
    const char* encoding;   // the run's "Encoding" (null: not set)
    bool otherPath;         // the run names another file
    const char* printed;
  };
  const Case cases[] = {
      {"unchanged", "Name\nBoo\n", false, nullptr, nullptr, false, "Ada"},
      {"time moved", "Name\nBoo\n", true, nullptr, nullptr, false, "Boo"},
      {"size changed", "Name\nBobby\n", false, nullptr, nullptr, false, "Bobby"},
      {"another type", "Name\nBoo\n", false, "TabbedFile", nullptr, false, "Boo"},
      {"another encoding", "Name\nBoo\n", false, nullptr, "WinAnsiEncoding", false, "Boo"},
      {"another file", "Name\nBoo\n", false, nullptr, nullptr, true, "Boo"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string data = WriteData("kept.csv", "Name\nAda\n");
    const auto written = std::filesystem::last_write_time(data);
    ZvDataSourcePtr source(NewZvDataSource());
    char text[300] = "";
    ASSERT_TRUE(
        ZvDataSourceDefineFromFileName(source.get(), kZvDataSourceCSV, kZvDataSourceUnicode, data.c_str(), text, 300));
    ASSERT_TRUE(ZvDataSourceParse(source.get(), text, sizeof text));
    EXPECT_TRUE(ZvDataSourceFileUnchanged(source.get()));
    WriteData("kept.csv", c.rewritten);
    std::filesystem::last_write_time(data, c.moveTime ? written + std::chrono::seconds(2) : written);
    // Only a new time or size tells a change: the same-size rewrite with its
    // time put back looks unchanged.
    EXPECT_EQ(ZvDataSourceFileUnchanged(source.get()), !c.moveTime && std::string(c.rewritten).size() == 9);
    DataMergeKeepWizardSource(source.release());
    ZvCabPtr params = Params(c.otherPath ? WriteData("other.csv", c.rewritten) : data);
    if (c.type != nullptr) ZvCabPutAtom(params.get(), "SourceType", ASAtomFromString(c.type));
    if (c.encoding != nullptr) ZvCabPutAtom(params.get(), "Encoding", ASAtomFromString(c.encoding));
    std::string message;
    const std::string out = Merge(1, params.get(), &message);
    ASSERT_FALSE(out.empty()) << message;
    EXPECT_NE(PageText(out, 1).find(c.printed), std::string::npos) << PageText(out, 1);
    // The kept source served one run at most: the next reads the file.
    const std::string again = Merge(1, params.get(), &message, "again.pdf");
    ASSERT_FALSE(again.empty()) << message;
    EXPECT_EQ(PageText(again, 1).find("Ada"), std::string::npos);
  }
  // A source made from bytes has no file to compare.
  ZvDataSourcePtr bytes(NewZvDataSource());
  std::string message;
  ASSERT_TRUE(
      ZvDataSourceDefineFromBuffer(bytes.get(), kZvDataSourceCSV, kZvDataSourceUnicode, "Name\nAda\n", 9, &message));
  EXPECT_FALSE(ZvDataSourceFileUnchanged(bytes.get()));
  EXPECT_FALSE(ZvDataSourceFileUnchanged(nullptr));
}

}  // namespace

namespace {

// Sets the memory the machine has available for the length of a scope.
struct AvailableMemory {
  explicit AvailableMemory(long long bytes) { ZvSetAvailableMemoryForTests(bytes); }
  ~AvailableMemory() { ZvSetAvailableMemoryForTests(0); }
};

}  // namespace

// A master merge whose copies would need more memory than the machine has
// available is refused before the document changes, saying how much.
TEST_F(DataMergeEngine, MasterCopiesBeyondTheAvailableMemoryAreRefusedUpFront) {
  std::string rows = "Name\n";
  for (int i = 1; i <= 300; ++i) rows += "Person" + std::to_string(i) + "\n";
  const std::string data = WriteData("three-hundred.csv", rows);
  ZvCabPtr params = Params(data, "Master");
  ZvCabPutBool(params.get(), "SinglePageMaster", false);
  std::string message;
  {
    AvailableMemory small(4LL << 20);  // 4 MiB: 600 pages of a two-page master need more
    EXPECT_TRUE(Merge(2, params.get(), &message, "refused.pdf").empty());
    EXPECT_EQ(message, FormatSystemMessage("datamerge.err.toomuchmemory", {600LL, 4LL, 4LL}));
    EXPECT_EQ(PageCount(folder_ + "/refused.pdf"), 2);
  }
  {
    AvailableMemory enough(64LL << 20);
    EXPECT_FALSE(Merge(2, params.get(), &message, "merged.pdf").empty()) << message;
    EXPECT_EQ(PageCount(folder_ + "/merged.pdf"), 600);
  }
}

// An error raised while the records are merged (here: memory running out
// after each number of allocations in turn) leaves no helper page in the
// user's document: the pages of the page-number file inserted at the front
// and the master page go, as after a failure with a message; what was
// merged stays.
TEST_F(DataMergeEngine, AnErrorPartWayLeavesNoMasterOrInsertedPages) {
  const std::string data = WriteData("art.csv", "Name,Art\nAda,1\nBo,2\nCy,1\n");
  const std::string art = MakeNumberedTextPdf(folder_ + "/art.pdf", 2, 100, 100);
  struct Case {
    const char* mode;
    int pages;  // of the document merged into
  } const cases[] = {{"Existing", 3}, {"Master", 1}};
  for (const Case& c : cases) {
    ZvCabPtr params = Params(data, c.mode);
    SZvCab* field = ZvCabNewInner();
    ZvCabPutAtom(field, "FieldMode", ASAtomFromString("PDFByPageNumber"));
    ZvCabPutStringCopy(field, "PageFieldName", "Art");
    ZvCabPutStringCopy(field, "Path", art.c_str());
    ZvCabArrayPutCab(ZvCabGetCab(params.get(), "Fields"), 1, field);
    const std::string in = MakeNumberedTextPdf(folder_ + "/in.pdf", c.pages, 300, 400);
    int raised = 0;
    // Without the status box, whose own building is not what is tested here.
    StatusBoxSetDisplay(false);
    auto display = ScopeGuard([] { StatusBoxSetDisplay(true); });
    for (long n = 0;; ++n) {
      DocPtr doc = OpenPdf(in);
      PageMergeInfoPtr merge(NewPageMergeInfo());
      char text[1000] = "";
      bool failed = false;
      zvhost::HostSetAllocationFailureAfter(n);
      try {
        PerformDataMergeOnPDDoc(doc.get(), params.get(), false, merge.get(), text, sizeof text);
      } catch (const HostException&) {
        failed = true;
      }
      zvhost::HostSetAllocationFailureAfter(-1);
      if (!failed) break;
      ++raised;
      const ASInt32 count = PDDocGetNumPages(doc.get());
      // Existing pages stay as many as they were; master copies are at most one per record.
      EXPECT_LE(count, 3) << c.mode << " " << n;
      for (ASInt32 i = 0; i < count; ++i) {
        PDPagePtr page(PDDocAcquirePage(doc.get(), i));
        ASFixedRect box{};
        PDPageGetMediaBox(page.get(), &box);
        EXPECT_EQ(box.right - box.left, 300 * 65536) << c.mode << " " << n << " page " << i;
      }
    }
    EXPECT_GT(raised, 0) << c.mode;
  }
}

namespace {

// Two pages, labelled; page 1 links to page 2, page 2 to itself
// (by a named destination) and to page 1; an outline item leads to page 2.
std::string MakeLinkedMaster(const std::string& folder) {
  const std::string plain = MakeNumberedTextPdf(folder + "/plain.pdf", 2, 300, 400);
  QPDF q;
  q.processFile(plain.c_str());
  std::vector<QPDFObjectHandle> pages = q.getAllPages();
  const auto dest = [&](int page) {
    QPDFObjectHandle d = QPDFObjectHandle::parse("[null /XYZ 0 400 0]");
    d.setArrayItem(0, pages[static_cast<size_t>(page)]);
    return d;
  };
  const auto link = [&](QPDFObjectHandle target) {
    QPDFObjectHandle annot = QPDFObjectHandle::parse("<< /Type /Annot /Subtype /Link /Rect [0 0 20 20] >>");
    annot.replaceKey("/Dest", target);
    return q.makeIndirectObject(annot);
  };
  QPDFObjectHandle first = QPDFObjectHandle::newArray(), second = QPDFObjectHandle::newArray();
  first.appendItem(link(dest(1)));
  second.appendItem(link(QPDFObjectHandle::newString("self")));
  second.appendItem(link(dest(0)));
  pages[0].replaceKey("/Annots", first);
  pages[1].replaceKey("/Annots", second);
  QPDFObjectHandle root = q.getRoot();
  QPDFObjectHandle names = QPDFObjectHandle::parse("<< /Dests << /Names [(self) null] >> >>");
  names.getKey("/Dests").getKey("/Names").setArrayItem(1, dest(1));
  root.replaceKey("/Names", names);
  QPDFObjectHandle outlines = q.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Outlines /Count 1 >>"));
  QPDFObjectHandle item = q.makeIndirectObject(QPDFObjectHandle::parse("<< /Title (Back) >>"));
  item.replaceKey("/Parent", outlines);
  item.replaceKey("/Dest", dest(1));
  outlines.replaceKey("/First", item);
  outlines.replaceKey("/Last", item);
  root.replaceKey("/Outlines", outlines);
  root.replaceKey("/PageLabels", QPDFObjectHandle::parse("<< /Nums [0 << /S /D /P (A-) >>] >>"));
  const std::string path = folder + "/linked.pdf";  // the writer keeps the name until it writes
  QPDFWriter w(q, path.c_str());
  w.write();
  return path;
}

std::string LabelsText(const std::string& path) {
  QPDF q;
  q.processFile(path.c_str());
  QPDFObjectHandle labels = q.getRoot().getKey("/PageLabels");
  return labels.isDictionary() ? labels.getKey("/Nums").unparseResolved() : "-";
}

}  // namespace

// Master copies lead among their own pages as the master's pages did (a
// link to the page itself, to the other master page); what led to a master
// page from outside leads to its first copy. In place, the links, the
// outline item and the labels stay.
TEST_F(DataMergeEngine, MasterCopiesLeadToTheirOwnPagesAndInPlaceMergesKeepTheirs) {
  const std::string data = WriteData("three.csv", "Name\nAda\nGrace\nEdsger\n");
  const std::string master = MakeLinkedMaster(folder_);
  const struct Case {
    const char* mode;
    const char* links;
    const char* labels;
  } cases[] = {
      {"Master", "p0:1 p1:1,0 p2:3 p3:3,2 p4:5 p5:5,4 Back:1 ", "[ 0 << /P (A-) /S /D >> ]"},
      {"Existing", "p0:1 p1:1,0 Back:1 ", "[ 0 << /P (A-) /S /D >> ]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    ZvCabPtr params = Params(data, c.mode);
    ZvCabPutBool(params.get(), "SinglePageMaster", false);
    ZvCabPutBool(params.get(), "CheckPageCount", false);
    DocPtr doc = OpenPdf(master);
    PageMergeInfoPtr merge(NewPageMergeInfo());
    char text[1000] = "";
    ASSERT_TRUE(PerformDataMergeOnPDDoc(doc.get(), params.get(), false, merge.get(), text, sizeof text)) << text;
    const std::string out = folder_ + "/merged-" + c.mode + ".pdf";
    SavePdf(doc.get(), out);
    EXPECT_TRUE(QpdfCheck(out));
    EXPECT_EQ(LinkTargetsOf(out), c.links);
    EXPECT_EQ(LabelsText(out), c.labels);
  }
}
