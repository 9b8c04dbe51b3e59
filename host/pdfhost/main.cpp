// pdfhost: the host application. It builds the host tables, loads the plug-in
// bundles from its plug-ins folder and reports what it loaded.
//
// Usage: pdfhost --headless [--plugins FOLDER]
// The plug-ins folder defaults to "plug_ins" beside the executable.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "host/HostControl.h"

namespace {

std::string DefaultPlugInsFolder(const char* argv0) {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) exe = std::filesystem::absolute(argv0, ec);
  return (exe.parent_path() / "plug_ins").string();
}

int Usage() {
  std::fprintf(stderr, "usage: pdfhost --headless [--plugins FOLDER]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string plugins = DefaultPlugInsFolder(argv[0]);
  bool headless = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--headless") == 0) {
      headless = true;
    } else if (std::strcmp(argv[i], "--plugins") == 0 && i + 1 < argc) {
      plugins = argv[++i];
    } else {
      return Usage();
    }
  }
  if (!headless) return Usage();

  std::vector<std::string> report;
  auto loaded = zvhost::HostLoadPlugIns(plugins, &report);
  for (const auto& line : report) std::fprintf(stderr, "pdfhost: plug-in not loaded: %s\n", line.c_str());
  for (const auto& p : loaded) std::printf("pdfhost: loaded plug-in %s from %s\n", p.extensionName.c_str(), p.bundlePath.c_str());
  if (loaded.empty()) std::printf("pdfhost: no plug-in loaded from %s\n", plugins.c_str());
  zvhost::HostUnloadPlugIns(loaded);
  return 0;
}
