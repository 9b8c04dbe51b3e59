// Persistent cabinets: life, folders, loading and the safe commit.
//
// The commit never leaves the user without a readable settings file: the new
// form goes through the safe writer (a temporary file beside the main file,
// or beside the file a link names, flushed to disk); the current main file is
// kept (as a hard link, or a copy where links are not possible) under another
// temporary name; then the new file is renamed over the main file and the
// kept one over the day's backup. The main file is at every moment either the
// old or the new complete form. Any failing step removes the temporary files
// and answers false with the reason.
//
// Commits of several processes take turns through the lock file beside the
// main file; each reads again what another process wrote since its own last
// read and keeps that, with only the keys it changed itself put in.
//
// A damaged settings file (cut short, junk, bad encoding, a form that cannot
// be read in full, larger than the size limit) is never used and never becomes a backup: at load it is
// set aside under a name of its own ("N damaged YYYY-mm-dd HHMMSS.xml", never
// over another file), the newest good backup is loaded (or nothing: the
// defaults), and the user is told once which file was damaged and what was
// loaded. A commit that finds the main file damaged sets it aside the same
// way instead of making it the day's backup, so a good backup is never
// replaced by a damaged file.
#include "core/persist/ZvCabPersist.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/files/ZvFiles.h"
#include "core/messages/MessageOutput.h"
#include "core/messages/MessageTable.h"
#include "core/platform/ZvBundle.h"
#include "core/platform/ZvPlatformFiles.h"
#include "core/files/ZvWholeFile.h"
#include "core/xml/ZvCabFormLimits.h"
#include "core/xml/ZvCabXML.h"
#include "host/files/SafeFiles.h"

SZvCabPersist* globalZvCabPersistChain = nullptr;

bool SZvCabPersistFileStamp::operator==(const SZvCabPersistFileStamp& other) const {
  return exists == other.exists && modified.tv_sec == other.modified.tv_sec &&
         modified.tv_nsec == other.modified.tv_nsec && inode == other.inode && size == other.size;
}

