// Folders deeper than a whole path may name, made one name at a time (each
// folder made in the one before it, as no whole path of that length reaches
// the system), for tests of files whose paths pass 4,096 bytes.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

// Makes folders below base and answers two file paths in them, ending in
// the name given: one of 4,070 bytes of folder plus the name (with a name of
// five bytes, a file of 4,076 bytes whose temporary name beside it passes
// 4,096), and one deeper than 6,000 bytes. Empty when a folder cannot be made.
inline std::vector<std::string> MakeDeepFolders(const std::string& base, const std::string& name) {
  std::string folder = base;
  int fd = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  auto down = [&](const std::string& part) {
    if (fd < 0 || ::mkdirat(fd, part.c_str(), 0700) != 0) return false;
    const int inner = ::openat(fd, part.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    ::close(fd);
    fd = inner;
    folder += "/" + part;
    return fd >= 0;
  };
  std::vector<std::string> paths;
  bool made = true;
  while (made && folder.size() + 101 < 3970) made = down(std::string(100, 'd'));
  made = made && down(std::string(4069 - folder.size(), 'e'));
  paths.push_back(folder + "/" + name);
  while (made && folder.size() < 6000) made = down(std::string(100, 'g'));
  paths.push_back(folder + "/" + name);
  if (fd >= 0) ::close(fd);
  return made ? paths : std::vector<std::string>();
}
