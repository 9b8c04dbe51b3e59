// Hostile data files against the data merge's reader, each with the memory
// reading it may take asserted: a few MiB each, made in the test. The
// reader's record and column limits refuse what no sheet holds, and what it
// reads costs a small multiple of the file plus the bounded record index.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "PdfTestSupport.h"
#include "core/messages/MessageTable.h"
#include "core/cabinet/ZvCabStoredInput.h"
#include "marking/DataMergeSource.h"
#include "marking/DataMergeWizard.h"
#include "tests/support/HeapPeak.h"
#include "tests/support/InChildProcess.h"

namespace {

std::string Repeat(const std::string& piece, std::size_t bytes) {
  std::string text;
  text.reserve(bytes + piece.size());
  while (text.size() < bytes) text += piece;
  return text;
}

TEST(DataMergeHostile, ReadingTakesASmallMultipleOfTheFile) {
  UseEnglishMessages();
  constexpr std::size_t kSize = 8u << 20;
  // The record index holds one offset per record, up to the record limit,
  // and the column names one name per column, up to the column limit.
  constexpr long long kIndexAllowance = 32LL << 20;
  // Data rows a file may have below its column-name line.
  constexpr std::size_t kLastRow = kZvDataSourceMaxRecords - 1;
  struct Case {
    const char* name;
    std::function<std::string()> make;
    EZvDataSourceType type;
    EZvDataSourceEncoding encoding;
    const char* messageKey;  // null: read
  } const cases[] = {
      {"line ends only", [] { return "Name\n" + std::string(kSize, '\n'); }, kZvDataSourceCSV, kZvDataSourceUnicode,
       "datamerge.err.toomanyrows"},
      {"CR LF line ends only", [] { return "Name\r\n" + Repeat("\r\n", kSize); }, kZvDataSourceCSV,
       kZvDataSourceWinAnsi, "datamerge.err.toomanyrows"},
      {"a header of commas", [] { return std::string(kSize, ',') + "\nx\n"; }, kZvDataSourceCSV, kZvDataSourceUnicode,
       "datamerge.err.toomanycolumns"},
      {"a header of tabs", [] { return std::string(kSize / 4, '\t') + "\nx\n"; }, kZvDataSourceTabbed,
       kZvDataSourceMacRoman, "datamerge.err.toomanycolumns"},
      {"a quote left open", [] { return "Name\n\"" + Repeat("a,\n", kSize); }, kZvDataSourceCSV, kZvDataSourceUnicode,
       "datamerge.err.31"},
      {"a million short records", [] { return "Name,Town\n" + Repeat("Ada,Bern\n", 999999 * 9); }, kZvDataSourceCSV,
       kZvDataSourceUnicode, nullptr},
      {"records far wider than the header", [] { return "Name\n" + Repeat(std::string(4000, ',') + "\n", kSize); },
       kZvDataSourceCSV, kZvDataSourceUnicode, nullptr},
      // The limit counts the column-name line; a final line end adds no record.
      {"as many records as allowed, ending in a line end", [] { return "Name\n" + Repeat("x\n", kLastRow * 2); },
       kZvDataSourceCSV, kZvDataSourceUnicode, nullptr},
      {"as many records as allowed, without a final line end",
       [] { return "Name\n" + Repeat("x\n", kLastRow * 2 - 2) + "x"; }, kZvDataSourceCSV, kZvDataSourceUnicode,
       nullptr},
      {"one record more, ending in a line end", [] { return "Name\n" + Repeat("x\n", kLastRow * 2 + 2); },
       kZvDataSourceCSV, kZvDataSourceUnicode, "datamerge.err.toomanyrows"},
      {"one record more, without a final line end", [] { return "Name\n" + Repeat("x\n", kLastRow * 2) + "x"; },
       kZvDataSourceCSV, kZvDataSourceUnicode, "datamerge.err.toomanyrows"},
      {"one record wider than the column limit", [] { return "Name\nx" + std::string(kSize, ';') + "\n"; },
       kZvDataSourceSemiColon, kZvDataSourceUnicode, "datamerge.err.toomanycolumns"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string bytes = c.make();
    std::string message;
    bool read = false;
    const long long peak = heappeak::PeakHeapBytes([&] {
      ZvDataSourcePtr source(NewZvDataSource());
      read = ZvDataSourceDefineFromBuffer(source.get(), c.type, c.encoding, bytes.data(), bytes.size(), &message) &&
             ZvDataSourceParse(source.get(), &message);
    });
    if (c.messageKey == nullptr) {
      EXPECT_TRUE(read) << message;
    } else {
      EXPECT_FALSE(read);
      const std::string expected = GetSystemMessage(c.messageKey);
      EXPECT_EQ(message.substr(0, 12), expected.substr(0, 12)) << message;
    }
    EXPECT_LE(peak, 3 * static_cast<long long>(bytes.size()) + kIndexAllowance)
        << peak / (1 << 20) << " MiB for " << bytes.size() / (1 << 20) << " MiB";
    std::printf("[ memory    ] %s: %.1f MiB for %.1f MiB\n", c.name, static_cast<double>(peak) / (1 << 20),
                static_cast<double>(bytes.size()) / (1 << 20));
  }
}

// The dialogs list a data file's columns as numbered items, whose keys are
// names of the host's table: a file of as many columns as a data file may
// have is refused for the dialogs, naming its columns and the names left,
// before any list fills the table; a file whose lists fit is read and listed,
// and a second file is still read after the refusal. In a child process: a
// list made there fills that process's table, not the test program's.
TEST(DataMergeHostile, AFileOfTheMostColumnsIsRefusedBeforeItsListsFillTheTableOfNames) {
  UseEnglishMessages();
  const std::string failures = InChildProcess([] {
    std::string failed;
    auto header = [](int columns) {
      std::string text;
      for (int c = 0; c < columns; ++c) text += (c ? ",c" : "c") + std::to_string(c);
      return text + "\n" + std::string(static_cast<std::size_t>(columns - 1), ',') + "x\n";
    };
    auto readAndList = [&](int columns, std::string* message) {
      const std::string bytes = header(columns);
      ZvDataSourcePtr source(NewZvDataSource());
      if (!ZvDataSourceDefineFromBuffer(source.get(), kZvDataSourceCSV, kZvDataSourceUnicode, bytes.data(),
                                        bytes.size(), message) ||
          !ZvDataSourceParse(source.get(), message))
        return false;
      // As the wizard, the one source of the dialogs' lists, reads a file.
      if (*message = ZvDataSourceColumnListRefusal(source.get()); !message->empty()) return false;
      ZvCabPtr list(ItemListFromMergeFieldList(source.get()));
      if (ZvCabArrayCount(list.get()) != columns) failed += "the field list does not hold every column\n";
      return true;
    };
    std::string message;
    if (readAndList(kZvDataSourceMaxColumns, &message)) failed += "the file of the most columns was read\n";
    if (message.rfind("The list of the data file's 100000 columns would add ", 0) != 0)
      failed += "the refusal says: " + message + "\n";
    if (!readAndList(3000, &message)) failed += "a file of 3,000 columns was refused: " + message + "\n";
    return failed;
  });
  EXPECT_TRUE(failures.empty()) << failures;
}

}  // namespace
