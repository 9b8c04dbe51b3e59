// Loading plug-ins from several folders: the first folder that holds a
// bundle name wins, later bundles of that name are skipped and reported, and
// folders that need not exist are passed over; code another user owns or
// may change is skipped, named; the library loaded is the file checked.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "host/HostControl.h"
#include "tests/support/OtherWriters.h"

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

// Code is loaded only where no other user could have put it or may change
// it: a plug-ins folder, a bundle or its library owned by another user, or
// that others may write (all, a group of more than the owner, another user
// through an ACL entry, a user whose primary group is the owner's group), is
// skipped and named with its owner, and so is a folder on the way that
// another user owns; a sticky folder on the way (as the shared temporary
// folder is) is fine.
TEST(HostPlugInFolders, CodeAnotherUserOwnsOrMayChangeIsNotLoaded) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give a folder to another user";
  constexpr uid_t kOther = 65534;
  const fs::path source = fs::path(ZV_BIN_DIR) / "../test_plugins/ZvTestNeedsMissingTable";
  struct Case {
    const char* what;
    const char* part;  // what is changed: "" (nothing), "above", "folder", "bundle", "library"
    uid_t owner;
    gid_t group;
    mode_t mode;
    bool tried;
    bool acl = false;  // and an ACL entry lets uid 65534 write it
  } const cases[] = {
      {"all the user's", "", 0, 0, 0, true},
      {"a sticky folder all may write on the way", "above", 0, 0, 01777, true},
      {"a folder on the way of another user", "above", kOther, kOther, 0755, false},
      {"a plug-ins folder of another user", "folder", kOther, kOther, 0755, false},
      {"a plug-ins folder all may write", "folder", 0, 0, 0777, false},
      {"a sticky plug-ins folder all may write", "folder", 0, 0, 01777, false},
      {"a plug-ins folder another group may write", "folder", 0, kOther, 0775, false},
      {"a bundle of another user", "bundle", kOther, kOther, 0755, false},
      {"a bundle all may write", "bundle", 0, 0, 0777, false},
      {"a library of another user", "library", kOther, kOther, 0755, false},
      {"a library all may write", "library", 0, 0, 0777, false},
      {"a library another user may write through an ACL entry", "library", 0, 0, 0775, false, true},
      {"a bundle another user may write through an ACL entry", "bundle", 0, 0, 0775, false, true},
      {"a library of root's group alone", "library", 0, 0, 0775, true},
  };
  auto check = [&](const Case& c) {
    const fs::path above = fs::temp_directory_path() / ("zvtrust." + std::to_string(::getpid()));
    const fs::path folder = above / "plug_ins";
    const fs::path bundle = folder / "ZvTestNeedsMissingTable";
    const fs::path library = bundle / "ZvTestNeedsMissingTable.so";
    fs::remove_all(above);
    fs::create_directories(folder);
    fs::copy(source, bundle, fs::copy_options::recursive);
    for (const fs::path& part : {above, folder, bundle}) ::chmod(part.c_str(), 0755);
    const std::string part = c.part;
    const fs::path changed = part == "above" ? above : part == "folder" ? folder : part == "bundle" ? bundle : library;
    if (!part.empty()) {
      ASSERT_EQ(::chown(changed.c_str(), c.owner, c.group), 0) << c.what;
      ASSERT_EQ(::chmod(changed.c_str(), c.mode), 0) << c.what;
      if (c.acl) {
        ASSERT_TRUE(GiveAclWriter(changed.string(), kOther)) << c.what;
      }
    }
    std::vector<std::string> report;
    auto loaded = zvhost::HostLoadPlugInsFromFolders({folder.string()}, &report, true);
    EXPECT_TRUE(loaded.empty()) << c.what;
    ASSERT_EQ(report.size(), 1u) << c.what;
    if (c.tried) {
      // Opened, and refused by the plug-in itself.
      EXPECT_NE(report[0].find("lacks the table"), std::string::npos) << c.what << ": " << report[0];
    } else {
      EXPECT_EQ(report[0].find("lacks the table"), std::string::npos) << c.what << ": " << report[0];
      EXPECT_NE(report[0].find(changed.string() + " (owner " + (c.owner == 0 ? "root" : "nobody") + ")"),
                std::string::npos)
          << c.what << ": " << report[0];
    }
    fs::remove_all(above);
  };
  for (const Case& c : cases) check(c);
  // A second user whose primary group is root's may write what root's
  // group may.
  PrimaryGroupMate mate;
  if (!mate.GroupMade()) GTEST_SKIP() << mate.Why();
  check({"a library of a group without members", "library", 0, mate.Group(), 0775, true});
  if (!mate.Join()) GTEST_SKIP() << mate.Why();
  check({"a library whose group is a second user's primary group", "library", 0, mate.Group(), 0775, false});
}

