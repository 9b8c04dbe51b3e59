// pdfhost's plug-in folders, as pdfhost and the installer both find them
// from the XDG base directories, and the folders and files of the
// environment that the libraries read (Qt's code, fonts, the home).
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "host/folders/HostLibraryEnvironment.h"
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

namespace {

namespace fs = std::filesystem;
constexpr uid_t kOther = 65534;

// A scratch folder of root's (mode 0755) in the temporary folder, removed again.
class RootScratch {
 public:
  explicit RootScratch(const char* name)
      : path_(fs::temp_directory_path() / (std::string(name) + "." + std::to_string(::getpid()))) {
    fs::remove_all(path_);
    fs::create_directories(path_);
    ::chmod(path_.c_str(), 0755);
  }
  ~RootScratch() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// Makes a folder (and its parents) with the owner and mode.
void Folder(const fs::path& path, uid_t owner, mode_t mode) {
  fs::create_directories(path);
  ASSERT_EQ(::chown(path.c_str(), owner, owner), 0);
  ASSERT_EQ(::chmod(path.c_str(), mode), 0);
}

// Makes a file with the text, owner and mode.
void File(const fs::path& path, const std::string& text, uid_t owner, mode_t mode) {
  fs::create_directories(path.parent_path());
  FILE* out = std::fopen(path.c_str(), "w");
  ASSERT_NE(out, nullptr);
  std::fputs(text.c_str(), out);
  std::fclose(out);
  ASSERT_EQ(::chown(path.c_str(), owner, owner), 0);
  ASSERT_EQ(::chmod(path.c_str(), mode), 0);
}

std::string Lines(const std::vector<std::string>& lines) {
  std::string all;
  for (const std::string& line : lines) all += line + "\n";
  return all;
}

// Runs pdfhost headless with the environment changes given (null unsets),
// under `timeout` so that a run that hangs ends (it is killed after a limit
// far beyond a normal run); its exit status and what it said.
int RunPdfhost(const std::vector<std::pair<const char*, const char*>>& environment, const std::string& arguments,
               std::string* said) {
  std::vector<std::unique_ptr<EnvValue>> values;
  for (const auto& [name, value] : environment) values.push_back(std::make_unique<EnvValue>(name, value));
  const std::string cmd =
      "timeout -s KILL 600 " + std::string(ZV_BIN_DIR) + "/pdfhost --headless " + arguments + " 2>&1";
  FILE* out = ::popen(cmd.c_str(), "r");
  std::string text;
  char buffer[512];
  while (out != nullptr && std::fgets(buffer, sizeof buffer, out) != nullptr) text += buffer;
  const int status = out != nullptr ? ::pclose(out) : -1;
  *said = text;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

// Qt's plug-in folders of the environment are used only where no other user
// could change them, the folder and everything below it, which Qt lists and
// loads from (platforms/, imageformats/, platformthemes/ ...): a folder
// another user owns or may write (all, an ACL entry, a user whose primary
// group is the folder's), one that does not exist, and one whose top passes
// but that holds below it another user's library, a folder an ACL entry
// lets another user write, a FIFO (which Qt would wait on) or a link to
// another user's folder, is taken out of the variable and named with the
// part refused; pdfhost says so before Qt loads a plug-in, and its run goes
// on without running that library.
TEST(HostFolders, RootTakesQtCodeOnlyFromFoldersNoOtherUserCanChange) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give folders to other users";
  RootScratch scratch("zvqtcode");
  const fs::path& root = scratch.path();
  struct SFolder {
    const char* name;
    uid_t owner;
    mode_t mode;
    bool acl;
    const char* below;  // what stands below it: null, "other's library", "acl folder", "fifo", "link to other's"
    const char* named;  // the part named when it is left out (below the scratch folder), with its owner
  } const folders[] = {
      {"roots", 0, 0755, false, nullptr, nullptr},
      {"acl", 0, 0775, true, nullptr, "acl (owner root) is not used: user nobody may write it (an ACL entry)"},
      {"others", kOther, 0755, false, nullptr, "others (owner nobody)"},
      {"all", 0, 0777, false, nullptr, "all (owner root) is not used: every user may write it"},
      {"grouped", 0, 0775, false, nullptr, nullptr},  // no one else's group until a mate is made
      {"platforms-of-other", 0, 0755, false, "other's library",
       "platforms-of-other/platforms/libqoffscreen.so (owner nobody)"},
      {"acl-below", 0, 0755, false, "acl folder", "acl-below/imageformats (owner root) is not used: user nobody"},
      {"fifo-below", 0, 0755, false, "fifo",
       "fifo-below/platforms/pipe (owner root) is not used: it is a FIFO, not a file or folder"},
      {"link-below", 0, 0755, false, "link to other's", "theirs (owner nobody)"},
  };
  Folder(root / "theirs", kOther, 0755);
  std::string list;
  for (const SFolder& f : folders) {
    const fs::path folder = root / f.name;
    Folder(folder, f.owner, f.mode);
    if (f.acl && !GiveAclWriter(folder.string(), kOther)) GTEST_SKIP() << "the file system here takes no ACL";
    Folder(folder / "platforms", 0, 0755);
    File(folder / "platforms" / "libqroot.so", "code", 0, 0644);
    const std::string below = f.below != nullptr ? f.below : "";
    if (below == "other's library") File(folder / "platforms" / "libqoffscreen.so", "code", kOther, 0644);
    if (below == "acl folder") {
      Folder(folder / "imageformats", 0, 0775);
      if (!GiveAclWriter((folder / "imageformats").string(), kOther)) GTEST_SKIP() << "the file system takes no ACL";
    }
    if (below == "fifo") {
      ASSERT_EQ(::mkfifo((folder / "platforms" / "pipe").c_str(), 0644), 0);
    }
    if (below == "link to other's") fs::create_directory_symlink(root / "theirs", folder / "styles");
    list += folder.string() + ":";
  }
  list += (root / "missing").string();
  {
    EnvValue plugins("QT_PLUGIN_PATH", list.c_str());
    EnvValue platform("QT_QPA_PLATFORM_PLUGIN_PATH", (root / "acl").c_str());
    std::vector<std::string> said;
    testing::internal::CaptureStderr();
    HostHoldLibraryEnvironment("pdfhost", &said);
    testing::internal::GetCapturedStderr();
    const char* kept = std::getenv("QT_PLUGIN_PATH");
    ASSERT_NE(kept, nullptr) << Lines(said);
    EXPECT_EQ(std::string(kept), (root / "roots").string() + ":" + (root / "grouped").string()) << Lines(said);
    EXPECT_EQ(std::getenv("QT_QPA_PLATFORM_PLUGIN_PATH"), nullptr);
    const std::string all = Lines(said);
    for (const SFolder& f : folders) {
      if (f.named == nullptr) continue;
      EXPECT_NE(all.find("pdfhost: QT_PLUGIN_PATH: " + (root / f.name).string() +
                         " is ignored: " + (root / f.named).string()),
                std::string::npos)
          << f.name << "\n"
          << all;
    }
    EXPECT_NE(all.find("pdfhost: QT_QPA_PLATFORM_PLUGIN_PATH: " + (root / "acl").string() + " is ignored"),
              std::string::npos)
        << all;
    EXPECT_NE(all.find((root / "missing").string() + " is ignored: it does not exist"), std::string::npos) << all;
  }
  {
    // pdfhost itself, headless, with another user's copy of Qt's offscreen
    // platform in platforms/ of a folder of root's: named, not run (the
    // dynamic loader calls no initialiser of it), and the run goes on.
    const fs::path system = "/usr/lib/x86_64-linux-gnu/qt6/plugins/platforms/libqoffscreen.so";
    if (fs::exists(system)) {
      const fs::path planted = root / "platforms-of-other" / "platforms" / "libqoffscreen.so";
      fs::copy_file(system, planted, fs::copy_options::overwrite_existing);
      ASSERT_EQ(::chown(planted.c_str(), kOther, kOther), 0);
      const std::string trace = (root / "loader").string();
      std::string text;
      const int status = RunPdfhost({{"QT_PLUGIN_PATH", (root / "platforms-of-other").c_str()},
                                     {"LD_DEBUG", "files"},
                                     {"LD_DEBUG_OUTPUT", trace.c_str()}},
                                    "--plugins " + (root / "roots").string(), &text);
      EXPECT_EQ(status, 0) << text;
      EXPECT_NE(text.find("pdfhost: QT_PLUGIN_PATH: " + (root / "platforms-of-other").string() +
                          " is ignored: " + planted.string() + " (owner nobody)"),
                std::string::npos)
          << text;
      std::string loaded;
      for (const auto& entry : fs::directory_iterator(root))
        if (entry.path().filename().string().rfind("loader", 0) == 0) {
          FILE* in = std::fopen(entry.path().c_str(), "r");
          char buffer[1024];
          while (in != nullptr && std::fgets(buffer, sizeof buffer, in) != nullptr) loaded += buffer;
          if (in != nullptr) std::fclose(in);
        }
      EXPECT_NE(loaded.find("calling init"), std::string::npos) << "the loader's trace was written";
      EXPECT_EQ(loaded.find("calling init: " + planted.string()), std::string::npos) << "another user's code ran";
    }
  }
  {
    // A folder's group once a second user has it as primary group.
    PrimaryGroupMate mate;
    if (!mate.GroupMade()) GTEST_SKIP() << mate.Why();
    ASSERT_EQ(::chown((root / "grouped").c_str(), 0, mate.Group()), 0);
    if (!mate.Join()) GTEST_SKIP() << mate.Why();
    EnvValue plugins("QT_PLUGIN_PATH", (root / "grouped").c_str());
    testing::internal::CaptureStderr();
    HostHoldLibraryEnvironment("pdfhost");
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::getenv("QT_PLUGIN_PATH"), nullptr) << said;
    EXPECT_NE(said.find("it is the primary group of user " + mate.Name()), std::string::npos) << said;
  }
}

// Every variable that names a folder or file a library reads is held to the
// rule before the libraries start: the home and the XDG folders at their
// top (another user's home gives way to the account's own, another user's
// XDG folder is unset, another user's entry of an XDG list is dropped), the
// files read (fontconfig's configuration, Qt's logging rules, the display's
// key) as regular files of this user or root, the folders read whole
// (fontconfig's configuration folders). What passes is kept as it was. Each
// refusal is named once; the program's own folders go on reading the values
// it started with.
TEST(HostFolders, LibrariesReadOnlyWhatNoOtherUserCanChange) {
  // The README lists every variable held, with its rule.
  std::string readme;
  if (FILE* in = std::fopen(ZV_SOURCE_DIR "/README.md", "r")) {
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;) readme.append(buffer, n);
    std::fclose(in);
  }
  for (const SLibraryVariable& variable : HostLibraryVariables())
    EXPECT_NE(readme.find(std::string("`") + variable.name + "`"), std::string::npos) << variable.name;
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give folders to other users";
  RootScratch scratch("zvlibenv");
  const fs::path& root = scratch.path();
  Folder(root / "theirs", kOther, 0755);
  Folder(root / "theirs" / "config", kOther, 0755);
  Folder(root / "mine", 0, 0755);
  Folder(root / "mine" / "config", 0, 0755);
  Folder(root / "mine" / "data", 0, 0755);
  File(root / "mine" / "fonts.conf", "<fontconfig/>\n", 0, 0644);
  File(root / "theirs" / "fonts.conf", "<fontconfig/>\n", kOther, 0644);
  File(root / "mine" / "rules.ini", "[Rules]\n", 0, 0644);
  ASSERT_EQ(::mkfifo((root / "mine" / "pipe.ini").c_str(), 0644), 0);
  File(root / "mine" / "confdir" / "a.conf", "<fontconfig/>\n", 0, 0644);
  File(root / "theirs" / "confdir" / "a.conf", "<fontconfig/>\n", kOther, 0644);
  const std::string home = std::getenv("HOME") != nullptr ? std::getenv("HOME") : "";
  const std::string mine = (root / "mine").string(), theirs = (root / "theirs").string();
  struct SCase {
    const char* name;
    std::string value;
    std::string held;   // the value the libraries get: "-" unset, "=" the value given, "$home" the account's home
    std::string named;  // the text said (empty: nothing)
  };
  const std::vector<SCase> cases = {
      {"HOME", theirs, "$home", "HOME: " + theirs + " is ignored: " + theirs + " (owner nobody)"},
      {"XDG_CONFIG_HOME", theirs + "/config", "-", "XDG_CONFIG_HOME: " + theirs + "/config is ignored: " + theirs},
      {"XDG_DATA_HOME", mine + "/data", "=", ""},
      {"XDG_CACHE_HOME", mine + "/not-yet", "=", ""},  // only root could make it there
      {"XDG_STATE_HOME", theirs + "/not-yet", "-", "XDG_STATE_HOME: " + theirs + "/not-yet is ignored: "},
      {"XDG_DATA_DIRS", mine + ":" + theirs + ":/usr/share", mine + ":/usr/share",
       "XDG_DATA_DIRS: " + theirs + " is ignored: " + theirs + " (owner nobody)"},
      {"FONTCONFIG_FILE", theirs + "/fonts.conf", "-",
       "FONTCONFIG_FILE: " + theirs + "/fonts.conf is ignored: " + theirs},
      {"FONTCONFIG_PATH", mine + "/confdir:" + theirs + "/confdir", mine + "/confdir",
       "FONTCONFIG_PATH: " + theirs + "/confdir is ignored"},
      {"QT_LOGGING_CONF", mine + "/pipe.ini", "-",
       "QT_LOGGING_CONF: " + mine + "/pipe.ini is ignored: " + mine +
           "/pipe.ini (owner root) is not used: it is not a regular file"},
      {"XAUTHORITY", mine + "/rules.ini", "=", ""},
      {"QT_QPA_PLATFORMTHEME", "gtk3", "-", "QT_QPA_PLATFORMTHEME: gtk3 is ignored: run as root"},
  };
  std::vector<std::unique_ptr<EnvValue>> values;
  for (const SCase& c : cases) values.push_back(std::make_unique<EnvValue>(c.name, c.value.c_str()));
  std::vector<std::string> said;
  testing::internal::CaptureStderr();
  HostHoldLibraryEnvironment("pdfhost", &said);
  const std::string printed = testing::internal::GetCapturedStderr();
  const std::string all = Lines(said);
  EXPECT_EQ(printed, all) << "each refusal is said once, on standard error";
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    const char* now = std::getenv(c.name);
    const std::string expected = c.held == "-"       ? "(unset)"
                                 : c.held == "$home" ? "/root"
                                 : c.held == "="     ? c.value
                                                     : c.held;
    EXPECT_EQ(now != nullptr ? std::string(now) : "(unset)", expected);
    const std::string start = std::string("pdfhost: ") + c.name + ":";
    if (c.named.empty()) {
      EXPECT_EQ(all.find(start), std::string::npos) << all;
    } else {
      EXPECT_NE(all.find("pdfhost: " + c.named), std::string::npos) << all;
      EXPECT_EQ(all.find(start, all.find(start) + 1), std::string::npos) << "named once: " << all;
    }
  }
  // The program's own folders read what it started with, and judge it themselves.
  EXPECT_EQ(HostAbsoluteEnv("XDG_CONFIG_HOME"), theirs + "/config");
  EXPECT_EQ(HostAbsoluteEnv("HOME"), theirs);
  EXPECT_EQ(HostSystemDataFolder(), mine);
  EXPECT_EQ(HostUserDataFolder(), mine + "/data");
}

