// Full-disk failures of the safe writer's calls and captured messages: see FullDiskCalls.h.
#include "tests/core/FullDiskCalls.h"

#include <unistd.h>

#include <cerrno>

#include "tests/core/EnglishMessages.h"

namespace {

ssize_t WriteNoRoom(int, const void*, std::size_t) {
  errno = ENOSPC;
  return -1;
}
int SyncNoRoom(int) {
  errno = ENOSPC;
  return -1;
}
int CloseNoRoom(int fd) {
  ::close(fd);
  // Set after the real close, which may itself change errno.
  errno = ENOSPC;
  return -1;
}

}  // namespace

std::vector<Failing> FullDiskCalls() {
  Failing write{"the write", {}}, sync{"the sync", {}}, close{"the close", {}};
  write.calls.write = WriteNoRoom;
  sync.calls.fsync = SyncNoRoom;
  close.calls.close = CloseNoRoom;
  return {write, sync, close};
}

StderrMessages::StderrMessages() {
  LoadEnglishMessagesForTest();
  SaveAutoMessageState(&saved_);
  SAutoMessageState state = {1, nullptr, nullptr};
  RestoreAutoMessageState(&state);
  testing::internal::CaptureStderr();
}

StderrMessages::~StderrMessages() {
  // A capture nobody took must still be ended, since gtest allows one stderr capture at a time.
  if (!taken_) testing::internal::GetCapturedStderr();
  RestoreAutoMessageState(&saved_);
}

std::string StderrMessages::Take() {
  taken_ = true;
  return testing::internal::GetCapturedStderr();
}
