// Reading message resources from the bundle into the message tables.
#include "core/messages/MessageResources.h"

#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/messages/MessageOutput.h"
#include "core/messages/MessageReports.h"
#include "core/messages/MessageSpreadsheets.h"
#include "core/messages/ProductString.h"
#include "core/messages/UserLang.h"
#include "core/platform/ZvBundle.h"
#include "core/platform/ZvSystemInfo.h"
#include "core/text/TextFormat.h"
#include "core/text/Utf8.h"
#include "host/api/HostCalls.h"
#include "host/api/HostException.h"

namespace {

constexpr size_t kKeyCharsCounted = 49;
constexpr size_t kMaxLangCodeLength = 111;
constexpr long kMinPlainSize = 3;
constexpr long kMaxPlainSize = 1000000;
constexpr size_t kCompressedHeader = 12;

// The installer's build reads plain resources only and reports nothing.
bool gPlainResourcesOnly = false;

void Report(const char* text) {
  if (!gPlainResourcesOnly) ErrMessageUTF8(text);
}

void ReportDamaged() { Report("Velmar error: message data has been damaged"); }

void ReportNumbered(const char* format, int number) {
  char text[100];
  const SFormatArg arg[] = {SFormatArg(number)};
  FormatChecked(text, sizeof text, format, arg, 1);
  Report(text);
}

// Reads the bytes of a resource in either form into the table.
int ReadResourceBytes(const std::string& bytes, SMessageTable* table) {
  if (!bytes.empty() && bytes[0] == '*') return ReadMessageLinesFromBuffer2(bytes.data(), bytes.size(), table);
  return ReadMessageLinesFromBuffer(bytes.data(), bytes.size(), table);
}

// One line of the control resource: a code without white space, a tab, a
// decimal number, a line feed.
bool ParseControlLine(const std::string& text, size_t& pos, std::string& code, int& number) {
  size_t tab = pos;
  while (tab < text.size() && text[tab] != '\t' && text[tab] != '\n' && text[tab] != ' ' && text[tab] != '\r') ++tab;
  if (tab == pos || tab >= text.size() || text[tab] != '\t' || tab - pos > kMaxLangCodeLength) return false;
  code = text.substr(pos, tab - pos);
  size_t digits = tab + 1, end = digits;
  while (end < text.size() && text[end] >= '0' && text[end] <= '9' && end - digits < 9) ++end;
  if (end == digits || end >= text.size() || text[end] != '\n') return false;
  number = std::atoi(text.substr(digits, end - digits).c_str());
  pos = end + 1;
  return true;
}

int LoadLanguage(const std::string& code, int number, SMessageTable* table) {
  SetMessageTableCurrentLang(table, ASAtomFromString(code.c_str()), 1);
  return ReadMessageLinesFromResource(number, table);
}

}  // namespace

bool MacResourceReader(int number, std::string* bytes) {
  // Read under the rule of the plug-in's code: a message table another user
  // could have changed would put that user's words into every alert.
  return ZvBundleReadResource((std::to_string(number) + ".ldat").c_str(), bytes);
}

int ReadMessageLinesFromBuffer(const char* bytes, size_t length, SMessageTable* table) {
  int result = 1;
  size_t pos = 0;
  while (pos < length) {
    const void* found = std::memchr(bytes + pos, '\n', length - pos);
    if (!found) break;  // text after the last line feed is ignored
    size_t end = static_cast<size_t>(static_cast<const char*>(found) - bytes);
    const void* tabFound = std::memchr(bytes + pos, '\t', end - pos);
    if (tabFound) {
      size_t tab = static_cast<size_t>(static_cast<const char*>(tabFound) - bytes);
      if (tab > pos) {
        std::string key(bytes + pos, std::min(tab - pos, kKeyCharsCounted));
        std::string text(bytes + tab + 1, end - tab - 1);
        if (!AddMessage(key.c_str(), text.c_str(), table, 1)) result = 0;
      }
    }
    pos = end + 1;
  }
  return result;
}

