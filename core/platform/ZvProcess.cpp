// Starting programs with an argument vector (see ZvProcess.h).
#include "core/platform/ZvProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>

extern char** environ;

namespace {

std::vector<char*> ArgPointers(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  return args;
}

bool IsExecutableFile(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

// An executable file whose path passes the rule of code (said when refused).
bool IsStartableFile(const std::string& path) {
  SZvProgram program;
  return IsExecutableFile(path) && ZvOpenProgram(path, &program);
}

// The exit status of a waited-for child, or 128 + the signal that ended it.
int ExitStatusOf(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return 255;
}

}  // namespace

std::string SZvProgram::ExecPath() const { return "/proc/self/fd/" + std::to_string(fd.get()); }

bool ZvOpenProgram(const std::string& path, SZvProgram* program) {
  program->fd.reset();
  program->path = path;
  if (path.empty() || path[0] != '/') {
    errno = EINVAL;
    return false;
  }
  int error = 0;
  program->fd.reset(SafeFileOpenTrusted(path, &error));
  struct stat info {};
  if (program->fd.valid() && (::fstat(program->fd.get(), &info) != 0 || !S_ISREG(info.st_mode))) {
    program->fd.reset();
    error = EACCES;
  }
  // Kept clear of the standard descriptors, which a start sets for the
  // program: a process started without them would hand one out here.
  if (program->fd.valid() && program->fd.get() <= STDERR_FILENO) {
    program->fd.reset(::fcntl(program->fd.get(), F_DUPFD_CLOEXEC, STDERR_FILENO + 1));
    if (!program->fd.valid()) error = errno;
  }
  if (program->fd.valid()) return true;
  if (error < 0)
    std::fprintf(stderr, "%s: the program %s is not started: %s\n", program_invocation_short_name, path.c_str(),
                 SafeFileErrorText(error).c_str());
  errno = error > 0 ? error : EACCES;
  return false;
}

int ZvProgramInherit(const SZvProgram& program, posix_spawn_file_actions_t* actions) {
  // A duplicate onto itself clears close-on-exec in the started program.
  return posix_spawn_file_actions_adddup2(actions, program.fd.get(), program.fd.get());
}

std::string ZvFindProgram(const std::string& name) {
  if (name.empty()) return std::string();
  if (name.find('/') != std::string::npos) return IsStartableFile(name) ? name : std::string();
  const char* pathEnv = std::getenv("PATH");
  const std::string path = pathEnv ? pathEnv : "/usr/local/bin:/usr/bin:/bin";
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find(':', start);
    if (end == std::string::npos) end = path.size();
    const std::string dir = path.substr(start, end - start);
    // Only absolute folders: a relative entry would depend on the current folder.
    if (!dir.empty() && dir[0] == '/') {
      const std::string candidate = dir + "/" + name;
      if (IsStartableFile(candidate)) return candidate;
    }
    start = end + 1;
  }
  return std::string();
}

bool ZvRunProgram(const std::vector<std::string>& argv, int* exitStatus) {
  SZvProgram program;
  if (argv.empty() || !ZvOpenProgram(argv[0], &program)) return false;
  std::vector<char*> args = ArgPointers(argv);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  ZvProgramInherit(program, &actions);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, program.ExecPath().c_str(), &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    errno = rc;
    return false;
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return false;
  }
  if (exitStatus != nullptr) *exitStatus = ExitStatusOf(status);
  return true;
}

bool ZvRunProgramForOutput(const std::vector<std::string>& argv, std::size_t maxBytes, int timeoutMs,
                           std::string* output, int* exitStatus) {
  output->clear();
  SZvProgram program;
  if (argv.empty() || !ZvOpenProgram(argv[0], &program)) return false;
  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  ZvProgramInherit(program, &actions);
  std::vector<char*> args = ArgPointers(argv);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, program.ExecPath().c_str(), &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(pipeFds[1]);
  if (rc != 0) {
    close(pipeFds[0]);
    errno = rc;
    return false;
  }
  // Read until the pipe closes, the time is up or the output is too long.
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  bool complete = false;
  char buffer[4096];
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) break;
    pollfd fd{pipeFds[0], POLLIN, 0};
    const int ready = poll(&fd, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    const ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      complete = n == 0;
      break;
    }
    if (output->size() + static_cast<std::size_t>(n) > maxBytes) break;
    output->append(buffer, static_cast<std::size_t>(n));
  }
  close(pipeFds[0]);
  // Its output is complete; it still must end in the time left.
  int status = 0;
  bool ended = false;
  while (complete) {
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) {
      ended = true;
      break;
    }
    if (done < 0 && errno != EINTR) break;
    if (Clock::now() >= deadline) break;
    usleep(5000);
  }
  if (!ended) {
    kill(pid, SIGKILL);
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return false;
  }
  if (exitStatus != nullptr) *exitStatus = ExitStatusOf(status);
  return true;
}

namespace {
bool gProgramStartsRefused = false;
}  // namespace

void ZvRefuseProgramStarts(bool refuse) { gProgramStartsRefused = refuse; }

bool ZvProgramStartsRefused() { return gProgramStartsRefused; }

bool ZvStartProgramDetached(const std::vector<std::string>& argv) {
  if (gProgramStartsRefused) {
    errno = EPERM;
    return false;
  }
  SZvProgram program;
  if (argv.empty() || !ZvOpenProgram(argv[0], &program)) return false;
  // Everything the children need is prepared before fork: after it only
  // fork, setsid, fcntl, execve and _exit run, which are safe in a threaded
  // process.
  std::vector<char*> args = ArgPointers(argv);
  const std::string execPath = program.ExecPath();
  const int programFd = program.fd.get();
  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0) return false;
  const pid_t child = fork();
  if (child < 0) {
    close(pipeFds[0]);
    close(pipeFds[1]);
    return false;
  }
  if (child == 0) {
    close(pipeFds[0]);
    const pid_t grandchild = fork();
    if (grandchild == 0) {
      setsid();
      fcntl(programFd, F_SETFD, 0);  // the program's file, handed on to it
      execve(execPath.c_str(), args.data(), environ);
      // The exec failed: tell the waiting parent through the pipe.
      const char failed = 1;
      (void)!write(pipeFds[1], &failed, 1);
      _exit(127);
    }
    _exit(grandchild < 0 ? 127 : 0);
  }
  close(pipeFds[1]);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  // The pipe closes without a byte when the exec succeeded (close-on-exec).
  char failed = 0;
  ssize_t n;
  while ((n = read(pipeFds[0], &failed, 1)) < 0 && errno == EINTR) {
  }
  close(pipeFds[0]);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 && n == 0;
}
