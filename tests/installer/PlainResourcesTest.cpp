// The installer reads plain message resources only: a compressed one counts
// as one with errors and is refused without a report; its own plain
// resources load.
#include <filesystem>

#include "InstallerTestSupport.h"
#include "core/messages/MessageOutput.h"
#include "core/messages/MessageResources.h"
#include "core/messages/MessageTable.h"
#include "core/platform/ZvBundle.h"
#include "host/api/HostCalls.h"

TEST(InstallerMessages, CompressedResourcesAreRefusedWithoutAReport) {
  InstallerScratch dir;
  std::filesystem::create_directories(dir / "Resources");
  // The plug-in's resource is compressed; the installer's is plain.
  std::filesystem::copy_file(std::string(ZV_BIN_DIR) + "/plug_ins/VelmarFolidorPlus5/Resources/200.ldat",
                             dir / "Resources/200.ldat");
  std::filesystem::copy_file(std::string(ZV_INSTALLER_DIR) + "/Resources/200.ldat", dir / "Resources/201.ldat");
  ASSERT_EQ(ReadText(dir / "Resources/200.ldat")[0], '*');
  const std::string savedBundle = gPluginBundle;
  gPluginBundle = dir.path();
  SAutoMessageState saved{};
  SaveAutoMessageState(&saved);
  gAutoMessageMode = 1;  // reports would go to the standard error stream
  MessageTablePtr table(NewMessageTable(ASAtomFromString("en")));
  SetMessageResourcesPlainOnly(true);
  testing::internal::CaptureStderr();
  EXPECT_EQ(ReadMessageLinesFromResource(200, table.get()), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_FALSE(KnownMessageInTableByKey(table.get(), "modedialogcaption"));
  EXPECT_EQ(ReadMessageLinesFromResource(201, table.get()), 1);
  EXPECT_TRUE(KnownMessageInTableByKey(table.get(), "modedialogcaption"));
  RestoreAutoMessageState(&saved);
  gPluginBundle = savedBundle;
}
