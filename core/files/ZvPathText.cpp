// Path texts (see ZvPathText.h).
#include "core/files/ZvPathText.h"

#include <strings.h>

#include <cstring>
#include <string_view>

#include "core/platform/ZvBufferText.h"
#include "core/platform/ZvBundle.h"

// Cuts path texts at a slash or a dot, and removes known endings from plug-in names. The splitters
// take null as empty text and drop the slash they cut at: "/a/b.pdf" gives "/a" and "b.pdf". The
// plug-in's own path is read from gPluginBundle at each call, so the answer depends on that being
// filled first.
void SplitPathName(const char* path, char* folder, std::size_t folderSize, char* name, std::size_t nameSize) {
  const std::string_view p = path ? path : "";
  const std::size_t slash = p.rfind('/');
  if (slash == std::string_view::npos) {
    ZvCopyTextToBuffer(folder, folderSize, "");
    ZvCopyTextToBuffer(name, nameSize, p);
    return;
  }
  ZvCopyTextToBuffer(folder, folderSize, p.substr(0, slash));
  ZvCopyTextToBuffer(name, nameSize, p.substr(slash + 1));
}

void SplitFileNameAndType(const char* name, std::string* base, std::string* type) {
  const std::string_view n = name ? name : "";
  const std::size_t slash = n.rfind('/');
  const std::size_t dot = n.rfind('.');
  // A dot before the last slash belongs to a folder: "a.b/c" has its dot at 1 and slash at 3, so
  // the type is empty.
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) {
    *base = n;
    type->clear();
    return;
  }
  *base = n.substr(0, dot);
  *type = n.substr(dot);
}

std::string FirstComponentOfDIPath(const char* path) {
  std::string_view p = path ? path : "";
  if (!p.empty() && p.front() == '/') p.remove_prefix(1);
  // "/Disk/a.pdf" gives "Disk"; without a further slash, find answers npos and the rest is taken
  // whole.
  return std::string(p.substr(0, p.find('/')));
}

void StripPluginFileName(std::string* name) {
  if (name == nullptr) return;
  // One pass in this order: "Tool xb.acroplugin" becomes "Tool", but "Tool.acroplugin xb" loses
  // only " xb".
  for (const char* ending : {".acroplugin", " xb", " ub", " osx", " os9"}) {
    const std::size_t endingLength = std::strlen(ending);
    if (name->size() >= endingLength && strcasecmp(name->c_str() + name->size() - endingLength, ending) == 0)
      name->resize(name->size() - endingLength);
  }
}

bool PluginFileNameUTF8POSIXNative(std::string* path) {
  *path = gPluginBundle.empty() ? "???" : gPluginBundle;
  return !gPluginBundle.empty();
}

bool PluginFileNameUtf8(std::string* path) { return PluginFileNameUTF8POSIXNative(path); }
