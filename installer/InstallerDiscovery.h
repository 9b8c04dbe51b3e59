// The pdfhost installations the installer can put the plug-in into.
//
// An installation is a pdfhost program: a regular executable file named
// "pdfhost", found beside the installer's bundle and in the folders of $PATH,
// one per real path. Each program gives two records, one whose plug-in folder
// is the user's and one whose folder is the folder for all users (both from
// host/folders/HostFolders.h); the second only when root alone can change
// the system's data folder (HostFolderChangedOnlyBy), the rule the privileged
// helper follows. Each record is named by the program's version and path. Each program is asked for its version: it is
// run by its path with "--version" (no shell, a time limit, its output kept
// short) and answers "pdfhost MAJOR.MINOR.PATCH".
//
// The list is kept with the newest record first: installation number 1 is the
// record found last, or the one the user chose last with Browse. Records are
// never removed while the installer runs.
#pragma once

#include <cstddef>
#include <string>

struct AcrobatInstance {
  std::string bundlePath;  // the program's path (its real path when discovered)
  std::string folder;      // the path up to the last "/" (empty when none)
  std::string name;        // the name shown: the program and which users it serves
  std::string trackName;   // not used by pdfhost: always empty
  int major = 0;           // major version in two binary-coded decimal digits (24 is 0x24)
  int minor = 0;
  int patch = 0;
  std::string pluginFolder;  // where the plug-ins of this record go
  bool forAllUsers = false;  // the folder for all users (needs administrator rights)
};

// Builds the list: pdfhost beside the installer's bundle, then in each folder
// of $PATH. A path holding a reader word, "/Volumes/Data/Applications/" or
// "Helper" is left out. Called once at start; the list starts empty.
void LoadAcrobatInstances();
// Empties the list (tests and a fresh start).
void ClearAcrobatInstances();
// Tests only: the account that must own the system's data folder for the
// record for all users to be offered (root, 0, by default).
void InstallerSetSystemFolderOwnerForTesting(unsigned owner);
int NumberAcrobatInstances();
// The head for n below 2, else the n-th record (1-based); null when shorter.
AcrobatInstance* NthAcrobatInstance(int n);
// The first record with exactly this program path, or null.
AcrobatInstance* AcrobatInstanceForBundlePath(const std::string& path);

// Accepts a program chosen by the user: 1 when its two records were put at
// the head of the list; else 0 after a message ("couldnotusefile" for a path
// that does not exist, "notacrobat" with the reason, "reader").
int UserSelectedAcrobatBundlePath(const char* path);

// Decides whether the record's program is a pdfhost and fills its version
// from its answer to "--version"; 1 or 0, with a short English reason in
// details (when given) on failure: "Type or creator unknown" (no executable
// named pdfhost), "No version from --version" (it failed, took too long or
// said too much), "Parse version (TEXT) fail" (no version or major 0).
int ClassifyAcrobat(AcrobatInstance* record, std::string* details);

// Reads the first line of a pdfhost's answer to "--version": "pdfhost " and
// up to three numbers separated by points, the first of at most two digits,
// the others of at most nine (missing ones are 0). False when it is not of
// that form.
bool ParsePdfhostVersion(const std::string& output, int* major, int* minor, int* patch);

// "%d.%d.%d" with the decimal major, minor and patch.
std::string FormatAcrobatVersion(const AcrobatInstance& record);
// The decimal form of a two-digit binary-coded major.
int AcrobatMajorDecimal(int bcdMajor);
// Whether the record's plug-in folder exists as a folder.
bool PluginFolderExistsForInstance(const AcrobatInstance& record);

// Starts the program detached; 0 when it started, -43 otherwise.
int LaunchAcrobatInstance(const AcrobatInstance& record);
// True when a running process of this user (the process's owner is the
// effective user) runs the file at path as its program (/proc/PID/exe); the
// processes of other users never count, whoever asks.
bool IsApplicationBundleRunning(const std::string& path);

// The installer's bundle folder: the folder of its program, unless set
// (tests set it to a bundle folder of their own).
std::string GetAppBundleName();
void InstallerSetAppBundleName(const std::string& path);
