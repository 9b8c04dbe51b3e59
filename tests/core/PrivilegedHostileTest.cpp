// The privileged helper against an asking user who works against it: entries
// swapped for links while a move settles owners and modes, a copy's or a
// move's source the user could not read, a move into a folder of root's that
// would carry links, FIFOs or files the user still holds open, copies left
// behind by interrupted installs, a full disk, and a data folder reached
// through a link. The tests run the
// helper's test build (allowed folders under ZV_FILEOPS_TEST_ROOT); where the
// asking user must differ from the helper's account, they run as root and
// name the asking user in PKEXEC_UID, as pkexec does.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sys/socket.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "PrivilegedTestSupport.h"
#include "ScratchWrite.h"
#include "core/platform/ZvProcess.h"
#include "core/privileged/ZvPriv.h"
#include "core/privileged/ZvPrivProtocol.h"

namespace {

constexpr uid_t kOtherUser = 65534;  // "nobody"

struct Inode {
  mode_t mode = 0;
  uid_t uid = 0;
  bool exists = false;
};

Inode Look(const std::string& path) {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) return {};
  return {st.st_mode, st.st_uid, true};
}

// Gives the item and everything below it to the account.
void GiveTree(const std::string& path, uid_t uid) {
  ASSERT_EQ(lchown(path.c_str(), uid, uid), 0) << path;
  if (!std::filesystem::is_directory(std::filesystem::symlink_status(path))) return;
  for (const auto& e : std::filesystem::recursive_directory_iterator(path))
    ASSERT_EQ(lchown(e.path().c_str(), uid, uid), 0) << e.path();
}

class PrivilegedHostile : public testing::Test {
 protected:
  void SetUp() override {
    MacPrivReset();
    MacPrivClearErrorLog();
    MacPrivSetHelperPath(kFileopsHelper);
    setenv("ZV_FILEOPS_TEST_ROOT", root.path().c_str(), 1);
    std::filesystem::create_directories(userPlugIns);
    std::filesystem::create_directories(userTrash);
    std::filesystem::create_directories(systemPlugIns);
  }
  void TearDown() override {
    for (const char* name : {"ZV_FILEOPS_TEST_ROOT", "ZV_FILEOPS_TEST_SWAP", "ZV_FILEOPS_TEST_SWAP_TO", "PKEXEC_UID"})
      unsetenv(name);
    MacPrivSetHelperPath("");
    MacPrivReset();
  }

  // Runs the helper; answers its exit status, its standard error in *said.
  int RunHelper(std::vector<std::string> args, std::string* said = nullptr) {
    args.insert(args.begin(), kFileopsHelper);
    int status = -1;
    testing::internal::CaptureStderr();
    const bool ran = ZvRunProgram(args, &status);
    const std::string text = testing::internal::GetCapturedStderr();
    if (said) *said = text;
    EXPECT_TRUE(ran);
    return status;
  }

  // A plug-in bundle holding a FIFO named "pipe" and a file, in folder.
  std::string BundleWithAFifo(const std::string& folder) {
    const std::string bundle = folder + "/Bundle";
    std::filesystem::create_directories(bundle + "/sub");
    WriteWholeFile(bundle + "/sub/file", "code");
    EXPECT_EQ(mkfifo((bundle + "/sub/pipe").c_str(), 0666), 0);
    chmod((bundle + "/sub/pipe").c_str(), 0666);
    return bundle;
  }

  ScratchFolder root;  // stands for "/"
  const std::string dataHome = root / "home/.local/share";
  const std::string userPlugIns = dataHome + "/pdfhost/plug_ins";
  const std::string userTrash = dataHome + "/Trash/files";
  const std::string systemPlugIns = root / "usr/share/pdfhost/plug_ins";
};

}  // namespace

