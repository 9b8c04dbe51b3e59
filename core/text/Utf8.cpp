// UTF-8 character rules: lead-byte tables, validity, code points, repair and
// trimming at character boundaries.
#include "core/text/Utf8.h"

#include <cstring>

// Classifies, decodes, encodes, repairs and cuts UTF-8 text. The lead-byte table here knows the
// old 5- and 6-byte forms too, so it tells only how many bytes a character claims to have.
// UTF8ValidCharLength narrows that to well-formed characters of at most 4 bytes, and decoding,
// whole-text checks and repair step by its result. Cutting goes back from the end to a lead byte,
// so that no partial character stays. No state is kept between calls, and a text passed without a
// length must end in a zero byte.
int UTF8StrictLeadLength(unsigned char byte) {
  if (byte < 0x80) return 1;
  if (byte < 0xC0) return 0;
  if (byte < 0xE0) return 2;
  if (byte < 0xF0) return 3;
  if (byte < 0xF8) return 4;
  if (byte < 0xFC) return 5;
  if (byte < 0xFE) return 6;
  return 0;
}

// Never returns 0, so a loop that steps by it moves on even over a stray continuation byte.
int UTF8SkippingLeadLength(unsigned char byte) {
  int n = UTF8StrictLeadLength(byte);
  return n == 0 ? 1 : n;
}

static bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

int UTF8ValidCharLength(const char* text, size_t avail, bool allowMark) {
  if (avail == 0) return 0;
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  int n = UTF8StrictLeadLength(p[0]);
  // The claimed length is held against avail before any later byte is read, so a character cut off
  // by the end of the data gives 0.
  if (n == 0 || n > 4 || static_cast<size_t>(n) > avail) return 0;
  for (int i = 1; i < n; ++i)
    if (!IsContinuation(p[i])) return 0;
  switch (n) {
    case 2:
      if (p[0] < 0xC2) return 0;  // C0 and C1 only make overlong forms
      break;
    case 3:
      if (p[0] == 0xE0 && p[1] < 0xA0) return 0;                                 // overlong
      if (p[0] == 0xED && p[1] >= 0xA0) return 0;                                // surrogate
      if (p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF && !allowMark) return 0;  // U+FEFF
      if (p[0] == 0xEF && p[1] == 0xBF && p[2] == 0xAE) return 0;                // U+FFEE
      break;
    case 4:
      if (p[0] == 0xF0 && p[1] < 0x90) return 0;                    // overlong
      // F4 8F BF BF is U+10FFFF, the last code point; F4 90 would already start beyond it.
      if (p[0] > 0xF4 || (p[0] == 0xF4 && p[1] >= 0x90)) return 0;  // above U+10FFFF
      break;
    default: break;
  }
  return n;
}

// Counts the bytes that are not continuations, without checking validity: 61 C3 A9 gives 2.
int CountCharactersInUTF8StringTerm(const char* text) {
  int count = 0;
  for (const auto* p = reinterpret_cast<const unsigned char*>(text); *p; ++p)
    if (!IsContinuation(*p)) ++count;
  return count;
}

int UTF8CharBytes(const char* text) {
  if (!text || !*text) return 0;
  int n = UTF8StrictLeadLength(static_cast<unsigned char>(text[0]));
  // Only a terminator inside the claimed length is looked for; the following bytes need not be
  // continuations.
  for (int i = 1; i < n; ++i)
    if (text[i] == 0) return 0;
  return n;
}

// Decodes a character already known to be valid and of n bytes.
static ASUns32 DecodeValid(const unsigned char* p, int n) {
  switch (n) {
    case 1: return p[0];
    // C3 A9 gives (3 << 6) | 0x29, which is U+00E9.
    case 2: return ((p[0] & 0x1Fu) << 6) | (p[1] & 0x3Fu);
    case 3: return ((p[0] & 0x0Fu) << 12) | ((p[1] & 0x3Fu) << 6) | (p[2] & 0x3Fu);
    default: return ((p[0] & 0x07u) << 18) | ((p[1] & 0x3Fu) << 12) | ((p[2] & 0x3Fu) << 6) | (p[3] & 0x3Fu);
  }
}

// n must be the nonzero result of UTF8ValidCharLength for the same text; nothing is checked again
// here.
ASUns32 UTF8DecodeChar(const char* text, int n) { return DecodeValid(reinterpret_cast<const unsigned char*>(text), n); }

ASUns32 NextUTF8Ordinal(const char** cursor, ASUns32 replacement) {
  const auto* p = reinterpret_cast<const unsigned char*>(*cursor);
  // The cursor stays on the terminator, so further calls keep returning 0.
  if (*p == 0) return 0;
  // Bytes up to the terminator bound every step.
  size_t avail = 0;
  while (avail < 7 && p[avail] != 0) ++avail;
  int n = UTF8ValidCharLength(*cursor, avail);
  if (n > 0) {
    *cursor += n;
    return DecodeValid(p, n);
  }
  int lead = UTF8StrictLeadLength(*p);
  size_t step;
  // A malformed 2- to 4-byte character is passed over by the length its lead claims, or up to the
  // terminator if that comes first.
  if (lead >= 2 && lead <= 4) {
    step = static_cast<size_t>(lead);
  } else {
    // A byte that starts nothing, or a 5- or 6-byte lead, is passed over
    // together with the continuation bytes that follow it.
    step = lead == 0 ? 1 : static_cast<size_t>(lead) + 1;
    size_t i = 0;
    while (i < step && p[i] != 0) ++i;
    while (p[i] != 0 && IsContinuation(p[i])) ++i;
    step = i;
  }
  size_t i = 0;
  while (i < step && p[i] != 0) ++i;
  *cursor += i;
  return replacement;
}

