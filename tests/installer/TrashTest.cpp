// Moving plug-in files into the user's trash: which trash, the record beside
// each item, files that are already gone, and a name already in the trash.
#include <filesystem>

#include "InstallerTestSupport.h"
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
