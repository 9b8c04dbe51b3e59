// Documents by path and the small platform helpers of the utility module.
#include <gtest/gtest.h>

#include <string>

#include "PdfTestSupport.h"
#include "core/mfutil/MfDocPaths.h"

namespace {

// Checks that a document opened by path can be found again by that path, that missing files and
// null paths give null, and that the string and system helpers keep to their buffer sizes. The
// lookup is compared with the pointer from the first open, so it runs before the same file is
// opened a second time.
TEST(DocPaths, OpenAndFindByPath) {
  UseEnglishMessages();
  const std::string folder = TestFolder("docpaths");
  const std::string path = MakeFixturePdf(folder + "/a.pdf", {{"<< /MediaBox [0 0 612 792] >>", {"0 g"}}});
  DocPtr doc(OpenExistingPDDocFromUtf8Path(path.c_str(), true));
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(FindOpenPDDocForUtf8Path(path.c_str()), doc.get());
  EXPECT_EQ(FindOpenPDDocForUtf8Path((folder + "/other.pdf").c_str()), nullptr);
  DocPtr again(OpenExistingPDDocFromPlatformPath(path.c_str(), false));
  EXPECT_NE(again, nullptr);
  EXPECT_EQ(OpenExistingPDDocFromUtf8Path((folder + "/missing.pdf").c_str(), false), nullptr);
  EXPECT_EQ(OpenExistingPDDocFromUtf8Path(nullptr, false), nullptr);
  EXPECT_EQ(FindOpenPDDocForUtf8Path(nullptr), nullptr);
}

TEST(DocPaths, PlatformHelpers) {
  EXPECT_TRUE(PlatformStringIsExistingFile("/"));
  EXPECT_FALSE(PlatformStringIsExistingFile("relative/path"));
  EXPECT_FALSE(PlatformStringIsExistingFile("/no/such/file/here"));
  // One byte has room only for the terminator, so the text is cut to nothing and the call still
  // counts as a success.
  char one[1] = {'x'};
  EXPECT_TRUE(SafeCFStringGetCString("abc", one, sizeof one, 0));
  EXPECT_EQ(one[0], '\0');
  char small[4] = "zzz";
  EXPECT_FALSE(SafeCFStringGetCString(nullptr, small, sizeof small, 0));
  EXPECT_STREQ(small, "zzz");
  // Size 3 leaves two bytes for text, but c3 a9 is one UTF-8 character: after "a" only half of it
  // would fit, so it is dropped whole.
  EXPECT_TRUE(SafeCFStringGetCString("a\xc3\xa9", small, 3, 0));
  EXPECT_STREQ(small, "a") << "never half a character";
  char name[256];
  GetTheUserNameUtf8(name, sizeof name);
  GetTheComputerName(name, sizeof name);
  EXPECT_GT(std::string(name).size(), 0u);
}

}  // namespace
