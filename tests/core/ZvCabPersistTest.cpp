// Tests of persistent cabinets on a scratch settings folder: loading order,
// the safe commit and its backups, failures that must change nothing, two
// processes committing at once, open writes, sync mode and dated backups.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>
#include <string>
#include <fcntl.h>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/cabinet/ZvCab.h"
#include "core/messages/MessageOutput.h"
#include "core/persist/ZvCabPersist.h"
#include "core/platform/ZvBundle.h"
#include "core/xml/ZvCabXML.h"
#include "host/api/HostCalls.h"
#include "host/files/SafeFiles.h"
#include "tests/core/CabinetTestSupport.h"
#include "tests/core/EnglishMessages.h"
#include "tests/core/FullDiskCalls.h"
#include "tests/core/ScratchFolder.h"
#include "tests/support/AtOnce.h"

namespace fs = std::filesystem;

namespace {

// Points the XDG folders at a scratch folder for the length of a test.
class PersistTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME"}) {
      const char* value = std::getenv(name);
      saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }
    ::setenv("XDG_CONFIG_HOME", (scratch_ / "config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (scratch_ / "data").c_str(), 1);
    fs::create_directories(scratch_ / "config");
    fs::create_directories(scratch_ / "data");
    settings_ = scratch_ / "config/Velmar/Preferences/";
  }
  void TearDown() override {
    for (const auto& [name, value] : saved_) {
      if (value) ::setenv(name.c_str(), value->c_str(), 1);
      else ::unsetenv(name.c_str());
    }
  }

  // A persist in the user's settings folder.
  ZvCabPersistPtr Open(const char* name) {
    ZvCabPersistPtr persist(NewZvCabPersist(name));
    EXPECT_TRUE(ZvCabPersistSetWriteableDirectory(persist.get()));
    return persist;
  }

  static std::string Backup(const std::string& folder, const char* name) {
    const std::time_t now = std::time(nullptr);
    struct tm utc;
    gmtime_r(&now, &utc);
    return folder + name + " backup" + std::to_string(utc.tm_wday) + ".xml";
  }

  static std::string FormWithInt(const char* key, int value) {
    ZvCabPtr cab(ZvCabNewInner());
    ZvCabPutInt(cab.get(), key, value);
    return ZvCabToXMLString(cab.get());
  }

  static std::string FormWithIntAndText(const char* key, int value, const char* textKey, off_t textBytes) {
    ZvCabPtr cab(ZvCabNewInner());
    ZvCabPutInt(cab.get(), key, value);
    ZvCabPutStringCopy(cab.get(), textKey, std::string(static_cast<std::size_t>(textBytes), 'x').c_str());
    return ZvCabToXMLString(cab.get());
  }

  // The files of a folder, not counting the lock files beside the stores.
  static int FilesIn(const std::string& folder) {
    int count = 0;
    for (const auto& entry : fs::directory_iterator(folder))
      if (entry.path().extension() != ".lock") ++count;
    return count;
  }

  ScratchFolder scratch_;
  std::string settings_;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// The names in a folder that contain a text.
std::vector<std::string> NamesWith(const std::string& folder, const std::string& part) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.find(part) != std::string::npos) names.push_back(name);
  }
  return names;
}

// A well-formed form of that many entries without names (N=""), which the
// reader numbers as it stores them.
std::string AnonymousEntries(int count) {
  std::string form = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<RIZOVUREZ><ITEMS>\n";
  for (int i = 0; i < count; ++i) form += "<I N=\"\">0</I>\n";
  return form + "</ITEMS></RIZOVUREZ>\n";
}

// A form of one entry whose key path has that many parts.
std::string KeyOfParts(int parts) {
  std::string key = "a";
  for (int i = 1; i < parts; ++i) key += ":a";
  return "<RIZOVUREZ><ITEMS><I N=\"" + key + "\">1</I></ITEMS></RIZOVUREZ>";
}

// A form of that many keys of ten parts each, every part a name of its own.
std::string TenPartKeys(std::size_t keys) {
  std::string form = "<RIZOVUREZ><ITEMS>\n";
  for (std::size_t k = 0; k < keys; ++k) {
    std::string key;
    for (int part = 0; part < 10; ++part) key += (part ? ":p" : "p") + std::to_string(k * 10 + part);
    form += "<I N=\"" + key + "\">1</I>\n";
  }
  return form + "</ITEMS></RIZOVUREZ>";
}

// A form within every limit of the reader whose written form, with the
// indentation of its levels, is longer than a file the reader takes: 200,000
// entries 99 levels deep take 200 blanks each once written.
std::string WrittenLongerThanTheLimit() {
  std::string chain, close;
  for (int level = 0; level < 98; ++level) {
    chain += "<DICT N=\"d\"><ITEMS>";
    close += "</ITEMS></DICT>";
  }
  std::string entries;
  for (int e = 0; e < 100; ++e) entries += "<I N=\"" + std::to_string(e) + "\">1</I>";
  std::string form = "<RIZOVUREZ><ITEMS>" + chain;
  for (int d = 0; d < 2000; ++d) form += "<DICT N=\"" + std::to_string(d) + "\"><ITEMS>" + entries + "</ITEMS></DICT>";
  return form + close + "</ITEMS></RIZOVUREZ>";
}

