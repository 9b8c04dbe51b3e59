// pdfhost --headless --script answers a modal dialog of a plug-in command:
// the script sets an element found by its export key and presses OK, and the
// value cabinet that the dialog stored holds the value. A script that
// presses Cancel stores nothing. The stock prompts answer the same way: the
// text under "S", the radio choice by the value it exports under ".E1".
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Runs a shell command; answers its exit status and its output.
int Run(const std::string& command, std::string* out) {
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return -1;
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out->append(buffer, n);
  int status = pclose(pipe);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

struct ScriptRun {
  int status = -1;
  std::string output, stored;
  bool storedExists = false;
};

ScriptRun RunScript(const std::string& name, const std::string& script) {
  std::string dir = std::string(ZV_BIN_DIR) + "/dialogs_cocoa_scripts/" + name;
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  std::ofstream(dir + "/script.txt") << script;
  std::string stored = dir + "/stored.xml";
  ScriptRun r;
  r.status =
      Run("cd '" + dir + "' && ZV_TEST_DIALOG_OUT='" + stored + "' '" ZV_BIN_DIR "/pdfhost' --headless --plugins '" +
              std::string(ZV_TEST_DIALOG_PLUGINS) + "' --script script.txt",
          &r.output);
  r.storedExists = std::filesystem::exists(stored);
  if (r.storedExists) r.stored = ReadAll(stored);
  return r;
}

TEST(HeadlessScript, AnswersAModalDialogByExportKeyAndStoresTheValue) {
  ScriptRun r = RunScript("ok", "menu ZvTestDialog\nanswer OK \"Name=Ada Lovelace\" Agree=1\n");
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("ZvTestDialog: ended with 1"), std::string::npos) << r.output;
  ASSERT_TRUE(r.storedExists) << r.output;
  EXPECT_NE(r.stored.find("Ada Lovelace"), std::string::npos) << r.stored;
  EXPECT_NE(r.stored.find("Name"), std::string::npos) << r.stored;
  EXPECT_NE(r.stored.find("Agree"), std::string::npos) << r.stored;
}

TEST(HeadlessScript, CancelStoresNothingAndAnUnknownElementFailsTheScript) {
  ScriptRun cancel = RunScript("cancel", "menu ZvTestDialog\nanswer Cancel Name=Nobody\n");
  EXPECT_EQ(cancel.status, 0) << cancel.output;
  EXPECT_NE(cancel.output.find("ZvTestDialog: ended with 2"), std::string::npos) << cancel.output;
  EXPECT_FALSE(cancel.storedExists);
  ScriptRun unknown = RunScript("unknown", "menu ZvTestDialog\nanswer OK NoSuchKey=1\n");
  EXPECT_NE(unknown.status, 0) << unknown.output;
  EXPECT_NE(unknown.output.find("no element named \"NoSuchKey\""), std::string::npos) << unknown.output;
  EXPECT_FALSE(unknown.storedExists);
}

TEST(HeadlessScript, StockPromptsAreAnsweredByTheScript) {
  struct Case {
    const char* name;
    const char* script;
    const char* expected;
  };
  // The test plug-in has no message table: OK and Cancel go by their control numbers.
  const Case cases[] = {
      {"string", "menu ZvTestStringPrompt\nanswer 1 S=Poster\n", "ZvTestStringPrompt: ok [Poster]"},
      {"string-cancel", "menu ZvTestStringPrompt\nanswer 2 S=Poster\n", "ZvTestStringPrompt: cancelled []"},
      {"radio", "menu ZvTestRadioPrompt\nanswer 1 .E1=2\n", "ZvTestRadioPrompt: 2"},
      {"radio-default", "menu ZvTestRadioPrompt\nanswer 1\n", "ZvTestRadioPrompt: 0"},
      {"radio-cancel", "menu ZvTestRadioPrompt\nanswer 2 .E1=1\n", "ZvTestRadioPrompt: -1"},
  };
  for (const Case& c : cases) {
    ScriptRun r = RunScript(std::string("prompt-") + c.name, c.script);
    EXPECT_EQ(r.status, 0) << c.name << "\n" << r.output;
    EXPECT_NE(r.output.find(c.expected), std::string::npos) << c.name << "\n" << r.output;
  }
  ScriptRun bad = RunScript("prompt-radio-unknown", "menu ZvTestRadioPrompt\nanswer 1 .E1=7\n");
  EXPECT_NE(bad.status, 0) << bad.output;
  EXPECT_NE(bad.output.find("have no value \"7\""), std::string::npos) << bad.output;
  // An empty name is refused beside its field, which fails the script's
  // step naming the field, as every refusal does; the prompt is then
  // cancelled, never answered with the empty text.
  ScriptRun empty = RunScript("prompt-string-empty", "menu ZvTestStringPrompt\nanswer 1 S=\n");
  EXPECT_NE(empty.status, 0) << empty.output;
  EXPECT_NE(empty.output.find("refused the field \"S\""), std::string::npos) << empty.output;
  EXPECT_EQ(empty.output.find("ZvTestStringPrompt: ok"), std::string::npos) << empty.output;
}

