// Embedded files of a document (the "EmbeddedFiles" name tree of the
// catalog's /Names) and the small stream helpers that storing data in a
// document needs: a stream made from bytes, compressed above a size, and the
// decoded bytes of a stream read back with a limit.
//
// These are the minimum the command history needs of the document utilities;
// the full set (document information, other trees) arrives with them.
#pragma once

#include <cstddef>
#include <string>

#include "host/api/HostCalls.h"

// A new indirect stream holding the bytes. Above 30 bytes the data is
// Flate-compressed and the dictionary has /Filter /FlateDecode; 30 bytes or
// fewer are stored as they are. Raises the host's errors.
CosObj MakeStreamFromData(CosDoc cosDoc, const char* bytes, std::size_t length);

// The decoded bytes of a stream into *out. False (out emptied) when the object
// is not a stream or its decoded data is longer than maxBytes.
bool ReadStreamDecoded(CosObj stream, std::size_t maxBytes, std::string* out);

// The embedded-file stream stored under the name in "EmbeddedFiles", or the
// null object (also when the document has no such tree). *description (when
// given) receives the file specification's "Desc", or the null object.
CosObj FindFileAttachment(PDDoc doc, const char* name, CosObj* description);

// Stores the stream as an embedded file under the name: a file specification
// with "F" and "UF" the file name, the stream under "EF"/"F" (its dictionary
// gets /Type /EmbeddedFile) and "Desc" the UTF-8 description as a Unicode text
// string when not empty. The tree is made when missing; an entry of the same
// name is replaced. True when stored.
bool StoreFileAttachment(PDDoc doc, CosObj stream, const char* fileName, const char* name,
                         const char* description);

// Removes the entry of that name from "EmbeddedFiles" (the flat /Names array
// of the root or of any leaf reached through /Kids, to a depth of 32). True
// when an entry was removed. The file specification and its stream are left
// to the caller.
bool RemoveFileAttachment(PDDoc doc, const char* name);

// A PDF text string as UTF-8 into buffer (at most size - 1 bytes, whole
// characters, terminated): UTF-16BE with a byte-order mark is converted.
// False (buffer emptied) when the object is not such a Unicode string.
bool UnicodeCosStringToUTF8(CosObj text, char* buffer, std::size_t size);

// A new direct Cos string holding the UTF-8 text as UTF-16BE with a byte-order mark.
CosObj NewUnicodeCosString(CosDoc cosDoc, const char* utf8);
