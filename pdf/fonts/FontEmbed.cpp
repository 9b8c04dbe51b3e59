// System fonts and embedded-font records (see FontEmbed.h).
//
// A record is made in two ways. Deferred (a dialog probe, the text not yet
// known): a CID font by glyph number when the font has the digits, else a
// simple font. Otherwise from the text: a simple font in the font's own
// single-byte encoding when the text fits it without loss, else a CID font
// whose codes are glyph numbers. The host marks the glyphs that measuring
// and adding text use, so finalising embeds only those.
#include "pdf/fonts/FontEmbed.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/glue/Holders.h"
#include "core/glue/HostGlue.h"
#include "host/api/HostCalls.h"
#include "core/messages/MessageOutput.h"
#include "core/messages/MessageTable.h"
#include "core/text/SingleByte.h"
#include "core/text/Utf16.h"
#include "core/text/Utf8.h"
#include "pdf/fonts/BaseFonts.h"
#include "pdf/fonts/FontLists.h"
#include "pdf/fonts/TextShaping.h"

// The glyph information of a font: the Unicode value of each glyph number,
// read from the ToUnicode map of the whole font embedded into a scratch
// document. Built once per font name and kept for the process.
struct SFontGlyphInfo {
  // The lookup key, kept exactly as the caller passed it, so a semicolon list and one of its
  // elements get separate entries.
  std::string name;
  // Stays false when the font could not be read or has no ToUnicode map. The entry is kept all the
  // same, so the costly reading is not repeated for that name.
  bool hasTable = false;
  // A zero means that the glyph has no character in the map. Slot 0 belongs to the missing glyph
  // and is not searched.
  std::vector<ASUns16> unicodes;  // by glyph number
  SFontGlyphInfo* next = nullptr;
};

namespace {

// Both warnings of DestroyFontEmbedInfo test and set this handle, so a document that got one of
// them does not get the other right after it.
PDDoc warnedPDDoc = nullptr;  // the last document warned of a failed embedding

void CopyCut(char* out, size_t size, const std::string& text) {
  if (out != nullptr && size > 0) UTF8CopyTerm(out, size, text.c_str());
}

// Looks up one exact name, with no semicolon lists; FindPDSysFontByName splits those first. An
// empty name answers null without asking the host.
PDSysFont FindOne(const std::string& name) {
  if (name.empty()) return nullptr;
  PDSysFontAttrs attrs;
  attrs.name = ASAtomFromString(name.c_str());
  return PDFindSysFont(&attrs, sizeof attrs, 0);
}

// A null atom or one without text becomes the empty string, so the callers can compare and join
// names without checks.
std::string AtomText(ASAtom atom) {
  const char* t = atom == ASAtomNull ? nullptr : ASAtomGetString(atom);
  return t ? t : "";
}

std::string Utf8Of(ASUns32 cp) {
  char buffer[8] = {0};
  const int n = UnicodeOrdinalToUTF8(cp, buffer);
  return std::string(buffer, n > 0 ? static_cast<size_t>(n) : 0);
}

// At least four digits: 0x41 gives "0041" and 0x1F600 gives "1F600". A UTF-16 unit gives exactly
// four, which the ToUnicode pairs rely on.
std::string Hex(ASUns32 v) {
  char text[16];
  std::snprintf(text, sizeof text, "%04X", v);
  return text;
}

// The refusal of one character by a font: the character, and for a
// right-to-left one its script, which the font cannot lay out.
std::string CannotSetMessage(ASUns32 cp, const char* fontName) {
  const std::string one = Utf8Of(cp);
  const std::string script = TextRightToLeftScriptName(one.c_str());
  if (!script.empty())
    return FormatSystemMessage("font.cannot.set.script", {script.c_str(), fontName, one.c_str(), Hex(cp).c_str()});
  return FormatSystemMessage("font.cannot.set.char", {one.c_str(), Hex(cp).c_str(), fontName});
}

// The host error of a failed call, as a result.
template <class F>
bool HostCallSucceeds(F f) {
  // Only host errors are turned into false; other exceptions pass through. A variable that the
  // call should have set keeps its earlier value, which is why callers set their font to null
  // beforehand.
  try {
    f();
    return true;
  } catch (const HostException&) {
    return false;
  }
}

// Newest entry first. The chain owns its entries and hands out plain pointers to them, so an entry
// must not be removed while a caller may still hold it.
SFontGlyphInfo* gFontGlyphInfoChain = nullptr;
// One scratch document serves the reading of every font; it is made at the first need and stays
// open for the next font.
PDDoc gFontGlyphInfoPDDoc = nullptr;

// Feeds a ToUnicode stream's bytes through the scanner of its bfchar lines.
void ScanToUnicode(const std::string& data, std::vector<ASUns16>& table) {
  // States 0 to 2 look for the letters "bfc"; 3 waits for the source code, 4 reads it, 5 waits for
  // the target, 6 reads it and 7 skips the rest of the line. A line "<0024> <0041>" thus sets
  // table[0x24] to 0x41. After the first "bfc" the scan does not return to state 0: lines without
  // "<" simply leave it in state 3.
  int state = 0;
  unsigned source = 0, target = 0;
  auto hexValue = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  for (char c : data) {
    const bool lineEnd = c == '\n' || c == '\r';
    switch (state) {
      case 0:
        if (c == 'b') state = 1;
        break;
      // A second "b" keeps the scan in state 1 rather than starting over, so the match is still
      // found in "bbfc".
      case 1: state = c == 'f' ? 2 : (c == 'b' ? 1 : 0); break;
      case 2: state = c == 'c' ? 3 : (c == 'b' ? 1 : 0); break;
      case 3:
        if (c == '<') {
          source = 0;
          state = 4;
        }
        break;
      case 4:
        // Digits shift in from the right: "0024" builds up to 0x24. A character that is neither a
        // digit, ">" nor a line end stops the whole scan; the pairs stored so far remain.
        if (hexValue(c) >= 0) source = (source << 4) | static_cast<unsigned>(hexValue(c));
        else if (c == '>') state = 5;
        else if (lineEnd) state = 3;
        else return;  // state 8: scanning ends
        break;
      case 5:
        if (c == '<') {
          target = 0;
          state = 6;
        } else if (lineEnd) state = 3;
        break;
      case 6:
        if (hexValue(c) >= 0) target = (target << 4) | static_cast<unsigned>(hexValue(c));
        else if (c == '>') {
          // The source code comes from the stream, not from this program, so it is checked against
          // the table size; a code above the highest glyph is dropped.
          if (source < table.size()) table[source] = static_cast<ASUns16>(target & 0xFFFF);
          state = 7;
        } else state = lineEnd ? 3 : 7;
        break;
      case 7:
        if (lineEnd) state = 3;
        break;
    }
  }
}

std::string ReadStreamData(CosObj stream) {
  std::string data;
  // Opened filtered, so the bytes arrive decoded and can be scanned as text even when the stream
  // is compressed.
  ASStm stm = CosStreamOpenStm(stream, cosOpenFiltered);
  char buffer[4096];
  for (;;) {
    const ASTArraySize n = ASStmRead(buffer, 1, sizeof buffer, stm);
    if (n == 0) break;
    data.append(buffer, n);
  }
  ASStmClose(stm);
  return data;
}

}  // namespace

