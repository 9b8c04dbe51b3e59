// Fixtures of the booklet and n-up tests (see the header).
#include "ImposeFixtures.h"

#include <cstdio>
#include <regex>

#include "engine/PageMerge.h"
#include "host/api/HostException.h"

// Supplies both ends of an imposition test: numbered pages to feed in, and readers that turn the
// saved result into words with positions or blocks of pixels. The number printed on a page here is
// the word PdfWords later finds, which is how a test learns where a page went. CancelProc is
// passed to a run to interrupt it at a chosen call.
std::string MakeNumberedPdf(const std::string& path, int count, double width, double height) {
  std::vector<FixturePage> pages;
  char text[512];
  for (int k = 1; k <= count; ++k) {
    FixturePage page;
    std::snprintf(text, sizeof text, "<< /MediaBox [0 0 %.2f %.2f] >>", width, height);
    page.dict = text;
    // For k = 5 and width 200, r is 1.0, g is 0.5 and the bar is 200 * 0.7 = 140 long. Colours
    // repeat after 9 pages and lengths after 7, so the pair repeats only after 63.
    const double r = (k % 3) / 2.0, g = ((k / 3) % 3) / 2.0, bar = width * (0.2 + 0.6 * ((k % 7) / 6.0));
    std::snprintf(text, sizeof text,
                  "%.2f %.2f 0.5 rg 10 10 %.2f 30 re f 0 0 0 RG 2 w 5 5 %.2f %.2f re S "
                  "BT /F1 %.2f Tf %.2f %.2f Td (%d) Tj ET",
                  r, g, bar, width - 10, height - 10, height / 5, width / 4, height / 2, k);
    page.contents = {text};
    pages.push_back(page);
  }
  return MakeFixturePdf(path, pages);
}

std::vector<WordsPage> PdfWords(const std::string& path) {
  std::string out;
  RunCommand("pdftotext -bbox '" + path + "' - 2>/dev/null", &out);
  std::vector<WordsPage> pages;
  static const std::regex page(R"re(<page width="([0-9.]+)" height="([0-9.]+)">)re");
  static const std::regex word(
      R"re(<word xMin="([-0-9.]+)" yMin="([-0-9.]+)" xMax="([-0-9.]+)" yMax="([-0-9.]+)">([^<]*)</word>)re");
  std::size_t lineStart = 0;
  while (lineStart < out.size()) {
    std::size_t end = out.find('\n', lineStart);
    if (end == std::string::npos) end = out.size();
    const std::string line = out.substr(lineStart, end - lineStart);
    lineStart = end + 1;
    std::smatch m;
    if (std::regex_search(line, m, page)) {
      pages.push_back({std::stod(m[1]), std::stod(m[2]), {}});
    } else if (std::regex_search(line, m, word) && !pages.empty()) {
      // Words belong to the page line read last; one found before the first page line is ignored.
      pages.back().words.push_back({m[5], std::stod(m[1]), std::stod(m[2]), std::stod(m[3]), std::stod(m[4])});
    }
  }
  return pages;
}

// The block must lie inside the image: with x + w beyond imageWidth, a row would run on into the
// next one.
std::string CropPixels(const std::string& rgb, int imageWidth, int x, int y, int w, int h) {
  std::string out;
  out.reserve(static_cast<std::size_t>(w) * h * 3);
  for (int row = y; row < y + h; ++row)
    out.append(rgb, (static_cast<std::size_t>(row) * imageWidth + x) * 3, static_cast<std::size_t>(w) * 3);
  return out;
}

ASBool CancelProc(void* data) {
  auto* c = static_cast<CancelAt*>(data);
  // The call is counted before the test, so at = 3 lets two calls pass and acts on the third.
  if (++c->calls < c->at) return false;
  if (c->raise) ASRaise(PageMergeErrorOutOfOrder());
  return true;
}
