// Plug-in loading: open each bundle's shared library, call its entry with the
// Core table, run the handshake and the plug-in's initialisation. A plug-in
// that lacks a table, refuses the handshake or fails to initialise is not
// loaded, and the reason is reported. Code is loaded only from folders,
// bundles and libraries that no other user could have put there or change:
// each plug-ins folder is held and listed as it was checked (the rule of
// code, host/files/SafeFiles.h), each bundle is held below it, and the
// library is mapped from the descriptor that passed the rule
// ("/proc/self/fd/N"), never by its path again. What is skipped is named
// with its owner.
//
// A plug-in is one thing, whatever its bundle is named: its library is
// known by its file (device and inode: a hard link or a second name of one
// file) and the plug-in by the extension name its handshake gives. A second
// copy (a copy of the bundle under another name, a link to the same
// library) is named and not loaded: a plug-in initialised twice would add
// its menus and file systems twice.
#include <dlfcn.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "HostControl.h"
#include "host/files/SafeFiles.h"
#include "HostImpl.h"
#include "api/PlugInEntry.h"

namespace zvhost {

namespace {

std::function<void(const std::string&)>& AfterLibraryChecked() {
  static std::function<void(const std::string&)> hook;
  return hook;
}

// The descriptors of every library mapped, kept open to the end of the
// process. The dynamic loader takes a name it has mapped before for the
// library mapped then: were a descriptor closed, the next library opened
// would get its number, and "/proc/self/fd/N" would hand back the first
// library instead of mapping the second. A library closed again may stay
// mapped (C++ code with unique symbols cannot be unloaded), so its
// descriptor stays too.
std::vector<SafeFileFd>& MappedLibraryDescriptors() {
  static std::vector<SafeFileFd> held;
  return held;
}

// Why a part of code was not opened: a refusal of the rule names the part
// and its owner; anything else says what could not be opened.
std::string NotOpened(const std::string& path, int error) {
  if (error > 0) return "cannot open " + path + ": " + SafeFileErrorText(error);
  return "skipped, " + SafeFileErrorText(error);
}

// The plug-ins loaded so far by one load of folders: their libraries by file
// and their extension names, each with the bundle the plug-in was loaded
// from (for a library that turned out to hold a plug-in loaded before, that
// plug-in's bundle).
struct SLoadedIdentities {
  std::map<std::pair<dev_t, ino_t>, std::string> libraries;
  std::map<std::string, std::string> extensions;
};

// Loads the plug-in of a bundle held under the rule of code: its library
// NAME.so is opened below it under the same rule and mapped from that
// descriptor. With identities, a library or extension name loaded before is
// refused, naming the bundle it was loaded from.
bool LoadHeldBundle(const SSafeFolder& bundle, const std::string& name, LoadedPlugIn* out, std::string* reason,
                    bool* shortOfMemory, SLoadedIdentities* identities = nullptr) {
  const std::string library = bundle.path + "/" + name + ".so";
  int error = 0;
  SafeFileFd code(SafeFileOpenTrustedAt(bundle, name + ".so", &error));
  struct stat info {};
  if (!code.valid() && (error == ENOENT || error == ENOTDIR || error == EISDIR)) {
    *reason = "no plug-in library " + library;
    return false;
  }
  if (!code.valid()) {
    *reason = NotOpened(library, error);
    return false;
  }
  if (::fstat(code.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
    *reason = "no plug-in library " + library;
    return false;
  }
  const std::pair<dev_t, ino_t> file{info.st_dev, info.st_ino};
  if (identities != nullptr) {
    if (const auto seen = identities->libraries.find(file); seen != identities->libraries.end()) {
      *reason = "skipped, its library " + library + " holds the plug-in loaded from " + seen->second;
      return false;
    }
  }
  if (AfterLibraryChecked()) AfterLibraryChecked()(library);
  // The loader maps the very file that passed: the descriptor's name in
  // /proc is that file, whatever now bears the library's name.
  const std::string checked = "/proc/self/fd/" + std::to_string(code.get());
  errno = 0;
  void* handle = dlopen(checked.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const int cause = errno;
    const char* text = dlerror();
    std::string err = text != nullptr ? text : "";
    if (const std::size_t at = err.find(checked); at != std::string::npos) err.replace(at, checked.size(), library);
    // The loader maps each segment of the library; under an address-space
    // limit that fails with ENOMEM ("failed to map segment").
    const char* const kShort[] = {"failed to map segment", "Cannot allocate memory", "cannot allocate memory"};
    const bool shortMemory = cause == ENOMEM || std::any_of(std::begin(kShort), std::end(kShort), [&](const char* t) {
                               return err.find(t) != std::string::npos;
                             });
    if (shortMemory) {
      if (shortOfMemory != nullptr) *shortOfMemory = true;
      *reason = std::string(HostOutOfMemoryText()) + ": " + library + " could not be mapped (" + err + ")";
    } else {
      *reason = "cannot open " + library + ": " + (err.empty() ? "unknown error" : err);
    }
    return false;
  }
  MappedLibraryDescriptors().push_back(std::move(code));
  // The dynamic loader answers a file it has mapped with the library mapped
  // then, whatever the name: a second name of this file is never mapped anew.
  if (identities != nullptr) identities->libraries[file] = bundle.path;
  auto closeOnFailure = [&](const std::string& why) {
    *reason = why;
    dlclose(handle);
    return false;
  };
  auto entry = reinterpret_cast<PlugInMainProc>(dlsym(handle, kPlugInMainSymbol));
  if (entry == nullptr) return closeOnFailure(library + " has no plug-in entry");

  PlugInLoadRecord load{};
  load.version = kPlugInLoadRecordVersion;
  load.coreHFT = HostCoreTable();
  const std::string bundleText = bundle.path;
  load.bundlePath = bundleText.c_str();
  try {
    if (!entry(&load)) {
      load.missingTable[sizeof load.missingTable - 1] = '\0';
      if (load.missingTable[0] != '\0')
        return closeOnFailure(std::string("the host lacks the table ") + load.missingTable);
      return closeOnFailure("the plug-in refused to load");
    }
    if (load.handshake == nullptr) return closeOnFailure("the plug-in gave no handshake");

    PIHandshakeRecord hs{};
    hs.size = sizeof hs;
    hs.extensionName = ASAtomNull;
    if (!load.handshake(kHandshakeVersion2, &hs)) return closeOnFailure("the handshake failed");
    const char* name = ASAtomGetString(hs.extensionName);
    out->extensionName = name ? name : "";
    if (identities != nullptr) {
      if (const auto seen = identities->extensions.find(out->extensionName); seen != identities->extensions.end()) {
        // Another name of this library is the same copy: named with the
        // bundle the plug-in runs from, not this one, which loads nothing.
        identities->libraries[file] = seen->second;
        return closeOnFailure("skipped, the plug-in " + out->extensionName + " was loaded from " + seen->second);
      }
      identities->extensions[out->extensionName] = bundleText;
    }
    out->bundlePath = bundleText;
    out->libraryPath = library;
    out->library = handle;
    out->unloadProc = hs.unloadCallback;
    if (hs.initCallback != nullptr && !reinterpret_cast<PIInitProc>(hs.initCallback)()) {
      // A plug-in whose initialisation failed stays in memory (it may have
      // registered callbacks) but counts as not loaded.
      *reason = "the plug-in " + out->extensionName + " failed to initialise";
      return false;
    }
  } catch (const HostException& e) {
    char text[256];
    ASGetErrorString(e.code(), text, sizeof text);
    return closeOnFailure(std::string("the plug-in raised an error while loading: ") + text);
  }
  return true;
}

}  // namespace

void HostSetAfterLibraryCheckedForTesting(std::function<void(const std::string& library)> hook) {
  AfterLibraryChecked() = std::move(hook);
}

bool HostLoadPlugIn(const std::string& bundlePath, LoadedPlugIn* out, std::string* reason, bool* shortOfMemory) {
  std::string path = bundlePath;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  const std::string name = path.substr(path.rfind('/') + 1);
  SSafeFolder bundle;
  if (const int error = SafeFileOpenFolder(path, ESafeFileRule::kCode, &bundle); error != 0) {
    *reason = NotOpened(path, error);
    return false;
  }
  return LoadHeldBundle(bundle, name, out, reason, shortOfMemory);
}

std::vector<LoadedPlugIn> HostLoadPlugIns(const std::string& folder, std::vector<std::string>* report) {
  return HostLoadPlugInsFromFolders({folder}, report, false);
}

std::vector<LoadedPlugIn> HostLoadPlugInsFromFolders(const std::vector<std::string>& folders,
                                                     std::vector<std::string>* report, bool optional,
                                                     bool* shortOfMemory) {
  std::vector<LoadedPlugIn> loaded;
  // Bundle names met in an earlier folder; the first folder that holds a
  // name wins, so a user's copy never loads beside the one next to pdfhost.
  std::set<std::string> seen;
  // The plug-ins loaded, by library file and extension name: a copy under
  // another bundle name is not loaded a second time.
  SLoadedIdentities identities;
  for (const std::string& folder : folders) {
    // The folder is held as it was checked and listed through that
    // descriptor: a folder swapped in after the check is never read.
    SSafeFolder held;
    const int refused = SafeFileOpenFolder(folder, ESafeFileRule::kCode, &held);
    if (optional && (refused == ENOENT || refused == ENOTDIR)) continue;
    std::vector<std::string> names;
    const int unlisted = refused != 0 ? refused : SafeFileListFolder(held, &names);
    if (unlisted != 0) {
      // A refusal of the rule names the part and its owner; a folder that
      // cannot be opened says why.
      if (report)
        report->push_back((unlisted > 0 ? "cannot read the plug-ins folder " + folder + ": "
                                        : "the plug-ins folder " + folder + " was skipped: ") +
                          SafeFileErrorText(unlisted));
      continue;
    }
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
      // Bundles are folders (or links to them); files beside them (the
      // manuals, the file helper) are not bundles.
      struct stat entry {};
      if (SafeFileStatAt(held, name, &entry) != 0 || !(S_ISDIR(entry.st_mode) || S_ISLNK(entry.st_mode))) continue;
      SSafeFolder bundle;
      const int error = SafeFileOpenFolderAt(held, name, ESafeFileRule::kCode, &bundle);
      if (error == ENOTDIR || error == ENOENT) continue;  // a link to a file, or gone
      const std::string shown = held.path + "/" + name;
      if (!seen.insert(name).second) {
        if (report) report->push_back(shown + ": skipped, a bundle of that name was loaded before");
        continue;
      }
      LoadedPlugIn plugin;
      std::string reason;
      if (error != 0) {
        reason = NotOpened(shown, error);
      } else if (LoadHeldBundle(bundle, name, &plugin, &reason, shortOfMemory, &identities)) {
        loaded.push_back(std::move(plugin));
        continue;
      }
      if (report) report->push_back(name + ": " + reason);
    }
  }
  return loaded;
}

void HostUnloadPlugIns(std::vector<LoadedPlugIn>& plugins) {
  for (auto it = plugins.rbegin(); it != plugins.rend(); ++it) {
    if (it->unloadProc == nullptr) continue;
    // An exception out of a plug-in's unload must not end the host's exit
    // with an abort: it is reported and the next plug-in is unloaded.
    try {
      reinterpret_cast<PIUnloadProc>(it->unloadProc)();
    } catch (const HostException& e) {
      char text[256];
      ASGetErrorString(e.code(), text, sizeof text);
      std::fprintf(stderr, "pdfhost: unloading a plug-in failed: %s\n", text);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "pdfhost: unloading a plug-in failed: %s\n", e.what());
    }
  }
  plugins.clear();
}

}  // namespace zvhost
