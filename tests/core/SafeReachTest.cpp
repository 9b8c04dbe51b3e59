// Every place of the system that reaches a file (the writers, the settings'
// reads, writes and lock, copies, folders made, renames, removals, mode
// changes, temporary names, the check of code, the reader of bundle files
// and the settings beside the bundle) in one table, over the
// ways another user could steer it: a link in a folder that another user may
// write through an ACL entry or through a primary group the mode bits do not
// show, and a folder swapped with a link in a loop while the place works.
// None of them reaches the victim's folder. The plain cases still work: the
// user's own folder, a group's shared folder, the shared temporary folder
// and the user's own link in a sticky folder. "Writable by another user" is
// checked on its own over mode bits, ACL entries and primary groups.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "ScratchFolder.h"
#include "core/cabinet/ZvCab.h"
#include "core/cabinet/ZvCabValues.h"
#include "core/files/ZvFiles.h"
#include "core/glue/TextGlue.h"
#include "core/messages/MessageOutput.h"
#include "core/persist/ZvCabPersist.h"
#include "core/platform/ZvBundle.h"
#include "core/platform/ZvPlatformFiles.h"
#include "core/xml/ZvCabXML.h"
#include "host/api/HostCalls.h"
#include "host/files/SafeFiles.h"
#include "tests/core/EnglishMessages.h"
#include "tests/core/FullDiskCalls.h"
#include "tests/support/OtherWriters.h"

namespace fs = std::filesystem;