// Answers -1 for a font that is not a Type0 dictionary and for an absent or too short array, so
// the caller can take the larger of two answers without checking either.
ASInt32 Type0FontGetHighestGIDFromWidthTable(CosObj font, ASAtom arrayKey) {
  if (CosObjGetType(font) != CosDict) return -1;
  CosObj subtype = CosDictGet(font, ASAtomFromString("Subtype"));
  if (CosObjGetType(subtype) != CosName || CosNameValue(subtype) != ASAtomFromString("Type0")) return -1;
  CosObj descendants = CosDictGet(font, ASAtomFromString("DescendantFonts"));
  if (CosObjGetType(descendants) != CosArray) return -1;
  CosObj widths = CosDictGet(CosArrayGet(descendants, 0), arrayKey);
  if (CosObjGetType(widths) != CosArray || CosArrayLength(widths) < 2) return -1;
  const ASTArraySize n = CosArrayLength(widths);
  // Only the last entry of the array is looked at, which takes the entries to be in rising order
  // of glyph number.
  CosObj last = CosArrayGet(widths, n - 1), before = CosArrayGet(widths, n - 2);
  if (CosObjGetType(before) != CosInteger) return -1;
  // An entry of the form "first [widths]": with 3 [500 600 700] at the end the highest number is 3
  // + 3 - 1 = 5.
  if (CosObjGetType(last) == CosArray) return CosIntegerValue(before) + static_cast<ASInt32>(CosArrayLength(last)) - 1;
  // An entry of the form "first last width": with 10 20 500 at the end the element before the
  // width is 20, the highest number.
  return CosIntegerValue(before);
}

// Gets the font's dictionary by a detour: it sets the codes in a page content that is never put on
// a page, has the host write that content with its resources, and takes the font from them.
// Answers false, with a null object or whatever was found, when that is no dictionary. Host errors
// pass on, so the callers in this file wrap the call.
bool GenerateFontResourceFromPDEFont(CosDoc cosDoc, PDEFont font, bool embedNow, const unsigned char* codes,
                                     long length, CosObj* out) {
  *out = CosNewNull();
  PDEContent content = PDEContentCreate();
  // Releases the object on every way out, including a host error in the middle.
  struct Release {
    PDEObject o;
    ~Release() { PDERelease(o); }
  } releaseContent{content};
  {
    PDEText run = PDETextCreate();
    Release releaseRun{run};
    PDEColorSpace gray = PDEColorSpaceCreateFromName(ASAtomFromString("DeviceGray"));
    Release releaseGray{gray};
    // Adding the codes is what marks their glyphs as used; the gray colour space and the default
    // state are there only because a run needs them.
    PDETextAdd(run, 0, codes, static_cast<ASInt32>(length), font, gray, fixedOne, nullptr);
    PDEContentAddElem(content, -1, run);
  }
  // Must come after the run was added: embedding takes in the glyphs marked by then.
  if (embedNow) PDEFontEmbedNow(font, cosDoc);
  CosObj contents, resources;
  PDEContentToCosObj(content, 0, cosDoc, &contents, &resources);
  CosObj fonts = CosDictGet(resources, ASAtomFromString("Font"));
  // The content has a single run, so its font is expected under the one name F0.
  if (CosObjGetType(fonts) == CosDict) *out = CosDictGet(fonts, ASAtomFromString("F0"));
  // Only the written content is thrown away; the resources stay, since the answer was taken from
  // them.
  CosObjDestroy(contents);
  return CosObjGetType(*out) == CosDict;
}

// A null name matches nothing, not even an entry made for a null name, which is stored under the
// empty string.
SFontGlyphInfo* FindFontGlpyhInfoForFontName(const char* name) {
  for (SFontGlyphInfo* g = gFontGlyphInfoChain; g; g = g->next)
    if (name && g->name == name) return g;
  return nullptr;
}

// Each early return goes through keep(), so a font that fails here still gets an entry, without a
// table. It does not look for an existing entry: go through GlyphInfoFor, which searches first.
SFontGlyphInfo* AddFontGlpyhInfoForFontName(const char* name) {
  auto entry = std::make_unique<SFontGlyphInfo>();
  entry->name = name ? name : "";
  // Moves the entry from the local owner into the chain. Call it once and as the last step,
  // because "entry" is null afterwards.
  auto keep = [&entry]() {
    entry->next = gFontGlyphInfoChain;
    gFontGlyphInfoChain = entry.release();
    return gFontGlyphInfoChain;
  };
  if (gFontGlyphInfoPDDoc == nullptr) gFontGlyphInfoPDDoc = PDDocCreate();
  PDSysFont sysFont = FindPDSysFontByName(name, nullptr, 0);
  if (sysFont == nullptr) return keep();
  PDSysFontAttrs attrs;
  PDSysFontGetAttrs(sysFont, &attrs, sizeof attrs);
  // A protected font may not be embedded, and NewFontEmbedInfo turns down both kinds as well, so
  // no table is tried for them.
  if (attrs.protection == 1 || attrs.type == ASAtomFromString("MMType1")) return keep();
  PDEFont font = nullptr;
  if (!HostCallSucceeds([&] { font = PDEFontCreateFromSysFont(sysFont, 201); })) return keep();
  struct Release {
    PDEFont f;
    ~Release() { PDERelease(f); }
  } release{font};
  CosDoc cosDoc = PDDocGetCosDoc(gFontGlyphInfoPDDoc);
  CosObj dict = PDEFontGetCosObj(font, cosDoc);
  // A missing array answers -1 and loses to the other one. If both are missing, the check below
  // ends the attempt.
  const ASInt32 highest = std::max(Type0FontGetHighestGIDFromWidthTable(dict, ASAtomFromString("W")),
                                   Type0FontGetHighestGIDFromWidthTable(dict, ASAtomFromString("W2")));
  if (highest < 1) return keep();
  // Two bytes for each glyph from 1 on, high byte first. Glyph 0x0123 (291) lands at index 2 * 290
  // = 580 as 01 23.
  std::vector<unsigned char> codes(2 * static_cast<size_t>(highest));
  for (ASInt32 g = 1; g <= highest; ++g) {
    codes[2 * (g - 1)] = static_cast<unsigned char>(g >> 8);
    codes[2 * (g - 1) + 1] = static_cast<unsigned char>(g & 0xFF);
  }
  CosObj resource;
  // Setting each glyph once makes the host treat the whole font as used, so that the ToUnicode map
  // it writes covers the whole range and not just some text.
  if (!HostCallSucceeds([&] {
        GenerateFontResourceFromPDEFont(cosDoc, font, true, codes.data(), static_cast<long>(codes.size()), &resource);
      }) ||
      CosObjGetType(resource) != CosDict)
    return keep();
  CosObj encoding = CosDictGet(resource, ASAtomFromString("Encoding"));
  if (CosObjGetType(encoding) == CosDict) CosDictRemove(encoding, ASAtomFromString("Differences"));
  CosObj toUnicode = CosDictGet(resource, ASAtomFromString("ToUnicode"));
  if (CosObjGetType(toUnicode) == CosStream) {
    // One more than the highest number, so that a glyph number is itself the index.
    entry->unicodes.assign(static_cast<size_t>(highest) + 1, 0);
    ScanToUnicode(ReadStreamData(toUnicode), entry->unicodes);
    // Set even when the map yielded no pair; every character then counts as missing, which is a
    // different answer from having no table.
    entry->hasTable = true;
  }
  return keep();
}

