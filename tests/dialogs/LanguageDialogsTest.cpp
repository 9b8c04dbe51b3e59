// The change-language dialog against the recording platform: which languages
// it offers and how, where it starts, and what it stores in the settings.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "FakePlatform.h"
#include "core/messages/MessageTable.h"
#include "core/messages/UserLang.h"
#include "dialogs/LanguageDialogs.h"
#include "host/api/HostCalls.h"

namespace {

class LanguageDialogs : public ::testing::Test {
 protected:
  FakePlatform platform;
  FakeHost host;
  MessageTablePtr table{NewMessageTable(ASAtomFromString("en"))};
  std::string config, savedConfig;
  bool hadConfig = false;
  // What the dialog showed, and what the script does: the item to pick (-1
  // keeps the selection) and whether to press OK.
  std::vector<std::string> shown;
  int selectionAtOpen = -1;
  int pick = -1;
  bool pressOk = true;

  void SetUp() override {
    char pattern[] = "/tmp/zv_lang_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    config = pattern;
    const char* saved = std::getenv("XDG_CONFIG_HOME");
    hadConfig = saved != nullptr;
    if (saved) savedConfig = saved;
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    AddLanguage("en", "English");
    AddLanguage("de", "Deutsch");
    AddLanguage("fr", "English");  // not translated yet: shown by its code
    AddLanguage("ja", nullptr);    // no texts: not offered
    SetMessageTableCurrentLang(table.get(), ASAtomFromString("en"), 0);
    platform.modalScript = [this](SMacDialogInfo* window) {
      SZvCtlData* data = ZvCtlDataForDialog(window);
      SZvCtlElem* pullDown = nullptr;
      ZvCtlForEachInTree(data->dialog->firstElem, [&](SZvCtlElem* e) {
        if (e->type == zvCtlPullDown) pullDown = e;
      });
      FakeControl* c = ControlOf(data, pullDown);
      shown = c->items;
      selectionAtOpen = c->selection;
      if (pick >= 0) c->selection = pick;
      Click(window, pressOk ? 1 : 2);
    };
  }
  void TearDown() override {
    if (hadConfig) setenv("XDG_CONFIG_HOME", savedConfig.c_str(), 1);
    else unsetenv("XDG_CONFIG_HOME");
    std::filesystem::remove_all(config);
  }
  void AddLanguage(const char* code, const char* nativeName) {
    SetMessageTableCurrentLang(table.get(), ASAtomFromString(code), 1);
    if (nativeName) AddMessage("common.languagename.native", nativeName, table.get(), 0);
  }
  static std::string Stored() {
    char code[64] = "?";
    GetUserLang(nullptr, code, sizeof code, nullptr, 0);
    return code;
  }
};

TEST_F(LanguageDialogs, OffersTheLanguagesWithTextsByTheirOwnNames) {
  pressOk = false;
  EXPECT_EQ(RunLangUI(table.get(), 123, nullptr, 1, nullptr), 0);
  EXPECT_EQ(shown, (std::vector<std::string>{GetSystemMessage("prefs.lang.default"), "English (en)", "Deutsch (de)", "fr"}));
  EXPECT_EQ(selectionAtOpen, 0);  // nothing stored: "Default"
  EXPECT_EQ(Stored(), "");

  EXPECT_EQ(RunLangUI(table.get(), 123, nullptr, 0, nullptr), 0);
  EXPECT_EQ(shown, (std::vector<std::string>{"English (en)", "Deutsch (de)", "fr"}));
  EXPECT_EQ(selectionAtOpen, 0);  // nothing stored, no "Default": "en"
}

TEST_F(LanguageDialogs, StoresANewChoiceOnlyWhenItChanged) {
  struct Step {
    int pick;
    bool ok;
    int result;
    const char* stored;
    int selectionAtOpen;
  } steps[] = {
      {2, true, 1, "de", 0},    // "Deutsch (de)" chosen
      {2, true, 0, "de", 2},    // opens at the stored language; the same again stores nothing
      {3, false, 0, "de", 2},   // Cancel
      {3, true, 1, "fr", 2},
      {0, true, 1, "", 3},      // "Default" stores the empty code
      {0, true, 1, "", 0},      // an empty stored code never counts as the same
  };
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
  EXPECT_EQ(RunLangUIForTable(table.get(), false, "fr", nullptr), "de");
  EXPECT_EQ(selectionAtOpen, 2);
  EXPECT_EQ(Stored(), "");
  pressOk = false;
  EXPECT_EQ(RunLangUIForTable(table.get(), false, nullptr, nullptr), "");
}

}  // namespace
