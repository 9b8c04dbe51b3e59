// Every file the core library writes goes through the one safe writer: on a
// full disk (a failing write, sync or close, and a real full tmpfs where one
// can be mounted) the old file stays as it was, no temporary file is left and
// the failure is reported with its cause; FIFOs and devices are refused at
// once for reading and writing; links are written through only where no
// other user could have put them, at any depth, by every writer, folder
// maker, copier and lock; the writer's own
// temporaries are the only files ever cleaned up, also with 32 processes
// writing into one folder at once.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "ScratchWrite.h"
#include "core/cabinet/ZvCab.h"
#include "core/files/ZvFiles.h"
#include "core/messages/MessageOutput.h"
#include "core/persist/ZvCabPersist.h"
#include "core/platform/ZvPlatformFiles.h"
#include "core/xml/ZvCabXML.h"
#include "host/files/SafeFiles.h"
#include "tests/core/EnglishMessages.h"
#include "tests/core/FullDiskCalls.h"
#include "tests/support/DeepFolders.h"

namespace fs = std::filesystem;

namespace {

SZvCab* CabWithText(std::size_t bytes) {
  SZvCab* cab = ZvCabNewInner();
  ZvCabPutStringCopy(cab, "text", std::string(bytes, 't').c_str());
  return cab;
}

// The names in a folder (temporaries and all).
std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The writers of the core library, each writing a new content to path:
// true when it says it wrote. Reports and exports are written as the
// sequences report and the sequence export write them.
struct Writer {
  const char* what;
  std::function<bool(const std::string& path)> write;
};

std::vector<Writer> CoreWriters() {
  return {
      {"an XML export",
       [](const std::string& path) {
         ZvCabPtr cab(CabWithText(200000));
         const SZvFileName name{path};
         return WriteZvCabToXMLPZvFileName(cab.get(), &name, kZvfopenDefault, true);
       }},
      {"a report",
       [](const std::string& path) {
         const SZvFileName name{path};
         SZvOpenFile* file = OpenZvFileToWrite(&name, nullptr, 0);
         if (file == nullptr) return false;
         const std::string line(100, 'r');
         for (int i = 0; i < 2000; ++i) ZvFileWriteBytes(file, (line + "\n").data(), line.size() + 1);
         return CloseAndDestroyZvFile(file) == 1;
       }},
  };
}

}  // namespace

TEST(SafeWrite, EveryWriterOnAFullDiskKeepsTheOldFileAndSaysWhy) {
  ScratchFolder dir;
  for (const Writer& writer : CoreWriters()) {
    for (const Failing& failing : FullDiskCalls()) {
      const std::string path = WriteIn(dir, "earlier.xml", "the earlier export");
      StderrMessages messages;
      bool wrote = true;
      {
        FaultyCalls faulty(failing.calls);
        wrote = writer.write(path);
      }
      const std::string text = messages.Take();
      const std::string what = std::string(writer.what) + ", " + failing.what;
      EXPECT_FALSE(wrote) << what;
      EXPECT_EQ(ReadWholeFile(path), "the earlier export") << what;
      EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"earlier.xml"}) << what << ": no temporary file is left";
      if (std::string(writer.what) == "an XML export") {
        EXPECT_NE(text.find("(the disk is full)"), std::string::npos) << what << ": " << text;
      }
    }
    // With the calls working again the same writer replaces the file.
    const std::string path = dir / "earlier.xml";
    EXPECT_TRUE(writer.write(path)) << writer.what;
    EXPECT_NE(ReadWholeFile(path), "the earlier export") << writer.what;
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"earlier.xml"}) << writer.what;
  }

  // The reason of a failed close reaches the caller.
  {
    FaultyCalls faulty(FullDiskCalls()[2].calls);
    const SZvFileName name{dir / "earlier.xml"};
    SZvOpenFile* file = OpenZvFileToWrite(&name, nullptr, 0);
    ASSERT_NE(file, nullptr);
    ZvFileWriteBytes(file, "new", 3);
    std::string why;
    EXPECT_EQ(CloseAndDestroyZvFile(file, &why), 0);
    EXPECT_EQ(why, "the disk is full");
  }
  // A writer let go without closing (an error passing) replaces nothing.
  const std::string before = ReadWholeFile(dir / "earlier.xml");
  {
    const SZvFileName name{dir / "earlier.xml"};
    ZvOpenFilePtr file(OpenZvFileToWrite(&name, nullptr, 0));
    ZvFileWriteBytes(file.get(), "half", 4);
  }
  EXPECT_EQ(ReadWholeFile(dir / "earlier.xml"), before);
  EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"earlier.xml"});
}