// clang-format off
int UnicodeOrdinalToUTF8(ASUns32 c, char* buffer) {
  auto* out = reinterpret_cast<unsigned char*>(buffer);
  int n;
  if (c < 0x80) n = 1;
  else if (c < 0x800) n = 2;
  else if (c < 0x10000) n = 3;
  else if (c < 0x200000) n = 4;
  else if (c < 0x4000000) n = 5;
  else n = 6;
  static const unsigned char kLeadMark[7] = {0, 0, 0xC0, 0xE0, 0xF0, 0xF8, 0xFC};
  // Filled from the last byte back, 6 bits at a time, which leaves the top bits for the lead:
  // U+20AC gives AC, then 82, then E0 | 2 = E2.
  for (int i = n - 1; i > 0; --i) {
    out[i] = static_cast<unsigned char>(0x80 | (c & 0x3F));
    c >>= 6;
  }
  out[0] = static_cast<unsigned char>(n == 1 ? c : (kLeadMark[n] | c));
  out[n] = 0;
  return n;
}
// clang-format on

int ValidUTF8String(const char* text, long length, int markMode) {
  size_t len = length < 0 ? std::strlen(text) : static_cast<size_t>(length);
  size_t i = 0;
  // Any nonzero markMode passes over one leading mark; only mode 2 also accepts marks further on.
  if (markMode != 0 && len >= 3 && std::memcmp(text, "\xEF\xBB\xBF", 3) == 0) i = 3;
  while (i < len) {
    // ASCII, most of most texts, is one valid byte each.
    if (static_cast<unsigned char>(text[i]) < 0x80) {
      ++i;
      continue;
    }
    int n = UTF8ValidCharLength(text + i, len - i, markMode == 2);
    if (n == 0) return 0;
    i += static_cast<size_t>(n);
  }
  return 1;
}

void RecoverBadUTF8String(char* buffer, long* length, char replacement) {
  size_t len = *length < 0 ? 0 : static_cast<size_t>(*length);
  size_t in = 0, out = 0;
  while (in < len) {
    int n = UTF8ValidCharLength(buffer + in, len - in);
    if (n > 0) {
      // out never passes in, since a bad run of one or more bytes shrinks to one, so the text can
      // be packed within its own buffer.
      std::memmove(buffer + out, buffer + in, static_cast<size_t>(n));
      in += static_cast<size_t>(n);
      out += static_cast<size_t>(n);
      continue;
    }
    ++in;
    while (in < len && (static_cast<unsigned char>(buffer[in]) & 0x80)) ++in;
    // One replacement stands for the bad byte and all the high bytes after it: 61 FF 80 62 becomes
    // 61, the replacement, 62.
    buffer[out++] = replacement;
  }
  // The terminator is written only when the text got shorter; at full length it would land past
  // the given bytes.
  if (out < len) buffer[out] = 0;
  *length = static_cast<long>(out);
}

int CleanedUpFinalUTF8BytesTerm(char* text) {
  size_t len = std::strlen(text);
  int removed = 0;
  // Each pass drops one broken ending and looks again, because the bytes before it may be broken
  // too; an ASCII byte at the end stops the loop.
  while (len > 0 && static_cast<unsigned char>(text[len - 1]) >= 0x80) {
    size_t start = len;
    bool found = false;
    while (start > 0) {
      --start;
      if (UTF8StrictLeadLength(static_cast<unsigned char>(text[start])) != 0) {
        found = true;
        break;
      }
    }
    if (!found) {
      text[0] = 0;
      return 1;
    }
    // The tail must be valid as a whole: C3 A9 stays, while E2 82 or C3 A9 A9 is cut at its lead.
    if (ValidUTF8String(text + start, static_cast<long>(len - start), 0)) break;
    text[start] = 0;
    len = start;
    removed = 1;
  }
  return removed;
}

int TrimOneUTF8CharFromEndTerm(char* text) {
  size_t len = std::strlen(text);
  if (len == 0) return 0;
  // Dropping one byte is enough: a longer character is then incomplete, and the cleanup removes
  // its remaining bytes.
  text[len - 1] = 0;
  CleanedUpFinalUTF8BytesTerm(text);
  return 1;
}

int AllUtf8CharsInString(const char* text, const char* set) {
  const char* p = text;
  while (*p) {
    int n = UTF8CharBytes(p);
    if (n == 0) return 1;
    bool found = false;
    size_t setLen = std::strlen(set);
    // The set is searched at every byte offset, but a match begins with a lead byte, so in a valid
    // set it falls on a whole character.
    for (size_t i = 0; i + static_cast<size_t>(n) <= setLen; ++i) {
      if (std::memcmp(set + i, p, static_cast<size_t>(n)) == 0) {
        found = true;
        break;
      }
    }
    if (!found) return 0;
    p += n;
  }
  return 1;
}

size_t UTF8CutLength(const char* text, size_t length, size_t limit) {
  if (length <= limit) return length;
  // text[p] is the first byte left out; while it is a continuation, the cut would split a
  // character. With 61 C3 A9 and a limit of 2, p goes back to 1.
  size_t p = limit;
  while (p > 0 && IsContinuation(static_cast<unsigned char>(text[p]))) --p;
  return p;
}

size_t UTF8CopyTerm(char* buffer, size_t size, const char* text) {
  // Without this, size - 1 would wrap to a huge limit.
  if (size == 0) return 0;
  size_t n = UTF8CutLength(text, std::strlen(text), size - 1);
  std::memmove(buffer, text, n);
  buffer[n] = 0;
  return n;
}
