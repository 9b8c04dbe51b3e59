// UTF-16 forms: UTF-16 big-endian (XML files, PDF text strings), UCS-2 (the
// 16-bit form without surrogates) and UTF-16 in the machine's byte order (the
// platform's Unicode strings), to and from UTF-8.
//
// Lengths and sizes of 16-bit data are in bytes. A function whose name ends in
// Term writes a terminated result (a 16-bit zero for 16-bit results) and
// returns the bytes written including the terminator; the other converters
// also terminate and return the bytes written without it. Conversions stop
// before a character that no longer fits whole and never write past size.
// A leading byte-order mark is skipped by the UTF-16 readers.
#pragma once

#include <cstddef>

#include "host/api/ASTypes.h"

// Length of a 16-bit terminated text, in bytes and in units, without the terminator.
long CountBytesTo16BitZero(const ASUns16* text);
long CountCharactersTo16BitZero(const ASUns16* text);

// UTF-8 (length bytes, -1: terminated) to UTF-16 big-endian bytes; invalid
// characters become the replacement unit. Returns the bytes written.
long UTF8ToUTF16BE(const char* text, long length, unsigned char* buffer, long size, ASUns16 replacement);
long UTF8ToUTF16BETerm(const char* text, unsigned char* buffer, long size, ASUns16 replacement);

// As above, but characters outside the Basic Multilingual Plane become the replacement.
long UTF8ToUCS2(const char* text, long length, unsigned char* buffer, long size, ASUns16 replacement);
long UTF8ToUCS2Term(const char* text, unsigned char* buffer, long size, ASUns16 replacement);

// UTF-8 to UTF-16 in machine order (surrogate pairs for characters above U+FFFF).
long UTF8ToPlatformUnicodeTerm(const char* text, ASUns16* buffer, long size, ASUns16 replacement);

// Bytes a UCS-2 conversion of the text needs: 2 per character and 2 for the terminator.
long UTF8ToUCS2BytesNeededTerm(const char* text);

// UTF-16 big-endian data (length bytes) to UTF-8; surrogate pairs are combined
// and a pair without its second unit ends the conversion. Returns the bytes
// written without the terminator.
long UTF16BEToUTF8(const unsigned char* data, long length, char* buffer, long size);
long UTF16BEToUTF8BytesNeeded(const unsigned char* data, long length);

// UCS-2 big-endian data to UTF-8: each unit is a code point (at most 3 bytes).
long UCS2ToUTF8(const unsigned char* data, long length, char* buffer, long size);

// Machine-order UTF-16 (length bytes) to UTF-8. The source is never changed.
long PlatformUnicodeToUTF8(const ASUns16* data, long length, char* buffer, long size);
long PlatformUnicodeToUTF8Term(const ASUns16* data, long length, char* buffer, long size);
long PlatformUnicodeToUTF8BytesNeeded(const ASUns16* data, long length);
long PlatformUnicodeToUTF8BytesNeededTerm(const ASUns16* data, long length);

// Turns big-endian 16-bit data into machine order in place (each complete unit).
void UCS2ToPlatformUnicodeInplace(unsigned char* data, long length);
