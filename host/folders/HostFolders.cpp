// The user's and the system's folders and pdfhost's plug-in folders (see
// HostFolders.h).
#include "host/folders/HostFolders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <mutex>

namespace {

// The variables whose value the libraries were given in place of the one
// the program started with: name to (the value started with, or none; the
// value given, or none).
struct SGivenValue {
  bool wasSet = false;
  std::string original;
  bool given = false;
  std::string value;
};
std::mutex gGivenLock;
std::map<std::string, SGivenValue>& GivenValues() {
  static std::map<std::string, SGivenValue> values;
  return values;
}

// The program's own value of a variable: the one it started with while the
// variable still holds what the libraries were given; the variable's value
// otherwise (a later change by the program itself counts).
const char* OwnValue(const char* name) {
  const char* now = std::getenv(name);
  std::lock_guard<std::mutex> hold(gGivenLock);
  const auto found = GivenValues().find(name);
  if (found == GivenValues().end()) return now;
  const SGivenValue& given = found->second;
  const bool unchanged = given.given ? now != nullptr && given.value == now : now == nullptr;
  if (!unchanged) return now;
  return given.wasSet ? given.original.c_str() : nullptr;
}

// An environment value that the XDG rules accept: set, and an absolute path.
std::string AbsoluteEnv(const char* name) {
  const char* v = OwnValue(name);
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

std::string HostSystemDataFolder() { return HostSystemDataFolderFrom(OwnValue("XDG_DATA_DIRS")); }

void HostNoteLibraryValue(const char* name, const char* original, const char* given) {
  std::lock_guard<std::mutex> hold(gGivenLock);
  auto [at, added] = GivenValues().try_emplace(name);
  if (added) {
    // The first note keeps the value the program started with.
    at->second.wasSet = original != nullptr;
    at->second.original = original != nullptr ? original : "";
  }
  at->second.given = given != nullptr;
  at->second.value = given != nullptr ? given : "";
}

std::string HostAbsoluteEnv(const char* name) { return AbsoluteEnv(name); }

std::string HostSystemDataFolderFrom(const char* dirs) {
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

bool HostFolderChangedOnlyBy(const std::string& folder, unsigned owner) {
  if (folder.empty() || folder[0] != '/') return false;
  // Each link of the given path must be the owner's: another account's link
  // could be turned to a folder of its choosing.
  for (std::size_t end = folder.find('/', 1);; end = folder.find('/', end + 1)) {
    const std::string prefix = folder.substr(0, end);
    struct stat st {};
    if (prefix.size() > 1 && lstat(prefix.c_str(), &st) == 0 && S_ISLNK(st.st_mode) && st.st_uid != owner) return false;
    if (end == std::string::npos) break;
  }
  char* real = realpath(folder.c_str(), nullptr);
  if (real == nullptr) return false;
  const std::string path(real);
  std::free(real);
  std::size_t end = 0;
  for (;;) {
    const std::string prefix = end == 0 ? "/" : path.substr(0, end);
    struct stat st {};
    if (lstat(prefix.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != owner) return false;
    const bool last = end == std::string::npos || prefix == path;
    const bool othersWrite = (st.st_mode & (S_IWGRP | S_IWOTH)) != 0;
    if (othersWrite && (last || (st.st_mode & S_ISVTX) == 0)) return false;
    if (last) return true;
    end = path.find('/', end + 1);
  }
}

std::string HostUserPlugInFolder() { return PlugInsBelow(HostUserDataFolder()); }

std::string HostSystemPlugInFolder() { return PlugInsBelow(HostSystemDataFolder()); }

std::vector<std::string> HostPlugInFolders(const std::string& programFolder) {
  return {programFolder + "/" + kHostPlugInFolderName, HostUserPlugInFolder(), HostSystemPlugInFolder()};
}