namespace {

SZvCabPersistFileStamp StampFromInfo(const struct stat& info) {
  SZvCabPersistFileStamp stamp;
  stamp.exists = true;
  stamp.modified = info.st_mtim;
  stamp.inode = info.st_ino;
  stamp.size = info.st_size;
  return stamp;
}

// The main file (or a backup) as the settings are read: reached through the
// walk, links followed only where no other user could have put them.
SafeFileFd OpenSettingsItem(const std::string& path, int flags, int* error) {
  return SafeFileFd(path.empty() ? -1 : SafeFileOpenAny(path, ESafeFileRule::kLinks, flags, error));
}

SZvCabPersistFileStamp StampOf(const std::string& path) {
  int error = 0;
  const SafeFileFd held = OpenSettingsItem(path, O_PATH, &error);
  struct stat info;
  if (held.valid() && ::fstat(held.get(), &info) == 0) return StampFromInfo(info);
  return SZvCabPersistFileStamp{};
}

// The stamp of a name in the persist's held folder (a kept file).
SZvCabPersistFileStamp StampAt(const SSafeFolder& folder, const std::string& name) {
  struct stat info;
  if (SafeFileStatAt(folder, name, &info) == 0) return StampFromInfo(info);
  return SZvCabPersistFileStamp{};
}

// A file's stamp together with a descriptor that holds the file: while it is
// open, the file's inode number is never given to another file, so a later
// file can never bear the same stamp (a commit frees the inode of the file
// before the last when it replaces the day's backup, and the next new file
// may receive it, within the same tick of the clock and at the same size).
struct SHeldStamp {
  SZvCabPersistFileStamp stamp;
  int fd = -1;
  SHeldStamp() = default;
  SHeldStamp(const SHeldStamp&) = delete;
  SHeldStamp& operator=(const SHeldStamp&) = delete;
  SHeldStamp(SHeldStamp&& other) noexcept : stamp(other.stamp), fd(other.fd) { other.fd = -1; }
  SHeldStamp& operator=(SHeldStamp&& other) noexcept {
    if (this != &other) {
      if (fd >= 0) ::close(fd);
      stamp = other.stamp;
      fd = other.fd;
      other.fd = -1;
    }
    return *this;
  }
  ~SHeldStamp() {
    if (fd >= 0) ::close(fd);
  }
};

// The main file's version now. O_PATH opens without reading, so a device or
// FIFO put in the file's place is never touched.
SHeldStamp TakeStamp(const std::string& path) {
  SHeldStamp held;
  if (path.empty()) return held;
  int error = 0;
  held.fd = OpenSettingsItem(path, O_PATH, &error).release();
  struct stat info;
  if (held.fd >= 0 && ::fstat(held.fd, &info) == 0) held.stamp = StampFromInfo(info);
  return held;
}

// Keeps a stamp as the main file's version that this persist holds.
void KeepStamp(SZvCabPersist* persist, SHeldStamp&& held) {
  if (persist->stampFd >= 0) ::close(persist->stampFd);
  persist->recordedStamp = held.stamp;
  persist->stampFd = held.fd;
  held.fd = -1;
}

// The main file's version as this persist last read or wrote it: a commit
// compares it to learn whether another process wrote the file since (sync
// mode compares it before reads and writes). Taken under the lock (after a
// commit), or before the file is read: a stamp taken after a read could
// describe a newer file than the one read, and the change in between would
// never be read.
void RecordStamp(SZvCabPersist* persist) { KeepStamp(persist, TakeStamp(persist->mainFile)); }

// Withdraws every open write: its holders keep their cabinet, their later
// store no longer reaches the root, and the last of them frees it.
void WithdrawOpenWrites(SZvCabPersist* persist) { persist->writes.clear(); }

// The start of the names under which commits keep the main file they
// replace: "NAME plugintemp.", then "PID-N.old".
std::string KeptPrefix(const SZvCabPersist* persist) { return persist->name + " plugintemp."; }

// Removes the copies of the main file that commits killed part way left
// beside it ("NAME plugintemp.PID-N.old"): this user's regular files of that
// form whose process is gone. Runs under the lock, so the copy of a commit
// in progress is never among them.
void RemoveStaleKeptFiles(const SZvCabPersist* persist, const SSafeFolder& folder) {
  std::vector<std::string> names;
  if (SafeFileListFolder(folder, &names) != 0) return;
  const std::string prefix = KeptPrefix(persist);
  const std::string suffix = ".old";
  for (const std::string& name : names) {
    if (name.size() <= prefix.size() + suffix.size() || name.compare(0, prefix.size(), prefix) != 0 ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
      continue;
    const std::string numbers = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
    const std::size_t dash = numbers.find('-');
    if (dash == 0 || dash == std::string::npos || dash > 9 || dash + 1 == numbers.size() ||
        numbers.find_first_not_of("0123456789-") != std::string::npos ||
        numbers.find('-', dash + 1) != std::string::npos)
      continue;
    const auto pid = static_cast<pid_t>(std::stol(numbers.substr(0, dash)));
    if (pid == ::getpid() || ::kill(pid, 0) == 0 || errno != ESRCH) continue;
    struct stat st {};
    if (SafeFileStatAt(folder, name, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid())
      SafeFileRemoveAt(folder, name);
  }
}

// Keeps the file the write replaces under a new unique name in the
// persist's folder. Answers that name, empty when there is no file to keep;
// false when it could not be kept.
bool KeepMainFile(const SZvCabPersist* persist, const SSafeFolder& folder, const SSafeFileWrite& write,
                  std::string& kept) {
  kept.clear();
  if (!write.exists) return true;
  static unsigned counter = 0;
  std::string candidate;
  for (int attempt = 0; attempt < 100; ++attempt) {
    candidate = KeptPrefix(persist) + std::to_string(::getpid()) + "-" + std::to_string(++counter) + ".old";
    const int error = SafeFileLinkAt(write.folder, write.name, folder, candidate);
    if (error == 0) {
      kept = candidate;
      return true;
    }
    if (error == ENOENT) return true;  // another process is replacing it right now: nothing to keep
    if (error != EEXIST) break;
  }
  // A folder without hard links: keep a copy instead.
  if (const int error = SafeFileCopyRegularAt(write.folder, write.name, folder, candidate); error != 0) {
    errno = error > 0 ? error : EIO;
    return false;
  }
  kept = candidate;
  return true;
}

// What a settings file holds.
enum class FileState { Missing, Good, Damaged };

// Reads the whole form of an open file; a form that could be read only in
// part counts as damaged, and so does one the store could not write back
// (its written form would pass a limit of the next start's reading: a key
// path's levels written as nested DICTs, say, are far longer than the path).
// The cabinet (good files only) goes to *cab; the sentences that say why a
// file is damaged (the first element that could not be read, the limit the
// reader or the writer met), when known, to *why. error is the open's
// reason when fd is not valid.
FileState ReadFormFrom(const SafeFileFd& fd, int error, ZvCabPtr* cab, std::string* why) {
  // Behind a link another user could have put there is nothing of the
  // user's: it reads as no file (nothing is set aside through it), and a
  // write there is refused by the writer, naming the link. So does a file
  // beside the bundle that the rule of code refuses.
  if (!fd.valid())
    return error == ENOENT || error == ENOTDIR || error == kSafeFileLinkRefused || error == ELOOP ||
                   error == kSafeFileNotTrusted
               ? FileState::Missing
               : FileState::Damaged;
  struct stat info;
  if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > kZvCabPersistMaxFileBytes)
    return FileState::Damaged;
  std::string bytes(static_cast<std::size_t>(info.st_size), '\0');
  std::size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t n = ::read(fd.get(), bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return FileState::Damaged;
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  bytes.resize(got);
  bool damaged = false;
  // What the reader says of a form it refuses (over its limits, too many
  // names) is not shown: a damaged file gets the one warning that names it
  // and what was loaded instead.
  struct Quiet {
    SAutoMessageState saved{};
    ZvCabPtr collected{ZvCabNewInner()};
    Quiet() {
      SaveAutoMessageState(&saved);
      AutoMessageSetZvCabListDest(collected.get(), 0);
    }
    ~Quiet() { RestoreAutoMessageState(&saved); }
    Quiet(const Quiet&) = delete;
    Quiet& operator=(const Quiet&) = delete;
  } quiet;
  if (why) why->clear();
  std::string firstBad;
  ZvCabPtr read(ZvCabReadFromBuffer(bytes.data(), bytes.size(), &damaged, &firstBad));
  if (!read || damaged) {
    if (why) *why = ZvCabFirstBadSentence(firstBad);
    return FileState::Damaged;
  }
  SZvCabFormMeasure back = ZvCabFormMeasureWriteBack(read.get());
  if (std::string over = ZvCabFormOverLimits(back); !over.empty()) {
    if (why) *why = " " + FormatSystemMessage("zvcab.persist.cannotwriteback", {over});
    return FileState::Damaged;
  }
  if (cab) *cab = std::move(read);
  return FileState::Good;
}

// Reads a settings file of the persist by its path (the main file, a
// backup, an old name). Beside the plug-in's bundle, files are read as the
// bundle's own are, under the rule of its code (core/platform/ZvBundle.h).
FileState ReadForm(const SZvCabPersist* persist, const std::string& path, ZvCabPtr* cab, std::string* why = nullptr) {
  int error = ENOENT;
  int fd = -1;
  if (!path.empty())
    fd = persist->besideBundle ? ZvBundleOpenFile(path, &error) : SafeFileOpenTrustedRegular(path, O_RDONLY, &error);
  return ReadFormFrom(SafeFileFd(fd), error, cab, why);
}

// Reads a file of the persist's held folder (a kept file).
FileState ReadFormAt(const SSafeFolder& folder, const std::string& name, ZvCabPtr* cab) {
  int error = 0;
  const SafeFileFd fd(SafeFileOpenTrustedRegularAt(folder, name, O_RDONLY, &error));
  return ReadFormFrom(fd, error, cab, nullptr);
}

// Moves a damaged file of the persist's folder aside to a new name beside it
// that no other file has; answers that name's path, empty when it could not
// be moved.
std::string SetAsideDamaged(const SZvCabPersist* persist, const SSafeFolder& folder, const std::string& name) {
  const std::time_t now = std::time(nullptr);
  struct tm local;
  localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H%M%S", &local);
  const std::string stem = persist->name + " damaged " + stamp;
  for (int n = 1; n < 1000; ++n) {
    const std::string aside = n == 1 ? stem + ".xml" : stem + " " + std::to_string(n) + ".xml";
    // A hard link never replaces an existing name; the damaged name goes
    // only once the file is safe under the new one.
    int error = SafeFileLinkAt(folder, name, folder, aside);
    if (error == 0) {
      SafeFileRemoveAt(folder, name);
      return persist->folder + aside;
    }
    if (error == EEXIST) continue;
    // A folder without hard links: a rename that refuses to replace.
    error = SafeFileRenameAt(folder, name, folder, aside, kSafeFileNoReplace);
    if (error == 0) return persist->folder + aside;
    if (error != EEXIST) break;
  }
  return std::string();
}

// The persist's folder, held: the one the lock holds while locked, else
// walked now into *scratch (the system's own folder: no folder on the way
// another user made in a shared folder). Null when it cannot be reached.
const SSafeFolder* HeldFolder(const SZvCabPersist* persist, SSafeFolder* scratch) {
  if (persist->lockFolder.fd.valid()) return &persist->lockFolder;
  if (persist->folder.empty() || SafeFileOpenFolder(persist->folder, ESafeFileRule::kFolders, scratch) != 0)
    return nullptr;
  return scratch;
}

// Loads the newest weekday backup that can be read; true when one loaded.
bool LoadNewestBackup(SZvCabPersist* persist) {
  struct Candidate {
    std::string path;
    struct timespec modified;
  };
  std::vector<Candidate> candidates;
  for (int digit = 0; digit <= 6; ++digit) {
    std::string path = persist->folder + persist->name + " backup" + std::to_string(digit) + ".xml";
    const SZvCabPersistFileStamp stamp = StampOf(path);
    if (stamp.exists) candidates.push_back({std::move(path), stamp.modified});
  }
  // Newest first; of equal times the lower digit first (the sort is stable).
  std::stable_sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
    if (a.modified.tv_sec != b.modified.tv_sec) return a.modified.tv_sec > b.modified.tv_sec;
    return a.modified.tv_nsec > b.modified.tv_nsec;
  });
  for (const Candidate& candidate : candidates) {
    if (ZvCabPersistLoadFrom(persist, candidate.path.c_str())) {
      persist->oldNameUsed = candidate.path;
      return true;
    }
  }
  return false;
}

// Tries the old names, the last added first; those that fail are dropped.
// The path of the file that loaded goes to *loadedPath when asked.
bool LoadOldName(SZvCabPersist* persist, std::string* loadedPath = nullptr) {
  auto& names = persist->oldNames;
  for (auto it = names.begin(); it != names.end();) {
    const std::string& folder =
        it->directoryClass == kZvCabPersistOldNameInOldFolder ? persist->oldFolder : persist->folder;
    const std::string path = folder + it->name + ".xml";
    if (!folder.empty() && ZvCabPersistLoadFrom(persist, path.c_str())) {
      persist->oldNameUsed = it->name;
      if (loadedPath) *loadedPath = path;
      return true;
    }
    it = names.erase(it);
  }
  return false;
}

std::string WithTrailingSlash(const char* folder) {
  std::string text = folder ? folder : "";
  if (!text.empty() && text.back() != '/') text.push_back('/');
  return text;
}

}  // namespace

