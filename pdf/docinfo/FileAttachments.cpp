// Embedded files and stream helpers: see FileAttachments.h.
#include "pdf/docinfo/FileAttachments.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/text/SmartUnicode.h"
#include "core/text/Utf16.h"
#include "pdf/PdfAtoms.h"
#include "pdf/docinfo/NameTrees.h"

namespace {

// Closes a host stream when the scope ends.
struct StmCloser {
  ASStm stm;
  ~StmCloser() {
    if (stm) ASStmClose(stm);
  }
};

// Streams of 30 bytes or fewer gain nothing from compression.
constexpr std::size_t kCompressAbove = 30;

// The key bytes of a name as UnicodeCosStringFromUTF8 lays them out: FE FF,
// big-endian UCS-2, a 16-bit zero.
std::string UnicodeKeyBytes(const char* utf8) {
  std::vector<unsigned char> units(2 * std::strlen(utf8) + 2);
  const long written =
      UTF8ToUCS2(utf8, static_cast<long>(std::strlen(utf8)), units.data(), static_cast<long>(units.size()), '?');
  std::string key("\xFE\xFF", 2);
  key.append(reinterpret_cast<const char*>(units.data()), static_cast<std::size_t>(written));
  key.append(2, '\0');
  return key;
}

// The same key with the two bytes of every 16-bit unit swapped (mark FF FE).
std::string SwapUnits(std::string key) {
  for (std::size_t i = 0; i + 1 < key.size(); i += 2) std::swap(key[i], key[i + 1]);
  return key;
}

// True when the string is the name under any of the keys a name may have
// been stored with: Unicode (either byte order) or the plain bytes.
bool KeyMatches(CosObj object, const char* name) {
  if (CosObjGetType(object) != CosString) return false;
  ASTArraySize n = 0;
  const char* bytes = CosStringValue(object, &n);
  const std::string key = bytes ? std::string(bytes, n) : std::string();
  const std::string unicode = UnicodeKeyBytes(name);
  const std::string bare = unicode.substr(0, unicode.size() - 2);
  return key == name || key == unicode || key == SwapUnits(unicode) || key == bare || key == SwapUnits(bare);
}

bool RemoveFromNode(CosObj node, const char* name, int depth, std::vector<CosID>& seen) {
  if (depth > kMaxNameTreeDepth || CosObjGetType(node) != CosDict) return false;
  if (CosObjIsIndirect(node)) {
    if (std::find(seen.begin(), seen.end(), CosObjGetID(node)) != seen.end()) return false;
    seen.push_back(CosObjGetID(node));
  }
  CosObj names = CosDictGet(node, atom.Names);
  if (CosObjGetType(names) == CosArray) {
    const ASTArraySize n = CosArrayLength(names);
    for (ASTArraySize i = 0; i + 1 < n; i += 2) {
      if (KeyMatches(CosArrayGet(names, i), name)) {
        CosArrayRemoveNth(names, i + 1);
        CosArrayRemoveNth(names, i);
        return true;
      }
    }
  }
  CosObj kids = CosDictGet(node, atom.Kids);
  if (CosObjGetType(kids) == CosArray) {
    const ASTArraySize n = CosArrayLength(kids);
    for (ASTArraySize i = 0; i < n; ++i)
      if (RemoveFromNode(CosArrayGet(kids, i), name, depth + 1, seen)) return true;
  }
  return false;
}

}  // namespace

CosObj MakeStreamFromData(CosDoc cosDoc, const char* bytes, std::size_t length) {
  InitGlobalAtomTable();
  CosObj dict = CosNewDict(cosDoc, false, 5);
  if (length > kCompressAbove) CosDictPut(dict, atom.Filter, CosNewName(cosDoc, false, atom.FlateDecode));
  StmCloser data{ASMemStmRdOpen(bytes ? bytes : "", length)};
  return CosNewStream(cosDoc, true, data.stm, 0, false, dict, CosNewNull(), static_cast<ASInt32>(length));
}

bool ReadStreamDecoded(CosObj stream, std::size_t maxBytes, std::string* out) {
  out->clear();
  if (CosObjGetType(stream) != CosStream) return false;
  StmCloser stm{CosStreamOpenStm(stream, cosOpenFiltered)};
  std::vector<char> block(4000);
  for (;;) {
    const ASTArraySize got = ASStmRead(block.data(), 1, static_cast<ASTArraySize>(block.size()), stm.stm);
    if (got == 0) break;
    if (out->size() + got > maxBytes) {
      out->clear();
      return false;
    }
    out->append(block.data(), got);
  }
  return true;
}

