// Message tables: keys with case, spaces, numbers and prefixes, escapes,
// languages, message references and the checked message formatter.
#include <gtest/gtest.h>

#include <string>

#include "core/messages/MessageOutput.h"
#include "core/messages/MessageTable.h"
#include "host/api/HostCalls.h"

namespace {

// A table with a few texts, and stderr output while it lives.
class MessageTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SaveAutoMessageState(&saved_);
    SAutoMessageState quiet = {1, nullptr, nullptr};
    RestoreAutoMessageState(&quiet);
    table_.reset(NewMessageTable(ASAtomFromString("en")));
    ASSERT_EQ(AddMessage("common.button.ok", "OK", table_.get(), 0), 1);
    ASSERT_EQ(AddMessage("pagemg.3.nopagestopeel", "No pages", table_.get(), 0), 1);
    ASSERT_EQ(AddMessage("a.b", "ab", table_.get(), 0), 1);
  }
  void TearDown() override {
    SetMessageDebugMode(0);
    RestoreAutoMessageState(&saved_);
  }
  const char* Get(const char* key) { return GetMessageFromTableByKey(table_.get(), key); }

  SAutoMessageState saved_{};
  MessageTablePtr table_;
};

TEST_F(MessageTableTest, LookupByKeyWithCaseSpacesAndNumbers) {
  struct Case {
    const char* key;
    const char* text;
  } cases[] = {
      {"common.button.ok", "OK"},
      {"Common.BUTTON.Ok", "OK"},
      {"  common . button .ok  ", "OK"},
      {"pagemg.03.nopagestopeel", "No pages"},                 // leading zeros: the same number
      {"pagemg.3a.nopagestopeel", "pagemg.3a.nopagestopeel"},  // digits then a letter: an atom
      {"a", ""},                                               // only a prefix
      {"a.b.c", ""},                                           // runs past a defined text
      {"no.such.key", "no.such.key"},                          // missing: the key itself
      {"a..b", "a..b"},
      {"common.button,ok", "common.button,ok"},  // badly ended part
  };
  for (const Case& c : cases) EXPECT_STREQ(Get(c.key), c.text) << c.key;
  EXPECT_STREQ(GetMessageFromTableByKey(nullptr, "x.y"), "x.y");
  EXPECT_EQ(KnownMessageInTableByKey(table_.get(), "COMMON.button.ok"), 1);
  EXPECT_EQ(KnownMessageInTableByKey(table_.get(), "a"), 0);
  EXPECT_EQ(KnownMessageInTableByKey(table_.get(), "a.b.c"), 0);
  EXPECT_EQ(KnownMessageInTableByKey(nullptr, "a.b"), 0);
}

TEST_F(MessageTableTest, OverlongKeysAndParts) {
  // A 51-character key is looked up unvalidated outside debug mode.
  std::string longKey = "k." + std::string(49, 'x');
  ASSERT_EQ(longKey.size(), 51u);
  EXPECT_EQ(ValidMessageKey(longKey.c_str()), 0);
  EXPECT_EQ(AddMessage(longKey.c_str(), "long", table_.get(), 0), 1);
  EXPECT_STREQ(Get(longKey.c_str()), "long");
  // A part of 56 characters is never found nor added.
  std::string longPart = "k." + std::string(56, 'y');
  EXPECT_EQ(AddMessage(longPart.c_str(), "never", table_.get(), 0), 0);
  EXPECT_STREQ(Get(longPart.c_str()), longPart.c_str());
  std::string part55 = "k." + std::string(55, 'z');
  EXPECT_EQ(AddMessage(part55.c_str(), "fits", table_.get(), 0), 1);
  EXPECT_STREQ(Get(part55.c_str()), "fits");
  // In debug mode the over-long key is refused as invalid.
  SetMessageDebugMode(1);
  testing::internal::CaptureStderr();
  EXPECT_STREQ(Get(longKey.c_str()), longKey.c_str());
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Invalid message key follows.\n" + longKey), std::string::npos) << err;
}

