// Opening a file by its UTF-8 path for reading.
#pragma once

#include <cstdio>

#include "core/files/ZvFiles.h"

// Opens path (UTF-8) for reading with a standard mode text ("r", "rb"); a
// mode that writes is refused (EINVAL): files are written through the safe
// writer (host/files/SafeFiles.h). Null when it cannot be opened (errno
// tells why). openFunction is how the caller's file layer asked
// for the file to be opened; this platform opens every file the same way.
// The caller closes the file with fclose.
std::FILE* Zvuft8fopen(const char* path, const char* mode, EZvfopenFunction openFunction = kZvfopenDefault);