namespace {

// Never answers null, so the callers read hasTable without a check. The first call for a name may
// be slow, as it embeds a whole font.
SFontGlyphInfo* GlyphInfoFor(const char* name) {
  SFontGlyphInfo* g = FindFontGlpyhInfoForFontName(name);
  return g ? g : AddFontGlpyhInfoForFontName(name);
}

// The glyph number of a unit in the table: 1 or more, not for U+FFFD; 0 when absent.
unsigned GlyphOfUnit(const SFontGlyphInfo* g, ASUns16 unit) {
  // Starts at 1 because glyph 0 is the missing glyph. When several glyphs carry the same unit, the
  // lowest number wins.
  for (size_t i = 1; i < g->unicodes.size(); ++i)
    if (g->unicodes[i] == unit && unit != 0xFFFD) return static_cast<unsigned>(i);
  return 0;
}

std::vector<ASUns16> Units(const char* text) {
  // The two extra units leave room for the terminating zero, also for an empty text.
  std::vector<ASUns16> units(static_cast<size_t>(UTF8ToUCS2BytesNeededTerm(text ? text : "") / 2 + 2), 0);
  UTF8ToPlatformUnicodeTerm(text ? text : "", units.data(), static_cast<long>(units.size() * 2), '?');
  // Cuts at the first zero unit. GlyphOfUnit is therefore never asked for 0, the value that
  // unmapped glyphs have in the table.
  units.resize(static_cast<size_t>(CountCharactersTo16BitZero(units.data())));
  return units;
}

}  // namespace

bool FontGlyphInfoCanDisplayUtf8String(const char* fontName, const char* text, ASUns16* firstMissing,
                                       ASInt32* missingCount) {
  const SFontGlyphInfo* g = GlyphInfoFor(fontName);
  if (!g->hasTable) {
    // The negative count tells "no table for this font" apart from a number of missing units.
    if (missingCount) *missingCount = -4;
    return false;
  }
  ASInt32 missing = 0;
  for (ASUns16 unit : Units(text)) {
    if (GlyphOfUnit(g, unit) != 0) continue;
    // Counts each occurrence, so a missing letter that stands twice counts as 2. The unit is
    // reported for the first one only, and firstMissing is left untouched when nothing is missing.
    if (missing++ == 0 && firstMissing) *firstMissing = unit;
  }
  if (missingCount) *missingCount = missing;
  return missing == 0;
}

bool FontGlyphInfoGetGlyphIndexes(const char* fontName, const char* text, ASUns16* glyphs, ASInt32 maxGlyphs,
                                  ASInt32* noTable, ASInt32* count) {
  const SFontGlyphInfo* g = GlyphInfoFor(fontName);
  if (!g->hasTable) {
    // Only ever set, never cleared: the caller must start it at 0 to tell a font without a table
    // from a missing glyph.
    if (noTable) *noTable = 1;
    return false;
  }
  ASInt32 written = 0;
  bool all = true;
  for (ASUns16 unit : Units(text)) {
    const unsigned glyph = GlyphOfUnit(g, unit);
    // The loop goes on after a missing glyph and writes 0 in its place, so the caller still gets a
    // glyph number for every unit, along with the answer false.
    if (glyph == 0) all = false;
    // A full buffer answers false and leaves the count unset; the glyphs written so far stay in
    // the buffer.
    if (written >= maxGlyphs) return false;
    glyphs[written++] = static_cast<ASUns16>(glyph);
  }
  if (count) *count = written;
  return all;
}

// For a single name outName is filled whether or not the font is found. For a list it receives the
// element that matched or, failing that, the last one.
PDSysFont FindPDSysFontByName(const char* name, char* outName, size_t outSize) {
  const std::string all = name ? name : "";
  const size_t last = all.rfind(';');
  if (last == std::string::npos) {
    CopyCut(outName, outSize, all);
    return FindOne(all);
  }
  size_t start = 0;
  // Tries the elements before the last semicolon in order. With "A;B;C" the last semicolon is at
  // 3: the loop tries A at 0 and B at 2, then stops at 4, and C is left for the tail.
  while (start < last) {
    const size_t end = all.find(';', start);
    const std::string element = all.substr(start, end - start);
    if (PDSysFont f = FindOne(element)) {
      CopyCut(outName, outSize, element);
      return f;
    }
    start = end + 1;
  }
  const std::string tail = all.substr(last + 1);
  // A list that ends in a semicolon has no last element to try; outName stays as it was.
  if (tail.empty()) return nullptr;
  CopyCut(outName, outSize, tail);
  return FindOne(tail);
}

