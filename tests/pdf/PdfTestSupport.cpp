// Helpers shared by the PDF services' tests.
#include "PdfTestSupport.h"

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>
#include <qpdf/Pl_Buffer.hh>
#include <qpdf/Pl_Flate.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFNameTreeObjectHelper.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <algorithm>
#include <cctype>
#include <regex>
#include <sstream>
#include <cstdlib>

#include "core/messages/MessageTable.h"

std::string Msg(const char* key) { return GetSystemMessage(key); }

// Finds the list by the fixed text that stands before "%s" in the offer message, so the system
// message table must be filled first. A message without that text gives an empty list.
std::vector<std::string> OfferedFonts(const std::string& message) {
  const std::string offer = Msg("font.offer.some");
  const std::string lead = offer.substr(0, offer.find("%s"));
  // An empty lead would be found at position 0 of any message, so it is treated as no offer.
  const std::size_t at = lead.empty() ? std::string::npos : message.find(lead);
  if (at == std::string::npos) return {};
  // PostScript names hold no blank or comma: the names are separated by
  // ", ", and the last one ends at the blank before "and N more" or at the
  // stop that ends the sentence.
  std::vector<std::string> names;
  for (std::size_t i = at + lead.size();;) {
    // find_first_of stops at either a comma or a blank, not at the pair. With neither left, the
    // name runs to the end of the message.
    const std::size_t end = std::min(message.find_first_of(", ", i), message.size());
    names.push_back(message.substr(i, end - i));
    // The length test comes first, so message[end] is not read when the name ran to the end. A
    // blank here means that the list is over.
    if (end + 1 >= message.size() || message[end] != ',') break;
    i = end + 2;
  }
  // In "A, B." the last name is cut as "B." and loses its stop here. The loop has stored at least
  // one entry by now, so back() is valid.
  if (!names.back().empty() && names.back().back() == '.') names.back().pop_back();
  return names;
}

// The flag makes this run once per process, so a fixture can call it from SetUp for each of its
// tests.
void UseEnglishMessages() {
  static bool loaded = false;
  if (loaded) return;
  InitSystemMessageTable();
  std::ifstream in(std::string(ZV_SOURCE_DIR) + "/resources/messages/en.txt");
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    // The key ends at the first tab; later tabs belong to the text. A line without a tab is
    // skipped.
    const auto tab = line.find('\t');
    if (tab == std::string::npos) continue;
    AddMessage(line.substr(0, tab).c_str(), line.substr(tab + 1).c_str(), gSystemMessageTable, 1);
  }
  loaded = true;
}

// Only standard output is collected, so a caller that wants the error output as well adds 2>&1 to
// its command. The answer is -1 when the pipe can't be opened or the command did not exit
// normally, for example when a signal ended it.
int RunCommand(const std::string& command, std::string* out) {
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return -1;
  std::string text;
  char buffer[4096];
  std::size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, n);
  // The output is read to its end before this call: a command that still had much to write could
  // otherwise fail on the closed pipe.
  const int status = pclose(pipe);
  if (out) *out = text;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string TestFolder(const std::string& name) {
  // ctest runs groups of tests in parallel processes: the folder is named by
  // the running test as well, so that two cases of one fixture never write
  // the same files at once.
  std::filesystem::path folder = std::filesystem::path(ZV_BIN_DIR) / ".." / "test-output" / "pdf";
  // Outside a running test there is no test info, and the folder is then named by the given name
  // alone.
  if (const auto* info = ::testing::UnitTest::GetInstance()->current_test_info())
    folder /= std::string(info->test_suite_name()) + "." + info->name();
  folder /= name;
  // Removes what an earlier run left. A second call with the same name in one test therefore
  // deletes the files of the first call.
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  return folder.lexically_normal().string();
}