int ReadMessageLinesFromBuffer2(const char* bytes, size_t length, SMessageTable* table) {
  // The header alone takes 12 bytes: anything shorter is damaged, not a
  // stream of negative length.
  if (length < kCompressedHeader || bytes[0] != '*') {
    ReportDamaged();
    return 0;
  }
  char sizeField[9];
  std::memcpy(sizeField, bytes + 1, 8);
  sizeField[8] = 0;
  long size = std::atol(sizeField);
  if (size < kMinPlainSize || size > kMaxPlainSize) {
    ReportDamaged();
    return 0;
  }
  std::vector<char> plain(static_cast<size_t>(size) + 10);
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) {
    ReportDamaged();
    return 0;
  }
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes + kCompressedHeader));
  stream.avail_in = static_cast<uInt>(length - kCompressedHeader);
  stream.next_out = reinterpret_cast<Bytef*>(plain.data());
  stream.avail_out = static_cast<uInt>(plain.size());
  int status = inflate(&stream, Z_FINISH);
  size_t produced = stream.total_out;
  inflateEnd(&stream);
  if (status != Z_STREAM_END || produced != static_cast<size_t>(size)) {
    ReportDamaged();
    return 0;
  }
  return ReadMessageLinesFromBuffer(plain.data(), produced, table);
}

void SetMessageResourcesPlainOnly(bool on) {
  gPlainResourcesOnly = on;
  SetFirmMessageReportsSilent(on);
}

int ReadMessageLinesFromResource(int number, SMessageTable* table) {
  std::string bytes;
  if (!MacResourceReader(number, &bytes)) return 1;
  if (gPlainResourcesOnly && !bytes.empty() && bytes[0] == '*') return 0;
  if (ReadResourceBytes(bytes, table)) return 1;
  ReportNumbered("Message error found in resource %d", number);
  return 0;
}

int ReadMessagesFromControlResource(int control, const char* language, SMessageTable* table) {
  std::string text;
  if (!MacResourceReader(control, &text)) return 1;
  ASAtom remembered = GetMessageTableCurrentLang(table);
  bool failed = false, loaded = false;
  std::string firstCode;
  int firstNumber = 0, englishNumber = 0;
  size_t pos = 0;
  while (pos < text.size()) {
    std::string code;
    int number = 0;
    if (!ParseControlLine(text, pos, code, number)) {
      Report("Error parsing message control");
      failed = true;
      break;
    }
    if (firstCode.empty()) {
      firstCode = code;
      firstNumber = number;
    }
    if (code == "en") englishNumber = number;
    if (!language || code == language) {
      if (LoadLanguage(code, number, table)) loaded = true;
      else failed = true;
    }
  }
  if (language && !loaded) {
    // The asked language is not listed, or its resource is damaged: English
    // when listed, else the first. That load decides the result, so a damaged
    // resource of the asked language does not keep the plug-in from starting
    // in English.
    int ok = 0;
    if (englishNumber >= 1) ok = LoadLanguage("en", englishNumber, table);
    else if (!firstCode.empty()) ok = LoadLanguage(firstCode, firstNumber, table);
    failed = !ok;
  }
  if (!language && !failed) SetMessageTableCurrentLang(table, remembered, 0);
  if (failed) {
    ReportNumbered("Message error found in resource %d", control);
    return 0;
  }
  return 1;
}

int GetSystemLang(char* buffer, size_t size, int /*unused*/) {
  std::vector<std::string> languages = ZvPreferredLanguages();
  std::string code = languages.empty() ? "en" : languages.front();
  code = code.substr(0, code.find('_'));
  code = code.substr(0, code.find('-'));
  if (buffer && size > 0) UTF8CopyTerm(buffer, size, code.c_str());
  return 1;
}

const char* LangFromApplicationCode(const char* threeLetters) {
  static const struct {
    const char* host;
    const char* code;
  } kCodes[] = {{"CHS", "zh-cn"}, {"CHT", "zh-tw"}, {"DAN", "da"}, {"NLD", "nl"}, {"ENU", "en"}, {"SUO", "fi"},
                {"FRA", "fr"},    {"DEU", "de"},    {"ITA", "it"}, {"JPN", "ja"}, {"NOR", "no"}, {"PTB", "pt-br"},
                {"ESP", "es"},    {"SVE", "sv"},    {"KOR", "ko"}, {"POR", "pt"}};
  if (!threeLetters) return nullptr;
  for (const auto& c : kCodes)
    if (std::strcmp(c.host, threeLetters) == 0) return c.code;
  return nullptr;
}

