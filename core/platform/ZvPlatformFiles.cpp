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
#include "host/files/SafeFiles.h"
#include "host/folders/HostFolders.h"

namespace fs = std::filesystem;

// Creates each missing folder of the path with mode 0700, through the safe
// folder maker: nothing is made behind a link another user could have put
// there, and, as these are the user's own folders, nothing inside a folder
// that belongs to another user. Existing folders keep their mode: they may
// be shared with other programs.
void ZvCreateUserFolders(const std::string& path) {
  SafeFileMakeFolder(path, kSafeFileMakeParents | kSafeFileMakeOwnOnly);
}

std::string ZvUserDataHome() { return HostUserDataFolder(); }

std::string ZvUserAppSupportDir() {
  std::string dir = ZvUserDataHome();
  ZvCreateUserFolders(dir);
  return dir;
}

std::string ZvSystemAppSupportDir() { return HostSystemDataFolder(); }

std::string ZvUserSettingsDir() {
  std::string dir = HostAbsoluteEnv("XDG_CONFIG_HOME");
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
  const int err = SafeFileMakeFolder(p, kSafeFileMakeAlone);
  if (err == 0) return 1;
  if (errorBuffer != nullptr && errorSize > 0) {
    ZvCopyTextToBuffer(errorBuffer, errorSize,
                       err > 0 ? "Create folder failed, code " + std::to_string(err) + ", " + std::string(p)
                               : "Create folder failed, " + SafeFileErrorText(err) + ", " + std::string(p));
  }
  return 0;
}

int MacSetGroupWriteUtf8(const char* path, int flag) {
  if (path == nullptr || *path == '\0') return 0;
  // The mode is changed on the file the walk reached, never through a link
  // another user could have put on the way.
  int error = 0;
  const SafeFileFd fd(SafeFileOpenAny(path, ESafeFileRule::kLinks, O_RDONLY | O_NONBLOCK | O_NOCTTY, &error));
  struct stat st {};
  if (!fd.valid() || ::fstat(fd.get(), &st) != 0) return 0;
  const mode_t current = st.st_mode & 07777;
  const mode_t wanted = current | (flag ? 0770 : 0660);
  if (wanted == current) return 0;
  return ::fchmod(fd.get(), wanted) == 0 ? 1 : 0;
}

namespace {

// Copies a file (its bytes; a link is followed to the file it names) or a
// folder with all it holds to the name in a held folder. Every file goes
// through the safe writer and every folder through the safe folder maker,
// each in the folder made for it. A link to a folder inside a copied folder
// is refused, named: its files could lie anywhere. 0, or the reason with the
// item in *what; *made when the top folder was made.
int CopyItem(const std::string& from, const SSafeFolder& into, const std::string& name, bool top, std::string* what,
             bool* made) {
  const std::string to = into.path + "/" + name;
  struct stat st {};
  if (::lstat(from.c_str(), &st) != 0) {
    *what = from;
    return errno;
  }
  const bool link = S_ISLNK(st.st_mode);
  if (link && ::stat(from.c_str(), &st) != 0) {
    *what = from;
    return errno;
  }
  if (S_ISREG(st.st_mode)) {
    const int error = SafeFileCopyRegularInto(from, into, name);
    if (error != 0) *what = error == EEXIST || error == kSafeFileLinkRefused ? to : from;
    return error;
  }
  if (!S_ISDIR(st.st_mode) || (link && !top)) {
    *what = from;
    return kSafeFileNotRegular;
  }
  SSafeFolder folder;
  if (const int error = SafeFileMakeFolderAt(into, name, &folder); error != 0) {
    *what = to;
    return error;
  }
  if (top) *made = true;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(from, ec)) {
    const std::string inner = entry.path().filename().string();
    if (const int error = CopyItem(from + "/" + inner, folder, inner, false, what, made); error != 0) return error;
  }
  if (ec) {
    *what = from;
    return ec.value();
  }
  return 0;
}

}  // namespace

int MacNSCopyFileUtf8(const char* from, const char* to, int /*flag*/, char* errorBuffer, std::size_t errorSize) {
  auto fail = [&](const std::string& why) {
    ZvCopyTextToBuffer(errorBuffer, errorSize, why.empty() ? std::string("Error copying file") : why);
    return 0;
  };
  if (from == nullptr || to == nullptr || *from == '\0' || *to == '\0') return fail("");
  // The folder the copy goes into, held: the copy and, after a failure, the
  // removal of what it made reach that very folder.
  std::string target = to;
  while (target.size() > 1 && target.back() == '/') target.pop_back();
  const std::size_t slash = target.rfind('/');
  const std::string parent = slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
  const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  SSafeFolder into;
  if (const int error = SafeFileOpenFolder(parent, ESafeFileRule::kFolders, &into); error != 0)
    return fail(parent + ": " +
                SafeFileErrorText(error == ENOENT || error == ENOTDIR ? kSafeFileFolderMissing : error));
  struct stat there {};
  if (SafeFileStatAt(into, name, &there) == 0) return fail(std::string(std::strerror(EEXIST)) + ": " + to);
  std::string what;
  bool made = false;
  if (const int error = CopyItem(from, into, name, true, &what, &made); error != 0) {
    // Leave nothing half-copied behind: only a folder this copy made is
    // removed (a file copy leaves nothing; a path refused was never made).
    const std::string why = what + ": " + SafeFileErrorText(error);
    if (made) SafeFileRemoveTreeAt(into, name);
    return fail(why);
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