SZvCabPersist* NewZvCabPersist(const char* name) {
  auto persist = std::make_unique<SZvCabPersist>();
  persist->name = name ? name : "";
  persist->root = ZvCabNewInner();
  persist->older = globalZvCabPersistChain;
  if (globalZvCabPersistChain) globalZvCabPersistChain->newer = persist.get();
  globalZvCabPersistChain = persist.get();
  return persist.release();
}

void DestroyZvCabPersist(SZvCabPersist* persist, bool commitFirst) {
  if (persist == nullptr) return;
  if (commitFirst) ZvCabPersistCommit(persist, false);
  if (persist->newer) persist->newer->older = persist->older;
  else globalZvCabPersistChain = persist->older;
  if (persist->older) persist->older->newer = persist->newer;
  for (auto& [key, writeCab] : persist->writes) ZvCabDestroy(writeCab);
  persist->writes.clear();
  if (persist->lockFd >= 0) ::close(persist->lockFd);
  persist->lockFolder.fd.reset();
  if (persist->stampFd >= 0) ::close(persist->stampFd);
  ZvCabDestroy(persist->root);
  delete persist;
}

void ZvCabPersistSetOldName(SZvCabPersist* persist, const char* oldName, EZvCabPersist_DirectoryClass directoryClass) {
  if (persist == nullptr || oldName == nullptr) return;
  persist->oldNames.insert(persist->oldNames.begin(), SZvCabPersistOldName{oldName, directoryClass});
}

