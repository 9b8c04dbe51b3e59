// The data merge's data source (see DataMergeSource.h): reading, conversion,
// line index, column names, the quoting check and cell reads.
#include "marking/DataMergeSource.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <system_error>
#include <unordered_set>

#include "core/cabinet/ZvCab.h"
#include "core/files/ZvWholeFile.h"
#include "core/glue/HostNames.h"
#include "core/messages/MessageTable.h"
#include "core/text/SingleByte.h"
#include "core/text/SmartUnicode.h"
#include "core/text/Utf8.h"
#include "engine/Alignment.h"
#include "pdf/fonts/TextShaping.h"

const char* const kZvDataSourceTypeNames[3] = {"CSVFile", "TabbedFile", "SemiColonFile"};
const char* const kZvDataSourceEncodingNames[3] = {"Unicode", "MacRomanEncoding", "WinAnsiEncoding"};

namespace {

constexpr size_t kMaxNameBytes = 50;
constexpr size_t kCharsWorkingSize = 100000;
constexpr size_t kCharsCellLimit = 999;

void Say(char* message, size_t size, const std::string& text) {
  if (message != nullptr && size > 0) UTF8CopyTerm(message, size, text.c_str());
}

void Say(std::string* message, const std::string& text) {
  if (message != nullptr) *message = text;
}

bool LineEnd(char c) { return c == '\n' || c == '\r'; }

char Separator(EZvDataSourceType type) {
  return type == kZvDataSourceTabbed ? '\t' : type == kZvDataSourceSemiColon ? ';' : ',';
}

// Passes the line end at i (a CR LF is one); answers the index after it.
size_t PassLineEnd(const std::string& text, size_t i) {
  if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') return i + 2;
  return i + 1;
}

ASInt32 SlotCount(const SZvDataSource* source) {
  switch (source->sourceType) {
    case kZvDataSourceTabbed: return source->largestTabs;
    case kZvDataSourceSemiColon: return source->largestSemiColons;
    default: return source->largestCommas;
  }
}

// ---- Conversion

bool ConvertSingleByte(SZvDataSource* source) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(source->raw.data());
  const size_t total = source->raw.size();
  // Converted a block at a time: the UTF-16 units never exist for the
  // whole file at once.
  constexpr size_t kBlock = 64 * 1024;
  std::vector<ASUns16> units(kBlock + 1);
  source->text.clear();
  source->text.reserve(total);
  for (size_t at = 0; at < total; at += kBlock) {
    const long count = static_cast<long>(std::min(kBlock, total - at));
    const long written = source->encoding == kZvDataSourceMacRoman
                             ? MacRomanEncodingToPlatformUnicode(bytes + at, count, units.data(), count)
                             : WinAnsiEncodingToPlatformUnicode(bytes + at, count, units.data(), count, '?');
    for (long i = 0; i < written / 2; ++i) {
      char form[8];
      const int n = UnicodeOrdinalToUTF8(units[static_cast<size_t>(i)], form);
      source->text.append(form, static_cast<size_t>(n));
    }
  }
  return true;
}

bool ConvertUnicode(SZvDataSource* source) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(source->raw.data());
  const long count = static_cast<long>(source->raw.size());
  const long needed = SmartUnicodeToUTF8(bytes, count, nullptr, 0, 1);
  if (needed < 1) return false;
  // Converted straight into the text: no second copy of a large file.
  source->text.assign(static_cast<size_t>(needed), '\0');
  const long written = SmartUnicodeToUTF8(bytes, count, source->text.data(), needed, 1);
  if (written < 1) {
    source->text.clear();
    return false;
  }
  source->text.resize(static_cast<size_t>(written - 1));
  return true;
}

// ---- Records and field counts

// Comma and semicolon files quote their fields; tab files have no quoting.
bool Quoting(EZvDataSourceType type) { return type != kZvDataSourceTabbed; }

