// Persistent cabinets: a named cabinet kept in an XML file (the cabinet XML
// form) in the user's settings folder.
//
// Files in the folder for a persist named N: "N.xml" (the content), "N
// backupD.xml" (one backup per weekday D, 0 Sunday to 6 Saturday, in
// universal time), "N.lock" (the lock that processes changing the file take
// in turn) and, while a commit runs, the safe writer's temporary file.
// Loading tries the main file, then the newest weekday backup, then the old
// names. A commit writes through the safe writer (host/files/SafeFiles.h):
// the main file is always a complete form, also when two processes commit at
// once, and a main file that is a symbolic link stays one (its target is
// replaced); the content it replaces becomes the day's backup.
//
// Two processes changing one file never lose each other's changes: a commit
// holds the lock while it reads the file again (when another process wrote
// it since), puts the keys this process changed into what it read, and
// writes the result. In sync mode the lock is held from the start of an open
// write until its end, so that the write starts from the newest file and no
// other process writes in between.
//
// Callers edit one named sub-cabinet at a time through shared open writes;
// sync mode reloads the file when another process changed it; automatic
// dated backups go to the backup folder. Main thread only.
#pragma once

#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

#include "core/cabinet/ZvCab.h"
#include "core/xml/ZvCabFormLimits.h"
#include "host/files/SafeFiles.h"

// The largest settings or sequences file that is read is
// kZvCabPersistMaxFileBytes (core/xml/ZvCabFormLimits.h, 32 MiB, far above
// any real one). A larger file, or one that is not a regular file, counts as
// damaged: it is set aside unread and the newest good backup is used, so
// that one huge value never costs minutes and gigabytes at every start.

enum EZvCabPersist_DirectoryClass {
  kZvCabPersistOldNameInFolder = 0,     // the old name lies in the persist's folder
  kZvCabPersistOldNameInOldFolder = 1,  // it lies in the old folder given with the folder
};

struct SZvCabPersistOldName {
  std::string name;  // without ".xml"
  EZvCabPersist_DirectoryClass directoryClass;
};

// What identifies one version of the main file: a commit renames a new file
// over it, so its inode changes even when the time stays within one second.
struct SZvCabPersistFileStamp {
  bool exists = false;
  struct timespec modified = {};
  ino_t inode = 0;
  off_t size = 0;
  bool operator==(const SZvCabPersistFileStamp& other) const;
};

struct SZvCabPersist {
  std::string name;
  std::vector<SZvCabPersistOldName> oldNames;  // the last added first
  std::string folder;                          // ends with "/"; empty until set
  std::string oldFolder;                       // for class-1 old names
  std::string mainFile;                        // folder + name + ".xml"
  std::string backupFile;                      // folder + name + " backupD.xml"
  SZvCabPersist* older = nullptr;              // links of the global chain
  SZvCabPersist* newer = nullptr;
  bool syncMode = false;
  SZvCabPersistFileStamp recordedStamp;  // of the main file as last read or written
  // Open (O_PATH) on the file recordedStamp describes, so that its inode
  // number cannot pass to a later file while the stamp is kept.
  int stampFd = -1;
  // A change stored in sync mode by a write that did not hold the lock from
  // its start: its commit must not put it over what another process wrote.
  bool unlockedChange = false;
  bool autoCommitMode = false;
  SZvCab* root = nullptr;                 // the file's content
  std::map<std::string, SZvCab*> writes;  // open writes by key (owned while registered)
  bool loaded = false;                    // the root may be written to the file
  bool loadFailed = false;                // the last load tried failed
  std::string oldNameUsed;                // backup path or old name loaded from, else empty
  std::time_t oncePerRunDate = 0;         // local midnight of the recorded day
  std::vector<std::string> changedKeys;   // keys stored in the root since the last commit
  bool rootReplaced = false;              // the whole root was replaced (a restore)
  int lockFd = -1;                        // open on the lock file while locked
  SSafeFolder lockFolder;                 // the folder, held (walked once) while locked
  int lockDepth = 0;
  bool writesHoldLock = false;  // sync mode: the lock is held for the open writes
  std::string lastError;        // why the last commit failed
  // The form this persist last wrote to the main file, and the file's version
  // right after: while the file keeps that version, it holds that form, and a
  // commit of the same form writes nothing.
  std::string committedForm;
  SZvCabPersistFileStamp committedStamp;
  // The form last committed holds more names than the limit (allowed only
  // for a change that added none): it never becomes the day's backup.
  bool committedOverNames = false;
  // Another program damaged the main file while it was in use (sync mode):
  // said once; changes are refused until the file reads again.
  bool damagedInRun = false;
  // The folder is the one beside the plug-in's bundle (the installation's):
  // its files are read under the rule of the bundle's code.
  bool besideBundle = false;
};