// Builds a list that FindPDSysFontByName can read back: the name that matched, then the host's
// name and the PostScript name where they differ. Matched "X" with host name "X" and PostScript
// name "X-Reg" gives "X;X-Reg". False means that no font was found or nothing would be added, and
// out is then untouched.
bool ExpandedFontName(const char* name, char* out, size_t outSize) {
  // As long as the whole list, so whichever element matches fits uncut.
  std::vector<char> matched(std::strlen(name ? name : "") + 1);
  PDSysFont font = FindPDSysFontByName(name, matched.data(), matched.size());
  if (font == nullptr) return false;
  PDSysFontAttrs attrs;
  PDSysFontGetAttrs(font, &attrs, sizeof attrs);
  const std::string m = matched.data(), n = AtomText(attrs.name), ps = AtomText(attrs.psName);
  if (n == m && ps == m) return false;
  std::string text = m;
  if (n != m) text += ";" + n;
  if (ps != m && ps != n) text += ";" + ps;
  CopyCut(out, outSize, text);
  return true;
}

bool FontCanDisplayUtf8String(const SPlatFontDesc* platFont, const char* fontName, const char* text,
                              ASUns16* firstMissing, ASInt32* missingCount) {
  // The same test as in FontGetGlyphIndexes. The two must stay alike, or a text could pass the
  // check by one source of glyphs and be mapped by the other.
  if (platFont != nullptr && !(PlatFontGetControlFlags() & 2))
    return PlatFontCanDisplayUtf8String(platFont, text, firstMissing, missingCount) == 1;
  return FontGlyphInfoCanDisplayUtf8String(fontName, text, firstMissing, missingCount);
}

bool FontGetGlyphIndexes(const SPlatFontDesc* platFont, const char* fontName, const char* text, ASUns16* glyphs,
                         ASInt32 maxGlyphs, ASInt32* noTable, ASInt32* count) {
  if (platFont != nullptr && !(PlatFontGetControlFlags() & 2))
    return PlatfontGetGlyphIndexes(platFont, text, glyphs, maxGlyphs, noTable, count) == 1;
  return FontGlyphInfoGetGlyphIndexes(fontName, text, glyphs, maxGlyphs, noTable, count);
}

ASInt32 ValidateCodeRange(const char* text) {
  const char* p = text ? text : "";
  while (*p) {
    const ASUns32 c = NextUTF8Ordinal(&p, 0xFFFD);
    // The mask catches the last two codes of every plane: both 0xFFFE and 0x1FFFF give 0xFFFE.
    const bool nonCharacter = (c >= 0xFDD0 && c <= 0xFDEF) || (c & 0xFFFE) == 0xFFFE;
    if (nonCharacter || (c >= 0xD800 && c < 0xE000) || c > 0x10FFFF) return static_cast<ASInt32>(c);
  }
  return -1;
}

// Works on the composed text, as FontEmbedInfoMapText does, so both judge the same characters.
// Answers -1 when the text can be set.
ASInt32 BaseFontFirstUnsettable(ASInt32 code, const char* text) {
  const std::string composed = TextComposed(text);
  const char* t = composed.c_str();
  if (code == kDefaultJapanese) {
    for (const char* p = t; *p;) {
      const ASUns32 c = NextUTF8Ordinal(&p, 0xFFFD);
      // The range check must stand first: cast to 16 bits, a larger code would be looked up as
      // some other character.
      if (c > 0xFFFF || !AdobeJapan1HasUnit(static_cast<ASUns16>(c))) return static_cast<ASInt32>(c);
    }
    return -1;
  }
  // Each text is written in Mac OS Roman when it fits without loss, else in WinAnsi.
  if (IsLosslessUTF8ToWinANSITerm(t) || IsLosslessUTF8ToMacRomanTerm(t)) return -1;
  // Reached when the whole text fits neither encoding. A character found in neither is reported at
  // once. Otherwise the text mixes characters of both: U+2264 is only in Mac OS Roman and U+0160
  // only in WinAnsi, so each fits alone but not together, and U+2264, the first one outside
  // WinAnsi, is reported.
  ASInt32 firstNotWinAnsi = -1;
  for (const char* p = t; *p;) {
    const char* start = p;
    const ASUns32 c = NextUTF8Ordinal(&p, 0xFFFD);
    const std::string one(start, static_cast<size_t>(p - start));
    const bool winAnsi = IsLosslessUTF8ToWinANSITerm(one.c_str()) != 0;
    if (!winAnsi && !IsLosslessUTF8ToMacRomanTerm(one.c_str())) return static_cast<ASInt32>(c);
    if (!winAnsi && firstNotWinAnsi < 0) firstNotWinAnsi = static_cast<ASInt32>(c);
  }
  return firstNotWinAnsi;
}

std::string BaseFontRefusalMessage(ASInt32 code, const char* text) {
  const ASInt32 c = BaseFontFirstUnsettable(code, text);
  // An empty message means that the text can be set; a caller need not run the check separately.
  if (c < 0) return {};
  const ASUns32 cp = static_cast<ASUns32>(c);
  return CannotSetMessage(cp, BaseFontUIStringFromCode(code, nullptr, 0)) +
         FontsHavingCharacterText(cp, TextComposed(text).c_str());
}

ASInt32 FontFirstMissingCharacter(const SPlatFontDesc* platFont, const char* fontName, const char* text) {
  for (const char* p = text ? text : ""; *p;) {
    const char* start = p;
    const ASUns32 c = NextUTF8Ordinal(&p, 0xFFFD);
    const std::string one(start, static_cast<size_t>(p - start));
    // Asks for one character at a time, so the answer is a whole code point, which the 16-bit
    // firstMissing of the display check cannot hold beyond U+FFFF.
    if (!FontCanDisplayUtf8String(platFont, fontName, one.c_str(), nullptr, nullptr)) return static_cast<ASInt32>(c);
  }
  return -1;
}