// A FIFO among the fonts, in another user's home (as "su" without "-" leaves
// HOME) or in a folder of the home the user's own (fontconfig's folders are
// checked whole), never stops a run: another user's home gives way to the
// account's own, and a home whose font folders do not pass whole is not
// read by fontconfig at all; each is named and the run goes on.
TEST(HostFolders, AFifoAmongTheFontsOfAHomeDoesNotStopARun) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give folders to other users";
  RootScratch scratch("zvfonthome");
  const fs::path& root = scratch.path();
  Folder(root / "theirs", kOther, 0755);
  Folder(root / "theirs" / ".fonts", kOther, 0755);
  ASSERT_EQ(::mkfifo((root / "theirs" / ".fonts" / "Planted.ttf").c_str(), 0644), 0);
  ASSERT_EQ(::chown((root / "theirs" / ".fonts" / "Planted.ttf").c_str(), kOther, kOther), 0);
  Folder(root / "mine", 0, 0755);
  Folder(root / "mine" / "data" / "fonts", 0, 0755);
  ASSERT_EQ(::mkfifo((root / "mine" / "data" / "fonts" / "Planted.ttf").c_str(), 0644), 0);
  const std::string theirs = (root / "theirs").string(), mine = (root / "mine").string();
  Folder(root / "plugins", 0, 0755);
  const struct {
    const char* what;
    std::string home, dataHome;
    std::string said;
  } cases[] = {
      {"another user's home", theirs, "", "pdfhost: HOME: " + theirs + " is ignored: " + theirs + " (owner nobody)"},
      {"the user's own data folder", mine, mine + "/data",
       "pdfhost: fontconfig: " + mine + "/data/fonts is ignored: " + mine +
           "/data/fonts/Planted.ttf (owner root) is not used: it is a FIFO, not a file or folder (fontconfig reads "
           "no folder or file of the home)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string text;
    // fontconfig's own configuration of the machine, which reads the home's
    // font folders (the tests' configuration lists none).
    const int status = RunPdfhost({{"FONTCONFIG_FILE", nullptr},
                                   {"HOME", c.home.c_str()},
                                   {"XDG_DATA_HOME", c.dataHome.empty() ? nullptr : c.dataHome.c_str()},
                                   {"XDG_CONFIG_HOME", (root / "plugins").c_str()},
                                   {"XDG_CACHE_HOME", nullptr}},
                                  "--plugins " + (root / "plugins").string(), &text);
    EXPECT_EQ(status, 0) << text;
    EXPECT_NE(text.find(c.said), std::string::npos) << text;
  }
}
