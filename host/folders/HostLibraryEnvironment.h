// The variables of the environment that make Qt load code from a folder:
// QT_PLUGIN_PATH (a list of folders, ":" between them) and
// QT_QPA_PLATFORM_PLUGIN_PATH (one folder). Run as root, pdfhost and the
// installer use only folders that pass the rule of code (ESafeFileRule::kCode
// of host/files/SafeFiles.h: the folder and every folder on its way belong
// to root and no other user may write them, a sticky folder on the way
// aside), as they do for their own plug-ins; the others are taken out of the
// variable before Qt reads it, and each is named on standard error with the
// part refused ("pdfhost: QT_PLUGIN_PATH: /home/u/qt is ignored: ...").
// Plain C++ over the environment and host/files/SafeFiles.h, in
// zv_hostfolders with the other folders pdfhost and the installer share.
#pragma once

#include <string>
#include <vector>

// The variables looked at, in the order they are.
const std::vector<const char*>& HostCodeFolderVariables();

// Takes every folder that the rule refuses (also one that does not exist,
// which another user could make in its place) out of those variables when
// this process runs as root, and says so on standard error after the
// program's name; a variable left with no folder is unset. Call before the
// QApplication is made. The texts said go to *said too, when given.
void HostDropUntrustedCodeFolders(const char* program, std::vector<std::string>* said = nullptr);
