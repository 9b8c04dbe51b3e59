// A folder and everything below it under the rule of code (see SafeFiles.h):
// the check that decides whether a library may be given a folder it will
// list and read on its own (Qt's plug-in folders, fontconfig's folders).
#include <set>
#include <utility>
#include <vector>

#include "host/files/SafeFileWalk.h"

namespace {

// What an item that is neither a folder nor a regular file is, in words.
std::string KindOf(mode_t mode) {
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  return "neither a file nor a folder";
}

}  // namespace

int SafeFileCheckTrustedTree(const SSafeFolder& top) {
  // Folders still to list, and every folder met (by device and inode), so
  // that a link back up the tree is listed once and the walk ends.
  std::vector<SSafeFolder> pending;
  std::set<std::pair<dev_t, ino_t>> met;
  struct stat info {};
  if (::fstat(top.fd.get(), &info) != 0) return errno;
  met.insert({info.st_dev, info.st_ino});
  SSafeFolder first;
  first.fd.reset(safefiles::Duplicate(top.fd.get()));
  if (!first.fd.valid()) return errno;
  first.path = top.path;
  pending.push_back(std::move(first));
  while (!pending.empty()) {
    const SSafeFolder folder = std::move(pending.back());
    pending.pop_back();
    std::vector<std::string> names;
    if (const int error = SafeFileListFolder(folder, &names); error != 0) return error;
    for (const std::string& name : names) {
      // Each entry walked as code is walked: its owner and writers, a link
      // followed under the link rule and its target held to the same. The
      // walk opens nothing but O_PATH, so a FIFO or device is never opened.
      safefiles::SWalkEnd end;
      if (const int error = safefiles::Walk(&folder, name, ESafeFileRule::kCode, true, &end); error != 0) return error;
      if (!end.item.valid()) continue;  // gone meanwhile
      const std::string where = safefiles::Below(folder.path, name);
      if (S_ISDIR(end.info.st_mode)) {
        if (!met.insert({end.info.st_dev, end.info.st_ino}).second) continue;
        SSafeFolder inner;
        inner.fd = std::move(end.item);
        inner.path = where;
        pending.push_back(std::move(inner));
      } else if (!S_ISREG(end.info.st_mode)) {
        // A library listing the folder would open it: a FIFO waits for a
        // writer for ever, a device may be read without end.
        safefiles::NoteRefused(where, end.info.st_uid, "it is " + KindOf(end.info.st_mode) + ", not a file or folder");
        return kSafeFileNotTrusted;
      }
    }
  }
  return 0;
}
