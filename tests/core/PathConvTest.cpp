// Host path objects to and from UTF-8 paths, through the in-process host.
#include <gtest/gtest.h>

#include <string>

#include "ScratchWrite.h"
#include "core/files/ZvPathConv.h"
#include "host/HostView.h"

namespace {

// A failed conversion is recorded without ending the test, and whatever text the call left in out
// is still returned for the caller to compare. A null fs stands for the host's default file
// system.
std::string PosixOf(ASFileSys fs, ASPathName path) {
  std::string out;
  EXPECT_TRUE(PathConv_ASPathName_To_Utf8Path(fs, path, &out));
  return out;
}

}  // namespace

TEST(PathConv, FileNamesAndPlatformPathsRoundTrip) {
  ZvFileNamePtr name(NewZvFileNameFromUtf8("/data/in/Bücher.pdf"));
  ASPathName path = NewASPathNameFromPZvFileName(name.get());
  ASSERT_NE(path, nullptr);
  EXPECT_EQ(PosixOf(nullptr, path), "/data/in/Bücher.pdf");
  std::string di;
  EXPECT_TRUE(PathConv_ASPathName_To_DIPathUtf8(nullptr, path, &di));
  EXPECT_EQ(di, "/data/in/Bücher.pdf");
  // The variable is reused for the next path, so each path is released first, through the same
  // file system that made it.
  ASFileSysReleasePath(nullptr, path);

  path = PathConv_PlatformPath_To_ASPathName(nullptr, "/a/b.xml");
  ASSERT_NE(path, nullptr);
  EXPECT_EQ(PosixOf(nullptr, path), "/a/b.xml");
  ASFileSysReleasePath(nullptr, path);
  // A path of any length comes back whole: a cut one would name another file.
  const std::string deep = "/" + std::string(300, 'd') + "/" + std::string(250, 'e') + "/" + std::string(4000, 'f');
  // The text is 1 + 300 + 1 + 250 + 1 + 4000 = 4,553 bytes, more than the 4,096 of PATH_MAX on
  // Linux, and two of its components exceed the usual 255-byte name limit. No such file can exist,
  // so the conversion has to work on the text alone.
  path = PathConv_PlatformPath_To_ASPathName(nullptr, deep.c_str());
  ASSERT_NE(path, nullptr);
  EXPECT_EQ(PosixOf(nullptr, path), deep);
  EXPECT_TRUE(PathConv_ASPathName_To_DIPathUtf8(nullptr, path, &di));
  EXPECT_EQ(di, deep);
  ASFileSysReleasePath(nullptr, path);

  path = PathConv_Utf8DIPath_To_ASPathName(nullptr, "/x/é.pdf");
  ASSERT_NE(path, nullptr);
  EXPECT_EQ(PosixOf(nullptr, path), "/x/é.pdf");
  ASFileSysReleasePath(nullptr, path);
}

TEST(PathConv, DeviceIndependentPathsAndFailureForms) {
  std::string out;
  // The last argument chooses what out holds after a failure; a success gives the path whatever
  // the form.
  EXPECT_TRUE(PathConv_Utf8DIPath_To_Utf8Path("/Volumes/x/é", &out, 3));
  EXPECT_EQ(out, "/Volumes/x/é");
  EXPECT_TRUE(PathConv_PlatformDIPath_To_Utf8Path("/v/y", &out, 3));
  EXPECT_EQ(out, "/v/y");
  const std::string deep = "/" + std::string(1500, 'v') + "/y";
  EXPECT_TRUE(PathConv_Utf8DIPath_To_Utf8Path(deep.c_str(), &out, kPathConvFailEmpty));
  EXPECT_EQ(out, deep);

  // An empty path resolves to nothing on the host's file system.
  struct Case {
    int form;
    const char* text;
  } cases[] = {{3, "(PATH NAME ERROR:)"}, {7, "(PATH NAME ERROR:)"}, {2, ""}, {1, ""}};
  // Forms 3 and 7, which have both low bits set, give the error text; 2 and 1, with one of them,
  // give an empty one. The order matters: form 2 starts with the error text still in out, so the
  // empty result shows that the call cleared it.
  for (const Case& c : cases) {
    EXPECT_FALSE(PathConv_Utf8DIPath_To_Utf8Path("", &out, c.form));
    EXPECT_EQ(out, c.text) << c.form;
    EXPECT_FALSE(PathConv_PlatformDIPath_To_Utf8Path("", &out, c.form));
    EXPECT_EQ(out, c.text) << c.form;
  }
  EXPECT_FALSE(PathConv_PlatformDIPath_To_Utf8Path(nullptr, &out, 3));
  EXPECT_EQ(out, "(PATH NAME ERROR:)");
}

TEST(PathConv, WithoutPlatformPathsTheDIPathStands) {
  // A file system like the default one, but one that gives no platform paths.
  ASFileSysRec noPlatform = *ASGetDefaultFileSys();
  // Only this callback is taken out of the stack copy, so the conversion has to fall back to the
  // device-independent path. The record must outlive the path, which is released through it.
  noPlatform.acquirePlatformPath = nullptr;
  ASPathName path = PathConv_PlatformPath_To_ASPathName(&noPlatform, "/p/q.pdf");
  ASSERT_NE(path, nullptr);
  EXPECT_EQ(PosixOf(&noPlatform, path), "/p/q.pdf");
  ASFileSysReleasePath(&noPlatform, path);
  // The text starts non-empty so that the check below proves a failure clears it.
  std::string out = "x";
  EXPECT_FALSE(PathConv_ASPathName_To_Utf8Path(nullptr, nullptr, &out));
  EXPECT_EQ(out, "");
}

TEST(PathConv, OpenHostFile) {
  ScratchFolder dir;
  const std::string file = WriteIn(dir, "open.pdf", "%PDF-1.4\n");
  ASPathName path = PathConv_PlatformPath_To_ASPathName(nullptr, file.c_str());
  ASFile opened = nullptr;
  // The file must really exist here, since the path is asked back from an open file; 0 means the
  // open succeeded.
  ASSERT_EQ(ASFileSysOpenFile(nullptr, path, ASFILE_READ, &opened), 0);
  std::string out;
  EXPECT_TRUE(PathConv_ASFile_To_Utf8Path(opened, &out));
  EXPECT_EQ(out, file);
  ASFileClose(opened);
  ASFileSysReleasePath(nullptr, path);
  EXPECT_FALSE(PathConv_ASFile_To_Utf8Path(nullptr, &out));
}

TEST(PathConv, ExistingPDFFromTheHostsOpenDialog) {
  // The answer is queued before the call because the in-process host takes it when the dialog
  // would be shown.
  zvhost::HostQueuePromptAnswer({"Open", {{"file", "/docs/chosen.pdf"}}});
  ASPathName path = GetExistingPDFPathName("Choose the PDF");
  ASSERT_NE(path, nullptr);
  EXPECT_EQ(PosixOf(nullptr, path), "/docs/chosen.pdf");
  ASFileSysReleasePath(nullptr, path);
  // Cancelled.
  zvhost::HostQueuePromptAnswer({"Cancel", {}});
  EXPECT_EQ(GetExistingPDFPathName("Choose the PDF"), nullptr);
  // Both answers were used up, so none is left to answer a prompt in a later test.
  EXPECT_EQ(zvhost::HostQueuedPromptAnswers(), 0u);
}
