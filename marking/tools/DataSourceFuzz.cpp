// Fuzz target for the data merge's data-file reader: the first byte picks the
// separator and the encoding, the rest is the file. Any bytes must be refused
// with a message or parsed; a parsed source answers for every row and column
// it counts, and a cell cut to a small buffer is terminated, fits and never
// ends in half a character. Built for libFuzzer or with the standalone driver
// (core/tools/FuzzDriverMain.cpp).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/text/Utf8.h"
#include "host/HostControl.h"
#include "marking/DataMergeSource.h"

namespace {

void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "data source fuzz: invariant broken: %s\n", what);
    std::abort();
  }
}

// Rows and columns looked at: enough to reach every branch of the reader
// without making a large input slow.
constexpr ASInt32 kMostRows = 64;
constexpr ASInt32 kMostColumns = 64;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool started = [] {
    zvhost::HostStartInProcess();
    return true;
  }();
  (void)started;
  if (size == 0) return 0;
  const auto type = static_cast<EZvDataSourceType>(data[0] % 3);
  const auto encoding = static_cast<EZvDataSourceEncoding>((data[0] / 3) % 3);
  const char* bytes = reinterpret_cast<const char*>(data + 1);
  const std::size_t length = size - 1;

  ZvDataSourcePtr source(NewZvDataSource());
  std::string message;
  if (!ZvDataSourceDefineFromBuffer(source.get(), type, encoding, bytes, length, &message)) {
    Check(!message.empty(), "a refused file says why");
    return 0;
  }
  char small[8];
  if (!ZvDataSourceParse(source.get(), small, sizeof small)) {
    Check(std::strlen(small) < sizeof small, "a cut message fits its buffer");
    return 0;
  }
  const ASInt32 rows = ZvDataSourceGetLastDataRowOffset(source.get());
  const ASInt32 columns = ZvDataSourceGetNumColumns(source.get());
  Check(rows >= 0 && columns >= 0, "counts are not negative");
  Check(ZvDataSourceGetNumDataRowsExcludingHeader(source.get()) == rows, "data rows follow the line count");
  for (ASInt32 slot = 0; slot < std::min(columns, kMostColumns); ++slot) {
    const char* name = ZvDataSourceGetNthColumnName(source.get(), slot);
    Check(name != nullptr, "every counted column has a name");
    // A name holding a NUL byte (a binary file's header) is cut there by
    // every caller; only whole names must be found again.
    if (source->columnNames[static_cast<std::size_t>(slot)].size() == std::strlen(name))
      Check(ZvDataSourceColumnExists(source.get(), name), "a column is found by its own name");
    ZvDataSourceGetAllCharsForColumn(source.get(), name);
  }
  for (ASInt32 row = 0; row <= std::min(rows, kMostRows); ++row) {
    Check(ZvDataSourceGetRowLineNumber(source.get(), row) >= 1, "a row starts on a line");
    for (ASInt32 slot = 0; slot < std::min(columns, kMostColumns); ++slot) {
      char cell[7];
      Check(ZvDataSourceGetCellByColumnOffset(source.get(), row, slot, cell, sizeof cell), "a cell in range reads");
      const std::size_t cut = std::strlen(cell);
      Check(cut < sizeof cell, "a cut cell fits its buffer");
      const std::string whole = ZvDataSourceCellText(source.get(), row, slot);
      Check(whole.compare(0, cut, cell) == 0, "a cut cell is the whole cell's start");
      if (ValidUTF8String(whole.c_str(), static_cast<long>(whole.size()), 0))
        Check(ValidUTF8String(cell, static_cast<long>(cut), 0) != 0, "a cell is cut at a whole character");
    }
  }
  char cell[7] = "x";
  Check(!ZvDataSourceGetCellByColumnOffset(source.get(), rows + 1, 0, cell, sizeof cell), "a row past the end fails");
  Check(std::strcmp(cell, "x") == 0, "a failed read leaves the buffer");
  return 0;
}
