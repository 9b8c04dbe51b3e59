// Byte, caseless and smart-digit comparison of texts.
#include "core/text/TextCompare.h"

#include <cstring>
#include <vector>

#include "core/text/CaseFold.h"
#include "core/text/Utf16.h"

int CompareUTF8Strings(const char* a, const char* b) {
  // strcmp compares as unsigned char, which is the code point order for UTF-8.
  return std::strcmp(a, b);
}

namespace {

// The one case fold of the system, whatever locale the process runs in, so
// that the order does not change with the user's settings.
ASUns32 FoldCase(ASUns32 c) { return FoldCodePoint(c); }

// Next code point of a UTF-16 text, combining surrogate pairs.
ASUns32 NextUnit(const ASUns16* s, long len, long& i) {
  ASUns32 c = s[i++];
  if (c >= 0xD800 && c <= 0xDBFF && i < len && s[i] >= 0xDC00 && s[i] <= 0xDFFF)
    c = (c - 0xD800) * 1024 + (s[i++] - 0xDC00) + 0x10000;
  return c;
}

bool IsDigit(ASUns16 u) { return u >= '0' && u <= '9'; }

std::vector<ASUns16> ToUnits(const char* text) {
  long size = 2 * static_cast<long>(std::strlen(text)) + 2;
  std::vector<ASUns16> units(static_cast<size_t>(size / 2));
  long written = UTF8ToPlatformUnicodeTerm(text, units.data(), size, '?');
  units.resize(static_cast<size_t>(written / 2 - 1));
  return units;
}

}  // namespace

int PlatformUnicodeCaselessComparePlatformDependentMethod(const ASUns16* a, const ASUns16* b, long lengthA,
                                                          long lengthB) {
  long i = 0, j = 0;
  while (i < lengthA && j < lengthB) {
    ASUns32 ca = FoldCase(NextUnit(a, lengthA, i));
    ASUns32 cb = FoldCase(NextUnit(b, lengthB, j));
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  if (i < lengthA) return 1;
  if (j < lengthB) return -1;
  return 0;
}

int PlatformUnicodeSmartDigitsCompare(const ASUns16* a, const ASUns16* b, long lengthA, long lengthB) {
  long i = 0, j = 0;
  while (i < lengthA) {
    if (j >= lengthB) return 1;
    if (IsDigit(a[i])) {
      if (!IsDigit(b[j])) return b[j] == '.' ? 1 : -1;
      long endA = i, endB = j;
      while (endA < lengthA && IsDigit(a[endA])) ++endA;
      while (endB < lengthB && IsDigit(b[endB])) ++endB;
      // Leading zeros do not count; a run of zeros only keeps one zero.
      while (i < endA - 1 && a[i] == '0') ++i;
      while (j < endB - 1 && b[j] == '0') ++j;
      if (endA - i != endB - j) return endA - i < endB - j ? -1 : 1;
      for (; i < endA; ++i, ++j)
        if (a[i] != b[j]) return a[i] < b[j] ? -1 : 1;
      j = endB;
    } else if (a[i] == '.') {
      if (b[j] != '.') return -1;
      ++i;
      ++j;
    } else {
      if (b[j] == '.') return 1;
      long endA = i, endB = j;
      while (endA < lengthA && a[endA] != '.' && !IsDigit(a[endA])) ++endA;
      while (endB < lengthB && b[endB] != '.' && !IsDigit(b[endB])) ++endB;
      int r = PlatformUnicodeCaselessComparePlatformDependentMethod(a + i, b + j, endA - i, endB - j);
      if (r != 0) return r;
      i = endA;
      j = endB;
    }
  }
  return j < lengthB ? -1 : 0;
}

int Utf8SmartDigitsCompare(const char* a, const char* b) {
  std::vector<ASUns16> ua = ToUnits(a), ub = ToUnits(b);
  return PlatformUnicodeSmartDigitsCompare(ua.data(), ub.data(), static_cast<long>(ua.size()),
                                           static_cast<long>(ub.size()));
}
