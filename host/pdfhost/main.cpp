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
#include <QString>

#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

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
  QApplication app(argc, argv);
  QApplication::setApplicationName("pdfhost");

  zvhost::HostStartInProcess();
  zvhost::HostBuildStandardMenus();
  zvhost::HostRegisterStandardTools();
  zvhost::QtHostUi ui(headless);

  std::vector<std::string> report;
  // The folders found by default need not exist; one given must.
  auto loaded = zvhost::HostLoadPlugInsFromFolders(plugins, &report, !pluginsGiven);
  for (const auto& line : report) std::fprintf(stderr, "pdfhost: plug-in not loaded: %s\n", line.c_str());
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
