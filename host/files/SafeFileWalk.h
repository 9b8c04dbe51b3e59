// The walk of host/files/SafeFiles.h and its rules, shared by the library's
// own files only (SafeFiles.cpp, SafeFileWalk.cpp, SafeFileOthers.cpp):
// callers reach files through SafeFiles.h, never through these.
#pragma once

#include <string>

#include "host/files/SafeFiles.h"

namespace safefiles {

// At most this many links in one walk, as the system allows.
inline constexpr int kMostLinks = 40;

// Where a walk ended: the folder that holds the last part (held), the last
// part's name there ("." when the path ended in a folder reached by "." or
// ".."), and the last part itself, opened O_PATH without following it, when
// it exists (with its fstat).
struct SWalkEnd {
  SSafeFolder folder;
  std::string name;
  SafeFileFd item;
  struct stat info {};
};

// Walks path from start (null: "/" for an absolute path, else the working
// folder) one part at a time under the rule. Links on the way are followed
// under the rule; so is a link at the last part when followLast. 0, or: the
// errno of a part that could not be opened (ENOENT and ENOTDIR for a folder
// on the way that is missing; a missing last part is no error: end->item
// is then not valid), ELOOP, kSafeFileLinkRefused, kSafeFileFolderOfOther
// or kSafeFileNotTrusted with the part noted (SafeFileRefusedPart).
int Walk(const SSafeFolder* start, const std::string& path, ESafeFileRule rule, bool followLast, SWalkEnd* end);

// Opens the last part of the path with open(2)'s flags (O_CLOEXEC added;
// O_NOFOLLOW added under every rule but kAny): a part that became a link or
// another file after the walk looked at it is walked again, a few times at
// most (then kSafeFileChanged). The descriptor, or -1 with the reason.
int OpenWalked(const SSafeFolder* start, const std::string& path, ESafeFileRule rule, int flags, mode_t mode,
               int* error);

// The rules on descriptors held by the walk.
bool WritableByOthers(int fd, const struct stat& info);
bool ClosedToOthers(int fd, const struct stat& info);
bool MayFollowLink(const struct stat& link, int folderFd, const struct stat& folder);
// A shared folder: sticky, and another user may write it.
bool SharedSticky(int fd, const struct stat& info);

// Notes for the messages of SafeFileErrorText: the part refused and its
// owner; a name too long and the limit of the folder's file system.
void NoteRefused(const std::string& path, uid_t owner, const std::string& why = std::string());
// Why the last refusal of this thread refused its part, in words; empty
// when the refusal gave none.
std::string RefusedWhy();
// The writer the last answer "yes" of WritableByOthers found on this
// thread, in words ("user nobody may write it (an ACL entry)").
std::string LastWriter();
void NoteLongName(const std::string& name, int folderFd);
// errno after a failed call on a name in a folder, with a name too long noted.
int FailedOn(int folderFd, const std::string& name);

// A descriptor's duplicate (close-on-exec), -1 on failure.
int Duplicate(int fd);
// The text of a path below a folder's: "/a" + "b" is "/a/b", "" + "b" is "/b".
std::string Below(const std::string& folder, const std::string& name);

}  // namespace safefiles
