// The privileged file helper: a small fixed program that removes, creates and
// moves items in the folders of the plug-in's installation and settings, for
// the privileged file operations of the core library. It is run directly when
// the user may change the folder, and through pkexec (as root) when the folder
// needs administrator rights, so it trusts none of its arguments:
//
//   VelmarFolidorPlus5-fileops remove FOLDER PATH
//   VelmarFolidorPlus5-fileops mkdir  FOLDER PATH [MODE]
//   VelmarFolidorPlus5-fileops move   FOLDER SOURCE TARGETFOLDER TARGET
//   VelmarFolidorPlus5-fileops copy   FOLDER SOURCE TARGETFOLDER TARGET
//
// Every PATH must lie in one of the allowed roots (ZvPrivAllowedRoots: the
// host's plug-ins folders and the plug-in's system settings folder, never "/"
// or a system folder), below a top-level folder, with no empty, "." or ".."
// names; remove and move work strictly below the root, mkdir may also create
// the root itself. FOLDER (the folder the caller works in) must hold PATH.
// The helper opens "/" and walks every name down to the item with
// O_NOFOLLOW, each step relative to the folder opened before (openat), so a
// symbolic link anywhere on the way, also one swapped in while it runs, is
// refused and never followed. A symbolic link as the item itself is refused.
//
// MODE is 1 to 4 octal digits within 0755 (anything more, set-id, sticky or
// group- and world-writable bits, is refused); folders are made 0755 when no
// mode is given. A move across file systems copies with folders 0755 and
// files 0755 or 0644 (executable or not): set-id and sticky bits are never
// copied. Whatever a move or copy puts in a root belongs to the account of
// that root (the user's own plug-ins folder: the user who asked, taken from
// pkexec), also after a plain rename; a moved file with more than one hard
// link is replaced by a copy, so that the other names keep their owner and
// mode.
//
// Exit status: 0 done, 2 wrong arguments, 3 refused (unsafe path or mode), 4
// the operation failed. A one-line reason goes to standard error.
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/privileged/ZvPrivRoots.h"

namespace {

constexpr int kExitDone = 0;
constexpr int kExitUsage = 2;
constexpr int kExitRefused = 3;
constexpr int kExitFailed = 4;

// The widest modes anything made here gets.
constexpr mode_t kFolderMode = 0755;
constexpr mode_t kFileMode = 0644;
constexpr mode_t kExecutableFileMode = 0755;

// Ends the program with a reason.
[[noreturn]] void Stop(int status, const std::string& why) {
  std::fprintf(stderr, "VelmarFolidorPlus5-fileops: %s\n", why.c_str());
  std::exit(status);
}

std::string SystemError(const std::string& what) { return what + ": " + std::strerror(errno); }

// A file descriptor closed when it goes out of scope.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  Fd(Fd&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  Fd& operator=(Fd&& other) noexcept {
    if (this != &other) {
      Reset();
      fd_ = other.fd_;
      other.fd_ = -1;
    }
    return *this;
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { Reset(); }
  int get() const { return fd_; }
  bool ok() const { return fd_ >= 0; }

 private:
  void Reset() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }
  int fd_;
};

