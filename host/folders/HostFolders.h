// Where pdfhost's files live on this machine: the user's and the system's data
// folders of the XDG base directories, and the plug-in folders pdfhost loads
// bundles from. One definition serves pdfhost's loader, the installer (which
// puts the plug-in bundle into these folders) and the core library's folders
// of the user and the system. Plain C++ over the environment and the password
// database: a library of its own (zv_hostfolders), so that the installer can
// use it without the rest of the host.
//
// pdfhost loads the bundles of the folder "plug_ins" beside its program, then
// those of the user's folder, then those of the system's folder; a bundle
// whose name was loaded from an earlier folder is skipped. (The version every
// pdfhost reports is kAVHostMajorVersion and kAVHostMinorVersion of
// host/api/AVTypes.h.)
#pragma once

#include <string>
#include <vector>

// The program name of the host ("pdfhost").
inline constexpr const char* kHostProgramName = "pdfhost";
// The folder beside the program that holds its own plug-ins.
inline constexpr const char* kHostPlugInFolderName = "plug_ins";

// The folders below are the program's own: where the libraries it starts
// were given other values of the environment than the program started with
// (HostHoldLibraryEnvironment, HostLibraryEnvironment.h), they read the values
// it started with, and apply their own rules to them.

// A variable of the environment as the XDG rules take it: its value when it
// is an absolute path, else empty.
std::string HostAbsoluteEnv(const char* name);
// Notes that the libraries were given another value of the variable (null:
// none) than it held before (null: none); the program's own folders go on
// reading the value it started with while the variable holds the one given.
void HostNoteLibraryValue(const char* name, const char* original, const char* given);

// The user's home folder: $HOME when absolute, else the password database's
// entry, else "/".
std::string HostHomeFolder();
// The user's data folder: $XDG_DATA_HOME when absolute, else ~/.local/share.
// Not created.
std::string HostUserDataFolder();
// The data folder for all users: the first absolute folder of $XDG_DATA_DIRS
// (without trailing "/"), else /usr/local/share.
std::string HostSystemDataFolder();

// The same rule on a given value of $XDG_DATA_DIRS (null or empty for unset).
// The one rule every program follows: pdfhost loads the plug-ins of all
// users from there, the installer installs there, and the privileged helper
// allows only that folder of its own environment (under pkexec, pkexec's,
// which has no $XDG_DATA_DIRS), never one a caller names.
std::string HostSystemDataFolderFrom(const char* xdgDataDirs);

// True when only the account owner (root, 0, for the system's folders) can
// change the folder or what leads to it: every folder from "/" down to it
// (each symbolic link on the given path too) belongs to owner, no folder on
// the way lets others write unless its sticky bit keeps them to their own
// entries, and the folder itself lets no one else write at all. False for a
// folder that does not exist. A data folder that others could change is not
// one the installer offers for all users nor one the privileged helper works in.
bool HostFolderChangedOnlyBy(const std::string& folder, unsigned owner);

// The user's plug-in folder: pdfhost/plug_ins in the user's data folder. Not
// created.
std::string HostUserPlugInFolder();
// The plug-in folder for all users: pdfhost/plug_ins in the system's data
// folder. Not created.
std::string HostSystemPlugInFolder();
// The folders pdfhost loads from, in order: beside the program (given as the
// program's folder), the user's, the system's.
std::vector<std::string> HostPlugInFolders(const std::string& programFolder);
