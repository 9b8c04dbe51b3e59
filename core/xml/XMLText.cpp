// UTF-8 helpers of the XML reader. The reader must not change the caller's
// text, so repairs are made in a copy that the document then owns.
#include "core/xml/XMLText.h"

namespace {

// Length of the valid UTF-8 character at text[i], 0 when it is invalid.
std::size_t ValidCharacterLength(const unsigned char* s, std::size_t i, std::size_t length) {
  const unsigned char c = s[i];
  if (c < 0x80) return 1;
  std::size_t n;
  unsigned code;
  // C0 and C1 could only start overlong two-byte forms, and F5 and above would pass U+10FFFF, so
  // they fail here; the overlong test below therefore needs no two-byte case.
  if (c >= 0xC2 && c <= 0xDF) { n = 2; code = c & 0x1F; }
  else if (c >= 0xE0 && c <= 0xEF) { n = 3; code = c & 0x0F; }
  else if (c >= 0xF0 && c <= 0xF4) { n = 4; code = c & 0x07; }
  else return 0;
  // Must come before the loop, which would otherwise read past the end for a character cut off
  // there.
  if (i + n > length) return 0;
  for (std::size_t k = 1; k < n; ++k) {
    if ((s[i + k] & 0xC0) != 0x80) return 0;
    // E2 82 AC, for example, goes from 0x2 to 0x82 to 0x20AC.
    code = (code << 6) | (s[i + k] & 0x3F);
  }
  if ((n == 3 && code < 0x800) || (n == 4 && code < 0x10000)) return 0;  // overlong
  if (code >= 0xD800 && code <= 0xDFFF) return 0;                          // surrogate
  if (code > 0x10FFFF) return 0;
  return n;
}

}  // namespace

// Surrogates are not refused here but written as three bytes, so XMLUTF16BEToUTF8 replaces them
// before calling.
std::size_t XMLCodePointToUTF8(unsigned code, char* out) {
  if (code < 0x80) {
    out[0] = static_cast<char>(code);
    return 1;
  }
  if (code < 0x800) {
    out[0] = static_cast<char>(0xC0 | (code >> 6));
    out[1] = static_cast<char>(0x80 | (code & 0x3F));
    return 2;
  }
  if (code < 0x10000) {
    out[0] = static_cast<char>(0xE0 | (code >> 12));
    out[1] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (code & 0x3F));
    return 3;
  }
  if (code <= 0x10FFFF) {
    out[0] = static_cast<char>(0xF0 | (code >> 18));
    out[1] = static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (code & 0x3F));
    return 4;
  }
  return 0;
}

std::size_t XMLCutAtCharacter(const char* text, std::size_t limit) {
  // The byte at limit itself is read, so it must be readable. With the bytes 61 C3 A9 and limit 2,
  // A9 is a continuation byte, so the result is 1.
  std::size_t n = limit;
  // Step back over continuation bytes to the start of the cut character.
  while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  return n;
}

bool XMLValidUTF8(const char* text, std::size_t length) {
  const auto* s = reinterpret_cast<const unsigned char*>(text);
  for (std::size_t i = 0; i < length;) {
    const std::size_t n = ValidCharacterLength(s, i, length);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

std::string XMLRepairedUTF8(const char* text, std::size_t length) {
  const auto* s = reinterpret_cast<const unsigned char*>(text);
  std::string out;
  out.reserve(length);
  for (std::size_t i = 0; i < length;) {
    const std::size_t n = ValidCharacterLength(s, i, length);
    if (n > 0) {
      out.append(text + i, n);
      i += n;
      continue;
    }
    out.push_back('?');
    // Stepping past the bad byte guarantees progress. FF C3 A9 41 becomes "?A": the valid C3 A9 is
    // swallowed too.
    ++i;
    while (i < length && (s[i] & 0x80)) ++i;
  }
  return out;
}

std::string XMLUTF16BEToUTF8(const unsigned char* bytes, std::size_t length) {
  std::string out;
  // Only a starting size: a two-byte unit from 0x0800 up takes three bytes in UTF-8.
  out.reserve(length);
  const std::size_t units = length / 2;
  for (std::size_t u = 0; u < units; ++u) {
    unsigned code = (static_cast<unsigned>(bytes[2 * u]) << 8) | bytes[2 * u + 1];
    if (code >= 0xD800 && code <= 0xDBFF && u + 1 < units) {
      const unsigned low = (static_cast<unsigned>(bytes[2 * u + 2]) << 8) | bytes[2 * u + 3];
      if (low >= 0xDC00 && low <= 0xDFFF) {
        // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
        code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
        ++u;
      }
    }
    // A joined pair is at least 0x10000, so only lone surrogates match. The unit after a lone high
    // one was not consumed and is read next.
    if (code >= 0xD800 && code <= 0xDFFF) code = '?';
    char utf8[4];
    out.append(utf8, XMLCodePointToUTF8(code, utf8));
  }
  return out;
}
