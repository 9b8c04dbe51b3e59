// The standard fonts: names, dictionaries, widths and encoding names (see
// BaseFonts.h). The width tables and the Japanese coverage map are
// generated at build time (fonts/tools) from the URW base35 metrics and
// poppler-data's UniJIS-UCS2-H CMap.
#include "pdf/fonts/BaseFonts.h"

#include "host/api/HostCalls.h"

#include <cstring>
#include <limits>

namespace {

#include "pdf/fonts/BaseFontWidthTables.inc"
#include "pdf/fonts/AdobeJapan1Map.inc"

// The code is used directly as the index, so the order must match EBaseFontCode, exportName and
// the rows of the width tables. A name moved here alone would give a font another font's metrics.
const char* const baseFontName[kBaseFontCount] = {
    "Times-Roman", "Times-Bold",     "Times-Italic",      "Times-BoldItalic",
    "Helvetica",   "Helvetica-Bold", "Helvetica-Oblique", "Helvetica-BoldOblique",
    "Courier",     "Courier-Bold",   "Courier-Oblique",   "Courier-BoldOblique",
    "Symbol",      "ZapfDingbats",   "DefaultJapanese1"};
// These short forms are matched exactly by BaseFontCodeFromExportName, so a value stored under a
// changed spelling would come back as -1.
const char* const exportName[kBaseFontCount] = {"TR", "TB", "TI", "TBI", "H",   "HB", "HO", "HBO",
                                                "C",  "CB", "CO", "CBO", "Sym", "ZD", "Jap"};

CosObj Name(CosDoc doc, const char* name) { return CosNewName(doc, false, ASAtomFromString(name)); }
CosObj Int(CosDoc doc, ASInt32 v) { return CosNewInteger(doc, false, v); }

CosObj IntArray(CosDoc doc, std::initializer_list<ASInt32> values) {
  CosObj a = CosNewArray(doc, false, static_cast<ASTArraySize>(values.size()));
  ASTArraySize i = 0;
  for (ASInt32 v : values) CosArrayPut(a, i++, Int(doc, v));
  return a;
}

// Builds a composite font as a chain: the Type0 dictionary points through a one-element array to
// the CID font, which points to its descriptor. These four objects are indirect, while the small
// dictionaries and arrays inside them are direct. No font program goes into the descriptor, so a
// viewer has to supply the glyphs itself.
CosObj JapaneseFontDict(CosDoc doc) {
  CosObj font = CosNewDict(doc, true, 6);
  CosObj cid = CosNewDict(doc, true, 8);
  CosObj desc = CosNewDict(doc, true, 16);
  CosObj descendants = CosNewArray(doc, true, 1);
  CosDictPut(font, ASAtomFromString("Type"), Name(doc, "Font"));
  CosDictPut(font, ASAtomFromString("Subtype"), Name(doc, "Type0"));
  CosDictPut(font, ASAtomFromString("Name"), Name(doc, "F0"));
  CosDictPut(font, ASAtomFromString("BaseFont"), Name(doc, "DefaultJapaneseFont"));
  CosArrayPut(descendants, 0, cid);
  CosDictPut(font, ASAtomFromString("DescendantFonts"), descendants);
  CosDictPut(font, ASAtomFromString("Encoding"), Name(doc, "90ms-RKSJ-H"));

  CosDictPut(cid, ASAtomFromString("Type"), Name(doc, "Font"));
  CosDictPut(cid, ASAtomFromString("Subtype"), Name(doc, "CIDFontType2"));
  CosDictPut(cid, ASAtomFromString("BaseFont"), Name(doc, "DefaultJapaneseFont"));
  CosDictPut(cid, ASAtomFromString("WinCharSet"), Int(doc, 128));
  CosDictPut(cid, ASAtomFromString("FontDescriptor"), desc);
  CosObj info = CosNewDict(doc, false, 3);
  CosDictPut(info, ASAtomFromString("Registry"), CosNewString(doc, false, "Adobe", 5));
  CosDictPut(info, ASAtomFromString("Ordering"), CosNewString(doc, false, "Japan1", 6));
  CosDictPut(info, ASAtomFromString("Supplement"), Int(doc, 2));
  CosDictPut(cid, ASAtomFromString("CIDSystemInfo"), info);
  CosDictPut(cid, ASAtomFromString("DW"), Int(doc, 1000));
  // Two triples of first CID, last CID and width: CIDs 231 to 389 and CID 631 are 500 wide. Any
  // other CID takes the DW value, so CID 300 measures 500 and CID 1000 measures 1000.
  CosDictPut(cid, ASAtomFromString("W"), IntArray(doc, {231, 389, 500, 631, 631, 500}));

  CosDictPut(desc, ASAtomFromString("Type"), Name(doc, "FontDescriptor"));
  CosDictPut(desc, ASAtomFromString("FontName"), Name(doc, "DefaultJapaneseFont"));
  CosDictPut(desc, ASAtomFromString("Flags"), Int(doc, 39));
  CosDictPut(desc, ASAtomFromString("FontBBox"), IntArray(doc, {-150, -154, 1100, 846}));
  const std::pair<const char*, ASInt32> numbers[] = {{"MissingWidth", 538}, {"StemV", 98},      {"StemH", 98},
                                                     {"ItalicAngle", 0},    {"CapHeight", 846}, {"XHeight", 592},
                                                     {"Ascent", 846},       {"Descent", -154},  {"Leading", 0},
                                                     {"MaxWidth", 1000},    {"AvgWidth", 538}};
  for (const auto& [key, value] : numbers) CosDictPut(desc, ASAtomFromString(key), Int(doc, value));
  // The array holds zero bytes, so its length is passed explicitly; a length taken up to the first
  // zero would keep just six of the twelve bytes.
  static const char panose[12] = {1, 5, 2, 2, 6, 9, 0, 0, 0, 0, 0, 0};
  CosObj style = CosNewDict(doc, false, 1);
  CosDictPut(style, ASAtomFromString("Panose"), CosNewString(doc, false, panose, 12));
  CosDictPut(desc, ASAtomFromString("Style"), style);
  return font;
}

}  // namespace