// Indexes the records and counts their fields. A record ends at a line end
// (CR, LF or CR LF) outside double quotes; in comma and semicolon files a
// quoted field may hold line ends, as spreadsheet programs write them. The
// last record counts only when it holds a character. Rows with more fields
// of the source's kind than the column-name line are counted as cut.
// Stops with false as soon as there are more records than the limit.
bool IndexRecords(SZvDataSource* source) {
  const std::string& t = source->text;
  const bool quoting = Quoting(source->sourceType);
  ASInt32 records = 0, commas = 1, semis = 1, tabs = 1, namesFields = 0;
  bool quoted = false, recordHasChars = false;
  source->lineStarts.assign(1, 0);
  source->cutRows = 0;
  auto endRecord = [&] {
    ++records;
    source->largestCommas = std::max(source->largestCommas, commas);
    source->largestSemiColons = std::max(source->largestSemiColons, semis);
    source->largestTabs = std::max(source->largestTabs, tabs);
    const ASInt32 fields = source->sourceType == kZvDataSourceTabbed      ? tabs
                           : source->sourceType == kZvDataSourceSemiColon ? semis
                                                                          : commas;
    if (records == 1) namesFields = fields;
    else if (fields > namesFields) ++source->cutRows;
    commas = semis = tabs = 1;
    quoted = false;
    recordHasChars = false;
  };
  size_t i = 0;
  while (i < t.size()) {
    const char c = t[i];
    if (LineEnd(c) && !(quoting && quoted)) {
      endRecord();
      i = PassLineEnd(t, i);
      // Whatever follows the line end of the last record allowed, a line end
      // or a character, makes one record more.
      if (records >= kZvDataSourceMaxRecords && i < t.size()) return false;
      source->lineStarts.push_back(i);
      continue;
    }
    recordHasChars = true;
    if (c == '"') quoted = !quoted;
    if (c == ',' && !quoted) ++commas;
    if (c == ';' && !quoted) ++semis;
    if (c == '\t') ++tabs;
    ++i;
  }
  if (recordHasChars) endRecord();
  source->lineCount = records;
  source->lineStarts.resize(static_cast<size_t>(records));
  return true;
}

// ---- Fields

// Reads the field starting at i of a record: stores its text in *field (when
// given) and answers the index after it, on the separator or line end that
// ends it (or the end of the text). A quoted field's doubled quotes become
// one and its line ends become LF; what stands after its closing quote and
// before the separator is passed over (the quoting check refuses it).
size_t ReadField(const std::string& t, size_t i, char separator, bool quoting, std::string* field) {
  if (quoting && i < t.size() && t[i] == '"') {
    for (++i; i < t.size(); ++i) {
      const char c = t[i];
      if (c == '"') {
        if (i + 1 < t.size() && t[i + 1] == '"') {
          if (field) *field += '"';
          ++i;
          continue;
        }
        ++i;
        break;
      }
      if (LineEnd(c)) {
        if (field) *field += '\n';
        if (c == '\r' && i + 1 < t.size() && t[i + 1] == '\n') ++i;
        continue;
      }
      if (field) *field += c;
    }
    while (i < t.size() && !LineEnd(t[i]) && t[i] != separator) ++i;
    return i;
  }
  const size_t begin = i;
  while (i < t.size() && !LineEnd(t[i]) && t[i] != separator) ++i;
  if (field) field->append(t, begin, i - begin);
  return i;
}

// The whole field of the slot in the record starting at start; empty when
// the record ends first.
std::string FieldText(const SZvDataSource* source, size_t start, ASInt32 slot) {
  const std::string& t = source->text;
  const char separator = Separator(source->sourceType);
  const bool quoting = Quoting(source->sourceType);
  size_t i = start;
  for (ASInt32 passed = 0; passed < slot; ++passed) {
    i = ReadField(t, i, separator, quoting, nullptr);
    if (i >= t.size() || t[i] != separator) return std::string();
    ++i;
  }
  std::string field;
  ReadField(t, i, separator, quoting, &field);
  return field;
}

// Every field of the record starting at start, in one pass.
std::vector<std::string> RecordFields(const SZvDataSource* source, size_t start) {
  const std::string& t = source->text;
  const char separator = Separator(source->sourceType);
  const bool quoting = Quoting(source->sourceType);
  std::vector<std::string> fields;
  size_t i = start;
  for (;;) {
    fields.emplace_back();
    i = ReadField(t, i, separator, quoting, &fields.back());
    if (i >= t.size() || t[i] != separator) break;
    ++i;
  }
  return fields;
}

