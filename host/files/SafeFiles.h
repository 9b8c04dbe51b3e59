// Opening and writing files safely by POSIX path: the one place where the
// host and the plug-in open a file that must be a regular file, and the one
// writer through which every file the system writes goes (PDF saves,
// settings, sequence exports and backups, reports, panels).
//
// Opening refuses a device, FIFO, socket or folder before a byte is read or
// a wait begins. Writing puts the bytes into a temporary file beside the
// target (".zvhost-save-INODE-XXXXXX.tmp", locked from before its name
// appears until the rename), checks every write, the sync and the close, and
// renames it over the target only when all of that succeeded; on any failure
// the temporary file goes and the target is as it was. A target that is a
// symbolic link is written through to the file it names (the link stays a
// link) only when no other user could have put the link there (see
// SafeFileMayFollowLink); that holds for every link on the path, at any
// depth, and for every writer, folder maker, copier, lock, settings reader
// and plug-in loader of the system, which all ask the questions below.
// Temporary files of writes killed part way are removed by later writes in
// that folder: only files of this user whose name carries their own inode
// number and whose lock nobody holds, never another file.
//
// Plain C++ over POSIX calls, a library of its own (zv_safefiles), linked by
// the host and by the core library. Results are 0, a positive errno, or one
// of the kSafeFile... reasons below.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstddef>
#include <string>

// Reasons beyond errno.
enum : int {
  kSafeFileNotRegular = -1,     // a device, FIFO, socket or folder, not a regular file
  kSafeFileReadOnly = -2,       // the target has no write permission bits
  kSafeFileFolderMissing = -3,  // the folder that should hold the file does not exist
  kSafeFileLinkRefused = -4,    // a link another user could have put there (named by SafeFileRefusedPart)
  kSafeFilePathTooLong = -5,    // the whole path is longer than the system allows (4,096 bytes)
  kSafeFileTemporaryGone = -6,  // another program removed the temporary file during the write
  kSafeFileFolderOfOther = -7,  // a folder another user made in a shared (sticky, world-writable) folder
  kSafeFileNotTrusted = -8,     // code, or a folder of code, that another user owns or may change
};

// A short English text of a result (errno text, or the reason's). The
// refusals of a link, a folder or code name the part refused and its owner,
// as the last check of this thread found them (SafeFileRefusedPart).
std::string SafeFileErrorText(int error);

// The part of a path that the last refusal of this thread named, with its
// owner: "/tmp/d/out.pdf (owner nobody)". Empty before any refusal.
std::string SafeFileRefusedPart();
// Notes a part refused by a caller's own use of the questions below.
void SafeFileNoteRefused(const std::string& path);

// Opens a regular file with open(2)'s flags (O_CLOEXEC added): the
// descriptor, or -1 with the reason in *error. Never blocks on a FIFO.
int SafeFileOpenRegular(const std::string& path, int flags, int* error);
// The same for a file that the system reads as its own (settings, stores,
// lists): every link on the way is first held to SafeFileMayFollowLink.
int SafeFileOpenTrustedRegular(const std::string& path, int flags, int* error);

// The one answer to "could another user have put this here?". A user or
// folder is trusted when it is this process's user or root. A folder is
// writable by others when all may write it, or its group may and that group
// is not the owner's own group of one. A link is followed only when the link
// and the folder that holds it are trusted and that folder is not writable
// by others, sticky or not; plain folders that others may write (a group's
// shared folder, /tmp itself) are still written to.
bool SafeFileOwnerTrusted(uid_t owner);
bool SafeFileWritableByOthers(const struct stat& item);
// Trusted and not writable by others: what the folder that holds a followed
// link and every part of the way to loaded code must be.
bool SafeFileClosedToOthers(const struct stat& item);
bool SafeFileMayFollowLink(const struct stat& link, const struct stat& folder);

// The file a path names with symbolic links followed (a dangling link gives
// its target, which a write then creates) into *target: 0, ELOOP for a loop,
// or kSafeFileLinkRefused for a link on the way, at any depth, that
// SafeFileMayFollowLink refuses.
int SafeFileFollowLinks(const std::string& path, std::string* target);
// Walks a folder's path as a write does (every link on the way under that
// rule) and holds folders to the older rule of shared folders: a folder on
// the way that another user made in a shared sticky folder (before this
// user's first run made it) is refused too, so that nothing of this user's
// lands in it. 0, kSafeFileLinkRefused or kSafeFileFolderOfOther with the
// part in *refused, ELOOP or an errno; a part that does not exist yet ends
// the walk.
int SafeFileCheckFolderPath(const std::string& folder, std::string* refused);
// For code the system loads (plug-in folders, bundles and their libraries),
// as a careful remote shell treats its keys: the item and every folder on
// its way (links followed under the rule above) are trusted and not
// writable by others, except that a folder on the way may be a sticky one
// (whose entries only their owners rename). 0, kSafeFileNotTrusted or
// kSafeFileLinkRefused with the part in *refused, or an errno.
int SafeFileCheckTrusted(const std::string& path, std::string* refused);

