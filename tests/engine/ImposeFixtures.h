// Fixtures of the booklet and n-up tests: documents whose pages carry their
// page number as text, a cancel procedure that stops or fails a run on cue,
// the words pdftotext finds on each page with their boxes, and pixel blocks
// cut from renders.
#pragma once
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
