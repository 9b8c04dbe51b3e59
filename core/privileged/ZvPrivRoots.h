// The folders that privileged file operations may change, and the path rule
// that every privileged operation follows. Shared by the core library and the
// privileged helper program (which runs as root and uses nothing else of the
// library), so the list of allowed folders is written once.
//
// An allowed root is a folder the plug-in's installation and settings use:
// the plug-ins folders of the PDF host (the user's and the system's) and the
// system's settings folder of the plug-in. It is described as an existing
// base folder, reached from "/" without following symbolic links, and the
// names below it that may be created; operations change only the root itself
// (creating it) and what lies below it. "/" and system folders are never
// roots, and what is made in a root belongs to the root's account.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

struct SZvPrivRoot {
  std::string base;   // an existing folder ("/usr/local/share"), no trailing "/"
  std::string below;  // names of the root under base ("pdfhost/plug_ins")
  uid_t owner = 0;    // the account that owns what is made in the root
  gid_t group = 0;
};

// The account whose folders are in question: the user who asked for the
// operation, and that user's data folder ($XDG_DATA_HOME or ~/.local/share).
struct SZvPrivAccount {
  uid_t uid = 0;
  gid_t gid = 0;
  std::string dataHome;
};

// The full path of a root (base + "/" + below).
std::string ZvPrivRootPath(const SZvPrivRoot& root);

// The allowed roots, in the order they are tried: the user's plug-ins folder
// of the host (dataHome/pdfhost/plug_ins, owned by the user) and the user's
// trash (dataHome/Trash), both left out when dataHome is not an absolute
// path, then the host's plug-ins folder and the
// plug-in's settings folder in each system data folder (/usr/local/share and
// /usr/share: pdfhost/plug_ins and Velmar, owned by root). systemPrefix is
// put in front of the system folders; it is empty except in the helper's
// test build. Add a folder here, and nowhere else, to let the helper work in it.
std::vector<SZvPrivRoot> ZvPrivAllowedRoots(const std::string& systemPrefix, const SZvPrivAccount& account);

// The rule for every path a privileged operation touches: absolute, below a
// top-level folder (a further "/" after the first character), and no empty,
// "." or ".." names; one trailing "/" run is ignored. False for "/", "/usr",
// "relative", "/a/../b".
bool ZvPrivPathBelowTopLevel(const std::string& path);