bool ZvCabPersistSetWriteableDirectory(SZvCabPersist* persist) {
  persist->besideBundle = false;
  std::string folder;
  if (!MacGetOrCreateAppSupportPreferencesFolder(&folder, false)) return false;
  const std::string oldFolder = ZvUserSettingsDir() + "/Velmar/";
  return ZvCabPersistSetDirectoryUtf8(persist, folder.c_str(), oldFolder.c_str());
}

bool ZvCabPersistSetInstallDirectory(SZvCabPersist* persist) {
  // The folder that holds the plug-in's bundle (the host's plug-ins folder),
  // where an administrator puts files shipped beside the plug-in.
  std::string bundle = gPluginBundle;
  while (bundle.size() > 1 && bundle.back() == '/') bundle.pop_back();
  const std::size_t slash = bundle.rfind('/');
  if (slash == std::string::npos) return false;
  const std::string folder = bundle.substr(0, slash + 1);
  if (folder.size() < 2) return false;
  persist->besideBundle = true;
  return ZvCabPersistSetDirectoryUtf8(persist, folder.c_str(), folder.c_str());
}

bool ZvCabPersistSetDirectoryUtf8(SZvCabPersist* persist, const char* folder, const char* oldFolder) {
  if (folder == nullptr || folder[0] == 0) {
    // Never fall back to names relative to the working folder.
    persist->folder.clear();
    persist->mainFile.clear();
    persist->backupFile.clear();
    persist->loaded = false;
    return false;
  }
  persist->folder = WithTrailingSlash(folder);
  persist->oldFolder = WithTrailingSlash(oldFolder);
  const std::time_t now = std::time(nullptr);
  struct tm utc;
  gmtime_r(&now, &utc);
  persist->mainFile = persist->folder + persist->name + ".xml";
  persist->backupFile = persist->folder + persist->name + " backup" + std::to_string(utc.tm_wday) + ".xml";
  persist->oldNameUsed.clear();

  ZvCabPtr content;
  std::string why;
  // The version is taken before the file is read (see RecordStamp).
  SHeldStamp before = TakeStamp(persist->mainFile);
  switch (ReadForm(persist, persist->mainFile, &content, &why)) {
    case FileState::Good:
      ZvCabDestroy(persist->root);
      persist->root = content.release();
      break;
    case FileState::Missing:
      if (!LoadNewestBackup(persist)) LoadOldName(persist);
      break;
    case FileState::Damaged: {
      // Set aside first, so that the next commit cannot make it a backup.
      SSafeFolder scratch;
      const SSafeFolder* folder = HeldFolder(persist, &scratch);
      std::string aside = folder ? SetAsideDamaged(persist, *folder, persist->name + ".xml") : std::string();
      if (aside.empty()) aside = persist->mainFile;
      before = TakeStamp(persist->mainFile);
      std::string oldFile;
      // The one report of the file says why it is damaged too.
      const std::string& where = why;
      if (LoadNewestBackup(persist))
        WarnMessageUTF8(
            (FormatSystemMessage("zvcab.persist.damaged.backup", {persist->mainFile, aside, persist->oldNameUsed}) +
             where)
                .c_str());
      else if (LoadOldName(persist, &oldFile))
        WarnMessageUTF8(
            (FormatSystemMessage("zvcab.persist.damaged.oldname", {persist->mainFile, aside, oldFile}) + where)
                .c_str());
      else
        WarnMessageUTF8(
            (FormatSystemMessage("zvcab.persist.damaged.defaults", {persist->mainFile, aside}) + where).c_str());
      break;
    }
  }
  // From now on the root may be written, even when nothing loaded: the
  // first commit then creates the file. The main file's version is the one
  // seen before anything was read (after a damaged file was set aside), so
  // a main file another process writes meanwhile is read at the next use.
  persist->loaded = true;
  KeepStamp(persist, std::move(before));
  return true;
}

