// The file fields in pdfhost headless: a file taken through Browse in insert
// pages and in the page-size picker's add-background dialog, its information
// icon (and the picker's, on the background chosen) showing the file
// information dialog, and the files listed as recent by the next run with the
// same settings. The classic add-background form takes its file through its
// own Browse button and offers it again to the next classic dialog.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/messages/MessageTable.h"
#include "ImposeTestSupport.h"
#include "PdfTestSupport.h"

namespace {

class FileFields : public ::testing::Test {
 protected:
  void SetUp() override { UseEnglishMessages(); }
};

// The lines of `windows` output that show the file information dialog on the file.
std::string FileInformationOf(const std::string& path) {
  return std::string("  text 100 \"") + GetSystemMessage("uifile.rpt.pagesize.bleed.file") + path + "\"";
}

// What `windows` says of the recent-file list named Path (its tooltip may
// take two lines), empty when there is none.
std::string PathListLine(const std::string& output) {
  const size_t at = output.find("  list Path ");
  return at == std::string::npos ? std::string() : output.substr(at, output.find("\n  ", at) - at);
}

TEST_F(FileFields, BrowsedFilesShowTheirInformationAndAreRecentNextTime) {
  const std::string folder = TestFolder("file-fields");
  MakeNumberedPdf(folder + "/in.pdf", 3, 200, 300);
  MakeNumberedPdf(folder + "/art.pdf", 2, 400, 300);
  MakeNumberedPdf(folder + "/paper.pdf", 4, 500, 500);
  // Insert pages: the file tab, a file through Browse, its information icon;
  // then a background added through Browse from the preferences' page sizes,
  // chosen on the n-up wizard's sheet page, and the picker's information icon.
  ScriptRun first = RunImposition(
      folder, "menu VELM:FolidorPlus5:InsertBlankPages\nanswer File\nanswer Open file=" + folder +
                  "/art.pdf\nanswer - Path=Browse...\nshot insert-file.png\nanswer Info\nshot file-info.png\n"
                  "windows\nanswer OK\nanswer OK Where=AfterNum PageNum=1\nwait\n"
                  "menu VELM:FolidorPlus5:Prefs\nanswer \"Define page sizes...\"\nanswer Next What=NewBackground\n"
                  "answer Open file=" +
                  folder +
                  "/paper.pdf\nanswer - Path=Browse...\nshot add-background.png\n"
                  "windows\nanswer OK Name=Paper\nanswer Cancel\nwait\n"
                  "menu VELM:FolidorPlus5:nUpPages\nanswer Next\nanswer Next\nanswer - Page=Paper\n"
                  "answer Info\nwindows\nanswer OK\nanswer Cancel\n");
  ASSERT_EQ(first.status, 0) << first.output;
  EXPECT_NE(first.output.find(FileInformationOf(folder + "/art.pdf")), std::string::npos) << first.output;
  // The picker's information heads the file's with the background's description.
  EXPECT_NE(first.output.find(std::string("  text 100 \"") + GetSystemMessage("uicustsz.backgroundsfrom") + folder +
                              "/paper.pdf, "),
            std::string::npos)
      << first.output;
  EXPECT_NE(first.output.find(FormatSystemMessage("uifile.rpt.pages", {4})), std::string::npos) << first.output;
  // The add-background dialog counted the chosen file's pages.
  EXPECT_NE(first.output.find(FormatSystemMessage("uicustsz.ofpages", {4})), std::string::npos) << first.output;
  // The inserted file's pages are in the result: 1, then its 1 and 2, then 2 and 3.
  EXPECT_TRUE(QpdfCheck(first.result));
  EXPECT_EQ(PageNumbersOf(first.result, 5), (std::vector<int>{1, 1, 2, 2, 3}));
  for (const char* picture : {"/insert-file.png", "/add-background.png"}) ExpectPicture(folder + picture);
  EXPECT_TRUE(std::filesystem::exists(folder + "/file-info.png"));

  // The next run with the same settings lists both files as recent files in
  // both dialogs.
  ScriptRun next =
      RunImposition(folder,
                    "menu VELM:FolidorPlus5:InsertBlankPages\nanswer File\nwindows\nanswer Cancel\nwait\n"
                    "menu VELM:FolidorPlus5:Prefs\nanswer \"Define page sizes...\"\n"
                    "answer Next What=NewBackground\nwindows\nanswer Back\nanswer Cancel\nanswer Cancel\n");
  ASSERT_EQ(next.status, 0) << next.output;
  const std::string insertList = PathListLine(next.output);
  const std::string backgroundList = PathListLine(next.output.substr(next.output.find("window \"New background\"")));
  // (The list cuts long paths in the middle, keeping their ends.)
  for (const std::string& list : {insertList, backgroundList}) {
    EXPECT_NE(list.find("/file-fields/art.pdf\", "), std::string::npos) << list;
    EXPECT_NE(list.find("/file-fields/paper.pdf\", "), std::string::npos) << list;
  }
}

TEST_F(FileFields, TheClassicAddBackgroundFormTakesItsFileThroughBrowse) {
  const std::string folder = TestFolder("file-fields-classic");
  MakeNumberedPdf(folder + "/in.pdf", 1, 200, 300);
  MakeNumberedPdf(folder + "/paper.pdf", 5, 500, 500);
  WriteInterfacePreferences(folder, true);
  // A file through the form's Browse button, pages 2 to 4 of it; the next
  // classic dialog of the run offers the same file, and the background is
  // offered by the n-up wizard's sheet page.
  std::string out;
  const int status = RunHeadlessScript(
      folder,
      "menu VELM:FolidorPlus5:Prefs\nanswer \"Define page sizes...\"\nanswer Next What=NewBackground\n"
      "windows\nanswer Open file=" +
          folder + "/paper.pdf\nanswer " + GetSystemMessage("common.button.browse") +
          "\nshot classic-background.png\nlayout\nwindows\nanswer OK Name=Paper Top=E3 From=2 To=4\n"
          "answer \"Define page sizes...\"\nanswer Next What=NewBackground\nwindows\nanswer Back\nanswer Cancel\n"
          "answer Cancel\nwait\nopen in.pdf\nmenu VELM:FolidorPlus5:nUpPages\nanswer Next\nanswer "
          "Next\nwindows\nanswer Cancel\nwait\n",
      &out);
  ASSERT_EQ(status, 0) << out;
  // Before a file is chosen, the form asks for one; then it shows the file's
  // path and page count, and the next dialog shows the same file again.
  const std::string ask = std::string("\"") + GetSystemMessage("dlg.newbackground.5") + "\"";
  const size_t asked = out.find(ask);
  ASSERT_NE(asked, std::string::npos) << out;
  const std::string shown = "\"" + folder + "/paper.pdf\"";
  const size_t chosen = out.find(shown, asked);
  ASSERT_NE(chosen, std::string::npos) << out;
  EXPECT_NE(out.find(FormatSystemMessage("uicustsz.ofpages", {5})), std::string::npos) << out;
  EXPECT_NE(out.find(shown, out.find("window \"New background\"", chosen + 1)), std::string::npos) << out;
  // The background, pages 2 to 4, is one of the sheet sizes now.
  EXPECT_NE(out.find("\"Paper"), std::string::npos) << out;
  ExpectPicture(folder + "/classic-background.png");
}

}  // namespace
