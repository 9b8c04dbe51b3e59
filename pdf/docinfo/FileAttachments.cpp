// Embedded files and stream helpers: see FileAttachments.h.
#include "pdf/docinfo/FileAttachments.h"

#include <cstring>
#include <vector>

#include "core/text/SmartUnicode.h"
#include "core/text/Utf16.h"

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
// Name trees from files may be deep or cyclic; no real tree comes near this.
constexpr int kMaxTreeDepth = 32;

ASAtom Atom(const char* name) { return ASAtomFromString(name); }

// The root dictionary of the "EmbeddedFiles" tree, or the null object.
CosObj EmbeddedFilesRoot(PDDoc doc) {
  CosObj catalog = CosDocGetRoot(PDDocGetCosDoc(doc));
  CosObj names = CosDictGet(catalog, Atom("Names"));
  if (CosObjGetType(names) != CosDict) return CosNewNull();
  CosObj tree = CosDictGet(names, Atom("EmbeddedFiles"));
  if (CosObjGetType(tree) != CosDict) return CosNewNull();
  return tree;
}

bool StringEquals(CosObj object, const char* text) {
  if (CosObjGetType(object) != CosString) return false;
  ASTArraySize n = 0;
  const char* bytes = CosStringValue(object, &n);
  return bytes != nullptr && n == std::strlen(text) && std::memcmp(bytes, text, n) == 0;
}

bool RemoveFromNode(CosObj node, const char* name, int depth) {
  if (depth > kMaxTreeDepth || CosObjGetType(node) != CosDict) return false;
  CosObj names = CosDictGet(node, Atom("Names"));
  if (CosObjGetType(names) == CosArray) {
    const ASTArraySize n = CosArrayLength(names);
    for (ASTArraySize i = 0; i + 1 < n; i += 2) {
      if (StringEquals(CosArrayGet(names, i), name)) {
        CosArrayRemoveNth(names, i + 1);
        CosArrayRemoveNth(names, i);
        return true;
      }
    }
  }
  CosObj kids = CosDictGet(node, Atom("Kids"));
  if (CosObjGetType(kids) == CosArray) {
    const ASTArraySize n = CosArrayLength(kids);
    for (ASTArraySize i = 0; i < n; ++i)
      if (RemoveFromNode(CosArrayGet(kids, i), name, depth + 1)) return true;
  }
  return false;
}

}  // namespace

CosObj MakeStreamFromData(CosDoc cosDoc, const char* bytes, std::size_t length) {
  CosObj dict = CosNewDict(cosDoc, false, 2);
  if (length > kCompressAbove) CosDictPut(dict, Atom("Filter"), CosNewName(cosDoc, false, Atom("FlateDecode")));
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

CosObj FindFileAttachment(PDDoc doc, const char* name, CosObj* description) {
  if (description) *description = CosNewNull();
  CosObj root = EmbeddedFilesRoot(doc);
  if (CosObjGetType(root) != CosDict) return CosNewNull();
  CosObj spec = PDNameTreeGet(PDNameTree{root}, name, static_cast<ASInt32>(std::strlen(name)));
  if (CosObjGetType(spec) != CosDict) return CosNewNull();
  CosObj ef = CosDictGet(spec, Atom("EF"));
  if (CosObjGetType(ef) != CosDict) return CosNewNull();
  CosObj stream = CosDictGet(ef, Atom("F"));
  if (CosObjGetType(stream) != CosStream) stream = CosDictGet(ef, Atom("UF"));
  if (CosObjGetType(stream) != CosStream) return CosNewNull();
  if (description) *description = CosDictGet(spec, Atom("Desc"));
  return stream;
}

bool StoreFileAttachment(PDDoc doc, CosObj stream, const char* fileName, const char* name,
                         const char* description) {
  if (CosObjGetType(stream) != CosStream) return false;
  CosDoc cosDoc = PDDocGetCosDoc(doc);
  CosDictPut(CosStreamDict(stream), Atom("Type"), CosNewName(cosDoc, false, Atom("EmbeddedFile")));
  CosObj spec = CosNewDict(cosDoc, true, 5);
  CosDictPut(spec, Atom("Type"), CosNewName(cosDoc, false, Atom("Filespec")));
  CosDictPut(spec, Atom("F"), CosNewString(cosDoc, false, fileName, std::strlen(fileName)));
  CosDictPut(spec, Atom("UF"), NewUnicodeCosString(cosDoc, fileName));
  CosObj ef = CosNewDict(cosDoc, false, 1);
  CosDictPut(ef, Atom("F"), stream);
  CosDictPut(spec, Atom("EF"), ef);
  if (description && *description) CosDictPut(spec, Atom("Desc"), NewUnicodeCosString(cosDoc, description));
  PDNameTree tree = PDDocCreateNameTree(doc, Atom("EmbeddedFiles"));
  if (!PDNameTreeIsValid(tree)) return false;
  // A replaced entry's file specification is left unreferenced; the writer drops it.
  RemoveFileAttachment(doc, name);
  return PDNameTreePut(tree, CosNewString(cosDoc, false, name, std::strlen(name)), spec);
}

bool RemoveFileAttachment(PDDoc doc, const char* name) {
  CosObj root = EmbeddedFilesRoot(doc);
  if (CosObjGetType(root) != CosDict) return false;
  return RemoveFromNode(root, name, 0);
}

bool UnicodeCosStringToUTF8(CosObj text, char* buffer, std::size_t size) {
  if (size > 0) buffer[0] = 0;
  if (CosObjGetType(text) != CosString || size == 0) return false;
  ASTArraySize n = 0;
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(CosStringValue(text, &n));
  if (bytes == nullptr || n < 2 || bytes[0] != 0xFE || bytes[1] != 0xFF) return false;
  return SmartUnicodeToUTF8(bytes, static_cast<long>(n), buffer, static_cast<long>(size), 1) >= 0;
}

CosObj NewUnicodeCosString(CosDoc cosDoc, const char* utf8) {
  const std::size_t length = std::strlen(utf8);
  // Every UTF-8 byte gives at most one 16-bit unit; room for the mark and the terminator.
  std::vector<unsigned char> units(2 * length + 4);
  units[0] = 0xFE;
  units[1] = 0xFF;
  const long written = UTF8ToUTF16BE(utf8, static_cast<long>(length), units.data() + 2,
                                     static_cast<long>(units.size() - 2), 0xFFFD);
  return CosNewString(cosDoc, false, reinterpret_cast<const char*>(units.data()),
                      static_cast<ASTArraySize>(written + 2));
}
