// The plug-in's bundle folder and the one reader of bundle files (see ZvBundle.h).
#include "core/platform/ZvBundle.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <mutex>
#include <set>

// Turns resource names into paths below the bundle folder and opens or reads files through the
// SafeFile calls. A read by name runs from ZvBundleResourceFile to ZvBundleReadFile, which opens
// through ZvBundleOpenFile and hands the descriptor to ReadWhole. Until gPluginBundle is set,
// every name gives an empty path, which ends as ENOENT. Refusals met while opening pass through
// SayRefused, whose set of paths is shared by all callers under a lock.
std::string gPluginBundle;

namespace {

// Says a refusal once per path and run: a picture or message file looked
// up again and again is named once.
void SayRefused(const std::string& path, int error) {
  if (error == ENOENT || error == ENOTDIR || error == 0) return;  // missing: nothing to say
  static std::mutex lock;
  static std::set<std::string> said;
  const std::string reason = SafeFileErrorText(error);
  const std::lock_guard<std::mutex> hold(lock);
  // The path alone is the key, so a second refusal of the same path stays silent even when its
  // reason differs.
  if (!said.insert(path).second) return;
  std::fprintf(stderr, "%s: the bundle file %s is not read: %s\n", program_invocation_short_name, path.c_str(),
               reason.c_str());
}

// A descriptor that passed the rule, checked to be a regular file.
int RegularOnly(int fd, int* error) {
  if (fd < 0) return -1;
  struct stat info {};
  // The type is taken from the open descriptor, so a rename of the path in between cannot change
  // the answer.
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    *error = S_ISDIR(info.st_mode) ? EISDIR : kSafeFileNotRegular;
    ::close(fd);
    return -1;
  }
  return fd;
}

bool ReadWhole(int fd, std::string* bytes, int* error) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    *error = errno;
    return false;
  }
  if (static_cast<std::size_t>(info.st_size) > kZvBundleMostBytes) {
    *error = EFBIG;
    return false;
  }
  // The size is only a first guess: a file that shrinks meanwhile ends the loop early, and the
  // final resize drops the unread zero bytes.
  bytes->assign(static_cast<std::size_t>(info.st_size), '\0');
  std::size_t got = 0;
  for (;;) {
    // Also reached when the expected bytes are all in: a 10-byte file grows the buffer to 65546,
    // the next read answers 0, and the result is trimmed back to 10.
    if (got == bytes->size()) {
      // A file that grew while it was read: read on up to the limit.
      if (bytes->size() >= kZvBundleMostBytes) break;
      bytes->resize(std::min(kZvBundleMostBytes, bytes->size() + 65536));
    }
    const ssize_t n = ::read(fd, bytes->data() + got, bytes->size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      *error = errno;
      return false;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  bytes->resize(got);
  return true;
}

}  // namespace

std::string ZvBundleResourceFile(const char* name) {
  if (name == nullptr || *name == '\0' || *name == '/' || gPluginBundle.empty()) return std::string();
  const std::string relative(name);
  // The bound is <= so that a trailing slash is caught: "a/" has size 2, the second round starts
  // at 2, finds an empty part and refuses the name.
  for (std::size_t start = 0; start <= relative.size();) {
    std::size_t end = relative.find('/', start);
    if (end == std::string::npos) end = relative.size();
    const std::string part = relative.substr(start, end - start);
    if (part.empty() || part == "." || part == "..") return std::string();
    start = end + 1;
  }
  return gPluginBundle + "/" + kBundleResourceFolder + "/" + relative;
}

int ZvBundleOpenFile(const std::string& path, int* error) {
  *error = 0;
  if (path.empty()) {
    *error = ENOENT;
    return -1;
  }
  const int fd = RegularOnly(SafeFileOpenTrusted(path, error), error);
  if (fd < 0) SayRefused(path, *error);
  return fd;
}

int ZvBundleOpenFileAt(const SSafeFolder& folder, const std::string& path, int* error) {
  *error = 0;
  const int fd = SafeFileOpenTrustedAt(folder, path, error);
  if (fd < 0) SayRefused(folder.path + "/" + path, *error);
  return fd;
}

int ZvBundleOpenFolder(const std::string& path, SSafeFolder* folder) {
  const int error = path.empty() ? ENOENT : SafeFileOpenFolder(path, ESafeFileRule::kCode, folder);
  // Called on success too; error 0 returns there at once.
  SayRefused(path, error);
  return error;
}

int ZvBundleOpenFolderAt(const SSafeFolder& folder, const std::string& path, SSafeFolder* held) {
  const int error = SafeFileOpenFolderAt(folder, path, ESafeFileRule::kCode, held);
  SayRefused(folder.path + "/" + path, error);
  return error;
}

bool ZvBundleReadFile(const std::string& path, std::string* bytes, int* error) {
  int reason = 0;
  const SafeFileFd fd(ZvBundleOpenFile(path, &reason));
  if (fd.valid() && ReadWhole(fd.get(), bytes, &reason)) return true;
  // A read that failed midway leaves partial bytes, so callers get an empty string instead.
  bytes->clear();
  if (error != nullptr) *error = reason;
  return false;
}

bool ZvBundleReadResource(const char* name, std::string* bytes) {
  return ZvBundleReadFile(ZvBundleResourceFile(name), bytes);
}

bool ZvBundleHasResource(const char* name) {
  int error = 0;
  return SafeFileFd(ZvBundleOpenFile(ZvBundleResourceFile(name), &error)).valid();
}
