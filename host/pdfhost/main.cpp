// pdfhost: the host application. It builds the host tables, loads the plug-in
// bundles from its plug-ins folder, and shows documents in a window (the
// windowed face) or runs a script without showing anything (--headless).
//
// Usage: pdfhost [--headless] [--script FILE] [--plugins FOLDER] [PDF ...]
//        pdfhost --version
// Without --plugins, pdfhost loads the bundles of "plug_ins" beside the
// executable, then of the user's and the system's plug-in folders
// (host/folders/HostFolders.h); --plugins FOLDER loads FOLDER only. The
// headless face uses Qt's offscreen platform; without a script it loads the
// plug-ins, reports them and ends.
#include <QApplication>
#include <QLatin1String>
#include <QString>
#include <QtGlobal>

#include <malloc.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "host/folders/HostLibraryEnvironment.h"
#include "host/folders/HostFolders.h"
#include "host/HostControl.h"
#include "host/HostView.h"
#include "host/api/AVTypes.h"
#include "host/qt/QtHostUi.h"
#include "host/qt/QtScript.h"

// In sanitizer builds: fontconfig keeps its caches until the process ends,
// which the leak checker would report as a leak of the host's.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

std::string ProgramFolder(const char* argv0) {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) exe = std::filesystem::absolute(argv0, ec);
  return exe.parent_path().string();
}

// Bytes of the first number after the label in /proc/self/status ("VmSize:",
// "VmData:"); 0 when it cannot be read.
std::size_t ProcessStatusBytes(const char* label) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(label, 0) != 0) continue;
    return static_cast<std::size_t>(std::strtoull(line.c_str() + std::strlen(label), nullptr, 10)) << 10;
  }
  return 0;
}

// The heap step that the address-space and data limits allow: each limit
// must keep kLimitRoom free beside the step for what the run maps later (Qt's
// platform and fonts, the plug-ins, thread stacks, documents). 0 when no step
// of at least 32 MB fits.
std::size_t HeapStepWithinLimits(std::size_t step) {
  constexpr std::size_t kLimitRoom = std::size_t{1} << 30;
  constexpr std::size_t kSmallestStep = std::size_t{32} << 20;
  const std::pair<int, const char*> limits[] = {{RLIMIT_AS, "VmSize:"}, {RLIMIT_DATA, "VmData:"}};
  for (const auto& [resource, used] : limits) {
    rlimit limit{};
    if (getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) continue;
    const std::size_t cap = static_cast<std::size_t>(limit.rlim_cur);
    const std::size_t taken = ProcessStatusBytes(used) + kLimitRoom;
    step = cap > taken ? std::min(step, (cap - taken) & ~(kSmallestStep - 1)) : 0;
  }
  return step >= kSmallestStep ? step : 0;
}