// Builds the extra objects first, then the pages that refer to them. Both go through resolve,
// which turns "@n" into an indirect reference such as "5 0 R".
std::string MakeFixturePdf(const std::string& path, const std::vector<FixturePage>& pages,
                           const std::vector<std::string>& objects) {
  QPDF q;
  q.emptyPDF();
  std::vector<QPDFObjectHandle> made;
  auto resolve = [&](std::string text) {
    // Goes from the highest number down so that "@1" does not match the start of "@12". Only
    // objects made so far are known, which is why an object can refer only to those before it.
    for (std::size_t i = made.size(); i > 0; --i) {
      const std::string ref = "@" + std::to_string(i - 1);
      const std::string target =
          std::to_string(made[i - 1].getObjectID()) + " " + std::to_string(made[i - 1].getGeneration()) + " R";
      // The search goes on behind the inserted reference, so the new text is not scanned again.
      for (std::size_t at = text.find(ref); at != std::string::npos; at = text.find(ref, at + target.size()))
        text.replace(at, ref.size(), target);
    }
    return text;
  };
  for (const std::string& text : objects) {
    // The marker is 8 characters long, hence the stream + 8 below. A text without it is parsed as
    // a plain object.
    const std::size_t stream = text.find(" stream\n");
    if (stream == std::string::npos) {
      made.push_back(q.makeIndirectObject(QPDFObjectHandle::parse(&q, resolve(text))));
      continue;
    }
    // The data is taken as it stands: "@n" is replaced in the dictionary only, not inside the
    // stream.
    QPDFObjectHandle s = QPDFObjectHandle::newStream(&q, text.substr(stream + 8));
    QPDFObjectHandle dict = QPDFObjectHandle::parse(&q, resolve(text.substr(0, stream)));
    // The new stream has its own dictionary, so the parsed entries are copied into it one by one.
    for (const std::string& key : dict.getKeys()) s.getDict().replaceKey(key, dict.getKey(key));
    made.push_back(s);
  }
  // A single indirect font object, shared by the pages that get default resources.
  QPDFObjectHandle font = q.makeIndirectObject(
      QPDFObjectHandle::parse("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"));
  for (const FixturePage& spec : pages) {
    QPDFObjectHandle page = QPDFObjectHandle::parse(&q, resolve(spec.dict));
    page.replaceKey("/Type", QPDFObjectHandle::newName("/Page"));
    if (!page.hasKey("/Resources")) {
      page.replaceKey("/Resources", QPDFObjectHandle::parse("<< /Font << >> >>"));
      // getKey hands out a handle to the same dictionary, so the change reaches the page.
      page.getKey("/Resources").getKey("/Font").replaceKey("/F1", font);
    }
    std::vector<QPDFObjectHandle> streams;
    for (const std::string& c : spec.contents) {
      if (c.rfind("flate:", 0) == 0) {
        Pl_Buffer buffer("flate");
        // The compressor writes into buffer, which is complete only after finish(). The 6 skipped
        // characters are the "flate:" mark.
        Pl_Flate flate("flate", &buffer, Pl_Flate::a_deflate);
        flate.write(reinterpret_cast<const unsigned char*>(c.data() + 6), c.size() - 6);
        flate.finish();
        auto compressed = buffer.getBufferSharedPointer();
        QPDFObjectHandle s = QPDFObjectHandle::newStream(&q);
        // The bytes are already compressed, so the filter is only declared here; the null stands
        // for no decode parameters.
        s.replaceStreamData(std::string(reinterpret_cast<const char*>(compressed->getBuffer()), compressed->getSize()),
                            QPDFObjectHandle::newName("/FlateDecode"), QPDFObjectHandle::newNull());
        streams.push_back(s);
      } else {
        streams.push_back(QPDFObjectHandle::newStream(&q, c));
      }
    }
    // A page without content streams gets no /Contents at all, rather than an empty array.
    if (streams.size() == 1) {
      page.replaceKey("/Contents", streams[0]);
    } else if (!streams.empty()) {
      page.replaceKey("/Contents", QPDFObjectHandle::newArray(streams));
    }
    q.addPage(q.makeIndirectObject(page), false);
  }
  QPDFWriter w(q, path.c_str());
  // A fixed file ID keeps the output the same from run to run.
  w.setStaticID(true);
  // Together with the next line this makes qpdf write the streams as they were given: plain ones
  // stay readable and "flate:" ones stay compressed, so a test meets the encoding it asked for.
  w.setCompressStreams(false);
  w.setDecodeLevel(qpdf_dl_none);
  w.write();
  return path;
}

