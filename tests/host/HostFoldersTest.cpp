// pdfhost's plug-in folders, as pdfhost and the installer both find them
// from the XDG base directories.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "host/folders/HostFolders.h"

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
