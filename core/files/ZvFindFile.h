// Listing the entries of a folder, one at a time.
#pragma once

#include <string>

// One entry of a listing: its full path (the folder, "/", the entry name),
// the name and its extension (after the last "." of the name, or the end of
// the name without one) inside that path, and whether it is a folder (a
// symbolic link counts as what it is, a link, not as a folder).
struct SZvFindFileData {
  std::string path;
  const char* name = nullptr;
  const char* ext = nullptr;
  bool isFolder = false;

  SZvFindFileData() = default;
  // name and ext point into path, so the record is not copied.
  SZvFindFileData(const SZvFindFileData&) = delete;
  SZvFindFileData& operator=(const SZvFindFileData&) = delete;
};

// A listing in progress.
struct SMacFindFileHandle;

// Starts listing the folder and fills the first entry. None when the folder
// does not exist, is not a folder, cannot be listed or is empty. The caller
// ends the listing with MacFindClose.
SMacFindFileHandle* MacFindFirstFileInFolder(const char* folder, SZvFindFileData* entry);
// 1 with the next entry, 0 at the end.
int MacFindNextFileInFolder(SMacFindFileHandle* handle, SZvFindFileData* entry);
// Ends the listing; 1. Null is allowed.
int MacFindClose(SMacFindFileHandle* handle);
