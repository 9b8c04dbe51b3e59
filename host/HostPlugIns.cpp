// Plug-in loading: open each bundle's shared library, call its entry with the
// Core table, run the handshake and the plug-in's initialisation. A plug-in
// that lacks a table, refuses the handshake or fails to initialise is not
// loaded, and the reason is reported. Code is loaded only from folders,
// bundles and libraries that no other user could have put there or change
// (SafeFileOpenTrusted); what is skipped is named with its owner.
#include <dlfcn.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <set>

#include "HostControl.h"
#include "host/files/SafeFiles.h"
#include "HostImpl.h"
#include "api/PlugInEntry.h"

namespace fs = std::filesystem;

namespace zvhost {

bool HostLoadPlugIn(const std::string& bundlePath, LoadedPlugIn* out, std::string* reason, bool* shortOfMemory) {
  const fs::path bundle(bundlePath);
  const fs::path library = bundle / (bundle.filename().string() + ".so");
  std::error_code ec;
  if (!fs::is_regular_file(library, ec)) {
    *reason = "no plug-in library " + library.string();
    return false;
  }
  for (const std::string& part : {bundle.string(), library.string()}) {
    int refused = 0;
    const SafeFileFd checked(SafeFileOpenTrusted(part, &refused));
    if (!checked.valid()) {
      *reason = "skipped, " + SafeFileErrorText(refused);
      return false;
    }
  }
  errno = 0;
  void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const int cause = errno;
    const char* text = dlerror();
    const std::string err = text != nullptr ? text : "";
    // The loader maps each segment of the library; under an address-space
    // limit that fails with ENOMEM ("failed to map segment").
    const char* const kShort[] = {"failed to map segment", "Cannot allocate memory", "cannot allocate memory"};
    const bool shortMemory = cause == ENOMEM || std::any_of(std::begin(kShort), std::end(kShort), [&](const char* t) {
                               return err.find(t) != std::string::npos;
                             });
    if (shortMemory) {
      if (shortOfMemory != nullptr) *shortOfMemory = true;
      *reason = std::string(HostOutOfMemoryText()) + ": " + library.string() + " could not be mapped (" + err + ")";
    } else {
      *reason = "cannot open " + library.string() + ": " + (err.empty() ? "unknown error" : err);
    }
    return false;
  }
  auto closeOnFailure = [&](const std::string& why) {
    *reason = why;
    dlclose(handle);
    return false;
  };
  auto entry = reinterpret_cast<PlugInMainProc>(dlsym(handle, kPlugInMainSymbol));
  if (entry == nullptr) return closeOnFailure(library.string() + " has no plug-in entry");

  PlugInLoadRecord load{};
  load.version = kPlugInLoadRecordVersion;
  load.coreHFT = HostCoreTable();
  const std::string bundleText = bundle.string();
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
    out->bundlePath = bundleText;
    out->libraryPath = library.string();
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
  for (const std::string& folder : folders) {
    std::error_code ec;
    if (optional && !fs::is_directory(folder, ec)) continue;
    int refused = 0;
    if (!SafeFileFd(SafeFileOpenTrusted(folder, &refused)).valid()) {
      // A refusal of the rule names the part and its owner; a folder that
      // cannot be opened says why.
      if (report)
        report->push_back((refused > 0 ? "cannot read the plug-ins folder " + folder + ": "
                                       : "the plug-ins folder " + folder + " was skipped: ") +
                          SafeFileErrorText(refused));
      continue;
    }
    std::vector<fs::path> bundles;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
      if (entry.is_directory(ec)) bundles.push_back(entry.path());
    }
    if (ec && report) report->push_back("cannot read the plug-ins folder " + folder + ": " + ec.message());
    std::sort(bundles.begin(), bundles.end());
    for (const auto& bundle : bundles) {
      const std::string name = bundle.filename().string();
      if (!seen.insert(name).second) {
        if (report) report->push_back(bundle.string() + ": skipped, a bundle of that name was loaded before");
        continue;
      }
      LoadedPlugIn plugin;
      std::string reason;
      if (HostLoadPlugIn(bundle.string(), &plugin, &reason, shortOfMemory)) {
        loaded.push_back(std::move(plugin));
      } else if (report) {
        report->push_back(name + ": " + reason);
      }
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
