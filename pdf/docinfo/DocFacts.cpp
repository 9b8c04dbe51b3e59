// The document-facts cabinet: see DocFacts.h.
#include "pdf/docinfo/DocFacts.h"

#include <string>
#include <vector>

#include "core/cabinet/ZvCabValues.h"
#include "core/text/SingleByte.h"
#include "core/text/Utf16.h"
#include "host/api/HostException.h"

namespace {

// Gathers a document's Info strings, page count, version, identifiers and size into a cabinet.
// Info entries pass from raw bytes through UTF-16 to UTF-8 in fixed buffers, and identifiers
// become hexadecimal text. Host errors are caught just for the Info strings; one raised by a later
// call reaches the caller with the cabinet partly filled.
constexpr ASInt32 kInfoBytes = 9999;
constexpr long kInfoUnits = 20000;
constexpr long kInfoUtf8 = 39999;
constexpr ASInt32 kIdBytes = 1000;

// An Info entry as UTF-8: PDFDocEncoding, or UTF-16BE after FE FF. A host
// error gives the empty text.
std::string InfoEntryUTF8(PDDoc doc, const char* key) {
  std::vector<char> bytes(kInfoBytes);
  ASInt32 n = 0;
  try {
    n = PDDocGetInfo(doc, key, bytes.data(), kInfoBytes);
  } catch (const HostException&) {
    return std::string();
  }
  if (n <= 0) return std::string();
  std::vector<ASUns16> units(kInfoUnits);
  // The buffers are sized for the worst case: 9999 one-byte characters give 9999 units, or 19998
  // bytes, and at most three UTF-8 bytes each.
  const long unitBytes = PDFDocEncodingToPlatformUnicode(reinterpret_cast<const unsigned char*>(bytes.data()), n,
                                                         units.data(), kInfoUnits);
  std::vector<char> utf8(kInfoUtf8 + 1);
  const long written = PlatformUnicodeToUTF8(units.data(), unitBytes, utf8.data(), kInfoUtf8 + 1);
  return std::string(utf8.data(), written > 0 ? static_cast<std::size_t>(written) : 0);
}

std::string IdentifierElement(PDDoc doc, ASInt32 element) {
  std::vector<ASUns8> bytes(kIdBytes);
  const ASInt32 n = PDDocGetID(doc, element, bytes.data(), kIdBytes);
  // The length is capped at the buffer size so that IdentifierText never reads past it.
  return IdentifierText(bytes.data(), n > 0 ? static_cast<std::size_t>(std::min(n, kIdBytes)) : 0);
}

}  // namespace

std::string IdentifierText(const unsigned char* bytes, std::size_t length) {
  static const char kDigits[] = "0123456789abcdef";
  std::string text;
  for (std::size_t i = 0; i < length; ++i) {
    // The bytes 1A 2B 3C give "1a2b 3c".
    if (i > 0 && i % 2 == 0) text += ' ';
    text += kDigits[bytes[i] >> 4];
    text += kDigits[bytes[i] & 15];
  }
  return text;
}

void PDFInfoFillZvCabFromPDDoc(PDDoc doc, SZvCab* cab) {
  for (const char* key : {"Creator", "Producer", "CreationDate", "ModDate", "Title", "Author"})
    ZvCabPutStringCopy(cab, key, InfoEntryUTF8(doc, key).c_str());
  ZvCabPutInt(cab, "Pages", PDDocGetNumPages(doc));
  ASInt16 major = 0, minor = 0;
  PDDocGetVersion(doc, &major, &minor);
  ZvCabPutInt(cab, "Major", major);
  ZvCabPutInt(cab, "Minor", minor);
  ZvCabPutStringCopy(cab, "ID1", IdentifierElement(doc, 0).c_str());
  ZvCabPutStringCopy(cab, "ID2", IdentifierElement(doc, 1).c_str());
  ASFile file = PDDocGetFile(doc);
  // The size goes in as text because a large file's size would not fit a 32-bit integer.
  const long long size = file ? static_cast<long long>(ASFileGetEOF64(file)) : 0;
  ZvCabPutStringCopy(cab, "Bytes", std::to_string(size).c_str());
}
