// Plug-in files and groups: stripped names, categories read from Info.plist,
// grouping with followers, the category an installation needs, the system
// language, and the copy of the privileged log to the clipboard.
#include <filesystem>

#include "InstallerTestSupport.h"
#include "core/platform/ZvPlatformUI.h"
#include "core/privileged/ZvPriv.h"
#include "installer/InstallerBundles.h"
#include "installer/InstallerDiscovery.h"
#include "installer/InstallerPlugins.h"

namespace {

// Two different strings keep a file without a group, "(none)", apart from a name that is not in
// the collection, "(missing)".
std::string GroupOf(const PluginCollection& c, const std::string& fileName) {
  for (const PluginFile& f : c.files)
    if (f.fileName == fileName) return f.group ? f.group->name : "(none)";
  return "(missing)";
}

// -1 lies outside the categories 0 to 7, so a missing file cannot pass for one with a category.
int CategoryOf(const PluginCollection& c, const std::string& fileName) {
  for (const PluginFile& f : c.files)
    if (f.fileName == fileName) return f.category;
  return -1;
}

}  // namespace

// Endings are tried once each in a fixed order, which is why "Binder UB X" loses only its " X". An
// ending that is the whole name stays, so a group name does not become empty.
TEST(InstallerPluginFiles, StrippedNames) {
  const struct {
    const char* file;
    const char* group;
  } cases[] = {
      {"Binder.acroplugin", "Binder"},
      {"Binder X.acroplugin", "Binder"},  // ".acroplugin", then " X"
      {"Binder UB X", "Binder UB"},       // " UB" was tried before " X"
      {"binder.ACROPLUGIN", "binder"},    // endings ignore case
      {".acroplugin", ".acroplugin"},     // nothing would remain before it
      {" X", " X"},
      {"Binder OSX", "Binder"},
      {"Binder OS9", "Binder"},
      {"Binder XB", "Binder"},
      {"Binder Help", "Binder Help"},
  };
  for (const auto& c : cases) EXPECT_EQ(FillGroupNameFromFile(c.file), c.group) << c.file;
  // Group names are cut to 255 characters.
  EXPECT_EQ(FillGroupNameFromFile(std::string(300, 'a')).size(), 255u);
}

// Builds one folder with a bundle or file for each way of being classified, then checks categories
// first and grouping second.
TEST(InstallerPluginFiles, CategoriesAndGroups) {
  InstallerScratch dir;
  const std::string folder = dir / "products";
  WritePlugInBundle(folder + "/Binder.acroplugin", "Binder");
  // Same code as the bundle above but no VELMPluginModel; with MainEntryPointV2 it counts as
  // kPluginA8 instead of kPluginA12.
  WriteBundle(folder + "/Binder X.acroplugin", {{"CFBundlePackageType", "BNDL"},
                                                {"CFBundleSignature", "CARO"},
                                                {"VELMPluginCode", "Binder"},
                                                {"MainEntryPointV2", "Entry"}});
  // A plain file has no Info.plist, so its category is unknown; it can join a group only through
  // the start of its name.
  WriteText(folder + "/Binder Help", "help");
  WritePlugInBundle(folder + "/Binder Pro", "BinderPro");
  WriteBundle(folder + "/Binder Pro Guide", {{"CFBundlePackageType", "APPL"}, {"CFBundleSignature", "CARO"}});
  // The package type XTND makes this kPluginA7, without a model or entry point key.
  WriteBundle(folder + "/Binder Seven",
              {{"CFBundlePackageType", "XTND"}, {"CFBundleSignature", "CARO"}, {"VELMPluginCode", "Seven"}});
  // Without VELMPluginCode a bundle is not ours, although its type and signature match.
  WriteBundle(folder + "/Foreign", {{"CFBundlePackageType", "BNDL"}, {"CFBundleSignature", "CARO"}});
  // Model 6 gives kPluginUnknown, even though the bundle has a plug-in code.
  WriteBundle(folder + "/Model6", {{"CFBundlePackageType", "BNDL"},
                                   {"CFBundleSignature", "CARO"},
                                   {"VELMPluginCode", "M"},
                                   {"VELMPluginModel", "6"}});
  WriteText(folder + "/Loose file", "x");

  PluginCollectionPtr c = MakePluginCollectionFromPathDir(folder);
  ASSERT_TRUE(c);
  // The list runs in ascending name order.
  ASSERT_EQ(c->files.size(), 9u);
  // A space sorts before a dot, so the "Binder ..." names come before "Binder.acroplugin", and
  // among them "Help" precedes "Pro", "Seven" and "X".
  EXPECT_EQ(c->files.front().fileName, "Binder Help");
  EXPECT_EQ(CategoryOf(*c, "Binder.acroplugin"), kPluginA12);
  EXPECT_EQ(CategoryOf(*c, "Binder X.acroplugin"), kPluginA8);
  EXPECT_EQ(CategoryOf(*c, "Binder Seven"), kPluginA7);
  EXPECT_EQ(CategoryOf(*c, "Binder Help"), kPluginUnknown);
  EXPECT_EQ(CategoryOf(*c, "Binder Pro Guide"), kPluginSupportFile);
  EXPECT_EQ(CategoryOf(*c, "Foreign"), kPluginNotOurs);
  EXPECT_EQ(CategoryOf(*c, "Model6"), kPluginUnknown);

  // Binder.acroplugin, Binder X.acroplugin and Binder Help form one group;
  // the support file follows the longer prefix, Binder Pro.
  EXPECT_EQ(GroupOf(*c, "Binder.acroplugin"), "Binder");
  EXPECT_EQ(GroupOf(*c, "Binder X.acroplugin"), "Binder");
  EXPECT_EQ(GroupOf(*c, "Binder Help"), "Binder");
  EXPECT_EQ(GroupOf(*c, "Binder Pro Guide"), "Binder Pro");
  EXPECT_EQ(GroupOf(*c, "Foreign"), "(none)");
  EXPECT_EQ(GroupOf(*c, "Loose file"), "(none)");
  PluginGroup* binder = nullptr;
  // Groups are numbered from 1, and the null returned past the last one ends the loop.
  for (int n = 1; PluginGroup* g = PluginCollectionGetNthGroup(c.get(), n); ++n)
    if (g->name == "Binder") binder = g;
  ASSERT_NE(binder, nullptr);
  // The count takes in the follower: two plug-ins and the help file.
  EXPECT_EQ(NumFilesInPluginGroup(c.get(), binder), 3);
  EXPECT_EQ(PluginCollectionGetNthGroup(c.get(), 0), nullptr);
  EXPECT_EQ(PluginCollectionGetNthGroup(c.get(), PluginCollectionGroupCount(c.get()) + 1), nullptr);
  for (const PluginFile& f : c->files) {
    if (f.fileName == "Binder.acroplugin") {
      EXPECT_EQ(f.languages, "en");
    }
  }

  // A folder of support files and other makers' plug-ins gives no collection.
  const std::string others = dir / "others";
  WriteBundle(others + "/Foreign", {{"CFBundlePackageType", "BNDL"}, {"CFBundleSignature", "CARO"}});
  WriteText(others + "/Readme", "x");
  EXPECT_FALSE(MakePluginCollectionFromPathDir(others));
  EXPECT_FALSE(MakePluginCollectionFromPath(dir / "missing"));
}

