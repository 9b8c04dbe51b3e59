// Opening and writing files safely by POSIX path: see SafeFiles.h.
#include "host/files/SafeFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr char kTempPrefix[] = ".zvhost-save-";
constexpr char kTempSuffix[] = ".tmp";
constexpr std::size_t kTempRandomChars = 6;

std::string FolderOf(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

void SyncFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// Removes the temporary files that writes killed part way left in the
// folder: names of this writer only, regular files of this user, that no
// running write holds locked.
void RemoveStaleTemporaries(const std::string& folder) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return;
  const int dirFd = ::dirfd(dir);
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (!SafeFileIsTemporaryName(name)) continue;
    const int fd = ::openat(dirFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) continue;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
      ::unlinkat(dirFd, name.c_str(), 0);
    ::close(fd);
  }
  ::closedir(dir);
}

void CloseQuietly(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

}  // namespace

std::string SafeFileErrorText(int error) {
  switch (error) {
    case 0: return std::string();
    case kSafeFileNotRegular: return "not a regular file (a device, pipe, socket or folder)";
    case kSafeFileReadOnly: return "the file is read-only";
    case kSafeFileFolderMissing: return "the folder does not exist";
    case ENOSPC:
    case EDQUOT: return "the disk is full";
    case ELOOP: return "too many levels of symbolic links (a link loop)";
    case ENAMETOOLONG: return "the file name is too long";
    default: return std::strerror(error);
  }
}

int SafeFileOpenRegular(const std::string& path, int flags, int* error) {
  // Without O_NONBLOCK, opening a FIFO waits for a writer for ever; a device
  // (a link to /dev/zero) would be read without end. Both are refused
  // before a byte is read.
  const int fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0666);
  if (fd < 0) {
    *error = errno == ENXIO ? kSafeFileNotRegular : errno;
    return -1;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    *error = S_ISREG(st.st_mode) || st.st_mode == 0 ? errno : kSafeFileNotRegular;
    ::close(fd);
    return -1;
  }
  // Regular files never block; the flag goes so that nothing else sees it.
  const int status = ::fcntl(fd, F_GETFL);
  if (status >= 0) ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
  return fd;
}

std::string SafeFileFollowLinks(const std::string& start) {
  std::string path = start;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    std::vector<char> target(static_cast<std::size_t>(st.st_size) + 2);
    const ssize_t n = ::readlink(path.c_str(), target.data(), target.size() - 1);
    if (n < 0) return path;
    const std::string link(target.data(), static_cast<std::size_t>(n));
    path = !link.empty() && link[0] == '/' ? link : FolderOf(path) + "/" + link;
  }
  errno = ELOOP;
  return std::string();
}

SafeFileCalls& SafeFileCallsForTesting() {
  static SafeFileCalls calls;
  return calls;
}

int SafeFileWriteAll(int fd, const char* data, std::size_t size) {
  const SafeFileCalls& calls = SafeFileCallsForTesting();
  std::size_t done = 0;
  while (done < size) {
    const ssize_t put = calls.write(fd, data + done, size - done);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) return errno != 0 ? errno : EIO;
    if (put == 0) return ENOSPC;  // a write that makes no progress: no room left
    done += static_cast<std::size_t>(put);
  }
  return 0;
}

bool SafeFileIsTemporaryName(const std::string& name) {
  constexpr std::size_t prefix = sizeof kTempPrefix - 1;
  constexpr std::size_t suffix = sizeof kTempSuffix - 1;
  return name.size() == prefix + kTempRandomChars + suffix && name.compare(0, prefix, kTempPrefix) == 0 &&
         name.compare(name.size() - suffix, suffix, kTempSuffix) == 0;
}

int SafeFileBegin(const std::string& path, SSafeFileWrite* write) {
  *write = SSafeFileWrite{};
  if (path.empty()) return ENOENT;
  const std::string target = SafeFileFollowLinks(path);
  if (target.empty()) return ELOOP;
  // The name itself is checked first, so that a name too long is said as such.
  const std::size_t slash = target.rfind('/');
  if (target.size() - (slash == std::string::npos ? 0 : slash + 1) > NAME_MAX) return ENAMETOOLONG;
  const std::string folder = FolderOf(target);
  struct stat folderInfo {};
  if (::stat(folder.c_str(), &folderInfo) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return kSafeFileFolderMissing;
    return errno;
  }
  if (!S_ISDIR(folderInfo.st_mode)) return kSafeFileFolderMissing;
  write->exists = ::stat(target.c_str(), &write->existing) == 0;
  if (!write->exists && errno != ENOENT) return errno;  // a loop or a name too long says so
  if (write->exists) {
    // A device, pipe or socket is never replaced by a file (as root, saving
    // over /dev/full would turn the device node into a file).
    if (!S_ISREG(write->existing.st_mode)) return kSafeFileNotRegular;
    // Refused as editors do, also for root, whom the permission bits do not stop.
    if ((write->existing.st_mode & 0222) == 0) return kSafeFileReadOnly;
    if (::access(target.c_str(), W_OK) != 0) return errno;
  }
  RemoveStaleTemporaries(folder);

  std::string temp = folder + "/" + kTempPrefix + std::string(kTempRandomChars, 'X') + kTempSuffix;
  const int fd = ::mkostemps(temp.data(), sizeof kTempSuffix - 1, O_CLOEXEC);
  if (fd < 0) return errno;
  // The lock tells later writes that this file is in use; it goes with the
  // process, so the file of a killed write is free to remove. It is held
  // through a second descriptor until the rename, so that the file can be
  // closed (and the close checked) before it replaces the target.
  write->lockFd = ::dup(fd);
  if (write->lockFd >= 0) ::flock(write->lockFd, LOCK_EX);
  write->target = target;
  write->temp = temp;
  write->fd = fd;
  return 0;
}

void SafeFileAbandon(SSafeFileWrite* write) {
  if (!write->temp.empty()) ::unlink(write->temp.c_str());
  CloseQuietly(write->fd);
  CloseQuietly(write->lockFd);
  write->temp.clear();
}

int SafeFileCommit(SSafeFileWrite* write) {
  if (write->temp.empty()) return EBADF;
  const SafeFileCalls& calls = SafeFileCallsForTesting();
  auto fail = [&](int error) {
    SafeFileAbandon(write);
    return error != 0 ? error : EIO;
  };
  const mode_t mask = ::umask(0);
  ::umask(mask);
  if (::fchmod(write->fd, write->exists ? write->existing.st_mode & 07777 : 0666 & ~mask) != 0) return fail(errno);
  if (write->exists && ::geteuid() == 0 && ::fchown(write->fd, write->existing.st_uid, write->existing.st_gid) != 0)
    return fail(errno);
  // On disk before the rename: a crash never leaves the name on an empty
  // file. Some file systems report a failed write only at the sync or the
  // close, so both are checked.
  if (calls.fsync(write->fd) != 0) return fail(errno);
  const int closed = calls.close(write->fd);
  write->fd = -1;
  if (closed != 0) return fail(errno);
  if (::rename(write->temp.c_str(), write->target.c_str()) != 0) return fail(errno);
  write->temp.clear();
  CloseQuietly(write->lockFd);
  SyncFolder(FolderOf(write->target));
  return 0;
}
