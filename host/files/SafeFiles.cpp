// Opening and writing files safely by POSIX path: see SafeFiles.h.
#include "host/files/SafeFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <random>
#include <vector>

namespace {

// A temporary file's name: the prefix, its inode number in hexadecimal, "-",
// random letters and digits, the suffix. The inode number is the mark that
// this writer made the file: a file of another's that merely bears such a
// name never carries its own inode number in it.
constexpr char kTempPrefix[] = ".zvhost-save-";
constexpr char kTempSuffix[] = ".tmp";
constexpr std::size_t kTempRandomChars = 6;
constexpr std::size_t kTempMaxInodeDigits = 16;
// The name a temporary file has while it is made where the system cannot
// make one without a name: never taken for a temporary by a later write.
constexpr char kTempBirthPattern[] = ".zvhost-new-XXXXXX";
constexpr char kTempAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

std::string HexOf(std::uint64_t value) {
  char text[kTempMaxInodeDigits + 1];
  std::snprintf(text, sizeof text, "%llx", static_cast<unsigned long long>(value));
  return text;
}

std::string RandomChars() {
  thread_local std::mt19937_64 generator(std::random_device{}() ^ static_cast<std::uint64_t>(::getpid()));
  std::string chars(kTempRandomChars, 'x');
  for (char& c : chars) c = kTempAlphabet[generator() % (sizeof kTempAlphabet - 1)];
  return chars;
}

// The inode number a temporary file's name carries; false for a name that
// is not one of this writer's form.
bool InodeInName(const std::string& name, std::uint64_t* inode) {
  constexpr std::size_t prefix = sizeof kTempPrefix - 1;
  constexpr std::size_t suffix = sizeof kTempSuffix - 1;
  if (name.size() < prefix + 1 + 1 + kTempRandomChars + suffix ||
      name.size() > prefix + kTempMaxInodeDigits + 1 + kTempRandomChars + suffix)
    return false;
  if (name.compare(0, prefix, kTempPrefix) != 0 || name.compare(name.size() - suffix, suffix, kTempSuffix) != 0)
    return false;
  const std::size_t dash = name.size() - suffix - kTempRandomChars - 1;
  if (name[dash] != '-') return false;
  const std::string digits = name.substr(prefix, dash - prefix);
  const std::string random = name.substr(dash + 1, kTempRandomChars);
  if (digits.find_first_not_of("0123456789abcdef") != std::string::npos || digits[0] == '0') return false;
  if (random.find_first_not_of(kTempAlphabet) != std::string::npos) return false;
  *inode = std::strtoull(digits.c_str(), nullptr, 16);
  return true;
}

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
// folder: regular files of this user whose name is of this writer's form
// and carries the file's own inode number, that no running write holds
// locked. Every temporary file is locked before its name appears, so a
// write in progress, also one just begun, is never taken.
void RemoveStaleTemporaries(const std::string& folder) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return;
  const int dirFd = ::dirfd(dir);
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    std::uint64_t inode = 0;
    if (!InodeInName(name, &inode)) continue;
    const int fd = ::openat(dirFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) continue;
    struct stat st {};
    struct stat named {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && st.st_ino == inode &&
        ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstatat(dirFd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        named.st_ino == st.st_ino && named.st_dev == st.st_dev)
      ::unlinkat(dirFd, name.c_str(), 0);
    ::close(fd);
  }
  ::closedir(dir);
}

// A rename that never replaces a file; where the file system cannot refuse
// that, a plain rename (the names are random).
int RenameNoReplace(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL) return -1;
  return ::rename(from.c_str(), to.c_str());
}

// Gives the locked, open file without a name (O_TMPFILE) or with a name no
// write takes for a temporary (from) its temporary name in the folder.
// 0 with the name in *temp, or the errno.
int NameTemporary(int fd, const std::string& folder, const std::string& from, std::string* temp) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return errno;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string name = folder + "/" + kTempPrefix + HexOf(st.st_ino) + "-" + RandomChars() + kTempSuffix;
    const int done = from.empty() ? ::linkat(AT_FDCWD, ("/proc/self/fd/" + std::to_string(fd)).c_str(), AT_FDCWD,
                                             name.c_str(), AT_SYMLINK_FOLLOW)
                                  : RenameNoReplace(from, name);
    if (done == 0) {
      *temp = name;
      return 0;
    }
    if (errno != EEXIST) return errno;
  }
  return EEXIST;
}

