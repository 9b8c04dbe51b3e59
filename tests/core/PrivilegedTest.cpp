// Privileged file operations, run without elevation inside a scratch folder,
// and the helper program's own refusals. The tests run the helper's test
// build, whose allowed folders lie under a scratch root (ZV_FILEOPS_TEST_ROOT)
// instead of "/"; the work folder of each test is made inside one of them.
#include <fcntl.h>
#include <signal.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>

#include "PrivilegedTestSupport.h"
#include "ScratchWrite.h"
#include "core/platform/ZvProcess.h"
#include "core/privileged/ZvPriv.h"
#include "core/privileged/ZvPrivProtocol.h"
#include "core/privileged/ZvPrivRoots.h"

namespace {

// The system plug-ins folder of the host under a scratch root (made).
std::string SystemPlugInsFolder(const ScratchFolder& root) {
  const std::string folder = root / "usr/share/pdfhost/plug_ins";
  std::filesystem::create_directories(folder);
  return folder;
}

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

bool Exists(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0;
}

class Privileged : public testing::Test {
 protected:
  void SetUp() override {
    MacPrivReset();
    MacPrivClearErrorLog();
    MacPrivSetHelperPath(kFileopsHelper);
    setenv("ZV_FILEOPS_TEST_ROOT", root.path().c_str(), 1);
    ASSERT_FALSE(dir.path().empty());
  }
  void TearDown() override {
    MacPrivSetHelperPath("");
    MacPrivSetElevatorForTesting("", false);
    MacPrivReset();
    unsetenv("ZV_FILEOPS_TEST_ROOT");
  }

  // Runs the helper directly; answers its exit status.
  int RunHelper(std::vector<std::string> args) {
    args.insert(args.begin(), kFileopsHelper);
    int status = -1;
    testing::internal::CaptureStderr();
    const bool ran = ZvRunProgram(args, &status);
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(ran);
    return status;
  }

  ScratchFolder root;                            // stands for "/"
  ScratchFolder dir{SystemPlugInsFolder(root)};  // inside an allowed folder
};

}  // namespace

TEST_F(Privileged, RemovingTheRootRunsNothingAndIsLogged) {
  // A helper that would leave a mark if it ran.
  const std::string marker = dir / "ran";
  const std::string fake = WriteIn(dir, "fake-helper", "#!/bin/sh\ntouch '" + marker + "'\n");
  chmod(fake.c_str(), 0755);
  MacPrivSetHelperPath(fake);

  for (const char* path : {"/", "//", "/tmp/../etc", "/usr", "/usr/", "relative/path", "", ".", "..", "/tmp/.."}) {
    EXPECT_EQ(MacPrivRemove(path), 0) << path;  // refused, never reported as success
  }
  EXPECT_EQ(MacPrivCheckedRemove("/"), kMacPrivCheckFailed);
  EXPECT_FALSE(Exists(marker));
  const std::string& log = MacPrivErrorLog();
  EXPECT_EQ(log.rfind("\n** START OF ERROR LOG **\n", 0), 0u) << log;
  EXPECT_NE(log.find("MacPrivCheckedRemove failed to remove \n'/' ("), std::string::npos) << log;
  const std::string forUser = MacPrivErrorLogForUser();
  EXPECT_EQ(forUser, log + "\n** END OF ERROR LOG **\n");
}

TEST_F(Privileged, LogHeaderAndEntryForm) {
  const std::string file = WriteIn(dir, "item", "x");
  chmod(file.c_str(), 0640);
  MacPrivLogBegin();
  MacPrivLogAppendQ(file.c_str());
  MacPrivLogAppendQ((dir / "missing/x").c_str());
  const std::string log = MacPrivErrorLog();
  const std::regex header("\n\\*\\* START OF ERROR LOG \\*\\*\nLinux Version [^\n]* EUID=" + std::to_string(geteuid()) +
                          "\nTime now=\\d\\d/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d Built=[A-Z][a-z]{2} \\d{1,2} \\d{4} "
                          "\\d\\d:\\d\\d:\\d\\d\n");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(log, m, header) && m.position(0) == 0) << log;
  char entry[400];
  std::snprintf(entry, sizeof entry, "'%s' (%08o,%d,%d)  (PARENT ", file.c_str(), 0100640u, static_cast<int>(getuid()),
                static_cast<int>(getgid()));
  EXPECT_NE(log.find(entry), std::string::npos) << log;
  EXPECT_NE(log.find("/missing/x' (E=2)  (PARENT E=2) "), std::string::npos) << log;

  // The log never grows past 9,999 characters.
  MacPrivLogAppendQ(("/" + std::string(12000, 'p')).c_str());
  EXPECT_EQ(MacPrivErrorLog().size(), 9999u);
  // A new failure starts the log afresh.
  MacPrivLogBegin();
  EXPECT_LT(MacPrivErrorLog().size(), 300u);
}