std::string FontsHavingCharacterText(ASUns32 codePoint, const char* text) {
  constexpr size_t kMostOffered = 6;
  std::vector<ASUns32> all;
  for (const char* p = text ? text : ""; *p;) {
    const ASUns32 c = NextUTF8Ordinal(&p, 0xFFFD);
    // Control characters are left out, since hardly a font has them and they would rule out every
    // candidate; repeats are dropped.
    if (c >= 0x20 && std::find(all.begin(), all.end(), c) == all.end()) all.push_back(c);
  }
  // Fonts that have all the characters of the text come first, then those that have just the
  // refused one. This order decides which names are shown when there are more than fit.
  std::vector<std::string> candidates = PlatFontNamesHavingCharacters(all);
  for (const std::string& name : PlatFontNamesHavingCharacters({codePoint}))
    if (std::find(candidates.begin(), candidates.end(), name) == candidates.end()) candidates.push_back(name);
  std::vector<std::string> offered;
  size_t more = 0;
  for (const std::string& name : candidates) {
    PDSysFont sysFont = FindOne(name);
    if (sysFont == nullptr) continue;  // not one the host offers
    PDSysFontAttrs attrs;
    PDSysFontGetAttrs(sysFont, &attrs, sizeof attrs);
    if (attrs.protection == 1) continue;
    // fontconfig's coverage is a summary: the font's own character map decides.
    char error[200] = "";
    PlatFontDescPtr desc(NewPlatFontDescFromSysFont(sysFont, error, sizeof error));
    if (!desc || PlatFontCanDisplayUtf8String(desc.get(), Utf8Of(codePoint).c_str(), nullptr, nullptr) != 1) continue;
    if (offered.size() < kMostOffered) offered.push_back(name);
    else ++more;
  }
  if (offered.empty()) return GetSystemMessage("font.offer.none");
  std::string names;
  for (const std::string& name : offered) names += (names.empty() ? "" : ", ") + name;
  // With eight usable fonts the message names six and counts 2 more.
  if (more > 0) names = FormatSystemMessage("font.offer.more", {names.c_str(), static_cast<int>(more)});
  return FormatSystemMessage("font.offer.some", {names.c_str()});
}

// Answers a record that the caller must end with DestroyFontEmbedInfo, or null with a message in
// error. The checks run from cheap to costly, and the host's font is created only after they pass.
// A record that is not deferred needs a document, since its font resource is written there.
SFontEmbedInfo* NewFontEmbedInfo(PDDoc doc, const char* fontName, const char* text, int ignored, bool deferred,
                                 char* error, size_t errorSize) {
  const std::string name = fontName ? fontName : "";
  const std::string composed = TextComposed(text);
  // From here on text points into the local string. A null text stays null and skips the check of
  // the code range.
  if (text != nullptr) text = composed.c_str();
  // Line breaks and other control characters are never drawn: the font need not have them.
  std::string drawn;
  // Dropping single bytes cannot split a character: in UTF-8 all bytes of a multi-byte character
  // are 0x80 or higher.
  for (const char* p = text ? text : ""; *p; ++p)
    if (static_cast<unsigned char>(*p) >= 0x20) drawn += *p;
  auto fail = [&](const std::string& message) {
    CopyCut(error, errorSize, message);
    return nullptr;
  };
  PDSysFont sysFont = FindPDSysFontByName(fontName, nullptr, 0);
  if (sysFont == nullptr) return fail(std::string(GetSystemMessage("font.cannot.find")) + name);
  PDSysFontAttrs attrs;
  PDSysFontGetAttrs(sysFont, &attrs, sizeof attrs);
  if (attrs.protection == 1) return fail(std::string(GetSystemMessage("font.cannot.embed.protected")) + name);
  if (text != nullptr) {
    const ASInt32 bad = ValidateCodeRange(text);
    if (bad != -1)
      return fail(FormatSystemMessage("font.unsupported.char", {Utf8Of(static_cast<ASUns32>(bad)).c_str(),
                                                                Hex(static_cast<ASUns32>(bad)).c_str()}) +
                  name + " ");
  }
  PlatFontDescPtr platFont(NewPlatFontDescFromSysFont(sysFont, error, errorSize));
  // The call above was given the error buffer itself, so no message is put together here.
  if (!platFont) return nullptr;

  // A simple font is a TrueType font; other outlines (CFF) are set as a CID font.
  const bool trueType = attrs.type == ASAtomFromString("TrueType");
  const bool macRoman = trueType && attrs.encoding == ASAtomFromString("MacRomanEncoding");
  const bool winAnsi = trueType && attrs.encoding == ASAtomFromString("WinAnsiEncoding");
  PDEFont font = nullptr;
  ASInt32 kind = 0;
  auto create = [&](ASUns32 flags) {
    return HostCallSucceeds([&] { font = PDEFontCreateFromSysFont(sysFont, flags); });
  };
  if (deferred) {
    kind = 2;
    if (!FontCanDisplayUtf8String(platFont.get(), fontName, "0123456789", nullptr, nullptr) || !create(75)) {
      if (!trueType) return fail(std::string(GetSystemMessage("font.cannot.pdefont")) + name);
      // A simple font in the font's own encoding, so mapped codes and the
      // host's font agree.
      kind = macRoman ? 1 : 0;
      create(3);
    }
  } else {
    const char* t = drawn.c_str();
    ASUns16 first = 0;
    ASInt32 missing = 0;
    if (!FontCanDisplayUtf8String(platFont.get(), fontName, t, &first, &missing)) {
      // The first missing value is a UTF-16 unit, which may be half of a character. This second
      // pass finds the whole one for the message; the unit serves only when the pass finds
      // nothing.
      const ASInt32 c = FontFirstMissingCharacter(platFont.get(), fontName, t);
      const ASUns32 shown = c >= 0 ? static_cast<ASUns32>(c) : first;
      return fail(FormatSystemMessage("font.cannot.show.chars", {missing, Utf8Of(shown).c_str(), Hex(shown).c_str()}) +
                  name + ". " + FontsHavingCharacterText(shown, t));
    }
    if (attrs.type == ASAtomFromString("MMType1")) return fail(std::string(GetSystemMessage("font.error.mm")) + name);
    // A font has one encoding, so at most one of the two simple branches can apply. A single
    // character outside it, such as a Greek alpha in a WinAnsi font, sends the whole text to the
    // CID branch.
    if (macRoman && IsLosslessUTF8ToMacRomanTerm(t)) {
      kind = 1;
      create(3);
    } else if (winAnsi && IsLosslessUTF8ToWinANSITerm(t)) {
      kind = 0;
      create(3);
    } else {
      // One entry per UTF-8 byte is enough, as no character takes more UTF-16 units than bytes.
      // The glyphs only prove that the text can be mapped; the codes are made further down by
      // FontEmbedInfoMapText.
      std::vector<ASUns16> glyphs(std::strlen(t) + 1);
      ASInt32 noTable = 0, count = 0;
      if (!FontGetGlyphIndexes(platFont.get(), fontName, t, glyphs.data(), static_cast<ASInt32>(glyphs.size()),
                               &noTable, &count))
        return fail(std::string(GetSystemMessage(noTable ? "font.cannot.make.cidfont" : "font.error.ggi")) + name);
      kind = 2;
      create(75);
    }
  }
  // The create calls in the branches do not report their result: a font that is still null here
  // stands for a host error in whichever one ran.
  if (font == nullptr) return fail(std::string(GetSystemMessage("font.cannot.pdefont")) + name);

  auto info = new SFontEmbedInfo;
  // Allocated with ASmalloc because DestroyFontEmbedInfo frees it with ASfree.
  info->fontName = static_cast<char*>(ASmalloc(name.size() + 1));
  if (info->fontName == nullptr) {
    // The record does not hold the font yet, so DestroyFontEmbedInfo would not release it; both
    // are cleared by hand before the error is raised.
    PDERelease(font);
    delete info;
    ASRaise(ErrBuildCode(ErrAlways, ErrSysNone, genErrNoMemory));
  }
  std::memcpy(info->fontName, name.c_str(), name.size() + 1);
  info->doc = doc;
  info->cosDoc = doc ? PDDocGetCosDoc(doc) : nullptr;
  info->font = font;
  info->kind = kind;
  // Ownership of the description passes to the record here; before this line each early return
  // freed it by itself.
  info->platFont = platFont.release();
  info->deferred = deferred;
  // A deferred record ends here, without codes or a font resource, and FontEmbedInfoFinaliseFont
  // turns it down.
  if (deferred) return info;

  const char* t = drawn.c_str();
  // Enough for two bytes per glyph, with at most one glyph per UTF-8 byte, and for the terminator
  // of the single-byte encodings.
  std::vector<unsigned char> codes(3 * std::strlen(t) + 4);
  long n = FontEmbedInfoMapText(info, t, codes.data(), static_cast<long>(codes.size()));
  if (n < 0) {
    // The message must be made before the record is destroyed, since it tries the characters one
    // by one in that record's font.
    const std::string refusal = FontEmbedInfoRefusalMessage(info, t);
    DestroyFontEmbedInfo(info, true);
    return fail(refusal.empty() ? std::string(GetSystemMessage("font.error.mapfail")) + name : refusal);
  }
  // The text is a set of characters: every form a line of them can take
  // in the font is made part of the font now, since it may be embedded
  // before the lines are set.
  codes.resize(static_cast<size_t>(n));
  if (info->kind == 2 && TextHasRightToLeft(t)) {
    for (const SShapedGlyph& form : TextShapedFormsOfCharacters(info->platFont->font, t)) {
      // Recording the form lets MapLaidOutLine accept it after finalising. Appending its code, as
      // the next lines do, makes the host count the glyph as used.
      info->shapedGlyphs.emplace(form.glyph, form.text);
      codes.push_back(static_cast<unsigned char>(form.glyph >> 8));
      codes.push_back(static_cast<unsigned char>(form.glyph & 0xFF));
    }
    n = static_cast<long>(codes.size());
  }
  CosObj resource;
  // The font is not embedded yet (false), so that texts mapped later can still add glyphs;
  // FontEmbedInfoFinaliseFont does it at the end. Without a document nothing is made and the
  // record is refused.
  const bool made = info->cosDoc != nullptr && HostCallSucceeds([&] {
                      GenerateFontResourceFromPDEFont(info->cosDoc, font, false, codes.data(), n, &resource);
                    });
  info->fontResource = resource;
  if (!made || CosObjGetType(info->fontResource) != CosDict) {
    DestroyFontEmbedInfo(info, true);
    return fail(std::string(GetSystemMessage("font.error.dict")) + name);
  }
  return info;
}