TEST(SafeWrite, TheDailyBackupOnAFullDiskLeavesNoFile) {
  ScratchFolder dir;
  const char* saved = std::getenv("XDG_DATA_HOME");
  const std::string savedValue = saved ? saved : "";
  ::setenv("XDG_DATA_HOME", dir.path().c_str(), 1);
  ZvCabPersistPtr persist(NewZvCabPersist("Prefs"));
  ASSERT_TRUE(ZvCabPersistSetDirectoryUtf8(persist.get(), (dir / "settings").c_str(), nullptr));
  fs::create_directories(dir / "settings");
  ZvCabPtr cab(CabWithText(1000));
  for (const Failing& failing : FullDiskCalls()) {
    StderrMessages messages;
    FaultyCalls faulty(failing.calls);
    EXPECT_FALSE(ZvCabPersistWriteAutoBackup(persist.get(), cab.get(), true)) << failing.what;
  }
  std::vector<std::string> left;
  for (const auto& entry : fs::recursive_directory_iterator(dir / "Velmar"))
    if (entry.is_regular_file()) left.push_back(entry.path().string());
  EXPECT_TRUE(left.empty()) << left.front();
  EXPECT_TRUE(ZvCabPersistWriteAutoBackup(persist.get(), cab.get(), true));
  if (saved) ::setenv("XDG_DATA_HOME", savedValue.c_str(), 1);
  else ::unsetenv("XDG_DATA_HOME");
}

TEST(SafeWrite, FifosAndDevicesAreRefusedAtOnce) {
  ScratchFolder dir;
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0666), 0);
  fs::create_symlink("/dev/zero", dir / "zero.xml");
  fs::create_symlink("/dev/full", dir / "full.xml");
  fs::create_symlink("/dev/null", dir / "null.xml");
  const auto start = std::chrono::steady_clock::now();
  for (const char* name : {"fifo", "zero.xml", "full.xml", "null.xml"}) {
    const SZvFileName path{dir / name};
    char error[512] = "";
    EXPECT_EQ(OpenZvFileToRead(&path, error, sizeof error), nullptr) << name;
    EXPECT_NE(std::string(error).find("not a regular file"), std::string::npos) << name << ": " << error;
    error[0] = 0;
    EXPECT_EQ(OpenZvFileToWrite(&path, error, sizeof error), nullptr) << name;
    EXPECT_NE(std::string(error).find("not a regular file"), std::string::npos) << name << ": " << error;
    // An export there says so and reports failure (it never "succeeds" into a device).
    StderrMessages messages;
    ZvCabPtr cab(CabWithText(10));
    EXPECT_FALSE(WriteZvCabToXMLPZvFileName(cab.get(), &path, kZvfopenDefault, true)) << name;
    EXPECT_NE(messages.Take().find("not a regular file"), std::string::npos) << name;
  }
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << "nothing waits on the FIFO";
  EXPECT_TRUE(fs::is_fifo(dir / "fifo"));
  EXPECT_TRUE(fs::is_symlink(dir / "full.xml"));
}

