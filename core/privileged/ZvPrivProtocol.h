// What the privileged file helper answers, and how the library talks to the
// one elevated helper it keeps for the process. Shared by the core library
// and the helper program (which uses nothing else of the library), so both
// read and write the same frames. Uses only the standard library and POSIX.
//
// The helper's exit status (and, in its serving mode, the status of each
// request) names the cause of a failure, so that the user can be told it.
//
// Serving mode ("VelmarFolidorPlus5-fileops serve", standard input and output
// joined to one local socket): the helper first answers a reply of status 0,
// then reads requests until the end of its input. A request is the argument
// vector of one run ("remove FOLDER PATH", ...): a line with the number of
// arguments, then each argument as a line with its length in bytes followed
// by its bytes. A reply is a line with the status, a line with the length of
// the reason, and the reason's bytes. Numbers are decimal.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

inline constexpr int kZvPrivDone = 0;
inline constexpr int kZvPrivUsage = 2;         // wrong arguments
inline constexpr int kZvPrivRefused = 3;       // a symbolic link, or a path outside the allowed folders
inline constexpr int kZvPrivFailed = 4;        // the operation failed for another reason
inline constexpr int kZvPrivDiskFull = 5;      // no space left (or the disk quota is used up)
inline constexpr int kZvPrivNoPermission = 6;  // the asking user (or the helper) may not read or change an item

// Bounds of a frame: a request or reply beyond them is malformed.
inline constexpr std::size_t kZvPrivMaxArguments = 8;
inline constexpr std::size_t kZvPrivMaxArgumentBytes = 16384;
inline constexpr std::size_t kZvPrivMaxReasonBytes = 4096;

// The exit status that names the cause of a failed system call with this
// error number (kZvPrivFailed for those without a cause of their own).
int ZvPrivStatusForError(int error);

std::string ZvPrivEncodeRequest(const std::vector<std::string>& args);
std::string ZvPrivEncodeReply(int status, const std::string& reason);
// Reads one request; false at the end of the input or for a malformed one.
bool ZvPrivReadRequest(int fd, std::vector<std::string>* args);
// Reads one reply; false at the end of the input or for a malformed one.
bool ZvPrivReadReply(int fd, int* status, std::string* reason);
// Writes all the bytes; a closed peer gives false, never SIGPIPE.
bool ZvPrivWriteAll(int fd, const std::string& bytes);