const char* ZvCabPersistGetName(const SZvCabPersist* persist) { return persist ? persist->name.c_str() : nullptr; }

SZvCab* ZvCabPersistGetRoot(SZvCabPersist* persist) { return persist ? persist->root : nullptr; }

const char* ZvCabPersistOldNameUsed(const SZvCabPersist* persist) {
  return persist && !persist->oldNameUsed.empty() ? persist->oldNameUsed.c_str() : nullptr;
}

void ZvCabPersistSetSyncMode(SZvCabPersist* persist, bool on) {
  // The version stays the one recorded when the file was read: taken now, it
  // could describe a file another process wrote since, which would then
  // never be read.
  persist->syncMode = on;
}

void ZvCabPersistSetAutoCommitMode(SZvCabPersist* persist, bool on) { persist->autoCommitMode = on; }

bool ZvCabPersistLoadFrom(SZvCabPersist* persist, const char* path) {
  ZvCabPtr cab;
  SHeldStamp before = TakeStamp(persist->mainFile);
  if (ReadForm(persist, path ? path : "", &cab) != FileState::Good) {
    persist->loadFailed = true;
    persist->loaded = false;
    return false;
  }
  ZvCabDestroy(persist->root);
  persist->root = cab.release();
  persist->loaded = true;
  // Changes not committed went with the old root.
  persist->changedKeys.clear();
  persist->rootReplaced = false;
  persist->unlockedChange = false;
  KeepStamp(persist, std::move(before));
  return true;
}

