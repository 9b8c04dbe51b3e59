// Conversions between UTF-8 and the 16-bit Unicode forms.
#include "core/text/Utf16.h"

#include <bit>
#include <cstring>

#include "core/text/Utf8.h"

long CountBytesTo16BitZero(const ASUns16* text) { return 2 * CountCharactersTo16BitZero(text); }

long CountCharactersTo16BitZero(const ASUns16* text) {
  long n = 0;
  while (text[n] != 0) ++n;
  return n;
}

namespace {

// Where 16-bit units go: big-endian bytes or machine-order units.
struct UnitSink {
  unsigned char* bytes = nullptr;  // big-endian output, or
  ASUns16* units = nullptr;        // machine-order output
  long size = 0;                   // in bytes
  long used = 0;

  bool Fits(long n) const { return used + n <= size; }
  void Put(ASUns16 u) {
    if (bytes) {
      bytes[used] = static_cast<unsigned char>(u >> 8);
      bytes[used + 1] = static_cast<unsigned char>(u & 0xFF);
    } else {
      units[used / 2] = u;
    }
    used += 2;
  }
};

// The shared UTF-8 reader: writes units while whole characters fit, keeping
// room for a terminator when reserve is 2.
long Utf8ToUnits(const char* text, long length, UnitSink& sink, ASUns16 replacement, bool bmpOnly, long reserve) {
  size_t len = length < 0 ? std::strlen(text) : static_cast<size_t>(length);
  sink.size -= reserve;
  size_t i = 0;
  while (i < len) {
    const auto lead = static_cast<unsigned char>(text[i]);
    ASUns32 c;
    size_t step;
    int n = UTF8ValidCharLength(text + i, len - i);
    if (n > 0) {
      c = UTF8DecodeChar(text + i, n);
      step = static_cast<size_t>(n);
    } else {
      c = replacement;
      step = static_cast<size_t>(UTF8SkippingLeadLength(lead));
      if (step > len - i) step = len - i;
    }
    if (c > 0xFFFF && bmpOnly) c = replacement;
    if (c > 0xFFFF) {
      if (!sink.Fits(4)) break;
      c -= 0x10000;
      sink.Put(static_cast<ASUns16>(0xD800 + (c >> 10)));
      sink.Put(static_cast<ASUns16>(0xDC00 + (c & 0x3FF)));
    } else {
      if (!sink.Fits(2)) break;
      sink.Put(static_cast<ASUns16>(c));
    }
    i += step;
  }
  sink.size += reserve;
  if (reserve) sink.Put(0);
  return sink.used;
}

long ToBE(const char* text, long length, unsigned char* buffer, long size, ASUns16 replacement, bool bmpOnly,
          bool term) {
  if (size < (term ? 2 : 0)) return 0;
  UnitSink sink;
  sink.bytes = buffer;
  sink.size = size;
  return Utf8ToUnits(text, length, sink, replacement, bmpOnly, term ? 2 : 0);
}

// Reads 16-bit units one at a time from big-endian bytes or machine-order units.
struct UnitSource {
  const unsigned char* bytes = nullptr;
  const ASUns16* units = nullptr;
  long count = 0;  // units
  ASUns16 At(long i) const {
    if (bytes) return static_cast<ASUns16>((bytes[2 * i] << 8) | bytes[2 * i + 1]);
    return units[i];
  }
};

// Writes UTF-8 for the units (pairs combined unless ucs2), at most size - 1
// bytes and terminated; with no buffer only counts. Returns the bytes without
// the terminator.
long UnitsToUtf8(const UnitSource& src, char* buffer, long size, bool ucs2) {
  long i = 0;
  if (src.count > 0 && src.At(0) == 0xFEFF) i = 1;
  long used = 0;
  long limit = buffer ? size - 1 : -1;
  if (buffer && size <= 0) return 0;
  while (i < src.count) {
    ASUns32 c = src.At(i);
    long consumed = 1;
    if (!ucs2 && c >= 0xD800 && c <= 0xDBFF) {
      if (i + 1 >= src.count) break;  // a pair without its second unit
      ASUns32 second = src.At(i + 1);
      if (second >= 0xDC00 && second <= 0xDFFF) {
        c = (c - 0xD800) * 1024 + (second - 0xDC00) + 0x10000;
        consumed = 2;
      } else {
        c = 0xFFFD;  // a first unit followed by anything but a second unit
      }
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      // A second unit with no first unit before it, or any surrogate in UCS-2:
      // written as itself it would be invalid UTF-8.
      c = 0xFFFD;
    }
    char form[8];
    int n = UnicodeOrdinalToUTF8(c, form);
    if (buffer) {
      if (used + n > limit) break;
      std::memcpy(buffer + used, form, static_cast<size_t>(n));
    }
    used += n;
    i += consumed;
  }
  if (buffer) buffer[used] = 0;
  return used;
}

UnitSource BESource(const unsigned char* data, long length) {
  UnitSource s;
  s.bytes = data;
  s.count = length < 0 ? 0 : length / 2;
  return s;
}

UnitSource MachineSource(const ASUns16* data, long length) {
  UnitSource s;
  s.units = data;
  s.count = length < 0 ? 0 : length / 2;
  return s;
}

}  // namespace

