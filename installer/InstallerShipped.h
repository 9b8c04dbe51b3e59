// The files the installer ships: the build compiles the name and SHA-256
// digest of every file of the products folder into the installer, and only
// those files, unchanged, are installed. A file that joined a group only by
// its name (a stray bundle beside the products) or was altered since the
// build stops the install before anything is copied.
#pragma once

#include <string>
#include <vector>

struct InstallerShippedFile {
  std::string path;    // relative to the products folder, "/" between names
  std::string sha256;  // 64 lower-case hexadecimal digits
};

// The list compiled into the installer, unless tests set another one.
const std::vector<InstallerShippedFile>& InstallerShippedFiles();
// Replaces the list (tests); an empty list with useBuilt set restores the
// compiled one.
void InstallerSetShippedFilesForTesting(const std::vector<InstallerShippedFile>& files, bool useBuilt);

// Checks one item of a products folder (a file, or a folder with all it
// holds): every file in it is listed with its digest, every listed file below
// it is there, and it holds nothing but folders and regular files. The
// products folder and everything in it are read under the rule of code
// (core/platform/ZvBundle.h): a part another user could change counts as
// altered. True when it matches; else false with the relative path of the
// first file that does not in *offending.
bool InstallerCheckShippedItem(const std::string& folder, const std::string& name, std::string* offending);
