// The plug-in's bundle folder and resource lookup (see ZvBundle.h).
#include "core/platform/ZvBundle.h"

#include <filesystem>

#include "core/platform/ZvBufferText.h"

namespace fs = std::filesystem;

std::string gPluginBundle;

std::string ZvBundleResourcePath(const char* name) {
  if (name == nullptr || *name == '\0' || gPluginBundle.empty()) return std::string();
  const fs::path relative(name);
  if (relative.is_absolute()) return std::string();
  // A resource name never leaves the resource folder.
  for (const fs::path& part : relative)
    if (part == "." || part == ".." || part.empty()) return std::string();
  const fs::path full = fs::path(gPluginBundle) / kBundleResourceFolder / relative;
  std::error_code ec;
  if (!fs::exists(full, ec)) return std::string();
  return full.string();
}

int MacGetBundleResourceFileName(const char* name, char* buffer, std::size_t size) {
  const std::string path = ZvBundleResourcePath(name);
  if (path.empty()) return 0;
  ZvCopyTextToBuffer(buffer, size, path);
  return 1;
}
