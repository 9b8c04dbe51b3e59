// The user's and the system's folders and pdfhost's plug-in folders (see
// HostFolders.h).
#include "host/folders/HostFolders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace {

// An environment value that the XDG rules accept: set, and an absolute path.
std::string AbsoluteEnv(const char* name) {
  const char* v = std::getenv(name);
  if (v == nullptr || v[0] != '/') return std::string();
  return v;
}

std::string PlugInsBelow(const std::string& dataFolder) {
  return dataFolder + "/" + kHostProgramName + "/" + kHostPlugInFolderName;
}

}  // namespace

std::string HostHomeFolder() {
  std::string home = AbsoluteEnv("HOME");
  if (!home.empty()) return home;
  std::vector<char> scratch(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(geteuid(), &entry, scratch.data(), scratch.size(), &found) == 0 && found != nullptr &&
      found->pw_dir != nullptr && found->pw_dir[0] == '/')
    return found->pw_dir;
  return "/";
}

std::string HostUserDataFolder() {
  std::string dir = AbsoluteEnv("XDG_DATA_HOME");
  if (dir.empty()) dir = HostHomeFolder() + "/.local/share";
  return dir;
}

std::string HostSystemDataFolder() {
  const char* dirs = std::getenv("XDG_DATA_DIRS");
  if (dirs != nullptr) {
    const std::string list(dirs);
    std::size_t start = 0;
    while (start <= list.size()) {
      std::size_t end = list.find(':', start);
      if (end == std::string::npos) end = list.size();
      std::string one = list.substr(start, end - start);
      while (one.size() > 1 && one.back() == '/') one.pop_back();
      if (!one.empty() && one[0] == '/') return one;
      start = end + 1;
    }
  }
  return "/usr/local/share";
}

std::string HostUserPlugInFolder() { return PlugInsBelow(HostUserDataFolder()); }

std::string HostSystemPlugInFolder() { return PlugInsBelow(HostSystemDataFolder()); }

std::vector<std::string> HostPlugInFolders(const std::string& programFolder) {
  return {programFolder + "/" + kHostPlugInFolderName, HostUserPlugInFolder(), HostSystemPlugInFolder()};
}