TEST(SafeWrite, LinksAreWrittenThroughAndBadPathsNameTheirCause) {
  ScratchFolder dir;
  fs::create_directories(dir / "real");
  WriteIn(dir, "real/target.xml", "old");
  fs::create_symlink(dir / "real/target.xml", dir / "link.xml");
  {
    const SZvFileName name{dir / "link.xml"};
    SZvOpenFile* file = OpenZvFileToWrite(&name, nullptr, 0);
    ASSERT_NE(file, nullptr);
    ZvFileWriteBytes(file, "new", 3);
    ASSERT_EQ(CloseAndDestroyZvFile(file), 1);
  }
  EXPECT_TRUE(fs::is_symlink(dir / "link.xml"));
  EXPECT_EQ(ReadWholeFile(dir / "real/target.xml"), "new");

  fs::create_symlink(dir / "loop2", dir / "loop1");
  fs::create_symlink(dir / "loop1", dir / "loop2");
  const std::string longName = std::string(300, 'n') + ".xml";
  struct Case {
    std::string path;
    std::string cause;
  } const cases[] = {
      {dir / "loop1", "link loop"},
      // The name is named, with the limit its file system measures.
      {dir / longName, "the name \"" + longName + "\" is longer than the 255 bytes"},
      {dir / "missing/file.xml", "folder does not exist"},
  };
  for (const Case& c : cases) {
    const SZvFileName name{c.path};
    char error[1024] = "";
    EXPECT_EQ(OpenZvFileToWrite(&name, error, sizeof error), nullptr) << c.cause;
    EXPECT_NE(std::string(error).find(c.cause), std::string::npos) << error;
    error[0] = 0;
    EXPECT_EQ(OpenZvFileToRead(&name, error, sizeof error), nullptr) << c.cause;
    if (c.cause != "folder does not exist") {
      EXPECT_NE(std::string(error).find(c.cause), std::string::npos) << error;
    }
  }
}

// The names are what the system measures: in a deep folder every name fits,
// so a file whose whole path is just under 4,096 bytes (its temporary name
// beside it longer than that) or far beyond it is written and read again.
TEST(SafeWrite, DeepFoldersAreWrittenWhateverTheWholePathsLength) {
  ScratchFolder dir;
  const std::vector<std::string> paths = MakeDeepFolders(dir.path(), "f.xml");
  ASSERT_EQ(paths.size(), 2u);
  ASSERT_EQ(paths.front().size(), 4076u);
  ASSERT_GT(paths.back().size(), 6000u);
  for (const std::string& path : paths) {
    const SZvFileName name{path};
    char error[1024] = "";
    SZvOpenFile* file = OpenZvFileToWrite(&name, error, sizeof error);
    ASSERT_NE(file, nullptr) << path.size() << ": " << error;
    ZvFileWriteBytes(file, "deep", 4);
    ASSERT_EQ(CloseAndDestroyZvFile(file), 1) << path.size();
    ZvOpenFilePtr read(OpenZvFileToRead(&name, error, sizeof error));
    ASSERT_TRUE(read) << path.size() << ": " << error;
    char bytes[8] = "";
    EXPECT_EQ(ZvFileReadBytes(read.get(), bytes, sizeof bytes), 4u);
    EXPECT_EQ(std::string(bytes, 4), "deep");
  }
}

TEST(SafeWrite, OnlyTheWritersOwnUnlockedTemporariesAreCleanedUp) {
  ScratchFolder dir;
  // A write killed part way: its temporary file stays, no longer locked.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    SSafeFileWrite killed;
    ::_exit(SafeFileBegin(dir / "out.txt", &killed) == 0 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  std::vector<std::string> killed;
  for (const std::string& name : Names(dir.path()))
    if (SafeFileIsTemporaryName(name)) killed.push_back(name);
  ASSERT_EQ(killed.size(), 1u);

  // A write still running (locked), and the user's files: names like a
  // temporary's, and names exactly of a temporary's form (one of an earlier
  // form, one whose number is not its own file's).
  SSafeFileWrite running;
  ASSERT_EQ(SafeFileBegin(dir / "running.txt", &running), 0);
  std::vector<std::string> users = {"zvhost-k1LLed",  "zvhost-abcdef",           ".zvhost-save-abcdef",
                                    "plugintemp.tmp", ".zvhost-save-abcdef.tmp", ".zvhost-new-abcdef"};
  for (const std::string& name : users) WriteIn(dir, name, "the user's");
  struct stat other {};
  ASSERT_EQ(::stat((dir / "zvhost-k1LLed").c_str(), &other), 0);
  char lookalike[64];
  std::snprintf(lookalike, sizeof lookalike, ".zvhost-save-%llx-k1LLed.tmp",
                static_cast<unsigned long long>(other.st_ino));
  ASSERT_TRUE(SafeFileIsTemporaryName(lookalike));
  WriteIn(dir, lookalike, "the user's");
  users.emplace_back(lookalike);

  const SZvFileName name{dir / "out.txt"};
  SZvOpenFile* file = OpenZvFileToWrite(&name, nullptr, 0);
  ASSERT_NE(file, nullptr);
  ASSERT_EQ(CloseAndDestroyZvFile(file), 1);
  std::vector<std::string> expected = users;
  expected.push_back(running.temp.substr(running.temp.rfind('/') + 1));
  expected.push_back("out.txt");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Names(dir.path()), expected);
  for (const std::string& user : users) EXPECT_EQ(ReadWholeFile(dir / user), "the user's") << user;
  SafeFileAbandon(&running);
}