// How long a commit waits for another process to release the lock.
inline constexpr int kZvCabPersistLockWaitSeconds = 20;

// Every persist, newest first.
extern SZvCabPersist* globalZvCabPersistChain;

// ---- Life and folders

// A new persist with an empty root, linked into the chain; the caller owns it
// and destroys it with DestroyZvCabPersist. Nothing is loaded until a folder is set.
SZvCabPersist* NewZvCabPersist(const char* name);
// Commits first when asked, unlinks the persist and frees it with its open
// writes (the holders of open writes must have ended them). Null is ignored.
void DestroyZvCabPersist(SZvCabPersist* persist, bool commitFirst);

struct ZvCabPersistDeleter {
  void operator()(SZvCabPersist* persist) const { DestroyZvCabPersist(persist, false); }
};
using ZvCabPersistPtr = std::unique_ptr<SZvCabPersist, ZvCabPersistDeleter>;

// Adds an old file name (without ".xml") to try when nothing else loads.
// Call before setting the folder.
void ZvCabPersistSetOldName(SZvCabPersist* persist, const char* oldName, EZvCabPersist_DirectoryClass directoryClass);
// Uses the user's settings folder for the system (created when missing), with
// the user's older settings folder for class-1 old names, and loads. False
// when the folder cannot be had.
bool ZvCabPersistSetWriteableDirectory(SZvCabPersist* persist);
// Uses the folder that holds the plug-in as both folders and loads; false
// when the plug-in's folder is not known. Its files are read as the bundle's
// own (core/platform/ZvBundle.h): one another user could have changed reads
// as missing, named on standard error.
bool ZvCabPersistSetInstallDirectory(SZvCabPersist* persist);
// Sets the file names in the folder (a trailing "/" is added when missing)
// and loads: main file, newest weekday backup, old names. The persist counts
// as loaded afterwards even when nothing loaded. True; false (and no file
// names) for an empty folder.
bool ZvCabPersistSetDirectoryUtf8(SZvCabPersist* persist, const char* folder, const char* oldFolder);

const char* ZvCabPersistGetName(const SZvCabPersist* persist);
// The root itself (owned by the persist).
SZvCab* ZvCabPersistGetRoot(SZvCabPersist* persist);
// The backup path or old name the content was loaded from; null otherwise.
const char* ZvCabPersistOldNameUsed(const SZvCabPersist* persist);
// Sync mode: when on, reads and writes first load the main file again when
// another process replaced it since this persist read or wrote it.
void ZvCabPersistSetSyncMode(SZvCabPersist* persist, bool on);
void ZvCabPersistSetAutoCommitMode(SZvCabPersist* persist, bool on);

// ---- Loading and committing

// Replaces the root with the cabinet read from the file; false (root kept,
// not loaded, load-failed set) when the file cannot be read as the form.
bool ZvCabPersistLoadFrom(SZvCabPersist* persist, const char* path);
// Writes the root to the main file safely (see the top of this file), with
// the changes another process wrote since merged in by key. A form over the
// reader's limits (core/xml/ZvCabFormLimits.h) is refused with the limit
// named in lastError, and the root goes back to the file's content; a form
// over the names limit alone is written when the file holds as many names
// already (a deletion from a full library). A replaced form over a limit
// never becomes the day's backup: it is set aside as a damaged one is. True when
// nothing was to be done (only-when-automatic and automatic mode off) or the
// file was replaced and the day's backup updated. False without a folder,
// when the persist is not loaded, or when any step failed (the reason in
// lastError); the main file and the backups are then as they were. Shows
// nothing.
bool ZvCabPersistCommit(SZvCabPersist* persist, bool onlyWhenAutomatic);
// The same, and a failure is shown ("zvcab.persist.notsaved" with the file
// and the reason), so that the change that was not saved never passes for
// saved. The commit's result.
bool ZvCabPersistCommitOrReport(SZvCabPersist* persist, bool onlyWhenAutomatic);

// ---- The lock beside the file (folder + name + ".lock")