void SetModified(const std::string& path, std::time_t when) {
  struct timespec times[2] = {{when, 0}, {when, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}
}  // namespace

TEST_F(PersistTest, FirstCommitCreatesTheFileAndSecondKeepsTheDaysBackup) {
  ZvCabPersistPtr persist = Open("Prefs");
  EXPECT_EQ(ZvCabPersistOldNameUsed(persist.get()), nullptr);
  EXPECT_EQ(ZvCabNumEntries(ZvCabPersistGetRoot(persist.get())), 0);
  struct stat info;
  ASSERT_EQ(::stat(settings_.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0077, 0u) << "the settings folder is the user's own";

  ZvCabPutInt(ZvCabPersistGetRoot(persist.get()), "v", 1);
  ASSERT_TRUE(ZvCabPersistCommit(persist.get(), false));
  const std::string main = settings_ + "Prefs.xml";
  EXPECT_EQ(ReadWholeFile(main), FormWithInt("v", 1));
  EXPECT_TRUE(XmllintAccepts(main));
  EXPECT_FALSE(fs::exists(Backup(settings_, "Prefs")));

  ZvCabPutInt(ZvCabPersistGetRoot(persist.get()), "v", 2);
  ASSERT_TRUE(ZvCabPersistCommit(persist.get(), false));
  EXPECT_EQ(ReadWholeFile(main), FormWithInt("v", 2));
  EXPECT_EQ(ReadWholeFile(Backup(settings_, "Prefs")), FormWithInt("v", 1));
  EXPECT_TRUE(XmllintAccepts(Backup(settings_, "Prefs")));
  EXPECT_EQ(FilesIn(settings_), 2) << "no temporary file is left behind";

  // Automatic mode off: a commit asked only when automatic does nothing.
  ZvCabPutInt(ZvCabPersistGetRoot(persist.get()), "v", 3);
  EXPECT_TRUE(ZvCabPersistCommit(persist.get(), true));
  EXPECT_EQ(ReadWholeFile(main), FormWithInt("v", 2));

  // A new persist of the same name loads the file.
  ZvCabPersistPtr again = Open("Prefs");
  EXPECT_EQ(ZvCabGetInt(ZvCabPersistGetRoot(again.get()), "v", 0), 2);
}

TEST_F(PersistTest, ACommitOfWhatTheFileHoldsWritesNothingButEveryChangeIsWritten) {
  ZvCabPersistPtr persist = Open("Prefs");
  SZvCab* root = ZvCabPersistGetRoot(persist.get());
  const std::string main = settings_ + "Prefs.xml";
  const std::string backup = Backup(settings_, "Prefs");
  auto inode = [](const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_ino : ino_t{0};
  };
  ZvCabPutInt(root, "v", 1);
  ASSERT_TRUE(ZvCabPersistCommit(persist.get(), false));
  ZvCabPutInt(root, "v", 2);
  ASSERT_TRUE(ZvCabPersistCommit(persist.get(), false));
  const ino_t written = inode(main);

  // The same content again: the file is not replaced and the day's backup
  // keeps the content before it.
  ASSERT_TRUE(ZvCabPersistCommit(persist.get(), false));
  EXPECT_EQ(inode(main), written);
  EXPECT_EQ(ReadWholeFile(backup), FormWithInt("v", 1));
  // The same, stored anew through an open write.
  ZvCabPtr sub(ZvCabNewInner());
  ZvCabPutInt(sub.get(), "w", 7);
  ASSERT_TRUE(ZvCabPersistReplaceCab(persist.get(), "sub", sub.get(), true));
  const ino_t withSub = inode(main);
  EXPECT_NE(withSub, written);
  ASSERT_TRUE(ZvCabPersistReplaceCab(persist.get(), "sub", sub.get(), true));
  EXPECT_EQ(inode(main), withSub);
  EXPECT_EQ(ReadWholeFile(backup), FormWithInt("v", 2));

  // Every change is written; a failed commit leaves the next one to write.
  ZvCabPutInt(root, "v", 3);
  {
    FaultyCalls faulty(FullDiskCalls()[0].calls);
    EXPECT_FALSE(ZvCabPersistCommit(persist.get(), false));
  }
  ASSERT_TRUE(ZvCabPersistCommit(persist.get(), false));
  EXPECT_EQ(ReadWholeFile(main), ZvCabToXMLString(root));
  EXPECT_EQ(ZvCabGetInt(ZvCabPersistGetRoot(Open("Prefs").get()), "v", 0), 3);

  // A file that is gone, or that another program replaced, is written again
  // (the other program's content kept where this persist changed nothing).
  ::unlink(main.c_str());
  ASSERT_TRUE(ZvCabPersistCommit(persist.get(), false));
  EXPECT_EQ(ReadWholeFile(main), ZvCabToXMLString(root));
  WriteWholeFile(main, FormWithInt("v", 9));
  ASSERT_TRUE(ZvCabPersistCommit(persist.get(), false));
  EXPECT_EQ(ReadWholeFile(main), FormWithInt("v", 9));
  EXPECT_EQ(ZvCabGetInt(ZvCabPersistGetRoot(persist.get()), "v", 0), 9);
}

TEST_F(PersistTest, DamagedMainFileLoadsTheNewestBackup) {
  fs::create_directories(settings_);
  WriteWholeFile(settings_ + "Prefs.xml", "<RIZOVUREZ><ITEMS><I N='v'>");  // cut short
  WriteWholeFile(settings_ + "Prefs backup1.xml", FormWithInt("v", 1));
  WriteWholeFile(settings_ + "Prefs backup3.xml", FormWithInt("v", 3));
  WriteWholeFile(settings_ + "Prefs backup5.xml", "damaged too");
  const std::time_t now = std::time(nullptr);
  SetModified(settings_ + "Prefs backup1.xml", now - 1000);
  SetModified(settings_ + "Prefs backup3.xml", now - 2000);
  SetModified(settings_ + "Prefs backup5.xml", now - 10);
  {
    ZvCabPersistPtr persist = Open("Prefs");
    EXPECT_EQ(ZvCabGetInt(ZvCabPersistGetRoot(persist.get()), "v", 0), 1);
    ASSERT_NE(ZvCabPersistOldNameUsed(persist.get()), nullptr);
    EXPECT_EQ(std::string(ZvCabPersistOldNameUsed(persist.get())), settings_ + "Prefs backup1.xml");
  }
  SetModified(settings_ + "Prefs backup3.xml", now - 100);
  ZvCabPersistPtr persist = Open("Prefs");
  EXPECT_EQ(ZvCabGetInt(ZvCabPersistGetRoot(persist.get()), "v", 0), 3);
}

TEST_F(PersistTest, EachDamagedFormIsSetAsideAndNeverBecomesABackup) {
  const std::string good = FormWithInt("v", 1);
  // Six elements whose keys have a path part longer than the store takes:
  // one report for the file, which names the first of them.
  const std::string longPart(600, 'k');
  std::string longKeys = "<RIZOVUREZ><ITEMS>";
  for (const char* element : {"I", "U", "F", "B", "I64", "U64"})
    longKeys += std::string("<") + element + " N=\"" + longPart + ":x\">1</" + element + ">";
  longKeys += "</ITEMS></RIZOVUREZ>";
  struct Case {
    const char* what;
    std::string bytes;
    std::string names = {};  // what the report names besides the file
  } cases[] = {
      {"cut short", good.substr(0, good.size() / 2)},
      {"empty", ""},
      {"junk", std::string("\x00\x13junk\xFF\xFE<<>>", 13)},
      {"bad UTF-16", std::string("\xFE\xFF\xD8\x00\x00<\xDC", 7)},
      {"unreadable value", "<RIZOVUREZ><ITEMS><I N=\"v\">seven</I></ITEMS></RIZOVUREZ>"},
      {"well formed, one value over the size limit", FormWithIntAndText("v", 3, "huge", kZvCabPersistMaxFileBytes)},
      {"keys with over-long path parts", longKeys, "<I N=\"" + longPart.substr(0, 60) + "...\">"},
      {"70,000 entries without names, more numbers than the table of names holds", AnonymousEntries(70000),
       "The file would add"},
      {"a key of 5,000 parts", KeyOfParts(5000), "which would nest cabinets 4999 deep"},
      {"a key of 20,000 parts", KeyOfParts(20000), "which would nest cabinets 19999 deep"},
      {"keys of ten parts, more names than a file may add", TenPartKeys(kZvCabXMLMaxNewNames / 10 + 1),
       "The file would add " + std::to_string((kZvCabXMLMaxNewNames / 10 + 1) * 10)},
      {"a form whose written form would pass the size limit", WrittenLongerThanTheLimit(),
       "It could not be saved again as it is: it would be "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(settings_);
    fs::create_directories(settings_);
    const std::string main = settings_ + "Prefs.xml";
    const std::string backup = Backup(settings_, "Prefs");
    WriteWholeFile(main, c.bytes);
    WriteWholeFile(backup, good);  // today's backup, the one a commit would replace
    {
      ReportCollector messages;
      LoadEnglishMessagesForTest();
      ZvCabPersistPtr persist = Open("Prefs");
      EXPECT_EQ(ZvCabGetInt(ZvCabPersistGetRoot(persist.get()), "v", 0), 1);
      const std::vector<std::string>& texts = messages.reports;
      ASSERT_EQ(texts.size(), 1u);
      EXPECT_NE(texts[0].find("\"" + main + "\" was damaged"), std::string::npos) << texts[0];
      EXPECT_NE(texts[0].find("\"" + backup + "\" was loaded"), std::string::npos) << texts[0];
      EXPECT_NE(texts[0].find(c.names), std::string::npos) << texts[0];
      ZvCabPutInt(ZvCabPersistGetRoot(persist.get()), "v", 2);
      ASSERT_TRUE(ZvCabPersistCommit(persist.get(), false));
    }
    EXPECT_EQ(ReadWholeFile(backup), good) << "the good backup is kept";
    EXPECT_EQ(ReadWholeFile(main), FormWithInt("v", 2));
    const std::vector<std::string> aside = NamesWith(settings_, "damaged");
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(ReadWholeFile(settings_ + aside[0]), c.bytes) << "the damaged file is kept as it was";
    // Loading again finds the good file: no further message.
    ReportCollector messages;
    LoadEnglishMessagesForTest();
    ZvCabPersistPtr again = Open("Prefs");
    EXPECT_EQ(ZvCabGetInt(ZvCabPersistGetRoot(again.get()), "v", 0), 2);
    EXPECT_TRUE(messages.reports.empty());
  }
}

TEST_F(PersistTest, ADamagedFileWithoutGoodBackupGivesDefaultsAndKeepsEveryFile) {
  fs::create_directories(settings_);
  const std::string main = settings_ + "Prefs.xml";
  // An earlier damaged file set aside this very second keeps its name.
  WriteWholeFile(main, "<RIZOVUREZ><ITEMS>");
  WriteWholeFile(settings_ + "Prefs backup2.xml", "junk");
  {
    ReportCollector messages;
    LoadEnglishMessagesForTest();
    ZvCabPersistPtr persist = Open("Prefs");
    EXPECT_EQ(ZvCabNumEntries(ZvCabPersistGetRoot(persist.get())), 0);
    ASSERT_EQ(messages.reports.size(), 1u);
    EXPECT_NE(messages.reports[0].find("default settings"), std::string::npos) << messages.reports[0];
  }
  WriteWholeFile(main, "second damaged");
  { ZvCabPersistPtr persist = Open("Prefs"); }
  EXPECT_EQ(NamesWith(settings_, "damaged").size(), 2u) << "a second damaged file never replaces the first";
  EXPECT_EQ(ReadWholeFile(settings_ + "Prefs backup2.xml"), "junk");

  // A main file damaged by someone else after the load is set aside by the
  // commit instead of becoming the day's backup.
  WriteWholeFile(Backup(settings_, "Prefs"), FormWithInt("v", 1));
  ZvCabPersistPtr persist = Open("Prefs");
  WriteWholeFile(main, "<RIZOVUREZ>");
  ZvCabPutInt(ZvCabPersistGetRoot(persist.get()), "v", 3);
  ASSERT_TRUE(ZvCabPersistCommit(persist.get(), false));
  EXPECT_EQ(ReadWholeFile(Backup(settings_, "Prefs")), FormWithInt("v", 1));
  EXPECT_EQ(NamesWith(settings_, "damaged").size(), 3u);
  EXPECT_EQ(NamesWith(settings_, ".zvhost-save-").size(), 0u);
  EXPECT_EQ(NamesWith(settings_, ".old").size(), 0u);
}

TEST_F(PersistTest, OldNamesLoadWhenNothingElseDoes) {
  const std::string oldFolder = scratch_ / "config/Velmar/";
  fs::create_directories(oldFolder);
  WriteWholeFile(oldFolder + "Old Prefs.xml", FormWithInt("v", 7));
  {
    ZvCabPersistPtr persist(NewZvCabPersist("Prefs"));
    ZvCabPersistSetOldName(persist.get(), "Old Prefs", kZvCabPersistOldNameInOldFolder);
    ZvCabPersistSetOldName(persist.get(), "Missing", kZvCabPersistOldNameInFolder);  // tried first
    ASSERT_TRUE(ZvCabPersistSetWriteableDirectory(persist.get()));
    EXPECT_EQ(ZvCabGetInt(ZvCabPersistGetRoot(persist.get()), "v", 0), 7);
    ASSERT_NE(ZvCabPersistOldNameUsed(persist.get()), nullptr);
    EXPECT_STREQ(ZvCabPersistOldNameUsed(persist.get()), "Old Prefs");
    ASSERT_EQ(persist->oldNames.size(), 1u);  // the one that failed is dropped
    ASSERT_TRUE(ZvCabPersistCommit(persist.get(), false));
  }
  // Once the file exists under the new name, the old one is no longer read.
  WriteWholeFile(oldFolder + "Old Prefs.xml", FormWithInt("v", 8));
  ZvCabPersistPtr persist(NewZvCabPersist("Prefs"));
  ZvCabPersistSetOldName(persist.get(), "Old Prefs", kZvCabPersistOldNameInOldFolder);
  ASSERT_TRUE(ZvCabPersistSetWriteableDirectory(persist.get()));
  EXPECT_EQ(ZvCabGetInt(ZvCabPersistGetRoot(persist.get()), "v", 0), 7);
  EXPECT_EQ(ZvCabPersistOldNameUsed(persist.get()), nullptr);
}

TEST_F(PersistTest, ADamagedFileWithoutBackupsLoadsAnOldName) {
  const std::string oldFolder = scratch_ / "config/Velmar/";
  fs::create_directories(settings_);
  WriteWholeFile(settings_ + "Prefs.xml", "<RIZOVUREZ><ITEMS>");
  WriteWholeFile(oldFolder + "Old Prefs.xml", FormWithInt("v", 7));
  ReportCollector messages;
  LoadEnglishMessagesForTest();
  ZvCabPersistPtr persist(NewZvCabPersist("Prefs"));
  ZvCabPersistSetOldName(persist.get(), "Old Prefs", kZvCabPersistOldNameInOldFolder);
  ASSERT_TRUE(ZvCabPersistSetWriteableDirectory(persist.get()));
  EXPECT_EQ(ZvCabGetInt(ZvCabPersistGetRoot(persist.get()), "v", 0), 7);
  ASSERT_NE(ZvCabPersistOldNameUsed(persist.get()), nullptr);
  EXPECT_STREQ(ZvCabPersistOldNameUsed(persist.get()), "Old Prefs");
  ASSERT_EQ(messages.reports.size(), 1u);
  EXPECT_NE(messages.reports[0].find(oldFolder + "Old Prefs.xml"), std::string::npos) << messages.reports[0];
  EXPECT_EQ(NamesWith(settings_, "damaged").size(), 1u);
}

TEST_F(PersistTest, FailedCommitChangesNothing) {
  // The write of the temporary file, its sync or its close fails (as on a
  // full disk), also for root, who may write everywhere.
  fs::create_directories(settings_);
  const std::string main = settings_ + "Prefs.xml";
  const std::string backup = Backup(settings_, "Prefs");
  WriteWholeFile(main, FormWithInt("v", 1));
  WriteWholeFile(backup, FormWithInt("v", 0));
  ZvCabPersistPtr persist = Open("Prefs");
  ASSERT_EQ(ZvCabGetInt(ZvCabPersistGetRoot(persist.get()), "v", 0), 1);
  ZvCabPutInt(ZvCabPersistGetRoot(persist.get()), "v", 2);
  for (const Failing& failing : FullDiskCalls()) {
    FaultyCalls faulty(failing.calls);
    EXPECT_FALSE(ZvCabPersistCommit(persist.get(), false)) << failing.what;
    EXPECT_NE(persist->lastError.find("disk is full"), std::string::npos) << failing.what << ": " << persist->lastError;
    EXPECT_EQ(ReadWholeFile(main), FormWithInt("v", 1)) << failing.what;
    EXPECT_EQ(ReadWholeFile(backup), FormWithInt("v", 0)) << failing.what;
    EXPECT_EQ(FilesIn(settings_), 2) << failing.what;
  }

  // A folder that cannot exist (its parent is a regular file).
  WriteWholeFile(scratch_ / "plain", "x");
  ZvCabPersistPtr blocked(NewZvCabPersist("Prefs"));
  ASSERT_TRUE(ZvCabPersistSetDirectoryUtf8(blocked.get(), (scratch_ / "plain/folder").c_str(), nullptr));
  ZvCabPutInt(ZvCabPersistGetRoot(blocked.get()), "v", 1);
  EXPECT_FALSE(ZvCabPersistCommit(blocked.get(), false));

  // Without a folder nothing can be written.
  ZvCabPersistPtr nowhere(NewZvCabPersist("Prefs"));
  EXPECT_FALSE(ZvCabPersistCommit(nowhere.get(), false));
  EXPECT_FALSE(ZvCabPersistSetDirectoryUtf8(nowhere.get(), "", nullptr));
  EXPECT_FALSE(ZvCabPersistCommit(nowhere.get(), false));
}

TEST_F(PersistTest, FullDiskDuringTheWriteChangesNothing) {
  // A file-size limit makes the write of the temporary file fail part way, as
  // a full disk would; it binds root too. The commit runs in a child process
  // so that the limit stays there.
  {
    ZvCabPersistPtr persist = Open("Prefs");
    ZvCabPutInt(ZvCabPersistGetRoot(persist.get()), "v", 1);
    ASSERT_TRUE(ZvCabPersistCommit(persist.get(), false));
    ZvCabPutInt(ZvCabPersistGetRoot(persist.get()), "v", 2);
    ASSERT_TRUE(ZvCabPersistCommit(persist.get(), false));
  }
  const std::string main = settings_ + "Prefs.xml";
  const std::string backup = Backup(settings_, "Prefs");
  const std::string mainBefore = ReadWholeFile(main);
  const std::string backupBefore = ReadWholeFile(backup);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ZvCabPersistPtr persist = Open("Prefs");
    ZvCabPutStringCopy(ZvCabPersistGetRoot(persist.get()), "big", std::string(100000, 'b').c_str());
    ::signal(SIGXFSZ, SIG_IGN);
    const struct rlimit limit = {4096, 4096};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    ::_exit(ZvCabPersistCommit(persist.get(), false) ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the commit must answer false";
  EXPECT_EQ(ReadWholeFile(main), mainBefore);
  EXPECT_EQ(ReadWholeFile(backup), backupBefore);
  EXPECT_EQ(FilesIn(settings_), 2);
}

TEST_F(PersistTest, TwoProcessesCommittingNeverLeaveAnUnreadableFile) {
  {
    ZvCabPersistPtr first = Open("Shared");
    ASSERT_TRUE(ZvCabPersistCommit(first.get(), false));
  }
  const std::string main = settings_ + "Shared.xml";
  auto worker = [&](int id) {
    ZvCabPersistPtr persist = Open("Shared");
    int failures = 0;
    for (int i = 0; i < 150; ++i) {
      SZvCab* root = ZvCabPersistGetRoot(persist.get());
      ZvCabPutInt(root, ("writer" + std::to_string(id)).c_str(), i);
      ZvCabPutStringCopy(root, "padding", std::string(2000 + i * 7, 'p').c_str());
      if (!ZvCabPersistCommit(persist.get(), false)) ++failures;
      const SZvFileName mainName{main};
      ZvCabPtr read(ZvCabReadFromZvFileName(&mainName, kZvfopenDefault, nullptr));
      if (!read) ++failures;
    }
    return failures;
  };
  pid_t children[2];
  for (int id = 0; id < 2; ++id) {
    children[id] = ::fork();
    ASSERT_GE(children[id], 0);
    if (children[id] == 0) ::_exit(worker(id) == 0 ? 0 : 1);
  }
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a commit failed or the file was unreadable";
  }
  EXPECT_TRUE(XmllintAccepts(main));
  EXPECT_EQ(FilesIn(settings_), 2);
}

TEST_F(PersistTest, OpenWritesAreSharedAndCounted) {
  ZvCabPersistPtr persist = Open("Prefs");
  ZvCabPersistSetAutoCommitMode(persist.get(), true);
  SZvCab* first = ZvCabPersistStartCabWrite(persist.get(), "Last:General");
  SZvCab* second = ZvCabPersistStartCabWrite(persist.get(), "Last:General");
  ASSERT_EQ(first, second);
  EXPECT_EQ(ZvCabGetInt(first, "Velm_GlobalCabMaint:UseCount", 0), 2);
  ZvCabPutInt(first, "pages", 4);
  ZvCabPersistEndStoreCabWrite(persist.get(), "Last:General", first);
  EXPECT_EQ(ZvCabGetInt(second, "Velm_GlobalCabMaint:UseCount", 0), 1);
  ZvCabPtr stored(ZvCabPersistGetCabRead(persist.get(), "Last:General"));
  ASSERT_TRUE(stored);
  EXPECT_EQ(ZvCabGetInt(stored.get(), "pages", 0), 4);
  const std::string file = ReadWholeFile(settings_ + "Prefs.xml");
  EXPECT_NE(file.find("<I N='pages'>4</I>"), std::string::npos);
  EXPECT_EQ(file.find("UseCount"), std::string::npos);
  EXPECT_EQ(file.find("Velm_GlobalCabMaint"), std::string::npos);
  ZvCabPutInt(second, "pages", 5);
  ZvCabPersistEndStoreCabWrite(persist.get(), "Last:General", second);  // stored again, then freed
  EXPECT_TRUE(persist->writes.empty());
  EXPECT_TRUE(ZvCabPersistExists(persist.get(), "Last:General"));
  ZvCabPtr again(ZvCabPersistGetCabRead(persist.get(), "Last:General"));
  EXPECT_EQ(ZvCabGetInt(again.get(), "pages", 0), 5);

  // A discard while another holder keeps the write withdraws it.
  SZvCab* keeper = ZvCabPersistStartCabWrite(persist.get(), "Last:General");
  SZvCab* quitter = ZvCabPersistStartCabWrite(persist.get(), "Last:General");
  ZvCabPutInt(quitter, "pages", 99);
  ZvCabPersistEndDiscardCabWrite(persist.get(), "Last:General", quitter);
  SZvCab* fresh = ZvCabPersistStartCabWrite(persist.get(), "Last:General");
  EXPECT_NE(fresh, keeper);
  EXPECT_EQ(ZvCabGetInt(fresh, "pages", 0), 5);  // read again from the stored content
  ZvCabPersistEndDiscardCabWrite(persist.get(), "Last:General", fresh);
  ZvCabPersistEndStoreCabWrite(persist.get(), "Last:General", keeper);  // reaches nothing, frees it
  ZvCabPtr last(ZvCabPersistGetCabRead(persist.get(), "Last:General"));
  EXPECT_EQ(ZvCabGetInt(last.get(), "pages", 0), 5);
  EXPECT_NE(ReadWholeFile(settings_ + "Prefs.xml").find("<I N='pages'>5</I>"), std::string::npos);

  // Replace and restore.
  ZvCabPtr replacement(ZvCabNewInner());
  ZvCabPutStringCopy(replacement.get(), "name", "new");
  ZvCabPersistReplaceCab(persist.get(), "Last:General", replacement.get(), true);
  ZvCabPtr replaced(ZvCabPersistGetCabRead(persist.get(), "Last:General"));
  EXPECT_FALSE(ZvCabKnown(replaced.get(), "pages"));
  EXPECT_STREQ(ZvCabGetString(replaced.get(), "name"), "new");
  EXPECT_TRUE(ZvCabPersistRestoreFromCab(persist.get(), replacement.get()));
  EXPECT_EQ(ReadWholeFile(settings_ + "Prefs.xml"), ZvCabToXMLString(replacement.get()));
}

TEST_F(PersistTest, SyncModeReloadsWhatAnotherWriterChanged) {
  ZvCabPersistPtr reader = Open("Prefs");
  // Opened before sync mode is on: a write started in sync mode holds the
  // lock, and the other writer would wait for its end.
  SZvCab* open = ZvCabPersistStartCabWrite(reader.get(), "Part");
  ZvCabPersistSetSyncMode(reader.get(), true);
  EXPECT_FALSE(ZvCabPersistOutOfDate(reader.get()));

  ZvCabPersistPtr writer = Open("Prefs");
  ZvCabPutInt(ZvCabPersistGetRoot(writer.get()), "Part:v", 42);
  ASSERT_TRUE(ZvCabPersistCommit(writer.get(), false));

  EXPECT_TRUE(ZvCabPersistOutOfDate(reader.get()));
  ZvCabPtr part(ZvCabPersistGetCabRead(reader.get(), "Part"));
  ASSERT_TRUE(part);
  EXPECT_EQ(ZvCabGetInt(part.get(), "v", 0), 42);
  EXPECT_FALSE(ZvCabPersistOutOfDate(reader.get()));
  // The open write was withdrawn: its store no longer reaches the root.
  ZvCabPutInt(open, "v", 1);
  ZvCabPersistEndStoreCabWrite(reader.get(), "Part", open);
  ZvCabPtr still(ZvCabPersistGetCabRead(reader.get(), "Part"));
  EXPECT_EQ(ZvCabGetInt(still.get(), "v", 0), 42);

  // A reload that fails leaves the persist unable to overwrite the file.
  WriteWholeFile(settings_ + "Prefs.xml.new", "garbage");
  fs::rename(settings_ + "Prefs.xml.new", settings_ + "Prefs.xml");
  ZvCabPersistUpdateIfOutOfDate(reader.get());
  EXPECT_FALSE(ZvCabPersistCommit(reader.get(), false));
  EXPECT_EQ(ReadWholeFile(settings_ + "Prefs.xml"), "garbage");
  EXPECT_TRUE(ZvCabPersistOutOfDate(nullptr));
}

TEST_F(PersistTest, DatedAutomaticBackups) {
  ZvCabPersistPtr persist = Open("Prefs");
  ZvCabPutInt(ZvCabPersistGetRoot(persist.get()), "v", 1);
  EXPECT_FALSE(ZvCabPersistOncePerRunDateIsToday(persist.get()));
  ASSERT_TRUE(ZvCabPersistWriteAutoBackup(persist.get(), nullptr, true));
  EXPECT_TRUE(ZvCabPersistOncePerRunDateIsToday(persist.get()));

  ZvCabPtr years(ZvCabPersistBackupYearList(persist.get()));
  ASSERT_EQ(ZvCabNumEntries(years.get()), 1);
  const std::string yearFolder = ASAtomGetString(ZvCabGetAtom(years.get(), "0:E", ASAtomNull));
  char year[8];
  const std::time_t now = std::time(nullptr);
  struct tm local;
  localtime_r(&now, &local);
  std::strftime(year, sizeof year, "%Y", &local);
  EXPECT_STREQ(ZvCabGetString(years.get(), "0:S"), year);
  EXPECT_EQ(yearFolder, (scratch_ / "data/Velmar/Backup/Prefs/") + year);

  // Older backups and other files beside it.
  WriteWholeFile(yearFolder + "/01-02-030405.xml", FormWithInt("v", 0));
  WriteWholeFile(yearFolder + "/notes.txt", "not a backup");
  WriteWholeFile(yearFolder + "/Other.XML", "");
  ZvCabPtr files(ZvCabPersistBackupFileListForYear(yearFolder.c_str()));
  ASSERT_EQ(ZvCabNumEntries(files.get()), 3);
  // Sorted by caption and reversed: a name that is no date sorts after the digits.
  EXPECT_STREQ(ZvCabGetString(files.get(), "0:S"), "Other.XML");
  const std::string newest = ZvCabGetString(files.get(), "1:S");
  const std::string older = ZvCabGetString(files.get(), "2:S");
  EXPECT_EQ(newest.find(" ("), 16u) << newest;  // "mm-dd-HHMMSS.xml (date and time)"
  EXPECT_EQ(older.rfind("01-02-030405.xml (", 0), 0u) << older;
  const std::string newestPath = ASAtomGetString(ZvCabGetAtom(files.get(), "1:E", ASAtomNull));
  EXPECT_EQ(ReadWholeFile(newestPath), FormWithInt("v", 1));
  EXPECT_TRUE(XmllintAccepts(newestPath));
}

TEST_F(PersistTest, DirectorySearchLooksInSettingsThenBesideThePlugIn) {
  // The plug-in's bundle lies in the plug-ins folder; shipped files lie beside
  // it, not inside it.
  const std::string plugins = scratch_ / "plug_ins";
  const std::string bundle = plugins + "/VelmarFolidorPlus5";
  fs::create_directories(bundle);
  ZvCabPtr shipped(ZvCabNewInner());
  ZvCabPutInt(shipped.get(), "Sizes:a4", 1);
  ZvCabPutInt(shipped.get(), "Other:x", 1);
  WriteWholeFile(plugins + "/Page Sizes.xml", ZvCabToXMLString(shipped.get()));
  ZvCabPutInt(shipped.get(), "Sizes:a4", 5);
  WriteWholeFile(bundle + "/Page Sizes.xml", ZvCabToXMLString(shipped.get()));  // not read
  const std::string savedBundle = gPluginBundle;
  gPluginBundle = bundle;

  ZvCabPtr found(ReadZvCabFromXMLDirectorySearch("Page Sizes", "Sizes"));
  ASSERT_TRUE(found);
  EXPECT_EQ(ZvCabGetInt(found.get(), "a4", 0), 1);

  ZvCabPtr own(ZvCabNewInner());
  ZvCabPutInt(own.get(), "Sizes:letter", 2);
  fs::create_directories(settings_);
  WriteWholeFile(settings_ + "Page Sizes.xml", ZvCabToXMLString(own.get()));
  found = ReadZvCabFromXMLDirectorySearch("Page Sizes", "Sizes");
  ASSERT_TRUE(found);
  EXPECT_EQ(ZvCabGetInt(found.get(), "letter", 0), 2);
  EXPECT_FALSE(ZvCabKnown(found.get(), "a4"));
  found = ReadZvCabFromXMLDirectorySearch("Page Sizes", "Other");  // only beside the plug-in
  ASSERT_TRUE(found);
  EXPECT_EQ(ReadZvCabFromXMLDirectorySearch("Page Sizes", "Missing"), nullptr);
  gPluginBundle = savedBundle;
}

TEST_F(PersistTest, TwoWritersOfOneFileKeepEachOthersChanges) {
  // Two stores on one file, each loaded before the other wrote (two hosts
  // running at once): each commit keeps what the other wrote.
  ZvCabPersistPtr first = Open("Prefs");
  ZvCabPersistPtr second = Open("Prefs");
  for (SZvCabPersist* persist : {first.get(), second.get()}) ZvCabPersistSetAutoCommitMode(persist, true);
  SZvCab* write = ZvCabPersistStartCabWrite(first.get(), "Last:Nup");
  ZvCabPutInt(write, "pages", 4);
  ASSERT_TRUE(ZvCabPersistEndStoreCabWrite(first.get(), "Last:Nup", write));
  write = ZvCabPersistStartCabWrite(second.get(), "Last:Booklet");
  ZvCabPutInt(write, "sheets", 2);
  ASSERT_TRUE(ZvCabPersistEndStoreCabWrite(second.get(), "Last:Booklet", write));
  write = ZvCabPersistStartCabWrite(first.get(), "Last:General");
  ZvCabPutInt(write, "units", 1);
  ASSERT_TRUE(ZvCabPersistEndStoreCabWrite(first.get(), "Last:General", write));

  ZvCabPersistPtr reader = Open("Prefs");
  SZvCab* root = ZvCabPersistGetRoot(reader.get());
  EXPECT_EQ(ZvCabGetInt(root, "Last:Nup:pages", 0), 4);
  EXPECT_EQ(ZvCabGetInt(root, "Last:Booklet:sheets", 0), 2);
  EXPECT_EQ(ZvCabGetInt(root, "Last:General:units", 0), 1);

  // A restore replaces everything, as the user chose.
  ZvCabPtr chosen(ZvCabNewInner());
  ZvCabPutInt(chosen.get(), "Last:Nup:pages", 9);
  ASSERT_TRUE(ZvCabPersistRestoreFromCab(second.get(), chosen.get()));
  EXPECT_EQ(ReadWholeFile(settings_ + "Prefs.xml"), ZvCabToXMLString(chosen.get()));
}

TEST_F(PersistTest, TwoProcessesAddingToTheLibraryKeepEveryEntry) {
  // Two processes each add ten entries to one sub-cabinet of a store in sync
  // mode (as the sequences library is), each write taking a little time.
  {
    ZvCabPersistPtr persist = Open("Library");
    ASSERT_TRUE(ZvCabPersistCommit(persist.get(), false));
  }
  int go[2];
  ASSERT_EQ(::pipe(go), 0);
  pid_t children[2];
  for (int id = 0; id < 2; ++id) {
    children[id] = ::fork();
    ASSERT_GE(children[id], 0);
    if (children[id] == 0) {
      ::close(go[1]);
      char byte;
      if (::read(go[0], &byte, 1) != 1) ::_exit(2);  // both start together
      ZvCabPersistPtr persist = Open("Library");
      ZvCabPersistSetSyncMode(persist.get(), true);
      ZvCabPersistSetAutoCommitMode(persist.get(), true);
      int failures = 0;
      for (int i = 0; i < 10; ++i) {
        SZvCab* write = ZvCabPersistStartCabWrite(persist.get(), "Memory");
        ZvCabPutInt(write, ("p" + std::to_string(id) + "-" + std::to_string(i)).c_str(), i);
        ::usleep(3000);
        if (!ZvCabPersistEndStoreCabWrite(persist.get(), "Memory", write)) ++failures;
      }
      ::_exit(failures == 0 ? 0 : 1);
    }
  }
  ::close(go[0]);
  ASSERT_EQ(::write(go[1], "gg", 2), 2);
  ::close(go[1]);
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a commit failed";
  }
  ZvCabPersistPtr reader = Open("Library");
  ZvCabPtr memory(ZvCabPersistGetCabRead(reader.get(), "Memory"));
  ASSERT_TRUE(memory);
  for (int id = 0; id < 2; ++id)
    for (int i = 0; i < 10; ++i) {
      const std::string key = "p" + std::to_string(id) + "-" + std::to_string(i);
      EXPECT_TRUE(ZvCabKnown(memory.get(), key.c_str())) << key << " was lost";
    }
}

TEST_F(PersistTest, ManyProcessesAddingOneEntryEachRoundAfterRoundKeepEveryEntry) {
  // As many hosts each remembering one sequence into one library at once:
  // every process loads the store as it starts (while others commit), reads
  // it outside the lock as the sequences dialogs do, then adds one entry.
  // Five rounds, so that a new file may receive the inode number of a file
  // that a commit just freed.
  constexpr int kWriters = 16;
  constexpr int kRounds = 5;
  {
    ZvCabPersistPtr persist = Open("Library");
    ASSERT_TRUE(ZvCabPersistCommit(persist.get(), false));
  }
  auto key = [](int round, int id) { return "r" + std::to_string(round) + "-p" + std::to_string(id); };
  for (int round = 0; round < kRounds; ++round) {
    const int failed = RunInProcessesAtOnce(kWriters, [&](int id) {
      ZvCabPersistPtr persist = Open("Library");
      ZvCabPersistSetSyncMode(persist.get(), true);
      ZvCabPersistSetAutoCommitMode(persist.get(), true);
      for (int look = 0; look < 3; ++look) ZvCabDestroy(ZvCabPersistGetCabRead(persist.get(), "Memory"));
      SZvCab* write = ZvCabPersistStartCabWrite(persist.get(), "Memory");
      ZvCabPutInt(write, key(round, id).c_str(), id);
      return ZvCabPersistEndStoreCabWrite(persist.get(), "Memory", write);
    });
    ZvCabPersistPtr reader = Open("Library");
    ZvCabPtr memory(ZvCabPersistGetCabRead(reader.get(), "Memory"));
    ASSERT_TRUE(memory);
    EXPECT_EQ(failed, 0) << "a writer could not add its entry in round " << round;
    for (int done = 0; done <= round; ++done)
      for (int id = 0; id < kWriters; ++id)
        EXPECT_TRUE(ZvCabKnown(memory.get(), key(done, id).c_str())) << key(done, id) << " lost in round " << round;
  }
}

TEST_F(PersistTest, ACommitThatFailsSaysWhyAndTheWriteAnswersFalse) {
  LoadEnglishMessagesForTest();
  ZvCabPersistPtr persist = Open("Prefs");
  ZvCabPersistSetAutoCommitMode(persist.get(), true);
  SZvCab* write = ZvCabPersistStartCabWrite(persist.get(), "Last:General");
  ZvCabPutInt(write, "units", 1);
  ASSERT_TRUE(ZvCabPersistEndStoreCabWrite(persist.get(), "Last:General", write));
  const std::string before = ReadWholeFile(settings_ + "Prefs.xml");
  for (const Failing& failing : FullDiskCalls()) {
    StderrMessages messages;
    bool stored = true;
    {
      FaultyCalls faulty(failing.calls);
      write = ZvCabPersistStartCabWrite(persist.get(), "Last:General");
      ZvCabPutInt(write, "units", 2);
      stored = ZvCabPersistEndStoreCabWrite(persist.get(), "Last:General", write);
    }
    const std::string text = messages.Take();
    EXPECT_FALSE(stored) << failing.what;
    EXPECT_NE(text.find("could not be saved (the disk is full)"), std::string::npos) << failing.what << ": " << text;
    EXPECT_NE(text.find(settings_ + "Prefs.xml"), std::string::npos) << text;
    EXPECT_EQ(ReadWholeFile(settings_ + "Prefs.xml"), before) << failing.what;
  }
}

TEST_F(PersistTest, ASettingsFileThatIsALinkStaysALink) {
  fs::create_directories(settings_);
  const std::string elsewhere = scratch_ / "dotfiles";
  fs::create_directories(elsewhere);
  WriteWholeFile(elsewhere + "/Prefs.xml", FormWithInt("v", 1));
  fs::create_symlink(elsewhere + "/Prefs.xml", settings_ + "Prefs.xml");
  ZvCabPersistPtr persist = Open("Prefs");
  ASSERT_EQ(ZvCabGetInt(ZvCabPersistGetRoot(persist.get()), "v", 0), 1);
  ZvCabPutInt(ZvCabPersistGetRoot(persist.get()), "v", 2);
  ASSERT_TRUE(ZvCabPersistCommit(persist.get(), false));
  EXPECT_TRUE(fs::is_symlink(settings_ + "Prefs.xml"));
  EXPECT_EQ(ReadWholeFile(elsewhere + "/Prefs.xml"), FormWithInt("v", 2));
  EXPECT_EQ(ReadWholeFile(Backup(settings_, "Prefs")), FormWithInt("v", 1));
}

TEST_F(PersistTest, ASettingsFolderAnotherUserMadeInASharedFolderIsNotUsed) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can make folders of another user's";
  constexpr uid_t kOtherUser = 65534;
  LoadEnglishMessagesForTest();
  const std::string shared = scratch_ / "shared";
  fs::create_directories(shared);
  ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
  // Each case plants (or not) something of another user's at the settings
  // folder XDG_CONFIG_HOME names, inside the shared sticky folder.
  enum Plant { kNothing, kOthersConfigFolder, kOthersLinkAsConfigFolder, kOthersMakerFolder, kOthersSettingsFolder };
  struct Case {
    const char* what;
    Plant plant;
    const char* refused;  // the folder named, below the config folder; null when used
  } const cases[] = {
      {"all the user's own", kNothing, nullptr},
      {"the config folder made by another user", kOthersConfigFolder, ""},
      {"a link another user made as the config folder", kOthersLinkAsConfigFolder, ""},
      {"the system's folder made by another user before the first run", kOthersMakerFolder, "/Velmar"},
      {"the settings folder of another user's", kOthersSettingsFolder, "/Velmar/Preferences"},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string config = shared + "/config" + std::to_string(++n);
    const std::string elsewhere = scratch_ / ("others" + std::to_string(n));
    fs::create_directories(elsewhere);
    ASSERT_EQ(::chown(elsewhere.c_str(), kOtherUser, kOtherUser), 0);
    switch (c.plant) {
      case kNothing: break;
      case kOthersConfigFolder:
        fs::create_directories(config);
        ASSERT_EQ(::chown(config.c_str(), kOtherUser, kOtherUser), 0);
        break;
      case kOthersLinkAsConfigFolder:
        ASSERT_EQ(::symlink(elsewhere.c_str(), config.c_str()), 0);
        ASSERT_EQ(::lchown(config.c_str(), kOtherUser, kOtherUser), 0);
        break;
      case kOthersMakerFolder:
        fs::create_directories(config + "/Velmar");
        ASSERT_EQ(::chown((config + "/Velmar").c_str(), kOtherUser, kOtherUser), 0);
        break;
      case kOthersSettingsFolder:
        fs::create_directories(config + "/Velmar/Preferences");
        ASSERT_EQ(::chown((config + "/Velmar/Preferences").c_str(), kOtherUser, kOtherUser), 0);
        break;
    }
    ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    StderrMessages messages;
    ZvCabPersistPtr persist(NewZvCabPersist("Prefs"));
    const bool set = ZvCabPersistSetWriteableDirectory(persist.get());
    ZvCabPutInt(ZvCabPersistGetRoot(persist.get()), "v", 1);
    const bool committed = ZvCabPersistCommit(persist.get(), false);
    const std::string text = messages.Take();
    EXPECT_EQ(set, c.refused == nullptr) << c.what;
    EXPECT_EQ(committed, c.refused == nullptr) << c.what;
    if (c.refused != nullptr) {
      EXPECT_NE(text.find("\"" + config + c.refused + "\" is not used"), std::string::npos) << c.what << ": " << text;
      EXPECT_FALSE(fs::exists(config + "/Velmar/Preferences/Prefs.xml")) << c.what;
      EXPECT_TRUE(fs::is_empty(elsewhere)) << c.what << ": something was made in the other user's folder";
    } else {
      EXPECT_TRUE(fs::exists(config + "/Velmar/Preferences/Prefs.xml")) << c.what;
    }
  }
}

TEST_F(PersistTest, BackupsOfOneSecondEachKeepTheirOwnFile) {
  ZvCabPersistPtr persist = Open("Prefs");
  std::vector<std::string> forms;
  const std::time_t start = std::time(nullptr);
  for (int v = 1; v <= 3; ++v) {
    ZvCabPtr cab(ZvCabNewInner());
    ZvCabPutInt(cab.get(), "v", v);
    forms.push_back(ZvCabToXMLString(cab.get()));
    ASSERT_TRUE(ZvCabPersistWriteAutoBackup(persist.get(), cab.get(), true));
  }
  if (std::time(nullptr) != start) GTEST_SKIP() << "the backups did not fall into one second";
  ZvCabPtr years(ZvCabPersistBackupYearList(persist.get()));
  const std::string yearFolder = ASAtomGetString(ZvCabGetAtom(years.get(), "0:E", ASAtomNull));
  ZvCabPtr files(ZvCabPersistBackupFileListForYear(yearFolder.c_str()));
  ASSERT_EQ(ZvCabNumEntries(files.get()), 3);
  // Newest first, each with its own content and its date in the caption.
  for (int i = 0; i < 3; ++i) {
    const std::string key = std::to_string(i);
    const std::string path = ASAtomGetString(ZvCabGetAtom(files.get(), (key + ":E").c_str(), ASAtomNull));
    EXPECT_EQ(ReadWholeFile(path), forms[2 - static_cast<std::size_t>(i)]) << path;
    EXPECT_NE(std::string(ZvCabGetString(files.get(), (key + ":S").c_str())).find(" ("), std::string::npos);
  }
}

TEST_F(PersistTest, ACommitRemovesTheCopiesThatKilledCommitsLeft) {
  ZvCabPersistPtr persist = Open("Prefs");
  ZvCabPutInt(ZvCabPersistGetRoot(persist.get()), "v", 1);
  ASSERT_TRUE(ZvCabPersistCommit(persist.get(), false));
  // The copy of the main file a commit keeps until its end, left by a
  // process that is gone; the user's files of like names and a copy of a
  // process still running stay.
  const pid_t gone = ::fork();
  ASSERT_GE(gone, 0);
  if (gone == 0) ::_exit(0);
  ASSERT_EQ(::waitpid(gone, nullptr, 0), gone);
  const std::string stale = settings_ + "Prefs plugintemp." + std::to_string(gone) + "-1.old";
  WriteWholeFile(stale, FormWithInt("v", 0));
  const std::vector<std::string> kept = {settings_ + "Prefs plugintemp.notes.old",
                                         settings_ + "Prefs plugintemp." + std::to_string(::getppid()) + "-1.old",
                                         settings_ + "Other plugintemp." + std::to_string(gone) + "-1.old"};
  for (const std::string& path : kept) WriteWholeFile(path, "the user's");
  ZvCabPutInt(ZvCabPersistGetRoot(persist.get()), "v", 2);
  ASSERT_TRUE(ZvCabPersistCommit(persist.get(), false));
  EXPECT_FALSE(fs::exists(stale));
  for (const std::string& path : kept) EXPECT_EQ(ReadWholeFile(path), "the user's") << path;
  EXPECT_EQ(NamesWith(settings_, "plugintemp").size(), kept.size());
}

namespace {

// Stores count entries under the numbered keys from..from+count-1 of the
// cabinet, as the library keeps its sequences (each key a name).
void PutNumberedEntries(SZvCab* cab, int from, int count) {
  for (int i = from; i < from + count; ++i) ZvCabPutInt(cab, std::to_string(i).c_str(), i);
}

}  // namespace

// Every form a commit writes is one the next start reads: a change that would
// take the file past one of the reader's limits is refused through the open
// write that made it, naming the limit; the file and the day's backup stay as
// they were, the root goes back to the file's content, and the next start
// reads everything without a word.
TEST_F(PersistTest, AChangeTheNextStartCouldNotReadIsRefusedNamingTheLimit) {
  LoadEnglishMessagesForTest();
  struct Case {
    const char* what;
    std::function<void(SZvCab*)> grow;
    std::string named;
  } cases[] = {
      {"more names than one file may hold",
       [](SZvCab* write) { PutNumberedEntries(write, 0, static_cast<int>(kZvCabFormLimits.names)); },
       "more than the 20000 that a settings or sequences file may hold"},
      {"a value past the size the next start reads",
       [](SZvCab* write) { ZvCabPutStringCopy(write, "huge", std::string(kZvCabFormLimits.bytes, 'x').c_str()); },
       "bytes that the next start reads"},
      {"cabinets nested deeper than the reader follows",
       [](SZvCab* write) {
         SZvCab* inner = ZvCabNewInner();
         for (int level = 0; level < kZvCabFormLimits.nesting; ++level) {
           SZvCab* outer = ZvCabNewInner();
           ZvCabPutCab(outer, "d", inner);
           inner = outer;
         }
         ZvCabPutCab(write, "deep", inner);
       },
       "deeper than the 100 levels"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(settings_);
    const std::string main = settings_ + "Prefs.xml";
    const std::string backup = Backup(settings_, "Prefs");
    std::string file, dayBackup;
    {
      ZvCabPersistPtr persist = Open("Prefs");
      ZvCabPersistSetAutoCommitMode(persist.get(), true);
      for (int v : {1, 2}) {
        SZvCab* write = ZvCabPersistStartCabWrite(persist.get(), "Memory");
        ZvCabPutInt(write, "v", v);
        ASSERT_TRUE(ZvCabPersistEndStoreCabWrite(persist.get(), "Memory", write));
      }
      file = ReadWholeFile(main);
      dayBackup = ReadWholeFile(backup);
      StderrMessages messages;
      SZvCab* write = ZvCabPersistStartCabWrite(persist.get(), "Memory");
      c.grow(write);
      ZvCabPutInt(write, "v", 3);
      EXPECT_FALSE(ZvCabPersistEndStoreCabWrite(persist.get(), "Memory", write));
      const std::string text = messages.Take();
      EXPECT_NE(text.find("could not be saved"), std::string::npos) << text;
      EXPECT_NE(text.find(c.named), std::string::npos) << text;
      EXPECT_EQ(ReadWholeFile(main), file);
      EXPECT_EQ(ReadWholeFile(backup), dayBackup);
      // What was refused does not pass for stored.
      ZvCabPtr now(ZvCabPersistGetCabRead(persist.get(), "Memory"));
      ASSERT_NE(now, nullptr);
      EXPECT_EQ(ZvCabGetInt(now.get(), "v", 0), 2);
      EXPECT_EQ(ZvCabNumEntries(now.get()), 1);
    }
    ReportCollector messages;
    ZvCabPersistPtr next = Open("Prefs");
    EXPECT_TRUE(messages.reports.empty());
    EXPECT_EQ(ZvCabGetInt(ZvCabGetCab(ZvCabPersistGetRoot(next.get()), "Memory"), "v", 0), 2);
  }
}

// A library near its limit takes sequences one change at a time until the
// next change would pass it; those past it are refused and the next start
// reads every sequence kept. A file over the limit that was read (its names
// made already) may still be made smaller, and its form never becomes the
// day's backup.
TEST_F(PersistTest, ChangesUpToTheNamesLimitAreKeptAndTheNextStartReadsThemAll) {
  LoadEnglishMessagesForTest();
  constexpr int kStart = static_cast<int>(kZvCabFormLimits.names) - 40;
  constexpr int kAdds = 45;
  int kept = kStart;
  {
    ZvCabPersistPtr persist = Open("Library");
    ZvCabPersistSetAutoCommitMode(persist.get(), true);
    SZvCab* write = ZvCabPersistStartCabWrite(persist.get(), "Memory");
    PutNumberedEntries(write, 0, kStart);
    ASSERT_TRUE(ZvCabPersistEndStoreCabWrite(persist.get(), "Memory", write));
    int refused = 0;
    for (int i = kStart; i < kStart + kAdds; ++i) {
      StderrMessages messages;
      write = ZvCabPersistStartCabWrite(persist.get(), "Memory");
      PutNumberedEntries(write, i, 1);
      if (ZvCabPersistEndStoreCabWrite(persist.get(), "Memory", write)) {
        EXPECT_EQ(refused, 0) << "once full, the library stays full";
        ++kept;
      } else {
        ++refused;
        EXPECT_NE(messages.Take().find("20000"), std::string::npos);
      }
    }
    EXPECT_GT(kept, kStart);
    EXPECT_GT(refused, 0);
  }
  {
    ReportCollector messages;
    ZvCabPersistPtr next = Open("Library");
    EXPECT_TRUE(messages.reports.empty());
    EXPECT_EQ(ZvCabNumEntries(ZvCabGetCab(ZvCabPersistGetRoot(next.get()), "Memory")), kept);
  }

  // A library over the limit written by another program: this process has
  // made its names, so it reads it; a deletion is written, and the form it
  // replaces is set aside, never made the day's backup.
  const std::string main = settings_ + "Library.xml";
  const std::string backup = Backup(settings_, "Library");
  const std::string dayBackup = ReadWholeFile(backup);
  ZvCabPtr over(ZvCabNewInner());
  ZvCabPtr entries(ZvCabNewInner());
  PutNumberedEntries(entries.get(), 0, kStart + kAdds);
  ZvCabPutCab(over.get(), "Memory", ZvCabDup(entries.get()));
  const std::string overForm = ZvCabToXMLString(over.get());
  WriteWholeFile(main, overForm);
  ZvCabPersistPtr persist = Open("Library");
  ZvCabPersistSetAutoCommitMode(persist.get(), true);
  SZvCab* write = ZvCabPersistStartCabWrite(persist.get(), "Memory");
  ASSERT_EQ(ZvCabNumEntries(write), kStart + kAdds + 1) << "the entries and the write's bookkeeping";
  ZvCabRemove(write, std::to_string(kStart + kAdds - 1).c_str());
  EXPECT_TRUE(ZvCabPersistEndStoreCabWrite(persist.get(), "Memory", write));
  EXPECT_EQ(ReadWholeFile(backup), dayBackup);
  const std::vector<std::string> aside = NamesWith(settings_, "damaged");
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_EQ(ReadWholeFile(settings_ + aside[0]), overForm);
  // Adding to it is refused.
  StderrMessages messages;
  write = ZvCabPersistStartCabWrite(persist.get(), "Memory");
  PutNumberedEntries(write, kStart + kAdds + 5, 1);
  EXPECT_FALSE(ZvCabPersistEndStoreCabWrite(persist.get(), "Memory", write));
  EXPECT_NE(messages.Take().find("20000"), std::string::npos);
}

// A store kept in step with its file (sync mode) after another program
// removed or damaged the file while it was in use: a removed file starts the
// store from empty and the next change makes the file again; a damaged one is
// said once, and every change after it is refused with the reason (never
// without a word), the damaged file left as it is, until it is restored.
TEST_F(PersistTest, AStoreWhoseFileAnotherProgramRemovedOrDamagedSaysSoAndEitherWritesOrRefuses) {
  LoadEnglishMessagesForTest();
  const std::string main = settings_ + "Panels.xml";
  ZvCabPersistPtr persist = Open("Panels");
  ZvCabPersistSetAutoCommitMode(persist.get(), true);
  ZvCabPersistSetSyncMode(persist.get(), true);
  auto change = [&](int v) {
    SZvCab* write = ZvCabPersistStartCabWrite(persist.get(), "Panels");
    ZvCabPutInt(write, "v", v);
    return ZvCabPersistEndStoreCabWrite(persist.get(), "Panels", write);
  };
  ASSERT_TRUE(change(1));

  fs::remove(main);
  {
    StderrMessages messages;
    EXPECT_TRUE(change(2));
    EXPECT_EQ(messages.Take(), "");
  }
  const std::string made = ReadWholeFile(main);
  ZvCabPtr stored(ZvCabReadFromBuffer(made.data(), made.size(), nullptr));
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(ZvCabGetInt(stored.get(), "Panels:v", 0), 2);

  const std::string damaged = "<RIZOVUREZ><ITEMS><I N='v'>";
  WriteWholeFile(main, damaged);
  for (int round = 0; round < 3; ++round) {
    StderrMessages messages;
    EXPECT_FALSE(change(3 + round)) << round;
    const std::string text = messages.Take();
    EXPECT_EQ(text.find("damaged the settings file") != std::string::npos, round == 0) << round << ": " << text;
    EXPECT_NE(text.find("could not be saved (another program damaged the file"), std::string::npos)
        << round << ": " << text;
    EXPECT_EQ(ReadWholeFile(main), damaged);
  }
  // Restored: changes are written again.
  ZvCabPtr restored(ZvCabNewInner());
  ZvCabPutInt(restored.get(), "Panels:v", 9);
  EXPECT_TRUE(ZvCabPersistRestoreFromCab(persist.get(), restored.get()));
  EXPECT_TRUE(change(10));
}

// The day's automatic backup counts as done only once it is written: a
// backup folder that cannot be made leaves the day to do, so the next change
// tries again.
TEST_F(PersistTest, ABackupFolderThatCannotBeMadeLeavesTheDayToDo) {
  LoadEnglishMessagesForTest();
  ZvCabPersistPtr persist = Open("Prefs");
  ZvCabPutInt(ZvCabPersistGetRoot(persist.get()), "v", 1);
  fs::create_directories(scratch_ / "data/Velmar");
  WriteWholeFile(scratch_ / "data/Velmar/Backup", "a file where the folder goes");
  {
    StderrMessages messages;
    EXPECT_FALSE(ZvCabPersistWriteAutoBackup(persist.get(), nullptr, true));
    EXPECT_NE(messages.Take(), "");
  }
  EXPECT_FALSE(ZvCabPersistOncePerRunDateIsToday(persist.get()));
  fs::remove(scratch_ / "data/Velmar/Backup");
  EXPECT_TRUE(ZvCabPersistWriteAutoBackup(persist.get(), nullptr, true));
  EXPECT_TRUE(ZvCabPersistOncePerRunDateIsToday(persist.get()));
}