// The library mapped is the file whose descriptor passed the rule of code:
// a file put at its name after the check (as another program could) is
// never the one loaded.
TEST(HostPlugInFolders, TheLibraryLoadedIsTheFileThatWasChecked) {
  const fs::path root = fs::temp_directory_path() / ("zvchecked." + std::to_string(::getpid()));
  const fs::path bundle = root / "plug_ins/ZvTestNeedsMissingTable";
  fs::remove_all(root);
  fs::create_directories(bundle.parent_path());
  fs::copy(fs::path(ZV_BIN_DIR) / "../test_plugins/ZvTestNeedsMissingTable", bundle, fs::copy_options::recursive);
  // Another shared library, without a plug-in entry: zlib, which the host links.
  Dl_info zlib{};
  ASSERT_NE(::dladdr(reinterpret_cast<void*>(&zlibVersion), &zlib), 0);
  int swaps = 0;
  zvhost::HostSetAfterLibraryCheckedForTesting([&](const std::string& library) {
    fs::rename(library, library + ".checked");
    fs::copy_file(zlib.dli_fname, library);
    ++swaps;
  });
  std::vector<std::string> report;
  auto loaded = zvhost::HostLoadPlugInsFromFolders({(root / "plug_ins").string()}, &report, false);
  zvhost::HostSetAfterLibraryCheckedForTesting(nullptr);
  EXPECT_EQ(swaps, 1);
  EXPECT_TRUE(loaded.empty());
  ASSERT_EQ(report.size(), 1u);
  // The checked plug-in ran (and asked for its missing table); the file put
  // in its place would have had no entry.
  EXPECT_NE(report[0].find("lacks the table"), std::string::npos) << report[0];
  EXPECT_EQ(report[0].find("has no plug-in entry"), std::string::npos) << report[0];
  fs::remove_all(root);
}

// pdfhost itself: a plug-in whose library another user may write through an
// ACL entry is not loaded, and the plug-in whose resources folder they may
// write reads none of its resources (it starts without its messages and so
// does not initialise); both are named on standard error.
TEST(HostPlugInFolders, PdfhostNamesALibraryAndResourcesAnotherUserMayWrite) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give an ACL entry to another user";
  constexpr uid_t kOther = 65534;
  const fs::path root = fs::temp_directory_path() / ("zvaclcode." + std::to_string(::getpid()));
  fs::remove_all(root);
  const fs::path plugIns = root / "plug_ins";
  // The test plug-in, its library writable through an ACL entry.
  const fs::path tested = plugIns / "ZvTestNeedsMissingTable";
  fs::create_directories(plugIns);
  fs::copy(fs::path(ZV_BIN_DIR) / "../test_plugins/ZvTestNeedsMissingTable", tested, fs::copy_options::recursive);
  const fs::path library = tested / "ZvTestNeedsMissingTable.so";
  ASSERT_EQ(::chmod(library.c_str(), 0775), 0);
  if (!GiveAclWriter(library.string(), kOther)) GTEST_SKIP() << "the file system here takes no ACL";
  // The real plug-in (its library the build's, through a link of root's),
  // its resources folder writable through an ACL entry.
  const fs::path real = fs::path(ZV_BIN_DIR) / "plug_ins/VelmarFolidorPlus5";
  const fs::path bundle = plugIns / "VelmarFolidorPlus5";
  fs::create_directories(bundle);
  fs::create_symlink(real / "VelmarFolidorPlus5.so", bundle / "VelmarFolidorPlus5.so");
  fs::copy(real / "Resources", bundle / "Resources", fs::copy_options::recursive);
  for (const fs::path& folder : {root, plugIns, bundle}) ::chmod(folder.c_str(), 0755);
  ASSERT_EQ(::chmod((bundle / "Resources").c_str(), 0775), 0);
  ASSERT_TRUE(GiveAclWriter((bundle / "Resources").string(), kOther));

  const std::string cmd = std::string(ZV_BIN_DIR) + "/pdfhost --headless --plugins " + plugIns.string() + " 2>&1";
  FILE* out = ::popen(cmd.c_str(), "r");
  ASSERT_NE(out, nullptr);
  std::string text;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, out) != nullptr) text += buffer;
  ::pclose(out);
  EXPECT_NE(text.find("pdfhost: plug-in not loaded: ZvTestNeedsMissingTable: skipped, " + library.string() +
                      " (owner root) is not used"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("the bundle file " + (bundle / "Resources/123.ldat").string() +
                      " is not read: " + (bundle / "Resources").string() + " (owner root) is not used"),
            std::string::npos)
      << text;
  EXPECT_EQ(text.find("loaded plug-in VELM_VelmarFolidorPlus5"), std::string::npos) << text;
  fs::remove_all(root);
}

