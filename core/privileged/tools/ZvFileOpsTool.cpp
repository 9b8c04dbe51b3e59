// The privileged file helper: a small fixed program that removes, creates,
// moves and copies items in the folders of the plug-in's installation and
// settings, for the privileged file operations of the core library. It is
// run directly when the user may change the folder; when the folder needs
// administrator rights the library starts it once through pkexec (as root)
// in its serving mode and hands it one request after another. It trusts none
// of its arguments:
//
//   VelmarFolidorPlus5-fileops remove FOLDER PATH
//   VelmarFolidorPlus5-fileops mkdir  FOLDER PATH [MODE]
//   VelmarFolidorPlus5-fileops move   FOLDER SOURCE TARGETFOLDER TARGET
//   VelmarFolidorPlus5-fileops copy   FOLDER SOURCE TARGETFOLDER TARGET
//   VelmarFolidorPlus5-fileops serve [DATAHOME]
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
// The asking user's data folder (the base of the user's roots) may be reached
// through links, as the user set it up; run as root, the helper follows them
// only to a folder of the asking user's own, through links of his or root's.
// Run as root for a user, the helper knows the user's data folder only from
// the library: "serve" is given it (pkexec hands on no environment), and it
// is checked (see AllowedRoots); the password database is never asked for
// it. The data folder for all users it takes from its own environment, which
// pkexec makes afresh and the caller cannot set: the first folder of
// XDG_DATA_DIRS there, else /usr/local/share. Nothing the caller says names
// a folder of root's it may change. PKEXEC_UID must be a uid as the system
// has them (decimal, without sign, below 4294967295): anything else, such as
// 4294967296, which would wrap to root's 0, is refused.
//
// MODE is 1 to 4 octal digits within 0755 (anything more, set-id, sticky or
// group- and world-writable bits, is refused); folders are made 0755 when no
// mode is given. A move across file systems copies with folders 0755 and
// files 0755 or 0644 (executable or not): set-id and sticky bits are never
// copied. Whatever a move or copy puts in a root belongs to the account of
// that root (the user's own folders: the user who asked, taken from pkexec),
// also after a plain rename; a moved file with more than one hard link is
// replaced by a copy, so that the other names keep their owner and mode.
// Owners and modes are set only through descriptors of items opened without
// following links. A move into a root of root's for another user is made as
// a copy is (fresh files, links, FIFOs and devices refused), the source
// removed once the copy is in place, so that no descriptor the user holds
// open reaches root's files. What the asking user could not reach or read is
// neither copied, moved nor given to him: the source of a copy or move is
// reached from "/" and read with his file-system rights, before anything
// changes.
//
// Exit status (also each request's status in the serving mode, see
// ZvPrivProtocol.h): 0 done, 2 wrong arguments, 3 refused (a link, an unsafe
// path or mode), 4 the operation failed, 5 the disk is full, 6 no permission.
// A one-line reason goes to standard error.
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/privileged/ZvPrivProtocol.h"
#include "core/privileged/ZvPrivRoots.h"
#include "host/folders/HostFolders.h"

