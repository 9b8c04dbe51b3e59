// The allowed folders of privileged file operations and the path rule (see
// ZvPrivRoots.h). Uses only the standard library: the helper program links it.
#include "core/privileged/ZvPrivRoots.h"

std::string ZvPrivRootPath(const SZvPrivRoot& root) { return root.base + "/" + root.below; }

std::vector<SZvPrivRoot> ZvPrivAllowedRoots(const std::string& systemPrefix, const SZvPrivAccount& account) {
  std::vector<SZvPrivRoot> roots;
  std::string dataHome = account.dataHome;
  while (dataHome.size() > 1 && dataHome.back() == '/') dataHome.pop_back();
  if (ZvPrivPathBelowTopLevel(dataHome)) {
    roots.push_back({dataHome, "pdfhost/plug_ins", account.uid, account.gid});
    // The user's trash: an installed bundle the user cannot move there
    // alone (a folder of all users) is moved there by the helper.
    roots.push_back({dataHome, "Trash", account.uid, account.gid});
  }
  for (const char* data : {"/usr/local/share", "/usr/share"}) {
    roots.push_back({systemPrefix + data, "pdfhost/plug_ins", 0, 0});
    roots.push_back({systemPrefix + data, "Velmar", 0, 0});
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
