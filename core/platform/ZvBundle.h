// The plug-in's bundle folder and the resources inside it.
//
// The plug-in is a bundle folder holding its shared library; its resources
// (message files, crop-mark files, icons) live in the folder "Resources"
// inside it. The host hands the plug-in its bundle path when it loads it, and
// the plug-in's entry stores it here. The installer sets it to its own
// resource folder's parent instead, so the same lookups serve both builds.
#pragma once

#include <cstddef>
#include <string>

// The plug-in's extension name, registered by the handshake; it also names
// what the plug-in registers with the host (notifications, file systems).
inline constexpr const char* kExtensionName = "VELM_VelmarFolidorPlus5";

// The bundle folder (UTF-8 path, no trailing "/"); empty until it is set.
extern std::string gPluginBundle;

// The folder inside the bundle that holds the resources ("<bundle>/Resources").
inline constexpr const char* kBundleResourceFolder = "Resources";

// 1 with the path of the named resource of the bundle in the buffer (cut to
// size - 1); 0 when the bundle is not set, the name is not a plain relative
// name (empty, absolute, or with a "." or ".." part) or no such file exists.
int MacGetBundleResourceFileName(const char* name, char* buffer, std::size_t size);

// The path of the named resource, or the empty text as above.
std::string ZvBundleResourcePath(const char* name);
