// The change-language dialog against the recording platform: which languages
// it offers and how, where it starts, and what it stores in the settings.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "FakePlatform.h"
#include "core/messages/MessageOutput.h"
#include "core/messages/MessageTable.h"
#include "core/messages/UserLang.h"
#include "dialogs/LanguageDialogs.h"
#include "host/api/HostCalls.h"

namespace {

// Runs the language dialog and the translators' message-testing dialog without a real window: the
// fake platform hands each open dialog to a script that reads its controls, sets a selection and
// presses a button by number. The fixture's fields carry a test's choices into that script and
// bring back what it saw. Settings go to a temporary folder through XDG_CONFIG_HOME and are read
// back with GetUserLang, so the user's own stay untouched. The derived fixture swaps in its own
// script, adds message sheets for two languages and sends messages to standard error, where the
// tests capture them.
class LanguageDialogs : public ::testing::Test {
 protected:
  FakePlatform platform;
  FakeHost host;
  MessageTablePtr table{NewMessageTable(ASAtomFromString("en"))};
  std::string config, savedConfig;
  // Tells a variable that was not set from one set to an empty string, so that TearDown unsets it
  // in the first case only.
  bool hadConfig = false;
  // What the dialog showed, and what the script does: the item to pick (-1
  // keeps the selection) and whether to press OK.
  std::vector<std::string> shown;
  int selectionAtOpen = -1;
  int pick = -1;
  bool pressOk = true;

  void SetUp() override {
    // mkdtemp replaces the X's in place, so this must be a writable array and not a pointer to a
    // literal.
    char pattern[] = "/tmp/zv_lang_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    config = pattern;
    const char* saved = std::getenv("XDG_CONFIG_HOME");
    hadConfig = saved != nullptr;
    // Copied at once, because the setenv below may invalidate the pointer that getenv returned.
    if (saved) savedConfig = saved;
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    AddLanguage("en", "English");
    AddLanguage("de", "Deutsch");
    AddLanguage("fr", "English");  // not translated yet: shown by its code
    AddLanguage("ja", nullptr);    // no texts: not offered
    // AddLanguage leaves its language current, here "ja". Going back to "en" gives the list
    // without "Default" its expected starting point.
    SetMessageTableCurrentLang(table.get(), ASAtomFromString("en"), 0);
    platform.modalScript = [this](SMacDialogInfo* window) {
      SZvCtlData* data = ZvCtlDataForDialog(window);
      SZvCtlElem* pullDown = nullptr;
      ZvCtlForEachInTree(data->dialog->firstElem, [&](SZvCtlElem* e) {
        if (e->type == zvCtlPullDown) pullDown = e;
      });
      FakeControl* c = ControlOf(data, pullDown);
      shown = c->items;
      // Read before a pick overwrites it; otherwise the tests would see their own choice.
      selectionAtOpen = c->selection;
      if (pick >= 0) c->selection = pick;
      // Control 1 is OK and 2 is Cancel.
      Click(window, pressOk ? 1 : 2);
    };
  }
  void TearDown() override {
    if (hadConfig) setenv("XDG_CONFIG_HOME", savedConfig.c_str(), 1);
    else unsetenv("XDG_CONFIG_HOME");
    std::filesystem::remove_all(config);
  }
  // A null nativeName makes the language current but adds no message to it.
  void AddLanguage(const char* code, const char* nativeName) {
    SetMessageTableCurrentLang(table.get(), ASAtomFromString(code), 1);
    if (nativeName) AddMessage("common.languagename.native", nativeName, table.get(), 0);
  }
  static std::string Stored() {
    // The "?" shows up in a failed comparison if the call leaves the buffer alone, which an empty
    // start would hide.
    char code[64] = "?";
    GetUserLang(nullptr, code, sizeof code, nullptr, 0);
    return code;
  }
};

TEST_F(LanguageDialogs, OffersTheLanguagesWithTextsByTheirOwnNames) {
  pressOk = false;
  EXPECT_EQ(RunLangUI(table.get(), 123, nullptr, 1, nullptr), 0);
  EXPECT_EQ(shown,
            (std::vector<std::string>{GetSystemMessage("prefs.lang.default"), "English (en)", "Deutsch (de)", "fr"}));
  EXPECT_EQ(selectionAtOpen, 0);  // nothing stored: "Default"
  EXPECT_EQ(Stored(), "");

  // With 0 as the fourth argument the "Default" entry is gone and every index moves down by one:
  // "en" is 0 here, but 1 in the list above.
  EXPECT_EQ(RunLangUI(table.get(), 123, nullptr, 0, nullptr), 0);
  EXPECT_EQ(shown, (std::vector<std::string>{"English (en)", "Deutsch (de)", "fr"}));
  EXPECT_EQ(selectionAtOpen, 0);  // nothing stored, no "Default": "en"
}

TEST_F(LanguageDialogs, StoresANewChoiceOnlyWhenItChanged) {
  struct Step {
    // Index in the list with "Default" at 0, so 2 is "Deutsch (de)" and 3 is "fr".
    int pick;
    bool ok;
    int result;
    const char* stored;
    int selectionAtOpen;
  } steps[] = {
      {2, true, 1, "de", 0},                        // "Deutsch (de)" chosen
      {2, true, 0, "de", 2},                        // opens at the stored language; the same again stores nothing
      {3, false, 0, "de", 2},                       // Cancel
      {3, true, 1, "fr", 2},  {0, true, 1, "", 3},  // "Default" stores the empty code
      {0, true, 1, "", 0},                          // an empty stored code never counts as the same
  };
  // The steps share one settings folder, so their order matters: the fourth stores "fr", and
  // therefore the fifth opens at 3.
  for (const Step& s : steps) {
    pick = s.pick;
    pressOk = s.ok;
    EXPECT_EQ(RunLangUI(table.get(), 123, nullptr, 1, nullptr), s.result) << s.stored;
    EXPECT_EQ(Stored(), s.stored);
    EXPECT_EQ(selectionAtOpen, s.selectionAtOpen) << s.stored;
  }
}

TEST_F(LanguageDialogs, TheTestTableChoiceIsReportedNotStored) {
  pick = 1;
  // This list has no "Default" either: pick 1 is "de", and the passed "fr" opens at 2.
  EXPECT_EQ(RunLangUIForTable(table.get(), false, "fr", nullptr), "de");
  EXPECT_EQ(selectionAtOpen, 2);
  EXPECT_EQ(Stored(), "");
  pressOk = false;
  EXPECT_EQ(RunLangUIForTable(table.get(), false, nullptr, nullptr), "");
}

// ---- The translators' message-testing dialog ----

std::string Row(const char* key, const char* text) {
  // Key and text go in unescaped, so they must not contain characters such as < or &.
  return std::string("<Row><Cell><Data ss:Type=\"String\">") + key + "</Data></Cell><Cell><Data ss:Type=\"String\">" +
         text + "</Data></Cell></Row>\n";
}

void WriteSheet(const std::string& path, const std::string& rows) {
  // ofstream does not create folders, so the language folder has to exist first.
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  // The temporary stream closes at the end of the statement, so the file is complete when the
  // function returns.
  std::ofstream(path) << "<?xml version=\"1.0\"?>\n<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\">\n"
                         "<Worksheet ss:Name=\"Messages\"><Table>\n"
                      << rows << "</Table></Worksheet></Workbook>\n";
}

class GenMsgDialog : public LanguageDialogs {
 protected:
  std::string sheets;
  SAutoMessageState savedOutput{};
  // Steps run on the open message-testing dialog; the language dialog, when
  // it opens from there, picks the item shown as langPick.
  std::function<void(SMacDialogInfo*)> steps;
  std::string langPick;