namespace {

constexpr int kExitDone = kZvPrivDone;
constexpr int kExitUsage = kZvPrivUsage;
constexpr int kExitRefused = kZvPrivRefused;
constexpr int kExitFailed = kZvPrivFailed;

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

// Ends the program after a failed system call, with the status that names
// its cause (a full disk, no permission, a link).
[[noreturn]] void StopOnError(const std::string& what) {
  const int error = errno;
  Stop(ZvPrivStatusForError(error), SystemError(what));
}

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

// Opens a folder below dir by name to walk through it, never following a
// symbolic link: only the right to pass through the folder (search) is
// needed, not to list it, so a folder its owner made traverse-only (0711)
// is passed as the system passes it. Such a descriptor serves every call
// made relative to it; listing or changing the folder itself goes through
// a descriptor of its own.
Fd WalkFolderAt(int dir, const char* name) {
  return Fd(openat(dir, name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

// Opens the item itself (a link as the link), for its owner and mode only.
Fd OpenItemAt(int dir, const char* name) { return Fd(openat(dir, name, O_PATH | O_NOFOLLOW | O_CLOEXEC)); }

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

// The user's data folder the library named when it started the serving mode.
struct GivenFolders {
  bool given = false;
  std::string dataHome;
};

GivenFolders& Given() {
  static GivenFolders folders;
  return folders;
}

// The names of a clean absolute path ("/" has none).
std::vector<std::string> SplitNames(const std::string& path) {
  std::vector<std::string> names;
  for (std::size_t start = 1; start < path.size();) {
    const std::size_t end = path.find('/', start);
    names.push_back(path.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return names;
}

// A uid as the system writes it: 1 to 10 decimal digits, no sign, blank or
// other character, and a value uid_t holds that is not (uid_t) -1, which
// names no user. False for anything else ("4294967296" would wrap to 0).
bool ParseUid(const char* text, uid_t* uid) {
  const std::size_t length = std::strlen(text);
  if (length == 0 || length > 10 || std::strspn(text, "0123456789") != length) return false;
  unsigned long long value = 0;
  for (std::size_t i = 0; i < length; ++i) value = value * 10 + static_cast<unsigned long long>(text[i] - '0');
  if (value >= static_cast<unsigned long long>(static_cast<uid_t>(-1))) return false;
  *uid = static_cast<uid_t>(value);
  return true;
}

// The account that asked: under pkexec the user pkexec names (root's own
// environment is not the user's), else the one running this program. Its
// data folder: run directly, that of its environment (the user's own); under
// pkexec, the one the library named (checked in AllowedRoots). The data
// folder for all users always comes from this program's own environment.
SZvPrivAccount FindCaller() {
  SZvPrivAccount account;
  account.uid = getuid();
  account.gid = getgid();
  const char* pkexecUid = std::getenv("PKEXEC_UID");
  const bool elevated = geteuid() == 0 && pkexecUid != nullptr;
  if (elevated && !ParseUid(pkexecUid, &account.uid))
    Stop(kExitRefused, std::string("PKEXEC_UID is not a user's number: ") + pkexecUid);
  const struct passwd* user = getpwuid(account.uid);
  if (user != nullptr) account.gid = user->pw_gid;
  if (elevated && account.uid != 0 && user == nullptr) Stop(kExitRefused, "the asking user is not known");
  if (!elevated) {
    account.dataHome = HostUserDataFolder();
  } else if (Given().given) {
    account.dataHome = Given().dataHome;
  }
  // Under pkexec this environment is pkexec's own, never the caller's.
  account.systemData = HostSystemDataFolder();
  // Run as root for another user, the helper reads with that user's groups
  // (see AsCaller); what it writes as root does not depend on them.
  if (elevated && account.uid != 0) {
    int count = 64;
    std::vector<gid_t> groups(static_cast<std::size_t>(count));
    while (getgrouplist(user->pw_name, account.gid, groups.data(), &count) < 0) {
      groups.resize(static_cast<std::size_t>(count) + 64);
      count = static_cast<int>(groups.size());
    }
    if (setgroups(static_cast<std::size_t>(count), groups.data()) != 0) StopOnError("cannot take the user's groups");
  }
  return account;
}

const SZvPrivAccount& Caller() {
  static const SZvPrivAccount account = FindCaller();
  return account;
}

// While it lives, files are opened and looked at with the asking user's
// file-system rights (when root works for another user): what the user could
// not reach, along the whole path, is not reached.
class AsCaller {
 public:
  AsCaller() : active_(geteuid() == 0 && Caller().uid != 0) {
    if (!active_) return;
    oldGid_ = setfsgid(Caller().gid);
    oldUid_ = setfsuid(Caller().uid);
    if (static_cast<uid_t>(setfsuid(Caller().uid)) != Caller().uid) Stop(kExitFailed, "cannot take the user's rights");
  }
  ~AsCaller() {
    if (!active_) return;
    setfsuid(static_cast<uid_t>(oldUid_));
    setfsgid(static_cast<gid_t>(oldGid_));
  }
  AsCaller(const AsCaller&) = delete;
  AsCaller& operator=(const AsCaller&) = delete;

 private:
  bool active_;
  int oldUid_ = 0;
  int oldGid_ = 0;
};

#ifdef ZV_FILEOPS_TESTING
// Test build only: stands for the asking user swapping an entry for a
// symbolic link at the moment the helper has looked at it.
// ZV_FILEOPS_TEST_SWAP names the entry and ZV_FILEOPS_TEST_SWAP_TO the link's
// target; the swap is made with the asking user's file-system rights and
// "swap: done" or "swap: refused" goes to standard error.
void AfterLookingAt(int dir, const char* name) {
  const char* which = std::getenv("ZV_FILEOPS_TEST_SWAP");
  const char* to = std::getenv("ZV_FILEOPS_TEST_SWAP_TO");
  if (which == nullptr || to == nullptr || std::strcmp(which, name) != 0) return;
  AsCaller user;
  const bool done = unlinkat(dir, name, 0) == 0 && symlinkat(to, dir, name) == 0;
  std::fprintf(stderr, "swap: %s\n", done ? "done" : "refused");
}
#else
void AfterLookingAt(int, const char*) {}
#endif

// The asking user's data folder as a path without links, when the user's
// roots may be reached through them; empty when it is not to be used.
std::string RealDataHome(const std::string& dataHome) {
  char* real = nullptr;
  {
    AsCaller user;
    real = realpath(dataHome.c_str(), nullptr);
  }
  if (real == nullptr) return dataHome;  // not there yet: walked as it stands
  const std::string resolved(real);
  std::free(real);
  if (resolved == dataHome || geteuid() != 0 || Caller().uid == 0) return resolved;
  // Root follows the user's links only to a folder of the user's own, and
  // only links of his or root's: another user's link could be turned.
  std::string prefix;
  for (const std::string& name : SplitNames(dataHome)) {
    prefix += "/" + name;
    struct stat link {};
    if (lstat(prefix.c_str(), &link) == 0 && S_ISLNK(link.st_mode) && link.st_uid != Caller().uid && link.st_uid != 0)
      return std::string();
  }
  struct stat st {};
  if (lstat(resolved.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != Caller().uid) return std::string();
  return resolved;
}

// The allowed roots. The test build puts them under the folder named by
// ZV_FILEOPS_TEST_ROOT, with the user's data folder in its "home" folder;
// the installed program has no such switch.
std::vector<SZvPrivRoot> AllowedRoots() {
  SZvPrivAccount account = Caller();
#ifdef ZV_FILEOPS_TESTING
  const char* prefix = std::getenv("ZV_FILEOPS_TEST_ROOT");
  if (prefix == nullptr || prefix[0] != '/') Stop(kExitRefused, "the test build needs ZV_FILEOPS_TEST_ROOT");
  // The user's data folder named by the environment or the library when it
  // lies inside the scratch root, else the root's own.
  const std::string inside = std::string(prefix) + "/";
  if (account.dataHome.compare(0, inside.size(), inside) != 0)
    account.dataHome = std::string(prefix) + "/home/.local/share";
  const std::string systemPrefix = prefix;
#else
  const std::string systemPrefix;
#endif
  if (!account.dataHome.empty()) account.dataHome = RealDataHome(account.dataHome);
  return ZvPrivAllowedRoots(systemPrefix, account);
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
  const std::vector<std::string> folderNames = folder == "/" ? std::vector<std::string>() : NamesOf(folder);
  if (!StartsWithNames(names, folderNames) || folderNames.size() == names.size())
    Stop(kExitRefused, "the path is not inside the folder " + folder + ": " + path);
  for (const SZvPrivRoot& root : roots) {
    if (root.base != "/" && !ZvPrivPathBelowTopLevel(root.base)) continue;
    Place place;
    place.root = root;
    place.rootNames = SplitNames(ZvPrivRootPath(root));
    place.baseNames = SplitNames(root.base).size();
    if (!StartsWithNames(names, place.rootNames)) continue;
    place.below.assign(names.begin() + static_cast<std::ptrdiff_t>(place.rootNames.size()), names.end());
    return place;
  }
  Stop(kExitRefused, "the path lies outside the folders of the plug-in's installation and settings: " + path);
}

// Gives the item a descriptor refers to (an O_PATH one too, a link as the
// link) to the root's account; only root can, and needs to.
bool GiveToOwner(int fd, const SZvPrivRoot& root) {
  if (geteuid() != 0) return true;
  return fchownat(fd, "", root.owner, root.group, AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW) == 0;
}

// Sets the mode of the item a descriptor refers to. An O_PATH descriptor
// cannot take fchmod: its /proc/self/fd entry names exactly that item.
bool SetMode(int fd, mode_t mode) {
  if (fchmod(fd, mode) == 0) return true;
  if (errno != EBADF) return false;
  return chmod(("/proc/self/fd/" + std::to_string(fd)).c_str(), mode) == 0;
}

[[noreturn]] void StopOnWalk(const std::string& path) {
  if (errno == ELOOP || errno == ENOTDIR) Stop(kExitRefused, "a symbolic link or file on the way: " + path);
  StopOnError(path);
}

// Walks from "/" to the root without following any link; with create set,
// the root's own names below the base are made (mode 0755, the root's
// account) when missing. Run as root, a root of another account's must have
// a base of that account's.
Fd OpenRoot(const Place& place, bool create, const std::string& path) {
  Fd dir(open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!dir.ok()) StopOnError("/");
  for (std::size_t i = 0; i < place.rootNames.size(); ++i) {
    const char* name = place.rootNames[i].c_str();
    const mode_t mode = place.root.privateFolder ? 0700 : kFolderMode;
    const bool made = create && i >= place.baseNames && mkdirat(dir.get(), name, mode) == 0;
    if (!made && create && i >= place.baseNames && errno != EEXIST) StopOnError("cannot create " + path);
    Fd next = WalkFolderAt(dir.get(), name);
    if (!next.ok()) StopOnWalk(path);
    if (made && !GiveToOwner(next.get(), place.root)) StopOnError("cannot give " + path + " to its owner");
    if (i + 1 == place.baseNames && place.root.ownersBase && place.root.owner != 0 && geteuid() == 0) {
      struct stat st {};
      if (fstat(next.get(), &st) != 0 || st.st_uid != place.root.owner)
        Stop(kExitRefused, "the user's data folder does not belong to the user: " + path);
    }
    dir = std::move(next);
  }
  return dir;
}

// Walks from the root through every name below it but the last; each must
// be a real folder. Answers the folder that holds the item.
Fd OpenParent(const Place& place, const std::string& path) {
  Fd folder = OpenRoot(place, false, path);
  for (std::size_t i = 0; i + 1 < place.below.size(); ++i) {
    Fd next = WalkFolderAt(folder.get(), place.below[i].c_str());
    if (!next.ok()) StopOnWalk(path);
    folder = std::move(next);
  }
  return folder;
}

// Refuses a symbolic link as the item itself; answers whether it exists.
bool CheckItem(int dir, const std::string& name, const std::string& path, struct stat* st) {
  if (fstatat(dir, name.c_str(), st, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT) return false;
    StopOnError(path);
  }
  if (S_ISLNK(st->st_mode)) Stop(kExitRefused, "symbolic links are refused: " + path);
  return true;
}

// The names in an opened folder, "." and ".." left out; false when it cannot
// be read.
bool ListEntries(int folder, std::vector<std::string>* entries) {
  const int listFd = openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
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
  struct stat st {};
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

// Copies the bytes of the open regular file into a new private file (0600)
// named in toDir; answers the new file open for writing, or a closed Fd with
// errno set.
Fd CopyFileBytes(int in, int toDir, const char* toName) {
  Fd out(openat(toDir, toName, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!out.ok()) return Fd();
  std::vector<char> chunk(1 << 16);
  for (;;) {
    const ssize_t n = read(in, chunk.data(), chunk.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Fd();
    if (n == 0) break;
    for (ssize_t done = 0; done < n;) {
      const ssize_t w = write(out.get(), chunk.data() + done, static_cast<std::size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w == 0) errno = ENOSPC;
      if (w <= 0) return Fd();
      done += w;
    }
  }
  return out;
}

// Opens the regular file named in dir for reading with the asking user's
// rights, never following a link and never waiting on a FIFO; a closed Fd
// with errno set (EINVAL for anything but a regular file) otherwise.
Fd OpenSourceFile(int dir, const char* name) {
  Fd in;
  {
    AsCaller user;
    in = Fd(openat(dir, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  }
  struct stat st {};
  if (!in.ok()) return Fd();
  if (fstat(in.get(), &st) != 0) return Fd();
  if (!S_ISREG(st.st_mode)) {
    errno = EINVAL;
    return Fd();
  }
  return in;
}

// Looks at an item of a source with the asking user's rights.
bool StatSourceAt(int dir, const char* name, struct stat* st) {
  AsCaller user;
  return fstatat(dir, name, st, AT_SYMLINK_NOFOLLOW) == 0;
}

// Opens a folder of a source with the asking user's rights.
Fd OpenSourceFolderAt(int dir, const char* name) {
  AsCaller user;
  return OpenFolderAt(dir, name);
}

// Copies the item named in fromDir to toDir (a file, a folder with all it
// holds, or a link as a link) with safe modes, everything given to the
// target root's account. For moves across file systems.
bool CopyTree(int fromDir, const char* fromName, int toDir, const char* toName, const SZvPrivRoot& owner) {
  struct stat st {};
  if (!StatSourceAt(fromDir, fromName, &st)) return false;
  if (S_ISLNK(st.st_mode)) {
    std::vector<char> target(static_cast<std::size_t>(st.st_size) + 2);
    const ssize_t n = readlinkat(fromDir, fromName, target.data(), target.size() - 1);
    if (n < 0) return false;
    target[static_cast<std::size_t>(n)] = '\0';
    if (symlinkat(target.data(), toDir, toName) != 0) return false;
    Fd made = OpenItemAt(toDir, toName);
    return made.ok() && GiveToOwner(made.get(), owner);
  }
  if (S_ISDIR(st.st_mode)) {
    if (mkdirat(toDir, toName, 0700) != 0) return false;
    Fd from = OpenSourceFolderAt(fromDir, fromName);
    Fd to = OpenFolderAt(toDir, toName);
    std::vector<std::string> entries;
    if (!from.ok() || !to.ok() || !ListEntries(from.get(), &entries)) return false;
    for (const std::string& entry : entries)
      if (!CopyTree(from.get(), entry.c_str(), to.get(), entry.c_str(), owner)) return false;
    return GiveToOwner(to.get(), owner) && fchmod(to.get(), SafeMode(st)) == 0;
  }
  Fd in = OpenSourceFile(fromDir, fromName);
  if (!in.ok()) return false;
  Fd out = CopyFileBytes(in.get(), toDir, toName);
  if (!out.ok()) return false;
  return GiveToOwner(out.get(), owner) && fchmod(out.get(), SafeMode(st)) == 0 && fsync(out.get()) == 0;
}

// Replaces the regular file named in dir, open as item, by a copy of its own
// with the mode, given to the owner; the other names of the old file keep
// its owner and mode.
bool ReplaceByOwnCopy(int item, int dir, const char* name, mode_t mode, const SZvPrivRoot& owner) {
  Fd in(open(("/proc/self/fd/" + std::to_string(item)).c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  struct stat opened {};
  struct stat expected {};
  if (!in.ok() || fstat(in.get(), &opened) != 0 || fstat(item, &expected) != 0 || opened.st_ino != expected.st_ino ||
      opened.st_dev != expected.st_dev)
    return false;
  const std::string copy = std::string(".") + name + ".unlinking-" + std::to_string(getpid());
  Fd out = CopyFileBytes(in.get(), dir, copy.c_str());
  if (!out.ok() || !GiveToOwner(out.get(), owner) || fchmod(out.get(), mode) != 0 ||
      renameat(dir, copy.c_str(), dir, name) != 0) {
    const int err = errno;
    unlinkat(dir, copy.c_str(), 0);
    errno = err;
    return false;
  }
  return true;
}

// Makes a moved item, open as item (O_PATH, reached without following a
// link) and named name in dir, what a copy would have made: every item
// belongs to the target root's account, set-id and sticky bits (and group
// and world write) are cleared; links are given to the owner themselves,
// nothing is followed. Owners and modes are set only through descriptors, so
// an entry swapped meanwhile is never what changes. A folder that goes to
// root is taken (owner, then mode) before its entries are looked at, so the
// asking user can no longer swap them; a folder that goes to the user stays
// root's until its entries are settled. An item given to another account
// that it did not belong to must be one others may read: what the asking
// user could not read is not given to him. A file with more than one hard
// link shares its inode with a name outside the tree (perhaps outside every
// root), whose owner and mode must not change: it is replaced by a copy of
// its own first.
bool SettleItem(int item, int dir, const char* name, const SZvPrivRoot& owner) {
  struct stat st {};
  if (fstat(item, &st) != 0) return false;
  if (S_ISLNK(st.st_mode)) return GiveToOwner(item, owner);
  if (geteuid() == 0 && owner.owner != 0 && st.st_uid != owner.owner && (st.st_mode & S_IROTH) == 0) {
    errno = EACCES;
    return false;
  }
  if (S_ISDIR(st.st_mode)) {
    Fd folder(openat(item, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.ok()) return false;
    const bool toRoot = owner.owner == 0;
    if (toRoot && !GiveToOwner(folder.get(), owner)) return false;
    if ((st.st_mode & 07777) != (st.st_mode & kFolderMode) && fchmod(folder.get(), st.st_mode & kFolderMode) != 0)
      return false;
    std::vector<std::string> entries;
    if (!ListEntries(folder.get(), &entries)) return false;
    bool ok = true;
    for (const std::string& entry : entries) {
      Fd sub = OpenItemAt(folder.get(), entry.c_str());
      AfterLookingAt(folder.get(), entry.c_str());
      ok = sub.ok() && SettleItem(sub.get(), folder.get(), entry.c_str(), owner) && ok;
    }
    return (toRoot || GiveToOwner(folder.get(), owner)) && ok;
  }
  if (!S_ISREG(st.st_mode)) return GiveToOwner(item, owner) && SetMode(item, st.st_mode & kFileMode);
  const mode_t mode = st.st_mode & kExecutableFileMode;
  if (st.st_nlink > 1) return ReplaceByOwnCopy(item, dir, name, mode, owner);
  if (!GiveToOwner(item, owner)) return false;
  return (st.st_mode & 07777) == mode || SetMode(item, mode);
}

int DoRemove(const std::string& folder, const std::string& path) {
  const Place place = Locate(folder, path, AllowedRoots());
  if (place.below.empty()) Stop(kExitRefused, "an allowed folder itself is never removed: " + path);
  Fd parent = OpenParent(place, path);
  struct stat st {};
  if (!CheckItem(parent.get(), place.below.back(), path, &st)) return kExitDone;
  if (!RemoveTree(parent.get(), place.below.back().c_str())) StopOnError("cannot remove " + path);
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
    if (!made && errno != EEXIST) StopOnError("cannot create " + path);
    Fd next = WalkFolderAt(dir.get(), name);
    if (!next.ok()) StopOnWalk(path);
    if (made && !GiveToOwner(next.get(), place.root)) StopOnError("cannot give " + path + " to its owner");
    dir = std::move(next);
  }
  if (modeText != nullptr && !SetMode(dir.get(), mode)) StopOnError("cannot set the mode of " + path);
  return kExitDone;
}

// True when the asking user may read the item named in dir and all it holds,
// looked at with his rights: folders he may open and enter, regular files he
// may open for reading, other items (FIFOs, sockets) when they are his or
// others may read them. A link counts as readable: it is moved as a link,
// never followed. False with errno set (EACCES) otherwise, and EINVAL for a
// device node: moved, it would be given to the target's account (a user
// made owner of a disk), and no plug-in holds one.
bool CallerMayReadTree(int dir, const char* name) {
  struct stat st {};
  if (!StatSourceAt(dir, name, &st)) return false;
  if (S_ISLNK(st.st_mode)) return true;
  if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) {
    errno = EINVAL;
    return false;
  }
  if (S_ISREG(st.st_mode)) return OpenSourceFile(dir, name).ok();
  if (!S_ISDIR(st.st_mode)) {
    if (st.st_uid == Caller().uid || (st.st_mode & S_IROTH) != 0 || geteuid() != 0) return true;
    errno = EACCES;
    return false;
  }
  Fd folder = OpenSourceFolderAt(dir, name);
  std::vector<std::string> entries;
  if (!folder.ok() || !ListEntries(folder.get(), &entries)) return false;
  for (const std::string& entry : entries)
    if (!CallerMayReadTree(folder.get(), entry.c_str())) return false;
  return true;
}

// Puts a fresh copy of the item named fromName in sourceParent at toName in
// targetParent (see the copy below); stops with the cause when it cannot.
void PutCopyInPlace(int sourceParent, const std::string& fromName, int targetParent, const std::string& toName,
                    const std::string& source, const std::string& target, const SZvPrivRoot& owner);

int DoMove(const std::string& sourceFolder, const std::string& source, const std::string& targetFolder,
           const std::string& target) {
  const std::vector<SZvPrivRoot> roots = AllowedRoots();
  const Place from = Locate(sourceFolder, source, roots);
  const Place to = Locate(targetFolder, target, roots);
  if (from.below.empty() || to.below.empty()) Stop(kExitRefused, "an allowed folder itself is never moved or replaced");
  // The source is reached and read as the asking user would, from "/" down,
  // before anything moves: what he could not reach or read himself is
  // neither moved nor given to him.
  Fd sourceParent;
  struct stat st {};
  bool sourceThere = false;
  {
    AsCaller user;
    sourceParent = OpenParent(from, source);
    sourceThere = CheckItem(sourceParent.get(), from.below.back(), source, &st);
  }
  if (!sourceThere) Stop(kExitFailed, "nothing to move at " + source);
  const char* fromName = from.below.back().c_str();
  const char* toName = to.below.back().c_str();
  if (!CallerMayReadTree(sourceParent.get(), fromName)) {
    if (errno == EINVAL) Stop(kExitRefused, "device nodes are refused inside " + source);
    StopOnError("cannot move " + source);
  }
  Fd targetParent = OpenParent(to, target);
  // Into a folder of root's, for another user, the move makes what a copy
  // makes: fresh files (no descriptor the user holds open on his files
  // reaches them), no links, FIFOs or devices. The source goes only once the
  // copy is in place.
  if (to.root.owner == 0 && Caller().uid != 0) {
    PutCopyInPlace(sourceParent.get(), from.below.back(), targetParent.get(), to.below.back(), source, target, to.root);
    if (!RemoveTree(sourceParent.get(), fromName)) StopOnError("copied, but cannot remove " + source);
    return kExitDone;
  }
  struct stat existing {};
  CheckItem(targetParent.get(), to.below.back(), target, &existing);
  if (renameat(sourceParent.get(), fromName, targetParent.get(), toName) == 0) {
    // What now carries the name in the target folder is settled through
    // descriptors; in a folder of root's it is exactly what was moved.
    Fd moved = OpenItemAt(targetParent.get(), toName);
    if (!moved.ok() || !SettleItem(moved.get(), targetParent.get(), toName, to.root))
      StopOnError("cannot give " + target + " to its owner with safe modes");
    return kExitDone;
  }
  if (errno != EXDEV) StopOnError("cannot move " + source + " to " + target);
  // Another file system: copy, then remove the source. A failed copy leaves
  // nothing at the target.
  if (!CopyTree(sourceParent.get(), fromName, targetParent.get(), toName, to.root)) {
    const int err = errno;
    RemoveTree(targetParent.get(), toName);
    errno = err;
    StopOnError("cannot copy " + source + " to " + target);
  }
  if (!RemoveTree(sourceParent.get(), fromName)) StopOnError("cannot remove " + source);
  return kExitDone;
}

// ---- copy: installing a plug-in bundle ----
//
// The copy belongs to the target folder's account (root for a folder of all
// users, the user for his own, also when root made it), and no one else may
// write it: folders and programs get 0755,
// other files 0644, whatever the source's modes. The source may hold nothing
// but folders and regular files; a symbolic link anywhere in it is refused
// rather than followed or copied. The source is read with the asking user's
// rights, from "/" down: a source the user could not read is refused. The
// copy is made under a temporary name beside the target (".NAME.installing-
// PID") and swapped into place only when complete, so a failed copy leaves an
// item already at the target as it was; such temporaries of installs whose
// process is gone (interrupted) are removed first.

constexpr const char* kInstallingMark = ".installing-";

// The process that made the temporary copy named name, or 0 when the name
// is not that of one.
pid_t InstallingProcess(const std::string& name) {
  const std::size_t mark = name.rfind(kInstallingMark);
  if (name.size() < 2 || name[0] != '.' || mark == std::string::npos || mark < 2) return 0;
  const std::string digits = name.substr(mark + std::strlen(kInstallingMark));
  if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos) return 0;
  return static_cast<pid_t>(std::stol(digits));
}

// Removes the temporary copies in the folder whose process has ended.
void RemoveStaleCopies(int folder) {
  std::vector<std::string> entries;
  if (!ListEntries(folder, &entries)) return;
  for (const std::string& entry : entries) {
    const pid_t pid = InstallingProcess(entry);
    if (pid <= 0 || pid == getpid() || kill(pid, 0) == 0 || errno != ESRCH) continue;
    RemoveTree(folder, entry.c_str());
  }
}

// Copies the item named in fromDir into toDir under toName, every item made
// given to the target root's account (a copy into the user's own folder is
// his to remove, also when root made it). False with errno set (ELOOP for a
// symbolic link, EINVAL for anything not a file or folder).
bool CopyInstalledTree(int fromDir, const char* fromName, int toDir, const char* toName, const SZvPrivRoot& owner) {
  struct stat st {};
  if (!StatSourceAt(fromDir, fromName, &st)) return false;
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
    Fd from = OpenSourceFolderAt(fromDir, fromName);
    Fd to = OpenFolderAt(toDir, toName);
    std::vector<std::string> entries;
    if (!from.ok() || !to.ok() || !ListEntries(from.get(), &entries)) return false;
    for (const std::string& entry : entries)
      if (!CopyInstalledTree(from.get(), entry.c_str(), to.get(), entry.c_str(), owner)) return false;
    return GiveToOwner(to.get(), owner) && fchmod(to.get(), 0755) == 0;
  }
  if (!S_ISREG(st.st_mode)) {
    errno = EINVAL;
    return false;
  }
  Fd in = OpenSourceFile(fromDir, fromName);
  if (!in.ok()) return false;
  Fd out = CopyFileBytes(in.get(), toDir, toName);
  if (!out.ok()) return false;
  const mode_t mode = (st.st_mode & 0111) != 0 ? 0755 : 0644;
  return GiveToOwner(out.get(), owner) && fchmod(out.get(), mode) == 0 && fsync(out.get()) == 0;
}

// Walks from "/" to the folder holding the item at path, inside folder,
// following no symbolic link and with the asking user's rights. The copy's
// source may lie outside the allowed roots (it is only read): the
// installer's own products.
Fd OpenSourceParent(const std::string& folder, const std::string& path, std::vector<std::string>* names) {
  *names = NamesOf(path);
  const std::vector<std::string> folderNames = NamesOf(folder);
  if (!StartsWithNames(*names, folderNames) || folderNames.size() == names->size())
    Stop(kExitRefused, "the path is not inside the folder " + folder + ": " + path);
  AsCaller user;
  Fd dir(open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!dir.ok()) StopOnError("/");
  for (std::size_t i = 0; i + 1 < names->size(); ++i) {
    Fd next = WalkFolderAt(dir.get(), (*names)[i].c_str());
    if (!next.ok()) StopOnWalk(path);
    dir = std::move(next);
  }
  return dir;
}

void PutCopyInPlace(int sourceParent, const std::string& fromName, int targetParent, const std::string& toName,
                    const std::string& source, const std::string& target, const SZvPrivRoot& owner) {
  RemoveStaleCopies(targetParent);
  struct stat existing {};
  const bool replacing = CheckItem(targetParent, toName, target, &existing);
  const std::string temporary = "." + toName + kInstallingMark + std::to_string(getpid());
  if (!CopyInstalledTree(sourceParent, fromName.c_str(), targetParent, temporary.c_str(), owner)) {
    const int err = errno;
    RemoveTree(targetParent, temporary.c_str());
    if (err == ELOOP) Stop(kExitRefused, "symbolic links are refused inside " + source);
    if (err == EINVAL) Stop(kExitRefused, "only folders and regular files are taken from " + source);
    errno = err;
    StopOnError("cannot copy " + source + " to " + target);
  }
  const char* to = toName.c_str();
  const int swapped = replacing ? renameat2(targetParent, temporary.c_str(), targetParent, to, RENAME_EXCHANGE)
                                : renameat2(targetParent, temporary.c_str(), targetParent, to, RENAME_NOREPLACE);
  if (swapped != 0) {
    const int err = errno;
    RemoveTree(targetParent, temporary.c_str());
    errno = err;
    StopOnError("cannot put the copy in place at " + target);
  }
  // The old item now carries the temporary name.
  if (replacing && !RemoveTree(targetParent, temporary.c_str()))
    StopOnError("copied, but cannot remove the replaced item beside " + target);
}

int DoCopy(const std::string& sourceFolder, const std::string& source, const std::string& targetFolder,
           const std::string& target) {
  std::vector<std::string> sourceNames;
  Fd sourceParent = OpenSourceParent(sourceFolder, source, &sourceNames);
  const Place place = Locate(targetFolder, target, AllowedRoots());
  if (place.below.empty()) Stop(kExitRefused, "an allowed folder itself is never replaced");
  Fd targetParent = OpenParent(place, target);
  struct stat st {};
  bool sourceThere = false;
  {
    AsCaller user;
    sourceThere = CheckItem(sourceParent.get(), sourceNames.back(), source, &st);
  }
  if (!sourceThere) Stop(kExitFailed, "nothing to copy at " + source);
  PutCopyInPlace(sourceParent.get(), sourceNames.back(), targetParent.get(), place.below.back(), source, target,
                 place.root);
  return kExitDone;
}

// Runs one request (the arguments after the program's name).
int RunRequest(const std::vector<std::string>& args) {
  const std::size_t n = args.size();
  const std::string op = n > 0 ? args[0] : std::string();
  if (op == "remove" && n == 3) return DoRemove(args[1], args[2]);
  if (op == "mkdir" && (n == 3 || n == 4)) return DoMakeFolder(args[1], args[2], n == 4 ? args[3].c_str() : nullptr);
  if (op == "move" && n == 5) return DoMove(args[1], args[2], args[3], args[4]);
  if (op == "copy" && n == 5) return DoCopy(args[1], args[2], args[3], args[4]);
  Stop(kExitUsage, "unknown operation or wrong number of arguments");
}

// The serving mode: one request after another from standard input, each run
// in a process of its own (so that every request starts from the same state
// and one that stops ends only itself), its status and reason answered on
// standard output. Ends at the end of the input: the library closed it.
int Serve() {
  signal(SIGPIPE, SIG_IGN);
  if (!ZvPrivWriteAll(STDOUT_FILENO, ZvPrivEncodeReply(kExitDone, "ready"))) return kExitFailed;
  for (;;) {
    std::vector<std::string> args;
    if (!ZvPrivReadRequest(STDIN_FILENO, &args)) return kExitDone;
    int reasonPipe[2];
    if (pipe2(reasonPipe, O_CLOEXEC) != 0) return kExitFailed;
    const pid_t child = fork();
    if (child < 0) return kExitFailed;
    if (child == 0) {
      const int nothing = open("/dev/null", O_RDWR | O_CLOEXEC);
      if (nothing < 0 || dup2(nothing, STDIN_FILENO) < 0 || dup2(nothing, STDOUT_FILENO) < 0 ||
          dup2(reasonPipe[1], STDERR_FILENO) < 0)
        _exit(kExitFailed);
      std::exit(RunRequest(args));
    }
    close(reasonPipe[1]);
    std::string reason;
    char chunk[512];
    for (;;) {
      const ssize_t got = read(reasonPipe[0], chunk, sizeof chunk);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      if (reason.size() < kZvPrivMaxReasonBytes) reason.append(chunk, static_cast<std::size_t>(got));
    }
    close(reasonPipe[0]);
    int waited = 0;
    while (waitpid(child, &waited, 0) < 0 && errno == EINTR) {
    }
    const int status = WIFEXITED(waited) ? WEXITSTATUS(waited) : kExitFailed;
    while (!reason.empty() && reason.back() == '\n') reason.pop_back();
    if (!ZvPrivWriteAll(STDOUT_FILENO, ZvPrivEncodeReply(status, reason))) return kExitDone;
  }
}

}  // namespace

int main(int argc, char** argv) {
  umask(022);
  if (argc < 2) Stop(kExitUsage, "no operation");
  if (argc == 2 && std::strcmp(argv[1], "serve") == 0) return Serve();
  if (argc == 3 && std::strcmp(argv[1], "serve") == 0) {
    Given() = {true, argv[2]};
    return Serve();
  }
  if (std::strcmp(argv[1], "serve") == 0) Stop(kExitUsage, "serve takes the user's data folder alone");
  return RunRequest(std::vector<std::string>(argv + 1, argv + argc));
}