int GetApplicationLang(char* buffer, size_t size) {
  char hostCode[8] = "";
  try {
    if (!AVAppGetLanguage(hostCode, sizeof hostCode)) return 0;
  } catch (const HostException&) {
    return 0;  // a host without the language call
  }
  hostCode[sizeof hostCode - 1] = 0;
  const char* code = LangFromApplicationCode(hostCode);
  if (!code) return 0;
  if (buffer && size > 0) UTF8CopyTerm(buffer, size, code);
  return 1;
}

namespace {

// The host's busy cursor while the object lives; the cursor shown before
// comes back afterwards, also when an exception passes. A host without
// cursors is left alone.
class BusyCursorScope {
 public:
  BusyCursorScope() {
    try {
      saved_ = AVSysGetCursor();
      AVSysSetCursor(AVSysGetStandardCursor(kAVCursorBusy));
      set_ = true;
    } catch (const HostException&) {
    }
  }
  ~BusyCursorScope() {
    if (!set_) return;
    try {
      AVSysSetCursor(saved_);
    } catch (const HostException&) {
    }
  }
  BusyCursorScope(const BusyCursorScope&) = delete;
  BusyCursorScope& operator=(const BusyCursorScope&) = delete;

 private:
  AVCursor saved_ = nullptr;
  bool set_ = false;
};

// Translator mode: when a message folder is stored and switched on, the user
// confirms it (yes by default); the texts then come from its spreadsheets,
// with debug reports on, and the language becomes "none" (so that "en" is
// chosen afterwards unless the folder has a "none" language). Cancel
// switches the folder off for later starts. True when the built-in
// resources are not to be read.
bool LoadTranslatorMessages(const std::string& folder, std::string* language) {
  if (folder.size() < 3 || folder[0] == '*') return false;
  char text[2048];
  const SFormatArg args[] = {SFormatArg(CurrentProductString(kCurrentProductShortName)), SFormatArg(folder)};
  FormatChecked(text, sizeof text, "%s will use message directory %s, or Cancel to reset to internal strings", args, 2);
  if (!ConfirmMessageUTF8(text, 1)) {
    SetMessageDirFolder(nullptr, ("*" + folder).c_str());
    return false;
  }
  SetMessageDebugMode(1);
  int read = 0;
  {
    BusyCursorScope busy;
    read = ReadAllXMLSpreadsheetsFromDir(folder.c_str(), gSystemMessageTable, 1);
  }
  if (!read && ConfirmMessageUTF8("Problem with message directory. Use built in strings instead?", 2)) return false;
  SetMessageTableCurrentLang(gSystemMessageTable, ASAtomFromString(language->c_str()), 0);
  *language = "none";
  return true;
}

// The built-in texts are sound when the OK button's text is there.
bool BuiltInMessagesSound() {
  const char* ok = GetMessageFromTableByKey(gSystemMessageTable, "common.button.ok");
  return ok != nullptr && ok[0] != '\0' && std::strcmp(ok, "common.button.ok") != 0;
}

}  // namespace

bool LoadSystemMessageTable(std::string* languageOut) {
  InitSystemMessageTable();
  char code[112] = "", folder[4096] = "";
  GetUserLang(nullptr, code, sizeof code, folder, sizeof folder);
  if (!code[0] && !GetApplicationLang(code, sizeof code)) UTF8CopyTerm(code, sizeof code, "en");
  std::string language = code;
  if (!LoadTranslatorMessages(folder, &language)) {
    if (!ReadMessagesFromControlResource(kMessageControlResource, language.c_str(), gSystemMessageTable) ||
        !BuiltInMessagesSound())
      return false;
  }
  // A language the table holds no texts for gives way to "en". A known one
  // is not selected again: the load left current the language it succeeded
  // with, which is English when the asked language's resource was damaged.
  if (!MessageTableLangKnown(gSystemMessageTable, ASAtomFromString(language.c_str()))) {
    language = "en";
    SetMessageTableCurrentLang(gSystemMessageTable, ASAtomFromString("en"), 0);
  }
  if (languageOut) *languageOut = language;
  return true;
}
