// Data merge text blocks end to end in pdfhost headless: a block made with
// the wizard's "Add text block..." button and the text-block dialog, merged
// and read back with pdftotext -bbox; a column whose name reads like one of
// the column pull-down's own choices; one embedded subset for two fields in
// one system font; and pictures of the field dialog in each mode and of the
// text-block dialog with its rows and preview.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <vector>
#include <string>

#include "DataMergeTestSupport.h"
#include "ImposeTestSupport.h"
#include "PdfTestSupport.h"
#include "core/cabinet/ZvCabArray.h"
#include "core/cabinet/ZvCabArrayIndex.h"
#include "core/messages/MessageTable.h"
#include "core/xml/ZvCabXML.h"

namespace {

class DataMergeTextBlockEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override { UseEnglishMessages(); }
};

// The wizard up to its fields page: the document's own pages, the data file.
std::string ToFieldsPage(const std::string& data) {
  return "menu VELM:FolidorPlus5:VariableData\nanswer Next MasterMode=Existing NewDoc=0\n"
         "answer Next File=Browse...\nanswer Open file=" +
         data + "\n";
}

// A new text block of 200 x 100 points at the default place (18, 18 from the
// top left) whose layout dialog opens next.
constexpr char kNewBlock[] =
    "answer \"Add text block...\"\n"
    "answer \"Text block layout...\" \"FieldMode=Text block\" BlockWidth=200 BlockHeight=100\n";

// Name (the first column, there from the start), then Street and Town, each
// on a new line, and Postcode on Town's line.
constexpr char kAddressRows[] =
    "answer - TextBlock:1:FieldName=Street\n"
    "answer - TextBlock:2:FieldName=Town\n"
    "answer - TextBlock:3:FieldName=Postcode\n";

TEST_F(DataMergeTextBlockEndToEnd, AddressBlockMadeInTheDialog) {
  const std::string folder = TestFolder("DataMergeBlockE2E");
  MakeNumberedPdf(folder + "/in.pdf", 2, 300, 400);
  std::ofstream(folder + "/data.csv") << "Name,Street,Town,Postcode\nAda,Mill Lane,Bern,3000\nBo,Oak Road,Ulm,89073\n";
  const ScriptRun run = RunImposition(folder, ToFieldsPage(folder + "/data.csv") + kNewBlock + kAddressRows +
                                                  "shot block.png\nanswer OK TextBlock:3:SameLine=1\n"
                                                  "shot field-block.png\nanswer OK\nanswer Finish\n");
  ASSERT_EQ(run.status, 0) << run.output;
  ASSERT_TRUE(QpdfCheck(run.result));
  for (int page = 1; page <= 2; ++page) {
    std::map<std::string, Box> b = BoxesOfPage(run.result, page);
    const char* const name = page == 1 ? "Ada" : "Bo";
    const char* const town = page == 1 ? "Bern" : "Ulm";
    const char* const code = page == 1 ? "3000" : "89073";
    ASSERT_EQ(b.count(name) + b.count(town) + b.count(code), 3u) << page;
    EXPECT_NEAR(b[name].xMin, 20, 0.5);                 // 18 + the block's margin of 2
    EXPECT_NEAR(b[town].yMax - b[name].yMax, 28, 0.5);  // three lines 14 points apart
    EXPECT_NEAR(b[code].yMax, b[town].yMax, 0.01);      // Postcode on Town's line...
    EXPECT_NEAR(b[code].xMin - b[town].xMax, 3, 0.5);   // ...one Times-Roman space after it
  }
  ZvCabPtr record = ExpectOneHistoryRecord(run.result, "VariableData");
  ASSERT_TRUE(record);
  // The stored items are plain column items, without the dialog's marks.
  SZvCab* items = ZvCabGetCab(record.get(), "Params:Fields:0:TextBlock");
  ASSERT_NE(items, nullptr);
  EXPECT_EQ(ZvCabArrayMaxKey(items), 3);
  EXPECT_STREQ(ZvCabGetString(ZvCabArrayGetCab(items, 3), "FieldName"), "Postcode");
  EXPECT_TRUE(ZvCabGetBool(ZvCabArrayGetCab(items, 3), "SameLine", false));
  EXPECT_FALSE(ZvCabKnown(ZvCabArrayGetCab(items, 3), ".Choice"));
  for (const char* shot : {"block.png", "field-block.png"}) ExpectPicture(folder + "/" + shot);
}

