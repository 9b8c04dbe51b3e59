// Platform utilities: web addresses, versions, the sandbox check, UUIDs and
// MD5, folders, names and languages, bundle resources, the UI seams.
#include <gtest/gtest.h>

#include "EnglishMessages.h"
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "ScratchWrite.h"
#include "core/platform/ZvBundle.h"
#include "core/platform/ZvEarlyPrefs.h"
#include "core/platform/ZvLaunch.h"
#include "core/platform/ZvPlatformFiles.h"
#include "core/platform/ZvPlatformUI.h"
#include "core/platform/ZvPlatformVersion.h"
#include "core/platform/ZvProcess.h"
#include "core/platform/ZvSandbox.h"
#include "core/platform/ZvSystemInfo.h"
#include "core/platform/ZvUuid.h"
#include "core/platform/ZvWeb.h"
#include "host/HostView.h"

namespace {

// Sets (or unsets, with null) an environment variable for one scope.
class EnvOverride {
 public:
  EnvOverride(const char* name, const char* value) : name_(name) {
    // The old value is copied before setenv runs, because the pointer from getenv may not survive
    // a change to the environment.
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) setenv(name, value, 1);
    else unsetenv(name);
  }
  ~EnvOverride() {
    if (old_) setenv(name_.c_str(), old_->c_str(), 1);
    else unsetenv(name_.c_str());
  }

 private:
  std::string name_;
  // Empty means the variable was not set, which differs from set to an empty string; the
  // destructor needs the difference to restore the right state.
  std::optional<std::string> old_;
};

// The opener is a plain function pointer and cannot carry state, so the recorded targets live at
// namespace scope.
std::vector<std::string> gOpened;
int RecordOpen(const char* target) {
  gOpened.emplace_back(target);
  return 1;
}

// Puts the recording opener in place for one scope.
struct RecordingOpener {
  // Clearing the record here lets each test count only its own opens. The earlier opener is kept
  // so that the destructor can put it back, even when an ASSERT leaves the test early.
  RecordingOpener() {
    gOpened.clear();
    previous = ZvSetSystemOpener(&RecordOpen);
  }
  ~RecordingOpener() { ZvSetSystemOpener(previous); }
  ZvSystemOpener previous;
};

}  // namespace

TEST(Web, PercentEncoding) {
  EXPECT_EQ(ZvPercentEncode("a b%1"), "a%20b%251");
  // Letters, digits, "_" and "." stay as they are; other bytes become "%" and two lower-case hex
  // digits. Even "-" and "~", which URLs allow unescaped, are encoded.
  EXPECT_EQ(ZvPercentEncode("A_z.9-~/"), "A_z.9%2d%7e%2f");
  EXPECT_EQ(ZvPercentEncode("\xC3\xA9"), "%c3%a9");
  // The limit never leaves half an escape.
  EXPECT_EQ(ZvPercentEncode("ab cd", 4), "ab");
  // Without an explicit limit the result stops at 299 bytes, so 400 plain letters are cut.
  EXPECT_EQ(ZvPercentEncode(std::string(400, 'x')).size(), 299u);
}