// Makes the temporary file beside the target, locked before any other
// process can see its name: made without a name and then linked in where
// the file system can, else made under a name no write takes for a
// temporary, locked, and then renamed. The descriptor, or -1 with errno.
int MakeLockedTemporary(const std::string& folder, std::string* temp) {
  int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) {
    if (::flock(fd, LOCK_EX) == 0 && NameTemporary(fd, folder, std::string(), temp) == 0) return fd;
    ::close(fd);
  }
  std::string birth = folder + "/" + kTempBirthPattern;
  fd = ::mkostemp(birth.data(), O_CLOEXEC);
  if (fd < 0) return -1;
  int error = ::flock(fd, LOCK_EX) == 0 ? 0 : errno;
  if (error == 0) error = NameTemporary(fd, folder, birth, temp);
  if (error == 0) return fd;
  ::unlink(birth.c_str());
  ::close(fd);
  errno = error;
  return -1;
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
    case kSafeFileLinkRefused: return "a symbolic link that another user made in a shared folder is not followed";
    case kSafeFilePathTooLong: return "the path is too long (the limit is 4,096 bytes)";
    case kSafeFileFolderOfOther: return "another user made this folder in a shared folder";
    case kSafeFileTemporaryGone:
      return "another program removed the temporary file while it was written; nothing was replaced";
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
    if (errno == ENAMETOOLONG && path.size() >= PATH_MAX) *error = kSafeFilePathTooLong;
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

bool SafeFileMayFollowLink(const struct stat& link, const struct stat& folder) {
  const bool shared = (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0;
  return !shared || link.st_uid == ::geteuid() || link.st_uid == folder.st_uid;
}

namespace {

constexpr int kMostLinks = 40;

// Walks the folders of a path from "/" (a relative path from the working
// folder), following every link on the way as the system does, and refuses
// a link that SafeFileMayFollowLink would not follow: the system's
// protection of shared folders covers only the last part of a path, so a
// link another user made in a sticky folder that everyone may write (S/d,
// written to as S/d/NAME) would otherwise lead the write into a folder the
// planter chose. 0, ELOOP, kSafeFileLinkRefused or the errno of a failed
// look; a part that does not exist ends the walk (the write then says what
// is missing). With owners, a folder on the way that lies in such a shared
// folder must also belong to this process's user or to the shared folder's
// owner. The part refused goes to *refused when asked.
int CheckFolderPath(const std::string& folder, bool owners, std::string* refused) {
  std::string done;  // the part walked, without links: "" is "/"
  if (folder.empty() || folder[0] != '/') {
    std::vector<char> cwd(PATH_MAX + 1);
    if (::getcwd(cwd.data(), cwd.size()) == nullptr) return errno;
    done = cwd.data();
    if (done == "/") done.clear();
  }
  std::vector<std::string> rest;  // the parts still to walk, the next one last
  auto push = [&rest](const std::string& text) {
    std::vector<std::string> parts;
    std::size_t from = 0;
    while (from <= text.size()) {
      const std::size_t slash = std::min(text.find('/', from), text.size());
      if (slash > from) parts.push_back(text.substr(from, slash - from));
      from = slash + 1;
    }
    rest.insert(rest.end(), parts.rbegin(), parts.rend());
  };
  push(folder);
  int links = 0;
  while (!rest.empty()) {
    const std::string part = rest.back();
    rest.pop_back();
    if (part == ".") continue;
    if (part == "..") {
      done.erase(std::min(done.rfind('/'), done.size()));
      continue;
    }
    const std::string here = done + "/" + part;
    struct stat st {};
    if (::lstat(here.c_str(), &st) != 0) return errno == ENOENT || errno == ENOTDIR ? 0 : errno;
    const bool isLink = S_ISLNK(st.st_mode);
    if (isLink || owners) {
      struct stat holder {};
      if (::stat(done.empty() ? "/" : done.c_str(), &holder) != 0) return errno;
      // One rule for links and, when asked, for folders: what another user
      // made in a shared sticky folder is not used.
      if (!SafeFileMayFollowLink(st, holder)) {
        if (refused) *refused = here;
        return isLink ? kSafeFileLinkRefused : kSafeFileFolderOfOther;
      }
    }
    if (!isLink) {
      done = here;
      continue;
    }
    if (++links > kMostLinks) return ELOOP;
    std::vector<char> text(static_cast<std::size_t>(st.st_size) + 2);
    const ssize_t n = ::readlink(here.c_str(), text.data(), text.size() - 1);
    if (n < 0) return errno;
    const std::string link(text.data(), static_cast<std::size_t>(n));
    if (!link.empty() && link[0] == '/') done.clear();
    push(link);
  }
  return 0;
}

}  // namespace

int SafeFileFollowLinks(const std::string& start, std::string* target) {
  std::string path = start;
  for (int hops = 0; hops < kMostLinks; ++hops) {
    // Links on the way to the folder first, then the last part.
    if (const int error = CheckFolderPath(FolderOf(path), false, nullptr); error != 0) return error;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
      *target = path;
      return 0;
    }
    // A link another user planted in a shared folder (sticky and writable
    // by all, such as /tmp) is not followed: writing through it would
    // replace a file of the writer's that the planter chose.
    struct stat folder {};
    if (::stat(FolderOf(path).c_str(), &folder) != 0) return errno;
    if (!SafeFileMayFollowLink(st, folder)) return kSafeFileLinkRefused;
    std::vector<char> text(static_cast<std::size_t>(st.st_size) + 2);
    const ssize_t n = ::readlink(path.c_str(), text.data(), text.size() - 1);
    if (n < 0) return errno;
    const std::string link(text.data(), static_cast<std::size_t>(n));
    path = !link.empty() && link[0] == '/' ? link : FolderOf(path) + "/" + link;
  }
  return ELOOP;
}

