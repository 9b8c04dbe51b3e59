// Native text is UTF-8 here: conversions are checked copies.
#include "core/text/PlatformNative.h"

#include <cstring>
#include <string>

#include "core/text/Utf16.h"
#include "core/text/Utf8.h"

namespace {

// Copies the valid characters of text, one replacement byte for each invalid
// one (as RecoverBadUTF8String does), at most size - 1 bytes; counts only
// without a buffer. Returns the bytes with the terminator.
long CheckedCopy(const char* text, char* buffer, long size, char replacement) {
  if (buffer && size <= 0) return 0;
  size_t len = std::strlen(text);
  long used = 0;
  size_t i = 0;
  while (i < len) {
    int n = UTF8ValidCharLength(text + i, len - i, true);
    const char* piece = text + i;
    long pieceLen = n;
    if (n == 0) {
      ++i;
      while (i < len && (static_cast<unsigned char>(text[i]) & 0x80)) ++i;
      piece = &replacement;
      pieceLen = 1;
    } else {
      i += static_cast<size_t>(n);
    }
    if (buffer) {
      if (used + pieceLen > size - 1) break;
      std::memcpy(buffer + used, piece, static_cast<size_t>(pieceLen));
    }
    used += pieceLen;
  }
  if (buffer) buffer[used] = 0;
  return used + 1;
}

}  // namespace

long UTF8ToPlatformNativeTerm(const char* text, char* buffer, long size, char replacement) {
  return CheckedCopy(text, buffer, size, replacement);
}

long UTF8ToPlatformNativeBytesNeededTerm(const char* text) { return CheckedCopy(text, nullptr, 0, '?'); }

long PlatformNativeToUTF8Term(const char* text, char* buffer, long size, char replacement) {
  return CheckedCopy(text, buffer, size, replacement);
}

long PlatformNativeToUTF8BytesNeededTerm(const char* text) { return CheckedCopy(text, nullptr, 0, '?'); }

long PlatformNativeToPlatformUnicodeTerm(const char* text, ASUns16* buffer, long size, char replacement) {
  if (!buffer) return 2L * static_cast<long>(std::strlen(text)) + 2;  // enough for any UTF-8 text
  return UTF8ToPlatformUnicodeTerm(text, buffer, size, static_cast<ASUns16>(static_cast<unsigned char>(replacement)));
}

long PlatformUnicodeToPlatformNativeTerm(const ASUns16* text, char* buffer, long size, char /*replacement*/) {
  long length = CountBytesTo16BitZero(text);
  if (!buffer) return PlatformUnicodeToUTF8BytesNeededTerm(text, length);
  return PlatformUnicodeToUTF8Term(text, length, buffer, size);
}