TEST_F(Privileged, CheckedRemove) {
  const std::string tree = dir / "tree";
  std::filesystem::create_directories(tree + "/a/b");
  WriteIn(dir, "tree/a/b/f", "x");
  const std::string outside = WriteIn(dir, "outside", "keep");
  // A link inside the tree is removed as a link; what it points at stays.
  ASSERT_EQ(symlink(outside.c_str(), (tree + "/a/link").c_str()), 0);
  EXPECT_EQ(MacPrivCheckedRemove(tree.c_str()), 0);
  EXPECT_FALSE(Exists(tree));
  EXPECT_EQ(Read(outside), "keep");
  // A trailing "/" names the same item.
  std::filesystem::create_directories(dir / "slash");
  EXPECT_EQ(MacPrivCheckedRemove((dir / "slash/").c_str()), 0);
  EXPECT_FALSE(Exists(dir / "slash"));
  // Nothing there: success without running anything.
  EXPECT_EQ(MacPrivCheckedRemove(tree.c_str()), 0);
  EXPECT_EQ(MacPrivRemove(tree.c_str()), 1);
}

TEST_F(Privileged, ASymlinkIsRefused) {
  const std::string target = WriteIn(dir, "target", "data");
  const std::string link = dir / "link";
  ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
  testing::internal::CaptureStderr();
  EXPECT_EQ(MacPrivRemove(link.c_str()), 0);
  EXPECT_EQ(MacPrivCheckedRemove(link.c_str()), kMacPrivCheckFailed);
  testing::internal::GetCapturedStderr();
  EXPECT_TRUE(Exists(link));
  EXPECT_EQ(Read(target), "data");
  EXPECT_NE(MacPrivErrorLog().find("'" + link + "' (00120"), std::string::npos) << MacPrivErrorLog();
}

TEST_F(Privileged, MoveOntoAnExistingNameReplacesIt) {
  std::filesystem::create_directories(dir / "new");
  std::filesystem::create_directories(dir / "installed/Bundle/old-only");
  const std::string source = dir / "new/Bundle";
  std::filesystem::create_directories(source);
  WriteIn(dir, "new/Bundle/file", "new");
  WriteIn(dir, "installed/Bundle/file", "old");

  // Into an existing folder: the item of the same name there is replaced.
  EXPECT_EQ(MacPrivCheckedMoveToDirectory(source.c_str(), (dir / "installed").c_str()), 0);
  EXPECT_FALSE(Exists(source));
  EXPECT_EQ(Read(dir / "installed/Bundle/file"), "new");
  EXPECT_FALSE(Exists(dir / "installed/Bundle/old-only"));

  // Onto an existing file: that file is replaced.
  const std::string a = WriteIn(dir, "a.txt", "A");
  const std::string b = WriteIn(dir, "b.txt", "B");
  EXPECT_EQ(MacPrivCheckedMoveToDirectory(a.c_str(), b.c_str()), 0);
  EXPECT_EQ(Read(b), "A");
  EXPECT_FALSE(Exists(a));

  // Onto nothing: a rename.
  EXPECT_EQ(MacPrivCheckedMoveToDirectory(b.c_str(), (dir / "c.txt").c_str()), 0);
  EXPECT_EQ(Read(dir / "c.txt"), "A");
  EXPECT_TRUE(MacPrivErrorLog().empty());
}

