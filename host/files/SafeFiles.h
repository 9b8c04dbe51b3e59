// Reaching files safely: the one way the host and the plug-in open, write,
// make, copy, lock, rename and remove files, and the one answer to "could
// another user change this?".
//
// Every path is walked one part at a time from a folder held open (from "/",
// or from a folder an earlier walk handed out, SSafeFolder): each part is
// opened relative to the descriptor of the part before it, without following
// a link, and decided on from fstat of the descriptor just opened. A link is
// followed only when the rule of the walk allows it, by walking its text
// from the folder that holds it (at most 40 links a walk); the file is then
// opened, created, written, synced, renamed and removed relative to the
// descriptor of the folder that was checked. A folder or link that another
// user swaps on the path after a part was checked is never used, and no
// whole path is handed to the system, so a path longer than 4,096 bytes
// works as long as each name fits (NAME_MAX of its file system).
//
// The rules (ESafeFileRule), the same for every caller:
// - a link is followed only when it is this user's or root's and the folder
//   that holds it is closed to others (trusted and not writable by another
//   user), or when it is this user's own link in a sticky folder (there
//   only its owner may rename or remove it, as the kernel's protected
//   symlinks allow);
// - the system's own folders (settings, backups, locks, folders it makes)
//   are never ones another user made in a shared sticky folder;
// - code and what a bundle reads are used only when the item and every
//   folder on its way are closed to others (a sticky folder on the way may
//   be written by others: only an entry's owner renames it).
// "Writable by another user" counts every writer the system allows: the mode
// bits, every ACL entry that grants write (named users and groups, under the
// mask), the members of a group that may write and every user whose primary
// group it is. When that cannot be read whole, it counts as writable.
//
// Writing puts the bytes into a temporary file beside the target
// (".zvhost-save-INODE-XXXXXX.tmp", locked from before its name appears
// until the rename), checks every write, the sync and the close, and renames
// it over the target only when all of that succeeded; on any failure the
// temporary file goes and the target is as it was. A target that is a link
// is written through to the file it names (the link stays a link) when the
// rule follows it. A file another user owns in a sticky folder others may
// write is never replaced (root's document never lands in another user's
// file): refused naming its owner. Temporary files of writes killed part way
// are removed by later writes in that folder: only files of this user whose
// name carries their own inode number and whose lock nobody holds.
//
// Callers: the host's saves and default file system (HostFiles.cpp), the
// core library's files, whole files, XML writer, settings store (reads,
// writes, lock, backups), folders and copies, the headless script's
// pictures, the installer's folders and trash moves, and the plug-in loader.
//
// Plain C++ over POSIX calls, a library of its own (zv_safefiles), linked by
// the host and by the core library. Results are 0, a positive errno, or one
// of the kSafeFile... reasons below.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstddef>
#include <string>
#include <vector>

// Reasons beyond errno.
enum : int {
  kSafeFileNotRegular = -1,     // a device, FIFO, socket or folder, not a regular file
  kSafeFileReadOnly = -2,       // the target has no write permission bits
  kSafeFileFolderMissing = -3,  // the folder that should hold the file does not exist
  kSafeFileLinkRefused = -4,    // a link another user could have put there (named by SafeFileRefusedPart)
  kSafeFilePathTooLong = -5,    // a whole path handed to another program is longer than it takes (4,096 bytes)
  kSafeFileTemporaryGone = -6,  // another program removed the temporary file during the write
  kSafeFileFolderOfOther = -7,  // a folder another user made in a shared (sticky, writable by others) folder
  kSafeFileNotTrusted = -8,     // code, or a folder of code, that another user owns or may change
  kSafeFileOwnedByOther = -9,   // a file another user owns in a sticky folder, not replaced
  kSafeFileChanged = -10,       // a part of the path was swapped by another program while it was used
};

// A short English text of a result (errno text, or the reason's). The
// refusals of a link, a folder, code or another user's file name the part
// refused and its owner, and a name too long is named with the limit of its
// file system, as the last walk of this thread found them.
std::string SafeFileErrorText(int error);

// The part of a path that the last refusal of this thread named, with its
// owner: "/tmp/d/out.pdf (owner nobody)". Empty before any refusal.
std::string SafeFileRefusedPart();
// Notes a part refused by a caller's own rule on a descriptor it holds, with
// why in words when it has more to say than the reason's own text.
void SafeFileNoteRefused(const std::string& path, uid_t owner, const std::string& why = std::string());
// The name that the last walk of this thread found too long, and the limit
// of its file system: "NAME" and 255. Empty and 0 before any.
std::string SafeFileLongName();
long SafeFileLongNameLimit();

// ---- Descriptors ----

