// Fixtures for the host's PDF tests: documents built with qpdf in the test,
// a scratch folder per test, and outside checks with the qpdf and poppler
// command-line tools.
#pragma once

#include <string>
#include <vector>

#include "core/glue/Holders.h"
#include "host/api/HostCalls.h"

#include <memory>

namespace pdftest {

// Holds an open document and closes it when it goes.
using DocPtr = PDDocPtr;

// The atom of a name.
inline ASAtom A(const char* s) { return ASAtomFromString(s); }

// A fresh, empty folder for one test, removed by the next call for the same name.
std::string ScratchDir(const std::string& name);

// Writes a PDF of n pages with qpdf: page i has a media box of
// (612 + i) x 792, the text "Page i" drawn in Helvetica, and, when
// withAnnots, one link annotation. Page 1 (when n > 1) gets a TrimBox, a
// BleedBox and /Rotate 90; the page tree holds an inherited /CropBox on its
// root when inheritedCrop. Returns the path.
std::string MakePdf(const std::string& path, int n, bool withAnnots = false, bool inheritedCrop = false);

// Runs a shell command line; answers its exit status and, in *out, its standard output.
int RunCommand(const std::string& command, std::string* out = nullptr);

// True when `qpdf --check` accepts the file.
bool QpdfCheck(const std::string& path);

// The value of a key of page `index` (0-based) as `qpdf --json` shows it,
// an indirect value resolved, printed compactly ("[10, 20, 500, 700]");
// "null" when the page lacks the key, "" when the file cannot be read.
std::string QpdfPageKey(const std::string& path, int index, const std::string& key);

// Renders one page (1-based) with pdftoppm at low resolution and answers the PPM bytes.
std::string RenderPage(const std::string& path, int page);

// Opens a document by POSIX path through the host calls.
PDDoc OpenDoc(const std::string& path);

// Saves a document to a POSIX path with the flags through the host calls.
void SaveDoc(PDDoc doc, const std::string& path, PDSaveFlags flags = PDSaveFull);

}  // namespace pdftest