namespace {

constexpr uid_t kReachOther = 65534;

// The content every place that reads finds: a settings form with one key.
std::string ReachMarkedForm() {
  ZvCabPtr cab(ZvCabNewInner());
  ZvCabPutStringCopy(cab.get(), "mark", "here");
  return ZvCabToXMLString(cab.get());
}

// A place that reaches a file: the item name in the folder given (the
// settings: name.xml and their lock). Reads (and removals and mode
// changes) find the item there already. True when it says it reached it.
struct Reacher {
  const char* what;
  bool existing;  // works on an item that is there already
  bool code;      // held to the rule of code
  std::function<bool(const std::string& folder, const std::string& name)> reach;
};

bool ReachSetsPersist(SZvCabPersist* persist, const std::string& folder) {
  const std::string slashed = folder + "/";
  return ZvCabPersistSetDirectoryUtf8(persist, slashed.c_str(), slashed.c_str());
}

std::vector<Reacher> Reachers(const std::string& own) {
  const std::string copySource = own + "/copy-source";
  WriteWholeFile(copySource, "copied");
  return {
      {"the safe writer (Save as, pictures)", false, false,
       [](const std::string& folder, const std::string& name) {
         SSafeFileWrite write;
         if (SafeFileBegin(folder + "/" + name, &write) != 0) return false;
         if (SafeFileWriteAll(write.fd, "saved", 5) != 0) {
           SafeFileAbandon(&write);
           return false;
         }
         return SafeFileCommit(&write) == 0;
       }},
      {"a report", false, false,
       [](const std::string& folder, const std::string& name) {
         const SZvFileName file{folder + "/" + name};
         ZvOpenFilePtr open(OpenZvFileToWrite(&file, nullptr, 0));
         return open && ZvFileWriteBytes(open.get(), "report", 6) == 6 && CloseAndDestroyZvFile(open.release()) == 1;
       }},
      {"an XML export", false, false,
       [](const std::string& folder, const std::string& name) {
         ZvCabPtr cab(ZvCabNewInner());
         const SZvFileName file{folder + "/" + name};
         return WriteZvCabToXMLPZvFileName(cab.get(), &file, kZvfopenDefault, false);
       }},
      {"a file of the default file system", false, false,
       [](const std::string& folder, const std::string& name) {
         ASPathName path = ASFileSysCreatePathNameUtf8(nullptr, (folder + "/" + name).c_str());
         ASFile file = nullptr;
         const ASErrorCode opened = ASFileSysOpenFile(nullptr, path, ASFILE_WRITE | ASFILE_CREATE, &file);
         ASFileSysReleasePath(nullptr, path);
         if (opened != 0) return false;
         ASFileWrite(file, "written", 7);
         return ASFileClose(file) == 0;
       }},
      {"a temporary name beside a file", false, false,
       [](const std::string& folder, const std::string& name) {
         ASPathName sibling = ASFileSysCreatePathNameUtf8(nullptr, (folder + "/" + name).c_str());
         ASPathName temp = ASFileSysGetTempPathName(nullptr, sibling);
         ASFileSysReleasePath(nullptr, sibling);
         if (temp == nullptr) return false;
         ASFileSysReleasePath(nullptr, temp);
         return true;
       }},
      {"the settings' commit", false, false,
       [](const std::string& folder, const std::string& name) {
         ZvCabPersistPtr persist(NewZvCabPersist(name.c_str()));
         if (!ReachSetsPersist(persist.get(), folder)) return false;
         ZvCabPutInt(ZvCabPersistGetRoot(persist.get()), "changed", 1);
         return ZvCabPersistCommit(persist.get(), false);
       }},
      {"the settings' lock", false, false,
       [](const std::string& folder, const std::string& name) {
         ZvCabPersistPtr persist(NewZvCabPersist(name.c_str()));
         if (!ReachSetsPersist(persist.get(), folder)) return false;
         const bool locked = ZvCabPersistLock(persist.get());
         if (locked) ZvCabPersistUnlock(persist.get());
         return locked;
       }},
      {"a copy", false, false,
       [copySource](const std::string& folder, const std::string& name) {
         return CopyFileUtf8(copySource.c_str(), (folder + "/" + name).c_str(), 0, nullptr, 0) == 1;
       }},
      {"a folder", false, false,
       [](const std::string& folder, const std::string& name) {
         return CreateFolderUtf8((folder + "/" + name).c_str(), nullptr, 0) == 1;
       }},
      {"the user's folders with their parents", false, false,
       [](const std::string& folder, const std::string& name) {
         ZvCreateUserFolders(folder + "/" + name + "/below");
         return fs::is_directory(folder + "/" + name + "/below");
       }},
      {"a rename", false, false,
       [own](const std::string& folder, const std::string& name) {
         const std::string from = own + "/renamed-" + name;
         WriteWholeFile(from, "renamed");
         const SZvFileName source{from};
         const SZvFileName target{folder + "/" + name};
         const bool renamed = RenameFileByZvFileName(&source, &target) == 1;
         fs::remove(from);
         return renamed;
       }},
      {"the settings' read", true, false,
       [](const std::string& folder, const std::string& name) {
         ZvCabPersistPtr persist(NewZvCabPersist(name.c_str()));
         if (!ReachSetsPersist(persist.get(), folder)) return false;
         const char* mark = ZvCabGetString(ZvCabPersistGetRoot(persist.get()), "mark");
         return mark != nullptr && std::string(mark) == "here";
       }},
      {"a read of the system's own file", true, false,
       [](const std::string& folder, const std::string& name) {
         int error = 0;
         const SafeFileFd fd(SafeFileOpenTrustedRegular(folder + "/" + name + ".xml", O_RDONLY, &error));
         return fd.valid();
       }},
      {"a removal", true, false,
       [](const std::string& folder, const std::string& name) {
         const SZvFileName file{folder + "/" + name + ".xml"};
         return DeleteFileByZvFileName(&file) == 1;
       }},
      {"a mode change", true, false,
       [](const std::string& folder, const std::string& name) {
         return MacSetGroupWriteUtf8((folder + "/" + name + ".xml").c_str(), 1) == 1;
       }},
      {"the check of code", true, true,
       [](const std::string& folder, const std::string& name) {
         int error = 0;
         const SafeFileFd fd(SafeFileOpenTrusted(folder + "/" + name + ".xml", &error));
         return fd.valid();
       }},
      {"the reader of bundle files (messages, pictures, crop marks, manuals, Info.plist)", true, true,
       [](const std::string& folder, const std::string& name) {
         std::string bytes;
         return ZvBundleReadFile(folder + "/" + name + ".xml", &bytes) && bytes == ReachMarkedForm();
       }},
      {"the settings beside the bundle (the extra library, the system's page sizes)", true, true,
       [](const std::string& folder, const std::string& name) {
         const std::string saved = gPluginBundle;
         gPluginBundle = folder + "/Bundle";
         ZvCabPersistPtr persist(NewZvCabPersist(name.c_str()));
         const bool set = ZvCabPersistSetInstallDirectory(persist.get());
         gPluginBundle = saved;
         const char* mark = set ? ZvCabGetString(ZvCabPersistGetRoot(persist.get()), "mark") : nullptr;
         return mark != nullptr && std::string(mark) == "here";
       }},
  };
}

// What a folder holds: each name with its kind, mode and bytes, everything
// below it included.
std::map<std::string, std::string> ReachSnapshot(const std::string& folder) {
  std::map<std::string, std::string> items;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(folder, ec); it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    struct stat st {};
    if (::lstat(it->path().c_str(), &st) != 0) continue;
    std::string item = std::to_string(st.st_mode);
    if (S_ISREG(st.st_mode)) item += ":" + ReadWholeFile(it->path().string());
    items[it->path().string()] = item;
  }
  return items;
}