// A user whose language writes a comma as its decimal point gets the same
// pages: numbers in content keep '.' whatever the locale pdfhost runs in (a
// German locale wrote the block's clip as "18,0 ... re W n").
TEST_F(DataMergeTextBlockEndToEnd, AUsersDecimalCommaStaysOutOfThePages) {
  const char* const before = std::setlocale(LC_NUMERIC, nullptr);
  const std::string saved = before != nullptr ? before : "C";
  const bool german = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
  std::setlocale(LC_NUMERIC, saved.c_str());
  if (!german) GTEST_SKIP() << "no German locale here";
  const std::string folder = TestFolder("DataMergeBlockLocale");
  MakeNumberedPdf(folder + "/in.pdf", 1, 300, 400);
  std::ofstream(folder + "/data.csv") << "Name,Street\nAda,Mill Lane\n";
  const char* const oldAll = std::getenv("LC_ALL");
  const std::string keptAll = oldAll != nullptr ? oldAll : "";
  setenv("LC_ALL", "de_DE.UTF-8", 1);
  const ScriptRun run = RunImposition(folder, ToFieldsPage(folder + "/data.csv") + kNewBlock +
                                                  "answer - TextBlock:1:FieldName=Street\nanswer OK\nanswer OK\n"
                                                  "answer Finish\n");
  if (oldAll != nullptr) {
    setenv("LC_ALL", keptAll.c_str(), 1);
  } else {
    unsetenv("LC_ALL");
  }
  ASSERT_EQ(run.status, 0) << run.output;
  const std::string content = PageContentText(run.result, 1);
  EXPECT_NE(content.find("re W n"), std::string::npos) << content;
  EXPECT_EQ(content.find(",0 "), std::string::npos) << content;
  EXPECT_NE(PdfText(run.result).find("Mill Lane"), std::string::npos);
}

// An item on the previous item's line starts one space after it whatever
// letter the previous one ends in: each line is measured in the font it is
// set in, non-ASCII letters included.
TEST_F(DataMergeTextBlockEndToEnd, SameLineItemsKeepTheirSpaceAfterAnyLetter) {
  const std::string folder = TestFolder("DataMergeBlockSameLine");
  MakeNumberedPdf(folder + "/in.pdf", 1, 300, 400);
  std::ofstream(folder + "/data.csv") << "Name,Town\nSøren Ørsted,København\n";
  const ScriptRun run = RunImposition(folder, ToFieldsPage(folder + "/data.csv") + kNewBlock +
                                                  "answer - TextBlock:1:FieldName=Town\n"
                                                  "answer OK TextBlock:1:SameLine=1\nanswer OK\nanswer Finish\n");
  ASSERT_EQ(run.status, 0) << run.output;
  std::map<std::string, Box> b = BoxesOfPage(run.result, 1);
  ASSERT_EQ(b.count("Ørsted") + b.count("København"), 2u) << PageText(run.result, 1);
  EXPECT_NEAR(b["København"].yMax, b["Ørsted"].yMax, 0.01);
  EXPECT_NEAR(b["København"].xMin - b["Ørsted"].xMax, 3, 0.5);  // one Times-Roman space
}