TEST_F(PrivilegedHostile, AnEntrySwappedForALinkWhileAMoveSettlesModesIsNeverFollowed) {
  // A private file outside every allowed folder.
  const std::string secret = WriteIn(root, "secret", "private");
  ASSERT_EQ(chmod(secret.c_str(), 0600), 0);
  const Inode before = Look(secret);
  BundleWithAFifo(userPlugIns);

  // The asking user's own move to the trash; just after the helper looked at
  // the FIFO, it becomes a link to the private file.
  setenv("ZV_FILEOPS_TEST_SWAP", "pipe", 1);
  setenv("ZV_FILEOPS_TEST_SWAP_TO", secret.c_str(), 1);
  std::string said;
  RunHelper({"move", userPlugIns, userPlugIns + "/Bundle", userTrash, userTrash + "/Bundle"}, &said);
  EXPECT_NE(said.find("swap: done"), std::string::npos) << said;
  const Inode after = Look(secret);
  EXPECT_EQ(after.mode, before.mode) << "the private file's mode was changed through the link";
  EXPECT_EQ(after.uid, before.uid);
  EXPECT_EQ(ReadWholeFile(secret), "private");
  EXPECT_TRUE(S_ISLNK(Look(userTrash + "/Bundle/sub/pipe").mode));
}

TEST_F(PrivilegedHostile, AMoveIntoASystemFolderMakesFreshFilesAndRefusesWhatACopyRefuses) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can stand for the helper run through pkexec";
  ASSERT_EQ(chmod(root.path().c_str(), 0755), 0);
  const std::string secret = WriteIn(root, "secret", "private");
  ASSERT_EQ(chmod(secret.c_str(), 0600), 0);
  // The user's own bundles in the user's plug-ins folder, moved into the
  // system's: one holding a FIFO, one a link, one only a folder and files.
  BundleWithAFifo(userPlugIns);
  std::filesystem::create_directories(userPlugIns + "/Linked");
  ASSERT_EQ(symlink(secret.c_str(), (userPlugIns + "/Linked/data").c_str()), 0);
  std::filesystem::create_directories(userPlugIns + "/Plain/sub");
  const std::string file = WriteIn(root, "home/.local/share/pdfhost/plug_ins/Plain/sub/file", "code");
  GiveTree(root / "home", kOtherUser);
  setenv("PKEXEC_UID", std::to_string(kOtherUser).c_str(), 1);

  std::string said;
  for (const char* refused : {"Bundle", "Linked"}) {
    EXPECT_EQ(
        RunHelper({"move", userPlugIns, userPlugIns + "/" + refused, systemPlugIns, systemPlugIns + "/" + refused},
                  &said),
        kZvPrivRefused)
        << refused << ": " << said;
    EXPECT_TRUE(Look(userPlugIns + "/" + refused).exists) << refused << " stays where it was";
  }
  EXPECT_TRUE(S_ISFIFO(Look(userPlugIns + "/Bundle/sub/pipe").mode));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(systemPlugIns), {}), 0) << "nothing left behind";

  // A descriptor the user keeps open for writing on his file reaches nothing
  // of what the system folder now holds.
  const int kept = open(file.c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(kept, 0);
  EXPECT_EQ(RunHelper({"move", userPlugIns, userPlugIns + "/Plain", systemPlugIns, systemPlugIns + "/Plain"}, &said), 0)
      << said;
  EXPECT_EQ(write(kept, "evil", 4), 4);
  close(kept);
  EXPECT_FALSE(Look(userPlugIns + "/Plain").exists);
  EXPECT_EQ(ReadWholeFile(systemPlugIns + "/Plain/sub/file"), "code");
  for (const char* item : {"", "/sub", "/sub/file"}) {
    const Inode moved = Look(systemPlugIns + "/Plain" + item);
    ASSERT_TRUE(moved.exists) << item;
    EXPECT_EQ(moved.uid, 0u) << item;
    EXPECT_EQ(moved.mode & 07022, 0u) << item;
  }
  EXPECT_EQ(Look(secret).mode & 07777, 0600u);
}

