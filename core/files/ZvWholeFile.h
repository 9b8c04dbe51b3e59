// Reading whole files into memory.
#pragma once

#include <cstddef>

#include "core/files/ZvFiles.h"

// The whole file in a new allocation of length + 1 bytes (the last one set
// to 0), its length in *length; none when the file cannot be opened, measured
// or read in full (a short read is an error). Allocation failure raises
// genErrNoMemory. The caller frees the result with FreeFileBuffer.
char* GetFileAsBuffer(const char* path, std::size_t* length, EZvfopenFunction how = kZvfopenDefault);

// The same, opened through OpenZvFileToRead, terminated with a zero byte; its
// size (without the terminator) in *size.
char* GetFileUtf8AsBuffer(const char* path, std::size_t* size, EZvfopenFunction how = kZvfopenDefault);

// Frees a buffer of the readers above; null is allowed.
void FreeFileBuffer(char* buffer);
