// Opening and writing files safely by POSIX path: see SafeFiles.h.
#include "host/files/SafeFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/file.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <memory>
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

namespace {

// The last part a check of this thread refused, with its owner.
thread_local std::string gRefusedPath;
thread_local uid_t gRefusedOwner = 0;

std::string UserName(uid_t uid) {
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> text(size > 0 ? static_cast<std::size_t>(size) : 16384);
  struct passwd entry {};
  struct passwd* found = nullptr;
  while (::getpwuid_r(uid, &entry, text.data(), text.size(), &found) == ERANGE && text.size() < (1u << 20))
    text.resize(text.size() * 2);
  return found != nullptr && found->pw_name != nullptr ? found->pw_name : "user " + std::to_string(uid);
}

// Notes the refused part and its owner (lstat: a link's own owner).
void NoteRefused(const std::string& path) {
  gRefusedPath = path;
  struct stat st {};
  gRefusedOwner = ::lstat(path.c_str(), &st) == 0 ? st.st_uid : 0;
}

// True when the group is the owner's own group with no other member.
bool OwnersPrivateGroup(uid_t owner, gid_t group) {
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> text(size > 0 ? static_cast<std::size_t>(size) : 16384);
  struct passwd user {};
  struct passwd* foundUser = nullptr;
  while (::getpwuid_r(owner, &user, text.data(), text.size(), &foundUser) == ERANGE && text.size() < (1u << 20))
    text.resize(text.size() * 2);
  if (foundUser == nullptr || foundUser->pw_gid != group) return false;
  const std::string name = foundUser->pw_name != nullptr ? foundUser->pw_name : "";
  size = ::sysconf(_SC_GETGR_R_SIZE_MAX);
  std::vector<char> groupText(size > 0 ? static_cast<std::size_t>(size) : 16384);
  struct group entry {};
  struct group* found = nullptr;
  while (::getgrgid_r(group, &entry, groupText.data(), groupText.size(), &found) == ERANGE &&
         groupText.size() < (1u << 24))
    groupText.resize(groupText.size() * 2);
  if (found == nullptr) return false;
  for (char** member = found->gr_mem; member != nullptr && *member != nullptr; ++member)
    if (name != *member) return false;
  return true;
}

}  // namespace

void SafeFileNoteRefused(const std::string& path) { NoteRefused(path); }

std::string SafeFileRefusedPart() {
  if (gRefusedPath.empty()) return std::string();
  return gRefusedPath + " (owner " + UserName(gRefusedOwner) + ")";
}

bool SafeFileOwnerTrusted(uid_t owner) { return owner == 0 || owner == ::geteuid(); }

bool SafeFileWritableByOthers(const struct stat& item) {
  if ((item.st_mode & S_IWOTH) != 0) return true;
  return (item.st_mode & S_IWGRP) != 0 && !OwnersPrivateGroup(item.st_uid, item.st_gid);
}

bool SafeFileClosedToOthers(const struct stat& item) {
  return SafeFileOwnerTrusted(item.st_uid) && !SafeFileWritableByOthers(item);
}