  void SetUp() override {
    // Must come first: it creates the folder that the sheets are written to.
    LanguageDialogs::SetUp();
    // A loaded test table outlives the dialog, and LoadWithoutAFolderAsksForOne expects none, so
    // the state is reset before and after each test.
    GenMsgReset();
    sheets = config + "/sheets";
    WriteSheet(sheets + "/en/m.xml", Row("t.greet", "Hello") + Row("common.languagename.native", "English"));
    WriteSheet(sheets + "/de/m.xml", Row("t.greet", "Hallo") + Row("common.languagename.native", "Deutsch"));
    SaveAutoMessageState(&savedOutput);
    SAutoMessageState toStderr = {1, nullptr, nullptr};
    RestoreAutoMessageState(&toStderr);
    // Replaces the base fixture's script. The language dialog opens while the message-testing
    // dialog is still running its steps, so one script serves both and tells them apart by title.
    platform.modalScript = [this](SMacDialogInfo* window) {
      SZvCtlData* data = ZvCtlDataForDialog(window);
      if (std::string(data->dialog->title) == "Internal message setup") {
        if (steps) steps(window);
        return;
      }
      SZvCtlElem* pullDown = nullptr;
      ZvCtlForEachInTree(data->dialog->firstElem, [&](SZvCtlElem* e) {
        if (e->type == zvCtlPullDown) pullDown = e;
      });
      shown = ControlOf(data, pullDown)->items;
      auto at = std::find(shown.begin(), shown.end(), langPick);
      // Picks by text, so a test need not know the order of the entries. A text that is not listed
      // gives -1, no selection.
      ControlOf(data, pullDown)->selection = at == shown.end() ? -1 : static_cast<int>(at - shown.begin());
      Click(window, 1);
    };
  }
  void TearDown() override {
    GenMsgReset();
    RestoreAutoMessageState(&savedOutput);
    LanguageDialogs::TearDown();
  }
  static SZvCtlElem* CheckBox(SMacDialogInfo* window) {
    SZvCtlElem* found = nullptr;
    ZvCtlForEachInTree(ZvCtlDataForDialog(window)->dialog->firstElem, [&](SZvCtlElem* e) {
      if (e->type == zvCtlCheckBox) found = e;
    });
    return found;
  }
  static std::string Folder() {
    char code[64] = "", folder[1024] = "?";
    GetUserLang(nullptr, code, sizeof code, folder, sizeof folder);
    return folder;
  }
};

TEST_F(GenMsgDialog, LoadsTheTestTableLooksKeysUpAndChangesItsLanguage) {
  ASSERT_EQ(SetUserLang(nullptr, "de"), 1);
  ASSERT_EQ(SetMessageDirFolder(nullptr, ("*" + sheets).c_str()), 1);  // remembered, switched off
  std::vector<std::string> seen;
  steps = [&](SMacDialogInfo* w) {
    // Returns a copy, so values already in seen do not change with the control.
    auto text = [w](int id) { return ControlOf(w, id)->text; };
    seen.push_back(ControlOf(ZvCtlDataForDialog(w), CheckBox(w))->checked ? "on" : "off");
    seen.push_back(text(11));
    Type(w, 15, "t.greet");
    seen.push_back(text(16));
    Click(w, 14);  // no tables yet
    // Loads with the stored language "de", hence "Hallo" below.
    Click(w, 12);
    seen.push_back(text(13));
    Type(w, 15, "t.greet");
    seen.push_back(text(16));
    Type(w, 15, "t.missing");
    seen.push_back(text(16));
    // Set before the click, because the language dialog runs to its end inside it.
    langPick = "English (en)";
    Click(w, 14);
    Type(w, 15, "t.greet");
    seen.push_back(text(16));
    Click(w, 2);  // Cancel
  };
  testing::internal::CaptureStderr();
  EXPECT_EQ(RunGenMsgUI(nullptr, nullptr), 0);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(seen, (std::vector<std::string>{"off", sheets, "(Tables not loaded)", "Loaded table", "Hallo", "(Unknown)",
                                            "Hello"}));
  std::sort(shown.begin(), shown.end());
  EXPECT_EQ(shown, (std::vector<std::string>{"Deutsch (de)", "English (en)"}));  // no "Default", no placeholder
  EXPECT_NE(err.find("You must load the tables first"), std::string::npos) << err;
  EXPECT_NE(err.find("Language changed."), std::string::npos) << err;
  ASSERT_NE(GenMsgTestTable(), nullptr);
  EXPECT_EQ(Folder(), "*" + sheets);  // Cancel stores nothing
}

TEST_F(GenMsgDialog, OkSwitchesTheFolderOnAndOff) {
  // Switched on: the folder is stored and takes effect at the next start.
  ASSERT_EQ(SetMessageDirFolder(nullptr, ("*" + sheets).c_str()), 1);
  steps = [](SMacDialogInfo* w) {
    // The check box is found by its type and its number is asked for. Each run toggles what it
    // finds: off at first because of the "*", on in the second run.
    Click(w, ZvCtlPlatformGetElemControlId(ZvCtlDataForDialog(w), CheckBox(w)));
    Click(w, 1);
  };
  testing::internal::CaptureStderr();
  EXPECT_EQ(RunGenMsgUI(nullptr, nullptr), 1);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(Folder(), sheets);
  EXPECT_NE(err.find("Restart the PDF application for change to message processing"), std::string::npos) << err;

  // Switched off again: kept with a leading "*", and the restart note again.
  testing::internal::CaptureStderr();
  EXPECT_EQ(RunGenMsgUI(nullptr, nullptr), 1);
  err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(Folder(), "*" + sheets);
  EXPECT_NE(err.find("Restart"), std::string::npos) << err;

  // Switched on with no folder chosen: refused with a message, nothing stored.
  ASSERT_EQ(SetMessageDirFolder(nullptr, ""), 1);
  testing::internal::CaptureStderr();
  // OK still answers 1 although the folder is refused.
  EXPECT_EQ(RunGenMsgUI(nullptr, nullptr), 1);
  err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(Folder(), "");
  EXPECT_NE(err.find("You must choose a folder to set message directory"), std::string::npos) << err;
}

TEST_F(GenMsgDialog, LoadWithoutAFolderAsksForOne) {
  std::string status;
  steps = [&status](SMacDialogInfo* w) {
    Click(w, 12);
    // Read while the dialog is still open, before Cancel ends it.
    status = ControlOf(w, 13)->text;
    Click(w, 2);
  };
  EXPECT_EQ(RunGenMsgUI(nullptr, nullptr), 0);
  EXPECT_EQ(status, "Set a folder name");
  EXPECT_EQ(GenMsgTestTable(), nullptr);
}

}  // namespace