// Tabs are reached by caption and by value (also where a radio group shares
// the caption's name); a radio group with neither default nor value shows
// its first button; `windows` lists what radio groups, pull-downs and tab
// rows accept, and a wrong value's error names the accepted values.
TEST(HeadlessScript, TabsRadiosAndListsTellWhatTheyAccept) {
  struct Case {
    const char* name;
    const char* script;
    int status;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"tab-caption",
       "menu ZvTestChoices\nanswer Rotate\nanswer OK\n",
       0,
       {"ZvTestChoices: ended with 1 Action=RotatePages Rotate=R90"}},
      {"tab-value",
       "menu ZvTestChoices\nanswer OK Action=RotatePages Rotate=R180\n",
       0,
       {"ZvTestChoices: ended with 1 Action=RotatePages Rotate=R180"}},
      {"tab-button-value", "menu ZvTestChoices\nanswer RotatePages\nanswer OK\n", 0, {"Action=RotatePages"}},
      {"windows",
       "menu ZvTestChoices\nwindows\nanswer Cancel\n",
       0,
       {"tabs Action \"Scale\" values: \"Scale (ScalePages)\", \"Rotate (RotatePages)\"",
        "radio Rotate \"R90\" on value=R90", "group Rotate values: \"R90\", \"R180\"",
        "values: \"A4\", \"A3\", \"US Letter\""}},
      {"wrong-radio",
       "menu ZvTestChoices\nanswer OK Rotate=R45\n",
       1,
       {"the radio buttons \"Rotate\" have no value \"R45\" (it takes \"R90\", \"R180\")"}},
      {"wrong-list",
       "menu ZvTestChoices\nanswer OK Paper=B5\n",
       1,
       {"has no item \"B5\" (it takes \"A4\", \"A3\", \"US Letter\")"}},
      // A disclosure group's title lies inside its triangle's frame, open or closed.
      {"layout-disclosure",
       "menu ZvTestChoices\nlayout\nanswer - More=1\nlayout\nanswer OK\n",
       0,
       {"ZvTestChoices: ended with 1"}},
      {"wrong-tab",
       "menu ZvTestChoices\nanswer OK Action=Crop\n",
       1,
       {"the tabs \"Action\" have no tab \"Crop\" (it takes \"Scale (ScalePages)\", \"Rotate (RotatePages)\")"}},
  };
  for (const Case& c : cases) {
    ScriptRun r = RunScript(std::string("choices-") + c.name, c.script);
    EXPECT_EQ(r.status, c.status) << c.name << "\n" << r.output;
    for (const std::string& text : c.expected)
      EXPECT_NE(r.output.find(text), std::string::npos) << c.name << ": " << text << "\n" << r.output;
  }
}

// After a modal chooser closed over a modeless window, no window is active
// on the offscreen platform: `layout` and `shot` still find the modeless one.
TEST(HeadlessScript, LayoutFindsTheModelessWindowAfterAModalChooserClosed) {
  ScriptRun r = RunScript("modeless-chooser",
                          "menu ZvTestModeless\nanswer 1 .E1=1\npress @ZvTestModelessClass Choose...\nwait\n"
                          "layout\nshot after.png\n");
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("ZvTestModeless: chose 1"), std::string::npos) << r.output;
  EXPECT_EQ(r.output.find("no dialog or window is open"), std::string::npos) << r.output;
}

}  // namespace
