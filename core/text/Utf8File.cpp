// UTF-8 paths are the platform's own paths here, so the standard open call
// takes them as they are.
#include "core/text/Utf8File.h"

std::FILE* Zvuft8fopen(const char* path, const char* mode, EZvfopenFunction /*openFunction*/) {
  if (!path || !mode) return nullptr;
  return std::fopen(path, mode);
}