namespace {

// The two-byte codes of a right-to-left line laid out in the record's font;
// -1 when a glyph is missing, the codes do not fit or, once the font is
// embedded, the line needs a glyph the embedded font lacks.
long MapLaidOutLine(SFontEmbedInfo* info, const char* text, unsigned char* out, long outSize) {
  std::vector<SShapedGlyph> glyphs;
  if (info->platFont == nullptr || !TextShapeLine(info->platFont->font, text, &glyphs)) return -1;
  // Checked before the record is changed, so a line that does not fit leaves no trace in it.
  if (2 * static_cast<long>(glyphs.size()) > outSize) return -1;
  for (const SShapedGlyph& g : glyphs) {
    auto known = info->shapedGlyphs.find(g.glyph);
    // After finalising, the embedded font holds only the glyphs remembered by then; a new one
    // would have a code but no outline.
    if (info->finalised && known == info->shapedGlyphs.end()) return -1;
    if (known == info->shapedGlyphs.end()) info->shapedGlyphs.emplace(g.glyph, g.text);
    else if (known->second.empty()) known->second = g.text;
  }
  for (size_t i = 0; i < glyphs.size(); ++i) {
    out[2 * i] = static_cast<unsigned char>(glyphs[i].glyph >> 8);
    out[2 * i + 1] = static_cast<unsigned char>(glyphs[i].glyph & 0xFF);
  }
  return 2 * static_cast<long>(glyphs.size());
}

// Remembers the character each glyph of a left-to-right text was set for
// (one glyph per character), unless the glyph was set for another before: a
// font whose character map reaches one glyph from several characters (an
// ideograph and the radical that looks the same) would otherwise read back as
// the lowest of them.
void RememberTypedCharacters(SFontEmbedInfo* info, const char* text, const ASUns16* glyphs, ASInt32 count) {
  // The glyph-information path sets a glyph per UTF-16 unit: there a
  // character beyond the Basic Multilingual Plane keeps the map's choice.
  ASInt32 characters = 0;
  for (const char* p = text; *p; ++characters) NextUTF8Ordinal(&p, 0xFFFD);
  if (characters != count) return;
  // Runs for every text on every page: a glyph already remembered costs one
  // lookup and no allocation.
  const char* p = text;
  for (ASInt32 i = 0; i < count; ++i) {
    const ASUns32 c = NextUTF8Ordinal(&p, 0xFFFD);
    // The first character set for a glyph stays. Glyph 0 is skipped, as it stands for no
    // character.
    if (glyphs[i] == 0 || info->shapedGlyphs.count(glyphs[i]) != 0) continue;
    std::u16string one;
    if (c < 0x10000) {
      one += static_cast<char16_t>(c);
    } else {
      // Splits into a surrogate pair. For U+1F600 the rest is 0xF600: its upper bits 0x3D give
      // D83D, its lower ten bits 0x200 give DE00.
      one += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
      one += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    }
    info->shapedGlyphs.emplace(glyphs[i], std::move(one));
  }
}

// The "<code> <UTF-16BE>" pairs of a ToUnicode map's bfchar sections, as hex digits.
std::map<unsigned, std::string> ToUnicodeEntries(const std::string& cmap) {
  // Ordered by code, so the map written from it lists its codes in rising order. A code that
  // occurs twice keeps the later text.
  std::map<unsigned, std::string> entries;
  for (size_t at = cmap.find("beginbfchar"); at != std::string::npos; at = cmap.find("beginbfchar", at)) {
    const size_t end = cmap.find("endbfchar", at);
    if (end == std::string::npos) break;
    std::vector<std::string> hex;
    // Also ends when no further "<" exists, because npos is larger than any position.
    for (size_t open = cmap.find('<', at); open < end; open = cmap.find('<', open + 1)) {
      const size_t close = cmap.find('>', open);
      if (close == std::string::npos || close > end) break;
      hex.push_back(cmap.substr(open + 1, close - open - 1));
    }
    // Takes the strings two by two as code and text; a last one without a partner is left out.
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
      entries[static_cast<unsigned>(std::strtoul(hex[i].c_str(), nullptr, 16))] = hex[i + 1];
    at = end;
  }
  return entries;
}

// Gives the font's ToUnicode map the characters of the laid-out glyphs (a
// joined form or ligature is not in the font's character map, or maps to a
// presentation form instead of the letters typed).
void PutShapedGlyphsIntoToUnicode(SFontEmbedInfo* info) {
  CosObj toUnicode = CosDictGet(info->fontResource, ASAtomFromString("ToUnicode"));
  if (CosObjGetType(toUnicode) != CosStream) return;
  std::map<unsigned, std::string> entries = ToUnicodeEntries(ReadStreamData(toUnicode));
  for (const auto& [glyph, text] : info->shapedGlyphs) {
    // Without a known text the entry of the host's map, if there is one, stays as it is.
    if (text.empty()) continue;
    std::string hex;
    // A ligature may carry several units: U+0644 with U+0627 becomes "06440627", so copying gives
    // both letters.
    for (char16_t unit : text) hex += Hex(unit);
    entries[glyph] = hex;
  }
  // The map is written anew from the merged entries instead of being patched, so pairs that
  // ToUnicodeEntries did not pick up are not carried over.
  std::string cmap =
      "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
      "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
      "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
      "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
  for (auto it = entries.begin(); it != entries.end();) {
    std::string block;
    size_t n = 0;
    // A bfchar section may hold at most 100 pairs, so 250 entries become sections of 100, 100 and
    // 50.
    for (; it != entries.end() && n < 100; ++it, ++n) block += "<" + Hex(it->first) + "> <" + it->second + ">\n";
    cmap += std::to_string(n) + " beginbfchar\n" + block + "endbfchar\n";
  }
  cmap += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
  ASStmPtr data(ASMemStmRdOpen(cmap.data(), cmap.size()));
  CosObj stream = CosNewStream(info->cosDoc, true, data.get(), 0, false, CosNewNull(), CosNewNull(),
                               static_cast<ASInt32>(cmap.size()));
  CosDictPut(info->fontResource, ASAtomFromString("ToUnicode"), stream);
}

// Whether the record's font sets the one character (UTF-8) in its encoding.
bool FontEmbedInfoSetsCharacter(SFontEmbedInfo* info, const std::string& one) {
  // For the single-byte kinds the encoding is asked directly, because FontEmbedInfoMapText does
  // not report a character that was lost in the conversion.
  if (info->kind == 0) return IsLosslessUTF8ToWinANSITerm(one.c_str()) != 0;
  if (info->kind == 1) return IsLosslessUTF8ToMacRomanTerm(one.c_str()) != 0;
  unsigned char codes[16];
  // For a CID font mapping is the test, and it has a side effect: a character that succeeds is
  // remembered in shapedGlyphs.
  return FontEmbedInfoMapText(info, one.c_str(), codes, sizeof codes) > 0;
}

}  // namespace