std::string TooLarge(const std::string& path) {
  return FormatSystemMessage("datamerge.err.toolarge",
                             {path.c_str(), static_cast<int>(kZvDataSourceMaxFileBytes / (1024 * 1024))});
}

std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return std::string();
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

void ReadColumnNames(SZvDataSource* source) {
  const ASInt32 slots = SlotCount(source);
  source->columnNames.clear();
  source->namedColumns = 0;
  const std::vector<std::string> fields = RecordFields(source, 0);
  for (ASInt32 slot = 0; slot < slots; ++slot) {
    std::string name = static_cast<size_t>(slot) < fields.size() ? Trimmed(fields[static_cast<size_t>(slot)]) : "";
    if (name.empty()) {
      name = "Column " + std::to_string(slot + 1);
    } else {
      source->namedColumns = slot + 1;
    }
    source->columnNames.push_back(name);
  }
  source->columnChars.clear();
  source->columnChars.resize(source->columnNames.size() + 1);
}

bool CheckNames(const SZvDataSource* source, std::string* message) {
  const ASInt32 named = source->namedColumns;
  for (ASInt32 n = 0; n < named; ++n) {
    const std::string& name = source->columnNames[static_cast<size_t>(n)];
    if (name.size() <= kMaxNameBytes) continue;
    std::string first = name.substr(0, UTF8CutLength(name.data(), name.size(), kMaxNameBytes));
    Say(message, FormatSystemMessage("datamerge.err.25", {first.c_str()}));
    return false;
  }
  const EZvDataSourceType type = source->sourceType;
  for (ASInt32 n = 0; n < named; ++n) {
    if (type != kZvDataSourceTabbed && source->columnNames[static_cast<size_t>(n)].find('\t') != std::string::npos) {
      Say(message, GetSystemMessage("datamerge.err.29"));
      return false;
    }
  }
  if (named == 1) {
    const std::string& only = source->columnNames[0];
    if (type != kZvDataSourceCSV && only.find(',') != std::string::npos) {
      Say(message, GetSystemMessage("datamerge.err.23"));
      return false;
    }
    if (type != kZvDataSourceSemiColon && only.find(';') != std::string::npos) {
      Say(message, GetSystemMessage("datamerge.err.30"));
      return false;
    }
  }
  return true;
}

// The line of the text that the offset stands on, counted from 1 as
// editors do: every line end before it counts (a CR LF is one), those
// inside quoted cells included.
ASInt32 LineNumberAt(const std::string& t, size_t offset) {
  ASInt32 line = 1;
  for (size_t i = 0; i < offset && i < t.size();) {
    if (LineEnd(t[i])) {
      ++line;
      i = PassLineEnd(t, i);
    } else {
      ++i;
    }
  }
  return line;
}

// Walks the text field by field; answers -1 when the quoting is sound, else
// the line (from 1) of the bad quotation mark. A quoted field runs to its
// closing quote, line ends included, and must then be followed by the
// separator, a line end or the end of the text; a field left open at the
// end fails on the line where its opening quote stands. An unquoted field
// may hold no double quote.
ASInt32 BadQuotingLine(const std::string& t, char separator) {
  size_t i = 0;
  while (i < t.size()) {
    if (t[i] == '"') {
      const size_t opening = i;
      bool inside = true;
      ++i;
      for (;;) {
        if (i >= t.size()) {
          if (inside) return LineNumberAt(t, opening);
          break;
        }
        const char c = t[i];
        if (inside) {
          if (c == '"') inside = false;
          ++i;
          continue;
        }
        if (c == '"') {
          inside = true;
          ++i;
        } else if (c == separator) {
          ++i;
          break;
        } else if (LineEnd(c)) {
          i = PassLineEnd(t, i);
          break;
        } else {
          return LineNumberAt(t, i);
        }
      }
      continue;
    }
    while (i < t.size() && !LineEnd(t[i]) && t[i] != separator) {
      if (t[i] == '"') return LineNumberAt(t, i);
      ++i;
    }
    if (i >= t.size()) break;
    i = LineEnd(t[i]) ? PassLineEnd(t, i) : i + 1;
  }
  return -1;
}

}  // namespace

EZvDataSourceType ZvDataSourceTypeFromParams(SZvCab* params, const char* key) {
  return static_cast<EZvDataSourceType>(EngineParamIndex(params, key, kZvDataSourceTypeNames, 3, 0));
}