namespace {

// The embedded file's stream of a file specification found in the tree.
CosObj EmbeddedStream(CosObj spec, CosObj* description) {
  if (CosObjGetType(spec) != CosDict) return CosNewNull();
  CosObj ef = CosDictGet(spec, atom.EF);
  if (CosObjGetType(ef) != CosDict) return CosNewNull();
  if (description) *description = CosDictGet(spec, atom.Desc);
  return CosDictGet(ef, atom.F);
}

}  // namespace

CosObj FindFileAttachment(PDDoc doc, const char* name, CosObj* description) {
  InitGlobalAtomTable();
  if (description) *description = CosNewNull();
  CosObj root = ZvPDNameTreeFind(doc, atom.EmbeddedFiles);
  if (CosObjGetType(root) != CosDict || name == nullptr) return CosNewNull();
  // The key as stored here (no terminator), then as older writers stored it
  // (with a 16-bit zero at the end), each also with its units byte-swapped.
  const std::string terminated = UnicodeKeyBytes(name);
  const std::string bare = terminated.substr(0, terminated.size() - 2);
  for (const std::string& key : {bare, terminated, SwapUnits(bare), SwapUnits(terminated)}) {
    CosObj spec;
    if (ZvPDNameTreeGet(root, key.data(), static_cast<ASInt32>(key.size()), &spec))
      return EmbeddedStream(spec, description);
  }
  return CosNewNull();
}

bool StoreFileAttachment(PDDoc doc, CosObj stream, const char* fileName, const char* name, const char* description) {
  InitGlobalAtomTable();
  if (CosObjGetType(stream) != CosStream || fileName == nullptr || name == nullptr) return false;
  CosDoc cosDoc = PDDocGetCosDoc(doc);
  CosDictPut(CosStreamDict(stream), atom.Type, CosNewName(cosDoc, false, atom.EmbeddedFile));
  CosObj spec = CosNewDict(cosDoc, true, 5);
  CosDictPut(spec, atom.Type, CosNewName(cosDoc, false, atom.Filespec));
  // Only "F", no "UF", on purpose: the stored form readers of these
  // attachments expect.
  CosDictPut(spec, atom.F, CosNewString(cosDoc, false, fileName, std::strlen(fileName)));
  CosObj ef = CosNewDict(cosDoc, false, 1);
  CosDictPut(ef, atom.F, stream);
  CosDictPut(spec, atom.EF, ef);
  if (description && *description) CosDictPut(spec, atom.Desc, UnicodeCosStringFromUTF8(cosDoc, description, false));
  // The plug-in's own tree code stores the key bytes exactly as finding
  // looks for them (the host's tree code rewrites Unicode keys).
  CosObj root = ZvPDNameTreeFindOrCreate(doc, atom.EmbeddedFiles);
  // The key is the name as UTF-16BE with its mark and no terminator, so that
  // other programs show and address it by its name.
  const std::string keyBytes = UnicodeKeyBytes(name);
  CosObj key = CosNewString(cosDoc, true, keyBytes.data(), static_cast<ASTArraySize>(keyBytes.size() - 2));
  // An entry of the same name under another key form goes first, so that
  // the name is never listed twice.
  RemoveFileAttachment(doc, name);
  return ZvPDNameTreePut(root, key, spec);
}

bool RemoveFileAttachment(PDDoc doc, const char* name) {
  InitGlobalAtomTable();
  CosObj root = ZvPDNameTreeFind(doc, atom.EmbeddedFiles);
  if (CosObjGetType(root) != CosDict) return false;
  std::vector<CosID> seen;
  return RemoveFromNode(root, name, 0, seen);
}

bool UnicodeCosStringToUTF8(CosObj text, char* buffer, std::size_t size) {
  if (size > 0) buffer[0] = 0;
  if (CosObjGetType(text) != CosString || size == 0) return false;
  ASTArraySize n = 0;
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(CosStringValue(text, &n));
  if (bytes == nullptr || n < 2 || bytes[0] != 0xFE || bytes[1] != 0xFF) return false;
  return SmartUnicodeToUTF8(bytes, static_cast<long>(n), buffer, static_cast<long>(size), 1) >= 0;
}

CosObj UnicodeCosStringFromUTF8(CosDoc cosDoc, const char* utf8, bool indirect) {
  // A text string is UTF-16: characters beyond U+FFFF are surrogate pairs
  // (a name tree's keys keep their UCS-2 layout, which stored trees use).
  // Every character takes at most four bytes in either form.
  const char* text = utf8 ? utf8 : "";
  const long length = static_cast<long>(std::strlen(text));
  std::vector<unsigned char> units(2 * static_cast<std::size_t>(length) + 4);
  units[0] = 0xFE;
  units[1] = 0xFF;
  const long written = UTF8ToUTF16BE(text, length, units.data() + 2, static_cast<long>(units.size()) - 2, '?');
  return CosNewString(cosDoc, indirect, reinterpret_cast<const char*>(units.data()),
                      static_cast<ASTArraySize>(written + 2));
}
