// Hostile and damaged documents through the whole program: each document of
// the table is generated here, opened by pdfhost headless and imposed as a
// saddle-stitched booklet and as a 2 x 2 n-up, answering the wizards as the
// main job's script does (or imposed as the case names). Every run must end on its own within seconds,
// stay well below 1 GiB of memory, and either write a correct imposition
// (qpdf accepts it and it holds the command's history record) or fail with a
// message that names the cause, never presenting the unimposed document as
// the result of a successful run.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "commands/CmdListDoc.h"
#include "core/cabinet/ZvCab.h"
#include "core/cabinet/ZvCabArrayIndex.h"
#include "core/cabinet/ZvCabHelpers.h"
#include "PdfTestSupport.h"

namespace {

// ---- The generator: PDF files written byte by byte, so that each can be
// broken exactly where a case wants it.

std::string Stream(const std::string& dict, const std::string& data) {
  return "<< " + dict + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// A zlib stream that inflates to `repeats` copies of `block` while itself
// staying small: the block is compressed once, ending on a full flush so that
// every copy of the compressed bytes decodes alike, and the checksum is
// combined arithmetically instead of over the whole output.
std::string FlateBomb(const std::string& block, std::size_t repeats) {
  z_stream z{};
  EXPECT_EQ(deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY), Z_OK);
  std::string one(deflateBound(&z, block.size()) + 64, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(block.data()));
  z.avail_in = static_cast<uInt>(block.size());
  z.next_out = reinterpret_cast<Bytef*>(one.data());
  z.avail_out = static_cast<uInt>(one.size());
  EXPECT_EQ(deflate(&z, Z_FULL_FLUSH), Z_OK);
  one.resize(z.total_out);
  char last[16];
  z.next_in = nullptr;
  z.avail_in = 0;
  z.next_out = reinterpret_cast<Bytef*>(last);
  z.avail_out = sizeof last;
  EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
  const std::size_t lastSize = sizeof last - z.avail_out;
  deflateEnd(&z);
  const uLong blockSum = adler32(1, reinterpret_cast<const Bytef*>(block.data()), static_cast<uInt>(block.size()));
  uLong sum = 1;
  for (std::size_t i = 0; i < repeats; ++i) sum = adler32_combine(sum, blockSum, static_cast<z_off_t>(block.size()));
  std::string out("\x78\xDA", 2);
  out.reserve(one.size() * repeats + 16);
  for (std::size_t i = 0; i < repeats; ++i) out += one;
  out.append(last, lastSize);
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((sum >> shift) & 0xFF);
  return out;
}

const char* const kFont = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";

// A document of one page per content text, all in one page tree node with
// the given extra entries; page dictionaries get their own extra entries.
std::string Pages(const std::vector<std::string>& contents, const std::string& pageExtra = "/MediaBox [0 0 612 792]",
                  const std::string& treeExtra = "", const std::string& count = "") {
  std::vector<std::string> bodies = {"<< /Type /Catalog /Pages 2 0 R >>", "", kFont};
  std::string kids;
  for (const std::string& content : contents) {
    const std::size_t page = bodies.size() + 1;
    bodies.push_back("<< /Type /Page /Parent 2 0 R " + pageExtra +
                     " /Resources << /Font << /F1 3 0 R >> >> /Contents " + std::to_string(page + 1) + " 0 R >>");
    bodies.push_back(Stream("", content));
    kids += std::to_string(page) + " 0 R ";
  }
  bodies[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " +
              (count.empty() ? std::to_string(contents.size()) : count) + " " + treeExtra + " >>";
  return PdfFileFromBodies(bodies);
}

std::string Numbered(int n) { return "BT /F1 48 Tf 280 380 Td (" + std::to_string(n) + ") Tj ET"; }

std::vector<std::string> NumberedPages(int count) {
  std::vector<std::string> pages;
  for (int i = 1; i <= count; ++i) pages.push_back(Numbered(i));
  return pages;
}

// A page whose content is a compressed stream of `size` bytes of `block` repeated.
std::string ContentBomb(const std::string& block, std::size_t size) {
  const std::string data = FlateBomb(block, size / block.size());
  return PdfFileFromBodies({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R >>",
                            Stream("/Filter /FlateDecode", data)});
}

// A page that draws a form XObject whose content inflates to `size` bytes.
std::string FormBomb(std::size_t size) {
  const std::string block(1 << 20, ' ');
  const std::string data = FlateBomb("0 0 m 1 1 l S\n" + block, size / (block.size() + 14));
  return PdfFileFromBodies(
      {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /XObject << /Fm0 5 0 R >> >> "
       "/Contents 4 0 R >>",
       Stream("", "q /Fm0 Do Q"),
       Stream("/Type /XObject /Subtype /Form /BBox [0 0 612 792] /Filter /FlateDecode", data)});
}

// Many tiny run-length coded inline images, each followed closely by the
// binary data of the next one.
std::string InlineImages(int count) {
  std::string content;
  content.reserve(static_cast<std::size_t>(count) * 48);
  const std::string image("BI /IM true /W 1 /H 1 /F /RL ID \x00\x80\x80 EI\n", 39);
  for (int i = 0; i < count; ++i) content += image;
  return Pages({content + Numbered(1)});
}

// One imposition of a case's document: the script's answers and menu item,
// and the command whose history record an imposition holds.
struct HostileJob {
  const char* label;
  std::string steps;
  const char* command;
};

struct HostileCase {
  const char* name;
  std::function<std::string()> make;
  // What a failure's message must contain (case-insensitive), naming the cause.
  const char* cause;
  // The impositions to run; none: the main job's booklet and n-up.
  std::vector<HostileJob> jobs = {};
  // Every run must fail (exit status 1): there is nothing to impose.
  bool refused = false;
};

// The main job's booklet and n-up; and these and numbering the pages in the
// page numbers window.
const std::vector<HostileJob>& MainJobs();
std::vector<HostileJob> MainJobsAndNumbers();

// Answers that put one inch of margin around pages at their full size on
// sheets made larger to hold them: pages near the largest page size make
// sheets beyond it.
const std::vector<HostileJob> kFullSizeWithMargins = {
    {"n-up",
     "answer Next NewDoc=1\nanswer Next UseMgn=1 Margin=72\nanswer Finish Page=\"US Letter\" DoScaling=Fixed\n"
     "menu VELM:FolidorPlus5:nUpPages\n",
     "Nup"},
    {"repeat",
     "answer Next\nanswer Next UseMgn=1 Margin=72\nanswer Finish Page=\"US Letter\"\n"
     "menu VELM:FolidorPlus5:StepAndRepeat\n",
     "StepAndRepeat"},
};

const std::vector<HostileCase>& Cases() {
  static const std::vector<HostileCase> cases = {
      {"truncated",
       [] {
         std::string f = Pages(NumberedPages(3));
         return f.substr(0, f.size() * 6 / 10);
       },
       "cannot be opened|damaged"},
      {"garbage",
       [] {
         std::string f = "%PDF-1.4\n";
         std::uint32_t x = 12345;
         for (int i = 0; i < 4000; ++i) f += static_cast<char>((x = x * 1103515245 + 12345) >> 24);
         return f;
       },
       "cannot be opened as a PDF document: .*trailer"},
      {"broken-xref",
       [] {
         std::string f = Pages(NumberedPages(2));
         const std::size_t xref = f.rfind("xref\n");
         for (std::size_t p = f.find("n \n", xref); p != std::string::npos; p = f.find("n \n", p + 3))
           f.replace(p - 17, 10, "0000000001");
         return f;
       },
       "cannot be opened|damaged"},
      {"kids-cycle",
       [] {
         return PdfFileFromBodies(
             {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 2 0 R] /Count 2 >>",
              "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R >>", Stream("", Numbered(1))});
       },
       "page tree"},
      {"resource-cycle",
       [] {
         return PdfFileFromBodies(
             {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
              "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources 5 0 R /Contents 4 0 R >>",
              Stream("", "q /Fm0 Do Q"), "<< /XObject << /Fm0 6 0 R >> /Self 5 0 R /ExtGState << /G 5 0 R >> >>",
              Stream("/Type /XObject /Subtype /Form /BBox [0 0 10 10] /Resources 5 0 R", "/Fm0 Do")});
       },
       "damaged|loop|cycle|deep"},
      // Rotations far outside 32 bits, at both ends of the range, inherited,
      // and a real: every page is read as viewers read it, nothing overflows.
      {"rotations",
       [] {
         std::vector<std::string> bodies = {"<< /Type /Catalog /Pages 2 0 R >>",
                                            "<< /Type /Pages /Kids [4 0 R 6 0 R 8 0 R 10 0 R 12 0 R] /Count 5 >>",
                                            kFont};
         const char* rotations[] = {"1000000000000", "2147483647", "4500000000045.5", "3600000000090"};
         const std::string page = "/Type /Page /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> >>";
         for (int i = 0; i < 4; ++i) {  // objects 4 to 11
           bodies.push_back("<< " + page + " /Parent 2 0 R /Rotate " + rotations[i] + " /Contents " +
                            std::to_string(bodies.size() + 2) + " 0 R >>");
           bodies.push_back(Stream("", Numbered(i + 1)));
         }
         // Page 5 (object 13) inherits -2147483648 from its own tree node (object 12).
         bodies.push_back("<< /Type /Pages /Parent 2 0 R /Kids [13 0 R] /Count 1 /Rotate -2147483648 >>");
         bodies.push_back("<< " + page + " /Parent 12 0 R /Contents 14 0 R >>");
         bodies.push_back(Stream("", Numbered(5)));
         return PdfFileFromBodies(bodies);
       },
       "rotat"},
      {"content-bomb-4GiB-zeros", [] { return ContentBomb(std::string(1 << 20, '\0'), std::size_t{4} << 30); },
       "content stream"},
      {"content-bomb-4GiB-statements",
       [] {
         std::string block;
         while (block.size() < (1 << 20)) block += "0 0 m\n";
         return ContentBomb(block, std::size_t{4} << 30);
       },
       "content stream"},
      {"form-bomb-2GiB", [] { return FormBomb(std::size_t{2} << 30); }, "content stream"},
      {"inline-images-64000", [] { return InlineImages(64000); }, "inline image"},
      {"inline-image-without-EI", [] { return Pages({Numbered(1) + "\nBI /W 1 /H 1 /BPC 8 /CS /G /F /AHx ID 00>"}); },
       "inline image"},
      {"box-too-large", [] { return Pages(NumberedPages(2), "/MediaBox [0 0 14401 14401]"); }, "page size"},
      {"box-tiny", [] { return Pages(NumberedPages(2), "/MediaBox [0 0 0.0002 0.0001]"); }, "page size"},
      {"box-huge-numbers", [] { return Pages(NumberedPages(2), "/MediaBox [-1e30 -1e30 1e30 1e30]"); }, "page size"},
      {"box-empty-crop", [] { return Pages(NumberedPages(2), "/MediaBox [0 0 612 792] /CropBox [5 5 5 5]"); },
       "page size"},
      {"sheet-beyond-largest", [] { return Pages(NumberedPages(2), "/MediaBox [0 0 14400 14400]"); }, "page size",
       kFullSizeWithMargins},
      {"count-99999-one-kid", [] { return Pages(NumberedPages(1), "/MediaBox [0 0 612 792]", "", "99999"); },
       "page tree"},
      {"count-negative", [] { return Pages(NumberedPages(3), "/MediaBox [0 0 612 792]", "", "-7"); }, "page tree"},
      {"count-zero-with-kids", [] { return Pages(NumberedPages(2), "/MediaBox [0 0 612 792]", "", "0"); }, "page tree"},
      // A valid document whose page tree holds no pages.
      {"no-pages", [] { return Pages({}); }, "has no pages", MainJobsAndNumbers(), true},
      // Damage qpdf cannot recover from: the message names qpdf's cause.
      {"no-root",
       [] {
         std::string f = Pages(NumberedPages(1));
         f.replace(f.rfind("/Root 1 0 R"), 11, "/Info 1 0 R");
         return f;
       },
       "cannot be opened as a PDF document: .*root",
       {MainJobs()[1]}},
  };
  return cases;
}

// ---- Running pdfhost with limits of processor time and memory.

struct PdfhostRun {
  std::string folder, output;
  pid_t pid = -1;
  int status = -1;
  bool timedOut = false;
  long peakKiB = 0;
  double seconds = 0, cpuSeconds = 0;
  std::chrono::steady_clock::time_point start;
};

std::string Quote(const std::string& text) {
  std::string q = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') q += '\\';
    q += c;
  }
  return q + "\"";
}

