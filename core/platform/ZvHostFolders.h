// Where pdfhost looks for plug-in bundles: one definition for pdfhost's
// loader and for the installer, which puts the plug-in bundle into these
// folders. (The version every pdfhost reports is kAVHostMajorVersion and
// kAVHostMinorVersion of host/api/AVTypes.h.)
//
// pdfhost loads the bundles of the folder "plug_ins" beside its program, then
// those of the user's folder, then those of the system's folder; a bundle
// whose name was loaded from an earlier folder is skipped.
#pragma once

#include <string>
#include <vector>

// The program name of the host ("pdfhost").
inline constexpr const char* kZvHostProgramName = "pdfhost";
// The folder beside the program that holds its own plug-ins.
inline constexpr const char* kZvHostPlugInFolderName = "plug_ins";

// The user's plug-in folder: $XDG_DATA_HOME/pdfhost/plug_ins (with
// ~/.local/share when the variable is unset or not absolute). Not created.
std::string ZvHostUserPlugInFolder();
// The plug-in folder for all users: pdfhost/plug_ins in the system's
// application-support folder (the first absolute folder of $XDG_DATA_DIRS,
// else /usr/local/share). Not created.
std::string ZvHostSystemPlugInFolder();
// The folders pdfhost loads from, in order: beside the program (given as the
// program's folder), the user's, the system's.
std::vector<std::string> ZvHostPlugInFolders(const std::string& programFolder);
