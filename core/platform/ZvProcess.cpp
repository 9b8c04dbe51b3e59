// Starting programs with an argument vector (see ZvProcess.h).
#include "core/platform/ZvProcess.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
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
  struct stat st{};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

}  // namespace

std::string ZvFindProgram(const std::string& name) {
  if (name.empty()) return std::string();
  if (name.find('/') != std::string::npos) return IsExecutableFile(name) ? name : std::string();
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
      if (IsExecutableFile(candidate)) return candidate;
    }
    start = end + 1;
  }
  return std::string();
}

bool ZvRunProgram(const std::vector<std::string>& argv, int* exitStatus) {
  if (argv.empty() || argv[0].empty() || argv[0][0] != '/') {
    errno = EINVAL;
    return false;
  }
  std::vector<char*> args = ArgPointers(argv);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, args[0], nullptr, nullptr, args.data(), environ);
  if (rc != 0) {
    errno = rc;
    return false;
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return false;
  }
  if (exitStatus != nullptr) {
    if (WIFEXITED(status)) *exitStatus = WEXITSTATUS(status);
    else if (WIFSIGNALED(status)) *exitStatus = 128 + WTERMSIG(status);
    else *exitStatus = 255;
  }
  return true;
}

bool ZvStartProgramDetached(const std::vector<std::string>& argv) {
  if (argv.empty() || argv[0].empty() || argv[0][0] != '/') return false;
  // Everything the children need is prepared before fork: after it only
  // fork, setsid, execve and _exit run, which are safe in a threaded process.
  std::vector<char*> args = ArgPointers(argv);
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
      execve(args[0], args.data(), environ);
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
