// Platform fonts over fontconfig and HarfBuzz (see PlatFont.h).
//
// The host hands out, as a system font's platform data, a header holding its
// font reference and face index followed by the font file's path; a font
// "made from the reference" is that file opened with HarfBuzz. Matching by
// PostScript name, and the lists of names, take from fontconfig only the
// fonts in the formats the host lists (TrueType and CFF outlines), and a
// match only when the font's own PostScript name is exactly the one asked for.
#include "core/fonts/PlatFont.h"

#include <fontconfig/fontconfig.h>
#include <hb-ot.h>
#include <hb.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/glue/HostGlue.h"
#include "host/api/HostCalls.h"
#include "host/api/SysFontFormats.h"
#include "core/messages/MessageTable.h"
#include "core/text/Utf16.h"
#include "core/text/Utf8.h"

namespace {

constexpr ASInt32 kDefaultFlags = 5;
ASInt32 gStoredFlags = -1;

void CopyCut(char* buffer, size_t size, const std::string& text) {
  if (buffer == nullptr || size == 0) return;
  UTF8CopyTerm(buffer, size, text.c_str());
}

bool HostIsAtLeast10() {
  ASUns32 major = 0;
  return ZvGlueAVAppGetVersionEx(&major, nullptr, nullptr, nullptr) && major >= 10;
}

hb_font_t* FontFromFile(const char* path, unsigned faceIndex) {
  hb_blob_t* blob = hb_blob_create_from_file_or_fail(path);
  if (blob == nullptr) return nullptr;
  hb_face_t* face = hb_face_create(blob, faceIndex);
  hb_blob_destroy(blob);
  if (hb_face_get_glyph_count(face) == 0) {
    hb_face_destroy(face);
    return nullptr;
  }
  hb_font_t* font = hb_font_create(face);
  hb_face_destroy(face);
  return font;
}

std::string OwnPostScriptName(hb_font_t* font) {
  char name[256] = "";
  unsigned size = sizeof name;
  hb_ot_name_get_utf8(hb_font_get_face(font), HB_OT_NAME_ID_POSTSCRIPT_NAME, HB_LANGUAGE_INVALID, &size, name);
  return name;
}

// Calls f(file, face index, PostScript name) for each font fontconfig lists
// for the pattern in a format the host lists too (SysFontFormatIsListed), so
// that every lookup here agrees with the host's list of system fonts: a name
// whose only file is Type 1 is neither offered nor matched. Takes ownership
// of the pattern.
template <class F>
void ForEachListedFont(FcPattern* pattern, F f) {
  FcObjectSet* objects = FcObjectSetBuild(FC_FILE, FC_INDEX, FC_POSTSCRIPT_NAME, FC_FONTFORMAT, nullptr);
  FcFontSet* set = pattern && objects ? FcFontList(nullptr, pattern, objects) : nullptr;
  if (set) {
    for (int i = 0; i < set->nfont; ++i) {
      FcPattern* p = set->fonts[i];
      FcChar8* format = nullptr;
      FcChar8* file = nullptr;
      FcChar8* name = nullptr;
      int index = 0;
      if (FcPatternGetString(p, FC_FONTFORMAT, 0, &format) != FcResultMatch ||
          !SysFontFormatIsListed(reinterpret_cast<const char*>(format)))
        continue;
      if (FcPatternGetString(p, FC_POSTSCRIPT_NAME, 0, &name) != FcResultMatch || name == nullptr) continue;
      if (FcPatternGetString(p, FC_FILE, 0, &file) != FcResultMatch || file == nullptr) continue;
      FcPatternGetInteger(p, FC_INDEX, 0, &index);
      if (index < 0 || index >= 0x10000) continue;  // named instances of variable fonts
      f(reinterpret_cast<const char*>(file), static_cast<unsigned>(index), reinterpret_cast<const char*>(name));
    }
    FcFontSetDestroy(set);
  }
  if (objects) FcObjectSetDestroy(objects);
  if (pattern) FcPatternDestroy(pattern);
}

// A font of the PostScript name among those the host lists, kept only when
// the font's own PostScript name is exactly that name. Where a font is
// installed both as Type 1 and as OpenType or TrueType (as the URW fonts
// are), the one the host lists is the one taken.
hb_font_t* FontWithPostScriptName(const std::string& psName) {
  if (psName.empty()) return nullptr;
  FcPattern* pattern = FcPatternCreate();
  if (pattern) FcPatternAddString(pattern, FC_POSTSCRIPT_NAME, reinterpret_cast<const FcChar8*>(psName.c_str()));
  hb_font_t* font = nullptr;
  ForEachListedFont(pattern, [&](const char* file, unsigned index, const char*) {
    if (font != nullptr) return;
    font = FontFromFile(file, index);
    if (font && OwnPostScriptName(font) != psName) {
      hb_font_destroy(font);
      font = nullptr;
    }
  });
  return font;
}

// The reference and path held by the host's platform data.
bool ReadPlatformData(PDSysFontPlatData data, PDSysFontPlatformHeader* header, std::string* path) {
  if (data == nullptr || data->data == nullptr || data->length < static_cast<ASInt32>(sizeof *header)) return false;
  std::memcpy(header, data->data, sizeof *header);
  const char* bytes = static_cast<const char*>(data->data) + sizeof *header;
  const size_t room = static_cast<size_t>(data->length) - sizeof *header;
  *path = std::string(bytes, strnlen(bytes, room));
  return true;
}

struct PlatDataHolder {
  PDSysFontPlatData data;
  ~PlatDataHolder() { PDSysFontReleasePlatformData(data); }
};

std::string AtomText(ASAtom atom) {
  if (atom == ASAtomNull) return {};
  const char* t = ASAtomGetString(atom);
  return t ? t : "";
}

bool InFontList(const std::string& name) {
  if (name.empty()) return false;
  for (const char* const* p = MacFontList(); *p; ++p)
    if (name == *p) return true;
  return false;
}

// UTF-8 to machine-order UTF-16, "?" for bad bytes.
std::vector<ASUns16> ToUtf16(const char* text) {
  const long needed = UTF8ToUCS2BytesNeededTerm(text ? text : "");
  std::vector<ASUns16> units(static_cast<size_t>(needed / 2 + 2), 0);
  UTF8ToPlatformUnicodeTerm(text ? text : "", units.data(), static_cast<long>(units.size() * 2), '?');
  units.resize(static_cast<size_t>(CountCharactersTo16BitZero(units.data())));
  return units;
}

// Calls f(glyph, first unit, units used) for each character of the units.
template <class F>
void ForEachCharacter(hb_font_t* font, const std::vector<ASUns16>& units, F f) {
  for (size_t i = 0; i < units.size();) {
    hb_codepoint_t u = units[i];
    size_t used = 1;
    if (u >= 0xD800 && u < 0xDC00 && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] < 0xE000) {
      u = 0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00);
      used = 2;
    }
    hb_codepoint_t glyph = 0;
    if (!hb_font_get_nominal_glyph(font, u, &glyph)) glyph = 0;
    f(glyph, units[i], used);
    i += used;
  }
}

}  // namespace