// The path name is released by a local destructor, so this also happens when the open raises. The
// returned holder owns the document.
DocPtr OpenPdf(const std::string& path) {
  ASPathName p = ASFileSysCreatePathName(nullptr, ASAtomFromString("POSIXPath"), path.c_str(), nullptr);
  struct Release {
    ASPathName p;
    ~Release() { ASFileSysReleasePath(nullptr, p); }
  } release{p};
  return DocPtr(PDDocOpen(p, nullptr, nullptr, true));
}

// Uses the same release guard as OpenPdf, because a save can raise too. The document stays the
// caller's.
void SavePdf(PDDoc doc, const std::string& path) {
  ASPathName p = ASFileSysCreatePathName(nullptr, ASAtomFromString("POSIXPath"), path.c_str(), nullptr);
  struct Release {
    ASPathName p;
    ~Release() { ASFileSysReleasePath(nullptr, p); }
  } release{p};
  PDDocSave(doc, PDSaveFull | PDSaveCopy, p, nullptr, nullptr, nullptr);
}

// qpdf exits with 0 only when it finds neither errors nor warnings, so a file with mere warnings
// is refused too. The path is put in single quotes and must not contain one itself.
bool QpdfCheck(const std::string& path) {
  std::string out;
  return RunCommand("qpdf --check '" + path + "' 2>&1", &out) == 0;
}

// The "-" sends the text to standard output. The exit status is not looked at, so a file that
// pdftotext can't read shows up as missing text.
std::string PdfText(const std::string& path) {
  std::string out;
  RunCommand("pdftotext '" + path + "' - 2>/dev/null", &out);
  return out;
}

