// Whole files into memory (see ZvWholeFile.h).
#include "core/files/ZvWholeFile.h"

#include <cstdint>
#include <limits>

#include "host/api/HostCalls.h"

namespace {

// Reads the whole open file from its start; none on any failure.
char* ReadAll(SZvOpenFile* file, std::size_t* length) {
  const std::int64_t size = ZvFileGetSize(file);
  if (size < 0 || static_cast<std::uint64_t>(size) >= std::numeric_limits<std::size_t>::max()) return nullptr;
  const auto count = static_cast<std::size_t>(size);
  if (!ZvFileSetPos(file, 0)) return nullptr;
  char* buffer = static_cast<char*>(ASmalloc(count + 1));
  if (buffer == nullptr) ASRaise(ErrBuildCode(ErrAlways, ErrSysNone, genErrNoMemory));
  if (ZvFileReadBytes(file, buffer, count) != count) {
    ASfree(buffer);
    return nullptr;
  }
  buffer[count] = '\0';
  if (length) *length = count;
  return buffer;
}

}  // namespace

char* GetFileAsBuffer(const char* path, std::size_t* length, EZvfopenFunction how) {
  ZvFileNamePtr name(NewZvFileNameFromUtf8(path));
  ZvOpenFilePtr file(OpenZvFileToRead(name.get(), nullptr, 0, how));
  if (!file) return nullptr;
  return ReadAll(file.get(), length);
}

char* GetFileUtf8AsBuffer(const char* path, std::size_t* size, EZvfopenFunction how) {
  // Both read the same way here; the two names stay for their callers.
  return GetFileAsBuffer(path, size, how);
}

void FreeFileBuffer(char* buffer) {
  if (buffer) ASfree(buffer);
}
