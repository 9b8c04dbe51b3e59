// The privileged file helper: a small fixed program that removes, creates and
// moves items inside one folder, for the privileged file operations of the
// core library. It is run directly when the user may change the folder, and
// through pkexec (as root) when the folder needs administrator rights, so it
// trusts none of its arguments:
//
//   VelmarFolidorPlus5-fileops remove FOLDER PATH
//   VelmarFolidorPlus5-fileops mkdir  FOLDER PATH [MODE]
//   VelmarFolidorPlus5-fileops move   FOLDER SOURCE TARGETFOLDER TARGET
//   VelmarFolidorPlus5-fileops copy   FOLDER SOURCE TARGETFOLDER TARGET
//
// FOLDER is the folder it is asked to work in: an absolute path without
// symbolic links (it must equal its own real path). PATH lies below it: FOLDER,
// "/", then one or more names, none empty, "." or "..". Every folder on the
// way down is opened without following symbolic links, and the operation runs
// relative to the opened folder, so a link swapped in meanwhile is never
// followed. A symbolic link as the item itself is refused. MODE is 1 to 4
// octal digits.
//
// Exit status: 0 done, 2 wrong arguments, 3 refused (unsafe path), 4 the
// operation failed. A one-line reason goes to standard error.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kExitDone = 0;
constexpr int kExitUsage = 2;
constexpr int kExitRefused = 3;
constexpr int kExitFailed = 4;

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

// Checks the work folder and opens it.
Fd OpenWorkFolder(const std::string& folder) {
  if (folder.empty() || folder[0] != '/') Stop(kExitRefused, "the folder must be an absolute path: " + folder);
  char* resolved = realpath(folder.c_str(), nullptr);
  if (resolved == nullptr) Stop(kExitFailed, SystemError(folder));
  const std::string real(resolved);
  std::free(resolved);
  if (folder != real) Stop(kExitRefused, "the folder must not name a symbolic link or hold \".\" or \"..\": " + folder);
  Fd fd(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd.ok()) Stop(kExitFailed, SystemError(folder));
  return fd;
}

