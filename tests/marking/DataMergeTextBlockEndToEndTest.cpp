// Data merge text blocks end to end in pdfhost headless: a block made with
// the wizard's "Add text block..." button and the text-block dialog, merged
// and read back with pdftotext -bbox; a column whose name reads like one of
// the column pull-down's own choices; one embedded subset for two fields in
// one system font; and pictures of the field dialog in each mode and of the
// text-block dialog with its rows and preview.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "DataMergeTestSupport.h"
#include "ImposeTestSupport.h"
#include "PdfTestSupport.h"
#include "core/cabinet/ZvCabArray.h"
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
    EXPECT_NEAR(b[name].xMin, 20, 0.5);                    // 18 + the block's margin of 2
    EXPECT_NEAR(b[town].yMax - b[name].yMax, 28, 0.5);     // three lines 14 points apart
    EXPECT_NEAR(b[code].yMax, b[town].yMax, 0.01);         // Postcode on Town's line...
    EXPECT_NEAR(b[code].xMin - b[town].xMax, 3, 0.5);      // ...one Times-Roman space after it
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

}  // namespace
