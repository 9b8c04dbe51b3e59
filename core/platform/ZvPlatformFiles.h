// Folders of the user and of the system, and simple file and folder
// operations by UTF-8 path.
//
// Application-support and settings folders follow the XDG base directories:
// the user's application support is $XDG_DATA_HOME (~/.local/share), the
// system's the first folder of $XDG_DATA_DIRS (/usr/local/share), and the
// user's settings folder $XDG_CONFIG_HOME (~/.config). A user folder that is
// missing is created with mode 0700, so it is the user's own and never group
// writable. Results go into the caller's buffer, cut to size - 1 bytes.
#pragma once

#include <cstddef>
#include <string>

// The user's application-support folder (created when missing).
void MacNSGetUserAppSupportDir(char* buffer, std::size_t size);
// The system's application-support folder (not created).
void MacNSGetSystemAppSupportDir(char* buffer, std::size_t size);
// The user's settings folder (created when missing). Kept under its old name
// because settings of earlier versions are looked for there.
void MacNSGetObsoleteUserPreferencesDir(char* buffer, std::size_t size);

// The same three folders as texts.
std::string ZvUserAppSupportDir();
// The user's application-support folder as the rule names it, not created.
std::string ZvUserDataHome();
std::string ZvSystemAppSupportDir();
std::string ZvUserSettingsDir();
// Creates each missing folder of the path (mode 0700); folders that exist keep
// their mode. For the user's own folders only.
void ZvCreateUserFolders(const std::string& path);

// 1 when the path exists (following symbolic links: a dangling link does not count).
int MacFileExistsUtf8(const char* path);
// 1 when the path exists and is a folder (following symbolic links).
int MacFolderExistsUtf8(const char* path);

// 1 when the folder was created with mode 0700 (its parent must exist); else 0
// and, with a buffer, "Create folder failed, code %d, %s" (errno, path).
int MacCreateFolderUtf8(const char* path, char* errorBuffer, std::size_t errorSize);

// Adds 0770 (flag set) or 0660 to the path's mode. 1 when the mode changed;
// 0 when it already had those bits or the change failed.
int MacSetGroupWriteUtf8(const char* path, int flag);

// Copies a file or a whole folder (symbolic links copied as links) to a path
// where nothing exists yet. 1 on success; else 0 with the system's description
// of the error (or "Error copying file") in the buffer, and nothing left at
// the destination. The flag is not used.
int MacNSCopyFileUtf8(const char* from, const char* to, int flag, char* errorBuffer, std::size_t errorSize);

// Opens an existing file with the desktop's default application (xdg-open,
// started without a shell). 1 when the opener was started.
int MacNSOpenFileWithDefaultApp(const char* path);