// The main job's answers: a booklet on sheets that hold two pages, and a
// 2 x 2 n-up scaled onto US Letter sheets.
const std::vector<HostileJob>& MainJobs() {
  static const std::vector<HostileJob> jobs = {
      {"booklet",
       "answer Next\nanswer Next Sizing=Sufficient\nanswer Next Paginate=Single\nanswer Next\n"
       "answer Finish\nmenu VELM:FolidorPlus5:Booklet\n",
       "SimpleBooklet"},
      {"n-up",
       "answer Next NewDoc=1 UseScale=1\nanswer Next UseMgn=0\nanswer Finish Page=" + Quote("US Letter") +
           " DoScaling=ToFit\nmenu VELM:FolidorPlus5:nUpPages\n",
       "Nup"},
  };
  return jobs;
}

std::vector<HostileJob> MainJobsAndNumbers() {
  std::vector<HostileJob> jobs = MainJobs();
  jobs.push_back({"numbers", "menu VELM:FolidorPlus5:StickOnPageNumbers\npress Apply\npress Close\n", "AddNumbers"});
  return jobs;
}

// A run that loops without end is stopped by its processor time, which does
// not grow while the run waits for a turn on a busy machine (the heaviest run
// takes about 17 s of it under the sanitizers, and on a busy machine several
// times that on the wall clock); the wall clock only stops a run that waits
// for something that never comes.
constexpr rlim_t kCpuLimitSeconds = 200;
constexpr double kHangSeconds = 1200;