// A block too narrow for a line is refused before the layout dialog opens.
TEST_F(DataMergeTextBlockEndToEnd, ABlockEightPointsWideIsRefused) {
  const std::string folder = TestFolder("DataMergeBlockNarrow");
  MakeNumberedPdf(folder + "/in.pdf", 1, 300, 400);
  std::ofstream(folder + "/data.csv") << "Name\nAda\n";
  const ScriptRun run = RunImposition(
      folder, ToFieldsPage(folder + "/data.csv") +
                  "answer \"Add text block...\"\n"
                  "answer \"Text block layout...\" \"FieldMode=Text block\" BlockWidth=8 BlockHeight=100\n");
  EXPECT_NE(run.status, 0);
  EXPECT_NE(run.output.find(GetSystemMessage("dlg.datamergefield.err.13")), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find(GetSystemMessage("dlg.datamerge.block.title")), std::string::npos) << run.output;
}

// The column pull-down's "All columns" on the empty row adds every column;
// a column of that very name, there from the start, stays a column (its
// text does not make it the pull-down's own choice).
TEST_F(DataMergeTextBlockEndToEnd, AColumnNamedLikeTheAddAllChoiceStaysAColumn) {
  const std::string folder = TestFolder("DataMergeBlockAddAll");
  MakeNumberedPdf(folder + "/in.pdf", 2, 300, 400);
  const std::string addAll = GetSystemMessage("dlg.datamerge.block.addall");
  std::ofstream(folder + "/data.csv") << addAll << ",Town\nAda,Bern\nBo,Ulm\n";
  const ScriptRun run = RunImposition(folder, ToFieldsPage(folder + "/data.csv") + kNewBlock +
                                                  "answer - \"TextBlock:1:FieldName=" + addAll +
                                                  "\"\nanswer OK\nanswer OK\nanswer Finish\n");
  ASSERT_EQ(run.status, 0) << run.output;
  ASSERT_TRUE(QpdfCheck(run.result));
  EXPECT_EQ(PageText(run.result, 1).rfind("Ada\nAda\nBern\n", 0), 0u) << PageText(run.result, 1);
  ZvCabPtr record = ExpectOneHistoryRecord(run.result, "VariableData");
  ASSERT_TRUE(record);
  SZvCab* items = ZvCabGetCab(record.get(), "Params:Fields:0:TextBlock");
  ASSERT_NE(items, nullptr);
  ASSERT_EQ(ZvCabArrayMaxKey(items), 2);
  const char* const expected[] = {addAll.c_str(), addAll.c_str(), "Town"};
  for (ASInt32 i = 0; i <= 2; ++i) EXPECT_STREQ(ZvCabGetString(ZvCabArrayGetCab(items, i), "FieldName"), expected[i]);
}

// A simple text and a text block in one system font print through one add-text
// record: the document gets one embedded subset holding both fields' characters.
TEST_F(DataMergeTextBlockEndToEnd, TwoFieldsInOneSystemFontShareOneSubset) {
  const std::string folder = TestFolder("DataMergeBlockFont");
  MakeNumberedPdf(folder + "/in.pdf", 1, 300, 400);
  std::ofstream(folder + "/data.csv") << "Name,Town\nAda,Bern\n";
  // The font is offered by the recent-font list.
  std::filesystem::create_directories(folder + "/config/Velmar/Preferences");
  ZvCabPtr settings(ZvCabNewInner());
  SZvCab* fonts = ZvCabNewInner();
  ZvCabArrayInsertStringCopy(fonts, 0, "DejaVu Sans");
  ZvCabPutCab(settings.get(), "MRU:Font", fonts);
  std::ofstream(folder + "/config/Velmar/Preferences/vfplus5.xml") << ZvCabToXMLString(settings.get());
  const ScriptRun run = RunImposition(
      folder, ToFieldsPage(folder + "/data.csv") +
                  "answer \"Add text...\"\nanswer OK FieldName=Name E2=1 \".Font=DejaVu Sans\" E1=1 XOff=150\n"
                  "answer \"Add text block...\"\n"
                  "answer \"Text block layout...\" \"FieldMode=Text block\" BlockWidth=200 BlockHeight=100 "
                  "E1=1 E2=1 YOff=100 \".Font=DejaVu Sans\"\n"
                  "answer - TextBlock:1:FieldName=Town\nanswer OK\nanswer OK\nanswer Finish\n");
  ASSERT_EQ(run.status, 0) << run.output;
  ASSERT_TRUE(QpdfCheck(run.result));
  // Each field where its own pane put it (the other panes, hidden, share
  // the position keys and must not store over them).
  std::vector<Word> words = WordsOf(run.result);
  ASSERT_EQ(words.size(), 4u);
  EXPECT_NEAR(words[0].x, 150 + 11.6, 1);  // centre of a 23-point word 150 points in
  EXPECT_EQ(words[0].text, "Ada");
  EXPECT_NEAR(words[1].y, 100 + 2 + 8, 1);  // the block 100 points down, inside its margin
  EXPECT_EQ(words[1].text, "Ada");
  EXPECT_EQ(words[2].text, "Bern");
  std::string listing;
  RunCommand("pdffonts '" + run.result + "'", &listing);
  size_t subsets = 0;
  for (size_t at = listing.find("DejaVuSans"); at != std::string::npos; at = listing.find("DejaVuSans", at + 1))
    ++subsets;
  EXPECT_EQ(subsets, 1u) << listing;
}

