// Moving plug-in files into the user's trash: which trash, the record beside
// each item, files that are already gone, a name already in the trash, and
// an ordinary user's removal of the installation for all users.
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>

#include "InstallerTestSupport.h"
#include "core/privileged/ZvPriv.h"
#include "installer/InstallerFiles.h"
#include "installer/InstallerPlugins.h"

namespace {
using Trash = InstallerWorld;
}  // namespace

TEST_F(Trash, AGroupMovesWithItsRecordsAndSkipsFilesAlreadyGone) {
  const std::string folder = UserPlugIns();
  WritePlugInBundle(folder + "/Binder Pro", "Binder");
  WriteText(folder + "/Binder Pro Help", "help");
  PluginCollectionPtr c = MakePluginCollectionFromPathDir(folder);
  ASSERT_TRUE(c);
  PluginGroup* group = PluginCollectionGetNthGroup(c.get(), 1);
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(NumFilesInPluginGroup(c.get(), group), 2);
  // One file was removed by hand after the folder was read.
  std::filesystem::remove(folder + "/Binder Pro Help");

  const std::string trash = GetTrashPathForPath(folder);
  EXPECT_EQ(trash, TrashFolder());  // same file system as the user's data folder
  EXPECT_EQ(MovePluginCollectionToPath(c.get(), group, trash, true), 0);
  EXPECT_FALSE(PathExists(folder + "/Binder Pro"));
  EXPECT_TRUE(PathExists(trash + "/files/Binder Pro/Info.plist"));
  // The record's path is a URL path: the blank is escaped.
  const std::string info = ReadText(trash + "/info/Binder Pro.trashinfo");
  EXPECT_NE(info.find("\nPath=" + folder + "/Binder%20Pro\n"), std::string::npos) << info;
  EXPECT_FALSE(PathExists(trash + "/info/Binder Pro Help.trashinfo"));
  // The same name again finds its record there; a missing item is an error
  // of its own.
  WritePlugInBundle(folder + "/Binder Pro", "Binder");
  EXPECT_EQ(MoveOneFileByPath(folder + "/Binder Pro", trash), kInstallerTrashDuplicate);  // its record exists
  EXPECT_TRUE(PathExists(folder + "/Binder Pro"));
  EXPECT_EQ(MoveOneFileByPath(folder + "/Nothing", trash), ENOENT);
  EXPECT_FALSE(PathExists(trash + "/info/Nothing.trashinfo"));  // the reservation is taken back
}

TEST_F(Trash, NoTrashForAPathThatCannotBeReached) {
  EXPECT_EQ(GetTrashPathForPath(""), "");
  EXPECT_EQ(GetTrashPathForPath("relative/path"), "");
}

// Which trash an item goes to, from the facts alone: the home trash on its
// own file system, else the disk's shared trash when it is usable, else the
// disk's trash of the user's own, and none when nothing can be looked at.
TEST(TrashChoice, HomeOnTheSameFileSystemElseTheTopOfTheItemsDisk) {
  struct Case {
    const char* what;
    STrashFacts facts;
    ETrashKind kind;
    const char* folder;
  };
  auto facts = [](bool itemKnown, unsigned long item, bool homeKnown, unsigned long home, const char* top,
                  bool shared) {
    STrashFacts f;
    f.itemKnown = itemKnown;
    f.item = item;
    f.homeKnown = homeKnown;
    f.home = home;
    f.homeTrash = "/home/ada/.local/share/Trash";
    f.top = top;
    f.sharedTrash = shared;
    f.uid = 1000;
    return f;
  };
  // clang-format off
  const Case cases[] = {
    {"same file system", facts(true, 7, true, 7, "/", false), ETrashKind::kHome, "/home/ada/.local/share/Trash"},
    {"same, shared trash there too", facts(true, 7, true, 7, "/", true), ETrashKind::kHome, "/home/ada/.local/share/Trash"},
    {"separate /home, root disk", facts(true, 7, true, 9, "/", false), ETrashKind::kOwnTop, "/.Trash-1000"},
    {"separate /home, shared trash", facts(true, 7, true, 9, "/", true), ETrashKind::kSharedTop, "/.Trash/1000"},
    {"item on a mounted disk", facts(true, 7, true, 9, "/srv/data", false), ETrashKind::kOwnTop, "/srv/data/.Trash-1000"},
    {"home not found", facts(true, 7, false, 0, "/srv/data", true), ETrashKind::kSharedTop, "/srv/data/.Trash/1000"},
    {"no mount top", facts(true, 7, true, 9, "", false), ETrashKind::kNone, ""},
    {"item not found", facts(false, 0, true, 0, "/", false), ETrashKind::kNone, ""},
  };
  // clang-format on
  for (const Case& c : cases) {
    const STrashChoice choice = ChooseTrashFolder(c.facts);
    EXPECT_EQ(choice.kind, c.kind) << c.what;
    EXPECT_EQ(choice.folder, c.folder) << c.what;
  }
}

