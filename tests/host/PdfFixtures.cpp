// Fixtures for the host's PDF tests (see PdfFixtures.h).
#include "PdfFixtures.h"

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

#include <qpdf/JSON.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>

namespace pdftest {

// Builds small PDFs with the qpdf library, reads files back by running qpdf and pdftoppm through
// the shell, and opens or saves documents through the host's calls. A test takes a folder from
// ScratchDir, writes into it with MakePdf, and looks at results with QpdfCheck, QpdfPageKey or
// RenderPage, all of which go through RunCommand. Those put the path between single quotes, so it
// must not contain one. The scratch folder is recreated before canonical() resolves the "..",
// because canonical() needs an existing path.
std::string ScratchDir(const std::string& name) {
  const std::filesystem::path dir = std::filesystem::path(ZV_BIN_DIR) / "../test-scratch/host" / name;
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return std::filesystem::canonical(dir).string();
}

std::string MakePdf(const std::string& path, int n, bool withAnnots, bool inheritedCrop) {
  QPDF q;
  q.emptyPDF();
  // One indirect font object serves all pages; each page has its own resource dictionary pointing
  // to it.
  QPDFObjectHandle font = q.makeIndirectObject(
      QPDFObjectHandle::parse("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"));
  for (int i = 0; i < n; ++i) {
    // Position and box width depend on i, so neighbouring pages look different: page 0 has its
    // text at height 600, page 39 at 210, and page 40 is back at 600.
    const std::string content = "BT /F1 36 Tf 72 " + std::to_string(600 - 10 * (i % 40)) + " Td (Page " +
                                std::to_string(i) + ") Tj ET 0 0 1 rg 100 100 " + std::to_string(50 + i % 100) +
                                " 80 re f";
    QPDFObjectHandle stream = QPDFObjectHandle::newStream(&q, content);
    QPDFObjectHandle page =
        QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 " + std::to_string(612 + i) + " 792] >>");
    QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
    QPDFObjectHandle fonts = QPDFObjectHandle::newDictionary();
    fonts.replaceKey("/F1", font);
    resources.replaceKey("/Font", fonts);
    page.replaceKey("/Resources", resources);
    page.replaceKey("/Contents", stream);
    if (i == 1) {
      page.replaceKey("/TrimBox", QPDFObjectHandle::parse("[10 10 500 700]"));
      page.replaceKey("/BleedBox", QPDFObjectHandle::parse("[5 5 505 705]"));
      page.replaceKey("/Rotate", QPDFObjectHandle::newInteger(90));
    }
    if (withAnnots) {
      QPDFObjectHandle annot = q.makeIndirectObject(
          QPDFObjectHandle::parse("<< /Type /Annot /Subtype /Square /Rect [50 50 150 150] /C [1 0 0] /F 4 >>"));
      QPDFObjectHandle annots = QPDFObjectHandle::newArray();
      annots.appendItem(annot);
      page.replaceKey("/Annots", annots);
    }
    q.addPage(q.makeIndirectObject(page), false);
  }
  // Set on the root of the page tree after the pages are in, and on no page itself, so a page has
  // this box only by inheritance.
  if (inheritedCrop) {
    q.getRoot().getKey("/Pages").replaceKey("/CropBox", QPDFObjectHandle::parse("[20 20 400 600]"));
    q.updateAllPagesCache();
  }
  QPDFWriter w(q, path.c_str());
  // A fixed /ID replaces the usual varying one, so equal arguments give equal bytes.
  w.setStaticID(true);
  w.write();
  return path;
}

