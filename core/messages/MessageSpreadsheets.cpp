// Reading translators' message spreadsheets (XML Spreadsheet 2003).
#include "core/messages/MessageSpreadsheets.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

#include "core/files/ZvFindFile.h"
#include "core/messages/MessageOutput.h"
#include "core/text/TextFormat.h"
#include "core/xml/XMLParser.h"
#include "host/api/HostCalls.h"

namespace {

// The entries of a folder, sorted by name so that loading does not depend on
// the order the file system lists them in.
struct FolderEntry {
  std::string path;
  std::string name;
  std::string ext;
  bool isFolder;
};

bool ListFolder(const char* folder, std::vector<FolderEntry>& entries) {
  SZvFindFileData data;
  SMacFindFileHandle* handle = MacFindFirstFileInFolder(folder, &data);
  // False tells the caller nothing could be listed: for the top folder that counts as success, for
  // a language's subfolder as a fault.
  if (!handle) return false;
  do {
    entries.push_back({data.path, data.name ? data.name : "", data.ext ? data.ext : "", data.isFolder});
  } while (MacFindNextFileInFolder(handle, &data));
  MacFindClose(handle);
  // The order decides which text wins, since a later definition replaces an earlier one: with
  // a.xml and b.xml defining the same key, b.xml's text stays.
  std::sort(entries.begin(), entries.end(), [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
  return true;
}

const char* DataText(SXMLElement* cell) {
  SXMLElement* data = XMLElementFindChildElement(cell, "Data", nullptr);
  return data ? XMLElementGetText(data) : nullptr;
}

bool IsTranslateMarker(const char* text) {
  while (*text == ' ') ++text;
  // Only leading spaces are dropped and the case must match, so "TRANSLATE " with a trailing space
  // or "Translate" counts as a real text.
  return std::strcmp(text, "TRANSLATE") == 0;
}

// Reads one row; false when it is a fault.
bool ReadRow(SXMLElement* row, SMessageTable* table, int escapes) {
  SXMLElement* first = XMLElementFindChildElement(row, "Cell", nullptr);
  if (!first || !XMLElementFindChildElement(first, "Data", nullptr)) return true;  // no key cell: skipped
  const char* key = DataText(first);
  if (!key) return false;
  if (!ValidMessageKey(key)) {
    // Headings and comments: a first text with "*", empty, or a single space.
    return std::strchr(key, '*') || key[0] == 0 || std::strcmp(key, " ") == 0;
  }
  const char* text = nullptr;
  // The search resumes after the key cell and keeps overwriting the text. Cells "a.b", "Open",
  // "TRANSLATE" give "Open"; cells "a.b", "Open", "Start" give "Start".
  for (SXMLElement* cell = XMLElementFindChildElement(row, "Cell", first); cell;
       cell = XMLElementFindChildElement(row, "Cell", cell)) {
    const char* candidate = DataText(cell);
    if (candidate && !IsTranslateMarker(candidate)) text = candidate;
  }
  // A valid key with no usable text is a fault of the row, unlike a row without a key cell, which
  // is skipped.
  if (!text) return false;
  return AddMessage(key, text, table, escapes) != 0;
}

}  // namespace

int ReadXMLSpreadsheetMessagesFromDoc(const char* path, SMessageTable* table, int escapes) {
  XMLDocPtr doc(NewXMLDocFromFile(path, kZvfopenDefault));
  if (!doc) {
    ErrMessageUTF8("Unable to read XML document");
    return 0;
  }
  if (!ParseXMLDoc(doc.get())) {
    ErrMessageUTF8("Unable to parse XML document");
    return 0;
  }
  SXMLElement* workbook = doc->root;
  if (!workbook || workbook->name != "Workbook") return 0;
  SXMLElement* sheet = XMLElementFindChildElement(workbook, "Worksheet", nullptr);
  SXMLElement* tableElement = sheet ? XMLElementFindChildElement(sheet, "Table", nullptr) : nullptr;
  if (!tableElement) return 0;
  int result = 1;
  for (SXMLElement* row = XMLElementFindChildElement(tableElement, "Row", nullptr); row;
       row = XMLElementFindChildElement(tableElement, "Row", row)) {
    // A faulty row does not end the loop, so 0 can still mean that the sound rows before and after
    // it are in the table.
    if (!ReadRow(row, table, escapes)) result = 0;
  }
  return result;
}

int ReadAllXMLSpreadsheetsFromDir(const char* folder, SMessageTable* table, int escapes) {
  std::vector<FolderEntry> languages;
  if (!folder || !ListFolder(folder, languages)) return 1;
  int result = 1;
  for (const FolderEntry& language : languages) {
    if (!language.isFolder || language.name == "." || language.name == "..") continue;
    // The result is not tested because it is 0 when the language has just been created. The
    // language stays in the table even if none of its files can be read.
    SetMessageTableCurrentLang(table, ASAtomFromString(language.name.c_str()), 1);
    std::vector<FolderEntry> files;
    bool anyRead = false;
    if (ListFolder(language.path.c_str(), files)) {
      for (const FolderEntry& file : files) {
        if (file.isFolder || strcasecmp(file.ext.c_str(), "xml") != 0) continue;
        // Files go on being read after a sound one, and a single sound file is enough for the
        // language.
        if (ReadXMLSpreadsheetMessagesFromDoc(file.path.c_str(), table, escapes)) anyRead = true;
      }
    }
    if (!anyRead) result = 0;
  }
  char report[64];
  // The division drops the remainder, so 2047 bytes are reported as 1K.
  const SFormatArg kilobytes[] = {SFormatArg(static_cast<int>(MessageTableMemoryBytes() / 1024))};
  FormatChecked(report, sizeof report, "Message memory = %dK", kilobytes, 1);
  ErrMessageUTF8(report);
  // The loop leaves the last folder's language current, so the table is put back to its first one.
  SetMessageTableCurrentLangDefault(table);
  return result;
}
