// Privileged file operations through the fixed helper program (see ZvPriv.h).
//
// The helper gets the folder it is to work in and the path below it; the
// folder is always the real path (no symbolic links) of the item's parent, so
// the helper can refuse anything that would leave it. Whether pkexec is
// needed is decided per run from the folders that change. Runs that need it
// go to one elevated helper for the process, started through pkexec on the
// first need (the only password request) and kept, joined by a local socket
// pair, until MacPrivReset or the end of the process closes it.
#include "core/privileged/ZvPriv.h"

#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

#include "core/platform/ZvBundle.h"
#include "core/platform/ZvPlatformFiles.h"
#include "core/platform/ZvProcess.h"
#include "core/privileged/ZvPrivProtocol.h"
#include "core/privileged/ZvPrivRoots.h"
#include "host/folders/HostFolders.h"

extern char** environ;

namespace {

constexpr const char* kHelperName = "VelmarFolidorPlus5-fileops";
constexpr const char* kPkexec = "/usr/bin/pkexec";

// pkexec's exit statuses when no program ran.
constexpr int kPkexecDismissed = 126;
constexpr int kPkexecNotAuthorized = 127;

// The elevated helper of the process: its process and this end of the
// socket pair joined to its standard input and output.
struct Session {
  pid_t pid = -1;
  int fd = -1;
};

// Ends the session: closing the socket ends the helper, which is then waited for.
void EndSession(Session* session) {
  if (session->fd >= 0) close(session->fd);
  if (session->pid > 0) {
    while (waitpid(session->pid, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  *session = Session();
}

struct PrivState {
  bool obtained = false;
  bool failed = false;
  std::int32_t status = 0;
  std::string helperPath;
  std::string elevator = kPkexec;
  bool alwaysElevate = false;
  Session session;
  SMacPrivHelperResult lastHelper;
  ~PrivState() { EndSession(&session); }
};

PrivState& State() {
  static PrivState state;
  return state;
}

// What became of a request to run the helper.
enum class RunOutcome {
  Refused,   // the library refused the path; nothing ran
  NoRights,  // rights were needed and are not there; the status says why
  Failed,    // the helper ran (or could not start) and reported failure
  Done,      // the helper succeeded
};

// Whether anything is at the path; a symbolic link counts as itself.
bool Exists(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0;
}

// The path without trailing "/" (the root stays "/").
std::string WithoutTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

std::string ParentOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The real path of a folder; empty when it cannot be resolved.
std::string RealFolder(const std::string& folder) {
  char* real = realpath(folder.c_str(), nullptr);
  if (real == nullptr) return std::string();
  std::string text(real);
  free(real);
  return text;
}

std::string Join(const std::string& folder, const std::string& name) {
  return folder == "/" ? "/" + name : folder + "/" + name;
}

// True when this process may not change the folder's entries itself.
bool NeedsAdministrator(const std::string& folder) {
  if (State().alwaysElevate) return true;
  if (geteuid() == 0) return false;
  return access(folder.c_str(), W_OK | X_OK) != 0;
}

// The exit status of a waited-for child, or 128 + the signal that ended it.
int ExitStatusOf(int waited) {
  if (WIFEXITED(waited)) return WEXITSTATUS(waited);
  if (WIFSIGNALED(waited)) return 128 + WTERMSIG(waited);
  return 255;
}

// The helper's reason without its program name in front.
std::string ReasonOf(std::string said) {
  const std::string prefix = "VelmarFolidorPlus5-fileops: ";
  std::string reason;
  std::size_t start = 0;
  while (start < said.size()) {
    std::size_t end = said.find('\n', start);
    if (end == std::string::npos) end = said.size();
    std::string line = said.substr(start, end - start);
    if (line.compare(0, prefix.size(), prefix) == 0) line.erase(0, prefix.size());
    if (!line.empty()) reason += (reason.empty() ? "" : "\n") + line;
    start = end + 1;
  }
  return reason;
}

// Runs the helper directly with the arguments and waits for it; its reason
// is read from its standard error. False when it could not be started.
bool RunDirect(const std::vector<std::string>& args, SMacPrivHelperResult* result) {
  std::vector<std::string> argv = {MacPrivHelperPath()};
  argv.insert(argv.end(), args.begin(), args.end());
  // The helper that runs is the file that passed the rule of code.
  SZvProgram helper;
  if (!ZvOpenProgram(argv[0], &helper)) return false;
  std::vector<char*> pointers;
  for (std::string& a : argv) pointers.push_back(a.data());
  pointers.push_back(nullptr);
  int reasonPipe[2];
  if (pipe2(reasonPipe, O_CLOEXEC) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, reasonPipe[1], 2);
  ZvProgramInherit(helper, &actions);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, helper.ExecPath().c_str(), &actions, nullptr, pointers.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(reasonPipe[1]);
  std::string said;
  if (rc == 0) {
    char chunk[512];
    for (;;) {
      const ssize_t got = read(reasonPipe[0], chunk, sizeof chunk);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      if (said.size() < kZvPrivMaxReasonBytes) said.append(chunk, static_cast<std::size_t>(got));
    }
  }
  close(reasonPipe[0]);
  if (rc != 0) return false;
  int waited = 0;
  while (waitpid(pid, &waited, 0) < 0) {
    if (errno != EINTR) return false;
  }
  result->status = ExitStatusOf(waited);
  result->reason = ReasonOf(said);
  return true;
}

// Starts the elevated helper: the elevator (pkexec) asks for the password
// and runs the helper's serving mode, which answers "ready". False with the
// status set when it did not: dismissed, refused, or not started.
bool StartSession() {
  PrivState& s = State();
  const std::string helper = MacPrivHelperPath();
  // The elevator runs from the file that passed the rule of code; the helper
  // it runs as root is named by its path (pkexec checks it against the
  // polkit action), so that path must pass the rule too: no other user can
  // then change the file between this check and pkexec's start of it.
  SZvProgram elevator;
  SZvProgram checkedHelper;
  if (helper.empty() || helper[0] != '/' || access(helper.c_str(), X_OK) != 0 ||
      !ZvOpenProgram(helper, &checkedHelper) || !ZvOpenProgram(s.elevator, &elevator)) {
    s.status = kMacPrivStatusToolFailed;
    return false;
  }
  int pair[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
    s.status = kMacPrivStatusToolFailed;
    return false;
  }
  // pkexec hands on no environment: the helper is told the user's data
  // folder (and checks it); the folder for all users it takes from its own
  // fixed environment, never from here.
  std::vector<std::string> argv = {s.elevator, helper, "serve", HostUserDataFolder()};
  std::vector<char*> pointers;
  for (std::string& a : argv) pointers.push_back(a.data());
  pointers.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pair[1], 0);
  posix_spawn_file_actions_adddup2(&actions, pair[1], 1);
  ZvProgramInherit(elevator, &actions);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, elevator.ExecPath().c_str(), &actions, nullptr, pointers.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(pair[1]);
  if (rc != 0) {
    close(pair[0]);
    s.status = kMacPrivStatusToolFailed;
    return false;
  }
  s.session = Session{pid, pair[0]};
  int status = -1;
  std::string reason;
  if (ZvPrivReadReply(s.session.fd, &status, &reason) && status == kZvPrivDone) return true;
  // No helper answered: the elevator's exit status says why.
  close(s.session.fd);
  s.session.fd = -1;
  int waited = 0;
  while (waitpid(pid, &waited, 0) < 0 && errno == EINTR) {
  }
  s.session = Session();
  const int exitStatus = ExitStatusOf(waited);
  s.status = exitStatus == kPkexecDismissed       ? kMacPrivStatusCanceled
             : exitStatus == kPkexecNotAuthorized ? kMacPrivStatusDenied
                                                  : kMacPrivStatusToolFailed;
  return false;
}

// Hands one request to the elevated helper. False when the helper is gone
// (the session is ended; the next need starts a new one).
bool RunElevated(const std::vector<std::string>& args, SMacPrivHelperResult* result) {
  PrivState& s = State();
  if (s.session.fd < 0) return false;
  if (ZvPrivWriteAll(s.session.fd, ZvPrivEncodeRequest(args)) &&
      ZvPrivReadReply(s.session.fd, &result->status, &result->reason)) {
    result->reason = ReasonOf(result->reason);
    return true;
  }
  EndSession(&s.session);
  s.obtained = false;
  return false;
}

// Runs the helper with the arguments, through the elevated helper when asked to.
RunOutcome RunHelper(const std::vector<std::string>& args, bool elevate) {
  PrivState& s = State();
  s.lastHelper = SMacPrivHelperResult();
  if (elevate) {
    if (!MacPrivObtain()) return RunOutcome::NoRights;
    if (!RunElevated(args, &s.lastHelper)) {
      s.lastHelper = {kZvPrivFailed, "the privileged helper ended unexpectedly"};
      return RunOutcome::Failed;
    }
  } else if (!RunDirect(args, &s.lastHelper)) {
    s.status = kMacPrivStatusToolFailed;
    s.lastHelper = {kZvPrivFailed, "the helper " + MacPrivHelperPath() + " could not be started"};
    return RunOutcome::Failed;
  }
  return s.lastHelper.status == kZvPrivDone ? RunOutcome::Done : RunOutcome::Failed;
}

RunOutcome Remove(const std::string& given) {
  // "/usr/" is "/usr": the rules apply to the path without trailing "/".
  const std::string path = WithoutTrailingSlashes(given);
  if (!ZvPrivPathBelowTopLevel(path)) return RunOutcome::Refused;
  if (!Exists(path)) return RunOutcome::Done;
  const std::string folder = RealFolder(ParentOf(path));
  if (folder.empty()) return RunOutcome::Failed;
  return RunHelper({"remove", folder, Join(folder, NameOf(path))}, NeedsAdministrator(folder));
}

RunOutcome CreateDirectory(const std::string& path, const char* modeText) {
  if (path.empty() || path[0] != '/') return RunOutcome::Refused;
  // The nearest folder that exists is where the helper works; the names
  // below it are created.
  std::string existing = WithoutTrailingSlashes(path);
  std::vector<std::string> missing;
  while (!MacFolderExistsUtf8(existing.c_str())) {
    if (existing == "/") return RunOutcome::Failed;
    missing.insert(missing.begin(), NameOf(existing));
    existing = ParentOf(existing);
  }
  if (missing.empty()) return RunOutcome::Done;
  const std::string folder = RealFolder(existing);
  if (folder.empty()) return RunOutcome::Failed;
  std::string below = folder;
  for (const std::string& name : missing) below = Join(below, name);
  std::vector<std::string> args = {"mkdir", folder, below};
  if (modeText != nullptr && *modeText != '\0') args.emplace_back(modeText);
  return RunHelper(args, NeedsAdministrator(folder));
}

}  // namespace

int MacPrivObtain() {
  PrivState& s = State();
  if (s.failed) return 0;
  if (s.obtained) return 1;
  if (geteuid() == 0 && !s.alwaysElevate) {
    s.obtained = true;
    return 1;
  }
  if (access(s.elevator.c_str(), X_OK) != 0) {
    s.failed = true;
    s.status = kMacPrivStatusToolFailed;
    return 0;
  }
  // The one password request of the process (until MacPrivReset): pkexec
  // asks while it starts the helper; the outcome is remembered.
  if (!StartSession()) {
    s.failed = true;
    return 0;
  }
  s.obtained = true;
  s.status = 0;
  return 1;
}

void MacPrivReset() {
  PrivState& s = State();
  EndSession(&s.session);
  s.obtained = false;
  s.failed = false;
  s.status = 0;
}

const SMacPrivHelperResult& MacPrivLastHelperResult() { return State().lastHelper; }

std::int32_t MacPrivGetLastError() { return State().status; }

std::string MacPrivHelperPath() {
  const PrivState& s = State();
  if (!s.helperPath.empty()) return s.helperPath;
  if (gPluginBundle.empty()) return kHelperName;
  return Join(ParentOf(gPluginBundle), kHelperName);
}

void MacPrivSetHelperPath(const std::string& path) { State().helperPath = path; }

void MacPrivSetElevatorForTesting(const std::string& program, bool alwaysElevate) {
  State().elevator = program.empty() ? kPkexec : program;
  State().alwaysElevate = alwaysElevate;
}

int MacPrivRemove(const char* path) { return Remove(path ? path : "") == RunOutcome::Done ? 1 : 0; }

int MacPrivCreateDirectory(const char* path, const char* modeText) {
  return CreateDirectory(path ? path : "", modeText) == RunOutcome::Done ? 1 : 0;
}

std::int32_t MacPrivCheckedRemove(const char* path) {
  const std::string p = path ? path : "";
  if (!Exists(p)) return 0;
  if (Remove(p) == RunOutcome::NoRights) return MacPrivGetLastError();
  if (!Exists(p)) return 0;
  MacPrivLogBegin();
  MacPrivLogAppend("MacPrivCheckedRemove failed to remove \n");
  MacPrivLogAppendQ(p.c_str());
  return kMacPrivCheckFailed;
}

std::int32_t MacPrivCheckedCreateDirectory(const char* path, const char* modeText) {
  const std::string p = path ? path : "";
  if (MacFolderExistsUtf8(p.c_str())) return 0;
  if (CreateDirectory(p, modeText) == RunOutcome::NoRights) return MacPrivGetLastError();
  if (MacFolderExistsUtf8(p.c_str())) return 0;
  MacPrivLogBegin();
  MacPrivLogAppend("MacPrivCreateDirectory failed to create \n");
  MacPrivLogAppendQ(p.c_str());
  return kMacPrivCheckFailed;
}

std::int32_t MacPrivMoveCopySetup(const char* source, const char* destination, std::string* target) {
  const std::string src = WithoutTrailingSlashes(source ? source : "");
  const std::string dest = WithoutTrailingSlashes(destination ? destination : "");
  std::string where;
  if (MacFolderExistsUtf8(dest.c_str())) {
    where = Join(dest, NameOf(src));
  } else {
    where = dest;
  }
  if (target) *target = where;
  if (!Exists(where)) return 0;
  return MacPrivCheckedRemove(where.c_str());
}

std::int32_t MacPrivCheckedMoveToDirectory(const char* source, const char* destination) {
  const std::string src = WithoutTrailingSlashes(source ? source : "");
  std::string target;
  const std::int32_t setup = MacPrivMoveCopySetup(source, destination, &target);
  if (setup != 0) return setup;

  RunOutcome outcome = RunOutcome::Failed;
  const std::string sourceFolder = src.empty() || src[0] != '/' ? std::string() : RealFolder(ParentOf(src));
  const std::string targetFolder = target.empty() || target[0] != '/' ? std::string() : RealFolder(ParentOf(target));
  if (!sourceFolder.empty() && !targetFolder.empty()) {
    const bool elevate = NeedsAdministrator(sourceFolder) || NeedsAdministrator(targetFolder);
    outcome = RunHelper(
        {"move", sourceFolder, Join(sourceFolder, NameOf(src)), targetFolder, Join(targetFolder, NameOf(target))},
        elevate);
  }
  if (outcome == RunOutcome::NoRights) return MacPrivGetLastError();

  const bool sourceExists = Exists(src);
  const bool targetExists = Exists(target);
  if (!sourceExists && targetExists) return 0;
  MacPrivLogBegin();
  MacPrivLogAppend("MacPrivCheckedMoveToDirectory failed (" + std::to_string(sourceExists ? 1 : 0) + "," +
                   std::to_string(targetExists ? 1 : 0) + ") to move \n");
  MacPrivLogAppendQ(target.c_str());
  MacPrivLogAppend("\n from ");
  MacPrivLogAppendQ(src.c_str());
  return kMacPrivCheckFailed;
}

// ---- Privileged copy (the installer's copy of a plug-in bundle) ----

std::int32_t MacPrivCheckedCopyToDirectory(const char* source, const char* folder) {
  const std::string src = WithoutTrailingSlashes(source ? source : "");
  const std::string dest = WithoutTrailingSlashes(folder ? folder : "");
  const std::string target = Join(dest, NameOf(src));
  RunOutcome outcome = RunOutcome::Failed;
  const std::string sourceFolder = src.empty() || src[0] != '/' ? std::string() : RealFolder(ParentOf(src));
  const std::string targetFolder = dest.empty() || dest[0] != '/' ? std::string() : RealFolder(dest);
  if (!sourceFolder.empty() && !targetFolder.empty()) {
    outcome = RunHelper(
        {"copy", sourceFolder, Join(sourceFolder, NameOf(src)), targetFolder, Join(targetFolder, NameOf(src))},
        NeedsAdministrator(targetFolder));
  }
  if (outcome == RunOutcome::NoRights) return MacPrivGetLastError();
  // The helper keeps an item already at the target when the copy fails, so
  // the item being there proves nothing: its report counts too.
  if (outcome == RunOutcome::Done && Exists(target)) return 0;
  MacPrivLogBegin();
  MacPrivLogAppend("MacPrivCheckedCopyToDirectory failed to copy \n");
  MacPrivLogAppendQ(target.c_str());
  MacPrivLogAppend("\n from ");
  MacPrivLogAppendQ(src.c_str());
  return kMacPrivCheckFailed;
}

std::int32_t MacPrivRemoveQuarantine(const char* path) {
  // Files on this system carry no quarantine mark; the request is only noted.
  std::fprintf(stderr, "no quarantine mark to remove from %s\n", path ? path : "");
  return 0;
}
