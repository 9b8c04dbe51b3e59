// Persistent cabinets: the folders of the system's settings and automatic
// backups, dated automatic backups and the lists of them.
//
// On this platform the settings live under the user's XDG config folder
// ($XDG_CONFIG_HOME/Velmar/Preferences/) and the automatic backups under the
// user's XDG data folder ($XDG_DATA_HOME/Velmar/Backup/). Every folder made
// here is the user's own (mode 0700); no folder is ever made group-writable.
// A folder of the system's that another user made or owns (one made in a
// shared sticky folder before this user's first run, or a link planted
// there) is never used: the user is told once which folder it was.
#include "core/persist/ZvCabPersist.h"

#include <cerrno>
#include <set>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>
#include <strings.h>
#include <sys/stat.h>

#include "core/cabinet/ZvCabArray.h"
#include "core/cabinet/ZvCabItemList.h"
#include "core/messages/MessageOutput.h"
#include "core/messages/MessageTable.h"
#include "core/platform/ZvPlatformFiles.h"
#include "core/text/Utf8Cut.h"
#include "host/api/HostCalls.h"
#include "host/files/SafeFiles.h"

namespace {

// Creates the folder when missing; true when it exists as a folder afterwards.
bool EnsureFolder(const std::string& path) {
  if (MacFolderExistsUtf8(path.c_str())) return true;
  return MacCreateFolderUtf8(path.c_str(), nullptr, 0) == 1;
}

bool IsYearName(const char* name) {
  if (std::strlen(name) != 4) return false;
  for (int i = 0; i < 4; ++i)
    if (name[i] < '0' || name[i] > '9') return false;
  return true;
}

// What follows the time stamp of a backup's name: ".xml", or "_NN.xml" for
// a later backup of the same second.
bool IsBackupNameTail(const char* tail) {
  if (tail[0] == '_' && tail[1] >= '0' && tail[1] <= '9' && tail[2] >= '0' && tail[2] <= '9') tail += 3;
  return std::strcmp(tail, ".xml") == 0;
}

std::string LocalTimeText(const char* format, std::time_t when) {
  struct tm local;
  localtime_r(&when, &local);
  char text[128];
  const std::size_t n = std::strftime(text, sizeof text, format, &local);
  return std::string(text, n);
}

// Makes an empty file under the first free name of a backup taken at that
// second: the stem + ".xml", else the stem + "_02.xml", "_03.xml"... Made
// with O_EXCL, so that two backups in one second, also of two processes,
// never share a file (a restore must not find its chosen backup overwritten
// by the backup taken just before it). The path, or empty (errno set).
std::string ReserveBackupName(const std::string& stem) {
  for (int n = 1; n < 100; ++n) {
    char suffix[8] = "";
    if (n > 1) std::snprintf(suffix, sizeof suffix, "_%02d", n);
    const std::string path = stem + suffix + ".xml";
    int error = 0;
    const int fd = SafeFileOpenRegular(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, &error);
    if (fd >= 0) {
      ::close(fd);
      return path;
    }
    errno = error > 0 ? error : EACCES;
    if (error != EEXIST) return std::string();
  }
  errno = EEXIST;
  return std::string();
}

}  // namespace

namespace {

// True when a folder of the user's may hold the system's files: no link
// that another user could have put on its way, no folder on its way that
// another user made in a shared sticky folder (the walk of the system's
// folders), and the folder itself this user's or root's (nothing of the
// system's is made in another user's folder); for the system's own folders
// (own), this user's and not writable by any other user, as plug-in folders
// are. Decided on the folder the walk holds. Otherwise the folder is named
// once per run and false.
bool UsableUserFolder(const std::string& folder, bool own) {
  const std::string& refused = folder;
  SSafeFolder held;
  int error = SafeFileOpenFolder(folder, ESafeFileRule::kFolders, &held);
  struct stat info {};
  if (error == 0 && ::fstat(held.fd.get(), &info) == 0) {
    // Why it is not used: its owner, or the writer found.
    std::string why;
    if (own && info.st_uid != ::geteuid()) why = "it is not this user's";
    else if (own && SafeFileWritableByOthers(held.fd.get())) why = SafeFileLastWriter();
    else if (!own && !SafeFileOwnerTrusted(info.st_uid)) why = "it is neither this user's nor root's";
    if (!why.empty()) {
      error = kSafeFileNotTrusted;
      SafeFileNoteRefused(folder, info.st_uid, why);
    }
  }
  if (error == 0) return true;
  // Before the message table is loaded (the user's language is read from
  // the settings), the refusal waits for the next look at the folder, which
  // can say it in words.
  if (std::strcmp(GetSystemMessage("zvcab.persist.folderofother"), "zvcab.persist.folderofother") == 0) return false;
  static std::set<std::string> told;
  if (told.insert(refused).second)
    ErrMessageUTF8(FormatSystemMessage("zvcab.persist.folderofother", {refused, SafeFileErrorText(error)}).c_str());
  return false;
}

}  // namespace

