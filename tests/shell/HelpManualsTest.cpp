// Manual paths (languages given, refused and defaulted), manuals read under
// the rule of the plug-in's code, the version text,
// and the web-address launcher: placeholders, escaping, the question before
// details of the machine are sent, and what is opened.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ShellTestSupport.h"
#include "core/platform/ZvBundle.h"
#include "core/messages/MessageOutput.h"
#include "shell/GeneralPrefs.h"
#include "shell/HelpManuals.h"
#include "tests/core/ScratchFolder.h"
#include "tests/support/OtherWriters.h"

namespace {

std::vector<std::string> gLaunched;
int RecordLaunch(const char* url) {
  gLaunched.emplace_back(url);
  return 1;
}
bool NothingResolves(const char*) { return false; }
// The user's answers to the alerts, in order (1 OK, 2 Cancel), and the texts asked.
std::vector<int> gHelpAnswers;
std::vector<std::string> gAsked;
int AnswerAlert(const char*, const char* text, const char* const*, int) {
  gAsked.emplace_back(text);
  if (gHelpAnswers.empty()) return 1;
  const int answer = gHelpAnswers.front();
  gHelpAnswers.erase(gHelpAnswers.begin());
  return answer;
}
bool EverythingResolves(const char*) { return true; }

class HelpManuals : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = gPluginBundle;
    gPluginBundle = "/opt/host/plug_ins/VelmarFolidorPlus5";
    gLaunched.clear();
    SetWebLaunchSeams({&RecordLaunch, &NothingResolves});
  }
  void TearDown() override {
    gPluginBundle = saved_;
    SetWebLaunchSeams({});
    gHideWebPageAccess = 0;
  }
  std::string saved_;
};

TEST_F(HelpManuals, ManualPathsTakeOnlyLanguageCodes) {
  struct Case {
    EManualType kind;
    const char* language;
    const char* path;
  };
  const Case cases[] = {
      {kManualGuide, "de", "/opt/host/plug_ins/VelmarFolidorPlus5 gd de.pdf"},
      {kManualGettingStarted, nullptr, "/opt/host/plug_ins/VelmarFolidorPlus5 gs en.pdf"},
      {kManualReadMe, "pt-BR", "/opt/host/plug_ins/VelmarFolidorPlus5 readme pt-BR.pdf"},
      // Anything but a language code falls back to the current language.
      {kManualGuide, "../../etc/passwd", "/opt/host/plug_ins/VelmarFolidorPlus5 gd en.pdf"},
      {kManualGuide, "de fr", "/opt/host/plug_ins/VelmarFolidorPlus5 gd en.pdf"},
      {kManualGuide, "deutsch", "/opt/host/plug_ins/VelmarFolidorPlus5 gd en.pdf"},
      {kManualGuide, "de-", "/opt/host/plug_ins/VelmarFolidorPlus5 gd en.pdf"},
      {kManualGuide, "yue-Hant2000", "/opt/host/plug_ins/VelmarFolidorPlus5 gd yue-Hant2000.pdf"},
      {kManualGuide, "de-123456789", "/opt/host/plug_ins/VelmarFolidorPlus5 gd en.pdf"},
      {kManualGuide, "d1", "/opt/host/plug_ins/VelmarFolidorPlus5 gd en.pdf"},
      // The icon document has no language.
      {kManualIcons, "", "/opt/host/plug_ins/VelmarFolidorPlus5 icons.pdf"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FillManualFileName(c.kind, c.language, false), c.path) << (c.language ? c.language : "(none)");
  // In the bundle: a resource, and none when the bundle does not hold it.
  EXPECT_EQ(FillManualFileName(kManualIcons, "", true), "");
}

// A manual is read as the bundle's own files are: from a plug-ins folder
// no other user can change it opens (from the bytes read, so the document
// does not depend on the file afterwards); where another user may write the
// folder (an ACL entry), it is neither found nor opened, and standard error
// names the folder.
TEST_F(HelpManuals, AManualIsOpenedOnlyWhereNoOtherUserCouldHaveChangedIt) {
  ScratchFolder dir;
  const std::string plugIns = dir / "plug_ins";
  std::filesystem::create_directories(plugIns + "/VelmarFolidorPlus5");
  ::chmod(plugIns.c_str(), 0755);
  const std::string manual = plugIns + "/VelmarFolidorPlus5 gs en.pdf";
  std::filesystem::copy_file(std::string(ZV_BIN_DIR) + "/plug_ins/VelmarFolidorPlus5 gs en.pdf", manual);
  gPluginBundle = plugIns + "/VelmarFolidorPlus5";
  EXPECT_TRUE(VFManualExists(kManualGettingStarted, "en"));
  PDDoc doc = OpenVFManualAsPDDoc(kManualGettingStarted, "en", false);
  ASSERT_NE(doc, nullptr);
  std::filesystem::remove(manual);
  EXPECT_GT(PDDocGetNumPages(doc), 0);
  PDDocClose(doc);

  if (::geteuid() != 0) GTEST_SKIP() << "only root can give an ACL entry to another user";
  std::filesystem::copy_file(std::string(ZV_BIN_DIR) + "/plug_ins/VelmarFolidorPlus5 gs en.pdf", manual);
  ::chmod(plugIns.c_str(), 0775);
  if (!GiveAclWriter(plugIns, 65534)) GTEST_SKIP() << "the file system here takes no ACL";
  testing::internal::CaptureStderr();
  EXPECT_FALSE(VFManualExists(kManualGettingStarted, "en"));
  EXPECT_EQ(OpenVFManualAsPDDoc(kManualGettingStarted, "en", false), nullptr);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("the bundle file " + manual + " is not read: " + plugIns + " (owner root)"), std::string::npos)
      << said;
}

