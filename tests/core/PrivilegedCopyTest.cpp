// The privileged copy that installs a plug-in bundle: the copy's modes, the
// replacement of an item already there only once the copy is complete, and
// the refusal of symbolic links inside the source.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "PrivilegedTestSupport.h"
#include "ScratchWrite.h"
#include "core/privileged/ZvPriv.h"
#include "core/privileged/ZvPrivProtocol.h"

namespace {

// The helper's test build: its allowed folders lie under a scratch root.
unsigned ModeOf(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0 ? static_cast<unsigned>(st.st_mode & 07777) : 0;
}

class PrivilegedCopy : public testing::Test {
 protected:
  void SetUp() override {
    MacPrivReset();
    MacPrivClearErrorLog();
    MacPrivSetHelperPath(kFileopsHelper);
    setenv("ZV_FILEOPS_TEST_ROOT", root.path().c_str(), 1);
    std::filesystem::create_directories(dir / "source/Bundle/Resources");
    std::filesystem::create_directories(plugIns);
    WriteIn(dir, "source/Bundle/Info.plist", "plist");
    WriteIn(dir, "source/Bundle/Resources/text", "text");
    const std::string program = WriteIn(dir, "source/Bundle/Bundle.so", "code");
    chmod(program.c_str(), 0775);  // group-writable in the source
    chmod((dir / "source/Bundle/Resources").c_str(), 0777);
  }
  void TearDown() override {
    MacPrivSetHelperPath("");
    MacPrivReset();
    unsetenv("ZV_FILEOPS_TEST_ROOT");
  }
  ScratchFolder root;  // stands for "/"
  ScratchFolder dir;   // the source lies outside the allowed folders: it is only read
  // The system plug-ins folder of the host, an allowed folder, under the scratch root.
  const std::string plugIns = root / "usr/share/pdfhost/plug_ins";
};

}  // namespace

TEST_F(PrivilegedCopy, CopiesWithOwnerOnlyWritableModesAndReplacesTheOldItem) {
  const std::string old = plugIns + "/Bundle";
  std::filesystem::create_directories(old);
  WriteIn(root, "usr/share/pdfhost/plug_ins/Bundle/stale", "old");
  EXPECT_EQ(MacPrivCheckedCopyToDirectory((dir / "source/Bundle").c_str(), plugIns.c_str()), 0);
  EXPECT_EQ(ReadWholeFile(old + "/Resources/text"), "text");
  EXPECT_FALSE(std::filesystem::exists(old + "/stale"));
  EXPECT_EQ(ModeOf(old), 0755u);
  EXPECT_EQ(ModeOf(old + "/Resources"), 0755u);
  EXPECT_EQ(ModeOf(old + "/Bundle.so"), 0755u);
  EXPECT_EQ(ModeOf(old + "/Info.plist"), 0644u);
  // No temporary item is left beside it.
  int entries = 0;
  for (const auto& e : std::filesystem::directory_iterator(plugIns)) entries += e.exists() ? 1 : 0;
  EXPECT_EQ(entries, 1);
  // A single file is copied as well.
  EXPECT_EQ(MacPrivCheckedCopyToDirectory((dir / "source/Bundle/Info.plist").c_str(), plugIns.c_str()), 0);
  EXPECT_EQ(ReadWholeFile(plugIns + "/Info.plist"), "plist");
}

TEST_F(PrivilegedCopy, ALinkInsideTheSourceIsRefusedAndTheOldItemKept) {
  const std::string secret = WriteIn(dir, "secret", "secret");
  ASSERT_EQ(symlink(secret.c_str(), (dir / "source/Bundle/Resources/link").c_str()), 0);
  std::filesystem::create_directories(plugIns + "/Bundle");
  WriteIn(root, "usr/share/pdfhost/plug_ins/Bundle/old", "old");
  EXPECT_EQ(MacPrivCheckedCopyToDirectory((dir / "source/Bundle").c_str(), plugIns.c_str()), kMacPrivCheckFailed);
  const std::string said = MacPrivLastHelperResult().reason;
  EXPECT_NE(said.find("symbolic links are refused"), std::string::npos) << said;
  EXPECT_EQ(MacPrivLastHelperResult().status, kZvPrivRefused);
  EXPECT_EQ(ReadWholeFile(plugIns + "/Bundle/old"), "old");
  int entries = 0;
  for (const auto& e : std::filesystem::directory_iterator(plugIns)) entries += e.exists() ? 1 : 0;
  EXPECT_EQ(entries, 1);
  EXPECT_NE(MacPrivErrorLog().find("MacPrivCheckedCopyToDirectory failed to copy \n'" + plugIns + "/Bundle"),
            std::string::npos)
      << MacPrivErrorLog();

  // A link as the source itself is refused too.
  ASSERT_EQ(symlink((dir / "source/Bundle").c_str(), (dir / "source/Linked").c_str()), 0);
  testing::internal::CaptureStderr();
  EXPECT_EQ(MacPrivCheckedCopyToDirectory((dir / "source/Linked").c_str(), plugIns.c_str()), kMacPrivCheckFailed);
  testing::internal::GetCapturedStderr();
  EXPECT_FALSE(std::filesystem::exists(plugIns + "/Linked"));
}
