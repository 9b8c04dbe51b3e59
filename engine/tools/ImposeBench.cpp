// The imposition benchmark. Its inputs are generated documents (A4 pages,
// each with its number, a few paths and compressed contents; one per page
// count) and real documents given by path (by default five large manuals
// that the distribution ships, when they are installed). It runs each job
// in a process of its own so that its peak memory can be read:
//   qpdf     `qpdf in out`, the cost of just reading and writing the file
//   rewrite  open and save through the host, without imposing
//   nup      open, 2 x 2 n-up in place, save
//   nupforms the same with every page placed as a form XObject (the
//            preference's "always")
//   booklet  open, saddle-stitched booklet in place, save
//   main     pdfhost headless with the plug-in, as the main job runs it: a
//            booklet and a 2 x 2 n-up into a new document, both saved
//   hostsave pdfhost headless opening the file and saving it as it is, with
//            the plug-in loaded: the marking jobs' cost without marking
//   startup  pdfhost headless with the plug-in, running a script that opens
//            nothing: the host's fixed cost, which every hosted job carries,
//            its peak memory beside the qpdf rewrite's
//   text     stick on three texts on every page (page numbers with the page
//            count's placeholder, a line of text, a quarter-turned file-name
//            field), then save; peeltext peels them off that output again
//   fonttext the text job as users run it, in embedded fonts of the
//            machine: the page-number line with placeholders in Liberation
//            Serif (DejaVu Serif when it is not installed), a line of
//            Unicode text in DejaVu Sans, the quarter-turned file-name field
//   art      stick on art (a one-page logo) on every page; peelart
//   tape     stick on masking tape (one area) on every page; peeltape
// (the marking jobs also through pdfhost headless) and, for a record count
// given with --merge, a data merge of that many records of a 4-column CSV
// file (a text block of three of its columns and a field of the fourth) onto
// a one-page master with a logo (a form XObject, as real masters carry one)
// into a new document, next to `qpdf --empty --pages master.pdf 1,1,... --` writing as
// many pages; for a copy count given with --repeat, step and repeat of a
// one-page label that many times on one sheet, next to a qpdf rewrite of a
// generated document of as many pages (the row shows the CPU time per copy,
// which stays the same as the copies grow). It prints wall time, CPU time (user and system) and peak
// resident memory of each, and time and memory as a ratio to the qpdf rewrite (for the main job,
// which writes two documents, to two rewrites' time), and CPU time as a ratio
// to the qpdf run's CPU time (to two runs' for the main job). CPU time is what
// to compare on a loaded machine, where wall time waits for other processes.
// With --runs N every job of an input's rows and every merge runs N times,
// each run just after a qpdf run of its own; the row shows the medians of the
// runs' figures and of their ratios to the qpdf run beside each.
// Outputs of real documents and merges are checked with `qpdf --check`
// (--no-check leaves that out, as scripts/bench-compare.sh does).
//
// Usage: impose_bench [--folder DIR] [--jobs JOB,...] [--runs N] [--no-check] [--manuals] [--pdf FILE ...]
//                     [--merge RECORDS ...] [--repeat COPIES ...] [PAGECOUNT ...]
//   (--manuals: the five manuals below, where installed)
//   (default: 1000 10000, the five manuals, a merge of 10000 records and step and
//   repeat of 100, 1000, 10000 and 30000 copies; all jobs, qpdf always)
// A sheet holds as many copies as the host's name table has names for: each
// placement is named "Sn", and each copy of this label, whose font is a
// direct object, adds a renamed copy "Zn" of the font, so about 32,000.
#include <qpdf/Pl_Buffer.hh>
#include <qpdf/Pl_Flate.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "engine/Booklet.h"
#include "engine/ImposePrefs.h"
#include "engine/NupSheets.h"
#include "host/HostControl.h"
#include "host/api/HostCalls.h"
#include "host/api/HostException.h"
#include "pdf/PdfAtoms.h"

namespace {

// The generated input: count A4 pages, each with its number, a few paths
// and lines of text in compressed contents. With a logo, every page also
// draws a small form XObject (a filled shape and a word) at its top right,
// as a letterhead or label master carries its logo.
void WriteInput(const std::string& path, int count, bool logo = false) {
  QPDF q;
  q.emptyPDF();
  QPDFObjectHandle font = q.makeIndirectObject(
      QPDFObjectHandle::parse("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"));
  QPDFObjectHandle logoForm;
  if (logo) {
    logoForm = QPDFObjectHandle::newStream(&q,
                                           "q 0.1 0.4 0.7 rg 0 0 m 120 0 l 120 60 l 60 45 l h f Q\n"
                                           "BT 1 g /F1 18 Tf 8 12 Td (Velmar) Tj ET\n");
    logoForm.replaceDict(QPDFObjectHandle::parse(
        "<< /Type /XObject /Subtype /Form /BBox [0 0 120 60] /Resources << /Font << /F1 << /Type /Font /Subtype "
        "/Type1 /BaseFont /Helvetica-Bold >> >> >> >>"));
  }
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
    if (logo) text += "q 1 0 0 1 440 770 cm /Logo Do Q\n";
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
    if (logo) resources.replaceKey("/XObject", QPDFObjectHandle::parse("<< >>"));
    if (logo) resources.getKey("/XObject").replaceKey("/Logo", logoForm);
    page.replaceKey("/Resources", resources);
    page.replaceKey("/Contents", contents);
    q.addPage(q.makeIndirectObject(page), false);
  }
  QPDFWriter w(q, path.c_str());
  w.setStaticID(true);
  w.write();
}