// Next with the modifier key held finishes the wizard at once when the
// remembered parameters make a whole merge, and goes on page by page when
// there is nothing to merge yet.
TEST_F(DataMergeTextBlockEndToEnd, TheModifierKeyOnNextFinishesTheWizardWhenThereIsSomethingToMerge) {
  const std::string folder = TestFolder("DataMergeModifier");
  MakeNumberedPdf(folder + "/in.pdf", 2, 300, 400);
  std::ofstream(folder + "/data.csv") << "Name,Town\nAda,Bern\nBo,Ulm\n";
  const ScriptRun first =
      RunImposition(folder, "modifiers shift\n" + ToFieldsPage(folder + "/data.csv") +
                                "answer \"Add text...\"\nanswer OK FieldName=Name\nanswer Finish\n");
  ASSERT_EQ(first.status, 0) << first.output;
  EXPECT_NE(PageText(first.result, 2).find("Bo"), std::string::npos);
  // The second run starts from the remembered fields and file.
  std::filesystem::remove(first.result);
  const ScriptRun second = RunImposition(folder, "modifiers shift\nmenu VELM:FolidorPlus5:VariableData\nanswer Next\n");
  ASSERT_EQ(second.status, 0) << second.output;
  ASSERT_TRUE(QpdfCheck(second.result));
  EXPECT_NE(PageText(second.result, 1).find("Ada"), std::string::npos);
  EXPECT_NE(PageText(second.result, 2).find("Bo"), std::string::npos);
}

// A data file as spreadsheet programs write it: an address quoted with its
// line break (CR LF) in one cell. The block prints the cell's two lines one
// under the other, and the next record is still a record of its own.
TEST_F(DataMergeTextBlockEndToEnd, QuotedLineBreaksAreLinesOfTheBlock) {
  const std::string folder = TestFolder("DataMergeBlockBreaks");
  MakeNumberedPdf(folder + "/in.pdf", 2, 300, 400);
  std::ofstream(folder + "/data.csv", std::ios::binary)
      << "Name,Address\r\nAda,\"Mill Lane\r\nBern\"\r\nBo,\"Oak Road\nUlm\"\r\n";
  const ScriptRun run = RunImposition(folder, ToFieldsPage(folder + "/data.csv") + kNewBlock +
                                                  "answer - TextBlock:1:FieldName=Address\n"
                                                  "answer OK\nanswer OK\nanswer Finish\n");
  ASSERT_EQ(run.status, 0) << run.output;
  ASSERT_TRUE(QpdfCheck(run.result));
  const char* const streets[] = {"Mill", "Oak"};
  const char* const towns[] = {"Bern", "Ulm"};
  for (int page = 1; page <= 2; ++page) {
    std::map<std::string, Box> b = BoxesOfPage(run.result, page);
    const std::string street = streets[page - 1], town = towns[page - 1];
    ASSERT_EQ(b.count(street) + b.count(town), 2u) << page;
    EXPECT_NEAR(b[town].xMin, b[street].xMin, 0.5) << page;  // a line of its own...
    EXPECT_GT(b[town].yMax - b[street].yMax, 10) << page;    // ...below the street
  }
}

