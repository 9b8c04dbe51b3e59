// Documents by path, and small platform helpers of the memory-and-utility
// module: opening a PDF document from a path, finding an already open
// document by its path, testing whether a path names an existing file, a
// bounded copy of a platform string, and the machine's and user's names.
//
// Platform strings, native text and UTF-8 are the same on this platform.
#pragma once

#include <cstddef>

#include "host/api/HostCalls.h"

// Open a document (repair allowed) from a device-independent UTF-8 path, a
// platform path or a UTF-8 POSIX path; null on failure. With report, a path
// that cannot be converted shows "common.err.cannotopen" and a failed open
// shows the host's error; without it failures are silent. Never raises.
PDDoc OpenExistingPDDocFromUtf8DIPath(const char* path, bool report);
PDDoc OpenExistingPDDocFromPlatformPath(const char* path, bool report);
PDDoc OpenExistingPDDocFromUtf8Path(const char* path, bool report);

// The open document whose file is the path object in the file system (null:
// the default one), or null.
PDDoc FindOpenPDDocForASPathName(ASFileSys fileSys, ASPathName path);
// The same from a path text; null when the path cannot be converted.
PDDoc FindOpenPDDocForUtf8DIPath(const char* path);
PDDoc FindOpenPDDocForUtf8Path(const char* path);

// True when the path begins with "/" and names an existing file-system object.
bool PlatformStringIsExistingFile(const char* path);

// Copies the platform string into buffer (at most size - 1 bytes, cut at a
// whole character, always terminated); false for a null string (the buffer is
// then left alone). The encoding argument is kept for callers; every
// platform string is UTF-8 here.
bool SafeCFStringGetCString(const char* platformString, char* buffer, std::size_t size, ASInt32 encoding);

// The machine's name and the user's short name (native text and UTF-8 are
// the same here); empty when the system gives none.
void GetTheComputerName(char* buffer, std::size_t size);
void GetTheComputerNameUtf8(char* buffer, std::size_t size);
void GetTheUserName(char* buffer, std::size_t size);
void GetTheUserNameUtf8(char* buffer, std::size_t size);
