// The imposition benchmark. For each page count it writes a generated input
// (A4 pages, each with its number, a few paths and compressed contents), then
// runs each job in a process of its own so that its peak memory can be read:
//   nup      open, 2 x 2 n-up in place, save
//   booklet  open, saddle-stitched booklet in place, save
//   rewrite  open and save through the host, without imposing
//   qpdf     `qpdf in out`, the cost of just reading and writing the file
// and prints wall time and peak resident memory of each.
//
// Usage: impose_bench [--folder DIR] [PAGECOUNT ...]   (default 1000 10000)
#include <qpdf/Pl_Buffer.hh>
#include <qpdf/Pl_Flate.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/Booklet.h"
#include "engine/NupSheets.h"
#include "host/HostControl.h"
#include "host/api/HostCalls.h"
#include "host/api/HostException.h"
#include "pdf/PdfAtoms.h"

namespace {

void WriteInput(const std::string& path, int count) {
  QPDF q;
  q.emptyPDF();
  QPDFObjectHandle font = q.makeIndirectObject(
      QPDFObjectHandle::parse("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"));
  for (int k = 1; k <= count; ++k) {
    std::string text;
    char line[256];
    std::snprintf(line, sizeof line, "q 0.%d 0.3 0.6 rg 40 40 515 80 re f Q\n", k % 10);
    text += line;
    for (int i = 0; i < 20; ++i) {
      std::snprintf(line, sizeof line, "%d %d m %d %d l S\n", 40 + i * 25, 150, 60 + i * 25, 700);
      text += line;
    }
    std::snprintf(line, sizeof line, "BT /F1 120 Tf 150 380 Td (%d) Tj ET\n", k);
    text += line;
    for (int i = 0; i < 15; ++i) {
      std::snprintf(line, sizeof line, "BT /F1 10 Tf 60 %d Td (Line %d of page %d of the benchmark input.) Tj ET\n",
                    760 - i * 12, i + 1, k);
      text += line;
    }
    Pl_Buffer buffer("page");
    Pl_Flate flate("flate", &buffer, Pl_Flate::a_deflate);
    flate.write(reinterpret_cast<const unsigned char*>(text.data()), text.size());
    flate.finish();
    auto compressed = buffer.getBufferSharedPointer();
    QPDFObjectHandle contents = QPDFObjectHandle::newStream(&q);
    contents.replaceStreamData(
        std::string(reinterpret_cast<const char*>(compressed->getBuffer()), compressed->getSize()),
        QPDFObjectHandle::newName("/FlateDecode"), QPDFObjectHandle::newNull());
    QPDFObjectHandle page = QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 595 842] >>");
    QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
    QPDFObjectHandle fonts = QPDFObjectHandle::newDictionary();
    fonts.replaceKey("/F1", font);
    resources.replaceKey("/Font", fonts);
    page.replaceKey("/Resources", resources);
    page.replaceKey("/Contents", contents);
    q.addPage(q.makeIndirectObject(page), false);
  }
  QPDFWriter w(q, path.c_str());
  w.setStaticID(true);
  w.write();
}

ASPathName PathOf(const std::string& path) {
  return ASFileSysCreatePathName(nullptr, ASAtomFromString("POSIXPath"), path.c_str(), nullptr);
}

// One job in this process; 0 on success.
int RunJob(const std::string& job, const std::string& in, const std::string& out) {
  zvhost::HostStartInProcess();
  InitGlobalAtomTable();
  try {
    ASPathName inPath = PathOf(in);
    PDDoc doc = PDDocOpen(inPath, nullptr, nullptr, true);
    ASFileSysReleasePath(nullptr, inPath);
    if (job == "nup") {
      SNupSpacing spacing;
      spacing.sheetWidth = 2 * 595 * 65536;
      spacing.sheetHeight = 2 * 842 * 65536;
      NupDoLayout(doc, false, &spacing, nullptr, false);
    } else if (job == "booklet") {
      SimpleBooklet2(doc, kBookletSizeSufficient, nullptr, nullptr, kBookletSingle, kBacksInline, kBookletCentrePages,
                     16, false, 0.0, 0, 3, nullptr, false, false);
    }
    ASPathName outPath = PathOf(out);
    PDDocSave(doc, PDSaveFull | PDSaveCopy, outPath, nullptr, nullptr, nullptr);
    ASFileSysReleasePath(nullptr, outPath);
    PDDocClose(doc);
  } catch (const HostException& e) {
    std::fprintf(stderr, "%s failed: host error %d\n", job.c_str(), static_cast<int>(e.code()));
    return 1;
  }
  return 0;
}

struct Figures {
  double seconds = 0;
  long peakKb = 0;
  int status = -1;
};

// Runs argv in a child process and measures it.
Figures Measure(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child == 0) {
    execvp(argv[0], argv.data());
    std::perror(argv[0]);
    _exit(127);
  }
  Figures f;
  if (child < 0) return f;
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  f.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  f.peakKb = usage.ru_maxrss;
  f.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::strcmp(argv[1], "--job") == 0) return RunJob(argv[2], argv[3], argv[4]);
  std::string folder = (std::filesystem::temp_directory_path() / "impose_bench").string();
  std::vector<int> counts;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--folder") == 0 && i + 1 < argc) folder = argv[++i];
    else if (std::atoi(argv[i]) > 0) counts.push_back(std::atoi(argv[i]));
    else {
      std::fprintf(stderr, "usage: %s [--folder DIR] [PAGECOUNT ...]\n", argv[0]);
      return 2;
    }
  }
  if (counts.empty()) counts = {1000, 10000};
  std::filesystem::create_directories(folder);
  const std::string self = std::filesystem::canonical("/proc/self/exe").string();
  std::printf("%-8s %-9s %10s %12s %12s\n", "pages", "job", "seconds", "peak MB", "output MB");
  int failures = 0;
  for (int count : counts) {
    const std::string in = folder + "/input-" + std::to_string(count) + ".pdf";
    WriteInput(in, count);
    for (const char* job : {"qpdf", "rewrite", "nup", "booklet"}) {
      const std::string out = folder + "/" + job + "-" + std::to_string(count) + ".pdf";
      const Figures f = std::strcmp(job, "qpdf") == 0 ? Measure({"qpdf", in, out})
                                                      : Measure({self, "--job", job, in, out});
      std::error_code ec;
      const auto bytes = std::filesystem::file_size(out, ec);
      std::printf("%-8d %-9s %10.2f %12.1f %12.1f%s\n", count, job, f.seconds, f.peakKb / 1024.0,
                  ec ? 0.0 : bytes / 1048576.0, f.status == 0 ? "" : "  FAILED");
      std::fflush(stdout);
      if (f.status != 0) ++failures;
    }
  }
  return failures == 0 ? 0 : 1;
}