EZvDataSourceEncoding ZvDataSourceEncodingFromParams(SZvCab* params, const char* key) {
  return static_cast<EZvDataSourceEncoding>(EngineParamIndex(params, key, kZvDataSourceEncodingNames, 3, 0));
}

SZvDataSource* NewZvDataSource() { return new SZvDataSource; }

void DestroyZvDataSource(SZvDataSource* source) { delete source; }

bool ZvDataSourceDefineFromFileName(SZvDataSource* source, EZvDataSourceType type, EZvDataSourceEncoding encoding,
                                    const char* path, char* message, size_t size) {
  std::string text;
  const bool ok = ZvDataSourceDefineFromFileName(source, type, encoding, path, &text);
  if (!ok) Say(message, size, text);
  return ok;
}

bool ZvDataSourceDefineFromFileName(SZvDataSource* source, EZvDataSourceType type, EZvDataSourceEncoding encoding,
                                    const char* path, std::string* message) {
  if (source == nullptr || path == nullptr) return false;
  // A file that is no longer there (moved, renamed or deleted since it was
  // chosen, or while it is read) is said to be gone; other failures say it
  // cannot be read.
  const auto unreadable = [path] {
    std::error_code missing;
    const bool gone = !std::filesystem::exists(std::filesystem::path(path), missing) && !missing;
    return FormatSystemMessage(gone ? "datamerge.err.gone" : "datamerge.err.21", {path});
  };
  std::error_code error;
  const auto bytes = std::filesystem::file_size(std::filesystem::path(path), error);
  if (error) {
    Say(message, unreadable());
    return false;
  }
  if (bytes > static_cast<std::uintmax_t>(kZvDataSourceMaxFileBytes)) {
    Say(message, TooLarge(path));
    return false;
  }
  // Stamped before the bytes are read: a write while they are read leaves
  // another time behind.
  const auto written = std::filesystem::last_write_time(std::filesystem::path(path), error);
  std::size_t length = 0;
  char* buffer = GetFileUtf8AsBuffer(path, &length);
  if (buffer == nullptr || length > static_cast<std::size_t>(kZvDataSourceMaxFileBytes)) {
    const bool read = buffer != nullptr;
    FreeFileBuffer(buffer);
    Say(message, read ? TooLarge(path) : unreadable());
    return false;
  }
  source->pathName = path;
  const bool accepted = ZvDataSourceDefineFromBuffer(source, type, encoding, buffer, length, message);
  FreeFileBuffer(buffer);
  source->fromFile = accepted && !error;
  source->fileBytes = bytes;
  source->fileTime = error ? 0 : static_cast<long long>(written.time_since_epoch().count());
  return accepted;
}

bool ZvDataSourceFileUnchanged(const SZvDataSource* source) {
  if (source == nullptr || !source->fromFile) return false;
  const std::filesystem::path path(source->pathName);
  std::error_code error;
  const auto bytes = std::filesystem::file_size(path, error);
  if (error || bytes != source->fileBytes) return false;
  const auto written = std::filesystem::last_write_time(path, error);
  return !error && static_cast<long long>(written.time_since_epoch().count()) == source->fileTime;
}

bool ZvDataSourceDefineFromBuffer(SZvDataSource* source, EZvDataSourceType type, EZvDataSourceEncoding encoding,
                                  const char* bytes, size_t length, char* message, size_t size) {
  std::string text;
  const bool ok = ZvDataSourceDefineFromBuffer(source, type, encoding, bytes, length, &text);
  if (!ok) Say(message, size, text);
  return ok;
}

bool ZvDataSourceDefineFromBuffer(SZvDataSource* source, EZvDataSourceType type, EZvDataSourceEncoding encoding,
                                  const char* bytes, size_t length, std::string* message) {
  if (source == nullptr || (bytes == nullptr && length > 0)) return false;
  if (length > static_cast<size_t>(kZvDataSourceMaxFileBytes)) {
    Say(message, TooLarge(source->pathName));
    return false;
  }
  const auto starts = [&](const char* signature, size_t n, size_t least) {
    return length >= least && std::string(bytes, n) == std::string(signature, n);
  };
  if (starts("\xD0\xCF\x11", 3, 5) || starts("PK\x03", 3, 5) || starts("%PDF-", 5, 5) || starts("{\\rtf1", 6, 6)) {
    Say(message, GetSystemMessage("datamerge.err.20"));
    return false;
  }
  source->sourceType = type;
  source->encoding = encoding;
  source->raw.assign(bytes, length);
  source->defined = true;
  source->fromFile = false;  // until the file's reader stamps it
  return true;
}