// Names the first character that fails on its own. Empty means that each one can be set alone; the
// text as a whole may still fail to map, so NewFontEmbedInfo has a general message for that case.
std::string FontEmbedInfoRefusalMessage(SFontEmbedInfo* info, const char* text) {
  if (info == nullptr) return {};
  const char* name = info->fontName != nullptr ? info->fontName : "";
  const std::string composed = TextComposed(text);
  for (const char* p = composed.c_str(); *p;) {
    const char* start = p;
    const ASUns32 c = NextUTF8Ordinal(&p, 0xFFFD);
    if (!FontEmbedInfoSetsCharacter(info, std::string(start, static_cast<size_t>(p - start))))
      return CannotSetMessage(c, name);
  }
  return {};
}

std::string FontEmbedInfoReplaceUnsettable(SFontEmbedInfo* info, const char* text, char replacement) {
  std::string out;
  const std::string composed = TextComposed(text);
  for (const char* p = composed.c_str(); *p;) {
    const char* start = p;
    // Called only to move p past the character; the bytes in between are copied as they are.
    NextUTF8Ordinal(&p, 0xFFFD);
    const std::string one(start, static_cast<size_t>(p - start));
    // A null record replaces nothing: the composed text comes back whole.
    if (info == nullptr || FontEmbedInfoSetsCharacter(info, one)) out += one;
    else out.push_back(replacement);
  }
  return out;
}

// Answers the number of bytes written, or -1. For a CID font it also updates shapedGlyphs, so even
// a text that is only measured leaves its characters in the record.
long FontEmbedInfoMapText(SFontEmbedInfo* info, const char* text, unsigned char* out, long outSize) {
  if (info == nullptr || out == nullptr || outSize <= 0) return -1;
  const std::string composed = TextComposed(text);
  const char* t = composed.c_str();
  if (info->kind == 0 || info->kind == 1) {
    std::vector<char> bytes(std::strlen(t) + 1);
    (info->kind == 1 ? UTF8ToMacRomanTerm : UTF8ToWinANSITerm)(t, bytes.data(), static_cast<long>(bytes.size()));
    const long n = static_cast<long>(std::strlen(bytes.data()));
    // The terminating zero needs room in out although it is not counted in the answer.
    if (n + 1 > outSize) return -1;
    std::memcpy(out, bytes.data(), static_cast<size_t>(n) + 1);
    return n;
  }
  if (info->kind != 2) return -1;
  if (TextHasRightToLeft(t)) return MapLaidOutLine(info, t, out, outSize);
  // The extra entry keeps the vector from being empty when outSize is 1.
  std::vector<ASUns16> glyphs(static_cast<size_t>(outSize / 2) + 1);
  ASInt32 noTable = 0, count = 0;
  // With at most outSize / 2 glyphs, the two bytes written for each below cannot run past out.
  if (!FontGetGlyphIndexes(info->platFont, info->fontName, t, glyphs.data(), static_cast<ASInt32>(outSize / 2),
                           &noTable, &count))
    return -1;
  RememberTypedCharacters(info, t, glyphs.data(), count);
  for (ASInt32 i = 0; i < count; ++i) {
    out[2 * i] = static_cast<unsigned char>(glyphs[i] >> 8);
    out[2 * i + 1] = static_cast<unsigned char>(glyphs[i] & 0xFF);
  }
  return 2L * count;
}