// The names of the path below the folder; refuses a path outside it and any
// empty, "." or ".." name.
std::vector<std::string> NamesBelow(const std::string& folder, const std::string& path) {
  const std::string prefix = folder == "/" ? "/" : folder + "/";
  if (path.size() <= prefix.size() || path.compare(0, prefix.size(), prefix) != 0)
    Stop(kExitRefused, "the path is not inside the folder " + folder + ": " + path);
  std::vector<std::string> names;
  std::size_t start = prefix.size();
  for (;;) {
    const std::size_t end = path.find('/', start);
    const std::string name = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (name.empty() || name == "." || name == "..")
      Stop(kExitRefused, "empty, \".\" or \"..\" names are refused: " + path);
    names.push_back(name);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return names;
}

// Walks down from the folder through every name but the last; each must be a
// real folder. Answers the folder that holds the last name.
Fd OpenParent(Fd folder, const std::vector<std::string>& names, const std::string& path) {
  for (std::size_t i = 0; i + 1 < names.size(); ++i) {
    Fd next = OpenFolderAt(folder.get(), names[i].c_str());
    if (!next.ok()) {
      if (errno == ELOOP || errno == ENOTDIR) Stop(kExitRefused, "a symbolic link or file on the way: " + path);
      Stop(kExitFailed, SystemError(path));
    }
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

// Copies the item named in fromDir to toDir (a file, a folder with all it
// holds, or a link as a link), keeping permission bits. For moves across
// file systems.
bool CopyTree(int fromDir, const char* fromName, int toDir, const char* toName) {
  struct stat st{};
  if (fstatat(fromDir, fromName, &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
  if (S_ISLNK(st.st_mode)) {
    std::vector<char> target(static_cast<std::size_t>(st.st_size) + 2);
    const ssize_t n = readlinkat(fromDir, fromName, target.data(), target.size() - 1);
    if (n < 0) return false;
    target[static_cast<std::size_t>(n)] = '\0';
    return symlinkat(target.data(), toDir, toName) == 0;
  }
  if (S_ISDIR(st.st_mode)) {
    if (mkdirat(toDir, toName, 0700) != 0) return false;
    Fd from = OpenFolderAt(fromDir, fromName);
    Fd to = OpenFolderAt(toDir, toName);
    std::vector<std::string> entries;
    if (!from.ok() || !to.ok() || !ListEntries(from.get(), &entries)) return false;
    for (const std::string& entry : entries)
      if (!CopyTree(from.get(), entry.c_str(), to.get(), entry.c_str())) return false;
    return fchmod(to.get(), st.st_mode & 07777) == 0;
  }
  if (!S_ISREG(st.st_mode)) return false;
  Fd in(openat(fromDir, fromName, O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (!in.ok()) return false;
  Fd out(openat(toDir, toName, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!out.ok()) return false;
  std::vector<char> chunk(1 << 16);
  for (;;) {
    const ssize_t n = read(in.get(), chunk.data(), chunk.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    for (ssize_t done = 0; done < n;) {
      const ssize_t w = write(out.get(), chunk.data() + done, static_cast<std::size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) return false;
      done += w;
    }
  }
  return fchmod(out.get(), st.st_mode & 07777) == 0;
}

int DoRemove(const std::string& folder, const std::string& path) {
  const std::vector<std::string> names = NamesBelow(folder, path);
  Fd parent = OpenParent(OpenWorkFolder(folder), names, path);
  struct stat st{};
  if (!CheckItem(parent.get(), names.back(), path, &st)) return kExitDone;
  if (!RemoveTree(parent.get(), names.back().c_str())) Stop(kExitFailed, SystemError("cannot remove " + path));
  return kExitDone;
}

int DoMakeFolder(const std::string& folder, const std::string& path, const char* modeText) {
  long mode = -1;
  if (modeText != nullptr) {
    const std::size_t len = std::strlen(modeText);
    if (len == 0 || len > 4 || std::strspn(modeText, "01234567") != len) Stop(kExitUsage, "bad mode");
    mode = std::strtol(modeText, nullptr, 8);
  }
  const std::vector<std::string> names = NamesBelow(folder, path);
  Fd dir = OpenWorkFolder(folder);
  for (std::size_t i = 0; i < names.size(); ++i) {
    const bool last = i + 1 == names.size();
    if (mkdirat(dir.get(), names[i].c_str(), 0777) != 0 && errno != EEXIST)
      Stop(kExitFailed, SystemError("cannot create " + path));
    Fd next = OpenFolderAt(dir.get(), names[i].c_str());
    if (!next.ok()) {
      if (errno == ELOOP || errno == ENOTDIR) Stop(kExitRefused, "a symbolic link or file on the way: " + path);
      Stop(kExitFailed, SystemError(path));
    }
    if (last && mode >= 0 && fchmod(next.get(), static_cast<mode_t>(mode)) != 0)
      Stop(kExitFailed, SystemError("cannot set the mode of " + path));
    dir = std::move(next);
  }
  return kExitDone;
}

int DoMove(const std::string& sourceFolder, const std::string& source, const std::string& targetFolder,
           const std::string& target) {
  const std::vector<std::string> sourceNames = NamesBelow(sourceFolder, source);
  const std::vector<std::string> targetNames = NamesBelow(targetFolder, target);
  Fd sourceParent = OpenParent(OpenWorkFolder(sourceFolder), sourceNames, source);
  Fd targetParent = OpenParent(OpenWorkFolder(targetFolder), targetNames, target);
  struct stat st{};
  if (!CheckItem(sourceParent.get(), sourceNames.back(), source, &st))
    Stop(kExitFailed, "nothing to move at " + source);
  struct stat existing{};
  CheckItem(targetParent.get(), targetNames.back(), target, &existing);
  const char* from = sourceNames.back().c_str();
  const char* to = targetNames.back().c_str();
  if (renameat(sourceParent.get(), from, targetParent.get(), to) == 0) return kExitDone;
  if (errno != EXDEV) Stop(kExitFailed, SystemError("cannot move " + source + " to " + target));
  // Another file system: copy, then remove the source. A failed copy leaves
  // nothing at the target.
  if (!CopyTree(sourceParent.get(), from, targetParent.get(), to)) {
    const int err = errno;
    RemoveTree(targetParent.get(), to);
    errno = err;
    Stop(kExitFailed, SystemError("cannot copy " + source + " to " + target));
  }
  if (!RemoveTree(sourceParent.get(), from)) Stop(kExitFailed, SystemError("cannot remove " + source));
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
  Fd in(openat(fromDir, fromName, O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (!in.ok()) return false;
  Fd out(openat(toDir, toName, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!out.ok()) return false;
  std::vector<char> chunk(1 << 16);
  for (;;) {
    const ssize_t n = read(in.get(), chunk.data(), chunk.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    for (ssize_t done = 0; done < n;) {
      const ssize_t w = write(out.get(), chunk.data() + done, static_cast<std::size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) return false;
      done += w;
    }
  }
  const mode_t mode = (st.st_mode & 0111) != 0 ? 0755 : 0644;
  return fchmod(out.get(), mode) == 0 && fsync(out.get()) == 0;
}

int DoCopy(const std::string& sourceFolder, const std::string& source, const std::string& targetFolder,
           const std::string& target) {
  const std::vector<std::string> sourceNames = NamesBelow(sourceFolder, source);
  const std::vector<std::string> targetNames = NamesBelow(targetFolder, target);
  Fd sourceParent = OpenParent(OpenWorkFolder(sourceFolder), sourceNames, source);
  Fd targetParent = OpenParent(OpenWorkFolder(targetFolder), targetNames, target);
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
