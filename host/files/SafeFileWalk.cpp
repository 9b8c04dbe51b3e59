// The walk: a path one part at a time from a held folder, each part decided
// on from the descriptor just opened (see SafeFiles.h).
#include "host/files/SafeFileWalk.h"

#include <pwd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

// The last part a walk of this thread refused, with its owner; the last
// name found too long, with its file system's limit.
thread_local std::string gRefusedPath;
thread_local uid_t gRefusedOwner = 0;
thread_local std::string gRefusedWhy;
thread_local std::string gLongName;
thread_local long gLongNameLimit = 0;

std::string UserName(uid_t uid) {
  const long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> text(size > 0 ? static_cast<std::size_t>(size) : 16384);
  struct passwd entry {};
  struct passwd* found = nullptr;
  while (::getpwuid_r(uid, &entry, text.data(), text.size(), &found) == ERANGE && text.size() < (1u << 20))
    text.resize(text.size() * 2);
  return found != nullptr && found->pw_name != nullptr ? found->pw_name : "user " + std::to_string(uid);
}

// Code may be reached through a part: closed to others, except a folder on
// the way that is sticky and trusted (only an entry's owner renames it).
bool TrustedForCode(int fd, const struct stat& info, bool last) {
  if (safefiles::ClosedToOthers(fd, info)) return true;
  return !last && S_ISDIR(info.st_mode) && (info.st_mode & S_ISVTX) != 0 && SafeFileOwnerTrusted(info.st_uid);
}

// Why an item is not closed to others, right after ClosedToOthers said so:
// its owner, or the writer found.
std::string NotClosedBecause(const struct stat& info) {
  if (!SafeFileOwnerTrusted(info.st_uid)) return "it is neither this user's nor root's";
  return safefiles::LastWriter();
}

// Why a link is not followed, right after MayFollowLink said so: its owner,
// or that of the folder holding it, or the writer found for that folder.
std::string LinkRefusedBecause(const struct stat& link, const struct stat& folder) {
  if (!SafeFileOwnerTrusted(link.st_uid)) return "it is neither this user's nor root's";
  if (!SafeFileOwnerTrusted(folder.st_uid)) return "the folder that holds it is neither this user's nor root's";
  return "the folder that holds it is open to others: " + safefiles::LastWriter();
}

// A folder that another user made in a shared folder: not this user's, nor
// the shared folder's owner's.
bool FolderOfOtherInShared(const struct stat& item, int holderFd, const struct stat& holder) {
  return item.st_uid != ::geteuid() && item.st_uid != holder.st_uid && safefiles::SharedSticky(holderFd, holder);
}

std::string WorkingFolder() {
  std::unique_ptr<char, decltype(&std::free)> cwd(::getcwd(nullptr, 0), &std::free);
  return cwd ? std::string(cwd.get()) : std::string();
}

// The parts of a path text, the first last (the walk pops from the back).
void PushParts(const std::string& text, std::vector<std::string>* rest) {
  std::vector<std::string> parts;
  std::size_t from = 0;
  while (from <= text.size()) {
    const std::size_t slash = std::min(text.find('/', from), text.size());
    if (slash > from) parts.push_back(text.substr(from, slash - from));
    from = slash + 1;
  }
  rest->insert(rest->end(), parts.rbegin(), parts.rend());
}

// The text of a link read through its own descriptor (the link that was
// checked, whatever now bears its name).
int ReadLinkText(int linkFd, const struct stat& info, std::string* text) {
  std::vector<char> bytes(static_cast<std::size_t>(std::max<off_t>(info.st_size, 0)) + 2);
  for (;;) {
    const ssize_t n = ::readlinkat(linkFd, "", bytes.data(), bytes.size());
    if (n < 0) return errno;
    if (static_cast<std::size_t>(n) < bytes.size()) {
      text->assign(bytes.data(), static_cast<std::size_t>(n));
      return 0;
    }
    if (bytes.size() > (1u << 20)) return ENAMETOOLONG;
    bytes.resize(bytes.size() * 2);
  }
}

struct Walker {
  ESafeFileRule rule;
  SafeFileFd folder;  // where the walk is
  struct stat folderInfo {};
  std::string text;  // its path, for messages ("" is "/")

  int Refuse(const std::string& part, uid_t owner, int reason, const std::string& why = std::string()) const {
    safefiles::NoteRefused(part.empty() ? "/" : part, owner, why);
    return reason;
  }

  // A part the rule of code refuses, with its owner or the writer found.
  int RefuseForCode(const std::string& part, const struct stat& info) const {
    return Refuse(part, info.st_uid, kSafeFileNotTrusted, NotClosedBecause(info));
  }

  int ToRoot() {
    folder.reset(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!folder.valid() || ::fstat(folder.get(), &folderInfo) != 0) return errno;
    text.clear();
    if (rule == ESafeFileRule::kCode && !TrustedForCode(folder.get(), folderInfo, false))
      return RefuseForCode("/", folderInfo);
    return 0;
  }