TEST_F(Privileged, AMovedItemBelongsToItsNewRootAndHardLinksOutsideAreUntouched) {
  // A bundle in the user's plug-ins folder, one of its files a hard link to
  // a set-id file outside every allowed folder.
  const std::string userFolder = root / "home/.local/share/pdfhost/plug_ins";
  std::filesystem::create_directories(userFolder + "/Bundle/Contents");
  WriteWholeFile(userFolder + "/Bundle/Contents/plugin", "code");
  WriteWholeFile(userFolder + "/Bundle/Contents/data", "data");
  ASSERT_EQ(chmod((userFolder + "/Bundle/Contents/plugin").c_str(), 0775), 0);
  const std::string outside = WriteIn(root, "outside", "outside");
  ASSERT_EQ(chmod(outside.c_str(), 04775), 0);
  ASSERT_EQ(link(outside.c_str(), (userFolder + "/Bundle/Contents/linked").c_str()), 0);
  const bool asRoot = geteuid() == 0;
  if (asRoot) {
    // The user's own files, as they would be.
    for (const char* item : {"/Bundle", "/Bundle/Contents", "/Bundle/Contents/plugin", "/Bundle/Contents/data"})
      ASSERT_EQ(lchown((userFolder + item).c_str(), 4321, 4321), 0);
    ASSERT_EQ(lchown(outside.c_str(), 4321, 4321), 0);
  }
  struct stat outsideBefore {};
  ASSERT_EQ(stat(outside.c_str(), &outsideBefore), 0);

  EXPECT_EQ(RunHelper({"move", userFolder, userFolder + "/Bundle", dir.path(), dir / "Bundle"}), 0);
  const std::string moved = dir / "Bundle";
  for (const char* item : {"", "/Contents", "/Contents/plugin", "/Contents/data", "/Contents/linked"}) {
    struct stat st {};
    ASSERT_EQ(lstat((moved + item).c_str(), &st), 0) << item;
    if (asRoot) {
      EXPECT_EQ(st.st_uid, 0u) << item << " belongs to the system folder's account";
    }
    EXPECT_EQ(st.st_mode & 07022, 0u) << item;
  }
  struct stat linked {};
  ASSERT_EQ(stat((moved + "/Contents/linked").c_str(), &linked), 0);
  EXPECT_EQ(linked.st_nlink, 1u) << "a file of its own, no longer a link to the outside";
  EXPECT_EQ(Read(moved + "/Contents/linked"), "outside");
  struct stat outsideAfter {};
  ASSERT_EQ(stat(outside.c_str(), &outsideAfter), 0);
  EXPECT_EQ(outsideAfter.st_mode, outsideBefore.st_mode) << "the file outside keeps its mode";
  EXPECT_EQ(outsideAfter.st_uid, outsideBefore.st_uid) << "and its owner";
  EXPECT_EQ(outsideAfter.st_nlink, 1u);
  EXPECT_EQ(Read(moved + "/Contents/plugin"), "code");
}

TEST_F(Privileged, AFailedMoveIsLogged) {
  // The target's folder does not exist: the source stays, no target appears.
  const std::string source = WriteIn(dir, "doc.pdf", "x");
  const std::string destination = dir / "no/such/folder/doc.pdf";
  EXPECT_EQ(MacPrivCheckedMoveToDirectory(source.c_str(), destination.c_str()), kMacPrivCheckFailed);
  const std::string& log = MacPrivErrorLog();
  EXPECT_NE(log.find("MacPrivCheckedMoveToDirectory failed (1,0) to move \n'" + destination + "' (E=2) "),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("\n from '" + source + "' ("), std::string::npos) << log;

  // A symbolic link as the source is refused by the helper.
  const std::string link = dir / "link";
  ASSERT_EQ(symlink(source.c_str(), link.c_str()), 0);
  std::filesystem::create_directories(dir / "dest");
  testing::internal::CaptureStderr();
  EXPECT_EQ(MacPrivCheckedMoveToDirectory(link.c_str(), (dir / "dest").c_str()), kMacPrivCheckFailed);
  testing::internal::GetCapturedStderr();
  EXPECT_NE(MacPrivErrorLog().find("failed (1,0)"), std::string::npos);
  EXPECT_TRUE(Exists(link));
}

