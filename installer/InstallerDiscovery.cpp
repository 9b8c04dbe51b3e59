// Finding and classifying pdfhost installations (see InstallerDiscovery.h).
#include "installer/InstallerDiscovery.h"

#include <dirent.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "core/messages/MessageTable.h"
#include "host/folders/HostFolders.h"
#include "core/platform/ZvProcess.h"
#include "core/text/Utf8.h"
#include "core/text/Utf8Cut.h"
#include "installer/InstallerBundles.h"
#include "installer/InstallerUi.h"

namespace {

std::vector<AcrobatInstance>& Instances() {
  static std::vector<AcrobatInstance> list;
  return list;
}

std::string& BundleOverride() {
  static std::string path;
  return path;
}

std::string RealPath(const std::string& path) {
  char* real = realpath(path.c_str(), nullptr);
  if (real == nullptr) return {};
  std::string text(real);
  free(real);
  return text;
}

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string LastComponent(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

unsigned& SystemFolderOwner() {
  static unsigned owner = 0;
  return owner;
}

// The two records of one program, the user's first (number 1 after both
// were put at the head), each named by the program's version and path so
// that two programs are told apart. The record for all users only when its
// folder is one the privileged helper works in: a system data folder that
// only root can change.
void PutAtHead(const AcrobatInstance& base) {
  const std::string program = base.name + " " + FormatAcrobatVersion(base) + " (" + base.bundlePath + ")";
  auto& list = Instances();
  if (HostFolderChangedOnlyBy(HostSystemDataFolder(), SystemFolderOwner())) {
    AcrobatInstance all = base;
    all.forAllUsers = true;
    all.pluginFolder = HostSystemPlugInFolder();
    all.name = FormatSystemMessage("installer.target.allusers", {program.c_str()});
    list.insert(list.begin(), all);
  }
  AcrobatInstance user = base;
  user.pluginFolder = HostUserPlugInFolder();
  user.name = FormatSystemMessage("installer.target.thisuser", {program.c_str()});
  list.insert(list.begin(), user);
}

AcrobatInstance NewRecord(const std::string& path) {
  AcrobatInstance r;
  r.bundlePath = path;
  r.folder = FolderOf(path);
  r.name = LastComponent(path);
  return r;
}

// One discovered program: skipped when unreadable, known, or filtered out.
void Consider(const std::string& candidate) {
  struct stat st {};
  if (stat(candidate.c_str(), &st) != 0) return;
  const std::string path = RealPath(candidate);
  if (path.empty() || AcrobatInstanceForBundlePath(path) != nullptr || IsReader(path.c_str())) return;
  AcrobatInstance r = NewRecord(path);
  if (r.folder.find("/Volumes/Data/Applications/") != std::string::npos || r.folder.find("Helper") != std::string::npos)
    return;
  if (ClassifyAcrobat(&r, nullptr)) PutAtHead(r);
}

// How long a pdfhost may take to say its version, and how much it may say.
constexpr int kVersionTimeoutMs = 10000;
constexpr std::size_t kVersionOutputBytes = 4096;

}  // namespace

bool ParsePdfhostVersion(const std::string& output, int* major, int* minor, int* patch) {
  const std::string line = output.substr(0, output.find('\n'));
  const std::string prefix = std::string(kHostProgramName) + " ";
  if (line.compare(0, prefix.size(), prefix) != 0) return false;
  const std::string version = line.substr(prefix.size());
  if (version.empty() || version[0] < '0' || version[0] > '9') return false;
  int numbers[3] = {0, 0, 0};
  // "%d.%d.%d": missing numbers are 0; the major at most 99 (it is kept in
  // two binary-coded decimal digits), minor and patch up to 9 digits.
  std::size_t i = 0;
  for (int n = 0; n < 3; ++n) {
    std::size_t digits = 0;
    while (i < version.size() && version[i] >= '0' && version[i] <= '9') {
      if (++digits > (n == 0 ? 2u : 9u)) return false;
      numbers[n] = numbers[n] * 10 + (version[i++] - '0');
    }
    if (digits == 0) return false;
    if (i == version.size() || version[i] != '.') break;
    ++i;
  }
  if (i < version.size() && version[i] != ' ' && version[i] != '\r') return false;
  *major = numbers[0];
  *minor = numbers[1];
  *patch = numbers[2];
  return true;
}

std::string GetAppBundleName() {
  if (!BundleOverride().empty()) return BundleOverride();
  return FolderOf(RealPath("/proc/self/exe"));
}

void InstallerSetAppBundleName(const std::string& path) { BundleOverride() = path; }

void ClearAcrobatInstances() { Instances().clear(); }

void InstallerSetSystemFolderOwnerForTesting(unsigned owner) { SystemFolderOwner() = owner; }

void LoadAcrobatInstances() {
  const std::string bundle = GetAppBundleName();
  if (!bundle.empty()) Consider(JoinPathName(FolderOf(bundle), kHostProgramName));
  const char* pathVariable = std::getenv("PATH");
  const std::string folders = pathVariable ? pathVariable : "";
  std::size_t start = 0;
  while (start <= folders.size()) {
    std::size_t end = folders.find(':', start);
    if (end == std::string::npos) end = folders.size();
    const std::string folder = folders.substr(start, end - start);
    // Only absolute folders: a relative one would depend on where the
    // installer was started.
    if (!folder.empty() && folder[0] == '/') Consider(JoinPathName(folder, kHostProgramName));
    start = end + 1;
  }
}

int NumberAcrobatInstances() { return static_cast<int>(Instances().size()); }

AcrobatInstance* NthAcrobatInstance(int n) {
  auto& list = Instances();
  const std::size_t index = n < 2 ? 0 : static_cast<std::size_t>(n - 1);
  return index < list.size() ? &list[index] : nullptr;
}

AcrobatInstance* AcrobatInstanceForBundlePath(const std::string& path) {
  for (AcrobatInstance& r : Instances())
    if (r.bundlePath == path) return &r;
  return nullptr;
}

int ClassifyAcrobat(AcrobatInstance* record, std::string* details) {
  struct stat st {};
  const bool program = stat(record->bundlePath.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
                       access(record->bundlePath.c_str(), X_OK) == 0 &&
                       LastComponent(record->bundlePath) == kHostProgramName;
  if (!program) {
    if (details) *details = "Type or creator unknown";
    return 0;
  }
  // The program says its version itself: run as it is found (its own path,
  // no shell), briefly, and with its output kept short.
  std::string output;
  int status = -1;
  if (!ZvRunProgramForOutput({record->bundlePath, "--version"}, kVersionOutputBytes, kVersionTimeoutMs, &output,
                             &status) ||
      status != 0) {
    if (details) *details = "No version from --version";
    return 0;
  }
  int major = 0, minor = 0, patch = 0;
  if (!ParsePdfhostVersion(output, &major, &minor, &patch) || major == 0) {
    if (details) {
      std::string shown = output.substr(0, output.find('\n'));
      shown = UTF8Cut(std::move(shown), 100);
      *details = "Parse version (" + shown + ") fail";
    }
    return 0;
  }
  record->major = (major / 10) * 16 + major % 10;
  record->minor = minor;
  record->patch = patch;
  return 1;
}

int UserSelectedAcrobatBundlePath(const char* path) {
  const std::string p = path ? path : "";
  struct stat st {};
  if (p.empty() || stat(p.c_str(), &st) != 0) {
    const int cause = errno;
    // The cause is named: a path that is not UTF-8 text (the file panels
    // hand such bytes on as replacement characters, which name no file), or
    // the system's reason.
    constexpr char kReplacement[] = "\xEF\xBF\xBD";
    const bool notText =
        !p.empty() && (ValidUTF8String(p.c_str(), -1, 0) == 0 || p.find(kReplacement) != std::string::npos);
    // The path as a message can show it: bytes that are not UTF-8 become "?".
    std::string shown = p;
    long length = static_cast<long>(shown.size());
    RecoverBadUTF8String(shown.data(), &length, '?');
    shown.resize(static_cast<std::size_t>(length));
    const std::string why = p.empty() ? GetSystemMessage("couldnotusefile")
                            : notText ? FormatSystemMessage("installer.browse.notutf8", {shown})
                                      : FormatSystemMessage("installer.browse.why", {p, std::strerror(cause)});
    Message(why.c_str(), kAutoMessageError);
    return 0;
  }
  AcrobatInstance r = NewRecord(p);
  std::string details;
  if (!ClassifyAcrobat(&r, &details)) {
    const std::string text = std::string(GetSystemMessage("notacrobat")) + " (Internal details: " + details + ")\n" + p;
    Message(text.c_str(), kAutoMessageError);
    return 0;
  }
  if (IsReader(r.name.c_str())) {
    Message(GetSystemMessage("reader"), kAutoMessageError);
    return 0;
  }
  PutAtHead(r);
  return 1;
}

std::string FormatAcrobatVersion(const AcrobatInstance& r) {
  return std::to_string(AcrobatMajorDecimal(r.major)) + "." + std::to_string(r.minor) + "." + std::to_string(r.patch);
}

int AcrobatMajorDecimal(int bcdMajor) { return ((bcdMajor >> 4) & 0xF) * 10 + (bcdMajor & 0xF); }

bool PluginFolderExistsForInstance(const AcrobatInstance& r) {
  struct stat st {};
  return !r.pluginFolder.empty() && stat(r.pluginFolder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

int LaunchAcrobatInstance(const AcrobatInstance& r) { return ZvStartProgramDetached({r.bundlePath}) ? 0 : -43; }

bool IsApplicationBundleRunning(const std::string& path) {
  const std::string wanted = RealPath(path);
  if (wanted.empty()) return false;
  DIR* proc = opendir("/proc");
  if (proc == nullptr) return false;
  bool running = false;
  while (dirent* e = readdir(proc)) {
    if (e->d_name[0] < '0' || e->d_name[0] > '9') continue;
    // Only this user's processes: another user cannot see them, and root
    // sees every user's, so the answer would depend on who else runs the
    // program (the program of another user's session never blocks an
    // install of this one's).
    struct stat owner {};
    if (fstatat(dirfd(proc), e->d_name, &owner, 0) != 0 || owner.st_uid != geteuid()) continue;
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink(std::string("/proc/") + e->d_name + "/exe", ec);
    if (!ec && exe.string() == wanted) {
      running = true;
      break;
    }
  }
  closedir(proc);
  return running;
}
