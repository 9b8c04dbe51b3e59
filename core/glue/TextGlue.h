// Host texts and path names made from the system's own text, and the glue
// to the host's metadata calls and Cos names. Everything here goes through
// the host tables; native text on this platform is UTF-8.
#pragma once

#include "host/api/HostCalls.h"

// A new host text set from 8-bit text in the host's encoding; the caller
// destroys it (ASTextDestroy). Null text gives an empty host text.
ASText ASTextNewFromNative(const char* text);

// A new host text set from UTF-8; the caller destroys it (ASTextDestroy).
ASText ASTextNewFromUTF8(const char* text);

// The host path object for a UTF-8 POSIX path in the file system (null: the
// default one); null when the file system cannot make it. The caller
// releases it (ASFileSysReleasePath).
ASPathName ASFileSysCreatePathNameUtf8(ASFileSys fileSys, const char* path);

// The document's XMP packet as a new host text, or null when it has none
// (host errors pass through). The caller destroys the text.
ASText ZvGluePDDocGetXAPMetadata(PDDoc doc);

// Replaces the document's XMP packet (host errors pass through).
void ZvGluePDDocSetXAPMetadata(PDDoc doc, ASText metadata);

// Sets one XMP property (host errors pass through).
void ZvGluePDDocSetXAPMetadataProperty(PDDoc doc, ASText namespaceURI, ASText namespacePrefix, ASText path,
                                       ASText value);

// One XMP property as a new host text, never null: a missing property or a
// host error gives an empty text. The caller destroys it.
ASText ZvGluePDDocGetXAPMetadataProperty(PDDoc doc, ASText namespaceURI, ASText path);

// A new name object made from the text of a string or name object (the
// host raises for other types).
CosObj ZvZvCosNewNameFromObj(CosDoc cosDoc, ASBool indirect, CosObj object);

// Deleter so that C++ code can hold a host text in std::unique_ptr.
struct ASTextDeleter {
  void operator()(ASText text) const { ASTextDestroy(text); }
};