TEST_F(Privileged, CheckedCreateDirectory) {
  const std::string deep = dir / "a/b/c";
  EXPECT_EQ(MacPrivCheckedCreateDirectory(deep.c_str(), "750"), 0);
  struct stat st {};
  ASSERT_EQ(stat(deep.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0750u);
  EXPECT_EQ(MacPrivCheckedCreateDirectory(deep.c_str(), nullptr), 0);
  EXPECT_EQ(MacPrivCreateDirectory((dir / "plain").c_str(), nullptr), 1);

  // Below a file nothing can be created: logged.
  const std::string file = WriteIn(dir, "file", "x");
  testing::internal::CaptureStderr();
  EXPECT_EQ(MacPrivCheckedCreateDirectory((file + "/sub").c_str(), nullptr), kMacPrivCheckFailed);
  testing::internal::GetCapturedStderr();
  EXPECT_NE(MacPrivErrorLog().find("MacPrivCreateDirectory failed to create \n'" + file + "/sub' (E="),
            std::string::npos)
      << MacPrivErrorLog();
  // A bad mode text is refused by the helper.
  testing::internal::CaptureStderr();
  EXPECT_EQ(MacPrivCreateDirectory((dir / "m").c_str(), "9;rm"), 0);
  testing::internal::GetCapturedStderr();
  EXPECT_FALSE(Exists(dir / "m"));
}

TEST_F(Privileged, TheHelpersExitStatusIsChecked) {
  const std::string victim = WriteIn(dir, "victim", "x");
  MacPrivSetHelperPath("/bin/false");
  EXPECT_EQ(MacPrivRemove(victim.c_str()), 0);
  EXPECT_EQ(MacPrivCreateDirectory((dir / "d").c_str(), nullptr), 0);
  EXPECT_EQ(MacPrivCheckedRemove(victim.c_str()), kMacPrivCheckFailed);
  MacPrivSetHelperPath(dir / "no-such-helper");
  EXPECT_EQ(MacPrivRemove(victim.c_str()), 0);
  EXPECT_TRUE(Exists(victim));
}

TEST_F(Privileged, TheHelperRefusesUnsafePaths) {
  const std::string folder = dir / "work";
  std::filesystem::create_directories(folder + "/sub");
  WriteIn(dir, "work/sub/f", "x");
  const std::string outside = WriteIn(dir, "outside", "keep");
  ASSERT_EQ(symlink(dir.path().c_str(), (folder + "/up").c_str()), 0);
  ASSERT_EQ(symlink(folder.c_str(), (dir / "worklink").c_str()), 0);

  struct Case {
    std::vector<std::string> args;
    int status;
  } cases[] = {
      {{"remove", folder, outside}, 3},                 // outside the folder
      {{"remove", folder, folder + "/../outside"}, 3},  // ".."
      {{"remove", folder, folder + "/./sub"}, 3},       // "."
      {{"remove", folder, folder + "//sub"}, 3},        // empty name
      {{"remove", folder, folder + "/"}, 3},            // the folder itself
      {{"remove", folder, folder}, 3},
      {{"remove", folder, folder + "/up"}, 3},                  // a link as the item
      {{"remove", folder, folder + "/up/outside"}, 3},          // a link on the way
      {{"remove", dir / "worklink", dir / "worklink/sub"}, 3},  // a link as the folder
      {{"remove", "relative", "relative/x"}, 3},
      {{"mkdir", folder, folder + "/up/new"}, 3},
      {{"move", folder, folder + "/sub/f", dir.path(), outside}, 0},  // both inside their folders
      {{"remove", folder}, 2},
      {{"mkdir", folder, folder + "/n", "8"}, 2},
      {{"erase", folder, folder + "/sub"}, 2},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const std::string& a : c.args) shown += a + " ";
    EXPECT_EQ(RunHelper(c.args), c.status) << shown;
  }
  EXPECT_EQ(Read(outside), "x");  // replaced by the one allowed move
  EXPECT_TRUE(Exists(folder + "/sub"));
  EXPECT_TRUE(Exists(dir / "worklink/sub"));
}

namespace {

// A stand-in for pkexec that counts its runs and notes the process that
// runs the helper ("pid"), then answers the status given (or, for 0, runs
// the program it was handed, as an approved request does).
std::string FakeElevator(const ScratchFolder& dir, int status) {
  const std::string count = dir / "asked";
  std::string script = "#!/bin/sh\necho asked >> '" + count + "'\necho $$ > '" + (dir / "pid") + "'\n";
  script += status == 0 ? "exec \"$@\"\n" : "exit " + std::to_string(status) + "\n";
  const std::string path = WriteIn(dir, "fake-pkexec", script);
  chmod(path.c_str(), 0755);
  return path;
}

int TimesAsked(const ScratchFolder& dir) {
  const std::string text = Read(dir / "asked");
  int n = 0;
  for (std::size_t at = text.find("asked"); at != std::string::npos; at = text.find("asked", at + 1)) ++n;
  return n;
}

}  // namespace

