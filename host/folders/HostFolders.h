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

// The user's home folder: $HOME when absolute, else the password database's
// entry, else "/".
std::string HostHomeFolder();
// The user's data folder: $XDG_DATA_HOME when absolute, else ~/.local/share.
// Not created.
std::string HostUserDataFolder();
// The data folder for all users: the first absolute folder of $XDG_DATA_DIRS
// (without trailing "/"), else /usr/local/share.
std::string HostSystemDataFolder();

// The user's plug-in folder: pdfhost/plug_ins in the user's data folder. Not
// created.
std::string HostUserPlugInFolder();
// The plug-in folder for all users: pdfhost/plug_ins in the system's data
// folder. Not created.
std::string HostSystemPlugInFolder();
// The folders pdfhost loads from, in order: beside the program (given as the
// program's folder), the user's, the system's.
std::vector<std::string> HostPlugInFolders(const std::string& programFolder);
