// Files, file systems and path names: the host's default file system over
// POSIX calls, the registry of file systems that plug-ins add, and the ASFile
// calls that work through whichever file system opened the file.
//
// A path name belongs to the file system that made it; the host passes it
// back to that file system's procedures and never looks inside a foreign
// one. Paths of the default file system are records holding a POSIX path.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "HostDocument.h"

// Carries file work from the ASFile and ASFileSys calls through a table of procedures to the file
// system that owns the path or the open file, with null standing for the default one over POSIX
// descriptors. Opening ties the returned item to that table and a copy of the path; later calls go
// through the stored table, which therefore has to outlive the files opened with it. Procedures
// report failure as codes, which the read, write and position calls raise, while open, close and
// remove return them. Whole-file helpers build on these calls; saves to a POSIX path use the safe
// file layer instead: begin, write, commit.
struct _t_ASFile {
  ASFileSys fileSys = nullptr;
  // Whatever the open procedure stored. Null counts as closed, so CheckFile rejects a handle whose
  // file system opened successfully without setting it.
  ASFileSysItem item = nullptr;
  ASPathName path = nullptr;  // owned copy, released on close
};

// Made by DefAcquirePlatformPath and freed by DefReleasePlatformPath.
// ASPlatformPathGetPOSIXPathPtr hands out a pointer into this string, which is dead once the
// record is released.
struct _t_ASPlatformPath {
  std::string posix;
};

