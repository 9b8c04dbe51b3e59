// Host texts (ASText): Unicode text held as UTF-8, set and read as UTF-8,
// UTF-16 (big-endian or in the machine's order), PDF text strings
// (PDFDocEncoding, or UTF-16BE after the mark FE FF) and the host's 8-bit
// encodings. The host's native encoding on this platform is UTF-8.
#include <cstring>
#include <string>

#include <qpdf/QUtil.hh>

#include "HostDocument.h"

// The bytes are stored as given when set as UTF-8, so they may be malformed; the conversions to
// other forms deal with that.
struct _t_ASText {
  std::string utf8;
};

namespace zvhost {
namespace {

_t_ASText* CheckText(ASText text) {
  if (text == nullptr) RaiseHost(ErrSysNone, genErrBadParm);
  return text;
}

// UTF-16 code units to UTF-8; unpaired surrogates become U+FFFD.
std::string Utf16ToUtf8(const std::u16string& units) {
  std::string out;
  for (std::size_t i = 0; i < units.size(); ++i) {
    unsigned long cp = units[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
      // Each surrogate carries ten bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
      // The extra increment below skips the low half.
      cp = 0x10000 + ((cp - 0xD800) << 10) + (units[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = 0xFFFD;
    }
    out += QUtil::toUTF8(cp);
  }
  return out;
}

// UTF-8 to UTF-16 code units; malformed sequences become U+FFFD.
std::u16string Utf8ToUtf16(const std::string& utf8) {
  std::u16string out;
  std::size_t i = 0;
  while (i < utf8.size()) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    // These defaults stand for a byte that cannot start a sequence, such as a stray continuation
    // byte: one U+FFFD, one byte consumed.
    unsigned long cp = 0xFFFD;
    std::size_t len = 1;
    if (c < 0x80) {
      cp = c;
    } else if ((c >> 5) == 0x6) {
      len = 2;
    } else if ((c >> 4) == 0xE) {
      len = 3;
    } else if ((c >> 3) == 0x1E) {
      len = 4;
    }
    if (len > 1) {
      // A sequence cut off by the end of the text consumes only its first byte, so E2 82 at the
      // end yields two U+FFFD, one for each byte.
      if (i + len > utf8.size()) {
        len = 1;
      } else {
        // The mask keeps the payload bits of the first byte. For E2 82 AC, `len` is 3 and the mask
        // 0x0F, so `cp` goes from 2 to 0x82 to 0x20AC.
        cp = c & (0x7F >> len);
        for (std::size_t k = 1; k < len; ++k) {
          const auto cc = static_cast<unsigned char>(utf8[i + k]);
          if ((cc >> 6) != 0x2) {
            cp = 0xFFFD;
            // Only the bytes before the offending one are consumed, as that one may start a
            // character of its own: E2 41 42 becomes U+FFFD, A, B.
            len = k;
            break;
          }
          cp = (cp << 6) | (cc & 0x3F);
        }
      }
    }
    i += len;
    if (cp >= 0x10000 && cp <= 0x10FFFF) {
      // Beyond 16 bits a surrogate pair is needed: U+1F600 leaves 0xF600, whose upper ten bits
      // 0x3D give D83D and lower ten bits 0x200 give DE00.
      cp -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (cp >> 10));
      out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      out += static_cast<char16_t>(cp > 0x10FFFF ? 0xFFFD : cp);
    }
  }
  return out;
}

// A Latin-1 byte is its own code point, so E9 becomes C3 A9. Reading it as unsigned keeps bytes
// from 0x80 up from turning negative.
std::string Latin1ToUtf8(const std::string& bytes) {
  std::string out;
  for (unsigned char c : bytes) out += QUtil::toUTF8(c);
  return out;
}

std::string Utf8ToLatin1(const std::string& utf8) {
  std::string out;
  // The loop runs over UTF-16 units, so a character outside the 16-bit range comes out as two
  // question marks.
  for (char16_t u : Utf8ToUtf16(utf8)) out += u < 0x100 ? static_cast<char>(u) : '?';
  return out;
}

std::string PdfTextToUtf8(const std::string& bytes) {
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFE &&
      static_cast<unsigned char>(bytes[1]) == 0xFF) {
    std::u16string units;
    // The mark is skipped, and an odd last byte is ignored because it makes no whole unit.
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
      units +=
          static_cast<char16_t>((static_cast<unsigned char>(bytes[i]) << 8) | static_cast<unsigned char>(bytes[i + 1]));
    return Utf16ToUtf8(units);
  }
  return QUtil::pdf_doc_to_utf8(bytes);
}

std::string Utf8ToPdfText(const std::string& utf8) {
  std::string pdfDoc;
  // qpdf answers false when a character has no PDFDocEncoding; the result with question marks is
  // then dropped and the text written as UTF-16BE, so nothing is lost.
  if (QUtil::utf8_to_pdf_doc(utf8, pdfDoc, '?')) return pdfDoc;
  std::string out("\xFE\xFF", 2);
  for (char16_t u : Utf8ToUtf16(utf8)) {
    out += static_cast<char>(u >> 8);
    out += static_cast<char>(u & 0xFF);
  }
  return out;
}

// Copies `n` elements into an `ASmalloc` block that the caller owns, with a zero element added.
// The terminator is not part of `n`, and an empty text still gets a block.
template <class T>
T* CopyOut(const T* data, std::size_t n) {
  T* out = static_cast<T*>(ASmalloc((n + 1) * sizeof(T)));
  if (out == nullptr) RaiseHost(ErrSysNone, genErrNoMemory);
  if (n) std::memcpy(out, data, n * sizeof(T));
  out[n] = T{};
  return out;
}

bool HostIsBigEndian() {
  const ASUns16 probe = 1;
  unsigned char first = 0;
  std::memcpy(&first, &probe, 1);
  return first == 0;
}

}  // namespace