TEST(Web, UrlTemplates) {
  struct Case {
    std::string urlTemplate;
    std::vector<std::pair<std::string, std::string>> pairs;
    std::string url;
  } cases[] = {
      {"https://example.test/q?v=$V", {{"$V", "a b%1"}}, "https://example.test/q?v=a%20b%251"},
      // A template that begins with the pattern takes the value as it is.
      {"$BASE/help?p=$P", {{"$BASE", "https://help.test"}, {"$P", "x/y"}}, "https://help.test/help?p=x%2fy"},
      // Every occurrence is replaced; a value holding its own pattern does not loop.
      {"http://t.test/$X/$X", {{"$X", "$X"}}, "http://t.test/%24X/%24X"},
      {"http://t.test/$X/$X", {{"$X", "v"}}, "http://t.test/v/v"},
      {"http://t.test/none", {{"$X", "v"}}, "http://t.test/none"},
  };
  // Values are encoded, the template's own text is not: "a b%1" becomes "a%20b%251" after an
  // unchanged "?v=". In the second case "$BASE" opens the template and goes in raw, or its "://"
  // would be escaped, while the later "x/y" becomes "x%2fy".
  for (const Case& c : cases) EXPECT_EQ(ZvSubstituteUrl(c.urlTemplate, c.pairs), c.url) << c.urlTemplate;
  // The address stays within 1,499 bytes.
  std::string longTemplate = "http://t.test/";
  for (int i = 0; i < 100; ++i) longTemplate += "$V";
  // Uncut, the address would be 14 + 100 * 50 = 5,014 bytes.
  EXPECT_EQ(ZvSubstituteUrl(longTemplate, {{"$V", std::string(50, 'v')}}).size(), 1499u);
}

TEST(Web, TextSubstitute) {
  char out[64];
  EXPECT_EQ(TextSubstitute("hello NAME!", out, sizeof out, "NAME", "you"), 1);
  EXPECT_STREQ(out, "hello you!");
  EXPECT_EQ(TextSubstitute("hello", out, sizeof out, "NAME", "you"), 0);
  EXPECT_STREQ(out, "hello");
  // Only the first occurrence, and the whole is cut to size - 1.
  char small[8];
  // The full result "long-X-X" has 8 characters; a buffer of 8 keeps 7 and the terminator.
  EXPECT_EQ(TextSubstitute("X-X-X", small, sizeof small, "X", "long"), 1);
  EXPECT_STREQ(small, "long-X-");
  // A pattern at or beyond position size does not count.
  EXPECT_EQ(TextSubstitute("0123456789X", small, sizeof small, "X", "y"), 0);
}

TEST(Web, OnlyWebAddressesAreOpened) {
  RecordingOpener recorder;
  EXPECT_EQ(LaunchURL("https://example.test/a%20b"), 1);
  // The scheme is matched without regard to case.
  EXPECT_EQ(LaunchURL("HTTP://example.test/"), 1);
  for (const char* refused :
       {"file:///etc/passwd", "javascript:alert(1)", "-x", "", "http://a b.test/", "http://a.test/\n", "ftp://x.test/"})
    EXPECT_EQ(LaunchURL(refused), 0) << refused;
  EXPECT_EQ(LaunchURLWithSubstitution("https://s.test/?q=$Q", "$Q", "x y", static_cast<const char*>(nullptr)), 1);
  // A template beginning with the pattern cannot make another kind of address.
  EXPECT_EQ(LaunchURLWithSubstitution("$U", "$U", "file:///etc/passwd", static_cast<const char*>(nullptr)), 0);
  // Two direct launches and one substituted launch reached the opener; the refused ones did not
  // get that far.
  ASSERT_EQ(gOpened.size(), 3u);
  EXPECT_EQ(gOpened[0], "https://example.test/a%20b");
  EXPECT_EQ(gOpened[2], "https://s.test/?q=x%20y");
}

TEST(Web, HostNameCheck) {
  EXPECT_EQ(DNSExists("localhost"), 1);
  EXPECT_EQ(DNSExists(""), 0);
  // The "invalid" top-level domain is reserved and never resolves, so the result does not depend
  // on which hosts exist.
  EXPECT_EQ(DNSExists("no-such-host.invalid"), 0);
}

