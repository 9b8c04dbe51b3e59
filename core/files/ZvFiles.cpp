// File-name objects, open files and simple operations (see ZvFiles.h).
#include "core/files/ZvFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "core/files/ZvFileError.h"
#include "core/platform/ZvBufferText.h"
#include "core/platform/ZvPlatformFiles.h"

// Wraps paths in owned objects and runs open files along two routes: a reader uses a C stream over
// a descriptor, while a writer gathers bytes in a buffer over a safe write. A null stream is what
// marks a writer. Gathered bytes have to be flushed before the size, the position or the final
// commit can be right. CloseAndDestroyZvFile commits a writer, DiscardAndDestroyZvFile abandons
// it, and both free the record.
SZvFileName* NewZvFileNameFromUtf8(const char* path) { return new SZvFileName{path ? path : ""}; }

SZvFileName* NewZvFileNameFromUtf8Posix(const char* path) { return NewZvFileNameFromUtf8(path); }

SZvFileName* DuplicateZvFileName(const SZvFileName* name) { return new SZvFileName{name ? name->path : std::string()}; }

void DestroyZvFileNameOnly(SZvFileName* name) { delete name; }

int ZvFileNameGetUtf8Name(const SZvFileName* name, char* buffer, std::size_t size) {
  ZvCopyTextToBuffer(buffer, size, name ? name->path : std::string());
  return 1;
}

int ZvFileNameGetUtf8NamePartOnly(const SZvFileName* name, char* buffer, std::size_t size) {
  // The conditional yields a temporary copy, even for a given name, and the reference keeps it
  // alive to the end of the function. The view passed below relies on that.
  const std::string& path = name ? name->path : std::string();
  const std::size_t slash = path.rfind('/');
  // For "/docs/a.pdf" the slash is at 5, so the text from 6, "a.pdf", is copied; a path ending in
  // "/" gives an empty name.
  ZvCopyTextToBuffer(buffer, size,
                     slash == std::string::npos ? std::string_view(path) : std::string_view(path).substr(slash + 1));
  return 1;
}

std::int64_t ZvFileNameGetModificationTime(const SZvFileName* name) {
  struct stat st {};
  if (name == nullptr || stat(name->path.c_str(), &st) != 0) return 0;
  return static_cast<std::int64_t>(st.st_mtime);
}

int RenameFileByZvFileName(const SZvFileName* from, const SZvFileName* to) {
  if (from == nullptr || to == nullptr) return 0;
  return SafeFileRename(from->path, to->path) == 0 ? 1 : 0;
}

int DeleteFileByZvFileName(const SZvFileName* name) {
  if (name == nullptr) return 0;
  return SafeFileRemove(name->path) == 0 ? 1 : 0;
}

namespace {

void ReportOpenFailure(int error, const std::string& path, char* errorBuffer, std::size_t errorSize) {
  if (errorBuffer != nullptr && errorSize > 0) ZvFileOpenFailureMessage(error, path.c_str(), errorBuffer, errorSize);
}

// Holds because OpenZvFileToRead returns a record only with its stream set, and OpenZvFileToWrite
// never sets one.
bool IsWriting(const SZvOpenFile* file) { return file->stream == nullptr; }

// Between a read and a write on one stream, the C library wants a seek.
void SwitchTo(SZvOpenFile* file, std::uint16_t operation) {
  if (file->lastOperation != operation) std::fseek(file->stream, 0, SEEK_CUR);
  file->lastOperation = operation;
}

}  // namespace

SZvOpenFile* OpenZvFileToRead(const SZvFileName* name, char* errorBuffer, std::size_t errorSize, EZvfopenFunction) {
  const std::string path = name ? name->path : std::string();
  // This is the error reported for an empty path, which is never passed to SafeFileOpenRegular.
  int error = ENOENT;
  const int fd = path.empty() ? -1 : SafeFileOpenRegular(path, O_RDONLY, &error);
  std::FILE* stream = fd >= 0 ? ::fdopen(fd, "rb") : nullptr;
  if (stream == nullptr) {
    if (fd >= 0) {
      // When fdopen fails the descriptor still belongs to this function. Its errno is saved first
      // because close may overwrite it.
      error = errno;
      ::close(fd);
    }
    ReportOpenFailure(error, path, errorBuffer, errorSize);
    return nullptr;
  }
  auto* file = new SZvOpenFile;
  file->name.path = path;
  file->stream = stream;
  return file;
}

