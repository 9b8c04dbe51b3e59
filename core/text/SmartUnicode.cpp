// Recognises the form of a text file of unknown encoding by its marks and its
// zero bytes, then converts it to UTF-8.
#include "core/text/SmartUnicode.h"

#include <cstring>

#include "core/text/Utf8.h"

namespace {

// Appends n bytes when they fit below size - 1; counts always.
bool Emit(char* buffer, long size, long& used, const char* bytes, long n) {
  if (buffer) {
    // One byte stays reserved for the terminator: with size 4 and used 2, a two-byte character is
    // refused whole.
    if (used + n > size - 1) return false;
    std::memcpy(buffer + used, bytes, static_cast<size_t>(n));
  }
  used += n;
  return true;
}

// Ends each conversion; with size 0 or less there is no room even for the terminator, so nothing
// is written.
long Finish(char* buffer, long size, long used) {
  if (buffer) {
    if (size <= 0) return 0;
    buffer[used] = 0;
  }
  return used + 1;
}

long UnitsToUTF8(const unsigned char* data, long length, char* buffer, long size, int dropMarks, bool bigEndian) {
  const auto unit = [&](long i) -> ASUns32 {
    return bigEndian ? (data[i] << 8) | data[i + 1] : (data[i + 1] << 8) | data[i];
  };
  long used = 0;
  // An odd last byte is half a unit and is ignored.
  for (long i = 0; i + 1 < length; i += 2) {
    ASUns32 c = unit(i);
    if (c == 0xFEFF && (dropMarks || i == 0)) continue;  // a mark is never text
    // The bound i + 3 ensures the second unit is complete before it is read. D83D DE00 gives
    // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
    if (c >= 0xD800 && c <= 0xDBFF && i + 3 < length && unit(i + 2) >= 0xDC00 && unit(i + 2) <= 0xDFFF) {
      // A surrogate pair is one character beyond U+FFFF.
      c = 0x10000 + ((c - 0xD800) << 10) + (unit(i + 2) - 0xDC00);
      // Together with the loop's own step this passes both units.
      i += 2;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;  // half a pair stands for nothing: no half pairs in UTF-8
    }
    char form[8];
    int n = UnicodeOrdinalToUTF8(c, form);
    // Stopping at the first character that does not fit keeps the output an unbroken prefix of the
    // text.
    if (!Emit(buffer, size, used, form, n)) break;
  }
  return Finish(buffer, size, used);
}

}  // namespace

long SmartUnicodeUTF8ToUTF8(const unsigned char* data, long length, char* buffer, long size, int dropMarks) {
  const char* text = reinterpret_cast<const char*>(data);
  if (!ValidUTF8String(text, length, dropMarks ? 2 : 0)) return -1;
  long used = 0;
  // A block copy could cut a character in half, so it is used only if all bytes and the terminator
  // fit, or when just counting. Otherwise the loop below goes character by character.
  if (!dropMarks && (!buffer || length < size)) {
    Emit(buffer, size, used, text, length);
    return Finish(buffer, size, used);
  }
  long i = 0;
  while (i < length) {
    const int n = static_cast<unsigned char>(text[i]) < 0x80
                      ? 1
                      : UTF8ValidCharLength(text + i, static_cast<size_t>(length - i), true);
    if (n == 0) break;
    bool mark = n == 3 && std::memcmp(text + i, "\xEF\xBB\xBF", 3) == 0;
    // A dropped mark is neither written nor counted, yet i still moves past it.
    if (!(mark && dropMarks) && !Emit(buffer, size, used, text + i, n)) break;
    i += n;
  }
  return Finish(buffer, size, used);
}

long SmartUnicodeUCS2BEToUTF8(const unsigned char* data, long length, char* buffer, long size, int dropMarks) {
  return UnitsToUTF8(data, length, buffer, size, dropMarks, true);
}

long SmartUnicodeUCS2LEToUTF8(const unsigned char* data, long length, char* buffer, long size, int dropMarks) {
  return UnitsToUTF8(data, length, buffer, size, dropMarks, false);
}

long SmartUnicodeToUTF8(const unsigned char* data, long length, char* buffer, long size, int dropMarks) {
  if (length < 0) return -1;
  if (length > 2) {
    // Passes 1 whatever dropMarks says, so a leading UTF-8 mark has later ones removed too.
    if (data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF)
      return SmartUnicodeUTF8ToUTF8(data, length, buffer, size, 1);
    if (data[0] == 0xFE && data[1] == 0xFF) return SmartUnicodeUCS2BEToUTF8(data, length, buffer, size, dropMarks);
    if (data[0] == 0xFF && data[1] == 0xFE) return SmartUnicodeUCS2LEToUTF8(data, length, buffer, size, dropMarks);
    // Without a mark, one zero in the first two bytes shows the order: 00 41 is a big-endian "A",
    // 41 00 a little-endian one. This must precede the UTF-8 check, since a zero byte is also
    // valid UTF-8.
    if (data[0] == 0 && data[1] != 0) return SmartUnicodeUCS2BEToUTF8(data, length, buffer, size, dropMarks);
    if (data[0] != 0 && data[1] == 0) return SmartUnicodeUCS2LEToUTF8(data, length, buffer, size, dropMarks);
  }
  if (ValidUTF8String(reinterpret_cast<const char*>(data), length, dropMarks ? 2 : 0))
    return SmartUnicodeUTF8ToUTF8(data, length, buffer, size, dropMarks);
  // Characters below U+0100 have a zero high byte, at odd offsets in little-endian data. AC 20 41
  // 00 has its one zero at offset 3, so it is read as little-endian; a tie goes to big-endian.
  long evenZeros = 0, oddZeros = 0;
  for (long i = 0; i < length; ++i)
    if (data[i] == 0) ++((i % 2 == 0) ? evenZeros : oddZeros);
  // Neither valid UTF-8 nor any zero byte to suggest 16-bit units: refused as no text.
  if (evenZeros == 0 && oddZeros == 0) return -1;
  if (oddZeros > evenZeros) return SmartUnicodeUCS2LEToUTF8(data, length, buffer, size, dropMarks);
  return SmartUnicodeUCS2BEToUTF8(data, length, buffer, size, dropMarks);
}
