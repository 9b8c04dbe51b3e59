// pdfhost's plug-in folders (see ZvHostFolders.h).
#include "core/platform/ZvHostFolders.h"

#include "core/platform/ZvPlatformFiles.h"

namespace {

// Joins path strings without touching the disk. The user's and system's data folders gain
// "/pdfhost/plug_ins", while the program's folder gains just "/plug_ins": "/opt/x" gives
// "/opt/x/plug_ins".
std::string PlugInsBelow(const std::string& dataFolder) {
  return dataFolder + "/" + kZvHostProgramName + "/" + kZvHostPlugInFolderName;
}

}  // namespace

std::string ZvHostUserPlugInFolder() { return PlugInsBelow(ZvUserDataHome()); }

std::string ZvHostSystemPlugInFolder() { return PlugInsBelow(ZvSystemAppSupportDir()); }

std::vector<std::string> ZvHostPlugInFolders(const std::string& programFolder) {
  return {programFolder + "/" + kZvHostPlugInFolderName, ZvHostUserPlugInFolder(), ZvHostSystemPlugInFolder()};
}