int RunCommand(const std::string& command, std::string* out) {
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return -1;
  std::string text;
  std::array<char, 4096> buffer{};
  std::size_t got = 0;
  while ((got = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) text.append(buffer.data(), got);
  // pclose answers a wait status, not an exit code: on Linux, exit code 3 arrives as 768. A
  // command ended by a signal has no exit code and gives -1, as does a failed popen, which also
  // leaves *out untouched.
  const int status = ::pclose(pipe);
  if (out) *out = text;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool QpdfCheck(const std::string& path) {
  // Status 0 is clean; 3 means warnings only, which a saved file must not have either.
  return RunCommand("qpdf --check '" + path + "' >/dev/null 2>&1") == 0;
}

namespace {

// A JSON value printed compactly: numbers as written, arrays as "[a, b]",
// strings quoted, anything else "null".
std::string Compact(const JSON& value) {
  std::string text;
  if (value.getNumber(text)) return text;
  if (value.getString(text)) return "\"" + text + "\"";
  if (value.isArray()) {
    std::string out = "[";
    // The text starts as "[", of size 1, so the first item gets no comma; nested arrays recurse.
    value.forEachArrayItem([&](JSON item) { out += (out.size() > 1 ? ", " : "") + Compact(item); });
    return out + "]";
  }
  return "null";
}

// Answers a JSON null for a missing key or a value that is no dictionary, so lookups can be
// chained without checks between them.
JSON Item(const JSON& dict, const std::string& key) {
  JSON found = JSON::makeNull();
  dict.forEachDictItem([&](std::string const& k, JSON v) {
    if (k == key) found = v;
  });
  return found;
}

}  // namespace

std::string QpdfPageKey(const std::string& path, int index, const std::string& key) {
  std::string text;
  if (RunCommand("qpdf --json=2 --json-key=pages --json-key=qpdf '" + path + "' 2>/dev/null", &text) != 0) return "";
  try {
    JSON doc = JSON::parse(text);
    std::vector<JSON> pages;
    Item(doc, "pages").forEachArrayItem([&](JSON page) { pages.push_back(page); });
    std::vector<JSON> qpdf;
    Item(doc, "qpdf").forEachArrayItem([&](JSON part) { qpdf.push_back(part); });
    if (index < 0 || index >= static_cast<int>(pages.size()) || qpdf.size() < 2) return "";
    std::string ref;
    Item(pages[static_cast<std::size_t>(index)], "object").getString(ref);
    // The page list gives a reference such as "3 0 R"; the object itself is under "obj:3 0 R" in
    // the second element of the "qpdf" array.
    JSON value = Item(Item(Item(qpdf[1], "obj:" + ref), "value"), key);
    std::string indirect;
    // Only the value itself is resolved, and only once: references inside an array are printed as
    // quoted strings.
    if (value.getString(indirect) && indirect.size() > 2 && indirect.substr(indirect.size() - 2) == " R")
      value = Item(Item(qpdf[1], "obj:" + indirect), "value");
    return Compact(value);
  } catch (const std::exception&) {
    return "";
  }
}

// At 20 dots per inch a 612 x 792 page comes out as 170 x 220 pixels. The exit status is dropped,
// so a failure shows only in the returned bytes.
std::string RenderPage(const std::string& path, int page) {
  std::string out;
  RunCommand(
      "pdftoppm -r 20 -f " + std::to_string(page) + " -l " + std::to_string(page) + " '" + path + "' 2>/dev/null",
      &out);
  return out;
}

// The local Release frees the path name on leaving the function, after PDDocOpen has used it. The
// caller must close the returned document.
PDDoc OpenDoc(const std::string& path) {
  ASPathName p = ASFileSysCreatePathName(nullptr, ASAtomFromString("POSIXPath"), path.c_str(), nullptr);
  struct Release {
    ASPathName p;
    ~Release() { ASFileSysReleasePath(nullptr, p); }
  } release{p};
  return PDDocOpen(p, nullptr, nullptr, true);
}

void SaveDoc(PDDoc doc, const std::string& path, PDSaveFlags flags) {
  ASPathName p = ASFileSysCreatePathName(nullptr, ASAtomFromString("POSIXPath"), path.c_str(), nullptr);
  struct Release {
    ASPathName p;
    ~Release() { ASFileSysReleasePath(nullptr, p); }
  } release{p};
  PDDocSave(doc, flags, p, nullptr, nullptr, nullptr);
}

}  // namespace pdftest
