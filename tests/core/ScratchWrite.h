// Writing fixture files into a test's scratch folder.
#pragma once

#include <string>

#include "ScratchFolder.h"

// Writes the bytes to the name below the scratch folder; answers the path.
inline std::string WriteIn(const ScratchFolder& dir, const std::string& name, const std::string& bytes) {
  const std::string path = dir / name;
  WriteWholeFile(path, bytes);
  return path;
}