long UTF8ToUTF16BE(const char* text, long length, unsigned char* buffer, long size, ASUns16 replacement) {
  return ToBE(text, length, buffer, size, replacement, false, false);
}

long UTF8ToUTF16BETerm(const char* text, unsigned char* buffer, long size, ASUns16 replacement) {
  return ToBE(text, -1, buffer, size, replacement, false, true);
}

long UTF8ToUCS2(const char* text, long length, unsigned char* buffer, long size, ASUns16 replacement) {
  return ToBE(text, length, buffer, size, replacement, true, false);
}

long UTF8ToUCS2Term(const char* text, unsigned char* buffer, long size, ASUns16 replacement) {
  return ToBE(text, -1, buffer, size, replacement, true, true);
}

long UTF8ToPlatformUnicodeTerm(const char* text, ASUns16* buffer, long size, ASUns16 replacement) {
  if (size < 2) return 0;
  UnitSink sink;
  sink.units = buffer;
  sink.size = size & ~1L;
  return Utf8ToUnits(text, -1, sink, replacement, false, 2);
}

long UTF8ToUCS2BytesNeededTerm(const char* text) { return 2L * CountCharactersInUTF8StringTerm(text) + 2; }

long UTF16BEToUTF8(const unsigned char* data, long length, char* buffer, long size) {
  return UnitsToUtf8(BESource(data, length), buffer, size, false);
}

long UTF16BEToUTF8BytesNeeded(const unsigned char* data, long length) {
  return UnitsToUtf8(BESource(data, length), nullptr, 0, false);
}

long UCS2ToUTF8(const unsigned char* data, long length, char* buffer, long size) {
  return UnitsToUtf8(BESource(data, length), buffer, size, true);
}

long PlatformUnicodeToUTF8(const ASUns16* data, long length, char* buffer, long size) {
  return UnitsToUtf8(MachineSource(data, length), buffer, size, false);
}

long PlatformUnicodeToUTF8Term(const ASUns16* data, long length, char* buffer, long size) {
  if (size <= 0) return 0;
  return UnitsToUtf8(MachineSource(data, length), buffer, size, false) + 1;
}

long PlatformUnicodeToUTF8BytesNeeded(const ASUns16* data, long length) {
  return UnitsToUtf8(MachineSource(data, length), nullptr, 0, false);
}

long PlatformUnicodeToUTF8BytesNeededTerm(const ASUns16* data, long length) {
  return PlatformUnicodeToUTF8BytesNeeded(data, length) + 1;
}

void UCS2ToPlatformUnicodeInplace(unsigned char* data, long length) {
  if constexpr (std::endian::native == std::endian::little) {
    for (long i = 0; i + 1 < length; i += 2) {
      unsigned char t = data[i];
      data[i] = data[i + 1];
      data[i + 1] = t;
    }
  }
}
