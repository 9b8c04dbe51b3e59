// The privileged copy that installs a plug-in bundle: the copy's modes, the
// replacement of an item already there only once the copy is complete, and
// the refusal of symbolic links inside the source.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "ScratchWrite.h"
#include "core/privileged/ZvPriv.h"

namespace {

const std::string kHelper = std::string(ZV_BIN_DIR) + "/plug_ins/VelmarFolidorPlus5-fileops";

unsigned ModeOf(const std::string& path) {
  struct stat st{};
  return lstat(path.c_str(), &st) == 0 ? static_cast<unsigned>(st.st_mode & 07777) : 0;
}

class PrivilegedCopy : public testing::Test {
 protected:
  void SetUp() override {
    MacPrivReset();
    MacPrivClearErrorLog();
    MacPrivSetHelperPath(kHelper);
    std::filesystem::create_directories(dir / "source/Bundle/Resources");
    std::filesystem::create_directories(dir / "plug_ins");
    WriteIn(dir, "source/Bundle/Info.plist", "plist");
    WriteIn(dir, "source/Bundle/Resources/text", "text");
    const std::string program = WriteIn(dir, "source/Bundle/Bundle.so", "code");
    chmod(program.c_str(), 0775);  // group-writable in the source
    chmod((dir / "source/Bundle/Resources").c_str(), 0777);
  }
  void TearDown() override {
    MacPrivSetHelperPath("");
    MacPrivReset();
  }
  ScratchFolder dir;
};

}  // namespace

TEST_F(PrivilegedCopy, CopiesWithOwnerOnlyWritableModesAndReplacesTheOldItem) {
  const std::string old = dir / "plug_ins/Bundle";
  std::filesystem::create_directories(old);
  WriteIn(dir, "plug_ins/Bundle/stale", "old");
  EXPECT_EQ(MacPrivCheckedCopyToDirectory((dir / "source/Bundle").c_str(), (dir / "plug_ins").c_str()), 0);
  EXPECT_EQ(ReadWholeFile(old + "/Resources/text"), "text");
  EXPECT_FALSE(std::filesystem::exists(old + "/stale"));
  EXPECT_EQ(ModeOf(old), 0755u);
  EXPECT_EQ(ModeOf(old + "/Resources"), 0755u);
  EXPECT_EQ(ModeOf(old + "/Bundle.so"), 0755u);
  EXPECT_EQ(ModeOf(old + "/Info.plist"), 0644u);
  // No temporary item is left beside it.
  int entries = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir / "plug_ins")) entries += e.exists() ? 1 : 0;
  EXPECT_EQ(entries, 1);
  // A single file is copied as well.
  EXPECT_EQ(MacPrivCheckedCopyToDirectory((dir / "source/Bundle/Info.plist").c_str(), (dir / "plug_ins").c_str()), 0);
  EXPECT_EQ(ReadWholeFile(dir / "plug_ins/Info.plist"), "plist");
}

TEST_F(PrivilegedCopy, ALinkInsideTheSourceIsRefusedAndTheOldItemKept) {
  const std::string secret = WriteIn(dir, "secret", "secret");
  ASSERT_EQ(symlink(secret.c_str(), (dir / "source/Bundle/Resources/link").c_str()), 0);
  std::filesystem::create_directories(dir / "plug_ins/Bundle");
  WriteIn(dir, "plug_ins/Bundle/old", "old");
  testing::internal::CaptureStderr();
  EXPECT_EQ(MacPrivCheckedCopyToDirectory((dir / "source/Bundle").c_str(), (dir / "plug_ins").c_str()),
            kMacPrivCheckFailed);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("symbolic links are refused"), std::string::npos) << said;
  EXPECT_EQ(ReadWholeFile(dir / "plug_ins/Bundle/old"), "old");
  int entries = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir / "plug_ins")) entries += e.exists() ? 1 : 0;
  EXPECT_EQ(entries, 1);
  EXPECT_NE(MacPrivErrorLog().find("MacPrivCheckedCopyToDirectory failed to copy \n'" + dir / "plug_ins/Bundle"),
            std::string::npos)
      << MacPrivErrorLog();

  // A link as the source itself is refused too.
  ASSERT_EQ(symlink((dir / "source/Bundle").c_str(), (dir / "source/Linked").c_str()), 0);
  testing::internal::CaptureStderr();
  EXPECT_EQ(MacPrivCheckedCopyToDirectory((dir / "source/Linked").c_str(), (dir / "plug_ins").c_str()),
            kMacPrivCheckFailed);
  testing::internal::GetCapturedStderr();
  EXPECT_FALSE(std::filesystem::exists(dir / "plug_ins/Linked"));
}
