// Path texts: splitting, stripping, the plug-in's file name, file-error texts.
#include <gtest/gtest.h>

#include "EnglishMessages.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "core/files/ZvFileError.h"
#include "core/files/ZvFiles.h"
#include "core/files/ZvPathText.h"
#include "core/platform/ZvBundle.h"

TEST(PathText, SplitPathNameCases) {
  struct Case {
    const char* path;
    const char* folder;
    const char* name;
  } cases[] = {
      {"/Users/a/file.pdf", "/Users/a", "file.pdf"},
      {"file.pdf", "", "file.pdf"},
      {"/file", "", "file"},
      {"/a/b/", "/a/b", ""},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    char folder[64], name[64];
    SplitPathName(c.path, folder, sizeof folder, name, sizeof name);
    EXPECT_STREQ(folder, c.folder) << c.path;
    EXPECT_STREQ(name, c.name) << c.path;
  }
  // Either buffer may be left out.
  char name[16];
  SplitPathName("/x/y", nullptr, 0, name, sizeof name);
  EXPECT_STREQ(name, "y");
}

TEST(PathText, SplitPathNameCutsToTheBuffer) {
  char folder[5];
  char name[4];
  SplitPathName("/abcdefg/name.pdf", folder, sizeof folder, name, sizeof name);
  EXPECT_STREQ(folder, "/abc");
  EXPECT_STREQ(name, "nam");
  // A cut never splits a UTF-8 character: "é" is two bytes.
  char small[3];
  SplitPathName("/aé/x", small, sizeof small, nullptr, 0);
  EXPECT_STREQ(small, "/a");
}

TEST(PathText, SplitFileNameAndTypeCases) {
  struct Case {
    const char* name;
    const char* base;
    const char* type;
  } cases[] = {
      {"report.pdf", "report", ".pdf"},
      {"archive.tar.gz", "archive.tar", ".gz"},
      {"/folder.d/file", "/folder.d/file", ""},  // the only dot is in a folder name
      {"noext", "noext", ""},
      {"/a/.hidden", "/a/", ".hidden"},
  };
  for (const Case& c : cases) {
    std::string base, type;
    SplitFileNameAndType(c.name, &base, &type);
    EXPECT_EQ(base, c.base) << c.name;
    EXPECT_EQ(type, c.type) << c.name;
  }
}

TEST(PathText, FirstComponentOfDIPath) {
  EXPECT_EQ(FirstComponentOfDIPath("/Volumes/disk/file"), "Volumes");
  EXPECT_EQ(FirstComponentOfDIPath("relative/x"), "relative");
  EXPECT_EQ(FirstComponentOfDIPath("//x"), "");
  // A component of any length comes back whole.
  const std::string long_(5000, 'v');
  EXPECT_EQ(FirstComponentOfDIPath(("/" + long_ + "/f").c_str()), long_);
}

TEST(PathText, StripPluginFileNameCases) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"Plugin OSX", "Plugin"},
      {"Plugin osx", "Plugin"},
      {"Plugin.acroplugin", "Plugin"},
      {"Plugin UB.acroplugin", "Plugin"},
      {"Plugin xb os9", "Plugin xb"},  // each ending is tried once, in order
      {"Plugin", "Plugin"},
      {"osx", "osx"},  // no leading space: not the ending " osx"
  };
  for (const Case& c : cases) {
    std::string text = c.in;
    StripPluginFileName(&text);
    EXPECT_STREQ(text.c_str(), c.out) << c.in;
  }
}

TEST(PathText, PluginFileNameFromTheBundle) {
  const std::string saved = gPluginBundle;
  std::string out;
  gPluginBundle.clear();
  EXPECT_FALSE(PluginFileNameUtf8(&out));
  EXPECT_EQ(out, "???");
  // A bundle however deep is handed back whole.
  const std::string deep = "/opt/host" + std::string(3000, 'd') + "/plug_ins/VelmarFolidorPlus5";
  gPluginBundle = deep;
  EXPECT_TRUE(PluginFileNameUTF8POSIXNative(&out));
  EXPECT_EQ(out, deep);
  gPluginBundle = saved;
}

TEST(FileErrorText, FormatsNameThenFolder) {
  char out[128];
  FormatFileError(out, sizeof out, "cannot open %s in %s", "/data/in/file.pdf", 0);
  EXPECT_STREQ(out, "cannot open file.pdf in /data/in");
  // Without a "/" the whole path is the name and the folder is empty.
  FormatFileError(out, sizeof out, "[%s][%s]", "file.pdf", 1);
  EXPECT_STREQ(out, "[file.pdf][]");
  // Cut to size - 1.
  char small[8];
  FormatFileError(small, sizeof small, "%s/%s", "/dir/longname", 0);
  EXPECT_STREQ(small, "longnam");
}

TEST(FileErrorText, AFaultyFormatStillNamesTheFile) {
  char out[128];
  // Conversions that do not take the two texts are never used.
  for (const char* faulty : {"%d %s", "%s %s %s", "%n%s%s", "%s"}) {
    FormatFileError(out, sizeof out, faulty, "/a/b.pdf", 0);
    EXPECT_STREQ(out, "/a/b.pdf") << faulty;
  }
  FormatFileError(out, sizeof out, "100%% %s in %s", "/a/b.pdf", 0);
  EXPECT_STREQ(out, "100% b.pdf in /a");
}

// A long folder is said whole: messages are never cut.
TEST(FileErrorText, FolderPartIsWhole) {
  const std::string folder = "/" + std::string(1500, 'f');
  const std::string text = ZvFormatFileErrorText("%s|%s", (folder + "/n").c_str());
  EXPECT_EQ(text, "n|" + folder);
}

TEST(FileErrorText, OpenFailureGivesSystemTextThenTheMessage) {
  LoadEnglishMessagesForTest();
  char out[300];
  ZvFileOpenFailureMessage(ENOENT, "/no/such/file.pdf", out, sizeof out);
  const std::string text = out;
  const std::string system = std::strerror(ENOENT);
  ASSERT_EQ(text.rfind(system + "\n", 0), 0u) << text;
  EXPECT_EQ(text.substr(system.size() + 1), "Cannot open the file \"file.pdf\" in the folder \"/no/such\".");
}

TEST(FileErrorText, FailedOpenFillsTheCallersBuffer) {
  LoadEnglishMessagesForTest();
  ZvFileNamePtr name(NewZvFileNameFromUtf8("/no/such/folder/x.pdf"));
  char error[256] = "untouched";
  ZvOpenFilePtr file(OpenZvFileToRead(name.get(), error, sizeof error));
  EXPECT_EQ(file, nullptr);
  EXPECT_NE(std::string(error).find("x.pdf"), std::string::npos) << error;
  // A tiny buffer still gets a terminated text.
  char tiny[4];
  ZvOpenFilePtr again(OpenZvFileToRead(name.get(), tiny, sizeof tiny));
  EXPECT_EQ(std::strlen(tiny), 3u);
}