// Opens a folder below dir by name, never following a symbolic link.
Fd OpenFolderAt(int dir, const char* name) {
  return Fd(openat(dir, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

// Splits an absolute path into its names; refuses paths that break the
// library's rule (top-level paths, empty, "." or ".." names).
std::vector<std::string> NamesOf(const std::string& path) {
  if (!ZvPrivPathBelowTopLevel(path) || path.back() == '/')
    Stop(kExitRefused, "only absolute paths below a top-level folder, without empty, \".\" or \"..\" names: " + path);
  std::vector<std::string> names;
  for (std::size_t start = 1;;) {
    const std::size_t end = path.find('/', start);
    names.push_back(path.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return names;
}

bool StartsWithNames(const std::vector<std::string>& names, const std::vector<std::string>& prefix) {
  if (prefix.size() > names.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (names[i] != prefix[i]) return false;
  return true;
}

// The account that asked: under pkexec the user pkexec names (root's own
// environment is not the user's), else the one running this program.
SZvPrivAccount Caller() {
  SZvPrivAccount account;
  account.uid = getuid();
  account.gid = getgid();
  const char* pkexecUid = std::getenv("PKEXEC_UID");
  const bool elevated = geteuid() == 0 && pkexecUid != nullptr;
  if (elevated) {
    char* end = nullptr;
    errno = 0;
    const unsigned long uid = std::strtoul(pkexecUid, &end, 10);
    if (errno != 0 || end == pkexecUid || *end != '\0') Stop(kExitRefused, "PKEXEC_UID is not a number");
    account.uid = static_cast<uid_t>(uid);
  }
  const struct passwd* user = getpwuid(account.uid);
  if (user != nullptr) account.gid = user->pw_gid;
  const char* dataHome = elevated ? nullptr : std::getenv("XDG_DATA_HOME");
  if (dataHome != nullptr && dataHome[0] == '/') {
    account.dataHome = dataHome;
  } else if (user != nullptr && user->pw_dir != nullptr && user->pw_dir[0] == '/') {
    account.dataHome = std::string(user->pw_dir) + "/.local/share";
  }
  return account;
}

// The allowed roots. The test build puts them under the folder named by
// ZV_FILEOPS_TEST_ROOT, with the user's data folder in its "home" folder;
// the installed program has no such switch.
std::vector<SZvPrivRoot> AllowedRoots() {
#ifdef ZV_FILEOPS_TESTING
  const char* prefix = std::getenv("ZV_FILEOPS_TEST_ROOT");
  if (prefix == nullptr || prefix[0] != '/') Stop(kExitRefused, "the test build needs ZV_FILEOPS_TEST_ROOT");
  SZvPrivAccount account = Caller();
  account.dataHome = std::string(prefix) + "/home/.local/share";
  return ZvPrivAllowedRoots(prefix, account);
#else
  return ZvPrivAllowedRoots("", Caller());
#endif
}

// A path inside an allowed root: the root and the names below it.
struct Place {
  SZvPrivRoot root;
  std::vector<std::string> rootNames;  // every name from "/" to the root
  std::size_t baseNames = 0;           // how many of them make the base
  std::vector<std::string> below;      // names from the root to the item
};

// Finds the root that holds the path; refuses a path outside every root or
// outside the caller's folder.
Place Locate(const std::string& folder, const std::string& path, const std::vector<SZvPrivRoot>& roots) {
  const std::vector<std::string> names = NamesOf(path);
  const std::vector<std::string> folderNames = NamesOf(folder);
  if (!StartsWithNames(names, folderNames) || folderNames.size() == names.size())
    Stop(kExitRefused, "the path is not inside the folder " + folder + ": " + path);
  for (const SZvPrivRoot& root : roots) {
    if (!ZvPrivPathBelowTopLevel(root.base)) continue;
    Place place;
    place.root = root;
    place.rootNames = NamesOf(ZvPrivRootPath(root));
    place.baseNames = NamesOf(root.base).size();
    if (!StartsWithNames(names, place.rootNames)) continue;
    place.below.assign(names.begin() + static_cast<std::ptrdiff_t>(place.rootNames.size()), names.end());
    return place;
  }
  Stop(kExitRefused, "the path lies outside the folders of the plug-in's installation and settings: " + path);
}

// Gives what was made to the root's account (only root can, and needs to).
void GiveToOwner(int fd, const char* name, const SZvPrivRoot& root) {
  if (geteuid() != 0) return;
  const int rc = name ? fchownat(fd, name, root.owner, root.group, AT_SYMLINK_NOFOLLOW) : fchown(fd, root.owner, root.group);
  if (rc != 0) Stop(kExitFailed, SystemError("cannot give the item to its owner"));
}

[[noreturn]] void StopOnWalk(const std::string& path) {
  if (errno == ELOOP || errno == ENOTDIR) Stop(kExitRefused, "a symbolic link or file on the way: " + path);
  Stop(kExitFailed, SystemError(path));
}

// Walks from "/" to the root without following any link; with create set,
// the root's own names below the base are made (mode 0755, the root's
// account) when missing.
Fd OpenRoot(const Place& place, bool create, const std::string& path) {
  Fd dir(open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!dir.ok()) Stop(kExitFailed, SystemError("/"));
  for (std::size_t i = 0; i < place.rootNames.size(); ++i) {
    const char* name = place.rootNames[i].c_str();
    const bool made = create && i >= place.baseNames && mkdirat(dir.get(), name, kFolderMode) == 0;
    if (!made && create && i >= place.baseNames && errno != EEXIST) Stop(kExitFailed, SystemError("cannot create " + path));
    Fd next = OpenFolderAt(dir.get(), name);
    if (!next.ok()) StopOnWalk(path);
    if (made) GiveToOwner(next.get(), nullptr, place.root);
    dir = std::move(next);
  }
  return dir;
}

// Walks from the root through every name below it but the last; each must
// be a real folder. Answers the folder that holds the item.
Fd OpenParent(const Place& place, const std::string& path) {
  Fd folder = OpenRoot(place, false, path);
  for (std::size_t i = 0; i + 1 < place.below.size(); ++i) {
    Fd next = OpenFolderAt(folder.get(), place.below[i].c_str());
    if (!next.ok()) StopOnWalk(path);
    folder = std::move(next);
  }
  return folder;
}

// Refuses a symbolic link as the item itself; answers whether it exists.
bool CheckItem(int dir, const std::string& name, const std::string& path, struct stat* st) {
  if (fstatat(dir, name.c_str(), st, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT) return false;
    Stop(kExitFailed, SystemError(path));
  }
  if (S_ISLNK(st->st_mode)) Stop(kExitRefused, "symbolic links are refused: " + path);
  return true;
}

// The names in an opened folder, "." and ".." left out; false when it cannot
// be read.
bool ListEntries(int folder, std::vector<std::string>* entries) {
  const int listFd = dup(folder);
  if (listFd < 0) return false;
  DIR* list = fdopendir(listFd);
  if (list == nullptr) {
    close(listFd);
    return false;
  }
  while (dirent* e = readdir(list)) {
    if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) entries->emplace_back(e->d_name);
  }
  closedir(list);
  return true;
}

// Removes the item named in dir and everything inside it. Entries are reached
// only through opened folders, and links inside are removed, not followed.
bool RemoveTree(int dir, const char* name) {
  struct stat st{};
  if (fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
  if (!S_ISDIR(st.st_mode)) return unlinkat(dir, name, 0) == 0 || errno == ENOENT;
  Fd sub = OpenFolderAt(dir, name);
  std::vector<std::string> entries;
  if (!sub.ok() || !ListEntries(sub.get(), &entries)) return false;
  bool ok = true;
  for (const std::string& entry : entries) ok = RemoveTree(sub.get(), entry.c_str()) && ok;
  return ok && unlinkat(dir, name, AT_REMOVEDIR) == 0;
}

// The mode a copied or moved item gets: folders 0755, files 0755 when their
// owner may run them, else 0644. Set-id and sticky bits never survive.
mode_t SafeMode(const struct stat& st) {
  if (S_ISDIR(st.st_mode)) return kFolderMode;
  return (st.st_mode & S_IXUSR) ? kExecutableFileMode : kFileMode;
}

// Copies the bytes of the regular file named in fromDir into a new private
// file (0600) named in toDir, following no link; answers the new file open
// for writing, or a closed Fd with errno set.
Fd CopyFileBytes(int fromDir, const char* fromName, int toDir, const char* toName) {
  Fd in(openat(fromDir, fromName, O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (!in.ok()) return Fd();
  Fd out(openat(toDir, toName, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!out.ok()) return Fd();
  std::vector<char> chunk(1 << 16);
  for (;;) {
    const ssize_t n = read(in.get(), chunk.data(), chunk.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Fd();
    if (n == 0) break;
    for (ssize_t done = 0; done < n;) {
      const ssize_t w = write(out.get(), chunk.data() + done, static_cast<std::size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) return Fd();
      done += w;
    }
  }
  return out;
}

// Copies the item named in fromDir to toDir (a file, a folder with all it
// holds, or a link as a link) with safe modes, everything given to the
// target root's account. For moves across file systems.
bool CopyTree(int fromDir, const char* fromName, int toDir, const char* toName, const SZvPrivRoot& owner) {
  struct stat st{};
  if (fstatat(fromDir, fromName, &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
  if (S_ISLNK(st.st_mode)) {
    std::vector<char> target(static_cast<std::size_t>(st.st_size) + 2);
    const ssize_t n = readlinkat(fromDir, fromName, target.data(), target.size() - 1);
    if (n < 0) return false;
    target[static_cast<std::size_t>(n)] = '\0';
    if (symlinkat(target.data(), toDir, toName) != 0) return false;
    GiveToOwner(toDir, toName, owner);
    return true;
  }
  if (S_ISDIR(st.st_mode)) {
    if (mkdirat(toDir, toName, 0700) != 0) return false;
    Fd from = OpenFolderAt(fromDir, fromName);
    Fd to = OpenFolderAt(toDir, toName);
    std::vector<std::string> entries;
    if (!from.ok() || !to.ok() || !ListEntries(from.get(), &entries)) return false;
    for (const std::string& entry : entries)
      if (!CopyTree(from.get(), entry.c_str(), to.get(), entry.c_str(), owner)) return false;
    GiveToOwner(to.get(), nullptr, owner);
    return fchmod(to.get(), SafeMode(st)) == 0;
  }
  if (!S_ISREG(st.st_mode)) return false;
  Fd out = CopyFileBytes(fromDir, fromName, toDir, toName);
  if (!out.ok()) return false;
  GiveToOwner(out.get(), nullptr, owner);
  return fchmod(out.get(), SafeMode(st)) == 0;
}

// Makes a moved tree what a copy would have made: every item belongs to the
// target root's account, set-id and sticky bits (and group and world write)
// are cleared; links are given to the owner themselves, nothing is
// followed. A file with more than one hard link shares its inode with a name
// outside the tree (perhaps outside every root), whose owner and mode must
// not change: it is replaced by a copy of its own first.
bool SettleTree(int dir, const char* name, const SZvPrivRoot& owner) {
  struct stat st{};
  if (fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
  if (S_ISLNK(st.st_mode)) {
    GiveToOwner(dir, name, owner);
    return true;
  }
  if (S_ISDIR(st.st_mode)) {
    Fd sub = OpenFolderAt(dir, name);
    std::vector<std::string> entries;
    if (!sub.ok() || !ListEntries(sub.get(), &entries)) return false;
    bool ok = true;
    for (const std::string& entry : entries) ok = SettleTree(sub.get(), entry.c_str(), owner) && ok;
    GiveToOwner(sub.get(), nullptr, owner);
    if ((st.st_mode & 07777) != (st.st_mode & kFolderMode)) ok = fchmod(sub.get(), st.st_mode & kFolderMode) == 0 && ok;
    return ok;
  }
  if (!S_ISREG(st.st_mode)) {
    GiveToOwner(dir, name, owner);
    return fchmodat(dir, name, st.st_mode & kFileMode, 0) == 0;
  }
  Fd file(openat(dir, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!file.ok() || fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  const mode_t mode = st.st_mode & kExecutableFileMode;
  if (st.st_nlink > 1) {
    const std::string copy = std::string(".") + name + ".unlinking-" + std::to_string(getpid());
    Fd out = CopyFileBytes(dir, name, dir, copy.c_str());
    if (!out.ok()) {
      const int err = errno;
      unlinkat(dir, copy.c_str(), 0);
      errno = err;
      return false;
    }
    GiveToOwner(out.get(), nullptr, owner);
    if (fchmod(out.get(), mode) != 0 || renameat(dir, copy.c_str(), dir, name) != 0) {
      const int err = errno;
      unlinkat(dir, copy.c_str(), 0);
      errno = err;
      return false;
    }
    return true;
  }
  GiveToOwner(file.get(), nullptr, owner);
  if ((st.st_mode & 07777) == mode) return true;
  return fchmod(file.get(), mode) == 0;
}

int DoRemove(const std::string& folder, const std::string& path) {
  const Place place = Locate(folder, path, AllowedRoots());
  if (place.below.empty()) Stop(kExitRefused, "an allowed folder itself is never removed: " + path);
  Fd parent = OpenParent(place, path);
  struct stat st{};
  if (!CheckItem(parent.get(), place.below.back(), path, &st)) return kExitDone;
  if (!RemoveTree(parent.get(), place.below.back().c_str())) Stop(kExitFailed, SystemError("cannot remove " + path));
  return kExitDone;
}

// The mode text: 1 to 4 octal digits; modes beyond 0755 are refused.
mode_t ParseMode(const char* modeText) {
  if (modeText == nullptr) return kFolderMode;
  const std::size_t len = std::strlen(modeText);
  if (len == 0 || len > 4 || std::strspn(modeText, "01234567") != len) Stop(kExitUsage, "bad mode");
  const auto mode = static_cast<mode_t>(std::strtol(modeText, nullptr, 8));
  if ((mode & ~kFolderMode) != 0) Stop(kExitRefused, std::string("modes beyond 0755 are refused: ") + modeText);
  return mode;
}

int DoMakeFolder(const std::string& folder, const std::string& path, const char* modeText) {
  const mode_t mode = ParseMode(modeText);
  const Place place = Locate(folder, path, AllowedRoots());
  Fd dir = OpenRoot(place, true, path);
  for (std::size_t i = 0; i < place.below.size(); ++i) {
    const char* name = place.below[i].c_str();
    const bool made = mkdirat(dir.get(), name, kFolderMode) == 0;
    if (!made && errno != EEXIST) Stop(kExitFailed, SystemError("cannot create " + path));
    Fd next = OpenFolderAt(dir.get(), name);
    if (!next.ok()) StopOnWalk(path);
    if (made) GiveToOwner(next.get(), nullptr, place.root);
    dir = std::move(next);
  }
  if (modeText != nullptr && fchmod(dir.get(), mode) != 0) Stop(kExitFailed, SystemError("cannot set the mode of " + path));
  return kExitDone;
}

int DoMove(const std::string& sourceFolder, const std::string& source, const std::string& targetFolder,
           const std::string& target) {
  const std::vector<SZvPrivRoot> roots = AllowedRoots();
  const Place from = Locate(sourceFolder, source, roots);
  const Place to = Locate(targetFolder, target, roots);
  if (from.below.empty() || to.below.empty()) Stop(kExitRefused, "an allowed folder itself is never moved or replaced");
  Fd sourceParent = OpenParent(from, source);
  Fd targetParent = OpenParent(to, target);
  struct stat st{};
  if (!CheckItem(sourceParent.get(), from.below.back(), source, &st)) Stop(kExitFailed, "nothing to move at " + source);
  struct stat existing{};
  CheckItem(targetParent.get(), to.below.back(), target, &existing);
  const char* fromName = from.below.back().c_str();
  const char* toName = to.below.back().c_str();
  if (renameat(sourceParent.get(), fromName, targetParent.get(), toName) == 0) {
    if (!SettleTree(targetParent.get(), toName, to.root))
      Stop(kExitFailed, SystemError("cannot give " + target + " to its owner with safe modes"));
    return kExitDone;
  }
  if (errno != EXDEV) Stop(kExitFailed, SystemError("cannot move " + source + " to " + target));
  // Another file system: copy, then remove the source. A failed copy leaves
  // nothing at the target.
  if (!CopyTree(sourceParent.get(), fromName, targetParent.get(), toName, to.root)) {
    const int err = errno;
    RemoveTree(targetParent.get(), toName);
    errno = err;
    Stop(kExitFailed, SystemError("cannot copy " + source + " to " + target));
  }
  if (!RemoveTree(sourceParent.get(), fromName)) Stop(kExitFailed, SystemError("cannot remove " + source));
  return kExitDone;
}

// ---- copy: installing a plug-in bundle ----
//
// The copy belongs to the account the helper runs as (root for a folder of
// all users), and no one else may write it: folders and programs get 0755,
// other files 0644, whatever the source's modes. The source may hold nothing
// but folders and regular files; a symbolic link anywhere in it is refused
// rather than followed or copied. The copy is made under a temporary name
// beside the target and swapped into place only when complete, so a failed
// copy leaves an item already at the target as it was.

// Copies the item named in fromDir into toDir under toName. False with errno
// set (ELOOP for a symbolic link, EINVAL for anything not a file or folder).
bool CopyInstalledTree(int fromDir, const char* fromName, int toDir, const char* toName) {
  struct stat st{};
  if (fstatat(fromDir, fromName, &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
  if (S_ISLNK(st.st_mode)) {
    errno = ELOOP;
    return false;
  }
  // The copy is readable by everyone: a source item that others may not
  // read (a private file of someone else's) is never copied.
  if ((st.st_mode & S_IROTH) == 0 || (S_ISDIR(st.st_mode) && (st.st_mode & S_IXOTH) == 0)) {
    errno = EACCES;
    return false;
  }
  if (S_ISDIR(st.st_mode)) {
    if (mkdirat(toDir, toName, 0700) != 0) return false;
    Fd from = OpenFolderAt(fromDir, fromName);
    Fd to = OpenFolderAt(toDir, toName);
    std::vector<std::string> entries;
    if (!from.ok() || !to.ok() || !ListEntries(from.get(), &entries)) return false;
    for (const std::string& entry : entries)
      if (!CopyInstalledTree(from.get(), entry.c_str(), to.get(), entry.c_str())) return false;
    return fchmod(to.get(), 0755) == 0;
  }
  if (!S_ISREG(st.st_mode)) {
    errno = EINVAL;
    return false;
  }
  Fd out = CopyFileBytes(fromDir, fromName, toDir, toName);
  if (!out.ok()) return false;
  const mode_t mode = (st.st_mode & 0111) != 0 ? 0755 : 0644;
  return fchmod(out.get(), mode) == 0 && fsync(out.get()) == 0;
}

// Walks from "/" to the folder holding the item at path, inside folder,
// following no symbolic link. The copy's source may lie outside the allowed
// roots (it is only read): the installer's own products.
Fd OpenSourceParent(const std::string& folder, const std::string& path, std::vector<std::string>* names) {
  *names = NamesOf(path);
  const std::vector<std::string> folderNames = NamesOf(folder);
  if (!StartsWithNames(*names, folderNames) || folderNames.size() == names->size())
    Stop(kExitRefused, "the path is not inside the folder " + folder + ": " + path);
  Fd dir(open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!dir.ok()) Stop(kExitFailed, SystemError("/"));
  for (std::size_t i = 0; i + 1 < names->size(); ++i) {
    Fd next = OpenFolderAt(dir.get(), (*names)[i].c_str());
    if (!next.ok()) StopOnWalk(path);
    dir = std::move(next);
  }
  return dir;
}

int DoCopy(const std::string& sourceFolder, const std::string& source, const std::string& targetFolder,
           const std::string& target) {
  std::vector<std::string> sourceNames;
  Fd sourceParent = OpenSourceParent(sourceFolder, source, &sourceNames);
  const Place place = Locate(targetFolder, target, AllowedRoots());
  if (place.below.empty()) Stop(kExitRefused, "an allowed folder itself is never replaced");
  Fd targetParent = OpenParent(place, target);
  const std::vector<std::string>& targetNames = place.below;
  struct stat st{};
  if (!CheckItem(sourceParent.get(), sourceNames.back(), source, &st)) Stop(kExitFailed, "nothing to copy at " + source);
  struct stat existing{};
  const bool replacing = CheckItem(targetParent.get(), targetNames.back(), target, &existing);
  const char* from = sourceNames.back().c_str();
  const char* to = targetNames.back().c_str();
  const std::string temporary = "." + targetNames.back() + ".installing-" + std::to_string(getpid());
  if (!CopyInstalledTree(sourceParent.get(), from, targetParent.get(), temporary.c_str())) {
    const int err = errno;
    RemoveTree(targetParent.get(), temporary.c_str());
    if (err == ELOOP) Stop(kExitRefused, "symbolic links are refused inside " + source);
    errno = err;
    Stop(kExitFailed, SystemError("cannot copy " + source + " to " + target));
  }
  const int swapped = replacing ? renameat2(targetParent.get(), temporary.c_str(), targetParent.get(), to,
                                            RENAME_EXCHANGE)
                                : renameat2(targetParent.get(), temporary.c_str(), targetParent.get(), to,
                                            RENAME_NOREPLACE);
  if (swapped != 0) {
    const int err = errno;
    RemoveTree(targetParent.get(), temporary.c_str());
    errno = err;
    Stop(kExitFailed, SystemError("cannot put the copy in place at " + target));
  }
  // The old item now carries the temporary name.
  if (replacing && !RemoveTree(targetParent.get(), temporary.c_str()))
    Stop(kExitFailed, SystemError("copied, but cannot remove the replaced item beside " + target));
  return kExitDone;
}

}  // namespace

int main(int argc, char** argv) {
  umask(022);
  if (argc < 2) Stop(kExitUsage, "no operation");
  const std::string op = argv[1];
  if (op == "remove" && argc == 4) return DoRemove(argv[2], argv[3]);
  if (op == "mkdir" && (argc == 4 || argc == 5)) return DoMakeFolder(argv[2], argv[3], argc == 5 ? argv[4] : nullptr);
  if (op == "move" && argc == 6) return DoMove(argv[2], argv[3], argv[4], argv[5]);
  if (op == "copy" && argc == 6) return DoCopy(argv[2], argv[3], argv[4], argv[5]);
  Stop(kExitUsage, "unknown operation or wrong number of arguments");
}