// A one-page PDF of width x height points whose font /F1 is the standard
// font baseFont (a direct object, as small producers write it) and whose
// content is the given text.
void WriteOnePage(const std::string& path, int width, int height, const char* baseFont, const char* content) {
  QPDF q;
  q.emptyPDF();
  QPDFObjectHandle page = QPDFObjectHandle::parse(
      "<< /Type /Page /MediaBox [0 0 " + std::to_string(width) + " " + std::to_string(height) +
      "] /Resources << /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /" + baseFont + " >> >> >> >>");
  page.replaceKey("/Contents", QPDFObjectHandle::newStream(&q, content));
  q.addPage(q.makeIndirectObject(page), false);
  QPDFWriter w(q, path.c_str());
  w.setStaticID(true);
  w.write();
}

// The art the art job sticks on: a one-page logo of 120 x 60 points, a
// filled shape and a word.
void WriteLogo(const std::string& path) {
  WriteOnePage(path, 120, 60, "Helvetica-Bold",
               "q 0.1 0.4 0.7 rg 0 0 m 120 0 l 120 60 l 60 45 l h f Q\n"
               "BT 1 g /F1 18 Tf 8 12 Td (Velmar) Tj ET\n");
}

ASPathName PathOf(const std::string& path) {
  return ASFileSysCreatePathName(nullptr, ASAtomFromString("POSIXPath"), path.c_str(), nullptr);
}

// The label that step and repeat places: one page of 30 x 15 points, a
// filled shape, a frame and a word.
void WriteLabel(const std::string& path) {
  WriteOnePage(path, 30, 15, "Helvetica",
               "q 0.9 0.3 0.1 rg 1 1 8 13 re f 0.5 w 0.5 0.5 29 14 re S Q\n"
               "BT /F1 6 Tf 11 5 Td (Label) Tj ET\n");
}

// Step and repeat of the label copies times on one sheet, in place: a grid of
// the divisor of copies nearest its square root, the sheet just large enough.
int RunRepeatJob(int copies, const std::string& in, const std::string& out) {
  zvhost::HostStartInProcess();
  InitGlobalAtomTable();
  int down = 1;
  for (int d = 1; static_cast<long long>(d) * d <= copies; ++d)
    if (copies % d == 0) down = d;
  const int across = copies / down;
  try {
    ASPathName inPath = PathOf(in);
    PDDoc doc = PDDocOpen(inPath, nullptr, nullptr, true);
    ASFileSysReleasePath(nullptr, inPath);
    SNupSpacing spacing;
    spacing.sheetWidth = across * 30 * 65536;
    spacing.sheetHeight = down * 15 * 65536;
    spacing.maxAcross = across;
    spacing.maxDown = down;
    spacing.stepAndRepeat = 1;
    NupDoLayout(doc, false, &spacing, nullptr, true);
    if (spacing.totalCells != copies) {
      std::fprintf(stderr, "repeat: %d copies placed, not %d\n", static_cast<int>(spacing.totalCells), copies);
      return 1;
    }
    ASPathName outPath = PathOf(out);
    PDDocSave(doc, PDSaveFull | PDSaveCopy, outPath, nullptr, nullptr, nullptr);
    ASFileSysReleasePath(nullptr, outPath);
    PDDocClose(doc);
  } catch (const HostException& e) {
    std::fprintf(stderr, "repeat failed: host error %d\n", static_cast<int>(e.code()));
    return 1;
  }
  return 0;
}

// A data file of `records` rows of four columns.
bool WriteRecords(const std::string& path, int records) {
  FILE* f = std::fopen(path.c_str(), "w");
  if (f == nullptr) return false;
  std::fprintf(f, "Name,Street,Town,Code\n");
  for (int i = 1; i <= records; ++i)
    std::fprintf(f, "Person %d,%d Long Street,Town %d,%05d\n", i, i % 300 + 1, i % 997, i % 100000);
  return std::fclose(f) == 0;
}

