// Fixtures of the booklet and n-up tests: the shared test fixture, documents
// whose pages carry their page number as text, a cancel procedure that stops
// or fails a run on cue, the words pdftotext finds on each page with their
// boxes, and pixel blocks cut from renders.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "PdfTestSupport.h"
#include "core/cabinet/ZvCab.h"

struct CabDeleter {
  void operator()(SZvCab* c) const { ZvCabDestroy(c); }
};
using CabPtr = std::unique_ptr<SZvCab, CabDeleter>;

// A cancel procedure for runs: answers true (or raises, when raise is set)
// from the at-th call on; calls counts the calls.
struct CancelAt {
  int at = 0, calls = 0;
  bool raise = false;
};
ASBool CancelProc(void* data);
// Makes the cue the cancel procedure of batch runs while alive; the one that
// never cancels comes back at the end, also when a check fails or an error passes.
class BatchCancelOnCue {
 public:
  explicit BatchCancelOnCue(CancelAt* cue);
  ~BatchCancelOnCue();
  BatchCancelOnCue(const BatchCancelOnCue&) = delete;
  BatchCancelOnCue& operator=(const BatchCancelOnCue&) = delete;
};

// Writes a document of count pages of width x height points; page k (1-based)
// shows the number k in large type and a coloured bar whose colour and
// length depend on k, so that renders of different pages differ.
std::string MakeNumberedPdf(const std::string& path, int count, double width, double height);

struct PlacedWord {
  std::string text;
  double xMin, yMin, xMax, yMax;  // points, y down from the page's top
  double CentreX() const { return (xMin + xMax) / 2; }
  double CentreY() const { return (yMin + yMax) / 2; }
};
struct WordsPage {
  double width = 0, height = 0;
  std::vector<PlacedWord> words;
};
// The pages and words `pdftotext -bbox` reports.
std::vector<WordsPage> PdfWords(const std::string& path);

// The pixels of the block (x, y, w, h) of an RGB image of the given width.
std::string CropPixels(const std::string& rgb, int imageWidth, int x, int y, int w, int h);

// The fixture of the booklet and n-up run tests: atoms, English messages, a
// fixed clock, fields flattened (option 3) and a folder of the given name; at
// the end the batch cancel procedure that never cancels comes back and
// windows left open close.
// A run stopped on cue: cancelled (or failed, with raise) at the at-th cancel test.
struct CancelCase {
  const char* name;
  bool newDocument, raise;
  int at;
};

class ImposeRunTest : public ::testing::Test {
 protected:
  explicit ImposeRunTest(const char* folderName) : folderName_(folderName) {}
  void SetUp() override;
  void TearDown() override;
  // Opens a document of count numbered pages of 200 x 300 points (source_, doc_).
  void Open(int count);
  // Saves the document under the name in the folder and checks it with qpdf; answers the path.
  std::string Save(PDDoc doc, const std::string& name);
  // Opens a document of pages numbered pages, runs run on it with the case's
  // cue as the batch cancel procedure (a failing case must raise a host
  // error) and checks that the run reached the cue and left the document as
  // it was: its pages and their contents, no window open, the counter of
  // made documents unchanged.
  void ExpectStoppedRunLeavesDocument(const CancelCase& c, int pages, const ASInt32& counter,
                                      const std::function<void()>& run);
  std::string folder_, source_;
  DocPtr doc_;

 private:
  std::string folderName_;
};
