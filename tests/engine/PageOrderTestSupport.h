// Helpers of the page-order tests: documents whose pages show their number,
// and reading back which numbered page (and which turn) sits where.
#pragma once
#include <string>
#include <vector>

#include "EngineTestSupport.h"

// Writes a PDF of count pages; page i (1-based) draws the text "Page n" with
// n = first + i - 1 and, when rotations is given, carries /Rotate
// rotations[i - 1]. Answers the path.
std::string MakeNumberedPdf(const std::string& path, int count, const std::vector<int>& rotations = {},
                            int first = 1);
// The number each page of the document shows, in order; 0 for a page without
// a number (a blank page).
std::vector<int> PageNumbersOf(PDDoc doc);
// The /Rotate of each page, in order.
std::vector<int> RotationsOf(PDDoc doc);
// The numbers pdftotext finds in a saved file, page by page (0 for a page without one).
std::vector<int> PageNumbersInFile(const std::string& path);
// 1..n.
std::vector<int> Iota(int n);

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