bool ZvDataSourceParse(SZvDataSource* source, char* message, size_t size) {
  std::string text;
  const bool ok = ZvDataSourceParse(source, &text);
  if (!ok) Say(message, size, text);
  return ok;
}

bool ZvDataSourceParse(SZvDataSource* source, std::string* message) {
  if (source == nullptr || !source->defined) {
    Say(message, "ZvDataSourceParse internal error, source not defined");
    return false;
  }
  switch (source->encoding) {
    case kZvDataSourceMacRoman:
    case kZvDataSourceWinAnsi: ConvertSingleByte(source); break;
    case kZvDataSourceUnicode:
      if (!ConvertUnicode(source)) {
        Say(message, GetSystemMessage("datamerge.err.22"));
        return false;
      }
      break;
    default: Say(message, "ZvDataSourceParse internal error, unrecognised encoding"); return false;
  }
  if (!IndexRecords(source)) {
    Say(message, FormatSystemMessage("datamerge.err.toomanyrows", {static_cast<int>(kZvDataSourceMaxRecords - 1)}));
    return false;
  }
  if (SlotCount(source) > kZvDataSourceMaxColumns) {
    Say(message, FormatSystemMessage("datamerge.err.toomanycolumns", {static_cast<int>(kZvDataSourceMaxColumns)}));
    return false;
  }
  if (source->lineCount == 0) {
    Say(message, GetSystemMessage("datamerge.err.26"));
    return false;
  }
  // A quote left open takes the rest of the text into its field: said as
  // bad quoting, not as a file without records.
  const ASInt32 bad = Quoting(source->sourceType) ? BadQuotingLine(source->text, Separator(source->sourceType)) : -1;
  const std::string badQuoting = FormatSystemMessage("datamerge.err.31", {static_cast<int>(bad)});
  if (source->lineCount == 1) {
    Say(message, bad >= 0 ? badQuoting : GetSystemMessage("datamerge.err.28"));
    return false;
  }
  ReadColumnNames(source);
  if (!CheckNames(source, message)) return false;
  if (bad >= 0) {
    Say(message, badQuoting);
    return false;
  }
  return true;
}

std::string ZvDataSourceColumnListRefusal(const SZvDataSource* source) {
  // Counted against what the run has left for outside input before any list
  // makes a name.
  const std::size_t columns = static_cast<std::size_t>(std::max(source->namedColumns, 0));
  return ZvNamesInputRefusal(ZvNamesNewAmongNumbers(columns),
                             FormatSystemMessage("datamerge.err.columnnames", {source->namedColumns}));
}

const char* ZvDataSourceGetPathName(const SZvDataSource* source) { return source->pathName.c_str(); }
EZvDataSourceType ZvDataSourceGetSourceType(const SZvDataSource* source) { return source->sourceType; }
EZvDataSourceEncoding ZvDataSourceGetEncoding(const SZvDataSource* source) { return source->encoding; }
ASInt32 ZvDataSourceGetFirstDataRowOffset(const SZvDataSource*) { return 1; }
ASInt32 ZvDataSourceGetLastDataRowOffset(const SZvDataSource* source) { return source->lineCount - 1; }
ASInt32 ZvDataSourceGetNumDataRowsExcludingHeader(const SZvDataSource* source) { return source->lineCount - 1; }
ASInt32 ZvDataSourceGetNumColumns(const SZvDataSource* source) { return source->namedColumns; }
ASInt32 ZvDataSourceGetNumCutRows(const SZvDataSource* source) { return source->cutRows; }

ASInt32 ZvDataSourceGetRowLineNumber(const SZvDataSource* source, ASInt32 row) {
  if (source == nullptr || row < 0 || static_cast<size_t>(row) >= source->lineStarts.size()) return 0;
  return LineNumberAt(source->text, source->lineStarts[static_cast<size_t>(row)]);
}

