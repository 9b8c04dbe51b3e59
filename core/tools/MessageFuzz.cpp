// Fuzz target for the message-resource reader: any bytes are read as a plain
// resource ("key<TAB>text<LF>" lines, escapes and all) and as a compressed
// one (header, size and zlib stream) without a fault; the same bytes
// compressed as the build compresses them read back to the same messages as
// the plain form. Built for libFuzzer or with the standalone driver
// (core/tools/FuzzDriverMain.cpp).
#include <zlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/messages/MessageOutput.h"
#include "core/messages/MessageResources.h"
#include "core/messages/MessageTable.h"
#include "host/HostControl.h"
#include "host/api/HostCalls.h"

namespace {

void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "message fuzz: invariant broken: %s\n", what);
    std::abort();
  }
}

struct STableDeleter {
  void operator()(SMessageTable* table) const { DestroyMessageTable(table); }
};
using TablePtr = std::unique_ptr<SMessageTable, STableDeleter>;

TablePtr NewTable() { return TablePtr(NewMessageTable(ASAtomFromString("en"))); }

// The compressed resource form of plain text: "*", the plain size in eight
// decimal digits, three unused bytes, the zlib stream.
std::string Compressed(const std::string& plain) {
  uLongf bound = compressBound(static_cast<uLong>(plain.size()));
  std::vector<Bytef> stream(bound);
  if (compress(stream.data(), &bound, reinterpret_cast<const Bytef*>(plain.data()), static_cast<uLong>(plain.size())) !=
      Z_OK)
    return {};
  char header[16];
  std::snprintf(header, sizeof header, "*%08zu   ", plain.size());
  return std::string(header, 12) + std::string(reinterpret_cast<const char*>(stream.data()), bound);
}

// The keys of the lines that the plain reader takes, at most a few dozen.
std::vector<std::string> LineKeys(const std::string& plain) {
  std::vector<std::string> keys;
  std::size_t pos = 0;
  while (pos < plain.size() && keys.size() < 40) {
    const std::size_t end = plain.find('\n', pos);
    if (end == std::string::npos) break;
    const std::size_t tab = plain.find('\t', pos);
    if (tab != std::string::npos && tab > pos && tab < end)
      keys.push_back(plain.substr(pos, std::min<std::size_t>(tab - pos, 49)));
    pos = end + 1;
  }
  return keys;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool started = [] {
    zvhost::HostStartInProcess();
    gAutoMessageMode = 0;  // damaged data is reported; the reports go nowhere
    return true;
  }();
  (void)started;
  const std::string input(reinterpret_cast<const char*>(data), size);
  TablePtr plain = NewTable();
  const int plainResult = ReadMessageLinesFromBuffer(input.data(), input.size(), plain.get());
  TablePtr raw = NewTable();
  ReadMessageLinesFromBuffer2(input.data(), input.size(), raw.get());

  if (input.size() < 3 || input.size() > 1000000) return 0;
  const std::string packed = Compressed(input);
  Check(!packed.empty(), "the input compresses");
  TablePtr unpacked = NewTable();
  Check(ReadMessageLinesFromBuffer2(packed.data(), packed.size(), unpacked.get()) == plainResult,
        "the compressed form reads as the plain form does");
  for (const std::string& key : LineKeys(input)) {
    const std::string one = GetMessageFromTableByKey(plain.get(), key.c_str());
    const std::string two = GetMessageFromTableByKey(unpacked.get(), key.c_str());
    Check(one == two, "both forms give the same message");
  }
  return 0;
}