TEST_F(Privileged, ACancelledPasswordRequestIsNotRepeated) {
  MacPrivSetElevatorForTesting(FakeElevator(dir, 126), true);
  const std::string file = WriteIn(dir, "guarded", "x");
  EXPECT_EQ(MacPrivObtain(), 0);  // asks, and the request is dismissed
  EXPECT_EQ(TimesAsked(dir), 1);
  EXPECT_EQ(MacPrivCheckedRemove(file.c_str()), kMacPrivStatusCanceled);
  EXPECT_EQ(TimesAsked(dir), 1);
  // Later privileged calls answer at once, without asking again.
  EXPECT_EQ(MacPrivCheckedRemove(file.c_str()), kMacPrivStatusCanceled);
  EXPECT_EQ(MacPrivCheckedCreateDirectory((dir / "new").c_str(), nullptr), kMacPrivStatusCanceled);
  EXPECT_EQ(MacPrivCheckedMoveToDirectory(file.c_str(), (dir / "moved").c_str()), kMacPrivStatusCanceled);
  EXPECT_EQ(MacPrivRemove(file.c_str()), 0);
  EXPECT_EQ(MacPrivObtain(), 0);
  EXPECT_EQ(TimesAsked(dir), 1);
  EXPECT_EQ(MacPrivGetLastError(), kMacPrivStatusCanceled);
  EXPECT_TRUE(Exists(file));
  EXPECT_TRUE(MacPrivErrorLog().empty());

  // A refusal is remembered the same way, with its own status.
  MacPrivReset();
  EXPECT_EQ(MacPrivGetLastError(), 0);
  MacPrivSetElevatorForTesting(FakeElevator(dir, 127), true);
  EXPECT_EQ(MacPrivCheckedRemove(file.c_str()), kMacPrivStatusDenied);
  EXPECT_EQ(MacPrivCheckedRemove(file.c_str()), kMacPrivStatusDenied);
  EXPECT_EQ(TimesAsked(dir), 2);
}

TEST_F(Privileged, OneElevatedHelperServesEveryOperationUntilReset) {
  MacPrivSetElevatorForTesting(FakeElevator(dir, 0), true);
  const std::string file = WriteIn(dir, "guarded", "x");
  EXPECT_EQ(MacPrivCheckedRemove(file.c_str()), 0);
  EXPECT_FALSE(Exists(file));
  EXPECT_EQ(MacPrivCheckedCreateDirectory((dir / "made").c_str(), "700"), 0);
  const std::string source = dir / "made/item";
  std::filesystem::create_directories(source);
  EXPECT_EQ(MacPrivCheckedMoveToDirectory(source.c_str(), dir.path().c_str()), 0);
  ScratchFolder products;
  WriteIn(products, "Bundle", "code");
  EXPECT_EQ(MacPrivCheckedCopyToDirectory((products / "Bundle").c_str(), dir.path().c_str()), 0);
  EXPECT_EQ(Read(dir / "Bundle"), "code");
  // Each request is still checked on its own: a refused one does not end
  // the helper, and the next one is served by it.
  testing::internal::CaptureStderr();
  EXPECT_EQ(MacPrivCheckedCreateDirectory((dir / "bad").c_str(), "777"), kMacPrivCheckFailed);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(MacPrivLastHelperResult().status, kZvPrivRefused);
  EXPECT_NE(MacPrivLastHelperResult().reason.find("modes beyond 0755"), std::string::npos);
  EXPECT_EQ(MacPrivCheckedRemove((dir / "item").c_str()), 0);
  EXPECT_EQ(TimesAsked(dir), 1) << "one password request for the process";
  EXPECT_EQ(MacPrivGetLastError(), 0);
  EXPECT_EQ(MacPrivObtain(), 1);

  // MacPrivReset ends the helper; the next operation asks again.
  const pid_t helper = std::stoi(Read(dir / "pid"));
  EXPECT_EQ(kill(helper, 0), 0);
  MacPrivReset();
  EXPECT_NE(kill(helper, 0), 0) << "the elevated helper has ended";
  EXPECT_EQ(MacPrivCheckedCreateDirectory((dir / "again").c_str(), nullptr), 0);
  EXPECT_EQ(TimesAsked(dir), 2);

  // A helper that ends unexpectedly fails the operation; the next one starts
  // a new helper.
  kill(std::stoi(Read(dir / "pid")), SIGKILL);
  testing::internal::CaptureStderr();
  EXPECT_EQ(MacPrivCheckedCreateDirectory((dir / "lost").c_str(), nullptr), kMacPrivCheckFailed);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(MacPrivCheckedCreateDirectory((dir / "lost").c_str(), nullptr), 0);
  EXPECT_EQ(TimesAsked(dir), 3);
  // Without the elevator program, the rights cannot be had.
  MacPrivReset();
  MacPrivSetElevatorForTesting(dir / "no-such-pkexec", true);
  EXPECT_EQ(MacPrivObtain(), 0);
  EXPECT_EQ(MacPrivCheckedCreateDirectory((dir / "other").c_str(), nullptr), kMacPrivStatusToolFailed);
}

