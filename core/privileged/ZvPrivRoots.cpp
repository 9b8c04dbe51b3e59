// The allowed folders of privileged file operations and the path rule (see
// ZvPrivRoots.h). Uses only the standard library, POSIX and pdfhost's folder
// rules: the helper program links it.
#include "core/privileged/ZvPrivRoots.h"

#include <sys/stat.h>

#include "host/folders/HostFolders.h"

std::string ZvPrivRootPath(const SZvPrivRoot& root) {
  return root.base == "/" ? "/" + root.below : root.base + "/" + root.below;
}

std::vector<SZvPrivRoot> ZvPrivAllowedRoots(const std::string& systemPrefix, const SZvPrivAccount& account) {
  std::vector<SZvPrivRoot> roots;
  std::string dataHome = account.dataHome;
  while (dataHome.size() > 1 && dataHome.back() == '/') dataHome.pop_back();
  if (ZvPrivPathBelowTopLevel(dataHome)) {
    roots.push_back({dataHome, "pdfhost/plug_ins", account.uid, account.gid});
    // The user's trash: an installed bundle the user cannot move there
    // alone (a folder of all users) is moved there by the helper.
    roots.push_back({dataHome, "Trash", account.uid, account.gid, true});
  }
  std::vector<std::string> systemData;
  if (!systemPrefix.empty()) {
    systemData = {systemPrefix + "/usr/local/share", systemPrefix + "/usr/share"};
  } else if (ZvPrivPathBelowTopLevel(account.systemData) && HostFolderChangedOnlyBy(account.systemData, 0)) {
    systemData = {account.systemData};
  }
  const std::string uid = std::to_string(static_cast<unsigned long>(account.uid));
  for (const std::string& data : systemData) {
    roots.push_back({data, "pdfhost/plug_ins", 0, 0});
    roots.push_back({data, "Velmar", 0, 0});
    // Removing from there when the user's own trash lies on another disk:
    // the user's trash at the top of this one, which only root may make.
    const std::string top = ZvPrivMountTop(data);
    if (top.empty() || top[0] != '/') continue;
    roots.push_back({top, ".Trash-" + uid, account.uid, account.gid, true, false});
    if (ZvPrivSharedTrashUsable(top))
      roots.push_back({top == "/" ? "/.Trash" : top + "/.Trash", uid, account.uid, account.gid, true, false});
  }
  return roots;
}

bool ZvPrivPathBelowTopLevel(const std::string& given) {
  std::string path = given;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  if (path.size() < 2 || path[0] != '/') return false;
  int names = 0;
  std::size_t start = 1;
  for (;;) {
    const std::size_t end = path.find('/', start);
    const std::string name = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (name.empty() || name == "." || name == "..") return false;
    ++names;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return names >= 2;
}

std::string ZvPrivMountTop(const std::string& path) {
  if (path.empty() || path[0] != '/') return {};
  dev_t device{};
  std::string top;
  if (!ZvPrivDeviceOf(path, &device, &top)) return {};
  while (top != "/") {
    const std::size_t slash = top.rfind('/');
    const std::string parent = slash == 0 ? "/" : top.substr(0, slash);
    struct stat st {};
    if (stat(parent.c_str(), &st) != 0 || st.st_dev != device) break;
    top = parent;
  }
  return top;
}

bool ZvPrivDeviceOf(std::string path, dev_t* device, std::string* existing) {
  for (;;) {
    struct stat st {};
    if (stat(path.c_str(), &st) == 0) {
      *device = st.st_dev;
      if (existing) *existing = path;
      return true;
    }
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos || path == "/") return false;
    path = slash == 0 ? "/" : path.substr(0, slash);
  }
}

bool ZvPrivSharedTrashUsable(const std::string& top) {
  struct stat st {};
  const std::string shared = top == "/" ? "/.Trash" : top + "/.Trash";
  return lstat(shared.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX) != 0;
}