TEST_F(PrivilegedHostile, AMoveTakesNothingTheAskingUserCouldNotReachAndMovesNothingWhenRefused) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can stand for the helper run through pkexec";
  ASSERT_EQ(chmod(root.path().c_str(), 0755), 0);
  // In the system's plug-ins folder: a readable file inside a folder only
  // root may enter, a bundle holding one private file, and an open bundle.
  const std::string closed = systemPlugIns + "/Closed";
  std::filesystem::create_directories(closed);
  const std::string hidden = WriteIn(root, "usr/share/pdfhost/plug_ins/Closed/readable", "root's");
  ASSERT_EQ(chmod(hidden.c_str(), 0644), 0);
  ASSERT_EQ(chmod(closed.c_str(), 0700), 0);
  std::filesystem::create_directories(systemPlugIns + "/Mixed");
  WriteIn(root, "usr/share/pdfhost/plug_ins/Mixed/open", "open");
  const std::string secret = WriteIn(root, "usr/share/pdfhost/plug_ins/Mixed/secret", "private");
  ASSERT_EQ(chmod(secret.c_str(), 0600), 0);
  std::filesystem::create_directories(systemPlugIns + "/Open");
  WriteIn(root, "usr/share/pdfhost/plug_ins/Open/file", "open");
  GiveTree(root / "home", kOtherUser);
  setenv("PKEXEC_UID", std::to_string(kOtherUser).c_str(), 1);

  struct Case {
    std::string folder;
    std::string source;
    std::string name;
  } const refused[] = {
      {closed, hidden, "readable"},
      {systemPlugIns, systemPlugIns + "/Mixed", "Mixed"},
  };
  std::string said;
  for (const Case& c : refused) {
    EXPECT_EQ(RunHelper({"move", c.folder, c.source, userTrash, userTrash + "/" + c.name}, &said), kZvPrivNoPermission)
        << c.source << ": " << said;
    const Inode left = Look(c.source);
    EXPECT_TRUE(left.exists) << c.source << " was moved";
    EXPECT_EQ(left.uid, 0u) << c.source;
    EXPECT_FALSE(Look(userTrash + "/" + c.name).exists) << c.source;
  }
  EXPECT_EQ(ReadWholeFile(secret), "private");
  EXPECT_EQ(Look(secret).mode & 07777, 0600u);

  EXPECT_EQ(RunHelper({"move", systemPlugIns, systemPlugIns + "/Open", userTrash, userTrash + "/Open"}, &said), 0)
      << said;
  EXPECT_EQ(Look(userTrash + "/Open/file").uid, kOtherUser) << "what the user could read becomes his";
}

TEST_F(PrivilegedHostile, ACopyReadsOnlyWhatTheAskingUserCouldRead) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can stand for the helper run through pkexec";
  // Sources outside the allowed folders: one the user can reach, one inside
  // a folder of root's that others may not enter.
  ScratchFolder sources;
  ASSERT_EQ(chmod(sources.path().c_str(), 0755), 0);
  for (const char* folder : {"open/Bundle", "closed/Bundle"}) {
    std::filesystem::create_directories(sources / folder);
    WriteWholeFile(sources / folder + "/Info.plist", "plist");
    ASSERT_EQ(chmod((sources / folder).c_str(), 0755), 0);
  }
  ASSERT_EQ(chmod((sources / "open").c_str(), 0755), 0);
  ASSERT_EQ(chmod((sources / "closed").c_str(), 0700), 0);
  ASSERT_EQ(chmod(root.path().c_str(), 0755), 0);
  setenv("PKEXEC_UID", std::to_string(kOtherUser).c_str(), 1);

  std::string said;
  EXPECT_EQ(RunHelper({"copy", sources / "closed", sources / "closed/Bundle", systemPlugIns, systemPlugIns + "/Bundle"},
                      &said),
            kZvPrivNoPermission)
      << said;
  EXPECT_FALSE(Look(systemPlugIns + "/Bundle").exists);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(systemPlugIns), {}), 0) << "nothing left behind";

  EXPECT_EQ(
      RunHelper({"copy", sources / "open", sources / "open/Bundle", systemPlugIns, systemPlugIns + "/Bundle"}, &said),
      0)
      << said;
  EXPECT_EQ(ReadWholeFile(systemPlugIns + "/Bundle/Info.plist"), "plist");
}

