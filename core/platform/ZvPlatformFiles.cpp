// Folders of the user and the system under the XDG base directories, and
// simple file operations (see ZvPlatformFiles.h).
#include "core/platform/ZvPlatformFiles.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "core/platform/ZvBufferText.h"
#include "core/platform/ZvLaunch.h"
#include "core/platform/ZvSystemInfo.h"
#include "host/folders/HostFolders.h"

namespace fs = std::filesystem;

namespace {

// An environment value that the XDG rules accept: set, and an absolute path.
std::string AbsoluteEnv(const char* name) {
  const char* v = std::getenv(name);
  if (v == nullptr || v[0] != '/') return std::string();
  return v;
}

}  // namespace

// Creates each missing folder of the path with mode 0700. Existing folders
// keep their mode: they may be shared with other programs.
void ZvCreateUserFolders(const std::string& path) {
  std::string partial;
  for (const fs::path& part : fs::path(path)) {
    if (part == "/") {
      partial = "/";
      continue;
    }
    if (!partial.empty() && partial.back() != '/') partial += '/';
    partial += part.string();
    if (mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) return;
  }
}

std::string ZvUserDataHome() { return HostUserDataFolder(); }

std::string ZvUserAppSupportDir() {
  std::string dir = ZvUserDataHome();
  ZvCreateUserFolders(dir);
  return dir;
}

std::string ZvSystemAppSupportDir() { return HostSystemDataFolder(); }

std::string ZvUserSettingsDir() {
  std::string dir = AbsoluteEnv("XDG_CONFIG_HOME");
  if (dir.empty()) dir = ZvHomeFolder() + "/.config";
  ZvCreateUserFolders(dir);
  return dir;
}

void MacNSGetUserAppSupportDir(char* buffer, std::size_t size) {
  ZvCopyTextToBuffer(buffer, size, ZvUserAppSupportDir());
}

void MacNSGetSystemAppSupportDir(char* buffer, std::size_t size) {
  ZvCopyTextToBuffer(buffer, size, ZvSystemAppSupportDir());
}

void MacNSGetObsoleteUserPreferencesDir(char* buffer, std::size_t size) {
  ZvCopyTextToBuffer(buffer, size, ZvUserSettingsDir());
}

int MacFileExistsUtf8(const char* path) {
  if (path == nullptr || *path == '\0') return 0;
  struct stat st {};
  return stat(path, &st) == 0 ? 1 : 0;
}

int MacFolderExistsUtf8(const char* path) {
  if (path == nullptr || *path == '\0') return 0;
  struct stat st {};
  return stat(path, &st) == 0 && S_ISDIR(st.st_mode) ? 1 : 0;
}

int MacCreateFolderUtf8(const char* path, char* errorBuffer, std::size_t errorSize) {
  const char* p = path ? path : "";
  if (mkdir(p, 0700) == 0) return 1;
  const int err = errno;
  if (errorBuffer != nullptr && errorSize > 0) {
    ZvCopyTextToBuffer(errorBuffer, errorSize,
                       "Create folder failed, code " + std::to_string(err) + ", " + std::string(p));
  }
  return 0;
}

int MacSetGroupWriteUtf8(const char* path, int flag) {
  if (path == nullptr) return 0;
  struct stat st {};
  if (stat(path, &st) != 0) return 0;
  const mode_t current = st.st_mode & 07777;
  const mode_t wanted = current | (flag ? 0770 : 0660);
  if (wanted == current) return 0;
  return chmod(path, wanted) == 0 ? 1 : 0;
}

int MacNSCopyFileUtf8(const char* from, const char* to, int /*flag*/, char* errorBuffer, std::size_t errorSize) {
  auto fail = [&](const std::string& why) {
    ZvCopyTextToBuffer(errorBuffer, errorSize, why.empty() ? std::string("Error copying file") : why);
    return 0;
  };
  if (from == nullptr || to == nullptr || *from == '\0' || *to == '\0') return fail("");
  std::error_code ec;
  const fs::file_status source = fs::symlink_status(from, ec);
  if (ec) return fail(ec.message());
  if (fs::exists(fs::symlink_status(to, ec))) return fail(std::strerror(EEXIST));
  ec.clear();
  if (fs::is_symlink(source)) {
    fs::copy_symlink(from, to, ec);
  } else {
    fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
  }
  if (ec) {
    // Leave nothing half-copied behind.
    std::error_code ignored;
    fs::remove_all(to, ignored);
    return fail(ec.message());
  }
  return 1;
}

int MacNSOpenFileWithDefaultApp(const char* path) {
  if (path == nullptr || *path == '\0' || MacFileExistsUtf8(path) == 0) return 0;
  // An absolute path cannot be mistaken for an option of the opener.
  std::error_code ec;
  const std::string absolute = fs::absolute(path, ec).string();
  if (ec) return 0;
  return ZvOpenWithSystem(absolute.c_str());
}