// The field dialog after loading: the colour description says the colour
// (not its sizing text); a small block's preview is enlarged to be read.
TEST_F(DataMergeTextBlockEndToEnd, FieldDialogAfterLoadAndASmallBlocksPreview) {
  const std::string folder = TestFolder("DataMergeBlockSmall");
  MakeNumberedPdf(folder + "/in.pdf", 1, 300, 400);
  std::ofstream(folder + "/data.csv") << "Name,Town\nAda,Bern\n";
  const ScriptRun run = RunImposition(
      folder, ToFieldsPage(folder + "/data.csv") +
                  "answer \"Add text block...\"\n"
                  "answer - E2=1\nshot field-loaded.png\nwindows\n"
                  "answer \"Text block layout...\" \"FieldMode=Text block\" BlockWidth=50 BlockHeight=20\n"
                  "shot block-small.png\nanswer OK\nanswer Cancel\nanswer Cancel\n");
  ASSERT_EQ(run.status, 0) << run.output;
  ExpectPicture(folder + "/field-loaded.png");
  ExpectPicture(folder + "/block-small.png");
  EXPECT_EQ(run.output.find("MMMMMMMM"), std::string::npos) << run.output;
}

// The field dialog's text-block pane with justification (the preferences'
// more data merge options), and the text-block dialog with a text row.
TEST_F(DataMergeTextBlockEndToEnd, DialogPictures) {
  const std::string folder = TestFolder("DataMergeBlockShots");
  MakeNumberedPdf(folder + "/in.pdf", 1, 300, 400);
  std::ofstream(folder + "/data.csv") << "Name,Street,Town,Postcode\nAda Lovelace,Mill Lane 12,Bern,3000\n";
  std::filesystem::create_directories(folder + "/config/Velmar/Preferences");
  ZvCabPtr settings(ZvCabNewInner());
  ZvCabPutInt(settings.get(), "Last:General:UIOptions", 2);
  std::ofstream(folder + "/config/Velmar/Preferences/vfplus5.xml") << ZvCabToXMLString(settings.get());
  const ScriptRun run = RunImposition(
      folder, ToFieldsPage(folder + "/data.csv") +
                  "answer \"Add text block...\"\n"
                  "answer \"Text block layout...\" \"FieldMode=Text block\" BlockWidth=180 BlockHeight=70\n" +
                  kAddressRows + "answer - \"TextBlock:4:FieldName=" + GetSystemMessage("dlg.datamerge.block.addtext") +
                  "\"\n"
                  "answer OK TextBlock:3:SameLine=1 TextBlock:3:NoSpace=1 \"TextBlock:4:Text=(Switzerland)\"\n"
                  "shot field-justify.png\nanswer - BlockJustify=Right\n"
                  "answer \"Text block layout...\"\nshot block-rows.png\nanswer OK\n"
                  "answer OK\nanswer Finish\n");
  ASSERT_EQ(run.status, 0) << run.output;
  ASSERT_TRUE(QpdfCheck(run.result));
  for (const char* shot : {"field-justify.png", "block-rows.png"}) ExpectPicture(folder + "/" + shot);
  // Right-justified: the postcode line and the text line end at the margin.
  std::map<std::string, Box> b = BoxesOfPage(run.result);
  EXPECT_NEAR(b["(Switzerland)"].xMax, 18 + 180 - 2, 0.5);
}

}  // namespace