// One job in this process; 0 on success.
int RunJob(const std::string& job, const std::string& in, const std::string& out) {
  zvhost::HostStartInProcess();
  InitGlobalAtomTable();
  try {
    ASPathName inPath = PathOf(in);
    PDDoc doc = PDDocOpen(inPath, nullptr, nullptr, true);
    ASFileSysReleasePath(nullptr, inPath);
    if (job == "nupforms") gImpositionUseFormXObjects = 2;
    if (job == "nup" || job == "nupforms") {
      SNupSpacing spacing;
      spacing.sheetWidth = 2 * 595 * 65536;
      spacing.sheetHeight = 2 * 842 * 65536;
      NupDoLayout(doc, false, &spacing, nullptr, false);
    } else if (job == "booklet") {
      SimpleBooklet2(doc, {.pagination = kBookletSingle});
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
  double cpuSeconds = 0;
  long peakKb = 0;
  int status = -1;
};

// Runs argv in a child process (with the environment variables given on top
// of this one's; its standard output and error into `log` when one is given)
// and measures it.
Figures Measure(const std::vector<std::string>& args, const std::vector<std::pair<std::string, std::string>>& env = {},
                const std::string& log = {}) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::fflush(nullptr);  // the child must not write this process's buffered output again
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child == 0) {
    for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
    if (!log.empty() && (freopen(log.c_str(), "w", stdout) == nullptr || dup2(fileno(stdout), 2) < 0)) _exit(127);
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
  f.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                 static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  f.peakKb = usage.ru_maxrss;
  f.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return f;
}

// The median of the values (the mean of the middle two of an even count).
double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

template <typename T>
double Median(const std::vector<Figures>& runs, T Figures::*member) {
  std::vector<double> values;
  for (const Figures& f : runs) values.push_back(static_cast<double>(f.*member));
  return Median(std::move(values));
}

// Quotes a path for a pdfhost script.
std::string Quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// The startup job's script: one idle tick and nothing opened, so the run is
// the host's start (Qt, the plug-in, its menus and commands) and its end.
std::string WriteStartupScript(const std::string& folder) {
  const std::string path = folder + "/startup.txt";
  FILE* f = std::fopen(path.c_str(), "w");
  if (f == nullptr) return {};
  std::fputs("idle 1\n", f);
  std::fclose(f);
  return path;
}

// The main job's script: the booklet and the 2 x 2 n-up of the main command,
// with the wizards answered as there.
std::string WriteMainScript(const std::string& folder, const std::string& in, const std::string& tag) {
  const std::string path = folder + "/main-" + tag + ".txt";
  FILE* f = std::fopen(path.c_str(), "w");
  if (f == nullptr) return {};
  std::fprintf(f,
               "open %s\n"
               "answer Next\nanswer Next Sizing=Sufficient\nanswer Next Paginate=Single\nanswer Next\n"
               "answer Finish\nmenu VELM:FolidorPlus5:Booklet\nwait\nsaveas %s\nclose\n"
               "answer Next NewDoc=1 UseScale=1\nanswer Next UseMgn=0\n"
               "answer Finish Page=\"US Letter\" DoScaling=ToFit\nmenu VELM:FolidorPlus5:nUpPages\nwait\n"
               "saveas %s\n",
               Quoted(in).c_str(), Quoted(folder + "/main-booklet-" + tag + ".pdf").c_str(),
               Quoted(folder + "/main-nup-" + tag + ".pdf").c_str());
  std::fclose(f);
  return path;
}

// The serif font of the fonttext job's page numbers: Liberation Serif, which
// users pick, or DejaVu Serif on a machine without it.
std::string SerifFont() {
  return std::filesystem::exists("/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf") ||
                 std::filesystem::exists("/usr/share/fonts/truetype/liberation/LiberationSerif-Regular.ttf")
             ? "Liberation Serif"
             : "DejaVu Serif";
}

// The script of a marking job on `in` (for the peel-off jobs: the output of
// the job it peels), saved as `out`; `logo` is the art file.
std::string WriteMarkingScript(const std::string& folder, const std::string& job, const std::string& in,
                               const std::string& out, const std::string& logo) {
  std::string steps;
  if (job == "hostsave") {
    // Opened and saved as it is: what pdfhost costs beyond the marking.
  } else if (job == "text") {
    // The dialog's full form, with its position and rotation groups open.
    steps =
        "menu VELM:FolidorPlus5:StickOnPageNumbers\npress @StickOnTextModelessClass - AdvancedUI=1\nidle 20\n"
        "press @StickOnTextModelessClass - E1=1 E6=1\n"
        "press Apply NoNum=0 \"Before=Page \" \"After= of [Doc:NumPages]\" Align=BC\n"
        "press Apply NoNum=1 \"Before=Proof copy, not for sale\" After= Align=TC\n"
        "press Apply NoNum=1 Before=[Doc:FileName] Align=R Rotate=R90\npress Close\n";
  } else if (job == "fonttext") {
    // As the text job, in the embedded fonts that WriteFontTextSettings offers.
    steps =
        "menu VELM:FolidorPlus5:StickOnPageNumbers\npress @StickOnTextModelessClass - AdvancedUI=1\nidle 20\n"
        "press @StickOnTextModelessClass - E1=1 E6=1\n"
        "press Apply NoNum=0 \"Before=Page \" \"After= of [Doc:NumPages]\" Align=BC \".Font=" +
        SerifFont() +
        "\"\n"
        "press Apply NoNum=1 \"Before=Épreuve — δοκιμή · Проба · €\" After= Align=TC \".Font=DejaVu Sans\"\n"
        "press Apply NoNum=1 Before=[Doc:FileName] Align=R Rotate=R90 \".Font=DejaVu Sans\"\npress Close\n";
  } else if (job == "art") {
    steps = "menu VELM:FolidorPlus5:StickOnArt\nanswer Open " + Quoted("file=" + logo) +
            "\npress @StickOnArtModelessClass - Path=Browse...\npress Apply\npress Close\n";
  } else if (job == "tape") {
    steps =
        "menu VELM:FolidorPlus5:StickOnMaskingTape\ndrag 20 30 100 80\n"
        "press Apply Source:Range:RangeType=AllDoc\npress Close\n";
  } else {
    // The peel-off chooser's order: page numbers, masking tape, art.
    const char* choice = job == "peeltext" ? "0" : job == "peeltape" ? "1" : "2";
    steps = std::string("menu VELM:FolidorPlus5:LastTabbedDialog\nanswer OK .E1=") + choice + "\nanswer OK\n";
  }
  const std::string path = folder + "/" + job + ".txt";
  FILE* f = std::fopen(path.c_str(), "w");
  if (f == nullptr) return {};
  std::fprintf(f, "open %s\n%swait\nsaveas %s\n", Quoted(in).c_str(), steps.c_str(), Quoted(out).c_str());
  std::fclose(f);
  return path;
}

// The data merge job's script: every record onto a copy of the master in a
// new document, a text block of the Name, Street and Town columns (at a new
// block's place) and the Code column as a field of its own (where a new
// field goes).
std::string WriteMergeScript(const std::string& folder, const std::string& master, const std::string& data,
                             const std::string& out) {
  const std::string path = folder + "/merge.txt";
  FILE* f = std::fopen(path.c_str(), "w");
  if (f == nullptr) return {};
  std::fprintf(f,
               "open %s\nmenu VELM:FolidorPlus5:VariableData\nanswer Next MasterMode=Master NewDoc=1\n"
               "answer Next File=Browse...\nanswer Open %s\n"
               "answer \"Add text block...\"\n"
               "answer \"Text block layout...\" \"FieldMode=Text block\" BlockWidth=200 BlockHeight=100\n"
               "answer - TextBlock:1:FieldName=Street\nanswer - TextBlock:2:FieldName=Town\nanswer OK\nanswer OK\n"
               "answer \"Add text...\"\nanswer OK FieldName=Code\n"
               "answer Finish\nwait\nsaveas %s\n",
               Quoted(master).c_str(), Quoted("file=" + data).c_str(), Quoted(out).c_str());
  std::fclose(f);
  return path;
}

// The jobs that run a marking script through pdfhost.
constexpr const char* kMarkingJobs[] = {"hostsave", "text",    "fonttext", "peeltext",
                                        "art",      "peelart", "tape",     "peeltape"};

// The settings of the fonttext job's run: its embedded fonts stand in the
// recent-font list, where the dialog's font pull-down offers them.
void WriteFontTextSettings(const std::string& work) {
  const std::string folder = work + "/config/Velmar/Preferences";
  std::filesystem::create_directories(folder);
  if (FILE* f = std::fopen((folder + "/vfplus5.xml").c_str(), "w")) {
    const std::string settings = std::string(
                                     "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n"
                                     "<RIZOVUREZ xmlns=\"https://velmar.invalid/xmlns/rizovurez/\">\n<ITEMS>\n"
                                     "<DICT N='MRU'><ITEMS>\n<DICT N='Font'><ITEMS>\n<S N='0'>") +
                                 SerifFont() +
                                 "</S>\n<S N='1'>DejaVu Sans</S>\n"
                                 "</ITEMS></DICT>\n</ITEMS></DICT>\n</ITEMS>\n</RIZOVUREZ>\n";
    std::fputs(settings.c_str(), f);
    std::fclose(f);
  }
}

struct Input {
  std::string path;
  std::string tag;  // names the outputs
  bool real = false;
};

// The real documents the bench takes when none is given, each where it is
// installed: five manuals of different shapes. The first (1,221 pages) has
// 90,000 objects, most of them small ones in object streams, so a qpdf
// rewrite of it is slow and large; the second (1,370 pages, 26,000 objects)
// is one whose rewrite is fast and small, where what the marking jobs cost
// beyond reading and writing the file shows; both are LaTeX-made and share
// a few dozen fonts over all their pages. The third (930 pages, 32,000
// objects, made by Ghostscript) sets its text and its music examples in
// 4,400 embedded font subsets, a few on each page, so that copying pages
// into a new document copies fonts of their own for every page; the fourth
// (648 pages) is made the same way, and small enough that the host's fixed
// start-up is a large share of its jobs. The fifth (1,321 pages, LuaTeX)
// draws with hundreds of patterns and graphics states that one dictionary
// shared by all its pages names, and has heavy content.
constexpr const char* kDefaultManuals[] = {
    "/usr/share/doc/texlive-doc/latex/base/source2e.pdf", "/usr/share/doc/texlive-doc/latex/lwarp/lwarp.pdf",
    "/usr/share/doc/lilypond/html/Documentation/notation.pdf",
    "/usr/share/doc/lilypond/html/Documentation/snippets.pdf", "/usr/share/doc/texlive-doc/generic/pgf/pgfmanual.pdf"};

// The step-and-repeat rows: for each copy count, a qpdf rewrite of a
// generated document of as many pages, then the label repeated that many
// times on one sheet; the CPU time per copy and the ratio to the rewrite.
// Answers the number of failed rows.
int RunRepeatRows(const std::string& self, const std::string& folder, const std::vector<int>& repeats,
                  const std::string& onlyJobs) {
  if (repeats.empty() || (!onlyJobs.empty() && onlyJobs.find(",repeat,") == std::string::npos)) return 0;
  const std::string label = folder + "/label.pdf";
  if (Measure({self, "--write-label", label}).status != 0) {
    std::fprintf(stderr, "could not write %s\n", label.c_str());
    return 1;
  }
  std::printf("%-14s %-8s %9s %9s %9s %10s %8s %8s %s\n", "copies", "job", "seconds", "CPU s", "peak MB", "output MB",
              "x CPU", "us/copy", "check");
  int failures = 0;
  for (int copies : repeats) {
    const std::string tag = "repeat" + std::to_string(copies);
    const std::string pages = folder + "/input-" + std::to_string(copies) + ".pdf";
    if (!std::filesystem::exists(pages) &&
        Measure({self, "--write-input", pages, std::to_string(copies)}).status != 0) {
      std::fprintf(stderr, "could not write %s\n", pages.c_str());
      return failures + 1;
    }
    const Figures qpdf = Measure({"qpdf", pages, folder + "/qpdf-" + tag + ".pdf"});
    const std::string out = folder + "/" + tag + ".pdf";
    std::filesystem::remove(out);
    const Figures f = Measure({self, "--repeat-job", std::to_string(copies), label, out});
    std::error_code ec;
    const auto size = std::filesystem::file_size(out, ec);
    const bool checked = !ec && Measure({"qpdf", "--check", out}, {}, "/dev/null").status == 0;
    std::printf("%-14s %-8s %9.2f %9.2f %9.1f %10.1f %8.2f %8s %s\n", tag.c_str(), "qpdf", qpdf.seconds,
                qpdf.cpuSeconds, qpdf.peakKb / 1024.0, 0.0, 1.0, "-", qpdf.status == 0 ? "-" : "-  FAILED");
    std::printf("%-14s %-8s %9.2f %9.2f %9.1f %10.1f %8.2f %8.1f %s%s\n", tag.c_str(), "repeat", f.seconds,
                f.cpuSeconds, f.peakKb / 1024.0, ec ? 0.0 : static_cast<double>(size) / 1048576.0,
                qpdf.cpuSeconds > 0 ? f.cpuSeconds / qpdf.cpuSeconds : 0.0, f.cpuSeconds * 1e6 / copies,
                checked ? "ok" : "FAILED", f.status == 0 ? "" : "  FAILED");
    std::fflush(stdout);
    if (f.status != 0 || qpdf.status != 0 || !checked) ++failures;
  }
  return failures;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::strcmp(argv[1], "--job") == 0) return RunJob(argv[2], argv[3], argv[4]);
  if (argc == 5 && std::strcmp(argv[1], "--repeat-job") == 0) return RunRepeatJob(std::atoi(argv[2]), argv[3], argv[4]);
  if (argc == 3 && std::strcmp(argv[1], "--write-label") == 0) {
    WriteLabel(argv[2]);
    return 0;
  }
  if (argc == 3 && std::strcmp(argv[1], "--write-logo") == 0) {
    WriteLogo(argv[2]);
    return 0;
  }
  if (argc == 4 && std::strcmp(argv[1], "--write-input") == 0) {
    WriteInput(argv[2], std::atoi(argv[3]));
    return 0;
  }
  if (argc == 3 && std::strcmp(argv[1], "--write-master") == 0) {
    WriteInput(argv[2], 1, true);
    return 0;
  }
  std::string folder = (std::filesystem::temp_directory_path() / "impose_bench").string();
  std::vector<int> counts;
  std::vector<std::string> pdfs;
  std::vector<int> merges;
  std::vector<int> repeats;
  std::string onlyJobs;  // comma-separated, empty for all
  int runs = 1;          // paired runs of each job of the inputs' rows and of each merge
  bool check = true;     // outputs of real documents and merges through qpdf --check
  for (int i = 1; i < argc; ++i) {
    // Absolute: the runs' settings folders go to the hosted runs as
    // XDG_CONFIG_HOME and XDG_DATA_HOME, where a relative path is ignored
    // (the runs would then share the user's own settings).
    if (std::strcmp(argv[i], "--folder") == 0 && i + 1 < argc) folder = std::filesystem::absolute(argv[++i]).string();
    else if (std::strcmp(argv[i], "--jobs") == 0 && i + 1 < argc) onlyJobs = "," + std::string(argv[++i]) + ",";
    else if (std::strcmp(argv[i], "--pdf") == 0 && i + 1 < argc) pdfs.push_back(argv[++i]);
    else if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc && std::atoi(argv[i + 1]) > 0)
      runs = std::atoi(argv[++i]);
    else if (std::strcmp(argv[i], "--merge") == 0 && i + 1 < argc && std::atoi(argv[i + 1]) > 0)
      merges.push_back(std::atoi(argv[++i]));
    else if (std::strcmp(argv[i], "--repeat") == 0 && i + 1 < argc && std::atoi(argv[i + 1]) > 0)
      repeats.push_back(std::atoi(argv[++i]));
    else if (std::strcmp(argv[i], "--no-check") == 0) check = false;
    else if (std::strcmp(argv[i], "--manuals") == 0) {
      for (const char* manual : kDefaultManuals) {
        if (std::filesystem::exists(manual)) pdfs.push_back(manual);
        else std::fprintf(stderr, "note: %s is not installed; left out\n", manual);
      }
    } else if (std::atoi(argv[i]) > 0) counts.push_back(std::atoi(argv[i]));
    else {
      std::fprintf(stderr,
                   "usage: %s [--folder DIR] [--jobs JOB,...] [--runs N] [--no-check] [--manuals] [--pdf FILE ...] "
                   "[--merge RECORDS ...] [--repeat COPIES ...] [PAGECOUNT ...]\n",
                   argv[0]);
      return 2;
    }
  }
  if (counts.empty() && pdfs.empty() && merges.empty() && repeats.empty()) {
    counts = {1000, 10000};
    merges = {10000};
    repeats = {100, 1000, 10000, 30000};
    for (const char* manual : kDefaultManuals) {
      if (std::filesystem::exists(manual)) pdfs.push_back(manual);
      else std::fprintf(stderr, "note: %s is not installed; left out\n", manual);
    }
  }
  std::filesystem::create_directories(folder);
  const std::filesystem::path self = std::filesystem::canonical("/proc/self/exe");
  const std::string host = (self.parent_path() / "pdfhost").string();
  const std::string plugins = (self.parent_path() / "plug_ins").string();
  const bool haveHost = std::filesystem::exists(host) && std::filesystem::exists(plugins);
  if (!haveHost)
    std::fprintf(stderr, "note: no pdfhost beside the bench; the main, startup, marking and merge jobs are left out\n");
  // Runs a pdfhost script in settings of its own.
  auto runHosted = [&](const std::string& script, const std::string& name) {
    const std::string work = folder + "/.run-" + name;
    std::filesystem::remove_all(work);
    if (name.rfind("fonttext-", 0) == 0) WriteFontTextSettings(work);
    return Measure(
        {host, "--headless", "--plugins", plugins, "--script", script},
        {{"QT_QPA_PLATFORM", "offscreen"}, {"XDG_CONFIG_HOME", work + "/config"}, {"XDG_DATA_HOME", work + "/data"}},
        folder + "/" + name + ".log");
  };
  const std::string logo = folder + "/logo.pdf";
  const std::string master = folder + "/master.pdf";
  if (haveHost && (Measure({self.string(), "--write-logo", logo}).status != 0 ||
                   Measure({self.string(), "--write-master", master}).status != 0)) {
    std::fprintf(stderr, "could not write %s and %s\n", logo.c_str(), master.c_str());
    return 1;
  }

  std::vector<Input> inputs;
  for (const std::string& pdf : pdfs) inputs.push_back({pdf, std::filesystem::path(pdf).stem().string(), true});
  for (int count : counts) {
    const std::string in = folder + "/input-" + std::to_string(count) + ".pdf";
    // Written by a child: a process's peak memory counts its parent's at the
    // fork, so the bench itself must stay small for the children it measures.
    if (Measure({self.string(), "--write-input", in, std::to_string(count)}).status != 0) {
      std::fprintf(stderr, "could not write %s\n", in.c_str());
      return 1;
    }
    inputs.push_back({in, std::to_string(count), false});
  }

  std::printf("%-14s %-8s %9s %9s %9s %10s %8s %8s %8s %s\n", "input", "job", "seconds", "CPU s", "peak MB",
              "output MB", "x time", "x CPU", "x memory", "check");
  int failures = 0;
  for (const Input& input : inputs) {
    Figures qpdf;
    for (const char* job : {"qpdf", "startup", "rewrite", "nup", "nupforms", "booklet", "main", "hostsave", "text",
                            "fonttext", "peeltext", "art", "peelart", "tape", "peeltape"}) {
      const bool isMain = std::strcmp(job, "main") == 0;
      const bool isStartup = std::strcmp(job, "startup") == 0;
      bool isMarking = false;
      for (const char* marking : kMarkingJobs) isMarking = isMarking || std::strcmp(job, marking) == 0;
      if ((isMain || isStartup || isMarking) && !haveHost) continue;
      const bool isQpdf = std::strcmp(job, "qpdf") == 0;
      if (!isQpdf && !onlyJobs.empty() && onlyJobs.find("," + std::string(job) + ",") == std::string::npos) continue;
      std::vector<std::string> outs;
      // One run of the job; false when it has no input (a peel-off job whose
      // stick-on job did not run).
      auto runJob = [&](Figures* f) {
        if (isQpdf) {
          outs = {folder + "/qpdf-" + input.tag + ".pdf"};
          *f = Measure({"qpdf", input.path, outs[0]});
        } else if (isStartup) {
          outs.clear();
          *f = runHosted(WriteStartupScript(folder), "startup-" + input.tag);
        } else if (isMain) {
          outs = {folder + "/main-booklet-" + input.tag + ".pdf", folder + "/main-nup-" + input.tag + ".pdf"};
          for (const std::string& out : outs) std::filesystem::remove(out);
          *f = runHosted(WriteMainScript(folder, input.path, input.tag), "main-" + input.tag);
        } else if (isMarking) {
          // A peel-off job works on the output of the job that stuck on what it peels.
          const std::string name = std::string(job) + "-" + input.tag;
          const bool peel = std::strncmp(job, "peel", 4) == 0;
          const std::string in = peel ? folder + "/" + (job + 4) + "-" + input.tag + ".pdf" : input.path;
          outs = {folder + "/" + name + ".pdf"};
          std::filesystem::remove(outs[0]);
          if (peel && !std::filesystem::exists(in)) return false;
          *f = runHosted(WriteMarkingScript(folder, job, in, outs[0], logo), name);
        } else {
          outs = {folder + "/" + job + "-" + input.tag + ".pdf"};
          *f = Measure({self.string(), "--job", job, input.path, outs[0]});
        }
        return true;
      };
      Figures f;
      // Each run's ratios to the qpdf rewrite beside it: with --runs, every
      // run of the job is paired with a qpdf run just before it.
      std::vector<double> timeRatios, cpuRatios, memoryRatios;
      const double base = isMain ? 2 : 1;
      const auto addRatios = [&](const Figures& job, const Figures& peer) {
        timeRatios.push_back(peer.seconds > 0 ? job.seconds / (peer.seconds * base) : 0.0);
        cpuRatios.push_back(peer.cpuSeconds > 0 ? job.cpuSeconds / (peer.cpuSeconds * base) : 0.0);
        memoryRatios.push_back(peer.peakKb > 0 ? static_cast<double>(job.peakKb) / static_cast<double>(peer.peakKb)
                                               : 0.0);
      };
      if (isQpdf || runs == 1) {
        if (!runJob(&f)) continue;
        if (isQpdf) qpdf = f;
        addRatios(f, qpdf);
      } else {
        std::vector<Figures> all;
        bool ran = true;
        for (int k = 0; k < runs && ran; ++k) {
          const Figures peer = Measure({"qpdf", input.path, folder + "/qpdf-" + input.tag + ".pdf"});
          Figures one;
          ran = runJob(&one);
          if (!ran) break;
          addRatios(one, peer);
          all.push_back(one);
          if (one.status != 0) f.status = one.status;
        }
        if (!ran) continue;
        const int status = f.status;
        f = {Median(all, &Figures::seconds), Median(all, &Figures::cpuSeconds),
             static_cast<long>(Median(all, &Figures::peakKb)), status == -1 ? 0 : status};
      }
      double bytes = 0;
      bool written = true;
      for (const std::string& out : outs) {
        std::error_code ec;
        const auto size = std::filesystem::file_size(out, ec);
        if (ec) written = false;
        else bytes += static_cast<double>(size);
      }
      std::string checked = "-";
      if (check && input.real && written && !outs.empty()) {
        checked = "ok";
        for (const std::string& out : outs)
          if (Measure({"qpdf", "--check", out}, {}, "/dev/null").status != 0) checked = "FAILED";
      }
      std::printf("%-14s %-8s %9.2f %9.2f %9.1f %10.1f %8.2f %8.2f %8.2f %s%s\n", input.tag.c_str(), job, f.seconds,
                  f.cpuSeconds, f.peakKb / 1024.0, bytes / 1048576.0, Median(timeRatios), Median(cpuRatios),
                  Median(memoryRatios), checked.c_str(), f.status == 0 && written ? "" : "  FAILED");
      std::fflush(stdout);
      if (f.status != 0 || !written || checked == "FAILED") ++failures;
    }
  }
  for (int records : merges) {
    if (!haveHost || (!onlyJobs.empty() && onlyJobs.find(",merge,") == std::string::npos)) break;
    const std::string tag = "merge" + std::to_string(records);
    const std::string data = folder + "/records-" + std::to_string(records) + ".csv";
    if (!WriteRecords(data, records)) {
      std::fprintf(stderr, "could not write %s\n", data.c_str());
      return 1;
    }
    // qpdf's page list as an argument file (a list of 100,000 pages is
    // longer than one command-line argument may be).
    const std::string qpdfOut = folder + "/qpdf-" + tag + ".pdf";
    const std::string args = folder + "/qpdf-" + tag + ".args";
    if (FILE* a = std::fopen(args.c_str(), "w")) {
      std::fprintf(a, "--empty\n--pages\n%s\n", master.c_str());
      for (int i = 0; i < records; ++i) std::fputs(i == 0 ? "1" : ",1", a);
      std::fprintf(a, "\n--\n%s\n", qpdfOut.c_str());
      std::fclose(a);
    }
    // Each run of the merge right after a qpdf run of its own; the rows show
    // the medians of the runs' figures and of their ratios to the qpdf run.
    const std::string out = folder + "/" + tag + ".pdf";
    std::vector<Figures> peers, merged;
    std::vector<double> timeRatios, cpuRatios, memoryRatios;
    int qpdfStatus = 0, status = 0;
    for (int k = 0; k < runs; ++k) {
      const Figures peer = Measure({"qpdf", "@" + args});
      std::filesystem::remove(out);
      const Figures one = runHosted(WriteMergeScript(folder, master, data, out), tag);
      if (peer.status != 0) qpdfStatus = peer.status;
      if (one.status != 0) status = one.status;
      timeRatios.push_back(peer.seconds > 0 ? one.seconds / peer.seconds : 0.0);
      cpuRatios.push_back(peer.cpuSeconds > 0 ? one.cpuSeconds / peer.cpuSeconds : 0.0);
      memoryRatios.push_back(peer.peakKb > 0 ? static_cast<double>(one.peakKb) / static_cast<double>(peer.peakKb)
                                             : 0.0);
      peers.push_back(peer);
      merged.push_back(one);
    }
    const auto medians = [](const std::vector<Figures>& all) {
      return Figures{Median(all, &Figures::seconds), Median(all, &Figures::cpuSeconds),
                     static_cast<long>(Median(all, &Figures::peakKb)), 0};
    };
    const Figures qpdf = medians(peers), f = medians(merged);
    std::error_code ec;
    const auto size = std::filesystem::file_size(out, ec);
    const auto qpdfSize = std::filesystem::file_size(qpdfOut, ec);
    const bool checked = !ec && (!check || Measure({"qpdf", "--check", out}, {}, "/dev/null").status == 0);
    std::printf("%-14s %-8s %9.2f %9.2f %9.1f %10.1f %8.2f %8.2f %8.2f %s\n", tag.c_str(), "qpdf", qpdf.seconds,
                qpdf.cpuSeconds, qpdf.peakKb / 1024.0, static_cast<double>(qpdfSize) / 1048576.0, 1.0, 1.0, 1.0,
                qpdfStatus == 0 ? "-" : "-  FAILED");
    std::printf("%-14s %-8s %9.2f %9.2f %9.1f %10.1f %8.2f %8.2f %8.2f %s%s\n", tag.c_str(), "merge", f.seconds,
                f.cpuSeconds, f.peakKb / 1024.0, static_cast<double>(size) / 1048576.0, Median(timeRatios),
                Median(cpuRatios), Median(memoryRatios),
                !check    ? "-"
                : checked ? "ok"
                          : "FAILED",
                status == 0 ? "" : "  FAILED");
    std::fflush(stdout);
    if (status != 0 || qpdfStatus != 0 || !checked) ++failures;
  }
  failures += RunRepeatRows(self.string(), folder, repeats, onlyJobs);
  return failures == 0 ? 0 : 1;
}