// The heap in huge pages, for headless runs. Reading a document makes hundreds
// of thousands of small objects, and on a virtual machine the first touch of
// each new 4 KB page of the heap is the largest single cost of opening and
// saving (a third or more of the processor time of a plain qpdf rewrite). The
// kernel gives 2 MB pages to memory that asks for them (transparent huge pages
// in "madvise" mode), but the heap grows by extending the program break, and
// each extension is a new mapping without that request. So the heap is grown
// here once by a large step (address space only: pages are made when first
// touched), the step is marked for huge pages, and the allocator keeps it while
// less than the step and 64 MB lie free at its top. What grows beyond the step
// is made of ordinary pages, as before. Nothing is done where the kernel gives
// huge pages to everything or to nothing, where it counts every reserved byte
// against a hard limit, or on a machine with less than 2 GB of memory; under
// an address-space or data limit (ulimit -v, -d) the step is made smaller so
// that the limit keeps room for everything else (HeapStepWithinLimits). The
// price is the part of the topmost huge page not yet used: up to 2 MB of
// resident memory. The windowed program keeps the allocator's defaults: a
// session lives long and gives freed memory back.
void UseHugePagesForHeap() {
  std::ifstream thp("/sys/kernel/mm/transparent_hugepage/enabled");
  std::string modes;
  std::getline(thp, modes);
  if (modes.find("[madvise]") == std::string::npos) return;
  std::ifstream overcommit("/proc/sys/vm/overcommit_memory");
  int policy = 0;
  if (!(overcommit >> policy) || policy == 2) return;
  constexpr std::size_t kHuge = std::size_t{2} << 20;
  const std::size_t step = HeapStepWithinLimits(std::size_t{256} << 20);
  if (step == 0) return;
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long pageSize = sysconf(_SC_PAGESIZE);
  if (pages <= 0 || pageSize <= 0 ||
      static_cast<std::size_t>(pages) * static_cast<std::size_t>(pageSize) < (std::size_t{2} << 30))
    return;
  // A fixed pad or trim threshold stops the allocator's sliding threshold
  // for mapping large blocks of their own, so it is set where the sliding
  // would come to: blocks up to 32 MB come from the heap rather than each
  // being mapped (and touched) anew.
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, static_cast<int>(step + (std::size_t{64} << 20)));
  // A block larger than the free space at the top makes the heap grow by the
  // block and the pad.
  mallopt(M_TOP_PAD, static_cast<int>(step));
  char* const before = static_cast<char*>(sbrk(0));
  void* block = std::malloc(mallinfo2().keepcost + (std::size_t{1} << 20));
  char* after = before;
  if (block != nullptr) {
    // Written, so that the compiler keeps the allocation.
    static_cast<volatile char*>(block)[0] = 0;
    after = static_cast<char*>(sbrk(0));
    std::free(block);
  }
  // Later growth by the allocator's usual small steps.
  mallopt(M_TOP_PAD, 128 << 10);
  const auto from = (reinterpret_cast<std::uintptr_t>(before) + kHuge - 1) & ~(kHuge - 1);
  const auto to = reinterpret_cast<std::uintptr_t>(after) & ~(kHuge - 1);
  if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
}

// Running out of memory ends a run of either face the same way: one line
// "pdfhost: Out of memory: WHAT" on the standard error and exit status 1, at
// once (nothing more can be counted on: the windowed host would otherwise
// wait for ever for a thread that never started).
[[noreturn]] void EndOutOfMemory(const char* what) {
  std::fprintf(stderr, "pdfhost: %s: %s\n", zvhost::HostOutOfMemoryText(), what);
  std::fflush(stderr);
  std::_Exit(1);
}

QtMessageHandler gPreviousQtHandler = nullptr;

// Qt reports a thread it could not start (under an address-space limit its
// stack cannot be mapped) and goes on without it; the windowed face then
// never hears from the window system. Such a run ends here. A library Qt
// could not map for want of memory (its platform plug-in) is noted as
// running out of memory, and a fatal message of Qt after the program ran out
// of memory (no platform plug-in could be loaded) ends the run as running
// out of memory, naming what Qt could not do, rather than in an abort.
void QtMessagesOfBothFaces(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (message.startsWith(QLatin1String("QThread::start: Thread creation error")))
    EndOutOfMemory("a thread could not be started");
  if (message.contains(QLatin1String("Cannot allocate memory"))) zvhost::HostNoteOutOfMemory();
  if (type == QtFatalMsg && zvhost::HostOutOfMemoryCount() > 0)
    EndOutOfMemory(message.section(QLatin1Char('\n'), 0, 0).toLocal8Bit().constData());
  if (gPreviousQtHandler != nullptr) gPreviousQtHandler(type, context, message);
  else std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
}

std::terminate_handler gPreviousTerminate = nullptr;

// An allocation failure that nothing caught (Qt's event handlers let it
// through) is reported as running out of memory, not as "std::bad_alloc".
void TerminateOfBothFaces() {
  if (const std::exception_ptr current = std::current_exception()) {
    try {
      std::rethrow_exception(current);
    } catch (const std::bad_alloc&) {
      EndOutOfMemory("an allocation failed");
    } catch (...) {
    }
  }
  if (gPreviousTerminate != nullptr) gPreviousTerminate();
  std::abort();
}