TEST_F(PrivilegedHostile, ACopyRemovesTheCopiesOfInstallsWhoseProcessIsGone) {
  ScratchFolder sources;
  std::filesystem::create_directories(sources / "Bundle");
  WriteWholeFile(sources / "Bundle/Info.plist", "plist");
  // A process that has ended, and one that still runs (this test).
  const pid_t gone = fork();
  if (gone == 0) _exit(0);
  ASSERT_GT(gone, 0);
  waitpid(gone, nullptr, 0);
  const std::string stale = systemPlugIns + "/.Bundle.installing-" + std::to_string(gone);
  const std::string busy = systemPlugIns + "/.Bundle.installing-" + std::to_string(getpid());
  const std::string other = systemPlugIns + "/.Other.installing-" + std::to_string(gone);
  const std::string lookAlike = systemPlugIns + "/.Bundle.installing-x" + std::to_string(gone);
  for (const std::string& folder : {stale, busy, other}) std::filesystem::create_directories(folder + "/Contents");
  WriteWholeFile(lookAlike, "a user's file");

  EXPECT_EQ(MacPrivCheckedCopyToDirectory((sources / "Bundle").c_str(), systemPlugIns.c_str()), 0);
  EXPECT_FALSE(Look(stale).exists);
  EXPECT_FALSE(Look(other).exists);
  EXPECT_TRUE(Look(busy).exists) << "the copy of a running install stays";
  EXPECT_TRUE(Look(lookAlike).exists);
  EXPECT_TRUE(Look(systemPlugIns + "/Bundle/Info.plist").exists);
}

TEST_F(PrivilegedHostile, AFullDiskIsNamedAsTheCause) {
  const std::string other = root / "usr/local/share";
  std::filesystem::create_directories(other);
  if (geteuid() != 0 || mount("tmpfs", other.c_str(), "tmpfs", 0, "size=64k") != 0)
    GTEST_SKIP() << "no small file system can be mounted here";
  struct Unmount {
    std::string path;
    ~Unmount() { umount(path.c_str()); }
  } unmount{other};
  ScratchFolder sources;
  std::filesystem::create_directories(sources / "Bundle");
  WriteWholeFile(sources / "Bundle/big.so", std::string(1 << 20, 'x'));
  const std::string target = other + "/pdfhost/plug_ins";
  ASSERT_EQ(MacPrivCheckedCreateDirectory(target.c_str(), "755"), 0);

  EXPECT_EQ(MacPrivCheckedCopyToDirectory((sources / "Bundle").c_str(), target.c_str()), kMacPrivCheckFailed);
  EXPECT_EQ(MacPrivLastHelperResult().status, kZvPrivDiskFull);
  EXPECT_NE(MacPrivLastHelperResult().reason.find("No space left"), std::string::npos)
      << MacPrivLastHelperResult().reason;
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(target), {}), 0) << "nothing left behind";
}

TEST_F(PrivilegedHostile, AUserWhoseDataFolderIsReachedThroughALinkCanInstallForHimself) {
  // ~/.local lies on "another disk": home/.local is a link to it.
  std::filesystem::remove_all(root / "home/.local");
  std::filesystem::create_directories(root / "disk2/local/share/pdfhost");
  ASSERT_EQ(symlink((root / "disk2/local").c_str(), (root / "home/.local").c_str()), 0);
  ScratchFolder sources;
  std::filesystem::create_directories(sources / "Bundle");
  WriteWholeFile(sources / "Bundle/Info.plist", "plist");

  EXPECT_EQ(MacPrivCheckedCreateDirectory(userPlugIns.c_str(), "755"), 0) << MacPrivErrorLog();
  EXPECT_EQ(MacPrivCheckedCopyToDirectory((sources / "Bundle").c_str(), userPlugIns.c_str()), 0) << MacPrivErrorLog();
  EXPECT_EQ(ReadWholeFile(root / "disk2/local/share/pdfhost/plug_ins/Bundle/Info.plist"), "plist");
  std::filesystem::create_directories(userTrash);
  EXPECT_EQ(MacPrivCheckedMoveToDirectory((userPlugIns + "/Bundle").c_str(), userTrash.c_str()), 0)
      << MacPrivErrorLog();
  EXPECT_TRUE(Look(root / "disk2/local/share/Trash/files/Bundle/Info.plist").exists);

  if (geteuid() != 0) return;
  // Through pkexec the link is followed only to a folder of the asking
  // user's own: pointed at the system's data folder, nothing is done there.
  std::filesystem::remove(root / "home/.local");
  std::filesystem::create_directories(root / "home");
  ASSERT_EQ(symlink((root / "usr").c_str(), (root / "home/.local").c_str()), 0);
  setenv("PKEXEC_UID", std::to_string(kOtherUser).c_str(), 1);
  ASSERT_EQ(chmod(root.path().c_str(), 0755), 0);
  std::string said;
  EXPECT_EQ(RunHelper({"mkdir", root / "usr/share/pdfhost", root / "usr/share/pdfhost/plug_ins/Taken"}, &said), 0)
      << said;
  const Inode made = Look(root / "usr/share/pdfhost/plug_ins/Taken");
  EXPECT_EQ(made.uid, 0u) << "a folder of the system stays the system's";
}