namespace zvhost {
namespace {

// What an ASPathName of the default file system points to. The casts below check nothing, so a
// path made by another file system must not reach the Def procedures.
struct DefaultPath {
  std::string posix;
};

// Allocated in DefOpen, freed in DefClose. The read and write position is kept by the kernel with
// the descriptor, not here.
struct DefaultFile {
  int fd = -1;
};

DefaultPath* AsDefault(ASPathName p) { return reinterpret_cast<DefaultPath*>(p); }
ASPathName AsPathName(DefaultPath* p) { return reinterpret_cast<ASPathName>(p); }
DefaultFile* AsFile(ASFileSysItem f) { return static_cast<DefaultFile*>(f); }

ASErrorCode FileError(ASInt32 code) { return ErrBuildCode(ErrAlways, ErrSysASFile, code); }

// Reads errno, so it has to run before another call can overwrite it. SafeFileError maps some of
// the same numbers differently: ENOENT is fileErrNotFound here but fileErrFolderMissing there, and
// unlisted values become fileErrGeneral here but fileErrWrite there.
ASErrorCode ErrnoError() {
  switch (errno) {
    case ENOENT: return FileError(fileErrNotFound);
    case EACCES:
    case EPERM:
    case EROFS: return FileError(fileErrPermission);
    case ELOOP: return FileError(fileErrLinkLoop);
    case ENAMETOOLONG: return FileError(fileErrNameTooLong);
    default: return FileError(fileErrGeneral);
  }
}

}  // namespace

// The ASFile error of a result of the safe file layer (or an errno).
ASErrorCode SafeFileError(int error) {
  switch (error) {
    case kSafeFileNotRegular: return FileError(fileErrNotRegular);
    case kSafeFileReadOnly: return FileError(fileErrReadOnly);
    case kSafeFileFolderMissing: return FileError(fileErrFolderMissing);
    case kSafeFileLinkRefused: return FileError(fileErrLinkRefused);
    case kSafeFilePathTooLong: return FileError(fileErrPathTooLong);
    case kSafeFileTemporaryGone: return FileError(fileErrTemporaryGone);
    case kSafeFileOwnedByOther: return FileError(fileErrOwnedByOther);
    case kSafeFileChanged: return FileError(fileErrPathChanged);
    // No space on the device, an exhausted quota and a file over the size limit are all reported
    // as a full disk.
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return FileError(fileErrDiskFull);
    case EROFS: return FileError(fileErrReadOnly);
    case EACCES:
    case EPERM: return FileError(fileErrPermission);
    case ENOENT:
    case ENOTDIR: return FileError(fileErrFolderMissing);
    case ELOOP: return FileError(fileErrLinkLoop);
    case ENAMETOOLONG: return FileError(fileErrNameTooLong);
    default: return FileError(fileErrWrite);
  }
}

namespace {

constexpr char kTempPrefix[] = "zvhost-";

// Works on the text alone: "a/b.pdf" gives "a", "b.pdf" gives ".", "/b.pdf" gives "/". A trailing
// slash counts as the separator, so "a/b/" gives "a/b".
std::string FolderOf(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// ---- procedures of the default file system ----

ASErrorCode DefOpen(ASPathName path, ASUns16 mode, ASFileSysItem* file) {
  if (path == nullptr || file == nullptr) return FileError(fileErrBadPath);
  // Without ASFILE_WRITE the file opens read-only, and ASFILE_CREATE counts only together with it:
  // read, write and create give O_RDWR | O_CREAT, read and create give plain O_RDONLY. No flag
  // truncates, so an existing file keeps its bytes until DefSetEof cuts it.
  int flags = (mode & ASFILE_WRITE) ? ((mode & ASFILE_READ) ? O_RDWR : O_WRONLY) : O_RDONLY;
  if ((mode & ASFILE_CREATE) && (mode & ASFILE_WRITE)) flags |= O_CREAT;
  ASErrorCode error = 0;
  const int fd = OpenRegularFile(AsDefault(path)->posix, flags, &error);
  if (fd < 0) return error;
  *file = new DefaultFile{fd};
  return 0;
}

// The record is freed whatever close answers, so after an error the item is gone too and must not
// be closed again.
ASErrorCode DefClose(ASFileSysItem f) {
  DefaultFile* file = AsFile(f);
  const int rc = ::close(file->fd);
  delete file;
  return rc == 0 ? 0 : ErrnoError();
}

// DefWrite hands its bytes to the kernel without a buffer in between, so nothing waits here to be
// flushed. Success does not mean that the data has reached the disk.
ASErrorCode DefFlush(ASFileSysItem) { return 0; }
ASErrorCode DefFlushVolume(ASPathName) { return 0; }

// A position past the end is accepted: the file grows only when something is written there, and a
// read there gives 0 bytes.
ASErrorCode DefSetPos(ASFileSysItem f, ASInt64 pos) {
  return ::lseek(AsFile(f)->fd, static_cast<off_t>(pos), SEEK_SET) < 0 ? ErrnoError() : 0;
}

ASErrorCode DefGetPos(ASFileSysItem f, ASInt64* pos) {
  const off_t at = ::lseek(AsFile(f)->fd, 0, SEEK_CUR);
  if (at < 0) return ErrnoError();
  *pos = at;
  return 0;
}

// Cuts the file or extends it with zero bytes. The position does not move, so after a cut it can
// lie past the new end until DefSetPos is called.
ASErrorCode DefSetEof(ASFileSysItem f, ASInt64 eof) {
  return ::ftruncate(AsFile(f)->fd, static_cast<off_t>(eof)) == 0 ? 0 : ErrnoError();
}

ASErrorCode DefGetEof(ASFileSysItem f, ASInt64* eof) {
  struct stat st {};
  if (::fstat(AsFile(f)->fd, &st) != 0) return ErrnoError();
  *eof = st.st_size;
  return 0;
}

// Returns a count of bytes, not of elements; the two agree for ASFileRead, which passes size 1.
// Short reads are continued, so fewer bytes than asked with the error untouched means the end of
// the file.
ASSize_t DefRead(void* ptr, ASSize_t size, ASSize_t count, ASFileSysItem f, ASErrorCode* error) {
  const ASSize_t total = size * count;
  ASSize_t done = 0;
  while (done < total) {
    const ssize_t got = ::read(AsFile(f)->fd, static_cast<char*>(ptr) + done, total - done);
    if (got < 0) {
      // A signal arrived before any byte was read; done is unchanged, so the same request is
      // repeated.
      if (errno == EINTR) continue;
      *error = FileError(fileErrRead);
      break;
    }
    if (got == 0) break;
    done += static_cast<ASSize_t>(got);
  }
  return done;
}

// The kernel may take only part of a request: if 60 of 100 bytes go out, the next call offers the
// remaining 40 from offset 60. On failure the bytes already written stay in the file and are
// counted in the result.
ASSize_t DefWrite(const void* ptr, ASSize_t size, ASSize_t count, ASFileSysItem f, ASErrorCode* error) {
  const ASSize_t total = size * count;
  ASSize_t done = 0;
  while (done < total) {
    const ssize_t put = ::write(AsFile(f)->fd, static_cast<const char*>(ptr) + done, total - done);
    if (put < 0) {
      if (errno == EINTR) continue;
      *error = FileError(fileErrWrite);
      break;
    }
    done += static_cast<ASSize_t>(put);
  }
  return done;
}

// The ASFile error of a result of the safe file layer that is not a write's.
ASErrorCode FileResult(int error) {
  if (error == 0) return 0;
  // Positive codes are errno values and are put back where ErrnoError reads them; negative ones
  // are the layer's own reasons. Removing a missing file thus gives fileErrNotFound, not the
  // fileErrFolderMissing of SafeFileError.
  errno = error;
  return error < 0 ? SafeFileError(error) : ErrnoError();
}

ASErrorCode DefRemove(ASPathName path) { return FileResult(SafeFileRemove(AsDefault(path)->posix)); }

ASErrorCode DefRename(ASPathName from, ASPathName to) {
  return FileResult(SafeFileRename(AsDefault(from)->posix, AsDefault(to)->posix));
}

// Device and inode number together identify a file, so a link and its target compare as the same.
// If either path cannot be examined, for instance because nothing exists there yet, the texts
// decide, and "a" and "./a" then differ.
ASBool DefIsSameFile(ASPathName a, ASPathName b) {
  struct stat sa {
  }, sb{};
  if (::stat(AsDefault(a)->posix.c_str(), &sa) == 0 && ::stat(AsDefault(b)->posix.c_str(), &sb) == 0)
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
  return AsDefault(a)->posix == AsDefault(b)->posix;
}

ASErrorCode DefGetName(ASPathName path, char* buffer, ASSize_t bufSize) {
  // A size of 0 has to be refused, as bufSize - 1 below would wrap to a huge length. A longer name
  // is cut without an error and still terminated: with 4 bytes, "/x/page.pdf" gives "pag".
  if (buffer == nullptr || bufSize == 0) return FileError(fileErrBadPath);
  const std::string& p = AsDefault(path)->posix;
  const auto slash = p.rfind('/');
  const std::string name = slash == std::string::npos ? p : p.substr(slash + 1);
  const std::size_t n = std::min(name.size(), bufSize - 1);
  std::memcpy(buffer, name.data(), n);
  buffer[n] = '\0';
  return 0;
}

// A new empty file with a unique name, made beside the sibling or in the
// temporary folder; creating it closes the race of choosing a free name.
ASPathName DefGetTempPathName(ASPathName sibling) {
  std::string folder;
  if (sibling != nullptr) {
    folder = FolderOf(AsDefault(sibling)->posix);
  } else {
    const char* tmp = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset.
    folder = tmp && *tmp ? tmp : "/tmp";
  }
  // Made as every file is made: in the folder the walk reached, never
  // through a link another user could have put on the way; the user's alone,
  // as what it will hold is.
  std::string path;
  // The reason for a failure is dropped; callers learn only that there is no path.
  if (SafeFileMakeUnique(folder, kTempPrefix, &path) != 0) return nullptr;
  return AsPathName(new DefaultPath{path});
}

ASPathName DefCopyPathName(ASPathName path) { return AsPathName(new DefaultPath{*AsDefault(path)}); }

// The second path is ignored, so the full stored text comes back even when a relative one was
// asked for. The buffer comes from ASmalloc and belongs to the caller.
char* DefDIPathFromPath(ASPathName path, ASPathName) {
  const std::string& p = AsDefault(path)->posix;
  char* out = static_cast<char*>(ASmalloc(p.size() + 1));
  if (out == nullptr) return nullptr;
  std::memcpy(out, p.c_str(), p.size() + 1);
  return out;
}

// A relative path is joined to the folder of relativeTo, not to relativeTo itself: "img/a.pdf"
// against "/jobs/main.pdf" gives "/jobs/img/a.pdf". Without relativeTo it stays relative and
// depends on the working directory at the time of use.
ASPathName DefPathFromDIPath(const char* diPath, ASPathName relativeTo) {
  if (diPath == nullptr || *diPath == '\0') return nullptr;
  std::string p = diPath;
  if (p[0] != '/' && relativeTo != nullptr) p = FolderOf(AsDefault(relativeTo)->posix) + "/" + p;
  return AsPathName(new DefaultPath{p});
}

void DefDisposePathName(ASPathName path) { delete AsDefault(path); }

ASAtom DefGetFileSysName() { return ASAtomFromString("DefaultFileSys"); }

// Measures the folder, so the file need not exist yet. f_bavail counts the blocks open to ordinary
// users in units of f_frsize: 1,000 blocks of 4,096 bytes give 4,096,000. A failed query answers
// 0, just as a full volume does.
ASInt64 DefGetStorageFreeSpace(ASPathName path) {
  struct statvfs st {};
  const std::string folder = path ? FolderOf(AsDefault(path)->posix) : "/";
  if (::statvfs(folder.c_str(), &st) != 0) return 0;
  return static_cast<ASInt64>(st.f_bavail) * static_cast<ASInt64>(st.f_frsize);
}

// The three plain types are read alike, as a C string; DIPathWithASText is converted to UTF-8
// first. An unknown type gives null, and a relative path stays relative, since there is no base to
// join it to.
ASPathName DefCreatePathName(ASAtom type, const void* spec, const void*) {
  if (spec == nullptr) return nullptr;
  const char* t = ASAtomGetString(type);
  if (t == nullptr) return nullptr;
  const std::string typeName = t;
  if (typeName == "POSIXPath" || typeName == "Cstring" || typeName == "DIPath")
    return DefPathFromDIPath(static_cast<const char*>(spec), nullptr);
  if (typeName == "DIPathWithASText") {
    const std::string utf8 = TextUtf8(static_cast<ASText>(const_cast<void*>(spec)));
    return DefPathFromDIPath(utf8.c_str(), nullptr);
  }
  return nullptr;
}

// Offers the type "POSIXPath" and no other. The record copies the text, so it stays valid after
// the path name is disposed of.
ASErrorCode DefAcquirePlatformPath(ASPathName path, ASAtom type, ASPlatformPath* out) {
  const char* t = ASAtomGetString(type);
  if (t == nullptr || std::string(t) != "POSIXPath" || out == nullptr) return FileError(fileErrBadPath);
  *out = new _t_ASPlatformPath{AsDefault(path)->posix};
  return 0;
}

void DefReleasePlatformPath(ASPlatformPath p) { delete p; }

// clang-format off
ASFileSysRec gDefaultFileSys = {
    sizeof(ASFileSysRec), DefOpen, DefClose, DefFlush, DefFlushVolume, DefSetPos, DefGetPos, DefSetEof,
    DefGetEof, DefRead, DefWrite, DefRemove, DefRename, DefIsSameFile, DefGetName, DefGetTempPathName,
    DefCopyPathName, DefDIPathFromPath, DefPathFromDIPath, DefDisposePathName, DefGetFileSysName,
    DefGetStorageFreeSpace, DefCreatePathName, DefAcquirePlatformPath, DefReleasePlatformPath,
};
// clang-format on

struct Registered {
  // Compared only when unregistering; lookup by name asks the file system itself.
  ASAtom extension;
  // Not owned: the record has to stay alive for as long as it is registered.
  ASFileSys fileSys;
};

// The list is built on first use, so registering does not depend on the order in which static
// objects are constructed.
std::vector<Registered>& RegisteredFileSystems() {
  static std::vector<Registered> list;
  return list;
}

ASFileSys FileSysOrDefault(ASFileSys fs) { return fs ? fs : &gDefaultFileSys; }

// The procedure of a file system, or the host error that it is not offered.
template <class P>
P Need(P proc) {
  if (proc == nullptr) RaiseHost(ErrSysASFile, fileErrNoFileSys);
  return proc;
}

// Recognises null only. ASFileClose frees the record, so a caller must drop its handle after
// closing.
_t_ASFile* CheckFile(ASFile file) {
  if (file == nullptr || file->item == nullptr) RaiseHost(ErrSysASFile, fileErrClosed);
  return file;
}

void RaiseIf(ASErrorCode error) {
  if (error != 0) ASRaise(error);
}

// An open file that is closed (its error unheard) when an error leaves the
// function; the path that succeeds closes it itself and checks the close.
struct FileCloser {
  void operator()(ASFile file) const { ASFileClose(file); }
};
using OpenedFile = std::unique_ptr<_t_ASFile, FileCloser>;

OpenedFile OpenFile(ASFileSys fs, ASPathName path, ASUns16 mode) {
  ASFile file = nullptr;
  // On failure the handle is still null, so raising here leaves nothing to close.
  RaiseIf(ASFileSysOpenFile(fs, path, mode, &file));
  return OpenedFile(file);
}

}  // namespace

// ---- helpers for the other host modules ----

std::string AbsolutePosixPath(const std::string& path) {
  // Empty and absolute paths come back as they are, "." steps included. In the folder /work,
  // "./a/../b.pdf" becomes "/work/a/../b.pdf".
  if (path.empty() || path[0] == '/') return path;
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(path, error);
  if (error) return path;
  // "." steps go; ".." steps stay, since a symbolic link before one makes it
  // lead somewhere else than the text says.
  std::filesystem::path clean;
  // The first step is the root, which makes the result absolute. A trailing slash shows up as an
  // empty last step and is dropped.
  for (const std::filesystem::path& step : absolute)
    if (step != "." && !step.empty()) clean /= step;
  return clean.string();
}

// Returns a descriptor that the caller must close, or a negative value with the error set. On
// success the error is left untouched, so test the descriptor and not the code.
int OpenRegularFile(const std::string& path, int flags, ASErrorCode* error) {
  int reason = 0;
  const int fd = SafeFileOpenRegular(path, flags, &reason);
  if (fd < 0) {
    errno = reason;
    *error = reason < 0 ? SafeFileError(reason) : ErrnoError();
  }
  return fd;
}

ASFileSys DefaultFileSys() { return &gDefaultFileSys; }
bool IsDefaultFileSys(ASFileSys fs) { return fs == nullptr || fs == &gDefaultFileSys; }
// The cast is unchecked, so call this only for a path whose file system passes IsDefaultFileSys.
std::string DefaultPathText(ASPathName path) { return path ? AsDefault(path)->posix : std::string(); }
ASPathName NewDefaultPath(const std::string& posixPath) { return AsPathName(new DefaultPath{posixPath}); }

// Reads until a call gives 0 bytes instead of asking for the size, so a file system without getEof
// works too.
std::string ReadWholeFile(ASFileSys fs, ASPathName path) {
  OpenedFile file = OpenFile(fs, path, ASFILE_READ);
  std::string bytes;
  char buffer[65536];
  for (;;) {
    const ASTArraySize got = ASFileRead(file.get(), buffer, sizeof buffer);
    if (got == 0) break;
    bytes.append(buffer, got);
  }
  // release() gives up ownership before the close runs, so FileCloser does not close the file a
  // second time if the error is raised.
  RaiseIf(ASFileClose(file.release()));  // a failed close is an error too
  return bytes;
}

SaveFileCalls& SaveFileCallsForTesting() { return SafeFileCallsForTesting(); }

int WriteToSaveFile(int fd, const char* data, std::size_t size) { return SafeFileWriteAll(fd, data, size); }

void SaveFileSafely(const std::string& path, const std::string& bytes) {
  // The callback borrows bytes by reference, which holds because the other overload runs it before
  // returning.
  SaveFileSafely(path, [&bytes](int fd) { return WriteToSaveFile(fd, bytes.data(), bytes.size()); });
}

// The callback gets the descriptor of the begun save and returns 0 or an error code for
// SafeFileError. If it fails or raises, the commit is not reached and the guard abandons the save.
void SaveFileSafely(const std::string& path, const std::function<int(int fd)>& write) {
  SSafeFileWrite save;
  if (const int reason = SafeFileBegin(path, &save); reason != 0) ASRaise(SafeFileError(reason));
  struct Abandon {
    SSafeFileWrite* save;
    ~Abandon() {
      if (save) SafeFileAbandon(save);
    }
  } abandon{&save};
  if (const int error = write(save.fd); error != 0) ASRaise(SafeFileError(error));
  // Cleared before the commit, so a commit that fails is not followed by SafeFileAbandon. The
  // guard covers only the stretch between begin and commit.
  abandon.save = nullptr;
  if (const int reason = SafeFileCommit(&save); reason != 0) ASRaise(SafeFileError(reason));
}

// Rewrites the file in place, through any file system. Unlike in SaveFileSafely, the old contents
// are already cut when writing starts, so an error midway leaves a partial file.
void WriteWholeFile(ASFileSys fs, ASPathName path, const std::string& bytes) {
  OpenedFile file = OpenFile(fs, path, ASFILE_READ | ASFILE_WRITE | ASFILE_CREATE);
  // A file system without these procedures starts every opened file empty
  // at position 0 (as a memory file system may).
  const ASFileSys effective = FileSysOrDefault(fs);
  // Opening does not truncate in the default file system: without this, 10 bytes written over a
  // file of 50 would leave 40 old ones behind.
  if (effective->setEof) ASFileSetEOF(file.get(), 0);
  if (effective->setPos) ASFileSetPos(file.get(), 0);
  std::size_t done = 0;
  while (done < bytes.size()) {
    // Pieces hold at most 1 GiB, so that each fits the count type: 2.5 GiB goes out as 1, 1 and
    // 0.5. ASFileWrite raises unless it wrote the whole piece, so done ends exactly at the size.
    const auto chunk = static_cast<ASTArraySize>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
    done += ASFileWrite(file.get(), bytes.data() + done, chunk);
  }
  ASFileFlush(file.get());
  RaiseIf(ASFileClose(file.release()));  // a failed close is an error too
}

// ---- file systems and path names ----

ASFileSys ASGetDefaultFileSys() { return &gDefaultFileSys; }

// Null answers both a missing procedure and a specification the file system refuses.
ASPathName ASFileSysCreatePathName(ASFileSys fileSys, ASAtom pathSpecType, const void* pathSpec,
                                   const void* mustBeZero) {
  ASFileSys fs = FileSysOrDefault(fileSys);
  if (fs->createPathName == nullptr) return nullptr;
  return fs->createPathName(pathSpecType, pathSpec, mustBeZero);
}

ASPathName ASFileSysPathFromDIPath(ASFileSys fileSys, const char* diPath, ASPathName relativeToThisPath) {
  ASFileSys fs = FileSysOrDefault(fileSys);
  if (fs->pathFromDIPath == nullptr || diPath == nullptr) return nullptr;
  return fs->pathFromDIPath(diPath, relativeToThisPath);
}

// Raises for a null path or a missing procedure, whereas ASFileSysPathFromDIPath answers null in
// both cases.
char* ASFileSysDIPathFromPath(ASFileSys fileSys, ASPathName path, ASPathName relativeToThisPath) {
  ASFileSys fs = FileSysOrDefault(fileSys);
  if (path == nullptr) RaiseHost(ErrSysASFile, fileErrBadPath);
  return Need(fs->diPathFromPath)(path, relativeToThisPath);
}

ASPathName ASFileSysCopyPathName(ASFileSys fileSys, ASPathName path) {
  if (path == nullptr) return nullptr;
  return Need(FileSysOrDefault(fileSys)->copyPathName)(path);
}

// Pass the file system that made the path, since its own procedure has to free it.
void ASFileSysReleasePath(ASFileSys fileSys, ASPathName path) {
  if (path == nullptr) return;
  ASFileSys fs = FileSysOrDefault(fileSys);
  if (fs->disposePathName) fs->disposePathName(path);
}

ASInt32 ASFileSysAcquirePlatformPath(ASFileSys fileSys, ASPathName path, ASAtom platformPathType,
                                     ASPlatformPath* platformPath) {
  ASFileSys fs = FileSysOrDefault(fileSys);
  if (fs->acquirePlatformPath == nullptr) return FileError(fileErrNoFileSys);
  if (path == nullptr) return FileError(fileErrBadPath);
  return fs->acquirePlatformPath(path, platformPathType, platformPath);
}

void ASFileSysReleasePlatformPath(ASFileSys fileSys, ASPlatformPath platformPath) {
  ASFileSys fs = FileSysOrDefault(fileSys);
  if (platformPath != nullptr && fs->releasePlatformPath) fs->releasePlatformPath(platformPath);
}

char* ASPlatformPathGetPOSIXPathPtr(ASPlatformPath platformPath) {
  return platformPath ? platformPath->posix.data() : nullptr;
}

ASErrorCode ASFileSysOpenFile(ASFileSys fileSys, ASPathName path, ASUns16 mode, ASFile* fP) {
  ASFileSys fs = FileSysOrDefault(fileSys);
  if (fP == nullptr || path == nullptr) return FileError(fileErrBadPath);
  *fP = nullptr;
  if (fs->open == nullptr) return FileError(fileErrNoFileSys);
  ASFileSysItem item = nullptr;
  const ASErrorCode rc = fs->open(path, mode, &item);
  if (rc != 0) return rc;
  auto* file = new _t_ASFile;
  // Stores the resolved table, so later calls on the handle need no check for a null file system.
  file->fileSys = fs;
  file->item = item;
  // With its own copy the handle does not depend on the caller's path after opening. If the file
  // system cannot copy paths this stays null, and ASFileAcquirePathName answers null.
  file->path = fs->copyPathName ? fs->copyPathName(path) : nullptr;
  *fP = file;
  return 0;
}

ASErrorCode ASFileSysRemoveFile(ASFileSys fileSys, ASPathName path) {
  ASFileSys fs = FileSysOrDefault(fileSys);
  if (fs->remove == nullptr) return FileError(fileErrNoFileSys);
  return fs->remove(path);
}

ASPathName ASFileSysGetTempPathName(ASFileSys fileSys, ASPathName siblingPath) {
  ASFileSys fs = FileSysOrDefault(fileSys);
  return fs->getTempPathName ? fs->getTempPathName(siblingPath) : nullptr;
}

ASErrorCode ASFileSysGetNameFromPath(ASFileSys fileSys, ASPathName path, char* name, ASSize_t maxLength) {
  ASFileSys fs = FileSysOrDefault(fileSys);
  if (fs->getName == nullptr) return FileError(fileErrNoFileSys);
  return fs->getName(path, name, maxLength);
}

// The default name is tested first, so a plug-in reporting the same name cannot take its place.
// Among registered file systems the earliest match wins.
ASFileSys ASFileSysGetFileSysByName(ASAtom name) {
  if (name == DefGetFileSysName()) return &gDefaultFileSys;
  for (const Registered& r : RegisteredFileSystems())
    if (r.fileSys->getFileSysName && r.fileSys->getFileSysName() == name) return r.fileSys;
  return nullptr;
}

// A file system is listed once, by address; a second registration is refused even under another
// extension.
ASBool ASFileRegisterFileSys(ASAtom extension, ASFileSys fileSys) {
  if (fileSys == nullptr) return false;
  auto& list = RegisteredFileSystems();
  for (const Registered& r : list)
    if (r.fileSys == fileSys) return false;
  list.push_back(Registered{extension, fileSys});
  return true;
}

ASBool ASFileUnregisterFileSys(ASAtom extension, ASFileSys fileSys) {
  auto& list = RegisteredFileSystems();
  const auto before = list.size();
  // Both the address and the extension must match; otherwise nothing is erased, the size stays the
  // same and the answer is false.
  list.erase(std::remove_if(list.begin(), list.end(),
                            [&](const Registered& r) { return r.fileSys == fileSys && r.extension == extension; }),
             list.end());
  return list.size() != before;
}

// ---- files ----

ASErrorCode ASFileClose(ASFile file) {
  if (file == nullptr) return 0;
  ASErrorCode rc = 0;
  // The close error is kept while the path and the record are freed, so the handle is gone even
  // when a code comes back. The path goes before the record, which holds the table needed to
  // dispose of it.
  if (file->item && file->fileSys->close) rc = file->fileSys->close(file->item);
  if (file->path && file->fileSys->disposePathName) file->fileSys->disposePathName(file->path);
  delete file;
  return rc;
}

// A result of 0 for a non-zero count marks the end of the file. When an error is raised, the
// number of bytes already placed in the buffer is lost.
ASTArraySize ASFileRead(ASFile file, char* p, ASTArraySize count) {
  _t_ASFile* f = CheckFile(file);
  ASErrorCode error = 0;
  const ASSize_t got = Need(f->fileSys->read)(p, 1, count, f->item, &error);
  RaiseIf(error);
  return static_cast<ASTArraySize>(got);
}

ASTArraySize ASFileWrite(ASFile file, const char* p, ASTArraySize count) {
  _t_ASFile* f = CheckFile(file);
  ASErrorCode error = 0;
  const ASSize_t put = Need(f->fileSys->write)(p, 1, count, f->item, &error);
  RaiseIf(error);
  // A procedure that takes fewer bytes without reporting an error still fails here, so a normal
  // return means that all count bytes were taken.
  if (put != count) RaiseHost(ErrSysASFile, fileErrWrite);
  return static_cast<ASTArraySize>(put);
}

void ASFileSetPos(ASFile file, ASInt64 pos) {
  _t_ASFile* f = CheckFile(file);
  RaiseIf(Need(f->fileSys->setPos)(f->item, pos));
}

ASInt64 ASFileGetPos(ASFile file) {
  _t_ASFile* f = CheckFile(file);
  ASInt64 pos = 0;
  RaiseIf(Need(f->fileSys->getPos)(f->item, &pos));
  return pos;
}

void ASFileSetEOF(ASFile file, ASInt64 eof) {
  _t_ASFile* f = CheckFile(file);
  RaiseIf(Need(f->fileSys->setEof)(f->item, eof));
}

ASInt64 ASFileGetEOF(ASFile file) {
  _t_ASFile* f = CheckFile(file);
  ASInt64 eof = 0;
  RaiseIf(Need(f->fileSys->getEof)(f->item, &eof));
  return eof;
}

ASInt64 ASFileGetEOF64(ASFile file) { return ASFileGetEOF(file); }

// Flushing is optional: a file system without the procedure counts as having nothing to flush,
// where a missing read or write procedure raises through Need.
void ASFileFlush(ASFile file) {
  _t_ASFile* f = CheckFile(file);
  if (f->fileSys->flush) RaiseIf(f->fileSys->flush(f->item));
}

ASFileSys ASFileGetFileSys(ASFile file) { return CheckFile(file)->fileSys; }

// The caller gets a copy of its own and releases it through the same file system; the handle keeps
// its path until it is closed.
ASPathName ASFileAcquirePathName(ASFile file) {
  _t_ASFile* f = CheckFile(file);
  if (f->path == nullptr || f->fileSys->copyPathName == nullptr) return nullptr;
  return f->fileSys->copyPathName(f->path);
}

}  // namespace zvhost