std::string SafeFileErrorText(int error) {
  switch (error) {
    case 0: return std::string();
    case kSafeFileNotRegular: return "not a regular file (a device, pipe, socket or folder)";
    case kSafeFileReadOnly: return "the file is read-only";
    case kSafeFileFolderMissing: return "the folder does not exist";
    case kSafeFileLinkRefused:
      return "the symbolic link " + SafeFileRefusedPart() +
             " is not followed: another user could have put it there (it, or the folder that holds it, is not "
             "this user's or root's, or others may write that folder)";
    case kSafeFilePathTooLong: return "the path is too long (the limit is 4,096 bytes)";
    case kSafeFileFolderOfOther:
      return "the folder " + SafeFileRefusedPart() + " was made by another user in a shared folder";
    case kSafeFileNotTrusted:
      return SafeFileRefusedPart() + " is not used: it is not this user's or root's, or others may change it";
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
  // An open that may write or make a file asks the question of links first.
  if ((flags & (O_WRONLY | O_RDWR | O_CREAT | O_TRUNC)) != 0) {
    std::string target;
    if (const int reason = SafeFileFollowLinks(path, &target); reason != 0) {
      *error = reason;
      return -1;
    }
  }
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
  return SafeFileOwnerTrusted(link.st_uid) && SafeFileClosedToOthers(folder);
}

namespace {

constexpr int kMostLinks = 40;

// What a walk holds the parts of a path to, beside the rule for links.
enum class Walk {
  kLinks,    // links only
  kFolders,  // and folders that another user made in a shared sticky folder
  kCode,     // and every part trusted, not writable by others (a sticky folder on the way may be)
};

// A folder that another user made in a shared folder (sticky, writable by
// all): not this user's, nor the shared folder's owner's.
bool FolderOfOtherInShared(const struct stat& item, const struct stat& holder) {
  const bool shared = (holder.st_mode & S_ISVTX) != 0 && (holder.st_mode & S_IWOTH) != 0;
  return shared && item.st_uid != ::geteuid() && item.st_uid != holder.st_uid;
}

// Code may be loaded from a part: trusted, and not writable by others,
// except a folder on the way that is sticky (only an entry's owner renames it).
bool TrustedForCode(const struct stat& item, bool last) {
  if (SafeFileClosedToOthers(item)) return true;
  return !last && S_ISDIR(item.st_mode) && (item.st_mode & S_ISVTX) != 0 && SafeFileOwnerTrusted(item.st_uid);
}

std::string WorkingFolder() {
  std::unique_ptr<char, decltype(&std::free)> cwd(::getcwd(nullptr, 0), &std::free);
  return cwd ? std::string(cwd.get()) : std::string();
}

// Walks the parts of a path from "/" (a relative path from the working
// folder), following every link on the way as the system does, and refuses
// a link that SafeFileMayFollowLink would not follow: the system's
// protection of shared folders covers only the last part of a path, so a
// link another user made (S/d, written to as S/d/NAME) would otherwise lead
// the write into a folder the planter chose. 0, ELOOP, kSafeFileLinkRefused
// or the errno of a failed look; a part that does not exist ends the walk
// (the write then says what is missing). The parts are also held to what
// the walk asks (Walk). The part refused goes to *refused when asked, and is
// noted for SafeFileRefusedPart.
int CheckPath(const std::string& path, Walk walk, std::string* refused) {
  std::string done;  // the part walked, without links: "" is "/"
  if (path.empty() || path[0] != '/') {
    done = WorkingFolder();
    if (done.empty()) return errno != 0 ? errno : ENOENT;
    if (done == "/") done.clear();
  }
  auto refuse = [&](const std::string& part, int reason) {
    NoteRefused(part);
    if (refused) *refused = part;
    return reason;
  };
  if (walk == Walk::kCode) {
    struct stat root {};
    if (::stat("/", &root) != 0) return errno;
    if (!TrustedForCode(root, false)) return refuse("/", kSafeFileNotTrusted);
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
  push(path);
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
    if (isLink || walk == Walk::kFolders) {
      struct stat holder {};
      if (::stat(done.empty() ? "/" : done.c_str(), &holder) != 0) return errno;
      if (isLink && !SafeFileMayFollowLink(st, holder)) return refuse(here, kSafeFileLinkRefused);
      if (!isLink && FolderOfOtherInShared(st, holder)) return refuse(here, kSafeFileFolderOfOther);
    }
    if (!isLink) {
      if (walk == Walk::kCode && !TrustedForCode(st, rest.empty())) return refuse(here, kSafeFileNotTrusted);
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
    if (const int error = CheckPath(FolderOf(path), Walk::kLinks, nullptr); error != 0) return error;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
      *target = path;
      return 0;
    }
    // Writing through a link another user could have put there would
    // replace a file of the writer's that they chose.
    struct stat folder {};
    if (::stat(FolderOf(path).c_str(), &folder) != 0) return errno;
    if (!SafeFileMayFollowLink(st, folder)) {
      NoteRefused(path);
      return kSafeFileLinkRefused;
    }
    std::vector<char> text(static_cast<std::size_t>(st.st_size) + 2);
    const ssize_t n = ::readlink(path.c_str(), text.data(), text.size() - 1);
    if (n < 0) return errno;
    const std::string link(text.data(), static_cast<std::size_t>(n));
    path = !link.empty() && link[0] == '/' ? link : FolderOf(path) + "/" + link;
  }
  return ELOOP;
}

int SafeFileCheckFolderPath(const std::string& folder, std::string* refused) {
  return CheckPath(folder, Walk::kFolders, refused);
}

int SafeFileCheckTrusted(const std::string& path, std::string* refused) {
  return CheckPath(path, Walk::kCode, refused);
}

int SafeFileOpenTrustedRegular(const std::string& path, int flags, int* error) {
  std::string target;
  if (const int reason = SafeFileFollowLinks(path, &target); reason != 0) {
    *error = reason;
    return -1;
  }
  return SafeFileOpenRegular(target, flags, error);
}

int SafeFileMakeFolder(const std::string& folder, bool parents) {
  if (folder.empty()) return ENOENT;
  if (folder.size() >= PATH_MAX) return kSafeFilePathTooLong;
  std::vector<std::string> missing;  // the folders to make, the deepest first
  std::string path = folder;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  for (;;) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
      // One asked for alone must be new; with its parents it may be there.
      if (missing.empty() && !parents) return EEXIST;
      if (!S_ISDIR(st.st_mode)) return missing.empty() ? EEXIST : ENOTDIR;
      break;
    }
    if (errno != ENOENT) return errno;
    missing.push_back(path);
    const std::string up = FolderOf(path);
    if (!parents || up == path || up == ".") break;
    path = up;
  }
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    std::string refused;
    if (const int error = SafeFileCheckFolderPath(FolderOf(*it), &refused); error != 0) return error;
    const std::size_t slash = it->rfind('/');
    if (it->size() - (slash == std::string::npos ? 0 : slash + 1) > NAME_MAX) return ENAMETOOLONG;
    if (::mkdir(it->c_str(), 0700) != 0 && (errno != EEXIST || !parents)) return errno;
  }
  return 0;
}