namespace {

// Puts the keys this persist changed since its last commit into the content
// another process wrote since (read again from the main file), so that a
// commit keeps the other process's changes to every other key. Nothing when
// the file did not change, the whole root was replaced, or the file cannot
// be read (the root is then written as it is).
void MergeChangesOfOthers(SZvCabPersist* persist) {
  if (persist->rootReplaced || StampOf(persist->mainFile) == persist->recordedStamp) return;
  ZvCabPtr fresh;
  if (ReadForm(persist, persist->mainFile, &fresh) != FileState::Good) return;
  for (const std::string& key : persist->changedKeys) {
    SZvCab* ours = ZvCabGetCab(persist->root, key.c_str());
    ZvCabRemove(fresh.get(), key.c_str());
    if (ours == nullptr) continue;
    SZvCab* copy = ZvCabDup(ours);
    ZvCabPutCab(fresh.get(), key.c_str(), copy);
    if (copy->owner == nullptr) ZvCabDestroy(copy);  // a put the store refused
  }
  ZvCabDestroy(persist->root);
  persist->root = fresh.release();
}

// The form of a file as the next start would measure it; not parsed when
// the file is missing or cannot be read.
SZvCabFormMeasure MeasureOpened(const SafeFileFd& fd) {
  SZvCabFormMeasure measure;
  measure.parsed = false;
  struct stat info;
  if (!fd.valid() || ::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode) ||
      info.st_size > kZvCabPersistMaxFileBytes)
    return measure;
  std::string bytes(static_cast<std::size_t>(info.st_size), '\0');
  std::size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t n = ::read(fd.get(), bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return measure;
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  bytes.resize(got);
  return ZvCabFormMeasureText(bytes);
}

SZvCabFormMeasure MeasureFile(const std::string& path) {
  int error = 0;
  return MeasureOpened(SafeFileFd(SafeFileOpenTrustedRegular(path, O_RDONLY, &error)));
}

SZvCabFormMeasure MeasureFileAt(const SSafeFolder& folder, const std::string& name) {
  int error = 0;
  return MeasureOpened(SafeFileFd(SafeFileOpenTrustedRegularAt(folder, name, O_RDONLY, &error)));
}

// Why the form may not be written (empty when it may): it passes one of the
// reader's limits (core/xml/ZvCabFormLimits.h). The names are counted as if
// none existed, so the count is above what a start's reading counts; a form
// with more names than the limit is still written when the main file holds
// at least as many (readable, since it was read): a change that adds no
// names, such as a deletion, never makes the file worse, and a library at its
// limit can always be made smaller. *overNames is set for such a form.
std::string FormRefusal(const SZvCabPersist* persist, const SZvCabFormMeasure& measure, bool* overNames) {
  *overNames = false;
  std::string over = ZvCabFormOverLimits(measure);
  if (over.empty()) return over;
  SZvCabFormMeasure withoutNames = measure;
  withoutNames.names = 0;
  if (!ZvCabFormOverLimits(withoutNames).empty()) return over;  // the size or the nesting: never written
  SZvCabFormMeasure now = MeasureFile(persist->mainFile);
  const std::size_t namesNow = now.names;
  now.names = 0;
  if (namesNow < measure.names || !ZvCabFormOverLimits(now).empty()) return over;
  *overNames = true;
  return {};
}

// After a refused commit the root goes back to the main file's content (an
// empty one when there is no file), so that what was refused never passes
// for stored; a file that cannot be read leaves the root as it is.
void TakeBackRefusedChange(SZvCabPersist* persist) {
  ZvCabPtr content;
  switch (ReadForm(persist, persist->mainFile, &content)) {
    case FileState::Good: break;
    case FileState::Missing: content.reset(ZvCabNewInner()); break;
    case FileState::Damaged: return;
  }
  ZvCabDestroy(persist->root);
  persist->root = content.release();
  persist->changedKeys.clear();
  persist->rootReplaced = false;
  persist->unlockedChange = false;
}

// True when the main file holds the form already: this persist wrote that
// form and nobody has replaced or changed the file since.
bool MainFileHolds(const SZvCabPersist* persist, const std::string& form) {
  return persist->committedStamp.exists && form == persist->committedForm &&
         StampOf(persist->mainFile) == persist->committedStamp;
}

// Writes the form of the root to the main file (links followed) in one
// write and makes the content it replaced the day's backup. The lock is
// held, and with it the persist's folder: every name below is reached in it.
bool WriteRoot(SZvCabPersist* persist, const std::string& form) {
  const SSafeFolder& folder = persist->lockFolder;
  SSafeFileWrite write;
  if (const int error = SafeFileBeginAt(folder, persist->name + ".xml", &write); error != 0) {
    persist->lastError = SafeFileErrorText(error);
    return false;
  }
  if (const int error = SafeFileWriteAll(write.fd, form.data(), form.size()); error != 0) {
    persist->lastError = SafeFileErrorText(error);
    SafeFileAbandon(&write);
    return false;
  }
  std::string kept;
  RemoveStaleKeptFiles(persist, folder);
  if (!KeepMainFile(persist, folder, write, kept)) {
    persist->lastError = SafeFileErrorText(errno != 0 ? errno : EIO);
    SafeFileAbandon(&write);
    return false;
  }
  if (const int error = SafeFileCommit(&write); error != 0) {
    persist->lastError = SafeFileErrorText(error);
    if (!kept.empty()) SafeFileRemoveAt(folder, kept);
    return false;
  }
  bool ok = true;
  // The file just replaced need not be read again when it is the very file
  // (a link to it) this persist wrote last, unchanged since: a complete form.
  const bool keptOwnForm = persist->committedStamp.exists && StampAt(folder, kept) == persist->committedStamp;
  // Nor is a form over the reader's limits (one this persist was allowed to
  // keep because the change made it no larger, or one another program
  // wrote): the day's backup is what the next start falls back on.
  const bool keptOverLimits =
      !kept.empty() &&
      (keptOwnForm ? persist->committedOverNames : !ZvCabFormOverLimits(MeasureFileAt(folder, kept)).empty());
  if (!kept.empty() && (keptOverLimits || (!keptOwnForm && ReadFormAt(folder, kept, nullptr) != FileState::Good))) {
    // The file just replaced was damaged (changed by someone else since it
    // was loaded) or over the limits: it is set aside, never made the day's
    // backup.
    SetAsideDamaged(persist, folder, kept);
    SafeFileRemoveAt(folder, kept);
    kept.clear();
  }
  if (!kept.empty()) {
    const std::string backupName = persist->backupFile.substr(persist->folder.size());
    if (const int error = SafeFileRenameAt(folder, kept, folder, backupName); error != 0) {
      // The new content is saved, but the day's backup could not be updated.
      persist->lastError = SafeFileErrorText(error);
      ok = false;
    }
    // Also after a successful rename: when another process made the backup a
    // link to the same file, rename leaves both names in place.
    SafeFileRemoveAt(folder, kept);
  }
  SafeFileSyncFolder(folder);
  return ok;
}

}  // namespace

