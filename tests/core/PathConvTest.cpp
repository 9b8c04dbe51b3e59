// Host path objects to and from UTF-8 paths, through the in-process host.
#include <gtest/gtest.h>

#include <string>

#include "ScratchWrite.h"
#include "core/files/ZvPathConv.h"
#include "host/HostView.h"

namespace {

std::string PosixOf(ASFileSys fs, ASPathName path) {
  char out[512];
  EXPECT_EQ(PathConv_ASPathName_To_Utf8PathName(fs, path, out, sizeof out), 1);
  return out;
}

}  // namespace

TEST(PathConv, FileNamesAndPlatformPathsRoundTrip) {
  ZvFileNamePtr name(NewZvFileNameFromUtf8("/data/in/Bücher.pdf"));
  ASPathName path = NewASPathNameFromPZvFileName(name.get());
  ASSERT_NE(path, nullptr);
  EXPECT_EQ(PosixOf(nullptr, path), "/data/in/Bücher.pdf");
  char di[512];
  EXPECT_EQ(PathConv_ASPathName_To_DIPathNameUtf8(nullptr, path, di, sizeof di), 1);
  EXPECT_STREQ(di, "/data/in/Bücher.pdf");
  EXPECT_EQ(PathConv_ASPathName_To_PlatformPathName(nullptr, path, di, sizeof di), 1);
  EXPECT_STREQ(di, "/data/in/Bücher.pdf");
  ASFileSysReleasePath(nullptr, path);

  path = PathConv_PlatformPath_To_ASPathName(nullptr, "/a/b.xml");
  ASSERT_NE(path, nullptr);
  EXPECT_EQ(PosixOf(nullptr, path), "/a/b.xml");
  // Cut to the buffer, whole characters only.
  char small[5];
  EXPECT_EQ(PathConv_ASPathName_To_Utf8PathName(nullptr, path, small, sizeof small), 1);
  EXPECT_STREQ(small, "/a/b");
  ASFileSysReleasePath(nullptr, path);

  path = PathConv_Utf8DIPath_To_ASPathName(nullptr, "/x/é.pdf");
  ASSERT_NE(path, nullptr);
  EXPECT_EQ(PosixOf(nullptr, path), "/x/é.pdf");
  ASFileSysReleasePath(nullptr, path);
}

TEST(PathConv, DeviceIndependentPathsAndFailureForms) {
  char out[64];
  EXPECT_EQ(PathConv_Utf8DIPath_To_Utf8PathName("/Volumes/x/é", out, sizeof out, 3), 1);
  EXPECT_STREQ(out, "/Volumes/x/é");
  EXPECT_EQ(PathConv_PlatformDIPath_To_Utf8PathName("/v/y", out, sizeof out, 3), 1);
  EXPECT_STREQ(out, "/v/y");

  // An empty path resolves to nothing on the host's file system.
  struct Case {
    int form;
    const char* text;
  } cases[] = {{3, "(PATH NAME ERROR:)"}, {7, "(PATH NAME ERROR:)"}, {2, ""}, {1, ""}};
  for (const Case& c : cases) {
    EXPECT_EQ(PathConv_Utf8DIPath_To_Utf8PathName("", out, sizeof out, c.form), 0);
    EXPECT_STREQ(out, c.text) << c.form;
    EXPECT_EQ(PathConv_PlatformDIPath_To_Utf8PathName("", out, sizeof out, c.form), 0);
    EXPECT_STREQ(out, c.text) << c.form;
  }
  char small[8];
  EXPECT_EQ(PathConv_PlatformDIPath_To_Utf8PathName(nullptr, small, sizeof small, 3), 0);
  EXPECT_STREQ(small, "(PATH N");
}

TEST(PathConv, WithoutPlatformPathsTheDIPathStands) {
  // A file system like the default one, but one that gives no platform paths.
  ASFileSysRec noPlatform = *ASGetDefaultFileSys();
  noPlatform.acquirePlatformPath = nullptr;
  ASPathName path = PathConv_PlatformPath_To_ASPathName(&noPlatform, "/p/q.pdf");
  ASSERT_NE(path, nullptr);
  EXPECT_EQ(PosixOf(&noPlatform, path), "/p/q.pdf");
  ASFileSysReleasePath(&noPlatform, path);
  char out[16] = "x";
  EXPECT_EQ(PathConv_ASPathName_To_Utf8PathName(nullptr, nullptr, out, sizeof out), 0);
  EXPECT_STREQ(out, "");
}

TEST(PathConv, OpenHostFile) {
  ScratchFolder dir;
  const std::string file = WriteIn(dir, "open.pdf", "%PDF-1.4\n");
  ASPathName path = PathConv_PlatformPath_To_ASPathName(nullptr, file.c_str());
  ASFile opened = nullptr;
  ASSERT_EQ(ASFileSysOpenFile(nullptr, path, ASFILE_READ, &opened), 0);
  char out[512];
  EXPECT_EQ(PathConv_ASFile_To_Utf8PathName(opened, out, sizeof out), 1);
  EXPECT_EQ(std::string(out), file);
  ASFileClose(opened);
  ASFileSysReleasePath(nullptr, path);
  EXPECT_EQ(PathConv_ASFile_To_Utf8PathName(nullptr, out, sizeof out), 0);
}

TEST(PathConv, ExistingPDFFromTheHostsOpenDialog) {
  zvhost::HostQueuePromptAnswer({"Open", {{"file", "/docs/chosen.pdf"}}});
  ASPathName path = GetExistingPDFPathName("Choose the PDF");
  ASSERT_NE(path, nullptr);
  EXPECT_EQ(PosixOf(nullptr, path), "/docs/chosen.pdf");
  ASFileSysReleasePath(nullptr, path);
  // Cancelled.
  zvhost::HostQueuePromptAnswer({"Cancel", {}});
  EXPECT_EQ(GetExistingPDFPathName("Choose the PDF"), nullptr);
  EXPECT_EQ(zvhost::HostQueuedPromptAnswers(), 0u);
}