  // The checks of a folder the walk enters (or ends on), given the folder
  // that holds it.
  int CheckFolder(int fd, const struct stat& info, int holderFd, const struct stat& holder, bool last,
                  const std::string& where) const {
    if (rule == ESafeFileRule::kFolders && FolderOfOtherInShared(info, holderFd, holder))
      return Refuse(where, info.st_uid, kSafeFileFolderOfOther);
    if (rule == ESafeFileRule::kCode && !TrustedForCode(fd, info, last)) return RefuseForCode(where, info);
    return 0;
  }

  // "..": the folder that holds the one the walk is in now, checked as any
  // folder entered (its own holder found the same way).
  int Up(bool last) {
    SafeFileFd up(::openat(folder.get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
    struct stat info {};
    if (!up.valid() || ::fstat(up.get(), &info) != 0) return errno;
    const std::size_t slash = text.rfind('/');
    const std::string where = slash == std::string::npos ? std::string() : text.substr(0, slash);
    if (info.st_dev == folderInfo.st_dev && info.st_ino == folderInfo.st_ino) return 0;  // "/" stays "/"
    if (rule == ESafeFileRule::kFolders || rule == ESafeFileRule::kCode) {
      SafeFileFd holder(::openat(up.get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
      struct stat holderInfo {};
      if (!holder.valid() || ::fstat(holder.get(), &holderInfo) != 0) return errno;
      if (const int refused = CheckFolder(up.get(), info, holder.get(), holderInfo, last, where); refused != 0)
        return refused;
    }
    folder = std::move(up);
    folderInfo = info;
    text = where;
    return 0;
  }
};

}  // namespace

namespace safefiles {

void NoteRefused(const std::string& path, uid_t owner, const std::string& why) {
  gRefusedPath = path;
  gRefusedOwner = owner;
  gRefusedWhy = why;
}

std::string RefusedWhy() { return gRefusedWhy; }

void NoteLongName(const std::string& name, int folderFd) {
  gLongName = name;
  errno = 0;
  const long limit = ::fpathconf(folderFd, _PC_NAME_MAX);
  gLongNameLimit = limit > 0 ? limit : NAME_MAX;
}

int FailedOn(int folderFd, const std::string& name) {
  const int error = errno != 0 ? errno : EIO;
  if (error == ENAMETOOLONG) NoteLongName(name, folderFd);
  return error;
}

int Duplicate(int fd) { return ::fcntl(fd, F_DUPFD_CLOEXEC, 0); }

std::string Below(const std::string& folder, const std::string& name) {
  if (folder.empty() || folder == "/") return "/" + name;
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

int Walk(const SSafeFolder* start, const std::string& path, ESafeFileRule rule, bool followLast, SWalkEnd* end) {
  *end = SWalkEnd{};
  gLongName.clear();  // a name too long is said of the walk that found it
  if (path.empty()) return ENOENT;
  Walker walker{rule, SafeFileFd(), {}, std::string()};
  std::vector<std::string> rest;  // the parts still to walk, the next one last
  if (path[0] == '/' || start == nullptr) {
    if (const int error = walker.ToRoot(); error != 0) return error;
    if (path[0] != '/') {
      // From the working folder as it is now, every part of it walked too.
      const std::string here = WorkingFolder();
      if (here.empty()) return errno != 0 ? errno : ENOENT;
      PushParts(path, &rest);
      PushParts(here, &rest);
    } else {
      PushParts(path, &rest);
    }
  } else {
    walker.folder.reset(Duplicate(start->fd.get()));
    if (!walker.folder.valid() || ::fstat(walker.folder.get(), &walker.folderInfo) != 0) return errno;
    walker.text = start->path == "/" ? std::string() : start->path;
    while (!walker.text.empty() && walker.text.back() == '/') walker.text.pop_back();
    PushParts(path, &rest);
  }
  const bool follows = rule == ESafeFileRule::kAny;  // the system follows the links itself
  int links = 0;
  while (!rest.empty()) {
    const std::string part = rest.back();
    rest.pop_back();
    const bool last = rest.empty();
    if (part == ".") {
      if (last && rule == ESafeFileRule::kCode && !TrustedForCode(walker.folder.get(), walker.folderInfo, true))
        return walker.RefuseForCode(walker.text, walker.folderInfo);
      continue;
    }
    if (part == "..") {
      if (const int error = walker.Up(last); error != 0) return error;
      continue;
    }
    const std::string where = walker.text + "/" + part;
    const int openFlags = O_PATH | O_CLOEXEC | (follows && (!last || followLast) ? 0 : O_NOFOLLOW);
    SafeFileFd item(::openat(walker.folder.get(), part.c_str(), openFlags));
    struct stat info {};
    if (!item.valid()) {
      const int error = FailedOn(walker.folder.get(), part);
      if (last && error == ENOENT) {
        end->folder.fd = std::move(walker.folder);
        end->folder.path = walker.text.empty() ? "/" : walker.text;
        end->name = part;
        return 0;
      }
      return error;
    }
    if (::fstat(item.get(), &info) != 0) return errno;
    if (S_ISLNK(info.st_mode) && (!last || followLast)) {
      if (!follows && !MayFollowLink(info, walker.folder.get(), walker.folderInfo))
        return walker.Refuse(where, info.st_uid, kSafeFileLinkRefused, LinkRefusedBecause(info, walker.folderInfo));
      if (++links > kMostLinks) return ELOOP;
      std::string target;
      if (const int error = ReadLinkText(item.get(), info, &target); error != 0) return error;
      if (target.empty()) return ENOENT;
      if (target[0] == '/') {
        if (const int error = walker.ToRoot(); error != 0) return error;
      }
      // A link to "/" leaves nothing to walk: the walk ends on the root
      // folder itself, below.
      PushParts(target, &rest);
      continue;
    }
    if (S_ISDIR(info.st_mode)) {
      if (const int refused = walker.CheckFolder(item.get(), info, walker.folder.get(), walker.folderInfo, last, where);
          refused != 0)
        return refused;
    } else if (!last) {
      return ENOTDIR;
    } else if (rule == ESafeFileRule::kCode && !S_ISLNK(info.st_mode) && !TrustedForCode(item.get(), info, true)) {
      return walker.RefuseForCode(where, info);
    }
    if (last) {
      end->folder.fd = std::move(walker.folder);
      end->folder.path = walker.text.empty() ? "/" : walker.text;
      end->name = part;
      end->item = std::move(item);
      end->info = info;
      return 0;
    }
    walker.folder = std::move(item);
    walker.folderInfo = info;
    walker.text = where;
  }
  // The path ended on a folder reached by "." or "..": that folder itself.
  end->item.reset(Duplicate(walker.folder.get()));
  if (!end->item.valid()) return errno;
  end->info = walker.folderInfo;
  end->folder.fd = std::move(walker.folder);
  end->folder.path = walker.text.empty() ? "/" : walker.text;
  end->name = ".";
  return 0;
}

int OpenWalked(const SSafeFolder* start, const std::string& path, ESafeFileRule rule, int flags, mode_t mode,
               int* error) {
  const bool noFollow = (flags & O_NOFOLLOW) != 0;
  for (int attempt = 0; attempt < 8; ++attempt) {
    SWalkEnd end;
    if (const int reason = Walk(start, path, rule, !noFollow, &end); reason != 0) {
      *error = reason;
      return -1;
    }
    if (end.item.valid() && (flags & (O_CREAT | O_EXCL)) == (O_CREAT | O_EXCL)) {
      *error = EEXIST;  // whatever is there, a link too, as open(2) says it
      return -1;
    }
    if (end.item.valid() && S_ISLNK(end.info.st_mode)) {
      // Asked not to follow a link at the last part, as open(2) says it.
      *error = ELOOP;
      return -1;
    }
    if (!end.item.valid() && (flags & O_CREAT) == 0) {
      *error = ENOENT;
      return -1;
    }
    if ((flags & O_PATH) != 0 && end.item.valid()) return end.item.release();
    const int openFlags = flags | O_CLOEXEC | (rule == ESafeFileRule::kAny ? 0 : O_NOFOLLOW);
    const int fd = ::openat(end.folder.fd.get(), end.name.c_str(), openFlags, mode);
    if (fd < 0) {
      // A link put at the name after the walk looked: walked again.
      if (errno == ELOOP && !noFollow && rule != ESafeFileRule::kAny) continue;
      *error = FailedOn(end.folder.fd.get(), end.name);
      return -1;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
      *error = errno;
      ::close(fd);
      return -1;
    }
    // The file the walk looked at, not one put in its place since.
    if (end.item.valid() && (info.st_dev != end.info.st_dev || info.st_ino != end.info.st_ino)) {
      ::close(fd);
      continue;
    }
    return fd;
  }
  *error = kSafeFileChanged;
  return -1;
}

bool MayFollowLink(const struct stat& link, int folderFd, const struct stat& folder) {
  if (!SafeFileOwnerTrusted(link.st_uid)) return false;
  if (ClosedToOthers(folderFd, folder)) return true;
  // In a sticky folder only the link's owner may rename or remove it: this
  // user's own link there is this user's choice.
  return (folder.st_mode & S_ISVTX) != 0 && link.st_uid == ::geteuid();
}

}  // namespace safefiles

std::string SafeFileRefusedPart() {
  if (gRefusedPath.empty()) return std::string();
  return gRefusedPath + " (owner " + UserName(gRefusedOwner) + ")";
}

void SafeFileNoteRefused(const std::string& path, uid_t owner, const std::string& why) {
  safefiles::NoteRefused(path, owner, why);
}

std::string SafeFileLongName() { return gLongName; }

long SafeFileLongNameLimit() { return gLongNameLimit; }