TEST_F(Privileged, TheHelperWorksOnlyInsideTheAllowedFolders) {
  const std::string passwd = WriteIn(root, "passwd", "root:x:0:0");
  std::filesystem::create_directories(root / "etc");
  const std::string shadow = WriteIn(root, "etc/shadow", "secret");
  const std::string doc = WriteIn(root, "usr/share/README", "doc");
  const std::string plugIns = root / "usr/share/pdfhost/plug_ins";
  const std::string pdfhost = root / "usr/share/pdfhost";

  struct Case {
    std::vector<std::string> args;
    int status;
  } refused[] = {
      {{"remove", "/", passwd}, 3},              // "/" as the folder
      {{"remove", root.path(), passwd}, 3},      // outside every allowed folder
      {{"remove", root / "etc", shadow}, 3},     // a system folder
      {{"remove", root / "usr/share", doc}, 3},  // the base of an allowed folder
      {{"remove", pdfhost, plugIns}, 3},         // an allowed folder itself
      {{"remove", dir.path(), dir / "../../../../../etc/shadow"}, 3},
      {{"remove", "/tmp", "/tmp/x"}, 3},                         // a top-level folder
      {{"mkdir", pdfhost, pdfhost + "/other"}, 3},               // beside an allowed folder
      {{"move", dir.path(), passwd, dir.path(), dir / "p"}, 3},  // a source outside
      {{"move", root.path(), doc, dir.path(), dir / "d"}, 3},
  };
  for (const Case& c : refused) {
    std::string shown;
    for (const std::string& a : c.args) shown += a + " ";
    EXPECT_EQ(RunHelper(c.args), c.status) << shown;
  }
  EXPECT_EQ(Read(passwd), "root:x:0:0");
  EXPECT_EQ(Read(shadow), "secret");
  EXPECT_EQ(Read(doc), "doc");
  EXPECT_FALSE(Exists(dir / "p"));

  // Modes beyond 0755 are refused and nothing is made.
  for (const char* mode : {"7777", "4755", "2755", "1755", "777", "775", "757"}) {
    EXPECT_EQ(RunHelper({"mkdir", dir.path(), dir / "m", mode}), 3) << mode;
    EXPECT_FALSE(Exists(dir / "m")) << mode;
  }

  // The allowed operations still work, the allowed folder made when missing.
  std::filesystem::create_directories(root / "usr/local/share");
  const std::string bundle = root / "usr/local/share/pdfhost/plug_ins/Bundle/Contents";
  EXPECT_EQ(RunHelper({"mkdir", root / "usr/local/share", bundle}), 0);
  for (const char* made :
       {"pdfhost", "pdfhost/plug_ins", "pdfhost/plug_ins/Bundle", "pdfhost/plug_ins/Bundle/Contents"}) {
    struct stat st {};
    ASSERT_EQ(lstat((root / "usr/local/share/" + made).c_str(), &st), 0) << made;
    EXPECT_EQ(st.st_mode & 07777, 0755u) << made;
  }
  EXPECT_EQ(RunHelper({"mkdir", root / "usr/local/share/Velmar", root / "usr/local/share/Velmar/Prefs", "700"}), 0);
  WriteIn(root, "usr/local/share/pdfhost/plug_ins/Bundle/Contents/lib.so", "x");
  EXPECT_EQ(RunHelper({"remove", root / "usr/local/share/pdfhost/plug_ins",
                       root / "usr/local/share/pdfhost/plug_ins/Bundle"}),
            0);
  EXPECT_FALSE(Exists(root / "usr/local/share/pdfhost/plug_ins/Bundle"));
  EXPECT_TRUE(Exists(root / "usr/local/share/pdfhost/plug_ins"));
}