ASInt32 PlatFontGetControlFlags() { return gStoredFlags == -1 ? kDefaultFlags : gStoredFlags; }

ASInt32 PlatFontSetControlFlagHints(ASInt32 value) {
  const ASInt32 previous = gStoredFlags;
  gStoredFlags = value != -1 && (value & 0x1F00) != 0 ? (value & 0xFF) : value;
  return previous;
}

int PDSysFontCouldBeEmbeddableOnPlatform(PDSysFont font) {
  PlatDataHolder holder{PDSysFontAcquirePlatformData(font)};
  if (holder.data == nullptr || holder.data->length == 0) return 0;
  if (!HostIsAtLeast10()) return 0;
  const ASInt32 flags = PlatFontGetControlFlags();
  PDSysFontPlatformHeader header{};
  std::string path;
  const bool hasRef = ReadPlatformData(holder.data, &header, &path) && header.fontRef != 0;
  if (!(flags & 1)) return hasRef ? 1 : 0;
  PDSysFontAttrs attrs;
  PDSysFontGetAttrs(font, &attrs, sizeof attrs);
  if (InFontList(AtomText(PDSysFontGetName(font))) || InFontList(AtomText(attrs.psName)) ||
      InFontList(AtomText(attrs.name)) || InFontList(AtomText(attrs.platformName)))
    return 1;
  if (flags & 0x10) {
    hb_font_t* found = FontWithPostScriptName(AtomText(attrs.psName));
    if (found) {
      hb_font_destroy(found);
      return 1;
    }
  }
  return (flags & 0x20) ? 1 : 0;
}