TEST(SafeWrite, ThirtyTwoProcessesSavingIntoOneFolderAllSucceed) {
  // Each write sweeps the folder for stale temporaries while the others make
  // theirs: none may take another's, and every write must succeed.
  ScratchFolder dir;
  constexpr int kProcesses = 32;
  constexpr int kWrites = 25;
  int start[2];
  ASSERT_EQ(::pipe(start), 0);
  std::vector<pid_t> children;
  for (int p = 0; p < kProcesses; ++p) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::close(start[1]);
      char go = 0;
      if (::read(start[0], &go, 1) < 0) ::_exit(3);
      for (int i = 0; i < kWrites; ++i) {
        // Pairs of processes share a file; every process writes its own too.
        const SZvFileName name{dir / ("out" + std::to_string(i % 2 == 0 ? p / 2 : 100 + p) + ".txt")};
        char error[512] = "";
        SZvOpenFile* file = OpenZvFileToWrite(&name, error, sizeof error);
        if (file == nullptr) {
          std::fprintf(stderr, "open: %s\n", error);
          ::_exit(1);
        }
        ZvFileWriteBytes(file, "content", 7);
        std::string why;
        if (CloseAndDestroyZvFile(file, &why) != 1) {
          std::fprintf(stderr, "close: %s\n", why.c_str());
          ::_exit(2);
        }
      }
      ::_exit(0);
    }
    children.push_back(pid);
  }
  ::close(start[0]);
  ::close(start[1]);  // all start together
  int failed = 0;
  for (const pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) ++failed;
  }
  EXPECT_EQ(failed, 0) << "processes whose write failed";
  for (const std::string& name : Names(dir.path())) {
    EXPECT_FALSE(SafeFileIsTemporaryName(name)) << name << " was left behind";
    EXPECT_EQ(ReadWholeFile(dir / name), "content") << name;
  }
}