int SafeFileCopyRegular(const std::string& from, const std::string& to) {
  int error = 0;
  const int in = SafeFileOpenRegular(from, O_RDONLY, &error);
  if (in < 0) return error;
  struct stat there {};
  if (::lstat(to.c_str(), &there) == 0) {
    ::close(in);
    return EEXIST;
  }
  SSafeFileWrite write;
  if (error = SafeFileBegin(to, &write); error != 0) {
    ::close(in);
    return error;
  }
  std::vector<char> block(kSafeFileWriteBlock);
  for (;;) {
    const ssize_t got = ::read(in, block.data(), block.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      error = errno;
      break;
    }
    if (got == 0) break;
    if (error = SafeFileWriteAll(write.fd, block.data(), static_cast<std::size_t>(got)); error != 0) break;
  }
  ::close(in);
  if (error != 0) {
    SafeFileAbandon(&write);
    return error;
  }
  return SafeFileCommit(&write);
}

int SafeFileOpenLock(const std::string& path, int* error) {
  std::string refused;
  if (const int reason = SafeFileCheckFolderPath(FolderOf(path), &refused); reason != 0) {
    *error = reason;
    return -1;
  }
  // A link at the lock's name is never one of the system's: whoever made
  // it, it is named as the planted link it is.
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    NoteRefused(path);
    *error = kSafeFileLinkRefused;
    return -1;
  }
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
  if (fd < 0) {
    *error = errno;
    if (errno == ELOOP) {
      NoteRefused(path);
      *error = kSafeFileLinkRefused;
    }
    return -1;
  }
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    *error = kSafeFileNotRegular;
    ::close(fd);
    return -1;
  }
  const int status = ::fcntl(fd, F_GETFL);
  if (status >= 0) ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
  return fd;
}

int SafeFileRename(const std::string& from, const std::string& to) {
  for (const std::string& path : {from, to}) {
    std::string refused;
    if (const int error = SafeFileCheckFolderPath(FolderOf(path), &refused); error != 0) return error;
  }
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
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
