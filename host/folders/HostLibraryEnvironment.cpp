// The environment the libraries read, held to the rule of code (see
// HostLibraryEnvironment.h).
#include "host/folders/HostLibraryEnvironment.h"

#include <fontconfig/fontconfig.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <functional>

#include "host/files/SafeFiles.h"
#include "host/folders/HostFolders.h"

namespace {

// clang-format off
const std::vector<SLibraryVariable> kVariables = {
    // The home and the XDG base folders first: what is read below them is
    // decided on the folders kept. Every library reads the home: fontconfig
    // (~/.fonts, ~/.fonts.conf, ~/.fontconfig), Qt (through the XDG folders),
    // the X libraries (~/.Xauthority, ~/.Xdefaults, ~/.icons).
    {"HOME", ELibraryVariable::kHome, false},
    {"XDG_CONFIG_HOME", ELibraryVariable::kBaseFolder, false},  // fontconfig/, QtProject/qtlogging.ini, QtProject.conf
    {"XDG_DATA_HOME", ELibraryVariable::kBaseFolder, false},    // fonts/, icons/
    {"XDG_CACHE_HOME", ELibraryVariable::kBaseFolder, false},   // fontconfig's caches
    {"XDG_STATE_HOME", ELibraryVariable::kBaseFolder, false},
    {"XDG_RUNTIME_DIR", ELibraryVariable::kBaseFolder, false},  // Qt, D-Bus
    {"XDG_CONFIG_DIRS", ELibraryVariable::kBaseFolder, true},   // QtProject/qtlogging.ini
    {"XDG_DATA_DIRS", ELibraryVariable::kBaseFolder, true},     // fonts/, icons/, mime/
    // Code: Qt's plug-ins of every kind from the subfolders it lists
    // (platforms/, imageformats/, platformthemes/, iconengines/,
    // platforminputcontexts/, generic/, xcbglintegrations/ ...).
    {"QT_PLUGIN_PATH", ELibraryVariable::kCodeFolders, true},
    {"QT_QPA_PLATFORM_PLUGIN_PATH", ELibraryVariable::kCodeFolders, false},
    {"QT_QPA_PLATFORMTHEME", ELibraryVariable::kNotForRoot, false},  // a theme may load a toolkit and its modules
    // Data.
    {"QT_QPA_FONTDIR", ELibraryVariable::kDataFolders, false},     // Qt's fonts where it does not use fontconfig
    {"QT_LOGGING_CONF", ELibraryVariable::kFile, false},           // Qt's logging rules
    {"FONTCONFIG_FILE", ELibraryVariable::kFile, false},           // fontconfig's configuration
    {"FONTCONFIG_PATH", ELibraryVariable::kDataFolders, true},     // the folders of its configuration
    {"FONTCONFIG_SYSROOT", ELibraryVariable::kDataFolders, false}, // a root in front of every path
    {"XAUTHORITY", ELibraryVariable::kFile, false},                // the X display's key
    {"XCOMPOSEFILE", ELibraryVariable::kFile, false},              // the keyboard library's compose sequences
    {"XCURSOR_PATH", ELibraryVariable::kDataFolders, true},        // the X cursor library's themes
};
// clang-format on

// The folders of a variable's value: a list, ":" between them, or one.
std::vector<std::string> EntriesOf(const std::string& value, bool list) {
  if (!list) return {value};
  std::vector<std::string> entries;
  std::size_t start = 0;
  while (start <= value.size()) {
    std::size_t end = value.find(':', start);
    if (end == std::string::npos) end = value.size();
    entries.push_back(value.substr(start, end - start));
    start = end + 1;
  }
  return entries;
}

std::string Why(int error) { return error == ENOENT ? std::string("it does not exist") : SafeFileErrorText(error); }

// 0 when the folder and everything below it pass, else the reason.
int CheckWholeFolder(const std::string& path) {
  SSafeFolder held;
  if (const int error = SafeFileOpenFolder(path, ESafeFileRule::kCode, &held); error != 0) return error;
  return SafeFileCheckTrustedTree(held);
}

// 0 when the item passes as a library's item: a folder whole, a regular
// file; ENOENT when it does not exist.
int CheckItem(const std::string& path) {
  int error = 0;
  const SafeFileFd item(SafeFileOpenAny(path, ESafeFileRule::kCode, O_PATH, &error));
  if (!item.valid()) return error == ENOTDIR ? ENOENT : error;
  struct stat info {};
  if (::fstat(item.get(), &info) != 0) return errno;
  if (S_ISDIR(info.st_mode)) return CheckWholeFolder(path);
  if (S_ISREG(info.st_mode)) return 0;
  SafeFileNoteRefused(path, info.st_uid, "it is not a regular file");
  return kSafeFileNotTrusted;
}

// 0 when the folder passes at its top; a folder that does not exist passes
// when the nearest folder above it that exists does (only this user or root
// could make it there).
int CheckBaseFolder(const std::string& path) {
  SSafeFolder held;
  int error = SafeFileOpenFolder(path, ESafeFileRule::kCode, &held);
  std::string above = path;
  while (error == ENOENT || error == ENOTDIR) {
    while (above.size() > 1 && above.back() == '/') above.pop_back();
    const std::size_t slash = above.rfind('/');
    if (slash == std::string::npos) return ENOENT;
    above = slash == 0 ? "/" : above.substr(0, slash);
    error = SafeFileOpenFolder(above, ESafeFileRule::kCode, &held);
    if (above == "/" && (error == ENOENT || error == ENOTDIR)) return error;
  }
  return error;
}

// The account's own home from the password database; empty when none.
std::string AccountHome() {
  std::vector<char> text(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwuid_r(::geteuid(), &entry, text.data(), text.size(), &found) != 0 || found == nullptr ||
      found->pw_dir == nullptr || found->pw_dir[0] != '/')
    return {};
  return found->pw_dir;
}

class Holder {
 public:
  Holder(const char* program, std::vector<std::string>* said) : program_(program), said_(said) {}

