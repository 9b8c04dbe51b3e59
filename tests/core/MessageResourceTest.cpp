// Message resources read from a bundle: the compiled English resources, the
// compressed form and its damage checks, plain lines, the control resource's
// language fallback, translator spreadsheets and the stored language choice.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "ScratchFolder.h"
#include "core/messages/MessageOutput.h"
#include "core/messages/MessageResources.h"
#include "core/messages/MessageSpreadsheets.h"
#include "core/messages/MessageTable.h"
#include "core/messages/UserLang.h"
#include "core/platform/ZvBundle.h"
#include "host/api/HostCalls.h"

namespace {

const char kDamaged[] = "Velmar error: message data has been damaged";

// The compressed form of plain text, declaring declaredSize.
std::string Compressed(const std::string& plain, long declaredSize) {
  uLongf size = compressBound(static_cast<uLong>(plain.size()));
  std::string stream(size, '\0');
  compress2(reinterpret_cast<Bytef*>(stream.data()), &size, reinterpret_cast<const Bytef*>(plain.data()),
            static_cast<uLong>(plain.size()), 9);
  stream.resize(size);
  char header[16];
  std::snprintf(header, sizeof header, "*%08ld   ", declaredSize);
  return std::string(header, 12) + stream;
}

// A bundle in a scratch folder, messages written to stderr, a fresh table.
class MessageResourceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedBundle_ = gPluginBundle;
    gPluginBundle = bundle_.path();
    std::filesystem::create_directory(bundle_ / "Resources");
    SaveAutoMessageState(&saved_);
    SAutoMessageState toStderr = {1, nullptr, nullptr};
    RestoreAutoMessageState(&toStderr);
    table_.reset(NewMessageTable(ASAtomFromString("en")));
  }
  void TearDown() override {
    RestoreAutoMessageState(&saved_);
    gPluginBundle = savedBundle_;
  }
  void Resource(int number, const std::string& bytes) {
    WriteWholeFile(bundle_ / ("Resources/" + std::to_string(number) + ".ldat"), bytes);
  }
  const char* Get(const char* key) { return GetMessageFromTableByKey(table_.get(), key); }

  ScratchFolder bundle_;
  std::string savedBundle_;
  SAutoMessageState saved_{};
  MessageTablePtr table_;
};

