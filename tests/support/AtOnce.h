// Work started in several child processes at the same moment, for tests of
// what processes sharing one file do to each other.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

// Forks count children that wait on one pipe until all exist, then run
// work(id) at once and exit with 0 when it answers true. Answers how many
// children failed (or could not be made).
inline int RunInProcessesAtOnce(int count, const std::function<bool(int id)>& work) {
  int go[2];
  if (::pipe(go) != 0) return count;
  std::vector<pid_t> children;
  for (int id = 0; id < count; ++id) {
    const pid_t child = ::fork();
    if (child == 0) {
      ::close(go[1]);
      char byte;
      if (::read(go[0], &byte, 1) != 1) ::_exit(2);
      ::_exit(work(id) ? 0 : 1);
    }
    if (child > 0) children.push_back(child);
  }
  ::close(go[0]);
  const std::string bytes(children.size(), 'g');
  const bool started = ::write(go[1], bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  ::close(go[1]);
  int failed = count - static_cast<int>(children.size());
  for (pid_t child : children) {
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) ++failed;
  }
  return started ? failed : count;
}