SPlatFontDesc* NewPlatFontDescFromSysFont(PDSysFont font, char* error, size_t size) {
  PDSysFontPlatData data = PDSysFontAcquirePlatformData(font);
  if (data == nullptr) {
    CopyCut(error, size, GetSystemMessage("fontemb.error.general"));
    return nullptr;
  }
  const ASInt32 flags = PlatFontGetControlFlags();
  PDSysFontPlatformHeader header{};
  std::string path;
  hb_font_t* byRef = nullptr;
  const bool read = ReadPlatformData(data, &header, &path);
  if (!(flags & 1) && HostIsAtLeast10() && read && header.fontRef != 0)
    byRef = FontFromFile(path.c_str(), header.faceIndex);
  PDSysFontReleasePlatformData(data);
  if (byRef && !(flags & 1)) return new SPlatFontDesc{header.fontRef, byRef};
  PDSysFontAttrs attrs;
  PDSysFontGetAttrs(font, &attrs, sizeof attrs);
  const std::string psName = AtomText(attrs.psName);
  hb_font_t* chosen = byRef;
  if (!psName.empty()) {
    chosen = FontWithPostScriptName(psName);
    if (byRef) hb_font_destroy(byRef);
  }
  if (chosen) return new SPlatFontDesc{0, chosen};
  CopyCut(error, size, std::string(GetSystemMessage("fontemb.error.sysfont")) + psName);
  return nullptr;
}

void DestroyPlatFontDesc(SPlatFontDesc* desc) {
  if (desc == nullptr) return;
  if (desc->font) hb_font_destroy(desc->font);
  delete desc;
}

int PlatFontCanDisplayUtf8String(const SPlatFontDesc* desc, const char* text, ASUns16* firstMissing,
                                 ASInt32* missingCount) {
  if (desc == nullptr || desc->font == nullptr) {
    if (missingCount) *missingCount = -1;
    return 0;
  }
  ASInt32 missing = 0;
  bool haveFirst = false;
  ForEachCharacter(desc->font, ToUtf16(text), [&](hb_codepoint_t glyph, ASUns16 unit, size_t) {
    if (glyph != 0) return;
    ++missing;
    if (!haveFirst && firstMissing) *firstMissing = unit;
    haveFirst = true;
  });
  if (missingCount) *missingCount = missing;
  return missing == 0 ? 1 : 0;
}

int PlatfontGetGlyphIndexes(const SPlatFontDesc* desc, const char* text, ASUns16* glyphs, ASInt32 capacity,
                            ASInt32* noFont, ASInt32* count) {
  if (desc == nullptr) return 0;
  if (desc->font == nullptr) {
    if (noFont) *noFont = 1;
    return 0;
  }
  const std::vector<ASUns16> units = ToUtf16(text);
  if (static_cast<ASInt32>(units.size()) > capacity || (capacity > 0 && glyphs == nullptr)) return 0;
  ASInt32 written = 0;
  bool allFound = true;
  ForEachCharacter(desc->font, units, [&](hb_codepoint_t glyph, ASUns16, size_t) {
    if (glyph == 0 || glyph > 0xFFFF) allFound = false;
    glyphs[written++] = static_cast<ASUns16>(glyph);
  });
  if (!allFound) return 0;
  if (count) *count = written;
  return 1;
}

void ZvCtlPlatformGetDebugInfo(PDSysFont font, PDSysFontPlatData data, const PDSysFontAttrs* attrs, char* text1,
                               char* text2, char* text3, char* text4, size_t size) {
  for (char* t : {text1, text2, text3, text4})
    if (t && size > 0) t[0] = '\0';
  if (data == nullptr) {
    CopyCut(text1, size, "(No platform data)");
    return;
  }
  if (HostIsAtLeast10() && data->length >= 16 && data->data != nullptr) {
    ASUns32 ref = 0;
    std::memcpy(&ref, data->data, sizeof ref);
    char hex[16];
    std::snprintf(hex, sizeof hex, "%x", ref);
    CopyCut(text1, size, "(Fontref)");
    CopyCut(text2, size, hex);
  }
}

std::vector<std::string> PlatFontNamesHavingCharacters(const std::vector<ASUns32>& codePoints) {
  std::vector<std::string> names;
  FcPattern* pattern = FcPatternCreate();
  FcCharSet* wanted = FcCharSetCreate();
  bool added = pattern && wanted;
  for (ASUns32 c : codePoints) added = added && FcCharSetAddChar(wanted, c);
  if (added && FcPatternAddCharSet(pattern, FC_CHARSET, wanted)) {
    ForEachListedFont(pattern, [&](const char*, unsigned, const char* name) { names.emplace_back(name); });
    pattern = nullptr;
  }
  if (wanted) FcCharSetDestroy(wanted);
  if (pattern) FcPatternDestroy(pattern);
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

const char* const* MacFontList() {
  static std::vector<std::string> names;
  static std::vector<const char*> list;
  if (list.empty()) {
    ForEachListedFont(FcPatternCreate(), [&](const char*, unsigned, const char* name) { names.emplace_back(name); });
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    for (const std::string& n : names) list.push_back(n.c_str());
    list.push_back(nullptr);
  }
  return list.data();
}
