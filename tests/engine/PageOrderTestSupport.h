// Helpers of the page-order tests: documents whose pages show their number,
// and reading back which numbered page (and which turn) sits where.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EngineTestSupport.h"

// Writes a PDF of count pages; page i (1-based) draws the text "Page n" with
// n = first + i - 1 and, when rotations is given, carries /Rotate
// rotations[i - 1]. Answers the path.
std::string MakeNumberedPdf(const std::string& path, int count, const std::vector<int>& rotations = {}, int first = 1);
// The number each page of the document shows, in order; 0 for a page without
// a number (a blank page).
std::vector<int> PageNumbersOf(PDDoc doc);
// The /Rotate of each page, in order.
std::vector<int> RotationsOf(PDDoc doc);
// The numbers pdftotext finds in a saved file, page by page (0 for a page without one).
std::vector<int> PageNumbersInFile(const std::string& path);
// 1..n.
std::vector<int> Iota(int n);

// Gives the document destinations to pages by index: a link on page
// linkOn whose "Dest" names page linkTo, a link whose go-to action names
// page actionTo, an outline item naming page outlineTo and a named
// destination (in the catalogue's "Dests") naming page namedTo.
void AddDestinations(PDDoc doc, ASInt32 linkOn, ASInt32 linkTo, ASInt32 actionTo, ASInt32 outlineTo, ASInt32 namedTo);
// The numbers of the pages those destinations name now, in the same order;
// -1 for a destination whose page is no longer one of the document's pages.
std::vector<int> DestinationNumbers(PDDoc doc);

// Labels the document's pages i, ii, 1, 2, ... (two pages of front matter,
// then a chapter numbered from 1).
void AddChapterLabels(PDDoc doc);
// Saves the document to the path and answers its pages' labels as the PDF
// library reads them back, separated by blanks ("-" without labels).
std::string PageLabelsAfterSave(PDDoc doc, const std::string& path);

// Records every message and question while alive (the system's own alerts,
// drawn by hooks that write nothing); questions get the answer set.
class RecordMessages {
 public:
  explicit RecordMessages(bool answer = true);
  ~RecordMessages();
  // "E:text" for notes, warnings and errors, "Q:text" for questions, in order.
  const std::vector<std::string>& Texts() const;
  void Answer(bool yes);
};

// Presses Escape in the status box at its n-th look at the keyboard (1-based)
// while alive; every look sees a new moment, so none is skipped.
class PressEscape {
 public:
  explicit PressEscape(int atLook);
  ~PressEscape();
  // How often the status box looked at the keyboard.
  int Looks() const;
};

// The fixture of page-order tests run by both executions: the parameter
// switches page duplication on (the copying execution) or off (the moving
// one); the preference comes back and windows left open close at the end.
class BothExecutionsTest : public ::testing::TestWithParam<bool> {
 protected:
  // Files go to a folder of this name (see TestFolder).
  explicit BothExecutionsTest(const char* folderName) : folderName_(folderName) {}
  void SetUp() override;
  void TearDown() override;
  // A new document of numbered pages (see MakeNumberedPdf) written to the folder.
  DocPtr Numbered(int pages, const std::vector<int>& rotations = {}, int first = 1);
  std::string folder_;

 private:
  std::string folderName_;
  ASInt16 saved_ = 1;
  int made_ = 0;
};