// Takes the lock (again, when this persist holds it already), waiting up to
// kZvCabPersistLockWaitSeconds for another process; false (the reason in
// lastError) when it cannot be had.
bool ZvCabPersistLock(SZvCabPersist* persist);
// Gives one hold of the lock back; the last one releases it.
void ZvCabPersistUnlock(SZvCabPersist* persist);

// ---- Reading

// A copy (the caller destroys it) of the sub-cabinet under the key (path
// allowed); null when not loaded or there is none. Reloads first in sync mode
// when the file changed.
SZvCab* ZvCabPersistGetCabRead(SZvCabPersist* persist, const char* key);
// True when loaded and the root holds a cabinet under the key.
bool ZvCabPersistExists(SZvCabPersist* persist, const char* key);
// True for null; false unless in sync mode; true when the main file changed
// since it was last loaded or written.
bool ZvCabPersistOutOfDate(SZvCabPersist* persist);
// In sync mode, reloads when the file changed (withdrawing every open write).
SZvCabPersist* ZvCabPersistUpdateIfOutOfDate(SZvCabPersist* persist);
// A copy of the sub-cabinet under key from the persist named name, looked
// for in the user's settings folder, then in the plug-in's folder; null when
// neither has it. The caller destroys it.
ZvCabPtr ReadZvCabFromXMLDirectorySearch(const char* name, const char* key);

// ---- Writing through open writes

// The write cabinet for the key (shared by every caller that starts a write
// on it), its use count raised by one. Edit it in place and end with exactly
// one of the two end operations, passing the same key and cabinet.
SZvCab* ZvCabPersistStartCabWrite(SZvCabPersist* persist, const char* key);
// Lowers the use count; stores a copy in the root under the key while the
// write cabinet is still the registered one (committing in automatic mode,
// a failed commit shown as ZvCabPersistCommitOrReport shows it); frees the
// write cabinet when its count falls below 1. False when the commit failed.
bool ZvCabPersistEndStoreCabWrite(SZvCabPersist* persist, const char* key, SZvCab* writeCab);
// Lowers the use count without storing; a registered write cabinet still
// used by others is withdrawn (their later store no longer reaches the root).
void ZvCabPersistEndDiscardCabWrite(SZvCabPersist* persist, const char* key, SZvCab* writeCab);
// Removes every entry of a write cabinet except its maintenance sub-cabinet.
void ZvCabPersistMakeWritableEmpty(SZvCab* writeCab);
// Replaces the sub-cabinet under key with a copy of cab through an open
// write; commits at once when asked. False when a commit failed (shown).
bool ZvCabPersistReplaceCab(SZvCabPersist* persist, const char* key, SZvCab* cab, bool commitNow);
// The root becomes a copy of cab, the persist counts as loaded, and the file
// is written at once; the commit's result (a failure shown).
bool ZvCabPersistRestoreFromCab(SZvCabPersist* persist, SZvCab* cab);
// Writes cab (the root when null) to the file; true when loaded and written.
bool ZvCabPersistSaveACopy(SZvCabPersist* persist, SZvCab* cab, const char* path, bool report);

// ---- Automatic dated backups

// Writes cab (the root when null) to backup folder/name/YYYY/mm-dd-HHMMSS.xml
// and, once it is written, records today as the once-per-run date (a folder
// that could not be made or a failed write leave the day to do); true when
// written.
bool ZvCabPersistWriteAutoBackup(SZvCabPersist* persist, SZvCab* cab, bool report);
void ZvCabPersistSetOncePerRunDateToday(SZvCabPersist* persist);
bool ZvCabPersistOncePerRunDateIsToday(const SZvCabPersist* persist);
// Item list of the year folders (four ASCII digits) of the persist's
// automatic backups: caption the folder name, key the atom of its full path.
// The caller owns the list.
SZvCab* ZvCabPersistBackupYearList(SZvCabPersist* persist);
// Item list of the backup files of one year folder, newest first. The caller
// owns the list.
SZvCab* ZvCabPersistBackupFileListForYear(const char* yearFolder);

// ---- Folders (created when missing, the user's own: mode 0700)

// The system's settings folder, whole, with a trailing "/"; false when it
// cannot be created.
bool MacGetOrCreateAppSupportPreferencesFolder(std::string* folder, bool system);
// The folder of the automatic backups with a trailing "/"; false as above.
bool MacGetOrCreateAppSupportBackupFolder(std::string* folder);
// Base folder + "/Velmar/" + subfolder + "/", each level created when missing.
bool GetPathForAppSupportPreferencesFile(std::string* folder, const char* subfolder, bool system);
