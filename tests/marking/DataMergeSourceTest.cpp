// The data merge's data source on small files the tests write: separators,
// encodings and byte-order marks, the refused signatures, line ends, the
// quoting cases with their line numbers, column names and lookup, short
// records, cells cut at whole characters, column character sets and the size
// limit.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "PdfTestSupport.h"
#include "core/messages/MessageTable.h"
#include "marking/DataMergeSource.h"
#include "tests/support/CpuTime.h"

namespace {

class DataMergeSource : public ::testing::Test {
 protected:
  void SetUp() override { UseEnglishMessages(); }

  // Writes the bytes to a file and reads it as a source; *message gets the
  // message of a failure (empty on success).
  ZvDataSourcePtr Read(const std::string& bytes, EZvDataSourceType type = kZvDataSourceCSV,
                       EZvDataSourceEncoding encoding = kZvDataSourceUnicode, std::string* message = nullptr) {
    const std::string path = TestFolder("DataMergeSource") + "/data" + std::to_string(count_++) + ".txt";
    std::ofstream(path, std::ios::binary) << bytes;
    ZvDataSourcePtr source(NewZvDataSource());
    std::vector<char> text(path.size() + 1000);  // the whole message, however deep the checkout
    bool ok = ZvDataSourceDefineFromFileName(source.get(), type, encoding, path.c_str(), text.data(), text.size()) &&
              ZvDataSourceParse(source.get(), text.data(), text.size());
    if (message) *message = ok ? "" : text.data();
    return ok ? std::move(source) : nullptr;
  }
  int count_ = 0;
};

std::string Cell(const SZvDataSource* source, int row, int slot, size_t size = 1000) {
  std::vector<char> buffer(size, 'X');
  if (!ZvDataSourceGetCellByColumnOffset(source, row, slot, buffer.data(), size)) return "<none>";
  return buffer.data();
}

// Every data row's cells, each row's cells joined by "|".
std::vector<std::string> Rows(const SZvDataSource* source) {
  std::vector<std::string> rows;
  for (int row = 1; row <= ZvDataSourceGetLastDataRowOffset(source); ++row) {
    std::string line;
    for (int slot = 0; slot < ZvDataSourceGetNumColumns(source); ++slot)
      line += (slot ? "|" : "") + Cell(source, row, slot);
    rows.push_back(line);
  }
  return rows;
}

std::string Utf16LE(const std::string& ascii) {
  std::string out;
  for (char c : ascii) out += std::string{c, '\0'};
  return out;
}

TEST_F(DataMergeSource, SeparatorsEncodingsAndLineEnds) {
  const std::vector<std::string> nameTown = {"Ada|Bern", "Bo|Köln"};
  struct Case {
    const char* what;
    std::string bytes;
    EZvDataSourceType type;
    EZvDataSourceEncoding encoding;
    std::vector<std::string> rows;
  } const cases[] = {
      {"comma, LF", "Name,Town\nAda,Bern\nBo,K\xC3\xB6ln\n", kZvDataSourceCSV, kZvDataSourceUnicode, nameTown},
      {"tab, CR", "Name\tTown\rAda\tBern\rBo\tK\xC3\xB6ln\r", kZvDataSourceTabbed, kZvDataSourceUnicode, nameTown},
      {"semicolon, CR LF, no last line end", "Name;Town\r\nAda;Bern\r\nBo;K\xC3\xB6ln", kZvDataSourceSemiColon,
       kZvDataSourceUnicode, nameTown},
      {"UTF-8 with a mark", "\xEF\xBB\xBFName,Town\nAda,Bern\nBo,K\xC3\xB6ln\n", kZvDataSourceCSV, kZvDataSourceUnicode,
       nameTown},
      {"UTF-16 LE with a mark",
       "\xFF\xFE" + Utf16LE("Name,Town\nAda,Bern\nBo,K") + "\xF6" + std::string(1, '\0') + Utf16LE("ln\n"),
       kZvDataSourceCSV, kZvDataSourceUnicode, nameTown},
      {"UTF-16 LE without a mark",
       Utf16LE("Name,Town\nAda,Bern\nBo,K") + "\xF6" + std::string(1, '\0') + Utf16LE("ln\n"), kZvDataSourceCSV,
       kZvDataSourceUnicode, nameTown},
      {"Mac Roman", "Name,Town\nAda,Bern\nBo,K\x9Aln\n", kZvDataSourceCSV, kZvDataSourceMacRoman, nameTown},
      {"WinAnsi", "Name,Town\nAda,Bern\nBo,K\xF6ln\n", kZvDataSourceCSV, kZvDataSourceWinAnsi, nameTown},
      {"WinAnsi undefined byte",
       "Name,Town\nAda,Bern\nBo,K\x81ln\n",
       kZvDataSourceCSV,
       kZvDataSourceWinAnsi,
       {"Ada|Bern", "Bo|K?ln"}},
      {"a blank line is a blank row", "Name,Town\n\nBo,Ulm\n", kZvDataSourceCSV, kZvDataSourceUnicode, {"|", "Bo|Ulm"}},
      {"a short record has empty cells",
       "Name,Town\nAda\nBo,Ulm\n",
       kZvDataSourceCSV,
       kZvDataSourceUnicode,
       {"Ada|", "Bo|Ulm"}},
      {"mixed line ends", "Name,Town\r\nAda,Bern\rBo,K\xC3\xB6ln\n", kZvDataSourceCSV, kZvDataSourceUnicode, nameTown},
  };
  for (const Case& c : cases) {
    std::string message;
    ZvDataSourcePtr source = Read(c.bytes, c.type, c.encoding, &message);
    ASSERT_TRUE(source) << c.what << ": " << message;
    EXPECT_EQ(Rows(source.get()), c.rows) << c.what;
    EXPECT_EQ(ZvDataSourceGetNumColumns(source.get()), 2) << c.what;
    EXPECT_STREQ(ZvDataSourceGetNthColumnName(source.get(), 0), "Name") << c.what;
  }
}

TEST_F(DataMergeSource, RefusalsWithTheirMessages) {
  const std::string unicode = GetSystemMessage("datamerge.err.22");
  const std::string other = GetSystemMessage("datamerge.err.20");
  struct Case {
    const char* what;
    std::string bytes;
    EZvDataSourceType type;
    EZvDataSourceEncoding encoding;
    std::string message;
  } const cases[] = {
      {"Mac Roman read as Unicode", "Name,Town\nBo,K\x9Aln\n", kZvDataSourceCSV, kZvDataSourceUnicode, unicode},
      {"workbook", "\xD0\xCF\x11\xE0\xA1\xB1", kZvDataSourceCSV, kZvDataSourceUnicode, other},
      {"zip", "PK\x03\x04zz", kZvDataSourceCSV, kZvDataSourceMacRoman, other},
      {"pdf", "%PDF-1.4\n", kZvDataSourceCSV, kZvDataSourceWinAnsi, other},
      {"rtf", "{\\rtf1\\ansi}", kZvDataSourceTabbed, kZvDataSourceUnicode, other},
      {"empty", "", kZvDataSourceCSV, kZvDataSourceUnicode, GetSystemMessage("datamerge.err.26")},
      {"names only", "Name,Town\n", kZvDataSourceCSV, kZvDataSourceUnicode, GetSystemMessage("datamerge.err.28")},
      {"a 51-byte name", "Name," + std::string(51, 'x') + "\na,b\n", kZvDataSourceCSV, kZvDataSourceUnicode,
       FormatSystemMessage("datamerge.err.25", {std::string(50, 'x').c_str()})},
      {"a tab in a comma file's name", "Na\tme,Town\na,b\n", kZvDataSourceCSV, kZvDataSourceUnicode,
       GetSystemMessage("datamerge.err.29")},
      {"a comma file read as tabbed", "Name,Town\na,b\n", kZvDataSourceTabbed, kZvDataSourceUnicode,
       GetSystemMessage("datamerge.err.23")},
      {"a semicolon file read as comma", "Name;Town\na;b\n", kZvDataSourceCSV, kZvDataSourceUnicode,
       GetSystemMessage("datamerge.err.30")},
  };
  for (const Case& c : cases) {
    std::string message;
    EXPECT_FALSE(Read(c.bytes, c.type, c.encoding, &message)) << c.what;
    EXPECT_EQ(message, c.message) << c.what;
  }
  // A file that is not there (gone), unreadable, or larger than the limit, is named.
  std::string message;
  ZvDataSourcePtr source(NewZvDataSource());
  const std::string missing = TestFolder("DataMergeSource") + "/none.csv";
  // Room for the message with the whole path, however deep the checkout.
  std::vector<char> buffer(missing.size() + 1000);
  char* text = buffer.data();
  const std::size_t textSize = buffer.size();
  EXPECT_FALSE(ZvDataSourceDefineFromFileName(source.get(), kZvDataSourceCSV, kZvDataSourceUnicode, missing.c_str(),
                                              text, textSize));
  EXPECT_EQ(std::string(text), FormatSystemMessage("datamerge.err.gone", {missing.c_str()}));
  // A file that is there but cannot be read (a folder) is not said to be gone.
  const std::string folder = TestFolder("DataMergeSource");
  EXPECT_FALSE(ZvDataSourceDefineFromFileName(source.get(), kZvDataSourceCSV, kZvDataSourceUnicode, folder.c_str(),
                                              text, textSize));
  EXPECT_EQ(std::string(text), FormatSystemMessage("datamerge.err.21", {folder.c_str()}));
  const std::string large = TestFolder("DataMergeSource") + "/large.csv";
  std::ofstream(large) << "Name\na\n";
  std::filesystem::resize_file(large, static_cast<std::uintmax_t>(kZvDataSourceMaxFileBytes) + 1);  // sparse
  EXPECT_FALSE(ZvDataSourceDefineFromFileName(source.get(), kZvDataSourceCSV, kZvDataSourceUnicode, large.c_str(), text,
                                              textSize));
  // The limit is said, not "cannot be read".
  EXPECT_EQ(std::string(text), FormatSystemMessage("datamerge.err.toolarge", {large.c_str(), 256}));
  std::filesystem::remove(large);
  EXPECT_FALSE(ZvDataSourceParse(source.get(), text, textSize));
  EXPECT_STREQ(text, "ZvDataSourceParse internal error, source not defined");
}

TEST_F(DataMergeSource, QuotingCasesAndTheirLineNumbers) {
  struct Case {
    const char* what;
    std::string bytes;
    int badLine;                     // -1: accepted
    std::vector<std::string> cells;  // row 1's cells when accepted
  } const cases[] = {
      {"a comma and a space inside quotes", "A,B\n\"Smith, Jo\",x\n", -1, {"Smith, Jo", "x"}},
      {"a word between doubled quotes", "A,B\n\"\"\"Jo\"\"\",x\n", -1, {"\"Jo\"", "x"}},
      {"a doubled quote mid-field", "A,B\n\"12\"\" tall\",y\n", -1, {"12\" tall", "y"}},
      {"spaces are data", "A,B\n  a , b \n", -1, {"  a ", " b "}},
      {"an inch mark in an unquoted field", "A,B\nok,ok\n12\",x\n", 3, {}},
      {"a letter after the closing quote", "A,B\n\"ab\"c,x\n", 2, {}},
      {"a quote left open at the line end", "A,B\nx,\"open\ny,z\n", 2, {}},
      {"a quote left open at the end", "A,B\nx,\"open", 2, {}},
      // Lines count as an editor shows them: a quoted cell's line break is a line.
      {"after a two-line cell", "A,B\n\"x\r\ny\",1\nbad\"q,2\n", 4, {}},
      {"bad quoting in the names", "\"A\"x,B\nx,y\n", 1, {}},
  };
  for (const Case& c : cases) {
    std::string message;
    ZvDataSourcePtr source = Read(c.bytes, kZvDataSourceCSV, kZvDataSourceUnicode, &message);
    if (c.badLine >= 0) {
      EXPECT_FALSE(source) << c.what;
      EXPECT_EQ(message, FormatSystemMessage("datamerge.err.31", {c.badLine})) << c.what;
      continue;
    }
    ASSERT_TRUE(source) << c.what << ": " << message;
    EXPECT_EQ(Cell(source.get(), 1, 0), c.cells[0]) << c.what;
    EXPECT_EQ(Cell(source.get(), 1, 1), c.cells[1]) << c.what;
  }
  // " b " after a space is not a quoted field: spaces lead it, so its
  // quotes are in an unquoted field and the line is refused.
  std::string message;
  EXPECT_FALSE(Read("A,B\n  a , \" b \"\n", kZvDataSourceCSV, kZvDataSourceUnicode, &message));
  EXPECT_EQ(message, FormatSystemMessage("datamerge.err.31", {2}));
  // A semicolon file quotes the same way; a tab file keeps its quotes.
  ZvDataSourcePtr semi = Read("A;B\n\"x;y\";z\n", kZvDataSourceSemiColon);
  ASSERT_TRUE(semi);
  EXPECT_EQ(Cell(semi.get(), 1, 0), "x;y");
  ZvDataSourcePtr tabs = Read("A\tB\n\"q\"\t12\" tall\n", kZvDataSourceTabbed);
  ASSERT_TRUE(tabs);
  EXPECT_EQ(Cell(tabs.get(), 1, 0), "\"q\"");
  EXPECT_EQ(Cell(tabs.get(), 1, 1), "12\" tall");
}

// Spreadsheet programs quote fields that hold line breaks: such a field is
// one cell of one row (its breaks read as LF), with CR LF and with LF line
// ends, in comma and semicolon files; the rows after it keep their numbers.
TEST_F(DataMergeSource, QuotedFieldsHoldLineBreaks) {
  struct Case {
    const char* what;
    std::string bytes;
    EZvDataSourceType type;
    std::vector<std::string> rows;
  } const cases[] = {
      {"LF", "Name,Address\nAda,\"1 Main St\nBern\"\nBo,Ulm\n", kZvDataSourceCSV, {"Ada|1 Main St\nBern", "Bo|Ulm"}},
      {"CR LF",
       "Name,Address\r\nAda,\"1 Main St\r\nBern\"\r\nBo,Ulm\r\n",
       kZvDataSourceCSV,
       {"Ada|1 Main St\nBern", "Bo|Ulm"}},
      {"CR", "Name,Address\rAda,\"a\rb\"\r", kZvDataSourceCSV, {"Ada|a\nb"}},
      {"a blank line and a quote inside",
       "Name,Note\n\"x\",\"say \"\"hi\"\"\n\nbye\"\nlast,one\n",
       kZvDataSourceCSV,
       {"x|say \"hi\"\n\nbye", "last|one"}},
      {"in the column names", "\"First\nName\",Town\nAda,Bern\n", kZvDataSourceCSV, {"Ada|Bern"}},
      {"semicolon", "Name;Address\nAda;\"1; Main\nBern\"\n", kZvDataSourceSemiColon, {"Ada|1; Main\nBern"}},
  };
  for (const Case& c : cases) {
    std::string message;
    ZvDataSourcePtr source = Read(c.bytes, c.type, kZvDataSourceUnicode, &message);
    ASSERT_TRUE(source) << c.what << ": " << message;
    EXPECT_EQ(Rows(source.get()), c.rows) << c.what;
    EXPECT_EQ(ZvDataSourceGetNumColumns(source.get()), 2) << c.what;
  }
  // A tab file has no quoting: every line end ends a row.
  ZvDataSourcePtr tabs = Read("A\tB\n\"x\ny\"\tz\n", kZvDataSourceTabbed);
  ASSERT_TRUE(tabs);
  EXPECT_EQ(ZvDataSourceGetNumDataRowsExcludingHeader(tabs.get()), 2);
  // A quote left open in the column names is bad quoting, not a file
  // without records.
  std::string message;
  EXPECT_FALSE(Read("\"A,B\nx,y\n", kZvDataSourceCSV, kZvDataSourceUnicode, &message));
  EXPECT_EQ(message, FormatSystemMessage("datamerge.err.31", {1}));
  // Where each row begins in the file, counted from 1 as editors do.
  ZvDataSourcePtr spans = Read("Name,Address\r\nAda,\"1 Main St\r\nBern\"\r\nBo,Ulm\r\n", kZvDataSourceCSV);
  ASSERT_TRUE(spans);
  EXPECT_EQ(ZvDataSourceGetRowLineNumber(spans.get(), 0), 1);
  EXPECT_EQ(ZvDataSourceGetRowLineNumber(spans.get(), 1), 2);
  EXPECT_EQ(ZvDataSourceGetRowLineNumber(spans.get(), 2), 4);
  EXPECT_EQ(ZvDataSourceGetRowLineNumber(spans.get(), 3), 0);
}

// Rows with more fields than the column-name line are counted: their extra
// fields belong to no named column.
TEST_F(DataMergeSource, RowsCutToTheColumnNamesAreCounted) {
  struct Case {
    std::string bytes;
    EZvDataSourceType type;
    int cut;
  } const cases[] = {
      {"A,B\n1,2\n1,2,3\n1,2,3,4\n1\n", kZvDataSourceCSV, 2},
      {"A,B\n1,\"2,3\"\n", kZvDataSourceCSV, 0},  // a quoted separator is text
      {"A,B,\n1,2,3\n", kZvDataSourceCSV, 0},     // the names line has three fields
      {"A;B\n1;2;3\n", kZvDataSourceSemiColon, 1},
      {"A\tB\n1\t2\t3\n1,2,3,4\n", kZvDataSourceTabbed, 1},
  };
  for (const Case& c : cases) {
    ZvDataSourcePtr source = Read(c.bytes, c.type);
    ASSERT_TRUE(source) << c.bytes;
    EXPECT_EQ(ZvDataSourceGetNumCutRows(source.get()), c.cut) << c.bytes;
  }
}

// 100,000 columns are read in one pass over the names line (a pass per
// column took minutes).
TEST_F(DataMergeSource, ManyColumnsAreReadOnce) {
  std::string names, row;
  for (int i = 0; i < 100000; ++i) {
    names += (i ? ",C" : "C") + std::to_string(i);
    row += i ? ",x" : "x";
  }
  const double start = ThreadCpuSeconds();
  ZvDataSourcePtr source = Read(names + "\n" + row + "\n");
  const double seconds = ThreadCpuSeconds() - start;
  ASSERT_TRUE(source);
  EXPECT_EQ(ZvDataSourceGetNumColumns(source.get()), 100000);
  EXPECT_STREQ(ZvDataSourceGetNthColumnName(source.get(), 99999), "C99999");
  EXPECT_LT(seconds, 10.0);
}

TEST_F(DataMergeSource, ColumnNamesAndLookup) {
  ZvDataSourcePtr source = Read(" Name ,name,,Town,,\n1,2,3,4,5,6,7\n");
  ASSERT_TRUE(source);
  // Trimmed; blank names before the last named one are listed by position;
  // the slots after it are not listed but can still be found.
  EXPECT_EQ(ZvDataSourceGetNumColumns(source.get()), 4);
  EXPECT_STREQ(ZvDataSourceGetNthColumnName(source.get(), 0), "Name");
  EXPECT_STREQ(ZvDataSourceGetNthColumnName(source.get(), 1), "name");
  EXPECT_STREQ(ZvDataSourceGetNthColumnName(source.get(), 2), "Column 3");
  EXPECT_EQ(ZvDataSourceGetNthColumnName(source.get(), 4), nullptr);
  EXPECT_EQ(ZvDataSourceGetNthColumnName(source.get(), -1), nullptr);
  EXPECT_EQ(ZvDataSourceGetColumnOffset(source.get(), "NAME"), 0);  // the first slot wins, case ignored
  EXPECT_EQ(ZvDataSourceGetColumnOffset(source.get(), "town"), 3);
  EXPECT_EQ(ZvDataSourceGetColumnOffset(source.get(), "Column 6"), 5);
  EXPECT_EQ(ZvDataSourceGetColumnOffset(source.get(), "Column 7"), 6);  // the data line reaches slot 7
  EXPECT_EQ(ZvDataSourceGetColumnOffset(source.get(), "Nope"), -1);
  char cell[20] = "untouched";
  EXPECT_TRUE(ZvDataSourceGetCell(source.get(), 1, "column 7", cell, sizeof cell));
  EXPECT_STREQ(cell, "7");
  EXPECT_FALSE(ZvDataSourceGetCell(source.get(), 1, "Nope", cell, sizeof cell));
  EXPECT_FALSE(ZvDataSourceGetCellByColumnOffset(source.get(), 2, 0, cell, sizeof cell));
  EXPECT_FALSE(ZvDataSourceGetCellByColumnOffset(source.get(), 1, 7, cell, sizeof cell));
  EXPECT_STREQ(cell, "7");

  // A, blank, C: three named; A, B, blank: two.
  ZvDataSourcePtr gap = Read("A,,C\n1,2,3\n");
  ASSERT_TRUE(gap);
  EXPECT_EQ(ZvDataSourceGetNumColumns(gap.get()), 3);
  EXPECT_STREQ(ZvDataSourceGetNthColumnName(gap.get(), 1), "Column 2");
  ZvDataSourcePtr tail = Read("A,B,\n1,2,3\n");
  ASSERT_TRUE(tail);
  EXPECT_EQ(ZvDataSourceGetNumColumns(tail.get()), 2);
  // A name of exactly 50 bytes is fine.
  EXPECT_TRUE(Read(std::string(50, 'n') + ",B\n1,2\n"));
}

TEST_F(DataMergeSource, CellsAreCutAtWholeCharacters) {
  ZvDataSourcePtr source = Read("Name\nK\xC3\xB6ln am Rhein\n");
  ASSERT_TRUE(source);
  // "K" + "ö" (two bytes): a buffer of 3 holds "K" only, never half the "ö".
  EXPECT_EQ(Cell(source.get(), 1, 0, 3), "K");
  EXPECT_EQ(Cell(source.get(), 1, 0, 4), "K\xC3\xB6");
  EXPECT_EQ(Cell(source.get(), 1, 0, 1), "");
}

TEST_F(DataMergeSource, CharactersOfAColumn) {
  ZvDataSourcePtr source = Read(
      "Name,Town\nAnna,K\xC3\xB6ln\nBob,\xE2\x82\xAC"
      "5\nCy,\n");
  ASSERT_TRUE(source);
  EXPECT_STREQ(ZvDataSourceGetAllCharsForColumn(source.get(), "Name"), "AnaBobCy");
  EXPECT_STREQ(ZvDataSourceGetAllCharsForColumn(source.get(), "town"),
               "K\xC3\xB6ln\xE2\x82\xAC"
               "5");
  // Computed once and kept.
  EXPECT_EQ(ZvDataSourceGetAllCharsForColumn(source.get(), "Town"),
            ZvDataSourceGetAllCharsForColumn(source.get(), "Town"));
  EXPECT_STREQ(ZvDataSourceGetAllCharsForColumn(source.get(), "Nope"), "");
  // A cell cut at 999 bytes in the middle of a character adds no broken
  // character: 998 "a" and then a three-byte character.
  ZvDataSourcePtr cut = Read("C\n" + std::string(998, 'a') + "\xE2\x82\xAC\n");
  ASSERT_TRUE(cut);
  EXPECT_STREQ(ZvDataSourceGetAllCharsForColumn(cut.get(), "C"), "a");
  // A letter typed with a combining accent counts as the accented letter,
  // even where the bare letter came first (the accent alone no font sets).
  ZvDataSourcePtr accents = Read("C\ne\nCafe\xCC\x81\n");
  ASSERT_TRUE(accents);
  EXPECT_STREQ(ZvDataSourceGetAllCharsForColumn(accents.get(), "C"), "eCaf\xC3\xA9");
}

}  // namespace