// A descriptor that closes itself; moves, never copies.
class SafeFileFd {
 public:
  SafeFileFd() = default;
  explicit SafeFileFd(int fd) : fd_(fd) {}
  SafeFileFd(const SafeFileFd&) = delete;
  SafeFileFd& operator=(const SafeFileFd&) = delete;
  SafeFileFd(SafeFileFd&& other) noexcept : fd_(other.release()) {}
  SafeFileFd& operator=(SafeFileFd&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  ~SafeFileFd() { reset(); }
  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }
  void reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_ = -1;
};

// A folder reached by a walk and held open (O_PATH): everything named
// relative to it is reached in the very folder that was checked. The path
// is the walk's text of it, for messages.
struct SSafeFolder {
  SafeFileFd fd;
  std::string path;
};

// ---- The rules ----

// What a walk holds the parts of a path to (see the top of this file).
enum class ESafeFileRule {
  kAny,      // links followed as the system follows them: files a user names for reading
  kLinks,    // links under the link rule: every file written, the system's files read
  kFolders,  // and no folder on the way another user made in a shared sticky folder
  kCode,     // every part trusted and closed to others (a sticky folder on the way may be written)
};

// A user is trusted when it is this process's user or root.
bool SafeFileOwnerTrusted(uid_t owner);
// The one answer to "may another user (not this process's user, not root,
// not the item's owner) write it?", decided on the descriptor held (an
// O_PATH descriptor too): mode bits, ACL entries, group members and users
// of that primary group; true when that cannot be read whole.
bool SafeFileWritableByOthers(int fd);
// The writer that the last answer "yes" of this thread found, in words:
// "user nobody may write it (an ACL entry)", "group staff may write it, and
// it is the primary group of user ann", "uid 4242, which has no account, may
// write it (an ACL entry)", "every user may write it".
std::string SafeFileLastWriter();

// ---- Reaching files ----
// Each function walks its path once; a relative path starts at the working
// folder (the path it has now), and a path given with a held folder starts
// there. Functions ending in At take a folder a walk handed out and a path
// relative to it (usually one name).

// Opens the folder with every part walked under the rule (the folder itself
// too): 0, or the reason, and *folder holds it.
int SafeFileOpenFolder(const std::string& path, ESafeFileRule rule, SSafeFolder* folder);
int SafeFileOpenFolderAt(const SSafeFolder& from, const std::string& path, ESafeFileRule rule, SSafeFolder* folder);

// Opens a regular file with open(2)'s flags (O_CLOEXEC added): the
// descriptor, or -1 with the reason in *error. Never blocks on a FIFO. A
// read follows links as the system does; an open that may write or create
// follows links under the link rule (kLinks).
int SafeFileOpenRegular(const std::string& path, int flags, int* error);
// The same for a file that the system reads as its own (settings, stores,
// lists, lock files): every link under the link rule, also for reading.
int SafeFileOpenTrustedRegular(const std::string& path, int flags, int* error);
int SafeFileOpenTrustedRegularAt(const SSafeFolder& folder, const std::string& path, int flags, int* error);
// Makes a new empty file of this user alone (mode 0600) under a name of the
// prefix and random letters in the folder, walked as a writer walks it: 0
// with its whole path in *path, or the reason.
int SafeFileMakeUnique(const std::string& folder, const std::string& prefix, std::string* path);
// Opens whatever the path names (flags as open(2)'s, O_PATH allowed) under
// the rule; no check of its type. The descriptor, or -1 with the reason.
int SafeFileOpenAny(const std::string& path, ESafeFileRule rule, int flags, int* error);

// For code and what the system reads beside it (plug-in folders, bundles,
// their libraries and resources): the item and every folder on its way,
// links followed under the link rule and their targets too, trusted and not
// writable by others, except that a folder on the way may be a sticky one.
// The item opened for reading (a folder too), the descriptor that passed:
// load or read from it, never from the path again (a library through
// "/proc/self/fd/N"). -1 with kSafeFileNotTrusted, kSafeFileLinkRefused (the
// part in SafeFileRefusedPart) or an errno in *error.
int SafeFileOpenTrusted(const std::string& path, int* error);
// The same below a folder that passed this rule (SafeFileOpenFolder with
// kCode): only the parts of path are walked.
int SafeFileOpenTrustedAt(const SSafeFolder& folder, const std::string& path, int* error);
// Checks everything below a folder that passed this rule, to any depth, for
// a library that will list and read the folder on its own (Qt's plug-in
// folders, fontconfig's folders): every folder and file is trusted and closed
// to others, a link is followed under the link rule and its target held to
// the same (a folder met again through a link is listed once), and nothing is
// a FIFO, socket or device, which the library would open and wait on or read
// without end (each item is looked at through an O_PATH descriptor, never
// opened). 0, or the reason with the part noted (kSafeFileNotTrusted,
// kSafeFileLinkRefused, an errno).
int SafeFileCheckTrustedTree(const SSafeFolder& folder);

