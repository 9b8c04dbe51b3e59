// Opening a file by its UTF-8 path for reading (see Utf8File.h).
#include "core/text/Utf8File.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/files/SafeFiles.h"

std::FILE* Zvuft8fopen(const char* path, const char* mode, EZvfopenFunction /*openFunction*/) {
  // Files are written through the safe writer only (SafeFiles.h).
  if (path == nullptr || mode == nullptr || mode[0] != 'r' || std::strchr(mode, '+') != nullptr) {
    errno = EINVAL;
    return nullptr;
  }
  int error = 0;
  const int fd = SafeFileOpenRegular(path, O_RDONLY, &error);
  if (fd < 0) {
    errno = error > 0 ? error : EINVAL;
    return nullptr;
  }
  std::FILE* file = ::fdopen(fd, "rb");
  if (file == nullptr) ::close(fd);
  return file;
}
