// Conversions through the single-byte tables. The reverse direction looks a
// code point up in a map built once from the table; where a code point has two
// bytes (an accent in 0x18-0x1F and again above 0x7F) the byte of the upper
// half wins, since that is where the encoding's own fonts carry the glyph.
#include "core/text/SingleByte.h"

#include <array>
#include <cstring>
#include <unordered_map>
#include <utility>

#include "core/text/SingleByteTables.h"
#include "core/text/Utf8.h"

namespace {

constexpr ASUns32 kInvalid = 0xFFFFFFFF;

// The byte of every code point the table has, and the answers for ASCII in
// an array besides (most text is ASCII): -1 where the table has none.
struct ReverseMap {
  std::unordered_map<ASUns32, unsigned char> codes;
  std::array<int, 0x80> ascii{};
};

// Fills the ASCII answers once the map's codes are final.
ReverseMap WithAscii(ReverseMap map) {
  for (ASUns32 c = 0; c < 0x80; ++c) {
    const auto it = map.codes.find(c);
    map.ascii[c] = it == map.codes.end() ? -1 : it->second;
  }
  return map;
}

ReverseMap BuildReverse(const ASUns16* table) {
  ReverseMap map;
  auto add = [&](int b) {
    ASUns32 c = table[b];
    if (c != 0xFFFF && c != 0xFFFD) map.codes.emplace(c, static_cast<unsigned char>(b));
  };
  for (int b = 0x20; b < 256; ++b) add(b);
  for (int b = 1; b < 0x20; ++b) add(b);
  return WithAscii(std::move(map));
}

// The byte of the code point, or -1.
int ByteOf(const ReverseMap& map, ASUns32 c) {
  if (c < 0x80) return map.ascii[c];
  const auto it = map.codes.find(c);
  return it == map.codes.end() ? -1 : it->second;
}

// The next character's code point; an ASCII byte without the full decoder.
ASUns32 NextOrdinal(const char** p) {
  const auto lead = static_cast<unsigned char>(**p);
  if (lead != 0 && lead < 0x80) {
    ++*p;
    return lead;
  }
  return NextUTF8Ordinal(p, kInvalid);
}

const ReverseMap& WinAnsiReverse() {
  static const ReverseMap map = BuildReverse(kWinAnsiToUnicode);
  return map;
}

// Text is turned into Mac OS Roman bytes only to be written under PDF's
// MacRomanEncoding, whose glyph names differ from Apple's table at these
// codes: PDF names /currency where Mac OS Roman has the euro sign, and
// nothing where it has the mathematical signs, pi, Omega and the Apple logo.
// A character there has no code in the encoding the font dictionary names,
// so it is left out of the reverse map (and goes to WinAnsi or is refused).
bool PdfMacRomanNamesOtherGlyph(int b) {
  // clang-format off
  switch (b) {
    case 0xAD: case 0xB0: case 0xB2: case 0xB3: case 0xB6: case 0xB7: case 0xB8: case 0xB9:
    case 0xBA: case 0xBD: case 0xC3: case 0xC5: case 0xC6: case 0xD7: case 0xDB: case 0xF0:
      return true;
    default:
      return false;
  }
  // clang-format on
}

const ReverseMap& MacRomanReverse() {
  static const ReverseMap map = [] {
    ReverseMap all = BuildReverse(kMacRomanToUnicode);
    for (int b = 0x80; b < 256; ++b)
      if (PdfMacRomanNamesOtherGlyph(b)) all.codes.erase(kMacRomanToUnicode[b]);
    return WithAscii(std::move(all));
  }();
  return map;
}

long ToSingleByteTerm(const char* text, char* buffer, long size, const ReverseMap& map, char replacement) {
  long written = 0;
  const char* p = text;
  while (*p) {
    const int code = ByteOf(map, NextOrdinal(&p));
    char out = code < 0 ? replacement : static_cast<char>(code);
    if (buffer) {
      if (written + 1 >= size) break;
      buffer[written] = out;
    }
    ++written;
  }
  if (buffer) {
    if (size <= 0) return 0;
    buffer[written] = 0;
  }
  return written + 1;
}

int IsLossless(const char* text, const ReverseMap& map) {
  const char* p = text;
  while (*p) {
    const ASUns32 c = NextOrdinal(&p);
    if (c == kInvalid || ByteOf(map, c) < 0) return 0;
  }
  return 1;
}

}  // namespace

long UTF8ToWinANSITerm(const char* text, char* buffer, long size) {
  return buffer && size > 0 ? ToSingleByteTerm(text, buffer, size, WinAnsiReverse(), '?') : 0;
}

long UTF8ToMacRomanTerm(const char* text, char* buffer, long size) {
  return buffer && size > 0 ? ToSingleByteTerm(text, buffer, size, MacRomanReverse(), '?') : 0;
}

long UTF8ToWinANSIBytesNeededTerm(const char* text) { return CountCharactersInUTF8StringTerm(text) + 1; }

int IsLosslessUTF8ToWinANSITerm(const char* text) { return IsLossless(text, WinAnsiReverse()); }
int IsLosslessUTF8ToMacRomanTerm(const char* text) { return IsLossless(text, MacRomanReverse()); }

long WinAnsiEncodingToPlatformUnicode(const unsigned char* bytes, long count, ASUns16* destination, long limit,
                                      ASUns16 replacement) {
  long n = count < limit ? count : limit;
  for (long i = 0; i < n; ++i) {
    ASUns16 c = kWinAnsiToUnicode[bytes[i]];
    destination[i] = c == 0xFFFF ? replacement : c;
  }
  return n > 0 ? 2 * n : 0;
}

long MacRomanEncodingToPlatformUnicode(const unsigned char* bytes, long count, ASUns16* destination, long limit) {
  long n = count < limit ? count : limit;
  for (long i = 0; i < n; ++i) destination[i] = kMacRomanToUnicode[bytes[i]];
  return n > 0 ? 2 * n : 0;
}

long PDFDocEncodingToPlatformUnicode(const unsigned char* bytes, long length, ASUns16* destination, long limit) {
  if (length >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF) {
    long n = limit & ~1L;
    if (length - 2 < n) n = (length - 2) & ~1L;
    if (n < 0) n = 0;
    for (long i = 0; i < n / 2; ++i) destination[i] = static_cast<ASUns16>((bytes[2 + 2 * i] << 8) | bytes[3 + 2 * i]);
    return n;
  }
  long n = length < limit ? length : limit;
  if (n < 0) n = 0;
  for (long i = 0; i < n; ++i) destination[i] = kPDFDocToUnicode[bytes[i]];
  return 2 * n;
}