// Null reads as empty text here, whereas most calls below raise a bad-parameter error through
// `CheckText`.
std::string TextUtf8(ASText text) { return text ? text->utf8 : std::string(); }

ASText NewTextUtf8(const std::string& utf8) { return new _t_ASText{utf8}; }

ASText ASTextNew() { return new _t_ASText; }

void ASTextDestroy(ASText text) { delete text; }

ASText ASTextDup(ASText text) { return new _t_ASText{*CheckText(text)}; }

void ASTextCopy(ASText dst, ASText src) { CheckText(dst)->utf8 = CheckText(src)->utf8; }

void ASTextSetUnicode(ASText text, const ASUTF16Val* ustr, ASUnicodeFormat format) {
  _t_ASText* t = CheckText(text);
  if (ustr == nullptr) {
    t->utf8.clear();
    return;
  }
  if (format == kUTF8) {
    // For UTF-8 the pointer really addresses bytes, ended by a single zero byte.
    t->utf8 = reinterpret_cast<const char*>(ustr);
    return;
  }
  const bool swap = format == kUTF16BigEndian && !HostIsBigEndian();
  std::u16string units;
  // The zero test can come before the swap, as zero is the same in both byte orders.
  for (const ASUTF16Val* p = ustr; *p != 0; ++p)
    units += static_cast<char16_t>(swap ? static_cast<ASUTF16Val>((*p >> 8) | (*p << 8)) : *p);
  t->utf8 = Utf16ToUtf8(units);
}

ASText ASTextFromUnicode(const ASUTF16Val* ustr, ASUnicodeFormat format) {
  ASText text = ASTextNew();
  ASTextSetUnicode(text, ustr, format);
  return text;
}

ASUTF16Val* ASTextGetUnicodeCopy(ASText text, ASUnicodeFormat format) {
  _t_ASText* t = CheckText(text);
  if (format == kUTF8) {
    // The caller reads UTF-8 bytes through the pointer; room for a
    // two-byte terminator keeps it a terminated unit string as well.
    char* out = static_cast<char*>(ASmalloc(t->utf8.size() + 2));
    if (out == nullptr) RaiseHost(ErrSysNone, genErrNoMemory);
    std::memcpy(out, t->utf8.data(), t->utf8.size());
    out[t->utf8.size()] = '\0';
    out[t->utf8.size() + 1] = '\0';
    return reinterpret_cast<ASUTF16Val*>(out);
  }
  std::u16string units = Utf8ToUtf16(t->utf8);
  const bool swap = format == kUTF16BigEndian && !HostIsBigEndian();
  std::basic_string<ASUTF16Val> out;
  // The cast drops the bits shifted above the unit: 0x20AC becomes 0xAC20.
  for (char16_t u : units) out += static_cast<ASUTF16Val>(swap ? ((u >> 8) | (u << 8)) : u);
  return CopyOut(out.data(), out.size());
}

void ASTextSetEncoded(ASText text, const char* str, ASHostEncoding encoding) {
  _t_ASText* t = CheckText(text);
  const std::string bytes = str ? str : "";
  switch (encoding) {
    case kASHostEncodingPDFDoc: t->utf8 = QUtil::pdf_doc_to_utf8(bytes); break;
    case kASHostEncodingLatin1: t->utf8 = Latin1ToUtf8(bytes); break;
    // Other encodings are taken as the native one, UTF-8, and stored without conversion.
    default: t->utf8 = bytes; break;
  }
}

char* ASTextGetEncodedCopy(ASText text, ASHostEncoding encoding) {
  _t_ASText* t = CheckText(text);
  std::string out;
  switch (encoding) {
    // The answer is not needed here: characters without a PDFDocEncoding stay as question marks,
    // with no change to UTF-16BE as in `ASTextGetPDTextCopy`.
    case kASHostEncodingPDFDoc: QUtil::utf8_to_pdf_doc(t->utf8, out, '?'); break;
    case kASHostEncodingLatin1: out = Utf8ToLatin1(t->utf8); break;
    default: out = t->utf8; break;
  }
  return CopyOut(out.data(), out.size());
}

// The length is given because UTF-16BE text holds zero bytes, as in 00 41 for A.
ASText ASTextFromSizedPDText(const char* pdText, ASInt32 length) {
  if (pdText == nullptr || length < 0) RaiseHost(ErrSysNone, genErrBadParm);
  return NewTextUtf8(PdfTextToUtf8(std::string(pdText, static_cast<std::size_t>(length))));
}

char* ASTextGetPDTextCopy(ASText text, ASInt32* length) {
  const std::string pdf = Utf8ToPdfText(CheckText(text)->utf8);
  // The length leaves out the terminator. Callers need it, since a UTF-16BE result can contain
  // zero bytes before its end.
  if (length) *length = static_cast<ASInt32>(pdf.size());
  return CopyOut(pdf.data(), pdf.size());
}

ASBool ASTextIsEmpty(ASText text) { return text == nullptr || text->utf8.empty(); }

// Compares bytes, with no regard to language or case; for well-formed UTF-8 this is code point
// order. The result is reduced to -1, 0 or 1.
ASInt32 ASTextCmp(ASText a, ASText b) {
  const int c = CheckText(a)->utf8.compare(CheckText(b)->utf8);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

}  // namespace zvhost
