// Fuzz target for the XML reader and the cabinet XML form: any bytes must
// parse into an item list whose texts lie inside the document, whose element
// texts and attributes can all be built, and which the cabinet reader either
// reads or reports as damaged; a cabinet it reads is written in a form that
// reads back undamaged. Built for libFuzzer or with the standalone driver
// (core/tools/FuzzDriverMain.cpp).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/cabinet/ZvCab.h"
#include "core/xml/XMLParser.h"
#include "core/xml/ZvCabXML.h"
#include "host/HostControl.h"

namespace {

void Check(bool ok, const char* what) {
  if (!ok) {
    __builtin_printf("xml fuzz: invariant broken: %s\n", what);
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool started = [] {
    zvhost::HostStartInProcess();
    return true;
  }();
  (void)started;
  const std::string input(reinterpret_cast<const char*>(data), size);
  XMLDocPtr doc(NewXMLDocFromBuffer(input.data(), input.size()));
  Check(doc != nullptr, "a document for every text");
  ParseXMLDoc(doc.get());
  const char* begin = doc->text;
  for (SXMLElement* item = doc->first; item != nullptr; item = item->next) {
    // An unterminated tag is an empty tag over the reader's own placeholder text.
    const bool inside = item->start >= begin && item->start + item->length <= begin + doc->length;
    Check(inside || item->kind == kXMLEmptyTag, "items inside the text");
    XMLElementLoadSubkeys(item);
    char value[64];
    XMLItemFindSubkey(item, "key", value, sizeof value);
    XMLElementSubkeyValue(item, "type");
    XMLElementGetText(item);
    XMLElementFindChildElement(item, nullptr, nullptr);
  }

  bool damaged = false;
  ZvCabPtr cab(ZvCabReadFromBuffer(input.data(), input.size(), &damaged));
  if (cab && !damaged) {
    const std::string written = ZvCabToXMLString(cab.get());
    bool again = false;
    ZvCabPtr back(ZvCabReadFromBuffer(written.data(), written.size(), &again));
    Check(back != nullptr && !again, "a written cabinet reads back");
  }
  return 0;
}
