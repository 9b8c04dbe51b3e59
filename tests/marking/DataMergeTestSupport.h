// What the data merge's tests read back from a PDF: one page's text as
// poppler extracts it, its words with their boxes, and the page count qpdf
// reports.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "PdfTestSupport.h"

inline std::string PageText(const std::string& path, int page) {
  std::string out;
  RunCommand("pdftotext -f " + std::to_string(page) + " -l " + std::to_string(page) + " '" + path + "' -", &out);
  return out;
}

inline int PageCount(const std::string& path) {
  std::string out;
  RunCommand("qpdf --show-npages '" + path + "'", &out);
  return std::atoi(out.c_str());
}

// The words poppler finds on a page with their boxes (pdftotext -bbox), by
// their text.
struct Box {
  double xMin, yMin, xMax, yMax;
};
inline std::map<std::string, Box> BoxesOfPage(const std::string& path, int page = 1) {
  std::string out;
  const std::string n = std::to_string(page);
  RunCommand("pdftotext -f " + n + " -l " + n + " -bbox '" + path + "' -", &out);
  std::map<std::string, Box> boxes;
  for (size_t at = out.find("<word "); at != std::string::npos; at = out.find("<word ", at + 1)) {
    Box b{};
    std::sscanf(out.c_str() + at, "<word xMin=\"%lf\" yMin=\"%lf\" xMax=\"%lf\" yMax=\"%lf\">", &b.xMin, &b.yMin,
                &b.xMax, &b.yMax);
    const size_t start = out.find('>', at) + 1;
    boxes[out.substr(start, out.find('<', start) - start)] = b;
  }
  return boxes;
}
