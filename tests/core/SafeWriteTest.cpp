// Every file the core library writes goes through the one safe writer: on a
// full disk (a failing write, sync or close, and a real full tmpfs where one
// can be mounted) the old file stays as it was, no temporary file is left and
// the failure is reported with its cause; FIFOs and devices are refused at
// once for reading and writing; links are written through; names of the
// writer's own temporaries are the only ones ever cleaned up.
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
#include "core/xml/ZvCabXML.h"
#include "host/files/SafeFiles.h"
#include "tests/core/EnglishMessages.h"
#include "tests/core/FullDiskCalls.h"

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
  struct Case {
    std::string path;
    const char* cause;
  } const cases[] = {
      {dir / "loop1", "link loop"},
      {dir / (std::string(300, 'n') + ".xml"), "too long"},
      {dir / "missing/file.xml", "folder does not exist"},
  };
  for (const Case& c : cases) {
    const SZvFileName name{c.path};
    char error[1024] = "";
    EXPECT_EQ(OpenZvFileToWrite(&name, error, sizeof error), nullptr) << c.cause;
    EXPECT_NE(std::string(error).find(c.cause), std::string::npos) << error;
    error[0] = 0;
    EXPECT_EQ(OpenZvFileToRead(&name, error, sizeof error), nullptr) << c.cause;
    if (std::string(c.cause) != "folder does not exist") {
      EXPECT_NE(std::string(error).find(c.cause), std::string::npos) << error;
    }
  }
}

TEST(SafeWrite, OnlyTheWritersOwnUnlockedTemporariesAreCleanedUp) {
  ScratchFolder dir;
  // The user's files of names like a temporary's, a stale temporary of a
  // killed write, and one of a write still running (locked).
  const std::vector<std::string> users = {"zvhost-k1LLed", "zvhost-abcdef", ".zvhost-save-abcdef", "plugintemp.tmp"};
  for (const std::string& name : users) WriteIn(dir, name, "the user's");
  WriteIn(dir, ".zvhost-save-k1LLed.tmp", "partial");
  const int live = ::open((dir / ".zvhost-save-runnin.tmp").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(live, 0);
  ASSERT_EQ(::flock(live, LOCK_EX), 0);
  const SZvFileName name{dir / "out.txt"};
  SZvOpenFile* file = OpenZvFileToWrite(&name, nullptr, 0);
  ASSERT_NE(file, nullptr);
  ASSERT_EQ(CloseAndDestroyZvFile(file), 1);
  std::vector<std::string> expected = users;
  expected.push_back(".zvhost-save-runnin.tmp");
  expected.push_back("out.txt");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Names(dir.path()), expected);
  for (const std::string& user : users) EXPECT_EQ(ReadWholeFile(dir / user), "the user's") << user;
  ::close(live);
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
void Fill(const std::string& folder) {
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
    Fill(dir.path());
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