  // Says on standard error, once, that the value of a variable (or a
  // library's item) is ignored, and why.
  void Tell(const std::string& name, const std::string& item, const std::string& why) {
    const std::string text = program_ + ": " + name + ": " + item + " is ignored: " + why;
    std::fprintf(stderr, "%s\n", text.c_str());
    if (said_ != nullptr) said_->push_back(text);
  }
  void Say(const std::string& name, const std::string& item, int error, const std::string& after = std::string()) {
    Tell(name, item, Why(error) + after);
  }

  // Gives the libraries another value (null: none) and notes it for the
  // program's own folders.
  static void Give(const char* name, const char* original, const char* value) {
    HostNoteLibraryValue(name, original, value);
    if (value == nullptr) ::unsetenv(name);
    else ::setenv(name, value, 1);
  }

  // Keeps the entries of the variable that pass the check.
  void HoldEntries(const SLibraryVariable& variable, const std::function<int(const std::string&)>& check) {
    const char* value = std::getenv(variable.name);
    if (value == nullptr) return;
    const std::string original = value;
    std::string kept;
    bool dropped = false;
    for (const std::string& entry : EntriesOf(original, variable.list)) {
      if (entry.empty()) continue;  // the libraries pass empty entries by too
      if (const int error = check(entry); error != 0) {
        Say(variable.name, entry, error);
        dropped = true;
        continue;
      }
      kept += (kept.empty() ? "" : ":") + entry;
    }
    if (dropped) Give(variable.name, original.c_str(), kept.empty() ? nullptr : kept.c_str());
  }

  void HoldHome(const SLibraryVariable& variable) {
    const char* value = std::getenv(variable.name);
    if (value == nullptr || *value == '\0') return;
    const std::string original = value;
    const int error = CheckBaseFolder(original);
    if (error == 0) return;
    const std::string account = AccountHome();
    if (!account.empty() && account != original && CheckBaseFolder(account) == 0) {
      Say(variable.name, original, error, " (the libraries take the account's home, " + account + ")");
      Give(variable.name, original.c_str(), account.c_str());
      return;
    }
    Say(variable.name, original, error);
    Give(variable.name, original.c_str(), nullptr);
  }