TEST_F(MessageTableTest, ValidKeys) {
  struct Case {
    const char* key;
    int valid;
  } cases[] = {{"a.b_c.9", 1}, {" a . b ", 1}, {"a..b", 0}, {".a", 0}, {"a.", 0}, {"", 0}, {"a-b", 0}, {"a b", 0}};
  for (const Case& c : cases) EXPECT_EQ(ValidMessageKey(c.key), c.valid) << c.key;
}

TEST_F(MessageTableTest, AddingReplacesAndRefusesThroughATextKey) {
  EXPECT_EQ(AddMessage("a.c", "first", table_.get(), 0), 1);
  EXPECT_EQ(AddMessage("a.c", "second", table_.get(), 0), 1);
  EXPECT_STREQ(Get("a.c"), "second");
  testing::internal::CaptureStderr();
  EXPECT_EQ(AddMessage("a.b.c", "below", table_.get(), 0), 1);     // three parts below a.b
  EXPECT_EQ(AddMessage("a.b.c.d", "deeper", table_.get(), 0), 0);  // four parts: refused
  EXPECT_EQ(AddMessage("a", "prefix", table_.get(), 0), 1);        // a key that is a prefix
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Attempt to add message when shorter key already used, follows:\na.b.c\n"), std::string::npos);
  EXPECT_STREQ(Get("a.b"), "ab");
  EXPECT_STREQ(Get("a.b.c"), "");
  EXPECT_STREQ(Get("a"), "");
}

TEST_F(MessageTableTest, EscapesRewritten) {
  struct Case {
    const char* source;
    const char* text;
  } cases[] = {
      {"a\\nb\\tc\\sd", "a\nb\tc d"},
      {"back\\\\slash \\[x\\]", "back\\slash [x]"},
      {"stop\\zhere", "stop"},
      {"a\\&b", "ab"},
      {"\\ms\\mn", " \n"},
      {"x\\m[kept \\] text]y", "xkept ] texty"},
      {"x\\w[gone]y", "xy"},
      {"x\\wny\\wsz", "x yz"},
      {"\\!m[Title]", "![Title]"},
      {"a\\!w[other]b", "ab"},
      {"\\fbbold\\fn", "bold"},
      {"bad \\q rest\\n", "bad \\q rest\\n"},  // a lone bad escape stops the rewriting
      {"bad \\fx rest\\n", "bad \\fx rest\\n"},
      {"odd \\mx\\n", "odd \\x\n"},  // bad after \m: the letter is dropped
  };
  for (const Case& c : cases) {
    ASSERT_EQ(AddMessage("esc.case", c.source, table_.get(), 1), 1);
    EXPECT_EQ(std::string(Get("esc.case")), c.text) << c.source;
  }
  std::string font = "\\fs";
  int code = 0;
  EXPECT_EQ(GenMsg2HandleEscapes(font, &code), 1);
  EXPECT_EQ(code, -2);
  std::string bad = "x\\q";
  EXPECT_EQ(GenMsg2HandleEscapes(bad, &code), 0);
}

TEST_F(MessageTableTest, Languages) {
  ASAtom en = ASAtomFromString("en"), de = ASAtomFromString("de");
  EXPECT_EQ(SetMessageTableCurrentLang(table_.get(), de, 0), 0);
  EXPECT_EQ(MessageTableLangKnown(table_.get(), de), 0);
  EXPECT_EQ(SetMessageTableCurrentLang(table_.get(), de, 1), 0);  // created and current, still 0
  EXPECT_EQ(GetMessageTableCurrentLang(table_.get()), de);
  EXPECT_EQ(MessageTableLangHasMessages(table_.get(), de), 0);
  AddMessage("common.button.ok", "Ja", table_.get(), 0);
  EXPECT_STREQ(Get("common.button.ok"), "Ja");
  EXPECT_STREQ(GetMessageFromTableByKeyAndLang(table_.get(), "common.button.ok", en), "OK");
  EXPECT_EQ(GetMessageTableCurrentLang(table_.get()), de);
  SetMessageTableCurrentLangDefault(table_.get());
  EXPECT_EQ(GetMessageTableCurrentLang(table_.get()), en);
  const ASAtom* langs = nullptr;
  int count = 0;
  MessageTableGetLangArray(table_.get(), &langs, &count);
  ASSERT_EQ(count, 2);
  EXPECT_EQ(langs[1], de);
}

