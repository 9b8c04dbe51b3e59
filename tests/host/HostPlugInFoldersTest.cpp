// Loading plug-ins from several folders: the first folder that holds a
// bundle name wins, later bundles of that name are skipped and reported, and
// folders that need not exist are passed over.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "host/HostControl.h"

namespace fs = std::filesystem;

TEST(HostPlugInFolders, ABundleNameSeenBeforeIsSkipped) {
  const fs::path root = fs::temp_directory_path() / ("zvfolders." + std::to_string(::getpid()));
  const fs::path source = fs::path(ZV_BIN_DIR) / "../test_plugins/ZvTestNeedsMissingTable";
  for (const char* folder : {"first", "second"}) {
    fs::create_directories(root / folder);
    fs::copy(source, root / folder / "ZvTestNeedsMissingTable", fs::copy_options::recursive);
  }
  std::vector<std::string> report;
  auto loaded = zvhost::HostLoadPlugInsFromFolders(
      {(root / "first").string(), (root / "missing").string(), (root / "second").string()}, &report, true);
  EXPECT_TRUE(loaded.empty());
  ASSERT_EQ(report.size(), 2u) << (report.empty() ? "" : report.front());
  EXPECT_EQ(report[0].rfind("ZvTestNeedsMissingTable: ", 0), 0u) << report[0];  // tried, and refused
  EXPECT_NE(report[1].find((root / "second/ZvTestNeedsMissingTable").string() + ": skipped"), std::string::npos)
      << report[1];

  // A folder that must exist (given with --plugins) is reported when missing.
  report.clear();
  zvhost::HostLoadPlugInsFromFolders({(root / "missing").string()}, &report, false);
  ASSERT_EQ(report.size(), 1u);
  EXPECT_NE(report[0].find("cannot read the plug-ins folder"), std::string::npos) << report[0];
  fs::remove_all(root);
}
