// Copying plug-ins into place and moving them to the trash (see InstallerFiles.h).
#include "installer/InstallerFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>

#include "core/platform/ZvPlatformFiles.h"
#include "core/privileged/ZvPriv.h"
#include "core/privileged/ZvPrivRoots.h"
#include "host/files/SafeFiles.h"
#include "installer/InstallerBundles.h"
#include "installer/InstallerPlugins.h"

namespace {

bool Exists(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0;
}

std::string LastComponent(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A trash folder of the user's own: a folder, not a link, owned by the user.
bool OwnFolder(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid();
}

std::string InTop(const std::string& top, const std::string& name) {
  return top == "/" ? "/" + name : top + "/" + name;
}

// The folder of that name in a held folder, made (mode 0700) when missing:
// 0 with it held in *out, or the reason (ENOTDIR for something else there).
int HeldSubfolder(const SSafeFolder& in, const std::string& name, SSafeFolder* out) {
  int error = SafeFileMakeFolderAt(in, name, out);
  if (error == EEXIST) error = SafeFileOpenFolderAt(in, name, ESafeFileRule::kFolders, out);
  return error;
}

// The path as a file URL path: bytes outside the unreserved set are %XX.
std::string EscapedPath(const std::string& path) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : path) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '/' || c == '-' ||
        c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

std::string TrashInfoText(const std::string& source) {
  char date[32] = "";
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  if (localtime_r(&now, &local) != nullptr) std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &local);
  return "[Trash Info]\nPath=" + EscapedPath(source) + "\nDeletionDate=" + date + "\n";
}

}  // namespace

std::int32_t MakePluginFolder(const std::string& folder) {
  if (MacFolderExistsUtf8(folder.c_str())) return 0;
  // A new account may have no data folder yet: the user's own plug-in folder
  // lies below it, and the user (not the file helper) makes it.
  const std::string dataHome = ZvUserDataHome();
  if (!dataHome.empty() && folder.compare(0, dataHome.size() + 1, dataHome + "/") == 0) ZvCreateUserFolders(dataHome);
  // Plug-in folders hold code that the host loads: writable by their owner only.
  return MacPrivCheckedCreateDirectory(folder.c_str(), "755");
}

std::int32_t CopyOneFileByPath(const std::string& source, const std::string& folder) {
  if (const std::int32_t created = MakePluginFolder(folder); created != 0) return created;
  return MacPrivCheckedCopyToDirectory(source.c_str(), folder.c_str());
}

std::int32_t CopyPluginCollectionToPath(PluginCollection* collection, PluginGroup* group, const std::string& folder,
                                        int major, bool clearQuarantine) {
  MacPrivReset();
  if (!collection || !group) return 0;
  for (const PluginFile& f : collection->files) {
    if (f.group != group || !PluginCategoryCopiedForMajor(f.category, major)) continue;
    const std::int32_t result = CopyOneFileByPath(f.fullPath, folder);
    if (result != 0) return result;
    if (clearQuarantine) MacPrivRemoveQuarantine(JoinPathName(folder, f.fileName).c_str());
  }
  return 0;
}

STrashChoice ChooseTrashFolder(const STrashFacts& f) {
  if (!f.itemKnown) return {};
  if (f.homeKnown && f.home == f.item && !f.homeTrash.empty()) return {ETrashKind::kHome, f.homeTrash};
  if (f.top.empty() || f.top[0] != '/') return {};
  const std::string uid = std::to_string(f.uid);
  if (f.sharedTrash) return {ETrashKind::kSharedTop, InTop(f.top, ".Trash/" + uid)};
  return {ETrashKind::kOwnTop, InTop(f.top, ".Trash-" + uid)};
}

STrashFacts TrashFactsForPath(const std::string& path) {
  STrashFacts f;
  f.uid = static_cast<unsigned>(geteuid());
  if (path.empty() || path[0] != '/') return f;
  dev_t item{};
  f.itemKnown = ZvPrivDeviceOf(path, &item);
  f.item = static_cast<unsigned long>(item);
  f.homeTrash = JoinPathName(ZvUserDataHome(), "Trash");
  dev_t home{};
  f.homeKnown = ZvPrivDeviceOf(f.homeTrash, &home);
  f.home = static_cast<unsigned long>(home);
  f.top = ZvPrivMountTop(path);
  f.sharedTrash = !f.top.empty() && ZvPrivSharedTrashUsable(f.top);
  return f;
}

