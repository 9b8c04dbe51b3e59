// The data merge's data source: a comma-, tab- or semicolon-separated text
// file whose first line names the columns and whose further lines are the
// records. In comma and semicolon files a quoted field may hold line breaks
// (as spreadsheet programs write them): a record, or row, ends only at a line
// end outside quotes, and a cell's line breaks read as LF. The file is read whole, refused when it is another kind of
// document, converted to UTF-8 by its encoding, checked (lines, column names,
// quoting) and then answers questions about rows, columns and cells.
//
// Users write these files with spreadsheets and text editors, so every byte is
// outside input: cells are cut at whole characters, a column's character set
// takes only complete valid characters, and a file above the size limit is
// refused before it is read.
//
// Failures answer false with a message in the caller's buffer (cut to
// size - 1 bytes, terminated, never ending in half a character); nothing is
// shown here. Row 0 is the column-name line; the data rows are 1 to the line
// count - 1. Column slots are 0-based.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/api/ASTypes.h"

struct SZvCab;

enum EZvDataSourceType : ASInt32 { kZvDataSourceCSV = 0, kZvDataSourceTabbed = 1, kZvDataSourceSemiColon = 2 };
enum EZvDataSourceEncoding : ASInt32 { kZvDataSourceUnicode = 0, kZvDataSourceMacRoman = 1, kZvDataSourceWinAnsi = 2 };

// Names stored in parameter cabinets, indexed by value.
extern const char* const kZvDataSourceTypeNames[3];      // "CSVFile", "TabbedFile", "SemiColonFile"
extern const char* const kZvDataSourceEncodingNames[3];  // "Unicode", "MacRomanEncoding", "WinAnsiEncoding"
// The value of the atom under key ("SourceType" or "Encoding"); the first
// value when the key is missing or names no value.
EZvDataSourceType ZvDataSourceTypeFromParams(SZvCab* params, const char* key);
EZvDataSourceEncoding ZvDataSourceEncodingFromParams(SZvCab* params, const char* key);

// Files larger than this are refused ("datamerge.err.toolarge"): their text,
// once converted, must stay well inside 32-bit lengths.
inline constexpr long long kZvDataSourceMaxFileBytes = 256LL * 1024 * 1024;
// The most records (the column-name line included, as many as a
// spreadsheet's sheet holds) and columns a file may have: a file past either
// is refused while it is read ("datamerge.err.toomanyrows",
// "datamerge.err.toomanycolumns"), so that reading it costs a small multiple
// of the file plus the bounded record index and column names.
inline constexpr ASInt32 kZvDataSourceMaxRecords = 1048576;
inline constexpr ASInt32 kZvDataSourceMaxColumns = 100000;

struct SZvDataSource {
  bool defined = false;
  std::string pathName;
  EZvDataSourceType sourceType = kZvDataSourceCSV;
  EZvDataSourceEncoding encoding = kZvDataSourceUnicode;
  std::string raw;        // the file's bytes
  std::string text;       // UTF-8
  ASInt32 lineCount = 0;  // records, the column-name line included
  ASInt32 cutRows = 0;    // data rows with more fields than the column-name line
  ASInt32 largestCommas = 0, largestSemiColons = 0, largestTabs = 0;
  std::vector<size_t> lineStarts;        // offset of each record in text
  std::vector<std::string> columnNames;  // one per column slot
  ASInt32 namedColumns = 0;
  std::vector<std::unique_ptr<std::string>> columnChars;  // per slot, computed on first use
  // The size and modification time of the file at pathName when it was read
  // (ZvDataSourceDefineFromFileName), taken before its bytes.
  bool fromFile = false;
  std::uintmax_t fileBytes = 0;
  long long fileTime = 0;
};

// ---- Life
SZvDataSource* NewZvDataSource();
void DestroyZvDataSource(SZvDataSource* source);  // null is ignored
struct ZvDataSourceDeleter {
  void operator()(SZvDataSource* s) const { DestroyZvDataSource(s); }
};
using ZvDataSourcePtr = std::unique_ptr<SZvDataSource, ZvDataSourceDeleter>;

// ---- Defining and parsing
// Reads the file at path (UTF-8) and defines the source from its bytes;
// "datamerge.err.21" when it cannot be read, "datamerge.err.toolarge" when it
// is above the size limit.
bool ZvDataSourceDefineFromFileName(SZvDataSource* source, EZvDataSourceType type, EZvDataSourceEncoding encoding,
                                    const char* path, char* message, size_t size);
