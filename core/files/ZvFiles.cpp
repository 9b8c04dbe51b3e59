// File-name objects, open files and simple operations (see ZvFiles.h).
#include "core/files/ZvFiles.h"

#include <sys/stat.h>

#include <cerrno>

#include "core/files/ZvFileError.h"
#include "core/platform/ZvBufferText.h"
#include "core/platform/ZvPlatformFiles.h"

SZvFileName* NewZvFileNameFromUtf8(const char* path) { return new SZvFileName{path ? path : ""}; }

SZvFileName* NewZvFileNameFromUtf8Posix(const char* path) { return NewZvFileNameFromUtf8(path); }

SZvFileName* DuplicateZvFileName(const SZvFileName* name) {
  return new SZvFileName{name ? name->path : std::string()};
}

void DestroyZvFileNameOnly(SZvFileName* name) { delete name; }

int ZvFileNameGetUtf8Name(const SZvFileName* name, char* buffer, std::size_t size) {
  ZvCopyTextToBuffer(buffer, size, name ? name->path : std::string());
  return 1;
}

int ZvFileNameGetUtf8NamePartOnly(const SZvFileName* name, char* buffer, std::size_t size) {
  const std::string& path = name ? name->path : std::string();
  const std::size_t slash = path.rfind('/');
  ZvCopyTextToBuffer(buffer, size, slash == std::string::npos ? std::string_view(path)
                                                              : std::string_view(path).substr(slash + 1));
  return 1;
}

std::int64_t ZvFileNameGetModificationTime(const SZvFileName* name) {
  struct stat st{};
  if (name == nullptr || stat(name->path.c_str(), &st) != 0) return 0;
  return static_cast<std::int64_t>(st.st_mtime);
}

int RenameFileByZvFileName(const SZvFileName* from, const SZvFileName* to) {
  if (from == nullptr || to == nullptr) return 0;
  return std::rename(from->path.c_str(), to->path.c_str()) == 0 ? 1 : 0;
}

int DeleteFileByZvFileName(const SZvFileName* name) {
  if (name == nullptr) return 0;
  return std::remove(name->path.c_str()) == 0 ? 1 : 0;
}

namespace {

SZvOpenFile* OpenZvFile(const SZvFileName* name, const char* mode, char* errorBuffer, std::size_t errorSize) {
  const std::string path = name ? name->path : std::string();
  // "e": the descriptor is not inherited by programs this process starts.
  std::FILE* stream = path.empty() ? nullptr : std::fopen(path.c_str(), mode);
  int err = path.empty() ? ENOENT : errno;
  if (stream != nullptr) {
    struct stat st{};
    if (fstat(fileno(stream), &st) == 0 && S_ISDIR(st.st_mode)) {
      std::fclose(stream);
      stream = nullptr;
      err = EISDIR;
    }
  }
  if (stream == nullptr) {
    if (errorBuffer != nullptr && errorSize > 0) ZvFileOpenFailureMessage(err, path.c_str(), errorBuffer, errorSize);
    return nullptr;
  }
  auto* file = new SZvOpenFile;
  file->name.path = path;
  file->stream = stream;
  return file;
}

// Between a read and a write on one stream, the C library wants a seek.
void SwitchTo(SZvOpenFile* file, std::uint16_t operation) {
  if (file->lastOperation != operation) std::fseek(file->stream, 0, SEEK_CUR);
  file->lastOperation = operation;
}

}  // namespace

SZvOpenFile* OpenZvFileToRead(const SZvFileName* name, char* errorBuffer, std::size_t errorSize, EZvfopenFunction) {
  return OpenZvFile(name, "rbe", errorBuffer, errorSize);
}

SZvOpenFile* OpenZvFileToWrite(const SZvFileName* name, char* errorBuffer, std::size_t errorSize, EZvfopenFunction) {
  SZvOpenFile* file = OpenZvFile(name, "wbe", errorBuffer, errorSize);
  if (file) file->lastOperation = 1;
  return file;
}

std::size_t ZvFileReadBytes(SZvOpenFile* file, void* buffer, std::size_t count) {
  if (file == nullptr || buffer == nullptr || count == 0) return 0;
  SwitchTo(file, 0);
  return std::fread(buffer, 1, count, file->stream);
}

std::size_t ZvFileWriteBytes(SZvOpenFile* file, const void* data, std::size_t count) {
  if (file == nullptr || data == nullptr || count == 0) return 0;
  SwitchTo(file, 1);
  return std::fwrite(data, 1, count, file->stream);
}

std::int64_t ZvFileGetSize(SZvOpenFile* file) {
  if (file == nullptr) return -1;
  const off_t here = ftello(file->stream);
  if (here < 0 || fseeko(file->stream, 0, SEEK_END) != 0) return -1;
  const off_t end = ftello(file->stream);
  if (fseeko(file->stream, here, SEEK_SET) != 0) return -1;
  return end < 0 ? -1 : static_cast<std::int64_t>(end);
}

int ZvFileSetPos(SZvOpenFile* file, std::int64_t offset) {
  if (file == nullptr || offset < 0) return 0;
  return fseeko(file->stream, static_cast<off_t>(offset), SEEK_SET) == 0 ? 1 : 0;
}

SZvFileName* ZvFileGetZvFileNameCopy(const SZvOpenFile* file) { return DuplicateZvFileName(file ? &file->name : nullptr); }

int CloseAndDestroyZvFile(SZvOpenFile* file) {
  if (file == nullptr) return 1;
  const int rc = std::fclose(file->stream);
  delete file;
  return rc == 0 ? 1 : 0;
}

int FileExistsUtf8(const char* path) { return MacFileExistsUtf8(path); }

int FolderExistsUtf8(const char* path) { return MacFolderExistsUtf8(path); }

int CreateFolderUtf8(const char* path, char* errorBuffer, std::size_t errorSize) {
  return MacCreateFolderUtf8(path, errorBuffer, errorSize);
}

int CopyFileUtf8(const char* from, const char* to, int flag, char* errorBuffer, std::size_t errorSize) {
  return MacNSCopyFileUtf8(from, to, flag, errorBuffer, errorSize);
}
