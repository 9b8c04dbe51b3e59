// The environment that the libraries a program starts read folders and files
// from (Qt, fontconfig, the X libraries), held to the rule of code before
// they start, as the program's own files are held to it.
//
// Each variable that names a folder or file a library reads is decided by
// the walk of host/files/SafeFiles.h (ESafeFileRule::kCode): the item and
// every folder on its way belong to this user or root and no other user may
// write them (a sticky folder on the way aside). What fails is left out
// before the library starts and named once on standard error after the
// program's name ("pdfhost: QT_PLUGIN_PATH: /home/u/qt is ignored: ..."):
// - folders a library lists and reads whole (Qt's plug-in folders, whose
//   subfolders platforms/, imageformats/, platformthemes/ ... Qt lists and
//   loads from; fontconfig's configuration folders; Qt's font folder) are
//   kept only when everything below them passes too, folders and regular
//   files only (SafeFileCheckTrustedTree): a FIFO would stop the library in
//   its open for ever;
// - files a library reads (fontconfig's configuration, Qt's logging rules,
//   the X display's key) are kept only when they are regular files that pass;
// - the home and the XDG base folders, under which the libraries find the
//   user's settings, fonts, caches and icons, are kept when they pass at
//   their top; a home that does not is replaced by the account's own home
//   when that passes (else unset), an XDG folder that does not is unset (the
//   libraries then take the one under the home), an entry of an XDG list is
//   dropped;
// - below the home and XDG folders kept, fontconfig's folders and files (the
//   fonts, its configuration, its caches) must pass whole; when one does not,
//   fontconfig reads nothing of the home at all (a configuration without the
//   home folders);
// - run as root, Qt takes no platform theme, neither named by the
//   environment nor chosen by the desktop's name: a theme may load a toolkit
//   that loads modules its own variables name.
// The program's own folders (settings, plug-ins, backups) go on reading the
// values the program started with (HostAbsoluteEnv of HostFolders.h) and
// apply their own rules to them. Plain C++ over the environment,
// host/files/SafeFiles.h and fontconfig, in zv_hostfolders with the other
// folders pdfhost and the installer share.
#pragma once

#include <string>
#include <vector>

// How a variable is held.
enum class ELibraryVariable {
  kCodeFolders,  // folders libraries load code from: each kept when it passes whole
  kDataFolders,  // folders libraries list and read: each kept when it passes whole
  kFile,         // a file a library reads: kept when it is a regular file that passes
  kHome,         // the home: kept when it passes, else the account's home, else unset
  kBaseFolder,   // an XDG folder (or list): each kept when it passes (or, missing, its folder does), else dropped
  kNotForRoot,   // unset when the program runs as root
};

// One variable a library reads.
struct SLibraryVariable {
  const char* name;
  ELibraryVariable kind;
  bool list;  // a list of folders, ":" between them
};

// Every variable held, in the order they are held.
const std::vector<SLibraryVariable>& HostLibraryVariables();

// What the program is to tell Qt besides the environment.
struct SHeldLibraryEnvironment {
  // False when Qt is to take no theme from the desktop's name
  // (QGuiApplication::setDesktopSettingsAware(false)): run as root in a
  // desktop session (XDG_CURRENT_DESKTOP, DESKTOP_SESSION, KDE_FULL_SESSION,
  // GNOME_DESKTOP_SESSION_ID).
  bool themeFromDesktop = true;
};

// Holds the environment as above and says what was left out on standard
// error after the program's name (and into *said, when given). Call once,
// before any library reads the environment: before the QApplication is made
// and before any font is looked up.
SHeldLibraryEnvironment HostHoldLibraryEnvironment(const char* program, std::vector<std::string>* said = nullptr);
