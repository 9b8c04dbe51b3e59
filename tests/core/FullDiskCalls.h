// The safe writer's system calls made to fail as on a full disk, a guard that
// puts them back however a test ends, and messages sent to standard error
// and captured for the length of a scope.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/messages/MessageOutput.h"
#include "host/files/SafeFiles.h"

// One way the disk runs out: which call fails, and the calls that make it fail.
struct Failing {
  const char* what;
  SafeFileCalls calls;
};

// The write, the sync and the close failing with ENOSPC, in that order.
std::vector<Failing> FullDiskCalls();

// Installs the calls; puts the real ones back when it goes out of scope.
struct FaultyCalls {
  explicit FaultyCalls(const SafeFileCalls& calls) { SafeFileCallsForTesting() = calls; }
  ~FaultyCalls() { SafeFileCallsForTesting() = SafeFileCalls{}; }
};

// Messages of mode 1 (standard error) in English for the length of a scope.
class StderrMessages {
 public:
  StderrMessages();
  ~StderrMessages();
  StderrMessages(const StderrMessages&) = delete;
  StderrMessages& operator=(const StderrMessages&) = delete;
  // The messages written so far (once).
  std::string Take();

 private:
  SAutoMessageState saved_{};
  bool taken_ = false;
};
