// Editable fonts made from system fonts, over HarfBuzz: the PDEFont entries
// of the PDFEditRead and PDFEditWrite tables, and the host's font writer.
//
// A font is either a two-byte font whose codes are glyph numbers (a Type0
// font, Identity-H, W widths and a ToUnicode map, whose descendant is a
// CIDFontType2 with CIDToGIDMap /Identity for TrueType outlines, or a
// CIDFontType0 with the font's CFF data, FontFile3 /CIDFontType0C, for CFF
// outlines) or a simple TrueType font whose byte codes follow
// WinAnsiEncoding or MacRomanEncoding (Widths for codes 32 to 255). CFF
// fonts are only made as two-byte fonts, and only when their codes can be
// glyph numbers (a CID-keyed CFF font whose CIDs differ from its glyph
// numbers cannot be made).
// The font remembers the glyphs its codes used (PDEFontSumWidths and
// PDETextAdd mark them); embedding a font made to subset writes only those
// glyphs, cut out with hb-subset, which keeps glyph numbers so the codes
// already written stay valid. Each document gets its own dictionary.
#include <iconv.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <unordered_set>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_CID_H
#include <hb-ot.h>
#include <hb-subset.h>
#include <hb.h>

#include "HostDocument.h"
#include "HostFonts.h"

