// The check of shipped files against the list compiled into the installer
// (see InstallerShipped.h).
#include "installer/InstallerShipped.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <map>

#include "core/platform/ZvBundle.h"
#include "installer/InstallerBundles.h"

namespace {

// The list the build wrote: {"relative/path", "digest"}, one a line.
const std::vector<InstallerShippedFile> kBuiltShippedFiles = {
#include "installer/ShippedFiles.inc"
};

struct ShippedState {
  bool useBuilt = true;
  std::vector<InstallerShippedFile> files;
};

ShippedState& State() {
  static ShippedState state;
  return state;
}

// Walks the item named relative in the held folder of the products (every
// part under the rule of code: nothing another user could change is taken
// for a shipped file); records every regular file's relative path in *seen.
// False at the first file that is unlisted, altered, refused, or neither a
// regular file nor a folder.
bool Walk(const SSafeFolder& products, const std::string& relative, const std::map<std::string, std::string>& listed,
          std::vector<std::string>* seen, std::string* offending) {
  struct stat st {};
  int error = 0;
  const SafeFileFd item(ZvBundleOpenFileAt(products, relative, &error));
  if (!item.valid() || ::fstat(item.get(), &st) != 0 || (!S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode))) {
    *offending = relative;
    return false;
  }
  if (S_ISREG(st.st_mode)) {
    const auto it = listed.find(relative);
    if (it == listed.end() || InstallerFileSha256Of(item.get()) != it->second) {
      *offending = relative;
      return false;
    }
    seen->push_back(relative);
    return true;
  }
  SSafeFolder folder;
  std::vector<std::string> names;
  if (ZvBundleOpenFolderAt(products, relative, &folder) != 0 || SafeFileListFolder(folder, &names) != 0) {
    *offending = relative;
    return false;
  }
  std::sort(names.begin(), names.end());
  for (const std::string& name : names)
    if (!Walk(products, relative + "/" + name, listed, seen, offending)) return false;
  return true;
}

}  // namespace

const std::vector<InstallerShippedFile>& InstallerShippedFiles() {
  return State().useBuilt ? kBuiltShippedFiles : State().files;
}

void InstallerSetShippedFilesForTesting(const std::vector<InstallerShippedFile>& files, bool useBuilt) {
  State().files = files;
  State().useBuilt = useBuilt;
}

bool InstallerCheckShippedItem(const std::string& folder, const std::string& name, std::string* offending) {
  std::map<std::string, std::string> listed;
  for (const InstallerShippedFile& f : InstallerShippedFiles()) listed[f.path] = f.sha256;
  std::vector<std::string> seen;
  std::string bad = name;
  SSafeFolder products;
  if (ZvBundleOpenFolder(folder, &products) != 0 || !Walk(products, name, listed, &seen, &bad)) {
    if (offending) *offending = bad;
    return false;
  }
  // A listed file that is missing means the item was altered too.
  for (const auto& [path, digest] : listed) {
    const bool below = path == name || path.compare(0, name.size() + 1, name + "/") == 0;
    if (below && std::find(seen.begin(), seen.end(), path) == seen.end()) {
      if (offending) *offending = path;
      return false;
    }
  }
  return true;
}