// Takes a copy of the bytes; "datamerge.err.20" (nothing stored) when they
// start with the signature of a workbook, ZIP archive, PDF or RTF file.
bool ZvDataSourceDefineFromBuffer(SZvDataSource* source, EZvDataSourceType type, EZvDataSourceEncoding encoding,
                                  const char* bytes, size_t length, char* message, size_t size);
// Converts, counts and indexes the lines, reads and checks the column names
// and, for comma and semicolon files, the quoting.
bool ZvDataSourceParse(SZvDataSource* source, char* message, size_t size);
// The same three with the whole message in a string (never cut).
bool ZvDataSourceDefineFromFileName(SZvDataSource* source, EZvDataSourceType type, EZvDataSourceEncoding encoding,
                                    const char* path, std::string* message);
bool ZvDataSourceDefineFromBuffer(SZvDataSource* source, EZvDataSourceType type, EZvDataSourceEncoding encoding,
                                  const char* bytes, size_t length, std::string* message);
bool ZvDataSourceParse(SZvDataSource* source, std::string* message);

// ---- Questions
// Empty when the dialogs may list the parsed source's columns; otherwise why
// not ("zvnames.input.full"). They list them as numbered items, whose keys
// "0" to the column count - 1 are names of the host's table, which holds
// 65,535 for the whole run (core/glue/HostNames.h): a file of 100,000 columns
// never fits, while a merge run, which lists no columns, reads it.
std::string ZvDataSourceColumnListRefusal(const SZvDataSource* source);
const char* ZvDataSourceGetPathName(const SZvDataSource* source);
EZvDataSourceType ZvDataSourceGetSourceType(const SZvDataSource* source);
EZvDataSourceEncoding ZvDataSourceGetEncoding(const SZvDataSource* source);
// True when the source was read from a file (ZvDataSourceDefineFromFileName)
// and the file at its path still has the size and modification time it had
// then; false for a source defined from a buffer or a file gone.
bool ZvDataSourceFileUnchanged(const SZvDataSource* source);
ASInt32 ZvDataSourceGetFirstDataRowOffset(const SZvDataSource* source);  // always 1
ASInt32 ZvDataSourceGetLastDataRowOffset(const SZvDataSource* source);   // line count - 1
ASInt32 ZvDataSourceGetNumDataRowsExcludingHeader(const SZvDataSource* source);
// The data rows whose fields run past the column-name line's: their extra
// fields belong to no named column and are not merged.
ASInt32 ZvDataSourceGetNumCutRows(const SZvDataSource* source);
// The line of the file (counted from 1, the column names on line 1) where
// the row begins; a quoted cell holding line ends makes a row span lines.
// 0 for a row out of range.
ASInt32 ZvDataSourceGetRowLineNumber(const SZvDataSource* source, ASInt32 row);
// The named-column count: the columns the dialogs list.
ASInt32 ZvDataSourceGetNumColumns(const SZvDataSource* source);
// The name of slot n; null outside 0 to the named-column count - 1.
const char* ZvDataSourceGetNthColumnName(const SZvDataSource* source, ASInt32 n);
// Whether two column names are the same name: ASCII letters compared
// without regard to case, everything else byte for byte.
bool ZvDataSourceSameColumnName(std::string_view a, std::string_view b);
// The first slot whose name is the same as name (ZvDataSourceSameColumnName);
// -1 when none.
ASInt32 ZvDataSourceGetColumnOffset(const SZvDataSource* source, const char* name);
bool ZvDataSourceColumnExists(const SZvDataSource* source, const char* name);
// The cell of row and slot: false (buffer untouched) for a slot or row out of
// range; else true with at most size - 1 bytes of the cell, cut at a whole
// character, terminated (empty when the row has no such field).
bool ZvDataSourceGetCellByColumnOffset(const SZvDataSource* source, ASInt32 row, ASInt32 slot, char* buffer,
                                       size_t size);
// The same by column name; false when no slot has the name.
bool ZvDataSourceGetCell(const SZvDataSource* source, ASInt32 row, const char* name, char* buffer, size_t size);
// The whole cell (no size limit); empty when it cannot be read.
std::string ZvDataSourceCellText(const SZvDataSource* source, ASInt32 row, ASInt32 slot);
// The distinct characters of the column's data cells (each cell read up to
// 999 bytes), in the order first met, as one UTF-8 text; computed once and
// owned by the source. Empty when no slot has the name.
const char* ZvDataSourceGetAllCharsForColumn(SZvDataSource* source, const char* name);