// The item every place that works on an existing one finds in the folder.
void ReachPutExisting(const std::string& folder, const std::string& name) {
  const std::string path = folder + "/" + name + ".xml";
  fs::remove(path);
  WriteWholeFile(path, ReachMarkedForm());
  ::chmod(path.c_str(), 0644);
}

// Swaps two names of a folder (a folder and a link) with RENAME_EXCHANGE in
// a loop, as another user's program would, until it goes out of scope.
class ReachSwapper {
 public:
  ReachSwapper(const std::string& folder, const std::string& a, const std::string& b)
      : fd_(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)), thread_([this, a, b] {
          while (!stop_.load()) {
            if (::renameat2(fd_, a.c_str(), fd_, b.c_str(), RENAME_EXCHANGE) == 0) swaps_.fetch_add(1);
          }
        }) {}
  ~ReachSwapper() {
    stop_.store(true);
    thread_.join();
    ::close(fd_);
  }
  ReachSwapper(const ReachSwapper&) = delete;
  ReachSwapper& operator=(const ReachSwapper&) = delete;
  long Swaps() const { return swaps_.load(); }

 private:
  int fd_;
  std::atomic<bool> stop_{false};
  std::atomic<long> swaps_{0};
  std::thread thread_;
};

// Runs every place on folder/NAME, where folder is a link to the victims'
// folder in a folder that another user may write in a way the mode bits do
// not show: each refuses, and the victims' folder is as it was.
void ExpectNoneReachesThroughTheLink(const std::string& what, const std::vector<Reacher>& reachers,
                                     const std::string& link, const std::string& victims) {
  int n = 0;
  for (const Reacher& reacher : reachers) {
    const std::string name = "item" + std::to_string(++n);
    if (reacher.existing) ReachPutExisting(victims, name);
    const auto before = ReachSnapshot(victims);
    bool reached = false;
    {
      StderrMessages quiet;
      reached = reacher.reach(link, name);
    }
    EXPECT_FALSE(reached) << what << ": " << reacher.what;
    EXPECT_EQ(ReachSnapshot(victims), before) << what << ": " << reacher.what;
  }
}

// A scratch folder with the places' own folder and a folder of root's that
// another user wants to reach (mode 0700).
struct ReachScratch {
  ScratchFolder dir;
  std::vector<Reacher> reachers;
  std::string victims;
  ReachScratch() {
    LoadEnglishMessagesForTest();
    fs::create_directories(dir / "own");
    reachers = Reachers(dir / "own");
    victims = dir / "victims";
    fs::create_directories(victims);
    ::chmod(victims.c_str(), 0700);
  }
};

}  // namespace