TEST_F(HelpManuals, VersionText) {
  char buffer[64];
  GetProductVersionAndStatusString(buffer, sizeof buffer);
  EXPECT_STREQ(buffer, "006:05.3.4.008:0100");
  char small[8];
  GetProductVersionAndStatusString(small, sizeof small);
  EXPECT_STREQ(small, "006:05.");
}

TEST_F(HelpManuals, AddressesAreOfferedOnlyWhenWebAccessIsShown) {
  EXPECT_TRUE(UrlStringSpecified("http://a"));
  EXPECT_FALSE(UrlStringSpecified("http:/"));  // six characters
  EXPECT_FALSE(UrlStringSpecified("ftp://example.invalid/"));
  EXPECT_FALSE(UrlStringSpecified(""));
  gHideWebPageAccess = 1;
  EXPECT_FALSE(UrlStringSpecified("https://example.invalid/"));
}

TEST_F(HelpManuals, PlaceholdersAreFilledAndEscaped) {
  ASSERT_TRUE(VFLaunchEscapedURL("https://example.invalid/p?v=<ver>&n=<fullname>&e=<ext>&l=<lang>", false, "de"));
  ASSERT_EQ(gLaunched.size(), 1u);
  EXPECT_EQ(gLaunched[0],
            "https://example.invalid/p?v=006%3a05.3.4.008%3a0100&n=Velmar%20Folidor%20Diri%205.3r"
            "&e=VELM_VelmarFolidorPlus5&l=de");
  // A bad language never reaches the address.
  ASSERT_TRUE(VFLaunchEscapedURL("https://example.invalid/<lang>", false, "x/../y"));
  EXPECT_EQ(gLaunched[1], "https://example.invalid/en");
}

TEST_F(HelpManuals, TheSystemIsSentOnlyAfterTheUserAgreed) {
  const SMessageAlertHooks hooks{&AnswerAlert, nullptr, nullptr};
  SetMessageAlertHooks(&hooks);
  gAsked.clear();
  gHelpAnswers = {2, 1};
  const char* address = "https://example.invalid/support?os=<os>";
  EXPECT_FALSE(VFLaunchEscapedURL(address, true, nullptr));
  EXPECT_TRUE(gLaunched.empty());
  EXPECT_TRUE(VFLaunchEscapedURL(address, true, nullptr));
  ASSERT_EQ(gLaunched.size(), 1u);
  EXPECT_EQ(gLaunched[0].find("<os>"), std::string::npos) << gLaunched[0];
  ASSERT_EQ(gAsked.size(), 2u);
  EXPECT_NE(gAsked[0].find("example.invalid"), std::string::npos) << gAsked[0];
  // Without asking, or without "<os>", it goes at once.
  EXPECT_TRUE(VFLaunchEscapedURL(address, false, nullptr));
  EXPECT_TRUE(VFLaunchEscapedURL("https://example.invalid/", true, nullptr));
  EXPECT_EQ(gLaunched.size(), 3u);
  EXPECT_EQ(gAsked.size(), 2u);
  SetMessageAlertHooks(nullptr);
}

TEST_F(HelpManuals, AResolvingRowReplacesTheAddressPrefix) {
  SetWebLaunchSeams({&RecordLaunch, &EverythingResolves});
  ASSERT_TRUE(VFLaunchEscapedURL("http://www.velmar.invalid/help", false, nullptr));
  EXPECT_EQ(gLaunched[0], "https://www.velmar.invalid/help");
}

TEST_F(HelpManuals, AHostNameLookUpNeverHoldsUpTheCaller) {
  EXPECT_FALSE(HostNameResolvesWithin("no-such-host.invalid", 500));
  EXPECT_FALSE(HostNameResolvesWithin("", 500));
}

}  // namespace
