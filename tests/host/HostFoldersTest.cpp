// pdfhost's plug-in folders, as pdfhost and the installer both find them
// from the XDG base directories, and the folders of the environment that
// make Qt load code.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "host/folders/HostCodeEnvironment.h"
#include "host/folders/HostFolders.h"
#include "tests/support/OtherWriters.h"

namespace {

// Sets an environment variable for the scope (null unsets it).
class EnvValue {
 public:
  EnvValue(const char* name, const char* value) : name_(name) {
    const char* old = std::getenv(name);
    had_ = old != nullptr;
    if (had_) old_ = old;
    if (value) setenv(name, value, 1);
    else unsetenv(name);
  }
  ~EnvValue() {
    if (had_) setenv(name_, old_.c_str(), 1);
    else unsetenv(name_);
  }

 private:
  const char* name_;
  bool had_ = false;
  std::string old_;
};

}  // namespace

TEST(HostFolders, UserAndSystemPlugInFolders) {
  EnvValue home("HOME", "/home/ada");
  {
    EnvValue data("XDG_DATA_HOME", "/data/ada");
    EnvValue dirs("XDG_DATA_DIRS", "relative:/opt/share/:/usr/share");
    EXPECT_EQ(HostUserPlugInFolder(), "/data/ada/pdfhost/plug_ins");
    EXPECT_EQ(HostSystemPlugInFolder(), "/opt/share/pdfhost/plug_ins");
    EXPECT_EQ(
        HostPlugInFolders("/usr/bin"),
        (std::vector<std::string>{"/usr/bin/plug_ins", "/data/ada/pdfhost/plug_ins", "/opt/share/pdfhost/plug_ins"}));
  }
  // A relative or missing XDG_DATA_HOME falls back to ~/.local/share; no
  // usable XDG_DATA_DIRS to /usr/local/share.
  EnvValue data("XDG_DATA_HOME", "not/absolute");
  EnvValue dirs("XDG_DATA_DIRS", nullptr);
  EXPECT_EQ(HostUserPlugInFolder(), "/home/ada/.local/share/pdfhost/plug_ins");
  EXPECT_EQ(HostSystemPlugInFolder(), "/usr/local/share/pdfhost/plug_ins");
}

// A data folder for all users is one only its owner can change: every folder
// from "/" down belongs to the owner, none lets others write (a sticky one
// keeps them to their own entries) and the folder itself lets no one else
// write; a link of another account's on the way is refused too.
TEST(HostFolders, AFolderForAllUsersIsOneOnlyItsOwnerCanChange) {
  EXPECT_TRUE(HostFolderChangedOnlyBy("/usr/share", 0));
  EXPECT_TRUE(HostFolderChangedOnlyBy("/", 0));
  EXPECT_FALSE(HostFolderChangedOnlyBy("/usr/share", 65534));
  EXPECT_FALSE(HostFolderChangedOnlyBy("/no/such/folder", 0));
  EXPECT_FALSE(HostFolderChangedOnlyBy("relative", 0));
  EXPECT_FALSE(HostFolderChangedOnlyBy("", 0));
  if (geteuid() != 0) GTEST_SKIP() << "the rest needs root: folders of root's and another account's links";
  std::string scratch = (std::filesystem::temp_directory_path() / "zvfolders.XXXXXX").string();
  ASSERT_NE(mkdtemp(scratch.data()), nullptr);
  const std::string share = scratch + "/share";
  std::filesystem::create_directories(share + "/deeper");
  struct Case {
    const char* what;
    mode_t scratchMode, shareMode;
    const char* linkOwnedBy;  // "root", "other" or null: share reached through scratch/link
    bool ok;
  };
  // clang-format off
  const Case cases[] = {
    {"root's, owner-writable only", 0755, 0755, nullptr, true},
    {"others may write the folder", 0755, 0777, nullptr, false},
    {"its group may write it", 0755, 0775, nullptr, false},
    {"others may write a folder above", 0777, 0755, nullptr, false},
    {"a sticky folder above", 01777, 0755, nullptr, true},
    {"the folder itself sticky and open", 0755, 01777, nullptr, false},
    {"through a link of root's", 0755, 0755, "root", true},
    {"through another account's link", 0755, 0755, "other", false},
  };
  // clang-format on
  for (const Case& c : cases) {
    ASSERT_EQ(chmod(scratch.c_str(), c.scratchMode), 0);
    ASSERT_EQ(chmod(share.c_str(), c.shareMode), 0);
    std::string folder = share;
    if (c.linkOwnedBy) {
      folder = scratch + "/link";
      std::filesystem::remove(folder);
      ASSERT_EQ(symlink(share.c_str(), folder.c_str()), 0);
      if (std::string(c.linkOwnedBy) == "other") {
        ASSERT_EQ(lchown(folder.c_str(), 65534, 65534), 0);
      }
      folder += "/deeper";
    }
    EXPECT_EQ(HostFolderChangedOnlyBy(folder, 0), c.ok) << c.what;
  }
  std::filesystem::remove_all(scratch);
}

