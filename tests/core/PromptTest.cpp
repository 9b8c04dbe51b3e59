// File and folder prompts: the panel flags they ask for and what they answer.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "core/files/ZvFilePrompts.h"
#include "core/files/ZvFiles.h"
#include "core/platform/ZvPlatformUI.h"
#include "tests/core/EnglishMessages.h"
#include "tests/core/FullDiskCalls.h"

TEST(Prompts, PanelFlagsFromTypes) {
  struct Case {
    bool open;
    const char* types;
    int code;
    unsigned flags;
  } cases[] = {
      {false, "pdf;xml", 0, 12}, {false, "xml;pdf", 0, 12}, {false, "", -2, 12},      {false, "xml", 0, 8},
      {false, "pdf", 0, 4},      {false, "txt", 0, 16},     {false, "doc", 0, 64},    {true, "pdf;xml", 0, 13},
      {true, "", -2, 13},        {true, "csv;txt", 0, 49},  {true, "txt;csv", 0, 49}, {true, nullptr, -3, 49},
      {true, "xml", 0, 9},       {true, "pdf", 0, 5},       {true, "txt", 0, 17},     {true, nullptr, 0, 65},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ZvPromptPanelFlags(c.open, c.types, c.code), c.flags) << (c.types ? c.types : "null") << c.code;
}

namespace {
std::string gStart;
unsigned gFlags = 0;
int gAnswer = 1;
// The path the panel answers with.
std::string gPicked = "/picked/file.pdf";

int Panel(const char*, std::string* path, unsigned flags) {
  gStart = *path;
  gFlags = flags;
  if (gAnswer) *path = gPicked;
  return gAnswer;
}
}  // namespace

TEST(Prompts, AnswersThroughThePanels) {
  ZvPlatformUIHooks hooks;
  hooks.getOpenFileName = &Panel;
  hooks.getSaveFileName = &Panel;
  ZvSetPlatformUIHooks(hooks);

  std::string buffer = "/start";
  gAnswer = 1;
  ZvFileNamePtr chosen(PromptForZvFileName(1, &buffer, "Open", nullptr, "pdf", 0));
  ASSERT_TRUE(chosen);
  EXPECT_EQ(chosen->path, "/picked/file.pdf");
  EXPECT_EQ(gStart, "/start");
  EXPECT_EQ(gFlags, 5u);

  gAnswer = 0;
  EXPECT_EQ(PromptForZvFileName(0, &buffer, "Save", nullptr, "xml", 0), nullptr);
  EXPECT_EQ(gFlags, 8u);

  gAnswer = 1;
  std::string folder;
  EXPECT_EQ(BrowseToDirectory(nullptr, &folder, "Pick", "/home", 1), 1);
  EXPECT_EQ(gStart, "/home");
  EXPECT_EQ(gFlags, 0x102u);
  EXPECT_EQ(BrowseToDirectory(nullptr, &folder, "Pick", nullptr, 0), 1);
  EXPECT_EQ(gFlags, 0x2u);
  ZvSetPlatformUIHooks(ZvPlatformUIHooks{});
}

// A path longer than 4,096 bytes comes back whole, so that the writer
// refuses it naming the real cause instead of the panel turning it into a
// cancel; so does a folder, never cut to another folder's name.
TEST(Prompts, ALongPathComesBackWholeAndItsWriteSaysWhy) {
  LoadEnglishMessagesForTest();
  ZvPlatformUIHooks hooks;
  hooks.getOpenFileName = &Panel;
  hooks.getSaveFileName = &Panel;
  ZvSetPlatformUIHooks(hooks);
  std::string path;
  for (int i = 0; i < 44; ++i) path += "/" + std::string(99, 'p');
  path += "/report.txt";
  ASSERT_GT(path.size(), 4400u);
  gPicked = path;
  gAnswer = 1;
  std::string buffer = "report.txt";
  ZvFileNamePtr chosen(PromptForZvFileName(0, &buffer, "Save", nullptr, "txt", 0));
  ASSERT_TRUE(chosen) << "the panel's answer is not a cancel";
  EXPECT_EQ(chosen->path, path);
  EXPECT_EQ(buffer, path);
  char error[1024] = "";
  EXPECT_EQ(OpenZvFileToWrite(chosen.get(), error, sizeof error), nullptr);
  // Its folders do not exist: that is the cause named, not its length.
  EXPECT_NE(std::string(error).find("the folder does not exist"), std::string::npos) << error;

  std::string folder;
  EXPECT_EQ(BrowseToDirectory(nullptr, &folder, "Pick", nullptr, 0), 1);
  EXPECT_EQ(folder, path);
  gPicked = "/picked/file.pdf";
  ZvSetPlatformUIHooks(ZvPlatformUIHooks{});
}