double FontEmbedInfoGetTextAdvanceForMappedText(SFontEmbedInfo* info, const unsigned char* codes, long length,
                                                double size) {
  if (info == nullptr || info->font == nullptr || length <= 0) return 0;
  // Widths are in thousandths of the size: a sum of 1500 at size 12 gives 1500 * 0.001 * 12 = 18.
  return PDEFontSumWidths(info->font, codes, static_cast<ASInt32>(length)) * 0.001 * size;
}

double FontEmbedInfoGetTextAdvance(SFontEmbedInfo* info, const char* text, double size) {
  const char* t = text ? text : "";
  std::vector<unsigned char> codes(3 * std::strlen(t) + 4);
  const long n = FontEmbedInfoMapText(info, t, codes.data(), static_cast<long>(codes.size()));
  // A text that cannot be mapped measures 0, the same as an empty one; a caller that must know the
  // difference has to map it itself.
  return n <= 0 ? 0 : FontEmbedInfoGetTextAdvanceForMappedText(info, codes.data(), n, size);
}

CosObj FontEmbedInfoGetFontResource(const SFontEmbedInfo* info) { return info ? info->fontResource : CosObj{}; }

bool FontEmbedInfoIsMultibyte(const SFontEmbedInfo* info) { return info != nullptr && info->kind == 2; }

// Compares with the name given when the record was made, byte for byte: a record made for a list
// matches that same list, not one of its elements.
bool FontEmbedInfoIsForFontName(const SFontEmbedInfo* info, const char* name) {
  return info != nullptr && info->fontName != nullptr && name != nullptr && std::strcmp(info->fontName, name) == 0;
}

// Works once per record and answers false when there is nothing to do. All texts must be mapped
// before it, because it fixes the set of glyphs. A host error passes on and leaves the record not
// finalised.
bool FontEmbedInfoFinaliseFont(SFontEmbedInfo* info) {
  if (info == nullptr || info->deferred || info->font == nullptr || info->finalised || info->cosDoc == nullptr)
    return false;
  PDEFontEmbedNow(info->font, info->cosDoc);
  // Runs after embedding, on the map the font resource then holds. Simple fonts need none of this,
  // since their codes are characters already.
  if (info->kind == 2 && !info->shapedGlyphs.empty()) PutShapedGlyphsIntoToUnicode(info);
  // FixUpFontDictDeleteDifferences: a simple font keeps its named encoding.
  CosObj encoding = CosDictGet(info->fontResource, ASAtomFromString("Encoding"));
  if (CosObjGetType(info->fontResource) == CosDict && CosObjGetType(encoding) == CosDict)
    CosDictRemove(encoding, ASAtomFromString("Differences"));
  // From now on MapLaidOutLine refuses glyphs that are not yet in the record.
  info->finalised = true;
  return true;
}

namespace {

// Warns once per document when a TrueType font's embedded data came out empty.
void WarnWhenFontFileMissing(CosObj res, PDDoc doc) {
  if (CosObjGetType(res) != CosDict) return;
  CosObj subtype = CosDictGet(res, ASAtomFromString("Subtype"));
  if (CosObjGetType(subtype) != CosName || CosNameValue(subtype) != ASAtomFromString("TrueType")) return;
  CosObj file = CosDictGet(CosDictGet(res, ASAtomFromString("FontDescriptor")), ASAtomFromString("FontFile2"));
  // A stream shorter than 10 bytes counts as empty, and an absent one ends up at the warning too.
  if (CosObjGetType(file) == CosStream && CosStreamLength(file) >= 10) return;
  if (warnedPDDoc == doc) return;
  warnedPDDoc = doc;
  CosObj base = CosDictGet(res, ASAtomFromString("BaseFont"));
  const std::string baseName =
      CosObjGetType(base) == CosName ? AtomText(CosNameValue(base)) : GetSystemMessage("common.unknownorbad");
  WarnMessageUTF8((std::string(GetSystemMessage("font.error.embed.failed")) + baseName).c_str());
}

}  // namespace

void DestroyFontEmbedInfo(SFontEmbedInfo* info, bool doNotFinalise) {
  if (info == nullptr) return;
  // Frees the record itself on each of the returns below, so none of them needs a delete.
  std::unique_ptr<SFontEmbedInfo> owned(info);
  // Copied before the name is freed, because the warning about a failed embedding still needs it.
  const std::string name = info->fontName ? info->fontName : "";
  ASfree(info->fontName);
  info->fontName = nullptr;
  // The description may go before finalising, which uses only the host's font, the resource and
  // the remembered glyphs.
  DestroyPlatFontDesc(info->platFont);
  info->platFont = nullptr;
  if (info->font == nullptr) return;
  PDEFont font = info->font;
  struct Release {
    PDEFont f;
    ~Release() { PDERelease(f); }
  } release{font};
  // Destroying never raises (records are destroyed by deleters, also while
  // another error passes): a failed embedding is reported as a warning.
  bool failed = false;
  // Embedding happens here for a record that was not finalised before; for one that was, the call
  // simply answers false. The host's font is released only when the function ends, after this
  // step.
  if (!doNotFinalise && !info->deferred) {
    try {
      FontEmbedInfoFinaliseFont(info);
    } catch (const HostException&) {
      failed = true;
    }
  }
  // Warn once per document when the embedded TrueType data came out empty.
  CosObj res = info->fontResource;
  // Returns after warning, so the check of the font file cannot add a second message for the same
  // failure.
  if (failed && warnedPDDoc != info->doc) {
    warnedPDDoc = info->doc;
    WarnMessageUTF8((std::string(GetSystemMessage("font.error.embed.failed")) + name).c_str());
    return;
  }
  try {
    WarnWhenFontFileMissing(res, info->doc);
  } catch (const HostException&) {
    // The document went away under the record: nothing to warn about.
  }
}

bool RTLShufflingNeeded(const char* text) { return false; }

void RTLShuffle(const char* text, char* out, ERTLMode mode) {}