TEST_F(Privileged, MovedItemsLoseSetIdAndStickyBits) {
  std::filesystem::create_directories(dir / "new/Bundle/sub");
  const std::string tool = WriteIn(dir, "new/Bundle/tool", "#!/bin/sh\n");
  const std::string data = WriteIn(dir, "new/Bundle/sub/data", "d");
  ASSERT_EQ(chmod(tool.c_str(), 06777), 0);
  ASSERT_EQ(chmod(data.c_str(), 01666), 0);
  ASSERT_EQ(chmod((dir / "new/Bundle/sub").c_str(), 03777), 0);
  EXPECT_EQ(RunHelper({"move", dir / "new", dir / "new/Bundle", dir.path(), dir / "Bundle"}), 0);
  struct Expected {
    const char* name;
    mode_t mode;
  } expected[] = {{"Bundle/tool", 0755}, {"Bundle/sub/data", 0644}, {"Bundle/sub", 0755}};
  for (const Expected& e : expected) {
    struct stat st {};
    ASSERT_EQ(lstat((dir / e.name).c_str(), &st), 0) << e.name;
    EXPECT_EQ(st.st_mode & 07777, e.mode) << e.name;
  }

  // Across file systems the move copies: the copy gets the same safe modes.
  const std::string other = root / "usr/local/share";
  std::filesystem::create_directories(other);
  if (geteuid() != 0 || mount("tmpfs", other.c_str(), "tmpfs", 0, "size=1m") != 0)
    GTEST_SKIP() << "no second file system can be mounted here";
  struct Unmount {
    std::string path;
    ~Unmount() { umount(path.c_str()); }
  } unmount{other};
  ASSERT_EQ(chmod((dir / "Bundle/tool").c_str(), 06777), 0);
  ASSERT_EQ(chmod((dir / "Bundle/sub").c_str(), 03777), 0);
  const std::string target = other + "/pdfhost/plug_ins";
  ASSERT_EQ(RunHelper({"mkdir", other, target}), 0);
  EXPECT_EQ(RunHelper({"move", dir.path(), dir / "Bundle", target, target + "/Bundle"}), 0);
  EXPECT_FALSE(Exists(dir / "Bundle"));
  for (const Expected& e : expected) {
    struct stat st {};
    ASSERT_EQ(lstat((target + "/" + e.name).c_str(), &st), 0) << e.name;
    EXPECT_EQ(st.st_mode & 07777, e.mode) << e.name;
    EXPECT_EQ(st.st_uid, 0u) << e.name;
  }
}

TEST_F(Privileged, WhatIsMadeBelongsToTheAllowedFoldersAccount) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can give items to another account";
  // As pkexec runs it: root, with the asking user in PKEXEC_UID.
  std::filesystem::create_directories(root / "home/.local/share");
  setenv("PKEXEC_UID", "65534", 1);
  const std::string userBundle = root / "home/.local/share/pdfhost/plug_ins/Bundle";
  // A data folder that is not the asking user's own is not his to fill.
  EXPECT_EQ(RunHelper({"mkdir", root / "home/.local/share", userBundle}), 3);
  EXPECT_FALSE(Exists(root / "home/.local/share/pdfhost"));
  ASSERT_EQ(chown((root / "home/.local/share").c_str(), 65534, 65534), 0);
  EXPECT_EQ(RunHelper({"mkdir", root / "home/.local/share", userBundle}), 0);
  EXPECT_EQ(RunHelper({"mkdir", dir.path(), dir / "SystemBundle"}), 0);
  setenv("PKEXEC_UID", "not-a-number", 1);
  EXPECT_EQ(RunHelper({"mkdir", dir.path(), dir / "Other"}), 3);
  unsetenv("PKEXEC_UID");
  struct stat st {};
  for (const char* made : {"pdfhost", "pdfhost/plug_ins", "pdfhost/plug_ins/Bundle"}) {
    ASSERT_EQ(lstat((root / "home/.local/share/" + made).c_str(), &st), 0) << made;
    EXPECT_EQ(st.st_uid, 65534u) << made;
  }
  ASSERT_EQ(lstat((dir / "SystemBundle").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 0u);
  EXPECT_FALSE(Exists(dir / "Other"));
}