const char* BaseFontName(ASInt32 code) { return code >= 0 && code < kBaseFontCount ? baseFontName[code] : nullptr; }

const char* BaseFontExportName(ASInt32 code) { return code >= 0 && code < kBaseFontCount ? exportName[code] : nullptr; }

// A null name ends the loop before its first comparison and so gives -1. The comparison is
// case-sensitive: "TR" gives 0, "tr" gives -1.
ASInt32 BaseFontCodeFromExportName(const char* name) {
  for (ASInt32 code = 0; name && code < kBaseFontCount; ++code)
    if (std::strcmp(exportName[code], name) == 0) return code;
  return -1;
}

// The Japanese font is the last code and is handled first, so the range test below can reject
// everything from kDefaultJapanese up: 14 gives the composite font, 15 the null object. The other
// fonts need no widths or descriptor here because PDF viewers know the standard fourteen.
CosObj BaseFontDict(CosDoc cosDoc, ASInt32 code) {
  if (code == kDefaultJapanese) return JapaneseFontDict(cosDoc);
  if (code < 0 || code >= kDefaultJapanese) return CosNewNull();
  CosObj font = CosNewDict(cosDoc, true, 4);
  CosDictPut(font, ASAtomFromString("Type"), Name(cosDoc, "Font"));
  CosDictPut(font, ASAtomFromString("Subtype"), Name(cosDoc, "Type1"));
  CosDictPut(font, ASAtomFromString("Name"), Name(cosDoc, baseFontName[code]));
  CosDictPut(font, ASAtomFromString("BaseFont"), Name(cosDoc, baseFontName[code]));
  return font;
}

CosObj BaseFontDictEncoded(CosDoc cosDoc, ASInt32 code) {
  const CosObj font = BaseFontDict(cosDoc, code);
  // The null object that BaseFontDict gives for a bad code is passed on untouched, since a key can
  // be put into a dictionary only.
  if (CosObjGetType(font) == CosDict) CosDictPut(font, ASAtomFromString("Encoding"), Name(cosDoc, "MacRomanEncoding"));
  return font;
}

ASInt32 BaseFontCharWidth(ASInt32 code, unsigned char byte, EEncodingCode encoding) {
  // The Japanese font is measured per character in BaseFontStringWidth, so it gives 0 here, as
  // does an encoding outside 0 to 3.
  if (code < 0 || code >= kDefaultJapanese) return 0;
  switch (encoding) {
    case 0: return baseFontWidths[code][byte];
    case 1: return baseFontWidthsWindows[code][byte];
    case 2:
    case 3: return baseFontWidthsMac[code][byte];
    default: return 0;
  }
}

// Adds the widths in thousandths and scales once at the end, so rounding does not build up per
// character. At 12 points (786432 in 16.16) a sum of 1500 gives 1500 * 786432 / 1000 = 1179648,
// which is 18 points.
ASFixed BaseFontStringWidth(ASInt32 code, ASFixed size, const char* text, long length, EEncodingCode encoding) {
  if (text == nullptr) return 0;
  // Text in two-byte codes can contain zero bytes, where strlen stops, so such text needs an
  // explicit length.
  if (length < 0) length = static_cast<long>(std::strlen(text));
  if (code == kDefaultJapanese) {
    // Half the size for each character (two-byte codes in UniJIS-UCS2-H,
    // UTF-8 characters otherwise), not for the whole text.
    long characters = 0;
    if (encoding == 4) {
      // An odd last byte is not counted: 7 bytes are 3 characters.
      characters = length / 2;
    } else {
      // UTF-8 continuation bytes have the form 10xxxxxx and are skipped, so the two bytes C3 A9
      // count as one character.
      for (long i = 0; i < length; ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) ++characters;
    }
    const long long width = characters * static_cast<long long>(size) / 2;
    return width >= (1LL << 31) ? std::numeric_limits<ASFixed>::max() : static_cast<ASFixed>(width);
  }
  long long sum = 0;
  for (long i = 0; i < length; ++i) sum += BaseFontCharWidth(code, static_cast<unsigned char>(text[i]), encoding);
  const long long width = sum * static_cast<long long>(size) / 1000;
  // From 2^31 on, which is 32768 points, the value no longer fits ASFixed, and the cast below
  // would not keep it; the 64-bit arithmetic makes the test possible.
  if (width >= (1LL << 31)) return std::numeric_limits<ASFixed>::max();
  return static_cast<ASFixed>(width);
}

// Null and empty text both count as low ASCII, and so does byte 127; tabs and line ends do not.
bool StringIsLowASCII(const char* text, int ignored) {
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); p && *p; ++p)
    if (*p < 32 || *p > 127) return false;
  return true;
}

const char* EncodingNameFromCode(EEncodingCode code) {
  switch (code) {
    case 0:
    case 1: return "WinAnsiEncoding";
    case 4: return "UniJIS-UCS2-H";
    default: return "MacRomanEncoding";
  }
}

// The upper 13 bits of the unit pick the byte and the lower 3 the bit, counted from the left. Unit
// 0x3042 looks in byte 0x608 with the mask 0x80 >> 2 = 0x20.
bool AdobeJapan1HasUnit(ASUns16 unit) { return (adobeJapan1Map[unit >> 3] & (0x80 >> (unit & 7))) != 0; }
