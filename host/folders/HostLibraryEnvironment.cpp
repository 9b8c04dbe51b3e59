// Folders of the environment Qt loads code from, held to the rule of code
// (see HostCodeEnvironment.h).
#include "host/folders/HostCodeEnvironment.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "host/files/SafeFiles.h"

namespace {

// The folders a variable names: a list for QT_PLUGIN_PATH, one folder for
// the platform plug-in's path (Qt reads it whole).
std::vector<std::string> FoldersOf(const std::string& name, const std::string& value) {
  if (name != "QT_PLUGIN_PATH") return {value};
  std::vector<std::string> folders;
  std::size_t start = 0;
  while (start <= value.size()) {
    std::size_t end = value.find(':', start);
    if (end == std::string::npos) end = value.size();
    folders.push_back(value.substr(start, end - start));
    start = end + 1;
  }
  return folders;
}

}  // namespace

const std::vector<const char*>& HostCodeFolderVariables() {
  static const std::vector<const char*> names = {"QT_PLUGIN_PATH", "QT_QPA_PLATFORM_PLUGIN_PATH"};
  return names;
}

void HostDropUntrustedCodeFolders(const char* program, std::vector<std::string>* said) {
  if (::geteuid() != 0) return;
  for (const char* name : HostCodeFolderVariables()) {
    const char* value = std::getenv(name);
    if (value == nullptr) continue;
    std::string kept;
    bool dropped = false;
    for (const std::string& folder : FoldersOf(name, value)) {
      if (folder.empty()) continue;  // Qt passes empty entries by too
      SSafeFolder held;
      const int error = SafeFileOpenFolder(folder, ESafeFileRule::kCode, &held);
      if (error == 0) {
        kept += (kept.empty() ? "" : ":") + folder;
        continue;
      }
      dropped = true;
      const std::string text = std::string(program) + ": " + name + ": " + folder + " is ignored: " +
                               (error == ENOENT ? std::string("it does not exist") : SafeFileErrorText(error));
      std::fprintf(stderr, "%s\n", text.c_str());
      if (said != nullptr) said->push_back(text);
    }
    if (!dropped) continue;
    if (kept.empty()) ::unsetenv(name);
    else ::setenv(name, kept.c_str(), 1);
  }
}