TEST_F(MessageTableTest, DebugReportsAsQuestions) {
  // In debug mode a missing key is reported as a question; during automated
  // runs it takes its default answer, no, which switches debug mode off.
  SetMessageDebugMode(1);
  testing::internal::CaptureStderr();
  EXPECT_STREQ(Get("missing.key"), "missing.key");
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Reference to missing message 'missing.key'\nOK to continue error reporting, Cancel to stop"),
            std::string::npos)
      << err;
  EXPECT_EQ(gMessageDebugMode, 0);  // the default hook answers Cancel
  SetMessageDebugMode(1);
  testing::internal::CaptureStderr();
  EXPECT_STREQ(Get("a"), "a");  // an incomplete key yields the key in debug mode
  testing::internal::GetCapturedStderr();
}

TEST_F(MessageTableTest, DebugReportsAreCutBeforeTheQuestion) {
  // A bad escape in a very long line reports the line; the question shows at
  // most 1,999 characters of the report (never half a character) before its
  // own closing sentence.
  SetMessageDebugMode(1);
  std::string longLine = "\\q";
  for (int i = 0; i < 3000; ++i) longLine += "\xC3\xA9";  // e acute
  testing::internal::CaptureStderr();
  AddMessage("long.escape", longLine.c_str(), table_.get(), 1);
  std::string err = testing::internal::GetCapturedStderr();
  const std::string tail = "\nOK to continue error reporting, Cancel to stop";
  size_t end = err.find(tail);
  ASSERT_NE(end, std::string::npos) << err.substr(0, 200);
  size_t begin = err.find("Bad escape character following");
  ASSERT_NE(begin, std::string::npos);
  std::string report = err.substr(begin, end - begin);
  size_t characters = 0;
  for (unsigned char c : report) characters += (c & 0xC0) != 0x80;
  EXPECT_EQ(characters, 1999u);
  EXPECT_NE(static_cast<unsigned char>(report.back()), 0xC3) << "a character was split";
}

TEST(MessageReferences, ExpandMREFCopiesBounded) {
  InitSystemMessageTable();
  AddMessage("test.mref.ok", "OK button text here", gSystemMessageTable, 0);
  char dest[10] = "unchanged";
  EXPECT_EQ(ExpandMREF("<MREF:test.mref.ok>", dest, sizeof dest), 1);
  EXPECT_STREQ(dest, "OK button");
  EXPECT_EQ(ExpandMREF("plain text", dest, sizeof dest), 0);
  EXPECT_STREQ(dest, "OK button");
  char big[64];
  EXPECT_EQ(ExpandMREF("<MREF:test.mref.missing>", big, sizeof big), 1);
  EXPECT_STREQ(big, "test.mref.missing");
}

TEST(MessageFormat, FallsBackWhenATranslationDoesNotMatch) {
  InitSystemMessageTable();
  ASAtom en = ASAtomFromString("en"), xx = ASAtomFromString("xx");
  SetMessageTableCurrentLang(gSystemMessageTable, en, 1);
  AddMessage("test.fmt.pages", "%d pages in %s", gSystemMessageTable, 0);
  AddMessage("test.fmt.broken", "%s %n", gSystemMessageTable, 0);
  SetMessageTableCurrentLang(gSystemMessageTable, xx, 1);
  AddMessage("test.fmt.pages", "%s Seiten %n", gSystemMessageTable, 0);  // a faulty translation
  AddMessage("test.fmt.good", "%d Seiten", gSystemMessageTable, 0);
  EXPECT_EQ(FormatSystemMessage("test.fmt.pages", {3, "a.pdf"}), "3 pages in a.pdf");
  EXPECT_EQ(FormatSystemMessage("test.fmt.good", {3}), "3 Seiten");
  EXPECT_EQ(FormatSystemMessage("test.fmt.broken", {"x"}), "test.fmt.broken");
  EXPECT_EQ(FormatSystemMessage("test.fmt.missing", {1}), "test.fmt.missing");
  SetMessageTableCurrentLang(gSystemMessageTable, en, 0);
}

}  // namespace
