// Single-byte encodings: WinAnsiEncoding and MacRomanEncoding (text placed on
// pages with standard fonts), PDFDocEncoding (document information) and the
// platform's native encoding (Mac OS Roman, for host calls that take native
// text), to and from UTF-8 and machine-order UTF-16.
//
// Results follow the family's buffer rules: a Term function writes at most
// size - 1 bytes (size - 2 for 16-bit results), terminates, and returns the
// bytes written including the terminator. None of them raises.
#pragma once

#include "host/api/ASTypes.h"

// UTF-8 to one byte per character; "?" for a character the encoding lacks and
// for invalid UTF-8. The Mac Roman direction is PDF's MacRomanEncoding: the
// characters of Mac OS Roman whose codes that encoding names the same glyph
// for (the euro sign, pi, Omega, the mathematical signs and the Apple logo
// have none there; the byte tables below keep Mac OS Roman whole).
long UTF8ToWinANSITerm(const char* text, char* buffer, long size);
long UTF8ToMacRomanTerm(const char* text, char* buffer, long size);
// Characters + 1.
long UTF8ToWinANSIBytesNeededTerm(const char* text);

// 1 when every character is in the encoding (an empty text is; invalid UTF-8 is not).
int IsLosslessUTF8ToWinANSITerm(const char* text);
int IsLosslessUTF8ToMacRomanTerm(const char* text);

// Each byte through its table into machine-order UTF-16, at most
// min(count, limit) units; returns the bytes written. Undefined WinAnsiEncoding
// bytes become the replacement.
long WinAnsiEncodingToPlatformUnicode(const unsigned char* bytes, long count, ASUns16* destination, long limit,
                                      ASUns16 replacement);
long MacRomanEncodingToPlatformUnicode(const unsigned char* bytes, long count, ASUns16* destination, long limit);

// PDF text string to machine-order UTF-16. Bytes starting with FE FF are
// UTF-16 big-endian: min(limit rounded down to even, length - 2) bytes after
// the mark are copied in machine order and that byte count is the result.
// Otherwise each byte goes through the PDFDocEncoding table, at most
// min(length, limit) units, and the result is twice that count. The
// destination must hold at least 2 * limit bytes.
long PDFDocEncodingToPlatformUnicode(const unsigned char* bytes, long length, ASUns16* destination, long limit);