TEST(SafeWrite, ALinkIsFollowedOnlyWhereNoOtherUserCouldHavePutIt) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can make a link of another user's";
  constexpr uid_t kOtherUser = 65534;
  LoadEnglishMessagesForTest();
  ScratchFolder dir;
  ZvCabPtr rootsCab(CabWithText(10));
  const std::string rootsForm = ZvCabToXMLString(rootsCab.get());
  const std::string victim = WriteIn(dir, "victim.xml", rootsForm);
  const std::string shared = dir / "shared";
  fs::create_directories(shared);

  // Every writer: exports (backup copies are written as they are), reports
  // and the settings.
  std::vector<Writer> writers = CoreWriters();
  writers.push_back({"the settings", [](const std::string& path) {
                       const std::string folder = path.substr(0, path.rfind('/') + 1);
                       ZvCabPersistPtr persist(NewZvCabPersist("report"));
                       if (!ZvCabPersistSetDirectoryUtf8(persist.get(), folder.c_str(), folder.c_str())) return false;
                       ZvCabPutInt(ZvCabPersistGetRoot(persist.get()), "changed", 1);
                       return ZvCabPersistCommit(persist.get(), false);
                     }});
  // Writers of a new name (a copy, a folder, a lock) beside them: for a
  // folder on the way they make NEW in the folder the link names.
  const std::string copySource = WriteIn(dir, "source.pdf", "source bytes");
  struct NewNameWriter {
    const char* what;
    std::function<bool(const std::string& path)> make;
  } const newNameWriters[] = {
      {"a copy",
       [&](const std::string& path) { return CopyFileUtf8(copySource.c_str(), path.c_str(), 0, nullptr, 0) == 1; }},
      {"a folder", [](const std::string& path) { return CreateFolderUtf8(path.c_str(), nullptr, 0) == 1; }},
      {"folders with their parents",
       [](const std::string& path) {
         ZvCreateUserFolders(path + "/below");
         return fs::is_directory(path + "/below");
       }},
      {"a lock",
       [](const std::string& path) {
         const std::string folder = path.substr(0, path.rfind('/') + 1);
         ZvCabPersistPtr persist(NewZvCabPersist(path.substr(path.rfind('/') + 1, 3).c_str()));
         if (!ZvCabPersistSetDirectoryUtf8(persist.get(), folder.c_str(), folder.c_str())) return false;
         const bool locked = ZvCabPersistLock(persist.get());
         if (locked) ZvCabPersistUnlock(persist.get());
         return locked;
       }},
  };
  struct Case {
    const char* what;
    mode_t folderMode;
    uid_t folderOwner;
    gid_t folderGroup;
    uid_t linkOwner;
    bool followed;
  } const cases[] = {
      {"another user's link in a sticky folder all may write", 01777, 0, 0, kOtherUser, false},
      {"the writer's own link in a sticky folder all may write", 01777, 0, 0, 0, true},
      {"a link of the owner of a sticky folder of another user", 01777, kOtherUser, kOtherUser, kOtherUser, false},
      {"another user's link in a folder all may write, not sticky", 0777, 0, 0, kOtherUser, false},
      {"another user's link in a sticky folder only its owner writes", 01755, 0, 0, kOtherUser, false},
      {"another user's link in their own folder", 0755, kOtherUser, kOtherUser, kOtherUser, false},
      {"the writer's own link in another user's folder", 0755, kOtherUser, kOtherUser, 0, false},
      {"the writer's own link in a folder another group may write", 0775, 0, kOtherUser, 0, false},
      {"another user's link in the writer's own folder", 0755, 0, 0, kOtherUser, false},
      {"the writer's own link in the writer's own folder", 0755, 0, 0, 0, true},
  };
  // The link is the last part of the path (shared/report.xml names the
  // file), or a folder on the way (shared/d names the victim's folder, the
  // write goes to shared/d/report.xml), or a link behind the writer's own
  // link to the shared folder.
  const std::string victimFolder = dir / "victims";
  fs::create_directories(victimFolder);
  const std::string folderVictim = victimFolder + "/report.xml";
  const std::string own = dir / "own";
  ASSERT_EQ(::symlink(shared.c_str(), own.c_str()), 0);
  struct Placement {
    const char* what;
    std::string link, linkTarget, path, victim;
  } const placements[] = {
      {"the last part", shared + "/report.xml", victim, shared + "/report.xml", victim},
      {"a folder on the way", shared + "/d", victimFolder, shared + "/d/report.xml", folderVictim},
      {"a folder behind the writer's own link", shared + "/d", victimFolder, own + "/d/./report.xml", folderVictim},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(::chown(shared.c_str(), c.folderOwner, c.folderGroup), 0);
    ASSERT_EQ(::chmod(shared.c_str(), c.folderMode), 0);
    for (const Placement& place : placements)
      for (const Writer& writer : writers) {
        const std::string what = std::string(c.what) + ", " + place.what + ", " + writer.what;
        WriteWholeFile(place.victim, rootsForm);
        fs::remove(place.link);
        ASSERT_EQ(::symlink(place.linkTarget.c_str(), place.link.c_str()), 0);
        ASSERT_EQ(::lchown(place.link.c_str(), c.linkOwner, c.linkOwner), 0);
        SSafeFileWrite probe;
        const int reason = SafeFileBegin(place.path, &probe);
        SafeFileAbandon(&probe);
        EXPECT_EQ(reason, c.followed ? 0 : kSafeFileLinkRefused) << what;
        if (!c.followed) {
          // The refusal names the link and its owner.
          const std::string text = SafeFileErrorText(reason);
          EXPECT_NE(text.find(place.link), std::string::npos) << what << ": " << text;
          EXPECT_NE(text.find(c.linkOwner == 0 ? "owner root" : "owner nobody"), std::string::npos) << text;
        }
        {
          StderrMessages messages;
          EXPECT_EQ(writer.write(place.path), c.followed) << what;
        }
        EXPECT_EQ(ReadWholeFile(place.victim) != rootsForm, c.followed) << what;
        EXPECT_TRUE(fs::is_symlink(place.link)) << what;
        for (const std::string& folder : {shared, victimFolder})
          for (const std::string& name : Names(folder)) EXPECT_FALSE(SafeFileIsTemporaryName(name)) << what;
        fs::remove(place.link);
      }
    // A folder on the way: whether a new name lands in the folder the link names.
    for (const NewNameWriter& writer : newNameWriters) {
      const std::string what = std::string(c.what) + ", a folder on the way, " + writer.what;
      const std::string link = shared + "/d";
      fs::remove(link);
      ASSERT_EQ(::symlink(victimFolder.c_str(), link.c_str()), 0);
      ASSERT_EQ(::lchown(link.c_str(), c.linkOwner, c.linkOwner), 0);
      {
        StderrMessages messages;
        EXPECT_EQ(writer.make(link + "/new"), c.followed) << what;
      }
      // Whatever the writer made in the folder the link names (the victim
      // file of the loop above stays there).
      bool landed = false;
      for (const std::string& name : Names(victimFolder)) {
        if (name == "report.xml") continue;
        landed = true;
        fs::remove_all(victimFolder + "/" + name);
      }
      EXPECT_EQ(landed, c.followed) << what;
      fs::remove(link);
    }
  }
  EXPECT_NE(SafeFileErrorText(kSafeFileLinkRefused).find("not followed"), std::string::npos);
}