// A link the user's own (root's) program put in a folder, with another
// user allowed to write that folder by an ACL entry or by having the
// folder's group (the owner's own) as primary group: that user could have
// moved the link there, so no place follows it.
TEST(SafeReach, NoPlaceFollowsALinkInAFolderAnAclOrAPrimaryGroupLetsAnotherUserWrite) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give an ACL entry or make a user";
  ReachScratch scratch;
  const ScratchFolder& dir = scratch.dir;
  const std::vector<Reacher>& reachers = scratch.reachers;
  const std::string& victims = scratch.victims;
  const std::string holder = dir / "holder";
  fs::create_directories(holder);
  const std::string link = holder + "/d";
  ASSERT_EQ(::symlink(victims.c_str(), link.c_str()), 0);

  // Writable by uid 65534 through an ACL entry; the mode shows 0775 of
  // root's own group.
  ASSERT_EQ(::chmod(holder.c_str(), 0775), 0);
  if (!GiveAclWriter(holder, kReachOther)) GTEST_SKIP() << "the file system here takes no ACL";
  {
    int error = 0;
    const SafeFileFd fd(SafeFileOpenAny(holder, ESafeFileRule::kAny, O_PATH, &error));
    EXPECT_TRUE(SafeFileWritableByOthers(fd.get()));
  }
  ExpectNoneReachesThroughTheLink("an ACL writer", reachers, link, victims);

  // The same folder without the ACL, while a second user has the folder's
  // group as primary group.
  ASSERT_EQ(::removexattr(holder.c_str(), "system.posix_acl_access"), 0);
  ASSERT_EQ(::chmod(holder.c_str(), 0775), 0);
  PrimaryGroupMate mate;
  if (!mate.GroupMade()) GTEST_SKIP() << mate.Why();
  ASSERT_EQ(::chown(holder.c_str(), 0, mate.Group()), 0);
  if (!mate.Join()) GTEST_SKIP() << mate.Why();
  ExpectNoneReachesThroughTheLink("a user whose primary group is the folder's", reachers, link, victims);
}

// Another user's folder in a shared sticky folder, swapped with their link
// to a folder of root's in a loop (RENAME_EXCHANGE) while each place works
// on a name in it: whatever the moment, nothing lands in root's folder.
TEST(SafeReach, AFolderSwappedWithALinkMeanwhileNeverLeadsOutside) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give a folder and a link to another user";
  ReachScratch scratch;
  const ScratchFolder& dir = scratch.dir;
  const std::vector<Reacher>& reachers = scratch.reachers;
  const std::string& victims = scratch.victims;
  const std::string shared = dir / "shared";
  fs::create_directories(shared + "/d");
  ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
  ASSERT_EQ(::chown((shared + "/d").c_str(), kReachOther, kReachOther), 0);
  ASSERT_EQ(::chmod((shared + "/d").c_str(), 0777), 0);
  ASSERT_EQ(::symlink(victims.c_str(), (shared + "/l").c_str()), 0);
  ASSERT_EQ(::lchown((shared + "/l").c_str(), kReachOther, kReachOther), 0);
  constexpr int kRounds = 25;
  ReachSwapper swapper(shared, "d", "l");
  for (const Reacher& reacher : reachers) {
    for (int round = 0; round < kRounds; ++round) {
      const std::string name = "swap" + std::to_string(round);
      if (reacher.existing) ReachPutExisting(victims, name);
      const auto before = ReachSnapshot(victims);
      {
        StderrMessages quiet;
        reacher.reach(shared + "/d", name);
      }
      ASSERT_EQ(ReachSnapshot(victims), before) << reacher.what << ", round " << round;
    }
  }
  EXPECT_GT(swapper.Swaps(), 0);
}

