// Small queries on bundles and paths for the installer: Info.plist strings
// of a bundle folder, its package type and creator, the system language and
// joining paths.
//
// A bundle here is a folder holding "Info.plist", an XML property list whose
// top-level dictionary maps keys to strings. Results go into the caller's
// buffer, cut to size - 1 bytes. Bundle files are read through the bundles'
// one reader (core/platform/ZvBundle.h), under the rule of their code: one
// another user could have changed reads as missing.
#pragma once

#include <cstddef>
#include <string>

// The value of key in the bundle's Info.plist when it is a string; empty when
// the bundle, the list or the key is missing or the value is no string.
std::string InstallerPListString(const std::string& bundlePath, const char* key);
// The same into a buffer: 1 when found, else 0 with an empty buffer.
bool GetStringFromBundlePathPList(const char* path, const char* key, char* buffer, std::size_t size);

// The bundle's package type ("CFBundlePackageType") and creator
// ("CFBundleSignature"), four characters each. 0 when the path is no bundle
// (no Info.plist, or it names neither); a missing one of the two is "????".
int GetFinderInfoIfBundleFromBundlePath(const char* path, std::string* type, std::string* creator);

// The first of the user's preferred languages, cut at the first "_" and the
// first "-" ("zh_Hans-CN" gives "zh"). Returns 1.
int GetSystemLanguage(char* buffer, std::size_t size);

// folder, then "/" unless folder is empty or already ends with "/", then name.
std::string JoinPathName(const std::string& folder, const std::string& name);
int JoinPathName(const char* folder, const char* name, char* out, std::size_t size);

// 1 when text contains "reader", "Reader" or "READER".
int IsReader(const char* text);

// The SHA-256 digest of a file's bytes as 64 lower-case hexadecimal digits;
// empty when the file cannot be read (or the rule of code refuses it).
std::string InstallerFileSha256(const std::string& path);
// The same of the bytes an open descriptor reads from where it stands.
std::string InstallerFileSha256Of(int fd);