const char* ZvDataSourceGetNthColumnName(const SZvDataSource* source, ASInt32 n) {
  if (n < 0 || n >= source->namedColumns) return nullptr;
  return source->columnNames[static_cast<size_t>(n)].c_str();
}

bool ZvDataSourceSameColumnName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
  for (size_t k = 0; k < a.size(); ++k)
    if (lower(a[k]) != lower(b[k])) return false;
  return true;
}

ASInt32 ZvDataSourceGetColumnOffset(const SZvDataSource* source, const char* name) {
  if (name == nullptr) return -1;
  for (size_t slot = 0; slot < source->columnNames.size(); ++slot)
    if (ZvDataSourceSameColumnName(source->columnNames[slot], name)) return static_cast<ASInt32>(slot);
  return -1;
}

bool ZvDataSourceColumnExists(const SZvDataSource* source, const char* name) {
  return ZvDataSourceGetColumnOffset(source, name) >= 0;
}

std::string ZvDataSourceCellText(const SZvDataSource* source, ASInt32 row, ASInt32 slot) {
  if (slot < 0 || static_cast<size_t>(slot) >= source->columnNames.size()) return std::string();
  if (row < 0 || row >= source->lineCount) return std::string();
  return FieldText(source, source->lineStarts[static_cast<size_t>(row)], slot);
}

bool ZvDataSourceGetCellByColumnOffset(const SZvDataSource* source, ASInt32 row, ASInt32 slot, char* buffer,
                                       size_t size) {
  if (slot < 0 || static_cast<size_t>(slot) >= source->columnNames.size()) return false;
  if (row < 0 || row >= source->lineCount || buffer == nullptr || size == 0) return false;
  const std::string cell = ZvDataSourceCellText(source, row, slot);
  const size_t keep = UTF8CutLength(cell.data(), cell.size(), size - 1);
  cell.copy(buffer, keep);
  buffer[keep] = '\0';
  return true;
}

bool ZvDataSourceGetCell(const SZvDataSource* source, ASInt32 row, const char* name, char* buffer, size_t size) {
  const ASInt32 slot = ZvDataSourceGetColumnOffset(source, name);
  if (slot < 0) return false;
  return ZvDataSourceGetCellByColumnOffset(source, row, slot, buffer, size);
}

const char* ZvDataSourceGetAllCharsForColumn(SZvDataSource* source, const char* name) {
  const ASInt32 slot = ZvDataSourceGetColumnOffset(source, name);
  if (slot < 0) return "";
  std::unique_ptr<std::string>& set = source->columnChars[static_cast<size_t>(slot)];
  if (set) return set->c_str();
  std::string chars;
  std::unordered_set<std::string> seen;
  std::array<bool, 0x80> seenAscii{};  // the one-byte characters, without a string each
  char cell[kCharsCellLimit + 1];
  for (ASInt32 row = 1; row < source->lineCount; ++row) {
    if (!ZvDataSourceGetCellByColumnOffset(source, row, slot, cell, sizeof cell)) continue;
    // The characters as they are set: a letter and its combining accent as one.
    const std::string composed = TextComposed(cell);
    const char* text = composed.c_str();
    const size_t length = composed.size();
    for (size_t i = 0; i < length;) {
      const unsigned char lead = static_cast<unsigned char>(text[i]);
      if (lead < 0x80) {
        ++i;
        if (chars.size() < kCharsWorkingSize - 1 && !seenAscii[lead]) {
          seenAscii[lead] = true;
          chars.push_back(static_cast<char>(lead));
        }
        continue;
      }
      // Only whole valid characters go into the set; a stray byte is passed.
      const int n = UTF8ValidCharLength(text + i, length - i, true);
      if (n == 0) {
        ++i;
        continue;
      }
      std::string one(text + i, static_cast<size_t>(n));
      i += static_cast<size_t>(n);
      // The set stays inside its working size with room for the terminator.
      const bool fits = n == 1 ? chars.size() < kCharsWorkingSize - 1 : chars.size() <= kCharsWorkingSize - 11;
      if (!fits) continue;
      if (seen.insert(one).second) chars += one;
    }
  }
  set = std::make_unique<std::string>(chars);
  return set->c_str();
}
