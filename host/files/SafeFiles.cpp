// Reaching files safely: opening, writing, making, copying, locking,
// renaming and removing through the walk (see SafeFiles.h).
#include "host/files/SafeFiles.h"

#include <dirent.h>
#include <sys/file.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

#include "host/files/SafeFileWalk.h"

using safefiles::FailedOn;
using safefiles::OpenWalked;
using safefiles::SWalkEnd;
using safefiles::Walk;

namespace {

// A temporary file's name: the prefix, its inode number in hexadecimal, "-",
// random letters and digits, the suffix. The inode number is the mark that
// this writer made the file: a file of another's that merely bears such a
// name never carries its own inode number in it. At most 40 bytes, so a
// temporary name fits wherever the target's name does.
constexpr char kTempPrefix[] = ".zvhost-save-";
constexpr char kTempSuffix[] = ".tmp";
constexpr std::size_t kTempRandomChars = 6;
constexpr std::size_t kTempMaxInodeDigits = 16;
// The name a temporary file has while it is made where the system cannot
// make one without a name: never taken for a temporary by a later write.
constexpr char kTempBirthPrefix[] = ".zvhost-new-";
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

// A readable descriptor of a held folder (O_PATH ones cannot be listed or synced).
SafeFileFd ReadableFolder(int folderFd) {
  return SafeFileFd(::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

void SyncFolderFd(int folderFd) {
  const SafeFileFd readable = ReadableFolder(folderFd);
  if (readable.valid()) ::fsync(readable.get());
}

// Calls each name of a held folder.
template <class F>
int ForEachName(int folderFd, F&& each) {
  SafeFileFd readable = ReadableFolder(folderFd);
  if (!readable.valid()) return errno;
  DIR* dir = ::fdopendir(readable.get());
  if (dir == nullptr) return errno;
  readable.release();
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") each(name);
  }
  ::closedir(dir);
  return 0;
}

// Removes the temporary files that writes killed part way left in the
// folder: regular files of this user whose name is of this writer's form
// and carries the file's own inode number, that no running write holds
// locked. Every temporary file is locked before its name appears, so a
// write in progress, also one just begun, is never taken.
void RemoveStaleTemporaries(int folderFd) {
  ForEachName(folderFd, [folderFd](const std::string& name) {
    std::uint64_t inode = 0;
    if (!InodeInName(name, &inode)) return;
    const SafeFileFd fd(::openat(folderFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    if (!fd.valid()) return;
    struct stat st {};
    struct stat named {};
    if (::fstat(fd.get(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && st.st_ino == inode &&
        ::flock(fd.get(), LOCK_EX | LOCK_NB) == 0 &&
        ::fstatat(folderFd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_ino == st.st_ino &&
        named.st_dev == st.st_dev)
      ::unlinkat(folderFd, name.c_str(), 0);
  });
}

// A rename in held folders that never replaces an item; where the file
// system cannot refuse that, a hard link and the old name's removal.
int RenameNoReplace(int fromFolder, const std::string& from, int toFolder, const std::string& to) {
  if (::renameat2(fromFolder, from.c_str(), toFolder, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL) return errno;
  if (::linkat(fromFolder, from.c_str(), toFolder, to.c_str(), 0) != 0) return errno;
  if (::unlinkat(fromFolder, from.c_str(), 0) == 0) return 0;
  // The item would stand under both names: take the new one back.
  const int error = errno;
  ::unlinkat(toFolder, to.c_str(), 0);
  return error;
}

// Gives the locked, open file without a name (O_TMPFILE) or with a name no
// write takes for a temporary (from) its temporary name in the folder.
// 0 with the name in *temp, or the errno.
int NameTemporary(int fd, int folderFd, const std::string& from, std::string* temp) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return errno;
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string name = kTempPrefix + HexOf(st.st_ino) + "-" + RandomChars() + kTempSuffix;
    int error = 0;
    if (from.empty())
      error = ::linkat(AT_FDCWD, self.c_str(), folderFd, name.c_str(), AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
    else error = RenameNoReplace(folderFd, from, folderFd, name);
    if (error == 0) {
      *temp = name;
      return 0;
    }
    if (error != EEXIST) return error;
  }
  return EEXIST;
}

// Makes the temporary file in the held folder, locked before any other
// process can see its name: made without a name and then linked in where
// the file system can, else made under a name no write takes for a
// temporary, locked, and then renamed. The descriptor, or -1 with errno.
int MakeLockedTemporary(int folderFd, std::string* temp) {
  int fd = ::openat(folderFd, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) {
    if (::flock(fd, LOCK_EX) == 0 && NameTemporary(fd, folderFd, std::string(), temp) == 0) return fd;
    // Made but not named: the named way below makes another.
    ::close(fd);
    fd = -1;
  }
  std::string birth;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    birth = kTempBirthPrefix + RandomChars();
    fd = ::openat(folderFd, birth.c_str(), O_CREAT | O_EXCL | O_RDWR | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0 && errno != EEXIST) return -1;
  }
  if (fd < 0) return -1;
  int error = ::flock(fd, LOCK_EX) == 0 ? 0 : errno;
  if (error == 0) error = NameTemporary(fd, folderFd, birth, temp);
  if (error == 0) return fd;
  ::unlinkat(folderFd, birth.c_str(), 0);
  ::close(fd);
  errno = error;
  return -1;
}

void CloseQuietly(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// Clears O_NONBLOCK, which opens add so that a FIFO is never waited on.
void Blocking(int fd) {
  const int status = ::fcntl(fd, F_GETFL);
  if (status >= 0) ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
}

// The descriptor when it is open on a regular file (O_NONBLOCK cleared),
// else closed: -1 with the reason in *error.
int KeepRegular(int fd, int* error) {
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    *error = S_ISREG(st.st_mode) || st.st_mode == 0 ? errno : kSafeFileNotRegular;
    ::close(fd);
    return -1;
  }
  Blocking(fd);
  return fd;
}

// Opens a regular file under the rule: without O_NONBLOCK, opening a FIFO
// waits for a writer for ever; a device (a link to /dev/zero) would be read
// without end. Both are refused before a byte is read.
int OpenRegular(const SSafeFolder* start, const std::string& path, ESafeFileRule rule, int flags, int* error) {
  const int fd = OpenWalked(start, path, rule, flags | O_NONBLOCK | O_NOCTTY, 0666, error);
  if (fd < 0) {
    if (*error == ENXIO) *error = kSafeFileNotRegular;
    return -1;
  }
  return KeepRegular(fd, error);
}

// The rule of an open by its flags: one that may write or create holds
// links to the link rule; a read follows them as the system does.
ESafeFileRule RuleOfOpen(int flags) {
  return (flags & (O_WRONLY | O_RDWR | O_CREAT | O_TRUNC)) != 0 ? ESafeFileRule::kLinks : ESafeFileRule::kAny;
}

int OpenFolder(const SSafeFolder* start, const std::string& path, ESafeFileRule rule, SSafeFolder* folder) {
  SWalkEnd end;
  if (const int error = Walk(start, path, rule, true, &end); error != 0) return error;
  if (!end.item.valid()) return ENOENT;
  if (!S_ISDIR(end.info.st_mode)) return ENOTDIR;
  folder->fd = std::move(end.item);
  folder->path = end.name == "." ? end.folder.path : safefiles::Below(end.folder.path, end.name);
  return 0;
}

int OpenTrusted(const SSafeFolder* start, const std::string& path, int* error) {
  const int fd = OpenWalked(start, path, ESafeFileRule::kCode, O_RDONLY | O_NONBLOCK | O_NOCTTY, 0, error);
  if (fd >= 0) Blocking(fd);
  return fd;
}

// The item at the end of a walk that does not follow a link at its last
// part: 0, or the reason; *end holds the folder and the name.
int Reach(const SSafeFolder* start, const std::string& path, ESafeFileRule rule, SWalkEnd* end) {
  const int error = Walk(start, path, rule, false, end);
  if (error == 0 && end->name == ".") return EISDIR;  // a path that names a folder by "." or ".."
  return error;
}

int MakeFolderIn(const SSafeFolder& in, const std::string& name, bool ownOnly, SSafeFolder* made) {
  if (ownOnly) {
    struct stat info {};
    if (::fstat(in.fd.get(), &info) != 0) return errno;
    if (!SafeFileOwnerTrusted(info.st_uid)) {
      safefiles::NoteRefused(in.path, info.st_uid);
      return kSafeFileFolderOfOther;
    }
  }
  if (::mkdirat(in.fd.get(), name.c_str(), 0700) != 0) return FailedOn(in.fd.get(), name);
  if (made == nullptr) return 0;
  made->fd.reset(::openat(in.fd.get(), name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!made->fd.valid()) return errno;
  made->path = safefiles::Below(in.path, name);
  return 0;
}

int MakeFolder(const std::string& path, int how, int depth, SSafeFolder* made) {
  const bool parents = (how & kSafeFileMakeParents) != 0;
  SWalkEnd end;
  int error = Walk(nullptr, path, ESafeFileRule::kFolders, true, &end);
  if ((error == ENOENT || error == ENOTDIR) && parents && depth < 4096) {
    // A folder on the way is missing: made first, with its own parents.
    std::string up = path;
    while (up.size() > 1 && up.back() == '/') up.pop_back();
    const std::size_t slash = up.rfind('/');
    if (slash == std::string::npos) return error;
    up = slash == 0 ? "/" : up.substr(0, slash);
    if (const int parent = MakeFolder(up, how, depth + 1, nullptr); parent != 0 && parent != EEXIST) return parent;
    error = Walk(nullptr, path, ESafeFileRule::kFolders, true, &end);
  }
  if (error != 0) return error;
  if (end.item.valid()) {
    if (!parents || !S_ISDIR(end.info.st_mode)) return EEXIST;
    if (made != nullptr) {
      made->fd = std::move(end.item);
      made->path = end.name == "." ? end.folder.path : safefiles::Below(end.folder.path, end.name);
    }
    return 0;
  }
  error = MakeFolderIn(end.folder, end.name, (how & kSafeFileMakeOwnOnly) != 0, made);
  // Made meanwhile by another process: there is what was asked for.
  if (error == EEXIST && parents) return made != nullptr ? OpenFolder(nullptr, path, ESafeFileRule::kFolders, made) : 0;
  return error;
}

int OpenLock(const SSafeFolder* start, const std::string& path, int* error) {
  SWalkEnd end;
  if (const int reason = Reach(start, path, ESafeFileRule::kFolders, &end); reason != 0) {
    *error = reason;
    return -1;
  }
  const std::string where = safefiles::Below(end.folder.path, end.name);
  // A link at the lock's name is never one of the system's: whoever made
  // it, it is named as the planted link it is.
  if (end.item.valid() && S_ISLNK(end.info.st_mode)) {
    safefiles::NoteRefused(where, end.info.st_uid);
    *error = kSafeFileLinkRefused;
    return -1;
  }
  const int fd = ::openat(end.folder.fd.get(), end.name.c_str(),
                          O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0600);
  if (fd < 0) {
    *error = FailedOn(end.folder.fd.get(), end.name);
    if (*error == ELOOP) {
      struct stat link {};
      ::fstatat(end.folder.fd.get(), end.name.c_str(), &link, AT_SYMLINK_NOFOLLOW);
      safefiles::NoteRefused(where, link.st_uid);
      *error = kSafeFileLinkRefused;
    }
    return -1;
  }
  return KeepRegular(fd, error);
}

int RenameBetween(const SSafeFolder* fromStart, const std::string& from, const SSafeFolder* toStart,
                  const std::string& to, int how) {
  SWalkEnd source;
  SWalkEnd target;
  if (const int error = Reach(fromStart, from, ESafeFileRule::kFolders, &source); error != 0) return error;
  if (!source.item.valid()) return ENOENT;
  if (const int error = Reach(toStart, to, ESafeFileRule::kFolders, &target); error != 0) return error;
  const int fromFd = source.folder.fd.get();
  const int toFd = target.folder.fd.get();
  if (how == kSafeFileNoReplace) return RenameNoReplace(fromFd, source.name, toFd, target.name);
  if (::renameat(fromFd, source.name.c_str(), toFd, target.name.c_str()) != 0) return FailedOn(toFd, target.name);
  return 0;
}

int RemoveItem(const SSafeFolder* start, const std::string& path) {
  SWalkEnd end;
  if (const int error = Reach(start, path, ESafeFileRule::kLinks, &end); error != 0) return error;
  if (!end.item.valid()) return ENOENT;
  const int flags = S_ISDIR(end.info.st_mode) ? AT_REMOVEDIR : 0;
  return ::unlinkat(end.folder.fd.get(), end.name.c_str(), flags) == 0 ? 0 : errno;
}

int RemoveTree(int folderFd, const std::string& name, int depth) {
  struct stat info {};
  if (::fstatat(folderFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return errno;
  if (!S_ISDIR(info.st_mode)) return ::unlinkat(folderFd, name.c_str(), 0) == 0 ? 0 : errno;
  if (depth > 4096) return ELOOP;
  const SafeFileFd inner(::openat(folderFd, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!inner.valid()) return errno;
  std::vector<std::string> names;
  if (const int error = ForEachName(inner.get(), [&](const std::string& each) { names.push_back(each); }); error != 0)
    return error;
  int first = 0;
  for (const std::string& each : names)
    if (const int error = RemoveTree(inner.get(), each, depth + 1); error != 0 && first == 0) first = error;
  if (first != 0) return first;
  return ::unlinkat(folderFd, name.c_str(), AT_REMOVEDIR) == 0 ? 0 : errno;
}

// Whether the existing target may be replaced by this user's write.
int CheckReplaced(const SWalkEnd& end, const std::string& where) {
  const struct stat& existing = end.info;
  // A device, pipe or socket is never replaced by a file (as root, saving
  // over /dev/full would turn the device node into a file).
  if (!S_ISREG(existing.st_mode)) return kSafeFileNotRegular;
  // Refused as editors do, also for root, whom the permission bits do not stop.
  if ((existing.st_mode & 0222) == 0) return kSafeFileReadOnly;
  if (::faccessat(end.folder.fd.get(), end.name.c_str(), W_OK, AT_SYMLINK_NOFOLLOW) != 0) return errno;
  // Another user's file in a shared sticky folder (one that the folder's
  // owner did not make): replacing it would leave this user's document in
  // a file that user owns (or hand over its name), so it is refused, naming
  // the owner, as the kernel's protection of such files refuses to open them.
  struct stat folder {};
  if (::fstat(end.folder.fd.get(), &folder) != 0) return errno;
  if (existing.st_uid != ::geteuid() && existing.st_uid != folder.st_uid &&
      safefiles::SharedSticky(end.folder.fd.get(), folder)) {
    safefiles::NoteRefused(where, existing.st_uid);
    return kSafeFileOwnedByOther;
  }
  return 0;
}

int Begin(const SSafeFolder* start, const std::string& path, bool mustBeNew, SSafeFileWrite* write) {
  *write = SSafeFileWrite{};
  if (path.empty()) return ENOENT;
  SWalkEnd end;
  // A new file must be new at its very name: a link there is something there.
  if (const int error = Walk(start, path, ESafeFileRule::kLinks, !mustBeNew, &end); error != 0)
    return error == ENOENT || error == ENOTDIR ? kSafeFileFolderMissing : error;
  if (end.name == ".") return kSafeFileNotRegular;
  const std::string where = safefiles::Below(end.folder.path, end.name);
  write->exists = end.item.valid();
  if (write->exists) {
    if (mustBeNew) return EEXIST;
    write->existing = end.info;
    if (const int refused = CheckReplaced(end, where); refused != 0) return refused;
  }
  const int folderFd = end.folder.fd.get();
  RemoveStaleTemporaries(folderFd);

  // The lock tells later writes that this file is in use; it goes with the
  // process, so the file of a killed write is free to remove. It is held
  // through a second descriptor until the rename, so that the file can be
  // closed (and the close checked) before it replaces the target.
  std::string temp;
  const int fd = MakeLockedTemporary(folderFd, &temp);
  if (fd < 0) return errno;
  write->lockFd = safefiles::Duplicate(fd);
  write->folder = std::move(end.folder);
  write->name = end.name;
  write->target = where;
  write->temp = temp;
  write->fd = fd;
  write->mustBeNew = mustBeNew;
  return 0;
}

int CopyInto(int in, const SSafeFolder* start, const std::string& to) {
  SSafeFileWrite write;
  if (const int error = Begin(start, to, true, &write); error != 0) return error;
  std::vector<char> block(kSafeFileWriteBlock);
  int error = 0;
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
  if (error != 0) {
    SafeFileAbandon(&write);
    return error;
  }
  return SafeFileCommit(&write);
}

}  // namespace

std::string SafeFileErrorText(int error) {
  switch (error) {
    case 0: return std::string();
    case kSafeFileNotRegular: return "not a regular file (a device, pipe, socket or folder)";
    case kSafeFileReadOnly: return "the file is read-only";
    case kSafeFileFolderMissing: return "the folder does not exist";
    case kSafeFileLinkRefused:
      return "the symbolic link " + SafeFileRefusedPart() + " is not followed: another user could have put it there (" +
             (safefiles::RefusedWhy().empty()
                  ? "it, or the folder that holds it, is not this user's or root's, or others may write that folder"
                  : safefiles::RefusedWhy()) +
             ")";
    case kSafeFilePathTooLong: return "the path is too long (the limit is 4,096 bytes)";
    case kSafeFileFolderOfOther:
      return "the folder " + SafeFileRefusedPart() + " was made by another user in a shared folder";
    case kSafeFileNotTrusted:
      return SafeFileRefusedPart() + " is not used: " +
             (safefiles::RefusedWhy().empty() ? "it is not this user's or root's, or others may change it"
                                              : safefiles::RefusedWhy());
    case kSafeFileOwnedByOther:
      return "the file " + SafeFileRefusedPart() +
             " belongs to another user in a shared folder; it was not replaced (save under another name)";
    case kSafeFileChanged: return "another program changed the path while it was used; nothing was changed";
    case kSafeFileTemporaryGone:
      return "another program removed the temporary file while it was written; nothing was replaced";
    case ENOSPC:
    case EDQUOT: return "the disk is full";
    case ELOOP: return "too many levels of symbolic links (a link loop)";
    case ENAMETOOLONG:
      if (SafeFileLongName().empty()) return "a name in the path is longer than its file system allows";
      return "the name \"" + SafeFileLongName() + "\" is longer than the " + std::to_string(SafeFileLongNameLimit()) +
             " bytes its file system allows for a name";
    default: return std::strerror(error);
  }
}

int SafeFileOpenFolder(const std::string& path, ESafeFileRule rule, SSafeFolder* folder) {
  return OpenFolder(nullptr, path, rule, folder);
}

int SafeFileOpenFolderAt(const SSafeFolder& from, const std::string& path, ESafeFileRule rule, SSafeFolder* folder) {
  return OpenFolder(&from, path, rule, folder);
}

int SafeFileOpenRegular(const std::string& path, int flags, int* error) {
  return OpenRegular(nullptr, path, RuleOfOpen(flags), flags, error);
}

int SafeFileOpenTrustedRegular(const std::string& path, int flags, int* error) {
  return OpenRegular(nullptr, path, ESafeFileRule::kLinks, flags, error);
}

int SafeFileOpenTrustedRegularAt(const SSafeFolder& folder, const std::string& path, int flags, int* error) {
  return OpenRegular(&folder, path, ESafeFileRule::kLinks, flags, error);
}

int SafeFileMakeUnique(const std::string& folder, const std::string& prefix, std::string* path) {
  const int flags = O_WRONLY | O_CREAT | O_EXCL;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string candidate = folder + "/" + prefix + RandomChars();
    int error = 0;
    const int fd = OpenWalked(nullptr, candidate, RuleOfOpen(flags), flags | O_NONBLOCK | O_NOCTTY, 0600, &error);
    if (fd >= 0) {
      ::close(fd);
      *path = candidate;
      return 0;
    }
    if (error != EEXIST) return error;
  }
  return EEXIST;
}

int SafeFileOpenAny(const std::string& path, ESafeFileRule rule, int flags, int* error) {
  return OpenWalked(nullptr, path, rule, flags, 0666, error);
}

int SafeFileOpenTrusted(const std::string& path, int* error) { return OpenTrusted(nullptr, path, error); }

int SafeFileOpenTrustedAt(const SSafeFolder& folder, const std::string& path, int* error) {
  return OpenTrusted(&folder, path, error);
}

int SafeFileMakeFolder(const std::string& folder, int how, SSafeFolder* made) {
  if (folder.empty()) return ENOENT;
  return MakeFolder(folder, how, 0, made);
}

int SafeFileMakeFolderAt(const SSafeFolder& in, const std::string& name, SSafeFolder* made) {
  return MakeFolderIn(in, name, false, made);
}

int SafeFileCopyRegular(const std::string& from, const std::string& to) {
  int error = 0;
  const SafeFileFd in(SafeFileOpenRegular(from, O_RDONLY, &error));
  if (!in.valid()) return error;
  return CopyInto(in.get(), nullptr, to);
}

int SafeFileCopyRegularAt(const SSafeFolder& fromFolder, const std::string& from, const SSafeFolder& toFolder,
                          const std::string& to) {
  int error = 0;
  const SafeFileFd in(OpenRegular(&fromFolder, from, ESafeFileRule::kLinks, O_RDONLY, &error));
  if (!in.valid()) return error;
  return CopyInto(in.get(), &toFolder, to);
}

int SafeFileCopyRegularInto(const std::string& from, const SSafeFolder& toFolder, const std::string& to) {
  int error = 0;
  const SafeFileFd in(SafeFileOpenRegular(from, O_RDONLY, &error));
  if (!in.valid()) return error;
  return CopyInto(in.get(), &toFolder, to);
}

int SafeFileOpenLock(const std::string& path, int* error) { return OpenLock(nullptr, path, error); }

int SafeFileOpenLockAt(const SSafeFolder& folder, const std::string& name, int* error) {
  return OpenLock(&folder, name, error);
}

int SafeFileRename(const std::string& from, const std::string& to, int how) {
  return RenameBetween(nullptr, from, nullptr, to, how);
}

int SafeFileRenameAt(const SSafeFolder& fromFolder, const std::string& from, const SSafeFolder& toFolder,
                     const std::string& to, int how) {
  return RenameBetween(&fromFolder, from, &toFolder, to, how);
}

int SafeFileLinkAt(const SSafeFolder& fromFolder, const std::string& from, const SSafeFolder& toFolder,
                   const std::string& to) {
  SWalkEnd source;
  SWalkEnd target;
  if (const int error = Reach(&fromFolder, from, ESafeFileRule::kFolders, &source); error != 0) return error;
  if (!source.item.valid()) return ENOENT;
  if (const int error = Reach(&toFolder, to, ESafeFileRule::kFolders, &target); error != 0) return error;
  if (::linkat(source.folder.fd.get(), source.name.c_str(), target.folder.fd.get(), target.name.c_str(), 0) != 0)
    return FailedOn(target.folder.fd.get(), target.name);
  return 0;
}

int SafeFileRemove(const std::string& path) { return RemoveItem(nullptr, path); }

int SafeFileRemoveAt(const SSafeFolder& folder, const std::string& name) { return RemoveItem(&folder, name); }

int SafeFileRemoveTreeAt(const SSafeFolder& folder, const std::string& name) {
  SWalkEnd end;
  if (const int error = Reach(&folder, name, ESafeFileRule::kFolders, &end); error != 0) return error;
  return RemoveTree(end.folder.fd.get(), end.name, 0);
}

int SafeFileListFolder(const SSafeFolder& folder, std::vector<std::string>* names) {
  return ForEachName(folder.fd.get(), [names](const std::string& name) { names->push_back(name); });
}

int SafeFileStatAt(const SSafeFolder& folder, const std::string& name, struct stat* info) {
  return ::fstatat(folder.fd.get(), name.c_str(), info, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : errno;
}

void SafeFileSyncFolder(const SSafeFolder& folder) { SyncFolderFd(folder.fd.get()); }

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

int SafeFileBegin(const std::string& path, SSafeFileWrite* write) { return Begin(nullptr, path, false, write); }

int SafeFileBeginAt(const SSafeFolder& folder, const std::string& path, SSafeFileWrite* write) {
  return Begin(&folder, path, false, write);
}

void SafeFileAbandon(SSafeFileWrite* write) {
  if (!write->temp.empty() && write->folder.fd.valid()) ::unlinkat(write->folder.fd.get(), write->temp.c_str(), 0);
  CloseQuietly(write->fd);
  CloseQuietly(write->lockFd);
  write->temp.clear();
}

int SafeFileCommit(SSafeFileWrite* write) {
  if (write->temp.empty() || !write->folder.fd.valid()) return EBADF;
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
  const int folderFd = write->folder.fd.get();
  const int renamed = write->mustBeNew ? RenameNoReplace(folderFd, write->temp, folderFd, write->name)
                      : ::renameat(folderFd, write->temp.c_str(), folderFd, write->name.c_str()) == 0 ? 0
                                                                                                      : errno;
  if (renamed != 0) {
    // Said for what it is: the folder gone, or the temporary file taken
    // away by another program while the write ran.
    struct stat folder {};
    if (renamed != ENOENT) return fail(renamed);
    const bool gone = ::fstat(folderFd, &folder) != 0 || folder.st_nlink == 0;
    return fail(gone ? kSafeFileFolderMissing : kSafeFileTemporaryGone);
  }
  write->temp.clear();
  CloseQuietly(write->lockFd);
  SyncFolderFd(folderFd);
  return 0;
}
