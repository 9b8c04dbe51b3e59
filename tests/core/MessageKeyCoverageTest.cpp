// Every message key the code refers to has an English text.
//
// The scan looks through the system's sources (every top-level folder but the
// tests, resources, documents and build folders) for the two forms in which
// code names a message key:
//   - a message reference in a string literal: "<MREF:some.key>";
//   - a string literal shaped like a key (lower-case parts separated by dots)
//     passed to a lookup function: the message-table lookups, the wrappers of
//     the modules (listed below), any function whose name contains
//     "GetMessage", "MessageText" or "SystemMessage", and ZV_MSGKEY("...").
// Each key found must name a text in the compiled English resources. A module
// that looks keys up through a wrapper of another name adds the name to
// kLookupFunctions.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "core/messages/MessageOutput.h"
#include "core/messages/MessageResources.h"
#include "core/messages/MessageTable.h"
#include "core/platform/ZvBundle.h"
#include "host/api/HostCalls.h"

namespace {

const std::set<std::string> kLookupFunctions = {
    "GetMessageFromTableByKey",
    "GetMessageFromTableByKeyAndLang",
    "GetSystemMessage",
    "FormatSystemMessage",
    "ZV_MSGKEY",
    // Wrappers of the modules.
    "ZvPlatformMessageText",
    "ZvGetMessage",
    "ButtonText",
    "NameOf",
    "NotAvailable",
};

const std::set<std::string> kSkippedFolders = {"tests", "resources", "docs", "scripts", "build", "build-asan"};

struct KeyUse {
  std::string key;
  std::string where;
};

bool IsLookupFunction(const std::string& name) {
  return kLookupFunctions.count(name) || name.find("GetMessage") != std::string::npos ||
         name.find("MessageText") != std::string::npos || name.find("SystemMessage") != std::string::npos;
}

// The keys that text refers to, with "name:line" of each use.
std::vector<KeyUse> KeysInSource(const std::string& text, const std::string& name) {
  static const std::regex mref(R"re("<MREF:([A-Za-z0-9_. ]+)>")re");
  // A call, an optional first argument (the table), then the key literal:
  // any literal that begins like a key (a lower-case part and a dot), so
  // that one holding a character no key has (a blank, a capital) is found
  // and reported too, where the lookup would only ever answer the literal.
  static const std::regex call(
      R"re(\b([A-Za-z_][A-Za-z0-9_]*)\s*\(\s*(?:[A-Za-z_][A-Za-z0-9_.>\-]*(?:\(\))?\s*,\s*)?"([a-z0-9_]+\.[^"\\\n]*)")re");
  std::vector<KeyUse> uses;
  auto lineOf = [&](std::ptrdiff_t pos) {
    return std::to_string(1 + std::count(text.begin(), text.begin() + pos, '\n'));
  };
  for (std::sregex_iterator it(text.begin(), text.end(), mref), end; it != end; ++it)
    uses.push_back({(*it)[1].str(), name + ":" + lineOf(it->position(0))});
  for (std::sregex_iterator it(text.begin(), text.end(), call), end; it != end; ++it)
    if (IsLookupFunction((*it)[1].str())) uses.push_back({(*it)[2].str(), name + ":" + lineOf(it->position(0))});
  return uses;
}

std::vector<KeyUse> KeysInTree(const std::filesystem::path& root) {
  std::vector<KeyUse> uses;
  for (const auto& top : std::filesystem::directory_iterator(root)) {
    const std::string folder = top.path().filename().string();
    if (!top.is_directory() || folder[0] == '.' || kSkippedFolders.count(folder) || folder.rfind("build", 0) == 0)
      continue;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(top.path())) {
      const std::string ext = entry.path().extension().string();
      if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h" && ext != ".inc" && ext != ".mm")) continue;
      std::ifstream in(entry.path(), std::ios::binary);
      std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      auto found = KeysInSource(text, std::filesystem::relative(entry.path(), root).string());
      uses.insert(uses.end(), found.begin(), found.end());
    }
  }
  return uses;
}

// The English texts as the plug-in loads them.
MessageTablePtr EnglishTable() {
  std::string savedBundle = gPluginBundle;
  gPluginBundle = std::filesystem::path(ZV_MESSAGE_RESOURCE_DIR).parent_path().string();
  MessageTablePtr table(NewMessageTable(ASAtomFromString("en")));
  ReadMessagesFromControlResource(kMessageControlResource, "en", table.get());
  gPluginBundle = savedBundle;
  return table;
}

TEST(MessageKeyCoverage, ScannerFindsBothForms) {
  const std::string source =
      "ASRegisterErrorString(2, \"<MREF:mod.err.first>\");\n"
      "const char* t = GetMessageFromTableByKey(gSystemMessageTable, \"mod.text.second\");\n"
      "ZvWidgetMessageText(\n    \"mod.text.third\");\n"
      "ErrMessageUTF8(\"not.a.lookup\");\n"
      "static const char* kKeys[] = {ZV_MSGKEY(\"mod.text.fourth\")};\n"
      "AutoExceptionMessageUTF8(GetSystemMessage(\"mod.task.fifth retired\"), code);\n";
  std::vector<KeyUse> uses = KeysInSource(source, "x.cpp");
  std::set<std::string> keys;
  for (const KeyUse& u : uses) keys.insert(u.key);
  EXPECT_EQ(keys, (std::set<std::string>{"mod.err.first", "mod.text.second", "mod.text.third", "mod.text.fourth",
                                         "mod.task.fifth retired"}));
  EXPECT_EQ(uses[0].where, "x.cpp:1");

  // A key without English text is what the coverage test reports.
  MessageTablePtr english = EnglishTable();
  EXPECT_EQ(KnownMessageInTableByKey(english.get(), "mod.text.second"), 0);
  EXPECT_EQ(KnownMessageInTableByKey(english.get(), "common.button.ok"), 1);
}

TEST(MessageKeyCoverage, EveryKeyInTheCodeHasEnglishText) {
  MessageTablePtr english = EnglishTable();
  ASSERT_EQ(KnownMessageInTableByKey(english.get(), "common.button.ok"), 1) << "English resources not loaded";
  std::vector<KeyUse> uses = KeysInTree(ZV_SOURCE_DIR);
  EXPECT_FALSE(uses.empty());
  std::string missing;
  for (const KeyUse& u : uses)
    if (!KnownMessageInTableByKey(english.get(), u.key.c_str())) missing += "  " + u.key + " (" + u.where + ")\n";
  EXPECT_TRUE(missing.empty()) << "message keys without English text in resources/messages/en.txt:\n" << missing;
}

}  // namespace