// Majors are written with their decimal digits as hex digits, so 0x24 is version 24. The patch can
// decide too: 5.0.0 needs kPluginClassic, 5.0.1 already kPluginOSX.
TEST(InstallerPluginFiles, CategoryNeededAndCopiedByVersion) {
  const struct {
    int major, minor, patch, needed;
  } cases[] = {
      {0x04, 9, 9, kPluginClassic}, {0x05, 0, 0, kPluginClassic}, {0x05, 0, 1, kPluginOSX},
      {0x06, 0, 0, kPluginOSX},     {0x07, 0, 0, kPluginA7},      {0x08, 0, 0, kPluginA8},
      {0x11, 0, 23, kPluginA8},     {0x12, 0, 0, kPluginA12},     {0x24, 1, 0, kPluginA12},
  };
  for (const auto& c : cases) {
    AcrobatInstance a;
    a.major = c.major;
    a.minor = c.minor;
    a.patch = c.patch;
    EXPECT_EQ(PluginCategoryNeededForAcrobat(a), c.needed) << std::hex << c.major;
  }
  // Each hex digit becomes a decimal one: 0x24 gives 2 * 10 + 4 = 24, not 36.
  EXPECT_EQ(AcrobatMajorDecimal(0x24), 24);
  EXPECT_EQ(AcrobatMajorDecimal(0x09), 9);
  // From 12 on, categories 4 to 7 are copied; below, all but 4.
  for (int category = 0; category <= 7; ++category) {
    // The major is plain decimal here, unlike the table above: 24 and 11, not 0x24 and 0x11.
    EXPECT_EQ(PluginCategoryCopiedForMajor(category, 24), category >= 4) << category;
    EXPECT_EQ(PluginCategoryCopiedForMajor(category, 11), category != 4) << category;
  }
}

