// Converting between UTF-8 paths and the host's path objects (ASPathName) in
// their POSIX and device-independent forms.
//
// Path objects belong to a host file system; null for a file system means the
// host's default one. Paths are handed back whole as std::string texts, never
// cut into a buffer (a cut path names another file); a failed conversion
// answers false. Host errors raised on the way are caught here and reported
// as that failure.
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
ASPathName PromptForASPathName(int open, std::string* path, const char* title, void* unused, const char* typeList,
                               int typeCode);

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

// Failure forms of the two conversions below: what *out holds on failure.
enum : int {
  kPathConvFailEmpty = 1,   // the empty text
  kPathConvFailDIPath = 2,  // the device-independent path itself
  kPathConvFailMarked = 3,  // "(PATH NAME ERROR:" path ")" (any other value too)
};

// True with the POSIX path of the device-independent path (native encoding,
// or UTF-8) in *out; else false with the failure form there.
bool PathConv_PlatformDIPath_To_Utf8Path(const char* diPath, std::string* out, int failureForm);
bool PathConv_Utf8DIPath_To_Utf8Path(const char* diPath, std::string* out, int failureForm);

// The POSIX path of the path object, whole however long; false with the empty
// text on failure.
bool PathConv_ASPathName_To_Utf8Path(ASFileSys fileSys, ASPathName path, std::string* out);
// The device-independent path in UTF-8 (bytes that are not UTF-8 become "?");
// false with the empty text on failure. The native encoding is UTF-8 on this
// system, so it is also the platform form of the path.
bool PathConv_ASPathName_To_DIPathUtf8(ASFileSys fileSys, ASPathName path, std::string* out);
// The POSIX path of an open host file, whole; false with the empty text on failure.
bool PathConv_ASFile_To_Utf8Path(ASFile file, std::string* out);