// Makes the folder (mode 0700) in the folder its walk reached (kFolders), so
// that nothing is made in a folder another user made or behind a link
// another user could have put there. Alone (kSafeFileMakeAlone) the folder
// must be new (EEXIST); with kSafeFileMakeParents every missing folder of
// the path is made and one there already is fine; with kSafeFileMakeOwnOnly
// as well, nothing is made inside a folder that is neither this user's nor
// root's (kSafeFileFolderOfOther). 0, or the reason; *made, when given,
// holds the folder.
enum : int { kSafeFileMakeAlone = 0, kSafeFileMakeParents = 1, kSafeFileMakeOwnOnly = 2 };
int SafeFileMakeFolder(const std::string& folder, int how, SSafeFolder* made = nullptr);
int SafeFileMakeFolderAt(const SSafeFolder& in, const std::string& name, SSafeFolder* made = nullptr);

// Copies the regular file from (links of the source followed as a read
// follows them: the copy holds the file's bytes, never a link) to a new file
// to (refused, EEXIST, when something is there, also something that appears
// during the copy), through the safe writer. 0, or the reason.
int SafeFileCopyRegular(const std::string& from, const std::string& to);
int SafeFileCopyRegularAt(const SSafeFolder& fromFolder, const std::string& from, const SSafeFolder& toFolder,
                          const std::string& to);
// The same from a path (read as reads are) into a held folder.
int SafeFileCopyRegularInto(const std::string& from, const SSafeFolder& toFolder, const std::string& to);

// Opens (made when missing, mode 0600) a lock file for reading and writing,
// its folder walked under kFolders; a link at the lock's name is refused as
// kSafeFileLinkRefused, whoever made it. The descriptor, or -1 with the
// reason in *error.
int SafeFileOpenLock(const std::string& path, int* error);
int SafeFileOpenLockAt(const SSafeFolder& folder, const std::string& name, int* error);

// Renames within the system's folders (both folders walked under kFolders;
// a link at either name is the link itself, never followed). With
// kSafeFileNoReplace an item at the new name is never replaced (EEXIST).
// 0 or the reason.
enum : int { kSafeFileMayReplace = 0, kSafeFileNoReplace = 1 };
int SafeFileRename(const std::string& from, const std::string& to, int how = kSafeFileMayReplace);
int SafeFileRenameAt(const SSafeFolder& fromFolder, const std::string& from, const SSafeFolder& toFolder,
                     const std::string& to, int how = kSafeFileMayReplace);
// Gives the file a second name (a hard link; never replaces, EEXIST).
int SafeFileLinkAt(const SSafeFolder& fromFolder, const std::string& from, const SSafeFolder& toFolder,
                   const std::string& to);
// Removes a file (a link itself, never what it names) or an empty folder,
// as remove(3) does, its folder walked under the link rule. 0 or the reason.
int SafeFileRemove(const std::string& path);
int SafeFileRemoveAt(const SSafeFolder& folder, const std::string& name);
// Removes a folder with everything in it, never through a link (a link in
// it is removed as a link). 0 or the first failure's reason.
int SafeFileRemoveTreeAt(const SSafeFolder& folder, const std::string& name);
// The names in a held folder ("." and ".." left out), in the order of the
// folder's stream. 0 or the reason.
int SafeFileListFolder(const SSafeFolder& folder, std::vector<std::string>* names);
// lstat of a name in a held folder: 0 or the errno.
int SafeFileStatAt(const SSafeFolder& folder, const std::string& name, struct stat* info);
// Flushes the folder's entries to disk (after a rename).
void SafeFileSyncFolder(const SSafeFolder& folder);

// ---- The safe writer ----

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
  SSafeFolder folder;  // the folder that holds the target, held since the walk
  std::string name;    // the target's name in it (links followed)
  std::string temp;    // the temporary file's name in it
  std::string target;  // the target's path, for messages
  int fd = -1;         // open on the temporary file
  int lockFd = -1;     // holds the temporary file's lock until the rename
  bool exists = false;
  bool mustBeNew = false;  // the target must not exist at the rename either
  struct stat existing {};
};

// Checks the target (a regular file with write permission, or none yet, in
// an existing folder), removes stale temporaries there and makes the
// temporary file. 0, or the reason (nothing is left behind).
int SafeFileBegin(const std::string& path, SSafeFileWrite* write);
int SafeFileBeginAt(const SSafeFolder& folder, const std::string& path, SSafeFileWrite* write);
// Gives the temporary file the target's mode (and owner, as root), syncs,
// closes and renames it over the target; 0, or the reason, and then the
// temporary file is gone and the target as it was.
int SafeFileCommit(SSafeFileWrite* write);
// Removes the temporary file; the target stays as it was.
void SafeFileAbandon(SSafeFileWrite* write);

// True for the name (without folder) of a temporary file of this writer.
bool SafeFileIsTemporaryName(const std::string& name);
