// Embedded files of a document (the "EmbeddedFiles" name tree of the
// catalog's /Names) and the small stream helpers that storing data in a
// document needs: a stream made from bytes, compressed above a size, and the
// decoded bytes of a stream read back with a limit.
//
// Trees are read and written with the plug-in's own name-tree code
// (NameTrees.h).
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

// The embedded-file stream stored under the UTF-8 name in "EmbeddedFiles"
// (key in UTF-16BE with mark FE FF, without or with a 16-bit zero at the end,
// else the same with every unit byte-swapped, mark FF FE), or the null object. *description (when
// given) receives the file specification's "Desc", or the null object.
CosObj FindFileAttachment(PDDoc doc, const char* name, CosObj* description);

// Stores the stream as an embedded file under the UTF-8 name (the tree key
// is the name in UTF-16BE with the mark FE FF, without a terminator): a file specification with "F" the file
// name (platform 8-bit text), the stream under "EF"/"F" (its dictionary gets
// /Type /EmbeddedFile) and "Desc" the UTF-8 description as a Unicode string
// when not empty. The tree is made when missing; an entry of the same name
// (under any key form) is replaced. True when stored.
bool StoreFileAttachment(PDDoc doc, CosObj stream, const char* fileName, const char* name, const char* description);

// Removes the entry of that name (Unicode key of either byte order, or the
// plain name) from "EmbeddedFiles" (the root's or any leaf's /Names, walked
// through /Kids to kMaxNameTreeDepth, stopping on cycles). True
// when an entry was removed. The file specification and its stream are left
// to the caller.
bool RemoveFileAttachment(PDDoc doc, const char* name);

// A PDF text string as UTF-8 into buffer (at most size - 1 bytes, whole
// characters, terminated): UTF-16BE with a byte-order mark is converted.
// False (buffer emptied) when the object is not such a Unicode string.
bool UnicodeCosStringToUTF8(CosObj text, char* buffer, std::size_t size);

// A new Cos string of the UTF-8 text: FE FF, the text as big-endian UTF-16
// (a surrogate pair for a character beyond U+FFFF, "?" for a byte that is
// not UTF-8), without a terminator.
CosObj UnicodeCosStringFromUTF8(CosDoc cosDoc, const char* utf8, bool indirect);
