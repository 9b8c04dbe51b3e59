// What the data merge's tests read back from a PDF: one page's text as
// poppler extracts it and the page count qpdf reports.
#pragma once

#include <cstdlib>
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