TEST(Versions, Comparison) {
  EXPECT_TRUE(ZvVersionIsAtLeast(10, 6, 0, 10, 6, 0));
  EXPECT_FALSE(ZvVersionIsAtLeast(10, 5, 8, 10, 6, 0));
  // The first differing number decides: 11 beats 10, although 6.9 follows the 10.
  EXPECT_TRUE(ZvVersionIsAtLeast(11, 0, 0, 10, 6, 9));
  EXPECT_FALSE(ZvVersionIsAtLeast(10, 6, 1, 10, 6, 2));
  int major = -1, minor = -1, patch = -1;
  MacNSGetOSVersion(&major, &minor, &patch, nullptr, 0);
  EXPECT_GT(major, 0);
  // Comparing with the version just reported keeps this true on every machine: the same version
  // passes and the next major one does not.
  EXPECT_EQ(MacNSOSVersionGe(major, minor, patch), 1);
  EXPECT_EQ(MacNSOSVersionGe(major + 1, 0, 0), 0);
  EXPECT_EQ(WindowsAndVistaOrOlder(), 0);
}

TEST(Versions, SystemText) {
  char text[100];
  MacNSGetOSVersion(nullptr, nullptr, nullptr, text, sizeof text);
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(std::string(text).rfind("Version ", 0), 0u) << text;
  char os[200];
  GetOSVersion(os, sizeof os);
  EXPECT_EQ(std::string(os), std::string("Linux ") + text);
  EXPECT_GT(MacNSSecondsSince1970(), 1.7e9);
}

TEST(Versions, HostVersionText) {
  struct Case {
    ZvHostVersionInfo info;
    const char* text;
  } cases[] = {
      {{9, 0x0403, false, 0, 0, 0, true}, " Acrobat Pro 9.4.3"},
      {{9, 0x0403, false, 0, 0, 0, false}, " Acrobat Standard 9.4.3"},
      {{5, 0x0001, false, 0, 0, 0, true}, " Acrobat 5.0.1"},
      {{15, 0x0100, false, 0, 0, 0, true}, " Acrobat Pro 2015.1.0"},
      {{15, 0, true, 15, 7, 20033, true}, " Acrobat Pro DC 2015.007.20033"},
  };
  // In the older form the second number holds two bytes: 0x0403 gives minor 4 and patch 3, hence
  // "9.4.3". Major 15 is written as the year 2015. When the third field is true the text comes
  // from the three numbers after it, with the minor padded to three digits, as in
  // "2015.007.20033". Version 5 names no edition.
  for (const Case& c : cases) {
    char out[64];
    FormatAcrobatVersionString(c.info, out, sizeof out);
    EXPECT_STREQ(out, c.text);
  }
  // The running host's text is made from what the host reports.
  ZvHostVersionInfo info;
  ASSERT_TRUE(ZvGetHostVersionInfo(&info));
  char expected[64], out[64];
  FormatAcrobatVersionString(info, expected, sizeof expected);
  GetAcrobatVersionString(out, sizeof out);
  EXPECT_STREQ(out, expected);
  EXPECT_EQ(std::string(out).rfind(" Acrobat", 0), 0u) << out;
}

TEST(EarlyPrefs, WrittenThenReadFromTheGeneralSettings) {
  ScratchFolder dir;
  // Both folders point into the scratch folder, so the user's own settings are neither read nor
  // changed. The temporary string lasts to the end of the declaration, and setenv copies it.
  EnvOverride data("XDG_DATA_HOME", (dir / "data").c_str());
  EnvOverride config("XDG_CONFIG_HOME", (dir / "config").c_str());
  std::int32_t value = 77;
  EXPECT_EQ(ReadEarlyPrefInt32("SandboxOptions", &value), 0);
  // A setting that is not there returns 0 and leaves the caller's value alone, so a default set
  // beforehand survives.
  EXPECT_EQ(value, 77);
  EXPECT_EQ(WriteEarlyPrefInt32("SandboxOptions", 5), 1);
  EXPECT_EQ(WriteEarlyPrefInt32("MonitorOptions", -3), 1);
  // Read after the second setting was written, this shows that a write keeps the settings already
  // stored.
  EXPECT_EQ(ReadEarlyPrefInt32("SandboxOptions", &value), 1);
  EXPECT_EQ(value, 5);
  EXPECT_EQ(ReadEarlyPrefInt32("MonitorOptions", &value), 1);
  EXPECT_EQ(value, -3);
  EXPECT_EQ(ReadEarlyPrefInt32("Missing", &value), 0);
  EXPECT_EQ(value, -3);
}

