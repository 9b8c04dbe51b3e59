// The folders that privileged file operations may change, and the path rule
// that every privileged operation follows. Shared by the core library and the
// privileged helper program (which runs as root and uses nothing else of the
// library but pdfhost's folder rules), so the list of allowed folders is
// written once.
//
// An allowed root is a folder the plug-in's installation and settings use:
// the plug-ins folders of the PDF host (the user's and the system's), the
// system's settings folder of the plug-in and the trash folders that take
// what is removed from them. It is described as an existing base folder,
// reached from "/" without following symbolic links, and the names below it
// that may be created; operations change only the root itself (creating it)
// and what lies below it. "/" and system folders are never roots themselves
// (a trash folder may have "/" as its base), and what is made in a root
// belongs to the root's account.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

struct SZvPrivRoot {
  std::string base;   // an existing folder (a data folder, or "/"), no trailing "/"
  std::string below;  // names of the root under base ("pdfhost/plug_ins")
  uid_t owner = 0;    // the account that owns what is made in the root
  gid_t group = 0;
  bool privateFolder = false;  // the root's own folders are made 0700 (a trash), else 0755
  bool ownersBase = true;      // the base must belong to owner (the user's data folder)
};

// The account whose folders are in question: the user who asked for the
// operation, that user's data folder ($XDG_DATA_HOME or ~/.local/share) and
// the system's data folder for all users (the first folder of $XDG_DATA_DIRS
// by HostSystemDataFolder, in the helper's own environment).
struct SZvPrivAccount {
  uid_t uid = 0;
  gid_t gid = 0;
  std::string dataHome;
  std::string systemData;
};

// The full path of a root (base + "/" + below).
std::string ZvPrivRootPath(const SZvPrivRoot& root);

// The allowed roots, in the order they are tried: the user's plug-ins folder
// of the host (dataHome/pdfhost/plug_ins, owned by the user) and the user's
// trash (dataHome/Trash), both left out when dataHome is not an absolute
// path; then, in the system's data folder, the host's plug-ins folder and the
// plug-in's settings folder (pdfhost/plug_ins and Velmar, owned by root) and
// the user's trash folders at the top of that folder's disk (TOP/.Trash-UID,
// and TOP/.Trash/UID when TOP/.Trash is a shared trash, owned by the user).
// The system's data folder is account.systemData when root alone can change
// it (HostFolderChangedOnlyBy), else there is none. In the helper's test
// build systemPrefix is not empty: the system's data folders are then
// systemPrefix followed by /usr/local/share and by /usr/share. Add a folder
// here, and nowhere else, to let the helper work in it.
std::vector<SZvPrivRoot> ZvPrivAllowedRoots(const std::string& systemPrefix, const SZvPrivAccount& account);

// The rule for every path a privileged operation touches: absolute, below a
// top-level folder (a further "/" after the first character), and no empty,
// "." or ".." names; one trailing "/" run is ignored. False for "/", "/usr",
// "relative", "/a/../b".
bool ZvPrivPathBelowTopLevel(const std::string& path);

// The top folder of the mount that holds path (the highest folder above it
// on the same file system), following links as the system does; the nearest
// folder above path that exists stands for a missing path. Empty when
// nothing on the way can be looked at.
std::string ZvPrivMountTop(const std::string& path);

// The file system (st_dev) of path, following links as the system does, or of
// the nearest folder above it that exists; that folder goes to existing when
// it is given. False when nothing on the way can be looked at.
bool ZvPrivDeviceOf(std::string path, dev_t* device, std::string* existing = nullptr);

// Whether TOP/.Trash is a shared trash: a folder (not a symbolic link) with
// its sticky bit set, so each user keeps to his own TOP/.Trash/UID.
bool ZvPrivSharedTrashUsable(const std::string& top);