std::string GetTrashPathForPath(const std::string& path) {
  STrashFacts facts = TrashFactsForPath(path);
  STrashChoice choice = ChooseTrashFolder(facts);
  if (choice.kind == ETrashKind::kSharedTop) {
    // The user's folder in the shared trash, made by the user; when that
    // cannot be, the disk's trash of the user's own.
    if (const int made = SafeFileMakeFolder(choice.folder, kSafeFileMakeAlone); made == 0 || made == EEXIST) {
      if (OwnFolder(choice.folder)) return choice.folder;
    }
    facts.sharedTrash = false;
    choice = ChooseTrashFolder(facts);
  }
  if (choice.kind == ETrashKind::kOwnTop) {
    struct stat st {};
    if (lstat(choice.folder.c_str(), &st) == 0 && !OwnFolder(choice.folder)) return {};
  }
  return choice.folder;
}

std::int32_t MoveOneFileByPath(const std::string& source, const std::string& trash) {
  const std::string name = LastComponent(source);
  const std::string files = JoinPathName(trash, "files");
  // A fresh account has no data folder yet: the home trash is made with its
  // parents. A trash at the top of a disk of root's is made by the helper,
  // for the user, when the user may not make it.
  struct stat st {};
  if (lstat(trash.c_str(), &st) != 0) {
    ZvCreateUserFolders(trash);
    if (lstat(trash.c_str(), &st) != 0 && (errno == EACCES || errno == ENOENT)) {
      const std::int32_t made = MacPrivCheckedCreateDirectory(files.c_str(), "700");
      if (made != 0) return made;
    }
  }
  // From here on the trash is held: its folders, the record and the move
  // reach the folder that was checked, whatever is swapped on its path.
  SSafeFolder held;
  if (SafeFileOpenFolder(trash, ESafeFileRule::kFolders, &held) != 0 || ::fstat(held.fd.get(), &st) != 0 ||
      !S_ISDIR(st.st_mode) || st.st_uid != geteuid())
    return lstat(trash.c_str(), &st) == 0 ? kInstallerNoWritePermission : ENOENT;
  SSafeFolder filesHeld;
  SSafeFolder infoHeld;
  int error = HeldSubfolder(held, "files", &filesHeld);
  if (error == 0) error = HeldSubfolder(held, "info", &infoHeld);
  if (error != 0) return error == EEXIST ? ENOTDIR : error > 0 ? error : EACCES;
  // The reservation is made as the user, so two removals of the same name
  // never share one record.
  const std::string infoName = name + ".trashinfo";
  int openError = 0;
  const int fd = SafeFileOpenTrustedRegularAt(infoHeld, infoName, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, &openError);
  if (fd < 0) return openError == EEXIST ? kInstallerTrashDuplicate : openError > 0 ? openError : EACCES;
  const std::string text = TrashInfoText(source);
  bool written = SafeFileWriteAll(fd, text.data(), text.size()) == 0;
  written = close(fd) == 0 && written;
  std::int32_t result = 0;
  if (!written) {
    result = EIO;
  } else {
    // The item is moved from the folder that holds it, never over a name
    // already in the trash.
    std::string from = source;
    while (from.size() > 1 && from.back() == '/') from.pop_back();
    const std::size_t slash = from.rfind('/');
    SSafeFolder sourceFolder;
    int moved = slash == std::string::npos ? ENOENT
                                           : SafeFileOpenFolder(slash == 0 ? "/" : from.substr(0, slash),
                                                                ESafeFileRule::kFolders, &sourceFolder);
    if (moved == 0) moved = SafeFileRenameAt(sourceFolder, name, filesHeld, name, kSafeFileNoReplace);
    if (moved == EEXIST) {
      result = kInstallerTrashDuplicate;
    } else if (moved != 0) {
      result = moved == EACCES || moved == EPERM ? kInstallerNoWritePermission : moved > 0 ? moved : EACCES;
      if (result == kInstallerNoWritePermission) result = MacPrivCheckedMoveToDirectory(source.c_str(), files.c_str());
    }
  }
  if (result != 0) SafeFileRemoveAt(infoHeld, infoName);
  return result;
}

std::int32_t MovePluginCollectionToPath(PluginCollection* collection, PluginGroup* group, const std::string& trash,
                                        bool skipMissing) {
  MacPrivReset();
  if (!collection || !group) return 0;
  for (const PluginFile& f : collection->files) {
    if (f.group != group) continue;
    if (skipMissing && !Exists(f.fullPath)) continue;
    const std::int32_t result = MoveOneFileByPath(f.fullPath, trash);
    if (result != 0) return result;
  }
  return 0;
}