// A link at the name of a settings lock is never the system's: whoever made
// it (also the user), the lock is refused naming it as a link, not with the
// system's "Permission denied", and the file it names is left alone.
// Whatever stands at a settings store's lock file instead of a file of its
// own (a link, whoever made it; a FIFO, which must not be waited on; a
// folder) refuses the lock, and the reason names the lock file, not the
// settings file, which is sound; a link is named as the link it is and the
// file it leads to stays as it was.
TEST(SafeWrite, ALinkAtALocksNameIsNamedAsALink) {
  LoadEnglishMessagesForTest();
  ScratchFolder dir;
  const std::string folder = dir.path() + "/";
  const std::string victim = WriteIn(dir, "victim.txt", "mine");
  const std::string lock = folder + "store.lock";
  const struct {
    const char* what;
    std::function<int()> plant;
    const char* said;  // besides the lock file's name
  } cases[] = {
      {"a link", [&] { return ::symlink(victim.c_str(), lock.c_str()); }, "symbolic link"},
      {"a FIFO", [&] { return ::mkfifo(lock.c_str(), 0600); }, "not a regular file"},
      {"a folder", [&] { return ::mkdir(lock.c_str(), 0700); }, "Is a directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ZvCabPersistPtr persist(NewZvCabPersist("store"));
    ASSERT_TRUE(ZvCabPersistSetDirectoryUtf8(persist.get(), folder.c_str(), folder.c_str()));
    std::error_code ec;
    fs::remove(lock, ec);
    ASSERT_EQ(c.plant(), 0);
    EXPECT_FALSE(ZvCabPersistLock(persist.get()));
    EXPECT_NE(persist->lastError.find("lock file \"" + lock + "\""), std::string::npos) << persist->lastError;
    EXPECT_NE(persist->lastError.find(c.said), std::string::npos) << persist->lastError;
    EXPECT_EQ(persist->lastError.find("Permission denied"), std::string::npos) << persist->lastError;
    EXPECT_EQ(ReadWholeFile(victim), "mine");
    ZvCabPutInt(ZvCabPersistGetRoot(persist.get()), "Value", 1);
    EXPECT_FALSE(ZvCabPersistCommit(persist.get(), false));
    EXPECT_NE(persist->lastError.find("lock file \"" + lock + "\""), std::string::npos) << persist->lastError;
  }
  EXPECT_EQ(ReadWholeFile(victim), "mine");
}

// The user's own folders (settings and data homes) are never made inside a
// folder of another user's, even one outside any shared folder; the user's
// own folder takes them.
TEST(SafeWrite, TheUsersFoldersAreNotMadeInsideAnotherUsersFolder) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give a folder to another user";
  ScratchFolder dir;
  for (const uid_t owner : {uid_t{65534}, uid_t{0}}) {
    const std::string theirs = dir / ("of" + std::to_string(owner));
    fs::create_directories(theirs);
    ASSERT_EQ(::chown(theirs.c_str(), owner, owner), 0);
    ZvCreateUserFolders(theirs + "/config/Velmar");
    EXPECT_EQ(fs::exists(theirs + "/config"), owner == 0) << owner;
  }
}

