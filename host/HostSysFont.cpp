// System fonts over fontconfig and FreeType: the entries of the PDSysFont
// table.
//
// The host lists the TrueType fonts (glyph outlines in a "glyf" table, also
// in collections) and the OpenType fonts with CFF outlines that fontconfig
// knows, once, sorted by PostScript name; a name listed twice keeps its
// first file. A font's attributes come from its file (FreeType): its type
// ("TrueType", or "OpenType" for CFF outlines), its embedding rights from
// the OS/2 fsType, symbolic or not from its character maps. A file the
// font writer cannot embed (a bare CFF file, CFF2 outlines) is marked
// protected, so it is never offered for embedding.
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include <fontconfig/fontconfig.h>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TYPE1_TABLES_H
#include FT_TRUETYPE_TABLES_H

#include "HostFontControl.h"
#include "api/SysFontFormats.h"
#include "HostDocument.h"
#include "HostFonts.h"

namespace zvhost {
namespace {

struct FontList {
  bool built = false;
  std::vector<std::unique_ptr<_t_PDSysFont>> fonts;
  std::vector<std::string> addedFiles;  // HostAddFontFile, kept across rebuilds
};

FontList& List() {
  static FontList list;
  return list;
}

// Runs a fontconfig call that adds to the configuration fontconfig keeps
// until the process ends. In sanitizer builds the leak checker reports some
// of that as lost, and matching those reports against the programs'
// suppression of fontconfig makes every such process read the debugging
// information of all its modules at exit: a third of the processor time of a
// short pdfhost run. The checker leaves alone what is allocated here.
template <typename Call>
auto KeptByFontconfig(Call call) {
#if defined(__SANITIZE_ADDRESS__)
  __lsan::ScopedDisabler untracked;
#endif
  return call();
}

FcBool AddAppFont(const std::string& path) {
  return KeptByFontconfig(
      [&] { return FcConfigAppFontAddFile(FcConfigGetCurrent(), reinterpret_cast<const FcChar8*>(path.c_str())); });
}

std::string PatternString(FcPattern* p, const char* object) {
  FcChar8* value = nullptr;
  if (FcPatternGetString(p, object, 0, &value) != FcResultMatch || value == nullptr) return {};
  return reinterpret_cast<const char*>(value);
}

void BuildList() {
  FontList& list = List();
  list.fonts.clear();
  for (const std::string& file : list.addedFiles) AddAppFont(file);
  FcConfig* config = FcConfigGetCurrent();
  std::unique_ptr<FcPattern, decltype(&FcPatternDestroy)> pattern(FcPatternCreate(), FcPatternDestroy);
  std::unique_ptr<FcObjectSet, decltype(&FcObjectSetDestroy)> objects(
      FcObjectSetBuild(FC_FILE, FC_INDEX, FC_POSTSCRIPT_NAME, FC_FULLNAME, FC_FONTFORMAT, nullptr), FcObjectSetDestroy);
  if (!pattern || !objects) RaiseHost(ErrSysNone, genErrNoMemory);
  std::unique_ptr<FcFontSet, decltype(&FcFontSetDestroy)> set(FcFontList(config, pattern.get(), objects.get()),
                                                              FcFontSetDestroy);
  if (set) {
    for (int i = 0; i < set->nfont; ++i) {
      FcPattern* p = set->fonts[i];
      const std::string format = PatternString(p, FC_FONTFORMAT);
      if (!SysFontFormatIsListed(format.c_str())) continue;
      int index = 0;
      FcPatternGetInteger(p, FC_INDEX, 0, &index);
      if (index < 0 || index >= 0x10000) continue;  // named instances of variable fonts
      auto font = std::make_unique<_t_PDSysFont>();
      font->path = PatternString(p, FC_FILE);
      font->faceIndex = index;
      font->psName = PatternString(p, FC_POSTSCRIPT_NAME);
      font->fullName = PatternString(p, FC_FULLNAME);
      if (font->path.empty() || font->psName.empty()) continue;
      list.fonts.push_back(std::move(font));
    }
  }
  std::stable_sort(list.fonts.begin(), list.fonts.end(),
                   [](const auto& a, const auto& b) { return a->psName < b->psName; });
  list.fonts.erase(std::unique(list.fonts.begin(), list.fonts.end(),
                               [](const auto& a, const auto& b) { return a->psName == b->psName; }),
                   list.fonts.end());
  for (size_t i = 0; i < list.fonts.size(); ++i) list.fonts[i]->ref = static_cast<ASUns32>(i + 1);
  list.built = true;
}

std::vector<std::unique_ptr<_t_PDSysFont>>& Fonts() {
  if (!List().built) BuildList();
  return List().fonts;
}

ASAtom AtomOrNull(const std::string& text) { return text.empty() ? ASAtomNull : ASAtomFromString(text.c_str()); }

// Reads what the attributes need from the file; a file FreeType cannot open
// is reported as protected, so it is never offered for embedding.
void ReadAttrs(_t_PDSysFont* font) {
  PDSysFontAttrs a;
  a.name = AtomOrNull(font->psName);
  a.psName = a.name;
  a.platformName = AtomOrNull(font->fullName);
  a.type = ASAtomFromString("TrueType");
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  bool read = FT_Init_FreeType(&library) == 0 && FT_New_Face(library, font->path.c_str(), font->faceIndex, &face) == 0;
  if (read) {
    auto hasTable = [face](FT_ULong tag) {
      FT_ULong length = 0;
      return FT_Load_Sfnt_Table(face, tag, 0, nullptr, &length) == 0 && length > 0;
    };
    const bool glyf = hasTable(FT_MAKE_TAG('g', 'l', 'y', 'f'));
    const bool cff = !glyf && hasTable(FT_MAKE_TAG('C', 'F', 'F', ' '));
    if (cff) a.type = ASAtomFromString("OpenType");
    if (!glyf && !cff) a.cantEmbed = a.protection = 1;
    const bool unicode = FT_Select_Charmap(face, FT_ENCODING_UNICODE) == 0;
    a.flags = unicode ? 32 : 4;
    if (unicode) a.encoding = ASAtomFromString("WinAnsiEncoding");
    if (FsTypeForbidsEmbedding(FT_Get_FSType_Flags(face))) a.cantEmbed = a.protection = 1;
  } else {
    a.cantEmbed = a.protection = 1;
  }
  if (face) FT_Done_Face(face);
  if (library) FT_Done_FreeType(library);
  font->attrs = a;
  font->attrsRead = true;
}

}  // namespace

bool FsTypeForbidsEmbedding(unsigned short fsType) {
  // Several bits: the least restrictive applies, so restricted-licence
  // embedding with preview-and-print or editable embedding allows it.
  const bool restricted = (fsType & FT_FSTYPE_RESTRICTED_LICENSE_EMBEDDING) != 0 &&
                          (fsType & (FT_FSTYPE_PREVIEW_AND_PRINT_EMBEDDING | FT_FSTYPE_EDITABLE_EMBEDDING)) == 0;
  return restricted || (fsType & FT_FSTYPE_BITMAP_EMBEDDING_ONLY) != 0;
}

_t_PDSysFont* CheckSysFont(PDSysFont font) {
  for (auto& f : Fonts())
    if (f.get() == font) return f.get();
  RaiseHost(ErrSysNone, genErrBadParm);
}

const PDSysFontAttrs& SysFontAttrs(_t_PDSysFont* font) {
  if (!font->attrsRead) ReadAttrs(font);
  return font->attrs;
}

void HostLoadFontConfiguration() {
  KeptByFontconfig([] { return FcInit(); });
}

bool HostAddFontFile(const std::string& path) {
  if (!AddAppFont(path)) return false;
  List().addedFiles.push_back(path);
  List().built = false;
  return true;
}

void PDEnumSysFonts(PDSysFontEnumProc proc, void* clientData) {
  if (proc == nullptr) RaiseHost(ErrSysNone, genErrBadParm);
  // A copy of the pointers: the list is not rebuilt while it is enumerated,
  // but the copy keeps the loop sound whatever the procedure does.
  std::vector<_t_PDSysFont*> fonts;
  for (auto& f : Fonts()) fonts.push_back(f.get());
  for (_t_PDSysFont* f : fonts)
    if (!proc(f, clientData)) return;
}

PDSysFont PDFindSysFont(PDSysFontAttrs* attrs, ASUns32 attrsSize, ASUns32 flags) {
  if (attrs == nullptr || attrsSize < sizeof(ASAtom) || attrs->name == ASAtomNull) return nullptr;
  const char* wanted = ASAtomGetString(attrs->name);
  if (wanted == nullptr) return nullptr;
  for (auto& f : Fonts())
    if (f->psName == wanted) return f.get();
  for (auto& f : Fonts())
    if (f->fullName == wanted) return f.get();
  return nullptr;
}

void PDSysFontGetAttrs(PDSysFont font, PDSysFontAttrs* attrs, ASUns32 attrsSize) {
  _t_PDSysFont* f = CheckSysFont(font);
  if (attrs == nullptr) RaiseHost(ErrSysNone, genErrBadParm);
  const PDSysFontAttrs& a = SysFontAttrs(f);
  std::memcpy(attrs, &a, std::min<size_t>(attrsSize, sizeof a));
}

ASAtom PDSysFontGetName(PDSysFont font) { return ASAtomFromString(CheckSysFont(font)->psName.c_str()); }

PDSysFontPlatData PDSysFontAcquirePlatformData(PDSysFont font) {
  _t_PDSysFont* f = CheckSysFont(font);
  PDSysFontPlatformHeader header{f->ref, static_cast<ASUns32>(f->faceIndex), {0, 0}};
  const size_t length = sizeof header + f->path.size() + 1;
  auto data = std::make_unique<_t_PDSysFontPlatData>();
  auto bytes = std::make_unique<char[]>(length);
  std::memcpy(bytes.get(), &header, sizeof header);
  std::memcpy(bytes.get() + sizeof header, f->path.c_str(), f->path.size() + 1);
  data->length = static_cast<ASInt32>(length);
  data->data = bytes.release();
  return data.release();
}

void PDSysFontReleasePlatformData(PDSysFontPlatData data) {
  if (data == nullptr) return;
  delete[] static_cast<char*>(data->data);
  delete data;
}

}  // namespace zvhost
