// Helpers shared by the PDF services' tests: the English message texts from
// the message source, and running outside checks (qpdf, poppler) on files.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/glue/Holders.h"
#include "host/api/HostCalls.h"

// Fills the system message table from resources/messages/en.txt.
void UseEnglishMessages();
// The text of a message key, as a string the checks compare by value.
std::string Msg(const char* key);

// The fonts that a refusal offers ("Fonts of this computer that have it: A,
// B and 2 more."), in the order it names them; empty when it offers none.
// The tests see the fonts of the test build (tests/fonts/ and the packages
// scripts/setup.sh installs), so they check that a font is offered, not which
// one comes first.
std::vector<std::string> OfferedFonts(const std::string& message);

// Runs a shell command line built by the test itself; answers its exit status
// and puts its standard output into *out when given.
int RunCommand(const std::string& command, std::string* out = nullptr);

// A fresh empty folder for the test's files, under the build folder, named by
// the given name and the running test.
std::string TestFolder(const std::string& name);

// One page of a fixture: the page dictionary's text (without /Type, /Parent,
// /Contents) and its content streams (one stream is written as a single
// stream, several as an array; "flate:" before a text makes that stream
// FlateDecode-compressed). Extra objects can be referred to as "@n" for
// the n-th text of `objects` (made indirect; an object may refer to those
// before it); an object text "<<...>> stream\n" followed by data is a stream
// with that dictionary.
struct FixturePage {
  std::string dict = "<< /MediaBox [0 0 612 792] >>";
  std::vector<std::string> contents;
};

// Writes a PDF with qpdf (Helvetica as /F1 in every page's resources unless
// the page dictionary has its own /Resources); returns the path.
std::string MakeFixturePdf(const std::string& path, const std::vector<FixturePage>& pages,
                           const std::vector<std::string>& objects = {});

using DocPtr = PDDocPtr;
using PagePtr = PDPagePtr;

// Opens a document by path through the host; saves one (full save).
DocPtr OpenPdf(const std::string& path);
void SavePdf(PDDoc doc, const std::string& path);

// True when `qpdf --check` accepts the file.
bool QpdfCheck(const std::string& path);

// The text pdftotext extracts from the file.
std::string PdfText(const std::string& path);

// The decoded content of a page (1-based) as qpdf shows it (all streams joined).
std::string PageContentText(const std::string& path, int page);

// Renders a page (1-based) with pdftoppm at the resolution given and answers
// the pixels (PPM P6 data after the header), and the width and height.
std::string RenderPixels(const std::string& path, int page, int dpi, int* width, int* height);

// The share of pixels whose channels differ by more than tolerance.
double PixelDifference(const std::string& a, const std::string& b, int tolerance);

// A document of count pages of width x height points, each showing its
// number (from 1) as 48-point text in its middle.
std::string MakeNumberedTextPdf(const std::string& path, int count, double width, double height);

// A figure as plotting programs write it: count Letter pages, each showing
// "PlotN" in the page's font /F1, two blue marker forms without /Resources
// (paths only) and a form without /Resources that sets "MINUS" in the page's
// /F1 and draws the page's 2 x 2 image /Im1 (red, blue, green, yellow).
std::string MakeBorrowingFormsPdf(const std::string& path, int count);

// A word that pdftotext finds.
struct Word {
  int page;  // from 1
  double pageWidth, pageHeight;
  double x, y;  // centre, from the top left of the page
  std::string text;
};

// The words pdftotext finds, with their pages and centres.
std::vector<Word> WordsOf(const std::string& path);

// A committed LaTeX fixture (tests/fixtures/pdftex/, its README says how
// each was made).
std::string LatexFixture(const char* name);

// Where each link of each page leads ("p0:1,2 p2:1": page 0's links lead to
// pages 1 and 2, page 2's to page 1; "null" for a destination that names no
// page, "?" for a name the file does not define), then the outline's top
// items as "Title:page".
std::string LinkTargetsOf(const std::string& path);
