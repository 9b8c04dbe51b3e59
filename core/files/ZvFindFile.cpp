// Folder listing over the system's directory stream (see ZvFindFile.h). The
// entries come in the order the system gives them; "." and ".." are left out.
#include "core/files/ZvFindFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cstring>

// Walks a directory stream and hands out one entry per call, keeping its place in a heap-allocated
// handle. The first call opens the stream and reads an entry at once, so a folder with nothing to
// list gives no handle; later calls go on from there. MacFindClose gives back the stream and the
// handle together.
struct SMacFindFileHandle {
  std::string folder;  // the folder path followed by "/"
  DIR* stream = nullptr;
};

namespace {

bool ReadEntry(SMacFindFileHandle* handle, SZvFindFileData* entry) {
  while (dirent* e = readdir(handle->stream)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    struct stat st {};
    // A link to a folder gives false, and so does an entry whose fstatat fails; that entry is
    // still listed.
    const bool folder = fstatat(dirfd(handle->stream), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
    if (entry == nullptr) return true;
    entry->path = handle->folder + e->d_name;
    // The pointers are taken only after path is set: for "/tmp/" and "a.txt", name starts at
    // offset 5 and ext at 7.
    entry->name = entry->path.c_str() + handle->folder.size();
    const char* dot = std::strrchr(entry->name, '.');
    entry->ext = dot ? dot + 1 : entry->path.c_str() + entry->path.size();
    entry->isFolder = folder;
    return true;
  }
  return false;
}

}  // namespace

SMacFindFileHandle* MacFindFirstFileInFolder(const char* folder, SZvFindFileData* entry) {
  if (folder == nullptr || *folder == '\0') return nullptr;
  std::string path(folder);
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  DIR* stream = opendir(path.c_str());
  if (stream == nullptr) return nullptr;
  auto* handle = new SMacFindFileHandle;
  handle->folder = path == "/" ? path : path + "/";
  handle->stream = stream;
  if (!ReadEntry(handle, entry)) {
    MacFindClose(handle);
    return nullptr;
  }
  return handle;
}

int MacFindNextFileInFolder(SMacFindFileHandle* handle, SZvFindFileData* entry) {
  if (handle == nullptr) return 0;
  return ReadEntry(handle, entry) ? 1 : 0;
}

int MacFindClose(SMacFindFileHandle* handle) {
  if (handle == nullptr) return 1;
  closedir(handle->stream);
  delete handle;
  return 1;
}