TEST_F(PrivilegedHostile, AMoveRefusesDeviceNodesAndPassesTraverseOnlyFolders) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can stand for the helper run through pkexec";
  ASSERT_EQ(chmod(root.path().c_str(), 0755), 0);
  GiveTree(root / "home", kOtherUser);
  setenv("PKEXEC_UID", std::to_string(kOtherUser).c_str(), 1);
  std::string said;

  // A bundle of root's holding a device node that everyone may read: moved
  // to the user, the node would become his.
  const std::string withDevice = systemPlugIns + "/Device";
  std::filesystem::create_directories(withDevice);
  const std::string node = withDevice + "/null";
  if (mknod(node.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) {
    EXPECT_EQ(RunHelper({"move", systemPlugIns, withDevice, userTrash, userTrash + "/Device"}, &said), kZvPrivRefused)
        << said;
    EXPECT_NE(said.find("device"), std::string::npos) << said;
    EXPECT_EQ(Look(node).uid, 0u);
    EXPECT_TRUE(S_ISCHR(Look(node).mode)) << "the node stays where it was";
    EXPECT_FALSE(Look(userTrash + "/Device").exists);
  }

  // A bundle the user may read, inside a folder of root's that he may pass
  // through but not list (0711): he could reach it, so it moves.
  const std::string passage = systemPlugIns + "/Passage";
  std::filesystem::create_directories(passage + "/Bundle");
  WriteIn(root, "usr/share/pdfhost/plug_ins/Passage/Bundle/file", "open");
  ASSERT_EQ(chmod(passage.c_str(), 0711), 0);
  EXPECT_EQ(RunHelper({"move", passage, passage + "/Bundle", userTrash, userTrash + "/Bundle"}, &said), 0) << said;
  EXPECT_EQ(ReadWholeFile(userTrash + "/Bundle/file"), "open");
  EXPECT_EQ(Look(userTrash + "/Bundle/file").uid, kOtherUser);
}

TEST_F(PrivilegedHostile, ACopyRootMakesForTheUserIsHisToRemove) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can stand for the helper run through pkexec";
  ASSERT_EQ(chmod(root.path().c_str(), 0755), 0);
  GiveTree(root / "home", kOtherUser);
  setenv("PKEXEC_UID", std::to_string(kOtherUser).c_str(), 1);
  ScratchFolder sources;
  ASSERT_EQ(chmod(sources.path().c_str(), 0755), 0);
  std::filesystem::create_directories(sources / "Bundle/Contents");
  WriteWholeFile(sources / "Bundle/Contents/code", "code");
  for (const char* folder : {"Bundle", "Bundle/Contents"}) ASSERT_EQ(chmod((sources / folder).c_str(), 0755), 0);
  ASSERT_EQ(chmod((sources / "Bundle/Contents/code").c_str(), 0644), 0);

  std::string said;
  ASSERT_EQ(RunHelper({"copy", sources.path(), sources / "Bundle", userPlugIns, userPlugIns + "/Bundle"}, &said), 0)
      << said;
  for (const char* item : {"/Bundle", "/Bundle/Contents", "/Bundle/Contents/code"})
    EXPECT_EQ(Look(userPlugIns + item).uid, kOtherUser) << item;
  // The user removes it himself.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (setgid(kOtherUser) != 0 || setuid(kOtherUser) != 0) _exit(2);
    std::error_code error;
    std::filesystem::remove_all(userPlugIns + "/Bundle", error);
    _exit(error ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_FALSE(Look(userPlugIns + "/Bundle").exists);
}