TEST_F(MessageResourceTest, CompiledEnglishResourcesLoad) {
  gPluginBundle = std::filesystem::path(ZV_MESSAGE_RESOURCE_DIR).parent_path().string();
  testing::internal::CaptureStderr();
  EXPECT_EQ(ReadMessagesFromControlResource(kMessageControlResource, "en", table_.get()), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_STREQ(Get("common.button.ok"), "OK");
  EXPECT_STREQ(Get("common.task.failed2"), "\": ");  // the \s escape was rewritten
  EXPECT_EQ(KnownMessageInTableByKey(table_.get(), "mfutil.exception.outofmemory"), 1);
}

TEST_F(MessageResourceTest, SystemTableAtStartUp) {
  // A stored choice of a language the bundle lacks falls back to English.
  ScratchFolder config;
  const char* saved = std::getenv("XDG_CONFIG_HOME");
  std::string savedValue = saved ? saved : "";
  setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
  ASSERT_EQ(SetUserLang(nullptr, "fr"), 1);
  gPluginBundle = std::filesystem::path(ZV_MESSAGE_RESOURCE_DIR).parent_path().string();
  EXPECT_TRUE(LoadSystemMessageTable());
  EXPECT_STREQ(ASAtomGetString(GetMessageTableCurrentLang(gSystemMessageTable)), "en");
  EXPECT_STREQ(GetSystemMessage("common.button.cancel"), "Cancel");

  // A stored language whose resource is damaged: the English texts are the
  // ones in use, not what could be read of the damaged resource.
  ASSERT_EQ(SetUserLang(nullptr, "de"), 1);
  gPluginBundle = bundle_.path();
  Resource(kMessageControlResource, "de\t301\nen\t302\n");
  Resource(301, "common.button.ok\tJa\ncommon.button.ok.x.y\tz\n");
  Resource(302, "common.button.ok\tOK\n");
  testing::internal::CaptureStderr();
  EXPECT_TRUE(LoadSystemMessageTable());
  testing::internal::GetCapturedStderr();
  EXPECT_STREQ(ASAtomGetString(GetMessageTableCurrentLang(gSystemMessageTable)), "en");
  EXPECT_STREQ(GetSystemMessage("common.button.ok"), "OK");
  if (saved) setenv("XDG_CONFIG_HOME", savedValue.c_str(), 1);
  else unsetenv("XDG_CONFIG_HOME");
}

TEST_F(MessageResourceTest, CompressedFormAndDamage) {
  const std::string plain = "x.a\tfirst\nx.b\tsecond\\nline\n";
  const long exact = static_cast<long>(plain.size());
  struct Case {
    const char* what;
    std::string bytes;
    bool loads;
  } cases[] = {
      {"exact size", Compressed(plain, exact), true},
      {"declared size too large", Compressed(plain, 1000001), false},
      {"declared one byte short of the output", Compressed(plain, exact - 1), false},
      {"declared one byte more than the output", Compressed(plain, exact + 1), false},
      {"declared size below 3", Compressed("ab", 2), false},
      {"stream cut short", Compressed(plain, exact).substr(0, 20), false},
      {"under 12 bytes", std::string("*0000003"), false},
      {"only a star", std::string("*"), false},
  };
  for (const Case& c : cases) {
    table_.reset(NewMessageTable(ASAtomFromString("en")));
    Resource(300, c.bytes);
    testing::internal::CaptureStderr();
    int result = ReadMessageLinesFromResource(300, table_.get());
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(result, c.loads ? 1 : 0) << c.what;
    if (c.loads) {
      EXPECT_STREQ(Get("x.b"), "second\nline") << c.what;
      EXPECT_EQ(err, "") << c.what;
    } else {
      EXPECT_EQ(err, std::string(kDamaged) + "\nMessage error found in resource 300\n") << c.what;
      EXPECT_STREQ(Get("x.a"), "x.a") << c.what;
    }
  }
  // A missing resource adds nothing and is no error.
  EXPECT_EQ(ReadMessageLinesFromResource(301, table_.get()), 1);
}

TEST_F(MessageResourceTest, PlainLines) {
  const std::string key60 = "long." + std::string(55, 'k');
  const std::string plain = key60 +
                            "\tsixty\n"
                            "\tno key\n"
                            "no tab here\n"
                            "good.one\tkept\r\n"
                            "good.two\ttext\n"
                            "after.last\tignored";
  testing::internal::CaptureStderr();
  EXPECT_EQ(ReadMessageLinesFromBuffer(plain.data(), plain.size(), table_.get()), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_STREQ(Get(key60.substr(0, 49).c_str()), "sixty");  // only the first 49 characters count
  EXPECT_STREQ(Get("good.one"), "kept\r");                  // carriage returns stay
  EXPECT_STREQ(Get("good.two"), "text");
  EXPECT_STREQ(Get("after.last"), "after.last");

  // A refused line makes the result 0, and the lines after it still load.
  const std::string refused = "a.b\tab\na.b.c.d\tdeep\nc.d\tcd\n";
  testing::internal::CaptureStderr();
  EXPECT_EQ(ReadMessageLinesFromBuffer(refused.data(), refused.size(), table_.get()), 0);
  testing::internal::GetCapturedStderr();
  EXPECT_STREQ(Get("c.d"), "cd");
}

TEST_F(MessageResourceTest, ControlResourceFallsBack) {
  Resource(201, "lang.name\tDeutsch\n");
  Resource(202, "lang.name\tEnglish\n");
  struct Case {
    const char* control;
    const char* asked;
    const char* current;
    const char* text;
  } cases[] = {
      {"de\t201\nen\t202\n", "de", "de", "Deutsch"},
      {"de\t201\nen\t202\n", "fr", "en", "English"},  // not listed: English
      {"de\t201\n", "fr", "de", "Deutsch"},           // no English: the first language
      {"de\t201\nen\t0\n", "fr", "de", "Deutsch"},    // English listed without a resource
  };
  for (const Case& c : cases) {
    table_.reset(NewMessageTable(ASAtomNull));
    Resource(kMessageControlResource, c.control);
    EXPECT_EQ(ReadMessagesFromControlResource(kMessageControlResource, c.asked, table_.get()), 1) << c.control;
    EXPECT_STREQ(ASAtomGetString(GetMessageTableCurrentLang(table_.get())), c.current) << c.control << c.asked;
    EXPECT_STREQ(Get("lang.name"), c.text);
  }

  // A damaged resource of the asked language: English loads instead, and the load succeeds.
  Resource(203, "*00000100xxxnot a zlib stream");
  table_.reset(NewMessageTable(ASAtomNull));
  Resource(kMessageControlResource, "de\t203\nen\t202\n");
  testing::internal::CaptureStderr();
  EXPECT_EQ(ReadMessagesFromControlResource(kMessageControlResource, "de", table_.get()), 1);
  testing::internal::GetCapturedStderr();
  EXPECT_STREQ(ASAtomGetString(GetMessageTableCurrentLang(table_.get())), "en");
  EXPECT_STREQ(Get("lang.name"), "English");

  // With no language asked every listed language loads and the current one stays.
  table_.reset(NewMessageTable(ASAtomFromString("en")));
  Resource(kMessageControlResource, "de\t201\nen\t202\n");
  EXPECT_EQ(ReadMessagesFromControlResource(kMessageControlResource, nullptr, table_.get()), 1);
  EXPECT_STREQ(ASAtomGetString(GetMessageTableCurrentLang(table_.get())), "en");
  EXPECT_EQ(MessageTableLangHasMessages(table_.get(), ASAtomFromString("de")), 1);

  // A control line that does not parse.
  Resource(kMessageControlResource, "de 201\n");
  testing::internal::CaptureStderr();
  EXPECT_EQ(ReadMessagesFromControlResource(kMessageControlResource, "de", table_.get()), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Error parsing message control\nMessage error found in resource 123\n");

  // No control resource: nothing to load, no error.
  std::filesystem::remove(bundle_ / "Resources/123.ldat");
  EXPECT_EQ(ReadMessagesFromControlResource(kMessageControlResource, "de", table_.get()), 1);
}

TEST_F(MessageResourceTest, TheInstallersReadingHandlesFaultsSilently) {
  // The same faults the plug-in reports: a key below a defined one, a bad key
  // part, a damaged compressed resource and a control line that does not parse.
  Resource(201, "a.b\tab\na.b.c.d\tdeep\n" + std::string(60, 'k') + ".x\tlong part\nc.d\tcd\n");
  Resource(202, Compressed("x.y\tz\n", 1000001));
  SetMessageResourcesPlainOnly(true);
  testing::internal::CaptureStderr();
  EXPECT_EQ(ReadMessageLinesFromResource(201, table_.get()), 0);
  EXPECT_EQ(ReadMessageLinesFromResource(202, table_.get()), 0);
  Resource(kMessageControlResource, "de 201\n");
  EXPECT_EQ(ReadMessagesFromControlResource(kMessageControlResource, "de", table_.get()), 0);
  const std::string silent = testing::internal::GetCapturedStderr();
  SetMessageResourcesPlainOnly(false);
  EXPECT_EQ(silent, "");
  EXPECT_STREQ(Get("c.d"), "cd");  // the good lines still load

  // The plug-in's reading reports the same faults.
  table_.reset(NewMessageTable(ASAtomFromString("en")));
  testing::internal::CaptureStderr();
  EXPECT_EQ(ReadMessageLinesFromResource(201, table_.get()), 0);
  const std::string reported = testing::internal::GetCapturedStderr();
  EXPECT_NE(reported.find("Attempt to add message when shorter key already used"), std::string::npos) << reported;
  EXPECT_NE(reported.find("Message error found in resource 201"), std::string::npos) << reported;
}

TEST(Languages, CodesFromTheHostAndTheSystem) {
  EXPECT_STREQ(LangFromApplicationCode("PTB"), "pt-br");
  EXPECT_STREQ(LangFromApplicationCode("ENU"), "en");
  EXPECT_EQ(LangFromApplicationCode("XYZ"), nullptr);

  struct Case {
    const char* language;
    const char* code;
  } cases[] = {{"en_GB.UTF-8", "en"}, {"pt_BR", "pt"}, {"de-CH", "de"}, {"C", "en"}};
  // The languages come from the environment (the platform services read it).
  std::string savedAll, savedLanguage;
  const bool hadAll = std::getenv("LC_ALL"), hadLanguage = std::getenv("LANGUAGE");
  if (hadAll) savedAll = std::getenv("LC_ALL");
  if (hadLanguage) savedLanguage = std::getenv("LANGUAGE");
  unsetenv("LANGUAGE");
  for (const Case& c : cases) {
    setenv("LC_ALL", c.language, 1);
    char code[8];
    EXPECT_EQ(GetSystemLang(code, sizeof code, 0), 1);
    EXPECT_STREQ(code, c.code) << c.language;
  }
  // The host application tells its language by a three-letter code.
  setenv("LC_ALL", "pt_BR.UTF-8", 1);
  char app[8] = "";
  EXPECT_EQ(GetApplicationLang(app, sizeof app), 1);
  EXPECT_STREQ(app, "pt-br");
  if (hadAll) setenv("LC_ALL", savedAll.c_str(), 1);
  else unsetenv("LC_ALL");
  if (hadLanguage) setenv("LANGUAGE", savedLanguage.c_str(), 1);
}

std::string Row(std::initializer_list<const char*> cells) {
  std::string row = "<Row>";
  for (const char* c : cells)
    row += c ? std::string("<Cell><Data ss:Type=\"String\">") + c + "</Data></Cell>" : "<Cell/>";
  return row + "</Row>\n";
}

std::string Workbook(const std::string& rows) {
  return "<?xml version=\"1.0\"?>\n<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\">\n"
         "<Worksheet ss:Name=\"Messages\"><Table>\n" +
         rows + "</Table></Worksheet></Workbook>\n";
}

TEST_F(MessageResourceTest, TranslatorSpreadsheets) {
  ScratchFolder sheets;
  std::filesystem::create_directories(sheets / "de");
  std::filesystem::create_directories(sheets / "fr");
  WriteWholeFile(sheets / "de/a.XML", Workbook(Row({"*", nullptr}) + Row({"Key", "English", "German"}) +
                                               Row({"t.one", "One", "Eins", "TRANSLATE"}) +
                                               Row({"t.two", "Two", "  TRANSLATE"}) + Row({"t.esc", "a\\nb"})));
  WriteWholeFile(sheets / "de/notes.txt", "not a spreadsheet");
  WriteWholeFile(sheets / "fr/broken.xml", Workbook(Row({"bad key!", "x"})));

  table_.reset(NewMessageTable(ASAtomNull));
  testing::internal::CaptureStderr();
  EXPECT_EQ(ReadAllXMLSpreadsheetsFromDir(sheets.path().c_str(), table_.get(), 1), 0);  // "fr" had no sound file
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Message memory = "), std::string::npos) << err;
  EXPECT_EQ(GetMessageTableCurrentLang(table_.get()), ASAtomNull);  // the first language again
  SetMessageTableCurrentLang(table_.get(), ASAtomFromString("de"), 0);
  EXPECT_STREQ(Get("t.one"), "Eins");  // the rightmost translated column
  EXPECT_STREQ(Get("t.two"), "Two");   // the marker stands for a text still to be done
  EXPECT_STREQ(Get("t.esc"), "a\nb");

  // One file: the row with the key and "TRANSLATE" only is a fault; headings are not.
  WriteWholeFile(sheets / "one.xml", Workbook(Row({"*"}) + Row({"Key", "Text"}) + Row({"t.three", "TRANSLATE"})));
  EXPECT_EQ(ReadXMLSpreadsheetMessagesFromDoc((sheets / "one.xml").c_str(), table_.get(), 0), 0);
  WriteWholeFile(sheets / "two.xml", Workbook(Row({"*"}) + Row({"t.four", "Vier"})));
  EXPECT_EQ(ReadXMLSpreadsheetMessagesFromDoc((sheets / "two.xml").c_str(), table_.get(), 0), 1);
  WriteWholeFile(sheets / "nobook.xml", "<Other/>");
  EXPECT_EQ(ReadXMLSpreadsheetMessagesFromDoc((sheets / "nobook.xml").c_str(), table_.get(), 0), 0);
  testing::internal::CaptureStderr();
  EXPECT_EQ(ReadXMLSpreadsheetMessagesFromDoc((sheets / "missing.xml").c_str(), table_.get(), 0), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Unable to read XML document\n");

  // A folder that cannot be listed loads nothing and is no failure.
  EXPECT_EQ(ReadAllXMLSpreadsheetsFromDir((sheets / "none").c_str(), table_.get(), 1), 1);
}

int gConfirmAnswer = 0;
int AnswerConfirm(const char*, const char*, const char*, const char*) { return gConfirmAnswer; }

TEST_F(MessageResourceTest, TranslatorModeAtStartUp) {
  ScratchFolder config, sheets;
  const char* saved = std::getenv("XDG_CONFIG_HOME");
  std::string savedValue = saved ? saved : "";
  setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
  std::filesystem::create_directories(sheets / "de");
  WriteWholeFile(sheets / "de/m.xml", Workbook(Row({"translator.test", "Test", "Probe"})));
  ASSERT_EQ(SetUserLang(nullptr, "de"), 1);
  ASSERT_EQ(SetMessageDirFolder(nullptr, sheets.path().c_str()), 1);
  SMessageAlertHooks hooks = {nullptr, AnswerConfirm, nullptr};
  SetMessageAlertHooks(&hooks);

  gConfirmAnswer = 1;  // use the folder
  testing::internal::CaptureStderr();
  std::string language;
  EXPECT_TRUE(LoadSystemMessageTable(&language));
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(gMessageDebugMode, 1);
  SetMessageDebugMode(0);
  // The language becomes "none", which the folder lacks: "en" is chosen.
  EXPECT_EQ(language, "en");
  EXPECT_STREQ(GetMessageFromTableByKeyAndLang(gSystemMessageTable, "translator.test", ASAtomFromString("de")),
               "Probe");

  // With "de" and "en" in the folder, and no one to answer: the question's
  // default uses the folder, and "en" is the language.
  std::filesystem::create_directories(sheets / "en");
  WriteWholeFile(sheets / "en/m.xml", Workbook(Row({"translator.test", "Test", "Trial"})));
  SetMessageAlertHooks(nullptr);
  SetMessageNoUserToAsk(true);
  testing::internal::CaptureStderr();
  EXPECT_TRUE(LoadSystemMessageTable(&language));
  testing::internal::GetCapturedStderr();
  SetMessageNoUserToAsk(false);
  EXPECT_EQ(gMessageDebugMode, 1);
  SetMessageDebugMode(0);
  EXPECT_EQ(language, "en");
  EXPECT_STREQ(ASAtomGetString(GetMessageTableCurrentLang(gSystemMessageTable)), "en");
  EXPECT_STREQ(GetSystemMessage("translator.test"), "Trial");
  SetMessageAlertHooks(&hooks);

  gConfirmAnswer = 0;  // Cancel: the folder is kept but switched off; the built-in texts are read
  gPluginBundle = std::filesystem::path(ZV_MESSAGE_RESOURCE_DIR).parent_path().string();
  EXPECT_TRUE(LoadSystemMessageTable());
  char code[8], folder[4096];
  GetUserLang(nullptr, code, sizeof code, folder, sizeof folder);
  EXPECT_EQ(std::string(folder), "*" + sheets.path());
  EXPECT_EQ(gMessageDebugMode, 0);

  SetMessageAlertHooks(nullptr);
  SetMessageTableCurrentLang(gSystemMessageTable, ASAtomFromString("en"), 0);
  if (saved) setenv("XDG_CONFIG_HOME", savedValue.c_str(), 1);
  else unsetenv("XDG_CONFIG_HOME");
}

TEST(UserLanguage, StoredInGeneral) {
  ScratchFolder config;
  const char* saved = std::getenv("XDG_CONFIG_HOME");
  std::string savedValue = saved ? saved : "";
  setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
  char code[16] = "x", folder[64] = "x";
  GetUserLang(nullptr, code, sizeof code, folder, sizeof folder);
  EXPECT_STREQ(code, "");
  EXPECT_STREQ(folder, "");
  EXPECT_EQ(SetUserLang(nullptr, "de"), 1);
  EXPECT_EQ(SetMessageDirFolder(nullptr, "*/home/translator/messages"), 1);
  GetUserLang(nullptr, code, sizeof code, folder, sizeof folder);
  EXPECT_STREQ(code, "de");
  EXPECT_STREQ(folder, "*/home/translator/messages");
  char small[4];
  GetUserLang(nullptr, small, sizeof small, nullptr, 0);
  EXPECT_STREQ(small, "de");
  if (saved) setenv("XDG_CONFIG_HOME", savedValue.c_str(), 1);
  else unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