TEST(InstallerPluginFiles, SystemLanguageAndPaths) {
  const char* savedAll = std::getenv("LC_ALL");
  const char* savedList = std::getenv("LANGUAGE");
  // Copied now, because the setenv and unsetenv calls below may invalidate the pointers getenv
  // returned. Later the pointers are only compared with null.
  const std::string keepAll = savedAll ? savedAll : "", keepList = savedList ? savedList : "";
  // Unset so that a language list from the tester's environment cannot decide the result; the
  // cases vary LC_ALL alone.
  unsetenv("LANGUAGE");
  // The language ends at the first underscore, hyphen or dot. "C" names no language and falls back
  // to "en".
  for (const auto& [given, expected] : std::vector<std::pair<const char*, const char*>>{
           {"zh_Hans-CN", "zh"}, {"en-GB", "en"}, {"de_CH.UTF-8", "de"}, {"pt", "pt"}, {"C", "en"}}) {
    setenv("LC_ALL", given, 1);
    char language[20] = "";
    EXPECT_EQ(GetSystemLanguage(language, sizeof language), 1);
    EXPECT_STREQ(language, expected) << given;
  }
  if (savedAll) setenv("LC_ALL", keepAll.c_str(), 1);
  else unsetenv("LC_ALL");
  if (savedList) setenv("LANGUAGE", keepList.c_str(), 1);
  // Exactly one slash joins the parts, and an empty folder adds none, so "b" stays relative.
  EXPECT_EQ(JoinPathName(std::string("/a"), "b"), "/a/b");
  EXPECT_EQ(JoinPathName(std::string("/a/"), "b"), "/a/b");
  EXPECT_EQ(JoinPathName(std::string(""), "b"), "b");
  // Both programs are called pdfhost; only the PdfReader folder in the path makes the first one a
  // Reader.
  EXPECT_TRUE(IsReader("/opt/PdfReader/pdfhost"));
  EXPECT_FALSE(IsReader("/opt/pdfhost"));
}

TEST(InstallerPluginFiles, PListStrings) {
  InstallerScratch dir;
  WriteText(dir / "b/Info.plist",
            "<?xml version=\"1.0\"?>\n<plist version=\"1.0\"><dict>\n<key>A</key><string>x &amp; y</string>\n"
            "<key>Number</key><integer>5</integer>\n<key>Empty</key><string/>\n</dict></plist>\n");
  // The entity &amp; arrives decoded. The next three lookups show that a value of another type, an
  // empty string and a missing key all give the same empty result.
  EXPECT_EQ(InstallerPListString(dir / "b", "A"), "x & y");
  EXPECT_EQ(InstallerPListString(dir / "b", "Number"), "");  // not a string
  EXPECT_EQ(InstallerPListString(dir / "b", "Empty"), "");
  EXPECT_EQ(InstallerPListString(dir / "b", "Missing"), "");
  std::string type, creator;
  // This list is well formed but has no package type; the next cases have no bundle at all and a
  // list that breaks off after a key. All three report 0.
  EXPECT_EQ(GetFinderInfoIfBundleFromBundlePath((dir / "b").c_str(), &type, &creator), 0);
  EXPECT_EQ(GetFinderInfoIfBundleFromBundlePath((dir / "none").c_str(), &type, &creator), 0);
  WriteText(dir / "broken/Info.plist", "<plist><dict><key>CFBundlePackageType</key>");
  EXPECT_EQ(GetFinderInfoIfBundleFromBundlePath((dir / "broken").c_str(), &type, &creator), 0);
}

namespace {
std::string gClipboard;
int gClipboardCalls = 0;
// Returns 1 for success. The call counter shows whether a copy reached the clipboard at all, which
// the text alone could not.
int RecordClipboard(const char* text) {
  gClipboard = text;
  ++gClipboardCalls;
  return 1;
}
}  // namespace

TEST(InstallerPluginFiles, LogCopyAddsTrailerAndEndLineAndEmptiesTheLog) {
  ZvPlatformUIHooks hooks;
  hooks.copyToClipboard = &RecordClipboard;
  ZvSetPlatformUIHooks(hooks);
  MacPrivLogBegin();
  MacPrivLogAppend("MacPrivCheckedCopyToDirectory failed to copy \n");
  // Read before the copy, since a successful copy empties the log.
  const std::string before = MacPrivErrorLog();
  EXPECT_EQ(MacPrivLogExists(), 1);
  EXPECT_EQ(MacPrivLogCopyToClipboard("\nAcrobat ver=24.1.0"), 1);
  EXPECT_EQ(gClipboard, before + "\nAcrobat ver=24.1.0\n** END OF ERROR LOG **\n");
  EXPECT_EQ(MacPrivLogExists(), 0);
  // A second copy finds nothing and leaves the clipboard alone.
  EXPECT_EQ(MacPrivLogCopyToClipboard("again"), 0);
  EXPECT_EQ(gClipboardCalls, 1);
  // Near the limit the trailer and end line are cut to what still fits.
  MacPrivLogBegin();
  // 20000 characters exceed the limit, so the clipboard text ends at 9999.
  MacPrivLogAppend(std::string(20000, 'x'));
  EXPECT_EQ(MacPrivLogCopyToClipboard("trailer"), 1);
  EXPECT_EQ(gClipboard.size(), 9999u);
  // Default hooks go back in, so later tests do not reach RecordClipboard.
  ZvSetPlatformUIHooks(ZvPlatformUIHooks());
}