SZvOpenFile* OpenZvFileToWrite(const SZvFileName* name, char* errorBuffer, std::size_t errorSize, EZvfopenFunction) {
  const std::string path = name ? name->path : std::string();
  // Held by a unique_ptr so the failure return below frees the record.
  auto file = std::make_unique<SZvOpenFile>();
  const int error = SafeFileBegin(path, &file->write);
  if (error != 0) {
    ReportOpenFailure(error, path, errorBuffer, errorSize);
    return nullptr;
  }
  file->name.path = path;
  // Must follow SafeFileBegin, which supplies the descriptor; the buffer and the safe write share
  // it.
  file->output.fd = file->write.fd;
  file->lastOperation = 1;
  return file.release();
}

std::size_t ZvFileReadBytes(SZvOpenFile* file, void* buffer, std::size_t count) {
  if (file == nullptr || buffer == nullptr || count == 0 || IsWriting(file)) return 0;
  SwitchTo(file, 0);
  return std::fread(buffer, 1, count, file->stream);
}

std::size_t ZvFileWriteBytes(SZvOpenFile* file, const void* data, std::size_t count) {
  if (file == nullptr || data == nullptr || count == 0 || !IsWriting(file)) return 0;
  // The answer is all or nothing, never a partial count. Bytes counted here may still be waiting
  // in the buffer, so a later flush can fail for them.
  return SafeFileBufferWrite(&file->output, static_cast<const char*>(data), count) == 0 ? count : 0;
}

std::int64_t ZvFileGetSize(SZvOpenFile* file) {
  if (file == nullptr) return -1;
  if (IsWriting(file)) {
    struct stat st {};
    // fstat sees only what reached the descriptor: with 100 bytes written out and 20 more gathered
    // at the end, skipping the flush would give 100 instead of 120.
    return SafeFileBufferFlush(&file->output) == 0 && ::fstat(file->write.fd, &st) == 0
               ? static_cast<std::int64_t>(st.st_size)
               : -1;
  }
  const off_t here = ftello(file->stream);
  if (here < 0 || fseeko(file->stream, 0, SEEK_END) != 0) return -1;
  const off_t end = ftello(file->stream);
  // The position is restored before the end value is judged, so a failed ftello does not leave the
  // stream at the end.
  if (fseeko(file->stream, here, SEEK_SET) != 0) return -1;
  return end < 0 ? -1 : static_cast<std::int64_t>(end);
}

int ZvFileSetPos(SZvOpenFile* file, std::int64_t offset) {
  if (file == nullptr || offset < 0) return 0;
  if (IsWriting(file)) {
    // Flushed before the move, otherwise bytes gathered for the old position would land at the new
    // offset.
    return SafeFileBufferFlush(&file->output) == 0 && ::lseek(file->write.fd, static_cast<off_t>(offset), SEEK_SET) >= 0
               ? 1
               : 0;
  }
  return fseeko(file->stream, static_cast<off_t>(offset), SEEK_SET) == 0 ? 1 : 0;
}

SZvFileName* ZvFileGetZvFileNameCopy(const SZvOpenFile* file) {
  return DuplicateZvFileName(file ? &file->name : nullptr);
}

int CloseAndDestroyZvFile(SZvOpenFile* file, std::string* reason) {
  if (file == nullptr) return 1;
  // Frees the record on every return, but not the stream or the safe write, which are finished
  // explicitly below.
  std::unique_ptr<SZvOpenFile> owned(file);
  int error = 0;
  if (IsWriting(file)) {
    error = SafeFileBufferFlush(&file->output);
    // After a failed flush the new content is incomplete, so it is abandoned rather than committed
    // over the old file.
    if (error != 0) SafeFileAbandon(&file->write);
    else error = SafeFileCommit(&file->write);
  } else if (std::fclose(file->stream) != 0) {
    // EIO stands in when fclose fails without setting errno, since an error of 0 would be answered
    // as success.
    error = errno != 0 ? errno : EIO;
  }
  if (error != 0 && reason != nullptr) *reason = SafeFileErrorText(error);
  return error == 0 ? 1 : 0;
}

void DiscardAndDestroyZvFile(SZvOpenFile* file) {
  if (file == nullptr) return;
  std::unique_ptr<SZvOpenFile> owned(file);
  if (IsWriting(file)) SafeFileAbandon(&file->write);
  else std::fclose(file->stream);
}

int FileExistsUtf8(const char* path) { return MacFileExistsUtf8(path); }

int FolderExistsUtf8(const char* path) { return MacFolderExistsUtf8(path); }

int CreateFolderUtf8(const char* path, char* errorBuffer, std::size_t errorSize) {
  return MacCreateFolderUtf8(path, errorBuffer, errorSize);
}

int CopyFileUtf8(const char* from, const char* to, int flag, char* errorBuffer, std::size_t errorSize) {
  return MacNSCopyFileUtf8(from, to, flag, errorBuffer, errorSize);
}
