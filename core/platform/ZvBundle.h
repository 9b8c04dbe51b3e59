// The plug-in's bundle folder, and the one reader of every file a bundle
// holds or keeps beside it.
//
// The plug-in is a bundle folder holding its shared library; its resources
// (message files, crop-mark files, icons, the icon document) live in the
// folder "Resources" inside it, and the plug-ins folder that holds the bundle
// holds its manuals, the extra sequences library and the system's page sizes
// beside it. The host hands the plug-in its bundle path when it loads it, and
// the plug-in's entry stores it here. The installer sets it to its own bundle
// folder instead, so the same lookups serve both builds; the installer reads
// the products it installs (their Info.plist, their files to check them)
// through the same reader.
//
// Every such file is read here, under the rule of the code beside it
// (ESafeFileRule::kCode of host/files/SafeFiles.h): the file and every folder
// on its way belong to this user or root and no other user may write them
// (mode bits, ACL entries, a group another user is in, another user's
// primary group); a sticky folder on the way is fine, as only an entry's
// owner may rename it there. The bytes come from the descriptor that passed,
// never from the path again. A file the rule refuses reads as missing, and
// the refusal is said on standard error once per file and run, naming the
// part refused and its owner ("pdfhost: the bundle file ... is not read:
// ... (owner nobody) is not used: ..."), so that a message table, icon or
// manual another user could have changed is never taken for the plug-in's.
#pragma once

#include <cstddef>
#include <string>

#include "host/files/SafeFiles.h"

// The plug-in's extension name, registered by the handshake; it also names
// what the plug-in registers with the host (notifications, file systems).
inline constexpr const char* kExtensionName = "VELM_VelmarFolidorPlus5";

// The bundle folder (UTF-8 path, no trailing "/"); empty until it is set.
extern std::string gPluginBundle;

// The folder inside the bundle that holds the resources ("<bundle>/Resources").
inline constexpr const char* kBundleResourceFolder = "Resources";

// The largest file the reader reads whole (the manuals are a few megabytes).
inline constexpr std::size_t kZvBundleMostBytes = 256u << 20;

// The path of the named resource ("<bundle>/Resources/NAME"), whether or not
// it exists, for ZvBundleReadFile and for messages; empty when the bundle is
// not set or the name is not a plain relative name (empty, absolute, or with
// an empty, "." or ".." part): a resource name never leaves the resources.
std::string ZvBundleResourceFile(const char* name);

// Reads the named resource whole into *bytes: true, or false when it is not
// there, not plain, larger than kZvBundleMostBytes or refused by the rule.
bool ZvBundleReadResource(const char* name, std::string* bytes);
// True when the named resource is there as a regular file and passes the
// rule (it is opened and checked, not read).
bool ZvBundleHasResource(const char* name);

// Reads a file of the bundle or beside it (a whole path) under the rule:
// true with the bytes, else false with the reason in *error when given (an
// errno, or a kSafeFile... reason of host/files/SafeFiles.h).
bool ZvBundleReadFile(const std::string& path, std::string* bytes, int* error = nullptr);

// Opens a regular file of the bundle or beside it for reading under the
// rule: the descriptor that passed, or -1 with the reason in *error.
int ZvBundleOpenFile(const std::string& path, int* error);
// Holds a folder of bundles or of a bundle (a plug-ins folder, the
// installer's products) walked under the rule: 0, or the reason.
int ZvBundleOpenFolder(const std::string& path, SSafeFolder* folder);
// The same for a file or folder below a folder held by ZvBundleOpenFolder;
// only the parts of path are walked.
int ZvBundleOpenFileAt(const SSafeFolder& folder, const std::string& path, int* error);
int ZvBundleOpenFolderAt(const SSafeFolder& folder, const std::string& path, SSafeFolder* held);