int Usage() {
  std::fprintf(stderr,
               "usage: pdfhost [--headless] [--script FILE] [--plugins FOLDER] [PDF ...]\n"
               "       pdfhost --version\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  // No fast bins in the allocator: merging and imposing make and free
  // millions of small objects between allocations of 64 KB and more (content
  // statement buffers, compression windows), and each of those first folds
  // every fast bin back into the free lists, after which the small objects
  // are found there again one by one. Without fast bins that work is not
  // done (a fifth of a data merge's time); the per-thread cache still serves
  // the small sizes.
  mallopt(M_MXFAST, 0);
  std::vector<std::string> plugins = HostPlugInFolders(ProgramFolder(argv[0]));
  bool pluginsGiven = false;
  std::string scriptPath;
  std::vector<std::string> files;
  bool headless = false;
  // The version alone, before anything is loaded: the installer asks each
  // pdfhost it finds which version it is.
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("pdfhost %d.%d.0\n", kAVHostMajorVersion, kAVHostMinorVersion);
    return 0;
  }
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--headless") == 0) {
      headless = true;
    } else if (std::strcmp(argv[i], "--plugins") == 0 && i + 1 < argc) {
      plugins = {argv[++i]};
      pluginsGiven = true;
    } else if (std::strcmp(argv[i], "--script") == 0 && i + 1 < argc) {
      scriptPath = argv[++i];
    } else if (argv[i][0] == '-') {
      return Usage();
    } else {
      files.push_back(argv[i]);
    }
  }
  if (headless) UseHugePagesForHeap();
  gPreviousTerminate = std::set_terminate(&TerminateOfBothFaces);
#if !defined(__SANITIZE_ADDRESS__)
  // The sanitizers report a crash themselves, and cannot run under a memory
  // limit: the crash endings are for the program as it ships.
  zvhost::HostEndCrashesForWantOfMemory("pdfhost");
#endif
  gPreviousQtHandler = qInstallMessageHandler(&QtMessagesOfBothFaces);

  // A bad script stops the run before anything is loaded.
  std::vector<zvhost::ScriptStep> steps;
  if (!scriptPath.empty()) {
    std::string error;
    if (!zvhost::LoadScript(scriptPath, &steps, &error)) {
      std::fprintf(stderr, "pdfhost: %s\n", error.c_str());
      return 1;
    }
  }

  if (headless) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    zvhost::InstallHeadlessMessageFilter();
  }
  // The libraries read the environment as they start (Qt's plug-ins as the
  // application is made, fontconfig at the first font): only what no other
  // user can change reaches them (the rest is named and ignored).
  if (!HostHoldLibraryEnvironment("pdfhost").themeFromDesktop) QApplication::setDesktopSettingsAware(false);
  QApplication app(argc, argv);
  QApplication::setApplicationName("pdfhost");
  // Qt takes the user's locale for the C library too (LC_ALL from the
  // environment). Numbers in PDF content, settings files and command
  // parameters are written and read with printf/strtod and must keep '.' as
  // their point whatever the user's language: a German locale wrote
  // "18,0 724,0 re" into pages. Texts shown to the user come from the
  // message tables, not from LC_NUMERIC.
  std::setlocale(LC_NUMERIC, "C");

  zvhost::HostStartInProcess();
  zvhost::HostBuildStandardMenus();
  zvhost::HostRegisterStandardTools();
  zvhost::QtHostUi ui(headless);

  std::vector<std::string> report;
  // The folders found by default need not exist; one given must.
  bool shortOfMemory = false;
  auto loaded = zvhost::HostLoadPlugInsFromFolders(plugins, &report, !pluginsGiven, &shortOfMemory);
  for (const auto& line : report) std::fprintf(stderr, "pdfhost: plug-in not loaded: %s\n", line.c_str());
  if (shortOfMemory) EndOutOfMemory("a plug-in could not be loaded");
  for (const auto& p : loaded)
    std::printf("pdfhost: loaded plug-in %s from %s\n", p.extensionName.c_str(), p.bundlePath.c_str());
  if (loaded.empty()) std::printf("pdfhost: no plug-in loaded from %s\n", plugins.front().c_str());
  std::fflush(stdout);

  int status = 0;
  for (const std::string& file : files) {
    std::string error;
    if (zvhost::HostOpenFile(file, &error) == nullptr) {
      std::fprintf(stderr, "pdfhost: %s\n", error.c_str());
      status = 1;
    }
  }

  if (!steps.empty()) {
    status = zvhost::RunScript(ui, scriptPath, steps) != 0 ? 1 : status;
  } else if (!headless) {
    status = QApplication::exec();
  }

  zvhost::NotifyAppWillQuit();
  zvhost::HostLeaveClosedDocsToExit();
  zvhost::HostCloseAllDocs();
  zvhost::NotifyAppWillTerminateExtensions();
  zvhost::HostUnloadPlugIns(loaded);
  return status;
}