namespace {

// In a child process with a mount namespace of its own, a small tmpfs at
// folder; answers false when none can be had here.
bool MountSmallTmpfs(const std::string& folder) {
  if (::geteuid() != 0) {
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
    WriteWholeFile("/proc/self/setgroups", "deny");
    WriteWholeFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1");
    WriteWholeFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1");
  } else if (::unshare(CLONE_NEWNS) != 0) {
    return false;
  }
  if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
  return ::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=256k") == 0;
}

// Fills the file system of folder until no byte more fits.
void FillFileSystem(const std::string& folder) {
  const int fd = ::open((folder + "/filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  const std::string block(4096, 'f');
  while (::write(fd, block.data(), block.size()) > 0) {
  }
  while (::write(fd, "f", 1) > 0) {
  }
  ::close(fd);
}

}  // namespace

TEST(SafeWrite, ARealFullDiskKeepsTheOldFiles) {
  ScratchFolder dir;
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (!MountSmallTmpfs(dir.path())) ::_exit(77);
    int check = 0;
    // The earlier files: an export and a settings file with its store.
    WriteWholeFile(dir / "export.xml", "the earlier export");
    ZvCabPersistPtr persist(NewZvCabPersist("Prefs"));
    if (!ZvCabPersistSetDirectoryUtf8(persist.get(), dir.path().c_str(), nullptr)) ::_exit(10);
    ZvCabPutInt(ZvCabPersistGetRoot(persist.get()), "v", 1);
    if (!ZvCabPersistCommit(persist.get(), false)) ::_exit(11);
    const std::string settings = ReadWholeFile(dir / "Prefs.xml");
    FillFileSystem(dir.path());
    for (const Writer& writer : CoreWriters()) {
      ++check;
      WriteWholeFile(dir / "export.xml", "the earlier export");  // fits: the size is unchanged
      if (writer.write(dir / "export.xml")) ::_exit(20 + check);
      if (ReadWholeFile(dir / "export.xml") != "the earlier export") ::_exit(30 + check);
    }
    ZvCabPutStringCopy(ZvCabPersistGetRoot(persist.get()), "big", std::string(100000, 'b').c_str());
    if (ZvCabPersistCommit(persist.get(), false)) ::_exit(40);
    if (persist->lastError != "the disk is full") ::_exit(41);
    if (ReadWholeFile(dir / "Prefs.xml") != settings) ::_exit(42);
    for (const auto& entry : fs::directory_iterator(dir.path()))
      if (SafeFileIsTemporaryName(entry.path().filename().string())) ::_exit(50);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no tmpfs can be mounted here";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the check that failed (see the test)";
}