namespace {

// The helper as it is installed (not the test build): its folders are the
// system's own.
const std::string kInstalledHelper = std::string(ZV_BIN_DIR) + "/plug_ins/VelmarFolidorPlus5-fileops";

// Starts the installed helper as pkexec does for uid 65534 (root, in an
// environment of its own without XDG_DATA_DIRS, PKEXEC_UID set) with the
// arguments given, and hands its serving mode one request. The request's
// status; the helper's exit status when it served none.
int ServeOneRequest(const std::vector<std::string>& args, const std::vector<std::string>& request) {
  std::vector<std::string> argv = {kInstalledHelper};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> argPointers;
  for (std::string& a : argv) argPointers.push_back(a.data());
  argPointers.push_back(nullptr);
  std::vector<std::string> env = {"PKEXEC_UID=65534", "PATH=/usr/sbin:/usr/bin:/sbin:/bin", "HOME=/root"};
  for (char** e = environ; *e != nullptr; ++e)
    if (std::strncmp(*e, "ASAN_OPTIONS=", 13) == 0 || std::strncmp(*e, "UBSAN_OPTIONS=", 14) == 0) env.emplace_back(*e);
  std::vector<char*> envPointers;
  for (std::string& e : env) envPointers.push_back(e.data());
  envPointers.push_back(nullptr);
  int pair[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    const int nothing = open("/dev/null", O_WRONLY);
    if (dup2(pair[1], 0) < 0 || dup2(pair[1], 1) < 0 || dup2(nothing, 2) < 0) _exit(127);
    execve(argPointers[0], argPointers.data(), envPointers.data());
    _exit(127);
  }
  close(pair[1]);
  int status = -1;
  std::string reason;
  const bool served = ZvPrivReadReply(pair[0], &status, &reason) && status == kZvPrivDone &&
                      ZvPrivWriteAll(pair[0], ZvPrivEncodeRequest(request)) &&
                      ZvPrivReadReply(pair[0], &status, &reason);
  close(pair[0]);
  int waited = 0;
  while (waitpid(pid, &waited, 0) < 0 && errno == EINTR) {
  }
  if (served) return status;
  return WIFEXITED(waited) ? WEXITSTATUS(waited) : -1;
}

}  // namespace

// The folder for all users is the helper's own (the first of XDG_DATA_DIRS
// in the environment pkexec makes, else /usr/local/share), never one the
// caller names: a folder of root's (0700) that the caller names as that
// folder is not changed, whatever the caller asks there.
TEST(PrivilegedHelper, TheFolderForAllUsersIsNeverOneTheCallerNames) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can stand for the helper run through pkexec";
  ScratchFolder hidden;
  ASSERT_EQ(chmod(hidden.path().c_str(), 0700), 0);
  const std::string plugIns = hidden / "pdfhost/plug_ins";
  std::filesystem::create_directories(plugIns);
  const std::string victim = WriteIn(hidden, "pdfhost/plug_ins/victim", "root's");
  ScratchFolder home;
  ASSERT_EQ(chown(home.path().c_str(), kOtherUser, kOtherUser), 0);
  const std::vector<std::string> remove = {"remove", plugIns, victim};
  // Named as the folder for all users: refused as a wrong call.
  EXPECT_EQ(ServeOneRequest({"serve", home.path(), hidden.path()}, remove), kZvPrivUsage);
  // Named in a request: outside every folder the helper works in.
  EXPECT_EQ(ServeOneRequest({"serve", home.path()}, remove), kZvPrivRefused);
  EXPECT_EQ(ReadWholeFile(victim), "root's");
}