bool ZvCabPersistLock(SZvCabPersist* persist) {
  if (persist->lockDepth > 0) {
    ++persist->lockDepth;
    return true;
  }
  if (persist->folder.empty()) return false;
  // The lock file is made as the writer makes files: never through a link
  // or into a folder that another user made in a shared sticky folder; a
  // link at its name is named as the planted link it is. The folder stays
  // held while the lock is: the commit reaches every file in it.
  SSafeFolder folder;
  int error = SafeFileOpenFolder(persist->folder, ESafeFileRule::kFolders, &folder);
  const std::string lockName = persist->name + ".lock";
  const int fd = error != 0 ? -1 : SafeFileOpenLockAt(folder, lockName, &error);
  // What fails at the lock is said of the lock file, not of the settings
  // file, which may be sound.
  const auto lockFailed = [&](const std::string& why) {
    persist->lastError = FormatSystemMessage("zvcab.persist.lockfailed", {persist->folder + lockName, why});
  };
  if (fd < 0) {
    if (error != 0 && folder.fd.valid()) lockFailed(SafeFileErrorText(error));
    else persist->lastError = SafeFileErrorText(error);
    return false;
  }
  // Polled rather than blocking, so that a process that keeps the lock (an
  // open write held through a dialog) makes this one fail with a reason
  // instead of freezing it.
  for (int waited = 0;; waited += 50) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) break;
    if (errno != EWOULDBLOCK && errno != EINTR) {
      lockFailed(SafeFileErrorText(errno));
      ::close(fd);
      return false;
    }
    if (waited >= kZvCabPersistLockWaitSeconds * 1000) {
      lockFailed(FormatSystemMessage("zvcab.persist.busy", {kZvCabPersistLockWaitSeconds}));
      ::close(fd);
      return false;
    }
    ::usleep(50 * 1000);
  }
  persist->lockFd = fd;
  persist->lockFolder = std::move(folder);
  persist->lockDepth = 1;
  return true;
}