// The plain places still work: the user's own folder, a group's shared
// folder (others may write it; code is not loaded from it), the shared
// temporary folder, and the user's own link in a sticky folder (only its
// owner may rename it there).
TEST(SafeReach, OwnFoldersGroupFoldersTheTemporaryFolderAndOwnLinksInStickyFoldersWork) {
  LoadEnglishMessagesForTest();
  ScratchFolder dir;
  fs::create_directories(dir / "own");
  const std::vector<Reacher> reachers = Reachers(dir / "own");
  const bool root = ::geteuid() == 0;
  struct Scene {
    std::string what;
    std::string folder;  // where the places reach
    std::string lands;   // where that is
    bool groupShared;
  };
  std::vector<Scene> scenes;
  fs::create_directories(dir / "mine");
  scenes.push_back({"the user's own folder", dir / "mine", dir / "mine", false});
  if (root) {
    // A group of several users (nobody's primary group) may write it.
    fs::create_directories(dir / "group");
    ASSERT_EQ(::chown((dir / "group").c_str(), 0, kReachOther), 0);
    ASSERT_EQ(::chmod((dir / "group").c_str(), 02775), 0);
    scenes.push_back({"a group's shared folder", dir / "group", dir / "group", true});
  }
  const std::string tmp = fs::temp_directory_path().string();
  scenes.push_back({"the shared temporary folder", tmp, tmp, false});
  fs::create_directories(dir / "sticky");
  ASSERT_EQ(::chmod((dir / "sticky").c_str(), 01777), 0);
  fs::create_directories(dir / "target");
  ASSERT_EQ(::symlink((dir / "target").c_str(), (dir / "sticky/d").c_str()), 0);
  scenes.push_back({"the user's own link in a sticky folder", dir / "sticky/d", dir / "target", false});

  const std::string prefix = "zvreach-" + std::to_string(::getpid()) + "-";
  for (const Scene& scene : scenes) {
    int n = 0;
    for (const Reacher& reacher : reachers) {
      const std::string name = prefix + std::to_string(++n);
      if (reacher.existing) ReachPutExisting(scene.lands, name);
      bool reached = false;
      {
        StderrMessages quiet;
        reached = reacher.reach(scene.folder, name);
      }
      EXPECT_EQ(reached, !(reacher.code && scene.groupShared)) << scene.what << ": " << reacher.what;
    }
    // What the places left in the shared temporary folder.
    if (scene.lands == tmp)
      for (const auto& entry : fs::directory_iterator(tmp))
        if (entry.path().filename().string().rfind(prefix, 0) == 0) fs::remove_all(entry.path());
  }
  // The temporary names beside a file are this system's own: none is left
  // in the shared folder.
  for (const auto& entry : fs::directory_iterator(dir / "mine"))
    if (entry.path().filename().string().rfind("zvhost-", 0) == 0) fs::remove(entry.path());
}

