// The facts of a document as a cabinet, for the command system when it opens
// a document to run a command list on it: Info strings, page count, PDF
// version, file identifiers and file size.
#pragma once

#include "core/cabinet/ZvCab.h"
#include "host/api/HostCalls.h"

// Puts "Creator", "Producer", "CreationDate", "ModDate", "Title", "Author"
// (UTF-8; empty when absent or unreadable), "Pages", "Major", "Minor" (ints),
// "ID1", "ID2" (lower-case hexadecimal, a space after every two bytes) and
// "Bytes" (the file's size in decimal; "0" without a file) into the cabinet.
void PDFInfoFillZvCabFromPDDoc(PDDoc doc, SZvCab* cab);
// The identifier text of bytes: two lower-case digits a byte, a space after
// every two bytes except at the end.
std::string IdentifierText(const unsigned char* bytes, std::size_t length);
