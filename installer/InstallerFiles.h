// The file operations behind the install dialog's main button: copying a
// group's files into an installation's plug-in folder through the privileged
// copy, and moving installed files into the user's trash (freedesktop.org
// layout) with a privileged move when the user may not change the folder.
//
// Result codes: 0 success; those of core/privileged/ZvPriv.h (-60006 the
// administrator prompt was dismissed, -60005 not authorised, -60031 no
// pkexec, -30582 the operation did not have its effect, with a log); 516 an
// item of that name is already in the trash; 513 no permission to write
// (answered only when the privileged fallback is not taken); any other
// positive number is the system's error number.
#pragma once

#include <cstdint>
#include <string>

struct PluginCollection;
struct PluginGroup;

inline constexpr std::int32_t kInstallerNoTrash = 42;
inline constexpr std::int32_t kInstallerTrashDuplicate = 516;
inline constexpr std::int32_t kInstallerNoWritePermission = 513;

// Copies the files of the group that an installation of decimal major
// version major takes (below 12 every category but 4, from 12 on categories
// 4 to 7) into folder, in list order; stops at the first failure and answers
// its code. Earlier administrator answers are forgotten first, so the copy
// asks afresh. With clearQuarantine the copied items' quarantine is cleared.
std::int32_t CopyPluginCollectionToPath(PluginCollection* collection, PluginGroup* group, const std::string& folder,
                                        int major, bool clearQuarantine);
// Makes a plug-in folder that does not exist yet, as an install does: the
// user's data folder first when the plug-in folder lies below it and a new
// account has none (made by the user, mode 0700), then the plug-in folder
// (mode 0755, with administrator rights where needed). 0 when the folder is
// there, else the failure's code.
std::int32_t MakePluginFolder(const std::string& folder);
// Copies one file or bundle into the folder, creating the folder
// (MakePluginFolder) when it does not exist. An item of
// the same name there is replaced only once the copy is complete.
std::int32_t CopyOneFileByPath(const std::string& source, const std::string& folder);

// Where an item goes to the trash, as the freedesktop.org trash rules say:
// the user's home trash ($XDG_DATA_HOME/Trash) when the item lies on its file
// system (through the privileged move for root's items); else a trash at the
// top of the item's disk: TOP/.Trash/UID when TOP/.Trash is a shared trash (a
// folder, not a link, with its sticky bit), else TOP/.Trash-UID.
enum class ETrashKind { kNone, kHome, kSharedTop, kOwnTop };
struct STrashFacts {
  bool itemKnown = false;  // the item's file system could be looked at
  unsigned long item = 0;  // its id (st_dev)
  bool homeKnown = false;  // the home trash's file system (or the nearest folder above it)
  unsigned long home = 0;
  std::string homeTrash;     // $XDG_DATA_HOME/Trash
  std::string top;           // the top folder of the item's mount
  bool sharedTrash = false;  // TOP/.Trash is a usable shared trash
  unsigned uid = 0;
};
struct STrashChoice {
  ETrashKind kind = ETrashKind::kNone;
  std::string folder;  // empty for kNone
};
// The choice alone, from the facts.
STrashChoice ChooseTrashFolder(const STrashFacts& facts);
// The facts of path on this machine (the user's euid).
STrashFacts TrashFactsForPath(const std::string& path);

// The trash folder for path (ChooseTrashFolder on its facts); empty when
// there is none (the caller reports 42). A shared trash's TOP/.Trash/UID is
// made (mode 0700) when missing, and when it cannot be, or is not the user's
// own folder, TOP/.Trash-UID is taken. An existing TOP/.Trash-UID that is not
// the user's own folder gives none. Nothing else is created here: the home
// trash with its missing parents and TOP/.Trash-UID (by the helper where only
// root may make it) are made by the move.
std::string GetTrashPathForPath(const std::string& path);

// Moves the group's files (any category) into the trash folder, in list
// order; with skipMissing set, a file that no longer exists is passed over.
// Stops at the first failure and answers its code.
std::int32_t MovePluginCollectionToPath(PluginCollection* collection, PluginGroup* group, const std::string& trash,
                                        bool skipMissing);
// Moves one item into the trash: makes the trash with its files and info
// folders (mode 0700, missing parents too; a trash at the top of a disk that
// only root may make is made by the privileged helper and given to the user),
// reserves info/NAME.trashinfo first (an
// existing one, or an item files/NAME, gives 516), then renames the item to
// files/NAME; a refusal for want of permission falls back to the privileged
// move. On failure the reservation is taken back.
std::int32_t MoveOneFileByPath(const std::string& source, const std::string& trash);