// "May another user write it?" counts every writer the system allows, and
// only those: all, a group with another member or another user's primary
// group, an ACL entry for another user or group under a mask that lets it
// write; not the owner, root, the owner's own group alone, or an entry the
// mask takes write from. A folder of code refused for it is named with its
// owner and the writer found: the ACL entry, the group and the user in it,
// a uid that has no account.
TEST(SafeReach, WritableByAnotherUserCountsModeBitsAclEntriesAndPrimaryGroups) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give items to other users and groups";
  LoadEnglishMessagesForTest();
  ScratchFolder dir;
  // A uid no account has.
  uid_t unknown = 4000001;
  while (::getpwuid(unknown) != nullptr) ++unknown;
  struct Case {
    const char* what;
    uid_t owner;
    gid_t group;
    mode_t mode;
    long aclUser;  // -1: no ACL; else the user the ACL entry names
    std::uint16_t mask;
    bool writable;
    std::string said;  // the refusal of the folder as code, after its name
  } const cases[] = {
      {"the owner's alone", 0, 0, 0755, -1, 7, false, ""},
      {"all may write", 0, 0, 0757, -1, 7, true, " (owner root) is not used: every user may write it"},
      {"root's own group may write", 0, 0, 0775, -1, 7, false, ""},
      {"a group whose member is another's primary group", 0, kReachOther, 0775, -1, 7, true,
       " (owner root) is not used: group nogroup may write it, and it is the primary group of user "},
      {"an ACL entry of another user", 0, 0, 0775, static_cast<long>(kReachOther), 7, true,
       " (owner root) is not used: user nobody may write it (an ACL entry)"},
      {"an ACL entry of a uid without an account", 0, 0, 0775, static_cast<long>(unknown), 7, true,
       " (owner root) is not used: uid " + std::to_string(unknown) +
           ", which has no account, may write it (an ACL entry)"},
      {"an ACL entry of another user under a mask without write", 0, 0, 0755, static_cast<long>(kReachOther), 5, false,
       ""},
      {"an ACL entry of root", kReachOther, kReachOther, 0775, 0, 7, false,
       " (owner nobody) is not used: it is neither this user's nor root's"},
  };
  for (const Case& c : cases) {
    const std::string item = dir / "item";
    fs::remove_all(item);
    fs::create_directories(item);
    ASSERT_EQ(::chown(item.c_str(), c.owner, c.group), 0) << c.what;
    ASSERT_EQ(::chmod(item.c_str(), c.mode), 0) << c.what;
    if (c.aclUser >= 0 && !GiveAclWriter(item, static_cast<uid_t>(c.aclUser), c.mask))
      GTEST_SKIP() << "the file system here takes no ACL";
    const SafeFileFd held(::open(item.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    const SafeFileFd readable(::open(item.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    EXPECT_EQ(SafeFileWritableByOthers(held.get()), c.writable) << c.what << " (O_PATH)";
    EXPECT_EQ(SafeFileWritableByOthers(readable.get()), c.writable) << c.what;
    SSafeFolder code;
    const int refused = SafeFileOpenFolder(item, ESafeFileRule::kCode, &code);
    if (c.said.empty()) {
      EXPECT_EQ(refused, 0) << c.what << ": " << SafeFileErrorText(refused);
    } else {
      // The refusal names the writer found (another user whose primary group
      // it is may be any of those the system has).
      EXPECT_EQ(SafeFileErrorText(refused).rfind(item + c.said, 0), 0u) << SafeFileErrorText(refused) << "\n" << c.what;
    }
  }

  // A group no other user is in, once another user has it as primary group,
  // and once another user is on its member list.
  const std::string item = dir / "grouped";
  fs::create_directories(item);
  PrimaryGroupMate mate;
  if (!mate.GroupMade()) GTEST_SKIP() << mate.Why();
  ASSERT_EQ(::chown(item.c_str(), 0, mate.Group()), 0);
  ASSERT_EQ(::chmod(item.c_str(), 0775), 0);
  const SafeFileFd held(::open(item.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  EXPECT_FALSE(SafeFileWritableByOthers(held.get())) << "a group without members";
  const std::string groupName = ::getgrgid(mate.Group())->gr_name;
  SSafeFolder code;
  if (mate.AddMember("nobody")) {
    EXPECT_TRUE(SafeFileWritableByOthers(held.get())) << "nobody is on the group's list";
    EXPECT_EQ(SafeFileErrorText(SafeFileOpenFolder(item, ESafeFileRule::kCode, &code)),
              item + " (owner root) is not used: group " + groupName + " may write it, and user nobody is in it");
    ASSERT_TRUE(mate.RemoveMember("nobody"));
  }
  if (!mate.Join()) GTEST_SKIP() << mate.Why();
  EXPECT_TRUE(SafeFileWritableByOthers(held.get())) << mate.Name() << " has the folder's group";
  EXPECT_EQ(SafeFileErrorText(SafeFileOpenFolder(item, ESafeFileRule::kCode, &code)),
            item + " (owner root) is not used: group " + groupName +
                " may write it, and it is the primary group of user " + mate.Name());
}