// Makes the folder (mode 0700), each only after SafeFileCheckFolderPath
// passed its parent, so that nothing is made in a folder another user made
// or behind a link another user could have put there. Alone, the folder
// must be new (EEXIST); with parents, every missing folder of the path is
// made and one there already is fine. 0, or the reason.
int SafeFileMakeFolder(const std::string& folder, bool parents);
// Copies the regular file from (links of the source followed: the copy
// holds the file's bytes, never a link) to a new file to (refused, EEXIST,
// when something is there), through the safe writer. 0, or the reason.
int SafeFileCopyRegular(const std::string& from, const std::string& to);
// Opens (made when missing, mode 0600) a lock file at path for reading and
// writing, after the walk of SafeFileCheckFolderPath; a link at the lock's
// name is refused as kSafeFileLinkRefused, whoever made it. The descriptor,
// or -1 with the reason in *error.
int SafeFileOpenLock(const std::string& path, int* error);
// Renames a file within the system's folders after the same walk of both
// paths; 0 or the reason.
int SafeFileRename(const std::string& from, const std::string& to);

// The system calls a write makes on its temporary file. Tests replace them
// to make every writer fail at a chosen offset, at the sync or at the close.
struct SafeFileCalls {
  ssize_t (*write)(int fd, const void* data, std::size_t size) = ::write;
  int (*fsync)(int fd) = ::fsync;
  int (*close)(int fd) = ::close;
};
SafeFileCalls& SafeFileCallsForTesting();

// Writes all size bytes; 0, or the errno of the failed write (ENOSPC for a
// write that makes no progress).
int SafeFileWriteAll(int fd, const char* data, std::size_t size);

// Small writes gathered into blocks before they reach a descriptor, so that a
// writer of many small pieces (a settings form, a report line by line) makes
// one system call per block instead of one per piece (a piece of a block or
// more is written as it is); the bytes that reach the file are the same. The
// buffer holds at most two blocks. The first failed write is kept and every later
// write and flush is dropped, so the caller checks once, at the end.
inline constexpr std::size_t kSafeFileWriteBlock = 64 * 1024;
struct SSafeFileBuffer {
  int fd = -1;
  std::string pending;  // gathered, not yet written
  int error = 0;        // 0, or the first failed write's result (as SafeFileWriteAll's)
};
// Adds the bytes, writing the gathered block through SafeFileWriteAll once it
// holds kSafeFileWriteBlock bytes or more. 0, or the kept error.
int SafeFileBufferWrite(SSafeFileBuffer* buffer, const char* data, std::size_t size);
// Writes what is gathered. 0, or the kept error.
int SafeFileBufferFlush(SSafeFileBuffer* buffer);

// One safe write in progress. Begin, write through fd (SafeFileWriteAll or
// an SSafeFileBuffer, flushed), then Commit or Abandon exactly once.
struct SSafeFileWrite {
  std::string target;  // the file that is replaced (links followed)
  std::string temp;    // the temporary file beside it
  int fd = -1;         // open on the temporary file
  int lockFd = -1;     // holds the temporary file's lock until the rename
  bool exists = false;
  struct stat existing {};
};

// Checks the target (a regular file with write permission, or none yet, in
// an existing folder), removes stale temporaries there and makes the
// temporary file. 0, or the reason (nothing is left behind).
int SafeFileBegin(const std::string& path, SSafeFileWrite* write);
// Gives the temporary file the target's mode (and owner, as root), syncs,
// closes and renames it over the target; 0, or the reason, and then the
// temporary file is gone and the target as it was.
int SafeFileCommit(SSafeFileWrite* write);
// Removes the temporary file; the target stays as it was.
void SafeFileAbandon(SSafeFileWrite* write);

// True for the name (without folder) of a temporary file of this writer.
bool SafeFileIsTemporaryName(const std::string& name);