// PKEXEC_UID names the asking user only as the system writes a uid: a value
// that uid_t cannot hold (4294967296 would wrap to root's 0), (uid_t) -1,
// a sign, a blank, another base or nothing is refused before anything is
// made.
TEST_F(Privileged, AnAskingUserThatIsNoUidIsRefused) {
  if (geteuid() != 0) GTEST_SKIP() << "the helper reads PKEXEC_UID only when it runs as root";
  struct Case {
    const char* value;
    int status;
  } const cases[] = {
      {"4294967296", 3}, {"18446744073709551616", 3}, {"4294967295", 3}, {"-1", 3},    {"+0", 3}, {" 0", 3}, {"0x0", 3},
      {"", 3},           {"00000000000", 3},          {"0", 0},          {"65534", 0},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string made = dir / ("made" + std::to_string(++n));
    setenv("PKEXEC_UID", c.value, 1);
    EXPECT_EQ(RunHelper({"mkdir", dir.path(), made}), c.status) << "\"" << c.value << "\"";
    EXPECT_EQ(Exists(made), c.status == 0) << "\"" << c.value << "\"";
  }
  unsetenv("PKEXEC_UID");
}

TEST_F(Privileged, AParentSwappedForALinkMeanwhileIsNeverFollowed) {
  // A folder outside the allowed ones holds a file of the same name.
  std::filesystem::create_directories(root / "secret");
  const std::string secret = WriteIn(root, "secret/victim", "keep");
  std::filesystem::create_directories(dir / "a");
  const int real = open((dir / "a").c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(real, 0);

  // Swaps the parent for a link to the outside folder and back, again and again.
  std::atomic<bool> stop{false};
  std::thread swapper([&] {
    while (!stop) {
      rename((dir / "a").c_str(), (dir / "a.real").c_str());
      symlink((root / "secret").c_str(), (dir / "a").c_str());
      std::this_thread::yield();
      unlink((dir / "a").c_str());
      rename((dir / "a.real").c_str(), (dir / "a").c_str());
    }
  });
  int removed = 0;
  int refused = 0;
  for (int run = 0; run < 60; ++run) {
    const int fd = openat(real, "victim", O_WRONLY | O_CREAT, 0644);
    if (fd >= 0) close(fd);
    const int status = RunHelper({"remove", dir.path(), dir / "a/victim"});
    if (status == 0) ++removed;
    if (status == 3) ++refused;
  }
  stop = true;
  swapper.join();
  close(real);
  EXPECT_EQ(Read(secret), "keep");
  std::printf("swapped parent: %d removals, %d refusals\n", removed, refused);
}

// The helper's allowed folders for all users follow the folder the user's
// programs read (the first of $XDG_DATA_DIRS, as the library names it), when
// only root can change it, with the user's trash at the top of its disk.
TEST(PrivilegedRoots, TheSystemsFolderIsTheOneNamedWhenOnlyRootCanChangeIt) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root: makes folders of root's";
  ScratchFolder scratch;
  const std::string desktop = scratch / "desktop/share";
  std::filesystem::create_directories(desktop);
  ASSERT_EQ(chmod(scratch.path().c_str(), 0755), 0);
  auto has = [](const std::vector<SZvPrivRoot>& roots, const std::string& path, uid_t owner) {
    for (const SZvPrivRoot& r : roots)
      if (ZvPrivRootPath(r) == path && r.owner == owner) return true;
    return false;
  };
  struct Case {
    const char* what;
    mode_t mode;
    bool allowed;
  };
  for (const Case& c : {Case{"only root may change it", 0755, true}, Case{"others may write it", 0777, false}}) {
    ASSERT_EQ(chmod(desktop.c_str(), c.mode), 0);
    SZvPrivAccount account;
    account.uid = 1000;
    account.gid = 1000;
    account.dataHome = "/home/ada/.local/share";
    account.systemData = desktop;
    const std::vector<SZvPrivRoot> roots = ZvPrivAllowedRoots("", account);
    EXPECT_TRUE(has(roots, "/home/ada/.local/share/Trash", 1000)) << c.what;
    EXPECT_EQ(has(roots, desktop + "/pdfhost/plug_ins", 0), c.allowed) << c.what;
    EXPECT_EQ(has(roots, desktop + "/Velmar", 0), c.allowed) << c.what;
    const std::string top = ZvPrivMountTop(desktop);
    EXPECT_EQ(has(roots, (top == "/" ? "" : top) + "/.Trash-1000", 1000), c.allowed) << c.what;
    EXPECT_FALSE(has(roots, "/usr/local/share/pdfhost/plug_ins", 0)) << c.what;
    EXPECT_FALSE(has(roots, "/usr/share/pdfhost/plug_ins", 0)) << c.what;
  }
}