namespace zvhost {
namespace {

enum class FontEncoding { GlyphIds, WinAnsi, MacRoman };

struct DocFont {
  CosObj dict;  // the font dictionary handed out for the document
  bool embedded = false;
};

struct HostPDEFont : _t_PDEObject {
  HostPDEFont() : _t_PDEObject(Kind::Font) {}
  ~HostPDEFont() override {
    if (font) hb_font_destroy(font);
    if (face) hb_face_destroy(face);
    if (blob) hb_blob_destroy(blob);
  }
  _t_PDSysFont* sys = nullptr;
  ASUns32 flags = 0;
  FontEncoding encoding = FontEncoding::GlyphIds;
  hb_blob_t* blob = nullptr;
  hb_face_t* face = nullptr;
  hb_font_t* font = nullptr;
  unsigned upem = 1000;
  unsigned glyphCount = 0;
  bool cff = false;  // CFF outlines (an OpenType font without a "glyf" table)
  std::set<unsigned> usedGlyphs;
  std::set<hb_codepoint_t> usedUnicodes;
  std::map<ASUns32, DocFont> docs;  // by Cos document serial
};

std::unordered_set<_t_PDEObject*>& LiveObjects() {
  static std::unordered_set<_t_PDEObject*> live;
  return live;
}

// Byte to Unicode of a single-byte encoding, from the C library's converters
// (CP1252 is WinAnsiEncoding, MACINTOSH is Mac OS Roman); 0 for an undefined byte.
const std::array<hb_codepoint_t, 256>& EncodingTable(FontEncoding encoding) {
  static std::array<hb_codepoint_t, 256> tables[2];
  static bool built[2] = {false, false};
  const int which = encoding == FontEncoding::WinAnsi ? 0 : 1;
  if (!built[which]) {
    iconv_t cd = iconv_open("UTF-32LE", which == 0 ? "CP1252" : "MACINTOSH");
    for (int b = 0; b < 256; ++b) {
      tables[which][b] = 0;
      if (b < 32 || cd == reinterpret_cast<iconv_t>(-1)) continue;
      char in[1] = {static_cast<char>(b)};
      unsigned char out[4] = {0, 0, 0, 0};
      char* inp = in;
      char* outp = reinterpret_cast<char*>(out);
      size_t inLeft = 1, outLeft = 4;
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
      if (iconv(cd, &inp, &inLeft, &outp, &outLeft) != static_cast<size_t>(-1) && outLeft == 0)
        tables[which][b] = out[0] | (out[1] << 8) | (out[2] << 16) | (static_cast<hb_codepoint_t>(out[3]) << 24);
    }
    // PDF's WinAnsiEncoding shows a bullet for the codes CP1252 leaves undefined.
    if (which == 0)
      for (int b = 128; b < 256; ++b)
        if (tables[0][b] == 0) tables[0][b] = 0x2022;
    if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
    built[which] = true;
  }
  return tables[which];
}

HostPDEFont* CheckFont(PDEFont font) {
  return static_cast<HostPDEFont*>(CheckPDEObject(font, _t_PDEObject::Kind::Font));
}

unsigned GlyphOfUnicode(HostPDEFont* f, hb_codepoint_t u) {
  hb_codepoint_t g = 0;
  return u != 0 && hb_font_get_nominal_glyph(f->font, u, &g) ? g : 0;
}

// The advance of a glyph in thousandths of the size.
long GlyphWidth(HostPDEFont* f, unsigned gid) {
  const double advance = hb_font_get_glyph_h_advance(f->font, gid);
  return std::lround(advance * 1000.0 / f->upem);
}

// Calls use(glyph, unicode or 0) for each code; raises for a bad code.
template <class Use>
void ForEachCode(HostPDEFont* f, const ASUns8* codes, ASInt32 length, Use use) {
  if (length < 0 || (length > 0 && codes == nullptr)) RaiseHost(ErrSysNone, genErrBadParm);
  if (f->encoding == FontEncoding::GlyphIds) {
    if (length % 2 != 0) RaiseHost(ErrSysPDFEdit, pdeErrBadCode);
    for (ASInt32 i = 0; i < length; i += 2) {
      const unsigned gid = (codes[i] << 8) | codes[i + 1];
      if (gid >= f->glyphCount) RaiseHost(ErrSysPDFEdit, pdeErrBadCode);
      use(gid, 0u);
    }
  } else {
    const auto& table = EncodingTable(f->encoding);
    for (ASInt32 i = 0; i < length; ++i) {
      const hb_codepoint_t u = table[codes[i]];
      use(GlyphOfUnicode(f, u), u);
    }
  }
}

std::string Hex4(unsigned v) {
  char text[8];
  std::snprintf(text, sizeof text, "%04X", v & 0xFFFF);
  return text;
}

// The first Unicode value (lowest code point) of each glyph, from the cmap.
std::map<unsigned, hb_codepoint_t> GlyphUnicodes(HostPDEFont* f) {
  std::map<unsigned, hb_codepoint_t> result;
  hb_set_t* unicodes = hb_set_create();
  hb_face_collect_unicodes(f->face, unicodes);
  hb_codepoint_t u = HB_SET_VALUE_INVALID;
  while (hb_set_next(unicodes, &u)) {
    const unsigned g = GlyphOfUnicode(f, u);
    if (g != 0) result.emplace(g, u);
  }
  hb_set_destroy(unicodes);
  return result;
}

// A ToUnicode CMap of bfchar lines "<glyph> <UTF-16BE>", 100 to a block.
std::string ToUnicodeCMap(HostPDEFont* f, const std::set<unsigned>& glyphs) {
  const auto unicodes = GlyphUnicodes(f);
  std::vector<std::pair<unsigned, hb_codepoint_t>> pairs;
  for (unsigned g : glyphs) {
    auto it = unicodes.find(g);
    if (it != unicodes.end()) pairs.emplace_back(g, it->second);
  }
  std::string s =
      "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
      "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
      "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
      "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
  for (size_t i = 0; i < pairs.size(); i += 100) {
    const size_t n = std::min<size_t>(100, pairs.size() - i);
    s += std::to_string(n) + " beginbfchar\n";
    for (size_t k = i; k < i + n; ++k) {
      const hb_codepoint_t u = pairs[k].second;
      std::string target =
          u < 0x10000 ? Hex4(u) : Hex4(0xD800 + ((u - 0x10000) >> 10)) + Hex4(0xDC00 + ((u - 0x10000) & 0x3FF));
      s += "<" + Hex4(pairs[k].first) + "> <" + target + ">\n";
    }
    s += "endbfchar\n";
  }
  s += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
  return s;
}

// A ToUnicode CMap of a simple font: each code 32 to 255 of its encoding.
std::string SimpleToUnicodeCMap(HostPDEFont* f) {
  const auto& table = EncodingTable(f->encoding);
  std::string s =
      "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
      "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
      "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
      "1 begincodespacerange\n<00> <FF>\nendcodespacerange\n";
  for (int start = 32; start < 256; start += 100) {
    const int end = std::min(256, start + 100);
    s += std::to_string(end - start) + " beginbfchar\n";
    for (int code = start; code < end; ++code) {
      char line[32];
      std::snprintf(line, sizeof line, "<%02X> <%04X>\n", code, table[code] & 0xFFFF);
      s += line;
    }
    s += "endbfchar\n";
  }
  return s + "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
}

// A W array of the glyphs: runs of consecutive glyphs as "first [w ...]".
QPDFObjectHandle WidthArray(HostPDEFont* f, const std::set<unsigned>& glyphs) {
  QPDFObjectHandle w = QPDFObjectHandle::newArray();
  QPDFObjectHandle run;
  long previous = -2;
  for (unsigned g : glyphs) {
    if (static_cast<long>(g) != previous + 1) {
      w.appendItem(QPDFObjectHandle::newInteger(g));
      run = QPDFObjectHandle::newArray();
      w.appendItem(run);
      run = w.getArrayItem(w.getArrayNItems() - 1);
    }
    run.appendItem(QPDFObjectHandle::newInteger(GlyphWidth(f, g)));
    previous = g;
  }
  return w;
}

int ReadInt16(const char* data, unsigned length, unsigned offset) {
  if (offset + 2 > length) return 0;
  return static_cast<int16_t>((static_cast<unsigned char>(data[offset]) << 8) |
                              static_cast<unsigned char>(data[offset + 1]));
}

long Scaled(HostPDEFont* f, long units) { return std::lround(units * 1000.0 / f->upem); }

QPDFObjectHandle NewDescriptor(QPDF& q, HostPDEFont* f) {
  hb_blob_t* head = hb_face_reference_table(f->face, HB_TAG('h', 'e', 'a', 'd'));
  unsigned length = 0;
  const char* data = hb_blob_get_data(head, &length);
  const long bbox[4] = {Scaled(f, ReadInt16(data, length, 36)), Scaled(f, ReadInt16(data, length, 38)),
                        Scaled(f, ReadInt16(data, length, 40)), Scaled(f, ReadInt16(data, length, 42))};
  hb_blob_destroy(head);
  hb_position_t ascent = 0, descent = 0, capHeight = 0;
  hb_ot_metrics_get_position(f->font, HB_OT_METRICS_TAG_HORIZONTAL_ASCENDER, &ascent);
  hb_ot_metrics_get_position(f->font, HB_OT_METRICS_TAG_HORIZONTAL_DESCENDER, &descent);
  if (!hb_ot_metrics_get_position(f->font, HB_OT_METRICS_TAG_CAP_HEIGHT, &capHeight)) capHeight = ascent;
  QPDFObjectHandle d = QPDFObjectHandle::newDictionary();
  d.replaceKey("/Type", QPDFObjectHandle::newName("/FontDescriptor"));
  d.replaceKey("/FontName", QPDFObjectHandle::newName("/" + f->sys->psName));
  const PDSysFontAttrs& attrs = SysFontAttrs(f->sys);
  d.replaceKey("/Flags", QPDFObjectHandle::newInteger(f->encoding == FontEncoding::GlyphIds ? 4 : attrs.flags));
  QPDFObjectHandle box = QPDFObjectHandle::newArray();
  for (long v : bbox) box.appendItem(QPDFObjectHandle::newInteger(v));
  d.replaceKey("/FontBBox", box);
  d.replaceKey("/ItalicAngle", QPDFObjectHandle::newInteger(0));
  d.replaceKey("/Ascent", QPDFObjectHandle::newInteger(Scaled(f, ascent)));
  d.replaceKey("/Descent", QPDFObjectHandle::newInteger(Scaled(f, descent)));
  d.replaceKey("/CapHeight", QPDFObjectHandle::newInteger(Scaled(f, capHeight)));
  d.replaceKey("/StemV", QPDFObjectHandle::newInteger(80));
  return q.makeIndirectObject(d);
}

QPDFObjectHandle NewFontDict(QPDF& q, HostPDEFont* f) {
  const std::string baseFont = "/" + f->sys->psName;
  QPDFObjectHandle descriptor = NewDescriptor(q, f);
  QPDFObjectHandle font = QPDFObjectHandle::newDictionary();
  font.replaceKey("/Type", QPDFObjectHandle::newName("/Font"));
  font.replaceKey("/BaseFont", QPDFObjectHandle::newName(baseFont));
  if (f->encoding == FontEncoding::GlyphIds) {
    QPDFObjectHandle cid = QPDFObjectHandle::newDictionary();
    cid.replaceKey("/Type", QPDFObjectHandle::newName("/Font"));
    cid.replaceKey("/Subtype", QPDFObjectHandle::newName(f->cff ? "/CIDFontType0" : "/CIDFontType2"));
    cid.replaceKey("/BaseFont", QPDFObjectHandle::newName(baseFont));
    QPDFObjectHandle info = QPDFObjectHandle::newDictionary();
    info.replaceKey("/Registry", QPDFObjectHandle::newString("Adobe"));
    info.replaceKey("/Ordering", QPDFObjectHandle::newString("Identity"));
    info.replaceKey("/Supplement", QPDFObjectHandle::newInteger(0));
    cid.replaceKey("/CIDSystemInfo", info);
    cid.replaceKey("/FontDescriptor", descriptor);
    cid.replaceKey("/DW", QPDFObjectHandle::newInteger(1000));
    std::set<unsigned> glyphs;
    if (f->flags & kPDEFontCreateAllWidths)
      for (unsigned g = 0; g < f->glyphCount; ++g) glyphs.insert(g);
    cid.replaceKey("/W", WidthArray(f, glyphs));
    if (!f->cff) cid.replaceKey("/CIDToGIDMap", QPDFObjectHandle::newName("/Identity"));
    font.replaceKey("/Subtype", QPDFObjectHandle::newName("/Type0"));
    font.replaceKey("/Encoding", QPDFObjectHandle::newName("/Identity-H"));
    QPDFObjectHandle descendants = QPDFObjectHandle::newArray();
    descendants.appendItem(q.makeIndirectObject(cid));
    font.replaceKey("/DescendantFonts", descendants);
  } else {
    font.replaceKey("/Subtype", QPDFObjectHandle::newName("/TrueType"));
    font.replaceKey("/Encoding", QPDFObjectHandle::newName(f->encoding == FontEncoding::WinAnsi ? "/WinAnsiEncoding"
                                                                                                : "/MacRomanEncoding"));
    font.replaceKey("/FirstChar", QPDFObjectHandle::newInteger(32));
    font.replaceKey("/LastChar", QPDFObjectHandle::newInteger(255));
    const auto& table = EncodingTable(f->encoding);
    QPDFObjectHandle widths = QPDFObjectHandle::newArray();
    for (int code = 32; code < 256; ++code)
      widths.appendItem(QPDFObjectHandle::newInteger(GlyphWidth(f, GlyphOfUnicode(f, table[code]))));
    font.replaceKey("/Widths", widths);
    font.replaceKey("/FontDescriptor", descriptor);
  }
  return q.makeIndirectObject(font);
}

// Six capital letters that name a subset, from the glyphs it holds.
std::string SubsetTag(const std::set<unsigned>& glyphs, const std::string& name) {
  uint32_t h = 2166136261u;
  auto mix = [&h](unsigned v) { h = (h ^ v) * 16777619u; };
  for (char c : name) mix(static_cast<unsigned char>(c));
  for (unsigned g : glyphs) mix(g);
  std::string tag;
  for (int i = 0; i < 6; ++i) {
    tag += static_cast<char>('A' + h % 26);
    h /= 26;
    if (i == 2) h ^= h >> 7, h *= 2654435761u;
  }
  return tag;
}

// The bytes of a face: the whole font file, or for CFF outlines the CFF data.
std::string FaceBytes(hb_face_t* face, bool cff) {
  unsigned length = 0;
  hb_blob_t* blob = cff ? hb_face_reference_table(face, HB_TAG('C', 'F', 'F', ' ')) : hb_face_reference_blob(face);
  const char* data = hb_blob_get_data(blob, &length);
  std::string bytes(data ? data : "", length);
  hb_blob_destroy(blob);
  return bytes;
}

// The font file to embed: the whole file, or the used glyphs cut out of it
// with their numbers kept; for CFF outlines only the CFF data.
std::string FontFileBytes(HostPDEFont* f) {
  if (!(f->flags & kPDEFontWillSubset)) {
    std::string bytes = FaceBytes(f->face, f->cff);
    if (bytes.empty()) RaiseHost(ErrSysPDFEdit, pdeErrCannotReadFont);
    return bytes;
  }
  hb_subset_input_t* input = hb_subset_input_create_or_fail();
  if (input == nullptr) RaiseHost(ErrSysNone, genErrNoMemory);
  hb_set_t* glyphs = hb_subset_input_glyph_set(input);
  hb_set_add(glyphs, 0);
  for (unsigned g : f->usedGlyphs) hb_set_add(glyphs, g);
  hb_set_t* unicodes = hb_subset_input_unicode_set(input);
  for (hb_codepoint_t u : f->usedUnicodes) hb_set_add(unicodes, u);
  hb_subset_input_set_flags(input, HB_SUBSET_FLAGS_RETAIN_GIDS);
  hb_face_t* subset = hb_subset_or_fail(f->face, input);
  hb_subset_input_destroy(input);
  if (subset == nullptr) RaiseHost(ErrSysPDFEdit, pdeErrSubsetFailed);
  std::string bytes = FaceBytes(subset, f->cff);
  hb_face_destroy(subset);
  if (bytes.empty()) RaiseHost(ErrSysPDFEdit, pdeErrSubsetFailed);
  return bytes;
}

// True when the font's CFF outlines select each glyph by its own number: a
// font that is not CID-keyed, or a CID-keyed one whose CIDs equal its glyph
// numbers (the two-byte codes written are glyph numbers, which a CID-keyed
// CFF font reads as CIDs).
bool CffCodesAreGlyphNumbers(const std::string& path, int faceIndex, unsigned glyphCount) {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  bool same = false;
  if (FT_Init_FreeType(&library) == 0 && FT_New_Face(library, path.c_str(), faceIndex, &face) == 0) {
    FT_Bool cidKeyed = 0;
    same = true;
    if (FT_Get_CID_Is_Internally_CID_Keyed(face, &cidKeyed) == 0 && cidKeyed) {
      for (unsigned g = 0; g < glyphCount && same; ++g) {
        FT_UInt cid = 0;
        same = FT_Get_CID_From_Glyph_Index(face, g, &cid) == 0 && cid == g;
      }
    }
  }
  if (face) FT_Done_Face(face);
  if (library) FT_Done_FreeType(library);
  return same;
}

DocFont& DocFontOf(HostPDEFont* f, _t_CosDoc* doc) {
  auto it = f->docs.find(doc->serial);
  if (it != f->docs.end() && CosDocBySerial(doc->serial) == doc && CosObjGetType(it->second.dict) == CosDict)
    return it->second;
  QPDFObjectHandle dict = GuardQpdf(ErrSysPDFEdit, pdeErrCannotReadFont, [&] { return NewFontDict(*doc->qpdf, f); });
  CosMarkDirty(doc);
  DocFont& entry = f->docs[doc->serial];
  entry = DocFont{CosWrap(doc, dict, false), false};
  return entry;
}

}  // namespace

PDEObject RegisterPDEObject(std::unique_ptr<_t_PDEObject> obj) {
  _t_PDEObject* p = obj.release();
  LiveObjects().insert(p);
  return p;
}

_t_PDEObject* CheckPDEObject(PDEObject obj, _t_PDEObject::Kind kind) {
  if (obj == nullptr || LiveObjects().count(obj) == 0) RaiseHost(ErrSysNone, genErrBadParm);
  if (obj->kind != kind) RaiseHost(ErrSysPDFEdit, pdeErrWrongObject);
  return obj;
}

void RetainPDEObject(PDEObject obj) {
  if (obj == nullptr || LiveObjects().count(obj) == 0) RaiseHost(ErrSysNone, genErrBadParm);
  ++obj->refs;
}

void PDEFontMarkUsed(PDEFont font, const ASUns8* codes, ASInt32 length) {
  HostPDEFont* f = CheckFont(font);
  ForEachCode(f, codes, length, [f](unsigned gid, hb_codepoint_t u) {
    f->usedGlyphs.insert(gid);
    if (u != 0) f->usedUnicodes.insert(u);
  });
}

void PDERelease(PDEObject obj) {
  if (obj == nullptr) return;
  if (LiveObjects().count(obj) == 0) RaiseHost(ErrSysNone, genErrBadParm);
  if (--obj->refs > 0) return;
  LiveObjects().erase(obj);
  delete obj;
}

PDEFont PDEFontCreateFromSysFont(PDSysFont sysFont, ASUns32 flags) {
  _t_PDSysFont* sys = CheckSysFont(sysFont);
  const PDSysFontAttrs& attrs = SysFontAttrs(sys);
  if ((flags & kPDEFontCreateEmbedded) && attrs.protection == 1) RaiseHost(ErrSysPDFEdit, pdeErrEmbeddingForbidden);
  auto f = std::make_unique<HostPDEFont>();
  f->sys = sys;
  f->flags = flags;
  f->encoding = (flags & kPDEFontEncodeByGID)                            ? FontEncoding::GlyphIds
                : attrs.encoding == ASAtomFromString("MacRomanEncoding") ? FontEncoding::MacRoman
                                                                         : FontEncoding::WinAnsi;
  f->blob = hb_blob_create_from_file_or_fail(sys->path.c_str());
  if (f->blob == nullptr) RaiseHost(ErrSysPDFEdit, pdeErrCannotReadFont);
  f->face = hb_face_create(f->blob, sys->faceIndex);
  f->glyphCount = hb_face_get_glyph_count(f->face);
  f->upem = hb_face_get_upem(f->face);
  if (f->glyphCount == 0 || f->upem == 0) RaiseHost(ErrSysPDFEdit, pdeErrCannotReadFont);
  auto hasTable = [&f](hb_tag_t tag) {
    hb_blob_t* table = hb_face_reference_table(f->face, tag);
    const bool present = hb_blob_get_length(table) > 0;
    hb_blob_destroy(table);
    return present;
  };
  f->cff = !hasTable(HB_TAG('g', 'l', 'y', 'f')) && hasTable(HB_TAG('C', 'F', 'F', ' '));
  // A simple font is written as a TrueType font: CFF outlines go by glyph number only.
  if (f->cff && f->encoding != FontEncoding::GlyphIds) RaiseHost(ErrSysPDFEdit, pdeErrCannotReadFont);
  if (f->cff && !CffCodesAreGlyphNumbers(sys->path, sys->faceIndex, f->glyphCount))
    RaiseHost(ErrSysPDFEdit, pdeErrCannotReadFont);
  f->font = hb_font_create(f->face);
  hb_font_set_scale(f->font, static_cast<int>(f->upem), static_cast<int>(f->upem));
  return RegisterPDEObject(std::move(f));
}

ASInt32 PDEFontSumWidths(PDEFont font, const ASUns8* codes, ASInt32 length) {
  HostPDEFont* f = CheckFont(font);
  long sum = 0;
  ForEachCode(f, codes, length, [f, &sum](unsigned gid, hb_codepoint_t u) {
    sum += GlyphWidth(f, gid);
    f->usedGlyphs.insert(gid);
    if (u != 0) f->usedUnicodes.insert(u);
  });
  return static_cast<ASInt32>(std::clamp<long>(sum, INT32_MIN, INT32_MAX));
}

CosObj PDEFontGetCosObj(PDEFont font, CosDoc cosDoc) {
  HostPDEFont* f = CheckFont(font);
  return DocFontOf(f, CheckCosDoc(cosDoc)).dict;
}

void PDEFontEmbedNow(PDEFont font, CosDoc cosDoc) {
  HostPDEFont* f = CheckFont(font);
  _t_CosDoc* doc = CheckCosDoc(cosDoc);
  if (SysFontAttrs(f->sys).protection == 1) RaiseHost(ErrSysPDFEdit, pdeErrEmbeddingForbidden);
  DocFont& entry = DocFontOf(f, doc);
  if (entry.embedded) return;
  const std::string bytes = FontFileBytes(f);
  GuardQpdf(ErrSysPDFEdit, pdeErrSubsetFailed, [&] {
    QPDF& q = *doc->qpdf;
    QPDFObjectHandle dict = CosHandle(entry.dict);
    const bool subset = (f->flags & kPDEFontWillSubset) != 0;
    std::set<unsigned> glyphs = f->usedGlyphs;
    glyphs.insert(0);
    if (!subset)
      for (unsigned g = 0; g < f->glyphCount; ++g) glyphs.insert(g);
    const std::string name = "/" + (subset ? SubsetTag(glyphs, f->sys->psName) + "+" : "") + f->sys->psName;
    QPDFObjectHandle fontFile = QPDFObjectHandle::newStream(&q, bytes);
    if (f->cff) fontFile.getDict().replaceKey("/Subtype", QPDFObjectHandle::newName("/CIDFontType0C"));
    else fontFile.getDict().replaceKey("/Length1", QPDFObjectHandle::newInteger(static_cast<long long>(bytes.size())));
    QPDFObjectHandle target = dict;
    dict.replaceKey("/BaseFont", QPDFObjectHandle::newName(name));
    if (f->encoding == FontEncoding::GlyphIds) {
      target = dict.getKey("/DescendantFonts").getArrayItem(0);
      target.replaceKey("/BaseFont", QPDFObjectHandle::newName(name));
      if (!(f->flags & kPDEFontCreateAllWidths)) target.replaceKey("/W", WidthArray(f, glyphs));
      if (f->flags & kPDEFontCreateToUnicode)
        dict.replaceKey("/ToUnicode", QPDFObjectHandle::newStream(&q, ToUnicodeCMap(f, glyphs)));
    } else if (f->flags & kPDEFontCreateEmbedded) {
      dict.replaceKey("/ToUnicode", QPDFObjectHandle::newStream(&q, SimpleToUnicodeCMap(f)));
    }
    QPDFObjectHandle descriptor = target.getKey("/FontDescriptor");
    descriptor.replaceKey("/FontName", QPDFObjectHandle::newName(name));
    descriptor.replaceKey(f->cff ? "/FontFile3" : "/FontFile2", fontFile);
  });
  CosMarkDirty(doc);
  entry.embedded = true;
}

}  // namespace zvhost