namespace {

constexpr uid_t kNobody = 65534;

// While it lives, the process acts as the account (its effective ids); the
// real ids stay root's, so the account's "pkexec" below can take root back.
class ActingAs {
 public:
  explicit ActingAs(uid_t uid) { ok_ = setresgid(0, uid, 0) == 0 && setresuid(0, uid, 0) == 0; }
  ~ActingAs() {
    setresuid(0, 0, 0);
    setresgid(0, 0, 0);
  }
  bool ok() const { return ok_; }

 private:
  bool ok_ = false;
};

// A tmpfs mounted on the folder while it lives.
class SecondDisk {
 public:
  explicit SecondDisk(const std::string& folder) : folder_(folder) {
    std::filesystem::create_directories(folder);
    mounted_ = mount("zvtrash", folder.c_str(), "tmpfs", 0, "mode=0755") == 0;
  }
  ~SecondDisk() {
    if (mounted_) umount2(folder_.c_str(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }

 private:
  std::string folder_;
  bool mounted_ = false;
};

}  // namespace

// An ordinary user removes the installation for all users (root's files in
// root's folder): the helper, started through a stand-in for pkexec that
// passes no environment on, as pkexec does, moves them into a trash the user
// can open: the home trash of a fresh account (made with its parents) or of
// a data folder of the user's own choosing, else, when the home trash lies on
// another disk, the user's trash at the top of the plug-in folder's disk,
// which only root may make. A data folder that is not the user's is refused
// and nothing moves.
TEST_F(Trash, AnOrdinaryUserRemovesTheInstallForAllUsersIntoATrashOfHisOwn) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root: acts as another user and mounts a second file system";
  ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
  const std::string elevator = dir / "pkexec";
  WriteText(elevator,
            "#!/bin/sh\nexec /usr/bin/setpriv --reuid=0 --regid=0 --clear-groups /usr/bin/env -i PKEXEC_UID=" +
                std::to_string(kNobody) + " ZV_FILEOPS_TEST_ROOT=" + dir.path() + " \"$@\"\n");
  chmod(elevator.c_str(), 0755);
  MacPrivSetElevatorForTesting(elevator, true);
  struct Case {
    const char* what;
    std::string dataHome;     // XDG_DATA_HOME
    std::string ownedFolder;  // made and given to the user (empty: none)
    bool secondDisk;          // the system's data folder on a disk of its own
    std::string trash;        // where the bundle goes; empty: refused
  };
  const Case cases[] = {
      {"fresh account", dir / "fresh/.local/share", dir / "fresh", false, dir / "fresh/.local/share/Trash"},
      {"own data folder", dir / "custom/data", dir / "custom/data", false, dir / "custom/data/Trash"},
      {"data folder not his", dir / "roots/data", "", false, ""},
      {"home on another disk", dir / "custom/data", dir / "custom/data", true,
       dir / "usr/share/.Trash-" + std::to_string(kNobody)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::optional<SecondDisk> disk;
    if (c.secondDisk) disk.emplace(dir / "usr/share");
    if (disk && !disk->mounted()) GTEST_SKIP() << "a tmpfs cannot be mounted here";
    std::filesystem::create_directories(dir / "roots/data");
    if (!c.ownedFolder.empty()) {
      std::filesystem::create_directories(c.ownedFolder);
      ASSERT_EQ(chown(c.ownedFolder.c_str(), kNobody, kNobody), 0);
    }
    setenv("XDG_DATA_HOME", c.dataHome.c_str(), 1);
    const std::string folder = SystemPlugIns();
    WritePlugInBundle(folder + "/VelmarFolidorPlus5", "VelmarFolidorPlus5");
    PluginCollectionPtr collection = MakePluginCollectionFromPathDir(folder);
    ASSERT_TRUE(collection);
    std::int32_t result = -1;
    std::string trash;
    {
      ActingAs user(kNobody);
      ASSERT_TRUE(user.ok());
      trash = GetTrashPathForPath(folder);
      result = trash.empty() ? kInstallerNoTrash
                             : MovePluginCollectionToPath(
                                   collection.get(), PluginCollectionGetNthGroup(collection.get(), 1), trash, true);
    }
    if (c.trash.empty()) {
      EXPECT_NE(result, 0);
      EXPECT_TRUE(PathExists(folder + "/VelmarFolidorPlus5/Info.plist"));
    } else {
      EXPECT_EQ(result, 0) << MacPrivErrorLog() << MacPrivLastHelperResult().reason;
      EXPECT_EQ(trash, c.trash);
      EXPECT_FALSE(PathExists(folder + "/VelmarFolidorPlus5"));
      struct stat st {};
      ASSERT_EQ(lstat((c.trash + "/files/VelmarFolidorPlus5/Info.plist").c_str(), &st), 0);
      EXPECT_EQ(st.st_uid, kNobody) << "the user can open and empty his trash";
      ASSERT_EQ(lstat(c.trash.c_str(), &st), 0);
      EXPECT_EQ(st.st_uid, kNobody);
      EXPECT_EQ(st.st_mode & 07777, 0700u);
      EXPECT_TRUE(PathExists(c.trash + "/info/VelmarFolidorPlus5.trashinfo"));
    }
    std::filesystem::remove_all(folder);
    MacPrivReset();
  }
}