  void HoldForRoot(const SLibraryVariable& variable) {
    const char* value = std::getenv(variable.name);
    if (value == nullptr || *value == '\0' || ::geteuid() != 0) return;
    const std::string original = value;
    Tell(variable.name, original,
         "run as root, Qt loads no platform theme (a theme may load a toolkit with modules that its own variables "
         "name)");
    Give(variable.name, original.c_str(), nullptr);
  }

  // Run as root, Qt chooses no theme by the desktop's name: the names a
  // desktop session gives (as Qt reads them) are named once when set.
  bool ThemeFromDesktop() {
    if (::geteuid() != 0) return true;
    for (const char* name :
         {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID"}) {
      const char* value = std::getenv(name);
      if (value == nullptr || *value == '\0') continue;
      Tell(name, value, "run as root, Qt takes no platform theme from the desktop");
      return false;
    }
    return true;
  }

  // fontconfig's folders and files below the home and the XDG folders kept:
  // each must pass whole, or fontconfig reads nothing of the home.
  void HoldFontsOfTheHome() {
    const auto folderOr = [](const char* name, const std::string& home, const char* below) {
      const char* value = std::getenv(name);
      if (value != nullptr && *value != '\0') return std::string(value);
      return home.empty() ? std::string() : home + below;
    };
    const char* homeValue = std::getenv("HOME");
    const std::string home = homeValue != nullptr ? homeValue : "";
    std::vector<std::string> items;
    if (!home.empty())
      for (const char* name : {"/.fonts", "/.fonts.conf", "/.fonts.conf.d", "/.fontconfig"})
        items.push_back(home + name);
    if (const std::string config = folderOr("XDG_CONFIG_HOME", home, "/.config"); !config.empty())
      items.push_back(config + "/fontconfig");
    if (const std::string data = folderOr("XDG_DATA_HOME", home, "/.local/share"); !data.empty())
      items.push_back(data + "/fonts");
    if (const std::string cache = folderOr("XDG_CACHE_HOME", home, "/.cache"); !cache.empty())
      items.push_back(cache + "/fontconfig");
    if (const char* dirs = std::getenv("XDG_DATA_DIRS"))
      for (const std::string& entry : EntriesOf(dirs, true))
        if (!entry.empty()) items.push_back(entry + "/fonts");
    bool refused = false;
    for (const std::string& item : items) {
      const int error = CheckItem(item);
      if (error == 0 || error == ENOENT) continue;
      Say("fontconfig", item, error, " (fontconfig reads no folder or file of the home)");
      refused = true;
    }
    if (refused) FcConfigEnableHome(FcFalse);
  }

 private:
  std::string program_;
  std::vector<std::string>* said_;
};

}  // namespace

const std::vector<SLibraryVariable>& HostLibraryVariables() { return kVariables; }

SHeldLibraryEnvironment HostHoldLibraryEnvironment(const char* program, std::vector<std::string>* said) {
  Holder holder(program, said);
  SHeldLibraryEnvironment held;
  for (const SLibraryVariable& variable : kVariables) {
    switch (variable.kind) {
      case ELibraryVariable::kHome: holder.HoldHome(variable); break;
      case ELibraryVariable::kBaseFolder: holder.HoldEntries(variable, CheckBaseFolder); break;
      case ELibraryVariable::kCodeFolders:
      case ELibraryVariable::kDataFolders: holder.HoldEntries(variable, CheckWholeFolder); break;
      case ELibraryVariable::kFile: holder.HoldEntries(variable, CheckItem); break;
      case ELibraryVariable::kNotForRoot: holder.HoldForRoot(variable); break;
    }
  }
  holder.HoldFontsOfTheHome();
  held.themeFromDesktop = holder.ThemeFromDesktop();
  return held;
}