bool GetPathForAppSupportPreferencesFile(std::string* out, const char* subfolder, bool system) {
  std::string base;
  if (system) base = ZvSystemAppSupportDir();
  else if (std::strcmp(subfolder, "Preferences") == 0) base = ZvUserSettingsDir();
  else base = ZvUserAppSupportDir();
  if (base.empty()) return false;
  // The user's folders are checked before anything is made in them.
  if (!system && !UsableUserFolder(base, false)) return false;
  const std::string maker = base + "/Velmar";
  if (!EnsureFolder(maker) || (!system && !UsableUserFolder(maker, true))) return false;
  const std::string folder = maker + "/" + subfolder;
  if (!EnsureFolder(folder) || (!system && !UsableUserFolder(folder, true))) return false;
  *out = folder + "/";
  return true;
}

bool MacGetOrCreateAppSupportPreferencesFolder(std::string* folder, bool system) {
  return GetPathForAppSupportPreferencesFile(folder, "Preferences", system);
}

bool MacGetOrCreateAppSupportBackupFolder(std::string* folder) {
  return GetPathForAppSupportPreferencesFile(folder, "Backup", false);
}

bool ZvCabPersistWriteAutoBackup(SZvCabPersist* persist, SZvCab* cab, bool report) {
  const std::time_t now = std::time(nullptr);
  std::string backupFolder;
  bool ok = MacGetOrCreateAppSupportBackupFolder(&backupFolder);
  std::string folder;
  if (ok) {
    folder = backupFolder + persist->name;
    ok = EnsureFolder(folder);
    folder += "/" + LocalTimeText("%Y", now);
    ok = ok && EnsureFolder(folder);
  }
  if (!ok) {
    // Not marked done: the next change tries again.
    if (report) ErrMessageUTF8(GetSystemMessage("zvcab.bkup.nodir"));
    return false;
  }
  const std::string path = ReserveBackupName(folder + "/" + LocalTimeText("%m-%d-%H%M%S", now));
  bool written = false;
  if (path.empty()) {
    if (report)
      ErrMessageUTF8(FormatSystemMessage("common.err.notwritten", {folder, SafeFileErrorText(errno)}).c_str());
  } else {
    written = ZvCabPersistSaveACopy(persist, cab, path.c_str(), report);
    if (!written) SafeFileRemove(path);  // the empty placeholder
  }
  // The day counts as done only once its backup is written.
  if (written) ZvCabPersistSetOncePerRunDateToday(persist);
  return written;
}

namespace {

std::time_t LocalMidnight(std::time_t when) {
  struct tm local;
  localtime_r(&when, &local);
  local.tm_hour = 0;
  local.tm_min = 0;
  local.tm_sec = 0;
  local.tm_isdst = -1;
  return std::mktime(&local);
}

}  // namespace

void ZvCabPersistSetOncePerRunDateToday(SZvCabPersist* persist) {
  persist->oncePerRunDate = LocalMidnight(std::time(nullptr));
}

bool ZvCabPersistOncePerRunDateIsToday(const SZvCabPersist* persist) {
  return persist->oncePerRunDate == LocalMidnight(std::time(nullptr));
}

SZvCab* ZvCabPersistBackupYearList(SZvCabPersist* persist) {
  ZvCabPtr list(ZvCabNewInner());
  std::string backupFolder;
  if (!MacGetOrCreateAppSupportBackupFolder(&backupFolder)) return list.release();
  const std::string folder = backupFolder + persist->name;
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return list.release();
  while (const struct dirent* entry = ::readdir(dir)) {
    if (!IsYearName(entry->d_name)) continue;
    const std::string path = folder + "/" + entry->d_name;
    if (!MacFolderExistsUtf8(path.c_str())) continue;
    ZvCtlAddListItemToCab(list.get(), entry->d_name, ASAtomFromString(path.c_str()));
  }
  ::closedir(dir);
  return list.release();
}

SZvCab* ZvCabPersistBackupFileListForYear(const char* yearFolder) {
  ZvCabPtr list(ZvCabNewInner());
  if (yearFolder == nullptr) return list.release();
  std::string folder = yearFolder;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  int year = 0;
  const bool hasYear = folder.size() > 4 && IsYearName(folder.c_str() + folder.size() - 4) &&
                       std::sscanf(folder.c_str() + folder.size() - 4, "%4d", &year) == 1;
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return list.release();
  while (const struct dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    const std::string path = folder + "/" + name;
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || ::strcasecmp(name.c_str() + dot + 1, "xml") != 0) continue;
    if (MacFolderExistsUtf8(path.c_str())) continue;
    std::string caption = name;
    int month, day, hour, minute, second;
    int stamped = 0;  // the length of the time stamp, when the name starts with one
    if (hasYear &&
        std::sscanf(name.c_str(), "%2d-%2d-%2d%2d%2d%n", &month, &day, &hour, &minute, &second, &stamped) == 5 &&
        IsBackupNameTail(name.c_str() + stamped)) {
      struct tm local = {};
      local.tm_year = year - 1900;
      local.tm_mon = month - 1;
      local.tm_mday = day;
      local.tm_hour = hour;
      local.tm_min = minute;
      local.tm_sec = second;
      local.tm_isdst = -1;
      const std::time_t when = std::mktime(&local);
      caption = UTF8Cut(std::move(caption), 99);
      caption += " (" + LocalTimeText("%c", when) + ")";
    }
    ZvCtlAddListItemToCab(list.get(), caption.c_str(), ASAtomFromString(path.c_str()));
  }
  ::closedir(dir);
  // Newest first: the captions begin with month, day and time.
  ZvCtlSortItemList(list.get());
  ZvCabArrayReverse(list.get());
  return list.release();
}
