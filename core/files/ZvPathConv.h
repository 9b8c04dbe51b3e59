// Converting between UTF-8 paths and the host's path objects (ASPathName) in
// their POSIX and device-independent forms.
//
// Path objects belong to a host file system; null for a file system means the
// host's default one. Results go into the caller's buffer, cut to size - 1
// bytes; a failed conversion answers 0. Host errors raised on the way are
// caught here and reported as that failure.
#pragma once

#include <cstddef>
#include <string>

#include "core/files/ZvFiles.h"
#include "host/api/HostCalls.h"

// A path object for the file name (type "POSIXPath" on the default file
// system); the caller releases it with ASFileSysReleasePath. None on failure.
ASPathName NewASPathNameFromPZvFileName(const SZvFileName* name);

// Shows the file panel as PromptForZvFileName does and answers a path object
// for the chosen file (the caller releases it), or none.
ASPathName PromptForASPathName(int open, char* buffer, std::size_t size, const char* title, void* unused,
                               const char* typeList, int typeCode);

// The host's open dialog for one existing file, with the given window title.
// A path object on the default file system (the caller releases it), or none
// when cancelled.
ASPathName GetExistingPDFPathName(const char* title);

// A path object for a platform path: type "POSIXPath" when it begins with "/",
// else "Cstring".
ASPathName PathConv_PlatformPath_To_ASPathName(ASFileSys fileSys, const char* path);
// A path object for a UTF-8 device-independent path ("DIPathWithASText"),
// else the one ASFileSysPathFromDIPath makes; none when neither does.
ASPathName PathConv_Utf8DIPath_To_ASPathName(ASFileSys fileSys, const char* diPath);

// Failure forms of the two conversions below: what the buffer holds on failure.
enum : int {
  kPathConvFailEmpty = 1,   // the empty text
  kPathConvFailDIPath = 2,  // the device-independent path itself
  kPathConvFailMarked = 3,  // "(PATH NAME ERROR:" path ")" (any other value too)
};

// 1 with the POSIX path of the device-independent path (native encoding, or
// UTF-8); else 0 with the failure form in the buffer.
int PathConv_PlatformDIPath_To_Utf8PathName(const char* diPath, char* buffer, std::size_t size, int failureForm);
int PathConv_Utf8DIPath_To_Utf8PathName(const char* diPath, char* buffer, std::size_t size, int failureForm);

// The POSIX path of the path object (1), else 0 with an empty buffer.
int PathConv_ASPathName_To_Utf8PathName(ASFileSys fileSys, ASPathName path, char* buffer, std::size_t size);
// The same, whole however long (a path is never cut); false with the empty
// text on failure.
bool PathConv_ASPathName_To_Utf8Path(ASFileSys fileSys, ASPathName path, std::string* out);
// The device-independent path in UTF-8 (bytes that are not UTF-8 become "?").
int PathConv_ASPathName_To_DIPathNameUtf8(ASFileSys fileSys, ASPathName path, char* buffer, std::size_t size);
// The device-independent path in the native encoding (UTF-8 on this system).
int PathConv_ASPathName_To_PlatformPathName(ASFileSys fileSys, ASPathName path, char* buffer, std::size_t size);
// The POSIX path of an open host file.
int PathConv_ASFile_To_Utf8PathName(ASFile file, char* buffer, std::size_t size);
// The same, whole however long; false with the empty text on failure.
bool PathConv_ASFile_To_Utf8Path(ASFile file, std::string* out);