std::string PageContentText(const std::string& path, int page) {
  QPDF q;
  q.processFile(path.c_str());
  auto pages = QPDFPageDocumentHelper(q).getAllPages();
  // A page number outside 1 to the page count gives an empty string.
  if (page < 1 || static_cast<std::size_t>(page) > pages.size()) return "";
  std::string all;
  for (QPDFObjectHandle& s : pages[page - 1].getPageContents()) {
    auto data = s.getStreamData(qpdf_dl_all);
    all.append(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
    // The line break keeps the last token of one stream apart from the first of the next. It
    // follows the last stream too, so "q Q" comes back with a line break at its end.
    all.push_back('\n');
  }
  return all;
}

// Without an output name pdftoppm writes the image to standard output, and -f and -l with the same
// number limit it to one page.
std::string RenderPixels(const std::string& path, int page, int dpi, int* width, int* height) {
  std::string out;
  RunCommand("pdftoppm -r " + std::to_string(dpi) + " -f " + std::to_string(page) + " -l " + std::to_string(page) +
                 " '" + path + "' 2>/dev/null",
             &out);
  // P6\n<w> <h>\n255\n<data>
  int fields = 0;
  std::size_t at = 0;
  int values[3] = {0, 0, 0};
  // Reads four fields separated by white space: the "P6" mark, which is not stored, then width,
  // height and the highest channel value. For "P6\n200 100\n255\n" values becomes 200, 100, 255
  // and at stops at 14.
  while (fields < 4 && at < out.size()) {
    while (at < out.size() && std::isspace(static_cast<unsigned char>(out[at]))) ++at;
    const std::size_t start = at;
    while (at < out.size() && !std::isspace(static_cast<unsigned char>(out[at]))) ++at;
    if (fields > 0) values[fields - 1] = std::atoi(out.substr(start, at - start).c_str());
    ++fields;
  }
  // Exactly one byte separates the header from the pixels. Skipping more white space here would
  // eat pixel bytes that happen to have such a value.
  ++at;
  if (width) *width = values[0];
  if (height) *height = values[1];
  // With no output at is 1 and the size 0, so a failed run gives an empty string and a width and
  // height of 0.
  return at <= out.size() ? out.substr(at) : std::string();
}

// Two images of different size, or two empty ones, count as wholly different. A failed rendering
// thus can't pass as a match.
double PixelDifference(const std::string& a, const std::string& b, int tolerance) {
  if (a.size() != b.size() || a.empty()) return 1.0;
  std::size_t differing = 0;
  for (std::size_t i = 0; i < a.size(); i += 3) {
    for (std::size_t c = 0; c < 3; ++c) {
      // The bytes are widened as unsigned values: with a signed char, 255 and 0 would seem to be
      // only 1 apart.
      if (std::abs(static_cast<int>(static_cast<unsigned char>(a[i + c])) -
                   static_cast<int>(static_cast<unsigned char>(b[i + c]))) > tolerance) {
        ++differing;
        // A pixel counts once, however many of its channels differ. With 2 pixels (6 bytes) and
        // one differing, the result is 0.5.
        break;
      }
    }
  }
  return static_cast<double>(differing) / static_cast<double>(a.size() / 3);
}

std::string MakeBorrowingFormsPdf(const std::string& path, int count) {
  // The order matters, since the pages refer to these by position: @0 is the marker, @1 the form
  // with text, @2 the image. The form names /F1 and /Im1 without resources of its own, so both
  // must be found in the page's.
  const std::vector<std::string> objects = {
      "<< /Type /XObject /Subtype /Form /BBox [-6 -6 6 6] >> stream\n0 0 1 rg -5 -5 10 10 re f",
      "<< /Type /XObject /Subtype /Form /BBox [0 0 200 100] >> stream\n"
      "BT /F1 30 Tf 0 0 Td (MINUS) Tj ET q 40 0 0 40 0 40 cm /Im1 Do Q",
      "<< /Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceRGB /BitsPerComponent 8 "
      "/Filter /ASCIIHexDecode >> stream\nFF00000000FF00FF00FFFF00>"};
  std::vector<FixturePage> pages;
  for (int i = 1; i <= count; ++i) {
    FixturePage page;
    page.dict =
        "<< /MediaBox [0 0 612 792] /Resources << /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica "
        ">> >> /XObject << /M0 @0 /G0 @1 /Im1 @2 >> >> >>";
    // The marker's square runs from -5 to 5, so it lands at 95 to 105 by 395 to 405 and again 100
    // points to the right. The image in /G0 lands at 190 to 230 by 340 to 380.
    page.contents = {
        "BT /F1 24 Tf 72 700 Td (Plot" + std::to_string(i) +
        ") Tj ET q 1 0 0 1 100 400 cm /M0 Do Q q 1 0 0 1 200 400 cm /M0 Do Q q 1 0 0 1 150 300 cm /G0 Do Q"};
    pages.push_back(page);
  }
  return MakeFixturePdf(path, pages, objects);
}

// A document of count pages of width x height points, each showing its
// number (from 1) as 48-point text in its middle.
std::string MakeNumberedTextPdf(const std::string& path, int count, double width, double height) {
  std::vector<FixturePage> pages;
  for (int i = 1; i <= count; ++i) {
    FixturePage page;
    char dict[120], content[160];
    std::snprintf(dict, sizeof dict, "<< /MediaBox [0 0 %g %g] >>", width, height);
    // The text starts 20 points left of and 16 below the page's centre: on a 612 x 792 page at
    // 286, 380.
    std::snprintf(content, sizeof content, "BT /F1 48 Tf %g %g Td (%d) Tj ET", width / 2 - 20, height / 2 - 16, i);
    page.dict = dict;
    page.contents = {content};
    pages.push_back(page);
  }
  return MakeFixturePdf(path, pages);
}

// The words pdftotext finds, with their pages and centres.
std::vector<Word> WordsOf(const std::string& path) {
  std::string out;
  // A failure is recorded in the calling test, which goes on with whatever words were printed.
  EXPECT_EQ(RunCommand("pdftotext -bbox '" + path + "' -", &out), 0);
  std::vector<Word> words;
  const std::regex pageRe(R"re(<page width="([0-9.]+)" height="([0-9.]+)">)re");
  const std::regex wordRe(
      R"re(<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="([0-9.]+)">([^<]*)</word>)re");
  std::istringstream lines(out);
  std::string line;
  // Counts the page elements as they pass, so a word belongs to the page element last seen.
  int page = 0;
  double width = 0, height = 0;
  std::smatch m;
  while (std::getline(lines, line)) {
    if (std::regex_search(line, m, pageRe)) {
      ++page;
      width = std::stod(m[1]);
      height = std::stod(m[2]);
    } else if (std::regex_search(line, m, wordRe)) {
      // The centre is the mean of the box edges: xMin 10 and xMax 30 give 20. The text is taken as
      // printed, so an escaped character such as &amp; stays escaped.
      words.push_back({page, width, height, (std::stod(m[1]) + std::stod(m[3])) / 2,
                       (std::stod(m[2]) + std::stod(m[4])) / 2, m[5]});
    }
  }
  return words;
}

std::string LatexFixture(const char* name) { return std::string(ZV_SOURCE_DIR) + "/tests/fixtures/pdftex/" + name; }

// Resolves destinations down to page objects and prints their index from 0. A blank follows each
// entry, so a result that is not empty ends with one.
std::string LinkTargetsOf(const std::string& path) {
  QPDF q;
  q.processFile(path.c_str());
  std::vector<QPDFObjectHandle> pages = q.getAllPages();
  QPDFObjectHandle root = q.getRoot();
  // The steps are ordered so that one can feed the next: a name is looked up in the catalog's
  // /Dests, a string in the name tree, and either may yield a dictionary whose /D holds the array.
  // Anything that does not end as a non-empty array gives "?".
  const auto pageOf = [&](QPDFObjectHandle d) -> std::string {
    if (d.isName()) d = root.getKey("/Dests").getKey(d.getName());
    if (d.isString()) {
      QPDFObjectHandle found;
      QPDFNameTreeObjectHelper tree(root.getKey("/Names").getKey("/Dests"), q);
      if (!tree.findObject(d.getUTF8Value(), found)) return "?";
      d = found;
    }
    if (d.isDictionary()) d = d.getKey("/D");
    if (!d.isArray() || d.getArrayNItems() < 1) return "?";
    // The array's first item is matched with the pages by object number and generation.
    for (std::size_t i = 0; i < pages.size(); ++i)
      if (d.getArrayItem(0).getObjGen() == pages[i].getObjGen()) return std::to_string(i);
    return "null";
  };
  const auto destOf = [](QPDFObjectHandle holder) {
    // A direct /Dest wins over an action. An action without /D, such as one that opens a web
    // address, ends as "?" in pageOf.
    if (holder.hasKey("/Dest")) return holder.getKey("/Dest");
    QPDFObjectHandle action = holder.getKey("/A");
    return action.isDictionary() ? action.getKey("/D") : QPDFObjectHandle::newNull();
  };
  std::string out;
  for (std::size_t i = 0; i < pages.size(); ++i) {
    QPDFObjectHandle annots = pages[i].getKey("/Annots");
    std::string links;
    if (annots.isArray())
      for (auto& a : annots.getArrayAsVector())
        if (a.getKey("/Subtype").isName() && a.getKey("/Subtype").getName() == "/Link")
          links += (links.empty() ? "" : ",") + pageOf(destOf(a));
    // Pages without links leave no entry, so their numbers are simply absent from the result.
    if (!links.empty()) out += "p" + std::to_string(i) + ":" + links + " ";
  }
  // Follows /Next along the top level only; child items are not visited. The last item has no
  // /Next, which ends the loop.
  for (QPDFObjectHandle it = root.getKey("/Outlines").getKey("/First"); it.isDictionary(); it = it.getKey("/Next"))
    out += it.getKey("/Title").getUTF8Value() + ":" + pageOf(destOf(it)) + " ";
  return out;
}
