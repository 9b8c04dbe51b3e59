// Conversions through the single-byte tables. The reverse direction looks a
// code point up in a map built once from the table; where a code point has two
// bytes (an accent in 0x18-0x1F and again above 0x7F) the byte of the upper
// half wins, since that is where the encoding's own fonts carry the glyph.
#include "core/text/SingleByte.h"

#include <cstring>
#include <unordered_map>

#include "core/text/SingleByteTables.h"
#include "core/text/Utf8.h"

namespace {

constexpr ASUns32 kInvalid = 0xFFFFFFFF;

using ReverseMap = std::unordered_map<ASUns32, unsigned char>;

ReverseMap BuildReverse(const ASUns16* table) {
  ReverseMap map;
  auto add = [&](int b) {
    ASUns32 c = table[b];
    if (c != 0xFFFF && c != 0xFFFD) map.emplace(c, static_cast<unsigned char>(b));
  };
  for (int b = 0x20; b < 256; ++b) add(b);
  for (int b = 1; b < 0x20; ++b) add(b);
  return map;
}

const ReverseMap& WinAnsiReverse() {
  static const ReverseMap map = BuildReverse(kWinAnsiToUnicode);
  return map;
}

const ReverseMap& MacRomanReverse() {
  static const ReverseMap map = BuildReverse(kMacRomanToUnicode);
  return map;
}

// The native encoding is Mac OS Roman with the control bytes as themselves.
ASUns32 NativeToUnicode(unsigned char b) { return b < 0x80 ? b : kMacRomanToUnicode[b]; }

const ReverseMap& NativeReverse() {
  static const ReverseMap map = [] {
    ReverseMap m;
    for (int b = 1; b < 256; ++b) m.emplace(NativeToUnicode(static_cast<unsigned char>(b)), static_cast<unsigned char>(b));
    return m;
  }();
  return map;
}

long ToSingleByteTerm(const char* text, char* buffer, long size, const ReverseMap& map, char replacement) {
  long written = 0;
  const char* p = text;
  while (*p) {
    ASUns32 c = NextUTF8Ordinal(&p, kInvalid);
    auto it = map.find(c);
    char out = it == map.end() ? replacement : static_cast<char>(it->second);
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
    ASUns32 c = NextUTF8Ordinal(&p, kInvalid);
    if (c == kInvalid || map.find(c) == map.end()) return 0;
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
    for (long i = 0; i < n / 2; ++i)
      destination[i] = static_cast<ASUns16>((bytes[2 + 2 * i] << 8) | bytes[3 + 2 * i]);
    return n;
  }
  long n = length < limit ? length : limit;
  if (n < 0) n = 0;
  for (long i = 0; i < n; ++i) destination[i] = kPDFDocToUnicode[bytes[i]];
  return 2 * n;
}

long UTF8ToPlatformNativeTerm(const char* text, char* buffer, long size, char replacement) {
  if (buffer && size <= 0) return 0;
  return ToSingleByteTerm(text, buffer, size, NativeReverse(), replacement);
}

long UTF8ToPlatformNativeBytesNeededTerm(const char* text) {
  return ToSingleByteTerm(text, nullptr, 0, NativeReverse(), '?');
}

long PlatformNativeToUTF8Term(const char* text, char* buffer, long size, char replacement) {
  if (buffer && size <= 0) return 0;
  long written = 0;
  for (const auto* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
    char form[8];
    int n = UnicodeOrdinalToUTF8(NativeToUnicode(*p), form);
    if (buffer) {
      if (written + n >= size) break;
      std::memcpy(buffer + written, form, static_cast<size_t>(n));
    }
    written += n;
  }
  if (buffer) buffer[written] = 0;
  return written + 1;
}

long PlatformNativeToUTF8BytesNeededTerm(const char* text) { return PlatformNativeToUTF8Term(text, nullptr, 0, '?'); }

long PlatformNativeToPlatformUnicodeTerm(const char* text, ASUns16* buffer, long size, char replacement) {
  long units = 0;
  long room = buffer ? size / 2 - 1 : -1;
  if (buffer && room < 0) return 0;
  for (const auto* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
    if (buffer) {
      if (units >= room) break;
      buffer[units] = static_cast<ASUns16>(NativeToUnicode(*p));
    }
    ++units;
  }
  if (buffer) buffer[units] = 0;
  return 2 * units + 2;
}

long PlatformUnicodeToPlatformNativeTerm(const ASUns16* text, char* buffer, long size, char replacement) {
  if (buffer && size <= 0) return 0;
  const ReverseMap& map = NativeReverse();
  long written = 0;
  for (long i = 0; text[i] != 0; ++i) {
    ASUns32 c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      c = (c - 0xD800) * 1024 + (text[i + 1] - 0xDC00) + 0x10000;
      ++i;
    }
    auto it = map.find(c);
    if (buffer) {
      if (written + 1 >= size) break;
      buffer[written] = it == map.end() ? replacement : static_cast<char>(it->second);
    }
    ++written;
  }
  if (buffer) buffer[written] = 0;
  return written + 1;
}
