// Files by UTF-8 path: file-name objects, open files, and simple file and
// folder operations.
//
// A file-name object wraps one path; an open file holds its own copy of the
// name and a standard stream. Sizes and positions are 64-bit. Nothing here
// shows a message: failures are results, with an error text where the caller
// passes a buffer.
//
// Files are opened only when they are regular files (a FIFO, device, socket
// or folder is refused at once, never waited on or read without end), and
// a file opened for writing is written safely (host/files/SafeFiles.h): the
// bytes go to a temporary file beside it, which replaces the file only when
// CloseAndDestroyZvFile finds every write, the sync and the close done; on
// any failure, or when the file is discarded, the old file stays as it was.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "host/files/SafeFiles.h"

// How a file is to be opened; passed through by callers, not used here.
enum EZvfopenFunction : int { kZvfopenDefault = 0 };

// A path as an owned UTF-8 text.
struct SZvFileName {
  std::string path;
};

// An open file: its name, its stream (files opened for reading), and the last
// operation (0 read, 1 write). A file opened for writing holds its safe write
// instead, the bytes not yet written and the first write error.
struct SZvOpenFile {
  SZvFileName name;
  std::FILE* stream = nullptr;
  std::uint16_t lastOperation = 0;
  SSafeFileWrite write;
  SSafeFileBuffer output;  // on write.fd: writes are gathered into blocks
};

// File-name objects. A null path gives the empty path. The caller owns the
// result and destroys it with DestroyZvFileNameOnly (null is allowed).
SZvFileName* NewZvFileNameFromUtf8(const char* path);
SZvFileName* NewZvFileNameFromUtf8Posix(const char* path);
SZvFileName* DuplicateZvFileName(const SZvFileName* name);
void DestroyZvFileNameOnly(SZvFileName* name);

// The path, cut to size - 1 bytes. Answers 1.
int ZvFileNameGetUtf8Name(const SZvFileName* name, char* buffer, std::size_t size);
// The part after the last "/" (the whole path without one), cut to size - 1.
int ZvFileNameGetUtf8NamePartOnly(const SZvFileName* name, char* buffer, std::size_t size);
// The modification time in seconds since 1970; 0 when the file cannot be examined.
std::int64_t ZvFileNameGetModificationTime(const SZvFileName* name);

// 1 when the file was renamed (replacing an existing file at the new path).
int RenameFileByZvFileName(const SZvFileName* from, const SZvFileName* to);
// 1 when the file was deleted.
int DeleteFileByZvFileName(const SZvFileName* name);

// Opens a regular file for reading, or for writing a new content (the old
// content stays until CloseAndDestroyZvFile commits the new). The result is
// owned by the caller. On failure none, and with a buffer the error text of
// ZvFileOpenFailureMessage, which names the cause (not a regular file, a
// link loop, a name too long, no permission...).
SZvOpenFile* OpenZvFileToRead(const SZvFileName* name, char* errorBuffer, std::size_t errorSize,
                              EZvfopenFunction how = kZvfopenDefault);
SZvOpenFile* OpenZvFileToWrite(const SZvFileName* name, char* errorBuffer, std::size_t errorSize,
                               EZvfopenFunction how = kZvfopenDefault);

// The number of bytes read or written; less than count means an error or, for
// reads, the end of the file.
std::size_t ZvFileReadBytes(SZvOpenFile* file, void* buffer, std::size_t count);
std::size_t ZvFileWriteBytes(SZvOpenFile* file, const void* data, std::size_t count);
// The size in bytes, -1 on failure; the position is left where it was.
std::int64_t ZvFileGetSize(SZvOpenFile* file);
// Moves to the offset from the start; 1 on success, 0 on failure.
int ZvFileSetPos(SZvOpenFile* file, std::int64_t offset);
// A new file-name object with the file's path (the caller owns it).
SZvFileName* ZvFileGetZvFileNameCopy(const SZvOpenFile* file);
// Closes and frees everything; a file opened for writing replaces the old
// file now. 1, or 0 when any write, the sync, the close or the rename failed
// (the old file is then as it was, and *reason, when given, says why). Null
// is allowed and gives 1.
int CloseAndDestroyZvFile(SZvOpenFile* file, std::string* reason = nullptr);
// Closes and frees everything without replacing anything: what was written
// to a file opened for writing is dropped. Null is allowed.
void DiscardAndDestroyZvFile(SZvOpenFile* file);

// Simple operations by path (see core/platform/ZvPlatformFiles.h).
int FileExistsUtf8(const char* path);
int FolderExistsUtf8(const char* path);
int CreateFolderUtf8(const char* path, char* errorBuffer, std::size_t errorSize);
int CopyFileUtf8(const char* from, const char* to, int flag, char* errorBuffer, std::size_t errorSize);

// Deleters so C++ code can hold these records in std::unique_ptr. An open
// file let go by its holder is discarded (an error passing never leaves a
// half-written file): a writer commits with CloseAndDestroyZvFile(release()).
struct ZvFileNameDeleter {
  void operator()(SZvFileName* n) const { DestroyZvFileNameOnly(n); }
};
struct ZvOpenFileDeleter {
  void operator()(SZvOpenFile* f) const { DiscardAndDestroyZvFile(f); }
};
using ZvFileNamePtr = std::unique_ptr<SZvFileName, ZvFileNameDeleter>;
using ZvOpenFilePtr = std::unique_ptr<SZvOpenFile, ZvOpenFileDeleter>;
