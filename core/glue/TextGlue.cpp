// Host texts and path names from the system's text, and the pass-through
// glue to the host's metadata calls and Cos names.
#include "core/glue/TextGlue.h"

#include <memory>

// Builds host texts, path names and Cos names from plain character data, and forwards metadata
// calls to the host. The text makers keep a new object in a holder until it is filled, then
// release it to the caller, so an error raised on the way does not leak it. Most of the metadata
// calls let host errors through; the property getter turns them into an empty text.
ASText ASTextNewFromNative(const char* text) {
  std::unique_ptr<_t_ASText, ASTextDeleter> result(ASTextNew());
  ASTextSetEncoded(result.get(), text ? text : "", PDGetHostEncoding());
  return result.release();
}

ASText ASTextNewFromUTF8(const char* text) {
  std::unique_ptr<_t_ASText, ASTextDeleter> result(ASTextNew());
  // The cast only satisfies the parameter type; kUTF8 tells the host to read the pointer as bytes.
  ASTextSetUnicode(result.get(), reinterpret_cast<const ASUTF16Val*>(text ? text : ""), kUTF8);
  return result.release();
}

ASPathName ASFileSysCreatePathNameUtf8(ASFileSys fileSys, const char* path) {
  if (path == nullptr) return nullptr;
  return ASFileSysCreatePathName(fileSys, ASAtomFromString("POSIXPath"), path, nullptr);
}

ASText ZvGluePDDocGetXAPMetadata(PDDoc doc) { return PDDocGetXAPMetadata(doc); }

void ZvGluePDDocSetXAPMetadata(PDDoc doc, ASText metadata) { PDDocSetXAPMetadata(doc, metadata); }

void ZvGluePDDocSetXAPMetadataProperty(PDDoc doc, ASText namespaceURI, ASText namespacePrefix, ASText path,
                                       ASText value) {
  PDDocSetXAPMetadataProperty(doc, namespaceURI, namespacePrefix, path, value);
}

ASText ZvGluePDDocGetXAPMetadataProperty(PDDoc doc, ASText namespaceURI, ASText path) {
  ASText value = nullptr;
  try {
    value = PDDocGetXAPMetadataProperty(doc, namespaceURI, path);
  } catch (const HostException&) {
    value = nullptr;  // a failing host answers like a missing property
  }
  // Made outside the try block, so an error from creating the empty text itself still reaches the
  // caller.
  return value != nullptr ? value : ASTextNew();
}

CosObj ZvZvCosNewNameFromObj(CosDoc cosDoc, ASBool indirect, CosObj object) {
  // A name already has an atom, so it is reused without copying any text.
  if (CosObjGetType(object) == CosName) return CosNewName(cosDoc, indirect, CosNameValue(object));
  ASTArraySize length = 0;
  // The copy comes from the host's allocator and must go back through ASfree; the holder does so
  // even when making the name raises.
  std::unique_ptr<char, void (*)(char*)> text(CosCopyStringValue(object, &length), [](char* p) { ASfree(p); });
  return CosNewName(cosDoc, indirect, ASAtomFromString(text.get()));
}