void ZvCabPersistUnlock(SZvCabPersist* persist) {
  if (persist->lockDepth <= 0) return;
  if (--persist->lockDepth == 0) {
    ::close(persist->lockFd);  // releases the lock
    persist->lockFd = -1;
    persist->lockFolder.fd.reset();
  }
}

bool ZvCabPersistCommit(SZvCabPersist* persist, bool onlyWhenAutomatic) {
  if (persist == nullptr) return false;
  if (onlyWhenAutomatic && !persist->autoCommitMode) return true;
  persist->lastError.clear();
  if (persist->mainFile.empty()) return false;
  if (!persist->loaded) {
    // A persist whose reload failed never overwrites the file until it is
    // loaded or restored again.
    persist->loadFailed = false;
    persist->lastError =
        GetSystemMessage(persist->damagedInRun ? "zvcab.persist.refused.damaged" : "zvcab.persist.refused.notloaded");
    return false;
  }
  if (!ZvCabPersistLock(persist)) return false;
  if (persist->unlockedChange && !persist->rootReplaced && !(StampOf(persist->mainFile) == persist->recordedStamp)) {
    // In sync mode a write replaces a whole sub-cabinet (the library's
    // "Memory" holds every sequence); one begun without the lock started
    // from a copy that another process has changed since, and putting it in
    // would drop that change. Said instead; the next read loads the file.
    persist->lastError = GetSystemMessage("zvcab.persist.changedmeanwhile");
    ZvCabPersistUnlock(persist);
    return false;
  }
  MergeChangesOfOthers(persist);
  SZvCabFormMeasure measure;
  std::string form = ZvCabToXMLString(persist->root, &measure);
  // A form the main file holds already is not written again: the file, its
  // backup and the disk stay as they are (a commit after every small step
  // of a dialog often stores what is stored). Any other form is measured
  // against the reader's limits first: one the next start could not read
  // is refused, naming the limit, and the root goes back to the file's.
  bool ok = MainFileHolds(persist, form);
  if (!ok) {
    bool overNames = false;
    if (std::string over = FormRefusal(persist, measure, &overNames); !over.empty()) {
      persist->lastError = std::move(over);
      TakeBackRefusedChange(persist);
      RecordStamp(persist);
      ZvCabPersistUnlock(persist);
      return false;
    }
    ok = WriteRoot(persist, form);
    if (ok) persist->committedOverNames = overNames;
  }
  if (ok) {
    persist->changedKeys.clear();
    persist->rootReplaced = false;
    persist->unlockedChange = false;
  }
  RecordStamp(persist);
  if (ok) {
    persist->committedForm = std::move(form);
    persist->committedStamp = persist->recordedStamp;
  }
  ZvCabPersistUnlock(persist);
  return ok;
}

bool ZvCabPersistOutOfDate(SZvCabPersist* persist) {
  if (persist == nullptr) return true;
  if (!persist->syncMode) return false;
  return !(StampOf(persist->mainFile) == persist->recordedStamp);
}

SZvCabPersist* ZvCabPersistUpdateIfOutOfDate(SZvCabPersist* persist) {
  if (persist && persist->syncMode && !persist->mainFile.empty() && ZvCabPersistOutOfDate(persist)) {
    SHeldStamp before = TakeStamp(persist->mainFile);
    ZvCabPtr content;
    switch (ReadForm(persist, persist->mainFile, &content)) {
      case FileState::Good: persist->damagedInRun = false; break;
      case FileState::Missing:
        // Another program removed the file: the store starts from empty and
        // stays writable (the next commit makes the file again).
        content.reset(ZvCabNewInner());
        persist->damagedInRun = false;
        break;
      case FileState::Damaged:
        // Another program damaged it: said once, and every change is refused
        // with the reason until the file can be read again (or is restored).
        if (!persist->damagedInRun)
          WarnMessageUTF8(FormatSystemMessage("zvcab.persist.damagedinrun", {persist->mainFile}).c_str());
        persist->damagedInRun = true;
        persist->loaded = false;
        persist->loadFailed = true;
        KeepStamp(persist, std::move(before));
        WithdrawOpenWrites(persist);
        return persist;
    }
    ZvCabDestroy(persist->root);
    persist->root = content.release();
    persist->loaded = true;
    persist->changedKeys.clear();
    persist->rootReplaced = false;
    persist->unlockedChange = false;
    KeepStamp(persist, std::move(before));
    WithdrawOpenWrites(persist);
  }
  return persist;
}