TEST(Sandbox, WarningOnlyWhenSandboxed) {
  LoadEnglishMessagesForTest();
  // The quiet-allow flag is stored in the user's settings: keep them here.
  ScratchFolder dir;
  EnvOverride data("XDG_DATA_HOME", (dir / "data").c_str());
  EnvOverride config("XDG_CONFIG_HOME", (dir / "config").c_str());
  // The options and the Shift bypass are held for the run; the reset drops them, so that the next
  // call starts from the stored settings.
  ZvSandboxResetForTesting();
  {
    EnvOverride none("APP_SANDBOX_CONTAINER_ID", nullptr);
    testing::internal::CaptureStderr();
    EXPECT_EQ(MacSandboxWarningOk(), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  }
  {
    // An empty container id counts as not sandboxed, just like an unset one.
    EnvOverride empty("APP_SANDBOX_CONTAINER_ID", "");
    EXPECT_EQ(MacSandboxWarningOk(), 1);
  }
  EnvOverride sandboxed("APP_SANDBOX_CONTAINER_ID", "container");
  zvhost::HostSetModifiers(0);
  testing::internal::CaptureStderr();
  EXPECT_EQ(MacSandboxWarningOk(), 0);
  const std::string shown = testing::internal::GetCapturedStderr();
  EXPECT_NE(shown.find("sandbox"), std::string::npos) << shown;

  // Shift goes on, and bypasses the warning for the rest of the run.
  zvhost::HostSetModifiers(kZvModifierShift);
  testing::internal::CaptureStderr();
  EXPECT_EQ(MacSandboxWarningOk(), 1);
  // The captured text is dropped, but the capture must still be ended, since googletest allows one
  // stderr capture at a time.
  testing::internal::GetCapturedStderr();
  zvhost::HostSetModifiers(0);
  EXPECT_EQ(MacSandboxWarningOk(), 1);
  // The bypass is separate from bit 0, the quiet-allow flag, which stays off after Shift alone.
  EXPECT_EQ(ZvSandboxOptions() & 1, 0);

  // Shift and Control also switch on quietly allow.
  ZvSandboxResetForTesting();
  zvhost::HostSetModifiers(kZvModifierShift | kZvModifierControl);
  testing::internal::CaptureStderr();
  EXPECT_EQ(MacSandboxWarningOk(), 1);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(ZvSandboxOptions() & 1, 1);

  // With quietly allow set, nothing is shown even without modifiers.
  ZvSandboxResetForTesting();
  SetMacQuietlyAllowSandboxFlag(1);
  zvhost::HostSetModifiers(0);
  testing::internal::CaptureStderr();
  EXPECT_EQ(MacSandboxWarningOk(), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  FlipMacQuietlyAllowSandboxFlag();
  EXPECT_EQ(ZvSandboxOptions() & 1, 0);

  // The options were stored: a fresh run reads them back.
  SetMacQuietlyAllowSandboxFlag(1);
  ZvSandboxResetForTesting();
  EXPECT_EQ(ZvSandboxOptions() & 1, 1);

  zvhost::HostSetModifiers(0);
  // The host's modifiers and the options held in memory outlive this test, while its scratch
  // settings do not, so both are cleared for the tests that follow.
  ZvSandboxResetForTesting();
}

TEST(Identifiers, UuidShapeAndUniqueness) {
  // The fixed "4" is the version of a random UUID, and the [89ab] digit carries its variant bits.
  const std::regex shape("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
  std::set<std::string> seen;
  for (int i = 0; i < 1000; ++i) {
    // A UUID text is 36 characters, plus the terminator.
    char text[37];
    PlatformMakeUUidString(text, sizeof text);
    ASSERT_TRUE(std::regex_match(text, shape)) << text;
    seen.insert(text);
  }
  // The set drops duplicates, so its size equals the number of calls only if no text came twice.
  EXPECT_EQ(seen.size(), 1000u);
  char cut[9];
  PlatformMakeUUidString(cut, sizeof cut);
  EXPECT_EQ(std::string(cut).size(), 8u);
}

TEST(Identifiers, MD5KnownDigests) {
  struct Case {
    std::string input;
    const char* hex;
  } cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {std::string("a\0b", 3), "70350f6027bce3713f6b76473084309b"},
      // Inputs whose padding takes a block of its own, and of more than one block.
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {std::string(56, 'a'), "3b0c8ac703f828b04c6c197006d17218"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const Case& c : cases) {
    ZvMD5StatePtr md5(NewZvMD5State());
    // Fed in two pieces: the digest is the same as in one.
    const std::size_t half = c.input.size() / 2;
    // The 80-byte input goes in as 40 and 40, so the second piece crosses the 64-byte block
    // boundary. The empty input gives two updates of length 0, which must not change the digest.
    // With 56 bytes, the padding byte and the 8-byte length make 65, which forces a second block.
    ZvMD5Update(md5.get(), c.input.data(), half);
    ZvMD5Update(md5.get(), c.input.data() + half, c.input.size() - half);
    unsigned char digest[16];
    ZvMD5Final(md5.get(), digest);
    char hex[33];
    // Each call writes two digits and a terminator that the next call overwrites; the last one
    // ends at 30 + 3 = 33, the size of the buffer.
    for (int i = 0; i < 16; ++i) std::snprintf(hex + 2 * i, 3, "%02x", digest[i]);
    EXPECT_STREQ(hex, c.hex);
  }
}

TEST(Folders, XdgBaseDirectories) {
  ScratchFolder dir;
  {
    EnvOverride data("XDG_DATA_HOME", (dir / "data/share").c_str());
    EnvOverride config("XDG_CONFIG_HOME", (dir / "config").c_str());
    EnvOverride system("XDG_DATA_DIRS", "relative/ignored:/opt/share/:/usr/share");
    char out[512];
    // Neither "data" nor "data/share" exists yet, so the call has to create the parent as well.
    MacNSGetUserAppSupportDir(out, sizeof out);
    EXPECT_EQ(std::string(out), dir / "data/share");
    struct stat st {};
    ASSERT_EQ(stat(out, &st), 0);
    // Created for the user alone, never group-writable.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    MacNSGetObsoleteUserPreferencesDir(out, sizeof out);
    EXPECT_EQ(std::string(out), dir / "config");
    EXPECT_EQ(MacFolderExistsUtf8(out), 1);
    MacNSGetSystemAppSupportDir(out, sizeof out);
    // The relative entry is skipped, the first absolute one wins, and its trailing slash is
    // removed.
    EXPECT_STREQ(out, "/opt/share");
  }
  {
    // Relative values are not XDG folders: the defaults under $HOME apply.
    EnvOverride home("HOME", dir.path().c_str());
    EnvOverride data("XDG_DATA_HOME", "relative");
    EnvOverride config("XDG_CONFIG_HOME", nullptr);
    EnvOverride system("XDG_DATA_DIRS", nullptr);
    EXPECT_EQ(ZvUserAppSupportDir(), dir / ".local/share");
    EXPECT_EQ(ZvUserSettingsDir(), dir / ".config");
    EXPECT_EQ(ZvSystemAppSupportDir(), "/usr/local/share");
  }
}

TEST(Folders, GroupWrite) {
  ScratchFolder dir;
  const std::string file = WriteIn(dir, "f", "x");
  // The mode is set explicitly because the one given at creation depends on the umask.
  ASSERT_EQ(chmod(file.c_str(), 0600), 0);
  EXPECT_EQ(MacSetGroupWriteUtf8(file.c_str(), 0), 1);
  struct stat st {};
  stat(file.c_str(), &st);
  EXPECT_EQ(st.st_mode & 0777, 0660u);
  // The bits are there already: nothing changes.
  EXPECT_EQ(MacSetGroupWriteUtf8(file.c_str(), 0), 0);
  // With 0 the call added group read and write, 0600 to 0660; with 1 it also adds execute for
  // owner and group, 0660 to 0770. The result is 1 only when the mode was changed, so a missing
  // file gives 0, as does a file that already has the bits.
  EXPECT_EQ(MacSetGroupWriteUtf8(file.c_str(), 1), 1);
  stat(file.c_str(), &st);
  EXPECT_EQ(st.st_mode & 0777, 0770u);
  EXPECT_EQ(MacSetGroupWriteUtf8((dir / "missing").c_str(), 1), 0);
}

TEST(Folders, OpenWithDefaultApplication) {
  RecordingOpener recorder;
  ScratchFolder dir;
  const std::string file = WriteIn(dir, "doc.pdf", "%PDF");
  EXPECT_EQ(MacNSOpenFileWithDefaultApp(file.c_str()), 1);
  EXPECT_EQ(MacNSOpenFileWithDefaultApp((dir / "missing.pdf").c_str()), 0);
  // The missing file was turned down before the opener was called, so just one target is recorded.
  ASSERT_EQ(gOpened.size(), 1u);
  EXPECT_EQ(gOpened[0], file);
}

// The one gate of program starts: closed (a headless run), neither a
// program nor the desktop's opener starts, whichever way it is asked; open,
// the same start runs.
TEST(Processes, ClosedGateStartsNoProgram) {
  ScratchFolder dir;
  const std::string mark = dir / "started";
  // The command leaves a file behind, so a start that slipped through the gate would be visible on
  // disk.
  const std::vector<std::string> touch = {"/bin/sh", "-c", "touch '" + mark + "'"};
  ZvRefuseProgramStarts(true);
  // Cleared first, so that the EPERM below can come only from the refused start.
  errno = 0;
  EXPECT_FALSE(ZvStartProgramDetached(touch));
  EXPECT_EQ(errno, EPERM);
  EXPECT_EQ(ZvOpenWithSystem(mark.c_str()), 0) << "the desktop's opener is a program started too";
  EXPECT_TRUE(ZvProgramStartsRefused());
  // The gate holds for the whole process, so it must be opened again before the test ends.
  ZvRefuseProgramStarts(false);
  EXPECT_FALSE(std::filesystem::exists(mark));
  EXPECT_TRUE(ZvStartProgramDetached(touch)) << "the gate open, the same start runs";
}

TEST(SystemInfo, NamesAndLanguages) {
  EXPECT_FALSE(ZvMachineName().empty());
  EXPECT_FALSE(ZvUserName().empty());
  struct Case {
    const char* language;
    const char* all;
    const char* messages;
    const char* lang;
    std::vector<std::string> expected;
  } cases[] = {
      {nullptr, nullptr, nullptr, "de_CH.UTF-8", {"de_CH"}},
      {"fr:de_DE:fr", nullptr, nullptr, "en_US.UTF-8", {"fr", "de_DE"}},
      {nullptr, "it_IT@euro", nullptr, "de_DE.UTF-8", {"it_IT"}},
      {nullptr, nullptr, "es_ES.UTF-8", "de_DE.UTF-8", {"es_ES"}},
      {"fr", nullptr, nullptr, "C.UTF-8", {"en"}},  // $LANGUAGE does not count under "C"
      {nullptr, nullptr, nullptr, nullptr, {"en"}},
  };
  for (const Case& c : cases) {
    // The four overrides last for one pass of the loop, so no case sees the variables of the one
    // before.
    EnvOverride a("LANGUAGE", c.language), b("LC_ALL", c.all), m("LC_MESSAGES", c.messages), l("LANG", c.lang);
    // $LANGUAGE comes first, then LC_ALL, LC_MESSAGES and LANG. "fr:de_DE:fr" keeps the first "fr"
    // only, and the encoding and modifier are cut off: "de_CH.UTF-8" gives "de_CH", "it_IT@euro"
    // gives "it_IT". With no usable locale the list is just "en".
    EXPECT_EQ(ZvPreferredLanguages(), c.expected) << (c.lang ? c.lang : "(none)");
  }
}

TEST(Bundle, ResourcesInsideTheBundleOnly) {
  ScratchFolder dir;
  const std::string saved = gPluginBundle;
  gPluginBundle = dir / "VelmarFolidorPlus5";
  std::filesystem::create_directories(gPluginBundle + "/Resources/sub");
  WriteIn(dir, "VelmarFolidorPlus5/Resources/en.ldat", "x");
  // This file lies two levels above Resources, so "../../secret" names a file that exists, and its
  // refusal comes from the form of the name.
  WriteIn(dir, "secret", "s");
  EXPECT_EQ(ZvBundleResourceFile("en.ldat"), gPluginBundle + "/Resources/en.ldat");
  std::string bytes;
  EXPECT_TRUE(ZvBundleReadResource("en.ldat", &bytes));
  EXPECT_EQ(bytes, "x");
  EXPECT_TRUE(ZvBundleHasResource("en.ldat"));
  EXPECT_FALSE(ZvBundleHasResource("sub")) << "a folder is no resource";
  for (const char* refused : {"missing", "", "../../secret", "/etc/passwd", "sub/../en.ldat", "sub//x"}) {
    EXPECT_FALSE(ZvBundleReadResource(refused, &bytes)) << refused;
    // The first refused name is read while bytes still holds the "x" from the successful read, so
    // this shows that a failure clears it.
    EXPECT_TRUE(bytes.empty()) << refused;
  }
  gPluginBundle.clear();
  EXPECT_FALSE(ZvBundleReadResource("en.ldat", &bytes));
  EXPECT_EQ(ZvBundleResourceFile("en.ldat"), "");
  // The bundle path is a global that other tests use, so the saved value goes back.
  gPluginBundle = saved;
}

namespace {
int FakeOpenPanel(const char*, std::string* path, unsigned flags) {
  char text[32];
  // The flags are put into the path as hex, so the test can see from the result that they reached
  // the hook.
  std::snprintf(text, sizeof text, "/chosen/%x", flags);
  *path = text;
  return 1;
}
}  // namespace

TEST(PlatformUI, HeadlessDefaultsReportNotAvailable) {
  LoadEnglishMessagesForTest();
  std::string buffer = "/start";
  testing::internal::CaptureStderr();
  // No hooks are installed yet, so these calls use the defaults, which report to stderr and return
  // 0.
  EXPECT_EQ(MacNSCopyUtf8ToClipboard("text"), 0);
  EXPECT_EQ(MacNSGetOpenFileName("Open", &buffer, kZvPanelFiles), 0);
  EXPECT_EQ(MacNSGetSaveFileName("Save", &buffer, kZvPanelTypePDF), 0);
  const std::string reported = testing::internal::GetCapturedStderr();
  EXPECT_NE(reported.find("not available"), std::string::npos) << reported;

  ZvPlatformUIHooks hooks;
  hooks.getOpenFileName = &FakeOpenPanel;
  ZvSetPlatformUIHooks(hooks);
  EXPECT_EQ(MacNSGetOpenFileName("Open", &buffer, 0x105), 1);
  EXPECT_EQ(buffer, "/chosen/105");
  // A default-constructed set brings the headless behaviour back for later tests.
  ZvSetPlatformUIHooks(ZvPlatformUIHooks{});
}