// A plug-in is one thing, whatever its bundle is named: a copy of the bundle
// under another name, and a bundle whose library is a second name (a hard
// link) of a library loaded already, are named and not loaded, so the
// plug-in's menus are there once and no second copy initialises.
TEST(HostPlugInFolders, APlugInPresentUnderTwoBundleNamesIsLoadedOnce) {
  const fs::path root = fs::temp_directory_path() / ("zvtwice." + std::to_string(::getpid()));
  fs::remove_all(root);
  const fs::path plugIns = root / "plug_ins";
  const fs::path real = fs::path(ZV_BIN_DIR) / "plug_ins/VelmarFolidorPlus5";
  const fs::path first = plugIns / "VelmarFolidorPlus5";
  fs::create_directories(plugIns);
  fs::copy(real, first, fs::copy_options::recursive);
  // "Copy": the bundle copied under another name, its library named after it.
  fs::copy(real, plugIns / "Copy", fs::copy_options::recursive);
  fs::rename(plugIns / "Copy/VelmarFolidorPlus5.so", plugIns / "Copy/Copy.so");
  // "Linked": another bundle whose library is the first one's file.
  fs::create_directories(plugIns / "Linked");
  fs::copy(real / "Resources", plugIns / "Linked/Resources", fs::copy_options::recursive);
  fs::copy(real / "Info.plist", plugIns / "Linked/Info.plist");
  fs::create_hard_link(first / "VelmarFolidorPlus5.so", plugIns / "Linked/Linked.so");
  const fs::path script = root / "dump.txt";
  FILE* out = std::fopen(script.c_str(), "w");
  ASSERT_NE(out, nullptr);
  std::fputs("dump\n", out);
  std::fclose(out);

  const std::string cmd = std::string(ZV_BIN_DIR) + "/pdfhost --headless --plugins " + plugIns.string() + " --script " +
                          script.string() + " 2>&1";
  FILE* run = ::popen(cmd.c_str(), "r");
  ASSERT_NE(run, nullptr);
  std::string text;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, run) != nullptr) text += buffer;
  EXPECT_EQ(::pclose(run), 0) << text;
  const auto count = [&](const std::string& what) {
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  };
  const std::string loadedFrom = "pdfhost: loaded plug-in VELM_VelmarFolidorPlus5 from ";
  ASSERT_EQ(count(loadedFrom), 1) << text;
  // Each copy skipped names the bundle the plug-in runs from, also the one
  // whose library is a second name of a copy skipped before.
  const std::size_t at = text.find(loadedFrom) + loadedFrom.size();
  const std::string bundle = text.substr(at, text.find('\n', at) - at);
  std::vector<std::string> skipped;
  for (std::size_t line = text.find("plug-in not loaded: "); line != std::string::npos;
       line = text.find("plug-in not loaded: ", line + 1))
    skipped.push_back(text.substr(line, text.find('\n', line) - line));
  ASSERT_EQ(skipped.size(), 2u) << text;
  for (const std::string& line : skipped) {
    EXPECT_TRUE(line.find("skipped, the plug-in VELM_VelmarFolidorPlus5 was loaded from ") != std::string::npos ||
                line.find(" holds the plug-in loaded from ") != std::string::npos)
        << line;
    EXPECT_EQ(line.substr(line.size() - bundle.size() - 6), " from " + bundle) << line;
  }
  EXPECT_EQ(count("Internal error"), 0) << text;
  EXPECT_EQ(count("VELM:FolidorPlus5:Booklet"), 1) << text;
  fs::remove_all(root);
}