void Start(PdfhostRun* run) {
  run->start = std::chrono::steady_clock::now();
  const std::string log = run->folder + "/stderr.txt";
  // Under the address sanitizer, blocks freed are held in its quarantine
  // (256 MB unless told): the peak would measure the sanitizer's holding as
  // much as the program's own memory, which the limit on it is about.
  const char* given = std::getenv("ASAN_OPTIONS");
  const std::string sanitizerOptions = std::string(given != nullptr ? given : "") + ":quarantine_size_mb=16";
  run->pid = fork();
  if (run->pid == 0) {
    if (chdir(run->folder.c_str()) != 0) _exit(126);
    std::FILE* out = std::freopen(log.c_str(), "w", stderr);
    if (out == nullptr || dup2(fileno(stderr), 1) < 0) _exit(126);
    setenv("XDG_CONFIG_HOME", (run->folder + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (run->folder + "/data").c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("ASAN_OPTIONS", sanitizerOptions.c_str(), 1);
    const rlimit cpu{kCpuLimitSeconds, kCpuLimitSeconds + 10};
    if (setrlimit(RLIMIT_CPU, &cpu) != 0) _exit(126);
    execl(ZV_BIN_DIR "/pdfhost", "pdfhost", "--headless", "--plugins", ZV_BIN_DIR "/plug_ins", "--script", "script.txt",
          static_cast<char*>(nullptr));
    _exit(127);
  }
}

// Waits for the run, killing it when it waits longer than the hang guard; a
// run stopped by its processor-time limit counts as timed out.
void Finish(PdfhostRun* run) {
  for (;;) {
    int status = 0;
    rusage usage{};
    const pid_t done = wait4(run->pid, &status, WNOHANG, &usage);
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - run->start).count();
    if (done == run->pid) {
      run->status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      run->peakKiB = usage.ru_maxrss;
      run->seconds = elapsed;
      run->cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                        static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
      if (WIFSIGNALED(status) && (WTERMSIG(status) == SIGXCPU || WTERMSIG(status) == SIGKILL)) run->timedOut = true;
      break;
    }
    if (elapsed > kHangSeconds && !run->timedOut) {
      run->timedOut = true;
      kill(run->pid, SIGKILL);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  std::ifstream in(run->folder + "/stderr.txt");
  std::stringstream text;
  text << in.rdbuf();
  run->output = text.str();
}

// True when the file is an imposition made by the command: it holds exactly
// one history record, the command's, and qpdf accepts it. (The record is
// looked for first: an unimposed copy of a bomb is not worth checking.)
bool IsImposition(const std::string& path, const char* command, std::string* why) {
  if (!std::filesystem::exists(path)) {
    *why = "no output";
    return false;
  }
  {
    DocPtr doc = OpenPdf(path);
    if (!doc) {
      *why = "the output does not open";
      return false;
    }
    ZvCabPtr list(PDDocGetCommandListAsZvCab(doc.get(), nullptr));
    SZvCab* record = list ? ZvCabGetCabNumKey(list.get(), 0) : nullptr;
    if (record == nullptr || ZvCabGetCabNumKey(list.get(), 1) != nullptr ||
        ZvCabGetAtom(record, "Command", ASAtomNull) != ASAtomFromString(command)) {
      *why = "the output is not the command's imposition";
      return false;
    }
  }
  if (!QpdfCheck(path)) {
    *why = "qpdf --check fails on the output";
    return false;
  }
  return true;
}

TEST(HostileDocuments, EndCleanlyWithAnImpositionOrAReason) {
  UseEnglishMessages();
  const std::string root = TestFolder("hostile");
  std::vector<PdfhostRun> runs;
  std::vector<std::pair<const HostileCase*, const HostileJob*>> what;
  for (const HostileCase& c : Cases()) {
    const std::string file = c.make();
    for (const HostileJob& job : c.jobs.empty() ? MainJobs() : c.jobs) {
      PdfhostRun run;
      run.folder = root + "/" + c.name + "-" + job.label;
      std::filesystem::create_directories(run.folder);
      std::ofstream(run.folder + "/in.pdf", std::ios::binary) << file;
      std::ofstream(run.folder + "/script.txt") << "open in.pdf\n" << job.steps << "wait\nsaveas out.pdf\n";
      runs.push_back(run);
      what.emplace_back(&c, &job);
    }
  }
  // A few runs at a time: each is one process on its own files.
  constexpr std::size_t kParallel = 6;
  for (std::size_t first = 0; first < runs.size(); first += kParallel) {
    const std::size_t end = std::min(runs.size(), first + kParallel);
    for (std::size_t i = first; i < end; ++i) Start(&runs[i]);
    for (std::size_t i = first; i < end; ++i) Finish(&runs[i]);
  }
  for (std::size_t i = 0; i < runs.size(); ++i) {
    const HostileCase& c = *what[i].first;
    const HostileJob& job = *what[i].second;
    const PdfhostRun& run = runs[i];
    SCOPED_TRACE(std::string(c.name) + " " + job.label + "\n" + run.output.substr(0, 4000));
    EXPECT_FALSE(run.timedOut) << "stopped after " << run.cpuSeconds << " s of processor time, " << run.seconds
                               << " s in all";
    EXPECT_LT(run.status, 2) << "crashed or killed";
    EXPECT_LT(run.peakKiB, 1024L * 1024) << "peak memory " << run.peakKiB / 1024 << " MiB";
    std::string why;
    const bool imposed = IsImposition(run.folder + "/out.pdf", job.command, &why);
    std::printf("%-28s %-8s status %d, %.1f s (processor %.1f s), %ld MiB%s%s\n", c.name, job.label, run.status,
                run.seconds, run.cpuSeconds, run.peakKiB / 1024, imposed ? "" : ": ", why.c_str());
    if (c.refused) {
      EXPECT_EQ(run.status, 1) << "a run with nothing to impose must fail";
      EXPECT_FALSE(imposed) << "nothing to impose, yet an imposition was saved";
    }
    if (imposed && run.status == 0) continue;
    // A failure: its message names the cause. An output that is no
    // imposition may only be the document as it was, saved by the script's
    // last step while a failed command does not yet fail the script.
    EXPECT_TRUE(std::regex_search(run.output, std::regex(c.cause, std::regex::icase)))
        << "no message naming the cause (" << c.cause << "); " << why;
    EXPECT_NE(why, "qpdf --check fails on the output");
    if (why == "the output is not the command's imposition") {
      DocPtr in = OpenPdf(run.folder + "/in.pdf"), out = OpenPdf(run.folder + "/out.pdf");
      EXPECT_EQ(PDDocGetNumPages(out.get()), PDDocGetNumPages(in.get())) << "a changed document passes for the result";
    }
  }
}

}  // namespace
