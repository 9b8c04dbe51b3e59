// Hostile inputs against the readers of outside files, each with the memory
// it may take asserted: the XML reader (through the cabinet form, the way
// imports, command lists in documents and settings files reach it) and the
// settings store that loads such files. Every case is a few MiB, made in
// the test; the bound is a small multiple of the input.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/cabinet/ZvCab.h"
#include "core/persist/ZvCabPersist.h"
#include "core/xml/XMLParser.h"
#include "core/xml/ZvCabXML.h"
#include "tests/core/CabinetTestSupport.h"
#include "tests/core/EnglishMessages.h"
#include "tests/core/ScratchFolder.h"
#include "tests/support/HeapPeak.h"

namespace {

const std::string kHead = std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<RIZOVUREZ xmlns=\"") +
                          kZvCabXMLNamespace + "\">\n<ITEMS>\n";
const std::string kTail = "</ITEMS>\n</RIZOVUREZ>\n";

std::string Repeat(const std::string& piece, std::size_t bytes) {
  std::string text;
  text.reserve(bytes + piece.size());
  while (text.size() < bytes) text += piece;
  return text;
}

struct HostileCase {
  const char* name;
  std::function<std::string()> make;
  bool readable;  // a cabinet comes back (possibly damaged)
};

constexpr std::size_t kSize = 1u << 20;
// The most heap the reading of a text may take, in bytes per input byte.
constexpr long long kBytesPerInputByte = 20;

std::vector<HostileCase> Cases() {
  return {
      {"start tags never closed", [] { return kHead + Repeat("<a>", kSize) + kTail; }, false},
      {"empty start and end tags", [] { return kHead + Repeat("<></>", kSize) + kTail; }, false},
      {"empty-element tags", [] { return kHead + Repeat("<a/>", kSize) + kTail; }, true},
      {"text between tags", [] { return kHead + Repeat("x<b/>", kSize) + kTail; }, false},
      {"comments and declarations",
       [] { return kHead + Repeat("<!---->", kSize / 2) + Repeat("<!x>", kSize / 2) + kTail; }, true},
      {"nesting far too deep", [] { return kHead + Repeat("<DICT N='d'><ITEMS>", kSize) + kTail; }, false},
      {"one key path of half a million parts",
       [] { return kHead + "<I N='" + Repeat("a:", kSize) + "x'>1</I>" + kTail; }, true},
      {"entries with entities", [] { return kHead + Repeat("<S N='&amp;'>&lt;&#65;&#x42;</S>\n", kSize) + kTail; },
       true},
      {"attributes by the thousand", [] { return kHead + "<I N='a'" + Repeat(" b='1'", kSize) + ">1</I>" + kTail; },
       true},
      {"the writer's densest form", [] { return kHead + Repeat("<I N='k'>0</I>\n", kSize) + kTail; }, true},
  };
}

TEST(HostileInput, TheXMLReaderTakesASmallMultipleOfItsInput) {
  LoadEnglishMessagesForTest();
  ReportCollector reports;
  for (const HostileCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    const std::string text = c.make();
    bool readable = false;
    const long long peak = heappeak::PeakHeapBytes([&] {
      bool damaged = false;
      ZvCabPtr cab(ZvCabReadFromBuffer(text.data(), text.size(), &damaged));
      readable = cab != nullptr;
    });
    EXPECT_EQ(readable, c.readable);
    EXPECT_LE(peak, kBytesPerInputByte * static_cast<long long>(text.size()))
        << peak / static_cast<long long>(text.size()) << " bytes per input byte";
    std::printf("[ memory    ] %s: %.1f bytes per input byte\n", c.name,
                static_cast<double>(peak) / static_cast<double>(text.size()));
  }
}

// The same texts as settings files: the store loads what it can, else sets
// the file aside, within the same bound.
TEST(HostileInput, TheSettingsStoreTakesASmallMultipleOfItsFile) {
  LoadEnglishMessagesForTest();
  ReportCollector reports;
  for (const HostileCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    ScratchFolder folder;
    const std::string text = c.make();
    WriteWholeFile(folder.path() + "/Hostile.xml", text);
    const long long peak = heappeak::PeakHeapBytes([&] {
      ZvCabPersistPtr persist(NewZvCabPersist("Hostile"));
      ZvCabPersistSetDirectoryUtf8(persist.get(), (folder.path() + "/").c_str(), nullptr);
    });
    EXPECT_LE(peak, kBytesPerInputByte * static_cast<long long>(text.size()))
        << peak / static_cast<long long>(text.size()) << " bytes per input byte";
  }
}

}  // namespace