// Run as root, Qt's plug-in folders of the environment are used only where
// no other user could change them: a folder another user owns or may write
// (all, an ACL entry, a user whose primary group is the folder's) or one
// that does not exist is taken out of the variable and named; pdfhost says
// so before Qt loads a plug-in, and its run goes on.
TEST(HostFolders, RootTakesQtCodeOnlyFromFoldersNoOtherUserCanChange) {
  if (::geteuid() != 0) GTEST_SKIP() << "the folders are held to the rule for root only";
  constexpr uid_t kOther = 65534;
  namespace fs = std::filesystem;
  const fs::path root = fs::temp_directory_path() / ("zvqtcode." + std::to_string(::getpid()));
  fs::remove_all(root);
  struct Folder {
    const char* name;
    uid_t owner;
    mode_t mode;
    bool acl;
    bool kept;
  } const folders[] = {
      {"roots", 0, 0755, false, true}, {"acl", 0, 0775, true, false},     {"others", kOther, 0755, false, false},
      {"all", 0, 0777, false, false},  {"grouped", 0, 0775, false, true},  // no one else's group until a mate is made
  };
  std::string list;
  for (const Folder& f : folders) {
    const fs::path folder = root / f.name;
    fs::create_directories(folder);
    ASSERT_EQ(::chown(folder.c_str(), f.owner, f.owner), 0);
    ASSERT_EQ(::chmod(folder.c_str(), f.mode), 0);
    if (f.acl && !GiveAclWriter(folder.string(), kOther)) GTEST_SKIP() << "the file system here takes no ACL";
    list += folder.string() + ":";
  }
  list += (root / "missing").string();
  ::chmod(root.c_str(), 0755);
  {
    EnvValue plugins("QT_PLUGIN_PATH", list.c_str());
    EnvValue platform("QT_QPA_PLATFORM_PLUGIN_PATH", (root / "acl").c_str());
    std::vector<std::string> said;
    testing::internal::CaptureStderr();
    HostDropUntrustedCodeFolders("pdfhost", &said);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::string(std::getenv("QT_PLUGIN_PATH")),
              (root / "roots").string() + ":" + (root / "grouped").string());
    EXPECT_EQ(std::getenv("QT_QPA_PLATFORM_PLUGIN_PATH"), nullptr);
    std::string all;
    for (const std::string& line : said) all += line + "\n";
    EXPECT_EQ(said.size(), 5u) << all;
    EXPECT_NE(all.find("pdfhost: QT_PLUGIN_PATH: " + (root / "others").string() +
                       " is ignored: " + (root / "others").string() + " (owner nobody)"),
              std::string::npos)
        << all;
    EXPECT_NE(all.find("pdfhost: QT_QPA_PLATFORM_PLUGIN_PATH: " + (root / "acl").string() + " is ignored"),
              std::string::npos)
        << all;
    EXPECT_NE(all.find((root / "missing").string() + " is ignored: it does not exist"), std::string::npos) << all;
  }
  {
    // pdfhost itself, headless: named, ignored, and the run goes on.
    EnvValue plugins("QT_PLUGIN_PATH", (root / "acl").c_str());
    const std::string cmd =
        std::string(ZV_BIN_DIR) + "/pdfhost --headless --plugins " + (root / "roots").string() + " 2>&1";
    FILE* out = ::popen(cmd.c_str(), "r");
    ASSERT_NE(out, nullptr);
    std::string text;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, out) != nullptr) text += buffer;
    EXPECT_EQ(::pclose(out), 0) << text;
    EXPECT_NE(text.find("pdfhost: QT_PLUGIN_PATH: " + (root / "acl").string() + " is ignored"), std::string::npos)
        << text;
  }
  {
    // A folder's group once a second user has it as primary group.
    PrimaryGroupMate mate;
    if (!mate.GroupMade()) {
      fs::remove_all(root);
      GTEST_SKIP() << mate.Why();
    }
    ASSERT_EQ(::chown((root / "grouped").c_str(), 0, mate.Group()), 0);
    if (!mate.Join()) {
      fs::remove_all(root);
      GTEST_SKIP() << mate.Why();
    }
    EnvValue plugins("QT_PLUGIN_PATH", (root / "grouped").c_str());
    testing::internal::CaptureStderr();
    HostDropUntrustedCodeFolders("pdfhost");
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::getenv("QT_PLUGIN_PATH"), nullptr) << said;
  }
  fs::remove_all(root);
}