int SafeFileCheckFolderPath(const std::string& folder, std::string* refused) {
  return CheckFolderPath(folder, true, refused);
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

int SafeFileBufferWrite(SSafeFileBuffer* buffer, const char* data, std::size_t size) {
  if (buffer->error != 0 || size == 0) return buffer->error;
  if (size >= kSafeFileWriteBlock) {
    // A piece of a block or more goes to the file as it is, after what was gathered.
    if (SafeFileBufferFlush(buffer) == 0) buffer->error = SafeFileWriteAll(buffer->fd, data, size);
    return buffer->error;
  }
  // Room for a block and a piece: the buffer is allocated once.
  if (buffer->pending.capacity() < 2 * kSafeFileWriteBlock) buffer->pending.reserve(2 * kSafeFileWriteBlock);
  buffer->pending.append(data, size);
  if (buffer->pending.size() >= kSafeFileWriteBlock) SafeFileBufferFlush(buffer);
  return buffer->error;
}

int SafeFileBufferFlush(SSafeFileBuffer* buffer) {
  if (buffer->error == 0 && !buffer->pending.empty())
    buffer->error = SafeFileWriteAll(buffer->fd, buffer->pending.data(), buffer->pending.size());
  buffer->pending.clear();
  return buffer->error;
}

bool SafeFileIsTemporaryName(const std::string& name) {
  std::uint64_t inode = 0;
  return InodeInName(name, &inode);
}

int SafeFileBegin(const std::string& path, SSafeFileWrite* write) {
  *write = SSafeFileWrite{};
  if (path.empty()) return ENOENT;
  std::string target;
  if (const int error = SafeFileFollowLinks(path, &target); error != 0) return error;
  // The name itself is checked first, so that a name too long is said as
  // such, then the whole path (a deep working folder).
  const std::size_t slash = target.rfind('/');
  if (target.size() - (slash == std::string::npos ? 0 : slash + 1) > NAME_MAX) return ENAMETOOLONG;
  if (target.size() >= PATH_MAX) return kSafeFilePathTooLong;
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

  // The lock tells later writes that this file is in use; it goes with the
  // process, so the file of a killed write is free to remove. It is held
  // through a second descriptor until the rename, so that the file can be
  // closed (and the close checked) before it replaces the target.
  std::string temp;
  const int fd = MakeLockedTemporary(folder, &temp);
  if (fd < 0) return errno;
  write->lockFd = ::dup(fd);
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
  if (::rename(write->temp.c_str(), write->target.c_str()) != 0) {
    // Said for what it is: the folder gone, or the temporary file taken
    // away by another program while the write ran.
    const int error = errno;
    struct stat folder {};
    if (error != ENOENT) return fail(error);
    return fail(::stat(FolderOf(write->target).c_str(), &folder) != 0 ? kSafeFileFolderMissing
                                                                      : kSafeFileTemporaryGone);
  }
  write->temp.clear();
  CloseQuietly(write->lockFd);
  SyncFolder(FolderOf(write->target));
  return 0;
}
